#pragma once
// The checking tab ("Conferência"): what the server validation found wrong
// with the invoice. Its first sheet lists the invoice's divergences (a
// mandatory one in red) with the write-off panels; for companies that settle
// purchase divergences in the divergence console, a second sheet lists those
// the console has taken up and not yet resolved, where the invoice is sent
// to analysis, and a third those it resolved. Below them, the comparison of
// the invoice with its physical reception ("Recepção Física"): per
// material, what the invoice says against what was received, adjusted and
// complemented, and the difference, a weight that went missing drawn in
// red bold and a line the reception disregards struck out; each source
// under a band of its own. The rows come from the server's table function
// of the invoice. The tab reads everything again when it is opened and
// after a close or reopen.
#include <QObject>

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class BandedDBGrid;
class DBGrid;
class DBMemo;
class GroupBox;
class PageControl;
class TabSheet;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class ConferenciaNota : public QObject {
public:
    explicit ConferenciaNota(TF_Nota_Entrada_Detalhe_Novo& form);

    ui::PageControl* pgcConferencia;
    ui::TabSheet* tbsDivergenciaNota;
    ui::TabSheet* tbsDivergenciaCompra;
    ui::TabSheet* tbsDivergenciaResolvida;

    data::Query* Q_DivergenciaRecepcaoFisica;
    data::DataSource* ds_DivergenciaRecepcaoFisica;
    ui::DBGrid* grd_RecepcaoFisica;
    // The components of the composite products, under their product.
    data::Query* Q_DivergenciaRecepcaoFisicaDet;
    data::DataSource* ds_DivergenciaRecepcaoFisicaDet;
    ui::DBGrid* grd_RecepcaoFisicaDet;
    // How the current product's divergence is to be resolved.
    ui::GroupBox* gpResolucaoDivergencia;
    ui::DBMemo* memoComoResolver;
    // Console divergences still open, and those it resolved.
    data::Query* Q_DivergenciaCompra;
    data::DataSource* DS_DivergenciaCompra;
    ui::DBGrid* cxGrid1;
    data::Query* Q_ItensOcorencias;
    data::DataSource* DS_ItensOcorencias;
    ui::BandedDBGrid* grd_ItensOcorrencias;
    // While a reception line is picked for something else, its row is not
    // drawn in focus; moving to a product clears it.
    bool itemRecepcaoSelect = false;

    // The tab is opened or the invoice's state changed: everything read again,
    // but for the invoice's own divergences when the caller reads them itself
    // right after (`divergenciasDaNota` false).
    void Reabre(bool divergenciasDaNota = true);
    // The sheet shown changed: the console's lists of that sheet read again.
    void pgcConferenciaChange();
    // The category receives materials counted in their unit, not weighed
    // pieces.
    void MostraEmQuantidade(bool emQuantidade);
    // The reception's bands as the tab is entered: compared with the exit
    // invoices of occurrence bulletins (`comBoletim`) or with complement and
    // return invoices; the product's name `larguraProduto` wide.
    void AjustaBandasRecepcao(bool comBoletim, int larguraProduto);

private:
    // The constructor's steps, in the order the controls are made.
    void CriaAbas();
    void MontaDivergenciasNota();
    void MontaDivergenciasCompra();
    void MontaDivergenciasResolvidas();
    void MontaRecepcao();
    void ColunasRecepcao();
    void LigaRecepcao();
    void MontaComponentes();
    bool UsaConsole() const;
    // The invoice has products made of components (their reception is
    // compared per component).
    bool ExistemItensCompostos() const;
    void MostraComponentes();
    // The console's list of the sheet in front.
    void ReabreFolhaConsole(bool divergenciasDaNota);

    TF_Nota_Entrada_Detalhe_Novo& form_;
};

} // namespace ne::entry_invoice
