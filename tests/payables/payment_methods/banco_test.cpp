#include "payables/payment_methods/banco.h"
#include "payables/payment_methods/config_boleto.h"

#include "forms/pesquisa_global_antiga.h"

#include "platform/ui/application.h"
#include "platform/ui/menu.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace ne::payments {
namespace {

using ui::testing::ClickButton;

class BancoTest : public ::testing::Test {
protected:
    BancoTest()
    {
        ui::App();
        browse = ui::Form::Create<TF_Banco>(nullptr);
        browse->Q_Banco->Open();
    }
    ~BancoTest() override
    {
        browse->Free();
    }
    QVariant Scalar(const QString& sql, const data::Params& params = {})
    {
        const auto row = standIn.Db().SelectRow(sql, params);
        return row.empty() ? QVariant() : row.front();
    }
    static void Digita(QWidget* f, const QString& nome, const QString& texto)
    {
        auto* campo = ui::testing::Find<QLineEdit>(f, nome);
        ui::FocusControl(campo);
        QApplication::processEvents();
        campo->selectAll();
        QTest::keyClick(campo, Qt::Key_Delete);
        QTest::keyClicks(campo, texto);
    }

    // Runs `passos` in the cheque dialog once it shows over the bank form.
    static void NoDialogoCheque(std::function<void(TF_Detalhe_Banco_Cheque*)> passos, int tentativas = 300)
    {
        QTimer::singleShot(10, [passos = std::move(passos), tentativas]() mutable {
            for (QWidget* w : QApplication::allWidgets())
                if (auto* dialogo = dynamic_cast<TF_Detalhe_Banco_Cheque*>(w); dialogo && dialogo->isVisible()) {
                    passos(dialogo);
                    return;
                }
            if (tentativas > 0)
                NoDialogoCheque(std::move(passos), tentativas - 1);
            else
                ADD_FAILURE() << "the cheque dialog did not show";
        });
    }

    // Brings a tab of the bank form to the front, as the user does before using its buttons.
    static void Aba(TF_Banco_Detalhe& f, const char* nome)
    {
        f.pgBanco->SetActivePage(ui::FindByName<ui::TabSheet>(&f, QString::fromLatin1(nome)));
    }

    test::StandInDb standIn;
    ui::testing::ScriptedDialogs dialogs;
    QStringList erros;
    ui::testing::ErrorCollector coletor{erros, ui::testing::Aborts::Collect};
    TF_Banco* browse;
};

TEST_F(BancoTest, AStoredBankKeepsItsNumberAndANewOneCannotTakeAnExistingNumber)
{
    ASSERT_TRUE(browse->Q_Banco->Locate(QStringLiteral("CODIGO_BANCO"), 237.0));
    ui::testing::WhileModal([&] {
        TF_Banco_Detalhe& f = *browse->F_Banco_Detalhe;
        EXPECT_TRUE(f.DBEdit1->isReadOnly());
        EXPECT_EQ(f.DBGrid1->RowCount(), 1) << "the bank's slip layout";
        Digita(&f, QStringLiteral("DBEditNome"), QStringLiteral("BRADESCO S.A."));
        ClickButton(&f, QStringLiteral("B_Grava"));
    });
    ClickButton(browse, QStringLiteral("B_Altera"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NOME FROM VORNA_FIN.BANCO WHERE CODIGO_BANCO = 237")).toString(), u"BRADESCO S.A.");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NOME FROM VORNA_FIN.BANCO WHERE CODIGO_BANCO = 341")).toString(), u"ITAU UNIBANCO");

