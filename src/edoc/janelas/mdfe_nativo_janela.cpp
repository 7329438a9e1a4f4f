// The MDF-e tab of the component-path manager: Envia, Resolve, Atualiza and
// the mode list through the company's MDF-e engine, which speaks to the
// single MDF-e authoriser itself.
#include "edoc/janelas/gerenciador_janela.h"

#include "core/data_module.h"
#include "edoc/componentes_fiscais.h"
#include "edoc/janelas/selecao_edoc.h"
#include "edoc/janelas/status_edoc.h"
#include "edoc/mdfe/roads_mdfe_nativo.h"
#include "edoc/nativo/motor_mdfe.h"
#include "edoc/retornos_sefaz.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

namespace ne::edoc::janelas {
namespace {

// The company's MDF-e engine, signing with its own certificate; refuses a
// certificate that is missing or out of date.
std::unique_ptr<nativo::MotorMDFe> MotorMDFeDaEmpresa(double codigoEmpresa)
{
    return std::make_unique<nativo::MotorMDFe>(ConfiguracaoSefazEmpresa(codigoEmpresa, net::ModeloDocumento::NFe));
}

} // namespace

void TF_eDoc_Nativo::RoadMDFe(bool envio)
{
    // The ticks by manifest id, in the list's order: series share numbers.
    const std::vector<double> ids = LeMarcadas(*Q_MDFe, QStringLiteral("ID_MDFE")).ids;
    habilitaBotoes(false, false);
    RichProgresso->Clear();
    try {
        const std::unique_ptr<nativo::MotorMDFe> motor = MotorMDFeDaEmpresa(EmpresaAtiva());
        mdfe::ContextoMDFeNativo contexto{*motor, *log_, mdfe::formaEmissaoMDFe(comboModo->ItemIndex()),
                                          ComboBoxMotivoContingencia->Text(),
                                          [this](const core::TRetornoManager& r) {
                                              if (EmailMDFeAutorizado)
                                                  EmailMDFeAutorizado(r.id_documento);
                                          }};
        const std::vector<mdfe::MDFeSelecionado> selecao = mdfe::LeMDFeSelecionados(ids);
        if (envio)
            mdfe::enviarMDFe(contexto, selecao);
        else
            mdfe::resolverMDFe(contexto, selecao);
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
    habilitaBotoes(true, false);
    ReselecionaMDFe(ids);
}

void TF_eDoc_Nativo::MudaModoMDFe()
{
    if (ui::MessageDlg(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::mtConfirmation,
                       ui::mbYesNo) != ui::mrYes) {
        comboModo->SetItemIndex(itemModo_);
        return;
    }
    // The engine takes the mode with each send: the list is the mode, for as
    // long as the window is open.
    itemModo_ = comboModo->ItemIndex();
    const bool contingencia = mdfe::formaEmissaoMDFe(itemModo_).codigo == 2;
    if (!contingencia)
        ComboBoxMotivoContingencia->SetItemIndex(-1);
    GroupBoxMotivoContingencia->SetVisible(contingencia);
    ui::MessageDlg(contingencia ? MensagemModoAlterado(QString(), true) : MensagemModoAlterado(QStringLiteral("Normal")),
                   ui::mtInformation, ui::mbOK);
}

void TF_eDoc_Nativo::ConsultaStatusDocumento(TipoDocumento tipo)
{
    if (tipo != TipoDocumento::MDFe) {
        TF_eDocBase::ConsultaStatusDocumento(tipo);
        return;
    }
    if (!btnAtualizaStatus->Enabled())
        return;
    btnAtualizaStatus->SetEnabled(false);
    std::unique_ptr<nativo::MotorMDFe> motor;
    try {
        motor = MotorMDFeDaEmpresa(EmpresaAtiva());
    } catch (const std::exception& e) {
        // No usable certificate: nothing can be asked until it is replaced,
        // so the button stays off and no timer frees it.
        lblSefaz->SetCaption(QString::fromUtf8(e.what()));
        lblScan->SetCaption({});
        return;
    }
    exibirLog(QStringLiteral("Consultando Status do Serviço..."));
    // MDF-e has one authoriser and an offline contingency: both labels
    // speak of that authoriser.
    try {
        const core::TRetornoManager s = LerRetornoStatusServico(QString::fromUtf8(motor->StatusDoServico()));
        const bool emOperacao = s.situacao.trimmed() == u"107";
        lblSefaz->SetCaption(emOperacao ? QStringLiteral("Serviço em operação") : s.descricaoRetorno);
        lblScan->SetCaption(emOperacao ? QStringLiteral("Contingência do MDF-e é offline - SEFAZ Autorizadora em Operação")
                                       : QStringLiteral("SEFAZ Autorizadora fora de operação: emita o MDF-e em "
                                                        "Contingência (offline)"));
    } catch (const std::exception&) {
        lblSefaz->SetCaption(QStringLiteral("Não foi possível verificar o status do serviço"));
        lblScan->SetCaption(QStringLiteral("Contingência do MDF-e é offline: emita o MDF-e em Contingência"));
    }
    RichProgresso->Clear();
    TimerAtualizaStatus->SetEnabled(true);
}

} // namespace ne::edoc::janelas
