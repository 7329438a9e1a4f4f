// A clerk cancels, closes and gives drivers to authorised manifests on the
// MDF-e tab of both manager windows: the server window against the manager
// server fake (manifests 8050 and 8051 of the demo), the component window
// against the loopback SEFAZ (manifest 7902 sent first, so that SEFAZ knows
// it).
#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "empresa_no_servidor.h"

#include "core/u_vorna_db.h"
#include "edoc/manager_cliente.h"
#include "edoc/mdfe/eventos_mdfe.h"
#include "fakes/certificado_empresa.h"
#include "fakes/sefaz_fake.h"
#include "forms/pesquisa_global.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "support/scoped_env.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QDate>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace ne::edoc::janelas {
namespace {

using ui::testing::ClickButton;
using ui::testing::ScriptedDialogs;
using ui::testing::WhileModal;

const QString kJustificativa = QStringLiteral("Carga devolvida & refeita: Frete=0");
const QString kSoAutorizada = QStringLiteral("Atenção! Somente é permitido cancelar uma MDFe na situação \"Autorizada\"!");

void PorTeclado(ui::Button* botao)
{
    ui::FocusControl(botao);
    QTest::keyClick(botao, Qt::Key_Space);
}

// The justification dialog answered the next time a road shows it.
void JustificaAoAbrir(const QString& texto, bool confirma = true)
{
    WhileModal([texto, confirma] {
        QWidget* dialogo = QApplication::activeModalWidget();
        ASSERT_NE(dialogo, nullptr);
        ui::testing::TypeInto(dialogo, QStringLiteral("MemoJustificativaCancelamento"), texto);
        ClickButton(dialogo, confirma ? QStringLiteral("SpeedButton2") : QStringLiteral("SpeedButton1"));
    });
}

// The driver of that employee code picked in the search the next time it opens.
void EscolheCondutorAoAbrir(double codigo)
{
    if (!forms::F_PesquisaGlobal5)
        ui::Form::CreateForm(forms::F_PesquisaGlobal5, nullptr);
    WhileModal([codigo] {
        forms::TF_PesquisaGlobal5& pesquisa = *forms::F_PesquisaGlobal5;
        EXPECT_FALSE(pesquisa.Query->Locate(QStringLiteral("Código"), 8052.0)) << "a clerk is no driver";
        EXPECT_TRUE(pesquisa.Query->Locate(QStringLiteral("Código"), codigo));
        ClickButton(&pesquisa, QStringLiteral("B_OK"));
    });
}

class EventosMDFeBase : public ::testing::Test {
protected:
    EventosMDFeBase() { RegistraJanelasEdoc(); }

    std::vector<QVariant> Linha(double id, const QString& colunas)
    {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        return db.SelectRow("SELECT " + colunas + " FROM VORNA_FIS.MDFE WHERE ID_MDFE = :ID", p);
    }
    QString Situacao(double id) { return Linha(id, QStringLiteral("SITUACAO_MDFE"))[0].toString(); }
    QString Chave(double id) { return Linha(id, QStringLiteral("CHAVE_ACESSO"))[0].toString().trimmed(); }
    void PoeSituacao(double id, const char* situacao)
    {
        auto params = ne::test::Valores({{"SITUACAO", QString::fromLatin1(situacao)}, {"ID", id}});
        db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.MDFE SET SITUACAO_MDFE = :SITUACAO WHERE ID_MDFE = :ID"), params);
    }
    // The manifests the caller lists, in this order.
    static void Lista(std::initializer_list<double> ids)
    {
        core::LimpaClausulaIn(16);
        for (const double id : ids)
            core::InsereClausulaIn(16, id);
    }
    std::vector<std::vector<QVariant>> Condutores(double id)
    {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        return db.SelectRows(QStringLiteral("SELECT SEQUENCIA_EVENTO, ID_ENTIDADE, NOME, CPF FROM VORNA_FIS.MDFE_MOTORISTA "
                                            "WHERE ID_MDFE = :ID AND SEQUENCIA_EVENTO IS NOT NULL ORDER BY SEQUENCIA_EVENTO"),
                             p);
    }
    static bool NoLog(TF_eDocBase& janela, const QString& texto, ui::LogColor cor)
    {
        for (const ui::LogLine& l : janela.Log().Lines())
            if (l.text.contains(texto) && l.color == cor)
                return true;
        return false;
    }
    static std::string Log(TF_eDocBase& janela) { return janela.Log().Texts().join(u'\n').toStdString(); }

