#pragma once
// "Exportar XML": the incoming invoices of the company and entry period whose
// electronic document is stored, ticked and written out as files into the
// base folder of the company's fiscal book parameters.
#include "forms/single_forms.h"

#include "platform/ui/controls.h"

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class DBGrid;
class DBLookupComboBox;
}

#include <QColor>
#include <QHash>

namespace ne::entry_invoice {

class TF_Nota_Entrada_ExportarXml : public ui::Form {
public:
    // `codigoEmpresa`: the workbench's company, 0 for "<Todas>".
    TF_Nota_Entrada_ExportarXml(QWidget* owner, double codigoEmpresa, const QDate& dia);

    data::Query* Q_Empresa;
    data::DataSource* DS_Empresa;
    ui::DBLookupComboBox* Combo_Empresa;
    data::Query* Q_Nota_Entrada;
    data::DataSource* DS_Nota_Entrada;
    ui::Label* lbCaminho;
    ui::DateEdit* DataInicialEd;
    ui::DateEdit* DataFinalEd;
    ui::DBGrid* grd_NotasEntrada;
    ui::Button* B_Grava;
    ui::Button* B_Sair;

    // Reloads the companies, goes back to the workbench's company and
    // reloads the list for the period; every row starts unticked.
    void AtualizaDados();
    // The company picked: its base folder, and its list for the same period.
    void Combo_EmpresaCloseUp();
    void MarcarTodos(int valor);  // -1 inverts
    int QtdeSelecionadas();
    void B_GravaClick();
    // The colour of an invoice state ('A', 'V', 'D', 'C', 'R', 'F'): its
    // legend label and the rows in that state take it.
    void DefineCorSituacao(const QString& situacao, const QColor& cor);

private:
    // The window's parts, top to bottom: the buttons, period, path and
    // company; the select buttons and the states' legend; the invoices' list.
    void MontaTopo(const QDate& dia);
    void MontaRodape();
    void MontaGrade();
    void MostraEmpresa();
    void AbreNotas();

    QHash<QString, QColor> coresSituacao_;
    QHash<QString, ui::Label*> legenda_;
    double codigoEmpresaBancada_;
    bool recarregandoEmpresas_ = false;
    QString caminhoBase_;
    QString cnpj_;
};

} // namespace ne::entry_invoice
