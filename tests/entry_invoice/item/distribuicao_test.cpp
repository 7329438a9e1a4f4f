// The lower tabs of the item form on demo invoice 1: an item distributed over
// three cost objects through the row dialog and by an apportionment table,
// a deletion that gives back its own trip expense and, failing, leaves
// everything; batches that do not add up to the item refused on closing; an
// asset item with its 48 CIAP parcels and its assets kept by key.
#include "entry_invoice/item/despesa_viagem.h"
#include "entry_invoice/item/distribuicao_financeira.h"
#include "entry_invoice/item/lote_validade.h"
#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"
#include "entry_invoice/item/objeto_custo_detalhe.h"
#include "entry_invoice/item/objeto_custo_viagem.h"
#include "entry_invoice/item/patrimonio_item.h"
#include "entry_invoice/record/itens_nota.h"
#include "entry_invoice/record/nota_entrada.h"
#include "forms/pesquisa_global.h"

#include "platform/data/database.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "platform/util/abort.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"
#include "item_fixture.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>

namespace {

using namespace ne;
using namespace ne::entry_invoice;
using ui::testing::ClickButton;
using ui::testing::TypeInto;
using ui::testing::WhileModal;
using LinhaDialogo = TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo;
using ViagemDialogo = TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem;
using DespesasDialogo = TF_Nota_Entrada_Detalhe_Item_Despesa_Novo;

class ItemTabs : public item_tests::ItemFormFixture {
protected:
    ItemTabs()
    {
        // The session's user is the demo employee, who may charge the demo cost objects.
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
        Exec(QStringLiteral("UPDATE VORNA_RH.FUNCIONARIO SET USERNAME = USER WHERE CODIGO_FUNCIONARIO = 1"));
    }

    // An item of invoice 1 stored as the form saves one: 10 units at 30.00.
    void InsereItem(int sequencial, int material, int almoxarifado, const char* extra = "")
    {
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                            "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE, QUANTIDADE_CONVERSAO, QUANTIDADE_UND, "
                            "CODIGO_UNIDADE_MEDIDA, UNIDADE_ENTRADA, VALOR_UNITARIO_ITEM, VALOR_MERCADORIA, "
                            "VALOR_TOTAL, VALOR_UNITARIO, CODIGO_EMPRESA%1) VALUES (:ITEM, 1, :MATERIAL, :ALMOXARIFADO, 10, "
                            "10, 10, 'UN', 'UN', 30, 300, 300, 30, 1%2)")
                 .arg(*extra ? QStringLiteral(", UTILIZA_LOTE_VALIDADE") : QString(),
                      *extra ? QStringLiteral(", :LOTE") : QString()),
             *extra ? ne::test::Valores({{"ITEM", sequencial},
                                         {"MATERIAL", material},
                                         {"ALMOXARIFADO", almoxarifado},
                                         {"LOTE", QString::fromLatin1(extra)}})
                    : ne::test::Valores({{"ITEM", sequencial}, {"MATERIAL", material}, {"ALMOXARIFADO", almoxarifado}}));
    }
    // The demo invoices' category, with what the test needs of it (a SET list).
    void Categoria(const char* ajustes)
    {
        Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET %1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1")
                 .arg(QString::fromLatin1(ajustes)));
    }
    // The item form on `item` of invoice 1 at its tab `aba` while `passos`
    // run (they close it); the item's datasets are the detail form's again after.
    void NaAba(double item, ui::TabSheet* TF_Nota_Entrada_Detalhe_Item_Novo::*aba, const std::function<void()>& passos)
    {
        AbreItem(item);
        WhileModal([&] {
            form->PageControl1->SetActivePage(form->*aba);
            passos();
        });
        form->AlteraItem(*itens.Q_Item_Entrada);
    }
    // The invoice as the workbench lists it, and the item form on `item`.
    void AbreItem(double item)
    {
        if (form) {
            itens.Abre(1);
            ASSERT_TRUE(itens.Q_Item_Entrada->Locate(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA"), item));
            return;
        }
        ASSERT_TRUE(ListaNota(1));
        ASSERT_TRUE(itens.Q_Item_Entrada->Locate(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA"), item));
        form = ui::Form::Create<TF_Nota_Entrada_Detalhe_Item_Novo>(nullptr, nota, detalhe);
    }
    static ui::Form* Modal() { return dynamic_cast<ui::Form*>(QApplication::activeModalWidget()); }
    // `passos` on the dialog that the item form's `botao` opens, which must be a `Dialogo`.
    template <class Dialogo>
    void NoDialogo(const char* botao, std::function<void(Dialogo*)> passos)
    {
        WhileModal([passos = std::move(passos)] {
            auto* dialogo = dynamic_cast<Dialogo*>(Modal());
            ASSERT_NE(dialogo, nullptr);
            passos(dialogo);
        });
        ClickButton(form, botao);
    }
    int LinhasDaNota()
    {
        return Scalar("SELECT COUNT(*) FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1").toInt();
    }

    // One row through the dialog: the value (or the proposed remainder), the
    // account and the cost object.
    void AdicionaLinha(const char* valor, const char* conta, const char* objeto)
    {
        NoDialogo<LinhaDialogo>("b_add_obj_custo_empenho", [=](auto* dialogo) {
            if (valor)
                dialogo->MainTable->FieldByName(u"VALOR").SetValue(QString::fromLatin1(valor).toDouble());
            TypeInto(dialogo, "DBEdit2", conta);
            TypeInto(dialogo, "DBEdit1", objeto);
            ClickButton(dialogo, "B_Grava");
        });
    }

};

TEST_F(ItemTabs, AnItemIsDistributedOverThreeCostObjectsUpToItsBalance)
{
    // Raw material may also go to shipping and to the compressors, which
    // this user may charge.
    Exec(QStringLiteral("INSERT INTO VORNA_GER.EMPENHO_CONTA (CODIGO_EMPENHO, CODIGO_EMPRESA, CODIGO_OBJETO_CUSTO) VALUES (1, 1, 30)"));
    Exec(QStringLiteral("INSERT INTO VORNA_GER.EMPENHO_CONTA (CODIGO_EMPENHO, CODIGO_EMPRESA, CODIGO_OBJETO_CUSTO) VALUES (1, 1, 50)"));
    Exec(QStringLiteral("INSERT INTO VORNA_GER.OBJETO_CUSTO_FUNCIONARIO (CODIGO_OBJETO_CUSTO, CODIGO_FUNCIONARIO) VALUES (50, 1)"));
    Categoria("OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1");
    InsereItem(50, 1001, 1);
    NaAba(50, &TF_Nota_Entrada_Detalhe_Item_Novo::tsDistribuicao, [&] {
        AdicionaLinha("100", "1", "10");
        AdicionaLinha("120", "1", "20");
        // One cent above what is left is refused, as is the cost object of a
        // written-off machine; nothing is stored until the row is right.
        NoDialogo<LinhaDialogo>("b_add_obj_custo_empenho", [&](auto* dialogo) {
            EXPECT_DOUBLE_EQ(dialogo->MainTable->FieldByName(u"VALOR").AsFloat(), 80) << "the remainder is proposed";
            dialogo->MainTable->FieldByName(u"VALOR").SetValue(80.01);
            TypeInto(dialogo, "DBEdit2", "1");
            TypeInto(dialogo, "DBEdit1", "50");
            dialogs.Expect(QStringLiteral("Valor maior que saldo a ser Distribuído!"));
            ClickButton(dialogo, "B_Grava");
            dialogo->MainTable->FieldByName(u"VALOR").SetValue(80);
            dialogs.Expect(QStringLiteral("O Objeto de Custo informado está vinculado a um Bem que já foi baixado."));
            ClickButton(dialogo, "B_Grava");
            dialogo->MainTable->FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(30);
            dialogo->MainTable->FieldByName(u"VALOR").SetValue(80);
            ClickButton(dialogo, "B_Grava");
        });
        ui::testing::Screenshot(form, QStringLiteral("item_distribution"));
        EXPECT_FALSE(form->DBEdit1->isEnabled()) << "the material stays while rows exist";
        dialogs.Expect(QStringLiteral("Não há mais Saldo a ser Distribuído!!!"));
        ClickButton(form, "b_add_obj_custo_empenho");
        form->Close();
    });
    SemErros();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1 "
                     "AND CODIGO_MATERIAL = 1001 AND CODIGO_ALMOXARIFADO = 1").toInt(), 3);
    for (auto [objeto, valor] : {std::pair{10, 100.0}, {20, 120.0}, {30, 80.0}})
        EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT VALOR FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE "
                                               "CODIGO_OBJETO_CUSTO = :OBJETO AND SEQUENCIAL_ITEM_ENTRADA = 50"),
                                ne::test::Valores({{"OBJETO", objeto}}))
                             .toDouble(),
                         valor)
            << objeto;
}

