#pragma once
// The closings an invoice of a commission category pays: an agent's sales
// commission, or an entity's purchase commission or purchase freight; and
// the instalment of an expense contract, whose payable the invoice takes
// over. Each field has its search (F3) and an exit that checks the closing
// or instalment belongs to the invoice's supplier and to no other invoice.
// The closing checks warn, clear the field and give the focus back; they
// never stop the user.
#include <QObject>

namespace ne::ui {
class DBEdit;
class SpeedButton;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class ComissaoNota : public QObject {
public:
    explicit ComissaoNota(TF_Nota_Entrada_Detalhe_Novo& form);

    ui::DBEdit* DBContaCorrente;
    ui::SpeedButton* SbtContaCorrente;
    ui::DBEdit* DBE_ComissaoEntidade;
    ui::SpeedButton* b_comissaoentidade;

    void SbtContaCorrenteClick();
    void DBContaCorrenteExit();
    void b_comissaoentidadeClick();
    void DBE_ComissaoEntidadeExit();
    // The supplier's contracts that still have open payables no other
    // invoice took, and the check of the one typed.
    void btnContratoClick();
    void edtContratoExit();
    // The contract's open instalments, latest due date first.
    void btnParcelaClick();
    // The contract's instalment: its number, value and due date.
    void edtParcelaExit();
    void edtDataVencimentoExit();
    // The payable buttons of an expense contract's invoice follow its instalment.
    void controlaBotoesTitulosPagar();

private:
    bool SemFornecedor();
    // Contract, its description, the instalment's number, value and due date.
    void LimpaContrato();
    TF_Nota_Entrada_Detalhe_Novo& f_;
};

} // namespace ne::entry_invoice
