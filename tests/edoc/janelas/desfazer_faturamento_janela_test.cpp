// A clerk undoes the invoicing of load list 8700 on the load-list tab of
// both windows: orders 8700 and 8701 in typing, 8702 a redelivery; 8701's and
// 8702's notes hold retained ICMS-ST units; the load list's carcass left as
// a cut, so the webhooks API (loopback) is told of it.
#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "empresa_no_servidor.h"

#include "core/u_vorna_db.h"
#include "fakes/loopback_service.h"
#include "fakes/test_pki.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "server/stand_in.h"
#include "support/stand_in_db.h"
#include "support/test_database.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

#include <memory>

namespace ne::edoc::janelas {
namespace {

class DesfazerFaturamentoJanelaTest : public ::testing::TestWithParam<bool> {
protected:
    // The members below are already built when this body runs, so the database and the webhooks
    // address are usable here. The company's path has to be settled before a test calls
    // CriaGerenciadorEdoc, which picks the window class from it.
    DesfazerFaturamentoJanelaTest()
    {
        RegistraJanelasEdoc();
        qputenv("NE_ROLE_PASSWORD", "R0LE-OF-THE-UNDO-WINDOW");
        server::SetExpectedRolePassword(QStringLiteral("R0LE-OF-THE-UNDO-WINDOW"));
        qputenv("NE_INTEGRACAO_CA_BUNDLE", test::TestPki::Get().caPem.toUtf8());
        qputenv("NE_INTEGRACAO_TEMPO_LIMITE_MS", "5000");
        if (GetParam())
            servidor = std::make_unique<teste::EmpresaNoServidor>(db);
        else
            db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'N' WHERE CODIGO_EMPRESA = 1"));
        // The loopback service's address is known only at run time, so the integration row is
        // pointed at it for each test.
        data::Params url;
        url.CreateParam(data::ftString, QStringLiteral("url")).SetAsString(webhooks.BaseUrl().toString());
        db.ExecSQL(QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_API SET URL = :url, USUARIO = 'integra', "
                                  "SENHA = 'S3gr3d0-d3sf4z' WHERE ID_INTEGRACAO_API = 50"),
                   url);
        Aceita(true);
        // The item is sold as product 8700 while its lot is weighed as product 8701, and that
        // difference is what gives the undo a reclassification to report. Order 8702 went out
        // first on load list 8699 and again on 8700, which makes it a redelivery here.
        for (const char* sql : {
                 "UPDATE VORNA_MAT.INTEGRACAO_RECURSO SET STORED_PROCEDURE = '/webhooks/reclassificacao' "
                 "WHERE ID_INTEGRACAO_RECURSO = 50",
                 "INSERT INTO VORNA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, ID_TIPO_ITEM_EFD) VALUES (8700, 'CARCACA', 4)",
                 "INSERT INTO VORNA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, ID_TIPO_ITEM_EFD) VALUES (8701, 'ALCATRA', 4)",
                 "INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, CODIGO_PRODUTO, DESCRICAO) "
                 "VALUES (8700, 8700, '8700', 'CARCACA')",
                 "INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, CODIGO_PRODUTO, DESCRICAO) "
                 "VALUES (8701, 8701, '8701', 'ALCATRA')",
                 "INSERT INTO VORNA_VEN.CONTA_CORRENTE_PRODUTO (SEQ_CONTA_CORRENTE, SEQUENCIAL_PRODUTO) VALUES (8700, 8700)",
                 "INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA) VALUES (8700, TRUNC(SYSDATE))",
                 "INSERT INTO VORNA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                 "EXIGIR_CHAVE_ADIQUIRENTE_ROMAN) VALUES (8700, 'VENDA POR CONTA E ORDEM', 1)",
                 "INSERT INTO VORNA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
                 "QUANTIDADE, SEQ_CONTA_CORRENTE_ENTRADA) VALUES (8700, 8700, 8700, 1, 8700)",
                 "INSERT INTO VORNA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
                 "SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, PESO) VALUES (8700, 8700, 8701, 3, 20)",
                 "INSERT INTO VORNA_VEN.CONTROLE_PEDIDO_ENTREGAS (ID_CONTROLE_PEDIDO_ENTREGAS, SEQUENCIAL_PEDIDO, "
                 "SEQUENCIAL_ROMANEIO, SEQUENCIAL_ROMANEIO_REENTREGA, SITUACAO) VALUES (8702, 8702, 8699, 8700, 'F')",
             })
            db.ExecSQL(QString::fromLatin1(sql));
        // One number serves as order, electronic note, outgoing note and document number, so 8701
        // in an expected list can be read as any of them. REENTREGA is 1 for 8702 and 0 for 8700
        // and 8701.
        for (int pedido : {8700, 8701, 8702}) {
            data::Params p;
            p.CreateParam(data::ftFloat, QStringLiteral("P")).SetAsFloat(pedido);
            p.CreateParam(data::ftFloat, QStringLiteral("R")).SetAsFloat(pedido == 8702 ? 1 : 0);
            db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, "
                                      "SEQUENCIAL_ROMANEIO, DATA_EMISSAO, REENTREGA, SEQUENCIAL_CATEGORIA_PEDIDO) "
                                      "VALUES (:P, 1, 8700, TRUNC(SYSDATE), :R, 8700)"),
                       p);
            db.ExecSQL(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, "
                                      "SITUACAO, FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, NOME_DEST, "
                                      "DATA_CRIACAO) VALUES (:P, 1, 1, 'D', 1, :P, '1', 1, 'CLIENTE', SYSDATE)"),
                       p);
            db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, "
                                      "NOTA_SAIDA, SERIE, SITUACAO, ID_NOTA_FISCAL, SEQUENCIAL_ROMANEIO, "
                                      "SEQUENCIAL_PEDIDO) VALUES (:P, 1, :P, '1', 'I', :P, 8700, :P)"),
                       p);
            // Order 8700 gets no retained ICMS-ST row, so Controles starts as 8701 and 8702, and
            // undoing 8700 must leave that list as it was.
            if (pedido != 8700)
                db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.CONTROLE_ICMSST_RETIDO (ID_CONTROLE_ICMSST_RETIDO, "
                                          "SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_NOTA_SAIDA, CODIGO_MATERIAL, "
                                          "UNIDADES_UTILIZADAS, UNIDADES_DISPONIVEIS) VALUES (:P, 8700, :P, 8700, 2, 8)"),
                           p);
        }
        // Key 14 carries the load lists the window opens on. It is emptied first so that a number
        // left under the key cannot add rows to the grid.
        core::LimpaClausulaIn(14);
        core::InsereClausulaIn(14, 8700.0);
    }
    // Environment variables belong to the whole process, so they are taken back here or a later
    // test would inherit this one's certificate bundle and time limit.
    ~DesfazerFaturamentoJanelaTest() override
    {
        qunsetenv("NE_INTEGRACAO_CA_BUNDLE");
        qunsetenv("NE_INTEGRACAO_TEMPO_LIMITE_MS");
        server::SetExpectedRolePassword(QString());
    }

    // Called again in mid-test to change the answer on the same route; the latest call decides
    // what the next request gets. A refusal is an HTTP 500 whose body also carries an error
    // status.
    void Aceita(bool aceita)
    {
        webhooks.On("POST", QStringLiteral("/webhooks/reclassificacao"),
                    aceita ? test::CannedReply{.body = R"({"status":"OK","message":"ok"})"}
                           : test::CannedReply{.status = 500, .body = R"({"status":"Erro","message":"estoque fechado"})"});
    }
    QStringList Rows(const char* sql) { return test::Rows(db, QString::fromLatin1(sql)); }
    // A note counts as invoiced while it still points at load list 8700, so an undone order shows
    // up as a missing number. The sort makes the comparison with a literal list exact.
    QStringList NotasFaturadas()
    {
        return Rows("SELECT SEQUENCIAL_NOTA_SAIDA FROM VORNA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_ROMANEIO = 8700 ORDER BY 1");
    }
    QStringList Controles()
    {
        return Rows("SELECT SEQUENCIAL_NOTA_SAIDA FROM VORNA_VEN.CONTROLE_ICMSST_RETIDO "
                    "WHERE SEQUENCIAL_NOTA_SAIDA BETWEEN 8700 AND 8702 ORDER BY 1");
    }
    // The window of the company's path on load list 8700.
    void NoRomaneio(const std::function<void(TF_eDocBase&)>& passos)
    {
        auto g = CriaGerenciadorEdoc(0, 1);
        auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
        ASSERT_NE(janela, nullptr);
        // The steps are handed over before gerenciarRomaneio, because that call does not return
        // until the window closes. A failed ASSERT inside passos leaves only passos, so Close
        // still runs and the modal loop ends.
        ui::testing::WhileModal([&] {
            passos(*janela);
            janela->Close();
        });
        g->gerenciarRomaneio();
    }
    static QString Log(TF_eDocBase& janela) { return janela.Log().Texts().join(u'\n'); }

    // Declared first so that the application exists before the other members are built and
    // outlives them. The comma expression discards what App returns and leaves a plain bool to
    // initialise.
    const bool aplicacao_ = (ui::App(), true);
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    std::unique_ptr<teste::EmpresaNoServidor> servidor;
    test::LoopbackService webhooks{test::LoopbackService::Transport::Https};
};

