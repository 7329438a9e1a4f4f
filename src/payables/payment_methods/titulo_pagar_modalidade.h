#pragma once
// The payment-method rows of a payable (VORNA_FIN.TITULO_PAGAR_MODALIDADE):
// which of the company's banks pays, by which payment kind, how much, and
// what the bank's payment file needs for that kind. The dataset the forms
// edit, its defaults for a new row and the checks before a row is stored.
#include "platform/data/query.h"
#include "platform/util/decimal.h"

#include <QDate>
#include <QVariant>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace ne::data {
class Field;
class UpdateSql;
}

namespace ne::payments {

// The stored columns of a row, in the order the insert lists them.
const QStringList& ColunasModalidade();

// What the payment methods read of their payable.
struct TituloPagar {
    double sequencial = 0;
    double codigoFornecedor = 0;
    // The payable's value.
    Decimal valor;
    // The payable's net value and what was paid of it outside its payment
    // methods: the rows together may cover only the difference. Read alone,
    // the payable counts its value and nothing paid; its edit window gives
    // both as it works them out.
    Decimal liquido, pagoForaDasModalidades;
    // What the rows may still cover; nothing once the payable is settled.
    Decimal Cobrivel() const { return baixado ? Decimal() : liquido - pagoForaDasModalidades; }
    // What a slip for the payable may be worth besides its value.
    Decimal valorAberto, valorAtualizado;
    bool baixado = false;
    // A collection code's due date before this one is not a due date.
    QDate emissao;
    // A separate payee (CODIGO_FAVORECIDO) is paid into the account the
    // payable names for it: its rows take that account and keep it.
    struct Favorecido {
        double codigo = 0;
        QString razaoSocial, tipoPessoa, cnpjCpf;
        QVariant banco, agencia, digitoAgencia, conta, digitoConta;
    } favorecido;
    // The payable's invoice is closed: its payment methods are only looked at.
    bool notaFechada = false;
    // The payable's own purpose of a DOC/TED to the same holder, in the
    // payable edit form's row (none when the payable is not being edited).
    data::Field* finalidadeTitulo = nullptr;
};
// The payable `sequencial`; ne::data::DataError when it does not exist.
TituloPagar LeTituloPagar(double sequencial);

// What the rows of a payable add up to.
struct TotaisModalidade {
    Decimal lancado;    // every row
    Decimal rejeitado;  // rows whose electronic payment the bank rejected
    Decimal baixado;    // rows a payment of the payable already settled
    // What still counts against the payable.
    Decimal Comprometido() const { return lancado - rejeitado - baixado; }
    // What the rows cover of the payable, settled or not.
    Decimal Lancado() const { return lancado - rejeitado; }
};
TotaisModalidade LeTotaisModalidade(double sequencialTitulo);

// The payable's portfolio amount (VALOR_CARTEIRA): the part its payment
// methods do not cover, never below 0. With `grava`, an open payable has it
// worked out again and stored; a settled one keeps what it has. Returns the
// amount to show.
Decimal ValorCarteira(const TituloPagar& titulo, const TotaisModalidade& totais, bool temLinhas, bool grava);

// Q_Titulo_Modalidade: the rows of one payable with the names of their
// banks. Columns are read as stored: a row's payee account is never filled
// from the supplier behind the user's back (a new row starts from it, see
// DefaultsNovaModalidade), so opening and saving a row writes only what
// the user saw.
class TQ_Titulo_Modalidade : public data::Query {
public:
    explicit TQ_Titulo_Modalidade(QObject* owner);
    void Abre(double sequencialTitulo);
    data::UpdateSql* Upd_Titulo_Modalidade;
    data::DataSource* DS_Titulo_Modalidade;
};

// The defaults of a new row of `titulo` (key, payable, kind '01', zero
// amounts, what the payable is worth today less what its rows already
// commit, the supplier's account type).
void DefaultsNovaModalidade(data::DataSet& row, const TituloPagar& titulo);

// The payee's person type as the document shown says it: 'J' for a CNPJ
// (14 digits), 'F' for a CPF (11 digits), `proposto` for anything else. A
// payment kind proposes a type; the payee's document decides it.
QString TipoPessoaDoDocumento(const QString& documento, const QString& proposto);

// Writes the row's PIX key (`pix`) or its payee account into the supplier's
// register, in a transaction of its own: the supplier's next payables start
// from it. Database errors reach the caller.
void AtualizaFornecedorDaModalidade(const data::DataSet& row, double codigoFornecedor, bool pix);

// A refused row: the message the user sees, whether it is an error (else a
// warning) and the column to correct.
struct RecusaModalidade : std::runtime_error {
    RecusaModalidade(const QString& mensagem, bool erro, QString coluna)
        : std::runtime_error(mensagem.toStdString()), erro(erro), coluna(std::move(coluna))
    {
    }
    bool erro;
    QString coluna;
};

// The checks before a row is stored; the first refusal throws
// RecusaModalidade. `valorAnterior` is the row's value as stored (0 for a
// new row), so an edited row is never counted twice. The payee's CPF or CNPJ
// is checked where the paying bank sends it and the installation asks for it
// (VALIDAR_CNPJ_CPF).
void VerificaModalidade(data::DataSet& row, const TituloPagar& titulo, Decimal valorAnterior);

} // namespace ne::payments
