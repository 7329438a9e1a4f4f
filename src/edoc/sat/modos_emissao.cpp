// The manager's emission modes and service status, and the points of
// sale's emission type with its log.
#include "edoc/sat/modos_emissao.h"

#include "core/data_module.h"
#include "edoc/log_edoc.h"
#include "edoc/manager_cliente.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/net/net_error.h"
#include "platform/ui/controls.h"
#include "platform/ui/prompts.h"

#include <optional>

namespace ne::edoc::sat {
namespace {

// The manager's refusal: its answer carries an exception.
bool Recusa(const QString& resposta)
{
    // Looks at the text, not the HTTP status, since a refusal can arrive in an answer that Pede
    // accepted. Case is ignored.
    return resposta.toUpper().contains(QStringLiteral("EXCEPTION"));
}

// Reads what() as UTF-8, the encoding toStdString gives the messages thrown in this module.
QString TextoDaFalha(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// Shared by the manager's refusals and by failures to reach it. The unattended answer lets a run
// without a user pass through the dialog.
void Erro(ui::PromptService& prompts, const QString& texto)
{
    prompts.Ask({.text = QStringLiteral("Problemas ao alterar Modo!\n") + texto,
                 .icon = ui::mtError,
                 .buttons = ui::mbOK,
                 .unattended = ui::mrOk});
}

// The manager's word on an expired certificate: "Atenção! " and the 43
// characters from "CERTIFICADO VENCIDO EM", as the point of sale warns it.
std::optional<QString> CertificadoVencido(const QString& resposta)
{
    // The marker itself takes 22 of the 43 characters, leaving 21 for what follows it; a shorter
    // answer gives what it has.
    const qsizetype onde = resposta.toUpper().indexOf(QStringLiteral("CERTIFICADO VENCIDO EM"));
    if (onde < 0)
        return std::nullopt;
    return QStringLiteral("Atenção! ") + resposta.mid(onde, 43);
}

} // namespace

QString ModoManagerNFCe(const QString& tipoEmissao)
{
    // The comparison is on text after trimming: " 9 " gives "10", while "01" falls through to the
    // empty mode.
    const QString t = tipoEmissao.trimmed();
    if (t == u"1")
        return QStringLiteral("1");
    if (t == u"5")
        return QStringLiteral("FSDA");
    if (t == u"9")
        return QStringLiteral("10");
    // Sent as an empty value, never as a bare key.
    return QStringLiteral("");
}

// Reads the answer from left to right: `apos` drops everything through a marker and `antes` reads
// up to the next one without consuming it, so the calls must follow the order of the markers.
// "AMBIENTE=X|MODOATUAL=SVCAN;SCAN=..." gives Ambiente "X" and Modo 4.
cupom::TStatusNFCe ValidarStatusNFeParametros(const QString& retorno, cupom::TStatusNFCe status)
{
    QString s = retorno;
    // Line breaks become spaces so that the whole answer is searched as one line.
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s = s.trimmed();
    // Separators turn into spaces before the trim, so those at the ends vanish: "SVCAN;" becomes
    // "SVCAN", which the exact comparison below needs.
    const auto limpo = [](QString t) { return t.replace(u'|', u' ').replace(u';', u' ').trimmed(); };
    const auto apos = [&](const QString& marca, int pular) {
        const qsizetype i = s.indexOf(marca);
        // A missing marker empties the rest, so the texts read after it come out empty too.
        // `pular` drops that many more characters after the marker.
        s = i < 0 ? QString() : s.mid(i + marca.size() + pular);
    };
    const auto antes = [&](const QString& marca) {
        const qsizetype i = s.indexOf(marca);
        // Without the closing marker the field takes all that is left.
        return limpo(i < 0 ? s : s.left(i));
    };
    apos(QStringLiteral("AMBIENTE="), 0);
    status.Ambiente = antes(QStringLiteral("MODOATUAL"));
    apos(QStringLiteral("MODOATUAL="), 0);
    const QString modo = antes(QStringLiteral("SCAN="));
    const std::pair<const char*, int> modos[] = {{"Normal", 0}, {"FSDA", 1}, {"FS", 1},    {"DPEC", 2},
                                                 {"SCAN", 3},   {"SVCAN", 4}, {"EPEC", 4}, {"SVCRS", 5}};
    // Names must match whole and in this case. When none does, Modo keeps the value the caller
    // passed in `status`.
    for (const auto& [texto, codigo] : modos)
        if (modo == QLatin1String(texto))
            status.Modo = codigo;
    // The NF-e's situations carry a longer prefix than the NFC-e's.
    apos(QStringLiteral("SCAN="), 12);
    status.SitScan = antes(QStringLiteral("NORMAL="));
    apos(QStringLiteral("NORMAL="), 12);
    status.SitSefaz = antes(QStringLiteral("[Estatística]"));
    return status;
}

// Both are borrowed: the road, and the connection when there is one, must outlive this object.
ModosEmissao::ModosEmissao(cupom::CupomEdoc& road, data::Database* banco) : road_(road), banco_(banco) {}

data::Database& ModosEmissao::Conexao(cupom::TTipoConexao tipoConexao)
{
    // The connection handed in serves tcDBE alone; another type, or no connection, goes to the
    // database of the module's alias.
    if (tipoConexao == cupom::TTipoConexao::tcDBE && banco_)
        return *banco_;
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("tipo de emissão"));
}

// The one way to the manager for the queries and switches here. A status outside 200 to 299
// throws, but the body is not examined: callers look for an exception text themselves, with Recusa
// or validaException.
QString ModosEmissao::Pede(const QString& caminho, const QByteArray& consulta)
{
    const RespostaManager resposta = road_.Cliente().Requisita("GET", caminho, consulta);
    if (resposta.status < 200 || resposta.status > 299)
        throw net::ENetError(net::ENetError::Kind::Http,
                             QStringLiteral("O Manager eDoc respondeu HTTP %1.").arg(resposta.status));
    return resposta.Texto();
}

bool ModosEmissao::verificarManagerAtivoNFCe()
{
    try {
        // Three things make it inactive: a request that fails, a status Pede refuses, and an
        // answer with an exception in it. None of them reaches the caller as an exception.
        return !Recusa(Pede(QStringLiteral("/ManagerAPIWeb/nfce/modo"), {}));
    } catch (const std::exception&) {
        return false;
    }
}

QString ModosEmissao::ConsultaFormaEmissaoNFCE()
{
    return Pede(QStringLiteral("/ManagerAPIWeb/nfce/modo"), "GetConfig=1");
}

QString ModosEmissao::ConsultaFormaEmissaoNFE()
{
    return Pede(QStringLiteral("/ManagerAPIWeb/nfe/modo"), "GetConfig=1");
}

// Brings both kinds of failure, a refusal in the answer and an exception on the way, to the same
// dialog and false. Success shows nothing, so a caller that wants to tell the user must do it.
bool ModosEmissao::AlteraModo(const QString& caminho, const QByteArray& consulta, ui::PromptService& prompts)
{
    try {
        const QString resposta = Pede(caminho, consulta);
        if (Recusa(resposta)) {
            Erro(prompts, resposta);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        Erro(prompts, TextoDaFalha(e));
        return false;
    }
}

bool ModosEmissao::SetarModoManagerNFCe(const QString& tipoEmissao, ui::PromptService& prompts)
{
    // A type without a mode still sends the request, with `modo` empty. Success stays silent here,
    // unlike the NF-e switch.
    return AlteraModo(QStringLiteral("/ManagerAPIWeb/nfce/modo"),
                      ConsultaManager({{QStringLiteral("modo"), ModoManagerNFCe(tipoEmissao)}}), prompts);
}

bool ModosEmissao::AlterarModoNFeParametros(const QString& modo, ui::PromptService& prompts)
{
    if (modo.isEmpty())
        return false;
    // Just the exact spelling "FS-DA" is translated; other names go as given. The message below
    // keeps the caller's spelling. The key is "Modo" here and "modo" for the NFC-e.
    const QString nome = modo == u"FS-DA" ? QStringLiteral("FSDA") : modo;
    if (!AlteraModo(QStringLiteral("/ManagerAPIWeb/nfe/modo"), ConsultaManager({{QStringLiteral("Modo"), nome}}),
                    prompts))
        return false;
    // Reached after the manager accepted the switch. "Normal" in any case gets the plain text;
    // every other name is announced as a contingency.
    prompts.Ask({.text = modo.toUpper() == u"NORMAL"
                             ? QStringLiteral("Modo de Emissão alterado com sucesso para ") + modo
                             : QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + modo + u'\n',
                 .icon = ui::mtInformation,
                 .buttons = ui::mbOK,
                 .unattended = ui::mrOk});
    return true;
}

cupom::TStatusNFCe ModosEmissao::ConsultarStatusNFCe(ui::RoadLog& fita)
{
    road_.RegistrarLogNFCe(QStringLiteral("Consultando Status do Serviço..."), fita, 0, ui::LogColor::Black);
    const QString resposta = Pede(QStringLiteral("/ManagerAPIWeb/nfce/status"), {});
    // Checked before the answer is read, so an exception text is not taken for a status. The 0 in
    // the log calls stands where the roads pass a coupon's id: this query concerns no coupon.
    validaException(resposta, road_.Cliente().Delimitador());
    const cupom::TStatusNFCe status = cupom::ValidarStatusNFCe(resposta);
    road_.RegistrarLogNFCe(resposta, fita, 0, ui::LogColor::Black);
    return status;
}

cupom::TStatusNFCe ModosEmissao::ConsultarStatusNFe(ui::RoadLog& fita)
{
    // Only the answer goes on the tape.
    road_.RegistrarLogNFCe(QStringLiteral("Consultando Status do Serviço..."), 0);
    const QString resposta = ConsultarStatusNFeParametros(fita);
    // An empty answer means the expired certificate was already warned about; the caller then gets
    // a default status instead of an exception.
    const cupom::TStatusNFCe status = resposta.isEmpty() ? cupom::TStatusNFCe{} : ValidarStatusNFeParametros(resposta);
    road_.RegistrarLogNFCe(resposta, fita, 0, ui::LogColor::Black);
    return status;
}

QString ModosEmissao::ConsultarStatusNFeParametros(ui::PromptService& prompts)
{
    const QString resposta = Pede(QStringLiteral("/ManagerAPIWeb/nfe/status"), {});
    // Looked for before validaException: an answer that names the expired certificate and also
    // carries an exception ends in a warning, not in a throw.
    if (const std::optional<QString> aviso = CertificadoVencido(resposta)) {
        prompts.Ask({.text = *aviso, .icon = ui::mtWarning, .buttons = ui::mbOK, .unattended = ui::mrOk});
        return {};
    }
    validaException(resposta, road_.Cliente().Delimitador());
    return resposta;
}

QStringList ModosEmissao::MotivosContingenciaNFCe() const
{
    // The settings keep them ";"-separated; blank parts are no reason.
    QStringList motivos;
    // "A; ;B" gives "A" and "B". Duplicates are kept, and the order is that of the settings.
    for (const QString& parte : road_.Parametros().motivosContingencia.split(u';'))
        if (!parte.trimmed().isEmpty())
            motivos << parte.trimmed();
    return motivos;
}

void ModosEmissao::CarregarMotivosContingenciaNFCe(ui::ComboBox& combo)
{
    for (const QString& motivo : MotivosContingenciaNFCe())
        combo.AddItem(motivo);
    // Selection is cleared after the items are added, so the user has to choose a reason.
    combo.SetItemIndex(-1);
}

void ModosEmissao::AtualizarTipoEmissaoPDVs(const QString& tipoEmissao, cupom::TTipoConexao tipoConexao,
                                            double codigoEmpresa, const QString& motivo,
                                            const QDateTime& dataContingencia)
{
    // The text is checked before the database is touched: " 9 " is accepted as 9, while "normal"
    // throws and no point of sale changes.
    bool numero = false;
    const double tipo = tipoEmissao.trimmed().toDouble(&numero);
    if (!numero)
        throw std::invalid_argument(
            QStringLiteral("Tipo de emissão inválido: \"%1\".").arg(tipoEmissao).toStdString());
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("TIPO")).SetAsFloat(tipo);
    params.CreateParam(data::ftString, QStringLiteral("MOTIVO")).SetAsString(motivo);
    params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(codigoEmpresa);
    // The DATA parameter is created just when the statement names it, so parameters and
    // placeholders agree. Without a valid date the literal NULL clears any date left from an
    // earlier contingency.
    QString data = QStringLiteral("NULL");
    if (dataContingencia.isValid()) {
        params.CreateParam(data::ftString, QStringLiteral("DATA"))
            .SetAsString(dataContingencia.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        data = QStringLiteral("VORNA_PDV.FORMAT_DATE_PDV(:DATA)");
    }
    data::Database& banco = Conexao(tipoConexao);
    // One statement changes all the company's active points of sale, so they take the new type
    // together or not at all.
    banco.InOneTransaction([&] {
        banco.ExecSQL(QStringLiteral("UPDATE VORNA_PDV.PDV SET TIPO_EMISSAO = :TIPO, CONTINGENCIA_DATA = %1, "
                                     "CONTINGENCIA_MOTIVO = :MOTIVO WHERE CODIGO_EMPRESA = :EMPRESA AND ATIVO = 1")
                          .arg(data),
                      params);
    });
}

void ModosEmissao::InserirLogTipoEmissao(double sequencialPdv, double tipoEmissao, double idUsuario,
                                         double codigoEmpresa, const QString& motivo, const QString& usuario,
                                         const QString& contingenciaForma, cupom::TTipoConexao tipoConexao)
{
    // The column keeps 256 characters: a longer reason is cut, not refused.
    constexpr int kMotivo = 256;
    // The cut comes after the joining, so the prefix counts too: for point of sale 3 it takes 43
    // characters and leaves 213 for the reason.
    const QString deOutroPdv = (QStringLiteral("Tipo Emissão Alterado pelo PDV:  ") + QString::number(sequencialPdv) +
                                QStringLiteral(" Motivo: ") + motivo)
                                   .left(kMotivo);
    data::Database& banco = Conexao(tipoConexao);
    data::Params empresa;
    empresa.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(codigoEmpresa);
    banco.InOneTransaction([&] {
        // Reads the contingency dates as they stand now, so a change of type has to be written by
        // AtualizarTipoEmissaoPDVs first. The rows are read and logged in one transaction: a
        // failed insert undoes the earlier ones.
        const auto pdvs = banco.SelectRows(QStringLiteral("SELECT SEQUENCIAL_PDV, CONTINGENCIA_DATA FROM VORNA_PDV.PDV "
                                                          "WHERE CODIGO_EMPRESA = :EMPRESA AND ATIVO = 1 "
                                                          "AND MODO_INTEGRACAO = 'ONLINE' ORDER BY SEQUENCIAL_PDV"),
                                           empresa);
        for (const std::vector<QVariant>& pdv : pdvs) {
            const double sequencial = pdv[0].toDouble();
            data::Params params;
            params.CreateParam(data::ftFloat, QStringLiteral("PDV")).SetAsFloat(sequencial);
            // The point of sale that made the change is told by its number; if `sequencialPdv`
            // matches no row, such as 0 from a caller without one, the rows all carry the prefixed
            // text.
            params.CreateParam(data::ftString, QStringLiteral("MOTIVO"))
                .SetAsString(sequencial == sequencialPdv ? motivo.left(kMotivo) : deOutroPdv);
            params.CreateParam(data::ftFloat, QStringLiteral("TIPO")).SetAsFloat(tipoEmissao);
            params.CreateParam(data::ftString, QStringLiteral("USUARIO")).SetAsString(usuario);
            params.CreateParam(data::ftFloat, QStringLiteral("ID_USUARIO")).SetAsFloat(idUsuario);
            params.CreateParam(data::ftString, QStringLiteral("FORMA")).SetAsString(contingenciaForma);
            // A point of sale with a contingency date logs that date; one without it, as after a
            // return to normal with no date, logs the database's current time.
            QString data = QStringLiteral("SYSDATE");
            if (!pdv[1].isNull()) {
                params.CreateParam(data::ftDateTime, QStringLiteral("DATA")).SetValue(pdv[1]);
                data = QStringLiteral(":DATA");
            }
            // The %1 takes either SYSDATE or the :DATA placeholder, not a value from outside, and
            // the row's id comes from the sequence.
            banco.ExecSQL(QStringLiteral("INSERT INTO VORNA_PDV.PDV_LOG_TIPO_EMISSAO (ID_PDV_LOG_TIPO_EMISSAO, "
                                         "SEQUENCIAL_PDV, DATA, MOTIVO, TIPO_EMISSAO, USUARIO, ID_USUARIO, "
                                         "CONTINGENCIA_FORMA) VALUES (VORNA_PDV.SQ_PDV_LOG_TIPO_EMISSAO.NEXTVAL, :PDV, "
                                         "%1, :MOTIVO, :TIPO, :USUARIO, :ID_USUARIO, :FORMA)")
                              .arg(data),
                          params);
        }
    });
}

} // namespace ne::edoc::sat
