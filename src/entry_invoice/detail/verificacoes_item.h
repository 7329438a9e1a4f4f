#pragma once
// The checks and completions of an item row before it is posted, whoever
// posts it: the item form's save (through the detail form's items dataset)
// and the importers, which post items through the same dataset or call this
// routine on a row of their own. No window is needed: the category's flags
// are read from its row, the cost split and the warehouse are asked of the
// detail form's side (IDetalheDoItem), and a refusal that sends the user to
// a field asks whoever shows the item to put the focus there.
//
// The order is fixed: the quantity, the fiscal codes, the import and unit
// cost, the cost split, the stock conversion and ICMS-ST rules, the return
// bulletin, CIAP, book remarks, boxes, warehouse, intermediary, remittance,
// the ICMS code and the DIFAL rate. The first refusal shows its message and
// ends in the silent abort; completions made before it stay in the row.
#include <QString>

#include <functional>

namespace ne::data {
class DataSet;
}

namespace ne::entry_invoice {

class IDetalheDoItem;

// The message of every refusal that stops an unattended multi CT-e import.
extern const char* const kMultiCteInconsistente;

struct ContextoVerificacaoItem {
    IDetalheDoItem& detalhe;
    // Puts the focus on the item form's edit of the column, showing its tab;
    // empty without an item form on screen.
    std::function<void(const QString& coluna)> foca;
    // The multi CT-e import posts the items: the refusals marked as raising
    // raise kMultiCteInconsistente instead of showing their message, and the
    // CFOP is not checked.
    bool importacaoMultiCte = false;
    // The stock quantity of the items is typed by hand (the category's
    // INFORMAR_QTDE_AUX_MOV_ESTOQUE under billing method M): boxes may stay 0.
    bool informarQtdeAuxMovEstoque = false;
};

// `item`: the row being posted (insert or edit); `nota`: the invoice record.
void VerificaItemAntesDeGravar(data::DataSet& item, data::DataSet& nota, const ContextoVerificacaoItem& contexto);

} // namespace ne::entry_invoice
