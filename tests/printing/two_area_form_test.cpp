// The products-and-services form: both areas end on every count of products
// and services, each item written once inside its area; and Solbrek's pages
// through its export.
#include "printing_fixture.h"

#include "printing/two_area_form.h"

#include <set>

namespace ne::test {
namespace {

using ui::testing::ScriptedDialogs;

// Where each item went: page and line.
class Registro : public printing::EscritaDuasAreas {
public:
    void Cabecalho() override { ++paginas; }
    void Produto(std::size_t indice, int linha) override { produtos.emplace_back(indice, paginas, linha); }
    void Servico(std::size_t indice, int linha) override { servicos.emplace_back(indice, paginas, linha); }
    void PaginaContinuada() override {}

    int paginas = 0;
    std::vector<std::tuple<std::size_t, int, int>> produtos;
    std::vector<std::tuple<std::size_t, int, int>> servicos;
};

void TodosUmaVezNaArea(const std::vector<std::tuple<std::size_t, int, int>>& escritos, std::size_t quantidade,
                       int primeira, int ultima)
{
    ASSERT_EQ(escritos.size(), quantidade);
    std::set<std::pair<int, int>> posicoes;
    for (std::size_t i = 0; i < escritos.size(); ++i) {
        const auto [indice, pagina, linha] = escritos[i];
        EXPECT_EQ(indice, i);
        EXPECT_GE(linha, primeira);
        EXPECT_LE(linha, ultima);
        EXPECT_TRUE(posicoes.emplace(pagina, linha).second) << "page " << pagina << " line " << linha;
    }
}

TEST(TwoAreaForm, EveryCountOfProductsAndServicesEndsWithEachItemOnceInItsArea)
{
    for (int produtos = 0; produtos <= 40; ++produtos) {
        for (int servicos = 0; servicos <= 40; ++servicos) {
            SCOPED_TRACE(std::to_string(produtos) + " products, " + std::to_string(servicos) + " services");
            report::TextPrintEngine motor;
            motor.SetTamanhoQteColunas(166);
            motor.Abrir();
            Registro registro;
            printing::CompoeDuasAreas(motor, {}, std::vector<double>(produtos, 1.0), std::vector<double>(servicos, 1.0),
                                      registro);
            // Products from line 26 (27 below a brought-forward line) to 35;
            // services from 42 to 55.
            TodosUmaVezNaArea(registro.produtos, produtos, 26, 35);
            TodosUmaVezNaArea(registro.servicos, servicos, 42, 55);
            EXPECT_EQ(registro.paginas, motor.PageCount() == 0 ? 1 : motor.PageCount());
            // The last product and the last service share the last page.
            if (produtos > 0 && servicos > 0) {
                EXPECT_EQ(std::get<1>(registro.produtos.back()), std::get<1>(registro.servicos.back()));
            }
            if (HasFatalFailure() || HasFailure())
                return;
        }
    }
}

class Solbrek : public PrintingTest {
protected:
    void CriaNotaComServicos(double chave, int produtos, int servicos, const QString& observacao)
    {
        NotaDeTeste nota;
        nota.chave = chave;
        nota.itens = std::vector<ItemDeTeste>(static_cast<std::size_t>(produtos));
        for (int i = 0; i < servicos; ++i)
            nota.itens.push_back({2101, 1, QStringLiteral("UN"), 80, 80, 0, QStringLiteral("090")});
        nota.observacao = observacao;
        CriaNota(nota);
    }
};

TEST_F(Solbrek, ItsPageMapOnTheGolden)
{
    CriaNotaComServicos(7001, 2, 1, QStringLiteral("Observação da nota"));
    Executa(QStringLiteral("INSERT INTO VORNA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, "
                           "SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, IMPOSTO_CREDITADO) VALUES (1, 7001, 11, 4)"));
    // Another tax is not the service tax.
    Executa(QStringLiteral("INSERT INTO VORNA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, "
                           "SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, IMPOSTO_CREDITADO) VALUES (2, 7001, 1, 99)"));
    EXPECT_EQ(Imprime(QStringLiteral("ex_imprime_nota_entrada_solbrek"), 7001), QString());
    EXPECT_EQ(Diario(), Golden(QStringLiteral("solbrek")));
    EXPECT_EQ(UsoInterno(7001), QStringLiteral("I"));
    // The preview is on and no set-up dialog is shown.
    EXPECT_EQ(paginasVisualizadas, 1);
    EXPECT_EQ(motor.Tag(), 0);
}

TEST_F(Solbrek, PagesOfProductsAndServices)
{
    const struct {
        const char* nome;
        int produtos;
        int servicos;
        QString observacao;
        int paginas;
        std::vector<const char*> presentes;
        std::vector<const char*> ausentes;
    } casos[] = {
        {"5 products, 3 services", 5, 3, QStringLiteral("linha um\nlinha dois\nlinha três"), 1,
         {"1:30:1 - | 2001|\n", "1:42:5 - |SERVIÇO DE PALETIZAÇÃO|\n", "1:44:5 - |SERVIÇO DE PALETIZAÇÃO|\n",
          "1:31:2 - |linha um|\n", "1:33:2 - |linha três|\n", "1:53:84 - |    240,00|\n"},
         {"A TRANSPORTAR"}},
        {"12 products", 12, 0, QStringLiteral("obs"), 2,
         {"1:35:1 - | 2001|\n", "1:36:28 - |A TRANSPORTAR....    10.000,00|\n", "1:58:8 - |******|\n",
          "1:67:85 - |*******|\n", "1:84:87 - |123|\n", "2:3:86 - |000123|\n",
          "2:26:2 - |DE TRANSPORTE ..... 10.000,00|\n", "2:27:1 - | 2001|\n", "2:28:1 - | 2001|\n",
          "2:29:2 - |obs|\n", "2:84:87 - |000123|\n"},
         {"1:48:86", "1:53:84", "2:29:1 "}},
        {"20 services", 0, 20, {}, 2,
         {"1:54:5 - |SERVIÇO DE PALETIZAÇÃO|\n", "1:55:28 - |A TRANSPORTAR....    1.040,00|\n",
          "1:48:86 - |******|\n", "1:53:86 - |******|\n", "2:42:2 - |DE TRANSPORTE ..... 1.040,00|\n",
          "2:49:5 - |SERVIÇO DE PALETIZAÇÃO|\n", "2:53:84 - |  1.600,00|\n"},
         {"2:50:5 ", "1:36:28"}},
    };
    double chave = 7900;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        CriaNotaComServicos(++chave, caso.produtos, caso.servicos, caso.observacao);
        EXPECT_EQ(Imprime(QStringLiteral("ex_imprime_nota_entrada_solbrek"), chave), QString());
        EXPECT_EQ(motor.PageCount(), caso.paginas);
        ConfereDiario(caso.presentes, caso.ausentes);
    }
}

} // namespace
} // namespace ne::test
