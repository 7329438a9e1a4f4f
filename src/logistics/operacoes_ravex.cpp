// Ravex: the invoiced trip of a load list with its deliveries, invoices and
// invoice items published, looked up and cancelled. An object's Ravex id on
// its local row says it is published; the cancel clears them all.
#include "logistics/monitoramento_viagens.h"
#include "logistics/ravex_campos.h"

#include "payments/integracao_rest.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

#include <nlohmann/json.hpp>

#include <QDateTime>

#include <stdexcept>

namespace ne::logistics {
namespace {

using json = nlohmann::ordered_json;

std::string HoraIso(const QDateTime& momento)
{
    return (momento.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z').toStdString();
}

const char* kSqlViagemFaturada = R"(SELECT R.SEQUENCIAL_ROMANEIO IDENTIFICADOR,
       NVL(R.ID_VIAGEM_MONITORAMENTO, '0') ID_MONITORAMENTO, R.KM_FINAL,
       (SELECT SUM(N.PESO_BRUTO) FROM VORNA_MAT.NOTA_SAIDA N WHERE N.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO) PESO_BRUTO,
       (SELECT SUM(N.PESO_LIQUIDO) FROM VORNA_MAT.NOTA_SAIDA N WHERE N.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO) PESO_LIQUIDO,
       (SELECT SUM(N.VALOR_TOTAL) FROM VORNA_MAT.NOTA_SAIDA N WHERE N.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO) VALOR_TOTAL,
       (SELECT SUM(N.QUANTIDADE_VOLUMES) FROM VORNA_MAT.NOTA_SAIDA N WHERE N.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO) QUANTIDADE_VOLUMES,
       PA.ID_EMBARCADOR_RAVEX, PA.ID_EMPRESA_RAVEX, PR.ID_INTEGRACAO_RAVEX ID_PROPRIETARIO_RAVEX,
       E.ID_INTEGRACAO_RAVEX ID_VEICULO_RAVEX
  FROM VORNA_VEN.ROMANEIO R
  LEFT JOIN VORNA_FRO.EQUIPAMENTO E ON E.CODIGO_EQUIPAMENTO = R.CODIGO_VEICULO
  LEFT JOIN VORNA_FRO.PROPRIETARIO PR ON PR.CODIGO_PROPRIETARIO = E.CODIGO_PROPRIETARIO
  LEFT JOIN VORNA_VEN.PARAMETROS PA ON PA.CODIGO_EMPRESA = R.CODIGO_EMPRESA
 WHERE R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio
   AND (R.CODIGO_EMPRESA = :codigo_empresa OR :codigo_empresa = 0)
   AND NVL(R.TRANSBORDO_CARGA, 0) = 0
   AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_SAIDA N JOIN VORNA_MAT.NOTA_DEVOLUCAO D
                     ON D.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA
                    WHERE N.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO))";

const char* kSqlEntregas = R"(SELECT P.SEQUENCIAL_PEDIDO, P.ID_ENTREGA_MONITORAMENTO,
       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.REFE_LATITUDE, L.REFE_LATITUDE) LATITUDE,
       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.REFE_LONGITUDE, L.REFE_LONGITUDE) LONGITUDE,
       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.CIDADE, L.CIDADE) CIDADE,
       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.UF, L.UF) UF,
       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.BAIRRO, L.BAIRRO) BAIRRO,
       T.DESCRICAO TIPO_CLIENTE, C.ID_INTEGRACAO_RAVEX PONTO_REFERENCIA_ID,
       (SELECT SUM(N.PESO_BRUTO) FROM VORNA_MAT.NOTA_SAIDA N WHERE N.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) PESO_BRUTO,
       (SELECT SUM(N.PESO_LIQUIDO) FROM VORNA_MAT.NOTA_SAIDA N WHERE N.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) PESO_LIQUIDO
  FROM VORNA_VEN.PEDIDO P
  JOIN VORNA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO
  JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE
  LEFT JOIN VORNA_FIN.LOCAL_ENTREGA L ON L.ID_LOCAL_ENTREGA = P.ID_LOCAL_ENTREGA
  LEFT JOIN VORNA_FIN.TIPO_CLIENTE T ON T.ID_TIPO_CLIENTE = C.ID_TIPO_CLIENTE
 WHERE P.SEQUENCIAL_ROMANEIO = :sequencial_romaneio
   AND (R.CODIGO_EMPRESA = :codigo_empresa OR :codigo_empresa = 0)
   AND NVL(R.SITUACAO, 'A') <> 'C'
 ORDER BY NVL(P.ORDEM_CARREGAMENTO, 0) DESC, P.SEQUENCIAL_PEDIDO)";

