/*
 * Builds the browse forms and runs their rights, filter, ordering, printing and Enter handling.
 * The base constructor makes the buttons and the menu entries that click them; each generation
 * then arranges its bar and sets the enabled states at show from the NO_ flags. TF_EntryGrid2
 * works on a query supplied by the derived form: the SQL it has at show is the base for filtering,
 * while the last criteria, ordering and extra condition are kept in strings for the next filter.
 * TF_EntryGrid5 creates its own query and keeps the criteria in a memory table that exists from
 * show to close.
 */
#include "forms/entry_grid.h"

#include "core/data_module.h"

#include "forms/edit_protocol.h"
#include "forms/listagem.h"
#include "forms/single_forms.h"
#include "forms/sql_markers.h"

#include "core/u_vorna_log.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/data/updatesql.h"
#include "platform/report/preview.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"


#include <QHeaderView>

#include <memory>

namespace ne::forms {

namespace {

// Null when the column has no field or its field belongs to a dataset that is not a Query; the
// callers then ignore the click.
data::Query* QueryDaColuna(ui::GridColumn& column)
{
    data::Field* field = column.Field();
    return field ? dynamic_cast<data::Query*>(&field->Owner()) : nullptr;
}

// The filter's values are bound, so a filter that differs from the current
// one only in its values has the same text: it counts as new when a value
// differs from the one the query holds.
bool MesmosValores(const data::Params& atuais, const std::vector<ParametroFiltro>& novos)
{
    // If the query holds 10 and the filter brings 20, the answer is false. A name the query lacks
    // counts as unchanged, because Filtra could not bind it either, and an empty list gives true.
    return std::all_of(novos.begin(), novos.end(), [&](const ParametroFiltro& p) {
        const data::Param* atual = atuais.FindParam(p.nome);
        return !atual || atual->Value() == p.valor;
    });
}

} // namespace

// ------------------------------------------------------------ shared

TF_EntryGridBase::TF_EntryGridBase(QWidget* owner, const QString& name, const QString& hintSair) : Form(owner, name)
{
    SetPosition(ui::FormPosition::ScreenCenter);
    resize(760, 480);
    PopupMenu1 = new ui::PopupMenu(this, QStringLiteral("PopupMenu1"));
    SetPopupMenu(PopupMenu1);
    const BarraFerramentas barra = MontaBarraFerramentas(this);
    Panel_ToolBar = barra.Panel_ToolBar;
    Panel_TopToolBar = barra.Panel_TopToolBar;
    ToolBar1 = barra.ToolBar1;
    Bevel_Panel = barra.Bevel_Panel;

    // No click handler is set here: what New does depends on the derived form, which binds OnClick
    // itself.
    B_Novo = Botao(QStringLiteral("B_Novo"), QStringLiteral("&Novo"), QStringLiteral("Cria um novo registro"));
    B_Altera = Botao(QStringLiteral("B_Altera"), QStringLiteral("&Altera"), QStringLiteral("Altera o registro corrente"));
    B_Altera->OnClick = [this] { B_AlteraClick(); };
    B_Exclui = Botao(QStringLiteral("B_Exclui"), QStringLiteral("&Exclui"), QStringLiteral("Exclui o registro corrente"));
    B_Exclui->OnClick = [this] { B_ExcluiClick(); };
    B_Filtro = new ui::SpeedButton(ToolBar1, QStringLiteral("B_Filtro"), QStringLiteral("&Filtro"),
                                   QStringLiteral("Filtra os dados"));
    B_Filtro->OnClick = [this] { B_FiltroClick(); };
    B_Print = new ui::SpeedButton(ToolBar1, QStringLiteral("B_Print"), QStringLiteral("&Imprime"),
                                  QStringLiteral("Imprime relatório de conferência"));
    B_Print->OnClick = [this] { B_PrintClick(); };
    B_Sair = new ui::SpeedButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), hintSair);
    B_Sair->OnClick = [this] { B_SairClick(); };
    for (ui::Button* button : {B_Novo, B_Altera, B_Exclui, B_Filtro, B_Print, B_Sair}) {
        button->SetFontBold(true);
        button->SetFontColor(QColor(0, 0, 128));
    }

    // The menu entries click the button instead of calling a handler, so a derived form that
    // replaces a button's OnClick changes the menu entry along with it.
    Novo1 = PopupMenu1->AddItem(QStringLiteral("Novo1"), QStringLiteral("&Novo"), QStringLiteral("Ins"),
                                [this] { B_Novo->Click(); });
    Altera1 = PopupMenu1->AddItem(QStringLiteral("Altera1"), QStringLiteral("&Altera"), QStringLiteral("Alt+Enter"),
                                  [this] { B_Altera->Click(); });
    Exclui1 = PopupMenu1->AddItem(QStringLiteral("Exclui1"), QStringLiteral("&Exclui"), QStringLiteral("Ctrl+Del"),
                                  [this] { B_Exclui->Click(); });
    N1 = PopupMenu1->AddSeparator(QStringLiteral("N1"));
    Filtro1 = PopupMenu1->AddItem(QStringLiteral("Filtro1"), QStringLiteral("&Filtro"), QStringLiteral("Ctrl+F"),
                                  [this] { B_Filtro->Click(); });
    Imprime1 = PopupMenu1->AddItem(QStringLiteral("Imprime1"), QStringLiteral("&Imprime"), QStringLiteral("Ctrl+P"),
                                   [this] { B_Print->Click(); });
    N2 = PopupMenu1->AddSeparator(QStringLiteral("N2"));
    Sair1 = PopupMenu1->AddItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QStringLiteral("Alt+F4"),
                                [this] { B_Sair->Click(); });
}

