// A clerk works the demo's manifests on the MDF-e tab of the manager server
// window: the caller's list (key 16) opens with every manifest ticked; the
// ticks taken off and inverted, one untick by mouse, Envia from the
// keyboard authorises manifest 8561; the one in processing is resolved;
// the mode goes to contingency and back through the server. On the trip
// tab, each trip the clerk moves to brings its own manifests.
#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "empresa_no_servidor.h"

#include "core/u_vorna_db.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QTest>

#include <gtest/gtest.h>

namespace ne::edoc::janelas {
namespace {

using ui::testing::Screenshot;
using ui::testing::WhileModal;

// The walk moves the query itself and leaves it at its end, so a step that depends on the current
// row has to pick the row again. Values come in the query's own order, so comparing the list also
// checks the order of the rows. An empty query gives an empty list.
QStringList Coluna(data::Query& q, const char16_t* coluna)
{
    QStringList valores;
    for (q.First(); !q.Eof(); q.Next())
        valores << q.FieldByName(coluna).AsString();
    return valores;
}

// GoogleTest builds a new fixture for each test, so changes to the database and to the fake server
// end with the test. The lists filled through core::InsereClausulaIn are not fixture members,
// which is why each test clears its key before filling it.
class MDFeServidorJanelaTest : public ::testing::Test {
protected:
    MDFeServidorJanelaTest()
    {
        RegistraJanelasEdoc();
        // The load list's notes are authorised: nothing blocks its manifest.
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL IN "
                                            "(9000501, 9000502, 9000503)"));
    }
    // Reads the table rather than the window's query, so it proves what was stored and not merely
    // what is shown. The id must exist, since the first column of the row is taken without a
    // check.
    QString Situacao(double id)
    {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        return standIn.Db()
            .SelectRow(QStringLiteral("SELECT SITUACAO_MDFE FROM VORNA_FIS.MDFE WHERE ID_MDFE = :ID"), p)[0]
            .toString();
    }

    // A trip of one CT-e (both numbered `id`) and its closed manifest.
    void ViagemComManifesto(int id)
    {
        // One parameter set serves all four inserts: for 7950, the trip, the CT-e, the link
        // between them and the manifest all get 7950 as their key, and the CT-e and the manifest
        // get it as their number too.
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        // The order matters for references: the trip comes first, then the CT-e that names it,
        // then the link naming both, and last the manifest. SITUACAO_FECHAMENTO 'F' marks the
        // manifest as closed, without which the window would have nothing to list.
        for (const char* sql :
             {"INSERT INTO VORNA_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, SITUACAO, DATA_EMISSAO) VALUES (:ID, 'A', SYSDATE)",
              "INSERT INTO VORNA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_CTE, SERIE, SITUACAO, ESPECIE, "
              "FORMA_EMISSAO, ID_CTE_VIAGEM, DATA_EMISSAO) VALUES (:ID, 1, :ID, '1', 'A', 'CTe', 1, :ID, SYSDATE)",
              "INSERT INTO VORNA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE) "
              "VALUES (:ID, :ID, :ID)",
              "INSERT INTO VORNA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, SERIE, NUMERO_MDFE, SITUACAO_MDFE, "
              "SITUACAO_FECHAMENTO, FORMA_EMISSAO, ID_CTE_VIAGEM, DATA_EMISSAO) "
              "VALUES (:ID, 1, '1', :ID, 'D', 'F', 1, :ID, SYSDATE)"})
            standIn.Db().ExecSQL(QString::fromLatin1(sql), p);
    }

    // The fake serves through the application's event loop: made first.
    const bool aplicacao = (ui::App(), true);
    // Must stay above empresa, which is built on this database. Members are destroyed in reverse,
    // so the company goes before the database it uses.
    test::StandInDb standIn;
    teste::EmpresaNoServidor empresa{standIn.Db()};
};

