// Reading a synthetic NF-e 4.00 of 990 items, each with its IBS/CBS group,
// once into the import's neutral document (header, items, tax readers,
// billing and the reform groups flattened), beside a plain pugixml parse of
// the same bytes and beside the rebuild the reform groups would cost if they
// were parsed and flattened again for every item. The closing lines give each
// as a multiple of the plain parse.
//
// Then the import form's load of the same document on the stand-in database
// (NE_TEST_BACKEND): bound, header, supplier and payables loaded, and every
// item's reform fields taken from the groups flattened once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include <pugixml.hpp>

#include "xml_import/documento_importado.h"
#include "xml_import/nota_entrada_de_para_v3.h"

#include "platform/data/database.h"
#include "platform/data/memtable.h"
#include "platform/data/params.h"
#include "platform/ui/application.h"
#include "platform/ui/prompts.h"
#include "support/stand_in_db.h"

#include <QDate>

#include <memory>

namespace {

std::string Item(int n)
{
    const std::string i = std::to_string(n);
    return "<det nItem=\"" + i + "\"><prod><cProd>MAT-" + i + "</cProd><xProd>Corte bovino " + i +
           "</xProd><CFOP>5101</CFOP><uCom>KG</uCom><qCom>10.0000</qCom><vUnCom>25.50</vUnCom><vProd>255.00</vProd>"
           "</prod><imposto><ICMS><ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>255.00</vBC>"
           "<pICMS>12.00</pICMS><vICMS>30.60</vICMS><modBCST>4</modBCST><vBCST>300.00</vBCST><pICMSST>12.00</pICMSST>"
           "<vICMSST>5.40</vICMSST></ICMS10></ICMS><IPI><cEnq>999</cEnq><IPINT><CST>51</CST></IPINT></IPI>"
           "<PIS><PISAliq><CST>01</CST><vBC>255.00</vBC><pPIS>1.65</pPIS><vPIS>4.21</vPIS></PISAliq></PIS>"
           "<COFINS><COFINSAliq><CST>01</CST><vBC>255.00</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>19.38</vCOFINS>"
           "</COFINSAliq></COFINS><IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><gIBSCBS><vBC>255.00</vBC>"
           "<gIBSUF><pIBSUF>0.10</pIBSUF><gDif><pDif>0</pDif><vDif>0</vDif></gDif><vIBSUF>0.26</vIBSUF></gIBSUF>"
           "<gIBSMun><pIBSMun>0</pIBSMun><vIBSMun>0</vIBSMun></gIBSMun><gCBS><pCBS>0.90</pCBS><vCBS>2.30</vCBS>"
           "</gCBS></gIBSCBS></IBSCBS></imposto></det>";
}

const std::string& Documento990()
{
    static const std::string texto = [] {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
                          "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe versao=\"4.00\" "
                          "Id=\"NFe42240112345678000195550010000012341000012345\"><ide><mod>55</mod><serie>1</serie>"
                          "<nNF>1234</nNF><dhEmi>2026-01-10T10:00:00-03:00</dhEmi></ide><emit><CNPJ>12345678000195"
                          "</CNPJ></emit><dest><CNPJ>11222333000181</CNPJ></dest>";
        for (int i = 1; i <= 990; ++i)
            xml += Item(i);
        xml += "<total><ICMSTot><vProd>252450.00</vProd><vNF>252450.00</vNF></ICMSTot><IBSCBSTot><vBCIBSCBS>252450.00"
               "</vBCIBSCBS><gIBS><vIBS>257.40</vIBS></gIBS><gCBS><vCBS>2277.00</vCBS></gCBS></IBSCBSTot></total>"
               "<cobr><dup><nDup>001</nDup><dVenc>2026-02-10</dVenc><vDup>252450.00</vDup></dup></cobr>"
               "</infNFe></NFe></nfeProc>";
        return xml;
    }();
    return texto;
}

void Anota(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * 990); }

void BM_PugixmlParse(benchmark::State& state)
{
    const std::string& texto = Documento990();
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(texto.data(), texto.size()));
    }
    Anota(state);
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);

