/*
 * Two filter dialogs narrow a browse query. TF_FiltroGlobal takes a free-text criterion and a list
 * of sort fields, wraps the browse SQL as a subquery, tries the result on Query1 and returns the
 * new SQL, leaving in ParametersValues the values the caller has to set. TF_FiltroGlobal2 takes
 * criteria as rows of an in-memory table, turns them into a marked WHERE block with bound values,
 * and rewrites and reopens the browse query itself. In both, Filtro is the entry point: it loads
 * the fields of the given query, and the other methods work on that state. The marker lines in the
 * SQL let a later run of the second dialog find and replace its own WHERE block while keeping the
 * sort.
 */
#include "forms/filtro_global.h"

#include "core/data_module.h"

#include "forms/sql_markers.h"

#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

#include <QDate>
#include <QFontMetrics>
#include <QEvent>
#include <QHeaderView>

#include <algorithm>

namespace ne::forms {

namespace {

// The names of a list of one column.
QStringList Itens(const ui::ListView& list)
{
    QStringList itens;
    for (int i = 0; i < list.ItemCount(); ++i)
        itens << list.ItemText(i, 0);
    return itens;
}

ui::ListView* ListaDeCampos(QWidget* parent, const QString& name, int left, int top, int width, int height)
{
    auto* list = new ui::ListView(parent, name);
    list->AddColumn(QString(), width - 4);
    list->header()->hide();
    list->SetBounds(left, top, width, height);
    return list;
}

// Comma text in the manner of a classic string list: entries holding a blank,
// a comma or a double quote are written between double quotes (quotes doubled).
QString CommaText(const QStringList& entries)
{
    // `NOME desc` and `CIDADE` become `"NOME desc",CIDADE`. An empty entry is written as nothing
    // between commas, and FromCommaText drops it on the way back.
    QStringList parts;
    for (const QString& entry : entries) {
        if (entry.contains(u' ') || entry.contains(u',') || entry.contains(u'"'))
            parts << u'"' + QString(entry).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
        else
            parts << entry;
    }
    return parts.join(u',');
}

QStringList FromCommaText(const QString& text)
{
    // Outside quotes only a comma ends an entry, so `NOME desc,CIDADE` and `"NOME desc",CIDADE`
    // both give two entries. Entries are trimmed and blank ones are left out.
    QStringList entries;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        QString entry;
        if (text[i] == u'"') {
            for (++i; i < n; ++i) {
                if (text[i] == u'"') {
                    // Two quotes in a row stand for one quote inside the entry; a single one
                    // closes it. With no closing quote the entry runs to the end of the text.
                    if (i + 1 < n && text[i + 1] == u'"') {
                        entry += u'"';
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    entry += text[i];
                }
            }
            // Whatever stands between the closing quote and the next comma is skipped.
            while (i < n && text[i] != u',')
                ++i;
        } else {
            while (i < n && text[i] != u',')
                entry += text[i++];
        }
        ++i;  // the comma
        if (!entry.trimmed().isEmpty())
            entries << entry.trimmed();
    }
    return entries;
}

bool EhDesc(const QString& entry)
{
    // The leading blank is part of the test, so a field named just `DESC` is not taken for a
    // descending entry.
    return entry.endsWith(QStringLiteral(" desc"), Qt::CaseInsensitive);
}

QString SemDesc(const QString& entry)
{
    // The 5 is the length of ` desc`: `NOME desc` has 9 characters, of which the first 4 are kept.
    return EhDesc(entry) ? entry.left(entry.size() - 5).trimmed() : entry;
}

// Runs `acao` when the user presses the mouse on the control.
void AoClicar(ui::Control& control, std::function<void()> acao)
{
    // The filter object is a child of the watched widget, so Qt deletes the two together and
    // nobody has to keep a pointer to it.
    class Filtro : public QObject {
    public:
        Filtro(QObject* parent, std::function<void()> acao) : QObject(parent), acao_(std::move(acao)) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonPress)
                acao_();
            // False lets the press go on to the control, so the action has already run by the time
            // the control handles the click.
            return false;
        }

    private:
        std::function<void()> acao_;
    };
    control.Widget()->installEventFilter(new Filtro(control.Widget(), std::move(acao)));
}

// A value box the user may type into, or one that shows the no-entry cursor.
void LiberaValor(ui::DBEdit& valor, bool editavel)
{
    valor.SetReadOnly(!editavel);
    valor.setCursor(editavel ? Qt::IBeamCursor : Qt::ForbiddenCursor);
}

void CopiaParametros(const data::Params& origem, data::Params& destino)
{
    // Matching goes by name, and a parameter that the target lacks is skipped. This matters when
    // the SQL was rewritten and some of the old parameters are no longer in it.
    for (int i = 0; i < origem.Count(); ++i)
        if (data::Param* param = destino.FindParam(origem[i].Name())) {
            param->SetDataType(origem[i].DataType());
            param->SetValue(origem[i].Value());
        }
}

} // namespace

// ------------------------------------------------------------ TF_FiltroGlobal

