// Closing 50 authorised manifests through the closing road of the component
// path (each manifest read, its closing event sent, SEFAZ's state asked
// back and the closing written) against the loopback SEFAZ, beside the
// engine's bare closing events for manifests like them; the ratio ends the
// report. Each round closes 50 manifests authorised for it beforehand
// (untimed): SEFAZ closes a manifest once.
#include "../ratios.h"
#include "core/u_vorna_db.h"
#include "edoc/componente_mdfe.h"
#include "edoc/componentes_fiscais.h"
#include "edoc/gerenciador_edoc.h"
#include "edoc/mdfe/eventos_mdfe.h"
#include "edoc/nativo/escritor_nfe.h"
#include "fakes/certificado_empresa.h"
#include "fakes/sefaz_fake.h"
#include "platform/data/database.h"
#include "platform/ui/prompts.h"
#include "support/stand_in_db.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace ne;

namespace {

constexpr int kManifestos = 50;
// Numbers start at 1, so the first id is 805001. The count in BM_EncerramentoPelaRoad repeats
// 805000 in its SQL, and the two must change together.
constexpr double kPrimeiroId = 805000;

struct Ambiente {
    Ambiente()
    {
        qputenv("NE_MDFE_PASTA_XML", pasta.path().toLocal8Bit());
        qputenv("NE_EDOC_PASTA_ESQUEMAS", NE_SAMPLES_DIR "/../schemas");
        sefaz.UseForThisProcess();
        test::UsaCertificadoDeTeste(standIn.Db());
        // Comes after the folders, the fake SEFAZ and the test certificate are set, so that the
        // engine finds them in place when it is created.
        motor = edoc::CriaComponenteEmissaoMDFe(edoc::CarregaParametrosEdoc(1), 0);
        motor->ModoOperacao(1);
    }

    // 50 manifests SEFAZ authorised just now, and on the stand-in when
    // `gravar`: their ids, keys and protocols.
    std::vector<edoc::mdfe::MDFeSelecionado> Autoriza(bool gravar)
    {
        QFile arquivo(QStringLiteral(NE_MDFE_FIXTURES_DIR "/simples.tx2"));
        arquivo.open(QIODevice::ReadOnly);
        const QString modelo = QString::fromUtf8(arquivo.readAll());
        std::vector<edoc::mdfe::MDFeSelecionado> manifestos;
        data::Database& db = standIn.Db();
        for (int i = 0; i < kManifestos; ++i) {
            // Never reset: in a full run the first benchmark takes numbers 1 to 250 and the second
            // 251 to 500.
            const int numero = ++numero_;
            // State, month, issuer, model, series, number, form, code.
            const QString chave43 = QStringLiteral("42261211222333000181") + QStringLiteral("58001") +
                                    QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0')) + QStringLiteral("1") +
                                    QStringLiteral("%1").arg(numero, 8, 10, QLatin1Char('0'));
            // The parts above add up to 20 + 5 + 9 + 1 + 8 = 43 digits, and the check digit worked
            // out from them makes the key's 44th.
            const QString dv = QString::number(edoc::nativo::DigitoVerificadorChave(chave43));
            const QString chave = chave43 + dv;
            // replace() changes the string it is called on, so each manifest starts from a copy
            // and the placeholders stay in modelo for the next. The code is cut from the key,
            // which keeps the two in agreement.
            const QStringList tx2 = QString(modelo)
                                        .replace(QStringLiteral("@CHAVE@"), chave)
                                        .replace(QStringLiteral("@NUMERO@"), QString::number(numero))
                                        .replace(QStringLiteral("@CODIGO@"), chave43.right(8))
                                        .replace(QStringLiteral("@DV@"), dv)
                                        .replace(QStringLiteral("@FORMA@"), QStringLiteral("1"))
                                        .split(u'\n');
            const QByteArray resposta = motor->EnviarMDFeSincrono(motor->AssinarMDFe(motor->ConverterTx2ParaXml(tx2)));
            const QString protocolo = edoc::mdfe::RetornoEnvioMDFe(resposta, chave).protocolo;
            const double id = kPrimeiroId + numero;
            // The road needs a row marked authorised to work from; the bare engine calls take all
            // they need as arguments, so their rounds skip the insert.
            if (gravar)
                db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, SERIE, NUMERO_MDFE, "
                                          "SITUACAO_MDFE, SITUACAO_FECHAMENTO, FORMA_EMISSAO, CHAVE_ACESSO, "
                                          "NUMERO_PROTOCOLO, EMITENTE_UF, EMITENTE_UF_CODIGO_IBGE, "
                                          "EMITENTE_MUNICIPIO_CODIGO) VALUES (%1, 1, '1', %2, 'A', 'F', 1, '%3', "
                                          "'%4', 'SC', 42, 4204202)")
                               .arg(id)
                               .arg(numero)
                               .arg(chave, protocolo));
            manifestos.push_back({id, QString::number(numero), QStringLiteral("A"), chave, 0});
            // Kept by key because MDFeSelecionado is filled without the protocol, which
            // BM_EventosDoMotor has to pass to the engine.
            protocolos_[chave] = protocolo;
        }
        return manifestos;
    }
    QString Protocolo(const QString& chave) const { return protocolos_.value(chave); }

    test::StandInDb standIn;
    test::SefazFake sefaz;
    QTemporaryDir pasta;
    std::unique_ptr<edoc::IComponenteMDFe> motor;
    // Must stay above log, which is built from it.
    ui::PromptScript prompts;
    ui::RoadLog log{prompts};

