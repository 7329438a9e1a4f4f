#pragma once
// The ICMS-ST retained earlier (without credit) with its format, and the FCP
// retained by substitution, now and earlier.
namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class DBEdit;
class DBLookupComboBox;
class GroupBox;
}

namespace ne::entry_invoice {

class ImpostosDoItem;

class GrupoStFcp {
public:
    explicit GrupoStFcp(ImpostosDoItem& item);

    ui::GroupBox* gbSemAproveitamento;
    ui::DBLookupComboBox* DBLCBFormatoICMSST;  // FORMATO_ICMS_ST_RETIDO
    ui::DBEdit *DbEdtBaseICMSSTRetido, *DbEdtAliquotaICMSSTRetido, *DbEdtReducaoICMSSTRetido;
    ui::DBEdit* DbEdtValorSAproveitamentoICMSST;  // VALOR_ICMS_ST_RETIDO
    ui::DBEdit *Edt_BaseFCPST, *Edt_AliquotaFCPST, *Edt_ValorFCPST;
    ui::DBEdit *Edt_BaseFCPSTRet, *Edt_AliquotaFCPSTRet, *Edt_ValorFCPSTRet;
    data::Query* Q_FormatoICMSSTRetido;

    // The show opens the formats.
    void Mostra();
    // After the recalculation by CST: a code with ST credit uses the credit
    // fields and empties the retained ones; any other code offers the
    // retained ones, the base, rate and reduction only in formats 1 and 2.
    void AplicaSubstituicao(bool comCredito);

private:
    ImpostosDoItem& item_;
    data::DataSource* DS_FormatoICMSSTRetido;
    void SaiDoValorSt();
    bool FormatoComValores() const;
};

} // namespace ne::entry_invoice
