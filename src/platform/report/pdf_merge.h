#pragma once
// Joining PDF files into one, in process.
#include <QString>
#include <QStringList>

namespace ne::report {

// Writes the pages of `inputs`, in list order, into `output`. Every input is
// read before anything is written and the file appears whole or not at all;
// an input that is not a PDF, or an output that cannot be written, raises an
// error naming the file.
void MergePdfFiles(const QStringList& inputs, const QString& output);

// Whether `path` is a PDF a viewer opens with something on it: it parses, has
// at least one page, and some page draws (its content is not empty). A file
// that is no PDF, or only a header, gives false.
bool PdfHasDrawnPage(const QString& path);

} // namespace ne::report
