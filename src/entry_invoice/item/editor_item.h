#pragma once
// The item form as the detail form opens it, without its window class: a new
// item or the current one of the invoice's item list (Q_Item_Entrada, see
// ItensNotaEntrada), and the focus on a column a check refused.
#include <QString>

class QWidget;

namespace ne::data {
class Query;
}

namespace ne::entry_invoice {

class IDetalheDoItem;
class NotaEntrada;

class EditorItemNota {
public:
    virtual ~EditorItemNota() = default;
    // A new item; the caller has saved the invoice header first.
    virtual void NovoItem(data::Query& itens) = 0;
    // The current item; its material stays as it is.
    virtual void AlteraItem(data::Query& itens) = 0;
    // The new item took its defaults; a CFOP copied from the invoice's last
    // item is checked as if it had been typed.
    virtual void NovoItemPreenchido(bool cfopCopiado) = 0;
    // The focus on the enabled edit of that column, when the form has one.
    virtual void FocaColuna(const QString& coluna) = 0;
};

// The item form, owned by `owner`, for the invoice and the form it edits for.
EditorItemNota& CriaEditorItem(QWidget* owner, NotaEntrada& nota, IDetalheDoItem& detalhe);

} // namespace ne::entry_invoice
