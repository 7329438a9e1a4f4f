// The clerk prints the demo's purchase with the company's own NF-e: after
// the print options the note's NF-e text goes to the emitter's folder and to
// its stored row, then the layout prints as for any invoice.
#include "../record/nota_fixture.h"

#include "entry_invoice/workbench/nota_entrada_novo.h"

#include "core/module_roads.h"
#include "support/report_pdf.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace ne::entry_invoice::testing {
namespace {

using ui::testing::ClickButton;
using ui::testing::PressKey;
using ui::testing::TypeInto;

TEST_F(NotaTest, PrintingAnInvoiceOfAnNFeCategoryWritesItsTextForTheEmitter)
{
    QTemporaryDir pasta;
    data::Params params;
    params.CreateParam(data::ftString, QStringLiteral("PASTA")).SetAsString(pasta.path());
    db.ExecSQL(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET PASTA_DESTINO_NFE = :PASTA WHERE CODIGO_EMPRESA = 1"),
               params);
    auto* bancada = dynamic_cast<TF_Nota_Entrada_Novo*>(core::Road<core::IWorkbenchNotaEntrada>::Get().Cria());
    bancada->Show();
    ui::testing::Activate(bancada);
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
    TypeInto(bancada, QStringLiteral("Word_Search"), QStringLiteral("7511"));
    PressKey(bancada, Qt::Key_Return);
    ASSERT_EQ(bancada->Q_Nota_Entrada->FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsInteger(), 9751);

    const QString pdf = report::test::OutputPath(QStringLiteral("nota_9751_nfe_texto.pdf"));
    QFile::remove(pdf);
    dialogs.Expect(QStringLiteral(" gerado com sucesso!\rSalvo em: ") + pasta.path(), ui::mrOk);
    dialogs.SetPrinterInstalled(false);
    dialogs.ExpectFile(ui::DialogRequest::Kind::SaveFile, {pdf});
    ui::testing::WhileModal([&] { ClickButton(QApplication::activeModalWidget(), QStringLiteral("B_OK")); });
    ClickButton(bancada, QStringLiteral("b_imprime_nota"));
    dialogs.VerifyDone();

    const QStringList arquivos = QDir(pasta.path()).entryList({QStringLiteral("NFe_7511-7511_*.txt")}, QDir::Files);
    ASSERT_EQ(arquivos.size(), 1) << "the emitter's file";
    QFile arquivo(QDir(pasta.path()).filePath(arquivos.front()));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray texto = arquivo.readAll();
    EXPECT_TRUE(texto.startsWith("NOTA FISCAL|1|\rA|4.00|NFe41260323456789000195550010000075111000097512|\r"));
    EXPECT_TRUE(texto.contains("\rN04|0|20|3|41.67|349.98|12.00|42.00|\r"));
    EXPECT_FALSE(texto.contains('\n'));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NFE FROM VORNA_MAT.ARQUIVO_TEXTO_NFE_ENTRADA "
                                    "WHERE SEQUENCIAL_NOTA_ENTRADA = 9751"))
                  .toString()
                  .toLatin1(),
              texto);
    EXPECT_EQ(report::test::PdfPageCount(pdf), 1) << "the layout still prints";
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    bancada->Free();
}

} // namespace
} // namespace ne::entry_invoice::testing
