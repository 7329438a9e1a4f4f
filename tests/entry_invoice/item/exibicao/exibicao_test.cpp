// What the item form shows and lets the user change, on demo invoice 1: the
// rules of the show as a table of cases, then the form itself opened on a
// closed invoice, for a company abroad, with the stock quantity typed by
// hand, with materials bought in a grid and with batches of an invoice that
// brought them; each show starts from the invoice it opens, not from the
// one before.
#include "entry_invoice/item/distribuicao_financeira.h"
#include "entry_invoice/item/exibicao_item.h"
#include "entry_invoice/item/grupo_st_fcp.h"
#include "entry_invoice/item/impostos_do_item.h"
#include "entry_invoice/item/lote_validade.h"
#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"
#include "entry_invoice/record/itens_nota.h"
#include "entry_invoice/record/nota_entrada.h"

#include "platform/data/database.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"
#include "../item_fixture.h"

#include <QTabBar>

#include <gtest/gtest.h>

namespace {

using namespace ne;
using namespace ne::entry_invoice;
using ui::testing::ClickButton;
using ui::testing::TypeInto;
using ui::testing::WhileModal;

// ------------------------------------------------------------------ the rules

SituacaoExibicaoItem Nota(const char* estado, bool importada = false)
{
    SituacaoExibicaoItem s;
    s.situacaoNota = QString::fromLatin1(estado);
    s.notaImportada = importada;
    s.estoque = 1;
    return s;
}

TEST(PlanoExibicaoItem, TheInvoiceStateAndImportDecideWhatIsTypedAndSaved)
{
    struct Caso {
        const char* estado;
        bool importada;
        bool somenteLeitura, fcp, consulta;
    };
    for (const Caso& c : {Caso{"A", false, false, true, false}, Caso{"D", false, false, true, false},
                          Caso{"A", true, true, true, false}, Caso{"C", false, true, false, false},
                          Caso{"R", true, true, false, false}, Caso{"F", false, true, false, true},
                          Caso{"O", true, true, false, true}}) {
        const PlanoExibicaoItem p = PlanejaExibicaoItem(Nota(c.estado, c.importada));
        const std::string nome = std::string(c.estado) + (c.importada ? " importada" : "");
        EXPECT_EQ(p.codigoEValoresSomenteLeitura, c.somenteLeitura) << nome;
        EXPECT_EQ(p.fcpStHabilitado, c.fcp) << nome;
        EXPECT_EQ(p.somenteConsulta, c.consulta) << nome;
    }
}

TEST(PlanoExibicaoItem, BatchesBoxesAndTheStockQuantity)
{
    SituacaoExibicaoItem s = Nota("A");
    s.utilizaLoteValidade = QStringLiteral("S");
    s.utilizaQuantidadeCaixa = 1;
    EXPECT_TRUE(PlanejaExibicaoItem(s).abaLoteVisivel);
    EXPECT_TRUE(PlanejaExibicaoItem(s).quantidadeCaixaVisivel);
    for (const char* estado : {"C", "R", "O"}) {
        s.situacaoNota = QString::fromLatin1(estado);
        EXPECT_FALSE(PlanejaExibicaoItem(s).abaLoteVisivel) << estado;
    }
    s.situacaoNota = QStringLiteral("F");
    EXPECT_TRUE(PlanejaExibicaoItem(s).abaLoteVisivel) << "a closed invoice still shows its batches";
    s.transferencia = 1;
    EXPECT_FALSE(PlanejaExibicaoItem(s).abaLoteVisivel) << "a transfer takes the batches it was sent";

    // Typed by hand, the stock quantity takes the box count's place; a
    // bulletin item shipped loose brings it back to the conversion.
    s.informarQtdeAuxMovEstoque = 1;
    EXPECT_TRUE(PlanejaExibicaoItem(s).quantidadeEstoqueDigitada);
    EXPECT_FALSE(PlanejaExibicaoItem(s).quantidadeCaixaVisivel);
    s.possuiItemPedidoSolto = true;
    EXPECT_FALSE(PlanejaExibicaoItem(s).quantidadeEstoqueDigitada);
    EXPECT_TRUE(PlanejaExibicaoItem(s).quantidadeCaixaVisivel);
}

TEST(PlanoExibicaoItem, TheMaterialAndTheFirstFocus)
{
    struct Caso {
        const char* nome;
        int compraGrade;
        bool novo, distribuicaoVazia, caixa;
        int estoque;
        const char* origem;
        bool material, pesquisa;
        FocoInicialItem foco;
    };
    using F = FocoInicialItem;
    for (const Caso& c : {
             Caso{"grade, new", 1, true, true, false, 1, "M", true, true, F::Material},
             Caso{"grade, new, distributed", 1, true, false, false, 1, "M", false, true, F::Material},
             Caso{"grade, existing", 1, false, true, false, 1, "M", false, false, F::Almoxarifado},
             Caso{"new", 0, true, false, false, 1, "M", true, true, F::Material},
             Caso{"existing with boxes", 0, false, true, true, 1, "M", true, true, F::QuantidadeCaixa},
             Caso{"existing with boxes, no stock", 0, false, true, true, 0, "M", true, true, F::Unidade},
             Caso{"existing", 0, false, false, false, 1, "M", false, true, F::QuantidadeCompra},
             Caso{"existing of origin R", 0, false, true, false, 1, "R", true, true, F::AbaLote},
         }) {
        SituacaoExibicaoItem s = Nota("A");
        s.compraGrade = c.compraGrade;
        s.itemNovo = c.novo;
        s.distribuicaoVazia = c.distribuicaoVazia;
        s.utilizaQuantidadeCaixa = c.caixa ? 1 : 0;
        s.estoque = c.estoque;
        s.origemNota = QString::fromLatin1(c.origem);
        const PlanoExibicaoItem p = PlanejaExibicaoItem(s);
        EXPECT_EQ(p.materialHabilitado, c.material) << c.nome;
        EXPECT_EQ(p.pesquisaMaterialHabilitada, c.pesquisa) << c.nome;
        EXPECT_EQ(p.foco, c.foco) << c.nome;
    }
}

TEST(PlanoExibicaoItem, TheAssetTabByTheCategorysOperation)
{
    struct Caso {
        const char* nome;
        int controle;
        const char* operacao;
        bool codigoVazio;
        double quantidade;
        int depreciacao;
        bool taxa;
        LayoutPatrimonioItem esperado;
    };
    auto layout = [](bool codigoVisivel, bool codigoHabilitado, bool descricao, bool depreciacao,
                     bool depreciacaoEditavel, bool acumulada, bool agregado, bool localizacao, bool ciap) {
        return LayoutPatrimonioItem{true,        codigoVisivel, codigoHabilitado, descricao, depreciacao,
                                    depreciacaoEditavel, acumulada, agregado, localizacao, ciap};
    };
    for (const Caso& c : {
             Caso{"acquisition of one", 1, "A", true, 1, 1, false,
                  layout(true, true, true, true, true, false, true, true, true)},
             Caso{"acquisition of two, coded, rate of the category", 1, "A", false, 2, 1, true,
                  layout(true, false, true, true, false, false, false, true, true)},
             Caso{"transfer without depreciation", 1, "T", true, 1, 0, false,
                  layout(true, true, true, false, true, true, false, true, true)},
             Caso{"an existing asset", 1, "R", true, 1, 1, false,
                  layout(false, false, false, false, false, true, false, false, false)},
         }) {
        const LayoutPatrimonioItem l = PlanejaPatrimonioItem(
            {c.controle, QString::fromLatin1(c.operacao), c.codigoVazio, c.quantidade, c.depreciacao, c.taxa});
        const LayoutPatrimonioItem& e = c.esperado;
        EXPECT_EQ(l.codigoInicialVisivel, e.codigoInicialVisivel) << c.nome;
        EXPECT_EQ(l.codigoInicialHabilitado, e.codigoInicialHabilitado) << c.nome;
        EXPECT_EQ(l.descricaoEditavel, e.descricaoEditavel) << c.nome;
        EXPECT_EQ(l.depreciacaoVisivel, e.depreciacaoVisivel) << c.nome;
        if (l.depreciacaoVisivel) {
            EXPECT_EQ(l.depreciacaoEditavel, e.depreciacaoEditavel) << c.nome;
        }
        EXPECT_EQ(l.depreciacaoAcumuladaVisivel, e.depreciacaoAcumuladaVisivel) << c.nome;
        EXPECT_EQ(l.agregadoVisivel, e.agregadoVisivel) << c.nome;
        EXPECT_EQ(l.localizacaoPorObjetoVisivel, e.localizacaoPorObjetoVisivel) << c.nome;
        EXPECT_EQ(l.ciapVisivel, e.ciapVisivel) << c.nome;
    }
    EXPECT_FALSE(PlanejaPatrimonioItem({0, QStringLiteral("A")}).abaVisivel) << "no asset control, no tab";
}

// ------------------------------------------------------------------ the form

const QString kPerguntaGravar = QStringLiteral("Dados alterados. Deseja gravar o registro?");

// The detail form of an invoice whose stock quantities are typed by hand.
struct DetalheComQuantidadeAuxiliar : DetalheDoItemSemFormulario {
    int InformarQtdeAuxMovEstoque() const override { return 1; }
};

class ItemShow : public item_tests::ItemFormFixture {
protected:
    void AbreNota(IDetalheDoItem* detalheDaNota = nullptr)
    {
        ASSERT_TRUE(ListaNota(1));
        form = ui::Form::Create<TF_Nota_Entrada_Detalhe_Item_Novo>(nullptr, nota,
                                                                   detalheDaNota ? *detalheDaNota : detalhe);
    }
    // Invoice 1 in that state, listed again.
    void NaSituacao(const char* estado)
    {
        Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET SITUACAO = :SITUACAO WHERE SEQUENCIAL_NOTA_ENTRADA = 1"),
             ne::test::Valores({{"SITUACAO", QString::fromLatin1(estado)}}));
        ASSERT_TRUE(ListaNota(1));
    }
    void AlteraItem1(const std::function<void()>& passos)
    {
        ASSERT_TRUE(itens.Q_Item_Entrada->Locate(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA"), 1.0));
        WhileModal(passos);
        form->AlteraItem(*itens.Q_Item_Entrada);
    }
    void NovoItem(const std::function<void()>& passos)
    {
        WhileModal(passos);
        form->NovoItem(*itens.Q_Item_Entrada);
    }
    // Item 1 managed by batches: one batch of its 1000 boxes.
    void LoteDoItem1()
    {
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, QUANTIDADE, "
                            "DATA_VALIDADE) VALUES (901, 1, 1000, TRUNC(SYSDATE) + 180)"));
    }
    void Descarta()
    {
        form->Cancela();
        if (form->MainTable->State() != data::dsBrowse)
            form->MainTable->Cancel();
        form->Close();
    }

