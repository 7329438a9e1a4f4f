#include "entry_invoice/item/grupo_iva_remessa.h"

#include "entry_invoice/record/padroes_item_novo.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "entry_invoice/item/controles_item.h"
#include "entry_invoice/item/grupo_desoneracao.h"
#include "entry_invoice/item/grupo_difal.h"
#include "entry_invoice/item/grupo_ibs_cbs.h"
#include "entry_invoice/item/impostos_do_item.h"
#include "forms/pesquisa_global.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

namespace ne::entry_invoice {
namespace {

// The storage remittances of the invoice's supplier with a line of the
// item's material, still issued.
const QString kRemessas = QStringLiteral(R"(FROM VORNA_MAT.NOTA_SAIDA NS
  JOIN VORNA_VEN.CATEGORIA_PEDIDO CP ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = NS.SEQUENCIAL_CATEGORIA_PEDIDO
  JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE
  JOIN VORNA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = C.ID_ENTIDADE
 WHERE NS.SITUACAO = 'I' AND CP.REMESSA_ARMAZENAGEM = 1 AND F.CODIGO_FORNECEDOR = :fornecedor
   AND EXISTS (SELECT 1 FROM VORNA_VEN.ITEM_SAIDA_PRODUTO ISP
                 JOIN VORNA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = ISP.SEQUENCIAL_PRODUTO
                WHERE ISP.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA AND PR.CODIGO_MATERIAL = :material))");

QString TipoTributacao(const QString& cst)
{
    return core::BuscaCampo(QStringLiteral("VORNA_FIS.SITUACAO_TRIBUTARIA"), QStringLiteral("CODIGO_TIPO_TRIBUTACAO"),
                            QStringLiteral("CODIGO_SITUACAO_TRIBUTARIA"), {}, cst)
        .toString();
}

} // namespace

GrupoIvaRemessa::GrupoIvaRemessa(ImpostosDoItem& item) : item_(item)
{
    auto& f = item_.form;
    const ControlesItem m(f.DS_Item);
    auto* aba = f.TabSheetIVA;
    m.Rotulados(aba, {{&DBEditRubro, "DBEditRubro", "CODIGO_SITUACAO_TRIBUTARIA", "Rubro", 8, 4, 50}});
    DBEditRubro->SetMaxLength(3);
    B_Rubro = m.Botao(aba, "B_Rubro", 60, 22);
    DBText20 = m.Texto(aba, "DBText20", "DESCRICAO_SITUACAO_TRIBUTARIA", 90, 24, 500);
    m.Rotulados(aba, {{&DBEditInciso, "DBEditInciso", "IVA_INCISO", "Inciso", 8, 52, 80},
                      {&DBEditCasilla, "DBEditCasilla", "IVA_CAIXA", "Casilla", 98, 52, 80},
                      {&DBEditBaseIVA, "DBEditBaseIVA", "BASE_CALCULO_ICMS", "Base Cálculo", 188, 52, 100},
                      {&DBEditAliquotaIVA, "DBEditAliquotaIVA", "ICMS", "Alíquota", 298, 52, 70},
                      {&DBEditImpostoIVA, "DBEditImpostoIVA", "VALOR_ICMS_NFE", "Valor Imposto", 378, 52, 100}});
    LigaPesquisa(DBEditRubro, B_Rubro, [this] { B_RubroClick(); });
    DBEditRubro->OnEnter = [this] { rubroAntes_ = item_.Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString(); };
    DBEditRubro->OnExit = [this] { DBEditRubroExit(); };
    DBEditBaseIVA->OnEnter = [this] { baseAntes_ = item_.Campo(u"BASE_CALCULO_ICMS").AsFloat(); };
    DBEditBaseIVA->OnExit = [this] { DBEditBaseIVAExit(); };
    DBEditAliquotaIVA->OnEnter = [this] { aliquotaAntes_ = item_.Campo(u"ICMS").AsFloat(); };
    DBEditAliquotaIVA->OnExit = [this] { DBEditAliquotaIVAExit(); };
    DBEditImpostoIVA->OnEnter = [this] { valorAntes_ = item_.Campo(u"VALOR_ICMS_NFE").AsFloat(); };
    DBEditImpostoIVA->OnExit = [this] { DBEditImpostoIVAExit(); };

    // The remittance note sits on the code strip, after the material's name.
    lblNotaRemessa = m.Rotulo(f.pnlCodigo, QStringLiteral("Nota Remessa"), 660, 4, 90);
    edtNotaRemessa = m.Edit(f.pnlCodigo, "edtNotaRemessa", "NOTA_REMESSA", 660, 22, 90);
    btnNotaRemessa = m.Botao(f.pnlCodigo, "btnNotaRemessa", 752, 22);
    LigaPesquisa(edtNotaRemessa, btnNotaRemessa, [this] { btnNotaRemessaClick(); });
    edtNotaRemessa->OnExit = [this] { edtNotaRemessaExit(); };
    f.PageControl4->OnChange = [this] { PageControl4Change(); };
}

void GrupoIvaRemessa::Mostra()
{
    auto& f = item_.form;
    // A company abroad enters its value-added tax instead of the Brazilian taxes.
    const bool iva = item_.CodigoPaisEmpresa() == kPaisEmpresaIva;
    for (ui::TabSheet* t : {f.TabSheet10, f.TabSheetST, f.TabSheetIPI, f.TabSheetPisCofins, f.TabSheetIss})
        t->SetTabVisible(!iva);
    f.TabSheetIVA->SetTabVisible(iva);
    for (ui::DBCheckBox* c : {f.cbIcms, f.cbIpi, f.cbPis, f.cbCofins, f.CBICMSST, f.cbxDifAliquota})
        c->SetVisible(!iva);
    if (iva)
        f.PageControl4->SetActivePage(f.TabSheetIVA);
    // The remittance note only where the category returns storage remittances.
    const bool remessa = core::BuscaCampo(QStringLiteral("VORNA_MAT.CATEGORIA_NOTA_ENTRADA"),
                                          QStringLiteral("NVL(REALIZAR_APONTAMENTO_RET_REM, 0)"),
                                          QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA"), {},
                                          item_.CampoNota(u"SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat())
                             .toInt() == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{lblNotaRemessa, edtNotaRemessa, btnNotaRemessa})
        w->setVisible(remessa);
}

void GrupoIvaRemessa::B_RubroClick()
{
    DBEditRubro->SetFocus();
    const QVariant codigo = forms::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT DESCRICAO \"Descrição\", CODIGO_SITUACAO_TRIBUTARIA \"Código\" "
                       "FROM VORNA_FIS.SITUACAO_TRIBUTARIA ORDER BY DESCRICAO"),
        2, 1, 1, forms::pgWordSearch);
    if (codigo.isNull() || !item_.Editando())
        return;
    item_.Grava(u"CODIGO_SITUACAO_TRIBUTARIA", codigo);
    DBEditRubroExit();
}

