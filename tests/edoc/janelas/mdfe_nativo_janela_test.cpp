// A clerk works the demo's manifests on the MDF-e tab of the native-engine
// manager, against the loopback SEFAZ: manifest 7902 (put back in typing)
// and 8561 sent in the list's order in one batch, one authorised (and its
// DAMDFE printed) and one rejected, the rejected one resolved back to
// typing; a contingency manifest kept and transmitted by the resolve in the
// normal mode; a manifest SEFAZ reports cancelled, a silent consultation,
// the service status on both labels; the engine set up from mdfeConfig.ini.
#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/gerenciador_janela.h"

#include "core/u_vorna_db.h"
#include "edoc/componentes_fiscais.h"
#include "edoc/danfe.h"
#include "edoc/mdfe/tx2_mdfe.h"
#include "edoc/tx2.h"
#include "fakes/certificado_empresa.h"
#include "fakes/sefaz_fake.h"
#include "fakes/test_pki.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/net/sefaz_answers.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "support/report_pdf.h"
#include "support/scoped_env.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace ne::edoc::janelas {
namespace {

using ui::testing::ClickCell;
using ui::testing::ScriptedDialogs;

constexpr double kMDFe7902 = 7902;
constexpr double kMDFe8561 = 9000501;

QStringList Coluna(data::Query& q, const char16_t* coluna)
{
    QStringList valores;
    for (q.First(); !q.Eof(); q.Next())
        valores << q.FieldByName(coluna).AsString();
    return valores;
}

// The manifest's key inside a synchronous reception's request.
QString ChaveDoPedido(const test::SefazRequest& pedido)
{
    const QString corpo = QString::fromLatin1(pedido.body);
    const QString dados = QRegularExpression(QStringLiteral("<mdfeDadosMsg[^>]*>([^<]*)<")).match(corpo).captured(1);
    const QByteArray mdfe = net::DescompactarXMLZip(dados.toLatin1());
    return QRegularExpression(QStringLiteral("Id=\"MDFe(\\d{44})\"")).match(QString::fromUtf8(mdfe)).captured(1);
}

class MDFeNativoJanelaTest : public ::testing::Test {
protected:
    MDFeNativoJanelaTest()
    {
        RegistraJanelasEdoc();
        fake.UseForThisProcess();
        test::UsaCertificadoDeTeste(db);
        // The load list's notes are authorised: nothing blocks its manifest.
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL IN "
                                  "(9000501, 9000502, 9000503)"));
        // Manifest 7902 in typing again.
        db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.MDFE SET SITUACAO_MDFE = 'D' WHERE ID_MDFE = 7902"));
        core::LimpaClausulaIn(16);
        for (const double id : {kMDFe8561, kMDFe7902})
            core::InsereClausulaIn(16, id);
    }

    std::vector<QVariant> Linha(double id, const QString& colunas)
    {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        return db.SelectRow("SELECT " + colunas + " FROM VORNA_FIS.MDFE WHERE ID_MDFE = :ID", p);
    }
    QString Situacao(double id) { return Linha(id, QStringLiteral("SITUACAO_MDFE"))[0].toString(); }
    QString Chave(double id) { return Linha(id, QStringLiteral("CHAVE_ACESSO"))[0].toString().trimmed(); }

    static bool NoLog(TF_eDoc_Nativo& janela, const QString& texto, ui::LogColor cor)
    {
        for (const ui::LogLine& l : janela.Log().Lines())
            if (l.text.contains(texto) && l.color == cor)
                return true;
        return false;
    }
    static std::string Log(TF_eDoc_Nativo& janela) { return janela.Log().Texts().join(u'\n').toStdString(); }
    static void Clica(ui::Button* botao)
    {
        ui::FocusControl(botao);
        QTest::keyClick(botao, Qt::Key_Space);
    }
    static void MudaModo(TF_eDoc_Nativo& janela, ScriptedDialogs& dialogs, int item, const QString& mensagem)
    {
        dialogs.Expect(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::mrYes).Expect(mensagem);
        janela.comboModo->SetItemIndex(item);
        janela.MudaModo();
    }

    // The fake serves through the application's event loop: made first.
    const bool aplicacao_ = (ui::App(), true);
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    test::SefazFake fake;
    QTemporaryDir pasta;
    ne::testing::ScopedEnv pastaXml{"NE_MDFE_PASTA_XML", pasta.path().toLocal8Bit()};
    ne::testing::ScopedEnv esquemas{"NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR};
};

