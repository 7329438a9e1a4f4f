#include "payables/gerar_parcelas.h"

#include "payables/consulta_pagar.h"
#include "payables/gerador_parcelas.h"

#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

namespace ne::payables {
namespace {

enum { kDataFixa, kDiaFixo, kProjecaoDias };

[[noreturn]] void Recusa(const QString& mensagem, ui::Control* foco, ui::MsgDlgType tipo = ui::mtError)
{
    ui::MessageDlg(mensagem, tipo, ui::mbOK);
    if (foco && foco->CanFocus())
        foco->SetFocus();
    Abort();
}

} // namespace

TF_GerarParcelasContasPagar::TF_GerarParcelasContasPagar(QWidget* owner)
    : TF_Single_Form(owner, QStringLiteral("F_GerarParcelasContasPagar"))
{
    SetCaption(QStringLiteral("Gerar Parcelas Contas Pagar"));
    SetClientSize(420, 300);
    auto* p = new ui::Panel(this, QStringLiteral("Panel1"));
    p->SetAlign(ui::Align::Client);

    (new ui::Label(p, QStringLiteral("Label1"), QStringLiteral("Parcelas")))->SetBounds(8, 8, 80, 16);
    Edit1 = new ui::Edit(p, QStringLiteral("Edit1"));
    Edit1->SetBounds(8, 24, 60, 22);
    (new ui::Label(p, QStringLiteral("Label4"), QStringLiteral("Valor Parcela")))->SetBounds(90, 8, 100, 16);
    Label7 = new ui::Label(p, QStringLiteral("Label7"));
    Label7->SetBounds(90, 26, 120, 16);

    AdrockRadioGroup1 = new ui::RadioGroup(p, QStringLiteral("AdrockRadioGroup1"), QStringLiteral("Prazo"),
                                           {QStringLiteral("Data Fixa"), QStringLiteral("Dia Fixo"),
                                            QStringLiteral("Projeção Dias")});
    AdrockRadioGroup1->SetBounds(8, 54, 140, 90);
    cxDateEdit1 = new ui::DateEdit(p, QStringLiteral("cxDateEdit1"));
    cxDateEdit1->SetBounds(160, 60, 110, 22);
    edtDiaFixo = new ui::Edit(p, QStringLiteral("edtDiaFixo"));
    edtDiaFixo->SetBounds(160, 90, 40, 22);
    Edit2 = new ui::Edit(p, QStringLiteral("Edit2"));
    Edit2->SetBounds(160, 120, 50, 22);

    cxRadioGroup1 = new ui::RadioGroup(p, QStringLiteral("cxRadioGroup1"), QStringLiteral("Origem"),
                                       {QStringLiteral("Manter  Origem"), QStringLiteral("Previsão")});
    cxRadioGroup1->SetBounds(8, 150, 140, 66);
    Panel2 = new ui::Panel(p, QStringLiteral("Panel2"));
    Panel2->SetBounds(160, 150, 250, 66);
    (new ui::Label(Panel2, QStringLiteral("Label5"), QStringLiteral("Local")))->SetBounds(4, 4, 60, 16);
    EditEmpresaLocal = new ui::Edit(Panel2, QStringLiteral("EditEmpresaLocal"));
    EditEmpresaLocal->SetBounds(4, 20, 50, 22);
    (new ui::Label(Panel2, QStringLiteral("Label6"), QStringLiteral("Emissão")))->SetBounds(70, 4, 60, 16);
    cxDateEdit2 = new ui::DateEdit(Panel2, QStringLiteral("cxDateEdit2"));
    cxDateEdit2->SetBounds(70, 20, 110, 22);

    B_OK = new ui::Button(p, QStringLiteral("B_OK"), QStringLiteral("&OK"), QStringLiteral("Grava e fecha a tela"));
    B_OK->SetBounds(8, 230, 90, 28);

    AdrockRadioGroup1->OnClick = [this] { MostraModo(); };
    cxRadioGroup1->OnClick = [this] { Panel2->SetVisible(cxRadioGroup1->ItemIndex() == 1); };
    Edit1->OnExit = [this] {
        if (Edit1->Text().trimmed().isEmpty())
            Recusa(QStringLiteral("Digite a quantidade de parcelas !"), Edit1);
    };
    B_OK->OnClick = [this] { B_OKClick(); };
}

void TF_GerarParcelasContasPagar::Prepara(double sequencial, const QString& valor, const QDate& vencimento)
{
    sequencialTituloPagar = sequencial;
    Edit1->SetText(QStringLiteral("1"));
    Edit2->SetText(QStringLiteral("30"));
    edtDiaFixo->SetText({});
    Label7->SetCaption(valor);
    cxDateEdit1->SetDate(vencimento);
    AdrockRadioGroup1->SetItemIndex(kProjecaoDias);
    MostraModo();
}

void TF_GerarParcelasContasPagar::FormShow()
{
    TF_Single_Form::FormShow();
    v_new_sequencial = 0;
    cxRadioGroup1->SetItemIndex(0);
    Panel2->SetVisible(false);
}

void TF_GerarParcelasContasPagar::MostraModo()
{
    const int modo = AdrockRadioGroup1->ItemIndex();
    cxDateEdit1->SetVisible(modo == kDataFixa);
    edtDiaFixo->SetVisible(modo == kDiaFixo);
    Edit2->SetVisible(modo == kProjecaoDias);
}

void TF_GerarParcelasContasPagar::B_OKClick()
{
    if (ui::MessageDlg(QStringLiteral("Confirma a criação das parcelas?"), ui::mtInformation, ui::mbYesNo) != ui::mrYes) {
        Edit1->SetFocus();
        return;
    }
    PedidoParcelas pedido;
    const std::optional<int> quantidade = LeQuantidade(Edit1->Text());
    if (!quantidade)
        Recusa(QStringLiteral("Digite a quantidade de parcelas ! Informe um número inteiro de 1 a 999."), Edit1);
    pedido.quantidade = *quantidade;
    pedido.modo = AdrockRadioGroup1->ItemIndex() == kDataFixa  ? ModoPrazo::DataFixa
                  : AdrockRadioGroup1->ItemIndex() == kDiaFixo ? ModoPrazo::DiaFixo
                                                                : ModoPrazo::ProjecaoDias;
    pedido.base = cxDateEdit1->Date();
    if (pedido.modo == ModoPrazo::ProjecaoDias) {
        const std::optional<int> dias = LeQuantidade(Edit2->Text());
        if (!dias)
            Recusa(QStringLiteral("Informe os dias entre as parcelas: um número inteiro de 1 a 999."), Edit2);
        pedido.dias = *dias;
    }
    if (pedido.modo == ModoPrazo::DiaFixo && !edtDiaFixo->Text().trimmed().isEmpty()) {
        const std::optional<int> dia = LeQuantidade(edtDiaFixo->Text());
        if (!dia || *dia > 31)
            Recusa(QStringLiteral("Informe o dia do vencimento: um número inteiro de 1 a 31."), edtDiaFixo);
        pedido.diaFixo = dia;
    }
    if (cxRadioGroup1->ItemIndex() == 1) {
        pedido.previsao = true;
        const std::optional<int> empresa = LeQuantidade(EditEmpresaLocal->Text());
        if (empresa)
            pedido.empresaLocal = empresa;
        pedido.emissao = cxDateEdit2->Date();
    }
    if (VerificaRateio)
        VerificaRateio();
    try {
        const std::vector<double> chaves = GeraParcelas(sequencialTituloPagar, pedido);
        v_new_sequencial = chaves.empty() ? 0 : chaves.back();
    } catch (const ERecusaTitulo& recusa) {
        v_new_sequencial = 0;
        Recusa(recusa.Mensagem(), Edit1, recusa.Aviso() ? ui::mtWarning : ui::mtError);
    } catch (...) {
        v_new_sequencial = 0;
        throw;
    }
    ui::MessageDlg(QStringLiteral("Parcelas geradas com sucesso !"), ui::mtInformation, ui::mbOK);
    Edit1->SetFocus();
}

} // namespace ne::payables
