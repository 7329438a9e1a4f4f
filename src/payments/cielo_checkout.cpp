#include "payments/cielo_checkout.h"

#include "payments/checkout_conexao.h"
#include "platform/util/format.h"
#include "platform/util/settings.h"

#include <QDateTime>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace ne::payments {

// What an operation reads of the order.
struct PedidoDoCheckout {
    QString numero;
    double sequencial = 0;
    QString idLink;
    QString orderNumber;
    QString cartaoSituacao;
    int tipoIntegracao = 0;
    QString idApi;
    QString valorTotal;      // cents text
    QString peso;            // thousandths text
    QString valorEnviado;    // cents text
    QString valorTotalNota;  // cents text
    QString descricaoProdutos;
};

namespace {

using Pedido = PedidoDoCheckout;

const QString kRespostaVazia = QStringLiteral("Retorno da API vazio. Por favor verifique.");
constexpr qint64 kValidadePreAutorizacao = 360LL * 3600;  // 15 days, in seconds

[[noreturn]] void Falha(const QString& texto)
{
    throw std::runtime_error(texto.toStdString());
}

QDateTime AgoraServidor(data::Database& db)
{
    const std::vector<QVariant> linha = Linha(db, QStringLiteral("SELECT SYSDATE FROM DUAL"));
    return linha.empty() ? QDateTime::currentDateTime() : linha.front().toDateTime();
}

// An answer's ISO 8601 instant in the database server's local time, the
// zone SYSDATE speaks.
QDateTime DataResposta(const ordered_json& valor)
{
    if (!valor.is_string())
        Falha(QStringLiteral("Data inválida no retorno da API."));
    const QString texto = QString::fromStdString(valor.get<std::string>());
    QDateTime instante = QDateTime::fromString(texto, Qt::ISODateWithMs);
    if (!instante.isValid())
        instante = QDateTime::fromString(texto, Qt::ISODate);
    if (!instante.isValid())
        Falha(QStringLiteral("Data inválida no retorno da API: %1").arg(texto));
    return instante.toLocalTime();
}

const ordered_json& Membro(const ordered_json& objeto, const char* nome)
{
    if (!objeto.is_object() || !objeto.contains(nome))
        Falha(QStringLiteral("Campo %1 não encontrado no retorno da API.").arg(QString::fromLatin1(nome)));
    return objeto[nome];
}

QString Texto(const ordered_json& valor)
{
    if (valor.is_string())
        return QString::fromStdString(valor.get<std::string>());
    if (valor.is_null())
        return {};
    return QString::fromStdString(valor.dump());
}

// An amount of the answer in cents (integer text or number), in currency units.
double Reais(const ordered_json& valor)
{
    bool ok = false;
    const qlonglong centavos = Texto(valor).trimmed().toLongLong(&ok);
    if (!ok)
        Falha(QStringLiteral("Valor inválido no retorno da API: %1").arg(Texto(valor)));
    return double(centavos) / 100.0;
}

ordered_json Documento(const QString& resposta)
{
    if (resposta.trimmed().isEmpty())
        Falha(kRespostaVazia);
    ordered_json documento = ordered_json::parse(resposta.toStdString(), nullptr, false);
    if (!documento.is_object())
        Falha(QStringLiteral("Retorno da API não é um objeto JSON."));
    return documento;
}

// One database block on the operation's connection: all or nothing.
template <typename F>
void Bloco(data::Database& db, F&& trabalho)
{
    db.StartTransaction();
    try {
        trabalho();
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
}

void InsereHistorico(data::Database& db, double pedido, const QString& operacao, const QDateTime& agora,
                     const QDateTime& evento, const QVariant& vigencia, const QVariant& valor, int status,
                     const QVariant& link = {}, const QString& bandeira = {}, const QString& autorizacao = {})
{
    const double id = RetornaSequencial(db, QStringLiteral("VORNA_VEN.SQ_HISTORICO_TRANSACAO_CARTAO"));
    data::Params p = Parametros({{QStringLiteral("id"), id},
                                 {QStringLiteral("pedido"), pedido},
                                 {QStringLiteral("operacao"), operacao},
                                 {QStringLiteral("data"), agora},
                                 {QStringLiteral("evento"), evento},
                                 {QStringLiteral("status"), status},
                                 {QStringLiteral("bandeira"), bandeira},
                                 {QStringLiteral("autorizacao"), autorizacao}});
    p.CreateParam(data::ftDateTime, QStringLiteral("vigencia")).SetValue(vigencia);
    p.CreateParam(data::ftFloat, QStringLiteral("valor")).SetValue(valor);
    p.CreateParam(data::ftString, QStringLiteral("link")).SetValue(link);
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, "
                              "SEQUENCIAL_PEDIDO, OPERACAO, DATA, DATA_EVENTO, VIGENCIA_AUTORIZACAO, VALOR, STATUS, "
                              "LINK_PREAUTORIZACAO, BANDEIRA, CODIGO_AUTORIZACAO) VALUES (:id, :pedido, :operacao, "
                              ":data, :evento, :vigencia, :valor, :status, :link, :bandeira, :autorizacao)"),
               p);
}


