// The point of sale's re-send at volume: ReenviarNFCe of 200 coupons the
// manager server fake does not know (each asked for, sent and read back),
// in coupons per second, beside a bare QNetworkAccessManager loop of the
// same four requests per coupon, on the backend NE_TEST_BACKEND names.
#include "edoc/cupom/cupom_edoc.h"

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

// Used by both benchmarks, so each sends the same number of coupons a round; the name of the first
// one repeats the 200.
constexpr int kCupons = 200;
// A double because the ids go as floats into the parameters and into ReenviarNFCe. Whole numbers
// of this size are exact: 820001 up to 820200.
constexpr double kPrimeiro = 820001;

// The server and a copy of demo coupon 8201 per id, each with a key of its own.
struct Ambiente {
    Ambiente()
        : servidor(QStringLiteral("11222333000181"), QStringLiteral("SERRA_AZUL"), QStringLiteral("demo"),
                   QStringLiteral("demo"))
    {
        // The fake's host and port are known only once it has been built, so they are written into
        // company 1's parameters here, before the road is made to use them.
        data::Params p;
        p.CreateParam(data::ftString, QStringLiteral("HOST")).SetAsString(servidor.Host());
        p.CreateParam(data::ftString, QStringLiteral("PORTA")).SetAsString(servidor.Porta());
        banco.Db().ExecSQL(QStringLiteral("UPDATE VORNA_PDV.PARAMETROS SET EDOC_HOST = :HOST, EDOC_PORTA = :PORTA "
                                          "WHERE CODIGO_EMPRESA = 1"),
                           p);
        for (int i = 0; i < kCupons; ++i) {
            data::Params c;
            c.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(kPrimeiro + i);
            // The id is a double, so 'f' with no decimals and a zero fill turn 820001 into
            // 000820001. That part makes each key different; the last digit merely cycles with i.
            // BM_RequisicoesSemRoad builds its keys by the same expression, and the two should
            // change together.
            c.CreateParam(data::ftString, QStringLiteral("CHAVE"))
                .SetAsString(QStringLiteral("4226121122233300018165001%1182010001").arg(kPrimeiro + i, 9, 'f', 0, u'0') +
                             QString::number(i % 10));
            banco.Db().ExecSQL(
                QStringLiteral("INSERT INTO VORNA_PDV.CUPOM (ID_CUPOM, CODIGO_EMPRESA, SEQUENCIAL_PDV, SITUACAO, "
                               "CHAVE_ACESSO, NUMERO_CUPOM, SERIE, CODIGO_MODELO_DOCUMENTO, ID_MODELO_DOCUMENTO_EFD, "
                               "DATA_EMISSAO, TIPO_EMISSAO_NFCE, CPF, TIPO_NOTA) "
                               "SELECT :ID, 1, 1, 'D', :CHAVE, :ID, '1', '65', 65, SYSDATE, 1, '00000000000', 'NFCE' "
                               "FROM DUAL"),
                c);
            // The item takes the coupon's id as its own, which works because each coupon has a
            // single item. Its figures agree with one another: 1 at 10 makes 10, and 17 percent of
            // that base is 1.7.
            banco.Db().ExecSQL(QStringLiteral(
                                   "INSERT INTO VORNA_PDV.CUPOM_ITEM (ID_CUPOM_ITEM, ID_CUPOM, SEQUENCIAL_INS, "
                                   "SEQUENCIAL_PRODUTO, CODIGO_NATUREZA_OPERACAO, QUANTIDADE, VALOR_UNITARIO, VALOR_BRUTO, "
                                   "VALOR_TOTAL, ICMS_CST, ORIGEM, ICMS_BASE_CALCULO, ICMS_ALIQUOTA, ICMS_VALOR, PIS_CST, "
                                   "COFINS_CST) VALUES (:ID, :ID, 1, 8201, '5102', 1, 10, 10, 10, '000', 0, 10, 17, 1.7, "
                                   "'01', '01')"),
                               c);
            // A single payment of 10 covers the item's total of 10, so the coupon closes without
            // change or balance.
            banco.Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, "
                                              "ID_FORMA_PAGAMENTO, ORIGEM, VALOR) VALUES (:ID, :ID, 8201, 'M', 10)"),
                               c);
        }
    }
    // Declared first, so the database is built before the server and outlives it.
    test::StandInDb banco;
    test::ManagerServidorFake servidor;
};

