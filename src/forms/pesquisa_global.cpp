/*
 * Lets the user pick one row of a caller's SELECT in a modal grid and returns one column of it.
 * Abre wraps the statement between marker lines, opens it and waits in ShowModal. Each search
 * rewrites the lines between the markers and reopens the same Query, while the caller's own text
 * stays untouched. Comparacao and Predicado build the condition as text and leave the word's value
 * in palavra_, so the condition must be built before the parameter is set. The two concrete forms
 * share all this and differ in operator order, search button, ROWID handling and what follows a
 * search.
 */
#include "forms/pesquisa_global.h"

#include "forms/criterio_sql.h"
#include "forms/sql_markers.h"

#include "core/global_forms.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "platform/util/format.h"

#include <QLineEdit>

#include <optional>

namespace ne::forms {

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;
TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

namespace {

// Written without the colon, as ParamByName and FindParam take it; Predicado adds the colon for
// the SQL text. A caller's statement must not use this name for a value of its own, because each
// search writes the word there.
const QString kParametroPalavra = QStringLiteral("NE_PALAVRA_PESQUISA");

// The operators that become LIKE patterns. The spelling must stay equal to the lists in both
// constructors and to the branches of Predicado, since the comparison is exact.
bool EhPadrao(const QString& operador)
{
    return operador == u"Contendo" || operador == u"Iniciado" || operador == u"Finalizado";
}

// A number as the user types it: with the decimal comma of the settings, or
// a point when there is no comma.
std::optional<double> NumeroDigitado(const QString& texto)
{
    double numero = 0;
    if (TryStrToFloat(texto, numero))
        return numero;
    // A copy, so the decimal separator of the application's settings stays as it is.
    TFormatSettings ponto = FormatSettings();
    ponto.DecimalSeparator = u'.';
    // A text with a comma is not tried again with the point: the comma would no longer be its
    // decimal sign.
    if (!texto.contains(u',') && TryStrToFloat(texto, numero, ponto))
        return numero;
    return std::nullopt;
}

// The field behind a name CampoVerificado gave.
const data::Field& CampoDaPesquisa(const data::DataSet& dataSet, const QString& campo)
{
    // Both sides pass through CampoVerificado, so the names compare in the same form even where
    // that differs from the plain field name.
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        if (CampoVerificado(dataSet, dataSet.Fields(i).FieldName()) == campo)
            return dataSet.Fields(i);
    throw CriterioInvalido(QStringLiteral("O campo %1 não existe na consulta.").arg(campo));
}

// The two pointers above are constant-initialized to null, so they already hold null when these
// constructors run at start-up.
const core::GlobalFormRegistration kPesquisa2(core::GlobalForm::F_PesquisaGlobal2, F_PesquisaGlobal2);
const core::GlobalFormRegistration kPesquisa5(core::GlobalForm::F_PesquisaGlobal5, F_PesquisaGlobal5);

} // namespace

// The order of operadores matters: DefaultOperator in Abre is a position in this list, so 1 means
// "Contendo" in one form and "Iniciado" in the other.
TF_PesquisaGlobalBase::TF_PesquisaGlobalBase(QWidget* owner, const QString& name, const QStringList& operadores)
    : Form(owner, name)
{
    TakeMolduraPesquisa(this);
    ComboBox1 = new ui::ComboBox(Panel1, QStringLiteral("ComboBox1"));
    ComboBox1->SetBounds(8, 6, 180, 24);
    ComboBox2 = new ui::ComboBox(Panel1, QStringLiteral("ComboBox2"));
    ComboBox2->SetItems(operadores);
    ComboBox2->SetBounds(192, 6, 110, 24);
    Word_Search = new ui::Edit(Panel1, QStringLiteral("Word_Search"));
    Word_Search->SetBounds(306, 6, 240, 24);
    RadioMaiuscula = new ui::RadioButton(Panel1, QStringLiteral("RadioMaiuscula"), QStringLiteral("&Maiúsculas"));
    RadioMaiuscula->SetBounds(8, 36, 110, 22);
    RadioMaiuscula->SetChecked(true);
    RadioMinuscula = new ui::RadioButton(Panel1, QStringLiteral("RadioMinuscula"), QStringLiteral("Mi&núsculas"));
    RadioMinuscula->SetBounds(122, 36, 110, 22);
    RadioIdentico = new ui::RadioButton(Panel1, QStringLiteral("RadioIdentico"), QStringLiteral("&Idêntico"));
    RadioIdentico->SetBounds(236, 36, 110, 22);
    ui::LineUp({RadioMaiuscula, RadioMinuscula, RadioIdentico}, 8, 6);  // whole captions in any font

    TakeGradePesquisa(this);
    DBGrid1->OnTitleClick = [this](ui::GridColumn& column) { CliqueTitulo(column); };
    // A double click on a row chooses it (Enter too, through the menu).
    QObject::connect(DBGrid1->View(), &QAbstractItemView::doubleClicked, this, [this] { B_OK->Click(); });

    PopupMenu1 = new ui::PopupMenu(this, QStringLiteral("PopupMenu1"));
    // The button is asked for at click time, not here: the derived constructors create it after
    // this one has finished.
    Pesquisar1 = PopupMenu1->AddItem(QStringLiteral("Pesquisar1"), QStringLiteral("&Pesquisar"),
                                     QStringLiteral("F3"), [this] { BotaoPesquisa()->Click(); });
    PopupMenu1->AddSeparator(QStringLiteral("N1"));
    OK1 = PopupMenu1->AddItem(QStringLiteral("OK1"), QStringLiteral("OK"), QStringLiteral("Enter"),
                              [this] { B_OK->Click(); });
    Cancela1 = PopupMenu1->AddItem(QStringLiteral("Cancela1"), QStringLiteral("Cancela"), QStringLiteral("Esc"),
                                   [this] { B_Cancela->Click(); });
    SetPopupMenu(PopupMenu1);
    // Enter where the word is typed searches, then the rows take the focus.
    PopupMenu2 = new ui::PopupMenu(this, QStringLiteral("PopupMenu2"));
    Localizar1 = PopupMenu2->AddItem(QStringLiteral("Localizar1"), QStringLiteral("&Localizar"),
                                     QStringLiteral("Enter"), [this] {
                                         BotaoPesquisa()->Click();
                                         DBGrid1->SetFocus();
                                     });
}

// Returns the SQL to the right of the column and stores the matching value in palavra_; the two
// belong together. "Iniciado" with " AB " gives "LIKE :NE_PALAVRA_PESQUISA ESCAPE '\'" and
// palavra_ "AB%". A blank word with "Contendo" gives "%%", which matches every non-null text.
QString TF_PesquisaGlobalBase::Predicado(const QString& operador, const QString& valor)
{
    const QString palavra = valor.trimmed();
    const QString parametro = u':' + kParametroPalavra;
    const QString escape = QStringLiteral(" ESCAPE '\\' ");
    if (operador == QStringLiteral("Contendo")) {
        palavra_ = u'%' + EscapaLike(palavra) + u'%';
        return QStringLiteral("LIKE ") + parametro + escape;
    }
    if (operador == QStringLiteral("Iniciado")) {
        palavra_ = EscapaLike(palavra) + u'%';
        return QStringLiteral("LIKE ") + parametro + escape;
    }
    if (operador == QStringLiteral("Finalizado")) {
        palavra_ = u'%' + EscapaLike(palavra);
        return QStringLiteral("LIKE ") + parametro + escape;
    }
    // The operator goes into the SQL as text, so one outside this list is replaced by "=".
    static const QStringList kSinais = {QStringLiteral("="),  QStringLiteral("<"),  QStringLiteral("<="),
                                        QStringLiteral(">"),  QStringLiteral(">="), QStringLiteral("<>")};
    palavra_ = palavra;
    return (kSinais.contains(operador) ? operador : QStringLiteral("=")) + u' ' + parametro + u' ';
}

// ResultField, DefaultField and DefaultOperator count from 1. The result is an empty QVariant when
// the user cancels, when there are no rows or when ResultField is out of range.
QVariant TF_PesquisaGlobalBase::Abre(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                     pgStyle Style, const QString& OrderField, const data::Params& Parametros)
{
    Query->Close();
    // The outer SELECT lets a condition apply to the columns the statement returns, whatever WHERE
    // or GROUP BY it has inside. The markers need lines of their own because Pesquisa cuts the
    // text by whole lines.
    QStringList linhas = {QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"), kMarcadorWhere,
                          kMarcadorOrderBy};
    Query->SQL().Assign(linhas);
    // The statement's own parameters keep these values through the searches
    // and orderings that rewrite it.
    Query->GetParams().AssignValues(Parametros);
    Query->Open();
    // Sorting comes after the first Open because the field is looked up among those of the open
    // query.
    if (!OrderField.trimmed().isEmpty())
        OrdenaPorLinhas(*Query, Query->FieldByName(OrderField.trimmed()).FieldName(), MarcadorWhere::SeAusente);
    const bool palavra = Style == pgWordSearch;
    BotaoPesquisa()->SetVisible(palavra);
    Panel1->SetVisible(palavra);
    Pesquisar1->SetEnabled(palavra);
    if (palavra) {
        QStringList campos;
        for (int i = 0; i < Query->FieldCount(); ++i)
            campos << Query->Fields(i).FieldName();
        ComboBox1->SetItems(campos);
        ComboBox1->SetItemIndex(DefaultField - 1);
        // Must follow the selection of DefaultField, which counts all fields of the statement:
        // TF_PesquisaGlobal5 removes ROWID here and the positions shift.
        CamposOferecidos();
        ComboBox2->SetItemIndex(DefaultOperator - 1);
    }
    QVariant resultado;
    // The value is taken before Close, while the chosen row is still current. ResultField 2 reads
    // Fields(1).
    if (ShowModal() == ui::mrOk && !Query->IsEmpty() && ResultField >= 1 && ResultField <= Query->FieldCount())
        resultado = Query->Fields(ResultField - 1).Value();
    Query->Close();
    return resultado;
}

// Replaces the previous criterion instead of adding to it. A refused criterion leaves as
// CriterioInvalido.
void TF_PesquisaGlobalBase::Pesquisa()
{
    ui::WaitCursor wait;
    const QStringList anteriores = Query->SQL().Lines();
    const int where = UltimaLinhaCom(anteriores, kMarcadorWhere);
    const int orderBy = UltimaLinhaCom(anteriores, kMarcadorOrderBy);
    if (where < 0 || orderBy < where)
        return;
    // The field is one of the statement's own; the word is a parameter, of
    // the column's kind: a word the column cannot hold stops here, before the
    // rows shown are touched.
    const QString campo = CampoVerificado(*Query, ComboBox1->Text());
    const data::Field& field = CampoDaPesquisa(*Query, campo);
    // Comparacao overwrites palavra_, and the recovery below needs the word that belongs to the
    // old statement.
    const QVariant palavraAnterior = palavra_;
    const QString comparacao = Comparacao(field, campo, ComboBox2->Text(), Word_Search->Text());
    QStringList condicao = {kMarcadorWhere, QStringLiteral("WHERE ") + comparacao};
    // Appended right after the comparison, so the text has to bring its own connective, such as
    // AND.
    if (const QString adicional = CondicaoAdicional(); !adicional.isEmpty())
        condicao << adicional;
    const QStringList linhas = anteriores.mid(0, where) + condicao + anteriores.mid(orderBy);
    Query->Close();
    Query->SQL().Assign(linhas);
    Query->ParamByName(kParametroPalavra).SetValue(palavra_);
    try {
        Query->Open();
    } catch (const data::DatabaseError&) {
        // The server's own words mean nothing to the user: the rows shown
        // before come back and the message names the field.
        palavra_ = palavraAnterior;
        Query->Close();
        Query->SQL().Assign(anteriores);
        // The old statement has this parameter only if a search had already succeeded, hence the
        // lookup that may find nothing.
        if (data::Param* param = Query->GetParams().FindParam(kParametroPalavra))
            param->SetValue(palavra_);
        try {
            Query->Open();
        } catch (const data::DatabaseError&) {
            // If the old statement fails too, the query stays closed and the user still gets the
            // message below.
            Query->Close();
        }
        throw CriterioInvalido(
            QStringLiteral("Não foi possível pesquisar pelo campo %1 com o valor informado.").arg(field.DisplayLabel()));
    }
}

// Builds the whole condition for the column's type and sets palavra_ to a value of the matching
// kind. Both refusals are thrown before Predicado runs, so a rejected word leaves palavra_ as the
// rows shown need it.
QString TF_PesquisaGlobalBase::Comparacao(const data::Field& field, const QString& campo, const QString& operador,
                                          const QString& texto)
{
    const bool padrao = EhPadrao(operador);
    const auto invalido = [&field] {
        return CriterioInvalido(QStringLiteral("Valor inválido para o campo %1.").arg(field.DisplayLabel()));
    };
    if (data::IsTextType(field.DataType())) {
        // The case chosen applies to the column and to the word alike.
        if (RadioMaiuscula->Checked())
            return QStringLiteral("Upper(") + campo + QStringLiteral(") ") + Predicado(operador, texto.toUpper());
        if (RadioMinuscula->Checked())
            return QStringLiteral("Lower(") + campo + QStringLiteral(") ") + Predicado(operador, texto.toLower());
        return campo + u' ' + Predicado(operador, texto);
    }
    if (data::IsNumericType(field.DataType())) {
        // Matched as the text it reads as; else compared as a number.
        if (padrao && texto.trimmed().isEmpty())
            return QStringLiteral("TO_CHAR(") + campo + QStringLiteral(") ") + Predicado(operador, QString());
        const std::optional<double> numero = NumeroDigitado(texto);
        if (!numero)
            throw invalido();
        // The pattern is rebuilt from the number, not from the typing: "007" with "Contendo"
        // becomes "%7%".
        if (padrao)
            return QStringLiteral("TO_CHAR(") + campo + QStringLiteral(") ") +
                   Predicado(operador, QString::number(*numero, 'g', 15));
        const QString predicado = Predicado(operador, texto);
        // Must come after Predicado, which has just stored the typed text; the parameter has to be
        // numeric here.
        palavra_ = *numero;
        return campo + u' ' + predicado;
    }
    if (data::IsDateType(field.DataType())) {
        // A day is matched as it is written, or compared with the day alone.
        if (padrao)
            return QStringLiteral("TO_CHAR(") + campo + QStringLiteral(", 'DD/MM/YYYY') ") + Predicado(operador, texto);
        // A comparison needs a complete, real day: "31/02/2024" is refused.
        const QDate dia = QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
        if (!dia.isValid())
            throw invalido();
        const QString predicado = Predicado(operador, texto);
        // Midnight pairs with TRUNC, which drops the column's time: "=" finds a row of that day at
        // 14:30, and "<=" includes the whole day.
        palavra_ = QDateTime(dia, QTime(0, 0));
        return QStringLiteral("TRUNC(") + campo + QStringLiteral(") ") + predicado;
    }
    return campo + u' ' + Predicado(operador, texto);
}

void TF_PesquisaGlobalBase::CliqueTitulo(ui::GridColumn& Column)
{
    const QVariant palavra = palavra_;
    OrdenaPorLinhas(*Query, Column.FieldName(), MarcadorWhere::SeAusente);
    // The reordered statement gets the word again. Before the first search it has no such
    // parameter and nothing is set.
    if (data::Param* param = Query->GetParams().FindParam(kParametroPalavra))
        param->SetValue(palavra);
}

// ------------------------------------------------------------ TF_PesquisaGlobal2

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* owner, const QString& name)
    : TF_PesquisaGlobalBase(owner, name,
                            {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                             QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                             QStringLiteral(">="), QStringLiteral("<>")})
{
    SetKeyPreview(true);
    B_Pesquisa = new ui::Button(Panel1, QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar"));
    B_Pesquisa->SetBounds(550, 6, 80, 24);
    ui::LineUp({B_Pesquisa}, Word_Search->Left() + Word_Search->Width() + 4);
    B_Pesquisa->OnClick = [this] { Pesquisa(); };
    Panel1->SetPopupMenu(PopupMenu2);
}

void TF_PesquisaGlobal2::FormShow()
{
    if (Word_Search->CanFocus())
        Word_Search->SetFocus();
}

// ------------------------------------------------------------ TF_PesquisaGlobal5

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* owner, const QString& name)
    : TF_PesquisaGlobalBase(owner, name,
                            {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                             QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                             QStringLiteral(">="), QStringLiteral("<>")})
{
    Pesquisar1->SetCaption(QStringLiteral("&Localizar"));
    Localizar1->SetCaption(QStringLiteral("Localizar"));
    Word_Search->SetPopupMenu(PopupMenu2);
    B_Localiza = new ui::SpeedButton(ToolBar1, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                     QStringLiteral("Localiza um registro"));
    B_Localiza->OnClick = [this] { Pesquisa(); };
    B_Localiza->SetEnabled(false);
    // textChanged also fires when code changes the text, so the button follows the edit in both
    // cases. Blanks alone enable it.
    QObject::connect(Word_Search, &QLineEdit::textChanged, this,
                     [this](const QString& texto) { B_Localiza->SetEnabled(!texto.isEmpty()); });
    // Runs on every open, so reopening for a search hides the column again.
    Query->AfterOpen = [this](data::DataSet&) { EscondeRowid(); };
}

