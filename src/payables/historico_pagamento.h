#pragma once
// The "Histórico Pagamento" tab of the payable's window: every payment and
// reversal of the payable (reversals in red), what was settled and what is
// still open, and its print.
#include "platform/util/decimal.h"

#include <QObject>

#include <memory>

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class Button;
class DBGrid;
class Label;
class Panel;
class TabSheet;
}

namespace ne::payables {

class TF_Titulo_Pagar_Detalhe;
struct RelatorioComLinhas;

class AbaHistoricoPagamento : public QObject {
public:
    AbaHistoricoPagamento(ui::TabSheet* aba, TF_Titulo_Pagar_Detalhe& janela);

    data::Query* Q_Baixa;
    data::DataSource* DS_Baixa;
    ui::DBGrid* DBGrid1;
    ui::Label* lbOriginal;
    ui::Label* lbAtualizado;
    ui::Label* lbLiquidado;
    // What was settled in other currencies: the configuration's foreign
    // currency, or each of the payable's foreign payment currencies.
    ui::Label* LbEstrangeira1;
    ui::Label* LbEstrangeira2;
    ui::Panel* Panel3;
    ui::Label* lbEmAberto;
    ui::Label* lbMoedaNacional;
    ui::Label* pCotacao;
    ui::Label* pMoedaEstrangeira;
    ui::Button* b_imprimir;
    // Where the print goes: the preview window (empty) or a PDF file.
    QString ArquivoPdf;

    void Abre();
    // The exchange and foreign amounts, shown only for a payable in a
    // currency other than the national one.
    void MostraMoedaEstrangeira();
    // The captions as designed, for the next payable.
    void RestauraLegendas();
    // The gross amount of the payments not made through a payment-method
    // row, reversals taken off.
    Decimal SomaPagamentosTitulo();
    void b_imprimirClick();
    // The print of the history, with the payable's header and totals.
    RelatorioComLinhas MontaRelatorio();

private:
    // Shows the foreign "Liquidado" lines; returns what the payable's
    // settlements in other currencies than the national one add up to.
    Decimal MostraLiquidadoEstrangeiro();

    TF_Titulo_Pagar_Detalhe& janela_;
};

} // namespace ne::payables
