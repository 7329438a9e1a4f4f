#pragma once
// The global routine library's database routines: small reads that every
// window of the module makes (one column of a row by its key, the system
// configuration, sequences, the server's clock, user and company), the long
// IN-lists of the work table VORNA.CLAUSULA_IN, the named optional blocks of
// SQL text and a few dataset helpers.
//
// Every routine runs a temporary query on the alias "Data_Base", so it works
// on the host's connection inside whatever transaction the caller has open,
// and commits nothing. Values always reach the database as bound parameters.
// Where a routine puts a table, column or sequence name it was given into the
// SQL text, the name is checked first: plain identifiers, schema-qualified
// ones allowed (and, for BuscaCampo's table list, "TABLE [ALIAS], ...");
// anything else is refused with ne::data::DataError "Nome inválido: ...".
// BuscaCampo's column list and condition are read as house-SQL expressions
// over its tables (refused with "Expressão inválida: ...").
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <optional>

class QObject;

namespace ne::data {
class DataSet;
class Params;
class Query;
} // namespace ne::data

namespace ne::core {

// --- lookups and reads -------------------------------------------------------

// The first column of the first row of
//   SELECT <campo> FROM <tabela> WHERE <campoChave> = :1 [AND (<condicao>)]
// with the key bound as its text form (a null key matches nothing); null when
// no row matches. `campo` is a list of expressions (NVL(A, B), A || ' - ' ||
// B ...) and `condicao` one expression, both over the columns of `tabela`
// (unqualified, or qualified by a table or alias of the list), the house
// functions and operators; their literals are bound. Sub-selects, parameters,
// comments, ";" and a condition that is not one expression are refused. A
// key the key column cannot hold ("abc" for a numeric code) matches nothing.
QVariant BuscaCampo(const QString& tabela, const QString& campo, const QString& campoChave,
                    const QString& condicao, const QVariant& chave);

// The same statement, the key bound with its own type; one parameter per
// column of the first row (named like the column, of its type, in-out,
// holding the value's text, '' for null), or null when no row matches.
std::unique_ptr<ne::data::Params> BuscaRegistro(const QString& tabela, const QString& campos,
                                                const QString& campoChave, const QString& condicao,
                                                const QVariant& chave);

// A column of the single-row system configuration VORNA.CONFIG_VORNA; null
// when the table has no row. A column the table lacks: the database's error.
QVariant LeConfiguracao(const QString& coluna);

// The next value of a sequence. Every failure (no such sequence, no right,
// lost connection, a name that is no identifier) becomes
// "Sequence <name> não existe!".
double ProximoSequencial(const QString& sequencia);

QDateTime DataHoraServidor();
QString UsuarioAtual();
int CodigoUsuarioAtual();
// The session's current company; 0 when the server has none.
int EmpresaAtual();
// "<Todas>" for codes of 0 or less (without reading); else the upper-cased
// company name, '' when the company does not exist.
QString NomeEmpresa(double codigoEmpresa);
QString NomeInstalacao();
// The current company's logo; nullopt when there is none or it is not a
// picture. Never raises: a failure also gives nullopt.
std::optional<QImage> LogotipoEmpresa();
QString RamoAtividadeEmpresa(double codigoEmpresa);
// The entity's ATIVA flag; 0 when the entity does not exist.
int EntidadeAtiva(double idEntidade);
// The server's user-facing text of a package error message; the message
// itself when the server gives an empty or blank text.
QString MensagemErroPacote(const QString& mensagem);
bool RecursoIntegracaoAtivo(const QString& nomeApi, const QString& nomeRecurso);

// --- IN-list work table ------------------------------------------------------

void LimpaClausulaIn(int chave);
// Numbers go to NUMERO, dates to DATA, texts to CARACTER; any other value
// (null, Boolean, 64-bit integers, ...) raises "Tipo de dado inválido!"
// before anything is written.
void InsereClausulaIn(int chave, const QVariant& dados);

// --- SQL text and datasets ---------------------------------------------------

// Switches the named optional blocks of the query's SQL on or off:
//   on:  /*NAME(I)*/ ... /*NAME(F)*/            (part of the statement)
//   off: /*NAME(R) ... NAME(R)*/                (one comment, ':' doubled)
// Assigning the text back closes the query and re-reads its parameters.
void AtivaBlocosSQL(ne::data::Query& query, std::initializer_list<QString> blocos, bool ativar);
// The same switch on a text (markers matched with exact case; a block already
// in the wanted state, or whose end marker is missing, stays as it is).
QString AtivaBlocosTexto(const QString& sql, const QStringList& blocos, bool ativar);
void AtivaBlocosSQL(ne::data::Query& query, const QStringList& blocos, bool ativar);

// Every occurrence of `antigo` replaced by `novo`, left to right, exact case,
// replacements not rescanned; an empty `antigo` changes nothing.
QString SubstituiTexto(const QString& texto, const QString& antigo, const QString& novo);
// SubstituiTexto on every line of the query's SQL.
void SubstituiTextoSQL(ne::data::Query& query, const QString& antigo, const QString& novo);

// A new query on "data_base" with the text, opened; stored in `query` and
// returned. The caller owns it.
ne::data::Query* AbreQuery(std::unique_ptr<ne::data::Query>& query, const QString& sql);

// Closes and reopens the dataset and returns to the record that was current
// (when it is still there).
void AtualizaMantendoPosicao(ne::data::DataSet& dataSet);

// Whether the open record of the query holds changes: a modified blob, in
// edit state a field whose text differs from its old text, in insert state a
// field that is not null.
bool DadosAlterados(ne::data::Query* query);

// Closes every open query the form (or any QObject) owns; other datasets are
// left alone.
void FechaQueries(QObject* form);

QVariant IfThenVariant(const QVariant& condicao, const QVariant& seVerdadeiro, const QVariant& seFalso);

} // namespace ne::core
