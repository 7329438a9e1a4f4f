#pragma once
// The MDF-e component as the e-document roads call it: a manifest's TX2 made
// into its XML, signed, sent to the single MDF-e authoriser in one
// synchronous call, queried, and the service's status. Each call makes at
// most one SEFAZ call and answers SEFAZ's own text (retMDFe,
// retConsSitMDFe, retConsStatServMDFe) for the landed answer readers; a call
// SEFAZ does not answer within the installation's limits throws with a
// message for the user.
//
// The processed manifest ("<key>-mdfe.xml", mdfeProc) is left in
// DiretorioXmlDestinatario() whenever an answer brings its authorisation.
// In contingency (ModoOperacao 2) the manifest is issued offline: signed and
// kept there, nothing sent, and the answer holds "REGISTRADA"; the next
// query in the normal mode transmits it and answers SEFAZ's outcome.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace ne::edoc {

class IComponenteMDFe {
public:
    virtual ~IComponenteMDFe() = default;

    // The MDFe element of one manifest's TX2 text (the lot lines are the
    // batch's and are left out); refuses a field it does not know or a
    // value the schema refuses, naming the line, before anything is sent.
    virtual QByteArray ConverterTx2ParaXml(const QStringList& tx2) = 0;
    // The manifest signed and checked against the national schema.
    virtual QByteArray AssinarMDFe(const QByteArray& xml) = 0;
    virtual QByteArray EnviarMDFeSincrono(const QByteArray& xmlAssinado) = 0;
    virtual QByteArray ConsultarMDFe(const QString& chave) = 0;
    virtual QByteArray StatusDoServico() = 0;
    // The manifest's events, numbered `sequencia` by the caller; each answers
    // retEventoMDFe, and a registered one leaves its procEventoMDFe as
    // "<key>-<type>-<sequence>-proceve.xml". Cancellation (110111) with the
    // authorisation protocol; closing (110112) on `dataEncerramento` at the
    // town `codigoMunicipio` of the state `codigoUf`; a driver's inclusion
    // (110114).
    virtual QByteArray CancelarMDFe(const QString& chave, const QString& protocolo, const QString& justificativa,
                                    int sequencia) = 0;
    virtual QByteArray EncerrarMDFe(const QString& chave, const QString& protocolo, const QDate& dataEncerramento,
                                    const QString& codigoUf, const QString& codigoMunicipio, int sequencia) = 0;
    virtual QByteArray IncluirCondutorMDFe(const QString& chave, const QString& nome, const QString& cpf,
                                           int sequencia) = 0;
    // 1 normal, 2 contingency (offline).
    virtual void ModoOperacao(int formaEmissao) = 0;
    virtual int ModoOperacao() const = 0;
    virtual QString DiretorioXmlDestinatario() const = 0;
    // The DAMDFE of the manifest the folder holds (processed, else kept in
    // contingency) as PDF.
    virtual void ExportarMDFe(const QString& chave, const QString& arquivoPdf) = 0;
    virtual QDateTime GetVencimentoCertificado() const = 0;
};

} // namespace ne::edoc
