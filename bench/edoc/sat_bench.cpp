// The point of sale's CF-e re-send at volume: ReenviarCFe of 100 coupons the
// SAT manager fake does not know yet (each asked for, sent, read back and
// printed), in coupons per second, beside a bare QNetworkAccessManager loop
// of the same requests per coupon, on the backend NE_TEST_BACKEND names.
#include "edoc/sat/roads_sat.h"

#include "fakes/manager_servidor_fake.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/prompts.h"
#include "support/stand_in_db.h"

#include <QApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <benchmark/benchmark.h>

using namespace ne;

namespace {

// Two benchmarks send the same 100 coupons to a SAT manager fake made anew for each iteration. The
// first fills a database and the fake through Ambiente and calls ReenviarCFe for each coupon; the
// second needs no database and makes four HTTP requests per coupon, one after the other. Both use
// the same ids, access keys and credentials, and both keep the setup out of the timing, so the
// difference in coupons per second is the work around the requests.
constexpr int kCupons = 100;
// Coupon ids run from 840001 to 840100; the same value is stored as the coupon number.
constexpr int kPrimeiro = 840001;
const QString kSenha = QStringLiteral("bench-sat");

QString Chave(int id)
{
    // The fixed part has 25 digits and the id is padded with zeros to 19, which makes the 44
    // digits of an access key: 840001 ends it as 0000000000000840001. Different ids give different
    // keys.
    return QStringLiteral("4226121122233300018159000%1").arg(id, 19, 10, QChar(u'0'));
}

// A SAT fake that will take the coupons, and a copy of demo coupon 8401 per id.
struct Ambiente {
    Ambiente()
        : sat(QStringLiteral("84848484000108"), QStringLiteral("LOJA_SAT"), QStringLiteral("caixa"), kSenha)
    {
        sat.ModoSat(true);
        data::Params p;
        p.CreateParam(data::ftString, QStringLiteral("PORTA")).SetAsString(sat.Porta());
        // Point of sale 8401 is given this fake's port. The coupons below belong to the same 8401,
        // and so does the road set up in the benchmark, so all three must change together.
        banco.Db().ExecSQL(QStringLiteral("UPDATE VORNA_PDV.PDV SET SAT_PORTA = :PORTA WHERE SEQUENCIAL_PDV = 8401"), p);
        for (int i = 0; i < kCupons; ++i) {
            data::Params c;
            // One parameter set serves the three inserts: the id is at once the key of the coupon,
            // of its single item and of its single payment.
            c.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(kPrimeiro + i);
            banco.Db().ExecSQL(
                QStringLiteral("INSERT INTO VORNA_PDV.CUPOM (ID_CUPOM, CODIGO_EMPRESA, SEQUENCIAL_PDV, SITUACAO, "
                               "NUMERO_CUPOM, SERIE, CODIGO_MODELO_DOCUMENTO, DATA_EMISSAO, TIPO_EMISSAO_NFCE, CPF, "
                               "TIPO_NOTA, CRIACAO_DATA) SELECT :ID, 1, 8401, 'D', :ID, '1', '59', SYSDATE, 1, "
                               "'00000000000', 'CFE', SYSDATE FROM DUAL"),
                c);
            banco.Db().ExecSQL(QStringLiteral(
                                   "INSERT INTO VORNA_PDV.CUPOM_ITEM (ID_CUPOM_ITEM, ID_CUPOM, SEQUENCIAL_INS, "
                                   "SEQUENCIAL_PRODUTO, CODIGO_NATUREZA_OPERACAO, QUANTIDADE, VALOR_UNITARIO, VALOR_BRUTO, "
                                   "VALOR_TOTAL, ICMS_CST, ORIGEM, ICMS_ALIQUOTA, PIS_CST, COFINS_CST) "
                                   "VALUES (:ID, :ID, 1, 8201, '5102', 1, 10, 10, 10, '000', 0, 17, '01', '01')"),
                               c);
            // The payment of 10 equals the item's total, 1 unit at 10, so the coupon is paid in
            // full.
            banco.Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, "
                                              "ID_FORMA_PAGAMENTO, ORIGEM, VALOR) VALUES (:ID, :ID, 8201, 'M', 10)"),
                               c);
            // The fake must be told of each coupon with the same id and key as the database. The
            // last value counts from 1 to 100.
            sat.AdicionaCupomSat({QString::number(kPrimeiro + i), Chave(kPrimeiro + i), QString::number(i + 1)});
        }
    }
    test::StandInDb banco;
    test::ManagerServidorFake sat;
};

