// "&Importar" of documents that agree with themselves: each invoice keeps
// what its document says (values, discounts, bases with their reduction,
// rates, ICMS, ICMS-ST and the ST withheld before, IPI, the reform's groups,
// totals, payables) and closes 'F'. One table of generated NF-e and CT-e,
// then the real samples of the same layouts.
#include "../entry_invoice/record/nota_fixture.h"
#include "amostras.h"
#include "documentos_gerados.h"
#include "gravacao_fixture.h"
#include "mapeamento_fixture.h"

#include "xml_import/anterior_formularios.h"
#include "xml_import/nota_entrada_de_para_v3.h"

#include "entry_invoice/closing/fechamento_nota.h"

#include "fakes/sefaz_fake.h"

#include "platform/data/memtable.h"
#include "platform/ui/prompts.h"
#include "platform/util/format.h"

#include <pugixml.hpp>

#include <QDateTime>

#include <tuple>

namespace ne::xml_import {
namespace {

using testing::Dec;
using testing::Executa;
using testing::kCategoriaTeste;
using testing::Linha;

// Recipient of every generated document: the tests pass it to XmlNFe and XmlCTe, while each
// document carries its own issuer.
const QString kEmpresa = QStringLiteral("11222333000181");
const QString kFornecedor = QStringLiteral("75277525000178");    // supplier 9101, SC
const QString kTransportador = QStringLiteral("92382301841312"); // supplier 9103, SC
// State of the issuer in every generated NF-e and CT-e. The ICMS rules of the automatic-tax test
// are registered from SC to SC to match it.
constexpr int kSC = 42;
// Inserted by the fixture's constructor with OBRIGATORIO_ORDEM_COMPRA = 0, so a CT-e can be
// imported without a purchase order.
constexpr int kCategoriaCarreto = 93;

// Builds a group that charges its own ICMS and, when aliquotaSt and mva are given, its own ST. The
// three trailing empty values are the withheld-ST figures that Retido fills instead. Figures
// travel as text to Dec, so "41.67" never passes through a binary double on its way into the
// document.
testing::IcmsGerado Icms(const char* grupo, const char* codigo, const char* aliquota = "0", const char* reducao = "0",
                         const char* aliquotaSt = "0", const char* mva = "0")
{
    return {grupo, codigo, Dec(aliquota), Dec(reducao), Dec(aliquotaSt), Dec(mva), {}, {}, {}};
}
// Builds a group that charges nothing itself and only reports ST withheld earlier. The base of
// 150.00 equals the goods of both items that use it (10 x 15.00 and 5 x 30.00). 18% of it would be
// 27.00, not 9.00, so an import that recomputed the value instead of keeping the document's would
// fail the check.
testing::IcmsGerado Retido(const char* grupo, const char* codigo)
{
    return {grupo, codigo, {}, {}, {}, {}, Dec("150.00"), Dec("18.00"), Dec("9.00")};
}
// The parameters put the commonly used figures first and do not follow the order of the aggregate:
// frete is the last argument but the fifth value, ahead of the ICMS group and the IPI rate. Keep
// the two orders apart when adding a field, because several neighbours share a type and a swap
// would still compile.
testing::ItemGerado Item(const char* produto, const char* quantidade, const char* unitario, testing::IcmsGerado icms,
                         const char* desconto = "0", const char* ipi = "0", const char* frete = "0")
{
    return {produto, Dec(quantidade), Dec(unitario), Dec(desconto), Dec(frete), {}, icms, Dec(ipi), {}, {}, {}};
}
// Takes the item by value and returns the changed copy, so it can wrap an Item(...) call inside
// the table. Items that do not pass through here keep the default rates, and the reform columns
// are then expected to be zero.
testing::ItemGerado ComReforma(testing::ItemGerado item)
{
    item.aliquotaIbsUf = Dec("0.10");
    item.aliquotaIbsMun = Dec("0.05");
    item.aliquotaCbs = Dec("0.90");
    return item;
}

// One row of the NF-e table; nome is only shown in the failure trace.
struct CasoNFe {
    const char* nome;
    testing::NFeGerada nota;
};

// Builds the NF-e table for one issue date. Numbers run from 71001 to 71005 so that each document
// is a separate invoice, and each product code from G01 to G16 appears once, matching the sixteen
// materials the fixture registers. A new product here needs its material there as well.
std::vector<CasoNFe> CasosNFe(const QDate& emissao)
{
    // Fixes the issuer to the supplier that owns the G codes. An instalment is its number, its
    // days and its value; where the value is empty the amount is left to the generator, and
    // Parcelas() gives the figure to expect.
    const auto nota = [&](qint64 numero, std::vector<testing::ItemGerado> itens,
                          std::vector<testing::DuplicataGerada> dups) {
        return testing::NFeGerada{numero, kFornecedor, kSC, emissao, std::move(itens), std::move(dups)};
    };
    // The first row must remain one that can be imported: the purchase-order test takes it with
    // front() and expects the missing order to be the only reason for the refusal. Instalments are
    // listed by rising due date because Titulos sorts that way and Esperados does not sort.
    return {
        {"descontos e IPI nos itens",
         nota(71001,
              {Item("G01", "10", "11.30", Icms("ICMS00", "00", "7"), "3.00", "8"),
               Item("G02", "5", "20.00", Icms("ICMS00", "00", "7"), "0", "8", "4.50"),
               Item("G03", "3", "9.99", Icms("ICMS00", "00", "7"), "1.97")},
              {{"001", 30, {}}})},
        {"ICMS-ST e base reduzida",
         nota(71002,
              {Item("G04", "2", "150.00", Icms("ICMS10", "10", "12", "0", "18", "40"), "0", "5"),
               Item("G05", "4", "37.50", Icms("ICMS20", "20", "12", "41.67"), "2.50"),
               Item("G06", "1", "480.00", Icms("ICMS70", "70", "12", "20", "18", "35")),
               Item("G07", "6", "12.35", Icms("ICMS90", "90", "12"))},
              {{"001", 28, Dec("300.00")}, {"002", 56, {}}})},
        {"isentas, diferidas e ST retido antes",
         nota(71003,
              {Item("G08", "7", "10.00", Icms("ICMS40", "40")), Item("G09", "3", "33.33", Icms("ICMS51", "51", "12")),
               Item("G10", "10", "15.00", Retido("ICMS60", "60"), "0", "10")},
              {{"1/1", 15, {}}})},
        {"Simples Nacional",
         nota(71004,
              {Item("G11", "2", "50.00", Icms("ICMSSN101", "101", "2.56")), Item("G12", "1", "80.00", Icms("ICMSSN102", "102")),
               Item("G13", "5", "30.00", Retido("ICMSSN500", "500")),
               Item("G14", "4", "25.00", Icms("ICMSSN900", "900", "12"), "5.00")},
              {{"001", 30, {}}})},
        {"reforma tributária e três duplicatas",
         nota(71005,
              {ComReforma(Item("G15", "10", "25.00", Icms("ICMS00", "00", "12"), "10.00", "5")),
               ComReforma(Item("G16", "3", "99.90", Icms("ICMS00", "00", "12")))},
              {{"001", 30, Dec("200.00")}, {"002", 60, Dec("200.00")}, {"003", 90, {}}})},
    };
}

struct CasoCTe {
    const char* nome;
    // ICMS situation typed into the freight row for this case. It can differ from the document's
    // own code: the ICMS90 case is entered as "000" and so still expects its rate and value.
    const char* icmsPara;
    bool tributado;  // the company's situation credits the ICMS
    testing::CTeGerado cte;
};

// Builds the CT-e table in two steps: the lambda sets what all the cases share, then each case
// receives its taxes and billing by position.
std::vector<CasoCTe> CasosCTe(const QDate& emissao)
{
    const auto cte = [&](const char* versao, qint64 numero, const char* valor, const char* grupo, const char* cst) {
        return testing::CTeGerado{versao, numero, kTransportador, kSC, emissao, Dec(valor), grupo, cst,
                                  {},     {},     {},             {},  {},      false,      {}};
    };
    // The assignments below address these rows by index, so inserting or moving a row means
    // renumbering them too.
    std::vector<CasoCTe> casos{
        {"3.00 ICMS00, fatura sem duplicata", "000", true, cte("3.00", 81001, "350.00", "ICMS00", "00")},
        {"4.00 ICMS20 reduzida à metade, duplicata sem fatura", "020", true, cte("4.00", 81002, "1280.00", "ICMS20", "20")},
        {"4.00 ICMS45, fatura com duas duplicatas", "040", false, cte("4.00", 81003, "730.40", "ICMS45", "45")},
        {"3.00 ICMS60 com ST retido", "060", false, cte("3.00", 81004, "412.00", "ICMS60", "60")},
        {"4.00 ICMS90 reduzida", "000", true, cte("4.00", 81005, "99.99", "ICMS90", "90")},
    };
    casos[0].cte.aliquota = Dec("12");
    // Billed through an invoice block with no instalments; the payable to expect comes from
    // Parcelas().
    casos[0].cte.fatura = true;
    casos[1].cte.aliquota = Dec("12");
    // Half of 1280.00 leaves a base of 640.00, and 12% of that is 76.80.
    casos[1].cte.reducao = Dec("50");
    casos[1].cte.duplicatas = {{"81002/1", 20, {}}};
    casos[2].cte.fatura = true;
    // The first instalment is exactly half of 730.40, which leaves another 365.20 for the second
    // one, whose value is not given.
    casos[2].cte.duplicatas = {{"1", 15, Dec("365.20")}, {"2", 45, {}}};
    casos[3].cte.baseRetida = Dec("412.00");
    casos[3].cte.aliquotaRetida = Dec("12.00");
    // Here the withheld figures do agree with each other: 412.00 at 12% is 49.44.
    casos[3].cte.valorRetido = Dec("49.44");
    casos[3].cte.duplicatas = {{"001", 10, {}}};
    casos[4].cte.aliquota = Dec("7");
    // Chosen figures that need rounding: 99.99 less 20% is 79.992, a base of 79.99, and 7% of it
    // is 5.60 after rounding.
    casos[4].cte.reducao = Dec("20");
    casos[4].cte.fatura = true;
    return casos;
}

// Registers what the documents of this suite refer to and offers the shared steps: Importa runs
// the import, Nota finds the stored invoice by access key, and Estado and Titulos turn its result
// into text that can be compared in one assertion. The row from Nota is read by position, so its
// column order is part of the contract with the tests.
class ValoresDocumentoTest : public entry_invoice::testing::NotaTest {
protected:
    ValoresDocumentoTest()
    {
        // Put in place before any test opens a document, so what the forms ask of SEFAZ is
        // answered by the fake.
        fake.UseForThisProcess();
        testing::PreparaAmostraReforma(db);
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
        // Registers G01 to G16 as materials 7201 to 7216: i = 5 is padded to "G05" and gets 7205.
        // The tests reverse this by dropping the G and adding 7200, so both sides must change
        // together.
        for (int i = 1; i <= 16; ++i) {
            const QString produto = QStringLiteral("G%1").arg(i, 2, 10, QLatin1Char('0'));
            testing::Material(db, 7200 + i, "MATERIAL GERADO", "PC", 71, {{"PC", 1}});
            // The Latin-1 buffer is a temporary that lives until the end of this statement, so its
            // pointer may be passed to the call but not kept in a variable.
            testing::ProdutoDoFornecedor(db, 9101, produto.toLatin1().constData(), 7200 + i);
        }
        // What the clerk taught for the generated documents' codes.
        for (const auto& [de, para] : {std::pair{"020", "020"}, std::pair{"040", "040"}, std::pair{"051", "051"},
                                       std::pair{"060", "060"}, std::pair{"070", "010"}, std::pair{"090", "000"},
                                       std::pair{"101", "090"}, std::pair{"102", "090"}, std::pair{"500", "060"},
                                       std::pair{"900", "000"}})
            testing::Aprende(db, "ICMS", de, para);
        // The learning keeps three digits where the register keeps two ("00",
        // "49"): the items must still close.
        testing::Aprende(db, "IPI", "050", "000");
        testing::Aprende(db, "IPI", "053", "049");
        // A freight category that needs no order, for the carrier's CT-e.
        Executa(db,
                "INSERT INTO VORNA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, DEVOLUCAO, FRETE, "
                "NOTA_COMPLEMENTO, ATIVA, CREDITA_ICMS, CREDITA_IPI, SERVICOS, PERMITIR_TRANSP_INTERESTADUAL, "
                "OBRIGATORIO_ORDEM_COMPRA) VALUES (:P0, 'FRETE SOBRE COMPRAS', 0, 1, 0, 1, 0, 0, 0, 1, 0)",
                {kCategoriaCarreto});
        // The CFOP that the CT-e cases type into CfopPara. It is registered together with a credit
        // type and a credit base, and the real-sample test adds the same three rows for 2353.
        Executa(db, "INSERT INTO VORNA_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, DESCRICAO, NOME, TIPO_NATUREZA, "
                    "OPERACAO) VALUES ('1353', 'FRETE', 'FRETE', 'DE', 'E')");
        Executa(db, "INSERT INTO VORNA_FIS.TIPO_CREDITO_CFOP (CODIGO_TIPO_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES "
                    "(101, '1353')");
        Executa(db, "INSERT INTO VORNA_FIS.BASE_CREDITO_CFOP (CODIGO_BASE_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES "
                    "(2, '1353')");
    }

