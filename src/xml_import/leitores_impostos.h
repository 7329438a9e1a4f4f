#pragma once
// The tax groups of a document item, read as tables: an NF-e item carries its
// ICMS, IPI, PIS and COFINS in one of several alternative groups (one per tax
// situation), a CT-e its ICMS the same way. Each reader tests the groups in a
// fixed order, takes the first whose situation code is filled and copies the
// members its row names. Values stay the document's text (decimal point);
// an output the group does not give stays empty.
#include "fiscal_xml/engine/node.h"

#include <string>

namespace ne::xml_import {

struct SaidaIcms {
    std::string codigo;
    std::string AliquotaICMS;
    std::string ValoroFCPSTRet;
    std::string AliquotaCalculooFCPSTRet;
    std::string BaseCalculoFCPSTRet;
    std::string ValorFCPST;
    std::string AliquotaCalculoFCPST;
    std::string BaseCalculoFCPST;
    std::string AliquotaICMSReducaoST;
    std::string AliquotaICMSReducao;
    std::string ValorICMSST;
    std::string ValorICMS;
    std::string BaseICMSST;
    std::string BaseICMS;
    std::string AliquotaICMSST;
    // The ICMS-ST withheld earlier in the chain (ICMS60, CSOSN 500, a CT-e's
    // ICMS60): kept on the item, never charged again on this document.
    std::string BaseICMSSTRetido;
    std::string AliquotaICMSSTRetido;
    std::string ValorICMSSTRetido;

    friend bool operator==(const SaidaIcms&, const SaidaIcms&) = default;
};

// IPI, PIS or COFINS of an item.
struct SaidaTributo {
    std::string codigo;
    std::string Aliquota;
    std::string Base;
    std::string Valor;

    friend bool operator==(const SaidaTributo&, const SaidaTributo&) = default;
};

// `icms`, `ipi`, `pis`, `cofins`: the item's imposto/ICMS, IPI, PIS, COFINS
// element (a null node reads as a group the item lacks). None of them adds
// anything to the document.
SaidaIcms LeIcmsNFe(const xml::Node& icms);
SaidaIcms LeIcmsCTe(const xml::Node& icms);
SaidaTributo LeIpi(const xml::Node& ipi);
SaidaTributo LePis(const xml::Node& pis);
SaidaTributo LeCofins(const xml::Node& cofins);

} // namespace ne::xml_import
