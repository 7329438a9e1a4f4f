// Trafegus: the truck, driver, assistant and carrier searched by document or
// plate and registered when missing, the trip document inserted, made
// effective and cancelled.
#include "logistics/monitoramento_viagens.h"

#include "core/string_utils.h"

#include "payments/integracao_rest.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace ne::logistics {
namespace {

using json = nlohmann::ordered_json;

// Turns one column into the text that goes into the JSON. A null column, or one the row does not
// have, gives an empty string, so the fields built with it are present in the document even when
// there is no data.
std::string Txt(const LinhaDados& linha, const char* coluna)
{
    const QVariant v = linha.value(QString::fromLatin1(coluna));
    if (v.isNull())
        return {};
    // Doubles go through FloatToStr and not through QVariant's own conversion, so numeric columns
    // get the same text form here as in the log and error messages that use FloatToStr.
    if (v.typeId() == QMetaType::Double)
        return FloatToStr(v.toDouble()).toStdString();
    return v.toString().toStdString();
}

// Gives two different results for a bad answer. Text that is not JSON, an empty body included,
// becomes an empty object and the caller goes on to find no id in it. Valid JSON of another kind,
// such as [] or null, throws and takes the caller to its failure path. Some callers ignore the
// result and call it just for that check.
json ParseTrafegus(const QByteArray& corpo)
{
    // The false argument turns parse exceptions off; a failed parse comes back as a discarded
    // value, which must be tested before any other use.
    json documento = json::parse(corpo.toStdString(), nullptr, false);
    if (documento.is_discarded())
        return json::object();
    if (!documento.is_object())
        throw std::runtime_error("resposta não é um objeto JSON");
    return documento;
}

// What Trafegus refused, as JSON text: a member that must be an array when present.
QString ListaRecusa(const json& documento, std::initializer_list<const char*> nomes)
{
    // The order of the names matters: the first one present decides the result, and later ones are
    // not looked at. An empty array still counts as present and gives the text [], while no name
    // present gives an empty string.
    for (const char* nome : nomes) {
        if (!documento.contains(nome))
            continue;
        if (!documento[nome].is_array())
            throw std::runtime_error("lista de recusas inválida");
        return QString::fromStdString(documento[nome].dump());
    }
    return {};
}

// Replaces just the capitals Ç, Ã and Õ. Small letters and other accents stay, so CONCEIÇÃO
// becomes CONCEICAO but JOSÉ is unchanged.
QString SemAcentosNome(QString texto)
{
    texto.replace(u'Ç', u'C').replace(u'Ã', u'A').replace(u'Õ', u'O');
    return texto;
}

// The texts and colours in which one search differs from another. With ajudante set, the search
// leaves vMsgRetorno alone and logs the answer as soon as its status is checked, whether or not a
// code is found.
struct Busca {
    const char* inicio;
    const char* achou;
    QColor corAchou;
    const char* naoAchou;
    QColor corNaoAchou;
    const char* falha;
    bool ajudante = false;
};

} // namespace

// ---------------------------------------------------------------- searches

namespace {

// The part every search shares; `armazena` keeps the id found, `insere`
// registers what was not found.
template <class Form>
bool ExecutaBuscaTrafegus(Form& f, double idApi, const QString& recurso, const Busca& b, const QString& valor,
                          const QString& chaveLog, const QString& identificador, const QString& envioPendente,
                          const std::function<void(const QString&)>& armazena, const std::function<bool()>& insere,
                          bool retornaInsercao, bool driverRaises)
{
    f.exibirLog(QString::fromUtf8(b.inicio));
    // The resource name is also the name used for pending values. This check stands outside the
    // try, so an abort here, or the exception raised for the driver, does not pass through the
    // handlers below and Pendente is not called there.
    if (!f.VerificaRecursoPublico(idApi, recurso, recurso, driverRaises))
        Abort();
    if (!b.ajudante)
        f.vMsgRetorno.clear();
    const QString endereco = f.Endereco() + SegmentoUrl(valor);
    try {
        const ClienteRest::Resposta resposta = f.Executa("GET", endereco, "{}");
        // Called for its exception alone: an answer that is valid JSON but not an object must not
        // be taken for "not found", which would start a registration.
        ParseTrafegus(resposta.corpo);
        f.VerificaStatusRetorno(resposta.status);
        // Logged before the code is looked for, so an assistant who is not found leaves a row too.
        // The other searches write their row just on success, further down.
        if (b.ajudante)
            f.GravaLogIntegracao(recurso, 2, idApi, resposta.status, chaveLog, endereco, resposta.Texto(), identificador);
        // The id is searched in the answer's text, not in the parsed document. An empty result is
        // what "not found" means here and leads to the insertion.
        const QString codigo = BuscaCampoJson(resposta.Texto(), QStringLiteral("codigo"));
        if (!codigo.isEmpty()) {
            f.exibirLog(QString::fromUtf8(b.achou), b.corAchou);
            if (!b.ajudante) {
                f.vMsgRetorno = QStringLiteral("Sucesso");
                f.GravaLogIntegracao(recurso, 2, idApi, resposta.status, chaveLog, endereco, resposta.Texto(), identificador);
            }
            // The carrier search passes an empty function because its id is not stored; calling it
            // untested would throw and turn a successful search into a failure.
            if (armazena)
                armazena(codigo);
            return true;
        }
        f.exibirLog(QString::fromUtf8(b.naoAchou), b.corNaoAchou);
        // The insertion runs inside the try, so its exceptions reach the handlers below: an abort
        // passes through, while another exception is recorded as a failure of the search.
        const bool inserido = insere();
        // Just the vehicle search hands back the insertion's own result; the other searches return
        // true once the insertion has come back. The insertions return true for a refusal too, so
        // the caller learns of one from vErro and vMsgRetorno, not from this value.
        return retornaInsercao ? inserido : true;
    } catch (const EAbort&) {
        // A failed insertion has already called Pendente and shown its message before aborting.
        // Passing the abort on untouched keeps the search from adding a second pending entry and
        // from writing a search failure over it. This handler has to stay ahead of the general
        // one.
        throw;
    } catch (const std::exception&) {
        // The answer declared in the try is out of scope here, so status and text are taken from
        // the client's last answer.
        f.Pendente(f.Rest().Ultima().status, recurso, envioPendente, identificador);
        if (!b.ajudante)
            f.vMsgRetorno = QStringLiteral("Falha");
        f.exibirLog(QString::fromUtf8(b.falha) + f.Rest().Ultima().Texto(), Qt::red);
        // Rethrows the original exception, where the insertions and updates end in Abort, so the
        // caller still gets the cause.
        throw;
    }
}

} // namespace

// The entry through which the shared templates check a resource. With levanta false it just passes
// the result on. With levanta true a failed check becomes an exception, but just when it left
// "Recurso Pendente" in vIdentificador; other failures still return false and the search aborts.
bool TF_IntegracaoMonitoramentoViagens::VerificaRecursoPublico(double idApi, const QString& recurso,
                                                               const QString& pendente, bool levanta)
{
    if (!levanta)
        return VerificaRecurso(idApi, recurso, pendente);
    // The driver search raises the resource message instead of writing it.
    const bool ok = VerificaRecurso(idApi, recurso, pendente);
    // vIdentificador is read after the check because its value is taken as the outcome of that
    // call; testing it earlier would look at what a previous step left there.
    if (!ok && vIdentificador == u"Recurso Pendente")
        throw std::runtime_error(QStringLiteral("Atenção, recurso %1 não parametrizado na API %2, verifique no console de Integração.")
                                     .arg(recurso, FloatToStr(idApi)).toStdString());
    return ok;
}

