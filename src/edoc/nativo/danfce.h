#pragma once
// The DANFC-e, the consumer's receipt of an NFC-e: an 80 mm strip drawn on
// the band report engine from the coupon's XML (nfeProc, or the signed NFe
// of a coupon issued offline and not yet authorised): the issuer, the items,
// the totals, the payments and the change, the key in groups of four, the
// consumer (or "CONSUMIDOR NÃO IDENTIFICADO"), the protocol, the
// homologation and contingency notices and the QR code of its
// infNFeSupl/qrCode.
#include <QByteArray>
#include <QString>

namespace ne::edoc::nativo {

// The text the QR code carries: the coupon's infNFeSupl/qrCode. Throws
// EImpressaoDocumento when the XML is no NFC-e with its QR code.
QString TextoQrCodeDanfce(const QByteArray& xml);

// Throws EImpressaoDocumento for a text that is no NFC-e, and the report's
// error when the file cannot be written.
void ExportarDanfce(const QByteArray& xml, const QString& arquivoPdf);
// On the printer `impressora` ("" the station's default); false when the
// print was not done.
bool ImprimirDanfce(const QByteArray& xml, const QString& impressora);

} // namespace ne::edoc::nativo
