#pragma once
// The BR Code: the Central Bank's PIX payload of a QR code (the EMV
// merchant-presented format with the PIX template), built here field by
// field, closed by its CRC16-CCITT-FALSE; and the QR image of a payload for
// the slip layout.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace ne::payments::pix {

// CRC16-CCITT-FALSE (polynomial 0x1021, start 0xFFFF, no reflection, no
// final xor) of the bytes; "123456789" gives 0x29B1.
quint16 Crc16CcittFalse(const QByteArray& dados);

// Whether a payload ends in the CRC of what comes before it (a code read
// back or stored is checked before it is printed).
bool CrcConfere(const QString& payload);

// One EMV field: two-digit id, two-digit length, value. A value longer than
// 99 characters does not fit the format and raises.
QString CampoEmv(const QString& id, const QString& valor);

struct DadosBrCode {
    QString nomeRecebedor;    // already cut to 25, without accents
    QString cidadeRecebedor;  // already cut to 15, without accents
    QString cepRecebedor;     // digits only; no field when empty
    int categoriaComerciante = 0;  // MCC, 0 when unknown
    double valor = 0;         // no amount field when zero
    QString txid;             // "***" when empty
};

// Static code: the key, an optional text for the payer, the data above.
QString BrCodeEstatico(const DadosBrCode& dados, const QString& chave, const QString& infoAdicional);
// Dynamic code: the location (without its scheme) served by the PSP.
QString BrCodeDinamico(const DadosBrCode& dados, const QString& location);

// The QR code of a payload (error correction M), black modules on white,
// `modulo` pixels a module, a quiet zone of four modules; a null image when
// the text cannot be encoded.
QImage ImagemQrCode(const QString& payload, int modulo = 4);

} // namespace ne::payments::pix
