#pragma once
// The received document kept with the incoming invoice it became.
#include "fiscal_xml/engine/document.h"

namespace ne::data {
class Database;
}

namespace ne::xml_import {

// Stores the document exactly as it was received (not the working DOM, which
// reads have grown), whatever its size, in ARQUIVO_XML of the invoice
// `sequencialNotaEntrada`. Runs inside the caller's unit of work: it neither
// starts nor commits one.
void GravaXMLNotaEntrada(data::Database& db, double sequencialNotaEntrada, const xml::Document& documento);

} // namespace ne::xml_import
