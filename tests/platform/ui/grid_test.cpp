// The data grids driven as a user does: rows read lazily, painting without
// moving the dataset, clicks that move it, column properties, footers, bands
// and fixed bands, fonts and pictures chosen per row, the banded grid's
// groups and detail levels.
#include "platform/data/memtable.h"
#include "platform/ui/db_grid.h"
#include "support/ui_testing.h"
#include "with_application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

namespace ne::ui {
namespace {

using namespace ne::data;

// A dataset that makes its rows as they are read and counts them, so a test
// sees exactly how many rows a grid asked for.
class GeneratedRows : public DataSet {
public:
    // Rows are made from their position alone, so a test can work out what a cell holds from its
    // row number. The total is the point where FetchSourceRow reports the end, and nothing is
    // stored up front.
    explicit GeneratedRows(int total) : total_(total) {}
    // Counts rows over the whole life of the object. OpenSource rewinds next_ but leaves this
    // alone, so closing and opening again would add to the earlier count.
    int produced = 0;

protected:
    std::vector<ColumnInfo> OpenSource() override
    {
        // Rewinding here makes a second opening start again at ID 1 instead of reporting the end
        // at once.
        next_ = 0;
        return {{"ID", ftInteger}, {"NOME", ftString, 40}, {"VALOR", ftFloat}};
    }
    // Gives one row per call and returns false once total_ rows are out, leaving both counters as
    // they are. With a total of 300, call 300 fills the last row and call 301 returns false.
    bool FetchSourceRow(std::vector<QVariant>& row) override
    {
        if (next_ >= total_)
            return false;
        // The counter goes up before the row is built, so IDs start at 1 and match the record
        // number. The third call gives ID 3, "Fornecedor 3" and 4.5.
        ++next_;
        ++produced;
        row = {next_, QStringLiteral("Fornecedor %1").arg(next_), next_ * 1.5};
        return true;
    }
    void CloseSource() override {}
    // Nothing is stored anywhere, so there is no place to write a changed record. The two answers
    // below tell the dataset the same: no write on post, and no editing.
    void ApplyRecord(UpdateKind, const Record&) override {}
    bool WritesOnPost() const override { return false; }
    bool Modifiable() const override { return false; }

private:
    int total_;
    int next_ = 0;
};

// The smallest form that shows a dataset: one source and one grid filling the client area. The
// grid starts with no columns defined, and tests that need captions, widths or bands add them. The
// dataset belongs to the caller; the form holds just a pointer to it through DS_Main.
class TF_Grade : public Form {
public:
    TF_Grade(QWidget* owner, DataSet* dataSet) : Form(owner, "F_Grade")
    {
        resize(600, 400);
        // The source has to exist before the grid, whose constructor takes it.
        DS_Main = new DataSource(this);
        DS_Main->SetDataSet(dataSet);
        DBGrid1 = new DBGrid(this, "DBGrid1", DS_Main);
        DBGrid1->SetAlign(Align::Client);
    }
    DataSource* DS_Main;
    DBGrid* DBGrid1;
};

// Counts the moves of a dataset's cursor, to tell whether painting or a click moved it and how
// often.
struct Scrolls {
    int count = 0;
    void Watch(DataSet& dataSet)
    {
        // The handler keeps the address of this object, so a Scrolls must stay where it is while
        // the dataset can still move. It also takes the place of a handler set earlier.
        dataSet.AfterScroll = [this](DataSet&) { ++count; };
    }
};

TEST(DBGrid, OpensOneHundredThousandRowsReadingOnlyTheFirstPage)
{
    // The row count is far beyond a page, so a grid that read everything would miss the limits on
    // rows read by a wide margin.
    GeneratedRows rows(100000);
    rows.Open();
    auto form = MakeForm<TF_Grade>(nullptr, &rows);
    QElapsedTimer clock;
    // The clock starts after the dataset is open and the form is built, so it times showing and
    // first painting, not the opening.
    clock.start();
    form->Show();
    QApplication::processEvents();
    const qint64 elapsed = clock.elapsed();
    // One row past the page is allowed, which leaves room for a read that looks ahead to learn
    // whether more rows follow.
    EXPECT_LE(rows.produced, rows.PageSize() + 1);
    EXPECT_EQ(form->DBGrid1->Model()->rowCount(), rows.FetchedCount());
    EXPECT_LT(elapsed, 2000) << "showing the first page took " << elapsed << " ms";
    RecordProperty("first_page_ms", int(elapsed));

    // Scrolling to the bottom asks for the next page, not for everything.
    QScrollBar* bar = form->DBGrid1->verticalScrollBar();
    // Moving the bar to its end is what a user's scroll does. The events are run before looking,
    // so a page read that waits for the event loop also counts.
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    EXPECT_GT(form->DBGrid1->RowCount(), rows.PageSize());
    // A bound well under the 100 000 rows, but loose enough not to depend on the exact page size.
    EXPECT_LT(rows.produced, 1000);
    // Row indexes start at 0 and IDs at 1, so row 150 holds ID 151. The row must also have been
    // read by now.
    EXPECT_EQ(form->DBGrid1->CellText(150, "NOME"), QStringLiteral("Fornecedor 151"));
    testing::Screenshot(form.get(), "ui_grid_lazy");
}

TEST(DBGrid, PaintingKeepsTheCurrentRecordAndAClickMovesIt)
{
    GeneratedRows rows(300);
    rows.Open();
    Scrolls scrolls;
    // The counting starts after Open, so moves made while opening are left out and the count must
    // still be 0 after painting.
    scrolls.Watch(rows);
    auto form = MakeForm<TF_Grade>(nullptr, &rows);
    testing::Activate(form.get());
    (void)form->grab(); // paints every visible row
    EXPECT_EQ(scrolls.count, 0);
    EXPECT_EQ(rows.RecNo(), 1);

    QTableView* view = form->DBGrid1;
    // Index row 4 is the fifth record, hence RecNo 5 after the click. The cell's rectangle is in
    // viewport coordinates, so the click is sent to the viewport and not to the view.
    const QRect cell = view->visualRect(form->DBGrid1->Model()->index(4, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(rows.RecNo(), 5);
    EXPECT_EQ(rows.FieldByName(u"ID").AsInteger(), 5);
    // One click is one move. A grid that went to the row in several steps, or moved again when its
    // own selection changed, would count more.
    EXPECT_EQ(scrolls.count, 1);
    // The focused widget is the grid itself: forms ask its kind.
    EXPECT_EQ(KindOf(QApplication::focusWidget()), ControlKind::Grid);

    // The grid follows a move made by code.
    rows.Next();
    // The click left record 5 and Next goes to record 6, which is index row 5.
    EXPECT_EQ(view->currentIndex().row(), 5);
}

TEST(DBGrid, RepaintingWaitsWhileControlsAreDisabled)
{
    GeneratedRows rows(50);
    rows.Open();
    auto form = MakeForm<TF_Grade>(nullptr, &rows);
    form->Show();
    QTableView* view = form->DBGrid1;
    // From here the dataset moves without the grid following, and the matching EnableControls
    // below makes it catch up. The two calls belong in pairs.
    rows.DisableControls();
    while (!rows.Eof())
        rows.Next();
    QApplication::processEvents();
    EXPECT_EQ(view->currentIndex().row(), 0); // still the picture from before
    rows.EnableControls();
    // No events are run between enabling and this check, so the grid has to catch up inside
    // EnableControls itself. The last of 50 rows is index 49.
    EXPECT_EQ(view->currentIndex().row(), 49);
}

// An invoice list in memory for the column, footer and banded cases.
class Notas : public MemTable {
public:
    // Field definitions come before CreateDataSet, which builds the table from them. The four rows
    // are chosen for the checks: values add up to 1329.75, invoices 101 and 104 are in situation
    // A, 102 and 103 in F, and one value is zero to test how it is formatted.
    Notas()
    {
        AddFieldDef("NUMERO", ftInteger);
        AddFieldDef("FORNECEDOR", ftString, 40);
        AddFieldDef("SITUACAO", ftString, 1);
        AddFieldDef("VALOR", ftFloat);
        CreateDataSet();
        Add(101, "Frigorífico Sul", "A", 1234.5);
        Add(102, "Transportes Norte", "F", 80);
        Add(103, "Frigorífico Sul", "F", 15.25);
        Add(104, "Embalagens Leste", "A", 0);
        // Each Add leaves the cursor on the row it appended, so the table goes back to the first
        // one before a grid is attached.
        First();
    }
    // Appends and posts one row, and leaves it current. Text comes in as UTF-8 because the
    // literals carry accents.
    void Add(int numero, const char* fornecedor, const char* situacao, double valor)
    {
        Append();
        FieldByName(u"NUMERO").SetValue(numero);
        FieldByName(u"FORNECEDOR").SetValue(QString::fromUtf8(fornecedor));
        FieldByName(u"SITUACAO").SetValue(QString::fromUtf8(situacao));
        FieldByName(u"VALOR").SetValue(valor);
        Post();
    }
};

// Code that walks the grid's rows and comes back (a save's checks) leaves the
// grid where the user had it; rows code adds come into the grid once, at the
// end, not one layout per row.
TEST(DBGrid, AWalkInCodeLeavesTheGridWhereItWas)
{
    GeneratedRows rows(300);
    rows.Open();
    auto form = MakeForm<TF_Grade>(nullptr, &rows);
    form->Show();
    QTableView* view = form->DBGrid1;
    // Record 40 is index row 39, too far down for a form 400 pixels high, so the view has to
    // scroll. The check that the bar is above 0 makes sure there is a position to lose.
    rows.SetRecNo(40);
    QApplication::processEvents();
    const int scrolled = view->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    ASSERT_EQ(view->currentIndex().row(), 39);
    {
        // Holds the grid still until the end of the block. Its scope must cover the walk and the
        // return to the bookmark together: released earlier, the grid would follow the cursor to
        // the end of the rows.
        const ControlsHeld still(rows);
        const Bookmark place = rows.GetBookmark();
        // The sum stands for the work such a walk does, and a total above zero shows that it went
        // over real rows.
        double total = 0;
        for (rows.First(); !rows.Eof(); rows.Next())
            total += rows.FieldByName(u"VALOR").AsFloat();
        EXPECT_GT(total, 0);
        // The cursor is now past the last row, yet the grid still shows the row it had when the
        // hold began.
        EXPECT_EQ(view->currentIndex().row(), 39);
        rows.GotoBookmark(place);
    }
    QApplication::processEvents();
    EXPECT_EQ(view->currentIndex().row(), 39);
    EXPECT_EQ(view->verticalScrollBar()->value(), scrolled);
    // The walk read all 300 rows, so pages the user had not scrolled to are now in the grid, and
    // still the scroll position did not change.
    EXPECT_EQ(form->DBGrid1->RowCount(), 300);

    Notas notas;
    // The source is given another dataset while the form is showing, so the grid must drop the old
    // rows and take the four of this one.
    form->DS_Main->SetDataSet(&notas);
    {
        const ControlsHeld still(notas);
        for (int i = 0; i < 50; ++i)
            notas.Add(200 + i, "Frigorífico Sul", "A", i);
        // The dataset has 54 rows by now, but the grid's model keeps its 4 until the hold ends.
        EXPECT_EQ(view->model()->rowCount(), 4);
    }
    EXPECT_EQ(view->model()->rowCount(), 54);
    // The last row appended is the current one, and 4 + 50 rows put it at index 53.
    EXPECT_EQ(view->currentIndex().row(), 53);
}

TEST(DBGrid, ColumnsShowTheirCaptionsFormatsAndFooters)
{
    Notas notas;
    auto form = MakeForm<TF_Grade>(nullptr, &notas);
    DBGrid* grid = form->DBGrid1;
    grid->AddColumn("NUMERO", "Número", 60);
    // A hidden column is left out of the model instead of being shown with no width, so the
    // sections are NUMERO 0, FORNECEDOR 1 and VALOR 2. The column indexes used below count this
    // way.
    grid->AddColumn("SITUACAO", "Situação", 40).SetVisible(false);
    grid->AddColumn("FORNECEDOR", "Fornecedor", 200);
    GridColumn& valor = grid->AddColumn("VALOR", "Valor", 90);
    valor.SetDisplayFormat("#,##0.00");
    valor.SetSummary(SummaryKind::Sum, "#,##0.00");
    // The text before the bar is a label and what follows it is the number format, so four rows
    // give "Total: 4".
    grid->Column("NUMERO")->SetSummary(SummaryKind::Count, "Total:|0");
    grid->SetFooterVisible(true);
    QString clicked;
    grid->OnTitleClick = [&](GridColumn& column) { clicked = column.FieldName(); };
    form->Show();

    DataSetTableModel* model = grid->Model();
    ASSERT_EQ(model->columnCount(), 3); // the hidden column is not shown
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Número"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Valor"));
    // The format string is written with a comma for thousands and a point for decimals, while the
    // output uses the separators of the running application: 1234.5 shows as 1.234,50.
    EXPECT_EQ(model->data(model->index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("1.234,50"));
    EXPECT_EQ(model->data(model->index(3, 2), Qt::DisplayRole).toString(), QStringLiteral("0,00"));
    EXPECT_EQ(grid->columnWidth(1), 200);
    // 1234.5 + 80 + 15.25 + 0 = 1329.75.
    EXPECT_EQ(grid->FooterText("VALOR"), QStringLiteral("1.329,75"));
    EXPECT_EQ(grid->FooterText("NUMERO"), QStringLiteral("Total: 4"));

    QHeaderView* header = grid->horizontalHeader();
    // Ten pixels into section 1 at mid height is clear of the section's edge, where a press could
    // start a resize instead of a title click.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
    EXPECT_EQ(clicked, QStringLiteral("FORNECEDOR"));

    // Typing into a cell edits that record; read-only columns and grids refuse.
    EXPECT_TRUE(model->setData(model->index(1, 1), QStringLiteral("Transportes Oeste"), Qt::EditRole));
    // setData went to the second record and put the text in its field; Post then keeps it.
    // Afterwards the cursor stays on the row that was edited.
    notas.Post();
    EXPECT_EQ(notas.RecNo(), 2);
    EXPECT_EQ(notas.FieldByName(u"FORNECEDOR").AsString(), QStringLiteral("Transportes Oeste"));
    // Typing opens the cell editor and puts the record in edit; a post started
    // elsewhere (a button that takes no focus) keeps what is being typed.
    grid->setFocus();
    grid->setCurrentIndex(model->index(2, 1));
    // The key goes to the grid, not to an editor: it has to open the editor and also end up as its
    // first letter. The rest is typed into the editor, which makes "Frigorifico Norte".
    QTest::keyClick(grid, 'F');
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    // The editor is used on the next line, so the test must stop here if there is none.
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, "rigorifico Norte");
    EXPECT_TRUE(grid->EditorMode());
    EXPECT_EQ(notas.State(), dsEdit);
    // The text is still in the editor and not in the field. Post has to fetch it before storing
    // the record, or the row would keep its old supplier and the typing would be lost.
    notas.Post();
    EXPECT_EQ(notas.FieldByName(u"FORNECEDOR").AsString(), QStringLiteral("Frigorifico Norte"));
    EXPECT_FALSE(grid->EditorMode());
    // A value the field refuses reaches the application's handler; the record keeps its value.
    QStringList handled;
    // The exception from the field does not come out of setData; it goes to this handler, and
    // setData just returns false. The handler refers to a local list, so it is taken off again
    // below, before the list goes away.
    App().OnException = [&](QObject*, const std::exception& error) { handled << QString::fromUtf8(error.what()); };
    notas.FieldByName(u"VALOR").OnValidate = [](Field&, const QVariant& value) {
        if (value.toDouble() < 0)
            throw std::runtime_error("Valor negativo não é permitido.");
    };
    EXPECT_FALSE(model->setData(model->index(1, 2), QStringLiteral("-5"), Qt::EditRole));
    EXPECT_EQ(handled, QStringList{QStringLiteral("Valor negativo não é permitido.")});
    // Ends whatever edit the refused value left open, so that the check reads the stored 80 and
    // the next steps start from a settled record.
    notas.Cancel();
    EXPECT_EQ(notas.FieldByName(u"VALOR").AsFloat(), 80);
    App().OnException = nullptr;
    notas.FieldByName(u"VALOR").OnValidate = nullptr;
    grid->Column("FORNECEDOR")->SetReadOnly(true);
    EXPECT_FALSE(model->flags(model->index(1, 1)) & Qt::ItemIsEditable);
    // Read-only on one column leaves its neighbours editable; the grid's own setting further down
    // refuses them all.
    EXPECT_TRUE(model->flags(model->index(1, 0)) & Qt::ItemIsEditable);
    grid->SetReadOnly(true);
    EXPECT_FALSE(model->setData(model->index(1, 0), 9, Qt::EditRole));
    notas.First();

    // A change of the record shows at once, footer included.
    notas.Edit();
    notas.FieldByName(u"VALOR").SetValue(2000.0);
    notas.Post();
    EXPECT_EQ(model->data(model->index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("2.000,00"));
    // Record 101 went from 1234.5 to 2000, so the sum is 2000 + 80 + 15.25 + 0 = 2095.25.
    EXPECT_EQ(grid->FooterText("VALOR"), QStringLiteral("2.095,25"));

    // A filter leaves only the rows it accepts, whichever row comes first.
    notas.SetFilter("SITUACAO = 'A'");
    notas.SetFiltered(true);
    // Situation A leaves 101 and 104, so grid row 1 is invoice 104. Row numbers count the accepted
    // rows, not the stored ones.
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(grid->CellText(1, "NUMERO"), QStringLiteral("104"));
    notas.SetFilter("SITUACAO = 'F'");
    // The filter was already on, so a new condition takes effect at once without switching it off
    // and on. It leaves 102 and 103, and the first record accepted before is now gone.
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(grid->CellText(1, "NUMERO"), QStringLiteral("103"));
    testing::Screenshot(form.get(), "ui_grid_columns");
}

// Rows to pick: a selection mark and an active flag.
class Selecao : public MemTable {
public:
    Selecao()
    {
        AddFieldDef("SEL", ftInteger);
        AddFieldDef("NOME", ftString, 40);
        AddFieldDef("ATIVO", ftInteger);
        CreateDataSet();
        // The first entry names the pair type and the others are converted to it, so nome is a
        // plain const char* and needs the UTF-8 conversion below. The middle row is the inactive
        // one.
        for (auto [nome, ativo] : {std::pair{"Frigorífico Sul", 1}, {"Curtume Velho", 0}, {"Embalagens Leste", 1}}) {
            Append();
            FieldByName(u"SEL").SetValue(0);
            FieldByName(u"NOME").SetValue(QString::fromUtf8(nome));
            FieldByName(u"ATIVO").SetValue(ativo);
            Post();
        }
        First();
    }
};

// Share of a cell's pixels in a colour.
double ShareOf(const QImage& image, const QRect& cell, QColor colour)
{
    int hits = 0;
    // QRect's bottom and right are inside the rectangle, hence the <= in both loops; with < the
    // count would miss a row and a column while the area below includes them.
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            hits += image.pixelColor(x, y) == colour;
    // The colour must match exactly, so the smoothed edges of letters do not count and text gives
    // a small share. The cell must not be empty, since its area is the divisor.
    return double(hits) / (cell.width() * cell.height());
}

TEST(DBGrid, CheckBoxColumnsPostAtOnceAndCellsTakeTheDrawingHandlersColours)
{
    Selecao selecao;
    auto form = MakeForm<TF_Grade>(nullptr, &selecao);
    DBGrid* grid = form->DBGrid1;
    // The two arguments are the field values for a ticked and an unticked box, as the space key
    // shows below: SEL goes to 1 and back to 0.
    grid->AddColumn("SEL", "", 30).SetCheckBox(1, 0);
    grid->AddColumn("NOME", "Nome", 200);
    form->Show();
    DataSetTableModel* model = grid->Model();
    EXPECT_EQ(model->data(model->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // The value 0 is not given as text, or the number would be drawn next to the box.
    EXPECT_TRUE(model->data(model->index(0, 0), Qt::DisplayRole).isNull());
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable); // no text editor over the box

    // Space on the box of the second row ticks it and posts the row; again unticks it.
    grid->setFocus();
    grid->setCurrentIndex(model->index(1, 0));
    QTest::keyClick(grid, Qt::Key_Space);
    // Back in browse state means that the tick was posted with the key press and the row is not
    // left in edit.
    EXPECT_EQ(selecao.State(), dsBrowse);
    EXPECT_EQ(selecao.RecNo(), 2);
    EXPECT_EQ(selecao.FieldByName(u"SEL").AsInteger(), 1);
    EXPECT_EQ(model->data(model->index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(selecao.FieldByName(u"SEL").AsInteger(), 0);
    // A grid that may not be edited keeps its boxes as they are.
    grid->SetReadOnly(true);
    EXPECT_FALSE(model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(grid->CellValue(0, "SEL").toInt(), 0);

    // The handler sees every cell and may recolour it: inactive rows red, the
    // user's row white on dark blue. It reads fields no column shows.
    const QColor marinho(10, 36, 106);
    // Called for each cell as it is painted. The row's flag is read through CellValue and not from
    // the dataset, whose current record is the selected row and not the one being drawn.
    grid->OnDrawColumnCell = [&](int row, const GridColumn&, bool selected, GridCellStyle& style) {
        if (selected) {
            style.text = Qt::white;
            style.background = marinho;
        } else {
            style.text = grid->CellValue(row, "ATIVO").toInt() == 1 ? QColor(Qt::black) : QColor(Qt::red);
        }
    };
    // Makes the first row the selected one, so row 0 takes the blue branch and rows 1 and 2 the
    // other.
    selecao.First();
    grid->viewport()->update();
    const QImage picture = grid->viewport()->grab().toImage();
    // One pixel is cut off each side, so that grid lines do not count as part of the cell.
    const auto cell = [&](int row) { return grid->visualRect(model->index(row, 1)).adjusted(1, 1, -1, -1); };
    // The background fills most of a cell and must pass half. Red letters cover little and their
    // smoothed edges are not pure red, so for row 1 a single matching pixel is enough.
    EXPECT_GT(ShareOf(picture, cell(0), marinho), 0.5);
    EXPECT_GT(ShareOf(picture, cell(1), QColor(Qt::red)), 0.0);
    EXPECT_EQ(ShareOf(picture, cell(2), QColor(Qt::red)), 0.0);
    testing::Screenshot(form.get(), "ui_grid_check_boxes");
}

// Columns spread over two bands and one column outside them, added in
// another order than they show.
void ColunasEmBandas(DBGrid& grid)
{
    // Bands show in the order they are added here, whatever the order of their columns. Column
    // widths give the figures used by the caller: 60 + 180 = 240 for bndNota and 90 for
    // bndValores.
    grid.AddBand("bndNota", "Nota");
    grid.AddBand("bndValores", "Valores");
    grid.AddColumn("SITUACAO", "Situação", 60);
    grid.AddColumn("VALOR", "Valor", 90).SetBand("bndValores");
    grid.AddColumn("NUMERO", "Número", 60).SetBand("bndNota");
    grid.AddColumn("FORNECEDOR", "Fornecedor", 180).SetBand("bndNota");
}

TEST(DBGrid, BandsCaptionTheirColumnsAndHideWithThem)
{
    Notas notas;
    auto form = MakeForm<TF_Grade>(nullptr, &notas);
    DBGrid* grid = form->DBGrid1;
    // Taken before there are bands, as the measure for the header's height once a band row is
    // added on top of the titles.
    const int plainHeight = grid->horizontalHeader()->sizeHint().height();
    EXPECT_EQ(grid->Header()->BandHeight(), 0); // a grid without bands keeps its header
    ColunasEmBandas(*grid);
    form->Show();
    testing::Screenshot(form.get(), "ui_grid_bands");

    DataSetTableModel* model = grid->Model();
    const auto captions = [&] {
        QStringList shown;
        for (int section = 0; section < model->columnCount(); ++section)
            shown << model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        return shown;
    };
    // Band by band, then what no band holds.
    EXPECT_EQ(captions(), (QStringList{"Número", "Fornecedor", "Valor", "Situação"}));
    GridHeader* header = grid->Header();
    EXPECT_GT(header->BandHeight(), 0);
    EXPECT_EQ(header->height(), plainHeight + header->BandHeight());
    // A band's caption spans the columns it holds: 60 + 180 = 240 pixels. The next band starts
    // where it ends and is as wide as its one column.
    EXPECT_EQ(header->BandRect("bndNota"), QRect(0, 0, 240, header->BandHeight()));
    EXPECT_EQ(header->BandRect("bndValores"), QRect(240, 0, 90, header->BandHeight()));
    // The rows start under both header rows.
    EXPECT_EQ(grid->visualRect(model->index(0, 0)).top(), 0);
    // QRect's bottom is the last row of pixels inside it, so the viewport starts one pixel further
    // down.
    EXPECT_EQ(grid->viewport()->geometry().top(), header->geometry().bottom() + 1);

    // A click on a band caption is no click on a column title.
    QString clicked;
    grid->OnTitleClick = [&](GridColumn& column) { clicked = column.FieldName(); };
    // Both clicks are at x = 100, inside FORNECEDOR, which runs from 60 to 239. Height alone tells
    // them apart: the middle of the band row here, near the bottom of the title row in the second
    // one.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(100, header->BandHeight() / 2));
    EXPECT_TRUE(clicked.isEmpty());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(100, header->height() - 4));
    EXPECT_EQ(clicked, QStringLiteral("FORNECEDOR"));

    grid->SetBandVisible("bndNota", false);
    EXPECT_EQ(captions(), (QStringList{"Valor", "Situação"}));
    EXPECT_TRUE(header->BandRect("bndNota").isEmpty());
    // With the first band gone the remaining band moves to the left edge instead of leaving a gap.
    EXPECT_EQ(header->BandRect("bndValores").left(), 0);
    grid->SetBandVisible("bndNota", true);
    // A column taken out of its band leaves the band's caption over the others.
    grid->Column("FORNECEDOR")->SetBand({});
    // FORNECEDOR now comes after Situação: columns outside the bands keep the order they were
    // added in, and it was added last.
    EXPECT_EQ(captions(), (QStringList{"Número", "Valor", "Situação", "Fornecedor"}));
    EXPECT_EQ(header->BandRect("bndNota").width(), 60);
    grid->SetBandCaption("bndValores", "Totais");
    EXPECT_EQ(grid->Data().FindBand("bndValores")->caption, QStringLiteral("Totais"));
}

TEST(DBGrid, AFixedBandStaysOnTheLeftWhileTheOthersScroll)
{
    GeneratedRows rows(100000);
    rows.Open();
    auto form = MakeForm<TF_Grade>(nullptr, &rows);
    // The columns need 70 + 200 + 200 = 470 pixels, so at 320 the grid has to scroll sideways.
    form->resize(320, 240);
    DBGrid* grid = form->DBGrid1;
    grid->AddBand("bndId", "Fornecedor");
    grid->AddBand("bndDados", "Dados");
    grid->SetBandFixed("bndId", true);
    grid->AddColumn("NOME", "Nome", 200).SetBand("bndDados");
    grid->AddColumn("VALOR", "Valor", 200).SetBand("bndDados");
    // Added last but shown first, because its band was added first. The model's columns are
    // therefore ID 0, NOME 1 and VALOR 2.
    grid->AddColumn("ID", "Código", 70).SetBand("bndId");
    form->Show();
    QApplication::processEvents();
    // Still only the first page is read.
    EXPECT_LE(rows.produced, rows.PageSize() + 1);

    // The fixed columns are a second table view laid over the left of the grid. There is one just
    // while a fixed band is showing, so the pointer is checked before use and must be asked for
    // again after the bands change.
    QTableView* fixed = grid->FixedColumns();
    ASSERT_TRUE(fixed);
    // The overlay starts at the header's top, not the viewport's, since it has a header of its
    // own, and is as wide as the ID column. The + 1 makes up for QRect's bottom being inside the
    // rectangle.
    EXPECT_EQ(fixed->geometry(), QRect(grid->viewport()->x(), grid->horizontalHeader()->y(), 70,
                                       grid->viewport()->geometry().bottom() + 1 - grid->horizontalHeader()->y()));
    EXPECT_FALSE(fixed->isColumnHidden(0));
    // Both views count columns alike, and the overlay hides the ones that are not fixed. Index
    // column 0 therefore means ID in either view.
    EXPECT_TRUE(fixed->isColumnHidden(1));
    EXPECT_EQ(fixed->horizontalHeader()->height(), grid->horizontalHeader()->height());
    testing::Screenshot(form.get(), "ui_grid_fixed_band");

    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    // The grid's own ID column does scroll out of sight; what the user still sees at the left is
    // the overlay's copy.
    EXPECT_LT(grid->columnViewportPosition(0), 0);
    EXPECT_EQ(fixed->columnViewportPosition(0), 0);
    testing::Screenshot(form.get(), "ui_grid_fixed_band_scrolled");
    // The current cell is never left under the fixed columns.
    grid->setCurrentIndex(grid->Model()->index(0, 1));
    // Column 1 must start at or after the 70 pixels the overlay covers. Being inside the viewport
    // is not enough, since the overlay would hide it.
    EXPECT_GE(grid->columnViewportPosition(1), 70);

    // Scrolling down moves both; a click on the fixed part is a click on the grid.
    grid->verticalScrollBar()->setValue(20);
    EXPECT_EQ(fixed->verticalScrollBar()->value(), 20);
    // Row 22 lies a little below the new top row, 20, so it is in view and can be clicked. It is
    // record 23.
    const QRect cell = fixed->visualRect(grid->Model()->index(22, 0));
    QTest::mouseClick(fixed->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(rows.RecNo(), 23);
    EXPECT_EQ(grid->currentIndex().row(), 22);
    // The overlay passes the focus on to the grid, so keys typed after such a click act on the
    // grid.
    EXPECT_EQ(QApplication::focusWidget(), grid);

    grid->SetBandVisible("bndId", false);
    EXPECT_FALSE(grid->FixedColumns());
}

TEST(DBGrid, TicksInAFixedBandPostAsTheGridsOwn)
{
    Selecao selecao;
    auto form = MakeForm<TF_Grade>(nullptr, &selecao);
    form->resize(260, 200);
    DBGrid* grid = form->DBGrid1;
    grid->AddBand("bndSel", "");
    grid->SetBandFixed("bndSel", true);
    grid->AddColumn("SEL", "", 30).SetCheckBox(1, 0);
    grid->Column("SEL")->SetBand("bndSel");
    grid->AddColumn("NOME", "Nome", 400);
    form->Show();
    testing::Activate(form.get());
    QTableView* fixed = grid->FixedColumns();
    ASSERT_TRUE(fixed);
    // Scrolled sideways, so the box is reached through the overlay and not through the grid's own
    // copy of the column.
    grid->horizontalScrollBar()->setValue(100);
    const QRect box = fixed->visualRect(grid->Model()->index(1, 0));
    QTest::mouseClick(fixed->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(selecao.State(), dsBrowse);
    EXPECT_EQ(selecao.RecNo(), 2);
    EXPECT_EQ(selecao.FieldByName(u"SEL").AsInteger(), 1);

    // Typing into a fixed text column opens the editor where it can be seen.
    grid->Column("NOME")->SetBand("bndSel");
    // With NOME in the fixed band as well, both columns belong to the overlay, so an editor opened
    // in the grid's own cell would lie beneath it.
    ASSERT_TRUE(grid->FixedColumns());
    grid->setCurrentIndex(grid->Model()->index(0, 1));
    QTest::keyClick(grid, 'X');
    EXPECT_TRUE(grid->EditorMode());
    // The overlay is taken away while the editor is open, and the grid is scrolled back to the
    // left so the edited cell is in view. Closing the editor brings the overlay back.
    EXPECT_FALSE(grid->FixedColumns());
    EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
    // Escape goes to the widget that has the focus inside the viewport, which is the editor, and
    // not to the grid.
    QTest::keyClick(grid->viewport()->focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_TRUE(grid->FixedColumns());
    selecao.Cancel();
}

// Pixels of a cell that are not its background: the ink of its text.
struct Tinta {
    int pixels = 0;
    int longestLine = 0; // the longest horizontal run of ink
};
// Measures the text in a painted cell. Bold letters raise the number of ink pixels, and a line
// through the text raises the longest run. Pixels in the order ink, ink, gap, ink count 3 in total
// with a longest run of 2.
Tinta TintaDe(const QImage& image, const QRect& cell, QColor background)
{
    Tinta tinta;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        // Starts again on each line of pixels, or ink at the end of one line would join ink at the
        // start of the next.
        int run = 0;
        for (int x = cell.left(); x <= cell.right(); ++x) {
            // Ink is at least 81 grey levels darker than the background: on white, 255, that means
            // below 175. Faint smoothing around the letters is left out. The measure needs a light
            // background, since on a dark one the limit falls to zero or less.
            const bool ink = qGray(image.pixel(x, y)) < qGray(background.rgb()) - 80;
            tinta.pixels += ink;
            run = ink ? run + 1 : 0;
            tinta.longestLine = std::max(tinta.longestLine, run);
        }
    }
    return tinta;
}

// The items of an invoice under the invoice's row of a plain grid: opened
// from the row's header or by keys, the other rows keep their records, and
// details read again close every row.
TEST(DBGrid, ALevelOpensDetailRowsUnderTheirMasterRow)
{
    Notas notas;
    MemTable itens;
    itens.AddFieldDef("NUMERO_NOTA", ftInteger);
    itens.AddFieldDef("MATERIAL", ftString, 40);
    itens.AddFieldDef("QUANTIDADE", ftFloat);
    itens.CreateDataSet();
    // Invoice 101 gets two items, 103 one, and 102 and 104 none, so there are rows to open as well
    // as rows that must refuse.
    for (auto [nota, material] : {std::pair{101, "Carne bovina"}, {101, "Sal"}, {103, "Caixa"}}) {
        itens.Append();
        itens.FieldByName(u"NUMERO_NOTA").SetValue(nota);
        itens.FieldByName(u"MATERIAL").SetValue(QString::fromUtf8(material));
        itens.FieldByName(u"QUANTIDADE").SetValue(2.5);
        itens.Post();
    }
    auto form = MakeForm<TF_Grade>(nullptr, &notas);
    DataSource detalhe;
    detalhe.SetDataSet(&itens);
    DBGrid* grid = form->DBGrid1;
    grid->AddBand("bndNota", "Nota");
    grid->SetBandFixed("bndNota", true);
    grid->AddColumn("NUMERO", "Número", 60).SetBand("bndNota");
    grid->AddColumn("FORNECEDOR", "Fornecedor", 160);
    grid->AddColumn("VALOR", "Valor", 90).SetDisplayFormat("#,##0.00");
    // The names are the master's field and the detail's field that must be equal: items whose
    // NUMERO_NOTA is the row's NUMERO go under it.
    GridLevel& level = grid->AddLevel(&detalhe, "NUMERO", "NUMERO_NOTA");
    level.AddColumn("MATERIAL", "Material", 120);
    level.AddColumn("QUANTIDADE", "Qtde", 60).SetDisplayFormat("0.000");
    // Keeps row and direction of each opening and closing in order, so the comparison below also
    // catches events that are raised twice or not at all.
    std::vector<std::pair<int, bool>> eventos;
    grid->OnRowExpanded = [&](int row) { eventos.push_back({row, true}); };
    grid->OnRowCollapsed = [&](int row) { eventos.push_back({row, false}); };
    form->Show();
    QApplication::processEvents();

    DataSetTableModel* model = grid->Model();
    EXPECT_EQ(grid->DetailCount(0), 2);
    EXPECT_EQ(grid->DetailCount(1), 0);
    EXPECT_EQ(grid->DetailText(0, 1, "MATERIAL"), QStringLiteral("Sal"));
    const auto cabecalho = [&](int section) { return model->headerData(section, Qt::Vertical, Qt::DisplayRole).toString(); };
    EXPECT_EQ(cabecalho(0), QStringLiteral("+"));
    EXPECT_TRUE(cabecalho(1).isEmpty()) << "no details, no opener";
    ASSERT_EQ(model->rowCount(), 4);

    // The header's "+" opens the row under it; its details span the grid.
    QHeaderView* linhas = grid->verticalHeader();
    QTest::mousePress(linhas->viewport(), Qt::LeftButton, {}, QPoint(4, linhas->sectionViewportPosition(0) + 4));
    QTest::mouseRelease(linhas->viewport(), Qt::LeftButton, {}, QPoint(4, linhas->sectionViewportPosition(0) + 4));
    ASSERT_TRUE(grid->Expanded(0));
    // Details are rows of the model: 4 records + 2 items = 6. From here a model row and a record's
    // row are different numbers. Now 101 is at 0, its items at 1 and 2, 102 at 3, 103 at 4 and 104
    // at 5.
    ASSERT_EQ(model->rowCount(), 6);
    EXPECT_EQ(cabecalho(0), QStringLiteral("\u2212"));
    // The line runs beside the fixed number, over the columns that scroll.
    EXPECT_TRUE(model->index(1, 0).data().toString().isEmpty());
    EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("Material: Carne bovina   Qtde: 2,500"));
    EXPECT_EQ(model->index(2, 1).data().toString(), QStringLiteral("Material: Sal   Qtde: 2,500"));
    // The first column is in the fixed band, so the detail text starts in column 1 and covers the
    // other 2 of the 3 columns.
    EXPECT_EQ(grid->columnSpan(1, 1), model->columnCount() - 1);
    EXPECT_FALSE(model->flags(model->index(1, 1)) & Qt::ItemIsSelectable);
    // The rows after the details are still their own records.
    EXPECT_EQ(model->index(3, 0).data().toString(), QStringLiteral("102"));
    EXPECT_EQ(model->index(5, 0).data().toString(), QStringLiteral("104"));
    testing::Screenshot(form.get(), "ui_grid_detail_rows");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(4, 1)).center());
    EXPECT_EQ(notas.FieldByName(u"NUMERO").AsInteger(), 103);
    // currentIndex counts model rows, so record 103 is at 4 here, though it is the third record.
    EXPECT_EQ(grid->currentIndex().row(), 4);
    // A click on a detail row leaves the record where it is.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(1, 1)).center());
    EXPECT_EQ(notas.FieldByName(u"NUMERO").AsInteger(), 103);

    // Keys open and close the current row.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Plus);
    // Expanded and DetailCount take the record's row, without the details in between: 2 is invoice
    // 103, whatever is open above it.
    EXPECT_TRUE(grid->Expanded(2));
    // 4 records, 2 items of 101 and 1 item of 103 make 7. The new item sits at 5, directly under
    // 103, and pushes 104 to 6.
    EXPECT_EQ(model->rowCount(), 7);
    EXPECT_EQ(model->index(5, 1).data().toString(), QStringLiteral("Material: Caixa   Qtde: 2,500"));
    notas.Last();
    EXPECT_EQ(grid->currentIndex().row(), 6) << "the current record found below the open rows";
    notas.First();
    QTest::keyClick(grid, Qt::Key_Minus);
    EXPECT_FALSE(grid->Expanded(0));
    // Closing 101 takes out two rows above 103, which moves up from 4 to 2 and stays open with its
    // item at 3.
    EXPECT_EQ(model->index(2, 0).data().toString(), QStringLiteral("103"));
    EXPECT_EQ(model->index(3, 1).data().toString(), QStringLiteral("Material: Caixa   Qtde: 2,500"));
    // Moving with Last and First between the keys adds no event: moving alone opens and closes
    // nothing.
    EXPECT_EQ(eventos, (std::vector<std::pair<int, bool>>{{0, true}, {2, true}, {0, false}}));

    // A form that closes every row before a move: the "+" pressed on
    // another row moves there, closes the open one and opens its own.
    notas.BeforeScroll = [grid](DataSet&) { grid->CollapseAll(); };
    notas.First();
    grid->SetExpanded(0, true);
    ASSERT_EQ(grid->DetailCount(2), 1);
    // ModelRow turns a record's row into its place among the open details. With the 2 items of 101
    // showing, record 2 is at 4.
    const int section = grid->Model()->ModelRow(2);
    // The press moves the dataset, and the handler closes row 0 in the middle of it, so the rows
    // below shift up. The grid must remember which record was pressed, not the section number, or
    // it would open the wrong row.
    QTest::mousePress(linhas->viewport(), Qt::LeftButton, {}, QPoint(4, linhas->sectionViewportPosition(section) + 4));
    QTest::mouseRelease(linhas->viewport(), Qt::LeftButton, {}, QPoint(4, linhas->sectionViewportPosition(section) + 4));
    EXPECT_EQ(notas.FieldByName(u"NUMERO").AsInteger(), 103);
    EXPECT_FALSE(grid->Expanded(0));
    EXPECT_TRUE(grid->Expanded(2));
    // The details above are closed again, so the record's row and the model row are the same
    // number here.
    EXPECT_EQ(grid->currentIndex().row(), 2);
    // The handler keeps the grid's pointer, and notas was declared before the form and so outlives
    // it. It is taken off while the grid still exists.
    notas.BeforeScroll = nullptr;

    // Reading the details again closes every row; so does reading the masters.
    grid->SetExpanded(0, true);
    itens.Close();
    itens.Open();
    EXPECT_FALSE(grid->Expanded(0));
    EXPECT_FALSE(grid->Expanded(2));
    EXPECT_EQ(model->rowCount(), 4);
    grid->SetExpanded(0, true);
    grid->CollapseAll();
    EXPECT_EQ(model->rowCount(), 4);
    grid->SetExpanded(1, true);
    EXPECT_FALSE(grid->Expanded(1)) << "a row without details does not open";

}

TEST(DBGrid, ColumnsCanBeKeptAsWideAsTheirCaptions)
{
    Notas notas;
    auto form = MakeForm<TF_Grade>(nullptr, &notas);
    DBGrid* grid = form->DBGrid1;
    grid->AddColumn("VALOR", "Valor Imposto", 30);
    grid->AddColumn("FORNECEDOR", "Nome", 200);
    QHeaderView* header = grid->horizontalHeader();
    EXPECT_EQ(grid->columnWidth(0), 30) << "as set, clipped";
    grid->SetFitCaptions(true);
    // The width becomes the larger of what was set and what the caption needs: 30 grows to the
    // header's hint, while 200 is already enough and stays.
    EXPECT_EQ(grid->columnWidth(0), header->sectionSizeHint(0));
    EXPECT_GT(grid->columnWidth(0), 30);
    EXPECT_EQ(grid->columnWidth(1), 200) << "a wider column keeps its width";
    grid->Column("VALOR")->SetCaption("Valor do Imposto Creditado");
    EXPECT_EQ(grid->columnWidth(0), header->sectionSizeHint(0)) << "a new caption is fitted too";
}

TEST(DBGrid, TheDrawingHandlerMakesRowsBoldOrStruckOut)
{
    MemTable linhas;
    linhas.AddFieldDef("NOME", ftString, 40);
    linhas.AddFieldDef("ESTILO", ftString, 1);
    linhas.CreateDataSet();
    // Rows 0 and 3 have the same text and style, and their ink must be equal. That shows the
    // measure depends on the style and not on where the row is.
    for (const char* estilo : {"N", "B", "R", "N"}) {
        linhas.Append();
        linhas.FieldByName(u"NOME").SetValue(QStringLiteral("Frigorífico Sul"));
        linhas.FieldByName(u"ESTILO").SetValue(QString::fromLatin1(estilo));
        linhas.Post();
    }
    // Row 0 is current from here on. The handler ignores the selected flag and paints it black on
    // white like the others, or its ink could not be compared.
    linhas.First();
    auto form = MakeForm<TF_Grade>(nullptr, &linhas);
    DBGrid* grid = form->DBGrid1;
    grid->AddColumn("NOME", "Nome", 200);
    // The style is the row's: it reads a field no column shows.
    grid->OnDrawColumnCell = [&](int row, const GridColumn&, bool, GridCellStyle& style) {
        style.text = Qt::black;
        style.background = Qt::white;
        const QString estilo = grid->CellValue(row, "ESTILO").toString();
        // Both flags are set from the row's value each time, so a style cannot carry over from a
        // cell drawn before.
        style.bold = estilo == u"B";
        style.strikeOut = estilo == u"R";
    };
    form->Show();
    const QImage picture = grid->viewport()->grab().toImage();
    const auto tinta = [&](int row) {
        // The edge is cut off because a grid line would count as ink and also pass for a very long
        // run.
        return TintaDe(picture, grid->visualRect(grid->Model()->index(row, 0)).adjusted(1, 1, -1, -1), Qt::white);
    };
    // The limits for the line are shares of the text's own width, so they hold for whatever font
    // the machine uses.
    const int largura = grid->fontMetrics().horizontalAdvance(QStringLiteral("Frigorífico Sul"));
    const Tinta normal = tinta(0), negrito = tinta(1), riscado = tinta(2);
    EXPECT_GT(normal.pixels, 0);
    EXPECT_EQ(tinta(3).pixels, normal.pixels);
    EXPECT_GT(negrito.pixels, normal.pixels * 1.1);
    EXPECT_GT(riscado.longestLine, largura * 0.8);
    EXPECT_LT(normal.longestLine, largura * 0.5);
    testing::Screenshot(form.get(), "ui_grid_font_styles");
}

// A picture of one colour, to find in the painted grid.
QPixmap Quadrado(QColor colour)
{
    QPixmap picture(12, 12);
    // A new pixmap of a given size starts with undefined content, so it must be filled before it
    // is used.
    picture.fill(colour);
    return picture;
}

TEST(DBGrid, APictureColumnShowsThePictureTheRowChooses)
{
    Notas notas;
    auto form = MakeForm<TF_Grade>(nullptr, &notas);
    DBGrid* grid = form->DBGrid1;
    grid->AddColumn("NUMERO", "Número", 60);
    GridColumn& situacao = grid->AddColumn("SITUACAO", "Sit.", 40);
    situacao.SetAlignment(TextAlignment::Center);
    // The pictures are kept in variables for the whole test, because the checks compare cache
    // keys: copies of a pixmap share the key, while another pixmap of the same look has its own.
    const QPixmap aberta = Quadrado(Qt::red), fechada = Quadrado(Qt::blue);
    // The function gets the row and reads the value through the grid, so it works for rows that
    // are not current. Invoices 101 and 104 get red, 102 and 103 blue.
    situacao.SetPicture([&](int row) { return grid->CellValue(row, "SITUACAO").toString() == u"A" ? aberta : fechada; });
    form->Show();
    notas.Last(); // no row under the picture is drawn selected but the last

    DataSetTableModel* model = grid->Model();
    // The picture replaces the letter on screen, so the model gives no text to draw beside it.
    EXPECT_TRUE(model->data(model->index(0, 1), Qt::DisplayRole).toString().isEmpty());
    EXPECT_EQ(model->data(model->index(0, 1), Qt::DecorationRole).value<QPixmap>().cacheKey(), aberta.cacheKey());
    EXPECT_EQ(model->data(model->index(1, 1), Qt::DecorationRole).value<QPixmap>().cacheKey(), fechada.cacheKey());
    EXPECT_TRUE(model->data(model->index(0, 0), Qt::DecorationRole).isNull());
    // The text a picture stands for still reaches whoever reads the cells.
    EXPECT_EQ(grid->CellText(0, "SITUACAO"), QStringLiteral("A"));

    const QImage picture = grid->viewport()->grab().toImage();
    const auto centreOf = [&](int row, QColor colour) {
        const QRect cell = grid->visualRect(model->index(row, 1));
        // Starts empty and grows by each matching pixel into the box around them all. A full 12 by
        // 12 box shows that the picture was neither scaled nor clipped; its centre is then
        // compared with the cell's.
        QRect found;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (picture.pixelColor(x, y) == colour)
                    found |= QRect(x, y, 1, 1);
        EXPECT_EQ(found.size(), QSize(12, 12)) << "row " << row;
        return found.center() - cell.center();
    };
    // Centred across the cell as the column aligns, near its top.
    EXPECT_LE(std::abs(centreOf(0, Qt::red).x()), 1);
    EXPECT_LE(std::abs(centreOf(1, Qt::blue).x()), 1);
    // Row 3 is in situation A too, but it is the current row, and a picture drawn selected has no
    // pure red left.
    EXPECT_EQ(ShareOf(picture, grid->visualRect(model->index(3, 1)), QColor(Qt::red)), 0.0);
    testing::Screenshot(form.get(), "ui_grid_pictures");
}

TEST(DBGrid, AMemoCellShowsItsFirstLineAndDropsTheWholeTextFromItsButton)
{
    Notas notas;
    notas.First();
    notas.Edit();
    // The line break is the two-character kind, so cutting at the line feed alone would leave a
    // carriage return at the end of the first line. The popup must turn it into a single line
    // break as well.
    notas.FieldByName(u"FORNECEDOR").SetValue(QStringLiteral("Erro ao importar\r\nsegunda linha"));
    notas.Post();
    auto form = MakeForm<TF_Grade>(nullptr, &notas);
    DBGrid* grid = form->DBGrid1;
    grid->AddColumn("NUMERO", "Número", 60);
    GridColumn& erro = grid->AddColumn("FORNECEDOR", "Erro", 200);
    erro.SetReadOnly(true);
    erro.SetMemo(true);
    form->Show();
    DataSetTableModel* model = grid->Model();
    EXPECT_EQ(model->data(model->index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("Erro ao importar"));
    EXPECT_EQ(model->data(model->index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("Transportes Norte"));

    // A click on the text only moves the row; the button drops the text.
    const QRect cell = grid->visualRect(model->index(0, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(grid->MemoPopup(), nullptr);
    // Four pixels in from the right edge is on the button, while the centre of the cell is on the
    // text.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 4, cell.center().y()));
    ASSERT_NE(grid->MemoPopup(), nullptr);
    EXPECT_EQ(grid->MemoPopup()->toPlainText(), QStringLiteral("Erro ao importar\nsegunda linha"));
    EXPECT_TRUE(grid->MemoPopup()->isReadOnly());
    // Compared in screen coordinates, since the popup is a window of its own. It must open below
    // the cell and not over it.
    EXPECT_GE(grid->MemoPopup()->window()->geometry().top(), grid->viewport()->mapToGlobal(cell.bottomLeft()).y());
    testing::Screenshot(grid->MemoPopup()->window(), "ui_grid_memo");
    QTest::keyClick(grid->MemoPopup(), Qt::Key_Escape);
    // Lets the closing finish in the event loop before the pointer is checked for null.
    QApplication::processEvents();
    EXPECT_EQ(grid->MemoPopup(), nullptr);

    // From the keyboard: Alt+Down on the cell; on another column nothing.
    grid->setCurrentIndex(model->index(1, 0));
    QTest::keyClick(grid, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(grid->MemoPopup(), nullptr);
    grid->setCurrentIndex(model->index(1, 1));
    QTest::keyClick(grid, Qt::Key_Down, Qt::AltModifier);
    ASSERT_NE(grid->MemoPopup(), nullptr);
    EXPECT_EQ(grid->MemoPopup()->toPlainText(), QStringLiteral("Transportes Norte"));
    // Closes the popup's window before the form and the dataset go away.
    grid->MemoPopup()->window()->close();
}

TEST(DBGrid, AnEllipsisButtonShowsOnTheRowsThatHaveItAndActsOnItsOwnRow)
{
    Notas notas;
    auto form = MakeForm<TF_Grade>(nullptr, &notas);
    DBGrid* grid = form->DBGrid1;
    grid->AddColumn("NUMERO", "Número", 60);
    GridColumn& fornecedor = grid->AddColumn("FORNECEDOR", "Fornecedor", 200);
    fornecedor.SetReadOnly(true);
    // Only the second row has the button.
    fornecedor.SetEllipsisButton([](int row) { return row == 1; }, QStringLiteral("Histórico"));
    QStringList clicados;
    // Reads the supplier from the dataset's current record, not from the clicked cell, so the
    // recorded text is right just when the grid moved to the button's row before it called this.
    grid->OnCellButtonClick = [&](GridColumn& coluna) {
        clicados << coluna.FieldName() + u':' + notas.FieldByName(u"FORNECEDOR").AsString();
    };
    form->Show();
    DataSetTableModel* model = grid->Model();
    EXPECT_TRUE(model->data(model->index(0, 1), Qt::ToolTipRole).isNull());
    EXPECT_EQ(model->data(model->index(1, 1), Qt::ToolTipRole).toString(), QStringLiteral("Histórico"));
    EXPECT_EQ(model->data(model->index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("Transportes Norte"))
        << "the text stays beside the button";

    // The right end of a row without the button is text; with it, the button.
    notas.First();
    // The same spot is clicked in both rows. Row 0 is text there and records nothing, so the list
    // ends with a single entry, from row 1.
    for (int row : {0, 1}) {
        const QRect cell = grid->visualRect(model->index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 4, cell.center().y()));
    }
    EXPECT_EQ(clicados, QStringList{QStringLiteral("FORNECEDOR:Transportes Norte")});
    notas.First();
    // The dataset is on the first row again, so the second entry can come about only if the call
    // itself moves to row 1.
    grid->ClickCellButton(1, fornecedor);
    EXPECT_EQ(clicados.size(), 2) << "the program's click moves to the button's row first";
    EXPECT_EQ(notas.FieldByName(u"FORNECEDOR").AsString(), QStringLiteral("Transportes Norte"));
    grid->ClickCellButton(0, fornecedor);
    EXPECT_EQ(clicados.size(), 2) << "no button, no action";
}

// The form for the banded grid, with one source for the invoices and one for their items. The
// items' source is not joined to the grid here; the test does that by adding a level. The band
// names go straight into AddColumn, and SITUACAO is given none, so it shows after both bands as
// column 3.
class TF_Bandas : public Form {
public:
    TF_Bandas(QWidget* owner, DataSet* notas, DataSet* itens) : Form(owner, "F_Bandas")
    {
        resize(600, 400);
        DS_Notas = new DataSource(this);
        DS_Notas->SetDataSet(notas);
        DS_Itens = new DataSource(this);
        DS_Itens->SetDataSet(itens);
        cxGrid1 = new BandedDBGrid(this, "cxGrid1", DS_Notas);
        cxGrid1->SetAlign(Align::Client);
        cxGrid1->AddBand("bndNota", "Nota");
        cxGrid1->AddBand("bndValores", "Valores");
        cxGrid1->AddColumn("NUMERO", "Número", 60, "bndNota");
        cxGrid1->AddColumn("FORNECEDOR", "Fornecedor", 180, "bndNota");
        cxGrid1->AddColumn("VALOR", "Valor", 90, "bndValores").SetDisplayFormat("#,##0.00");
        cxGrid1->AddColumn("SITUACAO", "Situação", 60);
    }
    DataSource* DS_Notas;
    DataSource* DS_Itens;
    BandedDBGrid* cxGrid1;
};

TEST(BandedDBGrid, GroupsRowsAndShowsDetailRowsUnderTheirMaster)
{
    Notas notas;
    MemTable itens;
    itens.AddFieldDef("NUMERO_NOTA", ftInteger);
    itens.AddFieldDef("MATERIAL", ftString, 40);
    itens.CreateDataSet();
    for (auto [nota, material] : {std::pair{101, "Carne bovina"}, {101, "Sal"}, {103, "Caixa"}}) {
        itens.Append();
        itens.FieldByName(u"NUMERO_NOTA").SetValue(nota);
        itens.FieldByName(u"MATERIAL").SetValue(QString::fromUtf8(material));
        itens.Post();
    }
    auto form = MakeForm<TF_Bandas>(nullptr, &notas, &itens);
    BandedDBGrid* grid = form->cxGrid1;
    EXPECT_TRUE(grid->IsA(ControlKind::Grid));
    // The grid is made of several widgets, but a search of the form by kind must find it once, or
    // code that acts on each grid would treat its parts as grids too.
    EXPECT_EQ(FindControls(form.get(), ControlKind::Grid).size(), 1u);

    GridLevel& level = grid->AddLevel(form->DS_Itens, "NUMERO", "NUMERO_NOTA");
    level.AddColumn("MATERIAL", "Material", 180);
    EXPECT_EQ(grid->DetailCount(0), 2);
    EXPECT_EQ(grid->DetailText(0, 1, "MATERIAL"), QStringLiteral("Sal"));
    EXPECT_EQ(grid->DetailCount(1), 0);
    EXPECT_EQ(grid->DetailCount(2), 1);

    grid->SetBandVisible("bndValores", false);
    // Hiding the band takes its one column out of the model, 4 down to 3. Shown again, Valor is
    // back at section 2 and not at the end.
    EXPECT_EQ(grid->model()->columnCount(), 3);
    grid->SetBandVisible("bndValores", true);
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Valor"));
    // The first column also holds the tree's indentation, so the band is 60 + 180 pixels plus that
    // step, and the next band starts after it.
    EXPECT_EQ(grid->Header()->BandRect("bndNota").width(), 240 + grid->indentation());
    EXPECT_EQ(grid->Header()->BandRect("bndValores").left(), 240 + grid->indentation());
    // Master rows take the drawing handler's fonts and their pictures.
    grid->OnDrawColumnCell = [](int, const GridColumn& column, bool, GridCellStyle& style) {
        style.bold = column.FieldName() == u"VALOR";
    };
    // Only the first record gets a picture; an empty pixmap stands for none on the others.
    grid->Column("SITUACAO")->SetPicture([](int row) { return row == 0 ? Quadrado(Qt::red) : QPixmap(); });

    grid->SetGroupBy("SITUACAO");
    ASSERT_EQ(grid->GroupCount(), 2);
    // The heading is made of the column's caption, the value and the number of records. Invoices
    // 101 and 104 make up group A, 102 and 103 group F.
    EXPECT_EQ(grid->GroupText(0), QStringLiteral("Situação: A (2)"));
    EXPECT_EQ(grid->GroupText(1), QStringLiteral("Situação: F (2)"));
    grid->ExpandAll();
    form->Show();
    testing::Screenshot(form.get(), "ui_grid_banded");
    QAbstractItemModel* model = grid->model();
    // Groups are the top rows of the model, with their records below them. Row 1 is group F, and
    // its second record is 103 with 15.25.
    const QModelIndex fechadas = model->index(1, 0, {});
    ASSERT_EQ(model->rowCount(fechadas), 2);
    EXPECT_EQ(model->index(1, 2, fechadas).data().toString(), QStringLiteral("15,25"));
    // First record of the first group, column 3: invoice 101 and its situation. It shows the
    // picture and no text, as in the plain grid.
    const QModelIndex situacao101 = model->index(0, 3, model->index(0, 0, {}));
    EXPECT_FALSE(situacao101.data(Qt::DecorationRole).value<QPixmap>().isNull());
    EXPECT_TRUE(situacao101.data().toString().isEmpty());
    // The detail level still works under a group.
    const QModelIndex nota101 = model->index(0, 0, model->index(0, 0, {}));
    // The model has three levels here: group, invoice, item. Invoice 101 must still have its two
    // items when it is itself the child of a group.
    EXPECT_EQ(model->rowCount(nota101), 2);
    // Going down to an item and back up must give the same index. A tree view relies on this to
    // find where a row belongs, and a wrong parent would break expanding and drawing.
    EXPECT_EQ(model->parent(model->index(0, 0, nota101)), nota101);
}

} // namespace
} // namespace ne::ui
