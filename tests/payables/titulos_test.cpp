// The payables of an invoice on the stand-in database: a payable split into
// instalments with its cost rows, in one transaction; the carrier's freight
// plan added and removed from the invoice's detail window.
#include "pagar_fixture.h"

#include "payables/anexos_titulo.h"
#include "payables/consulta_pagar.h"
#include "payables/gerador_parcelas.h"
#include "payables/gerar_parcelas.h"
#include "payables/recibo_pagamento.h"
#include "payables/recibos_layouts.h"
#include "payables/regras_titulo_pagar.h"
#include "payables/titulo_pagar.h"
#include "payables/titulo_pagar_detalhe.h"
#include "payables/titulos_da_nota.h"

#include "core/module_roads.h"
#include "entry_invoice/record/avisos_titulos.h"
#include "entry_invoice/record/titulos_roads.h"
#include "entry_invoice/record/copias_anexos.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/workbench/nota_entrada_novo.h"
#include "forms/pesquisa_global.h"
#include "forms/pesquisa_global_antiga.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/menu.h"
#include "platform/util/abort.h"
#include "support/report_pdf.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"
#include "support/decimal_text.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace ne::payables {
namespace {

using ne::testing::D;

class TitulosTest : public test::PagarTest {
protected:
    TitulosTest()
    {
        // An invoice of 1000.00 with one payable of 333.33 charged 200.00 and
        // 133.33 to two cost objects.
        Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
             "NOTA_ENTRADA, DATA_ENTRADA, VALOR_TOTAL, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA) "
             "VALUES (7700, 1, 101, 7700, TO_DATE('10/01/2024', 'DD/MM/YYYY'), 1000.00, 'D', 1)");
        Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, VALOR, "
             "VALOR_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORIGINAL, CODIGO_FORNECEDOR, ORIGEM, "
             "SEQUENCIAL_ESPECIE_TITULO, CODIGO_INDICE, CODIGO_EMPRESA_LOCAL, SEQUENCIAL_NOTA_ENTRADA, MULTA) "
             "VALUES (7701, 1, '7700-1', 333.33, 333.33, TO_DATE('10/01/2024', 'DD/MM/YYYY'), "
             "TO_DATE('15/01/2024', 'DD/MM/YYYY'), TO_DATE('15/01/2024', 'DD/MM/YYYY'), 101, 'M', 3, 1, 1, 7700, 6.50)");
        Exec("INSERT INTO VORNA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, "
             "CODIGO_OBJETO_CUSTO, VALOR, ORIGEM) VALUES (77011, 7701, 10, 200.00, 'M')");
        Exec("INSERT INTO VORNA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, "
             "CODIGO_OBJETO_CUSTO, VALOR, ORIGEM) VALUES (77012, 7701, 20, 133.33, 'M')");
    }

    // NUMERO_TITULO, VALOR, due date, ORIGEM and the cost rows' sum of each
    // payable of the invoice but the first, in key order.
    std::vector<std::vector<QVariant>> Parcelas()
    {
        return Linhas(QStringLiteral(
            "SELECT T.NUMERO_TITULO, T.VALOR, T.DATA_VENCIMENTO, T.ORIGEM, "
            "(SELECT SUM(C.VALOR) FROM VORNA_FIN.CUSTO_TITULO_PAGAR C WHERE C.SEQUENCIAL_TITULO_PAGAR = "
            "T.SEQUENCIAL_TITULO_PAGAR), T.MULTA, T.DATA_VENCIMENTO_ORIGINAL, T.CODIGO_EMPRESA_LOCAL, T.DATA_EMISSAO "
            "FROM VORNA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_NOTA_ENTRADA = 7700 "
            "AND T.SEQUENCIAL_TITULO_PAGAR <> 7701 ORDER BY T.SEQUENCIAL_TITULO_PAGAR"));
    }

    // An invoice of 100.00 of supplier 101 issued on 2024-03-01 and entered
    // three days later.
    void NotaEmitidaEmMarco(int chave)
    {
        auto params = ne::test::Valores({{"CHAVE", chave}, {"NUMERO", chave}});
        standIn.Db().ExecSQL(
            QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, "
                           "CODIGO_FORNECEDOR, NOTA_ENTRADA, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, SITUACAO, "
                           "SEQUENCIAL_CATEGORIA_ENTRADA) VALUES (:CHAVE, 1, 101, :NUMERO, "
                           "TO_DATE('01/03/2024', 'DD/MM/YYYY'), TO_DATE('04/03/2024', 'DD/MM/YYYY'), 100.00, 'A', 1)"),
            params);
    }
    const QDate emissao{2024, 3, 1};
    const QDate entrada{2024, 3, 4};

};

TEST_F(TitulosTest, InstalmentsCopyThePayableAndItsCostsTheLastTakingTheRemainder)
{
    PedidoParcelas pedido;
    pedido.quantidade = 2;
    pedido.modo = ModoPrazo::ProjecaoDias;
    pedido.dias = 30;
    const std::vector<double> chaves = GeraParcelas(7701, pedido);
    ASSERT_EQ(chaves.size(), 2u);

    const auto parcelas = Parcelas();
    ASSERT_EQ(parcelas.size(), 2u);
    EXPECT_EQ(parcelas[0][0].toString(), QStringLiteral("7700-2"));
    EXPECT_EQ(parcelas[1][0].toString(), QStringLiteral("7700-3"));
    EXPECT_EQ(data::DecimalOfValue(parcelas[0][1]), D("333.33"));
    EXPECT_EQ(data::DecimalOfValue(parcelas[1][1]), D("333.34"));
    EXPECT_EQ(parcelas[0][2].toDate(), QDate(2024, 2, 14));
    EXPECT_EQ(parcelas[1][2].toDate(), QDate(2024, 3, 15));
    EXPECT_EQ(parcelas[1][6].toDate(), QDate(2024, 3, 15));
    for (const auto& p : parcelas) {
        EXPECT_EQ(p[3].toString(), QStringLiteral("M"));
        EXPECT_EQ(data::DecimalOfValue(p[5]), D("6.5"));
        EXPECT_EQ(data::DecimalOfValue(p[4]), data::DecimalOfValue(p[1])) << "cost rows add up to the instalment";
    }
}

