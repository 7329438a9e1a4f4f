#pragma once
// The payment parts of an NF-e's TX2 text (YA, one per payment: the card
// transaction of a card-paid order, else the note's own payment form) and
// the sales intermediary (YB), after the items; and the card-sale checks
// around a load list's send: the pre-authorisation before, the capture
// after the send and after a resolve.
#include "edoc/nfe/tx2_nfe.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace ne::payments {
class TCieloCheckout;
}

namespace ne::edoc::nfe {

struct ParametrosPagamentoNFe {
    double idNota = 0;
    double codigoEmpresa = 0;
    QString modeloDocumento = QStringLiteral("55");
    QString ambiente;  // the environment label; empty is production
    CaminhoEmissao caminho = CaminhoEmissao::Servidor;
    // The start of a technical note's version ("2020.006", 1.10) for the
    // note's company, model and environment; empty: DataVigenciaNotaTecnica.
    std::function<QDateTime(const QString& codigo, double versao)> vigenciaNotaTecnica;
};

// Appends the note's YA and YB parts; may take the indIntermed_B25c line out
// of `linhas` before "2020.006" is in force. A payment code 16 to 19 before
// its date writes the red line, sets the note back to typing and throws
// LoteInterrompido.
void GerarPagamentosTX2NFe(QStringList& linhas, const ParametrosPagamentoNFe& parametros, ui::RoadLog& log);

// The card brand's code in the layout ("ELO" "06", any other "99").
QString CodigoBandeiraCartao(const QString& bandeira);

// The checkout client of one run of the card checks; empty: a plain one.
using FabricaCheckoutCartao = std::function<std::unique_ptr<payments::TCieloCheckout>()>;

// Card-paid orders of the ticked notes (authorised, paid through the card
// checkout): the pre-authorisation checked before the send, the payment
// captured after it; a note whose payment is not in order goes back to 'P'
// with a red line, the others go on. The checkout client is made only when
// some note was paid by card.
void ConsultarPreAutorizacaoCartao(const std::vector<double>& idsNotas, ui::RoadLog& log,
                                   const FabricaCheckoutCartao& fabrica = {});
void CapturarVendasCartao(const std::vector<double>& idsNotas, ui::RoadLog& log,
                          const FabricaCheckoutCartao& fabrica = {});

} // namespace ne::edoc::nfe
