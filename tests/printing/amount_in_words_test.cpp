// The amount of an invoice in Portuguese words, as the forms print it.
#include "printing/amount_in_words.h"

#include <gtest/gtest.h>

namespace ne::printing {
namespace {

TEST(ValorPorExtenso, ReaisAndCentavosAsTheLanguageJoinsThem)
{
    const struct {
        double valor;
        const char* texto;
    } casos[] = {
        {0, "zero real"},
        {0.01, "um centavo"},
        {1, "um real"},
        {1.5, "um real e cinquenta centavos"},
        {100, "cem reais"},
        {101, "cento e um reais"},
        {1000, "mil reais"},
        {1050, "mil e cinquenta reais"},
        {1200, "mil e duzentos reais"},
        {1230.5, "mil duzentos e trinta reais e cinquenta centavos"},
        {21015.19, "vinte e um mil e quinze reais e dezenove centavos"},
        {1000000, "um milhão de reais"},
        {2000001, "dois milhões e um reais"},
        {3250400.99, "três milhões duzentos e cinquenta mil e quatrocentos reais e noventa e nove centavos"},
        {-12.3, "doze reais e trinta centavos"},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(ValorPorExtenso(caso.valor), QString::fromUtf8(caso.texto)) << caso.valor;
}

} // namespace
} // namespace ne::printing
