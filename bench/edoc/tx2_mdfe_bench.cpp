// The TX2 of a 1000-document cargo manifest (40 unloading municipalities of
// 25 NF-e each, five freight payments) built from the database, beside a
// plain loop over the same tables that writes each row's columns as
// "name=value" lines, on the backend NE_TEST_BACKEND names. The closing
// line gives the ratio; both report lines per second.
#include <benchmark/benchmark.h>

#include "../ratios.h"

#include "edoc/mdfe/tx2_mdfe.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "support/stand_in_db.h"

#include <QCoreApplication>

#include <memory>

namespace {

// The plain loop binds this as a float parameter and the build takes it as id_mdfe. The seeding
// SQL below spells the same number out, so a change here must be repeated in its DELETE and in
// both manifest INSERTs.
constexpr double kMdfe = 9000501;  // the demo's manifest 8561
constexpr int kMunicipios = 40;
// 40 municipalities times 25 gives the 1000 documents that both benchmark names state as fixed
// text.
constexpr int kDocumentosPorMunicipio = 25;
// The seeding loop starts at 1 and so adds four rows, keys 7951 to 7954; the fifth payment is one
// the manifest must already have.
constexpr int kPagamentos = 5;

ne::test::StandInDb& Banco()
{
    // The lambda runs on the first call only, so both benchmarks and Backend() share one seeded
    // database.
    static std::unique_ptr<ne::test::StandInDb> banco = [] {
        auto b = std::make_unique<ne::test::StandInDb>();
        ne::data::Database& db = b->Db();
        db.StartTransaction();
        // The manifest's own documents go first; otherwise they would be added to the 1000
        // inserted here.
        db.ExecSQL(QStringLiteral("DELETE FROM VORNA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE = 9000501"));
        // Incremented before use, so the keys run from 79000001 to 79001000.
        int documento = 79000000;
        for (int m = 0; m < kMunicipios; ++m) {
            ne::data::Params cidade;
            // Codes 4290000 to 4290039. The document rows below repeat the same sum, which is what
            // lets the join on the municipality find its city.
            cidade.CreateParam(ne::data::ftFloat, QStringLiteral("C")).SetAsFloat(4290000 + m);
            cidade.CreateParam(ne::data::ftString, QStringLiteral("N")).SetAsString(QStringLiteral("CIDADE %1").arg(m));
            db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.CIDADE (CODIGO_CIDADE, NOME, UF) VALUES (:C, :N, 'PR')"),
                       cidade);
            for (int d = 0; d < kDocumentosPorMunicipio; ++d) {
                ne::data::Params p;
                p.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(++documento);
                p.CreateParam(ne::data::ftFloat, QStringLiteral("C")).SetAsFloat(4290000 + m);
                // A prefix of 25 digits plus the document number padded to 19 gives a key of 44
                // digits, different for each document: 79000001 becomes eleven zeros followed by
                // 79000001.
                p.CreateParam(ne::data::ftString, QStringLiteral("K"))
                    .SetAsString(QStringLiteral("4226121122233300018155001%1").arg(documento, 19, 10, QLatin1Char('0')));
                db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, "
                                          "MODELO_TIPO, MUNICIPIO_DESCARREGAMENTO_ID, CHAVE_ACESSO) VALUES "
                                          "(:ID, 9000501, 3, :C, :K)"),
                           p);
            }
        }
        for (int i = 1; i < kPagamentos; ++i) {
            ne::data::Params p;
            p.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(7950 + i);
            db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.MDFE_PAGAMENTO_FRETE (ID_MDFE_PAGAMENTO_FRETE, ID_MDFE, "
                                      "ID_RESPONSAVEL_PAGAMENTO, VALOR_CONTRATO, TIPO_PAGAMENTO, CODIGO_BANCO, AGENCIA) "
                                      "VALUES (:ID, 9000501, 7901, 370, 0, '1', '3456')"),
                       p);
        }
        db.Commit();
        return b;
    }();
    return *banco;
}

std::string Backend()
{
    return Banco().IsPostgres() ? "postgres" : "sqlite";
}

void BM_Tx2MDFe(benchmark::State& state)
{
    // Called ahead of the loop so that building the database can never fall inside the timing.
    Banco();
    qint64 linhas = 0;
    for (auto _ : state) {
        // A new record for each pass, so that size() counts the lines of one build and not those
        // of earlier passes.
        ne::edoc::mdfe::TMDFe mdfe;
        mdfe.id_mdfe = kMdfe;
        ne::edoc::mdfe::montarTX2MDFe(mdfe, 1);
        linhas += mdfe.MDFe.size();
    }
    // The lines of all passes are summed first; kIsRate then divides the sum by the measured time.
    state.counters["lines/s"] = benchmark::Counter(double(linhas), benchmark::Counter::kIsRate);
}

// The rows of the same tables read and written as lines, with no record
// structure, formats or notes.
void BM_LinhasSimples(benchmark::State& state)
{
    ne::data::Database& db = Banco().Db();
    qint64 linhas = 0;
    for (auto _ : state) {
        ne::data::Params p;
        p.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(kMdfe);
        QStringList texto;
        // The four statements share the one :ID parameter. The second joins the city to each
        // document, so its rows carry the columns of both tables.
        for (const char* sql :
             {"SELECT * FROM VORNA_FIS.V_MDFE WHERE ID_MDFE = :ID",
              "SELECT * FROM VORNA_FIS.MDFE_DOCUMENTO D JOIN VORNA_FIN.CIDADE C ON C.CODIGO_CIDADE = "
              "D.MUNICIPIO_DESCARREGAMENTO_ID WHERE D.ID_MDFE = :ID ORDER BY C.CODIGO_CIDADE",
              "SELECT * FROM VORNA_FIS.MDFE_SEGURO WHERE ID_MDFE = :ID",
              "SELECT * FROM VORNA_FIS.MDFE_PAGAMENTO_FRETE WHERE ID_MDFE = :ID"})
            for (const std::vector<QVariant>& linha : db.SelectRows(QString::fromLatin1(sql), p)) {
                texto << QStringLiteral("incluir");
                // Null columns write nothing, so a row of ten columns with three nulls gives nine
                // lines: "incluir", seven values and "salvar".
                for (const QVariant& valor : linha)
                    if (!valor.isNull())
                        texto << QStringLiteral("campo=") + valor.toString();
                texto << QStringLiteral("salvar");
            }
        linhas += texto.size();
    }
    state.counters["lines/s"] = benchmark::Counter(double(linhas), benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The first call to Backend() seeds the database, before any benchmark runs. The backend is
    // known only at run time, hence registration here with names such as Tx2MDFe1000/sqlite.
    const std::string sufixo = "/" + Backend();
    benchmark::RegisterBenchmark(("Tx2MDFe1000" + sufixo).c_str(), BM_Tx2MDFe)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("LinhasSimples1000" + sufixo).c_str(), BM_LinhasSimples)
        ->Unit(benchmark::kMillisecond);
    // These are the registered names without the backend suffix; a rename has to be made in both
    // places.
    ne::bench::RatioReport report({{"Tx2MDFe1000", "LinhasSimples1000", 0}});
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return 0;
}