// Searches by plate. When the plate is unknown to Trafegus, the same trip row feeds the
// registration, and either way the id ends up in the same equipment column. The lambdas capture r
// by reference, which holds because the shared search calls them before this method returns.
bool TF_IntegracaoMonitoramentoViagens::BuscarVeiculoTrafegus(double idApi, const QString& recurso)
{
    const LinhaDados r = Romaneio();
    const QString placa = r.value(QStringLiteral("PLACA_VEICULO")).toString();
    return ExecutaBuscaTrafegus(
        *this, idApi, recurso,
        {"Buscando veículo", "Veículo encontrado, iniciando atualização do veículo", Qt::darkGreen,
         "Veículo não encontrado, iniciando inclusão do veículo", Qt::black, "Atenção! Falha na Busca de Veículo - "},
        placa, TextoRomaneio(), QStringLiteral("BuscarVeiculo Placa: ") + placa, QString(),
        [&](const QString& codigo) {
            // Links the local vehicle to its Trafegus id. It runs inside the search's try, so a
            // database error here is treated as a failed search and leaves a pending entry.
            payments::Executa(Db(), QStringLiteral("UPDATE VORNA_FRO.EQUIPAMENTO SET ID_INTEGRACAO_TRAFEGUS = :id WHERE CODIGO_EQUIPAMENTO = :codigo"),
                              {{QStringLiteral("id"), codigo}, {QStringLiteral("codigo"), r.value(QStringLiteral("CODIGO_VEICULO"))}});
        },
        [&] { return EnviarVeiculoTrafegus(idApi, QStringLiteral("EnviarVeiculo")); }, true, false);
}

// Searches by the driver's document but logs under the entity id. It is the one search that asks
// for a missing resource to be raised as an exception, and it returns true after an insertion
// whatever that insertion returned.
bool TF_IntegracaoMonitoramentoViagens::BuscarMotorista(double idApi, const QString& recurso)
{
    const LinhaDados r = Romaneio();
    return ExecutaBuscaTrafegus(
        *this, idApi, recurso,
        {"Buscando motorista", "Motorista encontrado, iniciando atualização do motorista", Qt::darkGreen,
         "Motorista não encontrado, iniciando inclusão do motorista", Qt::black, "Atenção! Falha na Busca de Motorista - "},
        r.value(QStringLiteral("CPF_CNPJ_MOTORISTA")).toString(), r.value(QStringLiteral("ID_ENTIDADE_MOTORISTA")).toString(),
        QStringLiteral("BuscarMotorista Romaneio: ") + TextoRomaneio(), QString(),
        [&](const QString& codigo) {
            payments::Executa(Db(), QStringLiteral("UPDATE VORNA_RH.FUNCIONARIO SET ID_MOTORISTA_TRAFEGUS = :id WHERE ID_ENTIDADE = :entidade"),
                              {{QStringLiteral("id"), codigo}, {QStringLiteral("entidade"), r.value(QStringLiteral("ID_ENTIDADE_MOTORISTA"))}});
        },
        [&] { return EnviarMotorista(idApi, QStringLiteral("EnviarMotorista")); }, false, true);
}

// Works on the assistant held in Q_BuscaAjudanteRomaneio, so the caller must place the wanted
// assistant there first. With several assistants this means one call for each.
bool TF_IntegracaoMonitoramentoViagens::BuscarAjudante(double idApi, const QString& recurso)
{
    const LinhaDados a = Q_BuscaAjudanteRomaneio;
    return ExecutaBuscaTrafegus(
        *this, idApi, recurso,
        {"Buscando Ajudante", "Ajudante encontrado, iniciando atualização do ajudante", Qt::black,
         "Ajudante não encontrado, iniciando inclusão do ajudante", Qt::darkGreen, "Atenção! Falha na Busca do Ajudante - ", true},
        a.value(QStringLiteral("CPF_CNPJ_ENTREGADOR")).toString(), a.value(QStringLiteral("ID_ENTIDADE_ENTREGADOR")).toString(),
        QStringLiteral("BuscarAjudante Romaneio:") + TextoRomaneio(), QStringLiteral("{}"),
        [&](const QString& codigo) {
            // Assistants and drivers share the column ID_MOTORISTA_TRAFEGUS, keyed by entity. A
            // person who serves as both has one stored id, and the last write stays.
            payments::Executa(Db(), QStringLiteral("UPDATE VORNA_RH.FUNCIONARIO SET ID_MOTORISTA_TRAFEGUS = :id WHERE ID_ENTIDADE = :entidade"),
                              {{QStringLiteral("id"), codigo}, {QStringLiteral("entidade"), a.value(QStringLiteral("ID_ENTIDADE_ENTREGADOR"))}});
        },
        [&] { return EnviarAjudante(idApi, QStringLiteral("EnviarAjudante")); }, false, false);
}

// Takes the carrier's document from Q_InserirViagemTrafegus, the header row that
// DocumentoViagemTrafegus loads; with that row empty the search would go out with an empty
// document. No id is stored, since the trip names its carrier by document.
bool TF_IntegracaoMonitoramentoViagens::BuscarTransportador(double idApi, const QString& recurso)
{
    const QString documento = Q_InserirViagemTrafegus.value(QStringLiteral("DOCUMENTO_TRANSPORTADOR")).toString();
    return ExecutaBuscaTrafegus(
        *this, idApi, recurso,
        {"Buscando Transportador", "Transportador encontrado", Qt::darkGreen,
         "Transportador não encontrado, iniciando inclusão do transportador", Qt::darkGreen,
         "Atenção! Falha na Busca do Transportador - "},
        documento, documento, QStringLiteral("BuscarTransportador Romaneio: ") + TextoRomaneio(), QStringLiteral("{}"), {},
        [&] { return EnviarTransportador(idApi, QStringLiteral("EnviarTransportador")); }, false, false);
}

// ---------------------------------------------------------------- insertions

