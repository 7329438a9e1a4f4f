#pragma once
// TF_Rel_Expedicao ("Romaneio para Carregamento"): the loading report the
// dispatch floor works from. The clerk searches the load lists of a company
// and period (unsealed, sealed or both), selects some and previews or prints
// the loading report: per load list, loading place, packing type and order,
// the products to load, with product summaries and, for companies of one
// country, the slaughter batches. More than one load list adds the product
// summary of them all. The e-document manager drives the same form without
// showing it for the load lists of the NF-e the user selected.
#include "forms/print_form.h"
#include "platform/report/text_print.h"

#include <QDate>
#include <QString>

#include <memory>
#include <vector>

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::report {
class DataSetRows;
class Report;
}
namespace ne::ui {
class CheckBox;
class DateEdit;
class DBGrid;
class DBLookupComboBox;
class SpeedButton;
}

namespace ne::printing {

class TF_Rel_Expedicao : public forms::TF_Print_Form {
public:
    explicit TF_Rel_Expedicao(QWidget* owner = nullptr);
    ~TF_Rel_Expedicao() override;

    QString sql_original;
    QString TextoSQL;
    QString clausula_in;
    int habilitaPEPS = 0;
    int pedidoExpedido = 0;

    data::Query* Q_Empresa;
    data::DataSource* DS_Empresa;
    data::Query* Q_Romaneio;
    data::DataSource* DS_Romaneio;
    data::Query* Q_Relatorio;
    data::Query* Q_ResumoLocalEmbarque;
    data::Query* Q_ResumoDataProducao;
    data::Query* Q_ResumoAbate;

    ui::DBLookupComboBox* combo_empresas;
    ui::DateEdit* AdrockDateTimeEdit1;
    ui::DateEdit* AdrockDateTimeEdit2;
    ui::CheckBox* CheckBox1;  // Não Expedidos
    ui::CheckBox* CheckBox2;  // Expedidos
    ui::Button* b_executa;
    ui::DBGrid* DBGrid1;
    ui::CheckBox* cbxResumoLinha;
    ui::CheckBox* chkOrdenarResumo;
    ui::CheckBox* chkPreferenciasLinha;
    ui::CheckBox* CHK_ImprimirPorPedido;
    ui::Button* b_seleciona;
    ui::SpeedButton* SpeedButton1;  // &Matricial
    // The form's own dot-matrix engine: the print manager on, no preview.
    report::TextPrintEngine RDprint1;

    report::Report& Relatorio() { return *relatorio_; }

    // `sender` null: the e-document manager's call.
    void carregaFShow(QObject* sender);
    // `empresa` -1: company and dates from the controls.
    void executaPesquisa(QObject* sender, int empresa, const QString& dataInicial, const QString& dataFinal);
    void b_executaClick(QObject* sender);
    void combo_empresasClick();
    void b_selecionaClick();
    void B_ImprimeClick(QObject* sender);
    // The selected load lists on the dot-matrix printer.
    void SpeedButton1Click();
    // The load-list numbers selected in the grid, in grid order.
    std::vector<int> Selecionados() const;

protected:
    void FormShow() override;

private:
    // The selection (in grid order), else the message and the silent stop;
    // the IN list with key 0 and clausula_in emptied.
    std::vector<int> ExigeSelecao();
    // The item query with the report's order; opened, else the message and
    // the silent stop.
    void PreparaItens();
    void AbreItens();
    void MontaRelatorio();
    // Fills clausula_in and the IN list with key 0 from the selection.
    void ColetaSelecionados();
    void ImprimeResumo(bool visualiza);

    std::unique_ptr<report::Report> relatorio_;
    std::unique_ptr<report::DataSetRows> linhas_;
    std::unique_ptr<report::DataSetRows> linhasLocal_;
    std::unique_ptr<report::DataSetRows> linhasDataProducao_;
    std::unique_ptr<report::DataSetRows> linhasAbate_;
};

extern TF_Rel_Expedicao* F_Rel_Expedicao;

// The stock procedure that sets the cold store aside for the company's load
// lists of the period, before the loading report and its summaries read it.
void CalculaEstoqueEmbarque(int empresa, const QDate& inicial, const QDate& final);

} // namespace ne::printing
