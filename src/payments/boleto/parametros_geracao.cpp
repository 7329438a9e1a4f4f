#include "payments/boleto/parametros_geracao.h"

#include "payments/integracao_rest.h"

namespace ne::payments::boleto {
namespace {

QString Texto(const std::vector<QVariant>& linha, std::size_t coluna)
{
    return linha.size() > coluna && !linha[coluna].isNull() ? linha[coluna].toString() : QString();
}

} // namespace

ParametrosPreenchimento ParametrosGeracao(data::Database& db, const QVariantMap& primeiraLinha)
{
    ParametrosPreenchimento parametros;
    const std::vector<QVariant> config =
        Linha(db, QStringLiteral("SELECT CALCULO_FATURAMENTO, CALCULO_MORA FROM VORNA.CONFIG_VORNA"));
    parametros.metodoFaturamento = Texto(config, 0);
    parametros.calculoMora = Texto(config, 1);

    const QVariant empresa = primeiraLinha.value(QStringLiteral("CODIGO_EMPRESA"));
    const std::vector<QVariant> vendas =
        Linha(db, QStringLiteral("SELECT DESCONTO_ABATIMENTO_BOLETO FROM VORNA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :empresa"),
              {{QStringLiteral("empresa"), empresa}});
    parametros.descontoAbatimentoBoleto = vendas.empty() ? 0 : vendas[0].toInt();
    const std::vector<QVariant> financeiro = Linha(
        db, QStringLiteral("SELECT IMPRIME_COMPROVANTE_ENTREGA FROM VORNA_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :empresa"),
        {{QStringLiteral("empresa"), empresa}});
    if (!financeiro.empty())
        parametros.imprimeComprovanteEntrega = financeiro[0].toInt();

    // Under billing by invoice the slips of companies 1 and 2 are issued in
    // the name of their billing companies 3 and 4.
    int cedente = primeiraLinha.value(QStringLiteral("EMPRESA_LOCAL")).toInt();
    if (parametros.metodoFaturamento == u"METODO_E" && (cedente == 1 || cedente == 2))
        cedente += 2;
    const std::vector<QVariant> dados =
        Linha(db,
              QStringLiteral("SELECT RAZAO_SOCIAL, CGC, TRIM(ENDERECO || ' ' || NUMERO), CEP, BAIRRO, CIDADE, UF "
                             "FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :empresa"),
              {{QStringLiteral("empresa"), cedente}});
    const char* colunas[] = {"CEDENTE", "CGC", "ENDERECO", "CEP", "BAIRRO", "CIDADE", "UF"};
    for (std::size_t i = 0; i < std::size(colunas); ++i)
        parametros.dadosCedente.insert(QString::fromLatin1(colunas[i]), Texto(dados, i));
    return parametros;
}

} // namespace ne::payments::boleto
