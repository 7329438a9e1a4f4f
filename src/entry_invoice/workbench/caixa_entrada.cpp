/*
 * Keeps a company's inbox of received fiscal documents (NF-e and CT-e): a row per document in
 * MDE_CONSULTARETORNO and its XML in MDE_XMLNFE, tied by the access key. Documents arrive from
 * files picked by hand, from a download forced for one key, or from SEFAZ's distribution in lots
 * counted by NSU. Each complete document is parsed and verified, the verdict becomes the state
 * text of its row, and row and XML are written in one transaction. From the same tables come the
 * PDFs of ExportaDanfeDacte, while Manifesta sends the recipient's events and records them.
 * Progress and refusals are reported through Escreve, and some failures also leave as exceptions.
 */
#include "entry_invoice/workbench/caixa_entrada.h"

#include "entry_invoice/workbench/documento_recebido.h"

#include "core/data_module.h"
#include "core/string_utils.h"
#include "core/u_vorna_db.h"
#include "edoc/componentes_fiscais.h"
#include "edoc/danfe.h"
#include "edoc/retornos_sefaz.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/net/net_error.h"
#include "platform/net/sefaz_answers.h"
#include "platform/report/pdf_merge.h"
#include "platform/util/fiscal_patterns.h"
#include "platform/util/user_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <zip.h>

#include <memory>
#include <optional>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace ne::entry_invoice {
namespace {

// Written before the exception's own text when a distribution query fails, so the user reads a
// plain sentence first and the technical reason after it.
const QString kIndisponivel =
    QStringLiteral("Indisponibilidade na consulta com a Sefaz, aguarde e tente novamente mais tarde.");
// Stands in for SEFAZ's description when an answer carries no status that can be read. It reports
// an unknown outcome, not a refusal.
const QString kNaoConfirmada = QStringLiteral("Não foi possível confirmar a situação na SEFAZ");
// Stored in SITUACAO_NFE and also compared with after verification; DocumentoRiscado tests for the
// same word. A change of this text must reach that test and the rows already stored.
const QString kAutorizada = QStringLiteral("AUTORIZADA");
// The state of a received document whose signature or protocol does not
// hold, and of one that nothing shows authorised by SEFAZ: neither can be
// taken into an invoice from the inbox.
const QString kNaoAutorizada = QStringLiteral("NÃO AUTORIZADA");
// State of a document that could be neither confirmed nor refuted. Unlike the not authorised
// state, it keeps the document's total, and an import leaves ARQUIVO_XML_INVALIDO at 0.
const QString kNaoVerificada = QStringLiteral("NÃO VERIFICADA");

// Turns the verdict of the verification into the text stored in the row. Two verdicts,
// SemAssinatura and NaoAutorizada, share one text, so code that needs to tell them apart must look
// at Confianca and not at the state.
QString SituacaoNaCaixa(Confianca confianca)
{
    // There is no default branch, so a compiler can warn when Confianca gains a value. Until it
    // has a case of its own, such a value leaves the switch and counts as not authorised, the
    // strictest reading.
    switch (confianca) {
    case Confianca::Autorizada: return kAutorizada;
    case Confianca::NaoVerificada: return kNaoVerificada;
    case Confianca::Cancelada: return QStringLiteral("CANCELADA");
    case Confianca::Denegada: return QStringLiteral("DENEGADA");
    case Confianca::SemAssinatura:
    case Confianca::NaoAutorizada: break;
    }
    return kNaoAutorizada;
}

// A document SEFAZ itself handed over: its answer is the confirmation, but
// what was signed must still be what is read.
VerificacaoDocumento VerificaEntreguePelaSefaz(const QByteArray& xml, const DocumentoRecebido& documento)
{
    // The callback takes the place of the query to SEFAZ and always answers Confirmada, so no
    // network call is made from here. The remaining checks of VerificaDocumentoRecebido still
    // decide the verdict, which is why callers must read the result and not assume authorisation.
    return VerificaDocumentoRecebido(xml, documento, [](const DocumentoRecebido&, const QByteArray&) {
        return ConfirmacaoSefaz{ConfirmacaoSefaz::Resultado::Confirmada, {}};
    });
}

data::Database& Banco()
{
    // The connection is looked up by alias on each call and not kept. Primeiro relies on this
    // inside EmTransacao: it takes no database argument and asks for the same alias as the one the
    // transaction was opened on.
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("Importação XML"));
}

// Builds the named parameters of a statement, taking each type from the value's own type. Memo
// fields and values that may be null need a type that cannot be read from the value, so callers
// add those with CreateParam afterwards.
data::Params Parametros(std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    data::Params params;
    for (const auto& [nome, valor] : valores) {
        // Just double and QDateTime get a type of their own; an int would be bound as text. That
        // is why callers pass numbers as double, such as 1.0 or 0.0 for ARQUIVO_XML_INVALIDO.
        const data::FieldType tipo = valor.typeId() == QMetaType::Double ? data::ftFloat
                                     : valor.typeId() == QMetaType::QDateTime ? data::ftDateTime
                                                                              : data::ftString;
        params.CreateParam(tipo, QString::fromLatin1(nome)).SetValue(valor);
    }
    return params;
}

// First column of the first row, or a null QVariant when there is no row. A missing row and a NULL
// column look the same to the caller, which suits the lookups here: MIN over no rows gives one row
// holding NULL.
QVariant Primeiro(const QString& sql, const data::Params& params)
{
    const std::vector<QVariant> linha = Banco().SelectRow(sql, params);
    return linha.empty() ? QVariant() : linha.front();
}

// Runs `passos` in one transaction of its own: all or nothing.
template <class F>
void EmTransacao(F&& passos)
{
    // The steps must not catch and swallow a database error, because an exception is the one
    // signal that leads to the rollback. A step that returns early is still committed, with
    // whatever it had written up to then.
    data::Database& db = Banco();
    db.StartTransaction();
    try {
        passos(db);
        db.Commit();
    } catch (...) {
        // Catches everything so that no exception type can leave the transaction open, then passes
        // the same exception on to the caller.
        db.Rollback();
        throw;
    }
}

// Adds the XML of a key without looking for an earlier one. Each caller first checks, inside its
// own transaction, that MDE_XMLNFE holds no XML for the key; without that check a key could get
// two.
void GravaXml(data::Database& db, const QString& chave, double idRetorno, const QString& tipo, const QString& xml)
{
    // The kind is stored in upper case. ExportaDanfeDacte later reads it back to choose between
    // DACTE and DANFE.
    data::Params params = Parametros({{"CHAVE", chave}, {"ID", idRetorno}, {"TIPO", tipo.toUpper()}});
    // The XML is added apart from the others because Parametros would bind it as an ordinary
    // string, and the column takes a memo.
    params.CreateParam(data::ftMemo, QStringLiteral("XML")).SetAsMemo(xml);
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.MDE_XMLNFE (ID_XMLNFE, CHAVE, ID_MDE_CONSULTARETORNO, "
                              "TIPO_CONSULTA, ARQUIVO_XML) VALUES (VORNA_FIS.SQ_XMLNFE.NEXTVAL, :CHAVE, :ID, :TIPO, "
                              ":XML)"),
               params);
}

// Where an inbox row comes from: the NSU of the distribution (99999 for a
// file imported by hand), the document's state, the note and the origin.
struct OrigemLinha {
    // Held as a double because it is bound as a number; InsereLinhaCaixa also turns it into the
    // text of HANDLE.
    double nsu;
    QString situacao;
    // Goes into WEBSERVICE_RETORNO: a short note on how the row came to be, not an answer from
    // SEFAZ.
    QString retorno;
    // "M" for a file imported by hand and "A" for the distribution. CorDoDocumento chooses its
    // colours by these letters.
    QString origem;
};

