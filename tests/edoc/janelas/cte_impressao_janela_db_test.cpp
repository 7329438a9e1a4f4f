// A clerk prints the freight letters of the demo trip 7750 from the trip tab
// of both manager windows: the CT-e ticked by mouse, "Documentos", "Carta
// Frete" ticked in the print form and previewed twice (a first print, then
// a copy without value), the form closed each time; every letter printed is
// billed once; then the trip's refuelling. "Averbar Seguro" on a trip with
// an authorised CT-e and a cancelled one, against the loopback insurer; the
// DACTE and the conference copy; the undoing of a CT-e's invoicing; and the
// delivery receipts, stubs and expedition reports of the load-list tab.
#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "empresa_no_servidor.h"
#include "../impressao/apoio_impressao.h"

#include "core/module_roads.h"
#include "core/u_vorna_db.h"
#include "fakes/averbacao_fake.h"
#include "fakes/certificado_empresa.h"
#include "fakes/test_pki.h"
#include "platform/data/connection.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/data/params.h"
#include "platform/report/preview.h"
#include "platform/report/printing.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "printing/documents/documentos_cte_roads.h"
#include "support/report_pdf.h"
#include "support/scoped_env.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace ne::edoc::janelas {
namespace {

using report::test::PdfPageCount;
using report::test::PdfPageText;

class CTeImpressaoJanelaTest : public ::testing::TestWithParam<bool> {
protected:
    CTeImpressaoJanelaTest()
    {
        RegistraJanelasEdoc();
        printing::RegistraImpressaoDocumentosCte();
        standIn.Conn().Session().userName = QStringLiteral("CONFERENTE");
        if (GetParam()) {
            servidor = std::make_unique<teste::EmpresaNoServidor>(db);
        } else {
            test::UsaCertificadoDeTeste(db);
            db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'N' WHERE CODIGO_EMPRESA = 1"));
        }
        core::LimpaClausulaIn(14);
        core::InsereClausulaIn(14, 7750.0);
        anterior = report::SetScreenDevice([this](report::Report& r) { previas.push_back(report::test::RenderPages(r)); });
    }
    ~CTeImpressaoJanelaTest() override { report::SetScreenDevice(anterior); }

    int Contagem(const QString& sql)
    {
        return db.SelectRow(sql, data::Params())[0].toInt();
    }

    // "Documentos", only `documento` ticked and previewed, then the form left.
    void Visualiza(TF_eDocBase& janela, const QString& documento)
    {
        ui::testing::InNextModal([documento](QWidget* form) {
            ui::testing::ScriptedDialogs dialogs;
            for (const char* nome : {"chkContrato", "chkDeclaracao", "chkCartaFrete", "chkAbastecimento"}) {
                auto* caixa = ui::testing::Find<ui::CheckBox>(form, QString::fromLatin1(nome));
                if (caixa->Checked() != (documento == QLatin1String(nome)))
                    QTest::mouseClick(caixa, Qt::LeftButton, {}, QPoint(6, caixa->height() / 2));
                EXPECT_EQ(caixa->Checked(), documento == QLatin1String(nome)) << nome;
            }
            dialogs.Expect(QStringLiteral("Processo Concluído!"));
            ui::testing::ClickButton(form, QStringLiteral("B_Visualiza"));
            dialogs.VerifyDone();
            ui::testing::ClickButton(form, QStringLiteral("B_Sair"));
        });
        ui::testing::ClickButton(&janela, QStringLiteral("btnDocumentos"));
    }

