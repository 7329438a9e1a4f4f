#pragma once
// The JSON bodies of the bank-slip service, built from a dataset row
// through field maps: each entry names a column, a JSON key and the kind of
// value. A slip also carries up to eight message lines cut from the bank's
// remarks text, whose placeholders take values of the title.
#include "platform/data/database.h"
#include "platform/data/dataset.h"

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

#include <vector>

namespace ne::payments::boleto {

using ordered_json = nlohmann::ordered_json;

enum class TipoCampoJson { String, Numeric, Integer, Boolean, Date, DateTime, Money };

struct CampoJson {
    QString coluna;  // empty: the key always gets its default
    QString chave;
    TipoCampoJson tipo;
};
using MapaCampos = std::vector<CampoJson>;

// The slip of one title (59 entries), the print request (1), and the key
// names of the beneficiary, account and agreement registrations.
const MapaCampos& MapaCamposBoleto();
const MapaCampos& MapaCamposImpressao();
const MapaCampos& MapaCamposCedente();
const MapaCampos& MapaCamposConta();
const MapaCampos& MapaCamposConvenio();

// The member of one entry for the current record; `impressao` applies the
// print body's rules. Adds nothing where the rules say no member.
void AdicionaCampo(ordered_json& objeto, const data::DataSet& dados, const CampoJson& campo, bool impressao = false);

// Up to eight message lines: each the text up to its next full stop,
// trimmed, cut to 70 characters, in plain ASCII for the slip service (as
// written for a slip printed here); an empty line where no full stop is left.
enum class FormaLinhas { Ascii, ComoEscrito };
QStringList LinhasMensagem(const QString& observacao, FormaLinhas forma = FormaLinhas::Ascii);

// The remarks text with the title's placeholders replaced; the lookups of
// invoice, order, customer and agent run on `db`.
QString SubstituiMarcadores(data::Database& db, const QString& observacao, const data::DataSet& titulos);

// The array of the slips of every title, first to last. The remarks
// dataset (column OBSERVACAO_BOLETO) is opened again for each title.
ordered_json MontarJSONBoletos(data::Database& db, data::DataSet& titulos, data::DataSet& observacoes);
// The print request of the current title for the integration ids.
ordered_json MontarJSONImpressao(const data::DataSet& titulos, const QStringList& idsIntegracao);

// The body text as the service reads it: Latin-1, '?' where a character
// has no Latin-1 form. nlohmann escapes nothing above 0x7F, so no \u
// sequence needs undoing.
QByteArray CorpoLatin1(const ordered_json& json);
// An answer of the service read as JSON: UTF-8 when it is valid UTF-8,
// Latin-1 otherwise; \uXXXX escapes are read by the parser (an escaped
// quote stays a quote inside its string). Raises on an answer that is not
// JSON.
ordered_json LeResposta(const QByteArray& corpo);

} // namespace ne::payments::boleto
