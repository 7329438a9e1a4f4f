#include "edoc/janelas/cancelamento_nfe_janela.h"

#include "core/module_roads.h"
#include "core/road_registry.h"
#include "forms/edit_protocol.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"

#include <algorithm>

namespace ne::edoc::janelas {
namespace {

ui::Panel* Painel(QWidget* pai, const QString& nome, int topo)
{
    auto* painel = new ui::Panel(pai, nome);
    painel->SetBounds(10, topo, 500, 32);
    return painel;
}

ui::Edit* Campo(ui::Panel* painel, const QString& nome, const QString& rotulo)
{
    (new ui::Label(painel, QStringLiteral("lbl") + nome.mid(3), rotulo))->SetBounds(0, 8, 110, 18);
    auto* edit = new ui::Edit(painel, nome);
    edit->SetBounds(115, 5, 110, 22);
    edit->SetMaxLength(10);
    return edit;
}

double NumeroDe(const ui::Edit* edit)
{
    return edit->Text().trimmed().toDouble();
}

void Aviso(const QString& texto)
{
    ui::MessageDlg(texto, ui::mtWarning, ui::mbOK);
}

const QString kFaltaTransferir = QStringLiteral(
    "Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra serem transferidos para o "
    "Pedido de Destino! Por favor, clique novamente em \"Transferência Expedição");

} // namespace

TF_eDocNFeCancelamento::TF_eDocNFeCancelamento(QWidget* owner, DadosCancelamentoNFe dados)
    : TFilter5(owner, QStringLiteral("F_eDocNFeCancelamento")), dados_(std::move(dados))
{
    SetCaption(QStringLiteral("Cancelamento"));
    SpeedButton1->SetCaption(QStringLiteral("&Sair"));
    (new ui::Label(this, QStringLiteral("LabelJustificativa"), QStringLiteral("Justificativa do Cancelamento")))
        ->SetBounds(10, 76, 300, 18);
    MemoJustificativaCancelamento = new ui::Memo(this, QStringLiteral("MemoJustificativaCancelamento"));
    MemoJustificativaCancelamento->SetBounds(10, 96, 500, 150);

    pnlMotivoCancelamento = Painel(this, QStringLiteral("pnlMotivoCancelamento"), 252);
    (new ui::Label(pnlMotivoCancelamento, QStringLiteral("lblMotivo"), QStringLiteral("Motivo")))
        ->SetBounds(0, 8, 110, 18);
    rdbDesistenciaVenda =
        new ui::RadioButton(pnlMotivoCancelamento, QStringLiteral("rdbDesistenciaVenda"), QStringLiteral("Desistência da Venda"));
    rdbDesistenciaVenda->SetBounds(115, 6, 170, 22);
    rdbDesistenciaVenda->SetChecked(true);
    rdbNovoFaturamento =
        new ui::RadioButton(pnlMotivoCancelamento, QStringLiteral("rdbNovoFaturamento"), QStringLiteral("Novo Faturamento"));
    rdbNovoFaturamento->SetBounds(295, 6, 170, 22);
    rdbDesistenciaVenda->OnClick = [this] { rdbDesistenciaVendaClick(); };
    rdbNovoFaturamento->OnClick = [this] { AjustaTelaMotivo(); };

    pnlRecepcaoFisica = Painel(this, QStringLiteral("pnlRecepcaoFisica"), 286);
    edtRecepcaoFisica = Campo(pnlRecepcaoFisica, QStringLiteral("edtRecepcaoFisica"), QStringLiteral("Recepção Física"));
    edtRecepcaoFisica->OnExit = [this] { edtRecepcaoFisicaExit(); };

    pnlPedidoDestino = Painel(this, QStringLiteral("pnlPedidoDestino"), 320);
    edtPedidoDestino = Campo(pnlPedidoDestino, QStringLiteral("edtPedidoDestino"), QStringLiteral("Pedido Destino"));
    edtPedidoDestino->OnExit = [this] { edtPedidoDestinoExit(); };
    btnTranferenciaExpedicao = new ui::Button(pnlPedidoDestino, QStringLiteral("btnTranferenciaExpedicao"),
                                              QStringLiteral("Transferir Expedição"));
    btnTranferenciaExpedicao->SetBounds(235, 3, 150, 26);
    btnTranferenciaExpedicao->SetHint(QStringLiteral("Transferir Expedição do Pedido Origem para o Pedido Destino"));
    btnTranferenciaExpedicao->OnClick = [this] { btnTranferenciaExpedicaoClick(); };

    pnlRealizouTransferencia = Painel(this, QStringLiteral("pnlRealizouTransferencia"), 354);
    ckbRealizaTransferencia = new ui::CheckBox(pnlRealizouTransferencia, QStringLiteral("ckbRealizaTransferencia"),
                                               QStringLiteral("Realizou Transferência dos Produtos Expedidos"));
    ckbRealizaTransferencia->SetBounds(115, 6, 370, 22);
    // It only shows whether the transfer finished.
    ckbRealizaTransferencia->SetEnabled(false);

    const bool motivo = UmDocumentoComLeitor();
    if (motivo)
        parametros_ = nfe::LeParametrosCancelamento(Documento().codigoEmpresa);
    pnlMotivoCancelamento->SetVisible(motivo);
    pnlRecepcaoFisica->SetVisible(motivo && parametros_.exigeRecepcaoFisica);
    pnlPedidoDestino->SetVisible(motivo);
    resize(520, motivo ? 396 : 260);
    AjustaTelaMotivo();
}

bool TF_eDocNFeCancelamento::UmDocumentoComLeitor() const
{
    return dados_.notaFaturamento &&
           std::count_if(dados_.documentos.begin(), dados_.documentos.end(),
                         [](const nfe::DocumentoCancelamento& d) { return d.itensLeitor; }) == 1;
}

const nfe::DocumentoCancelamento& TF_eDocNFeCancelamento::Documento() const
{
    return *std::find_if(dados_.documentos.begin(), dados_.documentos.end(),
                         [](const nfe::DocumentoCancelamento& d) { return d.itensLeitor; });
}

void TF_eDocNFeCancelamento::AjustaTelaMotivo()
{
    const bool motivo = UmDocumentoComLeitor();
    const bool novo = motivo && rdbNovoFaturamento->Checked();
    if (motivo && novo) {
        edtRecepcaoFisica->SetText({});
    } else if (motivo) {
        edtPedidoDestino->SetText({});
        ckbRealizaTransferencia->SetChecked(false);
    }
    edtRecepcaoFisica->SetEnabled(motivo && !novo && parametros_.exigeRecepcaoFisica);
    edtPedidoDestino->SetEnabled(novo);
    btnTranferenciaExpedicao->SetVisible(novo);
    pnlRealizouTransferencia->SetVisible(novo);
}

void TF_eDocNFeCancelamento::rdbDesistenciaVendaClick()
{
    // The boxes go back to their order before the sale is given up.
    if (!DesfazTransferencia()) {
        rdbNovoFaturamento->SetChecked(true);
        Abort();
    }
    AjustaTelaMotivo();
}

void TF_eDocNFeCancelamento::edtRecepcaoFisicaExit()
{
    const double recepcao = NumeroDe(edtRecepcaoFisica);
    if (!UmDocumentoComLeitor() || recepcao <= 0 || nfe::RecepcaoFisicaEncerrada(Documento(), recepcao))
        return;
    Aviso(QStringLiteral("Não é possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! Por "
                         "favor, verifique!"));
    edtRecepcaoFisica->SetFocus();
    Abort();
}

void TF_eDocNFeCancelamento::edtPedidoDestinoExit()
{
    if (!UmDocumentoComLeitor())
        return;
    double destino = NumeroDe(edtPedidoDestino);
    // A finished transfer was checked when its order was typed.
    if (destino > 0 && !ckbRealizaTransferencia->Checked()) {
        if (const nfe::RecusaPedido recusa = nfe::RecusaPedidoDestino(Documento().codigoEmpresa, destino);
            recusa.Recusado()) {
            Aviso(recusa.mensagem);
            if (recusa.limpa) {
                edtPedidoDestino->SetText({});
                ckbRealizaTransferencia->SetChecked(false);
            }
            Abort();
        }
    }
    if (destino > 0) {
        if (const nfe::RecusaPedido recusa =
                nfe::RecusaPedidoOrigemDestino(pedidoAnterior_, destino, Documento().sequencialPedido);
            recusa.Recusado()) {
            Aviso(recusa.mensagem);
            destino = pedidoAnterior_;
        }
    }
    // Another order now: the boxes sent to the earlier one go back first.
    if (pedidoTransferido_ > 0 && pedidoTransferido_ != destino && !DesfazTransferencia()) {
        edtPedidoDestino->SetText(QString::number(qlonglong(pedidoTransferido_)));
        destino = pedidoTransferido_;
    }
    pedidoAnterior_ = destino;
}

void TF_eDocNFeCancelamento::btnTranferenciaExpedicaoClick()
{
    const double destino = Respostas().sequencialPedidoDestino;
    if (destino <= 0)
        return;
    const bool finalizada =
        core::Road<core::ITransferenciaEtiquetas>::Get().Transfere(Documento().sequencialPedido, destino);
    pedidoTransferido_ = destino;
    pedidoAnterior_ = destino;
    ckbRealizaTransferencia->SetChecked(finalizada);
    if (finalizada)
        ui::MessageDlg(QStringLiteral("Transferência Concluída"), ui::mtInformation, ui::mbOK);
    else
        Aviso(kFaltaTransferir + QStringLiteral("\""));
}

bool TF_eDocNFeCancelamento::DesfazTransferencia()
{
    if (resposta_.confirmado || pedidoTransferido_ <= 0)
        return true;
    if (!core::Road<core::ITransferenciaEtiquetas>::Get().Desfaz(Documento().sequencialPedido, pedidoTransferido_))
        return false;
    pedidoTransferido_ = 0;
    ckbRealizaTransferencia->SetChecked(false);
    return true;
}

nfe::RespostaCancelamentoNFe TF_eDocNFeCancelamento::Respostas() const
{
    nfe::RespostaCancelamentoNFe r;
    const bool novo = UmDocumentoComLeitor() && rdbNovoFaturamento->Checked();
    // Neither a return to stock nor a new invoicing unless asked: the sale
    // was given up.
    r.motivo = novo ? QStringLiteral("N") : QStringLiteral("D");
    if (UmDocumentoComLeitor()) {
        r.idRecepcaoProduto = novo ? 0 : NumeroDe(edtRecepcaoFisica);
        r.sequencialPedidoDestino = novo ? NumeroDe(edtPedidoDestino) : 0;
    }
    return r;
}

bool TF_eDocNFeCancelamento::ConfereMotivo()
{
    if (!UmDocumentoComLeitor())
        return true;
    if (rdbDesistenciaVenda->Checked()) {
        if (!parametros_.exigeRecepcaoFisica)
            return true;
        if (edtRecepcaoFisica->Text().trimmed().isEmpty()) {
            Aviso(QStringLiteral("ATENÇÃO! Para o motivo \"Desistência da Venda\" é obrigatório informar uma Recepção "
                                 "Física encerrada e a mesma se encontra sem preenchimento! Por favor, verifique!"));
            edtRecepcaoFisica->SetFocus();
            return false;
        }
        // OK takes no focus: a reception typed and not left is checked here.
        edtRecepcaoFisicaExit();
        return true;
    }
    if (edtPedidoDestino->Text().trimmed().isEmpty()) {
        Aviso(QStringLiteral("ATENÇÃO! Para o motivo \"Novo Faturamento\" é obrigatório informar uma Pedido de Destino "
                             "e o mesmo se encontra sem preenchimento! Por favor, verifique!"));
        edtPedidoDestino->SetFocus();
        return false;
    }
    if (!ckbRealizaTransferencia->Checked() || pedidoTransferido_ != NumeroDe(edtPedidoDestino)) {
        Aviso(QStringLiteral("ATENÇÃO!\r") + kFaltaTransferir + QStringLiteral("."));
        return false;
    }
    return true;
}

void TF_eDocNFeCancelamento::SpeedButton2Click()
{
    const QString texto = MemoJustificativaCancelamento->Text();
    if (const QString recusa = nfe::RecusaJustificativa(texto); !recusa.isEmpty()) {
        ui::MessageDlg(recusa, ui::mtWarning, ui::mbOK);
        MemoJustificativaCancelamento->SetFocus();
        return;
    }
    if (!ConfereMotivo())
        return;
    resposta_ = Respostas();
    resposta_.confirmado = true;
    resposta_.justificativa = nfe::JustificativaEmUmaLinha(texto);
    TFilter5::SpeedButton2Click();
}

void TF_eDocNFeCancelamento::FormKeyPress(QChar& key)
{
    forms::TeclaEnter(*this, key, {ui::ControlKind::Grid, ui::ControlKind::Memo});
}

void TF_eDocNFeCancelamento::FormCloseQuery(bool& canClose)
{
    canClose = DesfazTransferencia();
}

void TF_eDocNFeCancelamento::SpeedButton1Click()
{
    // Left: the motive and its orders go back, nothing to cancel or reprint.
    resposta_ = Respostas();
    TFilter5::SpeedButton1Click();
}

} // namespace ne::edoc::janelas
