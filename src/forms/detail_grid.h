#pragma once
// The edit bases: the form a browse form (or another edit form) opens modally
// to create, change, delete or view one record of a dataset the caller owns.
// The caller hands over its query, which becomes MainTable; the derived form's
// data controls show its current row, so the record is edited in place.
//
//   // browse form, creation: F_Banco_Detalhe = ui::Form::Create<TF_Banco_Detalhe>(this);
//   void B_NovoClick()   { F_Banco_Detalhe->NovoRegistro(*Q_Banco); }
//   void B_AlteraClick() { TF_EntryGrid2::B_AlteraClick(); F_Banco_Detalhe->AlteraRegistro(*Q_Banco); }
//   void B_ExcluiClick() { F_Banco_Detalhe->ExcluiRegistro(*Q_Banco); }
//
// The save runs in one transaction (post, apply the cached updates, the commit
// hook OnCommit, commit) and joins the caller's transaction when one is open,
// leaving the commit to it. A user without the update right gets the record
// locked: buttons and menu entries other than the exit ones are disabled and
// every data-aware control is read-only.
//
// TF_DetailGrid2 (older generation, fixed Portuguese texts) and
// TF_DetailGrid5 (newer, texts from its translation table) differ only where
// their classes say so.
#include "forms/edit_protocol.h"

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/menu.h"
#include "platform/ui/translation.h"

#include <QPointer>

namespace ne::data {
class Query;
}

namespace ne::forms {

class TF_DetailGridBase : public ui::Form {
public:
    ui::PopupMenu* PopupMenu1;
    ui::MenuItem* Novo1;
    ui::MenuItem* Grava1;
    ui::MenuItem* N1;
    ui::MenuItem* Sair1;
    // Add / change / delete of the derived form's inner grids.
    ui::PopupMenu* PopupMenu2;
    ui::MenuItem* Adiciona1;
    ui::MenuItem* Modifica1;
    ui::MenuItem* Exclui1;
    ui::Panel* Panel_ToolBar;
    ui::Panel* Panel_TopToolBar;
    ui::ToolBar* ToolBar1;
    ui::Bevel* Bevel_Panel;
    ui::Button* B_Novo;
    ui::Button* B_Grava;
    ui::Button* B_Sair;

    TSavedObjects SavedObjects;
    int SavedObjectsCount() const { return SavedObjects.Count(); }
    // The next activation of the form applies the view-only lock.
    bool SaveObjectsNow = false;
    data::Query* MainTable = nullptr;
    // Receives the focus when the form is shown; derived forms set it.
    QPointer<QWidget> FirstTabField;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    CommitHook OnCommit;

    // ---- calling protocol
    void NovoRegistro(data::Query& MTable);
    void AlteraRegistro(data::Query& MTable);
    void ConsultaRegistro(data::Query& MTable);

    // Starts a new record (insert state).
    virtual void Novo();
    void Altera();
    virtual void Grava();
    // Discards every cached change of MainTable.
    void Cancela();
    // Runs the exit check of the focused control before a save reads the fields.
    virtual void ExecutaOnExit() = 0;

    virtual void B_NovoClick();
    virtual void B_GravaClick();
    virtual void B_SairClick() { Close(); }

protected:
    TF_DetailGridBase(QWidget* owner, const QString& name, const QString& hintNovo, const QString& hintGrava,
                      const QString& hintSair);

    void FormCreate() override;
    void FormActivate() override;
    void FormClose(ui::CloseAction& action) override;
    void FormKeyPress(QChar& key) override;

    void LeDireitosUsuario();
    // The delete after the user's yes.
    void ExcluiConfirmado(data::Query& MTable);
    // The unsaved-changes question of the generation.
    virtual QString PerguntaDadosAlterados() const = 0;
    // Whether closing asks about unsaved changes now.
    bool TemAlteracoes() const;
    // Calls the exit handler of a data-aware edit once, detached from the
    // focus change that writes its text into the field.
    void ExecutaOnExitDoEdit(ui::Control& edit);
};

class TF_DetailGrid2 : public TF_DetailGridBase {
public:
    explicit TF_DetailGrid2(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_DetailGrid2"));
    ui::TranslationTable* siLang_F_DetailGrid2;

    void ExcluiRegistro(data::Query& MTable);
    // Runs the pending exit check first.
    void Grava() override;
    void ExecutaOnExit() override;

protected:
    void FormShow() override;
    QString PerguntaDadosAlterados() const override;
};

class TF_DetailGrid5 : public TF_DetailGridBase {
public:
    explicit TF_DetailGrid5(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_DetailGrid5"));
    ui::TranslationTable* siLang_F_DetailGrid5;

    // With Pergunta the user answers the delete question; otherwise Retorno is
    // the answer (ui::mrYes deletes).
    void ExcluiRegistro(data::Query& MTable, bool Pergunta = true, int Retorno = ui::mrYes);
    void ExecutaOnExit() override;
    void B_NovoClick() override;
    void B_GravaClick() override;
    // Orders MainTable's grid by a column (always ascending).
    void CliqueTitulo(data::Query& dataSet, const QString& fieldName);

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose(ui::CloseAction& action) override;
    QString PerguntaDadosAlterados() const override;
};

} // namespace ne::forms
