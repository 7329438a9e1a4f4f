#pragma once
// TF_IntegracaoMonitoramentoViagens: the trip of one load list sent to the
// monitoring service its company configured (PathFind "P", Trafegus "T",
// Ravex "X"), resolved and cancelled there. The e-document managers create
// it, call FormShow and btn_EnviaClick without showing it, and read the
// progress text and vViagemFaturada; a host shows it with its buttons.
// Every exchange is logged in VORNA_MAT.INTEGRACAO_LOG, never with a
// credential.
#include "logistics/chamada_rest.h"

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/prompts.h"

#include <QColor>
#include <QHash>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace ne::data {
class Database;
}
namespace ne::net::soap {
class Object;
}

namespace ne::logistics {

using LinhaDados = QVariantMap;  // column names upper-cased
using ListaDados = std::vector<LinhaDados>;

// The progress colour of notices that an object is already known to the service.
QColor CorDestaque();

class TF_IntegracaoMonitoramentoViagens : public ui::Form {
public:
    explicit TF_IntegracaoMonitoramentoViagens(QWidget* owner = nullptr);
    ~TF_IntegracaoMonitoramentoViagens() override;

    // ---- what the caller sets (company and load list before FormShow;
    // the routing form's choices before it clicks a hidden button)
    int vCodigoEmpresa = 0;
    double vSequencialRomaneio = 0;
    // ---- state of the form
    int vIdApi = 0;
    int vStatusCode = 0;
    QString vRecurso, vJsonEnvio, vIdentificador, vJsonRetorno, vMsgRetorno, actionButton;
    bool vErro = false;
    bool vViagemFaturada = false;
    QString accessToken;
    double vSequencialPedido = 0, vSequencialNota = 0, vSequencialItemNota = 0;
    // What the routing form sets before it clicks a hidden button: the
    // default freight mode of the new load lists and the route to cancel.
    QString vFretePadrao;
    double vidRetornoRoteirizador = 0;
    int vVeiculo = 0;  // the vehicle to publish ("Envia Carga")
    bool vExisteTransportadora = false;
    QString vIdRota;

    // ---- components
    ui::Label* dbRomaneio = nullptr;
    ui::Label* dbCodTransportador = nullptr;
    ui::Label* dbTransportador = nullptr;
    ui::Label* dbPlaca = nullptr;
    ui::GroupBox* gbProgresso = nullptr;
    ui::RichMemo* memoRetorno = nullptr;
    ui::Memo* mmRequest = nullptr;
    ui::Button* btn_Envia = nullptr;
    ui::Button* btnCorrige = nullptr;
    ui::Button* btnCancela = nullptr;
    ui::Button* btnEnviaCarga = nullptr;
    ui::Button* btnProcessaRetorno = nullptr;
    ui::Button* btnCancelaRota = nullptr;
    ui::Button* btnEnviaPedidos = nullptr;
    ui::Button* btnApisulEnvia = nullptr;
    ui::Button* btnApisulCancela = nullptr;
    ui::Button* btnApisulBusca = nullptr;

    // Who answers the road's questions (the cancel confirmation); the
    // dialog service unless a caller sets another (unattended, scripted).
    void DefinePrompts(ui::PromptService* prompts) { prompts_ = prompts; }
    // Every progress line also goes here (a manager's log), besides the form.
    std::function<void(const QString& texto, const QColor& cor)> LogGerenciador;

    // ---- operations of the form
    void FormShow() override;
    void CarregaDadosRomaneio(int codigoEmpresa, double sequencialRomaneio);
    bool ValidaParametrizacao(double idApi, const QString& integracao);
    void btn_EnviaClick();
    void btnCorrigeClick();
    void btnCancelaClick();
    void OperacaoEnvia(double idApi, const QString& integracao);
    void OperacaoResolve(double idApi, const QString& integracao);
    void OperacaoCancela(double idApi, const QString& integracao);