    // The fakes serve through the application's event loop: made first.
    const bool aplicacao_ = (ui::App(), true);
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
};

// ---- the server window ------------------------------------------------------

class EventosMDFeServidorTest : public EventosMDFeBase {
protected:
    EventosMDFeServidorTest()
    {
        for (const double id : {8050.0, 8051.0}) {
            test::DocumentoManager d;
            d.chave = Chave(id);
            d.numero = QString::number(id);
            d.protocolo = QStringLiteral("94226000000%1").arg(id);
            d.dtAutorizacao = QDate::currentDate().toString(u"dd/MM/yyyy") + QStringLiteral(" 08:00:00");
            servidor.Adiciona(d);
        }
    }
    int Pedidos(const QString& caminho) const
    {
        int n = 0;
        for (const test::ReceivedRequest& r : servidor.Requests())
            n += r.path == caminho;
        return n;
    }
    QList<QHash<QString, QString>> Eventos(const QString& operacao) const
    {
        QList<QHash<QString, QString>> eventos;
        for (const auto& e : servidor.EventosMDFe())
            if (e.value(QStringLiteral("operacao")) == operacao)
                eventos << e;
        return eventos;
    }

    teste::EmpresaNoServidor empresa{db};
    test::ManagerServidorFake& servidor = empresa.servidor;
};

TEST_F(EventosMDFeServidorTest, TheCancellationRefusesWhatIsNotAuthorisedAndStoresWhatSefazRegistered)
{
    PoeSituacao(8051, "D");
    Lista({8050, 8051});
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        ScriptedDialogs dialogs;
        // A manifest in typing: refused before the question.
        dialogs.Expect(QStringLiteral("Não é permitido o cancelamento da(s) MDFe(s) 8051 pois somente é permitido o "
                                      "cancelamento de MDFe Autorizadas! "));
        PorTeclado(janela->btnCancela);
        EXPECT_TRUE(Eventos(QStringLiteral("cancela")).isEmpty());

        // Closed (passes the check, refused alone) and authorised; the dialog
        // left first: no status asked (its three minutes are past).
        PoeSituacao(8051, "E");
        janela->btnAtualizaStatus->SetEnabled(true);
        const int status = Pedidos(QStringLiteral("/ManagerAPIWeb/mdfe/status"));
        dialogs.Expect(QStringLiteral("Deseja realmente Cancelar esta(s) MDFe(s)?"), ui::mrYes);
        JustificaAoAbrir(kJustificativa, false);
        PorTeclado(janela->btnCancela);
        EXPECT_EQ(Pedidos(QStringLiteral("/ManagerAPIWeb/mdfe/status")), status);
        EXPECT_TRUE(Eventos(QStringLiteral("cancela")).isEmpty());

        dialogs.Expect(QStringLiteral("Deseja realmente Cancelar esta(s) MDFe(s)?"), ui::mrYes).Expect(kSoAutorizada);
        JustificaAoAbrir(kJustificativa);
        QTest::mouseClick(janela->btnCancela, Qt::LeftButton);
        EXPECT_GT(Pedidos(QStringLiteral("/ManagerAPIWeb/mdfe/status")), status) << Log(*janela);
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("Evento registrado e vinculado a MDF-e"), ui::LogColor::Green))
            << Log(*janela);
        dialogs.VerifyDone();
        ui::testing::Screenshot(janela, "edoc_mdfe_cancelado");
        janela->Close();
    });
    g->gerenciarMDFe();

    const auto eventos = Eventos(QStringLiteral("cancela"));
    ASSERT_EQ(eventos.size(), 1) << "the closed one sends nothing";
    EXPECT_EQ(eventos[0].value(QStringLiteral("chavenota")), Chave(8050));
    EXPECT_EQ(eventos[0].value(QStringLiteral("justificativa")), kJustificativa) << "arrives whole";
    EXPECT_TRUE(eventos[0].value(QStringLiteral("dhevento")).contains(u'T'));
    const auto c = Linha(8050, QStringLiteral("SITUACAO_MDFE, NUMERO_PROTOCOLO_CANCELAMENTO, JUSTIFICATIVA_CANCELAMENTO, "
                                              "USUARIO_CANCELAMENTO, DATA_CANCELAMENTO, XML_CANCELAMENTO"));
    EXPECT_EQ(c[0].toString(), QStringLiteral("C"));
    EXPECT_EQ(c[1].toString(), servidor.Documento(Chave(8050))->protocoloCancelamento);
    EXPECT_EQ(c[2].toString(), kJustificativa);
    EXPECT_EQ(c[3].toString(), db.SelectRow(QStringLiteral("SELECT TRIM(USER) FROM DUAL"), {})[0].toString());
    EXPECT_EQ(c[4].toDateTime(), QDateTime(QDate(2026, 12, 19), QTime(11, 0)));
    EXPECT_TRUE(c[5].toString().contains(QStringLiteral("<procEventoMDFe"))) << c[5].toString().toStdString();
    EXPECT_EQ(Situacao(8051), QStringLiteral("E"));
}