TF_FiltroGlobal::TF_FiltroGlobal(QWidget* owner, const QString& name) : TFilter(owner, name)
{
    SetCaption(QStringLiteral("Filtro"));
    SetBorderStyle(ui::FormBorderStyle::Dialog);
    resize(560, 400);
    PageControl1 = new ui::PageControl(this, QStringLiteral("PageControl1"));
    PageControl1->SetAlign(ui::Align::Client);
    TabSheet1 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet1"), QStringLiteral("Critério de Seleção"));
    TabSheet2 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet2"), QStringLiteral("Classificação"));

    new ui::Label(TabSheet1, QStringLiteral("Label1"), QStringLiteral("Campos disponíveis"));
    ListFieldWhere = ListaDeCampos(TabSheet1, QStringLiteral("ListFieldWhere"), 8, 24, 160, 300);
    auto* label2 = new ui::Label(TabSheet1, QStringLiteral("Label2"), QStringLiteral("Critério"));
    label2->SetBounds(176, 4, 200, 18);
    MemoWhere = new ui::Memo(TabSheet1, QStringLiteral("MemoWhere"));
    MemoWhere->SetBounds(176, 24, 360, 170);
    GroupBox1 = new ui::GroupBox(TabSheet1, QStringLiteral("GroupBox1"), QStringLiteral("Operadores"));
    GroupBox1->SetBounds(176, 200, 360, 96);
    struct Botao {
        const char* nome;
        const char* caption;
        const char* hint;
        std::function<void()> acao;
    };
    const std::vector<Botao> botoes = {
        {"SpeedButton3", "=", "Igual", [this] { Expressao(QStringLiteral("Valor igual a"), QStringLiteral("=")); }},
        {"SpeedButton6", "<>", "Diferente", [this] { Expressao(QStringLiteral("Diferente de"), QStringLiteral("<>")); }},
        {"SpeedButton14", "<", "Menor", [this] { Expressao(QStringLiteral("Menor que"), QStringLiteral("<")); }},
        {"SpeedButton16", ">", "Maior", [this] { Expressao(QStringLiteral("Maior que"), QStringLiteral(">")); }},
        {"SpeedButton13", "<=", "Menor ou Igual",
         [this] { Expressao(QStringLiteral("Menor ou igual a"), QStringLiteral("<=")); }},
        {"SpeedButton15", ">=", "Maior ou Igual",
         [this] { Expressao(QStringLiteral("Maior ou igual a"), QStringLiteral(">=")); }},
        {"SpeedButton7", "Iniciado por", "", [this] { ExpressaoLike(1); }},
        {"SpeedButton11", "Contendo", "", [this] { ExpressaoLike(2); }},
        {"SpeedButton10", "Finalizado por", "", [this] { ExpressaoLike(3); }},
        {"SpeedButton12", "Período", "", [this] { Periodo(); }},
        {"SpeedButton9", "E", "", [this] { Acrescenta(QStringLiteral(" AND ")); }},
        {"SpeedButton8", "OU", "", [this] { Acrescenta(QStringLiteral(" OR ")); }},
        {"SpeedButton4", "(", "Abre Parênteses", [this] { Acrescenta(QStringLiteral(" ( ")); }},
        {"SpeedButton5", ")", "Fecha Parênteses", [this] { Acrescenta(QStringLiteral(" ) ")); }},
    };
    // Buttons run from left to right inside the 360 wide group box. One that would pass x = 354
    // starts a new row 26 lower. With a width of 38, the first button takes 6 to 44 and the next
    // starts at 46.
    int x = 6, y = 18;
    for (const Botao& b : botoes) {
        // Captions and hints hold accented letters, as in `Período`, and so are read as UTF-8; the
        // object names are plain ASCII.
        auto* button = new ui::SpeedButton(GroupBox1, QString::fromLatin1(b.nome), QString::fromUtf8(b.caption),
                                           QString::fromUtf8(b.hint));
        // Wide enough for its caption in the font the system gives.
        const QString caption = QString::fromUtf8(b.caption);
        // Captions of one or two characters start from 38 and longer ones from 82. The measured
        // text plus 16 wins when it is larger.
        const int width =
            std::max(caption.size() > 2 ? 82 : 38, button->fontMetrics().horizontalAdvance(caption) + 16);
        if (x + width > 354) {
            x = 6;
            y += 26;
        }
        button->SetBounds(x, y, width, 24);
        x += width + 2;
        // The action is copied into the button, so it outlives the local list, which ends with the
        // constructor.
        button->OnClick = b.acao;
    }
    SpeedButton1 = new ui::SpeedButton(TabSheet1, QStringLiteral("SpeedButton1"), QStringLiteral("&Limpar"));
    SpeedButton1->SetBounds(176, 302, 80, 24);
    SpeedButton1->OnClick = [this] { MemoWhere->Clear(); };
    SpeedButton2 = new ui::SpeedButton(TabSheet1, QStringLiteral("SpeedButton2"), QStringLiteral("&Restaurar"));
    SpeedButton2->SetBounds(260, 302, 80, 24);
    // StrWhere is the text the memo held when Filtro was last called, so this undoes what was
    // edited since the dialog opened.
    SpeedButton2->OnClick = [this] { MemoWhere->SetText(StrWhere); };

    new ui::Label(TabSheet2, QStringLiteral("Label3"), QStringLiteral("Campos disponíveis"));
    ListFieldOrder = ListaDeCampos(TabSheet2, QStringLiteral("ListFieldOrder"), 8, 24, 200, 270);
    auto* label4 = new ui::Label(TabSheet2, QStringLiteral("Label4"), QStringLiteral("Classificar por"));
    label4->SetBounds(330, 4, 200, 18);
    ListFieldOrderSelect = ListaDeCampos(TabSheet2, QStringLiteral("ListFieldOrderSelect"), 330, 24, 200, 270);
    B_adiciona = new ui::Button(TabSheet2, QStringLiteral("B_adiciona"), QStringLiteral("&Adiciona >>"));
    B_adiciona->SetBounds(216, 80, 106, 26);
    B_adiciona->OnClick = [this] { B_adicionaClick(); };
    B_Remove = new ui::Button(TabSheet2, QStringLiteral("B_Remove"), QStringLiteral("<< &Remove"));
    B_Remove->SetBounds(216, 112, 106, 26);
    B_Remove->OnClick = [this] { B_RemoveClick(); };
    ckDesc = new ui::CheckBox(TabSheet2, QStringLiteral("ckDesc"), QStringLiteral("Decrescente"));
    ckDesc->SetBounds(216, 150, 106, 22);
    // A double click goes through the button, so both ways of moving a field share one handler.
    QObject::connect(ListFieldOrder, &QTreeWidget::itemDoubleClicked, this, [this] { B_adiciona->Click(); });
    QObject::connect(ListFieldOrderSelect, &QTreeWidget::itemDoubleClicked, this, [this] { B_Remove->Click(); });

    Query1 = new data::Query(this);
    Query1->setObjectName(QStringLiteral("Query1"));
    // Query1 only serves B_OKClick, which runs the finished SQL on it before handing that SQL to
    // the caller.
    Query1->SetDatabaseName(core::AliasBanco());
}

