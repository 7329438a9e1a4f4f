// The item form on demo invoice 1 (a purchase of company 1 in Santa Catarina
// from a Simples Nacional supplier of Paraná): a material with entry-tax
// rules gets its CFOP, codes, rates and credits; one without gets the
// missing-rule dialog and locked fields; quantity x price - discount gives the
// goods value; the unit cost follows the complement chain; the item is saved.
#include "entry_invoice/item/adicoes_importacao.h"
#include "entry_invoice/item/custo_importador.h"
#include "entry_invoice/item/desconto_nota_itens.h"
#include "entry_invoice/item/entrada_material.h"
#include "entry_invoice/item/grupo_desoneracao.h"
#include "entry_invoice/item/grupo_difal.h"
#include "entry_invoice/item/grupo_ibs_cbs.h"
#include "entry_invoice/item/grupo_importacao.h"
#include "entry_invoice/item/grupo_iva_remessa.h"
#include "entry_invoice/item/grupo_previdencia.h"
#include "entry_invoice/item/processos_previdencia.h"
#include "entry_invoice/item/impostos_do_item.h"
#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"
#include "entry_invoice/item/regras_imposto_dialogos.h"
#include "entry_invoice/record/itens_nota.h"
#include "entry_invoice/record/nota_entrada.h"
#include "entry_invoice/tax_rules/calculo_item.h"
#include "entry_invoice/tax_rules/difal_partilha.h"
#include "entry_invoice/tax_rules/icms_monofasico.h"
#include "forms/pesquisa_global.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/menu.h"

#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/util/abort.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"
#include "item_fixture.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace ne;
using namespace ne::entry_invoice;
using ui::testing::ClickButton;
using ui::testing::Find;
using ui::testing::ReplaceText;
using ui::testing::TypeInto;
using ui::testing::WhileModal;

class ItemForm : public item_tests::ItemFormFixture {};

TEST_F(ItemForm, MaterialWithRulesFillsCodesRatesAndCreditsAndSaves)
{
    AbreNota(1);
    WhileModal([&] {
        EXPECT_TRUE(Controle<ui::Button>("btnVisualizaRegrasImpostos")->isVisible());
        TypeInto(form, "DBEdit1", "2001");
        TypeInto(form, "DBEdit13", "10");
        TypeInto(form, "DBEdit3", "12");
        TypeInto(form, "DBEdit12", "10");
        TypeInto(form, "DBEdit46", "");

        // The rules of packaging from this supplier (ICMS level 1, IPI of the partner, PIS/COFINS of the NCM).
        EXPECT_EQ(Item("NOME_MATERIAL").AsString(), QStringLiteral("CAIXA DE PAPELÃO 60X40"));
        EXPECT_EQ(Item("CODIGO_ALMOXARIFADO").AsInteger(), 2);
        EXPECT_EQ(Item("CODIGO_NATUREZA_OPERACAO").AsString(), QStringLiteral("2102"));
        EXPECT_EQ(Item("CODIGO_SITUACAO_TRIBUTARIA").AsString(), QStringLiteral("020"));
        EXPECT_DOUBLE_EQ(Item("ICMS").AsFloat(), 12);
        EXPECT_DOUBLE_EQ(Item("REDUCAO_ICMS").AsFloat(), 41.67);
        EXPECT_EQ(Item("SITUACAO_TRIBUTARIA_IPI").AsString(), QStringLiteral("00"));
        EXPECT_DOUBLE_EQ(Item("IPI").AsFloat(), 5);
        EXPECT_EQ(Item("SITUACAO_TRIBUTARIA_PIS").AsString(), QStringLiteral("50"));
        EXPECT_DOUBLE_EQ(Item("ALIQUOTA_PERCENTUAL_COFINS").AsFloat(), 7.6);
        EXPECT_EQ(Item("CODIGO_BASE_CREDITO").AsInteger(), 1);
        EXPECT_EQ(Item("CODIGO_TIPO_CREDITO").AsInteger(), 101);
        for (const char* credito : {"CREDITA_ICMS", "CREDITA_IPI", "CREDITA_PIS", "CREDITA_COFINS"})
            EXPECT_EQ(Item(credito).AsInteger(), 1) << credito;
        EXPECT_EQ(Item("ID_PARAMETRO_IMP_ENT_ICMS").AsInteger(), 2);
        EXPECT_EQ(Item("ID_PARAMETRO_IMP_ENT_IPI").AsInteger(), 2);
        EXPECT_EQ(Item("ID_PARAMETRO_IMP_ENT_PISCOFINS").AsInteger(), 1);
        for (const char* travado : {"DBEdit18", "DBEdit20", "DBEdit4", "DBEdit38", "DBEdit51", "cbIcms"})
            EXPECT_FALSE(Controle(travado)->isEnabled()) << travado;

        // 10 x 12 less 10 %, and the taxes on it.
        EXPECT_DOUBLE_EQ(Item("QUANTIDADE_UND").AsFloat(), 10);
        EXPECT_DOUBLE_EQ(Item("VALOR_MERCADORIA").AsFloat(), 108);
        EXPECT_DOUBLE_EQ(Item("BASE_CALCULO_IPI").AsFloat(), 108);
        EXPECT_NEAR(Item("VALOR_IPI_NFE").AsFloat(), 5.4, 1e-9);
        EXPECT_NEAR(Item("VALOR_PIS_NFE").AsFloat(), 1.782, 1e-9);
        EXPECT_NEAR(Item("VALOR_COFINS_NFE").AsFloat(), 8.208, 1e-9);
        // The DIFAL of the rule's 5 % on the ICMS base of 63.00, which the rule adds to the cost.
        EXPECT_NEAR(Item("BASE_DIFERENCIAL_ALIQUOTA").AsFloat(), 63, 1e-9);
        EXPECT_NEAR(Item("VALOR_DIFERENCIAL_ALIQUOTA").AsFloat(), 3.15, 1e-9);
        // 108 less the credits of IPI 5.40, ICMS 12 % of the reduced 63.00 = 7.56,
        // PIS 1.78 and COFINS 8.21, plus the DIFAL 3.15, over 10 units.
        EXPECT_NEAR(Item("VALOR_UNITARIO").AsFloat(), 8.82, 1e-9);
        ui::testing::Screenshot(form, QStringLiteral("item_form_rules"));
        ClickButton(form, "B_Grava");
    });
    form->NovoItem(*itens.Q_Item_Entrada);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1 "
                     "AND CODIGO_MATERIAL = 2001 AND CODIGO_NATUREZA_OPERACAO = '2102'").toInt(), 1);
    EXPECT_NEAR(Scalar("SELECT VALOR_UNITARIO FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1 "
                       "AND ID_PARAMETRO_IMP_ENT_ICMS = 2").toDouble(), 8.82, 1e-6);
}

// The boxes' rule reduces the ICMS base by 41.67 % and charges a DIFAL of
// 5 % (17 % inside the state against the 12 % of Paraná); the detergent's
// rule does neither. Changing the item's material to the detergent drops the
// boxes' reduction, rate difference and DIFAL instead of keeping them for the
// detergent.
TEST_F(ItemForm, AnotherMaterialsRuleDropsTheReductionAndDifalOfThePreviousRule)
{
    AbreNota(1);
    WhileModal([&] {
        TypeInto(form, "DBEdit1", "2001");
        TypeInto(form, "DBEdit13", "5");
        TypeInto(form, "DBEdit3", "18");
        TypeInto(form, "DBEdit46", "");
        EXPECT_DOUBLE_EQ(Item("DIFERENCIAL_ALIQUOTA").AsFloat(), 5);
        EXPECT_GT(Item("VALOR_DIFERENCIAL_ALIQUOTA").AsFloat(), 0);
        ReplaceText(form, "DBEdit1", "3001");
        TypeInto(form, "DBEdit46", "");
        EXPECT_EQ(Item("CODIGO_NATUREZA_OPERACAO").AsString(), QStringLiteral("2556"));
        EXPECT_DOUBLE_EQ(Item("REDUCAO_ICMS").AsFloat(), 0);
        EXPECT_DOUBLE_EQ(Item("BASE_CALCULO_ICMS").AsFloat(), 90) << "the whole 5 x 18.00";
        EXPECT_DOUBLE_EQ(Item("BASE_DIFERENCIAL_ALIQUOTA").AsFloat(), 90);
        EXPECT_DOUBLE_EQ(Item("DIFERENCIAL_ALIQUOTA").AsFloat(), 0);
        EXPECT_TRUE(Item("ALIQUOTA_ICMS_INTERNO").IsNull());
        EXPECT_TRUE(Item("ALIQUOTA_ESTADO_ORIGEM").IsNull());
        EXPECT_DOUBLE_EQ(Item("VALOR_DIFERENCIAL_ALIQUOTA").AsFloat(), 0);
        ClickButton(form, "B_Grava");
    });
    form->NovoItem(*itens.Q_Item_Entrada);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Scalar("SELECT NVL(VALOR_DIFERENCIAL_ALIQUOTA, 0) FROM VORNA_MAT.ITEM_ENTRADA "
                     "WHERE SEQUENCIAL_NOTA_ENTRADA = 1 AND CODIGO_MATERIAL = 3001").toDouble(), 0);
}

TEST_F(ItemForm, AReturnedKitTakesItsBilledNameTheCompanysDiscountAndIsADirectApplication)
{
    // The packaging box came back on a return bulletin of invoice 1 as a kit
    // billed under its own name; the company discounts 3 % of every cost.
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, UNIDADE, DESCRICAO, "
                        "DESC_EXPORTACAO, DESCRICAO_FATURAMENTO) VALUES (601, 2001, 'UN', 'CAIXA KIT', 'CARDBOARD BOX', "
                        "'CAIXA DE PAPELÃO (KIT)')"));
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPONENTE, QUANTIDADE) "
                        "VALUES (601, 511, 2)"));
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PEDIDO, "
                        "OPERACAO, SITUACAO, SEQUENCIAL_NOTA_ENTRADA) VALUES (90, 9101, 'P', 'A', 1)"));
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PRODUTO, "
                        "QUANTIDADE) VALUES (90, 601, 1)"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.PARAMETRO_MATERIAIS SET DESCONTO_AUTOMATICO_CUSTO = 1 WHERE CODIGO_EMPRESA = 1"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.MATERIAL SET TIPO_MATERIAL = 'M', APLICACAO_DIRETA = 1 WHERE CODIGO_MATERIAL = 2001"));
    AbreNota(1);
    WhileModal([&] {
        TypeInto(form, "DBEdit1", "2001");
        TypeInto(form, "DBEdit13", "1");
        EXPECT_EQ(Item("NOME_MATERIAL").AsString(), QStringLiteral("CAIXA DE PAPELÃO (KIT)"))
            << "the order ships in no container: the billing name";
        EXPECT_EQ(Item("POSSUI_COMPOSICAO").AsInteger(), 1);
        EXPECT_EQ(Item("QUANTIDADE_CAIXA").DisplayFormat(), QStringLiteral(",0.00"));
        EXPECT_DOUBLE_EQ(Item("PERCENTUAL_DESCONTO").AsFloat(), 3);
        // A material always applied directly is marked so, and the box locked.
        EXPECT_EQ(Item("APLICACAO_DIRETA").AsInteger(), 1);
        EXPECT_FALSE(Controle("cbTipoAplicacao")->isEnabled());
        dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
        form->Close();
    });
    form->NovoItem(*itens.Q_Item_Entrada);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();

    // Shipped in a container, the export name; a product whose PIS/COFINS is
    // withheld takes no discount.
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.PEDIDO_CONTAINER (ID_PEDIDO_CONTAINER, SEQUENCIAL_PEDIDO, NUMERO_CONTAINER) "
                        "VALUES (1, 9101, 'MSCU1234567')"));
    Exec(QStringLiteral("UPDATE VORNA_VEN.PRODUTO SET SUBSTITUICAO_PIS_COFINS = 1 WHERE SEQUENCIAL_PRODUTO = 601"));
    WhileModal([&] {
        TypeInto(form, "DBEdit1", "2001");
        TypeInto(form, "DBEdit13", "1");
        EXPECT_EQ(Item("NOME_MATERIAL").AsString(), QStringLiteral("CARDBOARD BOX"));
        EXPECT_DOUBLE_EQ(Item("PERCENTUAL_DESCONTO").AsFloat(), 0);
        dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
        form->Close();
    });
    form->NovoItem(*itens.Q_Item_Entrada);
}