TEST_F(ItemTabs, AnApportionmentTableSplitsWhatIsLeftWithTheRemainderOnTheLastShare)
{
    Categoria("OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1");
    // Three thirds of 100.01 make 33.34 + 33.34 + 33.33.
    Exec(QStringLiteral("INSERT INTO VORNA_GER.TABELA_RATEIO (ID_TABELA_RATEIO, DESCRICAO) VALUES (9, 'TERÇOS')"));
    for (auto [id, objeto] : {std::pair{91, 10}, {92, 20}, {93, 30}})
        Exec(QStringLiteral("INSERT INTO VORNA_GER.TABELA_RATEIO_ITEM (ID_TABELA_RATEIO_ITEM, ID_TABELA_RATEIO, "
                            "CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, PERCENTUAL) VALUES (:ID, 9, 1, :OBJETO, 33.3333)"),
             ne::test::Valores({{"ID", id}, {"OBJETO", objeto}}));
    Exec(QStringLiteral("UPDATE VORNA_GER.TABELA_RATEIO_ITEM SET PERCENTUAL = 33.3334 WHERE ID_TABELA_RATEIO_ITEM = 93"));
    InsereItem(50, 1001, 1);
    Exec(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET VALOR_TOTAL = 100.01, VALOR_MERCADORIA = 100.01, "
                        "QUANTIDADE_CONVERSAO = 1, QUANTIDADE_UND = 1, VALOR_UNITARIO_ITEM = 100.01 "
                        "WHERE SEQUENCIAL_ITEM_ENTRADA = 50"));
    NaAba(50, &TF_Nota_Entrada_Detalhe_Item_Novo::tsDistribuicao, [&] {
        TypeInto(form, "Edit2", "9");
        form->Distribuicao->Edit2Exit();
        EXPECT_EQ(form->Distribuicao->Label29->Caption(), QStringLiteral("TERÇOS"));
        dialogs.Expect(QStringLiteral("Deseja incluir a Distribuição Financeira com base na Tabela TERÇOS?"), ui::mrYes);
        ClickButton(form, "SpeedButton2");
        EXPECT_EQ(form->Distribuicao->Q_Objeto_Custo_Empenho->RecordCount(), 3);
        EXPECT_EQ(form->Distribuicao->AADistribuir(), Decimal());
        form->Close();
    });
    SemErros();
    EXPECT_NEAR(Scalar("SELECT SUM(VALOR) FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1")
                    .toDouble(),
                100.01, 1e-9);
    EXPECT_NEAR(Scalar("SELECT VALOR FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE CODIGO_OBJETO_CUSTO = 30").toDouble(),
                33.33, 1e-9);
}

TEST_F(ItemTabs, DeletingARowReleasesItsOwnTripExpenseAndAFailedDeletionLeavesEverything)
{
    Categoria("OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1");
    InsereItem(50, 1001, 1);
    for (auto [linha, objeto, valor] : {std::tuple{701, 10, 250}, {702, 30, 50}})
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, "
                            "SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, "
                            "CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR) VALUES (:LINHA, 50, 1, 1001, 1, 1, :OBJETO, :VALOR)"),
             ne::test::Valores({{"LINHA", linha}, {"OBJETO", objeto}, {"VALOR", valor}}));
    Exec(QStringLiteral("UPDATE VORNA_FIS.CTE_VIAGEM_DESPESA SET ID_OBJETO_CUSTO_ITEM_ENTRADA = 700 + ID_CTE_VIAGEM_DESPESA"));
    NaAba(50, &TF_Nota_Entrada_Detalhe_Item_Novo::tsDistribuicao, [&] {
        ASSERT_TRUE(form->Distribuicao->Q_Objeto_Custo_Empenho->Locate(QStringLiteral("ID_OBJETO_CUSTO_ITEM_ENTRADA"), 701));
        dialogs.Expect(QStringLiteral("Deseja excluir registro?"), ui::mrYes);
        ClickButton(form, "b_exc_obj_custo_empenho");
        // The expense of the row that took its place stays linked.
        EXPECT_TRUE(Scalar("SELECT ID_OBJETO_CUSTO_ITEM_ENTRADA FROM VORNA_FIS.CTE_VIAGEM_DESPESA "
                           "WHERE ID_CTE_VIAGEM_DESPESA = 1").isNull());
        EXPECT_EQ(Scalar("SELECT ID_OBJETO_CUSTO_ITEM_ENTRADA FROM VORNA_FIS.CTE_VIAGEM_DESPESA "
                         "WHERE ID_CTE_VIAGEM_DESPESA = 2").toInt(), 702);

        // A release that fails takes the deletion back with it.
        Exec(QStringLiteral("DROP TABLE VORNA_FIS.CTE_VIAGEM_DESPESA"));
        dialogs.Expect(QStringLiteral("Deseja excluir registro?"), ui::mrYes);
        ClickButton(form, "b_exc_obj_custo_empenho");
        dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
        form->Close();
    });
    EXPECT_EQ(erros.size(), 1) << "the failed release reaches the error dialog";
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = 702")
                  .toInt(),
              1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = 701")
                  .toInt(),
              0);
}

TEST_F(ItemTabs, MarkedTripExpensesBecomeRowsOfTheItemWithTheAmountsTyped)
{
    Categoria("OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1");
    InsereItem(50, 1001, 1);
    NaAba(50, &TF_Nota_Entrada_Detalhe_Item_Novo::tsDistribuicao, [&] {
        NoDialogo<DespesasDialogo>("btnDespesa", [&](auto* picker) {
            data::Query& despesas = *picker->Q_ViagemDespesa;
            ASSERT_EQ(despesas.RecordCount(), 2) << "the supplier's two open expenses of trip 71";
            ClickButton(picker, "btnMarcarTodosImportar");
            EXPECT_EQ(picker->lblTotal->Caption(), QStringLiteral("00.000.330,00"));
            // The second expense goes to the item with 60.00 of its 80.00.
            ASSERT_TRUE(despesas.Locate(QStringLiteral("ID_CTE_VIAGEM_DESPESA"), 2));
            despesas.Edit();
            despesas.FieldByName(u"DESPESA_VALOR").SetValue(60);
            despesas.Post();
            EXPECT_EQ(picker->lblTotal->Caption(), QStringLiteral("00.000.310,00"));
            ui::testing::Screenshot(picker, QStringLiteral("item_trip_expenses"));
            ClickButton(picker, "btnGravar");
        });
        EXPECT_EQ(form->Distribuicao->Q_Objeto_Custo_Empenho->RecordCount(), 2);
        form->Close();
    });
    SemErros();
    EXPECT_DOUBLE_EQ(Scalar("SELECT O.VALOR FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA O JOIN VORNA_FIS.CTE_VIAGEM_DESPESA D "
                            "ON D.ID_OBJETO_CUSTO_ITEM_ENTRADA = O.ID_OBJETO_CUSTO_ITEM_ENTRADA "
                            "WHERE D.ID_CTE_VIAGEM_DESPESA = 2").toDouble(),
                     60);
    EXPECT_DOUBLE_EQ(Scalar("SELECT DESPESA_VALOR FROM VORNA_FIS.CTE_VIAGEM_DESPESA WHERE ID_CTE_VIAGEM_DESPESA = 2")
                         .toDouble(),
                     80)
        << "the expense keeps its own amount";
    EXPECT_EQ(Scalar("SELECT O.CODIGO_EMPENHO FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA O JOIN VORNA_FIS.CTE_VIAGEM_DESPESA D "
                     "ON D.ID_OBJETO_CUSTO_ITEM_ENTRADA = O.ID_OBJETO_CUSTO_ITEM_ENTRADA "
                     "WHERE D.ID_CTE_VIAGEM_DESPESA = 1").toInt(),
              1)
        << "the commitment of the expense's ledger account";
}