ui::Button* TF_EntryGridBase::Botao(const QString& name, const QString& caption, const QString& hint)
{
    return new ui::SpeedButton(ToolBar1, name, caption, hint);
}

void TF_EntryGridBase::FormCreate()
{
    // The flag belongs to the whole program, not to this form, and FormDestroy leaves it on.
    core::vLogAuditoriaAtivo = true;
}

void TF_EntryGridBase::FormDestroy()
{
    // MainTable is still null when a derived form never supplied its query.
    if (MainTable)
        MainTable->Close();
}

void TF_EntryGridBase::LeDireitosUsuario()
{
    // Lets waiting events, such as the form's painting, be handled before the server read holds up
    // the thread.
    ui::App().ProcessMessages();
    // The result is read in full before it is copied, so a failed read leaves the three flags as
    // they were.
    const Direitos direitos = LeDireitos(this);
    NO_Insert = direitos.NO_Insert;
    NO_Update = direitos.NO_Update;
    NO_Delete = direitos.NO_Delete;
}

// ------------------------------------------------------------ older generation

TF_EntryGrid2::TF_EntryGrid2(QWidget* owner, const QString& name)
    : TF_EntryGridBase(owner, name, QStringLiteral("Fechar a tela"))
{
    // The form has to see keys before the focused control does, or FormKeyPress could not turn
    // Enter into Tab.
    SetKeyPreview(true);
    ToolButton5 = ToolBar1->AddSeparator(QStringLiteral("ToolButton5"));
    ToolButton6 = ToolBar1->AddSeparator(QStringLiteral("ToolButton6"));
    // Dividers after Delete and after Print, as the bar shows them.
    ToolBar1->SortButtons([this](ui::Control* a, ui::Control* b) {
        const auto ordem = [this](ui::Control* c) {
            // The position in this list is the position on the bar: ToolButton5 is 3 and B_Filtro
            // 4, so the divider lands before Filter although it was created after it. A control
            // missing from the list gets -1 and moves to the front.
            const QList<QObject*> sequencia = {B_Novo, B_Altera, B_Exclui, ToolButton5, B_Filtro,
                                               B_Print, ToolButton6, B_Sair};
            return sequencia.indexOf(c->AsObject());
        };
        return ordem(a) < ordem(b);
    });
    // FormShow does not change this, so a derived form that offers printing has to enable the
    // button itself.
    B_Print->SetEnabled(false);
    N3 = PopupMenu1->AddSeparator(QStringLiteral("N3"));
    Permisses1 = PopupMenu1->AddItem(QStringLiteral("Permisses1"), QStringLiteral("Permissões"));
}

