#pragma once
// Tells whoever shows an invoice that its payables or the receivables offset
// against them changed, whichever window or road changed them. The detail
// form listens and reads its lists again; the payables folder speaks.
#include "entry_invoice/record/titulos_roads.h"

#include <QObject>

namespace ne::entry_invoice {

class AvisosTitulosNota : public QObject {
    Q_OBJECT
public:
    static AvisosTitulosNota& Instancia();

    // Emits what `alterados` says changed of invoice `nota`.
    void Avisa(double nota, const TitulosAlterados& alterados);

signals:
    void TitulosPagarAlterados(double sequencialNotaEntrada);
    void TitulosCompensadosAlterados(double sequencialNotaEntrada);
};

} // namespace ne::entry_invoice