const char* kSqlNotasFiscais = R"(SELECT NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO NUMERO, NF.SERIE,
       N.PESO_BRUTO, N.PESO_LIQUIDO, N.VALOR_TOTAL, N.QUANTIDADE_VOLUMES, N.SEQUENCIAL_NOTA_SAIDA,
       R.ID_VIAGEM_MONITORAMENTO, P.ID_ENTREGA_MONITORAMENTO NUMEROPEDIDO,
       NF.ID_INTEGRACAO_MONITORAMENTO ID_MONITORAMENTO_NOTA,
       (SELECT MIN(CT.NUMERO_CTE) FROM VORNA_FIS.CTE CT JOIN VORNA_FIS.CTE_VIAGEM_PEDIDO VP ON VP.ID_CTE = CT.ID_CTE
         WHERE VP.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA AND CT.SITUACAO = 'A') NUMERO_CTE,
       (SELECT MIN(CT.DATA_EMISSAO) FROM VORNA_FIS.CTE CT JOIN VORNA_FIS.CTE_VIAGEM_PEDIDO VP ON VP.ID_CTE = CT.ID_CTE
         WHERE VP.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA AND CT.SITUACAO = 'A') DATA_EMISSAO_CTE,
       (SELECT MIN(CT.VALOR_TOTAL_CARGA) FROM VORNA_FIS.CTE CT JOIN VORNA_FIS.CTE_VIAGEM_PEDIDO VP ON VP.ID_CTE = CT.ID_CTE
         WHERE VP.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA AND CT.SITUACAO = 'A') VALOR_CTE
  FROM VORNA_MAT.NOTA_SAIDA N
  JOIN VORNA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL
  JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO AND P.SEQUENCIAL_ROMANEIO = N.SEQUENCIAL_ROMANEIO
  JOIN VORNA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = N.SEQUENCIAL_ROMANEIO
 WHERE N.SEQUENCIAL_ROMANEIO = :sequencial_romaneio AND NF.SITUACAO = 'A'
   AND (R.CODIGO_EMPRESA = :codigo_empresa OR :codigo_empresa = 0)
   AND NVL(R.SITUACAO, 'A') <> 'C'
 ORDER BY N.SEQUENCIAL_NOTA_SAIDA)";

const char* kSqlItens = R"(SELECT I.ID_ITEM_NOTA, I.ID_INTEGRACAO_MONITORAMENTO, I.CODIGO_PRODUTO, I.DESCRICAO,
       I.UNIDADE_MEDIDA, I.VALOR_UNITARIO, I.QUANTIDADE, I.QUANTIDADE_VOLUMES, PR.PESO_BRUTO PESO_PRODUTO,
       PR.ID_INTEGRACAO_RAVEX PRODUTO_ID
  FROM VORNA_NFE.ITEM_NOTA I
  JOIN VORNA_MAT.NOTA_SAIDA N ON N.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL
  JOIN VORNA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = N.SEQUENCIAL_ROMANEIO
  LEFT JOIN VORNA_VEN.PRODUTO PR ON PR.CODIGO_PRODUTO = I.CODIGO_PRODUTO
 WHERE I.ID_NOTA_FISCAL = :id_nota_fiscal AND N.SEQUENCIAL_ROMANEIO = :sequencial_romaneio
   AND (R.CODIGO_EMPRESA = :codigo_empresa OR :codigo_empresa = 0)
 ORDER BY N.SEQUENCIAL_NOTA_SAIDA, I.ID_ITEM_NOTA)";

} // namespace

void TF_IntegracaoMonitoramentoViagens::openQuerys(const QString& processo)
{
    if (processo == u"EnviaPedidoRavex" && Layout() == u"X") {
        AbrePedidoRavex();
        return;
    }
    if (processo != u"MonitoramentoRavex")
        return;
    const QVariantMap chave{{QStringLiteral("codigo_empresa"), vCodigoEmpresa},
                            {QStringLiteral("sequencial_romaneio"), vSequencialRomaneio}};
    const ListaDados viagem = LeLinhas(Db(), QString::fromUtf8(kSqlViagemFaturada), chave);
    Q_ViagemFaturada = viagem.empty() ? LinhaDados{} : viagem.front();
    Q_Entregas = LeLinhas(Db(), QString::fromUtf8(kSqlEntregas), chave);
    int sequencia = 0;
    for (LinhaDados& entrega : Q_Entregas)
        entrega[QStringLiteral("SEQUENCIA")] = ++sequencia;
    Q_NotasFiscais = LeLinhas(Db(), QString::fromUtf8(kSqlNotasFiscais), chave);
}

namespace {

void AbreItens(TF_IntegracaoMonitoramentoViagens& f)
{
    f.Q_ItensNotasFiscais = LeLinhas(f.Db(), QString::fromUtf8(kSqlItens),
                                     {{QStringLiteral("id_nota_fiscal"), f.vSequencialNota},
                                      {QStringLiteral("sequencial_romaneio"), f.vSequencialRomaneio},
                                      {QStringLiteral("codigo_empresa"), f.vCodigoEmpresa}});
    int sequencia = 0;
    for (LinhaDados& item : f.Q_ItensNotasFiscais)
        item[QStringLiteral("SEQUENCIA")] = ++sequencia;
}

} // namespace

