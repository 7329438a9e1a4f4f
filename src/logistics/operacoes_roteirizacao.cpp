// Ravex routing: the routes planned within a window become load lists of
// the system, one transaction per route; a route is cancelled there.
#include "logistics/monitoramento_viagens.h"

#include "payments/integracao_rest.h"
#include "platform/data/database.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

#include <nlohmann/json.hpp>

#include <QDateTime>

#include <stdexcept>

namespace ne::logistics {
namespace {

using json = nlohmann::ordered_json;

std::string IsoRota(const QDateTime& momento)
{
    return (momento.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z').toStdString();
}

QString TextoJson(const json& valor)
{
    if (valor.is_string())
        return QString::fromStdString(valor.get<std::string>());
    if (valor.is_null())
        return {};
    return QString::fromStdString(valor.dump());
}

// A number as the answer writes it, in text or not, with a decimal comma or point.
double NumeroJson(const json& valor)
{
    return TextoJson(valor).replace(u',', u'.').toDouble();
}

json ObjetoRavex(const QByteArray& corpo)
{
    json documento = json::parse(corpo.toStdString(), nullptr, false);
    if (documento.is_discarded() || !documento.is_object())
        throw std::runtime_error("resposta não é um objeto JSON");
    return documento;
}

bool SucessoRavex(int status, const QByteArray& corpo)
{
    return status == 200 && BuscaCampoJson(QString::fromUtf8(corpo), QStringLiteral("success")) == u"true";
}

} // namespace

void TF_IntegracaoMonitoramentoViagens::btnProcessaRetornoClick()
{
    ExecutaBotao(QStringLiteral("Processa Retorno"), [this] { OperacaoRoteirizadorRetorno(vIdApi, Layout()); }, false, true);
}

void TF_IntegracaoMonitoramentoViagens::btnCancelaRotaClick()
{
    ExecutaBotao(QStringLiteral("Cancela Rota"), [this] { OperacaoRoteirizadorCancelaRotas(vIdApi, Layout()); }, false, true);
}

void TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorRetorno(double idApi, const QString& integracao)
{
    if (ValidaParametrizacao(idApi, integracao) && Autenticacao(idApi, QStringLiteral("Authenticate")))
        obterRotas(idApi, QStringLiteral("obterRotas"));
}

void TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorCancelaRotas(double idApi, const QString& integracao)
{
    if (ValidaParametrizacao(idApi, integracao) && Autenticacao(idApi, QStringLiteral("Authenticate")))
        cancelarRota(idApi, QStringLiteral("cancelarRota"));
}

int TF_IntegracaoMonitoramentoViagens::BuscarVeiculoPlaca(const QString& placa, double empresa, double romaneio)
{
    // Hyphens and blanks do not count on either side.
    const ListaDados veiculos = LeLinhas(
        Db(),
        QStringLiteral("SELECT E.CODIGO_EQUIPAMENTO FROM VORNA_FRO.EQUIPAMENTO E WHERE E.ATIVO_INATIVO = 'A' AND "
                       "REPLACE(REPLACE(E.NUMERO_PLACA, '-', ''), ' ', '') = REPLACE(REPLACE(:placa, '-', ''), ' ', '') "
                       "ORDER BY E.CODIGO_EQUIPAMENTO"),
        {{QStringLiteral("placa"), placa}});
    if (!veiculos.empty())
        return veiculos.front().value(QStringLiteral("CODIGO_EQUIPAMENTO")).toInt();
    payments::Executa(
        Db(),
        QStringLiteral("INSERT INTO VORNA_VEN.RETORNO_ROTEIRIZADOR_INCONSIS (ID_INCONSISTENCIA, SEQUENCIAL_ROMANEIO, "
                       "DESCRICAO_INCONSISTENCIA, CODIGO_EMPRESA, DATA_IMPORTACAO, SEQUENCIAL_PEDIDO, PLACA) VALUES "
                       "(VORNA_VEN.SQ_RETORNO_ROTEIRIZADOR_INCON.NEXTVAL, :romaneio, 'Veículo não cadastrado.', :empresa, "
                       "SYSDATE, 0, :placa)"),
        {{QStringLiteral("romaneio"), romaneio}, {QStringLiteral("empresa"), empresa}, {QStringLiteral("placa"), placa}});
    exibirLog(QStringLiteral("Atenção! Veículo não cadastrado, verifique no console de integração"), Qt::red);
    Abort();
}

// The routes planned from the last import (the resource's pointer) to a day
// past the server's clock.
QString TF_IntegracaoMonitoramentoViagens::EnderecoRotas()
{
    QDateTime inicio = Q_ParametrosIntegracao.value(QStringLiteral("PONTEIRO_INTEGRACAO")).toDateTime();
    if (!inicio.isValid())
        inicio = QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    const std::vector<QVariant> agora = payments::Linha(Db(), QStringLiteral("SELECT SYSDATE FROM DUAL"));
    const QDateTime servidor = agora.empty() ? QDateTime::currentDateTime() : agora.front().toDateTime();
    return Endereco() + QStringLiteral("pDataInicial=") + QString::fromStdString(IsoRota(inicio)) +
           QStringLiteral("&pDataFinal=") + QString::fromStdString(IsoRota(servidor.addDays(1)));
}

void TF_IntegracaoMonitoramentoViagens::InsereRomaneioDaRota(const RotaRavex& rota, double idRetorno,
                                                             const QString& usuario, int veiculo)
{
    payments::Executa(
        Db(),
        QStringLiteral(
            "INSERT INTO VORNA_VEN.ROMANEIO (ID_INTEGRACAO_RAVEX, ID_RETORNO_ROTEIRIZADOR, SEQUENCIAL_ROMANEIO, "
            "CODIGO_EMPRESA, EXPORTACAO, TIPO_TRANSPORTE, EXPEDIDO, LIBERADO, VALOR_FRETE, LOCAL_EXPEDICAO, "
            "POSSUI_ROMANEIO_TRANSBORDO, CODIGO_MODALIDADE_FRETE, FRETE, DATA, DATA_SAIDA, KM_FINAL, "
            "KM_TOTAL_VIAGEM_ROTEIRIZACAO, KM_INICIAL, VALE, SOBRA, EM_EXPEDICAO, IMPRESSO_FATURAMENTO, "
            "IMPRESSO_ESTOQUE, NAO_POSSUI_BO, NAO_POSSUI_CHEQUE, PAGAR_DESCARGA, PAGAR_ENTREGA, "
            "DESPESA_ADICIONAL_FRETE, EXPEDICAO_PALM, VALOR_PEDAGIO, USUARIO_VISTO, CODIGO_VEICULO) VALUES "
            "(:rota, :retorno, :romaneio, :empresa, 0, 'PR', 1, 1, 0, 'L', 0, :frete, 'E', SYSDATE, SYSDATE, "
            ":km, :km, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, :usuario, :veiculo)"),
        {{QStringLiteral("rota"), rota.id},
         {QStringLiteral("retorno"), idRetorno},
         {QStringLiteral("romaneio"), vSequencialRomaneio},
         {QStringLiteral("empresa"), vCodigoEmpresa},
         {QStringLiteral("frete"), vFretePadrao.trimmed().isEmpty() ? QStringLiteral("0") : vFretePadrao.trimmed()},
         {QStringLiteral("km"), rota.km},
         {QStringLiteral("usuario"), usuario},
         {QStringLiteral("veiculo"), veiculo}});
}

// One route: skipped when an earlier run made its load list; else its
// return, load list and stops in one transaction, all or nothing.
TF_IntegracaoMonitoramentoViagens::ResultadoRota
TF_IntegracaoMonitoramentoViagens::ImportaRota(double idApi, const RotaRavex& rota, const QString& usuario)
{
    exibirLog(QStringLiteral("Iniciando Roteirização"));
    if (!LeLinhas(Db(), QStringLiteral("SELECT 1 X FROM VORNA_VEN.ROMANEIO WHERE ID_INTEGRACAO_RAVEX = :id"),
                  {{QStringLiteral("id"), rota.id}})
             .empty()) {
        exibirLog(QStringLiteral("Rota ") + rota.id + QStringLiteral(" já importada"), CorDestaque());
        return ResultadoRota::JaImportada;
    }
    vSequencialRomaneio = Sequence(QStringLiteral("VORNA_VEN.SQ_ROMANEIO"));
    const int veiculo = BuscarVeiculoPlaca(rota.placa, vCodigoEmpresa, vSequencialRomaneio);
    vIdRota = rota.id;
    exibirLog(QStringLiteral("Rota ") + vIdRota, Qt::blue);

    Db().StartTransaction();
    adiaLog_ = true;
    bool linkado = false;
    try {
        const double idRetorno = Sequence(QStringLiteral("VORNA_VEN.SQ_RETORNO_ROTEIRIZADOR"));
        payments::Executa(Db(),
                          QStringLiteral("INSERT INTO VORNA_VEN.RETORNO_ROTEIRIZADOR (ID_RETORNO_ROTEIRIZADOR, CODIGO_EMPRESA, "
                                         "DATA_IMPORTACAO, NOME_ARQUIVO, SITUACAO) VALUES (:id, :empresa, SYSDATE, "
                                         "'Retorno Integração RAVEX', 'F')"),
                          {{QStringLiteral("id"), idRetorno}, {QStringLiteral("empresa"), vCodigoEmpresa}});
        InsereRomaneioDaRota(rota, idRetorno, usuario, veiculo);
        linkado = obterItensRota(idApi, QStringLiteral("obterItensRota"), rota.placa, idRetorno);
    } catch (...) {
        Db().Rollback();
        GravaLogsAdiados();
        throw;
    }
    if (!linkado) {
        // A refused stop discards the whole route and ends the run red.
        Db().Rollback();
        GravaLogsAdiados();
        exibirLog(QStringLiteral("Rota ") + vIdRota + QStringLiteral(" não importada: pedido recusado"), Qt::red);
        return ResultadoRota::Recusada;
    }
    Db().Commit();
    GravaLogsAdiados();
    return ResultadoRota::Importada;
}

void TF_IntegracaoMonitoramentoViagens::AvancaPonteiroRotas(const QVariant& idRecurso)
{
    payments::Executa(Db(),
                      QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :agora "
                                     "WHERE ID_INTEGRACAO_RECURSO = :recurso"),
                      {{QStringLiteral("agora"), QDateTime::currentDateTime()}, {QStringLiteral("recurso"), idRecurso}});
}

namespace {

TF_IntegracaoMonitoramentoViagens::RotaRavex LeRota(const json& rota)
{
    TF_IntegracaoMonitoramentoViagens::RotaRavex r;
    r.id = rota.contains("id") ? TextoJson(rota["id"]) : QString();
    r.placa = rota.contains("veiculo") && rota["veiculo"].is_object() && rota["veiculo"].contains("Placa")
                  ? TextoJson(rota["veiculo"]["Placa"])
                  : QString();
    r.km = (rota.contains("distanciaAjustadaemMetros") ? NumeroJson(rota["distanciaAjustadaemMetros"]) : 0) / 1000.0;
    return r;
}

} // namespace

bool TF_IntegracaoMonitoramentoViagens::obterRotas(double idApi, const QString& recurso)
{
    exibirLog(QStringLiteral("Localizando Rotas"));
    if (!VerificaRecurso(idApi, recurso, recurso))
        Abort();
    const QVariant idRecurso = Q_ParametrosIntegracao.value(QStringLiteral("ID_INTEGRACAO_RECURSO"));
    const QString endereco = EnderecoRotas();
    try {
        const ClienteRest::Resposta resposta = Executa("GET", endereco, "{}");
        const QString primeiroId = BuscaCampoJson(resposta.Texto(), QStringLiteral("id"));
        if (!SucessoRavex(resposta.status, resposta.corpo)) {
            GravaLogIntegracao(recurso, 0, idApi, resposta.status == 200 ? 999 : resposta.status, primeiroId,
                               QStringLiteral("{}"), resposta.Texto(), QStringLiteral("Rotas Pendente"));
            Abort();
        }
        vStatusCode = 200;
        const json documento = ObjetoRavex(resposta.corpo);
        const json rotas = documento.contains("data") && documento["data"].is_array() ? documento["data"] : json::array();
        QString resumo;
        if (rotas.empty()) {
            exibirLog(QStringLiteral("Nenhuma Roteirização Disponível..."), CorDestaque());
            resumo = QStringLiteral("Roteirização id: ") + vIdRota + QStringLiteral(" concluída...");
        } else {
            exibirLog(QStringLiteral("Rotas Localizadas"));
            const QString usuario = payments::Linha(Db(), QStringLiteral("SELECT USER FROM DUAL")).front().toString();
            for (const json& rota : rotas) {
                const ResultadoRota resultado = ImportaRota(idApi, LeRota(rota), usuario);
                if (resultado == ResultadoRota::JaImportada)
                    continue;
                if (resultado == ResultadoRota::Recusada)
                    return false;
                resumo = QStringLiteral("Roteirização id: ") + vIdRota + QStringLiteral(" concluída...");
                exibirLog(resumo, Qt::darkGreen);
            }
            AvancaPonteiroRotas(idRecurso);
        }
        GravaLogIntegracao(recurso, 0, idApi, resposta.status, primeiroId, QStringLiteral("{}"), resposta.Texto(), resumo);
        return true;
    } catch (const std::exception&) {
        if (Db().InTransaction())
            Db().Rollback();
        GravaLogsAdiados();
        Pendente(Rest().Ultima().status, QStringLiteral("obterRotas"), QStringLiteral("{}"),
                 QStringLiteral("Atualização de Rotas Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha na Atualização de Rotas"), Qt::red);
        Abort();
    }
}

namespace {

// Why a stop's order cannot join the route's load list; empty when it can.
QString RecusaPedidoDaRota(data::Database& db, const ListaDados& doPedido, int empresa)
{
    if (doPedido.empty())
        return QStringLiteral("Pedido não é da empresa corrente");
    if (!LeLinhas(db, QStringLiteral("SELECT 1 X FROM VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = :r AND CODIGO_EMPRESA = :e"),
                  {{QStringLiteral("r"), doPedido.front().value(QStringLiteral("SEQUENCIAL_ROMANEIO"))},
                   {QStringLiteral("e"), empresa}})
             .empty())
        return QStringLiteral("Pedido já está vinculado a um romaneio");
    return {};
}

// The stop as the routing returned it, and the order in the load list at
// its loading position.
struct ParadaDaRota {
    double idRetorno = 0;
    int empresa = 0;
    QString placa;
    double sequencia = 0;
    double pedido = 0;
    double romaneio = 0;
    QString usuario;
    int posicao = 0;
};

void VinculaPedidoDaRota(data::Database& db, const ParadaDaRota& p)
{
    payments::Executa(db,
                      QStringLiteral("INSERT INTO VORNA_VEN.RETORNO_ROTEIRIZADOR_PEDIDO (ID_RETORNO_ROTEIRIZADOR_PEDIDO, "
                                     "ID_RETORNO_ROTEIRIZADOR, CODIGO_EMPRESA, PLACA, ORDEM_CARREGAMENTO, SEQUENCIAL_PEDIDO) VALUES "
                                     "(VORNA_VEN.SQ_RETORNO_ROTEIRIZADOR_PEDIDO.NEXTVAL, :retorno, :empresa, :placa, :sequencia, :pedido)"),
                      {{QStringLiteral("retorno"), p.idRetorno}, {QStringLiteral("empresa"), p.empresa},
                       {QStringLiteral("placa"), p.placa}, {QStringLiteral("sequencia"), p.sequencia},
                       {QStringLiteral("pedido"), p.pedido}});
    payments::Executa(db,
                      QStringLiteral("UPDATE VORNA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = :romaneio, USUARIO_INCLUSAO_ROMANEIO = :usuario, "
                                     "DATA_INCLUSAO_ROMANEIO = SYSDATE, ORDEM_CARREGAMENTO = :posicao WHERE SEQUENCIAL_PEDIDO = :pedido"),
                      {{QStringLiteral("romaneio"), p.romaneio}, {QStringLiteral("usuario"), p.usuario},
                       {QStringLiteral("posicao"), p.posicao}, {QStringLiteral("pedido"), p.pedido}});
}

} // namespace

bool TF_IntegracaoMonitoramentoViagens::obterItensRota(double idApi, const QString& recurso, const QString& placa,
                                                       double idRetorno)
{
    exibirLog(QStringLiteral("Localizando Ítens Rotas..."));
    if (!VerificaRecurso(idApi, recurso, recurso))
        Abort();
    const QString endereco = SubstituiMarcador(Endereco(), QStringLiteral(":id_rota"), vIdRota);
    ClienteRest::Resposta resposta;
    try {
        resposta = Executa("GET", endereco, "{}");
        if (!SucessoRavex(resposta.status, resposta.corpo))
            throw std::runtime_error("paradas recusadas");
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, recurso, QStringLiteral("{}"), QStringLiteral("Atualização de Ítens Rotas Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha na Atualização de Ítens Rotas - ") + Rest().Ultima().Texto() +
                      QStringLiteral(", verifique no console de integração"),
                  Qt::red);
        throw;
    }
    vStatusCode = 200;
    const json documento = ObjetoRavex(resposta.corpo);
    const json paradas = documento.contains("data") && documento["data"].is_array() ? documento["data"] : json::array();
    const QString primeiroId = BuscaCampoJson(resposta.Texto(), QStringLiteral("id"));
    const int n = int(paradas.size());
    const QString usuario = payments::Linha(Db(), QStringLiteral("SELECT USER FROM DUAL")).front().toString();
    for (int i = 0; i < n; ++i) {
        const json& parada = paradas[size_t(i)];
        const double pedido = parada.contains("pedido") && parada["pedido"].is_object() && parada["pedido"].contains("numero")
                                  ? NumeroJson(parada["pedido"]["numero"])
                                  : 0;
        const double sequencia = parada.contains("sequencia") ? NumeroJson(parada["sequencia"]) : 0;
        const int posicao = n - i;
        const ListaDados doPedido = LeLinhas(
            Db(), QStringLiteral("SELECT SEQUENCIAL_ROMANEIO, SITUACAO FROM VORNA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :p AND CODIGO_EMPRESA = :e"),
            {{QStringLiteral("p"), pedido}, {QStringLiteral("e"), vCodigoEmpresa}});
        const QString recusa = RecusaPedidoDaRota(Db(), doPedido, vCodigoEmpresa);
        if (!recusa.isEmpty()) {
            exibirLog(recusa, Qt::red);
            GravaLogIntegracao(recurso, 0, idApi, 999, primeiroId, QStringLiteral("{}"), resposta.Texto(),
                               QStringLiteral("Atualização de Ítens Rotas Pendente"));
            return false;
        }
        const QString situacao = doPedido.front().value(QStringLiteral("SITUACAO")).toString();
        if (situacao == u"C" || situacao == u"R") {
            const QString texto = QStringLiteral("O Pedido ") + FloatToStr(pedido) + QStringLiteral(" está cancelado e não será vinculado ao Romaneio ") +
                                  FloatToStr(vSequencialRomaneio);
            exibirLog(texto, Qt::red);
            GravaLogIntegracao(recurso, 0, idApi, 999, primeiroId, QStringLiteral("{}"), resposta.Texto(), texto);
            continue;
        }
        VinculaPedidoDaRota(Db(), {idRetorno, vCodigoEmpresa, placa, sequencia, pedido, vSequencialRomaneio, usuario, posicao});
        GravaLogIntegracao(recurso, 0, idApi, 200, primeiroId, QStringLiteral("{}"), resposta.Texto(),
                           QStringLiteral("Atualização de Ítens Rotas Concluído"));
    }
    return true;
}

