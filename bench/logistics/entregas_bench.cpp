// The delivery-tracking trip of a load list of 40 deliveries × 5 invoices ×
// 50 items (10 000 items) built from the database and written as the SOAP
// request and the stored copy, beside the same four statements read into
// memory and written with plain pugixml, on the backend NE_TEST_BACKEND
// names. Items are the trip's items; the ratio of the two figures is the
// cost of the contract objects and the copy's rules.
#include "logistics/entregas/monitoramento_entregas.h"
#include "logistics/entregas/viagem_romaneio.h"
#include "support/stand_in_db.h"

#include "platform/data/database.h"
#include "platform/data/params.h"

#include <QCoreApplication>

#include <pugixml.hpp>

#include <benchmark/benchmark.h>

using namespace ne;

namespace {

// The product, 40 × 5 × 50 = 10 000, is the item count both benchmarks report per iteration. The
// key arithmetic in MundoEntregas bounds two of these: kNotas has to stay at 9 or below and kItens
// at 99 or below, or keys of neighbouring rows collide.
constexpr int kEntregas = 40;
constexpr int kNotas = 5;
constexpr int kItens = 50;
constexpr double kRomaneio = 7951;

// Fills the database once for both benchmarks. The db member is already constructed when the
// constructor body starts inserting.
struct MundoEntregas {
    MundoEntregas()
    {
        // QCoreApplication keeps a reference to argc and uses argv for its whole life, so both are
        // static like the application itself.
        static int argc = 1;
        static char nome[] = "entregas_bench";
        static char* argv[] = {nome, nullptr};
        static QCoreApplication app(argc, argv);
        // Binds each name once, even where a statement repeats it, as :l and :k do. Without a
        // second argument the statement runs with no parameters.
        const auto exec = [&](const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {}) {
            data::Params p;
            for (const auto& [n, v] : valores)
                p.CreateParam(data::ftUnknown, QString::fromLatin1(n)).SetValue(v);
            db.Db().ExecSQL(sql, p);
        };
        exec(QStringLiteral("INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, PLACA_VEICULO, "
                            "SEQUENCIAL_TRANSPORTADORA, CODIGO_MOTORISTA, ID_REGIAO_VENDA) VALUES (:r, 1, 'ABC1D23', 1, "
                            "7101, 1)"),
             {{"r", kRomaneio}});
        // The 10 440 inserts below share one transaction, so they are not committed row by row.
        db.Db().StartTransaction();
        for (int e = 1; e <= kEntregas; ++e) {
            const int local = 79500 + e;
            exec(QStringLiteral("INSERT INTO VORNA_FIN.LOCAL_ENTREGA (ID_LOCAL_ENTREGA, CODIGO_CLIENTE, ENDERECO, NUMERO, "
                                "BAIRRO, CIDADE, UF, CODIGO_LOCAL, REFE_LATITUDE, REFE_LONGITUDE) VALUES (:l, 7101, "
                                "'Rua das Entregas', :l, 'Centro', 'Blumenau', 'SC', :l, '-26.9194', '-49.0661')"),
                 {{"l", local}});
            for (int n = 1; n <= kNotas; ++n) {
                // Keys nest by decimal digits: delivery 1 gives local 79501, its invoice 1 gives
                // chave 795011, and item 1 of that gives 79501101. The largest, 79540550, still
                // fits an int.
                const int chave = local * 10 + n;
                exec(QStringLiteral("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                                    "SEQUENCIAL_ROMANEIO, ID_LOCAL_ENTREGA, CODIGO_REPRESENTANTE, ORDEM_CARREGAMENTO, "
                                    "DATA_ENTREGA) VALUES (:k, 1, 7101, :r, :l, 1, :e, SYSDATE)"),
                     {{"k", chave}, {"r", kRomaneio}, {"l", local}, {"e", e}});
                // Order and invoice are one to one and share the key :k.
                exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                                    "SERIE, SEQUENCIAL_ROMANEIO, SEQUENCIAL_PEDIDO, SITUACAO, VALOR_TOTAL, PESO_BRUTO, "
                                    "PESO_LIQUIDO) VALUES (:k, 1, :k, '1', :r, :k, 'I', 1234.56, 350.04, 340)"),
                     {{"k", chave}, {"r", kRomaneio}});
                for (int i = 1; i <= kItens; ++i)
                    exec(QStringLiteral("INSERT INTO VORNA_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_ITEM_SAIDA_PRODUTO, "
                                        "SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, VALOR_UNITARIO, "
                                        "CODIGO_UNIDADE_MEDIDA) VALUES (:i, :k, 521, 12, 18.75, 2.5, 'KG')"),
                         {{"i", chave * 100 + i}, {"k", chave}});
            }
        }
        db.Db().Commit();
    }
    test::StandInDb db;
};

