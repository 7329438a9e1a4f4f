#include "payables/anexos_titulo.h"

#include "payables/consulta_pagar.h"
#include "payables/regras_titulo_pagar.h"

#include "core/u_vorna_db.h"
#include "core/u_vorna_desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ne::payables {

double AnexaArquivo(double sequencialTituloPagar, const QString& arquivo, const QString& descricao)
{
    const QString nome = QFileInfo(arquivo).fileName();
    if (nome.isEmpty())
        throw ERecusaTitulo(QStringLiteral("OPERAÇÃO NÃO PERMITIDA! É Obrigatório anexar um arquivo. Por favor verifique."));
    if (descricao.trimmed().isEmpty())
        throw ERecusaTitulo(QStringLiteral("OPERAÇÃO NÃO PERMITIDA! É Obrigatório informar a Descrição do Arquivo. Por "
                                           "favor verifique."));
    QFile origem(arquivo);
    if (!origem.open(QIODevice::ReadOnly))
        throw ERecusaTitulo(QStringLiteral("Não foi possível ler o arquivo ") + arquivo + QStringLiteral(": ") +
                            origem.errorString());
    const QByteArray conteudo = origem.readAll();
    if (origem.error() != QFileDevice::NoError)
        throw ERecusaTitulo(QStringLiteral("Não foi possível ler o arquivo ") + arquivo + QStringLiteral(": ") +
                            origem.errorString());
    const double id = core::ProximoSequencial(QStringLiteral("VORNA_FIN.SQ_TITULO_PAGAR_ANEXOS"));
    NumaTransacao([&] {
        Executa(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, "
                               "NOME_ARQUIVO, DESCRICAO, ARQUIVO) VALUES (:ID, :TITULO, :NOME, :DESCRICAO, :ARQUIVO)"),
                {{"ID", id},
                 {"TITULO", sequencialTituloPagar},
                 {"NOME", nome},
                 {"DESCRICAO", descricao.left(250)},
                 {"ARQUIVO", conteudo}});
    });
    return id;
}

CopiasTemporarias::CopiasTemporarias() : Abridor(core::AbreArquivo) {}

CopiasTemporarias::~CopiasTemporarias()
{
    for (const QString& arquivo : arquivos_)
        QFile::remove(arquivo);
}

QString CopiasTemporarias::Abre(double idAnexo)
{
    const std::vector<QVariant> anexo = PrimeiraLinha(
        QStringLiteral("SELECT NOME_ARQUIVO, ARQUIVO FROM VORNA_FIN.TITULO_PAGAR_ANEXOS WHERE ID_TITULO_PAGAR_ANEXOS = :ID"),
        {{"ID", idAnexo}});
    if (anexo.empty())
        throw ERecusaTitulo(QStringLiteral("Anexo não encontrado."));
    const QString pasta = QDir(QDir::tempPath()).filePath(QStringLiteral("QUORVANE"));
    QDir().mkpath(pasta);
    const QString caminho = QDir(pasta).filePath(NomeArquivoTemporario(anexo[0].toString()));
    QSaveFile copia(caminho);
    if (!copia.open(QIODevice::WriteOnly) || copia.write(anexo[1].toByteArray()) < 0 || !copia.commit())
        throw ERecusaTitulo(QStringLiteral("Não foi possível gravar a cópia do anexo em ") + caminho);
    if (!arquivos_.contains(caminho))
        arquivos_ << caminho;
    Abridor(caminho);
    return caminho;
}

} // namespace ne::payables