TEST_F(MDFeNativoJanelaTest, TwoManifestsGoInTheListsOrderInOneBatchAndTheRejectedOneIsResolved)
{
    fake.ScriptMDFe(Chave(kMDFe8561), {QStringLiteral("611"), QStringLiteral("Rejeicao: Existe MDF-e nao encerrado"), {}});
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    std::vector<double> emails;
    janela->EmailMDFeAutorizado = [&](double id) { emails.push_back(id); };
    ui::testing::WhileModal([&] {
        ASSERT_TRUE(janela->TabSheetMDFe->TabVisible());
        EXPECT_EQ(janela->comboModo->Items(), (QStringList{"Normal", "Contingência"}));
        EXPECT_EQ(Coluna(*janela->Q_MDFe, u"NUMERO_MDFE"), (QStringList{"7902", "8561"}));
        ScriptedDialogs dialogs;
        Clica(janela->btnEnvia);
        const auto pedidos = fake.RequestsOf(QStringLiteral("MDFeRecepcaoSinc"));
        ASSERT_EQ(pedidos.size(), 2) << Log(*janela);
        EXPECT_EQ(ChaveDoPedido(pedidos[0]), Chave(kMDFe7902)) << "in the list's order";
        EXPECT_EQ(ChaveDoPedido(pedidos[1]), Chave(kMDFe8561));
        EXPECT_TRUE(fake.SchemaRefusals().isEmpty()) << fake.SchemaRefusals().join(u'\n').toStdString();
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("MDFe: 7902 : Resultado: 100  Autorizado o uso do MDF-e"),
                          ui::LogColor::Green))
            << Log(*janela);
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("MDFe: 8561 : Resultado: 611  Rejeicao"), ui::LogColor::Red));
        EXPECT_EQ(Coluna(*janela->Q_MDFe, u"DESCRICAO_SITUACAO"), (QStringList{"AUTORIZADO", "PROCESSAMENTO"}));
        ui::testing::Screenshot(janela, "edoc_nativo_mdfe_enviado");

        // Printed: the authorised one's DAMDFE; the rejected one has none.
        const QString impresso = QDir(pasta.path()).filePath(QStringLiteral("impresso.pdf"));
        report::test::PrintIntoPdfFile(impresso);
        dialogs.Expect(QStringLiteral("Documentos impressos na impressora padrão!"));
        Clica(janela->btnImprime);
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("MDF-e 8561: sem DAMDFE"), ui::LogColor::Red)) << Log(*janela);
        EXPECT_TRUE(report::test::PdfPageText(impresso, 1).contains(ChaveFormatada(Chave(kMDFe7902))));

        // Only the rejected one, by mouse: SEFAZ does not know it.
        ClickCell(janela->DBTVMDFe, 0, 0);
        Clica(janela->btnResolve);
        EXPECT_EQ(fake.RequestsOf(QStringLiteral("MDFeConsulta")).size(), 1) << Log(*janela);
        dialogs.VerifyDone();
        janela->Close();
    });
    g->gerenciarMDFe();

    const auto lotes = db.SelectRows(QStringLiteral("SELECT ARQUIVO_TX2 FROM VORNA_FIS.MDFE WHERE ID_MDFE IN (7902, "
                                                    "9000501) ORDER BY ID_MDFE"),
                                     {});
    ASSERT_EQ(lotes.size(), 2u);
    const QString lote = lotes[0][0].toString().section(u'\n', 1, 1);
    EXPECT_TRUE(lote.startsWith(QStringLiteral("idLote="))) << lote.toStdString();
    EXPECT_EQ(lotes[1][0].toString().section(u'\n', 1, 1), lote) << "one batch number for the send";
    // The demo manifest's text is the one the server path builds and keeps.
    mdfe::TMDFe servidor;
    servidor.id_mdfe = kMDFe8561;
    mdfe::montarTX2MDFe(servidor, lote.section(u'=', 1).toDouble());
    EXPECT_EQ(lotes[1][0].toString(), tx2::Texto(servidor.MDFe));

    const auto autorizado = Linha(kMDFe7902, QStringLiteral("SITUACAO_MDFE, NUMERO_PROTOCOLO, DATA_AUTORIZACAO, "
                                                            "ARQUIVO_MDFE"));
    EXPECT_EQ(autorizado[0].toString(), QStringLiteral("A"));
    EXPECT_FALSE(autorizado[1].toString().isEmpty());
    EXPECT_TRUE(autorizado[2].toDateTime().isValid());
    QFile processado(QDir(pasta.path()).filePath(Chave(kMDFe7902) + "-mdfe.xml"));
    ASSERT_TRUE(processado.open(QIODevice::ReadOnly));
    EXPECT_EQ(autorizado[3].toString().toUtf8(), processado.readAll());
    EXPECT_EQ(emails, (std::vector<double>{kMDFe7902})) << "the mail follows the authorisation only";

    const auto resolvido = Linha(kMDFe8561, QStringLiteral("SITUACAO_MDFE, FORMA_EMISSAO"));
    EXPECT_EQ(resolvido[0].toString(), QStringLiteral("D"));
    EXPECT_EQ(resolvido[1].toInt(), 1);
}