    // ---- the call frame
    bool Autenticacao(double idApi, const QString& recurso);
    static void VerificaStatusRetorno(int status);
    void GravaLogIntegracao(const QString& recurso, int tipo, double idApi, int status, const QString& chave,
                            const QString& envio, const QString& retorno, const QString& identificador);
    static QString getCamposJsonString(const QString& json, const QString& valor) { return BuscaCampoJson(json, valor); }
    double Sequence(const QString& nome);
    void exibirLog(const QString& texto, const QColor& cor = Qt::black);

    // ---- PathFind
    bool ConfirmarCarregamento(double idApi, const QString& recurso);
    bool LiberarViagem(double idApi, const QString& recurso);
    bool ConsultarLiberacaoViagem(double idApi, const QString& recurso);
    bool ReverterLiberacaoViagem(double idApi, const QString& recurso);
    // ---- Trafegus
    bool BuscarVeiculoTrafegus(double idApi, const QString& recurso);
    bool BuscarMotorista(double idApi, const QString& recurso);
    bool BuscarAjudante(double idApi, const QString& recurso);
    bool BuscarTransportador(double idApi, const QString& recurso);
    bool EnviarVeiculoTrafegus(double idApi, const QString& recurso);
    bool EnviarMotorista(double idApi, const QString& recurso);
    bool EnviarAjudante(double idApi, const QString& recurso);
    bool EnviarTransportador(double idApi, const QString& recurso);
    // Refresh what Trafegus holds of a vehicle, driver or assistant it
    // already knows (no road calls them: a search only stores the id).
    bool AtualizarVeiculo(double idApi, const QString& recurso);
    bool AtualizarMotorista(double idApi, const QString& recurso);
    bool AtualizarAjudante(double idApi, const QString& recurso);
    bool InserirViagem(double idApi, const QString& recurso);
    bool AtualizarViagem(double idApi, const QString& recurso);
    bool CancelarViagem(double idApi, const QString& recurso);
    // The trip document of the load list (indented by two blanks).
    QString DocumentoViagemTrafegus();
    // ---- Ravex
    void openQuerys(const QString& processo);
    bool localizarViagemFaturadaIdentificador(double idApi, const QString& recurso);
    bool enviarViagemFaturada(double idApi, const QString& recurso);
    bool localizarEntrega(double idApi, const QString& recurso);
    bool enviarEntrega(double idApi, const QString& recurso);
    bool enviarNotasFiscais(double idApi, const QString& recurso);
    bool enviarItensNotasFiscais(double idApi, const QString& recurso);
    void enviarItensDaNotaFiscal(double idApi);
    bool enviarEntregasRavex(double idApi);
    void enviarNotasRavex(double idApi);
    bool cancelarViagemFaturada(double idApi, const QString& recurso);
    // ---- Ravex routing
    void btnProcessaRetornoClick();
    void btnCancelaRotaClick();
    void OperacaoRoteirizadorRetorno(double idApi, const QString& integracao);
    void OperacaoRoteirizadorCancelaRotas(double idApi, const QString& integracao);
    bool obterRotas(double idApi, const QString& recurso);
    // A planned route as the service answers it: its id, the truck's plate
    // and the adjusted distance in kilometres.
    struct RotaRavex {
        QString id, placa;
        double km = 0;
    };
    // False when a stop was refused: the route's transaction is rolled back.
    bool obterItensRota(double idApi, const QString& recurso, const QString& placa, double idRetorno);
    int BuscarVeiculoPlaca(const QString& placa, double empresa, double romaneio);
    bool cancelarRota(double idApi, const QString& recurso);
    bool cancelarPedido(double idApi, const QString& recurso);
    // ---- Ravex vehicles
    void btnEnviaCargaClick();
    void OperacaoEnviaCarga(double idApi, const QString& integracao);
    bool enviarTipoVeiculo(double idApi, const QString& recurso);
    bool localizarTransportadora(double idApi, const QString& recurso);
    bool enviarVeiculoRavex(double idApi, const QString& recurso);
    // The vehicle's update (no road of the module calls it yet).
    bool alterarVeiculoRavex(double idApi, const QString& recurso);
    void GuardaVeiculoRavex(const ClienteRest::Resposta& resposta, double idApi, const QString& recurso,
                            const QString& envio);
    LinhaDados Q_TipoVeiculo, Q_Veiculo;
    // ---- ApisulLog SMP (monitoramento_viagens_smp.cpp)
    void btnApisulEnviaClick();
    void btnApisulBuscaClick();
    void btnApisulCancelaClick();
    // ---- Ravex orders and their master data ("Envia Pedidos"; the routing
    // form puts the orders under key 1 of VORNA.CLAUSULA_IN and sets the
    // client-type description of the order it shows)
    void btnEnviaPedidosClick();
    QString OperacaoEnviaPedido(double idApi, const QString& integracao);
    bool enviarPedido(double idApi, const QString& recurso);
    bool enviarItensPedido(double idApi, const QString& recurso);
    bool enviarGrupoReferencia(double idApi, const QString& recurso);
    bool ObterEstado(double idApi, const QString& recurso);
    bool ObterCidade(double idApi, const QString& recurso);
    bool validarPontoReferencia(double idApi, const QString& recurso);
    bool enviarPontoReferencia(double idApi, const QString& recurso);
    bool enviarProdutos(double idApi, const QString& recurso);
    QString vDescricaoTipoCliente;
    double vCodigoCliente = 0, vSequencialTipoCliente = 0, vSequencialProduto = 0, vSequencialItemPedido = 0;
    bool vExistePontoReferencia = false;
    LinhaDados Q_Pedido, Q_ValidaClienteRavex;
    ListaDados Q_ItemPedido;