double Numero(const QVariant& v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}

QString ResumoProdutos(data::Database& db, double pedido, double& pesoTotal)
{
    pesoTotal = 0;
    const data::Params params = Parametros({{QStringLiteral("pedido"), pedido}});
    auto cursor = db.OpenQuery(
        QStringLiteral("SELECT P.DESCRICAO, NVL(I.EXPEDIDO, 0), I.EMBALAGEM, I.QUANTIDADE_PESO, I.QUANTIDADE, "
                       "P.TIPO_UNIDADE_MEDIDA, I.PESO_MEDIO_ESTOQUE, P.PESO_LIQUIDO, I.VALOR_UNITARIO, "
                       "NVL(P.CODIGO_UNIDADE_PESO, P.CODIGO_UNIDADE_MEDIDA), I.QUANTIDADE_EXPEDIDO "
                       "FROM VORNA_VEN.ITEM_PEDIDO I, VORNA_VEN.PRODUTO P "
                       "WHERE P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO AND I.SEQUENCIAL_PEDIDO = :pedido "
                       "ORDER BY I.SEQUENCIAL_ITEM_PEDIDO"),
        params);
    QStringList partes;
    std::vector<QVariant> r;
    while (cursor->Fetch(r)) {
        const bool expedido = Numero(r[1]) == 1;
        const bool porLote = expedido && r[2].toString() == u"L";
        const double qPeso = Numero(r[3]);
        const double quantidade = Numero(r[4]);
        const bool unidade = r[5].toString() == u"U";
        const double medio = Numero(r[6]) != 0 ? Numero(r[6]) : Numero(r[7]);
        const bool kg = r[9].toString().toUpper() == u"KG";
        const double qExpedida = Numero(r[10]);
        // The order's weight: shipped items by their weighed quantity.
        pesoTotal += expedido ? (qPeso != 0 ? qPeso : quantidade) : unidade ? quantidade * medio : quantidade;
        const double peso = porLote ? (qPeso != 0 ? qPeso : quantidade) : unidade ? quantidade * medio : quantidade;
        double fator = quantidade;
        if (expedido && unidade && kg)
            fator = qPeso != 0 ? qPeso : quantidade * medio;
        else if (expedido && unidade)
            fator = qExpedida != 0 ? qExpedida : quantidade;
        else if (expedido)
            fator = qPeso != 0 ? qPeso : quantidade;
        else if (unidade && kg)
            fator = quantidade * medio;
        const double valor = std::round(Numero(r[8]) * fator * 100.0) / 100.0;
        partes << r[0].toString().left(20).leftJustified(20, u' ') + QStringLiteral(" - ") +
                      FormatFloat(u"#,##0.000", peso) + QStringLiteral("(KG) - R$") + FormatFloat(u"#,##0.00", valor) +
                      u'|';
    }
    return partes.join(u',').left(512).replace(QStringLiteral("|,"), QStringLiteral("|"));
}

