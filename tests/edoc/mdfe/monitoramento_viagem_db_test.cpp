// One table of load lists of company 1 (8080-8087) handed to the trip
// services after their notes were sent or cancelled, the services stood in
// by recorders: a note still in 'G' holds its load list back, a
// transshipment part goes under its master, the REST integration takes 'P'
// and "0" but not "1" and skips only the load list whose status is no
// number, the trip XML goes for 'P' alone, the withdrawal skips a load list
// with an approved note, a traceability failure is a red line naming the
// load list; the commitment term's load lists come once each.
#include "edoc/mdfe/monitoramento_viagem.h"

#include "core/module_roads.h"
#include "core/u_vorna_db.h"
#include "edoc/monitoramento_viagem.h"
#include "edoc/nfe/envio_nfe.h"
#include "edoc/nfe/ganchos_nfe.h"
#include "platform/data/params.h"
#include "platform/ui/prompts.h"
#include "support/stand_in_db.h"

#include <QColor>

#include <gtest/gtest.h>

#include <stdexcept>

namespace ne::edoc::mdfe {
namespace {

// Each road stands in by a recorder of the load lists it was handed.
struct Viagens final : IEnvioViagemMonitorada {
    // Load list numbers in the order the road was called, so a test can check both the selection
    // and its order.
    QStringList romaneios;
    EnvioViagem EnviaViagem(int, double romaneio, const std::function<void(const QString&, const QColor&)>&) override
    {
        romaneios << QString::number(romaneio);
        // Load list 8084 is the one refused: the first field is false and the text is what the
        // REST test expects to see after "Erro: ". The others answer true.
        return {romaneio != 8084, QStringLiteral("Viagem do romaneio %1").arg(romaneio)};
    }
};
struct Entregas final : core::IMonitoramentoEntregas {
    QStringList enviados;
    QStringList cancelados;
    Resultado Envia(int, double romaneio) override
    {
        // Recorded before the throw below, so 8083 shows up in enviados even though its send
        // fails.
        enviados << QString::number(romaneio);
        if (romaneio == 8083)
            throw std::runtime_error("serviço de entregas fora do ar");
        return {{}, {}, QStringLiteral("Viagem 5001 registrada"), 5001};
    }
    Resultado Cancela(int idViagem, const QString& identificador, const QString& cnpj, int) override
    {
        // Joined as trip/identifier/CNPJ, so an empty CNPJ leaves a trailing slash, as in
        // "777/8086/".
        cancelados << QStringLiteral("%1/%2/%3").arg(idViagem).arg(identificador, cnpj);
        return {{}, {}, QStringLiteral("Viagem cancelada"), 1};
    }
};
struct Rastreio final : core::IRastreabilidade {
    QStringList romaneios;
    void IntegrarSafeTrace(int, double romaneio) override
    {
        romaneios << QString::number(romaneio);
        // Load list 8080 fails after being recorded. It comes first, so a test can see that 8081
        // is still handed over after the failure.
        if (romaneio == 8080)
            throw std::runtime_error("Falha no envio do XML. Erro: certificado recusado");
    }
};

class MonitoramentoViagemTest : public ::testing::Test {
protected:
    MonitoramentoViagemTest()
    {
        // The roads receive the same objects the fixture holds, so what the services record is
        // visible through viagens, entregas and rastreio.
        core::Road<IEnvioViagemMonitorada>::Register(viagens);
        core::Road<core::IMonitoramentoEntregas>::Register(entregas);
        core::Road<core::IRastreabilidade>::Register(rastreio);
        // The one client with traceability switched on. Only notes marked rastreada below are tied
        // to it.
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, ATIVO_SAFE_TRACE) "
                                  "VALUES (8080, 'AÇOUGUE RASTREADO', 1)"));
        // load list, status, master of a transshipment part, protocol
        struct Romaneio {
            int numero;
            const char* status;
            int mestre;
            int protocolo;
        };
        // Zero stands for no master and no protocol and is bound as null. 8082 is a part of 8083,
        // which gets no row here, so a call for 8083 can only come from its part. Only 8086 and
        // 8087 carry a protocol, the number a withdrawal needs.
        for (const Romaneio& r : {Romaneio{8080, "P", 0, 0}, Romaneio{8081, "P", 0, 0}, Romaneio{8082, "P", 8083, 0},
                                  Romaneio{8084, "0", 0, 0}, Romaneio{8085, "1", 0, 0}, Romaneio{8086, "A", 0, 777},
                                  Romaneio{8087, "M", 0, 778}})
            Executa(QStringLiteral("INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, "
                                   "SEQUENCIAL_TRANSPORTADORA, STATUS_MONITORAMENTO, TRANSBORDO_CARGA, "
                                   "SEQUENCIAL_ROMANEIO_MESTRE, PROTOCOLO_ENVIO_MONI) VALUES (:R, 1, 1, :S, :T, :M, :P)"),
                    {{"R", r.numero}, {"S", QString::fromLatin1(r.status)}, {"T", r.mestre ? 1 : 0},
                     {"M", r.mestre ? QVariant(r.mestre) : QVariant()}, {"P", r.protocolo ? QVariant(r.protocolo) : QVariant()}});
        // note, load list, situation, client
        struct Nota {
            int id;
            int romaneio;
            const char* situacao;
            bool rastreada;
        };
        // Load list 8080 has two approved notes, which tests that it is taken once. 8081 has an
        // approved note and one still in 'G', which holds its trip back. 8086 has just a cancelled
        // note, while 8087 keeps an approved one.
        for (const Nota& n : {Nota{8080, 8080, "I", true}, Nota{8088, 8080, "I", true}, Nota{8081, 8081, "I", true},
                              Nota{8082, 8081, "G", false}, Nota{8083, 8082, "I", false}, Nota{8084, 8084, "I", false},
                              Nota{8085, 8085, "I", false}, Nota{8086, 8086, "C", false}, Nota{8087, 8087, "I", false}})
            Executa(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                                   "ID_NOTA_FISCAL, SEQUENCIAL_ROMANEIO, SITUACAO, CODIGO_CLIENTE) "
                                   "VALUES (:N, 1, :N, :N, :R, :S, :C)"),
                    {{"N", n.id}, {"R", n.romaneio}, {"S", QString::fromLatin1(n.situacao)},
                     {"C", n.rastreada ? QVariant(8080) : QVariant()}});
        for (int id = 8080; id <= 8088; ++id)
            notas.push_back(id);
        // Emptied first so that set 14 holds exactly the load lists 8080 to 8087, the master 8083
        // included.
        core::LimpaClausulaIn(14);
        for (int romaneio = 8080; romaneio <= 8087; ++romaneio)
            core::InsereClausulaIn(14, romaneio);
    }
    ~MonitoramentoViagemTest() override
    {
        // A road is registered per interface, not per fixture, so a recorder left behind would
        // still answer for whatever runs next in this process.
        core::Road<IEnvioViagemMonitorada>::Unregister();
        core::Road<core::IMonitoramentoEntregas>::Unregister();
        core::Road<core::IRastreabilidade>::Unregister();
    }
    void Executa(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores)
    {
        data::Params p;
        // Text is bound as a string and everything else as a number. A null QVariant has no string
        // type either, so an absent master, protocol or client goes in as a numeric null.
        for (const auto& [nome, valor] : valores)
            p.CreateParam(valor.typeId() == QMetaType::QString ? data::ftString : data::ftFloat,
                          QString::fromLatin1(nome))
                .SetValue(valor);
        db.ExecSQL(sql, p);
    }
    void Layout(const char* layout)
    {
        // Monitoring and traceability are both on for company 1, so the layout letter alone
        // decides between the SOAP tracking ("R") and the REST integration ("T").
        Executa(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET UTILIZA_MONITORAMENTO_VIAGEM = 1, "
                               "LAYOUT_INTEGRACAO = :L, INTEGRA_SAFE_TRACE = 1 WHERE CODIGO_EMPRESA = 1"),
                {{"L", QString::fromLatin1(layout)}});
    }
    bool NoLog(const QString& texto, ui::LogColor cor) const
    {
        // Text and colour must match on the same line; the right message in the wrong colour does
        // not count.
        for (const ui::LogLine& l : log.Lines())
            if (l.text == texto && l.color == cor)
                return true;
        return false;
    }
    std::string Log() const { return log.Texts().join(u'\n').toStdString(); }

    test::StandInDb standIn;
    // Bound to standIn, which must therefore be declared above it. In the same way prompts stands
    // before the log that is built on it.
    data::Database& db = standIn.Db();
    std::shared_ptr<Viagens> viagens = std::make_shared<Viagens>();
    std::shared_ptr<Entregas> entregas = std::make_shared<Entregas>();
    std::shared_ptr<Rastreio> rastreio = std::make_shared<Rastreio>();
    std::vector<double> notas;
    ui::UnattendedPrompts prompts;
    ui::RoadLog log{prompts};
};

