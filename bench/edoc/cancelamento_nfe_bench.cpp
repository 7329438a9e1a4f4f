// The cancellation of authorised NF-e through the native engine at volume:
// 20 notes cancelled by the component road against the loopback SEFAZ (each
// put in processing with its justification, its reversal tried and rolled
// back, the signed event sent, the situation read back, the reversal run
// and the note closed with its protocol, date and event), in notes per
// second, beside the bare work of the same cancellation: the same event
// signed and sent, the situation asked, and one plain UPDATE per note; on
// the backend NE_TEST_BACKEND names.
#include "../ratios.h"

#include "edoc/componentes_fiscais.h"
#include "edoc/nativo/lote_nfe_fixture.h"
#include "edoc/nativo/motor_nfe.h"
#include "edoc/nfe/cancelamento_nfe.h"
#include "edoc/retornos_sefaz.h"
#include "fakes/sefaz_fake.h"
#include "fakes/test_pki.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/net/sefaz_client.h"
#include "platform/net/xml_signature.h"
#include "platform/ui/application.h"
#include "platform/ui/prompts.h"
#include "support/stand_in_db.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace ne;

namespace {

// The benchmark names carry this 20 as text, so a new value here calls for new names in main and
// in its ratio report.
constexpr int kNotas = 20;
// Both roads send this same text, so their events carry equal weight. Its 26 characters fit the 15
// to 255 the event layout allows for xJust, and being plain ASCII its Latin-1 bytes are also valid
// UTF-8 in the hand-made event.
const QString kJustificativa = QStringLiteral("Cliente desistiu da compra");

// One stand-in, SEFAZ and XML folder for the run: every round cancels
// notes of its own, so nothing is found cancelled already.
struct Ambiente {
    // The members are built before this body runs, so pasta already has its folder when the path
    // goes into the environment, and the variables are in place before either benchmark makes its
    // engine or client.
    Ambiente()
    {
        qputenv("NE_EDOC_PASTA_ESQUEMAS", NE_SAMPLES_DIR "/../schemas");
        qputenv("NE_NFE_PASTA_XML", pasta.path().toLocal8Bit());
        sefaz.UseForThisProcess();
    }
    test::StandInDb banco;
    test::SefazFake sefaz;
    QTemporaryDir pasta;
    // Next free note id, shared by both benchmarks and moved on by 20 a round: the first round
    // takes 7260001 to 7260020, the next starts at 7260021.
    int proxima = 7260001;
};

Ambiente& Amb()
{
    // Built on the first call, which main makes through Backend() before a benchmark runs, so the
    // cost of setting up the database stays out of the timings.
    static Ambiente ambiente;
    return ambiente;
}

std::string Backend()
{
    return Amb().banco.IsPostgres() ? "postgres" : "sqlite";
}

QString Chave(int id)
{
    // The key has 44 digits: 42 for the state, 2612 for year and month, the 14 of the CNPJ, model
    // 55, series 001, the number in nine, emission type 1, a code in eight and a constant last
    // digit 7. Id 7260001 gives 007260001 as number and 07260001 as code; the remainder keeps the
    // code from outgrowing its eight places.
    return QStringLiteral("422612") + test::TestPki::Get().cnpj + QStringLiteral("55001") + QStringLiteral("%1").arg(id, 9, 10, QLatin1Char('0')) +
           QStringLiteral("1") + QStringLiteral("%1").arg(id % 100000000, 8, 10, QLatin1Char('0')) + QStringLiteral("7");
}

struct Nota {
    double id;
    QString chave;
};

// Twenty authorised notes of company 1, each sold on an order of its own
// with an open title, as the reversal wants them.
std::vector<Nota> NotasAutorizadas()
{
    data::Database& db = Amb().banco.Db();
    std::vector<Nota> notas;
    for (int i = 0; i < kNotas; ++i) {
        // The one id serves as note, outgoing note, order and title, so a single :ID links the
        // four tables. The ids of a round are consecutive, which the BETWEEN count of the
        // component benchmark relies on.
        const int id = Amb().proxima++;
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        p.CreateParam(data::ftString, QStringLiteral("C")).SetAsString(Chave(id));
        // Situation 'A' is the starting point, as both roads end at 'C'. The protocol must stay
        // equal to the nProt that EventoCancelamento writes.
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, "
                                  "FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, CHAVE_ACESSO, TIPO_DOCUMENTO, NUMERO_PROTOCOLO, "
                                  "DATA_CRIACAO) VALUES (:ID, 1, 1, 'A', 1, :ID, '1', :C, 1, '142000000000001', SYSDATE)"),
                   p);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                                  "ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO) VALUES (:ID, 1, :ID, :ID, :ID)"),
                   p);
        // The open value equals the full value, so nothing of the title counts as paid when the
        // reversal meets it.
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
                                  "VALOR, VALOR_ABERTO) VALUES (:ID, 1, 100, 100)"),
                   p);
        // This row ties the title to the order, and the order is what the outgoing note above
        // points to.
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                                  "SEQUENCIAL_PEDIDO) VALUES (:ID, :ID)"),
                   p);
        notas.push_back({double(id), Chave(id)});
    }
    return notas;
}