TEST_F(EventosMDFeServidorTest, ACancellationSefazRefusesStaysInProcessing)
{
    Lista({8050});
    servidor.InjetaResposta(QStringLiteral("/ManagerAPIWeb/mdfe/cancela"),
                            "|101|Rejeicao: Prazo de cancelamento superior ao previsto");
    // While the event is out, nothing is held open: the manifest already
    // waits in processing.
    int esperas = 0;
    servidor.AoReceber(QStringLiteral("/ManagerAPIWeb/mdfe/cancela"), [&] {
        ++esperas;
        EXPECT_FALSE(db.InTransaction());
        EXPECT_EQ(Situacao(8050), QStringLiteral("P"));
    });
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Deseja realmente Cancelar esta(s) MDFe(s)?"), ui::mrYes);
        JustificaAoAbrir(kJustificativa);
        PorTeclado(janela->btnCancela);
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("Rejeicao: Prazo de cancelamento"), ui::LogColor::Red)) << Log(*janela);
        EXPECT_TRUE(janela->btnCancela->Enabled());
        dialogs.VerifyDone();
        janela->Close();
    });
    g->gerenciarMDFe();
    const auto c = Linha(8050, QStringLiteral("SITUACAO_MDFE, NUMERO_PROTOCOLO_CANCELAMENTO"));
    EXPECT_EQ(esperas, 1);
    EXPECT_EQ(c[0].toString(), QStringLiteral("P")) << "for the resolve";
    EXPECT_TRUE(c[1].isNull() || c[1].toString().isEmpty());
}