    // ---- the load list's datasets, as read
    LinhaDados Q_Parametros;
    ListaDados Q_Romaneio;
    LinhaDados Q_ValidaStatusRomaneio;
    LinhaDados Q_BuscaAjudanteRomaneio;
    LinhaDados Q_InserirViagemTrafegus;
    LinhaDados Q_ParametrosIntegracao;
    ListaDados Q_ValidaRotaMonitoramentoPOI;
    LinhaDados Q_ViagemFaturada;
    ListaDados Q_Entregas;
    ListaDados Q_NotasFiscais;
    ListaDados Q_ItensNotasFiscais;

    ClienteRest& Rest() { return rest_; }
    QString Layout() const { return Q_Parametros.value(QStringLiteral("LAYOUT_INTEGRACAO")).toString(); }

    // ---- what the operations share
    data::Database& Db();
    LinhaDados Romaneio() const { return Q_Romaneio.empty() ? LinhaDados{} : Q_Romaneio.front(); }
    QString TextoRomaneio() const;
    void Pendente(int status, const QString& recurso, const QString& envio, const QString& identificador);
    void FalhaValidacao(const QString& titulo, const QString& detalhe, const QString& mensagem);
    // The load list's checks before a road: the layout's API and settings,
    // the trip's state for the button, the Pathfind orders' route and points.
    bool ValidaApiMonitoramento(const QString& integracao, const QString& situacao, const QString& romaneio);
    bool ValidaSituacaoViagem(const QString& integracao, const QString& situacao, const QString& romaneio);
    bool ValidaPedidosPathfind(bool validoAteAqui);
    // A new token from the service, stored on the API's row; false (pending
    // values, red line, failed log row) when none came.
    ClienteRest::Resposta PedeTokenMonitoramento(const QString& layout, const QString& usuario, const QString& senha);
    bool RenovaTokenMonitoramento(double idApi, const QString& recurso, const QString& layout, const QString& usuario,
                                  const QString& senha);
    // Reopens Q_ParametrosIntegracao for the resource; false (pending values,
    // red line) when credentials or resource are missing.
    bool VerificaRecurso(double idApi, const QString& recurso, const QString& recursoPendente);
    QString Endereco() const { return Q_ParametrosIntegracao.value(QStringLiteral("RECURSO")).toString(); }
    ClienteRest::Resposta Executa(const QByteArray& metodo, const QString& endereco, const QByteArray& corpo,
                                  const QByteArray& tipo = "application/json",
                                  ClienteRest::Corpo conteudo = ClienteRest::Corpo::Comum);
    void AtualizaRomaneio(const QString& coluna, const QVariant& valor);
    // As VerificaRecurso; with `levanta` a missing resource raises its message.
    bool VerificaRecursoPublico(double idApi, const QString& recurso, const QString& pendente, bool levanta);

private:
    // The roads' buttons are off while a road runs: a second click would
    // run a second road over the same pending values.
    void ExecutaBotao(const QString& acao, const std::function<void()>& road, bool mapeia, bool casoUrl);
    bool ExecutaRavexBusca(double idApi, const QString& recurso, const QString& endereco, const QString& ok,
                           const QString& naoEncontrado, const QString& descricao, const QString& identificadorFalha,
                           const QString& textoFalha, const QString& sufixo);
    QString RecursoAberto() const { return Q_ParametrosIntegracao.value(QStringLiteral("NOME_RECURSO_ORIGINAL")).toString(); }

