// The user re-authentication as a user goes through it, against a real
// second login: a PostgreSQL login role made by the test, or a user of the
// stand-in's user table on SQLite.
#include "module_fixture.h"

#include "core/reauth.h"

#include "server/vorna/usuario_banco.h"

#include "platform/data/connection.h"
#include "platform/data/types.h"

#include <QRandomGenerator>

namespace {

using namespace ne::core;
using namespace ne::ui;
namespace ui_test = ne::ui::testing;

const QString kSenha = QStringLiteral("Senha#Forte1");

class Reauthentication : public ne::test::ModuleOverStandIn {
protected:
    void SetUp() override
    {
        ModuleOverStandIn::SetUp();
        if (host.IsPostgres()) {
            usuario = QStringLiteral("NE_REAUTH_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0')).toUpper();
            // Members of this group log in with a password (the test cluster's rule).
            host.Conn().Execute("DO $$ BEGIN CREATE ROLE ne_senha_obrigatoria NOLOGIN; "
                                "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$",
                                {});
            host.Conn().Execute(QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD '%2' IN ROLE ne_senha_obrigatoria")
                                    .arg(usuario, kSenha).toStdString(),
                                {});
            roleCriado = true;
        } else {
            usuario = QStringLiteral("MARIA");
            ne::server::GravaUsuarioBanco(host.Db(), usuario, kSenha);
        }
    }
    void TearDown() override
    {
        ModuleOverStandIn::TearDown();
        if (roleCriado)
            host.Conn().Execute(QStringLiteral("DROP ROLE \"%1\"").arg(usuario).toStdString(), {});
    }
    // Whether the server refuses a wrong password at all (a cluster whose
    // rules trust every login accepts anything).
    bool ServerChecksPasswords()
    {
        ne::data::Database probe;
        probe.SetDatabaseName(QStringLiteral("Probe_Base"));
        probe.SetRegistry(host.Conn().Registry());
        probe.SetParams({QStringLiteral("SERVER NAME=") + host.ServerName(), QStringLiteral("USER NAME=") + usuario,
                         QStringLiteral("PASSWORD=errada")});
        try {
            probe.Open();
            return false;
        } catch (const ne::data::DatabaseError&) {
            return true;
        }
    }
    FormPtr<TF_Login_Confirmacao> Dialog()
    {
        FormPtr<TF_Login_Confirmacao> dialog = MakeForm<TF_Login_Confirmacao>();
        F_Login_Confirmacao = dialog.get();
        return dialog;
    }
    // Replaces the user name the way a user does: select all, type over it.
    static void TypeUser(TF_Login_Confirmacao* form, const QString& name)
    {
        form->Usuario->SetFocus();
        ui_test::PressKey(form, Qt::Key_A, Qt::ControlModifier);
        ui_test::TypeInto(form, "Usuario", name);
    }

    QString usuario;
    bool roleCriado = false;
};

TEST_F(Reauthentication, AWrongPasswordIsRefusedAndTheRightOneAsTypedLogsIn)
{
    if (!ServerChecksPasswords())
        GTEST_SKIP() << "the PostgreSQL server does not ask for passwords (see scripts/start-postgres.sh)";
    ui_test::ScriptedDialogs dialogs;
    dialogs.Expect(MensagemLoginRecusado(), mrOk);
    auto dialog = Dialog();
    QString sessionUser, afterRefusal;
    QWidget* focusAfterRefusal = nullptr;
    ui_test::WhileModal([&] {
        TF_Login_Confirmacao* form = dialog.get();
        sessionUser = form->Usuario->Text();
        TypeUser(form, usuario.toLower());
        // The same letters in lower case: a different password.
        ui_test::TypeInto(form, "Senha", kSenha.toLower());
        ui_test::PressKey(form, Qt::Key_Return);
        afterRefusal = form->Senha->Text();
        focusAfterRefusal = QApplication::focusWidget();
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->conectou);
        // Coming back from another window keeps the name the user typed.
        auto other = MakeForm<Form>();
        ui_test::Activate(other.get());
        ui_test::Activate(form);
        EXPECT_EQ(form->Usuario->Text(), usuario);
        ui_test::TypeInto(form, "Senha", kSenha);
        ui_test::Screenshot(form, "core_login_confirmacao");
        ui_test::PressKey(form, Qt::Key_Return);
    });
    dialog->ShowModal();

    EXPECT_EQ(sessionUser, host.Conn().Session().userName);
    EXPECT_TRUE(afterRefusal.isEmpty());
    EXPECT_EQ(focusAfterRefusal, dialog->Senha);
    EXPECT_TRUE(dialog->conectou);
    EXPECT_EQ(dialog->current_user, usuario);
    EXPECT_TRUE(dialog->Senha->Text().isEmpty());
    // The password is nowhere in a parameter list.
    for (const QStringList& lines : {dialog->Database_Login->Params(), Module().Params()})
        for (const QString& line : lines)
            EXPECT_FALSE(line.contains(kSenha)) << line.toStdString();
    EXPECT_TRUE(dialog->Database_Login->ParamValue(u"PASSWORD").isEmpty());
    EXPECT_EQ(dialog->Database_Login->ParamValue(u"USER NAME"), usuario);
    // The second connection took no role and closed with the dialog.
    EXPECT_FALSE(dialog->Database_Login->Connected());
}

TEST_F(Reauthentication, UnknownUserIsRefusedAndAnUnreachableServerSaysSo)
{
    struct Case {
        const char* what;
        QString serverName; // empty: the session's own
        QString user;
        QString message;
    };
    const QString unreachable = host.IsPostgres()
                                    ? QStringLiteral("host=127.0.0.1 port=1 dbname=ne connect_timeout=3")
                                    : QStringLiteral("sqlite:/nao-existe/ne/reauth.db");
    const Case cases[] = {
        {"unknown user", {}, QStringLiteral("NINGUEM_NE"), MensagemLoginRecusado()},
        {"server unreachable", unreachable, usuario,
         QStringLiteral("Não foi possível conectar ao banco de dados para confirmar o usuário.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.serverName.isEmpty())
            Module().SetParams({QStringLiteral("SERVER NAME=") + c.serverName});
        ui_test::ScriptedDialogs dialogs;
        dialogs.Expect(c.message, mrOk);
        auto dialog = Dialog();
        ui_test::WhileModal([&] {
            TypeUser(dialog.get(), c.user);
            ui_test::TypeInto(dialog.get(), "Senha", kSenha);
            ui_test::ClickButton(dialog.get(), "B_OK");
            EXPECT_TRUE(dialog->isVisible());
            // Esc in the user box gives up.
            dialog->Usuario->SetFocus();
            ui_test::PressKey(dialog.get(), Qt::Key_Escape);
        });
        dialog->ShowModal();
        EXPECT_FALSE(dialog->conectou);
        EXPECT_TRUE(dialog->current_user.isEmpty());
        ASSERT_EQ(dialogs.Seen().size(), 1u);
        EXPECT_FALSE(dialogs.Seen()[0].text.contains(kSenha));
        Module().SetParams({});
    }
}

TEST_F(Reauthentication, RightToReturnDeliveriesOfTheTypedUser)
{
    auto dialog = Dialog();
    dialog->Usuario->SetText(QStringLiteral("DEMO"));
    EXPECT_TRUE(dialog->permiteClienteDevRomaneio());
    dialog->Usuario->SetText(usuario);
    EXPECT_FALSE(dialog->permiteClienteDevRomaneio());
}

} // namespace
