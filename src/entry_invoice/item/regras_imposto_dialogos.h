#pragma once
// The two dialogs of the automatic entry taxes on an item: the one that says
// which rules are missing for the item (TF_MsgRegraNaoLocalizada) and the
// one that shows the rules applied to it
// (TF_Nota_Entrada_Detalhe_Item_RegrasImposto), which the XML importers open
// too.
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

#include <QDate>

namespace ne::entry_invoice {

// What the missing-rule dialog shows of the item and its invoice.
struct ItemSemRegra {
    QDate dataEntrada;
    QString categoria, nomeCategoria;
    QString material, nomeMaterial;
    QString ufOrigem, ufDestino, ncm;
    QString fornecedor, razaoSocialFornecedor;
    int natureza = 0, enquadramento = 0;
};

// "Distribuidor" ... for the partner's establishment nature, "" for none.
QString DescricaoNatureza(int natureza);
// "Consumidor", "Simples Nacional" for the partner's tax regime, "" for none.
QString DescricaoEnquadramento(int enquadramento);

class TF_MsgRegraNaoLocalizada : public ui::Form {
public:
    explicit TF_MsgRegraNaoLocalizada(QWidget* owner = nullptr);
    ui::GroupBox* gbItem;
    ui::GroupBox* gbICMS;
    ui::GroupBox* gbIPI;
    ui::GroupBox* gbPISCOFINS;
    ui::Label* lblItem;
    ui::Label* lblICMS;
    ui::Label* lblIPI;
    ui::Label* lblPISCOFINS;
    ui::Label* lblOrientacao;
    ui::Button* B_OK;

    // Shows the boxes of the missing taxes, modally.
    void ChamaTela(bool faltaIcms, bool faltaIpi, bool faltaPisCofins, const ItemSemRegra& item);
};

class TF_Nota_Entrada_Detalhe_Item_RegrasImposto : public ui::Form {
public:
    explicit TF_Nota_Entrada_Detalhe_Item_RegrasImposto(QWidget* owner = nullptr);
    double vID_ParametroICMS = 0, vID_ParametroIPI = 0, vID_ParametroPISCOFINS = 0;
    ui::GroupBox* gbICMS;
    ui::GroupBox* gbIPI;
    ui::GroupBox* gbPISCOFINS;
    ui::ListView* grdICMS;
    ui::ListView* grdIPI;
    ui::ListView* grdPISCOFINS;

    // Shows the three rules by key (0: none) modally.
    void ChamaTela(double idIcms, double idIpi, double idPisCofins);

protected:
    void FormShow() override;
};

} // namespace ne::entry_invoice
