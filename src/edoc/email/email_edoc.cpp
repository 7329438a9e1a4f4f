/*
 * Mails NF-e and CT-e documents to the billing addresses of their recipient, either from here over
 * SMTP or by asking the manager server to do it. Rows read from the database become a
 * DocumentoEmail, and a TipoEmail adds the texts and the PDF drawing that differ between the two
 * kinds, so both kinds share one sender per path. Failures while sending end up as red lines in
 * the log instead of reaching the caller. The end of the code hooks the mailing into the NF-e flow
 * and supplies the e-mail lines of the TX2.
 */
#include "edoc/email/email_edoc.h"

#include "core/data_module.h"
#include "edoc/danfe.h"
#include "edoc/documento_processado.h"
#include "edoc/log_edoc.h"
#include "edoc/manager_cliente.h"
#include "edoc/nfe/ganchos_nfe.h"
#include "edoc/nfe/envio_nfe.h"
#include "edoc/nfe/tx2_nfe.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/types.h"
#include "platform/net/smtp.h"
#include "platform/ui/prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <stdexcept>

namespace ne::edoc::email {
namespace {

data::Database& Banco()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("e-mail de documentos"));
}

data::Params Parametro(const QString& nome, double valor)
{
    data::Params params;
    params.CreateParam(data::ftFloat, nome).SetAsFloat(valor);
    return params;
}

// A number as the user knows it: "1235", not "1235.0".
QString Numero(const QVariant& valor)
{
    // NULL gives an empty text, not "0". A value that does not convert to a number is kept as its
    // trimmed text.
    if (valor.isNull())
        return {};
    bool ok = false;
    const double numero = valor.toDouble(&ok);
    return ok ? QString::number(numero, 'f', 0) : valor.toString().trimmed();
}

// A line break in an address would write a header (or a TX2 field) of its
// own; such a registration is refused rather than mailed.
bool EnderecoComQuebraDeLinha(const QString& endereco)
{
    return endereco.contains(u'\r') || endereco.contains(u'\n');
}

QByteArray LeArquivo(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Não foi possível ler o arquivo %1.").arg(QDir::toNativeSeparators(caminho)).toStdString());
    return arquivo.readAll();
}

// What differs between the NF-e and the CT-e e-mail.
struct TipoEmail {
    // Ends with its separator, since the document number is appended directly: "NOTA FISCAL
    // ELETRÔNICA : " becomes "NOTA FISCAL ELETRÔNICA : 1235".
    QString assunto;
    QString mensagem;
    QString semEndereco;    // "..., nota :" + number
    QString documentoVerde; // "! Nota: " + number
    // Must leave the PDF at the given path; EnviarEmail checks and reads that file right
    // afterwards.
    std::function<void(const QByteArray& xml, const QString& pdf)> exportaPdf;
    // When progress is off, writes an empty log line after each mail sent, in place of the green
    // one.
    bool linhaVaziaSemProgresso = false;
    QString documento = QStringLiteral("da NF-e");  // names it in a refusal, before its number
};

