/*
 * Runs a modal login that proves typed credentials by opening a second connection with them. OK
 * first reopens a small query on the main session, then copies that session's parameters to the
 * second connection, swaps in the typed user and password, and opens it. The outcome is left in
 * conectou and current_user; a refusal shows a message and keeps the dialog open for another try.
 * Closing the dialog drops the second connection, which serves only as proof, while the result
 * fields and the user name stay readable for the caller.
 */
#include "core/reauth.h"
#include "core/confirmacao_login.h"

#include "core/data_module.h"

#include "core/u_vorna_db.h"

#include "platform/data/types.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "platform/util/strings.h"

namespace ne::core {

TF_Login_Confirmacao* F_Login_Confirmacao = nullptr;

namespace {

// A refusal of the credentials by the server (SQLSTATE class 28), as opposed
// to a server that could not be reached or a connection that was lost.
bool LoginRecusado(const ne::data::DatabaseError& error)
{
    // SQLSTATE codes carry their class in the first two characters: "28000" and "28P01" count as a
    // refusal, "08006" (connection failure) does not.
    return error.SqlState().startsWith(u"28");
}

} // namespace

QString MensagemLoginRecusado()
{
    return QStringLiteral("Senha e usuário não combinam !");
}

QString MensagemSemConexao(const QString& causa)
{
    return QStringLiteral("Não foi possível conectar ao banco de dados para confirmar o usuário.\n%1").arg(causa);
}

TF_Login_Confirmacao::TF_Login_Confirmacao(QWidget* owner) : Form(owner, QStringLiteral("F_Login_Confirmacao"))
{
    using namespace ne::ui;
    SetCaption(QStringLiteral("Login"));
    SetBorderStyle(FormBorderStyle::Dialog);
    SetPosition(FormPosition::ScreenCenter);
    SetClientSize(330, 175);

    Panel_ToolBar = new Panel(this, QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->SetAlign(Align::Top);
    Panel_ToolBar->SetHeight(37);
    ToolBar1 = new ToolBar(Panel_ToolBar, QStringLiteral("ToolBar1"));
    ToolBar1->SetAlign(Align::Client);
    B_OK = new Button(ToolBar1, QStringLiteral("B_OK"), QStringLiteral("&OK"), QStringLiteral("Confirmar"));
    B_OK->OnClick = [this] { B_OKClick(); };
    B_Cancela = new Button(ToolBar1, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QStringLiteral("Cancelar"));
    B_Cancela->OnClick = [this] { B_CancelaClick(); };

    Image1 = new Image(this, QStringLiteral("Image1"));
    Image1->SetBounds(12, 50, 48, 48);
    Image1->SetPicture(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(48, 48));
    Label1 = new Label(this, QStringLiteral("Label1"), QStringLiteral("Digite o nome do usuário e a senha"));
    Label1->SetBounds(72, 48, 250, 16);
    Label2 = new Label(this, QStringLiteral("Label2"), QStringLiteral("Usuário"));
    Label2->SetBounds(72, 76, 60, 16);
    Usuario = new Edit(this, QStringLiteral("Usuario"));
    Usuario->SetBounds(136, 72, 180, 22);
    Usuario->SetCharCase(CharCase::Upper);
    Usuario->OnExit = [this] { UsuarioExit(); };
    Usuario->OnKeyDown = [this](int& key, Qt::KeyboardModifiers modifiers) { UsuarioKeyDown(key, modifiers); };
    // Qt emits textEdited for the user's own edits but not for setText, so filling in the current
    // user's name does not count as typing.
    connect(Usuario, &QLineEdit::textEdited, this, [this] { usuario_digitado_ = true; });
    Label3 = new Label(this, QStringLiteral("Label3"), QStringLiteral("Senha"));
    Label3->SetBounds(72, 108, 60, 16);
    // The password goes as typed: passwords are case-sensitive on the server.
    Senha = new Edit(this, QStringLiteral("Senha"));
    Senha->SetBounds(136, 104, 180, 22);
    Senha->SetPasswordChar(u'*');
    Senha->OnKeyDown = [this](int& key, Qt::KeyboardModifiers modifiers) { SenhaKeyDown(key, modifiers); };
    Label2->SetFocusControl(Usuario);
    Label3->SetFocusControl(Senha);

    PopupMenu1 = new PopupMenu(this, QStringLiteral("PopupMenu1"));
    Ok1 = PopupMenu1->AddItem(QStringLiteral("Ok1"), QStringLiteral("Ok"), QStringLiteral("Enter"),
                              [this] { B_OKClick(); });
    Cancel1 = PopupMenu1->AddItem(QStringLiteral("Cancel1"), QStringLiteral("Cancel"), QStringLiteral("Esc"),
                                  [this] { BitBtn2Click(); });
    SetPopupMenu(PopupMenu1);

    Query1 = new ne::data::Query(this);
    Query1->setObjectName(QStringLiteral("Query1"));
    Query1->SetDatabaseName(AliasBanco());
    // The row itself is not used: opening the query exercises the main session, and GetDatabase on
    // it gives ConectaComoUsuario the parameters to copy.
    Query1->SQL().SetText(QStringLiteral("SELECT /*PRG #4760*/ * FROM DUAL"));

    // Not "Data_Base": the module's datasets must never find this connection.
    Database_Login = new ne::data::Database(this);
    Database_Login->setObjectName(QStringLiteral("Database_Login"));
    Database_Login->SetDatabaseName(QStringLiteral("Database_Senha"));
}

TF_Login_Confirmacao::~TF_Login_Confirmacao()
{
    // The global may point to another instance, or to none, as ConfirmaLogin does not assign it;
    // only the instance it names may clear it.
    if (F_Login_Confirmacao == this)
        F_Login_Confirmacao = nullptr;
}

void TF_Login_Confirmacao::FormShow()
{
    Query1->Close();
    Query1->Open();
}

void TF_Login_Confirmacao::FormActivate()
{
    // A name the user typed stays when the dialog comes back from a message.
    if (!usuario_digitado_)
        Usuario->SetText(UsuarioAtual());
}

void TF_Login_Confirmacao::FormKeyPress(QChar&)
{
    // Enter confirms in the password box; it does not move to the next field.
}

// Leaves conectou, current_user and the Usuario box untouched, because callers read them after
// ShowModal returns.
void TF_Login_Confirmacao::FormClose(ne::ui::CloseAction&)
{
    Database_Login->Close();
    Senha->Wipe();
}

void TF_Login_Confirmacao::UsuarioExit()
{
    Usuario->SetText(Usuario->Text().toUpper());
}

void TF_Login_Confirmacao::UsuarioKeyDown(int& key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Escape) {
        // The key is passed by reference and goes back as 0, so code that reads it after this
        // handler no longer sees Escape.
        key = 0;
        B_Cancela->Click();
    }
}

void TF_Login_Confirmacao::SenhaKeyDown(int& key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        key = 0;
        B_OK->Click();
    } else if (key == Qt::Key_Escape) {
        key = 0;
        B_Cancela->Click();
    }
}

