// A clerk sends a card-paid note of the demo's load list 9060 through the
// manager server window: once authorised, its card payment is captured at
// the loopback checkout, once.
#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "edoc/montagem_lote_teste.h"
#include "empresa_no_servidor.h"

#include "core/u_vorna_db.h"
#include "fakes/checkout_fake.h"
#include "fakes/test_pki.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "server/stand_in.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QTest>

#include <gtest/gtest.h>

namespace ne::edoc::janelas {
namespace {

TEST(VendasCartaoServidorJanelaTest, TheSentCardSaleIsCapturedOnceAfterItsAuthorisation)
{
    ui::App();
    RegistraJanelasEdoc();
    qputenv("NE_ROLE_PASSWORD", "R0LE-OF-THE-SERVER-CARD");
    server::SetExpectedRolePassword(QStringLiteral("R0LE-OF-THE-SERVER-CARD"));
    qputenv("NE_INTEGRACAO_CA_BUNDLE", test::TestPki::Get().caPem.toUtf8());
    qputenv("NE_INTEGRACAO_TEMPO_LIMITE_MS", "5000");
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    teste::EmpresaNoServidor empresa(db);
    test::CheckoutFake checkout;
    data::Params url;
    url.CreateParam(data::ftString, QStringLiteral("URL")).SetAsString(checkout.Url());
    db.ExecSQL(QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_API SET URL = :URL, USUARIO = 'loja', "
                              "SENHA = 'Cl13nt-S3cr3t' WHERE ID_INTEGRACAO_API = 70"),
               url);
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 9060.0);
    nfe::teste::MontagemDeTeste montagem;
    const nfe::UsaMontagemLoteServidor emUso(montagem.Montagem());

    // Note 8202's order paid through the card checkout, pre-authorised for a week.
    for (const char* sql :
         {"INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, NUMERO_PEDIDO, ID_ESPECIE_COBRANCA, "
          "ORDER_NUMBER_LINK) VALUES (8700, 1, 8700, 70, 'ord-8700')",
          "UPDATE VORNA_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = 8700 WHERE SEQUENCIAL_NOTA_SAIDA = 9000202",
          "UPDATE VORNA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = 9000202 WHERE ID_NOTA_FISCAL = 9000202",
          "INSERT INTO VORNA_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO, "
          "OPERACAO, DATA, VIGENCIA_AUTORIZACAO, VALOR, STATUS) VALUES "
          "(VORNA_VEN.SQ_HISTORICO_TRANSACAO_CARTAO.NEXTVAL, 8700, 'F', SYSDATE, SYSDATE + 7, 999999, 7)"})
        db.ExecSQL(QString::fromLatin1(sql));
    const auto g = CriaGerenciadorEdoc(0, 1);
    g->fncSetIdentificador(IdentificadorNotaEntrada());
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        ui::testing::ClickCell(janela->DBTVRomaneio, 1, 0);
        ASSERT_EQ(janela->Q_Romaneio->FieldByName(u"ID_NOTA_FISCAL").AsInteger(), 9000202);
        checkout.Pedido(QStringLiteral("ord-8700"), QStringLiteral("Autorizado"), 99999900);

        ui::testing::ScriptedDialogs dialogs;
        ui::FocusControl(janela->btnEnvia);
        QTest::keyClick(janela->btnEnvia, Qt::Key_Space);
        const QStringList linhas = janela->Log().Texts();
        EXPECT_EQ(linhas.filter(QStringLiteral("Integração Vendas Cartão - Atualizando valor da transação ...")).size(), 1)
            << linhas.join(u'\n').toStdString();
        EXPECT_EQ(linhas.filter(QStringLiteral("Integração Vendas Cartão - Transação OK")).size(), 1);
        int capturas = 0;
        for (const auto& r : checkout.Requests())
            capturas += r.path.contains(u"capture");
        EXPECT_EQ(capturas, 1);
        janela->Close();
    });
    g->gerenciarRomaneio();
    qunsetenv("NE_INTEGRACAO_CA_BUNDLE");
    qunsetenv("NE_INTEGRACAO_TEMPO_LIMITE_MS");
    server::SetExpectedRolePassword(QString());
}

} // namespace
} // namespace ne::edoc::janelas
