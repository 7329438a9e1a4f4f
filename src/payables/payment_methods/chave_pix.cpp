/*
 * Checks, normalises and helps to type PIX keys, choosing the rule by the key-type code.
 * VerificaChavePix and NormalizaChavePix each trim the text on their own and share no state; the
 * check hands back only a message, never the stored form, so a caller that stores a key needs
 * both. DigitaChavePix works earlier, one keystroke at a time, and what it lets through can still
 * be refused by the check.
 */
#include "payables/payment_methods/chave_pix.h"

#include "core/string_utils.h"

#include <QRegularExpression>

namespace ne::payments {
namespace {

QString MensagemEmail()
{
    return QStringLiteral("O padrão do Tipo Chave E-mail está incorreto\r\nFavor verificar.");
}

bool EmailValido(const QString& email)
{
    // The key directory's pattern, on the key as it is stored (lower case):
    // its local-part characters (dots anywhere, no '%'), then a domain of
    // one or more labels.
    static const QRegularExpression padrao(QStringLiteral(
        R"(^[a-z0-9.!#$&'*+/=?^_`{|}~-]+)"
        R"(@[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?(\.[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?)*$)"));
    return email.size() <= 77 && padrao.match(email.toLower()).hasMatch();
}

} // namespace

// The telephone limit is +55, two area digits and up to nine more: 3 + 2 + 9 = 14. A type without
// a limit of its own gets 40, which leaves room for the 36 characters of a random key.
int TamanhoMaximoChavePix(const QString& tipoChave)
{
    if (tipoChave == kChaveTelefone || tipoChave == kChaveCpfCnpj)
        return 14;
    if (tipoChave == kChaveEmail)
        return 77;
    return 40;
}

std::optional<QString> VerificaChavePix(const QString& tipoChave, const QString& chave)
{
    const QString texto = chave.trimmed();
    if (texto.isEmpty())
        return std::nullopt;
    if (tipoChave == kChaveEmail && !EmailValido(texto))
        return MensagemEmail();
    if (tipoChave == kChaveCpfCnpj) {
        // A CNPJ may carry letters; a CPF is digits only.
        static const QRegularExpression formato(QStringLiteral(R"(^[0-9A-Za-z./-]+$)"));
        const QString documento = core::DocumentoSemMascara(texto);
        // Eleven positions count as a CPF only when all are digits. With a letter among them the
        // text is no CPF and, not being 14 long, is refused below for its length.
        const bool cpf = documento.size() == 11 && documento == core::SomenteNumeros(documento);
        if (!formato.match(texto).hasMatch() || (!cpf && documento.size() != 14))
            return QStringLiteral("Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!\r\nFavor verificar.");
        if (cpf ? !core::ValidaCPF(documento) : !core::ValidaCNPJ(documento))
            return QStringLiteral("Tipo Chave CPF/CNPJ com dígito verificador inválido!\r\nFavor verificar.");
    }
    if (tipoChave == kChaveTelefone) {
        // The area code cannot start with 0 and eight or nine digits follow it, so +5511987654321
        // passes.
        static const QRegularExpression telefone(QStringLiteral(R"(^\+55[1-9][0-9][0-9]{8,9}$)"));
        if (!telefone.match(texto).hasMatch())
            return QStringLiteral("Tipo Chave Telefone precisa conter +55, o DDD e o número!\r\nFavor verificar.");
    }
    if (tipoChave == kChaveAleatoria) {
        static const QRegularExpression aleatoria(
            QStringLiteral(R"(^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$)"));
        // Matched in lower case, so a key typed in capitals passes; NormalizaChavePix lowers it
        // for storing.
        if (!aleatoria.match(texto.toLower()).hasMatch())
            return QStringLiteral("Tipo Chave Aleatória precisa estar no formato "
                                  "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx!\r\nFavor verificar.");
    }
    return std::nullopt;
}

QString NormalizaChavePix(const QString& tipoChave, const QString& chave)
{
    const QString texto = chave.trimmed();
    if (tipoChave == kChaveCpfCnpj)
        return core::DocumentoSemMascara(texto);
    if (tipoChave == kChaveEmail || tipoChave == kChaveAleatoria)
        return texto.toLower();
    return texto;
}

std::optional<QString> DigitaChavePix(const QString& tipoChave, const QString& texto, QChar tecla)
{
    // A clerk who types the country prefix himself starts with its "+":
    // the prefix is then his, not added again.
    if (tipoChave == kChaveTelefone && tecla == u'+' && texto.isEmpty())
        return QString(tecla);
    if (tipoChave == kChaveTelefone && !tecla.isDigit())
        return std::nullopt;
    // A CNPJ's first twelve positions may be letters, stored upper-cased.
    if (tipoChave == kChaveCpfCnpj) {
        if (!tecla.isDigit() && !(tecla.toUpper() >= u'A' && tecla.toUpper() <= u'Z'))
            return std::nullopt;
        return texto + tecla.toUpper();
    }
    // A 1 typed into an empty field gives +551. After a typed + the text is no longer empty, so no
    // prefix is added here.
    if (tipoChave == kChaveTelefone && texto.isEmpty())
        return QStringLiteral("+55") + tecla;
    return texto + tecla;
}

} // namespace ne::payments
