#include "payments/boleto/campo_livre.h"

#include "core/string_utils.h"

#include <map>

namespace ne::payments::boleto {
namespace {

// 11 minus the remainder, weights 2 to 9; 0 for anything above 9.
QString DigitoModulo11AcimaDeNoveZero(const QString& digitos)
{
    const int digito = 11 - Resto11(digitos, 9);
    return QString::number(digito > 9 ? 0 : digito);
}

QString DigitoModulo10(const QString& digitos)
{
    return QString::number(core::CalculaDigitoModulo(digitos, 10));
}

QString NossoNumero(const TgbTitulo& titulo, int tamanho)
{
    const QString numero = titulo.NossoNumero.trimmed();
    if (numero.isEmpty() || !core::SoDigitos(numero) || numero.size() > tamanho)
        throw BoletoRecusado(QStringLiteral("Nosso Número em branco ou Inválido (") + titulo.NossoNumero
                             + QStringLiteral(")"));
    return numero.rightJustified(tamanho, u'0');
}

// The nosso número of a bank whose free field carries its check digit: the
// stored number and the computed digit under the standard rule, the stored
// number whole otherwise.
QString NossoNumeroComDigitoNoCampo(const TgbTitulo& titulo, int tamanhoSemDigito,
                                    QString (*digito)(const TgbTitulo&))
{
    if (titulo.Cedente.ContaBancaria.NossoNumeroRegraPadrao == 1)
        return NossoNumero(titulo, tamanhoSemDigito) + digito(titulo);
    return NossoNumero(titulo, tamanhoSemDigito + 1);
}

const TgbContaBancaria& Conta(const TgbTitulo& titulo)
{
    return titulo.Cedente.ContaBancaria;
}

QString Agencia(const TgbTitulo& titulo, int tamanho)
{
    return CampoNumerico(Conta(titulo).CodigoAgencia, tamanho, QStringLiteral("Agência"));
}

QString NumeroConta(const TgbTitulo& titulo, int tamanho)
{
    return CampoNumerico(Conta(titulo).NumeroConta, tamanho, QStringLiteral("Conta"));
}

QString Carteira(const TgbTitulo& titulo, int tamanho)
{
    return CampoNumerico(titulo.Carteira, tamanho, QStringLiteral("Carteira"));
}

QString CodigoCedente(const TgbTitulo& titulo, int tamanho)
{
    return CampoNumerico(titulo.Cedente.CodigoCedente, tamanho, QStringLiteral("Código do Cedente"));
}

// --- 001 Banco do Brasil --------------------------------------------------
// A 7-digit agreement numbers its slips with 17 digits (agreement and a
// sequence of 10) and has a free field of its own; a 6-digit agreement
// numbers them with 11 and carries agency and account.
bool ConvenioSeteDigitos(const TgbTitulo& titulo)
{
    return titulo.Cedente.CodigoConvenio.trimmed().size() == 7;
}

QString CampoLivre001(const TgbTitulo& titulo)
{
    if (ConvenioSeteDigitos(titulo))
        return QStringLiteral("000000") + NossoNumero(titulo, 17) + Carteira(titulo, 2);
    return NossoNumero(titulo, 11) + Agencia(titulo, 4) + NumeroConta(titulo, 8) + Carteira(titulo, 2);
}

// Weights 9 down to 2 from the right, the remainder itself; 10 is "X". The
// 17-digit numbers have no digit.
QString Digito001(const TgbTitulo& titulo)
{
    if (ConvenioSeteDigitos(titulo))
        return {};
    const QString numero = NossoNumero(titulo, 11);
    int soma = 0, peso = 9;
    for (qsizetype i = numero.size() - 1; i >= 0; --i) {
        soma += numero[i].digitValue() * peso;
        peso = peso == 2 ? 9 : peso - 1;
    }
    const int resto = soma % 11;
    return resto == 10 ? QStringLiteral("X") : QString::number(resto);
}

// --- 033 Santander ----------------------------------------------------------

QString Digito033(const TgbTitulo& titulo)
{
    const int resto = Resto11(NossoNumero(titulo, 12), 9);
    return QString::number(resto == 10 ? 1 : resto <= 1 ? 0 : 11 - resto);
}

QString CampoLivre033(const TgbTitulo& titulo)
{
    return QStringLiteral("9") + CodigoCedente(titulo, 7) + NossoNumeroComDigitoNoCampo(titulo, 12, Digito033)
           + QStringLiteral("0") + Carteira(titulo, 3);
}

// --- 041 Banrisul -----------------------------------------------------------
// The "double digit": modulo 10, then modulo 11 over the digits and it;
// a remainder of 1 raises the first digit by one and tries again.
QString DuploDigito041(const QString& digitos)
{
    int primeiro = core::CalculaDigitoModulo(digitos, 10);
    for (;;) {
        const int resto = Resto11(digitos + QString::number(primeiro), 7);
        if (resto != 1)
            return QString::number(primeiro) + QString::number(resto == 0 ? 0 : 11 - resto);
        primeiro = (primeiro + 1) % 10;
    }
}

QString Digito041(const TgbTitulo& titulo)
{
    return DuploDigito041(NossoNumero(titulo, 8));
}

// Product 2: slips printed by the beneficiary; constant 1; the fixed "40".
QString CampoLivre041(const TgbTitulo& titulo)
{
    const QString campo = QStringLiteral("21") + Agencia(titulo, 4) + CodigoCedente(titulo, 7)
                          + NossoNumero(titulo, 8) + QStringLiteral("40");
    return campo + DuploDigito041(campo);
}

// --- 104 Caixa (SIGCB) ------------------------------------------------------
// The 17-digit number opens with the kind of collection (1 registered,
// 2 not) and the issuer (4, the beneficiary), then a sequence of 15.
QString NossoNumero104(const TgbTitulo& titulo)
{
    const QString numero = titulo.NossoNumero.trimmed();
    if (numero.size() == 17)
        return NossoNumero(titulo, 17);
    return (titulo.CobrancaRegistrada == 1 ? QStringLiteral("14") : QStringLiteral("24")) + NossoNumero(titulo, 15);
}

QString Digito104(const TgbTitulo& titulo)
{
    return DigitoModulo11AcimaDeNoveZero(NossoNumero104(titulo));
}

QString CampoLivre104(const TgbTitulo& titulo)
{
    QString beneficiario;
    if (titulo.Cedente.Cedente7posicoes) {
        beneficiario = CodigoCedente(titulo, 7);
    } else {
        beneficiario = CodigoCedente(titulo, 6);
        const QString digito = titulo.Cedente.DigitoCodigoCedente.trimmed();
        beneficiario += digito.isEmpty() ? DigitoModulo11AcimaDeNoveZero(beneficiario)
                                         : CampoNumerico(digito, 1, QStringLiteral("Dígito do Cedente"));
    }
    const QString numero = NossoNumero104(titulo);
    const QString campo = beneficiario + numero.mid(2, 3) + numero.mid(0, 1) + numero.mid(5, 3) + numero.mid(1, 1)
                          + numero.mid(8, 9);
    return campo + DigitoModulo11AcimaDeNoveZero(campo);
}

// --- 237 Bradesco -----------------------------------------------------------

QString Digito237(const TgbTitulo& titulo)
{
    const int resto = Resto11(Carteira(titulo, 2) + NossoNumero(titulo, 11), 7);
    return resto == 0 ? QStringLiteral("0") : resto == 1 ? QStringLiteral("P") : QString::number(11 - resto);
}

QString CampoLivre237(const TgbTitulo& titulo)
{
    return Agencia(titulo, 4) + Carteira(titulo, 2) + NossoNumero(titulo, 11) + NumeroConta(titulo, 7)
           + QStringLiteral("0");
}

// --- 341 Itaú ---------------------------------------------------------------
// The portfolios whose digit leaves agency and account out.
bool CarteiraSemAgenciaNoDigito341(const QString& carteira)
{
    static const QStringList carteiras = {QStringLiteral("126"), QStringLiteral("131"), QStringLiteral("146"),
                                          QStringLiteral("150"), QStringLiteral("168")};
    return carteiras.contains(carteira);
}

QString Digito341(const TgbTitulo& titulo)
{
    const QString carteira = Carteira(titulo, 3);
    const QString carteiraNumero = carteira + NossoNumero(titulo, 8);
    if (CarteiraSemAgenciaNoDigito341(carteira))
        return DigitoModulo10(carteiraNumero);
    return DigitoModulo10(Agencia(titulo, 4) + NumeroConta(titulo, 5) + carteiraNumero);
}

QString CampoLivre341(const TgbTitulo& titulo)
{
    const QString agenciaConta = Agencia(titulo, 4) + NumeroConta(titulo, 5);
    return Carteira(titulo, 3) + NossoNumero(titulo, 8) + Digito341(titulo) + agenciaConta
           + DigitoModulo10(agenciaConta) + QStringLiteral("000");
}

// --- 422 Safra --------------------------------------------------------------

QString Digito422(const TgbTitulo& titulo)
{
    const int resto = Resto11(NossoNumero(titulo, 8), 9);
    return QString::number(resto == 0 ? 1 : resto == 1 ? 0 : 11 - resto);
}

// System 7; the account with its digit; collection kind 2 registered,
// 4 express.
QString CampoLivre422(const TgbTitulo& titulo)
{
    const QString conta = CampoNumerico(Conta(titulo).NumeroConta.trimmed() + Conta(titulo).DigitoConta.trimmed(), 9,
                                        QStringLiteral("Conta"));
    return QStringLiteral("7") + Agencia(titulo, 5) + conta + NossoNumeroComDigitoNoCampo(titulo, 8, Digito422)
           + (titulo.CobrancaRegistrada == 1 ? QStringLiteral("2") : QStringLiteral("4"));
}

// --- 756 Sicoob -------------------------------------------------------------
// Cooperative, client (10 digits) and number weighed 3, 1, 9, 7 from the
// left.
QString Digito756(const TgbTitulo& titulo)
{
    const QString digitos = Agencia(titulo, 4) + CodigoCedente(titulo, 10) + NossoNumero(titulo, 7);
    static const int pesos[] = {3, 1, 9, 7};
    int soma = 0;
    for (qsizetype i = 0; i < digitos.size(); ++i)
        soma += digitos[i].digitValue() * pesos[i % 4];
    const int resto = soma % 11;
    return QString::number(resto <= 1 ? 0 : 11 - resto);
}

// Portfolio 1, modality 01, the instalment of the title.
QString CampoLivre756(const TgbTitulo& titulo)
{
    const QString parcela = titulo.Parcela.trimmed().isEmpty() ? QStringLiteral("001") : titulo.Parcela;
    return Carteira(titulo, 1) + Agencia(titulo, 4) + QStringLiteral("01") + CodigoCedente(titulo, 7)
           + NossoNumeroComDigitoNoCampo(titulo, 7, Digito756) + CampoNumerico(parcela, 3, QStringLiteral("Parcela"));
}

} // namespace

int Resto11(const QString& digitos, int pesoMaximo)
{
    int soma = 0, peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        soma += digitos[i].digitValue() * peso;
        peso = peso == pesoMaximo ? 2 : peso + 1;
    }
    return soma % 11;
}

