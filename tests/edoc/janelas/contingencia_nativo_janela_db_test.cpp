// A clerk of company 1 (SC) sends demo notes from the native-engine window
// in the contingency forms its mode list offers: the note reaches that
// form's service with the form in its key and in ide, with the moment and
// the reason chosen; the EPEC note is registered, kept with SEFAZ's answer,
// prints from the signed note and is transmitted later as that same note.
#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "edoc/nfe/envio_nfe.h"
#include "edoc/nfe/tx2_nfe.h"
#include "edoc/nfe_componente/envio_componente_fixture.h"
#include "edoc/nativo/escritor_nfe.h"
#include "edoc/situacao_nota.h"

#include "fakes/certificado_empresa.h"
#include "fakes/sefaz_fake.h"
#include "platform/report/printing.h"
#include "platform/ui/controls.h"
#include "support/report_pdf.h"
#include "support/scoped_env.h"
#include "support/sql_values.h"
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

using nfe::testing::Executa;

class ContingenciaNativoJanelaTest : public ::testing::Test {
protected:
    ContingenciaNativoJanelaTest()
    {
        RegistraJanelasEdoc();
        fake.UseForThisProcess();
        test::UsaCertificadoDeTeste(db);
        Executa(db, "UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'N'");
        // The demo's own TX2 and the installation's procedure that stamps the form.
        servicos.inicioSincrono = QDateTime(QDate(2099, 1, 1), QTime(0, 0));
        nfe::ServicosEnvioNFe s = nfe::TrocaServicosEnvioNFe({});
        s.montarTX2 = nfe::MontarTX2NFe;
        s.setarFormaEmissao = SetarFormaEmissaoNota;
        nfe::TrocaServicosEnvioNFe(std::move(s));
    }

    QStringList Nota(double id)
    {
        return test::Rows(db,
                          QStringLiteral("SELECT SITUACAO, FORMA_EMISSAO, CHAVE_ACESSO, CONTINGENCIA_JUSTIFICATIVA "
                                         "FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
                          ne::test::Valores({{"ID", qlonglong(id)}}))
            .value(0)
            .split(u'|');
    }

    // The clerk opens the NF-e tab on the note, picks `modo` and the first
    // reason, ticks the note and presses Envia; `depois` looks at the window.
    void EnviaNaJanela(double id, const QString& modo, const std::function<void(TF_eDoc_Nativo*)>& depois = {})
    {
        auto g = CriaGerenciadorEdoc(0, 1);
        g->fncSetIdentificador(IdentificadorNotaEntrada());
        auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
        ASSERT_NE(janela, nullptr);
        ui::testing::WhileModal([&] {
            const int indice = int(janela->comboModo->Items().indexOf(modo));
            ASSERT_GE(indice, 0) << janela->comboModo->Items().join(u',').toStdString();
            if (modo.startsWith(u"SVC"))
                EXPECT_EQ(janela->Label22->Caption(), QStringLiteral("Situação ") + modo) << "the state's virtual authoriser";
            if (indice != janela->comboModo->ItemIndex()) {
                ui::testing::ScriptedDialogs dialogs;
                dialogs.Expect(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::mrYes);
                dialogs.Expect(QStringLiteral("Modo de Emissão alterado com sucesso"));
                janela->comboModo->SetItemIndex(indice);
                janela->MudaModo();
                dialogs.VerifyDone();
            }
            if (modo != u"Normal")
                janela->ComboBoxMotivoContingencia->SetItemIndex(0);
            ui::testing::ClickButton(janela, QStringLiteral("b_SelecionarTodos"));
            janela->btnEnvia->setFocus();
            QTest::keyClick(janela->btnEnvia, Qt::Key_Space);
            if (depois)
                depois(janela);
            janela->Close();
        });
        g->gerenciarNFe(id);
    }

    const bool aplicacao_ = (ui::App(), true);
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    test::SefazFake fake;
    QTemporaryDir pasta;
    ne::testing::ScopedEnv pastaXml{"NE_NFE_PASTA_XML", pasta.path().toLocal8Bit()};
    ne::testing::ScopedEnv esquemas{"NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR};
    nfe::testing::ServicosDeTeste servicos;
};

QString ChaveDoPedido(const QByteArray& corpo)
{
    static const QRegularExpression id(QStringLiteral("Id=\"NFe(\\d{44})\""));
    return id.match(QString::fromUtf8(corpo)).captured(1);
}

TEST_F(ContingenciaNativoJanelaTest, ANoteSentInSvcAnGoesToTheVirtualAuthoriserWithItsFormInKeyAndIde)
{
    const QString chaveNormal = Nota(9000501).value(2);
    EnviaNaJanela(9000501, QStringLiteral("SVC-AN"));

    EXPECT_TRUE(fake.RequestsOf("NFeAutorizacao").isEmpty()) << "not the state's authoriser";
    ASSERT_EQ(fake.RequestsOf("NFeAutorizacaoSVCAN").size(), 1);
    const QByteArray corpo = fake.RequestsOf("NFeAutorizacaoSVCAN").front().body;
    const QString chave = ChaveDoPedido(corpo);
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(chave[34], u'6');
    EXPECT_EQ(nativo::DigitoVerificadorChave(chave.left(43)), chave[43].digitValue());
    EXPECT_EQ(chave.left(34), chaveNormal.left(34)) << "only the form and its check digit change";
    EXPECT_NE(chave.mid(35, 8).toLongLong(), chave.mid(25, 9).toLongLong());
    EXPECT_TRUE(corpo.contains("<tpEmis>6</tpEmis>"));
    EXPECT_TRUE(corpo.contains("<xJust>Queda do serviço da SEFAZ</xJust>")) << corpo.left(3000).toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("<dhCont>\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[-+]\\d\\d:\\d\\d</dhCont>"))
                    .match(QString::fromUtf8(corpo))
                    .hasMatch());