TEST_F(EventosMDFeServidorTest, DriversAreIncludedUnderTheirOwnSequenceAndTheManifestIsClosedToday)
{
    Lista({8051});
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        ScriptedDialogs dialogs;
        EXPECT_FALSE(janela->btnInserirCondutor->isVisible()) << "hidden, as the installations have it";
        for (const double codigo : {8050.0, 8051.0}) {
            EscolheCondutorAoAbrir(codigo);
            janela->btnInserirCondutor->Click();
        }
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("Evento registrado e vinculado a MDF-e"), ui::LogColor::Green))
            << Log(*janela);

        dialogs.Expect(QStringLiteral("Deseja realmente Encerrar esta(s) MDFe(s)?"), ui::mrYes);
        QTest::mouseClick(janela->btnEncerra, Qt::LeftButton);
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("135 Evento registrado e vinculado a MDF-e"), ui::LogColor::Green))
            << "an accepted closing is no red line: " << Log(*janela);
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("MDFe: 8051 : Resultado: 132  Encerramento de MDF-e homologado"),
                          ui::LogColor::Green)) << Log(*janela);
        ui::testing::Screenshot(janela, "edoc_mdfe_encerrado");

        // Closed: no driver any more.
        dialogs.Expect(QStringLiteral("Atenção! Somente é permitido inserir um novo condutor para uma MDFe na "
                                      "situação \"Autorizada\"!"));
        EscolheCondutorAoAbrir(8050);
        janela->btnInserirCondutor->Click();
        dialogs.VerifyDone();
        janela->Close();
    });
    g->gerenciarMDFe();

    const auto inclusoes = Eventos(QStringLiteral("inccond"));
    ASSERT_EQ(inclusoes.size(), 2);
    EXPECT_EQ(inclusoes[0].value(QStringLiteral("sequenciaevento")), QStringLiteral("1"));
    EXPECT_EQ(inclusoes[1].value(QStringLiteral("sequenciaevento")), QStringLiteral("2"));
    EXPECT_EQ(inclusoes[0].value(QStringLiteral("nomecondutor")), QStringLiteral("PEDRO ANTUNES & FILHO"));
    EXPECT_EQ(inclusoes[0].value(QStringLiteral("cpfcondutor")), QStringLiteral("80508050855"));
    EXPECT_EQ(inclusoes[0].value(QStringLiteral("documento")), QStringLiteral("ICO"));
    const auto condutores = Condutores(8051);
    ASSERT_EQ(condutores.size(), 2u);
    EXPECT_EQ(condutores[0][0].toInt(), 1);
    EXPECT_EQ(condutores[0][1].toDouble(), 8050);
    EXPECT_EQ(condutores[0][2].toString(), QStringLiteral("PEDRO ANTUNES & FILHO"));
    EXPECT_EQ(condutores[1][0].toInt(), 2);
    EXPECT_EQ(condutores[1][3].toString(), QStringLiteral("80518051862"));

    const auto encerramentos = Eventos(QStringLiteral("encerra"));
    ASSERT_EQ(encerramentos.size(), 1);
    EXPECT_EQ(encerramentos[0].value(QStringLiteral("dataencerramento")), QDate::currentDate().toString(Qt::ISODate))
        << "no closing day typed: today";
    EXPECT_EQ(encerramentos[0].value(QStringLiteral("codufencerramento")), QStringLiteral("42"));
    EXPECT_EQ(encerramentos[0].value(QStringLiteral("codmunicipioencerramento")), QStringLiteral("4204202"));
    EXPECT_EQ(encerramentos[0].value(QStringLiteral("numprotocolo")), QStringLiteral("942260000008051"));
    const auto e = Linha(8051, QStringLiteral("SITUACAO_MDFE, DATA_ENCERRAMENTO, NUMERO_PROTOCOLO_ENCERRAMENTO"));
    EXPECT_EQ(e[0].toString(), QStringLiteral("E"));
    EXPECT_EQ(e[1].toDateTime().date(), QDate::currentDate());
    EXPECT_EQ(e[2].toString(), servidor.Documento(Chave(8051))->protocoloEncerramento);
}

