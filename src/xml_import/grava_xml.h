#pragma once
// The received document kept with the incoming invoice it became.
#include "fiscal_xml/engine/document.h"

namespace ne::data {
class Database;
}

namespace ne::xml_import {

// Stores the document exactly as it was received (not the working DOM, which
// reads have grown), whatever its size, in ARQUIVO_XML of the invoice
// `sequencialNotaEntrada`. A signed NF-e or CT-e is seldom under 5 000
// characters, so a size limit would leave almost every invoice without the
// fiscal document it was made from, which the company must keep and the XML
// export hands on. Runs inside the caller's unit of work: it neither starts
// nor commits one, so the invoice and its document are stored together or not
// at all.
void GravaXMLNotaEntrada(data::Database& db, double sequencialNotaEntrada, const xml::Document& documento);

} // namespace ne::xml_import
