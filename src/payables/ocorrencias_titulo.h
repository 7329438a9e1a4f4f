#pragma once
// The occurrences of a payable: dated instructions or events of a type from
// the server's catalogue, with a complement and a remark. The tab lists
// them and adds or deletes one (never changes one); the dialog takes a new
// one. Types configured to change the payable are applied by the server, so
// the payable is read again after every add and delete, and those types go
// last in, first out.
#include "forms/detail_grid.h"
#include "forms/single_forms.h"

#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"

#include <functional>

namespace ne::data {
class DataSource;
class Query;
class UpdateSql;
}
namespace ne::ui {
class DBGrid;
class TabSheet;
}

namespace ne::payables {

class TF_Titulo_Pagar_Detalhe;

// "Detalhes Ocorrências": one new occurrence of the payable.
class TF_Titulo_Pagar_Detalhe_Ocorrencia : public forms::TF_DetailGrid2 {
public:
    // `titulo`: the payable the complement is taken from.
    TF_Titulo_Pagar_Detalhe_Ocorrencia(QWidget* owner, data::DataSource* historico, data::Query* titulo);

    ui::DBDateEdit* DBDateEdit1;
    ui::DBEdit* DBEdit1;         // ID_OCORRENCIA_PAGAR
    ui::Button* b_ocorrencia;
    ui::DBText* DBTextDescricao;
    ui::MaskEdit* edtComplemento;  // copied into COMPLEMENTO as typed
    ui::DBMemo* DBMemo1;         // OBSERVACAO

    void b_ocorrenciaClick();
    // Checks the type and prepares the complement it asks for.
    void DBEdit1Exit();

protected:
    void FormShow() override;

private:
    data::DataSource* historico_;
    data::Query* titulo_;
};

// "Observação": the remark of one occurrence, to read.
class TF_Titulo_Pagar_Ocorrencia : public forms::TF_Single_Form5 {
public:
    explicit TF_Titulo_Pagar_Ocorrencia(QWidget* owner);
    ui::Memo* mObservacao;
};

// The "Ocorrências" tab of the payable's window.
class AbaOcorrencias : public QObject {
public:
    AbaOcorrencias(ui::TabSheet* aba, TF_Titulo_Pagar_Detalhe& janela);

    data::Query* Q_HistoricoOcorrencia;
    data::UpdateSql* Upd_HistoricoOcorrencia;
    data::DataSource* DS_HistoricoOcorrencia;
    ui::DBGrid* DBGrid4;
    ui::Button* b_add_ocorrencia;
    ui::Button* b_del_ocorrencia;
    TF_Titulo_Pagar_Detalhe_Ocorrencia* Dialogo;
    // After each occurrence is stored (the list keeps its audit text there).
    std::function<void()> AposGravarOcorrencia;

    // The payable's occurrences again.
    void Abre();
    void b_add_ocorrenciaClick();
    void b_del_ocorrenciaClick();
    void Habilita(bool habilitado);
    // A click on the grid's description shows the row's remark.
    void DBGrid4CellClick(const QString& campo);

private:
    void Padroes();
    void VerificaAntesDeGravar();
    void VerificaAntesDeExcluir();
    // The payable as the server has it now, in edit state, without writing it.
    void RecarregaTitulo();
    // The payable is stored before an occurrence refers to it.
    void GravaTitulo(bool tambemLiquidado);
    TF_Titulo_Pagar_Detalhe& janela_;
};

// "Operação não permitida! Usuário: "<user>", não tem permissão ..." when the
// user may not use the occurrence type; empty when the user may.
QString RecusaPermissaoOcorrencia(const QVariant& idOcorrencia);

} // namespace ne::payables