    ui::testing::WhileModal([&] {
        TF_Banco_Detalhe& f = *browse->F_Banco_Detalhe;
        EXPECT_FALSE(f.DBEdit1->isReadOnly());
        Digita(&f, QStringLiteral("DBEdit1"), QStringLiteral("341"));
        Digita(&f, QStringLiteral("DBEditNome"), QStringLiteral("OUTRO"));
        dialogs.Expect(QStringLiteral("Banco 341 já cadastrado!"));
        ClickButton(&f, QStringLiteral("B_Grava"));
        EXPECT_EQ(f.MainTable->FieldByName(u"NOME").AsString(), u"OUTRO") << "the code's exit copies no other bank";
        Digita(&f, QStringLiteral("DBEdit1"), QStringLiteral("999"));
        f.MainTable->FieldByName(u"NUMERO_INICIAL_REMESSA_PAGFOR").SetAsInteger(0);
        ClickButton(&f, QStringLiteral("B_Grava"));
    });
    ClickButton(browse, QStringLiteral("B_Novo"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NOME FROM VORNA_FIN.BANCO WHERE CODIGO_BANCO = 341")).toString(), u"ITAU UNIBANCO");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NOME FROM VORNA_FIN.BANCO WHERE CODIGO_BANCO = 999")).toString(), u"OUTRO");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NUMERO_INICIAL_REMESSA_PAGFOR FROM VORNA_FIN.BANCO WHERE CODIGO_BANCO = 999")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT LEIAUTE_PAGFOR FROM VORNA_FIN.BANCO WHERE CODIGO_BANCO = 999")).toString(), u"CNAB 240");
}

TEST_F(BancoTest, ATypeGoesWithItsFieldsOnlyAfterTheAnswer)
{
    const QString campos = QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = 1");
    const QString tipo = QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = 1");
    ASSERT_TRUE(browse->Q_Banco->Locate(QStringLiteral("CODIGO_BANCO"), 237.0));
    ui::testing::WhileModal([&] {
        TF_Banco_Detalhe& f = *browse->F_Banco_Detalhe;
        Aba(f, "tabTiposCodBar");
        dialogs.Expect(QStringLiteral("Existem registros de campos para esse tipo de CodBar."), ui::mrNo);
        ClickButton(&f, QStringLiteral("bt_ExcluirTpCodBar"));
        EXPECT_EQ(Scalar(campos).toInt(), 14) << "No keeps the type and its fields";
        // Yes this time from the list's menu, which deletes as its button does.
        dialogs.Expect(QStringLiteral("Existem registros de campos para esse tipo de CodBar."), ui::mrYes);
        auto* exclui = f.DBGrid1->findChild<ui::MenuItem*>(QStringLiteral("ExcluiTpCodBar1"));
        ASSERT_NE(exclui, nullptr);
        EXPECT_EQ(exclui->ShortCut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
        exclui->Action()->trigger();
        EXPECT_EQ(f.DBGrid1->RowCount(), 0);
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    ClickButton(browse, QStringLiteral("B_Altera"));
    EXPECT_EQ(Scalar(campos).toInt(), 0);
    EXPECT_EQ(Scalar(tipo).toInt(), 0);
}

TEST_F(BancoTest, TypesCopyToAnotherBankAndOneDefaultPerBank)
{
    EXPECT_FALSE(ExisteTipoCodBarPadrao(237, 1));
    EXPECT_TRUE(ExisteTipoCodBarPadrao(237, 999));
    const double novo = CopiaTipoCodBar(1, 341);
    EXPECT_GT(novo, 0);
    const data::Params copia = ne::test::Valores({{"TIPO", novo}});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = :TIPO "
                                    "AND CODIGO_BANCO = 341"), copia).toInt(), 14);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CODIGO_BARRA_PADRAO FROM VORNA_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = :TIPO"), copia)
                  .toInt(), 0);
    EXPECT_EQ(CopiaTipoCodBar(4242, 341), 0) << "no source, nothing copied";
    EXPECT_FALSE(VerificaNomeCampo(QStringLiteral("nosso_numero")));
    EXPECT_EQ(VerificaNomeCampo(QStringLiteral("NOME_QUALQUER")), QStringLiteral("Nome de Campo Inválido!"));
}

