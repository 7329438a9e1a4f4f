#pragma once
// "Documentos" of the NF-e pages of both manager windows: the ticked
// invoices' duplicatas and bank slips, the return voucher and the delivery
// stubs, reached through the frame's interface.
#include "edoc/janelas/quadro_edoc.h"

#include <QString>

#include <vector>

namespace ne::edoc::janelas {

void DocumentosDasNotas(IQuadroEdoc& quadro);

// A customer's duplicata routine, registered under its name, reading the
// ticked notes of the manager window it is handed.
class IRotinaDuplicata {
public:
    virtual ~IRotinaDuplicata() = default;
    virtual void ImprimeDuplicatas(IQuadroEdoc& gerenciador) = 0;
    static QString RoadDescription(const QString& nome) { return QStringLiteral("rotina de duplicata ") + nome; }
};

} // namespace ne::edoc::janelas
