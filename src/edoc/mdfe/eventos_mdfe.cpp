/*
 * Carries the three events of an authorised MDF-e (cancelling, closing and adding a driver) from
 * the selected manifests to SEFAZ and back into the database. Each operation reads the manifest
 * afresh, sends the event through IEventosMDFe and stores the outcome only once it has been
 * accepted. Two roads implement that interface, one posting forms to the manager server and one
 * calling the MDF-e engine, and both reduce their answers to the same RetornoEventoMDFe, so the
 * operations never need to know which is in use. Refusals travel as exceptions, while a manifest
 * in the wrong situation only produces a warning.
 */
#include "edoc/mdfe/eventos_mdfe.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "edoc/componente_mdfe.h"
#include "edoc/log_edoc.h"
#include "edoc/manager_cliente.h"
#include "edoc/retornos_sefaz.h"
#include "edoc/situacao_nota.h"
#include "edoc/tx2.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/prompts.h"

#include <QDir>
#include <QFile>

#include <pugixml.hpp>

#include <cstring>
#include <stdexcept>

namespace ne::edoc::mdfe {
namespace {

// The engine road compares these types, as text, with the tpEvento of the return, and names the
// processed event's file with the cancellation one.
const QString kEventoCancelamento = QStringLiteral("110111");
const QString kEventoEncerramento = QStringLiteral("110112");
const QString kEventoCondutor = QStringLiteral("110114");
// The one code taken as success on both roads; with anything else, an empty code included, no
// cancellation or driver is stored.
const QString kRegistrado = QStringLiteral("135");
// Begins with a line break because it is appended to the sentence that says which operation
// failed.
const QString kVerifiqueProgresso =
    QStringLiteral("\nVerifique a mensagem destacada em vermelho no campo \"Progresso\" !");

data::Database& BancoEventos()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("eventos do MDF-e"));
}

// Starts the parameter list of the statements keyed by manifest; callers with more columns add to
// it. The name has to match the :ID_MDFE placeholder in their SQL.
data::Params ParametroManifesto(double id)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID_MDFE")).SetAsFloat(id);
    return params;
}

