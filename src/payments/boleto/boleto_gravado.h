#pragma once
// The generated slips kept with their titles: the PDF itself, so that it can
// be printed again, attached to the notice or reused, with the instruction
// lines, the message and the PIX answer it was made with; the title keeps the
// typeable line and the PIX answer, which its next slip sends back to the PSP.
#include "payments/pix_titulo.h"
#include "platform/data/database.h"

#include <QString>
#include <QStringList>

namespace ne::payments::boleto {

struct BoletoParaGravar {
    double titulo = 0;
    QString caminho;         // the PDF
    QString origem;          // "A" titles of invoices, "M" titles
    QString chavePix;        // the PIX key sent; empty without PIX
    pix::TQrCodePIX pix;     // the PSP's answer; empty without PIX
    QStringList mensagens;   // the instruction lines the slip printed
    QStringList linhas;      // the eight stored instruction lines
    QString linhaDigitavel;
    QString justificativa;
    double valor = 0;
    QString localPagamento;
    // Not 0: the slip of a credit-bureau item, kept on that item instead of
    // with the title.
    double idSerasaPefinItem = 0;
};

// One stored slip row and the title's update, or the credit-bureau item's
// update, in the caller's transaction (nothing is committed here); a failing
// statement or an unreadable file raises.
void gravarBoletoGerado(data::Database& db, const BoletoParaGravar& boleto);

// The newest stored slip of the title written to `pasta` (the temporary
// folder when empty) under its stored name, replacing a file of that name;
// empty when the title has none or it cannot be written.
QString carregarBoleto(data::Database& db, double titulo, const QString& pasta = {});

} // namespace ne::payments::boleto
