#pragma once
// The browse side of the demo register of banks, once per generation, written
// as every browse window of the module is: its grid over the browse query,
// title clicks bound to the base's ordering, and New, Alter and Delete handing
// the query to the edit form.
#include "demo_forms.h"

#include "forms/entry_grid.h"

#include "platform/ui/db_grid.h"

namespace ne::forms::demo {

class TF_Banco : public TF_EntryGrid2 {
public:
    explicit TF_Banco(QWidget* owner) : TF_EntryGrid2(owner, QStringLiteral("F_Banco"))
    {
        SetCaption(QStringLiteral("Bancos"));
        Q_Bancos = new Q_Banco(this);
        MainTable = Q_Bancos;
        DBGrid1 = new ui::DBGrid(this, QStringLiteral("DBGrid1"), Q_Bancos->DS_Banco);
        DBGrid1->SetAlign(ui::Align::Client);
        DBGrid1->AddColumn(QStringLiteral("CODIGO_BANCO"), QStringLiteral("Código"), 70);
        DBGrid1->AddColumn(QStringLiteral("NOME"), QStringLiteral("Nome"), 260);
        DBGrid1->AddColumn(QStringLiteral("AGENCIA"), QStringLiteral("Agência"), 90);
        DBGrid1->OnTitleClick = [this](ui::GridColumn& column) { OnCliqueTitulo(column); };
        Grid = DBGrid1;
        B_Print->SetEnabled(true);
        F_Banco_Detalhe = ui::MakeForm<TF_Banco_Detalhe>();
        B_Novo->OnClick = [this] { F_Banco_Detalhe->NovoRegistro(*Q_Bancos); };
    }
    void B_AlteraClick() override
    {
        TF_EntryGrid2::B_AlteraClick();
        F_Banco_Detalhe->AlteraRegistro(*Q_Bancos);
    }
    void B_ExcluiClick() override
    {
        TF_EntryGrid2::B_ExcluiClick();
        F_Banco_Detalhe->ExcluiRegistro(*Q_Bancos);
    }

    Q_Banco* Q_Bancos;
    ui::DBGrid* DBGrid1;
    ui::FormPtr<TF_Banco_Detalhe> F_Banco_Detalhe;
};

class TF_Banco5 : public TF_EntryGrid5 {
public:
    explicit TF_Banco5(QWidget* owner) : TF_EntryGrid5(owner, QStringLiteral("F_Banco5"))
    {
        SetCaption(QStringLiteral("Bancos"));
        MainTable->SQL().SetText(QStringLiteral("SELECT CODIGO_BANCO, NOME, AGENCIA FROM VORNA.DEMO_BANCO"));
        // The statements of the browse query of the older side.
        Q_Banco modelo(nullptr);
        UPD_MainTable->SetInsertSQL(modelo.UPD_Banco->InsertSQL());
        UPD_MainTable->SetModifySQL(modelo.UPD_Banco->ModifySQL());
        UPD_MainTable->SetDeleteSQL(modelo.UPD_Banco->DeleteSQL());
        DBGrid1 = new ui::DBGrid(this, QStringLiteral("DBGrid1"), DS_MainTable);
        DBGrid1->SetAlign(ui::Align::Client);
        DBGrid1->AddColumn(QStringLiteral("CODIGO_BANCO"), QStringLiteral("Código"), 70);
        DBGrid1->AddColumn(QStringLiteral("NOME"), QStringLiteral("Nome"), 260);
        DBGrid1->AddColumn(QStringLiteral("AGENCIA"), QStringLiteral("Agência"), 90);
        DBGrid1->OnTitleClick = [this](ui::GridColumn& column) { CliqueTitulo(column); };
        Grid = DBGrid1;
        F_Banco_Detalhe = ui::MakeForm<TF_Banco_Detalhe>();
        B_Novo->OnClick = [this] { F_Banco_Detalhe->NovoRegistro(*MainTable); };
    }
    void B_ExcluiClick() override
    {
        TF_EntryGrid5::B_ExcluiClick();
        F_Banco_Detalhe->ExcluiRegistro(*MainTable);
    }

    ui::DBGrid* DBGrid1;
    ui::FormPtr<TF_Banco_Detalhe> F_Banco_Detalhe;
};

} // namespace ne::forms::demo
