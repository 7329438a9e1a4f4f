/*
 * Extends the lookup dialog with a selection column for choosing several rows and a filter on an
 * active flag. The caller fills parametrosPesquisa and calls Open, which wraps the statement, runs
 * it once to learn its columns, sets up the controls and shows the window. FormShow then runs the
 * first search, and CondicaoAdicional supplies the flag's condition. The marks live in the query's
 * cached edits until Resultado turns them, or the current row, into a list of strings. When Open
 * ends, its parameters are reset, so they have to be filled again before each call.
 */
#include "forms/pesquisa_multipla.h"

#include "forms/criterio_sql.h"
#include "forms/sql_markers.h"

#include "core/global_forms.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"

#include <QHeaderView>

namespace ne::forms {

TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

namespace {

const core::GlobalFormRegistration kPesquisaMultipla(core::GlobalForm::F_PesquisaGlobal5Report,
                                                    F_PesquisaGlobal5Report);

// With multiple selection on, the caller's statement has to supply this column: 1 is a marked row
// and 0 an unmarked one.
const QString kCampoSelecao = QStringLiteral("SEL");
// Data columns the grid offers besides the selection and the active flag.
constexpr int kColunasDeDados = 9;

bool MesmoNome(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* owner, const QString& name)
    : TF_PesquisaGlobal5(owner, name)
{
    // Another name for the inherited grid, not a second one; changes through either pointer reach
    // the same control.
    cxGrid1 = DBGrid1;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));

    pnlAtivo = new ui::Panel(Panel1, QStringLiteral("pnlAtivo"));
    pnlAtivo->SetBounds(350, 34, 180, 26);
    chkAtivos = new ui::CheckBox(pnlAtivo, QStringLiteral("chkAtivos"), QStringLiteral("Ativos"));
    chkAtivos->SetBounds(4, 2, 80, 22);
    chkAtivos->setChecked(true);
    chkAtivos->OnClick = [this] { Pesquisa(); };
    chkInativos = new ui::CheckBox(pnlAtivo, QStringLiteral("chkInativos"), QStringLiteral("Inativos"));
    chkInativos->SetBounds(88, 2, 80, 22);
    chkInativos->OnClick = [this] { Pesquisa(); };

    pnlMultiplasSelecao = new ui::Panel(this, QStringLiteral("pnlMultiplasSelecao"));
    pnlMultiplasSelecao->SetAlign(ui::Align::Top);
    pnlMultiplasSelecao->SetHeight(30);
    // The reference member lets the loop store each new button straight into the dialog's own
    // pointer, even though the table entries are const.
    struct Botao {
        ui::Button*& botao;
        const char* nome;
        const char* dica;
        void (TF_PesquisaGlobal5Report::*acao)();
    };
    int x = 4;
    for (const Botao& b : {Botao{B_SelecionarTodos, "B_SelecionarTodos", "Selecionar Todos",
                                 &TF_PesquisaGlobal5Report::SelecionarTodos},
                           Botao{B_DesmarcarTodos, "B_DesmarcarTodos", "Desmarcar Todos",
                                 &TF_PesquisaGlobal5Report::DesmarcarTodos},
                           Botao{B_InverterSelecao, "B_InverterSelecao", "Inverter Seleção",
                                 &TF_PesquisaGlobal5Report::InverterSelecao}}) {
        b.botao = new ui::SpeedButton(pnlMultiplasSelecao, QString::fromLatin1(b.nome), QString(),
                                      QString::fromUtf8(b.dica));
        b.botao->SetBounds(x, 2, 26, 26);
        // The action is copied into the handler because the table entry is gone once the loop
        // ends.
        b.botao->OnClick = [this, acao = b.acao] { (this->*acao)(); };
        x += 30;
    }
    B_SelecionarTodos->SetCaption(QStringLiteral("+"));
    B_DesmarcarTodos->SetCaption(QStringLiteral("-"));
    B_InverterSelecao->SetCaption(QStringLiteral("±"));

