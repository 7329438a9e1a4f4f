#pragma once
// The payables of an incoming invoice, as the detail form's due-date
// buttons ask for them: adding what the invoice still has open (by the
// carrier's freight plan when it has one, else one payable the user
// completes), and removing a payable or, for a carrier plan, all of them.
#include "platform/util/decimal.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <vector>

namespace ne::data {
class Query;
}

namespace ne::payables {

// What the invoice owes and what of it its payables already cover.
struct SaldoNota {
    double nota = 0;
    int empresa = 0;
    QVariant fornecedor;
    QVariant cliente;
    QDate entrada;
    QVariant indice;
    QVariant numeroComplemento;
    QVariant categoria;
    Decimal total;
    Decimal coberto;  // by its payables, withheld-tax payables apart
    Decimal retido;   // withheld taxes the supplier's payables bear
    Decimal Aberto() const { return total - coberto; }
};
SaldoNota LeSaldoNota(double sequencialNotaEntrada);

// One instalment of a carrier's freight plan.
struct ParcelaPlano {
    int numero = 0;
    Decimal percentual;
    int dias = 0;
};
struct PlanoFrete {
    bool automatico = false;         // the invoice's payables follow the plan
    bool aprovaPrimeira = false;     // criterion 'S': the first instalment approved at once
    std::vector<ParcelaPlano> parcelas;
};
PlanoFrete LePlanoFrete(double sequencialNotaEntrada);

// The tax types withheld on the invoice that should raise payables of their
// own but have no payable configuration for the company; empty when all do.
QStringList ImpostosRetidosSemConfiguracao(double sequencialNotaEntrada);

// Writes the carrier plan's payables of the invoice, their cost rows, the
// first instalment's approval and the offsets of the chosen receivables
// (against the last instalment) in one transaction; their keys in plan order.
std::vector<double> GeraTitulosPlanoFrete(const SaldoNota& saldo, const PlanoFrete& plano,
                                          const std::vector<double>& compensacoes = {});

// The key of the supplier who is paid: the invoice's supplier, else its
// client when that is also a supplier (refused otherwise).
QVariant FavorecidoDaNota(const SaldoNota& saldo);

// One payable of the invoice the user completes: refused unless the
// category's or the company's species is the user's.
void VerificaEspecieTituloAvulso(const SaldoNota& saldo);
// Fills the new payable with what the invoice still has open, its partner,
// dates, currency and number. True when the due date was proposed by the
// invoice's purchase orders; otherwise the user is to type it.
bool PreencheTituloDaNota(data::Query& titulo, const SaldoNota& saldo);

// Removes every payable of the invoice in one transaction: its own are
// deleted with their cost rows, linked advances and titles detached.
void ExcluiTitulosDaNota(double sequencialNotaEntrada);

// Detaches a linked title (an advance) from the invoice; the title stays.
void DesvinculaTitulo(double sequencialNotaEntrada, double sequencialTituloPagar);

// Deletes one payable of the invoice with its cost rows, in one transaction.
void ExcluiTitulo(double sequencialTituloPagar);

// Brings the payment date of the invoice's withheld-tax payables of that
// company up to date after its payables changed (`tributacao` null: every
// tax line), committed at once.
void AtualizaDataPagamentoImpostos(double sequencialNotaEntrada, const QVariant& tributacao, double empresa);

} // namespace ne::payables
