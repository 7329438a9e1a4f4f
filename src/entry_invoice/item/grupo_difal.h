#pragma once
// The DIFAL of the item: the rate difference of an interstate purchase on
// the ICMS tab (origin and internal rates, difference, base with its release
// box, value, and the "DIF (+)" box that brings it into the unit cost), and
// the DIFAL of a transport document split between the terminus and the
// origin state on the DIFAL tab.
#include <QString>

namespace ne::ui {
class Button;
class DBCheckBox;
class DBEdit;
}

namespace ne::entry_invoice {

class ImpostosDoItem;

class GrupoDifal {
public:
    explicit GrupoDifal(ImpostosDoItem& item);

    ui::DBEdit *DBEditBASEDIFERENCIAL, *Edt_ValorDiferencialAliquota;
    ui::DBCheckBox* CKLIBERABASEDIF;
    // the transport document's DIFAL
    ui::DBEdit *edtDifaBaseCalcUFTermino, *edtDifaAliquotaUFDestino, *edtDifaAliquotaInterestadual,
        *edtDifaPercentualPartilha, *edtDifaAliquotaReducaoDestino, *edtDifaPercentualPobreza,
        *edtDifaValorCombatePobreza, *edtDifaValorIcmsDestino, *edtDifaValorIcmsInicio;
    ui::Button* btnCalculoDifal;

    void Mostra();
    // The recalculation by CST: the base and its release box only where a
    // DIFAL applies, then the DIFAL of the item when its codes are filled.
    void AposRecalculo(bool aplicaDifal);
    // |internal rate - origin rate|, then the automatic "DIF (+)".
    void AtualizaDiferencialAliquota();
    void MarcaDifAliquota();
    void CalculaDifalItem();
    // The DIFAL an XML importer gives the item, monophasic or not.
    void CalculaDifalImportacao();
    void VerificaCalculoDifal();
    void CalculaDifalPartilha();

private:
    ImpostosDoItem& item_;
    double aliquotaOrigemAntes_ = 0, aliquotaInternoAntes_ = 0;
    // Nothing is recomputed on a locked invoice or outside an edit.
    bool PodeCalcular() const;
    // The item's own form on a return, else the rules'.
    QString FormaCalculo();
    // Writes the calculation form and, when `calcula` and the item has a
    // goods value, the DIFAL base and value.
    void GravaDifal(bool calcula);
    void AtualizaPisCofins();
};

} // namespace ne::entry_invoice
