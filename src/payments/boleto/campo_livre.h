#pragma once
// The 25-digit free field of a bank slip's bar code (positions 20 to 44),
// laid out by each bank's collection layout, and the nosso número check
// digit of each bank's rule.
#include "payments/boleto/titulo.h"

#include <QString>

namespace ne::payments::boleto {

struct LeiauteBanco {
    // The free field of the title; raises BoletoRecusado for a field that
    // does not fit.
    QString (*campoLivre)(const TgbTitulo& titulo);
    // The nosso número's check digit; empty where the bank prints none.
    QString (*digitoNossoNumero)(const TgbTitulo& titulo);
};

// The layout of the bank the title's account names; raises BoletoRecusado
// "Leiaute de boleto não disponível para o banco " + code for any other.
const LeiauteBanco& LeiauteDoBanco(const QString& codigoBanco);

// Sum of the digits weighed 2, 3 ... `pesoMaximo`, then 2 again, from the
// right; the remainder by 11. Digits only.
int Resto11(const QString& digitos, int pesoMaximo);

// The digits of `texto` left-padded with zeros to `tamanho`; raises
// BoletoRecusado naming `campo` when it holds anything but digits or is
// longer.
QString CampoNumerico(const QString& texto, int tamanho, const QString& campo);

} // namespace ne::payments::boleto