    // Presses the import button and returns an empty string only when neither the button nor the
    // list of errors reported anything, so callers compare with QString() and see the reason when
    // that fails.
    QString Importa(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form, const QString& numero)
    {
        // Registered before the button is pressed, because the message appears during the press.
        // The text contains the document's number, so this also checks that the form read the
        // right one. Any warnings a test expects must be registered before it calls this method.
        dialogs.Expect(QStringLiteral("Documento ") + numero + QStringLiteral(" - Dados Importados com sucesso."));
        const QString falha = testing::PressionaImportar(form);
        dialogs.VerifyDone();
        return falha + erros.join(u'\n');
    }

    // The invoice stored for `chave` and its state with the divergences the
    // server's validation recorded, as "F" or "D: text | text".
    std::vector<QVariant> Nota(const QString& chave)
    {
        // Callers use these columns by index: 0 is the sequence, 1 the state, 2 to 7 the invoice
        // totals and 8 to 10 the reform's totals. Add new columns at the end. The vector is empty
        // when no invoice has the key, which the purchase-order test relies on to show that
        // nothing was written.
        return Linha(db,
                     "SELECT SEQUENCIAL_NOTA_ENTRADA, SITUACAO, VALOR_TOTAL, TOTAL_PRODUTOS, DESCONTOS, VALOR_IPI, "
                     "SUBSTITUICAO_ICMS, FRETE, VALOR_TOTAL_IBS, VALOR_TOTAL_CBS, BASE_CALCULO_IBS_CBS FROM "
                     "VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :P0",
                     {chave});
    }
    // Joins the state and the divergences with " | ", as in "D | text". Comparing the result with
    // plain "F" therefore proves two things at once: the invoice closed, and no divergence other
    // than those in state 'R' is recorded for it. The query sets no order, and no state expected
    // here holds more than one divergence.
    QString Estado(const std::vector<QVariant>& nota)
    {
        QString texto = nota[1].toString();
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("SEQ")).SetAsFloat(nota[0].toDouble());
        auto cursor = db.OpenQuery(QStringLiteral("SELECT DESCRICAO FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA WHERE "
                                                  "SEQUENCIAL_NOTA_ENTRADA = :SEQ AND SITUACAO <> 'R'"),
                                   p);
        std::vector<QVariant> linha;
        while (cursor->Fetch(linha))
            texto += QStringLiteral(" | ") + linha[0].toString();
        return texto;
    }
    // The payables as "dd/MM/yyyy value", in due-date order.
    QStringList Titulos(double nota)
    {
        // Lists the whole set of payables, so a missing, extra or duplicated one changes the list.
        // Value is the second sort key, which keeps the order fixed when two fall due on the same
        // day.
        QStringList titulos;
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("SEQ")).SetAsFloat(nota);
        auto cursor = db.OpenQuery(QStringLiteral("SELECT DATA_VENCIMENTO, VALOR FROM VORNA_FIN.TITULO_PAGAR WHERE "
                                                  "SEQUENCIAL_NOTA_ENTRADA = :SEQ ORDER BY DATA_VENCIMENTO, VALOR"),
                                   p);
        std::vector<QVariant> linha;
        // Both the stored double and the expected Decimal are printed with two decimals, so 200
        // and 200.00 give the same text.
        while (cursor->Fetch(linha))
            titulos << linha[0].toDateTime().date().toString(QStringLiteral("dd/MM/yyyy")) + u' ' +
                           Decimal::FromDouble(linha[1].toDouble()).ToString(2);
        return titulos;
    }
    // Writes the expected instalments in exactly the format of Titulos. It keeps the order it is
    // given, so the instalments must already be sorted by due date.
    static QStringList Esperados(const std::vector<std::pair<QDate, Decimal>>& parcelas)
    {
        QStringList titulos;
        for (const auto& [vencimento, valor] : parcelas)
            titulos << vencimento.toString(QStringLiteral("dd/MM/yyyy")) + u' ' + valor.ToString(2);
        return titulos;
    }

