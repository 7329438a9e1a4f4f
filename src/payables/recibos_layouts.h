#pragma once
// The payment receipts in the layout the configuration names
// (IMPRIME_RECIBO_PAGAR): A one receipt per payable with its charges and
// discounts; B one per partner of what was paid; C and D one per partner of
// the payments of one date, with how they were paid; E as B with the due
// dates; F one per partner and settled mark with the payment lines. Every
// amount in words comes from the same amount the receipt shows in figures.
#include "payables/recibo_pagamento.h"

#include <QDate>
#include <QString>

#include <vector>

class QWidget;

namespace ne::payables {

enum class LayoutRecibo { A, B, C, D, E, F };
// "LAYOUT_B" ... "LAYOUT_F"; anything else is layout A.
LayoutRecibo LayoutDoRecibo(const QString& configuracao);
LayoutRecibo LayoutReciboConfigurado();

// The latest date the payable was paid on (a write-off of payables through
// the bank, in cash or otherwise, of its own or of an invoice settlement);
// invalid when it never was.
QDate UltimoPagamento(double sequencialTituloPagar);

// "Informe a data": the payment date of the receipts of layouts C and D,
// proposed as `data`; false when the user cancels or leaves it empty.
bool PerguntaDataPagamento(QDate& data, QWidget* dono);

// The reference line of layouts C and D: a payable paid once is paid in
// full on its settlement date, else in part; one paid more than once gets
// its final payment on the settlement date, else a partial one.
QString TextoReferenciaPagamento(int quantidadeBaixas, const QDate& baixa, const QDate& pagamento);

// One payment of the receipts of a date, as the receipt describes it.
struct PagamentoRecibo {
    double titulo = 0;
    QString numero;
    QDate baixa;
    QDate data;
    Decimal valor;
    int quantidadeBaixas = 0;
    QString descricao;    // how it was paid
    QString observacao;
};
// The payments of the payables on `data` (every date when invalid), in
// date order.
std::vector<PagamentoRecibo> LePagamentos(const std::vector<double>& titulos, const QDate& data);

using RelatorioRecibos = RelatorioComLinhas;
// The receipts of the chosen payables in the layout; refused (ERecusaTitulo)
// as the layout's reads refuse.
RelatorioRecibos MontaRecibos(LayoutRecibo layout, const std::vector<double>& titulos, const QDate& pagamento);
// The same into a PDF file; the path written.
QString ImprimeRecibosPdf(LayoutRecibo layout, const std::vector<double>& titulos, const QDate& pagamento,
                          const QString& caminho);

} // namespace ne::payables