TEST_F(ItemTabs, ATripRowTakesTheVehiclesCostObjectAndTheAccountsCommissionRule)
{
    Categoria("OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1, UTILIZA_DESPESA_VIAGEM = 1");
    Exec(QStringLiteral("INSERT INTO VORNA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_CTE, ID_CTE_VIAGEM) VALUES (9401, 1, 9401, 71)"));
    InsereItem(50, 1001, 1);
    NaAba(50, &TF_Nota_Entrada_Detalhe_Item_Novo::tsDistribuicao, [&] {
        NoDialogo<ViagemDialogo>("b_add_obj_custo_empenho", [&](auto* viagem) {
            data::Query& linha = *viagem->MainTable;
            linha.FieldByName(u"VALOR").SetValue(120);
            linha.FieldByName(u"ID_VIAGEM").SetValue(72);
            dialogs.Expect(QStringLiteral("Atenção! Viagem 72 está fechada,  por favor verifique!"));
            EXPECT_THROW(viagem->dbeIdViagemExit(), ne::EAbort) << "the exit is refused";
            EXPECT_TRUE(linha.FieldByName(u"ID_VIAGEM").IsNull());
            linha.FieldByName(u"ID_VIAGEM").Clear();
            // The open trips, with who issued them, the truck, its driver and the CT-e they carry.
            if (!forms::F_PesquisaGlobal5)
                ui::Form::CreateForm(forms::F_PesquisaGlobal5, nullptr);
            QTimer::singleShot(50, [] {
                forms::TF_PesquisaGlobal5& lista = *forms::F_PesquisaGlobal5;
                ASSERT_TRUE(lista.isVisible());
                data::Query& viagens = *lista.Query;
                EXPECT_FALSE(viagens.Locate(QStringLiteral("Código"), 72.0)) << "a closed trip is not offered";
                ASSERT_TRUE(viagens.Locate(QStringLiteral("Código"), 71.0));
                EXPECT_EQ(viagens.FieldByName(u"Emitente").AsString(), QStringLiteral("Agropecuária Campo Verde Ltda"));
                EXPECT_EQ(viagens.FieldByName(u"Motorista").AsString(), QStringLiteral("USUÁRIO DE DEMONSTRAÇÃO"));
                EXPECT_EQ(viagens.FieldByName(u"Qtde CT-e").AsInteger(), 1);
                ui::testing::Screenshot(&lista, QStringLiteral("item_trip_search"));
                ClickButton(&lista, QStringLiteral("B_OK"));
            });
            ClickButton(viagem, "btnViagem");
            EXPECT_EQ(linha.FieldByName(u"ID_VIAGEM").AsInteger(), 71);
            EXPECT_TRUE(viagem->lblViagem->Caption().startsWith(QStringLiteral("Emissão: 02/12/2026")));
            linha.FieldByName(u"CODIGO_BEM").SetValue(501);
            viagem->DBEdit4Exit();
            linha.FieldByName(u"CODIGO_EMPENHO").SetValue(2);
            viagem->DBEdit2Exit();
            EXPECT_EQ(linha.FieldByName(u"VIAGEM_DESCONTAR_COMISSAO").AsInteger(), 1)
                << "an account listed for the driver's commission";
            EXPECT_EQ(linha.FieldByName(u"CODIGO_OBJETO_CUSTO").AsInteger(), 20) << "the truck's cost object";
            ui::testing::Screenshot(viagem, QStringLiteral("item_distribution_trip"));
            ClickButton(viagem, "B_Grava");
        });
        // A stored trip row is shown, not changed.
        NoDialogo<ViagemDialogo>("b_modify_obj_custo_empenho", [&](auto* viagem) {
            EXPECT_FALSE(viagem->B_Grava->isVisible());
            EXPECT_FALSE(viagem->DBEdit3->isEnabled());
            viagem->Close();
        });
        form->Close();
    });
    SemErros();
    const std::vector<QVariant> linha = standIn.Db().SelectRow(
        QStringLiteral("SELECT ID_VIAGEM, ID_BEM, CODIGO_OBJETO_CUSTO, VIAGEM_DESCONTAR_COMISSAO, VALOR "
                       "FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 50"),
        *std::make_unique<data::Params>());
    ASSERT_EQ(linha.size(), 5u);
    EXPECT_EQ(linha[0].toInt(), 71);
    EXPECT_EQ(linha[1].toInt(), 501);
    EXPECT_EQ(linha[2].toInt(), 20);
    EXPECT_EQ(linha[3].toInt(), 1);
    EXPECT_DOUBLE_EQ(linha[4].toDouble(), 120);
}

TEST_F(ItemTabs, BatchesThatDoNotAddUpToTheItemKeepTheFormOpen)
{
    InsereItem(51, 3001, 1, "S");
    AbreItem(51);
    const QDateTime validade = QDateTime(QDate::currentDate().addYears(1), QTime(0, 0));
    WhileModal([&] {
        form->PageControl1->SetActivePage(form->tsLoteValidade);
        ASSERT_TRUE(form->tsLoteValidade->TabVisible());
        LotesValidadeItem& lotes = *form->Lotes;
        lotes.ClickAdiciona = true;
        lotes.AdicionaProduto(QStringLiteral("3001-1"));
        ASSERT_EQ(lotes.Q_LoteValidade->RecordCount(), 1) << "stored at once with quantity 0";
        ClickButton(form, "b_ModificaLote");
        data::Query& lote = *lotes.Q_LoteValidade;
        lote.FieldByName(u"QUANTIDADE").SetValue(6);
        lote.FieldByName(u"NUMERO_LOTE_FABRICA").SetValue(QStringLiteral("F-2291"));
        // The refusal takes the grid to the validity column, once: going
        // there is no exit of the factory number's column.
        ui::DBGrid& grade = *lotes.DBGrid2;
        grade.SetSelectedColumn(*grade.Column(QStringLiteral("NUMERO_LOTE_FABRICA")));
        dialogs.Expect(QStringLiteral("Data de Validade não pode ser nula!"));
        lote.Post();
        EXPECT_EQ(lote.State(), data::dsEdit);
        EXPECT_EQ(grade.SelectedColumn()->FieldName(), QStringLiteral("DATA_VALIDADE"));
        lote.FieldByName(u"DATA_VALIDADE").SetValue(validade);
        // Leaving the validity column of the complete row stores it.
        grade.SetSelectedColumn(*grade.Column(QStringLiteral("QUANTIDADE")));
        EXPECT_EQ(lote.State(), data::dsBrowse);
        EXPECT_DOUBLE_EQ(Scalar("SELECT QUANTIDADE FROM VORNA_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = 51")
                             .toDouble(),
                         6);
        dialogs.Expect(QStringLiteral("Quantidade da Nota divergente da Quantidade do Lote!"));
        EXPECT_FALSE(form->PodeFechar()) << "6 of 10 units in batches";
        lote.Edit();
        lote.FieldByName(u"QUANTIDADE").SetValue(10);
        lote.Post();
        EXPECT_EQ(lotes.Total(), Decimal(10));
        ui::testing::Screenshot(form, QStringLiteral("item_batches"));
        dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
        form->Close();
    });
    form->AlteraItem(*itens.Q_Item_Entrada);
    SemErros();
    EXPECT_DOUBLE_EQ(Scalar("SELECT SUM(QUANTIDADE) FROM VORNA_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = 51")
                         .toDouble(),
                     10);
}

