// Listings built from a grid's columns: which columns each variant takes and
// how it aligns them, and the listing of a grid's dataset in a real PDF.
#include "support/report_pdf.h"

#include "forms/listagem.h"
#include "platform/data/datasource.h"
#include "platform/data/memtable.h"
#include "platform/report/exports.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ne::forms::test {
namespace {

using report::test::OutputPath;
using report::test::PdfPageCount;
using report::test::PdfPageText;

// One field of each type the alignment rules tell apart.
class GradeDeTeste {
public:
    // Builds an empty table and a grid description over it, with the columns in field order.
    GradeDeTeste()
    {
        tabela.AddFieldDef(QStringLiteral("CODIGO"), data::ftInteger);
        tabela.AddFieldDef(QStringLiteral("NOME"), data::ftString, 40);
        tabela.AddFieldDef(QStringLiteral("VALOR"), data::ftFloat);
        tabela.AddFieldDef(QStringLiteral("EMISSAO"), data::ftDateTime);
        tabela.AddFieldDef(QStringLiteral("ENTRADA"), data::ftDate);
        tabela.AddFieldDef(QStringLiteral("OBS"), data::ftMemo);
        tabela.CreateDataSet();
        // The grid points at the sibling member, so this object must outlive any listing that
        // reads from it.
        grade.dataSet = &tabela;
        // Each entry holds title, field, width in pixels, visibility, title alignment and data
        // alignment. VALOR is the one hidden column, which separates the variants that skip hidden
        // columns from those that take them. CODIGO and EMISSAO align title and data differently,
        // so copying the grid's alignments gives a different result from working them out by field
        // type.
        grade.colunas = {
            {QStringLiteral("Código"), QStringLiteral("CODIGO"), 50, true, Qt::AlignHCenter, Qt::AlignRight},
            {QStringLiteral("Nome"), QStringLiteral("NOME"), 200, true, Qt::AlignLeft, Qt::AlignLeft},
            {QStringLiteral("Valor"), QStringLiteral("VALOR"), 80, false, Qt::AlignRight, Qt::AlignRight},
            {QStringLiteral("Emissão"), QStringLiteral("EMISSAO"), 110, true, Qt::AlignLeft, Qt::AlignHCenter},
            {QStringLiteral("Entrada"), QStringLiteral("ENTRADA"), 80, true, Qt::AlignLeft, Qt::AlignLeft},
            {QStringLiteral("Obs"), QStringLiteral("OBS"), 100, true, Qt::AlignLeft, Qt::AlignLeft},
        };
    }
    // ENTRADA gets the date part of emissao, and OBS stays unset.
    void AddRow(int codigo, const QString& nome, double valor, const QDateTime& emissao)
    {
        tabela.Append();
        tabela.FieldByName(u"CODIGO").SetValue(codigo);
        tabela.FieldByName(u"NOME").SetValue(nome);
        tabela.FieldByName(u"VALOR").SetValue(valor);
        tabela.FieldByName(u"EMISSAO").SetValue(emissao);
        tabela.FieldByName(u"ENTRADA").SetValue(emissao.date());
        tabela.Post();
    }