QString TF_FiltroGlobal::OrderCommaText() const
{
    // The ` desc` suffix travels with each entry, so this text is enough for SetOrderCommaText to
    // rebuild both the order and the direction.
    return CommaText(Itens(*ListFieldOrderSelect));
}

void TF_FiltroGlobal::SetOrderCommaText(const QString& text)
{
    // Only the chosen list changes here. Filtro is what takes these fields out of the available
    // list, so a saved order has to be set before calling it.
    ListFieldOrderSelect->Clear();
    for (const QString& entry : FromCommaText(text))
        ListFieldOrderSelect->AddItem({entry});
}

// Returns the SQL the browse should run: the new command when accepted, or the current SQL of
// MainTable when the user cancels. SQL_MAINTABLE must already hold the browse SQL, since the new
// command is built around it and not around the text of MainTable. With Oculto no window opens and
// the criterion and sort already in the form are applied.
QString TF_FiltroGlobal::Filtro(data::Query& MainTable, bool Oculto)
{
    // The pointer is kept for the button handlers. B_OKClick uses it without a null test, so it
    // must not run before Filtro, and the query has to outlive the dialog's work.
    MTable = &MainTable;
    // The list starts over with the query's own parameters. B_OKClick adds those of the criterion
    // after them.
    ParametersValues.clear();
    const data::Params& params = MainTable.GetParams();
    for (int i = 0; i < params.Count(); ++i)
        ParametersValues.push_back({params[i].Value(), params[i].Name(), params[i].DataType()});

    // The chosen sort fields stay from one call to the next, so they must not be offered again on
    // the available side. The comparison drops ` desc` and ignores case: `nome desc` hides `NOME`.
    const QStringList escolhidos = Itens(*ListFieldOrderSelect);
    ListFieldWhere->Clear();
    ListFieldOrder->Clear();
    for (int i = 0; i < MainTable.FieldCount(); ++i) {
        const QString nome = MainTable.Fields(i).FieldName();
        ListFieldWhere->AddItem({nome});
        const bool escolhido = std::any_of(escolhidos.begin(), escolhidos.end(), [&](const QString& e) {
            return SemDesc(e).compare(nome, Qt::CaseInsensitive) == 0;
        });
        if (!escolhido)
            ListFieldOrder->AddItem({nome});
    }
    ListFieldWhere->sortItems(0, Qt::AscendingOrder);
    ListFieldOrder->sortItems(0, Qt::AscendingOrder);
    StrWhere = MemoWhere->Text();

    if (Oculto) {
        // A refused filter leaves B_OKClick through Abort, so the return below is reached only
        // with a tested command.
        B_OKClick();
        return ResultCommand;
    }
    return ShowModal() == ui::mrOk ? ResultCommand : MainTable.SQL().Text();
}