    const bool aplicacao = (ui::App(), true);
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    std::unique_ptr<teste::EmpresaNoServidor> servidor;
    std::vector<std::vector<report::PageModel>> previas;
    report::ScreenDevice anterior;
};

TEST_P(CTeImpressaoJanelaTest, TheTripsLettersPrintOnceAsFirstPrintsAndAreBilledOnce)
{
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        ASSERT_TRUE(janela->TabSheetViagem->TabVisible());
        ASSERT_TRUE(janela->btnDocumentos->Visible());
        // 7750 under a CIOT and 7751; 7752 is the own fleet's.
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        for (const int linha : {0, 1, 2})
            ui::testing::ClickCell(janela->DBTVViagem, linha, 0);

        Visualiza(*janela, QStringLiteral("chkCartaFrete"));
        ASSERT_EQ(previas.size(), 1u) << janela->Log().Texts().join(u'\n').toStdString();
        ASSERT_EQ(previas[0].size(), 2u) << "one page a letter, none for the own fleet";
        EXPECT_FALSE(previas[0][0].Texts().contains(QStringLiteral("Sem Valor")));
        EXPECT_TRUE(previas[0][0].Texts().contains(QStringLiteral("CONTRATO DE TRANSPORTES")));
        EXPECT_TRUE(previas[0][1].Texts().contains(QStringLiteral("CARTA FRETE")));

        // A clerk without the reprint permission gets copies without value.
        Visualiza(*janela, QStringLiteral("chkCartaFrete"));
        ASSERT_EQ(previas.size(), 2u);
        EXPECT_TRUE(previas[1][0].Texts().contains(QStringLiteral("Sem Valor")));

        // The trip's refuelling, once for its three CT-e.
        Visualiza(*janela, QStringLiteral("chkAbastecimento"));
        ASSERT_EQ(previas.size(), 3u);
        EXPECT_EQ(previas[2][0].Texts().filter(QStringLiteral("Posto Trevo do Oeste Ltda")).size(), 2);
        EXPECT_TRUE(janela->btnDocumentos->Enabled()) << "the buttons come back";
        ui::testing::Screenshot(janela, QStringLiteral("edoc_viagem_cartas_frete"));
        janela->Close();
    });
    g->gerenciarViagem();

    EXPECT_EQ(Contagem(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIS.CTE_CARTA_FRETE_EMISSAO "
                                      "WHERE ID_CTE_CARTA_FRETE IN (7750, 7751, 7752)")),
              2)
        << "the copies are not logged";
    EXPECT_EQ(Contagem(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA "
                                      "WHERE SEQUENCIAL_CARTA_FRETE IN (7750, 7751)")),
              2);
    EXPECT_EQ(Contagem(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_CARTA_FRETE = 7752")), 0);
}

TEST_P(CTeImpressaoJanelaTest, AverbarSeguroEndorsesTheTickedCTeAndThePendingCancellationAndKeepsTheTicks)
{
    test::AverbacaoFake seguradora;
    ne::testing::ScopedEnv url{"NE_AVERBACAO_URL", seguradora.Url().toUtf8()};
    ne::testing::ScopedEnv autoridade{"NE_AVERBACAO_CA_BUNDLE", test::TestPki::Get().caPem.toUtf8()};
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 7760.0);
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        ASSERT_TRUE(janela->btnAverbarSeguro->Visible());
        // 7760 authorised, 7761 cancelled: the clerk ticks the first only.
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        ui::testing::ClickCell(janela->DBTVViagem, 0, 0);
        ui::testing::ClickButton(janela, QStringLiteral("btnAverbarSeguro"));
        ASSERT_EQ(seguradora.Chamadas().size(), 2) << janela->Log().Texts().join(u'\n').toStdString();
        EXPECT_TRUE(seguradora.Chamadas()[1].xmlCTe.contains(QStringLiteral("procEventoCTe")))
            << "then the pending cancellation";
        const QString log = janela->Log().Texts().join(u'\n');
        EXPECT_TRUE(log.contains(QStringLiteral("Averbação Seguro. CTe 7760 Averbado com Sucesso!")));
        EXPECT_TRUE(log.contains(QStringLiteral("Averbação Seguro. CTe 7761 Cancelamento Averbação com Sucesso!")));
        QStringList ticks;
        for (janela->Q_Viagem->First(); !janela->Q_Viagem->Eof(); janela->Q_Viagem->Next())
            ticks << janela->Q_Viagem->FieldByName(u"SEL").AsString();
        EXPECT_EQ(ticks, (QStringList{"1", "0"})) << "the clerk's ticks stand";
        janela->Close();
    });
    g->gerenciarViagem();
}

// The trip's CT-e as SEFAZ left them: 7750 authorised and 7751 cancelled,
// both with the processed XML of the 4.00 sample, 7752 back in typing. On
// the server road the manager renders their DACTE.
void PreparaDacte(data::Database& db, teste::EmpresaNoServidor* servidor)
{
    QFile amostra(QStringLiteral(NE_SAMPLES_DIR "/cte-4.00.xml"));
    ASSERT_TRUE(amostra.open(QIODevice::ReadOnly));
    data::Params p;
    p.CreateParam(data::ftMemo, QStringLiteral("XML")).SetAsMemo(QString::fromUtf8(amostra.readAll()));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET ARQUIVO_CTE = :XML WHERE ID_CTE IN (7750, 7751)"), p);
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET SITUACAO = 'C' WHERE ID_CTE = 7751"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET SITUACAO = 'D' WHERE ID_CTE = 7752"));
    if (!servidor)
        return;
    for (const int id : {7750, 7751}) {
        test::DocumentoManager d;
        data::Params cte;
        cte.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        d.chave = db.SelectRow(QStringLiteral("SELECT CHAVE_ACESSO FROM VORNA_FIS.CTE WHERE ID_CTE = :ID"), cte)[0]
                      .toString();
        QTemporaryDir pasta;
        const QString caminho = pasta.filePath(QStringLiteral("dacte.pdf"));
        {
            QPdfWriter escritor(caminho);
            QPainter pintor(&escritor);
            pintor.drawText(QRect(0, 0, 8000, 1000), QStringLiteral("DACTE DO SERVIDOR %1").arg(id));
        }
        QFile pdf(caminho);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        d.pdf = pdf.readAll();
        servidor->servidor.Adiciona(d);
    }
}

