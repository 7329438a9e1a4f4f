#pragma once
// The checks and completions of an item row before it is posted, whoever
// posts it: the item form's save (through the detail form's items dataset),
// the unit-cost pass of a stored invoice and the importers. No window is
// needed: the category's flags are read from its row, what the checks read
// of the invoice comes in DadosItensFechamento (filled by the caller from
// the record on screen or from the stored header), every message goes to
// the road's prompt service, and a refusal that sends the user to a field
// asks whoever shows the item to put the focus there.
//
// The order is fixed: the quantity, the fiscal codes, the import and unit
// cost, the cost split, the stock conversion and ICMS-ST rules, the return
// bulletin, CIAP, book remarks, boxes, warehouse, intermediary, remittance,
// the ICMS code and the DIFAL rate. The first refusal shows its message and
// ends in the silent abort (raises its text when nobody watches);
// completions made before it stay in the row.
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace ne::data {
class DataSet;
}
namespace ne::ui {
class PromptService;
}

namespace ne::entry_invoice {

// The message of every refusal that stops an unattended multi CT-e import,
// followed by the refusal's own text.
extern const char* const kMultiCteInconsistente;

// What the item checks read of the invoice besides the item row.
struct DadosItensFechamento {
    double sequencialNota = 0;
    double empresa = 0;
    double fornecedor = 0;
    QVariant categoria;
    // The company's country: the Brazilian fiscal codes are checked for 55 only.
    int codigoPais = 0;
    // The supplier's DIFAL base ('D' double).
    QString formaCalculoDifal;
    // The cost split is compared with the item's amount net of its share
    // of the invoice's discount.
    double descontos = 0;
    double totalProdutos = 0;
    double valorServico = 0;
    // Direct application on maintenance orders takes the whole quantity
    // (1), unless the invoice is closed (SITUACAO 'F').
    int exigeOsMntAplicacaoDireta = 0;
    QString situacao;
    // The multi CT-e import posts the items: the refusals marked as raising
    // raise kMultiCteInconsistente with their message instead of showing it, and the
    // CFOP is not checked.
    bool importacaoMultiCte = false;
    // The stock quantity of the items is typed by hand (the category's
    // INFORMAR_QTDE_AUX_MOV_ESTOQUE under billing method M): boxes may stay 0.
    bool informarQtdeAuxMovEstoque = false;
    // Puts the focus on the item form's edit of the column, showing its tab;
    // empty without an item form on screen.
    std::function<void(const QString& coluna)> foca;

    // The values of an invoice record with the columns of the workbench's
    // list (the record on screen, or the stored header read by key); the
    // flags of the road (multi CT-e, typed stock quantity, focus) stay unset.
    static DadosItensFechamento DaNota(const data::DataSet& nota);
};

// The warehouse's name when it belongs to the company and stocks the
// material actively; otherwise empty, after its refusal (error) was shown.
QString ValidaAlmoxarifado(double almoxarifado, double empresa, double material, ui::PromptService& prompts);

// `item`: the row being posted (insert or edit).
void VerificaItemAntesDeGravar(data::DataSet& item, const DadosItensFechamento& dados, ui::PromptService& prompts);

// The item's cost split against its amount: a difference to the cent is
// shown as a warning and the post goes on (true); a maintenance-order
// quantity that differs from the item's refuses it (its message, false)
// while the invoice requires orders for direct application and is not closed.
bool VerificaRateioItem(const data::DataSet& item, const DadosItensFechamento& dados, ui::PromptService& prompts);

// The first import datum an item of an import invoice lacks: the message,
// its column, and the page and field of the item form where it is typed.
struct FaltaImportacao {
    QString mensagem;
    QString coluna;
    QString pagina;
    QString campo;
};
// `item`: the current row of the invoice's items. Zero is accepted for the
// customs expenses and the IOF, not for the import tax's base.
std::optional<FaltaImportacao> FaltaDadoImportacao(const data::DataSet& item);

} // namespace ne::entry_invoice