TEST_F(ItemForm, MaterialWithoutRulesShowsTheDialogAndLocksTheRuleFields)
{
    // The detergent without the general IPI and PIS/COFINS rules.
    Exec(QStringLiteral("DELETE FROM VORNA_FIS.PARAMETRO_IMP_ENT_IPI WHERE ID_CLASSIFICACAO_FISCAL IS NULL"));
    Exec(QStringLiteral("DELETE FROM VORNA_FIS.PARAMETRO_IMP_ENT_PISCOFINS WHERE ID_CLASSIFICACAO_FISCAL IS NULL"));
    AbreNota(1);
    WhileModal([&] {
        TypeInto(form, "DBEdit1", "3001");
        WhileModal([&] {
            auto* dialogo = dynamic_cast<TF_MsgRegraNaoLocalizada*>(QApplication::activeModalWidget());
            ASSERT_NE(dialogo, nullptr);
            EXPECT_FALSE(dialogo->gbICMS->isVisibleTo(dialogo)) << "the general ICMS rule serves";
            EXPECT_TRUE(dialogo->gbIPI->isVisibleTo(dialogo));
            EXPECT_TRUE(dialogo->gbPISCOFINS->isVisibleTo(dialogo));
            EXPECT_TRUE(dialogo->lblItem->text().contains(QStringLiteral("3001 - DETERGENTE ALCALINO CLORADO")));
            EXPECT_TRUE(dialogo->lblPISCOFINS->text().contains(QStringLiteral("Simples Nacional")));
            ui::testing::Screenshot(dialogo, QStringLiteral("item_form_missing_rules"));
            ClickButton(dialogo, "B_OK");
        });
        TypeInto(form, "DBEdit13", "1");
        // Everything the rules drive is cleared and locked, the ICMS rule's values and key included.
        EXPECT_TRUE(Item("CODIGO_NATUREZA_OPERACAO").IsNull());
        EXPECT_TRUE(Item("CODIGO_SITUACAO_TRIBUTARIA").IsNull());
        EXPECT_DOUBLE_EQ(Item("ICMS").AsFloat(), 0);
        EXPECT_TRUE(Item("ID_PARAMETRO_IMP_ENT_ICMS").IsNull());
        for (const char* travado : {"DBEdit18", "b_cfop", "DBEdit20", "DBEdit4", "DBEdit38", "DBEdit51", "DBEdit53"})
            EXPECT_FALSE(Controle(travado)->isEnabled()) << travado;
        dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
        form->Close();
    });
    form->NovoItem(*itens.Q_Item_Entrada);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1 "
                     "AND CODIGO_MATERIAL = 3001").toInt(), 0);
}

TEST_F(ItemForm, AFailingRuleQueryShowsItsErrorAndClearsTheRuleFields)
{
    Exec(QStringLiteral("DROP TABLE VORNA_FIS.PARAMETRO_IMP_ENT_IPI"));
    AbreNota(1);
    WhileModal([&] {
        dialogs.Expect(QStringLiteral("Ocorreu um erro ao buscar as Regras de impostos de IPI para entrada desse produto"));
        TypeInto(form, "DBEdit1", "2001");
        TypeInto(form, "DBEdit13", "1");
        // Not taken for a missing rule: no dialog of missing rules, and what
        // the ICMS rule had filled is gone with its key.
        EXPECT_TRUE(Item("CODIGO_NATUREZA_OPERACAO").IsNull());
        EXPECT_TRUE(Item("ID_PARAMETRO_IMP_ENT_ICMS").IsNull());
        EXPECT_FALSE(Controle("DBEdit18")->isEnabled());
        dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
        form->Close();
    });
    form->NovoItem(*itens.Q_Item_Entrada);
}

// An invoice that moves no stock and has no orders or bulletins.
struct DetalheSemEstoque : DetalheDoItemSemFormulario {
    int Estoque() const override { return 0; }
};

TEST_F(ItemForm, WithoutStockQuantitiesAreLockedAndOnlyANewItemStartsAtZero)
{
    Exec(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET QUANTIDADE_CONVERSAO = 1000, VALOR_UNITARIO_ITEM = 1.23 "
                        "WHERE SEQUENCIAL_ITEM_ENTRADA = 1"));
    DetalheSemEstoque semEstoque;
    AbreNota(1, &semEstoque);
    ASSERT_TRUE(itens.Q_Item_Entrada->Locate(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA"), 1));
    WhileModal([&] {
        EXPECT_DOUBLE_EQ(Item("QUANTIDADE_CONVERSAO").AsFloat(), 1000) << "an existing item keeps its values";
        EXPECT_DOUBLE_EQ(Item("VALOR_UNITARIO_ITEM").AsFloat(), 1.23);
        EXPECT_FALSE(Controle("DBEdit13")->isEnabled());
        EXPECT_FALSE(Controle("DBEdit3")->isEnabled());
        form->Cancela();
        form->Close();
    });
    form->AlteraItem(*itens.Q_Item_Entrada);
    WhileModal([&] {
        EXPECT_FALSE(Item("QUANTIDADE_CONVERSAO").IsNull());
        EXPECT_DOUBLE_EQ(Item("QUANTIDADE_CONVERSAO").AsFloat(), 0);
        EXPECT_FALSE(Controle("DBEdit13")->isEnabled());
        form->Cancela();
        form->Close();
    });
    form->NovoItem(*itens.Q_Item_Entrada);
    EXPECT_DOUBLE_EQ(Scalar("SELECT QUANTIDADE_CONVERSAO FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 1")
                         .toDouble(), 1000);
}

TEST_F(ItemForm, BeforeTheStartDateTheRulesDoNotApply)
{
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = TRUNC(SYSDATE) - 6"));
    AbreNota(1);  // entered seven days ago
    WhileModal([&] {
        EXPECT_FALSE(Controle<ui::Button>("btnVisualizaRegrasImpostos")->isVisible());
        TypeInto(form, "DBEdit1", "3001");
        TypeInto(form, "DBEdit13", "1");
        EXPECT_TRUE(Item("CODIGO_NATUREZA_OPERACAO").IsNull());
        EXPECT_TRUE(Controle("DBEdit18")->isEnabled());
        // A CFOP of the wrong kind for an interstate purchase is refused.
        dialogs.Expect(QStringLiteral("Não pode utilizar este CFOP, pois não é Fora do Estado!"));
        TypeInto(form, "DBEdit18", "1101");
        TypeInto(form, "DBEdit20", "");
        EXPECT_EQ(QApplication::focusWidget(), Controle("DBEdit18"));
        // F3 opens the search of the entry CFOPs from another state; nothing chosen, nothing changes.
        WhileModal([&] {
            auto* pesquisa = dynamic_cast<ui::Form*>(QApplication::activeModalWidget());
            ASSERT_NE(pesquisa, nullptr);
            EXPECT_EQ(pesquisa->objectName(), QStringLiteral("F_PesquisaGlobal2"));
            pesquisa->Close();
        });
        ui::testing::PressKey(form, Qt::Key_F3);
        ui::testing::Activate(form);
        EXPECT_EQ(Item("CODIGO_NATUREZA_OPERACAO").AsString(), QStringLiteral("1101"));
        Item("CODIGO_NATUREZA_OPERACAO").SetAsString(QStringLiteral("2556"));
        form->DBEdit18Exit();
        EXPECT_EQ(Item("CODIGO_BASE_CREDITO").AsInteger(), 2) << "the CFOP's default credit base";
        EXPECT_EQ(Item("CODIGO_TIPO_CREDITO").AsInteger(), 106);
        // An untaxed code clears the ICMS rate and closes its edit.
        Item("ICMS").SetValue(12);
        TypeInto(form, "DBEdit20", "040");
        TypeInto(form, "DBEdit13", "");
        EXPECT_DOUBLE_EQ(Item("ICMS").AsFloat(), 0);
        EXPECT_FALSE(Controle("DBEdit4")->isEnabled());
        EXPECT_EQ(Item("DESCRICAO_SITUACAO_TRIBUTARIA").AsString(), QStringLiteral("ISENTA"));
        dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
        form->Close();
    });
    form->NovoItem(*itens.Q_Item_Entrada);
}

TEST_F(ItemForm, DiscountAboveTheGrossIsRefused)
{
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL"));
    AbreNota(1);
    WhileModal([&] {
        TypeInto(form, "DBEdit1", "3001");
        TypeInto(form, "DBEdit13", "3");
        TypeInto(form, "DBEdit3", "10");
        TypeInto(form, "DBEdit17", "31");
        dialogs.Expect(kDescontoMaiorQueTotal);
        TypeInto(form, "DBEdit14", "");
        EXPECT_DOUBLE_EQ(Item("VALOR_DESCONTO_ITEM").AsFloat(), 0);
        EXPECT_DOUBLE_EQ(Item("VALOR_MERCADORIA").AsFloat(), 30);
        dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
        form->Close();
    });
    form->NovoItem(*itens.Q_Item_Entrada);
}

TEST_F(ItemForm, UnitCostOverAComplementChainAndACycleEnds)
{
    // Invoice 50 (number 777) of the supplier: 10 units for 1000; invoice 51
    // (number 778) complements it with a price difference of 200.
    const QString nota = QStringLiteral(
        "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, NOTA_ENTRADA, "
        "SERIE, DATA_EMISSAO, DATA_ENTRADA, TOTAL_PRODUTOS, DESCONTOS, DESPESAS_ACESSORIAS, FRETE, SITUACAO, "
        "SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, NOTA_COMPLEMENTO, SERIE_COMPLEMENTO, ORIGEM) "
        "VALUES (:NOTA, 102, 1, :NUMERO, '1', TRUNC(SYSDATE) - 3, TRUNC(SYSDATE) - 3, :TOTAL, 0, 0, 0, 'A', 1, 1, "
        ":COMPLEMENTO, :SERIE, 'M')");
    Exec(nota, ne::test::Valores({{"NOTA", 50}, {"NUMERO", 777}, {"TOTAL", 1000}, {"COMPLEMENTO", QVariant()}, {"SERIE", QVariant()}}));
    Exec(nota, ne::test::Valores(
                   {{"NOTA", 51}, {"NUMERO", 778}, {"TOTAL", 200}, {"COMPLEMENTO", 777}, {"SERIE", QStringLiteral("1")}}));
    const QString item = QStringLiteral(
        "INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
        "QUANTIDADE_UND, VALOR_MERCADORIA, VALOR_TOTAL) VALUES (:ITEM, :NOTA, 2001, :QUANTIDADE, :VALOR, :VALOR)");
    Exec(item, ne::test::Valores({{"ITEM", 500}, {"NOTA", 50}, {"QUANTIDADE", 10}, {"VALOR", 1000}}));
    Exec(item, ne::test::Valores({{"ITEM", 510}, {"NOTA", 51}, {"QUANTIDADE", 0}, {"VALOR", 200}}));
    AbreNota(51);
    ASSERT_TRUE(itens.Q_Item_Entrada->Locate(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA"), 510));
    WhileModal([&] {
        form->Valor_Unitario();
        // The whole chain over the quantity of its first invoice.
        EXPECT_NEAR(Item("VALOR_UNITARIO").AsFloat(), 120, 1e-9);
        // Invoice 50 said to complement 51 as well: the walk ends where it
        // comes back, each invoice counted once.
        Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET NOTA_COMPLEMENTO = 778, SERIE_COMPLEMENTO = '1' "
                            "WHERE SEQUENCIAL_NOTA_ENTRADA = 50"));
        form->Valor_Unitario();
        EXPECT_NEAR(Item("VALOR_UNITARIO").AsFloat(), 1200, 1e-9) << "1000 + 200 over the quantity 0 of the last";
        dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
        form->Close();
    });
    form->AlteraItem(*itens.Q_Item_Entrada);
}

TEST_F(ItemForm, RuleViewerShowsTheAppliedRules)
{
    auto* viewer = ui::Form::Create<TF_Nota_Entrada_Detalhe_Item_RegrasImposto>(nullptr);
    WhileModal([&] {
        EXPECT_EQ(viewer->grdICMS->ItemText(0, 1), QStringLiteral("2"));
        EXPECT_EQ(viewer->grdICMS->ItemText(10, 1), QStringLiteral("2102"));
        EXPECT_EQ(viewer->grdICMS->ItemText(13, 1), QStringLiteral("41,67"));
        EXPECT_EQ(viewer->grdIPI->ItemText(5, 1), QStringLiteral("Embalagens Sul Ltda"));
        EXPECT_EQ(viewer->grdPISCOFINS->ItemText(12, 1), QStringLiteral("50"));
        ui::testing::Screenshot(viewer, QStringLiteral("item_form_rule_viewer"));
        viewer->Close();
    });
    viewer->ChamaTela(2, 2, 1);
    viewer->Free();
}

} // namespace

