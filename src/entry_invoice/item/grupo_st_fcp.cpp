/*
 * Builds the item form's fields for the ICMS-ST retained earlier and for the FCP by substitution,
 * and keeps the amounts they feed in the item row. The constructor creates the controls and wires
 * their handlers; Mostra then fills the format list, and AplicaSubstituicao decides which fields
 * are open. Choosing a format runs the item's recalculation and then SaiDoValorSt, which may copy
 * the retained value into VALOR_ICMS_ST before the totals are refreshed. Each write to the row
 * depends on Editando(), while enabling follows the tax code and the format even when the row is
 * only shown.
 */
#include "entry_invoice/item/grupo_st_fcp.h"

#include "entry_invoice/item/controles_item.h"
#include "entry_invoice/item/impostos_do_item.h"
#include "entry_invoice/tax_rules/calculo_item.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/query.h"

namespace ne::entry_invoice {

// The form must already have TabSheetST, DBEditValorICMSST and PageControl4 with its tsFCP page,
// since all of them are used here.
GrupoStFcp::GrupoStFcp(ImpostosDoItem& item) : item_(item)
{
    auto& f = item_.form;
    const ControlesItem m(f.DS_Item);
    gbSemAproveitamento = new ui::GroupBox(f.TabSheetST, QStringLiteral("gbSemAproveitamento"),
                                           QStringLiteral("Sem Aproveitamento de Crédito"));
    gbSemAproveitamento->SetBounds(8, 56, 760, 70);
    // The list goes before the control that shows it, and so after it.
    Q_FormatoICMSSTRetido = new data::Query(gbSemAproveitamento);
    Q_FormatoICMSSTRetido->SetDatabaseName(QStringLiteral("Data_Base"));
    // The first SELECT adds a row with a null code and a blank text, so the list also offers a
    // choice without a format.
    Q_FormatoICMSSTRetido->SQL().SetText(QStringLiteral(
        "SELECT NULL CODIGO, ' ' DESCRICAO FROM DUAL\n"
        "UNION ALL SELECT CODIGO, DESCRICAO FROM VORNA_FIS.VW_FORMATO_ICMS_ST_RETIDO"));
    DS_FormatoICMSSTRetido = new data::DataSource(gbSemAproveitamento);
    DS_FormatoICMSSTRetido->SetDataSet(Q_FormatoICMSSTRetido);

    m.Rotulo(gbSemAproveitamento, QStringLiteral("Formato ICMS ST Retido"), 8, 18, 250);
    DBLCBFormatoICMSST = new ui::DBLookupComboBox(gbSemAproveitamento, QStringLiteral("DBLCBFormatoICMSST"), f.DS_Item,
                                                  QStringLiteral("FORMATO_ICMS_ST_RETIDO"));
    DBLCBFormatoICMSST->SetBounds(8, 36, 250, 22);
    DBLCBFormatoICMSST->SetListSource(DS_FormatoICMSSTRetido, QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"));
    // Rotulados takes the address of each member pointer and sets it to the edit it creates; the
    // pointers hold nothing usable before that, so the handlers are wired afterwards.
    m.Rotulados(gbSemAproveitamento,
                {{&DbEdtBaseICMSSTRetido, "DbEdtBaseICMSSTRetido", "BASE_CALCULO_ICMS_ST_RETIDO", "Base ST Retido", 270, 18, 100},
                 {&DbEdtAliquotaICMSSTRetido, "DbEdtAliquotaICMSSTRetido", "ALIQUOTA_ICMS_ST_RETIDO", "Alíquota", 380, 18, 70},
                 {&DbEdtReducaoICMSSTRetido, "DbEdtReducaoICMSSTRetido", "ALIQUOTA_RED_ICMS_ST_RETIDO", "Redução", 460, 18, 70},
                 {&DbEdtValorSAproveitamentoICMSST, "DbEdtValorSAproveitamentoICMSST", "VALOR_ICMS_ST_RETIDO", "Valor ST Retido", 540, 18, 100}});
    // The recalculation runs first, so that SaiDoValorSt copies the retained value and refreshes
    // the totals on the row as the recalculation left it.
    DBLCBFormatoICMSST->OnCloseUp = [this] {
        if (!item_.Editando())
            return;
        item_.Recalcula({});
        SaiDoValorSt();
    };
    // Leaving either value refreshes the totals; in formats 1 and 2 the retained value also
    // replaces whatever stands in VALOR_ICMS_ST.
    for (ui::DBEdit* valor : {DbEdtValorSAproveitamentoICMSST, f.DBEditValorICMSST})
        valor->OnExit = [this] { SaiDoValorSt(); };

    auto* tsFCP = f.PageControl4->findChild<ui::TabSheet*>(QStringLiteral("tsFCP"));
    m.Rotulados(tsFCP, {{&Edt_BaseFCPST, "Edt_BaseFCPST", "BASE_CALCULO_FCP_ST", "Base FCP ST", 8, 6, 100},
                        {&Edt_AliquotaFCPST, "Edt_AliquotaFCPST", "ALIQUOTA_CALCULO_FCP_ST", "Alíquota FCP ST", 128, 6, 70},
                        {&Edt_ValorFCPST, "Edt_ValorFCPST", "VALOR_FCP_ST", "Valor FCP ST", 248, 6, 100},
                        {&Edt_BaseFCPSTRet, "Edt_BaseFCPSTRet", "BASE_CALCULO_FCP_ST_RET", "Base FCP ST Retido", 8, 56, 100},
                        {&Edt_AliquotaFCPSTRet, "Edt_AliquotaFCPSTRet", "ALIQUOTA_CALCULO_FCP_ST_RET", "Alíquota FCP ST Retido", 140, 56, 70, 150},
                        {&Edt_ValorFCPSTRet, "Edt_ValorFCPSTRet", "VALOR_FCP_ST_RET", "Valor FCP ST Retido", 300, 56, 100}});
    // Leaving a base or a rate recomputes its value, changed or not.
    auto calculaValor = [this](const char* valor, const char* base, const char* aliquota) {
        // The handler outlives the constructor, so it copies the three pointers; that works
        // because callers pass string literals, and a temporary string's buffer would dangle.
        return [this, valor, base, aliquota] {
            if (!item_.Editando())
                return;
            // The rate is a percentage: a base of 1250.00 at 2 gives 1250.00 * 2 / 100 = 25.00.
            // Only the final quotient is rounded, to two places.
            item_.GravaNumero(QString::fromLatin1(valor),
                              Redonda(item_.Numero(QString::fromLatin1(base)) *
                                          item_.Numero(QString::fromLatin1(aliquota)) / Decimal(100),
                                      2));
        };
    };
    for (ui::DBEdit* edit : {Edt_BaseFCPST, Edt_AliquotaFCPST})
        edit->OnExit = calculaValor("VALOR_FCP_ST", "BASE_CALCULO_FCP_ST", "ALIQUOTA_CALCULO_FCP_ST");
    for (ui::DBEdit* edit : {Edt_BaseFCPSTRet, Edt_AliquotaFCPSTRet})
        edit->OnExit = calculaValor("VALOR_FCP_ST_RET", "BASE_CALCULO_FCP_ST_RET", "ALIQUOTA_CALCULO_FCP_ST_RET");
}

void GrupoStFcp::Mostra()
{
    // Closing first makes the query run again at each show, and the combo can reload its list only
    // once the dataset is open.
    Q_FormatoICMSSTRetido->Close();
    Q_FormatoICMSSTRetido->Open();
    DBLCBFormatoICMSST->ReloadList();
}

bool GrupoStFcp::FormatoComValores() const
{
    const auto formato = item_.Campo(u"FORMATO_ICMS_ST_RETIDO").AsInteger();
    return formato == 1 || formato == 2;
}

// In formats 1 and 2 the retained value is the ST value of the item.
void GrupoStFcp::SaiDoValorSt()
{
    if (!item_.Editando())
        return;
    if (FormatoComValores())
        item_.Grava(u"VALOR_ICMS_ST", item_.Campo(u"VALOR_ICMS_ST_RETIDO").Value());
    item_.form.Valor_Total();
    item_.form.Valor_Unitario();
}

void GrupoStFcp::AplicaSubstituicao(bool comCredito)
{
    // Read once for both branches: the enabling below applies in any state, the writes only while
    // the item is edited.
    const bool editando = item_.Editando();
    gbSemAproveitamento->SetEnabled(!comCredito);
    DBLCBFormatoICMSST->SetEnabled(!comCredito);
    item_.form.DBEditBaseICMSST->SetEnabled(comCredito);
    item_.form.DBEditValorICMSST->SetEnabled(comCredito);
    if (comCredito) {
        if (editando) {
            item_.Campo(u"FORMATO_ICMS_ST_RETIDO").Clear();
            for (const char* coluna : {"BASE_CALCULO_ICMS_ST_RETIDO", "ALIQUOTA_ICMS_ST_RETIDO", "ALIQUOTA_RED_ICMS_ST_RETIDO"})
                item_.Grava(QString::fromLatin1(coluna), 0);
        }
        for (ui::DBEdit* e : {DbEdtBaseICMSSTRetido, DbEdtAliquotaICMSSTRetido, DbEdtReducaoICMSSTRetido,
                              DbEdtValorSAproveitamentoICMSST})
            e->SetEnabled(false);
        return;
    }
    const bool comValores = FormatoComValores();
    for (ui::DBEdit* e : {DbEdtBaseICMSSTRetido, DbEdtAliquotaICMSSTRetido, DbEdtReducaoICMSSTRetido,
                          DbEdtValorSAproveitamentoICMSST})
        e->SetEnabled(comValores);
    // A retained value of zero must not leave an older ST value behind: in format 1 with 0.00
    // retained, a VALOR_ICMS_ST of 45.00 becomes 0. A nonzero retained value is not copied here
    // but in SaiDoValorSt.
    if (comValores && editando && item_.Numero(u"VALOR_ICMS_ST_RETIDO").IsZero())
        item_.Grava(u"VALOR_ICMS_ST", 0);
}

} // namespace ne::entry_invoice