TEST_P(DesfazerFaturamentoJanelaTest, EachOrderIsUndoneOnItsOwnAfterTheWebhooksApiIsToldOncePerLoadList)
{
    const bool caminhoServidor = GetParam();
    NoRomaneio([&](TF_eDocBase& janela) {
        // Proves that the company's setting, and not the test, chose the window class; without it
        // both parameters could be exercising the same path.
        ASSERT_EQ(dynamic_cast<TF_eDoc*>(&janela) != nullptr, caminhoServidor);
        ASSERT_TRUE(janela.btnDesfazer->isVisible());
        ASSERT_EQ(janela.Q_Romaneio->RecordCount(), 3);
        ui::testing::ScriptedDialogs dialogs;

        // The redelivery left unticked: asked, and "Não" stops before anything.
        ui::testing::ClickCell(janela.DBTVRomaneio, 2, 0);
        // The dialogs must come in this order. The first answer agrees to the undo and the second
        // declines it once the window points out the unticked redelivery.
        dialogs.Expect(QStringLiteral("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?"), ui::mrYes)
            .Expect(QStringLiteral("possui pedidos de Reentrega que não foram selecionados"), ui::mrNo);
        ui::testing::ClickButton(&janela, QStringLiteral("btnDesfazer"));
        dialogs.VerifyDone();
        EXPECT_EQ(webhooks.Requests().size(), 0u);
        ui::testing::ClickButton(&janela, QStringLiteral("b_SelecionarTodos"));

        // A closed remittance on behalf of the acquirer: the component path
        // stops at the first order; the server path does not look at it.
        db.ExecSQL(QStringLiteral("UPDATE VORNA_VEN.ROMANEIO SET DATA_FECHAMENTO_REMESSA = TRUNC(SYSDATE) "
                                  "WHERE SEQUENCIAL_ROMANEIO = 8700"));
        db.ExecSQL(QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET SEQ_PEDIDO_CONTA_ORDEM = 8700 "
                                  "WHERE SEQUENCIAL_NOTA_SAIDA = 8700"));
        // The webhooks API refuses: nothing undone.
        Aceita(false);
        dialogs.Expect(QStringLiteral("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?"), ui::mrYes);
        // With the remittance closed, the component path is stopped before it calls the API, hence
        // no request there against one on the server path, where the API's own refusal ends the
        // run.
        if (!caminhoServidor)
            dialogs.Expect(QStringLiteral("Remessa por Conta e Ordem fechada"));
        ui::testing::ClickButton(&janela, QStringLiteral("btnDesfazer"));
        dialogs.VerifyDone();
        EXPECT_EQ(webhooks.Requests().size(), caminhoServidor ? 1u : 0u);
        if (caminhoServidor)
            EXPECT_TRUE(Log(janela).contains(QStringLiteral("Erro ao comunicar com o WebHooks "))) << Log(janela).toStdString();
        EXPECT_EQ(NotasFaturadas(), (QStringList{"8700", "8701", "8702"}));
        // A refused run must not leave a transaction open, or the updates that follow would join
        // it.
        EXPECT_FALSE(db.InTransaction());
        db.ExecSQL(QStringLiteral("UPDATE VORNA_VEN.ROMANEIO SET DATA_FECHAMENTO_REMESSA = NULL "
                                  "WHERE SEQUENCIAL_ROMANEIO = 8700"));
        // With the remittance reopened, the component path gets as far as the API and meets the
        // refusal the server path has already shown.
        if (!caminhoServidor) {
            dialogs.Expect(QStringLiteral("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?"), ui::mrYes);
            ui::testing::ClickButton(&janela, QStringLiteral("btnDesfazer"));
            dialogs.VerifyDone();
            EXPECT_TRUE(Log(janela).contains(QStringLiteral("Erro ao comunicar com o WebHooks "))) << Log(janela).toStdString();
            EXPECT_EQ(NotasFaturadas(), (QStringList{"8700", "8701", "8702"}));
        }
        // Later counts are taken relative to this one, so they do not depend on how many refused
        // requests each path made before.
        const size_t postsAntes = webhooks.Requests().size();

        // The package refuses the second order: the first stays undone, the
        // API was told once and the log says so.
        Aceita(true);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.DESFAZER_FATURAMENTO_RECUSA (SEQUENCIAL_PEDIDO, MENSAGEM) "
                                  "VALUES (8701, 'Pedido com carga conferida')"));
        dialogs.Expect(QStringLiteral("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?"), ui::mrYes);
        ui::testing::ClickButton(&janela, QStringLiteral("btnDesfazer"));
        dialogs.VerifyDone();
        // 8700 is gone, 8701 was refused and 8702, which follows it, was not undone either. The
        // orders do not share one transaction, otherwise 8700 would have come back as well.
        EXPECT_EQ(NotasFaturadas(), (QStringList{"8701", "8702"}));
        EXPECT_EQ(webhooks.Requests().size(), postsAntes + 1);
        EXPECT_TRUE(Log(janela).contains(QStringLiteral("Pedido com carga conferida"))) << Log(janela).toStdString();
        EXPECT_TRUE(Log(janela).contains(QStringLiteral("API de WebHooks já foi informada")));
        EXPECT_TRUE(janela.btnDesfazer->isEnabled());
        // The grid was read again after the failure, so the undone order can no longer be ticked
        // and sent a second time.
        EXPECT_EQ(janela.Q_Romaneio->RecordCount(), 2);
        EXPECT_EQ(Controles(), (QStringList{"8701", "8702"}));

        // The rest: the redelivery keeps its retained ICMS-ST units.
        db.ExecSQL(QStringLiteral("DELETE FROM VORNA_VEN.DESFAZER_FATURAMENTO_RECUSA WHERE SEQUENCIAL_PEDIDO = 8701"));
        ui::testing::ClickButton(&janela, QStringLiteral("b_SelecionarTodos"));
        dialogs.Expect(QStringLiteral("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?"), ui::mrYes)
            .Expect(QStringLiteral("Processamento Concluído!"));
        ui::testing::ClickButton(&janela, QStringLiteral("btnDesfazer"));
        dialogs.VerifyDone();
        EXPECT_TRUE(NotasFaturadas().isEmpty()) << Log(janela).toStdString();
        // Undoing 8701 removed its retained row, while 8702's stays because it is a redelivery.
        EXPECT_EQ(Controles(), QStringList{"8702"});
        // The repeated run tells the API once more, although two orders were still pending: one
        // request per run, not one per order.
        EXPECT_EQ(webhooks.Requests().size(), postsAntes + 2);
        EXPECT_FALSE(db.InTransaction());
        // The API password stored in the constructor must not reach the log the clerk sees.
        EXPECT_FALSE(Log(janela).contains(u"S3gr3d0"));
        ui::testing::Screenshot(&janela, caminhoServidor ? QStringLiteral("edoc_servidor_romaneio_desfeito")
                                                         : QStringLiteral("edoc_romaneio_desfeito"));
    });
}

// Bool yields false and then true, so the test runs on the native path first.
INSTANTIATE_TEST_SUITE_P(Caminhos, DesfazerFaturamentoJanelaTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the runs Componentes and Servidor instead of 0 and 1, so a
                             // failure tells which path broke.
                             return info.param ? std::string("Servidor") : std::string("Componentes");
                         });

} // namespace
} // namespace ne::edoc::janelas
