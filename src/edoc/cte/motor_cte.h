#pragma once
// The native CT-e engine: the company's CT-e spoken directly to SEFAZ. It
// writes the CT-e 4.00 from its TX2, signs and checks it, and sends it to
// the authoriser's synchronous reception (the CT-e packed as gzip and Base64
// in cteDadosMsg); an authorised CT-e is left with its protocol as
// "<key>-cte.xml" (cteProc) in the recipient folder.
#include "edoc/cte/envio_cte.h"
#include "edoc/cte/escritor_cte.h"
#include "platform/net/sefaz_client.h"

#include <QHash>

namespace ne::edoc::cte {

class MotorCTe final : public IComponenteCTe {
public:
    // `configuracao` carries the company's certificate, which also signs,
    // and the environment and time limits of the calls.
    explicit MotorCTe(net::ConfiguracaoSefaz configuracao);

    QByteArray GerarXMLporTX2(const QStringList& tx2) override;
    QByteArray AssinarCT(const QByteArray& xml) override;
    // The retCTe; throws net::ENetError when SEFAZ cannot be reached, does
    // not answer in time or answers something else.
    QByteArray EnviarCTSincrono(const QByteArray& xmlAssinado) override;
    // Setting cte/pasta_xml (NE_CTE_PASTA_XML), else "cte" in the user's data folder.
    QString DiretorioXmlTomadorServico() const override;
    // At the authoriser of the state in the key.
    QByteArray ConsultarCT(const QString& chave) override;
    // The event 110111 written, signed with the company's certificate and
    // sent to the authoriser of the state in the key; throws net::ENetError
    // as the send does.
    QByteArray CancelarCTEvento(const QString& chave, const QString& protocolo, const QString& justificativa,
                                const QString& dataHoraEvento, int sequencia) override;
    // The signed event and SEFAZ's answer of the key's last cancellation
    // this engine sent.
    QByteArray ProcEventoCancelamentoCTe(const QString& chave) override;
    // The status of the company's state (consStatServCTe, not signed).
    QByteArray StatusDoServico(net::ServicoStatus servico) override;
    // The EPEC event written from the CT-e, signed with the company's
    // certificate, checked against the national event schemas and sent to
    // the virtual authoriser of the company's state.
    QByteArray EnviarEventoEPEC(const QByteArray& cteAssinado, const QString& dataHoraEvento) override;
    QDateTime VencimentoCertificado() const override;
    // Drawn on the band report engine from the XML alone: no certificate
    // or SEFAZ involved.
    void ExportarDACTEParaPDF(const QByteArray& xml, const QString& arquivoPdf, const QString& marca,
                              const QByteArray& registroEpec) override;
    bool ImprimirDACTE(const QByteArray& xml, const QString& impressora, const QString& marca,
                       const QByteArray& registroEpec) override;

private:
    net::ConfiguracaoSefaz config_;
    CTeEscrito escrito_;  // the CT-e being sent: written, then signed
    QHash<QString, QByteArray> eventosCancelamento_;  // key -> procEventoCTe
};

// The synchronous reception's address for a CT-e of that emission form:
// SVC-RS (7) and SVC-SP (8) at that virtual authoriser, the setting
// sefaz/CTeRecepcaoSincV4SVCRS_<env> or ...SVCSP_<env>; any other form the
// setting sefaz/CTeRecepcaoSincV4_<env> (NE_SEFAZ_CTERECEPCAOSINCV4_<ENV>),
// else the virtual authoriser of Rio Grande do Sul's.
QUrl EnderecoRecepcaoSincronaCTe(net::AmbienteSefaz ambiente, int formaEmissao = 1);
// The event reception of the virtual authoriser "SVC-SP" or "SVC-RS"
// (setting sefaz/CTeRecepcaoEventoV4SVCSP_<env> or ...SVCRS_<env>).
QUrl EnderecoEventoContingenciaCTe(net::AmbienteSefaz ambiente, const QString& svc);

} // namespace ne::edoc::cte
