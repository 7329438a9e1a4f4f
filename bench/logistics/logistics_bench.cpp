// The Ravex send of a load list of 40 invoices of 25 items (about 1 100
// exchanges) through the trip form (lookup, request, log row, id and
// pointer updates) against the loopback Ravex fake, beside a bare
// QNetworkAccessManager loop posting the same bodies to the same fake, on
// the backend NE_TEST_BACKEND names. Items are exchanges; the ratio of the
// two figures is the frame's cost.
#include "fakes/loopback_service.h"
#include "fakes/monitoramento_fake.h"
#include "fakes/test_pki.h"
#include "logistics/monitoramento_viagens.h"
#include "support/stand_in_db.h"

#include "platform/data/params.h"
#include "platform/ui/application.h"

#include <QApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>

#include <benchmark/benchmark.h>

using namespace ne;

namespace {

constexpr int kNotas = 40;
constexpr int kItens = 25;
constexpr double kRomaneio = 7901;

struct Mundo {
    Mundo()
    {
        qputenv("NE_INTEGRACAO_CA_BUNDLE", test::TestPki::Get().caPem.toUtf8());
        const auto exec = [&](const QString& sql, const QVariantMap& valores = {}) {
            data::Params p;
            for (auto it = valores.begin(); it != valores.end(); ++it)
                p.CreateParam(data::ftUnknown, it.key()).SetValue(it.value());
            db.Db().ExecSQL(sql, p);
        };
        exec(QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_API SET URL = :u, USUARIO = 'x', SENHA = 'bench' WHERE ID_INTEGRACAO_API = 543"),
             {{QStringLiteral("u"), fake->service.BaseUrl().toString()}});
        exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'X' WHERE CODIGO_EMPRESA = 1"));
        exec(QStringLiteral("INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA, CODIGO_EMPRESA, CODIGO_VEICULO, SITUACAO, KM_FINAL) "
                            "VALUES (:r, SYSDATE, 1, 541, 'A', 500)"),
             {{QStringLiteral("r"), kRomaneio}});
        db.Db().StartTransaction();
        for (int n = 1; n <= kNotas; ++n) {
            const int chave = 790000 + n;
            exec(QStringLiteral("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_PEDIDO, "
                                "SEQUENCIAL_ROMANEIO, SITUACAO, ORDEM_CARREGAMENTO) VALUES (:k, 1, 7101, SYSDATE, :r, 'F', :n)"),
                 {{QStringLiteral("k"), chave}, {QStringLiteral("r"), kRomaneio}, {QStringLiteral("n"), n}});
            exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, ESPECIE, "
                                "CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO, SITUACAO, DATA_EMISSAO, SEQUENCIAL_PEDIDO, VALOR_TOTAL, PESO_BRUTO, "
                                "PESO_LIQUIDO, QUANTIDADE_VOLUMES, ID_NOTA_FISCAL) VALUES (:k, 1, :k, '1', 'NFE', 7101, :r, 'A', SYSDATE, "
                                ":k, 1234.5, 800.25, 790, 25, :k)"),
                 {{QStringLiteral("k"), chave}, {QStringLiteral("r"), kRomaneio}});
            exec(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, SITUACAO, NUMERO_DOCUMENTO, SERIE) "
                                "VALUES (:k, 1, 'A', :k, '1')"),
                 {{QStringLiteral("k"), chave}});
            for (int i = 1; i <= kItens; ++i)
                exec(QStringLiteral("INSERT INTO VORNA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, SEQUENCIAL_NOTA_SAIDA, CODIGO_PRODUTO, "
                                    "DESCRICAO, UNIDADE_MEDIDA, VALOR_UNITARIO, QUANTIDADE, QUANTIDADE_VOLUMES) VALUES "
                                    "(:i, :k, :k, '3001-5', 'CORTE BOVINO', 'KG', 25.9, 32.01, 1)"),
                     {{QStringLiteral("i"), chave * 100 + i}, {QStringLiteral("k"), chave}});
        }
        db.Db().Commit();
    }
    // Every published id cleared, so that a send publishes everything again;
    // the log rows and the fake's record of the last send go too, so that a
    // long run holds no more than one send's.
    void Limpa()
    {
        fake->service.ClearRequests();
        db.Db().ExecSQL(QStringLiteral("DELETE FROM VORNA_MAT.INTEGRACAO_LOG"));
        data::Params p;
        p.CreateParam(data::ftUnknown, QStringLiteral("r")).SetValue(kRomaneio);
        db.Db().ExecSQL(QStringLiteral("UPDATE VORNA_VEN.ROMANEIO SET ID_VIAGEM_MONITORAMENTO = NULL WHERE SEQUENCIAL_ROMANEIO = :r"), p);
        db.Db().ExecSQL(QStringLiteral("UPDATE VORNA_VEN.PEDIDO SET ID_ENTREGA_MONITORAMENTO = NULL WHERE SEQUENCIAL_ROMANEIO = :r"), p);
        db.Db().ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET ID_INTEGRACAO_MONITORAMENTO = NULL"));
        db.Db().ExecSQL(QStringLiteral("UPDATE VORNA_NFE.ITEM_NOTA SET ID_INTEGRACAO_MONITORAMENTO = NULL"));
    }
    ui::Application& app = ui::App();
    test::StandInDb db;
    std::unique_ptr<test::RavexFake> fake = std::make_unique<test::RavexFake>();
};

