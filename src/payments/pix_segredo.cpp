/*
 * Scrambles a credential when it is set and unscrambles it into a short-lived holder when it is
 * read, wiping the buffers used on the way. Define and Revela both go through Cifra, which needs
 * the process key and the very nonce drawn for that value, so ciphertext and nonce are replaced
 * and copied together. Igual is built on Revela and compares the clear bytes.
 */
#include "payments/pix_segredo.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace ne::payments::pix {
namespace {

// Drawn once, at first use, never written anywhere.
const unsigned char* ChaveDoProcesso()
{
    // A function-local static is initialised once even with several threads; if the draw throws,
    // the next call tries again.
    static const struct Chave {
        unsigned char bytes[32];
        Chave()
        {
            if (RAND_bytes(bytes, sizeof bytes) != 1)
                throw std::runtime_error("Não foi possível gerar a chave de proteção das credenciais.");
        }
    } chave;
    return chave.bytes;
}

// ChaCha20 is its own inverse: the same call scrambles and unscrambles.
std::vector<unsigned char> Cifra(const unsigned char* dados, size_t tamanho, const unsigned char* nonce)
{
    std::vector<unsigned char> saida(tamanho);
    if (tamanho == 0)
        return saida;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int escrito = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_chacha20(), nullptr, ChaveDoProcesso(), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), saida.data(), &escrito, dados, int(tamanho)) != 1)
        throw std::runtime_error("Falha ao proteger a credencial em memória.");
    return saida;
}

} // namespace

TextoClaro::~TextoClaro()
{
    if (!bytes_.isEmpty())
        OPENSSL_cleanse(bytes_.data(), size_t(bytes_.size()));
}

Segredo::~Segredo()
{
    Limpa();
}

// The nonce goes with the bytes: without it the copy would unscramble to noise.
Segredo::Segredo(const Segredo& outro) : cifrado_(outro.cifrado_)
{
    std::copy(std::begin(outro.nonce_), std::end(outro.nonce_), nonce_);
}

Segredo& Segredo::operator=(const Segredo& outro)
{
    if (this != &outro) {
        Limpa();
        cifrado_ = outro.cifrado_;
        std::copy(std::begin(outro.nonce_), std::end(outro.nonce_), nonce_);
    }
    return *this;
}

void Segredo::Limpa()
{
    if (!cifrado_.empty())
        OPENSSL_cleanse(cifrado_.data(), cifrado_.size());
    cifrado_.clear();
}

void Segredo::Define(const QString& texto)
{
    Limpa();
    QByteArray claro = texto.toUtf8();
    // A fresh nonce per value, because two texts under the same key and nonce would share one
    // keystream.
    if (RAND_bytes(nonce_, sizeof nonce_) != 1)
        throw std::runtime_error("Falha ao proteger a credencial em memória.");
    cifrado_ = Cifra(reinterpret_cast<const unsigned char*>(claro.constData()), size_t(claro.size()), nonce_);
    if (!claro.isEmpty())
        OPENSSL_cleanse(claro.data(), size_t(claro.size()));
}

TextoClaro Segredo::Revela() const
{
    std::vector<unsigned char> claro = Cifra(cifrado_.data(), cifrado_.size(), nonce_);
    QByteArray bytes(reinterpret_cast<const char*>(claro.data()), qsizetype(claro.size()));
    if (!claro.empty())
        OPENSSL_cleanse(claro.data(), claro.size());
    return TextoClaro(std::move(bytes));
}

bool Segredo::Igual(const QString& texto) const
{
    const TextoClaro atual = Revela();
    TextoClaro outro(texto.toUtf8());
    // Sizes are compared first so that CRYPTO_memcmp stays inside both buffers; its time does not
    // depend on where the bytes differ.
    return atual.Bytes().size() == outro.Bytes().size() &&
           CRYPTO_memcmp(atual.Bytes().constData(), outro.Bytes().constData(), size_t(atual.Bytes().size())) == 0;
}

QString Mascarado(const QString& segredo)
{
    // Eight asterisks whatever the length, so the length does not show; an empty secret stays
    // empty.
    return segredo.isEmpty() ? QString() : QStringLiteral("********");
}

} // namespace ne::payments::pix