namespace {

// The tax groups on a new item of invoice 1 typed without the automatic
// rules, the form left without saving.
class ItemTaxes : public ItemForm {
protected:
    void NovoItemSemRegras(IDetalheDoItem* detalheDaNota, const std::function<void()>& passos)
    {
        Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL"));
        AbreNota(1, detalheDaNota);
        WhileModal([&] {
            passos();
            dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
            form->Close();
        });
        form->NovoItem(*itens.Q_Item_Entrada);
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    }
    void DigitaItem(const char* material, const char* quantidade, const char* preco)
    {
        TypeInto(form, "DBEdit1", material);
        TypeInto(form, "DBEdit13", quantidade);
        TypeInto(form, "DBEdit3", preco);
    }
};

TEST_F(ItemTaxes, CodeSearchesOfferTheCfopCreditsAndFillBothPisCofinsCodes)
{
    NovoItemSemRegras(nullptr, [&] {
        TypeInto(form, "DBEdit1", "3001");
        TypeInto(form, "DBEdit13", "1");
        Item("CODIGO_NATUREZA_OPERACAO").SetAsString(QStringLiteral("2102"));
        form->DBEdit18Exit();
        form->PageControl4->SetActivePage(form->TabSheetPisCofins);
        // F3 in the credit base lists the bases of CFOP 2102 only; the second is chosen.
        WhileModal([&] {
            auto* pesquisa = dynamic_cast<forms::TF_PesquisaGlobal2*>(QApplication::activeModalWidget());
            ASSERT_NE(pesquisa, nullptr);
            EXPECT_EQ(pesquisa->Query->RecordCount(), 2);
            pesquisa->Query->Last();
            ClickButton(pesquisa, "B_OK");
        });
        Controle<ui::DBEdit>("DBEdit49")->SetFocus();
        ui::testing::PressKey(form, Qt::Key_F3);
        ui::testing::Activate(form);
        EXPECT_EQ(Item("CODIGO_BASE_CREDITO").AsInteger(), 2);
        EXPECT_FALSE(Item("DESCRICAO_BASE_CREDITO").AsString().isEmpty());
        // A PIS/COFINS code typed is the COFINS code too.
        TypeInto(form, "DBEdit51", "50");
        TypeInto(form, "DBEdit13", "");
        EXPECT_EQ(Item("SITUACAO_TRIBUTARIA_COFINS").AsString(), QStringLiteral("50"));
        // The IPI search lists the entry codes.
        WhileModal([&] {
            auto* pesquisa = dynamic_cast<forms::TF_PesquisaGlobal2*>(QApplication::activeModalWidget());
            ASSERT_NE(pesquisa, nullptr);
            EXPECT_GT(pesquisa->Query->RecordCount(), 0);
            pesquisa->Close();
        });
        ClickButton(form, "SpeedButton11");
    });
}

TEST_F(ItemTaxes, AnotherIpiCodeTakesBackATypedValueAndARefusedOneStaysOnItsTab)
{
    NovoItemSemRegras(nullptr, [&] {
        DigitaItem("3001", "10", "10");
        ReplaceText(form, "DBEdit38", "00");
        TypeInto(form, "DBEdit13", "");
        EXPECT_FALSE(Item("DESCRICAO_SITUACAO_IPI").AsString().isEmpty());
        ClickButton(form, "chkLiberadoIPI");
        ASSERT_EQ(Item("LIBERADO_VALOR_IPI_NFE1").AsInteger(), 1) << "the value released for typing";
        // Another code: the typed value goes back under computation.
        ReplaceText(form, "DBEdit38", "01");
        TypeInto(form, "DBEdit13", "");
        EXPECT_EQ(Item("LIBERADO_VALOR_IPI_NFE1").AsInteger(), 0);
        // An exit code is refused, the IPI tab kept in front.
        ui::FocusControl(Controle("DBEdit38"));
        Item("SITUACAO_TRIBUTARIA_IPI").SetAsString(QStringLiteral("50"));
        dialogs.Expect(QStringLiteral("não é de operações de entrada"));
        EXPECT_THROW(form->DBEdit38Exit(), EAbort);
        EXPECT_EQ(form->PageControl4->ActivePage(), form->TabSheetIPI);
        // No code, no description.
        Item("SITUACAO_TRIBUTARIA_IPI").Clear();
        form->DBEdit38Exit();
        EXPECT_TRUE(Item("DESCRICAO_SITUACAO_IPI").IsNull());
    });
}

TEST_F(ItemTaxes, PisCofinsCodeDefaultsAndBasesWithoutIcmsUnderAnInjunction)
{
    Exec(QStringLiteral("UPDATE VORNA_MAT.FORNECEDOR SET LIMINAR_EXCLUIR_ICMS_BASE_PIS = 1 WHERE CODIGO_FORNECEDOR = "
                        "(SELECT CODIGO_FORNECEDOR FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1)"));
    NovoItemSemRegras(nullptr, [&] {
        DigitaItem("3001", "10", "10");
        TypeInto(form, "DBEdit12", "");
        Item("VALOR_ICMS_DESTACADO_NFE").SetValue(12);
        form->PageControl4->SetActivePage(form->TabSheetPisCofins);
        // Presumed credit: the regime's rates, no credit boxes, and the
        // injunction takes the highlighted ICMS out of the PIS base only.
        TypeInto(form, "DBEdit51", "60");
        TypeInto(form, "DBEdit53", "");
        EXPECT_DOUBLE_EQ(Item("ALIQUOTA_PERCENTUAL_PIS").AsFloat(), 1.65);
        EXPECT_DOUBLE_EQ(Item("ALIQUOTA_PERCENTUAL_COFINS").AsFloat(), 7.6);
        EXPECT_EQ(Item("DEDUZ_ICMS_BASE_PIS").AsInteger(), 1);
        EXPECT_DOUBLE_EQ(Item("BASE_CALCULO_PIS").AsFloat(), 88);
        EXPECT_DOUBLE_EQ(Item("BASE_CALCULO_COFINS").AsFloat(), 100);
        EXPECT_NEAR(Item("VALOR_PIS_NFE").AsFloat(), 1.452, 1e-9);
        EXPECT_NEAR(Item("VALOR_COFINS_NFE").AsFloat(), 7.6, 1e-9);
        EXPECT_FALSE(Controle<ui::DBCheckBox>("cbPis")->Checked());
        EXPECT_FALSE(Controle("cbCofins")->isEnabled());
        // A changed PIS rate recomputes the PIS value on the same base.
        Item("ALIQUOTA_PERCENTUAL_PIS").SetValue(2);
        TypeInto(form, "DBEdit54", "");
        EXPECT_NEAR(Item("VALOR_PIS_NFE").AsFloat(), 1.76, 1e-9);
        // The same code again keeps the typed rate.
        form->DBEdit51Exit();
        EXPECT_DOUBLE_EQ(Item("ALIQUOTA_PERCENTUAL_PIS").AsFloat(), 2);
    });
}

TEST_F(ItemTaxes, RetainedStByItsFormatAndFcpValues)
{
    NovoItemSemRegras(nullptr, [&] {
        DigitaItem("3001", "10", "10");
        TypeInto(form, "DBEdit20", "040");
        TypeInto(form, "DBEdit13", "");
        auto* formato = Controle<ui::DBLookupComboBox>("DBLCBFormatoICMSST");
        auto* valorRetido = Controle<ui::DBEdit>("DbEdtValorSAproveitamentoICMSST");
        EXPECT_TRUE(formato->isEnabled()) << "no ST credit: the retained ST is offered";
        EXPECT_FALSE(valorRetido->isEnabled()) << "without a format that carries values";
        // Format 1: the retained value is the item's ST value and enters its total.
        Item("FORMATO_ICMS_ST_RETIDO").SetValue(1);
        formato->OnCloseUp();
        EXPECT_TRUE(valorRetido->isEnabled());
        Item("VALOR_ICMS_ST_RETIDO").SetValue(15);
        valorRetido->OnExit();
        EXPECT_DOUBLE_EQ(Item("VALOR_ICMS_ST").AsFloat(), 15);
        EXPECT_DOUBLE_EQ(Item("VALOR_TOTAL").AsFloat(), 115);
        // A code with ST credit empties the retained format.
        Item("CODIGO_SITUACAO_TRIBUTARIA").SetAsString(QStringLiteral("010"));
        form->DBEdit20Exit();
        EXPECT_TRUE(Item("FORMATO_ICMS_ST_RETIDO").IsNull());
        EXPECT_FALSE(formato->isEnabled());
        // Leaving an FCP base or rate gives its value, rounded to the cent.
        form->PageControl4->SetActivePage(Controle<ui::TabSheet>("tsFCP"));
        TypeInto(form, "Edt_BaseFCPST", "333.33");
        TypeInto(form, "Edt_AliquotaFCPST", "2");
        TypeInto(form, "Edt_BaseFCPSTRet", "");
        EXPECT_DOUBLE_EQ(Item("VALOR_FCP_ST").AsFloat(), 6.67);
        ui::testing::Screenshot(form, QStringLiteral("item_form_fcp"));
    });
}

TEST_F(ItemTaxes, InterstateDifalAndTheTransportDocumentSplit)
{
    Exec(QStringLiteral("UPDATE VORNA_MAT.FORNECEDOR SET FORMA_CALCULO_DIFAL = 'U'"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.PARAMETRO_MATERIAIS SET MARCAR_AUTO_NOTA_ENTRADA_DIFAL = 1"));
    NovoItemSemRegras(nullptr, [&] {
        DigitaItem("3001", "10", "10");
        Item("CODIGO_NATUREZA_OPERACAO").SetAsString(QStringLiteral("2102"));
        form->DBEdit18Exit();
        Item("ICMS").SetValue(12);
        TypeInto(form, "DBEdit20", "020");
        TypeInto(form, "Edt_AliquotaEstadoOrigem", "12");
        TypeInto(form, "DBEdit37", "17");
        TypeInto(form, "DBEdit13", "");
        // 17 - 12 on the ICMS base of 100, brought into the cost by the company's setting.
        EXPECT_DOUBLE_EQ(Item("DIFERENCIAL_ALIQUOTA").AsFloat(), 5);
        EXPECT_EQ(Item("FORMA_CALCULO_DIFAL").AsString(), QStringLiteral("U"));
        EXPECT_DOUBLE_EQ(Item("VALOR_DIFERENCIAL_ALIQUOTA").AsFloat(), 5);
        EXPECT_EQ(Item("CREDITA_DIFERENCIAL_ALIQUOTA").AsInteger(), 1);
        // A released base keeps what is typed and gives its value.
        form->PageControl4->SetActivePage(form->TabSheet10);
        ClickButton(form, "CKLIBERABASEDIF");
        Item("BASE_DIFERENCIAL_ALIQUOTA").SetValue(80);
        TypeInto(form, "DBEditBASEDIFERENCIAL", "");
        TypeInto(form, "DBEdit13", "");
        EXPECT_DOUBLE_EQ(Item("BASE_DIFERENCIAL_ALIQUOTA").AsFloat(), 80);
        EXPECT_DOUBLE_EQ(Item("VALOR_DIFERENCIAL_ALIQUOTA").AsFloat(), 4);

        // The transport document's DIFAL: the terminus rate is asked for;
        // no share given is all the terminus'.
        EXPECT_TRUE(form->tbDifal->TabVisible());
        form->PageControl4->SetActivePage(form->tbDifal);
        EXPECT_EQ(QApplication::focusWidget(), Controle("edtDifaBaseCalcUFTermino")) << "the tab opens on its first field";
        dialogs.Expect(QStringLiteral("A Alíquota UF Término não foi informada."));
        ClickButton(form, "btnCalculoDifal");
        Item("DIFAL_ALIQUOTA_ICMS_DESTINO").SetValue(18);
        Item("DIFAL_ALIQUOTA_INTERESTADUAL").SetValue(12);
        ClickButton(form, "btnCalculoDifal");
        EXPECT_DOUBLE_EQ(Item("DIFAL_PERCENTUAL_PARTILHA").AsFloat(), 100);
        EXPECT_DOUBLE_EQ(Item("DIFAL_VALOR_ICMS_DESTINO").AsFloat(), 6);
        EXPECT_DOUBLE_EQ(Item("DIFAL_VALOR_ICMS_INICIO").AsFloat(), 0);
        // A poverty fund that leaves no base to gross up is refused and stores nothing.
        Exec(QStringLiteral("UPDATE VORNA_MAT.FORNECEDOR SET FORMA_CALCULO_DIFAL = 'D'"));
        Item("DIFAL_ALIQUOTA_ICMS_DESTINO").SetValue(100);
        Item("DIFAL_PERCENTUAL_POBREZA").SetValue(5);
        dialogs.Expect(kDivisorDifalInvalido);
        ClickButton(form, "btnCalculoDifal");
        EXPECT_DOUBLE_EQ(Item("DIFAL_VALOR_ICMS_DESTINO").AsFloat(), 6);
        EXPECT_EQ(Item("FORMA_CALCULO_DIFAL").AsString(), QStringLiteral("U"));
        ui::testing::Screenshot(form, QStringLiteral("item_form_difal"));
    });
}

// An invoice that returns goods: its items' exemption rate is typed.
struct DetalheDevolucao : DetalheDoItemSemFormulario {
    int SolicitaBoletimOcorrencia() const override { return 1; }
};

TEST_F(ItemTaxes, ExemptedIcmsGrossedUpWithReasonAndAdjustmentCode)
{
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET CALCULO_FATURAMENTO = 'METODO_M'"));
    DetalheDevolucao devolucao;
    NovoItemSemRegras(&devolucao, [&] {
        DigitaItem("3001", "90", "10");
        Item("POSSUI_RESOLUCAO_ICMS_SEFAZ").SetValue(1);
        TypeInto(form, "DBEdit20", "040");
        TypeInto(form, "DBEdit13", "");
        EXPECT_TRUE(Controle("Edt_AliquotaDesoneracao")->isEnabled()) << "the company demands a benefit code";
        // Exempt and under a SEFAZ resolution: 900 / 0.9 x 0.1.
        TypeInto(form, "Edt_AliquotaDesoneracao", "10");
        TypeInto(form, "DBEdit13", "");
        EXPECT_DOUBLE_EQ(Item("VALOR_DESONERACAO").AsFloat(), 100);
        EXPECT_EQ(Item("MOTIVO_DESONERACAO_ICMS").AsInteger(), 9);
        EXPECT_EQ(Item("COD_AJUSTE_ICMS_DESONERADO").AsString(), QStringLiteral("SC10000001"));
        // A released value is the user's until the box is unticked.
        ClickButton(form, "chkLiberadaValorDesoneracao");
        EXPECT_TRUE(Controle("Edt_ValorDesoneracao")->isEnabled());
        Item("VALOR_DESONERACAO").SetValue(95);
        form->DBEdit16->OnExit();
        EXPECT_DOUBLE_EQ(Item("VALOR_DESONERACAO").AsFloat(), 95);
        ClickButton(form, "chkLiberadaValorDesoneracao");
        EXPECT_DOUBLE_EQ(Item("VALOR_DESONERACAO").AsFloat(), 100);

        // The book remarks open with their box and empty when it is unticked.
        form->PageControl4->SetActivePage(Controle<ui::TabSheet>("tsObsLivros"));
        ClickButton(form, "dbCheckImprimeObsLivros");
        EXPECT_TRUE(Controle("DBEditObsAliq")->isEnabled());
        Item("IMPRIME_OBS_ALIQUOTA_ICMS").SetValue(12);
        Item("IMPRIME_OBS_CST_ICMS_NOTA").SetAsString(QStringLiteral("040"));
        ClickButton(form, "dbCheckImprimeObsLivros");
        EXPECT_FALSE(Controle("DBEditObsAliq")->isEnabled());
        EXPECT_DOUBLE_EQ(Item("IMPRIME_OBS_ALIQUOTA_ICMS").AsFloat(), 0);
        EXPECT_TRUE(Item("IMPRIME_OBS_CST_ICMS_NOTA").IsNull());
        ui::testing::Screenshot(form, QStringLiteral("item_form_obs_livros"));
        form->PageControl4->SetActivePage(form->TabSheet10);
        ui::testing::Screenshot(form, QStringLiteral("item_form_desoneracao"));
    });
}

TEST_F(ItemTaxes, TheIcmsReductionBaseAndValueTypedRecomputeWhatFollowsThem)
{
    NovoItemSemRegras(nullptr, [&] {
        DigitaItem("3001", "10", "10");
        TypeInto(form, "DBEdit20", "020");
        ReplaceText(form, "DBEdit4", "12");
        ReplaceText(form, "DBEdit16", "50");
        TypeInto(form, "DBEdit13", "");
        EXPECT_DOUBLE_EQ(Item("BASE_CALCULO_ICMS").AsFloat(), 50) << "half of the goods value of 100";
        EXPECT_DOUBLE_EQ(Item("VALOR_ICMS_NFE").AsFloat(), 6);
        // A base typed by hand gives the value.
        form->chkLiberadaBaseICMS->SetChecked(true);
        ReplaceText(form, "DBEdit43", "80");
        TypeInto(form, "DBEdit13", "");
        EXPECT_DOUBLE_EQ(Item("BASE_CALCULO_ICMS").AsFloat(), 80);
        EXPECT_NEAR(Item("VALOR_ICMS_NFE").AsFloat(), 9.6, 1e-9);
        // A value typed by hand is the ICMS of the document the PIS/COFINS see.
        form->chkLiberadoICMS->SetChecked(true);
        ReplaceText(form, "DBEdit44", "20");
        TypeInto(form, "DBEdit13", "");
        EXPECT_DOUBLE_EQ(Item("VALOR_ICMS_NFE").AsFloat(), 20);
        EXPECT_DOUBLE_EQ(Item("VALOR_ICMS_DESTACADO_NFE").AsFloat(), 20);
    });
}

TEST_F(ItemTaxes, ASpecialRegimeExemptsTheShareOfItsRate)
{
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET POSSUI_REGIME_ESPECIAL = 1"));
    NovoItemSemRegras(nullptr, [&] {
        DigitaItem("3001", "10", "100");
        TypeInto(form, "DBEdit20", "000");
        TypeInto(form, "DBEdit4", "12");
        TypeInto(form, "DBEdit13", "");
        Item("ALIQUOTA_DESONERACAO").SetValue(10);
        // Every value recomputed: 12 % of the base less its 10 %, the rest exempted.
        ClickButton(form, "cbNaoConsideraDesconto");
        EXPECT_DOUBLE_EQ(Item("VALOR_ICMS_NFE").AsFloat(), 108);
        EXPECT_DOUBLE_EQ(Item("VALOR_DESONERACAO").AsFloat(), 12);
    });
}

// The exemption value and the IBS/CBS base, values and deferrals: typed only
// on an item with an ICMS code and while their box is ticked; unticked by the
// user they are computed again at once, unticked from code they wait for the
// caller's recalculation.
TEST_F(ItemTaxes, ComputedValuesAreReleasedOnlyWithAnIcmsCodeAndComputedAgainWhenUnticked)
{
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET POSSUI_REGIME_ESPECIAL = 1"));
    NovoItemSemRegras(nullptr, [&] {
        DigitaItem("3001", "10", "100");
        ASSERT_TRUE(Item("CODIGO_SITUACAO_TRIBUTARIA").AsString().isEmpty());
        auto& ibs = form->Impostos().IbsCbs();
        auto* desoneracao = form->Impostos().Desoneracao().chkLiberadaValorDesoneracao;
        struct Liberacao {
            ui::DBCheckBox* caixa;
            ui::DBEdit* edit;
            const char* pagina;  // of the IBS/CBS tab; empty: on the ICMS tab
        };
        const Liberacao liberacoes[] = {
            {desoneracao, form->Impostos().Desoneracao().Edt_ValorDesoneracao, ""},
            {ibs.cbkIBSBaseCalculo, ibs.bdeIBSBaseCalculo, "tbsIBSUF"},
            {ibs.cbkIBSValorUF, ibs.dbeIBSValorUF, "tbsIBSUF"},
            {ibs.cbkIBSValorDiferimento, ibs.dbeIBSValorDiferimento, "tbsIBSUF"},
            {ibs.cbkIBSMunValor, ibs.bdeIBSMunValor, "tbsIBSMun"},
            {ibs.cbkIBSMunValorDiferimento, ibs.bdeIBSMunValorDiferimento, "tbsIBSMun"},
            {ibs.cbkCBSValor, ibs.bdeCBSValor, "tbsCBS"},
            {ibs.cbkCBSValorDiferimento, ibs.bdeCBSValorDiferimento, "tbsCBS"}};
        const auto clica = [&](const Liberacao& l) {
            if (*l.pagina) {
                form->PageControl4->SetActivePage(ibs.tsIBSCBS);
                ibs.pgcIBS_CBS->SetActivePage(Controle<ui::TabSheet>(l.pagina));
            } else {
                form->PageControl4->SetActivePage(form->TabSheet10);
            }
            ClickButton(form, l.caixa->objectName());
        };
        const auto amarelo = [](ui::DBEdit* e) { return e->palette().color(QPalette::Base) == QColor(255, 255, 174); };
        // Without an ICMS code nothing is typed.
        for (const Liberacao& l : liberacoes) {
            clica(l);
            EXPECT_FALSE(l.caixa->Checked()) << l.caixa->objectName().toStdString();
            EXPECT_EQ(Item(l.caixa->DataField().toLatin1().constData()).AsInteger(), 0);
            EXPECT_FALSE(l.edit->isEnabled());
        }

        TypeInto(form, "DBEdit20", "000");
        TypeInto(form, "DBEdit4", "12");
        TypeInto(form, "DBEdit13", "");
        // The exemption rate gives the split at once: 12 % of 1000 less its 10 %.
        TypeInto(form, "Edt_AliquotaDesoneracao", "10");
        TypeInto(form, "DBEdit13", "");
        EXPECT_DOUBLE_EQ(Item("VALOR_ICMS_NFE").AsFloat(), 108);
        EXPECT_DOUBLE_EQ(Item("VALOR_DESONERACAO").AsFloat(), 12);
        for (const Liberacao& l : liberacoes) {
            const QString coluna = l.edit->DataField();
            const double calculado = Item(coluna.toLatin1().constData()).AsFloat();
            clica(l);
            ASSERT_TRUE(l.caixa->Checked()) << coluna.toStdString();
            EXPECT_TRUE(l.edit->isEnabled() && !l.edit->ReadOnly() && amarelo(l.edit)) << coluna.toStdString();
            EXPECT_EQ(QApplication::focusWidget(), l.edit) << coluna.toStdString() << " is typed at once";
            if (l.caixa == desoneracao || l.caixa == ibs.cbkIBSValorUF)
                ui::testing::Screenshot(form, QStringLiteral("item_form_released_") + l.caixa->objectName());
            Item(coluna.toLatin1().constData()).SetValue(calculado + 5);
            clica(l);
            EXPECT_FALSE(l.edit->isEnabled() || amarelo(l.edit)) << coluna.toStdString();
            EXPECT_NEAR(Item(coluna.toLatin1().constData()).AsFloat(), calculado, 1e-9)
                << coluna.toStdString() << " is computed again";
        }
        // Unticked from code while the user is elsewhere, the typed value waits.
        clica(liberacoes[6]);
        Item("VALOR_CBS").SetValue(5);
        form->DBEdit13->SetFocus();
        ibs.cbkCBSValor->SetChecked(false);
        EXPECT_EQ(Item("LIBERADO_VALOR_CBS").AsInteger(), 0);
        EXPECT_FALSE(ibs.bdeCBSValor->isEnabled());
        EXPECT_DOUBLE_EQ(Item("VALOR_CBS").AsFloat(), 5);
    });
}

TEST_F(ItemTaxes, AComplementKeepsTheIcmsBaseItCameWith)
{
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET NOTA_COMPLEMENTO = 1"));
    NovoItemSemRegras(nullptr, [&] {
        DigitaItem("3001", "10", "10");
        TypeInto(form, "DBEdit20", "000");
        TypeInto(form, "DBEdit4", "12");
        ReplaceText(form, "DBEdit13", "20");
        TypeInto(form, "DBEdit3", "");
        EXPECT_DOUBLE_EQ(Item("VALOR_MERCADORIA").AsFloat(), 200);
        EXPECT_DOUBLE_EQ(Item("BASE_CALCULO_ICMS").AsFloat(), 100) << "not the 200 of the goods value now";
    });
}

TEST_F(ItemTaxes, MonophasicFuelRatesQuantitiesAndABlendIndexOfAHundred)
{
    // The demo's diesel, bought by the litre into the central warehouse.
    Exec(QStringLiteral("UPDATE VORNA_MAT.MATERIAL SET CODIGO_ALMOXARIFADO = 1 WHERE CODIGO_MATERIAL = 4001"));
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, "
                        "FATOR_CONVERSAO) VALUES (4001, 'L', 1)"));
    NovoItemSemRegras(nullptr, [&] {
        DigitaItem("4001", "1000", "6");
        // A product's fuel code and blend are its product's, not the empty ones of the material.
        EXPECT_EQ(Item("CODIGO_PRODUTO_ANP").AsString(), QStringLiteral("820101034"));
        EXPECT_DOUBLE_EQ(Item("PERCENTUAL_INDICE_MISTURA").AsFloat(), 14);
        TypeInto(form, "DBEdit20", "015");
        TypeInto(form, "DBEdit13", "");
        // The diesel's ad rem 1.12 on the 1000 litres less its 14 % of biodiesel.
        EXPECT_DOUBLE_EQ(Item("ICMS").AsFloat(), 1.12);
        EXPECT_DOUBLE_EQ(Item("PERCENTUAL_INDICE_MISTURA").AsFloat(), 14);
        EXPECT_DOUBLE_EQ(Item("BASE_CALCULO_ICMS").AsFloat(), 860);
        EXPECT_DOUBLE_EQ(Item("VALOR_ICMS_NFE").AsFloat(), 963.2);
        EXPECT_DOUBLE_EQ(Item("QBCMONORETEN").AsFloat(), 140);
        EXPECT_TRUE(form->TbS_TributacaoMonofasica->TabVisible());
        form->PageControl4->SetActivePage(form->TbS_TributacaoMonofasica);
        TypeInto(form, "BEdt_adRemICMSReten", "0,9");
        TypeInto(form, "Edt_PercentualDestino", "");
        EXPECT_DOUBLE_EQ(Item("VICMSMONORETEN").AsFloat(), 126);
        // No fuel is left to retain on at a blend index of 100 %: the user is
        // told and the values stay.
        Item("PERCENTUAL_INDICE_MISTURA").SetValue(100);
        dialogs.Expect(kIndiceMisturaInvalido);
        TypeInto(form, "DBEdit13", "0");
        TypeInto(form, "DBEdit3", "");
        EXPECT_DOUBLE_EQ(Item("QUANTIDADE_UND").AsFloat(), 10000);
        EXPECT_DOUBLE_EQ(Item("QBCMONORETEN").AsFloat(), 140);
        EXPECT_DOUBLE_EQ(Item("BASE_CALCULO_ICMS").AsFloat(), 860);
        ui::testing::Screenshot(form, QStringLiteral("item_form_monofasico"));
    });
}

TEST_F(ItemTaxes, AReturnedFuelTakesTheRatesOfTheClientsIcmsGroup)
{
    Exec(QStringLiteral("UPDATE VORNA_MAT.MATERIAL SET CODIGO_ALMOXARIFADO = 1, TIPO_MATERIAL = 'P' "
                        "WHERE CODIGO_MATERIAL = 4001"));
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, "
                        "FATOR_CONVERSAO) VALUES (4001, 'L', 1)"));
    // A client in the southern region, whose group sold the diesel with a
    // reduced ad rem rate; the same rate for another region is not his.
    Exec(QStringLiteral("INSERT INTO VORNA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, UF) VALUES (9901, 'POSTO SUL', 'PR')"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET CODIGO_CLIENTE = 9901 WHERE SEQUENCIAL_NOTA_ENTRADA = 1"));
    Exec(QStringLiteral("UPDATE VORNA_VEN.PRODUTO SET SEQUENCIAL_GRUPO_ICMS = 9901 WHERE SEQUENCIAL_PRODUTO = 501"));
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.ITEM_GRUPO_ICMS (SEQUENCIAL_ITEM_GRUPO_ICMS, SEQUENCIAL_GRUPO_ICMS, "
                        "DESTINO, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, REDUCAO, MOTREDADREM, ALIQUOTA_DESTINO) "
                        "VALUES (9901, 9901, '4', '015', 1.5, 10, 1, 30)"));
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.ITEM_GRUPO_ICMS (SEQUENCIAL_ITEM_GRUPO_ICMS, SEQUENCIAL_GRUPO_ICMS, "
                        "DESTINO, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, REDUCAO) VALUES (9902, 9901, '3', '015', 9, 0)"));
    DetalheDevolucao devolucao;
    NovoItemSemRegras(&devolucao, [&] {
        DigitaItem("4001", "1000", "6");
        TypeInto(form, "DBEdit20", "015");
        TypeInto(form, "DBEdit13", "");
        // 1.5 less its 10 %, not the fuel table's 1.12.
        EXPECT_DOUBLE_EQ(Item("ICMS").AsFloat(), 1.35);
        EXPECT_DOUBLE_EQ(Item("ADREMICMSRETEN").AsFloat(), 1.5);
        EXPECT_DOUBLE_EQ(Item("PERCENTUAL_DESTINO").AsFloat(), 30);
        EXPECT_DOUBLE_EQ(Item("PERCENTUAL_INDICE_MISTURA").AsFloat(), 14) << "the product's blend";
    });
}

