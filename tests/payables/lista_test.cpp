// The payables list and what the payable's window shows of a payable, on
// the stand-in database: the state boxes and the search, the change of an
// approved payable, the receipts in each layout and the cheque request, the
// occurrences and attachments of a payable and its payment history.
#include "pagar_fixture.h"

#include "payables/anexos_titulo.h"
#include "payables/consulta_pagar.h"
#include "payables/historico_pagamento.h"
#include "payables/lista_titulos_pagar.h"
#include "payables/ocorrencias_titulo.h"
#include "payables/recibos_layouts.h"
#include "payables/titulo_pagar.h"
#include "payables/titulo_pagar_detalhe.h"
#include "payables/titulos_pagar.h"

#include "entry_invoice/record/copias_anexos.h"
#include "forms/pesquisa_global_antiga.h"
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "platform/util/abort.h"
#include "support/report_pdf.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>

#include <gtest/gtest.h>

namespace ne::payables {
namespace {

TEST(ListaTitulos, TheStateBoxesChooseTheirBlocks)
{
    struct Caso {
        bool aberto, liquidado, vencido;
        QStringList blocos;
    };
    const Caso casos[] = {
        {true, false, false, {"A", "B"}}, {true, true, false, {"F"}}, {true, false, true, {"A"}},
        {false, true, false, {"D"}},      {false, true, true, {"C"}}, {false, false, true, {"A", "C"}},
        {true, true, true, {}},           {false, false, false, {}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(BlocosSituacao(c.aberto, c.liquidado, c.vencido), c.blocos)
            << c.aberto << c.liquidado << c.vencido;
    // Dates, the key and the amount compare; texts also search inside.
    EXPECT_FALSE(OperadoresPesquisaTitulo(int(CampoPesquisaTitulo::DataVencimento)).contains(QStringLiteral("Contendo")));
    EXPECT_EQ(OperadoresPesquisaTitulo(int(CampoPesquisaTitulo::Favorecido)).first(), QStringLiteral("Contendo"));
}

TEST(ListaTitulos, ReceiptTextsAndLayouts)
{
    const QDate dia(2026, 3, 5);
    EXPECT_EQ(TextoReferenciaPagamento(1, dia, dia), QStringLiteral("referente ao pagamento total do(s):"));
    EXPECT_EQ(TextoReferenciaPagamento(1, QDate(), dia), QStringLiteral("referente ao pagamento parcial do(s):"));
    EXPECT_EQ(TextoReferenciaPagamento(2, dia, dia), QStringLiteral("referente ao pagamento final do(s):"));
    EXPECT_EQ(TextoReferenciaPagamento(2, dia.addDays(9), dia), QStringLiteral("referente ao pagamento parcial do(s):"));
    EXPECT_EQ(TextoReferenciaPagamento(0, dia, dia), QString());
    EXPECT_EQ(LayoutDoRecibo(QStringLiteral("LAYOUT_F")), LayoutRecibo::F);
    EXPECT_EQ(LayoutDoRecibo(QStringLiteral(" layout_c ")), LayoutRecibo::C);
    EXPECT_EQ(LayoutDoRecibo(QString()), LayoutRecibo::A);
    EXPECT_EQ(LayoutDoRecibo(QStringLiteral("LAYOUT_X")), LayoutRecibo::A);
}

class ListaTest : public test::PagarTest {
protected:
    ListaTest()
    {
        // Payable 9506 fell due yesterday and is still open.
        Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, VALOR, "
             "VALOR_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORIGINAL, CODIGO_FORNECEDOR, ORIGEM, "
             "SEQUENCIAL_ESPECIE_TITULO, CODIGO_INDICE, CODIGO_EMPRESA_LOCAL, SITUACAO_APROVACAO, MULTA) "
             "VALUES (9506, 1, '7003', 80.00, 80.00, TRUNC(SYSDATE) - 20, TRUNC(SYSDATE) - 1, TRUNC(SYSDATE) - 1, "
             "101, 'D', 3, 1, 1, 'N', 2.00)");
        lista = std::make_unique<TF_Titulo_Pagar>(nullptr);
        lista->ArquivoPdf = report::test::OutputPath(QStringLiteral("lista.pdf"));
    }

    std::vector<double> Chaves()
    {
        std::vector<double> chaves;
        data::Query& q = *lista->Q_TituloPagar;
        for (q.First(); !q.Eof(); q.Next())
            chaves.push_back(q.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat());
        return chaves;
    }
    bool Lista(double chave)
    {
        const auto c = Chaves();
        return std::find(c.begin(), c.end(), chave) != c.end();
    }
    // Chooses the payables in the grid, the last one current.
    void Seleciona(std::initializer_list<double> chaves)
    {
        ui::DBGrid& grade = *lista->DBGrid1;
        if (chaves.size() > 0)
            lista->Q_TituloPagar->Locate(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), *(chaves.end() - 1));
        grade.selectionModel()->clearSelection();
        for (int linha = 0; linha < grade.RowCount(); ++linha)
            for (const double chave : chaves)
                if (grade.CellValue(linha, QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).toDouble() == chave)
                    grade.selectionModel()->select(grade.model()->index(linha, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QString TextoPdf(const QString& nome)
    {
        report::test::SaveFirstPagePng(nome);
        QString texto;
        for (int p = 1; p <= report::test::PdfPageCount(nome); ++p)
            texto += report::test::PdfPageText(nome, p);
        return texto;
    }

    std::unique_ptr<TF_Titulo_Pagar> lista;
};

TEST_F(ListaTest, TheBoxesAndTheSearchChooseThePayablesListed)
{
    lista->Show();
    ui::testing::Activate(lista.get());
    // Only the open payables not yet due.
    EXPECT_TRUE(Lista(9501));
    EXPECT_FALSE(Lista(9504)) << "settled";
    EXPECT_FALSE(Lista(9506)) << "overdue";
    lista->CheckBox3->SetChecked(true);
    ui::testing::ClickButton(lista.get(), QStringLiteral("B_Pesquisa"));
    EXPECT_TRUE(Lista(9506));
    EXPECT_FALSE(Lista(9504));
    lista->CheckBox2->SetChecked(true);
    ui::testing::ClickButton(lista.get(), QStringLiteral("B_Pesquisa"));
    EXPECT_TRUE(Lista(9504) && Lista(9506) && Lista(9501));
    ui::testing::Screenshot(lista.get(), QStringLiteral("titulos_pagar"));

    // The "PagFor" column shows by a picture whether an electronic payment
    // still waits for the bank's return.
    Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR, "
         "MODALIDADE_PAGAMENTO) VALUES (95011, 9501, 100, '01')");
    Exec("INSERT INTO VORNA_FIN.ITEM_PAGAMENTO_ELETRONICO (ID_ITEM_PAGAMENTO_ELETRONICO, ID_TITULO_PAGAR_MODALIDADE) "
         "VALUES (95011, 95011)");
    ui::testing::ClickButton(lista.get(), QStringLiteral("B_Pesquisa"));
    {
        ui::DBGrid& grade = *lista->DBGrid1;
        const auto figura = [&](double chave) {
            for (int linha = 0; linha < grade.RowCount(); ++linha)
                if (grade.CellValue(linha, QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).toDouble() == chave) {
                    const QModelIndex celula = grade.Model()->index(linha, 10);
                    EXPECT_TRUE(celula.data().toString().isEmpty()) << "a picture, no text";
                    return celula.data(Qt::DecorationRole).value<QPixmap>().toImage();
                }
            ADD_FAILURE() << "not listed: " << chave;
            return QImage();
        };
        ASSERT_EQ(grade.Model()->headerData(10, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("PagFor"));
        const QImage pendente = figura(9501), semRetorno = figura(9506);
        EXPECT_FALSE(pendente.isNull() || semRetorno.isNull());
        EXPECT_NE(pendente, semRetorno);
        EXPECT_EQ(figura(9504), semRetorno) << "settled: nothing pending";
        ui::testing::Screenshot(lista.get(), QStringLiteral("titulos_pagar_pagfor"));
    }

    // "PagFor" asks for the open ones, due or not.
    lista->CheckBox4->SetChecked(true);
    EXPECT_TRUE(lista->CheckBox1->Checked() && lista->CheckBox3->Checked());
    EXPECT_FALSE(lista->CheckBox2->Checked());
    lista->CheckBox2->SetChecked(true);
    EXPECT_FALSE(lista->CheckBox4->Checked());

    // The supplier's name, as typed; in upper case it matches nothing.
    lista->ComboBox1->SetItemIndex(int(CampoPesquisaTitulo::Favorecido));
    lista->ComboBox1Change();
    lista->ComboBox2->SetText(QStringLiteral("Iniciado"));
    lista->Word_Search->SetText(QStringLiteral("Agro"));
    lista->RadioIdentico->SetChecked(true);
    ui::testing::ClickButton(lista.get(), QStringLiteral("B_Pesquisa"));
    EXPECT_TRUE(Lista(9506) && Lista(9501));
    lista->RadioMaiuscula->SetChecked(true);
    ui::testing::ClickButton(lista.get(), QStringLiteral("B_Pesquisa"));
    EXPECT_TRUE(Chaves().empty());

    // Due before a date; a text that is no date is refused, the list stays.
    lista->ComboBox1->SetItemIndex(int(CampoPesquisaTitulo::DataVencimento));
    lista->ComboBox1Change();
    lista->ComboBox2->SetText(QStringLiteral("<"));
    lista->Word_Search->SetText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    ui::testing::ClickButton(lista.get(), QStringLiteral("B_Pesquisa"));
    EXPECT_TRUE(Lista(9506) && Lista(9504));
    EXPECT_FALSE(Lista(9501));
    dialogs.Expect(QStringLiteral("data válida"));
    lista->Word_Search->SetText(QStringLiteral("ontem"));
    ui::testing::ClickButton(lista.get(), QStringLiteral("B_Pesquisa"));
    EXPECT_TRUE(Lista(9506)) << "the list stays as it was";
    dialogs.Expect(QStringLiteral("Informe um número"));
    lista->ComboBox1->SetItemIndex(int(CampoPesquisaTitulo::Valor));
    lista->ComboBox1Change();
    lista->Word_Search->SetText(QStringLiteral("12x"));
    ui::testing::ClickButton(lista.get(), QStringLiteral("B_Pesquisa"));
    lista->Word_Search->SetText(QStringLiteral("80,00"));
    ui::testing::ClickButton(lista.get(), QStringLiteral("B_Pesquisa"));
    EXPECT_EQ(Chaves(), std::vector<double>{9506});
    // A pasted NUL, in a text or a number: the clerk reads what to remove,
    // never the statement, and the list stays.
    for (const CampoPesquisaTitulo campo : {CampoPesquisaTitulo::Favorecido, CampoPesquisaTitulo::Valor}) {
        lista->ComboBox1->SetItemIndex(int(campo));
        lista->ComboBox1Change();
        lista->Word_Search->SetText(QStringLiteral("80") + QChar(u'\0') + QStringLiteral(",00"));
        const std::size_t antes = dialogs.Seen().size();
        dialogs.Expect(QStringLiteral("caractere nulo"));
        ui::testing::ClickButton(lista.get(), QStringLiteral("B_Pesquisa"));
        ASSERT_EQ(dialogs.Seen().size(), antes + 1);
        for (const char* tecnico : {"SQL", "SELECT", "PRG"})
            EXPECT_FALSE(dialogs.Seen().back().text.contains(QLatin1String(tecnico))) << dialogs.Seen().back().text.toStdString();
        EXPECT_EQ(Chaves(), std::vector<double>{9506});
    }

    // A user who may not see every payable sees the ones the user created.
    Exec("UPDATE VORNA_RH.FUNCIONARIO SET VISUALIZAR_TITULO_PAGAR = 0 WHERE USERNAME = 'DEMO'");
    Exec("UPDATE VORNA_FIN.TITULO_PAGAR SET USUARIO_CRIACAO = 'DEMO' WHERE SEQUENCIAL_TITULO_PAGAR = 9501");
    lista->Word_Search->SetText({});
    ui::testing::ClickButton(lista.get(), QStringLiteral("B_Pesquisa"));
    EXPECT_EQ(Chaves(), std::vector<double>{9501});

    lista->B_PrintClick();
    const QString texto = TextoPdf(lista->ArquivoPdf);
    EXPECT_TRUE(texto.contains(QStringLiteral("Listagem de Títulos a Pagar")) && texto.contains(QStringLiteral("7001-1")) &&
                texto.contains(QStringLiteral("450,00")))
        << texto.toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// "Novo" in the payable's window stores the payable and starts the next.
TEST_F(ListaTest, NewInTheWindowStoresThePayableAndStartsTheNext)
{
    lista->Show();
    const auto novos = [] {
        return Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = 'N-1'")).toInt();
    };
    ui::testing::WhileModal([&] {
        auto* janela = dynamic_cast<TF_Titulo_Pagar_Detalhe*>(QApplication::activeModalWidget());
        ASSERT_NE(janela, nullptr);
        data::Query& t = *janela->Titulo.Q_TituloPagar;
        ASSERT_EQ(t.State(), data::dsInsert);
        const QDateTime vencimento(QDate::currentDate().addDays(20), QTime(0, 0));
        t.FieldByName(u"NUMERO_TITULO").SetValue(QStringLiteral("N-1"));
        t.FieldByName(u"CODIGO_FORNECEDOR").SetValue(101);
        t.FieldByName(u"RAZAO_SOCIAL_FORNECEDOR").SetValue(QStringLiteral("Agropecuária Campo Verde Ltda"));
        t.FieldByName(u"VALOR").SetValue(75.0);
        t.FieldByName(u"DATA_VENCIMENTO_ORIGINAL").SetValue(vencimento);
        t.FieldByName(u"DATA_VENCIMENTO").SetValue(vencimento);
        ui::testing::ClickButton(janela, QStringLiteral("B_Novo"));
        EXPECT_EQ(novos(), 1) << "stored";
        EXPECT_EQ(t.State(), data::dsInsert) << "the next payable";
        EXPECT_TRUE(t.FieldByName(u"NUMERO_TITULO").IsNull());
        EXPECT_TRUE(janela->b_parcela->Enabled());
        janela->Close();
    });
    dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
    ui::testing::ClickButton(lista.get(), QStringLiteral("B_Novo"));
    EXPECT_EQ(novos(), 1) << "the next one was given up";
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(ListaTest, AnApprovedPayableChangesOnlyWhereTheCompanyAllows)
{
    lista->Show();
    lista->AbreTitulo(9502);
    ASSERT_FALSE(lista->Q_TituloPagar->IsEmpty());
    for (const int permite : {1, 0}) {
        SCOPED_TRACE(permite);
        data::Params altera = ne::test::Valores({{"PERMITE", permite}});
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.PARAMETROS SET ALTERA_TITULO_PAGAR = :PERMITE"), altera);
        ui::testing::WhileModal([&] {
            auto* janela = dynamic_cast<TF_Titulo_Pagar_Detalhe*>(QApplication::activeModalWidget());
            ASSERT_NE(janela, nullptr);
            EXPECT_EQ(janela->Titulo.Q_TituloPagar->State(), permite ? data::dsEdit : data::dsBrowse);
            // The late charges change only where the company allows it.
            EXPECT_EQ(janela->DBEdit8->isEnabled() && !janela->DBEdit8->isReadOnly(), permite != 0);
            EXPECT_FALSE(janela->b_parcela->Enabled()) << "no instalments from a change or a view";
            janela->Close();
        });
        ui::testing::ClickButton(lista.get(), QStringLiteral("B_Altera"));
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(ListaTest, ReceiptsInEachLayoutAndTheChequeRequest)
{
    // 6990 was paid whole by the bank; 7001-2 in part, in cash, today.
    Exec("UPDATE VORNA_FIN.TITULO_PAGAR SET VALOR_PAGO = 100.00 WHERE SEQUENCIAL_TITULO_PAGAR = 9502");
    Exec("INSERT INTO VORNA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, VALOR_BRUTO, "
         "VALOR_LIQUIDO, ESTORNO, DATA, CODIGO_TIPO_BAIXA, DOCUMENTO, USUARIO, OBSERVACAO) VALUES (9512, 9502, 100.00, "
         "100.00, 0, TRUNC(SYSDATE), 2, 'CX-7', 'DEMO', 'Sinal em dinheiro')");
    struct Caso {
        LayoutRecibo layout;
        std::vector<double> titulos;
        QDate data;
        std::vector<const char*> esperados;
    };
    const QDate hoje = QDate::currentDate();
    const Caso casos[] = {
        {LayoutRecibo::A, {9504}, {}, {"RECIBO", "Recebemos de FRIGORÍFICO SERRA AZUL LTDA", "A Importância de :", "(trezentos e dez reais)", "6990"}},
        {LayoutRecibo::E, {9504, 9502}, {}, {"Vencimento(s):", "R$ 410,00", "(quatrocentos e dez reais)"}},
        {LayoutRecibo::C, {9502}, hoje, {"1ª Via","referente ao pagamento parcial do(s):", "PAGAMENTO EM DINHEIRO Nº CX-7",
                                          "(cem reais)", "Sinal em dinheiro", "2ª Via"}},
        {LayoutRecibo::F, {9504, 9502}, {}, {"nada mais tendo a receber.", "Por ser verdade, firmo o presente recibo.\n",
                                              "Tipo: PAGAMENTO BANCÁRIO", "(trezentos e dez reais)", "(cem reais)"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(int(c.layout));
        const QString pdf = report::test::OutputPath(QStringLiteral("recibo_layout_%1.pdf").arg(int(c.layout)));
        ImprimeRecibosPdf(c.layout, c.titulos, c.data, pdf);
        const QString texto = TextoPdf(pdf);
        for (const char* esperado : c.esperados)
            EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
    }
    // Two copies on one page; layout F: the settled and the open payable of
    // one supplier, each on its page.
    EXPECT_EQ(report::test::PdfPageCount(report::test::OutputPath(QStringLiteral("recibo_layout_2.pdf"))), 1);
    EXPECT_EQ(report::test::PdfPageCount(report::test::OutputPath(QStringLiteral("recibo_layout_5.pdf"))), 2);
    EXPECT_THROW(ImprimeRecibosPdf(LayoutRecibo::D, {9501}, hoje, report::test::OutputPath(QStringLiteral("x.pdf"))),
                 ERecusaTitulo)
        << "no payment on that date";

    // The cheque request of two payables through the list.
    lista->Show();
    ui::testing::ClickButton(lista.get(), QStringLiteral("B_Pesquisa"));
    Seleciona({9501, 9503});
    lista->b_solicitacaoClick();
    const QString texto = TextoPdf(lista->ArquivoPdf);
    EXPECT_TRUE(texto.contains(QStringLiteral("Solicitação de Cheque")) && texto.contains(QStringLiteral("7001-1")) &&
                texto.contains(QStringLiteral("7002")) && texto.contains(QStringLiteral("570,00")))
        << texto.toStdString();
    EXPECT_EQ(Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.TITULO_PAGAR WHERE PEDIDO_CHEQUE = 1")).toInt(), 2);
    EXPECT_EQ(Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA.CLAUSULA_IN")).toInt(), 0);

    // The receipt asks for chosen payables; the configured layout B prints them.
    Seleciona({});
    dialogs.Expect(QStringLiteral("É necessário selecionar"));
    ui::testing::ClickButton(lista.get(), QStringLiteral("B_Recibo"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(ListaTest, TheAmountReceivedCountsEveryPlaceAPaymentIsKept)
{
    // 7001-2: cash today, an invoice settlement two days ago, a cheque paid
    // three days ago and reversed yesterday, and an abatement occurrence.
    Exec("INSERT INTO VORNA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, VALOR_BRUTO, "
         "VALOR_LIQUIDO, ESTORNO, DATA, CODIGO_TIPO_BAIXA, DOCUMENTO, USUARIO, CODIGO_AGENCIA, NUMERO_CONTA) VALUES "
         "(9512, 9502, 100.00, 100.00, 0, TRUNC(SYSDATE), 2, 'CX-7', 'DEMO', 3344, '5501-2')");
    Exec("INSERT INTO VORNA_FIN.PAGAMENTO_FATURA (ID_PAGAMENTO_FATURA, SEQUENCIAL_TITULO_PAGAR, DATA, CODIGO_TIPO_BAIXA, "
         "VALOR_BRUTO, VALOR_LIQUIDO) VALUES (1, 9502, TRUNC(SYSDATE) - 2, 29, 50.00, 50.00)");
    Exec("INSERT INTO VORNA_FIN.ESTORNO_PAGAMENTO (ID_ESTORNO_PAGAMENTO, DATA, USUARIO) VALUES (1, TRUNC(SYSDATE) - 1, 'DEMO')");
    Exec("INSERT INTO VORNA_FIN.ESTORNO_PAGAMENTO_TITULO (ID_ESTORNO_PAGAMENTO, SEQUENCIAL_TITULO_PAGAR, DATA_PAGAMENTO, "
         "CODIGO_TIPO_BAIXA, DOCUMENTO, VALOR_BRUTO, VALOR_LIQUIDO) VALUES (1, 9502, TRUNC(SYSDATE) - 3, 1, 'CHQ-9', 30.00, "
         "30.00)");
    Exec("INSERT INTO VORNA_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, ID_OCORRENCIA_PAGAR, "
         "SEQUENCIAL_TITULO_PAGAR, DATA, COMPLEMENTO) VALUES (1, 4, 9502, TRUNC(SYSDATE) - 4, '20,00')");
    const QDate hoje = QDate::currentDate();
    struct Caso {
        LayoutRecibo layout;
        QDate data;
        std::vector<const char*> esperados;
    };
    // 100 + 50 + 30 - 30 + 20; the words say the same amount as the figures.
    const Caso casos[] = {
        {LayoutRecibo::B, {}, {"R$ 170,00", "(cento e setenta reais)"}},
        {LayoutRecibo::F, {}, {"170,00", "(cento e setenta reais)", "(OCOR.)", "(DUP) 7001-2", "CHQ-9", "-30,00",
                               "Tipo: ABATIMENTO", "Tipo: COMPENSAÇÃO"}},
        // An invoice settlement is a payment of its date.
        {LayoutRecibo::C, hoje.addDays(-2), {"COMPENSAÇÃO", "(cinquenta reais)"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(int(c.layout));
        const QString pdf = report::test::OutputPath(QStringLiteral("recibo_fontes_%1.pdf").arg(int(c.layout)));
        ImprimeRecibosPdf(c.layout, {9502}, c.data, pdf);
        const QString texto = TextoPdf(pdf);
        for (const char* esperado : c.esperados)
            EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
    }
    EXPECT_EQ(UltimoPagamento(9502), hoje);
    EXPECT_EQ(UltimoPagamento(9501), QDate()) << "never paid";

    // The list shows the paying account and who approved the payable.
    lista->AbreTitulo(9502);
    data::Query& t = *lista->Q_TituloPagar;
    EXPECT_EQ(t.FieldByName(u"CODIGO_AGENCIA_PAGAMENTO").AsString(), QStringLiteral("3344"));
    EXPECT_EQ(t.FieldByName(u"NUMERO_CONTA_PAGAMENTO").AsString(), QStringLiteral("5501-2"));
    EXPECT_EQ(t.FieldByName(u"USUARIO_APROVACAO").AsString(), QStringLiteral("DEMO"));
    EXPECT_TRUE(t.FieldByName(u"USUARIO_VISTO").IsNull());
    Exec("INSERT INTO VORNA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, VALOR_LIQUIDO, DATA, "
         "CODIGO_TIPO_BAIXA, CODIGO_AGENCIA, NUMERO_CONTA) VALUES (9513, 9502, 10.00, TRUNC(SYSDATE), 1, 7788, '9-9')");
    lista->AbreTitulo(9502);
    EXPECT_EQ(t.FieldByName(u"CODIGO_AGENCIA_PAGAMENTO").AsString(), QStringLiteral("DIVERSAS"));
}

TEST_F(ListaTest, OccurrencesAndAttachmentsOfAPayableInItsWindow)
{
    // The file to attach, with bytes a text read would spoil.
    QByteArray conteudo("%PDF-1.4\n");
    conteudo.append(char(0));
    conteudo.append(QByteArray(30000, char(0xE2)));
    const QString pasta = QDir(report::test::OutputPath(QStringLiteral("anexos_titulo"))).absolutePath();
    QDir().mkpath(pasta);
    const QString arquivo = QDir(pasta).filePath(QStringLiteral("boleto pdf.final.pdf"));
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    const QString clausulasAntes = Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA.CLAUSULA_IN")).toString();
    lista->Show();
    lista->AbreTitulo(9501);
    QString copia;
    dialogs.Expect(QStringLiteral("Deseja excluir registro?"), ui::mrYes)
        .Expect(QStringLiteral("Exclusão Não Permitida"))
        .ExpectFile(ui::DialogRequest::Kind::OpenFile, {QDir(pasta).filePath(QStringLiteral("nao-existe.pdf"))})
        .Expect(QStringLiteral("Não foi possível ler o arquivo"))
        .ExpectFile(ui::DialogRequest::Kind::OpenFile, {arquivo});
    ui::testing::WhileModal([&] {
        auto* janela = dynamic_cast<TF_Titulo_Pagar_Detalhe*>(QApplication::activeModalWidget());
        ASSERT_NE(janela, nullptr);
        AbaOcorrencias& ocorrencias = *janela->Ocorrencias;
        janela->PageControl1->SetActivePage(janela->TabSheet5);
        lista->Log_Vorna.clear();
        // A protest (no complement) with a remark, then two deadline extensions.
        for (const auto& [tipo, complemento] : {std::pair{2, ""}, std::pair{1, "10042026"}, std::pair{1, "20042026"}}) {
            ui::testing::WhileModal([&, tipo = tipo, complemento = complemento] {
                auto& d = *ocorrencias.Dialogo;
                d.DBEdit1->SetText(QString::number(tipo));
                ocorrencias.Q_HistoricoOcorrencia->FieldByName(u"ID_OCORRENCIA_PAGAR").SetValue(tipo);
                d.DBEdit1Exit();
                if (*complemento)
                    d.edtComplemento->SetText(QString::fromLatin1(complemento));
                else
                    ocorrencias.Q_HistoricoOcorrencia->FieldByName(u"OBSERVACAO")
                        .SetValue(QStringLiteral("Enviado ao cartório"));
                ui::testing::ClickButton(&d, QStringLiteral("B_Grava"));
            });
            ui::testing::ClickButton(janela, QStringLiteral("b_add_ocorrencia"));
        }
        ASSERT_EQ(ocorrencias.Q_HistoricoOcorrencia->RecordCount(), 3);
        EXPECT_EQ(janela->Titulo.Q_TituloPagar->State(), data::dsEdit) << "the payable is read again, in edit";
        EXPECT_TRUE(lista->Log_Vorna.startsWith(QStringLiteral("Chave: 9501; Emissao: ")))
            << "the change's audit line tells the payable at its last occurrence: " << lista->Log_Vorna.toStdString();
        ocorrencias.Q_HistoricoOcorrencia->First();
        EXPECT_EQ(ocorrencias.Q_HistoricoOcorrencia->FieldByName(u"COMPLEMENTO").AsString(), QStringLiteral("."));
        // The remark opens from the description, and only where there is one.
        ui::testing::WhileModal([&] {
            auto* dialogo = dynamic_cast<TF_Titulo_Pagar_Ocorrencia*>(QApplication::activeModalWidget());
            ASSERT_NE(dialogo, nullptr);
            EXPECT_EQ(dialogo->mObservacao->Text(), QStringLiteral("Enviado ao cartório"));
            dialogo->Close();
        });
        ocorrencias.DBGrid4CellClick(QStringLiteral("DESCRICAO_OCORRENCIA"));
        ocorrencias.DBGrid4CellClick(QStringLiteral("OBSERVACAO_MOSTRAR"));
        ocorrencias.Q_HistoricoOcorrencia->Next();
        ocorrencias.DBGrid4CellClick(QStringLiteral("DESCRICAO_OCORRENCIA"));
        ocorrencias.Q_HistoricoOcorrencia->First();
        // The first extension cannot go before the later one; Ctrl+Del in the
        // list asks as the button does.
        ocorrencias.Q_HistoricoOcorrencia->Next();
        ui::testing::Activate(janela);
        ui::FocusControl(ocorrencias.DBGrid4);
        ui::testing::PressKey(janela, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(ocorrencias.Q_HistoricoOcorrencia->RecordCount(), 3);

        AbaAnexos& anexos = *janela->Anexos;
        janela->PageControl1->SetActivePage(janela->tabAnexos);
        // A file that cannot be read stores nothing; the dialog stays open.
        ui::testing::WhileModal([&] {
            auto& d = *anexos.Dialogo;
            d.B_AnexoClick();
            anexos.Q_TituloPagarAnexos->FieldByName(u"DESCRICAO").SetValue(QStringLiteral("Boleto"));
            ui::testing::ClickButton(&d, QStringLiteral("B_Grava"));
            EXPECT_TRUE(d.isVisible());
            d.B_AnexoClick();
            ui::testing::ClickButton(&d, QStringLiteral("B_Grava"));
        });
        ui::testing::ClickButton(janela, QStringLiteral("B_AdicionaAnexos"));
        ASSERT_EQ(anexos.Q_TituloPagarAnexos->RecordCount(), 1);
        EXPECT_TRUE(anexos.Modifica_Anexo->Enabled() && anexos.Exclui_Anexo->Enabled())
            << "the list's menu follows its buttons";
        copia = anexos.Copias->CopiaAnexo(anexos.Q_TituloPagarAnexos->FieldByName(u"ID_TITULO_PAGAR_ANEXOS").Value(),
                                          QStringLiteral("T"));
        EXPECT_EQ(QFileInfo(copia).fileName(), QStringLiteral("boleto_pdf_final.pdf"));
        QFile lido(copia);
        ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
        EXPECT_EQ(lido.readAll(), conteudo);
        ui::testing::Screenshot(janela, QStringLiteral("titulo_pagar_anexos"));
        ui::testing::ClickButton(janela, QStringLiteral("B_Grava"));
    });
    ui::testing::ClickButton(lista.get(), QStringLiteral("B_Altera"));
    EXPECT_FALSE(QFile::exists(copia)) << "the copy goes with the window";
    EXPECT_EQ(Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.HISTORICO_OCORRENCIA WHERE SEQUENCIAL_TITULO_PAGAR = "
                                     "9501")).toInt(), 3);
    EXPECT_EQ(Escalar(QStringLiteral("SELECT ARQUIVO FROM VORNA_FIN.TITULO_PAGAR_ANEXOS WHERE SEQUENCIAL_TITULO_PAGAR = "
                                     "9501")).toByteArray(),
              conteudo);
    EXPECT_EQ(Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA.CLAUSULA_IN")).toString(), clausulasAntes)
        << "reading the payable again leaves no work rows";
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(ListaTest, ThePaymentHistoryShowsAndPrintsThePayments)
{
    // A payment and its reversal of 6990 besides the bank's payment.
    Exec("INSERT INTO VORNA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, VALOR_BRUTO, "
         "VALOR_LIQUIDO, ESTORNO, DATA, CODIGO_TIPO_BAIXA, DOCUMENTO, USUARIO) VALUES (9513, 9504, 50.00, 50.00, 1, "
         "TRUNC(SYSDATE) - 9, 1, 'EST-1', 'DEMO')");
    lista->Show();
    lista->AbreTitulo(9504);
    ui::testing::WhileModal([&] {
        auto* janela = dynamic_cast<TF_Titulo_Pagar_Detalhe*>(QApplication::activeModalWidget());
        ASSERT_NE(janela, nullptr);
        AbaHistoricoPagamento& historico = *janela->HistoricoPagamento;
        EXPECT_EQ(historico.Q_Baixa->RecordCount(), 2);
        EXPECT_EQ(historico.lbLiquidado->Caption(), QStringLiteral("Liquidado: 260,00"));
        EXPECT_EQ(historico.SomaPagamentosTitulo().ToDouble(), 260.0) << "a reversal takes its payment off";
        janela->PageControl1->SetActivePage(janela->TabSheet3);
        historico.ArquivoPdf = report::test::OutputPath(QStringLiteral("historico_pagamento.pdf"));
        ui::testing::ClickButton(janela, QStringLiteral("b_imprimir"));
        const QString texto = TextoPdf(historico.ArquivoPdf);
        for (const char* esperado : {"Histórico Pagamento", "N° Título: 6990", "000123", "EST-1", "Em Aberto: 0,00"})
            EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
        // Ctrl+P prints it from wherever the focus is in the window.
        QFile::remove(historico.ArquivoPdf);
        ui::testing::Activate(janela);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : janela, Qt::Key_P,
                        Qt::ControlModifier);
        EXPECT_TRUE(QFile::exists(historico.ArquivoPdf)) << "Ctrl+P prints the payment history";
        janela->Close();
    });
    ui::testing::ClickButton(lista.get(), QStringLiteral("B_Altera"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

} // namespace
} // namespace ne::payables
