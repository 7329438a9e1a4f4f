#pragma once
// The native NF-e engine: the company's NF-e component spoken directly to
// SEFAZ. It writes, signs and validates the lot itself and keeps the signed
// notes ("<key>-env.xml" in the folder), so that a protocol fetched
// later, by this session or another, is joined to its note and the processed
// file written.
#include "edoc/componente_nfe.h"
#include "edoc/nativo/escritor_nfe.h"
#include "platform/net/sefaz_client.h"

#include <QHash>
#include <QStringList>

#include <memory>

namespace ne::edoc::nativo {

class MotorNFe : public IComponenteNFe {
public:
    // `configuracao` carries the company's certificate, which also signs.
    explicit MotorNFe(net::ConfiguracaoSefaz configuracao);

    QByteArray ConverterLoteParaXml(const QString& loteTX2) override;
    QByteArray AssinarNota(const QByteArray& xml) override;
    QByteArray EnviarNFSincrono(const QString& lote, const QByteArray& xmlAssinado) override;
    QByteArray EnviarNF(const QString& lote, const QByteArray& xmlAssinado) override;
    QByteArray ConsultarRecibo(const QString& recibo) override;
    QByteArray ConsultarNF(const QString& chave) override;
    QByteArray CancelarNFeEvento(const QString& chave, const QString& protocolo, const QString& justificativa,
                                 const QString& dataHoraEvento, int sequencia, const QString& fuso,
                                 const QString& idLote) override;
    QByteArray MontarEPEC(const QString& lote, const QByteArray& xmlLote, const QString& dataHoraEvento,
                          const QString& fuso) override;
    QByteArray AssinarEPEC(const QByteArray& xml) override;
    QByteArray EnviarEPEC(const QByteArray& xmlAssinado) override;
    QByteArray InutilizarNF(const QString& notaId, const QString& ano, const QString& cnpj, const QString& modelo,
                            const QString& serie, const QString& numeroInicial, const QString& numeroFinal,
                            const QString& justificativa) override;
    void ExportarDanfe(const QString& chave, const QString& arquivoPdf) override;
    // Setting nfe/pasta_xml (NE_NFE_PASTA_XML), else "nfe" in the user's data folder.
    QString DiretorioXmlDestinatario() const override;
    const net::ConfiguracaoSefaz& Configuracao() const { return config_; }

protected:
    net::SefazClient& Cliente() { return cliente_; }

private:
    QByteArray Envia(const QString& lote, const QByteArray& xmlAssinado, bool sincrono);
    // Writes "<key>-nfe.xml" for every protocol of the answer that closes a
    // note; `chaves`: the notes the answer may speak of.
    void GravaProcessadas(const QByteArray& resposta, const QStringList& chaves);
    // Keeps the signed note for this session and as "<key>-env.xml".
    void GuardaNotaAssinada(const NotaNFe& nota);
    // The signed note of `chave` as sent: this session's, else the one kept
    // as "<key>-env.xml" in the folder; empty when there is none.
    QByteArray NotaAssinada(const QString& chave) const;
    void GravaCancelamento(const QByteArray& resposta, const QString& chave, const QByteArray& evento);
    // Writes "<key>-caneve.xml" from the procEventoNFe of the note's
    // registered cancellation that a situation answer carries.
    void GravaCancelamentoDaSituacao(const QByteArray& resposta, const QString& chave);
    // Writes "<key>-epec.xml" (the signed event with SEFAZ's answer) for
    // every note the answer registered in EPEC.
    void GravaEpec(const QByteArray& resposta, const QByteArray& envEvento);
    // A note of tpEmis 4 whose EPEC SEFAZ registered (its "-epec.xml").
    bool RegistradaEmEpec(const QString& chave) const;
    // One SEFAZ call, a silent service told as such.
    template <typename Chamada>
    QByteArray ChamaSefaz(const char* servico, Chamada chamada);

    net::ConfiguracaoSefaz config_;
    net::SefazClient cliente_;
    QHash<QString, QByteArray> notasAssinadas_;  // key -> signed NFe element
    QHash<QString, QStringList> notasDoRecibo_;
    // key -> the TX2 of the last lot this engine wrote: a schema refusal
    // names the line of the field it refused.
    QHash<QString, std::shared_ptr<const DocumentoTX2>> tx2DasNotas_;
    void ComTx2(std::vector<NotaNFe>& notas) const;
};

} // namespace ne::edoc::nativo