    // The marks are edits kept in memory: no statement ever writes them.
    Query->SetCachedUpdates(true);
    // The inherited handler is kept and called first, then the columns are arranged again after
    // each opening of the query. Replacing it outright would lose the inherited step.
    auto escondeRowid = std::move(Query->AfterOpen);
    Query->AfterOpen = [this, escondeRowid](data::DataSet& dataSet) {
        if (escondeRowid)
            escondeRowid(dataSet);
        ArrumaColunas();
    };
    cxGrid1->OnDrawColumnCell = [this](int row, const ui::GridColumn&, bool selected, ui::GridCellStyle& style) {
        // The selected row is settled first and returns, so the red of an inactive row never
        // covers the highlight.
        if (selected) {
            style.text = Qt::white;
            style.background = QColor(10, 36, 106);
            return;
        }
        // Inactive rows stand out in red while the active-flag filter is on.
        const bool inativa = pnlAtivo->Visible() && !nomeCampoAtivo_.isEmpty() &&
                             cxGrid1->CellValue(row, nomeCampoAtivo_).toString() != QStringLiteral("1");
        style.text = inativa ? QColor(Qt::red) : QColor(Qt::black);
    };
    // A double click marks the row before choosing it.
    QObject::disconnect(cxGrid1->View(), nullptr, this, nullptr);
    QObject::connect(cxGrid1->View(), &QAbstractItemView::doubleClicked, this, [this] { MarcaLinhaEEscolhe(); });
}

// Equal boxes add nothing: both checked means all rows, and both unchecked is refused in Pesquisa.
// With only Ativos checked the line is AND, the flag column, = 1; a row whose flag is null then
// matches neither box.
QString TF_PesquisaGlobal5Report::CondicaoAdicional() const
{
    if (campoAtivo_.isEmpty() || chkAtivos->Checked() == chkInativos->Checked())
        return {};
    return QStringLiteral(" AND ") + campoAtivo_ + (chkAtivos->Checked() ? QStringLiteral(" = 1 ") : QStringLiteral(" = 0 "));
}

// Refusing here leaves the rows already listed in place. Without a flag column the boxes have no
// effect and the search goes ahead.
void TF_PesquisaGlobal5Report::Pesquisa()
{
    if (!campoAtivo_.isEmpty() && !chkAtivos->Checked() && !chkInativos->Checked()) {
        ui::MessageDlg(QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"), ui::mtInformation,
                       ui::mbOK);
        return;
    }
    TF_PesquisaGlobal5::Pesquisa();
}

void TF_PesquisaGlobal5Report::ArrumaColunas()
{
    const bool multipla = parametrosPesquisa.utilizaMultiplasSelecao;
    // Only the selection marks may be changed in the grid.
    cxGrid1->SetReadOnly(!multipla);
    int dados = 0;
    for (int i = 0; i < cxGrid1->ColumnCount(); ++i) {
        ui::GridColumn& coluna = cxGrid1->Columns(i);
        const QString& campo = coluna.FieldName();
        coluna.SetReadOnly(true);
        if (multipla && MesmoNome(campo, kCampoSelecao)) {
            coluna.SetCaption(QStringLiteral(" "));
            coluna.SetReadOnly(false);
            coluna.SetCheckBox(1, 0);
        } else if (!campoAtivo_.isEmpty() && CampoEntreAspas(campo.toUpper()) == campoAtivo_.toUpper()) {
            // The selection, the flag and ROWID are tested before the counter is raised, so they
            // take none of the nine places; the tenth data column onwards is hidden.
            coluna.SetVisible(false);
        } else if (!MesmoNome(campo, QStringLiteral("ROWID")) && ++dados > kColunasDeDados) {
            coluna.SetVisible(false);
        }
    }
    QHeaderView* header = cxGrid1->horizontalHeader();
    // This sets every section at once, so the fixed width of the selection column has to be
    // applied after it.
    header->setSectionResizeMode(ComboBox1->Items().size() > 3 ? QHeaderView::ResizeToContents : QHeaderView::Stretch);
    // The selection box keeps its own narrow width either way.
    if (const ui::GridColumn* selecao = multipla ? cxGrid1->Column(kCampoSelecao) : nullptr) {
        const int section = cxGrid1->Model()->SectionOf(*selecao);
        header->setSectionResizeMode(section, QHeaderView::Fixed);
        header->resizeSection(section, 30);
    }
}

