/*
 * Turns the XML of an NF-e or a CT-e into one DocumentoImportado, with dates rewritten as
 * day/month/year. LeDocumento picks the reader by type; each reader walks down from the root
 * through FilhoOuNulo and TextoFilho, which let an absent group end as empty text instead of an
 * error. The IBS/CBS groups take another path: Achatador flattens them into a GrupoAchatado, a
 * table whose columns are discovered while reading. Rows there may be of unequal length until
 * Completa pads them, so it has to run after the last leaf.
 */
#include "xml_import/documento_importado.h"

#include "fiscal_xml/procCTe_v200.h"
#include "fiscal_xml/procNFe_v400.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace ne::xml_import {

// A null parent gives a null child, so calls can be nested without a test at each level: a missing
// "total" makes the lookup of "ICMSTot" below it null as well.
xml::Node FilhoOuNulo(const xml::Node& pai, const char* tag)
{
    if (pai.IsNull())
        return {};
    return pai.FindChild(tag).value_or(xml::Node{});
}

// An absent element and an element without text both come back as an empty string; callers cannot
// tell them apart here.
std::string TextoFilho(const xml::Node& pai, const char* tag)
{
    const xml::Node filho = FilhoOuNulo(pai, tag);
    return filho.IsNull() ? std::string() : std::string(filho.DOMNode().text().get());
}

// Cuts by position, expecting year-month-day: "2024-03-15T10:20:00" gives "15/03/2024", and
// whatever follows the tenth character is ignored. Nothing is validated, and an empty input gives
// "//".
std::string DataDocumento(const std::string& data)
{
    const auto parte = [&](std::size_t inicio, std::size_t tamanho) {
        // substr throws when the start lies beyond the end, so short input is answered with an
        // empty part instead.
        return inicio < data.size() ? data.substr(inicio, tamanho) : std::string();
    };
    return parte(8, 2) + "/" + parte(5, 2) + "/" + parte(0, 4);
}

namespace {

// The emission date of the header: the later layouts give it with the time
// (dhEmi), NF-e 2.00 and the first CT-e layouts as a date alone (dEmi).
std::string DataEmissaoDe(const xml::Node& ide)
{
    std::string data = TextoFilho(ide, "dhEmi");
    if (data.empty())
        data = TextoFilho(ide, "dEmi");
    return DataDocumento(data);
}

} // namespace

// The search is linear and case-sensitive; -1 means that no leaf of that name has been met.
int GrupoAchatado::Coluna(const std::string& nome) const
{
    const auto encontrada = std::find(colunas.begin(), colunas.end(), nome);
    return encontrada == colunas.end() ? -1 : static_cast<int>(encontrada - colunas.begin());
}

// An unknown column, a row out of range and a row too short for the column all give the same empty
// text. The static string exists so that a reference can be returned in those cases too; otherwise
// the reference points into the table and lasts only while its rows are left unchanged.
const std::string& GrupoAchatado::Valor(std::size_t linha, const std::string& coluna) const
{
    static const std::string vazio;
    const int indice = Coluna(coluna);
    if (indice < 0 || linha >= linhas.size() || static_cast<std::size_t>(indice) >= linhas[linha].size())
        return vazio;
    return linhas[linha][static_cast<std::size_t>(indice)];
}

