// A payment method of a demo invoice's payable entered as a clerk does, from
// the payable's window, with the mouse and the keyboard only: the payee's
// person type against its document, the slip's amount, a bank slip typed as
// its line.
#include "pagar_fixture.h"

#include "payables/payment_methods/modalidade_titulo_pagar.h"
#include "payables/payment_methods/titulo_pagar_detalhe_modalidade.h"

#include "core/string_utils.h"
#include "platform/ui/db_grid.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

namespace ne::payables::test {
namespace {

using payments::TF_Titulo_Pagar_Detalhe_Modalidade;
using ui::testing::ClickButton;

// Payable 21 of the demo invoice 21, of supplier 102: 1.200,00, its
// supplier's account at Bradesco.
constexpr double kTitulo = 21;
const QString kOutrosBancos = QStringLiteral("Pagamento de Títulos de outros Bancos");
// The supplier's CNPJ as the Receita Federal gives it, and with its digits wrong.
const QString kCnpjCerto = QStringLiteral("23.456.789/0001-95");
const QString kCnpjErrado = QStringLiteral("23.456.789/0001-06");

class ModalidadeTecladoTest : public PagarTest {
protected:
    // Opens the payable in its window, its payment methods with a click on
    // their tab and a new one with "Adiciona"; `passos` run in the
    // payment-method form.
    void NovaModalidade(const std::function<void(TF_Titulo_Pagar_Detalhe_Modalidade&)>& passos)
    {
        Altera(kTitulo, [&](TF_Titulo_Pagar_Detalhe& janela) {
            ui::testing::ClickTab(janela.PageControl1, janela.TabSheet4);
            ui::testing::WhileModal([&] {
                auto* forma = dynamic_cast<TF_Titulo_Pagar_Detalhe_Modalidade*>(QApplication::activeModalWidget());
                ASSERT_NE(forma, nullptr);
                passos(*forma);
            });
            ClickButton(janela.TabSheet4, QStringLiteral("SpeedButton1"));
            janela.Cancela();
        });
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    }

