/*
 * Answers the synchronisation request of a document manager with one reply the test picks
 * beforehand. The constructor builds the expected cookie and binds the single route to Answer,
 * which checks cookie and body before it looks at the chosen reply.
 */
#include "manager_fake.h"

namespace ne::test {

ManagerFake::ManagerFake(QString cnpj, QString grupo, QString usuario, QString senha)
    : cookie_(("ManagerAPIWeb=cnpj=" + cnpj + "&grupo=" + grupo + "&usuario=" + usuario + "&senha=" + senha + ";")
                  .toUtf8())
{
    qputenv("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1");
    service_.On("POST", QStringLiteral("/ManagerAPIWeb/nfe/envia"),
                [this](const ReceivedRequest& request) { return Answer(request); });
}

CannedReply ManagerFake::Answer(const ReceivedRequest& request) const
{
    CannedReply reply;
    reply.contentType = "text/plain; charset=utf-8";
    // Both are compared byte for byte, the body still percent-encoded. A wrong body gets the same
    // authentication refusal as a wrong cookie.
    if (request.headers.value("cookie") != cookie_ || request.body != "arquivo=Documento%3Ddfe") {
        reply.body = "EXCEPTION,EspdAPIWebAuthenticationException,Usuário ou senha inválidos para o grupo";
        return reply;
    }
    switch (resposta_) {
    case RespostaManager::MaisDocumentos: reply.body = "138|Documento localizado|"; break;
    case RespostaManager::Concluida: reply.body = "137|Nenhum documento localizado|"; break;
    case RespostaManager::Excecao:
        reply.body = "EXCEPTION,EspdAPIWebAuthenticationException,Licença do grupo expirada";
        break;
    case RespostaManager::Http500:
        reply.status = 500;
        reply.body = "erro interno";
        return reply;
    }
    // Http500 has returned already, so the callback runs for the other replies, and before the
    // client sees the answer.
    if (AoSincronizar)
        AoSincronizar();
    return reply;
}

} // namespace ne::test
