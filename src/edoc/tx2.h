#pragma once
// The TX2 text in which every document goes to the e-document manager
// server: control lines that open and close a request, a document, an item
// and a repeatable group, and field lines ("name=value") written from the
// rows of the documents' TX2 queries, whose column names are the layout's
// field names and whose last column is the row's key, never sent.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

namespace ne::data {
class DataSet;
class Database;
class Params;
}

namespace ne::edoc::tx2 {

inline const QString kIncluir = QStringLiteral("INCLUIR");
inline const QString kSalvar = QStringLiteral("SALVAR");
inline const QString kIncluirItem = QStringLiteral("INCLUIRITEM");
inline const QString kSalvarItem = QStringLiteral("SALVARITEM");
inline const QString kIncluirCobranca = QStringLiteral("INCLUIRCOBRANCA");
inline const QString kSalvarCobranca = QStringLiteral("SALVARCOBRANCA");
inline const QString kFormato = QStringLiteral("Formato=tx2");
inline const QString kIgnorarModo = QStringLiteral("ignorarmodo=true");

// "NumLote=" and the batch number without decimals.
QString LinhaNumeroLote(double numeroLote);
// "INCLUIRPARTE=" / "SALVARPARTE=" and the group's name.
QString IncluirParte(const QString& grupo);
QString SalvarParte(const QString& grupo);

// The lines as the manager server reads them: joined by CR LF.
QString Texto(const QStringList& linhas);

struct OpcoesCampos {
    // Writing stops before the column of this name (case-insensitive); empty:
    // every column but the last.
    QString colunaParada;
    // Accented letters to plain ones, as the SAT's character set wants.
    bool semAcentos = false;
};

// A column's value as the layout reads it: whole numbers without decimals,
// other numbers with a point, text as stored; null stays null.
QVariant ValorTexto(const QVariant& valor);

// One row as the writer reads it: column names and values in column order.
using LinhaTX2 = std::vector<std::pair<QString, QVariant>>;

// Every row of a TX2 query, each value as ValorTexto gives it.
std::vector<LinhaTX2> LinhasDaConsulta(data::Database& banco, const QString& sql, const data::Params& params);

// The field lines of a row: every column but the last (the row's key), in
// column order; a null column writes no line; the value's lines are trimmed
// and joined by blanks, and trimmed. A row of fewer than two columns writes
// nothing.
void EscreveCampos(QStringList& linhas, const LinhaTX2& linha, const OpcoesCampos& opcoes = {});
// The same for the dataset's current record.
void EscreveCampos(QStringList& linhas, const data::DataSet& dados, const OpcoesCampos& opcoes = {});

// The SAT's accent map: each of "áçéíóúàèìòùâêîôûãõËÜÁÇÉÍÓÚÀÈÌÒÙÂÊÎÔÛÃÕËÜºª"
// becomes the letter at the same place of
// "aceiouaeiouaeiouaoeuACEIOUAEIOUAEIOUAOEU.." ("º" and "ª" a point).
QString TrocaAcentos(const QString& texto);

} // namespace ne::edoc::tx2