private:
    int numero_ = 0;
    QHash<QString, QString> protocolos_;
};

Ambiente& Mundo()
{
    static Ambiente ambiente;
    return ambiente;
}

void BM_EncerramentoPelaRoad(benchmark::State& state)
{
    Ambiente& a = Mundo();
    edoc::mdfe::ContextoMDFeNativo contexto{*a.motor, a.log, {}, {}, {}};
    const auto eventos = edoc::mdfe::EventosPeloMotor(contexto);
    for (auto _ : state) {
        state.PauseTiming();
        const auto manifestos = a.Autoriza(true);
        state.ResumeTiming();
        edoc::mdfe::encerrarMDFeSelecionados(*eventos, manifestos);
    }
    // Checked once after the timed rounds: five rounds of 50 must leave 250 rows with status E and
    // a closing date, or the result is reported as an error.
    const int encerrados = a.standIn.Db()
                               .SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIS.MDFE WHERE ID_MDFE > 805000 "
                                                         "AND SITUACAO_MDFE = 'E' AND DATA_ENCERRAMENTO IS NOT NULL"),
                                          {})[0]
                               .toInt();
    if (encerrados != int(state.iterations()) * kManifestos)
        state.SkipWithError("the road did not close every manifest");
    // The library multiplies the 50 by the iterations and divides by the time: 5 rounds in 2
    // seconds give 125 manifests per second.
    state.counters["MDF-e/s"] =
        benchmark::Counter(kManifestos, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_EventosDoMotor(benchmark::State& state)
{
    Ambiente& a = Mundo();
    for (auto _ : state) {
        state.PauseTiming();
        const auto manifestos = a.Autoriza(false);
        state.ResumeTiming();
        // State 42 and town 4204202 are the values Autoriza writes in the rows for the other
        // benchmark, so both close in the same place.
        for (const auto& m : manifestos)
            benchmark::DoNotOptimize(a.motor->EncerrarMDFe(m.chave, a.Protocolo(m.chave), QDate::currentDate(),
                                                            QStringLiteral("42"), QStringLiteral("4204202"), 1));
    }
    state.counters["MDF-e/s"] =
        benchmark::Counter(kManifestos, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

// A fixed count means no trial runs, whose closed rows would stay in the shared database and upset
// the final count.
BENCHMARK(BM_EncerramentoPelaRoad)->Name("EncerramentoPelaRoad50/mdfe")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_EventosDoMotor)->Name("EventosDoMotor50/mdfe")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // These names are the registered ones up to the slash, so renaming a benchmark means changing
    // its entry here.
    ne::bench::RatioReport report({{"EncerramentoPelaRoad50", "EventosDoMotor50", 0}});
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return 0;
}