// Keeps the chosen field by name, since removing ROWID shifts positions. If ROWID itself was
// chosen, the field now at its position is taken, or the last one: with NOME, ROWID and index 1,
// min(1, 0) selects NOME.
void TF_PesquisaGlobal5::CamposOferecidos()
{
    QStringList campos = ComboBox1->Items();
    const int escolhido = ComboBox1->ItemIndex();
    const QString nome = ComboBox1->Text();
    campos.removeIf([](const QString& c) { return c.compare(QStringLiteral("ROWID"), Qt::CaseInsensitive) == 0; });
    ComboBox1->SetItems(campos);
    ComboBox1->SetText(nome);
    if (ComboBox1->ItemIndex() < 0 && escolhido >= 0)
        ComboBox1->SetItemIndex(std::min(escolhido, int(campos.size()) - 1));
}

// ROWID is hidden, not removed, so it keeps its position among the fields and ResultField may
// still point to it.
void TF_PesquisaGlobal5::EscondeRowid()
{
    for (int i = 0; i < DBGrid1->ColumnCount(); ++i)
        if (DBGrid1->Columns(i).FieldName().compare(QStringLiteral("ROWID"), Qt::CaseInsensitive) == 0)
            DBGrid1->Columns(i).SetVisible(false);
    // With no grid columns to hide, the field itself is marked invisible.
    if (Query->Active() && DBGrid1->ColumnCount() == 0)
        if (data::Field* rowid = Query->FindField(u"ROWID"))
            rowid->SetVisible(false);
}

void TF_PesquisaGlobal5::FormShow()
{
    EscondeRowid();
    // Abre hides Panel1 when the style is not a word search; the rows then take the focus.
    if (Panel1->Visible() && Word_Search->CanFocus()) {
        Word_Search->SetFocus();
        Word_Search->SelectAll();
    } else if (DBGrid1->CanFocus()) {
        DBGrid1->SetFocus();
    }
}

void TF_PesquisaGlobal5::Pesquisa()
{
    // An invalid criterion leaves here by exception, so the old rows are not counted as the result
    // of the search.
    TF_PesquisaGlobalBase::Pesquisa();
    EscondeRowid();
    // A single match is chosen at once, without waiting for the user. With none or several the
    // form stays open for another word or a choice.
    if (Query->RecordCount() == 1)
        B_OK->Click();
    else
        Query->First();
}

} // namespace ne::forms
