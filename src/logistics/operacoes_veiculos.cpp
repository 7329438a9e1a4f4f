// Ravex vehicles: the fleet type, the owner as a carrier and the vehicle the
// routing form chose, published so that Ravex can plan with them.
#include "logistics/monitoramento_viagens.h"
#include "logistics/ravex_campos.h"

#include "payments/integracao_rest.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace ne::logistics {
namespace {

using json = nlohmann::ordered_json;

const char* kSqlTipoVeiculo = R"(SELECT P.CNPJ_CPF, P.ID_INTEGRACAO_RAVEX TRANSPORTADORID, T.ID_INTEGRACAO_RAVEX TIPOVEICULOID,
       T.ID_INTEGRACAO_RAVEX, E.NUMERO_PATRIMONIO FROTA, E.NUMERO_PLACA, T.CAPACIDADE_M3 PESO, T.CAPACIDADE_KG CUBAGEM,
       (SELECT MAX(E2.TARA_KG) FROM VORNA_FRO.EQUIPAMENTO E2 WHERE E2.CODIGO_TIPO = E.CODIGO_TIPO) TARA,
       E.CODIGO_TIPO, T.DESCRICAO NOME, P.CODIGO_PROPRIETARIO
  FROM VORNA_FRO.EQUIPAMENTO E
  LEFT JOIN VORNA_FRO.TIPO_FROTA T ON T.CODIGO_TIPO = E.CODIGO_TIPO
  LEFT JOIN VORNA_FRO.PROPRIETARIO P ON P.CODIGO_PROPRIETARIO = E.CODIGO_PROPRIETARIO
 WHERE E.CODIGO_EQUIPAMENTO = :codigo_equipamento)";

const char* kSqlVeiculo = R"(SELECT P.ID_INTEGRACAO_RAVEX TRANSPORTADORID, T.ID_INTEGRACAO_RAVEX TIPOVEICULOID,
       E.NUMERO_PATRIMONIO FROTA, E.NUMERO_PLACA PLACA, T.CAPACIDADE_M3 PESO, T.CAPACIDADE_KG CUBAGEM, E.TARA_KG TARA,
       DECODE(E.TIPO_RODADO, '02', '2', '05', '2', '3') TIPO_RODADO, P.ID_INTEGRACAO_RAVEX, P.CODIGO_PROPRIETARIO,
       P.CNPJ_CPF, E.CODIGO_EQUIPAMENTO, E.ID_INTEGRACAO_RAVEX EQUIPAMENTOID
  FROM VORNA_FRO.EQUIPAMENTO E
  LEFT JOIN VORNA_FRO.TIPO_FROTA T ON T.CODIGO_TIPO = E.CODIGO_TIPO
  LEFT JOIN VORNA_FRO.PROPRIETARIO P ON P.CODIGO_PROPRIETARIO = E.CODIGO_PROPRIETARIO
 WHERE E.CODIGO_EQUIPAMENTO = :codigo_equipamento)";

} // namespace

void TF_IntegracaoMonitoramentoViagens::btnEnviaCargaClick()
{
    // A 404 here shows the error's own message.
    ExecutaBotao(QStringLiteral("Envia Carga"), [this] { OperacaoEnviaCarga(vIdApi, Layout()); }, true, false);
}

void TF_IntegracaoMonitoramentoViagens::OperacaoEnviaCarga(double idApi, const QString& integracao)
{
    if (!ValidaParametrizacao(idApi, integracao) || !Autenticacao(idApi, QStringLiteral("Authenticate")))
        return;
    const QVariantMap chave{{QStringLiteral("codigo_equipamento"), vVeiculo}};
    const ListaDados tipo = LeLinhas(Db(), QString::fromUtf8(kSqlTipoVeiculo), chave);
    Q_TipoVeiculo = tipo.empty() ? LinhaDados{} : tipo.front();
    if (CampoTexto(Q_TipoVeiculo, "ID_INTEGRACAO_RAVEX").isEmpty() && !enviarTipoVeiculo(idApi, QStringLiteral("enviarTipoVeiculo")))
        return;
    const ListaDados veiculo = LeLinhas(Db(), QString::fromUtf8(kSqlVeiculo), chave);
    Q_Veiculo = veiculo.empty() ? LinhaDados{} : veiculo.front();
    vExisteTransportadora = false;
    if (!CampoTexto(Q_TipoVeiculo, "CNPJ_CPF").isEmpty()) {
        if (!localizarTransportadora(idApi, QStringLiteral("localizarTransportadora")))
            return;
        if (!vExisteTransportadora)
            exibirLog(QStringLiteral("Transportadora não localizada"), CorDestaque());
    }
    if (!vExisteTransportadora && CampoTexto(Q_Veiculo, "EQUIPAMENTOID").isEmpty())
        enviarVeiculoRavex(idApi, QStringLiteral("enviarVeiculo"));
}

