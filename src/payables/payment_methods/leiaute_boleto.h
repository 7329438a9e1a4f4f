#pragma once
// Slip layouts as data: a bar-code type of an issuing bank has rules that
// cut a bar code (or a typeable line) into columns of the payment-method
// row (VORNA_FIN.CONFIG_BOLETO through VORNA_FIN.V_CONFIG_BOLETO). A new
// slip format needs rows, not code.
#include "platform/util/decimal.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace ne::payments {

enum class TipoLeiaute { CodigoBarra = 0, LinhaDigitavel = 1 };

struct RegraBoleto {
    QString nomeCampo;  // column of VORNA_FIN.TITULO_PAGAR_MODALIDADE
    int posicao = 1;    // first character, from 1
    int tamanho = 0;
    QString descricao;  // caption of the field
};

struct CampoBoleto {
    QString nomeCampo;
    QVariant valor;  // text, or a Decimal's double for a numeric column
};

struct CorteBoleto {
    std::vector<CampoBoleto> campos;  // one per column, in rule order
    QString recusa;                   // the message when the code was refused
};

// Cuts `codigo` by `regras` (in their order). Pieces of one column are
// joined in order; a numeric column is the number its joined digits spell,
// and VALOR_DOCUMENTO holds cents, so 0000123456 then 7 give 12345.67: the
// digits are joined before the cents are placed, never through text of a
// number already divided. `numerica` tells the numeric columns. A code
// shorter than the rules need, a piece of a numeric column that is not
// digits, or a column that is not one of the row's refuse the whole cut.
CorteBoleto CortaCodigo(const QString& codigo, const std::vector<RegraBoleto>& regras,
                        const std::function<bool(const QString&)>& numerica);

// One line of the slip field grid: a field the layout cuts, as the user
// sees and corrects it before the row is stored.
struct CampoGrade {
    QString descricao;
    QString nomeCampo;
};
// The distinct fields of a bar-code type and layout, in rule order.
std::vector<CampoGrade> LeCamposGrade(double idTipoCodBar, TipoLeiaute tipo);
// A column's value as the grid shows it (a number with the decimal comma)
// and back, also typed with thousands dots; an empty text is an empty
// column, never a blank or a zero.
// Nothing for a text that is no number of a numeric column.
QString TextoDoValor(const QVariant& valor, bool numerica);
std::optional<QVariant> ValorDoTexto(const QString& texto, bool numerica);

// Reads the rules of a bar-code type and layout from the database.
std::vector<RegraBoleto> LeRegrasBoleto(double idTipoCodBar, TipoLeiaute tipo);
// The default bar-code type of an issuing bank; 0 when it has none.
double TipoCodBarPadraoBanco(double codigoBanco);

} // namespace ne::payments
