// What the clerk ties an imported invoice to once its category is given:
// the supplier's purchase orders (and the cost lines an expense item takes
// from them), the category's panel (bulletin, contract, cattle orders), the
// cost lines of the distribution grid and the trip-expense editor, driven
// through the form's buttons and searches.
#include "../entry_invoice/record/nota_fixture.h"
#include "amostras.h"
#include "mapeamento_fixture.h"

#include "xml_import/nota_entrada_de_para_v3.h"
#include "xml_import/objeto_custo_detalhe_v3.h"

#include "forms/pesquisa_global.h"
#include "platform/data/memtable.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "platform/util/abort.h"

#include <QDateTime>
#include <QLineEdit>
#include <QTest>

namespace ne::xml_import {
namespace {

using testing::Executa;
using testing::kCategoriaTeste;

const QDate kEntradaOrdens(2021, 7, 26);

class OrdensPaineisCustoTest : public entry_invoice::testing::NotaTest {
protected:
    OrdensPaineisCustoTest()
    {
        testing::MapeiaAmostras(db);
        db.ExecSQL(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL"));
        // Expense commitments 9401 to 9403 and their ledger accounts of company 1.
        Executa(db, "INSERT INTO VORNA_GER.GRUPO_EMPENHO (CODIGO_GRUPO_EMPENHO, DESCRICAO, TIPO) VALUES (94, 'DESPESAS', 'D')");
        for (int conta : {9401, 9402, 9403}) {
            Executa(db,
                    "INSERT INTO VORNA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ATIVO, TIPO_EMPENHO_FINANCEIRO, "
                    "CODIGO_GRUPO_EMPENHO) VALUES (:P0, :P1, 1, 1, 94)",
                    {conta, QStringLiteral("DESPESA %1").arg(conta)});
            Executa(db,
                    "INSERT INTO VORNA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, DESCRICAO, "
                    "POSSUI_CENTRO_CUSTO) VALUES (:P0, 1, :P0, :P1, 1)",
                    {conta, QStringLiteral("CONTA %1").arg(conta)});
        }
    }

    std::unique_ptr<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo> Abre(const char* amostra = "nfe-4.00-3-items.xml")
    {
        auto form = std::make_unique<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>(nullptr);
        form->CodigoEmpresa = 1;
        form->nEspecie = QStringLiteral("NFE");
        form->DefineXML(testing::Amostra(amostra));
        form->ExecutaWS(QStringLiteral("NFE"));
        form->Show();
        ui::testing::Activate(form.get());
        return form;
    }

    static void Categoria(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form, int categoria = kCategoriaTeste)
    {
        form.edt_Data->SetDate(kEntradaOrdens);
        ui::testing::ReplaceText(&form, QStringLiteral("edt_CategoriaEntrada"), QString::number(categoria));
        ui::testing::PressKey(&form, Qt::Key_Tab);
        QApplication::processEvents();
    }

    // The next search picks the row whose `coluna` is `valor`.
    static void Escolhe(const QString& coluna, const QVariant& valor)
    {
        ui::testing::WhileModal([coluna, valor] {
            auto* lista = dynamic_cast<forms::TF_PesquisaGlobalBase*>(QApplication::activeModalWidget());
            ASSERT_TRUE(lista);
            ASSERT_TRUE(lista->Query->Locate(coluna, valor)) << coluna.toStdString();
            ui::testing::ClickButton(lista, QStringLiteral("B_OK"));
        });
    }

    // Order 2021/501 of the first sample's supplier, sent and approved.
    void Ordem(int numero, int direta)
    {
        Executa(db,
                "INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, DATA_EMISSAO, "
                "CODIGO_FORNECEDOR, ENVIADA, APROVADO, CODIGO_EMPRESA, NUMERO_ORDEM, VALOR_TOTAL, DIRETA, "
                "CODIGO_EMPENHO, PREVISAO_ENTREGA) VALUES (2021, :P0, TO_DATE('01/07/2021', 'DD/MM/YYYY'), 9101, 1, "
                "'S', 1, :P1, 100, :P2, 9401, TO_DATE('20/07/2021', 'DD/MM/YYYY'))",
                {numero, QStringLiteral("2021/%1").arg(numero), direta});
    }
    // An order item of material 7101 (value `valor`) with a requisition of the
    // order's process charging `conta`; kind 2 is a direct application.
    void ItemRequisitado(int id, int numero, double valor, int conta, int tipo = 2)
    {
        Executa(db,
                "INSERT INTO VORNA_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, "
                "CODIGO_MATERIAL, QUANTIDADE, QUANTIDADE_RECEBIDA, VALOR_UNITARIO, VALOR_TOTAL, APROVADO, "
                "TIPO_APLICACAO) VALUES (:P0, 2021, :P1, 7101, 1, 0, :P2, :P2, 1, 'E')",
                {id, numero, valor});
        Executa(db,
                "INSERT INTO VORNA_MAT.SOLICITACAO_COMPRA (ID_SOLICITACAO_COMPRA, ANO_PROCESSO, NUMERO_PROCESSO, "
                "ID_ITEM_COMPRA, TIPO, CODIGO_MATERIAL, CODIGO_EMPENHO) VALUES (:P0, 2021, :P1, :P0, :P2, 7101, :P3)",
                {id, numero, tipo, conta});
    }

    // Row 1 with plain values: 100.00 less a discount of 10.00.
    static void ValoresSimples(data::MemTable& t, double valor = 100, double desconto = 10)
    {
        t.First();
        t.Edit();
        t.FieldByName(u"ProdutoValor").SetAsFloat(valor);
        t.FieldByName(u"ProdutoValorLiquido").SetAsFloat(valor - desconto);
        t.FieldByName(u"DescontoItem").SetAsFloat(desconto);
        for (const char16_t* campo : {u"DespesasAcessorias", u"ValorFrete", u"ValorIPI", u"VALOR_ICMS_ST_RETIDO"})
            t.FieldByName(campo).SetAsFloat(0);
        t.Post();
    }

    static QStringList Valores(data::MemTable& linhas)
    {
        QStringList v;
        for (linhas.First(); !linhas.Eof(); linhas.Next())
            v << linhas.FieldByName(u"CodigoContaContabil").AsString() + u'=' +
                     linhas.FieldByName(u"Valor").AsDecimal().ToString(2);
        return v;
    }
};

// An order picked in the search revalidates the items: the requisitions of
// kind 2 make item 1 an expense and split it 60/40 over their commitments.
TEST_F(OrdensPaineisCustoTest, AnOrderPickedMakesTheRequisitionedItemAnExpenseSplitByItsRequisitions)
{
    Ordem(501, 0);
    ItemRequisitado(95001, 501, 60, 9401);
    ItemRequisitado(95002, 501, 40, 9402);
    auto form = Abre();
    Categoria(*form);
    data::MemTable& t = *form->RxMemoryData;
    ASSERT_EQ(t.RecordCount(), 3) << erros.join(u'\n').toStdString();
    EXPECT_TRUE(form->gbOrdemCompra->isVisibleTo(form.get()));
    EXPECT_FALSE(form->gbBoletimOcorrencia->isVisibleTo(form.get()));
    ValoresSimples(t);

    Escolhe(QStringLiteral("Ordem Compra"), QStringLiteral("2021/501"));
    ui::testing::ClickButton(form.get(), QStringLiteral("b_add_ordem"));
    ASSERT_EQ(form->RxMemoryOrdemCompra->RecordCount(), 1) << erros.join(u'\n').toStdString();
    EXPECT_EQ(form->Memo_OrdemCompra->Lines(), QStringList({"2021/501"}));
    EXPECT_EQ(form->RxMemoryOrdemCompra->FieldByName(u"CODIGO_EMPENHO").AsInteger(), 9401);
    EXPECT_EQ(form->ordemCompraDireta, 0);

    t.First();
    EXPECT_EQ(t.FieldByName(u"AplicacaoDireta").AsInteger(), 1);
    data::MemTable& linhas = *form->RxMDistribuicaoCusto;
    EXPECT_EQ(Valores(linhas), QStringList({"9401=54.00", "9402=36.00"}));
    linhas.First();
    EXPECT_EQ(linhas.FieldByName(u"ContaContabil").AsString(), QStringLiteral("DESPESA 9401"));
    EXPECT_EQ(linhas.FieldByName(u"id_item").AsInteger(), t.FieldByName(u"id_item").AsInteger());
    EXPECT_TRUE(form->GBDistribuicao->isVisibleTo(form.get()));
    ui::testing::Screenshot(form.get(), QStringLiteral("import_orders_cost_lines"));
    t.Next();
    EXPECT_EQ(t.FieldByName(u"AplicacaoDireta").AsInteger(), 0) << "a material outside the orders keeps its own";
    EXPECT_FALSE(form->GBDistribuicao->isVisibleTo(form.get())) << "the lines follow the current item";

    // A second pick of the same material adds no lines: it has them already.
    form->geraDistribuicaoOrdemCompra(7101);
    EXPECT_EQ(linhas.RecordCount(), 2);
    dialogs.VerifyDone();
}

// Three equal groups of a direct order split 100.00 in thirds that add up.
TEST_F(OrdensPaineisCustoTest, TheSaveTimeSplitOfAnOrderAddsUpToTheItem)
{
    Ordem(502, 1);
    Executa(db,
            "INSERT INTO VORNA_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, "
            "QUANTIDADE, QUANTIDADE_RECEBIDA, VALOR_UNITARIO, VALOR_TOTAL, APROVADO, TIPO_APLICACAO) "
            "VALUES (95010, 2021, 502, 7101, 1, 0, 90, 90, 1, 'A')");
    for (int conta : {9401, 9402, 9403})
        Executa(db,
                "INSERT INTO VORNA_MAT.ITEM_COMPRA_CUSTO (ID_ITEM_COMPRA_CUSTO, ID_ITEM_COMPRA, CODIGO_EMPENHO, VALOR) "
                "VALUES (:P0, 95010, :P0, 30)",
                {conta});
    auto form = Abre();
    Categoria(*form);
    data::MemTable& t = *form->RxMemoryData;
    ASSERT_EQ(t.RecordCount(), 3) << erros.join(u'\n').toStdString();
    ValoresSimples(t, 100, 0);
    t.First();
    t.Edit();
    t.FieldByName(u"AplicacaoDireta").SetAsInteger(1);
    t.Post();
    // The order listed without the picker's proposal, as the save finds it.
    form->RxMemoryOrdemCompra->Append();
    form->RxMemoryOrdemCompra->FieldByName(u"ANO_ORDEM_COMPRA").SetAsFloat(2021);
    form->RxMemoryOrdemCompra->FieldByName(u"NUMERO_ORDEM_COMPRA").SetAsString(QStringLiteral("502"));
    form->RxMemoryOrdemCompra->Post();
    form->verificaOrdemCompraDireta();
    ASSERT_EQ(form->ordemCompraDireta, 1);
    form->RateiaCustoOrdemCompra();
    data::MemTable& linhas = *form->RxMDistribuicaoCusto;
    EXPECT_EQ(Valores(linhas), QStringList({"9401=33.33", "9402=33.33", "9403=33.34"}))
        << "the last line takes the cent the thirds left";
    // Lines are there now: a second run adds none.
    form->RateiaCustoOrdemCompra();
    EXPECT_EQ(linhas.RecordCount(), 3);
}

// With the bulletin switch on, a mapped material outside the bulletin's
// products is refused and cleared when the items are checked again.
TEST_F(OrdensPaineisCustoTest, TheBulletinAcceptsOnlyItsOwnProducts)
{
    Executa(db, "UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET SOLICITAR_BOLETIM_OCORRENCIA = 1 "
                "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :P0",
            {kCategoriaTeste});
    Executa(db, "INSERT INTO VORNA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, ID_ENTIDADE) "
                "VALUES (9101, 'Eletro Componentes Sul Ltda', '75277525000178', 9101)");
    Executa(db, "INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, UNIDADE, DESCRICAO) "
                "VALUES (95101, 7101, 'PC', 'RESISTÊNCIA')");
    Executa(db, "INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PEDIDO, OPERACAO, "
                "CODIGO_CLIENTE, CODIGO_EMPRESA, NOTA_ENTRADA, DATA) VALUES (9501, NULL, 'P', 9101, 1, 0, "
                "TO_DATE('20/07/2021', 'DD/MM/YYYY'))");
    Executa(db, "INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PRODUTO, "
                "QUANTIDADE) VALUES (9501, 95101, 1)");
    auto form = Abre();
    Categoria(*form);
    data::MemTable& t = *form->RxMemoryData;
    ASSERT_EQ(t.RecordCount(), 3) << erros.join(u'\n').toStdString();
    EXPECT_TRUE(form->gbBoletimOcorrencia->isVisibleTo(form.get()));
    EXPECT_FALSE(form->GRB_RegraFinanceira->isVisibleTo(form.get())) << "no start of the new financial return";
    EXPECT_FALSE(form->gbOrdemCompra->isVisibleTo(form.get()));
    EXPECT_EQ(form->solicita_boletim_ocorrencia, 1);

    Escolhe(QStringLiteral("Número"), 9501.0);
    ui::testing::ClickButton(form.get(), QStringLiteral("btnAdicionaBO"));
    ASSERT_EQ(form->RxMemoryBO->RecordCount(), 1) << erros.join(u'\n').toStdString();
    EXPECT_EQ(form->RxMemoryBO->FieldByName(u"TIPO_DEVOLUCAO").AsString(), QStringLiteral("Parcial"));
    EXPECT_EQ(form->ClienteBOCodigo, 9101);

    dialogs.Expect(QStringLiteral("Material não existe ou está bloqueado!"));
    dialogs.Expect(QStringLiteral("Material não existe ou está bloqueado!"));
    form->revalidaProdutosMapeados();
    dialogs.VerifyDone();
    QStringList materiais;
    for (t.First(); !t.Eof(); t.Next())
        materiais << t.FieldByName(u"ProdutoPara").AsString();
    EXPECT_EQ(materiais, QStringList({"7101", "", ""}));
}

// Leaving the "Código" cell with a code checks every mapped material of the
// grid again before the code is stored: one blocked since the mapping leaves
// its row, and the typed code is kept.
TEST_F(OrdensPaineisCustoTest, TypingAMaterialChecksTheGridsMaterialsAgain)
{
    auto form = Abre();
    Categoria(*form);
    data::MemTable& t = *form->RxMemoryData;
    ASSERT_EQ(t.RecordCount(), 3) << erros.join(u'\n').toStdString();
    QStringList antes;
    for (t.First(); !t.Eof(); t.Next())
        antes << t.FieldByName(u"ProdutoPara").AsString();
    ASSERT_EQ(antes, QStringList({"7101", "7102", "7103"}));
    Executa(db, "UPDATE VORNA_MAT.MATERIAL SET SITUACAO = 'B' WHERE CODIGO_MATERIAL = 7103");

    dialogs.Expect(QStringLiteral("Material não existe ou está bloqueado!"));
    t.First();
    ui::DBGrid& grade = *form->cxGrid1DBBandedTableView1;
    grade.SetSelectedColumn(*grade.Column(QStringLiteral("ProdutoPara")));
    grade.setFocus();
    QTest::keyClick(&grade, '7');
    auto* editor = grade.viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("102"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    dialogs.VerifyDone();
    if (t.Editing())
        t.Post();

    EXPECT_EQ(t.RecNo(), 1) << "the typed row stays the current one";
    EXPECT_EQ(t.FieldByName(u"ProdutoPara").AsString(), QStringLiteral("7102"));
    EXPECT_EQ(t.FieldByName(u"DescricaoProdutoPara").AsString(), QStringLiteral("RESISTÊNCIA 1200 W"));
    QStringList depois;
    for (t.First(); !t.Eof(); t.Next())
        depois << t.FieldByName(u"ProdutoPara").AsString();
    EXPECT_EQ(depois, QStringList({"7102", "7102", ""}));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// A code typed into the "Código" cell that names no usable material is told
// to the clerk as it is emptied.
TEST_F(OrdensPaineisCustoTest, ATypedCodeOfNoUsableMaterialIsToldAsItIsEmptied)
{
    auto form = Abre();
    Categoria(*form);
    data::MemTable& t = *form->RxMemoryData;
    ASSERT_EQ(t.RecordCount(), 3) << erros.join(u'\n').toStdString();
    // The demo's cardboard box, blocked; and a code of no material.
    Executa(db, "UPDATE VORNA_MAT.MATERIAL SET SITUACAO = 'B' WHERE CODIGO_MATERIAL = 2001");
    for (const char* codigo : {"2001", "999999"}) {
        SCOPED_TRACE(codigo);
        dialogs.Expect(QStringLiteral("Material não existe ou está bloqueado!"));
        t.First();
        ui::DBGrid& grade = *form->cxGrid1DBBandedTableView1;
        grade.SetSelectedColumn(*grade.Column(QStringLiteral("ProdutoPara")));
        grade.setFocus();
        QTest::keyClick(&grade, codigo[0]);
        auto* editor = grade.viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, QString::fromLatin1(codigo + 1));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        dialogs.VerifyDone();
        if (t.Editing())
            t.Post();
        t.First();
        EXPECT_TRUE(t.FieldByName(u"ProdutoPara").AsString().isEmpty());
        EXPECT_TRUE(t.FieldByName(u"DescricaoProdutoPara").AsString().isEmpty());
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// A category with the contract and the cattle switches shows the cattle
// panel alone; the contract panel's checks speak before anything is searched.
TEST_F(OrdensPaineisCustoTest, ThePanelsFollowTheCategorysSwitches)
{
    Executa(db, "UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET CONTRATO_DESPESA = 1, EXIGE_ORDEM_COMPRA_ANIMAIS = 1 "
                "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :P0",
            {kCategoriaTeste});
    auto form = Abre();
    Categoria(*form);
    ASSERT_EQ(form->RxMemoryData->RecordCount(), 3) << erros.join(u'\n').toStdString();
    EXPECT_TRUE(form->gbOrdemCompraAnimais->isVisibleTo(form.get()));
    for (QWidget* escondido : std::initializer_list<QWidget*>{form->gbContratoDespesas, form->gbOrdemCompra,
                                                              form->gbBoletimOcorrencia})
        EXPECT_FALSE(escondido->isVisibleTo(form.get())) << escondido->objectName().toStdString();
    EXPECT_EQ(form->ordem_compra_animais, 1);
    EXPECT_EQ(form->contrato_despesa, 0);

    // The contract panel alone.
    Executa(db, "UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET EXIGE_ORDEM_COMPRA_ANIMAIS = 0 "
                "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :P0",
            {kCategoriaTeste});
    Categoria(*form);
    EXPECT_TRUE(form->gbContratoDespesas->isVisibleTo(form.get()));
    EXPECT_EQ(form->contrato_despesa, 1);

    dialogs.Expect(QStringLiteral("É necessário informar o contrato antes de pesquisar a parcela!"));
    ui::testing::ClickButton(form.get(), QStringLiteral("btnParcela"));
    dialogs.VerifyDone();

    const double fornecedor = form->codFornec;
    form->codFornec = 0;
    form->edtContrato->SetText(QStringLiteral("1"));
    dialogs.Expect(QStringLiteral("É necessário informar o fornecedor!"));
    form->edtContratoExit();
    dialogs.VerifyDone();
    EXPECT_EQ(form->edtContrato->Text(), QString());
    form->codFornec = fornecedor;

    // A due date on the entry date passes; one day earlier is refused.
    form->edtDataVencimento->SetDate(kEntradaOrdens);
    form->edtDataVencimentoExit();
    form->edtDataVencimento->SetDate(kEntradaOrdens.addDays(-1));
    dialogs.Expect(QStringLiteral("Atenção! A data de entrada da nota não pode ser maior que a data de vencimento da "
                                  "parcela do título do contrato!"));
    EXPECT_THROW(form->edtDataVencimentoExit(), EAbort);
    dialogs.VerifyDone();
}

// The contract, instalment and cattle-order searches show their amounts as
// money; what a choice writes keeps the number.
TEST_F(OrdensPaineisCustoTest, ThePanelsSearchesShowAmountsAsMoney)
{
    auto form = Abre();
    Categoria(*form);
    ASSERT_EQ(form->RxMemoryData->RecordCount(), 3) << erros.join(u'\n').toStdString();
    Executa(db, "INSERT INTO VORNA_FIN.CONTRATO (ID_CONTRATO, CODIGO_EMPRESA, DESCRICAO, CODIGO_FORNECEDOR) "
                "VALUES (9501, 1, 'MANUTENCAO', :P0)",
            {form->codFornec});
    Executa(db, "INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, "
                "VALOR_TITULO, VALOR, DATA_VENCIMENTO, ID_CONTRATO, CODIGO_FORNECEDOR) "
                "VALUES (95017, 1, 'MN-1/1', 1234.5, 1234.5, TO_DATE('30/08/2021', 'DD/MM/YYYY'), 9501, :P0)",
            {form->codFornec});
    const auto escolhe = [](const QString& chave, const QVariant& valor, const char16_t* coluna, const char* mostra) {
        ui::testing::WhileModal([=] {
            auto* lista = dynamic_cast<forms::TF_PesquisaGlobalBase*>(QApplication::activeModalWidget());
            ASSERT_TRUE(lista);
            ASSERT_TRUE(lista->Query->Locate(chave, valor)) << chave.toStdString();
            EXPECT_EQ(lista->Query->FieldByName(coluna).AsString(), QString::fromUtf8(mostra));
            ui::testing::ClickButton(lista, QStringLiteral("B_OK"));
        });
    };
    escolhe(QStringLiteral("Contrato"), 9501, u"Valor Pendente", "1.234,50");
    form->btnContratoClick();
    EXPECT_EQ(form->edtContrato->Text(), QStringLiteral("9501"));
    escolhe(QStringLiteral("Sequencial"), 95017, u"Valor", "1.234,50");
    form->btnParcelaClick();
    EXPECT_EQ(form->NumeroTitulo, QStringLiteral("MN-1/1"));
    EXPECT_EQ(form->txtValor->Caption(), QStringLiteral("1.234,50"));

    escolhe(QStringLiteral("Número"), 4402, u"Valor", "92.250,00");
    form->btnAdicionaOcAnimaisClick();
    ASSERT_EQ(form->RxMemoryOcAnimais->RecordCount(), 1);
    EXPECT_DOUBLE_EQ(form->RxMemoryOcAnimais->FieldByName(u"VALOR_TOTAL").AsFloat(), 92250);
}

// The distribution grid's own checks: an account the company lacks, and a
// line of 0 with a commitment.
TEST_F(OrdensPaineisCustoTest, TheCostLinesCheckTheirAccountAndAmount)
{
    auto form = Abre();
    Categoria(*form);
    data::MemTable& t = *form->RxMemoryData;
    ASSERT_EQ(t.RecordCount(), 3) << erros.join(u'\n').toStdString();
    ValoresSimples(t);
    ui::testing::ClickButton(form.get(), QStringLiteral("BIncluirDistribuicao"));
    data::MemTable& linhas = *form->RxMDistribuicaoCusto;
    ASSERT_EQ(linhas.RecordCount(), 1) << "a new line is posted at once with 0 and no commitment";
    EXPECT_EQ(linhas.FieldByName(u"ProdutoPara").AsString(), QStringLiteral("7101"));

    linhas.Edit();
    dialogs.Expect(QStringLiteral("Conta Contábil não existe!"));
    EXPECT_THROW(linhas.FieldByName(u"CodigoContaContabil").SetAsFloat(777), EAbort);
    dialogs.VerifyDone();
    ASSERT_FALSE(dialogs.Seen().empty());
    EXPECT_EQ(dialogs.Seen().back().caption, QStringLiteral(".:: Informação ::."));

    linhas.FieldByName(u"CodigoContaContabil").SetAsFloat(9402);
    EXPECT_EQ(linhas.FieldByName(u"ContaContabil").AsString(), QStringLiteral("CONTA 9402"));
    try {
        linhas.Post();
        ADD_FAILURE() << "a line of 0 with a commitment was posted";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "É necessário informar o Valor! ");
    }
    linhas.FieldByName(u"Valor").SetAsFloat(90);
    linhas.Post();
    EXPECT_THROW(
        {
            linhas.Edit();
            linhas.FieldByName(u"CodigoObjetoCusto").SetAsString(QStringLiteral("9999"));
        },
        std::runtime_error);
    linhas.Cancel();
}

// A trip-expense category completes its line in the editor, which accepts
// the commitment of the import's company and copies the amount into the line.
TEST_F(OrdensPaineisCustoTest, TheTripExpenseEditorFillsTheLine)
{
    Executa(db, "UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET UTILIZA_DESPESA_VIAGEM = 1 "
                "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :P0",
            {kCategoriaTeste});
    auto form = Abre();
    Categoria(*form);
    data::MemTable& t = *form->RxMemoryData;
    ASSERT_EQ(t.RecordCount(), 3) << erros.join(u'\n').toStdString();
    ValoresSimples(t);
    ui::testing::WhileModal([] {
        auto* editor = dynamic_cast<TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3*>(QApplication::activeModalWidget());
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->DBText4->Caption(), QStringLiteral("90,00"));
        ui::testing::ReplaceText(editor, QStringLiteral("DBEdit3"), QStringLiteral("90"));
        ui::testing::ReplaceText(editor, QStringLiteral("DBEdit2"), QStringLiteral("9403"));
        ui::testing::PressKey(editor, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(editor->DBText2->Caption(), QStringLiteral("DESPESA 9403"));
        ui::testing::Screenshot(editor, QStringLiteral("import_cost_line_editor"));
        ui::testing::ClickButton(editor, QStringLiteral("B_Grava"));
    });
    ui::testing::ClickButton(form.get(), QStringLiteral("BIncluirDistribuicao"));
    data::MemTable& linhas = *form->RxMDistribuicaoCusto;
    ASSERT_EQ(linhas.RecordCount(), 1) << erros.join(u'\n').toStdString();
    EXPECT_FALSE(linhas.Editing());
    EXPECT_DOUBLE_EQ(linhas.FieldByName(u"Valor").AsFloat(), 90);
    EXPECT_EQ(linhas.FieldByName(u"CodigoContaContabil").AsInteger(), 9403);
    EXPECT_EQ(linhas.FieldByName(u"CodigoCC").AsInteger(), 9403);
    EXPECT_EQ(linhas.FieldByName(u"VIAGEM_DESCONTAR_COMISSAO").AsInteger(), 0);
    dialogs.VerifyDone();
}

// The trip of an expense line is optional, but one typed must be a trip in
// progress; a refused one holds back the rest of the line.
TEST_F(OrdensPaineisCustoTest, TheTripExpenseEditorTakesOnlyATripInProgress)
{
    Executa(db, "UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET UTILIZA_DESPESA_VIAGEM = 1 "
                "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :P0",
            {kCategoriaTeste});
    auto form = Abre();
    Categoria(*form);
    data::MemTable& t = *form->RxMemoryData;
    ASSERT_EQ(t.RecordCount(), 3) << erros.join(u'\n').toStdString();
    ValoresSimples(t);
    data::MemTable& linha = *form->RxMDistribuicaoCusto;
    ui::testing::WhileModal([&] {
        auto* editor = dynamic_cast<TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3*>(QApplication::activeModalWidget());
        ASSERT_TRUE(editor);
        const auto viagem = [&](int id) {
            linha.FieldByName(u"ID_VIAGEM").SetValue(id);
            editor->dbeIdViagem->SetText(QString::number(id));
            editor->dbeIdViagemExit();
        };
        dialogs.Expect(QStringLiteral("Viagem inválida ou não cadastrada."));
        EXPECT_THROW(viagem(999), EAbort);
        EXPECT_FALSE(editor->DBEdit2->isEnabled()) << "the whole line waits for a valid trip";
        EXPECT_FALSE(editor->DBCheckBox2->isEnabled());
        dialogs.Expect(QStringLiteral("Atenção! Viagem 72 está fechada,  por favor verifique!"));
        EXPECT_THROW(viagem(72), EAbort);
        EXPECT_TRUE(linha.FieldByName(u"ID_VIAGEM").IsNull());
        viagem(71);
        EXPECT_EQ(editor->lblViagem->Caption(), QStringLiteral("Emissão: 02/12/2026 - Entrega: 05/12/2026"));
        EXPECT_TRUE(editor->DBEdit2->isEnabled());
        linha.FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(987654);
        dialogs.Expect(QStringLiteral("Objeto de Custo inválido ou não cadastrado."));
        EXPECT_THROW(editor->DBEdit1Exit(), EAbort);
        ui::testing::ClickButton(editor, QStringLiteral("B_Sair"));
    });
    ui::testing::ClickButton(form.get(), QStringLiteral("BIncluirDistribuicao"));
    EXPECT_EQ(linha.RecordCount(), 0) << "leaving the editor drops the line";
    dialogs.VerifyDone();
}

// F3 in the CFOP "PARA" column of an NF-e sold inside the state ("5405")
// offers the entry CFOPs beginning with 1, and the one chosen is checked and posted.
TEST_F(OrdensPaineisCustoTest, F3InTheCfopColumnOffersTheEntryCfopsOfTheDocumentsDirection)
{
    auto form = Abre("nfe-4.00-ibs-cbs.xml");
    form->edt_Data->SetDate(QDate(2025, 7, 2));
    ui::testing::ReplaceText(form.get(), QStringLiteral("edt_CategoriaEntrada"), QString::number(kCategoriaTeste));
    ui::testing::PressKey(form.get(), Qt::Key_Tab);
    QApplication::processEvents();
    data::MemTable& t = *form->RxMemoryData;
    ASSERT_FALSE(t.IsEmpty()) << erros.join(u'\n').toStdString();
    t.First();
    t.Edit();
    t.FieldByName(u"CfopPara").Clear();
    t.Post();
    ui::DBGrid& grade = *form->cxGrid1DBBandedTableView1;
    grade.SetSelectedColumn(*grade.Column(QStringLiteral("CfopPara")));
    grade.setFocus();
    QStringList oferecidos;
    ui::testing::WhileModal([&oferecidos] {
        auto* lista = dynamic_cast<forms::TF_PesquisaGlobalBase*>(QApplication::activeModalWidget());
        ASSERT_TRUE(lista);
        data::Query& q = *lista->Query;
        for (q.First(); !q.Eof(); q.Next())
            oferecidos << q.FieldByName(u"Código").AsString();
        ASSERT_TRUE(q.Locate(QStringLiteral("Código"), QStringLiteral("1403")));
        ui::testing::ClickButton(lista, QStringLiteral("B_OK"));
    });
    ui::testing::PressKey(form.get(), Qt::Key_F3);
    QApplication::processEvents();
    ASSERT_TRUE(oferecidos.contains(QStringLiteral("1403")));
    for (const QString& cfop : oferecidos)
        EXPECT_TRUE(cfop.startsWith(u'1')) << cfop.toStdString() << " is no entry inside the state";
    EXPECT_EQ(t.FieldByName(u"CfopPara").AsString(), QStringLiteral("1403"));
    EXPECT_FALSE(t.Editing());
}

} // namespace
} // namespace ne::xml_import
