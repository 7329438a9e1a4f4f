// The clerk prints the demo purchase 9001 from the workbench's menu on a
// station without a printer: the print options, then the file dialog, and
// the configured layout's page ends up in the PDF named after the invoice.
#include "../record/nota_fixture.h"

#include "entry_invoice/workbench/impressao_nota.h"
#include "entry_invoice/workbench/nota_entrada_novo.h"

#include "core/module_roads.h"
#include "support/report_pdf.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>

namespace ne::entry_invoice::testing {
namespace {

using ui::testing::ClickButton;
using ui::testing::PressKey;
using ui::testing::TypeInto;

class ImpressaoNotaTest : public NotaTest {
protected:
    ImpressaoNotaTest()
    {
        bancada = dynamic_cast<TF_Nota_Entrada_Novo*>(core::Road<core::IWorkbenchNotaEntrada>::Get().Cria());
        bancada->Show();
        ui::testing::Activate(bancada);
    }
    ~ImpressaoNotaTest() override { bancada->Free(); }

    // The closed purchase of March: its period, every state, its number.
    void ProcuraNota9001()
    {
        const auto digitaData = [](ui::DateEdit* campo, const QString& texto) {
            QTest::mouseClick(campo, Qt::LeftButton);
            QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(campo, texto);
            QTest::keyClick(campo, Qt::Key_Tab);
        };
        digitaData(bancada->DataInicialEd, QStringLiteral("01032026"));
        digitaData(bancada->DataFinalEd, QStringLiteral("31032026"));
        if (!bancada->CkbFechadas->Checked())
            QTest::mouseClick(bancada->CkbFechadas, Qt::LeftButton, {}, QPoint(6, bancada->CkbFechadas->height() / 2));
        TypeInto(bancada, QStringLiteral("Word_Search"), QStringLiteral("4521"));
        PressKey(bancada, Qt::Key_Return);
    }

    // The menu key on the invoice list, then a click on the entry.
    void EscolheNoMenu(const QString& entrada)
    {
        QWidget* lista = bancada->grd_NotasEntrada;
        const QPoint meio = lista->rect().center();
        QContextMenuEvent teclaMenu(QContextMenuEvent::Keyboard, meio, lista->mapToGlobal(meio));
        QApplication::sendEvent(lista, &teclaMenu);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "the menu did not open";
        for (QAction* acao : menu->actions())
            if (acao->isVisible() && acao->text() == entrada) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(acao).center());
                return;
            }
        FAIL() << "no menu entry " << entrada.toStdString();
    }

    TF_Nota_Entrada_Novo* bancada = nullptr;
};

TEST_F(ImpressaoNotaTest, FromTheMenuWithoutAPrinterTheInvoiceIsSavedAsAPdf)
{
    ProcuraNota9001();
    ASSERT_EQ(bancada->Q_Nota_Entrada->RecordCount(), 1);
    ASSERT_EQ(bancada->Q_Nota_Entrada->FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsInteger(), 9001);
    ui::testing::Screenshot(bancada, "impressao_nota_bancada");

    const QString pdf = report::test::OutputPath(QStringLiteral("nota_9001_sem_impressora.pdf"));
    QFile::remove(pdf);
    dialogs.SetPrinterInstalled(false);
    dialogs.ExpectFile(ui::DialogRequest::Kind::SaveFile, {pdf});
    ui::testing::WhileModal([&] {
        auto* opcoes = qobject_cast<ui::Form*>(QApplication::activeModalWidget());
        ASSERT_NE(opcoes, nullptr);
        EXPECT_EQ(opcoes->Caption(), QStringLiteral("Impressão"));
        ui::testing::Screenshot(opcoes, "impressao_nota_opcoes");
        ClickButton(opcoes, QStringLiteral("B_OK"));
    });
    EscolheNoMenu(QStringLiteral("Imprime Nota"));
    dialogs.VerifyDone();

    ASSERT_EQ(dialogs.Seen().size(), 1u);
    EXPECT_EQ(dialogs.Seen()[0].value, QStringLiteral("Nota de entrada 4521.pdf"));
    ASSERT_EQ(report::test::PdfPageCount(pdf), 1);
    const QString pagina = report::test::PdfPageText(pdf, 1);
    EXPECT_TRUE(pagina.contains(QStringLiteral("004521"))) << pagina.toStdString();
    EXPECT_TRUE(pagina.contains(QStringLiteral("FILME TERMOENCOLH"))) << pagina.toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT USO_INTERNO FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9001"))
                  .toString(),
              QStringLiteral("I"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The configuration names no layout, or one the module does not have.
TEST_F(ImpressaoNotaTest, AnExportTheModuleDoesNotHaveIsRefusedWithTheMessage)
{
    for (const QString& configuracao :
         {QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET IMPRIME_NOTA_ENTRADA = NULL"),
          QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET IMPRIME_NOTA_ENTRADA = 'ex_imprime_nota_entrada_inexistente'")}) {
        Exec(configuracao);
        dialogs.Expect(QStringLiteral("Não foi possível executar a impressão da nota!"));
        ui::testing::WhileModal([&] { ClickButton(QApplication::activeModalWidget(), QStringLiteral("B_OK")); });
        ClickButton(bancada, QStringLiteral("b_imprime_nota"));
        dialogs.VerifyDone();
    }
}

} // namespace
} // namespace ne::entry_invoice::testing