    // A member, so it outlives the forms, which are locals of the tests and are destroyed before
    // the fixture.
    test::SefazFake fake;
};

// A stored value against the document's, to the cent.
#define EXPECT_VALOR(armazenado, documento, campo) \
    EXPECT_EQ(Decimal::FromDouble((armazenado).toDouble()).ToString(2), (documento).ToString(2)) << (campo)

// Each case follows the same path: generate the XML, open it in a new form, give the category,
// import, and read the rows back from the database. The expected figures come from the generator's
// own methods, never from the form, so an error made while reading the XML cannot cancel itself
// out.
TEST_F(ValoresDocumentoTest, GeneratedDocumentsKeepEveryValueAndClose)
{
    // Issued before the entry date, which is today in every case.
    const QDate emissao = QDate::currentDate().addDays(-3);
    for (const CasoNFe& caso : CasosNFe(emissao)) {
        SCOPED_TRACE(caso.nome);
        const testing::NFeGerada& nfe = caso.nota;
        auto form = testing::AbreDocumento(testing::XmlNFe(nfe, kEmpresa), QStringLiteral("NFE"), nfe.Chave());
        testing::InformaCategoria(*form, QDate::currentDate(), kCategoriaTeste);
        // Fatal, as are the import and lookup checks below, because nothing after them has meaning
        // without the rows. A failure here ends the test and the remaining cases do not run; the
        // collected errors say why rows are missing.
        ASSERT_EQ(form->RxMemoryData->RecordCount(), int(nfe.itens.size())) << erros.join(u'\n').toStdString();
        ASSERT_EQ(Importa(*form, QString::number(nfe.numero)), QString());

        const auto nota = Nota(nfe.Chave());
        ASSERT_FALSE(nota.empty());
        EXPECT_EQ(Estado(nota), QStringLiteral("F"));
        EXPECT_VALOR(nota[2], nfe.Total(), "VALOR_TOTAL");
        EXPECT_VALOR(nota[3], nfe.Produtos(), "TOTAL_PRODUTOS");
        EXPECT_VALOR(nota[4], nfe.Descontos(), "DESCONTOS");
        EXPECT_VALOR(nota[5], nfe.Ipi(), "VALOR_IPI");
        EXPECT_VALOR(nota[6], nfe.St(), "SUBSTITUICAO_ICMS");
        EXPECT_VALOR(nota[7], nfe.Fretes(), "FRETE");
        // The invoice totals must equal the sum of the items. The base is added only for items
        // that have the reform's groups, while the tax amounts are added for all of them.
        Decimal ibs, cbs, baseReforma;
        for (const testing::ItemGerado& item : nfe.itens) {
            ibs += item.IbsUf() + item.IbsMun();
            cbs += item.Cbs();
            if (item.TemReforma())
                baseReforma += item.BaseReforma();
        }
        EXPECT_VALOR(nota[8], ibs, "VALOR_TOTAL_IBS");
        EXPECT_VALOR(nota[9], cbs, "VALOR_TOTAL_CBS");
        EXPECT_VALOR(nota[10], baseReforma, "BASE_CALCULO_IBS_CBS");
        EXPECT_EQ(Titulos(nota[0].toDouble()), Esperados(nfe.Parcelas()));

        for (std::size_t i = 0; i < nfe.itens.size(); ++i) {
            const testing::ItemGerado& item = nfe.itens[i];
            SCOPED_TRACE(item.cProd);
            // Finds the item by its material: "G05" loses its G, becomes 5 and gives 7205. This
            // identifies one row only because no generated invoice repeats a product.
            const auto gravado = Linha(
                db,
                "SELECT QUANTIDADE, VALOR_UNITARIO_ITEM, VALOR_MERCADORIA, VALOR_DESCONTO_ITEM, VALOR_TOTAL, "
                "VALOR_FRETE, BASE_CALCULO_IPI, ALIQUOTA_IPI_NFE, VALOR_IPI, BASE_CALCULO_ICMS, ICMS, REDUCAO_ICMS, "
                "VALOR_ICMS_NFE, BASE_CALCULO_ICMS_ST, VALOR_ICMS_ST, BASE_CALCULO_ICMS_ST_RETIDO, "
                "ALIQUOTA_ICMS_ST_RETIDO, VALOR_ICMS_ST_RETIDO, VALOR_IBS_UF, VALOR_IBS_MUN, VALOR_CBS, "
                "BASE_CALCULO_IBS_CBS FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0 AND "
                "CODIGO_MATERIAL = :P1",
                {nota[0], 7200 + QString::fromLatin1(item.cProd).mid(1).toInt()});
            ASSERT_FALSE(gravado.empty());
            // The company's situation decides whether the ICMS is credited.
            const std::string grupo = item.icms.grupo;
            // ICMS40, ICMS60 and every group whose name starts with ICMSSN give no credit; rfind
            // with position 0 is a starts-with test. ICMSSN900 is let back in by the next line
            // because the fixture maps its code to "000". G11 therefore expects a rate of 0
            // although its document states 2.56, while G14 expects its 12.
            const bool creditado = grupo != "ICMS40" && grupo != "ICMS60" && grupo.rfind("ICMSSN", 0) != 0;
            const bool creditadoSimples = grupo == "ICMSSN900";
            // The stored goods value is net of discount: for G01, 10 x 11.30 is 113.00, less 3.00
            // gives 110.00.
            const Decimal mercadoria = item.Produtos() - item.desconto;
            EXPECT_VALOR(gravado[0], item.quantidade, "QUANTIDADE");
            // Compared with two decimals like every other figure, which is enough because no unit
            // price in the table has more.
            EXPECT_VALOR(gravado[1], item.unitario, "VALOR_UNITARIO_ITEM");
            EXPECT_VALOR(gravado[2], mercadoria, "VALOR_MERCADORIA");
            EXPECT_VALOR(gravado[3], item.desconto, "VALOR_DESCONTO_ITEM");
            // Freight is not part of the item's total: the 4.50 of G02 is expected only in
            // VALOR_FRETE, on the next line.
            EXPECT_VALOR(gravado[4], mercadoria + item.Ipi() + item.St(), "VALOR_TOTAL");
            EXPECT_VALOR(gravado[5], item.frete, "VALOR_FRETE");
            // An item without an IPI rate, such as G03, must be stored with a zero base and not
            // with the value of its goods.
            EXPECT_VALOR(gravado[6], item.aliquotaIpi.IsZero() ? Decimal() : item.BaseIpi(), "BASE_CALCULO_IPI");
            EXPECT_VALOR(gravado[7], item.aliquotaIpi, "ALIQUOTA_IPI_NFE");
            EXPECT_VALOR(gravado[8], item.Ipi(), "VALOR_IPI");
            // The base is expected as the document gives it in every group. Only the rate and the
            // tax amount become zero when the situation gives no credit.
            EXPECT_VALOR(gravado[9], item.BaseIcms(), "BASE_CALCULO_ICMS");
            EXPECT_VALOR(gravado[10], creditado || creditadoSimples ? item.icms.aliquota : Decimal(), "ICMS");
            EXPECT_VALOR(gravado[11], item.icms.reducao, "REDUCAO_ICMS");
            EXPECT_VALOR(gravado[12], creditado || creditadoSimples ? item.Icms() : Decimal(), "VALOR_ICMS_NFE");
            EXPECT_VALOR(gravado[13], item.BaseSt(), "BASE_CALCULO_ICMS_ST");
            EXPECT_VALOR(gravado[14], item.St(), "VALOR_ICMS_ST");
            // The ST withheld before this document (the close clears these
            // columns of an item that charges its own ST).
            if (!item.icms.valorRetido.IsZero()) {
                EXPECT_VALOR(gravado[15], item.icms.baseRetida, "BASE_CALCULO_ICMS_ST_RETIDO");
                EXPECT_VALOR(gravado[16], item.icms.aliquotaRetida, "ALIQUOTA_ICMS_ST_RETIDO");
                EXPECT_VALOR(gravado[17], item.icms.valorRetido, "VALOR_ICMS_ST_RETIDO");
            }
            EXPECT_VALOR(gravado[18], item.IbsUf(), "VALOR_IBS_UF");
            EXPECT_VALOR(gravado[19], item.IbsMun(), "VALOR_IBS_MUN");
            EXPECT_VALOR(gravado[20], item.Cbs(), "VALOR_CBS");
            EXPECT_VALOR(gravado[21], item.TemReforma() ? item.BaseReforma() : Decimal(), "BASE_CALCULO_IBS_CBS");
        }
    }

    // The CT-e cases differ from the NF-e ones in that the document has no product to look up: it
    // gives a single freight row, and the test fills in the codes before importing.
    for (const CasoCTe& caso : CasosCTe(emissao)) {
        SCOPED_TRACE(caso.nome);
        const testing::CTeGerado& cte = caso.cte;
        auto form = testing::AbreDocumento(testing::XmlCTe(cte, kEmpresa), QStringLiteral("CTE"), cte.Chave());
        testing::InformaCategoria(*form, QDate::currentDate(), kCategoriaCarreto);
        data::MemTable& t = *form->RxMemoryData;
        ASSERT_EQ(t.RecordCount(), 1) << erros.join(u'\n').toStdString();
        // The clerk completes the freight row.
        t.First();
        t.Edit();
        // Every pair must deduce to the same type for the braced list to compile, which is why the
        // values are all plain character pointers and are converted to QString in the loop.
        for (const auto& [campo, valor] : {std::pair{u"ProdutoPara", "7101"}, std::pair{u"CfopPara", "1353"},
                                           std::pair{u"IcmsPara", caso.icmsPara}, std::pair{u"IpiPara", "049"},
                                           std::pair{u"CofinsPara", "70"}})
            t.FieldByName(campo).SetAsString(QString::fromLatin1(valor));
        // The edit has to be posted before the import so that the typed codes are part of the row.
        t.Post();
        ASSERT_EQ(Importa(*form, QString::number(cte.numero)), QString());

        const auto nota = Nota(cte.Chave());
        ASSERT_FALSE(nota.empty());
        EXPECT_EQ(Estado(nota), QStringLiteral("F"));
        EXPECT_VALOR(nota[2], cte.valor, "VALOR_TOTAL");
        EXPECT_EQ(Titulos(nota[0].toDouble()), Esperados(cte.Parcelas()));
        // The invoice number alone is enough to find the item, since the form held exactly one
        // row.
        const auto item = Linha(db,
                                "SELECT VALOR_TOTAL, BASE_CALCULO_ICMS, ICMS, REDUCAO_ICMS, VALOR_ICMS_NFE, "
                                "BASE_CALCULO_ICMS_ST_RETIDO, ALIQUOTA_ICMS_ST_RETIDO, VALOR_ICMS_ST_RETIDO, "
                                "VALOR_ICMS_ST FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0",
                                {nota[0]});
        ASSERT_FALSE(item.empty());
        EXPECT_VALOR(item[0], cte.valor, "VALOR_TOTAL");
        EXPECT_VALOR(item[1], cte.Base(), "BASE_CALCULO_ICMS");
        // The situations "040" and "060" expect a rate and amount of zero, whatever the document
        // says.
        EXPECT_VALOR(item[2], caso.tributado ? cte.aliquota : Decimal(), "ICMS");
        EXPECT_VALOR(item[3], cte.reducao, "REDUCAO_ICMS");
        EXPECT_VALOR(item[4], caso.tributado ? cte.Icms() : Decimal(), "VALOR_ICMS_NFE");
        // Checked without a condition, unlike the NF-e items: the cases without withheld ST must
        // store zeros in these three columns.
        EXPECT_VALOR(item[5], cte.baseRetida, "BASE_CALCULO_ICMS_ST_RETIDO");
        EXPECT_VALOR(item[6], cte.aliquotaRetida, "ALIQUOTA_ICMS_ST_RETIDO");
        EXPECT_VALOR(item[7], cte.valorRetido, "VALOR_ICMS_ST_RETIDO");
        // ST withheld earlier is information and not a charge of this document, so even the case
        // that stores 49.44 as withheld expects zero here.
        EXPECT_VALOR(item[8], Decimal(), "VALOR_ICMS_ST");
    }
}

} // namespace
} // namespace ne::xml_import