void BM_CancelamentoPeloComponente(benchmark::State& state)
{
    // One engine serves all the rounds, so building it and reading its configuration are not
    // timed.
    edoc::nativo::MotorNFe motor(edoc::nativo::ConfiguracaoDeTeste());
    qint64 canceladas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        edoc::nfe::PedidoCancelamentoNFe pedido;
        pedido.codigoEmpresa = 1;
        for (const Nota& nota : NotasAutorizadas())
            pedido.idsNotas.push_back(nota.id);
        // The answer is filled in beforehand because the run has nobody to ask: confirmation,
        // justification and reason travel with the request.
        pedido.resposta.confirmado = true;
        pedido.resposta.justificativa = kJustificativa;
        pedido.resposta.motivo = QStringLiteral("D");
        ui::UnattendedPrompts ninguem;
        ui::RoadLog log(ninguem);
        state.ResumeTiming();
        edoc::nfe::CancelarNFeComponente(pedido, log, motor);
        state.PauseTiming();
        // The result is read from the database, over the id range of this round, so that a note
        // left uncancelled shows up in the count. The parameters come from a lambda called on the
        // spot, and the whole check runs with the clock stopped.
        const std::vector<QVariant> c = Amb().banco.Db().SelectRow(
            QStringLiteral("SELECT COUNT(*) FROM VORNA_NFE.NOTA_FISCAL WHERE SITUACAO = 'C' AND ID_NOTA_FISCAL "
                           "BETWEEN :PRIMEIRA AND :ULTIMA"),
            [&] {
                data::Params p;
                p.CreateParam(data::ftFloat, QStringLiteral("PRIMEIRA")).SetAsFloat(pedido.idsNotas.front());
                p.CreateParam(data::ftFloat, QStringLiteral("ULTIMA")).SetAsFloat(pedido.idsNotas.back());
                return p;
            }());
        if (c[0].toInt() != kNotas)
            state.SkipWithError(log.Texts().join(u'\n').toStdString().c_str());
        canceladas += c[0].toInt();
        state.ResumeTiming();
    }
    // The total is divided by the measured time, which is wall time because main registers with
    // UseRealTime, and the paused preparation and check are left out.
    state.counters["notas/s"] = benchmark::Counter(double(canceladas), benchmark::Counter::kIsRate);
}

