#pragma once
// The bank-slip REST road of both managers: the open collection titles of
// the listed exit notes (key 9), what the bank-slip service client needs of
// each, and the remarks text printed on a title's slip.
#include "platform/data/database.h"
#include "platform/data/query.h"

#include <QString>

#include <vector>

namespace ne::edoc::boletos {

// The titles handed to the bank-slip service, in exit-note then title
// order. Two optional blocks choose them: "CRITERIO-00" the titles listed
// under key 10, "CRITERIO-01" the exit notes listed under key 9,
// "NUMERADOS" the titles that have their slip's number.
QString TextoTitulosPlugBoleto();

// `titulos` opened on `db` over the exit notes of key 9; with
// `somenteNumerados` only the titles that have their slip's number.
void AbreTitulosPlugBoleto(data::Database& db, data::Query& titulos, bool somenteNumerados);

// `observacoes` made to read, each time it opens, the remarks of the
// current title of `titulos`: its account's own text when the account keeps
// one, else its bank's.
void PreparaObservacoesPlugBoleto(data::Database& db, data::Query& observacoes, const data::Query& titulos);

// The invoices whose titles the load-list tab hands to the bank-slip
// service: every note of the load lists the tab shows (key 14) and of the
// load lists loaded under one of them as their master.
std::vector<double> NotasDosRomaneiosPlugBoleto();

} // namespace ne::edoc::boletos
