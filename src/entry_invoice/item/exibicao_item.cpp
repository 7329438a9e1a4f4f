/*
 * Decides how the item form opens for an invoice and item, then applies the decision to the
 * controls. Le gathers the facts from the datasets, the configuration and the form;
 * PlanejaExibicaoItem turns them into a plan without touching a control or the database. Inicia
 * stores that plan in plano_, takes the starting values and sets locks and layout; Conclui applies
 * the rest, so it must run after Inicia. Later steps deliberately override earlier, broader ones,
 * which makes their order part of the result. PlanejaPatrimonioItem is a similar pure plan for the
 * asset tab, with its own inputs.
 */
#include "entry_invoice/item/exibicao_item.h"

#include "entry_invoice/record/padroes_item_novo.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_screen.h"
#include "entry_invoice/item/controles_item.h"
#include "entry_invoice/item/distribuicao_financeira.h"
#include "entry_invoice/item/grupo_desoneracao.h"
#include "entry_invoice/item/grupo_st_fcp.h"
#include "entry_invoice/item/impostos_do_item.h"
#include "entry_invoice/item/lote_validade.h"
#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"
#include "entry_invoice/item/patrimonio_item.h"
#include "entry_invoice/record/consulta.h"
#include "entry_invoice/record/nota_entrada.h"
#include "entry_invoice/tax_rules/calculo_item.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "platform/util/abort.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