void TF_EntryGrid2::FormShow()
{
    // A derived form may have chosen another query to filter. Otherwise MainTable is used, so it
    // must be set before the form is shown.
    if (!MainTableFiltro)
        SetMaintableFiltro(MainTable);
    // Filtra hands this text to the dialog as its starting point, and AtualizaValueFields wraps it
    // to read one row again.
    SQL_INICIAL_Filtro = MainTableFiltro->SQL().Text();
    LeDireitosUsuario();
    B_Novo->SetEnabled(!NO_Insert);
    // Without the update right the edit form opens locked.
    B_Altera->SetCaption(NO_Update ? QStringLiteral("&Visualiza") : QStringLiteral("&Altera"));
    B_Exclui->SetEnabled(!NO_Delete);
    // The menu entries copy the state of their buttons, so these lines must follow the ones that
    // set the buttons.
    Novo1->SetEnabled(B_Novo->Enabled());
    Altera1->SetEnabled(B_Altera->Enabled());
    Exclui1->SetEnabled(B_Exclui->Enabled());
    // Only MainTable is opened here; a separate MainTableFiltro is not.
    MainTable->Open();
}

void TF_EntryGrid2::B_FiltroClick()
{
    // Passing the last extra condition along keeps a condition set by AplicaFiltro in force when
    // the user filters through the dialog.
    Filtra(ULTIMA_CONDICAO_EXTRA, false);
}

void TF_EntryGrid2::AplicaFiltro(const QString& Condicao)
{
    Filtra(Condicao, true);
}

void TF_EntryGrid2::Filtra(const QString& condicaoExtra, bool oculto)
{
    data::Query& query = *MainTableFiltro;
    const QString sqlAntigo = query.SQL().Text();
    auto dialogo = ui::MakeForm<TF_FiltroGlobal>();
    // The dialog gets the text kept at show, not the query's present SQL. The earlier criteria and
    // ordering reach it separately, through the two ULTIMO_ strings.
    dialogo->SQL_MAINTABLE = SQL_INICIAL_Filtro;
    dialogo->MemoWhere->SetText(ULTIMO_CRITERIO_Filtro);
    dialogo->CONDICAO_EXTRA = condicaoExtra;
    dialogo->SetOrderCommaText(ULTIMO_ORDER_BY_Filtro);
    const QString sqlNovo = dialogo->Filtro(query, oculto);
    const std::vector<ParametroFiltro> parametros = std::move(dialogo->ParametersValues);
    const QString criterio = dialogo->MemoWhere->Text();
    const QString ordem = dialogo->OrderCommaText();
    const QString condicao = dialogo->CONDICAO_EXTRA;
    // The dialog is destroyed before the query is touched, so everything needed from it has been
    // copied or moved out above.
    dialogo.reset();

    // An unchanged filter returns without a new read and leaves the remembered strings alone. If
    // only a bound value goes from 10 to 20, the texts match but MesmosValores is false, so the
    // query is reopened.
    if (sqlNovo.toLower() == sqlAntigo.toLower() && MesmosValores(query.GetParams(), parametros))
        return;
    ULTIMO_CRITERIO_Filtro = criterio;
    ULTIMO_ORDER_BY_Filtro = ordem;
    // Only a run without the dialog may replace the program's extra condition.
    if (oculto)
        ULTIMA_CONDICAO_EXTRA = condicao;
    ui::WaitCursor wait;
    query.Close();
    query.SQL().SetText(sqlNovo);
    // Values are bound after the new text is set, since that text decides which parameters exist.
    // A name the query does not know is skipped.
    for (const ParametroFiltro& p : parametros)
        if (data::Param* param = query.GetParams().FindParam(p.nome)) {
            param->SetDataType(p.tipo);
            param->SetValue(p.valor);
        }
    query.Open();
}

