// A clerk's day at the keyboard, through the real windows on the demo data:
// every value typed key by key and every button clicked with the mouse, the
// messages answered as the clerk answers them. From the workbench: a new
// invoice with its header and dates typed, two items through the item form
// with the automatic rules and the save, which leaves the window; then the
// invoice found in the workbench's list and opened, closed, reopened, its
// payables in instalments with a bank-slip payment method typed from its
// line, closed again and printed to PDF; then the inbox's manual import and
// DANFE export.
// After each step the rows are read back (what is shown is what is stored)
// and, with NE_SCREENSHOTS=1, a picture is written as road-NN-<step>.png.
// The last test types the bad inputs a clerk makes into the same fields.
#include "teclado.h"
#include "../workbench/documentos_demo.h"

#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/observacoes_nota.h"
#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"
#include "entry_invoice/workbench/nota_entrada_novo.h"
#include "payables/gerar_parcelas.h"
#include "payables/titulo_pagar.h"
#include "payables/titulo_pagar_detalhe.h"
#include "payments/codigo_barras.h"
#include "payables/payment_methods/titulo_pagar_detalhe_modalidade.h"

#include "core/string_utils.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/report/text_print.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "server/demo_documents.h"
#include "support/report_pdf.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace ne::entry_invoice {
namespace {

using ui::testing::ClickButton;
using ui::testing::Find;
using ui::testing::InNextModal;


// The invoice the clerk types: number 46010, series 1, model 55, of supplier 102.
constexpr int kNumero = 46010;
constexpr int kFornecedor = 102;
// The purchase category of the demo materials.
constexpr int kCategoria = 1;

// The NF-e access key of the document, its check digit as SEFAZ computes it.
QString ChaveDeAcesso(int uf, const QDate& emissao, const QString& cnpj, int serie, int numero)
{
    return server::ChaveAcessoDemo(uf, emissao, cnpj, 55, serie, numero);
}

// The typeable line of a Bradesco slip of `centavos` due on `vencimento`.
QString LinhaDoBoleto(qint64 centavos, const QDate& vencimento)
{
    const QString livre = QStringLiteral("3381260007827139500006330");
    const QString semDigito = QStringLiteral("2379") + QStringLiteral("%1").arg(payments::FatorVencimento(vencimento), 4, 10, QLatin1Char('0')) +
                              QStringLiteral("%1").arg(centavos, 10, 10, QLatin1Char('0')) + livre;
    int soma = 0, peso = 2;
    for (int i = semDigito.size() - 1; i >= 0; --i) {
        soma += semDigito[i].digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = 11 - soma % 11;
    const QString digito = QString::number(resto == 0 || resto > 9 ? 1 : resto);
    return payments::CodigoBarraParaLinhaDigitavel(semDigito.left(4) + digito + semDigito.mid(4));
}

class EstradaTest : public teste::Teclado {
protected:
    EstradaTest() : Teclado("road") {}

    QVariant DaNota(const char* coluna) { return Teclado::DaNota(coluna, kNumero, kFornecedor); }
    // The header of the clerk's invoice, typed field by field.
    void DigitaCabecalho(TF_Nota_Entrada_Detalhe_Novo& f, const QDate& emissao, const QDate& entrada,
                         int numero = kNumero)
    {
        Teclado::DigitaCabecalho(f, {kCategoria, kFornecedor, QStringLiteral("55"), 1, numero, emissao, entrada});
    }
};

TEST_F(EstradaTest, AnInvoiceFromItsHeaderToItsPaymentMethodClosedReopenedAndPrinted)
{
    const QDate hoje = QDate::currentDate();
    const QDate emissao = hoje.addDays(-3);
    const QDate entrada = hoje.addDays(-1);
    const QDate vencimento = entrada.addDays(30);
    double sequencial = 0;
    const QString daNota = QStringLiteral("SEQUENCIAL_NOTA_ENTRADA = :S");
    QString chave;
    Foto(bancada, "bancada");

    ui::testing::WhileModal([&] {
        TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
        Foto(&f, "novo");
        DigitaCabecalho(f, emissao, entrada);
        EXPECT_EQ(Mostrado(&f, "DBDateEdit1"), emissao.toString(QStringLiteral("dd/MM/yyyy")))
            << "typed as ddMMyyyy";
        EXPECT_EQ(Mostrado(&f, "DBDateEntrada"), entrada.toString(QStringLiteral("dd/MM/yyyy")));
        chave = ChaveDeAcesso(41, emissao, f.DBEdtCNPJPessoa->text(), 1, kNumero);
        EXPECT_EQ(core::SomenteNumeros(f.DBEdit_ChaveAcessoNFe->text()), chave);
        EXPECT_EQ(f.DBEdtModeloDocumento->text(), QStringLiteral("55"));
        Foto(&f, "cabecalho");

        NovoItem(f, QStringLiteral("2001"), QStringLiteral("10"), QStringLiteral("25,00"), "item-1");
        sequencial = DaNota("SEQUENCIAL_NOTA_ENTRADA").toDouble();
        ASSERT_GT(sequencial, 0) << "the header is stored with the first item";
        EXPECT_EQ(DaNota("DATA_EMISSAO").toDate(), emissao) << "what is shown is what is stored";
        EXPECT_EQ(DaNota("DATA_ENTRADA").toDate(), entrada);
        NovoItem(f, QStringLiteral("3001"), QStringLiteral("5"), QStringLiteral("20,00"), "item-2");
        EXPECT_EQ(Conta("VORNA_MAT.ITEM_ENTRADA", daNota, sequencial), 2);
        EXPECT_EQ(f.grdItens->RowCount(), 2) << "the grid shows the stored items";
        EXPECT_EQ(Conta("VORNA_MAT.ITEM_ENTRADA", daNota + QStringLiteral(" AND (QUANTIDADE IS NULL OR "
                                                                          "VALOR_UNITARIO_ITEM IS NULL OR "
                                                                          "CODIGO_NATUREZA_OPERACAO IS NULL)"),
                        sequencial),
                  0);
        Foto(&f, "itens");

        {
            // From the save to the close no window may stay waiting (the
            // divergence list of a refused close, say).
            ui::testing::NoModalOver semJanelas(&f);
            // The products' total of the paper document, typed in the footer.
            Digita(&f, "DBEdit7", QStringLiteral("350,00"));
            ClickButton(&f, QStringLiteral("B_Grava"));
            EXPECT_EQ(DaNota("CHAVE_ACESSO_NFE").toString(), chave);
            EXPECT_EQ(DaNota("TOTAL_PRODUTOS").toDouble(), 350.0);
            QTest::qWait(20);
            if (f.isVisible()) {
                Foto(&f, "gravada");
                ClickButton(&f, QStringLiteral("B_Sair"));
            }
        }
    });
    ClickButton(bancada, QStringLiteral("B_Novo"));
    dialogs.VerifyDone();
    ASSERT_GT(sequencial, 0);

    // The clerk finds the invoice in the list and opens it: closed by the
    // save, else closed now; reopened, its payables in three instalments, the
    // last paid by a bank slip typed from its line, and closed again.
    AbreDaLista(sequencial, kFornecedor, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        QTest::qWait(20);
        EXPECT_EQ(f.Chave(), sequencial) << "the window shows the invoice picked";
        Foto(&f, "aberta");
        {
            ui::testing::NoModalOver semJanelas(&f);
            if (DaNota("SITUACAO").toString() != u"F") {
                EXPECT_EQ(f.b_conferir_nota->Caption(), QStringLiteral("&Fechar Nota"));
                ClickButton(&f, QStringLiteral("b_conferir_nota"));
            }
            EXPECT_EQ(DaNota("SITUACAO").toString(), QStringLiteral("F")) << "closed";
            EXPECT_EQ(f.b_conferir_nota->Caption(), QStringLiteral("&Reabrir Nota")) << "the window shows the stored state";
            Foto(&f, "fechada");

            ClickButton(&f, QStringLiteral("b_conferir_nota"));
            EXPECT_EQ(DaNota("SITUACAO").toString(), QStringLiteral("A")) << "reopened";
            EXPECT_EQ(f.b_conferir_nota->Caption(), QStringLiteral("&Fechar Nota"));
            EXPECT_EQ(core::SomenteNumeros(f.DBEdit_ChaveAcessoNFe->text()), chave) << "the key stays on screen";
            EXPECT_EQ(DaNota("CHAVE_ACESSO_NFE").toString(), chave);
            EXPECT_EQ(f.grdItens->RowCount(), 2);
            Foto(&f, "reaberta");
        }

        // Financeiro -> Adiciona.
        ui::testing::ClickTab(f.PageControl1, f.tbsFinanceiro);
        const double total = DaNota("VALOR_TOTAL").toDouble();
        const qint64 parcela = qRound64(total * 100) / 3;
        dialogs.Expect(QStringLiteral("Confirma a criação das parcelas?"), ui::mrYes)
            .Expect(QStringLiteral("Parcelas geradas com sucesso"));
        InNextModal([&](QWidget* w) {
            auto* titulo = dynamic_cast<payables::TF_Titulo_Pagar_Detalhe*>(w);
            ASSERT_NE(titulo, nullptr) << w->objectName().toStdString();
            Digita(titulo, "DBDateEdit2", vencimento.toString(QStringLiteral("ddMMyyyy")));
            Digita(titulo, "DBEdit7", QLocale(QLocale::Portuguese, QLocale::Brazil).toString(parcela / 100.0, 'f', 2));
            Foto(titulo, "titulo");
            InNextModal([&](QWidget* g) {
                Digita(g, "Edit1", QStringLiteral("2"));
                Foto(g, "parcelas");
                ClickButton(g, QStringLiteral("B_OK"));
                if (g->isVisible())
                    QTest::keyClick(g, Qt::Key_Escape);
            });
            ClickButton(titulo, QStringLiteral("b_parcela"));
            EXPECT_EQ(Conta("VORNA_FIN.TITULO_PAGAR", daNota, sequencial), 3) << "the payable and two more instalments";

            // The tab "Modalidade Pagamento" -> Adiciona on the last instalment.
            const qint64 ultima = qRound64(total * 100) - 2 * parcela;
            const QDate vencimentoUltima = vencimento.addDays(60);
            const QString linha = LinhaDoBoleto(ultima, vencimentoUltima);
            auto* abas = titulo->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
            ASSERT_NE(abas, nullptr);
            QWidget* abaModalidades = abas->findChild<QWidget*>(QStringLiteral("TabSheet4"));
            ASSERT_NE(abaModalidades, nullptr);
            ui::testing::ClickTab(abas, abaModalidades);
            InNextModal([&](QWidget* m) {
                auto* forma = dynamic_cast<payments::TF_Titulo_Pagar_Detalhe_Modalidade*>(m);
                ASSERT_NE(forma, nullptr) << m->objectName().toStdString();
                ui::testing::NoModalOver semJanelas(forma);
                Digita(forma, "DBEdit2", QStringLiteral("1"));
                ui::testing::ChooseWithKeys(forma->cbFormaLancamento,
                                            QStringLiteral("Pagamento de Títulos de Outros Bancos"));
                QApplication::processEvents();
                EXPECT_TRUE(forma->rgTipoPessoa->ItemButton(1)->isChecked())
                    << "the supplier's CNPJ keeps the payee a company (Jurídica)";
                Digita(forma, "dbtCodBancoBoleto", QStringLiteral("237"));
                QTest::mouseClick(forma->rgTipoLayout->ItemButton(1), Qt::LeftButton);
                Digita(forma, "edtCodBar", linha);
                EXPECT_EQ(forma->MainTable->FieldByName(u"LINHA_DIGITAVEL_BOLETO").AsString(), linha);
                Digita(forma, "dbePagamentoBoleto", vencimentoUltima.toString(QStringLiteral("dd/MM/yyyy")));
                Foto(forma, "modalidade");
                ClickButton(forma, QStringLiteral("B_Grava"));
                // The form goes on with a new row: the clerk leaves it.
                if (forma->isVisible())
                    ClickButton(forma, QStringLiteral("B_Sair"));
            });
            ClickButton(abaModalidades, QStringLiteral("SpeedButton1"));
            Foto(titulo, "modalidades");
            EXPECT_EQ(Valor(QStringLiteral("SELECT M.LINHA_DIGITAVEL_BOLETO FROM VORNA_FIN.TITULO_PAGAR_MODALIDADE M "
                                           "JOIN VORNA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = "
                                           "M.SEQUENCIAL_TITULO_PAGAR WHERE T.") +
                                daNota,
                            {{"S", sequencial}})
                          .toString(),
                      linha);
            ClickButton(titulo, QStringLiteral("B_Grava"));
            // The window goes on with a new payable: the clerk leaves it.
            if (titulo->isVisible())
                ClickButton(titulo, QStringLiteral("B_Sair"));
        });
        ClickButton(&f, QStringLiteral("b_add_vencimento"));
        EXPECT_NEAR(Valor(QStringLiteral("SELECT SUM(VALOR) FROM VORNA_FIN.TITULO_PAGAR WHERE ") + daNota, {{"S", sequencial}})
                        .toDouble(),
                    total, 0.001)
            << "the instalments add up to the invoice";
        EXPECT_EQ(f.grdTitulos->RowCount(), 3);
        Foto(&f, "financeiro");

        ui::testing::NoModalOver semJanelas(&f);
        ClickButton(&f, QStringLiteral("b_conferir_nota"));
        EXPECT_EQ(DaNota("SITUACAO").toString(), QStringLiteral("F")) << "closed again";
        Foto(&f, "fechada-de-novo");
    }, false);

    // Every state ticked with the mouse, the workbench lists the invoice.
    for (const auto& situacao : bancada->CaixasSituacao())
        if (!situacao.caixa->isChecked())
            QTest::mouseClick(situacao.caixa, Qt::LeftButton);
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    bool listada = false;
    for (int i = 0; i < bancada->grd_NotasEntrada->RowCount() && !listada; ++i)
        listada = bancada->grd_NotasEntrada->CellValue(i, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).toDouble() == sequencial;
    EXPECT_TRUE(listada) << "the closed invoice is listed";
    Foto(bancada, "lista");

    // The supplier's invoice on a print layout of the supplier's side, as the
    // host's print command calls it (export ex_imprime_nota_entrada_dulvano),
    // into a PDF.
    report::TextPrintEngine motor;
    motor.PrintToPrinter = false;
    QStringList errosDoMotor;
    motor.OnError = [&](const QString& mensagem) { errosDoMotor << mensagem; };
    dialogs.ExpectPrinterSetup();
    core::Road<core::ILayoutImpressao>::Get(QStringLiteral("ImprimeNotaEntradaDulvano")).Imprime(bancada, &motor, sequencial);
    EXPECT_TRUE(errosDoMotor.isEmpty()) << errosDoMotor.join(u'\n').toStdString();
    const QString pdf = QDir(ui::testing::OutputDir()).filePath(QStringLiteral("road-nota.pdf"));
    QDir().mkpath(ui::testing::OutputDir());
    motor.SavePdf(pdf);
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_TRUE(report::test::PdfPageText(pdf, 1).contains(QString::number(kNumero))) << report::test::PdfPageText(pdf, 1).toStdString();
    if (!qEnvironmentVariableIsEmpty("NE_SCREENSHOTS"))
        report::test::SaveFirstPagePng(pdf);
}

TEST_F(EstradaTest, TheInboxImportsAFileByHandAndExportsItsDanfe)
{
    // Signed by its issuer under the configured chain: authorised, so printable.
    const test::CadeiaIcpBrasil cadeia;
    QFile xml(testing::Documento46001(QStringLiteral("nfe-embalagens-46001.xml")));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QString chave =
        QRegularExpression(QStringLiteral("<chNFe>(\\d{44})</chNFe>")).match(QString::fromUtf8(xml.readAll())).captured(1);
    ASSERT_EQ(chave.size(), 44);

    ui::testing::ClickTab(bancada->pgPrincipal, bancada->tsImportacaoXML);
    Digita(bancada, "cxDataInicial", QDate::currentDate().addYears(-3).toString(QStringLiteral("dd/MM/yyyy")));
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    Foto(bancada, "caixa-entrada");

    dialogs.ExpectFile(ui::DialogRequest::Kind::OpenFile, {xml.fileName()});
    ClickButton(bancada, QStringLiteral("btnImportarManual"));
    const QString log = bancada->redtResultado->Lines().join(u'\n');
    EXPECT_TRUE(log.contains(u"sucesso")) << log.toStdString();
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIS.MDE_XMLNFE WHERE CHAVE = :C"), {{"C", chave}}).toInt(), 1)
        << "the file is stored";
    Foto(bancada, "importada");

    // Tick the document's row with the mouse.
    ui::DBGrid* grade = bancada->grd_ImportacaoXml;
    int linha = -1;
    for (int i = 0; i < grade->RowCount() && linha < 0; ++i)
        if (grade->CellValue(i, QStringLiteral("CHAVE")).toString() == chave)
            linha = i;
    ASSERT_GE(linha, 0) << "the imported document is listed";
    ui::testing::ClickCell(grade, linha, 0);
    EXPECT_EQ(bancada->QtdeSelecionadas(), 1) << "the row is ticked";

    QTemporaryDir pasta;
    dialogs.ExpectFile(ui::DialogRequest::Kind::SelectFolder, {pasta.path()});
    ClickButton(bancada, QStringLiteral("btnArquivoRTM"));
    Foto(bancada, "danfe");
    const QString danfe = QDir(pasta.path()).filePath(chave + QStringLiteral("-NFE.pdf"));
    EXPECT_TRUE(QFileInfo::exists(danfe)) << "no DANFE in " << pasta.path().toStdString() << ": "
                                          << QDir(pasta.path()).entryList().join(u' ').toStdString();
    EXPECT_GT(report::test::PdfPageCount(danfe), 0);
}

// The bad inputs a clerk types, each into its real field of a new invoice
// (or of its item form): the message it gives, and nothing stored from it.
// Where the wording of a message is still the mender's choice, the row holds
// its essential words.
TEST_F(EstradaTest, EachBadInputIsRefusedWithItsMessageAndNothingIsStored)
{
    enum class Janela { Cabecalho, Item };
    // How the clerk goes on after typing: Tab to the next field, Esc, Sair
    // of the window with the changes, or Tab and Grava (a value checked only
    // when the invoice is saved, after the whole header was typed).
    enum class Depois { Tab, Esc, Sair, Grava };
    struct Caso {
        const char* nome;
        Janela janela;
        const char* campo;
        QString texto;
        Depois depois;
        // The message's essential words; empty when the field itself keeps
        // the text within the column (no message needed).
        const char* mensagem;
        // Something typed was taken, so Sair of the invoice asks "Dados
        // alterados"; a refused value alone leaves the new invoice (or the
        // header the item form stored) untouched.
        bool alterada;
    };
    const QDate emissao = QDate::currentDate().addDays(-3);
    QString chaveErrada = ChaveDeAcesso(41, emissao, QStringLiteral("23.456.789/0001-06"), 1, kNumero);
    chaveErrada[43] = QChar(u'0' + (chaveErrada[43].digitValue() + 1) % 10);
    const Caso casos[] = {
        {"letters in the number", Janela::Cabecalho, "DBEdit4", QStringLiteral("46002ABC"), Depois::Tab,
         "O campo \"Número NF\" aceita somente números: \"46002ABC\" não é um número válido.", false},
        // A CNPJ of no supplier, whatever its digits: the supplier is what is looked for.
        {"invalid CNPJ", Janela::Cabecalho, "DBEdtCNPJPessoa", QStringLiteral("12.345.678/0001-00"), Depois::Tab,
         "Fornecedor não cadastrado!", true},
        {"wrong check digit of the key", Janela::Cabecalho, "DBEdit_ChaveAcessoNFe", chaveErrada, Depois::Grava,
         "Chave de Acesso Inválida!", true},
        {"31/02/2026 as issue date", Janela::Cabecalho, "DBDateEdit1", QStringLiteral("31/02/2026"), Depois::Tab,
         "31/02/2026", false},
        {"20-digit freight", Janela::Cabecalho, "DBEdit6", QStringLiteral("12345678901234567890"), Depois::Tab,
         "não cabe em 'Frete'", false},
        {"5 000 characters of remarks", Janela::Cabecalho, "DBMemoObservacoes", QString(5000, u'x'), Depois::Tab, "",
         true},
        {"leaving with changes", Janela::Cabecalho, "DBEdit4", QStringLiteral("46011"), Depois::Sair, "", true},
        {"letters in the quantity", Janela::Item, "DBEdit13", QStringLiteral("10A"), Depois::Tab,
         "10A' não é um valor numérico", false},
        {"negative quantity", Janela::Item, "DBEdit13", QStringLiteral("-5"), Depois::Tab, "Quantidade", false},
        {"Esc in the middle of an item", Janela::Item, "DBEdit13", QStringLiteral("7"), Depois::Esc, "", true},
    };
    // Each case's invoice has its own number: an item case stores its header.
    int numero = kNumero;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ++numero;
        const int notas = Conta("VORNA_MAT.NOTA_ENTRADA");
        const int itens = Conta("VORNA_MAT.ITEM_ENTRADA");
        const QString mensagem = QString::fromUtf8(caso.mensagem);
        // Types the case's text into its field of `janela` and goes on as the clerk does.
        const auto digitaOCaso = [&](QWidget* janela) {
            QWidget* campo = Find(janela, QString::fromLatin1(caso.campo));
            ASSERT_NE(campo, nullptr);
            if (auto* memo = qobject_cast<QPlainTextEdit*>(campo)) {
                ui::FocusControl(memo);
                QTest::keyClicks(memo, caso.texto);
                if (auto* observacoes = dynamic_cast<ui::DBMemo*>(memo)) {
                    const int coluna = observacoes->Field() ? observacoes->Field()->Size() : 0;
                    EXPECT_GT(coluna, 0) << "the remarks' column has a size";
                    EXPECT_LE(memo->toPlainText().size(), coluna) << "the remarks keep to the column's size";
                }
            } else {
                ui::FocusControl(campo);
                QApplication::processEvents();
                QTest::keyClick(Focado(campo), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(Focado(campo), Qt::Key_Delete);
                QTest::keyClicks(Focado(campo), caso.texto);
            }
            if (caso.depois == Depois::Grava) {
                QTest::keyClick(Focado(campo), Qt::Key_Tab);
                ClickButton(janela, QStringLiteral("B_Grava"));
                EXPECT_TRUE(campo == QApplication::focusWidget() || campo->isAncestorOf(QApplication::focusWidget()))
                    << "the refused field gets the focus";
            } else if (caso.depois == Depois::Tab) {
                QTest::keyClick(Focado(campo), Qt::Key_Tab);
                QApplication::processEvents();
                if (!mensagem.isEmpty())
                    EXPECT_TRUE(campo == QApplication::focusWidget() || campo->isAncestorOf(QApplication::focusWidget()))
                        << "the focus stays on the refused field";
            } else if (caso.depois == Depois::Esc) {
                QTest::keyClick(Focado(campo), Qt::Key_Escape);
                QApplication::processEvents();
            }
            Foto(janela, caso.campo);
        };
        if (!mensagem.isEmpty())
            dialogs.Expect(mensagem);
        if (caso.janela == Janela::Item && caso.depois != Depois::Esc)
            dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        if (caso.alterada)
            dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        ui::testing::WhileModal([&] {
            TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
            if (caso.janela == Janela::Cabecalho) {
                if (caso.depois == Depois::Grava)
                    DigitaCabecalho(f, emissao, QDate::currentDate(), numero);
                if (caso.campo == QLatin1String("DBMemoObservacoes"))
                    ui::testing::ClickTab(f.PageControl1, f.Observacoes->tbsObservacoes);
                digitaOCaso(&f);
            } else {
                DigitaCabecalho(f, emissao, QDate::currentDate(), numero);
                InNextModal([&](QWidget* item) {
                    Digita(item, "DBEdit1", QStringLiteral("2001"));
                    digitaOCaso(item);
                    if (caso.depois == Depois::Esc)
                        EXPECT_FALSE(item->isVisible()) << "Esc leaves the item form";
                    else
                        ClickButton(item, QStringLiteral("B_Sair"));
                });
                ClickButton(&f, QStringLiteral("b_add_item"));
            }
            ClickButton(&f, QStringLiteral("B_Sair"));
        });
        ClickButton(bancada, QStringLiteral("B_Novo"));
        dialogs.VerifyDone();
        if (caso.janela == Janela::Cabecalho) {
            EXPECT_EQ(Conta("VORNA_MAT.NOTA_ENTRADA"), notas) << "no invoice stored";
        }
        EXPECT_EQ(Conta("VORNA_MAT.ITEM_ENTRADA"), itens) << "no item stored";
    }
}

} // namespace
} // namespace ne::entry_invoice