TEST_F(BancoTest, ARuleTakesTheNextOrderAndOnlyAColumnOfTheRow)
{
    ASSERT_TRUE(browse->Q_Banco->Locate(QStringLiteral("CODIGO_BANCO"), 237.0));
    ui::testing::WhileModal([&] {
        TF_Banco_Detalhe& banco = *browse->F_Banco_Detalhe;
        ui::testing::WhileModal([&] {
            TF_TipoCodBar& tipo = *banco.F_TipoCodBar;
            ui::testing::WhileModal([&] {
                TF_Config_Boleto& regra = *tipo.F_Config_Boleto;
                EXPECT_EQ(regra.MainTable->FieldByName(u"ORDEM").AsInteger(), 7) << "after the six bar-code rules";
                EXPECT_EQ(regra.MainTable->FieldByName(u"TIPO").AsInteger(), 0);
                QTest::mouseClick(regra.rgTipo->ItemButton(1), Qt::LeftButton);
                EXPECT_EQ(regra.MainTable->FieldByName(u"ORDEM").AsInteger(), 7) << "the order stays";
                dialogs.Expect(QStringLiteral("Nome de Campo Inválido!"));
                Digita(&regra, QStringLiteral("DBEdit2"), QStringLiteral("NOME_QUALQUER"));
                ui::FocusControl(regra.DBEditPosicao);
                QApplication::processEvents();
                EXPECT_TRUE(regra.MainTable->FieldByName(u"DESCRICAO").IsNull());
                regra.MainTable->FieldByName(u"POSICAO").SetAsInteger(25);
                regra.MainTable->FieldByName(u"TAMANHO").SetAsInteger(8);
                dialogs.Expect(QStringLiteral("Nome de Campo Inválido!"));
                ClickButton(&regra, QStringLiteral("B_Grava"));
                EXPECT_EQ(regra.MainTable->State(), data::dsInsert) << "refused when stored";
                Digita(&regra, QStringLiteral("DBEdit2"), QStringLiteral("nosso_numero"));
                ui::FocusControl(regra.DBEditPosicao);
                QApplication::processEvents();
                EXPECT_EQ(regra.MainTable->FieldByName(u"DESCRICAO").AsString(), u"nosso_numero");
                ui::testing::Screenshot(&regra, QStringLiteral("config_boleto"));
                ClickButton(&regra, QStringLiteral("B_Grava"));
            });
            ClickButton(&tipo, QStringLiteral("bt_Adiciona"));
            EXPECT_EQ(tipo.DBGridCampos->RowCount(), 15);
            ui::testing::Screenshot(&tipo, QStringLiteral("tipo_codbar"));
            ClickButton(&tipo, QStringLiteral("B_Grava"));
        });
        Aba(banco, "tabTiposCodBar");
        ClickButton(&banco, QStringLiteral("bt_ModificaTpCodBar"));
        ClickButton(&banco, QStringLiteral("B_Sair"));
    });
    ClickButton(browse, QStringLiteral("B_Altera"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TIPO FROM VORNA_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = 1 AND NOME_CAMPO = 'NOSSO_NUMERO'"))
                  .toInt(), 1);
}

TEST_F(BancoTest, CopyDialogWantsAnExistingBankThenCopiesTheTypeWithItsRules)
{
    ASSERT_TRUE(browse->Q_Banco->Locate(QStringLiteral("CODIGO_BANCO"), 237.0));
    ui::testing::WhileModal([&] {
        TF_Banco_Detalhe& banco = *browse->F_Banco_Detalhe;
        ui::testing::WhileModal([&] {
            auto* copia = dynamic_cast<TF_Copia_Config_Boleto*>(QApplication::activeModalWidget());
            ASSERT_NE(copia, nullptr);
            EXPECT_EQ(copia->L_BancoOrigem->Caption(), u"237 - BRADESCO");
            EXPECT_EQ(copia->L_TipoCodBarOrigem->Caption(), u"1 - BOLETO PADRÃO FEBRABAN");
            copia->edtBanco->SetValue(998);
            dialogs.Expect(QStringLiteral("Banco Destino informado (998) não encontrado !"));
            ClickButton(copia, QStringLiteral("B_OK"));
            EXPECT_TRUE(copia->isVisible()) << "the dialog stays open";
            copia->edtBanco->SetValue(756);
            ui::testing::Screenshot(copia, QStringLiteral("copia_config_boleto"));
            ClickButton(copia, QStringLiteral("B_OK"));
        });
        Aba(banco, "tabTiposCodBar");
        ClickButton(&banco, QStringLiteral("b_copiaTpCodBar"));
        EXPECT_EQ(banco.Q_TipoCodBar->FieldByName(u"ID_TIPO_CODBAR").AsInteger(), 1) << "back on the copied type";
        ClickButton(&banco, QStringLiteral("B_Sair"));
    });
    ClickButton(browse, QStringLiteral("B_Altera"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.CONFIG_BOLETO C JOIN VORNA_FIN.TIPO_CODBAR T "
                                    "ON T.ID_TIPO_CODBAR = C.ID_TIPO_CODBAR WHERE T.CODIGO_BANCO = 756 "
                                    "AND T.DESCRICAO = 'BOLETO PADRÃO FEBRABAN' AND T.CODIGO_BARRA_PADRAO = 0"))
                  .toInt(),
              14);
}