bool TF_IntegracaoMonitoramentoViagens::ExecutaRavexBusca(double idApi, const QString& recurso, const QString& endereco,
                                                          const QString& ok, const QString& naoEncontrado,
                                                          const QString& descricao, const QString& identificadorFalha,
                                                          const QString& textoFalha, const QString& sufixo)
{
    if (!VerificaRecurso(idApi, recurso, recurso)) {
        vErro = true;
        return false;
    }
    try {
        const ClienteRest::Resposta resposta = Executa("GET", endereco, "{}");
        if (AceitoRavex(resposta)) {
            vStatusCode = resposta.status;
            exibirLog(ok, Qt::darkGreen);
            GravaLogIntegracao(recurso, 0, idApi, resposta.status, TextoRomaneio(), QStringLiteral("{}"), resposta.Texto(), descricao);
        } else {
            exibirLog(naoEncontrado, CorDestaque());
        }
        return true;
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, recurso, QStringLiteral("{}"), identificadorFalha);
        exibirLog(textoFalha + Rest().Ultima().Texto() + sufixo, Qt::red);
        vErro = true;
        return false;
    }
}

bool TF_IntegracaoMonitoramentoViagens::localizarViagemFaturadaIdentificador(double idApi, const QString& recurso)
{
    exibirLog(QStringLiteral("Localizando Viagem Faturada"));
    return ExecutaRavexBusca(idApi, recurso, Endereco() + SegmentoUrl(CampoTexto(Q_ViagemFaturada, "IDENTIFICADOR")),
                             QStringLiteral("Viagem Faturada encontrada"), QStringLiteral("Viagem Faturada não encontrada"),
                             QStringLiteral("Localiza Viagem Faturada"), QStringLiteral("Localiza Viagem Faturada Pendente"),
                             QStringLiteral("Atenção! Falha no Localiza Viagem Faturada - "),
                             QStringLiteral(", verifique no console de integração"));
}

bool TF_IntegracaoMonitoramentoViagens::localizarEntrega(double idApi, const QString& recurso)
{
    // The address is built from the resource row the check reads first.
    if (!VerificaRecurso(idApi, recurso, recurso)) {
        vErro = true;
        return false;
    }
    QString endereco = SubstituiMarcador(Endereco(), QStringLiteral(":id_viagem_monitoramento"),
                                         CampoTexto(Q_ViagemFaturada, "ID_MONITORAMENTO"));
    LinhaDados entrega;
    for (const LinhaDados& e : Q_Entregas)
        if (e.value(QStringLiteral("SEQUENCIAL_PEDIDO")).toDouble() == vSequencialPedido)
            entrega = e;
    endereco = SubstituiMarcador(endereco, QStringLiteral(":id_integracao_ravex_pedido"), CampoTexto(entrega, "PONTO_REFERENCIA_ID"));
    return ExecutaRavexBusca(idApi, recurso, endereco, QStringLiteral("Entrega encontrada"), QStringLiteral("Entrega não encontrada"),
                             QStringLiteral("Localiza Entrega"), QStringLiteral("Localiza Entrega Pendente"),
                             QStringLiteral("Atenção! Falha no Localiza Entrega - "),
                             QStringLiteral(", verifique no console de integração"));
}

namespace {

// The load list as the trip the tracking plans, from today to tomorrow.
json CorpoViagemRavex(const LinhaDados& v, const QDateTime& inicio)
{
    json corpo;
    corpo["identificador"] = RvTexto(v, "IDENTIFICADOR");
    corpo["estimativaInicio"] = HoraIso(inicio);
    corpo["estimativaFim"] = HoraIso(inicio.addDays(1));
    corpo["temperaturaMinima"] = "0";
    corpo["temperaturaMaxima"] = "0";
    corpo["produto"] = "";
    corpo["observacoes"] = "";
    corpo["tipo"] = "DIS";
    corpo["pesoBrutoTotal"] = RvDecimal(v, "PESO_BRUTO");
    corpo["pesoLiquidoTotal"] = RvDecimal(v, "PESO_LIQUIDO");
    corpo["valor"] = RvDecimal(v, "VALOR_TOTAL");
    corpo["numeroOrdemCarregamento"] = "";
    corpo["kmEstimado"] = RvTexto(v, "KM_FINAL");
    corpo["quantidadeCaixas"] = RvTexto(v, "QUANTIDADE_VOLUMES");
    corpo["possuiOrdemEspecial"] = false;
    corpo["divisaoEmpresarial"] = "0";
    corpo["computarIndicador"] = true;
    corpo["origemId"] = "0";
    corpo["destinoId"] = "0";
    corpo["tabelaFreteId"] = "0";
    corpo["motoristaId"] = "0";
    corpo["embarcadorId"] = RvTexto(v, "ID_EMBARCADOR_RAVEX");
    corpo["unidadeId"] = RvTexto(v, "ID_EMPRESA_RAVEX");
    corpo["cooperativaId"] = RvTexto(v, "ID_PROPRIETARIO_RAVEX");
    corpo["transportadoraId"] = RvTexto(v, "ID_PROPRIETARIO_RAVEX");
    corpo["veiculoId"] = RvTexto(v, "ID_VEICULO_RAVEX");
    corpo["viagemPlanejadaId"] = "0";
    corpo["projetoId"] = "0";
    return corpo;
}

} // namespace

