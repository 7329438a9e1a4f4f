/*
 * Spells an amount of money in Portuguese words. ValorPorExtenso rounds the amount to whole
 * centavos and splits it into reais and centavos; Inteiro breaks the reais into groups of three
 * digits, and Centena words each group as well as the centavos. The word tables are indexed
 * directly by digit or number, so their order and blank entries matter.
 */
#include "printing/amount_in_words.h"

#include <QStringList>

#include <cmath>
#include <cstdint>
#include <vector>

namespace ne::printing {

namespace {

const char* const kUnidades[] = {"",      "um",    "dois",    "três",     "quatro",   "cinco",    "seis",
                                 "sete",  "oito",  "nove",    "dez",      "onze",     "doze",     "treze",
                                 "quatorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
const char* const kDezenas[] = {"", "", "vinte", "trinta", "quarenta", "cinquenta", "sessenta", "setenta",
                                "oitenta", "noventa"};
const char* const kCentenas[] = {"",           "cento",      "duzentos",   "trezentos", "quatrocentos",
                                 "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};

// 1 to 999 in words.
QString Centena(int n)
{
    // Exactly 100 is "cem"; "cento" is for 101 to 199, as in "cento e um".
    if (n == 100)
        return QStringLiteral("cem");
    QStringList parts;
    if (n >= 100)
        parts << QString::fromUtf8(kCentenas[n / 100]);
    const int resto = n % 100;
    if (resto >= 20) {
        parts << QString::fromUtf8(kDezenas[resto / 10]);
        if (resto % 10)
            parts << QString::fromUtf8(kUnidades[resto % 10]);
    } else if (resto > 0) {
        parts << QString::fromUtf8(kUnidades[resto]);
    }
    return parts.join(QStringLiteral(" e "));
}

// A whole number in words, groups of thousands joined as the language does:
// "e" before the last group when it is below a hundred or a round hundred.
QString Inteiro(std::uint64_t n)
{
    // Indexed by group position, ending at trillions, so `n` must stay below 10^15.
    static const char* const singular[] = {"", "mil", "milhão", "bilhão", "trilhão"};
    static const char* const plural[] = {"", "mil", "milhões", "bilhões", "trilhões"};
    std::vector<int> grupos;
    // The lowest group comes first: 1,234,567 gives 567, 234, 1. Zero gives no groups and an empty
    // text.
    for (std::uint64_t resto = n; resto > 0; resto /= 1000)
        grupos.push_back(static_cast<int>(resto % 1000));
    QStringList partes;
    for (int i = static_cast<int>(grupos.size()) - 1; i >= 0; --i) {
        const int g = grupos[i];
        if (g == 0)
            continue;
        // One thousand is plain "mil", while one million keeps its number: "um milhão".
        QString texto = (i == 1 && g == 1) ? QString() : Centena(g);
        if (i > 0) {
            const QString escala = QString::fromUtf8(g == 1 ? singular[i] : plural[i]);
            texto = texto.isEmpty() ? escala : texto + u' ' + escala;
        }
        partes << texto;
    }
    QString resultado;
    for (int i = 0; i < partes.size(); ++i) {
        if (i > 0) {
            const int ultimo = grupos.front();
            // 1,200 gives "mil e duzentos" but 1,230 gives "mil duzentos e trinta". A units group
            // of zero has no words of its own, so the last part is then a higher group and takes
            // no "e": "um milhão duzentos mil".
            const bool eFinal = i == partes.size() - 1 && ultimo != 0 && (ultimo < 100 || ultimo % 100 == 0);
            resultado += eFinal ? QStringLiteral(" e ") : QStringLiteral(" ");
        }
        resultado += partes[i];
    }
    return resultado;
}

} // namespace

QString ValorPorExtenso(double value)
{
    // Rounding before the split carries into the reais: 0.999 becomes 100 centavos and reads "um
    // real".
    const auto centavosTotais = static_cast<std::uint64_t>(std::llround(std::fabs(value) * 100));
    const std::uint64_t reais = centavosTotais / 100;
    const int centavos = static_cast<int>(centavosTotais % 100);
    if (reais == 0 && centavos == 0)
        return QStringLiteral("zero real");
    QString texto;
    if (reais > 0) {
        texto = Inteiro(reais);
        // "um milhão de reais": a round million or more takes "de".
        const bool redondoMilhoes = reais >= 1000000 && reais % 1000000 == 0;
        texto += redondoMilhoes ? QStringLiteral(" de reais")
                                : (reais == 1 ? QStringLiteral(" real") : QStringLiteral(" reais"));
    }
    if (centavos > 0) {
        // Below one real the centavos stand alone: 0.50 is "cinquenta centavos".
        if (!texto.isEmpty())
            texto += QStringLiteral(" e ");
        texto += Centena(centavos) + (centavos == 1 ? QStringLiteral(" centavo") : QStringLiteral(" centavos"));
    }
    return texto;
}

} // namespace ne::printing
