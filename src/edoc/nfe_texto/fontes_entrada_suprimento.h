#pragma once
// The statements of the NF-e text of incoming invoices of supplies (kind
// "ES") and of cooperative members' milk (kind "EC"): the header of each
// requested note, its items, and the line that names a requested note in
// the list of notes without text. Every column is
// text formatted as the emitter program reads it; a value the note lacks is
// a single space.
#include <QString>

namespace ne::edoc::nfe_texto {

// Notes whose key is in the IN-list :CHAVE_LISTA, by note number. A note
// whose company or recipient has a CEP the register lacks (or a CEP without
// city) gives no row.
QString SqlCabecalhoEntradaSuprimento();
// The items of :SEQUENCIAL_NOTA.
QString SqlItensEntradaSuprimento();
// The same for cooperative members' milk ("EC"): the member's property as
// recipient, the milk delivered as items.
QString SqlCabecalhoLeiteCooperado();
QString SqlItensLeiteCooperado();
// NOTA, SERIE and DESTINATARIO of the entry note :SEQUENCIAL_NOTA.
QString SqlListagemNotaEntrada();

} // namespace ne::edoc::nfe_texto
