/*
 * Stands in for the COM component by drawing each queued document as a PDF and sending it to a
 * printer. Every document is laid over a copy of the base title given at construction, which
 * supplies what the document does not carry, such as bank and beneficiary. Documents wait in a
 * list until printing, and the list is emptied only by LimpaDocumentos, so printing twice without
 * it prints them again.
 */
#include "payments/boleto/cobrebemx_local.h"

#include "core/u_vorna_desktop.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace ne::payments::boleto {
namespace {

// Empty or malformed text gives an invalid date, which the callers test before replacing a date of
// the base title.
QDate DataDoComponente(const QString& texto)
{
    return QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

// Drops punctuation and spaces: "12345-678" becomes "12345678".
QString SoDigitos(const QString& texto)
{
    QString digitos;
    for (const QChar c : texto)
        if (c.isDigit())
            digitos += c;
    return digitos;
}

} // namespace

CobreBemXLocal::CobreBemXLocal(TgbTitulo base, QString pasta)
    : imprime([](const QString& arquivo) { return core::ImprimeArquivo(arquivo); }),
      base_(std::move(base)),
      pasta_(std::move(pasta))
{
}

// The mask comes from the base title, not from the configured account, and keeps its rule for a
// number of the same length. Under rule 1 a number of 10 digits gives a mask of 10, so the
// document asks for the check digit and rule 1 is set again. Otherwise 11 digits give 10, the
// document asks for none and the rule becomes 0.
int CobreBemXLocal::MascaraNossoNumero() const
{
    // A number stored whole already carries its digit; one stored by the
    // bank's rule is the mask itself.
    const int tamanho = int(base_.NossoNumero.trimmed().size());
    return base_.Cedente.ContaBancaria.NossoNumeroRegraPadrao == 1 ? tamanho : std::max(0, tamanho - 1);
}

// Works on a copy, so base_ stays unchanged and no document inherits values from the one before
// it.
TgbTitulo CobreBemXLocal::TituloDoDocumento(const DocumentoCobreBemX& documento) const
{
    TgbTitulo titulo = base_;
    titulo.NumeroDocumento = documento.NumeroDocumento;
    titulo.Sacado.Nome = documento.NomeSacado;
    titulo.Sacado.RazaoSocial = documento.NomeSacado;
    // A filled CPF makes the payer a person; with both fields blank the payer counts as a company
    // with an empty number.
    const bool fisica = !documento.CPFSacado.trimmed().isEmpty();
    titulo.Sacado.TipoInscricao = fisica ? TTipoInscricao::tiPessoaFisica : TTipoInscricao::tiPessoaJuridica;
    titulo.Sacado.NumeroCPFCGC = SoDigitos(fisica ? documento.CPFSacado : documento.CNPJSacado);
    titulo.Sacado.Endereco.Rua = documento.EnderecoSacado;
    titulo.Sacado.Endereco.Bairro = documento.BairroSacado;
    titulo.Sacado.Endereco.Cidade = documento.CidadeSacado;
    titulo.Sacado.Endereco.Estado = documento.EstadoSacado;
    titulo.Sacado.Endereco.CEP = SoDigitos(documento.CepSacado);
    if (const QDate d = DataDoComponente(documento.DataDocumento); d.isValid())
        titulo.DataDocumento = d;
    if (const QDate d = DataDoComponente(documento.DataVencimento); d.isValid())
        titulo.DataVencimento = d;
    if (const QDate d = DataDoComponente(documento.DataProcessamento); d.isValid())
        titulo.DataProcessamento = QDateTime(d, QTime(0, 0));
    titulo.ValorDocumento = documento.ValorDocumento;
    titulo.ValorDesconto = documento.ValorDesconto;
    // The document has a discount but no abatement, so the base title's abatement is dropped and
    // cannot appear beside values it does not belong to.
    titulo.ValorAbatimento = Decimal();
    // The component computes the check digit of a number given without it;
    // the module's slip does the same by the bank's rule.
    titulo.NossoNumero = documento.NossoNumero;
    titulo.Cedente.ContaBancaria.NossoNumeroRegraPadrao = documento.CalculaDacNossoNumero ? 1 : 0;
    // "\r\n" stands first in the pattern so that a Windows line end is one break and not two with
    // a blank line between. Blank lines at the end are then removed, which also turns an empty
    // text into no lines at all; those in the middle stay.
    titulo.Instrucoes = documento.InstrucoesCaixa.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    while (!titulo.Instrucoes.isEmpty() && titulo.Instrucoes.last().trimmed().isEmpty())
        titulo.Instrucoes.removeLast();
    if (!documento.Demonstrativo.trimmed().isEmpty())
        titulo.Instrucoes.prepend(documento.Demonstrativo.trimmed());
    // Nothing is charged on the slip that the component would not print.
    titulo.EmissaoQrCode().Gerar = 0;
    titulo.QRCodePix().Clear();
    return titulo;
}

void CobreBemXLocal::ImprimeBoletosSemPreview()
{
    impressos_.clear();
    for (const DocumentoCobreBemX& documento : documentos_) {
        const TgbTitulo titulo = TituloDoDocumento(documento);
        const QString arquivo = titulo.GerarPDF(documento.NumeroDocumento, titulo.Instrucoes, pasta_);
        impressos_ << arquivo;
        // The file is listed before this test, so Impressos also holds the one that failed to
        // print. The exception stops the loop, and later documents are not drawn.
        if (!imprime(arquivo))
            throw BoletoRecusado(QStringLiteral("Não foi possível imprimir o boleto ") + documento.NumeroDocumento +
                                 QStringLiteral(" na impressora padrão!"));
    }
}

} // namespace ne::payments::boleto