TEST_F(ItemTaxes, ImportDeclarationExporterAndIntermediary)
{
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET IMPORTACAO = 1"));
    NovoItemSemRegras(nullptr, [&] {
        DigitaItem("3001", "1", "10");
        ASSERT_TRUE(form->tsImportacao->TabVisible());
        form->PageControl1->SetActivePage(form->tsImportacao);
        // The exporter is an active supplier, kept by code and by entity.
        Item("CODIGO_FORNECEDOR_EXPORTADOR").SetValue(102);
        form->Impostos().Importacao().DBEdtExportadorExit();
        EXPECT_EQ(Item("RAZAO_FORNECEDOR_EXPORTADOR").AsString(), QStringLiteral("Embalagens Sul Ltda"));
        EXPECT_EQ(Item("ID_ENTIDADE_EXPORTADOR").AsInteger(), 102);
        Exec(QStringLiteral("UPDATE VORNA_MAT.FORNECEDOR SET SITUACAO = 'I' WHERE CODIGO_FORNECEDOR = 102"));
        form->Impostos().Importacao().DBEdtExportadorExit();
        EXPECT_TRUE(Item("RAZAO_FORNECEDOR_EXPORTADOR").IsNull()) << "an inactive supplier exports nothing";
        EXPECT_TRUE(Item("ID_ENTIDADE_EXPORTADOR").IsNull());
        // An intermediary only for an import on somebody else's account.
        Item("IMPORT_TIPO_INTERMEDIADOR").SetValue(2);
        form->Impostos().Importacao().MostraIntermediador();
        EXPECT_TRUE(Controle("DBIntermediador")->isVisible());
        Item("IMPORT_ID_ENTIDADE_INTER").SetValue(101);
        form->Impostos().Importacao().DBIntermediadorExit();
        EXPECT_EQ(Item("NOME_INTERMEDIADOR").AsString(), QStringLiteral("Agropecuária Campo Verde Ltda"));
        Item("IMPORT_TIPO_INTERMEDIADOR").SetValue(1);
        form->Impostos().Importacao().MostraIntermediador();
        EXPECT_FALSE(Controle("DBIntermediador")->isVisible());
        EXPECT_TRUE(Item("IMPORT_ID_ENTIDADE_INTER").IsNull());
        // The merchant-navy renewal belongs to the sea route only.
        Item("TPVIA_TRANSPORTE_INTERMEDIARIO").SetValue(1);
        Item("IMPORT_VALOR_ADICIONAL_RENOV").SetValue(35);
        form->Impostos().Importacao().MostraIntermediador();
        EXPECT_TRUE(Controle("DBEValorAdicionalRenovacao")->isVisible());
        Item("TPVIA_TRANSPORTE_INTERMEDIARIO").SetValue(7);
        form->Impostos().Importacao().MostraIntermediador();
        EXPECT_DOUBLE_EQ(Item("IMPORT_VALOR_ADICIONAL_RENOV").AsFloat(), 0);
        Item("UF_DESEMBARACO").SetAsString(QStringLiteral("SC"));
        form->Impostos().Importacao().DBEdit66Exit();
        EXPECT_FALSE(Item("UF_DESEMBARACO_DESCRICAO").AsString().isEmpty());
        ui::testing::Screenshot(form, QStringLiteral("item_form_importacao"));
    });
}

