#pragma once
// The edit forms of the payment methods and of the bank settings edit the
// dataset their caller hands them (MainTable): their data controls follow
// it through DS_MainTable, and the row's defaults and checks are set on it
// before a new row is made and before the form shows.
#include "forms/detail_grid.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"

namespace ne::payments {

class TF_Detalhe_Cadastro : public forms::TF_DetailGrid2 {
public:
    TF_Detalhe_Cadastro(QWidget* owner, const QString& nome);

    data::DataSource* DS_MainTable;

    void Novo() override;

protected:
    void FormShow() override;
    // The row's defaults (AfterInsert) and checks (BeforePost) on MainTable.
    virtual void LigaEventos() {}
    // What the form shows of the row before the first field takes the focus.
    virtual void MostraRegistro() {}

private:
    void LigaTabela();
};

} // namespace ne::payments
