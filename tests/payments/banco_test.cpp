#include "payments/banco.h"

#include "platform/ui/application.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace ne::payments {
namespace {

using ui::testing::ClickButton;

class BancoTest : public ::testing::Test {
protected:
    BancoTest()
    {
        ui::App();
        // Exceptions reported to the application handler are collected here instead of failing the
        // test, so a test must check erros itself.
        ui::App().OnException = [this](QObject*, const std::exception& error) { erros << QString::fromUtf8(error.what()); };
        browse = ui::Form::Create<TF_Banco>(nullptr);
        browse->Q_Banco->Open();
    }
    ~BancoTest() override
    {
        // The form goes first, while standIn and the handler still exist; the handler captures
        // this and must be cleared before the fixture dies.
        browse->Free();
        ui::App().OnException = nullptr;
    }
    // Returns the first column of the first row. With no row the QVariant is invalid, which
    // toInt() reads as 0 and toString() as an empty string.
    QVariant Scalar(const QString& sql)
    {
        data::Params none;
        const auto row = standIn.Db().SelectRow(sql, none);
        return row.empty() ? QVariant() : row.front();
    }
    // Types as a user would, because real key events respect read-only state and trigger edit
    // signals that setText() would bypass. Pending focus events are processed before the old text
    // is selected and deleted.
    static void Digita(QWidget* f, const QString& nome, const QString& texto)
    {
        auto* campo = ui::testing::Find<QLineEdit>(f, nome);
        ui::FocusControl(campo);
        QApplication::processEvents();
        campo->selectAll();
        QTest::keyClick(campo, Qt::Key_Delete);
        QTest::keyClicks(campo, texto);
    }

    test::StandInDb standIn;
    ui::testing::ScriptedDialogs dialogs;
    QStringList erros;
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
    // A neighbouring bank keeps its name, which shows the update was limited to 237.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NOME FROM VORNA_FIN.BANCO WHERE CODIGO_BANCO = 341")).toString(), u"ITAU UNIBANCO");

    ui::testing::WhileModal([&] {
        TF_Banco_Detalhe& f = *browse->F_Banco_Detalhe;
        EXPECT_FALSE(f.DBEdit1->isReadOnly());
        // 341 is already stored, so the first save is refused and the form stays open for a second
        // try with 999.
        Digita(&f, QStringLiteral("DBEdit1"), QStringLiteral("341"));
        Digita(&f, QStringLiteral("DBEditNome"), QStringLiteral("OUTRO"));
        dialogs.Expect(QStringLiteral("Banco 341 já cadastrado!"));
        ClickButton(&f, QStringLiteral("B_Grava"));
        EXPECT_EQ(f.MainTable->FieldByName(u"NOME").AsString(), u"OUTRO") << "the code's exit copies no other bank";
        Digita(&f, QStringLiteral("DBEdit1"), QStringLiteral("999"));
        // Zero is entered here, yet the row for 999 is expected to hold 1 after saving.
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
        dialogs.Expect(QStringLiteral("Existem registros de campos para esse tipo de CodBar."), ui::mrNo);
        ClickButton(&f, QStringLiteral("bt_ExcluirTpCodBar"));
        EXPECT_EQ(Scalar(campos).toInt(), 14) << "No keeps the type and its fields";
        dialogs.Expect(QStringLiteral("Existem registros de campos para esse tipo de CodBar."), ui::mrYes);
        ClickButton(&f, QStringLiteral("bt_ExcluirTpCodBar"));
        EXPECT_EQ(f.DBGrid1->RowCount(), 0);
        // Leaves without B_Grava, so the zero counts below show that the deletion does not depend
        // on saving the bank.
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    ClickButton(browse, QStringLiteral("B_Altera"));
    EXPECT_EQ(Scalar(campos).toInt(), 0);
    EXPECT_EQ(Scalar(tipo).toInt(), 0);
}

TEST_F(BancoTest, TypesCopyToAnotherBankAndOneDefaultPerBank)
{
    // The second argument is a type to leave out of the search: passing 1 finds no other default
    // for bank 237, while 999 matches nothing and the default is found.
    EXPECT_FALSE(ExisteTipoCodBarPadrao(237, 1));
    EXPECT_TRUE(ExisteTipoCodBarPadrao(237, 999));
    const double novo = CopiaTipoCodBar(1, 341);
    EXPECT_GT(novo, 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = %1 "
                                    "AND CODIGO_BANCO = 341").arg(novo)).toInt(), 14);
    // The copy arrives with its default flag at 0, so it cannot give bank 341 a second default.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CODIGO_BARRA_PADRAO FROM VORNA_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = %1").arg(novo))
                  .toInt(), 0);
    EXPECT_EQ(CopiaTipoCodBar(4242, 341), 0) << "no source, nothing copied";
    // An accepted name yields a result that tests false; a rejected one yields the message to
    // show.
    EXPECT_FALSE(VerificaNomeCampo(QStringLiteral("nosso_numero")));
    EXPECT_EQ(VerificaNomeCampo(QStringLiteral("NOME_QUALQUER")), QStringLiteral("Nome de Campo Inválido!"));
}

} // namespace
} // namespace ne::payments
