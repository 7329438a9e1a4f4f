#pragma once
// The queries a table-driven layout reads, shared by its one-page and its
// continuous-form composition.
#include "printing/invoice_layout.h"

#include "platform/data/query.h"

#include <memory>

namespace ne::printing {

// A query on the module's database with the invoice key bound to
// SEQUENCIAL_NOTA_ENTRADA (not opened).
std::unique_ptr<data::Query> AbreComChave(const QString& sql, double chave);
// The layout's invoice query, opened: the invoice with its counterpart.
std::unique_ptr<data::Query> AbreNotaDoLayout(const LayoutNota& layout, QObject* owner, double chave);
// The layout's item query, opened, in order of material name.
std::unique_ptr<data::Query> AbreItensDoLayout(const LayoutNota& layout, double chave);

// The continuous-form composition of a layout that has a Continuacao.
void ImprimeContinuo(const LayoutNota& layout, QObject* owner, void* printEngine, double sequencialNotaEntrada);

} // namespace ne::printing
