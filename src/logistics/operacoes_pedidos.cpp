// Ravex orders: the sales orders the routing form selected published so that
// Ravex can plan routes with them. Before each order, what it refers to is
// made known there (the client's type as a reference group, the state and
// city of the delivery place, the client as a reference point, the
// products); each keeps its Ravex id on its local row and is sent once, so
// a run stopped by a failure resumes where it stopped.
#include "logistics/monitoramento_viagens.h"
#include "logistics/ravex_campos.h"

#include "core/string_utils.h"
#include "payments/integracao_rest.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

#include <nlohmann/json.hpp>

#include <QDateTime>

#include <cmath>
#include <map>
#include <stdexcept>

namespace ne::logistics {
namespace {

using json = nlohmann::ordered_json;

// A narrow literal with accented letters: its users convert it with QString::fromUtf8, since
// fromLatin1 would garble them.
const char* const kFalhaSufixo = ", verifique no console de integração";

// A local date and time as Ravex reads it, without conversion; an empty date
// is the zero date of the date type (30 December 1899, midnight).
std::string PdHoraIso(const QVariant& valor)
{
    QDateTime momento = valor.toDateTime();
    if (valor.isNull() || !momento.isValid())
        momento = QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    // The Z is appended as plain text and the clock time is not shifted: 14:30 on 10 May 2024
    // gives "2024-05-10T14:30:00.000Z" whatever the time zone of the machine.
    return (momento.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z').toStdString();
}

// The order of the columns is their priority. Blanks count as empty for the choice, but the chosen
// text is returned untrimmed: L_UF holding one space and C_UF holding "MT" gives "MT". When all
// are blank the result is empty, which callers use as "not known".
QString PdPrimeiroNaoVazio(const LinhaDados& linha, std::initializer_list<const char*> colunas)
{
    for (const char* coluna : colunas) {
        const QString texto = CampoTexto(linha, coluna).trimmed();
        if (!texto.isEmpty())
            return CampoTexto(linha, coluna);
    }
    return {};
}

// The selection is not a parameter: it is read from the CLAUSULA_IN rows with CHAVE 1, which must
// be in place before the run starts. The sort makes a repeated run take the orders in the same
// sequence.
const char* kSqlSelecaoPedidos = R"(SELECT SEQUENCIAL_PEDIDO FROM VORNA_VEN.PEDIDO
 WHERE EXISTS (SELECT 1 FROM VORNA.CLAUSULA_IN WHERE CHAVE = 1 AND NUMERO = PEDIDO.SEQUENCIAL_PEDIDO)
 ORDER BY SEQUENCIAL_PEDIDO)";

// The order with the client that receives it, the delivery place and the client type.
const char* kSqlPedidoRavex = R"(SELECT P.SEQUENCIAL_PEDIDO, P.DATA_ENTREGA, P.DATA_EMISSAO, P.VALOR, P.OBSERVACAO,
       P.ID_LOCAL_ENTREGA SEQUENCIAL_LOCAL_ENTREGA, P.ID_INTEGRACAO_RAVEX PED_INTEGRACAO_RAVEX,
       C.CODIGO_CLIENTE, C.CGC, C.INSCRICAO_ESTADUAL, C.RAZAO_SOCIAL, C.FONE, C.E_MAIL, C.CONTATO,
       C.ENDERECO C_ENDERECO, C.NUMERO C_NUMERO, C.BAIRRO C_BAIRRO, C.CEP C_CEP,
       C.REFE_LATITUDE C_LATITUDE, C.REFE_LONGITUDE C_LONGITUDE, C.UF C_UF, C.CIDADE C_CIDADE,
       C.ID_CIDADE_RAVEX C_ID_CIDADE_RAVEX, C.ID_UF_RAVEX C_ID_UF_RAVEX,
       L.ENDERECO L_ENDERECO, L.NUMERO L_NUMERO, L.BAIRRO L_BAIRRO, L.CEP L_CEP,
       L.REFE_LATITUDE L_LATITUDE, L.REFE_LONGITUDE L_LONGITUDE, L.UF L_UF, L.CIDADE L_CIDADE,
       L.ID_CIDADE_RAVEX L_ID_CIDADE_RAVEX, L.ID_UF_RAVEX L_ID_UF_RAVEX,
       T.ID_INTEGRACAO_RAVEX GRUPOREFERENCIAID, C.ID_INTEGRACAO_RAVEX PONTOREFERENCIAID
  FROM VORNA_VEN.PEDIDO P
  JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = NVL(P.CODIGO_CLIENTE_REMESSA, P.CODIGO_CLIENTE)
  LEFT JOIN VORNA_FIN.LOCAL_ENTREGA L ON L.ID_LOCAL_ENTREGA = P.ID_LOCAL_ENTREGA
  LEFT JOIN VORNA_FIN.TIPO_CLIENTE T ON T.ID_TIPO_CLIENTE = C.ID_TIPO_CLIENTE
 WHERE P.CODIGO_EMPRESA = :codigo_empresa AND P.SEQUENCIAL_PEDIDO = :sequencial_pedido)";

// Holds the two ids that decide whether the client type and the client still have to be sent. The
// outer join keeps a client without a type in the result, with the type's id empty.
const char* kSqlValidaClienteRavex = R"(SELECT C.CODIGO_CLIENTE, C.ID_TIPO_CLIENTE SEQUENCIAL_TIPO_CLIENTE,
       C.ID_INTEGRACAO_RAVEX CLIENTE_INTEGRACAO_RAVEX, T.ID_INTEGRACAO_RAVEX TIPO_CLIENTE_INTEGRACAO_RAVEX
  FROM VORNA_FIN.CLIENTE C
  LEFT JOIN VORNA_FIN.TIPO_CLIENTE T ON T.ID_TIPO_CLIENTE = C.ID_TIPO_CLIENTE
 WHERE C.CODIGO_CLIENTE = :codigo_cliente)";