// Needs Query1 tied to the main session's database, whose settings it copies. Returning normally
// means Open did not throw; B_OKClick turns the exceptions into the text shown to the user.
void TF_Login_Confirmacao::ConectaComoUsuario()
{
    ne::data::Database& principal = Query1->GetDatabase();
    // A retry starts from a closed connection, so Connected() in B_OKClick cannot report an
    // earlier attempt.
    Database_Login->Close();
    Database_Login->SetRegistry(principal.Registry());
    // The main session may have no SERVER NAME parameter; then the name comes from its open
    // handle, and stays empty if there is no handle either.
    QString servidor = principal.ParamValue(u"SERVER NAME");
    if (servidor.isEmpty() && principal.Handle())
        servidor = principal.Handle()->ServerName();

    // The session's parameters with the typed user; the password only for the
    // login itself, so no parameter list keeps it afterwards.
    QStringList parametros;
    // Keeps every line except the three replaced below. With BIA typed, "SERVER NAME=srv", "USER
    // NAME=ANA", "LANG=x" becomes "LANG=x", "SERVER NAME=srv", "USER NAME=BIA".
    for (const QString& linha : principal.Params()) {
        if (!ne::StartsText(u"SERVER NAME=", linha) && !ne::StartsText(u"USER NAME=", linha)
            && !ne::StartsText(u"PASSWORD=", linha))
            parametros << linha;
    }
    parametros << QStringLiteral("SERVER NAME=") + servidor << QStringLiteral("USER NAME=") + Usuario->Text();
    QStringList comSenha = parametros;
    // The password must remain the last line: the guard below overwrites comSenha.last().
    comSenha << QStringLiteral("PASSWORD=") + Senha->Text();
    Database_Login->SetParams(comSenha);
    // Whatever happens, the list with the password goes and its text is
    // overwritten before it is freed.
    struct EsqueceSenha {
        // The guard holds references, so it must be declared after both lists: locals are
        // destroyed in reverse order, and its destructor still uses them. It also runs when Open
        // throws.
        ne::data::Database& database;
        const QStringList& semSenha;
        QStringList& comSenha;
        ~EsqueceSenha()
        {
            // This comes before the overwrite because Qt strings share their data: if the
            // connection still held the same text, fill would detach and blank a fresh copy
            // instead.
            database.SetParams(semSenha);
            comSenha.last().fill(u' ');
        }
    } esquece{*Database_Login, parametros, comSenha};
    Database_Login->Open();
}