namespace ne::xml_import {
namespace {

// A figure of the sample as its issuer wrote it; 0 when absent.
Decimal Figura(const pugi::xml_node& no, const char* caminho)
{
    // The path is relative to the node and separated by slashes. In pugixml a lookup on a missing
    // node gives another missing node, so callers can chain through optional groups and still get
    // 0: a sample without IBSCBSTot yields 0 for "gIBS/vIBS".
    const pugi::xml_node alvo = no.first_element_by_path(caminho);
    return alvo ? Decimal::Parse(QString::fromUtf8(alvo.text().get())) : Decimal();
}

// The tax group element of an item (ICMS00, IPITrib ...), the first child of `imposto/<tributo>`.
pugi::xml_node Grupo(const pugi::xml_node& det, const char* tributo)
{
    // The name of the group depends on the item's tax situation, so it is taken by position. In
    // IPI the element cEnq comes before the group and has to be skipped. The comparison goes
    // through std::string because n.name() is a plain character pointer and would otherwise be
    // compared by address.
    return det.child("imposto").child(tributo).find_child([](const pugi::xml_node& n) {
        return n.type() == pugi::node_element && std::string(n.name()) != "cEnq";
    });
}

// The close's one divergence for an NF-e sample whose items do not add up to
// its own products total: the items' vProd against ICMSTot/vProd, as the
// document states them.
QString SomaDosItensDaAmostraDiverge(const char* arquivo)
{
    // Works out the expected divergence from the sample itself, so the amounts are not typed a
    // second time. The checks use EXPECT because the fatal ASSERT macros return void and cannot be
    // used in a function that returns a value.
    pugi::xml_document documento;
    EXPECT_TRUE(documento.load_string(testing::Amostra(arquivo).c_str()));
    const pugi::xml_node inf = documento.child("nfeProc").child("NFe").child("infNFe");
    Decimal itens;
    for (const pugi::xml_node& det : inf.children("det"))
        itens += Figura(det, "prod/vProd");
    const Decimal produtos = Figura(inf, "total/ICMSTot/vProd");
    // If the items did add up there would be no divergence to expect, and the text below would be
    // wrong. This reports that directly instead of leaving a confusing mismatch in the state.
    EXPECT_NE(itens.ToString(2), produtos.ToString(2)) << arquivo << " agrees with itself";
    // Brazilian separators, as the server writes them: 158106.35 becomes "R$ 158.106,35".
    const auto reais = [](const Decimal& v) {
        return QStringLiteral("R$ ") + FormatFloat(u"#,##0.00", v, TFormatSettings::Brazilian());
    };
    // The "D | " prefix is the format produced by Estado. Passing both amounts to one arg call
    // replaces the two markers in a single pass.
    return QStringLiteral("D | A soma dos itens (%1) difere do valor dos produtos da nota (%2).")
        .arg(reais(itens), reais(produtos));
}

// One sample file with what cannot be read from it: the category, the codes the clerk types, and
// the warnings and state to expect. The figures themselves are taken from the XML during the test.
struct CasoAmostra {
    const char* arquivo;
    const char* especie;
    // Used to open the document and later to find the stored invoice.
    const char* chave;
    int categoria;
    const char* cfop;      // the clerk's entry CFOP and ICMS situation of a CT-e
    const char* icmsPara;
    QDate entrada;
    QStringList avisos;  // what the close says of the sample on the way
    QString estado;      // "F", or the divergences the sample's own figures give
    // The earlier layout's form, which leaves the invoice open for the clerk
    // to review and close.
    bool formularioAnterior = false;
};

// Imports each sample and compares the stored rows with the figures read straight from its XML.
// The first part registers what these documents need beyond the fixture; the loop then handles
// both kinds of document and both forms.
TEST_F(ValoresDocumentoTest, RealSamplesKeepTheirValues)
{
    Executa(db, "INSERT INTO VORNA_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, DESCRICAO, NOME, TIPO_NATUREZA, "
                "OPERACAO) VALUES ('2353', 'FRETE', 'FRETE', 'FE', 'E')");
    // Each text continues the INSERT after the schema name, so one statement serves both tables.
    for (const char* tabela : {"TIPO_CREDITO_CFOP (CODIGO_TIPO_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES (101, '2353')",
                               "BASE_CREDITO_CFOP (CODIGO_BASE_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES (2, '2353')"})
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.") + QString::fromLatin1(tabela));
    // The NF-e 3.10's issuer in São Paulo, its product and the codes the category learned for it.
    Executa(db, "INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, "
                "SIMPLES_NACIONAL, CPF_CNPJ, UF) VALUES (9105, 9105, 'FIMATEC TEXTIL LTDA', 'J', 1, 0, "
                "'58716523000119', 'SP')");
    // Shares its id and tax number with the entity inserted just before, to which ID_ENTIDADE
    // points, so the entity goes in first.
    Executa(db, "INSERT INTO VORNA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE, SITUACAO) "
                "VALUES (9105, 'FIMATEC TEXTIL LTDA', '58716523000119', 'SP', 9105, 'A')");
    testing::Material(db, 7105, "MALHA DE ALGODÃO", "KG", 73, {{"KG", 1}});
    testing::ProdutoDoFornecedor(db, 9105, "2517BCB01", 7105);
    // From the issuer's outgoing CFOP to the one used for the entry.
    testing::Aprende(db, "NAT", "5101", "1101");
    testing::Aprende(db, "ICMS", "100", "000");
    testing::Aprende(db, "IPI", "055", "049");
    // Closed invoices kept under these two keys before any sample is opened. Their numbers come
    // from the sequence, so they do not collide with those the import creates.
    for (const char* referida : {"41181022545265000108550270000004041610511676", "02394910232349239234934138491040891884149930"})
        Executa(db,
                "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, "
                "NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, SITUACAO, CHAVE_ACESSO_NFE, "
                "ORIGEM) VALUES (VORNA_MAT.SQ_NOTA_ENTRADA.NEXTVAL, 9101, 1, 1, '1', 'NFe', SYSDATE, SYSDATE, 100, 'F', "
                ":P0, 'M')",
                {QString::fromLatin1(referida)});
    // SomaDosItensDaAmostraDiverge runs while this array is being built, before the loop, so its
    // failures appear without a sample trace and name the file themselves. A warning does not
    // imply a divergence: the 4.00 CT-e is told its key is invalid and is still expected to end in
    // "F".
    const CasoAmostra casos[] = {
        {"nfe-4.00-3-items.xml", "NFE", "42210775277525000178550030000266631762885493", kCategoriaTeste, nullptr, nullptr,
         QDate::currentDate(), {}, "F"},
        {"cte-4.00.xml", "CTE", "42240302484555000343570020003396861082134657", kCategoriaCarreto, "1353", "000",
         QDate::currentDate(), {QStringLiteral("Chave de Acesso Inválida!")}, "F"},
        {"cte-3.00.xml", "CTE", "41181028796029000140570260000000081486169211", kCategoriaCarreto, "2353", "090",
         QDate::currentDate(), {}, "F"},
        // Its key was made in December 2023 for another issuer than the one of
        // July 2025 it names, and its one item of 14,88 stands under a
        // products total of 158.106,35.
        {"nfe-4.00-ibs-cbs.xml", "NFE", "15231207933914000154550010006643501427015088", kCategoriaTeste, nullptr,
         nullptr, QDate::currentDate(),
         {QStringLiteral("Informação Digitada na Nota: \r\n   Mês Inválido\r\n   Ano Inválido\r\n   CNPJ/CPF "
                         "inválido\r\nPor Favor")},
         SomaDosItensDaAmostraDiverge("nfe-4.00-ibs-cbs.xml")},
        {"nfe-3.10.xml", "NFE", "35170358716523000119550010000000301000000300", kCategoriaTeste, nullptr, nullptr,
         QDate::currentDate(), {}, "F", true},
    };
    for (const CasoAmostra& caso : casos) {
        SCOPED_TRACE(caso.arquivo);
        const std::string xml = testing::Amostra(caso.arquivo);
        pugi::xml_document documento;
        // A second, independent reading of the sample, used only for the expected figures.
        // load_string copies the text, so xml can still be given to the form unchanged.
        ASSERT_TRUE(documento.load_string(xml.c_str()));
        const bool cte = std::string(caso.especie) == "CTE";
        const QString especie = QString::fromLatin1(caso.especie), chave = QString::fromLatin1(caso.chave);
        // The earlier form converts to this pointer type, so the category, the freight row and the
        // import are handled by the same code for both layouts.
        std::unique_ptr<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo> form;
        if (caso.formularioAnterior)
            form = testing::AbreDocumento<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(xml, especie, chave);
        else
            form = testing::AbreDocumento(xml, especie, chave);
        testing::InformaCategoria(*form, caso.entrada, caso.categoria);
        ASSERT_FALSE(form->RxMemoryData->IsEmpty()) << erros.join(u'\n').toStdString();
        if (cte) {
            data::MemTable& t = *form->RxMemoryData;
            t.First();
            t.Edit();
            // Only CT-e samples reach this loop; the NF-e rows of the table have null pointers for
            // the CFOP and the ICMS situation.
            for (const auto& [campo, valor] : {std::pair{u"ProdutoPara", "7101"}, std::pair{u"CfopPara", caso.cfop},
                                               std::pair{u"IcmsPara", caso.icmsPara}, std::pair{u"IpiPara", "049"},
                                               std::pair{u"CofinsPara", "70"}})
                t.FieldByName(campo).SetAsString(QString::fromLatin1(valor));
            t.Post();
        }
        // Registered ahead of the success message that Importa adds, since they appear while the
        // import is running.
        for (const QString& aviso : caso.avisos)
            dialogs.Expect(aviso);
        const pugi::xml_node inf = cte ? documento.child("cteProc").child("CTe").child("infCte")
                                       : documento.child("nfeProc").child("NFe").child("infNFe");
        const QString numero = QString::fromUtf8(inf.child("ide").child(cte ? "nCT" : "nNF").text().get());
        ASSERT_EQ(Importa(*form, numero), QString());

        // Not const, because the earlier form's invoice is read again after it is closed.
        auto nota = Nota(chave);
        ASSERT_FALSE(nota.empty());
        if (caso.formularioAnterior) {
            // The clerk closes the invoice the form opened, as the detail form does.
            EXPECT_NE(nota[1].toString(), QStringLiteral("F")) << "left open for review";
            entry_invoice::ContextoFechamento contexto(ui::InteractivePrompts());
            // Called on an invoice that was just checked not to be 'F', so the step to perform is
            // the close.
            entry_invoice::FechaOuReabreNota(nota[0].toDouble(), contexto);
            dialogs.VerifyDone();
            // The row read earlier is a copy taken before the close and still has the old state.
            nota = Nota(chave);
        }
        EXPECT_EQ(Estado(nota), caso.estado);
        QStringList parcelas;
        // Billing sits one level deeper in a CT-e, inside infCTeNorm.
        const pugi::xml_node cobr = cte ? inf.child("infCTeNorm").child("cobr") : inf.child("cobr");
        // The expected payables are the document's instalments, rewritten from ISO dates into the
        // format of Titulos. A sample with no dup elements gives an empty list, which means that
        // no payable may have been created.
        for (const pugi::xml_node& dup : cobr.children("dup"))
            parcelas << QDate::fromString(QString::fromUtf8(dup.child("dVenc").text().get()), Qt::ISODate)
                                .toString(QStringLiteral("dd/MM/yyyy")) +
                            u' ' + Figura(dup, "vDup").ToString(2);
        EXPECT_EQ(Titulos(nota[0].toDouble()), parcelas);
        if (cte) {
            EXPECT_VALOR(nota[2], Figura(inf, "vPrest/vTPrest"), "VALOR_TOTAL");
            // The element below ICMS is named after the tax situation, so it is taken by position
            // and serves any group.
            const pugi::xml_node icms = inf.child("imp").child("ICMS").first_child();
            const auto item = Linha(db,
                                    "SELECT VALOR_TOTAL, BASE_CALCULO_ICMS, ICMS, VALOR_ICMS_NFE FROM "
                                    "VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0",
                                    {nota[0]});
            ASSERT_FALSE(item.empty());
            EXPECT_VALOR(item[0], Figura(inf, "vPrest/vTPrest"), "VALOR_TOTAL do item");
            EXPECT_VALOR(item[1], Figura(icms, "vBC"), "BASE_CALCULO_ICMS");
            EXPECT_VALOR(item[2], Figura(icms, "pICMS"), "ICMS");
            EXPECT_VALOR(item[3], Figura(icms, "vICMS"), "VALOR_ICMS_NFE");
            // The rest of the loop reads NF-e elements, which a CT-e does not have.
            continue;
        }
        const pugi::xml_node total = inf.child("total").child("ICMSTot");
        EXPECT_VALOR(nota[2], Figura(total, "vNF"), "VALOR_TOTAL");
        // Kept as the document states it even where the items disagree: the sample that ends in
        // divergence must still store its 158.106,35 and not the 14,88 of its item.
        EXPECT_VALOR(nota[3], Figura(total, "vProd"), "TOTAL_PRODUTOS");
        EXPECT_VALOR(nota[4], Figura(total, "vDesc"), "DESCONTOS");
        EXPECT_VALOR(nota[5], Figura(total, "vIPI"), "VALOR_IPI");
        EXPECT_VALOR(nota[6], Figura(total, "vST"), "SUBSTITUICAO_ICMS");
        // The reform's totals beside the invoice's (0 where the sample has none).
        const pugi::xml_node reforma = inf.child("total").child("IBSCBSTot");
        EXPECT_VALOR(nota[8], Figura(reforma, "gIBS/vIBS"), "VALOR_TOTAL_IBS");
        EXPECT_VALOR(nota[9], Figura(reforma, "gCBS/vCBS"), "VALOR_TOTAL_CBS");
        EXPECT_VALOR(nota[10], Figura(reforma, "vBCIBSCBS"), "BASE_CALCULO_IBS_CBS");
        for (const pugi::xml_node& det : inf.children("det")) {
            const QString produto = QString::fromUtf8(det.child("prod").child("cProd").text().get());
            SCOPED_TRACE(produto.toStdString());
            // A sample's product code does not lead to a material number by arithmetic as the G
            // codes do, so the item is found by joining with the supplier's codes.
            const auto gravado = Linha(
                db,
                "SELECT I.VALOR_MERCADORIA, I.VALOR_DESCONTO_ITEM, I.VALOR_IPI, I.QUANTIDADE, I.BASE_CALCULO_ICMS, "
                "I.ICMS, I.VALOR_ICMS_NFE, I.VALOR_TOTAL, I.VALOR_IBS_UF, I.VALOR_IBS_MUN, I.VALOR_CBS, "
                "I.BASE_CALCULO_IBS_CBS FROM VORNA_MAT.ITEM_ENTRADA I JOIN VORNA_MAT.MATERIAL_FORNECEDOR M "
                "ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL WHERE I.SEQUENCIAL_NOTA_ENTRADA = :P0 AND "
                "M.CODIGO_MATERIAL_FORNECEDOR = :P1",
                {nota[0], produto});
            ASSERT_FALSE(gravado.empty());
            const pugi::xml_node prod = det.child("prod");
            const pugi::xml_node icms = Grupo(det, "ICMS");
            const pugi::xml_node ipi = Grupo(det, "IPI");
            // An item without vDesc reads as a discount of 0, so its net value equals vProd.
            const Decimal mercadoria = Figura(prod, "vProd") - Figura(prod, "vDesc");
            EXPECT_VALOR(gravado[0], mercadoria, "VALOR_MERCADORIA");
            EXPECT_VALOR(gravado[1], Figura(prod, "vDesc"), "VALOR_DESCONTO_ITEM");
            EXPECT_VALOR(gravado[2], Figura(ipi, "vIPI"), "VALOR_IPI");
            EXPECT_VALOR(gravado[3], Figura(prod, "qCom"), "QUANTIDADE");
            EXPECT_VALOR(gravado[4], Figura(icms, "vBC"), "BASE_CALCULO_ICMS");
            // Rate and amount are expected exactly as the document states them: unlike in the
            // generated table, no NF-e sample has them zeroed by its situation.
            EXPECT_VALOR(gravado[5], Figura(icms, "pICMS"), "ICMS");
            EXPECT_VALOR(gravado[6], Figura(icms, "vICMS"), "VALOR_ICMS_NFE");
            EXPECT_VALOR(gravado[7], mercadoria + Figura(ipi, "vIPI") + Figura(icms, "vICMSST"), "VALOR_TOTAL");
            const pugi::xml_node ibsCbs = det.child("imposto").child("IBSCBS").child("gIBSCBS");
            EXPECT_VALOR(gravado[8], Figura(ibsCbs, "gIBSUF/vIBSUF"), "VALOR_IBS_UF");
            EXPECT_VALOR(gravado[9], Figura(ibsCbs, "gIBSMun/vIBSMun"), "VALOR_IBS_MUN");
            EXPECT_VALOR(gravado[10], Figura(ibsCbs, "gCBS/vCBS"), "VALOR_CBS");
            EXPECT_VALOR(gravado[11], Figura(ibsCbs, "vBC"), "BASE_CALCULO_IBS_CBS");
        }
    }
}

} // namespace
} // namespace ne::xml_import

