// The entry category of the import form, given as a clerk gives it (the entry
// date, then the category typed and left with Tab), maps every item of the
// real samples: learned codes or the automatic entry-tax rules, the field
// checks of the grid, the rules' messages and what is left after a failure.
#include "../entry_invoice/record/nota_fixture.h"
#include "amostras.h"
#include "mapeamento_fixture.h"

#include "xml_import/nota_entrada_de_para_v3.h"

#include "entry_invoice/item/regras_imposto_dialogos.h"
#include "entry_invoice/item/regras_imposto_roads.h"

#include "platform/data/memtable.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"

#include <QDateTime>

#include <tuple>

namespace ne::xml_import {
namespace {

using testing::Executa;
using testing::kCategoriaTeste;

class MapeamentoCategoriaTest : public entry_invoice::testing::NotaTest {
protected:
    MapeamentoCategoriaTest()
    {
        testing::MapeiaAmostras(db);
        // Learned mappings unless a test sets the start of the automatic taxes.
        db.ExecSQL(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL"));
    }

    // The form of company 1 with the sample loaded, shown.
    std::unique_ptr<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo> Abre(const char* amostra, const QString& especie)
    {
        auto form = std::make_unique<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>(nullptr);
        form->CodigoEmpresa = 1;
        form->nEspecie = especie;
        form->DefineXML(testing::Amostra(amostra));
        form->ExecutaWS(especie);
        form->Show(); // its show loads the document

        ui::testing::Activate(form.get());
        return form;
    }

    // The entry date and the category, typed and left as a clerk does.
    static void DaCategoria(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form, const QDate& entrada, const QString& categoria)
    {
        form.edt_Data->SetDate(entrada);
        ui::testing::ReplaceText(&form, QStringLiteral("edt_CategoriaEntrada"), categoria);
        ui::testing::PressKey(&form, Qt::Key_Tab);
        QApplication::processEvents();
    }

    static QStringList Coluna(data::MemTable& t, const char16_t* campo)
    {
        QStringList valores;
        for (t.First(); !t.Eof(); t.Next())
            valores << t.FieldByName(campo).AsString();
        return valores;
    }

    void Automatico(const QDate& inicio)
    {
        Executa(db, "UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = :P0",
                {QDateTime(inicio, QTime(0, 0))});
    }
    // Rules of category 90 for purchases inside Santa Catarina; the ICMS
    // rule only for classification `classificacaoIcms` (0: every one).
    void Regras(int idIcms, int classificacaoIcms)
    {
        Executa(db,
                "INSERT INTO VORNA_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, SEQUENCIAL_CATEGORIA_ENTRADA, "
                "UF_ORIGEM, UF_DESTINO, ID_CLASSIFICACAO_FISCAL, DATA_INICIAL, CODIGO_NATUREZA_OPERACAO, "
                "CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, ALIQUOTA_REDUCAO, FORMATO_ICMS_ST_RETIDO) VALUES "
                "(:P0, :P1, 'SC', 'SC', :P2, TO_DATE('01/01/2021', 'DD/MM/YYYY'), '1101', '000', 17, 0, NULL)",
                {idIcms, kCategoriaTeste, classificacaoIcms == 0 ? QVariant() : QVariant(classificacaoIcms)});
    }
    void RegrasIpiPisCofins()
    {
        Executa(db,
                "INSERT INTO VORNA_FIS.PARAMETRO_IMP_ENT_IPI (ID_PARAMETRO_IMP_ENT_IPI, SEQUENCIAL_CATEGORIA_ENTRADA, "
                "DATA_INICIAL, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA) VALUES (9001, :P0, "
                "TO_DATE('01/01/2021', 'DD/MM/YYYY'), '49', 0)",
                {kCategoriaTeste});
        Executa(db,
                "INSERT INTO VORNA_FIS.PARAMETRO_IMP_ENT_PISCOFINS (ID_PARAMETRO_IMP_ENT_PISCOFINS, "
                "SEQUENCIAL_CATEGORIA_ENTRADA, DATA_INICIAL, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_PIS, ALIQUOTA_COFINS) "
                "VALUES (9001, :P0, TO_DATE('01/01/2021', 'DD/MM/YYYY'), '50', 1.65, 7.6)",
                {kCategoriaTeste});
    }
};

const QDate kEntrada3Itens(2021, 7, 26);

TEST_F(MapeamentoCategoriaTest, LearnedCodesMapTheThreeItemsWithTheDocumentsValues)
{
    auto form = Abre("nfe-4.00-3-items.xml", QStringLiteral("NFE"));
    const long long antes = db.StatementCount();
    DaCategoria(*form, kEntrada3Itens, QString::number(kCategoriaTeste));
    const long long comandos = db.StatementCount() - antes;
    data::MemTable& t = *form->RxMemoryData;
    ASSERT_EQ(t.RecordCount(), 3) << erros.join(u'\n').toStdString();
    EXPECT_EQ(form->old_Categoria, kCategoriaTeste);
    EXPECT_EQ(Coluna(t, u"ProdutoPara"), QStringList({"7101", "7102", "7103"}));
    EXPECT_EQ(Coluna(t, u"IcmsDe"), QStringList({"200", "000", "000"}));
    EXPECT_EQ(Coluna(t, u"IcmsPara"), QStringList({"000", "000", "000"}));
    EXPECT_EQ(Coluna(t, u"CfopPara"), QStringList({"1101", "1101", "1101"}));
    EXPECT_EQ(Coluna(t, u"IpiDe"), QStringList({"00", "00", "00"}));
    EXPECT_EQ(Coluna(t, u"IpiPara"), QStringList({"49", "49", "49"})) << "\"00\" is looked up as \"000\"";
    EXPECT_EQ(Coluna(t, u"CofinsDe"), QStringList({"02", "02", "02"}));
    EXPECT_EQ(Coluna(t, u"CofinsPara"), QStringList({"50", "50", "50"}));
    EXPECT_EQ(Coluna(t, u"ProdutoValorLiquido"), QStringList({"43637,44", "28133,25", "23929,99"}));
    Decimal soma;
    for (t.First(); !t.Eof(); t.Next())
        soma = soma + t.FieldByName(u"ProdutoValorLiquido").AsDecimal();
    EXPECT_EQ(soma.ToString(2), QStringLiteral("95700.68")) << "the document's vNF";
    QStringList unitarios;
    for (t.First(); !t.Eof(); t.Next())
        unitarios << t.FieldByName(u"ProdutoUnitario").DisplayText();
    EXPECT_EQ(unitarios, QStringList({"55,7455", "50,3151", "16,91"})) << "the document's decimals, the cents at least";
    ui::testing::Screenshot(form.get(), QStringLiteral("importacao_itens_mapeados"));
    ui::testing::ExpectColumnsShownWhole(form->cxGrid1DBBandedTableView1, ui::testing::LastColumn::Scrolls);
    t.First();
    EXPECT_DOUBLE_EQ(t.FieldByName(u"BaseCalculoPIS").AsFloat(), 43548.38);
    EXPECT_DOUBLE_EQ(t.FieldByName(u"BaseCalculoCofins").AsFloat(), 39021.85);
    EXPECT_DOUBLE_EQ(t.FieldByName(u"ValorIPI").AsFloat(), 4526.53);
    EXPECT_EQ(t.FieldByName(u"UnidadeMaterial").AsString(), QStringLiteral("PC"));
    EXPECT_FALSE(form->btnVisualizaRegrasImpostos->isVisibleTo(form.get()));
    EXPECT_LE(comandos, 60) << "statements of the category exit";
    dialogs.VerifyDone();
}

TEST_F(MapeamentoCategoriaTest, AutomaticRulesGiveCodesAndRatesAndAMissingRuleStopsAtItsRow)
{
    Automatico(QDate(2021, 7, 1));
    Regras(9001, 71); // items 1 and 3 only: item 2 is of classification 72
    RegrasIpiPisCofins();
    auto form = Abre("nfe-4.00-3-items.xml", QStringLiteral("NFE"));
    dialogs.Expect(QStringLiteral("Ocorreu um erro ao buscar as Regras de Impostos de ICMS: \r"
                                  "Não foi encontrado uma Regra de impostos de ICMS para entrada desse produto: "));
    DaCategoria(*form, kEntrada3Itens, QString::number(kCategoriaTeste));
    dialogs.VerifyDone();
    EXPECT_EQ(form->LinhaInterrompida(), 2);
    EXPECT_TRUE(form->RxMemoryData->IsEmpty()) << "an invoice short of items is never left to be saved";
    EXPECT_EQ(form->old_Categoria, 0);

    Regras(9002, 72);
    DaCategoria(*form, kEntrada3Itens, QString::number(kCategoriaTeste));
    data::MemTable& t = *form->RxMemoryData;
    ASSERT_EQ(t.RecordCount(), 3) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Coluna(t, u"ProdutoValorLiquido"), QStringList({"39110,91", "25214,97", "20338,31"}));
    EXPECT_EQ(Coluna(t, u"id_parametro_imp_ent_ICMS"), QStringList({"9001", "9002", "9001"}));
    EXPECT_EQ(Coluna(t, u"CfopPara"), QStringList({"1101", "1101", "1101"}));
    EXPECT_EQ(Coluna(t, u"AliquotaIcms"), QStringList({"17", "17", "17"}));
    EXPECT_EQ(Coluna(t, u"IpiPara"), QStringList({"49", "49", "49"}));
    EXPECT_EQ(Coluna(t, u"CofinsPara"), QStringList({"50", "50", "50"}));
    EXPECT_EQ(Coluna(t, u"AliquotaCofins"), QStringList({"7,6", "7,6", "7,6"}));
    // The rules choose the codes; the document says what it charged, which
    // is what the invoice's tax lines then show.
    EXPECT_EQ(Coluna(t, u"ValorIPI"), QStringList({"4526,53", "2918,28", "3591,68"}));
    EXPECT_EQ(Coluna(t, u"BaseCalculoIcms"), QStringList({"45265,35", "29182,76", "23944,56"}));
    EXPECT_EQ(Coluna(t, u"ValorIcms"), QStringList({"7695,11", "4961,07", "4070,58"}));
    EXPECT_TRUE(form->btnVisualizaRegrasImpostos->isVisibleTo(form.get()));
    // The module links every archive whole; the call takes the item's rules
    // dialogs into this program, with the road they register, as it does.
    EXPECT_TRUE(entry_invoice::DescricaoNatureza(0).isEmpty());
    EXPECT_TRUE(core::Road<entry_invoice::IRegrasImpostoItem>::Available()) << "the button would open nothing";
    dialogs.VerifyDone();
}

TEST_F(MapeamentoCategoriaTest, TheCategoryBuildsTheRowsOnceAndAnUnknownOneIsRefused)
{
    auto form = Abre("nfe-4.00-3-items.xml", QStringLiteral("NFE"));
    DaCategoria(*form, kEntrada3Itens, QStringLiteral("0"));
    EXPECT_TRUE(form->RxMemoryData->IsEmpty());
    EXPECT_EQ(form->old_Categoria, 0);
    EXPECT_TRUE(form->lbPreenchimento->isVisibleTo(form.get()));

    DaCategoria(*form, kEntrada3Itens, QString::number(kCategoriaTeste));
    ASSERT_EQ(form->RxMemoryData->RecordCount(), 3);
    EXPECT_FALSE(form->lbPreenchimento->isVisibleTo(form.get()));
    EXPECT_TRUE(form->permiteAlterarAliqPISCOFINS) << "the learned PIS/COFINS brought default rates";
    DaCategoria(*form, kEntrada3Itens, QStringLiteral("1"));
    EXPECT_EQ(form->RxMemoryData->RecordCount(), 3) << "another category keeps the rows";
    EXPECT_EQ(form->old_Categoria, kCategoriaTeste);
    EXPECT_FALSE(form->permiteAlterarAliqPISCOFINS);

    DaCategoria(*form, kEntrada3Itens, QStringLiteral("4321"));
    EXPECT_EQ(erros, QStringList{QStringLiteral("Categoria de entrada não cadastrada")});
    erros.clear();
}

TEST_F(MapeamentoCategoriaTest, TheRulesFollowTheEntryDateWhateverTheCategory)
{
    Automatico(QDate(2021, 3, 1));
    auto form = Abre("nfe-4.00-3-items.xml", QStringLiteral("NFE"));
    for (const auto& [entrada, automatico] : {std::pair{QDate(2021, 2, 28), false}, std::pair{QDate(2021, 3, 1), true}}) {
        form->edt_Data->SetDate(entrada);
        form->HabilitaDesabilitaImpostoEntradaAutomatico();
        EXPECT_EQ(form->vImpostoEntradaAutomatico, automatico) << entrada.toString().toStdString();
        EXPECT_EQ(form->btnVisualizaRegrasImpostos->isVisibleTo(form.get()), automatico);
    }
}

// The entry date typed by the clerk: the automatic mode and the note that
// items wait for a date and a category follow it at once.
TEST_F(MapeamentoCategoriaTest, TypingTheEntryDateSetsTheModeAndTheNote)
{
    Automatico(QDate(2021, 3, 1));
    auto form = Abre("nfe-4.00-3-items.xml", QStringLiteral("NFE"));
    form->edt_CategoriaEntrada->SetText(QString::number(kCategoriaTeste));
    EXPECT_TRUE(form->lbPreenchimento->isVisibleTo(form.get())) << "no entry date yet";
    EXPECT_FALSE(form->vImpostoEntradaAutomatico);
    ui::testing::Screenshot(form.get(), QStringLiteral("importacao_sem_data_entrada"));

    ui::testing::ReplaceText(form.get(), QStringLiteral("edt_Data"), QStringLiteral("01032021"));
    ui::testing::PressKey(form.get(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(form->edt_Data->Date(), QDate(2021, 3, 1));
    EXPECT_FALSE(form->lbPreenchimento->isVisibleTo(form.get()));
    EXPECT_TRUE(form->vImpostoEntradaAutomatico);
    EXPECT_TRUE(form->btnVisualizaRegrasImpostos->isVisibleTo(form.get()));
    EXPECT_TRUE(form->RxMemoryData->IsEmpty()) << "the items wait for the category's confirmation";
    ui::testing::Screenshot(form.get(), QStringLiteral("importacao_data_entrada_digitada"));
    QWidget* regras = form->btnVisualizaRegrasImpostos->Widget();
    EXPECT_GE(regras->width(), regras->fontMetrics().horizontalAdvance(QStringLiteral("Visualizar Regras de Impostos")) + 16)
        << "the caption keeps a margin inside its button";
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    dialogs.VerifyDone();
}

// Codes a clerk types into the grid, each refused with its own message.
TEST_F(MapeamentoCategoriaTest, TheCodeChecksOfTheGrid)
{
    auto form = Abre("nfe-4.00-3-items.xml", QStringLiteral("NFE"));
    DaCategoria(*form, kEntrada3Itens, QString::number(kCategoriaTeste));
    data::MemTable& t = *form->RxMemoryData;
    ASSERT_EQ(t.RecordCount(), 3);
    t.First();
    struct Caso {
        const char16_t* campo;
        const char* valor;
        const char* mensagem; // nullptr: accepted
        const char* fica;
    };
    const Caso casos[] = {
        {u"IpiPara", "3", nullptr, "3"},
        {u"IpiPara", "77", "IPI inválido.", "3"},
        {u"IcmsPara", "999", "ICMS inválido.", "000"},
        {u"CofinsPara", "01", "PIS/Cofins inválido.", "50"}, // an exit situation
        {u"IcmsPara", "020", nullptr, "020"},
        {u"ReducaoIcms", "5", nullptr, "5"},
        {u"IcmsPara", "060", nullptr, "060"},
        // a refused reduction is dropped, not kept from before
        {u"ReducaoIcms", "10", "Não é possível informar o % Redução para o ICMS Informado. Por Favor, Verifique!", ""},
        {u"IcmsPara", "", nullptr, ""},
        {u"ReducaoIcms", "7", "Para informar uma % Redução é necessário informar o ICMS. Por Favor, Verifique!", ""},
        {u"UnidadeMaterial", "KG", "Unidade de Medida não cadastrada para este material!", "PC"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QString::fromUtf16(c.campo).toStdString() + " " + c.valor);
        if (c.mensagem)
            dialogs.Expect(QString::fromUtf8(c.mensagem));
        t.Edit();
        try {
            t.FieldByName(c.campo).SetAsString(QString::fromLatin1(c.valor));
        } catch (const EAbort&) {
        }
        t.Post();
        dialogs.VerifyDone();
        EXPECT_EQ(t.FieldByName(c.campo).AsString(), QString::fromLatin1(c.fica));
        if (c.mensagem && c.campo == std::u16string_view(u"ReducaoIcms")) {
            const ui::GridColumn* foco = form->cxGrid1DBBandedTableView1->SelectedColumn();
            EXPECT_TRUE(foco && foco->FieldName() == u"IcmsPara") << "the clerk is sent to the ICMS code";
        }
    }
}

// The material band: units and factors of the chosen material, a blocked
// material cleared.
TEST_F(MapeamentoCategoriaTest, TheMaterialBandFollowsTheChosenMaterial)
{
    testing::Material(db, 7190, "MATERIAL BLOQUEADO", "PC", 71, {{"PC", 1}}, "B");
    auto form = Abre("nfe-4.00-3-items.xml", QStringLiteral("NFE"));
    DaCategoria(*form, kEntrada3Itens, QString::number(kCategoriaTeste));
    data::MemTable& t = *form->RxMemoryData;
    ASSERT_EQ(t.RecordCount(), 3);
    t.First();
    t.Edit();
    t.FieldByName(u"ProdutoQtde").SetAsFloat(2.5);
    t.FieldByName(u"UnidadeMedida").SetAsString(QStringLiteral("cx"));
    t.FieldByName(u"ProdutoPara").SetAsString(QStringLiteral("7103"));
    t.Post();
    EXPECT_EQ(t.FieldByName(u"UnidadeMaterial").AsString(), QStringLiteral("CX"));
    EXPECT_DOUBLE_EQ(t.FieldByName(u"FatorConversao").AsFloat(), 12);
    EXPECT_EQ(t.FieldByName(u"QuantidadeConvertida").AsDecimal().ToString(3), QStringLiteral("30.000"));
    EXPECT_DOUBLE_EQ(t.FieldByName(u"QuantidadeCompra").AsFloat(), 2.5);
    EXPECT_EQ(t.FieldByName(u"UnidadeEstoque").AsString(), QStringLiteral("PC"));

    t.Edit();
    t.FieldByName(u"ProdutoPara").SetAsString(QStringLiteral("7190"));
    t.Post();
    EXPECT_EQ(t.FieldByName(u"ProdutoPara").AsString(), QString());
    EXPECT_EQ(t.FieldByName(u"DescricaoProdutoPara").AsString(), QString());
}

TEST_F(MapeamentoCategoriaTest, AnEntryCfopMustAgreeWithTheDocumentsDirection)
{
    auto form = Abre("nfe-4.00-ibs-cbs.xml", QStringLiteral("NFE"));
    DaCategoria(*form, QDate(2025, 7, 2), QString::number(kCategoriaTeste));
    data::MemTable& t = *form->RxMemoryData;
    ASSERT_FALSE(t.IsEmpty()) << erros.join(u'\n').toStdString();
    t.First();
    EXPECT_EQ(t.FieldByName(u"CfopDe").AsString(), QStringLiteral("5405"));
    EXPECT_EQ(t.FieldByName(u"CfopPara").AsString(), QStringLiteral("1403"));
    EXPECT_DOUBLE_EQ(t.FieldByName(u"ProdutoValorLiquido").AsFloat(), 13.48);
    EXPECT_EQ(t.FieldByName(u"FORMATO_ICMS_ST_RETIDO").AsInteger(), 1);
    EXPECT_DOUBLE_EQ(t.FieldByName(u"VALOR_ICMS_ST_RETIDO").AsFloat(), 2384.28);
    t.Edit();
    try {
        t.FieldByName(u"CfopPara").SetAsString(QStringLiteral("2403"));
        ADD_FAILURE() << "2403 was taken";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(
            QStringLiteral(" - O CFOP informado 2403 está inválido para esta operação! Somente é permitido gravar CFOP "
                           "de Entrada para utilização Dentro do Estado! Por favor, verifique!")))
            << e.what();
    }
    EXPECT_EQ(t.FieldByName(u"CfopPara").AsString(), QStringLiteral("1403"));
    t.Cancel();
}

// The reform's values follow its start against the emission (1 July 2025).
TEST_F(MapeamentoCategoriaTest, TheReformsValuesFollowItsStart)
{
    for (const auto& [inicio, ibs, cbs] : {std::tuple{QDate(2025, 1, 1), 41.0, 101.0},
                                           std::tuple{QDate(2025, 7, 2), 0.0, 0.0}}) {
        SCOPED_TRACE(inicio.toString(Qt::ISODate).toStdString());
        Executa(db, "UPDATE VORNA.CONFIG_VORNA SET INICIO_REFORMA_TRIBUTARIA = :P0", {QDateTime(inicio, QTime(0, 0))});
        auto form = Abre("nfe-4.00-ibs-cbs.xml", QStringLiteral("NFE"));
        DaCategoria(*form, QDate(2025, 7, 2), QString::number(kCategoriaTeste));
        data::MemTable& t = *form->RxMemoryData;
        ASSERT_FALSE(t.IsEmpty()) << erros.join(u'\n').toStdString();
        t.First();
        EXPECT_DOUBLE_EQ(t.FieldByName(u"VALOR_IBS").AsFloat(), ibs);
        EXPECT_DOUBLE_EQ(t.FieldByName(u"VALOR_CBS").AsFloat(), cbs);
    }
}

TEST_F(MapeamentoCategoriaTest, ACteGivesOneFreightRow)
{
    Executa(db,
            "INSERT INTO VORNA_MAT.PARAMETRO_IMPORT_XML_CTE (ID_PARAMETRO_IMPORT_XML_CTE, SEQUENCIAL_CATEGORIA_ENTRADA, "
            "MATERIAL_DESCRICAO_DE, CODIGO_MATERIAL, UNIDADE_MEDIDA, CST_ICMS, ALIQUOTA_ICMS, CST_IPI, ALIQUOTA_IPI, "
            "CST_PIS_COFINS, ALIQUOTA_PIS, ALIQUOTA_COFINS) VALUES (1, :P0, 'Frete', 7101, 'PC', '090', 0, '49', 0, '70', "
            "0, 0)",
            {kCategoriaTeste + 1});
    Executa(db,
            "INSERT INTO VORNA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, DEVOLUCAO, FRETE, "
            "ATIVA) VALUES (:P0, 'FRETE', 0, 1, 1)",
            {kCategoriaTeste + 1});
    for (const bool parametro : {true, false}) {
        SCOPED_TRACE(parametro ? "with the category's parameter" : "without");
        auto form = Abre("cte-4.00.xml", QStringLiteral("CTE"));
        DaCategoria(*form, QDate(2024, 3, 28), QString::number(parametro ? kCategoriaTeste + 1 : kCategoriaTeste));
        data::MemTable& t = *form->RxMemoryData;
        ASSERT_EQ(t.RecordCount(), 1) << erros.join(u'\n').toStdString();
        EXPECT_EQ(t.FieldByName(u"ProdutoDescricao").AsString(), QStringLiteral("FRETE"));
        EXPECT_DOUBLE_EQ(t.FieldByName(u"ProdutoValor").AsFloat(), 221.19);
        EXPECT_DOUBLE_EQ(t.FieldByName(u"ProdutoQtde").AsFloat(), 1);
        if (parametro) {
            EXPECT_EQ(t.FieldByName(u"ProdutoPara").AsString(), QStringLiteral("7101"));
            EXPECT_EQ(t.FieldByName(u"IpiPara").AsString(), QStringLiteral("49"));
            EXPECT_EQ(t.FieldByName(u"CofinsPara").AsString(), QStringLiteral("70"));
        } else {
            EXPECT_EQ(t.FieldByName(u"ProdutoPara").AsString(), QString());
            EXPECT_EQ(t.FieldByName(u"IpiDe").AsString(), QString());
            EXPECT_EQ(t.FieldByName(u"IpiPara").AsString(), QStringLiteral("49")) << "looked up as \"000\"";
            EXPECT_DOUBLE_EQ(t.FieldByName(u"AliquotaPis").AsFloat(), 0);
            EXPECT_DOUBLE_EQ(t.FieldByName(u"ValorCofins").AsFloat(), 0);
        }
        // The clerk leaves the mapped rows without importing them.
        dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
        form->Close();
        EXPECT_FALSE(form->isVisible());
    }
    auto form = Abre("cte-3.00.xml", QStringLiteral("CTE"));
    DaCategoria(*form, QDate(2018, 11, 1), QString::number(kCategoriaTeste));
    ASSERT_EQ(form->RxMemoryData->RecordCount(), 1) << erros.join(u'\n').toStdString();
    EXPECT_EQ(form->RxMemoryData->FieldByName(u"IcmsDe").AsString(), QString());
}

} // namespace
} // namespace ne::xml_import
