// The NF-e text of 200 incoming invoices of 30 items each (copies of the
// demo's purchase of supplies 9751), written to the emitter's file, beside a
// plain loop that runs the same header and item statements and joins each
// row's columns with "|", on the backend NE_TEST_BACKEND names. Records per
// second are counted; the closing line gives the ratio.
#include <benchmark/benchmark.h>

#include "../ratios.h"

#include "core/u_vorna_db.h"
#include "edoc/nfe_texto/fontes_entrada_suprimento.h"
#include "edoc/nfe_texto/tf_nfe.h"
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/application.h"
#include "platform/ui/prompts.h"
#include "support/stand_in_db.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// Two benchmarks work on one database that Banco() fills once and keeps until the program ends.
// BM_TextoNFe hands the invoice keys to the emitter, then reads its file back to count the
// records; BM_JuncaoSimples hands the same keys to the header and item statements and joins the
// rows in memory. Chaves() gives both the same keys, so their records per second can be set side
// by side. main adds the backend to both names and gives the pair to the ratio report.
constexpr int kNotas = 200;
constexpr int kItens = 30;
// The invoice keys run from 97530001 to 97530200. They are doubles because they travel as ftFloat
// parameters, and whole numbers of this size are held exactly.
constexpr double kPrimeiraNota = 97530001;

ne::data::Params Parametro(const char* nome, double valor)
{
    ne::data::Params p;
    p.CreateParam(ne::data::ftFloat, QString::fromLatin1(nome)).SetAsFloat(valor);
    return p;
}

// The folder must outlive the database that stores its path. Banco() calls this function while
// building its own static, so the folder is finished first and therefore destroyed last.
QTemporaryDir& Pasta()
{
    static QTemporaryDir pasta;
    return pasta;
}

// The stand-in with the invoices: copies of 9751 with 30 copies of its
// first item each, numbers of their own.
ne::test::StandInDb& Banco()
{
    // The lambda runs on the first call only; later calls return the same filled database. Whoever
    // calls first pays for all the inserts, so that call belongs outside a timed loop.
    static std::unique_ptr<ne::test::StandInDb> banco = [] {
        auto b = std::make_unique<ne::test::StandInDb>();
        ne::data::Database& db = b->Db();
        ne::data::Params empresa = Parametro("EMPRESA", 1);
        db.ExecSQL(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:EMPRESA); END;"), empresa);
        ne::data::Params pasta;
        pasta.CreateParam(ne::data::ftString, QStringLiteral("PASTA")).SetAsString(Pasta().path());
        db.ExecSQL(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET PASTA_DESTINO_NFE = :PASTA WHERE CODIGO_EMPRESA = 1"),
                   pasta);
        // One transaction holds all the inserts, 200 headers and 6,000 items, so they are
        // committed once and not row by row.
        db.StartTransaction();
        for (int n = 0; n < kNotas; ++n) {
            // Each copy gets its own key and its own number: n = 0 gives 97530001 and 80001, n =
            // 199 gives 97530200 and 80200. The remaining columns come from invoice 9751
            // unchanged.
            ne::data::Params p = Parametro("SEQ", kPrimeiraNota + n);
            p.CreateParam(ne::data::ftFloat, QStringLiteral("NUMERO")).SetAsFloat(80001 + n);
            db.ExecSQL(QStringLiteral(
                           "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, "
                           "CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, "
                           "DESPESAS_ACESSORIAS, VALOR_TOTAL, DESCONTOS, TOTAL_PRODUTOS, ORIGEM, VALOR_IPI, FRETE, "
                           "SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_CLIENTE, SEQUENCIAL_TRANSPORTADORA, "
                           "ESPECIE_VOLUMES, PESO_BRUTO, PESO_LIQUIDO, TIPO_FRETE, CODIGO_INDICE, "
                           "ID_MODELO_DOCUMENTO_EFD, OBSERVACOES, OBSERVACOES_ADICIONAIS) "
                           "SELECT :SEQ, CODIGO_FORNECEDOR, CODIGO_EMPRESA, :NUMERO, SERIE, ESPECIE, DATA_EMISSAO, "
                           "DATA_ENTRADA, DESPESAS_ACESSORIAS, VALOR_TOTAL, DESCONTOS, TOTAL_PRODUTOS, ORIGEM, "
                           "VALOR_IPI, FRETE, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_CLIENTE, "
                           "SEQUENCIAL_TRANSPORTADORA, ESPECIE_VOLUMES, PESO_BRUTO, PESO_LIQUIDO, TIPO_FRETE, "
                           "CODIGO_INDICE, ID_MODELO_DOCUMENTO_EFD, OBSERVACOES, OBSERVACOES_ADICIONAIS "
                           "FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9751"),
                       p);
            for (int i = 1; i <= kItens; ++i) {
                ne::data::Params item = Parametro("SEQ", kPrimeiraNota + n);
                // Multiplying the invoice key by 100 leaves two digits for the item: item 30 of
                // 97530001 becomes 9753000130. Keys stay distinct while kItens is below 100.
                item.CreateParam(ne::data::ftFloat, QStringLiteral("ITEM")).SetAsFloat((kPrimeiraNota + n) * 100 + i);
                // MIN picks a single source row, so each run of the statement adds one item
                // however many items 9751 has. The copies have other invoice keys and never change
                // which row is picked.
                db.ExecSQL(QStringLiteral(
                               "INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                               "CODIGO_MATERIAL, QUANTIDADE, QUANTIDADE_UND, UNIDADE_ENTRADA, VALOR_UNITARIO, "
                               "VALOR_TOTAL, SITUACAO_TRIBUTARIA_ICMS, BASE_CALCULO_ICMS, ALIQUOTA_ICMS_NFE, "
                               "VALOR_ICMS_NFE) SELECT :ITEM, :SEQ, CODIGO_MATERIAL, QUANTIDADE, QUANTIDADE_UND, "
                               "UNIDADE_ENTRADA, VALOR_UNITARIO, VALOR_TOTAL, SITUACAO_TRIBUTARIA_ICMS, "
                               "BASE_CALCULO_ICMS, ALIQUOTA_ICMS_NFE, VALOR_ICMS_NFE FROM VORNA_MAT.ITEM_ENTRADA "
                               "WHERE SEQUENCIAL_ITEM_ENTRADA = (SELECT MIN(SEQUENCIAL_ITEM_ENTRADA) "
                               "FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9751)"),
                           item);
            }
        }
        db.Commit();
        return b;
    }();
    return *banco;
}

