#pragma once
// The authorisers' form and business rules a schema cannot express, as the
// loopback SEFAZ applies them to what it receives: each family is one
// function that answers the first rule of it the message breaks, with the
// code and text the authorisers answer, or nothing when the message passes.
// They read the document itself (the NF-e, the event, the voiding, the
// manifest) out of its envelope and lot.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace ne::test::regras {

struct Recusa {
    QString cStat;
    QString xMotivo;
    explicit operator bool() const { return !cStat.isEmpty(); }
};

// Check digits as the authorisers compute them.
int DigitoChave(const QString& chave43);
bool CnpjValido(const QString& cnpj);
bool CpfValido(const QString& cpf);

// What the authoriser knows around one message.
struct Contexto {
    QString servico;          // the service reached: "NFeAutorizacao", "NFeAutorizacaoSVCAN" ...
    QString cnpjCertificado;  // the TLS client's
    QDateTime recebimento = QDateTime::currentDateTimeUtc();
    // The CSC registered for a company under an identifier; empty when none.
    std::function<QString(const QString& cnpj, const QString& idToken)> csc;
    // Whether an EPEC was registered for the key.
    std::function<bool(const QString& chave)> epecRegistrado;
};

// Editing characters (line feed, carriage return, tab) anywhere in the
// message, or blank text between its tags; `mdfe`: the MDF-e's code.
Recusa CaracteresDeEdicao(const QByteArray& mensagem, bool mdfe = false);

// One NF-e or NFC-e (the `NFe` element, signed) of a lot.
Recusa EmitenteECertificado(const QByteArray& nfe, const Contexto& contexto);
Recusa ChaveDaNota(const QByteArray& nfe);
Recusa Participantes(const QByteArray& nfe);
Recusa Totais(const QByteArray& nfe);
Recusa Tributacao(const QByteArray& nfe);
Recusa Cfop(const QByteArray& nfe);
Recusa DatasDaNota(const QByteArray& nfe, const Contexto& contexto);
Recusa Homologacao(const QByteArray& nfe);
Recusa ConsumidorFinal(const QByteArray& nfe, const Contexto& contexto);
Recusa Pagamentos(const QByteArray& nfe);
Recusa FormaDeEmissao(const QByteArray& nfe, const Contexto& contexto);
// All of the note's families in the authorisers' order.
Recusa Nota(const QByteArray& nfe, const Contexto& contexto);

// An NF-e event (`evento`) or a CT-e or MDF-e one (`eventoCTe`, `eventoMDFe`).
struct NotaAutorizada {
    QString nProt;       // empty: the authoriser does not know the document
    QDateTime autorizacao;
};
Recusa Evento(const QByteArray& evento, const Contexto& contexto, const NotaAutorizada& nota = {});

// A voiding (`inutNFe`); `usados` answers whether a number of that issuer,
// model and series was already used.
Recusa Inutilizacao(const QByteArray& inutilizacao, const Contexto& contexto,
                    const std::function<bool(const QString& cnpj, const QString& modelo, int serie, int numero)>& usados);

// A CT-e (`CTe`): its key, the service against its form, the issuer
// against the certificate and the homologation names of its parties.
Recusa Conhecimento(const QByteArray& cte, const Contexto& contexto);

// An MDF-e (`MDFe`).
Recusa Manifesto(const QByteArray& mdfe, const Contexto& contexto);

} // namespace ne::test::regras