TEST_F(MDFeNativoJanelaTest, AContingencyManifestIsKeptUntilTheResolveInNormalModeTransmitsIt)
{
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        ScriptedDialogs dialogs;
        ClickCell(janela->DBTVMDFe, 0, 0);
        MudaModo(*janela, dialogs, 1,
                 QStringLiteral("Modo de Emissão alterado com sucesso para Contingência \nInforme o Motivo da "
                                "Contingência."));
        EXPECT_TRUE(janela->GroupBoxMotivoContingencia->Visible());
        dialogs.Expect(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir!"));
        Clica(janela->btnEnvia);
        ui::testing::ChooseWithKeys(janela->ComboBoxMotivoContingencia, QStringLiteral("Sem acesso à internet"));
        Clica(janela->btnEnvia);
        EXPECT_TRUE(fake.Requests().isEmpty()) << "issued offline";
        EXPECT_TRUE(Linha(kMDFe8561, QStringLiteral("ARQUIVO_MDFE"))[0].toString().contains(
            QStringLiteral("<tpEmis>2</tpEmis>")))
            << "its DAMDFE travels with the truck";
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("MDFe: 8561 : Resultado: MDFe emitido em Contingência"),
                          ui::LogColor::Green))
            << Log(*janela);

        dialogs.Expect(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"));
        Clica(janela->btnResolve);
        MudaModo(*janela, dialogs, 0, QStringLiteral("Modo de Emissão alterado com sucesso para Normal"));
        EXPECT_FALSE(janela->GroupBoxMotivoContingencia->Visible());
        Clica(janela->btnResolve);
        EXPECT_EQ(fake.RequestsOf(QStringLiteral("MDFeRecepcaoSinc")).size(), 1) << Log(*janela);
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("MDFe: 8561 : Resultado: 100  "), ui::LogColor::Green));
        dialogs.VerifyDone();
        janela->Close();
    });
    g->gerenciarMDFe();
    const auto linha = Linha(kMDFe8561, QStringLiteral("SITUACAO_MDFE, FORMA_EMISSAO, CONTINGENCIA_JUSTIFICATIVA"));
    EXPECT_EQ(linha[0].toString(), QStringLiteral("A"));
    EXPECT_EQ(linha[1].toInt(), 2);
    EXPECT_EQ(linha[2].toString(), QStringLiteral("Sem acesso à internet"));
    EXPECT_EQ(Chave(kMDFe8561).mid(34, 1), QStringLiteral("2")) << "the key carries the form it went out in";
    // The demo manifest's DAMDFE from its processed XML.
    const QString damdfe = report::test::OutputPath(QStringLiteral("damdfe_demo_8561.pdf"));
    ExportarDamdfe(Linha(kMDFe8561, QStringLiteral("ARQUIVO_MDFE"))[0].toString().toUtf8(), damdfe);
    report::test::SaveFirstPagePng(damdfe);
    const QString pagina = report::test::PdfPageText(damdfe, 1);
    for (const char* esperado : {"RQW2B34 / MLK4C21", "BLUMENAU", "CURITIBA", "79.222.333/0001-05"})
        EXPECT_TRUE(pagina.contains(QString::fromUtf8(esperado))) << esperado << "\n" << pagina.toStdString();
}

TEST_F(MDFeNativoJanelaTest, ASendSefazNeverAnswersLeavesTheManifestForTheResolveAndTheRestWaits)
{
    test::SefazFake::NFeOutcome mudo;
    mudo.silent = true;
    fake.ScriptMDFe(Chave(kMDFe7902), mudo);
    ne::testing::ScopedEnv curto{"NE_SEFAZ_TIMEOUT_TOTAL_MS", "1500"};
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        Clica(janela->btnEnvia);
        EXPECT_EQ(fake.RequestsOf(QStringLiteral("MDFeRecepcaoSinc")).size(), 1) << Log(*janela);
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("O MDF-e fica em processamento: use o Resolve."), ui::LogColor::Red))
            << Log(*janela);
        janela->Close();
    });
    g->gerenciarMDFe();
    EXPECT_EQ(Situacao(kMDFe7902), QStringLiteral("P")) << "it may have reached SEFAZ";
    EXPECT_EQ(Situacao(kMDFe8561), QStringLiteral("D")) << "the rest of the list waits";
}

