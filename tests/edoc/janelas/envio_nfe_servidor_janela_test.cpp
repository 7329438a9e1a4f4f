// A clerk sends two notes of the demo's load list 9060 through the manager
// server window: the company set to the manager server (the fake), all
// ticks taken off and two notes ticked with the mouse, Envia pressed from
// the keyboard; the result lines read in the window's log and the notes
// authorised with their XML, the others left in typing.
#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "empresa_no_servidor.h"
#include "edoc/montagem_lote_teste.h"

#include "core/u_vorna_db.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace ne::edoc::janelas {
namespace {

using ui::testing::Screenshot;
using ui::testing::WhileModal;

TEST(EnvioNFeServidorJanelaTest, TwoTickedLoadListNotesAreSentFromTheKeyboardAndAuthorised)
{
    ui::App();
    RegistraJanelasEdoc();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    teste::EmpresaNoServidor empresa(db);
    test::ManagerServidorFake& servidor = empresa.servidor;
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 9060.0);
    nfe::teste::MontagemDeTeste montagem;
    const nfe::UsaMontagemLoteServidor emUso(montagem.Montagem());

    const auto g = CriaGerenciadorEdoc(0, 1);
    g->fncSetIdentificador(IdentificadorNotaEntrada());
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(janela, nullptr) << "company 1 now goes through the manager server";
    std::vector<double> enviadas;
    WhileModal([&] {
        ASSERT_TRUE(janela->TabSheetRomaneio->TabVisible());
        ASSERT_EQ(janela->Q_Romaneio->RecordCount(), 60);
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        ui::DBGrid* grade = janela->DBTVRomaneio;
        for (const int linha : {1, 3})
            ui::testing::ClickCell(grade, linha, 0);
        data::Query* selecao = janela->selecionarNFe();
        for (selecao->First(); !selecao->Eof(); selecao->Next())
            enviadas.push_back(selecao->FieldByName(u"ID_NOTA_FISCAL").AsFloat());
        ASSERT_EQ(enviadas.size(), 2u) << "two notes ticked with the mouse";

        ui::testing::ScriptedDialogs dialogs;  // a question of the road fails the test
        ui::FocusControl(janela->btnEnvia);
        QTest::keyClick(janela->btnEnvia, Qt::Key_Space);
        const QStringList linhas = janela->Log().Texts();
        ASSERT_EQ(servidor.LotesNFe().size(), 1) << linhas.join('\n').toStdString();
        EXPECT_EQ(servidor.LotesNFe().front().chaves.size(), 2);
        int resultados = 0;
        for (const ui::LogLine& l : janela->Log().Lines())
            if (l.text.startsWith(QStringLiteral("NFe: ")) && l.text.endsWith(QStringLiteral(" : Autorizado o uso da NF-e")))
                resultados += l.color == ui::LogColor::Green;
        EXPECT_EQ(resultados, 2) << linhas.join('\n').toStdString();
        EXPECT_TRUE(janela->btnEnvia->Enabled()) << "the buttons back after the send";
        Screenshot(janela, "edoc_servidor_romaneio_enviado");
        janela->Close();
    });
    g->gerenciarRomaneio();

    const std::vector<QVariant> contagem = db.SelectRow(
        QStringLiteral("SELECT SUM(CASE WHEN N.SITUACAO = 'A' AND N.ARQUIVO_NFE IS NOT NULL THEN 1 ELSE 0 END), "
                       "SUM(CASE WHEN N.SITUACAO = 'D' THEN 1 ELSE 0 END) FROM VORNA_NFE.NOTA_FISCAL N "
                       "JOIN VORNA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
                       "WHERE S.SEQUENCIAL_ROMANEIO = 9060"),
        {});
    EXPECT_EQ(contagem[0].toInt(), 2) << "the two ticked notes authorised with their XML";
    EXPECT_EQ(contagem[1].toInt(), 58) << "the others still in typing";
    for (const double id : enviadas) {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        EXPECT_EQ(db.SelectRow(QStringLiteral("SELECT SITUACAO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"), p)[0]
                      .toString(),
                  "A")
            << id;
    }
}

// A company whose manager password was never filled: the clerk is told so
// once, with the reason, and the later attempts of the same session fail in
// the log without the box again and without reaching the server.
TEST(EnvioNFeServidorJanelaTest, MissingManagerSettingsAreToldOnce)
{
    ui::App();
    RegistraJanelasEdoc();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    teste::EmpresaNoServidor empresa(db);
    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET EDOC_SENHA = NULL WHERE CODIGO_EMPRESA = 1"));
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 9060.0);

    ui::testing::ScriptedDialogs dialogs;
    const auto g = CriaGerenciadorEdoc(0, 1);
    g->fncSetIdentificador(IdentificadorNotaEntrada());
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(janela, nullptr);
    dialogs.Expect(QStringLiteral("Ocorreu um erro ao configurar os Parâmetros do eDoc. Segue abaixo o erro "
                                  "retornado.\nAtenção! Senha não configurada!"));
    WhileModal([&] {
        for (int vez = 0; vez < 3; ++vez) {
            if (janela->btnAtualizaStatus->Enabled())
                ui::testing::ClickButton(janela, QStringLiteral("btnAtualizaStatus"));
            QApplication::processEvents();
        }
        janela->Close();
    });
    g->gerenciarRomaneio();
    int caixas = 0;
    for (const ui::DialogRequest& visto : dialogs.Seen())
        caixas += visto.text.contains(QStringLiteral("Ocorreu um erro ao configurar"));
    EXPECT_EQ(caixas, 1);
    for (const ui::DialogRequest& visto : dialogs.Seen())
        if (visto.text.contains(QStringLiteral("Ocorreu um erro ao configurar")))
            EXPECT_EQ(visto.caption, janela->Caption());
    EXPECT_TRUE(empresa.servidor.LotesNFe().empty());
}

} // namespace
} // namespace ne::edoc::janelas
