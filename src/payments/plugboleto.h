#pragma once
// The bank-slip service client: registers the company's receivable titles
// as bank slips, fetches each registered slip's PDF and stores it with the
// title, discards a failed slip, and writes one history row per title and
// attempt through the server's history procedure. Every address is HTTPS
// with the server's certificate checked, every call has a connect and a
// total limit; the software house's CNPJ and token, the base addresses and
// the limits are installation settings and reach no log or history row.
#include "platform/data/database.h"
#include "platform/data/dataset.h"
#include "payments/integracao_rest.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace ne::payments::boleto {

struct ConfiguracaoPlugBoleto {
    QString urlApiProducao, urlApiHomologacao, urlPdfProducao, urlPdfHomologacao;
    QString cnpjSoftwareHouse, tokenSoftwareHouse, cnpjCedentePadrao;
    RedeIntegracao rede;
    // While the service still renders a slip its PDF is asked for again.
    int tentativasPdf = 5;
    int intervaloPdfMs = 1000;
    // NE_PLUGBOLETO_* variables, else the "plugboleto/..." keys of the
    // installation's settings; the network limits of the integrations.
    static ConfiguracaoPlugBoleto Instalacao();
};

// The service's addresses; "1" in `producao` selects production.
class ServicosPlugBoleto {
public:
    explicit ServicosPlugBoleto(const ConfiguracaoPlugBoleto& config) : config_(config) {}
    QString Producao;
    void SetProducao(const QString& valor) { Producao = valor; }

    QString IncluiServicoBoleto() const { return Api(true) + QStringLiteral("/api/v1/boletos/lote"); }
    QString ConsultaBoleto() const { return Api(true) + QStringLiteral("/api/v1/boletos"); }
    QString DescartaServicoBoleto() const { return Api(true) + QStringLiteral("/api/v1/boletos/descarta/lote"); }
    QString SolicitandoPDF() const { return Api(true) + QStringLiteral("/api/v1/boletos/impressao/lote"); }
    QString ProtocoloPDF() const { return Pdf(true) + QStringLiteral("/api/v1/boletos/impressao/lote/"); }
    QString ConsultaRemessaAlteracao() const { return Api(false) + QStringLiteral("/api/v1/boletos/altera/lote/"); }
    QString ConsultaRemessaBaixa() const { return Api(false) + QStringLiteral("/api/v1/boletos/baixa/lote/"); }
    QString GeraArquivoRemessa() const { return Api(false) + QStringLiteral("/api/v1/remessas/lote"); }
    QString GeraArquivoRemessaAlteracao() const { return Api(false) + QStringLiteral("/api/v1/boletos/altera/lote"); }
    QString GeraArquivoRemessaBaixa() const { return Api(false) + QStringLiteral("/api/v1/boletos/baixa/lote"); }
    QString IncluiContaCorrente() const { return Api(false) + QStringLiteral("/api/v1/cedentes/contas"); }
    QString IncluiConvenioConta() const { return Api(false) + QStringLiteral("/api/v1/cedentes/contas/convenios"); }
    QString UploadArquivoRetornoRemessa() const { return Api(false) + QStringLiteral("/api/v1/retornos"); }
    QString AlteraContaCorrente() const { return Api(false) + QStringLiteral("/api/v1/cedentes/contas/"); }
    QString AlteraConvenioConta() const { return Pdf(false) + QStringLiteral("/api/v1/cedentes/contas/convenios/"); }
    QString ConsultaArquivoRetornoRemessa() const { return Api(false) + QStringLiteral("/api/v1/retornos/"); }

private:
    QString Api(bool segueAmbiente) const;
    QString Pdf(bool segueAmbiente) const;
    const ConfiguracaoPlugBoleto& config_;
};

// Answer of one consultation.
struct TPlugBoleto {
    QString id_integracao, situacao;
};

// An HTTP error status of the service, with its answer.
class EPlugBoletoHttp : public std::runtime_error {
public:
    EPlugBoletoHttp(int status, const QString& corpo)
        : std::runtime_error(corpo.toStdString()), status_(status) {}
    int Status() const { return status_; }

private:
    int status_;
};

