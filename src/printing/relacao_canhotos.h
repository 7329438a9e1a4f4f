#pragma once
// TF_RRelacaoCanhotoMotorista ("Relação de Canhotos Motorista"): the list
// that goes with the driver of a load list, one block per outgoing NF-e with
// the receipt stub the customer signs (the access key as a bar code). The
// e-document manager runs it headless for the notes it selected (pending
// stubs only); as a window the clerk picks company, load list, collection
// species, period and whether only pending stubs are listed.
#include "forms/print_form5.h"

#include <QDate>

#include <memory>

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
class DBLookupComboBox;
class Label;
class TNumEdit;
}

namespace ne::printing {

class TF_RRelacaoCanhotoMotorista : public forms::TF_Print_Form5 {
public:
    explicit TF_RRelacaoCanhotoMotorista(QWidget* owner = nullptr);
    ~TF_RRelacaoCanhotoMotorista() override;

    data::Query* Q_Empresa;
    data::DataSource* DS_Empresa;
    data::Query* Q_Relatorio;
    ui::DBLookupComboBox* cmbEmpresa;
    ui::TNumEdit* edtRomaneio;
    ui::Button* btnRomaneio;
    ui::Label* txtRomaneio;
    ui::TNumEdit* edtEspecie;
    ui::Button* btnEspecie;
    ui::Label* txtExpecie;
    ui::DateEdit* edtDataInicial;
    ui::DateEdit* edtDataFinal;
    ui::CheckBox* ckbCanhosPendentes;

    // The report, built with the form.
    report::Report& Relatorio() { return *relatorio_; }

    void carregaFShow();
    // `tela` 1: the manager's call (pending stubs of the given company, load
    // list and dates, to the screen device); 0: the window's filters, on the
    // printer when `sender` is B_Imprime.
    void VisualizaImprimeCanhoto(int tela, QObject* sender, int empresa, int romaneio, const QString& dataInicial,
                                 const QString& dataFinal);
    void B_VisualizaClick(QObject* sender);
    void btnRomaneioClick();
    void btnEspecieClick();
    void edtRomaneioExit();
    void edtEspecieExit();

protected:
    void FormShow() override;

private:
    void MontaRelatorio();
    // Opens Q_Relatorio with the filters; the header texts follow them.
    void AbreRelatorio(int empresa, int romaneio, int especie, bool pendentes, const QDate& inicial,
                       const QDate& final);

    std::unique_ptr<report::Report> relatorio_;
    std::unique_ptr<report::DataSetRows> linhas_;
    bool pendentes_ = true;
};

} // namespace ne::printing
