#include "payments/boleto/chave_homologacao.h"

#include "core/u_vorna_desktop.h"
#include "platform/util/settings.h"

#include <QCryptographicHash>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace ne::payments::boleto {
namespace {

// The columns of the slip data row at positions 0 to 40, in key order.
const QStringList& ColunasIniciais()
{
    static const QStringList colunas = {
        "NUMERO_DOCUMENTO_BOLETO", "IMPRESSAO_VENCIMENTO_FAT", "COMPLEMENTO_CEDENTE", "VALOR_MINIMO_BOLETO",
        "NAO_EMITE_BOLETO_FATURAMENTO", "TAXA_ADICIONAL", "PERCENTUAL_MORA_DIARIA", "LOCAL_PAGAMENTO", "CARTEIRA",
        "CARTEIRA_IMPRESSAO", "ESPECIE_BOLETO", "NOME_CEDENTE", "IMPRIME_ENDERECO_CEDENTE", "ENDERECO_CEDENTE",
        "IMPRIME_SACADOR_AVALISTA", "USO_BANCO_COBRANCA", "IMPRIME_DIGITO_VERIFICADOR", "NOSSO_NUMERO_REGRA_PADRAO",
        "ACEITE_COBRANCA", "CODIGO_CEDENTE_FORMATADO", "CODIGO_CEDENTE", "DIGITO_CEDENTE", "CODIGO_EMPRESA_BANCO",
        "IDENTIFICACAO_EMPRESA_COBRANCA", "SEQ_CONTA_CORRENTE_DEFAULT", "CONTA_CORRENTE_DEFAULT",
        "DIGITO_CONTA_CORRENTE_DEFAULT", "TIPO_CONTA", "MULTA", "TIPO_IDENTIFICADOR_BOLETO", "COBRANCA_REGISTRADA",
        "TIPO_COBRANCA_CARTEIRA", "CIP", "BOLETO_RESPONSABILIDADE", "DIAS_PROTESTO", "CODIGO_CONVENIO_PAGAMENTO",
        "LINHA_DIGITAVEL_RECIB_PAGADOR", "OPERACAO_DAYCOVAL", "CODIGO_CEDENTE_DAYCOVAL", "DIGITO_CEDENTE_DAYCOVAL",
        "NOME_BENEFICIARIO"};
    return colunas;
}

// The columns at positions 53 to 57.
const QStringList& ColunasFinais()
{
    static const QStringList colunas = {"NOSSO_NUMERO_INI", "NOSSO_NUMERO_FIM", "PREFIXO_BOLETO",
                                        "QUANTIDADE_RESTA_MSG", "FLAG_MENSAGEM"};
    return colunas;
}

constexpr int kValoresChave = 58;
constexpr int kNonce = 12, kTag = 16;
const QString kPrefixoCifra = QStringLiteral("v1:");
const char* const kVariavelChave = "NE_BOLETO_HOMOLOGACAO_CHAVE";

// 32 bytes from the installation's secret text.
QByteArray ChaveCifra()
{
    const QString segredo = InstallationSetting(kVariavelChave, QStringLiteral("boleto/homologacao_chave"));
    if (segredo.isEmpty())
        throw ChaveHomologacaoIndisponivel();
    return QCryptographicHash::hash(segredo.toUtf8(), QCryptographicHash::Sha256);
}

using Contexto = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

Contexto NovoContexto()
{
    return Contexto(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
}

const unsigned char* Bytes(const QByteArray& dados)
{
    return reinterpret_cast<const unsigned char*>(dados.constData());
}

unsigned char* Bytes(QByteArray& dados)
{
    return reinterpret_cast<unsigned char*>(dados.data());
}

QString Texto(const QVariant& valor)
{
    return valor.isNull() ? QString() : valor.toString();
}

} // namespace

ChaveHomologacaoIndisponivel::ChaveHomologacaoIndisponivel()
    : std::runtime_error(Mensagem().toStdString())
{
}

QString ChaveHomologacaoIndisponivel::Mensagem() const
{
    return QStringLiteral("A chave de cifra da homologação de boletos não está configurada (%1 ou "
                          "boleto/homologacao_chave)!")
        .arg(QString::fromLatin1(kVariavelChave));
}

const QStringList& RotulosChaveBoleto()
{
    static const QStringList rotulos = {
        "Número Documento", "Impressão Vencimento", "Complemento Cedente", "Valor Mínimo Boleto",
        "Não Imprimir/Enviar Boleto no Faturamento", "Taxa Adicional", "Mora Diária", "Local Pagamento", "Carteira",
        "Carteira Boleto", "Espécie Boleto", "Nome Cedente", "Imprime Endereço Cedente", "Endereço Cedente",
        "Imprime Sacador Avalista", "Uso Banco", "Imprime Dígito Verificador",
        "Seguir Regra Padrão para o Nosso Número", "Aceite", "Código Cedente Formatado", "Código Cedente",
        "Dígito Cedente", "Código Empresa Banco", "Identificação Empresa", "Sequencial Conta Corrente Default",
        "Conta Corrente Default", "Dígito Conta Corrente Default", "Tipo Conta", "Multa", "Tipo Identificador Boleto",
        "Cobrança Registrada", "Tipo Cobrança", "CIP", "Responsabilidade Boleto", "Dias Protesto",
        "Convênio Pagamento", "Imprime Linha Digitável no Recibo do Pagador", "Operação DAYCOVAL",
        "Código Cedente DAYCOVAL", "Dígito Cedente DAYCOVAL", "Nome Beneficiário", "Imprime Comprovante Entrega",
        "Observação", "Posto Agência", "Conta Correspondente", "Banco Correspondente", "Agencia Default",
        "Dígito Agência Default", "Agência Correspondente", "Dígito Agência Correspondente", "Conta Correspondente",
        "Dígito Conta Correspondente", "Desconto Abatimento Boleto", "Início Faixa", "Fim Faixa",
        "Prefixo/Código Convenio", "Quantidade para Aviso", "Exibir Aviso de Término da Faixa"};
    return rotulos;
}

QString montarChaveBoleto(const OrigemChaveBoleto& origem)
{
    QStringList valores;
    for (const QString& coluna : ColunasIniciais())
        valores << Texto(origem.boleto.value(coluna));
    valores << origem.imprimeComprovanteEntrega << origem.observacaoBoleto << origem.postoAgencia
            << Texto(origem.boleto.value(QStringLiteral("SEQ_CONTA_CORRESPONDENTE")))
            << Texto(origem.boleto.value(QStringLiteral("BANCO_CORRESPONDENTE")));
    // The agency text always gives its six places, empty ones included.
    QStringList agencia = origem.dadosAgencia.split(u'|');
    agencia.resize(6);
    valores << agencia << origem.descontoAbatimentoBoleto;
    for (const QString& coluna : ColunasFinais())
        valores << Texto(origem.boleto.value(coluna));
    Q_ASSERT(valores.size() == kValoresChave);
    return valores.join(u'|');
}

QString CifraChaveHomologacao(const QString& texto)
{
    const QByteArray chave = ChaveCifra();
    const QByteArray claro = texto.toUtf8();
    QByteArray nonce(kNonce, Qt::Uninitialized);
    QByteArray cifrado(claro.size(), Qt::Uninitialized);
    QByteArray tag(kTag, Qt::Uninitialized);
    Contexto ctx = NovoContexto();
    int tamanho = 0, final = 0;
    if (!ctx || RAND_bytes(Bytes(nonce), kNonce) != 1
        || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, Bytes(chave), Bytes(nonce)) != 1
        || EVP_EncryptUpdate(ctx.get(), Bytes(cifrado), &tamanho, Bytes(claro), int(claro.size())) != 1
        || EVP_EncryptFinal_ex(ctx.get(), Bytes(cifrado) + tamanho, &final) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, tag.data()) != 1)
        throw std::runtime_error("Não foi possível cifrar a chave de homologação do boleto.");
    return kPrefixoCifra + QString::fromLatin1((nonce + cifrado + tag).toBase64());
}

