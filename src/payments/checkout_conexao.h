#pragma once
// TQuorvaneCheckoutConn: the connection to the card acquirer's checkout API,
// configured as an integration service by its key. It sends with basic
// authentication or a bearer token, counts every status below 300 as
// success and logs each call on the module's own connection (opened with
// the first statement); a failure of the log itself is ignored. A redirect
// is followed only within the service's own host: neither the credentials
// nor the order's data go to another.
#include "payments/integracao_rest.h"

#include <memory>

namespace ne::payments {

class TQuorvaneCheckoutConn {
public:
    TQuorvaneCheckoutConn();
    ~TQuorvaneCheckoutConn();
    TQuorvaneCheckoutConn(const TQuorvaneCheckoutConn&) = delete;
    TQuorvaneCheckoutConn& operator=(const TQuorvaneCheckoutConn&) = delete;

    // "OK" or an error document; never raises. `AJsonRetorno` receives the
    // answer (the expired-link document for an empty 404 when
    // `AVerificaVigencia` and the authorisation is no longer current).
    QString RequestJson(const QString& AIdAPI, const QString& AOperacao, const QString& AServico,
                        const QString& ARecurso, const QString& Aid_integracao, const ordered_json& AJson,
                        const QString& AParametro, int& AStatusCode, QString& AJsonRetorno, const QString& AMetodoLog,
                        TAutenticacao AAutenticacao, bool AVerificaVigencia, bool ADataVigente);
    bool RecursoHabilitado(const QString& AIdAPI, const QString& ANomeRecurso);
    QString RetornaNomeServico(const QString& AIdAPI, const QString& ANomeRecurso);

    // The module's own connection (connects on first use).
    data::Database& Conexao();
    void Fecha();

    // The made-up answer of a link whose payment expired unseen.
    static QString RetornaJsonExpirado();

private:
    void GravaLogIntegracao(const QString& recurso, const QString& idApi, int codigoOperacao, int status,
                            const QString& chave, const QString& jsonEnvio, const QString& jsonRetorno) noexcept;

    std::unique_ptr<data::Database> conexao_;
};

} // namespace ne::payments
