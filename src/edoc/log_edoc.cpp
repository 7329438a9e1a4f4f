#include "edoc/log_edoc.h"

#include "core/u_vorna_db.h"

namespace ne::edoc {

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
    const qsizetype primeiro = delimitador.isEmpty() ? -1 : retorno.indexOf(delimitador);
    if (primeiro < 0)
        throw EManagerException(QString(), retorno.trimmed());
    const QString resto = retorno.mid(primeiro + delimitador.size());
    const qsizetype segundo = resto.indexOf(delimitador);
    if (segundo < 0)
        throw EManagerException(QString(), resto.trimmed());
    throw EManagerException(resto.left(segundo), resto.mid(segundo + delimitador.size()));
}

std::unique_ptr<ui::RoadLog> CriaLogEdoc(ui::PromptService& prompts, ui::RoadLog::Sink sink)
{
    auto log = std::make_unique<ui::RoadLog>(prompts, std::move(sink));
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