// Straight through the roads: what no window reaches.
TEST_F(EventosMDFeServidorTest, TheClosingRoadWarnsOnProcessingRecordsAClosingDoneBeforeAndLogsAnUnknownDriver)
{
    ClienteManager cliente;
    cliente.Configura(1);
    ui::testing::ScriptedPrompts prompts;
    ui::RoadLog log(prompts);
    mdfe::ContextoMDFe contexto{cliente, log, {}, {}, {}};
    const auto eventos = mdfe::EventosPeloServidor(contexto);

    PoeSituacao(8050, "P");
    prompts.Expect(QStringLiteral("Atenção! Somente é permitido encerrar uma MDFe na situação \"Autorizada\"!"));
    mdfe::encerrarMDFe(*eventos, 8050);
    EXPECT_TRUE(Eventos(QStringLiteral("encerra")).isEmpty()) << "nothing sent";

    // The server closed it already: refused, and recorded from the query.
    test::DocumentoManager fechado = *servidor.Documento(Chave(8051));
    fechado.situacao = QStringLiteral("ENCERRADA");
    fechado.dtEncerramento = QStringLiteral("18/12/2026 17:30:00");
    fechado.protocoloEncerramento = QStringLiteral("958100000000777");
    servidor.Adiciona(fechado);
    mdfe::encerrarMDFe(*eventos, 8051);
    const auto e = Linha(8051, QStringLiteral("SITUACAO_MDFE, DATA_ENCERRAMENTO, NUMERO_PROTOCOLO_ENCERRAMENTO"));
    EXPECT_EQ(e[0].toString(), QStringLiteral("E")) << log.Texts().join(u'\n').toStdString();
    EXPECT_EQ(e[1].toDateTime(), QDateTime(QDate(2026, 12, 18), QTime(17, 30)));
    EXPECT_EQ(e[2].toString(), QStringLiteral("958100000000777"));

    // A failure shows the closing's own box and reaches the caller.
    PoeSituacao(8050, "A");
    servidor.InjetaResposta(QStringLiteral("/ManagerAPIWeb/mdfe/encerra"), "EXCEPTION|EspdManagerException|Falha");
    prompts.Expect(QStringLiteral("Ocorreu um erro durante o Encerramento da MDFe.\nVerifique a mensagem destacada"));
    EXPECT_THROW(mdfe::encerrarMDFe(*eventos, 8050), std::exception);
    EXPECT_EQ(Situacao(8050), QStringLiteral("A"));
    // SEFAZ's refusal is the red line the box points to.
    servidor.InjetaResposta(QStringLiteral("/ManagerAPIWeb/mdfe/encerra"), "|218|Rejeicao: MDF-e ja encerrado");
    prompts.Expect(QStringLiteral("Ocorreu um erro durante o Encerramento da MDFe.\nVerifique a mensagem destacada"));
    EXPECT_THROW(mdfe::encerrarMDFe(*eventos, 8050), std::exception);
    EXPECT_TRUE(std::any_of(log.Lines().begin(), log.Lines().end(), [](const ui::LogLine& l) {
        return l.text == u"218 Rejeicao: MDF-e ja encerrado" && l.color == ui::LogColor::Red;
    })) << log.Texts().join(u'\n').toStdString();
    EXPECT_EQ(Situacao(8050), QStringLiteral("A"));

    // A driver refused (the same sequence twice) has its own box and no row.
    mdfe::gravarCondutorMDFe({8050, QStringLiteral("80508050855"), QStringLiteral("PEDRO")}, 8050, 1);
    servidor.InjetaResposta(QStringLiteral("/ManagerAPIWeb/mdfe/inccond"), "|631|Rejeicao: Duplicidade de evento");
    prompts.Expect(QStringLiteral("Ocorreu um erro durante a Inclusão do Condutor da MDFe."));
    EXPECT_THROW(mdfe::inserirCondutorMDFe(*eventos, mdfe::LeMDFeSelecionados({8050}), 8051), std::exception);
    EXPECT_EQ(Condutores(8050).size(), 1u);
    EXPECT_EQ(mdfe::ProximaSequenciaCondutor(8050), 2);

    mdfe::inserirCondutorMDFe(*eventos, mdfe::LeMDFeSelecionados({8050}), 999999);
    EXPECT_EQ(log.Lines().back().text, QStringLiteral("Condutor 999999não localizado..."));
    EXPECT_EQ(log.Lines().back().color, ui::LogColor::Red);
    prompts.VerifyDone();
}

// ---- the component window ---------------------------------------------------

class EventosMDFeNativoTest : public EventosMDFeBase {
protected:
    EventosMDFeNativoTest()
    {
        sefaz.UseForThisProcess();
        test::UsaCertificadoDeTeste(db);
        PoeSituacao(7902, "D");
        Lista({7902});
    }
    // Manifest 7902 authorised by the loopback SEFAZ from the window.
    static void Envia(TF_eDoc_Nativo& janela)
    {
        PorTeclado(janela.btnEnvia);
        ASSERT_TRUE(NoLog(janela, QStringLiteral("MDFe: 7902 : Resultado: 100"), ui::LogColor::Green)) << Log(janela);
    }
    QList<QByteArray> Eventos(const char* tipo) const
    {
        QList<QByteArray> eventos;
        for (const test::SefazRequest& r : sefaz.RequestsOf(QStringLiteral("MDFeRecepcaoEvento")))
            if (r.body.contains(QByteArray("<tpEvento>") + tipo + "</tpEvento>"))
                eventos << r.body;
        return eventos;
    }