// Demo invoice 1 is issued in the reform's test year: 0.1 % of IBS for the
// state, 0.9 % of CBS.
TEST_F(ItemTaxes, IbsCbsOfANewItemWithItsReleasesStoredWithTheItem)
{
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL"));
    AbreNota(1);
    WhileModal([&] {
        ASSERT_TRUE(form->Impostos().IbsCbs().tsIBSCBS->TabVisible());
        DigitaItem("3001", "10", "10");
        TypeInto(form, "DBEdit20", "040");
        TypeInto(form, "DBEdit13", "");
        // A new item has its IBS/CBS at once, although nothing "changed" from a stored value.
        EXPECT_EQ(Item("CST_IBS_CBS").AsString(), QStringLiteral("000"));
        EXPECT_EQ(Item("CCLASS_TRIB").AsString(), QStringLiteral("000001"));
        EXPECT_FALSE(Item("NOME_CCLASS_TRIB").AsString().isEmpty());
        EXPECT_DOUBLE_EQ(Item("BASE_CALCULO_IBS_CBS").AsFloat(), 100);
        EXPECT_DOUBLE_EQ(Item("VALOR_IBS_UF").AsFloat(), 0.1);
        EXPECT_DOUBLE_EQ(Item("VALOR_IBS").AsFloat(), 0.1);
        EXPECT_DOUBLE_EQ(Item("VALOR_CBS").AsFloat(), 0.9);

        // A typed CBS value survives a recalculation; the rest follows the goods.
        form->PageControl4->SetActivePage(form->Impostos().IbsCbs().tsIBSCBS);
        auto& ibs = form->Impostos().IbsCbs();
        ibs.pgcIBS_CBS->SetActivePage(Controle<ui::TabSheet>("tbsCBS"));
        ClickButton(form, "cbkCBSValor");
        EXPECT_TRUE(ibs.bdeCBSValor->isEnabled());
        Item("VALOR_CBS").SetValue(5);
        form->DBEdit3->OnEnter();
        Item("VALOR_UNITARIO_ITEM").SetValue(100);
        form->DBEdit3->OnExit();
        EXPECT_DOUBLE_EQ(Item("VALOR_CBS").AsFloat(), 5);
        EXPECT_DOUBLE_EQ(Item("VALOR_IBS_UF").AsFloat(), 1);
        // A typed state IBS makes the total the sum of the item's parts.
        ibs.pgcIBS_CBS->SetActivePage(Controle<ui::TabSheet>("tbsIBSUF"));
        ClickButton(form, "cbkIBSValorUF");
        Item("VALOR_IBS_UF").SetValue(3);
        ibs.dbeIBSValorUF->OnExit();
        EXPECT_DOUBLE_EQ(Item("VALOR_IBS_UF").AsFloat(), 3);
        EXPECT_DOUBLE_EQ(Item("VALOR_IBS").AsFloat(), 3) << "3 typed for the state, 0 computed for the municipality";
        // Unticked, the CBS is computed again at once.
        ibs.pgcIBS_CBS->SetActivePage(Controle<ui::TabSheet>("tbsCBS"));
        ClickButton(form, "cbkCBSValor");
        EXPECT_DOUBLE_EQ(Item("VALOR_CBS").AsFloat(), 9);
        ui::testing::Screenshot(form, QStringLiteral("item_form_ibs_cbs"));
        ClickButton(form, "B_Grava");
    });
    form->NovoItem(*itens.Q_Item_Entrada);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    // What the form computed is what is stored, the other tax groups' columns with it.
    EXPECT_DOUBLE_EQ(Scalar("SELECT VALOR_CBS FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1 "
                            "AND CODIGO_MATERIAL = 3001").toDouble(), 9);
    EXPECT_EQ(Scalar("SELECT LIBERADO_VALOR_IBS_UF FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1 "
                     "AND CODIGO_MATERIAL = 3001").toInt(), 1);
}