// TOTAL_REGISTRO counts the order's items without joining the product, so an item whose product
// row is missing still counts there. With three items and one such product the query gives two
// rows and a total of 3, and PublicaPedidos does not mark the order as finished. The order's Ravex
// id is repeated on each row because the address of an item needs it.
const char* kSqlItemPedidoRavex = R"(SELECT I.QUANTIDADE, I.VALOR_UNITARIO, I.SEQUENCIAL_ITEM_PEDIDO,
       I.ID_INTEGRACAO_RAVEX ITEM_INTEGRACAO_RAVEX, P.ID_INTEGRACAO_RAVEX PED_INTEGRACAO_RAVEX,
       PR.ID_INTEGRACAO_RAVEX PROD_INTEGRACAO_RAVEX, PR.CODIGO_PRODUTO, PR.SEQUENCIAL_PRODUTO, PR.DESCRICAO,
       PR.UNIDADE_MEDIDA_INDEA, PR.PESO_BRUTO, PR.PESO_LIQUIDO, PR.PRECO_VENDA,
       (SELECT COUNT(*) FROM VORNA_VEN.ITEM_PEDIDO I2 WHERE I2.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) TOTAL_REGISTRO
  FROM VORNA_VEN.ITEM_PEDIDO I
  JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO
  JOIN VORNA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
 WHERE P.CODIGO_EMPRESA = :codigo_empresa AND P.SEQUENCIAL_PEDIDO = :sequencial_pedido
 ORDER BY I.SEQUENCIAL_ITEM_PEDIDO)";

// What the weights of an order are made of, item by item.
const char* kSqlPesoItens = R"(SELECT I.SEQUENCIAL_PRODUTO, PR.CODIGO_PRODUTO, I.QUANTIDADE, I.QUANTIDADE_EXPEDIDO,
       I.QUANTIDADE_PESO, I.EXPEDIDO, I.MODO_EMBARQUE, I.PESO_MEDIO_ESTOQUE, I.VALOR_UNITARIO,
       PR.TIPO_UNIDADE_MEDIDA, PR.PESO_LIQUIDO
  FROM VORNA_VEN.ITEM_PEDIDO I
  JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO
  JOIN VORNA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
 WHERE P.CODIGO_EMPRESA = :codigo_empresa AND P.SEQUENCIAL_PEDIDO = :sequencial_pedido
 ORDER BY I.SEQUENCIAL_ITEM_PEDIDO)";

// A null, absent or non-numeric column gives 0, which the weight rules below read as "not
// informed".
double PdNumero(const LinhaDados& linha, const char* coluna)
{
    return linha.value(QString::fromLatin1(coluna)).toDouble();
}

// Boxes and weight of one item: as shipped when it was shipped (other than
// in bulk), else from its quantity and the average weight of the product.
std::pair<double, double> CaixasPesoItem(const LinhaDados& item)
{
    const double quantidade = PdNumero(item, "QUANTIDADE");
    // Bulk items (mode B) take the estimate further down even when they are already shipped.
    if (PdNumero(item, "EXPEDIDO") == 1 && CampoTexto(item, "MODO_EMBARQUE") != u"B") {
        const double expedido = PdNumero(item, "QUANTIDADE_EXPEDIDO");
        const double pesado = PdNumero(item, "QUANTIDADE_PESO");
        // Each figure falls back to the ordered quantity by itself. An order of 100 shipped as 8
        // boxes weighing 96.5 gives {8, 96.5}; with no shipped figures recorded it gives {100,
        // 100}.
        return {expedido != 0 ? expedido : quantidade, pesado != 0 ? pesado : quantidade};
    }
    // The average weight in stock comes first; the product's net weight serves when that is null
    // or zero.
    double medio = PdNumero(item, "PESO_MEDIO_ESTOQUE");
    if (medio == 0)
        medio = PdNumero(item, "PESO_LIQUIDO");
    // For products measured in units the quantity is the number of boxes and the weight is
    // derived: 10 units averaging 2.5 give {10, 25}.
    if (CampoTexto(item, "TIPO_UNIDADE_MEDIDA") == u"U") {
        // A null quantity counts as one box, while a stored 0 stays 0. The weight is 0 in both
        // cases, because PdNumero reads null as 0.
        const bool vazio = item.value(QStringLiteral("QUANTIDADE")).isNull();
        return {vazio ? 1.0 : quantidade, quantidade * medio};
    }
    // For the other products the quantity already is the weight, and the boxes are estimated from
    // it, with one as the minimum: 50 at an average of 20 gives 2.5 boxes, 15 at 20 gives 1. The
    // test for zero comes first, so there is no division by a missing average. Rounding is left to
    // PesosDoPedido.
    const double caixas = medio != 0 && quantidade / medio >= 1 ? quantidade / medio : 1.0;
    return {caixas, quantidade};
}

// QString::number ignores the locale, so the decimal separator is a point, as the JSON needs: 25
// becomes "25.00".
QString PdDuasCasas(double valor)
{
    return QString::number(valor, 'f', 2);
}

} // namespace

// ---------------------------------------------------------------- weights

const TF_IntegracaoMonitoramentoViagens::PesoPedido& TF_IntegracaoMonitoramentoViagens::PesosDoPedido()
{
    // Sending an order and then each of its items asks for the same weights, so they are read once
    // and kept until vSequencialPedido changes or PublicaPedidos resets the key. The reference
    // returned points to the member and shows other values once another order is loaded.
    if (pedidoDosPesos_ == vSequencialPedido)
        return pesosLidos_;
    const ListaDados itens = LeLinhas(Db(), QString::fromUtf8(kSqlPesoItens),
                                      {{QStringLiteral("codigo_empresa"), vCodigoEmpresa},
                                       {QStringLiteral("sequencial_pedido"), vSequencialPedido}});
    PesoPedido pesos;
    // Grouped by product, not by item line: two lines of one product add up in one entry.
    std::map<qlonglong, std::pair<double, double>> porProduto;
    double caixas = 0, peso = 0, valor = 0;
    for (const LinhaDados& item : itens) {
        const auto [c, p] = CaixasPesoItem(item);
        auto& produto = porProduto[item.value(QStringLiteral("SEQUENCIAL_PRODUTO")).toLongLong()];
        produto.first += c;
        produto.second += p;
        caixas += c;
        peso += p;
        // The unit price multiplies the weight, not the quantity: 10 units averaging 2.5 at a
        // price of 4 add 25 * 4 = 100 to the value of the order.
        valor += p * PdNumero(item, "VALOR_UNITARIO");
    }
    // Rounding comes after the sums, so fractions of a box are not lost line by line: two lines of
    // 1.4 boxes give 2.8 and round to 3, where rounding each first would give 2.
    for (const auto& [produto, soma] : porProduto)
        pesos.porProduto.insert(produto, {std::round(soma.first), PdDuasCasas(soma.second)});
    pesos.total = {std::round(caixas), PdDuasCasas(peso)};
    pesos.valorTotalGeral = PdDuasCasas(valor);
    // The result and its key are stored last. If the query throws, the key still names the former
    // order, and the next call reads again instead of serving the wrong weights.
    pesosLidos_ = std::move(pesos);
    pedidoDosPesos_ = vSequencialPedido;
    return pesosLidos_;
}

