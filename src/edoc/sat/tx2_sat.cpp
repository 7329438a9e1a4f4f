// The CF-e's TX2 text: the header (software house, issuer, consumer and the
// delivery address), the items with their ICMS, PIS and COFINS, the
// payments (cards, other manual receipts, then cash with the change).
#include "edoc/sat/sat.h"

#include "edoc/cupom/tx2_comum_cupom.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/types.h"
#include "platform/util/decimal.h"

#include <algorithm>

namespace ne::edoc::sat {
namespace {

using cupom::Digitos;
using cupom::Em;
using cupom::Fmt;
using cupom::IniciaisMaiusculas;
using cupom::kCodigosComAliquota;
using cupom::kCodigosComOrigem;
using cupom::kCodigosSimples;

using Linha = std::vector<QVariant>;

// Turns a coupon's database rows into the TX2 text that the SAT driver posts. GerarTX2Sat reads
// the header, the items and the receipts, makes of each a row of name and value pairs, and has
// GerarTags append them as lines. A null value leaves its line out, which is how optional fields
// are dropped throughout. Columns are read by position without a bounds check, so a SELECT and the
// enum or numbers that index it must change together.
QString T(const Linha& l, int i)
{
    return l[size_t(i)].isNull() ? QString() : l[size_t(i)].toString().trimmed();
}

// A null amount counts as zero, so it adds nothing to a sum and is written as zero where the field
// is always sent.
Decimal D(const Linha& l, int i)
{
    return l[size_t(i)].isNull() ? Decimal() : data::DecimalOfValue(l[size_t(i)]);
}

// The point of sale's database keeps no empty texts: an empty value writes
// no line.
QVariant Valor(const QString& texto)
{
    return texto.isEmpty() ? QVariant() : QVariant(texto);
}

// The document of a consumer who gave none. The driver's constructor tests for the same eleven
// zeros in its SELECT.
const QString kAnonimo = QStringLiteral("00000000000");

// The approximate taxes of the law of transparency, else the total ones.
Decimal Tributos(const Decimal& aproximado, const Decimal& total)
{
    // With 3.20 approximate and 5.00 total the result is 3.20; with the approximate value null or
    // zero it is 5.00.
    return aproximado.Sign() > 0 ? aproximado : total;
}

// PIS (group "Q", rate "pPIS") or COFINS ("S", "pCOFINS") of an item: on
// its base and rate, or (CST 03) on the quantity, whose places differ
// between the two.
struct Contribuicao {
    const char* grupo;
    const char* aliquota;
    // Positions in the item row, not values. Item passes 17 to 20 for PIS and 21 to 24 for COFINS.
    int cst, base, taxa, valor;
};

void EscreveContribuicao(tx2::LinhaTX2& t, const Contribuicao& k, const Linha& l, const QString& quantidade)
{
    const QString cst = T(l, k.cst);
    // True for "01", "02" and every code outside the list, an empty one included. So "49" and "99"
    // write base and rate, "03" writes the quantity fields, and "04" or "06" write nothing but the
    // CST.
    const bool porAliquota = cst == u"01" || cst == u"02" || !Em(cst, {"01", "02", "03", "04", "06", "07", "08", "09"});
    const bool porQuantidade = cst == u"03";
    const QString g = QLatin1String(k.grupo);
    t.emplace_back(QStringLiteral("CST_") + g + QStringLiteral("07"), Valor(cst));
    t.emplace_back(QStringLiteral("vBC_") + g + QStringLiteral("08"), porAliquota ? Fmt(D(l, k.base), 2) : QVariant());
    // The row holds a percentage and the field takes a fraction: 1.65 becomes 0.0165. Four places
    // are needed to keep the two decimals of the percentage.
    t.emplace_back(QLatin1String(k.aliquota) + u'_' + g + QStringLiteral("09"),
                   porAliquota ? Fmt(D(l, k.taxa) / Decimal(100), 4) : QVariant());
    t.emplace_back(QStringLiteral("qBCProd_") + g + QStringLiteral("11"), porQuantidade ? QVariant(quantidade) : QVariant());
    t.emplace_back(QStringLiteral("vAliqProd_") + g + QStringLiteral("12"),
                   porQuantidade ? Fmt(D(l, k.valor), 2) : QVariant());
}

// The header row's columns, by their place in its SELECT.
enum ColunaCabecalho {
    // The order is that of the SELECT in LeCabecalho, from 0 to kUf = 16. A column inserted in one
    // must be inserted at the same place in the other.
    kVersaoDados, kAmbiente, kSoftwareHouse, kAssinatura, kCaixa, kCnpjEmitente, kIeEmitente, kCnpjPropriedade,
    kCpf, kUfCliente, kNomeCliente, kPropriedade, kLogradouro, kNumero, kBairro, kMunicipio, kUf
};

// The item row's columns, by their place in its SELECT.
enum ColunaItem {
    // The names stop at kIcmsAliquota = 16. The eight PIS and COFINS columns after it are indexed
    // by number in Item, so a column added before them shifts those numbers too.
    kProduto, kDescricao, kUnidade, kNcm, kCest, kCfop, kQuantidade, kUnitario, kDesconto, kDescontoVenda,
    kAcrescimo, kAcrescimoVenda, kTributosAproximados, kTributosTotais, kIcmsCst, kOrigem, kIcmsAliquota
};

Linha LeCabecalho(data::Database& banco, const data::Params& pid, const QString& idCupomTexto)
{
    // A coupon tied to a rural property takes its whole address from the property, otherwise from
    // the customer. The customer's own state is also read by itself, since Consumidor needs it to
    // recognise a foreign customer whatever the address used. The LEFT JOINs keep the coupon's row
    // when any of the other tables has no match.
    Linha c = banco.SelectRow(
        QStringLiteral("SELECT D.SAT_VERSAO, PA.IDENTIFICACAO_AMBIENTE_NFCE, PE.CNPJ_SOFTWARE_HOUSE, D.SAT_SIGN_AC, "
                       "C.SEQUENCIAL_PDV, E.CGC, E.INSCRICAO_ESTADUAL, PR.CNPJ_PROPRIEDADE, C.CPF, CL.UF, "
                       "CL.RAZAO_SOCIAL, C.ID_PROPRIEDADE_RURAL, "
                       "CASE WHEN C.ID_PROPRIEDADE_RURAL IS NULL THEN CL.ENDERECO ELSE PR.ENDERECO END, "
                       "CASE WHEN C.ID_PROPRIEDADE_RURAL IS NULL THEN CL.NUMERO ELSE PR.NUMERO END, "
                       "CASE WHEN C.ID_PROPRIEDADE_RURAL IS NULL THEN CL.BAIRRO ELSE PR.BAIRRO END, "
                       "CASE WHEN C.ID_PROPRIEDADE_RURAL IS NULL THEN NVL(CL.CIDADE, CI.DESCRICAO) ELSE CI.DESCRICAO END, "
                       "CASE WHEN C.ID_PROPRIEDADE_RURAL IS NULL THEN NVL(CL.UF, CI.UF) ELSE CI.UF END "
                       "FROM VORNA_PDV.CUPOM C "
                       "LEFT JOIN VORNA_PDV.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
                       "LEFT JOIN VORNA_PDV.PDV D ON D.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
                       "AND D.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV "
                       "LEFT JOIN VORNA_PDV.PARAMETROS PA ON PA.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
                       "LEFT JOIN VORNA_PDV.PARAMETRO_EMPRESA PE ON PE.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
                       "LEFT JOIN VORNA_PDV.CLIENTE CL ON CL.CODIGO_CLIENTE = C.CODIGO_CLIENTE "
                       "LEFT JOIN VORNA_PDV.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = C.ID_PROPRIEDADE_RURAL "
                       "LEFT JOIN VORNA_PDV.CEP CE ON CE.CEP = "
                       "CASE WHEN C.ID_PROPRIEDADE_RURAL IS NULL THEN CL.CEP ELSE PR.CEP END "
                       "LEFT JOIN VORNA_PDV.CIDADE CI ON CI.CODIGO_CIDADE = CE.CODIGO_CIDADE "
                       "WHERE C.ID_CUPOM = :ID"),
        pid);
    if (c.empty())
        throw std::runtime_error(QStringLiteral("O cupom %1 não foi encontrado.").arg(idCupomTexto).toStdString());
    return c;
}

std::vector<Linha> LeItens(data::Database& banco, const data::Params& pid)
{
    // The order decides the item numbers of the text. The item's id breaks ties, so a coupon sent
    // again numbers its items the same way.
    return banco.SelectRows(
        QStringLiteral("SELECT P.CODIGO_PRODUTO, P.DESCRICAO, P.CODIGO_UNIDADE_MEDIDA, CF.CODIGO_NCM, CF.CODIGO_CEST, "
                       "I.CODIGO_NATUREZA_OPERACAO, I.QUANTIDADE, I.VALOR_UNITARIO, I.VALOR_DESCONTO, "
                       "I.VALOR_DESCONTO_VENDA, I.VALOR_ACRESCIMO, I.VALOR_ACRESCIMO_VENDA, I.VALOR_APROXIMADO_TRIBUTOS, "
                       "I.VALOR_TOTAL_TRIBUTOS, I.ICMS_CST, I.ORIGEM, I.ICMS_ALIQUOTA, I.PIS_CST, I.PIS_BASE_CALCULO, "
                       "I.PIS_ALIQUOTA, I.PIS_VALOR, I.COFINS_CST, I.COFINS_BASE_CALCULO, I.COFINS_ALIQUOTA, "
                       "I.COFINS_VALOR "
                       "FROM VORNA_PDV.CUPOM_ITEM I "
                       "LEFT JOIN VORNA_PDV.PRODUTO P ON P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
                       "LEFT JOIN VORNA_PDV.CLASSIFICACAO_FISCAL CF ON CF.ID_CLASSIFICACAO_FISCAL = P.ID_CLASSIFICACAO_FISCAL "
                       "WHERE I.ID_CUPOM = :ID ORDER BY I.SEQUENCIAL_INS, I.ID_CUPOM_ITEM"),
        pid);
}

// The software house and the issuer; in homologation the SAT's test
// identities stand for them.
void Emitente(tx2::LinhaTX2& t, const Linha& c)
{
    // Environment "2" swaps the software house's CNPJ and the issuer's CNPJ and IE for fixed
    // numbers. The version, signature and register number still come from the settings.
    const bool homologacao = T(c, kAmbiente) == u"2";
    t.emplace_back("versaoDadosEnt_A03", Valor(T(c, kVersaoDados)));
    t.emplace_back("CNPJ_B11", homologacao ? QStringLiteral("22222222222222") : Valor(T(c, kSoftwareHouse)));
    t.emplace_back("signAC_B12", Valor(T(c, kAssinatura)));
    // Register 7 is written "007". The padding never cuts, so 1234 stays as it is.
    t.emplace_back("numeroCaixa_B14", QString::number(c[kCaixa].toLongLong()).rightJustified(3, u'0'));
    t.emplace_back("CNPJ_C02", homologacao ? QStringLiteral("11111111111111")
                                           : Digitos(T(c, kCnpjEmitente)).rightJustified(14, u'0'));
    t.emplace_back("IE_C12", homologacao ? QStringLiteral("111111111111") : Valor(Digitos(T(c, kIeEmitente))));
    // No service tax on a coupon: its fields are sent blank.
    for (const auto& [campo, valor] : {std::pair{"IM_C13", " "}, {"cRegTribISSQN_C15", " "}, {"indRatISSQN_C16", "N"}})
        t.emplace_back(QLatin1String(campo), QString::fromLatin1(valor));
}

// The consumer, by the typed document or the rural property's CNPJ, and
// the delivery address, which an anonymous consumer has not.
void Consumidor(tx2::LinhaTX2& t, const Linha& c)
{
    const QString cpf = T(c, kCpf);
    // An empty document and the eleven zeros are treated alike: no document and no address go out.
    const bool identificado = !cpf.isEmpty() && cpf != kAnonimo;
    const bool exterior = T(c, kUfCliente) == u"EX";
    const QString cnpjPropriedade = Digitos(T(c, kCnpjPropriedade));
    if (cnpjPropriedade.isEmpty()) {
        // The length picks the field: 14 characters go to the CNPJ and fewer to the CPF, so at
        // most one of them carries the document. With eleven digits, CNPJ_E02 is a blank and
        // CPF_E03 holds them. A foreign customer, state "EX", gets the blank and no CPF.
        t.emplace_back("CNPJ_E02", identificado && cpf.size() == 14 && !exterior ? cpf : QStringLiteral(" "));
        t.emplace_back("CPF_E03", identificado && cpf.size() < 14 && !exterior ? QVariant(cpf) : QVariant());
    } else {
        // The property's CNPJ takes the place of the typed document, but only when one was typed.
        t.emplace_back("CNPJ_E02", identificado ? QVariant(cnpjPropriedade) : QVariant());
        t.emplace_back("CPF_E03", QVariant());
    }
    // Written whenever the customer has a name, even if the document and address are held back.
    t.emplace_back("XNOME_E04", Valor(T(c, kNomeCliente)));
    const auto endereco = [&](int coluna) { return identificado ? Valor(T(c, coluna)) : QVariant(); };
    t.emplace_back("xLgr_G02", endereco(kLogradouro));
    // An identified consumer always gets a number line, "S/N" when the address has none, unlike
    // the other address fields, which are dropped when empty.
    t.emplace_back("nro_G03", identificado ? QVariant(T(c, kNumero).isEmpty() ? QStringLiteral("S/N") : T(c, kNumero))
                                           : QVariant());
    t.emplace_back("xCpl_G04", QVariant());
    t.emplace_back("xBairro_G05", endereco(kBairro));
    t.emplace_back("xMun_G06", identificado ? Valor(IniciaisMaiusculas(T(c, kMunicipio))) : QVariant());
    t.emplace_back("UF_G07", endereco(kUf));
}

tx2::LinhaTX2 Cabecalho(const Linha& c, const std::vector<Linha>& itens)
{
    Decimal tributos;
    // The choice between approximate and total taxes is made item by item, as in VITEM12741_M02.
    // An item with 1.20 approximate and one with only 0.80 total give 2.00. The sum is formatted
    // once at the end.
    for (const Linha& i : itens)
        tributos += Tributos(D(i, kTributosAproximados), D(i, kTributosTotais));
    tx2::LinhaTX2 t;
    Emitente(t, c);
    Consumidor(t, c);
    t.emplace_back("vCFeLei12741_W22", Fmt(tributos, 2));
    // The pair that stops GerarTags. It must stay last, as a field placed after it would not reach
    // the text.
    t.emplace_back("FIM", QStringLiteral("#FIM TAGS#"));
    return t;
}

// One item: the product, its ICMS by its code's groups, PIS and COFINS.
tx2::LinhaTX2 Item(const Linha& i, int numero)
{
    const QString cst = T(i, kIcmsCst);
    const QString ncm = T(i, kNcm);
    // The item has two discount columns and two surcharge columns, but the text has one field for
    // each, so they are added: 1.00 and 0.50 go out as 1.50.
    const Decimal desconto = D(i, kDesconto) + D(i, kDescontoVenda);
    const Decimal acrescimo = D(i, kAcrescimo) + D(i, kAcrescimoVenda);
    tx2::LinhaTX2 t;
    t.emplace_back("nItem_H02", numero);
    t.emplace_back("cProd_I02", Valor(T(i, kProduto)));
    t.emplace_back("cEAN_I03", QVariant());
    t.emplace_back("xProd_I04", Valor(T(i, kDescricao)));
    // "99" is written as it stands. Any other code loses its dots and is padded to eight digits,
    // so "0101.21.00" and "1012100" both give "01012100". The removal works on a copy because it
    // changes the text in place.
    t.emplace_back("NCM_I05", ncm == u"99" ? QVariant(ncm) : Valor(QString(ncm).remove(u'.').rightJustified(8, u'0')));
    // An absent CEST must be tested before the padding, which would otherwise turn it into seven
    // zeros.
    t.emplace_back("CEST_I05C",
                   T(i, kCest).isEmpty() ? QVariant() : QVariant(T(i, kCest).remove(u'.').rightJustified(7, u'0')));
    t.emplace_back("CFOP_I06", Valor(T(i, kCfop)));
    t.emplace_back("uCom_I07", Valor(T(i, kUnidade)));
    t.emplace_back("qCom_I08", Fmt(D(i, kQuantidade), 4));
    t.emplace_back("vUnCom_I09", Fmt(D(i, kUnitario), 2));
    t.emplace_back("indRegra_I11", QStringLiteral("A"));
    // A zero discount or surcharge writes no line at all, rather than 0.00.
    t.emplace_back("vDesc_I12", desconto.Sign() == 0 ? QVariant() : Fmt(desconto, 2));
    t.emplace_back("vOutro_I13", acrescimo.Sign() == 0 ? QVariant() : Fmt(acrescimo, 2));
    t.emplace_back("VITEM12741_M02", Fmt(Tributos(D(i, kTributosAproximados), D(i, kTributosTotais)), 2));
    // Origin "9" is sent as "0"; the other origins go unchanged. Codes outside the list carry no
    // origin.
    t.emplace_back("Orig_N06", Em(cst, kCodigosComOrigem)
                                   ? QVariant(T(i, kOrigem) == u"9" ? QStringLiteral("0") : T(i, kOrigem))
                                   : QVariant());
    // Only the last two characters are the CST, so "060" gives "60". Codes of the simples list are
    // kept out here and go whole to CSOSN_N10, so an item never carries both fields.
    t.emplace_back("CST_N07", Em(cst, kCodigosComOrigem) && !Em(cst, kCodigosSimples) ? QVariant(cst.right(2)) : QVariant());
    t.emplace_back("pICMS_N08", Em(cst, kCodigosComAliquota) ? Fmt(D(i, kIcmsAliquota), 2) : QVariant());
    // The CF-e's CSOSN is the three-digit code (101 ... 900).
    t.emplace_back("CSOSN_N10", Em(cst, kCodigosSimples) ? QVariant(cst) : QVariant());
    // The quantities matter only for CST "03". PIS takes the text as the database gives it and
    // COFINS a value rounded to two places: 1.234 goes out as "1.234" and "1.23".
    EscreveContribuicao(t, {"Q", "pPIS", 17, 18, 19, 20}, i, T(i, kQuantidade));
    EscreveContribuicao(t, {"S", "pCOFINS", 21, 22, 23, 24}, i, D(i, kQuantidade).Round(2).ToString(2));
    t.emplace_back("FIM", QStringLiteral("#FIM TAGS#"));
    return t;
}

// A receipt to write and whether the change goes with it.
struct Recebimento {
    // A copy of the receipt's row, so the ordered list does not depend on the one read from the
    // database.
    Linha linha;
    bool comTroco;
};

// The receipts in the CF-e's order: cards through the terminal, other
// manual receipts, then cash, which carries the change.
std::vector<Recebimento> Recebimentos(data::Database& banco, const data::Params& pid)
{
    // The fourth column is 1 only for a receipt of origin "T" that has a "CRT" operation and no
    // "CNC" one. The change belongs to the coupon and is repeated on each receipt's row by the
    // join.
    const std::vector<Linha> recebimentos = banco.SelectRows(
        QStringLiteral("SELECT F.CODIGO_FORMA_PGTO_SEFAZ, R.VALOR, R.ORIGEM, "
                       "CASE WHEN R.ORIGEM = 'T' AND EXISTS (SELECT 1 FROM VORNA_PDV.TEF_OPERACAO T "
                       "WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO AND T.TIPO = 'CRT') "
                       "AND NOT EXISTS (SELECT 1 FROM VORNA_PDV.TEF_OPERACAO T "
                       "WHERE T.ID_CUPOM_RECEBIMENTO = R.ID_CUPOM_RECEBIMENTO AND T.TIPO = 'CNC') THEN 1 ELSE 0 END, "
                       "C.VALOR_TROCO "
                       "FROM VORNA_PDV.CUPOM_RECEBIMENTO R "
                       "JOIN VORNA_PDV.CUPOM C ON C.ID_CUPOM = R.ID_CUPOM "
                       "LEFT JOIN VORNA_PDV.FORMA_PAGAMENTO F ON F.ID_FORMA_PAGAMENTO = R.ID_FORMA_PAGAMENTO "
                       "WHERE R.ID_CUPOM = :ID ORDER BY R.ID_CUPOM_RECEBIMENTO"),
        pid);
    // A receipt without an origin counts as manual.
    const auto manual = [&](const Linha& r) { return T(r, 2) == u"M" || T(r, 2).isEmpty(); };
    const auto dinheiro = [&](const Linha& r) { return T(r, 0) == u"01"; };
    std::vector<Recebimento> ordem;
    // Three passes instead of a sort keep the order of the receipts' ids within each group. Cash,
    // then a terminal card, then a manual "03" are written as card, "03", cash.
    for (const Linha& r : recebimentos)
        if (T(r, 3) == u"1" && !dinheiro(r))
            ordem.push_back({r, false});
    // A terminal receipt whose fourth column is 0 is not manual either, so no pass takes it and it
    // stays out of the text.
    for (const Linha& r : recebimentos)
        if (T(r, 3) != u"1" && manual(r) && !dinheiro(r))
            ordem.push_back({r, false});
    for (const Linha& r : recebimentos)
        if (T(r, 3) != u"1" && manual(r) && dinheiro(r))
            ordem.push_back({r, true});
    return ordem;
}

tx2::LinhaTX2 Pagamento(const Recebimento& r)
{
    tx2::LinhaTX2 t;
    t.emplace_back("cMP_WA03", Valor(T(r.linha, 0)));
    // The change is added back to the stored value so that the field shows what the customer
    // handed over: 42.30 with 7.70 of change gives 50.00. A null change adds nothing.
    t.emplace_back("vMP_WA04", Fmt(D(r.linha, 1) + (r.comTroco ? D(r.linha, 4) : Decimal()), 2));
    t.emplace_back("cAdmC_WA05", QVariant());
    t.emplace_back("FIM", QStringLiteral("#FIM TAGS#"));
    return t;
}

} // namespace

QStringList TSAT::GerarTX2Sat()
{
    data::Params pid;
    pid.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(idCupom_);
    // The "IdIntegracao=" line ties the text to the coupon; ConsultarCFeSAT later finds the CF-e
    // by this same id.
    QStringList linhas{tx2::kFormato, QStringLiteral("IdIntegracao=") + idCupomTexto_, tx2::kIncluir};

    // The items are read before the header is written because the header carries the sum of their
    // taxes. A coupon that is not found raises here, before any further query.
    const Linha c = LeCabecalho(*banco_, pid, idCupomTexto_);
    const std::vector<Linha> itens = LeItens(*banco_, pid);
    GerarTags(linhas, Cabecalho(c, itens));

    // The items are numbered from 1 in the order read, whatever their sequence in the database, so
    // the numbers have no gaps.
    int numeroItem = 0;
    for (const Linha& i : itens) {
        linhas << tx2::kIncluirItem;
        GerarTags(linhas, Item(i, ++numeroItem));
        linhas << tx2::kSalvarItem;
    }

    // Each receipt is enclosed in its own pair of opening and closing lines, as each item is
    // above.
    for (const Recebimento& r : Recebimentos(*banco_, pid)) {
        linhas << tx2::IncluirParte(QStringLiteral("PAGAMENTO"));
        GerarTags(linhas, Pagamento(r));
        linhas << tx2::SalvarParte(QStringLiteral("PAGAMENTO"));
    }

    // Named only when the manager prints by itself, form "E", and a printer is set. The line has
    // to come before the closing kSalvar, which ends the record.
    if (formaImpressao_ == u"E" && !nomeImpressora_.isEmpty())
        linhas << QStringLiteral("Impressora=") + nomeImpressora_;
    linhas << tx2::kSalvar;
    return linhas;
}

} // namespace ne::edoc::sat