TEST_F(ItemTaxes, IbsCbsOutsideTheReformAndOnAnImportedInvoice)
{
    NovoItemSemRegras(nullptr, [&] {
        DigitaItem("3001", "10", "10");
        TypeInto(form, "DBEdit13", "");
        ASSERT_DOUBLE_EQ(Item("VALOR_CBS").AsFloat(), 0.9);
        // An invoice issued before the reform keeps no CST nor values; the class code and its name stay.
        nota.Q_Nota_Entrada->Edit();
        nota.Q_Nota_Entrada->FieldByName(u"DATA_EMISSAO").SetAsDateTime(QDateTime(QDate(2025, 12, 30), QTime(0, 0)));
        form->Impostos().IbsCbs().CalculaIbsCbsItem();
        EXPECT_TRUE(Item("CST_IBS_CBS").IsNull());
        EXPECT_TRUE(Item("ID_CCLASSTRIB_IBS_CBS").IsNull());
        EXPECT_DOUBLE_EQ(Item("VALOR_CBS").AsFloat(), 0);
        EXPECT_DOUBLE_EQ(Item("BASE_CALCULO_IBS_CBS").AsFloat(), 0);
        EXPECT_EQ(Item("CCLASS_TRIB").AsString(), QStringLiteral("000001"));
        // An imported invoice is never recomputed here.
        nota.Q_Nota_Entrada->Cancel();
        nota.Q_Nota_Entrada->Edit();
        nota.Q_Nota_Entrada->FieldByName(u"IMPORTADA").SetValue(1);
        form->Impostos().IbsCbs().CalculaIbsCbsItem(true);
        EXPECT_DOUBLE_EQ(Item("VALOR_CBS").AsFloat(), 0);
        nota.Q_Nota_Entrada->Cancel();
    });
}

TEST_F(ItemTaxes, SocialSecurityRetentionWithItsProcesses)
{
    // The supplier pays on its gross revenue: the type's CPRB rate applies.
    Exec(QStringLiteral("UPDATE VORNA_MAT.FORNECEDOR SET PREVIDENCIA_SOBRE_RECEITA_BRU = 1 WHERE CODIGO_FORNECEDOR = "
                        "(SELECT CODIGO_FORNECEDOR FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1)"));
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL"));
    AbreNota(1);
    WhileModal([&] {
        auto& prev = form->Impostos().Previdencia();
        DigitaItem("3001", "10", "100");
        TypeInto(form, "DBEdit13", "");
        form->PageControl4->SetActivePage(prev.tbPrevidencia);
        EXPECT_FALSE(prev.edtTipoImposto->isEnabled()) << "no retention yet";
        ClickButton(form, "chkPossuiContribuicao");
        EXPECT_TRUE(prev.edtTipoImposto->isEnabled());
        EXPECT_DOUBLE_EQ(Item("PREV_BASE_CALCULO").AsFloat(), 1000) << "the goods value proposed as base";
        // The types the invoice's category may use, chosen from the search.
        WhileModal([&] {
            auto* pesquisa = dynamic_cast<forms::TF_PesquisaGlobal2*>(QApplication::activeModalWidget());
            ASSERT_NE(pesquisa, nullptr);
            ASSERT_TRUE(pesquisa->Query->Locate(QStringLiteral("Código"), 40));
            ClickButton(pesquisa, "B_OK");
        });
        ClickButton(form, "btnTipoImposto");
        EXPECT_EQ(Item("CODIGO_TIPO_IMPOSTO").AsInteger(), 40);
        EXPECT_FALSE(Item("DESCRICAO_TIPO_IMPOSTO").AsString().isEmpty());
        ui::testing::Activate(form);
        TypeInto(form, "edtTipoServico", "100000001");
        TypeInto(form, "edtPrevBaseCalculo", "");
        EXPECT_FALSE(Item("DESCRICAO_TIPO_SERVICO").AsString().isEmpty());
        EXPECT_DOUBLE_EQ(Item("PREV_ALIQUOTA").AsFloat(), 3.5);
        EXPECT_DOUBLE_EQ(Item("PREV_ALIQUOTA_15_ANOS").AsFloat(), 4);
        EXPECT_TRUE(prev.edtPrincipalAliq->ReadOnly()) << "the type's rates are fixed";
        EXPECT_DOUBLE_EQ(Item("PREV_RETENCAO_PRINCIPAL").AsFloat(), 35);
        prev.pgctrlPrevidRetencoes->SetActivePage(prev.tbAdicional);
        Item("PREV_BASE_15_ANOS").SetValue(100);
        prev.edt15Anos->OnExit();
        EXPECT_DOUBLE_EQ(Item("PREV_RETENCAO_ADICIONAL").AsFloat(), 4);
        EXPECT_DOUBLE_EQ(Item("PREV_TOTAL_GERAL").AsFloat(), 39);
        // A released principal is the user's through every recalculation.
        prev.pgctrlPrevidRetencoes->SetActivePage(prev.tbPrincipal);
        ClickButton(form, "chkLiberaRetencaoPrincipal");
        Item("PREV_RETENCAO_PRINCIPAL").SetValue(50);
        prev.edtPrincipalRetApurada->OnExit();
        prev.calculaImpostosPrevidencia();
        EXPECT_DOUBLE_EQ(Item("PREV_RETENCAO_PRINCIPAL").AsFloat(), 50);
        EXPECT_DOUBLE_EQ(Item("PREV_TOTAL_GERAL").AsFloat(), 54);
        // An unknown service type is refused and leaves no name.
        Item("CODIGO_TIPO_SERVICO").SetValue(999);
        dialogs.Expect(QStringLiteral("Código tipo serviço informado não foi encontrado."));
        prev.edtTipoServicoExit();
        EXPECT_TRUE(Item("DESCRICAO_TIPO_SERVICO").IsNull());
        Item("CODIGO_TIPO_SERVICO").SetValue(100000001);
        prev.edtTipoServicoExit();

        // The processes: the item is stored first; the sum of their rows comes back.
        WhileModal([&] {
            auto* processos = dynamic_cast<TF_Nota_Entrada_Detalhe_Item_Processos*>(QApplication::activeModalWidget());
            ASSERT_NE(processos, nullptr);
            WhileModal([&] {
                auto* pesquisa = dynamic_cast<forms::TF_PesquisaGlobal5*>(QApplication::activeModalWidget());
                ASSERT_NE(pesquisa, nullptr);
                ASSERT_TRUE(pesquisa->Query->Locate(QStringLiteral("ID"), 1));
                ClickButton(pesquisa, "B_OK");
            });
            ClickButton(processos, "b_add_obj_custo_empenho");
            EXPECT_FALSE(processos->qryItemProcesso->FieldByName(u"NUMERO_PROCESSO").AsString().isEmpty());
            // A process without the value it leaves is refused.
            dialogs.Expect(QStringLiteral("O valor retido não foi informado"));
            processos->qryItemProcesso->Post();
            EXPECT_EQ(processos->qryItemProcesso->State(), data::dsInsert) << "the row stays in edit";
            processos->qryItemProcesso->FieldByName(u"VALOR").SetValue(12.5);
            ui::testing::Screenshot(processos, QStringLiteral("item_form_processos_previdencia"));
            ClickButton(processos, "B_Sair");
        });
        ClickButton(form, "lblPrevProcessoPrincipal");
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1 "
                         "AND CODIGO_MATERIAL = 3001").toInt(), 1);
        EXPECT_DOUBLE_EQ(Scalar("SELECT VALOR FROM VORNA_MAT.ITEM_ENTRADA_PROCESSO WHERE TIPO = 'P'").toDouble(), 12.5);
        EXPECT_DOUBLE_EQ(Item("PREV_VALOR_PROCESSO_PRINCIPAL").AsFloat(), 12.5);
        EXPECT_DOUBLE_EQ(Item("PREV_TOTAL_PRINCIPAL").AsFloat(), 37.5);
        ui::testing::Screenshot(form, QStringLiteral("item_form_previdencia"));
        // The save asks for both types of a retention.
        Item("CODIGO_TIPO_SERVICO").Clear();
        dialogs.Expect(QStringLiteral("Atenção! Esta Nota exige que seja informado o Tipo Imposto e Tipo Serviço do "
                                      "item da Nota de Entrada!"));
        ClickButton(form, "B_Grava");
        EXPECT_TRUE(form->isVisible());
        Item("CODIGO_TIPO_SERVICO").SetValue(100000001);
        ClickButton(form, "B_Grava");
    });
    form->NovoItem(*itens.Q_Item_Entrada);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(Scalar("SELECT PREV_TOTAL_GERAL FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1 "
                            "AND CODIGO_MATERIAL = 3001").toDouble(), 41.5);
}

TEST_F(ItemTaxes, ImportersCostCutsTheShareAndTakesTheIcmsCreditOnTheGross)
{
    NovoItemSemRegras(nullptr, [&] {
        DigitaItem("3001", "1", "100");
        TypeInto(form, "DBEdit17", "10");
        TypeInto(form, "DBEdit13", "");
        Item("ICMS").SetValue(10);
        Item("CREDITA_ICMS").SetValue(1);
        form->Valor_Unitario();
        const double doFormulario = Item("VALOR_UNITARIO").AsFloat();
        AtualizaValorUnitarioItem(*form);
        // The form credits 10 % of the 90 of goods, the importer 10 % of the gross 100.
        EXPECT_NEAR(doFormulario - Item("VALOR_UNITARIO").AsFloat(), 1, 1e-9);
    });
}

