#pragma once
// The tab "Patrimônio" of the item form, for categories that control fixed
// assets: the asset data the item carries (first code, description,
// category, depreciation, cost object, location), the assets the item's save
// creates or keeps up to date, where the assets stand, and the CIAP credit of
// the asset's ICMS split into its parcels (48 as a rule).
//
// The assets follow the item in the item's own save transaction; an item
// saved again updates every one of its assets in place, keeping their keys
// and codes.
#include "platform/util/decimal.h"

#include <QObject>
#include <QString>

#include <functional>

namespace ne::data {
class DataSource;
class Query;
class UpdateSql;
}
namespace ne::ui {
class Button;
class ComboBox;
class DBCheckBox;
class DBEdit;
class DBGrid;
class Edit;
class Label;
class SpeedButton;
class TabSheet;
}
namespace ne::forms {
class TF_DetailGrid2;
}

namespace ne::entry_invoice {

// Deletes the CIAP parcels of an item inside the caller's transaction (an
// item being deleted, a credit switched off); it commits nothing.
void excluirCiapItem(double sequencialItemEntrada);

class PatrimonioItem : public QObject {
public:
    // `gravaItem` saves the item row and puts it back into edit.
    PatrimonioItem(ui::TabSheet* aba, forms::TF_DetailGrid2& form, data::DataSource* dsItem, data::Query& nota,
                   std::function<void()> gravaItem);

    ui::DBEdit* DBEdit34;        // CODIGO_BEM_INICIAL
    ui::DBEdit* DBEdit21;        // DESCRICAO_BEM
    ui::DBEdit* DBEdit22;        // ID_CATEGORIA_BEM
    ui::Label* DBText7;          // category name
    ui::DBEdit* DBEdit31;        // TAXA_DEPRECIACAO_BEM
    ui::DBEdit* DBEdit27;        // VIDA_UTIL_BEM
    ui::DBEdit* DBEdit30;        // VALOR_BASE_DEPRECIACAO_BEM
    ui::DBEdit* DBEdit23;        // CODIGO_OBJETO_CUSTO_BEM
    ui::DBEdit* DBEdit28;        // ID_LOCAL_BEM
    ui::DBEdit* DBEdit25;        // CODIGO_MARCA_BEM
    ui::DBEdit* DBEdit24;        // CODIGO_MODELO_BEM
    ui::DBEdit* DBEdit33;        // RESPONSAVEL_BEM
    ui::DBEdit* DBEdit35;        // CODIGO_AGREGADO
    // the names beside the codes
    ui::Label *DBText8, *DBText9, *DBText10, *DBText11, *DBText12;
    // the searches: category, brand, model, cost object, location,
    // responsible person, asset aggregated to
    ui::SpeedButton *SpeedButton3, *B_Marca, *SpeedButton4, *SpeedButton7, *SpeedButton5, *SpeedButton6,
        *SpeedButton9;
    ui::DBCheckBox* cbGerarCIAP;
    ui::DBEdit* DBValorCredito;  // VALOR_BASE_CIAP_BEM
    ui::ComboBox* cbNumeroParcela;
    ui::Edit* edtValorParcela;
    ui::Button* bGerarParcelas;
    data::Query* Q_CiapBem;
    data::UpdateSql* upd_CiapBem;
    ui::DBGrid* cxgCiap;
    data::Query* Q_Localizacao_Bem;
    data::UpdateSql* Upd_Localizacao_Bem;
    ui::DBGrid* cxGrid1;
    ui::Button* b_AdicionaHistorico;
    ui::Button* b_ExcluiHistorico;

    int controle_patrimonial = 0;
    QString vOperacaoControlePatrimonial;
    bool validaBaseCiap = true;

    // The show: the category's asset control and the item's parcels and locations.
    void Abre(int controlePatrimonial, const QString& operacao);
    void Fecha();
    bool GeraBens() const;

    // The checks of the item's save and close: the parcels match count and credit.
    bool validaSomaParcelaCIAPBem();
    // Inside the item's save transaction: the item's asset columns, and for a
    // save by the user the assets themselves (created, or updated in place).
    void ItemGravado(bool pelaAba);
    // After the close's answer: each asset gets the cost object of where it stands.
    void AtribuiObjetosCusto(double sequencialItemEntrada);
    // The sum of the location quantities.
    Decimal QuantidadeLocalizada();

    void cbGerarCIAPClick(bool peloUsuario);
    void bGerarParcelasClick();
    void DBValorCreditoExit();
    void DBEdit22Exit();
    void DBEdit31Exit();
    void DBEdit34Exit();
    void DBEdit25Exit();
    void DBEdit24Exit();
    void DBEdit23Exit();
    void DBEdit28Exit();
    void DBEdit35Exit();
    void b_AdicionaHistoricoClick();
    void b_ExcluiHistoricoClick();

private:
    forms::TF_DetailGrid2& form_;
    data::Query& nota_;
    std::function<void()> gravaItem_;

    data::Query& Item() const;
    bool Editando() const;
    // The unit CIAP value must stay below the item's unit price; then the item is saved.
    void validaCiapEGravaItem();
    void ReabreParcelas();
    void GeraOuAtualizaBens();
    void CriaPesquisas(ui::TabSheet* aba);
    // A search of the tab: the code chosen goes into the column, then the exit runs.
    void Pesquisa(ui::DBEdit* edit, const QVariant& escolhido, bool texto, const std::function<void()>& saida);
    // The names of the codes the item carries, as the show finds them.
    void MostraDescricoes();
};

} // namespace ne::entry_invoice