void BM_ReenviarNFCe200Desconhecidos(benchmark::State& state)
{
    qint64 emitidos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new database and server each round, because coupons sent in one round would no longer
        // be unknown to the same server in the next. It is held by pointer so that it can be torn
        // down below while the clock is stopped.
        auto ambiente = std::make_unique<Ambiente>();
        edoc::cupom::CupomEdoc road(&ambiente->banco.Db());
        // Called after Ambiente has stored the server's address, and outside the measured time.
        road.setarParametrosEDocNFCe(1, edoc::cupom::TTipoConexao::tcDBE, 1, edoc::cupom::TOrigemEnvio_Log::oePDV);
        road.ambiente = QStringLiteral("Produção");
        state.ResumeTiming();
        for (int i = 0; i < kCupons; ++i) {
            // Prompts and tape are new for each coupon, so messages do not pile up from one to the
            // next. Making them is part of the measured time.
            ui::UnattendedPrompts ninguem;
            ui::RoadLog fita(ninguem);
            edoc::cupom::TFormaEmissao forma{1, QStringLiteral("Normal"), {}};
            // The rate adds up what ReenviarNFCe returns and not the turns of the loop, so a call
            // that yields zero costs time and adds nothing.
            emitidos += road.ReenviarNFCe(kPrimeiro + i, fita, forma, QStringLiteral("BENCH"),
                                          edoc::cupom::TTipoEnvioNFCe::teNFCE, 0);
        }
        state.PauseTiming();
        ambiente.reset();
        state.ResumeTiming();
    }
    state.counters["cupons/s"] = benchmark::Counter(double(emitidos), benchmark::Counter::kIsRate);
}
// Two rounds make 400 coupons. Wall time is used because waiting for an answer hardly shows as CPU
// time.
BENCHMARK(BM_ReenviarNFCe200Desconhecidos)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The same requests per coupon (the key asked for, the numbering asked for,
// the lot posted, the key read back) with nothing else around them.
void BM_RequisicoesSemRoad(benchmark::State& state)
{
    // One server stays for both rounds, so in the second the keys have been posted before. That
    // changes no request, since the loop sends its four whatever the answers say.
    test::ManagerServidorFake servidor(QStringLiteral("11222333000181"), QStringLiteral("SERRA_AZUL"),
                                       QStringLiteral("demo"), QStringLiteral("demo"));
    // The four values repeat those given to the server's constructor above and must be changed
    // with them.
    const QByteArray cookie = "ManagerAPIWeb=cnpj=11222333000181&grupo=SERRA_AZUL&usuario=demo&senha=demo;";
    const QString base = servidor.Host() + u':' + servidor.Porta();
    QNetworkAccessManager rede;
    // Waits for one answer before the next request goes out, so the requests of a coupon run
    // strictly in order. The check before exec matters: a reply that has already finished will not
    // emit the signal again, and the loop would wait forever. The body is read to the end, and the
    // reply is freed later by the event loop.
    const auto espera = [](QNetworkReply* resposta) {
        QEventLoop laco;
        QObject::connect(resposta, &QNetworkReply::finished, &laco, &QEventLoop::quit);
        if (!resposta->isFinished())
            laco.exec();
        resposta->readAll();
        resposta->deleteLater();
    };
    qint64 cupons = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCupons; ++i) {
            const QString chave = QStringLiteral("4226121122233300018165001%1182010001").arg(kPrimeiro + i, 9, 'f', 0, u'0') +
                                  QString::number(i % 10);
            // Asked twice with the same text, before the lot is posted and after it, as the road
            // asks for the key and later reads it back.
            const QString consulta = base + QStringLiteral("/ManagerAPIWeb/nfce/consulta?limite=1&Campos=nprotenvio,chave,"
                                                           "cstat,xmotivo,situacao&Visao=TspdNFCe&Filtro=chave=") +
                                     chave;
            for (const QString& endereco :
                 {consulta, base + QStringLiteral("/ManagerAPIWeb/nfce/modo?GetConfig=1")}) {
                QNetworkRequest pedido{QUrl(endereco)};
                pedido.setRawHeader("Cookie", cookie);
                espera(rede.get(pedido));
            }
            QNetworkRequest envio{QUrl(base + QStringLiteral("/ManagerAPIWeb/nfce/envia"))};
            envio.setRawHeader("Cookie", cookie);
            envio.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            // The lot has to arrive as one form field, so it is percent-encoded: "\r\n" becomes
            // %0D%0A and "=" becomes %3D, which keeps its own lines and signs apart from the
            // form's.
            espera(rede.post(envio, "arquivo=" + QUrl::toPercentEncoding(QStringLiteral("Formato=tx2\r\nNumLote=1\r\n"
                                                                                         "INCLUIR\r\nID_A03=NFCE") +
                                                                         chave + QStringLiteral("\r\nSALVAR"))));
            QNetworkRequest leitura{QUrl(consulta)};
            leitura.setRawHeader("Cookie", cookie);
            espera(rede.get(leitura));
            ++cupons;
        }
    }
    state.counters["cupons/s"] = benchmark::Counter(double(cupons), benchmark::Counter::kIsRate);
}
// Same unit, rounds and clock as the benchmark of the road, so the two rates can be read side by
// side.
BENCHMARK(BM_RequisicoesSemRoad)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Set before the QApplication, which picks its platform when it is constructed; unlike a
    // default, this replaces a value already in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The event loop and the network classes need an application object. Made first, it takes Qt's
    // own options out of argv and leaves the rest to the benchmark library.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
