#include "xml_import/anterior_leitura.h"

#include "fiscal_xml/procCTe_v104.h"
#include "fiscal_xml/procCTe_v200.h"
#include "fiscal_xml/procNFe_v200.h"
#include "fiscal_xml/procNFe_v310.h"

namespace ne::xml_import {
namespace {

// The element named `tag` below `pai` and every element after it, as the
// earlier forms walk the billing and the notes of a CT-e.
std::vector<pugi::xml_node> DesdeOPrimeiro(const xml::Node& pai, const char* tag)
{
    std::vector<pugi::xml_node> nos;
    if (pai.IsNull())
        return nos;
    pugi::xml_node no = pai.DOMNode().child(tag);
    for (; no; no = no.next_sibling())
        if (no.type() == pugi::node_element)
            nos.push_back(no);
    return nos;
}

// Only the elements of that name: a paper note after which an electronic
// one follows is one reference, not two.
std::vector<pugi::xml_node> DoNome(const xml::Node& pai, const char* tag)
{
    std::vector<pugi::xml_node> nos;
    for (const pugi::xml_node& no : DesdeOPrimeiro(pai, tag))
        if (std::string_view(no.name()) == tag)
            nos.push_back(no);
    return nos;
}

std::string Texto(const pugi::xml_node& no, const char* tag) { return no.child(tag).text().get(); }

const char* EspecieDaNotaPapel(const std::string& modelo)
{
    if (modelo == "01" || modelo == "1")
        return "NF";
    if (modelo == "04" || modelo == "4")
        return "NFP";
    return "";
}

void LeReferencias(const xml::Node& inf, GeracaoImportacao geracao, DocumentoImportado& lido)
{
    const xml::Node norm = FilhoOuNulo(inf, "infCTeNorm");
    xml::Node origemNotas;
    xml::Node origemEletronicas;
    if (geracao == GeracaoImportacao::Primeira) {
        const xml::Node rem = FilhoOuNulo(inf, "rem");
        origemNotas = FilhoOuNulo(rem, "infNF").IsNull() ? norm : rem;
        origemEletronicas = rem;
    } else {
        origemNotas = origemEletronicas = FilhoOuNulo(norm, "infDoc");
    }
    lido.referencias.clear();
    for (const pugi::xml_node& nf : DoNome(origemNotas, "infNF")) {
        ReferenciaDocumento r;
        r.notaPapel = true;
        r.dEmi = DataDocumento(Texto(nf, "dEmi"));
        r.serie = Texto(nf, "serie");
        r.nDoc = Texto(nf, "nDoc");
        r.mod = Texto(nf, "mod");
        r.vNF = Texto(nf, "vNF");
        r.especie = EspecieDaNotaPapel(r.mod);
        lido.referencias.push_back(std::move(r));
    }
    for (const pugi::xml_node& nfe : DoNome(origemEletronicas, "infNFe"))
        lido.referencias.push_back({Texto(nfe, "chave"), "NFe"});
}

void LeCTeAnterior(const xml::Node& raiz, GeracaoImportacao geracao, DocumentoImportado& lido)
{
    LeCTeDaRaiz(raiz, lido);
    const xml::Node inf = FilhoOuNulo(FilhoOuNulo(raiz, "CTe"), "infCte");
    for (const pugi::xml_node& comp : DoNome(FilhoOuNulo(inf, "vPrest"), "Comp"))
        lido.componentes.push_back({Texto(comp, "xNome"), Texto(comp, "vComp")});
    const xml::Node cobr = FilhoOuNulo(FilhoOuNulo(inf, "infCTeNorm"), "cobr");
    for (const pugi::xml_node& parcela : DesdeOPrimeiro(cobr, "fat"))
        lido.cobrancaCTe.push_back(Texto(parcela, "vOrig"));
    LeReferencias(inf, geracao, lido);
    if (geracao == GeracaoImportacao::Primeira) {
        // The first generation takes the emitter's CNPJ only.
        lido.CNPJEmitente = TextoFilho(FilhoOuNulo(inf, "emit"), "CNPJ");
    }
}

void LeNFeAnterior(const xml::Node& raiz, GeracaoImportacao geracao, DocumentoImportado& lido)
{
    LeNFeDaRaiz(raiz, lido);
    const xml::Node inf = FilhoOuNulo(FilhoOuNulo(raiz, "NFe"), "infNFe");
    if (geracao == GeracaoImportacao::Primeira) {
        // The first generation keeps the note's IPI as the invoice's and
        // takes the emitter's CNPJ only.
        lido.ValorIPI = lido.ValorIPINota;
        lido.CNPJEmitente = TextoFilho(FilhoOuNulo(inf, "emit"), "CNPJ");
        // An exempt item of layout 2.00 states the ICMS it waives as vICMS,
        // where the later layouts write vICMSDeson.
        std::size_t i = 0;
        for (const pugi::xml_node& det : DoNome(inf, "det")) {
            if (i >= lido.itens.size())
                break;
            const pugi::xml_node isento = det.child("imposto").child("ICMS").child("ICMS40");
            ItemDocumento& item = lido.itens[i++];
            if (isento && item.icms.codigo == std::string(isento.child("orig").text().get()) +
                                                   isento.child("CST").text().get())
                item.icms.ValorICMS = isento.child("vICMS").text().get();
        }
    }
}

} // namespace

DocumentoImportado LeDocumentoAnterior(xml::Document& documento, TipoDocumento tipo, GeracaoImportacao geracao)
{
    DocumentoImportado lido;
    lido.tipo = tipo;
    const bool primeira = geracao == GeracaoImportacao::Primeira;
    if (tipo == TipoDocumento::NFe) {
        const xml::Node raiz = primeira ? xml::Node(xml::procNFe_v200::GetnfeProc(documento))
                                        : xml::Node(xml::procNFe_v310::GetnfeProc(documento));
        LeNFeAnterior(raiz, geracao, lido);
    } else {
        const xml::Node raiz = primeira ? xml::Node(xml::procCTe_v104::GetcteProc(documento))
                                        : xml::Node(xml::procCTe_v200::GetcteProc(documento));
        LeCTeAnterior(raiz, geracao, lido);
    }
    return lido;
}

std::string VersaoCTe(xml::Document& documento)
{
    return xml::procCTe_v200::GetcteProc(documento).DOMNode().attribute("versao").value();
}

} // namespace ne::xml_import
