#pragma once
#include "platform/office/office_error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace ne::office {

// What a stored model file holds, told by its content (the stored name may lie).
enum class ModelFormat { Docx, Odt, LegacyDoc, Rtf, Unknown };

ModelFormat DetectModelFormat(const QByteArray& content);
// ".docx", ".odt", ".doc", ".rtf" or "" for a format we do not know.
QString ModelExtension(ModelFormat format);

// One column of a data row: the placeholder "<<NAME>>" is replaced by value.
struct FillValue {
    QString column;
    QString value;
};
using FillRow = QList<FillValue>;

// Replaces the placeholders inside one XML part of a word-processor file
// (WordprocessingML or OpenDocument text). Columns go in order, one pass
// each, over every paragraph's joined text, so a placeholder split over
// several runs is found; the value lands in the run where the placeholder
// starts. Line breaks in a value become the format's line-break element.
// Returns the part unchanged (same bytes) when nothing was replaced.
QByteArray FillXmlPart(const QByteArray& xml, ModelFormat format, const FillRow& row);

// Fills the .docx or .odt file at path in place: the document body, headers
// and footers (docx) or content.xml and styles.xml (odt).
void FillOfficeFile(const QString& path, ModelFormat format, const FillRow& row);

// A file name safe to create in a folder: no folder separators, no control
// or reserved characters, no leading dots, never empty.
QString SanitizedFileName(const QString& name);

// The name of copy `index` out of `count` filled from a model called
// modelName (already sanitised): every copy before the last is the base name
// followed by its number, the last keeps the model's name; suffix (e.g.
// "-1001") goes before the extension of each.
QString CopyFileName(const QString& modelName, int index, int count, const QString& suffix = {});

// Writes one filled copy per row into folder, named by CopyFileName, and
// returns their paths in row order. With no rows, one unfilled copy under the
// model's name. The model must already be .docx or .odt.
QStringList FillCopies(const QByteArray& model, ModelFormat format, const QString& modelName,
                       const QList<FillRow>& rows, const QString& folder,
                       const QString& suffix = {});

} // namespace ne::office