bool LePedido(data::Database& db, double sequencial, Pedido& p)
{
    const std::vector<QVariant> r = Linha(
        db,
        QStringLiteral(
            "SELECT PD.NUMERO_PEDIDO, PD.SEQUENCIAL_PEDIDO, PD.ID_LINK, PD.ORDER_NUMBER_LINK, PD.CARTAO_SITUACAO, "
            "EC.TIPO_INTEGRACAO_API, EC.ID_INTEGRACAO_API, "
            "NVL(VORNA_VEN.PKG_PEDIDO.BUSCA_VALOR_PRE_AUTORIZACAO(:SEQUENCIAL_PEDIDO), 0) VALOR_TOTAL, "
            "NVL((SELECT H.VALOR FROM VORNA_VEN.HISTORICO_TRANSACAO_CARTAO H "
            "      WHERE H.ID_HISTORICO_TRANSACAO_CARTAO = (SELECT MAX(H2.ID_HISTORICO_TRANSACAO_CARTAO) "
            "        FROM VORNA_VEN.HISTORICO_TRANSACAO_CARTAO H2 WHERE H2.SEQUENCIAL_PEDIDO = PD.SEQUENCIAL_PEDIDO)), 0) VALOR_ENVIADO, "
            "(SELECT SUM(TR.VALOR) FROM VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER RT, VORNA_FIN.TITULO_RECEBER TR "
            "  WHERE RT.SEQUENCIAL_PEDIDO = PD.SEQUENCIAL_PEDIDO "
            "    AND TR.SEQUENCIAL_TITULO_RECEBER = RT.SEQUENCIAL_TITULO_RECEBER) VALOR_TITULOS "
            "FROM VORNA_VEN.PEDIDO PD, VORNA_FIN.ESPECIE_COBRANCA EC "
            "WHERE EC.ID_ESPECIE_COBRANCA = PD.ID_ESPECIE_COBRANCA AND PD.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"),
        {{QStringLiteral("SEQUENCIAL_PEDIDO"), sequencial}});
    if (r.empty())
        return false;
    p.numero = r[0].isNull() ? QString() : QString::number(r[0].toLongLong());
    p.sequencial = r[1].toDouble();
    p.idLink = r[2].toString();
    p.orderNumber = r[3].toString();
    p.cartaoSituacao = r[4].toString();
    p.tipoIntegracao = r[5].toInt();
    p.idApi = r[6].isNull() ? QString() : QString::number(r[6].toLongLong());
    p.valorTotal = TCieloCheckout::TextoCentavos(Numero(r[7]));
    p.valorEnviado = TCieloCheckout::TextoCentavos(Numero(r[8]));
    p.valorTotalNota = r[9].isNull() ? p.valorEnviado : TCieloCheckout::TextoCentavos(Numero(r[9]));
    double peso = 0;
    p.descricaoProdutos = ResumoProdutos(db, sequencial, peso);
    p.peso = TCieloCheckout::TextoMilesimos(peso);
    return true;
}

ordered_json DocumentoProduto(const Pedido& p, bool criacao)
{
    ordered_json d;
    d["Type"] = "Asset";
    d["name"] = ("Pedido (" + p.numero + ")").toStdString();
    d["description"] = p.descricaoProdutos.toStdString();
    if (criacao)
        d["showDescription"] = "true";
    d["price"] = p.valorTotal.toStdString();
    d["weight"] = p.peso.toStdString();
    d["shipping"] = ordered_json{{"type", "Free"}};
    d["SoftDescriptor"] = ("Pedido" + p.numero).toStdString();
    return d;
}

int MargemTokenSegundos()
{
    bool ok = false;
    const int margem = InstallationSetting("NE_INTEGRACAO_MARGEM_TOKEN_S", QStringLiteral("integracao/margem_token_s"))
                           .trimmed()
                           .toInt(&ok);
    return ok && margem >= 0 ? margem : 60;
}

QString Busca(const ordered_json& no, const QString& nome, bool& achou)
{
    if (no.is_object()) {
        for (auto it = no.begin(); it != no.end(); ++it) {
            const ordered_json& valor = it.value();
            if (valor.is_object()) {
                const QString r = Busca(valor, nome, achou);
                if (achou)
                    return r;
            } else if (valor.is_array()) {
                if (valor.empty() || !valor[0].is_object())
                    throw std::runtime_error("array");
                const QString r = Busca(valor[0], nome, achou);
                if (achou)
                    return r;
            } else if (QString::fromStdString(it.key()).trimmed().compare(nome, Qt::CaseInsensitive) == 0) {
                achou = true;
                return Texto(valor);
            }
        }
    }
    return {};
}

} // namespace

QString TCieloCheckout::TextoCentavos(double valor)
{
    return FormatFloat(u"#,##0.00", valor).remove(u'.').remove(u',');
}

QString TCieloCheckout::TextoMilesimos(double valor)
{
    return FormatFloat(u"#,##0.000", valor).remove(u'.').remove(u',');
}

