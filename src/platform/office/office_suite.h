#pragma once
#include "platform/office/office_error.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace ne::office {

// The office suite of the workstation, reached as a program (LibreOffice's
// soffice) rather than by automation.
//
// The program is the setting NE_SOFFICE / office/soffice when it names an
// executable, else "soffice" on the PATH. Empty when there is none.
QString SofficeProgram();

// "OPENOFFICE" when the suite is there, else "NENHUM".
QString DetectaSoftware();

// How long one conversion may take before it is stopped: the setting
// NE_OFFICE_TIMEOUT / office/timeout in seconds, 60 by default.
int ConversionTimeoutMs();

// Converts input into format ("pdf", "docx") inside outputFolder with a
// profile of its own under profileFolder (so a suite the user has open, or a
// conversion running beside, does not block it). Returns the converted
// file's path. Throws EOfficeError when the suite is missing, fails, or runs
// past timeoutMs (it is then killed).
QString ConvertDocument(const QString& input, const QString& format, const QString& outputFolder,
                        const QString& profileFolder, int timeoutMs = -1);

// Opens a file in the desktop's program for it (the preview of a filled
// copy). Replaceable, so tests see what would have been opened.
using DocumentOpener = std::function<bool(const QString& path)>;
void SetDocumentOpener(DocumentOpener opener);
bool OpenDocument(const QString& path);

} // namespace ne::office