namespace {

// How the "error" member of an answer is read. Membro takes a value of any kind as JSON text,
// Lista demands an array, and Busca looks for it in the answer's text. For {"error":"x"}, Membro
// gives "x" with its quotes, while Lista throws and sends the insertion to its failure path.
enum class Recusa { Membro, Lista, Busca };

// What differs between insertions. chaveId names the answer field whose presence means success.
// ajudante leaves vMsgRetorno and vErro untouched, and logaRecusa set to false, as the vehicle
// does, leaves a refusal without its log row.
struct Insercao {
    const char* inicio;
    const char* chaveId;
    const char* sucesso;
    const char* falha;
    Recusa recusa;
    bool ajudante = false;
    bool logaRecusa = true;
};

template <class Form>
bool ExecutaInsercaoTrafegus(Form& f, double idApi, const QString& recurso, const QString& pendente, const Insercao& i,
                             const json& corpoJson, const QString& chaveLog, const QString& identificador,
                             const std::function<void(const QString&)>& armazena)
{
    f.exibirLog(QString::fromUtf8(i.inicio));
    // Two names are in play: recurso labels the log rows, while pendente labels what is kept when
    // the sending fails. They differ for the vehicle.
    if (!f.VerificaRecursoPublico(idApi, recurso, pendente, false))
        Abort();
    if (!i.ajudante)
        f.vMsgRetorno.clear();
    // Built once, before the try, so that the text sent, the text logged and the text kept as
    // pending are the same.
    const QString corpo = QString::fromStdString(corpoJson.dump());
    // Declared outside the try so that the handler can show a refusal read before the exception.
    // It stays empty when the failure came earlier, such as during the request.
    QString recusa;
    try {
        const ClienteRest::Resposta resposta = f.Executa("POST", f.Endereco(), corpo.toUtf8());
        // The HTTP status is not tested in an insertion; whether the answer holds the id alone
        // decides between success and refusal.
        const json documento = ParseTrafegus(resposta.corpo);
        // The refusal is read before the id, so with Lista an "error" that is not an array ends in
        // the failure path even if the answer also carries an id.
        switch (i.recusa) {
        case Recusa::Membro:
            recusa = documento.contains("error") ? QString::fromStdString(documento["error"].dump()) : QString();
            break;
        case Recusa::Lista: recusa = ListaRecusa(documento, {"error"}); break;
        case Recusa::Busca: recusa = BuscaCampoJson(resposta.Texto(), QStringLiteral("error")); break;
        }
        // The assistant's answer is kept whatever it says; a refusal adds its own row below.
        if (i.ajudante)
            f.GravaLogIntegracao(recurso, 0, idApi, resposta.status, chaveLog, corpo, resposta.Texto(), identificador);
        // An id wins over an error: when both are present the insertion counts as done and the
        // refusal text is not shown.
        const QString id = BuscaCampoJson(resposta.Texto(), QString::fromLatin1(i.chaveId));
        if (!id.isEmpty()) {
            if (armazena)
                armazena(id);
            f.exibirLog(QString::fromUtf8(i.sucesso), Qt::darkGreen);
            if (!i.ajudante) {
                f.vMsgRetorno = QStringLiteral("Sucesso");
                f.GravaLogIntegracao(recurso, 0, idApi, resposta.status, chaveLog, corpo, resposta.Texto(), identificador);
            }
            return true;
        }
        f.exibirLog(QStringLiteral("Falha! ") + recusa, Qt::red);
        // For an assistant the refusal shows up just in the red message and the log; it neither
        // marks the run as failed nor replaces the outcome text of the step before.
        if (!i.ajudante) {
            f.vErro = true;
            f.vMsgRetorno = QStringLiteral("Falha");
        }
        // Logged under 999 in place of the HTTP status, so a refusal that arrived with status 200
        // can still be told apart from a success in the log.
        if (i.logaRecusa)
            f.GravaLogIntegracao(recurso, 0, idApi, 999, chaveLog, corpo, resposta.Texto(), identificador);
        // True means that the exchange was completed, not that the record was accepted. Callers
        // that need to know must look at vErro or vMsgRetorno.
        return true;
    } catch (const std::exception&) {
        // Reached for whatever is thrown in the try, the update made by armazena included. The
        // full body is kept with the pending entry.
        f.Pendente(f.Rest().Ultima().status, pendente, corpo, identificador);
        if (!i.ajudante)
            f.vMsgRetorno = QStringLiteral("Falha");
        f.exibirLog(QString::fromUtf8(i.falha) + recusa, Qt::red);
        // Abort leaves by exception, which is why no return follows. When a search started this
        // insertion, its EAbort handler lets the abort through.
        Abort();
    }
}

} // namespace

// Registers the trip's vehicle, normally after BuscarVeiculoTrafegus found no code. A failure is
// kept as pending under BuscarVeiculo, the search, and not under this insertion's own name.
bool TF_IntegracaoMonitoramentoViagens::EnviarVeiculoTrafegus(double idApi, const QString& recurso)
{
    const LinhaDados r = Romaneio();
    json corpo;
    // Inner braces holding pairs that start with a string become a JSON object, and json::array
    // wraps it in a list of one: {"veiculo":[{"placa":...,"tipo_veiculo":...}]}. ordered_json
    // keeps the keys in the order written here.
    corpo["veiculo"] = json::array({json{{"placa", Txt(r, "PLACA_VEICULO")}, {"tipo_veiculo", Txt(r, "TIPO_RODADO")}}});
    return ExecutaInsercaoTrafegus(
        *this, idApi, recurso, QStringLiteral("BuscarVeiculo"),
        {"Enviando veículo", "codigo_veiculo", "Veículo enviado com sucesso!", "Atenção! Falha no Envio de Veículo - ",
         Recusa::Membro, false, false},
        corpo, TextoRomaneio(), QStringLiteral("EnviarVeiculo Placa: ") + r.value(QStringLiteral("PLACA_VEICULO")).toString(),
        [&](const QString& id) {
            payments::Executa(Db(), QStringLiteral("UPDATE VORNA_FRO.EQUIPAMENTO SET ID_INTEGRACAO_TRAFEGUS = :id WHERE CODIGO_EQUIPAMENTO = :codigo"),
                              {{QStringLiteral("id"), id}, {QStringLiteral("codigo"), r.value(QStringLiteral("CODIGO_VEICULO"))}});
        });
}

// Sends the driver's document and name. Its refusal is read as a list, so an "error" of another
// kind counts as a failed exchange and becomes pending. The id comes back as codigo_motorista,
// whereas the search reads codigo.
bool TF_IntegracaoMonitoramentoViagens::EnviarMotorista(double idApi, const QString& recurso)
{
    const LinhaDados r = Romaneio();
    json corpo;
    corpo["motorista"] = json::array({json{{"cpf_motorista", Txt(r, "CPF_CNPJ_MOTORISTA")}, {"nome", Txt(r, "NOME")}}});
    return ExecutaInsercaoTrafegus(
        *this, idApi, recurso, QStringLiteral("EnviarMotorista"),
        {"Enviando Motorista", "codigo_motorista", "Motorista enviado com sucesso!", "Atenção! Falha no Envio do Motorista - ",
         Recusa::Lista},
        corpo, r.value(QStringLiteral("ID_ENTIDADE_MOTORISTA")).toString(),
        QStringLiteral("EnviarMotorista Romaneio: ") + TextoRomaneio(), [&](const QString& id) {
            payments::Executa(Db(), QStringLiteral("UPDATE VORNA_RH.FUNCIONARIO SET ID_MOTORISTA_TRAFEGUS = :id WHERE ID_ENTIDADE = :entidade"),
                              {{QStringLiteral("id"), id}, {QStringLiteral("entidade"), r.value(QStringLiteral("ID_ENTIDADE_MOTORISTA"))}});
        });
}

