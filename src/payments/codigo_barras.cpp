#include "payments/codigo_barras.h"

#include "core/string_utils.h"

#include <array>
#include <cstdlib>

namespace ne::payments {
namespace {

const QDate kBaseFator(1997, 10, 7);
// The day the four digits of the factor ran out and it restarted at 1000.
const QDate kReinicioFator(2025, 2, 22);
constexpr int kCicloFator = 9000;


QString Trecho(const QString& text, int posicao, int tamanho)
{
    return text.mid(posicao - 1, tamanho);
}

int Digito(QChar c)
{
    return c.isDigit() ? c.digitValue() : -1;
}

QString MensagemQuantidadeCodigoBarra()
{
    return QStringLiteral("Atenção! Quantidade de dígitos do Código de Barra Incorreta!");
}

} // namespace

// ---------------------------------------------------------------- bank slips

QString LinhaDigitavelParaCodigoBarra(const QString& linha)
{
    if (linha.size() != 47)
        return {};
    return Trecho(linha, 1, 4) + Trecho(linha, 33, 1) + Trecho(linha, 34, 14) + Trecho(linha, 5, 5)
           + Trecho(linha, 11, 10) + Trecho(linha, 22, 10);
}

QString CodigoBarraParaLinhaDigitavel(const QString& codigoBarra)
{
    if (codigoBarra.size() != 44 || !core::SoDigitos(codigoBarra))
        return {};
    const QString campo1 = Trecho(codigoBarra, 1, 4) + Trecho(codigoBarra, 20, 5);
    const QString campo2 = Trecho(codigoBarra, 25, 10);
    const QString campo3 = Trecho(codigoBarra, 35, 10);
    auto comDigito = [](const QString& campo) {
        return campo + QString::number(core::CalculaDigitoModulo(campo, 10));
    };
    return comDigito(campo1) + comDigito(campo2) + comDigito(campo3) + Trecho(codigoBarra, 5, 1)
           + Trecho(codigoBarra, 6, 14);
}

std::optional<QString> VerificaLinhaDigitavel(const QString& linha)
{
    if (linha.size() != 47)
        return QStringLiteral("Atenção! Quantidade de dígitos da Linha Digitável Incorreta!");
    if (!core::ValidaLinhaDigitavel(linha) || !core::ValidaCodigoBarras(LinhaDigitavelParaCodigoBarra(linha)))
        return QStringLiteral("Atenção! Linha Digitável Incorreta!\rDac´s da Linha Digitável não conferem!");
    return std::nullopt;
}

std::optional<QString> VerificaCodigoBarra(const QString& codigoBarra)
{
    if (codigoBarra.size() != 44)
        return MensagemQuantidadeCodigoBarra();
    if (!core::ValidaCodigoBarras(codigoBarra))
        return QStringLiteral("Atenção! Código de Barra Incorreto!\rDígito verificador do Código de Barras não confere!");
    return std::nullopt;
}

int FatorVencimento(const QDate& vencimento)
{
    if (!vencimento.isValid())
        return 0;
    if (vencimento < kReinicioFator)
        return int(kBaseFator.daysTo(vencimento));
    return 1000 + int(kReinicioFator.daysTo(vencimento) % kCicloFator);
}

QDate DataDoFatorVencimento(int fator, const QDate& referencia)
{
    if (fator < 1000 || fator > 9999)
        return {};
    QDate melhor = kBaseFator.addDays(fator);
    auto distancia = [&referencia](const QDate& data) { return std::abs(data.daysTo(referencia)); };
    for (QDate data = kReinicioFator.addDays(fator - 1000); data.addDays(-kCicloFator) <= referencia;
         data = data.addDays(kCicloFator))
        if (distancia(data) < distancia(melhor))
            melhor = data;
    return melhor;
}

std::optional<PartesBoleto> PartesDoBoleto(const QString& codigoBarra)
{
    if (codigoBarra.size() != 44 || !core::SoDigitos(codigoBarra))
        return std::nullopt;
    PartesBoleto partes;
    partes.banco = Trecho(codigoBarra, 1, 3).toInt();
    partes.moeda = Trecho(codigoBarra, 4, 1);
    partes.digitoGeral = Trecho(codigoBarra, 5, 1);
    partes.fatorVencimento = Trecho(codigoBarra, 6, 4);
    partes.valor = Decimal::Parse(Trecho(codigoBarra, 10, 10)) / 100;
    partes.campoLivre = Trecho(codigoBarra, 20, 25);
    return partes;
}

// ----------------------------------------------------------- collection slips

int ModuloArrecadacao(const QString& codigo)
{
    const int identificador = codigo.size() >= 3 ? Digito(codigo[2]) : -1;
    return identificador == 6 || identificador == 7 ? 10 : 11;
}

DecomposicaoFEBRABAN DecompoeCodBarFEBRABAN(const QString& codigoBarra, const QDate& emissao)
{
    if (codigoBarra.size() != 44)
        return {std::nullopt, MensagemQuantidadeCodigoBarra()};
    const QString recusaDigito = QStringLiteral("Atenção! Dígito Verificador não confere!");
    if (!core::SoDigitos(codigoBarra))
        return {std::nullopt, recusaDigito};
    const int modulo = ModuloArrecadacao(codigoBarra);
    if (core::CalculaDigitoModulo(Trecho(codigoBarra, 1, 3) + Trecho(codigoBarra, 5, 40), modulo)
        != Digito(codigoBarra[3]))
        return {std::nullopt, recusaDigito};

    CodBarFEBRABAN codigo;
    codigo.codigoBarra = codigoBarra;
    codigo.valor = Decimal::Parse(Trecho(codigoBarra, 5, 11)) / 100;
    const QString data = codigoBarra[1] == u'6' ? Trecho(codigoBarra, 24, 8) : Trecho(codigoBarra, 20, 8);
    const QDate vencimento = QDate::fromString(data, QStringLiteral("yyyyMMdd"));
    if (vencimento.isValid() && !(emissao.isValid() && emissao > vencimento))
        codigo.dataVencimento = vencimento;
    std::array<QString*, 4> blocos = {&codigo.linhaDigitavelBloco1, &codigo.linhaDigitavelBloco2,
                                      &codigo.linhaDigitavelBloco3, &codigo.linhaDigitavelBloco4};
    for (int i = 0; i < 4; ++i) {
        const QString bloco = codigoBarra.mid(i * 11, 11);
        *blocos[i] = bloco + QString::number(core::CalculaDigitoModulo(bloco, modulo));
    }
    return {codigo, {}};
}

std::optional<QString> VerificaBlocoArrecadacao(const QString& bloco, const QString& bloco1)
{
    if (bloco.size() != 12)
        return QStringLiteral("Atenção! O Bloco da Linha digitável deverá conter 12 dígitos. Por favor verifique.");
    if (bloco1.size() < 12)
        return QStringLiteral(
            "Atenção! O Bloco 1 deve ser preenchido antes de preencher os demais blocos. Por favor verifique.");
    if (!core::SoDigitos(bloco)
        || core::CalculaDigitoModulo(bloco.left(11), ModuloArrecadacao(bloco1)) != Digito(bloco[11]))
        return QStringLiteral("Atenção! Dígito Verificardo não confere!");
    return std::nullopt;
}

QString LinhaArrecadacaoParaCodigoBarra(const QString& linha)
{
    if (linha.size() != 48)
        return {};
    return linha.mid(0, 11) + linha.mid(12, 11) + linha.mid(24, 11) + linha.mid(36, 11);
}

} // namespace ne::payments