// Writes a new row with its download, export and acknowledgement flags at 'N'. The caller supplies
// the id, because it needs the same id for the XML, and raises the flags in a later update of the
// same transaction once the XML is stored.
void InsereLinhaCaixa(data::Database& db, double id, double empresa, const QString& cnpjDestinatario,
                      const DocumentoRecebido& doc, const OrigemLinha& origem)
{
    // HANDLE goes through qlonglong since QString::number of a double keeps six significant
    // digits: 1234567 would come out as 1.23457e+06. The issuer's name is cut to 100 characters
    // before it is bound.
    data::Params linha = Parametros({{"ID", id},
                                     {"EMPRESA", empresa},
                                     {"CNPJ_DEST", cnpjDestinatario},
                                     {"NSU", origem.nsu},
                                     {"HANDLE", QString::number(qlonglong(origem.nsu))},
                                     {"CHAVE", doc.chave},
                                     {"EMISSAO", doc.emissao},
                                     {"TIPO", doc.tipo.toUpper()},
                                     {"SERIE", doc.serie},
                                     {"NUMERO", doc.numero.toDouble()},
                                     {"SITUACAO", origem.situacao},
                                     {"CNPJ_EMIT", doc.cnpjEmitente},
                                     {"NOME_EMIT", doc.nomeEmitente.left(100)},
                                     {"RETORNO", origem.retorno},
                                     {"ORIGEM", origem.origem}});
    // VALOR is declared as a float on its own so that a null keeps a numeric type; Parametros
    // would bind an empty QVariant as a string.
    data::Param& valor = linha.CreateParam(data::ftFloat, QStringLiteral("VALOR"));
    // NaN is the mark for a total that is unknown or not to be relied on, as set by the callers
    // for a document that is not authorised. It is stored as NULL, so no row shows a made-up 0.
    if (std::isnan(doc.valorTotal))
        valor.SetValue(QVariant());
    else
        valor.SetAsFloat(doc.valorTotal);
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.MDE_CONSULTARETORNO (ID_MDE_CONSULTARETORNO, CODIGO_EMPRESA, "
                              "CNPJ_DESTINATARIO, NSU, CHAVE, HANDLE, DATA_EMISSAO, TIPO_CONSULTA, SERIE, NNF, "
                              "SITUACAO_NFE, VALOR_NF, CNPJ_EMITENTE, NOME_EMITENTE, CIENCIAOPERACAO_CONFIRMADA, "
                              "XML_DOWNLOAD, XML_EXPORTADO, ARQUIVO_XML_INVALIDO, DATA_HORA_CRIACAO, WEBSERVICE_RETORNO, "
                              "CHAVE_IMPORTADAMANUAL, IGNORADO, ORIGEM_XML) VALUES (:ID, :EMPRESA, :CNPJ_DEST, :NSU, "
                              ":CHAVE, :HANDLE, :EMISSAO, :TIPO, :SERIE, :NUMERO, :SITUACAO, :VALOR, :CNPJ_EMIT, "
                              ":NOME_EMIT, 'N', 'N', 'N', 0, SYSDATE, :RETORNO, 'N', 0, :ORIGEM)"),
               linha);
}

// The NSU the company's next query of the distribution starts after.
void GravaNsu(data::Database& db, double empresa, const QString& tipo, qlonglong ultimo, qlonglong maximo)
{
    // One set of parameters serves both the UPDATE and the INSERT below. The NSUs travel as
    // double, which holds whole numbers exactly up to 9007199254740992, so a number of 15 digits
    // loses nothing.
    data::Params p = Parametros({{"EMPRESA", empresa}, {"TIPO", tipo}, {"ULTIMO", double(ultimo)},
                                 {"MAXIMO", double(maximo)}});
    // Update first, insert when no row was touched: a company's first query for a kind creates its
    // row. It runs in the caller's transaction, so that the position moves together with the
    // documents that were read up to it.
    if (db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.MDE_CONSULTAREALIZADA SET ULTIMO_NSU = :ULTIMO, MAXIMO_NSU = "
                                  ":MAXIMO, DATA_CONSULTA = SYSDATE WHERE CODIGO_EMPRESA = :EMPRESA AND "
                                  "TIPO_CONSULTA = :TIPO"),
                   p) == 0)
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.MDE_CONSULTAREALIZADA (ID_MDECONSULTAREALIZADA, "
                                  "CODIGO_EMPRESA, TIPO_CONSULTA, ULTIMO_NSU, MAXIMO_NSU, DATA_CONSULTA) VALUES "
                                  "(VORNA_FIS.SQ_MDECONSULTAREALIZADA.NEXTVAL, :EMPRESA, :TIPO, :ULTIMO, :MAXIMO, "
                                  "SYSDATE)"),
                   p);
}

} // namespace

QColor CorDoResultado(CorResultado cor)
{
    switch (cor) {
    case CorResultado::Vermelho: return Qt::red;
    case CorResultado::Azul: return Qt::blue;
    case CorResultado::Verde: return QColor(0, 128, 0);
    case CorResultado::Preto: break;
    }
    // Reached by Preto and by any value outside the enumeration.
    return Qt::black;
}

// The legend shown to the user is also the table of colours for CorDoDocumento, which picks
// entries by position. Entries must keep their order, and a new one belongs at the end unless the
// indexes there are changed too.
const std::vector<LegendaCaixaEntrada>& Legenda()
{
    static const std::vector<LegendaCaixaEntrada> kLegenda{
        {"Pendente", Qt::red},
        {"Manifestado", QColor(255, 0, 255)},
        {"Manifestado e Confirmado", QColor(0, 128, 0)},
        {"Manifestado - Desconhecimento ou Operação não realizada", Qt::black},
        {"XML Baixado Automático", Qt::blue},
        {"XML Baixado Manual", QColor(162, 48, 222)},
    };
    return kLegenda;
}

// True for any state other than authorised, whatever its letter case, so an empty state, a
// cancelled document and one that is not verified are all struck.
bool DocumentoRiscado(const EstadoDocumentoRecebido& e) { return e.situacao.toUpper() != u"AUTORIZADA"; }

// Picks the colour of a row by testing the rules from top to bottom, the first match winning. For
// example, origin "A" with manifestation "Sim", XML "Não", last event "2" and acknowledgement "S"
// passes over the first rule and gets legenda[1]; the same row with XML "Sim" reaches legenda[4].
QColor CorDoDocumento(const EstadoDocumentoRecebido& e)
{
    // Comes before the rules, so a document that is not authorised stays black whatever was
    // manifested or downloaded.
    if (DocumentoRiscado(e))
        return Qt::black;
    const auto& legenda = Legenda();
    const bool automatico = e.origem == u"A";
    const bool manifestado = e.manifestacao == u"Sim" || e.manifestacao == u"Sim/Confirmado";
    const bool ciente = e.ciencia == u"S";
    // An event may be given as a digit or as two letters, and the rules accept both. The digits
    // are the ones Manifesta writes to the history.
    const QString& ev = e.ultimoEvento;
    if (e.manifestacao == u"Não" && e.xml == u"Não" && !ciente && automatico)
        return legenda[0].cor;
    if (e.manifestacao == u"Sim" && e.xml == u"Não" && (ev == u"2" || ev == u"CC") && ciente && automatico)
        return legenda[1].cor;
    if (e.manifestacao == u"Sim/Confirmado" && e.xml == u"Não" && (ev == u"1" || ev == u"CO") && ciente && automatico)
        return legenda[2].cor;
    if (e.manifestacao == u"Sim" && e.xml == u"Não" && QStringList{"3", "4", "DO", "OR"}.contains(ev) && ciente &&
        automatico)
        return legenda[3].cor;
    if (manifestado && e.xml == u"Sim" && ciente && automatico)
        return legenda[4].cor;
    // Each rule above asks for origin "A", so a row imported by hand always reaches this one,
    // whatever its other fields say.
    if (e.origem == u"M")
        return legenda[5].cor;
    // A manifested row without the acknowledgement flag goes back to the pending colour, since the
    // earlier rules for manifested rows all need that flag.
    if (manifestado && !ciente && automatico)
        return legenda[0].cor;
    // Combinations that no rule foresees also end here, such as "Sim" with last event "1", no XML
    // and the flag set.
    return Qt::black;
}

QString DescricaoEvento(EventoManifestacao evento)
{
    switch (evento) {
    case EventoManifestacao::Ciencia: return QStringLiteral("Conhecimento da Operação");
    case EventoManifestacao::Confirmacao: return QStringLiteral("Confirmação da Operação");
    case EventoManifestacao::Desconhecimento: return QStringLiteral("Desconhecimento da Operação");
    case EventoManifestacao::OperacaoNaoRealizada: return QStringLiteral("Operação não realizada");
    case EventoManifestacao::Desacordo: return QStringLiteral("Desacordo");
    case EventoManifestacao::CancelamentoDesacordo: return QStringLiteral("Cancelamento Desacordo");
    }
    // A value outside the enumeration gives an empty description instead of failing.
    return {};
}

// The CNPJ is kept without its mask, because it is compared with other unmasked numbers, bound to
// queries on unmasked columns and sent to SEFAZ. It may be empty; ImportacaoPermitida then refuses
// every import.
CaixaEntrada::CaixaEntrada(double codigoEmpresa, QString cnpjEmpresa, EscritaResultado escreve)
    : codigoEmpresa_(codigoEmpresa), cnpjEmpresa_(core::DocumentoSemMascara(cnpjEmpresa)), escreve_(std::move(escreve))
{
}