void BM_LeituraUnica(benchmark::State& state)
{
    const std::string& texto = Documento990();
    for (auto _ : state) {
        ne::xml::Document documento(texto);
        const ne::xml_import::DocumentoImportado lido =
            ne::xml_import::LeDocumento(documento, ne::xml_import::TipoDocumento::NFe);
        benchmark::DoNotOptimize(lido.ibsCbsItens.linhas.size());
    }
    Anota(state);
}
BENCHMARK(BM_LeituraUnica)->Unit(benchmark::kMillisecond);

// The reform groups parsed and flattened again for every item's step.
void BM_RefeitoPorItem(benchmark::State& state)
{
    const std::string& texto = Documento990();
    for (auto _ : state) {
        for (int item = 0; item < 990; ++item) {
            ne::xml::Document copia(texto);
            const ne::xml_import::DocumentoImportado lido =
                ne::xml_import::LeDocumento(copia, ne::xml_import::TipoDocumento::NFe);
            benchmark::DoNotOptimize(lido.ibsCbsItens.Valor(std::size_t(item), "gIBSCBS_gCBS_vCBS"));
        }
    }
    Anota(state);
}
BENCHMARK(BM_RefeitoPorItem)->Unit(benchmark::kMillisecond)->Iterations(1);

// The stand-in with the document's emitter as a supplier and the reform in force.
ne::test::StandInDb& Banco()
{
    static std::unique_ptr<ne::test::StandInDb> slot;
    if (slot)
        return *slot;
    slot = std::make_unique<ne::test::StandInDb>();
    slot->Conn().Session().company = 1;
    ne::data::Database& db = slot->Db();
    ne::data::Params p;
    p.CreateParam(ne::data::ftDateTime, QStringLiteral("INICIO")).SetAsDateTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    db.ExecSQL(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_REFORMA_TRIBUTARIA = :INICIO, "
                              "INICIO_VIGOR_REF_TRIBUTARIA = :INICIO"),
               p);
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, "
                              "SIMPLES_NACIONAL, CPF_CNPJ, UF) VALUES (9901, 9901, 'Frigorífico de Ensaio', 'J', 1, 0, "
                              "'12345678000195', 'SC')"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE, "
                              "SITUACAO) VALUES (9901, 'Frigorífico de Ensaio', '12345678000195', 'SC', 9901, 'A')"));
    return *slot;
}

void BM_CargaDoFormulario(benchmark::State& state)
{
    Banco();
    const std::string& texto = Documento990();
    ne::ui::UnattendedPrompts semNinguem;
    for (auto _ : state) {
        ne::xml_import::TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo form(nullptr, &semNinguem);
        form.CodigoEmpresa = 1;
        form.nEspecie = QStringLiteral("NFE");
        form.DefineXML(texto);
        form.ExecutaWS(QStringLiteral("NFE"));
        form.CarregaDadosNotaFiscal();
        form.SeqCategoriaEntrada = 1;
        ne::data::MemTable& itens = *form.RxMemoryData;
        for (int item = 0; item < 990; ++item) {
            itens.Append();
            form.carregaIBSCBSItem(item);
            itens.Post();
        }
        benchmark::DoNotOptimize(itens.RecordCount());
    }
    Anota(state);
}
BENCHMARK(BM_CargaDoFormulario)->Unit(benchmark::kMillisecond)->Iterations(3);

class Relatorio : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            tempos_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double base = tempos_["BM_PugixmlParse"];
        if (base <= 0)
            return;
        for (const auto& [nome, tempo] : tempos_)
            std::printf("%-28s %8.1fx the plain parse\n", nome.c_str(), tempo / base);
    }

private:
    std::map<std::string, double> tempos_;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ne::ui::App();
    benchmark::Initialize(&argc, argv);
    Relatorio relatorio;
    benchmark::RunSpecifiedBenchmarks(&relatorio);
    benchmark::Shutdown();
    return 0;
}
