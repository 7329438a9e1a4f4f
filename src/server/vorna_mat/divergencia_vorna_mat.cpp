// VORNA_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA(sequencial_nota): the server
// validation of an incoming invoice. It compares the invoice with its items,
// its category, its purchase orders and its reception, and records what does
// not match as rows of VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA. The invoice window
// then derives the invoice's state from the open rows: any open mandatory
// divergence ('O') gives 'D', else any open warning ('A') gives 'V', else 'F'.
//
// The rules, each with its code (CODIGO_DIVERGENCIA), kind, and what VALOR_A
// and VALOR_B hold:
//   SOMA_ITENS              'O'  an invoice with items whose goods values do
//                                not add up (to the cent) to the products and
//                                services totals; A = those totals, B = sum
//                                of the items. An item's VALOR_TOTAL is what
//                                it is charged: its goods net of its own
//                                discount, plus its IPI and ICMS-ST; its
//                                goods value, what the products total sums,
//                                is that total less the two taxes with the
//                                discount given back. A CT-e carries
//                                neither (its value is the freight service as
//                                a whole), so its items add up to its total.
//                                Not for a fixed asset's ICMS credit note,
//                                whose values are locked at zero.
//   ESTOQUE_SEM_ITENS       'O'  a category that moves stock (ESTOQUE = 1)
//                                on an invoice without items.
//   ORDEM_COMPRA_AUSENTE    'O'  a category that requires a purchase order
//                                (OBRIGATORIO_ORDEM_COMPRA, null counts as
//                                required) on an invoice without one.
//   PRECO_ORDEM_COMPRA      'O'  per item: the price charged per unit (goods
//                                net of discount, without the taxes, over the
//                                quantity, 4 decimals) above the
//                                highest unit price of that material on the
//                                invoice's orders; A = order price, B = price
//                                charged. A lower price is no divergence.
//   QUANTIDADE_ORDEM_COMPRA 'A'  per material on the invoice's orders: the
//                                invoice's quantity above what the orders
//                                still have open (ordered minus received);
//                                A = open, B = invoiced. Recorded on the
//                                material's first item. A partial delivery is
//                                no divergence.
//   PESO_RECEPCAO           'A'  an invoice tied to a product reception with a
//                                recorded net weight that differs from the
//                                invoice's net weight (to the gram); A =
//                                reception, B = invoice.
//   ICMS_ITEM               'O'  per item with an ICMS base or value: base x
//                                rate / 100 (to the cent) more than one cent
//                                away from the item's ICMS value (the cent is
//                                the issuer's rounding); A = computed,
//                                B = stated.
//   DATA_EMISSAO            'O'  an emission day after the entry day or after
//                                today: no document is issued after its goods
//                                came in, nor in the future.
// Paying more than agreed and fiscal values that do not add up must be put
// right before the invoice closes, so they are mandatory; deliveries above the
// order and weighing differences are accepted commonly enough to be warnings
// that can be written off.
//
// Running it again replaces the invoice's open divergences with what the
// rules find now. Resolved rows (SITUACAO 'R') and rows the divergence console
// turned into item occurrences stay as they are, and a finding equal to one of
// them (same rule, item and values) is not recorded again, so a resolution
// holds until the values change. The routine commits nothing: it runs in the
// caller's transaction, and a failure leaves the invoice's divergences as they
// were.
#include "server/server_values.h"
#include "server/stand_in.h"

#include "platform/data/database.h"
#include "platform/util/format.h"

#include <optional>

namespace ne::server {
namespace {

using ne::data::Database;
using ne::data::Params;
using ne::data::ServerCall;

struct Divergencia {
    QString codigo;
    QString tipo;
    QVariant item;  // SEQUENCIAL_ITEM_ENTRADA, null for the invoice as a whole
    QString descricao;
    std::optional<Decimal> valorA;  // null for rules that compare no values
    std::optional<Decimal> valorB;
};

QString Reais(const Decimal& value)
{
    return QStringLiteral("R$ ") + FormatFloat(u"#,##0.00", value, TFormatSettings::Brazilian());
}

QString Quantidade(const Decimal& value)
{
    return FormatFloat(u"#,##0.####", value, TFormatSettings::Brazilian());
}

Params NotaParams(double nota)
{
    Params params;
    params.CreateParam(ne::data::ftFloat, QStringLiteral("NOTA")).SetAsFloat(nota);
    return params;
}

class Validacao {
public:
    Validacao(Database& db, double nota) : db_(db), nota_(nota), params_(NotaParams(nota)) {}

