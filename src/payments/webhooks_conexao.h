#pragma once
// TConexao: the connection to the enterprise application's webhooks API. It
// finds the service by name, posts over verified TLS with basic
// authentication and expects every answer to be a JSON object with the
// members "status" and "message". Each call is logged in
// VORNA_MAT.INTEGRACAO_LOG on the module's own connection, opened when the
// object is made and closed when it goes; a later call of the same
// resource, operation and key resolves the pending rows of earlier ones.
#include "payments/integracao_rest.h"

#include <chrono>
#include <memory>
#include <optional>

namespace ne::payments {

class TConexao {
public:
    // Opens the module's own connection (raises when it cannot).
    TConexao();
    ~TConexao();
    TConexao(const TConexao&) = delete;
    TConexao& operator=(const TConexao&) = delete;

    // Sends `AJson` to the service `ANomeApi` under the service text
    // `AServico` with the letter `AOperacao` (I POST, U PUT, D DELETE; other
    // letters send nothing); `AMetodoLog` is the letter the call is logged
    // under, `Aid_integracao` its key. With `AJsonRetorno` "N" the answer's
    // "status" decides: "OK" is returned, another value raises the answer's
    // "message"; any other mode returns the answer text. An HTTP error status
    // returns its body (an empty 403: the error document "403 : Permissão
    // negada") without raising; any other failure is logged and raised.
    QString RequestJson(const QString& ANomeApi, const QString& AOperacao, const QString& AServico,
                        const QString& Aid_integracao, const ordered_json& AJson, int& AStatusCode,
                        const QString& AMetodoLog, const QString& AJsonRetorno);
    bool RecursoHabilitado(const QString& ANomeApi, const QString& ANomeRecurso);
    QString RetornaNomeServico(const QString& ANomeApi, const QString& ANomeRecurso);

    // A caller's own time limit for the whole answer, below the installation's.
    void LimitaTempo(std::chrono::milliseconds limite) { limite_ = limite; }
    data::Database& Conexao() { return *conexao_; }

private:
    // Logs a call under the resource `idRecurso` (null: the call has none
    // and is not logged).
    void GravaLogIntegracao(const QVariant& idRecurso, int codigoOperacao, int status, const QString& chave,
                            const QString& jsonEnvio, const QString& jsonRetorno, const QString& mensagem);

    data::Database& host_;
    std::unique_ptr<data::Database> conexao_;
    std::optional<std::chrono::milliseconds> limite_;
};

} // namespace ne::payments
