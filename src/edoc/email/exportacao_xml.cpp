/*
 * Saves the XML of chosen documents into a folder, for NF-e, CT-e and service notes. Each export
 * function walks its ids and runs one document at a time inside ExportaUm: read the record, obtain
 * the XML, check it, write it with Grava. NF-e and CT-e come from the manager server when a client
 * is given and from the database otherwise; service notes always go through the server. The first
 * failure ends the export, and files already written stay in the folder.
 */
#include "edoc/email/exportacao_xml.h"

#include "core/data_module.h"
#include "edoc/documento_processado.h"
#include "edoc/log_edoc.h"
#include "edoc/manager_cliente.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/types.h"
#include "platform/ui/prompts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <functional>
#include <stdexcept>

namespace ne::edoc::email {
namespace {

// What an export needs to know of one document, whether NF-e, CT-e or service note. LeNota fills
// just the first three fields and leaves the defaults in the rest; LeCTe fills them all, since the
// CT-e request needs the issuing company.
struct NotaExportacao {
    QString chave;
    QString numero;
    QString xml;
    double codigoEmpresa = 0;
    // Goes between "O XML" and the number in the error messages, preposition included: "O XML da
    // nota 125" or "O XML do CT-e 125".
    QString especie = QStringLiteral("da nota");
};

// Raises when the id has no row, for instance a note deleted after the list was shown. A null
// number becomes empty text and a null XML an empty string, which ExigeXmlDoDocumento later
// refuses.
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

NotaExportacao LeCTe(double idCte)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID_CTE")).SetAsFloat(idCte);
    const std::vector<QVariant> linha =
        data::Database::ByAlias(core::AliasBanco(), QStringLiteral("exportação de XML"))
            .SelectRow(QStringLiteral("SELECT CHAVE_ACESSO, NUMERO_CTE, ARQUIVO_CTE, CODIGO_EMPRESA FROM VORNA_FIS.CTE "
                                      "WHERE ID_CTE = :ID_CTE"),
                       params);
    if (linha.empty())
        throw std::runtime_error("O CT-e selecionado não existe mais.");
    return {linha[0].toString().trimmed(), linha[1].isNull() ? QString() : QString::number(linha[1].toDouble(), 'f', 0),
            linha[2].toString(), linha[3].toDouble(), QStringLiteral("do CT-e")};
}

// Whatever the server answers ("NENHUM", an error page, a stub) or the note
// keeps (nothing, a signed note never processed) is not written as the
// document's XML: only the processed document of its key, with its protocol.
void ExigeXmlDoDocumento(const QString& xml, const NotaExportacao& nota)
{
    // Empty content is caught first so that the user reads that the XML was not found, with number
    // and key, before any check of the document itself.
    if (xml.trimmed().isEmpty())
        throw std::runtime_error(QStringLiteral("O XML %1 %2 não foi encontrado (chave %3).")
                                     .arg(nota.especie, nota.numero, nota.chave)
                                     .toStdString());
    ExigeDocumentoProcessado(xml, nota.chave, nota.especie + u' ' + nota.numero);
}

// The file is named by the document's key: anything but the 44 digits of one
// could name a file elsewhere.
QString ArquivoDaChave(const QString& pasta, const NotaExportacao& nota)
{
    // In this syntax $ also matches before a final line break; LeNota and LeCTe trim the key, so
    // none can be left at its end.
    static const QRegularExpression chave(QStringLiteral("^[0-9]{44}$"));
    if (!chave.match(nota.chave).hasMatch())
        throw std::runtime_error(QStringLiteral("A chave de acesso %1 %2 não tem 44 dígitos (%3).")
                                     .arg(nota.especie, nota.numero, nota.chave)
                                     .toStdString());
    return QDir(pasta).filePath(nota.chave + QStringLiteral(".xml"));
}

// QSaveFile writes to a temporary file and puts it under the final name at commit. If opening,
// writing or committing fails, a file of that name from an earlier export keeps its content and no
// half-written XML appears. The byte count is compared because a short write is a failure too.
void Grava(const QString& caminho, const QByteArray& conteudo)
{
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo) != conteudo.size() || !arquivo.commit())
        throw std::runtime_error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                                     .arg(QDir::toNativeSeparators(caminho), arquivo.errorString())
                                     .toStdString());
}

// The export request of one service note, as the manager reads it: one
// encoded text of field lines.
QByteArray PedidoExportacaoNFSe(double idNota)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID_NOTA")).SetAsFloat(idNota);
    const std::vector<QVariant> l =
        data::Database::ByAlias(core::AliasBanco(), QStringLiteral("exportação de XML"))
            .SelectRow(QStringLiteral("SELECT N.NUMERO_DOCUMENTO, N.DATA_EMISSAO, E.CIDADE, VORNA.SO_NUMERO(E.CGC) "
                                      "FROM VORNA_NFE.NOTA_FISCAL N JOIN VORNA_FIS.EMPRESA E "
                                      "ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA WHERE N.ID_NOTA_FISCAL = :ID_NOTA"),
                       params);
    if (l.empty())
        throw std::runtime_error("A nota selecionada não existe mais.");
    const QString numero = l[0].isNull() ? QString() : QString::number(l[0].toDouble(), 'f', 0);
    const QString data = l[1].isNull() ? QString() : l[1].toDateTime().toString(QStringLiteral("dd/MM/yyyy"));
    // The request takes ranges, so one note is asked for by giving the same start and end: note
    // 125 issued on 03/02/2024 sends DtInicial and DtFinal as 03/02/2024, NInicial and NFinal as
    // 125. City and CNPJ are those of the issuing company.
    const QStringList campos = {QStringLiteral("DtInicial=") + data,    QStringLiteral("DtFinal=") + data,
                                QStringLiteral("NInicial=") + numero,   QStringLiteral("NFinal=") + numero,
                                QStringLiteral("Tipo=EMISSAO"),         QStringLiteral("NomeCidade=") + l[2].toString().trimmed(),
                                QStringLiteral("URL=1"),                QStringLiteral("CNPJ=") + l[3].toString()};
    // The lines are joined first and encoded as a whole, so the line breaks between fields are
    // part of the encoded value.
    return CodificaValorFormulario(campos.join(QStringLiteral("\r\n")));
}