// Preview of the trip's three CT-e: the DACTE of the two SEFAZ knows merged
// and opened, the cancelled one marked; the one in typing on its conference
// copy. Imprime of the two prints their DACTE.
TEST_P(CTeImpressaoJanelaTest, ImprimeAndPreviewGiveTheDacteOfTheCTeSefazKnowsAndTheConferenceCopyOfTheOthers)
{
    PreparaDacte(db, servidor.get());
    ProgramaDaEstacao estacao({QStringLiteral("xdg-open")});
    QTemporaryDir saida;
    const QString impresso = saida.filePath(QStringLiteral("impressora.pdf"));
    report::test::PrintIntoPdfFile(impresso);
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::ScriptedDialogs dialogs;
    ui::testing::WhileModal([&] {
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        for (const int linha : {0, 1, 2})
            ui::testing::ClickCell(janela->DBTVViagem, linha, 0);
        ui::testing::ClickButton(janela, QStringLiteral("btnPreview"));
        ASSERT_EQ(previas.size(), 1u) << janela->Log().Texts().join(u'\n').toStdString();
        ASSERT_EQ(previas[0].size(), 1u) << "only the CT-e in typing is a conference copy";
        EXPECT_EQ(previas[0][0].FindByName(QStringLiteral("ppLabelPagina"))->text, QStringLiteral("1/1"));

        ui::testing::ClickCell(janela->DBTVViagem, 2, 0);
        dialogs.Expect(QStringLiteral("Documentos impressos na impressora padrão!"));
        ui::testing::ClickButton(janela, QStringLiteral("btnImprime"));
        dialogs.VerifyDone();
        EXPECT_EQ(previas.size(), 1u) << "no conference copy for CT-e SEFAZ knows";
        EXPECT_TRUE(janela->btnImprime->Enabled()) << "the buttons come back";
        janela->Close();
    });
    g->gerenciarViagem();
    report::SetPrinterFactory({});

    const QStringList abertos = estacao.Recebidos(QStringLiteral("xdg-open"), 1);
    ASSERT_EQ(abertos.size(), 1) << janela->Log().Texts().join(u'\n').toStdString();
    EXPECT_TRUE(QFileInfo(abertos[0]).fileName().startsWith(QStringLiteral("Dactes")));
    ASSERT_EQ(PdfPageCount(abertos[0]), 2);
    if (GetParam()) {
        EXPECT_TRUE(PdfPageText(abertos[0], 1).contains(QStringLiteral("DACTE DO SERVIDOR 7750")));
        EXPECT_TRUE(PdfPageText(abertos[0], 2).contains(QStringLiteral("DACTE DO SERVIDOR 7751")));
        QStringList pedidos;
        for (const test::ReceivedRequest& r : servidor->servidor.Requests())
            if (r.path == u"/ManagerAPIWeb/cte/imprime")
                pedidos << QString::fromUtf8(r.rawQuery).section(u'&', 1);
        EXPECT_EQ(pedidos, (QStringList{"url=1", "url=1", "Url=2&Impressora=&ModoImpressao=impressora&quantidade=1",
                                        "Url=2&Impressora=&ModoImpressao=impressora&quantidade=1"}));
        return;
    }
    const QString primeira = PdfPageText(abertos[0], 1);
    EXPECT_TRUE(primeira.contains(QStringLiteral("DACTE")) && primeira.contains(QStringLiteral("SEM VALOR FISCAL")))
        << primeira.toStdString();
    EXPECT_FALSE(primeira.contains(QStringLiteral("CT-e CANCELADO")));
    EXPECT_TRUE(PdfPageText(abertos[0], 2).contains(QStringLiteral("CT-e CANCELADO")));
    report::test::SaveFirstPagePng(abertos[0]);
    // Each DACTE went to the printer on its own; the last was the cancelled one.
    ASSERT_GE(PdfPageCount(impresso), 1);
    EXPECT_TRUE(PdfPageText(impresso, 1).contains(QStringLiteral("CT-e CANCELADO")));
}

