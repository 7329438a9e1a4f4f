#pragma once
// A credential of the PIX client (client secret, client id, the key's
// password) held in memory only scrambled: ChaCha20 under a key drawn at
// random once per process, with a random nonce per value, so a memory dump
// or a core file shows no credential in the clear. The bytes are wiped when
// a value is replaced or freed.
#include <QByteArray>
#include <QString>

#include <vector>

namespace ne::payments::pix {

// The clear text for the moment it is needed; wiped when it goes.
class TextoClaro {
public:
    explicit TextoClaro(QByteArray bytes) : bytes_(std::move(bytes)) {}
    ~TextoClaro();
    TextoClaro(const TextoClaro&) = delete;
    TextoClaro& operator=(const TextoClaro&) = delete;
    const QByteArray& Bytes() const { return bytes_; }
    QString Texto() const { return QString::fromUtf8(bytes_); }

private:
    QByteArray bytes_;
};

class Segredo {
public:
    Segredo() = default;
    ~Segredo();
    Segredo(const Segredo& outro);
    Segredo& operator=(const Segredo& outro);

    void Define(const QString& texto);
    TextoClaro Revela() const;
    bool Vazio() const { return cifrado_.empty(); }
    // Whether `texto` is the value held, without keeping it in the clear.
    bool Igual(const QString& texto) const;
    // The scrambled bytes (for the test that no clear text is kept).
    const std::vector<unsigned char>& Cifrado() const { return cifrado_; }

private:
    void Limpa();
    std::vector<unsigned char> cifrado_;
    unsigned char nonce_[16] = {};
};

// A secret as log lines and error texts show it.
QString Mascarado(const QString& segredo);

} // namespace ne::payments::pix