void TF_Login_Confirmacao::B_OKClick()
{
    // One attempt at a time: a click queued while the server answers does not
    // start another login.
    if (confirmando_)
        return;
    confirmando_ = true;
    B_OK->SetEnabled(false);
    // Stays empty unless an attempt fails; together with Connected() it decides between success
    // and the error message below.
    QString recusa;
    try {
        Query1->Close();
        Query1->Open();
        ConectaComoUsuario();
    } catch (const ne::data::DatabaseError& error) {
        // Only a database error carries an SQLSTATE, so only here can a wrong password be told
        // from an unreachable server; other failures caught below are reported as no connection,
        // with their cause.
        recusa = LoginRecusado(error) ? MensagemLoginRecusado() : MensagemSemConexao(QString::fromUtf8(error.what()));
    } catch (const ne::EAbort&) {
        throw;
    } catch (const std::exception& error) {
        recusa = MensagemSemConexao(QString::fromUtf8(error.what()));
    }
    B_OK->SetEnabled(true);
    confirmando_ = false;
    Senha->Wipe();

    if (recusa.isEmpty() && Database_Login->Connected()) {
        // Both fields are set before Close, so they are ready when the modal call returns.
        current_user = Usuario->Text();
        conectou = true;
        Close();
        return;
    }
    // Resets a success left from an earlier showing of the same instance.
    conectou = false;
    ne::ui::MessageDlg(recusa, ne::ui::mtError, ne::ui::mbOK);
    // The name is kept but the password box was just wiped, so the cursor goes where the user has
    // to type again.
    Senha->SetFocus();
}

void TF_Login_Confirmacao::B_CancelaClick()
{
    conectou = false;
    Close();
}

void TF_Login_Confirmacao::BitBtn2Click()
{
    conectou = false;
    Close();
}

// Asks through the main session, not the login connection, so it still works after the dialog has
// closed. The name comes from the global instance's box when there is one, otherwise from this
// dialog's. No employee row for the name means false, as does any value other than 1.
bool TF_Login_Confirmacao::permiteClienteDevRomaneio()
{
    ne::data::Query query;
    query.SetDatabaseName(AliasBanco());
    query.SQL().SetText(QStringLiteral("SELECT PERMITE_CLIENTE_DEV_ROMANEIO\n  FROM VORNA_RH.FUNCIONARIO\n WHERE USERNAME = :USUARIO"));
    query.ParamByName(u"USUARIO").SetAsString((F_Login_Confirmacao ? F_Login_Confirmacao : this)->Usuario->Text());
    query.Open();
    return !query.IsEmpty() && query.Fields(0).AsInteger() == 1;
}

// Owns the dialog for the length of the call and returns the name by value, so nothing refers to
// the form afterwards. Since conectou starts false, leaving the dialog by any way other than a
// successful OK gives nullopt.
std::optional<QString> ConfirmaLogin(QWidget* owner)
{
    const ui::FormPtr<TF_Login_Confirmacao> login = ui::MakeForm<TF_Login_Confirmacao>(owner);
    login->ShowModal();
    if (!login->conectou)
        return std::nullopt;
    return login->Usuario->Text();
}

} // namespace ne::core
