#pragma once
// The items of an NF-e's TX2 text: each item's fields (product, ICMS, IPI,
// import tax, PIS, COFINS, fuel, approximate taxes, tax reform) and its
// parts (import declaration with its additions, presumed credit, the
// referenced document, export detail and drawback, fuel origin, traceability),
// from the item queries over the item view.
#include "edoc/nfe/tx2_nfe.h"

#include <QString>
#include <QStringList>

namespace ne::edoc::nfe {

struct ParametrosItensNFe {
    double idNota = 0;
    double codigoEmpresa = 0;
    QString modeloDocumento = QStringLiteral("55");
    QString letraAmbiente = QStringLiteral("P");
    int reformaTributariaAtiva = 0;  // of the note's issue date
    CaminhoEmissao caminho = CaminhoEmissao::Servidor;
};

// Appends "INCLUIRITEM" ... "SALVARITEM" for every item of the note, in item
// order. On the component path the keys of the notes that the items return
// are left under key 33 of VORNA.CLAUSULA_IN (cleared first), so that the
// note's references do not name them again. Throws std::exception when a
// query fails.
void IncluirItensNFe(QStringList& linhas, const ParametrosItensNFe& parametros);

} // namespace ne::edoc::nfe
