#pragma once
// The small pieces most of the module's windows are built from: a query on
// the module's database with its data source and update statements, a
// labelled data edit, grid columns and popup menus, F3 on a lookup field.
// None knows which window it serves.
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class QObject;
class QWidget;

namespace ne::data {
class DataSource;
class Params;
class Query;
class UpdateSql;
}
namespace ne::ui {
class Button;
class Control;
class DBEdit;
class DBGrid;
}

namespace ne::forms {

// A query of the form on the module's database.
data::Query* NovaConsulta(QObject* owner, const QString& nome, const QString& sql);
data::DataSource* FonteDe(QObject* owner, data::Query* q);
// An update object with the three statements, given to the query.
data::UpdateSql* Atualizacao(data::Query& q, const QString& insercao, const QString& modificacao,
                             const QString& exclusao);
// The first row of a statement assembled from optional parts, given the
// values of those of its parameters it names (empty when there is none).
std::vector<QVariant> PrimeiraLinhaDosNomeados(const QString& sql,
                                               std::initializer_list<std::pair<const char*, QVariant>> valores);
std::vector<QVariant> PrimeiraLinhaDosNomeados(const QString& sql, const data::Params& valores);
// Named values as the parameters of a statement (a lookup's, say).
data::Params Nomeados(std::initializer_list<std::pair<const char*, QVariant>> valores);
// Gives the parameter `nome` of a condition being assembled its value,
// creating it the first time, so that a condition built from parts carries
// the values of the parameters those parts name.
void DefineValor(data::Params& valores, const char* nome, const QVariant& valor);
// Closes and opens the query again for that invoice key.
void ReabrePorNota(data::Query& q, double chave);
// F3 in the field presses the button while it is enabled.
void LigaF3(ui::Control* campo, ui::Button* botao);
// A data-aware edit on `coluna` with its caption above it, named
// `nome` and its caption "lb" + `nome`.
ui::DBEdit* CampoRotulado(QWidget* pai, const char* nome, const char* rotulo, data::DataSource* fonte,
                          const char* coluna, int x, int y, int largura = 120);
// An enabled field is white, a disabled one grey.
void Habilita(ui::Control* campo, bool habilitado);
// The grid's columns, in order: the column, its caption and width.
struct ColunaDaGrade {
    const char* coluna;
    const char* titulo;
    int largura;
};
void AdicionaColunas(ui::DBGrid& grade, std::initializer_list<ColunaDaGrade> colunas);
// The grid's popup menu, named `nome`: each item (its name, caption and
// shortcut) does what its button does.
struct ItemMenuGrade {
    const char* nome;
    const char* titulo;
    const char* atalho;
    std::function<void()> acao;
};
void MenuDaGrade(ui::DBGrid& grade, const char* nome, std::initializer_list<ItemMenuGrade> itens);

} // namespace ne::forms
