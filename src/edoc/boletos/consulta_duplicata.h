#pragma once
// Which listing of duplicatas the company's own duplicata routines read: a
// meat packer or soap maker (business lines FRIG and SOAP) lists its load
// lists' duplicatas by how the load list was sold, every other company the
// plain listing of the exit notes of key 8.
#include <QString>

namespace ne::edoc::boletos {

enum class ConsultaDuplicata {
    Padrao,     // the titles of the exit notes of key 8
    MetodoC,    // the same, of a load list sold without a merchant
    SemTitulo,  // a merchant's load list whose representative bills on commission type 3: the notes' values
    Marchant,   // by merchant: the orders' customers that are their own representatives
};

// The choice from the first financial document: `ramo` the company's business
// line, `marchant` the orders of the load list whose representative is the
// customer with a commission made up of the result ('R'), `distribuir` of
// the load list, `representantesTipo3` its orders of a representative with
// commission type 3.
ConsultaDuplicata EscolheConsultaDuplicata(const QString& ramo, int marchant, const QString& distribuir,
                                           int representantesTipo3);
QString TextoConsultaDuplicata(ConsultaDuplicata consulta);

// The text for the exit notes now listed: read from the newest exit note of
// the invoices of key 7 (empty when there is none).
QString SqlImpressaoDuplicata();

} // namespace ne::edoc::boletos
