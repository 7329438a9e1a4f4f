#pragma once
// The e-mail of authorised NF-e and CT-e: each document's XML and its DANFE
// or DACTE as PDF, one e-mail per billing address ('FA') of the receiving
// entity, through the company's mail server. The resend button runs it with
// progress lines; the send roads run it quietly right after authorisation.
// Also the e-mail lines the component path's NF-e TX2 carries, so that the
// component mails the note itself.
//
// The mail server and its password are the company's settings, read at
// every call; the password reaches no log and no message.
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace ne::ui {
class RoadLog;
}

namespace ne::edoc {
class ClienteManager;
}

namespace ne::edoc::email {

struct ConfiguracaoSmtp {
    QString servidor;
    int porta = 587;
    QString remetente;
    QString usuario;
    QString senha;
};
// VORNA_NFE.PARAMETROS of the company. Throws std::runtime_error with the
// user's message when the company names no mail server or sender.
ConfiguracaoSmtp LeConfiguracaoSmtp(double codigoEmpresa);

// The entity's distinct billing addresses, in the order they were registered.
QStringList EnderecosFaturamento(double idEntidade);

// One document to mail: its stored XML and whom it goes to.
struct DocumentoEmail {
    QString chaveAcesso;
    QString xml;
    double codigoEmpresa = 0;
    QString nomeDestinatario;
    QString numero;
    double idEntidade = 0;
};

// Mails the document to each billing address of its entity. With
// `progresso` the log follows every step; without it (right after
// authorisation) only failures are written. Nothing is raised: a failure is a
// red line and the next address is still mailed.
void EnviarEmailNFe(const DocumentoEmail& documento, bool progresso, ui::RoadLog& log);
void EnviarEmailCTe(const DocumentoEmail& documento, bool progresso, ui::RoadLog& log);

// The notes of VORNA_NFE.NOTA_FISCAL by id, in the order given. Right after
// authorisation only the authorised ones ('A') are mailed, quietly.
void GerenciaReenvioEmails(const std::vector<double>& idsNotas, bool enviandoAposAutorizacao, ui::RoadLog& log);

// The server path: the manager server mails the note itself, one request
// per billing address with the key, the subject, the text and the PDF flag.
// A failure is a red line and ends that note's addresses; the next note
// follows.
void EnviarEmailNFeServidor(const ClienteManager& servidor, const DocumentoEmail& documento, ui::RoadLog& log);
void GerenciaReenvioEmailsServidor(const ClienteManager& servidor, const std::vector<double>& idsNotas,
                                   ui::RoadLog& log);

// A CT-e of the selection and its parties; the taker role (0 sender,
// 1 shipper, 2 receiver, 3 consignee, 4 the taker itself) says which party
// the document is mailed to.
struct ParteCTe {
    double idEntidade = 0;
    QString razaoSocial;
};
struct CTeEmail {
    QString situacao;
    QString xml;
    QString chaveAcesso;
    QString numero;
    double codigoEmpresa = 0;
    int tomadorPapel = -1;
    // REMETENTE, EXPEDIDOR, RECEBEDOR, DESTINATARIO, TOMADOR
    std::array<ParteCTe, 5> partes;
};
// The party the CT-e is mailed to; a role outside 0-4 gives entity 0 and no
// name, so no address is found.
ParteCTe TomadorDoEmail(const CTeEmail& cte);
void GerenciaReenvioEmailsCte(const std::vector<CTeEmail>& ctes, bool enviandoAposAutorizacao, ui::RoadLog& log);
// The server path of the CT-e, as EnviarEmailNFeServidor.
void GerenciaReenvioEmailsCteServidor(const ClienteManager& servidor, const std::vector<CTeEmail>& ctes,
                                      ui::RoadLog& log);
// The CT-e of VORNA_FIS.CTE by id, in the order given, with their stored
// XML and the parties' entities and names; ids no longer there are skipped.
std::vector<CTeEmail> LeCTeEmail(const std::vector<double>& idsCte);

// The billing addresses of a note's recipient and of its carrier, and the
// note's number.
struct DestinatariosEmail {
    QStringList destinatario;
    QString numero;
    QStringList transportadora;
};
DestinatariosEmail DestinatariosEmailNFe(double idNota);

// The component path's e-mail lines of a note's TX2: "EmailDestinatario="
// with the recipient's addresses (the carrier's when the recipient has
// none), "EmailCCo=" with the carrier's beside the recipient's, the subject,
// the text and "AnexaPDF=1"; nothing without any address. Throws
// std::runtime_error when an address holds a line break, which would write
// a field of its own into the text.
void IncluirEmailTX2NFe(QStringList& linhas, double idNota);

// Puts the e-mail after authorisation on the send roads' step and the TX2
// e-mail lines on the component path's writer; done when the module loads.
void RegistraEmailEdoc();

} // namespace ne::edoc::email
