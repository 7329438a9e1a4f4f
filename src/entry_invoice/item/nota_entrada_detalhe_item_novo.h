#pragma once
// The item form TF_Nota_Entrada_Detalhe_Item_Novo ("Detalhes Item Entrada"):
// one item of an incoming invoice, edited in place on the detail form's item
// dataset. The material, warehouse, unit, quantities, prices and discounts;
// CFOP and the tax codes, filled from the automatic entry-tax rules when they
// apply or typed; every tax recomputed by its code's class; the unit cost of
// the average cost over the invoice's complement chain.
//
// The tabs of later behaviours (monophasic fuel, ST, DIFAL, social security,
// FCP, IBS/CBS, value-added tax, financial distribution, batches, assets,
// import) are in place; each refuses with "... não disponível nesta versão"
// when the item needs it.
#include "entry_invoice/record/editor_item_nota.h"
#include "entry_invoice/tax_rules/regras_imposto_entrada.h"
#include "forms/detail_grid.h"
#include "platform/ui/db_controls.h"

#include <QDate>

namespace ne::data {
class DataSource;
class Field;
class Query;
}

namespace ne {
class Decimal;
}

namespace ne::entry_invoice {

class TF_MsgRegraNaoLocalizada;
class TF_Nota_Entrada_Detalhe_Item_RegrasImposto;
class DistribuicaoFinanceiraItem;
class LotesValidadeItem;
class PatrimonioItem;

// Which bases and values a tax recalculation recomputes.
struct AtualizaItem {
    bool base = false;               // the ICMS base
    bool valorIcms = false;
    bool baseIpi = false, valorIpi = false;
    bool basePisCofins = false, valorPis = false, valorCofins = false;
    bool baseIss = false, valorIss = false;
};

class TF_Nota_Entrada_Detalhe_Item_Novo : public forms::TF_DetailGrid2, public IEditorItemNota {
public:
    TF_Nota_Entrada_Detalhe_Item_Novo(QWidget* owner, NotaEntrada& nota, IDetalheDoItem& detalhe);

    void NovoItem(data::Query& itens) override;
    void AlteraItem(data::Query& itens) override;

