// Every kind of entry the demo offers, walked at the keyboard from the
// workbench: a new invoice of the category with one of its suppliers, the
// header typed, one product it takes added through the item form with the
// automatic rules, the save and the close to 'F'. Then the workbench, every
// state ticked, lists each of them. With NE_SCREENSHOTS=1 the steps are
// pictured as categorias-NN-<step>.png.
#include "teclado.h"

#include "core/string_utils.h"

#include <gtest/gtest.h>

namespace ne::entry_invoice {
namespace {

using ui::testing::ClickButton;

class CategoriasTest : public teste::Teclado {
protected:
    CategoriasTest() : Teclado("categorias") {}
};

// A field of the header the category asks for, and what the clerk types.
struct Campo {
    const char* nome = nullptr;
    const char* texto = nullptr;
};

// One invoice of each category: who sends it, on which document (model
// code), the product it brings, and the header fields the category asks for.
struct Entrada {
    int categoria;
    const char* nome;
    int fornecedor;
    const char* modelo;
    const char* produto;
    const char* quantidade;
    const char* unitario;
    double total;
    Campo campos[2] = {};
};

const Entrada kEntradas[] = {
    {1, "compra-materiais", 101, "55", "3001", "4", "12,50", 50},
    // The carrier's CT-e from Chapecó to Blumenau.
    {2, "frete", 112, "57", "2101", "1", "180,00", 180, {{"DBEdit19", "4204202"}, {"DBEdit22", "4202404"}}},
    {4, "complemento-preco", 102, "55", "2001", "1", "40,00", 40},
    {5, "gado", 101, "01", "1001", "2", "3.200,00", 6400},
    {22, "contrato-despesas", 111, "01", "2101", "1", "900,00", 900},
    {24, "ativo-permanente", 102, "01", "2002", "3", "100,00", 300},
    {25, "despesas-exportacao", 111, "01", "2101", "2", "150,00", 300},
    {27, "produtor-rural", 113, "55", "1001", "1", "2.800,00", 2800},
};

TEST_F(CategoriasTest, EachDemoCategoryTakesAnInvoiceFromItsHeaderToItsClose)
{
    const QDate hoje = QDate::currentDate();
    std::vector<double> fechadas;
    int numero = 47000;
    for (const Entrada& e : kEntradas) {
        SCOPED_TRACE(QStringLiteral("categoria %1 (%2), fornecedor %3, produto %4")
                         .arg(e.categoria)
                         .arg(QString::fromLatin1(e.nome))
                         .arg(e.fornecedor)
                         .arg(QString::fromLatin1(e.produto))
                         .toStdString());
        const teste::Cabecalho cabecalho{e.categoria, e.fornecedor, QString::fromLatin1(e.modelo), 1, ++numero,
                                         hoje.addDays(-3), hoje.addDays(-1)};
        const QString foto = QString::fromLatin1(e.nome);
        double sequencial = 0;
        ui::testing::WhileModal([&] {
            TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
            DigitaCabecalho(f, cabecalho);
            for (const Campo& campo : e.campos)
                if (campo.nome)
                    DigitaNaAba(&f, campo.nome, QString::fromLatin1(campo.texto));
            Foto(&f, foto + QStringLiteral("-cabecalho"));
            NovoItem(f, QString::fromLatin1(e.produto), QString::fromLatin1(e.quantidade),
                     QString::fromLatin1(e.unitario), foto + QStringLiteral("-item"));
            sequencial = DaNota("SEQUENCIAL_NOTA_ENTRADA", cabecalho.numero, e.fornecedor).toDouble();
            EXPECT_GT(sequencial, 0) << "the header is stored with the item";
            EXPECT_EQ(f.grdItens->RowCount(), 1) << "the grid shows the stored item";
            {
                // From the save to the close no window may stay waiting.
                ui::testing::NoModalOver semJanelas(&f);
                // The products' total of the paper document, typed in the footer.
                Digita(&f, "DBEdit7", QString::number(e.total, 'f', 2).replace(u'.', u','));
                ClickButton(&f, QStringLiteral("B_Grava"));
                if (DaNota("SITUACAO", cabecalho.numero, e.fornecedor).toString() != u"F")
                    ClickButton(&f, QStringLiteral("b_conferir_nota"));
                EXPECT_EQ(DaNota("SITUACAO", cabecalho.numero, e.fornecedor).toString(), QStringLiteral("F"))
                    << "closed";
                EXPECT_EQ(f.b_conferir_nota->Caption(), QStringLiteral("&Reabrir Nota"));
                Foto(&f, foto + QStringLiteral("-fechada"));
            }
            ClickButton(&f, QStringLiteral("B_Sair"));
        });
        ClickButton(bancada, QStringLiteral("B_Novo"));
        dialogs.VerifyDone();
        if (sequencial > 0)
            fechadas.push_back(sequencial);
    }

    // Every state ticked with the mouse, the workbench lists each of them.
    for (const auto& situacao : bancada->CaixasSituacao())
        if (!situacao.caixa->isChecked())
            QTest::mouseClick(situacao.caixa, Qt::LeftButton);
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    for (const double sequencial : fechadas) {
        bool listada = false;
        for (int i = 0; i < bancada->grd_NotasEntrada->RowCount() && !listada; ++i)
            listada = bancada->grd_NotasEntrada->CellValue(i, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).toDouble() ==
                      sequencial;
        EXPECT_TRUE(listada) << "invoice " << sequencial << " is listed";
    }
    Foto(bancada, "lista");
}

} // namespace
} // namespace ne::entry_invoice