void TF_EntryGrid2::OnCliqueTitulo(ui::GridColumn& Column)
{
    if (data::Query* query = QueryDaColuna(Column))
        LembraOrdem(*query, OrdenaPorMarcador(*query, Column.FieldName(), true));
}

void TF_EntryGrid2::LembraOrdem(data::Query& query, const QString& campo)
{
    // Ordering any other query on the form must not alter the ordering the next filter starts
    // from.
    if (&query == MainTableFiltro)
        ULTIMO_ORDER_BY_Filtro = campo;
}

void CliqueTituloGrid(ui::DBGrid*, ui::GridColumn& Column)
{
    data::Query* query = QueryDaColuna(Column);
    if (!query)
        return;
    const QString campo = OrdenaPorMarcador(*query, Column.FieldName(), false);
    // The browse form is found as the query's direct QObject parent. A query with another parent
    // is still ordered, but the ordering is not remembered.
    if (auto* browse = dynamic_cast<TF_EntryGrid2*>(query->parent()))
        browse->LembraOrdem(*query, campo);
}

void TF_EntryGrid2::AtualizaValueFields(const QString& pChaveUnica)
{
    // A column name cannot be a bound parameter, so it goes into the SQL as CampoVerificado
    // returns it. Only the key's value is bound.
    const QString chave = CampoVerificado(*MainTable, pChaveUnica);
    auto query = std::make_unique<data::Query>();
    query->SetDatabaseName(core::AliasBanco());
    data::UpdateSql* update = MainTable->UpdateObject();
    const QStringList modifyAntigo = update ? update->ModifySQL() : QStringList();
    // The destructor puts the update statement back on every way out, the early return and
    // exceptions included. It holds a reference to `modifyAntigo`, which is declared earlier and
    // therefore outlives it.
    struct Restaura {
        data::UpdateSql* update;
        const QStringList& modify;
        ~Restaura()
        {
            if (update)
                update->SetModifySQL(modify);
        }
    } restaura{update, modifyAntigo};

    // For a key field ID this gives SELECT * FROM ( base ) WHERE ID = :pChaveUnica, so the base
    // text needs no parsing. The line break before the closing bracket keeps it clear of a "--"
    // comment at the end of the base.
    query->SQL().Assign({QStringLiteral("SELECT * FROM ( ") + SQL_INICIAL_Filtro + QStringLiteral("\n )"),
                         QStringLiteral(" WHERE ") + chave + QStringLiteral(" = :pChaveUnica")});
    data::Params& params = query->GetParams();
    // The base text brings its own parameters along. They take the type and value they have in
    // MainTable, while the key comes from the current row.
    for (int i = 0; i < params.Count(); ++i) {
        data::Param& param = params[i];
        if (param.Name().compare(QStringLiteral("pChaveUnica"), Qt::CaseInsensitive) == 0) {
            const data::Field& campo = MainTable->FieldByName(pChaveUnica);
            param.SetDataType(campo.DataType());
            param.SetValue(campo.Value());
        } else if (const data::Param* original = MainTable->GetParams().FindParam(param.Name())) {
            param.SetDataType(original->DataType());
            param.SetValue(original->Value());
        }
    }
    query->Open();
    // The row is gone from the server or no longer meets the base query, so the one on screen
    // stays as it is.
    if (query->IsEmpty())
        return;
    // The row takes the server's values without writing to the server.
    if (update)
        update->SetModifySQL({QStringLiteral("UPDATE DUAL SET DUMMY = DUMMY")});
    // The statement has to be swapped before this edit is applied: what then runs sets a column of
    // DUAL to itself, and the real table is left alone.
    MainTable->Edit();
    // Fields are paired by position, not by name, so both queries must list their columns in the
    // same order. With 12 fields against 10, only the first 10 are copied.
    for (int i = 0; i < query->FieldCount() && i < MainTable->FieldCount(); ++i)
        MainTable->Fields(i).SetValue(query->Fields(i).Value());
    MainTable->Post();
    // Applied and committed at once, while the substitute statement is in place. Left in the
    // cache, the row would go out with the real statement at the next save.
    if (MainTable->CachedUpdates()) {
        MainTable->ApplyUpdates();
        MainTable->CommitUpdates();
    }
}