// The first call builds the data, before the caller's timed loop starts. Later calls, including
// repeated runs of the same benchmark, reuse it instead of inserting the same keys again.
MundoEntregas& Mundo()
{
    static MundoEntregas mundo;
    return mundo;
}

void ComContrato(benchmark::State& state)
{
    MundoEntregas& m = Mundo();
    const logistics::sivira::ContratoSivira contrato("http://sivira.bench/");
    for (auto _ : state) {
        // A new object per iteration, so each load starts empty rather than adding to the previous
        // trip.
        net::soap::Object viagem = contrato.Novo(contrato.Viagem());
        logistics::entregas::CarregarViagemRomaneio(m.db.Db(), contrato, viagem, kRomaneio);
        const QByteArray pedido = net::soap::Envelope(viagem, {"Senha"});
        const QString copia = logistics::entregas::MontarEnvelopeXML(
            viagem, QStringLiteral("login"), logistics::entregas::TServico::ImportarViagem, false,
            QStringLiteral("http://sivira.bench/"));
        benchmark::DoNotOptimize(pedido.size() + copia.size());
    }
    state.SetItemsProcessed(state.iterations() * kEntregas * kNotas * kItens);
}

// Each row as one element per column under an element per row.
void Escreve(pugi::xml_node pai, const char* nome, const std::vector<QVariant>& linha)
{
    pugi::xml_node no = pai.append_child(nome);
    // A null column still gets its C element, with empty text, so rows of one statement keep the
    // same number of children.
    for (size_t c = 0; c < linha.size(); ++c)
        no.append_child("C").text().set(linha[c].toString().toUtf8().constData());
}

// Queries nest as the data does: one for the trip, one for the deliveries, one per delivery for
// invoices and one per invoice for items, 242 per iteration with the full load list.
void Simples(benchmark::State& state)
{
    MundoEntregas& m = Mundo();
    data::Database& db = m.db.Db();
    for (auto _ : state) {
        pugi::xml_document pedido, copia;
        // Each row is read once and written under both roots, standing for the request and the
        // stored copy.
        pugi::xml_node raizes[] = {pedido.append_child("Viagem"), copia.append_child("Viagem")};
        data::Params chave;
        chave.CreateParam(data::ftFloat, QStringLiteral("sequencial_romaneio")).SetValue(kRomaneio);
        const auto viagem = db.SelectRows(logistics::entregas::SqlViagem(), chave);
        // front() relies on the load list row inserted by MundoEntregas.
        for (auto& raiz : raizes)
            Escreve(raiz, "Dados", viagem.front());
        for (const auto& entrega : db.SelectRows(logistics::entregas::SqlEntregas(), chave)) {
            data::Params filtro;
            filtro.CreateParam(data::ftFloat, QStringLiteral("sequencial_romaneio")).SetValue(kRomaneio);
            // Columns are taken by position, so reordering the select list of SqlEntregas, or the
            // first column of SqlNotasFiscais below, would bind the wrong values without a compile
            // error.
            filtro.CreateParam(data::ftFloat, QStringLiteral("sequencial_local_entrega")).SetValue(entrega[10]);
            filtro.CreateParam(data::ftFloat, QStringLiteral("codigo_cliente")).SetValue(entrega[9]);
            for (auto& raiz : raizes)
                Escreve(raiz, "Entrega", entrega);
            for (const auto& nota : db.SelectRows(logistics::entregas::SqlNotasFiscais(), filtro)) {
                data::Params n;
                n.CreateParam(data::ftFloat, QStringLiteral("sequencial_nota_saida")).SetValue(nota[0]);
                const auto itens = db.SelectRows(logistics::entregas::SqlItens(), n);
                for (auto& raiz : raizes) {
                    // Invoices and items are appended flat under the root, beside their delivery,
                    // not inside it.
                    Escreve(raiz, "NotaFiscal", nota);
                    for (const auto& item : itens)
                        Escreve(raiz, "Item", item);
                }
            }
        }
        std::ostringstream a, b;
        pedido.save(a, "", pugi::format_raw);
        copia.save(b, "", pugi::format_raw);
        benchmark::DoNotOptimize(a.str().size() + b.str().size());
    }
    state.SetItemsProcessed(state.iterations() * kEntregas * kNotas * kItens);
}

// Wall-clock time also counts the wait for a database server working in another process, which
// this process's CPU time would leave out.
BENCHMARK(ComContrato)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(Simples)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
