#pragma once
// Writing a zip package in memory: the container of the word processors'
// files (.docx, .odt), for the models the stand-in and the tests make.
#include "platform/office/office_error.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace ne::office {

// The entries of a package: name inside it and bytes, in the order written.
using ZipEntries = QList<QPair<QString, QByteArray>>;

// The package's bytes. A "mimetype" entry is stored uncompressed, as
// OpenDocument wants it (first, plain, so readers recognise the file).
// Throws EOfficeError when libzip cannot make the package.
QByteArray ZipPackage(const ZipEntries& entries);

} // namespace ne::office
