#pragma once
// TF_Erro: the module's error dialog. Its Translate is the application's
// exception handler (DBSync installs it): an error of the server's accounting
// integration (its message holds "CTB_ONLINE") becomes the report of the
// accounting inconsistencies the server collected; any other error is shown
// in the words of vorna.pkg_erro.mensagem_erro, keeping the untranslated
// message as technical information the user can copy.
#include "platform/data/query.h"
#include "platform/report/report.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/form.h"
#include "platform/ui/menu.h"

#include <exception>

namespace ne::core {

class TF_Erro : public ne::ui::Form {
public:
    explicit TF_Erro(QWidget* owner = nullptr);
    ~TF_Erro() override;

    ne::ui::Image* Image1;
    ne::ui::Image* Image2;
    ne::ui::Memo* Memo1;
    ne::ui::PopupMenu* PopupMenu1;
    ne::ui::MenuItem* Copiarinformaestcnicas1;
    ne::ui::MenuItem* Fechar1;
    ne::ui::SpeedButton* SpeedButton1;
    // The untranslated message of the error being shown.
    QString sMensagemTecnica;

    // The application's handler (TraduzErro) calls it on the live instance.
    void Translate(QObject* sender, const std::exception& error);
    void SpeedButton1Click();
    void Copiarinformaestcnicas1Click();

private:
    // The server's words for the message; the message itself when the server
    // cannot translate it (a lost connection), with the reason kept in the
    // technical information.
    QString Traduz(const QString& mensagem);
    // `mensagem` is the error's whole text, `motivo` its words for the user.
    void MostraErro(const QString& mensagem, const QString& motivo);
    void ProcessaInconsistenciasContabeis();
    bool traduzindo_ = false;
};

extern TF_Erro* F_Erro;
// How the live dialog translates an error; set when the dialog's file is part
// of the program, null otherwise.
extern void (*TraduzNoDialogo)(QObject* sender, const std::exception& error);

// The application's exception handler (DBSync installs it): the error dialog
// while it lives, the plain error message after, and while an unattended road
// answers the dialogs (nobody could close the dialog).
void TraduzErro(QObject* sender, const std::exception& error);

class TF_ProcessarContabilizacaoInconsistencia : public ne::ui::Form {
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* owner = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    ne::ui::Panel* Panel_ToolBar;
    ne::ui::ToolBar* ToolBar1;
    ne::ui::Button* B_Imprime;
    ne::ui::Button* B_Sair;
    ne::data::Query* Q_Inconsistencia;
    ne::data::DataSource* DS_Inconsistencia;
    ne::ui::DBGrid* cxGrid1;
    QString sEmpresaContabil;
    QString sPeriodoContabil;

    void B_ImprimeClick();
    // The printed report over Q_Inconsistencia (built per print).
    std::unique_ptr<ne::report::Report> CriaRelatorio();

protected:
    void FormCreate() override;
};

extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;

} // namespace ne::core
