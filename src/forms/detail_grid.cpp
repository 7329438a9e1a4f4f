/*
 * Runs the modal life of an edit form over a query owned by the caller: the query becomes
 * MainTable, is put into insert or edit state, the form is shown, and an edit still open
 * afterwards is cancelled. Saving goes through Grava, and FormClose settles unsaved changes by
 * saving, discarding or staying open. The base class holds this protocol, while the two derived
 * classes decide when the focused control's exit handler runs, how the focus is set and which
 * texts are asked. That handler has to run before the save, since it may still change fields of
 * the record.
 */
#include "forms/detail_grid.h"

#include "forms/single_forms.h"
#include "forms/sql_markers.h"

#include "core/u_vorna_db.h"
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/dialogs.h"

#include <QApplication>

namespace ne::forms {

namespace {

bool Editando(const data::Query* table)
{
    // A null table counts as not being edited, so the callers can pass MainTable before any query
    // was handed over.
    return table && (table->State() == data::dsEdit || table->State() == data::dsInsert);
}

void CancelaEdicao(data::Query* table)
{
    if (Editando(table))
        table->Cancel();
}

} // namespace

TF_DetailGridBase::TF_DetailGridBase(QWidget* owner, const QString& name, const QString& hintNovo,
                                     const QString& hintGrava, const QString& hintSair)
    : Form(owner, name)
{
    SetPosition(ui::FormPosition::ScreenCenter);
    SetKeyPreview(true);

    PopupMenu1 = new ui::PopupMenu(this, QStringLiteral("PopupMenu1"));
    // The menu entries act through the buttons, so both take the same path. The buttons are
    // created further down; the lambdas read the members only when an entry is chosen.
    Novo1 = PopupMenu1->AddItem(QStringLiteral("Novo1"), QStringLiteral("&Novo"), QStringLiteral("Ins"),
                                [this] { B_Novo->Click(); });
    Grava1 = PopupMenu1->AddItem(QStringLiteral("Grava1"), QStringLiteral("&Grava"), QStringLiteral("Ctrl+S"),
                                 [this] { B_Grava->Click(); });
    N1 = PopupMenu1->AddSeparator(QStringLiteral("N1"));
    Sair1 = PopupMenu1->AddItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QStringLiteral("Esc"),
                                [this] { B_Sair->Click(); });
    SetPopupMenu(PopupMenu1);

    PopupMenu2 = new ui::PopupMenu(this, QStringLiteral("PopupMenu2"));
    // These entries get no action here; the derived form supplies it for its inner grids.
    Adiciona1 = PopupMenu2->AddItem(QStringLiteral("Adiciona1"), QStringLiteral("&Adiciona"), QStringLiteral("Ins"));
    Modifica1 = PopupMenu2->AddItem(QStringLiteral("Modifica1"), QStringLiteral("&Modifica"),
                                    QStringLiteral("Alt+Enter"));
    Exclui1 = PopupMenu2->AddItem(QStringLiteral("Exclui1"), QStringLiteral("&Exclui"), QStringLiteral("Ctrl+Del"));

    const BarraFerramentas barra = MontaBarraFerramentas(this);
    Panel_ToolBar = barra.Panel_ToolBar;
    Panel_TopToolBar = barra.Panel_TopToolBar;
    ToolBar1 = barra.ToolBar1;
    Bevel_Panel = barra.Bevel_Panel;
    B_Novo = new ui::SpeedButton(ToolBar1, QStringLiteral("B_Novo"), QStringLiteral("&Novo"), hintNovo);
    B_Novo->OnClick = [this] { B_NovoClick(); };
    B_Grava = new ui::SpeedButton(ToolBar1, QStringLiteral("B_Grava"), QStringLiteral("&Grava"), hintGrava);
    B_Grava->OnClick = [this] { B_GravaClick(); };
    B_Sair = new ui::SpeedButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), hintSair);
    B_Sair->OnClick = [this] { B_SairClick(); };
}

void TF_DetailGridBase::FormCreate()
{
    // Leaves the hook callable when no form sets one. A derived form must assign its own after
    // this has run, or it is replaced by the empty one.
    OnCommit = [](short) {};
}

void TF_DetailGridBase::LeDireitosUsuario()
{
    const Direitos direitos = LeDireitos(this);
    NO_Insert = direitos.NO_Insert;
    NO_Update = direitos.NO_Update;
    NO_Delete = direitos.NO_Delete;
}

// ------------------------------------------------------------ protocol