TEST_F(BancoTest, ChequeStatementAndProductTabs)
{
    // A debit history mapped as the credit one is refused.
    ASSERT_TRUE(browse->Q_Banco->Locate(QStringLiteral("CODIGO_BANCO"), 341.0));
    ui::testing::WhileModal([&] {
        TF_Banco_Detalhe& banco = *browse->F_Banco_Detalhe;
        Aba(banco, "tabCheque");
        Digita(&banco, QStringLiteral("edtQuantidadeCheques"), QStringLiteral("3"));
        ui::FocusControl(banco.DBEditNome);
        QApplication::processEvents();
        EXPECT_EQ(banco.MainTable->FieldByName(u"QUANTIDADE_CHEQUES").AsInteger(), 3);
        ui::testing::Screenshot(&banco, QStringLiteral("banco_cheque"));

        ui::testing::WhileModal([&] {
            TF_Banco_Detalhe_Extrato_Bancario& mapa = *banco.F_Banco_Detalhe_Extrato_Bancario;
            Digita(&mapa, QStringLiteral("DBEdit1"), QStringLiteral("tar manut conta"));
            dialogs.Expect(QStringLiteral("Histórico Bancário não é do tipo 'Crédito'."));
            Digita(&mapa, QStringLiteral("DBEdit2"), QStringLiteral("20"));
            ui::FocusControl(mapa.DBEdit3);
            QApplication::processEvents();
            EXPECT_EQ(QApplication::focusWidget(), mapa.DBEdit2);
            Digita(&mapa, QStringLiteral("DBEdit2"), QStringLiteral("10"));
            Digita(&mapa, QStringLiteral("DBEdit3"), QStringLiteral("20"));
            ui::FocusControl(mapa.DBEdit1);
            QApplication::processEvents();
            EXPECT_EQ(mapa.MainTable->FieldByName(u"DESC_HIST_DEB").AsString(), u"TARIFA BANCÁRIA");
            ClickButton(&mapa, QStringLiteral("B_Grava"));
        });
        Aba(banco, "tabExtrato");
        ClickButton(&banco, QStringLiteral("b_adiciona"));
        EXPECT_EQ(banco.DBGrid3->RowCount(), 1);

        // Products: the list offers only what the bank does not have yet.
        ui::testing::WhileModal([&] {
            auto* lista = dynamic_cast<forms::TF_PesquisaGlobal*>(QApplication::activeModalWidget());
            ASSERT_NE(lista, nullptr);
            EXPECT_EQ(lista->Query->RecordCount(), 3);
            ClickButton(lista, QStringLiteral("B_OK"));
        });
        Aba(banco, "tabProdutos");
        ClickButton(&banco, QStringLiteral("b_adicionaProduto"));
        ui::testing::WhileModal([&] {
            auto* lista = dynamic_cast<forms::TF_PesquisaGlobal*>(QApplication::activeModalWidget());
            ASSERT_NE(lista, nullptr);
            EXPECT_EQ(lista->Query->RecordCount(), 2);
            ClickButton(lista, QStringLiteral("B_Cancela"));
        });
        ClickButton(&banco, QStringLiteral("b_adicionaProduto"));
        EXPECT_EQ(banco.DBGridProdutos->RowCount(), 1);
        ClickButton(&banco, QStringLiteral("B_Grava"));
    });
    ClickButton(browse, QStringLiteral("B_Altera"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT HISTORICO_CORRESPONDENTE FROM VORNA_FIN.HISTORICO_CONCILIACAO_EXTRATO "
                                    "WHERE CODIGO_BANCO = 341")).toString(), u"TAR MANUT CONTA");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.BANCO_PRODUTO_FINANCEIRO WHERE CODIGO_BANCO = 341")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT QUANTIDADE_CHEQUES FROM VORNA_FIN.BANCO WHERE CODIGO_BANCO = 341")).toInt(), 3)
        << "the cheque layout typed is stored with the bank";

    // Removing the product is stored at once, after the question.
    ui::testing::WhileModal([&] {
        TF_Banco_Detalhe& banco = *browse->F_Banco_Detalhe;
        Aba(banco, "tabProdutos");
        dialogs.Expect(QStringLiteral("Deseja excluir o registro ?"), ui::mrYes);
        ClickButton(&banco, QStringLiteral("b_excluiProduto"));
        ClickButton(&banco, QStringLiteral("B_Sair"));
    });
    ClickButton(browse, QStringLiteral("B_Altera"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.BANCO_PRODUTO_FINANCEIRO WHERE CODIGO_BANCO = 341")).toInt(), 0);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(BancoTest, ANewBankStartsWithZeroChequePositionsButNoDueDatePlace)
{
    ui::testing::WhileModal([&] {
        TF_Banco_Detalhe& f = *browse->F_Banco_Detalhe;
        EXPECT_EQ(f.MainTable->FieldByName(u"LINHA_VALOR").AsInteger(), 0);
        EXPECT_FALSE(f.MainTable->FieldByName(u"LINHA_VALOR").IsNull());
        EXPECT_TRUE(f.MainTable->FieldByName(u"LINHA_VENCIMENTO").IsNull());
        EXPECT_EQ(f.MainTable->FieldByName(u"DESCRICAO_VENCIMENTO").AsString(), u"BOM PARA ");
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
    ClickButton(browse, QStringLiteral("B_Novo"));
}

// Sicredi's account is homologated and settles through Banco do Brasil's.
TEST_F(BancoTest, AHomologatedBankKeepsItsNameAndCorrespondentFlag)
{
    const struct {
        double banco;
        bool travado;
    } casos[] = {{748, true}, {1, true}, {33, false}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.banco);
        EXPECT_EQ(BancoPossuiHomologacao(caso.banco), caso.travado);
        ASSERT_TRUE(browse->Q_Banco->Locate(QStringLiteral("CODIGO_BANCO"), caso.banco));
        ui::testing::WhileModal([&] {
            TF_Banco_Detalhe& f = *browse->F_Banco_Detalhe;
            EXPECT_EQ(f.DBEditNome->ReadOnly(), caso.travado);
            EXPECT_EQ(f.chkCorrespondente->isEnabled(), !caso.travado);
            ClickButton(&f, QStringLiteral("B_Sair"));
        });
        ClickButton(browse, QStringLiteral("B_Altera"));
    }
    ui::testing::WhileModal([&] {
        TF_Banco_Detalhe& f = *browse->F_Banco_Detalhe;
        EXPECT_FALSE(f.DBEditNome->ReadOnly()) << "a new bank is typed in full";
        EXPECT_TRUE(f.chkCorrespondente->isEnabled());
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
    ClickButton(browse, QStringLiteral("B_Novo"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// Each element of the sample cheque opens its dialog on its own line and
// column; leaving by "Sair" keeps what is still being typed.
TEST_F(BancoTest, EachChequeElementSetsItsOwnPosition)
{
    const struct {
        const char* legenda;
        const char16_t* linha;
        const char16_t* coluna;
        const char* extra;  // the element's own third field, if any
    } casos[] = {
        {"Detalhes do Valor...", u"LINHA_VALOR", u"COLUNA_VALOR", nullptr},
        {"Detalhes do Extenso 1...", u"LINHA_EXTENSO1", u"COLUNA_EXTENSO1", nullptr},
        {"Detalhes do Extenso 2...", u"LINHA_EXTENSO2", u"COLUNA_EXTENSO2", nullptr},
        {"Detalhes do Nominal...", u"LINHA_NOMINAL", u"COLUNA_NOMINAL", nullptr},
        {"Detalhes da Cidade e Data...", u"LINHA_DATA", u"COLUNA_DATA", nullptr},
        {"Detalhes do Ano...", u"LINHA_ANO", u"COLUNA_ANO", "rgAnoQuantidadeCasas"},
        {"Detalhes Vencimento", u"LINHA_VENCIMENTO", u"COLUNA_VENCIMENTO", "edtDescricaoVencimento"},
    };
    ASSERT_TRUE(browse->Q_Banco->Locate(QStringLiteral("CODIGO_BANCO"), 341.0));
    ui::testing::WhileModal([&] {
        TF_Banco_Detalhe& banco = *browse->F_Banco_Detalhe;
        Aba(banco, "tabCheque");
        ASSERT_EQ(banco.botoesCheque.size(), std::size(casos));
        for (std::size_t i = 0; i < std::size(casos); ++i) {
            const auto& caso = casos[i];
            SCOPED_TRACE(caso.legenda);
            const int linha = int(i) + 2, coluna = int(i) * 10 + 5;
            NoDialogoCheque([&](TF_Detalhe_Banco_Cheque* dialogo) {
                EXPECT_EQ(dialogo->Caption(), QString::fromUtf8(caso.legenda));
                // The dialog's own focus: the application's follows window activation, which a loaded machine delays.
                EXPECT_EQ(dialogo->focusWidget(), ui::testing::Find<QLineEdit>(dialogo, QStringLiteral("edtLinha")));
                const QStringList terceiros = {QStringLiteral("rgAnoQuantidadeCasas"), QStringLiteral("edtDescricaoVencimento")};
                for (const QString& nome : terceiros)
                    EXPECT_EQ(dialogo->findChild<QWidget*>(nome) != nullptr, caso.extra && nome == QLatin1String(caso.extra))
                        << nome.toStdString();
                Digita(dialogo, QStringLiteral("edtLinha"), QString::number(linha));
                Digita(dialogo, QStringLiteral("edtColuna"), QString::number(coluna));
                if (caso.extra && QLatin1String(caso.extra) == u"edtDescricaoVencimento")
                    Digita(dialogo, QStringLiteral("edtDescricaoVencimento"), QStringLiteral("PAGAR EM "));
                ClickButton(dialogo, QStringLiteral("B_Sair"));
            });
            banco.botoesCheque[i]->Click();
            EXPECT_EQ(banco.MainTable->FieldByName(caso.linha).AsInteger(), linha);
            EXPECT_EQ(banco.MainTable->FieldByName(caso.coluna).AsInteger(), coluna) << "the value still in the edit";
        }
        ClickButton(&banco, QStringLiteral("B_Grava"));
    });
    ClickButton(browse, QStringLiteral("B_Altera"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COLUNA_VENCIMENTO FROM VORNA_FIN.BANCO WHERE CODIGO_BANCO = 341")).toInt(), 65);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT LINHA_VALOR FROM VORNA_FIN.BANCO WHERE CODIGO_BANCO = 341")).toInt(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DESCRICAO_VENCIMENTO FROM VORNA_FIN.BANCO WHERE CODIGO_BANCO = 341")).toString().trimmed(),
              u"PAGAR EM");
}

} // namespace
} // namespace ne::payments