    data::DataSource* DS_Item;
    // code strip
    ui::Panel* pnlCodigo;
    ui::DBEdit* DBEdit1;          // CODIGO_MATERIAL
    ui::SpeedButton* b_fornecedor;
    ui::DBText* DBText1;          // NOME_MATERIAL
    ui::DBCheckBox* cbTipoAplicacao;
    // values
    ui::Panel* pnlValores;
    ui::DBEdit* DBEdit11;         // CODIGO_ALMOXARIFADO
    ui::SpeedButton* b_almoxarifado;
    ui::DBText* DBTextAlmoxarifado;
    ui::DBEdit* DBEdit19;         // QUANTIDADE_CAIXA
    ui::DBEdit* DBEdit13;         // QUANTIDADE_CONVERSAO
    ui::DBLookupComboBox* DBLookupComboBox1;  // CODIGO_UNIDADE_MEDIDA
    ui::DBText* DBTxtQdtEstoque;  // QUANTIDADE_UND
    ui::DBEdit* DBEdit3;          // VALOR_UNITARIO_ITEM
    ui::DBEdit* DBEdit17;         // VALOR_DESCONTO_ITEM
    ui::DBEdit* DBEdit12;         // PERCENTUAL_DESCONTO_ITEM
    ui::DBEdit* DBEdit14;         // VALOR_MERCADORIA
    ui::DBEdit* DBEdit15;         // VALOR_IPI
    ui::DBEdit* DBEdit46;         // VALOR_FRETE
    // stock group: credits and unit cost
    ui::GroupBox* GroupBox2;
    ui::DBCheckBox* cbIcms;
    ui::DBCheckBox* cbIpi;
    ui::DBCheckBox* cbPis;
    ui::DBCheckBox* cbCofins;
    ui::DBCheckBox* CBICMSST;
    ui::DBCheckBox* cbxDifAliquota;
    ui::DBEdit* DBEdit10;         // VALOR_UNITARIO
    // taxes
    ui::GroupBox* GroupBox1;
    ui::DBText* DBTextNcm;
    ui::DBEdit* DBEdit18;         // CODIGO_NATUREZA_OPERACAO
    ui::SpeedButton* b_cfop;
    ui::DBText* DBTextCfop;
    ui::CheckBox* cbNaoConsideraDesconto;
    ui::Button* btnVisualizaRegrasImpostos;
    ui::PageControl* PageControl4;
    ui::TabSheet* TabSheet10;     // ICMS
    ui::DBEdit* DBEdit20;         // CODIGO_SITUACAO_TRIBUTARIA
    ui::SpeedButton* b_STributaria;
    ui::DBText* DBTextCst;
    ui::DBEdit* DBEdit4;          // ICMS
    ui::DBEdit* DBEdit16;         // REDUCAO_ICMS
    ui::DBEdit* DBEdit43;         // BASE_CALCULO_ICMS
    ui::DBCheckBox* chkLiberadaBaseICMS;
    ui::DBEdit* DBEdit44;         // VALOR_ICMS_NFE
    ui::DBCheckBox* chkLiberadoICMS;
    ui::DBEdit* edtIcmsDiferido;  // ICMS_DIFERIDO
    ui::DBEdit* DBEdit45;         // DIFERENCIAL_ALIQUOTA
    ui::DBEdit* DBEdit37;         // ALIQUOTA_ICMS_INTERNO
    ui::DBEdit* Edt_AliquotaEstadoOrigem;
    ui::TabSheet* TbS_TributacaoMonofasica;
    ui::TabSheet* TabSheetST;
    ui::DBEdit* DbEdtAliquotaAproveitamentoICMSST;
    ui::DBEdit* DbEdtAliquotaRedAproveitamentoICMSST;
    ui::DBEdit* DBEditBaseICMSST;
    ui::DBEdit* DBEditValorICMSST;
    ui::TabSheet* TabSheetIPI;
    ui::DBEdit* DBEdit38;         // SITUACAO_TRIBUTARIA_IPI
    ui::SpeedButton* SpeedButton11;
    ui::DBText* DBText13;
    ui::DBEdit* DBEdit5;          // IPI
    ui::DBEdit* DBEdit47;         // BASE_CALCULO_IPI
    ui::DBEdit* DBEdit48;         // VALOR_IPI_NFE
    ui::DBCheckBox* chkLiberadoIPI;
    ui::TabSheet* TabSheetPisCofins;
    ui::DBEdit* DBEdit51;         // SITUACAO_TRIBUTARIA_PIS
    ui::SpeedButton* b_sit_pis_cofins;
    ui::DBText* DBTextPis;
    ui::DBEdit* DBEdit49;         // CODIGO_BASE_CREDITO
    ui::SpeedButton* b_base_credito;
    ui::DBText* DBTextBaseCredito;
    ui::DBEdit* DBEdit50;         // CODIGO_TIPO_CREDITO
    ui::SpeedButton* b_tipo_credito;
    ui::DBText* DBTextTipoCredito;
    ui::DBEdit* DBEdit53;         // ALIQUOTA_PERCENTUAL_PIS
    ui::DBEdit* DBEdit54;         // ALIQUOTA_PERCENTUAL_COFINS
    ui::DBEdit* DBEdit55;         // CREDITO_PRESUMIDO_PIS_COFINS
    ui::DBEdit* DBEdit56;         // VALOR_PIS_NFE
    ui::DBEdit* DBEdit57;         // VALOR_COFINS_NFE
    ui::DBCheckBox* chkLiberadoPIS;
    ui::DBCheckBox* chkLiberadoCOFINS;
    ui::TabSheet* TabSheetIss;
    ui::DBEdit* DBEdit58;         // BASE_CALCULO_ISS
    ui::DBEdit* DBEdit59;         // ALIQUOTA_ISS
    ui::DBEdit* DBEdit60;         // VALOR_ISS
    ui::DBCheckBox* chkLiberadoISS;
    ui::TabSheet* TabSheetIVA;
    ui::TabSheet* tbDifal;
    // lower tabs
    ui::PageControl* PageControl1;
    ui::TabSheet* tsDistribuicao;
    ui::TabSheet* tsLoteValidade;
    ui::TabSheet* TabSheet1;      // Patrimônio
    ui::TabSheet* tsImportacao;

    data::Query* Q_Unidade;
    data::DataSource* DS_Unidade;
    data::Query* Q_Categoria;

    TF_Nota_Entrada_Detalhe_Item_RegrasImposto* F_RegrasImposto;

