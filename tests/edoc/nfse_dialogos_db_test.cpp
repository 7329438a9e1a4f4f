// The NFS-e key dialog, driven as a clerk does, against a stand-in of the
// NFS-e component's table.
#include "edoc/nfse/dialogos_nfse.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "support/scoped_env.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

namespace ne::edoc::nfse {
namespace {

using namespace ne::ui::testing;

class SetaChaveNFSeTest : public ::testing::Test {
protected:
    // Row 124 is the rejected one the key is meant for, and its verification code 'X' is there so
    // that a test can see it being cleared. Row 125 is already authorised and must stay as it is.
    SetaChaveNFSeTest()
    {
        ui::App();
        // The component's own table, as the outside product keeps it.
        standIn.Db().ExecSQL(QStringLiteral("CREATE TABLE TspdNFSe (nrps NUMBER(10), nnota NUMBER(10), "
                                            "nprotocolo VARCHAR2(100), dtautorizacao DATE, codverificacao VARCHAR2(20), "
                                            "situacao VARCHAR2(20))"));
        standIn.Db().ExecSQL(QStringLiteral("INSERT INTO TspdNFSe (nrps, codverificacao, situacao) "
                                            "VALUES (124, 'X', 'REJEITADA')"));
        standIn.Db().ExecSQL(QStringLiteral("INSERT INTO TspdNFSe (nrps, situacao) VALUES (125, 'AUTORIZADA')"));
    }
    // Results are read by position: 0 note number, 1 protocol, 2 authorisation date, 3
    // verification code, 4 situation. The date is turned into text by the database so that it can
    // be compared as a string. Callers index the row directly, so the number passed must exist in
    // the table.
    std::vector<QVariant> Linha(int nrps)
    {
        data::Params params;
        params.CreateParam(data::ftInteger, QStringLiteral("N")).SetAsInteger(nrps);
        return standIn.Db().SelectRow(QStringLiteral("SELECT nnota, nprotocolo, TO_CHAR(dtautorizacao, 'DD/MM/YYYY'), "
                                                     "codverificacao, situacao FROM TspdNFSe WHERE nrps = :N"),
                                      params);
    }
    test::StandInDb standIn;
};

TEST_F(SetaChaveNFSeTest, AKeyOfEightCharactersMarksTheRejectedRpsSent)
{
    ScriptedDialogs dialogs;
    // The messages are scripted in the order they should appear: the complaint about the short key
    // first, then the confirmation.
    dialogs.Expect(QStringLiteral("Informe a chave!"), ui::mrOk);
    dialogs.Expect(QStringLiteral("Ok, chave aplicada!"), ui::mrOk);
    TF_eDocSetaChaveNFSe dialogo(standIn.Db());
    dialogo.edNFSe->SetText(QStringLiteral("124"));
    // These steps are handed over before ShowModal is called, because that call does not return
    // until the dialog closes.
    WhileModal([&] {
        // "abcd-xy" is seven characters with the hyphen counted, one short of the eight needed.
        // The refusal must leave the dialog open, which is what mrNone checks.
        TypeInto(&dialogo, QStringLiteral("edChave"), QStringLiteral("abcd-xy"));
        ClickButton(&dialogo, QStringLiteral("B_OK"));
        EXPECT_EQ(dialogo.ModalResult(), ui::mrNone) << "seven characters";
        // Typing adds to what the field already holds, so this single letter completes "abcd-xyz";
        // the stored key is then in upper case.
        TypeInto(&dialogo, QStringLiteral("edChave"), QStringLiteral("z"));
        Screenshot(&dialogo, QStringLiteral("edoc/seta_chave_nfse"));
        ClickButton(&dialogo, QStringLiteral("B_OK"));
    });
    EXPECT_EQ(dialogo.ShowModal(), ui::mrOk);
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    const std::vector<QVariant> linha = Linha(124);
    // The RPS number is written as the note number too: nnota was not set when the row was
    // inserted and is now 124.
    EXPECT_EQ(linha[0].toInt(), 124);
    // The protocol is the upper-cased key, an underscore, the day with a zero time and a fixed
    // ending. The same day goes into dtautorizacao, checked on its own below.
    EXPECT_EQ(linha[1].toString(), QStringLiteral("ABCD-XYZ_") + hoje + QStringLiteral(" 00:00:00_1_2705101"));
    EXPECT_EQ(linha[2].toString(), hoje);
    EXPECT_TRUE(linha[3].isNull());
    EXPECT_EQ(linha[4].toString(), QStringLiteral("ENVIADA"));
    EXPECT_EQ(Linha(125)[4].toString(), QStringLiteral("AUTORIZADA"));
}

TEST_F(SetaChaveNFSeTest, NoRejectedRowOfThatNumberChangesNothingAndSaysSo)
{
    // Two rejected rows with one number make the target ambiguous. 126 must therefore be refused
    // just as 125 is, which has a row but not a rejected one.
    standIn.Db().ExecSQL(QStringLiteral("INSERT INTO TspdNFSe (nrps, situacao) VALUES (126, 'REJEITADA')"));
    standIn.Db().ExecSQL(QStringLiteral("INSERT INTO TspdNFSe (nrps, situacao) VALUES (126, 'REJEITADA')"));
    for (const char* rps : {"125", "126"}) {
        try {
            // The function is called without the dialog and with a valid eight-character key, so
            // the refusal can come only from the rows found.
            AplicaChaveNFSe(standIn.Db(), QLatin1String(rps), QStringLiteral("ABCD-XYZW"), QDate(2026, 12, 17));
            ADD_FAILURE() << "applied to " << rps;
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("nada foi alterado"))) << e.what();
        }
    }
    // Counting over the whole table also catches the case where one of the two rows of 126 was
    // updated before the refusal.
    data::Params nenhum;
    EXPECT_EQ(standIn.Db()
                  .SelectRow(QStringLiteral("SELECT COUNT(*) FROM TspdNFSe WHERE situacao = 'ENVIADA'"), nenhum)
                  .front()
                  .toInt(),
              0);
    // The exception must not leave a transaction open, or later statements on this connection
    // would join it.
    EXPECT_FALSE(standIn.Db().InTransaction());
}

TEST(ChaveManualNFSe, TheKeyStepIsOffUnlessTheInstallationTurnsItOn)
{
    // The settings are held in named objects because an unnamed temporary would be destroyed at
    // the end of its statement, before Cria reads the environment. The later setting of the same
    // variable takes over from this one.
    const ne::testing::ScopedEnv desligada("NE_NFSE_CHAVE_MANUAL", "");
    EXPECT_EQ(ChaveManualInstalacao::Cria(), nullptr);
    const ne::testing::ScopedEnv ligada("NE_NFSE_CHAVE_MANUAL", "1");
    const ne::testing::ScopedEnv semBanco("NE_EDOC_NFSE_BANCO", "");
    // Switched on without a database, the step throws instead of giving a null pointer, so an
    // incomplete installation is not mistaken for one where the step is off.
    EXPECT_THROW(ChaveManualInstalacao::Cria(), std::runtime_error) << "on, but no database named";
}

} // namespace
} // namespace ne::edoc::nfse
