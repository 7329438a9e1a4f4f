#pragma once
// The divergences of an invoice after its validation: the list of the open
// ones (TF_Consulta_Divergencia_Detalhe_Novo), the justification of their
// write-off (TF_Consulta_Divergencia_Baixar), the write-off of the warnings
// of an invoice in 'V' (directly to 'F', or as a request to the approval
// workflow), and the send to analysis ('O') with its undo.
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

#include <optional>

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class DBGrid;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

// "Detalhes Divergências": the invoice's open divergences, read-only.
class TF_Consulta_Divergencia_Detalhe_Novo : public ui::Form {
public:
    explicit TF_Consulta_Divergencia_Detalhe_Novo(QWidget* owner = nullptr);
    data::Query* Q_Compra;
    data::DataSource* DS_Compra;
    ui::DBGrid* grdDivergencias;
    ui::Button* B_Sair;

    // Shows the list modally when the invoice has open divergences.
    void Mostra(double sequencialNotaEntrada);

protected:
    void FormShow() override;
};

// "Informe uma Justificativa...": the write-off's reason, at most 250 characters.
class TF_Consulta_Divergencia_Baixar : public ui::Form {
public:
    explicit TF_Consulta_Divergencia_Baixar(QWidget* owner = nullptr);
    ui::Memo* Memo1;
    ui::Button* B_OK;
    ui::Button* B_Cancela;

    void B_OKClick();
};

// A grid of divergences reads a mandatory one in red; the row the user is
// on stands out.
void PintaDivergenciasObrigatorias(ui::DBGrid& grade);

// The analysis button's caption: an invoice under analysis ('O') is taken
// back from it, any other is sent.
QString LegendaEnvioAnalise(const QString& situacao);

class DivergenciasNota {
public:
    explicit DivergenciasNota(TF_Nota_Entrada_Detalhe_Novo& form) : form_(form) {}

    // b_baixar: the warnings written off with a justification.
    void Baixa();
    // b_EnviarAnalise: to analysis, or back from it when the invoice is there.
    void EnviaAnalise();

private:
    // The user who confirmed with a login, when the company asks for one;
    // empty when it does not. Aborts when the login fails or the user may not.
    QString ConfirmaUsuario();
    void BaixaPeloWorkflow();
    // The justification typed, or none when the user cancelled.
    std::optional<QString> PedeJustificativa();

    TF_Nota_Entrada_Detalhe_Novo& form_;
};

} // namespace ne::entry_invoice
