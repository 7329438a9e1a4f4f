// The events of the MDF-e tab on both windows: Cancela, Encerra and Inserir
// Condutor on the ticked manifests; the server window sends them through
// the issuer's manager connection, the component window through the
// company's MDF-e engine.
#include "edoc/janelas/gerenciador_janela.h"

#include "edoc/componentes_fiscais.h"
#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/cancelamento_nfe_janela.h"
#include "edoc/janelas/selecao_edoc.h"
#include "edoc/mdfe/eventos_mdfe.h"
#include "forms/pesquisa_global.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/util/abort.h"

namespace ne::edoc::janelas {

void TF_eDocBase::CriaBotoesEventosMDFe()
{
    btnEncerra->OnClick = [this] { btnEncerraClick(); };
    auto* painel = new ui::Panel(TabSheetMDFe, QStringLiteral("pnlCondutorMDFe"));
    painel->SetAlign(ui::Align::Bottom);
    painel->SetHeight(31);
    painel->SetVisible(false);
    btnInserirCondutor = new ui::Button(painel, QStringLiteral("btnInserirCondutor"), QStringLiteral("Inserir Condutor"));
    btnInserirCondutor->SetBounds(4, 3, 110, 25);
    btnInserirCondutor->OnClick = [this] { btnInserirCondutorClick(); };
}

void TF_eDocBase::EventoNaSelecaoMDFe(bool status,
                                      const std::function<void(const std::vector<mdfe::MDFeSelecionado>&)>& passos)
{
    const std::vector<double> ids = LeMarcadas(*Q_MDFe, QStringLiteral("ID_MDFE")).ids;
    RichProgresso->Clear();
    if (status && caminhoServidor_)
        ConsultaStatusDocumento(TipoDocumento::MDFe);
    habilitaBotoes(false, false);
    try {
        passos(mdfe::LeMDFeSelecionados(ids));
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        exibirLog({});
        exibirLog(QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
    habilitaBotoes(true, false);
    ReselecionaMDFe(ids);
}

void TF_eDocBase::CancelaMDFe()
{
    const std::vector<double> ids = LeMarcadas(*Q_MDFe, QStringLiteral("ID_MDFE")).ids;
    if (const std::optional<QString> recusa = mdfe::verificarSelecaoCancelamentoMDFe(mdfe::LeMDFeSelecionados(ids)))
        Stop(*log_, *recusa, ui::mtWarning);
    if (log_->Ask({.text = QStringLiteral("Deseja realmente Cancelar esta(s) MDFe(s)?"),
                   .icon = ui::mtConfirmation,
                   .buttons = ui::mbYesNo,
                   .unattended = ui::mrNo}) != ui::mrYes)
        return;
    nfe::RespostaCancelamentoNFe resposta;
    log_->ShowModal(
        QStringLiteral("Cancelamento"),
        [&] {
            // No outgoing note among a manifest's documents: nothing to print again.
            TF_eDocNFeCancelamento dialogo(this, {});
            const int resultado = dialogo.ShowModal();
            resposta = dialogo.Resposta();
            return resultado;
        },
        ui::mrCancel);
    if (!resposta.confirmado)
        return;
    EventoNaSelecaoMDFe(true, [&](const std::vector<mdfe::MDFeSelecionado>& selecao) {
        ComEventosMDFe([&](mdfe::IEventosMDFe& eventos) {
            mdfe::gerenciarCancelamentoMDFe(eventos, selecao, resposta.justificativa);
        });
    });
}

void TF_eDocBase::btnEncerraClick()
{
    Road(QStringLiteral("encerra"), [this] {
        if (TipoAbaAtiva() != TipoDocumento::MDFe)
            return;
        if (log_->Ask({.text = QStringLiteral("Deseja realmente Encerrar esta(s) MDFe(s)?"),
                       .icon = ui::mtConfirmation,
                       .buttons = ui::mbYesNo,
                       .unattended = ui::mrNo}) != ui::mrYes)
            return;
        EventoNaSelecaoMDFe(true, [this](const std::vector<mdfe::MDFeSelecionado>& selecao) {
            ComEventosMDFe([&](mdfe::IEventosMDFe& eventos) { mdfe::encerrarMDFeSelecionados(eventos, selecao); });
        });
    });
}

void TF_eDocBase::btnInserirCondutorClick()
{
    Road(QStringLiteral("condutor"), [this] {
        if (!forms::F_PesquisaGlobal5)
            ui::Form::CreateForm(forms::F_PesquisaGlobal5, nullptr);
        const QVariant codigo = forms::F_PesquisaGlobal5->Open(mdfe::SqlPesquisaCondutor(), 1, 2, 3, forms::pgWordSearch);
        if (codigo.isNull())
            return;
        EventoNaSelecaoMDFe(false, [&](const std::vector<mdfe::MDFeSelecionado>& selecao) {
            ComEventosMDFe([&](mdfe::IEventosMDFe& eventos) {
                if (!mdfe::inserirCondutorMDFe(eventos, selecao, codigo.toDouble()))
                    RichProgresso->Clear();
            });
        });
    });
}

void TF_eDoc::ComEventosMDFe(const std::function<void(mdfe::IEventosMDFe&)>& road)
{
    mdfe::ContextoMDFe contexto{cliente_, *log_, mdfe::formaEmissaoMDFe(comboModo->ItemIndex()),
                                ComboBoxMotivoContingencia->Text(), {}};
    road(*mdfe::EventosPeloServidor(contexto));
}

void TF_eDoc_Nativo::ComEventosMDFe(const std::function<void(mdfe::IEventosMDFe&)>& road)
{
    const std::unique_ptr<IComponenteMDFe> motor =
        CriaComponenteEmissaoMDFe(CarregaParametrosEdoc(EmpresaAtiva()), int(FEmitente_CTe));
    mdfe::ContextoMDFeNativo contexto{*motor, *log_, mdfe::formaEmissaoMDFe(comboModo->ItemIndex()),
                                      ComboBoxMotivoContingencia->Text(), {}};
    road(*mdfe::EventosPeloMotor(contexto));
}

} // namespace ne::edoc::janelas