// Nothing is returned when the user cancels or an error was reported; an accepted dialog without
// marked rows gives an empty list instead. Callers can tell the two apart.
std::optional<QStringList> TF_PesquisaGlobal5Report::Open()
{
    // Whatever happens, the next caller starts from the reset values.
    struct Reinicia {
        // Its destructor runs on every way out, after the return value has been built, so closing
        // the query does not disturb the list from Resultado.
        TF_PesquisaGlobal5Report& dialogo;
        ~Reinicia()
        {
            dialogo.parametrosPesquisa = {};
            dialogo.campoAtivo_.clear();
            dialogo.nomeCampoAtivo_.clear();
            dialogo.abrindo_ = false;
            dialogo.Query->Close();
        }
    } reinicia{*this};
    try {
        TParametrosPesquisa& p = parametrosPesquisa;
        pnlMultiplasSelecao->SetVisible(p.utilizaMultiplasSelecao);
        // The name is guessed from the text only when the caller gave none, and is dropped again
        // below if the opened query has no such column.
        const bool ativoNoTexto = p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains(QStringLiteral("ATIVO"));
        if (ativoNoTexto)
            p.nomeCampoAtivo = QStringLiteral("ATIVO");

        Query->Close();
        // As a derived table, the statement lets the search conditions use its result columns,
        // aliases included, without touching its own clauses.
        Query->SQL().Assign({QStringLiteral("SELECT T.*  FROM ("), p.Sql, QStringLiteral(") T "), kMarcadorWhere,
                             kMarcadorOrderBy});
        Query->Open();
        // ATIVO read in the text may be part of another word (INATIVO,
        // DATA_ATIVACAO): without such a column there is no flag to filter by.
        if (ativoNoTexto && !Query->FindField(p.nomeCampoAtivo))
            p.nomeCampoAtivo.clear();
        pnlAtivo->SetVisible(!p.nomeCampoAtivo.isEmpty());
        chkAtivos->SetVisible(!p.EscondeCheckAtivoInativo);
        chkInativos->SetVisible(!p.EscondeCheckAtivoInativo);
        // The flag column is one of the statement's own, so it is safe to compare.
        if (!p.nomeCampoAtivo.isEmpty()) {
            campoAtivo_ = CampoVerificado(*Query, p.nomeCampoAtivo);
            // The form kept in campoAtivo_ goes into SQL; the grid needs the plain field name,
            // found here by comparing the same quoted form.
            for (int i = 0; i < Query->FieldCount(); ++i)
                if (CampoEntreAspas(Query->Fields(i).FieldName()) == campoAtivo_)
                    nomeCampoAtivo_ = Query->Fields(i).FieldName();
        }
        B_Localiza->SetVisible(true);
        Panel1->SetVisible(true);
        Pesquisar1->SetEnabled(true);
        QStringList campos;
        for (int i = 0; i < Query->FieldCount(); ++i) {
            const QString nome = Query->Fields(i).FieldName();
            const bool selecao = p.utilizaMultiplasSelecao && MesmoNome(nome, kCampoSelecao);
            // DefaultField counts from 1 over what remains here. With SEL, CODIGO, NOME and ATIVO
            // as the flag, the list is CODIGO, NOME, and a DefaultField of 2 selects NOME.
            if (!selecao && CampoEntreAspas(nome.toUpper()) != campoAtivo_.toUpper())
                campos << nome;
        }
        ComboBox1->SetItems(campos);
        ComboBox1->SetItemIndex(p.DefaultField - 1);
        CamposOferecidos();
        ComboBox2->SetItemIndex(p.DefaultOperator - 1);
        // Needed again although AfterOpen already did it: at that time the flag column was not
        // known and the field list was not yet filled.
        ArrumaColunas();

        abrindo_ = true;
        if (ShowModal() != ui::mrOk)
            return std::nullopt;
        return Resultado();
    } catch (...) {
        ui::App().HandleException(this, std::current_exception());
        return std::nullopt;
    }
}

