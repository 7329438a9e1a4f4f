/*
 * Runs a modal lookup over a statement the caller has already put into Query and hands back one
 * column of the accepted row. Open shows the window, FormShow binds the word and runs the query,
 * and Open then copies the current row before closing it. Meanwhile the search button rebinds the
 * parameter and reopens the query, and a click on a column title rewrites the statement through
 * OrdenacaoAntiga. ResultField and WordSearch have to be set before Open.
 */
#include "forms/pesquisa_global_antiga.h"

#include "forms/single_forms.h"
#include "forms/sql_markers.h"

#include "core/global_forms.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"


namespace ne::forms {

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

namespace {

const core::GlobalFormRegistration kPesquisa(core::GlobalForm::F_PesquisaGlobal, F_PesquisaGlobal);

// Removes trailing line breaks but not blanks, so that the pieces cut from a multi-line statement
// can be joined again on one line.
QString SemQuebraFinal(QString texto)
{
    while (texto.endsWith(u'\n') || texto.endsWith(u'\r'))
        texto.chop(1);
    return texto;
}

} // namespace

QString OrdenacaoAntiga(const QString& sql, const QString& quotedField)
{
    const QString kOrderBy = QStringLiteral("order by");
    const int where = sql.indexOf(QStringLiteral("where"), 0, Qt::CaseInsensitive);
    const int orderBy = sql.indexOf(kOrderBy, 0, Qt::CaseInsensitive);
    // The base ends at the "where", or at the "order by" when there is no condition, or else takes
    // in the whole text.
    const int fimBase = where >= 0 ? where : (orderBy >= 0 ? orderBy : int(sql.size()));
    const QString base = SemQuebraFinal(sql.left(fimBase));
    QString condicao;
    if (where >= 0) {
        // Skips the keyword and the one character after it, whether a blank or a line break. The
        // condition runs up to a later "order by" or to the end of the text.
        const int inicio = where + int(QStringLiteral("where ").size());
        const int fim = orderBy > where ? orderBy : int(sql.size());
        condicao = SemQuebraFinal(sql.mid(inicio, fim - inicio)).trimmed();
    }
    const QString ordemAntiga =
        orderBy >= 0 ? SemQuebraFinal(sql.mid(orderBy + kOrderBy.size() + 1)) : QString();
    const QString ascendente = QStringLiteral(" ASC /* ORDER ASC */");
    const QString direcao = sql.contains(QStringLiteral(" order by ") + quotedField + ascendente, Qt::CaseInsensitive)
                                ? QStringLiteral(" DESC /* ORDER DESC */")
                                : ascendente;
    QString texto = base;
    if (!condicao.isEmpty())
        texto += QStringLiteral(" where ") + condicao;
    if (ordemAntiga != quotedField)
        texto += QStringLiteral(" order by ") + quotedField + direcao;
    return texto;
}

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* owner, const QString& name) : Form(owner, name)
{
    // Panel1 is the parent of the controls created below, so this comes first; TakeGradePesquisa
    // likewise has to precede the first use of DBGrid1.
    TakeMolduraPesquisa(this);
    Label1 = new ui::Label(Panel1, QStringLiteral("Label1"), QStringLiteral("Modo de Pesquisa:"));
    Label1->SetBounds(8, 38, 100, 20);
    Word_Search = new ui::Edit(Panel1, QStringLiteral("Word_Search"));
    Word_Search->SetText(QStringLiteral("%"));
    Word_Search->SetBounds(8, 6, 400, 24);
    RadioButton1 = new ui::RadioButton(Panel1, QStringLiteral("RadioButton1"), QStringLiteral("Conteúdo"));
    RadioButton1->SetHint(QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    RadioButton1->SetBounds(112, 36, 90, 22);
    RadioButton1->SetChecked(true);
    RadioButton2 = new ui::RadioButton(Panel1, QStringLiteral("RadioButton2"), QStringLiteral("Iniciado por"));
    RadioButton2->SetHint(QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioButton2->SetBounds(206, 36, 100, 22);
    RadioButton3 = new ui::RadioButton(Panel1, QStringLiteral("RadioButton3"), QStringLiteral("Finalizado por"));
    RadioButton3->SetHint(QStringLiteral("Considera o final do campo para executar a pesquisa"));
    RadioButton3->SetBounds(310, 36, 110, 22);
    B_Pesquisa = new ui::Button(Panel1, QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar"));
    B_Pesquisa->SetBounds(412, 6, 80, 24);
    B_Pesquisa->OnClick = [this] { B_PesquisaClick(); };
    // Whole captions in whatever font the screen has.
    ui::LineUp({Label1, RadioButton1, RadioButton2, RadioButton3}, 8, 6);
    ui::LineUp({B_Pesquisa}, Word_Search->Left() + Word_Search->Width() + 4);

    TakeGradePesquisa(this);
    DBGrid1->OnTitleClick = [this](ui::GridColumn& column) { CliqueTitulo(column); };
    QObject::connect(DBGrid1->View(), &QAbstractItemView::doubleClicked, this, [this] { B_OK->Click(); });

    PopupMenu1 = new ui::PopupMenu(this, QStringLiteral("PopupMenu1"));
    Pesquisar1 = PopupMenu1->AddItem(QStringLiteral("Pesquisar1"), QStringLiteral("&Pesquisar"),
                                     QStringLiteral("F3"), [this] { B_Pesquisa->Click(); });
    PopupMenu1->AddSeparator(QStringLiteral("N1"));
    OK1 = PopupMenu1->AddItem(QStringLiteral("OK1"), QStringLiteral("OK"), QStringLiteral("Enter"),
                              [this] { B_OK->Click(); });
    Cancela1 = PopupMenu1->AddItem(QStringLiteral("Cancela1"), QStringLiteral("Cancela"), QStringLiteral("Esc"),
                                   [this] { B_Cancela->Click(); });
    DBGrid1->SetPopupMenu(PopupMenu1);
    PopupMenu2 = new ui::PopupMenu(this, QStringLiteral("PopupMenu2"));
    // Enter depends on the focus: in the panel it searches, in the grid PopupMenu1 makes it
    // accept. Moving the focus to the rows lets a second Enter choose one.
    Localizar1 = PopupMenu2->AddItem(QStringLiteral("Localizar1"), QStringLiteral("&Localizar"), QStringLiteral("Enter"),
                                     [this] {
        B_Pesquisa->Click();
        DBGrid1->SetFocus();
    });
    Panel1->SetPopupMenu(PopupMenu2);
}

// Typing "banco " binds "%BANCO%", "BANCO%" or "%BANCO" according to the mode. The word is
// upper-cased, so the statement has to compare it with upper-cased text. An empty word leaves just
// the wildcards.
void TF_PesquisaGlobal::PreencheParametro()
{
    const QString palavra = Word_Search->Text().toUpper().trimmed();
    QString valor = u'%' + palavra + u'%';
    if (RadioButton2->Checked())
        valor = palavra + u'%';
    else if (RadioButton3->Checked())
        valor = u'%' + palavra;
    Query->ParamByName(u"WordSearch").SetAsString(valor);
}

// Runs inside ShowModal, so the rows are loaded on each showing. Without WordSearch the parameter
// is not touched, and the statement need not have one.
void TF_PesquisaGlobal::FormShow()
{
    Pesquisar1->SetEnabled(WordSearch);
    Word_Search->clear();
    Panel1->SetVisible(WordSearch);
    if (WordSearch) {
        if (Word_Search->CanFocus())
            Word_Search->SetFocus();
        PreencheParametro();
    }
    Query->Close();
    Query->Open();
}

void TF_PesquisaGlobal::B_PesquisaClick()
{
    ui::WaitCursor wait;
    PreencheParametro();
    Query->Close();
    Query->Open();
}

void TF_PesquisaGlobal::CliqueTitulo(ui::GridColumn& Column)
{
    ui::WaitCursor wait;
    // A column the statement does not have orders nothing; the list stays as it is.
    QString coluna;
    try {
        coluna = ColunaDaConsulta(*Query, Column.FieldName());
    } catch (const data::DataError&) {
        ui::MessageDlg(QStringLiteral("Erro no filtro!"), ui::mtError, ui::mbOK);
        return;
    }
    const QStringList anterior = Query->SQL().Lines();
    // Copied before the text is replaced, so that the reordered statement, or the former one after
    // a failure, runs with the same word.
    const data::Params parametros = Query->GetParams();
    Query->Close();
    Query->SQL().Assign(OrdenacaoAntiga(anterior.join(u'\n'), coluna).split(u'\n'));
    Query->GetParams().AssignValues(parametros);
    try {
        Query->Open();
    } catch (const std::exception&) {
        ui::MessageDlg(QStringLiteral("Erro no filtro!"), ui::mtError, ui::mbOK);
        // The database refused the new ordering: the former text and values go back and the query
        // is reopened, so the user still has a list.
        Query->Close();
        Query->SQL().Assign(anterior);
        Query->GetParams().AssignValues(parametros);
        Query->Open();
    }
}

// The values are copied while the row is still current, because the query is closed before
// returning. Cancelling or accepting an empty list returns Null and leaves Results with the row
// chosen earlier.
QVariant TF_PesquisaGlobal::Open()
{
    QVariant resultado;
    if (ShowModal() == ui::mrOk && Query->Active() && !Query->IsEmpty()) {
        Results.clear();
        for (int i = 0; i < Query->FieldCount(); ++i)
            Results.push_back(Query->Fields(i).Value());
        if (ResultField >= 1 && ResultField <= int(Results.size()))
            resultado = Results[size_t(ResultField - 1)];
    }
    Query->Close();
    return resultado;
}

// Works after Open has closed the query, since it reads the copies; index 1 is Results[0].
QVariant TF_PesquisaGlobal::GetResults(int index) const
{
    return index >= 1 && index <= int(Results.size()) ? Results[size_t(index - 1)] : QVariant();
}

} // namespace ne::forms