// Sends the assistant held in Q_BuscaAjudanteRomaneio. The id is read from codigo_embarcador, not
// from a field named after the assistant, and is stored in the column shared with drivers.
bool TF_IntegracaoMonitoramentoViagens::EnviarAjudante(double idApi, const QString& recurso)
{
    const LinhaDados a = Q_BuscaAjudanteRomaneio;
    json corpo;
    corpo["ajudante"] = json::array({json{{"cpf_ajudante", Txt(a, "CPF_CNPJ_ENTREGADOR")}, {"nome", Txt(a, "ENTREGADOR_NOME")}}});
    return ExecutaInsercaoTrafegus(
        *this, idApi, recurso, QStringLiteral("EnviarAjudante"),
        {"Enviando ajudante", "codigo_embarcador", "Ajudante enviado com sucesso!", "Atenção! Falha no Envio do Ajudante - ",
         Recusa::Busca, true},
        corpo, a.value(QStringLiteral("ID_ENTIDADE_ENTREGADOR")).toString(),
        QStringLiteral("EnviarAjudante Romaneio: ") + TextoRomaneio(), [&](const QString& id) {
            payments::Executa(Db(), QStringLiteral("UPDATE VORNA_RH.FUNCIONARIO SET ID_MOTORISTA_TRAFEGUS = :id WHERE ID_ENTIDADE = :entidade"),
                              {{QStringLiteral("id"), id}, {QStringLiteral("entidade"), a.value(QStringLiteral("ID_ENTIDADE_ENTREGADOR"))}});
        });
}

// Registers the carrier from the trip header row, so that row must be loaded first. The company
// name fills both nome and razao_social and the person type is fixed. The empty callback means the
// returned id serves as proof of success and is not stored.
bool TF_IntegracaoMonitoramentoViagens::EnviarTransportador(double idApi, const QString& recurso)
{
    const LinhaDados v = Q_InserirViagemTrafegus;
    json corpo;
    corpo["transportador"] = json::array({json{{"documento_transportador", Txt(v, "DOCUMENTO_TRANSPORTADOR")},
                                               {"tipo_pessoa", "pjur"},
                                               {"nome", Txt(v, "RAZAO_SOCIAL")},
                                               {"razao_social", Txt(v, "RAZAO_SOCIAL")}}});
    return ExecutaInsercaoTrafegus(
        *this, idApi, recurso, QStringLiteral("EnviarTransportador"),
        {"Enviando Transportador", "codigo_transportador", "Transportador enviado com sucesso!",
         "Atenção! Falha no Envio do Transportador - ", Recusa::Busca},
        corpo, v.value(QStringLiteral("DOCUMENTO_TRANSPORTADOR")).toString(),
        QStringLiteral("EnviarTransportador Romaneio: ") + TextoRomaneio(), {});
}

// ---------------------------------------------------------------- updates

namespace {

// What differs between updates. The name in pendente is used twice, for the resource check and for
// the pending entry, so the two cannot drift apart.
struct Atualizacao {
    const char* inicio;
    const char* pendente;  // resource name of the pending values
    const char* chaveId;
    const char* falha;
};

template <class Form>
bool ExecutaAtualizacaoTrafegus(Form& f, double idApi, const QString& recurso, const Atualizacao& a,
                                const QString& valor, const json& corpoJson, const QString& chaveLog,
                                const QString& identificador, const std::function<void(const QString&)>& armazena)
{
    // An update does not touch vMsgRetorno or vErro. Its outcome has three forms: true for
    // accepted, false for refused, and an abort when the exchange itself failed.
    f.exibirLog(QString::fromUtf8(a.inicio));
    if (!f.VerificaRecursoPublico(idApi, recurso, QString::fromLatin1(a.pendente), false))
        Abort();
    const QString corpo = QString::fromStdString(corpoJson.dump());
    try {
        const ClienteRest::Resposta resposta = f.Executa("PUT", f.Endereco() + SegmentoUrl(valor), corpo.toUtf8());
        ParseTrafegus(resposta.corpo);
        // Just 200 counts as accepted; another success code such as 201 or 204 is handled as a
        // refusal. This differs from the trip's status changes, which expect 201.
        if (resposta.status == 200) {
            // An answer without the id keeps the one already stored.
            const QString id = BuscaCampoJson(resposta.Texto(), QString::fromLatin1(a.chaveId));
            // armazena is called without testing that it is set, so each caller must pass a real
            // function, as the three below do.
            if (!id.isEmpty())
                armazena(id);
            f.GravaLogIntegracao(recurso, 1, idApi, resposta.status, chaveLog, corpo, resposta.Texto(), identificador);
            return true;
        }
        // A refused update leaves its trace and tells the caller.
        f.exibirLog(resposta.Texto(), Qt::red);
        f.GravaLogIntegracao(recurso, 1, idApi, resposta.status, chaveLog, corpo, resposta.Texto(), identificador);
        // A refusal is not left pending: Trafegus did answer, and the body is already in the log.
        return false;
    } catch (const std::exception&) {
        // Reached when the request, the answer's format or the storing of the id fails. The body
        // is kept as pending before the abort ends the step.
        f.Pendente(f.Rest().Ultima().status, QString::fromLatin1(a.pendente), corpo, identificador);
        f.exibirLog(QString::fromUtf8(a.falha) + f.Rest().Ultima().Texto(), Qt::red);
        Abort();
    }
}

} // namespace

// The vehicle is addressed by plate, while the id returned in codigo refreshes the one stored for
// the equipment.
bool TF_IntegracaoMonitoramentoViagens::AtualizarVeiculo(double idApi, const QString& recurso)
{
    const LinhaDados r = Romaneio();
    const QString placa = r.value(QStringLiteral("PLACA_VEICULO")).toString();
    return ExecutaAtualizacaoTrafegus(
        *this, idApi, recurso,
        {"Atualizando veículo", "AtualizarVeiculo", "codigo", "Atenção! Falha na Busca de Veículo - "}, placa,
        json{{"placa", Txt(r, "PLACA_VEICULO")}, {"tipo_veiculo", Txt(r, "TIPO_RODADO")}}, TextoRomaneio(),
        QStringLiteral("AtualizarVeiculo Placa: ") + placa, [&](const QString& id) {
            payments::Executa(Db(), QStringLiteral("UPDATE VORNA_FRO.EQUIPAMENTO SET ID_INTEGRACAO_TRAFEGUS = :id WHERE CODIGO_EQUIPAMENTO = :codigo"),
                              {{QStringLiteral("id"), id}, {QStringLiteral("codigo"), r.value(QStringLiteral("CODIGO_VEICULO"))}});
        });
}

// The driver is addressed by the stored Trafegus id, not by document as in the search.
// ID_MOTORISTA_TRAFEGUS must therefore already be filled in the loaded trip row when this runs.
bool TF_IntegracaoMonitoramentoViagens::AtualizarMotorista(double idApi, const QString& recurso)
{
    const LinhaDados r = Romaneio();
    return ExecutaAtualizacaoTrafegus(
        *this, idApi, recurso,
        {"Atualizando motorista", "AtualizarMotorista", "codigo", "Atenção! Falha na Atualização do Motorista - "},
        r.value(QStringLiteral("ID_MOTORISTA_TRAFEGUS")).toString(),
        json{{"cpf_motorista", Txt(r, "CPF_CNPJ_MOTORISTA")}, {"nome", Txt(r, "NOME")}},
        r.value(QStringLiteral("ID_ENTIDADE_MOTORISTA")).toString(), QStringLiteral("AtualizarMotorista Romaneio: ") + TextoRomaneio(),
        [&](const QString& id) {
            payments::Executa(Db(), QStringLiteral("UPDATE VORNA_RH.FUNCIONARIO SET ID_MOTORISTA_TRAFEGUS = :id WHERE ID_ENTIDADE = :entidade"),
                              {{QStringLiteral("id"), id}, {QStringLiteral("entidade"), r.value(QStringLiteral("ID_ENTIDADE_MOTORISTA"))}});
        });
}

