// Binding an NF-e of 1 000 items and reading every product and tax member
// of every item, against plain pugixml parsing of the same bytes, for the
// current layout 4.00 and the earlier 3.10. The closing lines give the ratio
// binding+read / plain parse of each layout's document.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include <pugixml.hpp>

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

template <class Layout>
const std::string& Document1000()
{
    static const std::string text = [] {
        const std::string version = Layout::kVersion;
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"" + version + "\">\n  <NFe>\n"
                        "    <infNFe versao=\"" + version + "\" Id=\"NFe35240112345678000195550010000012341000012345\">\n"
                        "      <ide><cUF>35</cUF><nNF>1234</nNF><dhEmi>2024-01-15T08:30:00-03:00</dhEmi></ide>\n"
                        "      <emit><CNPJ>12345678000195</CNPJ><xNome>Frigorifico Exemplo</xNome></emit>\n"
                        "      <dest><CNPJ>98765432000198</CNPJ><xNome>Cliente Exemplo</xNome></dest>\n";
        for (int n = 1; n <= 1000; ++n)
            s += Item<Layout>(n);
        s += "      <total><ICMSTot><vNF>4072480.00</vNF></ICMSTot></total>\n    </infNFe>\n  </NFe>\n</nfeProc>\n";
        return s;
    }();
    return text;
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

template <class Layout>
void Throughput(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Document1000<Layout>().size()));
}

template <class Layout>
void BM_PlainPugixmlParse(benchmark::State& state)
{
    const std::string& text = Document1000<Layout>();
    for (auto _ : state) {
        pugi::xml_document dom;
        benchmark::DoNotOptimize(dom.load_buffer(text.data(), text.size()));
    }
    Throughput<Layout>(state);
}
BENCHMARK_TEMPLATE(BM_PlainPugixmlParse, NFe400)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PlainPugixmlParse, NFe310)->Unit(benchmark::kMillisecond);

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
    const std::string& text = Document1000<Layout>();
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
BENCHMARK_TEMPLATE(BM_PlainPugixmlParseAndRead, NFe400)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PlainPugixmlParseAndRead, NFe310)->Unit(benchmark::kMillisecond);

template <class Layout>
void BM_BindAndReadEveryItem(benchmark::State& state)
{
    for (auto _ : state) {
        ne::xml::Document doc(Document1000<Layout>());
        std::size_t chars = 0;
        for (const auto& det : Layout::Bind(doc).NFe().infNFe().det())
            chars += ReadItem<Layout>(det);
        benchmark::DoNotOptimize(chars);
        if (doc.DOMChanged())
            state.SkipWithError("a member the document lacks was read");
    }
    Throughput<Layout>(state);
}
BENCHMARK_TEMPLATE(BM_BindAndReadEveryItem, NFe400)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BindAndReadEveryItem, NFe310)->Unit(benchmark::kMillisecond);

// The importers' way: count, then item by index from the root for each item.
template <class Layout>
void BM_BindAndReadByIndex(benchmark::State& state)
{
    for (auto _ : state) {
        ne::xml::Document doc(Document1000<Layout>());
        const auto root = Layout::Bind(doc);
        std::size_t chars = 0;
        for (int i = 0, n = root.NFe().infNFe().det().Count(); i < n; ++i)
            chars += ReadItem<Layout>(root.NFe().infNFe().det().Items(i));
        benchmark::DoNotOptimize(chars);
        if (doc.DOMChanged())
            state.SkipWithError("a member the document lacks was read");
    }
    Throughput<Layout>(state);
}
BENCHMARK_TEMPLATE(BM_BindAndReadByIndex, NFe400)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BindAndReadByIndex, NFe310)->Unit(benchmark::kMillisecond);

// Prints the usual table, then the ratio of each run to the plain parse of
// the same layout's document.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With --benchmark_repetitions the median stands for the benchmark.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !medians_.count(run.run_name.function_name))
                times_[run.run_name.function_name] = run.GetAdjustedCPUTime();
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times_[run.run_name.function_name] = run.GetAdjustedCPUTime();
                medians_.insert(run.run_name.function_name);
            }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("documents: 4.00 %zu bytes, 3.10 %zu bytes, 1000 items each\n", Document1000<NFe400>().size(),
                    Document1000<NFe310>().size());
        for (const auto& [name, time] : times_) {
            // "BM_...<NFe310>": the layout is the template argument.
            const std::size_t layout = name.find('<');
            if (layout == std::string::npos)
                continue;
            const auto plain = times_.find("BM_PlainPugixmlParse" + name.substr(layout));
            if (plain != times_.end() && plain->first != name)
                std::printf("%s / plain parse (CPU time): %.2f\n", name.c_str(), time / plain->second);
        }
    }

private:
    std::map<std::string, double> times_;
    std::set<std::string> medians_;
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
