/*
 * Saves, shows or prints the document of an incoming invoice, found by its `chave`. The export and
 * the components' road both start from the XML stored in MDE_XMLNFE, while the server's road does
 * not read that table and sends the `chave` to the manager server instead. The components' road
 * and the server's "Visualizar" each write <chave>.pdf in the execution folder, then open a copy
 * of it under a fresh name. Those two roads do nothing for a species other than NFE or CTE; the
 * export does not look at the species.
 */
#include "edoc/impressao/documento_importado.h"

#include "core/data_module.h"
#include "core/u_vorna_desktop.h"
#include "edoc/danfe.h"
#include "edoc/documento_processado.h"
#include "edoc/impressao/impressao_nfe.h"
#include "edoc/log_edoc.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/report/pdf_merge.h"
#include "platform/ui/dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <optional>
#include <stdexcept>

namespace ne::edoc::impressao {
namespace {

// What one row gives: the name offered in the save dialog, without its ".xml", and the XML as
// UTF-8 bytes, ready to be written or drawn from.
struct XmlRecebido {
    QString nomeZip;
    QByteArray xml;
};

// A row whose XML is still null is filtered out by the query, so nullopt covers both an unknown
// `chave` and a document not yet received. The ordering keeps the pick stable when a `chave` has
// several rows.
std::optional<XmlRecebido> XmlDaChave(const QString& chave)
{
    data::Params p;
    p.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(chave);
    const std::vector<QVariant> l =
        data::Database::ByAlias(core::AliasBanco(), QStringLiteral("documento importado"))
            .SelectRow(QStringLiteral("SELECT ARQUIVO_ZIP_NOME, ARQUIVO_XML FROM VORNA_FIS.MDE_XMLNFE WHERE CHAVE = "
                                      ":CHAVE AND ARQUIVO_XML IS NOT NULL ORDER BY ID_XMLNFE"),
                       p);
    if (l.empty())
        return std::nullopt;
    return XmlRecebido{l[0].toString(), l[1].toString().toUtf8()};
}

// Spaces and case do not count: " cte " matches as well as "CTE". When this and Nfe are both
// false, the two roads below return before they log anything.
bool Cte(const DocumentoImportado& d)
{
    return d.especie.trimmed().toUpper() == u"CTE";
}

bool Nfe(const DocumentoImportado& d)
{
    return d.especie.trimmed().toUpper() == u"NFE";
}

// The document's PDF merged on its own into the kind's file and opened.
void Abre(const QString& pdf, bool cte, ui::RoadLog& log)
{
    // The copy goes beside the source PDF with the time to the second in its name: 5 March 2024 at
    // 14:15:30 gives Danfe05032024141530.pdf. Case matters in the format, as MM is the month and
    // mm the minutes.
    const QString mesclado = QDir(QFileInfo(pdf).path())
                                 .filePath((cte ? QStringLiteral("Dactes") : QStringLiteral("Danfe")) +
                                           QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss")) +
                                           QStringLiteral(".pdf"));
    report::MergePdfFiles({pdf}, mesclado);
    if (!core::AbreArquivo(mesclado))
        log.Write(QStringLiteral("Não foi possível abrir o arquivo ") + mesclado, ui::LogColor::Red);
}

} // namespace

void ExportaDocumentoImportado(const DocumentoImportado& documento, ui::RoadLog& log)
{
    const std::optional<XmlRecebido> recebido = XmlDaChave(documento.chave);
    // Checked before the dialog opens, so the clerk is not asked for a file name when there is
    // nothing to save.
    if (!recebido) {
        log.Write(QStringLiteral("Documento eletrônico ainda não disponibilizado pela Sefaz..."), ui::LogColor::Red);
        return;
    }
    ui::FileDialogOptions opcoes;
    opcoes.filter = QStringLiteral("Xml Files (*.xml)");
    opcoes.fileName = recebido->nomeZip + QStringLiteral(".xml");
    const std::optional<QString> arquivo = ui::SaveFile(opcoes);
    if (!arquivo)
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed open
    // or a short write ends the condition before commit, so a file already under that name stays
    // as it was. The failure leaves as an exception, not as a log line.
    QSaveFile f(*arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(recebido->xml) != recebido->xml.size() || !f.commit())
        throw std::runtime_error(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(*arquivo).toStdString());
    log.Write(QStringLiteral("Documento eletrônico salvo na pasta selecionada..."), ui::LogColor::Green);
}

void DocumentoImportadoServidor(const DocumentoImportado& documento, const QString& tipo,
                                const ClienteManager& cliente, const QString& impressora, ui::RoadLog& log)
{
    if (!Nfe(documento) && !Cte(documento))
        return;
    const bool cte = Cte(documento);
    const QString caminho = cte ? QStringLiteral("/ManagerAPIWeb/cte/imprime") : QStringLiteral("/ManagerAPIWeb/nfe/imprime");
    log.Write(QStringLiteral("Buscando documento eletrônico..."));
    log.Write((cte ? QStringLiteral("Realizando download da CT-e ") : QStringLiteral("Realizando download da NF-e ")) +
              documento.notaEntrada + QStringLiteral(" ..."));
    // Exact comparison: a `tipo` other than "Visualizar" takes the printing road.
    const bool visualizar = tipo == u"Visualizar";
    std::vector<ArgumentoManager> argumentos{{QStringLiteral("ChaveNota"), documento.chave}};
    if (visualizar) {
        argumentos.push_back({QStringLiteral("url"), QStringLiteral("1")});
        if (!cte)
            argumentos.push_back({QStringLiteral("ModoImpressao"), QStringLiteral("PDF")});
    } else if (cte) {
        argumentos.insert(argumentos.end(), {{QStringLiteral("Url"), QStringLiteral("2")},
                                             {QStringLiteral("Impressora"), QStringLiteral("")},
                                             {QStringLiteral("ModoImpressao"), QStringLiteral("impressora")},
                                             {QStringLiteral("quantidade"), QStringLiteral("1")}});
    } else {
        // A null printer name is turned into an empty string, so the argument is still sent, with
        // an empty value.
        argumentos.insert(argumentos.end(),
                          {{QStringLiteral("Impressora"), impressora.isNull() ? QStringLiteral("") : impressora},
                           {QStringLiteral("ModoImpressao"), QStringLiteral("Impressora")},
                           {QStringLiteral("quantidade"), QStringLiteral("1")},
                           {QStringLiteral("Url"), QStringLiteral("0")}});
    }
    const QString resposta = cliente.Get(caminho, argumentos);
    // Tested before the answer is put to use, because the viewing road would otherwise take the
    // error text for the thing to download. The search ignores case, so "Exception" matches too.
    if (resposta.toUpper().contains(QStringLiteral("EXCEPTION"))) {
        log.Write(resposta, ui::LogColor::Red);
        return;
    }
    if (!visualizar) {
        try {
            // An exception here means the print was not confirmed: it is logged in red and the
            // function returns, so that the box announcing the print is shown only when the check
            // passes.
            ExigeImpressaoNoServidor(resposta, cliente.Delimitador(), documento.chave,
                                     (cte ? QStringLiteral("do CT-e ") : QStringLiteral("da NF-e ")) + documento.notaEntrada);
        } catch (const std::exception& e) {
            log.Write(QString::fromUtf8(e.what()), ui::LogColor::Red);
            return;
        }
        log.Ask({.text = QStringLiteral("Documento impresso na impressora padrão!"),
                 .icon = ui::mtInformation,
                 .buttons = ui::mbOK,
                 .unattended = ui::mrOk});
        return;
    }
    const QString pdf = QDir(PastaDaExecucao()).filePath(documento.chave + QStringLiteral(".pdf"));
    // When viewing, the answer says what to download; it is trimmed so that a line break around it
    // does not become part of the request. The PDF must be on disk before Abre, which merges from
    // that path.
    GuardaPdfBaixado(cliente.Baixa(resposta.trimmed()), pdf);
    log.Write(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."), ui::LogColor::Green);
    Abre(pdf, cte, log);
}

void DocumentoImportadoComponentes(const DocumentoImportado& documento, ui::RoadLog& log)
{
    if (!Nfe(documento) && !Cte(documento))
        return;
    const bool cte = Cte(documento);
    // The XML is looked up before the situation is tested, so an invoice without one gets the
    // warning box whether it is open or closed.
    const std::optional<XmlRecebido> recebido = XmlDaChave(documento.chave);
    if (!recebido) {
        log.Ask({.text = QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"),
                 .icon = ui::mtWarning,
                 .buttons = ui::mbOK,
                 .unattended = ui::mrOk});
        return;
    }
    log.Write(cte ? QStringLiteral("Buscando documento eletrônico...") : QStringLiteral("Buscando documentos eletrônicos..."));
    // Only a closed invoice's document is final.
    if (documento.situacao != u"Fechada")
        return;
    log.Write((cte ? QStringLiteral("Realizando download da CT-e ") : QStringLiteral("Realizando download da NF-e ")) +
              documento.notaEntrada + QStringLiteral(" ..."));
    const QString pdf = QDir(PastaDaExecucao()).filePath(documento.chave + QStringLiteral(".pdf"));
    if (cte)
        ExportarDacte(recebido->xml, pdf);
    else
        ExportarDanfe(recebido->xml, pdf);
    // Comes before the success line and the opening, so neither happens if it throws. Nothing is
    // caught in this function: a failure while drawing or checking the PDF reaches the caller.
    ExigePdfComConteudo(pdf, (cte ? QStringLiteral("do CT-e ") : QStringLiteral("da NF-e ")) + documento.notaEntrada);
    log.Write(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."),
              cte ? ui::LogColor::Green : ui::LogColor::Black);
    Abre(pdf, cte, log);
}

} // namespace ne::edoc::impressao
