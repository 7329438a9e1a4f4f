#pragma once
// "Manifestação do Destinatário": the keys to send, the event and its
// justification. The date and zone shown are for information: the event
// takes the server's date and time and the zone of the company's state.
#include "entry_invoice/workbench/caixa_entrada.h"

#include "forms/single_forms.h"

#include "platform/ui/controls.h"

namespace ne::entry_invoice {

class TF_Notas_Destinadas_Mde : public forms::TFilter5 {
public:
    explicit TF_Notas_Destinadas_Mde(QWidget* owner = nullptr);

    ui::Memo* Memo1;         // the keys, one a line
    ui::Label* cxDataEvento; // now, for information
    ui::Edit* edFuso;
    ui::ComboBox* ComboBox1; // the event
    ui::Memo* Memo2;         // justification

    // Only the events that apply to the documents: the four of NF-e, or for
    // CT-e the disagreement, or its cancellation when they are in disagreement.
    void OfereceEventos(bool cte, bool emDesacordo);
    EventoManifestacao Evento() const;
};

} // namespace ne::entry_invoice
