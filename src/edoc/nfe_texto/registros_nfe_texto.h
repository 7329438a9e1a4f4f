#pragma once
// The pipe-delimited records that the outside NF-e emitter program reads: one
// line a record, its tag and each field followed by "|", ended by a carriage
// return alone. The statements of each document kind deliver every field as
// text already formatted; these routines only put the records in order and
// pick the tax groups by the items' situation codes.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <vector>

namespace ne::edoc::nfe_texto {

// One row of a kind's header or item statement: column alias (upper case)
// to its text.
using LinhaNFe = QHash<QString, QString>;

// The columns of a statement's current row, aliases upper-cased.
LinhaNFe LinhaDeColunas(const std::vector<QString>& nomes, const std::vector<QString>& valores);

struct NotaNFeTexto {
    LinhaNFe cabecalho;
    std::vector<LinhaNFe> itens;
    // The notes this one refers to (returns, complements): B13 with the
    // access key, B14 for a note without one.
    std::vector<LinhaNFe> referenciadas;
    // The bill of a note that is sold on terms (records Y to Y07): its
    // receivable titles, the first row also carrying the bill's totals.
    bool cobranca = false;
    std::vector<LinhaNFe> titulos;
    // A sale of a load list: record G for the order's delivery place and
    // X33 for the load list's seal.
    bool venda = false;
    QString numeroNota;         // the note number written in B
    QString observacoesExtras;  // appended to infCpl in Z
};

// The records of a note, accents removed, or the reason the emitter could
// not read them (an item whose ICMS, PIS or COFINS situation has no group):
// such a note gets no text at all rather than a record without line end.
struct TextoNota {
    QString texto;
    QString recusa;
    bool Recusada() const { return !recusa.isEmpty(); }
};

TextoNota MontaTextoNota(const NotaNFeTexto& nota);

// A field as the emitter may read it: a "|" or a line break inside would
// shift the fields that follow, so each becomes a blank.
QString CampoSeguro(const QString& valor);

// The first line of a file of `quantidade` notes ("NOTA FISCAL|1|" for the
// stored text of one note), with its carriage return.
QString LinhaAbertura(int quantidade);

// The text in the emitter's code page, windows-1252; a character it lacks
// becomes "?".
QByteArray TextoWindows1252(const QString& texto);

} // namespace ne::edoc::nfe_texto