bool TF_IntegracaoMonitoramentoViagens::enviarViagemFaturada(double idApi, const QString& recurso)
{
    exibirLog(QStringLiteral("Enviando Viagem Faturada"));
    if (!VerificaRecurso(idApi, recurso, recurso)) {
        vErro = true;
        return false;
    }
    const LinhaDados& v = Q_ViagemFaturada;
    const std::vector<QVariant> agora = payments::Linha(Db(), QStringLiteral("SELECT SYSDATE FROM DUAL"));
    const QDateTime inicio = agora.empty() ? QDateTime::currentDateTime() : agora.front().toDateTime();
    const json corpo = CorpoViagemRavex(v, inicio);
    const QString envio = QString::fromStdString(corpo.dump());
    try {
        const ClienteRest::Resposta resposta = Executa("POST", Endereco(), envio.toUtf8());
        if (!AceitoRavex(resposta)) {
            exibirLog(resposta.Texto(), Qt::red);
            vErro = true;
            GravaLogIntegracao(recurso, 0, idApi, resposta.status == 200 ? 999 : resposta.status, TextoRomaneio(), envio,
                               resposta.Texto(), QStringLiteral("Envio de Viagem Faturada Recusado"));
            return true;
        }
        vStatusCode = resposta.status;
        AtualizaRomaneio(QStringLiteral("ID_VIAGEM_MONITORAMENTO"), BuscaCampoJson(resposta.Texto(), QStringLiteral("data")));
        exibirLog(QStringLiteral("Viagem Faturada enviada com sucesso"), Qt::darkGreen);
        GravaLogIntegracao(recurso, 0, idApi, resposta.status, QString(), envio, resposta.Texto(),
                           QStringLiteral("Confirmação de Envio de Viagem Faturada Concluído"));
        return true;
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, recurso, envio, QStringLiteral("Envio de Viagem Faturada Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha no Envio de Viagem Faturada - ") + Rest().Ultima().Texto() +
                      QStringLiteral(", verique no console de integração"),
                  Qt::red);
        vErro = true;
        return false;
    }
}

bool TF_IntegracaoMonitoramentoViagens::enviarEntrega(double idApi, const QString& recurso)
{
    if (!VerificaRecurso(idApi, recurso, recurso)) {
        vErro = true;
        return false;
    }
    LinhaDados e;
    for (const LinhaDados& entrega : Q_Entregas)
        if (entrega.value(QStringLiteral("SEQUENCIAL_PEDIDO")).toDouble() == vSequencialPedido)
            e = entrega;
    json corpo;
    corpo["sequencia"] = RvTexto(e, "SEQUENCIA");
    corpo["quantidadeEstimadaNotasFiscais"] = "1";
    corpo["latitude"] = RvTexto(e, "LATITUDE");
    corpo["longitude"] = RvTexto(e, "LONGITUDE");
    corpo["dataEstimadaInicioEntrega"] = nullptr;
    corpo["dataEstimadaFimEntrega"] = nullptr;
    corpo["pesoBruto"] = RvDecimal(e, "PESO_BRUTO");
    corpo["pesoLiquido"] = RvDecimal(e, "PESO_LIQUIDO");
    corpo["cubagem"] = 0;
    corpo["tipoCliente"] = RvTexto(e, "TIPO_CLIENTE");
    corpo["cidade"] = RvTexto(e, "CIDADE") + "/" + RvTexto(e, "UF");
    corpo["bairro"] = RvTexto(e, "BAIRRO");
    corpo["pontoReferenciaId"] = RvTexto(e, "PONTO_REFERENCIA_ID");
    corpo["agendamentoDataHora"] = nullptr;
    const QString envio = QString::fromStdString(corpo.dump());
    const QString endereco = SubstituiMarcador(Endereco(), QStringLiteral(":id_viagem_monitoramento"),
                                               CampoTexto(Q_ViagemFaturada, "ID_MONITORAMENTO"));
    const QString chave = FloatToStr(vSequencialPedido);
    try {
        const ClienteRest::Resposta resposta = Executa("POST", endereco, envio.toUtf8());
        if (!AceitoRavex(resposta)) {
            exibirLog(resposta.Texto(), Qt::red);
            vErro = true;
            GravaLogIntegracao(recurso, 0, idApi, resposta.status == 200 ? 999 : resposta.status, chave, envio,
                               resposta.Texto(), QStringLiteral("Envio de Entrega Recusado"));
            return true;
        }
        vStatusCode = resposta.status;
        payments::Executa(Db(), QStringLiteral("UPDATE VORNA_VEN.PEDIDO SET ID_ENTREGA_MONITORAMENTO = :id WHERE SEQUENCIAL_PEDIDO = :pedido"),
                          {{QStringLiteral("id"), BuscaCampoJson(resposta.Texto(), QStringLiteral("data"))},
                           {QStringLiteral("pedido"), vSequencialPedido}});
        exibirLog(QStringLiteral("Entrega enviada com sucesso"), Qt::darkGreen);
        GravaLogIntegracao(recurso, 0, idApi, resposta.status, chave, envio, resposta.Texto(),
                           QStringLiteral("Confirmação de Envio de Entrega Concluído"));
        return true;
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, recurso, envio, QStringLiteral("Envio de Entrega Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha no Envio de Entrega - ") + Rest().Ultima().Texto() +
                      QStringLiteral(", verique no console de integração"),
                  Qt::red);
        vErro = true;
        return false;
    }
}