// Messages are thrown through toStdString, which yields UTF-8, so reading them back as UTF-8 keeps
// the accents.
QString Erro(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// OK is both the only button and the unattended answer, so the result of Ask carries nothing and
// is dropped.
void Alerta(ui::RoadLog& log, const QString& texto, ui::MsgDlgType icone = ui::mtWarning)
{
    log.Ask({.text = texto, .icon = icone, .buttons = ui::mbOK, .unattended = ui::mrOk});
}

// The manifest read for its event, or a warning and nothing when it is not
// authorised.
std::optional<ManifestoEvento> AutorizadoParaEvento(ui::RoadLog& log, double id, const QString& acao)
{
    // The situation comes from the database now, not from the selection, which may have aged since
    // the clerk ticked it.
    std::optional<ManifestoEvento> m = LeManifestoEvento(id);
    if (m && m->situacao == u"A")
        return m;
    // A manifest that no longer exists ends here too, with the same warning as one in another
    // situation.
    Alerta(log, QStringLiteral("Atenção! Somente é permitido %1 na situação \"Autorizada\"!").arg(acao));
    return std::nullopt;
}

// ---- the manager server ------------------------------------------------------

class EventosServidor final : public IEventosMDFe {
public:
    // Only a reference is kept: the context has to outlive this object. The same holds for the
    // engine road.
    explicit EventosServidor(ContextoMDFe& contexto) : contexto_(contexto) {}
    ui::RoadLog& Log() override { return contexto_.log; }

    // Posts the cancellation and, once registered, makes two further requests for the date and the
    // XML that the answer lacks.
    RetornoEventoMDFe Cancela(const ManifestoEvento& m, const QString& justificativa) override
    {
        RetornoEventoMDFe r = Posta(QStringLiteral("/ManagerAPIWeb/mdfe/cancela"),
                                    {{QStringLiteral("ChaveNota"), m.chave},
                                     {QStringLiteral("Justificativa"), justificativa},
                                     {QStringLiteral("DHEvento"), m.dataHoraEvento}});
        // A refusal goes back as it came; validaRetornoCancelamentoMDFe turns it into an
        // exception.
        if (r.codigo != kRegistrado)
            return r;
        // The server's answer holds neither the date nor the event: its
        // consultation does.
        try {
            r.data = consultarMDFe(contexto_.cliente, m.chave, m.id).dataCancelamento.trimmed();
        } catch (const std::exception& e) {
            // The cancellation is already registered at this point, so a failed consultation is
            // only logged. The date stays empty and the database's own clock supplies it when the
            // cancellation is stored.
            contexto_.log.Write(Erro(e), ui::LogColor::Red);
        }
        r.xml = buscarXmlCancelamentoMDFe(contexto_.cliente, m.chave, contexto_.log);
        return r;
    }

    // The sequence is fixed at 1, unlike the driver inclusion, whose sequence grows with each
    // driver. Date, state and city come ready from LeManifestoEvento.
    RetornoEventoMDFe Encerra(const ManifestoEvento& m) override
    {
        return Posta(QStringLiteral("/ManagerAPIWeb/mdfe/encerra"),
                     {{QStringLiteral("ChaveNota"), m.chave},
                      {QStringLiteral("DHEvento"), m.dataHoraEvento},
                      {QStringLiteral("NumProtocolo"), m.protocolo},
                      {QStringLiteral("SequenciaEvento"), QStringLiteral("1")},
                      {QStringLiteral("DataEncerramento"), m.dataEncerramento},
                      {QStringLiteral("CodUfEncerramento"), m.codigoUf},
                      {QStringLiteral("CodMunicipioEncerramento"), m.codigoMunicipio}});
    }

    // The caller chooses the sequence and must store the driver under that same number, since the
    // next one is computed from the stored rows.
    RetornoEventoMDFe IncluiCondutor(const ManifestoEvento& m, const CondutorMDFe& condutor, int sequencia) override
    {
        return Posta(QStringLiteral("/ManagerAPIWeb/mdfe/inccond"),
                     {{QStringLiteral("ChaveNota"), m.chave},
                      {QStringLiteral("DHEvento"), m.dataHoraEvento},
                      {QStringLiteral("NumProtocolo"), m.protocolo},
                      {QStringLiteral("SequenciaEvento"), QString::number(sequencia)},
                      {QStringLiteral("Documento"), QStringLiteral("ICO")},
                      {QStringLiteral("NomeCondutor"), condutor.nome},
                      {QStringLiteral("CPFCondutor"), condutor.cpf}});
    }

    core::TRetornoManager Consulta(const ManifestoEvento& m) override
    {
        return consultarMDFe(contexto_.cliente, m.chave, m.id);
    }

private:
    // Each value goes through the form encoder on its own: a justification
    // or name with "&" stays one field. The answer is
    // "protocol|code|message".
    RetornoEventoMDFe Posta(const QString& caminho, const std::vector<std::pair<QString, QString>>& campos)
    {
        const QString resposta = contexto_.cliente.Post(caminho, campos);
        const QString delimitador = contexto_.cliente.Delimitador();
        // Runs before the split, so that an answer it recognises as an exception is not read as
        // protocol, code and message.
        validaException(resposta, delimitador);
        const QString linha = QString(resposta.trimmed()).remove(u'\r');
        RetornoEventoMDFe r;
        // With "|" as delimiter, "9|135|Evento registrado" gives protocol "9", code "135" and the
        // message. The last section has no end index, so a message that itself contains the
        // delimiter stays whole.
        r.protocolo = linha.section(delimitador, 0, 0).trimmed();
        r.codigo = linha.section(delimitador, 1, 1).trimmed();
        r.mensagem = linha.section(delimitador, 2).trimmed();
        // An answer without a third field is shown entire. With no delimiter at all the code is
        // empty as well, which counts as a refusal, and the raw line becomes its reason.
        if (r.mensagem.isEmpty())
            r.mensagem = linha;
        return r;
    }

    ContextoMDFe& contexto_;
};

// ---- the MDF-e engine ----------------------------------------------------------

const char* NomeSemPrefixo(const pugi::xml_node& no)
{
    const char* nome = no.name();
    // Elements are matched by local name, whatever prefix the answer uses: "ns2:cStat" and "cStat"
    // both give "cStat". The pointer returned points into the node's own name, so it is valid only
    // while the document lives.
    const char* doisPontos = std::strchr(nome, ':');
    return doisPontos ? doisPontos + 1 : nome;
}

// Takes the first descendant with that local name, at any depth. A missing element gives empty
// text, because pugixml answers an empty string for a null node.
QString TextoDe(const pugi::xml_node& raiz, const char* nome)
{
    const pugi::xml_node no = raiz.find_node(
        [nome](const pugi::xml_node& n) { return std::strcmp(NomeSemPrefixo(n), nome) == 0; });
    return QString::fromUtf8(no.child_value()).trimmed();
}

// The road through the engine component. Its answers are SEFAZ's XML, which RetornoEventoDoMotor
// reduces to code, message, protocol and date.
class EventosMotor final : public IEventosMDFe {
public:
    explicit EventosMotor(ContextoMDFeNativo& contexto) : contexto_(contexto) {}
    ui::RoadLog& Log() override { return contexto_.log; }

    RetornoEventoMDFe Cancela(const ManifestoEvento& m, const QString& justificativa) override
    {
        contexto_.componente.ModoOperacao(1);
        RetornoEventoMDFe r = RetornoEventoDoMotor(
            contexto_.componente.CancelarMDFe(m.chave, m.protocolo, justificativa, 1), m.chave, kEventoCancelamento);
        // The file is looked for only after a registered event. Type and sequence must equal those
        // just sent, as they form its name.
        if (r.codigo == kRegistrado)
            r.xml = EventoProcessado(m.chave, kEventoCancelamento, 1);
        return r;
    }

    RetornoEventoMDFe Encerra(const ManifestoEvento& m) override
    {
        contexto_.componente.ModoOperacao(1);
        // The date was written as ISO text by LeManifestoEvento and is parsed back with the same
        // format; changing one side alone would give the engine an invalid date.
        return RetornoEventoDoMotor(
            contexto_.componente.EncerrarMDFe(m.chave, m.protocolo, QDate::fromString(m.dataEncerramento, Qt::ISODate),
                                              m.codigoUf, m.codigoMunicipio, 1),
            m.chave, kEventoEncerramento);
    }

    RetornoEventoMDFe IncluiCondutor(const ManifestoEvento& m, const CondutorMDFe& condutor, int sequencia) override
    {
        contexto_.componente.ModoOperacao(1);
        return RetornoEventoDoMotor(
            contexto_.componente.IncluirCondutorMDFe(m.chave, condutor.nome, condutor.cpf, sequencia), m.chave,
            kEventoCondutor);
    }

    core::TRetornoManager Consulta(const ManifestoEvento& m) override
    {
        core::TRetornoManager r = RetornoConsultaMDFe(contexto_.componente.ConsultarMDFe(m.chave), m.chave);
        // RetornoConsultaMDFe is given only the key, so the manifest's id and number are added
        // here for the callers that store and display the result.
        r.id_documento = m.id;
        r.numero_documento = m.numero;
        return r;
    }

private:
    // The procEventoMDFe the engine leaves for a registered event.
    QString EventoProcessado(const QString& chave, const QString& tipo, int sequencia) const
    {
        // For a cancellation the name is the key followed by "-110111-1-proceve.xml". The first
        // arg call fills %1 and %2 together and the second fills %3.
        QFile arquivo(QDir(contexto_.componente.DiretorioXmlDestinatario())
                          .filePath(QStringLiteral("%1-%2-%3-proceve.xml").arg(chave, tipo).arg(sequencia)));
        // A file that cannot be opened gives empty text, not an error: the cancellation is then
        // stored without replacing the XML column.
        return arquivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(arquivo.readAll()) : QString();
    }

    ContextoMDFeNativo& contexto_;
};

} // namespace