void TF_EntryGrid2::B_PrintClick()
{
    const QString titulo = QStringLiteral("Listagem ") + Caption();
    if (Grid) {
        TF_Listagem listagem;
        listagem.CriaRelatorio(*Grid);
        listagem.TitleLabel().SetCaption(titulo);
        report::Preview(listagem);
    } else if (cxGridTV || cxGridBandTV) {
        // The listing is a local object, so it lasts only until Preview returns. With no grid set,
        // neither branch runs and the click does nothing.
        TF_Listagem5 listagem;
        if (cxGridTV)
            listagem.CriaRelatorio(*cxGridTV, TF_Listagem5::TipoGrade::TabelaView);
        else
            listagem.CriaRelatorio(*cxGridBandTV);
        listagem.TitleLabel().SetCaption(titulo);
        report::Preview(listagem);
    }
}

// The empty list means that no kind of control keeps Enter for itself, and there is no move
// between grid columns first.
void TF_EntryGrid2::FormKeyPress(QChar& key)
{
    // Whatever control has the focus, a grid too.
    if (key == u'\r' && EnterComoTab(*this, {}))
        key = QChar();
}

// ------------------------------------------------------------ newer generation

TF_EntryGrid5::TF_EntryGrid5(QWidget* owner, const QString& name)
    : TF_EntryGridBase(owner, name, QStringLiteral("Fechar a janela"))
{
    MainTable = new data::Query(this);
    MainTable->setObjectName(QStringLiteral("MainTable"));
    MainTable->SetDatabaseName(core::AliasBanco());
    // Posted changes wait in the cache until ApplyUpdates sends them through UPD_MainTable's
    // statements.
    MainTable->SetCachedUpdates(true);
    UPD_MainTable = new data::UpdateSql(this);
    UPD_MainTable->setObjectName(QStringLiteral("UPD_MainTable"));
    MainTable->SetUpdateObject(UPD_MainTable);
    DS_MainTable = new data::DataSource(this);
    DS_MainTable->SetDataSet(MainTable);
    // These are the events after which the table may have gained its first row or lost its last,
    // which is what the buttons depend on. A derived form that assigns one of them replaces this
    // handler and has to call Ativa_Desativa_Botoes itself.
    for (data::DataSet::Event* event : {&MainTable->AfterOpen, &MainTable->AfterPost, &MainTable->AfterDelete})
        *event = [this](data::DataSet&) { Ativa_Desativa_Botoes(); };

    Q_Criterio_Filtro2 = new data::MemTable(this);
    Q_Criterio_Filtro2->setObjectName(QStringLiteral("Q_Criterio_Filtro2"));
    // This only defines the columns; the table cannot hold criteria until FormShow creates its
    // dataset.
    TF_FiltroGlobal2::CriaColunas(*Q_Criterio_Filtro2);

    B_Localiza = new ui::SpeedButton(ToolBar1, QStringLiteral("B_Localiza"), QStringLiteral("&Localiza"),
                                     QStringLiteral("Localiza um registro"));
    B_Localiza->OnClick = [this] { B_LocalizaClick(); };
    B_Pesquisa_Principal = new ui::SpeedButton(ToolBar1, QStringLiteral("B_Pesquisa_Principal"),
                                               QStringLiteral("&Pesquisa"));
    // Hidden and without a click handler, yet it has its place in the order below. A derived form
    // that wants it shows it and binds OnClick.
    B_Pesquisa_Principal->SetVisible(false);
    auto* separador1 = ToolBar1->AddSeparator(QStringLiteral("ToolButton5"));
    auto* separador2 = ToolBar1->AddSeparator(QStringLiteral("ToolButton6"));
    ToolBar1->SortButtons([=, this](ui::Control* a, ui::Control* b) {
        const auto ordem = [=, this](ui::Control* c) {
            const QList<QObject*> sequencia = {B_Novo,   B_Altera, B_Exclui,   separador1, B_Localiza,
                                               B_Pesquisa_Principal, B_Filtro, B_Print, separador2, B_Sair};
            return sequencia.indexOf(c->AsObject());
        };
        return ordem(a) < ordem(b);
    });

    siLang_F_EntryGrid5 = new ui::TranslationTable(this, QStringLiteral("siLang_F_EntryGrid5"));
    ui::TranslationTable& t = *siLang_F_EntryGrid5;
    t.Add(QStringLiteral("IDS_0"), QStringLiteral("Listagem "), QStringLiteral("Listado"), QStringLiteral("Report"));
    // Each name becomes a key ending in ".Caption": B_Novo and Novo1 give "B_Novo.Caption" and
    // "Novo1.Caption" with the same three texts, which keeps a button and its menu entry alike.
    const auto traduz = [&t](std::initializer_list<const char*> nomes, const char* pt, const char* es, const char* en) {
        for (const char* nome : nomes)
            t.Add(QString::fromLatin1(nome) + QStringLiteral(".Caption"), QString::fromUtf8(pt), QString::fromUtf8(es),
                  QString::fromUtf8(en));
    };
    traduz({"B_Novo", "Novo1"}, "&Novo", "&Nuevo", "&New");
    traduz({"B_Sair", "Sair1"}, "&Sair", "&Salir", "E&xit");
    traduz({"B_Altera", "Altera1"}, "&Altera", "&Edita", "&Edit");
    traduz({"B_Exclui", "Exclui1"}, "&Exclui", "&Borra", "&Delete");
    traduz({"B_Localiza"}, "&Localiza", "En&contra", "&Find");
    traduz({"B_Filtro", "Filtro1"}, "&Filtro", "&Filtro", "&Filter");
    traduz({"B_Print", "Imprime1"}, "&Imprime", "&Imprime", "&Print");
    SetTranslations(siLang_F_EntryGrid5);
}