// Of the load lists with status 'P', 8080 goes out, 8081 waits for its note in 'G' and 8082 is
// sent as 8083. 8084 has "0", which this layout does not take.
TEST_F(MonitoramentoViagemTest, AfterTheSendTheSoapTrackingAndTheTraceabilityTakeTheReadyLoadLists)
{
    Layout("R");
    // As the NF-e send road runs its trip step.
    nfe::PedidoNFe pedido;
    pedido.codigoEmpresa = 1;
    pedido.idsNotas = notas;
    nfe::ExecutaGancho(nfe::GanchoNFe::MonitoramentoViagem, pedido, log);
    EXPECT_EQ(entregas->enviados, (QStringList{"8080", "8083"})) << "'P' only, the part under its master";
    EXPECT_TRUE(NoLog(QStringLiteral("Envio do XML Concluído!"), ui::LogColor::Green));
    // The exception thrown for 8083 must end as a red line and not leave the hook.
    EXPECT_TRUE(NoLog(QStringLiteral("Falha ao enviar o XML da Viagem Monitoramento do Romaneio: 8083. Erro: serviço de "
                                     "entregas fora do ar"),
                      ui::LogColor::Red))
        << Log();
    // 8081 is here although its trip was held back: the note in 'G' does not stop the traceability
    // of the approved one. 8080 has two tracked notes but is handed over once.
    EXPECT_EQ(rastreio->romaneios, (QStringList{"8080", "8081"})) << "the approved notes' own load lists, once each";
    EXPECT_TRUE(NoLog(QStringLiteral("Falha ao enviar o XML da Safe Trace do Romaneio: 8080. Erro: Falha no envio do "
                                     "XML. Erro: certificado recusado"),
                      ui::LogColor::Red))
        << Log();
    EXPECT_TRUE(viagens->romaneios.isEmpty()) << "the REST integration is another layout's";
}

