// A clerk works the CT-e tab of the manager server window on the caller's
// list (key 15): 7601 in typing, 7701 authorised, 7706 in processing. The
// typing one is sent by mouse, the processing one resolved, the mode taken
// to FS-DA and back (and a refusal of the server told), the authorised one
// cancelled with the typed justification. And a range of CT-e numbers
// voided from Inutiliza for the company's own carrier.
#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "edoc/janelas/inutilizacao_cte_janela.h"
#include "empresa_no_servidor.h"

#include "core/u_vorna_db.h"
#include "edoc/cte/inutilizacao_cte.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "support/sql_values.h"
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

TEST_F(CTeServidorJanelaTest, ARangeIsVoidedForTheCompanysOwnCarrierOnceTheChecksPass)
{
    data::Database& db = standIn.Db();
    // The company's own carrier (its CNPJ) and another one that issues CT-e.
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, "
                              "ATIVA, CPF_CNPJ, UF) VALUES (7740, 7740, 'Serra Azul Transportes', 'J', 1, "
                              "'11.222.333/0001-81', 'SC')"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, "
                              "ATIVA, CPF_CNPJ, UF) VALUES (7741, 7741, 'Rodovia Oeste Fretes', 'J', 1, "
                              "'77.417.741/0001-05', 'SC')"));
    for (const int id : {7740, 7741}) {
        auto params = ne::test::Valores({{"TRANSPORTADORA", id}, {"ENTIDADE", id}});
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, "
                                  "ID_ENTIDADE, GERAR_CONHECIMENTO_TRANSPORTE) VALUES (:TRANSPORTADORA, 'CARRIER', :ENTIDADE, 1)"),
                   params);
    }
    test::ManagerServidorFake& servidor = empresa.servidor;
    core::LimpaClausulaIn(15);
    core::InsereClausulaIn(15, 7701.0);

    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        WhileModal([&] {
            auto* dialogo = dynamic_cast<TF_Inutilizacao_CTe*>(QApplication::activeModalWidget());
            ASSERT_NE(dialogo, nullptr);
            EXPECT_EQ(dialogo->Caption(), "Inutilização CTe");
            EXPECT_EQ(dialogo->cbEmpresa->Text().left(5), "(01) ");
            EXPECT_EQ(dialogo->edtEmitente->Text(), "7740") << "the company's own carrier";
            EXPECT_EQ(dialogo->lblNomeEmitente->Caption(), "Serra Azul Transportes");
            const auto digita = [&](const char* serie, const char* inicial, const char* final_, const QString& motivo) {
                ui::testing::ReplaceText(dialogo, QStringLiteral("edtSerie"), QString::fromLatin1(serie));
                ui::testing::ReplaceText(dialogo, QStringLiteral("edtFaixaInicial"), QString::fromLatin1(inicial));
                ui::testing::ReplaceText(dialogo, QStringLiteral("edtFaixaFinal"), QString::fromLatin1(final_));
                ui::testing::ReplaceText(dialogo, QStringLiteral("edtMotivo"), motivo);
            };
            const auto inutiliza = [&](const QString& resposta) {
                ui::testing::ScriptedDialogs dialogs;
                dialogs.Expect(QStringLiteral("Deseja realmente Inutilizar essa faixa de numeração?"), ui::mrYes);
                dialogs.Expect(resposta);
                ui::testing::ClickButton(dialogo, QStringLiteral("B_Grava"));
                dialogs.VerifyDone();
            };
            struct Caso {
                const char* serie;
                const char* inicial;
                const char* final_;
                QString motivo;
                QString resposta;
            };
            const QString quinze = QStringLiteral("Numeracao pulou");  // 15 characters
            for (const Caso& c : {
                     Caso{"1", "", "91", quinze, QStringLiteral("O Campo faixa inicial deve ser preenchido!")},
                     Caso{"", "91", "91", quinze, QStringLiteral("O Campo Série deve ser preenchido!")},
                     Caso{"1", "92", "91", quinze,
                          QStringLiteral("O campo faixa inicial não pode ser maior que o campo faixa final!")},
                     Caso{"1", "91", "91", QStringLiteral("Numero pulou 1"),
                          QStringLiteral("O Campo motivo deve ser preenchido e ter mais de 15 caracteres!")},
                 }) {
                digita(c.serie, c.inicial, c.final_, c.motivo);
                inutiliza(c.resposta);
            }
            EXPECT_TRUE(servidor.Inutilizacoes().isEmpty()) << "nothing refused is sent";

            servidor.InjetaResposta(QStringLiteral("/ManagerAPIWeb/cte/inutiliza"),
                                    "0|102|,Rejeicao: Numero ja inutilizado");
            digita("1", "91", "93", quinze);
            inutiliza(QStringLiteral("Problemas ao inutilizar faixa de numeração!\rRejeicao: Numero ja inutilizado"));
            EXPECT_EQ(dialogo->edtFaixaInicial->Text(), "91") << "the refused range stays typed";

            inutiliza(QStringLiteral("Inutilizacao de numero homologado"));
            ASSERT_EQ(servidor.Inutilizacoes().size(), 1);
            const auto& campos = servidor.Inutilizacoes().last().campos;
            EXPECT_EQ(servidor.Inutilizacoes().last().caminho, QStringLiteral("/ManagerAPIWeb/cte/inutiliza"));
            EXPECT_EQ(campos.value(QStringLiteral("cnpj")), empresa.cnpj);
            EXPECT_EQ(campos.value(QStringLiteral("ctini")), QStringLiteral("91"));
            EXPECT_EQ(campos.value(QStringLiteral("ctfin")), QStringLiteral("93"));
            EXPECT_TRUE(campos.value(QStringLiteral("arquivo")).contains(QStringLiteral("Justificativa=") + quinze));
            EXPECT_TRUE(dialogo->edtFaixaInicial->Text().isEmpty());
            ASSERT_EQ(dialogo->Q_Inutilizacoes->RecordCount(), 1);
            const std::vector<QVariant> l = db.SelectRow(
                QStringLiteral("SELECT SERIE, NUMERO_INICIAL, NUMERO_FINAL, MOTIVO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, "
                               "ID_ENTIDADE_EMIT FROM VORNA_FIS.CTE_INUTILIZACAO"),
                {});
            EXPECT_EQ(l[0].toString(), "1");
            EXPECT_EQ(l[1].toInt(), 91);
            EXPECT_EQ(l[2].toInt(), 93);
            EXPECT_EQ(l[3].toString(), quinze);
            EXPECT_EQ(l[4].toInt(), 1);
            EXPECT_TRUE(l[5].toString().startsWith(QStringLiteral("14226")));
            EXPECT_EQ(l[6].toInt(), 7740);
            Screenshot(dialogo, "edoc_cte_inutilizacao");
            ui::testing::ExpectColumnsShownWhole(dialogo->grdInutilizacoes);

            // Another carrier's range is its own list's; the company's
            // messenger and settings decide whether the server is asked.
            ui::testing::ReplaceText(dialogo, QStringLiteral("edtEmitente"), QStringLiteral("7741"));
            ui::FocusControl(dialogo->edtSerie);
            EXPECT_EQ(dialogo->lblNomeEmitente->Caption(), "Rodovia Oeste Fretes");
            EXPECT_EQ(dialogo->Q_Inutilizacoes->RecordCount(), 0);
            db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'S' WHERE CODIGO_EMPRESA = 1"));
            digita("1", "95", "95", quinze);
            inutiliza(cte::kAvisoNormaTecnicaInutilizacaoCTe);
            db.ExecSQL(QStringLiteral("DELETE FROM VORNA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1"));
            inutiliza(QStringLiteral("Parâmetros não cadastrados para empresa 1! Por Favor verifique!"));
            EXPECT_EQ(servidor.Inutilizacoes().size(), 1);
            dialogo->Close();
        });
        ui::testing::ClickButton(janela, QStringLiteral("btnInutiliza"));
        janela->Close();
    });
    g->gerenciarCTe();
}