// The assistant is addressed by document, unlike the driver, and the id is read from
// codigo_embarcador as in the insertion. Q_BuscaAjudanteRomaneio must hold the wanted assistant.
bool TF_IntegracaoMonitoramentoViagens::AtualizarAjudante(double idApi, const QString& recurso)
{
    const LinhaDados a = Q_BuscaAjudanteRomaneio;
    return ExecutaAtualizacaoTrafegus(
        *this, idApi, recurso,
        {"Atualizando judante", "AtualizarAjudante", "codigo_embarcador", "Atenção! Falha na Atualização do Ajudante - "},
        a.value(QStringLiteral("CPF_CNPJ_ENTREGADOR")).toString(),
        json{{"cpf_ajudante", Txt(a, "CPF_CNPJ_ENTREGADOR")}, {"nome", Txt(a, "ENTREGADOR_NOME")}},
        a.value(QStringLiteral("ID_ENTIDADE_ENTREGADOR")).toString(), QStringLiteral("AtualizarAjudante Romaneio: ") + TextoRomaneio(),
        [&](const QString& id) {
            payments::Executa(Db(), QStringLiteral("UPDATE VORNA_RH.FUNCIONARIO SET ID_MOTORISTA_TRAFEGUS = :id WHERE ID_ENTIDADE = :entidade"),
                              {{QStringLiteral("id"), id}, {QStringLiteral("entidade"), a.value(QStringLiteral("ID_ENTIDADE_ENTREGADOR"))}});
        });
}

// ---------------------------------------------------------------- trip

namespace {

// One row per order, in loading order, with a missing order counted as 0 and so placed first. The
// consignee customer takes precedence over the buyer. DECODE tests the delivery place id, not each
// column, so an address comes whole from the delivery place or whole from the customer and the two
// are not mixed, even where a column is null. Name and CNPJ stay the customer's.
const char* kSqlLocais = R"(SELECT NVL(P.CODIGO_CLIENTE_REMESSA, P.CODIGO_CLIENTE) CODIGO_CLIENTE, C.NOME_FANTAZIA,
       NVL(P.ORDEM_CARREGAMENTO, 0) ORDEM_CARREGAMENTO, P.ID_LOCAL_ENTREGA,
       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.ENDERECO, L.ENDERECO) ENDERECO,
       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.NUMERO, L.NUMERO) NUMERO,
       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.BAIRRO, L.BAIRRO) BAIRRO,
       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.CIDADE, L.CIDADE) MUNICIPIO,
       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.UF, L.UF) ESTADO,
       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.CEP, L.CEP) CEP,
       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.REFE_LATITUDE, L.REFE_LATITUDE) LATITUDE,
       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.REFE_LONGITUDE, L.REFE_LONGITUDE) LONGITUDE,
       C.CGC CNPJ
  FROM VORNA_VEN.PEDIDO P
  JOIN VORNA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO
  JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = NVL(P.CODIGO_CLIENTE_REMESSA, P.CODIGO_CLIENTE)
  LEFT JOIN VORNA_FIN.LOCAL_ENTREGA L ON L.ID_LOCAL_ENTREGA = P.ID_LOCAL_ENTREGA
 WHERE P.SEQUENCIAL_ROMANEIO = :sequencial_romaneio AND R.CODIGO_EMPRESA = :codigo_empresa
 ORDER BY NVL(P.ORDEM_CARREGAMENTO, 0), P.SEQUENCIAL_PEDIDO)";

// The joins run through the invoices, so a CT-e with three invoices would come three times;
// DISTINCT folds equal rows. A CT-e whose orders have different customers or loading orders still
// gives several rows, which ListaDeLocais filters by ID_CTE. Just CT-e with SITUACAO 'A' are
// taken.
const char* kSqlConhecimentos = R"(SELECT DISTINCT CT.ID_CTE, CT.NUMERO_CTE NUMERO_DOCUMENTO,
       CT.VALOR_TOTAL_SERVICO VALOR_PRESTACAO_SERVICO_TOTAL, NVL(P.CODIGO_CLIENTE_REMESSA, P.CODIGO_CLIENTE) CODIGO_CLIENTE,
       NVL(P.ORDEM_CARREGAMENTO, 0) ORDEM_CARREGAMENTO
  FROM VORNA_FIS.CTE CT
  JOIN VORNA_FIS.CTE_VIAGEM_PEDIDO VP ON VP.ID_CTE = CT.ID_CTE
  JOIN VORNA_FIS.CTE_VIAGEM V ON V.ID_CTE_VIAGEM = VP.ID_CTE_VIAGEM
  JOIN VORNA_MAT.NOTA_SAIDA N ON N.SEQUENCIAL_NOTA_SAIDA = VP.SEQUENCIAL_NOTA_SAIDA
  JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO
 WHERE CT.SITUACAO = 'A' AND N.SEQUENCIAL_ROMANEIO = :sequencial_romaneio
 ORDER BY NVL(P.ORDEM_CARREGAMENTO, 0), CT.ID_CTE)";

// Filters by load list as well as by CT-e, so invoices of the same CT-e that belong to another
// load stay out of the trip. The inner join drops exit notes that have no fiscal note.
const char* kSqlNotasDoConhecimento = R"(SELECT NF.NUMERO_DOCUMENTO VNFI_NUMERO, N.SEQUENCIAL_PEDIDO VNFI_PEDIDO,
       N.VALOR_TOTAL VNFI_VALOR
  FROM VORNA_FIS.CTE_VIAGEM_PEDIDO VP
  JOIN VORNA_MAT.NOTA_SAIDA N ON N.SEQUENCIAL_NOTA_SAIDA = VP.SEQUENCIAL_NOTA_SAIDA
  JOIN VORNA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL
 WHERE VP.ID_CTE = :id_cte AND N.SEQUENCIAL_ROMANEIO = :sequencial_romaneio
 ORDER BY N.SEQUENCIAL_NOTA_SAIDA)";