int TCieloCheckout::RetornaStatusTransacao(const QString& texto)
{
    const QString t = texto.trimmed().toUpper();
    if (t == u"PENDENTE" || t == u"PENDING") return 1;
    if (t == u"PAGO" || t == u"PAID") return 2;
    if (t == u"NEGADO" || t == u"DENIED") return 3;
    if (t == u"EXPIRADO" || t == u"EXPIRED") return 4;
    if (t == u"CANCELADO" || t == u"CANCELED" || t == u"ANULADO" || t == u"VOIDED") return 5;
    if (t == u"NÃO FINALIZADO" || t == u"NOT FINISHED") return 6;
    if (t == u"AUTORIZADO" || t == u"AUTHORIZED") return 7;
    if (t == u"CHARGEBACK") return 8;
    return 0;
}

QString TCieloCheckout::getCamposJsonString(const QString& json, const QString& valor)
{
    try {
        const ordered_json documento = ordered_json::parse(ParaAscii7(json).toStdString(), nullptr, false);
        if (!documento.is_object())
            return {};
        bool achou = false;
        return Busca(documento, valor.trimmed(), achou);
    } catch (const std::exception&) {
        return {};
    }
}

void TCieloCheckout::AtualizaToken(TQuorvaneCheckoutConn& conexao, const QString& idApi, const QString& idPedido,
                                   bool forca)
{
    data::Database& db = conexao.Conexao();
    const std::vector<QVariant> r =
        Linha(db,
              QStringLiteral("SELECT VALIDADE_TOKEN, SYSDATE FROM VORNA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = :api"),
              {{QStringLiteral("api"), StrToFloatDef(idApi, 0)}});
    const QDateTime validade = r.empty() ? QDateTime() : r[0].toDateTime();
    const QDateTime agora = r.empty() ? AgoraServidor(db) : r[1].toDateTime();
    // Renewed while a margin is left, so a request never starts with a
    // token about to lapse.
    if (!forca && validade.isValid() && agora.addSecs(MargemTokenSegundos()) < validade)
        return;
    try {
        QString resposta;
        int status = 0;
        QString resultado = QStringLiteral("Falha");
        {
            TQuorvaneCheckoutConn token;
            if (token.RecursoHabilitado(idApi, QStringLiteral("Token"))) {
                // Not logged: the answer carries the token itself.
                resultado = token.RequestJson(idApi, QStringLiteral("I"), token.RetornaNomeServico(idApi, QStringLiteral("Token")),
                                              QString(), idPedido, ordered_json::object(), QString(), status, resposta,
                                              QStringLiteral("I"), TAutenticacao::BASIC, false, true);
            }
            token.Fecha();
        }
        if (resultado != u"OK" || status < 200 || status > 299)
            Falha(QStringLiteral("Falha ao gerar o Token de Autenticação."));
        const ordered_json d = Documento(resposta);
        const QString acesso = Texto(Membro(d, "access_token"));
        Membro(d, "token_type");
        bool ok = false;
        const qlonglong segundos = Texto(Membro(d, "expires_in")).toLongLong(&ok);
        if (!ok || acesso.isEmpty())
            Falha(QStringLiteral("Falha ao gerar o Token de Autenticação."));
        Executa(db,
                QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_API SET TOKEN = :token, VALIDADE_TOKEN = :validade "
                               "WHERE ID_INTEGRACAO_API = :api"),
                {{QStringLiteral("token"), acesso},
                 {QStringLiteral("validade"), AgoraServidor(db).addSecs(segundos)},
                 {QStringLiteral("api"), StrToFloatDef(idApi, 0)}});
    } catch (const std::exception&) {
        Falha(QStringLiteral("Falha ao gerar novo token."));
    }
}

bool TCieloCheckout::AutorizacaoVigente(data::Database& db, double pedido)
{
    const std::vector<QVariant> r =
        Linha(db,
              QStringLiteral("SELECT COUNT(*), MAX(H.VIGENCIA_AUTORIZACAO), "
                             "(SELECT PD.DATA_ENTREGA FROM VORNA_VEN.PEDIDO PD WHERE PD.SEQUENCIAL_PEDIDO = :pedido), SYSDATE "
                             "FROM VORNA_VEN.HISTORICO_TRANSACAO_CARTAO H WHERE H.SEQUENCIAL_PEDIDO = :pedido "
                             "AND H.OPERACAO = 'A'"),
              {{QStringLiteral("pedido"), pedido}});
    if (r.empty() || r[0].toInt() == 0)
        return false;
    const QDateTime validade = r[1].isNull() ? r[2].toDateTime() : r[1].toDateTime();
    return validade.isValid() && validade >= r[3].toDateTime();
}

