#pragma once
// The payables' small reads and writes on the module's connection, and the
// refusals their rules give the user.
#include "entry_invoice/record/consulta.h"

#include "platform/data/types.h"
#include "platform/util/decimal.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <stdexcept>
#include <vector>

namespace ne::data {
class Database;
}

namespace ne::payables {

using entry_invoice::Escalar;
using entry_invoice::Executa;
using entry_invoice::PrimeiraLinha;
using entry_invoice::Valores;

// A rule of the payables refused what was asked; the text is the user's
// message, `aviso` says whether it is a warning rather than an error.
class ERecusaTitulo : public std::runtime_error {
public:
    explicit ERecusaTitulo(const QString& mensagem, bool aviso = false)
        : std::runtime_error(mensagem.toStdString()), aviso_(aviso)
    {
    }
    QString Mensagem() const { return QString::fromStdString(what()); }
    bool Aviso() const { return aviso_; }

private:
    bool aviso_;
};

// Every row of a read.
std::vector<std::vector<QVariant>> Linhas(const QString& sql, Valores valores = {});

// The module's connection ("Data_Base").
data::Database& Banco();

QVariant ParaBanco(const Decimal& valor);

} // namespace ne::payables