// Finds the company under which shared data is kept: the lowest code among those with this CNPJ.
// With companies 3 and 7 on one CNPJ, both get 3, so they see one inbox and one NSU position.
double CaixaEntrada::EmpresaMatriz() const
{
    // The mask is taken off the column as well, because codes stored with and without punctuation
    // must still match the unmasked parameter.
    const QVariant codigo = Primeiro(QStringLiteral("SELECT MIN(CODIGO_EMPRESA) FROM VORNA_FIS.EMPRESA WHERE ") +
                                         core::DocumentoSemMascaraSql(QStringLiteral("CGC")) + QStringLiteral(" = :CNPJ"),
                                     Parametros({{"CNPJ", cnpjEmpresa_}}));
    // MIN gives NULL when no company has the CNPJ, and the selected company then stands for
    // itself.
    return codigo.isNull() ? codigoEmpresa_ : codigo.toDouble();
}

// Files are handled one at a time, each in its own transaction. A refused file is reported and
// skipped without undoing the others; an exception, such as a database error, ends the run with
// the earlier files kept.
int CaixaEntrada::ImportaArquivos(const QStringList& arquivos)
{
    int importados = 0;
    for (const QString& arquivo : arquivos)
        importados += ImportaArquivo(arquivo) ? 1 : 0;
    return importados;
}

// The order goes from cheap to costly: read and parse, local rules, then the query to SEFAZ, and
// the database is written last. A file refused by the local rules therefore never costs a query.
// True means that the document was stored, even if in a state other than authorised.
bool CaixaEntrada::ImportaArquivo(const QString& arquivo)
{
    const QString nome = QFileInfo(arquivo).fileName();
    QByteArray conteudo;
    DocumentoRecebido doc;
    if (!LeArquivoImportado(arquivo, nome, conteudo, doc))
        return false;
    // One opening for several refusals: ImportacaoPermitida and the duplicate message below each
    // add their own reason to it.
    const QString recusa = QStringLiteral("Não é permitido importar a chave ") + doc.chave;
    if (!ImportacaoPermitida(doc, recusa))
        return false;
    // A file from outside counts as authorised only when what was signed
    // holds and SEFAZ's authorisation is shown; a cancelled or denied one is
    // not kept at all.
    const VerificacaoDocumento verificacao =
        VerificaDocumentoRecebido(conteudo, doc, ConsultaSefazDaEmpresa(codigoEmpresa_));
    // This has to be decided before anything is stored, because SituacaoNaCaixa does have texts
    // for these two verdicts and ArmazenaImportado would store them like any other.
    if (verificacao.confianca == Confianca::Cancelada || verificacao.confianca == Confianca::Denegada) {
        Escreve(verificacao.motivo + QStringLiteral(" Nada foi armazenado."), CorResultado::Vermelho);
        return false;
    }
    // A protocol of another key says nothing of this document, and a row
    // under that key would stand for someone else's note.
    if (ProtocoloDeOutraChave(doc)) {
        Escreve(nome + QStringLiteral(": documento recusado: ") + verificacao.motivo +
                    QStringLiteral(". Nada foi armazenado."),
                CorResultado::Vermelho);
        return false;
    }
    // What a document that failed its check says of its total is not
    // trusted: its row keeps no value.
    if (SituacaoNaCaixa(verificacao.confianca) == kNaoAutorizada)
        doc.valorTotal = std::numeric_limits<double>::quiet_NaN();
    // False here has one meaning, that the key already had an XML; database failures arrive as
    // exceptions. That is why the message that follows can name the cause.
    const bool armazenado = ArmazenaImportado(doc, verificacao);
    if (!armazenado)
        Escreve(recusa + QStringLiteral(" já possui download"), CorResultado::Vermelho);
    return armazenado;
}

// Fills `conteudo` and `doc` for the caller; both may be used only when the result is true. The
// raw bytes are returned beside the parsed document because the verification works on what was
// signed, not on the parsed fields.
bool CaixaEntrada::LeArquivoImportado(const QString& arquivo, const QString& nome, QByteArray& conteudo,
                                      DocumentoRecebido& doc) const
{
    // Bounded while it is read: a file far larger than any fiscal document
    // would only hold the window while it is read and parsed.
    const UserFile lido = ReadUserFile(arquivo, ImportFileLimit(), nome);
    if (!lido.refusal.isEmpty()) {
        Escreve(lido.refusal, CorResultado::Vermelho);
        return false;
    }
    conteudo = lido.content;
    try {
        doc = LeDocumentoRecebido(conteudo);
    } catch (const EDocumentoRecebido& e) {
        // A file that is not a readable document may still be recognised as a cancellation. The
        // text found for it then replaces the parser's message, which would tell the user much
        // less.
        const QString cancelamento = CancelamentoRegistrado(conteudo);
        Escreve(nome + QStringLiteral(": ") + (cancelamento.isEmpty() ? e.Message() : cancelamento),
                CorResultado::Vermelho);
        return false;
    }
    return true;
}

// A key already entered as an invoice, or a document of another company, is
// not imported.
bool CaixaEntrada::ImportacaoPermitida(const DocumentoRecebido& doc, const QString& recusa) const
{
    // Looks in the entered invoices, not in the inbox: a key may be absent from the inbox and
    // already be an invoice. Any row found, whatever its number, blocks the import.
    if (!Primeiro(QStringLiteral("SELECT SEQUENCIAL_NOTA_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA "
                                 "WHERE CHAVE_ACESSO_NFE = :CHAVE"),
                  Parametros({{"CHAVE", doc.chave}}))
             .isNull()) {
        Escreve(recusa + QStringLiteral(", pois já possui uma nota de entrada"), CorResultado::Vermelho);
        return false;
    }
    // The test for an empty CNPJ is needed because two empty values are equal: a company without a
    // CNPJ would otherwise accept each document that names no recipient.
    if (core::DocumentoSemMascara(doc.cnpjTomador) != cnpjEmpresa_ || cnpjEmpresa_.isEmpty()) {
        // An NF-e goes to its recipient; a CT-e's party is its taker.
        Escreve(recusa + (doc.tipo == u"NFe" ? QStringLiteral(" Destinatário diferente da empresa selecionada")
                                             : QStringLiteral(" Tomador diferente da empresa selecionada")),
                CorResultado::Vermelho);
        return false;
    }
    return true;
}

// One file, one transaction: its inbox row and its XML are stored together
// or not at all. False when the key's XML is stored already.
bool CaixaEntrada::ArmazenaImportado(const DocumentoRecebido& doc, const VerificacaoDocumento& verificacao)
{
    // From here on the decisions are taken on the state text, so the row and the messages cannot
    // disagree about the verdict.
    const QString situacao = SituacaoNaCaixa(verificacao.confianca);
    const bool naoAutorizado = situacao == kNaoAutorizada;
    const double empresa = EmpresaMatriz();
    data::Params porChave = Parametros({{"CHAVE", doc.chave}});
    bool armazenado = false;
    // The lookups run inside the transaction along with the writes. The early return commits
    // nothing of note and leaves `armazenado` false, which is how the caller learns of the
    // duplicate.
    EmTransacao([&](data::Database& db) {
        if (!Primeiro(QStringLiteral("SELECT ID_XMLNFE FROM VORNA_FIS.MDE_XMLNFE WHERE CHAVE = :CHAVE"), porChave)
                 .isNull())
            return;
        // A key may have more than one row; the lowest id is taken, so repeated runs settle on the
        // same row. ArmazenaDistribuido follows the same rule.
        QVariant id = Primeiro(QStringLiteral("SELECT MIN(ID_MDE_CONSULTARETORNO) FROM VORNA_FIS.MDE_CONSULTARETORNO "
                                              "WHERE CHAVE = :CHAVE"),
                               porChave);
        // The row may already exist without XML, for instance from a summary in the distribution.
        // The file is then attached to that row, and the success message says so.
        const bool novo = id.isNull();
        if (novo) {
            id = core::ProximoSequencial(QStringLiteral("VORNA_FIS.SQ_MDECONSULTARETORNO"));
            // The new row starts with its flags at 'N'; the update after the XML sets them, for
            // new and known rows alike.
            InsereLinhaCaixa(db, id.toDouble(), empresa, cnpjEmpresa_, doc,
                             {99999, situacao, QStringLiteral("Importaçao Manual"), QStringLiteral("M")});
        }
        // Stored with the key and kind read from the document itself, not from the file name, and
        // with the id of the row chosen above.
        GravaXml(db, doc.chave, id.toDouble(), doc.tipo, doc.texto);
        // Marks the row as acknowledged, downloaded and exported, and turns its origin to 'M' even
        // if the distribution had created it, so its colour becomes that of a manual XML. IGNORADO
        // returns to 0, so a row set aside before counts again.
        data::Params flags = Parametros({{"ID", id.toDouble()}});
        db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.MDE_CONSULTARETORNO SET CIENCIAOPERACAO_CONFIRMADA = 'S', "
                                  "XML_DOWNLOAD = 'S', XML_EXPORTADO = 'S', ARQUIVO_XML_INVALIDO = 0, "
                                  "ORIGEM_XML = 'M', IGNORADO = 0 WHERE ID_MDE_CONSULTARETORNO = :ID"),
                   flags);
        // The row now stands for this file: a row known before counts as
        // authorised no longer when the file is not shown to be.
        if (situacao != kAutorizada) {
            // Runs after the general update, which has just set ARQUIVO_XML_INVALIDO to 0. A
            // document not authorised ends with 1, one not verified with 0, and both get their
            // state written.
            data::Params marca =
                Parametros({{"ID", id.toDouble()}, {"SITUACAO", situacao}, {"INVALIDO", naoAutorizado ? 1.0 : 0.0}});
            db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.MDE_CONSULTARETORNO SET SITUACAO_NFE = :SITUACAO, "
                                      "ARQUIVO_XML_INVALIDO = :INVALIDO WHERE ID_MDE_CONSULTARETORNO = :ID"),
                       marca);
        }
        // A file kept as not authorised or not verified is no success: its
        // one line says so.
        if (situacao != kAutorizada)
            Escreve(QStringLiteral("A chave %1 foi armazenada como %2: %3.")
                        .arg(doc.chave, situacao, verificacao.motivo),
                    CorResultado::Vermelho);
        else
            Escreve(novo ? QStringLiteral("Importada a chave ") + doc.chave + QStringLiteral(" com sucesso")
                         : QStringLiteral("Importada a chave ") + doc.chave +
                               QStringLiteral(" com retorno DFe com sucesso"),
                    CorResultado::Verde);
        armazenado = true;
    });
    return armazenado;
}