TEST_F(ItemTabs, AnAssetItemGetsItsFortyEightCiapParcelsAndKeepsItsAssetsOnTheNextSave)
{
    Categoria("CONTROLE_PATRIMONIAL = 1, OPERACAO_CONTROLE_PATRIMONIAL = 'A'");
    InsereItem(52, 2001, 2);
    Exec(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET QUANTIDADE_UND = 2, QUANTIDADE_CONVERSAO = 2, CODIGO_BEM_INICIAL = 501, "
                        "VALOR_UNITARIO_ITEM = 1000, VALOR_UNITARIO = 900 "
                        "WHERE SEQUENCIAL_ITEM_ENTRADA = 52"));
    NaAba(52, &TF_Nota_Entrada_Detalhe_Item_Novo::TabSheet1, [&] {
        PatrimonioItem& patrimonio = *form->Patrimonio;
        EXPECT_EQ(patrimonio.pcLocalizacao->ActivePage(), patrimonio.tsObjetoCusto) << "where the new assets stand";
        TypeInto(form, "DBEdit21", "SERRA DE CARCAÇA");
        // Land does not depreciate; a machine does, at its category's rate.
        TypeInto(form, "DBEdit22", "2");
        TypeInto(form, "DBEdit25", "");
        EXPECT_FALSE(patrimonio.TabSheet4->TabVisible());
        ui::testing::ReplaceText(form, "DBEdit22", "1");
        TypeInto(form, "DBEdit25", "");
        EXPECT_TRUE(patrimonio.TabSheet4->TabVisible());
        EXPECT_FALSE(patrimonio.DBEdit31->isEnabled());
        EXPECT_DOUBLE_EQ(form->MainTable->FieldByName(u"VIDA_UTIL_BEM").AsFloat(), 8) << "12.5 % a year";
        patrimonio.pcLocalizacao->SetActivePage(patrimonio.tsLocalizacaoGeral);
        ClickButton(form, "cbGerarCIAP");
        TypeInto(form, "DBValorCredito", "100");
        TypeInto(form, "DBEdit28", "");
        EXPECT_EQ(form->MainTable->FieldByName(u"NUMERO_PARCELA_CIAP_BEM").AsInteger(), 48);
        EXPECT_DOUBLE_EQ(form->MainTable->FieldByName(u"VALOR_ORIGINAL_CIAP_BEM").AsFloat(), 100);
        ClickButton(form, "bGerarParcelas");
        ClickButton(form, "B_Grava");
    });
    SemErros();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA = 52").toInt(), 48);
    EXPECT_NEAR(Scalar("SELECT SUM(VALOR) FROM VORNA_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA = 52")
                    .toDouble(),
                100, 1e-9);
    EXPECT_NEAR(Scalar("SELECT VALOR FROM VORNA_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA = 52 "
                       "AND NUMERO_PARCELA = 1").toDouble(),
                2.0833, 1e-9);
    // Code 501 is the demo truck's: the assets take the next free codes.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA = 52 "
                     "AND DESCRICAO = 'SERRA DE CARCAÇA' AND CODIGO_BEM > 502").toInt(), 2);
    const QVariant ids = Scalar("SELECT SUM(ID_BEM) FROM VORNA_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA = 52");

    // Saved again, every asset takes the new data and keeps its key; a parcel
    // gone is caught before anything is written. Each unit takes its serial
    // number; the units are the item's, the grid neither adds nor drops one.
    NaAba(52, &TF_Nota_Entrada_Detalhe_Item_Novo::TabSheet1, [&] {
        PatrimonioItem& patrimonio = *form->Patrimonio;
        ASSERT_FALSE(patrimonio.DBEdit34->isEnabled()) << "the first code stays once given";
        EXPECT_EQ(patrimonio.pcLocalizacao->ActivePage(), patrimonio.tsObjetoCusto) << "each show opens there again";
        EXPECT_TRUE(patrimonio.TabSheet4->TabVisible()) << "the item depreciates as its category said";
        form->MainTable->FieldByName(u"DESCRICAO_BEM").SetValue(QStringLiteral("SERRA FITA"));
        TypeInto(form, "DBMemo2", "LINHA 2");
        patrimonio.pcPatrimonio->SetActivePage(patrimonio.tsCiap);
        EXPECT_EQ(patrimonio.cxgCiap->CellText(0, QStringLiteral("ANO")),
                  nota.Q_Nota_Entrada->FieldByName(u"DATA_ENTRADA").AsDateTime().date().toString(QStringLiteral("yyyy")))
            << "parcels month by month from the entry";
        patrimonio.pcPatrimonio->SetActivePage(patrimonio.tsSeriePlaca);
        data::Query& unidades = *patrimonio.Q_SeriePlaca;
        ASSERT_EQ(unidades.RecordCount(), 2);
        unidades.Edit();
        unidades.FieldByName(u"NUMERO_SERIE").SetValue(QStringLiteral("SF-0001"));
        unidades.Post();
        unidades.Append();
        unidades.Delete();
        EXPECT_EQ(unidades.State(), data::dsBrowse);
        EXPECT_EQ(unidades.RecordCount(), 2);
        Exec(QStringLiteral("DELETE FROM VORNA_MAT.ITEM_ENTRADA_BEM_CIAP WHERE NUMERO_PARCELA = 48"));
        dialogs.Expect(QStringLiteral("A quantidade de parcelas do CIAP não confere com o número de parcelas informado."));
        ClickButton(form, "B_Grava");
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_FIS.BEM WHERE DESCRICAO = 'SERRA FITA'").toInt(), 0);
        ClickButton(form, "bGerarParcelas");
        ui::testing::Screenshot(form, QStringLiteral("item_asset_units"));
        ClickButton(form, "B_Grava");
    });
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA = 52 AND DESCRICAO = 'SERRA FITA' "
                     "AND COMPLEMENTO = 'LINHA 2'").toInt(),
              2);
    EXPECT_EQ(Scalar("SELECT SUM(ID_BEM) FROM VORNA_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA = 52"), ids);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA_BEM WHERE SEQUENCIAL_ITEM_ENTRADA = 52 "
                     "AND NUMERO_SERIE = 'SF-0001' AND ID_BEM IS NOT NULL").toInt(),
              1);
}