TEST_F(MDFeServidorJanelaTest, TheListedManifestsAreSentResolvedAndTheModeSwitched)
{
    test::ManagerServidorFake& servidor = empresa.servidor;
    // The key is read from the seeded row so that the document given to the fake server matches
    // manifest 7902 exactly.
    const QString chave7902 = standIn.Db()
                                  .SelectRow(QStringLiteral("SELECT CHAVE_ACESSO FROM VORNA_FIS.MDFE WHERE ID_MDFE = 7902"), {})[0]
                                  .toString();
    // The server already holds 7902 as authorised while the database still has it in processing.
    // That gap is what the resolve step closes later.
    test::DocumentoManager autorizado;
    autorizado.chave = chave7902;
    autorizado.numero = QStringLiteral("7902");
    autorizado.protocolo = QStringLiteral("958260000222");
    autorizado.dtAutorizacao = QStringLiteral("18/12/2026 16:00:00");
    autorizado.xml = QStringLiteral("<mdfeProc versao=\"3.00\"/>");
    servidor.Adiciona(autorizado);
    // The list holds ids while the grid shows numbers: id 9000501 is the manifest numbered 8561,
    // and 7902 has the same id and number. The rows come out as 7902 then 8561, although they are
    // inserted the other way round.
    core::LimpaClausulaIn(16);
    for (const double id : {9000501.0, 7902.0})
        core::InsereClausulaIn(16, id);

    const auto g = CriaGerenciadorEdoc(0, 1);
    // janela is another view of the object g owns, so it may be used only while g lives.
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(janela, nullptr);
    // The steps are handed over before gerenciarMDFe is called, because that call blocks while the
    // window is modal. They run inside it, and the Close at their end is what lets it return.
    WhileModal([&] {
        ASSERT_TRUE(janela->TabSheetMDFe->TabVisible());
        EXPECT_FALSE(janela->TabSheetNFe->TabVisible());
        EXPECT_EQ(janela->LblDanfeDacte->Caption(), "DAMDFE");
        EXPECT_TRUE(janela->btnEncerra->Visible());
        EXPECT_EQ(janela->comboModo->Items(), (QStringList{"Normal", "Contingência"}));
        EXPECT_EQ(Coluna(*janela->Q_MDFe, u"NUMERO_MDFE"), (QStringList{"7902", "8561"}));
        EXPECT_EQ(Coluna(*janela->Q_MDFe, u"SEL"), (QStringList{"1", "1"})) << "listed by the caller: all ticked";
        // The ticks go from 1, 1 to 0, 0 and back to 1, 1. If only one of the two buttons worked,
        // the column would read 0, 0.
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        ui::testing::ClickButton(janela, QStringLiteral("b_InverterSelecao"));
        EXPECT_EQ(Coluna(*janela->Q_MDFe, u"SEL"), (QStringList{"1", "1"}));
        // Row 0 is manifest 7902, the one in processing. Unticking it leaves 8561 as the only one
        // to send.
        ui::testing::ClickCell(janela->DBTVMDFe, 0, 0);
        EXPECT_EQ(Coluna(*janela->Q_MDFe, u"SEL"), (QStringList{"0", "1"}));

        ui::testing::ScriptedDialogs dialogs;
        // Space presses the button that has the focus, so the sending takes the keyboard's way and
        // not a direct Click call.
        ui::FocusControl(janela->btnEnvia);
        QTest::keyClick(janela->btnEnvia, Qt::Key_Space);
        ASSERT_EQ(servidor.LotesMDFe().size(), 1) << janela->Log().Texts().join('\n').toStdString();
        // The log may end in an empty line. The result is then the line before it; otherwise it is
        // the last line.
        const ui::LogLine& resultado = janela->Log().Lines().back().text.isEmpty()
                                           ? janela->Log().Lines()[janela->Log().Lines().size() - 2]
                                           : janela->Log().Lines().back();
        EXPECT_EQ(resultado.text, QStringLiteral("MDFe: 8561 : Resultado: 100  Autorizado o uso do MDF-e"));
        EXPECT_EQ(resultado.color, ui::LogColor::Green);
        EXPECT_EQ(Coluna(*janela->Q_MDFe, u"SEL"), (QStringList{"0", "1"})) << "the sent manifest ticked again";
        // 7902 was not ticked, so the sending leaves it in processing; only 8561 changes.
        EXPECT_EQ(Coluna(*janela->Q_MDFe, u"DESCRICAO_SITUACAO"), (QStringList{"PROCESSAMENTO", "AUTORIZADO"}));
        Screenshot(janela, "edoc_mdfe_enviado");

        // Each click flips one tick, so 0, 1 becomes 1, 0 and the resolve acts on 7902 alone. 8561
        // already reads authorised and must stay so.
        ui::testing::ClickCell(janela->DBTVMDFe, 0, 0);
        ui::testing::ClickCell(janela->DBTVMDFe, 1, 0);
        janela->btnResolve->Click();
        EXPECT_EQ(Coluna(*janela->Q_MDFe, u"DESCRICAO_SITUACAO"), (QStringList{"AUTORIZADO", "AUTORIZADO"}))
            << janela->Log().Texts().join('\n').toStdString();

        // Both dialogs come up inside MudaModo, so they are scripted before it, in the order they
        // appear: the question answered with Yes, then the notice.
        dialogs.Expect(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::mrYes)
            .Expect(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência"));
        // Index 1 is Contingência in the item list checked above, and index 0 is Normal. The test
        // sets the index and then calls MudaModo itself to carry out the change.
        janela->comboModo->SetItemIndex(1);
        janela->MudaModo();
        // The mode is read at the server under the kind "mdfe", which shows that the change
        // reached it and not only the combo.
        EXPECT_EQ(servidor.Modo(QStringLiteral("mdfe")), QStringLiteral("CONTINGENCIA"));
        EXPECT_TRUE(janela->GroupBoxMotivoContingencia->Visible());
        dialogs.Expect(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::mrYes)
            .Expect(QStringLiteral("Modo de Emissão alterado com sucesso para Normal"));
        janela->comboModo->SetItemIndex(0);
        janela->MudaModo();
        EXPECT_EQ(servidor.Modo(QStringLiteral("mdfe")), QStringLiteral("NORMAL"));
        EXPECT_FALSE(janela->GroupBoxMotivoContingencia->Visible());
        dialogs.VerifyDone();
        janela->Close();
    });
    g->gerenciarMDFe();
    // With the window closed, the table confirms both outcomes: 8561 authorised by the sending and
    // 7902 by the resolve.
    EXPECT_EQ(Situacao(9000501), QStringLiteral("A"));
    EXPECT_EQ(Situacao(7902), QStringLiteral("A"));
}

TEST_F(MDFeServidorJanelaTest, MovingOnTheTripListBringsThatTripsManifests)
{
    // Two trips are needed so that moving from one to the other has something to change; each
    // manifest bears its trip's number, which makes a mix-up visible.
    for (const int viagem : {7950, 7951})
        ViagemComManifesto(viagem);
    // Trips are listed under key 14, whereas manifests opened directly use key 16.
    core::LimpaClausulaIn(14);
    for (const double viagem : {7950.0, 7951.0})
        core::InsereClausulaIn(14, viagem);
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        ASSERT_TRUE(janela->TabSheetMDFe->TabVisible()) << "the first trip's manifest brings the tab";
        EXPECT_EQ(Coluna(*janela->Q_MDFe, u"NUMERO_MDFE"), QStringList{"7950"});
        // The window opens on the first trip, so one Down goes from 7950 to 7951. The manifest
        // query must then be refilled for the new trip without any further step.
        ui::FocusControl(janela->DBTVViagem);
        QTest::keyClick(janela->DBTVViagem, Qt::Key_Down);
        EXPECT_EQ(janela->Q_Viagem->FieldByName(u"ID_CTE_VIAGEM").AsInteger(), 7951);
        EXPECT_EQ(Coluna(*janela->Q_MDFe, u"NUMERO_MDFE"), QStringList{"7951"});
        EXPECT_EQ(Coluna(*janela->Q_MDFe, u"SEL"), QStringList{"0"}) << "the side view ticks nothing";
        // The side view shows what the listed view shows.
        for (const char16_t* campo : {u"DESCRICAO_TIPO_EMITENTE", u"EMITENTE_RAZAO_SOCIAL", u"USUARIO_CANCELAMENTO",
                                      u"DATA_CANCELAMENTO", u"LINHA_DIGITAVEL"})
            EXPECT_NE(janela->Q_MDFe->FindField(campo), nullptr) << QString::fromUtf16(campo).toStdString();
        // Titles are read from the grid's model and looked up by content, so the order of the
        // columns and further columns do not matter.
        QStringList titulos;
        for (int c = 0; c < janela->DBTVMDFe->model()->columnCount(); ++c)
            titulos << janela->DBTVMDFe->model()->headerData(c, Qt::Horizontal).toString();
        for (const char* titulo : {"Tipo MDFe", "Emitente", "Usuário Criação", "Usuário Cancelamento", "Data Cancelamento"})
            EXPECT_TRUE(titulos.contains(QString::fromUtf8(titulo))) << titulo;
        // The two trip buttons are checked in both directions: hidden on the manifest tab, and
        // shown again on the return to the trip tab.
        ui::testing::ClickTab(janela->PageControl1, janela->TabSheetMDFe);
        EXPECT_FALSE(janela->btnAverbarSeguro->Visible()) << "the trip's CT-e buttons stay on the trip tab";
        EXPECT_FALSE(janela->btnDesfazerManifestacao->Visible());
        Screenshot(janela, "edoc_mdfe_da_viagem");
        ui::testing::ClickTab(janela->PageControl1, janela->TabSheetViagem);
        EXPECT_TRUE(janela->btnAverbarSeguro->Visible());
        EXPECT_TRUE(janela->btnDesfazerManifestacao->Visible());
        // Row 0 is trip 7950 again, this time reached by mouse, and its manifest has to replace
        // that of 7951.
        ui::testing::ClickCell(janela->DBTVViagem, 0, 2);
        EXPECT_EQ(Coluna(*janela->Q_MDFe, u"NUMERO_MDFE"), QStringList{"7950"});
        janela->Close();
    });
    g->gerenciarViagem();
}

