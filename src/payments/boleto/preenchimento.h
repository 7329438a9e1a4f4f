#pragma once
// One row of the slip selection, with the form's parameter queries, made
// into the slip title: each bank's rules for the beneficiary's code and
// agreement, the portfolio, the billing and interest methods, the payer and
// the guarantor.
#include "payments/boleto/instrucoes.h"
#include "payments/boleto/titulo.h"

#include <QVariantMap>

#include <optional>

namespace ne::payments::boleto {

struct ParametrosPreenchimento {
    QString metodoFaturamento;  // the configuration's billing method ("METODO_C" ...)
    QString calculoMora;        // the configuration's interest method
    QString numeroBoletoTitulo; // the title's nosso número
    int opcaoValor = 0;         // 2: the value updated to the base date
    QVariantMap dadosCedente;   // the beneficiary company: CEDENTE, CGC, ENDERECO, CEP, BAIRRO, CIDADE, UF
    QVariantMap agencia;        // agency and correspondent data of the two accounts
    std::optional<int> imprimeComprovanteEntrega;  // the financial parameters' flag, when they have a row
    int descontoAbatimentoBoleto = 0;              // the sales parameters' flag
    InstrucoesBoleto instrucoes;
};

// The title of the row, in the order the banks' rules depend on (the
// code set for banks 107 and 741 is "237", while their own code still
// decides their portfolio).
TgbTitulo PreencheTitulo(const QVariantMap& linha, const ParametrosPreenchimento& parametros);

// The PIX request of a slip whose collection parameters offer PIX
// (`QR_CODE_GERAR` 1); nothing changes otherwise. `parametrosCobranca` holds
// the QR_CODE_* columns; the charge expires two days after the due date,
// counted from the server's clock `agora`.
void PreenchePix(TgbTitulo& titulo, const QVariantMap& linha, const QVariantMap& parametrosCobranca,
                 const QDateTime& agora);

// The six agency values joined by "|", as the homologation key takes them.
QString DadosAgenciaBoleto(const QVariantMap& agencia);

// The guarantor's document: its digits as a number of at least 14 digits;
// fourteen zeros when it has none.
QString formatarDocumentoAvalista(const QString& texto);

} // namespace ne::payments::boleto