TEST_F(ItemTaxes, AdditionsOfAnUnsavedItemStoreTheItemFirst)
{
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET IMPORTACAO = 1"));
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL"));
    AbreNota(1);
    WhileModal([&] {
        auto& adicoes = form->Impostos().Adicoes();
        DigitaItem("3001", "1", "10");
        TypeInto(form, "DBEdit13", "");
        ASSERT_TRUE(adicoes.tsAdicao->TabVisible());
        form->PageControl1->SetActivePage(adicoes.tsAdicao);
        WhileModal([&] {
            auto* dialogo = adicoes.F_NotaEntradaDetalheItemAdicao_Novo;
            adicoes.Q_Adicao->FieldByName(u"NUMERO_ADICAO").SetValue(1);
            adicoes.Q_Adicao->FieldByName(u"CODIGO_FORNECEDOR").SetValue(102);
            adicoes.Q_Adicao->FieldByName(u"VALOR_DESCONTO").SetValue(15);
            dialogo->DBEdtCodFabricanteExit();
            EXPECT_EQ(adicoes.Q_Adicao->FieldByName(u"RAZAO_SOCIAL_FABRICANTE").AsString(),
                      QStringLiteral("Embalagens Sul Ltda"));
            ui::testing::Screenshot(dialogo, QStringLiteral("item_form_adicao"));
            ClickButton(dialogo, "B_Grava");
        });
        ClickButton(form, "SpeedButton12");
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1 "
                         "AND CODIGO_MATERIAL = 3001").toInt(), 1)
            << "the item is stored before its addition";
        EXPECT_EQ(Scalar("SELECT CODIGO_FABRICANTE FROM VORNA_MAT.ITEM_ENTRADA_ADICAO WHERE NUMERO_ADICAO = 1"
                         " AND SEQUENCIAL_ITEM_ENTRADA IN (SELECT I.SEQUENCIAL_ITEM_ENTRADA FROM VORNA_MAT.ITEM_ENTRADA I "
                         "WHERE I.SEQUENCIAL_NOTA_ENTRADA = 1)").toInt(),
                  102);
        // An addition needs its manufacturer.
        adicoes.Q_Adicao->Append();
        adicoes.Q_Adicao->FieldByName(u"NUMERO_ADICAO").SetValue(2);
        dialogs.Expect(QStringLiteral("Código do Fabricante inválido ou não informado!"));
        adicoes.Q_Adicao->Post();
        EXPECT_EQ(adicoes.Q_Adicao->State(), data::dsInsert) << "the addition is not posted";
        adicoes.Q_Adicao->Cancel();
        ui::testing::Screenshot(form, QStringLiteral("item_form_adicoes"));
        // The grid's menu does what its buttons do: "Modifica" (Enter) changes
        // the addition, "Exclui" (Ctrl+Del) deletes it after asking.
        EXPECT_EQ(adicoes.Adiciona4->ShortCut(), QKeySequence(Qt::Key_Insert));
        EXPECT_EQ(adicoes.Modifica4->ShortCut(), QKeySequence(Qt::Key_Return));
        EXPECT_EQ(adicoes.Exclui4->ShortCut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
        EXPECT_EQ(adicoes.cxGrid2->GetPopupMenu(), adicoes.PopupMenuAdicao);
        WhileModal([&] {
            auto* dialogo = adicoes.F_NotaEntradaDetalheItemAdicao_Novo;
            EXPECT_DOUBLE_EQ(adicoes.Q_Adicao->FieldByName(u"VALOR_DESCONTO").AsFloat(), 15) << "the addition chosen";
            adicoes.Q_Adicao->Edit();
            adicoes.Q_Adicao->FieldByName(u"VALOR_DESCONTO").SetValue(20);
            ClickButton(dialogo, "B_Grava");
        });
        adicoes.Q_Adicao->First();  // the row picked in the grid
        adicoes.Modifica4->Click();
        EXPECT_DOUBLE_EQ(Scalar("SELECT VALOR_DESCONTO FROM VORNA_MAT.ITEM_ENTRADA_ADICAO WHERE NUMERO_ADICAO = 1"
                         " AND SEQUENCIAL_ITEM_ENTRADA IN (SELECT I.SEQUENCIAL_ITEM_ENTRADA FROM VORNA_MAT.ITEM_ENTRADA I "
                         "WHERE I.SEQUENCIAL_NOTA_ENTRADA = 1)")
                             .toDouble(),
                         20);
        dialogs.Expect(QStringLiteral("Deseja excluir registro?"), ui::mrYes);
        adicoes.Exclui4->Click();
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA_ADICAO A WHERE A.SEQUENCIAL_ITEM_ENTRADA IN "
                         "(SELECT I.SEQUENCIAL_ITEM_ENTRADA FROM VORNA_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = 1)").toInt(), 0);
        ClickButton(form, "B_Grava");
    });
    form->NovoItem(*itens.Q_Item_Entrada);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(ItemTaxes, RemittanceNoteOfTheSupplierAndTheMaterialOnly)
{
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET REALIZAR_APONTAMENTO_RET_REM = 1"));
    NovoItemSemRegras(nullptr, [&] {
        auto& remessa = form->Impostos().IvaRemessa();
        DigitaItem("3001", "1", "10");
        TypeInto(form, "DBEdit13", "");
        ASSERT_TRUE(remessa.edtNotaRemessa->isVisible());
        Item("NOTA_REMESSA").SetValue(88001);
        remessa.edtNotaRemessaExit();
        EXPECT_EQ(Item("SEQUENCIAL_NOTA_SAIDA").AsInteger(), 7001);
        // Another category of order, another state or another material: not found.
        for (const char* muda : {"UPDATE VORNA_MAT.NOTA_SAIDA SET SEQUENCIAL_CATEGORIA_PEDIDO = 1",
                                 "UPDATE VORNA_MAT.NOTA_SAIDA SET SITUACAO = 'C'",
                                 "UPDATE VORNA_VEN.PRODUTO SET CODIGO_MATERIAL = 4001 WHERE SEQUENCIAL_PRODUTO = 503"}) {
            standIn.Db().StartTransaction();
            Exec(QString::fromLatin1(muda));
            dialogs.Expect(QStringLiteral("Atenção! Nota Remessa não localizada. Por favor verifique."));
            EXPECT_THROW(remessa.edtNotaRemessaExit(), EAbort) << muda;
            EXPECT_TRUE(Item("SEQUENCIAL_NOTA_SAIDA").IsNull()) << muda;
            standIn.Db().Rollback();
        }
    });
}

TEST_F(ItemTaxes, ValueAddedTaxOfACompanyAbroad)
{
    nota.CodigoPaisEmpresa = 5860;
    NovoItemSemRegras(nullptr, [&] {
        auto& iva = form->Impostos().IvaRemessa();
        EXPECT_TRUE(form->TabSheetIVA->TabVisible());
        EXPECT_FALSE(form->TabSheet10->TabVisible());
        EXPECT_FALSE(form->cbIcms->isVisible());
        EXPECT_EQ(form->PageControl4->ActivePage(), form->TabSheetIVA);
        DigitaItem("3001", "10", "10");
        TypeInto(form, "DBEditRubro", "000");
        TypeInto(form, "DBEditInciso", "");
        EXPECT_FALSE(Item("DESCRICAO_SITUACAO_TRIBUTARIA").AsString().isEmpty());
        // A value typed marks the taxation as changed by hand.
        iva.DBEditImpostoIVA->OnEnter();
        Item("VALOR_ICMS_NFE").SetValue(22);
        iva.DBEditImpostoIVA->OnExit();
        EXPECT_EQ(Item("TRIBUTACAO_ALTERADA_MANUAL").AsInteger(), 1);
        EXPECT_DOUBLE_EQ(Item("VALOR_ICMS_NFE").AsFloat(), 22);
        // An empty tax code clears its description and keeps the user in the field.
        Item("CODIGO_SITUACAO_TRIBUTARIA").Clear();
        EXPECT_THROW(iva.DBEditRubroExit(), EAbort);
        EXPECT_TRUE(Item("DESCRICAO_SITUACAO_TRIBUTARIA").IsNull());
        Item("CODIGO_SITUACAO_TRIBUTARIA").SetAsString(QStringLiteral("000"));
        ui::testing::Screenshot(form, QStringLiteral("item_form_iva"));
    });
}

// The supplier's own code takes the material, its unit and warehouse, and
// leaves the rules to the material field; a code the supplier has not given
// takes nothing.
TEST_F(ItemTaxes, SupplierCodeTakesTheMaterialWithoutItsRules)
{
    NovoItemSemRegras(nullptr, [&] {
        EntradaMaterialItem& material = form->Material();
        material.Edit1->SetText(QStringLiteral("XYZ"));
        dialogs.Expect(QStringLiteral("Código Material Fornecedor não Cadastrado !"));
        EXPECT_THROW(material.Edit1Exit(), EAbort);
        EXPECT_TRUE(Item("CODIGO_MATERIAL").IsNull());
        EXPECT_TRUE(Item("CODIGO_ALMOXARIFADO").IsNull());

        Item("CODIGO_UNIDADE_MEDIDA").Clear();
        material.Edit1->SetText(QStringLiteral("CX6040"));
        material.Edit1Exit();
        EXPECT_EQ(Item("CODIGO_MATERIAL").AsInteger(), 2001);
        EXPECT_EQ(Item("NOME_MATERIAL").AsString(), QStringLiteral("CAIXA DE PAPELÃO 60X40"));
        EXPECT_EQ(Item("CODIGO_MATERIAL_FORNECEDOR").AsString(), QStringLiteral("CX6040"));
        EXPECT_EQ(Item("UNIDADE_ENTRADA").AsString(), QStringLiteral("UN"));
        EXPECT_EQ(Item("CODIGO_UNIDADE_MEDIDA").AsString(), QStringLiteral("UN"));
        EXPECT_EQ(Item("CODIGO_ALMOXARIFADO").AsInteger(), 2);
        EXPECT_TRUE(Item("CODIGO_NATUREZA_OPERACAO").IsNull());
        EXPECT_EQ(form->Q_Unidade->RecordCount(), 2) << "the box of 50 and the unit";
        ui::testing::Screenshot(form, QStringLiteral("item_form_supplier_code"));
    });
}

// The material search: with the suppliers' codes the invoice's supplier's
// codes, without them every material; a category that asks for a bulletin
// offers returned products only; blocked materials in red.
TEST_F(ItemTaxes, MaterialSearchBySupplierOrReturnWithBlockedMaterialsInRed)
{
    // The detergent came back on a bulletin.
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PRODUTO, "
                        "CODIGO_UNIDADE_MEDIDA, PESO, QUANTIDADE, VALOR_UNITARIO) VALUES (3, 503, 'L', 5, 5, 10)"));
    const int todos = Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.MATERIAL M "
                                            "LEFT JOIN VORNA_VEN.PRODUTO P ON P.CODIGO_MATERIAL = M.CODIGO_MATERIAL"))
                          .toInt();
    const int devolvidos = Scalar(QStringLiteral(
                               "SELECT COUNT(*) FROM VORNA_MAT.MATERIAL M LEFT JOIN VORNA_VEN.PRODUTO P "
                               "ON P.CODIGO_MATERIAL = M.CODIGO_MATERIAL WHERE EXISTS (SELECT 1 FROM "
                               "VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM BI JOIN VORNA_VEN.PRODUTO PB ON "
                               "PB.SEQUENCIAL_PRODUTO = BI.SEQUENCIAL_PRODUTO WHERE PB.CODIGO_MATERIAL = M.CODIGO_MATERIAL)"))
                               .toInt();
    ASSERT_GT(devolvidos, 0);
    ASSERT_LT(devolvidos, todos);
    struct Caso {
        bool codigosFornecedor;
        IDetalheDoItem* detalheDaNota;
        int linhas;
    };
    DetalheDevolucao devolucao;
    for (const Caso& caso : {Caso{false, nullptr, todos}, Caso{false, &devolucao, devolvidos}, Caso{true, nullptr, -1}}) {
        Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET UTILIZA_MATERIAL_FORNECEDOR = ") +
             QString::number(caso.codigosFornecedor ? 1 : 0));
        NovoItemSemRegras(caso.detalheDaNota, [&] {
            WhileModal([&] {
                auto* pesquisa = dynamic_cast<forms::TF_PesquisaGlobal2*>(QApplication::activeModalWidget());
                ASSERT_NE(pesquisa, nullptr);
                data::Query& linhas = *pesquisa->Query;
                EXPECT_EQ(linhas.FindField(u"Código Fornecedor") != nullptr, caso.codigosFornecedor);
                if (caso.linhas >= 0) {
                    EXPECT_EQ(linhas.RecordCount(), caso.linhas);
                }
                bool bloqueado = false;
                for (int i = 0; i < pesquisa->DBGrid1->RowCount(); ++i) {
                    ui::GridCellStyle estilo;
                    pesquisa->DBGrid1->OnDrawColumnCell(i, pesquisa->DBGrid1->Columns(0), false, estilo);
                    const bool vermelho = estilo.text == QColor(Qt::red);
                    EXPECT_EQ(vermelho, pesquisa->DBGrid1->CellValue(i, QStringLiteral("Situação")).toString() ==
                                            QStringLiteral("Bloqueado"));
                    bloqueado = bloqueado || vermelho;
                }
                if (!caso.detalheDaNota) {
                    EXPECT_TRUE(bloqueado) << "the plastic film is blocked";
                }
                if (caso.codigosFornecedor) {
                    // The detergent's code is another supplier's: the material is not offered.
                    EXPECT_FALSE(linhas.Locate(QStringLiteral("Código"), 3001));
                    ASSERT_TRUE(linhas.Locate(QStringLiteral("Código"), 2001));
                    EXPECT_EQ(linhas.FieldByName(u"Código Fornecedor").AsString(), QStringLiteral("CX6040"));
                    ui::testing::Screenshot(pesquisa, QStringLiteral("item_form_material_search"));
                    ClickButton(pesquisa, "B_OK");
                } else {
                    pesquisa->Close();
                }
            });
            ClickButton(form, "b_fornecedor");
            if (caso.codigosFornecedor) {
                EXPECT_EQ(Item("CODIGO_MATERIAL").AsInteger(), 2001) << "the chosen material is taken as typed";
            }
        });
    }
}

// A company abroad enters a material under its value-added-tax parameters,
// locked; a material without them is taken after the message as it is.
TEST_F(ItemTaxes, ValueAddedTaxParametersOfTheMaterial)
{
    nota.CodigoPaisEmpresa = 5860;
    NovoItemSemRegras(nullptr, [&] {
        auto& iva = form->Impostos().IvaRemessa();
        TypeInto(form, "DBEdit1", "3001");
        TypeInto(form, "DBEdit13", "");
        EXPECT_EQ(Item("CODIGO_NATUREZA_OPERACAO").AsString(), QStringLiteral("1102"));
        EXPECT_EQ(Item("CODIGO_SITUACAO_TRIBUTARIA").AsString(), QStringLiteral("000"));
        EXPECT_EQ(Item("IVA_INCISO").AsString(), QStringLiteral("A"));
        EXPECT_EQ(Item("IVA_CAIXA").AsString(), QStringLiteral("10"));
        EXPECT_DOUBLE_EQ(Item("ICMS").AsFloat(), 22);
        EXPECT_FALSE(Item("DESCRICAO_SITUACAO_TRIBUTARIA").AsString().isEmpty());
        for (QWidget* travado : std::initializer_list<QWidget*>{form->DBEdit18, iva.DBEditRubro, iva.DBEditAliquotaIVA,
                                                                iva.DBEditImpostoIVA})
            EXPECT_FALSE(travado->isEnabled()) << travado->objectName().toStdString();
    });
    NovoItemSemRegras(nullptr, [&] {
        dialogs.Expect(QStringLiteral("não possui Parametros IVA cadastrado para o mesmo! Por favor, verifique!"));
        TypeInto(form, "DBEdit1", "2001");
        TypeInto(form, "DBEdit13", "1");
        EXPECT_EQ(Item("CODIGO_ALMOXARIFADO").AsInteger(), 2) << "the material is taken";
        EXPECT_TRUE(Item("IVA_INCISO").IsNull());
    });
}

