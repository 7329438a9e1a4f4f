// Binding NF-e of 41, 990 and 5 000 items and reading every product and tax
// member of every item, iterated and by index (with the item's own lists
// counted, or a member the document lacks read, in every item), against plain
// pugixml parsing of the same bytes, for the current layout 4.00 and the
// earlier 3.10; beside them the cost of refusing text that is not
// well-formed: the engine's check pass and libxml2's. The closing lines give
// the ratio of each to the plain parse of its document, and of the reads by
// index to the iterated read: constant across the sizes when reading stays
// linear in the items.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <pugixml.hpp>

#include "fiscal_xml/engine/well_formed.h"

#include "fiscal_xml/procNFe_v310.h"
#include "fiscal_xml/procNFe_v400.h"

namespace {

// The layouts measured. 4.00 added members to the product (CEST, indEscala,
// CNPJFab, cBenef) and to ICMS00 (pFCP, vFCP); the 3.10 items lack them.
struct NFe400 {
    static constexpr const char* kVersion = "4.00";
    static constexpr bool kMembersAddedIn400 = true;
    static auto Bind(ne::xml::Document& doc) { return ne::xml::procNFe_v400::GetnfeProc(doc); }
};
struct NFe310 {
    static constexpr const char* kVersion = "3.10";
    static constexpr bool kMembersAddedIn400 = false;
    static auto Bind(ne::xml::Document& doc) { return ne::xml::procNFe_v310::GetnfeProc(doc); }
};

template <class Layout>
std::string Item(int n)
{
    const std::string i = std::to_string(n);
    const auto added = [](const char* text) { return Layout::kMembersAddedIn400 ? text : ""; };
    return "      <det nItem=\"" + i + "\">\n"
           "        <prod>\n"
           "          <cProd>MAT-" + i + "</cProd>\n"
           "          <cEAN>SEM GTIN</cEAN>\n"
           "          <xProd>Corte bovino resfriado embalado a vacuo item " + i + "</xProd>\n"
           "          <NCM>02013000</NCM>\n"
           "          <NVE>AA0001</NVE>\n" +
           added("          <CEST>1709800</CEST>\n"
                 "          <indEscala>S</indEscala>\n"
                 "          <CNPJFab>12345678000195</CNPJFab>\n"
                 "          <cBenef>SP000001</cBenef>\n") +
           "          <EXTIPI>01</EXTIPI>\n"
           "          <CFOP>5101</CFOP>\n"
           "          <uCom>KG</uCom>\n"
           "          <qCom>125.5000</qCom>\n"
           "          <vUnCom>32.4500000000</vUnCom>\n"
           "          <vProd>4072.48</vProd>\n"
           "          <cEANTrib>SEM GTIN</cEANTrib>\n"
           "          <uTrib>KG</uTrib>\n"
           "          <qTrib>125.5000</qTrib>\n"
           "          <vUnTrib>32.4500000000</vUnTrib>\n"
           "          <vFrete>10.00</vFrete>\n"
           "          <vSeg>1.00</vSeg>\n"
           "          <vDesc>2.48</vDesc>\n"
           "          <vOutro>0.50</vOutro>\n"
           "          <indTot>1</indTot>\n"
           "          <xPed>PC-2024-0042</xPed>\n"
           "          <nItemPed>" + i + "</nItemPed>\n"
           "          <nFCI>B01F70AF-10BF-4B1F-848C-65FF57F616FE</nFCI>\n"
           "        </prod>\n"
           "        <imposto>\n"
           "          <vTotTrib>812.34</vTotTrib>\n"
           "          <ICMS>\n"
           "            <ICMS00>\n"
           "              <orig>0</orig>\n"
           "              <CST>00</CST>\n"
           "              <modBC>3</modBC>\n"
           "              <vBC>4080.00</vBC>\n"
           "              <pICMS>12.00</pICMS>\n"
           "              <vICMS>489.60</vICMS>\n" +
           added("              <pFCP>2.00</pFCP>\n"
                 "              <vFCP>81.60</vFCP>\n") +
           "            </ICMS00>\n"
           "          </ICMS>\n"
           "          <IPI>\n"
           "            <CNPJProd>12345678000195</CNPJProd>\n"
           "            <cSelo>SELO-1</cSelo>\n"
           "            <qSelo>1</qSelo>\n"
           "            <cEnq>999</cEnq>\n"
           "            <IPITrib>\n"
           "              <CST>50</CST>\n"
           "              <vBC>4080.00</vBC>\n"
           "              <pIPI>5.00</pIPI>\n"
           "              <vIPI>204.00</vIPI>\n"
           "            </IPITrib>\n"
           "          </IPI>\n"
           "          <PIS>\n"
           "            <PISAliq>\n"
           "              <CST>01</CST>\n"
           "              <vBC>4080.00</vBC>\n"
           "              <pPIS>1.65</pPIS>\n"
           "              <vPIS>67.32</vPIS>\n"
           "            </PISAliq>\n"
           "          </PIS>\n"
           "          <COFINS>\n"
           "            <COFINSAliq>\n"
           "              <CST>01</CST>\n"
           "              <vBC>4080.00</vBC>\n"
           "              <pCOFINS>7.60</pCOFINS>\n"
           "              <vCOFINS>310.08</vCOFINS>\n"
           "            </COFINSAliq>\n"
           "          </COFINS>\n"
           "        </imposto>\n"
           "      </det>\n";
}

// The documents measured: a real invoice's size, a large one and the
// largest that arrive.
constexpr int kItemCounts[] = {41, 990, 5000};

template <class Layout>
const std::string& DocumentOf(int items)
{
    static std::map<int, std::string> texts;
    std::string& s = texts[items];
    if (s.empty()) {
        const std::string version = Layout::kVersion;
        s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"" + version + "\">\n  <NFe>\n"
            "    <infNFe versao=\"" + version + "\" Id=\"NFe35240112345678000195550010000012341000012345\">\n"
            "      <ide><cUF>35</cUF><nNF>1234</nNF><dhEmi>2024-01-15T08:30:00-03:00</dhEmi></ide>\n"
            "      <emit><CNPJ>12345678000195</CNPJ><xNome>Frigorífico Exemplo</xNome></emit>\n"
            "      <dest><CNPJ>98765432000198</CNPJ><xNome>Cliente Exemplo</xNome></dest>\n";
        for (int n = 1; n <= items; ++n)
            s += Item<Layout>(n);
        s += "      <total><ICMSTot><vNF>4072480.00</vNF></ICMSTot></total>\n    </infNFe>\n  </NFe>\n</nfeProc>\n";
    }
    return s;
}

// Every member the item carries: the product's text members (the document
// has no fuel, vehicle, medicine or weapon group and no RECOPI number) and
// the members of its ICMS, IPI, PIS and COFINS groups, in document order.
template <class Layout, class Det>
std::size_t ReadItem(const Det& det)
{
    std::size_t chars = det.nItem().size();
    const auto add = [&chars](std::initializer_list<std::string> values) {
        for (const std::string& v : values)
            chars += v.size();
    };
    const auto p = det.prod();
    add({p.cProd(), p.cEAN(), p.xProd(), p.NCM()});
    for (int i = 0, n = p.NVE().Count(); i < n; ++i)
        chars += p.NVE().Items(i).size();
    if constexpr (Layout::kMembersAddedIn400)
        add({p.CEST(), p.indEscala(), p.CNPJFab(), p.cBenef()});
    add({p.EXTIPI(), p.CFOP(), p.uCom(), p.qCom(), p.vUnCom(), p.vProd(), p.cEANTrib(), p.uTrib(), p.qTrib(),
         p.vUnTrib(), p.vFrete(), p.vSeg(), p.vDesc(), p.vOutro(), p.indTot(), p.xPed(), p.nItemPed(), p.nFCI()});
    const auto t = det.imposto();
    const auto icms = t.ICMS().ICMS00();
    const auto ipi = t.IPI();
    const auto ipiTrib = ipi.IPITrib();
    const auto pis = t.PIS().PISAliq();
    const auto cofins = t.COFINS().COFINSAliq();
    add({t.vTotTrib(), icms.orig(), icms.CST(), icms.modBC(), icms.vBC(), icms.pICMS(), icms.vICMS()});
    if constexpr (Layout::kMembersAddedIn400)
        add({icms.pFCP(), icms.vFCP()});
    add({ipi.CNPJProd(), ipi.cSelo(), ipi.qSelo(), ipi.cEnq(), ipiTrib.CST(), ipiTrib.vBC(), ipiTrib.pIPI(),
         ipiTrib.vIPI(), pis.CST(), pis.vBC(), pis.pPIS(), pis.vPIS(), cofins.CST(), cofins.vBC(), cofins.pCOFINS(),
         cofins.vCOFINS()});
    return chars;
}

// What the importers read besides: the item's own lists counted (NVE,
// detExport, rastro and arma in 4.00, med in place of rastro in 3.10; the
// document has none of them but NVE), or a member the document lacks, read
// and so created, in every item.
template <class Layout, class Det>
std::size_t CountItemLists(const Det& det)
{
    const auto p = det.prod();
    int count = p.NVE().Count() + p.detExport().Count() + p.arma().Count();
    if constexpr (Layout::kMembersAddedIn400)
        count += p.rastro().Count();
    else
        count += p.med().Count();
    return static_cast<std::size_t>(count);
}

template <class Det>
std::size_t ReadAbsentMember(const Det& det)
{
    return det.prod().nRECOPI().size();
}

template <class Layout>
const std::string& Text(const benchmark::State& state)
{
    return DocumentOf<Layout>(static_cast<int>(state.range(0)));
}

template <class Layout>
void Throughput(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Text<Layout>(state).size()));
}

