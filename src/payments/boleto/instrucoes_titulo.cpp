#include "payments/boleto/instrucoes_titulo.h"

#include "payments/integracao_rest.h"

namespace ne::payments::boleto {
namespace {

QString TextoOuVazio(const QVariant& valor)
{
    return valor.isNull() ? QString() : valor.toString();
}

Decimal DecimalOuZero(const QVariant& valor)
{
    return valor.isNull() ? Decimal() : Decimal::FromDouble(valor.toDouble());
}

void LeModeloInstrucoes(data::Database& db, const QVariantMap& linha, const QVariant& banco, DadosInstrucoes& dados)
{
    // The account's own template when it uses one, else the bank's.
    const std::vector<QVariant> modelo = Linha(
        db,
        QStringLiteral("SELECT CASE WHEN CC.UTILIZA_OBSERVACAO_BOLETO = 1 THEN CC.OBSERVACAO_BOLETO "
                       "ELSE B.OBSERVACAO_BOLETO END, "
                       "CASE WHEN CC.UTILIZA_OBSERVACAO_BOLETO = 1 THEN NVL(CC.GERAR_OBS_PADRAO_VARIAVEIS, 0) ELSE 0 END "
                       "FROM VORNA_FIN.BANCO B LEFT JOIN VORNA_FIN.CONTA_CORRENTE CC "
                       "ON CC.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE WHERE B.CODIGO_BANCO = :BANCO"),
        {{QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"), linha.value(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT"))},
         {QStringLiteral("BANCO"), banco}});
    if (!modelo.empty()) {
        dados.observacaoBoleto = TextoOuVazio(modelo[0]);
        dados.gerarObsPadraoVariaveis = modelo[1].toInt();
    }
}

void LeOrigemDoTitulo(data::Database& db, const QVariant& titulo, DadosInstrucoes& dados)
{
    // The first invoice and the first order the title came from; the fine's
    // rate is the species' (the title's own only gives the fine's value).
    const std::vector<QVariant> origem = Linha(
        db,
        QStringLiteral("SELECT T.CODIGO_CLIENTE, T.CODIGO_REPRESENTANTE, T.DESCONTO_ABATIMENTO, E.MULTA, "
                       "E.PERCENTUAL_MORA_DIARIA, "
                       "(SELECT MIN(NS.NOTA_SAIDA) FROM VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER R "
                       "JOIN VORNA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA "
                       "WHERE R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER), "
                       "(SELECT MIN(P.NUMERO_PEDIDO) FROM VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER R "
                       "JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = R.SEQUENCIAL_PEDIDO "
                       "WHERE R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER) "
                       "FROM VORNA_FIN.TITULO_RECEBER T "
                       "LEFT JOIN VORNA_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA "
                       "WHERE T.SEQUENCIAL_TITULO_RECEBER = :titulo"),
        {{QStringLiteral("titulo"), titulo}});
    if (!origem.empty()) {
        dados.codigoCliente = TextoOuVazio(origem[0]);
        dados.codigoRepresentante = TextoOuVazio(origem[1]);
        dados.descontoAbatimento = DecimalOuZero(origem[2]);
        dados.percentualMulta = DecimalOuZero(origem[3]);
        dados.multaGuardada = TextoOuVazio(origem[3]);
        dados.percentualMoraDiaria = DecimalOuZero(origem[4]);
        dados.notaSaida = TextoOuVazio(origem[5]);
        dados.numeroPedido = TextoOuVazio(origem[6]);
    }
}

// What the selection's row itself gives.
void LeLinhaDoTitulo(const QVariantMap& linha, const QVariant& correspondente, DadosInstrucoes& dados)
{
    const auto valor = [&linha](const char* coluna) { return DecimalOuZero(linha.value(QString::fromLatin1(coluna))); };
    dados.valorMulta = valor("VALOR_MULTA");
    dados.moraDiaria = valor("MORA_DIARIA");
    dados.valorDesconto = valor("VALOR_DESCONTO");
    dados.percentualDesconto = valor("DESCONTO");
    dados.valor = valor("VALOR");
    dados.diasProtesto = linha.value(QStringLiteral("DIAS_PROTESTO")).toInt();
    dados.dataDesconto = TextoOuVazio(linha.value(QStringLiteral("DATA_DESCONTO")));
    dados.dataProtesto = TextoOuVazio(linha.value(QStringLiteral("DATA_PROTESTO")));
    dados.codigoClienteRepresentante = TextoOuVazio(linha.value(QStringLiteral("CODIGO_CLIENTE_REPRESENTANTE")));
    dados.codigoBanco = linha.value(QStringLiteral("CODIGO_BANCO")).toInt();
    dados.bancoCorrespondente = TextoOuVazio(correspondente);
    dados.empresaLocal = linha.value(QStringLiteral("EMPRESA_LOCAL")).toInt();
}

} // namespace

InstrucoesBoleto InstrucoesDoTitulo(data::Database& db, const QVariantMap& linha, const QString& metodoFaturamento,
                                    int opcaoValor, const QString& cnpjCedente)
{
    const QVariant titulo = linha.value(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"));
    const QVariant correspondente = linha.value(QStringLiteral("BANCO_CORRESPONDENTE"));
    const QVariant banco = correspondente.isNull() ? linha.value(QStringLiteral("CODIGO_BANCO")) : correspondente;

    DadosInstrucoes dados;
    LeModeloInstrucoes(db, linha, banco, dados);
    LeOrigemDoTitulo(db, titulo, dados);
    LeLinhaDoTitulo(linha, correspondente, dados);
    dados.opcaoValor = opcaoValor;
    dados.metodoFaturamento = metodoFaturamento;
    dados.cnpjCedente = cnpjCedente;
    return MontaInstrucoes(dados);
}

} // namespace ne::payments::boleto