// Fetches the XML of one known row. The result separates three ends: the complete document was
// handled, just the summary exists yet, or nothing came. For an NF-e, a failure to set up or to
// reach SEFAZ also leaves as an exception after being reported; for a CT-e it becomes
// NadaArmazenado.
CaixaEntrada::Download CaixaEntrada::ForcaDownload(double idRetorno, const QString& chave, const QString& especie,
                                                   const QString& nsu)
{
    const bool nfe = especie.toUpper() == u"NFE";
    if (!nfe && especie.toUpper() != u"CTE")
        return Download::NadaArmazenado;
    const std::unique_ptr<net::SefazClient> componente = ComponenteDoDownload(nfe);
    if (!componente)
        return Download::NadaArmazenado;
    Escreve(nfe ? QStringLiteral("Executando download da NFe.") : QStringLiteral("Executando download da CTe."),
            CorResultado::Preto);
    // An NF-e is asked for by `chave` and a CT-e by `nsu`, so the row of a CT-e must have the NSU
    // it was distributed under.
    const std::optional<net::RetornoDistribuicao> resposta = ConsultaDownload(*componente, nfe, chave, nsu);
    if (!resposta)
        return Download::NadaArmazenado;
    // Filled by DocumentoCompletoDaChave. The complete document is tested first, so an answer with
    // both the summary and the document counts as a download.
    bool soResumo = false;
    // The pointer leads into `resposta`, which must stay alive until the document has been stored.
    if (const net::DocumentoDistribuido* documento = DocumentoCompletoDaChave(*resposta, nfe, chave, soResumo)) {
        ArmazenaDownload(idRetorno, chave, especie, nfe, *documento);
        return Download::Armazenado;
    }
    if (soResumo) {
        MarcaSoResumo(idRetorno, chave);
        return Download::SoResumo;
    }
    // Also reached when SEFAZ did find documents but none was the complete one of this key; its
    // own status and description are then shown as the reason.
    if (resposta->situacao.isEmpty())
        Escreve(kNaoConfirmada, CorResultado::Vermelho);
    else
        Escreve(QStringLiteral("SEFAZ: %1 - %2").arg(resposta->situacao, resposta->descricaoSituacao),
                CorResultado::Azul);
    return Download::NadaArmazenado;
}

// Reports the failure and then parts by kind: an NF-e throws the exception again, a CT-e returns
// null. Callers must be ready for both.
std::unique_ptr<net::SefazClient> CaixaEntrada::ComponenteDoDownload(bool nfe) const
{
    // A company that cannot ask at all (no certificate, no settings) is told
    // why, not that the service is unavailable.
    try {
        return nfe ? edoc::CriaComponenteNFe(codigoEmpresa_) : edoc::CriaComponenteCTe(codigoEmpresa_, 0);
    } catch (const std::exception& e) {
        Escreve(QString::fromUtf8(e.what()), CorResultado::Vermelho);
        if (nfe)
            throw;
        return nullptr;
    }
}

// Asks the distribution for one document: an NF-e directly by its key, a CT-e by the specific NSU,
// with `chave` unused for the latter. Failures follow the same split as in ComponenteDoDownload,
// with an empty optional for a CT-e.
std::optional<net::RetornoDistribuicao> CaixaEntrada::ConsultaDownload(net::SefazClient& componente, bool nfe,
                                                                       const QString& chave, const QString& nsu) const
{
    try {
        const QString codigoUf = edoc::RetornaCodigoOrgaoSefaz(componente.UF());
        const QByteArray texto =
            nfe ? componente.ConsultarDistribuicaoDFeChave(codigoUf, cnpjEmpresa_, chave)
                : componente.ConsultarDistribuicaoDFe(codigoUf, cnpjEmpresa_, nsu, net::TipoNsu::Especifico);
        return net::LerRetornoDistribuicao(texto);
    } catch (const std::exception& e) {
        Escreve(kIndisponivel, CorResultado::Vermelho);
        Escreve(QString::fromStdString(e.what()), CorResultado::Vermelho);
        if (nfe)
            throw;
        return std::nullopt;
    }
}

// Only the complete document of this very key is stored; a summary, a
// document of another key or another schema stores nothing.
const net::DocumentoDistribuido* CaixaEntrada::DocumentoCompletoDaChave(const net::RetornoDistribuicao& resposta,
                                                                        bool nfe, const QString& chave,
                                                                        bool& soResumo) const
{
    // The schema names carry a version after these beginnings, as in procNFe_v4.00.xsd, so they
    // are compared by prefix.
    const QString completo = nfe ? QStringLiteral("procNFe") : QStringLiteral("procCTe");
    const QString resumo = nfe ? QStringLiteral("resNFe") : QStringLiteral("resCTe");
    const net::DocumentoDistribuido* documento = nullptr;
    // With any other status no document is examined, and the caller goes on to show the status
    // itself.
    if (resposta.situacao == u"138")
        for (const net::DocumentoDistribuido& d : resposta.documentos) {
            // A document that was refused while the answer was read is reported and passed over,
            // and does not count as a summary either.
            if (!d.recusa.isEmpty()) {
                Escreve(d.recusa, CorResultado::Vermelho);
                continue;
            }
            // The key is searched in the raw bytes, so a document of this schema that lacks it is
            // not taken. If several match, the last one is returned.
            if (d.schema.startsWith(completo) && d.xml.contains(chave.toLatin1()))
                documento = &d;
            soResumo = soResumo || d.schema.startsWith(resumo);
        }
    return documento;
}

