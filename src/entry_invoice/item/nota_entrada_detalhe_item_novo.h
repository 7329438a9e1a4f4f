#pragma once
// The item form TF_Nota_Entrada_Detalhe_Item_Novo ("Detalhes Item Entrada"):
// one item of an incoming invoice, edited in place on the detail form's item
// dataset. The material, warehouse, unit, quantities, prices and discounts;
// CFOP and the tax codes, filled from the automatic entry-tax rules when they
// apply or typed; every tax recomputed by its code's class; the unit cost of
// the average cost over the invoice's complement chain.
//
// The tabs of the other behaviours (monophasic fuel, ST, DIFAL, social
// security, FCP, IBS/CBS, value-added tax, financial distribution, batches,
// assets, import) plug into this frame through their own files.
#include "entry_invoice/item/detalhe_do_item.h"
#include "entry_invoice/item/editor_item.h"
#include "entry_invoice/tax_rules/calculo_item.h"
#include "entry_invoice/tax_rules/regras_imposto_entrada.h"
#include "forms/detail_grid.h"
#include "platform/ui/db_controls.h"

#include <QDate>

#include <memory>
#include <vector>

namespace ne::data {
class DataSource;
class Field;
class Query;
}

namespace ne {
class Decimal;
}

namespace ne::entry_invoice {

class NotaEntrada;


class CfopCstItem;
class ControlesItem;
enum class VarreduraLiberacoes;
enum class RecalculoSaida;
class EntradaMaterialItem;
class ImpostosDoItem;
class ExibicaoItem;
class TF_MsgRegraNaoLocalizada;
class TF_Nota_Entrada_Detalhe_Item_RegrasImposto;
class DistribuicaoFinanceiraItem;
class LotesValidadeItem;
class PatrimonioItem;
struct ClassesCst;

// Which bases and values a tax recalculation recomputes.
struct AtualizaItem {
    bool base = false;               // the ICMS base
    bool valorIcms = false;
    bool baseIpi = false, valorIpi = false;
    bool basePisCofins = false, valorPis = false, valorCofins = false;
    bool baseIss = false, valorIss = false;
    bool valorDesoneracao = false;  // the special regime's exemption split
};

// The detail form creates it, owned by itself, for its invoice, and opens
// it on the current row of the invoice's item dataset (Q_Item_Entrada, see
// ItensNotaEntrada).
class TF_Nota_Entrada_Detalhe_Item_Novo : public forms::TF_DetailGrid2, public EditorItemNota {
public:
    TF_Nota_Entrada_Detalhe_Item_Novo(QWidget* owner, NotaEntrada& nota, IDetalheDoItem& detalhe);
    ~TF_Nota_Entrada_Detalhe_Item_Novo() override;

    // ---- EditorItemNota
    void NovoItem(data::Query& itens) override;
    void AlteraItem(data::Query& itens) override;
    void NovoItemPreenchido(bool cfopCopiado) override;
    void FocaColuna(const QString& coluna) override;

