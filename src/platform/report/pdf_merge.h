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

} // namespace ne::report
