/*
 * Prints or previews a batch of selected notes, turning each into a PDF or print job and merging
 * PDFs where needed. LeNotasImpressao loads the rows, a factory supplies the IDocumentoAuxiliar
 * that renders them, and ImprimeNFe or VisualizaNFe loops over the notes. In that loop
 * NotaDeConferencia sends a note either to the renderer or to a local copy drawn from the
 * database. Failures raised for one note are caught there, logged and kept in ResultadoImpressao,
 * so the batch goes on. Files of a run share one folder from PastaDaExecucao, and ImprimeNFe ends
 * by handing its result to ResumoImpressao.
 */
#include "edoc/impressao/impressao_nfe.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_desktop.h"
#include "edoc/componentes_fiscais.h"
#include "edoc/danfe.h"
#include "edoc/documento_processado.h"
#include "edoc/log_edoc.h"
#include "edoc/situacao_nota.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/report/exports.h"
#include "platform/report/pdf_merge.h"
#include "platform/report/printing.h"
#include "platform/report/report.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <stdexcept>

namespace ne::edoc::impressao {
namespace {

data::Database& Banco()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("impressão de documentos"));
}

// Builds the single :ID parameter the queries here bind. The id goes as a float because
// NotaImpressao carries its ids as double; callers may add further parameters to the returned set,
// as Xml does with :XML.
data::Params ComId(double id)
{
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
    return p;
}

// Compares the stored situation letter exactly, so a lower-case or padded value does not count as
// cancelled.
bool Cancelada(const NotaImpressao& nota)
{
    return nota.situacao == u"C";
}

// Renders the DANFE on this machine from the note's XML. Both operations start from Xml, which
// either yields usable bytes or raises, so neither the export nor the print is attempted with an
// empty document.
class ComponentesNFe final : public IDocumentoAuxiliar {
public:
    ComponentesNFe(QString impressora, std::function<QString()> pastaXml)
        : impressora_(std::move(impressora)), pastaXml_(std::move(pastaXml))
    {
    }

