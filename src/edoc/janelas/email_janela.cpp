// Exporta XML and Reenvia Email of both manager windows: the ticked NF-e
// checked, the clerk's answers, then the window's path (the stored XML and
// the company's mail server for the components, the manager server's for
// TF_eDoc; the service notes through the manager server on both). On the
// load-list tab the resend also queues the carrier's e-mail and the
// expedition files of the ticked notes.
#include "edoc/janelas/gerenciador_janela.h"

#include "core/data_module.h"
#include "edoc/email/email_edoc.h"
#include "edoc/email/exportacao_xml.h"
#include "edoc/janelas/selecao_edoc.h"
#include "edoc/nfe/ganchos_nfe.h"
#include "edoc/nfse/roads_nfse.h"
#include "platform/data/database.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

namespace ne::edoc::janelas {
namespace {

std::vector<double> IdsDaSelecao(data::Query& selecao)
{
    std::vector<double> ids;
    for (selecao.First(); !selecao.Eof(); selecao.Next())
        ids.push_back(selecao.FieldByName(u"ID_NOTA_FISCAL").AsFloat());
    return ids;
}

bool EnviaEmailBoleto(double codigoEmpresa)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(codigoEmpresa);
    const std::vector<QVariant> linha =
        data::Database::ByAlias(core::AliasBanco(), QStringLiteral("gerenciador e-Doc"))
            .SelectRow(QStringLiteral("SELECT ENVIAR_EMAIL_BOLETO FROM VORNA_FIN.PARAMETROS "
                                      "WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"),
                       params);
    return !linha.empty() && linha.front().toInt() == 1;
}

bool Confirma(ui::RoadLog& log, const QString& pergunta)
{
    return log.Ask({.text = pergunta, .icon = ui::mtConfirmation, .buttons = ui::mbYesNo, .unattended = ui::mrNo}) ==
           ui::mrYes;
}

// The buttons come back when the facade ends, whichever way.
class BotoesAoFim {
public:
    explicit BotoesAoFim(TF_eDocBase& janela) : janela_(janela) {}
    ~BotoesAoFim() { janela_.habilitaBotoes(true, false); }
    BotoesAoFim(const BotoesAoFim&) = delete;
    BotoesAoFim& operator=(const BotoesAoFim&) = delete;

private:
    TF_eDocBase& janela_;
};

} // namespace

void TF_eDocBase::exportarXmlFacade()
{
    if (TipoAbaAtiva() == TipoDocumento::CTe || TipoAbaAtiva() == TipoDocumento::MDFe) {
        NaoDisponivel(QStringLiteral("exportação de XML de CT-e e MDF-e pelo gerenciador."));
        return;
    }
    const Recusas recusas = VerificaSelecaoLista(*selecionarNFe(), ChecagemLista::ExportaXml);
    if (!recusas.isEmpty())
        ui::Stop(*log_, recusas.join(u'\n'), ui::mtWarning);
    if (!Confirma(*log_, QStringLiteral("Deseja realmente Exportar o XML?")))
        return;
    const BotoesAoFim botoes(*this);
    habilitaBotoes(false, false);
    const std::optional<QString> pasta = ui::SelectFolder(QStringLiteral("Selecione a pasta"));
    if (!pasta)
        return;
    RichProgresso->Clear();
    try {
        const std::vector<double> ids = IdsDaSelecao(*selecionarNFe());
        if (TabSheetNFSe->TabVisible()) {
            // Both paths keep the service notes at the manager server.
            ClienteManager cliente;
            cliente.Configura(EmpresaAtiva());
            email::GerenciaExportacaoNFSe(ids, *pasta, cliente, *log_);
        } else {
            ExportaXmlNFe(ids, *pasta);
        }
    } catch (const std::exception& e) {
        log_->Ask({.text = QString::fromUtf8(e.what()), .icon = ui::mtError, .buttons = ui::mbOK, .unattended = ui::mrOk});
        exibirLog(QStringLiteral(" "), ui::LogColor::Red);
        exibirLog(QString::fromUtf8(e.what()), ui::LogColor::Red);
        return;
    }
    exibirLog({}, ui::LogColor::Green);
    exibirLog(QStringLiteral("Xml gerado com Sucesso no caminho: ") + *pasta, ui::LogColor::Green);
}

void TF_eDocBase::reenviarEmailFacade()
{
    if (TipoAbaAtiva() == TipoDocumento::CTe || TipoAbaAtiva() == TipoDocumento::MDFe) {
        NaoDisponivel(QStringLiteral("reenvio de e-mail de CT-e e MDF-e pelo gerenciador."));
        return;
    }
    const BotoesAoFim botoes(*this);
    data::Query* selecao = selecionarNFe();
    if (TabSheetNFSe->TabVisible()) {
        // The service notes' road checks the selection and asks by itself.
        ClienteManager cliente;
        cliente.Configura(EmpresaAtiva());
        nfse::ContextoNFSe contexto{cliente, nfse::LeConfiguracaoNFSe(EmpresaAtiva()), *log_};
        nfse::ReenviarEmailsNFSe(contexto, nfse::LeNotasNFSe(IdsDaSelecao(*selecao)));
        return;
    }
    const Recusas recusas = VerificaSelecaoLista(*selecao, ChecagemLista::ReenviaEmail);
    if (!recusas.isEmpty())
        ui::Stop(*log_, recusas.join(u'\n'), ui::mtWarning);
    const nfe::PedidoNFe pedido = PedidoNFe(*selecao);
    if (Confirma(*log_, QStringLiteral("Deseja reenviar o email da nota Fiscal eletrônica?"))) {
        RichProgresso->Clear();
        habilitaBotoes(false, false);
        ReenviaEmailNFe(pedido.idsNotas);
    }
    if (EnviaEmailBoleto(pedido.codigoEmpresa) &&
        Confirma(*log_, QStringLiteral("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?")))
        NaoDisponivel(QStringLiteral("reenvio dos boletos por e-mail pelo gerenciador."));
    if (pedido.aba == nfe::AbaNFe::Romaneio) {
        nfe::ExecutaGancho(nfe::GanchoNFe::EmailTransportadora, pedido, *log_);
        nfe::ExecutaGancho(nfe::GanchoNFe::ArquivoExpedicao, pedido, *log_);
    }
}

void TF_eDoc::ExportaXmlNFe(const std::vector<double>& idsNotas, const QString& pasta)
{
    ClienteManager cliente;
    cliente.Configura(EmpresaAtiva());
    email::GerenciaExportacao(idsNotas, pasta, &cliente, *log_);
}

void TF_eDoc::ReenviaEmailNFe(const std::vector<double>& idsNotas)
{
    ClienteManager cliente;
    cliente.Configura(EmpresaAtiva());
    email::GerenciaReenvioEmailsServidor(cliente, idsNotas, *log_);
}

void TF_eDoc_Nativo::ExportaXmlNFe(const std::vector<double>& idsNotas, const QString& pasta)
{
    email::GerenciaExportacao(idsNotas, pasta, nullptr, *log_);
}

void TF_eDoc_Nativo::ReenviaEmailNFe(const std::vector<double>& idsNotas)
{
    email::GerenciaReenvioEmails(idsNotas, false, *log_);
}

} // namespace ne::edoc::janelas
