#include "edoc/email/exportacao_xml.h"

#include "core/data_module.h"
#include "edoc/log_edoc.h"
#include "edoc/manager_cliente.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/types.h"
#include "platform/ui/prompts.h"

#include <QDir>
#include <QSaveFile>

#include <stdexcept>

namespace ne::edoc::email {
namespace {

struct NotaExportacao {
    QString chave;
    QString numero;
    QString xml;
};

NotaExportacao LeNota(double idNota)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID_NOTA")).SetAsFloat(idNota);
    const std::vector<QVariant> linha =
        data::Database::ByAlias(core::AliasBanco(), QStringLiteral("exportação de XML"))
            .SelectRow(QStringLiteral("SELECT CHAVE_ACESSO, NUMERO_DOCUMENTO, ARQUIVO_NFE FROM VORNA_NFE.NOTA_FISCAL "
                                      "WHERE ID_NOTA_FISCAL = :ID_NOTA"),
                       params);
    if (linha.empty())
        throw std::runtime_error("A nota selecionada não existe mais.");
    return {linha[0].toString().trimmed(), linha[1].isNull() ? QString() : QString::number(linha[1].toDouble(), 'f', 0),
            linha[2].toString()};
}

// Whatever the server answers ("NENHUM", an error page) is not written as
// the note's XML: only a document that carries the note's key.
void ExigeXmlDaNota(const QString& xml, const NotaExportacao& nota)
{
    if (nota.chave.isEmpty() || !xml.contains(nota.chave) || !xml.trimmed().startsWith(u'<'))
        throw std::runtime_error(QStringLiteral("O XML da nota %1 não foi encontrado (chave %2).")
                                     .arg(nota.numero, nota.chave)
                                     .toStdString());
}

void Grava(const QString& caminho, const QByteArray& conteudo)
{
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo) != conteudo.size() || !arquivo.commit())
        throw std::runtime_error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                                     .arg(QDir::toNativeSeparators(caminho), arquivo.errorString())
                                     .toStdString());
}

} // namespace

void GerenciaExportacao(const std::vector<double>& idsNotas, const QString& pasta, const ClienteManager* servidor,
                        ui::RoadLog& log)
{
    for (double idNota : idsNotas) {
        try {
            log.Write(QStringLiteral("Recuperando XML"));
            const NotaExportacao nota = LeNota(idNota);
            QString xml = nota.xml;
            if (servidor) {
                xml = servidor->Xml(QStringLiteral("nfe"), nota.chave);
                ExigeXmlDaNota(xml, nota);
            } else {
                validaException(xml, QStringLiteral("|"));
            }
            Grava(QDir(pasta).filePath(nota.chave + QStringLiteral(".xml")), xml.toUtf8());
        } catch (const std::exception& e) {
            throw std::runtime_error(("Problemas ao exportar XML!\n" + QString::fromUtf8(e.what())).toStdString());
        }
    }
}

} // namespace ne::edoc::email