void BM_ReenviarCFe100Desconhecidos(benchmark::State& state)
{
    // These four values repeat the ones Ambiente gives the fake's constructor. They are set before
    // the road is created, and a change on one side needs the same change on the other.
    qputenv("NE_SAT_CNPJ", "84848484000108");
    qputenv("NE_SAT_GRUPO", "LOJA_SAT");
    qputenv("NE_SAT_USUARIO", "caixa");
    qputenv("NE_SAT_SENHA", kSenha.toUtf8());
    qint64 autorizados = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh environment per iteration is needed because a re-sent coupon is no longer
        // unknown to the fake; a second pass over the same one would measure another path. It is
        // held by pointer so that it can be destroyed while the clock is stopped.
        auto ambiente = std::make_unique<Ambiente>();
        edoc::cupom::CupomEdoc road(&ambiente->banco.Db());
        road.setarParametrosEDocNFCe(1, edoc::cupom::TTipoConexao::tcDBE, 8401, edoc::cupom::TOrigemEnvio_Log::oePDV);
        edoc::sat::RoadsCFe cfe(road, &ambiente->banco.Db());
        state.ResumeTiming();
        for (int i = 0; i < kCupons; ++i) {
            ui::UnattendedPrompts ninguem;
            ui::RoadLog fita(ninguem);
            // What ReenviarCFe returns is added up, and the rate is taken from that sum rather
            // than from kCupons, so a coupon that returns zero adds time but no count.
            autorizados += cfe.ReenviarCFe(kPrimeiro + i, fita, {1, QStringLiteral("Normal"), {}});
        }
        state.PauseTiming();
        ambiente.reset();
        state.ResumeTiming();
    }
    state.counters["cupons/s"] = benchmark::Counter(double(autorizados), benchmark::Counter::kIsRate);
}
// The count is fixed at two iterations because each one needs a costly untimed setup. Real time is
// used since much of the work is waiting for replies, which CPU time would not show.
BENCHMARK(BM_ReenviarCFe100Desconhecidos)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The same requests per coupon (the coupon asked for, the CF-e posted, the
// coupon read back, the print) with nothing else around them.
void BM_RequisicoesSatSemRoad(benchmark::State& state)
{
    qint64 cupons = 0;
    for (auto _ : state) {
        state.PauseTiming();
        test::ManagerServidorFake sat(QStringLiteral("84848484000108"), QStringLiteral("LOJA_SAT"),
                                      QStringLiteral("caixa"), kSenha);
        sat.ModoSat(true);
        for (int i = 0; i < kCupons; ++i)
            sat.AdicionaCupomSat({QString::number(kPrimeiro + i), Chave(kPrimeiro + i), QString::number(i + 1)});
        // The cookie is the same for every request, so it is built once, before the clock starts.
        const QByteArray cookie = "ManagerAPIWeb=cnpj=84848484000108&grupo=LOJA_SAT&usuario=caixa&senha=" +
                                  kSenha.toUtf8() + ";";
        const QString base = sat.Host() + u':' + sat.Porta();
        QNetworkAccessManager rede;
        state.ResumeTiming();
        const auto espera = [](QNetworkReply* resposta) {
            QEventLoop laco;
            QObject::connect(resposta, &QNetworkReply::finished, &laco, &QEventLoop::quit);
            // If the reply had already finished, its signal would not come again and the loop
            // would never quit; hence the test before exec. Waiting here keeps the requests
            // strictly in sequence.
            if (!resposta->isFinished())
                laco.exec();
            resposta->readAll();
            resposta->deleteLater();
        };
        const auto get = [&](const QString& endereco) {
            QNetworkRequest pedido{QUrl(endereco)};
            pedido.setRawHeader("Cookie", cookie);
            espera(rede.get(pedido));
        };
        for (int i = 0; i < kCupons; ++i) {
            // The same address is asked twice, before the post and after it, as the coupon's first
            // query and its reading back.
            const QString consulta = base + QStringLiteral("/ManagerAPIWeb/nfce/consultaoffline?consulta=sat&filtro="
                                                           "idintegracao=") +
                                     QString::number(kPrimeiro + i);
            get(consulta);
            QNetworkRequest envio{QUrl(base + QStringLiteral("/ManagerAPIWeb/nfce/envia"))};
            envio.setRawHeader("Cookie", cookie);
            envio.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            // The whole text is percent-encoded, separators included: IdIntegracao=840001 travels
            // as IdIntegracao%3D840001, and each line break as %0D%0A.
            espera(rede.post(envio, QUrl::toPercentEncoding(QStringLiteral("Formato=tx2\r\nIdIntegracao=%1\r\nINCLUIR"
                                                                           "\r\nSALVAR")
                                                                .arg(kPrimeiro + i))));
            get(consulta);
            get(base + QStringLiteral("/ManagerAPIWeb/nfce/imprime?ChaveNota=") + Chave(kPrimeiro + i) +
                QStringLiteral("&Url=0&ModoImpressao=impressora&quantidade=1"));
            // Four requests count as one coupon, which keeps the figure in the same unit as the
            // road's.
            ++cupons;
        }
    }
    state.counters["cupons/s"] = benchmark::Counter(double(cupons), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RequisicoesSatSemRoad)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is created, which is when Qt chooses its platform; the
    // benchmark then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