void GrupoIvaRemessa::DBEditRubroExit()
{
    if (!item_.Editando())
        return;
    const QString cst = item_.Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString().trimmed();
    if (cst.isEmpty()) {
        item_.Campo(u"DESCRICAO_SITUACAO_TRIBUTARIA").Clear();
        Abort();
    }
    item_.Grava(u"DESCRICAO_SITUACAO_TRIBUTARIA",
                core::BuscaCampo(QStringLiteral("VORNA_FIS.SITUACAO_TRIBUTARIA"), QStringLiteral("DESCRICAO"),
                                 QStringLiteral("CODIGO_SITUACAO_TRIBUTARIA"), {}, cst)
                    .toString());
    auto& f = item_.form;
    f.sit_trib_New = cst;
    const bool mudou = cst != rubroAntes_;
    auto* livros = item_.Desoneracao().dbCheckImprimeObsLivros;
    if (item_.CampoNota(u"SITUACAO").AsString() != u"F") {
        livros->SetEnabled(!DBEditAliquotaIVA->Enabled());
        if (mudou) {
            if (rubroAntes_.isEmpty()) {
                item_.Desoneracao().HabilitaObsLivros(livros->Checked());
            } else {
                const bool antesTributado = TipoTributacao(rubroAntes_) == u"1";
                const bool agoraTributado = TipoTributacao(cst) == u"1";
                if (antesTributado && !agoraTributado)
                    item_.Desoneracao().HabilitaObsLivros(livros->Checked());
                else if (!antesTributado && agoraTributado)
                    livros->SetChecked(!DBEditAliquotaIVA->Enabled());
            }
        }
    } else {
        livros->SetEnabled(false);
    }
    const bool recalcula = mudou || DBEditInciso->CanFocus();
    item_.Recalcula({.base = recalcula, .valorIcms = recalcula});
    rubroAntes_ = cst;
    f.Valor_Unitario();
}

void GrupoIvaRemessa::DBEditBaseIVAExit()
{
    if (!item_.Editando())
        return;
    if (item_.Campo(u"BASE_CALCULO_ICMS").AsFloat() != baseAntes_) {
        item_.Recalcula({.valorIcms = true});
        item_.Grava(u"TRIBUTACAO_ALTERADA_MANUAL", 1);
    } else {
        item_.Recalcula({});
    }
}

