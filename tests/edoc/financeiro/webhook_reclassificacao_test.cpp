// The reclassification webhook of an undone invoicing against the loopback
// webhooks API: load list 8660 shipped a carcass (material 8660) whose order
// item left as batches of a cut (material 8661).
#include "edoc/financeiro/webhook_reclassificacao.h"

#include "edoc/financeiro/desfazer_faturamento.h"
#include "fakes/loopback_service.h"
#include "fakes/test_pki.h"
#include "platform/data/database.h"
#include "server/stand_in.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace ne::edoc::financeiro {
namespace {

class WebhookReclassificacaoTest : public ::testing::Test {
protected:
    WebhookReclassificacaoTest()
    {
        qputenv("NE_ROLE_PASSWORD", "R0LE-OF-THE-UNDO-WEBHOOK");
        server::SetExpectedRolePassword(QStringLiteral("R0LE-OF-THE-UNDO-WEBHOOK"));
        qputenv("NE_INTEGRACAO_CA_BUNDLE", test::TestPki::Get().caPem.toUtf8());
        qputenv("NE_INTEGRACAO_TEMPO_LIMITE_MS", "5000");
        Servico(fake.BaseUrl().toString());
        fake.On("POST", QStringLiteral("/webhooks/reclassificacao"), test::CannedReply{.body = R"({"status":"OK","message":"ok"})"});
        for (const char* sql :
             {"UPDATE VORNA_MAT.INTEGRACAO_RECURSO SET STORED_PROCEDURE = '/webhooks/reclassificacao' "
              "WHERE ID_INTEGRACAO_RECURSO = 50",
              "INSERT INTO VORNA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, ID_TIPO_ITEM_EFD) VALUES (8660, 'CARCACA', 4)",
              "INSERT INTO VORNA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, ID_TIPO_ITEM_EFD) VALUES (8661, 'PICANHA', 4)",
              "INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, CODIGO_PRODUTO, DESCRICAO) "
              "VALUES (8660, 8660, '8660', 'CARCACA')",
              "INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, CODIGO_PRODUTO, DESCRICAO) "
              "VALUES (8661, 8661, '8661', 'PICANHA')",
              "INSERT INTO VORNA_VEN.CONTA_CORRENTE_PRODUTO (SEQ_CONTA_CORRENTE, SEQUENCIAL_PRODUTO) VALUES (8660, 8660)",
              "INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, DATA_EMISSAO) "
              "VALUES (8660, 1, 8660, TRUNC(SYSDATE))",
              "INSERT INTO VORNA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
              "QUANTIDADE, SEQ_CONTA_CORRENTE_ENTRADA) VALUES (8660, 8660, 8660, 1, 8660)",
              "INSERT INTO VORNA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
              "SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, PESO) VALUES (8660, 8660, 8661, 3, 20)"})
            db.ExecSQL(QString::fromLatin1(sql));
    }
    ~WebhookReclassificacaoTest() override
    {
        qunsetenv("NE_INTEGRACAO_CA_BUNDLE");
        qunsetenv("NE_INTEGRACAO_TEMPO_LIMITE_MS");
        server::SetExpectedRolePassword(QString());
    }
    void Servico(const QString& url)
    {
        data::Params p;
        p.CreateParam(data::ftString, QStringLiteral("url")).SetAsString(url);
        db.ExecSQL(QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_API SET URL = :url, USUARIO = 'integra', "
                                  "SENHA = 'S3gr3d0-w3bh00k' WHERE ID_INTEGRACAO_API = 50"),
                   p);
    }
    QString Falha(const QString& id)
    {
        try {
            reclassificarWebhook(id, QStringLiteral("D"));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    const bool aplicacao_ = (ui::App(), true);
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    test::LoopbackService fake{test::LoopbackService::Transport::Https};
};

TEST_F(WebhookReclassificacaoTest, TheLoadListsMovesArePostedAsInvoicingUndoneOutsideAnyTransaction)
{
    const QString falha = Falha(QStringLiteral("8660"));
    EXPECT_TRUE(falha.isEmpty()) << falha.toStdString();
    ASSERT_EQ(fake.Requests().size(), 1);
    const QJsonObject corpo = QJsonDocument::fromJson(fake.Requests().front().body).object();
    EXPECT_EQ(corpo.value("operacao").toString(), QStringLiteral("delete"));
    EXPECT_EQ(corpo.value("id_integracao").toInt(), 8660);
    // Of the invoicing kind: the load list's document and its moved item.
    EXPECT_EQ(corpo.value("dados").toObject().value("documento").toString(), QStringLiteral("ROM8660"));
    EXPECT_FALSE(db.InTransaction());

    // A load list without reclassified products, or an id that is no number: no post.
    EXPECT_EQ(Falha(QStringLiteral("8661")), QString());
    EXPECT_EQ(Falha(QStringLiteral("ROM")), QString());
    EXPECT_EQ(fake.Requests().size(), 1);
}

// The demo's load list 8801 shipped its carcass as batches of a cut: undoing
// its invoicing takes its note back and tells the API the cut goes back to
// the carcass.
TEST_F(WebhookReclassificacaoTest, UndoingTheDemoLoadListWithAMovedProductTellsTheApi)
{
    ui::UnattendedPrompts ninguem;
    ui::RoadLog log{ninguem};
    DesfazerFaturamento({{.romaneio = 8801, .pedido = 8801, .notaSaida = 8801}}, ChecagemRemessa::Nenhuma, log);
    EXPECT_EQ(test::Rows(db, QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_PEDIDO = 8801")),
              QStringList{"0"});
    ASSERT_EQ(fake.Requests().size(), 1);
    const QJsonObject dados = QJsonDocument::fromJson(fake.Requests().front().body).object().value("dados").toObject();
    EXPECT_EQ(dados.value("documento").toString(), QStringLiteral("ROM8801"));
    const QJsonArray itens = dados.value("itens").toArray();
    ASSERT_EQ(itens.size(), 1);
    EXPECT_EQ(itens.at(0).toObject().value("codigo_produto_origem").toString(), QStringLiteral("8801"));
    EXPECT_EQ(itens.at(0).toObject().value("codigo_produto_destino").toString(), QStringLiteral("8800"));
}

TEST_F(WebhookReclassificacaoTest, ARefusedOrUnreachableApiIsTheWebhooksError)
{
    fake.On("POST", QStringLiteral("/webhooks/reclassificacao"),
            test::CannedReply{.status = 500, .body = R"({"status":"Erro","message":"estoque bloqueado"})"});
    const QString recusa = Falha(QStringLiteral("8660"));
    EXPECT_TRUE(recusa.startsWith(QStringLiteral("Erro ao comunicar com o WebHooks \r"))) << recusa.toStdString();
    EXPECT_FALSE(recusa.contains(u"S3gr3d0"));

    Servico(QStringLiteral("https://127.0.0.1:1/"));
    EXPECT_TRUE(Falha(QStringLiteral("8660")).startsWith(QStringLiteral("Erro ao comunicar com o WebHooks \r")));

    // The resource not configured: nothing is told.
    Servico(QString());
    EXPECT_EQ(Falha(QStringLiteral("8660")), QString());
}

} // namespace
} // namespace ne::edoc::financeiro