QStringList TF_PesquisaGlobal5Report::Resultado()
{
    QStringList valores;
    const auto linhaInteira = [&] {
        for (int i = 0; i < Query->FieldCount(); ++i)
            valores << Query->Fields(i).AsString();
    };
    if (!Query->Active() || Query->IsEmpty())
        return valores;
    if (!parametrosPesquisa.utilizaMultiplasSelecao) {
        linhaInteira();
        return valores;
    }
    // A single row counts as chosen even when unmarked, and comes back with all its fields, not
    // just the result column.
    if (Query->RecordCount() == 1) {
        Query->First();
        linhaInteira();
        return valores;
    }
    const data::Field& selecao = Query->FieldByName(kCampoSelecao);
    // Fields counts from 0, so a ResultField of 1 is the second column: the first data column when
    // SEL leads the statement. Both references follow the current row as the loop moves.
    const data::Field& resultado = Query->Fields(parametrosPesquisa.ResultField);
    for (Query->First(); !Query->Eof(); Query->Next())
        if (selecao.AsInteger() == 1)
            valores << resultado.AsString();
    return valores;
}

// Each showing starts with active rows only. The boxes are set before the search because it reads
// them to build the flag's condition.
void TF_PesquisaGlobal5Report::FormShow()
{
    if (abrindo_ && Word_Search->CanFocus()) {
        Word_Search->SetFocus();
        Word_Search->SelectAll();
    } else if (cxGrid1->CanFocus()) {
        cxGrid1->SetFocus();
    }
    chkAtivos->setChecked(true);
    chkInativos->setChecked(false);
    Pesquisa();
}

// Walks all rows of the current result, asking marca for the new value from the old one. The
// bookmark returns the user to the same row before the controls are enabled, so the grid does not
// follow the walk.
void TF_PesquisaGlobal5Report::MarcaLinhas(const std::function<int(const data::Field& sel)>& marca)
{
    if (!Query->Active() || Query->IsEmpty())
        return;
    data::Field& selecao = Query->FieldByName(kCampoSelecao);
    const data::Bookmark posicao = Query->GetBookmark();
    Query->DisableControls();
    for (Query->First(); !Query->Eof(); Query->Next()) {
        Query->Edit();
        selecao.SetAsInteger(marca(selecao));
        Query->Post();
    }
    Query->GotoBookmark(posicao);
    Query->EnableControls();
}

void TF_PesquisaGlobal5Report::SelecionarTodos()
{
    MarcaLinhas([](const data::Field&) { return 1; });
}

void TF_PesquisaGlobal5Report::DesmarcarTodos()
{
    MarcaLinhas([](const data::Field&) { return 0; });
}

void TF_PesquisaGlobal5Report::InverterSelecao()
{
    // A value other than 0 counts as marked and becomes 0.
    MarcaLinhas([](const data::Field& sel) { return sel.AsInteger() == 0 ? 1 : 0; });
}

// Marks set earlier are kept, so a double click returns them together with this row. The mark is
// posted before OK closes the window and Resultado reads it.
void TF_PesquisaGlobal5Report::MarcaLinhaEEscolhe()
{
    if (!Query->Active() || Query->IsEmpty())
        return;
    if (parametrosPesquisa.utilizaMultiplasSelecao) {
        Query->Edit();
        Query->FieldByName(kCampoSelecao).SetAsInteger(1);
        Query->Post();
    }
    B_OK->Click();
}

} // namespace ne::forms