// One document of an export: its progress line, and any failure named as
// the export's.
void ExportaUm(ui::RoadLog& log, const std::function<void()>& exporta)
{
    try {
        log.Write(QStringLiteral("Recuperando XML"));
        exporta();
    } catch (const std::exception& e) {
        // Rethrown, not logged: the loop of the calling export stops here and its caller receives
        // the message with this heading in front of the cause.
        throw std::runtime_error(("Problemas ao exportar XML!\n" + QString::fromUtf8(e.what())).toStdString());
    }
}

} // namespace

// Works in two steps on the server: the POST answers with the address of a file, and Baixa fetches
// that file to a local path, from which it is copied into the folder. LeNota is needed here for
// the number, which names the file; the other two exports name theirs by the access key.
void GerenciaExportacaoNFSe(const std::vector<double>& idsNotas, const QString& pasta, const ClienteManager& servidor,
                            ui::RoadLog& log)
{
    for (double idNota : idsNotas) {
        ExportaUm(log, [&] {
            const NotaExportacao nota = LeNota(idNota);
            const QByteArray pedido = PedidoExportacaoNFSe(idNota);
            const RespostaManager resposta =
                servidor.Requisita("POST", QStringLiteral("/ManagerAPIWeb/nfse/exportaxml"), {}, &pedido);
            // The status is tested before the body, because the text of a failed request must not
            // be taken for a file address; validaException then looks for an error reported inside
            // a successful answer.
            if (resposta.status < 200 || resposta.status >= 300)
                throw std::runtime_error(
                    QStringLiteral("O Manager eDoc respondeu HTTP %1 à exportação.").arg(resposta.status).toStdString());
            validaException(resposta.Texto(), servidor.Delimitador());
            // Baixa refuses an answer that is no address of a file.
            QFile baixado(servidor.Baixa(resposta.Texto().trimmed(), nota.numero + QStringLiteral(".xml")));
            if (!baixado.open(QIODevice::ReadOnly))
                throw std::runtime_error("Não foi possível ler o XML baixado do Manager eDoc.");
            Grava(QDir(pasta).filePath(nota.numero + QStringLiteral(".xml")), baixado.readAll());
        });
    }
}

// `servidor` decides the source: null means the XML stored with the note. From either source the
// text has to pass ExigeXmlDoDocumento before Grava runs, so a refused document leaves no file.
void GerenciaExportacao(const std::vector<double>& idsNotas, const QString& pasta, const ClienteManager* servidor,
                        ui::RoadLog& log)
{
    for (double idNota : idsNotas) {
        ExportaUm(log, [&] {
            const NotaExportacao nota = LeNota(idNota);
            QString xml = nota.xml;
            if (servidor) {
                xml = servidor->Xml(QStringLiteral("nfe"), nota.chave);
                ExigeXmlDoDocumento(xml, nota);
            } else {
                // There is no client to ask for its delimiter on this path, so a fixed one is
                // passed.
                validaException(xml, QStringLiteral("|"));
                ExigeXmlDoDocumento(xml, nota);
            }
            Grava(ArquivoDaChave(pasta, nota), xml.toUtf8());
        });
    }
}

// Follows the NF-e export, with the CT-e's own table and request. The company's settings are read
// for each document, so one selection may mix CT-es of several issuers.
void GerenciaExportacaoCTe(const std::vector<double>& idsCte, const QString& pasta, const ClienteManager* servidor,
                           ui::RoadLog& log)
{
    for (double idCte : idsCte) {
        ExportaUm(log, [&] {
            const NotaExportacao cte = LeCTe(idCte);
            QString xml = cte.xml;
            if (servidor) {
                // The manager keeps the CT-e under the issuer's group and CNPJ.
                const ConfiguracaoManager emissor = LeConfiguracaoManager(cte.codigoEmpresa);
                xml = servidor->Get(QStringLiteral("/ManagerAPIWeb/cte/xml"), {{QStringLiteral("Grupo"), emissor.grupo},
                                                                               {QStringLiteral("CNPJ"), emissor.cnpj},
                                                                               {QStringLiteral("chavenota"), cte.chave}});
                validaException(xml, servidor->Delimitador());
                ExigeXmlDoDocumento(xml, cte);
            } else {
                validaException(xml, QStringLiteral("|"));
                ExigeXmlDoDocumento(xml, cte);
            }
            // ArquivoDaChave is evaluated before Grava is entered, so a malformed key raises
            // before any file is opened.
            Grava(ArquivoDaChave(pasta, cte), xml.toUtf8());
        });
    }
}

} // namespace ne::edoc::email
