#pragma once
// The forms of the payment methods lay most data edits out the same way: a
// caption above, the edit of a column below; and most of their lists are a
// query of one table that the form edits in its cache and stores on save.
#include "platform/data/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"

#include <QRect>

#include <functional>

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

// F3 in `campo` presses its search button, as in every lookup field.
void PesquisaNoF3(ui::Control* campo, ui::Button* botao);

// The oldest search dialog over `sql` (its `parametros` bound before it
// opens): column `resultado` of the chosen row, null when cancelled.
QVariant PesquisaSimples(QWidget* owner, const QStringList& sql, int resultado, bool porPalavra,
                         const std::function<void(data::Query&)>& parametros = {});

struct ColunaGrade {
    const char* campo;
    const char* legenda;
    int largura;
};

// A list's grid: read only, its rows changed through the list's buttons.
ui::DBGrid* CriaGradeLista(QWidget* pai, const char* nome, data::DataSource* fonte, QRect area,
                           std::initializer_list<ColunaGrade> colunas);

// Buttons one below the other, from (esquerda, topo).
void EmpilhaBotoes(std::initializer_list<ui::Button*> botoes, int esquerda, int topo);

// A query on the module's connection, with cached updates writing `colunas`
// of `tabela` by its key `chave` (never rewritten when `chaveFixa`). The
// names are the program's own, never data.
data::Query* TabelaEditavel(QObject* owner, const QString& nome, const QString& select, const QString& tabela,
                            const QString& chave, const QStringList& colunas, bool chaveFixa);

} // namespace ne::payments