// ---------------------------------------------------------------- road

void TF_IntegracaoMonitoramentoViagens::btnEnviaPedidosClick()
{
    // vIdApi and Layout() are read when the lambda runs, not when it is built.
    ExecutaBotao(QStringLiteral("Envia Pedido"), [this] { OperacaoEnviaPedido(vIdApi, Layout()); }, false, true);
}

// Loads the current order and its client into Q_Pedido and Q_ValidaClienteRavex and adds the
// derived columns that the sending methods use. These rows are a snapshot: a Ravex id stored in
// the tables afterwards appears here only after another read, so vSequencialPedido must be set
// first and the rows reopened after a step that stores an id.
void TF_IntegracaoMonitoramentoViagens::AbrePedidoRavex()
{
    const ListaDados pedido = LeLinhas(Db(), QString::fromUtf8(kSqlPedidoRavex),
                                       {{QStringLiteral("codigo_empresa"), vCodigoEmpresa},
                                        {QStringLiteral("sequencial_pedido"), vSequencialPedido}});
    // An order that is not found gives an empty row, not an error; the derived columns are still
    // filled, from blanks.
    Q_Pedido = pedido.empty() ? LinhaDados{} : pedido.front();
    LinhaDados& p = Q_Pedido;
    // The delivery place's values when the order has one, else the client's.
    const bool temLocal = !p.value(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA")).isNull();
    // The prefix is chosen by the presence of a delivery place, not field by field, so street,
    // number, district and CEP come from one address. A blank field of the delivery place stays
    // blank instead of taking the client's.
    const auto doLugar = [&](const char* coluna) {
        return CampoTexto(p, (temLocal ? QByteArray("L_") : QByteArray("C_")).append(coluna).constData());
    };
    const QString endereco = doLugar("ENDERECO").trimmed();
    const QString numero = doLugar("NUMERO").trimmed();
    // The number is joined to the street, and without one no comma is left behind: "Rua A" and
    // "12" give "Rua A, 12".
    p[QStringLiteral("ENDERECO")] = numero.isEmpty() ? endereco : endereco + QStringLiteral(", ") + numero;
    const QString bairro = doLugar("BAIRRO");
    // An empty district goes out as a single space, so the field always has a character in it.
    p[QStringLiteral("BAIRRO")] = bairro.isEmpty() ? QStringLiteral(" ") : bairro;
    // The cut to 10 characters comes after the filter, so separators do not use up the limit.
    p[QStringLiteral("CEP")] = core::SomenteNumeros(doLugar("CEP")).left(10);
    // Unlike the address, a coordinate missing at the delivery place is looked for at the client,
    // and "0" is used when neither has it.
    const auto coordenada = [&](const char* coluna) {
        const QString valor = PdPrimeiroNaoVazio(p, {(QByteArray("L_") + coluna).constData(), (QByteArray("C_") + coluna).constData()});
        return valor.isEmpty() ? QStringLiteral("0") : valor;
    };
    p[QStringLiteral("LATITUDE")] = coordenada("LATITUDE");
    p[QStringLiteral("LONGITUDE")] = coordenada("LONGITUDE");
    p[QStringLiteral("UF")] = PdPrimeiroNaoVazio(p, {"L_UF", "C_UF"});
    p[QStringLiteral("CIDADE")] = PdPrimeiroNaoVazio(p, {"L_CIDADE", "C_CIDADE"});
    // Remembers which register supplied the UF, by the same rule as the column above: the delivery
    // place wins when its UF is not blank. GravaLugarRavex uses this to write the ids found back
    // to that register.
    p[QStringLiteral("IDENTIFICAUF")] =
        CampoTexto(p, "L_UF").trimmed().isEmpty() ? QStringLiteral("cliente") : QStringLiteral("localEntrega");
    // Empty here is what makes PublicaPedidos search for the city, and for the state as well when
    // the next column is empty too.
    p[QStringLiteral("ID_CIDADE_RAVEX")] = PdPrimeiroNaoVazio(p, {"L_ID_CIDADE_RAVEX", "C_ID_CIDADE_RAVEX"});
    p[QStringLiteral("ID_UF_RAVEX")] = PdPrimeiroNaoVazio(p, {"L_ID_UF_RAVEX", "C_ID_UF_RAVEX"});
    p[QStringLiteral("TELEFONE")] = core::SomenteNumeros(CampoTexto(p, "FONE")).left(20);
    // Works on a copy, because remove changes the text in place; OBSERVACAO keeps its line breaks.
    // They are dropped without a space in their place, so "a" and "b" on two lines become "ab".
    QString observacao = CampoTexto(p, "OBSERVACAO");
    p[QStringLiteral("OBSERVACAO_RAVEX")] = observacao.remove(u'\n').remove(u'\r');

    // The code comes from the order row, where the query has already preferred the client of the
    // remittance to the order's own client. The checks and the updates therefore concern the
    // client that receives the goods.
    const ListaDados cliente = LeLinhas(Db(), QString::fromUtf8(kSqlValidaClienteRavex),
                                        {{QStringLiteral("codigo_cliente"), p.value(QStringLiteral("CODIGO_CLIENTE"))}});
    Q_ValidaClienteRavex = cliente.empty() ? LinhaDados{} : cliente.front();
    // These two numbers are the keys of the later updates on the client and on its type. A missing
    // value reads as 0.
    vCodigoCliente = Q_ValidaClienteRavex.value(QStringLiteral("CODIGO_CLIENTE")).toDouble();
    vSequencialTipoCliente = Q_ValidaClienteRavex.value(QStringLiteral("SEQUENCIAL_TIPO_CLIENTE")).toDouble();
}

// Replaces the whole list with a fresh read. PublicaPedidos needs this twice: before the products,
// and again after the order is sent, since the rows read earlier do not have the order's new Ravex
// id. An index into the old list must not be used on the new one.
void TF_IntegracaoMonitoramentoViagens::AbreItensPedido()
{
    Q_ItemPedido = LeLinhas(Db(), QString::fromUtf8(kSqlItemPedidoRavex),
                            {{QStringLiteral("codigo_empresa"), vCodigoEmpresa},
                             {QStringLiteral("sequencial_pedido"), vSequencialPedido}});
}

// The text returned is empty on each path; the outcome is found in the log, in the stored ids and
// in what is shown on the form.
QString TF_IntegracaoMonitoramentoViagens::OperacaoEnviaPedido(double idApi, const QString& integracao)
{
    // A flag another road of this form left does not stop this one.
    vErro = false;
    // The second check runs only when the first passes, so nothing is authenticated with invalid
    // parameters. Leaving here writes no log row in this method.
    if (!ValidaParametrizacao(idApi, integracao) || !Autenticacao(idApi, QStringLiteral("Authenticate")))
        return {};
    // The first step that fails ends the road; its pending values and the
    // answer it had give the log row.
    struct PassoFalhou {};
    // Turns a step's false into an exception, so that PublicaPedidos can list its steps without
    // testing each one and still leave both of its loops at once. PassoFalhou does not derive from
    // std::exception; other exceptions, such as a database error, are not caught below and go on
    // to the caller.
    const auto passo = [](bool ok) {
        if (!ok)
            throw PassoFalhou{};
    };
    // The selection is read completely before the first order is sent, so changes to it during the
    // run have no effect on this run.
    const ListaDados selecao = LeLinhas(Db(), QString::fromUtf8(kSqlSelecaoPedidos), {});
    try {
        PublicaPedidos(idApi, selecao, passo);
    } catch (const PassoFalhou&) {
        // vSequencialPedido still names the order that stopped the run, so the row points to it.
        // The orders after it are not tried; those before it keep what was stored.
        GravaLogIntegracao(vRecurso, 0, idApi, vStatusCode, FloatToStr(vSequencialPedido), vJsonEnvio, Rest().Ultima().Texto(),
                           vIdentificador);
    }
    return {};
}

// A step runs only while its id column is blank, and the sequence follows the use of the ids: the
// state for the city search, the city and the type for the client, the client for the order, the
// order and the products for the items. Moving a step ahead of one it depends on would send an
// empty reference.
void TF_IntegracaoMonitoramentoViagens::PublicaPedidos(double idApi, const ListaDados& selecao,
                                                       const std::function<void(bool)>& passo)
{
    pedidoDosPesos_.reset();  // an order may have changed since the last run
    for (const LinhaDados& selecionado : selecao) {
        // The queries, the weights and the updates take the order from this member, so it has to
        // change before the rows are opened.
        vSequencialPedido = selecionado.value(QStringLiteral("SEQUENCIAL_PEDIDO")).toDouble();
        exibirLog(QStringLiteral("Integrando Pedido ") + FloatToStr(vSequencialPedido) + QStringLiteral("..."));
        openQuerys(QStringLiteral("EnviaPedidoRavex"));
        if (CampoTexto(Q_ValidaClienteRavex, "TIPO_CLIENTE_INTEGRACAO_RAVEX").isEmpty())
            passo(enviarGrupoReferencia(idApi, QStringLiteral("enviarGrupoReferencia")));
        // Opened again because Q_Pedido carries the type's Ravex id as GRUPOREFERENCIAID, which
        // the step above may just have stored.
        openQuerys(QStringLiteral("EnviaPedidoRavex"));
        // A known city is enough: the state is needed only as a filter of the city search, so it
        // is not looked for when the city is already there.
        if (CampoTexto(Q_Pedido, "ID_CIDADE_RAVEX").isEmpty()) {
            if (CampoTexto(Q_Pedido, "ID_UF_RAVEX").isEmpty()) {
                passo(ObterEstado(idApi, QStringLiteral("obterEstado")));
                // ObterCidade reads ID_UF_RAVEX from Q_Pedido, and ObterEstado wrote it only to
                // the database; without this the city would be searched with an empty state.
                openQuerys(QStringLiteral("EnviaPedidoRavex"));
            }
            if (CampoTexto(Q_Pedido, "ID_CIDADE_RAVEX").isEmpty())
                passo(ObterCidade(idApi, QStringLiteral("obterCidade")));
        } else {
            exibirLog(QStringLiteral("Cidade e Estado já parametrizados..."));
        }
        if (CampoTexto(Q_ValidaClienteRavex, "CLIENTE_INTEGRACAO_RAVEX").isEmpty()) {
            // Brings in the city id just found, without which enviarPontoReferencia refuses to
            // send.
            openQuerys(QStringLiteral("EnviaPedidoRavex"));
            // Ravex is asked first whether it has the client under its code. If it does, its id is
            // adopted and no second reference point is created; only a clear "not there" leads to
            // the sending.
            passo(validarPontoReferencia(idApi, QStringLiteral("validarPontoReferencia")));
            if (!vExistePontoReferencia)
                passo(enviarPontoReferencia(idApi, QStringLiteral("enviarPontoReferencia")));
        }
        AbreItensPedido();
        for (size_t i = 0; i < Q_ItemPedido.size(); ++i) {
            // The sending methods take no row as an argument: they find it through this index,
            // which therefore has to be set before each call.
            vItemPedidoAtual = i;
            vSequencialProduto = Q_ItemPedido[i].value(QStringLiteral("SEQUENCIAL_PRODUTO")).toDouble();
            // Looks at the row in memory, which enviarProdutos updates as it goes; a product that
            // appears on two lines is sent for the first and skipped for the second.
            if (CampoTexto(Q_ItemPedido[i], "PROD_INTEGRACAO_RAVEX").isEmpty())
                passo(enviarProdutos(idApi, QStringLiteral("enviarProdutos")));
        }
        // The order refers to the client through PONTOREFERENCIAID, which the client step may have
        // filled since the last read.
        openQuerys(QStringLiteral("EnviaPedidoRavex"));
        // An order that already has its id is not posted again; after an interrupted run only the
        // items still without an id are sent.
        if (CampoTexto(Q_Pedido, "PED_INTEGRACAO_RAVEX").isEmpty())
            passo(enviarPedido(idApi, QStringLiteral("enviarPedido")));
        // Read again so that the items carry the id the order has just received: it is part of the
        // address each of them is posted to.
        AbreItensPedido();
        int visitados = 0;
        for (size_t i = 0; i < Q_ItemPedido.size(); ++i) {
            vItemPedidoAtual = i;
            vSequencialItemPedido = Q_ItemPedido[i].value(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).toDouble();
            if (CampoTexto(Q_ItemPedido[i], "ITEM_INTEGRACAO_RAVEX").isEmpty())
                passo(enviarItensPedido(idApi, QStringLiteral("enviarItensPedido")));
            // Counts the items sent in an earlier run too. A refused item never gets here, because
            // passo throws first.
            ++visitados;
        }
        // The total repeats on each row, so the first one is enough. It differs from the number
        // visited when an item has no product row, and the order is then left unmarked. With no
        // rows both are 0.
        const int total = Q_ItemPedido.empty() ? 0 : Q_ItemPedido.front().value(QStringLiteral("TOTAL_REGISTRO")).toInt();
        if (visitados == total) {
            MarcaPedidoIntegrado();
            exibirLog(QStringLiteral("Pedido ") + FloatToStr(vSequencialPedido) + QStringLiteral(" integrado com sucesso..."),
                      Qt::darkGreen);
        }
        exibirLog(QStringLiteral("...................................."));
    }
}

void TF_IntegracaoMonitoramentoViagens::MarcaPedidoIntegrado()
{
    const QVariantMap chave{{QStringLiteral("sequencial_pedido"), vSequencialPedido}};
    const ListaDados linhas = LeLinhas(Db(),
                                       QStringLiteral("SELECT ID_PEDIDO_INTEGRACAO, SITUACAO_INTEGRACAO FROM "
                                                      "VORNA_VEN.PEDIDO_INTEGRACAO WHERE SEQUENCIAL_PEDIDO = :sequencial_pedido"),
                                       chave);
    // The first completion creates the control row, already in situation E; later ones only
    // correct the rows that exist, so repeating the run adds no second row.
    if (linhas.empty()) {
        payments::Executa(Db(),
                          QStringLiteral("INSERT INTO VORNA_VEN.PEDIDO_INTEGRACAO (ID_PEDIDO_INTEGRACAO, SEQUENCIAL_PEDIDO, "
                                         "SITUACAO_PEDIDO, SITUACAO_INTEGRACAO, NOME_ARQUIVO) VALUES (:id, :pedido, 'F', 'E', 'API')"),
                          {{QStringLiteral("id"), qlonglong(Sequence(QStringLiteral("vorna_ven.sq_pedido_integracao")))},
                           {QStringLiteral("pedido"), vSequencialPedido}});
        return;
    }
    // An order may have several control rows. Those already in E are left alone, and the others
    // are updated one by one by their own id.
    for (const LinhaDados& linha : linhas)
        if (CampoTexto(linha, "SITUACAO_INTEGRACAO") != u"E")
            payments::Executa(Db(),
                              QStringLiteral("UPDATE VORNA_VEN.PEDIDO_INTEGRACAO SET SITUACAO_INTEGRACAO = 'E' "
                                             "WHERE ID_PEDIDO_INTEGRACAO = :id"),
                              {{QStringLiteral("id"), linha.value(QStringLiteral("ID_PEDIDO_INTEGRACAO"))}});
}

// ---------------------------------------------------------------- order and items

bool TF_IntegracaoMonitoramentoViagens::enviarPedido(double idApi, const QString& recurso)
{
    exibirLog(QStringLiteral("Enviando Pedido"));
    // Placed outside the try, so that this stop is not turned into a false by the catch below.
    if (!VerificaRecurso(idApi, recurso, recurso))
        Abort();
    // Read before the body is built; the reference stays good through the method because the
    // current order does not change in it.
    const PesoPedido& pesos = PesosDoPedido();
    const LinhaDados& p = Q_Pedido;
    // Gross and net weight both carry the calculated total of the items, and the value of the
    // order is the sum made from the items, not the VALOR column. All three are texts with two
    // decimals, such as "25.00".
    const json corpo{{"numero", RvTexto(p, "SEQUENCIAL_PEDIDO")},
                     {"estimativaEntrega", PdHoraIso(p.value(QStringLiteral("DATA_ENTREGA")))},
                     {"dataPedido", PdHoraIso(p.value(QStringLiteral("DATA_EMISSAO")))},
                     {"pesoBruto", pesos.total.peso.toStdString()},
                     {"pesoLiquido", pesos.total.peso.toStdString()},
                     {"valorPedido", pesos.valorTotalGeral.toStdString()},
                     {"observacoes", RvTexto(p, "OBSERVACAO_RAVEX")},
                     {"unidadeId", RvTexto(Q_Parametros, "ID_EMPRESA_RAVEX")},
                     {"pontoReferenciaId", RvTexto(p, "PONTOREFERENCIAID")}};
    const QString envio = QString::fromStdString(corpo.dump());
    try {
        const ClienteRest::Resposta resposta = Executa("POST", Endereco(), envio.toUtf8());
        // A refusal is thrown to share the path of a broken connection: pending values, a message
        // and false, with no id stored, so the next run tries the order again.
        if (!AceitoRavex(resposta))
            throw std::runtime_error("pedido recusado");
        vStatusCode = resposta.status;
        // The answer to a creation has the new id under "data". Once stored, it is what keeps the
        // order from being sent a second time.
        const QString id = BuscaCampoJson(resposta.Texto(), QStringLiteral("data"));
        payments::Executa(Db(), QStringLiteral("UPDATE VORNA_VEN.PEDIDO SET ID_INTEGRACAO_RAVEX = :id WHERE SEQUENCIAL_PEDIDO = :pedido"),
                          {{QStringLiteral("id"), id}, {QStringLiteral("pedido"), vSequencialPedido}});
        GravaLogIntegracao(recurso, 0, idApi, resposta.status, id, envio, resposta.Texto(),
                           QStringLiteral("Confirmação de Envio do Pedido Concluído"));
        return true;
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, recurso, envio, QStringLiteral("Envio de Pedido Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha no Envio do Pedido - ") + Rest().Ultima().Texto() +
                      QStringLiteral(", verique no console de integração"),
                  Qt::red);
        return false;
    }
}

