#pragma once
// Automatic entry taxes: the fiscal staff keep three rule tables (ICMS, IPI,
// PIS/COFINS) that say how an incoming item is taxed by invoice category,
// states, the partner's establishment nature and tax regime, the partner
// itself and the item's fiscal classification. The item form, the XML
// importers and the multi CT-e import fill CFOP, tax codes, rates and credit
// flags from the best matching rule.
//
// The choice of the rule is plain logic (NivelRegra*, EscolheRegra), fed by
// one query per lookup that reads the category's rules; a rule matching at
// several priority levels counts at its lowest one, and between rules of one
// level the lowest key wins.
#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>
#include <vector>

namespace ne::entry_invoice {

// The columns of the chosen rule in the fixed order of its tax, or the single
// element 0 when no rule applies. Callers read the elements by position.
using TRetornaRegra = QVariantList;

// Element 0 above 0: a rule was found.
bool RegraEncontrada(const TRetornaRegra& regra);
// Element `posicao`, or null when there is none.
QVariant ElementoRegra(const TRetornaRegra& regra, int posicao);

// Positions read by the callers.
namespace pos_icms {
inline constexpr int Id = 0, Cfop = 8, Cst = 9, Aliquota = 10, Reducao = 11, StInterno = 12, StMva = 13,
                     StReducao = 14, Diferimento = 15, Diferencial = 21, CreditaIcms = 22, CreditaIcmsSt = 23,
                     CreditaDiferencial = 24, FormatoStRetido = 25, AliquotaOrigem = 26, AliquotaInterno = 27,
                     MotivoReducaoAdRem = 28, AdRemRetencao = 29, AdRemRetido = 30, PercentualDestino = 31;
inline constexpr int Count = 32;
}
namespace pos_ipi {
inline constexpr int Id = 0, Cst = 5, Aliquota = 6, CreditaIpi = 12, DebitaIpi = 13;
inline constexpr int Count = 14;
}
namespace pos_pis_cofins {
inline constexpr int Id = 0, BaseCredito = 6, TipoCredito = 7, Cst = 8, AliquotaPis = 9, AliquotaCofins = 10,
                     CreditoPresumido = 11, CreditaPis = 17, CreditaCofins = 18;
inline constexpr int Count = 19;
}

// ---- the matcher ------------------------------------------------------------

// A match column of a stored rule: empty, or its number.
using CriterioRegra = std::optional<double>;
CriterioRegra CriterioDe(const QVariant& coluna);

// The validity window of a rule; an invalid date leaves that side open.
struct VigenciaRegra {
    QDate inicial;
    QDate final;
};
bool VigenteEm(const VigenciaRegra& vigencia, const QDate& entrada);

struct CriteriosRegraIcms {
    CriterioRegra natureza, enquadramento, classificacao;
};
struct CriteriosRegraIpi {
    CriterioRegra classificacao, entidade;
};
struct CriteriosRegraPisCofins {
    CriterioRegra classificacao, enquadramento, entidade;
};

// The priority level (1 best) at which a rule serves the arguments, 0 when
// it does not. Category and states are the query's concern.
int NivelRegraIcms(const CriteriosRegraIcms& regra, int natureza, int enquadramento, int classificacao);
int NivelRegraIpi(const CriteriosRegraIpi& regra, int classificacao, int entidade);
int NivelRegraPisCofins(const CriteriosRegraPisCofins& regra, int classificacao, int enquadramento, int entidade);

// The candidate that wins: the lowest level above 0 among those valid on the
// entry date, the first of equal levels; -1 when none.
struct CandidataRegra {
    int nivel = 0;
    VigenciaRegra vigencia;
};
int EscolheRegra(const std::vector<CandidataRegra>& candidatas, const QDate& entrada);

// ---- configuration and lookups ------------------------------------------------

// The configuration has a start date for automatic entry taxes. Database
// errors reach the caller.
bool ImpostoEntradaAutomatico();
// That start date; null when the configuration has no row.
QVariant InicioImpostoEntradaAuto();
// Whether the rules apply to an invoice: not a return, a start date set and
// the entry date on or after it.
bool AplicaImpostoEntradaAutomatico(bool devolucao, const QVariant& inicio, const QDate& entrada);

// The category's rules of one tax, read once (ICMS: of one pair of states),
// each row's columns in the lookup's order, by ascending key. Whoever maps
// many items reads them once and chooses per item below; a failing query
// raises its error.
using RegrasCategoria = std::vector<TRetornaRegra>;
RegrasCategoria CarregaRegrasIcms(int categoria, const QString& ufOrigem, const QString& ufDestino);
RegrasCategoria CarregaRegrasIpi(int categoria);
RegrasCategoria CarregaRegrasPisCofins(int categoria);

// The rule those rows give an item, as the lookups below choose it.
TRetornaRegra EscolheRegraIcms(const RegrasCategoria& regras, int natureza, int enquadramento, int classificacao,
                               const QDate& dataEntrada);
TRetornaRegra EscolheRegraIpi(const RegrasCategoria& regras, int classificacao, int entidade,
                              const QDate& dataEntrada);
TRetornaRegra EscolheRegraPisCofins(const RegrasCategoria& regras, int classificacao, int enquadramento, int entidade,
                                    const QDate& dataEntrada);

// The rule lookups: the category's rules read and chosen from at once. A
// failing query raises its error, so that the caller can tell it from a
// missing rule.
TRetornaRegra RetornaRegraIcms(int categoria, const QString& ufOrigem, const QString& ufDestino, int natureza,
                               int enquadramento, int classificacao, const QDate& dataEntrada);
TRetornaRegra RetornaRegraIpi(int categoria, int classificacao, int entidade, const QDate& dataEntrada);
TRetornaRegra RetornaRegraPisCofins(int categoria, int classificacao, int enquadramento, int entidade,
                                    const QDate& dataEntrada);

} // namespace ne::entry_invoice