TEST_F(TitulosTest, ForecastInstalmentsOfFixedDayTakeTheirOwnCompanyAndEmission)
{
    Exec("UPDATE VORNA_FIN.TITULO_PAGAR SET DATA_VENCIMENTO_ORIGINAL = TO_DATE('31/01/2024', 'DD/MM/YYYY') "
         "WHERE SEQUENCIAL_TITULO_PAGAR = 7701");
    PedidoParcelas pedido;
    pedido.quantidade = 2;
    pedido.modo = ModoPrazo::DiaFixo;
    pedido.previsao = true;
    pedido.empresaLocal = 2;
    pedido.emissao = QDate(2024, 1, 20);
    GeraParcelas(7701, pedido);

    const auto parcelas = Parcelas();
    ASSERT_EQ(parcelas.size(), 2u);
    EXPECT_EQ(parcelas[0][2].toDate(), QDate(2024, 2, 29));
    EXPECT_EQ(parcelas[1][2].toDate(), QDate(2024, 3, 31));
    for (const auto& p : parcelas) {
        EXPECT_EQ(p[3].toString(), QStringLiteral("P"));
        EXPECT_EQ(data::DecimalOfValue(p[1]), D("333.33")) << "no remainder rule for a forecast";
        EXPECT_EQ(p[7].toInt(), 2);
        EXPECT_EQ(p[8].toDate(), QDate(2024, 1, 20));
    }

    PedidoParcelas semEmpresa = pedido;
    semEmpresa.empresaLocal.reset();
    EXPECT_THROW(GeraParcelas(7701, semEmpresa), ERecusaTitulo);
}

TEST_F(TitulosTest, ARefusedNumberInTheMiddleLeavesNoInstalment)
{
    // The third instalment's number is taken already.
    Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, VALOR, "
         "CODIGO_FORNECEDOR, SEQUENCIAL_ESPECIE_TITULO) VALUES (7799, 1, '7700-4', 10.00, 101, 3)");
    const QVariant custosAntes = Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.CUSTO_TITULO_PAGAR"));
    PedidoParcelas pedido;
    pedido.quantidade = 3;
    try {
        GeraParcelas(7701, pedido);
        ADD_FAILURE() << "the duplicate number was accepted";
    } catch (const ERecusaTitulo& recusa) {
        EXPECT_TRUE(recusa.Aviso());
        EXPECT_TRUE(recusa.Mensagem().contains(QStringLiteral("mesmo número")));
    }
    EXPECT_TRUE(Parcelas().empty());
    EXPECT_EQ(Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.CUSTO_TITULO_PAGAR")), custosAntes);
    EXPECT_FALSE(standIn.Db().InTransaction());
}

TEST_F(TitulosTest, CostRowsNeverGoNegativeForASmallInstalment)
{
    CopiaCustoParcela(D("900"), 7799, 7701);   // 200.00 + 700.00
    CopiaCustoParcela(D("100"), 7798, 7701);   // scaled: 60.00 + 40.00
    const auto custos = Linhas(QStringLiteral("SELECT SEQUENCIAL_TITULO_PAGAR, CODIGO_OBJETO_CUSTO, VALOR FROM "
                                              "VORNA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR IN (7798, 7799) "
                                              "ORDER BY SEQUENCIAL_TITULO_PAGAR DESC, CODIGO_OBJETO_CUSTO"));
    ASSERT_EQ(custos.size(), 4u);
    EXPECT_EQ(data::DecimalOfValue(custos[0][2]), D("200"));
    EXPECT_EQ(data::DecimalOfValue(custos[1][2]), D("700"));
    EXPECT_EQ(data::DecimalOfValue(custos[2][2]), D("60"));
    EXPECT_EQ(data::DecimalOfValue(custos[3][2]), D("40"));
}

// The invoice road's due date: the entry date and the company's minimum
// term, unless the purchase orders the invoice delivers propose a later one
// (their process's payment terms, else the minimum term after emission).
TEST_F(TitulosTest, PurchaseOrdersProposeTheDueDateOfAnInvoicesPayable)
{
    NotaEmitidaEmMarco(7750);
    const struct {
        const char* nome;
        const char* passo;  // what changes before the case
        bool proposto;
        QDate vencimento;
    } casos[] = {
        {"no purchase order", nullptr, false, entrada},
        {"an order without terms, no minimum",
         "INSERT INTO VORNA_MAT.ORDEM_COMPRA_ENTREGUE (ID_ORDEM_COMPRA_ENTREGUE, SEQUENCIAL_NOTA_ENTRADA, "
         "ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (77501, 7750, 2099, 7750)",
         false, entrada},
        {"an order without terms, five days minimum",
         "UPDATE VORNA_FIN.PARAMETROS SET DIAS_MINIMO_VENCIMENTO = 5 WHERE CODIGO_EMPRESA = 1", true,
         entrada.addDays(5)},
        {"the process's terms",
         "INSERT INTO VORNA_MAT.PAGAMENTO_COMPRA (ID_PAGAMENTO_COMPRA, CODIGO_FORNECEDOR, ANO_PROCESSO, NUMERO_PROCESSO, "
         "DATA_VENCIMENTO, ID_FORMA_PAGAMENTO) VALUES (77502, 101, 2099, 77, TO_DATE('29/03/2024', 'DD/MM/YYYY'), 28)",
         true, emissao.addDays(28)},
    };
    Exec("INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, DATA_EMISSAO, CODIGO_FORNECEDOR, "
         "ANO_PROCESSO, NUMERO_PROCESSO) VALUES (2099, 7750, TO_DATE('20/02/2024', 'DD/MM/YYYY'), 101, 2099, 77)");
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        if (caso.passo)
            Exec(caso.passo);
        TituloPagar titulo;
        titulo.Abre(-1);
        titulo.Q_TituloPagar->Insert();
        EXPECT_EQ(PreencheTituloDaNota(*titulo.Q_TituloPagar, LeSaldoNota(7750)), caso.proposto);
        EXPECT_EQ(titulo.Q_TituloPagar->FieldByName(u"DATA_VENCIMENTO_ORIGINAL").AsDateTime().date(), caso.vencimento);
        titulo.Q_TituloPagar->Cancel();
    }
}

