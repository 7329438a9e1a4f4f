#pragma once
// TReclassificacao: tells the enterprise application's webhooks API which
// product codes, warehouses, quantities and weights moved from one code to
// another when stock changed its code without a sale or purchase: a
// production order of reclassification ("OP"), an incoming invoice of
// reclassified products ("NF"), the shipped products of a load list that
// left under another code ("FAT") or a production order whose product has a
// composition ("EP"). It reads the reclassification on the host
// connection, builds one document and posts it as the resource
// "Reclassificacao" of the API "QuorvaneWebhooks", only when that resource
// is configured.
#include "payments/integracao_rest.h"

#include <chrono>
#include <optional>

namespace ne::payments {

class TReclassificacao {
public:
    // "OK" or the error text; it never raises. A resource not configured,
    // or a kind and id without a header row, is "OK" with nothing sent.
    QString Post_Reclassificacao(const QString& AId_Reclassificacao, const QString& AOperacao,
                                 const QString& ATipoReclassificacao, const QString& AJsonRetorno);

    // A caller's own limit for the whole answer (the detail form's 10 s).
    void LimitaTempo(std::chrono::milliseconds limite) { limite_ = limite; }

    // The document that would be posted (an empty object when nothing
    // would): `temCabecalho` false when the kind and id have no header row,
    // `temItens` false when the header has no item that changed its code.
    static ordered_json Documento(data::Database& host, double id, const QString& tipo, const QString& operacao,
                                  const QString& idTexto, bool& temCabecalho, bool& temItens);

private:
    std::optional<std::chrono::milliseconds> limite_;
};

} // namespace ne::payments