    data::DataSource* DS_Item;
    // The controls, named as the item's other forms and tests know them; the
    // constructor names the column each one shows.
    // code strip: material, its search, name, direct application
    ui::Panel* pnlCodigo;
    ui::DBEdit* DBEdit1;
    ui::SpeedButton* b_fornecedor;
    ui::DBText* DBText1;
    ui::DBCheckBox* cbTipoAplicacao;
    // values: warehouse, box and purchase quantities, unit, unit price,
    // discount and its percentage, goods value, IPI value, freight
    ui::Panel* pnlValores;
    ui::DBEdit *DBEdit11, *DBEdit19, *DBEdit13, *DBEdit3, *DBEdit17, *DBEdit12, *DBEdit14, *DBEdit15, *DBEdit46;
    ui::SpeedButton* b_almoxarifado;
    ui::DBText* DBTextAlmoxarifado;
    ui::DBEdit* DBTxtQdtEstoque;  // read as a figure unless the stock quantity is typed
    ui::DBLookupComboBox* DBLookupComboBox1;
    // stock group: the credits that leave the cost, and the unit cost
    ui::GroupBox* GroupBox2;
    ui::DBCheckBox *cbIcms, *cbIpi, *cbPis, *cbCofins, *CBICMSST, *cbxDifAliquota;
    ui::DBEdit* DBEdit10;
    // taxes: NCM, CFOP, the discount switch, the rule viewer and the tax tabs
    ui::GroupBox* GroupBox1;
    ui::DBText *DBTextNcm, *DBTextCfop;
    ui::DBEdit* DBEdit18;
    ui::SpeedButton* b_cfop;
    ui::CheckBox* cbNaoConsideraDesconto;
    ui::Button* btnVisualizaRegrasImpostos;
    ui::PageControl* PageControl4;
    // ICMS: CST, rate, reduction, base, value, deferral, rate difference,
    // internal and origin-state rates
    ui::TabSheet* TabSheet10;
    ui::DBEdit *DBEdit20, *DBEdit4, *DBEdit16, *DBEdit43, *DBEdit44, *edtIcmsDiferido, *DBEdit45, *DBEdit37,
        *Edt_AliquotaEstadoOrigem;
    ui::SpeedButton* b_STributaria;
    ui::DBText* DBTextCst;
    ui::DBCheckBox *chkLiberadaBaseICMS, *chkLiberadoICMS;
    ui::TabSheet* TbS_TributacaoMonofasica;
    // ICMS ST: rate, reduction, base, value
    ui::TabSheet* TabSheetST;
    ui::DBEdit *DbEdtAliquotaAproveitamentoICMSST, *DbEdtAliquotaRedAproveitamentoICMSST, *DBEditBaseICMSST,
        *DBEditValorICMSST;
    // IPI: CST, rate, base, value
    ui::TabSheet* TabSheetIPI;
    ui::DBEdit *DBEdit38, *DBEdit5, *DBEdit47, *DBEdit48;
    ui::SpeedButton* SpeedButton11;
    ui::DBText* DBText13;
    ui::DBCheckBox* chkLiberadoIPI;
    // PIS/COFINS: CST, credit base and type, rates, presumed credit, values
    ui::TabSheet* TabSheetPisCofins;
    ui::DBEdit *DBEdit51, *DBEdit49, *DBEdit50, *DBEdit53, *DBEdit54, *DBEdit55, *DBEdit56, *DBEdit57;
    ui::SpeedButton *b_sit_pis_cofins, *b_base_credito, *b_tipo_credito;
    ui::DBText *DBTextPis, *DBTextBaseCredito, *DBTextTipoCredito;
    ui::DBCheckBox *chkLiberadoPIS, *chkLiberadoCOFINS;
    // ISS: base, rate, value
    ui::TabSheet* TabSheetIss;
    ui::DBEdit *DBEdit58, *DBEdit59, *DBEdit60;
    ui::DBCheckBox* chkLiberadoISS;
    ui::TabSheet *TabSheetIVA, *tbDifal;
    // lower tabs: distribution, batches, asset, import
    ui::PageControl* PageControl1;
    ui::TabSheet *tsDistribuicao, *tsLoteValidade, *TabSheet1, *tsImportacao;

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
    double aliq_IPI_Old = 0, base_ipi_old = 0;
    double Custo_medio_unit_old = 0, Custo_medio_unit_new = 0;
    // The purchase quantity (to 4 decimals) and unit the item was opened with.
    double Qtde_Old = 0;
    QString UNIDADE_MEDIDA_OLD;

    // ---- routines the detail form and the other item behaviours call
    void verifica_situacao(const QString& situacaoIcms, const QString& situacaoIpi,
                           const QString& situacaoPisCofins, const AtualizaItem& atualiza);
    // The importers cost their rows by their own rule.
    void Valor_Unitario(RegraCusto regra = RegraCusto::Formulario);
    void Valor_Total();
    void Valor_Total_Item();
    void Valor_Unitario_Item();
    void ConfiguraImpostoEntradaAutomatico();
    void LimpaCamposRegraImposto();
    void BloqueiaCamposRegraImposto();
    // The fields the rules locked, typeable again as on a fresh form.
    void DestravaCamposRegraImposto();
    // The material's direct-application rule (a product never is one).
    void VerificaAplicacaoDireta();
    // A returned product's quantity, price and value are the bulletin's.
    void verificaBoletimNotaEntrada();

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
    // The next item from the one on screen: its material is typed again.
    void B_NovoClick() override;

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