// Stores the downloaded XML on an existing row; no row is created here. The verdict changes the
// state of the row but does not keep the XML out.
void CaixaEntrada::ArmazenaDownload(double idRetorno, const QString& chave, const QString& especie, bool nfe,
                                    const net::DocumentoDistribuido& documento)
{
    const QString xml = QString::fromUtf8(documento.xml);
    VerificacaoDocumento verificacao;
    // A document that cannot be parsed is still kept, as not authorised and with the parser's
    // message as the reason. An exception here would lose what SEFAZ delivered.
    try {
        verificacao = VerificaEntreguePelaSefaz(documento.xml, LeDocumentoRecebido(documento.xml));
    } catch (const EDocumentoRecebido& e) {
        verificacao = {Confianca::NaoAutorizada, e.Message()};
    }
    const QString situacao = SituacaoNaCaixa(verificacao.confianca);
    data::Params porChave = Parametros({{"CHAVE", chave}});
    EmTransacao([&](data::Database& db) {
        // An empty stored XML is fetched again.
        db.ExecSQL(QStringLiteral("DELETE FROM VORNA_FIS.MDE_XMLNFE WHERE CHAVE = :CHAVE AND "
                                  "(ARQUIVO_XML IS NULL OR LENGTH(TRIM(ARQUIVO_XML)) IS NULL)"),
                   porChave);
        // The delete above has cleared empty entries, so a hit here is an XML with content. It is
        // left in place, and the flags of the row stay as they were.
        if (!Primeiro(QStringLiteral("SELECT ID_XMLNFE FROM VORNA_FIS.MDE_XMLNFE WHERE CHAVE = :CHAVE"), porChave)
                 .isNull())
            return;
        GravaXml(db, chave, idRetorno, especie, xml);
        data::Params flags = Parametros({{"ID", idRetorno}});
        // Both kinds raise the same three flags; for an NF-e the note in WEBSERVICE_RETORNO is
        // replaced as well.
        db.ExecSQL(nfe ? QStringLiteral("UPDATE VORNA_FIS.MDE_CONSULTARETORNO SET CIENCIAOPERACAO_CONFIRMADA = "
                                        "'S', XML_DOWNLOAD = 'S', XML_EXPORTADO = 'S', WEBSERVICE_RETORNO = "
                                        "'Download NFe gerado a partir da importação' "
                                        "WHERE ID_MDE_CONSULTARETORNO = :ID")
                       : QStringLiteral("UPDATE VORNA_FIS.MDE_CONSULTARETORNO SET CIENCIAOPERACAO_CONFIRMADA = "
                                        "'S', XML_DOWNLOAD = 'S', XML_EXPORTADO = 'S' "
                                        "WHERE ID_MDE_CONSULTARETORNO = :ID"),
                   flags);
        // The row then stands for this document.
        if (situacao != kAutorizada) {
            data::Params marca = Parametros({{"ID", idRetorno}, {"SITUACAO", situacao}});
            db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.MDE_CONSULTARETORNO SET SITUACAO_NFE = :SITUACAO "
                                      "WHERE ID_MDE_CONSULTARETORNO = :ID"),
                       marca);
        }
    });
    if (situacao != kAutorizada)
        Escreve(QStringLiteral("A chave %1 foi armazenada como %2: %3.").arg(chave, situacao, verificacao.motivo),
                CorResultado::Vermelho);
    Escreve((nfe ? QStringLiteral("Download da NFe") : QStringLiteral("Download da CTe")) + especie.toUpper() +
                QStringLiteral(" concluído."),
            CorResultado::Verde);
}

// Only the summary is out yet: nothing of the key stays stored, and the row
// asks for the download again.
void CaixaEntrada::MarcaSoResumo(double idRetorno, const QString& chave)
{
    Escreve(QStringLiteral("Xml completo ainda não disponível, caso a chave não possua um manifesto de ciência "
                           "execute-o novamente e aguarde até a Sefaz disponibilizar o arquivo completo."),
            CorResultado::Azul);
    data::Params porChave = Parametros({{"CHAVE", chave}});
    // Delete and flags go together: a row asking for a new download while an XML is still stored
    // would make the next import or lot treat the key as already complete.
    EmTransacao([&](data::Database& db) {
        db.ExecSQL(QStringLiteral("DELETE FROM VORNA_FIS.MDE_XMLNFE WHERE CHAVE = :CHAVE"), porChave);
        data::Params flags = Parametros({{"ID", idRetorno}});
        // Takes back the flags that ArmazenaDownload raises, and leaves a note in
        // WEBSERVICE_RETORNO telling why the row has no XML.
        db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.MDE_CONSULTARETORNO SET CIENCIAOPERACAO_CONFIRMADA = 'N', "
                                  "XML_DOWNLOAD = 'N', XML_EXPORTADO = 'N', WEBSERVICE_RETORNO = 'XML Resumo' "
                                  "WHERE ID_MDE_CONSULTARETORNO = :ID"),
                   flags);
    });
}

// Reads the distribution lot by lot from the stored NSU until it is up to date, an answer stops it
// or `maximoLotes` is reached. Starting at 100, an answer with last 150 and maximum 200 is stored
// and followed by a query from 150; one with last 200 ends the loop. Lots already committed stay,
// whatever happens to the next.
CaixaEntrada::Lotes CaixaEntrada::BaixaLotesPorNsu(const QString& especie, int maximoLotes)
{
    const bool nfe = especie.toUpper() == u"NFE";
    const QString tipo = nfe ? QStringLiteral("NFE") : QStringLiteral("CTE");
    // Companies sharing a CNPJ share its NSU: SEFAZ numbers per CNPJ.
    const double empresa = EmpresaMatriz();
    const QVariant guardado = Primeiro(QStringLiteral("SELECT ULTIMO_NSU FROM VORNA_FIS.MDE_CONSULTAREALIZADA "
                                                      "WHERE CODIGO_EMPRESA = :EMPRESA AND TIPO_CONSULTA = :TIPO"),
                                       Parametros({{"EMPRESA", empresa}, {"TIPO", tipo}}));
    // A company that never asked starts at 0, the beginning of what SEFAZ still offers.
    qlonglong ultimo = guardado.isNull() ? 0 : guardado.toLongLong();
    Lotes r;
    r.ultimoNsu = QString::number(ultimo);
    Escreve(QStringLiteral("Consultando a Sefaz a partir do NSU %1.").arg(ultimo), CorResultado::Preto);
    std::unique_ptr<net::SefazClient> componente;
    QString codigoUf;
    // Leaving by this limit does not set `emDia`, so the caller can tell that more may be waiting.
    // With a limit of 0 or less SEFAZ is not contacted at all.
    while (r.lotes < maximoLotes) {
        net::RetornoDistribuicao resposta;
        try {
            // Created on the first turn and reused for the following lots. Being inside the try, a
            // missing certificate or setting is reported and ends the call normally, with no
            // exception for either kind.
            if (!componente) {
                componente = nfe ? edoc::CriaComponenteNFe(codigoEmpresa_) : edoc::CriaComponenteCTe(codigoEmpresa_, 0);
                codigoUf = edoc::RetornaCodigoOrgaoSefaz(componente->UF());
            }
            resposta = net::LerRetornoDistribuicao(componente->ConsultarDistribuicaoDFe(
                codigoUf, cnpjEmpresa_, QString::number(ultimo), net::TipoNsu::Ultimo));
        } catch (const std::exception& e) {
            Escreve(kIndisponivel, CorResultado::Vermelho);
            Escreve(QString::fromStdString(e.what()), CorResultado::Vermelho);
            // Returns what the earlier lots achieved. Their NSU is already saved, so the next call
            // goes on from there.
            return r;
        }
        // A missing or unreadable number converts to 0, which could pass for a real NSU; the two
        // flags tell the cases apart.
        bool temUltimo = false, temMaximo = false;
        const qlonglong ultimoDoLote = resposta.ultimoNsu.toLongLong(&temUltimo);
        const qlonglong maximo = resposta.maximoNsu.toLongLong(&temMaximo);
        if (resposta.situacao == u"137") {
            // Even without documents the NSU may have advanced. It is saved so that the next call
            // does not cover the same range, and never moved backwards.
            if (temUltimo && ultimoDoLote > ultimo) {
                EmTransacao([&](data::Database& db) { GravaNsu(db, empresa, tipo, ultimoDoLote, maximo); });
                r.ultimoNsu = QString::number(ultimoDoLote);
            }
            Escreve(QStringLiteral("Nenhum documento novo na Sefaz."), CorResultado::Azul);
            r.emDia = true;
            break;
        }
        // A lot that does not move the NSU forward would be asked for again
        // and again.
        if (resposta.situacao != u"138" || !temUltimo || ultimoDoLote <= ultimo) {
            if (resposta.situacao.isEmpty())
                Escreve(kNaoConfirmada, CorResultado::Vermelho);
            else
                Escreve(QStringLiteral("SEFAZ: %1 - %2").arg(resposta.situacao, resposta.descricaoSituacao),
                        CorResultado::Azul);
            break;
        }
        int armazenados = 0;
        // Documents and position share one transaction. If the position were saved first and a
        // document then failed, that document would be skipped for good; this way a database error
        // undoes the lot and it can be asked for again.
        EmTransacao([&](data::Database& db) {
            // The count covers documents handled with success, including those whose key was
            // already known. A refused one is reported inside and does not stop the lot, and the
            // NSU still moves past it.
            for (const net::DocumentoDistribuido& documento : resposta.documentos)
                armazenados += ArmazenaDistribuido(db, documento, nfe) ? 1 : 0;
            // Without a maximum in the answer the lot's own last NSU is saved as the maximum, so
            // the stored pair never claims more than was seen.
            GravaNsu(db, empresa, tipo, ultimoDoLote, temMaximo ? maximo : ultimoDoLote);
        });
        ++r.lotes;
        r.documentos += armazenados;
        ultimo = ultimoDoLote;
        r.ultimoNsu = QString::number(ultimo);
        Escreve(QStringLiteral("Lote até o NSU %1: %2 documento(s) armazenado(s).").arg(ultimo).arg(armazenados),
                CorResultado::Verde);
        // No maximum is read as nothing more to fetch. Asking again at once with no sign of
        // further documents would gain nothing.
        if (!temMaximo || ultimo >= maximo) {
            r.emDia = true;
            break;
        }
    }
    return r;
}

