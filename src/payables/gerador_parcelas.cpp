#include "payables/gerador_parcelas.h"

#include "payables/consulta_pagar.h"

#include "core/u_vorna_db.h"
#include "platform/data/database.h"

namespace ne::payables {
namespace {

// What an instalment copies of its payable as it is.
const QString kColunasCopiadas = QStringLiteral(
    "CODIGO_EMPENHO, CODIGO_FORNECEDOR, MULTA, MORA_DIARIA, DESCONTO, TIPO_DESCONTO, DATA_DESCONTO, "
    "SEQUENCIAL_ESPECIE_TITULO, ABATIMENTO, DESPESAS, CODIGO_EMPRESA, CODIGO_INDICE, NUMERO_TITULO_BANCO, "
    "CODIGO_OBJETO_CUSTO, CODIGO_BANCO, DESCONTO_DIARIO, SEQUENCIAL_NOTA_ENTRADA, JUROS_MULTA, JUROS_MORA, "
    "ID_CONTRATO, VALOR_JUROS, OBSERVACAO, MODALIDADE_PAGAMENTO, CAMPO_LIVRE, CODIGO_AGENCIA_FORNECEDOR, "
    "DIGITO_AGENCIA_FORNECEDOR, CODIGO_BANCO_FORNECEDOR, CONTA_CORRENTE_FORNECEDOR, DIGITO_CONTA_FORNECEDOR, "
    "TIPO_DOCUMENTO, FINALIDADE_DOC, TIPO_CONTA, INSTRUCAO, CARTEIRA, FATOR_VENCIMENTO, DIGITO_CODIGO_BARRA, "
    "NOSSO_NUMERO");

struct Origem {
    QString numero;
    Decimal valor;
    QString origem;
    QVariant nota;
    QVariant empresa;
    QVariant especie;
    QVariant fornecedor;
    QDate vencimentoOriginal;
};

Origem LeOrigem(double chave)
{
    const std::vector<QVariant> linha = PrimeiraLinha(
        QStringLiteral("SELECT NUMERO_TITULO, VALOR, ORIGEM, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, "
                       "SEQUENCIAL_ESPECIE_TITULO, CODIGO_FORNECEDOR, DATA_VENCIMENTO_ORIGINAL "
                       "FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :CHAVE"),
        {{"CHAVE", chave}});
    if (linha.empty())
        throw ERecusaTitulo(QStringLiteral("Título a pagar não encontrado: grave o título antes de gerar as parcelas."));
    return {linha[0].toString(), data::DecimalOfValue(linha[1]),    linha[2].toString(), linha[3],
            linha[4],            linha[5],           linha[6],            linha[7].toDate()};
}

bool NumeroJaUsado(const Origem& origem, const QString& numero)
{
    return !Escalar(QStringLiteral("SELECT 1 FROM VORNA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = :NUMERO "
                                   "AND CODIGO_EMPRESA = :EMPRESA AND SEQUENCIAL_ESPECIE_TITULO = :ESPECIE "
                                   "AND CODIGO_FORNECEDOR = :FORNECEDOR"),
                    {{"NUMERO", numero},
                     {"EMPRESA", origem.empresa},
                     {"ESPECIE", origem.especie},
                     {"FORNECEDOR", origem.fornecedor}})
                .isNull();
}

// Total of the invoice and of its payables, the new instalments included.
std::pair<Decimal, Decimal> TotaisDaNota(const QVariant& nota)
{
    const std::vector<QVariant> linha = PrimeiraLinha(
        QStringLiteral("SELECT N.VALOR_TOTAL, (SELECT NVL(SUM(T.VALOR), 0) FROM VORNA_FIN.TITULO_PAGAR T "
                       "WHERE T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) "
                       "FROM VORNA_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
        {{"NOTA", nota}});
    if (linha.empty())
        return {};
    return {data::DecimalOfValue(linha[0]), data::DecimalOfValue(linha[1])};
}

} // namespace

std::vector<double> GeraParcelas(double sequencialTituloPagar, const PedidoParcelas& pedido)
{
    if (pedido.quantidade < 1 || pedido.quantidade > 999)
        throw ERecusaTitulo(QStringLiteral("Digite a quantidade de parcelas !"));
    if (pedido.previsao && !pedido.empresaLocal)
        throw ERecusaTitulo(QStringLiteral("É necessário informar a Empresa Local!  "));
    if (pedido.previsao && !pedido.emissao.isValid())
        throw ERecusaTitulo(QStringLiteral("É necessário informar data de Emissão!  "));

    const Origem origem = LeOrigem(sequencialTituloPagar);
    const QDate base = pedido.base.isValid() ? pedido.base : origem.vencimentoOriginal;
    if (!base.isValid())
        throw ERecusaTitulo(QStringLiteral("Atenção! Informe a data de vencimento! "));
    const std::vector<QString> numeros = NumerosParcelas(origem.numero, pedido.quantidade);
    const std::vector<QDate> vencimentos =
        VencimentosParcelas(pedido.modo, base, pedido.quantidade, pedido.dias, pedido.diaFixo);
    const QString usuario = core::UsuarioAtual().trimmed().toUpper();
    const int codigoUsuario = core::CodigoUsuarioAtual();

    std::vector<double> chaves;
    Banco().InOneTransaction([&] {
        for (int i = 0; i < pedido.quantidade; ++i) {
            const QString& numero = numeros[std::size_t(i)];
            if (NumeroJaUsado(origem, numero))
                throw ERecusaTitulo(QStringLiteral("Operação não permitida! Já existe um título a pagar com este "
                                                   "mesmo número, fornecedor, espécie e empresa!"),
                                    true);
            Decimal valor = origem.valor;
            const bool ultima = i + 1 == pedido.quantidade;
            if (ultima && !pedido.previsao && !origem.nota.isNull()) {
                const auto [totalNota, somaTitulos] = TotaisDaNota(origem.nota);
                valor = ValorUltimaParcela(origem.valor, totalNota, somaTitulos);
            }
            const double chave = core::ProximoSequencial(QStringLiteral("VORNA_FIN.SQ_TITULO_PAGAR"));
            const QDate vencimento = vencimentos[std::size_t(i)];
            Executa(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, NUMERO_TITULO, "
                                   "DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, VALOR, VALOR_TITULO, ORIGEM, "
                                   "DATA_EMISSAO, CODIGO_EMPRESA_LOCAL, CODIGO_USUARIO, USUARIO_CRIACAO, ") +
                        kColunasCopiadas +
                        QStringLiteral(") SELECT :CHAVE, :NUMERO, :VENCIMENTO, :VENCIMENTO, :VALOR, :VALOR, "
                                       "NVL(:ORIGEM, ORIGEM), NVL(:EMISSAO, DATA_EMISSAO), "
                                       "NVL(:EMPRESA_LOCAL, CODIGO_EMPRESA_LOCAL), :CODIGO_USUARIO, :USUARIO, ") +
                        kColunasCopiadas +
                        QStringLiteral(" FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :ORIGEM_CHAVE"),
                    {{"CHAVE", chave},
                     {"NUMERO", numero},
                     {"VENCIMENTO", QDateTime(vencimento, QTime(0, 0))},
                     {"VALOR", ParaBanco(valor)},
                     {"ORIGEM", pedido.previsao ? QVariant(QStringLiteral("P")) : QVariant()},
                     {"EMISSAO", pedido.previsao ? QVariant(QDateTime(pedido.emissao, QTime(0, 0))) : QVariant()},
                     {"EMPRESA_LOCAL", pedido.previsao ? QVariant(*pedido.empresaLocal) : QVariant()},
                     {"CODIGO_USUARIO", codigoUsuario},
                     {"USUARIO", usuario},
                     {"ORIGEM_CHAVE", sequencialTituloPagar}});
            CopiaCustoParcela(valor, chave, sequencialTituloPagar);
            chaves.push_back(chave);
        }
    });
    return chaves;
}

void CopiaCustoParcela(const Decimal& valor, double destino, double origem)
{
    if (!Escalar(QStringLiteral("SELECT 1 FROM VORNA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :DESTINO"),
                 {{"DESTINO", destino}})
             .isNull())
        return;
    const auto linhas = Linhas(QStringLiteral("SELECT CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, ORIGEM, ID_HISTORICO, VALOR "
                                              "FROM VORNA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :ORIGEM "
                                              "ORDER BY ID_CUSTO_TITULO_PAGAR"),
                               {{"ORIGEM", origem}});
    if (linhas.empty())
        return;
    std::vector<Decimal> partes;
    Decimal soma;
    for (const auto& linha : linhas) {
        partes.push_back(data::DecimalOfValue(linha[4]));
        soma += partes.back();
    }
    // The last row takes the difference; when that would charge a cost
    // object a negative amount the rows are scaled to the instalment instead.
    partes.back() += valor - soma;
    if (partes.back().Sign() < 0 && soma.Sign() > 0) {
        std::vector<Decimal> pesos;
        for (const auto& linha : linhas)
            pesos.push_back(data::DecimalOfValue(linha[4]));
        partes = Distribute(valor, pesos, 2, RemainderTo::Last);
    }
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        const auto& linha = linhas[i];
        const Decimal& parte = partes[i];
        Executa(QStringLiteral("INSERT INTO VORNA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, "
                               "CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, ORIGEM, ID_HISTORICO, VALOR) VALUES "
                               "(VORNA_FIN.SQ_CUSTO_TITULO_PAGAR.NEXTVAL, :DESTINO, :OBJETO, :EMPENHO, :ORIGEM, "
                               ":HISTORICO, :VALOR)"),
                {{"DESTINO", destino},
                 {"OBJETO", linha[0]},
                 {"EMPENHO", linha[1]},
                 {"ORIGEM", linha[2]},
                 {"HISTORICO", linha[3]},
                 {"VALOR", ParaBanco(parte)}});
    }
}

} // namespace ne::payables
