// The TX2 of a 50-note lot of 30-item NF-e built from the database (the lot
// head and each note's header, billing, references, remarks, items,
// payments and e-mail lines) beside a plain SELECT of the same rows of the
// note views and of the items, on the backend NE_TEST_BACKEND names. The
// closing line gives the ratio.
#include <benchmark/benchmark.h>

#include "../ratios.h"

#include "edoc/nfe/tx2_nfe.h"
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/prompts.h"
#include "support/stand_in_db.h"

#include <QCoreApplication>

#include <memory>
#include <stdexcept>

namespace {

// 50 notes of 30 items make 1500 item rows. The "50x30" in the benchmark names is fixed text and
// does not follow these constants.
constexpr int kNotas = 50;
constexpr int kItens = 30;
// The notes take the consecutive keys 9100001 to 9100050; both benchmarks walk them by adding n to
// this value, so the range must have no gaps.
constexpr int kPrimeiraNota = 9100001;

// The stand-in with the lot: copies of the card sale 9000501 with 30 items
// each, keys of their own.
ne::test::StandInDb& Banco()
{
    static std::unique_ptr<ne::test::StandInDb> banco = [] {
        auto b = std::make_unique<ne::test::StandInDb>();
        ne::data::Database& db = b->Db();
        // One transaction covers the whole lot, so the rows of all 50 notes become visible
        // together at the commit.
        db.StartTransaction();
        for (int n = 0; n < kNotas; ++n) {
            ne::data::Params p;
            p.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(kPrimeiraNota + n);
            // Numbers 96001 to 96050. The value fills NUMERO_DOCUMENTO and is also written into
            // the access key, so that the two agree.
            p.CreateParam(ne::data::ftFloat, QStringLiteral("NUMERO")).SetAsFloat(96001 + n);
            // The copy keeps the source note's columns except its key, number, state, issue form
            // and access key. In the access key, characters 26 to 34 are replaced by the number
            // padded to nine digits: 96001 goes in as 000096001, and the length stays the same.
            db.ExecSQL(QStringLiteral(
                           "INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, "
                           "FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, FINALIDADE_EMISSAO, NATUREZA_OPERACAO, "
                           "DESTINO_OPERACAO, CONSUMIDOR_FINAL, ID_ENTIDADE_DEST, NOME_DEST, ORIGEM, "
                           "ID_MODELO_DOCUMENTO_EFD, DATA_EMISSAO, DATA_CRIACAO, BASE_ICMS, VALOR_ICMS, "
                           "VALOR_PRODUTOS, VALOR_TOTAL, SEQUENCIAL_TRANSPORTADORA, MODALIDADE_FRETE, "
                           "INFORMACOES_COMPLEMENTARES, OBS_CONT, CHAVE_ACESSO) "
                           "SELECT :ID, CODIGO_EMPRESA, EMITENTE, 'D', 1, :NUMERO, SERIE, TIPO_DOCUMENTO, FINALIDADE_EMISSAO, "
                           "NATUREZA_OPERACAO, DESTINO_OPERACAO, CONSUMIDOR_FINAL, ID_ENTIDADE_DEST, NOME_DEST, "
                           "ORIGEM, ID_MODELO_DOCUMENTO_EFD, DATA_EMISSAO, DATA_CRIACAO, BASE_ICMS, VALOR_ICMS, "
                           "VALOR_PRODUTOS, VALOR_TOTAL, SEQUENCIAL_TRANSPORTADORA, MODALIDADE_FRETE, "
                           "INFORMACOES_COMPLEMENTARES, OBS_CONT, SUBSTR(CHAVE_ACESSO, 1, 25) || "
                           "LPAD(TO_CHAR(:NUMERO), 9, '0') || SUBSTR(CHAVE_ACESSO, 35) "
                           "FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 9000501"),
                       p);
            // The billing rows are copied under the new note's key. The parameter set is the one
            // used above, though this statement names only :ID.
            db.ExecSQL(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL_DUPLICATA (ID_NOTA_FISCAL, NUMERO, "
                                      "DATA_VENCIMENTO, VALOR) SELECT :ID, NUMERO, DATA_VENCIMENTO, VALOR "
                                      "FROM VORNA_NFE.NOTA_FISCAL_DUPLICATA WHERE ID_NOTA_FISCAL = 9000501"),
                       p);
            for (int i = 1; i <= kItens; ++i) {
                ne::data::Params item;
                // The item key is the note's key times 100 plus the position: the first item of
                // the first note is 910000101 and its last 910000130. With more than 100 items per
                // note, these keys would run into those of the next note.
                item.CreateParam(ne::data::ftFloat, QStringLiteral("ITEM")).SetAsFloat((kPrimeiraNota + n) * 100.0 + i);
                item.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(kPrimeiraNota + n);
                // All 30 items are copies of the single source item 90005011, differing only in
                // their own key and their note's.
                db.ExecSQL(QStringLiteral("INSERT INTO VORNA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, "
                                          "CODIGO_PRODUTO, DESCRICAO, UNIDADE_MEDIDA, QUANTIDADE, VALOR_UNITARIO, "
                                          "VALOR_TOTAL, CST_ICMS) SELECT :ITEM, :ID, CODIGO_PRODUTO, DESCRICAO, "
                                          "UNIDADE_MEDIDA, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CST_ICMS "
                                          "FROM VORNA_NFE.ITEM_NOTA WHERE ID_ITEM_NOTA = 90005011"),
                           item);
            }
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

void BM_Tx2Lote(benchmark::State& state)
{
    Banco();
    // Declared outside the loop so that it outlives each log built on it.
    ne::ui::UnattendedPrompts semNinguem;
    qint64 linhas = 0;
    for (auto _ : state) {
        // A new log for each lot, so that nothing logged in one pass is carried into the next.
        ne::ui::RoadLog log(semNinguem);
        // The lot head opens the list and the notes follow in key order. Starting a new list here
        // keeps lote.size() to the lines of one lot.
        QStringList lote = ne::edoc::nfe::CabecalhoLoteNFe(1);
        for (int n = 0; n < kNotas; ++n) {
            ne::edoc::TNFe nota;
            nota.id_nota = kPrimeiraNota + n;
            ne::edoc::nfe::MontarTX2NFe(nota, {}, log);
            // Appends the note's lines one by one to the lot, while nota, which ends with this
            // pass, still exists.
            lote << *nota.NFe;
        }
        linhas += lote.size();
    }
    // Dividing the total by the passes gives the lines of one lot; this is a plain count, not a
    // rate.
    state.counters["lines"] = benchmark::Counter(double(linhas) / double(state.iterations()));
    // An item here is a note, not an item row. The plain SELECT counts the same way, so the two
    // rates can be compared directly.
    state.SetItemsProcessed(state.iterations() * kNotas);
}

// The same rows read as they are: each note's header, invoice and item rows.
void BM_SelectSimples(benchmark::State& state)
{
    ne::data::Database& db = Banco().Db();
    qint64 valores = 0;
    for (auto _ : state) {
        for (int n = 0; n < kNotas; ++n) {
            ne::data::Params p;
            p.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(kPrimeiraNota + n);
            // Three statements for each note make 150 for each pass, all bound to the same :ID.
            for (const char* sql : {"SELECT * FROM VORNA_NFE.VW_NFE2 WHERE ID_NOTA_FISCAL = :ID",
                                    "SELECT * FROM VORNA_NFE.VW_FATURA2 WHERE ID_NOTA_FISCAL = :ID",
                                    "SELECT * FROM VORNA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = :ID"})
                for (const std::vector<QVariant>& linha : db.SelectRows(QString::fromLatin1(sql), p))
                    valores += qint64(linha.size());
        }
    }
    // Uses the count of values read, so that the compiler cannot drop the work that produced it.
    benchmark::DoNotOptimize(valores);
    state.SetItemsProcessed(state.iterations() * kNotas);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Seeds the database through Banco() before anything is timed, and gives names such as
    // Tx2Lote50x30/sqlite.
    const std::string sufixo = "/" + Backend();
    benchmark::RegisterBenchmark(("Tx2Lote50x30" + sufixo).c_str(), BM_Tx2Lote)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("SelectSimples50x30" + sufixo).c_str(), BM_SelectSimples)
        ->Unit(benchmark::kMillisecond);
    // The pair is named without the backend suffix added above.
    ne::bench::RatioReport report({{"Tx2Lote50x30", "SelectSimples50x30", 0}});
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return 0;
}
