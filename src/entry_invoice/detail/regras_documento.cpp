/*
 * Turns plain values, such as model codes, flags, dates and a server's text, into decisions about
 * an invoice's fiscal document. The functions keep no state, so they can be called in any order
 * and give the same answer for the same input. DecideMudancaModelo leans on the CT-e model test of
 * regras_tela; the other rules stand on their own.
 */
#include "entry_invoice/detail/regras_documento.h"

#include "entry_invoice/detail/regras_tela.h"

#include <QRegularExpression>

namespace ne::entry_invoice {

bool ModeloEnergia(const QString& modelo)
{
    return modelo == u"06" || modelo == u"28" || modelo == u"29" || modelo == u"66";
}

MudancaModelo DecideMudancaModelo(const QString& anterior, const QString& novo, int nfeEstorno)
{
    MudancaModelo m;
    m.abaTransporte = ModeloConhecimentoTransporte(novo) || nfeEstorno == 1;
    // Clearing needs the tab to go away: from "57" to "55" with nfeEstorno 0 it clears, but with
    // nfeEstorno 1 the tab stays and so do its values.
    m.limpaTransporte = !m.abaTransporte && ModeloConhecimentoTransporte(anterior);
    return m;
}

bool ChaveAcessoDigitavel(int imprimeNota, int eletronico)
{
    return imprimeNota == 0 && eletronico == 1;
}

bool PainelSefazVisivel(bool consultaHabilitada, bool chaveHabilitada, int auxT, int importada)
{
    return consultaHabilitada && chaveHabilitada && auxT == 0 && importada == 0;
}

JanelaConsulta JanelaDaConsulta(const QDate& emissao, const QDate& entrada)
{
    const QString formato = QStringLiteral("dd/MM/yyyy");
    // An entry on 20/03/2024 without an issue date gives 05/03/2024 to 20/03/2024. An invalid
    // entry date gives two empty texts.
    const QDate inicio = emissao.isValid() && entrada.isValid() ? emissao : entrada.addDays(-15);
    return {inicio.toString(formato), entrada.toString(formato)};
}

RespostaSincronizacao LeRespostaSincronizacao(const QString& resposta, const QString& delimitador)
{
    RespostaSincronizacao r;
    // The first code found wins, and the delimiter is part of the search: with ";" the text must
    // hold "138;".
    if (resposta.contains(QStringLiteral("138") + delimitador)) {
        r.resultado = ResultadoSincronizacao::MaisDocumentos;
        r.mensagem = QStringLiteral("Existem mais documentos, por favor repita a operação.");
        r.consultaDeNovo = true;
    } else if (resposta.contains(QStringLiteral("137") + delimitador)) {
        r.resultado = ResultadoSincronizacao::Concluida;
        r.mensagem = QStringLiteral("Sincronismo OK. Não existem mais documentos para sincronizar.");
        r.consultaDeNovo = true;
    } else if (resposta.contains(QStringLiteral("656") + delimitador)) {
        r.resultado = ResultadoSincronizacao::ConsumoIndevido;
        r.mensagem = QStringLiteral("Consumo indevido, tente mais tarde.");
    } else if (resposta.contains(QStringLiteral("EXCEPTION"))) {
        // An authentication failure: the reason without the exception's class.
        r.mensagem = QString(resposta).remove(QStringLiteral("EXCEPTION,EspdAPIWebAuthenticationException,"));
    } else {
        // An empty search text would make replace insert a line break between the characters,
        // hence the test. The result stays Falha here.
        r.mensagem = delimitador.isEmpty() ? resposta : QString(resposta).replace(delimitador, QStringLiteral("\n"));
    }
    return r;
}

} // namespace ne::entry_invoice

namespace ne::entry_invoice {

std::optional<QString> FormataSerie(const QString& serie, const QString& formato)
{
    const QString mascara = formato.trimmed().toUpper().remove(QStringLiteral("FM"));
    if (mascara.isEmpty() || mascara.contains(QRegularExpression(QStringLiteral("[^09]"))))
        return serie;
    bool numero = false;
    const qlonglong valor = serie.trimmed().toLongLong(&numero);
    // An empty series fails the conversion and is refused as well.
    if (!numero || valor < 0)
        return std::nullopt;
    // Digits from the first '0' of the mask on are always written.
    const int primeiroZero = int(mascara.indexOf(u'0'));
    // "000" gives 3, so 7 becomes "007"; "9900" gives 2, so 5 becomes "05"; "99" has no zero and
    // gives 1. A longer number is not cut: 1234 under "000" stays "1234".
    const int minimo = primeiroZero < 0 ? 1 : int(mascara.size()) - primeiroZero;
    return QStringLiteral("%1").arg(valor, minimo, 10, QLatin1Char('0'));
}

} // namespace ne::entry_invoice
