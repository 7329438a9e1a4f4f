/*
 * Brings a material into the invoice item and fills the columns that depend on it. Edit1Exit
 * starts from the supplier's code and b_fornecedorClick from the search dialog; both write through
 * the form's Grava and leave the item untouched while it is not being edited. The first then fills
 * unit, purchase unit and warehouse itself, the second hands over to the form's own DBEdit1Exit.
 * AplicaParametrosIva copies a complete set of tax parameters or none, then locks their edits.
 * ValidaNotaAlmoxarifado stands apart: it only reads the two datasets it is given and reports a
 * mismatch.
 */
#include "entry_invoice/item/entrada_material.h"

#include "entry_invoice/record/padroes_item_novo.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "entry_invoice/item/controles_item.h"
#include "entry_invoice/item/grupo_iva_remessa.h"
#include "entry_invoice/item/impostos_do_item.h"
#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"
#include "entry_invoice/item/pesquisas_item.h"
#include "entry_invoice/record/consulta.h"
#include "entry_invoice/record/nota_entrada.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

#include <QDate>

#include <algorithm>

namespace ne::entry_invoice {
namespace {

// A control that cannot take the focus is passed over silently, so refusals can call this whatever
// state the form is in.
void Foca(ui::Control* controle)
{
    if (controle->CanFocus())
        controle->SetFocus();
}

} // namespace

// Refuses only on a proven mismatch: no material, no reception line, or a reception line without a
// warehouse all pass. When the material stands on several reception lines, the one with the lowest
// ID_ITEM_RECEPCAO_PRODUTO is compared.
bool ValidaNotaAlmoxarifado(const data::DataSet& item, const data::DataSet& nota)
{
    const QVariant material = item.FieldByName(u"CODIGO_MATERIAL").Value();
    if (material.isNull() || material.toDouble() == 0)
        return true;
    // Only the reception's line of this material decides: the warehouse the
    // reception of another material used says nothing about this one.
    const std::vector<QVariant> recepcao = PrimeiraLinha(
        QStringLiteral("SELECT IR.CODIGO_ALMOXARIFADO, A.NOME FROM VORNA_VEN.RECEPCAO_PRODUTO R "
                       "JOIN VORNA_VEN.ITEM_RECEPCAO_PRODUTO IR ON IR.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO "
                       "JOIN VORNA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = R.ID_ENTIDADE "
                       "LEFT JOIN VORNA_MAT.ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = IR.CODIGO_ALMOXARIFADO "
                       "WHERE R.CODIGO_EMPRESA = :EMPRESA AND R.NUMERO_NOTA_ENTRADA = :NOTA AND R.SERIE = :SERIE "
                       "AND F.CODIGO_FORNECEDOR = :FORNECEDOR AND IR.CODIGO_MATERIAL = :MATERIAL "
                       "ORDER BY IR.ID_ITEM_RECEPCAO_PRODUTO"),
        {{"EMPRESA", nota.FieldByName(u"CODIGO_EMPRESA").Value()},
         {"NOTA", nota.FieldByName(u"NOTA_ENTRADA").Value()},
         {"SERIE", nota.FieldByName(u"SERIE").AsString()},
         {"FORNECEDOR", nota.FieldByName(u"CODIGO_FORNECEDOR").Value()},
         {"MATERIAL", material}});
    // The empty test must come first, since the other two index the row. Codes are compared as
    // numbers, and an empty item warehouse counts as 0: a reception into warehouse 3 refuses an
    // item that has none.
    const QVariant almoxarifado = item.FieldByName(u"CODIGO_ALMOXARIFADO").Value();
    if (recepcao.empty() || recepcao[0].isNull() || recepcao[0].toDouble() == almoxarifado.toDouble())
        return true;
    // The reception query joins only the name of its own warehouse, so the item's is looked up
    // here, once a message is certain.
    const QString nomeItem = Escalar(QStringLiteral("SELECT NOME FROM VORNA_MAT.ALMOXARIFADO "
                                                    "WHERE CODIGO_ALMOXARIFADO = :ALMOXARIFADO"),
                                     {{"ALMOXARIFADO", almoxarifado}})
                                 .toString();
    // All seven texts go into one arg call, which replaces the markers in a single pass; a percent
    // sign inside a warehouse name is therefore not taken for a marker.
    ui::MessageDlg(QStringLiteral("O Almoxarifado: %1 - %2 está Divergente do Almoxarifado %3 - %4 Informado nos Itens "
                                  "da Nota: %5 Série: %6 Emitida Dia: %7 Por Favor, Verifique o Almoxarifado!")
                       .arg(QString::number(almoxarifado.toLongLong()), nomeItem,
                            QString::number(recepcao[0].toLongLong()), recepcao[1].toString(),
                            nota.FieldByName(u"NOTA_ENTRADA").AsString(), nota.FieldByName(u"SERIE").AsString(),
                            nota.FieldByName(u"DATA_EMISSAO").AsDateTime().date().toString(u"dd/MM/yyyy")),
                   ui::mtError, ui::mbOK);
    return false;
}

EntradaMaterialItem::EntradaMaterialItem(TF_Nota_Entrada_Detalhe_Item_Novo& form) : form_(form)
{
    const ControlesItem m(form.DS_Item);
    // After the remittance note, which shows only on some categories.
    lblFabricante = m.Rotulo(form.pnlCodigo, QStringLiteral("Código Fabricante"), 790, 4, 110);
    // This edit has no data source, unlike the DB edits of the form: Mostra loads its text and
    // Edit1Exit writes it back.
    Edit1 = new ui::Edit(form.pnlCodigo, QStringLiteral("Edit1"));
    Edit1->SetBounds(790, 22, 84, 22);
    // Both handlers capture this object, so it has to live as long as the controls can fire them.
    Edit1->OnExit = [this] { Edit1Exit(); };
    form.b_fornecedor->OnClick = [this] { b_fornecedorClick(); };
}

void EntradaMaterialItem::Mostra()
{
    Edit1->SetText(form_.Campo(u"CODIGO_MATERIAL_FORNECEDOR").AsString());
}

void EntradaMaterialItem::Edit1Exit()
{
    auto& f = form_;
    const QString codigo = Edit1->Text().trimmed();
    // An empty code changes nothing in the item, and neither does leaving the field outside
    // editing.
    if (codigo.isEmpty() || !f.Editando())
        return;
    // The code is looked up together with the invoice's supplier, because the same code may name
    // different materials at different suppliers.
    const std::vector<QVariant> doFornecedor = PrimeiraLinha(
        QStringLiteral("SELECT M.CODIGO_MATERIAL, M.DESCRICAO FROM VORNA_MAT.MATERIAL_FORNECEDOR MF "
                       "JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = MF.CODIGO_MATERIAL "
                       "WHERE MF.CODIGO_FORNECEDOR = :FORNECEDOR AND MF.CODIGO_MATERIAL_FORNECEDOR = :CODIGO"),
        {{"FORNECEDOR", f.CampoNota(u"CODIGO_FORNECEDOR").Value()}, {"CODIGO", codigo}});
    if (doFornecedor.empty()) {
        // The focus moves before Abort, which leaves the method by exception; no column of the
        // item has been written at this point.
        ui::MessageDlg(QStringLiteral("Código Material Fornecedor não Cadastrado !"), ui::mtError, ui::mbOK);
        // Nothing of another material is taken for a code that names none.
        Foca(f.DBEdit1);
        Abort();
    }
    if (!f.Campo(u"CODIGO_MATERIAL").ReadOnly()) {
        f.Grava(u"NOME_MATERIAL", doFornecedor[1]);
        f.Grava(u"CODIGO_MATERIAL", doFornecedor[0]);
    }
    f.Grava(u"CODIGO_MATERIAL_FORNECEDOR", codigo);
    // The box quantity comes next when the form shows it, otherwise the purchase quantity;
    // AplicaQuantidadeEstoque decides that visibility.
    Foca(f.DBEdit19->isVisible() ? f.DBEdit19 : f.DBEdit13);

    // Read back from the item instead of from the row found above: with a read-only
    // CODIGO_MATERIAL the item kept its own material, and the unit has to be that one's.
    const double material = f.Valor(u"CODIGO_MATERIAL");
    const std::vector<QVariant> dados =
        PrimeiraLinha(QStringLiteral("SELECT M.UNIDADE, U.DESCRICAO, M.CODIGO_ALMOXARIFADO FROM VORNA_MAT.MATERIAL M "
                                     "LEFT JOIN VORNA_MAT.UNIDADE_MEDIDA U ON U.CODIGO_UNIDADE_MEDIDA = M.UNIDADE "
                                     "WHERE M.CODIGO_MATERIAL = :MATERIAL"),
                      {{"MATERIAL", material}});
    // The outer join keeps the material's row even when its unit has no description, so the unit
    // code still arrives.
    if (!dados.empty()) {
        f.Grava(u"UNIDADE_ENTRADA", dados[0]);
        f.Grava(u"DESC_UNIDADE_ENTRADA", dados[1]);
    }
    f.AtualizaUnidadeCompra(material);
    // An existing item keeps the warehouse it was stored with, and a material of 0 asks for none.
    if (f.MainTable->State() == data::dsInsert && material != 0) {
        if (dados.empty()) {
            ui::MessageDlg(QStringLiteral("Este material não possui almoxarifado !"), ui::mtError, ui::mbOK);
            Abort();
        }
        f.Grava(u"CODIGO_ALMOXARIFADO", dados[2]);
    }
}

void EntradaMaterialItem::b_fornecedorClick()
{
    auto& f = form_;
    Foca(f.DBEdit1);
    FiltroPesquisaMaterial filtro;
    // With any other setting the filter's supplier stays at its default, and the search is not
    // narrowed to the invoice's supplier.
    if (core::LeConfiguracao(QStringLiteral("UTILIZA_MATERIAL_FORNECEDOR")).toInt() == 1)
        filtro.fornecedor = f.CampoNota(u"CODIGO_FORNECEDOR").AsFloat();
    filtro.devolvidos = f.detalhe_.SolicitaBoletimOcorrencia() == 1;
    const QVariant material = PesquisaMaterial(filtro);
    // Without a chosen material, outside editing or with a locked material field, the result is
    // dropped before anything is written.
    if (material.isNull() || !f.Editando() || f.Campo(u"CODIGO_MATERIAL").ReadOnly())
        return;
    f.Grava(u"CODIGO_MATERIAL", material);
    // Has to follow the write, because the exit handler works on the material already in the item.
    f.DBEdit1Exit();
}

void EntradaMaterialItem::AplicaParametrosIva()
{
    auto& f = form_;
    if (f.nota_.CodigoPaisEmpresa != kPaisEmpresaIva)
        return;
    const std::vector<QVariant> iva =
        PrimeiraLinha(QStringLiteral("SELECT IVA_CODIGO_CFOP, IVA_RUBRO, IVA_INCISO, IVA_CAIXA, IVA_ALIQUOTA "
                                     "FROM VORNA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :MATERIAL"),
                      {{"MATERIAL", f.Campo(u"CODIGO_MATERIAL").Value()}});
    // One blank among the five is enough to refuse: CFOP, rubro, inciso and caixa filled but no
    // rate gives false, and none of them is copied. A rate that reads as "0" counts as filled.
    const bool completos =
        !iva.empty() && std::all_of(iva.begin(), iva.end(), [](const QVariant& v) { return !v.toString().trimmed().isEmpty(); });
    if (!completos) {
        ui::MessageDlg(QStringLiteral("ATENÇÃO! \rO Produto informado ") + f.Campo(u"CODIGO_MATERIAL").AsString() +
                           QStringLiteral(" - ") + f.Campo(u"NOME_MATERIAL").AsString() + QStringLiteral("\r") +
                           QStringLiteral(" não possui Parametros IVA cadastrado para o mesmo! Por favor, verifique!"),
                       ui::mtError, ui::mbOK);
        // Returns instead of aborting, so the caller carries on after the message; the edits below
        // are not locked in this case.
        Foca(f.DBEdit1);
        return;
    }
    // The five columns are stored before the two exit handlers run, so what these read from the
    // item belongs to the new material and not partly to the previous one.
    f.Grava(u"CODIGO_NATUREZA_OPERACAO", iva[0]);
    f.Grava(u"CODIGO_SITUACAO_TRIBUTARIA", iva[1]);
    f.Grava(u"IVA_INCISO", iva[2]);
    f.Grava(u"IVA_CAIXA", iva[3]);
    f.Grava(u"ICMS", iva[4]);
    f.DBEdit18Exit();
    GrupoIvaRemessa& g = f.Impostos().IvaRemessa();
    g.DBEditRubroExit();
    // The material decides the value-added tax; the user no longer types it.
    for (ui::Control* c : std::initializer_list<ui::Control*>{f.DBEdit18, f.b_cfop, g.DBEditRubro, g.B_Rubro,
                                                              g.DBEditInciso, g.DBEditCasilla, g.DBEditBaseIVA,
                                                              g.DBEditAliquotaIVA, g.DBEditImpostoIVA})
        c->SetEnabled(false);
}

// ------------------------------------------------------------------ the form's purchase unit

void TF_Nota_Entrada_Detalhe_Item_Novo::AtualizaUnidadeCompra(double material)
{
    // Only an empty purchase unit is filled, from the database function for this invoice and
    // material; a unit already in the item survives a change of material.
    if (Campo(u"CODIGO_UNIDADE_MEDIDA").IsNull()) {
        auto unidade = core::ConsultaDataBase(QStringLiteral("SELECT VORNA_MAT.F_UNIDADE_COMPRA(:nota, :material) FROM DUAL"));
        unidade->ParamByName(u"nota").SetAsFloat(CampoNota(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat());
        unidade->ParamByName(u"material").SetAsFloat(material);
        Grava(u"CODIGO_UNIDADE_MEDIDA", core::PrimeiroValor(*unidade));
    }
    // The list of units depends on the material, so it is refreshed even when the unit itself
    // stayed. The parameter takes effect only on reopening, and the combo reloads last to pick up
    // the new rows.
    Q_Unidade->Close();
    Q_Unidade->ParamByName(u"material").SetAsFloat(material);
    Q_Unidade->Open();
    DBLookupComboBox1->ReloadList();
}

} // namespace ne::entry_invoice