namespace {

// The PUT both cancel steps make for the route; the answer when Ravex accepted it.
ClienteRest::Resposta CancelaNaRavex(TF_IntegracaoMonitoramentoViagens& f, double idApi, const QString& recurso,
                                     const QString& inicio)
{
    f.exibirLog(inicio);
    if (!f.VerificaRecurso(idApi, recurso, recurso))
        Abort();
    const QString endereco =
        SubstituiMarcador(f.Endereco(), QStringLiteral(":roteiro_integracao_ravex"), FloatToStr(f.vidRetornoRoteirizador));
    const ClienteRest::Resposta resposta = f.Executa("PUT", endereco, "{}");
    if (!SucessoRavex(resposta.status, resposta.corpo))
        throw std::runtime_error("cancelamento recusado");
    f.vStatusCode = 200;
    return resposta;
}

} // namespace

bool TF_IntegracaoMonitoramentoViagens::cancelarRota(double idApi, const QString& recurso)
{
    const QString rota = FloatToStr(vidRetornoRoteirizador);
    try {
        const ClienteRest::Resposta resposta = CancelaNaRavex(*this, idApi, recurso, QStringLiteral("Cancelando Rota..."));
        if (cancelarPedido(idApi, QStringLiteral("cancelarPedido")))
            GravaLogIntegracao(recurso, 0, idApi, 200, rota, QStringLiteral("{}"), resposta.Texto(),
                               BuscaCampoJson(resposta.Texto(), QStringLiteral("data")));
        return true;
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, QStringLiteral("cancelarRota"), QStringLiteral("{}"),
                 QStringLiteral("Cancelamento da Roteirização Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha no Cancelamento da Roteirização - ") + Rest().Ultima().Texto() +
                      QStringLiteral(", verifique no console de integração"),
                  Qt::red);
        Abort();
    }
}

bool TF_IntegracaoMonitoramentoViagens::cancelarPedido(double idApi, const QString& recurso)
{
    try {
        const ClienteRest::Resposta resposta = CancelaNaRavex(*this, idApi, recurso, QStringLiteral("Cancelando Pedidos..."));
        exibirLog(QStringLiteral("Roteirização Cancelada com sucesso..."), Qt::darkGreen);
        GravaLogIntegracao(recurso, 0, idApi, 200, FloatToStr(vidRetornoRoteirizador), QStringLiteral("{}"), resposta.Texto(),
                           BuscaCampoJson(resposta.Texto(), QStringLiteral("data")));
        return true;
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, recurso, QStringLiteral("{}"), QStringLiteral("Cancelamento da Roteirização Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha no Cancelamento dos Pedidos da Roteirização - ") + Rest().Ultima().Texto(), Qt::red);
        Abort();
    }
}

} // namespace ne::logistics
