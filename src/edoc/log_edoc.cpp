/*
 * Finds the failures that the manager server reports inside ordinary text, raises them as
 * exceptions, and writes document results to the log. validaException is the common gate: the
 * print check runs it first, and the manager client passes its answers through it with the
 * company's delimiter. The log functions work apart from that, one creating the log and the other
 * choosing the colour and wording of a result line from the situation letter and the emission
 * form.
 */
#include "edoc/log_edoc.h"

#include <QRegularExpression>

#include <stdexcept>

#include "core/u_vorna_db.h"

namespace ne::edoc {

// The message joins kind and text with a blank, or is the text alone when there is no kind, so it
// never starts with a stray blank. Both parts are also kept for callers that need them apart.
EManagerException::EManagerException(const QString& tipo, const QString& texto)
    : std::runtime_error((tipo.isEmpty() ? texto : tipo + u' ' + texto).toStdString()), tipo_(tipo), texto_(texto)
{
}

bool validaExceptionSemRetornarExcecao(const QString& retorno)
{
    return retorno.contains(QStringLiteral("EXCEPTION"), Qt::CaseInsensitive);
}

void validaException(const QString& retorno, const QString& delimitador)
{
    if (!validaExceptionSemRetornarExcecao(retorno))
        return;
    // An empty delimiter would be found at position 0, so it is treated as absent and the whole
    // answer becomes the text.
    const qsizetype primeiro = delimitador.isEmpty() ? -1 : retorno.indexOf(delimitador);
    if (primeiro < 0)
        throw EManagerException(QString(), retorno.trimmed());
    const QString resto = retorno.mid(primeiro + delimitador.size());
    const qsizetype segundo = resto.indexOf(delimitador);
    if (segundo < 0)
        throw EManagerException(QString(), resto.trimmed());
    // With "|", "EXCEPTION|EErro|Nota|1" gives the kind "EErro" and the text "Nota|1": delimiters
    // after the second stay in the text. With just one delimiter, what follows it is the text and
    // the kind is empty.
    throw EManagerException(resto.left(segundo), resto.mid(segundo + delimitador.size()));
}

void ExigeImpressaoNoServidor(const QString& retorno, const QString& delimitador, const QString& chave,
                              const QString& documento)
{
    // Comes first so that a failure the server reported reaches the caller in its own words.
    validaException(retorno, delimitador);
    const QString texto = retorno.trimmed();
    if (texto.isEmpty())
        throw std::runtime_error(QStringLiteral("A impressão %1 não foi confirmada pelo Manager eDoc: a resposta veio "
                                                "vazia.")
                                     .arg(documento)
                                     .toStdString());
    if (texto.startsWith(u"http://", Qt::CaseInsensitive) || texto.startsWith(u"https://", Qt::CaseInsensitive))
        throw std::runtime_error(QStringLiteral("A impressão %1 não foi feita: o Manager eDoc respondeu com o endereço "
                                                "de um PDF.")
                                     .arg(documento)
                                     .toStdString());
    // The lookarounds accept exactly 44 digits in a row, so a piece of a longer number is not read
    // as a key.
    static const QRegularExpression outraChave(QStringLiteral("(?<!\\d)\\d{44}(?!\\d)"));
    // One key different from `chave` is enough to refuse the answer; an answer that cites no key
    // passes.
    for (auto m = outraChave.globalMatch(texto); m.hasNext();)
        if (const QString citada = m.next().captured(0); citada != chave)
            throw std::runtime_error(QStringLiteral("O Manager eDoc respondeu pela impressão de outro documento (%1), "
                                                    "não %2.")
                                         .arg(citada, documento)
                                         .toStdString());
}

std::unique_ptr<ui::RoadLog> CriaLogEdoc(ui::PromptService& prompts, ui::RoadLog::Sink sink)
{
    auto log = std::make_unique<ui::RoadLog>(prompts, std::move(sink));
    // Read once, when the log is created. A missing or non-numeric setting converts to 0 and
    // leaves the warnings off.
    if (core::LeConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")).toInt() == 5860)
        log->SetWarnEveryLine(true, QStringLiteral("Ocorreu um erro ao tentar executar o processo solicitado. Segue "
                                                   "abaixo o erro retornado."));
    return log;
}

void ExibirRetornoDocumento(ui::RoadLog& log, const core::TRetornoManager& r, const QString& texto)
{
    const QString inicio = texto + QStringLiteral(": ") + r.numero_documento + QStringLiteral(" : ");
    const QString comCodigo = inicio + QStringLiteral("Código ") + r.codigoRetorno.trimmed() + QStringLiteral("  ") +
                              r.descricaoRetorno;
    static const QStringList contingencias{QStringLiteral("FS-DA"), QStringLiteral("DPEC"), QStringLiteral("SCAN"),
                                           QStringLiteral("EPEC")};
    // The contingency case has to precede the red one, since both carry "P": "P" with "EPEC" is
    // green, "P" with a form outside the list is red. The form's name must match exactly;
    // AplicaRegrasContingencia fills it with the mode.
    if ((r.situacao == u"P" && contingencias.contains(r.descricaoFormaEmissao)) || r.situacao == u"C")
        log.Write(inicio + r.descricaoRetorno, ui::LogColor::Green);
    else if (r.situacao == u"P" || r.situacao == u"D" || r.situacao == u"G")
        log.Write(comCodigo, ui::LogColor::Red);
    else if (r.situacao != u"A")
        log.Write(comCodigo, ui::LogColor::Black);
    else
        log.Write(inicio + r.descricaoRetorno, ui::LogColor::Green);
}

} // namespace ne::edoc
