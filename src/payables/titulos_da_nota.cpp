#include "payables/titulos_da_nota.h"

#include "payables/consulta_pagar.h"
#include "payables/regras_titulo_pagar.h"
#include "payables/seletores_nota.h"

#include "entry_invoice/record/titulos_pagar_sql.h"
#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "platform/data/query.h"
#include "platform/data/storedproc.h"

#include <optional>

namespace ne::payables {
namespace {

QDateTime Dia(const QDate& data)
{
    return QDateTime(data, QTime(0, 0));
}

// Payables of the invoice's own ('M' and the like, not a withheld tax) and
// the titles linked to it by the amount each pays of it.
const QString kCobertoPelaNota = QStringLiteral(
    "SELECT (SELECT NVL(SUM(T.VALOR), 0) FROM VORNA_FIN.TITULO_PAGAR T "
    "        WHERE T.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND T.SEQUENCIAL_TRIBUTACAO_ENTRADA IS NULL "
    "        AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.VENCIMENTOS_NOTA V "
    "                        WHERE V.SEQUENCIAL_NOTA_ENTRADA = :NOTA "
    "                        AND V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)) + "
    "       (SELECT NVL(SUM(VN.VALOR_PAGO), 0) FROM VORNA_MAT.VENCIMENTOS_NOTA VN "
    "        JOIN VORNA_FIN.TITULO_PAGAR TP ON TP.SEQUENCIAL_TITULO_PAGAR = VN.SEQUENCIAL_TITULO_PAGAR "
    "        WHERE VN.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND TP.SEQUENCIAL_TRIBUTACAO_ENTRADA IS NULL) FROM DUAL");

// Withheld taxes the supplier's payables bear: those paid apart and those
// whose own payable also reduces the supplier's.
const QString kRetidoDaNota = QStringLiteral(
    "SELECT NVL(SUM(TE.IMPOSTO_CREDITADO), 0) FROM VORNA_MAT.TRIBUTACAO_ENTRADA TE "
    "JOIN VORNA_FIS.TIPO_IMPOSTO TI ON TI.CODIGO_TIPO_IMPOSTO = TE.CODIGO_TIPO_IMPOSTO "
    "WHERE TE.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND TI.RETENCAO_FONTE = 1 "
    "AND ((TI.GERA_TITULO_PAGAR = 1 AND TI.CONSIDERA_VALOR_FINANCEIRO = 1) OR TI.GERA_TITULO_PAGAR = 0)");

const QString kIcmsDaTransferencia = QStringLiteral(
    "SELECT NVL(SUM(TE.IMPOSTO_CREDITADO), 0) FROM VORNA_MAT.TRIBUTACAO_ENTRADA TE "
    "WHERE TE.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND TE.CODIGO_TIPO_IMPOSTO = 1 AND TE.CODIGO_TIPO_TRIBUTACAO <> 2 "
    "AND TE.IMPOSTO_CREDITADO > 0");

QVariant EmpresaLocal(const SaldoNota& saldo)
{
    const int atual = core::EmpresaAtual();
    QVariant local = Escalar(QStringLiteral("SELECT CODIGO_EMPRESA_LOCAL_TIT_PAGAR FROM VORNA_FIN.PARAMETROS "
                                            "WHERE CODIGO_EMPRESA = :EMPRESA"),
                             {{"EMPRESA", atual}});
    if (local.isNull())
        local = Escalar(QStringLiteral("SELECT CODIGO_EMPRESA_LOCAL FROM VORNA_FIN.PARAMETRO_LOCAL_COBRANCA "
                                       "WHERE USUARIO = TRIM(USER) AND CODIGO_EMPRESA = :EMPRESA"),
                        {{"EMPRESA", saldo.empresa}});
    return local.isNull() ? QVariant(atual) : local;
}

QString NumeroTitulo(const SaldoNota& saldo)
{
    data::StoredProc complemento;
    complemento.SetDatabaseName(core::AliasBanco());
    complemento.SetStoredProcName(QStringLiteral("VORNA_FIN.COMPLEMENTO_TITULO"));
    data::Params& p = complemento.GetParams();
    p.CreateParam(data::ftFloat, QStringLiteral("P_SEQUENCIAL_NOTA_ENTRADA")).SetAsFloat(saldo.nota);
    p.CreateParam(data::ftFloat, QStringLiteral("P_COMPLEMENTO_TITULO"))
        .SetValue(Escalar(QStringLiteral("SELECT COMPLEMENTO_TITULO FROM VORNA_MAT.PARAMETRO_MATERIAIS "
                                         "WHERE CODIGO_EMPRESA = :EMPRESA"),
                          {{"EMPRESA", saldo.empresa}}));
    p.CreateParam(data::ftFloat, QStringLiteral("P_NUMERO_COMPLEMENTO")).SetValue(saldo.numeroComplemento);
    p.CreateParam(data::ftString, QStringLiteral("P_COMPLEMENTO_TITULO_NUMERO"), data::ptOutput);
    complemento.ExecProc();
    return complemento.ParamByName(u"P_COMPLEMENTO_TITULO_NUMERO").AsString();
}

// The due date the purchase orders the invoice delivers propose: the first
// payment agreed in their purchase processes with the supplier (in the
// order the payments fall due) whose payment form's days after the
// invoice's emission do not fall before it; without such a payment, the
// company's minimum term after the emission. Nothing without purchase
// orders, or when neither gives a date.
// The sales orders the invoice's return bulletins go back to.
const QString kPedidosDosBoletins =
    QStringLiteral("SELECT B.SEQUENCIAL_PEDIDO FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV B "
                   "WHERE B.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND NVL(B.OPERACAO, ' ') <> 'R'");

bool TemBoletins(const SaldoNota& saldo)
{
    return !Escalar(QStringLiteral("SELECT 1 FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV B "
                                   "WHERE B.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND NVL(B.OPERACAO, ' ') <> 'R'"),
                    {{"NOTA", saldo.nota}})
                .isNull();
}

// A returned sale is paid back on the terms it was sold on: the shortest
// instalment of the payment conditions of the bulletins' sales orders,
// counted from the invoice's emission.
std::optional<QDate> VencimentoDosBoletins(const SaldoNota& saldo)
{
    const std::vector<QVariant> linha = PrimeiraLinha(
        QStringLiteral("SELECT N.DATA_EMISSAO, (SELECT MIN(PC.QUANTIDADE_DIAS) FROM VORNA_VEN.PEDIDO P "
                       "JOIN VORNA_VEN.CONDICAO_PAGAMENTO C ON C.ID_CONDICAO_PAGAMENTO = P.ID_CONDICAO_PAGAMENTO "
                       "JOIN VORNA_VEN.PARCELA_CONDICAO PC ON PC.ID_CONDICAO_PAGAMENTO = C.ID_CONDICAO_PAGAMENTO "
                       "WHERE P.SEQUENCIAL_PEDIDO IN (") +
            kPedidosDosBoletins +
            QStringLiteral(")) FROM VORNA_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
        {{"NOTA", saldo.nota}});
    if (linha.empty() || linha[1].isNull())
        return std::nullopt;
    return linha[0].toDate().addDays(linha[1].toInt());
}

// The rate of the commercial agreement's discount a returned sale carries
// (the highest of its items), when the company grants it on payables.
std::optional<Decimal> DescontoContratual(const SaldoNota& saldo)
{
    if (Escalar(QStringLiteral("SELECT GERA_DESC_TIT_ACORDO_COMERCIAL FROM VORNA_FIN.PARAMETROS "
                               "WHERE CODIGO_EMPRESA = :EMPRESA"),
                {{"EMPRESA", saldo.empresa}})
            .toInt() != 1)
        return std::nullopt;
    const QVariant taxa = Escalar(QStringLiteral("SELECT MAX(I.DESCONTO_CONTRATUAL) FROM VORNA_VEN.ITEM_PEDIDO I "
                                                 "WHERE I.SEQUENCIAL_PEDIDO IN (") +
                                      kPedidosDosBoletins + QStringLiteral(")"),
                                  {{"NOTA", saldo.nota}});
    if (taxa.isNull() || (data::DecimalOfValue(taxa) * saldo.total / Decimal(100)).Round(2) <= Decimal())
        return std::nullopt;
    return data::DecimalOfValue(taxa);
}

std::optional<QDate> VencimentoDasOrdensCompra(const SaldoNota& saldo, int diasMinimos)
{
    const std::vector<QVariant> nota =
        PrimeiraLinha(QStringLiteral("SELECT N.DATA_EMISSAO, (SELECT COUNT(*) FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE E "
                                     "WHERE E.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) "
                                     "FROM VORNA_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                      {{"NOTA", saldo.nota}});
    if (nota.empty() || nota[1].toInt() == 0)
        return std::nullopt;
    const QDate emissao = nota[0].toDate();
    for (const std::vector<QVariant>& pagamento : Linhas(
             QStringLiteral("SELECT FP.DIAS FROM VORNA_MAT.PAGAMENTO_COMPRA PC "
                            "JOIN VORNA_MAT.FORMA_PAGAMENTO FP ON FP.ID_FORMA_PAGAMENTO = PC.ID_FORMA_PAGAMENTO "
                            "WHERE EXISTS (SELECT 1 FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE E JOIN VORNA_MAT.ORDEM_COMPRA O "
                            "ON O.ANO_ORDEM_COMPRA = E.ANO_ORDEM_COMPRA AND O.NUMERO_ORDEM_COMPRA = E.NUMERO_ORDEM_COMPRA "
                            "WHERE E.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND O.CODIGO_FORNECEDOR = PC.CODIGO_FORNECEDOR "
                            "AND O.ANO_PROCESSO = PC.ANO_PROCESSO AND O.NUMERO_PROCESSO = PC.NUMERO_PROCESSO) "
                            "ORDER BY PC.DATA_VENCIMENTO, PC.ID_PAGAMENTO_COMPRA"),
             {{"NOTA", saldo.nota}}))
        if (!pagamento[0].isNull() && pagamento[0].toInt() >= 0)
            return emissao.addDays(pagamento[0].toInt());
    if (diasMinimos > 0)
        return emissao.addDays(diasMinimos);
    return std::nullopt;
}

bool EspeciePermitida(const QVariant& especie)
{
    return !especie.isNull() &&
           !Escalar(QStringLiteral("SELECT 1 FROM VORNA_FIN.ESPECIE_TITULO_USUARIO WHERE ID_ESPECIE_TITULO = :ESPECIE "
                                   "AND USUARIO = UPPER(TRIM(USER))"),
                    {{"ESPECIE", especie}})
                .isNull();
}

} // namespace

SaldoNota LeSaldoNota(double sequencialNotaEntrada)
{
    const std::vector<QVariant> linha = PrimeiraLinha(
        QStringLiteral("SELECT N.CODIGO_EMPRESA, N.CODIGO_FORNECEDOR, N.CODIGO_CLIENTE, N.DATA_ENTRADA, "
                       "N.VALOR_TOTAL, N.CODIGO_INDICE, N.NUMERO_COMPLEMENTO, N.SEQUENCIAL_CATEGORIA_ENTRADA, "
                       "NVL(C.NOTA_TRANSFERENCIA_ICMS, 0) FROM VORNA_MAT.NOTA_ENTRADA N "
                       "LEFT JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA C "
                       "ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
                       "WHERE N.SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
        {{"NOTA", sequencialNotaEntrada}});
    if (linha.empty())
        throw ERecusaTitulo(QStringLiteral("Nota de entrada não encontrada: grave a nota antes de adicionar títulos."));
    SaldoNota saldo;
    saldo.nota = sequencialNotaEntrada;
    saldo.empresa = linha[0].toInt();
    saldo.fornecedor = linha[1];
    saldo.cliente = linha[2];
    saldo.entrada = linha[3].toDate();
    saldo.total = data::DecimalOfValue(linha[4]);
    saldo.indice = linha[5];
    saldo.numeroComplemento = linha[6];
    saldo.categoria = linha[7];
    // An ICMS transfer carries no value of its own: what it owes is the ICMS
    // it credits.
    if (saldo.total.IsZero() && linha[8].toInt() == 1)
        saldo.total = data::DecimalOfValue(Escalar(kIcmsDaTransferencia, {{"NOTA", sequencialNotaEntrada}}));
    saldo.coberto = data::DecimalOfValue(Escalar(kCobertoPelaNota, {{"NOTA", sequencialNotaEntrada}}));
    saldo.retido = data::DecimalOfValue(Escalar(kRetidoDaNota, {{"NOTA", sequencialNotaEntrada}}));
    return saldo;
}

PlanoFrete LePlanoFrete(double sequencialNotaEntrada)
{
    const auto linhas = Linhas(
        QStringLiteral(
            "SELECT CASE WHEN NVL(C.FRETE, 0) = 1 AND NVL(T.ID_TRANSP_PARAMETROS_REGRAS, 0) > 0 "
            "AND NVL((SELECT MAX(CS.UTILIZA_FECHAMENTO_FIN_FRETE) FROM VORNA.CONFIG_VORNA CS), 0) = 1 "
            "THEN 1 ELSE 0 END, P.NUMERO, P.PERCENTUAL, P.DIAS_VENCIMENTO, NVL(T.CRITERIO_APROVACAO_PARCELAS, 'T') "
            "FROM VORNA_MAT.NOTA_ENTRADA N "
            "JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
            "LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR "
            "LEFT JOIN VORNA_VEN.TRANSPORTADORA T ON T.ID_ENTIDADE = F.ID_ENTIDADE "
            "LEFT JOIN VORNA_VEN.TRANSP_PARAMETROS_PARCELAS P "
            "ON P.ID_TRANSP_PARAMETROS_REGRAS = T.ID_TRANSP_PARAMETROS_REGRAS "
            "WHERE N.SEQUENCIAL_NOTA_ENTRADA = :NOTA ORDER BY P.NUMERO"),
        {{"NOTA", sequencialNotaEntrada}});
    PlanoFrete plano;
    if (linhas.empty() || linhas.front()[0].toInt() == 0)
        return plano;
    plano.automatico = true;
    plano.aprovaPrimeira = linhas.front()[4].toString() == u"S";
    for (const auto& linha : linhas)
        if (!linha[1].isNull())
            plano.parcelas.push_back({linha[1].toInt(), data::DecimalOfValue(linha[2]), linha[3].toInt()});
    // A rule without instalments: one payable of the whole, due on entry.
    if (plano.parcelas.empty())
        plano.parcelas.push_back({1, Decimal(100), 0});
    return plano;
}

QStringList ImpostosRetidosSemConfiguracao(double sequencialNotaEntrada)
{
    QStringList impostos;
    for (const auto& linha :
         Linhas(QStringLiteral("SELECT TI.CODIGO_TIPO_IMPOSTO, TI.DESCRICAO FROM VORNA_MAT.TRIBUTACAO_ENTRADA TE "
                               "JOIN VORNA_FIS.TIPO_IMPOSTO TI ON TI.CODIGO_TIPO_IMPOSTO = TE.CODIGO_TIPO_IMPOSTO "
                               "JOIN VORNA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = TE.SEQUENCIAL_NOTA_ENTRADA "
                               "WHERE TE.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND TI.RETENCAO_FONTE = 1 "
                               "AND TI.GERA_TITULO_PAGAR = 1 AND NOT EXISTS (SELECT 1 FROM VORNA_FIS.TIPO_IMPOSTO_TITULO X "
                               "WHERE X.CODIGO_TIPO_IMPOSTO = TI.CODIGO_TIPO_IMPOSTO AND X.CODIGO_EMPRESA = N.CODIGO_EMPRESA) "
                               "GROUP BY TI.CODIGO_TIPO_IMPOSTO, TI.DESCRICAO ORDER BY TI.CODIGO_TIPO_IMPOSTO"),
                {{"NOTA", sequencialNotaEntrada}}))
        impostos << linha[0].toString() + u'-' + linha[1].toString();
    return impostos;
}

QVariant FavorecidoDaNota(const SaldoNota& saldo)
{
    if (!saldo.fornecedor.isNull() && saldo.fornecedor.toLongLong() != 0)
        return saldo.fornecedor;
    const QVariant fornecedor = Escalar(
        QStringLiteral("SELECT E.CODIGO_ENTIDADE FROM VORNA_VEN.ENTIDADE E "
                       "JOIN VORNA_VEN.RELACIONAMENTO_ENTIDADE R ON R.ID_ENTIDADE = E.ID_ENTIDADE "
                       "JOIN VORNA_VEN.TIPO_ENTIDADE T ON T.ID_TIPO_ENTIDADE = R.ID_TIPO_ENTIDADE "
                       "WHERE E.CODIGO_ENTIDADE = :CLIENTE AND T.CODIGO_TIPO_ENTIDADE = 3"),
        {{"CLIENTE", saldo.cliente}});
    if (fornecedor.isNull())
        throw ERecusaTitulo(QStringLiteral("Atenção! Este cliente não é um fornecedor!"), true);
    return fornecedor;
}

std::vector<double> GeraTitulosPlanoFrete(const SaldoNota& saldo, const PlanoFrete& plano,
                                          const std::vector<double>& compensacoes)
{
    const QVariant especie = Escalar(QStringLiteral("SELECT SEQUENCIAL_ESPECIE_TITULO FROM "
                                                    "VORNA_MAT.CATEGORIA_NOTA_ENTRADA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :C"),
                                     {{"C", saldo.categoria}});
    if (!EspeciePermitida(especie))
        throw ERecusaTitulo(QStringLiteral("Espécie de Título não permitida para o usuário! Por favor, verifique!"),
                            true);
    const QVariant favorecido = FavorecidoDaNota(saldo);
    const QVariant local = EmpresaLocal(saldo);
    const QVariant especiePadrao =
        Escalar(QStringLiteral("SELECT SEQUENCIAL_ESPECIE_DEFAULT FROM VORNA_MAT.PARAMETRO_MATERIAIS "
                               "WHERE CODIGO_EMPRESA = :EMPRESA"),
                {{"EMPRESA", saldo.empresa}});
    std::vector<Decimal> percentuais;
    for (const ParcelaPlano& parcela : plano.parcelas)
        percentuais.push_back(parcela.percentual);
    const std::vector<Decimal> valores = ValoresPlanoFrete(saldo.Aberto(), saldo.retido, percentuais);

    std::vector<double> chaves;
    Banco().InOneTransaction([&] {
        for (std::size_t i = 0; i < plano.parcelas.size(); ++i) {
            const ParcelaPlano& parcela = plano.parcelas[i];
            const double chave = core::ProximoSequencial(QStringLiteral("VORNA_FIN.SQ_TITULO_PAGAR"));
            const QDate vencimento = saldo.entrada.addDays(parcela.dias);
            Executa(QStringLiteral(
                        "INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_FORNECEDOR, DATA_EMISSAO, "
                        "DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, VALOR, VALOR_TITULO, NUMERO_TITULO, CODIGO_EMPRESA, "
                        "SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA_LOCAL, MULTA, MORA_DIARIA, DESCONTO, VALOR_PAGO, "
                        "ABATIMENTO, DESPESAS, DESCONTO_DIARIO, JUROS_MULTA, JUROS_MORA, SEQUENCIAL_ESPECIE_TITULO, "
                        "ORIGEM, CODIGO_INDICE, NUMERO_TITULO_BANCO, USUARIO_CRIACAO) VALUES (:CHAVE, :FORNECEDOR, "
                        ":EMISSAO, :VENCIMENTO, :VENCIMENTO, :VALOR, :VALOR, :NUMERO, :EMPRESA, :NOTA, :LOCAL, 0, 0, "
                        "0, 0, 0, 0, 0, 0, 0, :ESPECIE, 'M', :INDICE, '.', UPPER(TRIM(USER)))"),
                    {{"CHAVE", chave},
                     {"FORNECEDOR", favorecido},
                     {"EMISSAO", Dia(saldo.entrada)},
                     {"VENCIMENTO", Dia(vencimento)},
                     {"VALOR", ParaBanco(valores[i])},
                     {"NUMERO", NumeroTitulo(saldo)},
                     {"EMPRESA", saldo.empresa},
                     {"NOTA", saldo.nota},
                     {"LOCAL", local},
                     {"ESPECIE", especiePadrao},
                     {"INDICE", saldo.indice}});
            Executa(QStringLiteral("BEGIN VORNA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(:NOTA, :TITULO, :VENCIMENTO); END;"),
                    {{"NOTA", saldo.nota}, {"TITULO", chave}, {"VENCIMENTO", Dia(vencimento)}});
            if (plano.aprovaPrimeira && i == 0 && plano.parcelas.size() > 1)
                Executa(QStringLiteral("BEGIN VORNA.PKG_RPL.ENABLE_REPLICATION_MODE; "
                                       "UPDATE VORNA_FIN.TITULO_PAGAR SET SITUACAO_APROVACAO = 'A' "
                                       "WHERE SEQUENCIAL_TITULO_PAGAR = :TITULO AND NVL(SITUACAO_APROVACAO, ' ') <> 'A'; "
                                       "VORNA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"),
                        {{"TITULO", chave}});
            chaves.push_back(chave);
        }
        GravaCompensacoes(saldo.nota, chaves.back(), compensacoes);
    });
    return chaves;
}

void VerificaEspecieTituloAvulso(const SaldoNota& saldo)
{
    const std::vector<QVariant> especies = PrimeiraLinha(
        QStringLiteral("SELECT C.SEQUENCIAL_ESPECIE_TITULO, (SELECT P.SEQUENCIAL_ESPECIE_DEFAULT FROM "
                       "VORNA_MAT.PARAMETRO_MATERIAIS P WHERE P.CODIGO_EMPRESA = :EMPRESA) FROM "
                       "VORNA_MAT.CATEGORIA_NOTA_ENTRADA C WHERE C.SEQUENCIAL_CATEGORIA_ENTRADA = :C"),
        {{"EMPRESA", saldo.empresa}, {"C", saldo.categoria}});
    if (especies.empty() || (!EspeciePermitida(especies[0]) && !EspeciePermitida(especies[1])))
        throw ERecusaTitulo(QStringLiteral("Espécie de Título não permitida para o usuário! Verifique!"));
}

bool PreencheTituloDaNota(data::Query& titulo, const SaldoNota& saldo)
{
    const auto campo = [&titulo](const char* nome) -> data::Field& {
        return titulo.FieldByName(QString::fromLatin1(nome));
    };
    const QVariant favorecido = FavorecidoDaNota(saldo);
    // The due date: no earlier than the company's minimum term after entry.
    const int diasMinimos = Escalar(QStringLiteral("SELECT DIAS_MINIMO_VENCIMENTO FROM VORNA_FIN.PARAMETROS "
                                                   "WHERE CODIGO_EMPRESA = :EMPRESA"),
                                    {{"EMPRESA", saldo.empresa}})
                                .toInt();
    QDate vencimento = saldo.entrada.addDays(std::max(0, diasMinimos));
    // A date the return bulletins' sales or else the purchase orders propose
    // counts unless it falls before the minimum.
    const bool devolucao = TemBoletins(saldo);
    const std::optional<QDate> proposto =
        devolucao ? VencimentoDosBoletins(saldo) : VencimentoDasOrdensCompra(saldo, diasMinimos);
    if (proposto)
        vencimento = std::max(vencimento, *proposto);
    campo("SEQUENCIAL_NOTA_ENTRADA").SetValue(saldo.nota);
    campo("CODIGO_EMPRESA").SetValue(saldo.empresa);
    campo("CODIGO_EMPRESA_LOCAL").SetValue(EmpresaLocal(saldo));
    campo("CODIGO_FORNECEDOR").SetValue(favorecido);
    campo("DATA_EMISSAO").SetValue(Dia(saldo.entrada));
    campo("DATA_VENCIMENTO_ORIGINAL").SetValue(Dia(vencimento));
    campo("DATA_VENCIMENTO").SetValue(Dia(vencimento));
    campo("ORIGEM").SetValue(QStringLiteral("M"));
    campo("VALOR").SetValue(ParaBanco(saldo.Aberto() - saldo.retido));
    campo("NUMERO_TITULO_BANCO").SetValue(QStringLiteral("."));
    campo("CODIGO_EMPENHO").SetValue(Escalar(QStringLiteral("SELECT CODIGO_EMPENHO FROM VORNA_MAT.FORNECEDOR "
                                                            "WHERE CODIGO_FORNECEDOR = :F"),
                                             {{"F", favorecido}}));
    campo("CODIGO_INDICE").SetValue(saldo.indice);
    if (const std::optional<Decimal> desconto = devolucao ? DescontoContratual(saldo) : std::nullopt) {
        campo("DESCONTO").SetValue(ParaBanco(*desconto));
        campo("DATA_DESCONTO").SetValue(Dia(std::max(vencimento, core::DataHoraServidor().date())));
        campo("DESC_TIPO_DESCONTO").SetValue(QStringLiteral("%"));
    }
    campo("NUMERO_TITULO").SetValue(NumeroTitulo(saldo));
    campo("RAZAO_SOCIAL_FORNECEDOR")
        .SetValue(Escalar(QStringLiteral("SELECT RAZAO_SOCIAL FROM VORNA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :F"),
                          {{"F", favorecido}}));
    return proposto.has_value();
}

namespace {

// The payable and its cost rows, within the caller's transaction.
void ApagaTitulo(const QVariant& sequencialTituloPagar)
{
    Executa(QStringLiteral("DELETE FROM VORNA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :TITULO"),
            {{"TITULO", sequencialTituloPagar}});
    Executa(QStringLiteral("DELETE FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :TITULO"),
            {{"TITULO", sequencialTituloPagar}});
}

} // namespace

void ExcluiTitulosDaNota(double sequencialNotaEntrada)
{
    // Whatever the invoice's list shows goes: linked advances and titles
    // become free again, its own payables are deleted with their cost rows.
    const auto titulos = Linhas(QStringLiteral("SELECT X.SEQUENCIAL_TITULO_PAGAR, X.ORIGEM, X.SEQUENCIAL_NOTA_ENTRADA FROM (") +
                                    entry_invoice::SelectTitulosPagarNota() + QStringLiteral(") X"),
                                {{"SEQUENCIAL_NOTA_ENTRADA", sequencialNotaEntrada}});
    Banco().InOneTransaction([&] {
        for (const std::vector<QVariant>& titulo : titulos) {
            const QVariant chave = titulo[0];
            const QString origem = titulo[1].toString();
            if (origem == u"A" || origem == u"T")
                Executa(QStringLiteral("UPDATE VORNA_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = NULL "
                                       "WHERE SEQUENCIAL_TITULO_PAGAR = :TITULO"),
                        {{"TITULO", chave}});
            Executa(QStringLiteral("DELETE FROM VORNA_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                                   "AND SEQUENCIAL_TITULO_PAGAR = :TITULO"),
                    {{"NOTA", sequencialNotaEntrada}, {"TITULO", chave}});
            // A title another invoice owns and this one only linked keeps
            // existing: the link is all this invoice had of it.
            if (origem != u"A" && origem != u"T" && titulo[2].toDouble() == sequencialNotaEntrada)
                ApagaTitulo(chave);
        }
    });
}

void DesvinculaTitulo(double sequencialNotaEntrada, double sequencialTituloPagar)
{
    Banco().InOneTransaction([&] {
        Executa(QStringLiteral("UPDATE VORNA_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = NULL "
                               "WHERE SEQUENCIAL_TITULO_PAGAR = :TITULO"),
                {{"TITULO", sequencialTituloPagar}});
        Executa(QStringLiteral("DELETE FROM VORNA_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                               "AND SEQUENCIAL_TITULO_PAGAR = :TITULO"),
                {{"NOTA", sequencialNotaEntrada}, {"TITULO", sequencialTituloPagar}});
    });
}

void ExcluiTitulo(double sequencialTituloPagar)
{
    Banco().InOneTransaction([&] { ApagaTitulo(sequencialTituloPagar); });
}

void AtualizaDataPagamentoImpostos(double sequencialNotaEntrada, const QVariant& tributacao, double empresa)
{
    Banco().InOneTransaction([&] {
        Executa(QStringLiteral("BEGIN VORNA_FIN.PKG_TITULO_PAGAR.ATUALIZAIMPOSTOTITULODATAPGTO(:NOTA, :TRIBUTACAO, "
                               ":EMPRESA); END;"),
                {{"NOTA", sequencialNotaEntrada}, {"TRIBUTACAO", tributacao}, {"EMPRESA", empresa}});
    });
}

} // namespace ne::payables