// Builds the condition and the sort, tries them on Query1, and only then publishes the criterion's
// values and closes the dialog with mrOk. A failure shows a message and aborts, which keeps the
// dialog from being accepted.
void TF_FiltroGlobal::B_OKClick()
{
    const QString memo = MemoWhere->Text().trimmed();
    const QString extra = CONDICAO_EXTRA.trimmed();
    // Ends in Abort and so does not return. The code after each call relies on that: it would
    // otherwise go on with a half-built condition or an SQL text the database refused.
    const auto falha = [](const QString& motivo) {
        ui::MessageDlg(QStringLiteral("Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r") +
                           motivo,
                       ui::mtError, ui::mbOK);
        Abort();
    };

    // A new collection for each attempt, so values bound by a refused criterion do not stay behind
    // for the next one.
    valores_ = ValoresCriterio(SQL_MAINTABLE);
    QString condicao;
    QString ordem;
    try {
        // Each is one expression, so neither can reach out of its parentheses.
        const QString criterio = memo.isEmpty() ? QString() : ParametrizaCriterio(memo, *MTable, valores_);
        const QString condicaoExtra = extra.isEmpty() ? QString() : ParametrizaCriterio(extra, *MTable, valores_);
        // The parentheses keep the two parts whole. With the criterion `A OR B` and the extra
        // condition `C` the result is `(A OR B) AND (C)`; without them AND would bind first and C
        // would restrict only B.
        if (!criterio.isEmpty() && !condicaoExtra.isEmpty())
            condicao = u'(' + criterio + QStringLiteral(") AND (") + condicaoExtra + u')';
        else if (!criterio.isEmpty())
            condicao = u'(' + criterio + u')';
        else if (!condicaoExtra.isEmpty())
            condicao = u'(' + condicaoExtra + u')';
        // The suffix comes off before the name is checked against the query's fields, and goes
        // back on after. The order of the list is the order of the sort keys.
        QStringList partes;
        for (const QString& entry : Itens(*ListFieldOrderSelect))
            partes << CampoVerificado(*MTable, SemDesc(entry)) + (EhDesc(entry) ? QStringLiteral(" desc") : QString());
        ordem = partes.join(QStringLiteral(", "));
    } catch (const CriterioInvalido& error) {
        falha(QString::fromUtf8(error.what()));
    }

    // Line breaks keep a comment at the end of the browse SQL from hiding the rest.
    const QString base = QStringLiteral("SELECT * FROM ( ") + SQL_MAINTABLE + QStringLiteral("\n) X");
    // The sort starts on a line of its own, with the marker and the ORDER BY together, because
    // SeparaFiltroAnterior cuts the SQL by whole lines.
    const QString ordenacao =
        ordem.isEmpty() ? QString() : u'\n' + kMarcadorOrderBy + QStringLiteral(" order by ") + ordem;
    // The same statement as ResultCommand, except for a condition that no row meets: the database
    // checks names, types and syntax without returning data. As the condition is already in
    // parentheses, `and 1 = 0` applies to all of it, even with an OR inside.
    const QString teste =
        base + (condicao.isEmpty() ? QStringLiteral(" where 1 = 0") : QStringLiteral(" where ") + condicao +
                                                                          QStringLiteral(" and 1 = 0")) +
        ordenacao;
    ResultCommand = base + (condicao.isEmpty() ? QString() : QStringLiteral(" where ") + condicao) + ordenacao;

    Query1->Close();
    Query1->SQL().SetText(teste);
    // The browse SQL stands whole inside the tested one, so its own parameters show up again and
    // need their values before Open.
    for (const ParametroFiltro& p : ParametersValues)
        if (data::Param* param = Query1->GetParams().FindParam(p.nome)) {
            param->SetValue(p.valor);
            param->SetDataType(p.tipo);
        }
    valores_.AplicaEm(*Query1);
    try {
        Query1->Open();
        Query1->Close();
    } catch (const EAbort&) {
        // An abort passes through unchanged; the handler below would show it to the user as a
        // database error.
        throw;
    } catch (const std::exception& error) {
        // Closed before reporting, since falha does not come back.
        Query1->Close();
        falha(QString::fromUtf8(error.what()));
    }
    // The caller sets the criterion's values as it sets the query's own.
    for (const ValoresCriterio::Valor& v : valores_.Valores()) {
        // The type is read from what the value holds: a QDateTime gives a date-time, a double
        // gives a float, and the rest go as text. This loop runs only after a successful test, so
        // a refused attempt adds nothing to ParametersValues and a retry makes no duplicates.
        const data::FieldType tipo = v.valor.typeId() == QMetaType::QDateTime ? data::ftDateTime
                                     : v.valor.typeId() == QMetaType::Double  ? data::ftFloat
                                                                              : data::ftString;
        ParametersValues.push_back({v.valor, v.nome, tipo});
    }
    // Ends the ShowModal in Filtro, which returns ResultCommand only for mrOk.
    SetModalResult(ui::mrOk);
}

QString TF_FiltroGlobal::CampoSelecionado() const
{
    const int row = ListFieldWhere->SelectedIndex();
    // An empty name means no row is selected, and callers test for it before building a condition.
    return row < 0 ? QString() : ListFieldWhere->ItemText(row, 0);
}

void TF_FiltroGlobal::Acrescenta(const QString& texto)
{
    // Text goes to the end of the memo, wherever the cursor is. No connector is added, so the user
    // has to press E or OU between two conditions.
    MemoWhere->SetText(MemoWhere->Text() + texto);
}

// Writes a typed value as an SQL literal suited to the field's class. For a string field `D'Agua`
// becomes `'D''Agua'`; for a date field the value becomes a TO_DATE call, or a message and an
// abort if it cannot be read as a date. With another class, or a field that is not found, the text
// is returned as typed.
QString TF_FiltroGlobal::TextoNoCriterio(const QString& campo, const QString& valor) const
{
    const data::Field* field = MTable ? MTable->FindField(campo) : nullptr;
    const QString classe = field ? field->ClassName() : QString();
    if (classe == QStringLiteral("TStringField"))
        return u'\'' + QString(valor).replace(QStringLiteral("'"), QStringLiteral("''")) + u'\'';
    if (classe == QStringLiteral("TDateTimeField")) {
        const QDate data = QDate::fromString(valor.trimmed(), QStringLiteral("dd/MM/yyyy"));
        if (!data.isValid()) {
            ui::MessageDlg(QStringLiteral("Data Inválida!\n\rEstilo válido : DD/MM/AAAA"), ui::mtError, ui::mbOK);
            Abort();
        }
        return QStringLiteral("TO_DATE('") + data.toString(QStringLiteral("dd/MM/yyyy")) +
               QStringLiteral("', 'DD-MM-YYYY')");
    }
    return valor;
}

void TF_FiltroGlobal::Expressao(const QString& titulo, const QString& operador)
{
    const QString valor = ui::InputBox(titulo, QString(), QString());
    const QString campo = CampoSelecionado();
    if (campo.isEmpty()) {
        ui::MessageDlg(QStringLiteral("Selecione um campo disponível!"), ui::mtError, ui::mbOK);
        return;
    }
    if (valor.isEmpty())
        return;
    // For a numeric field, the operator `>=` and the value `5`, this adds the field name followed
    // by ` >= 5`. The leading blank keeps it apart from what the memo already holds.
    Acrescenta(u' ' + CampoEntreAspas(campo) + u' ' + operador + u' ' + TextoNoCriterio(campo, valor));
}