namespace ne::xml_import {
namespace {

// A category that says nothing of purchase orders requires them, here as in
// the server's validation: the import refuses before writing anything
// instead of storing an invoice that closes 'D'.
TEST_F(ValoresDocumentoTest, ACategorySilentOnPurchaseOrdersRequiresThem)
{
    // Changes the category the other tests use from its usual setting to NULL, the case where
    // nothing was decided.
    Executa(db, "UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET OBRIGATORIO_ORDEM_COMPRA = NULL "
                "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :P0",
            {kCategoriaTeste});
    // Copies the first generated invoice out of the temporary vector, which is gone at the end of
    // this statement.
    const testing::NFeGerada nfe = CasosNFe(QDate::currentDate().addDays(-1)).front().nota;
    auto form = testing::AbreDocumento(testing::XmlNFe(nfe, kEmpresa), QStringLiteral("NFE"), nfe.Chave());
    testing::InformaCategoria(*form, QDate::currentDate(), kCategoriaTeste);
    dialogs.Expect(QStringLiteral("Operação não realizada! Ordem de Compra deve ser preenchida, pois na Categoria "
                                  "Informada é Obrigatório."));
    // Presses the button directly because Importa would wait for the success message. "<abort>" is
    // what the helper returns when the form stops the operation after its message.
    EXPECT_EQ(testing::PressionaImportar(*form), QStringLiteral("<abort>"));
    dialogs.VerifyDone();
    // The refusal has to come before the first write, so no invoice may exist under this key.
    EXPECT_TRUE(Nota(nfe.Chave()).empty());
}

} // namespace
} // namespace ne::xml_import

