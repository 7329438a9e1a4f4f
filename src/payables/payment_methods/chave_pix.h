#pragma once
// PIX keys of a payment method (TIPO_CHAVE '01' telephone, '02' e-mail,
// '03' CPF/CNPJ, '04' random key, '05' bank account instead of a key): the
// longest key each type takes, the check of a typed key and the form in
// which it is stored and sent to the bank.
#include <QString>

#include <optional>

namespace ne::payments {

inline const QString kChaveTelefone = QStringLiteral("01");
inline const QString kChaveEmail = QStringLiteral("02");
inline const QString kChaveCpfCnpj = QStringLiteral("03");
inline const QString kChaveAleatoria = QStringLiteral("04");
inline const QString kChaveDadosBancarios = QStringLiteral("05");

// The key memo's maximum length for a key type.
int TamanhoMaximoChavePix(const QString& tipoChave);

// The message when `chave` is not a key of `tipoChave`; nothing for a right
// key and for an empty one (whether a key is required is the caller's rule).
// Telephone: +55, area code and number. E-mail: one address by the key
// directory's pattern. CPF/CNPJ: 11 digits or 14 positions, letters allowed
// in a CNPJ (separators allowed), with right check digits. Random key: the
// 8-4-4-4-12 hexadecimal form.
std::optional<QString> VerificaChavePix(const QString& tipoChave, const QString& chave);

// The key as it is stored: trimmed; CPF/CNPJ without its mask, letters
// upper-cased; e-mail and
// random keys in lower case (the key directory holds them so, and a random
// key upper-cased is another key).
QString NormalizaChavePix(const QString& tipoChave, const QString& chave);

// The telephone aid while a key is typed: the key memo's text after `tecla`
// is typed at its end (`texto` as it was), or nothing when the key is
// discarded. Telephone keys take digits only, the first one getting the
// country prefix +55, unless the key starts with a typed "+" (the clerk
// types the prefix himself); CPF/CNPJ keys take digits and letters,
// upper-cased.
std::optional<QString> DigitaChavePix(const QString& tipoChave, const QString& texto, QChar tecla);

} // namespace ne::payments