TEST_F(ItemTabs, ADirectApplicationNamesAMaintenanceOrderOfTheInvoicesPurchaseOrders)
{
    // The category demands an industrial-maintenance order on direct
    // application; purchase order 017, delivered on invoice 1, came from a
    // request for order 7001.
    Categoria("OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1, EXIGE_OS_MNT_APLICACAO_DIRETA = 1, ID_TIPO_MOVIMENTACAO = 1");
    Exec(QStringLiteral("UPDATE VORNA_MAT.ORDEM_COMPRA SET ANO_PROCESSO = 2026, NUMERO_PROCESSO = 5 "
                        "WHERE ANO_ORDEM_COMPRA = 2026 AND NUMERO_ORDEM_COMPRA = 17"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.SOLICITACAO_COMPRA SET NUMERO_PROCESSO = 5"));
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.ORDEM_COMPRA_ENTREGUE (ID_ORDEM_COMPRA_ENTREGUE, SEQUENCIAL_NOTA_ENTRADA, "
                        "ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (901, 1, 2026, 17)"));
    InsereItem(50, 1001, 1);
    NaAba(50, &TF_Nota_Entrada_Detalhe_Item_Novo::tsDistribuicao, [&] {
        EXPECT_TRUE(form->Distribuicao->cxGridDistribuicao->Column(QStringLiteral("NUM_OS_SERVICO"))->Visible());
        NoDialogo<LinhaDialogo>("b_add_obj_custo_empenho", [&](auto* dialogo) {
            data::Query& linha = *dialogo->MainTable;
            // A new row proposes the item's quantity and the purchase orders' service order.
            EXPECT_TRUE(dialogo->grpManutencaoIndustrial->isVisibleTo(dialogo));
            EXPECT_FALSE(dialogo->gpOrdemServicoFrotas->isVisibleTo(dialogo));
            EXPECT_EQ(linha.FieldByName(u"NUM_OS_MANUTENCAO_INDUSTRIAL").AsInteger(), 7001);
            EXPECT_DOUBLE_EQ(linha.FieldByName(u"QUANTIDADE_OS_MANUTENCAO").AsFloat(), 10);
            EXPECT_EQ(linha.FieldByName(u"DESC_ORDEM_SERVICO").AsString(), QStringLiteral("TROCA DOS ROLAMENTOS DA SERRA"));
            ui::testing::Screenshot(dialogo, QStringLiteral("item_distribution_service_order"));
            TypeInto(dialogo, "DBEdit2", "1");
            TypeInto(dialogo, "DBEdit1", "10");
            // An unknown order goes without a word; a closed one of another
            // purchase, and a quantity of 0, are refused on saving.
            auto digita = [&](const char* edit, const char* campo, const char* texto) {
                linha.FieldByName(QString::fromLatin1(campo)).Clear();
                TypeInto(dialogo, QString::fromLatin1(edit), QString::fromLatin1(texto));
            };
            digita("DBEditNROS", "NUM_OS_MANUTENCAO_INDUSTRIAL", "9999");
            TypeInto(dialogo, "DBEdit3", "");
            EXPECT_TRUE(linha.FieldByName(u"NUM_OS_MANUTENCAO_INDUSTRIAL").IsNull());
            dialogs.Expect(QStringLiteral("informada a ordem de serviço na distribuição financeira do item!"));
            ClickButton(dialogo, "B_Grava");
            digita("DBEditNROS", "NUM_OS_MANUTENCAO_INDUSTRIAL", "7002");
            dialogs.Expect(QStringLiteral("relacionado com as Orden(s) de Compra(s)"));
            ClickButton(dialogo, "B_Grava");
            digita("DBEditNROS", "NUM_OS_MANUTENCAO_INDUSTRIAL", "7001");
            digita("DBEditQTOS", "QUANTIDADE_OS_MANUTENCAO", "0");
            dialogs.Expect(QStringLiteral("quantidade executada da ordem de serviço"));
            ClickButton(dialogo, "B_Grava");
            digita("DBEditQTOS", "QUANTIDADE_OS_MANUTENCAO", "4");
            ClickButton(dialogo, "B_Grava");
        });
        form->Close();
    });
    SemErros();
    EXPECT_EQ(Scalar("SELECT NUM_OS_MANUTENCAO_INDUSTRIAL FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA "
                     "WHERE SEQUENCIAL_NOTA_ENTRADA = 1 AND QUANTIDADE_OS_MANUTENCAO = 4").toInt(),
              7001);
}

TEST_F(ItemTabs, UnderTheUnifiedChartTheAccountDecidesTheCostObject)
{
    // The cattle's group charges only its stock-expense account (commitment
    // 1, whose ledger account allows cost object 10 alone); fleet maintenance
    // is another account.
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET PLANO_CONTAS_UNIFICADO = 1"));
    Categoria("OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1");
    Exec(QStringLiteral("UPDATE VORNA_MAT.MATERIAL SET CODIGO_FAMILIA = 1, CODIGO_GRUPO = 1 WHERE CODIGO_MATERIAL = 1001"));
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.GRUPO_CONTA_CONTABIL (CODIGO_EMPRESA, CODIGO_FAMILIA, CODIGO_GRUPO, "
                        "CONTA_DESPESA_ESTOQUE) VALUES (1, 1, 1, 1)"));
    InsereItem(50, 1001, 1);
    NaAba(50, &TF_Nota_Entrada_Detalhe_Item_Novo::tsDistribuicao, [&] {
        NoDialogo<LinhaDialogo>("b_add_obj_custo_empenho", [&](auto* dialogo) {
            data::Query& linha = *dialogo->MainTable;
            dialogs.Expect(QStringLiteral("não estar marcada como visível para o módulo financeiro!"));
            TypeInto(dialogo, "DBEdit2", "2");
            TypeInto(dialogo, "DBEdit3", "");
            linha.FieldByName(u"CODIGO_EMPENHO").Clear();
            TypeInto(dialogo, "DBEdit2", "1");
            TypeInto(dialogo, "DBEdit3", "");
            EXPECT_EQ(linha.FieldByName(u"CODIGO_OBJETO_CUSTO").AsInteger(), 10);
            EXPECT_TRUE(dialogo->DBEdit1->ReadOnly());
            EXPECT_FALSE(dialogo->b_objeto_custo->Enabled());
            ClickButton(dialogo, "B_Grava");
        });
        // A row whose account lost its cost centre keeps no cost object.
        Exec(QStringLiteral("UPDATE VORNA_FIS.CONTA_CONTABIL SET POSSUI_CENTRO_CUSTO = 0 WHERE CODIGO_CONTA_CONTABIL = 2"));
        Exec(QStringLiteral("DELETE FROM VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO WHERE CODIGO_CONTA_CONTABIL = 2"));
        NoDialogo<LinhaDialogo>("b_modify_obj_custo_empenho", [&](auto* dialogo) {
            EXPECT_TRUE(dialogo->MainTable->FieldByName(u"CODIGO_OBJETO_CUSTO").IsNull());
            ClickButton(dialogo, "B_Grava");
        });
        form->Close();
    });
    SemErros();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1 "
                     "AND CODIGO_EMPENHO = 1 AND CODIGO_OBJETO_CUSTO IS NULL").toInt(),
              1);
}

TEST_F(ItemTabs, TheExpensePickerSearchesAColumnWithTheValueBound)
{
    Categoria("OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1");
    InsereItem(50, 1001, 1);
    NaAba(50, &TF_Nota_Entrada_Detalhe_Item_Novo::tsDistribuicao, [&] {
        NoDialogo<DespesasDialogo>("btnDespesa", [&](auto* picker) {
            data::Query& despesas = *picker->Q_ViagemDespesa;
            EXPECT_EQ(picker->ComboCampo->Text(), QStringLiteral("Cód. Veiculo"));
            auto procura = [&](const char* campo, const char* operador, const char* texto) {
                picker->ComboCampo->SetText(QString::fromUtf8(campo));
                picker->ComboBox2->SetText(QString::fromLatin1(operador));
                picker->edPesquisa->SetText(QString::fromUtf8(texto));
                ClickButton(picker, "btnLocalizar");
                return despesas.RecordCount();
            };
            const int todas = despesas.RecordCount();
            ASSERT_EQ(todas, 2);
            ClickButton(picker, "btnMarcarTodosImportar");
            EXPECT_EQ(procura("Viagem", "=", "71"), 2);
            EXPECT_EQ(picker->lblTotal->Caption(), QStringLiteral("00.000.000,00")) << "the marks went with the list";
            EXPECT_EQ(procura("Viagem", "<>", "71"), 0);
            EXPECT_EQ(procura("Valor Despesa", ">", "100"), 1);
            EXPECT_EQ(procura("Descrição Objeto Custo", "Contendo", "expe"), 1);
            EXPECT_EQ(procura("Descrição Conta", "Iniciado", "x' OR '1'='1"), 0) << "the text is a value, not SQL";
            dialogs.Expect(QStringLiteral("Valor Inválido!"));
            EXPECT_EQ(procura("Viagem", "=", "setenta"), 0) << "the list stays as it was";
            EXPECT_EQ(procura("Viagem", "=", ""), todas) << "an empty search gives the whole list back";
            ui::testing::Screenshot(picker, QStringLiteral("item_trip_expense_search"));
            picker->Close();
        });
        form->Close();
    });
    SemErros();
}