namespace {

// The invoice as the delivery tracking takes it, with its freight CT-e when
// it has one.
json CorpoNotaRavex(const LinhaDados& n, const LinhaDados& parametros)
{
    json corpo;
    corpo["sequencia"] = "1";
    corpo["numero"] = RvTexto(n, "NUMERO");
    corpo["serie"] = RvTexto(n, "SERIE");
    corpo["tipoOperacao"] = "E";
    corpo["estimativaInicio"] = nullptr;
    corpo["estimativaFim"] = nullptr;
    corpo["pesoBruto"] = RvDecimal(n, "PESO_BRUTO");
    corpo["pesoLiquido"] = RvDecimal(n, "PESO_LIQUIDO");
    corpo["cubagem"] = 0;
    corpo["valor"] = RvDecimal(n, "VALOR_TOTAL");
    corpo["quantidadeCaixas"] = RvDecimal(n, "QUANTIDADE_VOLUMES");
    corpo["observacoes"] = nullptr;
    corpo["numeroOrdem"] = nullptr;
    corpo["ordemEspecial"] = false;
    if (!CampoTexto(n, "NUMERO_CTE").isEmpty()) {
        corpo["numeroCte"] = RvTexto(n, "NUMERO_CTE");
        corpo["dataEmissaoCte"] = HoraIso(n.value(QStringLiteral("DATA_EMISSAO_CTE")).toDateTime());
        corpo["valorCte"] = CampoTexto(n, "VALOR_CTE").isEmpty() ? std::string("0") : RvDecimal(n, "VALOR_CTE");
    }
    corpo["remetenteId"] = parametros.value(QStringLiteral("ID_EMBARCADOR_RAVEX")).toString().toStdString();
    corpo["quantidadeEstimadaItens"] = RvDecimal(n, "QUANTIDADE_VOLUMES");
    corpo["gerenteId"] = 0;
    corpo["supervisorId"] = 0;
    corpo["vendedorId"] = 0;
    corpo["numeroPedido"] = RvTexto(n, "NUMEROPEDIDO");
    return corpo;
}

} // namespace

bool TF_IntegracaoMonitoramentoViagens::enviarNotasFiscais(double idApi, const QString& recurso)
{
    if (!VerificaRecurso(idApi, recurso, recurso))
        Abort();
    LinhaDados n;
    for (const LinhaDados& nota : Q_NotasFiscais)
        if (nota.value(QStringLiteral("ID_NOTA_FISCAL")).toDouble() == vSequencialNota)
            n = nota;
    QString endereco = SubstituiMarcador(Endereco(), QStringLiteral(":id_viagem_monitoramento"), CampoTexto(n, "ID_VIAGEM_MONITORAMENTO"));
    endereco = SubstituiMarcador(endereco, QStringLiteral(":id_entrega_monitoramento"), CampoTexto(n, "NUMEROPEDIDO"));
    const json corpo = CorpoNotaRavex(n, Q_Parametros);
    const QString envio = QString::fromStdString(corpo.dump());
    const QString chave = FloatToStr(vSequencialNota);
    ClienteRest::Resposta resposta;
    try {
        resposta = Executa("POST", endereco, envio.toUtf8());
        if (!AceitoRavex(resposta))
            throw std::runtime_error("nota recusada");
        vStatusCode = resposta.status;
        payments::Executa(Db(), QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET ID_INTEGRACAO_MONITORAMENTO = :id WHERE ID_NOTA_FISCAL = :nota"),
                          {{QStringLiteral("id"), BuscaCampoJson(resposta.Texto(), QStringLiteral("data"))},
                           {QStringLiteral("nota"), vSequencialNota}});
        exibirLog(QStringLiteral("Nota Fiscal enviada com sucesso"), Qt::darkGreen);
        GravaLogIntegracao(recurso, 0, idApi, resposta.status, chave, envio, resposta.Texto(),
                           QStringLiteral("Confirmação de Envio de Nota Fiscal Concluído"));
    } catch (const std::exception&) {
        const int status = Rest().Ultima().status == 200 ? 999 : Rest().Ultima().status;
        Pendente(status, recurso, envio, QStringLiteral("Envio de Notas Fiscais Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha no Envio de Notas Fiscais - ") + Rest().Ultima().Texto() +
                      QStringLiteral(", verique no console de integração"),
                  Qt::red);
        // The refused invoice is logged with its status; the road ends red.
        GravaLogIntegracao(recurso, 0, idApi, status, chave, envio, Rest().Ultima().Texto(),
                           QStringLiteral("Envio de Notas Fiscais Pendente"));
        falhaNotas_ = true;
        return false;
    }
    enviarItensDaNotaFiscal(idApi);
    return true;
}