void TCieloCheckout::GravaRetornoLink(double pedido, const QString& resposta, data::Database& db, const QString& operacao)
{
    const bool exclusao = operacao == u"D";
    QString id, url;
    QVariant valor, vigencia;
    const QDateTime agora = AgoraServidor(db);
    if (!exclusao) {
        const ordered_json d = Documento(resposta);
        id = Texto(Membro(d, "id"));
        url = Texto(Membro(d, "shortUrl"));
        valor = Reais(Membro(d, "price"));
        vigencia = d.contains("expirationDate") ? DataResposta(d["expirationDate"]) : agora.addSecs(kValidadePreAutorizacao);
    }
    Bloco(db, [&] {
        data::Params p = Parametros({{QStringLiteral("pedido"), pedido},
                                     {QStringLiteral("cartao"), exclusao ? QStringLiteral("C") : QStringLiteral("P")}});
        p.CreateParam(data::ftString, QStringLiteral("id")).SetValue(exclusao ? QVariant() : QVariant(id));
        p.CreateParam(data::ftString, QStringLiteral("url")).SetValue(exclusao ? QVariant() : QVariant(url));
        p.CreateParam(data::ftString, QStringLiteral("situacao")).SetValue(exclusao ? QVariant() : QVariant(QStringLiteral("E")));
        db.ExecSQL(QStringLiteral("UPDATE VORNA_VEN.PEDIDO SET ID_LINK = :id, URL_LINK = :url, "
                                  "SITUACAO = NVL(:situacao, SITUACAO), CARTAO_SITUACAO = :cartao "
                                  "WHERE SEQUENCIAL_PEDIDO = :pedido"),
                   p);
        InsereHistorico(db, pedido, exclusao ? QStringLiteral("C") : QStringLiteral("A"), agora, agora, vigencia, valor,
                        exclusao ? 5 : 1, exclusao ? QVariant() : QVariant(url));
        if (!exclusao)
            Executa(db, QStringLiteral("BEGIN VORNA_VEN.PKG_PEDIDO.INSERIR_NOTIFICACAO_LINK_PGTO(:pedido); END;"),
                    {{QStringLiteral("pedido"), pedido}});
    });
}

void TCieloCheckout::GravaRetornoPagamentoOrderNumber(double pedido, const QString& resposta, data::Database& db)
{
    const ordered_json d = Documento(resposta);
    std::optional<double> unitario;
    const ordered_json& itens = Membro(Membro(d, "cart"), "items");
    if (itens.is_array() && !itens.empty())
        unitario = itens[0].contains("unitPrice") ? Reais(itens[0]["unitPrice"]) : 0.0;
    const ordered_json& pagamento = Membro(d, "payment");
    const QDateTime evento = DataResposta(Membro(pagamento, "createdDate"));
    const QDateTime fim = DataResposta(Membro(pagamento, "finishedDate"));
    const int codigo = RetornaStatusTransacao(Texto(Membro(pagamento, "status")));
    const QString autorizacao = pagamento.contains("authorizationCode") ? Texto(pagamento["authorizationCode"]) : QString();
    const QString bandeira = pagamento.contains("brand") ? Texto(pagamento["brand"]) : QString();
    QString cartao, operacao;
    switch (codigo) {
    case 3: cartao = QStringLiteral("R"); operacao = QStringLiteral("C"); break;
    case 4: case 5: case 8: cartao = QStringLiteral("C"); operacao = QStringLiteral("C"); break;
    case 2: case 7: cartao = QStringLiteral("A"); operacao = QStringLiteral("F"); break;
    default: return;  // pending or not finished: nothing to record yet
    }
    if (!unitario)
        Falha(QStringLiteral("Campo unitPrice não encontrado no retorno da API."));
    const QDateTime agora = AgoraServidor(db);
    Bloco(db, [&] {
        Executa(db,
                QStringLiteral("UPDATE VORNA_VEN.PEDIDO SET CARTAO_SITUACAO = :cartao WHERE SEQUENCIAL_PEDIDO = :pedido "
                               "AND NVL(CARTAO_SITUACAO, ' ') <> :cartao"),
                {{QStringLiteral("cartao"), cartao}, {QStringLiteral("pedido"), pedido}});
        InsereHistorico(db, pedido, operacao, agora, evento, fim.addSecs(kValidadePreAutorizacao), *unitario, codigo, {},
                        bandeira, autorizacao);
    });
}