// Builds one place in the trip's format from a row of LocaisDaViagem, which also supplies
// CODIGO_MUNICIPIO_IBGE. limita caps the street line; the short name, the district and the
// coordinates are cut in both cases.
json Local(const LinhaDados& l, bool limita)
{
    json local;
    QString endereco = SemAcentosNome(l.value(QStringLiteral("ENDERECO")).toString()).trimmed();
    const QString numero = l.value(QStringLiteral("NUMERO")).toString().trimmed();
    // Keeps street, comma and number within 50 characters by shortening the street and never the
    // number. A street of 48 with the number 1234 makes 53, so the street is cut to 45 and 45 + 1
    // + 4 = 50. The max matters for numbers longer than 49 characters: QString::left returns the
    // whole string for a negative length.
    if (limita && endereco.size() + 1 + numero.size() > 50)
        endereco = endereco.left(std::max<qsizetype>(0, 50 - 1 - numero.size()));
    // The accents are replaced before the cut; each replacement is one letter for one, so the
    // order does not change the length.
    local["vloc_descricao"] = SemAcentosNome(l.value(QStringLiteral("NOME_FANTAZIA")).toString()).left(30).toStdString();
    local["logradouro"] = (endereco + u',' + numero).toStdString();
    local["complemento"] = "";
    local["cep"] = core::SomenteNumeros(l.value(QStringLiteral("CEP")).toString()).toStdString();
    local["numero"] = numero.toStdString();
    local["bairro"] = l.value(QStringLiteral("BAIRRO")).toString().left(30).toStdString();
    local["cida_descricao_ibge"] = l.value(QStringLiteral("CODIGO_MUNICIPIO_IBGE")).toString().toStdString();
    local["sigla_estado"] = l.value(QStringLiteral("ESTADO")).toString().toStdString();
    local["pais"] = "";
    // Cuts the text and does not round: -23.5505199 has 11 characters and becomes -23.550519. The
    // sign and the point count towards the 10.
    local["refe_latitude"] = l.value(QStringLiteral("LATITUDE")).toString().left(10).toStdString();
    local["refe_longitude"] = l.value(QStringLiteral("LONGITUDE")).toString().left(10).toStdString();
    return local;
}

// One entry per row of the load list's query: the column `coluna` under the
// trip's key `campo`.
json ListaDaViagem(data::Database& db, const QString& sql, const QVariantMap& chave, const char* campo,
                   const char* coluna)
{
    // Starts as an array so that a query without rows gives [] and not null in the document.
    json lista = json::array();
    for (const LinhaDados& linha : LeLinhas(db, sql, chave))
        lista.push_back(json{{campo, Txt(linha, coluna)}});
    return lista;
}