// Gathers what any of the three events needs, already formatted for sending; nothing is returned
// when the id has no row. The values are read by position, so the column order of the SELECT and
// the indexes below must change together.
std::optional<ManifestoEvento> LeManifestoEvento(double id)
{
    const std::vector<QVariant> l = BancoEventos().SelectRow(
        QStringLiteral("SELECT M.NUMERO_MDFE, M.SITUACAO_MDFE, M.CHAVE_ACESSO, M.NUMERO_PROTOCOLO, "
                       "M.DATA_ENCERRAMENTO, M.EMITENTE_UF_CODIGO_IBGE, M.EMITENTE_MUNICIPIO_CODIGO, ES.FUSO_HORARIO "
                       "FROM VORNA_FIS.MDFE M LEFT JOIN VORNA_MAT.ESTADO ES ON ES.UF = M.EMITENTE_UF "
                       "WHERE M.ID_MDFE = :ID_MDFE"),
        ParametroManifesto(id));
    if (l.empty())
        return std::nullopt;
    // One reading of the server's clock serves both the event time and the default closing date,
    // so the two cannot fall on different days around midnight.
    const QDateTime agora = core::DataHoraServidor();
    // A closing date already on the manifest wins; without one, the manifest closes on the
    // server's current day.
    const QDate encerramento = l[4].isNull() ? agora.date() : l[4].toDateTime().date();
    // The LEFT JOIN keeps a manifest whose state has no row in ESTADO. Its time zone then comes
    // out empty and -03:00 is used.
    const QString fuso = l[7].toString().trimmed();
    // The fields are filled by position and must follow the declaration order of ManifestoEvento.
    // Several neighbours are strings, so a swap would still compile.
    return ManifestoEvento{id,
                           tx2::ValorTexto(l[0]).toString(),
                           l[1].toString(),
                           l[2].toString().trimmed(),
                           l[3].toString().trimmed(),
                           FormataDataHoraSefaz(fuso.isEmpty() ? QStringLiteral("-03:00") : fuso, agora),
                           encerramento.toString(Qt::ISODate),
                           tx2::ValorTexto(l[5]).toString(),
                           tx2::ValorTexto(l[6]).toString()};
}