    const QStringList nota = Nota(9000501);
    EXPECT_EQ(nota.value(0), "A");
    EXPECT_EQ(nota.value(1), "6");
    EXPECT_EQ(nota.value(2), chave) << "the note keeps the key it went out with";
    EXPECT_EQ(nota.value(3), "Queda do serviço da SEFAZ");
}

TEST_F(ContingenciaNativoJanelaTest, AnFsdaNoteGoesToTheStatesAuthoriserWithItsFormAndPrintsInFsdaWhileSefazIsOut)
{
    // SEFAZ is out of service: the reason the clerk turned to the security form.
    fake.Then("NFeAutorizacao", {.status = 503, .body = "Service Unavailable"});
    const QString chaveNormal = Nota(9000501).value(2);
    EnviaNaJanela(9000501, QStringLiteral("FS-DA"));

    ASSERT_EQ(fake.RequestsOf("NFeAutorizacao").size(), 1) << "the state's own authoriser";
    EXPECT_TRUE(fake.RequestsOf("NFeAutorizacaoSVCAN").isEmpty());
    const QByteArray corpo = fake.RequestsOf("NFeAutorizacao").front().body;
    const QString chave = ChaveDoPedido(corpo);
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(chave[34], u'5');
    EXPECT_EQ(nativo::DigitoVerificadorChave(chave.left(43)), chave[43].digitValue());
    EXPECT_EQ(chave.left(34), chaveNormal.left(34)) << "only the form and its check digit change";
    EXPECT_TRUE(corpo.contains("<tpEmis>5</tpEmis>"));
    EXPECT_TRUE(corpo.contains("<xJust>Queda do serviço da SEFAZ</xJust>"));
    EXPECT_TRUE(corpo.contains("<dhCont>"));

    const QStringList nota = Nota(9000501);
    EXPECT_EQ(nota.value(0), "P") << "not authorised: still in processing";
    EXPECT_EQ(nota.value(1), "5");
    EXPECT_EQ(nota.value(2), chave);

    // The goods travel with the DANFE printed from the signed note.
    QTemporaryDir saida;
    const QString pdf = saida.filePath(QStringLiteral("danfe.pdf"));
    report::test::PrintIntoPdfFile(pdf);
    {
        auto g = CriaGerenciadorEdoc(0, 1);
        g->fncSetIdentificador(IdentificadorNotaEntrada());
        auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
        ASSERT_NE(janela, nullptr);
        ui::testing::ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Documentos impressos"));
        ui::testing::WhileModal([&] {
            ui::testing::ClickButton(janela, QStringLiteral("b_SelecionarTodos"));
            ui::testing::ClickButton(janela, QStringLiteral("btnImprime"));
            janela->Close();
        });
        g->gerenciarNFe(9000501);
    }
    report::SetPrinterFactory({});
    ASSERT_EQ(report::test::PdfPageCount(pdf), 1);
    const QString pagina = report::test::PdfPageText(pdf, 1);
    EXPECT_TRUE(pagina.contains(QStringLiteral("FS-DA"))) << pagina.left(800).toStdString();
}