json VeiculosDaViagem(data::Database& db, const QVariantMap& chave)
{
    return ListaDaViagem(db,
                         QStringLiteral("SELECT E.NUMERO_PLACA PLACA, E.UF_PLACA FROM VORNA_FRO.EQUIPAMENTO E, "
                                        "VORNA_VEN.ROMANEIO R WHERE E.CODIGO_EQUIPAMENTO = R.CODIGO_VEICULO "
                                        "AND R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
                         chave, "placa", "PLACA");
}

// The left join keeps a driver who has no entity record; such a driver appears in the list with an
// empty cpf_moto.
json MotoristasDaViagem(data::Database& db, const QVariantMap& chave)
{
    return ListaDaViagem(db,
                         QStringLiteral("SELECT F.NOME MOTORISTA_NOME, EN.CPF_CNPJ CPF_MOTO FROM VORNA_RH.FUNCIONARIO F "
                                        "JOIN VORNA_VEN.ROMANEIO R ON R.CODIGO_MOTORISTA = F.CODIGO_FUNCIONARIO "
                                        "LEFT JOIN VORNA_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = F.ID_ENTIDADE "
                                        "WHERE R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
                         chave, "cpf_moto", "CPF_MOTO");
}

// The trip starts at the company, described by its own customer record.
json OrigemDaViagem(data::Database& db, const QVariant& empresa)
{
    // The customer record is matched by CGC through a left join, so a company without one still
    // gives name, address and city, with number, district and coordinates empty. If several
    // customers share the CGC, the first row returned is used.
    const ListaDados origem = LeLinhas(db, QStringLiteral(R"(SELECT E.NOME_FANTASIA, E.ENDERECO, E.CEP, C.NUMERO, C.BAIRRO,
            E.CIDADE, E.UF, C.REFE_LATITUDE, C.REFE_LONGITUDE, C.CODIGO_CLIENTE FROM VORNA_FIS.EMPRESA E
            LEFT JOIN VORNA_FIN.CLIENTE C ON C.CGC = E.CGC WHERE E.CODIGO_EMPRESA = :codigo_empresa)"),
                                       {{QStringLiteral("codigo_empresa"), empresa}});
    // Without a company row an empty row stands in, and the origin keeps all its keys with empty
    // texts.
    const LinhaDados o = origem.empty() ? LinhaDados{} : origem.front();
    return json{{"vloc_descricao", Txt(o, "NOME_FANTASIA")}, {"logradouro", Txt(o, "ENDERECO")},
                {"complemento", ""}, {"cep", Txt(o, "CEP")}, {"numero", Txt(o, "NUMERO")},
                {"bairro", Txt(o, "BAIRRO")}, {"cida_descricao_ibge", Txt(o, "CIDADE")},
                {"sigla_estado", Txt(o, "UF")}, {"pais", ""},
                {"refe_latitude", Txt(o, "REFE_LATITUDE")}, {"refe_longitude", Txt(o, "REFE_LONGITUDE")}};
}

// Places abroad are not monitored; one place per customer, place and loading
// order, each with its city's IBGE code.
ListaDados LocaisDaViagem(data::Database& db, const QVariantMap& chave)
{
    ListaDados locais;
    QStringList vistos;
    // The row is taken by value because the IBGE code is added to it below, before it goes into
    // the result.
    for (LinhaDados l : LeLinhas(db, QString::fromUtf8(kSqlLocais), chave)) {
        if (l.value(QStringLiteral("ESTADO")).toString().trimmed().toUpper() == u"EX")
            continue;
        // The separators keep neighbouring codes apart: 12 and 3 must not read like 1 and 23. An
        // order without a delivery place gives a key such as 120||1. The same customer at another
        // loading order is a separate stop.
        const QString chaveLocal = l.value(QStringLiteral("CODIGO_CLIENTE")).toString() + u'|' +
                                   l.value(QStringLiteral("ID_LOCAL_ENTREGA")).toString() + u'|' +
                                   l.value(QStringLiteral("ORDEM_CARREGAMENTO")).toString();
        // The first occurrence stays, which keeps the loading order of the query. Skipping repeats
        // here also saves a city query for each of them.
        if (vistos.contains(chaveLocal))
            continue;
        vistos << chaveLocal;
        const ListaDados ibge = LeLinhas(db, QStringLiteral("SELECT CODIGO_CIDADE FROM VORNA_FIN.CIDADE WHERE UPPER(NOME) = UPPER(:nome) AND UF = :uf"),
                                         {{QStringLiteral("nome"), l.value(QStringLiteral("MUNICIPIO"))},
                                          {QStringLiteral("uf"), l.value(QStringLiteral("ESTADO"))}});
        // A city that is not found leaves a null, which Local turns into an empty text; the place
        // itself stays in the trip.
        l[QStringLiteral("CODIGO_MUNICIPIO_IBGE")] = ibge.empty() ? QVariant() : ibge.front().value(QStringLiteral("CODIGO_CIDADE"));
        locais.push_back(l);
    }
    return locais;
}

// A CT-e of the trip with the invoices of the load list it carries.
json ConhecimentoDaViagem(data::Database& db, const LinhaDados& c, const QVariant& romaneio)
{
    // A CT-e without invoices in this load still gets notas_fiscais, as an empty array.
    json notas = json::array();
    for (const LinhaDados& n : LeLinhas(db, QString::fromUtf8(kSqlNotasDoConhecimento),
                                        {{QStringLiteral("id_cte"), c.value(QStringLiteral("ID_CTE"))},
                                         {QStringLiteral("sequencial_romaneio"), romaneio}}))
        notas.push_back(json{{"vnfi_numero", Txt(n, "VNFI_NUMERO")}, {"vnfi_pedido", Txt(n, "VNFI_PEDIDO")},
                             {"vnfi_valor", Txt(n, "VNFI_VALOR")}});
    return json{{"vlco_numero", Txt(c, "NUMERO_DOCUMENTO")}, {"vlco_valor", Txt(c, "VALOR_PRESTACAO_SERVICO_TOTAL")},
                {"notas_fiscais", notas}};
}

// Each place with the CT-e of its customer, each CT-e once.
json ListaDeLocais(data::Database& db, const ListaDados& locais, const ListaDados& conhecimentos,
                   const QVariant& romaneio)
{
    json lista = json::array();
    for (const LinhaDados& l : locais) {
        json local = Local(l, true);
        json doCliente = json::array();
        // The list starts anew for each place, so a CT-e is unique within a place but not within
        // the trip: a customer with two delivery places gets the same CT-e under both.
        QStringList ctes;
        // The match is by customer code, compared as text, and not by loading order or delivery
        // place.
        for (const LinhaDados& c : conhecimentos)
            if (c.value(QStringLiteral("CODIGO_CLIENTE")).toString() == l.value(QStringLiteral("CODIGO_CLIENTE")).toString() &&
                !ctes.contains(c.value(QStringLiteral("ID_CTE")).toString())) {
                ctes << c.value(QStringLiteral("ID_CTE")).toString();
                doCliente.push_back(ConhecimentoDaViagem(db, c, romaneio));
            }
        // A place without CT-e goes out without the conhecimentos key, not with an empty list.
        if (!doCliente.empty())
            local["conhecimentos"] = doCliente;
        lista.push_back(local);
    }
    return lista;
}

// The first place is the destination, with the trip's first CT-e.
json DestinoDaViagem(data::Database& db, const ListaDados& locais, const ListaDados& conhecimentos,
                     const QVariant& romaneio)
{
    // A trip with no places, such as one whose stops are all abroad, gets an empty object as its
    // destination.
    if (locais.empty())
        return json::object();
    // Unlike the entries in locais, the destination keeps its street uncut, so the same place can
    // show two different street texts in one document.
    json destino = Local(locais.front(), false);
    if (!conhecimentos.empty())
        destino["conhecimentos"] = json::array({ConhecimentoDaViagem(db, conhecimentos.front(), romaneio)});
    return destino;
}

} // namespace

// Builds the insertion document and, as a side effect, refreshes Q_InserirViagemTrafegus, which
// the carrier search and registration read. The trip row must already be loaded, because the route
// line comes from Romaneio().
QString TF_IntegracaoMonitoramentoViagens::DocumentoViagemTrafegus()
{
    const QVariantMap chave{{QStringLiteral("codigo_empresa"), vCodigoEmpresa},
                            {QStringLiteral("sequencial_romaneio"), vSequencialRomaneio}};
    const ListaDados cabecalho = LeLinhas(Db(), SqlInserirViagemTrafegus(), chave);
    Q_InserirViagemTrafegus = cabecalho.empty() ? LinhaDados{} : cabecalho.front();
    const LinhaDados& v = Q_InserirViagemTrafegus;
    json viagem = json::object();
    // Without a header row no other trip query runs and the document is {"viagem":[{}]}; the
    // method reports no error of its own.
    if (!v.isEmpty()) {
        viagem["viag_codigo_externo"] = Txt(v, "VIAG_CODIGO_EXTERNO");
        viagem["viag_ttra_codigo"] = Txt(v, "VIAG_TTRA_CODIGO");
        viagem["viag_pgpg_codigo"] = Txt(v, "VIAG_PGPG_CODIGO");
        viagem["documento_transportador"] = Txt(v, "DOCUMENTO_TRANSPORTADOR");
        viagem["cnpj_emba"] = Txt(v, "CNPJ_EMBA");
        const double valor = v.value(QStringLiteral("VIAG_VALOR_CARGA")).toDouble();
        // The load value travels as text with two decimals, not as a JSON number. A null value
        // reads as 0.
        viagem["viag_valor_carga"] = TextoDecimal(FormatFloat(u"0.00", valor)).toStdString();
        viagem["veiculos"] = VeiculosDaViagem(Db(), chave);
        viagem["motoristas"] = MotoristasDaViagem(Db(), chave);
        // One reading of the clock serves both forecasts. At 08:00 the start is 08:10, 600 seconds
        // later, and the end is 08:00 the next day, counted from now and not from the start.
        const QDateTime agora = QDateTime::currentDateTime();
        viagem["viag_previsao_inicio"] = HoraComFuso(agora.addSecs(600)).toStdString();
        viagem["viag_previsao_fim"] = HoraComFuso(agora.addSecs(24 * 3600)).toStdString();
        viagem["coordenadas"] = Txt(Romaneio(), "POLYLINE_ROTEIRIZADOR");
        viagem["origem"] = OrigemDaViagem(Db(), vCodigoEmpresa);
        // Read once and used for both the stops and the destination, so the destination is the
        // first entry of locais and the two cannot disagree.
        const ListaDados locais = LocaisDaViagem(Db(), chave);
        const ListaDados conhecimentos = LeLinhas(Db(), QString::fromUtf8(kSqlConhecimentos),
                                                  {{QStringLiteral("sequencial_romaneio"), vSequencialRomaneio}});
        viagem["locais"] = ListaDeLocais(Db(), locais, conhecimentos, vSequencialRomaneio);
        viagem["destino"] = DestinoDaViagem(Db(), locais, conhecimentos, vSequencialRomaneio);
    }
    json documento;
    documento["viagem"] = json::array({viagem});
    return QString::fromStdString(documento.dump(2));
}

bool TF_IntegracaoMonitoramentoViagens::InserirViagem(double idApi, const QString& recurso)
{
    exibirLog(QStringLiteral("Enviando Viagem"));
    if (!VerificaRecurso(idApi, recurso, QStringLiteral("InserirViagem")))
        Abort();
    // Built before the try, so an error in one of its queries goes straight to the caller and
    // leaves no pending entry, as there would be no document to keep.
    const QString documento = DocumentoViagemTrafegus();
    const QString identificador = QStringLiteral("InserirViagem Romaneio: ") + TextoRomaneio();
    vMsgRetorno.clear();
    QString recusa;
    try {
        const ClienteRest::Resposta resposta = Executa("POST", Endereco(), documento.toUtf8());
        const json answer = ParseTrafegus(resposta.corpo);
        // "mensagem" takes precedence over "error". Whichever is used must be an array; otherwise
        // the exception sends the trip to the pending path.
        recusa = answer.contains("mensagem") ? ListaRecusa(answer, {"mensagem"}) : ListaRecusa(answer, {"error"});
        // Checked after the refusal is read, so that if this throws, the handler's message can
        // still show what Trafegus answered.
        VerificaStatusRetorno(resposta.status);
        const QString viagem = BuscaCampoJson(resposta.Texto(), QStringLiteral("cod_viagem"));
        if (!viagem.isEmpty()) {
            vStatusCode = resposta.status;
            // The monitoring status follows the trip: 1 here once inserted, 2 when AtualizarViagem
            // makes it effective, 3 when CancelarViagem succeeds. The trip id stored with it is
            // what those two later put into their address.
            AtualizaRomaneio(QStringLiteral("STATUS_MONITORAMENTO"), QStringLiteral("1"));
            AtualizaRomaneio(QStringLiteral("ID_VIAGEM_TRAFEGUS"), viagem);
            exibirLog(QStringLiteral("Viagem enviado com sucesso!"), Qt::darkGreen);
            vMsgRetorno = QStringLiteral("Sucesso");
            vViagemFaturada = true;
            GravaLogIntegracao(recurso, 0, idApi, resposta.status, TextoRomaneio(), documento, resposta.Texto(), identificador);
            return true;
        }
        // The answer had no trip id. The load list keeps its status, the row is logged under 999,
        // and the method still returns true, so the refusal is seen in vErro and vMsgRetorno.
        exibirLog(recusa, Qt::red);
        vErro = true;
        vMsgRetorno = QStringLiteral("Falha");
        GravaLogIntegracao(recurso, 0, idApi, 999, TextoRomaneio(), documento, resposta.Texto(), identificador);
        return true;
    } catch (const std::exception&) {
        // Pending under the insertion's own resource, so that the failure is logged.
        Pendente(Rest().Ultima().status, QStringLiteral("InserirViagem"), documento, identificador);
        vMsgRetorno = QStringLiteral("Falha");
        exibirLog(QStringLiteral("Atenção! Falha no Envio de Viagem - ") + recusa, Qt::red);
        // The original exception goes on to the caller, unlike AtualizarViagem, which ends in
        // Abort.
        throw;
    }
}

bool TF_IntegracaoMonitoramentoViagens::AtualizarViagem(double idApi, const QString& recurso)
{
    exibirLog(QStringLiteral("Efetivando Viagem"));
    const bool recursoOk = VerificaRecurso(idApi, recurso, QStringLiteral("AtualizarViagem"));
    // Reloads the trip row so that the address uses the ID_VIAGEM_TRAFEGUS that InserirViagem has
    // just written to the database. It runs before the abort, so the row is loaded even when the
    // resource check fails.
    CarregaDadosRomaneio(vCodigoEmpresa, vSequencialRomaneio);
    if (!recursoOk)
        Abort();
    vMsgRetorno.clear();
    // The resource address holds the marker :id_viagem, which is replaced with the stored trip id.
    // The insertion must therefore have succeeded before this step.
    const QString endereco = SubstituiMarcador(Endereco(), QStringLiteral(":id_viagem"),
                                               Romaneio().value(QStringLiteral("ID_VIAGEM_TRAFEGUS")).toString());
    try {
        const ClienteRest::Resposta resposta = Executa("PUT", endereco, R"( {"status_viagem": {"id_novo_status": 1}})");
        ParseTrafegus(resposta.corpo);
        // Just 201 counts as done. With another status the local status stays as it was, the
        // answer is shown in red and vMsgRetorno says "Falha", but the method still returns true.
        if (resposta.status == 201) {
            vStatusCode = 201;
            AtualizaRomaneio(QStringLiteral("STATUS_MONITORAMENTO"), QStringLiteral("2"));
            exibirLog(QStringLiteral("Viagem Efetivada com sucesso!"), Qt::darkGreen);
            vMsgRetorno = QStringLiteral("Sucesso");
        } else {
            exibirLog(resposta.Texto(), Qt::red);
            vMsgRetorno = QStringLiteral("Falha");
        }
        // Success and refusal share this row and are told apart by the HTTP status. The request
        // text is logged as {}, not as the status change that was sent.
        GravaLogIntegracao(recurso, 0, idApi, resposta.status, TextoRomaneio(), QStringLiteral("{}"), resposta.Texto(),
                           QStringLiteral("Efetivando viagem"));
        return true;
    } catch (const std::exception&) {
        Pendente(Rest().Ultima().status, QStringLiteral("efetivarviagem"), QStringLiteral("{}"),
                 QStringLiteral("Efetivando viagem Pendente"));
        vMsgRetorno = QStringLiteral("Falha");
        exibirLog(QStringLiteral("Atenção! Falha na efetivação da viagem - ") + Rest().Ultima().Texto(), Qt::red);
        Abort();
    }
}

// Reports its outcome mainly by the return value: a refusal and a failed exchange both give false,
// and vMsgRetorno is not touched. An exception can still leave it from the steps before the try,
// such as the abort for a missing resource.
bool TF_IntegracaoMonitoramentoViagens::CancelarViagem(double idApi, const QString& recurso)
{
    exibirLog(QStringLiteral("CancelarViagem"));
    const bool recursoOk = VerificaRecurso(idApi, recurso, QStringLiteral("CancelarViagem"));
    // Reloaded for the trip id, as in AtualizarViagem, since the row in memory may be older than
    // the insertion.
    CarregaDadosRomaneio(vCodigoEmpresa, vSequencialRomaneio);
    if (!recursoOk)
        Abort();
    const QString endereco = SubstituiMarcador(Endereco(), QStringLiteral(":id_viagem"),
                                               Romaneio().value(QStringLiteral("ID_VIAGEM_TRAFEGUS")).toString());
    try {
        const ClienteRest::Resposta resposta = Executa("PUT", endereco, R"( {"status_viagem": {"id_novo_status": 2}})");
        ParseTrafegus(resposta.corpo);
        // The local status becomes 3 just after Trafegus confirms with 201, so a trip whose cancel
        // was refused keeps its earlier status here.
        if (resposta.status == 201) {
            vStatusCode = 201;
            AtualizaRomaneio(QStringLiteral("STATUS_MONITORAMENTO"), QStringLiteral("3"));
            exibirLog(QStringLiteral("Viagem Cancelada com sucesso!"), Qt::darkGreen);
            GravaLogIntegracao(recurso, 0, idApi, 201, TextoRomaneio(), QStringLiteral("{}"), resposta.Texto(),
                               QStringLiteral("Cancelamento viagem"));
            return true;
        }
        // A refused cancel is logged with its status and ends the road red.
        exibirLog(resposta.Texto(), Qt::red);
        vErro = true;
        GravaLogIntegracao(recurso, 0, idApi, resposta.status, TextoRomaneio(), QStringLiteral("{}"), resposta.Texto(),
                           QStringLiteral("Cancelamento viagem Recusado"));
        return false;
    } catch (const std::exception&) {
        // A failed exchange is kept as pending, unlike a refusal, and returns false without
        // aborting, so the caller can carry on. vErro is set just for a refusal.
        Pendente(Rest().Ultima().status, QStringLiteral("CancelarViagem"), QStringLiteral("{}"),
                 QStringLiteral("Cancelamento viagem Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha no cancelamento da viagem - ") + Rest().Ultima().Texto() +
                      QStringLiteral(", verique no console de integração"),
                  Qt::red);
        return false;
    }
}

} // namespace ne::logistics