// Each item of the invoice not integrated yet, until one fails to go.
void TF_IntegracaoMonitoramentoViagens::enviarItensDaNotaFiscal(double idApi)
{
    openQuerys(QStringLiteral("MonitoramentoRavex"));
    AbreItens(*this);
    exibirLog(QStringLiteral("Enviando Itens da Nota Fiscal"));
    for (const LinhaDados& item : ListaDados(Q_ItensNotasFiscais)) {
        if (CampoTexto(item, "ID_INTEGRACAO_MONITORAMENTO").isEmpty()) {
            vSequencialItemNota = item.value(QStringLiteral("ID_ITEM_NOTA")).toDouble();
            exibirLog(QStringLiteral("Item Nota Fiscal: ") + CampoTexto(item, "ID_ITEM_NOTA"));
            if (!enviarItensNotasFiscais(idApi, QStringLiteral("enviarItensNotasFiscais")))
                break;
        } else {
            exibirLog(QStringLiteral("Item Nota Fiscal: ") + CampoTexto(item, "ID_ITEM_NOTA") +
                          QStringLiteral(" já está integrado com Ravex"),
                      CorDestaque());
        }
    }
}

namespace {

// An invoice item as the tracking takes it; its weight is the quantity in
// kilograms, or the quantity times the product's weight.
json CorpoItemRavex(const LinhaDados& item)
{
    const double quantidade = item.value(QStringLiteral("QUANTIDADE")).toDouble();
    const double peso = item.value(QStringLiteral("UNIDADE_MEDIDA")).toString().trimmed().toUpper() == u"KG"
                            ? quantidade
                            : quantidade * item.value(QStringLiteral("PESO_PRODUTO")).toDouble();
    json corpo;
    corpo["sequencia"] = RvTexto(item, "SEQUENCIA");
    corpo["referenciaItem"] = RvTexto(item, "CODIGO_PRODUTO");
    corpo["descricaoItem"] = RvTexto(item, "DESCRICAO");
    corpo["unidade"] = RvTexto(item, "UNIDADE_MEDIDA");
    corpo["valorUnitario"] = RvDecimal(item, "VALOR_UNITARIO");
    corpo["quantidade"] = RvDecimal(item, "QUANTIDADE_VOLUMES");
    corpo["pesoBruto"] = TextoDecimal(FloatToStr(peso)).toStdString();
    corpo["pesoLiquido"] = TextoDecimal(FloatToStr(peso)).toStdString();
    corpo["prioridade"] = RvTexto(item, "SEQUENCIA");
    corpo["validoAte"] = nullptr;
    corpo["dataFabricacao"] = nullptr;
    corpo["produtoId"] = RvTexto(item, "PRODUTO_ID");
    return corpo;
}

} // namespace

