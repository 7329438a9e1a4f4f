/*
 * Copies an invoice or payable attachment from the database to a temporary file and opens it with
 * the desktop. AbreAnexo goes through CopiaAnexo, which reads name and content, picks a fresh
 * numbered subfolder and writes the file there. The temporary folder is created at the first copy
 * and shared by the later ones until Limpa drops it.
 */
#include "entry_invoice/record/copias_anexos.h"

#include "entry_invoice/record/consulta.h"

#include "core/u_vorna_desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <stdexcept>

namespace ne::entry_invoice {

namespace {

// The name part only, without what a file system would take as a path or a device.
QString NomeSeguro(const QString& nome)
{
    // Backslashes become slashes first, so a stored Windows path loses its folders too:
    // `C:\docs\nota.pdf` gives `nota.pdf`.
    QString base = QFileInfo(QString(nome).replace(u'\\', u'/')).fileName();
    base.replace(QRegularExpression(QStringLiteral("[<>:\"|?*\\x00-\\x1f]")), QStringLiteral("_"));
    // A stored name that ends in a slash leaves nothing after the cut, so a fixed name stands in.
    if (base.isEmpty() || base == u"." || base == u"..")
        base = QStringLiteral("anexo");
    return base;
}

} // namespace

CopiasAnexos::CopiasAnexos(QObject* dono) : QObject(dono) {}

// Defined here because the header only forward-declares QTemporaryDir, and unique_ptr needs the
// full type to delete it.
CopiasAnexos::~CopiasAnexos() = default;

QString CopiasAnexos::CopiaAnexo(const QVariant& idAnexo, const QString& tipo)
{
    const std::vector<QVariant> anexo =
        tipo == u"N" ? PrimeiraLinha(QStringLiteral("SELECT A.NOME_ARQUIVO, A.ARQUIVO FROM VORNA_MAT.NOTA_ENTRADA_ANEXOS A "
                                                    "WHERE A.ID_NOTA_ENTRADA_ANEXOS = :ID"),
                                     {{"ID", idAnexo}})
                     : PrimeiraLinha(QStringLiteral("SELECT A.NOME_ARQUIVO, A.ARQUIVO FROM VORNA_FIN.TITULO_PAGAR_ANEXOS A "
                                                    "WHERE A.ID_TITULO_PAGAR_ANEXOS = :ID"),
                                     {{"ID", idAnexo}});
    if (anexo.empty())
        return {};
    if (!pasta_ || !pasta_->isValid())
        pasta_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/notaentrada-anexos-XXXXXX"));
    // The counter grows before use, so the first copy goes to subfolder 1 and the next to 2, even
    // for the same attachment.
    const QString pasta = pasta_->filePath(QString::number(++copias_));
    QDir().mkpath(pasta);
    const QString caminho =
        QDir(pasta).filePath(NomeDaCopia ? NomeDaCopia(anexo[0].toString()) : NomeSeguro(anexo[0].toString()));
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(anexo[1].toByteArray()) != anexo[1].toByteArray().size())
        throw std::runtime_error(QStringLiteral("Não foi possível gravar o anexo em %1.").arg(caminho).toStdString());
    return caminho;
}

void CopiasAnexos::AbreAnexo(const QVariant& idAnexo, const QString& tipo)
{
    const QString copia = CopiaAnexo(idAnexo, tipo);
    if (!copia.isEmpty())
        core::AbreArquivo(copia);
}

void CopiasAnexos::Limpa()
{
    // Dropping the QTemporaryDir deletes its folder, so paths answered earlier stop being valid;
    // the next copy starts a new folder at 1.
    pasta_.reset();
    copias_ = 0;
}

} // namespace ne::entry_invoice
