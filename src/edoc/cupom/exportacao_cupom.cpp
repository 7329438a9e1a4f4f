// The coupon's roads for a caller without a user: the host's "cupom"
// command and the export a point of sale or a sending thread calls.
#include "edoc/cupom/cupom_edoc.h"

#include "core/entry_points.h"
#include "platform/ui/prompts.h"

#include <QHash>

#include <algorithm>

#include <stdexcept>

namespace ne::edoc::cupom {
namespace {

int Cor(ui::LogColor cor)
{
    return cor == ui::LogColor::Green ? 1 : cor == ui::LogColor::Red ? 2 : 0;
}

double Numero(const QHash<QString, QString>& argumentos, const QString& nome, double padrao)
{
    if (!argumentos.contains(nome))
        return padrao;
    bool ok = false;
    const double valor = argumentos.value(nome).toDouble(&ok);
    if (!ok)
        throw std::invalid_argument(
            QStringLiteral("%1 deve ser um número, não \"%2\"").arg(nome, argumentos.value(nome)).toStdString());
    return valor;
}

ExecutorSemUsuario& ExecutorCFe()
{
    static ExecutorSemUsuario executor;
    return executor;
}

bool DoExecutorCFe(const QString& operacao, const QStringList& argumentos)
{
    if (operacao == u"modo" || operacao == u"status" || operacao == u"tipo-emissao")
        return true;
    return std::any_of(argumentos.begin(), argumentos.end(),
                       [](const QString& a) { return a.trimmed().compare(u"tipo=cfe", Qt::CaseInsensitive) == 0; });
}

using Argumentos = QHash<QString, QString>;

// The caller's NAME=VALUE pairs, names in lower case.
Argumentos LeArgumentos(const QStringList& argumentos)
{
    Argumentos a;
    for (const QString& par : argumentos) {
        const qsizetype igual = par.indexOf(u'=');
        if (igual <= 0)
            throw std::invalid_argument(QStringLiteral("argumento sem NOME=VALOR: \"%1\"").arg(par).toStdString());
        a.insert(par.left(igual).trimmed().toLower(), par.mid(igual + 1));
    }
    return a;
}

TTipoEnvioNFCe LeTipo(const Argumentos& a)
{
    const QString tipoTexto = a.value(QStringLiteral("tipo"), QStringLiteral("nfce")).toLower();
    if (tipoTexto != u"nfce" && tipoTexto != u"nfe")
        throw std::invalid_argument("tipo deve ser nfce ou nfe");
    return tipoTexto == u"nfe" ? TTipoEnvioNFCe::TeNFE : TTipoEnvioNFCe::teNFCE;
}

TOrigemEnvio_Log LeOrigem(const Argumentos& a)
{
    const QString origemTexto = a.value(QStringLiteral("origem"), QStringLiteral("pdv")).toLower();
    return origemTexto == u"thread"    ? TOrigemEnvio_Log::oeThreadEnvio
           : origemTexto == u"manager" ? TOrigemEnvio_Log::oeGerenciadoreDOC
           : origemTexto == u"pdv"     ? TOrigemEnvio_Log::oePDV
                                       : throw std::invalid_argument("origem deve ser pdv, thread ou manager");
}

TFormaEmissao LeForma(const Argumentos& a, CupomEdoc& road)
{
    TFormaEmissao forma;
    forma.codigo = std::int16_t(Numero(a, QStringLiteral("forma"), 1));
    // A contingency without a name takes the point of sale's own.
    forma.descricao = forma.codigo == 1 ? QStringLiteral("Normal")
                                        : a.value(QStringLiteral("descricao"), road.Parametros().contingenciaForma);
    forma.MotivoContingencia = a.value(QStringLiteral("motivo"));
    return forma;
}

// The operation asked for, on the coupon `id`; true when it did what it was
// asked (the coupon issued, queried, cancelled, its XML or print produced).
bool ExecutaOperacao(const QString& operacao, const Argumentos& a, double id, TTipoEnvioNFCe tipo,
                     TFormaEmissao& forma, CupomEdoc& road, ui::RoadLog& log)
{
    const QString usuario = a.value(QStringLiteral("usuario"));
    if (operacao == u"envia")
        return road.EnviarNFCe(id, log, forma, tipo);
    if (operacao == u"reenvia")
        return road.ReenviarNFCe(id, log, forma, usuario, tipo, int(Numero(a, QStringLiteral("pendente"), 0)));
    if (operacao == u"resolve") {
        if (!road.validarSituacaoResolveNFCe(id, log))
            return false;
        road.ResolverNFCe(id, road.ChaveDoCupom(id), log, tipo);
        return road.SituacaoDoCupom(id) == u"A";
    }
    if (operacao == u"consulta") {
        road.ConsultarNFCe(id, road.ChaveDoCupom(id), log, tipo);
        return true;
    }
    if (operacao == u"cancela") {
        const QString justificativa = a.value(QStringLiteral("justificativa")).trimmed();
        if (justificativa.isEmpty())
            throw std::invalid_argument("cancela pede a justificativa do cancelamento");
        return road.CancelarNFCe(id, road.ChaveDoCupom(id), justificativa, log, usuario, tipo);
    }
    if (operacao == u"inutiliza") {
        const core::TRetornoManager r = road.InutilizarNFCe(
            a.value(QStringLiteral("serie")), a.value(QStringLiteral("inicial")), a.value(QStringLiteral("final")),
            a.value(QStringLiteral("justificativa")), true, tipo);
        log.Write(QStringLiteral("   Protocolo de inutilização: ") + r.protocolo, ui::LogColor::Green);
        return true;
    }
    if (operacao == u"email")
        return road.EnviarEmailNFCe(id, a.value(QStringLiteral("emails")), road.ChaveDoCupom(id), log, tipo);
    if (operacao == u"xml")
        return !road.RecuperarXMLNFCe(road.ChaveDoCupom(id), log, id, tipo).isEmpty();
    if (operacao == u"imprime") {
        const QString resposta = road.ImprimirNFCe(road.ChaveDoCupom(id));
        if (!resposta.trimmed().isEmpty())
            log.Write(QStringLiteral("   ") + resposta.trimmed());
        return true;
    }
    if (operacao == u"preview")
        return !road.PreviewNFCe(road.ChaveDoCupom(id), log).isEmpty();
    throw std::invalid_argument(QStringLiteral("operação desconhecida: %1 (envia, reenvia, resolve, consulta, "
                                               "cancela, inutiliza, email, xml, imprime ou preview)")
                                    .arg(operacao)
                                    .toStdString());
}

} // namespace

void RegistraExecutorCFe(ExecutorSemUsuario executor)
{
    ExecutorCFe() = std::move(executor);
}

int ExecutaCupomSemUsuario(const QString& operacao, const QStringList& argumentos, const FitaSemUsuario& fita,
                           data::Database* banco)
{
    if (ExecutorCFe() && DoExecutorCFe(operacao, argumentos))
        return ExecutorCFe()(operacao, argumentos, fita, banco);
    ui::UnattendedPrompts ninguem;
    ui::RoadLog log(ninguem, [&](const ui::LogLine& linha) {
        if (fita)
            fita(linha.text, Cor(linha.color));
    });
    // A warning of the roads (a dialog for a clerk) is a line of the tape.
    const ui::ScopedPrompts escopo(log);
    try {
        const Argumentos a = LeArgumentos(argumentos);
        const double id = Numero(a, QStringLiteral("id"), 0);
        if (id <= 0 && operacao != u"inutiliza")
            throw std::invalid_argument("id deve ser o ID_CUPOM do cupom");
        const TTipoEnvioNFCe tipo = LeTipo(a);
        const TOrigemEnvio_Log origem = LeOrigem(a);
        CupomEdoc road(banco);
        road.setarParametrosEDocNFCe(Numero(a, QStringLiteral("empresa"), 1), TTipoConexao::tcDBE,
                                     Numero(a, QStringLiteral("pdv"), 0), origem);
        TFormaEmissao forma = LeForma(a, road);
        const bool emitido = ExecutaOperacao(operacao, a, id, tipo, forma, road, log);
        if (origem == TOrigemEnvio_Log::oeGerenciadoreDOC)
            road.RegistrarLogNFCe(QStringLiteral("Gravar"), log, id, ui::LogColor::Black);
        return emitido ? 1 : 0;
    } catch (const std::exception& e) {
        log.Write(QStringLiteral("   ") + QString::fromUtf8(e.what()), ui::LogColor::Red);
        return 0;
    }
}

} // namespace ne::edoc::cupom

// The export of a caller without a user: `operacao` "envia", "reenvia",
// "resolve", "consulta", "cancela", "inutiliza", "email", "xml", "imprime" or
// "preview"; `argumentos` NAME=VALUE lines (id, empresa, pdv, tipo nfce|nfe,
// forma, descricao, motivo, usuario, origem pdv|thread|manager, pendente,
// justificativa, emails, serie, inicial, final); each tape line to `fita`
// with its colour (0 black, 1 green, 2 red). Returns 1 when the coupon was
// issued (cancelled; the other operations: ended without a failure);
// nothing leaves it but the tape.
extern "C" __attribute__((visibility("default"))) int NE_CupomEdoc(const char* operacao, const char* argumentos,
                                                                   void (*fita)(const char* linha, int cor))
{
    try {
        ne::core::InicializaModulo();
        const QString texto = QString::fromUtf8(argumentos ? argumentos : "");
        return ne::edoc::cupom::ExecutaCupomSemUsuario(
            QString::fromUtf8(operacao ? operacao : ""), texto.split(u'\n', Qt::SkipEmptyParts),
            [fita](const QString& linha, int cor) {
                if (fita)
                    fita(linha.toUtf8().constData(), cor);
            });
    } catch (...) {
        return 0;
    }
}