TEST_F(MDFeServidorJanelaTest, AListWithoutClosedManifestsOpensNothing)
{
    // The manifest stays in the caller's list but is no longer closed, so the window is left
    // without a document to manage.
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIS.MDFE SET SITUACAO_FECHAMENTO = 'A' WHERE ID_MDFE = 7902"));
    core::LimpaClausulaIn(16);
    core::InsereClausulaIn(16, 7902.0);
    const auto g = CriaGerenciadorEdoc(0, 1);
    // No modal steps are set up here, because the notice is the only thing expected. It comes up
    // inside gerenciarMDFe and so has to be scripted before the call.
    ui::testing::ScriptedDialogs dialogs;
    dialogs.Expect(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"));
    g->gerenciarMDFe();
    dialogs.VerifyDone();
}

// The manifests have their own mode at the server: an NF-e server in FS-DA
// leaves the MDF-e view Normal. The view asks the certificate of its kind,
// and a failure to read it is told while the view still opens.
TEST_F(MDFeServidorJanelaTest, TheViewTakesTheManifestModeAndCertificateOfItsKind)
{
    test::ManagerServidorFake& servidor = empresa.servidor;
    // The two kinds get different modes on purpose: a view that read the NF-e mode would not show
    // Normal.
    servidor.DefineModo(QStringLiteral("nfe"), QStringLiteral("FSDA"));
    servidor.DefineModo(QStringLiteral("mdfe"), QStringLiteral("NORMAL"));
    // The expiry is counted from core::DataHoraServidor, so the caption says 12 days whatever the
    // day of the run. With a server date of 1 March it is 13/03 at 23:59:59.
    const QDate vence = core::DataHoraServidor().date().addDays(12);
    servidor.DefineVencimentoCertificado(vence.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 23:59:59"));
    core::LimpaClausulaIn(16);
    core::InsereClausulaIn(16, 7902.0);
    {
        // The inner block destroys this first window before the server's diary is read and the
        // second window is made.
        const auto g = CriaGerenciadorEdoc(0, 1);
        auto* janela = dynamic_cast<TF_eDoc*>(g.get());
        ASSERT_NE(janela, nullptr);
        WhileModal([&] {
            EXPECT_EQ(janela->comboModo->ItemIndex(), 0);
            EXPECT_EQ(janela->comboModo->Text(), QStringLiteral("Normal"));
            EXPECT_FALSE(janela->GroupBoxMotivoContingencia->Visible());
            EXPECT_EQ(janela->lblInfoCertificado->Caption(),
                      QStringLiteral("Faltam 12 Dia(s) para vencer o Certificado Digital!"));
            EXPECT_EQ(janela->lblInfoDataCertificado->Caption(),
                      vence.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 23:59:59"));
            janela->Close();
        });
        g->gerenciarMDFe();
    }
    bool pedido = false;
    bool modo = false;
    // The two requests may appear in any order among others. Both go to the mdfe path, and the
    // certificate request must carry the group and the CNPJ in the same line.
    for (const QByteArray& linha : servidor.Diario()) {
        const QString l = QString::fromUtf8(linha);
        if (l.contains(u"/ManagerAPIWeb/mdfe/modo?GETVENCIMENTOCERTIFICADO&Grupo=") && l.contains(u"&CNPJ="))
            pedido = true;
        if (l.contains(u"/ManagerAPIWeb/mdfe/modo?getconfig"))
            modo = true;
    }
    EXPECT_TRUE(pedido) << "the manifest kind's certificate, with the group and CNPJ";
    EXPECT_TRUE(modo) << "the manifest server's mode";

    // The answer is injected for the path without its query, the one both requests above use, and
    // it carries an error where the view expects its data.
    servidor.InjetaResposta(QStringLiteral("/ManagerAPIWeb/mdfe/modo"), "EXCEPTION|ECertificado|sem certificado");
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    // Set only from within the modal steps, so it becomes true only if the window really opened
    // after the failure was told.
    bool abriu = false;
    ui::testing::ScriptedDialogs dialogs;
    dialogs.Expect(QStringLiteral("Não foi possível localizar o certificado digital. Favor verifique o cadastro no "
                                  "Manager eDoc!\n"));
    WhileModal([&] {
        abriu = true;
        janela->Close();
    });
    g->gerenciarMDFe();
    EXPECT_TRUE(abriu) << "the view opens all the same";
}

} // namespace
} // namespace ne::edoc::janelas