Mundo& TheWorld()
{
    static Mundo mundo;
    return mundo;
}

// One send of the load list through the form; its last progress line.
QString EnviaPeloFormulario()
{
    logistics::TF_IntegracaoMonitoramentoViagens form;
    form.vCodigoEmpresa = 1;
    form.vSequencialRomaneio = kRomaneio;
    form.FormShow();
    form.btn_EnviaClick();
    return form.memoRetorno->Lines().last();
}

void BM_EnvioRavexPeloFormulario(benchmark::State& state)
{
    Mundo& mundo = TheWorld();
    long long trocas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        mundo.Limpa();
        state.ResumeTiming();
        const QString fim = EnviaPeloFormulario();
        if (fim != u"Notas Fiscal Concluída")
            state.SkipWithError(fim.toStdString().c_str());
        trocas += mundo.fake->service.Requests().size();
    }
    state.SetItemsProcessed(trocas);
    state.counters["trocas_por_envio"] = double(trocas) / double(state.iterations());
}
BENCHMARK(BM_EnvioRavexPeloFormulario)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same exchanges (method, address and body, as the form made them)
// through one bare manager, without lookups or log rows.
// `novoACadaTroca`: a manager (and so a TLS handshake) per exchange;
// otherwise one manager whose connection stays open, as the form's client
// keeps its own.
void TrocasSozinhas(benchmark::State& state, bool novoACadaTroca)
{
    Mundo& mundo = TheWorld();
    if (mundo.fake->service.Requests().isEmpty()) {
        mundo.Limpa();
        EnviaPeloFormulario();
    }
    const QList<test::ReceivedRequest> trocas = mundo.fake->service.Requests();
    auto manager = std::make_unique<QNetworkAccessManager>();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(test::TestPki::Get().caPem, QSsl::Pem));
    const QUrl base = mundo.fake->service.BaseUrl();
    long long feitas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        mundo.fake->service.ClearRequests();
        state.ResumeTiming();
        for (const test::ReceivedRequest& r : trocas) {
            QUrl url = base;
            url.setPath(r.path);
            url.setQuery(r.query);
            QNetworkRequest pedido(url);
            pedido.setSslConfiguration(tls);
            pedido.setRawHeader("Content-Type", r.headers.value("content-type", "application/json"));
            pedido.setRawHeader("Authorization", "Bearer " + mundo.fake->token.toUtf8());
            if (novoACadaTroca)
                manager = std::make_unique<QNetworkAccessManager>();
            QNetworkReply* resposta = r.method == "GET" ? manager->get(pedido)
                                                        : manager->sendCustomRequest(pedido, r.method, r.body);
            QEventLoop loop;
            QObject::connect(resposta, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            if (!resposta->isFinished())
                loop.exec();
            delete resposta;
            ++feitas;
        }
    }
    state.SetItemsProcessed(feitas);
}
void BM_MesmasTrocasSozinhas(benchmark::State& state)
{
    TrocasSozinhas(state, false);
}
BENCHMARK(BM_MesmasTrocasSozinhas)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_MesmasTrocasComNovaConexao(benchmark::State& state)
{
    TrocasSozinhas(state, true);
}
BENCHMARK(BM_MesmasTrocasComNovaConexao)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