void TCieloCheckout::GravaRetornoPagamentoIDLink(double pedido, const QString& resposta, data::Database& db)
{
    const ordered_json d = Documento(resposta);
    const ordered_json& pedidos = Membro(d, "orders");
    if (!pedidos.is_array() || pedidos.empty())
        return;
    Membro(d, "productId");
    const ordered_json& primeiro = pedidos[0];
    const QString orderNumber = Texto(Membro(primeiro, "orderNumber"));
    const ordered_json& pagamento = Membro(primeiro, "payment");
    const QDateTime evento = DataResposta(Membro(pagamento, "createdDate"));
    const int codigo = RetornaStatusTransacao(Texto(Membro(pagamento, "status")));
    const double valor = Reais(Membro(pagamento, "price"));
    QString situacao, cartao, operacao;
    switch (codigo) {
    case 3: situacao = QStringLiteral("C"); cartao = QStringLiteral("R"); operacao = QStringLiteral("C"); break;
    case 4: case 5: case 8: situacao = cartao = operacao = QStringLiteral("C"); break;
    case 2: case 7: situacao = cartao = QStringLiteral("A"); operacao = QStringLiteral("P"); break;
    default: return;
    }
    const QDateTime agora = AgoraServidor(db);
    Bloco(db, [&] {
        db.ExecSQL(QStringLiteral("BEGIN VORNA.PKG_RPL.ENABLE_REPLICATION_MODE; END;"));
        data::Params p = Parametros({{QStringLiteral("situacao"), situacao},
                                     {QStringLiteral("cartao"), cartao},
                                     {QStringLiteral("pedido"), pedido}});
        p.CreateParam(data::ftString, QStringLiteral("numero")).SetValue(orderNumber.isEmpty() ? QVariant() : QVariant(orderNumber));
        db.ExecSQL(QStringLiteral("UPDATE VORNA_VEN.PEDIDO SET ORDER_NUMBER_LINK = NVL(:numero, ORDER_NUMBER_LINK), "
                                  "SITUACAO = :situacao, CARTAO_SITUACAO = :cartao, DATA_ALTERACAO = SYSDATE "
                                  "WHERE SEQUENCIAL_PEDIDO = :pedido"),
                   p);
        InsereHistorico(db, pedido, operacao, agora, evento, agora.addSecs(kValidadePreAutorizacao), valor, codigo);
    });
    db.ExecSQL(QStringLiteral("BEGIN VORNA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"));
}

void TCieloCheckout::GravaRetornoTransacao(double pedido, const QString& resposta, data::Database& db,
                                           const QString& operacao, const QString& centavos)
{
    const ordered_json d = Documento(resposta);
    bool ok = false;
    const int status = Texto(Membro(d, "status")).trimmed().toInt(&ok);
    if (!ok)
        Falha(QStringLiteral("Status inválido no retorno da API: %1").arg(Texto(d["status"])));
    const bool captura = operacao == u"U";
    if (captura) {
        QString motivo;
        switch (status) {
        case 1: case 6: motivo = QStringLiteral("Transação em processamento"); break;
        case 3: motivo = QStringLiteral("Transação não autorizada"); break;
        case 4: motivo = QStringLiteral("Transação expirada"); break;
        case 5: motivo = QStringLiteral("Transação cancelada pelo logista"); break;
        case 8: motivo = QStringLiteral("Transação cancelada pelo cliente"); break;
        default: break;
        }
        if (!motivo.isEmpty())
            Falha(QStringLiteral("Erro ao capturar a transação: ") + motivo);
    }
    if (status < 1 || status > 8)
        return;
    const QDateTime agora = AgoraServidor(db);
    Bloco(db, [&] {
        Executa(db, QStringLiteral("UPDATE VORNA_VEN.PEDIDO SET CARTAO_SITUACAO = :cartao WHERE SEQUENCIAL_PEDIDO = :pedido"),
                {{QStringLiteral("cartao"), captura ? QStringLiteral("A") : QStringLiteral("C")},
                 {QStringLiteral("pedido"), pedido}});
        InsereHistorico(db, pedido, captura ? QStringLiteral("V") : QStringLiteral("C"), agora, agora, {},
                        centavos.toDouble() / 100.0, status);
    });
}

