// The search bar's condition: only the fixed expressions reach the SQL, the
// typed content is bound, wildcards typed by the user are literal.
#include "entry_invoice/workbench/pesquisa_notas.h"

#include <gtest/gtest.h>

namespace ne::entry_invoice {
namespace {

// Runs the builder of search conditions over a table of tab, field, operator and typed text, and
// compares both halves of what it returns: the SQL fragment and the value bound to :PESQUISA. The
// operator is passed as its position in OperadoresPesquisa, as a list box would give it. Two
// inputs that yield no condition close the test: blank content returns an empty result, while text
// that is not a number in a numeric field throws.
TEST(PesquisaNotas, TheTypedContentIsBoundAndItsWildcardsAreLiteral)
{
    struct Caso {
        AbaPesquisa aba;
        CampoPesquisa campo;
        const char* operador;
        const char* conteudo;
        const char* sql;
        QVariant valor;
    };
    // In the issuer name case the typed 50%_OFF' -- becomes 50\%\_OFF' --%: the user's % and _
    // gain a backslash, which the ESCAPE clause reads back, and the last % comes from "Iniciado".
    // The quote needs no escape because the text is bound. A document number is bound as a number
    // for "=", but "Contendo" compares it as text through TO_CHAR.
    const Caso casos[] = {
        {AbaPesquisa::NotasEntrada, CampoPesquisa::Documento, "=", "45871", " AND N.NOTA_ENTRADA = :PESQUISA", 45871.0},
        {AbaPesquisa::NotasEntrada, CampoPesquisa::Documento, "Contendo", "58",
         " AND TO_CHAR(N.NOTA_ENTRADA) LIKE :PESQUISA ESCAPE '\\'", QStringLiteral("%58%")},
        {AbaPesquisa::NotasEntrada, CampoPesquisa::NomeEmitente, "Iniciado", "50%_OFF' --",
         " AND UPPER(DECODE(F.CODIGO_FORNECEDOR, NULL, C.RAZAO_SOCIAL, F.RAZAO_SOCIAL)) LIKE :PESQUISA ESCAPE '\\'",
         QStringLiteral("50\\%\\_OFF' --%")},
        {AbaPesquisa::ImportacaoXML, CampoPesquisa::ChaveAcesso, "Finalizado", "12-34 5",
         " AND MDE.CHAVE LIKE :PESQUISA ESCAPE '\\'", QStringLiteral("%12345")},
        {AbaPesquisa::MultiCTe, CampoPesquisa::CpfCnpjEmitente, "<>", "11.222.333/0001-81",
         " AND UPPER(REPLACE(REPLACE(REPLACE(REPLACE(NVL(F.CGC, C.CGC), '.', ''), '/', ''), '-', ''), ' ', '')) <> :PESQUISA",
         QStringLiteral("11222333000181")},
        {AbaPesquisa::NotasEntrada, CampoPesquisa::CpfCnpjEmitente, "=", "xt.9cd.vwj/0001-72",
         " AND UPPER(REPLACE(REPLACE(REPLACE(REPLACE(NVL(F.CGC, C.CGC), '.', ''), '/', ''), '-', ''), ' ', '')) = :PESQUISA",
         QStringLiteral("XT9CDVWJ000172")},
        {AbaPesquisa::ImportacaoXML, CampoPesquisa::CodigoEmitente, ">", "101", " AND F.CODIGO_FORNECEDOR > :PESQUISA",
         101.0},
    };
    const QStringList& operadores = OperadoresPesquisa();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.sql);
        // indexOf gives -1 for a text missing from the list, so an operator here must be spelled
        // as OperadoresPesquisa spells it.
        const auto condicao = MontaCondicaoPesquisa(caso.aba, int(caso.campo),
                                                    int(operadores.indexOf(QString::fromUtf8(caso.operador))),
                                                    QString::fromUtf8(caso.conteudo));
        // Stops here on an empty result, which the next two checks would dereference.
        ASSERT_TRUE(condicao);
        EXPECT_EQ(condicao->sql, QString::fromUtf8(caso.sql));
        EXPECT_EQ(condicao->valor, caso.valor);
    }
    EXPECT_FALSE(MontaCondicaoPesquisa(AbaPesquisa::NotasEntrada, 0, 3, QStringLiteral("   ")))
        << "no content, no condition";
    EXPECT_THROW(MontaCondicaoPesquisa(AbaPesquisa::NotasEntrada, int(CampoPesquisa::CodigoEmitente), 3,
                                       QStringLiteral("12A")),
                 EConteudoInvalido);
}

} // namespace
} // namespace ne::entry_invoice