// The window's log: lines appended in a colour (black progress, red errors,
// green success), bold unless black. Without one, messages go to dialogs.
using LogBoleto = std::function<void(const QString& linhas, const QColor& cor)>;

struct DadosBoleto {
    double sequencialTitulo = 0;
    double valorBoleto = 0;
    QString nomeArquivo, origem, justificativa;
    QByteArray arquivoBoleto;  // the PDF, bytes as they came
};

struct LogBoletoLinha {
    double sequencialTituloReceber = 0;
    QString jsonEnvio, jsonRetorno, resultado, mensagem;
};

class PlugBoleto {
public:
    explicit PlugBoleto(data::Database& db, ConfiguracaoPlugBoleto config = ConfiguracaoPlugBoleto::Instalacao());

    void IncluirBoletos(data::DataSet& titulos, data::DataSet& observacoes, const LogBoleto& log = {});
    void ImprimirBoletos(data::DataSet& titulos, const QString& origemModulo, const QString& origemTela,
                         const QString& justificativa, const LogBoleto& log = {});
    void DescartarBoleto(data::DataSet& titulos, const QString& idIntegracao);
    TPlugBoleto ConsultarBoleto(data::DataSet& titulos);
    void VerificarCertificadoBoleto(data::DataSet& titulos);

    void GravarIntegracaoTitulo(const QString& idIntegracao, qlonglong titulo, const QString& tipoRemessa);
    QString ObterTipoRemessa(double contaCorrente);
    // Stores the PDF of a title; with `substituir` the title's older PDFs go
    // in the same transaction. A body that is not a PDF is refused.
    void GravarBoletoTitulo(const DadosBoleto& dados, const QString& origemModulo, bool substituir);
    void GravarHistoricoPlugBoleto(const LogBoletoLinha& linha);

    // Answer readers.
    static QString ObterResultadoInclusao(const ordered_json& resposta);
    static QString ObterIdIntegracaoSucesso(const ordered_json& resposta);
    static QString ObterIdIntegracaoFalha(const ordered_json& resposta);
    static QString ObterErrosInclusao(const ordered_json& resposta);
    static QString ObterProtocoloImpressao(const ordered_json& resposta);

    const ConfiguracaoPlugBoleto& Configuracao() const { return config_; }

private:
    struct Resposta {
        int status = 0;
        QByteArray corpo;
    };
    Resposta Envia(const QByteArray& metodo, const QString& url, const QByteArray& corpo, const QString& cnpjCedente);
    QString CnpjCedente(const data::DataSet& titulos) const;
    QString Ambiente(const data::DataSet& titulos) const;
    void Espera(int ms) const;

    // The lines a run of inclusions tells the clerk at its end.
    struct Relato {
        QStringList erros;
        QStringList sucessos;
    };
    // Whether the title's slip is already at the service (a link the service
    // forgot is cleared).
    bool JaIncluido(data::DataSet& titulos);
    void IncluiBoleto(const ordered_json& elemento, data::DataSet& titulos, const ServicosPlugBoleto& servicos,
                      const QString& cnpj, const LogBoleto& log, Relato& relato);
    void RegistraInclusao(const ordered_json& resposta, data::DataSet& titulos, LogBoletoLinha& historico,
                          Relato& relato);

    // Where a printed slip is kept and who is told of it.
    struct Impressao {
        QString origemModulo;
        QString origemTela;
        QString justificativa;
        LogBoleto log;
    };
    void ImprimeBoleto(data::DataSet& titulos, const QString& id, const ServicosPlugBoleto& servicos,
                       const QString& cnpj, const Impressao& impressao, LogBoletoLinha& historico);
    void DescartaBoletoEmFalha(data::DataSet& titulos, const QString& id, const ServicosPlugBoleto& servicos,
                               const QString& cnpj, const LogBoleto& log, LogBoletoLinha& historico);
    QString MotivoDaFalha(const ServicosPlugBoleto& servicos, const QString& id, const QString& cnpj);
    QByteArray BaixaPdf(const ServicosPlugBoleto& servicos, const QString& protocolo, const QString& cnpj);

    data::Database& db_;
    ConfiguracaoPlugBoleto config_;
};

} // namespace ne::payments::boleto
