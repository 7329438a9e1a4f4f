#pragma once
// The access keys of the demo's electronic documents. The demo dates its
// documents by the server's clock ("issued last week"), and an NF-e or CT-e
// key carries its issue month, so each key is made when the demo is loaded:
// state, year and month of issue, issuer's CNPJ, model, series, number,
// emission type 1, a numeric code (the number) and the modulo-11 digit.
#include <QDate>
#include <QString>

namespace ne::server {

QString ChaveAcessoDemo(int codigoUF, const QDate& emissao, const QString& cnpjEmitente, int modelo, int serie,
                        qint64 numero);

// The modulo-11 digit of the first 43 digits of a key, weights 2 to 9 from
// the right, 0 for remainders 0 and 1.
int DigitoChaveAcesso(QStringView primeiros43);

} // namespace ne::server
