// The two paths of the manager window: TF_eDoc reaches SEFAZ through the
// company's e-document manager server (status, modes and certificate read
// from it), TF_eDoc_Nativo through the fiscal components (status through the
// kernel's SEFAZ road, the notes through the company's NF-e engine).
#include "edoc/janelas/gerenciador_janela.h"

#include "core/data_module.h"
#include "core/road_registry.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_export.h"
#include "edoc/componentes_fiscais.h"
#include "edoc/cte/modos_cte.h"
#include "edoc/gerenciador_edoc.h"
#include "edoc/impressao/formulario.h"
#include "edoc/janelas/boletos_janela.h"
#include "edoc/janelas/cancelamento_nfe_janela.h"
#include "edoc/janelas/config_nfe.h"
#include "edoc/janelas/construcao_janela.h"
#include "edoc/janelas/cte_impressao_janela.h"
#include "edoc/cte/inutilizacao_cte.h"
#include "edoc/cte/servidor_cte.h"
#include "edoc/janelas/inutilizacao_cte_janela.h"
#include "edoc/janelas/inutilizacao_edoc_janela.h"
#include "edoc/janelas/selecao_edoc.h"
#include "edoc/mdfe/monitoramento_viagem.h"
#include "edoc/nativo/motor_nfce.h"
#include "edoc/janelas/status_edoc.h"
#include "edoc/log_edoc.h"
#include "edoc/nfe/envio_nfe_componente.h"
#include "forms/form_building.h"
#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/net/client_certificate.h"
#include "platform/net/net_error.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menu.h"
#include "platform/util/abort.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFont>
#include <QKeyEvent>
#include <algorithm>