void TF_EntryGrid5::FormShow()
{
    Q_Criterio_Filtro2->CreateDataSet();
    // The rights must be known before the table opens, because AfterOpen already sets the buttons
    // from them.
    LeDireitosUsuario();
    MainTable->Open();
    // Covers a table that was already open, for which AfterOpen does not fire again.
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::FormClose(ui::CloseAction&)
{
    Q_Criterio_Filtro2->Close();
}

void TF_EntryGrid5::Ativa_Desativa_Botoes()
{
    B_Novo->SetEnabled(!NO_Insert);
    // Active is tested first, so a closed table counts as having no record. When it is open but
    // empty and no right is denied, New is enabled while Alter, Print and Delete are not.
    const bool temRegistro = MainTable->Active() && !MainTable->IsEmpty();
    // A button the derived form has hidden keeps the enabled state it was given. Its menu entry
    // still copies that state below.
    if (B_Altera->Visible())
        B_Altera->SetEnabled(temRegistro);
    if (B_Print->Visible())
        B_Print->SetEnabled(temRegistro);
    if (B_Exclui->Visible())
        B_Exclui->SetEnabled(temRegistro && !NO_Delete);
    Novo1->SetEnabled(B_Novo->Enabled());
    Altera1->SetEnabled(B_Altera->Enabled());
    Exclui1->SetEnabled(B_Exclui->Enabled());
    Imprime1->SetEnabled(B_Print->Enabled());
}

void TF_EntryGrid5::B_FiltroClick()
{
    auto dialogo = ui::MakeForm<TF_FiltroGlobal2>(this);
    // The dialog works on a copy of the kept criteria. They are replaced only after OK, so a
    // cancelled dialog leaves them as they were.
    TF_FiltroGlobal2::CopiaCriterios(*Q_Criterio_Filtro2, *dialogo->Q_Criterio);
    dialogo->Filtro(*MainTable);
    if (dialogo->OK)
        TF_FiltroGlobal2::CopiaCriterios(*dialogo->Q_Criterio, *Q_Criterio_Filtro2);
}

void TF_EntryGrid5::B_PrintClick()
{
    TF_Listagem5 listagem;
    if (Grid)
        listagem.CriaRelatorio(*Grid);
    else if (cxGridTV)
        listagem.CriaRelatorio(*cxGridTV, TF_Listagem5::TipoGrade::TabelaView);
    else if (cxGridBandTV)
        listagem.CriaRelatorio(*cxGridBandTV);
    else
        return;
    // With the Portuguese texts, a form captioned Bancos prints under the title "Listagem Bancos".
    listagem.TitleLabel().SetCaption(siLang_F_EntryGrid5->Text(QStringLiteral("IDS_0")) + Caption());
    report::Preview(listagem);
}

void TF_EntryGrid5::CliqueTitulo(ui::GridColumn& Column)
{
    if (data::Query* query = QueryDaColuna(Column))
        OrdenaPorLinhas(*query, Column.FieldName(), MarcadorWhere::SeAusente);
}

void TF_EntryGrid5::CliqueTituloCxGrid(ui::DBGrid& View, ui::GridColumn& Column)
{
    auto* view = findChild<ui::DBGrid*>(View.objectName());
    // Each step gives null when the one before found nothing, so the single test of `query` also
    // proves that `view` is valid for the rest of the method.
    data::DataSource* fonte = view ? view->DataSource() : nullptr;
    auto* query = fonte ? dynamic_cast<data::Query*>(fonte->GetDataSet()) : nullptr;
    if (!query)
        return;
    // Ascending now: the last click ordered by this column and its line ends the SQL.
    const QStringList& linhas = query->SQL().Lines();
    // A first click on a column orders it ASC; the second finds that line and gives DESC; the
    // third finds DESC, fails the test and gives ASC again. Another column starts with ASC too.
    const bool ascendente = !linhas.isEmpty() && linhas.back().trimmed() == QStringLiteral("ORDER BY ") +
                                                                               CampoEntreAspas(Column.FieldName()) +
                                                                               QStringLiteral(" ASC");
    // `linhas` refers to the query's own lines, so the direction had to be worked out before this
    // call rewrites them.
    OrdenaPorLinhas(*query, Column.FieldName(), MarcadorWhere::SeAusente,
                    ascendente ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    QHeaderView* titulos = view->horizontalHeader();
    titulos->setSortIndicatorShown(true);
    // `ascendente` describes the order before the click, so the arrow takes the opposite
    // direction.
    titulos->setSortIndicator(view->Model()->SectionOf(Column), ascendente ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TF_EntryGrid5::FormKeyPress(QChar& key)
{
    // Other keys pass through untouched. For Enter, a column move in the grid stops the test
    // below, so one key press never also moves the focus.
    if (key != u'\r')
        return;
    // In the grid Enter goes to the next column; the key never reaches the grid.
    if (ProximaColunaDaGrade(*this) || EnterComoTab(*this, {}))
        key = QChar();
}

} // namespace ne::forms
