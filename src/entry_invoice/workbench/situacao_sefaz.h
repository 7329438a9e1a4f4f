#pragma once
// What SEFAZ's answer about one document says of its state, for the inbox's
// "Gerar Nota Entrada": a document counts as cancelled only when the answer
// shows its cancellation, and an answer that cannot be read confirms nothing.
#include <QByteArray>

namespace ne::entry_invoice {

enum class SituacaoNaSefaz {
    Autorizada,
    Cancelada,
    // Not XML, or no status of the document in it.
    Ilegivel,
};

// `resposta`: the service's answer (a distribution answer by key, whose last
// document is read, or a situation query's answer). Cancelled: the status of
// a cancelled document (101, 151, 653), the summary's situation 3, or a
// registered cancellation event (110111 with 135, 136 or 155).
SituacaoNaSefaz LeSituacaoNaSefaz(const QByteArray& resposta);

} // namespace ne::entry_invoice