// Handles one item of a lot inside the caller's transaction, so it must report bad documents by
// returning false; an exception would undo the whole lot. A known key keeps its row: a summary
// then adds nothing, and a complete document adds its XML if none is stored.
bool CaixaEntrada::ArmazenaDistribuido(data::Database& db, const net::DocumentoDistribuido& distribuido, bool nfe)
{
    if (!distribuido.recusa.isEmpty()) {
        Escreve(distribuido.recusa, CorResultado::Vermelho);
        return false;
    }
    // Events of the documents come in the same lots; the inbox lists documents.
    const bool completo = distribuido.schema.startsWith(nfe ? u"procNFe" : u"procCTe");
    // Summaries are taken for NF-e only. In a CT-e query anything but the complete document is
    // left out without a message.
    const bool resumo = nfe && distribuido.schema.startsWith(u"resNFe");
    if (!completo && !resumo)
        return false;
    DocumentoRecebido doc;
    // Either branch replaces this default: a summary brings its own state, and a complete document
    // gets the state of its verification below.
    QString situacao = QStringLiteral("AUTORIZADA");
    try {
        if (completo) {
            doc = LeDocumentoRecebido(distribuido.xml);
        } else {
            ResumoRecebido lido = LeResumoNFe(distribuido.xml);
            doc = std::move(lido.documento);
            situacao = lido.situacao;
        }
    } catch (const EDocumentoRecebido& e) {
        Escreve(QStringLiteral("NSU %1: %2").arg(distribuido.nsu, e.Message()), CorResultado::Vermelho);
        return false;
    }
    // A summary carries no signed document to check, so its state and total are taken as SEFAZ
    // sent them.
    if (completo) {
        const VerificacaoDocumento verificacao = VerificaEntreguePelaSefaz(distribuido.xml, doc);
        // Must come before the row is looked up, since lookup and insertion use the key of the
        // document, which is in doubt here.
        if (ProtocoloDeOutraChave(doc)) {
            Escreve(QStringLiteral("NSU %1: documento recusado: %2. Nada foi armazenado.")
                        .arg(distribuido.nsu, verificacao.motivo),
                    CorResultado::Vermelho);
            return false;
        }
        situacao = SituacaoNaCaixa(verificacao.confianca);
        // Has effect when the row is created below, where NaN becomes NULL; a row that exists
        // already keeps the value it has.
        if (situacao == kNaoAutorizada)
            doc.valorTotal = std::numeric_limits<double>::quiet_NaN();
        if (situacao != kAutorizada)
            Escreve(QStringLiteral("NSU %1: a chave %2 foi armazenada como %3: %4.")
                        .arg(distribuido.nsu, doc.chave, situacao, verificacao.motivo),
                    CorResultado::Vermelho);
    }
    data::Params porChave = Parametros({{"CHAVE", doc.chave}});
    QVariant id = Primeiro(QStringLiteral("SELECT MIN(ID_MDE_CONSULTARETORNO) FROM VORNA_FIS.MDE_CONSULTARETORNO "
                                          "WHERE CHAVE = :CHAVE"),
                           porChave);
    if (id.isNull()) {
        id = core::ProximoSequencial(QStringLiteral("VORNA_FIS.SQ_MDECONSULTARETORNO"));
        // The row keeps the real NSU, which ForcaDownload needs to fetch a CT-e again, and belongs
        // to the lowest company code of the CNPJ, like the NSU position.
        InsereLinhaCaixa(db, id.toDouble(), EmpresaMatriz(), cnpjEmpresa_, doc,
                         {distribuido.nsu.toDouble(), situacao, QStringLiteral("Distribuição DF-e"),
                          QStringLiteral("A")});
    }
    // Skipping a stored XML makes it harmless to read a lot twice and keeps a file imported by
    // hand from being replaced.
    if (completo && Primeiro(QStringLiteral("SELECT ID_XMLNFE FROM VORNA_FIS.MDE_XMLNFE WHERE CHAVE = :CHAVE"),
                             porChave)
                        .isNull()) {
        GravaXml(db, doc.chave, id.toDouble(), doc.tipo, doc.texto);
        data::Params linha = Parametros({{"ID", id.toDouble()}});
        // Raises just the download flag. Unlike an import or a forced download, the arrival of a
        // lot is no acknowledgement by the company, so CIENCIAOPERACAO_CONFIRMADA keeps its value.
        db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.MDE_CONSULTARETORNO SET XML_DOWNLOAD = 'S' "
                                  "WHERE ID_MDE_CONSULTARETORNO = :ID"),
                   linha);
        // A row known from its summary no longer counts as authorised when
        // its document does not hold.
        if (situacao != kAutorizada) {
            data::Params marca = Parametros({{"ID", id.toDouble()}, {"SITUACAO", situacao}});
            db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.MDE_CONSULTARETORNO SET SITUACAO_NFE = :SITUACAO "
                                      "WHERE ID_MDE_CONSULTARETORNO = :ID"),
                       marca);
        }
    }
    return true;
}

namespace {

// The keys of the list's lines, blank lines left out.
QStringList ChavesDasLinhas(const QStringList& linhas)
{
    QStringList chaves;
    for (const QString& linha : linhas)
        if (!linha.trimmed().isEmpty())
            chaves << linha.trimmed();
    return chaves;
}

// Sends one key's event and reads SEFAZ's result of it; `resposta` keeps the
// answer as it came, for the history.
core::TRetornoManager EnviaEvento(net::SefazClient& componente, bool nfe, int tipoComponente, const QString& chave,
                                  const QString& just, const QString& dataHora, const QString& fuso,
                                  QByteArray& resposta)
{
    core::TRetornoManager retorno;
    if (nfe) {
        // For an NF-e the time and its zone are separate arguments; the CT-e call below takes them
        // joined in one text.
        resposta = componente.EnviarManifestacaoDestinatario(tipoComponente, chave, componente.CNPJ(), just, dataHora,
                                                             1, fuso, QStringLiteral("91"));
        retorno = edoc::LerRetornoEvento(QString::fromUtf8(resposta));
        // A lot refused as a whole carries no event result: its own
        // status says why.
        if (retorno.situacao.isEmpty())
            retorno = edoc::LerRetornoConsultaSituacao(QString::fromUtf8(resposta));
    } else {
        resposta = componente.EnviarDesacordo(chave, dataHora + fuso, just, 1);
        retorno = edoc::LerRetornoEventoCTe(QString::fromUtf8(resposta));
    }
    return retorno;
}

// The event and what the inbox shows of it go in together.
void GravaManifesto(const QString& chave, const QString& codigo, const QByteArray& resposta, bool nfe)
{
    data::Params params = Parametros({{"CHAVE", chave}, {"EVENTO", codigo}});
    params.CreateParam(data::ftMemo, QStringLiteral("RETORNO")).SetAsMemo(QString::fromUtf8(resposta));
    EmTransacao([&](data::Database& db) {
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_NFE.HISTORICO_MANIFESTO (ID_HISTORICO_MANIFESTO, "
                                  "CHAVE_ACESSO, DATA_EVENTO, EVENTO, JUSTIFICATIVA, USUARIO, WEBSERVICE_RETORNO) "
                                  "VALUES (VORNA_NFE.SQ_HISTORICO_MANIFESTO.NEXTVAL, :CHAVE, SYSDATE, "
                                  ":EVENTO, NULL, USER, :RETORNO)"),
                   params);
        if (nfe)
            db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.MDE_CONSULTARETORNO SET CIENCIAOPERACAO_CONFIRMADA "
                                      "= 'S' WHERE CHAVE = :CHAVE"),
                       params);
    });
}

} // namespace

