// The data grids driven as a user does: rows read lazily, painting without
// moving the dataset, clicks that move it, column properties, footers, the
// banded grid's bands, groups and detail levels.
#include "platform/data/memtable.h"
#include "platform/ui/db_grid.h"
#include "support/ui_testing.h"
#include "with_application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

namespace ne::ui {
namespace {

using namespace ne::data;

// A dataset that makes its rows as they are read and counts them, so a test
// sees exactly how many rows a grid asked for.
class GeneratedRows : public DataSet {
public:
    explicit GeneratedRows(int total) : total_(total) {}
    int produced = 0;

protected:
    std::vector<ColumnInfo> OpenSource() override
    {
        next_ = 0;
        return {{"ID", ftInteger}, {"NOME", ftString, 40}, {"VALOR", ftFloat}};
    }
    bool FetchSourceRow(std::vector<QVariant>& row) override
    {
        if (next_ >= total_)
            return false;
        ++next_;
        ++produced;
        row = {next_, QStringLiteral("Fornecedor %1").arg(next_), next_ * 1.5};
        return true;
    }
    void CloseSource() override {}
    void ApplyRecord(UpdateKind, const Record&) override {}
    bool WritesOnPost() const override { return false; }
    bool Modifiable() const override { return false; }

private:
    int total_;
    int next_ = 0;
};

class TF_Grade : public Form {
public:
    TF_Grade(QWidget* owner, DataSet* dataSet) : Form(owner, "F_Grade")
    {
        resize(600, 400);
        DS_Main = new DataSource(this);
        DS_Main->SetDataSet(dataSet);
        DBGrid1 = new DBGrid(this, "DBGrid1", DS_Main);
        DBGrid1->SetAlign(Align::Client);
    }
    DataSource* DS_Main;
    DBGrid* DBGrid1;
};

struct Scrolls {
    int count = 0;
    void Watch(DataSet& dataSet)
    {
        dataSet.AfterScroll = [this](DataSet&) { ++count; };
    }
};

TEST(DBGrid, OpensOneHundredThousandRowsReadingOnlyTheFirstPage)
{
    GeneratedRows rows(100000);
    rows.Open();
    auto form = MakeForm<TF_Grade>(nullptr, &rows);
    QElapsedTimer clock;
    clock.start();
    form->Show();
    QApplication::processEvents();
    const qint64 elapsed = clock.elapsed();
    EXPECT_LE(rows.produced, rows.PageSize() + 1);
    EXPECT_EQ(form->DBGrid1->Model()->rowCount(), rows.FetchedCount());
    EXPECT_LT(elapsed, 2000) << "showing the first page took " << elapsed << " ms";
    RecordProperty("first_page_ms", int(elapsed));

    // Scrolling to the bottom asks for the next page, not for everything.
    QScrollBar* bar = form->DBGrid1->verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    EXPECT_GT(form->DBGrid1->RowCount(), rows.PageSize());
    EXPECT_LT(rows.produced, 1000);
    EXPECT_EQ(form->DBGrid1->CellText(150, "NOME"), QStringLiteral("Fornecedor 151"));
    testing::Screenshot(form.get(), "ui_grid_lazy");
}

TEST(DBGrid, PaintingKeepsTheCurrentRecordAndAClickMovesIt)
{
    GeneratedRows rows(300);
    rows.Open();
    Scrolls scrolls;
    scrolls.Watch(rows);
    auto form = MakeForm<TF_Grade>(nullptr, &rows);
    testing::Activate(form.get());
    (void)form->grab(); // paints every visible row
    EXPECT_EQ(scrolls.count, 0);
    EXPECT_EQ(rows.RecNo(), 1);

    QTableView* view = form->DBGrid1;
    const QRect cell = view->visualRect(form->DBGrid1->Model()->index(4, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(rows.RecNo(), 5);
    EXPECT_EQ(rows.FieldByName(u"ID").AsInteger(), 5);
    EXPECT_EQ(scrolls.count, 1);
    // The focused widget is the grid itself: forms ask its kind.
    EXPECT_EQ(KindOf(QApplication::focusWidget()), ControlKind::Grid);

    // The grid follows a move made by code.
    rows.Next();
    EXPECT_EQ(view->currentIndex().row(), 5);
}

TEST(DBGrid, RepaintingWaitsWhileControlsAreDisabled)
{
    GeneratedRows rows(50);
    rows.Open();
    auto form = MakeForm<TF_Grade>(nullptr, &rows);
    form->Show();
    QTableView* view = form->DBGrid1;
    rows.DisableControls();
    while (!rows.Eof())
        rows.Next();
    QApplication::processEvents();
    EXPECT_EQ(view->currentIndex().row(), 0); // still the picture from before
    rows.EnableControls();
    EXPECT_EQ(view->currentIndex().row(), 49);
}

// An invoice list in memory for the column, footer and banded cases.
class Notas : public MemTable {
public:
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
        First();
    }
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

TEST(DBGrid, ColumnsShowTheirCaptionsFormatsAndFooters)
{
    Notas notas;
    auto form = MakeForm<TF_Grade>(nullptr, &notas);
    DBGrid* grid = form->DBGrid1;
    grid->AddColumn("NUMERO", "Número", 60);
    grid->AddColumn("SITUACAO", "Situação", 40).SetVisible(false);
    grid->AddColumn("FORNECEDOR", "Fornecedor", 200);
    GridColumn& valor = grid->AddColumn("VALOR", "Valor", 90);
    valor.SetDisplayFormat("#,##0.00");
    valor.SetSummary(SummaryKind::Sum, "#,##0.00");
    grid->Column("NUMERO")->SetSummary(SummaryKind::Count, "Total:|0");
    grid->SetFooterVisible(true);
    QString clicked;
    grid->OnTitleClick = [&](GridColumn& column) { clicked = column.FieldName(); };
    form->Show();

    DataSetTableModel* model = grid->Model();
    ASSERT_EQ(model->columnCount(), 3); // the hidden column is not shown
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Número"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Valor"));
    EXPECT_EQ(model->data(model->index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("1.234,50"));
    EXPECT_EQ(model->data(model->index(3, 2), Qt::DisplayRole).toString(), QStringLiteral("0,00"));
    EXPECT_EQ(grid->columnWidth(1), 200);
    EXPECT_EQ(grid->FooterText("VALOR"), QStringLiteral("1.329,75"));
    EXPECT_EQ(grid->FooterText("NUMERO"), QStringLiteral("Total: 4"));

    QHeaderView* header = grid->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
    EXPECT_EQ(clicked, QStringLiteral("FORNECEDOR"));

    // Typing into a cell edits that record; read-only columns and grids refuse.
    EXPECT_TRUE(model->setData(model->index(1, 1), QStringLiteral("Transportes Oeste"), Qt::EditRole));
    notas.Post();
    EXPECT_EQ(notas.RecNo(), 2);
    EXPECT_EQ(notas.FieldByName(u"FORNECEDOR").AsString(), QStringLiteral("Transportes Oeste"));
    // Typing opens the cell editor and puts the record in edit; a post started
    // elsewhere (a button that takes no focus) keeps what is being typed.
    grid->setFocus();
    grid->setCurrentIndex(model->index(2, 1));
    QTest::keyClick(grid, 'F');
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, "rigorifico Norte");
    EXPECT_TRUE(grid->EditorMode());
    EXPECT_EQ(notas.State(), dsEdit);
    notas.Post();
    EXPECT_EQ(notas.FieldByName(u"FORNECEDOR").AsString(), QStringLiteral("Frigorifico Norte"));
    EXPECT_FALSE(grid->EditorMode());
    // A value the field refuses reaches the application's handler; the record keeps its value.
    QStringList handled;
    App().OnException = [&](QObject*, const std::exception& error) { handled << QString::fromUtf8(error.what()); };
    notas.FieldByName(u"VALOR").OnValidate = [](Field&, const QVariant& value) {
        if (value.toDouble() < 0)
            throw std::runtime_error("Valor negativo não é permitido.");
    };
    EXPECT_FALSE(model->setData(model->index(1, 2), QStringLiteral("-5"), Qt::EditRole));
    EXPECT_EQ(handled, QStringList{QStringLiteral("Valor negativo não é permitido.")});
    notas.Cancel();
    EXPECT_EQ(notas.FieldByName(u"VALOR").AsFloat(), 80);
    App().OnException = nullptr;
    notas.FieldByName(u"VALOR").OnValidate = nullptr;
    grid->Column("FORNECEDOR")->SetReadOnly(true);
    EXPECT_FALSE(model->flags(model->index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->flags(model->index(1, 0)) & Qt::ItemIsEditable);
    grid->SetReadOnly(true);
    EXPECT_FALSE(model->setData(model->index(1, 0), 9, Qt::EditRole));
    notas.First();

    // A change of the record shows at once, footer included.
    notas.Edit();
    notas.FieldByName(u"VALOR").SetValue(2000.0);
    notas.Post();
    EXPECT_EQ(model->data(model->index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("2.000,00"));
    EXPECT_EQ(grid->FooterText("VALOR"), QStringLiteral("2.095,25"));

    // A filter leaves only the rows it accepts, whichever row comes first.
    notas.SetFilter("SITUACAO = 'A'");
    notas.SetFiltered(true);
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(grid->CellText(1, "NUMERO"), QStringLiteral("104"));
    notas.SetFilter("SITUACAO = 'F'");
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
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            hits += image.pixelColor(x, y) == colour;
    return double(hits) / (cell.width() * cell.height());
}

TEST(DBGrid, CheckBoxColumnsPostAtOnceAndCellsTakeTheDrawingHandlersColours)
{
    Selecao selecao;
    auto form = MakeForm<TF_Grade>(nullptr, &selecao);
    DBGrid* grid = form->DBGrid1;
    grid->AddColumn("SEL", "", 30).SetCheckBox(1, 0);
    grid->AddColumn("NOME", "Nome", 200);
    form->Show();
    DataSetTableModel* model = grid->Model();
    EXPECT_EQ(model->data(model->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(model->data(model->index(0, 0), Qt::DisplayRole).isNull());
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable); // no text editor over the box

    // Space on the box of the second row ticks it and posts the row; again unticks it.
    grid->setFocus();
    grid->setCurrentIndex(model->index(1, 0));
    QTest::keyClick(grid, Qt::Key_Space);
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
    grid->OnDrawColumnCell = [&](int row, const GridColumn&, bool selected, GridCellStyle& style) {
        if (selected) {
            style.text = Qt::white;
            style.background = marinho;
        } else {
            style.text = grid->CellValue(row, "ATIVO").toInt() == 1 ? QColor(Qt::black) : QColor(Qt::red);
        }
    };
    selecao.First();
    grid->viewport()->update();
    const QImage picture = grid->viewport()->grab().toImage();
    const auto cell = [&](int row) { return grid->visualRect(model->index(row, 1)).adjusted(1, 1, -1, -1); };
    EXPECT_GT(ShareOf(picture, cell(0), marinho), 0.5);
    EXPECT_GT(ShareOf(picture, cell(1), QColor(Qt::red)), 0.0);
    EXPECT_EQ(ShareOf(picture, cell(2), QColor(Qt::red)), 0.0);
    testing::Screenshot(form.get(), "ui_grid_check_boxes");
}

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
    EXPECT_EQ(FindControls(form.get(), ControlKind::Grid).size(), 1u);

    GridLevel& level = grid->AddLevel(form->DS_Itens, "NUMERO", "NUMERO_NOTA");
    level.AddColumn("MATERIAL", "Material", 180);
    EXPECT_EQ(grid->DetailCount(0), 2);
    EXPECT_EQ(grid->DetailText(0, 1, "MATERIAL"), QStringLiteral("Sal"));
    EXPECT_EQ(grid->DetailCount(1), 0);
    EXPECT_EQ(grid->DetailCount(2), 1);

    grid->SetBandVisible("bndValores", false);
    EXPECT_EQ(grid->model()->columnCount(), 3);
    grid->SetBandVisible("bndValores", true);
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Valor"));

    grid->SetGroupBy("SITUACAO");
    ASSERT_EQ(grid->GroupCount(), 2);
    EXPECT_EQ(grid->GroupText(0), QStringLiteral("Situação: A (2)"));
    EXPECT_EQ(grid->GroupText(1), QStringLiteral("Situação: F (2)"));
    grid->ExpandAll();
    form->Show();
    testing::Screenshot(form.get(), "ui_grid_banded");
    QAbstractItemModel* model = grid->model();
    const QModelIndex fechadas = model->index(1, 0, {});
    ASSERT_EQ(model->rowCount(fechadas), 2);
    EXPECT_EQ(model->index(1, 2, fechadas).data().toString(), QStringLiteral("15,25"));
    // The detail level still works under a group.
    const QModelIndex nota101 = model->index(0, 0, model->index(0, 0, {}));
    EXPECT_EQ(model->rowCount(nota101), 2);
    EXPECT_EQ(model->parent(model->index(0, 0, nota101)), nota101);
}

} // namespace
} // namespace ne::ui