// The option sets where the wildcard goes. For the text `abc`, 1 gives `'abc%'`, 2 gives `'%abc%'`
// and 3 gives `'%abc'`. The title comes from the same number, less one, as the list of titles
// starts at 0.
void TF_FiltroGlobal::ExpressaoLike(int opcao)
{
    const QString campo = CampoSelecionado();
    if (campo.isEmpty())
        throw std::runtime_error("Nenhum campo foi selecionado !");
    static const QStringList kTitulos = {QStringLiteral("Iniciado por"), QStringLiteral("Contendo"),
                                         QStringLiteral("Finalizado por")};
    const QString texto = ui::InputBox(kTitulos.value(opcao - 1), QString(), QString()).trimmed();
    if (texto.isEmpty())
        return;
    // Quotes are doubled here because the pattern is put together as a literal without going
    // through TextoNoCriterio.
    const QString t = QString(texto).replace(QStringLiteral("'"), QStringLiteral("''"));
    const QString padrao = opcao == 1 ? u'\'' + t + QStringLiteral("%'")
                           : opcao == 2 ? QStringLiteral("'%") + t + QStringLiteral("%'")
                                        : QStringLiteral("'%") + t + u'\'';
    Acrescenta(u' ' + CampoEntreAspas(campo) + QStringLiteral(" like ") + padrao);
}

void TF_FiltroGlobal::Periodo()
{
    const QString campo = CampoSelecionado();
    if (campo.isEmpty()) {
        ui::MessageDlg(QStringLiteral("Selecione um campo disponível!"), ui::mtError, ui::mbOK);
        return;
    }
    // Both ends become literals before the memo is touched, so an invalid date in either one
    // aborts with the criterion unchanged.
    const QString inicial = TextoNoCriterio(campo, ui::InputBox(QStringLiteral("Valor Inicial"), QString(), QString()));
    const QString final_ = TextoNoCriterio(campo, ui::InputBox(QStringLiteral("Valor Final"), QString(), QString()));
    Acrescenta(u' ' + CampoEntreAspas(campo) + QStringLiteral(" BETWEEN ") + inicial + QStringLiteral(" AND ") +
               final_);
}

void TF_FiltroGlobal::B_adicionaClick()
{
    const int row = ListFieldOrder->SelectedIndex();
    if (row < 0)
        return;
    const QString campo = ListFieldOrder->ItemText(row, 0);
    // takeTopLevelItem hands the item over to the caller, hence the delete. The name has to be
    // read before this line.
    delete ListFieldOrder->takeTopLevelItem(row);
    // The field goes in last, which makes it the least significant sort key.
    ListFieldOrderSelect->AddItem({ckDesc->Checked() ? campo + QStringLiteral(" desc") : campo});
}

void TF_FiltroGlobal::B_RemoveClick()
{
    const int row = ListFieldOrderSelect->SelectedIndex();
    if (row < 0)
        return;
    // The direction is dropped with the suffix, so a field added again takes it from the check box
    // as it is then.
    const QString campo = SemDesc(ListFieldOrderSelect->ItemText(row, 0));
    delete ListFieldOrderSelect->takeTopLevelItem(row);
    ListFieldOrder->AddItem({campo});
    ListFieldOrder->sortItems(0, Qt::AscendingOrder);
}

// ------------------------------------------------------------ TF_FiltroGlobal2

const QStringList& TF_FiltroGlobal2::Operadores()
{
    // These texts are stored in the OPERADOR column and looked up in Sinais(), so the two lists
    // have to change together. CondicaoDaLinha rejects a row whose operator has no entry there.
    static const QStringList kOperadores = {
        QStringLiteral("CONTENDO"), QStringLiteral("DENTRO"),      QStringLiteral("DIFERENTE"),
        QStringLiteral("ENTRE"),    QStringLiteral("FINALIZADO"),  QStringLiteral("IGUAL"),
        QStringLiteral("INICIADO"), QStringLiteral("MAIOR"),       QStringLiteral("MAIOR IGUAL"),
        QStringLiteral("MENOR"),    QStringLiteral("MENOR IGUAL"), QStringLiteral("NULO")};
    return kOperadores;
}

void TF_FiltroGlobal2::CriaColunas(data::MemTable& criterios)
{
    // The order of the columns counts: CopiaCriterios copies by position, and OPERADOR has to come
    // before the two values because a change to it may clear them.
    criterios.AddFieldDef(QStringLiteral("CONECTOR"), data::ftString, 2);
    criterios.AddFieldDef(QStringLiteral("CAMPO"), data::ftString, 30);
    criterios.AddFieldDef(QStringLiteral("OPERADOR"), data::ftString, 15);
    criterios.AddFieldDef(QStringLiteral("VALOR1"), data::ftString, 40);
    criterios.AddFieldDef(QStringLiteral("VALOR2"), data::ftString, 40);
}

void TF_FiltroGlobal2::CopiaCriterios(data::DataSet& origem, data::DataSet& destino)
{
    destino.Close();
    destino.Open();
    if (!origem.Active())
        return;
    origem.First();
    while (!origem.Eof()) {
        destino.Append();
        // Copies by position up to the shorter of the two rows. With OPERADOR written first, its
        // OnChange clears the values before they are copied and not after.
        for (int i = 0; i < origem.FieldCount() && i < destino.FieldCount(); ++i)
            destino.Fields(i).SetValue(origem.Fields(i).Value());
        destino.Post();
        origem.Next();
    }
}

