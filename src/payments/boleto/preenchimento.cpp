/*
 * Turns one row of the title selection and the run's parameters into a filled TgbTitulo, from
 * which the slip is printed. PreencheTitulo reads the bank and the correspondent once and hands
 * them to one helper for each part of the title. The order of the helpers counts: the
 * beneficiary's address depends on the bank code written with the account, and the interest on the
 * value written with the document. PreenchePix is a separate step for a title already filled,
 * because it copies the beneficiary, payer, due date and value from it.
 */
#include "payments/boleto/preenchimento.h"

#include "core/string_utils.h"
#include "core/u_vorna_desktop.h"

#include <algorithm>

namespace ne::payments::boleto {
namespace {

// The row's columns by name, null-safe.
class Linha {
public:
    // Keeps a reference to the map, not a copy, so the map must outlive the reader.
    explicit Linha(const QVariantMap& valores) : valores_(valores) {}
    QString Texto(const char* coluna) const
    {
        // A column missing from the row and a null one both read as empty text. A mistyped column
        // name therefore raises no error.
        const QVariant valor = valores_.value(QString::fromLatin1(coluna));
        return valor.isNull() ? QString() : valor.toString();
    }
    bool Nulo(const char* coluna) const { return valores_.value(QString::fromLatin1(coluna)).isNull(); }
    // Null, missing and non-numeric values all read as 0. That is why flags are compared with 1,
    // and why 0 also means "not set".
    int Inteiro(const char* coluna) const { return valores_.value(QString::fromLatin1(coluna)).toInt(); }
    Decimal Valor(const char* coluna) const
    {
        // Reads the value through its text; what doesn't parse counts as zero.
        return Decimal::TryParse(Texto(coluna).trimmed()).value_or(Decimal());
    }
    QDate Data(const char* coluna) const
    {
        // A column may arrive as a date with time or as a date; the time is dropped.
        const QVariant valor = valores_.value(QString::fromLatin1(coluna));
        return valor.typeId() == QMetaType::QDateTime ? valor.toDateTime().date() : valor.toDate();
    }

private:
    const QVariantMap& valores_;
};

// A code written with at least `digitos` digits when it is a number; as it
// is otherwise.
QString CodigoFormatado(const QString& codigo, int digitos)
{
    const QString texto = codigo.trimmed();
    // Blank codes stay blank and codes with letters keep their form; neither is padded.
    if (texto.isEmpty() || !core::SoDigitos(texto))
        return texto;
    QString semZeros = texto;
    // Zeros are stripped first so that the width comes from the number itself: "0000012345" at 9
    // digits gives "000012345". One zero is kept for a code of zeros only. A number longer than
    // `digitos` is not cut.
    while (semZeros.size() > 1 && semZeros.startsWith(u'0'))
        semZeros.remove(0, 1);
    return semZeros.rightJustified(digitos, u'0');
}

// The CEP is cut to 8 characters and the state to 2, so the CEP is expected as digits alone. The
// complement is left untouched.
void PreencheEndereco(TgbEndereco& endereco, const QString& rua, const QString& cep, const QString& bairro,
                      const QString& cidade, const QString& estado)
{
    endereco.Rua = rua;
    endereco.CEP = cep.left(8);
    endereco.Bairro = bairro;
    endereco.Cidade = cidade;
    endereco.Estado = estado.left(2);
}

QString Carteira(const Linha& linha, int banco, const ParametrosPreenchimento& parametros)
{
    const int registrada = linha.Inteiro("COBRANCA_REGISTRADA");
    // A portfolio given for printing takes precedence, but banks 741 and 399 have names of their
    // own that replace it.
    if (!linha.Nulo("CARTEIRA_IMPRESSAO")) {
        // A null charge type reads as 0 and so counts as no type.
        const bool semTipo = linha.Inteiro("TIPO_COBRANCA_CARTEIRA") == 0;
        if (banco == 741)
            return QStringLiteral("19");
        // Only 0 and 1 are translated for bank 399 here; any other registration value falls
        // through to the column's text.
        if (banco == 399 && semTipo && registrada == 1)
            return QStringLiteral("CSB");
        if (banco == 399 && semTipo && registrada == 0)
            return QStringLiteral("CNR");
        return linha.Texto("CARTEIRA_IMPRESSAO");
    }
    // From here on there is no printing portfolio. The bank's fixed name applies if it has one,
    // else the plain CARTEIRA column.
    if (banco == 453)
        return QStringLiteral("CS-46");
    if (banco == 422 && parametros.metodoFaturamento == u"METODO_H")
        return QStringLiteral("02");
    // Unlike the case above, whatever is not 1 counts as unregistered here, so a null registration
    // gives CNR.
    if (banco == 399)
        return registrada == 1 ? QStringLiteral("CSB") : QStringLiteral("CNR");
    if (banco == 741)
        return QStringLiteral("19");
    return linha.Texto("CARTEIRA");
}

} // namespace

QString formatarDocumentoAvalista(const QString& texto)
{
    QString digitos;
    // Drops dots, slashes and dashes, so "123.456.789-09" becomes 12345678909 and ends up as
    // 00012345678909.
    for (QChar c : texto)
        if (c.isDigit())
            digitos += c;
    // CodigoFormatado leaves an empty text empty, so the second padding is what makes the result
    // 14 characters long then: fourteen zeros.
    return CodigoFormatado(digitos, 14).rightJustified(14, u'0');
}

QString DadosAgenciaBoleto(const QVariantMap& agencia)
{
    // The order of the columns is the format. An empty value keeps its place, so there are always
    // five bars: agency 1234 with digit 5 and no correspondent gives "1234|5||||".
    QStringList valores;
    for (const char* coluna : {"CODIGO_AGENCIA", "DIGITO_AGENCIA", "CODIGO_AGENCIA_CORRESPONDENTE",
                               "DIGITO_AGENCIA_CORRESPONDENTE", "NUMERO_CONTA_CORRESPONDENTE",
                               "DIGITO_CONTA_CORRESPONDENTE"})
        valores << agencia.value(QString::fromLatin1(coluna)).toString();
    return valores.join(u'|');
}

void PreenchePix(TgbTitulo& titulo, const QVariantMap& valores, const QVariantMap& parametrosCobranca,
                 const QDateTime& agora)
{
    const Linha linha(valores);
    const Linha cobranca(parametrosCobranca);
    // Unless the billing parameters ask for a QR code, the title's request is left as it was.
    if (cobranca.Inteiro("QR_CODE_GERAR") != 1)
        return;
    // A reference into the title: what is set below stays in its own request.
    pix::TEmissaoQrCode& pedido = titulo.EmissaoQrCode();
    pedido.Gerar = 1;
    pedido.ChavePIX = cobranca.Texto("QR_CODE_CHAVE_PIX");
    pedido.RecebedorNome = titulo.Cedente.Nome;
    // PreencheEnderecoCedente fills CEP, city and state only for correspondent 320. In other cases
    // these are empty and each one falls back on its own column of the row.
    const TgbEndereco& endereco = titulo.Cedente.Endereco;
    pedido.RecebedorCEP = endereco.CEP.isEmpty() ? linha.Texto("CEP_CEDENTE") : endereco.CEP;
    pedido.RecebedorCidade = endereco.Cidade.isEmpty() ? linha.Texto("CIDADE_CEDENTE") : endereco.Cidade;
    pedido.RecebedorUF = endereco.Estado.isEmpty() ? linha.Texto("UF_CEDENTE") : endereco.Estado;
    pedido.Ambiente = 1;
    pedido.TimeOut = 90000;
    pedido.CodigoBanco = linha.Inteiro("CODIGO_BANCO");
    // Credentials and key paths stay in the request: they go to the PSP only.
    pedido.ClientID = cobranca.Texto("QR_CODE_CLIENT_ID");
    pedido.ClientSecret = cobranca.Texto("QR_CODE_CLIENT_SECRET");
    pedido.ArqChavePrivada = cobranca.Texto("QR_CODE_CAMINHO_ARQ_KEY");
    pedido.ArqCertificado = cobranca.Texto("QR_CODE_CAMINHO_CERTIFICADO");
    pedido.CompradorDocumento = titulo.Sacado.NumeroCPFCGC;
    pedido.CompradorNome = titulo.Sacado.Nome;
    pedido.Vencimento = titulo.DataVencimento;
    pedido.DiasPagarAposVenc = 0;
    pedido.ValorOriginal = titulo.ValorDocumento.ToDouble();
    pedido.AlterarValor = false;
    // Whole days from now to the start of the due day, plus two, in seconds. From the 10th at
    // 15:00 to the 15th is 4.375 days, cut to 4, so 6 days or 518400 seconds, which runs past the
    // end of the due day. A slip due today gets 2 days, as the division cuts towards zero.
    const qint64 segundos = agora.secsTo(titulo.DataVencimento.startOfDay());
    pedido.TempoExpiracao = int((segundos / 86400 + 2) * 86400);
    // The identifier and the location come from the title's row, not from the billing parameters,
    // and are empty when the row has none.
    pedido.TXID = linha.Texto("QR_CODE_ID_TX");
    pedido.idLocation = linha.Texto("QR_CODE_ID_LOCATION");
    pedido.Location = linha.Texto("QR_CODE_LOCATION");
}

namespace {

// The collecting bank's codes the company's account is known by: its
// agreement, its code with the bank and its name as the slip prints them.
void PreencheCedente(TgbCedente& c, const Linha& linha, const Linha& cedente, int banco,
                     const ParametrosPreenchimento& parametros)
{
    // Banco do Brasil's agreement opens its nosso número: 7 digits in a
    // number of 17, else 6.
    if (banco == 1)
        c.CodigoConvenio = parametros.numeroBoletoTitulo.left(parametros.numeroBoletoTitulo.size() == 17 ? 7 : 6);
    c.LinhaDigitavelRecibPagador = linha.Texto("LINHA_DIGITAVEL_RECIB_PAGADOR");
    // The row's name comes first and the company's own stands in for it.
    c.Nome = linha.Texto("NOME_CEDENTE");
    if (c.Nome.isEmpty())
        c.Nome = cedente.Texto("CEDENTE");
    // Bank 604 takes the beneficiary's name even when it is empty; bank 594 only when there is
    // one. This must come after the general rule, which it overrides.
    if (banco == 604 || (banco == 594 && !linha.Texto("NOME_BENEFICIARIO").isEmpty()))
        c.Nome = linha.Texto("NOME_BENEFICIARIO");
    if (linha.Inteiro("IMPRIME_ENDERECO_CEDENTE") == 1)
        c.EnderecoCedente = linha.Texto("ENDERECO_CEDENTE");
    c.IdentificacaoEmpresa = linha.Texto("IDENTIFICACAO_EMPRESA_COBRANCA");
    c.CodigoEmpresaBanco = linha.Texto("CODIGO_EMPRESA_BANCO");

    // Trimmed because its length decides the padding and the seven-position flag below.
    const QString codigoCedente = linha.Texto("CODIGO_CEDENTE").trimmed();
    // Bank 707 has code and digit columns of its own. Bank 224 uses the general ones but shares
    // the operation column as its agreement.
    if (banco == 707) {
        c.CodigoCedente = CodigoFormatado(linha.Texto("CODIGO_CEDENTE_DAYCOVAL"), 9);
        c.DigitoCodigoCedente = linha.Texto("DIGITO_CEDENTE_DAYCOVAL");
        c.CodigoConvenio = linha.Texto("OPERACAO_DAYCOVAL");
    } else if (banco == 224) {
        c.CodigoCedente = CodigoFormatado(codigoCedente, 9);
        c.DigitoCodigoCedente = linha.Texto("DIGITO_CEDENTE");
        c.CodigoConvenio = linha.Texto("OPERACAO_DAYCOVAL");
    } else {
        // Bank 33 pads to 7 digits if the code fits in them: "12345" gives "0012345" there and
        // "000012345" at the other banks of this branch.
        c.CodigoCedente = CodigoFormatado(codigoCedente, banco == 33 && codigoCedente.size() <= 7 ? 7 : 9);
        c.DigitoCodigoCedente = linha.Texto("DIGITO_CEDENTE");
        // Banco do Brasil keeps the agreement its nosso número carries.
        if (banco != 1)
            c.CodigoConvenio = linha.Texto("CODIGO_EMPRESA_BANCO");
    }
    // Tests the code as it came from the row, since CodigoCedente has already been padded to 9
    // digits by now.
    c.Cedente7posicoes = banco == 104 && codigoCedente.size() == 7;
    // Replaces the agreement chosen above, so it has to stay last.
    if (banco == 246 || banco == 643)
        c.CodigoConvenio = linha.Texto("CODIGO_CONVENIO_PAGAMENTO");
}

// The account and agency the slip is collected on, the correspondent's
// included.
void PreencheConta(TgbContaBancaria& conta, const Linha& linha, const Linha& agencia, int banco,
                   const QString& correspondente)
{
    // Banks 107 and 741 collect through Bradesco's layout.
    conta.Banco.Codigo = banco == 107 || banco == 741 ? QStringLiteral("237") : QString::number(banco);
    conta.NumeroConta = linha.Texto("CONTA_CORRENTE_DEFAULT");
    conta.DigitoConta = linha.Texto("DIGITO_CONTA_CORRENTE_DEFAULT");
    conta.TipoConta = linha.Texto("TIPO_CONTA");
    conta.BancoCorrespondente = correspondente;
    conta.UsoBanco = linha.Texto("USO_BANCO_COBRANCA");
    conta.ImprimirDigitoBoleto = linha.Inteiro("IMPRIME_DIGITO_VERIFICADOR") == 1;
    conta.CIP = linha.Texto("CIP");
    conta.NossoNumeroRegraPadrao = linha.Inteiro("NOSSO_NUMERO_REGRA_PADRAO");
    // Only a null column gives "B"; an empty text is kept as it is.
    conta.BoletoResponsabilidade = linha.Nulo("BOLETO_RESPONSABILIDADE") ? QStringLiteral("B")
                                                                         : linha.Texto("BOLETO_RESPONSABILIDADE");
    // For this bank the contract is cut out of the company's identification: after 4 characters
    // come 2 of type, 7 of number and 1 digit. "ABCD0123456789" gives type 01, number 2345678 and
    // digit 9. A shorter text leaves the later parts empty.
    if (banco == 453) {
        const QString identificacao = linha.Texto("IDENTIFICACAO_EMPRESA_COBRANCA");
        conta.TipoContrato = identificacao.mid(4, 2);
        conta.NumeroContrato = identificacao.mid(6, 7);
        conta.DigitoContrato = identificacao.mid(13, 1);
    }
    // The agency's fields come from the run's agency map, not from the title's row.
    conta.CodigoAgencia = agencia.Texto("CODIGO_AGENCIA");
    conta.DigitoAgencia = agencia.Texto("DIGITO_AGENCIA");
    conta.CodigoAgenciaCorrespondente = agencia.Texto("CODIGO_AGENCIA_CORRESPONDENTE");
    conta.DigitoAgenciaCorrespondente = agencia.Texto("DIGITO_AGENCIA_CORRESPONDENTE");
    conta.NumeroContaCorrespondente = agencia.Texto("NUMERO_CONTA_CORRESPONDENTE");
    conta.DigitoContaCorrespondente = agencia.Texto("DIGITO_CONTA_CORRESPONDENTE");
    conta.PostoAgencia = agencia.Texto("POSTO_AGENCIA");
}

// The company's registered name, number and address, printed when a
// correspondent collects for it or when the bank's unregistered collection
// prints the address.
void PreencheEnderecoCedente(TgbCedente& c, const Linha& linha, const Linha& cedente, const QString& correspondente,
                             bool cobrancaRegistrada)
{
    // The registered name set here is the one the slip then prints in place of the beneficiary's
    // plain name.
    if (correspondente == u"320") {
        c.RazaoSocial = cedente.Texto("CEDENTE");
        c.NumeroCPFCGC = core::CNPJCPF14Digitos(cedente.Texto("CGC"));
        PreencheEndereco(c.Endereco, cedente.Texto("ENDERECO"), cedente.Texto("CEP"), cedente.Texto("BAIRRO"),
                         cedente.Texto("CIDADE"), cedente.Texto("UF"));
    }
    // Reads the code PreencheConta has written, so it must run after it. The comparison is with
    // the plain number as text, as that function writes it. Only street and complement change.
    if (c.ContaBancaria.Banco.Codigo == u"399" && !cobrancaRegistrada) {
        c.Endereco.Rua = linha.Texto("ENDERECO_CEDENTE");
        c.Endereco.Complemento = linha.Texto("COMPLEMENTO_CEDENTE");
    }
}

// The document the slip collects: where it is paid, its dates, number,
// nosso número, portfolio and value.
void PreencheDocumento(TgbTitulo& titulo, const Linha& linha, int banco, const ParametrosPreenchimento& parametros)
{
    titulo.LocalPagamento = linha.Texto("LOCAL_PAGAMENTO");
    // Tests for null, not for empty: an empty place of payment stays empty. The city used
    // otherwise is the same column that fills the payer's address.
    if (linha.Nulo("LOCAL_PAGAMENTO"))
        titulo.LocalPagamento = banco == 341 ? QStringLiteral("APÓS O VENCIMENTO PAGUE SOMENTE NO ITAÚ")
                                             : linha.Texto("CIDADE");
    titulo.DataVencimento = linha.Data("DATA_VENCIMENTO");
    titulo.DataJuliana = linha.Texto("VENCIMENTO_JULIANO");
    titulo.Parcela = linha.Texto("PARCELA");
    titulo.TipoIdentificadorBoleto = linha.Inteiro("TIPO_IDENTIFICADOR_BOLETO");
    titulo.CobrancaRegistrada = linha.Inteiro("COBRANCA_REGISTRADA");
    titulo.AceiteDocumento = linha.Texto("ACEITE_COBRANCA") == u"S" ? TAceiteDocumento::adSim : TAceiteDocumento::adNao;
    titulo.DataDocumento = linha.Data("DATA_EMISSAO");
    // Cleaned for use in file names because GerarPDF builds the PDF's name from it; the cleaned
    // text is also the number printed on the slip.
    titulo.NumeroDocumento = core::NomeArquivoValido(linha.Texto("NUMERO_TITULO"));
    // The moment of filling, so generating the same title on another day prints another processing
    // date.
    titulo.DataProcessamento = QDateTime::currentDateTime();
    // Comes from the parameters, the same number PreencheCedente takes Banco do Brasil's agreement
    // from.
    titulo.NossoNumero = parametros.numeroBoletoTitulo;
    titulo.Carteira = Carteira(linha, banco, parametros);
    titulo.ValorDocumento = linha.Valor("VALOR");
}

// Discount or rebate by the billing method, and the daily interest, unless
// the slip goes without values.
void PreencheDescontosEMora(TgbTitulo& titulo, const Linha& linha, const ParametrosPreenchimento& parametros)
{
    // Option 2 leaves discount, rebate and interest unset, while the document keeps its value.
    if (parametros.opcaoValor != 2) {
        const QString& metodo = parametros.metodoFaturamento;
        // These three methods treat the amount as a rebate, and only METODO_E gives it a date. The
        // other methods make it a discount with its date.
        if (metodo == u"METODO_C" || metodo == u"METODO_H" || metodo == u"METODO_E") {
            titulo.ValorAbatimento = linha.Valor("VALOR_DESCONTO");
            if (metodo == u"METODO_E")
                titulo.DataAbatimento = linha.Data("DATA_DESCONTO");
        } else {
            titulo.DataDesconto = linha.Data("DATA_DESCONTO");
            titulo.ValorDesconto = linha.Valor("VALOR_DESCONTO");
        }
        // METODO_C here belongs to the interest setting, apart from the billing method of the same
        // name. With it the column is a daily percentage: 1000.00 at 0.033 gives 0.33 a day.
        // Otherwise it is already an amount.
        titulo.ValorMoraJuros = parametros.calculoMora == u"METODO_C"
                                    ? titulo.ValorDocumento * linha.Valor("MORA_DIARIA") / 100
                                    : linha.Valor("MORA_DIARIA");
    }
    // Stands outside the block above, so it applies under option 2 as well. It is skipped when the
    // instructions have their note on the rebate's value switched on.
    if (parametros.descontoAbatimentoBoleto == 1 && !parametros.instrucoes.observacaoValorAbatimento)
        titulo.DescontoAbatimento = linha.Valor("DESCONTO_ABATIMENTO");
}

void PreencheInstrucoes(TgbTitulo& titulo, const Linha& linha, const ParametrosPreenchimento& parametros)
{
    titulo.GeraObsevacaoPadraoVariaveis = parametros.instrucoes.geraObservacaoPadraoVariaveis;
    titulo.Instrucoes = parametros.instrucoes.instrucoes;
    // With no kind from the instructions the title keeps the one it was created with.
    if (parametros.instrucoes.especie)
        titulo.EspecieDocumento = *parametros.instrucoes.especie;
    // The row has the last word on the kind of document: DM or DMI replaces what the instructions
    // chose, and any other text leaves it alone.
    const QString especie = linha.Texto("ESPECIE_BOLETO").trimmed();
    if (especie == u"DM")
        titulo.EspecieDocumento = TEspecieDocumento::edDuplicataMercantil;
    else if (especie == u"DMI")
        titulo.EspecieDocumento = TEspecieDocumento::edDuplicataMercantialIndicacao;
}

void PreencheSacado(TgbPessoa& sacado, const Linha& linha)
{
    sacado.Nome = linha.Texto("NOME_CLIENTE");
    // Only "F" makes the payer a natural person, whose number is kept as stored. Anything else,
    // null included, is a company, and its number goes through the 14-digit form.
    if (linha.Texto("TIPO_INSCRICAO") == u"F") {
        sacado.TipoInscricao = TTipoInscricao::tiPessoaFisica;
        sacado.NumeroCPFCGC = linha.Texto("CNPJ_CLIENTE");
    } else {
        sacado.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
        sacado.NumeroCPFCGC = core::CNPJCPF14Digitos(linha.Texto("CNPJ_CLIENTE"));
    }
    PreencheEndereco(sacado.Endereco, linha.Texto("ENDERECO"), linha.Texto("CEP"), linha.Texto("BAIRRO"),
                     linha.Texto("CIDADE"), linha.Texto("UF"));
}

// The drawer printed beside the payer: always through a correspondent, else
// when the account asks for it.
void PreencheAvalista(TgbPessoa& avalista, const Linha& linha, const QString& correspondente)
{
    // Leaving here keeps the name unset, and the form prints the drawer's line only when there is
    // a name.
    if (correspondente.isEmpty() && linha.Inteiro("IMPRIME_SACADOR_AVALISTA") != 1)
        return;
    avalista.Nome = linha.Texto("SACADOR_AVALISTA");
    const QString documento = linha.Texto("SACADOR_AVALISTA_CNPJ");
    // A column holding just punctuation counts as having no document, so the row's CNPJ column is
    // used in its place.
    const bool temDigitos = std::any_of(documento.begin(), documento.end(), [](QChar ch) { return ch.isDigit(); });
    avalista.NumeroCPFCGC = formatarDocumentoAvalista(temDigitos ? documento : linha.Texto("CNPJ"));
}

} // namespace

TgbTitulo PreencheTitulo(const QVariantMap& valores, const ParametrosPreenchimento& parametros)
{
    const Linha linha(valores);
    const Linha cedente(parametros.dadosCedente);
    // A null bank code reads as 0, which matches none of the bank rules in the helpers.
    const int banco = linha.Inteiro("CODIGO_BANCO");
    // Trimmed so that a column of blanks counts as no correspondent when the drawer is decided.
    const QString correspondente = linha.Texto("BANCO_CORRESPONDENTE").trimmed();
    TgbTitulo titulo;
    PreencheDocumento(titulo, linha, banco, parametros);
    PreencheCedente(titulo.Cedente, linha, cedente, banco, parametros);
    PreencheConta(titulo.Cedente.ContaBancaria, linha, Linha(parametros.agencia), banco, correspondente);
    PreencheEnderecoCedente(titulo.Cedente, linha, cedente, correspondente, titulo.CobrancaRegistrada != 0);
    PreencheDescontosEMora(titulo, linha, parametros);
    PreencheInstrucoes(titulo, linha, parametros);
    PreencheSacado(titulo.Sacado, linha);
    PreencheAvalista(titulo.SacadoAvalista, linha, correspondente);
    // Without the parameter the title keeps its own default; when given, only 1 asks for the
    // delivery stub.
    if (parametros.imprimeComprovanteEntrega)
        titulo.ImprimeComprovanteEntrega = *parametros.imprimeComprovanteEntrega == 1 ? TImprimeComprovanteEntrega::aSim
                                                                                      : TImprimeComprovanteEntrega::aNao;
    return titulo;
}

} // namespace ne::payments::boleto
