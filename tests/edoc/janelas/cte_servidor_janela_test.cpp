// A clerk works the CT-e tab of the manager server window on the caller's
// list (key 15): 7601 in typing, 7701 authorised, 7706 in processing. The
// typing one is sent by mouse, the processing one resolved, the mode taken
// to FS-DA and back (and a refusal of the server told), the authorised one
// cancelled with the typed justification.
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

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace ne::edoc::janelas {
namespace {

using ui::testing::Screenshot;
using ui::testing::WhileModal;

QStringList Coluna(data::Query& q, const char16_t* coluna)
{
    QStringList valores;
    for (q.First(); !q.Eof(); q.Next())
        valores << q.FieldByName(coluna).AsString();
    return valores;
}

class CTeServidorJanelaTest : public ::testing::Test {
protected:
    CTeServidorJanelaTest() { RegistraJanelasEdoc(); }

    QString Valor(const QString& coluna, double id)
    {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        return standIn.Db()
            .SelectRow(QStringLiteral("SELECT %1 FROM VORNA_FIS.CTE WHERE ID_CTE = :ID").arg(coluna), p)[0]
            .toString();
    }
    std::string Log(TF_eDoc* janela) const { return janela->Log().Texts().join('\n').toStdString(); }

    // The fake serves through the application's event loop: made first.
    const bool aplicacao = (ui::App(), true);
    test::StandInDb standIn;
    teste::EmpresaNoServidor empresa{standIn.Db()};
};

TEST_F(CTeServidorJanelaTest, TheListedCTeAreSentResolvedReModedAndCancelled)
{
    test::ManagerServidorFake& servidor = empresa.servidor;
    for (const double id : {7701.0, 7706.0}) {
        test::DocumentoManager d;
        d.chave = Valor(QStringLiteral("CHAVE_ACESSO"), id);
        d.numero = QString::number(qlonglong(id));
        d.protocolo = QStringLiteral("3422600000") + d.numero;
        d.dtAutorizacao = QStringLiteral("18/12/2026 16:00:00");
        d.xml = QStringLiteral("<cteProc versao=\"4.00\"/>");
        servidor.Adiciona(d);
    }
    core::LimpaClausulaIn(15);
    for (const double id : {7601.0, 7701.0, 7706.0})
        core::InsereClausulaIn(15, id);

    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        ASSERT_TRUE(janela->TabSheetCTe->TabVisible());
        EXPECT_FALSE(janela->TabSheetNFe->TabVisible());
        EXPECT_EQ(janela->comboModo->Items(), (QStringList{"Normal", "FS-DA", "SVC-RS", "SVC-SP"}));
        EXPECT_EQ(Coluna(*janela->Q_Cte, u"NUMERO_CTE"), (QStringList{"12", "7701", "7706"}));
        EXPECT_EQ(Coluna(*janela->Q_Cte, u"SEL"), (QStringList{"1", "0", "1"}));

        // Envia on the typing one alone.
        ui::testing::ScriptedDialogs dialogs;
        ui::testing::ClickCell(janela->DBTVCTe, 2, 0);
        ui::testing::ClickButton(janela, QStringLiteral("btnEnvia"));
        ASSERT_EQ(servidor.LotesCTe().size(), 1) << Log(janela);
        EXPECT_TRUE(janela->Log().Texts().contains(QStringLiteral("CTe: 12 : Resultado: 100  Autorizado o uso do CT-e")))
            << Log(janela);
        EXPECT_EQ(Coluna(*janela->Q_Cte, u"SEL"), (QStringList{"1", "0", "0"})) << "the sent CT-e ticked again";
        Screenshot(janela, "edoc_cte_servidor_enviado");

        // Resolve on the processing one.
        ui::testing::ClickCell(janela->DBTVCTe, 0, 0);
        ui::testing::ClickCell(janela->DBTVCTe, 2, 0);
        ui::testing::ClickButton(janela, QStringLiteral("btnResolve"));
        EXPECT_EQ(Coluna(*janela->Q_Cte, u"SITUACAO"), (QStringList{"A", "A", "A"})) << Log(janela);

        // FS-DA and back; a refusal keeps the mode in force.
        dialogs.Expect(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::mrYes)
            .Expect(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência FS-DA\nInforme o Motivo da "
                                   "Contingência."));
        janela->comboModo->SetItemIndex(1);
        janela->MudaModo();
        EXPECT_EQ(servidor.Modo(QStringLiteral("cte")), QStringLiteral("FSDA"));
        EXPECT_TRUE(janela->GroupBoxMotivoContingencia->Visible());
        dialogs.Expect(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::mrYes)
            .Expect(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!"));
        servidor.InjetaResposta(QStringLiteral("/ManagerAPIWeb/cte/modo"),
                                "EXCEPTION|EspdManCTeException|Modo SVCSP indisponível para a UF");
        janela->comboModo->SetItemIndex(3);
        janela->MudaModo();
        EXPECT_EQ(janela->comboModo->ItemIndex(), 1);
        EXPECT_EQ(servidor.Modo(QStringLiteral("cte")), QStringLiteral("FSDA"));
        dialogs.Expect(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::mrYes)
            .Expect(QStringLiteral("Modo de Emissão alterado com sucesso para Normal"));
        janela->comboModo->SetItemIndex(0);
        janela->MudaModo();
        EXPECT_EQ(servidor.Modo(QStringLiteral("cte")), QStringLiteral("Normal"));
        EXPECT_FALSE(janela->GroupBoxMotivoContingencia->Visible());

        // Cancela on the authorised one, the justification typed once.
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        ui::testing::ClickCell(janela->DBTVCTe, 1, 0);
        dialogs.Expect(QStringLiteral("Deseja realmente Cancelar esta(s) CTe(s)?"), ui::mrYes);
        WhileModal([&] {
            QWidget* dialogo = QApplication::activeModalWidget();
            ASSERT_NE(dialogo, nullptr);
            Screenshot(dialogo, "edoc_cte_servidor_cancelamento");
            ui::testing::TypeInto(dialogo, QStringLiteral("MemoJustificativaCancelamento"),
                                  QStringLiteral("Frete cobrado em dobro"));
            ui::testing::ClickButton(dialogo, QStringLiteral("SpeedButton2"));
        });
        ui::testing::ClickButton(janela, QStringLiteral("btnCancela"));
        ASSERT_EQ(servidor.CancelamentosCTe().size(), 1) << Log(janela);
        EXPECT_EQ(Coluna(*janela->Q_Cte, u"SITUACAO"), (QStringList{"A", "C", "A"})) << Log(janela);
        EXPECT_TRUE(janela->btnCancela->Enabled());
        Screenshot(janela, "edoc_cte_servidor_cancelado");
        dialogs.VerifyDone();
        janela->Close();
    });
    g->gerenciarCTe();
    EXPECT_EQ(Valor(QStringLiteral("JUSTIFICATIVA_CANCELAMENTO"), 7701), QStringLiteral("Frete cobrado em dobro"));
}

TEST_F(CTeServidorJanelaTest, AnEmptyListOpensNothing)
{
    core::LimpaClausulaIn(15);
    const auto g = CriaGerenciadorEdoc(0, 1);
    ui::testing::ScriptedDialogs dialogs;
    dialogs.Expect(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"));
    g->gerenciarCTe();
    dialogs.VerifyDone();
}

} // namespace
} // namespace ne::edoc::janelas