    void Exportar(const NotaImpressao& nota, const QString& arquivoPdf) override
    {
        ExportarDanfe(Xml(nota), arquivoPdf);
    }
    void Imprimir(const NotaImpressao& nota) override
    {
        // A refusal comes back as false, not as an exception. It is turned into one here so that
        // ImprimeNFe's per-note catch records it like any other failure.
        if (!ImprimirDanfe(Xml(nota), impressora_))
            throw std::runtime_error(
                QStringLiteral("A impressora não aceitou a DANFE da NF-e %1.").arg(nota.numero).toStdString());
    }
    // Makes ImprimeNFe mark the result as saved to PDF when the station has no printer installed.
    bool ImprimeNaEstacao() const override { return true; }

private:
    // Finds the XML in a fixed order: the stored column, the processed file in the component's
    // folder, then the signed contingency note. Only the second source is written back to the
    // database. The note is const, so the bytes are returned and nota.xml stays as it was read.
    QByteArray Xml(const NotaImpressao& nota) const
    {
        // Whitespace alone counts as no XML, but the bytes returned are the untrimmed originals.
        if (!nota.xml.trimmed().isEmpty())
            return nota.xml;
        // A note authorised while its XML could not be stored: the component
        // left the processed file in its folder, and the note keeps it now.
        const QByteArray doComponente = XmlDoComponente(nota);
        if (doComponente.trimmed().isEmpty()) {
            // A note issued in EPEC or FS-DA travels with its DANFE before
            // SEFAZ authorises it: printed from the note as signed, and not
            // stored, so that the processed note takes its place later.
            const QByteArray contingencia = NotaDeContingencia(nota);
            if (!contingencia.isEmpty())
                return contingencia;
        }
        // Reached with an empty file only when the contingency attempt gave nothing either.
        // Raising before the UPDATE keeps an empty value from being written to ARQUIVO_NFE.
        if (doComponente.trimmed().isEmpty())
            throw std::runtime_error(
                QStringLiteral("A NF-e %1 não tem o XML processado gravado.").arg(nota.numero).toStdString());
        data::Params p = ComId(nota.id);
        p.CreateParam(data::ftMemo, QStringLiteral("XML")).SetAsMemo(QString::fromUtf8(doComponente));
        // Stored before the DANFE is drawn, so later reads of this note find the column filled and
        // no longer depend on the component's folder.
        GravaComCommit(QStringLiteral("Problemas ao gravar o XML da NF-e %1").arg(nota.numero),
                       QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET ARQUIVO_NFE = :XML WHERE ID_NOTA_FISCAL = :ID"),
                       std::move(p));
        return doComponente;
    }
    // Looks for the processed file named by the access key. Without a folder provider or a key
    // there is no name to look for, and a file that cannot be opened gives the same empty result,
    // which lets Xml go on to its next source.
    QByteArray XmlDoComponente(const NotaImpressao& nota) const
    {
        if (!pastaXml_ || nota.chave.isEmpty())
            return {};
        QString pasta;
        // The folder provider may raise. That is swallowed so that the clerk gets Xml's message
        // about the missing XML, which names the note.
        try {
            pasta = pastaXml_();
        } catch (const std::exception&) {
            return {};  // without its component the note only lacks its XML
        }
        QFile arquivo(QDir(pasta).filePath(nota.chave + QStringLiteral("-nfe.xml")));
        return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
    }
    // Gives the signed note wrapped as a processed one, or empty when the note is not in
    // contingency or its file is absent. The provider is called again here, independently of
    // XmlDoComponente.
    QByteArray NotaDeContingencia(const NotaImpressao& nota) const
    {
        // The emission type is the 35th digit of the 44-digit key, after state (2), year and month
        // (4), CNPJ (14), model (2), series (3) and number (9): 2+4+14+2+3+9 = 34, hence index 34.
        // A 4 is EPEC and a 5 is FS-DA. The size test comes first so that the index is within the
        // string.
        if (!pastaXml_ || nota.chave.size() != 44 || (nota.chave[34] != u'4' && nota.chave[34] != u'5'))
            return {};
        QString pasta;
        try {
            pasta = pastaXml_();
        } catch (const std::exception&) {
            return {};
        }
        QFile arquivo(QDir(pasta).filePath(nota.chave + QStringLiteral("-env.xml")));
        const QByteArray assinada = arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
        if (assinada.trimmed().isEmpty())
            return {};
        // The signed file holds the note alone, without a protocol. It is placed inside an nfeProc
        // root so that ExportarDanfe and ImprimirDanfe get the same outer element as for a
        // processed note.
        return "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + assinada + "</nfeProc>";
    }
    QString impressora_;
    std::function<QString()> pastaXml_;
};

// The printer parameter as the server reads it: an empty one still goes as
// "Impressora=", the server's default printer.
QString ParametroImpressora(const QString& impressora)
{
    // Qt tells a null QString from an empty one. Only the null case is replaced, by a string that
    // is empty but not null, so the parameter keeps its name in the request.
    return impressora.isNull() ? QStringLiteral("") : impressora;
}

// Leaves rendering to the manager server and asks for the note by its access key, so the stored
// XML plays no part. ImprimeNaEstacao keeps its default of false, since the printer used is the
// server's.
class ServidorNFe final : public IDocumentoAuxiliar {
public:
    ServidorNFe(ClienteManager cliente, const QString& impressora)
        : cliente_(std::move(cliente)), impressora_(ParametroImpressora(impressora))
    {
    }

    void Exportar(const NotaImpressao& nota, const QString& arquivoPdf) override
    {
        // The download lands in a file of its own, which GuardaPdfBaixado checks and moves to the
        // path the caller chose.
        GuardaPdfBaixado(cliente_.ImprimePdf(QStringLiteral("nfe"), {{QStringLiteral("ChaveNota"), nota.chave}}),
                         arquivoPdf);
    }
    void Imprimir(const NotaImpressao& nota) override
    {
        const QString resposta =
            cliente_.Get(QStringLiteral("/ManagerAPIWeb/nfe/imprime"),
                         {{QStringLiteral("ChaveNota"), nota.chave},
                          {QStringLiteral("Impressora"), impressora_},
                          {QStringLiteral("ModoImpressao"), QStringLiteral("Impressora")},
                          {QStringLiteral("quantidade"), QStringLiteral("1")},
                          {QStringLiteral("Url"), QStringLiteral("0")}});
        // The server's reply is text, so a finished request does not yet mean a printed note; the
        // check gets the reply together with the key and a label for the message.
        ExigeImpressaoNoServidor(resposta, cliente_.Delimitador(), nota.chave, QStringLiteral("da NF-e ") + nota.numero);
    }

private:
    ClienteManager cliente_;
    QString impressora_;
};