namespace ne::xml_import {
namespace {

// Under the company's automatic entry taxes the rules choose the codes, and a
// rule that reduces the ICMS base by its own percentage must not stand beside
// the base a document states: an NF-e's and a CT-e's base keep the document's
// reduction, none where the document states the base without one (editing the
// item would reduce it again), and the invoice closes.
TEST_F(ValoresDocumentoTest, UnderAutomaticTaxesTheDocumentsBaseKeepsItsOwnReduction)
{
    // Same starting date as the rules below, well before the entry date of today, so both the
    // setting and the rules are in force for every document here.
    Executa(db, "UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = :P0",
            {QDateTime(QDate(2021, 1, 1), QTime(0, 0))});
    // Raised before its first use, so the NF-e category gets rule 9301 and the freight category
    // 9302. The items are checked against these numbers at the end of each part.
    int regra = 9300;
    // All the tuples of the list must have one type, so the freight rates are written 0.0 and not
    // 0.
    for (const auto& [categoria, cfop, pisCofins, pis, cofins] :
         {std::tuple{kCategoriaTeste, "1403", "50", 1.65, 7.6}, std::tuple{kCategoriaCarreto, "1353", "70", 0.0, 0.0}}) {
        ++regra;
        // A rule that reduces the base by another percentage, at another rate, than the documents.
        Executa(db,
                "INSERT INTO VORNA_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, SEQUENCIAL_CATEGORIA_ENTRADA, "
                "UF_ORIGEM, UF_DESTINO, DATA_INICIAL, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, "
                "ALIQUOTA_REDUCAO) VALUES (:P0, :P1, 'SC', 'SC', TO_DATE('01/01/2021', 'DD/MM/YYYY'), :P2, '000', 17, "
                "30)",
                {regra, categoria, QString::fromLatin1(cfop)});
        // The same id is used in all three rule tables, which keeps the rules of one category
        // together.
        Executa(db,
                "INSERT INTO VORNA_FIS.PARAMETRO_IMP_ENT_IPI (ID_PARAMETRO_IMP_ENT_IPI, SEQUENCIAL_CATEGORIA_ENTRADA, "
                "DATA_INICIAL, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA) VALUES (:P0, :P1, "
                "TO_DATE('01/01/2021', 'DD/MM/YYYY'), '49', 0)",
                {regra, categoria});
        Executa(db,
                "INSERT INTO VORNA_FIS.PARAMETRO_IMP_ENT_PISCOFINS (ID_PARAMETRO_IMP_ENT_PISCOFINS, "
                "SEQUENCIAL_CATEGORIA_ENTRADA, DATA_INICIAL, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_PIS, "
                "ALIQUOTA_COFINS) VALUES (:P0, :P1, TO_DATE('01/01/2021', 'DD/MM/YYYY'), :P2, :P3, :P4)",
                {regra, categoria, QString::fromLatin1(pisCofins), pis, cofins});
    }
    const QDate emissao = QDate::currentDate().addDays(-2);
    // Shared by the NF-e and CT-e parts. The last column holds the ICMS rule applied to the item,
    // which shows that the values were kept although a rule was in use.
    const char* const kItem = "SELECT BASE_CALCULO_ICMS, REDUCAO_ICMS, ICMS, VALOR_ICMS_NFE, ID_PARAMETRO_IMP_ENT_ICMS "
                              "FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0 AND CODIGO_MATERIAL = :P1";

    // G01 states its base of 113.00 without a reduction. The rule's 30% would bring it down to
    // 79.10 and its rate of 17 would replace 12, so the document's figures can only be stored if
    // the rule leaves them alone. G02 covers the other case, a document with its own reduction of
    // 41.67.
    const testing::NFeGerada nfe{71101, kFornecedor, kSC, emissao,
                                 {Item("G01", "10", "11.30", Icms("ICMS00", "00", "12")),
                                  Item("G02", "4", "37.50", Icms("ICMS20", "20", "12", "41.67"), "2.50")},
                                 {{"001", 30, {}}}};
    auto form = testing::AbreDocumento(testing::XmlNFe(nfe, kEmpresa), QStringLiteral("NFE"), nfe.Chave());
    testing::InformaCategoria(*form, QDate::currentDate(), kCategoriaTeste);
    ASSERT_EQ(form->RxMemoryData->RecordCount(), 2) << erros.join(u'\n').toStdString();
    ASSERT_EQ(Importa(*form, QString::number(nfe.numero)), QString());
    const auto nota = Nota(nfe.Chave());
    ASSERT_FALSE(nota.empty());
    EXPECT_EQ(Estado(nota), QStringLiteral("F"));
    for (const testing::ItemGerado& item : nfe.itens) {
        SCOPED_TRACE(item.cProd);
        const auto gravado = Linha(db, kItem, {nota[0], 7200 + QString::fromLatin1(item.cProd).mid(1).toInt()});
        ASSERT_FALSE(gravado.empty());
        EXPECT_VALOR(gravado[0], item.BaseIcms(), "BASE_CALCULO_ICMS");
        // Expects 0 for G01 and 41.67 for G02, never the rule's 30.
        EXPECT_VALOR(gravado[1], item.icms.reducao, "REDUCAO_ICMS");
        EXPECT_VALOR(gravado[2], item.icms.aliquota, "ICMS");
        EXPECT_VALOR(gravado[3], item.Icms(), "VALOR_ICMS_NFE");
        EXPECT_EQ(gravado[4].toInt(), 9301) << "the rule chose the codes";
    }

    // One freight document with its own reduction and one without, as for the NF-e items. In the
    // first, 1280.00 halved is 640.00; the rule's 30% would leave 896.00 if used instead, or
    // 448.00 if applied on top.
    std::vector<testing::CTeGerado> ctes{
        {"4.00", 81101, kTransportador, kSC, emissao, Dec("1280.00"), "ICMS20", "20", Dec("12"), Dec("50"), {}, {}, {},
         true, {}},
        {"3.00", 81102, kTransportador, kSC, emissao, Dec("350.00"), "ICMS00", "00", Dec("12"), {}, {}, {}, {}, true, {}},
    };
    for (const testing::CTeGerado& cte : ctes) {
        SCOPED_TRACE(cte.grupo);
        auto formCte = testing::AbreDocumento(testing::XmlCTe(cte, kEmpresa), QStringLiteral("CTE"), cte.Chave());
        testing::InformaCategoria(*formCte, QDate::currentDate(), kCategoriaCarreto);
        data::MemTable& t = *formCte->RxMemoryData;
        ASSERT_EQ(t.RecordCount(), 1) << erros.join(u'\n').toStdString();
        // The clerk gives the freight's material; the rules gave the rest.
        t.First();
        t.Edit();
        // The only field typed here. In the generated table the clerk also gives CFOP and tax
        // codes, which now come from the rules.
        t.FieldByName(u"ProdutoPara").SetAsString(QStringLiteral("7101"));
        t.Post();
        ASSERT_EQ(Importa(*formCte, QString::number(cte.numero)), QString());
        const auto notaCte = Nota(cte.Chave());
        ASSERT_FALSE(notaCte.empty());
        EXPECT_EQ(Estado(notaCte), QStringLiteral("F"));
        // The item is stored under the material typed above, so this also confirms that the
        // clerk's choice was used.
        const auto gravado = Linha(db, kItem, {notaCte[0], 7101});
        ASSERT_FALSE(gravado.empty());
        EXPECT_VALOR(gravado[0], cte.Base(), "BASE_CALCULO_ICMS");
        EXPECT_VALOR(gravado[1], cte.reducao, "REDUCAO_ICMS");
        EXPECT_VALOR(gravado[2], cte.aliquota, "ICMS");
        // The tax follows the document's base and rate: 76.80 on 640.00 and 42.00 on 350.00, both
        // at 12%.
        EXPECT_VALOR(gravado[3], cte.Icms(), "VALOR_ICMS_NFE");
        EXPECT_EQ(gravado[4].toInt(), 9302);
    }
}

} // namespace
} // namespace ne::xml_import
