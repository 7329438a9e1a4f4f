// The MDF-e roads: send, resolve, discard, XML and modes through the
// manager server, and the situation writers.
#include "edoc/mdfe/roads_mdfe.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "edoc/documento_processado.h"
#include "edoc/log_edoc.h"
#include "edoc/manager_cliente.h"
#include "edoc/situacao_nota.h"
#include "edoc/tx2.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/prompts.h"

#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace ne::edoc::mdfe {
namespace {

const QString kTipo = QStringLiteral("mdfe");
const QString kCamposEnvio = QStringLiteral(
    "nprotenvio,chave,cstat,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nmdf,serie,nprotcanc,"
    "dtEncerramento,nprotenc,nlote");
const QString kCamposConsulta = QStringLiteral(
    "nprotenvio,chave,cstat,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nmdf,serie,nprotcanc,"
    "dtencerramento,nprotenc");

data::Database& Banco()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("MDF-e"));
}

data::Params ParametroId(double id)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID_MDFE")).SetAsFloat(id);
    return params;
}

QString Mensagem(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// The audit line of a request and its answer; it never stops the road.
void Auditoria(const QString& texto)
{
    data::Params params;
    params.CreateParam(data::ftString, QStringLiteral("OBS")).SetAsString(texto);
    try {
        GravaComCommit({}, QStringLiteral("INSERT INTO VORNA.LOG_VORNA (USUARIO, DATA, FORM, ACTION, OBSERVACAO) "
                                          "VALUES (USER, SYSDATE, 'F_eDoc', 'insert', :OBS)"),
                       std::move(params));
    } catch (const std::exception&) {
    }
}

QString Auditado(const QString& prefixo, const QString& numero, const QString& resposta)
{
    return prefixo + numero + QStringLiteral(" - ") + resposta.left(1800).trimmed();
}

// Statements of the server's replication mode around a change the
// replication must not carry back.
void EmModoReplicacao(const QString& falha, const QString& sql, data::Params params)
{
    data::Database& db = Banco();
    db.ExecSQL(QStringLiteral("BEGIN VORNA.PKG_RPL.ENABLE_REPLICATION_MODE; END;"));
    try {
        GravaComCommit(falha, sql, std::move(params));
    } catch (...) {
        db.ExecSQL(QStringLiteral("BEGIN VORNA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"));
        throw;
    }
    db.ExecSQL(QStringLiteral("BEGIN VORNA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"));
}

void Aviso(ContextoMDFe& contexto, const QString& texto)
{
    contexto.log.Ask({.text = texto, .icon = ui::mtWarning, .buttons = ui::mbOK});
}

QString DescricaoSituacao(const QString& letra)
{
    const std::vector<QVariant> linha = Banco().SelectRow(
        QStringLiteral("SELECT SUBSTR(VORNA_FIS.PKG_MDFE.DESCRICAO_SITUACAO(:S), 1, 100) FROM DUAL"),
        [&] {
            data::Params p;
            p.CreateParam(data::ftString, QStringLiteral("S")).SetAsString(letra);
            return p;
        }());
    return linha.empty() ? letra : linha.front().toString();
}

bool Chave44(const QString& texto)
{
    static const QRegularExpression digitos(QStringLiteral("^\\d{44}$"));
    return digitos.match(texto.trimmed()).hasMatch();
}

} // namespace

FormaEmissaoMDFe formaEmissaoMDFe(int itemModo)
{
    if (itemModo == 1)
        return {2, QStringLiteral("CONTINGENCIA")};
    return {};
}

QStringList ModosMDFe()
{
    return {QStringLiteral("Normal"), QStringLiteral("Contingência")};
}

std::vector<MDFeSelecionado> LeMDFeSelecionados(const std::vector<double>& ids)
{
    std::vector<MDFeSelecionado> selecao;
    for (const double id : ids) {
        const std::vector<QVariant> l = Banco().SelectRow(
            QStringLiteral("SELECT NUMERO_MDFE, SITUACAO_MDFE, CHAVE_ACESSO, SEQUENCIAL_ROMANEIO FROM VORNA_FIS.MDFE "
                           "WHERE ID_MDFE = :ID_MDFE"),
            ParametroId(id));
        if (!l.empty())
            selecao.push_back({id, tx2::ValorTexto(l[0]).toString(), l[1].toString(), l[2].toString().trimmed(),
                               l[3].toDouble()});
    }
    return selecao;
}