TEST_F(CTeServidorJanelaTest, TheTabOpensInTheServersFsdaMode)
{
    empresa.servidor.DefineModo(QStringLiteral("cte"), QStringLiteral("FSDA"));
    core::LimpaClausulaIn(15);
    core::InsereClausulaIn(15, 7601.0);
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        EXPECT_EQ(janela->comboModo->Text(), QStringLiteral("FS-DA"));
        EXPECT_TRUE(janela->GroupBoxMotivoContingencia->Visible());
        EXPECT_EQ(janela->lblAmbiente->Caption(), QStringLiteral("Produção"));
        janela->Close();
    });
    g->gerenciarCTe();
}

// A CT-e of a hand-typed category is never sent from here, so it does not
// come ticked even while in typing; the list names each CT-e's kind.
TEST_F(CTeServidorJanelaTest, AManualCategorysCTeComesUntickedAndEachKindIsNamed)
{
    data::Database& db = standIn.Db();
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.CATEGORIA_CTE (ID_CATEGORIA_CTE, DESCRICAO, DOCUMENTO_MANUAL, "
                              "DOCUMENTO_EMITIDO_FORA_SISTEMA) VALUES (7799, 'MANUAL', 1, 0)"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET ID_CATEGORIA_CTE = 7799, TIPO_CTE = 2 WHERE ID_CTE = 7706"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET TIPO_CTE = 1 WHERE ID_CTE = 7601"));
    core::LimpaClausulaIn(15);
    for (const double id : {7601.0, 7706.0})
        core::InsereClausulaIn(15, id);
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        EXPECT_EQ(Coluna(*janela->Q_Cte, u"SEL"), (QStringList{"1", "0"}));
        EXPECT_EQ(Coluna(*janela->Q_Cte, u"DESCRICAO_TIPO_CTE"),
                  (QStringList{"Complemento de Valores", "Anulação de Valores"}));
        janela->Close();
    });
    g->gerenciarCTe();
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
