#pragma once
// What the two integration REST connections share: the services and their
// resources configured in VORNA_MAT.INTEGRACAO_API and INTEGRACAO_RECURSO,
// the operation letters and the words they are logged under, the state
// texts a status code gives, the error document callers receive, the
// installation's network settings and the module's own connection on which
// the configuration is read and every call logged. That connection runs
// outside any transaction, so each log statement is committed by itself and
// survives a rollback of the caller's work on the host connection.
#include "platform/data/database.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <memory>
#include <optional>

namespace ne::payments {

using ordered_json = nlohmann::ordered_json;

enum class TAutenticacao { BASIC, OAUTH2 };

// Operation letters: the first character of the caller's text counts.
// I 0, U 1, G 2, D 3, anything else 4.
int RetornaTipoOperacao(const QString& operacao);
// The log word of an operation code: "INCLUSÃO", "ALTERAÇÃO", "CONSULTA",
// "EXCLUSÃO", "PATCH".
QString PalavraOperacaoLog(int codigo);
// "insert" for I, "delete" for D, "update" otherwise.
QString RetornaOperacao(const QString& operacao);

// The state a status code gives the log row and the resource row.
struct EstadoIntegracao {
    QString situacao;
    QString ultimaMensagem;
    int resolve = 1;  // 1 pending, 0 concluded
};
EstadoIntegracao EstadoPorStatus(int status);
// The status a refused connection (and a failed check of the server's
// certificate) is logged with.
inline constexpr int kStatusConexaoRecusada = 10061;

// {"errorCode":"404","status":"Erro","message":texto}
QString RetornaJsonErro(const QString& texto);
// The same with the status the service answered (a refusal keeps its own
// code: 401, 422, 500 ...); 0 or less when no answer came gives "404".
QString RetornaJsonErro(const QString& texto, int status);
// {"documento":..,"operacao":..,"id_integracao":<number>}; the id's text is
// written as the number it is (0 when it is not one).
ordered_json RetornaHeadJson(const QString& documento, const QString& operacao, const QString& idIntegracao);

// The base address as configured, one trailing "/" removed.
QString UrlSemBarraFinal(const QString& url);

// Network settings of the installation: connect and total time-outs and
// the CA bundle the services' certificates must chain to (empty: the
// system's authorities).
struct RedeIntegracao {
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 30000;
    QString caBundle;
};
RedeIntegracao RedeIntegracaoInstalacao();

// A second connection to the database of `host`, made from its parameters
// "SERVER NAME", "USER NAME" and "PASSWORD" (the server of the host's own
// connection when it has no parameter), with the role VORNA_USER enabled
// after connecting (its password a setting, bound, never in the text) and,
// with `nls`, the session's national-language settings. Not connected yet.
std::unique_ptr<data::Database> ConexaoPropria(data::Database& host, bool nls);

// Connects `conexao` (made by ConexaoPropria) when it is not connected; the
// password leaves its parameter list once the login is done.
void AbreConexaoPropria(data::Database& conexao);

// The host's database: the module's data module's, else the component
// named "Data_Base". Raises "Não foi possível conectar ao banco de dados."
// when there is none.
data::Database& BancoHost();

// The service text (STORED_PROCEDURE) of the first resource `recurso` (any
// case) of a service whose address is set, the service chosen by its name
// (`api` contained in it, any case) or by its key; none when there is no
// such resource.
enum class EscolhaServico { PorNome, PorChave };
std::optional<QString> ServicoDoRecurso(data::Database& db, EscolhaServico escolha, const QString& api,
                                        const QString& recurso);

// A text whose characters outside ASCII are '?' (answers read as 7-bit).
QString ParaAscii7(const QString& texto);

} // namespace ne::payments

namespace ne::payments {

// Parameters by name for one statement; a QString value binds as text, a
// memo (long text) when `memo` names it.
struct Valor {
    QString nome;
    QVariant valor;
    bool memo = false;
};
data::Params Parametros(std::initializer_list<Valor> valores);
// Runs one statement on `db` (house SQL, values bound) and answers the rows
// it touched.
long long Executa(data::Database& db, const QString& sql, std::initializer_list<Valor> valores = {});
// The first row of a SELECT (empty when none).
std::vector<QVariant> Linha(data::Database& db, const QString& sql, std::initializer_list<Valor> valores = {});
// "SELECT <name>.NEXTVAL SEQUENCIAL FROM DUAL" on `db`; a failure raises
// "Sequence <name> não existe!". The name is the program's own, checked as
// an identifier before it reaches the text.
double RetornaSequencial(data::Database& db, const QString& sequencia);

} // namespace ne::payments
