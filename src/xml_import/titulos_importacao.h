#pragma once
// The payables an imported document brings before anything is written: the
// NF-e's duplicates, the CT-e's bill or its carrier's freight plan, each
// netted of the supplier advances the user chose to offset.
#include "xml_import/documento_importado.h"

#include "platform/util/decimal.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace ne::xml_import {

struct LinhaTitulo {
    QString numeroDuplicata;
    QDate vencimento;
    std::optional<Decimal> valor;  // none: the document left it empty
    int aprovado = 0;
};

// One instalment of the carrier's plan, in the plan's order.
struct ParcelaPlano {
    int numero = 0;
    Decimal percentual;
    int diasVencimento = 0;
    int ultimaParcela = 0;
    QString criterioAprovacao;  // "S": the last instalment takes the remainder, the first is approved
};

// Nets `adiantamentos` (the advance rows offset) off `linhas` once, in due
// date order: each row takes what is left of it, none goes below 0, and a row
// netted to nothing is dropped. Rows keep their order.
std::vector<LinhaTitulo> Compensa(std::vector<LinhaTitulo> linhas, Decimal adiantamentos);

// "54915.05" -> 54915.05; empty text -> none; a text that is no number
// raises the conversion error.
std::optional<Decimal> ValorDocumento(const std::string& texto);

// The document's own rows: its duplicates, or, for a CT-e without them, its
// bill (vOrig, else the first component's value), numbered with the CT-e's
// number and due on its emission date. A CT-e of the earlier layouts: one row per element of
// its billing from the bill on.
std::vector<LinhaTitulo> TitulosDoDocumento(const DocumentoImportado& documento);

enum class RegraPlano {
    // The load: the remainder and the first instalment's approval follow the
    // carrier's criterion "S".
    Criterio,
    // The category's rebuild: the last instalment always takes the remainder,
    // the first of several is approved.
    Sempre,
};

// The instalments of `total` less `adiantamentos`: shares rounded to cents
// (halves away from zero), due `diasVencimento` after `emissao`; a share of
// 0 or less gives no row.
std::vector<LinhaTitulo> ParcelasDoPlano(const std::vector<ParcelaPlano>& plano, Decimal total,
                                         Decimal adiantamentos, const QDate& emissao, const QString& numeroNota,
                                         RegraPlano regra);

} // namespace ne::xml_import