// Reads the event's return out of the engine's XML and checks that it answers the event that was
// sent. A refusal is returned normally, with its code and message; only an answer without a return
// raises.
RetornoEventoMDFe RetornoEventoDoMotor(const QByteArray& resposta, const QString& chave, const QString& tipoEvento)
{
    pugi::xml_document doc;
    doc.load_buffer(resposta.constData(), size_t(resposta.size()));
    const pugi::xml_node evento = doc.find_node(
        [](const pugi::xml_node& n) { return std::strcmp(NomeSemPrefixo(n), "retEventoMDFe") == 0; });
    // Unreadable or empty XML ends here too, as no such element is found in it.
    if (!evento)
        throw std::runtime_error("A SEFAZ não devolveu o retorno do evento do MDF-e.");
    RetornoEventoMDFe r;
    r.codigo = TextoDe(evento, "cStat");
    r.mensagem = TextoDe(evento, "xMotivo");
    r.protocolo = TextoDe(evento, "nProt");
    r.data = ConverteDataHoraSefaz(TextoDe(evento, "dhRegEvento"));
    const QString chaveEvento = TextoDe(evento, "chMDFe");
    const QString tipo = TextoDe(evento, "tpEvento");
    // Only a success is checked against the key and type sent. If a closing (110112) went out and
    // a registered 110111 came back, accepting it would record the wrong event.
    if (r.codigo == kRegistrado && (chaveEvento != chave || tipo != tipoEvento)) {
        r.mensagem = QStringLiteral("A SEFAZ devolveu o evento %1 da chave %2, não o %3 deste MDF-e: nada foi "
                                    "registrado.")
                         .arg(tipo, chaveEvento, tipoEvento);
        // With the code cleared, the callers' comparison with 135 fails and they treat the answer
        // as a refusal carrying the message above.
        r.codigo.clear();
        r.protocolo.clear();
    }
    return r;
}

// The name comes from the employee and the CPF from the linked entity. The inner join means an
// employee without an entity is not found, just like an unknown code.
std::optional<CondutorMDFe> DadosCondutorMDFe(double codigoFuncionario)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("CODIGO")).SetAsFloat(codigoFuncionario);
    const std::vector<QVariant> l = BancoEventos().SelectRow(
        QStringLiteral("SELECT E.ID_ENTIDADE, E.CPF_CNPJ, F.NOME FROM VORNA_RH.FUNCIONARIO F "
                       "JOIN VORNA_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE "
                       "WHERE F.CODIGO_FUNCIONARIO = :CODIGO"),
        params);
    if (l.empty())
        return std::nullopt;
    return CondutorMDFe{l[0].toDouble(), l[1].toString().trimmed(), l[2].toString().trimmed()};
}

