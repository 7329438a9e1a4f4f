#pragma once
// What the e-document managers ask of the transport-document print form of
// the CT-e they selected (IN-list key 16), and what the form asks back of
// the manager that opened it.
#include "core/road_registry.h"

#include <QString>

class QWidget;

namespace ne::printing {

// What the form asks of the manager that opened it.
class IDocumentosDoGerenciador {
public:
    virtual ~IDocumentosDoGerenciador() = default;
    // True prints, false previews (the manager's own messages and errors).
    virtual void imprimeCartaFrete(bool imprimir) = 0;
    virtual void previewAbastecimentoViagem(bool imprimir) = 0;
};

// The form TF_eDocImpressaoDocumentos, modal over `owner`, released when it
// closes.
class IImpressaoDocumentosCte {
public:
    virtual ~IImpressaoDocumentosCte() = default;
    virtual void Mostra(QWidget* owner, IDocumentosDoGerenciador& gerenciador) = 0;

    static QString RoadDescription(const QString&) { return QStringLiteral("impressão dos documentos do CT-e."); }
};

// Registers the form's road (done when the library loads; tests call it
// again after unregistering).
void RegistraImpressaoDocumentosCte();

} // namespace ne::printing
