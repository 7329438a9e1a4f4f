#pragma once
// The documents of the earlier layouts read into the same neutral form the
// current import shows: NF-e 2.00 and CT-e 1.04 as the first generation of
// the import form reads them, NF-e 3.10 and CT-e 2.00 as the second does.
// Each is bound through its own layout; the walk is the current one, and
// only what these generations read differently is read here.
#include "xml_import/documento_importado.h"

#include <string>

namespace ne::xml_import {

enum class GeracaoImportacao {
    Primeira, // NF-e 2.00, CT-e 1.04
    Segunda,  // NF-e 3.10, CT-e 2.00
};

// Binds and reads. The parser's and the binding's errors reach the caller.
DocumentoImportado LeDocumentoAnterior(xml::Document& documento, TipoDocumento tipo, GeracaoImportacao geracao);

// The `versao` of a CT-e's cteProc; empty when it has none. The binding's
// error (another root) reaches the caller.
std::string VersaoCTe(xml::Document& documento);

} // namespace ne::xml_import