TF_FiltroGlobal2::TF_FiltroGlobal2(QWidget* owner, const QString& name) : Form(owner, name)
{
    SetCaption(QStringLiteral("Filtro"));
    SetBorderStyle(ui::FormBorderStyle::Single);
    SetPosition(ui::FormPosition::ScreenCenter);
    resize(660, 350);

    Q_Criterio = new data::MemTable(this);
    Q_Criterio->setObjectName(QStringLiteral("Q_Criterio"));
    CriaColunas(*Q_Criterio);
    Q_Criterio->CreateDataSet();
    DS_Criterio = new data::DataSource(this);
    DS_Criterio->SetDataSet(Q_Criterio);
    // A new row starts as a valid pattern of connector, field and operator. CampoDefault is read
    // when the row is inserted, so it follows the query last given to Filtro.
    Q_Criterio->AfterInsert = [this](data::DataSet& criterio) {
        criterio.FieldByName(u"CONECTOR").SetValue(QStringLiteral("E"));
        criterio.FieldByName(u"OPERADOR").SetValue(QStringLiteral("IGUAL"));
        if (criterio.FieldByName(u"CAMPO").IsNull())
            criterio.FieldByName(u"CAMPO").SetValue(CampoDefault);
    };
    // Keeps the values in step with the operator: NULO compares with nothing, so both are cleared,
    // while the operators other than ENTRE use a single value, so VALOR2 is cleared.
    Q_Criterio->FieldByName(u"OPERADOR").OnChange = [](data::Field& operador) {
        data::DataSet& criterio = operador.Owner();
        if (operador.AsString() == QStringLiteral("NULO"))
            criterio.FieldByName(u"VALOR1").Clear();
        if (operador.AsString() != QStringLiteral("ENTRE"))
            criterio.FieldByName(u"VALOR2").Clear();
    };

    TakeBarra(this);
    const BotoesConfirmacao botoes = MontaBotoesConfirmacao(this, ToolBar1);
    B_OK = botoes.B_OK;
    B_Cancela = botoes.B_Cancela;

    Panel2 = new ui::Panel(this, QStringLiteral("Panel2"));
    Panel2->SetAlign(ui::Align::Top);
    Panel2->SetHeight(48);
    const struct {
        const char* nome;
        const char* texto;
        int left;
        int top;
    } titulos[] = {{"Label1", "Critério de Seleção", 8, 4},
                   {"Label2", "Campo", 66, 28},
                   {"Label3", "Operador", 250, 28},
                   {"Label4", "Valor", 374, 28}};
    for (const auto& t : titulos)
        (new ui::Label(Panel2, QString::fromLatin1(t.nome), QString::fromUtf8(t.texto)))
            ->SetBounds(t.left, t.top, 200, 18);
    DBNavigator1 = new ui::Panel(Panel2, QStringLiteral("DBNavigator1"));
    DBNavigator1->SetBounds(574, 4, 64, 26);
    nbInsert = new ui::SpeedButton(DBNavigator1, QStringLiteral("nbInsert"), QStringLiteral("+"),
                                   QStringLiteral("Inserir critério"));
    nbInsert->SetBounds(0, 0, 30, 26);
    nbInsert->OnClick = [this] { Q_Criterio->Append(); };
    nbDelete = new ui::SpeedButton(DBNavigator1, QStringLiteral("nbDelete"), QStringLiteral("-"),
                                   QStringLiteral("Excluir critério"));
    nbDelete->SetBounds(34, 0, 30, 26);
    nbDelete->OnClick = [this] {
        // The second test covers a row still being inserted, which can be discarded even when the
        // table has no posted rows.
        if (!Q_Criterio->IsEmpty() || Q_Criterio->State() == data::dsInsert)
            Q_Criterio->Delete();
    };

    Panel1 = new ui::Panel(this, QStringLiteral("Panel1"));
    Panel1->SetAlign(ui::Align::Client);
    DBCtrlGrid1 = new DBCtrlGrid(Panel1, QStringLiteral("DBCtrlGrid1"), DS_Criterio, 8, 28);
    DBCtrlGrid1->SetAlign(ui::Align::Client);
    DBComboBox3 = new ui::DBComboBox(DBCtrlGrid1, QStringLiteral("DBComboBox3"), DS_Criterio,
                                     QStringLiteral("CONECTOR"), {QStringLiteral("E"), QStringLiteral("OU")});
    DBComboBox3->SetBounds(4, 2, 56, 24);
    DBComboBox1 = new ui::DBComboBox(DBCtrlGrid1, QStringLiteral("DBComboBox1"), DS_Criterio, QStringLiteral("CAMPO"));
    DBComboBox1->SetBounds(64, 2, 180, 24);
    DBComboBox2 = new ui::DBComboBox(DBCtrlGrid1, QStringLiteral("DBComboBox2"), DS_Criterio,
                                     QStringLiteral("OPERADOR"), Operadores());
    DBComboBox2->SetBounds(248, 2, 120, 24);
    DBEdit1 = new ui::DBEdit(DBCtrlGrid1, QStringLiteral("DBEdit1"), DS_Criterio, QStringLiteral("VALOR1"));
    DBEdit1->SetBounds(372, 2, 124, 24);
    DBEdit2 = new ui::DBEdit(DBCtrlGrid1, QStringLiteral("DBEdit2"), DS_Criterio, QStringLiteral("VALOR2"));
    DBEdit2->SetBounds(500, 2, 124, 24);
    DBCtrlGrid1->AddControl(*DBComboBox3, DBComboBox3->DataField());
    DBCtrlGrid1->AddControl(*DBComboBox1, DBComboBox1->DataField());
    DBCtrlGrid1->AddControl(*DBComboBox2, DBComboBox2->DataField());
    DBCtrlGrid1->AddControl(*DBEdit1, DBEdit1->DataField());
    DBCtrlGrid1->AddControl(*DBEdit2, DBEdit2->DataField());
    // Whether a value box accepts typing depends on the operator of the current row, so it is
    // worked out again at the moment the box is used. DBEdit2 also does so on entry, which covers
    // reaching it by keyboard.
    AoClicar(*DBEdit1, [this] { DBEdit1Click(); });
    AoClicar(*DBEdit2, [this] { DBEdit2Click(); });
    DBEdit2->OnEnter = [this] { DBEdit2Click(); };
    DBEdit2->OnDblClick = [this] { DBEdit2Click(); };

    QryTeste = new data::Query(this);
    QryTeste->setObjectName(QStringLiteral("QryTeste"));
    QryTeste->SetDatabaseName(core::AliasBanco());
}