namespace {

// Text and comments do not count, so <a>1</a> and an empty <a/> are both leaves and only nested
// elements make a group.
bool TemFilhoElemento(const pugi::xml_node& no)
{
    for (pugi::xml_node filho = no.first_child(); filho; filho = filho.next_sibling())
        if (filho.type() == pugi::node_element)
            return true;
    return false;
}

bool MesmoNome(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: tolower is undefined for negative values, which a plain char
               // can hold for bytes above 127.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Drops a namespace prefix, so "ns:vIBS" and "vIBS" name the same column. The view points into the
// node's own name and must not outlive the document.
std::string_view NomeLocal(const pugi::xml_node& no)
{
    const std::string_view nome = no.name();
    const auto doisPontos = nome.find(':');
    return doisPontos == std::string_view::npos ? nome : nome.substr(doisPontos + 1);
}

// The leaves below `grupo`, each named by `prefixo` and its path ("_"-joined).
// A name met again keeps its first column; its value is the last one met.
class Achatador {
public:
    explicit Achatador(GrupoAchatado& grupo) : grupo_(grupo) {}

    // Has to be called before the first Folha, which writes into the last row. The new row starts
    // with an empty text for each column known so far.
    void NovaLinha() { grupo_.linhas.emplace_back(grupo_.colunas.size()); }

    void Folha(const std::string& nome, const pugi::xml_node& no)
    {
        int coluna = grupo_.Coluna(nome);
        if (coluna < 0) {
            // A new column goes at the end, so the indices of existing columns never shift and
            // rows already written stay correct.
            grupo_.colunas.push_back(nome);
            coluna = static_cast<int>(grupo_.colunas.size()) - 1;
        }
        std::vector<std::string>& linha = grupo_.linhas.back();
        // Only the current row grows here; earlier rows stay short until Completa.
        if (linha.size() <= static_cast<std::size_t>(coluna))
            linha.resize(static_cast<std::size_t>(coluna) + 1);
        linha[static_cast<std::size_t>(coluna)] = no.text().get();
    }

    // Descends recursively, lengthening the name at each level: prefix "IBSCBSTot" with gIBS/vIBS
    // below it gives the column "IBSCBSTot_gIBS_vIBS". Siblings of the same name share a column,
    // so the last one's value remains.
    void Grupo(const std::string& prefixo, const pugi::xml_node& grupo)
    {
        for (pugi::xml_node filho = grupo.first_child(); filho; filho = filho.next_sibling()) {
            if (filho.type() != pugi::node_element)
                continue;
            const std::string nome = prefixo + "_" + std::string(NomeLocal(filho));
            if (TemFilhoElemento(filho))
                Grupo(nome, filho);
            else
                Folha(nome, filho);
        }
    }

    // Rows made before a column was added are shorter: pad them.
    void Completa()
    {
        for (auto& linha : grupo_.linhas)
            linha.resize(grupo_.colunas.size());
    }

private:
    GrupoAchatado& grupo_;
};

// An item's IBSCBS: a leaf directly below keeps its name; a group child gives
// its own name as prefix ("gIBSCBS" whatever the case it is written in).
void AchataIbsCbsItem(Achatador& achatador, const xml::Node& ibscbs)
{
    if (ibscbs.IsNull())
        return;
    for (pugi::xml_node filho = ibscbs.DOMNode().first_child(); filho; filho = filho.next_sibling()) {
        if (filho.type() != pugi::node_element)
            continue;
        const std::string nome(NomeLocal(filho));
        // A single spelling of the prefix keeps the items in the same columns: "GIBSCBS" in one
        // item and "gIBSCBS" in another both lead to "gIBSCBS_vBC" for a vBC leaf. Names of other
        // groups are kept as written.
        if (TemFilhoElemento(filho))
            achatador.Grupo(MesmoNome(nome, "gIBSCBS") ? std::string("gIBSCBS") : nome, filho);
        else
            achatador.Folha(nome, filho);
    }
}

// Gives the destination one row for the whole group, each column starting with `raiz`. A null
// group leaves the destination untouched, so having no rows tells an absent group from an empty
// one.
void AchataGrupo(GrupoAchatado& destino, const xml::Node& grupo, const std::string& raiz)
{
    if (grupo.IsNull())
        return;
    Achatador achatador(destino);
    achatador.NovaLinha();
    achatador.Grupo(raiz, grupo.DOMNode());
    achatador.Completa();
}

// The duplicates of a billing group (NF-e cobr, CT-e infCTeNorm/cobr), in document order.
void LeDuplicatas(const xml::Node& cobr, DocumentoImportado& lido)
{
    if (cobr.IsNull())
        return;
    // Amounts stay as the text of the XML and only the due date is converted. A dup lacking some
    // child is still listed, with empty text for it or "//" for the date.
    for (pugi::xml_node dup = cobr.DOMNode().child("dup"); dup; dup = dup.next_sibling("dup"))
        lido.duplicatas.push_back({dup.child("nDup").text().get(), DataDocumento(dup.child("dVenc").text().get()),
                                   dup.child("vDup").text().get()});
}

} // namespace

// Fills `lido` from an nfeProc root. Items, rows and duplicates are appended, not replaced, so
// `lido` should arrive empty, as LeDocumento hands it over.
void LeNFeDaRaiz(const xml::Node& raiz, DocumentoImportado& lido)
{
    lido.versao = raiz.DOMNode().attribute("versao").value();
    const xml::Node nfeNo = FilhoOuNulo(raiz, "NFe");
    const xml::Node inf = FilhoOuNulo(nfeNo, "infNFe");
    const xml::Node ide = FilhoOuNulo(inf, "ide");
    const xml::Node emit = FilhoOuNulo(inf, "emit");
    const xml::Node dest = FilhoOuNulo(inf, "dest");
    const xml::Node icmsTot = FilhoOuNulo(FilhoOuNulo(inf, "total"), "ICMSTot");
    const xml::Node transp = FilhoOuNulo(inf, "transp");

    // The Id is kept whole, including any prefix it carries, whereas LeCTeDaRaiz cuts the prefix
    // off.
    lido.ChaveAcessoNFe = inf.IsNull() ? std::string() : std::string(inf.DOMNode().attribute("Id").value());
    lido.DataEmissao = DataEmissaoDe(ide);
    lido.NumeroNota = TextoFilho(ide, "nNF");
    lido.Serie = TextoFilho(ide, "serie");
    lido.Especie = TextoFilho(ide, "mod");
    lido.DespesasAcessorias = TextoFilho(icmsTot, "vOutro");
    lido.ValorTotal = TextoFilho(icmsTot, "vNF");
    lido.Descontos = TextoFilho(icmsTot, "vDesc");
    lido.TotalProdutos = TextoFilho(icmsTot, "vProd");
    lido.ValorIPINota = TextoFilho(icmsTot, "vIPI");
    lido.ValorFrete = TextoFilho(icmsTot, "vFrete");
    lido.SubstituicaoICMS = TextoFilho(icmsTot, "vST");
    lido.Valor_FCP_ST = TextoFilho(icmsTot, "vFCPST");
    lido.Valor_FCP_ST_RET = TextoFilho(icmsTot, "vFCPSTRet");

    // A party is identified by CNPJ, or by CPF when the CNPJ is absent or empty.
    const auto documentoDe = [](const xml::Node& parte) {
        std::string cnpj = TextoFilho(parte, "CNPJ");
        return cnpj.empty() ? TextoFilho(parte, "CPF") : cnpj;
    };
    lido.CNPJEmitente = documentoDe(emit);
    lido.NomeEmitente = TextoFilho(emit, "xNome");
    lido.CNPJDestinatario = documentoDe(dest);

    if (!transp.IsNull()) {
        // Each vol overwrites the one before: with two volumes of 10 and 5 gross, PesoBruto ends
        // as 5, not 15. A child missing from the last vol leaves its field empty.
        for (pugi::xml_node vol = transp.DOMNode().child("vol"); vol; vol = vol.next_sibling("vol")) {
            lido.PesoBruto = vol.child("pesoB").text().get();
            lido.EspVol = vol.child("esp").text().get();
            lido.PesoLiquido = vol.child("pesoL").text().get();
        }
    }
    lido.PlacaTransporte = TextoFilho(FilhoOuNulo(transp, "veicTransp"), "placa");
    lido.UFTransportadora = TextoFilho(FilhoOuNulo(transp, "transporta"), "UF");
    lido.modFrete = TextoFilho(transp, "modFrete");

    // The items, their tax groups and their IBS/CBS rows, in det order.
    Achatador achatador(lido.ibsCbsItens);
    // These two must be in place before the first NovaLinha, which sizes the row by the columns
    // known; the loop below then writes to positions 0 and 1 directly.
    lido.ibsCbsItens.colunas = {"id", "cProd"};
    // The items are gathered first so that their number is known for the reserve; the tag is
    // compared without regard to case.
    std::vector<xml::Node> dets;
    if (!inf.IsNull())
        for (const xml::Node& filho : inf.ChildElements())
            if (MesmoNome(filho.LocalName(), "det"))
                dets.push_back(filho);
    lido.itens.reserve(dets.size());
    for (const xml::Node& det : dets) {
        const xml::Node prod = FilhoOuNulo(det, "prod");
        const xml::Node imposto = FilhoOuNulo(det, "imposto");
        ItemDocumento item;
        item.nItem = det.DOMNode().attribute("nItem").value();
        item.cProd = TextoFilho(prod, "cProd");
        item.xProd = TextoFilho(prod, "xProd");
        item.CFOP = TextoFilho(prod, "CFOP");
        item.uCom = TextoFilho(prod, "uCom");
        item.qCom = TextoFilho(prod, "qCom");
        item.vUnCom = TextoFilho(prod, "vUnCom");
        item.vProd = TextoFilho(prod, "vProd");
        item.vFrete = TextoFilho(prod, "vFrete");
        item.vDesc = TextoFilho(prod, "vDesc");
        item.vOutro = TextoFilho(prod, "vOutro");
        item.xPed = TextoFilho(prod, "xPed");
        item.icms = LeIcmsNFe(FilhoOuNulo(imposto, "ICMS"));
        item.ipi = LeIpi(FilhoOuNulo(imposto, "IPI"));
        item.pis = LePis(FilhoOuNulo(imposto, "PIS"));
        item.cofins = LeCofins(FilhoOuNulo(imposto, "COFINS"));

        // A row is made for each det, even one without IBSCBS, so row i of ibsCbsItens belongs to
        // itens[i].
        achatador.NovaLinha();
        // The reference is to the row, which stays in place until the next NovaLinha. Both cells
        // are written before flattening, which may resize the row and move its cells.
        std::vector<std::string>& linha = lido.ibsCbsItens.linhas.back();
        linha[0] = item.nItem;
        linha[1] = item.cProd;
        AchataIbsCbsItem(achatador, FilhoOuNulo(imposto, "IBSCBS"));
        lido.itens.push_back(std::move(item));
    }
    // Only now are all columns known. If item 1 has no IBSCBS and item 2 brings five leaves, row 1
    // grows here from 2 cells to 7.
    achatador.Completa();
    AchataGrupo(lido.ibsCbsTotal, FilhoOuNulo(FilhoOuNulo(inf, "total"), "IBSCBSTot"), "IBSCBSTot");

    LeDuplicatas(FilhoOuNulo(inf, "cobr"), lido);
}

// Fills the same structure from a cteProc root. References and duplicates are appended, so here
// too `lido` should arrive empty.
void LeCTeDaRaiz(const xml::Node& raiz, DocumentoImportado& lido)
{
    lido.versao = raiz.DOMNode().attribute("versao").value();
    const xml::Node inf = FilhoOuNulo(FilhoOuNulo(raiz, "CTe"), "infCte");
    const xml::Node ide = FilhoOuNulo(inf, "ide");
    const xml::Node vPrest = FilhoOuNulo(inf, "vPrest");
    const xml::Node imp = FilhoOuNulo(inf, "imp");
    const xml::Node norm = FilhoOuNulo(inf, "infCTeNorm");

    const std::string id = inf.IsNull() ? std::string() : std::string(inf.DOMNode().attribute("Id").value());
    // An Id of 47 characters is a 3-letter prefix and the 44 digits of the key, so the cut starts
    // at 3. An Id of another length is kept as it is.
    lido.ChaveAcessoNFe = id.size() == 47 ? id.substr(3, 44) : id;
    lido.DataEmissao = DataEmissaoDe(ide);
    lido.NumeroNota = TextoFilho(ide, "nCT");
    lido.cfopCTe = TextoFilho(ide, "CFOP");
    lido.Serie = TextoFilho(ide, "serie");
    lido.Especie = "57";
    lido.ValorTotal = TextoFilho(vPrest, "vTPrest");
    lido.valorServico = lido.ValorTotal;
    // These fields have no source in this reader, so they get the text "0" instead of staying
    // empty, which spares numeric use an empty text.
    for (std::string* zero : {&lido.DespesasAcessorias, &lido.Descontos, &lido.TotalProdutos, &lido.ValorIPI,
                              &lido.ValorIPINota, &lido.ValorFrete, &lido.SubstituicaoICMS, &lido.Valor_FCP_ST,
                              &lido.Valor_FCP_ST_RET, &lido.PesoBruto, &lido.EspVol, &lido.PesoLiquido})
        *zero = "0";
    lido.cMunicipioOrigem = TextoFilho(ide, "cMunIni");
    lido.cMunicipioDestino = TextoFilho(ide, "cMunFim");
    lido.UFIni = TextoFilho(ide, "UFIni");
    lido.UFFim = TextoFilho(ide, "UFFim");

    lido.CNPJEmitente = TextoFilho(FilhoOuNulo(inf, "emit"), "CNPJ");
    lido.NomeEmitente = TextoFilho(FilhoOuNulo(inf, "emit"), "xNome");
    const xml::Node dest = FilhoOuNulo(inf, "dest");
    lido.CNPJDestinatario = TextoFilho(dest, "CNPJ");
    // Same fallback to CPF as in the NF-e, but for the recipient only; the issuer above is read
    // from CNPJ alone.
    if (lido.CNPJDestinatario.empty())
        lido.CNPJDestinatario = TextoFilho(dest, "CPF");

    lido.icmsCTe = LeIcmsCTe(FilhoOuNulo(imp, "ICMS"));
    // The group's own name is the prefix, so a CST directly below it becomes "IBSCBS_CST", while
    // the same leaf in an NF-e item is plain "CST".
    AchataGrupo(lido.ibsCbsCTe, FilhoOuNulo(imp, "IBSCBS"), "IBSCBS");

    const xml::Node cobr = FilhoOuNulo(norm, "cobr");
    LeDuplicatas(cobr, lido);
    const xml::Node fat = FilhoOuNulo(cobr, "fat");
    // Kept apart from the amount because faturaVOrig is empty both when there is no fat and when
    // fat has no vOrig.
    lido.temFatura = !fat.IsNull();
    lido.faturaVOrig = TextoFilho(fat, "vOrig");
    // Looks at a single Comp; the values of further components are neither read nor added up.
    lido.primeiroVComp = TextoFilho(FilhoOuNulo(vPrest, "Comp"), "vComp");

    const xml::Node infDoc = FilhoOuNulo(norm, "infDoc");
    // Only infNFe entries become references; other kinds of document under infDoc are passed over.
    // A missing chave still adds an entry, with an empty key.
    if (!infDoc.IsNull())
        for (const xml::Node& filho : infDoc.ChildElements())
            if (filho.LocalName() == "infNFe")
                lido.referencias.push_back({TextoFilho(filho, "chave"), "NFe"});
    // The complemented CT-e is looked up independently of infCTeNorm and, when present, comes
    // after the NF-e references.
    const xml::Node complemento = FilhoOuNulo(inf, "infCteComp");
    if (!complemento.IsNull())
        lido.referencias.push_back({TextoFilho(complemento, "chCTe"), "CTe"});
}

// Starts from a fresh structure, which the appending readers rely on. Any type other than NFe is
// read as a CT-e, so a new TipoDocumento value needs its own branch here.
DocumentoImportado LeDocumento(xml::Document& documento, TipoDocumento tipo)
{
    DocumentoImportado lido;
    lido.tipo = tipo;
    if (tipo == TipoDocumento::NFe)
        LeNFeDaRaiz(xml::procNFe_v400::GetnfeProc(documento), lido);
    else
        LeCTeDaRaiz(xml::procCTe_v200::GetcteProc(documento), lido);
    return lido;
}

} // namespace ne::xml_import