void TF_DetailGridBase::NovoRegistro(data::Query& MTable)
{
    MainTable = &MTable;
    LeDireitosUsuario();
    // The same form object serves many visits, so a lock left by an earlier view-only one is
    // undone before the new record is shown.
    SavedObjects.Desfaz(*this);
    SaveObjectsNow = false;
    // The insert starts before the form is shown, so the controls open on the new record.
    Novo();
    ShowModal();
    // ShowModal returns once the form is closed. An insert neither saved nor discarded by then is
    // dropped, and the caller gets its query back out of insert state.
    CancelaEdicao(MainTable);
}

void TF_DetailGridBase::AlteraRegistro(data::Query& MTable)
{
    MainTable = &MTable;
    LeDireitosUsuario();
    // A user who may change the record gets a form without a lock left over
    // from a view-only visit.
    if (NO_Update)
        SavedObjects.DevolveOnShow(*this);
    else
        SavedObjects.Desfaz(*this);
    // Only requests the lock; FormActivate applies it once the form is up. The table enters edit
    // state even without the update right, and since closing then asks nothing, the cancel below
    // ends that edit.
    SaveObjectsNow = NO_Update;
    Altera();
    ShowModal();
    CancelaEdicao(MainTable);
}

void TF_DetailGridBase::ConsultaRegistro(data::Query& MTable)
{
    MainTable = &MTable;
    // The state of each menu entry is remembered for its button as well, and both get it back
    // after the visit, so a later edit finds them usable again. The query is not put into edit
    // state here.
    const bool gravaHabilitado = Grava1->Enabled();
    const bool novoHabilitado = Novo1->Enabled();
    for (ui::Button* button : {B_Grava, B_Novo})
        button->SetEnabled(false);
    Grava1->SetEnabled(false);
    Novo1->SetEnabled(false);
    ShowModal();
    B_Grava->SetEnabled(gravaHabilitado);
    Grava1->SetEnabled(gravaHabilitado);
    B_Novo->SetEnabled(novoHabilitado);
    Novo1->SetEnabled(novoHabilitado);
}

void TF_DetailGridBase::Novo()
{
    MainTable->Insert();
}

void TF_DetailGridBase::Altera()
{
    MainTable->Edit();
}

void TF_DetailGridBase::Grava()
{
    GravaNaTransacao(*MainTable, OnCommit);
    // An exception from the transaction skips this line, so the cached changes are not confirmed
    // and can be saved again.
    ConfirmaCache(*MainTable);
}

void TF_DetailGridBase::Cancela()
{
    // The open edit goes first, then the changes already posted to the cache. This drops the
    // cached changes of every record in the query, not just the current one.
    CancelaEdicao(MainTable);
    if (MainTable && MainTable->CachedUpdates())
        MainTable->CancelUpdates();
}

void TF_DetailGridBase::ExcluiConfirmado(data::Query& MTable)
{
    MainTable = &MTable;
    ExcluiNaTransacao(MTable, OnCommit);
    ConfirmaCache(MTable);
}

void TF_DetailGridBase::B_NovoClick()
{
    // An exception from the save stops here, so no new insert begins over a record that was not
    // stored.
    Grava();
    Novo();
    // The form is already on screen and will not be shown again, so the show handler is called by
    // hand for the new record.
    if (OnShow)
        OnShow();
}

void TF_DetailGridBase::B_GravaClick()
{
    // If the save throws, Close is not reached and the user stays in the form with the data typed.
    Grava();
    Close();
}

// ------------------------------------------------------------ form events

void TF_DetailGridBase::FormActivate()
{
    // The flag works once per request: the form can be activated again during the same visit, for
    // instance after a message box, and must not be locked a second time.
    if (!SaveObjectsNow)
        return;
    // The two exit controls are left out of the lock, otherwise the user could not leave the form
    // by them.
    SavedObjects.Aplica(*this, {QStringLiteral("B_Sair"), QStringLiteral("Sair1")});
    SaveObjectsNow = false;
}

bool TF_DetailGridBase::TemAlteracoes() const
{
    // Without cached updates there is no question: the form closes and the method that opened it
    // cancels the edit still open.
    if (!MainTable || NO_Update || !MainTable->CachedUpdates())
        return false;
    return MainTable->UpdatesPending() || core::DadosAlterados(MainTable);
}

void TF_DetailGridBase::FormClose(ui::CloseAction& action)
{
    // A value still being typed counts as a change: without this the question
    // is skipped and the user's typing is lost on closing.
    if (auto* bound = dynamic_cast<ui::DataBound*>(ActiveControl()); bound && Editando(MainTable))
        bound->Link().UpdateRecord();
    if (!TemAlteracoes())
        return;
    // Cancel, or any answer other than yes or no, keeps the form open with the edit untouched. Yes
    // calls the virtual Grava, so a derived form's own save steps run here too.
    switch (ui::MessageDlg(PerguntaDadosAlterados(), ui::mtConfirmation, ui::mbYesNoCancel)) {
    case ui::mrYes: Grava(); break;
    case ui::mrNo: Cancela(); break;
    default: action = ui::CloseAction::None; break;
    }
}