// Sends one document to each of its billing addresses and catches every std::exception itself.
// With progresso false the steps and the "no address" notice stay out of the log, but errors are
// still written in red. The outer try covers what all addresses share (document, PDF, SMTP
// settings), so a failure there means nobody is mailed; the inner one covers a single address.
void EnviarEmail(const TipoEmail& tipo, const DocumentoEmail& documento, bool progresso, ui::RoadLog& log)
{
    try {
        if (progresso) {
            log.Write(QStringLiteral("Configurando envio de email..."));
            log.Write(QStringLiteral("Carregando parâmetros..."));
        }
        // Looked up first, so that nothing is checked or drawn for a recipient without a billing
        // address.
        const QStringList enderecos = EnderecosFaturamento(documento.idEntidade);
        if (enderecos.isEmpty()) {
            // This form of arg fills %1 and %2 in one pass, so a recipient name that happens to
            // contain "%2" is printed as it stands.
            if (progresso)
                log.Write(tipo.semEndereco.arg(documento.nomeDestinatario, documento.numero), ui::LogColor::Red);
            return;
        }
        // The PDF is drawn in a folder of this send alone: two users (or two
        // roads) mailing the same key never overwrite each other's file.
        QTemporaryDir pasta;
        if (!pasta.isValid())
            throw std::runtime_error("Não foi possível criar a pasta temporária do e-mail.");
        const QString arquivoPdf = pasta.filePath(documento.chaveAcesso + QStringLiteral(".pdf"));
        const QByteArray xml = documento.xml.toUtf8();
        // The recipient gets the authorised document and a print that
        // shows it, or no mail at all.
        const QString nome = tipo.documento + u' ' + documento.numero;
        // The order matters: the XML is checked before the PDF is drawn from it, and the PDF
        // before it is read as an attachment. Each refusal throws to the outer catch, before any
        // address is tried.
        ExigeDocumentoProcessado(documento.xml, documento.chaveAcesso, nome);
        tipo.exportaPdf(xml, arquivoPdf);
        ExigePdfComConteudo(arquivoPdf, nome);

        net::MailMessage mensagem;
        mensagem.subject = tipo.assunto + documento.numero;
        mensagem.text = tipo.mensagem;
        // The PDF is read into memory here, because the temporary folder and its file disappear
        // when pasta goes out of scope. The XML attached is the same byte array the PDF was drawn
        // from.
        mensagem.attachments = {
            {documento.chaveAcesso + QStringLiteral(".pdf"), "application/pdf", LeArquivo(arquivoPdf)},
            {documento.chaveAcesso + QStringLiteral(".xml"), "application/xml", xml},
        };
        const ConfiguracaoSmtp smtp = LeConfiguracaoSmtp(documento.codigoEmpresa);
        const net::SmtpServer servidor{smtp.servidor, smtp.porta, false, smtp.usuario, smtp.senha};
        mensagem.sender = smtp.remetente;
        for (const QString& endereco : enderecos) {
            // A failure stays with its own address: if the second of three is refused, it is
            // logged and the third is still tried.
            try {
                if (progresso)
                    log.Write(QStringLiteral("Enviando email..."));
                if (EnderecoComQuebraDeLinha(endereco))
                    throw std::runtime_error(
                        QStringLiteral("O email cadastrado para o destinatário %1 contém quebra de linha e não foi usado.")
                            .arg(documento.nomeDestinatario)
                            .toStdString());
                // The message is built once and only its recipient changes from one round to the
                // next, so each address gets a mail of its own.
                mensagem.recipient = endereco;
                net::SendMail(servidor, mensagem);
                if (progresso) {
                    log.Write(QStringLiteral("Recuperando retorno..."));
                    log.Write(tipo.documentoVerde + documento.numero + QStringLiteral(" ! Destinatário :") +
                                  documento.nomeDestinatario,
                              ui::LogColor::Green);
                } else if (tipo.linhaVaziaSemProgresso) {
                    log.Write({});
                }
            } catch (const std::exception& e) {
                // Also right after authorisation: a note that was not mailed
                // must be seen, or nobody resends it.
                log.Write(QString::fromUtf8(e.what()), ui::LogColor::Red);
            }
        }
    } catch (const std::exception& e) {
        log.Write(QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
}

struct NotaEmail {
    QString situacao;
    DocumentoEmail documento;
};

// Gives nullopt when the note does not exist. DocumentoEmail is filled by position, in the order
// key, XML, company, name, number, entity, which is not the order of the SELECT; changing the
// column list means changing the indexes below as well.
std::optional<NotaEmail> LeNotaEmail(double idNota)
{
    const std::vector<QVariant> nota = Banco().SelectRow(
        QStringLiteral("SELECT SITUACAO, ARQUIVO_NFE, CHAVE_ACESSO, NUMERO_DOCUMENTO, CODIGO_EMPRESA, "
                       "ID_ENTIDADE_DEST, NOME_DEST FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID_NOTA"),
        Parametro(QStringLiteral("ID_NOTA"), idNota));
    if (nota.empty())
        return std::nullopt;
    return NotaEmail{nota[0].toString().trimmed(),
                     {nota[2].toString().trimmed(), nota[1].toString(), nota[4].toDouble(), nota[6].toString().trimmed(),
                      Numero(nota[3]), nota[5].toDouble()}};
}

const QString kAssuntoNFe = QStringLiteral("NOTA FISCAL ELETRÔNICA : ");
const QString kMensagemNFe = QStringLiteral("Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica");
const QString kSemEnderecoNFe = QStringLiteral("Não  existe email cadastrado para destinatário: %1, nota :%2");

// Leaves the last two fields at their defaults: no empty log line, and "da NF-e" as the name used
// in a refusal, which then reads "O XML da NF-e 1235 ...".
TipoEmail EmailNFe()
{
    return {kAssuntoNFe, kMensagemNFe, kSemEnderecoNFe, QStringLiteral("! Nota: "),
            [](const QByteArray& xml, const QString& pdf) { ExportarDanfe(xml, pdf); }};
}

// Sets every field, including the empty line after a silent send and "do CT-e" for refusals.
// ExportarDacte is called without a mark or an EPEC registration.
TipoEmail EmailCTe()
{
    return {QStringLiteral("Envio de Conhecimento Transporte Eletrônico CT-e: "),
            QStringLiteral("Segue em anexo o XML e o PDF do Conhecimento Transporte Eletrônico"),
            QStringLiteral("Não existe email cadastrado para destinatário: %1, cte :%2"),
            QStringLiteral("! CTe: "),
            [](const QByteArray& xml, const QString& pdf) { ExportarDacte(xml, pdf); },
            true,
            QStringLiteral("do CT-e")};
}

// The server path: the manager server mails the document itself, one
// request per billing address ("/ManagerAPIWeb/<tipoManager>/email").
void EnviarEmailServidor(const ClienteManager& servidor, const QString& tipoManager, const TipoEmail& tipo,
                         const DocumentoEmail& documento, ui::RoadLog& log)
{
    log.Write(QStringLiteral("Configurando envio de email..."));
    log.Write(QStringLiteral("Carregando parâmetros..."));
    // One try spans the whole loop, unlike in EnviarEmail: the first address that fails is logged
    // and ends the sending, and those after it get no request.
    try {
        const QStringList enderecos = EnderecosFaturamento(documento.idEntidade);
        if (enderecos.isEmpty()) {
            log.Write(tipo.semEndereco.arg(documento.nomeDestinatario, documento.numero), ui::LogColor::Red);
            return;
        }
        for (const QString& endereco : enderecos) {
            if (EnderecoComQuebraDeLinha(endereco))
                throw std::runtime_error(
                    QStringLiteral("O email cadastrado para o destinatário %1 contém quebra de linha e não foi usado.")
                        .arg(documento.nomeDestinatario)
                        .toStdString());
            // The server reads the request as one encoded text of field lines.
            const QStringList campos = {QStringLiteral("EmailDestinatario=") + endereco,
                                        QStringLiteral("ChaveNota=") + documento.chaveAcesso,
                                        QStringLiteral("Assunto=") + tipo.assunto + documento.numero,
                                        QStringLiteral("Texto=") + tipo.mensagem, QStringLiteral("AnexaPDF=1")};
            // The fields are joined by CR LF before the whole text is encoded, so a line break
            // inside an address would start a field of its own; hence the check above.
            const QByteArray corpo = CodificaValorFormulario(campos.join(QStringLiteral("\r\n")));
            log.Write(QStringLiteral("Enviando email..."));
            const RespostaManager resposta =
                servidor.Requisita("POST", QStringLiteral("/ManagerAPIWeb/%1/email").arg(tipoManager), {}, &corpo);
            log.Write(QStringLiteral("Recuperando retorno..."));
            // Any status from 200 to 299 passes. The reply text still has to go through
            // validaException before the green line is written.
            if (resposta.status < 200 || resposta.status >= 300)
                throw std::runtime_error(QStringLiteral("O Manager eDoc respondeu HTTP %1 ao envio do email.")
                                             .arg(resposta.status)
                                             .toStdString());
            validaException(resposta.Texto(), servidor.Delimitador());
            // Works on a copy because remove changes the string in place. A reply "OK,Enviado" for
            // note 1235 is logged as "Enviado! Nota: 1235 ! Destinatário :" and the name.
            log.Write(QString(resposta.Texto()).remove(QStringLiteral("OK,")) + tipo.documentoVerde +
                          documento.numero + QStringLiteral(" ! Destinatário :") + documento.nomeDestinatario,
                      ui::LogColor::Green);
        }
    } catch (const std::exception& e) {
        log.Write(QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
}

// The mail goes to the party that takes the freight, so both the name and the entity whose
// addresses are looked up are the taker's, not necessarily the consignee's.
DocumentoEmail DocumentoDoCTe(const CTeEmail& cte)
{
    const ParteCTe tomador = TomadorDoEmail(cte);
    return {cte.chaveAcesso, cte.xml, cte.codigoEmpresa, tomador.razaoSocial, cte.numero, tomador.idEntidade};
}

class EmailAposEnvio final : public nfe::IGanchoNFe {
public:
    void Executa(const nfe::PedidoNFe& pedido, ui::RoadLog& log) override
    {
        // Passing true limits the mailing to notes in situation "A" and keeps the progress lines
        // out of the log.
        GerenciaReenvioEmails(pedido.idsNotas, true, log);
    }
};

} // namespace

// Throws when the server or the sender is blank, and a company without a row in PARAMETROS ends in
// that same error. User and password may be empty.
ConfiguracaoSmtp LeConfiguracaoSmtp(double codigoEmpresa)
{
    const std::vector<QVariant> linha = Banco().SelectRow(
        QStringLiteral("SELECT SERVIDOR_SMTP, PORTA_SMTP, EMAIL_REMETENTE, USUARIO_AUT_SMTP, SENHA_EMAIL "
                       "FROM VORNA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        Parametro(QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa));
    ConfiguracaoSmtp smtp;
    if (!linha.empty()) {
        smtp.servidor = linha[0].toString().trimmed();
        // A NULL, zero or negative port leaves the default that ConfiguracaoSmtp already holds.
        if (!linha[1].isNull() && linha[1].toInt() > 0)
            smtp.porta = linha[1].toInt();
        smtp.remetente = linha[2].toString().trimmed();
        smtp.usuario = linha[3].toString().trimmed();
        // Not trimmed, unlike the other texts: a blank may be part of the password.
        smtp.senha = linha[4].toString();
    }
    if (smtp.servidor.isEmpty() || smtp.remetente.isEmpty())
        throw std::runtime_error(QStringLiteral("Servidor SMTP ou email remetente não configurado para a empresa %1.")
                                     .arg(codigoEmpresa, 0, 'f', 0)
                                     .toStdString());
    return smtp;
}

// Returns the 'FA' addresses in order of registration. Blank ones are dropped, and two that differ
// only in upper and lower case count as one, with the first spelling kept, so nobody is mailed
// twice. An empty list means there is nobody to mail.
QStringList EnderecosFaturamento(double idEntidade)
{
    QStringList enderecos;
    for (const std::vector<QVariant>& linha :
         Banco().SelectRows(QStringLiteral("SELECT EMAIL FROM VORNA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = :ID_ENTIDADE "
                                           "AND TIPO_MAIL = 'FA' ORDER BY ID_ENTIDADE_EMAIL"),
                            Parametro(QStringLiteral("ID_ENTIDADE"), idEntidade))) {
        const QString endereco = linha[0].toString().trimmed();
        if (!endereco.isEmpty() && !enderecos.contains(endereco, Qt::CaseInsensitive))
            enderecos << endereco;
    }
    return enderecos;
}

void EnviarEmailNFe(const DocumentoEmail& documento, bool progresso, ui::RoadLog& log)
{
    EnviarEmail(EmailNFe(), documento, progresso, log);
}

void EnviarEmailCTe(const DocumentoEmail& documento, bool progresso, ui::RoadLog& log)
{
    EnviarEmail(EmailCTe(), documento, progresso, log);
}

// The flag decides two things. True mails only notes whose situation is "A", without progress
// lines; false tries every note found and logs each step, leaving it to EnviarEmail to refuse an
// XML that is not the processed document. Ids without a note are passed over.
void GerenciaReenvioEmails(const std::vector<double>& idsNotas, bool enviandoAposAutorizacao, ui::RoadLog& log)
{
    for (double idNota : idsNotas) {
        const std::optional<NotaEmail> nota = LeNotaEmail(idNota);
        if (nota && (!enviandoAposAutorizacao || nota->situacao == u"A"))
            EnviarEmailNFe(nota->documento, !enviandoAposAutorizacao, log);
    }
}

void EnviarEmailNFeServidor(const ClienteManager& servidor, const DocumentoEmail& documento, ui::RoadLog& log)
{
    EnviarEmailServidor(servidor, QStringLiteral("nfe"), EmailNFe(), documento, log);
}

// Takes every note found, whatever its situation; only ids without a row are skipped.
void GerenciaReenvioEmailsServidor(const ClienteManager& servidor, const std::vector<double>& idsNotas,
                                   ui::RoadLog& log)
{
    for (double idNota : idsNotas)
        if (const std::optional<NotaEmail> nota = LeNotaEmail(idNota))
            EnviarEmailNFeServidor(servidor, nota->documento, log);
}

// tomadorPapel is an index into partes. Anything outside it, such as the -1 that LeCTeEmail stores
// for a NULL role, gives a default ParteCTe instead of reading past the end.
ParteCTe TomadorDoEmail(const CTeEmail& cte)
{
    if (cte.tomadorPapel < 0 || cte.tomadorPapel >= int(cte.partes.size()))
        return {};
    return cte.partes[size_t(cte.tomadorPapel)];
}

// Same flag as in GerenciaReenvioEmails, but the CT-es arrive already loaded, so their situation
// is the one they had when they were read.
void GerenciaReenvioEmailsCte(const std::vector<CTeEmail>& ctes, bool enviandoAposAutorizacao, ui::RoadLog& log)
{
    for (const CTeEmail& cte : ctes) {
        if (enviandoAposAutorizacao && cte.situacao.trimmed() != u"A")
            continue;
        EnviarEmailCTe(DocumentoDoCTe(cte), !enviandoAposAutorizacao, log);
    }
}

void GerenciaReenvioEmailsCteServidor(const ClienteManager& servidor, const std::vector<CTeEmail>& ctes,
                                      ui::RoadLog& log)
{
    for (const CTeEmail& cte : ctes)
        EnviarEmailServidor(servidor, QStringLiteral("cte"), EmailCTe(), DocumentoDoCTe(cte), log);
}

// Loads the CT-es in the order of the ids. An id without a row is left out, so the result can be
// shorter than the list asked for and must not be matched to it by position.
std::vector<CTeEmail> LeCTeEmail(const std::vector<double>& idsCte)
{
    // Each party's name as registered; the columns follow the taker roles.
    QString partes;
    QString juncoes;
    // The order of this list is the numbering of TOMADOR_PAPEL: 0 is the sender and 3 the
    // consignee. Each role joins ENTIDADE under its own alias, and the LEFT JOIN keeps a CT-e in
    // which some of the parties are not filled in.
    for (const char* papel : {"REMETENTE", "EXPEDIDOR", "RECEBEDOR", "DESTINATARIO", "TOMADOR"}) {
        partes += QStringLiteral(", C.%1_ID_ENTIDADE, E_%1.NOME").arg(QLatin1String(papel));
        juncoes += QStringLiteral(" LEFT JOIN VORNA_VEN.ENTIDADE E_%1 ON E_%1.ID_ENTIDADE = C.%1_ID_ENTIDADE")
                       .arg(QLatin1String(papel));
    }
    const QString sql = QStringLiteral("SELECT C.SITUACAO, C.ARQUIVO_CTE, C.CHAVE_ACESSO, C.NUMERO_CTE, "
                                       "C.CODIGO_EMPRESA, C.TOMADOR_PAPEL") +
                        partes + QStringLiteral(" FROM VORNA_FIS.CTE C") + juncoes +
                        QStringLiteral(" WHERE C.ID_CTE = :ID_CTE");
    std::vector<CTeEmail> ctes;
    for (double idCte : idsCte) {
        const std::vector<QVariant> l = Banco().SelectRow(sql, Parametro(QStringLiteral("ID_CTE"), idCte));
        if (l.empty())
            continue;
        CTeEmail cte{l[0].toString().trimmed(), l[1].toString(), l[2].toString().trimmed(), Numero(l[3]),
                     l[4].toDouble(), l[5].isNull() ? -1 : l[5].toInt(), {}};
        // The six fixed columns come first, then an id and a name for each role: for i = 3,
        // DESTINATARIO, they are columns 12 and 13. A column added to the fixed part shifts these
        // offsets, and partes may not have more entries than there are roles above.
        for (size_t i = 0; i < cte.partes.size(); ++i)
            cte.partes[i] = {l[6 + 2 * i].toDouble(), l[7 + 2 * i].toString().trimmed()};
        ctes.push_back(std::move(cte));
    }
    return ctes;
}

// Collects the billing addresses of the note's recipient ('D') and of its carrier ('T') in one
// query. Sorting by columns 2 and 4 puts the recipient's first and keeps each group in order of
// registration. The number comes from the rows, so it stays unset when neither has an address.
DestinatariosEmail DestinatariosEmailNFe(double idNota)
{
    DestinatariosEmail destinatarios;
    const std::vector<std::vector<QVariant>> linhas = Banco().SelectRows(
        QStringLiteral("SELECT M.EMAIL, 'D', N.NUMERO_DOCUMENTO, M.ID_ENTIDADE_EMAIL "
                       "FROM VORNA_NFE.NOTA_FISCAL N "
                       "JOIN VORNA_VEN.ENTIDADE_EMAIL M ON M.ID_ENTIDADE = N.ID_ENTIDADE_DEST "
                       "WHERE N.ID_NOTA_FISCAL = :ID_NOTA AND M.TIPO_MAIL = 'FA' "
                       "UNION ALL "
                       "SELECT M.EMAIL, 'T', N.NUMERO_DOCUMENTO, M.ID_ENTIDADE_EMAIL "
                       "FROM VORNA_NFE.NOTA_FISCAL N "
                       "JOIN VORNA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = N.SEQUENCIAL_TRANSPORTADORA "
                       "JOIN VORNA_VEN.ENTIDADE_EMAIL M ON M.ID_ENTIDADE = T.ID_ENTIDADE "
                       "WHERE N.ID_NOTA_FISCAL = :ID_NOTA AND M.TIPO_MAIL = 'FA' "
                       "ORDER BY 2, 4"),
        Parametro(QStringLiteral("ID_NOTA"), idNota));
    for (const std::vector<QVariant>& linha : linhas) {
        const QString endereco = linha[0].toString().trimmed();
        destinatarios.numero = Numero(linha[2]);
        if (!endereco.isEmpty())
            (linha[1].toString() == u"D" ? destinatarios.destinatario : destinatarios.transportadora) << endereco;
    }
    return destinatarios;
}

// Checks every address before anything is added, so a refusal leaves linhas as it was. The
// exception goes to the caller instead of the log, naming the note whose registration has to be
// corrected.
void IncluirEmailTX2NFe(QStringList& linhas, double idNota)
{
    const DestinatariosEmail d = DestinatariosEmailNFe(idNota);
    for (const QString& endereco : d.destinatario + d.transportadora)
        if (EnderecoComQuebraDeLinha(endereco))
            throw std::runtime_error(
                QStringLiteral("Email com quebra de linha cadastrado para o destinatário ou a transportadora da nota %1. "
                               "Corrija o cadastro de emails antes de enviar a nota.")
                    .arg(d.numero)
                    .toStdString());
    // Both paths write the same lines once the addresses are known safe.
    nfe::IncluirEmailsNFe(linhas, idNota);
}

// Connects this module to the NF-e flow: the hook that runs after sending, and the function that
// adds the e-mail lines to the TX2.
void RegistraEmailEdoc()
{
    nfe::RegistraGancho(nfe::GanchoNFe::EmailAposEnvio, std::make_shared<EmailAposEnvio>());
    nfe::DefineEmailTX2NFeComponente(IncluirEmailTX2NFe);
}

namespace {
// The comma expression runs the registration during static initialisation and then yields true.
// The constant exists only for that side effect, hence maybe_unused; without it nothing here would
// call RegistraEmailEdoc.
[[maybe_unused]] const bool kEmailRegistrado = (RegistraEmailEdoc(), true);
}

} // namespace ne::edoc::email