bool TF_IntegracaoMonitoramentoViagens::enviarTipoVeiculo(double idApi, const QString& recurso)
{
    exibirLog(QStringLiteral("Enviando Tipo Veículo..."));
    if (!VerificaRecurso(idApi, recurso, recurso))
        Abort();
    const LinhaDados& t = Q_TipoVeiculo;
    const json corpo{{"nome", CampoTexto(t, "NOME").toStdString()},     {"peso", CampoTexto(t, "PESO").toStdString()},
                     {"cubagem", CampoTexto(t, "CUBAGEM").toStdString()}, {"tara", CampoTexto(t, "TARA").toStdString()},
                     {"descricao", ""},                                  {"ehCavalo", false}};
    const QString envio = QString::fromStdString(corpo.dump());
    try {
        const ClienteRest::Resposta resposta = Executa("POST", Endereco(), envio.toUtf8());
        if (!AceitoRavex(resposta))
            throw std::runtime_error("tipo recusado");
        vStatusCode = resposta.status;
        payments::Executa(Db(), QStringLiteral("UPDATE VORNA_FRO.TIPO_FROTA SET ID_INTEGRACAO_RAVEX = :id WHERE CODIGO_TIPO = :tipo"),
                          {{QStringLiteral("id"), BuscaCampoJson(resposta.Texto(), QStringLiteral("data"))},
                           {QStringLiteral("tipo"), t.value(QStringLiteral("CODIGO_TIPO"))}});
        exibirLog(QStringLiteral("Tipo Veículo enviado com sucesso..."), Qt::darkGreen);
        GravaLogIntegracao(recurso, 0, idApi, resposta.status, CampoTexto(t, "CODIGO_TIPO"), envio, resposta.Texto(),
                           QStringLiteral("Envio de Tipo Veículo Concluído"));
        return true;
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, recurso, envio, QStringLiteral("Envio de Tipo Veículo Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha no Envio do Tipo Veículo - ") + Rest().Ultima().Texto() +
                      QStringLiteral(", verifique no console de integração"),
                  Qt::red);
        Abort();
    }
}

bool TF_IntegracaoMonitoramentoViagens::localizarTransportadora(double idApi, const QString& recurso)
{
    exibirLog(QStringLiteral("Localizando Transportadora..."));
    if (!VerificaRecurso(idApi, recurso, recurso))
        Abort();
    const QString endereco = Endereco() + SegmentoUrl(CampoTexto(Q_TipoVeiculo, "CNPJ_CPF"));
    try {
        const ClienteRest::Resposta resposta = Executa("GET", endereco, "{}");
        if (!AceitoRavex(resposta)) {
            vExisteTransportadora = false;
            return true;
        }
        vStatusCode = resposta.status;
        vExisteTransportadora = true;
        const QString id = BuscaCampoJson(resposta.Texto(), QStringLiteral("id"));
        payments::Executa(Db(), QStringLiteral("UPDATE VORNA_FRO.PROPRIETARIO SET ID_INTEGRACAO_RAVEX = :id WHERE CODIGO_PROPRIETARIO = :p"),
                          {{QStringLiteral("id"), id}, {QStringLiteral("p"), Q_Veiculo.value(QStringLiteral("CODIGO_PROPRIETARIO"))}});
        exibirLog(QStringLiteral("Atualização Transportadora enviado com sucesso..."), Qt::darkGreen);
        GravaLogIntegracao(recurso, 0, idApi, resposta.status, CampoTexto(Q_Veiculo, "CODIGO_PROPRIETARIO"),
                           QStringLiteral("{}"), resposta.Texto(), id);
        return true;
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, recurso, QStringLiteral("{}"), QStringLiteral("Consulta de Transportadora Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha na Consulta da Transportadora - ") + Rest().Ultima().Texto() +
                      QStringLiteral(", verifique no console de integração"),
                  Qt::red);
        Abort();
    }
}