namespace ne::entry_invoice {
namespace {

// Sets the colour alone, from the flag given and not from the control's state, so callers pass the
// same flag to SetEnabled.
void Colore(ui::Control* controle, bool habilitado)
{
    controle->SetColor(ui::ColorFromName(habilitado ? "clWindow" : "clMenu"));
}

} // namespace

// The result depends on the argument alone. Locks and visibility come first because the focus at
// the end is chosen from quantidadeCaixaVisivel, and purchases by grade leave early with rules of
// their own.
PlanoExibicaoItem PlanejaExibicaoItem(const SituacaoExibicaoItem& s)
{
    PlanoExibicaoItem p;
    const QString& estado = s.situacaoNota;
    // Locked is wider than query-only: in state 'C' or 'R' the values are closed but the save
    // buttons stay enabled, while 'F' and 'O' also set somenteConsulta below. An empty state locks
    // nothing.
    p.notaTravada = QStringList({"C", "F", "O", "R"}).contains(estado);
    // An imported invoice carries the document's values; a locked one keeps
    // what it has. Either way only unit, box quantity and IPI value are typed.
    p.codigoEValoresSomenteLeitura = s.notaImportada || p.notaTravada;
    // Looks at the state only: an imported invoice that is not locked has its values read-only and
    // still lets the ST FCP fields be typed.
    p.fcpStHabilitado = !p.notaTravada;
    p.somenteConsulta = estado == u"F" || estado == u"O";
    p.layoutIva = s.paisEmpresa == kPaisEmpresaIva;
    p.caixasPautaVisiveis = s.solicitarBoletimOcorrencia == 1;
    // State 'F' is not among the hidden ones, so the batches of such an invoice remain visible;
    // Conclui then disables them with the rest of PageControl1.
    p.abaLoteVisivel = s.utilizaLoteValidade == u"S" && s.transferencia == 0 &&
                       !QStringList({"C", "R", "O"}).contains(estado);
    p.lotesSoValidade = s.origemNota == u"R";
    // One loose order item on the invoice switches typing off. With the setting at 1 and a
    // category that uses boxes, no loose item gives a typed stock quantity and no box count; a
    // loose item gives the reverse.
    p.quantidadeEstoqueDigitada = s.informarQtdeAuxMovEstoque == 1 && !s.possuiItemPedidoSolto;
    // Typing the stock quantity replaces the box count.
    p.quantidadeCaixaVisivel = s.utilizaQuantidadeCaixa == 1 && !p.quantidadeEstoqueDigitada;
    // tipoMaterial is blank for a new item, which is why itemNovo has to open the details by
    // itself.
    p.detalhesHabilitado = s.itemNovo || s.tipoMaterial == u"S";

    // The material of an item with distribution rows stays: the rows are the material's.
    if (s.compraGrade == 1) {
        // By grade both conditions are required, where the general rule below asks for either one.
        // A stored item without distribution rows has its material locked here and open there; a
        // new item that already has rows is also locked here.
        p.materialHabilitado = s.itemNovo && s.distribuicaoVazia;
        p.pesquisaMaterialHabilitada = s.itemNovo;
        p.foco = s.itemNovo ? FocoInicialItem::Material : FocoInicialItem::Almoxarifado;
        return p;
    }
    p.materialHabilitado = s.itemNovo || s.distribuicaoVazia;
    p.pesquisaMaterialHabilitada = s.itemNovo || !s.campoMaterialSomenteLeitura;
    // The first match wins. A stored item with a visible box count never reaches the origin test,
    // so origin 'R' leads to the batch tab only when boxes are hidden. The estoque value of 1
    // picks a quantity; otherwise the cursor goes to the unit.
    if (s.itemNovo)
        p.foco = FocoInicialItem::Material;
    else if (p.quantidadeCaixaVisivel)
        p.foco = s.estoque == 1 ? FocoInicialItem::QuantidadeCaixa : FocoInicialItem::Unidade;
    else if (s.origemNota != u"R")
        p.foco = s.estoque == 1 ? FocoInicialItem::QuantidadeCompra : FocoInicialItem::Unidade;
    else
        p.foco = FocoInicialItem::AbaLote;
    return p;
}

// Starts from the defaults and only switches things on. Without asset control they are returned
// unchanged; with it, an operation other than 'A', 'T' or 'R' shows the bare tab.
LayoutPatrimonioItem PlanejaPatrimonioItem(const SituacaoPatrimonioItem& s)
{
    LayoutPatrimonioItem l;
    if (s.controlePatrimonial != 1)
        return l;
    l.abaVisivel = true;
    const bool cria = s.operacao == u"A" || s.operacao == u"T";
    if (cria) {
        l.codigoInicialVisivel = true;
        // The first asset code can be entered only while there is none; afterwards it is shown but
        // closed.
        l.codigoInicialHabilitado = s.codigoBemInicialVazio;
        l.descricaoEditavel = true;
        l.localizacaoPorObjetoVisivel = true;
        l.ciapVisivel = true;
        // Accumulated depreciation belongs to 'T' here and to 'R' below; 'A' is the one creating
        // operation without it.
        l.depreciacaoAcumuladaVisivel = s.operacao == u"T";
        // One asset of the item may be added to an asset that exists.
        l.agregadoVisivel = s.operacao == u"A" && s.quantidadeCompra == 1;
        // Visibility follows the calculation setting and editing follows the category: a category
        // with its own rate shows the depreciation without letting it be typed.
        l.depreciacaoVisivel = s.calcularDepreciacao == 1;
        l.depreciacaoEditavel = !s.categoriaComTaxa;
    } else if (s.operacao == u"R") {
        l.depreciacaoAcumuladaVisivel = true;
    }
    return l;
}

// Needs the form's panels, tabs, DS_Item and Lotes to be built already, since it places controls
// on them and reads the batch grid and its update statement.
ExibicaoItem::ExibicaoItem(TF_Nota_Entrada_Detalhe_Item_Novo& form) : form_(form)
{
    const ControlesItem m(form.DS_Item);
    // Bases that came from the list price of a returned product: shown, never typed.
    ckbBaseICMSPauta = m.Caixa(form.TabSheet10, "ckbBaseICMSPauta", QStringLiteral("Base ICMS Calculada com Pauta"),
                               "BASE_ICMS_PAUTA", 520, 76, 220);
    ckbBaseICMSSTPauta = m.Caixa(form.TabSheetST, "ckbBaseICMSSTPauta",
                                 QStringLiteral("Base ICMS ST Calculada com Pauta"), "BASE_ICMS_ST_PAUTA", 400, 26, 240);
    for (ui::DBCheckBox* caixa : {ckbBaseICMSPauta, ckbBaseICMSSTPauta})
        caixa->SetEnabled(false);
    m.Rotulo(form.pnlValores, QStringLiteral("Detalhes"), 860, 2, 80);
    DBMemo1 = new ui::DBMemo(form.pnlValores, QStringLiteral("DBMemo1"), form.DS_Item, QStringLiteral("DETALHES"));
    DBMemo1->SetBounds(860, 20, 150, 24);
    DBMemo1->SetMaxLength(200);
    // The box quantity's caption is hidden with it.
    Label23 = nullptr;
    // The caption text is the only key to this label, and the result is used right after the loop.
    // Changing the caption on the form means changing it here too.
    for (auto* rotulo : form.pnlValores->findChildren<ui::Label*>())
        if (rotulo->text() == QStringLiteral("Quantidade Caixas / Peças"))
            Label23 = rotulo;
    Label23->setObjectName(QStringLiteral("Label23"));
    // What the batches allow when the invoice does not restrict them.
    modificacaoLoteCompleta_ = form.Lotes->Upd_LoteValidade->ModifySQL();
    // Kept by column position, and BloqueiaGradeLote reads it back by the same index, so columns
    // must not be added or reordered after this.
    for (int i = 0; i < form.Lotes->DBGrid2->ColumnCount(); ++i)
        colunasLoteSomenteLeitura_.push_back(form.Lotes->DBGrid2->Columns(i).ReadOnly());
}

SituacaoExibicaoItem ExibicaoItem::Le() const
{
    auto nota = [this](const char* coluna) -> data::Field& { return form_.CampoNota(QString::fromLatin1(coluna)); };
    auto item = [this](const char* coluna) -> data::Field& { return form_.Campo(QString::fromLatin1(coluna)); };
    // A category query that is closed or has no row yields 0, which leaves the switches read
    // through it off.
    auto categoria = [this](const char* coluna) {
        data::Query& q = *form_.Q_Categoria;
        return q.Active() && !q.IsEmpty() ? int(q.FieldByName(QString::fromLatin1(coluna)).AsInteger()) : 0;
    };
    SituacaoExibicaoItem s;
    s.situacaoNota = nota("SITUACAO").AsString();
    s.notaImportada = nota("IMPORTADA").AsInteger() == 1;
    s.origemNota = nota("ORIGEM").AsString();
    s.transferencia = int(nota("TRANSFERENCIA").AsInteger());
    s.paisEmpresa = form_.nota_.CodigoPaisEmpresa;
    s.itemNovo = form_.MainTable->State() == data::dsInsert;
    s.compraGrade = core::LeConfiguracao(QStringLiteral("COMPRA_GRADE")).toInt();
    s.distribuicaoVazia = form_.Distribuicao->Vazia();
    s.campoMaterialSomenteLeitura = item("CODIGO_MATERIAL").ReadOnly();
    s.solicitarBoletimOcorrencia = categoria("SOLICITAR_BOLETIM_OCORRENCIA");
    s.utilizaQuantidadeCaixa = categoria("UTILIZA_QUANTIDADE_CAIXA");
    s.estoque = form_.detalhe_.Estoque();
    s.informarQtdeAuxMovEstoque = form_.detalhe_.InformarQtdeAuxMovEstoque();
    // The query is spared when the setting is not 1, because the plan then ignores the answer. Any
    // row found, hence a value that is not null, means the invoice has an order item shipped in
    // mode 'L'.
    if (s.informarQtdeAuxMovEstoque == 1)
        s.possuiItemPedidoSolto =
            !Escalar(QStringLiteral("SELECT 1 FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV B "
                                    "JOIN VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM BI "
                                    "ON BI.ID_BOLETIM_OCORRENCIA_DEV = B.ID_BOLETIM_OCORRENCIA_DEV "
                                    "JOIN VORNA_VEN.ITEM_PEDIDO IP ON IP.SEQUENCIAL_PEDIDO = B.SEQUENCIAL_PEDIDO "
                                    "AND IP.SEQUENCIAL_PRODUTO = BI.SEQUENCIAL_PRODUTO "
                                    "WHERE B.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND IP.MODO_EMBARQUE = 'L' "
                                    "FETCH FIRST 1 ROWS ONLY"),
                     {{"NOTA", nota("SEQUENCIAL_NOTA_ENTRADA").Value()}})
                 .isNull();
    s.utilizaLoteValidade = item("UTILIZA_LOTE_VALIDADE").AsString();
    // Asked only for a stored item with a material. A material without a type counts as 'M', so it
    // does not open the details the way 'S' does.
    if (!s.itemNovo && !item("CODIGO_MATERIAL").IsNull())
        s.tipoMaterial = Escalar(QStringLiteral("SELECT NVL(TIPO_MATERIAL, 'M') FROM VORNA_MAT.MATERIAL "
                                                "WHERE CODIGO_MATERIAL = :MATERIAL"),
                                 {{"MATERIAL", item("CODIGO_MATERIAL").Value()}})
                             .toString();
    return s;
}

// The plan is made before this method writes to the item. The starting values are taken after
// those writes, so that the form does not see its own corrections as changes by the user.
void ExibicaoItem::Inicia()
{
    plano_ = PlanejaExibicaoItem(Le());
    // The origin state's rate that an imported document brought fills the one the item uses.
    TF_Nota_Entrada_Detalhe_Item_Novo& f = form_;
    // Only an empty target is filled, and only from a rate above zero: empty and 12 gives 12,
    // while a stored 0 or 7 stays.
    if (f.Editando() && f.Campo(u"ALIQUOTA_ESTADO_ORIGEM").IsNull() && f.Campo(u"ALIQUOTAESTADOORIGEM").AsFloat() > 0)
        f.Grava(u"ALIQUOTA_ESTADO_ORIGEM", f.Campo(u"ALIQUOTAESTADOORIGEM").Value());
    // The CIAP parcels may have been stored from the asset tab after the
    // item's row was read: the stored count is the one in force.
    if (f.Editando()) {
        auto parcelas = core::ConsultaDataBase(QStringLiteral(
            "SELECT NUMERO_PARCELA_CIAP_BEM FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM"));
        parcelas->ParamByName(u"ITEM").SetAsFloat(f.Valor(u"SEQUENCIAL_ITEM_ENTRADA"));
        parcelas->Open();
        data::Field& numero = f.Campo(u"NUMERO_PARCELA_CIAP_BEM");
        // An item with no stored row keeps its count. An equal value is not written again, which
        // spares the row a needless change.
        if (!parcelas->IsEmpty() && parcelas->Fields(0).Value() != numero.Value())
            numero.SetValue(parcelas->Fields(0).Value());
    }
    GuardaValoresIniciais();
    AplicaTravas();
    AplicaLayoutPais();
}

// Copies the loaded values into the form's comparison variables. Variables with both an old and a
// new side start equal, so nothing counts as changed at the start.
void ExibicaoItem::GuardaValoresIniciais()
{
    TF_Nota_Entrada_Detalhe_Item_Novo& f = form_;
    // The ICMS rate of a typed code 090 is the one the item was stored with,
    // not the last one typed on another item.
    f.aliq_Old = f.aliq_New = f.Valor(u"ICMS");
    f.aliq_red_Old = f.Valor(u"REDUCAO_ICMS");
    f.base_Old = f.Valor(u"BASE_CALCULO_ICMS");
    f.valor_icms_old = f.Valor(u"VALOR_ICMS_NFE");
    f.valor_total_Old = f.Valor(u"VALOR_MERCADORIA");
    f.valor_frete_Old = f.Valor(u"VALOR_FRETE");
    f.valor_unitario_Old = f.Valor(u"VALOR_UNITARIO_ITEM");
    f.valor_ipi_Old = f.Valor(u"VALOR_IPI");
    f.desconto_Old = f.Valor(u"PERCENTUAL_DESCONTO_ITEM");
    f.valorDescontoOld = f.Valor(u"VALOR_DESCONTO_ITEM");
    f.qtde_caixas_Old = f.qtde_caixas_New = f.Valor(u"QUANTIDADE_CAIXA");
    // The converted quantity is taken through Redonda at 4 places, unlike its neighbours, which
    // are stored as read; a comparison with it has to use the same scale.
    f.Qtde_Old = Redonda(f.Numero(u"QUANTIDADE_CONVERSAO"), 4).ToDouble();
    f.UNIDADE_MEDIDA_OLD = f.Campo(u"CODIGO_UNIDADE_MEDIDA").AsString();
}

// Runs the exit handlers of three code fields as if the user had left them, in the order listed,
// after trying to put the focus on the material.
void ExibicaoItem::SaiDosCodigos()
{
    TF_Nota_Entrada_Detalhe_Item_Novo& f = form_;
    if (f.DBEdit1->CanFocus())
        f.DBEdit1->SetFocus();
    for (void (TF_Nota_Entrada_Detalhe_Item_Novo::*saida)() :
         {&TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit20Exit, &TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit38Exit,
          &TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit51Exit}) {
        // The try stands inside the loop so that a refusal by one handler does not skip the next
        // ones. Only EAbort is absorbed; another exception still reaches the caller.
        try {
            (f.*saida)();
        } catch (const EAbort&) {
            // the code's refusal is on screen; the form opens anyway
        }
    }
}

// Goes from broad to narrow: whole panels first, then the single controls that differ from them.
// Reversing the order would let the panel calls undo the exceptions.
void ExibicaoItem::AplicaTravas()
{
    TF_Nota_Entrada_Detalhe_Item_Novo& f = form_;
    core::HabilitaComponentes(f.pnlCodigo, !plano_.codigoEValoresSomenteLeitura);
    core::HabilitaComponentes(f.pnlValores, !plano_.codigoEValoresSomenteLeitura);
    if (plano_.codigoEValoresSomenteLeitura) {
        // Unit, box quantity and IPI value are reopened here, after the panels were closed around
        // them.
        for (ui::Control* c : std::initializer_list<ui::Control*>{f.DBLookupComboBox1, f.DBEdit19, f.DBEdit15})
            c->SetEnabled(true);
        f.DBEdit19->SetReadOnly(false);
        f.DBEdit15->SetReadOnly(false);
    }
    // What a closed invoice's show left read-only is open again for the next item.
    GrupoStFcp& fcp = f.Impostos().StFcp();
    // Works in one direction only: it opens the pages for an invoice that may be changed. Closing
    // them for a query-only one is left to Conclui, after the pages have been set up.
    if (!plano_.somenteConsulta) {
        core::HabilitaComponentes(f.PageControl1, true);
        fcp.DBLCBFormatoICMSST->SetEnabled(true);
    }
    // Comes after the general opening so that its answer stands: an invoice in state 'C' passes
    // the block above and still has these six fields closed.
    for (ui::DBEdit* e : {fcp.Edt_BaseFCPST, fcp.Edt_AliquotaFCPST, fcp.Edt_ValorFCPST, fcp.Edt_BaseFCPSTRet,
                          fcp.Edt_AliquotaFCPSTRet, fcp.Edt_ValorFCPSTRet}) {
        e->SetEnabled(plano_.fcpStHabilitado);
        Colore(e, plano_.fcpStHabilitado);
    }
}

void ExibicaoItem::AplicaLayoutPais()
{
    TF_Nota_Entrada_Detalhe_Item_Novo& f = form_;
    // Abroad the cost needs no credit boxes: the unit cost moves up into their place.
    ui::Label* rotuloCusto = f.GroupBox2->findChild<ui::Label*>(QStringLiteral("Label10"));
    const bool iva = plano_.layoutIva;
    // Positions are absolute for both layouts, so repeated calls do not drift and either layout
    // can follow the other. Label and edit both rise by 51 (68 to 17, 64 to 13), which keeps them
    // aligned, and the box shrinks from 89 to 45.
    rotuloCusto->SetBounds(rotuloCusto->x(), iva ? 17 : 68, rotuloCusto->width(), rotuloCusto->height());
    f.DBEdit10->SetBounds(f.DBEdit10->x(), iva ? 13 : 64, f.DBEdit10->width(), f.DBEdit10->height());
    f.GroupBox2->SetBounds(f.GroupBox2->x(), f.GroupBox2->y(), f.GroupBox2->width(), iva ? 45 : 89);
}

// Second half of the opening, working from the plan Inicia stored. Tabs are shown or hidden before
// the form is sized, query-only closing follows the calls that enable batch buttons, and the focus
// comes last because it depends on what ended up enabled and visible.
void ExibicaoItem::Conclui()
{
    TF_Nota_Entrada_Detalhe_Item_Novo& f = form_;
    // An item that already has a use keeps it; the default goes only into an empty column of an
    // item being edited.
    if (f.Editando() && f.Campo(u"UTILIZACAO").IsNull())
        f.Grava(u"UTILIZACAO", QStringLiteral("C"));
    for (ui::DBCheckBox* caixa : {ckbBaseICMSPauta, ckbBaseICMSSTPauta}) {
        caixa->SetVisible(plano_.caixasPautaVisiveis);
        caixa->SetEnabled(false);
    }
    // A new item starts without remarks for the fiscal books; its tax code opens them.
    if (f.MainTable->State() == data::dsInsert) {
        GrupoDesoneracao& desoneracao = f.Impostos().Desoneracao();
        desoneracao.HabilitaObsLivros(false);
        desoneracao.dbCheckImprimeObsLivros->SetEnabled(false);
    }
    // The memo sits on pnlValores, which AplicaTravas switched as a whole, so its own setting has
    // to be applied afterwards.
    DBMemo1->SetEnabled(plano_.detalhesHabilitado);
    Colore(DBMemo1, plano_.detalhesHabilitado);
    AplicaLotes();
    AplicaQuantidadeEstoque();
    AplicaPatrimonio();

    // The taxes open on the company's own: the value-added tax abroad, else the ICMS.
    f.PageControl4->SetActivePage(plano_.layoutIva ? f.TabSheetIVA : f.TabSheet10);
    // Must stay below AplicaLotes, which enables the modify button regardless of the invoice's
    // state; placed earlier, this would be partly undone.
    if (plano_.somenteConsulta) {
        core::HabilitaComponentes(f.PageControl1, false);
        f.Impostos().StFcp().DBLCBFormatoICMSST->SetEnabled(false);
    }
    // Set in both directions, so the buttons and their menu entries come back when the next
    // invoice may be changed.
    for (ui::Control* c : std::initializer_list<ui::Control*>{f.B_Novo, f.B_Grava})
        c->SetEnabled(!plano_.somenteConsulta);
    f.Novo1->SetEnabled(!plano_.somenteConsulta);
    f.Grava1->SetEnabled(!plano_.somenteConsulta);
    // The height depends on the visible tabs, so this follows the calls that show or hide the
    // batch and asset tabs.
    AjustaForm();
    // An item to distribute opens on its distribution.
    if (f.tsDistribuicao->TabVisible())
        f.PageControl1->SetActivePage(f.tsDistribuicao);
    // Runs after the distribution tab was brought forward, so a plan whose focus is the batch tab
    // has the last word on the active page.
    AplicaMaterialEFoco();
}

// Shows the batch tab and sets what may be done in it. With origin 'R' adding and removing batches
// and the distribution tab are closed, while modifying stays open because the validity dates are
// entered that way.
void ExibicaoItem::AplicaLotes()
{
    TF_Nota_Entrada_Detalhe_Item_Novo& f = form_;
    f.tsLoteValidade->SetTabVisible(plano_.abaLoteVisivel);
    LotesValidadeItem& lotes = *f.Lotes;
    // An invoice of origin 'R' came with its batches: only their validity dates are typed.
    const bool livres = !plano_.lotesSoValidade;
    f.tsDistribuicao->SetEnabled(livres);
    lotes.b_AdicionaLote->SetEnabled(livres);
    lotes.b_ExcluiLote->SetEnabled(livres);
    lotes.b_ModificaLote->SetEnabled(true);
    BloqueiaGradeLote(plano_.lotesSoValidade);
}

void ExibicaoItem::BloqueiaGradeLote(bool bloqueia)
{
    LotesValidadeItem& lotes = *form_.Lotes;
    for (int i = 0; i < lotes.DBGrid2->ColumnCount(); ++i) {
        ui::GridColumn& coluna = lotes.DBGrid2->Columns(i);
        // Unlocking restores each column's own flag instead of clearing it, so a column that was
        // read-only from the start stays read-only.
        coluna.SetReadOnly(bloqueia ? coluna.FieldName() != u"DATA_VALIDADE" : colunasLoteSomenteLeitura_.at(size_t(i)));
    }
    // The statement is narrowed together with the grid: under the lock an update stores the
    // validity date alone, whatever else the row in memory holds.
    lotes.Upd_LoteValidade->SetModifySQL(
        bloqueia ? QStringList{QStringLiteral("UPDATE VORNA_MAT.LOTE_VALIDADE SET DATA_VALIDADE = :DATA_VALIDADE "
                                              "WHERE ID_LOTE_VALIDADE = :OLD_ID_LOTE_VALIDADE")}
                 : modificacaoLoteCompleta_);
}

void ExibicaoItem::AplicaPatrimonio()
{
    TF_Nota_Entrada_Detalhe_Item_Novo& f = form_;
    const bool controlado = f.Q_Categoria->FieldByName(u"CONTROLE_PATRIMONIAL").AsInteger() == 1;
    f.TabSheet1->SetTabVisible(controlado);
    // The asset part arranges itself by operation only when its tab is shown; a category without
    // asset control just hides the tab.
    if (controlado)
        f.Patrimonio->MostraPorOperacao();
}

// Switches the stock quantity between an edit and a plain figure. Each property is set for both
// cases, since the same control serves one item after another.
void ExibicaoItem::AplicaQuantidadeEstoque()
{
    TF_Nota_Entrada_Detalhe_Item_Novo& f = form_;
    const bool digitada = plano_.quantidadeEstoqueDigitada;
    f.DBEdit19->SetVisible(plano_.quantidadeCaixaVisivel);
    Label23->SetVisible(plano_.quantidadeCaixaVisivel);
    ui::DBEdit& estoque = *f.DBTxtQdtEstoque;
    // Typed by hand it is an edit like the others; computed, it reads as a figure.
    estoque.SetReadOnly(!digitada);
    estoque.SetTabStop(digitada);
    estoque.SetColor(ui::ColorFromName(digitada ? "clWindow" : "clBtnFace"));
    estoque.setFrame(digitada);
    estoque.SetFontBold(!digitada);
    estoque.SetFontColor(ui::ColorFromName(digitada ? "clBlack" : "clNavy"));
    estoque.SetBounds(estoque.x(), digitada ? 20 : 22, estoque.width(), digitada ? 21 : 18);
    // Stops the form from computing the stock quantity over the one the user types.
    f.vCalculaQtdeEstoque = !digitada;
    // A typed stock quantity replaces the box count, so a count left from before is cleared,
    // provided the item is being edited.
    if (digitada && f.Editando())
        f.Grava(u"QUANTIDADE_CAIXA", QVariant());
    // GuardaValoresIniciais took these two before the count was cleared. If the item had 12 boxes,
    // both would still say 12 against an empty column, so they are read again.
    if (digitada)
        f.qtde_caixas_Old = f.qtde_caixas_New = f.Valor(u"QUANTIDADE_CAIXA");
}

void ExibicaoItem::AplicaMaterialEFoco()
{
    TF_Nota_Entrada_Detalhe_Item_Novo& f = form_;
    f.DBEdit1->SetEnabled(plano_.materialHabilitado);
    Colore(f.DBEdit1, plano_.materialHabilitado);
    f.b_fornecedor->SetEnabled(plano_.pesquisaMaterialHabilitada);
    // Qt reports a widget as visible only when its parents are too, so on a form not yet shown no
    // target qualifies and the focus stays where it is.
    auto podeFocar = [](QWidget* w) { return w->isEnabled() && w->isVisible(); };
    QWidget* foco = nullptr;
    switch (plano_.foco) {
    case FocoInicialItem::Material:
        foco = f.DBEdit1;
        break;
    case FocoInicialItem::Almoxarifado:
        // The warehouse may be closed or hidden; the purchase quantity is then the next field to
        // type in.
        foco = podeFocar(f.DBEdit11) ? static_cast<QWidget*>(f.DBEdit11) : f.DBEdit13;
        break;
    case FocoInicialItem::QuantidadeCaixa:
        foco = f.DBEdit19;
        break;
    case FocoInicialItem::QuantidadeCompra:
        foco = f.DBEdit13;
        break;
    case FocoInicialItem::Unidade:
        foco = f.DBLookupComboBox1;
        break;
    case FocoInicialItem::AbaLote:
        // Selects a page and leaves foco null, so no control is focused; with the batch tab hidden
        // nothing happens at all.
        if (f.tsLoteValidade->TabVisible())
            f.PageControl1->SetActivePage(f.tsLoteValidade);
        break;
    }
    if (foco && podeFocar(foco))
        foco->setFocus();
    // The first field of the tab order is the first one that may be typed.
    for (ui::DBEdit* e : {f.DBEdit1, f.DBEdit11, f.DBEdit13})
        if (e->Enabled()) {
            f.FirstTabField = e;
            break;
        }
}

void ExibicaoItem::AjustaForm()
{
    TF_Nota_Entrada_Detalhe_Item_Novo& f = form_;
    // The lower pages are worth their space only if at least one of these four tabs is visible;
    // without them the form is 227 pixels shorter (742 against 515).
    const bool inferiores = f.tsDistribuicao->TabVisible() || f.tsLoteValidade->TabVisible() ||
                            f.TabSheet1->TabVisible() || f.tsImportacao->TabVisible();
    f.PageControl1->SetVisible(inferiores);
    f.resize(f.width(), inferiores ? 742 : 515);
    // Called after the resize, because a form that has just grown may reach below the screen.
    MantemNaTela(30);
}

void ExibicaoItem::MantemNaTela(int margemInferior)
{
    // The form may have no screen of its own yet, hence the primary one; with neither, the
    // position is left alone.
    QScreen* tela = form_.screen() ? form_.screen() : QGuiApplication::primaryScreen();
    if (!tela)
        return;
    const QRect area = tela->availableGeometry();
    QPoint p = form_.pos();
    p.setX(std::max(p.x(), 0));
    p.setY(std::max(p.y(), 0));
    // A form that sticks out is shifted by just the excess: at x 500 with a width of 1000 and a
    // right edge of 1365 it moves to 365. One wider than the area ends at 0, so its left side
    // remains reachable.
    if (p.x() + form_.frameGeometry().width() > area.right())
        p.setX(std::max(0, area.right() - form_.frameGeometry().width()));
    // Same rule downwards, less the margin: with a bottom of 1039, margin 30 and height 742, a
    // form at y 400 moves to 267 (1009 less 742).
    if (p.y() + form_.frameGeometry().height() > area.bottom() - margemInferior)
        p.setY(std::max(0, area.bottom() - margemInferior - form_.frameGeometry().height()));
    if (p != form_.pos())
        form_.move(p);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::B_NovoClick()
{
    // The inherited click goes first; if it leaves by exception, the locks of the current item are
    // not lifted.
    TF_DetailGrid2::B_NovoClick();
    // An item opened to be changed locked its material; the new one is free.
    DBEdit11->SetEnabled(true);
    b_almoxarifado->SetEnabled(true);
    // Opening the buttons would not be enough: Edit1Exit and b_fornecedorClick do not replace the
    // material while this field is read-only.
    Campo(u"CODIGO_MATERIAL").SetReadOnly(false);
    b_fornecedor->SetEnabled(true);
}

} // namespace ne::entry_invoice