void TCieloCheckout::ValidaOperacao(Operacao operacao, const PedidoDoCheckout& p)
{
    if (p.tipoIntegracao != 1)
        Falha(QStringLiteral("Espécie de Cobrança não configurada para Checkout Cielo, Verifique."));
    const bool porLink = operacao == Operacao::Atualizar || operacao == Operacao::Consultar ||
                         operacao == Operacao::Excluir || operacao == Operacao::PagamentoIDLink;
    const bool porOrderNumber = operacao == Operacao::PagamentoOrderNumber || operacao == Operacao::Capturar ||
                                operacao == Operacao::Cancelar;
    if (porLink && p.idLink.trimmed().isEmpty())
        Falha(QStringLiteral("ID Link Checkout Cielo não localizado, Verifique."));
    if (operacao == Operacao::Cancelar && p.cartaoSituacao == u"C")
        Falha(QStringLiteral("A Transação já está cancelado no sistema Cielo, Verifique."));
    if (porOrderNumber && p.orderNumber.isEmpty())
        Falha(QStringLiteral("Order Number Link não gerado para o pedido, Verifique."));
    const bool transacao = operacao == Operacao::Capturar || operacao == Operacao::Cancelar;
    if (transacao && p.valorEnviado.toLongLong() < p.valorTotalNota.toLongLong())
        Falha(QStringLiteral("O Valor Total da Nota Fiscal é maior que o Valor enviado para Pagamento Cartão de "
                             "Crédito, Verifique."));
}

QString TCieloCheckout::CaminhoOperacao(Operacao operacao, const PedidoDoCheckout& p)
{
    switch (operacao) {
    case Operacao::Criar: return {};
    case Operacao::Atualizar: case Operacao::Consultar: case Operacao::Excluir: return p.idLink;
    case Operacao::PagamentoIDLink: return p.idLink + QStringLiteral("/payments");
    case Operacao::PagamentoOrderNumber: return p.orderNumber;
    case Operacao::Capturar: case Operacao::Cancelar: {
        QString caminho =
            p.orderNumber + (operacao == Operacao::Capturar ? QStringLiteral("/capture") : QStringLiteral("/void"));
        // Less than was authorised: only the note's amount is captured or
        // given back.
        if (p.valorEnviado.toLongLong() != p.valorTotalNota.toLongLong())
            caminho += QStringLiteral("?amount=") + p.valorTotalNota;
        return caminho;
    }
    }
    return {};
}

