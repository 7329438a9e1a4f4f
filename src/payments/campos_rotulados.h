#pragma once
// The forms of the payment methods lay most data edits out the same way: a
// caption above, the edit of a column below.
#include "platform/ui/db_controls.h"

#include <initializer_list>

namespace ne::payments {

struct CampoRotulado {
    ui::DBEdit** edit;
    const char* nome;     // the edit's component name; its caption is "lb_" + nome
    const char* campo;    // the column
    const char* legenda;
    int esquerda, topo, largura;
};

void CriaCamposRotulados(QWidget* pai, data::DataSource* fonte, std::initializer_list<CampoRotulado> campos);

} // namespace ne::payments