    // The user's click on a tab of the page control.
    static void ClicaAba(ui::PageControl* abas, ui::TabSheet* aba)
    {
        auto* barra = abas->findChild<QTabBar*>();
        QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(aba->PageIndex()).center());
        QApplication::processEvents();
    }
    // B_Sair pressed, the close it queues run.
    void Sai()
    {
        ClickButton(form, "B_Sair");
        QApplication::processEvents();
    }
    double Frete()
    {
        return Scalar(QStringLiteral("SELECT VALOR_FRETE FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 1"))
            .toDouble();
    }

    bool Editavel(const char* nome)
    {
        auto* edit = Controle<ui::Edit>(nome);
        return edit->isEnabled() && !edit->isReadOnly();
    }

};

TEST_F(ItemShow, AClosedInvoiceOpensReadOnlyAndTheNextOpenOneIsTypedAgain)
{
    // A category that distributes every item, so that the lower tabs show.
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1 "
                        "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"));
    const QVariant quantidade = Scalar(QStringLiteral(
        "SELECT QUANTIDADE_CONVERSAO FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 1"));
    NaSituacao("F");
    AbreNota();
    AlteraItem1([&] {
        for (const char* botao : {"B_Grava", "B_Novo"})
            EXPECT_FALSE(Controle(botao)->isEnabled()) << botao;
        for (const char* leitura : {"DBEdit13", "DBEdit3", "DBEdit14", "DBEdit11"})
            EXPECT_FALSE(Editavel(leitura)) << leitura;
        // Unit, box quantity and IPI value stay open to type.
        EXPECT_TRUE(Controle("DBLookupComboBox1")->isEnabled());
        EXPECT_TRUE(Editavel("DBEdit19"));
        EXPECT_TRUE(Editavel("DBEdit15"));
        EXPECT_FALSE(Controle("b_add_obj_custo_empenho")->isEnabled());
        EXPECT_FALSE(Controle("DBLCBFormatoICMSST")->isEnabled());
        EXPECT_FALSE(Controle("Edt_BaseFCPST")->isEnabled());
        ui::testing::Screenshot(form, QStringLiteral("item_show_closed_invoice"));
        // Leaving discards what was changed, without asking.
        Item("VALOR_FRETE").SetValue(99);
        ClickButton(form, "B_Sair");
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT QUANTIDADE_CONVERSAO FROM VORNA_MAT.ITEM_ENTRADA "
                                    "WHERE SEQUENCIAL_ITEM_ENTRADA = 1")),
              quantidade);
    EXPECT_NE(Scalar(QStringLiteral("SELECT VALOR_FRETE FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 1"))
                  .toDouble(),
              99);

    NaSituacao("A");
    AlteraItem1([&] {
        for (const char* botao : {"B_Grava", "B_Novo"})
            EXPECT_TRUE(Controle(botao)->isEnabled()) << botao;
        for (const char* editavel : {"DBEdit13", "DBEdit3", "DBEdit14"})
            EXPECT_TRUE(Editavel(editavel)) << editavel;
        EXPECT_TRUE(Controle("b_add_obj_custo_empenho")->isEnabled());
        // Back to what the entry-tax rules allow: they hold the format when in force.
        EXPECT_EQ(Controle("DBLCBFormatoICMSST")->isEnabled(), !form->vImpostoEntradaAutomatico);
        EXPECT_TRUE(Controle("Edt_BaseFCPST")->isEnabled());
        Descarta();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(ItemShow, AnInvoiceAwaitingAnalysisHidesTheBatchesOfItsItems)
{
    // An item under social-security retention, with a quantity beyond four decimals.
    Exec(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET UTILIZA_LOTE_VALIDADE = 'S', PREV_POSSUI_CONTRIBUICAO = 1, "
                        "QUANTIDADE_CONVERSAO = 2.00006, CODIGO_UNIDADE_MEDIDA = 'UN' WHERE SEQUENCIAL_ITEM_ENTRADA = 1"));
    LoteDoItem1();
    NaSituacao("O");
    AbreNota();
    AlteraItem1([&] {
        EXPECT_FALSE(form->tsLoteValidade->TabVisible());
        EXPECT_FALSE(Controle("B_Grava")->isEnabled());
        EXPECT_FALSE(Controle("lblPrevProcessoPrincipal")->isEnabled());
        EXPECT_FALSE(Controle("lblPrevProcessoAdicional")->isEnabled());
        ClickButton(form, "B_Sair");
    });
    NaSituacao("A");
    AlteraItem1([&] {
        EXPECT_TRUE(form->tsLoteValidade->TabVisible());
        EXPECT_EQ(form->height(), 742) << "room for the lower tabs";
        EXPECT_TRUE(Controle("lblPrevProcessoPrincipal")->isEnabled());
        // What the item opened with, the quantity to four decimals.
        EXPECT_DOUBLE_EQ(form->Qtde_Old, 2.0001);
        EXPECT_EQ(form->UNIDADE_MEDIDA_OLD, QStringLiteral("UN"));
        Descarta();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(ItemShow, ACompanyAbroadSeesTheValueAddedTaxAndNoCreditBoxes)
{
    nota.CodigoPaisEmpresa = 5860;
    AbreNota();
    AlteraItem1([&] {
        EXPECT_EQ(form->PageControl4->ActivePage(), form->TabSheetIVA);
        for (const char* tab : {"TabSheet10", "TabSheetST", "TabSheetIPI", "TabSheetPisCofins", "TabSheetIss"})
            EXPECT_FALSE(Controle<ui::TabSheet>(tab)->TabVisible()) << tab;
        for (const char* caixa : {"cbIcms", "cbIpi", "cbPis", "cbCofins", "CBICMSST", "cbxDifAliquota"})
            EXPECT_FALSE(Controle(caixa)->isVisible()) << caixa;
        // The unit cost moves up where the boxes were, in a shorter group.
        EXPECT_EQ(form->GroupBox2->height(), 45);
        EXPECT_EQ(form->DBEdit10->y(), 13);
        ui::testing::Screenshot(form, QStringLiteral("item_show_country_5860"));
        Descarta();
    });
    nota.CodigoPaisEmpresa = 1058;
    AlteraItem1([&] {
        EXPECT_EQ(form->PageControl4->ActivePage(), form->TabSheet10);
        EXPECT_TRUE(Controle("cbIcms")->isVisible());
        EXPECT_EQ(form->GroupBox2->height(), 89);
        EXPECT_EQ(form->DBEdit10->y(), 64);
        Descarta();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(ItemShow, AStockQuantityTypedByHandIsKeptUnlessALooseShipmentReturned)
{
    DetalheComQuantidadeAuxiliar auxiliar;
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET UTILIZA_QUANTIDADE_CAIXA = 1 "
                        "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"));
    AbreNota(&auxiliar);
    QVariant chave;
    NovoItem([&] {
        EXPECT_FALSE(Controle("DBEdit19")->isVisible()) << "the typed quantity replaces the boxes";
        EXPECT_FALSE(Controle("Label23")->isVisible());
        ASSERT_TRUE(Editavel("DBTxtQdtEstoque"));
        TypeInto(form, "DBEdit1", "2001");
        TypeInto(form, "DBEdit3", "12");
        TypeInto(form, "DBTxtQdtEstoque", "9,5");
        TypeInto(form, "DBEdit13", "20");
        TypeInto(form, "DBEdit46", "");
        EXPECT_DOUBLE_EQ(Item("QUANTIDADE_UND").AsFloat(), 9.5) << "not converted over the typed figure";
        EXPECT_DOUBLE_EQ(Item("VALOR_MERCADORIA").AsFloat(), 240);
        EXPECT_EQ(Item("UTILIZACAO").AsString(), QStringLiteral("C"));
        ui::testing::Screenshot(form, QStringLiteral("item_show_typed_stock_quantity"));
        chave = Item("SEQUENCIAL_ITEM_ENTRADA").Value();
        ClickButton(form, "B_Grava");
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT QUANTIDADE_UND FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM"),
                            ne::test::Valores({{"ITEM", chave.toLongLong()}}))
                         .toDouble(),
                     9.5);

    // A returned product of an order shipped loose counts in the boxes again.
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PEDIDO, "
                        "OPERACAO, SITUACAO, SEQUENCIAL_NOTA_ENTRADA) VALUES (91, 9101, 'P', 'A', 1)"));
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV, "
                        "SEQUENCIAL_PRODUTO, QUANTIDADE) VALUES (91, 511, 1)"));
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
                        "SEQUENCIAL_PRODUTO, QUANTIDADE, MODO_EMBARQUE) VALUES (1, 9101, 511, 1, 'L')"));
    AlteraItem1([&] {
        EXPECT_TRUE(Controle("DBEdit19")->isVisible());
        EXPECT_FALSE(Editavel("DBTxtQdtEstoque"));
        EXPECT_TRUE(form->vCalculaQtdeEstoque);
        Descarta();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(ItemShow, BoughtInAGridAnItemKeepsItsMaterialAndTheCategoryShowsBoxesAndListPrices)
{
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET COMPRA_GRADE = 1"));
    AbreNota();
    AlteraItem1([&] {
        EXPECT_FALSE(Controle("DBEdit1")->isEnabled());
        EXPECT_FALSE(Controle("b_fornecedor")->isEnabled());
        EXPECT_FALSE(Controle("DBEdit19")->isVisible()) << "the category counts no boxes";
        EXPECT_TRUE(Controle("ckbBaseICMSPauta")->isHidden());
        Descarta();
    });
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET UTILIZA_QUANTIDADE_CAIXA = 1, "
                        "SOLICITAR_BOLETIM_OCORRENCIA = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"));
    NovoItem([&] {
        EXPECT_TRUE(Controle("DBEdit1")->isEnabled());
        EXPECT_TRUE(Controle("b_fornecedor")->isEnabled());
        EXPECT_TRUE(Controle("DBEdit19")->isVisible());
        for (const char* pauta : {"ckbBaseICMSPauta", "ckbBaseICMSSTPauta"}) {
            EXPECT_FALSE(Controle(pauta)->isHidden()) << pauta;
            EXPECT_FALSE(Controle(pauta)->isEnabled()) << pauta;
        }
        Descarta();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(ItemShow, TheNextItemFromAChangedOneTakesItsOwnMaterial)
{
    AbreNota();
    AlteraItem1([&] {
        EXPECT_TRUE(Item("CODIGO_MATERIAL").ReadOnly());
        ClickButton(form, "B_Novo");
        EXPECT_EQ(itens.Q_Item_Entrada->State(), data::dsInsert);
        EXPECT_FALSE(Item("CODIGO_MATERIAL").ReadOnly());
        EXPECT_TRUE(Controle("b_fornecedor")->isEnabled());
        EXPECT_FALSE(Controle("dbCheckImprimeObsLivros")->isEnabled()) << "no book remarks before a tax code";
        TypeInto(form, "DBEdit1", "2001");
        TypeInto(form, "DBEdit13", "1");
        EXPECT_EQ(Item("CODIGO_MATERIAL").AsInteger(), 2001);
        Descarta();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(ItemShow, BatchesThatCameWithTheInvoiceTakeOnlyTheirValidityDate)
{
    Exec(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET UTILIZA_LOTE_VALIDADE = 'S' WHERE SEQUENCIAL_ITEM_ENTRADA = 1"));
    LoteDoItem1();
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET ORIGEM = 'R' WHERE SEQUENCIAL_NOTA_ENTRADA = 1"));
    AbreNota();
    LotesValidadeItem& lotes = *form->Lotes;
    AlteraItem1([&] {
        EXPECT_FALSE(lotes.b_AdicionaLote->isEnabled());
        EXPECT_FALSE(lotes.b_ExcluiLote->isEnabled());
        EXPECT_TRUE(lotes.b_ModificaLote->isEnabled());
        EXPECT_TRUE(lotes.DBGrid2->Column(QStringLiteral("QUANTIDADE"))->ReadOnly());
        EXPECT_FALSE(lotes.DBGrid2->Column(QStringLiteral("DATA_VALIDADE"))->ReadOnly());
        EXPECT_FALSE(lotes.Upd_LoteValidade->ModifySQL().join(u' ').contains(QStringLiteral("QUANTIDADE")));
        Descarta();
    });
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET ORIGEM = 'M' WHERE SEQUENCIAL_NOTA_ENTRADA = 1"));
    ASSERT_TRUE(ListaNota(1));
    AlteraItem1([&] {
        EXPECT_TRUE(lotes.b_AdicionaLote->isEnabled());
        EXPECT_FALSE(lotes.DBGrid2->Column(QStringLiteral("QUANTIDADE"))->ReadOnly());
        EXPECT_TRUE(lotes.Upd_LoteValidade->ModifySQL().join(u' ').contains(QStringLiteral("QUANTIDADE")));
        Descarta();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(ItemShow, TheCodesAreLeftAsIfTypedAndKeepTheBasesTheyDidNotChange)
{
    // An IPI value its rate and base no longer give, and CIAP parcels stored
    // from the asset tab after the items were listed.
    Exec(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET SITUACAO_TRIBUTARIA_IPI = '00', IPI = 10, "
                        "BASE_CALCULO_IPI = 100, VALOR_IPI_NFE = 999 WHERE SEQUENCIAL_ITEM_ENTRADA = 1"));
    AbreNota();
    Exec(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET NUMERO_PARCELA_CIAP_BEM = 24 WHERE SEQUENCIAL_ITEM_ENTRADA = 1"));
    AlteraItem1([&] {
        EXPECT_DOUBLE_EQ(Item("BASE_CALCULO_IPI").AsFloat(), 100) << "the code is as stored: its base stays";
        EXPECT_DOUBLE_EQ(Item("VALOR_IPI_NFE").AsFloat(), 10) << "the value follows rate and base";
        EXPECT_EQ(Item("DESCRICAO_SITUACAO_IPI").AsString(), QStringLiteral("ENTRADA COM RECUPERAÇÃO DE CRÉDITO"));
        EXPECT_EQ(Item("NUMERO_PARCELA_CIAP_BEM").AsInteger(), 24);
        Descarta();
    });
    SemErros();
}

TEST_F(ItemShow, TaxValuesTheImportLeftReleasedOpenReleasedAndAreStoredAsTheyCame)
{
    // What the XML import stores for an item whose taxes were not automatic:
    // the document's own values, each under its release switch.
    Exec(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET CODIGO_SITUACAO_TRIBUTARIA = '000', ICMS = 12, "
                        "BASE_CALCULO_ICMS = 1000, VALOR_ICMS_NFE = 77, SITUACAO_TRIBUTARIA_IPI = '00', IPI = 10, "
                        "BASE_CALCULO_IPI = 100, VALOR_IPI_NFE = 999, BASE_CALCULO_ISS = 100, ALIQUOTA_ISS = 5, VALOR_ISS = 33, "
                        "LIBERADO_VALOR_ICMS_NFE = 1, "
                        "LIBERADO_VALOR_IPI_NFE = 1, LIBERADO_VALOR_ISS = 1, LIBERADO_VALOR_PIS_NFE = NULL "
                        "WHERE SEQUENCIAL_ITEM_ENTRADA = 1"));
    AbreNota();
    AlteraItem1([&] {
        for (const char* caixa : {"chkLiberadoICMS", "chkLiberadoIPI", "chkLiberadoISS"})
            EXPECT_TRUE(Controle<ui::DBCheckBox>(caixa)->Checked()) << caixa;
        EXPECT_FALSE(Controle<ui::DBCheckBox>("chkLiberadoPIS")->Checked());
        EXPECT_FALSE(Item("LIBERADO_VALOR_PIS_NFE1").IsNull()) << "an unset switch reads as computed";
        EXPECT_DOUBLE_EQ(Item("VALOR_ICMS_NFE").AsFloat(), 77) << "not the 120 of rate and base";
        EXPECT_DOUBLE_EQ(Item("VALOR_IPI_NFE").AsFloat(), 999);
        EXPECT_DOUBLE_EQ(Item("VALOR_ISS").AsFloat(), 33);
        // Unticking the IPI's switch is stored in the one column the import writes.
        form->PageControl4->SetActivePage(form->TabSheetIPI);
        ClickButton(form, "chkLiberadoIPI");
        EXPECT_DOUBLE_EQ(Item("VALOR_IPI_NFE").AsFloat(), 10);
        dialogs.Expect(kPerguntaGravar, ui::mrYes);
        Sai();
    });
    SemErros();
    const auto coluna = [&](const char* nome) {
        return Scalar(QStringLiteral("SELECT %1 FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 1")
                          .arg(QString::fromLatin1(nome)));
    };
    EXPECT_EQ(coluna("LIBERADO_VALOR_ICMS_NFE").toInt(), 1);
    EXPECT_EQ(coluna("LIBERADO_VALOR_IPI_NFE").toInt(), 0);
    EXPECT_EQ(coluna("LIBERADO_VALOR_ISS").toInt(), 1);
    EXPECT_DOUBLE_EQ(coluna("VALOR_ICMS_NFE").toDouble(), 77);
    EXPECT_DOUBLE_EQ(coluna("VALOR_IPI_NFE").toDouble(), 10);
}

TEST_F(ItemShow, ACode090TypedOnATransferKeepsTheRateTheItemWasStoredWith)
{
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET NOTA_TRANSFERENCIA_ICMS = 1 "
                        "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET CODIGO_SITUACAO_TRIBUTARIA = '090', ICMS = 7 "
                        "WHERE SEQUENCIAL_ITEM_ENTRADA = 1"));
    AbreNota();
    AlteraItem1([&] {
        EXPECT_DOUBLE_EQ(Item("ICMS").AsFloat(), 7);
        EXPECT_TRUE(Controle("DBEdit4")->isEnabled()) << "typed by hand";
        Descarta();
    });
    SemErros();
}

TEST_F(ItemShow, ClosingAsksWhetherToSaveAndEachAnswerDoesWhatItSays)
{
    AbreNota();
    const double antes = Frete();
    AlteraItem1([&] {
        Item("VALOR_FRETE").SetValue(15);
        dialogs.Expect(kPerguntaGravar, ui::mrCancel);
        Sai();
        EXPECT_TRUE(form->isVisible()) << "Cancel keeps the form open";
        dialogs.Expect(kPerguntaGravar, ui::mrNo);
        Sai();
    });
    EXPECT_DOUBLE_EQ(Frete(), antes);
    AlteraItem1([&] {
        Item("VALOR_FRETE").SetValue(15);
        dialogs.Expect(kPerguntaGravar, ui::mrYes);
        Sai();
    });
    EXPECT_DOUBLE_EQ(Frete(), 15);
    SemErros();
}

// The detail form whose check of the item's distribution against its amount
// is answered by the test.
struct DetalheComRateio : DetalheDoItemSemFormulario {
    bool confere = false;
    int verificacoes = 0;
    bool VerificaRateioItem() override
    {
        ++verificacoes;
        return confere;
    }
};

TEST_F(ItemShow, DiscardingADistributedItemWaitsForItsSplitToAgreeWithIt)
{
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1 "
                        "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"));
    DetalheComRateio rateio;
    AbreNota(&rateio);
    AlteraItem1([&] {
        dialogs.Expect(kPerguntaGravar, ui::mrNo);
        Sai();
        EXPECT_TRUE(form->isVisible()) << "the split differs from the item";
        EXPECT_EQ(itens.Q_Item_Entrada->State(), data::dsEdit);
        rateio.confere = true;
        dialogs.Expect(kPerguntaGravar, ui::mrNo);
        Sai();
    });
    EXPECT_EQ(rateio.verificacoes, 2);
    SemErros();
}

TEST_F(ItemShow, OpeningALowerTabStoresANewItemFirstAndItsBatchesAreGenerated)
{
    // The detergent, by batches of each of its products, on a category that
    // distributes every item: the item opens on its distribution.
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET OBJETO_CUSTO_ITEM_NOTA_ENTRADA = 1 "
                        "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.MATERIAL SET UTILIZA_LOTE_VALIDADE = 'S' WHERE CODIGO_MATERIAL = 3001"));
    AbreNota();
    NovoItem([&] {
        TypeInto(form, "DBEdit1", "3001");
        TypeInto(form, "DBEdit13", "10");
        TypeInto(form, "DBEdit3", "12");
        ASSERT_TRUE(form->tsLoteValidade->TabVisible());
        ASSERT_EQ(form->PageControl1->ActivePage(), form->tsDistribuicao);
        const QString item = Item("SEQUENCIAL_ITEM_ENTRADA").AsString();
        auto linhas = [&](const char* tabela) {
            return Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.%1 WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM")
                              .arg(QString::fromLatin1(tabela)),
                          ne::test::Valores({{"ITEM", item.toDouble()}}))
                .toInt();
        };
        EXPECT_EQ(linhas("ITEM_ENTRADA"), 0);
        ClicaAba(form->PageControl1, form->tsLoteValidade);
        EXPECT_EQ(linhas("ITEM_ENTRADA"), 1);
        EXPECT_EQ(itens.Q_Item_Entrada->State(), data::dsEdit) << "back in edit for the user";
        EXPECT_GT(linhas("LOTE_VALIDADE"), 0);
        EXPECT_FALSE(form->Lotes->Q_LoteValidade->IsEmpty());
        ui::testing::Screenshot(form, QStringLiteral("item_show_batches_of_a_new_item"));
        // The litre's batch holds the item's quantity, so that it may close.
        Exec(QStringLiteral("UPDATE VORNA_MAT.LOTE_VALIDADE SET QUANTIDADE = :QUANTIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM "
                            "AND SEQUENCIAL_PRODUTO = 511"),
             ne::test::Valores({{"QUANTIDADE", Item("QUANTIDADE_UND").AsFloat()}, {"ITEM", item.toDouble()}}));
        Sai();
    });
    SemErros();
}

} // namespace
