// The operation kind an entry CFOP needs from the company's and the
// partner's states, and the company country that has no such rule.
#include "entry_invoice/tax_rules/cfop_estado.h"

#include <gtest/gtest.h>

namespace {

using namespace ne::entry_invoice;

struct CasoCfop {
    const char* nome;
    const char* tipo;  // the CFOP's TIPO_NATUREZA
    const char* ufEmpresa;
    const char* ufParceiro;
    int pais;
    const char* recusado;  // the kind needed, "" when the CFOP is accepted
};

TEST(CfopEstado, KindNeededPerState)
{
    const CasoCfop casos[] = {
        {"same state, inside kind", "DE", "SP", "SP", 1058, ""},
        {"same state, outside kind", "FE", "SP", "SP", 1058, "DE"},
        {"same state, import kind", "EI", "SP", "SP", 1058, "DE"},
        {"other state, outside kind", "FE", "SP", "RJ", 1058, ""},
        {"other state, inside kind", "DE", "SP", "RJ", 1058, "FE"},
        {"other state, import kind", "EI", "SP", "RJ", 1058, "FE"},
        {"abroad, import kind", "EI", "SP", "EX", 1058, ""},
        {"abroad, outside kind", "FE", "SP", "EX", 1058, "EI"},
        {"abroad, inside kind", "DE", "SP", "EX", 1058, "EI"},
        {"unknown kind", "", "SP", "SP", 1058, "DE"},
        {"no country read yet", "FE", "SP", "SP", 0, "DE"},
        {"value-added-tax country, any kind", "FE", "SP", "SP", 5860, ""},
        {"value-added-tax country, abroad", "DE", "SP", "EX", 5860, ""},
    };
    for (const CasoCfop& caso : casos) {
        const std::optional<QString> recusado = TipoNaturezaRecusado(
            QString::fromLatin1(caso.tipo), QString::fromLatin1(caso.ufEmpresa), QString::fromLatin1(caso.ufParceiro),
            caso.pais);
        EXPECT_EQ(recusado.value_or(QString()), QString::fromLatin1(caso.recusado)) << caso.nome;
    }
}

TEST(CfopEstado, RefusalNamesTheKindNeeded)
{
    EXPECT_EQ(MensagemTipoNatureza(u"DE", u"esta CFOP"), QStringLiteral("Não pode utilizar esta CFOP, pois não é de Dentro do Estado!"));
    EXPECT_EQ(MensagemTipoNatureza(u"EI", u"esta CFOP"),
              QStringLiteral("Não pode utilizar esta CFOP, pois não é Exportação/Importação !"));
    EXPECT_EQ(MensagemTipoNatureza(u"FE", u"este CFOP"), QStringLiteral("Não pode utilizar este CFOP, pois não é Fora do Estado!"));
}

} // namespace