    data::MemTable tabela;
    GradeListagem grade;
};

// Caption, caption alignment and data alignment of each column that made it
// into the listing: "Código:C>" is centred caption, right-aligned data.
QStringList Colunas(const report::ListingReport& listagem)
{
    // Right is tested before centre; whatever has neither flag reads as '<'.
    auto letter = [](Qt::Alignment alignment) {
        return alignment & Qt::AlignRight ? u'>' : alignment & Qt::AlignHCenter ? u'C' : u'<';
    };
    QStringList colunas;
    const auto& captions = listagem.ColumnHeader().Items();
    const auto& data = listagem.Detail().Items();
    // Item i of the header belongs to item i of the detail. Stopping at the shorter band keeps
    // both indexes in range.
    for (size_t i = 0; i < captions.size() && i < data.size(); ++i) {
        // Casting to a reference throws std::bad_cast if the band holds another kind of item, so
        // the test fails instead of reading a wrong type.
        const auto& caption = dynamic_cast<const report::Label&>(*captions[i]);
        const auto& text = dynamic_cast<const report::DataField&>(*data[i]);
        // A title has to start where its data starts and be as wide, or the printed columns would
        // drift apart. These checks do not end the function, so the list still comes back for
        // comparison.
        EXPECT_EQ(caption.Left(), text.Left());
        EXPECT_EQ(caption.Rect().width(), text.Rect().width());
        colunas << caption.Caption() + u':' + letter(caption.Alignment()) + letter(text.Alignment());
    }
    return colunas;
}

TEST(Listagem, EachVariantTakesItsColumnsAndAlignsThemByItsRule)
{
    GradeDeTeste teste;
    {
        TF_Listagem listagem;
        listagem.CriaRelatorio(teste.grade);
        // Hidden VALOR is left out and the grid's own alignments are copied: CODIGO's centred
        // title over right-aligned data gives "C>".
        EXPECT_EQ(Colunas(listagem), (QStringList{"Código:C>", "Nome:<<", "Emissão:<C", "Entrada:<<", "Obs:<<"}));
        // At 96 pixels to the inch, 50 × 25.4 / 96 is about 13.23, so widths are in millimetres.
        EXPECT_TRUE(listagem.ColumnHeader().Items()[0]->Rect().width() > 13);  // 50 px are 13.2 mm
    }
    // Here title and data share one alignment that follows the field type, not the grid: EMISSAO's
    // data is centred in the grid yet comes out "<<" or ">>". Grade puts the integer and the float
    // to the right; the two view variants add the string and the date-time, and leave date and
    // memo on the left. TabelaBandView is the one of the three that drops hidden VALOR.
    const struct {
        TF_Listagem5::TipoGrade tipo;
        QStringList colunas;
    } cases[] = {
        {TF_Listagem5::TipoGrade::Grade,
         {"Código:>>", "Nome:<<", "Valor:>>", "Emissão:<<", "Entrada:<<", "Obs:<<"}},
        {TF_Listagem5::TipoGrade::TabelaView,
         {"Código:>>", "Nome:>>", "Valor:>>", "Emissão:>>", "Entrada:<<", "Obs:<<"}},
        {TF_Listagem5::TipoGrade::TabelaBandView, {"Código:>>", "Nome:>>", "Emissão:>>", "Entrada:<<", "Obs:<<"}},
    };
    for (const auto& c : cases) {
        // Puts the variant's number into a failure message, since the cases share the same
        // assertion line.
        SCOPED_TRACE(static_cast<int>(c.tipo));
        TF_Listagem5 listagem;
        listagem.CriaRelatorio(teste.grade, c.tipo);
        EXPECT_EQ(Colunas(listagem), c.colunas);
    }
}

TEST(Listagem, AGridWithoutADataSetGivesTheFrameAlone)
{
    GradeDeTeste teste;
    // The six column entries stay in place, so it is the missing data set that leaves both bands
    // empty.
    teste.grade.dataSet = nullptr;
    TF_Listagem5 listagem;
    listagem.CriaRelatorio(teste.grade);
    EXPECT_TRUE(listagem.ColumnHeader().Items().empty());
    EXPECT_TRUE(listagem.Detail().Items().empty());
    const std::vector<report::PageModel> pages = report::test::RenderPages(listagem);
    // Must stop the test on failure, because pages[0] is read next.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].Texts().contains(QStringLiteral("Título do Relatório")));
    EXPECT_TRUE(pages[0].Texts().contains(QStringLiteral(" VORNA - Sistemas Corporativos")));
}

TEST(Listagem, TheGridsVisibleColumnsPrintAsTheGridShowsThemOnEveryPage)
{
    GradeDeTeste teste;
    // Enough rows to run past one page. The names are padded to three digits ("Fornecedor 001"),
    // and i % 28 keeps the dates within March 2024.
    for (int i = 1; i <= 120; ++i)
        teste.AddRow(i, QStringLiteral("Fornecedor %1").arg(i, 3, 10, QChar(u'0')), i * 1000.5,
                     QDateTime(QDate(2024, 3, 1).addDays(i % 28), QTime(8, 30)));
    teste.tabela.Last();  // the listing reads from the first row, wherever the grid stands
    data::DataSource fonte;
    fonte.SetDataSet(&teste.tabela);
    // Declared before the grids it parents, so they are destroyed first and the window never tries
    // to delete an object on the stack.
    QWidget janela;
    ui::DBGrid grid(&janela, QStringLiteral("DBGrid1"), &fonte);
    grid.AddColumn(QStringLiteral("CODIGO"), QStringLiteral("Código"), 60);
    grid.AddColumn(QStringLiteral("NOME"), QStringLiteral("Nome"), 200);
    // Hidden between two visible columns, so a listing that ignored visibility would show it in
    // the middle.
    grid.AddColumn(QStringLiteral("ENTRADA"), QStringLiteral("Entrada"), 80).SetVisible(false);
    grid.AddColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"), 90).SetDisplayFormat(QStringLiteral("#,##0.00"));

    TF_Listagem listagem;
    listagem.CriaRelatorio(grid);
    EXPECT_EQ(Colunas(listagem), (QStringList{"Código:>>", "Nome:<<", "Valor:>>"})) << "titles as their columns";
    listagem.TitleLabel().SetCaption(QStringLiteral("Fornecedores"));
    const QString path = OutputPath(QStringLiteral("tf_listagem.pdf"));
    report::ExportPdf(listagem, path);
    const int pages = PdfPageCount(path);
    // "On every page" needs at least two pages to mean anything.
    ASSERT_GE(pages, 2);
    for (int page = 1; page <= pages; ++page) {
        const QString text = PdfPageText(path, page);
        // Text taken from a PDF has no fixed gaps between columns, hence " +" in the patterns.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Código +Nome +Valor")))) << page;
        // Tying the number to the end of the text keeps page 1 from matching "Página: 12".
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Página: +%1\\s*$").arg(page)))) << page;
    }
    const QString first = PdfPageText(path, 1);
    EXPECT_TRUE(first.contains(QStringLiteral("Fornecedores")));
    // Row 1 is 1 × 1000.5, printed through the column's own display format.
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("1 +Fornecedor 001 +1.000,50"))));
    // Row 120 is 120 × 1000.5 = 120060, so finding it on the last page shows that the listing ran
    // to the end.
    EXPECT_TRUE(PdfPageText(path, pages).contains(QStringLiteral("120.060,00")));
    report::test::SaveFirstPagePng(path);

    // The banded grid prints its visible columns with the views' alignment.
    ui::BandedDBGrid banded(&janela, QStringLiteral("cxGrid1"), &fonte);
    banded.AddColumn(QStringLiteral("CODIGO"), QStringLiteral("Código"), 50);
    banded.AddColumn(QStringLiteral("NOME"), QStringLiteral("Nome"), 200).SetVisible(false);
    banded.AddColumn(QStringLiteral("EMISSAO"), QStringLiteral("Emissão"), 110);
    banded.AddColumn(QStringLiteral("ENTRADA"), QStringLiteral("Entrada"), 80);
    TF_Listagem5 listagem5;
    listagem5.CriaRelatorio(banded);
    // This matches the TabelaBandView case above: hidden NOME is dropped, the date-time goes right
    // and the plain date left.
    EXPECT_EQ(Colunas(listagem5), (QStringList{"Código:>>", "Emissão:>>", "Entrada:<<"}));
}

} // namespace
} // namespace ne::forms::test