// The service-note counterpart of ServidorNFe. Besides other request arguments it replaces the log
// name, the local copy's builder and the file name, which is built from the note's number instead
// of its key.
class ServidorNFSe final : public IDocumentoAuxiliar {
public:
    ServidorNFSe(ClienteManager cliente, QString cidade, const QString& impressora)
        : cliente_(std::move(cliente)), cidade_(std::move(cidade)), impressora_(ParametroImpressora(impressora))
    {
    }

    void Exportar(const NotaImpressao& nota, const QString& arquivoPdf) override
    {
        std::vector<ArgumentoManager> argumentos = Rps(nota);
        // With url set to 1 the trimmed reply is what Baixa is given to fetch, so exporting takes
        // two steps: ask for the document, then download it.
        argumentos.push_back({QStringLiteral("url"), QStringLiteral("1")});
        const QString resposta = cliente_.Get(QStringLiteral("/ManagerAPIWeb/nfse/imprime"), argumentos);
        // Must run before the download: otherwise an error text in the reply would be passed to
        // Baixa as if it told where the PDF is.
        validaException(resposta, cliente_.Delimitador());
        GuardaPdfBaixado(cliente_.Baixa(resposta.trimmed()), arquivoPdf);
    }
    void Imprimir(const NotaImpressao& nota) override
    {
        std::vector<ArgumentoManager> argumentos = Rps(nota);
        argumentos.insert(argumentos.end(), {{QStringLiteral("Impressora"), impressora_},
                                             {QStringLiteral("ModoImpressao"), QStringLiteral("Impressora")},
                                             {QStringLiteral("quantidade"), QStringLiteral("1")},
                                             {QStringLiteral("Url"), QStringLiteral("0")}});
        ExigeImpressaoNoServidor(cliente_.Get(QStringLiteral("/ManagerAPIWeb/nfse/imprime"), argumentos),
                                 cliente_.Delimitador(), nota.chave, QStringLiteral("da NFS-e ") + nota.numero);
    }
    QString Sigla() const override { return QStringLiteral("NFS-e"); }
    MontadorConferencia Conferencia() const override { return ConferenciaNFSe; }
    QString NomeArquivo(const NotaImpressao& nota) const override { return nota.numero + QStringLiteral(".pdf"); }

private:
    // The arguments that identify the note, shared by export and print. They are returned by value
    // so that each caller can append its own output options.
    std::vector<ArgumentoManager> Rps(const NotaImpressao& nota) const
    {
        return {{QStringLiteral("NomeCidade"), cidade_},
                {QStringLiteral("NumRPS"), nota.numero},
                {QStringLiteral("SerieRPS"), nota.serie},
                {QStringLiteral("ChaveNota"), nota.chave}};
    }
    ClienteManager cliente_;
    QString cidade_;
    QString impressora_;
};

QString Numeros(const QStringList& numeros)
{
    return numeros.join(QStringLiteral(", "));
}

QString NomeMesclado()
{
    return QStringLiteral("Danfe") + QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss")) +
           QStringLiteral(".pdf");
}

} // namespace

