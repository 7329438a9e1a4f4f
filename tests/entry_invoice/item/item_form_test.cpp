// The item form on demo invoice 1 (a purchase of company 1 in Santa Catarina
// from a Simples Nacional supplier of Paraná): a material with entry-tax
// rules gets its CFOP, codes, rates and credits; one without gets the
// missing-rule dialog and locked fields; quantity x price - discount gives the
// goods value; the unit cost follows the complement chain; the item is saved.
#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"
#include "entry_invoice/item/regras_imposto_dialogos.h"
#include "entry_invoice/record/itens_nota.h"
#include "entry_invoice/record/nota_entrada.h"
#include "entry_invoice/tax_rules/calculo_item.h"
#include "forms/pesquisa_global.h"

#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

namespace {

using namespace ne;
using namespace ne::entry_invoice;
using ui::testing::ClickButton;
using ui::testing::Find;
using ui::testing::TypeInto;
using ui::testing::WhileModal;

class ItemForm : public ::testing::Test {
protected:
    ItemForm()
    {
        ui::App();
        ui::App().OnException = [this](QObject*, const std::exception& error) {
            erros << QString::fromUtf8(error.what());
        };
        standIn.Conn().Session().company = 1;
        nota.EmpresaLista = 1;
    }
    ~ItemForm() override
    {
        if (form)
            form->Free();
        ui::App().OnException = nullptr;
    }

    // The invoice as the workbench lists it, standing on `sequencial`.
    void AbreNota(double sequencial, IDetalheDoItem* detalheDaNota = nullptr)
    {
        data::Query& q = *nota.Q_Nota_Entrada;
        q.ParamByName(u"CODIGO_EMPRESA").SetAsFloat(1);
        for (const char* estado :
             {"ABERTA", "DIVERGENTE", "ADVERTENCIA", "CANCELADA", "DENEGADA", "FECHADA", "AG_ANALISE", "ANALISADO"})
            q.ParamByName(QString::fromLatin1(estado)).SetAsString(QStringLiteral("S"));
        q.ParamByName(u"CHAVE").SetAsFloat(0);
        q.ParamByName(u"ELIMINAR_FILTRO_DATA").SetAsInteger(1);
        q.ParamByName(u"DATA_INICIAL").SetAsDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        q.ParamByName(u"DATA_FINAL").SetAsDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        q.ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetDataType(data::ftFloat);
        q.Open();
        ASSERT_TRUE(q.Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), sequencial));
        itens.Abre(sequencial);
        form = ui::Form::Create<TF_Nota_Entrada_Detalhe_Item_Novo>(nullptr, nota,
                                                                   detalheDaNota ? *detalheDaNota : detalhe);
    }

    QVariant Scalar(const QString& sql)
    {
        data::Params none;
        const std::vector<QVariant> row = standIn.Db().SelectRow(sql, none);
        return row.empty() ? QVariant() : row.front();
    }
    void Exec(const QString& sql) { standIn.Db().ExecSQL(sql); }
    data::Field& Item(const char* campo) { return itens.Q_Item_Entrada->FieldByName(QString::fromLatin1(campo)); }
    template <class T = QWidget>
    T* Controle(const char* nome)
    {
        return Find<T>(form, QString::fromLatin1(nome));
    }

    test::StandInDb standIn;
    ui::testing::ScriptedDialogs dialogs;
    NotaEntrada nota;
    ItensNotaEntrada itens;
    DetalheDoItemSemFormulario detalhe;
    TF_Nota_Entrada_Detalhe_Item_Novo* form = nullptr;
    QStringList erros;
};

TEST_F(ItemForm, MaterialWithRulesFillsCodesRatesAndCreditsAndSaves)
{
    AbreNota(1);
    EXPECT_TRUE(core::Road<IFabricaEditorItem>::Available()) << "the detail form finds the item form";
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
        // 108 less the credits of IPI 5.40, ICMS 12 % of the reduced 63.00 = 7.56,
        // PIS 1.78 and COFINS 8.21, over 10 units.
        EXPECT_NEAR(Item("VALOR_UNITARIO").AsFloat(), 8.505, 1e-9);
        ui::testing::Screenshot(form, QStringLiteral("item_form_rules"));
        ClickButton(form, "B_Grava");
    });
    form->NovoItem(*itens.Q_Item_Entrada);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1 "
                     "AND CODIGO_MATERIAL = 2001 AND CODIGO_NATUREZA_OPERACAO = '2102'").toInt(), 1);
    EXPECT_NEAR(Scalar("SELECT VALOR_UNITARIO FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1 "
                       "AND ID_PARAMETRO_IMP_ENT_ICMS = 2").toDouble(), 8.505, 1e-6);
}

TEST_F(ItemForm, MaterialWithoutRulesShowsTheDialogAndLocksTheRuleFields)
{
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
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA WHERE CODIGO_MATERIAL = 3001").toInt(), 0);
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
        "VALUES (%1, 102, 1, %2, '1', TRUNC(SYSDATE) - 3, TRUNC(SYSDATE) - 3, %3, 0, 0, 0, 'A', 1, 1, %4, %5, 'M')");
    Exec(nota.arg(50).arg(777).arg(1000).arg(QStringLiteral("NULL"), QStringLiteral("NULL")));
    Exec(nota.arg(51).arg(778).arg(200).arg(QStringLiteral("777"), QStringLiteral("'1'")));
    const QString item = QStringLiteral(
        "INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
        "QUANTIDADE_UND, VALOR_MERCADORIA, VALOR_TOTAL) VALUES (%1, %2, 2001, %3, %4, %4)");
    Exec(item.arg(500).arg(50).arg(10).arg(1000));
    Exec(item.arg(510).arg(51).arg(0).arg(200));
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

TEST_F(ItemForm, CodeSearchesOfferTheCfopCreditsAndFillBothPisCofinsCodes)
{
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL"));
    AbreNota(1);
    WhileModal([&] {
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
        dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
        form->Close();
    });
    form->NovoItem(*itens.Q_Item_Entrada);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

} // namespace
