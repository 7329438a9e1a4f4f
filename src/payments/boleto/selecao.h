#pragma once
// The slip selection: one row per open collection title of the invoices or
// titles the caller listed, with what the slip of each is filled from, and
// the agency query of its accounts.
#include "platform/data/database.h"

#include <QDate>
#include <QList>
#include <QVariantMap>

namespace ne::payments::boleto {

// Which design text selects: `Avulso` while a manager shows its NF-e or
// NFS-e tab (titles of an exit invoice only), `Laser` otherwise (titles
// without an invoice too).
enum class TextoSelecao { Avulso, Laser };

// What the titles are chosen by: the exit invoices listed under key 9
// ("A") or the titles listed under key 10 ("M").
enum class OrigemSelecao { Notas, Titulos };

// 0 the title's value; 1 the open value at the base date; 2 the updated
// value at the base date, due on the base date.
struct ValoresSelecao {
    int opcaoValor = 0;
    QDate dataBase;
};

// The abatement the collection instructions of the title aliased `T` grant,
// as an SQL expression (0 without any); `soInstrucoesEnviadas` leaves out
// the instructions the title's bank is told not to receive.
QString TextoAbatimentoTitulo(bool soInstrucoesEnviadas);

// The design text as kept, both optional blocks in it.
QString TextoSelecaoBoleto(TextoSelecao texto);

// The rows of the chosen text, in invoice then title order ("A") or title
// order ("M"); column names upper case.
QList<QVariantMap> SelecionaTitulosBoleto(data::Database& db, TextoSelecao texto, OrigemSelecao origem,
                                          const ValoresSelecao& valores);

// Agency of the title account and the correspondent account's agency and
// number (`Q_AgenciaBoleto`); empty values when an account is missing.
QVariantMap AgenciaBoleto(data::Database& db, const QVariant& contaCorrente, const QVariant& contaCorrespondente);

// The collection parameters of an account for a company and a species
// (`Q_ParametrosCobranca`: IMPRIME_BOLETO and the QR_CODE_* columns of the
// PIX request); empty when it has none.
QVariantMap ParametrosCobranca(data::Database& db, const QVariant& empresa, const QVariant& conta,
                               const QVariant& especie);

} // namespace ne::payments::boleto
