#pragma once
// The codes printed on what a payable is paid with, as plain functions: the
// bank slip (44-digit bar code, 47-digit typeable line, due-date factor and
// amount), the collection slip of utilities and taxes (44-digit bar code,
// typeable line of four blocks of 12). The check digits themselves are the
// core's routines; this unit knows the layouts.
//
// A refused code comes back as its message, the text the user sees; a code
// is never padded or cut to make it fit.
#include "platform/util/decimal.h"

#include <QDate>
#include <QString>

#include <optional>

namespace ne::payments {

// --- bank slips ---------------------------------------------------------

// The 44-digit bar code of a 47-digit typeable line: bank and currency,
// the general digit, factor and amount, then the free field's three parts
// without their field digits. Empty text for any other length.
QString LinhaDigitavelParaCodigoBarra(const QString& linha);
// The 47-digit typeable line of a 44-digit bar code, with the three field
// digits computed. Empty text for any other length or a non-digit.
QString CodigoBarraParaLinhaDigitavel(const QString& codigoBarra);

// Checks of a slip as the user typed or scanned it; the message of the
// first failure, nothing when the code is right. A typeable line must have
// its three field digits right AND convert to a bar code whose general
// digit is right, so a mistyped amount or due date does not pass.
std::optional<QString> VerificaLinhaDigitavel(const QString& linha);
std::optional<QString> VerificaCodigoBarra(const QString& codigoBarra);

// The due-date factor: days since 1997-10-07, restarted at 1000 on
// 2025-02-22 when the four digits ran out. 0 stands for no due date.
int FatorVencimento(const QDate& vencimento);
// The due date of a factor: of the dates it names before and after the
// restart, the one nearest `referencia` (the day the slip is read). Null for
// 0 (no due date) and for a factor outside 1000 to 9999.
QDate DataDoFatorVencimento(int fator, const QDate& referencia);

// The parts of a bank slip's bar code.
struct PartesBoleto {
    int banco = 0;
    QString moeda;
    QString digitoGeral;
    QString fatorVencimento;
    Decimal valor;
    QString campoLivre;
};
// Nothing for a code that is not 44 digits.
std::optional<PartesBoleto> PartesDoBoleto(const QString& codigoBarra);

// --- collection slips (utilities and taxes) -----------------------------

struct CodBarFEBRABAN {
    QString codigoBarra;
    // The four blocks of the typeable line, each 11 digits and its digit.
    QString linhaDigitavelBloco1, linhaDigitavelBloco2, linhaDigitavelBloco3, linhaDigitavelBloco4;
    QDate dataVencimento;  // null when the code carries none
    Decimal valor;
    QString LinhaDigitavel() const
    {
        return linhaDigitavelBloco1 + linhaDigitavelBloco2 + linhaDigitavelBloco3 + linhaDigitavelBloco4;
    }
};
struct DecomposicaoFEBRABAN {
    std::optional<CodBarFEBRABAN> codigo;
    QString recusa;  // the message when refused
};
// The parts of a collection bar code. A due date before `emissao` (the
// payable's emission date, when known) is not taken as one.
DecomposicaoFEBRABAN DecompoeCodBarFEBRABAN(const QString& codigoBarra, const QDate& emissao = {});
// The modulus of a collection code's digits, by its value identifier (third
// digit): 10 for 6 and 7, 11 otherwise.
int ModuloArrecadacao(const QString& codigo);
// The message when a typed block of a collection line is wrong (length,
// its own digit under the modulus of block 1).
std::optional<QString> VerificaBlocoArrecadacao(const QString& bloco, const QString& bloco1);
// The bar code of a complete 48-digit collection line (block digits dropped);
// empty text for any other length.
QString LinhaArrecadacaoParaCodigoBarra(const QString& linha);

} // namespace ne::payments