// Checks everything that can be known before SEFAZ is contacted and reports the first obstacle.
// Manifesta counts on it both for the limit of keys and for the events its tables have no entry
// for.
bool CaixaEntrada::ManifestacaoAplicavel(const QStringList& chaves, const QString& especie,
                                         EventoManifestacao evento) const
{
    if (chaves.isEmpty() || chaves.size() > kMaximoChavesManifestacao) {
        // The 50 is part of the text and does not follow kMaximoChavesManifestacao, so a change of
        // the constant needs a change here as well.
        Escreve(QStringLiteral("Selecione no mímino 1 chave e no máximo 50 chaves."), CorResultado::Vermelho);
        return false;
    }
    const bool nfe = especie.toUpper() == u"NFE";
    // Depends on the order of the enumeration: the events of an NF-e have to be declared up to
    // OperacaoNaoRealizada and those of a CT-e after it.
    const bool eventoDeNFe = int(evento) <= int(EventoManifestacao::OperacaoNaoRealizada);
    if (evento == EventoManifestacao::CancelamentoDesacordo) {
        Escreve(QStringLiteral("O Cancelamento Desacordo não está disponível nesta versão: nada foi enviado."),
                CorResultado::Vermelho);
        return false;
    }
    // Refuses when exactly one side belongs to the NF-e. Desacordo with "CTE" passes, as both are
    // false; Desacordo with "NFE" is refused. Any kind other than "NFE" counts as a CT-e.
    if (nfe != eventoDeNFe) {
        Escreve(QStringLiteral("O evento %1 não se aplica a documentos %2.").arg(DescricaoEvento(evento), especie),
                CorResultado::Vermelho);
        return false;
    }
    return true;
}

// Sends one event for each key and returns how many SEFAZ holds as registered. Keys are
// independent: a success is written at once, so a later failure leaves it standing, and a rejected
// key does not stop the rest.
int CaixaEntrada::Manifesta(const QStringList& linhas, const QString& especie, EventoManifestacao evento,
                            const QString& justificativa)
{
    const QStringList chaves = ChavesDasLinhas(linhas);
    if (!ManifestacaoAplicavel(chaves, especie, evento))
        return 0;
    const bool nfe = especie.toUpper() == u"NFE";
    // Both tables are indexed by the numeric value of the event, so their order must follow the
    // enumeration. This one gives the code kept in the history, the next the number handed to the
    // component. CancelamentoDesacordo has been refused before they are read.
    static const char* const kCodigos[] = {"2", "1", "3", "4", "X"};
    static const int kTipoComponente[] = {2, 1, 3, 4, 0};
    const QString codigo = QString::fromLatin1(kCodigos[int(evento)]);
    // Only these three events carry a reason. For the others a text typed by the user is dropped,
    // not sent.
    const QString just = evento == EventoManifestacao::Desconhecimento ||
                                 evento == EventoManifestacao::OperacaoNaoRealizada ||
                                 evento == EventoManifestacao::Desacordo
                             ? justificativa.trimmed()
                             : QString();

    std::unique_ptr<net::SefazClient> componente;
    try {
        componente = nfe ? edoc::CriaComponenteNFe(codigoEmpresa_) : edoc::CriaComponenteCTe(codigoEmpresa_, 0);
    } catch (const std::exception& e) {
        Escreve(QString::fromStdString(e.what()), CorResultado::Vermelho);
        return 0;
    }
    const QString fuso = edoc::RetornaFusoHorario(componente->UF());
    int registrados = 0;
    for (int i = 0; i < chaves.size(); ++i) {
        const QString& chave = chaves[i];
        // Taken anew for each key, from the server's clock and not the workstation's, so that a
        // long list does not send stale times and a wrong local clock does not matter.
        const QString dataHora = edoc::DataHoraNoFuso(core::DataHoraServidor(), fuso);
        Escreve(QStringLiteral("Chave: ") + chave, CorResultado::Preto);
        Escreve(QStringLiteral("Enviando MDe a Sefaz..."), CorResultado::Azul);
        QByteArray resposta;
        core::TRetornoManager retorno;
        try {
            retorno = EnviaEvento(*componente, nfe, kTipoComponente[int(evento)], chave, just, dataHora, fuso, resposta);
        } catch (const net::ENetError& e) {
            Escreve(QStringLiteral("Manifesto da Chave ") + chave + QStringLiteral(" - ") + e.Message() + u'!',
                    CorResultado::Vermelho);
            // Refused input concerns only this key; an unreachable service
            // would only make every following key wait as long.
            if (e.kind() == net::ENetError::Kind::Answer || e.kind() == net::ENetError::Kind::Http)
                continue;
            // With 10 keys and a failure at index 3, the message counts 10 - 3 - 1 = 6 keys not
            // sent. After a failure on the last key there is nothing to add.
            if (i + 1 < chaves.size())
                Escreve(QStringLiteral("Envio interrompido: %1 chave(s) seguinte(s) não enviada(s).")
                            .arg(chaves.size() - i - 1),
                        CorResultado::Vermelho);
            break;
        }
        // Besides 135, status 573 for an NF-e and 631 for a CT-e count as registered: they are
        // written to the history, added to the total and shown in green.
        const bool registrado = retorno.situacao == u"135" ||
                                retorno.situacao == (nfe ? QStringLiteral("573") : QStringLiteral("631"));
        // Without the event's own result (an unreadable answer, or only the
        // lot's "processed") nothing is known of the event.
        const bool semResultado = retorno.situacao.isEmpty() || (nfe && retorno.situacao == u"128");
        const QString descricao = semResultado ? kNaoConfirmada : retorno.descricaoSituacao;
        if (registrado) {
            GravaManifesto(chave, codigo, resposta, nfe);
            ++registrados;
        }
        Escreve(QStringLiteral("Manifesto da Chave ") + chave + QStringLiteral(" - ") + descricao + u'!',
                registrado ? CorResultado::Verde : CorResultado::Vermelho);
    }
    return registrados;
}

namespace {

// Lets a unique_ptr own the archive. Descarta and Fecha release the pointer first, so this runs
// only when neither was called.
struct ZipClose {
    void operator()(zip_t* arquivo) const { zip_close(arquivo); }
};

// The archive of an export of several documents: their PDFs in a temporary
// folder, which stays only until the archive is closed (declared before it,
// so that it goes after it), and the archive in the chosen folder.
class ArquivoCompactado {
public:
    explicit ArquivoCompactado(const QString& pasta)
        : temporaria_(QDir(edoc::RetornaPastaTemporaria()).filePath(QStringLiteral("danfes-XXXXXX")))
    {
        // A QTemporaryDir does not throw on failure, so it has to be asked; without the check the
        // PDFs would be written to a path that does not exist.
        if (!temporaria_.isValid())
            throw std::runtime_error(QStringLiteral("Não foi possível criar uma pasta temporária: %1")
                                         .arg(temporaria_.errorString())
                                         .toStdString());
        // The name is fixed, so an export to the same folder replaces the archive of the one
        // before.
        caminho_ = QDir(pasta).filePath(QStringLiteral("ArquivosCompactados - .zip"));
        int erro = 0;
        // ZIP_TRUNCATE ignores the content of an existing archive, but libzip writes to disk only
        // on closing. Until then the old file is still there, which is what lets Descarta leave it
        // alone.
        zip_.reset(zip_open(QFile::encodeName(caminho_).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro));
        if (!zip_)
            throw std::runtime_error(QStringLiteral("Não foi possível criar o arquivo %1.").arg(caminho_).toStdString());
    }
    QString PastaDosPdfs() const { return temporaria_.path(); }
    const QString& Caminho() const { return caminho_; }
    int Compactados() const { return compactados_; }

