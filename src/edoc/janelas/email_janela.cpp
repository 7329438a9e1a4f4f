// Exporta XML and Reenvia Email of both manager windows: the ticked NF-e or
// CT-e checked, the clerk's answers, then the window's path (the stored XML
// and the company's mail server for the components, the manager server's
// for TF_eDoc; the service notes through the manager server on both). The
// resend may take the notes' bank slips along; on the load-list tab it also
// queues the carrier's e-mail and the expedition files of the ticked notes.
// An invoice imported from a DF-e exports the document as received.
#include "edoc/janelas/gerenciador_janela.h"

#include "core/data_module.h"
#include "edoc/email/email_edoc.h"
#include "edoc/email/exportacao_xml.h"
#include "edoc/email/reenvio_boletos.h"
#include "edoc/janelas/selecao_edoc.h"
#include "edoc/nfe/ganchos_nfe.h"
#include "edoc/nfse/roads_nfse.h"
#include "platform/data/database.h"
#include "platform/data/field.h"
#include "platform/data/memtable.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

namespace ne::edoc::janelas {
namespace {

// Walks the whole selection and leaves the cursor at its end, so whoever reads it next must start
// with First again. An empty selection gives an empty vector.
std::vector<double> IdsDaSelecao(data::Query& selecao)
{
    std::vector<double> ids;
    for (selecao.First(); !selecao.Eof(); selecao.Next())
        ids.push_back(selecao.FieldByName(u"ID_NOTA_FISCAL").AsFloat());
    return ids;
}

// Keeps each note's situation beside its id, as it stood when the selection was read.
std::vector<email::NotaComBoletos> NotasComBoletos(data::Query& selecao)
{
    std::vector<email::NotaComBoletos> notas;
    for (selecao.First(); !selecao.Eof(); selecao.Next())
        notas.push_back({selecao.FieldByName(u"ID_NOTA_FISCAL").AsFloat(), selecao.FieldByName(u"SITUACAO").AsString()});
    return notas;
}

// The ticked CT-e of the trip or the CT-e tab, in the list's order.
std::vector<double> CTeMarcados(const TF_eDocBase& janela)
{
    // Any page other than TabSheetCTe falls to Q_Viagem, so callers must first know that the
    // active tab is of the CT-e type.
    data::Query* lista = janela.PageControl1->ActivePage() == janela.TabSheetCTe ? janela.Q_Cte : janela.Q_Viagem;
    return LeMarcadas(*lista, QStringLiteral("ID_CTE")).ids;
}

// The export and e-mail checks of the ticked CT-e, by their situation and
// number; a refusal stops the facade with its warning.
void VerificaCTe(const std::vector<double>& idsCte, ChecagemLista checagem, ui::RoadLog& log)
{
    // VerificaSelecaoLista works on a dataset, so the CT-e read by LeCTeEmail are laid out in
    // memory under the two field names it is given here. The situations checked are thus those
    // LeCTeEmail returns, not those on the screen.
    data::MemTable selecao;
    selecao.AddFieldDef(QStringLiteral("SITUACAO"), data::ftString, 1);
    selecao.AddFieldDef(QStringLiteral("NUMERO_DOCUMENTO"), data::ftString, 20);
    selecao.CreateDataSet();
    for (const email::CTeEmail& cte : email::LeCTeEmail(idsCte)) {
        selecao.Append();
        selecao.FieldByName(u"SITUACAO").SetAsString(cte.situacao);
        selecao.FieldByName(u"NUMERO_DOCUMENTO").SetAsString(cte.numero);
        selecao.Post();
    }
    const Recusas recusas = VerificaSelecaoLista(selecao, checagem);
    if (!recusas.isEmpty())
        ui::Stop(log, recusas.join(u'\n'), ui::mtWarning);
}

// True only when the company has a row in PARAMETROS and its value is 1. A missing row or a null
// counts as no, so the bank slips are not offered.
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

// Only an explicit Yes returns true. The unattended answer is No, so without a clerk the question
// never lets the work go on.
bool Confirma(ui::RoadLog& log, const QString& pergunta)
{
    return log.Ask({.text = pergunta, .icon = ui::mtConfirmation, .buttons = ui::mbYesNo, .unattended = ui::mrNo}) ==
           ui::mrYes;
}

// The buttons come back when the facade ends, whichever way.
class BotoesAoFim {
public:
    // The constructor does not disable anything; the code that follows does that. Create the guard
    // before the first habilitaBotoes(false, false), or an exception in between would leave the
    // window locked.
    explicit BotoesAoFim(TF_eDocBase& janela) : janela_(janela) {}
    ~BotoesAoFim() { janela_.habilitaBotoes(true, false); }
    // A copy would enable the buttons at its own end, perhaps while the work is still running.
    BotoesAoFim(const BotoesAoFim&) = delete;
    BotoesAoFim& operator=(const BotoesAoFim&) = delete;

private:
    TF_eDocBase& janela_;
};

} // namespace

// The imported document and the MDF-e leave early to their own roads. For the others the selection
// is checked and the clerk asked before the guard exists, so a refusal or a No does not touch the
// buttons.
void TF_eDocBase::exportarXmlFacade()
{
    // An invoice imported from a document addressed to the company has only
    // the received XML to give, whatever the tabs show.
    if (dfe_) {
        gerenciarDocumentoImportado(QStringLiteral("Exportar"));
        return;
    }
    if (TipoAbaAtiva() == TipoDocumento::MDFe) {
        const BotoesAoFim botoes(*this);
        exportarXmlMDFe();
        return;
    }
    const bool cte = TipoAbaAtiva() == TipoDocumento::CTe;
    if (cte) {
        VerificaCTe(CTeMarcados(*this), ChecagemLista::ExportaXmlCTe, *log_);
    } else {
        const Recusas recusas = VerificaSelecaoLista(*selecionarNFe(), ChecagemLista::ExportaXml);
        if (!recusas.isEmpty())
            ui::Stop(*log_, recusas.join(u'\n'), ui::mtWarning);
    }
    if (!Confirma(*log_, QStringLiteral("Deseja realmente Exportar o XML?")))
        return;
    // ExportaNaPastaEscolhida disables the buttons and never enables them, so this guard must be
    // alive around the call, also for when the clerk cancels the folder.
    const BotoesAoFim botoes(*this);
    ExportaNaPastaEscolhida([&](const QString& pasta) {
        if (cte) {
            ExportaXmlCTe(CTeMarcados(*this), pasta);
        } else if (TabSheetNFSe->TabVisible()) {
            // Both paths keep the service notes at the manager server.
            ClienteManager cliente;
            cliente.Configura(EmpresaAtiva());
            email::GerenciaExportacaoNFSe(IdsDaSelecao(*selecionarNFe()), pasta, cliente, *log_);
        } else {
            ExportaXmlNFe(IdsDaSelecao(*selecionarNFe()), pasta);
        }
    });
}

// Takes what to export as a function, so the choice of folder, the error display and the success
// message are common to its callers. A standard exception from the export is shown here and not
// passed on, so the caller cannot tell failure from success.
void TF_eDocBase::ExportaNaPastaEscolhida(const std::function<void(const QString& pasta)>& exporta)
{
    habilitaBotoes(false, false);
    const std::optional<QString> pasta = ui::SelectFolder(QStringLiteral("Selecione a pasta"));
    // Cancelling leaves before the progress is cleared, so the earlier messages stay on the
    // screen.
    if (!pasta)
        return;
    RichProgresso->Clear();
    try {
        exporta(*pasta);
    } catch (const std::exception& e) {
        log_->Ask({.text = QString::fromUtf8(e.what()), .icon = ui::mtError, .buttons = ui::mbOK, .unattended = ui::mrOk});
        exibirLog(QStringLiteral(" "), ui::LogColor::Red);
        exibirLog(QString::fromUtf8(e.what()), ui::LogColor::Red);
        // Without this return the green success line would follow the red error.
        return;
    }
    exibirLog({}, ui::LogColor::Green);
    exibirLog(QStringLiteral("Xml gerado com Sucesso no caminho: ") + *pasta, ui::LogColor::Green);
}

// The guard comes first here, since each branch may disable the buttons and leave by a different
// way. On the NF-e road the note's e-mail, the bank slips and the load-list hooks are separate
// steps: a No to one question does not cancel the next.
void TF_eDocBase::reenviarEmailFacade()
{
    const BotoesAoFim botoes(*this);
    if (TipoAbaAtiva() == TipoDocumento::MDFe) {
        reenviarEmailMDFe();
        return;
    }
    if (TipoAbaAtiva() == TipoDocumento::CTe) {
        // Read once, so the CT-e that passed the check are exactly the ones resent.
        const std::vector<double> ids = CTeMarcados(*this);
        VerificaCTe(ids, ChecagemLista::ReenviaEmailCTe, *log_);
        if (Confirma(*log_, QStringLiteral("Deseja reenviar o email da CTe?"))) {
            RichProgresso->Clear();
            habilitaBotoes(false, false);
            ReenviaEmailCTe(ids);
        }
        return;
    }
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
    // Both are taken from the selection before any e-mail goes out, so the later steps use the
    // same notes, with the situation each had at the start.
    const nfe::PedidoNFe pedido = PedidoNFe(*selecao);
    const std::vector<email::NotaComBoletos> notasComBoletos = NotasComBoletos(*selecao);
    if (Confirma(*log_, QStringLiteral("Deseja reenviar o email da nota Fiscal eletrônica?"))) {
        RichProgresso->Clear();
        habilitaBotoes(false, false);
        ReenviaEmailNFe(pedido.idsNotas);
    }
    // The parameter is tested first, so a company that does not send slips by e-mail is never
    // asked.
    if (EnviaEmailBoleto(pedido.codigoEmpresa) &&
        Confirma(*log_, QStringLiteral("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?"))) {
        RichProgresso->Clear();
        habilitaBotoes(false, false);
        email::ReenviaBoletos(notasComBoletos,
                              PageControl1->ActivePage() == TabSheetNFe ? payments::boleto::AbaGerenciador::NFe
                                                                        : payments::boleto::AbaGerenciador::Outra,
                              *log_);
    }
    // Depends only on the tab, not on the answers above: after two No answers the hooks still run
    // for the load list. The carrier's e-mail goes before the expedition files.
    if (pedido.aba == nfe::AbaNFe::Romaneio) {
        nfe::ExecutaGancho(nfe::GanchoNFe::EmailTransportadora, pedido, *log_);
        nfe::ExecutaGancho(nfe::GanchoNFe::ArquivoExpedicao, pedido, *log_);
    }
}

// The client lives only for this call, so the pointer passed must not be kept after it returns. It
// is configured for the active company before use.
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

// Shares GerenciaExportacao with the server path; the null client is what tells it that there is
// no manager server to turn to.
void TF_eDoc_Nativo::ExportaXmlNFe(const std::vector<double>& idsNotas, const QString& pasta)
{
    email::GerenciaExportacao(idsNotas, pasta, nullptr, *log_);
}

void TF_eDoc_Nativo::ReenviaEmailNFe(const std::vector<double>& idsNotas)
{
    email::GerenciaReenvioEmails(idsNotas, false, *log_);
}

void TF_eDoc::ExportaXmlCTe(const std::vector<double>& idsCte, const QString& pasta)
{
    ClienteManager cliente;
    cliente.Configura(EmpresaAtiva());
    email::GerenciaExportacaoCTe(idsCte, pasta, &cliente, *log_);
}

// The ids are turned into CT-e records by LeCTeEmail here, since the CT-e resend takes records
// where the NF-e one takes ids.
void TF_eDoc::ReenviaEmailCTe(const std::vector<double>& idsCte)
{
    ClienteManager cliente;
    cliente.Configura(EmpresaAtiva());
    email::GerenciaReenvioEmailsCteServidor(cliente, email::LeCTeEmail(idsCte), *log_);
}

void TF_eDoc_Nativo::ExportaXmlCTe(const std::vector<double>& idsCte, const QString& pasta)
{
    email::GerenciaExportacaoCTe(idsCte, pasta, nullptr, *log_);
}

// Reads the records again from the ids instead of reusing those of the check, so the resend works
// with the data as it is after the clerk's answer.
void TF_eDoc_Nativo::ReenviaEmailCTe(const std::vector<double>& idsCte)
{
    email::GerenciaReenvioEmailsCte(email::LeCTeEmail(idsCte), false, *log_);
}

} // namespace ne::edoc::janelas