bool TF_IntegracaoMonitoramentoViagens::enviarItensNotasFiscais(double idApi, const QString& recurso)
{
    if (!VerificaRecurso(idApi, recurso, recurso))
        Abort();
    LinhaDados item;
    for (const LinhaDados& i : Q_ItensNotasFiscais)
        if (i.value(QStringLiteral("ID_ITEM_NOTA")).toDouble() == vSequencialItemNota)
            item = i;
    LinhaDados nota;
    for (const LinhaDados& n : Q_NotasFiscais)
        if (n.value(QStringLiteral("ID_NOTA_FISCAL")).toDouble() == vSequencialNota)
            nota = n;
    QString endereco = SubstituiMarcador(Endereco(), QStringLiteral(":id_viagem_monitoramento"),
                                         CampoTexto(nota, "ID_VIAGEM_MONITORAMENTO"));
    endereco = SubstituiMarcador(endereco, QStringLiteral(":id_entrega_monitoramento"), CampoTexto(nota, "NUMEROPEDIDO"));
    endereco = SubstituiMarcador(endereco, QStringLiteral(":id_integracao_monitoramento_nota"),
                                 CampoTexto(nota, "ID_MONITORAMENTO_NOTA"));
    const json corpo = CorpoItemRavex(item);
    const QString envio = QString::fromStdString(corpo.dump());
    const QString chave = FloatToStr(vSequencialItemNota);
    try {
        const ClienteRest::Resposta resposta = Executa("POST", endereco, envio.toUtf8());
        if (!AceitoRavex(resposta)) {
            // A refused item is logged and written red; the road ends red.
            exibirLog(resposta.Texto(), Qt::red);
            GravaLogIntegracao(recurso, 0, idApi, resposta.status == 200 ? 999 : resposta.status, chave, envio,
                               resposta.Texto(), QStringLiteral("Envio de Itens da Nota Fiscal Recusado"));
            falhaNotas_ = true;
            return true;
        }
        vStatusCode = resposta.status;
        payments::Executa(Db(), QStringLiteral("UPDATE VORNA_NFE.ITEM_NOTA SET ID_INTEGRACAO_MONITORAMENTO = :id WHERE ID_ITEM_NOTA = :item"),
                          {{QStringLiteral("id"), BuscaCampoJson(resposta.Texto(), QStringLiteral("data"))},
                           {QStringLiteral("item"), vSequencialItemNota}});
        exibirLog(QStringLiteral("Itens da Nota Fiscal enviado com sucesso..."), Qt::darkGreen);
        GravaLogIntegracao(recurso, 0, idApi, resposta.status, chave, envio, resposta.Texto(),
                           QStringLiteral("Envio Itens da Nota Fiscal Concluído"));
        return true;
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, recurso, envio, QStringLiteral("Envio de Itens da Nota Fiscal Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha no Envio de Itens da Nota Fiscal - ") + Rest().Ultima().Texto() +
                      QStringLiteral(", verique no console de integração"),
                  Qt::red);
        GravaLogIntegracao(recurso, 0, idApi, Rest().Ultima().status, chave, envio, Rest().Ultima().Texto(),
                           QStringLiteral("Envio de Itens da Nota Fiscal Pendente"));
        falhaNotas_ = true;
        return false;
    }
}

bool TF_IntegracaoMonitoramentoViagens::cancelarViagemFaturada(double idApi, const QString& recurso)
{
    exibirLog(QStringLiteral("Cancelando Viagem Faturada"));
    if (!VerificaRecurso(idApi, recurso, recurso))
        Abort();
    openQuerys(QStringLiteral("MonitoramentoRavex"));
    const QString endereco = SubstituiMarcador(Endereco(), QStringLiteral(":id_viagem_monitoramento"),
                                               CampoTexto(Q_ViagemFaturada, "ID_MONITORAMENTO"));
    const QString envio = QStringLiteral(R"({"motivoId":20020})");
    try {
        const ClienteRest::Resposta resposta = Executa("PUT", endereco, envio.toUtf8());
        if (!AceitoRavex(resposta)) {
            // A refused cancel is logged with its status and ends the road red.
            exibirLog(resposta.Texto(), Qt::red);
            vErro = true;
            GravaLogIntegracao(recurso, 0, idApi, resposta.status == 200 ? 999 : resposta.status, TextoRomaneio(), envio,
                               resposta.Texto(), QStringLiteral("Cancelamento Viagem Faturada Recusado"));
            return false;
        }
        vStatusCode = resposta.status;
        AtualizaRomaneio(QStringLiteral("ID_VIAGEM_MONITORAMENTO"), QVariant());
        for (const LinhaDados& e : Q_Entregas) {
            vSequencialPedido = e.value(QStringLiteral("SEQUENCIAL_PEDIDO")).toDouble();
            payments::Executa(Db(), QStringLiteral("UPDATE VORNA_VEN.PEDIDO SET ID_ENTREGA_MONITORAMENTO = NULL WHERE SEQUENCIAL_PEDIDO = :p"),
                              {{QStringLiteral("p"), vSequencialPedido}});
        }
        for (const LinhaDados& n : ListaDados(Q_NotasFiscais)) {
            vSequencialNota = n.value(QStringLiteral("ID_NOTA_FISCAL")).toDouble();
            payments::Executa(Db(), QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET ID_INTEGRACAO_MONITORAMENTO = NULL WHERE ID_NOTA_FISCAL = :n"),
                              {{QStringLiteral("n"), vSequencialNota}});
            AbreItens(*this);
            for (const LinhaDados& i : Q_ItensNotasFiscais) {
                vSequencialItemNota = i.value(QStringLiteral("ID_ITEM_NOTA")).toDouble();
                payments::Executa(Db(), QStringLiteral("UPDATE VORNA_NFE.ITEM_NOTA SET ID_INTEGRACAO_MONITORAMENTO = NULL WHERE ID_ITEM_NOTA = :i"),
                                  {{QStringLiteral("i"), vSequencialItemNota}});
            }
        }
        exibirLog(QStringLiteral("Viagem Faturada cancelada com sucesso"), Qt::darkGreen);
        GravaLogIntegracao(recurso, 0, idApi, resposta.status, QString(), envio, resposta.Texto(),
                           QStringLiteral("Cancelamento Viagem Faturada Concluído"));
        return true;
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, recurso, envio, QStringLiteral("Cancelamento Viagem Faturada Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha no Cancelamento da Viagem Faturada - ") + Rest().Ultima().Texto() +
                      QStringLiteral(", verique no console de integração"),
                  Qt::red);
        return false;
    }
}