void GrupoIvaRemessa::DBEditAliquotaIVAExit()
{
    if (!item_.Editando())
        return;
    item_.form.Valor_Unitario();
    const bool mudou = item_.Campo(u"ICMS").AsFloat() != aliquotaAntes_;
    item_.form.aliq_New = item_.Campo(u"ICMS").AsFloat();
    item_.Recalcula(mudou ? AtualizaItem{.base = true, .valorIcms = true} : AtualizaItem{});
}

// A value typed marks the taxation as changed by hand; nothing is recomputed.
void GrupoIvaRemessa::DBEditImpostoIVAExit()
{
    if (item_.Editando() && item_.Campo(u"VALOR_ICMS_NFE").AsFloat() != valorAntes_)
        item_.Grava(u"TRIBUTACAO_ALTERADA_MANUAL", 1);
}

void GrupoIvaRemessa::btnNotaRemessaClick()
{
    if (!btnNotaRemessa->Enabled())
        return;
    edtNotaRemessa->SetFocus();
    const QString sql = QStringLiteral("SELECT DISTINCT NS.NOTA_SAIDA \"Nota Saída\", NS.DATA_SAIDA \"Data Saída\" ") +
                        kRemessas + QStringLiteral(" ORDER BY NS.DATA_SAIDA");
    data::Params parametros;
    parametros.CreateParam(data::ftFloat, QStringLiteral("fornecedor")).SetAsFloat(item_.CampoNota(u"CODIGO_FORNECEDOR").AsFloat());
    parametros.CreateParam(data::ftFloat, QStringLiteral("material")).SetAsFloat(item_.Campo(u"CODIGO_MATERIAL").AsFloat());
    const QVariant nota = forms::F_PesquisaGlobal2->Open(sql, 1, 1, 1, forms::pgWordSearch, parametros);
    if (nota.isNull() || !item_.Editando())
        return;
    item_.Grava(u"NOTA_REMESSA", nota);
    edtNotaRemessaExit();
}

void GrupoIvaRemessa::edtNotaRemessaExit()
{
    if (!item_.Editando())
        return;
    if (item_.Campo(u"NOTA_REMESSA").AsString().trimmed().isEmpty()) {
        item_.Campo(u"SEQUENCIAL_NOTA_SAIDA").Clear();
        return;
    }
    auto q = core::ConsultaDataBase(QStringLiteral("SELECT NS.SEQUENCIAL_NOTA_SAIDA ") + kRemessas +
                                    QStringLiteral(" AND NS.NOTA_SAIDA = :nota ORDER BY NS.SEQUENCIAL_NOTA_SAIDA"));
    q->ParamByName(u"fornecedor").SetAsFloat(item_.CampoNota(u"CODIGO_FORNECEDOR").AsFloat());
    q->ParamByName(u"material").SetAsFloat(item_.Campo(u"CODIGO_MATERIAL").AsFloat());
    q->ParamByName(u"nota").SetAsFloat(item_.Campo(u"NOTA_REMESSA").AsFloat());
    const QVariant chave = core::PrimeiroValor(*q);
    if (chave.isNull()) {
        ui::MessageDlg(QStringLiteral("Atenção! Nota Remessa não localizada. Por favor verifique."),
                       ui::mtInformation, ui::mbOK);
        item_.Campo(u"SEQUENCIAL_NOTA_SAIDA").Clear();
        Abort();
    }
    item_.Grava(u"SEQUENCIAL_NOTA_SAIDA", chave);
}

void GrupoIvaRemessa::PageControl4Change()
{
    auto& f = item_.form;
    item_.IbsCbs().btnIBSSitTributaria->SetEnabled(false);
    item_.IbsCbs().btnIBSClassifTributaria->SetEnabled(false);
    ui::TabSheet* pagina = f.PageControl4->ActivePage();
    ui::DBEdit* primeiro = pagina == f.TabSheet10          ? f.DBEdit20
                           : pagina == f.TabSheetST        ? f.DbEdtAliquotaAproveitamentoICMSST
                           : pagina == f.TabSheetIPI       ? f.DBEdit38
                           : pagina == f.TabSheetPisCofins ? f.DBEdit51
                           : pagina == f.TabSheetIss       ? f.DBEdit58
                           : pagina == f.tbDifal           ? item_.Difal().edtDifaBaseCalcUFTermino
                                                           : nullptr;
    if (primeiro && primeiro->CanFocus())
        primeiro->SetFocus();
}

} // namespace ne::entry_invoice
