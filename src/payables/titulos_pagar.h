#pragma once
// TF_Titulo_Pagar ("Títulos a Pagar"): the payables list. A company box,
// the search by one field, the state boxes (open, settled, overdue, sent to
// the bank without an answer) over the payable record, which the payable's
// edit window edits in place. The invoice's due-date buttons create one for
// each operation and work through its record without showing it; its own
// buttons add, change and delete payables, print the listing, the payment
// receipts and the cheque request of the chosen payables.
#include "payables/lista_titulos_pagar.h"

#include "forms/entry_grid.h"

#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"

#include <memory>
#include <vector>

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class DBGrid;
}

namespace ne::payables {

class TituloPagar;
class TF_Titulo_Pagar_Detalhe;

class TF_Titulo_Pagar : public forms::TF_EntryGrid2 {
public:
    explicit TF_Titulo_Pagar(QWidget* owner = nullptr);
    ~TF_Titulo_Pagar() override;

    TituloPagar* Titulo;
    data::Query* Q_TituloPagar;
    data::Query* Q_Empresa;
    data::DataSource* DS_Empresa;
    // The one edit window of the list's payables.
    std::unique_ptr<TF_Titulo_Pagar_Detalhe> F_Titulo_Pagar_Detalhe;

    ui::Button* B_Recibo;
    ui::Button* b_solicitacao;
    ui::DBLookupComboBox* Combo_Empresa;
    ui::ComboBox* ComboBox1;   // field
    ui::ComboBox* ComboBox2;   // operator
    ui::RadioButton* RadioMaiuscula;
    ui::RadioButton* RadioMinuscula;
    ui::RadioButton* RadioIdentico;
    ui::Edit* Word_Search;
    ui::Button* B_Pesquisa;
    ui::CheckBox* CheckBox1;   // Abertos
    ui::CheckBox* CheckBox2;   // Liquidados
    ui::CheckBox* CheckBox3;   // Vencidos
    ui::CheckBox* CheckBox4;   // PagFor
    ui::DBGrid* DBGrid1;

    // The design statement of the list, kept at creation.
    QString sql_titulo_pagar;
    // Opens the list on one payable, whatever its state (the invoice's
    // buttons); empty when the user's filters hide it.
    void AbreTitulo(double sequencialTituloPagar);

    void B_PesquisaClick();
    void Combo_EmpresaCloseUp();
    void ComboBox1Change();
    void B_NovoClick();
    void B_AlteraClick() override;
    void B_ExcluiClick() override;
    void B_PrintClick() override;
    void B_ReciboClick();
    void b_solicitacaoClick();

    // The keys of the chosen payables, in list order; the current one when
    // none is chosen.
    std::vector<double> Selecionados() const;
    // Whether the current payable is among the chosen ones.
    bool AtualSelecionado() const;
    // Where the receipts and the cheque request go: the preview window
    // (empty) or a PDF file (tests and the host's print command).
    QString ArquivoPdf;

protected:
    void FormShow() override;
    void FormKeyDown(int& key, Qt::KeyboardModifiers modifiers) override;

private:
    void CriaDados();
    void CriaJanelaDetalhe();
    void CriaBotoes();
    void CriaPesquisa();
    void CriaGrade();
    FiltroTitulos Filtro() const;
    void AbreLista(const FiltroTitulos& filtro);
    // The audit text of the current payable.
    QString DescricaoTitulo(const QString& rotuloChave) const;
};

} // namespace ne::payables
