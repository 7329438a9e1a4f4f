#include "edoc/mdfe/monitoramento_viagem.h"

#include "core/data_module.h"
#include "core/module_roads.h"
#include "core/u_vorna_db.h"
#include "edoc/monitoramento_viagem.h"
#include "edoc/nfe/envio_nfe.h"
#include "edoc/nfe/ganchos_nfe.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/prompts.h"

#include <QColor>

#include <optional>

namespace ne::edoc::mdfe {
namespace {

data::Database& BancoMonitoramento()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("monitoramento de viagens"));
}

// A load list, or the master of a transshipment part; the counts of notes
// are the list's own.
const QString kColunasRomaneioMonitorado = QStringLiteral(
    "DECODE(NVL(R.TRANSBORDO_CARGA, 0), 1, R.SEQUENCIAL_ROMANEIO_MESTRE, R.SEQUENCIAL_ROMANEIO) SEQUENCIAL_ROMANEIO, "
    "NVL(R.TRANSBORDO_CARGA, 0) POSSUI_ROMANEIO_TRANSBORDO, "
    "(SELECT COUNT(*) FROM VORNA_MAT.NOTA_SAIDA P WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO "
    "AND NVL(P.SITUACAO, 'G') = 'G') POSSUI_NOTA_PENDENTES, "
    "(SELECT COUNT(*) FROM VORNA_MAT.NOTA_SAIDA P WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO "
    "AND P.SITUACAO = 'I') POSSUI_NOTA_APROVADAS, NVL(R.STATUS_MONITORAMENTO, 'P') STATUS_MONITORAMENTO");

// The load lists of the notes under key 1.
const QString kRomaneiosDasNotasMonitoradas = QStringLiteral(
    "R.SEQUENCIAL_ROMANEIO IN (SELECT NS.SEQUENCIAL_ROMANEIO FROM VORNA_MAT.NOTA_SAIDA NS "
    "WHERE NS.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = 1))");

struct RomaneioMonitorado {
    int utilizaMonitoramento = 0;
    QString sequencial;
    int pendentes = 0;
    int aprovadas = 0;
    QString status;
    qint64 protocolo = 0;
};

std::vector<RomaneioMonitorado> LeRomaneiosMonitorados(const QString& sql)
{
    std::vector<RomaneioMonitorado> romaneios;
    for (const std::vector<QVariant>& l : BancoMonitoramento().SelectRows(sql, data::Params())) {
        RomaneioMonitorado r;
        r.utilizaMonitoramento = l[0].toInt();
        r.sequencial = l[1].isNull() ? QString() : QString::number(l[1].toDouble(), 'f', 0);
        r.pendentes = l[3].toInt();
        r.aprovadas = l[4].toInt();
        r.status = l[5].toString().trimmed();
        r.protocolo = l.size() > 6 ? l[6].toLongLong() : 0;
        romaneios.push_back(r);
    }
    return romaneios;
}

std::vector<RomaneioMonitorado> RomaneiosDaViagem()
{
    return LeRomaneiosMonitorados(
        QStringLiteral("SELECT NVL(PV.UTILIZA_MONITORAMENTO_VIAGEM, 0) UTILIZA_MONITORAMENTO_VIAGEM, ") +
        kColunasRomaneioMonitorado +
        QStringLiteral(" FROM VORNA_VEN.ROMANEIO R JOIN VORNA_VEN.PARAMETROS PV ON PV.CODIGO_EMPRESA = R.CODIGO_EMPRESA "
                       "WHERE R.SEQUENCIAL_ROMANEIO IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = 14) "
                       "AND PV.UTILIZA_MONITORAMENTO_VIAGEM = 1 AND PV.LAYOUT_INTEGRACAO IN ('T', 'A') "
                       "ORDER BY R.SEQUENCIAL_ROMANEIO"));
}

std::vector<RomaneioMonitorado> RomaneiosDoMonitoramento()
{
    return LeRomaneiosMonitorados(QStringLiteral("SELECT NVL(T.UTILIZA_SISTEMA_MONITORAMENTO, 0) UTILIZA_SISTEMA_MONITORAMENTO, ") +
                       kColunasRomaneioMonitorado +
                       QStringLiteral(", R.PROTOCOLO_ENVIO_MONI FROM VORNA_VEN.ROMANEIO R LEFT JOIN VORNA_VEN.TRANSPORTADORA "
                                      "T ON T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA WHERE ") +
                       kRomaneiosDasNotasMonitoradas + QStringLiteral(" ORDER BY R.SEQUENCIAL_ROMANEIO"));
}

// The status a trip integration starts from: 'P' (never sent) or "0".
// Another text than a number is no status the integration knows: that load
// list waits, the others go on.
std::optional<bool> StatusParaIntegrarViagem(const QString& status)
{
    if (status == u"P")
        return true;
    bool numero = false;
    const int valor = status.toInt(&numero);
    if (!numero)
        return std::nullopt;
    return valor == 0;
}