void TF_DetailGridBase::FormKeyPress(QChar& key)
{
    TeclaEnter(*this, key, {ui::ControlKind::Grid, ui::ControlKind::Memo});
}

void TF_DetailGridBase::ExecutaOnExitDoEdit(ui::Control& edit)
{
    // Taking the handler off keeps the focus change below from calling it, so it runs exactly
    // once, after the field holds the new text. A moved-from function has no defined content,
    // hence the explicit null.
    ui::NotifyEvent handler = std::move(edit.OnExit);
    edit.OnExit = nullptr;
    // The destructor puts the handler back and returns the focus to the edit on every way out, an
    // exception from the handler included, so the user lands in the control whose check failed. It
    // is declared after the handler it refers to and so is destroyed before it.
    struct Reattach {
        ui::Control& edit;
        ui::NotifyEvent& handler;
        ~Reattach()
        {
            edit.OnExit = std::move(handler);
            if (edit.CanFocus())
                edit.SetFocus();
        }
    } reattach{edit, handler};
    SetActiveControl(nullptr);  // the edit writes its text into the field
    if (handler)
        handler();
}

// ------------------------------------------------------------ older generation

TF_DetailGrid2::TF_DetailGrid2(QWidget* owner, const QString& name)
    : TF_DetailGridBase(owner, name, QStringLiteral("Grava e insere um novo registro"),
                        QStringLiteral("Grava e fecha a tela"), QStringLiteral("Fechar a tela"))
{
    // Only the menu entries are translated: buttons and messages stay Portuguese.
    siLang_F_DetailGrid2 = new ui::TranslationTable(this, QStringLiteral("siLang_F_DetailGrid2"));
    // The arguments are the key, then the Portuguese, Spanish and English texts.
    siLang_F_DetailGrid2->Add(QStringLiteral("Novo1.Caption"), QStringLiteral("&Novo"), QStringLiteral("&Nuevo"),
                              QStringLiteral("&New"));
    siLang_F_DetailGrid2->Add(QStringLiteral("Sair1.Caption"), QStringLiteral("&Sair"), QStringLiteral("&Salir"),
                              QStringLiteral("E&xit"));
    siLang_F_DetailGrid2->Add(QStringLiteral("Adiciona1.Caption"), QStringLiteral("&Adiciona"),
                              QStringLiteral("&Añade"), QStringLiteral("&Adds"));
    siLang_F_DetailGrid2->Add(QStringLiteral("Exclui1.Caption"), QStringLiteral("&Exclui"), QStringLiteral("&Borra"),
                              QStringLiteral("&Delete"));
    SetTranslations(siLang_F_DetailGrid2);
}

