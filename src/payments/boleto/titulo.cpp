#include "payments/boleto/titulo.h"

#include "payments/boleto/campo_livre.h"
#include "payments/codigo_barras.h"

namespace ne::payments::boleto {
namespace {

// The general digit of a slip: modulo 11, weights 2 to 9; 0, 10 and 11
// are written 1.
QString DigitoGeral(const QString& codigoSemDigito)
{
    const int digito = 11 - Resto11(codigoSemDigito, 9);
    return QString::number(digito == 0 || digito > 9 ? 1 : digito);
}

QString ValorEmCentavos(const Decimal& valor)
{
    const long long centavos = (valor.Round(2) * 100).TruncToInt();
    const QString texto = QString::number(centavos);
    if (centavos < 0 || texto.size() > 10)
        throw BoletoRecusado(QStringLiteral("Valor do documento inválido para o boleto (") + valor.ToString(2, u',')
                             + QStringLiteral(")"));
    return texto.rightJustified(10, u'0');
}

} // namespace

TgbCodigoBarra TgbTitulo::CodigoBarra() const
{
    const QString banco = Cedente.ContaBancaria.Banco.Codigo.trimmed();
    const QString campoLivre = LeiauteDoBanco(banco).campoLivre(*this);
    const QString fator = QString::number(FatorVencimento(DataVencimento)).rightJustified(4, u'0');
    const QString semDigito = banco.rightJustified(3, u'0') + QStringLiteral("9") + fator
                              + ValorEmCentavos(ValorDocumento) + campoLivre;
    TgbCodigoBarra codigo;
    codigo.Codigo = semDigito.left(4) + DigitoGeral(semDigito) + semDigito.mid(4);
    codigo.LinhaDigitavel = CodigoBarraParaLinhaDigitavel(codigo.Codigo);
    return codigo;
}

QString TgbTitulo::NossoNumeroComDigito() const
{
    const QString digito = LeiauteDoBanco(Cedente.ContaBancaria.Banco.Codigo).digitoNossoNumero(*this);
    const QString numero = NossoNumero.trimmed();
    return digito.isEmpty() ? numero : numero + u'-' + digito;
}

QString TgbTitulo::NossoNumeroImpresso() const
{
    if (!Cedente.ContaBancaria.ImprimirDigitoBoleto || Cedente.ContaBancaria.NossoNumeroRegraPadrao != 1)
        return NossoNumero.trimmed();
    return NossoNumeroComDigito();
}

} // namespace ne::payments::boleto