    test::SefazFake sefaz;
    QTemporaryDir pasta;
    ne::testing::ScopedEnv pastaXml{"NE_MDFE_PASTA_XML", pasta.path().toLocal8Bit()};
    ne::testing::ScopedEnv esquemas{"NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR};
};

TEST_F(EventosMDFeNativoTest, AnAuthorisedManifestIsCancelledThroughTheEngine)
{
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        ScriptedDialogs dialogs;
        Envia(*janela);
        dialogs.Expect(QStringLiteral("Deseja realmente Cancelar esta(s) MDFe(s)?"), ui::mrYes);
        JustificaAoAbrir(kJustificativa);
        PorTeclado(janela->btnCancela);
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("Evento registrado e vinculado a MDF-e"), ui::LogColor::Green))
            << Log(*janela);
        dialogs.VerifyDone();
        ui::testing::Screenshot(janela, "edoc_nativo_mdfe_cancelado");
        janela->Close();
    });
    g->gerenciarMDFe();

    EXPECT_TRUE(sefaz.SchemaRefusals().isEmpty()) << sefaz.SchemaRefusals().join(u'\n').toStdString();
    const auto eventos = Eventos("110111");
    ASSERT_EQ(eventos.size(), 1);
    EXPECT_TRUE(eventos[0].contains("<xJust>Carga devolvida &amp; refeita: Frete=0</xJust>"));
    const auto c = Linha(7902, QStringLiteral("SITUACAO_MDFE, NUMERO_PROTOCOLO_CANCELAMENTO, JUSTIFICATIVA_CANCELAMENTO, "
                                              "DATA_CANCELAMENTO, XML_CANCELAMENTO"));
    EXPECT_EQ(c[0].toString(), QStringLiteral("C"));
    EXPECT_FALSE(c[1].toString().isEmpty());
    EXPECT_EQ(c[2].toString(), kJustificativa);
    EXPECT_EQ(c[3].toDateTime(), QDateTime(QDate(2026, 12, 19), QTime(11, 0)));
    EXPECT_TRUE(c[4].toString().contains(QStringLiteral("procEventoMDFe"))) << c[4].toString().toStdString();
}

TEST_F(EventosMDFeNativoTest, TwoDriversAndTheClosingGoAsTheEnginesEvents)
{
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        ScriptedDialogs dialogs;
        Envia(*janela);
        for (const double codigo : {8050.0, 8051.0}) {
            EscolheCondutorAoAbrir(codigo);
            janela->btnInserirCondutor->Click();
        }
        dialogs.Expect(QStringLiteral("Deseja realmente Encerrar esta(s) MDFe(s)?"), ui::mrYes);
        PorTeclado(janela->btnEncerra);
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("MDFe: 7902 : Resultado: 132"), ui::LogColor::Green)) << Log(*janela);

        dialogs.Expect(QStringLiteral("Deseja realmente Cancelar esta(s) MDFe(s)?"), ui::mrYes).Expect(kSoAutorizada);
        JustificaAoAbrir(kJustificativa);
        QTest::mouseClick(janela->btnCancela, Qt::LeftButton);
        dialogs.VerifyDone();
        janela->Close();
    });
    g->gerenciarMDFe();

    EXPECT_TRUE(sefaz.SchemaRefusals().isEmpty()) << sefaz.SchemaRefusals().join(u'\n').toStdString();
    const auto inclusoes = Eventos("110114");
    ASSERT_EQ(inclusoes.size(), 2);
    EXPECT_TRUE(inclusoes[0].contains("<nSeqEvento>1</nSeqEvento>"));
    EXPECT_TRUE(inclusoes[1].contains("<nSeqEvento>2</nSeqEvento>")) << "not refused as a duplicate";
    EXPECT_EQ(Condutores(7902).size(), 2u);
    EXPECT_EQ(Eventos("110112").size(), 1);
    EXPECT_TRUE(Eventos("110111").isEmpty()) << "a closed manifest is not cancelled";
    const auto e = Linha(7902, QStringLiteral("SITUACAO_MDFE, DATA_ENCERRAMENTO, NUMERO_PROTOCOLO_ENCERRAMENTO"));
    EXPECT_EQ(e[0].toString(), QStringLiteral("E"));
    EXPECT_TRUE(e[1].toDateTime().isValid());
    EXPECT_FALSE(e[2].toString().isEmpty());
}

} // namespace
} // namespace ne::edoc::janelas