TEST_F(ItemTabs, AnAssetItemNamesItsBrandModelAggregateAndResponsible)
{
    Categoria("CONTROLE_PATRIMONIAL = 1, OPERACAO_CONTROLE_PATRIMONIAL = 'A'");
    // Brand 20 has a model of the same code as brand 10's saw.
    Exec(QStringLiteral("INSERT INTO VORNA_FIS.MARCA_BEM (ID_MARCA_BEM, CODIGO_MARCA_BEM, DESCRICAO) VALUES (2, '20', 'KOLBE')"));
    Exec(QStringLiteral("INSERT INTO VORNA_FIS.MODELO_BEM (ID_MODELO_BEM, CODIGO_MODELO_BEM, ID_MARCA_BEM, DESCRICAO) "
                        "VALUES (2, '100', 2, 'SERRA FITA K-400')"));
    InsereItem(52, 2001, 2);
    Exec(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET CODIGO_BEM_INICIAL = 601, VALOR_UNITARIO_ITEM = 1000, "
                        "VALOR_UNITARIO = 900, QUANTIDADE_UND = 1, QUANTIDADE_CONVERSAO = 1 WHERE SEQUENCIAL_ITEM_ENTRADA = 52"));
    NaAba(52, &TF_Nota_Entrada_Detalhe_Item_Novo::TabSheet1, [&] {
        TypeInto(form, "DBEdit21", "SERRA DE CARCAÇA");
        TypeInto(form, "DBEdit25", "20");
        TypeInto(form, "DBEdit24", "100");
        TypeInto(form, "DBEdit35", "501");
        TypeInto(form, "DBEdit33", "JOÃO DA MANUTENÇÃO");
        EXPECT_FALSE(form->Patrimonio->DBEdit23->isEnabled()) << "a new asset takes the cost object of where it stands";
        // Where it stands: a cost object typed takes its name, an inactive
        // one none; more units than the item brings are refused.
        PatrimonioItem& patrimonio = *form->Patrimonio;
        data::Query& locais = *patrimonio.Q_Localizacao_Bem;
        ClickButton(form, "b_AdicionaHistorico");
        locais.FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(40);
        EXPECT_TRUE(locais.FieldByName(u"DESCRICAO").IsNull());
        // The search offers the active cost objects only.
        if (!forms::F_PesquisaGlobal2)
            ui::Form::CreateForm(forms::F_PesquisaGlobal2, nullptr);
        QTimer::singleShot(50, [] {
            forms::TF_PesquisaGlobal2& lista = *forms::F_PesquisaGlobal2;
            ASSERT_TRUE(lista.isVisible());
            EXPECT_FALSE(lista.Query->Locate(QStringLiteral("Código"), 40.0));
            ASSERT_TRUE(lista.Query->Locate(QStringLiteral("Código"), 20.0));
            ClickButton(&lista, QStringLiteral("B_OK"));
        });
        patrimonio.cxGrid1CODIGO_OBJETO_CUSTOButtonClick();
        EXPECT_EQ(locais.FieldByName(u"CODIGO_OBJETO_CUSTO").AsInteger(), 20);
        EXPECT_EQ(locais.FieldByName(u"DESCRICAO").AsString(), QStringLiteral("MANUTENÇÃO"));
        locais.FieldByName(u"QUANTIDADE").SetValue(3);
        dialogs.Expect(QStringLiteral("A soma das quantidades não poderá ultrapassar a quantidade Compra do Item da Nota!"));
        locais.Post();
        locais.Edit();
        locais.FieldByName(u"QUANTIDADE").SetValue(1);
        locais.Post();
        EXPECT_EQ(patrimonio.qtde_objeto, Decimal(1));
        TypeInto(form, "DBEdit21", "");
        EXPECT_EQ(form->MainTable->FieldByName(u"ID_MODELO_BEM").AsInteger(), 2) << "the model of the item's brand";
        EXPECT_EQ(form->Patrimonio->DBText9->Caption(), QStringLiteral("SERRA FITA K-400"));
        EXPECT_EQ(form->Patrimonio->DBText12->Caption(), QStringLiteral("CAMINHÃO FRIGORÍFICO ABC-1234"));
        ui::testing::Screenshot(form, QStringLiteral("item_asset_lookups"));
        ClickButton(form, "B_Grava");
    });
    SemErros();
    const std::vector<QVariant> bem = [&] {
        data::Params none;
        return standIn.Db().SelectRow(QStringLiteral("SELECT ID_MARCA_BEM, ID_MODELO_BEM, ID_AGREGADO, RESPONSAVEL, "
                                                     "CODIGO_OBJETO_CUSTO FROM VORNA_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA = 52"),
                                      none);
    }();
    ASSERT_EQ(bem.size(), 5u);
    EXPECT_EQ(bem[0].toInt(), 2);
    EXPECT_EQ(bem[1].toInt(), 2);
    EXPECT_EQ(bem[2].toInt(), 501);
    EXPECT_EQ(bem[3].toString(), QStringLiteral("JOÃO DA MANUTENÇÃO"));
    EXPECT_EQ(bem[4].toInt(), 20);
    EXPECT_EQ(Scalar("SELECT CODIGO_MARCA_BEM FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 52").toString(),
              QStringLiteral("20"));
}

TEST_F(ItemTabs, ARowGoesToTheWarehouseThePhysicalReceptionCountedTheMaterialInto)
{
    // The reception of invoice 1's document counted the cattle into the
    // packaging store; the item enters the central store.
    Categoria("OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1");
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_DOCUMENTO, "
                        "NUMERO_NOTA_ENTRADA, SERIE, ID_ENTIDADE) VALUES (91, 1, 'N', 45871, '1', 102)"));
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
                        "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO) VALUES (91, 91, 1001, 2)"));
    InsereItem(50, 1001, 1);
    NaAba(50, &TF_Nota_Entrada_Detalhe_Item_Novo::tsDistribuicao, [&] {
        dialogs.Expect(QStringLiteral("O Almoxarifado: 1 - ALMOXARIFADO CENTRAL está Divergente do Almoxarifado 2 - "
                                      "EMBALAGENS Informado nos Itens da Nota: 45871 Série: 1 Emitida Dia: "));
        ClickButton(form, "b_add_obj_custo_empenho");
        // Received where the item goes, the row dialog opens.
        Exec(QStringLiteral("UPDATE VORNA_VEN.ITEM_RECEPCAO_PRODUTO SET CODIGO_ALMOXARIFADO = 1"));
        bool aberto = false;
        NoDialogo<LinhaDialogo>("b_add_obj_custo_empenho", [&](auto* dialogo) {
            aberto = true;
            dialogo->MainTable->Cancel();
            dialogo->Close();
        });
        EXPECT_TRUE(aberto);
        form->Close();
    });
    SemErros();
    EXPECT_EQ(LinhasDaNota(), 0);
}

TEST_F(ItemTabs, ARowNamesAFleetVehicleInUseOrAnIndustrialMachine)
{
    // The category asks for the equipment of each row.
    Categoria("OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1, INFORMAR_EQUIPAMENTO_ITEM = 1");
    InsereItem(50, 1001, 1);
    NaAba(50, &TF_Nota_Entrada_Detalhe_Item_Novo::tsDistribuicao, [&] {
        NoDialogo<LinhaDialogo>("b_add_obj_custo_empenho", [&](auto* dialogo) {
            data::Query& linha = *dialogo->MainTable;
            TypeInto(dialogo, "DBEdit2", "1");
            TypeInto(dialogo, "DBEdit3", "");
            const struct {
                int bem;
                const char* recusa;  // the refusal, or null when the asset is taken
                int objetoCusto;
            } casos[] = {
                {999, "ATENÇÃO: O Bem não foi localizado !", 0},
                {504, "ATENÇÃO: O Bem encontra-se Inativo no sistema. Verifique!", 0},  // the truck that no longer runs
                {502, "ATENÇÃO: O Bem não foi localizado !", 0},  // neither vehicle nor machine
                {503, nullptr, 10},                                // the boning line's saw
                {501, nullptr, 20},                                // the refrigerated truck
            };
            for (const auto& caso : casos) {
                linha.FieldByName(u"CODIGO_BEM").SetValue(caso.bem);
                if (caso.recusa) {
                    dialogs.Expect(QString::fromUtf8(caso.recusa));
                    EXPECT_THROW(dialogo->DBEdit4Exit(), ne::EAbort) << caso.bem;
                    continue;
                }
                dialogo->DBEdit4Exit();
                EXPECT_EQ(linha.FieldByName(u"CODIGO_OBJETO_CUSTO").AsInteger(), caso.objetoCusto) << caso.bem;
            }
            ui::testing::Screenshot(dialogo, QStringLiteral("item_distribution_asset"));
            ClickButton(dialogo, "B_Grava");
        });
        form->Close();
    });
    SemErros();
    EXPECT_EQ(Scalar("SELECT ID_BEM FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1").toInt(), 501);
}