// Runs one query per id, which is what keeps the caller's order; an id given twice yields two
// entries. The left join keeps a note whose company has no sales parameters, and NVL then gives 0
// for both settings: direct printing and no stamp.
std::vector<NotaImpressao> LeNotasImpressao(const std::vector<double>& ids)
{
    std::vector<NotaImpressao> notas;
    for (const double id : ids) {
        const std::vector<QVariant> l = Banco().SelectRow(
            QStringLiteral("SELECT N.ID_NOTA_FISCAL, N.CODIGO_EMPRESA, N.NUMERO_DOCUMENTO, N.SERIE, N.SITUACAO, "
                           "N.FORMA_EMISSAO, N.CHAVE_ACESSO, N.ARQUIVO_NFE, NVL(P.IMPRIME_DOCUMENTO_PDF, 0), "
                           "NVL(P.NFE_TARJA_CANCELADA, 0) FROM VORNA_NFE.NOTA_FISCAL N LEFT JOIN VORNA_VEN.PARAMETROS "
                           "P ON P.CODIGO_EMPRESA = N.CODIGO_EMPRESA WHERE N.ID_NOTA_FISCAL = :ID"),
            ComId(id));
        if (l.empty())
            continue;
        NotaImpressao n;
        n.id = l[0].toDouble();
        n.codigoEmpresa = l[1].toDouble();
        // Goes through an integer so that the number shows as plain digits, without decimals or an
        // exponent. A null number becomes an empty string, not 0.
        n.numero = l[2].isNull() ? QString() : QString::number(l[2].toLongLong());
        n.serie = l[3].toString();
        n.situacao = l[4].toString();
        // A missing emission form counts as normal emission, which lets NotaDeConferencia treat
        // the note as a local copy if it is not authorised.
        n.formaEmissao = l[5].isNull() ? 1 : l[5].toInt();
        n.chave = l[6].toString();
        n.xml = l[7].toString().toUtf8();
        // Any nonzero value turns on the merged PDF, while the stamp below needs exactly 1. A
        // value of 2 would enable the first but not the second.
        n.modoPdf = l[8].toInt() != 0;
        n.tarjaCancelada = l[9].toInt() == 1;
        notas.push_back(std::move(n));
    }
    return notas;
}

// Chooses between renderer and local copy. Situation A goes to the renderer whatever its form; C
// with form 1 gives true and is a local copy; any note with a form other than 1 gives false, so a
// contingency note reaches the renderer even before it is authorised.
bool NotaDeConferencia(const NotaImpressao& nota)
{
    return nota.situacao != u"A" && nota.formaEmissao == 1;
}

std::unique_ptr<IDocumentoAuxiliar> DocumentoAuxiliarServidor(ClienteManager cliente, const QString& impressora)
{
    return std::make_unique<ServidorNFe>(std::move(cliente), impressora);
}

std::unique_ptr<IDocumentoAuxiliar> DocumentoAuxiliarNFSe(ClienteManager cliente, const QString& cidade,
                                                         const QString& impressora)
{
    return std::make_unique<ServidorNFSe>(std::move(cliente), cidade, impressora);
}

// Takes over the downloaded file: it is moved to the destination on success and deleted when it
// has no drawn page, so a rejected download does not stay behind.
void GuardaPdfBaixado(const QString& baixado, const QString& destino)
{
    // A header with nothing drawn (a stub, one blank page) is no document.
    if (!report::PdfHasDrawnPage(baixado)) {
        QFile::remove(baixado);
        throw std::runtime_error("O Manager eDoc não devolveu um arquivo PDF do documento.");
    }
    // QFile::rename does not overwrite, so an existing destination has to go first. This comes
    // after the PDF check, so a bad download leaves an earlier good file untouched.
    QFile::remove(destino);
    if (!QFile::rename(baixado, destino))
        throw std::runtime_error(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(destino).toStdString());
}

// Sends one setting for the whole batch: a single note with a differing unit turns it on for all
// of them. An empty list sends 0 unless the installation's name already decided it.
void AjustaImpressaoUnidadeTributada(const ClienteManager& cliente, const std::vector<double>& idsNotas)
{
    // A match on the installation's name, ignoring case, settles the answer, and the loop below
    // then runs no query.
    bool tributavel = core::NomeInstalacao().compare(QStringLiteral("SELVACRE"), Qt::CaseInsensitive) == 0;
    // Stops at the first note with a qualifying item. An item sold in KG and taxed in KG does not
    // qualify, one sold in CX and taxed in KG does; a null in either unit does not, since the SQL
    // comparison is then not true.
    for (size_t i = 0; i < idsNotas.size() && !tributavel; ++i)
        tributavel = !Banco()
                          .SelectRow(QStringLiteral("SELECT 1 FROM VORNA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = :ID "
                                                    "AND UNIDADE_TRIBUTAVEL IS NOT NULL AND UNIDADE_TRIBUTAVEL <> "
                                                    "UNIDADE_MEDIDA"),
                                     ComId(idsNotas[i]))
                          .empty();
    cliente.Modo(QStringLiteral("nfe"),
                 {{QStringLiteral("ImprimirUnidadeTributada"), tributavel ? QStringLiteral("1") : QStringLiteral("0")}});
}

