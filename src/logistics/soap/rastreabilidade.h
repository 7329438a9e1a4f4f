#pragma once
// The traceability export of the shipped meat: for each sales order of a
// load list whose client (or its head office) takes part in the programme,
// the shipped boxes with their batch's slaughter date and inspection number,
// written as XML, stored per order and for the load list (all its orders),
// and sent to the traceability service one order at a time. A failure
// leaves the orders already sent as they are, puts the load list back to
// pending ('P') and queues one e-mail notice to the configured recipient.
#include "platform/data/database.h"

#include <QString>

#include <stdexcept>
#include <vector>

namespace ne::logistics::rastreabilidade {

struct LoteDesossa {
    QString inter;
};

struct CaixaRastreada {
    int codigoArquivo = 2;
    QString numeroPedido;
    qint64 codigoProduto = 0;
    QString nomeProduto;
    QString pesoLiquidoProduto;
    QString idCaixa;
    QString dataDesossa;
    LoteDesossa loteDesossa;
    QString sifFrigorifico;
    QString numeroNota;
    QString palete;
    qint64 cnpjDestino = 0;
};

// A slaughter and boning record behind the order's boxes, back to the
// rural property the animal came from.
struct EntradaRastreada {
    int codigoArquivo = 1;
    QString numeroPedido, dataAbate, loteAbate, sequencialAbateLote, sexo, idBanda;
    int qtdeDentes = 0;
    QString acabamento, pesoCarcacaQuente, dataDesossa, loteDesossa, nomeQuarto, sifFrigorifico,
        razaosocialFrigorifico;
    qint64 cnpjFrigorifico = 0;
    QString ufFrigorifico, municipioFrigorifico, nomePropriedade, razaoSocialPropriedade;
    qint64 cnpjPropriedade = 0;
    QString ufPropriedade, nirfPropriedade, municipioPropriedade, latitudePropriedade, longitudePropriedade, CAR,
        codPropriedade, nfPropriedade, GTA, sifDesossa;
};

struct PedidoRastreado {
    QString tipoProteina;
    QString numeroPedido;
    QString emailRetorno;
    QString sifFrigorifico;
    QString siglaWebService = QStringLiteral("SAFETRACE");
    std::vector<EntradaRastreada> entradas;
    std::vector<CaixaRastreada> caixas;
};

struct RomaneioRastreado {
    std::vector<PedidoRastreado> pedidos;
};

// The XML declaration followed by the `pedido` element / the `pedidos`
// element, without indentation.
QString XmlPedido(const PedidoRastreado& pedido);
QString XmlRomaneio(const RomaneioRastreado& romaneio);

// A weight as the service reads it: three decimals, "." as the decimal and
// "," as the group separator ("12.500", "1,234.560").
QString PesoRastreado(double peso);

} // namespace ne::logistics::rastreabilidade

namespace ne::ui {
class PromptService;
}

namespace ne::logistics::rastreabilidade {

// Where the service is and how long a send may take; the credentials are
// read from the company's parameters on every export.
struct ConexaoRastreabilidade {
    QString autoridades;  // PEM bundle; empty: the system's authorities
    int tempoConexaoMs = 10000;
    int tempoTotalMs = 60000;
    // Who is told when the failure notice itself cannot be queued; null:
    // the dialog service's prompts.
    ui::PromptService* prompts = nullptr;
    // The stored XML is read back on a connection of its own (the export's
    // second connection); off, on the caller's connection.
    bool segundaConexao = true;
};

// The installation's settings: NE_SAFETRACE_TEMPO_CONEXAO_MS,
// NE_SAFETRACE_TEMPO_LIMITE_MS and NE_SAFETRACE_CA_BUNDLE
// (safetrace/tempo_conexao_ms, safetrace/tempo_limite_ms, safetrace/ca_bundle).
ConexaoRastreabilidade ConexaoRastreabilidadeInstalacao();

class ERastreabilidade : public std::runtime_error {
public:
    explicit ERastreabilidade(const QString& mensagem) : std::runtime_error(mensagem.toStdString()) {}
    QString Mensagem() const { return QString::fromStdString(what()); }
};

// Exports the load list of the company. Nothing when the company does not
// export. Throws ERastreabilidade with a settings message (nothing written)
// or "Falha no envio do XML. Erro: " + the failure.
void IntegrarSafeTrace(data::Database& db, int empresa, double romaneio, const ConexaoRastreabilidade& conexao = {});

} // namespace ne::logistics::rastreabilidade