bool TF_IntegracaoMonitoramentoViagens::enviarItensPedido(double idApi, const QString& recurso)
{
    exibirLog(QStringLiteral("Enviando Item: ") + FloatToStr(vSequencialItemPedido));
    if (!VerificaRecurso(idApi, recurso, recurso))
        Abort();
    // An index beyond the list gives an empty row instead of reading outside it. The row is
    // copied, so it does not depend on the list afterwards.
    const LinhaDados item = vItemPedidoAtual < Q_ItemPedido.size() ? Q_ItemPedido[vItemPedidoAtual] : LinhaDados{};
    // The order's id is taken from the item row, so the list must have been read after
    // enviarPedido stored it.
    const QString endereco = SubstituiMarcador(Endereco(), QStringLiteral(":id_pedido"), CampoTexto(item, "PED_INTEGRACAO_RAVEX"));
    const PesoPedido& pesos = PesosDoPedido();
    const QString peso = pesos.porProduto.value(item.value(QStringLiteral("SEQUENCIAL_PRODUTO")).toLongLong()).peso;
    const json corpo{{"quantidade", RvDecimal(item, "QUANTIDADE")},
                     {"valorUnitario", RvDecimal(item, "VALOR_UNITARIO")},
                     {"produtoId", RvTexto(item, "PROD_INTEGRACAO_RAVEX")},
                     {"pesoBruto", peso.toStdString()},
                     {"pesoLiquido", peso.toStdString()}};
    const QString envio = QString::fromStdString(corpo.dump());
    const QString numero = FloatToStr(vSequencialItemPedido);
    try {
        const ClienteRest::Resposta resposta = Executa("POST", endereco, envio.toUtf8());
        // A refusal can come with a success code, and the pending values must not look like a
        // success: 200 or 201 is recorded as 999, while 422 stays 422. Returning false then ends
        // the whole run through passo.
        if (!AceitoRavex(resposta)) {
            // A refused item is written and logged: the order stays unfinished.
            Pendente(resposta.status >= 200 && resposta.status <= 299 ? 999 : resposta.status, recurso, envio,
                     QStringLiteral("Envio de Itens do Pedido Pendente"));
            exibirLog(QStringLiteral("Atenção! Itens do Pedido: ") + numero + QStringLiteral(" recusado - ") + resposta.Texto() +
                          QString::fromUtf8(kFalhaSufixo),
                      Qt::red);
            return false;
        }
        vStatusCode = resposta.status;
        // The id on the item row is what makes a resumed run skip this item.
        payments::Executa(Db(), QStringLiteral("UPDATE VORNA_VEN.ITEM_PEDIDO SET ID_INTEGRACAO_RAVEX = :id WHERE SEQUENCIAL_ITEM_PEDIDO = :item"),
                          {{QStringLiteral("id"), BuscaCampoJson(resposta.Texto(), QStringLiteral("data"))},
                           {QStringLiteral("item"), vSequencialItemPedido}});
        exibirLog(QStringLiteral("Itens do Pedido: ") + numero + QStringLiteral(" enviado com sucesso..."), Qt::darkGreen);
        GravaLogIntegracao(recurso, 0, idApi, resposta.status, numero, envio, resposta.Texto(),
                           QStringLiteral("Confirmação de Envio de Itens do Pedido Concluído"));
        return true;
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, recurso, envio, QStringLiteral("Envio de Itens do Pedido Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha no Envio de Itens do Pedido - ") + Rest().Ultima().Texto() +
                      QString::fromUtf8(kFalhaSufixo),
                  Qt::red);
        return false;
    }
}