std::unique_ptr<IDocumentoAuxiliar> DocumentoAuxiliarComponentes(const QString& impressora,
                                                                 std::function<QString()> pastaXmlComponente)
{
    return std::make_unique<ComponentesNFe>(impressora, std::move(pastaXmlComponente));
}

void ExportarConferencia(const std::vector<NotaImpressao>& notas, const QString& arquivoPdf,
                         const MontadorConferencia& monta)
{
    LogoDasConferencias logo;
    if (notas.size() == 1) {
        // The object monta returns owns the report and lives until the end of this statement, so
        // the export finishes before it is destroyed.
        report::ExportPdf(monta(notas.front(), logo)->relatorio, arquivoPdf);
        return;
    }
    // One report per note keeps each note's items and instalments on its own
    // pages; the pages are joined afterwards.
    QTemporaryDir paginas;
    if (!paginas.isValid())
        throw std::runtime_error("Não foi possível criar a pasta temporária para os documentos impressos.");
    QStringList arquivos;
    for (const NotaImpressao& nota : notas) {
        arquivos << paginas.filePath(QStringLiteral("conferencia-%1.pdf").arg(qlonglong(nota.id)));
        report::ExportPdf(monta(nota, logo)->relatorio, arquivos.back());
    }
    // The merge has to happen while paginas is alive: QTemporaryDir deletes the folder and the
    // single-note files when the function returns.
    report::MergePdfFiles(arquivos, arquivoPdf);
}

// Prints each note as a separate job and goes on after a refusal. The result is true only if every
// job was accepted, and also for an empty list.
bool ImprimirConferencia(const std::vector<NotaImpressao>& notas, const QString& impressora,
                         const MontadorConferencia& monta)
{
    LogoDasConferencias logo;
    bool impresso = true;
    for (const NotaImpressao& nota : notas) {
        const auto c = monta(nota, logo);
        // The print call stands on the left of the && on purpose. With the operands swapped, one
        // refused job would short-circuit the rest and the remaining notes would not be sent.
        impresso = report::PrintReportOn(c->relatorio, {impressora, 1}) && impresso;
    }
    return impresso;
}