std::optional<QString> DecifraChaveHomologacao(const QString& cifrado)
{
    if (!cifrado.startsWith(kPrefixoCifra))
        return std::nullopt;
    const auto decodificado = QByteArray::fromBase64Encoding(cifrado.mid(kPrefixoCifra.size()).toLatin1(),
                                                             QByteArray::AbortOnBase64DecodingErrors);
    if (!decodificado || decodificado.decoded.size() < kNonce + kTag)
        return std::nullopt;
    const QByteArray& dados = decodificado.decoded;
    const QByteArray chave = ChaveCifra();
    const QByteArray nonce = dados.left(kNonce);
    const QByteArray corpo = dados.mid(kNonce, dados.size() - kNonce - kTag);
    QByteArray tag = dados.right(kTag);
    QByteArray claro(corpo.size(), Qt::Uninitialized);
    Contexto ctx = NovoContexto();
    int tamanho = 0, final = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, Bytes(chave), Bytes(nonce)) != 1
        || EVP_DecryptUpdate(ctx.get(), Bytes(claro), &tamanho, Bytes(corpo), int(corpo.size())) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), Bytes(claro) + tamanho, &final) != 1)
        return std::nullopt;
    return QString::fromUtf8(claro);
}

ComparacaoChave compararCamposChave(const QStringList& antigos, const QStringList& novos)
{
    ComparacaoChave comparacao;
    if (antigos.size() != novos.size()) {
        comparacao.divergencias.push_back({QStringLiteral("ALTERAÇÃO NA QUANTIDADE DE REGISTRO QUE COMPÕEM A CHAVE"),
                                           QString::number(antigos.size() - 1), QString::number(novos.size() - 1)});
        comparacao.aviso = QStringLiteral("Houve Alteração na quantidade de registro que compõem a chave de homologação!");
        return comparacao;
    }
    const QStringList& rotulos = RotulosChaveBoleto();
    for (qsizetype i = 0; i < novos.size() && i < rotulos.size(); ++i)
        if (antigos[i] != novos[i])
            comparacao.divergencias.push_back({rotulos[i], antigos[i], novos[i]});
    return comparacao;
}

ComparacaoChave compararChaveBoleto(const QString& chaveGuardada, const QString& chaveAtual)
{
    QString guardada;
    if (!chaveGuardada.isEmpty()) {
        const std::optional<QString> decifrada = DecifraChaveHomologacao(chaveGuardada);
        if (!decifrada) {
            ComparacaoChave comparacao;
            comparacao.divergencias.push_back({QStringLiteral("CHAVE DE HOMOLOGAÇÃO ILEGÍVEL"), QString(), QString()});
            comparacao.aviso = QStringLiteral(
                "A chave de homologação gravada não pôde ser lida: confira os parâmetros do boleto com o banco!");
            return comparacao;
        }
        guardada = *decifrada;
    }
    return compararCamposChave(core::QuebraTexto(guardada, QStringLiteral("|")),
                               core::QuebraTexto(chaveAtual, QStringLiteral("|")));
}

} // namespace ne::payments::boleto