void TF_DetailGrid2::ExcluiRegistro(data::Query& MTable)
{
    if (ui::MessageDlg(QStringLiteral("Deseja excluir registro?"), ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return;
    ExcluiConfirmado(MTable);
}

void TF_DetailGrid2::Grava()
{
    // Placed in the save itself, the exit check covers both buttons and the yes given on closing.
    // An exception from it prevents the save.
    ExecutaOnExit();
    TF_DetailGridBase::Grava();
}

void TF_DetailGrid2::ExecutaOnExit()
{
    QWidget* active = ActiveControl();
    auto* edit = dynamic_cast<ui::Control*>(active);
    // A data-aware edit or amount box: the exit handlers that work out the totals run first.
    if (edit && (edit->IsA(ui::ControlKind::DBEdit) || edit->IsA(ui::ControlKind::CurrencyEdit)))
        ExecutaOnExitDoEdit(*edit);
}

void TF_DetailGrid2::FormShow()
{
    try {
        if (FirstTabField && FirstTabField->isEnabled() && ui::CanFocus(FirstTabField))
            ui::FocusControl(FirstTabField);
    } catch (...) {
        // A field that cannot take the focus leaves it where it is.
    }
}

QString TF_DetailGrid2::PerguntaDadosAlterados() const
{
    return QStringLiteral("Dados alterados. Deseja gravar o registro?");
}

// ------------------------------------------------------------ newer generation

TF_DetailGrid5::TF_DetailGrid5(QWidget* owner, const QString& name)
    : TF_DetailGridBase(owner, name, QStringLiteral("Gravar e inserir um registro"),
                        QStringLiteral("Gravar e fechar a tela"), QStringLiteral("Fechar a janela"))
{
    siLang_F_DetailGrid5 = new ui::TranslationTable(this, QStringLiteral("siLang_F_DetailGrid5"));
    ui::TranslationTable& t = *siLang_F_DetailGrid5;
    // The IDS_ entries are message texts fetched by key when a question is asked; the others name
    // a component and its property.
    t.Add(QStringLiteral("IDS_0"), QStringLiteral("Deseja excluir registro?"), QStringLiteral("Desea borrar el registro?"),
          QStringLiteral("Do you delete record?"));
    t.Add(QStringLiteral("IDS_1"), QStringLiteral("Dados alterados. Deseja gravar o registro?"),
          QStringLiteral("Desea gravar el registro?"), QStringLiteral("Do you save record?"));
    for (const char* name : {"B_Novo", "Novo1"})
        t.Add(QString::fromLatin1(name) + QStringLiteral(".Caption"), QStringLiteral("&Novo"), QStringLiteral("&Nuevo"),
              QStringLiteral("&New"));
    for (const char* name : {"B_Sair", "Sair1"})
        t.Add(QString::fromLatin1(name) + QStringLiteral(".Caption"), QStringLiteral("&Sair"), QStringLiteral("&Salir"),
              QStringLiteral("E&xit"));
    t.Add(QStringLiteral("Exclui1.Caption"), QStringLiteral("&Exclui"), QStringLiteral("&Borra"),
          QStringLiteral("&Delete"));
    t.Add(QStringLiteral("Adiciona1.Caption"), QStringLiteral("&Adiciona"), QStringLiteral("&Añade"),
          QStringLiteral("&Adds"));
    SetTranslations(siLang_F_DetailGrid5);
}

void TF_DetailGrid5::FormCreate()
{
    TF_DetailGridBase::FormCreate();
    // The control active at creation becomes the one focused at each showing. A derived form that
    // wants another must set it after this call.
    FirstTabField = ActiveControl();
}

void TF_DetailGrid5::FormShow()
{
    if (FirstTabField && ui::CanFocus(FirstTabField))
        ui::FocusControl(FirstTabField);
}

void TF_DetailGrid5::ExcluiRegistro(data::Query& MTable, bool Pergunta, int Retorno)
{
    // With Pergunta false nothing is asked and Retorno decides alone; its default is yes, so
    // ExcluiRegistro(q, false) deletes at once.
    const int resposta =
        Pergunta ? ui::MessageDlg(siLang_F_DetailGrid5->Text(QStringLiteral("IDS_0")), ui::mtConfirmation, ui::mbYesNo)
                 : Retorno;
    if (resposta != ui::mrYes)
        return;
    ExcluiConfirmado(MTable);
}

void TF_DetailGrid5::ExecutaOnExit()
{
    // The exit handler may destroy the widget; the QPointer then turns null and the focus is not
    // given back.
    QPointer<QWidget> previous = ActiveControl();
    auto* control = dynamic_cast<ui::Control*>(previous.data());
    if (control && control->IsA(ui::ControlKind::DBEdit)) {
        ExecutaOnExitDoEdit(*control);
        return;
    }
    // Any other control runs its own exit handler as the focus leaves.
    SetActiveControl(nullptr);
    if (previous && ui::CanFocus(previous))
        ui::FocusControl(previous);
}

void TF_DetailGrid5::B_NovoClick()
{
    // Grava is not overridden in this class, so each way to a save runs the exit check itself: the
    // two buttons and FormClose. Code that calls Grava directly has to call ExecutaOnExit first.
    ExecutaOnExit();
    TF_DetailGridBase::B_NovoClick();
}

void TF_DetailGrid5::B_GravaClick()
{
    ExecutaOnExit();
    TF_DetailGridBase::B_GravaClick();
}

void TF_DetailGrid5::FormClose(ui::CloseAction& action)
{
    if (NO_Update || !MainTable)
        return;
    // The check runs before the base class looks for changes, so values its handler works out
    // count as changes and are saved by a yes. When the table is no longer being edited, as after
    // a completed save, it is not repeated.
    if (Editando(MainTable))
        ExecutaOnExit();
    TF_DetailGridBase::FormClose(action);
}

QString TF_DetailGrid5::PerguntaDadosAlterados() const
{
    return siLang_F_DetailGrid5->Text(QStringLiteral("IDS_1"));
}

void TF_DetailGrid5::CliqueTitulo(data::Query& dataSet, const QString& fieldName)
{
    // Orders the query passed in, which need not be MainTable.
    OrdenaPorLinhas(dataSet, fieldName, MarcadorWhere::SemOrdenacao);
}

} // namespace ne::forms
