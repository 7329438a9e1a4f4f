#pragma once
// TF_Login_Confirmacao: asks for a database user and password and proves them
// by opening a connection of its own with them (the host's server and
// parameters, the typed credentials, no role). Callers create it, show it
// modally, read `conectou` / `current_user` / the Usuario box, and free it.
//
// The password stays only in the Senha box while the dialog is open: the
// second connection gets it for its login alone (it is not kept in that
// connection's parameter list), and the box is wiped after each attempt and
// when the dialog closes.
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/menu.h"

namespace ne::core {

class TF_Login_Confirmacao : public ne::ui::Form {
public:
    explicit TF_Login_Confirmacao(QWidget* owner = nullptr);
    ~TF_Login_Confirmacao() override;

    ne::ui::Panel* Panel_ToolBar;
    ne::ui::ToolBar* ToolBar1;
    ne::ui::Button* B_OK;
    ne::ui::Button* B_Cancela;
    ne::ui::Image* Image1;
    ne::ui::Label* Label1;
    ne::ui::Label* Label2;
    ne::ui::Label* Label3;
    ne::ui::Edit* Usuario;
    ne::ui::Edit* Senha;
    ne::ui::PopupMenu* PopupMenu1;
    ne::ui::MenuItem* Ok1;
    ne::ui::MenuItem* Cancel1;
    ne::data::Query* Query1;
    ne::data::Database* Database_Login;

    bool conectou = false;
    QString current_user;

    // Whether the user typed in Usuario has the right PERMITE_CLIENTE_DEV_ROMANEIO.
    bool permiteClienteDevRomaneio();

    void B_OKClick();
    void B_CancelaClick();
    void BitBtn2Click();

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose(ne::ui::CloseAction& action) override;
    void FormKeyPress(QChar& key) override;

private:
    void UsuarioExit();
    void UsuarioKeyDown(int& key, Qt::KeyboardModifiers modifiers);
    void SenhaKeyDown(int& key, Qt::KeyboardModifiers modifiers);
    // Opens Database_Login with the typed credentials; raises what the
    // connection raised.
    void ConectaComoUsuario();
    bool confirmando_ = false;
    bool usuario_digitado_ = false; // the user typed a name of their own
};

// The global instance while a caller has one.
extern TF_Login_Confirmacao* F_Login_Confirmacao;

// Messages of the confirmation.
QString MensagemLoginRecusado();   // "Senha e usuário não combinam !"
// The server could not be reached: not a wrong password.
QString MensagemSemConexao(const QString& causa);

} // namespace ne::core
