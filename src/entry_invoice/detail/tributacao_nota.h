#pragma once
// The taxes tab of the invoice window: the invoice's tax summary of ICMS,
// IPI, PIS, COFINS and ISS per operation (lines the server generates from
// the items, 'A', and lines the user adds for exempt and other amounts, 'M'),
// "Processar" that regenerates the automatic ones, and the other taxes and
// withholdings entered by hand with their checks.
#include <QString>

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class DBGrid;
class Panel;
class SpeedButton;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;
class TF_Nota_Entrada_Detalhe_Tributacao_Novo;
class TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo;

class TributacaoNota {
public:
    explicit TributacaoNota(TF_Nota_Entrada_Detalhe_Novo& form);

    data::Query* Q_Grid_Tributacao;
    data::DataSource* ds_grid_tributacao;
    data::Query* Q_Outra_Tributacao;
    data::DataSource* DS_Outra_Tributacao;
    ui::DBGrid* view_Tributacao;
    ui::DBGrid* view_OutrosImpostos;
    ui::Panel* Panel13;
    ui::SpeedButton* b_adiciona_tributacao;
    ui::SpeedButton* b_exclui_tributacao;
    ui::SpeedButton* b_add_tributacao;
    TF_Nota_Entrada_Detalhe_Tributacao_Novo* F_Nota_Entrada_Detalhe_Tributacao_Novo;
    TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo* F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo;

    // "Processar": the automatic lines are replaced by the server's from the
    // items; the lines entered by hand stay. Removal and generation are one
    // unit: a failed generation leaves the old lines.
    void b_gera_tributacaoClick();
    void b_adiciona_tributacaoClick();
    void b_exclui_tributacaoClick();
    void b_add_tributacaoClick();
    void b_modifica_tributacaoClick();
    void b_del_tributacaoClick();
    // The server's generation of the automatic lines, inside the caller's
    // unit of work.
    void GeraTributacao();
    // Both lists read again for the invoice.
    void Reabre();
    // Only the tax lines read again (the other taxes stay as they are).
    void ReabreLinhas();
    // Delete of the tax summary follows the line's origin while the items
    // tab is shown; without the items tab the summary is the user's.
    void AtualizaBotoes();

private:
    void CriaConsultas();
    void MontaGrades();
    void ChecaOutraTributacao();

    TF_Nota_Entrada_Detalhe_Novo& form_;
};

} // namespace ne::entry_invoice