    std::vector<Divergencia> Encontradas()
    {
        const std::vector<QVariant> nota = db_.SelectRow(
            QStringLiteral("SELECT CASE WHEN UPPER(N.ESPECIE) = 'CTE' THEN N.VALOR_TOTAL "
                           "ELSE NVL(N.TOTAL_PRODUTOS, 0) + NVL(N.VALOR_SERVICO, 0) END, "
                           "N.PESO_LIQUIDO, N.ID_RECEPCAO_PRODUTO, NVL(T.ESTOQUE, 0), "
                           "NVL(T.OBRIGATORIO_ORDEM_COMPRA, 1), NVL(T.CREDITO_ICMS_ATIVO_PERMANENTE, 0), "
                           "CASE WHEN TRUNC(N.DATA_EMISSAO) > TRUNC(N.DATA_ENTRADA) THEN 1 "
                           "WHEN TRUNC(N.DATA_EMISSAO) > TRUNC(SYSDATE) THEN 2 ELSE 0 END, "
                           "TO_CHAR(N.DATA_EMISSAO, 'DD/MM/YYYY'), TO_CHAR(N.DATA_ENTRADA, 'DD/MM/YYYY') "
                           "FROM VORNA_MAT.NOTA_ENTRADA N "
                           "LEFT JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA T "
                           "ON T.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
                           "WHERE N.SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
            params_);
        if (nota.empty()) {
            throw ne::data::DatabaseError(
                QStringLiteral("ORA-20002: MAT1901_0001 - Nota de entrada %1 não cadastrada.").arg(nota_),
                QStringLiteral("VORNA_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA"));
        }
        const std::vector<QVariant> itens = db_.SelectRow(
            QStringLiteral("SELECT COUNT(*), SUM(NVL(VALOR_TOTAL, 0) - NVL(VALOR_IPI, 0) - "
                           "NVL(VALOR_ICMS_ST, 0) + NVL(VALOR_DESCONTO_ITEM, 0)) FROM VORNA_MAT.ITEM_ENTRADA "
                           "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
            params_);
        const bool temItens = itens[0].toLongLong() > 0;

        // A fixed asset's ICMS credit note carries no values of its own: its
        // items are the assets credited, not a sum to meet.
        if (nota[5].toInt() != 1)
            SomaDosItens(temItens, DecimalOf(nota[0]), DecimalOf(itens[1]));
        if (nota[3].toInt() == 1 && !temItens) {
            Registra({QStringLiteral("ESTOQUE_SEM_ITENS"), QStringLiteral("O"), {},
                      QStringLiteral("A categoria da nota movimenta estoque e a nota não possui itens."), {}, {}});
        }
        OrdemDeCompra(nota[4].toInt() == 1);
        PesoDaRecepcao(nota[2], OptionalDecimal(nota[1]));
        IcmsDosItens();
        DataDeEmissao(nota[6].toInt(), nota[7].toString(), nota[8].toString());
        return std::move(encontradas_);
    }

private:
    void Registra(Divergencia divergencia) { encontradas_.push_back(std::move(divergencia)); }

    void SomaDosItens(bool temItens, const Decimal& totalDaNota, const Decimal& somaItens)
    {
        if (!temItens || totalDaNota.Round(2) == somaItens.Round(2))
            return;
        Registra({QStringLiteral("SOMA_ITENS"), QStringLiteral("O"), {},
                  QStringLiteral("A soma dos itens (%1) difere do valor dos produtos da nota (%2).")
                      .arg(Reais(somaItens), Reais(totalDaNota)),
                  totalDaNota.Round(2), somaItens.Round(2)});
    }

    void OrdemDeCompra(bool obrigatoria)
    {
        const std::vector<QVariant> ordens = db_.SelectRow(
            QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
            params_);
        if (ordens[0].toLongLong() == 0) {
            if (obrigatoria) {
                Registra({QStringLiteral("ORDEM_COMPRA_AUSENTE"), QStringLiteral("O"), {},
                          QStringLiteral("A categoria da nota exige ordem de compra e nenhuma ordem foi vinculada."),
                          {}, {}});
            }
            return;
        }
        PrecoDosItens();
        QuantidadePorMaterial();
    }

    // The order lines of the invoice's orders for the material of the row
    // being read (column I.CODIGO_MATERIAL of the outer query).
    static QString ItensDasOrdens(const QString& select)
    {
        return QStringLiteral("(SELECT %1 FROM VORNA_MAT.ITEM_COMPRA IC "
                              "JOIN VORNA_MAT.ORDEM_COMPRA_ENTREGUE E ON E.ANO_ORDEM_COMPRA = IC.ANO_ORDEM_COMPRA "
                              "AND E.NUMERO_ORDEM_COMPRA = IC.NUMERO_ORDEM_COMPRA "
                              "WHERE E.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND IC.CODIGO_MATERIAL = I.CODIGO_MATERIAL)")
            .arg(select);
    }

    void PrecoDosItens()
    {
        const auto rows = SelectRows(
            db_,
            QStringLiteral("SELECT I.SEQUENCIAL_ITEM_ENTRADA, I.CODIGO_MATERIAL, I.QUANTIDADE, "
                           "NVL(I.VALOR_TOTAL, 0) - NVL(I.VALOR_IPI, 0) - NVL(I.VALOR_ICMS_ST, 0), ")
                + ItensDasOrdens(QStringLiteral("MAX(IC.VALOR_UNITARIO)"))
                + QStringLiteral(" FROM VORNA_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                                 "ORDER BY I.SEQUENCIAL_ITEM_ENTRADA"),
            params_);
        for (const auto& row : rows) {
            const std::optional<Decimal> precoOrdem = OptionalDecimal(row[4]);
            const Decimal quantidade = DecimalOf(row[2]);
            if (!precoOrdem || quantidade.Sign() <= 0)
                continue;
            const Decimal preco = (DecimalOf(row[3]) / quantidade).Round(4);
            if (preco <= precoOrdem->Round(4))
                continue;
            Registra({QStringLiteral("PRECO_ORDEM_COMPRA"), QStringLiteral("O"), row[0],
                      QStringLiteral("Material %1: preço unitário da nota (%2) acima do preço da ordem de compra (%3).")
                          .arg(row[1].toLongLong())
                          .arg(FormatFloat(u"#,##0.00##", preco, TFormatSettings::Brazilian()),
                               FormatFloat(u"#,##0.00##", precoOrdem->Round(4), TFormatSettings::Brazilian())),
                      precoOrdem->Round(4), preco});
        }
    }

    void QuantidadePorMaterial()
    {
        const auto rows = SelectRows(
            db_,
            QStringLiteral("SELECT I.CODIGO_MATERIAL, MIN(I.SEQUENCIAL_ITEM_ENTRADA), SUM(I.QUANTIDADE), ")
                + ItensDasOrdens(QStringLiteral("SUM(NVL(IC.QUANTIDADE, 0) - NVL(IC.QUANTIDADE_RECEBIDA, 0))"))
                + QStringLiteral(" FROM VORNA_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                                 "GROUP BY I.CODIGO_MATERIAL ORDER BY I.CODIGO_MATERIAL"),
            params_);
        for (const auto& row : rows) {
            const std::optional<Decimal> aberto = OptionalDecimal(row[3]);
            const Decimal faturado = DecimalOf(row[2]);
            if (!aberto || faturado.Round(4) <= aberto->Round(4))
                continue;
            Registra({QStringLiteral("QUANTIDADE_ORDEM_COMPRA"), QStringLiteral("A"), row[1],
                      QStringLiteral("Material %1: quantidade da nota (%2) acima do saldo em aberto das ordens de "
                                     "compra (%3).")
                          .arg(row[0].toLongLong())
                          .arg(Quantidade(faturado), Quantidade(*aberto)),
                      aberto->Round(4), faturado.Round(4)});
        }
    }

    void PesoDaRecepcao(const QVariant& recepcao, const std::optional<Decimal>& pesoNota)
    {
        if (recepcao.isNull())
            return;
        Params params;
        params.CreateParam(ne::data::ftFloat, QStringLiteral("RECEPCAO")).SetAsFloat(recepcao.toDouble());
        const std::vector<QVariant> row = db_.SelectRow(
            QStringLiteral("SELECT PESO_LIQUIDO FROM VORNA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = :RECEPCAO"),
            params);
        const std::optional<Decimal> pesoRecepcao = row.empty() ? std::nullopt : OptionalDecimal(row.front());
        const Decimal nota = pesoNota.value_or(Decimal()).Round(3);
        if (!pesoRecepcao || pesoRecepcao->Round(3) == nota)
            return;
        Registra({QStringLiteral("PESO_RECEPCAO"), QStringLiteral("A"), {},
                  QStringLiteral("Peso líquido da nota (%1 kg) difere do peso da recepção (%2 kg).")
                      .arg(Quantidade(nota), Quantidade(pesoRecepcao->Round(3))),
                  pesoRecepcao->Round(3), nota});
    }

    void IcmsDosItens()
    {
        const auto rows = SelectRows(db_,
                               QStringLiteral("SELECT SEQUENCIAL_ITEM_ENTRADA, CODIGO_MATERIAL, BASE_CALCULO_ICMS, ICMS, "
                                              "VALOR_ICMS_NFE FROM VORNA_MAT.ITEM_ENTRADA "
                                              "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                                              "ORDER BY SEQUENCIAL_ITEM_ENTRADA"),
                               params_);
        const Decimal umCentavo = Decimal::Parse(u"0.01");
        for (const auto& row : rows) {
            const Decimal base = DecimalOf(row[2]);
            const Decimal informado = DecimalOf(row[4]).Round(2);
            if (base.IsZero() && informado.IsZero())
                continue;
            const Decimal calculado = (base * DecimalOf(row[3]) / 100).Round(2);
            if ((calculado - informado).Abs() <= umCentavo)
                continue;
            Registra({QStringLiteral("ICMS_ITEM"), QStringLiteral("O"), row[0],
                      QStringLiteral("Material %1: ICMS do item (%2) difere da base x alíquota (%3).")
                          .arg(row[1].toLongLong())
                          .arg(Reais(informado), Reais(calculado)),
                      calculado, informado});
        }
    }

    // `posterior`: 1 after the entry day, 2 after today, 0 neither.
    void DataDeEmissao(int posterior, const QString& emissao, const QString& entrada)
    {
        if (posterior == 0)
            return;
        Registra({QStringLiteral("DATA_EMISSAO"), QStringLiteral("O"), {},
                  posterior == 1 ? QStringLiteral("Data de emissão da nota (%1) posterior à data de entrada (%2).")
                                       .arg(emissao, entrada)
                                 : QStringLiteral("Data de emissão da nota (%1) posterior à data de hoje.").arg(emissao),
                  {}, {}});
    }

    Database& db_;
    double nota_;
    Params params_;
    std::vector<Divergencia> encontradas_;
};

// Rows that stay through a new validation: resolved, or owned by the console.
struct Mantida {
    QString codigo;
    QVariant item;
    std::optional<Decimal> valorA;
    std::optional<Decimal> valorB;
};

bool MesmoItem(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.toLongLong() == b.toLongLong();
}

bool JaTratada(const Divergencia& d, const std::vector<Mantida>& mantidas)
{
    for (const Mantida& m : mantidas) {
        if (m.codigo == d.codigo && MesmoItem(m.item, d.item) && m.valorA == d.valorA && m.valorB == d.valorB)
            return true;
    }
    return false;
}

void ValidarNota(ServerCall& call)
{
    Database& db = call.Db();
    const double nota = call.ArgFloat(0);
    const std::vector<Divergencia> encontradas = Validacao(db, nota).Encontradas();

    Params params = NotaParams(nota);
    db.ExecSQL(QStringLiteral("DELETE FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA "
                              "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA AND NVL(SITUACAO, 'A') <> 'R' "
                              "AND ID_NOTA_ENTRADA_DIVERGENCIA NOT IN "
                              "(SELECT O.ID_NOTA_ENTRADA_DIVERGENCIA FROM VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM O)"),
               params);
    std::vector<Mantida> mantidas;
    for (const auto& row : SelectRows(db,
                                QStringLiteral("SELECT CODIGO_DIVERGENCIA, SEQUENCIAL_ITEM_ENTRADA, VALOR_A, VALOR_B "
                                               "FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA "
                                               "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                                params))
        mantidas.push_back({row[0].toString(), row[1], OptionalDecimal(row[2]), OptionalDecimal(row[3])});

    for (const Divergencia& d : encontradas) {
        if (JaTratada(d, mantidas))
            continue;
        Params insert = NotaParams(nota);
        insert.CreateParam(ne::data::ftFloat, QStringLiteral("ITEM")).SetValue(d.item);
        insert.CreateParam(ne::data::ftString, QStringLiteral("CODIGO")).SetAsString(d.codigo);
        insert.CreateParam(ne::data::ftString, QStringLiteral("TIPO")).SetAsString(d.tipo);
        insert.CreateParam(ne::data::ftString, QStringLiteral("DESCRICAO")).SetAsString(d.descricao);
        insert.CreateParam(ne::data::ftFloat, QStringLiteral("VALOR_A")).SetValue(ParamValue(d.valorA));
        insert.CreateParam(ne::data::ftFloat, QStringLiteral("VALOR_B")).SetValue(ParamValue(d.valorB));
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA (ID_NOTA_ENTRADA_DIVERGENCIA, "
                                  "SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_ITEM_ENTRADA, CODIGO_DIVERGENCIA, TIPO, "
                                  "SITUACAO, DESCRICAO, VALOR_A, VALOR_B, DATA, USUARIO) "
                                  "VALUES (VORNA_MAT.SQ_NOTA_ENTRADA_DIVERGENCIA.NEXTVAL, :NOTA, :ITEM, :CODIGO, "
                                  ":TIPO, 'A', :DESCRICAO, :VALOR_A, :VALOR_B, SYSDATE, USER)"),
                   insert);
    }
}

const PackageRegistrar kPkgNotaEntradaValidacao([](ne::data::ServerRegistry& registry) {
    registry.AddProcedure(QStringLiteral("VORNA_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA"), ValidarNota,
                          {{QStringLiteral("P_SEQUENCIAL_NOTA_ENTRADA"), ne::data::ftFloat, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