// The item's warehouse against the reception's line of its material.
TEST_F(ItemTaxes, WarehouseAgainstThePhysicalReceptionOfTheMaterial)
{
    // The reception's first line is another material's, in another warehouse.
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
                        "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE) VALUES (1, 160, 3001, 1, 5)"));
    NovoItemSemRegras(nullptr, [&] {
        DigitaItem("2001", "1", "10");
        data::Query& cabecalho = *nota.Q_Nota_Entrada;
        EXPECT_TRUE(ValidaNotaAlmoxarifado(*itens.Q_Item_Entrada, cabecalho)) << "the boxes went to the packaging";
        Item("CODIGO_ALMOXARIFADO").SetValue(1);
        dialogs.Expect(QStringLiteral("O Almoxarifado: 1 - ALMOXARIFADO CENTRAL está Divergente do Almoxarifado "
                                      "2 - EMBALAGENS Informado nos Itens da Nota: 45871 Série: 1 Emitida Dia: ") +
                       cabecalho.FieldByName(u"DATA_EMISSAO").AsDateTime().date().toString(u"dd/MM/yyyy"));
        EXPECT_FALSE(ValidaNotaAlmoxarifado(*itens.Q_Item_Entrada, cabecalho));
        // A material the reception did not count passes.
        Item("CODIGO_MATERIAL").SetValue(1001);
        EXPECT_TRUE(ValidaNotaAlmoxarifado(*itens.Q_Item_Entrada, cabecalho));
        Item("CODIGO_MATERIAL").SetValue(2001);
    });
}

// The invoice discount follows the item discounts: the invoice's field is
// locked with their sum while one carries a discount.
struct DetalheComDesconto : DetalheDoItemSemFormulario {
    std::vector<std::pair<bool, std::optional<double>>> ajustes;
    void AjustaDescontoNota(bool habilitado, std::optional<double> soma) override { ajustes.emplace_back(habilitado, soma); }
};

TEST_F(ItemTaxes, InvoiceDiscountFollowsTheItemDiscounts)
{
    Exec(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET VALOR_DESCONTO_ITEM = 5 WHERE SEQUENCIAL_ITEM_ENTRADA = 1"));
    DetalheComDesconto detalheDaNota;
    NovoItemSemRegras(&detalheDaNota, [&] {
        DigitaItem("3001", "10", "10");
        TypeInto(form, "DBEdit17", "7");
        TypeInto(form, "DBEdit13", "");
        ASSERT_EQ(detalheDaNota.ajustes.size(), 1u);
        EXPECT_EQ(detalheDaNota.ajustes.back(), std::make_pair(false, std::optional<double>(12)));
        EXPECT_DOUBLE_EQ(Item("VALOR_MERCADORIA").AsFloat(), 93);
        // Left unchanged, nothing to follow.
        form->DBEdit17->OnEnter();
        form->DBEdit17->OnExit();
        EXPECT_EQ(detalheDaNota.ajustes.size(), 1u);
    });
    // Without the stored item's discount the invoice takes its own again.
    detalheDaNota.ajustes.clear();
    ConfiguraCampoDesconto(detalheDaNota, 1, 1, Decimal(), true);
    ConfiguraCampoDesconto(detalheDaNota, 1, 0, Decimal(-5), false);
    ConfiguraCampoDesconto(detalheDaNota, 1, 0, Decimal(), false);
    const std::vector<std::pair<bool, std::optional<double>>> esperados{
        {true, 0.0}, {true, std::nullopt}, {false, std::nullopt}};
    EXPECT_EQ(detalheDaNota.ajustes, esperados);
}

// The credit-type and remittance searches bind the item's codes; their
// statements hold none of them, and a CFOP that is no number lists nothing.
TEST_F(ItemTaxes, CreditTypeAndRemittanceSearchesBindTheItemsCodes)
{
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET REALIZAR_APONTAMENTO_RET_REM = 1"));
    NovoItemSemRegras(nullptr, [&] {
        DigitaItem("3001", "1", "10");
        TypeInto(form, "DBEdit13", "");
        form->PageControl4->SetActivePage(form->TabSheetPisCofins);
        struct Caso {
            const char* cfop;
            int tipoCredito;  // the one type offered, 0 for none
        };
        for (const Caso& caso : {Caso{"2102", 101}, Caso{"02102", 101}, Caso{"2556", 106}, Caso{"21O2", 0}}) {
            SCOPED_TRACE(caso.cfop);
            Item("CODIGO_NATUREZA_OPERACAO").SetAsString(QString::fromLatin1(caso.cfop));
            WhileModal([&] {
                auto* pesquisa = dynamic_cast<forms::TF_PesquisaGlobal2*>(QApplication::activeModalWidget());
                ASSERT_NE(pesquisa, nullptr);
                EXPECT_FALSE(pesquisa->Query->SQL().Text().contains(QString::fromLatin1(caso.cfop).mid(1, 3)));
                ASSERT_EQ(pesquisa->Query->RecordCount(), caso.tipoCredito ? 1 : 0);
                if (caso.tipoCredito) {
                    EXPECT_EQ(pesquisa->Query->FieldByName(u"Código").AsInteger(), caso.tipoCredito);
                }
                pesquisa->Close();
            });
            ClickButton(form, "b_tipo_credito");
        }

        // The remittance notes of the invoice's supplier and the item's material.
        WhileModal([&] {
            auto* pesquisa = dynamic_cast<forms::TF_PesquisaGlobal2*>(QApplication::activeModalWidget());
            ASSERT_NE(pesquisa, nullptr);
            EXPECT_FALSE(pesquisa->Query->SQL().Text().contains(u"3001"));
            EXPECT_DOUBLE_EQ(pesquisa->Query->ParamByName(u"material").AsFloat(), 3001);
            EXPECT_DOUBLE_EQ(pesquisa->Query->ParamByName(u"fornecedor").AsFloat(),
                             nota.Q_Nota_Entrada->FieldByName(u"CODIGO_FORNECEDOR").AsFloat());
            ASSERT_EQ(pesquisa->Query->RecordCount(), 1);
            ClickButton(pesquisa, "B_OK");
        });
        ClickButton(form, "btnNotaRemessa");
        EXPECT_EQ(Item("NOTA_REMESSA").AsInteger(), 88001);
        EXPECT_EQ(Item("SEQUENCIAL_NOTA_SAIDA").AsInteger(), 7001);
    });
}

// "Não Considerar Desconto" changes what the bases hold: every IBS/CBS figure
// typed by hand goes back under computation, but the CBS value.
TEST_F(ItemTaxes, NotConsideringTheDiscountRecomputesTheTypedIbsCbsButTheCbsValue)
{
    NovoItemSemRegras(nullptr, [&] {
        DigitaItem("3001", "10", "10");
        TypeInto(form, "DBEdit20", "040");
        TypeInto(form, "DBEdit13", "");
        ASSERT_DOUBLE_EQ(Item("VALOR_IBS_UF").AsFloat(), 0.1);
        const std::pair<const char*, const char*> digitados[] = {
            {"LIBERADO_BASE_CALCULO_IBS_CBS", "BASE_CALCULO_IBS_CBS"}, {"LIBERADO_VALOR_IBS_UF", "VALOR_IBS_UF"},
            {"LIBERADO_DIFERIMENTO_IBS_UF", "VALOR_DIFERIMENTO_IBS_UF"}, {"LIBERADO_VALOR_IBS_MUN", "VALOR_IBS_MUN"},
            {"LIBERADO_DIFERIMENTO_IBS_MUN", "VALOR_DIFERIMENTO_IBS_MUN"},
            {"LIBERADO_DIFERIMENTO_CBS", "VALOR_DIFERIMENTO_CBS"}, {"LIBERADO_VALOR_CBS", "VALOR_CBS"}};
        for (auto [liberacao, valor] : digitados) {
            Item(liberacao).SetValue(1);
            Item(valor).SetValue(7);
        }
        auto& ibs = form->Impostos().IbsCbs();
        ibs.AplicaLiberacoes();
        ClickButton(form, "cbNaoConsideraDesconto");
        for (auto [liberacao, valor] : digitados) {
            const bool cbs = std::string_view(valor) == "VALOR_CBS";
            EXPECT_EQ(Item(liberacao).AsInteger(), cbs ? 1 : 0) << liberacao;
            if (!cbs) {
                EXPECT_NE(Item(valor).AsFloat(), 7) << valor << " is computed again";
            }
        }
        EXPECT_DOUBLE_EQ(Item("BASE_CALCULO_IBS_CBS").AsFloat(), 100);
        EXPECT_DOUBLE_EQ(Item("VALOR_IBS_UF").AsFloat(), 0.1);
        EXPECT_DOUBLE_EQ(Item("VALOR_IBS").AsFloat(), 0.1);
        EXPECT_DOUBLE_EQ(Item("VALOR_CBS").AsFloat(), 7) << "the CBS value stays the user's";
        EXPECT_FALSE(ibs.bdeIBSBaseCalculo->isEnabled());
        EXPECT_TRUE(ibs.bdeCBSValor->isEnabled());
    });
}

// The importers compute every item's DIFAL before its cost, a monophasic
// fuel's too (the form leaves it out), and bring it into the cost only when
// the item's "DIF (+)" says so.
TEST_F(ItemTaxes, ImportersComputeAFuelsDifalAndCostItWhateverTheDifPlusFlag)
{
    Exec(QStringLiteral("UPDATE VORNA_MAT.FORNECEDOR SET FORMA_CALCULO_DIFAL = 'U'"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.MATERIAL SET CODIGO_ALMOXARIFADO = 1 WHERE CODIGO_MATERIAL = 4001"));
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, "
                        "FATOR_CONVERSAO) VALUES (4001, 'L', 1)"));
    NovoItemSemRegras(nullptr, [&] {
        DigitaItem("4001", "1000", "6");
        Item("CODIGO_NATUREZA_OPERACAO").SetAsString(QStringLiteral("2102"));
        form->DBEdit18Exit();
        TypeInto(form, "DBEdit20", "015");
        TypeInto(form, "DBEdit13", "");
        ASSERT_DOUBLE_EQ(Item("BASE_CALCULO_ICMS").AsFloat(), 860);
        Item("ALIQUOTA_ESTADO_ORIGEM").SetValue(12);
        Item("ALIQUOTA_ICMS_INTERNO").SetValue(17);
        Item("DIFERENCIAL_ALIQUOTA").SetValue(5);
        form->Impostos().Difal().CalculaDifalItem();
        EXPECT_DOUBLE_EQ(Item("VALOR_DIFERENCIAL_ALIQUOTA").AsFloat(), 0) << "the form leaves a fuel out";
        double custo[2] = {};
        for (int difPlus : {0, 1}) {
            Item("CREDITA_DIFERENCIAL_ALIQUOTA").SetValue(difPlus);
            Item("VALOR_DIFERENCIAL_ALIQUOTA").SetValue(0);
            AtualizaValorUnitarioItem(*form);
            EXPECT_DOUBLE_EQ(Item("VALOR_DIFERENCIAL_ALIQUOTA").AsFloat(), 43) << "5 % of the ICMS base of 860";
            custo[difPlus] = Item("VALOR_UNITARIO").AsFloat();
        }
        // The importers add the DIFAL even when the item does not credit it.
        EXPECT_DOUBLE_EQ(custo[1], custo[0]);
        Item("CREDITA_DIFERENCIAL_ALIQUOTA").SetValue(0);
        form->Valor_Unitario();
        EXPECT_NEAR(custo[0] - Item("VALOR_UNITARIO").AsFloat(), 43.0 / 1000, 1e-6) << "the form does not, without DIF (+)";
    });
}

} // namespace