// ---------------------------------------------------------------- master data

void TF_IntegracaoMonitoramentoViagens::GravaLugarRavex(const char* coluna, const QString& id)
{
    // Only the program's own column names reach the text.
    const QString nome = QString::fromLatin1(coluna);
    // A column name cannot be a bound parameter, so it is joined to the statement and checked
    // against this list first. Add a new place column here before passing it. The exception is a
    // std::exception, so within ObtemLugarRavex it ends in that method's catch.
    if (nome != u"ID_UF_RAVEX" && nome != u"ID_CIDADE_RAVEX")
        throw std::logic_error("coluna de lugar desconhecida");
    // The id goes to the register whose UF was used in the search. An order with a delivery place
    // whose UF is blank was searched with the client's UF, so the client's row receives the id.
    const bool local = CampoTexto(Q_Pedido, "IDENTIFICAUF") == u"localEntrega" &&
                       !Q_Pedido.value(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA")).isNull();
    if (local)
        payments::Executa(Db(), QStringLiteral("UPDATE VORNA_FIN.LOCAL_ENTREGA SET ") + nome +
                                    QStringLiteral(" = :id WHERE ID_LOCAL_ENTREGA = :local"),
                          {{QStringLiteral("id"), id}, {QStringLiteral("local"), Q_Pedido.value(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA"))}});
    else
        payments::Executa(Db(), QStringLiteral("UPDATE VORNA_FIN.CLIENTE SET ") + nome +
                                    QStringLiteral(" = :id WHERE CODIGO_CLIENTE = :cliente"),
                          {{QStringLiteral("id"), id}, {QStringLiteral("cliente"), Q_Pedido.value(QStringLiteral("CODIGO_CLIENTE"))}});
}

// Never returns false: a refusal by Ravex counts as done, and a failed exchange or an unavailable
// resource aborts. After a refusal the type's id stays blank, so the next order with that type
// tries it again.
bool TF_IntegracaoMonitoramentoViagens::enviarGrupoReferencia(double idApi, const QString& recurso)
{
    exibirLog(QStringLiteral("Enviando Tipo de Cliente..."));
    if (!VerificaRecurso(idApi, recurso, recurso))
        Abort();
    // The double braces make an object with one field, not a list: a type called Varejo gives
    // {"nome":"Varejo"}.
    const QString envio = QString::fromStdString(json{{"nome", vDescricaoTipoCliente.toStdString()}}.dump());
    const QString chaveAnterior = CampoTexto(Q_ValidaClienteRavex, "TIPO_CLIENTE_INTEGRACAO_RAVEX");
    try {
        const ClienteRest::Resposta resposta = Executa("POST", Endereco(), envio.toUtf8());
        if (!AceitoRavex(resposta)) {
            // The client type stays unknown there; the order goes on without it.
            exibirLog(QStringLiteral("Tipo de Cliente não enviado: ") + resposta.Texto(), CorDestaque());
            GravaLogIntegracao(recurso, 0, idApi, resposta.status, chaveAnterior, envio, resposta.Texto(),
                               QStringLiteral("Envio de Grupo de Referência Recusado"));
            return true;
        }
        vStatusCode = resposta.status;
        // The id is stored on the type, not on the client, so the other clients of the same type
        // need no sending of their own.
        payments::Executa(Db(), QStringLiteral("UPDATE VORNA_FIN.TIPO_CLIENTE SET ID_INTEGRACAO_RAVEX = :id WHERE ID_TIPO_CLIENTE = :tipo"),
                          {{QStringLiteral("id"), BuscaCampoJson(resposta.Texto(), QStringLiteral("data"))},
                           {QStringLiteral("tipo"), vSequencialTipoCliente}});
        exibirLog(QStringLiteral("Tipo de Cliente enviado com sucesso..."), Qt::darkGreen);
        GravaLogIntegracao(recurso, 0, idApi, resposta.status, chaveAnterior, envio, resposta.Texto(),
                           QStringLiteral("Confirmação de Envio do Grupo de Referência Concluído"));
        return true;
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, recurso, envio, QStringLiteral("Envio de Grupo de Referência Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha no Envio do Grupo de Referência - ") + Rest().Ultima().Texto() +
                      QString::fromUtf8(kFalhaSufixo),
                  Qt::red);
        Abort();
    }
}

// One body for both searches, with estado choosing the address, the column and the messages. True
// means that no failure happened, not that the place was found; the caller learns that only from
// the id column after reading the rows again.
bool TF_IntegracaoMonitoramentoViagens::ObtemLugarRavex(double idApi, const QString& recurso, bool estado)
{
    if (estado)
        exibirLog(QStringLiteral("Buscando Estado..."));
    if (!VerificaRecurso(idApi, recurso, recurso)) {
        vErro = true;
        return false;
    }
    // A failure already flagged in this run skips the search and still returns true.
    // OperacaoEnviaPedido clears the flag at the start for this reason.
    if (vErro)
        return true;
    if (!estado)
        exibirLog(QStringLiteral("Buscando Cidade..."));
    // The state is searched by its UF within Brasil; the city by its name within the Ravex id of
    // the state, so two cities of the same name in different states are kept apart.
    const QString endereco =
        estado ? SubstituiMarcador(SubstituiMarcador(Endereco(), QStringLiteral(":sigla"), CampoTexto(Q_Pedido, "UF")),
                                   QStringLiteral(":pais"), QStringLiteral("Brasil"))
               : SubstituiMarcador(SubstituiMarcador(Endereco(), QStringLiteral(":estadoId"), CampoTexto(Q_Pedido, "ID_UF_RAVEX")),
                                   QStringLiteral(":nome"), CampoTexto(Q_Pedido, "CIDADE"));
    try {
        const ClienteRest::Resposta resposta = Executa("GET", endereco, "{}");
        // Not finding the place does not stop the run and stores nothing. A client already known
        // to Ravex can go on without it; for a new one enviarPontoReferencia stops at the missing
        // city.
        if (!AceitoRavex(resposta)) {
            exibirLog(estado ? QStringLiteral("Estado não encontrada") : QStringLiteral("Cidade não encontrada"), CorDestaque());
            return true;
        }
        vStatusCode = resposta.status;
        // The searches give the id in the field "id", while the creations give it in "data".
        GravaLugarRavex(estado ? "ID_UF_RAVEX" : "ID_CIDADE_RAVEX", BuscaCampoJson(resposta.Texto(), QStringLiteral("id")));
        exibirLog(estado ? QStringLiteral("Estado encontrado com sucesso...") : QStringLiteral("Cidade encontrado com sucesso..."),
                  Qt::darkGreen);
        GravaLogIntegracao(recurso, 0, idApi, resposta.status, CampoTexto(Q_Pedido, "SEQUENCIAL_PEDIDO"), QStringLiteral("{}"),
                           resposta.Texto(), estado ? QStringLiteral("ObterEstado") : QStringLiteral("ObterCidade"));
        return true;
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, recurso, QStringLiteral("{}"),
                 estado ? QStringLiteral("Localiza ObterEstado Pendente") : QStringLiteral("Localiza ObterCidade Pendente"));
        exibirLog((estado ? QStringLiteral("Atenção! Falha no ObterEstado - ") : QStringLiteral("Atenção! Falha no ObterCidade - ")) +
                      Rest().Ultima().Texto() + QString::fromUtf8(kFalhaSufixo),
                  Qt::red);
        // Set together with the false result, so that another place search made before the flag is
        // cleared does not go out.
        vErro = true;
        return false;
    }
}

bool TF_IntegracaoMonitoramentoViagens::ObterEstado(double idApi, const QString& recurso)
{
    return ObtemLugarRavex(idApi, recurso, true);
}

// Reads ID_UF_RAVEX from Q_Pedido, so a state found just before must have been read back into the
// row.
bool TF_IntegracaoMonitoramentoViagens::ObterCidade(double idApi, const QString& recurso)
{
    return ObtemLugarRavex(idApi, recurso, false);
}

// True says that Ravex answered; whether the client exists there is left in
// vExistePontoReferencia. A failed or refused exchange aborts, so an unanswered question is never
// taken for "not there" and does not create a duplicate.
bool TF_IntegracaoMonitoramentoViagens::validarPontoReferencia(double idApi, const QString& recurso)
{
    // Cleared before anything else: a value left by the former order would make PublicaPedidos
    // skip the sending of this client.
    vExistePontoReferencia = false;
    exibirLog(QStringLiteral("Alterando Ponto de Referência..."));
    if (!VerificaRecurso(idApi, recurso, recurso))
        Abort();
    const QString endereco = Endereco() + SegmentoUrl(CampoTexto(Q_Pedido, "CODIGO_CLIENTE"));
    try {
        const ClienteRest::Resposta resposta = Executa("GET", endereco, "{}");
        if (!AceitoRavex(resposta))
            throw std::runtime_error("ponto de referência recusado");
        vStatusCode = resposta.status;
        const json documento = json::parse(resposta.corpo.toStdString(), nullptr, false);
        // An accepted answer with "data": null means that the client is unknown there; the flag
        // stays false and the caller goes on to create it. Nothing is stored or logged in this
        // case.
        if (documento.is_object() && documento.contains("data") && documento["data"].is_null())
            return true;
        const QString id = BuscaCampoJson(resposta.Texto(), QStringLiteral("id"));
        // Adopting the id found keeps later orders of this client from asking again.
        payments::Executa(Db(), QStringLiteral("UPDATE VORNA_FIN.CLIENTE SET ID_INTEGRACAO_RAVEX = :id WHERE CODIGO_CLIENTE = :cliente"),
                          {{QStringLiteral("id"), id}, {QStringLiteral("cliente"), vCodigoCliente}});
        vExistePontoReferencia = true;
        exibirLog(QStringLiteral("Ponto de Referência validado com sucesso..."), Qt::darkGreen);
        GravaLogIntegracao(recurso, 0, idApi, resposta.status, id, QStringLiteral("{}"), resposta.Texto(),
                           QStringLiteral("Update de Ponto de Referência Concluído"));
        return true;
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, recurso, QStringLiteral("{}"), TextoRomaneio());
        exibirLog(QStringLiteral("Atenção! Falha na Validação do Ponto de Referência - ") + Rest().Ultima().Texto(), Qt::red);
        Abort();
    }
}

// Returns true or aborts, so a client that could not be created never leads to an order without a
// reference point.
bool TF_IntegracaoMonitoramentoViagens::enviarPontoReferencia(double idApi, const QString& recurso)
{
    exibirLog(QStringLiteral("Enviando Ponto de Referencia..."));
    if (!VerificaRecurso(idApi, recurso, recurso))
        Abort();
    const LinhaDados& p = Q_Pedido;
    // Without the city nothing is sent. There is no HTTP answer to report, so the pending values
    // carry 999 and an empty body. This is reached when the city search ended without finding the
    // place.
    if (CampoTexto(p, "ID_CIDADE_RAVEX").isEmpty()) {
        Pendente(999, recurso, QString(), QStringLiteral("Envio de Ponto de Referência Pendente"));
        exibirLog(QStringLiteral("cidadeId não encontrada, verifique se a cidade informada do cliente possui cadastro na "
                                 "plataforma Ravex e envie novamente."),
                  Qt::red);
        Abort();
    }
    // Street, district, CEP and coordinates are the columns derived in AbrePedidoRavex, so the
    // point may be registered with the address of the order's delivery place. grupoReferenciaId is
    // blank when Ravex refused the client type.
    const json corpo{{"codigo", RvTexto(p, "CODIGO_CLIENTE")},
                     {"tipoPessoa", "F"},
                     {"cnPjCpf", RvTexto(p, "CGC")},
                     {"numeroIdentificacao", RvTexto(p, "INSCRICAO_ESTADUAL")},
                     {"nome", RvTexto(p, "RAZAO_SOCIAL")},
                     {"telefone", RvTexto(p, "TELEFONE")},
                     {"email", RvTexto(p, "E_MAIL")},
                     {"contato", RvTexto(p, "CONTATO")},
                     {"endereco", RvTexto(p, "ENDERECO")},
                     {"complemento", ""},
                     {"bairro", RvTexto(p, "BAIRRO")},
                     {"cep", RvTexto(p, "CEP")},
                     {"latitude", RvTexto(p, "LATITUDE")},
                     {"longitude", RvTexto(p, "LONGITUDE")},
                     {"grupoReferenciaId", RvTexto(p, "GRUPOREFERENCIAID")},
                     {"cidadeId", RvTexto(p, "ID_CIDADE_RAVEX")}};
    const QString envio = QString::fromStdString(corpo.dump());
    try {
        const ClienteRest::Resposta resposta = Executa("POST", Endereco(), envio.toUtf8());
        if (!AceitoRavex(resposta))
            throw std::runtime_error("ponto de referência recusado");
        vStatusCode = resposta.status;
        const QString id = BuscaCampoJson(resposta.Texto(), QStringLiteral("data"));
        // From here on the client has its id; the order that follows picks it up as
        // PONTOREFERENCIAID when the rows are opened again.
        payments::Executa(Db(), QStringLiteral("UPDATE VORNA_FIN.CLIENTE SET ID_INTEGRACAO_RAVEX = :id WHERE CODIGO_CLIENTE = :cliente"),
                          {{QStringLiteral("id"), id}, {QStringLiteral("cliente"), vCodigoCliente}});
        exibirLog(QStringLiteral("Ponto de Referência enviado com sucesso..."), Qt::darkGreen);
        GravaLogIntegracao(recurso, 0, idApi, resposta.status, id, envio, resposta.Texto(),
                           QStringLiteral("Envio de Ponto de Referência Concluído"));
        return true;
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, recurso, envio, QStringLiteral("Envio de Ponto de Referência Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha no Envio do Ponto de Referência - ") + Rest().Ultima().Texto() +
                      QString::fromUtf8(kFalhaSufixo),
                  Qt::red);
        Abort();
    }
}

bool TF_IntegracaoMonitoramentoViagens::enviarProdutos(double idApi, const QString& recurso)
{
    exibirLog(QStringLiteral("Enviando Produto: ") + FloatToStr(vSequencialProduto));
    if (!VerificaRecurso(idApi, recurso, recurso))
        Abort();
    // The row comes from the index set by PublicaPedidos, and vSequencialProduto must belong to
    // the same row: the body is built from the one and the update uses the other.
    const LinhaDados item = vItemPedidoAtual < Q_ItemPedido.size() ? Q_ItemPedido[vItemPedidoAtual] : LinhaDados{};
    // Weights go as the field's text: the product register's own form.
    const json corpo{{"codigo", RvTexto(item, "CODIGO_PRODUTO")},
                     {"descricao", RvTexto(item, "DESCRICAO")},
                     {"unidade", RvTexto(item, "UNIDADE_MEDIDA_INDEA")},
                     {"pesoLiquido", RvTexto(item, "PESO_LIQUIDO")},
                     {"pesoBruto", RvTexto(item, "PESO_BRUTO")}};
    const QString envio = QString::fromStdString(corpo.dump());
    const QString numero = FloatToStr(vSequencialProduto);
    try {
        const ClienteRest::Resposta resposta = Executa("POST", Endereco(), envio.toUtf8());
        if (!AceitoRavex(resposta))
            throw std::runtime_error("produto recusado");
        vStatusCode = resposta.status;
        const QString id = BuscaCampoJson(resposta.Texto(), QStringLiteral("data"));
        // Stored on the product itself, so other orders that contain it find it already published.
        payments::Executa(Db(), QStringLiteral("UPDATE VORNA_VEN.PRODUTO SET ID_INTEGRACAO_RAVEX = :id WHERE SEQUENCIAL_PRODUTO = :produto"),
                          {{QStringLiteral("id"), id}, {QStringLiteral("produto"), vSequencialProduto}});
        // Later items of the same product in this order know it is published:
        // it is not registered twice.
        for (LinhaDados& outro : Q_ItemPedido)
            if (outro.value(QStringLiteral("SEQUENCIAL_PRODUTO")).toDouble() == vSequencialProduto)
                outro[QStringLiteral("PROD_INTEGRACAO_RAVEX")] = id;
        exibirLog(QStringLiteral("Produto: ") + numero + QStringLiteral(" enviado com sucesso!"), Qt::darkGreen);
        GravaLogIntegracao(recurso, 0, idApi, resposta.status, numero, envio, resposta.Texto(),
                           QStringLiteral("Envio de Produto Concluído"));
        return true;
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, recurso, envio, QStringLiteral("Envio de Produto Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha no Envio do Produto - ") + Rest().Ultima().Texto() + QString::fromUtf8(kFalhaSufixo),
                  Qt::red);
        // Returns false instead of aborting, so that passo ends the run and OperacaoEnviaPedido
        // writes the pending values to the log. The products sent before this one keep their ids.
        return false;
    }
}

} // namespace ne::logistics