namespace ne::edoc::janelas {

// ------------------------------------------------------------------ manager server

TF_eDoc::TF_eDoc(QWidget* owner) : TF_eDocBase(true, owner, QStringLiteral("F_eDoc")) {}

void TF_eDoc::Conecta()
{
    if (!cliente_.Configurado())
        ConectaDocumento(EmpresaAtiva(), {});
}

void TF_eDoc::CarregaModoAtual()
{
    try {
        Conecta();
        if (TipoAbaAtiva() == TipoDocumento::CTe) {
            // The CT-e's own configuration says only whether it runs FS-DA.
            QString ambiente;
            const bool fsda = cte::RetornaModoCTe(cliente_, ambiente) == u"CONTINGENCIA";
            if (fsda)
                lblAmbiente->SetCaption(ambiente);
            ModoPeloServidor(fsda ? QStringLiteral("FSDA") : QStringLiteral("NORMAL"), TipoDocumento::CTe);
        } else if (TipoAbaAtiva() == TipoDocumento::MDFe) {
            // The manifests have a mode of their own at the server, apart
            // from the notes'.
            const QString resposta = cliente_.Modo(QStringLiteral("mdfe"), {{QStringLiteral("getconfig"), QString()}});
            ModoPeloServidor(ModoOperacaoConfig(resposta), TipoDocumento::MDFe);
        } else {
            const QString resposta = cliente_.Modo(QStringLiteral("nfe"), {{QStringLiteral("getconfig"), QString()}});
            ModoPeloServidor(ModoOperacaoConfig(resposta));
        }
        pnlStatusComunicacaoManager->SetVisible(false);
        GroupBoxProgresso->SetVisible(true);
        GroupBoxEdoc->SetVisible(true);
    } catch (const std::exception& e) {
        operacoes_.semControle = true;
        exibirFalhaComunicacao(true, MensagemFalhaComunicacao(QString::fromUtf8(e.what())));
    }
}

void TF_eDoc::VerificaVencimentoCertificado(const QString& tipo)
{
    lblInfoCertificado->SetCaption({});
    try {
        Conecta();
        // Settings the company lacks were told already: without an address
        // there is no certificate to ask about.
        if (!cliente_.Configurado())
            return;
        const QString cidade =
            construcao::TemLinha(Q_Parametros) ? Q_Parametros->FieldByName(u"CIDADE").AsString() : QString();
        const QString validade = cliente_.VencimentoCertificado(tipo, cidade).trimmed();
        if (validade.isEmpty()) {
            lblInfoCertificado->SetCaption(QStringLiteral("Data de Validade do Certificado não encontrada!"));
            return;
        }
        lblInfoDataCertificado->SetCaption(validade);
        QDateTime quando = QDateTime::fromString(validade, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        if (!quando.isValid())
            quando = QDateTime(QDate::fromString(validade.left(10), QStringLiteral("dd/MM/yyyy")), QTime(0, 0));
        if (!quando.isValid())
            throw std::runtime_error(
                QStringLiteral("Data de validade do certificado inválida: %1").arg(validade).toStdString());
        // Whole days between the server's today and the expiry day.
        const int dias = int(core::DataHoraServidor().date().daysTo(quando.date()));
        const AvisoCertificado aviso = AvisoVencimentoCertificado(quando.date(), dias, configuracao_.diasAvisoCertificado);
        lblInfoCertificado->SetCaption(aviso.texto);
        lblInfoCertificado->SetFontColor(QColor(Qt::red));
        if (aviso.vermelho)
            lblInfoDataCertificado->SetFontColor(QColor(Qt::red));
    } catch (const std::exception& e) {
        // The view opens all the same; the labels keep what they were given.
        ui::MessageDlg(QStringLiteral("Não foi possível localizar o certificado digital. Favor verifique o cadastro "
                                      "no Manager eDoc!\n") +
                           QString::fromUtf8(e.what()),
                       ui::mtError, ui::mbOK);
    }
}

void TF_eDoc::ConsultaStatusNFe()
{
    ConsultaStatusServidor(TipoDocumento::NFe);
}

void TF_eDoc::ConsultaStatusDocumento(TipoDocumento tipo)
{
    ConsultaStatusServidor(tipo);
}

void TF_eDoc::ConectaDocumento(double codigoEmpresa, const QString& cnpj)
{
    try {
        cliente_.Configura(codigoEmpresa, cnpj);
    } catch (const std::runtime_error& e) {
        // The clerk is told once what the company's settings lack; the later
        // requests of the session fail in the log, not with the same box
        // again at every connection.
        const QString erro = QString::fromUtf8(e.what());
        const QString chave = QString::number(codigoEmpresa, 'f', 0) + u'|' + cnpj + u'|' + erro;
        if (!falhasConfiguracaoAvisadas_.contains(chave)) {
            falhasConfiguracaoAvisadas_.insert(chave);
            ui::MessageDlgCaption(Caption(),
                                  QStringLiteral("Ocorreu um erro ao configurar os Parâmetros do eDoc. Segue abaixo o "
                                                 "erro retornado.\n") +
                                      erro,
                                  ui::mtError, ui::mbOK);
        }
        return;
    }
    if (limites_)
        cliente_.DefineLimites(*limites_);
}

void TF_eDoc::ConsultaStatusServidor(TipoDocumento tipo)
{
    if (!btnAtualizaStatus->Enabled())
        return;
    // FS-DA (and EPEC for NF-e) runs without the service: nothing to ask.
    if ((tipo == TipoDocumento::NFe || tipo == TipoDocumento::CTe) && comboModo->ItemIndex() == 1)
        return;
    if (tipo == TipoDocumento::NFe && comboModo->Text() == u"EPEC")
        return;
    btnAtualizaStatus->SetEnabled(false);
    exibirLog(QStringLiteral("Consultando Status do Serviço..."));
    QString resposta;
    try {
        Conecta();
        // Read whole: an expired certificate comes as the server's exception.
        resposta = cliente_.Get(QStringLiteral("/ManagerAPIWeb/%1/status").arg(CaminhoTipo(tipo)), {});
    } catch (const net::ENetError& e) {
        btnAtualizaStatus->SetEnabled(true);
        exibirFalhaComunicacao(true, MensagemFalhaComunicacao(QString::fromUtf8(e.what())));
        return;
    }
    if (const std::optional<QString> vencido = CertificadoVencido(resposta)) {
        exibirFalhaComunicacao(true, *vencido);
        btnAtualizaStatus->SetEnabled(false);
        return;
    }
    exibirFalhaComunicacao(false, {});
    if (tipo == TipoDocumento::NFe)
        CarregaModos();
    const StatusServico s = LeStatusServico(resposta);
    lblAmbiente->SetCaption(s.ambiente);
    lblScan->SetCaption(s.scan);
    lblSefaz->SetCaption(s.sefaz);
    ModoPeloServidor(s.modo, tipo);
    btnAtualizaStatus->SetEnabled(false);
    if (tipo != TipoDocumento::NFe || s.modo.toUpper() != u"EPEC") {
        validaException(resposta, cliente_.Delimitador());
        TimerAtualizaStatus->SetEnabled(true);
    } else {
        TimerAtualizaStatus->SetEnabled(false);
    }
    RichProgresso->Clear();
}

void TF_eDoc::EnviaModo(const QString& modo)
{
    Conecta();
    const QString resposta = cliente_.Modo(QStringLiteral("nfe"), {{QStringLiteral("Modo"), ModoParaServidor(modo)}});
    exibirLog(QStringLiteral("recuperando retorno ..."));
    const qsizetype d = resposta.indexOf(cliente_.Delimitador());
    exibirLog((d >= 0 ? resposta.mid(d + cliente_.Delimitador().size()) : resposta).trimmed());
}

// ------------------------------------------------------------------ fiscal components

TF_eDoc_Nativo::TF_eDoc_Nativo(QWidget* owner) : TF_eDocBase(false, owner, QStringLiteral("F_eDoc_Nativo"))
{
    const ConfiguracaoNFe config = LeConfiguracaoNFe();
    FIntervaloConsultaSefaz = config.intervaloConsultaMs;
    FNumeroTentativas = config.numeroTentativas;
}

void TF_eDoc_Nativo::AvisoNadaEncontrado()
{
    ui::MessageDlg(QStringLiteral("Não foi encontrado nenhum documento eletrônico a ser gerenciado"), ui::mtWarning,
                   ui::mbOK);
}

void TF_eDoc_Nativo::CarregaModos()
{
    const QString atual = comboModo->Text();
    comboModo->SetItems(ModosNFeComponente(configuracao_.uf));
    // lblScan tells the virtual authoriser the state falls back on.
    const QString svc = ServicoContingenciaComponente(configuracao_.uf);
    Label22->SetCaption(QStringLiteral("Situação ") + (svc.isEmpty() ? QStringLiteral("SCAN") : svc));
    // FS-DA stays listed, grey and out of reach, where the company does not
    // allow it.
    comboModo->SetItemColor(1, configuracao_.permiteContingenciaFSDA ? QColor() : QColor(Qt::gray));
    comboModo->SetItemEnabled(1, configuracao_.permiteContingenciaFSDA);
    comboModo->SetText(atual);
    if (comboModo->ItemIndex() < 0 || (comboModo->ItemIndex() == 1 && !configuracao_.permiteContingenciaFSDA))
        comboModo->SetItemIndex(0);
    itemModo_ = comboModo->ItemIndex();
    GroupBoxMotivoContingencia->SetVisible(comboModo->ItemIndex() > 0);
    // The component's status comes with its mode list, as the window opens
    // on NF-e.
    StatusNormalEContingencia();
}

void TF_eDoc_Nativo::StatusNormalEContingencia()
{
    IStatusServicoComponente* road = nullptr;
    try {
        road = &core::Road<IStatusServicoComponente>::Get();
    } catch (const core::EFuncaoIndisponivel& e) {
        lblSefaz->SetCaption(QString::fromUtf8(e.what()));
        return;
    }
    const auto consulta = [&](const QString& modo, ui::Label* rotulo) -> bool {
        try {
            const IStatusServicoComponente::Status s = road->Consulta(QStringLiteral("nfe"), EmpresaAtiva(), modo);
            // The environment stays the company's (AbreParametros): the notes
            // carry its tpAmb whatever service answered the status.
            rotulo->SetCaption(s.emOperacao ? QStringLiteral("Serviço em operação") : s.motivo);
            return s.emOperacao;
        } catch (const std::exception&) {
            rotulo->SetCaption(QStringLiteral("Não foi possível verificar o status do serviço"));
            return false;
        }
    };
    if (consulta(QString(), lblSefaz)) {
        lblScan->SetCaption(QStringLiteral("Status do serviço não consultado - SEFAZ em Operação"));
        return;
    }
    const QString svc = ServicoContingenciaComponente(configuracao_.uf);
    if (svc.isEmpty())
        return;
    consulta(ModoParaServidor(svc), lblScan);
}

void TF_eDoc_Nativo::ExigeComponenteConfigurado()
{
    const ParametrosEdoc parametros = CarregaParametrosEdoc(EmpresaAtiva());
    if (!parametros.cadastrado || parametros.caminhoCertificado.trimmed().isEmpty())
        throw std::runtime_error(QStringLiteral("Atenção! Parâmetros de documentos eletrônicos não configurados para "
                                                "a empresa %1: informe o certificado digital nos Parâmetros da NFe.")
                                     .arg(EmpresaAtiva())
                                     .toStdString());
}

void TF_eDoc_Nativo::ConsultaStatusNFe()
{
    if (!btnAtualizaStatus->Enabled())
        return;
    // FS-DA and EPEC issue without the authoriser: there is no service to ask.
    if (const int forma = formaEmissaoAtual(); forma == 5 || forma == 4)
        return;
    btnAtualizaStatus->SetEnabled(false);
    exibirLog(QStringLiteral("Consultando Status do Serviço..."));
    try {
        ExigeComponenteConfigurado();
    } catch (...) {
        // Nothing was asked: no consultation to wait for, the button free.
        RichProgresso->Clear();
        btnAtualizaStatus->SetEnabled(true);
        throw;
    }
    StatusNormalEContingencia();
    // Past the certificate's expiry nothing could be sent with it: the button
    // stays off and the log keeps the consultation's line.
    if (CertificadoNFeVencido())
        return;
    TimerAtualizaStatus->SetEnabled(true);
    RichProgresso->Clear();
}

bool TF_eDoc_Nativo::CertificadoNFeVencido()
{
    const ParametrosEdoc parametros = CarregaParametrosEdoc(EmpresaAtiva());
    QDateTime vencimento;
    try {
        vencimento = net::ClientCertificate::ExpiryDate(parametros.caminhoCertificado,
                                                        SenhaCertificadoEmpresa(parametros.codigoEmpresa));
    } catch (const std::exception&) {
        // An unreadable certificate is told by the band at opening; the
        // status road does not judge it.
        return false;
    }
    return vencimento.isValid() && core::DataHoraServidor().date() > vencimento.toLocalTime().date();
}

void TF_eDoc_Nativo::VerificaVencimentoCertificado(const QString& tipo)
{
    if (tipo == u"nfse") {
        lblInfoCertificado->SetCaption({});
        return;
    }
    const ParametrosEdoc parametros = CarregaParametrosEdoc(EmpresaAtiva());
    if (parametros.caminhoCertificado.trimmed().isEmpty()) {
        MostraAvisoCertificado(std::nullopt);
        return;
    }
    try {
        // Read also when expired: the band says so.
        const QDateTime fim = net::ClientCertificate::ExpiryDate(parametros.caminhoCertificado,
                                                                 SenhaCertificadoEmpresa(parametros.codigoEmpresa));
        MostraAvisoCertificado(fim.toLocalTime().date());
    } catch (const std::exception& e) {
        MostraAvisoCertificado(std::nullopt);
        ui::MessageDlg(QStringLiteral("Não foi possível localizar o certificado digital. Favor verifique o parâmetro "
                                      "\"caminho do certificado\"!\n") +
                           QString::fromUtf8(e.what()),
                       ui::mtError, ui::mbOK);
    }
}

void TF_eDoc_Nativo::EnviaModo(const QString& modo)
{
    Q_UNUSED(modo);
    // The component keeps the mode in memory for its next sends; without
    // its parameters there is no component to send with.
    ExigeComponenteConfigurado();
}

void TF_eDoc_Nativo::EnviaNFe(const nfe::PedidoNFe& pedido)
{
    nfe::EnviarNFeComponente(ComEsperasDoRecibo(pedido), *log_, &ocupado_);
}

void TF_eDoc_Nativo::ResolveNFe(const nfe::PedidoNFe& pedido)
{
    nfe::ResolverNFeComponente(ComEsperasDoRecibo(pedido), *log_, &ocupado_);
}

void TF_eDoc_Nativo::CancelaNFe(const nfe::PedidoCancelamentoNFe& pedido)
{
    const std::unique_ptr<IComponenteNFe> componente = nfe::ComponenteNFeDaEmpresa(pedido.codigoEmpresa);
    // A coupon listed on the NF-e tab is cancelled through the NFC-e engine.
    nfe::CancelarNFeComponente(pedido, *log_, *componente, [&pedido]() -> std::unique_ptr<IComponenteNFe> {
        return nativo::CriaComponenteNFCe(CarregaParametrosEdoc(pedido.codigoEmpresa));
    });
}

nfe::PedidoNFe TF_eDoc_Nativo::ComEsperasDoRecibo(nfe::PedidoNFe pedido) const
{
    pedido.intervaloConsultaMs = FIntervaloConsultaSefaz;
    pedido.numeroTentativas = FNumeroTentativas;
    return pedido;
}

} // namespace ne::edoc::janelas