TEST_F(ItemTabs, UnderTheUnifiedChartATripRowIsCheckedByTheTripDialogsOwnReading)
{
    // Fleet maintenance's ledger account allows shipping alone, whatever the
    // truck's own cost object; under the unified chart its commitment is no
    // account the invoice may charge.
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET PLANO_CONTAS_UNIFICADO = 1"));
    Exec(QStringLiteral("INSERT INTO VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO (CODIGO_CONTA_CONTABIL, CODIGO_OBJETO_CUSTO) "
                        "VALUES (3, 30)"));
    Categoria("OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1, UTILIZA_DESPESA_VIAGEM = 1");
    InsereItem(50, 1001, 1);
    NaAba(50, &TF_Nota_Entrada_Detalhe_Item_Novo::tsDistribuicao, [&] {
        NoDialogo<ViagemDialogo>("b_add_obj_custo_empenho", [&](auto* viagem) {
            EXPECT_EQ(viagem->plano_contas_unificado, 1);
            data::Query& linha = *viagem->MainTable;
            linha.FieldByName(u"VALOR").SetValue(100);
            linha.FieldByName(u"ID_VIAGEM").SetValue(71);
            viagem->dbeIdViagemExit();
            linha.FieldByName(u"CODIGO_BEM").SetValue(501);
            viagem->DBEdit4Exit();
            linha.FieldByName(u"CODIGO_EMPENHO").SetValue(2);
            viagem->DBEdit2Exit();
            EXPECT_EQ(linha.FieldByName(u"CODIGO_OBJETO_CUSTO").AsInteger(), 20) << "the truck's, before the save";
            dialogs.Expect(QStringLiteral("Conta Contábil inválida, não pertencente á empresa"));
            ClickButton(viagem, "B_Grava");
            EXPECT_EQ(linha.State(), data::dsInsert) << "the row is not stored";
            EXPECT_EQ(linha.FieldByName(u"CODIGO_OBJETO_CUSTO").AsInteger(), 30) << "the account's only cost object";
            EXPECT_TRUE(viagem->DBEdit1->ReadOnly()) << "locked on the trip dialog itself";
            EXPECT_FALSE(viagem->b_objeto_custo->isEnabled());
            linha.Cancel();
            viagem->Close();
        });
        form->Close();
    });
    SemErros();
    EXPECT_EQ(LinhasDaNota(), 0);
}

TEST_F(ItemTabs, AnItemReferringToAnExistingAssetTakesItsData)
{
    Categoria("CONTROLE_PATRIMONIAL = 1, OPERACAO_CONTROLE_PATRIMONIAL = 'R'");
    InsereItem(52, 2001, 2);
    NaAba(52, &TF_Nota_Entrada_Detalhe_Item_Novo::TabSheet1, [&] {
        PatrimonioItem& patrimonio = *form->Patrimonio;
        EXPECT_TRUE(patrimonio.DBEdit29->isVisibleTo(form));
        EXPECT_FALSE(patrimonio.DBEdit34->isVisibleTo(form));
        EXPECT_FALSE(patrimonio.tsSeriePlaca->TabVisible());
        EXPECT_FALSE(patrimonio.tsCiap->TabVisible());
        EXPECT_EQ(patrimonio.pcPatrimonio->ActivePage(), patrimonio.tsLocalizacao);
        EXPECT_FALSE(patrimonio.tsObjetoCusto->TabVisible());
        EXPECT_EQ(patrimonio.pcLocalizacao->ActivePage(), patrimonio.tsLocalizacaoGeral);
        EXPECT_TRUE(patrimonio.DBEdit23->isEnabled()) << "an existing asset keeps its own cost object";
        // An unknown code changes nothing; the saw brings its data.
        TypeInto(form, "DBEdit29", "777");
        TypeInto(form, "DBEdit32", "");
        EXPECT_TRUE(form->MainTable->FieldByName(u"ID_BEM").IsNull());
        form->MainTable->FieldByName(u"CODIGO_BEM").Clear();
        TypeInto(form, "DBEdit29", "503");
        TypeInto(form, "DBEdit32", "");
        EXPECT_EQ(form->MainTable->FieldByName(u"DESCRICAO_BEM").AsString(), QStringLiteral("SERRA DE CARCAÇA DA LINHA 1"));
        EXPECT_EQ(form->MainTable->FieldByName(u"CODIGO_OBJETO_CUSTO_BEM").AsInteger(), 10);
        EXPECT_EQ(patrimonio.DBText7->Caption(), QStringLiteral("MÁQUINAS E EQUIPAMENTOS"));
        EXPECT_TRUE(patrimonio.DBEdit21->ReadOnly());
        TypeInto(form, "DBMemo3", "AO LADO DA ESTEIRA");
        ui::testing::Screenshot(form, QStringLiteral("item_asset_existing"));
        ClickButton(form, "B_Grava");
    });
    SemErros();
    const std::vector<QVariant> item = standIn.Db().SelectRow(
        QStringLiteral("SELECT ID_BEM, ID_CATEGORIA_BEM, OBSERVACAO_LOCAL_BEM FROM VORNA_MAT.ITEM_ENTRADA "
                       "WHERE SEQUENCIAL_ITEM_ENTRADA = 52"),
        *std::make_unique<data::Params>());
    ASSERT_EQ(item.size(), 3u);
    EXPECT_EQ(item[0].toInt(), 503);
    EXPECT_EQ(item[1].toInt(), 1);
    EXPECT_EQ(item[2].toString(), QStringLiteral("AO LADO DA ESTEIRA"));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA = 52").toInt(), 0)
        << "no asset of its own";
}

TEST_F(ItemTabs, AnAssetsDepreciationBaseGivenByHandStaysUntilItsPriceOrCostMoves)
{
    Categoria("CONTROLE_PATRIMONIAL = 1, OPERACAO_CONTROLE_PATRIMONIAL = 'A'");
    InsereItem(53, 2001, 2);
    Exec(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET VALOR_BASE_DEPRECIACAO_BEM = 25, QUANTIDADE_CONVERSAO = 10 "
                        "WHERE SEQUENCIAL_ITEM_ENTRADA = 53"));
    NaAba(53, &TF_Nota_Entrada_Detalhe_Item_Novo::TabSheet1, [&] {
        data::Query& item = *form->MainTable;
        item.Edit();
        form->Valor_Unitario();
        EXPECT_DOUBLE_EQ(item.FieldByName(u"VALOR_BASE_DEPRECIACAO_BEM").AsFloat(), 25) << "nothing it stands on moved";
        item.FieldByName(u"VALOR_UNITARIO_ITEM").SetValue(40);
        item.FieldByName(u"VALOR_MERCADORIA").SetValue(400);
        item.FieldByName(u"VALOR_TOTAL").SetValue(400);
        form->Valor_Unitario();
        EXPECT_GT(item.FieldByName(u"VALOR_UNITARIO").AsFloat(), 0);
        EXPECT_DOUBLE_EQ(item.FieldByName(u"VALOR_BASE_DEPRECIACAO_BEM").AsFloat(),
                         item.FieldByName(u"VALOR_UNITARIO").AsFloat() -
                             item.FieldByName(u"VALOR_BASE_CIAP_BEM").AsFloat())
            << "a new price gives the base of the new cost";
        form->Cancela();
        item.Cancel();
        form->Close();
    });
    SemErros();
}