void ItemCounts(benchmark::internal::Benchmark* b)
{
    for (const int items : kItemCounts)
        b->Arg(items);
    b->Unit(benchmark::kMillisecond);
    // With --benchmark_repetitions, the fastest run is the one least
    // disturbed by other work on a shared machine.
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

#define NE_BENCH(name)                                                                                                \
    BENCHMARK_TEMPLATE(name, NFe400)->Apply(ItemCounts);                                                              \
    BENCHMARK_TEMPLATE(name, NFe310)->Apply(ItemCounts)

template <class Layout>
void BM_PlainPugixmlParse(benchmark::State& state)
{
    const std::string& text = Text<Layout>(state);
    for (auto _ : state) {
        pugi::xml_document dom;
        benchmark::DoNotOptimize(dom.load_buffer(text.data(), text.size()));
    }
    Throughput<Layout>(state);
}
NE_BENCH(BM_PlainPugixmlParse);

// The engine's well-formedness pass alone, and libxml2 checking the same
// text with no handler (the other way to refuse what pugixml lets through).
template <class Layout>
void BM_WellFormednessCheck(benchmark::State& state)
{
    const std::string& text = Text<Layout>(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(ne::xml::detail::CheckWellFormed(text));
    Throughput<Layout>(state);
}
NE_BENCH(BM_WellFormednessCheck);

template <class Layout>
void BM_Libxml2Check(benchmark::State& state)
{
    const std::string& text = Text<Layout>(state);
    xmlSAXHandler nothing{};
    nothing.initialized = XML_SAX2_MAGIC;
    for (auto _ : state) {
        xmlParserCtxtPtr context = xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
        std::memcpy(context->sax, &nothing, sizeof nothing);
        xmlParseDocument(context);
        if (!context->wellFormed)
            state.SkipWithError("libxml2 refused the document");
        xmlFreeParserCtxt(context);
    }
    Throughput<Layout>(state);
}
NE_BENCH(BM_Libxml2Check);

// Decoding, the check and the DOM: all a received document costs before the
// first read.
template <class Layout>
void BM_Activate(benchmark::State& state)
{
    for (auto _ : state) {
        ne::xml::Document doc(Text<Layout>(state));
        doc.Activate();
    }
    Throughput<Layout>(state);
}
NE_BENCH(BM_Activate);

// The same reads written by hand on plain pugixml (no namespaces, no rules):
// what navigating the DOM costs at all.
template <class Layout>
std::size_t ReadItemPlain(pugi::xml_node det)
{
    std::size_t chars = std::string(det.attribute("nItem").value()).size();
    const pugi::xml_node p = det.child("prod");
    for (const char* tag : {"cProd", "cEAN", "xProd", "NCM", "EXTIPI", "CFOP", "uCom", "qCom", "vUnCom", "vProd",
                            "cEANTrib", "uTrib", "qTrib", "vUnTrib", "vFrete", "vSeg", "vDesc", "vOutro", "indTot",
                            "xPed", "nItemPed", "nFCI", "NVE"})
        chars += std::string(p.child(tag).child_value()).size();
    if constexpr (Layout::kMembersAddedIn400)
        for (const char* tag : {"CEST", "indEscala", "CNPJFab", "cBenef"})
            chars += std::string(p.child(tag).child_value()).size();
    const pugi::xml_node t = det.child("imposto");
    chars += std::string(t.child("vTotTrib").child_value()).size();
    const pugi::xml_node groups[] = {t.child("ICMS").child("ICMS00"), t.child("IPI"), t.child("IPI").child("IPITrib"),
                                     t.child("PIS").child("PISAliq"), t.child("COFINS").child("COFINSAliq")};
    for (const pugi::xml_node g : groups)
        for (const pugi::xml_node m : g.children())
            if (m.first_child().type() == pugi::node_pcdata)
                chars += std::string(m.child_value()).size();
    return chars;
}

template <class Layout>
void BM_PlainPugixmlParseAndRead(benchmark::State& state)
{
    const std::string& text = Text<Layout>(state);
    for (auto _ : state) {
        pugi::xml_document dom;
        dom.load_buffer(text.data(), text.size());
        std::size_t chars = 0;
        for (const pugi::xml_node det : dom.child("nfeProc").child("NFe").child("infNFe").children("det"))
            chars += ReadItemPlain<Layout>(det);
        benchmark::DoNotOptimize(chars);
    }
    Throughput<Layout>(state);
}
NE_BENCH(BM_PlainPugixmlParseAndRead);

template <class Layout>
void BM_BindAndReadEveryItem(benchmark::State& state)
{
    for (auto _ : state) {
        ne::xml::Document doc(Text<Layout>(state));
        std::size_t chars = 0;
        for (const auto& det : Layout::Bind(doc).NFe().infNFe().det())
            chars += ReadItem<Layout>(det);
        benchmark::DoNotOptimize(chars);
        if (doc.DOMChanged())
            state.SkipWithError("a member the document lacks was read");
    }
    Throughput<Layout>(state);
}
NE_BENCH(BM_BindAndReadEveryItem);

// The importers' way: count, then item by index from the root for each item,
// reading `extra` of each item beside its members.
template <class Layout, class Extra>
void ReadByIndex(benchmark::State& state, Extra extra, bool createsMembers)
{
    for (auto _ : state) {
        ne::xml::Document doc(Text<Layout>(state));
        const auto root = Layout::Bind(doc);
        std::size_t chars = 0;
        for (int i = 0, n = root.NFe().infNFe().det().Count(); i < n; ++i) {
            const auto det = root.NFe().infNFe().det().Items(i);
            chars += ReadItem<Layout>(det) + extra(det);
        }
        benchmark::DoNotOptimize(chars);
        if (doc.DOMChanged() != createsMembers)
            state.SkipWithError("the read changed the document other than expected");
    }
    Throughput<Layout>(state);
}

template <class Layout>
void BM_BindAndReadByIndex(benchmark::State& state)
{
    ReadByIndex<Layout>(state, [](const auto&) { return std::size_t{0}; }, false);
}
NE_BENCH(BM_BindAndReadByIndex);

template <class Layout>
void BM_ByIndexCountingItemLists(benchmark::State& state)
{
    ReadByIndex<Layout>(state, [](const auto& det) { return CountItemLists<Layout>(det); }, false);
}
NE_BENCH(BM_ByIndexCountingItemLists);

template <class Layout>
void BM_ByIndexReadingAbsentMember(benchmark::State& state)
{
    ReadByIndex<Layout>(state, [](const auto& det) { return ReadAbsentMember(det); }, true);
}
NE_BENCH(BM_ByIndexReadingAbsentMember);

// Prints the usual table, then the ratio of each run to the plain parse of
// the same document and of each read by index to the iterated read.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With --benchmark_repetitions the fastest run stands for the benchmark.
        for (const Run& run : runs) {
            const std::string key = run.run_name.function_name + "/" + run.run_name.args;
            if (run.run_type == Run::RT_Iteration && !fastest_.count(key)) {
                times_[key] = run.GetAdjustedCPUTime();
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
                times_[key] = run.GetAdjustedCPUTime();
                fastest_.insert(key);
            }
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const int items : kItemCounts)
            std::printf("documents of %d items: 4.00 %zu bytes, 3.10 %zu bytes\n", items,
                        DocumentOf<NFe400>(items).size(), DocumentOf<NFe310>(items).size());
        for (const auto& [name, time] : times_) {
            // "BM_...<NFe310>/990": the layout and the item count follow the name.
            const std::size_t document = name.find('<');
            if (document == std::string::npos)
                continue;
            const std::string base = name.substr(0, document);
            Ratio(name, time, "BM_PlainPugixmlParse" + name.substr(document), "plain parse");
            if (base.rfind("BM_ByIndex", 0) == 0 || base == "BM_BindAndReadByIndex")
                Ratio(name, time, "BM_BindAndReadEveryItem" + name.substr(document), "iterated read");
        }
    }

private:
    void Ratio(const std::string& name, double time, const std::string& reference, const char* what) const
    {
        const auto found = times_.find(reference);
        if (found != times_.end() && found->first != name)
            std::printf("%s / %s (CPU time): %.2f\n", name.c_str(), what, time / found->second);
    }

    std::map<std::string, double> times_;
    std::set<std::string> fastest_;
};

} // namespace

int main(int argc, char** argv)
{
    // Keep freed memory in the process between iterations: otherwise every
    // iteration of either side pays fresh page faults for its DOM, which
    // measures the kernel rather than parsing and binding.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