// The trip tab undoes the invoicing of CT-e in typing, which takes them off
// the trip; the component path first asks for the clerk's CT-e right.
TEST_P(CTeImpressaoJanelaTest, TheTripTabUndoesTheInvoicingOfACTeInTyping)
{
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET SITUACAO = 'D' WHERE ID_CTE = 7752"));
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        EXPECT_TRUE(janela->btnDesfazerManifestacao->Visible());
        ui::testing::ScriptedDialogs dialogs;
        if (!GetParam()) {
            // CONFERENTE has no employee record, so no CT-e right.
            dialogs.Expect(QStringLiteral("O seu Usuário não tem Permissão para Manifestar um CTe"));
            ui::testing::ClickButton(janela, QStringLiteral("btnDesfazerManifestacao"));
            dialogs.VerifyDone();
            standIn.Conn().Session().userName = QStringLiteral("DEMO");
        }
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        dialogs.Expect(QStringLiteral("Selecione um CTe para prosseguir!"));
        ui::testing::ClickButton(janela, QStringLiteral("btnDesfazerManifestacao"));
        ui::testing::ClickCell(janela->DBTVViagem, 0, 0);
        dialogs.Expect(QStringLiteral("Somente é permitido Desfazer o faturamento de CTe´s em digitaçao!"));
        ui::testing::ClickButton(janela, QStringLiteral("btnDesfazerManifestacao"));

        ui::testing::ClickCell(janela->DBTVViagem, 0, 0);
        ui::testing::ClickCell(janela->DBTVViagem, 2, 0);
        dialogs.Expect(QStringLiteral("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?"), ui::mrNo);
        ui::testing::ClickButton(janela, QStringLiteral("btnDesfazerManifestacao"));
        EXPECT_EQ(Contagem(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIS.CTE_VIAGEM_PEDIDO WHERE ID_CTE = 7752")), 1);
        dialogs.Expect(QStringLiteral("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?"), ui::mrYes)
            .Expect(QStringLiteral("Processamento Concluído!"));
        ui::testing::ClickButton(janela, QStringLiteral("btnDesfazerManifestacao"));
        dialogs.VerifyDone();
        EXPECT_EQ(janela->Q_Viagem->RecordCount(), 2) << "off the trip";
        janela->Close();
    });
    g->gerenciarViagem();
    EXPECT_EQ(Contagem(QStringLiteral("SELECT FECHADO FROM VORNA_FIS.CTE WHERE ID_CTE = 7752")), 0)
        << "open for typing again";
}

TEST_P(CTeImpressaoJanelaTest, WithTheManagerUnreachableAtShowAverbarSeguroOnlyWarns)
{
    if (!GetParam())
        GTEST_SKIP() << "the manager server's window";
    test::AverbacaoFake seguradora;
    ne::testing::ScopedEnv url{"NE_AVERBACAO_URL", seguradora.Url().toUtf8()};
    servidor.reset();
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 7760.0);
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    ASSERT_NE(janela, nullptr);
    janela->DefineLimites({.conexaoMs = 2000, .totalMs = 3000});
    ui::testing::ScriptedDialogs certificado;  // the certificate cannot be read either
    certificado.Expect(QStringLiteral("Não foi possível localizar o certificado digital."));
    ui::testing::WhileModal([&] {
        ASSERT_TRUE(janela->operacoes_.semControle);
        ui::testing::ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Atenção! \"Não poder ser efetuada a Averbação do Documento Fiscal\"! "
                                      "Processo sem Controle."));
        ui::testing::ClickButton(janela, QStringLiteral("btnAverbarSeguro"));
        dialogs.VerifyDone();
        EXPECT_TRUE(seguradora.Chamadas().isEmpty());
        janela->Close();
    });
    g->gerenciarViagem();
}