TEST_F(ItemTabs, ATransferChoosesItsCiapCountAndKeepsAnOriginalValueOfItsOwn)
{
    Categoria("CONTROLE_PATRIMONIAL = 1, OPERACAO_CONTROLE_PATRIMONIAL = 'T'");
    InsereItem(52, 2001, 2);
    Exec(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET CODIGO_BEM_INICIAL = 801, VALOR_UNITARIO_ITEM = 1000, "
                        "VALOR_UNITARIO = 900, QUANTIDADE_UND = 1, QUANTIDADE_CONVERSAO = 1 WHERE SEQUENCIAL_ITEM_ENTRADA = 52"));
    NaAba(52, &TF_Nota_Entrada_Detalhe_Item_Novo::TabSheet1, [&] {
        PatrimonioItem& patrimonio = *form->Patrimonio;
        data::Query& item = *form->MainTable;
        EXPECT_TRUE(patrimonio.DBEdit32->isVisibleTo(form)) << "a transfer brings its accumulated depreciation";
        TypeInto(form, "DBEdit21", "CÂMARA FRIA");
        ClickButton(form, "cbGerarCIAP");
        EXPECT_TRUE(item.FieldByName(u"NUMERO_PARCELA_CIAP_BEM").IsNull()) << "a transfer chooses its count";
        TypeInto(form, "DBValorCredito", "120");
        TypeInto(form, "DBEdit21", "");
        EXPECT_DOUBLE_EQ(item.FieldByName(u"VALOR_BASE_DEPRECIACAO_BEM").AsFloat(),
                         item.FieldByName(u"VALOR_UNITARIO").AsFloat() - 120)
            << "unit cost less the credit";
        EXPECT_DOUBLE_EQ(item.FieldByName(u"VALOR_ORIGINAL_CIAP_BEM").AsFloat(), 120);
        // 12 of the 48 parcels: an original value of its own, typed.
        patrimonio.cbNumeroParcela->SetItemIndex(12);
        patrimonio.cbNumeroParcelaChange();
        EXPECT_EQ(patrimonio.edtValorParcela->Text(), QStringLiteral("10,000"));
        patrimonio.cbNumeroParcelaExit();
        EXPECT_TRUE(patrimonio.dbeValorOriginalCiap->isEnabled());
        EXPECT_DOUBLE_EQ(item.FieldByName(u"VALOR_ORIGINAL_CIAP_BEM").AsFloat(), 0);
        item.FieldByName(u"VALOR_ORIGINAL_CIAP_BEM").SetValue(480);
        ui::testing::Screenshot(form, QStringLiteral("item_asset_transfer_ciap"));
        ClickButton(form, "bGerarParcelas");
        ClickButton(form, "B_Grava");
    });
    SemErros();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA = 52").toInt(), 12);
    EXPECT_NEAR(Scalar("SELECT SUM(VALOR) FROM VORNA_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA = 52").toDouble(),
                120, 1e-9);
    EXPECT_DOUBLE_EQ(Scalar("SELECT VALOR_ORIGINAL_CIAP FROM VORNA_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA = 52").toDouble(),
                     480);
}

TEST_F(ItemTabs, APickerSaveThatFailsHalfwayLeavesNoRowAndNoExpenseTaken)
{
    Categoria("OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1");
    InsereItem(50, 1001, 1);
    // Another invoice's row holds the key the second expense would take.
    const int segunda = Scalar("SELECT VORNA_MAT.SQ_OBJETO_CUSTO_ITEM_ENTRADA.NEXTVAL FROM DUAL").toInt() + 2;
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, "
                        "SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, "
                        "CODIGO_EMPENHO, VALOR) VALUES (:LINHA, 2, 2, 1001, 1, 1, 5)"),
         ne::test::Valores({{"LINHA", segunda}}));
    NaAba(50, &TF_Nota_Entrada_Detalhe_Item_Novo::tsDistribuicao, [&] {
        NoDialogo<DespesasDialogo>("btnDespesa", [&](auto* picker) {
            ASSERT_EQ(picker->Q_ViagemDespesa->RecordCount(), 2);
            ClickButton(picker, "btnMarcarTodosImportar");
            ClickButton(picker, "btnGravar");
        });
        EXPECT_TRUE(form->Distribuicao->Vazia());
        form->Close();
    });
    EXPECT_EQ(erros.size(), 1) << "the failure reaches the error dialog";
    EXPECT_EQ(LinhasDaNota(), 0) << "the first expense's row went back with the second";
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_FIS.CTE_VIAGEM_DESPESA WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA IS NOT NULL")
                  .toInt(),
              0);
}

TEST_F(ItemTabs, DeletingAnItemsCiapParcelsLeavesTheCommitToTheCallersTransaction)
{
    for (int parcela : {1, 2})
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA_BEM_CIAP (ID_ITEM_ENTRADA_BEM_CIAP, "
                            "SEQUENCIAL_ITEM_ENTRADA, NUMERO_PARCELA, VALOR) VALUES (:ID, 52, :PARCELA, 50)"),
             ne::test::Valores({{"ID", parcela}, {"PARCELA", parcela}}));
    auto parcelas = [&] {
        return Scalar("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA = 52").toInt();
    };
    // An item deletion that fails after the parcels went takes them back.
    data::Database& db = standIn.Db();
    db.StartTransaction();
    excluirCiapItem(52);
    EXPECT_EQ(parcelas(), 0);
    db.Rollback();
    EXPECT_EQ(parcelas(), 2);
}

TEST_F(ItemTabs, WhatTheCloseWritesWaitsForTheAnswerToTheSaveQuestion)
{
    // Two assets of a batch-managed item; their 10 units stand at shipping
    // (none), maintenance (1) and the compressors (9); one batch is still empty.
    Categoria("CONTROLE_PATRIMONIAL = 1, OPERACAO_CONTROLE_PATRIMONIAL = 'A'");
    InsereItem(51, 3001, 1, "S");
    for (int bem : {9101, 9102})
        Exec(QStringLiteral("INSERT INTO VORNA_FIS.BEM (ID_BEM, CODIGO_BEM, CODIGO_EMPRESA, SEQUENCIAL_ITEM_ENTRADA, "
                            "DESCRICAO) VALUES (:BEM, :CODIGO, 1, 51, 'BOMBA DOSADORA')"),
             ne::test::Valores({{"BEM", bem}, {"CODIGO", bem}}));
    for (auto [local, objeto, quantidade] : {std::tuple{9201, 30, 0}, {9202, 20, 1}, {9203, 50, 9}})
        Exec(QStringLiteral("INSERT INTO VORNA_FIS.LOCALIZACAO_BEM (ID_LOCALIZACAO_BEM, SEQUENCIAL_ITEM_ENTRADA, "
                            "CODIGO_OBJETO_CUSTO, QUANTIDADE) VALUES (:LOCAL, 51, :OBJETO, :QUANTIDADE)"),
             ne::test::Valores({{"LOCAL", local}, {"OBJETO", objeto}, {"QUANTIDADE", quantidade}}));
    for (auto [lote, quantidade] : {std::pair{9301, 10}, {9302, 0}})
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, "
                            "SEQUENCIAL_PRODUTO, QUANTIDADE, DATA_VALIDADE, NUMERO_LOTE_FABRICA) VALUES (:LOTE, 51, 511, "
                            ":QUANTIDADE, SYSDATE + 365, :FABRICA)"),
             ne::test::Valores({{"LOTE", lote}, {"QUANTIDADE", quantidade}, {"FABRICA", QStringLiteral("F-%1").arg(lote)}}));
    auto objetos = [&] {
        return Scalar("SELECT NVL(MIN(CODIGO_OBJETO_CUSTO), 0) * 1000 + NVL(MAX(CODIGO_OBJETO_CUSTO), 0) "
                      "FROM VORNA_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA = 51").toInt();
    };
    auto lotes = [&] { return Scalar("SELECT COUNT(*) FROM VORNA_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = 51").toInt(); };
    NaAba(51, &TF_Nota_Entrada_Detalhe_Item_Novo::TabSheet1, [&] {
        form->MainTable->FieldByName(u"DESCRICAO_BEM").SetValue(QStringLiteral("BOMBA DOSADORA INOX"));
        dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrCancel);
        ClickButton(form, "B_Sair");
        QApplication::processEvents();
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(objetos(), 0) << "a close given up writes no cost object";
        EXPECT_EQ(lotes(), 2) << "nor drops the empty batch";
        dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
        form->Close();
    });
    SemErros();
    // Each location gives its cost object to its own units: none from shipping.
    EXPECT_EQ(objetos(), 20050);
    EXPECT_EQ(Scalar("SELECT CODIGO_OBJETO_CUSTO FROM VORNA_FIS.BEM WHERE ID_BEM = 9101").toInt(), 20);
    EXPECT_EQ(lotes(), 1);
}

} // namespace