// 8080 and the master 8083 go for 'P' and 8084 for "0". 8081 is held by its note, 8085 is left out
// for its "1", and 8086 is named in red because "A" cannot be read as a number.
TEST_F(MonitoramentoViagemTest, TheRestIntegrationSkipsOnlyTheLoadListWhoseStatusIsNoNumber)
{
    Layout("T");
    MonitoramentoAposEnvioNFe(1, notas, log);
    EXPECT_EQ(viagens->romaneios, (QStringList{"8080", "8083", "8084"})) << Log();
    EXPECT_TRUE(NoLog(QStringLiteral("Envio da Integração Concluída!"), ui::LogColor::Green));
    // The refusal of 8084 comes back as a false result, not an exception, and its message is
    // logged after "Erro: ".
    EXPECT_TRUE(NoLog(QStringLiteral("Erro: Viagem do romaneio 8084"), ui::LogColor::Red)) << Log();
    EXPECT_TRUE(NoLog(QStringLiteral("Romaneio 8086 não integrado: situação do monitoramento \"A\" desconhecida."),
                      ui::LogColor::Red))
        << Log();
    EXPECT_TRUE(entregas->enviados.isEmpty());
}

// 8086 is withdrawn because its single note is cancelled; 8087 also has a protocol but keeps an
// approved note.
TEST_F(MonitoramentoViagemTest, TheCancellationWithdrawsOnlyTripsLeftWithoutApprovedNotes)
{
    Layout("R");
    MonitoramentoAposCancelamentoNFe(1, notas, log);
    // Trip 777 is the protocol stored on load list 8086; nothing follows the last slash because
    // the CNPJ handed over is empty.
    EXPECT_EQ(entregas->cancelados, QStringList{QStringLiteral("777/8086/")}) << Log();
    EXPECT_TRUE(NoLog(QStringLiteral("Integração Viagem Cancelada! Viagem cancelada"), ui::LogColor::Green));
    Layout("T");
    MonitoramentoAposCancelamentoNFe(1, notas, log);
    // The recorder still holds the first withdrawal, so a size of 1 means the second call added
    // nothing.
    EXPECT_EQ(entregas->cancelados.size(), 1) << "no SOAP tracking, nothing to withdraw";
}

TEST_F(MonitoramentoViagemTest, TheCommitmentTermNamesEachLoadListOnce)
{
    core::LimpaClausulaIn(1);
    EXPECT_EQ(RomaneiosDasNotasSelecionadas(), QString()) << "nothing marked, nothing printed";
    // Notes 8080 and 8088 share load list 8080, so three notes give two lines, separated by CR LF
    // with none at the end.
    for (const double id : {8080.0, 8088.0, 8081.0})
        core::InsereClausulaIn(1, id);
    EXPECT_EQ(RomaneiosDasNotasSelecionadas(), QStringLiteral("8080\r\n8081"));
}

} // namespace
} // namespace ne::edoc::mdfe
