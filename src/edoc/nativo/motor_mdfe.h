#pragma once
// The native MDF-e engine: the company's manifests spoken directly to the
// MDF-e authoriser (Rio Grande do Sul's, for every state). It writes, signs
// and validates the manifest itself and keeps the signed manifest
// ("<key>-env.xml" in the folder) until SEFAZ answered it, so that a
// protocol read later is joined to it and a contingency manifest is
// transmitted by the next query.
#include "edoc/componente_mdfe.h"
#include "edoc/nativo/escritor_mdfe.h"
#include "platform/net/sefaz_client.h"

#include <QUrl>

namespace ne::edoc::nativo {

class MotorMDFe final : public IComponenteMDFe {
public:
    // `configuracao` carries the company's certificate, which also signs,
    // and the environment and time limits of the calls.
    explicit MotorMDFe(net::ConfiguracaoSefaz configuracao);

    QByteArray ConverterTx2ParaXml(const QStringList& tx2) override;
    QByteArray AssinarMDFe(const QByteArray& xml) override;
    QByteArray EnviarMDFeSincrono(const QByteArray& xmlAssinado) override;
    QByteArray ConsultarMDFe(const QString& chave) override;
    QByteArray StatusDoServico() override;
    QByteArray CancelarMDFe(const QString& chave, const QString& protocolo, const QString& justificativa,
                            int sequencia) override;
    QByteArray EncerrarMDFe(const QString& chave, const QString& protocolo, const QDate& dataEncerramento,
                            const QString& codigoUf, const QString& codigoMunicipio, int sequencia) override;
    QByteArray IncluirCondutorMDFe(const QString& chave, const QString& nome, const QString& cpf,
                                   int sequencia) override;
    // The offset of the issuer's state ("-04:00") the events' times are
    // written in; empty: this session's clock's.
    void SetFusoHorario(const QString& fuso) { fuso_ = fuso; }
    void ModoOperacao(int formaEmissao) override { forma_ = formaEmissao; }
    int ModoOperacao() const override { return forma_; }
    // Setting mdfe/pasta_xml (NE_MDFE_PASTA_XML), else "mdfe" in the user's data folder.
    QString DiretorioXmlDestinatario() const override;
    QDateTime GetVencimentoCertificado() const override;
    void ExportarMDFe(const QString& chave, const QString& arquivoPdf) override;

private:
    QByteArray Transmite(const QString& chave, const QByteArray& assinado);
    // One event: written, signed, checked against the event's schema and
    // its detail's (`esquemaDetalhe`), sent; a registered one kept.
    QByteArray Evento(const QString& chave, const char* tipo, int sequencia, const QByteArray& detalhe,
                      const char* esquemaDetalhe);
    // Posts one message to a service; a silent or unreachable SEFAZ throws
    // its time limit's message.
    QByteArray Chama(const char* servico, const QByteArray& corpoWsdl);
    QString Arquivo(const QString& chave, const char* sufixo) const;
    void GravaInteiro(const QString& caminho, const QByteArray& conteudo) const;
    // Writes "<key>-mdfe.xml" when `resposta` authorises the manifest `chave`
    // whose signed text is known.
    void GravaProcessado(const QString& chave, const QByteArray& resposta);

    net::ConfiguracaoSefaz config_;
    int forma_ = 1;
    QString fuso_;
    MDFeEscrito escrito_;  // the manifest being sent: written, then signed
};

// A service's address: the installation setting sefaz/<servico>_<env>
// (NE_SEFAZ_<SERVICO>_<ENV>), else the MDF-e authoriser's.
QUrl EnderecoServicoMDFe(const char* servico, net::AmbienteSefaz ambiente);

} // namespace ne::edoc::nativo