    static void Clica(QWidget* controle)
    {
        QTest::mouseClick(controle, Qt::LeftButton);
        QApplication::processEvents();
    }
    // Clicks the field, selects what it holds and types over it, key by key.
    static void Digita(QLineEdit* campo, const QString& texto)
    {
        Clica(campo);
        ASSERT_EQ(QApplication::focusWidget(), campo) << campo->objectName().toStdString();
        QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(campo, texto);
    }
    // Leaves the field the focus is in with Tab.
    static void Tab()
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
    }
    // Opens the list with a click, walks to the item with the arrows and
    // takes it with Enter.
    static void Escolhe(QComboBox* combo, const QString& item)
    {
        const int indice = combo->findText(item, Qt::MatchExactly);
        ASSERT_GE(indice, 0) << item.toStdString();
        Clica(combo);
        QAbstractItemView* lista = combo->view();
        ASSERT_TRUE(lista->isVisible()) << "the list opens";
        const int passos = indice - std::max(0, combo->currentIndex());
        for (int i = 0; i < std::abs(passos); ++i)
            QTest::keyClick(lista, passos > 0 ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(lista, Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_EQ(combo->currentIndex(), indice) << item.toStdString();
    }
    // The paying bank and the kind chosen as the clerk does.
    static void BancoEForma(TF_Titulo_Pagar_Detalhe_Modalidade& f, const QString& banco, const QString& forma)
    {
        Digita(f.DBEdit2, banco);
        Tab();
        Escolhe(f.cbFormaLancamento, forma);
    }
    // An amount as the field shows it.
    static double Valor(const QLineEdit* campo) { return core::TextoParaValor(campo->text(), -1); }
    // The text of a date field, whatever the edit it is drawn with.
    static QString Texto(QWidget* data)
    {
        auto* linha = qobject_cast<QLineEdit*>(data);
        return linha ? linha->text() : data->findChild<QLineEdit*>()->text();
    }
    static bool Juridica(const TF_Titulo_Pagar_Detalhe_Modalidade& f) { return f.rgTipoPessoa->ItemButton(1)->isChecked(); }
    static bool Fisica(const TF_Titulo_Pagar_Detalhe_Modalidade& f) { return f.rgTipoPessoa->ItemButton(0)->isChecked(); }

    // The payable's stored payment methods, `coluna` of the last one.
    QVariant Gravado(const char* coluna)
    {
        const auto linha = standIn.Db().SelectRow(
            QStringLiteral("SELECT %1 FROM VORNA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = 21 "
                           "ORDER BY ID_TITULO_PAGAR_MODALIDADE DESC")
                .arg(QLatin1String(coluna)),
            {});
        return linha.empty() ? QVariant() : linha.front();
    }
    int Gravados()
    {
        return standIn.Db()
            .SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.TITULO_PAGAR_MODALIDADE "
                                      "WHERE SEQUENCIAL_TITULO_PAGAR = 21"),
                       {})
            .front()
            .toInt();
    }
};

// The kinds of Banco do Brasil propose a person; a CNPJ on screen is a
// company's, whatever the kind, and a CPF typed in is a person's.
TEST_F(ModalidadeTecladoTest, ThePayeesPersonFollowsTheDocumentShownWhateverTheKind)
{
    NovaModalidade([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        Digita(f.DBEdit2, QStringLiteral("1"));
        Tab();
        EXPECT_EQ(f.TelaAtual().abaBanco, u"TabBrasil");
        EXPECT_EQ(core::SomenteNumeros(f.DBEditCnpjCpf->text()).size(), 14) << "the supplier's CNPJ is proposed";
        for (const char* forma : {"Crédito em Conta Corrente", "Liquidação de Títulos do próprio Banco",
                                  "Pagamento de Títulos de outros Bancos"}) {
            Escolhe(f.cbFormaLancamento, QString::fromUtf8(forma));
            EXPECT_TRUE(Juridica(f)) << forma;
        }
        ui::testing::Screenshot(&f, QStringLiteral("modalidade_teclado_favorecido"));

        Digita(f.DBEditCnpjCpf, QStringLiteral("529.982.247-25"));
        Tab();
        EXPECT_TRUE(Fisica(f));
        Digita(f.DBEditCnpjCpf, kCnpjErrado);
        Tab();
        EXPECT_TRUE(Juridica(f));
        dialogs.Expect(QStringLiteral("CNPJ do Favorecido inválido !"));
        ClickButton(&f, QStringLiteral("B_Grava"));
        EXPECT_EQ(f.MainTable->State(), data::dsInsert) << "the refused row stays in the form";
        EXPECT_EQ(Gravados(), 0);

        Digita(f.DBEditCnpjCpf, kCnpjCerto);
        Tab();
        ClickButton(&f, QStringLiteral("B_Grava"));
    });
    EXPECT_EQ(Gravado("MODALIDADE_PAGAMENTO").toString(), u"31");
    EXPECT_EQ(Gravado("TIPO_PESSOA_FAVORECIDO").toString(), u"J");
    EXPECT_EQ(Gravado("CNPJ_CPF_FAVORECIDO").toString(), kCnpjCerto);
}

// The slip's amount typed with the decimal comma and the thousands dot; a
// value other than the payable's is refused and nothing is stored.
TEST_F(ModalidadeTecladoTest, TheSlipsAmountIsTypedLikeAnyAmountAndStoredAsTyped)
{
    Exec("UPDATE VORNA_FIN.TITULO_PAGAR SET VALOR = 1234.56 WHERE SEQUENCIAL_TITULO_PAGAR = 21");
    NovaModalidade([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        BancoEForma(f, QStringLiteral("1"), kOutrosBancos);
        Digita(f.DBEditCnpjCpf, kCnpjCerto);
        Digita(f.dbtCodBancoBoleto, QStringLiteral("237"));
        Tab();
        Digita(f.dbeValorDocumento, QStringLiteral("1.234,50"));
        Tab();
        EXPECT_DOUBLE_EQ(Valor(f.dbeValorDocumento), 1234.5) << "the thousands dot is no decimal point";
        dialogs.Expect(QStringLiteral("O valor aberto do título é diferente do valor contido na linha digitável"));
        ClickButton(&f, QStringLiteral("B_Grava"));
        EXPECT_EQ(Gravados(), 0);

        // Corrected among the slip's fields, as typed there.
        ASSERT_TRUE(f.Q_Grid->Locate(QStringLiteral("NOME_CAMPO"), QStringLiteral("VALOR_DOCUMENTO")));
        EXPECT_EQ(f.Q_Grid->FieldByName(u"VALOR_CAMPO").AsString(), u"1234,5") << "the slip's fields show it too";
        QTableView* grade = f.DBGridBoleto;
        const QRect celula = grade->visualRect(grade->model()->index(f.Q_Grid->RecNo() - 1, 1));
        QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, celula.center());
        for (const QChar tecla : QStringLiteral("1.234,56"))
            QTest::keyClicks(QApplication::focusWidget(), QString(tecla));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(f.MainTable->FieldByName(u"VALOR_DOCUMENTO").AsFloat(), 1234.56);
        EXPECT_DOUBLE_EQ(Valor(f.dbeValorDocumento), 1234.56);
        ui::testing::Screenshot(&f, QStringLiteral("modalidade_teclado_valor_documento"));
        ClickButton(&f, QStringLiteral("B_Grava"));
    });
    EXPECT_DOUBLE_EQ(Gravado("VALOR_DOCUMENTO").toDouble(), 1234.56);
}

