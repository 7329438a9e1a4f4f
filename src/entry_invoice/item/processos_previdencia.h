#pragma once
// "Valores não retidos por Processos Administrativos/Judiciais": the
// suspensions of administrative or judicial processes that leave part of one
// retention of an item (principal 'P' or additional 'A') not withheld, each
// with the value it leaves; every change is stored at once.
#include "platform/ui/form.h"

namespace ne::data {
class Query;
class UpdateSql;
}
namespace ne::ui {
class Button;
class DBGrid;
}

namespace ne::entry_invoice {

// 'P' for the principal retention (0), 'A' for the additional one (1).
QString TipoProcessoPrevidencia(int tipo);

class TF_Nota_Entrada_Detalhe_Item_Processos : public ui::Form {
public:
    TF_Nota_Entrada_Detalhe_Item_Processos(QWidget* owner, double sequencialItemEntrada, const QString& tipo,
                                           double codigoEmpresa);

    data::Query* qryItemProcesso;
    data::UpdateSql* updItemProcesso;
    ui::DBGrid* grdProcessosItemEntrada;
    ui::Button *b_add_obj_custo_empenho, *b_exc_obj_custo_empenho, *b_processo, *B_Sair;

    // The sum of the values of every row.
    double valorTotalDosProcessos();
    void b_add_obj_custo_empenhoClick();
    void b_exc_obj_custo_empenhoClick();
    // The suspension of the current row, chosen among every process's.
    void EscolheProcesso();
    void B_SairClick();

protected:
    void FormShow() override;

private:
    double FSequencialItemEntrada;
    QString FTipo;
    double FCodigoEmpresa;
};

} // namespace ne::entry_invoice