// Lists only employees whose function is the driver function set in CONFIG_VORNA. The first column
// is the code that DadosCondutorMDFe looks up, and the aliases are the column titles.
QString SqlPesquisaCondutor()
{
    return QStringLiteral("SELECT F.CODIGO_FUNCIONARIO \"Código\", E.CPF_CNPJ \"CPF\", F.NOME \"Nome\" "
                          "FROM VORNA_RH.FUNCIONARIO F JOIN VORNA_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE "
                          "WHERE F.CODIGO_FUNCAO IN (SELECT C.CODIGO_FUNCAO_MOTORISTA FROM VORNA.CONFIG_VORNA C) "
                          "ORDER BY F.CODIGO_FUNCIONARIO");
}

std::unique_ptr<IEventosMDFe> EventosPeloServidor(ContextoMDFe& contexto)
{
    return std::make_unique<EventosServidor>(contexto);
}

std::unique_ptr<IEventosMDFe> EventosPeloMotor(ContextoMDFeNativo& contexto)
{
    return std::make_unique<EventosMotor>(contexto);
}

// Answers the text that stops the cancellation, or nothing when it may go on. Every refused number
// is collected first, so one message names them all, such as "12,15".
std::optional<QString> verificarSelecaoCancelamentoMDFe(const std::vector<MDFeSelecionado>& selecao)
{
    QStringList recusados;
    for (const MDFeSelecionado& m : selecao)
        if (m.situacao != u"A" && m.situacao != u"E")
            recusados << m.numero;
    if (!recusados.isEmpty())
        return QStringLiteral("Não é permitido o cancelamento da(s) MDFe(s) ") + recusados.join(u',') +
               QStringLiteral(" pois somente é permitido o cancelamento de MDFe Autorizadas! ");
    // An empty selection passes the loop with nothing refused, so it needs this check of its own.
    if (selecao.empty())
        return QStringLiteral("Atenção! Selecione uma MDFe para prosseguir! ");
    return std::nullopt;
}

// A manifest that is no longer authorised is warned about and the next one follows, but a refusal
// or failure raises and leaves the rest of the selection unsent.
void gerenciarCancelamentoMDFe(IEventosMDFe& eventos, const std::vector<MDFeSelecionado>& selecao,
                               const QString& justificativa)
{
    for (const MDFeSelecionado& m : selecao)
        cancelarMDFe(eventos, m.id, justificativa);
}

// Runs in a fixed order: check the situation, mark as in processing, send, store. If the sending
// raises or SEFAZ refuses, the manifest keeps the processing situation, since only an accepted
// return moves it to 'C' here.
void cancelarMDFe(IEventosMDFe& eventos, double id, const QString& justificativa)
{
    ui::RoadLog& log = eventos.Log();
    const std::optional<ManifestoEvento> m =
        AutorizadoParaEvento(log, id, QStringLiteral("cancelar uma MDFe"));
    if (!m)
        return;
    // Committed before the event leaves: whatever happens to the answer, the
    // manifest waits in processing for the resolve.
    setarSituacaoMDFeProcessamento(id);
    log.Write(QStringLiteral("Configurando Cancelamento..."));
    log.Write(QStringLiteral("Carregando dados Cancelamento..."));
    log.Write(QStringLiteral("Recebendo Retorno..."));
    // The event is sent while the arguments are evaluated, hence after the progress lines above.
    validaRetornoCancelamentoMDFe(log, eventos.Cancela(*m, justificativa), id, justificativa);
}

