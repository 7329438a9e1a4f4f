#pragma once
// Payment receipts of payables: one receipt per supplier of the chosen
// payables, in two copies, with what was paid in figures and in words, the
// titles and their emission dates, and the company's city and the payment
// date at the foot. Printed by the band report engine.
#include "payables/listagem_titulos.h"

#include "platform/util/decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace ne::report {
class Report;
class MemoryRowSource;
} // namespace ne::report

namespace ne::payables {

// One entry of what was received for a payable: a payment, an invoice
// settlement, a reversed payment and its reversal (which takes it back), or
// an abatement recorded as an occurrence.
struct EntradaRecebida {
    double titulo = 0;
    QDate data;
    QString tipo;
    QString documento;
    Decimal valor;
    // "Tipo: ... Documento: ... Data: ... Valor : ...", as the receipt lists it.
    QString Linha() const;
};

// One chosen payable as the receipts show it, with its company and partner
// (the client when the payable has one, else the supplier).
struct TituloRecibo {
    double chave = 0;
    int empresa = 0;
    QString nomeEmpresa;
    QString cnpjEmpresa;
    QString inscricaoEmpresa;
    QString cidadeEmpresa;   // "CITY - UF"
    QString filialEmpresa;   // street and number
    QString enderecoEmpresa; // "CITY-POSTAL CODE"
    QString foneEmpresa;
    QString parceiroChave;   // "C<code>" or "F<code>"
    QString parceiro;
    QString cpfCnpjParceiro;
    QString cidadeParceiro;
    QString bancoParceiro;
    QString agenciaParceiro;
    QString contaParceiro;
    QString numero;
    QDate emissao;
    QDate vencimentoOriginal;
    QDate vencimento;
    QDate baixa;
    QString observacao;
    Decimal valor;
    Decimal valorRecebido;   // the sum of its entries
    std::vector<EntradaRecebida> entradas;
    Decimal valorLiquido;    // what the server gives as the payable's net amount
    Decimal multa;
    Decimal moraDiaria;
    Decimal valorJuros;
    Decimal desconto;
    Decimal abatimento;
    Decimal descontoDiario;
};

// The chosen payables of companies the user may use, in company, partner
// and key order, each with what was received for it. The keys reach the database through the work list, never
// in the SQL text. Refused (ERecusaTitulo): no payable chosen.
std::vector<TituloRecibo> LeTitulosRecibo(const std::vector<double>& titulos);

struct ReciboPagamento {
    QString empresa;
    QString cnpjEmpresa;
    QString inscricaoEmpresa;
    QString cidadeEmpresa;
    QString filialEmpresa;
    QString enderecoEmpresa;
    QString foneEmpresa;
    QString parceiro;
    QString cpfCnpjParceiro;
    QString cidadeParceiro;
    QStringList titulos;
    QStringList emissoes;
    QStringList vencimentos;
    QStringList observacoes;
    std::vector<double> chaves;
    std::vector<EntradaRecebida> entradas;  // of all its payables, in date order
    Decimal valorTitulo;     // the sum of the payables' amounts
    Decimal valorRecebido;   // what was paid of them
    bool liquidado = false;  // the payables of this receipt are settled
};

// The receipts of the payables: one per company and partner (and, with
// `separaLiquidados`, one for its settled and one for its open payables).
// Refused (ERecusaTitulo, a warning) when nothing was paid of a receipt's
// payables ("Não existe pagamento para o título ...!").
std::vector<ReciboPagamento> AgrupaRecibos(const std::vector<TituloRecibo>& titulos, bool separaLiquidados);
std::vector<ReciboPagamento> LeRecibos(const std::vector<double>& titulos);

// The receipts as a report, with the rows it prints; `comVencimentos` adds
// the due dates under the emission dates.
using RelatorioRecibo = RelatorioComLinhas;
RelatorioRecibo MontaRelatorioRecibo(const std::vector<ReciboPagamento>& recibos, const QDate& pagamento,
                                     const QDate& hoje, bool comVencimentos = false);

} // namespace ne::payables