TEST_F(MDFeNativoJanelaTest, TheResolveWritesWhatSefazKnowsAndASilentOneLeavesTheManifestPending)
{
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.MDFE SET SITUACAO_MDFE = 'P' WHERE ID_MDFE IN (7902, 9000501)"));
    fake.ScriptMDFeSituation(Chave(kMDFe7902),
                             {QStringLiteral("101"), QStringLiteral("Cancelamento de MDF-e homologado"),
                              test::SefazFake::ProcEventoMDFe(Chave(kMDFe7902), QStringLiteral("110111"),
                                                              QStringLiteral("958260000000101"),
                                                              QStringLiteral("2026-12-19T09:30:00-03:00"))});
    ne::testing::ScopedEnv curto{"NE_SEFAZ_TIMEOUT_TOTAL_MS", "1500"};
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        Clica(janela->btnAtualizaStatus);
        EXPECT_EQ(janela->lblSefaz->Caption(), QStringLiteral("Serviço em operação"));
        EXPECT_EQ(janela->lblScan->Caption(),
                  QStringLiteral("Contingência do MDF-e é offline - SEFAZ Autorizadora em Operação"));
        EXPECT_FALSE(janela->btnAtualizaStatus->Enabled()) << "free again when its timer runs out";
        EXPECT_EQ(fake.RequestsOf(QStringLiteral("MDFeStatusServico")).size(), 1);

        // 7902 alone, then 8561 alone with SEFAZ silent.
        ClickCell(janela->DBTVMDFe, 1, 0);
        Clica(janela->btnResolve);
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("MDFe: 7902 : Resultado: Cancelamento de MDF-e homologado"),
                          ui::LogColor::Green))
            << Log(*janela);
        ClickCell(janela->DBTVMDFe, 0, 0);
        ClickCell(janela->DBTVMDFe, 1, 0);
        fake.Then(QStringLiteral("MDFeConsulta"), {200, {}, true});
        Clica(janela->btnResolve);
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("O MDF-e continua em processamento."), ui::LogColor::Red))
            << Log(*janela);
        janela->Close();
    });
    g->gerenciarMDFe();
    const auto cancelado = Linha(kMDFe7902, QStringLiteral("SITUACAO_MDFE, DATA_CANCELAMENTO, XML_CANCELAMENTO"));
    EXPECT_EQ(cancelado[0].toString(), QStringLiteral("C"));
    EXPECT_EQ(cancelado[1].toDateTime(), QDateTime(QDate(2026, 12, 19), QTime(9, 30)));
    EXPECT_TRUE(cancelado[2].toString().contains(QStringLiteral("110111")));
    EXPECT_EQ(Situacao(kMDFe8561), QStringLiteral("P")) << "SEFAZ was not heard: it may hold it authorised";
}

TEST_F(MDFeNativoJanelaTest, WithoutAUsableCertificateAtualizaStaysOff)
{
    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = '/nao/existe.pfx'"));
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        Clica(janela->btnAtualizaStatus);
        EXPECT_FALSE(janela->btnAtualizaStatus->Enabled());
        EXPECT_TRUE(fake.Requests().isEmpty());
        janela->Close();
    });
    ScriptedDialogs dialogs;
    dialogs.Expect(QStringLiteral("Não foi possível localizar o certificado digital."));
    g->gerenciarMDFe();
}

TEST_F(MDFeNativoJanelaTest, TheComponentsIniFileSetsTheEngineUp)
{
    QTemporaryDir programa;
    QFile ini(QDir(programa.path()).filePath(QStringLiteral("mdfeConfig.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Sefaz]\nAmbiente=2\nCaBundle=" + test::TestPki::Get().caPem.toUtf8() + "\n");
    ini.close();
    ne::testing::ScopedEnv homologacao{"NE_SEFAZ_MDFESTATUSSERVICO_HOMOLOGACAO",
                                       fake.Url(QStringLiteral("MDFeStatusServico")).toString().toLatin1()};
    const auto motor = CriaComponenteEmissaoMDFe(CarregaParametrosEdoc(1), 0, programa.path());
    EXPECT_TRUE(motor->StatusDoServico().contains("<cStat>107</cStat>"));
    const auto pedidos = fake.RequestsOf(QStringLiteral("MDFeStatusServico"));
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_TRUE(pedidos[0].body.contains("<tpAmb>2</tpAmb>")) << "the ini's environment, not the company's";
}

} // namespace
} // namespace ne::edoc::janelas