// Stores an accepted cancellation and returns its code; any other code raises with SEFAZ's message
// before the database is touched.
QString validaRetornoCancelamentoMDFe(ui::RoadLog& log, const RetornoEventoMDFe& retorno, double id,
                                      const QString& justificativa)
{
    if (retorno.codigo != kRegistrado)
        throw std::runtime_error(retorno.mensagem.toStdString());
    data::Params params = ParametroManifesto(id);
    params.CreateParam(data::ftString, QStringLiteral("PROTOCOLO")).SetAsString(retorno.protocolo);
    params.CreateParam(data::ftString, QStringLiteral("JUSTIFICATIVA")).SetAsString(justificativa);
    // The variable does not hide the namespace in data::Param below, because a name before :: is
    // looked up only among namespaces, types and templates.
    data::Param& data = params.CreateParam(data::ftString, QStringLiteral("DATA"));
    // Left without a value, the parameter reaches NVL as null and SYSDATE is used. A value must be
    // in the DD/MM/YYYY HH24:MI:SS form of the TO_DATE below, or the whole update fails.
    if (!retorno.data.isEmpty())
        data.SetAsString(retorno.data);
    data::Param& xml = params.CreateParam(data::ftMemo, QStringLiteral("XML"));
    // Without a value, NVL keeps whatever XML_CANCELAMENTO already holds, so a missing file or
    // download does not erase an earlier XML.
    if (!retorno.xml.isEmpty())
        xml.SetAsMemo(retorno.xml);
    // Without SEFAZ's date the day it was heard of stands.
    GravaComCommit(QStringLiteral("Problemas ao setar a MDFe Cancelado"),
                   QStringLiteral("UPDATE VORNA_FIS.MDFE SET NUMERO_PROTOCOLO_CANCELAMENTO = :PROTOCOLO, "
                                  "JUSTIFICATIVA_CANCELAMENTO = :JUSTIFICATIVA, USUARIO_CANCELAMENTO = TRIM(USER), "
                                  "DATA_CANCELAMENTO = NVL(TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS'), SYSDATE), "
                                  "XML_CANCELAMENTO = NVL(:XML, XML_CANCELAMENTO), SITUACAO_MDFE = 'C' "
                                  "WHERE ID_MDFE = :ID_MDFE"),
                   std::move(params));
    log.Write({}, ui::LogColor::Green);
    log.Write(retorno.mensagem, ui::LogColor::Green);
    return retorno.codigo;
}

// The first closing that raises ends the loop; the manifests closed before it stay recorded.
void encerrarMDFeSelecionados(IEventosMDFe& eventos, const std::vector<MDFeSelecionado>& selecao)
{
    for (const MDFeSelecionado& m : selecao)
        encerrarMDFe(eventos, m.id);
}

// Sends the closing and then lets a consultation decide. The event's own answer matters only when
// the consultation does not show the manifest as closed, or when it lacks the date or protocol.
void encerrarMDFe(IEventosMDFe& eventos, double id)
{
    ui::RoadLog& log = eventos.Log();
    const std::optional<ManifestoEvento> m =
        AutorizadoParaEvento(log, id, QStringLiteral("encerrar uma MDFe"));
    if (!m)
        return;
    try {
        log.Write(QStringLiteral("Configurando Encerramento..."));
        log.Write(QStringLiteral("Carregando dados Encerramento..."));
        log.Write(QStringLiteral("Recebendo Retorno..."));
        // Holds the reason the event failed, by refusal or by exception, and stays empty when it
        // was registered. It is judged only after the consultation.
        QString recusa;
        RetornoEventoMDFe evento;
        try {
            evento = eventos.Encerra(*m);
            // Red is kept for what the clerk must look into: an accepted
            // closing reads as the other roads' successes do.
            const bool registrado = evento.codigo == kRegistrado;
            log.Write(evento.codigo + QStringLiteral(" ") + evento.mensagem,
                      registrado ? ui::LogColor::Green : ui::LogColor::Red);
            if (!registrado)
                recusa = evento.mensagem;
        } catch (const std::exception& e) {
            // Refused as already closed, or its answer lost: SEFAZ's state
            // is asked all the same.
            recusa = Erro(e);
        }
        log.Write(QStringLiteral("Processando retorno..."));
        core::TRetornoManager consulta = eventos.Consulta(*m);
        // A refusal because the manifest is already closed comes with a consultation in 'E', so
        // the closing is recorded. A refusal with any other situation raises its reason. A
        // registered event goes on even if the consultation does not say 'E' yet.
        if (consulta.situacao != u"E" && !recusa.isEmpty())
            throw std::runtime_error(recusa.toStdString());
        // A consultation that names no closing takes the event's own.
        if (consulta.dataEncerramento.trimmed().isEmpty())
            consulta.dataEncerramento = evento.data;
        if (consulta.protocoloEncerramento.trimmed().isEmpty())
            consulta.protocoloEncerramento = evento.protocolo;
        setarSituacaoMDFeEncerrado(consulta);
        exibirRetornoMDFe(log, consulta);
    } catch (const std::exception&) {
        Alerta(log, QStringLiteral("Ocorreu um erro durante o Encerramento da MDFe.") + kVerifiqueProgresso,
               ui::mtError);
        // The alert only points to the red text; the exception still goes up so that the caller
        // stops and can report the cause.
        throw;
    }
}