QString CampoNumerico(const QString& texto, int tamanho, const QString& campo)
{
    QString digitos = texto.trimmed();
    // Leading zeros beyond the field are no part of the value.
    while (digitos.size() > tamanho && digitos.startsWith(u'0'))
        digitos.remove(0, 1);
    if (!core::SoDigitos(digitos) || digitos.size() > tamanho)
        throw BoletoRecusado(QStringLiteral("Campo ") + campo + QStringLiteral(" inválido para o boleto (") + texto + QStringLiteral(")"));
    return digitos.rightJustified(tamanho, u'0');
}

const LeiauteBanco& LeiauteDoBanco(const QString& codigoBanco)
{
    static const std::map<QString, LeiauteBanco> leiautes = {
        {QStringLiteral("001"), {CampoLivre001, Digito001}}, {QStringLiteral("033"), {CampoLivre033, Digito033}},
        {QStringLiteral("041"), {CampoLivre041, Digito041}}, {QStringLiteral("104"), {CampoLivre104, Digito104}},
        {QStringLiteral("237"), {CampoLivre237, Digito237}}, {QStringLiteral("341"), {CampoLivre341, Digito341}},
        {QStringLiteral("422"), {CampoLivre422, Digito422}}, {QStringLiteral("756"), {CampoLivre756, Digito756}},
    };
    const QString codigo = codigoBanco.trimmed().rightJustified(3, u'0');
    const auto leiaute = leiautes.find(codigo);
    if (leiaute == leiautes.end())
        throw BoletoRecusado(QStringLiteral("Leiaute de boleto não disponível para o banco ") + codigoBanco);
    return leiaute->second;
}

} // namespace ne::payments::boleto