std::vector<double> Chaves()
{
    std::vector<double> chaves;
    for (int n = 0; n < kNotas; ++n)
        chaves.push_back(kPrimeiraNota + n);
    return chaves;
}

std::string Backend()
{
    return Banco().IsPostgres() ? "postgres" : "sqlite";
}

void BM_TextoNFe(benchmark::State& state)
{
    // Called for its effect: the database is built here, before the timed loop starts.
    Banco();
    const std::vector<double> chaves = Chaves();
    qint64 registros = 0;
    for (auto _ : state) {
        // The prompts and the emitter are made anew in each iteration, so their construction is
        // part of the measured time.
        ne::ui::UnattendedPrompts semNinguem;
        ne::edoc::nfe_texto::TF_NFe nfe(nullptr, semNinguem);
        nfe.gerarNFe(chaves, kNotas, QStringLiteral("ES"), -1, 0);
        QFile arquivo(nfe.ArquivoGerado());
        if (!arquivo.open(QIODevice::ReadOnly))
            state.SkipWithError("no file written");
        // Records are counted by their carriage returns, the same mark the plain loop puts after
        // each row. Reading the file back and removing it are timed too.
        registros += arquivo.readAll().count('\r');
        arquivo.close();
        arquivo.remove();
    }
    // The sum covers all iterations, and kIsRate divides it by the elapsed time.
    state.counters["records/s"] = benchmark::Counter(double(registros), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * kNotas);
}

// The same statements' rows, each joined with "|".
void BM_JuncaoSimples(benchmark::State& state)
{
    ne::data::Database& db = Banco().Db();
    const std::vector<double> chaves = Chaves();
    qint64 registros = 0;
    for (auto _ : state) {
        // The header statement receives only the list number, 1; the keys themselves go in through
        // InsereClausulaIn. The list is cleared first so that one iteration's keys do not pile up
        // on those of the last.
        ne::core::LimpaClausulaIn(1);
        for (double chave : chaves)
            ne::core::InsereClausulaIn(1, chave);
        QString texto;
        for (const std::vector<QVariant>& linha :
             db.SelectRows(ne::edoc::nfe_texto::SqlCabecalhoEntradaSuprimento(), Parametro("CHAVE_LISTA", 1))) {
            // A "|" follows every value, the last one included, so a row of three columns ends as
            // a|b|c| before its carriage return.
            for (const QVariant& v : linha)
                texto += v.toString() + u'|';
            texto += u'\r';
            ++registros;
            // The first header column is the invoice key, and it selects that invoice's items. The
            // item statement therefore runs once per header row, and a change in the header's
            // column order would break this link.
            for (const std::vector<QVariant>& item :
                 db.SelectRows(ne::edoc::nfe_texto::SqlItensEntradaSuprimento(),
                               Parametro("SEQUENCIAL_NOTA", linha[0].toDouble()))) {
                for (const QVariant& v : item)
                    texto += v.toString() + u'|';
                texto += u'\r';
                ++registros;
            }
        }
        benchmark::DoNotOptimize(texto);
    }
    state.counters["records/s"] = benchmark::Counter(double(registros), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * kNotas);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform name when the application object is created, so this must come before
    // App(). A value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ne::ui::App();
    benchmark::Initialize(&argc, argv);
    // Backend() opens and fills the database here, before any benchmark runs. On SQLite the first
    // name becomes TextoNFe200x30/sqlite; the report below is given the part before the slash.
    const std::string sufixo = "/" + Backend();
    benchmark::RegisterBenchmark(("TextoNFe200x30" + sufixo).c_str(), BM_TextoNFe)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("JuncaoSimples200x30" + sufixo).c_str(), BM_JuncaoSimples)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    ne::bench::RatioReport report({{"TextoNFe200x30", "JuncaoSimples200x30", 0}});
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return 0;
}