// "Comprovantes" of the load-list tab: a denied note is named and left out,
// the authorised 27-item note's receipt and its stub are previewed.
TEST_P(CTeImpressaoJanelaTest, ComprovantesPrintTheAuthorisedNotesReceiptAndNameTheOthers)
{
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, "
                              "FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, DATA_CRIACAO) VALUES "
                              "(7781, 1, 1, 'G', 1, 7781, '1', 1, SYSDATE)"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                              "SITUACAO, ID_NOTA_FISCAL) VALUES (7781, 1, 7781, '1', 'A', 7781)"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = 7780 WHERE SEQUENCIAL_NOTA_SAIDA IN (7780, 7781)"));
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 7780.0);
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        ui::testing::ClickButton(janela, QStringLiteral("b_SelecionarTodos"));
        ui::testing::ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Os Documentos 7781 não serão impressos pois não se encontram Autorizados, "
                                      "Cancelados ou Denegados!"));
        ui::testing::InNextModal([](QWidget* opcoes) {
            for (const char* nome : {"cbxComprovanteEntrega", "cbxRelacaoCanhotos"}) {
                auto* caixa = ui::testing::Find<ui::CheckBox>(opcoes, QString::fromLatin1(nome));
                QTest::mouseClick(caixa, Qt::LeftButton, {}, QPoint(6, caixa->height() / 2));
            }
            ui::testing::ClickButton(opcoes, QStringLiteral("B_Visualiza"));
        });
        ui::testing::ClickButton(janela, QStringLiteral("btnComprovante"));
        dialogs.VerifyDone();
        ASSERT_EQ(previas.size(), 2u) << janela->Log().Texts().join(u'\n').toStdString();
        EXPECT_EQ(previas[0].size(), 3u) << "the 27 items in pages of 13";
        ASSERT_EQ(previas[1].size(), 1u);
        EXPECT_TRUE(previas[1][0].Texts().contains(QStringLiteral("RELAÇÃO DE CANHOTOS")));
        EXPECT_EQ(previas[1][0].Texts().filter(QStringLiteral("NF-e Nº 77")).size(), 1) << "the denied note is left out";
        janela->Close();
    });
    g->gerenciarRomaneio();
}

// The expedition reports as the host prints them, written down.
class RelatoriosExpedicaoAnotados final : public core::IRelatoriosExpedicao {
public:
    int RelacaoCanhotos(int empresa, int romaneio, const QString& data, int saida, const QString&) override
    {
        chamadas << QStringLiteral("canhotos %1 %2 %3 %4").arg(empresa).arg(romaneio).arg(data).arg(saida);
        return 1;
    }
    int RomaneioCarregamento(int empresa, const QString& data, const QList<int>& romaneios, int, bool matricial,
                             int saida, const QString&) override
    {
        QStringList lista;
        for (const int r : romaneios)
            lista << QString::number(r);
        chamadas << QStringLiteral("romaneio %1 %2 %3 %4 %5")
                        .arg(empresa)
                        .arg(data, lista.join(u','))
                        .arg(matricial)
                        .arg(saida);
        return 1;
    }
    QStringList chamadas;
};

// "Controle de Canhotos" and "Romaneio por Expedição" by mouse, printed: the
// host's reports of the note's company, day and load list, on the printer.
TEST_P(CTeImpressaoJanelaTest, ComprovantesOpenTheStubControlAndTheExpeditionReportOfTheNotesDayAndLoadList)
{
    db.ExecSQL(QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = 7780 WHERE SEQUENCIAL_NOTA_SAIDA = 7780"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET DATA_EMISSAO = DATE '2026-12-18' WHERE ID_NOTA_FISCAL = 7780"));
    const auto relatorios = std::make_shared<RelatoriosExpedicaoAnotados>();
    core::Road<core::IRelatoriosExpedicao>::Register(relatorios);
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 7780.0);
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        ui::testing::ClickButton(janela, QStringLiteral("b_SelecionarTodos"));
        ui::testing::InNextModal([](QWidget* opcoes) {
            for (const char* nome : {"cbxControleCanhoto", "cbxRomaneioExpedicao"}) {
                auto* caixa = ui::testing::Find<ui::CheckBox>(opcoes, QString::fromLatin1(nome));
                QTest::mouseClick(caixa, Qt::LeftButton, {}, QPoint(6, caixa->height() / 2));
            }
            ui::testing::ClickButton(opcoes, QStringLiteral("B_Imprime"));
        });
        ui::testing::ClickButton(janela, QStringLiteral("btnComprovante"));
        janela->Close();
    });
    g->gerenciarRomaneio();
    core::Road<core::IRelatoriosExpedicao>::Unregister();
    EXPECT_EQ(relatorios->chamadas,
              (QStringList{"canhotos 1 7780 18/12/2026 3", "romaneio 1 18/12/2026 7780 0 3"}));
}

INSTANTIATE_TEST_SUITE_P(BothWindows, CTeImpressaoJanelaTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Servidor") : std::string("Nativo");
                         });

} // namespace
} // namespace ne::edoc::janelas
