#pragma once
// The pieces the manager window's frame and its tabs are built of: buttons
// and labels where the users' manuals place them, a ticked list from its
// columns, one document as labelled texts, and the reading of a list. Plain
// helpers shared by the frame and the tabs; no window is declared here.
#include "forms/form_building.h"

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>
#include <vector>

class QWidget;

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class Button;
class DBGrid;
class DBText;
class Label;
}

namespace ne::edoc::janelas::construcao {

// The list read again, `parametro` (when given) set to `valor` first.
void Reabre(data::Query& q, const char16_t* parametro = nullptr, const QVariant& valor = {});
bool TemLinha(const data::Query* q);

ui::Button* Botao(QWidget* pai, const char* nome, const char* titulo, int x, int y, int largura = 75);
ui::Label* Rotulo(QWidget* pai, const char* nome, const QString& titulo, int x, int y, int largura = 90);

// A list with its tick column first and the given columns after it; the
// hidden ones (width 0) keep the row's key at hand.
ui::DBGrid* GradeLista(QWidget* pai, const char* nome, data::DataSource* fonte,
                       std::initializer_list<forms::ColunaDaGrade> colunas);

// "Observações" under a tab's list, on a band of its own.
ui::Button* BotaoObservacoes(QWidget* aba, const char* nome);

// One document as labelled texts, two a row: each title and the column it
// shows, the texts named `prefixo` and the column.
struct CampoDoDocumento {
    const char* titulo;
    const char* coluna;
};
// `topo` is where the first row starts: below the title inside a group box.
std::vector<ui::DBText*> CamposDoDocumento(QWidget* aba, data::DataSource* fonte,
                                           std::initializer_list<CampoDoDocumento> campos, const QString& prefixo,
                                           int topo = 8);

// The situation of a CT-e or an MDF-e as the lists show it: the DECODE
// pairs of its code and text.
QString DescricaoSituacaoTransporte();

// The money columns of a list shown with thousands and cents once it opens.
void FormataValores(data::Query& lista);

} // namespace ne::edoc::janelas::construcao