    // state of the form (set by the show unless said otherwise)
    bool vImpostoEntradaAutomatico = false;
    QVariant vDataImpostoEntradaAutomatico;
    bool executaVerificaSituacao = false;
    bool vCalculaQtdeEstoque = true;
    bool vHabilitaCheck = false;
    bool V_TributacaoMonofasica = false;
    bool V_SituacaoTributariaIcmsOrigemMonofasica = false;
    int V_CodigoTipoTributacao = 0;
    int V_Diferimento = 0;
    int V_CodigoTipoReducao = 0;
    int V_Categoria_CreditaICMS = 0;
    int V_Categoria_CreditaIPI = 0;
    double Cfop_Old = 0, CFOP_new = 0;
    QString sit_trib_Old, sit_trib_New;
    QString sitTribIPIOld, sitTribIPINew, sit_trib_pis_cofins_old, sit_trib_pis_cofins_new;
    double quantidade_Old = 0, valor_unitario_Old = 0, desconto_Old = 0, valorDescontoOld = 0;
    double valor_total_Old = 0, valor_ipi_Old = 0, valor_frete_Old = 0, aliq_Old = 0, aliq_New = 0;
    double aliq_IPI_Old = 0;
    double Custo_medio_unit_old = 0, Custo_medio_unit_new = 0;

    // ---- routines the detail form and the other item behaviours call
    void verifica_situacao(const QString& situacaoIcms, const QString& situacaoIpi,
                           const QString& situacaoPisCofins, const AtualizaItem& atualiza);
    void Valor_Unitario();
    void Valor_Total();
    void Valor_Total_Item();
    void Valor_Unitario_Item();
    void ConfiguraImpostoEntradaAutomatico();
    void LimpaCamposRegraImposto();
    void BloqueiaCamposRegraImposto();

    // ---- handlers
    void DBEdit1Exit();
    void DBEdit11Exit();
    void DBEdit13Enter();
    void DBEdit13Exit();
    void DBEdit18Enter();
    void DBEdit18Exit();
    void DBEdit20Enter();
    void DBEdit20Exit();
    void DBEdit38Exit();
    void DBEdit49Exit();
    void DBEdit50Exit();
    void DBEdit51Exit();
    void DBEdit4Exit();
    void DBEdit5Exit();
    void btnVisualizaRegrasImpostosClick();
    void b_cfopClick();
    void b_STributariaClick();
    void B_SairClick() override;
    void chkLiberadoClick(ui::DBCheckBox* caixa);
    void B_GravaClick() override;

    // ---- the lower tabs: financial distribution, batches, fixed asset
    DistribuicaoFinanceiraItem* Distribuicao;
    LotesValidadeItem* Lotes;
    PatrimonioItem* Patrimonio;
    // The user's save: the CIAP parcels and the batches are checked first.
    void Grava() override;
    // The save a tab runs before its own action: without those checks, the
    // item back into edit afterwards.
    void GravaPelaAba();
    // The close's checks before its question (CIAP parcels, asset locations,
    // batches); false, after the message, keeps the form open.
    bool PodeFechar();

protected:
    void FormShow() override;
    void FormClose(ui::CloseAction& action) override;
    void PageControl1Change();

private:
    bool gravandoPelaAba_ = false;
    bool LotesAtivos() const;
    void AbreAbasInferiores();
    NotaEntrada& nota_;
    IDetalheDoItem& detalhe_;
    bool mostrando_ = false;

    data::Field& Campo(QStringView nome) const;
    data::Field& CampoNota(QStringView nome) const;
    double Valor(QStringView nome) const;
    Decimal Numero(QStringView nome) const;
    void Grava(QStringView nome, const QVariant& valor);
    void GravaNumero(QStringView nome, const Decimal& valor);
    bool Editando() const;
    int Categoria() const;
    bool CategoriaManual() const;  // ICMS transfer or special regime
    void ReabreCategoria();

    // The automatic rules of the material; false when the exit stopped.
    bool AplicaRegrasImposto();
    void AplicaRegraIcms(const TRetornaRegra& regra);
    void AplicaRegraIpi(const TRetornaRegra& regra);
    void AplicaRegraPisCofins(const TRetornaRegra& regra);
    void MostraRegrasNaoLocalizadas(bool icms, bool ipi, bool pisCofins);
    // Sets an edit's field from a rule and locks it, or opens it for typing.
    void AplicaElemento(ui::DBEdit* edit, const QVariant& valor, bool texto, ui::Control* botao = nullptr);
    void TravaCredito(ui::DBCheckBox* caixa, QStringView coluna, const QVariant& valor);
    bool DefineAlmoxarifadoPadrao(double material);
    void LimpaLiberacoes(std::initializer_list<ui::DBCheckBox*> caixas);
    void SaiDeValor(double antes, double agora);
    void CalculaQuantidadeEstoque();
    // A behaviour of a later version: its message and a silent stop.
    [[noreturn]] void Indisponivel(const QString& oQue);
};

// The item form for the detail form, registered on the road registry.
class FabricaEditorItem : public IFabricaEditorItem {
public:
    IEditorItemNota* Cria(QWidget* owner, NotaEntrada& nota, IDetalheDoItem& detalhe) override;
};

} // namespace ne::entry_invoice