// Adds one driver to each selected manifest. False means a manifest was no longer authorised and
// the rest were left alone; a refusal or failure raises. Inclusions made before either stop
// remain, both at SEFAZ and in the database.
bool inserirCondutorMDFe(IEventosMDFe& eventos, const std::vector<MDFeSelecionado>& selecao,
                         double codigoFuncionario)
{
    ui::RoadLog& log = eventos.Log();
    // Looked up once, before any manifest is touched, since the same driver goes to all of them.
    const std::optional<CondutorMDFe> condutor = DadosCondutorMDFe(codigoFuncionario);
    log.Write(QStringLiteral("Configurando a Inserção do Condutor..."));
    if (!condutor) {
        log.Write(QStringLiteral("Condutor ") + QString::number(codigoFuncionario, 'f', 0) +
                      QStringLiteral("não localizado..."),
                  ui::LogColor::Red);
        return true;
    }
    std::vector<double> ids;
    for (const MDFeSelecionado& m : selecao)
        ids.push_back(m.id);
    // Read again: an earlier road of the window may have closed one.
    for (const MDFeSelecionado& selecionado : LeMDFeSelecionados(ids)) {
        if (selecionado.situacao != u"A") {
            Alerta(log, QStringLiteral("Atenção! Somente é permitido inserir um novo condutor para uma MDFe na "
                                       "situação \"Autorizada\"!"));
            return false;
        }
        try {
            log.Write(QStringLiteral("Configurando a Inserção do Condutor..."));
            const std::optional<ManifestoEvento> m = LeManifestoEvento(selecionado.id);
            // The row may have gone since the selection was read again; it is passed over without
            // a message.
            if (!m)
                continue;
            // Taken before sending because the event carries it, and the same number is stored
            // afterwards.
            const int sequencia = ProximaSequenciaCondutor(m->id);
            log.Write(QStringLiteral("Carregando dados Condutor..."));
            log.Write(QStringLiteral("Recebendo Retorno..."));
            const RetornoEventoMDFe r = eventos.IncluiCondutor(*m, *condutor, sequencia);
            // A refused inclusion leaves no driver behind.
            if (r.codigo != kRegistrado)
                throw std::runtime_error(r.mensagem.toStdString());
            gravarCondutorMDFe(*condutor, m->id, sequencia);
            log.Write(QStringLiteral("MDFe ") + m->numero + QStringLiteral(": ") + r.mensagem, ui::LogColor::Green);
        } catch (const std::exception&) {
            Alerta(log, QStringLiteral("Ocorreu um erro durante a Inclusão do Condutor da MDFe.") + kVerifiqueProgresso,
                   ui::mtError);
            throw;
        }
    }
    return true;
}

// Counts from the drivers stored for the manifest: none gives 0 + 1 = 1, and a highest sequence of
// 2 gives 3. Refused inclusions are not stored, so their number is used again at the next attempt.
int ProximaSequenciaCondutor(double id)
{
    const std::vector<QVariant> l = BancoEventos().SelectRow(
        QStringLiteral("SELECT NVL(MAX(SEQUENCIA_EVENTO), 0) + 1 FROM VORNA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = :ID_MDFE"),
        ParametroManifesto(id));
    return l.empty() ? 1 : l[0].toInt();
}

// Call it only after SEFAZ has registered the inclusion: the row both records the driver and uses
// up the sequence that ProximaSequenciaCondutor reads.
void gravarCondutorMDFe(const CondutorMDFe& condutor, double id, int sequencia)
{
    data::Params params = ParametroManifesto(id);
    params.CreateParam(data::ftFloat, QStringLiteral("ENTIDADE")).SetAsFloat(condutor.idEntidade);
    params.CreateParam(data::ftString, QStringLiteral("NOME")).SetAsString(condutor.nome);
    params.CreateParam(data::ftString, QStringLiteral("CPF")).SetAsString(condutor.cpf);
    params.CreateParam(data::ftInteger, QStringLiteral("SEQUENCIA")).SetAsInteger(sequencia);
    GravaComCommit(QStringLiteral("Problemas ao gravar o condutor do MDFe"),
                   QStringLiteral("INSERT INTO VORNA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, "
                                  "CPF, SEQUENCIA_EVENTO) VALUES (VORNA_FIS.SQ_MDFE_MOTORISTA.NEXTVAL, :ID_MDFE, "
                                  ":ENTIDADE, :NOME, :CPF, :SEQUENCIA)"),
                   std::move(params));
}

} // namespace ne::edoc::mdfe
