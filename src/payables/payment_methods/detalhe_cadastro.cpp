/*
 * Connects the caller's MainTable and its row events ahead of the base class's Novo and FormShow;
 * both do so, hence LigaEventos must bear running twice.
 */
#include "payables/payment_methods/detalhe_cadastro.h"

namespace ne::payments {

TF_Detalhe_Cadastro::TF_Detalhe_Cadastro(QWidget* owner, const QString& nome)
    : TF_DetailGrid2(owner, nome), DS_MainTable(new data::DataSource(this))
{
}

void TF_Detalhe_Cadastro::LigaTabela()
{
    DS_MainTable->SetDataSet(MainTable);
    LigaEventos();
}

void TF_Detalhe_Cadastro::Novo()
{
    LigaTabela();
    TF_DetailGrid2::Novo();
}

void TF_Detalhe_Cadastro::FormShow()
{
    LigaTabela();
    MostraRegistro();
    TF_DetailGrid2::FormShow();
}

} // namespace ne::payments
