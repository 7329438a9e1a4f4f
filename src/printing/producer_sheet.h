#pragma once
// The producer-style invoice forms: invoices the company issues itself for
// goods received from one of its clients (a rural producer), on its own
// pre-printed form, numbered from the company's series the first time they
// print. The sender block is the client the caller stands on (with the
// address of the rural property chosen for the print, where the form takes
// one); the items run over further sheets with the amount carried forward
// and brought forward, and a full sheet has its totals boxes starred.
#include "printing/invoice_layout.h"

#include <QString>

#include <vector>

namespace ne::printing {

// How the item block fills a sheet.
struct FolhasProdutor {
    int linhaAntes = 0;             // the first item goes on the line after it
    int linhaAntesContinuacao = 0;  // the same on a later sheet
    int itensPorFolha = 0;          // item lines of a sheet; one less once the amount is brought forward
    int umaFolhaAte = 0;            // an invoice with no more items than this never breaks
    int colunaATransportar = 0;
    int colunaDeTransporte = 0;
};

struct LayoutProdutor {
    QString tag;                   // program tag of the queries and of the numbering
    ConfiguracaoMotor motor;
    bool setupAposAbrir = false;   // the printer dialog right after Abrir; a cancel prints and numbers nothing
    bool usaPropriedade = false;   // the rural property chosen for the print replaces the client's address
    // The carrier of an invoice without one is the caller's; without such a
    // carrier there is nothing to print.
    bool transportadoraDoDono = false;
    FolhasProdutor folhas;
    std::vector<Campo> cabecalho;  // every sheet; CEP_CLIENTE_FOLHA is the postal code of the sheet
    std::vector<Campo> itens;
    std::vector<Campo> folhaContinuada;  // the starred boxes of a sheet followed by another
    Observacao observacao;
    std::vector<Campo> fechamento;       // the last sheet's totals, carrier and volumes
};

void ImprimeLayoutProdutor(const LayoutProdutor& layout, QObject* owner, void* printEngine,
                           double sequencialNotaEntrada);

// Registers a producer-style layout on core's road of print layouts.
class RegistroLayoutProdutor {
public:
    RegistroLayoutProdutor(const QString& rotina, const LayoutProdutor& (*descricao)());
};

// Fields that the producer-style layouts read besides the query's columns.
//   NUMERO_IMPRESSO        the invoice number's last six digits
//   CLIENTE_CODIGO_NOME    "<client code>- <client name>"
//   DOCUMENTO_CLIENTE      the property's CNPJ when it has one, else the client's
//   DATA_ENTRADA_DATA      the entry date; DATA_ENTRADA_HORA its time part
//   CEP_CLIENTE_FOLHA      the postal code as stored on the first sheet, 99999-999 on later ones
//   POSTO_FISCAL           "CODIGO DO POSTO FISCAL: " and the site's fiscal post

} // namespace ne::printing