// The integration form's colours in the manager's log: its reds and greens.
ui::LogColor CorDoLog(const QColor& cor)
{
    if (cor.red() > cor.green() && cor.red() > cor.blue())
        return ui::LogColor::Red;
    if (cor.green() > cor.red() && cor.green() > cor.blue())
        return ui::LogColor::Green;
    return ui::LogColor::Black;
}

QString FalhaRomaneioMonitorado(const QString& inicio, const QString& romaneio, const std::exception& e)
{
    return inicio + romaneio + QStringLiteral(". Erro: ") + QString::fromUtf8(e.what());
}

void ListaNotasMonitoradas(const std::vector<double>& idsNotas)
{
    core::LimpaClausulaIn(1);
    for (const double id : idsNotas)
        core::InsereClausulaIn(1, id);
}

class MonitoramentoAposEnvio final : public nfe::IGanchoNFe {
public:
    void Executa(const nfe::PedidoNFe& pedido, ui::RoadLog& log) override
    {
        MonitoramentoAposEnvioNFe(int(pedido.codigoEmpresa), pedido.idsNotas, log);
    }
};

} // namespace

MonitoramentoEmpresa LeMonitoramentoEmpresa(double codigoEmpresa)
{
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(codigoEmpresa);
    const std::vector<QVariant> l = BancoMonitoramento().SelectRow(
        QStringLiteral("SELECT NVL(UTILIZA_MONITORAMENTO_VIAGEM, 0), LAYOUT_INTEGRACAO, NVL(INTEGRA_SAFE_TRACE, 0) "
                       "FROM VORNA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        p);
    MonitoramentoEmpresa m;
    if (l.empty())
        return m;
    const bool monitora = l[0].toInt() == 1;
    const QString layout = l[1].toString().trimmed();
    m.sistemaMonitoramento = monitora && layout == u"R";
    m.integracaoViagem = monitora && (layout == u"T" || layout == u"A");
    m.integracaoSafeTrace = l[2].toInt() == 1;
    return m;
}

void integrarMonitoramentoViagem(int empresa, ui::RoadLog& log)
{
    const std::vector<RomaneioMonitorado> romaneios = RomaneiosDaViagem();
    if (!romaneios.empty())
        log.Write(QStringLiteral("Iniciando Integração"));
    for (const RomaneioMonitorado& r : romaneios) {
        if (r.utilizaMonitoramento != 1 || r.pendentes > 0)
            continue;
        const std::optional<bool> integrar = StatusParaIntegrarViagem(r.status);
        if (!integrar) {
            log.Write(QStringLiteral("Romaneio ") + r.sequencial + QStringLiteral(" não integrado: situação do "
                                                                                  "monitoramento \"") +
                          r.status + QStringLiteral("\" desconhecida."),
                      ui::LogColor::Red);
            continue;
        }
        if (!*integrar)
            continue;
        try {
            log.Write(QStringLiteral(" "));
            const EnvioViagem envio = core::Road<IEnvioViagemMonitorada>::Get().EnviaViagem(
                empresa, r.sequencial.toDouble(),
                [&log](const QString& linha, const QColor& cor) { log.Write(linha, CorDoLog(cor)); });
            if (envio.aceita) {
                log.Write(QStringLiteral("Envio da Integração Concluída!"), ui::LogColor::Green);
                log.Write(envio.progresso, ui::LogColor::Green);
            } else {
                log.Write(QStringLiteral("Erro: ") + envio.progresso, ui::LogColor::Red);
            }
        } catch (const std::exception& e) {
            log.Write(FalhaRomaneioMonitorado(QStringLiteral("Falha ao enviar o integração da Viagem Monitoramento do Romaneio: "),
                            r.sequencial, e),
                      ui::LogColor::Red);
        }
    }
}

void enviarXmlMonitoramentoViagem(int empresa, ui::RoadLog& log)
{
    for (const RomaneioMonitorado& r : RomaneiosDoMonitoramento()) {
        if (r.utilizaMonitoramento != 1 || r.pendentes > 0 || r.status != u"P")
            continue;
        try {
            log.Write(QStringLiteral(" "));
            log.Write(QStringLiteral("Iniciando o envio do XML da Viagem... Romaneio: ") + r.sequencial);
            const core::IMonitoramentoEntregas::Resultado envio =
                core::Road<core::IMonitoramentoEntregas>::Get().Envia(empresa, r.sequencial.toDouble());
            if (envio.codigo <= 0) {
                log.Write(QStringLiteral("Erro: ") + envio.mensagem, ui::LogColor::Red);
            } else {
                log.Write(QStringLiteral("Envio do XML Concluído!"), ui::LogColor::Green);
                log.Write(envio.mensagem, ui::LogColor::Green);
            }
        } catch (const std::exception& e) {
            log.Write(FalhaRomaneioMonitorado(QStringLiteral("Falha ao enviar o XML da Viagem Monitoramento do Romaneio: "), r.sequencial,
                            e),
                      ui::LogColor::Red);
        }
    }
}

void cancelarMonitoramentoViagemRomaneio(int empresa, ui::RoadLog& log)
{
    for (const RomaneioMonitorado& r : RomaneiosDoMonitoramento()) {
        if (r.utilizaMonitoramento != 1 || r.pendentes > 0 || (r.status != u"A" && r.status != u"M") ||
            r.aprovadas > 0)
            continue;
        try {
            log.Write({});
            log.Write(QStringLiteral("Iniciando o cancelamento da Integração da Viagem..."));
            const core::IMonitoramentoEntregas::Resultado cancelamento =
                core::Road<core::IMonitoramentoEntregas>::Get().Cancela(int(r.protocolo), r.sequencial, {}, empresa);
            if (cancelamento.codigo <= 0) {
                log.Write(QStringLiteral("Erro: ") + cancelamento.mensagem, ui::LogColor::Red);
            } else {
                log.Write(QStringLiteral("Integração Viagem Cancelada! ") + cancelamento.mensagem, ui::LogColor::Green);
                log.Write(cancelamento.mensagem, ui::LogColor::Green);
            }
        } catch (const std::exception& e) {
            log.Write(FalhaRomaneioMonitorado(QStringLiteral("Falha ao enviar o XML da Viagem Monitoramento do Romaneio: "), r.sequencial,
                            e),
                      ui::LogColor::Red);
        }
    }
}

void integrarSafeTraceRomaneio(int empresa, ui::RoadLog& log)
{
    const std::vector<std::vector<QVariant>> romaneios = BancoMonitoramento().SelectRows(
        QStringLiteral("SELECT DISTINCT NS.SEQUENCIAL_ROMANEIO FROM VORNA_MAT.NOTA_SAIDA NS "
                       "JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE "
                       "WHERE NS.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = 1) "
                       "AND NS.SITUACAO = 'I' AND NVL(C.ATIVO_SAFE_TRACE, 0) = 1 ORDER BY NS.SEQUENCIAL_ROMANEIO"),
        data::Params());
    for (const std::vector<QVariant>& l : romaneios) {
        const QString romaneio = QString::number(l[0].toDouble(), 'f', 0);
        try {
            log.Write(QStringLiteral(" "));
            log.Write(QStringLiteral("Iniciando o envio do XML da Safe Trace... Romaneio: ") + romaneio);
            core::Road<core::IRastreabilidade>::Get().IntegrarSafeTrace(empresa, l[0].toDouble());
            log.Write(QStringLiteral("Envio do XML Concluído!"), ui::LogColor::Green);
        } catch (const std::exception& e) {
            // The export not made must be seen, or nobody makes it again.
            log.Write(FalhaRomaneioMonitorado(QStringLiteral("Falha ao enviar o XML da Safe Trace do Romaneio: "), romaneio, e),
                      ui::LogColor::Red);
        }
    }
}

void MonitoramentoAposEnvioNFe(int empresa, const std::vector<double>& idsNotas, ui::RoadLog& log)
{
    const MonitoramentoEmpresa m = LeMonitoramentoEmpresa(empresa);
    if (m.sistemaMonitoramento || m.integracaoSafeTrace)
        ListaNotasMonitoradas(idsNotas);
    if (m.sistemaMonitoramento)
        enviarXmlMonitoramentoViagem(empresa, log);
    if (m.integracaoSafeTrace)
        integrarSafeTraceRomaneio(empresa, log);
    if (m.integracaoViagem)
        integrarMonitoramentoViagem(empresa, log);
}

void MonitoramentoAposCancelamentoNFe(int empresa, const std::vector<double>& idsNotas, ui::RoadLog& log)
{
    if (!LeMonitoramentoEmpresa(empresa).sistemaMonitoramento)
        return;
    ListaNotasMonitoradas(idsNotas);
    cancelarMonitoramentoViagemRomaneio(empresa, log);
}

QString RomaneiosDasNotasSelecionadas()
{
    QStringList romaneios;
    for (const std::vector<QVariant>& l : BancoMonitoramento().SelectRows(
             QStringLiteral("SELECT DISTINCT NS.SEQUENCIAL_ROMANEIO SEQUENCIAL_ROMANEIO FROM VORNA_MAT.NOTA_SAIDA NS "
                            "WHERE NS.ID_NOTA_FISCAL IN (SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 1) "
                            "ORDER BY 1"),
             data::Params()))
        if (!l[0].isNull())
            romaneios << QString::number(l[0].toDouble(), 'f', 0);
    return romaneios.join(QStringLiteral("\r\n"));
}

namespace {
[[maybe_unused]] const bool kMonitoramentoRegistrado =
    (nfe::RegistraGancho(nfe::GanchoNFe::MonitoramentoViagem, std::make_shared<MonitoramentoAposEnvio>()), true);
}

} // namespace ne::edoc::mdfe
