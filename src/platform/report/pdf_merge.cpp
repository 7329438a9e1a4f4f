#include "platform/report/pdf_merge.h"

#include <QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>

#include <cctype>
#include <list>
#include <memory>
#include <stdexcept>

namespace ne::report {

void MergePdfFiles(const QStringList& inputs, const QString& output)
{
    if (inputs.isEmpty())
        throw std::runtime_error("Nenhum arquivo PDF para juntar.");

    std::list<QPDF> documents;
    for (const QString& input : inputs) {
        QPDF& document = documents.emplace_back();
        document.setSuppressWarnings(true);
        try {
            document.processFile(QFile::encodeName(input).constData());
        } catch (const std::exception& error) {
            throw std::runtime_error(
                QStringLiteral("O arquivo %1 não é um PDF válido: %2").arg(input, QString::fromLocal8Bit(error.what()))
                    .toStdString());
        }
    }

    QPDF merged;
    merged.emptyPDF();
    QPDFPageDocumentHelper mergedPages(merged);
    for (QPDF& document : documents)
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(document).getAllPages())
            mergedPages.addPage(page, false);

    const QString partial = output + QStringLiteral(".parcial");
    // The writer keeps the file name's pointer until it has written: the
    // encoded name lives as long as the writer.
    const QByteArray partialName = QFile::encodeName(partial);
    try {
        QPDFWriter writer(merged, partialName.constData());
        writer.write();
    } catch (const std::exception& error) {
        QFile::remove(partial);
        throw std::runtime_error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                                     .arg(output, QString::fromLocal8Bit(error.what()))
                                     .toStdString());
    }
    QFile::remove(output);
    if (!QFile::rename(partial, output)) {
        QFile::remove(partial);
        throw std::runtime_error(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(output).toStdString());
    }
}

bool PdfHasDrawnPage(const QString& path)
{
    QPDF document;
    document.setSuppressWarnings(true);
    try {
        document.processFile(QFile::encodeName(path).constData());
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(document).getAllPages()) {
            Pl_Buffer content("page content");
            page.pipeContents(&content);
            content.finish();
            const std::shared_ptr<Buffer> drawn = content.getBufferSharedPointer();
            const unsigned char* bytes = drawn ? drawn->getBuffer() : nullptr;
            for (size_t i = 0; bytes && i < drawn->getSize(); ++i)
                if (!std::isspace(bytes[i]))
                    return true;
        }
    } catch (const std::exception&) {
        return false;
    }
    return false;
}

} // namespace ne::report