TEST_F(TitulosTest, AReturnedSaleIsPaidOnItsOrdersTermsWithTheAgreementsDiscount)
{
    NotaEmitidaEmMarco(7760);
    // The return bulletin of sales order 77601, whose items carry the
    // agreement's discounts; a delivered purchase order with terms is not
    // what a return is paid on.
    Exec("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA) VALUES (77601, 1)");
    Exec("INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PEDIDO, OPERACAO, "
         "SEQUENCIAL_NOTA_ENTRADA) VALUES (77601, 77601, 'P', 7760)");
    Exec("INSERT INTO VORNA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
         "DESCONTO_CONTRATUAL) SELECT 776011, 77601, 1, 1.5 FROM DUAL UNION ALL "
         "SELECT 776012, 77601, 2, 2.5 FROM DUAL");
    Exec("INSERT INTO VORNA_VEN.CONDICAO_PAGAMENTO (ID_CONDICAO_PAGAMENTO, DESCRICAO) VALUES (7760, '30/45 DDL')");
    Exec("INSERT INTO VORNA_VEN.PARCELA_CONDICAO (ID_PARCELA_CONDICAO, ID_CONDICAO_PAGAMENTO, QUANTIDADE_DIAS) "
         "SELECT 77601, 7760, 45 FROM DUAL UNION ALL SELECT 77602, 7760, 30 FROM DUAL");
    Exec("INSERT INTO VORNA_MAT.ORDEM_COMPRA_ENTREGUE (ID_ORDEM_COMPRA_ENTREGUE, SEQUENCIAL_NOTA_ENTRADA, "
         "ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (77601, 7760, 2099, 7760)");
    Exec("INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, DATA_EMISSAO, CODIGO_FORNECEDOR, "
         "ANO_PROCESSO, NUMERO_PROCESSO) VALUES (2099, 7760, TO_DATE('20/02/2024', 'DD/MM/YYYY'), 101, 2099, 76)");
    Exec("INSERT INTO VORNA_MAT.PAGAMENTO_COMPRA (ID_PAGAMENTO_COMPRA, CODIGO_FORNECEDOR, ANO_PROCESSO, NUMERO_PROCESSO, "
         "DATA_VENCIMENTO, ID_FORMA_PAGAMENTO) VALUES (77601, 101, 2099, 76, TO_DATE('29/03/2024', 'DD/MM/YYYY'), 28)");
    const struct {
        const char* nome;
        const char* passo;  // what changes before the case
        bool proposto;
        QDate vencimento;
        const char* desconto;
    } casos[] = {
        {"the order has no payment conditions", nullptr, false, entrada, "0"},
        {"the order's shortest instalment",
         "UPDATE VORNA_VEN.PEDIDO SET ID_CONDICAO_PAGAMENTO = 7760 WHERE SEQUENCIAL_PEDIDO = 77601", true,
         emissao.addDays(30), "0"},
        {"the company grants the agreement's discount",
         "UPDATE VORNA_FIN.PARAMETROS SET GERA_DESC_TIT_ACORDO_COMERCIAL = 1 WHERE CODIGO_EMPRESA = 1", true,
         emissao.addDays(30), "2.5"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        if (caso.passo)
            Exec(caso.passo);
        TituloPagar titulo;
        titulo.Abre(-1);
        data::Query& novo = *titulo.Q_TituloPagar;
        novo.Insert();
        EXPECT_EQ(PreencheTituloDaNota(novo, LeSaldoNota(7760)), caso.proposto);
        EXPECT_EQ(novo.FieldByName(u"DATA_VENCIMENTO_ORIGINAL").AsDateTime().date(), caso.vencimento);
        EXPECT_EQ(data::DecimalOfValue(novo.FieldByName(u"DESCONTO").Value()), D(caso.desconto)) << "a rate, not an amount";
        if (D(caso.desconto) > Decimal()) {
            EXPECT_EQ(novo.FieldByName(u"DESC_TIPO_DESCONTO").AsString(), QStringLiteral("%"));
            EXPECT_EQ(novo.FieldByName(u"DATA_DESCONTO").AsDateTime().date(), QDate::currentDate())
                << "a discount date already past is moved to today";
        }
        novo.Cancel();
    }
}

TEST_F(TitulosTest, AReceiptPerSupplierSaysWhatWasPaidInFiguresAndWords)
{
    // Two payables of supplier 101: one settled (310.00), one paid in part.
    Exec("UPDATE VORNA_FIN.TITULO_PAGAR SET VALOR_PAGO = 100.00 WHERE SEQUENCIAL_TITULO_PAGAR = 9502");
    Exec("INSERT INTO VORNA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, VALOR_BRUTO, "
         "VALOR_LIQUIDO, ESTORNO, DATA, CODIGO_TIPO_BAIXA) VALUES (9512, 9502, 100.00, 100.00, 0, TRUNC(SYSDATE), 2)");
    const QString pdf = report::test::OutputPath(QStringLiteral("recibo_pagamento.pdf"));
    ImprimeRecibosPdf(LayoutRecibo::B, {9504, 9502}, QDate(2026, 3, 5), pdf);
    report::test::SaveFirstPagePng(pdf);
    ASSERT_EQ(report::test::PdfPageCount(pdf), 1);
    const QString texto = report::test::PdfPageText(pdf, 1);
    for (const char* esperado : {"1ª Via", "2ª Via", "Valor Recebido R$ 410,00", "(quatrocentos e dez reais)",
                                 "7001-2, 6990", "5 de março de 2026", "Agropecuária Campo Verde Ltda",
                                 // the company's block: street and number, registration, phone
                                 "Filial", "1500", "Inscr. Est.", "123456789", "Fone/Fax"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
    EXPECT_EQ(Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA.CLAUSULA_IN")).toInt(), 0)
        << "the work list is left empty";

    try {
        LeRecibos({9503});
        ADD_FAILURE() << "a payable without payment gave a receipt";
    } catch (const ERecusaTitulo& recusa) {
        EXPECT_EQ(recusa.Mensagem(), QStringLiteral("Não existe pagamento para o título 7002!"));
    }
    EXPECT_THROW(LeRecibos({}), ERecusaTitulo);
}

TEST_F(TitulosTest, AnAttachmentIsStoredWholeAndItsOpenedCopyRemovedAfterUse)
{
    QByteArray conteudo("%PDF-1.4\n");
    conteudo.append(char(0));
    conteudo.append(QByteArray(70000, char(0xE2)));
    const QString pasta = QDir(report::test::OutputPath(QStringLiteral("anexos"))).absolutePath();
    QDir().mkpath(pasta);
    const QString arquivo = QDir(pasta).filePath(QStringLiteral("Nota fiscal 12.3.pdf"));
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    const double id = AnexaArquivo(7701, arquivo, QStringLiteral("Boleto do fornecedor"));
    EXPECT_EQ(Escalar(QStringLiteral("SELECT ARQUIVO FROM VORNA_FIN.TITULO_PAGAR_ANEXOS WHERE ID_TITULO_PAGAR_ANEXOS = :ID"),
                      {{"ID", id}})
                  .toByteArray(),
              conteudo);

    QString aberto;
    {
        entry_invoice::CopiasAnexos copias(nullptr);
        copias.NomeDaCopia = NomeArquivoTemporario;
        aberto = copias.CopiaAnexo(id, QStringLiteral("T"));
        EXPECT_EQ(QFileInfo(aberto).fileName(), QStringLiteral("Nota_fiscal_12_3.pdf"));
        QFile lido(aberto);
        ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
        EXPECT_EQ(lido.readAll(), conteudo);
    }
    EXPECT_FALSE(QFile::exists(aberto)) << "the copy is removed after use";

    const QVariant antes = Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.TITULO_PAGAR_ANEXOS"));
    EXPECT_THROW(AnexaArquivo(7701, QDir(pasta).filePath(QStringLiteral("nao-existe.pdf")), QStringLiteral("x")),
                 ERecusaTitulo);
    EXPECT_THROW(AnexaArquivo(7701, arquivo, QStringLiteral("  ")), ERecusaTitulo);
    EXPECT_EQ(Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.TITULO_PAGAR_ANEXOS")), antes);
}

// The invoice's detail window opened from the real workbench.
class TitulosDaNotaTest : public test::PagarTest {
protected:
    // VALOR, due date, approval and the sum of the cost rows of the
    // invoice's payables, by due date.
    std::vector<std::vector<QVariant>> TitulosDaNota(int nota)
    {
        return Linhas(QStringLiteral(
                          "SELECT T.VALOR, T.DATA_VENCIMENTO, T.SITUACAO_APROVACAO, (SELECT SUM(C.VALOR) FROM "
                          "VORNA_FIN.CUSTO_TITULO_PAGAR C WHERE C.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR), "
                          "T.ORIGEM, (SELECT COUNT(*) FROM VORNA_FIN.CUSTO_TITULO_PAGAR C "
                          "WHERE C.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) "
                          "FROM VORNA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                          "ORDER BY T.DATA_VENCIMENTO"),
                      {{"NOTA", nota}});
    }

    test::BancadaNotas bancada;
};

TEST_F(TitulosDaNotaTest, TheCarrierPlanGivesOnePayablePerInstalmentWithItsCostRows)
{
    const QDate entrada = QDate::currentDate().addDays(-90);
    dialogs.Expect(QStringLiteral("plano de parcelas da transportadora"), ui::mrYes)
        .Expect(QStringLiteral("Ainda possue(m) divergência(s)"), ui::mrYes);
    bancada.Altera(10501, [&](entry_invoice::TF_Nota_Entrada_Detalhe_Novo& f) {
        ui::testing::ClickButton(&f, QStringLiteral("b_add_vencimento"));
        const auto titulos = TitulosDaNota(10501);
        ASSERT_EQ(titulos.size(), 3u);
        const char* valores[] = {"300", "300", "400"};
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(data::DecimalOfValue(titulos[i][0]), D(valores[i]));
            EXPECT_EQ(titulos[i][1].toDate(), entrada.addDays(30 * int(i + 1)));
            EXPECT_EQ(titulos[i][2].toString(), i == 0 ? QStringLiteral("A") : QStringLiteral("N"))
                << "only the first instalment is approved at once";
            EXPECT_EQ(data::DecimalOfValue(titulos[i][3]), D(valores[i])) << "the server's cost rows";
            EXPECT_EQ(titulos[i][5].toInt(), 2);
            EXPECT_EQ(titulos[i][4].toString(), QStringLiteral("M"));
        }
        EXPECT_EQ(f.Q_Titulo_Pagar->RecordCount(), 3) << "the window lists them";

        // A stored payable opened for a change is not split again.
        ui::testing::WhileModal([] {
            auto* janela = dynamic_cast<TF_Titulo_Pagar_Detalhe*>(QApplication::activeModalWidget());
            ASSERT_NE(janela, nullptr);
            EXPECT_EQ(janela->Titulo.Q_TituloPagar->State(), data::dsEdit);
            EXPECT_FALSE(janela->b_parcela->Enabled());
            EXPECT_FALSE(janela->RG_Origem->Enabled());
            janela->Close();
        });
        ui::testing::ClickButton(&f, QStringLiteral("b_modifica_vencimento"));

        // Nothing more to add: the plan covers the invoice.
        ui::testing::ClickButton(&f, QStringLiteral("b_add_vencimento"));
        EXPECT_EQ(TitulosDaNota(10501).size(), 3u);

        // Removing one payable of the plan removes the plan, after the
        // question; an advance linked meanwhile is only detached.
        Exec("UPDATE VORNA_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = 10501 WHERE SEQUENCIAL_TITULO_PAGAR = 9505");
        Exec("INSERT INTO VORNA_MAT.VENCIMENTOS_NOTA (ID_VENCIMENTOS_NOTA, SEQUENCIAL_NOTA_ENTRADA, "
             "SEQUENCIAL_TITULO_PAGAR, VALOR_PAGO) VALUES (10509, 10501, 9505, 100.00)");
        f.Q_Titulo_Pagar->Close();
        f.Q_Titulo_Pagar->Open();
        EXPECT_EQ(f.Q_Titulo_Pagar->RecordCount(), 4);
        ui::testing::ClickButton(&f, QStringLiteral("b_exclui_vencimento"));
        EXPECT_TRUE(TitulosDaNota(10501).empty());
        EXPECT_TRUE(f.Q_Titulo_Pagar->IsEmpty());
        EXPECT_EQ(Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR "
                                         "= 9505 AND T.SEQUENCIAL_NOTA_ENTRADA IS NULL AND NOT EXISTS (SELECT 1 FROM "
                                         "VORNA_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_TITULO_PAGAR = 9505)"))
                      .toInt(),
                  1)
            << "the advance stays, free";
        f.Close();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// Changing a payable is the payables' own save: a header field changed
// meanwhile waits for the clerk's answer on leaving.
TEST_F(TitulosDaNotaTest, AHeaderChangeStillWaitsForTheAnswerAfterAPayableIsOpened)
{
    bancada.Altera(10501, [&](entry_invoice::TF_Nota_Entrada_Detalhe_Novo& f) {
        ui::testing::ClickTab(f.PageControl1, f.tbsFinanceiro);
        ui::testing::ClickButton(&f, QStringLiteral("b_add_vencimento"));
        ASSERT_FALSE(f.Q_Titulo_Pagar->IsEmpty());
        ui::testing::ReplaceText(&f, QStringLiteral("DBEdtEspecie"), QStringLiteral("CTE"));
        ui::testing::WhileModal([] { qobject_cast<ui::Form*>(QApplication::activeModalWidget())->Close(); });
        ui::testing::ClickButton(&f, QStringLiteral("b_modifica_vencimento"));
        dialogs.VerifyDone();
        dialogs.Expect(QStringLiteral("Ainda possue(m) divergência(s)"), ui::mrYes)
            .Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
        f.Close();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    dialogs.VerifyDone();
    EXPECT_EQ(Escalar(QStringLiteral("SELECT ESPECIE FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 10501"))
                  .toString(),
              QStringLiteral("CT"));
}

// Payables added or removed without the window's buttons show in the open
// invoice through the notice; a notice of another invoice leaves it alone.
TEST_F(TitulosDaNotaTest, PayablesChangedOutsideTheWindowShowInItThroughTheNotice)
{
    dialogs.Expect(QStringLiteral("Ainda possue(m) divergência(s)"), ui::mrYes);
    bancada.Altera(10501, [&](entry_invoice::TF_Nota_Entrada_Detalhe_Novo& f) {
        ASSERT_TRUE(f.Q_Titulo_Pagar->IsEmpty());
        const entry_invoice::TitulosAlterados alterados =
            core::Road<entry_invoice::ITitulosPagarNota>::Get().Adiciona({.nota = 10501, .empresa = 1});
        EXPECT_TRUE(alterados.titulos && alterados.compensados);
        EXPECT_EQ(f.Q_Titulo_Pagar->RecordCount(), 3);

        Exec("DELETE FROM VORNA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR IN (SELECT "
             "SEQUENCIAL_TITULO_PAGAR FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = 10501)");
        Exec("DELETE FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = 10501");
        entry_invoice::AvisosTitulosNota& avisos = entry_invoice::AvisosTitulosNota::Instancia();
        avisos.Avisa(10502, {.titulos = true, .compensados = true});
        EXPECT_EQ(f.Q_Titulo_Pagar->RecordCount(), 3) << "another invoice's notice";
        avisos.Avisa(10501, {.compensados = true});
        EXPECT_EQ(f.Q_Titulo_Pagar->RecordCount(), 3) << "only the offsets changed";
        avisos.Avisa(10501, {.titulos = true});
        EXPECT_TRUE(f.Q_Titulo_Pagar->IsEmpty());
        f.Close();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    dialogs.VerifyDone();
}

TEST_F(TitulosDaNotaTest, WithheldTaxesAreBorneOnceAndAFailureLeavesNoPayable)
{
    // INSS of 15.00 withheld from the carrier.
    Exec("INSERT INTO VORNA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
         "CODIGO_TIPO_IMPOSTO, IMPOSTO_CREDITADO) VALUES (105011, 10501, 7, 15.00)");
    // The cost row the second payable would get is taken already.
    Exec("INSERT INTO VORNA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, VALOR) "
         "VALUES (1002, 1, 0)");
    dialogs.Expect(QStringLiteral("Ainda possue(m) divergência(s)"), ui::mrYes);
    bancada.Altera(10501, [&](entry_invoice::TF_Nota_Entrada_Detalhe_Novo& f) {
        ui::testing::ClickButton(&f, QStringLiteral("b_add_vencimento"));
        EXPECT_EQ(erros.size(), 1) << "the database's refusal reaches the user";
        EXPECT_TRUE(TitulosDaNota(10501).empty()) << "the plan is written whole or not at all";
        EXPECT_FALSE(standIn.Db().InTransaction());

        Exec("DELETE FROM VORNA_FIN.CUSTO_TITULO_PAGAR WHERE ID_CUSTO_TITULO_PAGAR = 1002");
        ui::testing::ClickButton(&f, QStringLiteral("b_add_vencimento"));
        const auto titulos = TitulosDaNota(10501);
        ASSERT_EQ(titulos.size(), 3u);
        EXPECT_EQ(data::DecimalOfValue(titulos[0][0]), D("295.5"));
        EXPECT_EQ(data::DecimalOfValue(titulos[1][0]), D("295.5"));
        EXPECT_EQ(data::DecimalOfValue(titulos[2][0]), D("394"));
        f.Close();
    });
}

TEST_F(TitulosDaNotaTest, APayableEnteredInItsWindowIsSplitIntoInstalments)
{
    // An invoice of 250.00 of supplier 101 on the materials category.
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, "
         "NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS, ORIGEM, CONFERIDA, "
         "SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE, ID_MODELO_DOCUMENTO_EFD, IMPORTADA, "
         "TIPO_DOCUMENTOS_RELACIONADOS, DESCONTOS, DESPESAS_ACESSORIAS, FRETE, VALOR_IPI, SUBSTITUICAO_ICMS, "
         "VALOR_SERVICO, VALOR_FCP_ST) VALUES (8900, 101, 1, 8900, '1', 'NF', TRUNC(SYSDATE) - 2, "
         "TRUNC(SYSDATE) - 1, 250, 250, 'M', 'N', 'A', 1, 1, 'C', 1, 0, 'NE', 0, 0, 0, 0, 0, 0, 0)");
    // The supplier's advance is spent already: no advance to offer.
    Exec("INSERT INTO VORNA_MAT.VENCIMENTOS_NOTA (ID_VENCIMENTOS_NOTA, SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR, "
         "VALOR_PAGO) VALUES (8899, 1, 9505, 500.00)");
    const QDate entrada = QDate::currentDate().addDays(-1);
    dialogs.Expect(QStringLiteral("Confirma a criação das parcelas?"), ui::mrYes)
        .Expect(QStringLiteral("Parcelas geradas com sucesso"), ui::mrOk);
    bancada.Altera(8900, [&](entry_invoice::TF_Nota_Entrada_Detalhe_Novo& f) {
        ui::testing::WhileModal([&] {
            auto* janela = dynamic_cast<TF_Titulo_Pagar_Detalhe*>(QApplication::activeModalWidget());
            ASSERT_NE(janela, nullptr);
            data::Query& t = *janela->Titulo.Q_TituloPagar;
            EXPECT_EQ(t.FieldByName(u"ORIGEM").AsString(), QStringLiteral("M"));
            EXPECT_EQ(t.FieldByName(u"VALOR").AsFloat(), 250.0) << "what the invoice has open";
            EXPECT_EQ(t.FieldByName(u"NUMERO_TITULO").AsString(), QStringLiteral("8900/1"));
            EXPECT_TRUE(t.FieldByName(u"DATA_VENCIMENTO_ORIGINAL").IsNull())
                << "no purchase order proposed a due date: the user types it";
            EXPECT_FALSE(t.FieldByName(u"RAZAO_SOCIAL_LOCAL").AsString().isEmpty());
            t.FieldByName(u"DATA_VENCIMENTO_ORIGINAL").SetValue(QDateTime(entrada, QTime(0, 0)));
            t.FieldByName(u"DATA_VENCIMENTO").SetValue(QDateTime(entrada, QTime(0, 0)));
            EXPECT_FALSE(janela->RG_Origem->Enabled()) << "the invoice road fixes the origin";
            EXPECT_TRUE(janela->b_parcela->Enabled());
            t.FieldByName(u"VALOR").SetValue(83.33);
            ui::testing::Screenshot(janela, QStringLiteral("titulo_pagar_detalhe"));

            ui::testing::WhileModal([&] {
                auto* gerar = dynamic_cast<TF_GerarParcelasContasPagar*>(QApplication::activeModalWidget());
                ASSERT_NE(gerar, nullptr);
                gerar->Edit1->SetText(QStringLiteral("2"));
                ui::testing::ClickButton(gerar, QStringLiteral("B_OK"));
                gerar->Close();
            });
            ui::testing::ClickButton(janela, QStringLiteral("b_parcela"));
            EXPECT_EQ(t.FieldByName(u"NUMERO_TITULO").AsString(), QStringLiteral("8900-3"))
                << "the window goes on with the last instalment";
            ui::testing::ClickButton(janela, QStringLiteral("B_Grava"));
        });
        ui::testing::ClickButton(&f, QStringLiteral("b_add_vencimento"));
        EXPECT_EQ(f.Q_Titulo_Pagar->RecordCount(), 3);
        f.Close();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    const auto titulos = TitulosDaNota(8900);
    ASSERT_EQ(titulos.size(), 3u);
    EXPECT_EQ(data::DecimalOfValue(titulos[0][0]), D("83.33"));
    EXPECT_EQ(data::DecimalOfValue(titulos[1][0]), D("83.33"));
    EXPECT_EQ(data::DecimalOfValue(titulos[2][0]), D("83.34")) << "the last takes what the invoice still lacks";
    EXPECT_EQ(titulos[1][1].toDate(), entrada.addDays(30));
    EXPECT_EQ(titulos[2][1].toDate(), entrada.addDays(60));
}

// Where the configuration stores an invoice's payable before its window
// opens, leaving the window without saving removes it again.
TEST_F(TitulosDaNotaTest, AnAutomaticallyStoredPayableGoesWhenTheUserDoesNotSave)
{
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, "
         "NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS, ORIGEM, CONFERIDA, "
         "SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE, ID_MODELO_DOCUMENTO_EFD, IMPORTADA, "
         "TIPO_DOCUMENTOS_RELACIONADOS, DESCONTOS, DESPESAS_ACESSORIAS, FRETE, VALOR_IPI, SUBSTITUICAO_ICMS, "
         "VALOR_SERVICO, VALOR_FCP_ST) VALUES (8920, 101, 1, 8920, '1', 'NF', TRUNC(SYSDATE) - 2, "
         "TRUNC(SYSDATE) - 1, 250, 250, 'M', 'N', 'A', 1, 1, 'C', 1, 0, 'NE', 0, 0, 0, 0, 0, 0, 0)");
    Exec("INSERT INTO VORNA_MAT.VENCIMENTOS_NOTA (ID_VENCIMENTOS_NOTA, SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR, "
         "VALOR_PAGO) VALUES (8899, 1, 9505, 500.00)");
    // A purchase order and a minimum term propose the due date.
    Exec("INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, DATA_EMISSAO, CODIGO_FORNECEDOR) "
         "VALUES (2099, 8920, TRUNC(SYSDATE) - 9, 101)");
    Exec("INSERT INTO VORNA_MAT.ORDEM_COMPRA_ENTREGUE (ID_ORDEM_COMPRA_ENTREGUE, SEQUENCIAL_NOTA_ENTRADA, "
         "ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (89201, 8920, 2099, 8920)");
    Exec("UPDATE VORNA_FIN.PARAMETROS SET DIAS_MINIMO_VENCIMENTO = 5 WHERE CODIGO_EMPRESA = 1");
    Exec("UPDATE VORNA.CONFIG_VORNA SET INSERE_TITULO_AUTOMATICO_NF = 1");
    const auto guardados = [] {
        return Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = 8920"))
            .toInt();
    };
    dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo)
        .Expect(QStringLiteral("Numero do Titulo Precisa Ser Preenchido !"));
    bancada.Altera(8920, [&](entry_invoice::TF_Nota_Entrada_Detalhe_Novo& f) {
        for (const bool grava : {false, true}) {
            SCOPED_TRACE(grava);
            ui::testing::WhileModal([&] {
                auto* janela = dynamic_cast<TF_Titulo_Pagar_Detalhe*>(QApplication::activeModalWidget());
                ASSERT_NE(janela, nullptr);
                data::Query& t = *janela->Titulo.Q_TituloPagar;
                EXPECT_EQ(t.State(), data::dsEdit) << "stored before the window opened";
                EXPECT_EQ(guardados(), 1);
                t.FieldByName(u"VALOR").SetValue(200.0);
                if (grava) {
                    // The number is asked for before the save.
                    const QString numero = t.FieldByName(u"NUMERO_TITULO").AsString();
                    t.FieldByName(u"NUMERO_TITULO").Clear();
                    ui::testing::ClickButton(janela, QStringLiteral("B_Grava"));
                    EXPECT_TRUE(janela->isVisible());
                    t.FieldByName(u"NUMERO_TITULO").SetValue(numero);
                    ui::testing::ClickButton(janela, QStringLiteral("B_Grava"));
                } else {
                    janela->Close();
                }
            });
            ui::testing::ClickButton(&f, QStringLiteral("b_add_vencimento"));
            EXPECT_EQ(guardados(), grava ? 1 : 0) << "the payable the user did not save is removed";
        }
        f.Close();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Escalar(QStringLiteral("SELECT VALOR FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = 8920"))
                  .toDouble(),
              200.0);
    dialogs.VerifyDone();
}

// An advance that settles part of an invoice is detached from it, after the
// question, and stays a payable of its own.
TEST_F(TitulosDaNotaTest, ALinkedAdvanceIsDetachedNotDeleted)
{
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, "
         "NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS, ORIGEM, CONFERIDA, "
         "SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE, ID_MODELO_DOCUMENTO_EFD, IMPORTADA, "
         "TIPO_DOCUMENTOS_RELACIONADOS, DESCONTOS, DESPESAS_ACESSORIAS, FRETE, VALOR_IPI, SUBSTITUICAO_ICMS, "
         "VALOR_SERVICO, VALOR_FCP_ST) VALUES (8930, 101, 1, 8930, '1', 'NF', TRUNC(SYSDATE) - 2, "
         "TRUNC(SYSDATE) - 1, 900, 900, 'M', 'N', 'A', 1, 1, 'C', 1, 0, 'NE', 0, 0, 0, 0, 0, 0, 0)");
    // The settled advance ADT-15 covers 500.00 of the invoice.
    Exec("UPDATE VORNA_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = 8930 WHERE SEQUENCIAL_TITULO_PAGAR = 9505");
    Exec("INSERT INTO VORNA_MAT.VENCIMENTOS_NOTA (ID_VENCIMENTOS_NOTA, SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR, "
         "VALOR_PAGO) VALUES (8931, 8930, 9505, 500.00)");
    const auto ligado = [] {
        return Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = 8930"))
                   .toInt() +
               Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = 8930"))
                   .toInt();
    };
    const QString pergunta = QStringLiteral("Deseja DESVINCULAR o título de adiantamento da Nota?");
    dialogs.Expect(pergunta, ui::mrNo).Expect(pergunta, ui::mrYes);
    bancada.Altera(8930, [&](entry_invoice::TF_Nota_Entrada_Detalhe_Novo& f) {
        ASSERT_TRUE(f.Q_Titulo_Pagar->Locate(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), 9505.0));
        ui::testing::ClickButton(&f, QStringLiteral("b_exclui_vencimento"));
        EXPECT_EQ(ligado(), 2) << "declined: the advance stays linked";
        ASSERT_TRUE(f.Q_Titulo_Pagar->Locate(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), 9505.0));
        ui::testing::ClickButton(&f, QStringLiteral("b_exclui_vencimento"));
        EXPECT_EQ(ligado(), 0);
        EXPECT_TRUE(f.Q_Titulo_Pagar->IsEmpty());
        f.Close();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Escalar(QStringLiteral("SELECT VALOR FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 9505"))
                  .toDouble(),
              500.0)
        << "the advance itself stays";
    dialogs.VerifyDone();
}

TEST_F(TitulosDaNotaTest, WithheldTaxesArePaidWithTheEarliestPayableLeftAfterADeletion)
{
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, "
         "NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS, ORIGEM, CONFERIDA, "
         "SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE, ID_MODELO_DOCUMENTO_EFD, IMPORTADA, "
         "TIPO_DOCUMENTOS_RELACIONADOS, DESCONTOS, DESPESAS_ACESSORIAS, FRETE, VALOR_IPI, SUBSTITUICAO_ICMS, "
         "VALOR_SERVICO, VALOR_FCP_ST) VALUES (8901, 101, 1, 8901, '1', 'NF', TRUNC(SYSDATE) - 2, "
         "TRUNC(SYSDATE) - 1, 230, 230, 'M', 'N', 'A', 1, 1, 'C', 1, 0, 'NE', 0, 0, 0, 0, 0, 0, 0)");
    // Two ordinary payables, the invoice's withheld tax, and one of another
    // company that the refresh must leave alone.
    Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, VALOR, "
         "DATA_VENCIMENTO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, ORIGEM, SEQUENCIAL_ESPECIE_TITULO, "
         "CODIGO_INDICE, CODIGO_EMPRESA_LOCAL, SEQUENCIAL_TRIBUTACAO_ENTRADA) "
         "SELECT 8913, 1, '8901/IR', 15, TRUNC(SYSDATE) + 40, 8901, 101, 'M', 3, 1, 1, 89011 FROM DUAL UNION ALL "
         "SELECT 8914, 2, '8901/IS', 15, TRUNC(SYSDATE) + 40, 8901, 101, 'M', 3, 1, 2, 89012 FROM DUAL UNION ALL "
         "SELECT 8911, 1, '8901/1', 100, TRUNC(SYSDATE) + 10, 8901, 101, 'M', 3, 1, 1, NULL FROM DUAL UNION ALL "
         "SELECT 8912, 1, '8901/2', 100, TRUNC(SYSDATE) + 20, 8901, 101, 'M', 3, 1, 1, NULL FROM DUAL");
    const auto pagamento = [](int titulo) {
        return Escalar(QStringLiteral("SELECT DATA_VENCIMENTO FROM VORNA_FIN.TITULO_PAGAR "
                                      "WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                       {{"T", titulo}})
            .toDate();
    };
    const QDate hoje = QDate::currentDate();
    bancada.Altera(8901, [&](entry_invoice::TF_Nota_Entrada_Detalhe_Novo& f) {
        const auto exclui = [&](int titulo, ui::ModalResult resposta) {
            ASSERT_TRUE(f.Q_Titulo_Pagar->Locate(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), double(titulo)));
            dialogs.Expect(QStringLiteral("Deseja excluir registro?"), resposta);
            ui::testing::ClickButton(&f, QStringLiteral("b_exclui_vencimento"));
        };
        // The withheld tax's payable is opened for a change, never removed alone.
        ASSERT_TRUE(f.Q_Titulo_Pagar->Locate(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), 8913.0));
        EXPECT_TRUE(f.b_modifica_vencimento->Enabled());
        EXPECT_FALSE(f.b_exclui_vencimento->Enabled());
        ui::testing::ClickButton(&f, QStringLiteral("b_exclui_vencimento"));
        EXPECT_EQ(f.Q_Titulo_Pagar->RecordCount(), 4);
        exclui(8911, ui::mrNo);
        EXPECT_EQ(pagamento(8911), hoje.addDays(10)) << "declined: the payable stays";
        EXPECT_EQ(pagamento(8913), hoje.addDays(10)) << "refreshed whatever the answer";

        exclui(8911, ui::mrYes);
        EXPECT_EQ(pagamento(8913), hoje.addDays(20));

        exclui(8912, ui::mrYes);
        EXPECT_EQ(pagamento(8913), hoje.addDays(20)) << "no ordinary payable left: the date is kept";
        EXPECT_EQ(pagamento(8914), hoje.addDays(40)) << "another company's tax is not touched";
        EXPECT_EQ(f.Q_Titulo_Pagar->RecordCount(), 2);
        f.Close();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_FALSE(standIn.Db().InTransaction());
}

// The invoice's list: its own payables at their amount, a linked advance at
// what its link settles; the buttons follow the payable the user is on, and
// the grid's menu and double click reach the change.
TEST_F(TitulosDaNotaTest, TheListShowsWhatEachTitleSettlesAndItsButtonsFollowTheRow)
{
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, "
         "NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS, ORIGEM, CONFERIDA, "
         "SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE, ID_MODELO_DOCUMENTO_EFD, IMPORTADA, "
         "TIPO_DOCUMENTOS_RELACIONADOS, DESCONTOS, DESPESAS_ACESSORIAS, FRETE, VALOR_IPI, SUBSTITUICAO_ICMS, "
         "VALOR_SERVICO, VALOR_FCP_ST) VALUES (8940, 101, 1, 8940, '1', 'NF', TRUNC(SYSDATE) - 2, "
         "TRUNC(SYSDATE) - 1, 1315, 1315, 'M', 'N', 'A', 1, 1, 'C', 1, 0, 'NE', 0, 0, 0, 0, 0, 0, 0)");
    // The advance ADT-15 of 500.00 settles 200.00 of this invoice.
    Exec("UPDATE VORNA_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = 8940 WHERE SEQUENCIAL_TITULO_PAGAR = 9505");
    Exec("INSERT INTO VORNA_MAT.VENCIMENTOS_NOTA (ID_VENCIMENTOS_NOTA, SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR, "
         "VALOR_PAGO) VALUES (8941, 8940, 9505, 200.00)");
    Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, VALOR, "
         "DATA_VENCIMENTO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, ORIGEM, SEQUENCIAL_ESPECIE_TITULO, "
         "CODIGO_INDICE, CODIGO_EMPRESA_LOCAL, MULTA, MORA_DIARIA, SEQUENCIAL_TRIBUTACAO_ENTRADA) "
         "SELECT 8942, 1, '8940/IR', 15, TRUNC(SYSDATE) + 40, 8940, 101, 'M', 3, 1, 1, 0, 0, 89401 FROM DUAL UNION ALL "
         "SELECT 8943, 1, '8940/1', 1100, TRUNC(SYSDATE) + 10, 8940, 101, 'M', 3, 1, 1, 22, 1.5, NULL FROM DUAL");
    bancada.Altera(8940, [&](entry_invoice::TF_Nota_Entrada_Detalhe_Novo& f) {
        f.PageControl1->SetActivePage(f.tbsFinanceiro);
        data::Query& lista = *f.Q_Titulo_Pagar;
        ASSERT_EQ(lista.RecordCount(), 3);
        struct Linha {
            double titulo;
            const char* valor;
            const char* total;
        };
        const Linha esperadas[] = {{9505, "200,00", "200,00"}, {8943, "1.100,00", "1.115,00"},
                                   {8942, "15,00", "1.115,00"}};
        lista.First();
        for (const Linha& l : esperadas) {
            SCOPED_TRACE(l.titulo);
            EXPECT_EQ(lista.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat(), l.titulo) << "by due date";
            EXPECT_EQ(lista.FieldByName(u"VALOR_TITULO").DisplayText(), QString::fromUtf8(l.valor));
            EXPECT_EQ(lista.FieldByName(u"VALOR_TOTAL").DisplayText(), QString::fromUtf8(l.total));
            lista.Next();
        }
        EXPECT_EQ(f.grdTitulos->FooterText(QStringLiteral("VALOR_TITULO")), QStringLiteral("1.315,00"));
        ui::testing::Screenshot(&f, QStringLiteral("titulos_da_nota_financeiro"));

        const auto vai = [&lista](double titulo) {
            ASSERT_TRUE(lista.Locate(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), titulo));
        };
        struct Caso {
            double titulo;
            int creditoAtivo;
            bool modifica, exclui;
        };
        for (const Caso& c : {Caso{8943, 0, true, true}, Caso{8942, 0, true, false}, Caso{9505, 0, true, true},
                              Caso{8943, 1, false, false}, Caso{8942, 1, false, false}}) {
            SCOPED_TRACE(QString::number(c.titulo).toStdString() + " credit " + std::to_string(c.creditoAtivo));
            f.Estado.v_credito_icms_ativo_permanente = c.creditoAtivo;
            vai(c.titulo == 8943 ? 8942 : 8943);
            vai(c.titulo);
            EXPECT_EQ(f.b_modifica_vencimento->Enabled(), c.modifica);
            EXPECT_EQ(f.b_exclui_vencimento->Enabled(), c.exclui);
        }

        // With the change off neither the menu nor a double click opens anything.
        auto* modifica = f.grdTitulos->findChild<ui::MenuItem*>(QStringLiteral("Modifica3"));
        auto* exclui = f.grdTitulos->findChild<ui::MenuItem*>(QStringLiteral("Exclui3"));
        ASSERT_NE(modifica, nullptr);
        ASSERT_NE(exclui, nullptr);
        EXPECT_EQ(exclui->ShortCut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
        modifica->Click();
        f.grdTitulos->OnDblClick();
        f.Estado.v_credito_icms_ativo_permanente = 0;
        vai(8943);
        vai(8942);
        exclui->Click();
        EXPECT_EQ(lista.RecordCount(), 3) << "the withheld tax's payable stays";

        int abertas = 0;
        const auto abreNoTitulo = [&abertas](double titulo) {
            ui::testing::WhileModal([&abertas, titulo] {
                auto* janela = dynamic_cast<TF_Titulo_Pagar_Detalhe*>(QApplication::activeModalWidget());
                ASSERT_NE(janela, nullptr);
                EXPECT_EQ(janela->Titulo.Q_TituloPagar->FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat(), titulo);
                ++abertas;
                janela->Close();
            });
        };
        abreNoTitulo(8942);
        modifica->Click();
        vai(8943);
        abreNoTitulo(8943);
        f.grdTitulos->OnDblClick();
        EXPECT_EQ(abertas, 2);
        f.Close();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

} // namespace
} // namespace ne::payables