// The payable's tab of payment methods shows every column title whole, and
// its grid's Insert key opens a new one with the payable's amount.
TEST_F(ModalidadeTecladoTest, ThePaymentMethodsTabIsReadableAndInsertOpensANewOne)
{
    Altera(kTitulo, [&](TF_Titulo_Pagar_Detalhe& janela) {
        ui::testing::ClickTab(janela.PageControl1, janela.TabSheet4);
        auto* grade = janela.TabSheet4->findChild<ui::DBGrid*>(QStringLiteral("DBGrid3"));
        ASSERT_NE(grade, nullptr);
        ASSERT_TRUE(grade->isVisible());
        QHeaderView* titulos = grade->horizontalHeader();
        const int margem = 2 * titulos->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, titulos);
        for (int i = 0; i < titulos->count(); ++i) {
            const QString titulo = grade->model()->headerData(i, Qt::Horizontal).toString();
            EXPECT_GE(titulos->sectionSize(i), titulos->fontMetrics().horizontalAdvance(titulo) + margem)
                << titulo.toStdString();
        }
        ui::testing::Screenshot(&janela, QStringLiteral("modalidade_teclado_lista"));
        bool abriu = false;
        ui::testing::WhileModal([&] {
            auto* forma = dynamic_cast<TF_Titulo_Pagar_Detalhe_Modalidade*>(QApplication::activeModalWidget());
            ASSERT_NE(forma, nullptr);
            abriu = true;
            EXPECT_EQ(forma->DBEdit1->text(), QStringLiteral("1.200,00"));
            forma->MainTable->Cancel();
            forma->Close();
        });
        ASSERT_TRUE(janela.Modalidades->SpeedButton1->isEnabled()) << "nothing covers the payable yet";
        grade->setFocus();
        QTest::keyClick(grade, Qt::Key_Insert);
        QApplication::processEvents();
        EXPECT_TRUE(abriu);
        janela.Cancela();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// A payable partly or wholly paid by hand, outside its payment methods, or
// partly through a row already settled: the rows may cover only the rest.
// "Adiciona" is offered while some is left, a new row proposes the rest, a
// row for more is refused and one for the rest is stored, leaving nothing in
// the portfolio.
TEST_F(ModalidadeTecladoTest, APaymentMadeOutsideTheRowsLeavesThemOnlyTheRest)
{
    struct Caso {
        const char* nome;
        double pago;
        bool pelaModalidade;     // paid through a row of its own
        const char* resto;       // as the form shows it
        const char* aMais;       // a cent more than the rest
        const char* carteira;    // "Valor Carteira" before a row is added
    } casos[] = {
        {"nothing paid", 0, false, "1.200,00", "1.200,01", "1.200,00"},
        {"part paid", 450, false, "750,00", "750,01", "750,00"},
        {"all paid", 1200, false, nullptr, nullptr, "0,00"},
        {"part paid through a row", 400, true, "800,00", "800,01", "800,00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Exec("DELETE FROM VORNA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = 21");
        Exec("DELETE FROM VORNA_FIN.PAGAMENTO_TITULO WHERE SEQUENCIAL_TITULO_PAGAR = 21");
        data::Params pago;
        pago.CreateParam(data::ftFloat, QStringLiteral("PAGO")).SetAsFloat(c.pago);
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_PAGAR SET VALOR_PAGO = :PAGO "
                                            "WHERE SEQUENCIAL_TITULO_PAGAR = 21"),
                             pago);
        // Paid in cash at the till, or by the bank through a row.
        if (c.pelaModalidade)
            Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, "
                 "VALOR, MODALIDADE_PAGAMENTO, CODIGO_BANCO_MODALIDADE) VALUES (921, 21, 400, '01', 237)");
        data::Params pagamento = pago;
        pagamento.CreateParam(data::ftFloat, QStringLiteral("ROW"))
            .SetValue(c.pelaModalidade ? QVariant(921.0) : QVariant());
        if (c.pago > 0)
            standIn.Db().ExecSQL(
                QStringLiteral("INSERT INTO VORNA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, "
                               "VALOR_BRUTO, VALOR_LIQUIDO, ESTORNO, DATA, CODIGO_TIPO_BAIXA, DOCUMENTO, USUARIO, "
                               "ID_TITULO_PAGAR_MODALIDADE) VALUES (9721, 21, :PAGO, :PAGO, 0, TRUNC(SYSDATE), 2, "
                               "'CX-21', 'DEMO', :ROW)"),
                pagamento);
        Altera(kTitulo, [&](TF_Titulo_Pagar_Detalhe& janela) {
            ui::testing::ClickTab(janela.PageControl1, janela.TabSheet4);
            EXPECT_EQ(janela.Modalidades->txtValorCarteira->Caption(), QString::fromUtf8(c.carteira));
            EXPECT_EQ(janela.Modalidades->SpeedButton1->isEnabled(), c.resto != nullptr);
            if (c.resto) {
                ui::testing::WhileModal([&] {
                    auto* f = dynamic_cast<TF_Titulo_Pagar_Detalhe_Modalidade*>(QApplication::activeModalWidget());
                    ASSERT_NE(f, nullptr);
                    EXPECT_EQ(f->DBEdit1->text(), QString::fromUtf8(c.resto));
                    BancoEForma(*f, QStringLiteral("1"), kOutrosBancos);
                    Digita(f->DBEditCnpjCpf, kCnpjCerto);
                    Tab();
                    Digita(f->DBEdit1, QString::fromUtf8(c.aMais));
                    Tab();
                    dialogs.Expect(QStringLiteral("O valor a pagar não pode ser maior que o valor do título!"));
                    ClickButton(f, QStringLiteral("B_Grava"));
                    dialogs.VerifyDone();
                    EXPECT_EQ(Gravados(), c.pelaModalidade ? 1 : 0);
                    Digita(f->DBEdit1, QString::fromUtf8(c.resto));
                    Tab();
                    ClickButton(f, QStringLiteral("B_Grava"));
                });
                ClickButton(janela.TabSheet4, QStringLiteral("SpeedButton1"));
                EXPECT_EQ(Gravados(), c.pelaModalidade ? 2 : 1);
                EXPECT_EQ(janela.Modalidades->txtValorCarteira->Caption(), u"0,00");
                EXPECT_FALSE(janela.Modalidades->SpeedButton1->isEnabled()) << "the rows cover the rest";
            }
            janela.Cancela();
        });
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
        erros.clear();
    }
}