bool verificarSelecaoEnvioMDFe(ContextoMDFe& contexto, const std::vector<MDFeSelecionado>& selecao,
                               OperacaoMDFe operacao)
{
    bool valida = true;
    if (selecao.empty()) {
        Aviso(contexto, QStringLiteral("Atenção! Selecione um MDFe para prosseguir! "));
        valida = false;
    }
    const QString exigida = operacao == OperacaoMDFe::Envio ? QStringLiteral("D") : QStringLiteral("P");
    if (std::any_of(selecao.begin(), selecao.end(), [&](const MDFeSelecionado& m) { return m.situacao != exigida; })) {
        Aviso(contexto, operacao == OperacaoMDFe::Envio
                            ? QStringLiteral("Atenção! Somente é permitido enviar MDFe em Digitação!\nUtilize o botão "
                                             "resolver caso tenha MDFe em Processamento.")
                            : QStringLiteral("Atenção! Somente é permitido resolver MDFe em Processamento!\nUtilize o "
                                             "botão enviar caso tenha MDFe em Digitação."));
        valida = false;
    }
    if (operacao == OperacaoMDFe::Envio && contexto.forma.codigo == 2 && contexto.motivoContingencia.trimmed().isEmpty()) {
        Aviso(contexto, QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "));
        valida = false;
    }
    return valida;
}

std::optional<QString> NotaBloqueiaEnvioMDFe(const MDFeSelecionado& primeiro)
{
    const std::vector<QVariant> linha = Banco().SelectRow(
        QStringLiteral("SELECT M.NUMERO_MDFE FROM VORNA_FIS.MDFE M JOIN VORNA_MAT.NOTA_SAIDA S ON "
                       "S.SEQUENCIAL_ROMANEIO = M.SEQUENCIAL_ROMANEIO JOIN VORNA_NFE.NOTA_FISCAL N ON "
                       "N.ID_NOTA_FISCAL = S.ID_NOTA_FISCAL WHERE M.ID_MDFE = :ID_MDFE AND N.SITUACAO NOT IN "
                       "('A', 'T', 'C') AND NOT (N.SITUACAO = 'D' AND N.FORMA_EMISSAO = 2) "
                       "ORDER BY M.NUMERO_MDFE, N.NUMERO_DOCUMENTO"),
        ParametroId(primeiro.id));
    if (linha.empty())
        return std::nullopt;
    return QStringLiteral("Atenção! Não foi possível transmitir MDFe: Documento ") + primeiro.numero +
           QStringLiteral("\nPossui nota(s) em que a situação não está Autorizada, Cancelada ou Contingência.");
}

void gerenciarEnvioMDFe(ContextoMDFe& contexto, const std::vector<MDFeSelecionado>& selecao)
{
    try {
        if (!selecao.empty())
            if (const std::optional<QString> bloqueio = NotaBloqueiaEnvioMDFe(selecao.front())) {
                Aviso(contexto, *bloqueio);
                return;
            }
        if (!verificarSelecaoEnvioMDFe(contexto, selecao, OperacaoMDFe::Envio))
            return;
        if (contexto.consultaStatus)
            contexto.consultaStatus();
        enviarLoteMDFe(contexto, selecao);
        contexto.log.Write({});
    } catch (const std::exception& e) {
        contexto.log.Write(Mensagem(e), ui::LogColor::Red);
    }
}

QString ChaveDaLinhaEnvioMDFe(const QString& linha, const QString& delimitador)
{
    const QStringList campos = QString(linha).remove(u'\r').split(delimitador);
    for (int i = 0; i < std::min<qsizetype>(2, campos.size()); ++i)
        if (Chave44(campos[i]))
            return campos[i].trimmed();
    return {};
}

namespace {

// Sending is refused while the engine numbers the manifests itself.
void RecusaNumeracaoAutomatica(const ClienteManager& cliente)
{
    const QString configuracao = cliente.Modo(kTipo, {{QStringLiteral("GetConfig"), QStringLiteral("1")}});
    for (QString linha : configuracao.split(u'\n')) {
        linha.remove(u'\r');
        if (linha.section(u'=', 0, 0).trimmed().compare(u"NumeroAutomatico", Qt::CaseInsensitive) == 0 &&
            linha.section(u'=', 1).trimmed() == u"1")
            throw std::runtime_error(QStringLiteral("Atenção! Operação não permitida!\n"
                                                    "    O ducumento MDF-e está com numeração\n"
                                                    "      automática ativa no ManagerEdoc.")
                                         .toStdString());
    }
}

struct LoteMDFe {
    QStringList texto;
    std::vector<TMDFe> manifestos;
};

// Each manifest put in processing and its TX2 added to one batch.
LoteMDFe MontaLote(ContextoMDFe& contexto, const std::vector<MDFeSelecionado>& selecao)
{
    contexto.log.Write(QStringLiteral("Montando lote de envio MDFe..."));
    const double lote = numeroLoteMDFe();
    LoteMDFe montado{.texto = QStringList{tx2::kFormato}, .manifestos = {}};
    for (const MDFeSelecionado& m : selecao) {
        TMDFe mdfe;
        mdfe.id_mdfe = m.id;
        mdfe.chave_acesso = m.chave;
        setarFormaEmissaoMDFe(mdfe, contexto.forma, contexto.motivoContingencia);
        setarSituacaoMDFeProcessamento(m.id);
        montarTX2MDFe(mdfe, lote);
        montado.texto << mdfe.MDFe;
        montado.manifestos.push_back(mdfe);
        contexto.log.Write(QStringLiteral("MDFe ") + m.numero + QStringLiteral(" adicionado ao lote."));
    }
    return montado;
}

// The engine's state of each manifest it took; a line without a key is its
// refusal, told in red.
QStringList ConsultaEnviados(ContextoMDFe& contexto, const QString& resposta, const QString& delimitador,
                             const QString& numeroAuditado)
{
    const ClienteManager& cliente = contexto.cliente;
    QStringList consultas;
    for (const QString& linha : resposta.split(u'\n')) {
        if (linha.trimmed().isEmpty())
            continue;
        const QString chave = ChaveDaLinhaEnvioMDFe(linha, delimitador);
        if (chave.isEmpty()) {
            contexto.log.Write(linha.trimmed(), ui::LogColor::Red);
            continue;
        }
        const QString consulta =
            cliente.Get(QStringLiteral("/ManagerAPIWeb/mdfe/consulta"),
                        {{QStringLiteral("Campos"), kCamposEnvio},
                         {QStringLiteral("Filtro"), FiltroConsulta({{QStringLiteral("chave"), chave}}), true}});
        for (const QString& l : consulta.split(u'\n'))
            if (!l.trimmed().isEmpty())
                consultas << QString(l).remove(u'\r');
        Auditoria(Auditado(QStringLiteral("Consulta MDFE - "), numeroAuditado, consultas.join(u'\n')));
    }
    return consultas;
}

// Each state read back kept on its manifest and shown; the last one kept.
core::TRetornoManager GravaRetornosDoLote(ContextoMDFe& contexto, const QStringList& consultas,
                                          const std::vector<TMDFe>& manifestos, const QString& delimitador)
{
    core::TRetornoManager ultimo;
    for (const QString& linha : consultas) {
        const QString chave = linha.section(delimitador, 1, 1).trimmed();
        const auto m = std::find_if(manifestos.begin(), manifestos.end(),
                                    [&](const TMDFe& x) { return x.chave_acesso == chave; });
        if (m == manifestos.end())
            continue;
        try {
            validaException(linha, delimitador);
            core::TRetornoManager r = processarRetornoMDFe(linha, m->id_mdfe, delimitador, m->descricaoFormaEmissao);
            gravarRetornoMDFe(contexto, r, false);
            exibirRetornoMDFe(contexto.log, r);
            ultimo = r;
        } catch (const std::exception& e) {
            // The manifest keeps the form it was sent in.
            try {
                TMDFe mdfe = *m;
                setarFormaEmissaoMDFe(mdfe, contexto.forma, contexto.motivoContingencia);
            } catch (const std::exception&) {
            }
            contexto.log.Write(Mensagem(e), ui::LogColor::Red);
        }
    }
    return ultimo;
}

} // namespace

core::TRetornoManager enviarLoteMDFe(ContextoMDFe& contexto, const std::vector<MDFeSelecionado>& selecao)
{
    const ClienteManager& cliente = contexto.cliente;
    const QString delimitador = cliente.Delimitador();
    RecusaNumeracaoAutomatica(cliente);
    // A hash that cannot be formed stops the batch before any manifest
    // leaves typing.
    for (const MDFeSelecionado& m : selecao)
        ExigeCodigoCSRTMDFe(m.id);

    const LoteMDFe lote = MontaLote(contexto, selecao);
    contexto.log.Write(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"));
    const QString numeroAuditado = selecao.empty() ? QString() : selecao.back().numero;
    const QString resposta =
        cliente.Post(QStringLiteral("/ManagerAPIWeb/mdfe/envia"), {{QStringLiteral("arquivo"), tx2::Texto(lote.texto)}});
    Auditoria(Auditado(QStringLiteral("Retorno MDFE - "), numeroAuditado, resposta));
    validaException(resposta, delimitador);

    const QStringList consultas = ConsultaEnviados(contexto, resposta, delimitador, numeroAuditado);
    return GravaRetornosDoLote(contexto, consultas, lote.manifestos, delimitador);
}

core::TRetornoManager processarRetornoMDFe(const QString& linha, double id, const QString& delimitador,
                                           const QString& descricaoForma)
{
    core::TRetornoManager r = LerRetornoConsulta(linha, id, delimitador, AbaManager::MDFe, DescricaoSituacao);
    const bool contingencia = descricaoForma == u"CONTINGENCIA" && EmContingencia(descricaoForma, linha);
    AplicaRegrasContingencia(r, descricaoForma, contingencia);
    if (r.descricaoFormaEmissao.isEmpty())
        r.descricaoFormaEmissao = descricaoForma;
    return r;
}

core::TRetornoManager consultarMDFe(const ClienteManager& cliente, const QString& chave, double id)
{
    const QString resposta =
        cliente.Get(QStringLiteral("/ManagerAPIWeb/mdfe/consulta"),
                    {{QStringLiteral("limite"), QStringLiteral("1")},
                     {QStringLiteral("Campos"), kCamposConsulta},
                     {QStringLiteral("Filtro"), FiltroConsulta({{QStringLiteral("chave"), chave}}), true}});
    // The server's error is no line of the manifest: read as one, it would
    // pass for a manifest without outcome and be resolved or discarded.
    validaException(resposta, cliente.Delimitador());
    return LerRetornoConsulta(QString(resposta.trimmed()).remove(u'\r'), id, cliente.Delimitador(), AbaManager::MDFe,
                              DescricaoSituacao);
}

QString buscarXmlCancelamentoMDFe(const ClienteManager& cliente, const QString& chave, ui::RoadLog& log)
{
    try {
        const QString resposta = cliente.Get(
            QStringLiteral("/ManagerAPIWeb/mdfe/consulta"),
            {{QStringLiteral("limite"), QStringLiteral("1")},
             {QStringLiteral("Campos"), QStringLiteral("xmlcancdestinatario")},
             {QStringLiteral("Visao"), QStringLiteral("TspdMDFe")},
             {QStringLiteral("Filtro"), FiltroConsulta({{QStringLiteral("chave"), chave}}), true}});
        validaException(resposta, cliente.Delimitador());
        const QString xml = resposta.mid(9);
        // The event answer the server keeps, or the older cancellation
        // record: whole, up to its closing tag.
        for (const QString& fecho : {QStringLiteral("</procEventoMDFe>"), QStringLiteral("</procCancMDFe>")}) {
            const qsizetype fim = xml.indexOf(fecho);
            if (fim >= 0)
                return xml.left(fim + fecho.size()).trimmed();
        }
        log.Write(QStringLiteral("MDFe ") + chave + QStringLiteral(": o Manager e-Doc não devolveu o XML do "
                                                                   "cancelamento."),
                  ui::LogColor::Red);
    } catch (const std::exception& e) {
        log.Write(Mensagem(e), ui::LogColor::Red);
    }
    return {};
}

void descartarMDFe(const ClienteManager& cliente, const QString& chave)
{
    try {
        validaException(cliente.Post(QStringLiteral("/ManagerAPIWeb/mdfe/descarta"), {{QStringLiteral("chaveNota"), chave}}),
                        cliente.Delimitador());
    } catch (const std::exception& e) {
        throw std::runtime_error("Problemas ao descartar MDFe do Manager e-Doc!" + std::string(e.what()));
    }
}

void setarFormaEmissaoMDFe(TMDFe& mdfe, const FormaEmissaoMDFe& forma, const QString& motivo)
{
    mdfe.descricaoFormaEmissao = forma.descricao;
    data::Params params = ParametroId(mdfe.id_mdfe);
    params.CreateParam(data::ftInteger, QStringLiteral("FORMA")).SetAsInteger(forma.codigo);
    // A contingency keeps its moment and reason; a normal send clears them.
    data::Param& data = params.CreateParam(data::ftDateTime, QStringLiteral("DATA"));
    data::Param& justificativa = params.CreateParam(data::ftString, QStringLiteral("MOTIVO"));
    if (forma.codigo == 2) {
        data.SetAsDateTime(core::DataHoraServidor());
        justificativa.SetAsString(motivo);
    }
    GravaComCommit(QStringLiteral("Problemas ao setar a forma de Emissão do MDFe! "),
                   QStringLiteral("UPDATE VORNA_FIS.MDFE SET FORMA_EMISSAO = :FORMA, CONTINGENCIA_DATA = :DATA, "
                                  "CONTINGENCIA_JUSTIFICATIVA = :MOTIVO WHERE ID_MDFE = :ID_MDFE"),
                   std::move(params));
}

void setarSituacaoMDFeProcessamento(double id)
{
    GravaComCommit(QStringLiteral("Problemas ao setar a MDFe em processamento"),
                   QStringLiteral("UPDATE VORNA_FIS.MDFE SET SITUACAO_MDFE = 'P', USUARIO_TRANSMISSAO = TRIM(USER) "
                                  "WHERE ID_MDFE = :ID_MDFE"),
                   ParametroId(id));
}

void setarSituacaoMDFeAutorizado(const core::TRetornoManager& r)
{
    if (r.situacao != u"A")
        return;
    data::Params params = ParametroId(r.id_documento);
    params.CreateParam(data::ftString, QStringLiteral("DATA")).SetAsString(r.dataAutorizacao.trimmed());
    params.CreateParam(data::ftString, QStringLiteral("PROTOCOLO")).SetAsString(r.protocolo.trimmed());
    GravaComCommit(QStringLiteral("Problemas ao setar a MDFe para Autorizada"),
                   QStringLiteral("UPDATE VORNA_FIS.MDFE SET SITUACAO_MDFE = 'A', DATA_AUTORIZACAO = "
                                  "TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS'), NUMERO_PROTOCOLO = :PROTOCOLO "
                                  "WHERE ID_MDFE = :ID_MDFE"),
                   std::move(params));
}

void setarSituacaoMDFeCancelado(ContextoMDFe& contexto, double id, const QString& chave)
{
    const core::TRetornoManager consulta = consultarMDFe(contexto.cliente, chave, id);
    const QString xml = buscarXmlCancelamentoMDFe(contexto.cliente, chave, contexto.log);
    data::Params params = ParametroId(id);
    data::Param& arquivo = params.CreateParam(data::ftMemo, QStringLiteral("XML"));
    if (!xml.isEmpty())
        arquivo.SetAsMemo(xml);
    params.CreateParam(data::ftString, QStringLiteral("DATA")).SetAsString(consulta.dataCancelamento.trimmed());
    EmModoReplicacao(QStringLiteral("Problemas ao setar a MDFe Cancelado"),
                     QStringLiteral("UPDATE VORNA_FIS.MDFE SET SITUACAO_MDFE = 'C', USUARIO_CANCELAMENTO = USER, "
                                    "XML_CANCELAMENTO = NVL(:XML, XML_CANCELAMENTO), DATA_CANCELAMENTO = "
                                    "TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS') WHERE ID_MDFE = :ID_MDFE"),
                     std::move(params));
}

void setarSituacaoMDFeDenegado(double id)
{
    EmModoReplicacao(QStringLiteral("Problemas ao setar a MDFe para Denegada"),
                     QStringLiteral("UPDATE VORNA_FIS.MDFE SET SITUACAO_MDFE = 'G' WHERE ID_MDFE = :ID_MDFE"),
                     ParametroId(id));
}

void setarSituacaoMDFeDigitacao(double id)
{
    GravaComCommit(QStringLiteral("Problemas ao setar a MDFe em digitação"),
                   QStringLiteral("UPDATE VORNA_FIS.MDFE SET SITUACAO_MDFE = 'D', FORMA_EMISSAO = 1 "
                                  "WHERE ID_MDFE = :ID_MDFE"),
                   ParametroId(id));
}

void setarSituacaoMDFeEncerrado(const core::TRetornoManager& r)
{
    if (r.situacao != u"E")
        return;
    data::Params params = ParametroId(r.id_documento);
    params.CreateParam(data::ftString, QStringLiteral("DATA")).SetAsString(r.dataEncerramento.trimmed());
    params.CreateParam(data::ftString, QStringLiteral("PROTOCOLO")).SetAsString(r.protocoloEncerramento.trimmed());
    GravaComCommit(QStringLiteral("Problemas ao setar a MDFe para Encerrada"),
                   QStringLiteral("UPDATE VORNA_FIS.MDFE SET SITUACAO_MDFE = 'E', DATA_ENCERRAMENTO = "
                                  "TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS'), NUMERO_PROTOCOLO_ENCERRAMENTO = :PROTOCOLO, "
                                  "USUARIO_ENCERRAMENTO = USER WHERE ID_MDFE = :ID_MDFE"),
                   std::move(params));
}

void setarXmlMDFe(ContextoMDFe& contexto, const core::TRetornoManager& r)
{
    QString xml = r.xmlDestinatario;
    if (xml.trimmed().isEmpty()) {
        try {
            xml = contexto.cliente.Get(
                QStringLiteral("/ManagerAPIWeb/mdfe/consulta"),
                {{QStringLiteral("limite"), QStringLiteral("1")},
                 {QStringLiteral("Campos"), QStringLiteral("xml")},
                 {QStringLiteral("Visao"), QStringLiteral("TspdMDFe")},
                 {QStringLiteral("Filtro"), FiltroConsulta({{QStringLiteral("chave"), r.chaveAcesso.trimmed()}}), true}});
        } catch (const std::exception&) {
            xml.clear();
        }
    }
    // An error text of the server is no XML: the stored one stays.
    if (validaExceptionSemRetornarExcecao(xml)) {
        contexto.log.Write(QStringLiteral("MDFe ") + r.numero_documento +
                               QStringLiteral(": o Manager e-Doc não devolveu o XML: ") + xml.trimmed(),
                           ui::LogColor::Red);
        return;
    }
    if (xml.trimmed().isEmpty())
        return;
    // Nor is a stub: only the processed manifest of its key is kept.
    if (!DocumentoProcessado(xml.trimmed(), r.chaveAcesso.trimmed())) {
        contexto.log.Write(QStringLiteral("MDFe ") + r.numero_documento +
                               QStringLiteral(": o Manager e-Doc não devolveu o XML processado; o XML não foi gravado."),
                           ui::LogColor::Red);
        return;
    }
    data::Params params = ParametroId(r.id_documento);
    params.CreateParam(data::ftMemo, QStringLiteral("XML")).SetAsMemo(xml.trimmed());
    GravaComCommit(QStringLiteral("Problemas ao setar o XML no MDFe!"),
                   QStringLiteral("UPDATE VORNA_FIS.MDFE SET ARQUIVO_MDFE = :XML WHERE ID_MDFE = :ID_MDFE"),
                   std::move(params));
}

void gravarRetornoMDFe(ContextoMDFe& contexto, const core::TRetornoManager& r, bool descartar)
{
    setarXmlMDFe(contexto, r);
    if (r.situacao == u"E")
        setarSituacaoMDFeEncerrado(r);
    else if (r.situacao == u"A")
        setarSituacaoMDFeAutorizado(r);
    else if (r.situacao == u"G")
        setarSituacaoMDFeDenegado(r.id_documento);
    else if (r.situacao == u"C")
        setarSituacaoMDFeCancelado(contexto, r.id_documento, r.chaveAcesso.trimmed());
    else if (r.situacao == u"P")
        setarSituacaoMDFeProcessamento(r.id_documento);
    else if (r.situacao == u"D" && descartar) {
        setarSituacaoMDFeDigitacao(r.id_documento);
        descartarMDFe(contexto.cliente, r.chaveAcesso.trimmed());
    }
}

void exibirRetornoMDFe(ui::RoadLog& log, const core::TRetornoManager& r)
{
    const QString inicio = QStringLiteral("MDFe: ") + r.numero_documento + QStringLiteral(" : Resultado: ");
    if (r.situacao == u"C" || (r.situacao == u"P" && r.descricaoFormaEmissao == u"CONTINGENCIA")) {
        log.Write(inicio + r.descricaoRetorno, ui::LogColor::Green);
        return;
    }
    const ui::LogColor cor = r.situacao == u"P" || r.situacao == u"D" || r.situacao == u"G" ? ui::LogColor::Red
                             : r.situacao == u"A" || r.situacao == u"E"                     ? ui::LogColor::Green
                                                                                            : ui::LogColor::Black;
    log.Write(inicio + r.codigoRetorno.trimmed() + QStringLiteral("  ") + r.descricaoRetorno, cor);
}

void gerenciarResolveMDFe(ContextoMDFe& contexto, const std::vector<MDFeSelecionado>& selecao)
{
    try {
        if (contexto.forma.codigo != 1) {
            Aviso(contexto, QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"));
            return;
        }
        if (!verificarSelecaoEnvioMDFe(contexto, selecao, OperacaoMDFe::Resolucao))
            return;
        if (!selecao.empty() && contexto.consultaStatus)
            contexto.consultaStatus();
        for (const MDFeSelecionado& m : selecao) {
            resolverMDFe(contexto, m.id, m.chave);
            contexto.log.Write({});
        }
    } catch (const std::exception& e) {
        contexto.log.Write(Mensagem(e), ui::LogColor::Red);
    }
}

core::TRetornoManager resolverMDFe(ContextoMDFe& contexto, double id, const QString& chave)
{
    core::TRetornoManager r;
    try {
        contexto.log.Write(QStringLiteral("Consultando MDFe ..."));
        r = consultarMDFe(contexto.cliente, chave, id);
        if (!SemDesfechoNoManager(r)) {
            if (r.descricaoRetorno.trimmed().isEmpty())
                r.descricaoRetorno = QStringLiteral("MDFe Resolvido, faça as correções e transmita novamente");
        } else {
            contexto.log.Write(QStringLiteral("Setando parâmetros ..."));
            contexto.log.Write(QStringLiteral("Resolvendo MDFe..."));
            // A post without an answer is no outcome: SEFAZ may have
            // authorised the manifest, so it stays in processing for the
            // next resolve.
            const QString resposta =
                contexto.cliente.Post(QStringLiteral("/ManagerAPIWeb/mdfe/resolve"), {{QStringLiteral("chaveNota"), chave}});
            Auditoria(Auditado(QStringLiteral("Resolve MDFE - "), r.numero_documento, resposta));
            try {
                validaException(resposta, contexto.cliente.Delimitador());
            } catch (const std::exception& e) {
                // The server rejected or no longer knows the manifest: typed
                // again, and discarded unless the server has no handle.
                setarSituacaoMDFeDigitacao(id);
                if (!Mensagem(e).contains(QStringLiteral("EspdManCTeHandleNotFoundException")))
                    descartarMDFe(contexto.cliente, chave);
                throw;
            }
            r = consultarMDFe(contexto.cliente, chave, id);
        }
        contexto.log.Write(QStringLiteral("Processando retorno..."));
        gravarRetornoMDFe(contexto, r, true);
        exibirRetornoMDFe(contexto.log, r);
    } catch (const std::exception& e) {
        contexto.log.Write(Mensagem(e), ui::LogColor::Red);
    }
    return r;
}

void alterarModoMDFe(ContextoMDFe& contexto, const QString& modo)
{
    contexto.log.Write(QStringLiteral("Solicitando alteração de modo ..."));
    const QString resposta = contexto.cliente.Modo(kTipo, {{QStringLiteral("Modo"), modo}});
    contexto.log.Write(QStringLiteral("recuperando retorno ..."));
    const QString delimitador = contexto.cliente.Delimitador();
    const qsizetype d = resposta.indexOf(delimitador);
    contexto.log.Write((d >= 0 ? resposta.mid(d + delimitador.size()) : resposta).trimmed());
}

} // namespace ne::edoc::mdfe