// The cancellation event of one note, as SEFAZ takes it, unsigned.
QByteArray EventoCancelamento(const Nota& nota)
{
    const QByteArray chave = nota.chave.toLatin1();
    // The Id is "ID", the event type 110111, the key and the sequence in two digits, 54 characters
    // in all, and it must agree with tpEvento, chNFe and nSeqEvento below. The CNPJ is cut out of
    // the key: mid(6, 14) skips the state and the year and month.
    return "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote><evento "
           "versao=\"1.00\"><infEvento Id=\"ID110111" + chave + "01\"><cOrgao>42</cOrgao><tpAmb>1</tpAmb><CNPJ>" +
           chave.mid(6, 14) + "</CNPJ><chNFe>" + chave + "</chNFe><dhEvento>" +
           edoc::FormataDataHoraSefaz(QString(), QDateTime::currentDateTime()).toLatin1() +
           edoc::RetornaFusoHorario(QStringLiteral("SC")).toLatin1() +
           "</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento "
           "versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>142000000000001</nProt><xJust>" +
           kJustificativa.toLatin1() + "</xJust></detEvento></infEvento></evento></envEvento>";
}

void BM_EventoConsultaEUpdate(benchmark::State& state)
{
    // Kept by name because the loop signs with its certificate, the same configuration the client
    // is built from.
    const net::ConfiguracaoSefaz configuracao = edoc::nativo::ConfiguracaoDeTeste();
    net::SefazClient cliente(configuracao);
    data::Database& db = Amb().banco.Db();
    qint64 canceladas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<Nota> notas = NotasAutorizadas();
        state.ResumeTiming();
        for (const Nota& nota : notas) {
            // Signing, both exchanges and the UPDATE are all inside the measured time; only the
            // making of the notes is paused. The signature covers infEvento, so the event has to
            // be complete before this step.
            const QByteArray assinado = net::SignEnveloped(EventoCancelamento(nota), "infEvento", *configuracao.certificado);
            const QByteArray evento = cliente.EnviarEventoEmitenteNFe(assinado, QStringLiteral("42"));
            const QByteArray situacao = cliente.ConsultarProtocoloNFe(nota.chave);
            // 135 is the event registered and linked to its note, and 101 is the note's situation
            // once cancelled, so both the sending and its effect are confirmed.
            if (!evento.contains("<cStat>135</cStat>") || !situacao.contains("<cStat>101</cStat>"))
                state.SkipWithError("a cancelação não foi registrada");
            data::Params p;
            p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(nota.id);
            // The protocol is a constant, so no reading of the answer is added to the bare work;
            // the answer itself is stored whole.
            p.CreateParam(data::ftString, QStringLiteral("PROTOCOLO")).SetAsString(QStringLiteral("142000000000002"));
            p.CreateParam(data::ftMemo, QStringLiteral("XML")).SetAsString(QString::fromUtf8(evento));
            db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'C', "
                                      "NUMERO_PROTOCOLO_CANCELAMENTO = :PROTOCOLO, DATA_CANCELAMENTO = SYSDATE, "
                                      "XML_CANCELAMENTO = :XML WHERE ID_NOTA_FISCAL = :ID"),
                       p);
            ++canceladas;
        }
    }
    state.counters["notas/s"] = benchmark::Counter(double(canceladas), benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char** argv)
{
    // The platform has to be chosen before the application is created. A value already in the
    // environment is kept, so a run can be watched on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The requests' and answers' traces would be most of the output.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.debug=false");
    ui::App();
    benchmark::Initialize(&argc, argv);
    // This call builds the database and the SEFAZ fake, so it comes after the application and
    // before the registration. The names need its result, which is why they are registered at run
    // time and not by macro.
    const std::string sufixo = "/" + Backend();
    benchmark::RegisterBenchmark(("CancelamentoComponente20" + sufixo).c_str(), BM_CancelamentoPeloComponente)
        ->UseRealTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("EventoConsultaUpdate20" + sufixo).c_str(), BM_EventoConsultaEUpdate)
        ->UseRealTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    // The names here are the registered ones without the backend suffix, so a rename has to be
    // made in both places.
    bench::RatioReport report({{"CancelamentoComponente20", "EventoConsultaUpdate20", 0}});
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return 0;
}