// Creates a new folder below the session's temporary one, named by the clock and a process-wide
// counter. Two calls within the same millisecond still differ, ending for example in -1 and -2.
// Raises when either folder cannot be had, so callers need not test for an empty path.
QString PastaDaExecucao()
{
    static std::atomic<int> execucao{0};
    const QString sessao = PastaTemporariaDaSessao();
    if (sessao.isEmpty())
        throw std::runtime_error("Não foi possível criar a pasta temporária para os documentos impressos.");
    const QString pasta = QDir(sessao).filePath(
        QStringLiteral("impressao-%1-%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(++execucao));
    if (!QDir().mkpath(pasta))
        throw std::runtime_error("Não foi possível criar a pasta temporária para os documentos impressos.");
    return pasta;
}

// Builds one message from up to three parts. With notes 10 and 12 not printable, 15 failed and two
// printed, it gives a line for 10, 12, a line for 15 and the closing line about the others, under
// a warning icon. Without the first two parts the icon is informational.
void ResumoImpressao(const ResultadoImpressao& resultado, ui::RoadLog& log)
{
    const QString outros = QStringLiteral("OS outros Documentos Selecionados foram impressos!");
    auto aviso = [&log](const QString& texto, ui::MsgDlgType icone) {
        log.Ask({.text = texto, .icon = icone, .buttons = ui::mbOK, .unattended = ui::mrOk});
    };
    QString texto;
    if (!resultado.naoImpressos.isEmpty())
        texto = QStringLiteral("Os Documentos ") + Numeros(resultado.naoImpressos) +
                QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!");
    // A document the printer or the server refused is not claimed printed.
    if (!resultado.falhas.isEmpty())
        texto += (texto.isEmpty() ? QString() : QStringLiteral("\n")) + QStringLiteral("Os Documentos ") +
                 Numeros(resultado.falhas) + QStringLiteral(" não foram impressos!");
    // Only a job a queue took is printed: without a printer the documents
    // went into the PDF the clerk saved.
    if (texto.isEmpty() && resultado.salvosEmPdf) {
        aviso(QStringLiteral("Nenhuma impressora instalada: os documentos foram salvos em PDF."), ui::mtInformation);
        return;
    }
    if (texto.isEmpty()) {
        aviso(QStringLiteral("Documentos impressos na impressora padrão!"), ui::mtInformation);
        return;
    }
    // With nothing printed there are no other documents to speak of, so the closing line is left
    // out.
    if (resultado.impressos > 0)
        texto += QStringLiteral("\n") + outros;
    aviso(texto, ui::mtWarning);
}

// In direct mode each note is its own print job; in PDF mode the loop only collects files, and
// printing happens once at the end. An empty selection returns without creating a folder or asking
// anything.
ResultadoImpressao ImprimeNFe(const std::vector<NotaImpressao>& notas, IDocumentoAuxiliar& documento,
                              const QString& impressoraConferencia, ui::RoadLog& log)
{
    ResultadoImpressao r;
    if (notas.empty())
        return r;
    // The mode is taken from the first note and applied to the whole batch, whatever the other
    // notes' companies have set.
    const bool modoPdf = notas.front().modoPdf;
    const QString pasta = PastaDaExecucao();
    // Asked once before the loop, so every note of the run is judged by the same answer.
    const bool semImpressora = !report::PrinterInstalled();
    QStringList arquivos;
    QStringList numerosArquivos;  // the note of each file, for a failed merge
    std::vector<NotaImpressao> carimbadas;
    auto falha = [&](const NotaImpressao& nota, const std::exception& e) {
        log.Write(QStringLiteral("%1 %2: %3").arg(documento.Sigla(), nota.numero, QString::fromUtf8(e.what())),
                  ui::LogColor::Red);
        r.falhas << nota.numero;
    };
    for (const NotaImpressao& nota : notas) {
        // Of the notes that have no auxiliary document, only cancelled ones with the stamp enabled
        // are printed. The others are listed as not printed, which is not a failure.
        if (NotaDeConferencia(nota)) {
            if (Cancelada(nota) && nota.tarjaCancelada) {
                if (modoPdf) {
                    const QString arquivo = QDir(pasta).filePath(QStringLiteral("cancelada-%1.pdf").arg(nota.numero));
                    try {
                        ExportarConferencia({nota}, arquivo, documento.Conferencia());
                        // Both lists grow only after the export succeeded and stay parallel, so a
                        // failed note is neither merged nor reported twice.
                        arquivos << arquivo;
                        numerosArquivos << nota.numero;
                    } catch (const std::exception& e) {
                        falha(nota, e);
                    }
                } else {
                    // Held back until the loop ends, so in direct mode the stamped copies come out
                    // after all the DANFEs. In PDF mode they keep their place in the selection.
                    carimbadas.push_back(nota);
                }
            } else {
                r.naoImpressos << nota.numero;
            }
            continue;
        }
        try {
            if (modoPdf) {
                const QString arquivo = QDir(pasta).filePath(documento.NomeArquivo(nota));
                documento.Exportar(nota, arquivo);
                // Checks the exported file before it joins the list, so one bad document fails
                // alone and does not spoil the merge for the others.
                ExigePdfComConteudo(arquivo, QStringLiteral("da %1 %2").arg(documento.Sigla(), nota.numero));
                arquivos << arquivo;
                numerosArquivos << nota.numero;
            } else {
                documento.Imprimir(nota);
                ++r.impressos;
                // Once set it stays set for the run. It needs both a station without a printer and
                // a renderer that prints locally; a job printed by the server does not set it.
                r.salvosEmPdf = r.salvosEmPdf || (semImpressora && documento.ImprimeNaEstacao());
            }
        } catch (const std::exception& e) {
            falha(nota, e);
        }
    }
    for (const NotaImpressao& nota : carimbadas) {
        try {
            if (!ImprimirConferencia({nota}, impressoraConferencia, documento.Conferencia()))
                throw std::runtime_error("A impressora não aceitou a cópia com a tarja de cancelada.");
            ++r.impressos;
            // Local copies are printed from this station whatever the renderer, so
            // ImprimeNaEstacao is not consulted here.
            r.salvosEmPdf = r.salvosEmPdf || semImpressora;
        } catch (const std::exception& e) {
            falha(nota, e);
        }
    }
    if (!arquivos.isEmpty()) {
        r.arquivo = QDir(pasta).filePath(NomeMesclado());
        try {
            report::MergePdfFiles(arquivos, r.arquivo);
            if (!core::ImprimeArquivo(r.arquivo))
                throw std::runtime_error("Nenhuma fila de impressão aceitou o arquivo: os documentos não foram "
                                         "impressos.");
            // Files count as printed only once the desktop has taken the merged PDF. Three
            // collected files add 3 here, while an error in the merge or the print puts all three
            // numbers into falhas instead.
            r.impressos += int(arquivos.size());
        } catch (const std::exception& e) {
            log.Write(QString::fromUtf8(e.what()), ui::LogColor::Red);
            r.falhas << numerosArquivos;
        }
    }
    ResumoImpressao(r, log);
    return r;
}

// Unlike ImprimeNFe, this shows notes that are neither authorised nor cancelled as local copies,
// and always works through files whatever the print mode. No summary is asked at the end; the log
// and the returned result carry the outcome.
ResultadoImpressao VisualizaNFe(const std::vector<NotaImpressao>& notas, IDocumentoAuxiliar& documento,
                                ui::RoadLog& log)
{
    ResultadoImpressao r;
    if (notas.empty())
        return r;
    const QString pasta = PastaDaExecucao();
    QStringList arquivos;
    QStringList canceladasSemTarja;
    log.Write(QStringLiteral("Buscando documentos eletrônicos..."));
    for (const NotaImpressao& nota : notas) {
        try {
            if (NotaDeConferencia(nota)) {
                // Skipped without counting as a failure. The numbers are gathered so that the
                // clerk gets one warning after the loop, not one per note.
                if (Cancelada(nota) && !nota.tarjaCancelada) {
                    canceladasSemTarja << nota.numero;
                    continue;
                }
                const QString arquivo = QDir(pasta).filePath(QStringLiteral("conferencia-nota-%1.pdf").arg(nota.numero));
                ExportarConferencia({nota}, arquivo, documento.Conferencia());
                arquivos << arquivo;
            } else {
                log.Write(QStringLiteral("Realizando download da ") + documento.Sigla() + u' ' + nota.numero +
                          QStringLiteral(" ..."));
                const QString arquivo = QDir(pasta).filePath(documento.NomeArquivo(nota));
                documento.Exportar(nota, arquivo);
                ExigePdfComConteudo(arquivo, QStringLiteral("da %1 %2").arg(documento.Sigla(), nota.numero));
                arquivos << arquivo;
            }
            // In a preview this counts documents ready to be shown, both downloads and local
            // copies; nothing has gone to a printer.
            ++r.impressos;
        } catch (const std::exception& e) {
            log.Write(QStringLiteral("%1 %2: %3").arg(documento.Sigla(), nota.numero, QString::fromUtf8(e.what())),
                      ui::LogColor::Red);
            r.falhas << nota.numero;
        }
    }
    if (!canceladasSemTarja.isEmpty()) {
        r.naoImpressos = canceladasSemTarja;
        log.Write(QStringLiteral("Canceladas não visualizadas: ") + Numeros(canceladasSemTarja),
                  ui::LogColor::Red);
        log.Ask({.text = QStringLiteral("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!"),
                 .icon = ui::mtWarning,
                 .buttons = ui::mbOK,
                 .unattended = ui::mrOk});
    }
    // Nothing could be produced, so there is no file to merge or open and r.arquivo stays empty.
    if (arquivos.isEmpty())
        return r;
    log.Write(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."), ui::LogColor::Green);
    r.arquivo = QDir(pasta).filePath(NomeMesclado());
    report::MergePdfFiles(arquivos, r.arquivo);
    // A viewer that does not open is only logged. The merged file exists by then, and the log line
    // gives its path.
    if (!core::AbreArquivo(r.arquivo))
        log.Write(QStringLiteral("Não foi possível abrir o arquivo ") + r.arquivo, ui::LogColor::Red);
    return r;
}

} // namespace ne::edoc::impressao
