#pragma once
// One received NF-e 4.00 or CT-e 3.00/4.00, read once into a neutral form:
// header, parties, items with their tax groups, billing in document order,
// referenced documents, transport and the reform's IBS/CBS groups flattened
// into tables whose column names are the element paths. The import form
// shows and maps this; nothing reads the document's DOM again.
//
// Values are the document's text (decimal point), except the emission date,
// which is rewritten "dd/mm/yyyy" as the form shows it. Reading adds nothing
// to the document: a member it lacks reads as empty text.
#include "fiscal_xml/engine/document.h"
#include "fiscal_xml/engine/node.h"
#include "xml_import/leitores_impostos.h"

#include <string>
#include <vector>

namespace ne::xml_import {

enum class TipoDocumento { NFe, CTe };

// The first child element of `tag` in the parent's namespace, or a null node
// (also for a null parent). Never creates it.
xml::Node FilhoOuNulo(const xml::Node& pai, const char* tag);
// The text of that child; empty when it is missing.
std::string TextoFilho(const xml::Node& pai, const char* tag);

// "2024-03-05T10:11:12-03:00" -> "05/03/2024"; a missing date gives "//".
std::string DataDocumento(const std::string& data);

struct ItemDocumento {
    std::string nItem;
    std::string cProd, xProd, CFOP, uCom, qCom, vUnCom, vProd, vFrete, vDesc, vOutro;
    std::string xPed; // the purchase order the supplier cites
    SaidaIcms icms;
    SaidaTributo ipi, pis, cofins;
};

struct DuplicataDocumento {
    std::string nDup;
    std::string dVenc; // rewritten "dd/mm/yyyy"
    std::string vDup;
};

struct ReferenciaDocumento {
    std::string chave;
    std::string especie; // "NFe" for infDoc/infNFe, "CTe" for infCteComp
    // A paper note (infNF) has no key: what it says of itself.
    bool notaPapel = false;
    std::string dEmi;    // "dd/mm/yyyy"
    std::string serie, nDoc, mod, vNF;
};

// A component of a CT-e's freight (vPrest/Comp).
struct ComponenteFrete {
    std::string xNome;
    std::string vComp;
};

// A group flattened: column names in the order first met, rows of values
// (empty text where a row lacks the column).
struct GrupoAchatado {
    std::vector<std::string> colunas;
    std::vector<std::vector<std::string>> linhas;

    int Coluna(const std::string& nome) const;
    // The value of `linha` at `coluna`; empty when either is missing.
    const std::string& Valor(std::size_t linha, const std::string& coluna) const;
};

struct DocumentoImportado {
    TipoDocumento tipo = TipoDocumento::NFe;
    std::string versao;

    // Header, as the import form names it.
    std::string ChaveAcessoNFe;  // NF-e: the Id with its prefix; CT-e: the 44 digits
    std::string DataEmissao;     // "dd/mm/yyyy", "//" when the document has none
    std::string NumeroNota, Serie, Especie;
    std::string DespesasAcessorias, ValorTotal, Descontos, TotalProdutos, valorServico;
    std::string ValorIPI, ValorIPINota, ValorFrete, SubstituicaoICMS, Valor_FCP_ST, Valor_FCP_ST_RET;
    std::string cMunicipioOrigem, cMunicipioDestino, UFIni, UFFim;
    // Transport: the last volume of an NF-e; "0" for a CT-e.
    std::string PesoBruto, EspVol, PesoLiquido, PlacaTransporte, UFTransportadora;
    std::string modFrete;  // NF-e only: "0" the sender pays the freight

    // Parties: the CNPJ, or the CPF when the CNPJ is empty (a CT-e's emitter: CNPJ only).
    std::string CNPJEmitente, CNPJDestinatario;
    std::string NomeEmitente;  // emit/xNome: whom to register when unknown

    std::vector<ItemDocumento> itens;  // NF-e only
    SaidaIcms icmsCTe;                 // CT-e only
    std::string cfopCTe;               // CT-e only: ide/CFOP

    // The duplicates of the billing (NF-e cobr, CT-e infCTeNorm/cobr), in document order.
    std::vector<DuplicataDocumento> duplicatas;
    // CT-e bill: infCTeNorm/cobr/fat, its vOrig, and the first vPrest/Comp's vComp.
    bool temFatura = false;
    std::string faturaVOrig;
    std::string primeiroVComp;
    // Earlier layouts: every component, and the billing elements from fat on
    // (each one's vOrig, empty for the dup that follow it).
    std::vector<ComponenteFrete> componentes;
    std::vector<std::string> cobrancaCTe;

    std::vector<ReferenciaDocumento> referencias;  // CT-e only

    // The reform's groups: one row per det of an NF-e (columns "id", "cProd",
    // then the paths below IBSCBS), one row of total/IBSCBSTot, one row of a
    // CT-e's imp/IBSCBS. A group the document lacks has no row.
    GrupoAchatado ibsCbsItens;
    GrupoAchatado ibsCbsTotal;
    GrupoAchatado ibsCbsCTe;
};

// The walk below a bound root (nfeProc, cteProc): the same for every layout
// the import forms read, since the tags the import uses did not change.
void LeNFeDaRaiz(const xml::Node& raiz, DocumentoImportado& lido);
void LeCTeDaRaiz(const xml::Node& raiz, DocumentoImportado& lido);

// Binds the document (`tipo` decides the root: nfeProc or cteProc) and reads
// it. The parser's and the binding's errors reach the caller.
DocumentoImportado LeDocumento(xml::Document& documento, TipoDocumento tipo);

} // namespace ne::xml_import