    void EnviaRavex(double idApi);
    void EscreveMensagensApisul(const net::soap::Object& resposta, const char* lista, const QString& separador,
                                const QColor& cor);
    void GravaLogApisul(const QString& identificador, const QString& envio, const QString& retorno, int status);
    // The service's answer to an SMP sent: its messages shown, its number kept on the load list.
    void RegistraSmpInserido(const net::soap::Object& resposta);
    void LiberaRomaneioApisul();

    // The orders road's own steps: the order and its client read again, the
    // items, the order recorded as integrated, a state or city id stored on
    // the delivery place or the client, the weights of the order.
    void PublicaPedidos(double idApi, const ListaDados& selecao, const std::function<void(bool)>& passo);
    void AbrePedidoRavex();
    void AbreItensPedido();
    void MarcaPedidoIntegrado();
    void GravaLugarRavex(const char* coluna, const QString& id);
    bool ObtemLugarRavex(double idApi, const QString& recurso, bool estado);
    struct PesoProdutoPedido {
        double caixas = 0;
        QString peso;  // two decimals, a point
    };
    struct PesoPedido {
        QHash<qlonglong, PesoProdutoPedido> porProduto;  // by product
        PesoProdutoPedido total;
        QString valorTotalGeral;
    };
    // The order in hand's weights, read once for the order and all its
    // items: nothing the road sends changes them.
    const PesoPedido& PesosDoPedido();
    std::optional<double> pedidoDosPesos_;  // whose weights pesosLidos_ holds
    PesoPedido pesosLidos_;
    size_t vItemPedidoAtual = 0;  // the row of Q_ItemPedido in hand

    ui::PromptService* prompts_ = nullptr;
    ClienteRest rest_;
    // Log rows written while a route's transaction is open wait for its end:
    // a rolled-back route keeps its trace.
    struct LogAdiado {
        QString recurso;
        int tipo;
        double idApi;
        int status;
        QString chave, envio, retorno, identificador;
    };
    void GravaLogsAdiados();
    bool adiaLog_ = false;

    // The routing road's own steps: the window asked for, one route made a
    // load list in its own transaction, the pointer moved past the window.
    enum class ResultadoRota { Importada, JaImportada, Recusada };
    QString EnderecoRotas();
    ResultadoRota ImportaRota(double idApi, const RotaRavex& rota, const QString& usuario);
    void InsereRomaneioDaRota(const RotaRavex& rota, double idRetorno, const QString& usuario, int veiculo);
    void AvancaPonteiroRotas(const QVariant& idRecurso);
    std::vector<LogAdiado> logsAdiados_;
    bool emRoad_ = false;
    bool falhaNotas_ = false;  // an invoice or item of the Ravex send was refused
};

// The application code Trafegus assigned to this installation (three
// digits, setting NE_TRAFEGUS_APP / trafegus/app_code); empty when unset.
QString CodigoAplicacaoTrafegus();

// The trip header of a Trafegus load list (company 0: any company).
QString SqlInserirViagemTrafegus();

// Reads `sql` with the named parameters into rows keyed by upper-cased column names.
ListaDados LeLinhas(data::Database& db, const QString& sql, const QVariantMap& parametros);

} // namespace ne::logistics
