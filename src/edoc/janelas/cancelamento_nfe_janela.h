#pragma once
// The cancellation dialog of the NF-e tabs: the clerk types why the notes
// are cancelled; OK hands the answer to the road, "Sair" hands a left
// dialog. The justification goes to SEFAZ on one line, 15 to 255
// characters; a refusal keeps the dialog open with the typed text.
//
// A note invoiced from a load list whose order was shipped with the reader
// also asks the commercial motive: "Desistência da Venda" takes the goods
// back through a closed physical reception (when the company demands one),
// "Novo Faturamento" invoices them again on a destination order, to which
// the shipped boxes are transferred here; leaving the dialog undoes that
// transfer. Several such notes are answered one per row of a grid.
#include "edoc/nfe/cancelamento_nfe.h"
#include "edoc/nfe/cancelamento_nfe_expedicao.h"
#include "forms/single_forms.h"
#include "platform/ui/controls.h"

#include <map>
#include <vector>

namespace ne::data {
class DataSource;
class MemTable;
}
namespace ne::ui {
class DBGrid;
}

namespace ne::edoc::janelas {

// What the dialog is opened with.
struct DadosCancelamentoNFe {
    std::vector<nfe::DocumentoCancelamento> documentos;
    bool notaFaturamento = false;  // the manager's load-list tab is shown
};

class TF_eDocNFeCancelamento : public forms::TFilter5 {
public:
    explicit TF_eDocNFeCancelamento(QWidget* owner = nullptr, DadosCancelamentoNFe dados = {});
    ui::Memo* MemoJustificativaCancelamento;
    ui::Panel *pnlMotivoCancelamento, *pnlRecepcaoFisica, *pnlPedidoDestino, *pnlRealizouTransferencia;
    ui::RadioButton *rdbDesistenciaVenda, *rdbNovoFaturamento;
    ui::Edit *edtRecepcaoFisica, *edtPedidoDestino;
    ui::Button *spBtnPesquisaRecepFisica, *spBtnPesquisaPedidoDestino;
    ui::Button* btnTranferenciaExpedicao;
    ui::CheckBox* ckbRealizaTransferencia;
    // Several notes with the reader: one row each.
    ui::GroupBox* pnlDocumentosItensLeitor;
    data::MemTable* T_DocumentosComLeitor;
    data::DataSource* dtsDocumentosComLeitor;
    // Each row has its buttons: "..." beside its reception and destination
    // (or F3 in them) searches, "Transferir" moves its boxes; a click or
    // Space presses them. Enter in a row's reception or destination checks
    // it and goes down a row.
    ui::DBGrid* cxGrid2Level1NotasFat;

    // What the dialog answered; `confirmado` false until OK passed.
    const nfe::RespostaCancelamentoNFe& Resposta() const { return resposta_; }

    void SpeedButton2Click() override;
    void SpeedButton1Click() override;

protected:
    // Enter breaks the justification's line instead of moving on.
    void FormKeyPress(QChar& key) override;
    // Leaving by any way undoes a transfer not confirmed; a refused undo
    // keeps the dialog open.
    void FormCloseQuery(bool& canClose) override;

private:
    // One note shipped with the reader: the motive and its order or
    // reception are asked. Several are not asked here.
    bool UmDocumentoComLeitor() const;
    bool VariosDocumentosComLeitor() const;
    int DocumentosComLeitor() const;
    // The (first) note shipped with the reader, and the note of an id.
    const nfe::DocumentoCancelamento& Documento() const;
    const nfe::DocumentoCancelamento& DocumentoDe(double idNota) const;
    void CriaGrade();
    // The grid's row as typed; a field of its current row; whether the
    // row's boxes all went to its destination order.
    void PostaGrade();
    double NaLinha(const char16_t* campo) const;
    void MarcaTransferencia(bool finalizada);
    // The boxes of the grid's current note to its destination order.
    void TransfereLinha();
    // The keys of the grid's cells, and what Enter checks in them.
    void GradeKeyDown(int& key);
    void ConfereRecepcaoDaLinha();
    void ConferePedidoDaLinha();
    // The refusals of a destination order for a note whose boxes went to
    // `transferido` (0 none): a message and an abort, the cell cleared when
    // the order can take no boxes at all.
    void RecusaPedidoDaLinha(const nfe::DocumentoCancelamento& documento, double transferido, double destino);
    // The reception or destination search (by its field) written into the
    // current row.
    void PesquisaNaLinha(const QString& campo);
    // The row's button of a grid column pressed; false: no button there.
    bool BotaoDaLinha(const QString& coluna);
    // The grid's checks on OK; false after the message.
    bool ConfereGrade();
    void AjustaTelaMotivo();
    void edtRecepcaoFisicaExit();
    void edtPedidoDestinoExit();
    // The closed receptions of the note, and the company's approved orders
    // with a load list and no box shipped yet, to pick from (F3).
    void spBtnPesquisaRecepFisicaClick();
    void spBtnPesquisaPedidoDestinoClick();
    void btnTranferenciaExpedicaoClick();
    void rdbDesistenciaVendaClick();
    // The shipped boxes given back to the origin order; false (after the
    // transfer's own message) when some must stay.
    bool DesfazTransferencia();
    // The motive, reception and destination as the edits hold them.
    nfe::RespostaCancelamentoNFe Respostas() const;
    // The confirmation's checks of the motive's order or reception.
    bool ConfereMotivo();

    DadosCancelamentoNFe dados_;
    nfe::ParametrosCancelamento parametros_;
    nfe::RespostaCancelamentoNFe resposta_;
    // The destination order the boxes were transferred to (0 none), and the
    // destination accepted when its edit was last left.
    double pedidoTransferido_ = 0;
    double pedidoAnterior_ = 0;
    // The grid's notes whose boxes went to a destination order, by note id.
    std::map<double, double> transferidos_;
};

} // namespace ne::edoc::janelas