void TF_FiltroGlobal2::Filtro(data::Query& MTable)
{
    campos_.clear();
    for (int i = 0; i < MTable.FieldCount(); ++i)
        campos_ << MTable.Fields(i).FieldName();
    // Gives an empty name when the query has no fields.
    CampoDefault = campos_.value(0);
    DBComboBox1->SetItems(campos_);
    DBComboBox1->Link().DataSetChanged();  // shows the row's field again
    if (Q_Criterio->Active())
        Q_Criterio->First();
    // Stays false on a cancel, on a refused criterion and when an exception leaves
    // AplicaCriterios, so a caller that reads OK sees true only after the browse was reopened.
    OK = false;
    if (ShowModal() != ui::mrOk)
        return;
    OK = AplicaCriterios(MTable);
}

void TF_FiltroGlobal2::DBEdit1Click()
{
    // NULO is the one operator without a first value.
    LiberaValor(*DBEdit1, Q_Criterio->FieldByName(u"OPERADOR").AsString() != QStringLiteral("NULO"));
}

void TF_FiltroGlobal2::DBEdit2Click()
{
    LiberaValor(*DBEdit2, Q_Criterio->FieldByName(u"OPERADOR").AsString() == QStringLiteral("ENTRE"));
}

namespace {

// The SQL sign of each operator of the criteria rows.
const QHash<QString, QString>& Sinais()
{
    // INICIADO, FINALIZADO and CONTENDO share LIKE; what sets them apart is where CondicaoDaLinha
    // puts the `%`.
    static const QHash<QString, QString> kSinais = {
        {QStringLiteral("IGUAL"), QStringLiteral("=")},         {QStringLiteral("DIFERENTE"), QStringLiteral("<>")},
        {QStringLiteral("MAIOR"), QStringLiteral(">")},         {QStringLiteral("MAIOR IGUAL"), QStringLiteral(">=")},
        {QStringLiteral("MENOR"), QStringLiteral("<")},         {QStringLiteral("MENOR IGUAL"), QStringLiteral("<=")},
        {QStringLiteral("INICIADO"), QStringLiteral("LIKE")},   {QStringLiteral("FINALIZADO"), QStringLiteral("LIKE")},
        {QStringLiteral("CONTENDO"), QStringLiteral("LIKE")},   {QStringLiteral("ENTRE"), QStringLiteral("BETWEEN")},
        {QStringLiteral("NULO"), QStringLiteral("IS NULL")},    {QStringLiteral("DENTRO"), QStringLiteral("IN")}};
    return kSinais;
}

// The browse's query without the WHERE block an earlier filter wrote, and
// its ORDER BY block apart, to be put back after the new criteria.
struct ConsultaSemFiltro {
    QStringList linhas;
    // Begins with the marker line itself, so the block can be found again on the next run.
    QStringList ordem;
};

ConsultaSemFiltro SeparaFiltroAnterior(QStringList linhas)
{
    ConsultaSemFiltro consulta;
    const int where = UltimaLinhaCom(linhas, kMarcadorWhere);
    const int orderBy = UltimaLinhaCom(linhas, kMarcadorOrderBy);
    if (orderBy > 0) {
        consulta.ordem = linhas.mid(orderBy);
        linhas = linhas.mid(0, orderBy);
    }
    // The upper limit matters when the sort was cut: a WHERE marker at or past that cut is no
    // longer in these lines.
    if (where > 0 && where < linhas.size())
        linhas = linhas.mid(0, where);
    consulta.linhas = linhas;
    return consulta;
}

// A value of the row bound by the class of the field it is compared with: a
// date the user typed wrong stops the filter after saying so.
QString ValorLigado(const QString& valor, const QString& classe, ValoresCriterio& valores)
{
    if (classe == QStringLiteral("TStringField"))
        return valores.Adiciona(valor);
    if (classe == QStringLiteral("TDateTimeField")) {
        const QDate data = QDate::fromString(valor, QStringLiteral("dd/MM/yyyy"));
        if (!data.isValid()) {
            ui::MessageDlg(QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA"), ui::mtError, ui::mbOK);
            Abort();
        }
        return valores.Adiciona(QDateTime(data, QTime(0, 0)));
    }
    bool numero = false;
    // A decimal comma is accepted: `12,5` is read as 12.5 and bound as a number. Text that does
    // not read as a number, such as `1.234,5` once it becomes `1.234.5`, is bound as text.
    const double d = QString(valor).replace(u',', u'.').toDouble(&numero);
    return numero ? valores.Adiciona(d) : valores.Adiciona(valor);
}

// The condition of the current criteria row, "coluna sinal valor", its values
// bound; CriterioInvalido for an unknown operator or field.
QString CondicaoDaLinha(const data::DataSet& criterio, data::Query& MTable, ValoresCriterio& valores)
{
    const QString operador = criterio.FieldByName(u"OPERADOR").AsString().trimmed();
    const QString campo = criterio.FieldByName(u"CAMPO").AsString().trimmed();
    if (!Sinais().contains(operador))
        throw CriterioInvalido(QStringLiteral("Operador inválido: %1").arg(operador));
    // The name is checked before FieldByName looks it up, so an unknown field ends as
    // CriterioInvalido, which AplicaCriterios knows how to report.
    const QString coluna = CampoVerificado(MTable, campo);
    const QString classe = MTable.FieldByName(campo).ClassName();
    QString valor;
    const QString v1 = criterio.FieldByName(u"VALOR1").AsString().trimmed();
    if (operador == QStringLiteral("DENTRO")) {
        valor = u'(' + ParametrizaLista(v1, MTable, valores) + u')';
    } else if (operador != QStringLiteral("NULO")) {
        // The wildcards go into the value before it is bound, so they are data and not SQL text:
        // `abc` with CONTENDO binds `%abc%`. On a numeric field `12%` does not read as a number
        // and is therefore bound as text.
        QString v = v1;
        if (operador == QStringLiteral("INICIADO"))
            v = v + u'%';
        else if (operador == QStringLiteral("FINALIZADO"))
            v = u'%' + v;
        else if (operador == QStringLiteral("CONTENDO"))
            v = u'%' + v + u'%';
        valor = ValorLigado(v, classe, valores);
        // ENTRE needs two bound values and gives `coluna BETWEEN first AND second`, each converted
        // by the class of the same field.
        if (operador == QStringLiteral("ENTRE"))
            valor += QStringLiteral(" AND ") +
                     ValorLigado(criterio.FieldByName(u"VALOR2").AsString().trimmed(), classe, valores);
    }
    // For NULO the value is empty and the condition ends at `IS NULL`.
    return coluna + u' ' + Sinais().value(operador) + u' ' + valor;
}

} // namespace

bool TF_FiltroGlobal2::AplicaCriterios(data::Query& MTable)
{
    // A row still being edited is posted first, so that the loop below reads what the user last
    // typed.
    if (Q_Criterio->State() == data::dsEdit || Q_Criterio->State() == data::dsInsert)
        Q_Criterio->Post();
    // Works on a copy of the lines. The browse query keeps its SQL until the new text has passed
    // the test, so the early returns leave it as it was.
    ConsultaSemFiltro consulta = SeparaFiltroAnterior(MTable.SQL().Lines());
    QStringList& linhas = consulta.linhas;
    ValoresCriterio valores(linhas.join(u'\n'));
    int linhasCriterio = 0;
    try {
        // With no rows the loop adds nothing: the earlier WHERE block is already gone, so an empty
        // table removes the filter.
        for (Q_Criterio->First(); !Q_Criterio->Eof(); Q_Criterio->Next()) {
            QString conector;
            // Only the first row opens the WHERE block, under its marker, and its own connector is
            // ignored. The query must therefore have no WHERE of its own at this level, nor an
            // ORDER BY outside the marked block.
            if (linhasCriterio == 0)
                linhas << kMarcadorWhere << QStringLiteral("WHERE ");
            else
                conector = Q_Criterio->FieldByName(u"CONECTOR").AsString().trimmed() == QStringLiteral("OU")
                               ? QStringLiteral("OR")
                               : QStringLiteral("AND");
            // Rows are joined without parentheses, so AND binds before OR: the rows A, OU B, E C
            // read as A OR (B AND C).
            linhas << conector + QStringLiteral("  ") + CondicaoDaLinha(*Q_Criterio, MTable, valores);
            ++linhasCriterio;
        }
    } catch (const CriterioInvalido&) {
        ui::MessageDlg(QStringLiteral("Erro no Critério de Seleção!"), ui::mtError, ui::mbOK);
        return false;
    }
    // A copy taken while the old SQL is still in place; the values go back by name once the text
    // has been replaced.
    const data::Params mantidos = MTable.GetParams();
    if (!AceitaNoBanco(linhas, linhasCriterio > 0, mantidos, valores)) {
        ui::MessageDlg(QStringLiteral("Erro no Critério de Seleção!"), ui::mtError, ui::mbOK);
        return false;
    }
    ui::WaitCursor wait;
    MTable.Close();
    // The sort goes back after the criteria, where SQL requires it, with its marker still in
    // front.
    MTable.SQL().Assign(linhas + consulta.ordem);
    CopiaParametros(mantidos, MTable.GetParams());
    // Applied after the kept parameters, so if an old criterion left one with the same name, the
    // new value is the one that stays.
    valores.AplicaEm(MTable);
    MTable.Open();
    return true;
}

// The rewritten query run first with a condition that reads no row: what the
// database refuses is told before the browse is closed.
bool TF_FiltroGlobal2::AceitaNoBanco(QStringList linhas, bool temCriterio, const data::Params& mantidos,
                                     const ValoresCriterio& valores)
{
    // The list is a copy of the caller's, so this extra line goes into the test and not into the
    // browse SQL.
    linhas << (temCriterio ? QStringLiteral("AND 1 = 0") : QStringLiteral("WHERE 1 = 0"));
    bool passou = true;
    QryTeste->Close();
    QryTeste->SQL().Assign(linhas);
    // Filled in the same order as in AplicaCriterios, so the test runs with the values the browse
    // will get.
    CopiaParametros(mantidos, QryTeste->GetParams());
    valores.AplicaEm(*QryTeste);
    try {
        QryTeste->Open();
    } catch (const std::exception&) {
        passou = false;  // the caller says it
    }
    QryTeste->Close();
    return passou;
}

} // namespace ne::forms