TEST_F(ContingenciaNativoJanelaTest, AnEpecNoteIsRegisteredKeptPrintedAndTransmittedLaterAsTheSameNote)
{
    EnviaNaJanela(9000502, QStringLiteral("EPEC"));

    ASSERT_EQ(fake.RequestsOf("NFeRecepcaoEvento").size(), 1);
    const QByteArray evento = fake.RequestsOf("NFeRecepcaoEvento").front().body;
    EXPECT_TRUE(evento.contains("<tpEvento>110140</tpEvento>"));
    EXPECT_TRUE(fake.RequestsOf("NFeAutorizacao").isEmpty()) << "the note itself waits";
    QStringList nota = Nota(9000502);
    const QString chave = nota.value(2);
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(chave[34], u'4');
    EXPECT_TRUE(evento.contains("<chNFe>" + chave.toLatin1() + "</chNFe>"));
    EXPECT_EQ(nota.value(0), "P");
    EXPECT_EQ(nota.value(1), "4");

    // The event is kept whole with SEFAZ's answer, in a file and on the note.
    QFile arquivo(QDir(pasta.path()).filePath(chave + QStringLiteral("-epec.xml")));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray epec = arquivo.readAll();
    EXPECT_TRUE(epec.contains("<procEventoNFe") && epec.contains("<retEvento") && epec.contains("<Signature"));
    EXPECT_EQ(test::Rows(db, "SELECT XML_EPEC FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 9000502").value(0),
              QString::fromUtf8(epec));
    QFile enviada(QDir(pasta.path()).filePath(chave + QStringLiteral("-env.xml")));
    ASSERT_TRUE(enviada.open(QIODevice::ReadOnly));
    const QByteArray assinada = enviada.readAll();
    EXPECT_TRUE(assinada.contains("<tpEmis>4</tpEmis>") && assinada.contains("<dhCont>"));

    // The goods travel with the DANFE of the contingency note.
    QTemporaryDir saida;
    const QString pdf = saida.filePath(QStringLiteral("danfe.pdf"));
    report::test::PrintIntoPdfFile(pdf);
    {
        auto g = CriaGerenciadorEdoc(0, 1);
        g->fncSetIdentificador(IdentificadorNotaEntrada());
        auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
        ASSERT_NE(janela, nullptr);
        ui::testing::ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Documentos impressos"));
        ui::testing::WhileModal([&] {
            ui::testing::ClickButton(janela, QStringLiteral("b_SelecionarTodos"));
            ui::testing::ClickButton(janela, QStringLiteral("btnImprime"));
            janela->Close();
        });
        g->gerenciarNFe(9000502);
    }
    report::SetPrinterFactory({});
    ASSERT_EQ(report::test::PdfPageCount(pdf), 1);
    EXPECT_TRUE(report::test::PdfPageText(pdf, 1).contains(QStringLiteral("EPEC"))) << "the contingency told on it";

    // Back in the normal mode, the clerk resolves it: SEFAZ receives the note
    // that was registered, byte for byte.
    auto g = CriaGerenciadorEdoc(0, 1);
    g->fncSetIdentificador(IdentificadorNotaEntrada());
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        ui::testing::ClickButton(janela, QStringLiteral("b_SelecionarTodos"));
        ui::testing::ClickButton(janela, QStringLiteral("btnResolve"));
        janela->Close();
    });
    g->gerenciarNFe(9000502);
    ASSERT_EQ(fake.RequestsOf("NFeAutorizacao").size(), 1);
    EXPECT_TRUE(fake.RequestsOf("NFeAutorizacao").front().body.contains(assinada));
    nota = Nota(9000502);
    EXPECT_EQ(nota.value(0), "A");
    EXPECT_EQ(nota.value(2), chave);
}

} // namespace
} // namespace ne::edoc::janelas
