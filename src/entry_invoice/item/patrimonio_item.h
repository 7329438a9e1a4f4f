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
class DBMemo;
class Edit;
class Label;
class MenuItem;
class PageControl;
class PopupMenu;
class Panel;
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

    ui::DBEdit* DBEdit34;        // CODIGO_BEM_INICIAL, first code of the assets the item creates
    ui::DBEdit* DBEdit29;        // CODIGO_BEM, the existing asset the item refers to
    ui::SpeedButton* SpeedButton8;
    ui::DBEdit* DBEdit21;        // DESCRICAO_BEM
    ui::Label* Label43;
    ui::DBEdit* DBEdit32;        // VALOR_DEPRECIACAO_ACUMULADA
    ui::Panel* PnlPatrimonioGeral;        // category, brand and model of new assets
    ui::Panel* PnlPatrimonioCiap;
    ui::PageControl* pcPatrimonio;
    ui::TabSheet* tsSeriePlaca;           // "Série e Placa (Registro)"
    ui::TabSheet* TabSheet4;              // "Depreciação"
    ui::Panel* PnlPatrimonioDepreciacao;
    ui::TabSheet* tsCiap;
    ui::TabSheet* tsLocalizacao;          // "Localização": "Objeto Custo" and "Geral"
    ui::PageControl* pcLocalizacao;
    ui::TabSheet* tsObjetoCusto;
    ui::TabSheet* tsLocalizacaoGeral;
    ui::Panel* PnlLocalizacaoObjetoGeral; // the existing asset's own cost object
    ui::TabSheet* tsComplemento;
    ui::TabSheet* tsAgregado;
    ui::DBMemo* DBMemo2;         // COMPLEMENTO_BEM
    ui::DBMemo* DBMemo3;         // OBSERVACAO_LOCAL_BEM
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
    ui::Label *lblValorCredito, *lblNumeroParcela, *lblValorParcela, *lblValorOriginalCiap;
    ui::DBEdit* DBValorCredito;  // VALOR_BASE_CIAP_BEM
    ui::ComboBox* cbNumeroParcela;
    ui::Edit* edtValorParcela;
    ui::DBEdit* dbeValorOriginalCiap;  // VALOR_ORIGINAL_CIAP_BEM
    ui::Button* bGerarParcelas;
    // One row per asset unit of the item, with its serial number and plate.
    data::Query* Q_SeriePlaca;
    data::UpdateSql* UPD_SeriePlaca;
    ui::DBGrid* dbgSeriePlaca;
    data::Query* Q_CiapBem;
    data::UpdateSql* upd_CiapBem;
    ui::DBGrid* cxgCiap;
    data::Query* Q_Localizacao_Bem;
    data::UpdateSql* Upd_Localizacao_Bem;
    ui::DBGrid* cxGrid1;
    ui::Button* b_AdicionaHistorico;
    ui::Button* b_ExcluiHistorico;
    ui::PopupMenu* PopupMenuLocalizacao;
    ui::MenuItem *MenuItem1, *MenuItem2;

    int controle_patrimonial = 0;
    QString vOperacaoControlePatrimonial;
    bool validaBaseCiap = true;
    // The first code as the item was shown and as last typed.
    QString codBemOld, codBemNew;
    double valorBaseCiapOld = 0, valorBaseCiapNew = 0;

    // The show: the category's asset control and the item's parcels and locations.
    void Abre(int controlePatrimonial, const QString& operacao);
    void Fecha();
    // What the operation letter shows: new assets ('A', 'T') or an existing one ('R').
    void MostraPorOperacao();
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
    // The location quantities as last stored, and the check that they count
    // no more assets than the item brings.
    Decimal qtde_objeto;
    void ConfereQuantidadeLocalizada();
    // The cost object of a location row: picked from the active ones, or
    // typed; either way its name follows (empty for an unknown or inactive one).
    void cxGrid1CODIGO_OBJETO_CUSTOButtonClick();
    void cxGrid1CODIGO_OBJETO_CUSTOValidate();

    void cbGerarCIAPClick(bool peloUsuario);
    void bGerarParcelasClick();
    void cbNumeroParcelaChange();
    void cbNumeroParcelaExit();
    void DBValorCreditoEnter();
    void DBValorCreditoExit();
    // The depreciation base: what the unit cost leaves after the CIAP credit,
    // kept while neither the item's values nor the credit changed.
    void Base_Depreciacao_Bem(bool valoresDoItemInalterados = true);
    // The existing asset an item of operation 'R' refers to: its data into the item.
    void SpeedButton8Click();
    void DBEdit29Exit();
    void DBEdit34Enter();
    void pcPatrimonioChange();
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
    // The constructor's steps, in the order the controls are made.
    void MontaCabecalho(ui::TabSheet* aba, data::DataSource* item);
    void MontaDadosGerais(ui::TabSheet* aba, data::DataSource* item);
    void MontaCiap(ui::TabSheet* aba, data::DataSource* item);
    void MontaPaginas(ui::TabSheet* aba, data::DataSource* item);
    void MontaLocalizacao(data::DataSource* item);
    void MontaComplementoEAgregado(data::DataSource* item);
    void CriaParcelasCiap();
    void CriaLocalizacoes();
    void LigaEventos();
    void CriaMenuLocalizacao();
    void CriaPesquisas();
    void CriaSeriePlaca();
    void MostraPagina(ui::TabSheet* pagina);
    void MostraNumeroParcelas();
    void ReabreSeriePlaca();
    // A search of the tab: the code chosen goes into the column, then the exit runs.
    void Pesquisa(ui::DBEdit* edit, const QVariant& escolhido, bool texto, const std::function<void()>& saida);
    // The names of the codes the item carries, as the show finds them.
    void MostraDescricoes();
};

} // namespace ne::entry_invoice
