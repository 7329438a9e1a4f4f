#pragma once
// The read-only tabs of the payable's window: the invoices the payable pays
// (for an advance, what compensated it), the electronic payments and the
// settlements cancelled, the approval steps and the advances that settled
// the payable. Each reopens on every show; a tab with nothing to say stays
// hidden where the business has no use for an empty one.
#include <QObject>

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class Button;
class DBGrid;
class Label;
class PageControl;
class Panel;
class TabSheet;
}

namespace ne::entry_invoice {
class CopiasAnexos;
}

namespace ne::payables {

class TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada;

class AbasConsultaTitulo : public QObject {
public:
    explicit AbasConsultaTitulo(ui::PageControl* abas);

    ui::TabSheet* TabSheet6;                      // "Nota Entrada" / "Compensação"
    ui::TabSheet* TabSheet7;                      // "Histórico Cancelamento PagFor"
    ui::TabSheet* tabTitulosAdiantamento;         // "Títulos de Adiantamento"
    ui::TabSheet* tbHistoricoCancelamentoBaixa;   // "Hist. Cancelamento Baixa"
    ui::TabSheet* tbsHistoricoAprovacao;          // "Histórico Aprovação"

    data::Query* Q_NotaEntrada;
    data::Query* Q_TipoBaixa;
    data::Query* Q_HistoricoCancelamentoPagFor;
    data::Query* Q_HistoricoCancelamento;
    data::Query* Q_HistoricoAprovacao;
    data::Query* Q_TitulosAdiantamento;
    ui::Panel* p_Total;
    ui::Panel* gbTipoBaixa;
    ui::Label* lbValorTitulo;
    ui::Label* lbCompensado;
    ui::Label* lbRessarcido;
    ui::Label* lbSaldo;
    ui::Label* txtTotalPagoAdiantamento;
    // " &Anexos": the files of the selected invoice and of its payables.
    ui::Button* B_AnexosNotaEntrada;
    void B_AnexosNotaEntradaClick();
    entry_invoice::CopiasAnexos* CopiasNota;
    TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada* ListaAnexosNota = nullptr;

    // Reopens every tab on the payable; an advance ('A') shows its
    // compensation beside its invoices.
    void Abre(double sequencialTituloPagar, double codigoEmpresa, const QString& origem);

private:
    void AbreTotalAdiantamento(double sequencialTituloPagar);
};

} // namespace ne::payables