    // ---- the ICMS reduction, base and value exits and the close's question
    // (their own files)
    // The PIS/COFINS again after the ICMS value changed.
    void ReaplicaSituacaoTributaria();
    // Asks whether to save the item and does what the answer says; false
    // keeps the form open.
    bool PerguntaAoFechar();
    double aliq_red_Old = 0, base_Old = 0, valor_icms_old = 0;
    double qtde_caixas_Old = 0, qtde_caixas_New = 0;  // the box count as entered and as left

private:
    // The constructor's steps, in the order the controls are made (which is
    // also their tab order).
    void CriaListaUnidades();
    void MontaFaixaCodigo(const ControlesItem& m);
    void MontaValores(const ControlesItem& m);
    void MontaEstoque(const ControlesItem& m);
    void MontaTributacao(const ControlesItem& m);
    void MontaAbaIcms(const ControlesItem& m);
    void MontaAbasStIpi(const ControlesItem& m);
    void MontaAbaPisCofins(const ControlesItem& m);
    void MontaAbasInferiores(const ControlesItem& m);
    void CriaCategoria();
    void LigaEditsDeCodigo();
    void LigaEditsDeValor();
    void LigaCaixas();
    void CriaAbasDoItem();
    void LigaPesquisas();
    void LigaSaidasIcms();
    bool abaPeloUsuario_ = false;  // the lower tab changes by the user's click

public:

protected:
    void FormShow() override;
    // FormShow's steps, before the taxes, material and lower tabs show themselves.
    void IniciaExibicao();
    void GuardaValoresIniciais();
    void AbreUnidadesEAlmoxarifado(bool novo);
    void HabilitaQuantidades(bool novo);
    void MostraGruposDaCategoria();
    void FormClose(ui::CloseAction& action) override;
    void PageControl1Change();

private:
    bool gravandoPelaAba_ = false;
    bool LotesAtivos() const;
    void AbreAbasInferiores();
    NotaEntrada& nota_;
    IDetalheDoItem& detalhe_;
    bool mostrando_ = false;
    // The form outlives the item: the rules' lock of one item must not
    // reach the next, whose category may take no rules (a return).
    bool travadosPelaRegra_ = false;
    std::vector<ui::Control*> CamposDaRegra() const;
    // The tax groups (exemption, fuels, ST and FCP, DIFAL, IBS/CBS,
    // PIS/COFINS and IPI fields, retention, import): their own files.
    friend class ImpostosDoItem;
    std::unique_ptr<ImpostosDoItem> impostos_;

    // What the show enables and lays out: its own file.
    friend class ExibicaoItem;
    std::unique_ptr<ExibicaoItem> exibicao_;
    void moveEvent(QMoveEvent* event) override;

public:
    ImpostosDoItem& Impostos() { return *impostos_; }
    ExibicaoItem& Exibicao() { return *exibicao_; }
    // The supplier's code, the material search, the value-added tax of the material.
    EntradaMaterialItem& Material() { return *material_; }
    // What the CFOP and the ICMS code change beyond their checks.
    CfopCstItem& CfopCst() { return *cfopCst_; }

private:
    friend class EntradaMaterialItem;
    std::unique_ptr<EntradaMaterialItem> material_;
    std::unique_ptr<CfopCstItem> cfopCst_;
    // The material's purchase unit when the item has none, and its units listed.
    void AtualizaUnidadeCompra(double material);

    data::Field& Campo(QStringView nome) const;
    data::Field& CampoNota(QStringView nome) const;
    double Valor(QStringView nome) const;
    Decimal Numero(QStringView nome) const;
    void Grava(QStringView nome, const QVariant& valor);
    void GravaNumero(QStringView nome, const Decimal& valor);
    // The steps of a recalculation by CST, in the order they run.
    bool DifalNaEntrada() const;
    void HabilitaCamposDaSituacao(const QString& situacaoIcms, const ClassesCst& classes, bool difal,
                                  double aliquotaManual);
    void RecalculaIcmsDaSituacao(const ClassesCst& classes, bool manual, const AtualizaItem& a, Decimal& despesas,
                                 Decimal& descontoNota);
    void RecalculaImpostosDaClasse(const ClassesCst& classes, const Decimal& despesas, const Decimal& descontoNota,
                                   const AtualizaItem& a);
    void MarcaCreditosDaSituacao(const ClassesCst& classes, const QString& situacaoIpi,
                                 const QString& situacaoPisCofins);
    void RecalculaRegimeEspecial();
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
    void RecusaValoresNegativos();
    // Back to the material after a refusal, ready to be typed over.
    void VoltaAoMaterial();
    // Sets an edit's field from a rule and locks it, or opens it for typing.
    // `comSaida`: the edit's entry and exit run around the value, as typed.
    void AplicaElemento(ui::DBEdit* edit, const QVariant& valor, bool texto, ui::Control* botao = nullptr,
                        bool comSaida = false);
    void TravaCredito(ui::DBCheckBox* caixa, QStringView coluna, const QVariant& valor);
    bool DefineAlmoxarifadoPadrao(double material);
    void LimpaLiberacoes(std::initializer_list<ui::DBCheckBox*> caixas);
    void SaiDeValor(double antes, double agora, VarreduraLiberacoes varredura, RecalculoSaida recalculo);
    void CalculaQuantidadeEstoque();
    // A value edit: its value is kept on entry; leaving it runs `recalcula`
    // (the totals it feeds), then the taxes.
    void LigaEditValor(ui::DBEdit* edit, double& antes, std::function<void()> recalcula,
                       VarreduraLiberacoes varredura = {}, RecalculoSaida recalculo = {});  // {}: every box, every tax
};

} // namespace ne::entry_invoice