bool TF_IntegracaoMonitoramentoViagens::enviarVeiculoRavex(double idApi, const QString& recurso)
{
    exibirLog(QStringLiteral("Enviando Veículo"));
    if (!VerificaRecurso(idApi, recurso, recurso))
        Abort();
    const LinhaDados& v = Q_Veiculo;
    const json corpo{{"transportadoraId", CampoTexto(v, "TRANSPORTADORID").toStdString()},
                     {"tipoVeiculoId", CampoTexto(v, "TIPOVEICULOID").toStdString()},
                     {"frota", CampoTexto(v, "FROTA").toStdString()},
                     {"placa", CampoTexto(v, "PLACA").toStdString()},
                     {"peso", TextoDecimal(CampoTexto(v, "PESO")).toStdString()},
                     {"cubagem", CampoTexto(v, "CUBAGEM").toStdString()},
                     {"tara", TextoDecimal(CampoTexto(v, "TARA")).toStdString()},
                     {"eixos", CampoTexto(v, "TIPO_RODADO").toStdString()},
                     {"spot", false},
                     {"estrangeiro", false}};
    const QString envio = QString::fromStdString(corpo.dump());
    try {
        const ClienteRest::Resposta resposta = Executa("POST", Endereco(), envio.toUtf8());
        if (!AceitoRavex(resposta))
            throw std::runtime_error("veículo recusado");
        GuardaVeiculoRavex(resposta, idApi, recurso, envio);
        return true;
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, recurso, envio, QStringLiteral("Envio de Veículo Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha no Envio do Veículo - ") + Rest().Ultima().Texto() +
                      QStringLiteral(", verifique no console de integração"),
                  Qt::red);
        Abort();
    }
}

// Ravex's id of a vehicle it took, kept on the equipment and logged.
void TF_IntegracaoMonitoramentoViagens::GuardaVeiculoRavex(const ClienteRest::Resposta& resposta, double idApi,
                                                         const QString& recurso, const QString& envio)
{
    const LinhaDados& v = Q_Veiculo;
    vStatusCode = resposta.status;
    const QString id = BuscaCampoJson(resposta.Texto(), QStringLiteral("data"));
    payments::Executa(Db(), QStringLiteral("UPDATE VORNA_FRO.EQUIPAMENTO SET ID_INTEGRACAO_RAVEX = :id WHERE CODIGO_EQUIPAMENTO = :e"),
                      {{QStringLiteral("id"), id}, {QStringLiteral("e"), v.value(QStringLiteral("CODIGO_EQUIPAMENTO"))}});
    exibirLog(QStringLiteral("Veículo enviado com sucesso..."), Qt::darkGreen);
    GravaLogIntegracao(recurso, 0, idApi, resposta.status, CampoTexto(v, "CODIGO_EQUIPAMENTO"), envio, resposta.Texto(), id);
}

bool TF_IntegracaoMonitoramentoViagens::alterarVeiculoRavex(double idApi, const QString& recurso)
{
    exibirLog(QStringLiteral("Enviando Atualização Veículo..."));
    if (!VerificaRecurso(idApi, recurso, recurso))
        Abort();
    const LinhaDados& v = Q_Veiculo;
    // The update names the vehicle by its owner's Ravex id, in the address
    // and as its type.
    const QString dono = CampoTexto(v, "ID_INTEGRACAO_RAVEX");
    const json corpo{{"tipoVeiculoId", dono.toStdString()},
                     {"frota", CampoTexto(v, "FROTA").toStdString()},
                     {"peso", CampoTexto(v, "PESO").toStdString()},
                     {"cubagem", CampoTexto(v, "CUBAGEM").toStdString()},
                     {"tara", CampoTexto(v, "TARA").toStdString()},
                     {"spot", true}};
    const QString envio = QString::fromStdString(corpo.dump());
    try {
        const ClienteRest::Resposta resposta = Executa("PUT", Endereco() + SegmentoUrl(dono), envio.toUtf8());
        if (!AceitoRavex(resposta))
            throw std::runtime_error("atualização recusada");
        GuardaVeiculoRavex(resposta, idApi, recurso, envio);
        return true;
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, recurso, envio, QStringLiteral("Atualização de Veículo Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha na Atualização do Veículo - ") + Rest().Ultima().Texto() +
                      QStringLiteral(", verifique no console de integração"),
                  Qt::red);
        Abort();
    }
}

} // namespace ne::logistics
