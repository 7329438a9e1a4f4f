// The CF-e SAT roads and the emission modes for a caller without a user:
// the host's "cupom" command and the module's coupon export hand them here
// ("tipo=cfe"; "modo", "status", "tipo-emissao").
#include "edoc/sat/modos_emissao.h"
#include "edoc/sat/roads_sat.h"

#include "platform/ui/prompts.h"

#include <QHash>

#include <stdexcept>

namespace ne::edoc::sat {
namespace {

// Gives the host's tape its colour number: green is 1, red is 2 and anything else 0, the same 0
// that prompt lines carry.
int Cor(ui::LogColor cor)
{
    return cor == ui::LogColor::Green ? 1 : cor == ui::LogColor::Red ? 2 : 0;
}

// The NOME=VALOR texts of one call, kept by name. Names are trimmed and lower-cased on entry, so
// lookups must ask in lower case; a name given twice keeps its last value.
class Argumentos {
public:
    explicit Argumentos(const QStringList& linhas)
    {
        for (const QString& par : linhas) {
            const qsizetype igual = par.indexOf(u'=');
            // Position 0 is refused along with -1: "=5" has no name before the sign, just as "id"
            // has no sign.
            if (igual <= 0)
                throw std::invalid_argument(QStringLiteral("argumento sem NOME=VALOR: \"%1\"").arg(par).toStdString());
            // The cut is at the first "=", and the value keeps its spaces and further signs: "
            // Motivo =a=b" is stored as "motivo" with "a=b".
            valores_.insert(par.left(igual).trimmed().toLower(), par.mid(igual + 1));
        }
    }
    bool Tem(const QString& nome) const { return valores_.contains(nome); }
    QString Texto(const QString& nome, const QString& padrao = {}) const { return valores_.value(nome, padrao); }
    double Numero(const QString& nome, double padrao) const
    {
        // The default stands in for an absent name, not for an empty value: "id=" is present, is
        // no number, and throws.
        if (!valores_.contains(nome))
            return padrao;
        bool ok = false;
        const double valor = valores_.value(nome).toDouble(&ok);
        if (!ok)
            throw std::invalid_argument(
                QStringLiteral("%1 deve ser um número, não \"%2\"").arg(nome, valores_.value(nome)).toStdString());
        return valor;
    }

private:
    QHash<QString, QString> valores_;
};

// "cancela", "envia", "reenvia" of a CF-e (id, forma, chave, justificativa, usuario).
int RoadCFe(const QString& operacao, const Argumentos& a, cupom::CupomEdoc& road, ui::RoadLog& log,
            data::Database* banco)
{
    // An absent id becomes 0 and meets the same refusal as a zero or negative one.
    const double id = a.Numero(QStringLiteral("id"), 0);
    if (id <= 0)
        throw std::invalid_argument("id deve ser o ID_CUPOM do cupom");
    RoadsCFe cfe(road, banco);
    // The emission form only says whether a cancelled outcome is news
    // (contingency) or a failure (normal).
    cupom::TFormaEmissao forma;
    // With the default 1, EnviarCFeSAT writes an outcome "C" in red; with forma=9 it writes the
    // same outcome in green.
    forma.codigo = std::int16_t(a.Numero(QStringLiteral("forma"), 1));
    if (operacao == u"envia")
        return cfe.EnviarCFeSAT(id, log, forma).situacao == u"A" ? 1 : 0;
    if (operacao == u"reenvia")
        return cfe.ReenviarCFe(id, log, forma) ? 1 : 0;
    if (operacao == u"cancela") {
        const QString justificativa = a.Texto(QStringLiteral("justificativa"));
        if (justificativa.trimmed().isEmpty())
            throw std::invalid_argument("cancela pede a justificativa do cancelamento");
        // ChaveDoCupom runs even when chave= is given, because the default is worked out before
        // Texto is called.
        return cfe.CancelarCFe(id, a.Texto(QStringLiteral("chave"), road.ChaveDoCupom(id)), justificativa, log,
                               a.Texto(QStringLiteral("usuario")))
                   ? 1
                   : 0;
    }
    throw std::invalid_argument(
        QStringLiteral("operação do CF-e desconhecida: %1 (envia, reenvia ou cancela)").arg(operacao).toStdString());
}

// "modo": without modo=, the manager's configuration of the kind; with it,
// the switch (nfce: the emission type 1, 5 or 9; nfe: the mode's name).
int Modo(const Argumentos& a, ModosEmissao& modos, ui::RoadLog& log)
{
    const bool nfe = a.Texto(QStringLiteral("tipo"), QStringLiteral("nfce")).toLower() == u"nfe";
    // Presence decides, not content: "modo=" is a switch with an empty mode, which the NF-e side
    // declines with 0 and the NFC-e side sends on as an empty value.
    if (!a.Tem(QStringLiteral("modo"))) {
        const QString config = nfe ? modos.ConsultaFormaEmissaoNFE() : modos.ConsultaFormaEmissaoNFCE();
        for (const QString& linha : config.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            log.Write(linha);
        return 1;
    }
    const QString modo = a.Texto(QStringLiteral("modo"));
    const bool alterado = nfe ? modos.AlterarModoNFeParametros(modo, log) : modos.SetarModoManagerNFCe(modo, log);
    return alterado ? 1 : 0;
}

int Status(const Argumentos& a, ModosEmissao& modos, ui::RoadLog& log)
{
    const bool nfe = a.Texto(QStringLiteral("tipo"), QStringLiteral("nfce")).toLower() == u"nfe";
    const cupom::TStatusNFCe status = nfe ? modos.ConsultarStatusNFe(log) : modos.ConsultarStatusNFCe(log);
    log.Write(QStringLiteral("Ambiente: %1; Modo: %2; SCAN: %3; SEFAZ: %4")
                  .arg(status.Ambiente)
                  .arg(status.Modo)
                  .arg(status.SitScan, status.SitSefaz));
    // An answer that could be read counts as success whatever situation it reports; a failed query
    // throws and becomes 0 in ExecutaCFeSemUsuario.
    return 1;
}

// "tipo-emissao": every active point of sale of the company takes the
// emission type, and the change is logged for the online ones.
int TipoEmissao(const Argumentos& a, ModosEmissao& modos, double empresa, double pdv, ui::RoadLog& log)
{
    const QString tipo = a.Texto(QStringLiteral("tipo-emissao")).trimmed();
    if (tipo.isEmpty())
        throw std::invalid_argument("tipo-emissao pede o tipo de emissão (1 normal, 9 contingência ...)");
    const QString motivo = a.Texto(QStringLiteral("motivo"));
    QDateTime data;
    if (a.Tem(QStringLiteral("data"))) {
        // Without data= the date stays invalid, and AtualizarTipoEmissaoPDVs then writes NULL for
        // it.
        data = QDateTime::fromString(a.Texto(QStringLiteral("data")).trimmed(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        if (!data.isValid())
            throw std::invalid_argument("data deve ser DD/MM/AAAA HH:MM:SS");
    }
    modos.AtualizarTipoEmissaoPDVs(tipo, cupom::TTipoConexao::tcDBE, empresa, motivo, data);
    modos.InserirLogTipoEmissao(pdv, tipo.toDouble(), a.Numero(QStringLiteral("id-usuario"), 0), empresa, motivo,
                                a.Texto(QStringLiteral("usuario")), a.Texto(QStringLiteral("contingencia-forma")),
                                cupom::TTipoConexao::tcDBE);
    log.Write(QStringLiteral("Tipo de emissão %1 gravado nos pontos de venda ativos.").arg(tipo), ui::LogColor::Green);
    return 1;
}

} // namespace

int ExecutaCFeSemUsuario(const QString& operacao, const QStringList& argumentos, const cupom::FitaSemUsuario& fita,
                         data::Database* banco)
{
    ui::UnattendedPrompts ninguem([&](const QString& linha) {
        if (fita)
            fita(linha, 0);
    });
    // The log is built outside the try so that the handler below can still write the failure to
    // it. Both callbacks test `fita`, since a caller may pass none.
    ui::RoadLog log(ninguem, [&](const ui::LogLine& linha) {
        if (fita)
            fita(linha.text, Cor(linha.color));
    });
    try {
        const Argumentos a(argumentos);
        const double empresa = a.Numero(QStringLiteral("empresa"), 1);
        const double pdv = a.Numero(QStringLiteral("pdv"), 0);
        cupom::CupomEdoc road(banco);
        // The settings are applied before ModosEmissao is made, because it keeps a reference to
        // this road and asks the manager through its client.
        road.setarParametrosEDocNFCe(empresa, cupom::TTipoConexao::tcDBE, pdv, cupom::TOrigemEnvio_Log::oePDV);
        ModosEmissao modos(road, banco);
        if (operacao == u"modo")
            return Modo(a, modos, log);
        if (operacao == u"status")
            return Status(a, modos, log);
        if (operacao == u"tipo-emissao")
            return TipoEmissao(a, modos, empresa, pdv, log);
        // Whatever is not one of the three names above goes on to RoadCFe, which throws for a name
        // it does not know either.
        return RoadCFe(operacao, a, road, log, banco);
    } catch (const std::exception& e) {
        // Messages built with toStdString are UTF-8, so they are read back as such. The failure
        // ends here: the caller gets a red line and 0, not an exception.
        log.Write(QStringLiteral("   ") + QString::fromUtf8(e.what()), ui::LogColor::Red);
        return 0;
    }
}

namespace {

// The registration is the initialiser's side effect, done while the module's static objects are
// set up; the constant just gives it a place to run.
const bool kRegistrado = [] {
    cupom::RegistraExecutorCFe(ExecutaCFeSemUsuario);
    return true;
}();

} // namespace
} // namespace ne::edoc::sat
