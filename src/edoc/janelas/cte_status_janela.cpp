// The CT-e tabs' service status on the component path: the company's CT-e
// engine asks its state's authoriser into lblSefaz and the state's virtual
// contingency authoriser into lblScan, whichever mode the list is in. The
// status button rests until the status timer frees it, and stays off while
// the certificate is past its expiry, since nothing could be sent with it.
#include "edoc/janelas/componente_cte_janela.h"
#include "edoc/janelas/gerenciador_janela.h"

#include "core/u_vorna_db.h"
#include "edoc/cte/modos_cte.h"
#include "edoc/retornos_sefaz.h"
#include "platform/ui/controls.h"

namespace ne::edoc::janelas {
namespace {

// What the status label shows of one service.
QString TextoStatusCTe(cte::IComponenteCTe& componente, net::ServicoStatus servico)
{
    try {
        const core::TRetornoManager retorno =
            LerRetornoStatusServico(QString::fromUtf8(componente.StatusDoServico(servico)));
        return retorno.situacao.trimmed() == u"107" ? QStringLiteral("Serviço em operação")
                                                    : retorno.descricaoRetorno.trimmed();
    } catch (const std::exception&) {
        return QStringLiteral("Não foi possível verificar o status do serviço");
    }
}

} // namespace

void TF_eDoc_Nativo::ConsultaStatusDocumento(TipoDocumento tipo)
{
    if (tipo == TipoDocumento::CTe)
        ConsultaStatusCTe();
    else if (tipo == TipoDocumento::MDFe)
        ConsultaStatusMDFe();
    else
        TF_eDocBase::ConsultaStatusDocumento(tipo);
}

void TF_eDoc_Nativo::ConsultaStatusCTe()
{
    if (!btnAtualizaStatus->Enabled())
        return;
    btnAtualizaStatus->SetEnabled(false);
    exibirLog(QStringLiteral("Consultando Status do Serviço..."));
    std::unique_ptr<cte::IComponenteCTe> componente;
    try {
        ExigeComponenteConfigurado();
        componente = ComponenteCTeDaEmpresa(EmpresaAtiva(), FEmitente_CTe);
    } catch (...) {
        // Nothing was asked: no consultation to wait for, the button free.
        RichProgresso->Clear();
        btnAtualizaStatus->SetEnabled(true);
        throw;
    }
    lblSefaz->SetCaption(TextoStatusCTe(*componente, net::ServicoStatus::Normal));
    const QString contingencia = cte::ServicoContingenciaCTeUF(configuracao_.uf);
    if (contingencia.isEmpty())
        lblScan->SetCaption(QStringLiteral("UF não possui servidor de SCAN"));
    else
        lblScan->SetCaption(TextoStatusCTe(*componente, contingencia == u"SVC-SP" ? net::ServicoStatus::SVCSP
                                                                                 : net::ServicoStatus::SVCRS));
    const QDateTime vencimento = componente->VencimentoCertificado();
    if (!vencimento.isValid() || core::DataHoraServidor().date() <= vencimento.toLocalTime().date())
        TimerAtualizaStatus->SetEnabled(true);
    RichProgresso->Clear();
}

} // namespace ne::edoc::janelas