// The payable's amount typed negative is refused for what it is, and the
// payable keeps its stored amount.
TEST_F(ModalidadeTecladoTest, ANegativeAmountIsRefusedAsNegative)
{
    Altera(kTitulo, [&](TF_Titulo_Pagar_Detalhe& janela) {
        Digita(janela.DBEdit7, QStringLiteral("-50"));
        Tab();
        dialogs.Expect(QStringLiteral("O valor do título não pode ser negativo!"));
        ClickButton(&janela, QStringLiteral("B_Grava"));
        dialogs.VerifyDone();
        janela.Cancela();
    });
    EXPECT_DOUBLE_EQ(standIn.Db()
                         .SelectRow(QStringLiteral("SELECT VALOR FROM VORNA_FIN.TITULO_PAGAR "
                                                   "WHERE SEQUENCIAL_TITULO_PAGAR = 21"),
                                    {})
                         .front()
                         .toDouble(),
                     1200.0);
}

// A Bradesco slip paid through Banco do Brasil, typed as its line key by key:
// a wrong check digit is refused where it is typed and on Grava; the right
// line stores its bar code, due date and amount as the form shows them.
TEST_F(ModalidadeTecladoTest, ABankSlipTypedAsItsLineIsCheckedAndStoredAsShown)
{
    // Due 15/01/2027 (factor 1692), 1.200,00.
    const QString linha = QStringLiteral("23793381286000782713695000063305116920000120000");
    QString digitoErrado = linha;
    digitoErrado[9] = u'7';
    QString vencimentoNaTela;
    double valorNaTela = 0;
    NovaModalidade([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        BancoEForma(f, QStringLiteral("1"), kOutrosBancos);
        EXPECT_EQ(f.pgFormaLancamento->ActivePage(), f.abas[payments::SubAba::Boleto]);
        Digita(f.DBEditCnpjCpf, kCnpjCerto);
        Digita(f.dbtCodBancoBoleto, QStringLiteral("237"));
        Tab();
        EXPECT_FALSE(f.lblTipoCodBar->Caption().isEmpty()) << "the issuing bank's slip layout";
        Clica(f.rgTipoLayout->ItemButton(1));
        EXPECT_EQ(f.lblCodBar->Caption(), u"Linha Digitável");

        const QString recusa = QStringLiteral("Dac´s da Linha Digitável não conferem!");
        dialogs.Expect(recusa);
        Digita(f.edtCodBar, digitoErrado);
        Tab();
        EXPECT_EQ(QApplication::focusWidget(), f.edtCodBar) << "the line is corrected where it was typed";
        EXPECT_TRUE(f.MainTable->FieldByName(u"CODIGO_BARRA_BOLETO").IsNull());
        dialogs.Expect(recusa);
        ClickButton(&f, QStringLiteral("B_Grava"));
        EXPECT_EQ(f.MainTable->State(), data::dsInsert);
        EXPECT_EQ(Gravados(), 0);

        Digita(f.edtCodBar, linha);
        Tab();
        valorNaTela = Valor(f.dbeValorDocumento);
        vencimentoNaTela = Texto(f.dbeVencimentoBoleto);
        EXPECT_DOUBLE_EQ(valorNaTela, 1200.0);
        EXPECT_EQ(vencimentoNaTela, u"15/01/2027");
        ui::testing::Screenshot(&f, QStringLiteral("modalidade_teclado_linha_digitavel"));
        ClickButton(&f, QStringLiteral("B_Grava"));
    });
    EXPECT_EQ(Gravado("LINHA_DIGITAVEL_BOLETO").toString(), linha);
    EXPECT_EQ(Gravado("CODIGO_BARRA_BOLETO").toString(), u"23791169200001200003381260007827139500006330");
    EXPECT_EQ(Gravado("DATA_VENCIMENTO_BOLETO").toDateTime().date().toString(u"dd/MM/yyyy"), vencimentoNaTela);
    EXPECT_DOUBLE_EQ(Gravado("VALOR_DOCUMENTO").toDouble(), valorNaTela);
    EXPECT_EQ(Gravado("FATOR_VENCIMENTO").toString(), u"1692");
}

} // namespace
} // namespace ne::payables::test
