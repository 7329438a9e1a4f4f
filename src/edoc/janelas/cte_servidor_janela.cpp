// The server path's CT-e and trip tabs: Envia, Resolve and the mode list
// through the company's manager server, on the ticked CT-e in the list's
// order.
#include "edoc/janelas/gerenciador_janela.h"

#include "edoc/cte/servidor_cte.h"
#include "edoc/janelas/selecao_edoc.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

namespace ne::edoc::janelas {

// Runs Envia when envio is true and Resolve otherwise. The checks come before the buttons are
// disabled, so a refusal leaves them as they were. The ids are read once, because the sending,
// averbarSeguroCTe and the reselection must all work on the same CT-e.
void TF_eDoc::RoadCTeServidor(bool envio)
{
    data::Query* selecao = selecionarCTe();
    RichProgresso->Clear();
    const cte::FormaEmissaoCTe forma = cte::FormaEmissaoCTeServidor(comboModo->ItemIndex());
    // The form follows the position in the mode list. With a code other than 1 Resolve stops here,
    // while Envia goes on in any mode.
    if (!envio && forma.codigo != 1)
        Stop(*log_, QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"), ui::mtWarning);
    const QStringList recusas = validarSelecaoCTe(*selecao, envio ? 'E' : 'R');
    if (!recusas.isEmpty())
        Stop(*log_, recusas.join(u'\n'), ui::mtWarning);
    // By the CT-e's id, in the order the clerk sees them: a number repeats
    // across series.
    data::Query& lista = TabSheetCTe->TabVisible() ? *Q_Cte : *Q_Viagem;
    const std::vector<double> ids = LeMarcadas(lista, QStringLiteral("ID_CTE")).ids;
    ConsultaStatusServidor(TipoDocumento::CTe);
    habilitaBotoes(false, false);
    try {
        // Connecting and reading the CT-e stay inside the try, so a failure in either ends as a
        // red line and the buttons still come back below.
        Conecta();
        cte::ContextoCTeServidor contexto{cliente_, *log_, forma, ComboBoxMotivoContingencia->Text()};
        const std::vector<cte::CTeServidor> ctes = cte::LeCTeServidor(ids);
        if (envio) {
            cte::EnviarLoteCTeServidor(contexto, ctes);
            exibirLog({});
        } else {
            // Envia hands over the whole batch in one call, but Resolve goes one by one. If the
            // second of three throws, the first has been through and the third is not tried.
            for (const cte::CTeServidor& c : ctes) {
                cte::ResolverCTeServidor(contexto, c.id, c.chave);
                exibirLog({});
            }
        }
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
    // The catch above does not rethrow, so these steps run after a failure too, with every ticked
    // id.
    averbarSeguroCTe(ids);
    ReselecionaCTe(ids);
    habilitaBotoes(true, false);
}

// The list already shows the clerk's new choice when this runs, while itemModo_ still holds the
// last accepted position. Answering No or an error puts that position back.
void TF_eDoc::MudaModoCTeServidor()
{
    if (ui::MessageDlg(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::mtConfirmation,
                       ui::mbYesNo) != ui::mrYes) {
        comboModo->SetItemIndex(itemModo_);
        return;
    }
    const QString modo = comboModo->Text();
    const cte::FormaEmissaoCTe forma = cte::FormaEmissaoCTeServidor(comboModo->ItemIndex());
    RichProgresso->Clear();
    try {
        Conecta();
        cte::ContextoCTeServidor contexto{cliente_, *log_, forma, {}};
        cte::AlterarModoCTe(contexto, modo);
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::LogColor::Red);
        ui::MessageDlg(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo "
                                      "Progresso!\n") +
                           QString::fromUtf8(e.what()),
                       ui::mtError, ui::mbOK);
        // The refused mode is not the one in force.
        comboModo->SetItemIndex(itemModo_);
        GroupBoxMotivoContingencia->SetVisible(itemModo_ == 1);
        return;
    }
    // Reached only when AlterarModoCTe did not throw. With item 0 in force and item 2 accepted, a
    // later refused change goes back to 2, not to 0.
    itemModo_ = comboModo->ItemIndex();
    const bool fsda = forma.codigo == cte::kFormaEmissaoFSDA;
    // FS-DA goes out on paper before SEFAZ sees it: no service to ask.
    if (!fsda)
        ConsultaStatusServidor(TipoDocumento::CTe);
    GroupBoxMotivoContingencia->SetVisible(fsda);
    ui::MessageDlg(fsda ? QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + modo +
                              QStringLiteral("\nInforme o Motivo da Contingência.")
                        : QStringLiteral("Modo de Emissão alterado com sucesso para ") + modo,
                   ui::mtInformation, ui::mbOK);
}

} // namespace ne::edoc::janelas
