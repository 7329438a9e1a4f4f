#include "xml_import/leitores_impostos.h"

#include "xml_import/documento_importado.h"

#include <vector>

namespace ne::xml_import {
namespace {

// How a group states its tax situation.
enum class Codigo {
    OrigemCst, // origin and CST: "0" + "10" = "010"
    Csosn,     // the simplified regime's CSOSN
    Cst,       // CST alone
};

template <class Saida>
struct Copia {
    const char* membro;      // the member read; null: `constante` is written
    std::string Saida::*saida;
    const char* constante = nullptr;
};

template <class Saida>
struct Grupo {
    const char* tag;
    Codigo codigo;
    std::vector<Copia<Saida>> copias;
    // The last group, taken when none before it is in use.
    bool semTeste = false;
};

template <class Saida>
Saida Le(const xml::Node& imposto, const std::vector<Grupo<Saida>>& grupos)
{
    for (const Grupo<Saida>& grupo : grupos) {
        const xml::Node no = FilhoOuNulo(imposto, grupo.tag);
        const std::string situacao = TextoFilho(no, grupo.codigo == Codigo::Csosn ? "CSOSN" : "CST");
        if (situacao.empty() && !grupo.semTeste)
            continue;
        Saida saida;
        if (grupo.codigo == Codigo::OrigemCst && !situacao.empty())
            saida.codigo = TextoFilho(no, "orig") + situacao;
        else
            saida.codigo = situacao;
        for (const Copia<Saida>& copia : grupo.copias)
            saida.*copia.saida = copia.membro ? TextoFilho(no, copia.membro) : std::string(copia.constante);
        return saida;
    }
    return {};
}

using I = SaidaIcms;
using T = SaidaTributo;

// The FCP on ICMS-ST that most ST groups carry.
const std::vector<Copia<I>> kFcpSt{{"vBCFCPST", &I::BaseCalculoFCPST},
                                   {"pFCPST", &I::AliquotaCalculoFCPST},
                                   {"vFCPST", &I::ValorFCPST}};
const std::vector<Copia<I>> kFcpStRetido{{"vBCFCPSTRet", &I::BaseCalculoFCPSTRet},
                                         {"pFCPSTRet", &I::AliquotaCalculooFCPSTRet},
                                         {"vFCPSTRet", &I::ValoroFCPSTRet}};
// The ICMS-ST withheld before, as an NF-e states it (pST is the consumer's rate).
const std::vector<Copia<I>> kStRetido{{"vBCSTRet", &I::BaseICMSSTRetido},
                                      {"pST", &I::AliquotaICMSSTRetido},
                                      {"vICMSSTRet", &I::ValorICMSSTRetido}};
const std::vector<Copia<I>> kProprio{{"pICMS", &I::AliquotaICMS}, {"vBC", &I::BaseICMS}, {"vICMS", &I::ValorICMS}};

std::vector<Copia<I>> Junta(std::initializer_list<std::vector<Copia<I>>> partes)
{
    std::vector<Copia<I>> todas;
    for (const auto& parte : partes)
        todas.insert(todas.end(), parte.begin(), parte.end());
    return todas;
}

const std::vector<Copia<I>> kSt{{"pICMSST", &I::AliquotaICMSST},
                                {"vBCST", &I::BaseICMSST},
                                {"pRedBCST", &I::AliquotaICMSReducaoST},
                                {"vICMSST", &I::ValorICMSST}};

const std::vector<Grupo<I>>& GruposIcmsNFe()
{
    static const std::vector<Grupo<I>> grupos{
        {"ICMS00", Codigo::OrigemCst, kProprio},
        {"ICMS10", Codigo::OrigemCst, Junta({kProprio, kSt, kFcpSt})},
        {"ICMS20", Codigo::OrigemCst, Junta({kProprio, {{"pRedBC", &I::AliquotaICMSReducao}}})},
        {"ICMS30", Codigo::OrigemCst, Junta({kSt, kFcpSt})},
        {"ICMS40", Codigo::OrigemCst, {{"vICMSDeson", &I::ValorICMS}}},
        {"ICMS51", Codigo::OrigemCst, kProprio},
        {"ICMS60", Codigo::OrigemCst, Junta({kStRetido, kFcpStRetido})},
        {"ICMS70", Codigo::OrigemCst, Junta({kProprio, kSt, {{"pRedBC", &I::AliquotaICMSReducao}}, kFcpSt})},
        {"ICMS90", Codigo::OrigemCst, Junta({kProprio, kSt, kFcpSt})},
        {"ICMSSN101", Codigo::Csosn, {{"pCredSN", &I::AliquotaICMS}, {"vCredICMSSN", &I::ValorICMS}}},
        {"ICMSSN102", Codigo::Csosn, {}},
        {"ICMSSN201", Codigo::Csosn,
         Junta({{{"pCredSN", &I::AliquotaICMS}, {"vCredICMSSN", &I::ValorICMS}}, kFcpSt})},
        {"ICMSSN202", Codigo::Csosn, kFcpSt},
        // The withheld ICMS is no base of an ICMS of this document.
        {"ICMSSN500", Codigo::Csosn, Junta({kStRetido, kFcpStRetido})},
        // ICMSPart and ICMSST are not read: such an item falls here and reads empty.
        {"ICMSSN900", Codigo::Csosn, Junta({kProprio, kSt, kFcpSt}), true},
    };
    return grupos;
}

const std::vector<Grupo<I>>& GruposIcmsCTe()
{
    // ICMSOutraUF and ICMSSN are not read: such a CT-e gives empty outputs.
    // A reduced base (ICMS20, ICMS90) is the document's vBC with its pRedBC;
    // a CT-e charges no ICMS-ST of its own, and its presumed credit (vCred)
    // is no tax of the service.
    static const std::vector<Copia<I>> reduzido = Junta({kProprio, {{"pRedBC", &I::AliquotaICMSReducao}}});
    static const std::vector<Grupo<I>> grupos{
        {"ICMS00", Codigo::Cst, kProprio},
        {"ICMS20", Codigo::Cst, reduzido},
        {"ICMS45", Codigo::Cst,
         {{nullptr, &I::AliquotaICMS, "0"}, {nullptr, &I::BaseICMS, "0"}, {nullptr, &I::ValorICMS, "0"}}},
        {"ICMS60", Codigo::Cst,
         {{"vBCSTRet", &I::BaseICMSSTRetido},
          {"pICMSSTRet", &I::AliquotaICMSSTRetido},
          {"vICMSSTRet", &I::ValorICMSSTRetido}}},
        {"ICMS90", Codigo::Cst, reduzido},
    };
    return grupos;
}

const std::vector<Grupo<T>>& GruposIpi()
{
    static const std::vector<Grupo<T>> grupos{
        {"IPINT", Codigo::Cst, {}},
        {"IPITrib", Codigo::Cst, {{"pIPI", &T::Aliquota}, {"vBC", &T::Base}, {"vIPI", &T::Valor}}},
    };
    return grupos;
}

// PIS and COFINS share their groups but for the tax's name in the tags.
std::vector<Grupo<T>> GruposContribuicao(const char* const (&tags)[4], const char* aliquota, const char* valor)
{
    const std::vector<Copia<T>> completa{{aliquota, &T::Aliquota}, {"vBC", &T::Base}, {valor, &T::Valor}};
    return {{tags[0], Codigo::Cst, completa},
            {tags[1], Codigo::Cst, {}},
            {tags[2], Codigo::Cst, completa},
            {tags[3], Codigo::Cst, {{valor, &T::Valor}}}};
}

} // namespace

SaidaIcms LeIcmsNFe(const xml::Node& icms) { return Le(icms, GruposIcmsNFe()); }
SaidaIcms LeIcmsCTe(const xml::Node& icms) { return Le(icms, GruposIcmsCTe()); }
SaidaTributo LeIpi(const xml::Node& ipi) { return Le(ipi, GruposIpi()); }

SaidaTributo LePis(const xml::Node& pis)
{
    static const char* const tags[4]{"PISAliq", "PISNT", "PISOutr", "PISQtde"};
    static const std::vector<Grupo<T>> grupos = GruposContribuicao(tags, "pPIS", "vPIS");
    return Le(pis, grupos);
}

SaidaTributo LeCofins(const xml::Node& cofins)
{
    static const char* const tags[4]{"COFINSAliq", "COFINSNT", "COFINSOutr", "COFINSQtde"};
    static const std::vector<Grupo<T>> grupos = GruposContribuicao(tags, "pCOFINS", "vCOFINS");
    return Le(cofins, grupos);
}

} // namespace ne::xml_import
