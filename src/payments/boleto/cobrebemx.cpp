/*
 * Turns one title's selection row and the run's parameters into the account and the document that
 * a slip component prints. The two builders only read their arguments and return filled
 * structures, refusing bad input with BoletoRecusado. The printing function ties them together:
 * the account goes to the component first, the mask length read back from it decides how the
 * document's number is treated, and then the document is added and printed. The bank's HTML layout
 * is fetched separately and reaches the account through the parameters.
 */
#include "payments/boleto/cobrebemx.h"

#include "payments/boleto/titulo.h"
#include "payments/integracao_rest.h"

#include "core/string_utils.h"
#include "core/u_vorna_desktop.h"
#include "platform/util/settings.h"

#include <QDate>

namespace ne::payments::boleto {
namespace {

// A column absent from the row and one holding null both come back as an empty string, because
// QVariantMap::value gives an invalid QVariant for an unknown key and that counts as null.
QString Coluna(const QVariantMap& linha, const char* coluna)
{
    const QVariant valor = linha.value(QString::fromLatin1(coluna));
    return valor.isNull() ? QString() : valor.toString();
}

// Text that does not parse, the empty text of a null column included, becomes a default Decimal
// instead of an error.
Decimal ValorColuna(const QVariantMap& linha, const char* coluna)
{
    return Decimal::TryParse(Coluna(linha, coluna).trimmed()).value_or(Decimal());
}

// The component reads its dates as "dd/mm/yyyy" texts.
QString DataComponente(const QDate& data)
{
    // The capital MM matters: in Qt formats mm means minutes. An invalid date gives an empty
    // string.
    return data.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

ContaCobreBemX configurarContaCobreBemX(const QVariantMap& linha, const ParametrosCobreBemX& parametros)
{
    // Checked before anything is filled, since both image paths below are built on this folder.
    if (parametros.caminhoImagens.isEmpty())
        throw BoletoRecusado(QStringLiteral("É necessário informar o caminho das imagens nos Parâmetros Financeiro! "));
    ContaCobreBemX conta;
    conta.CodigoAgencia = Coluna(parametros.agencia, "CODIGO_AGENCIA_DEFAULT");
    const QString digitoAgencia = Coluna(parametros.agencia, "DIGITO_AGENCIA_DEFAULT").trimmed();
    // The dash is added only with a digit: agency 1234 with digit 5 becomes "1234-5", and without
    // one stays "1234".
    if (!digitoAgencia.isEmpty())
        conta.CodigoAgencia += u'-' + digitoAgencia;
    conta.NumeroContaCorrente =
        Coluna(linha, "CONTA_CORRENTE_DEFAULT") + u'-' + Coluna(linha, "DIGITO_CONTA_CORRENTE_DEFAULT");
    conta.CodigoCedente = Coluna(linha, "CODIGO_CEDENTE_FORMATADO").trimmed();
    // The server numbers the slips; the component only needs a valid range.
    conta.InicioNossoNumero = QStringLiteral("1");
    conta.FimNossoNumero = QStringLiteral("4");
    conta.ProximoNossoNumero = QStringLiteral("2");

    conta.SmtpServidor = QStringLiteral("localhost");
    conta.SmtpUsuario = InstallationSetting("NE_COBREBEMX_SMTP_USUARIO", QStringLiteral("cobrebemx/smtp_usuario"));
    conta.SmtpSenha = InstallationSetting("NE_COBREBEMX_SMTP_SENHA", QStringLiteral("cobrebemx/smtp_senha"));
    conta.URLImagensCodigoBarras =
        InstallationSetting("NE_COBREBEMX_URL_IMAGENS", QStringLiteral("cobrebemx/url_imagens"));
    conta.URLLogotipo = InstallationSetting("NE_COBREBEMX_URL_LOGOTIPO", QStringLiteral("cobrebemx/url_logotipo"));
    conta.Assunto = QStringLiteral("Boleto de Cobrança");
    conta.EmailFromEndereco = Coluna(linha, "EMAIL_FINANCEIRO");
    conta.EmailFromNome = Coluna(linha, "NOME_EMPRESA");

    QString pasta = parametros.caminhoImagens;
    // The folder must end in a backslash because the banner's file name is appended directly:
    // "C:\img" becomes "C:\img\" and then "C:\img\BannerCBX.gif".
    if (!pasta.endsWith(u'\\'))
        pasta += u'\\';
    conta.CaminhoImagensCodigoBarras = pasta;
    conta.ArquivoLogotipo = pasta + QStringLiteral("BannerCBX.gif");
    // The layout name and the HTML go together: the customised layout is chosen only when there is
    // HTML to fill it, and otherwise HTMLReciboPersonalizado stays empty.
    if (parametros.htmlBoleto.isEmpty()) {
        conta.LayoutBoleto = QStringLiteral("CarnetReciboTopo");
    } else {
        conta.LayoutBoleto = QStringLiteral("PadraoReciboPersonalizado");
        conta.HTMLReciboPersonalizado = parametros.htmlBoleto;
    }
    return conta;
}

DocumentoCobreBemX montarDocumentoCobreBemX(const QVariantMap& linha, const ParametrosCobreBemX& parametros,
                                            int mascaraNossoNumero)
{
    DocumentoCobreBemX documento;
    // The number is passed through NomeArquivoValido because CobreBemXLocal hands this same value
    // to GerarPDF when it draws the slip.
    documento.NumeroDocumento = core::NomeArquivoValido(Coluna(linha, "NUMERO_DOCUMENTO"));
    documento.NomeSacado = Coluna(linha, "NOME_CLIENTE");
    // One column holds either document number, and "F" alone sends it to the CPF field; any other
    // value, an empty one too, means CNPJ. Just one of the two fields is filled, and
    // CobreBemXLocal tells a person from a company by which it is.
    if (Coluna(linha, "TIPO_INSCRICAO") == u"F")
        documento.CPFSacado = Coluna(linha, "CNPJ_CLIENTE");
    else
        documento.CNPJSacado = Coluna(linha, "CNPJ_CLIENTE");
    documento.EnderecoSacado = Coluna(linha, "ENDERECO");
    documento.BairroSacado = Coluna(linha, "BAIRRO");
    documento.CidadeSacado = Coluna(linha, "CIDADE");
    documento.EstadoSacado = Coluna(linha, "UF");
    documento.CepSacado = Coluna(linha, "CEP");
    const QDate hoje = QDate::currentDate();
    documento.DataDocumento = DataComponente(hoje);
    const QVariant vencimento = linha.value(QStringLiteral("DATA_VENCIMENTO"));
    // Without a due date the text stays empty, and CobreBemXLocal then keeps the due date of its
    // base title.
    if (!vencimento.isNull())
        documento.DataVencimento = DataComponente(vencimento.toDate());
    documento.DataProcessamento = DataComponente(hoje);
    documento.ValorDocumento = ValorColuna(linha, "VALOR");
    // The percentage set here stays: nothing after it resets the interest.
    if (parametros.calculoMora == u"METODO_C")
        documento.PercentualJurosDiaAtraso = ValorColuna(linha, "MORA_DIARIA");
    else
        documento.ValorJurosDiaAtraso = ValorColuna(linha, "MORA_DIARIA");
    // The percentage method of the fine is METODO_A, while that of the interest above is METODO_C.
    // In both pairs the field not chosen keeps its default.
    if (parametros.calculoMulta == u"METODO_A")
        documento.PercentualMultaAtraso = ValorColuna(linha, "MULTA");
    else
        documento.valorMultaAtraso = ValorColuna(linha, "MULTA");
    // The discount is filled only when the sales flag is 1 and the instruction template had no
    // abatement placeholder, so an abatement already told in the instructions is not given a
    // second time.
    if (parametros.descontoAbatimentoBoleto == 1 && !parametros.instrucoesTemAbatimento)
        documento.ValorDesconto = ValorColuna(linha, "DESCONTO_ABATIMENTO");
    documento.InstrucoesCaixa = parametros.instrucoesCaixa;
    documento.EmailSacadoNome = documento.NomeSacado;

    // The checks further down run on the number as it is after trimming and after the cut for bank
    // 104. There "14000123" becomes "4000123", and a lone "1" becomes empty and is refused.
    QString numero = parametros.numeroBoletoTitulo.trimmed();
    // Caixa's component numbers lack the leading collection kind.
    if (Coluna(linha, "CODIGO_BANCO").toInt() == 104)
        numero = numero.mid(1);
    const auto valorNumero = Decimal::TryParse(numero);
    // "0000" is all digits and parses, so the zero test is what refuses it. The message shows the
    // number already cut, not the one stored in the title.
    if (numero.isEmpty() || !core::SoDigitos(numero) || !valorNumero || valorNumero->IsZero())
        throw BoletoRecusado(QStringLiteral("Nosso Número em branco ou Inválido (") + numero + u')');
    documento.NossoNumero = numero;
    // A number no longer than the mask lacks its check digit, which the component must then
    // compute. With a mask of 10, a number of 10 digits gives 10 < 11, true, and one of 11 digits
    // gives 11 < 11, false.
    documento.CalculaDacNossoNumero = numero.size() < mascaraNossoNumero + 1;
    return documento;
}

QString buscarHtmlBoletoCobreBemX(data::Database& db, int codigoBanco)
{
    // An unknown bank and a null layout both end as an empty text, which selects the standard
    // layout when passed on as htmlBoleto.
    const std::vector<QVariant> linha =
        Linha(db, QStringLiteral("SELECT HTML_BOLETO_COBREBEMX FROM VORNA_FIN.BANCO WHERE CODIGO_BANCO = :banco"),
              {{QStringLiteral("banco"), codigoBanco}});
    return linha.empty() || linha[0].isNull() ? QString() : linha[0].toString();
}

void imprimirBoletoCobreBemX(ComponenteCobreBemX& componente, const QVariantMap& linha,
                             const ParametrosCobreBemX& parametros)
{
    // The account must be set before the mask is asked for, because the mask belongs to the
    // account.
    componente.ConfiguraConta(configurarContaCobreBemX(linha, parametros));
    const DocumentoCobreBemX documento = montarDocumentoCobreBemX(linha, parametros, componente.MascaraNossoNumero());
    // Clearing first keeps documents of an earlier print from coming out again. It happens after
    // the document is built, so a refused number leaves the component's list as it was.
    componente.LimpaDocumentos();
    componente.AdicionaDocumento(documento);
    componente.ImprimeBoletosSemPreview();
}

} // namespace ne::payments::boleto