QString TCieloCheckout::EnviaOperacao(TQuorvaneCheckoutConn& conexao, Operacao operacao, const PedidoDoCheckout& p,
                                      const QString& AIdPedido, QString& AJsonRetorno)
{
    static const char* const nomes[] = {"CriarLinkPagamento", "AtualizarLinkPagamento", "ConsultarLinkPagamento",
                                        "ExcluirLinkPagamento", "ConsultarPagamentoIDLink",
                                        "ConsultarPagamentoCheckoutOrderNumber", "CapturarTransacao", "CancelarTransacao"};
    static const char* const letras[] = {"I", "U", "G", "D", "G", "G", "U", "U"};
    const QString recurso = QString::fromLatin1(nomes[int(operacao)]);
    const QString letra = QString::fromLatin1(letras[int(operacao)]);
    // A resource the API's setup leaves off sends nothing; what the caller
    // holds as the answer is still recorded.
    if (!conexao.RecursoHabilitado(p.idApi, recurso))
        return QStringLiteral("OK");
    try {
        const bool vigente =
            operacao == Operacao::PagamentoIDLink ? AutorizacaoVigente(conexao.Conexao(), p.sequencial) : true;
        AtualizaToken(conexao, p.idApi, AIdPedido, false);
        const QString caminho = CaminhoOperacao(operacao, p);
        const ordered_json corpo = operacao == Operacao::Criar       ? DocumentoProduto(p, true)
                                   : operacao == Operacao::Atualizar ? DocumentoProduto(p, false)
                                                                     : ordered_json::object();
        const QString servico = conexao.RetornaNomeServico(p.idApi, recurso);
        const bool verifica = operacao == Operacao::PagamentoIDLink;
        int status = 0;
        QString resultado = conexao.RequestJson(p.idApi, letra, servico, recurso, AIdPedido, corpo, caminho, status,
                                                AJsonRetorno, letra, TAutenticacao::OAUTH2, verifica, vigente);
        // A token the API no longer takes is renewed once and the
        // request repeated once.
        if (status == 401) {
            AtualizaToken(conexao, p.idApi, AIdPedido, true);
            resultado = conexao.RequestJson(p.idApi, letra, servico, recurso, AIdPedido, corpo, caminho, status,
                                            AJsonRetorno, letra, TAutenticacao::OAUTH2, verifica, vigente);
        }
        return resultado;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

QString TCieloCheckout::GravaRetornoOperacao(Operacao operacao, const PedidoDoCheckout& p, const QString& AJsonRetorno,
                                             data::Database& db)
{
    const double sequencial = p.sequencial;
    try {
        switch (operacao) {
        case Operacao::Criar: GravaRetornoLink(sequencial, AJsonRetorno, db, QStringLiteral("I")); break;
        case Operacao::Atualizar: GravaRetornoLink(sequencial, AJsonRetorno, db, QStringLiteral("U")); break;
        case Operacao::Consultar: GravaRetornoLink(sequencial, AJsonRetorno, db, QStringLiteral("G")); break;
        case Operacao::Excluir: GravaRetornoLink(sequencial, AJsonRetorno, db, QStringLiteral("D")); break;
        case Operacao::PagamentoIDLink: GravaRetornoPagamentoIDLink(sequencial, AJsonRetorno, db); break;
        case Operacao::PagamentoOrderNumber: GravaRetornoPagamentoOrderNumber(sequencial, AJsonRetorno, db); break;
        case Operacao::Capturar:
            GravaRetornoTransacao(sequencial, AJsonRetorno, db, QStringLiteral("U"), p.valorTotalNota);
            break;
        case Operacao::Cancelar:
            GravaRetornoTransacao(sequencial, AJsonRetorno, db, QStringLiteral("D"), p.valorTotalNota);
            break;
        }
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("OK");
}

QString TCieloCheckout::ExecutaOperacao(Operacao operacao, const QString& AIdPedido, QString& AJsonRetorno)
{
    const double sequencial = StrToFloatDef(AIdPedido, 0);
    QString resultado;
    TQuorvaneCheckoutConn conexao;
    try {
        data::Database& db = conexao.Conexao();
        if (operacao == Operacao::Criar && !AIdPedido.isEmpty() && AIdPedido != u"0")
            Bloco(db, [&] {
                Executa(db, QStringLiteral("BEGIN VORNA_VEN.PKG_PEDIDO.ATUALIZA_PERC_PRE_AUTORIZACAO(:p_sequencial_pedido); END;"),
                        {{QStringLiteral("p_sequencial_pedido"), sequencial}});
            });
        Pedido p;
        if (!LePedido(db, sequencial, p))
            Falha(QStringLiteral("Pedido não foi encontrado, Verifique."));
        ValidaOperacao(operacao, p);
        resultado = EnviaOperacao(conexao, operacao, p, AIdPedido, AJsonRetorno);
        if (resultado == u"OK")
            resultado = GravaRetornoOperacao(operacao, p, AJsonRetorno, db);
    } catch (const std::exception& e) {
        resultado = QString::fromUtf8(e.what());
    }
    conexao.Fecha();
    return resultado;
}

QString TCieloCheckout::CriarLinkPagamento(const QString& id, QString& r) { return ExecutaOperacao(Operacao::Criar, id, r); }
QString TCieloCheckout::AtualizarLinkPagamento(const QString& id, QString& r) { return ExecutaOperacao(Operacao::Atualizar, id, r); }
QString TCieloCheckout::ConsultarLinkPagamento(const QString& id, QString& r) { return ExecutaOperacao(Operacao::Consultar, id, r); }
QString TCieloCheckout::ExcluirLinkPagamento(const QString& id, QString& r) { return ExecutaOperacao(Operacao::Excluir, id, r); }
QString TCieloCheckout::ConsultarPagamentoIDLink(const QString& id, QString& r)
{
    return ExecutaOperacao(Operacao::PagamentoIDLink, id, r);
}
QString TCieloCheckout::ConsultarPagamentoCheckoutOrderNumber(const QString& id, QString& r)
{
    return ExecutaOperacao(Operacao::PagamentoOrderNumber, id, r);
}
QString TCieloCheckout::CapturarTransacao(const QString& id, QString& r) { return ExecutaOperacao(Operacao::Capturar, id, r); }
QString TCieloCheckout::CancelarTransacao(const QString& id, QString& r) { return ExecutaOperacao(Operacao::Cancelar, id, r); }

} // namespace ne::payments