    // Registers a PDF in the archive without reading it yet: libzip reads its sources when the
    // archive is closed. The file must therefore stay in the temporary folder until Fecha has run.
    void Adiciona(const QString& arquivo)
    {
        zip_source_t* fonte = zip_source_file(zip_.get(), QFile::encodeName(arquivo).constData(), 0, -1);
        // Only the file name goes in, so the archive has no folders, and ZIP_FL_OVERWRITE makes a
        // repeated name replace the earlier entry instead of failing. A repeated key thus still
        // counts in compactados_.
        const zip_int64_t indice = fonte ? zip_file_add(zip_.get(), QFileInfo(arquivo).fileName().toUtf8().constData(),
                                                        fonte, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8)
                                         : -1;
        if (indice < 0) {
            // The archive takes over the source only when the addition succeeds; after a failure
            // it still belongs to this method.
            zip_source_free(fonte);
            throw std::runtime_error(zip_strerror(zip_.get()));
        }
        zip_set_file_compression(zip_.get(), zip_uint64_t(indice), ZIP_CM_DEFLATE, 0);
        ++compactados_;
    }
    // An archive of nothing is not written; one of an earlier export stays.
    void Descarta() { zip_discard(zip_.release()); }
    void Fecha()
    {
        // Released before closing because zip_close frees the archive when it succeeds, and the
        // deleter would then close it a second time.
        zip_t* aberto = zip_.release();
        if (zip_close(aberto) < 0) {
            // After a failed close the archive is still open, so the reason can be read from it.
            // It has to be read before zip_discard frees the archive.
            const QString motivo = QString::fromUtf8(zip_strerror(aberto));
            zip_discard(aberto);
            throw std::runtime_error(QStringLiteral(" Falha ao obter a DANFE/DACTE da NFe/CTe!\r%1").arg(motivo).toStdString());
        }
    }

private:
    QTemporaryDir temporaria_;
    std::unique_ptr<zip_t, ZipClose> zip_;
    QString caminho_;
    int compactados_ = 0;
};

// The PDFs exported so far joined into one, to be opened after the export:
// it lives in the session's own folder, which goes with the session.
QString JuntaPdfs(const QStringList& gerados)
{
    const QString sessao = edoc::PastaTemporariaDaSessao();
    // Without this check an empty folder name would make the path relative, and the file would
    // land in the current directory.
    if (sessao.isEmpty())
        throw std::runtime_error("Não foi possível criar uma pasta temporária.");
    const QString agora = QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyHHmmss"));
    const QString juntado = QDir(sessao).filePath(QStringLiteral("Danfe") + agora + QStringLiteral(".pdf"));
    report::MergePdfFiles(gerados, juntado);
    return juntado;
}

void ExportaPdf(const QString& tipo, const QByteArray& xml, const QString& arquivo)
{
    // Expects the kind in upper case; anything other than "CTE" is drawn as a DANFE.
    if (tipo == u"CTE")
        edoc::ExportarDacte(xml, arquivo);
    else
        edoc::ExportarDanfe(xml, arquivo);
}

} // namespace

// Exports the stored XMLs as PDFs. With one authorised document the PDF goes straight into `pasta`
// and the joined copy is returned; with more, they go into one archive whose path is returned. An
// empty result means that nothing was exported and the reason was reported. A failure in drawing
// or packing one document stops the whole export with an exception.
QString CaixaEntrada::ExportaDanfeDacte(const QStringList& chaves, int autorizadas, const QString& pasta)
{
    if (autorizadas == 0) {
        Escreve(QStringLiteral("Nenhuma nota foi selecionada para gerar a entrada!"), CorResultado::Vermelho);
        return {};
    }
    const QFileInfo destino(pasta);
    // Checked before any PDF is drawn, so a bad folder gives one clear message instead of a
    // failure in the middle of the export.
    if (!destino.isDir() || !destino.isWritable()) {
        Escreve(QStringLiteral("A pasta \"%1\" não existe ou não pode ser gravada: nenhuma DANFE/DACTE foi "
                               "exportada.")
                    .arg(QDir::toNativeSeparators(pasta)),
                CorResultado::Vermelho);
        return {};
    }
    // Has a value exactly when several documents were announced, and the rest of the method uses
    // that to tell the two modes apart. The choice follows `autorizadas`, the caller's count, not
    // the length of `chaves`.
    std::optional<ArquivoCompactado> compactado;
    if (autorizadas > 1)
        compactado.emplace(pasta);
    QStringList gerados;
    QString juntado;
    for (const QString& chave : chaves) {
        // Keys come from the list; only access keys make file names.
        if (!PadraoChaveAcesso().match(chave).hasMatch())
            continue;
        const std::vector<QVariant> linha = Banco().SelectRow(
            QStringLiteral("SELECT ARQUIVO_XML, TIPO_CONSULTA FROM VORNA_FIS.MDE_XMLNFE WHERE CHAVE = :CHAVE"),
            Parametros({{"CHAVE", chave}}));
        // The row may exist in the inbox with no XML, as after a summary. That key is reported and
        // skipped, and the others still go on.
        if (linha.empty()) {
            Escreve(QStringLiteral("Chave %1: o XML completo do documento não está armazenado; faça o download do "
                                   "XML antes de gerar a DANFE/DACTE.")
                        .arg(chave),
                    CorResultado::Vermelho);
            continue;
        }
        const QString tipo = linha[1].toString().toUpper();
        // The kind follows the key in the name, as in the key plus "-NFE.pdf". In archive mode the
        // PDF is only an intermediate file and goes to the temporary folder.
        const QString arquivo = QDir(compactado ? compactado->PastaDosPdfs() : pasta)
                                    .filePath(chave + u'-' + tipo + QStringLiteral(".pdf"));
        try {
            ExportaPdf(tipo, linha[0].toString().toUtf8(), arquivo);
            if (compactado) {
                compactado->Adiciona(arquivo);
            } else {
                gerados << arquivo;
                // Joined again after each document, so the last path returned covers all that were
                // generated.
                juntado = JuntaPdfs(gerados);
                Escreve(QStringLiteral("Arquivo gravado: %1").arg(QDir::toNativeSeparators(arquivo)),
                        CorResultado::Verde);
            }
        } catch (const std::exception& e) {
            // The message is wrapped once more so that the user sees which operation failed along
            // with the cause.
            throw std::runtime_error(QStringLiteral(" Falha ao obter a DANFE/DACTE da NFe/CTe!\r%1")
                                         .arg(QString::fromUtf8(e.what()))
                                         .toStdString());
        }
    }
    // `gerados` is filled only in single mode and the archive's counter only in the other, so both
    // must be looked at to know that nothing came out.
    if (gerados.isEmpty() && (!compactado || compactado->Compactados() == 0)) {
        if (compactado)
            compactado->Descarta();
        Escreve(QStringLiteral("Nenhuma DANFE/DACTE foi exportada."), CorResultado::Vermelho);
        return {};
    }
    if (!compactado)
        return juntado;
    // The archive reaches the disk here, and a failure throws. The success message must come after
    // it.
    compactado->Fecha();
    Escreve(QStringLiteral("Arquivo gravado: %1 (%2 DANFE/DACTE)")
                .arg(QDir::toNativeSeparators(compactado->Caminho()))
                .arg(compactado->Compactados()),
            CorResultado::Verde);
    return compactado->Caminho();
}

// Writes each XML to base/CNPJ/yyyy-MM/ as NF plus the key plus .xml, the month being that of the
// entry. Documents are counted as written, already there or refused; a folder or file that cannot
// be written throws, and files written before it stay.
ResultadoExportacaoXml ExportaXmls(const std::vector<XmlParaExportar>& documentos, const QString& base)
{
    ResultadoExportacaoXml resultado;
    for (const XmlParaExportar& d : documentos) {
        // Folder and file names are made of the CNPJ's digits and letters
        // only: a CNPJ as stored ("11.222.333/0001-81") would otherwise open
        // folders of its own.
        const QString cnpj = core::DocumentoSemMascara(d.cnpjEmpresa);
        // Key and CNPJ become parts of a path, so both must match their patterns in full before
        // use, and an invalid date would give an empty month folder. A document failing any of the
        // three is counted and skipped.
        if (!PadraoChaveAcesso().match(d.chave).hasMatch() || !PadraoCnpj().match(cnpj).hasMatch() ||
            !d.dataEntrada.isValid()) {
            ++resultado.recusados;
            continue;
        }
        // With CNPJ 11.222.333/0001-81 the folder is 11222333000181, followed by one per month;
        // mkpath creates both levels and accepts those that exist.
        const QString pasta = QDir(base).filePath(cnpj + u'/' + d.dataEntrada.toString(QStringLiteral("yyyy-MM")));
        if (!QDir().mkpath(pasta))
            throw std::runtime_error(QStringLiteral("Não foi possível criar a pasta %1.").arg(pasta).toStdString());
        const QString arquivo = QDir(pasta).filePath(QStringLiteral("NF") + d.chave + QStringLiteral(".xml"));
        // A file already there is never overwritten, so an export can be repeated after a failure
        // and just adds what is missing.
        if (QFileInfo::exists(arquivo)) {
            ++resultado.existentes;
            continue;
        }
        // QSaveFile writes to a temporary file and puts it in place on commit. A failed write
        // leaves no partial XML under the final name, which the next run would otherwise count as
        // existing and never complete.
        QSaveFile saida(arquivo);
        const QByteArray conteudo = d.xml.toUtf8();
        // The byte count is compared to catch a short write, for example on a full disk, and
        // commit has to succeed too before the document counts as written.
        if (!saida.open(QIODevice::WriteOnly) || saida.write(conteudo) != conteudo.size() || !saida.commit())
            throw std::runtime_error(
                QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(arquivo, saida.errorString()).toStdString());
        ++resultado.gravados;
    }
    return resultado;
}

} // namespace ne::entry_invoice