// Each order of the load list as a delivery of the trip; false when one
// could not be found or sent.
bool TF_IntegracaoMonitoramentoViagens::enviarEntregasRavex(double idApi)
{
    openQuerys(QStringLiteral("MonitoramentoRavex"));
    for (const LinhaDados& e : ListaDados(Q_Entregas)) {
        vSequencialPedido = e.value(QStringLiteral("SEQUENCIAL_PEDIDO")).toDouble();
        const QString pedido = CampoTexto(e, "SEQUENCIAL_PEDIDO");
        exibirLog(QStringLiteral("Localizando Entrega: ") + pedido);
        if (!localizarEntrega(idApi, QStringLiteral("localizarEntrega")))
            return false;
        exibirLog(QStringLiteral("Enviando Entrega"));
        if (CampoTexto(e, "ID_ENTREGA_MONITORAMENTO").isEmpty() && !vErro) {
            exibirLog(QStringLiteral("Entrega do pedido: ") + pedido);
            if (!enviarEntrega(idApi, QStringLiteral("enviarEntregas")))
                return false;
        } else if (vSequencialPedido == 0) {
            exibirLog(QStringLiteral("Entrega já está integrado com Ravex"), CorDestaque());
        } else {
            exibirLog(QStringLiteral("Entrega do pedido: ") + pedido + QStringLiteral(" já está integrado com Ravex"), CorDestaque());
        }
    }
    return true;
}

// Each invoice of the load list, or the items an integrated one still
// lacks.
void TF_IntegracaoMonitoramentoViagens::enviarNotasRavex(double idApi)
{
    openQuerys(QStringLiteral("MonitoramentoRavex"));
    exibirLog(QStringLiteral("Enviando Notas Fiscais"));
    for (const LinhaDados& n : ListaDados(Q_NotasFiscais)) {
        vSequencialNota = n.value(QStringLiteral("ID_NOTA_FISCAL")).toDouble();
        const QString titulo = QStringLiteral("Nota Fiscal Documento: ") + CampoTexto(n, "NUMERO") + QStringLiteral(" Série: ") +
                               CampoTexto(n, "SERIE");
        if (CampoTexto(n, "ID_MONITORAMENTO_NOTA").isEmpty()) {
            exibirLog(titulo);
            enviarNotasFiscais(idApi, QStringLiteral("enviarNotasFiscais"));
            continue;
        }
        exibirLog(titulo + QStringLiteral(" já está integrado com Ravex"), CorDestaque());
        AbreItens(*this);
        exibirLog(QStringLiteral("Verificando Itens Pendentes de Nota Fiscal Integrada"));
        for (const LinhaDados& item : ListaDados(Q_ItensNotasFiscais)) {
            if (CampoTexto(item, "ID_INTEGRACAO_MONITORAMENTO").isEmpty()) {
                vSequencialItemNota = item.value(QStringLiteral("ID_ITEM_NOTA")).toDouble();
                exibirLog(QStringLiteral("Item Nota Fiscal: ") + CampoTexto(item, "ID_ITEM_NOTA"));
                enviarItensNotasFiscais(idApi, QStringLiteral("enviarItensNotasFiscais"));
            } else {
                exibirLog(QStringLiteral("Item Nota Fiscal: ") + CampoTexto(item, "ID_ITEM_NOTA") +
                              QStringLiteral(" já está integrado com Ravex"),
                          CorDestaque());
            }
        }
    }
}

void TF_IntegracaoMonitoramentoViagens::EnviaRavex(double idApi)
{
    falhaNotas_ = false;
    openQuerys(QStringLiteral("MonitoramentoRavex"));
    if (!localizarViagemFaturadaIdentificador(idApi, QStringLiteral("localizarViagemFaturadaIdentificador")))
        return;
    if (CampoTexto(Q_ViagemFaturada, "ID_MONITORAMENTO") == u"0" || Q_ViagemFaturada.isEmpty()) {
        if (!enviarViagemFaturada(idApi, QStringLiteral("enviarViagemFaturada")))
            return;
    } else {
        exibirLog(QStringLiteral("Viagem já está integrado com Ravex"), CorDestaque());
    }
    if (vErro)
        return;
    if (!enviarEntregasRavex(idApi))
        return;
    if (vErro)
        return;
    enviarNotasRavex(idApi);
    // Invoices or items left unpublished: the road does not end green.
    if (falhaNotas_) {
        vErro = true;
        exibirLog(QStringLiteral("Notas Fiscais com pendências, verifique no console de integração"), Qt::red);
    } else {
        exibirLog(QStringLiteral("Notas Fiscal Concluída"), Qt::darkGreen);
    }
}

} // namespace ne::logistics
