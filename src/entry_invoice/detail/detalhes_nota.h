#pragma once
// The lists of the invoice window that hold the invoice's detail rows (tax
// lines and other taxes, purchase orders, cost distribution, freight links,
// attachments, referenced documents, equipment history, export invoices) with their small edit dialogs, and the tab
// change that loads
// them. The detail form holds one instance; each list keeps its datasets,
// its grid and buttons inside the tab the form already has.
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace ne::data {
class DataSource;
class Query;
class UpdateSql;
}
namespace ne::ui {
class Button;
class Control;
class DBEdit;
class DBGrid;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;
class TributacaoNota;
class OrdensCompraNota;
class DistribuicaoCustoNota;
class AnexosNota;
class FreteNota;
class DocumentosReferenciadosNota;
class HistoricoEquipamentoNota;
class InvoicesExportacaoNota;
class GuiaTransitoNota;

class DetalhesNota {
public:
    explicit DetalhesNota(TF_Nota_Entrada_Detalhe_Novo& form);
    ~DetalhesNota();

    std::unique_ptr<TributacaoNota> Tributacao;
    std::unique_ptr<OrdensCompraNota> Ordens;
    std::unique_ptr<DistribuicaoCustoNota> Custo;
    std::unique_ptr<AnexosNota> Anexos;
    std::unique_ptr<FreteNota> Frete;
    std::unique_ptr<DocumentosReferenciadosNota> Referencias;
    std::unique_ptr<HistoricoEquipamentoNota> Equipamentos;
    std::unique_ptr<InvoicesExportacaoNota> Invoices;
    std::unique_ptr<GuiaTransitoNota> Gta;

    // Loads what the active tab shows and generates the rows the server
    // derives from the invoice (tax lines, items, freight costs) where they
    // are missing. An invoice that is locked (closed, cancelled, refused or
    // awaiting analysis) only reloads: its tab changes write nothing.
    void PageControl1Change();

private:
    TF_Nota_Entrada_Detalhe_Novo& form_;
};

// ---- shared by the lists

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
// Closes and opens the query again for that invoice key.
void ReabrePorNota(data::Query& q, double chave);
// Whether the invoice's state locks the window ('F', 'C', 'R', 'O').
bool NotaBloqueada(const TF_Nota_Entrada_Detalhe_Novo& form);
// F3 in the field presses the button while it is enabled.
void LigaF3(ui::Control* campo, ui::Button* botao);
// The header is stored before a detail row hangs on it: put into edit when
// it is not, saved, and left in edit for the user.
void GravaCabecalho(TF_Nota_Entrada_Detalhe_Novo& form);
// A data-aware edit on `coluna` with its caption above it, named
// `nome` and its caption "lb" + `nome`.
ui::DBEdit* CampoRotulado(QWidget* pai, const char* nome, const char* rotulo, data::DataSource* fonte,
                          const char* coluna, int x, int y, int largura = 120);
// An enabled field is white, a disabled one grey.
void Habilita(ui::Control* campo, bool habilitado);
// The grid's columns, in order: the column, its caption and width.
struct ColunaGrade {
    const char* coluna;
    const char* titulo;
    int largura;
};
void AdicionaColunas(ui::DBGrid& grade, std::initializer_list<ColunaGrade> colunas);
// The grid's popup menu, named `nome`: each item (its name, caption and
// shortcut) does what its button does.
struct ItemMenuGrade {
    const char* nome;
    const char* titulo;
    const char* atalho;
    std::function<void()> acao;
};
void MenuDaGrade(ui::DBGrid& grade, const char* nome, std::initializer_list<ItemMenuGrade> itens);
// A whole number from the database as a literal of a lookup's statement
// (the lookup dialogs take a statement without parameters).
QString Literal(double numero);

} // namespace ne::entry_invoice
