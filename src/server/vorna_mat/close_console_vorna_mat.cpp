// What the close of an incoming invoice reads beyond the validation: the
// purchasing divergence console (its occurrences, what they settle and the
// complement invoices that settle them), the physical reception per material
// with its tolerance, the return batches of occurrence bulletins and the
// production inventories that bar a late entry; and their server routines:
//   VORNA_MAT.PKG_NOTA_ENTRADA_OCORR_ITEM.VERIFICA_OCORRENCIA_PENDENTE(nota)
//       'NENHUMA', or the console occurrences resolved for the invoice's
//       divergences whose items still wait (pending 'P' or awaiting
//       approval 'N'), one "Ocorrência N - description" a line;
//   VORNA_MAT.PKG_NOTA_ENTRADA.VINCULAR_OCORRENCIA(complemento, origem)
//       the complement invoice settles the origin invoice's approved
//       physical-reception occurrence items of operation 'C' (accept and ask
//       for a complement invoice);
//   VORNA_MAT.PKG_NOTA_ENTRADA.DESVINCULAR_OCORRENCIA(nota)
//       the invoice settles nothing any more;
//   VORNA_MAT.PKG_NOTA_ENTRADA.PPL_DIVERGENCIA_NOTA(nota)
//       one row per material of the invoice comparing what the invoice says
//       with what was received and adjusted (see PplDivergenciaNota).
// None of them commits.
#include "server/server_values.h"
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/database.h"
#include "platform/util/format.h"

#include <QStringList>

namespace ne::server {
namespace {

const SchemaRegistrar kCloseConsoleVornaMat({
    QStringLiteral("VORNA_MAT"),
    141,
    {
        // The console's kinds of occurrence: the divergence kind they resolve
        // ('NO' invoice x purchase order, 'NF' invoice x physical reception)
        // and the operation ('C' accept and ask for a complement invoice).
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.OCORRENCIAS_COMPRAS (
            ID_OCORRENCIAS_COMPRAS NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(100),
            TIPO_DIVERGENCIA VARCHAR2(2),
            TIPO_OPERACAO VARCHAR2(1),
            OPERACAO VARCHAR2(60),
            NECESSITA_JUSTIFICATIVA NUMBER(1),
            NECESSITA_APROVACAO NUMBER(1),
            PRIMARY KEY (ID_OCORRENCIAS_COMPRAS)))"),
        // An invoice's case in the console: 'P' pending, 'A' awaiting
        // approval, 'R' resolved.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.NOTA_ENTRADA_OCORRENCIA (
            ID_NOTA_ENTRADA_OCORRENCIA NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            SITUACAO VARCHAR2(1),
            DATA DATE,
            USUARIO VARCHAR2(30),
            PRIMARY KEY (ID_NOTA_ENTRADA_OCORRENCIA)))"),
        // A divergence taken up by a case: how it is resolved, its state
        // ('P' pending, 'N' awaiting approval, 'A' approved, 'R' rejected),
        // and the complement invoice that settles it.
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM ADD ID_NOTA_ENTRADA_OCORRENCIA NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM ADD ID_OCORRENCIAS_COMPRAS NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM ADD SITUACAO VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM ADD JUSTIFICATIVA VARCHAR2(1000)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM ADD USUARIO_APROVACAO VARCHAR2(30)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM ADD DATA_APROVACAO DATE"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM ADD SEQUENCIAL_NOTA_VINCULADA NUMBER(10)"),
        // The weight a return may lose before it is a divergence, in percent.
        QStringLiteral("ALTER TABLE VORNA_MAT.PARAMETRO_MATERIAIS ADD LIMITE_QUEBRA_PESO NUMBER(9,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA ADD DATA_CRIACAO DATE"),
        // What the physical reception counted and weighed per material.
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.RECEPCAO_PRODUTO_ITEM (
            ID_RECEPCAO_PRODUTO NUMBER(10) NOT NULL,
            CODIGO_MATERIAL NUMBER(10) NOT NULL,
            QUANTIDADE NUMBER(15,4),
            PESO NUMBER(15,4),
            PRIMARY KEY (ID_RECEPCAO_PRODUTO, CODIGO_MATERIAL)))"),
        // The batches a return bulletin brought back; their processing ends
        // with the close of the invoice that enters them.
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.LOTE_DEVOLUCAO (
            ID_LOTE_DEVOLUCAO NUMBER(10) NOT NULL,
            ID_BOLETIM_OCORRENCIA_DEV NUMBER(10) NOT NULL,
            DATA_FIM_PROCESSO DATE,
            USUARIO_FIM_PROCESSO VARCHAR2(30),
            PRIMARY KEY (ID_LOTE_DEVOLUCAO)))"),
        // Production inventories: once finished (SITUACAO 2) no entry dated
        // before their base date (or the end of their count) moves.
        QStringLiteral(R"(CREATE TABLE VORNA_PCP.PARAMETROS (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            UTILIZA_DATA_BASE_INVENTARIO NUMBER(1),
            PRIMARY KEY (CODIGO_EMPRESA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PCP.INVENTARIO (
            ID_INVENTARIO NUMBER(10) NOT NULL,
            CODIGO_ALMOXARIFADO NUMBER(6),
            SITUACAO NUMBER(1),
            DATA_BASE_ESTOQUE DATE,
            DATA_FIM_CONTAGEM DATE,
            PRIMARY KEY (ID_INVENTARIO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PCP.INVENTARIO_PRODUTO (
            ID_INVENTARIO NUMBER(10) NOT NULL,
            SEQUENCIAL_PRODUTO NUMBER(10) NOT NULL,
            PRIMARY KEY (ID_INVENTARIO, SEQUENCIAL_PRODUTO)))"),
    },
    {},
    {
        QStringLiteral("INSERT INTO VORNA_MAT.OCORRENCIAS_COMPRAS (ID_OCORRENCIAS_COMPRAS, DESCRICAO, TIPO_DIVERGENCIA, "
                       "TIPO_OPERACAO, OPERACAO, NECESSITA_JUSTIFICATIVA, NECESSITA_APROVACAO) "
                       "VALUES (1, 'ACEITAR E SOLICITAR NF COMPLEMENTO', 'NF', 'C', 'ACEITAR E SOLICITAR NF COMPLEMENTO', 1, 1)"),
        QStringLiteral("INSERT INTO VORNA_MAT.OCORRENCIAS_COMPRAS (ID_OCORRENCIAS_COMPRAS, DESCRICAO, TIPO_DIVERGENCIA, "
                       "TIPO_OPERACAO, OPERACAO, NECESSITA_JUSTIFICATIVA, NECESSITA_APROVACAO) "
                       "VALUES (2, 'ACEITAR PREÇO DA NOTA', 'NO', 'A', 'ACEITAR', 1, 0)"),
        QStringLiteral("INSERT INTO VORNA_PCP.PARAMETROS (CODIGO_EMPRESA, UTILIZA_DATA_BASE_INVENTARIO) VALUES (1, 1)"),
        QStringLiteral("INSERT INTO VORNA_PCP.PARAMETROS (CODIGO_EMPRESA, UTILIZA_DATA_BASE_INVENTARIO) VALUES (2, 0)"),
        QStringLiteral("UPDATE VORNA_MAT.PARAMETRO_MATERIAIS SET LIMITE_QUEBRA_PESO = 0"),
    },
});

ne::data::Params NotaParams(const QVariant& nota)
{
    ne::data::Params params;
    params.CreateParam(ne::data::ftFloat, QStringLiteral("NOTA")).SetValue(nota);
    return params;
}

QVariant VerificaOcorrenciaPendente(ne::data::ServerCall& call)
{
    QStringList pendentes;
    for (const auto& linha :
         SelectRows(call.Db(),
                    QStringLiteral("SELECT DISTINCT O.ID_NOTA_ENTRADA_OCORRENCIA, C.DESCRICAO "
                                   "FROM VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM I "
                                   "JOIN VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA D "
                                   "ON D.ID_NOTA_ENTRADA_DIVERGENCIA = I.ID_NOTA_ENTRADA_DIVERGENCIA "
                                   "JOIN VORNA_MAT.NOTA_ENTRADA_OCORRENCIA O "
                                   "ON O.ID_NOTA_ENTRADA_OCORRENCIA = I.ID_NOTA_ENTRADA_OCORRENCIA "
                                   "LEFT JOIN VORNA_MAT.OCORRENCIAS_COMPRAS C ON C.ID_OCORRENCIAS_COMPRAS = I.ID_OCORRENCIAS_COMPRAS "
                                   "WHERE D.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND O.SITUACAO = 'R' "
                                   "AND NVL(I.SITUACAO, 'P') IN ('P', 'N') ORDER BY O.ID_NOTA_ENTRADA_OCORRENCIA"),
                    NotaParams(call.Arg(0))))
        pendentes << QStringLiteral("Ocorrência %1 - %2").arg(linha[0].toLongLong()).arg(linha[1].toString());
    return pendentes.isEmpty() ? QStringLiteral("NENHUMA") : pendentes.join(u"\r");
}

void VincularOcorrencia(ne::data::ServerCall& call)
{
    ne::data::Params params = NotaParams(call.Arg(1));
    params.CreateParam(ne::data::ftFloat, QStringLiteral("COMPLEMENTO")).SetValue(call.Arg(0));
    call.Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM SET SEQUENCIAL_NOTA_VINCULADA = :COMPLEMENTO "
                                     "WHERE SITUACAO = 'A' AND ID_NOTA_ENTRADA_DIVERGENCIA IN "
                                     "(SELECT D.ID_NOTA_ENTRADA_DIVERGENCIA FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA D "
                                     "WHERE D.SEQUENCIAL_NOTA_ENTRADA = :NOTA) "
                                     "AND ID_OCORRENCIAS_COMPRAS IN (SELECT C.ID_OCORRENCIAS_COMPRAS "
                                     "FROM VORNA_MAT.OCORRENCIAS_COMPRAS C WHERE C.TIPO_DIVERGENCIA = 'NF' "
                                     "AND C.TIPO_OPERACAO = 'C')"),
                      params);
}

// Also noted in the session, as the workbench's other console calls are.
void DesvincularOcorrencia(ne::data::ServerCall& call)
{
    call.Session().values[QStringLiteral("OCORRENCIA_DESVINCULADA")] = call.ArgFloat(0);
    ne::data::Params params = NotaParams(call.Arg(0));
    call.Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM SET SEQUENCIAL_NOTA_VINCULADA = NULL "
                                     "WHERE SEQUENCIAL_NOTA_VINCULADA = :NOTA"),
                      params);
}

std::vector<ne::data::ColumnInfo> ColunasDivergenciaNota()
{
    std::vector<ne::data::ColumnInfo> colunas;
    const auto coluna = [&](const char* nome, ne::data::FieldType tipo) {
        ne::data::ColumnInfo c;
        c.name = QString::fromLatin1(nome);
        c.type = tipo;
        colunas.push_back(c);
    };
    coluna("CODIGO_MATERIAL", ne::data::ftFloat);
    coluna("PRODUTO", ne::data::ftString);
    coluna("UNIDADE_ENTRADA", ne::data::ftString);
    coluna("TOLERANCIA", ne::data::ftFloat);
    for (const char* par : {"QTDE_NOTA", "PESO_NOTA", "QTDE_RECEPCAO", "PESO_RECEPCAO", "QTDE_REFATURAMENTO",
                            "PESO_REFATURAMENTO", "AJUSTE_ENTRADA_PC", "AJUSTE_ENTRADA", "AJUSTE_SAIDA_PC", "AJUSTE_SAIDA",
                            "QUANTIDADE_SAIDA", "PESO_SAIDA", "QTDE_NF_COMPLEMENTO", "PESO_NF_COMPLEMENTO",
                            "QTDE_NF_DEVOLUCAO", "PESO_NF_DEVOLUCAO", "DIFERENCA_QTDE", "DIFERENCA_PESO"})
        coluna(par, ne::data::ftFloat);
    coluna("DESCONSIDERAR", ne::data::ftString);
    coluna("DIFERENCA_AJUSTE_MANUAL", ne::data::ftFloat);
    coluna("COMO_RESOLVER", ne::data::ftString);
    return colunas;
}

// Per material of the invoice: pieces and weight (the quantity of items in
// KG) invoiced, received by the invoice's reception, taken off the entry
// ('E') and added as exits ('S') by the reception's adjustments, and brought
// by complement invoices of it. The difference is what was received, less
// the entry adjustments, plus the exit adjustments, less what the invoice
// and its complements say. DIFERENCA_AJUSTE_MANUAL is 1 when the weight
// difference is beyond the company's weight-loss limit (percent of the
// invoiced weight), which no adjustment has covered.
ne::data::TableResult PplDivergenciaNota(ne::data::ServerCall& call)
{
    ne::data::TableResult resultado;
    resultado.columns = ColunasDivergenciaNota();
    const auto linhas = SelectRows(
        call.Db(),
        QStringLiteral(
            // The invoice's items are grouped per material first, so that what
            // the reception, the adjustments and the complements say is read
            // once per material rather than once per item.
            "SELECT G.CODIGO_MATERIAL, G.DESCRICAO, G.UNIDADE_ENTRADA, G.LIMITE, G.QTDE_NOTA, G.PESO_NOTA, "
            "(SELECT NVL(SUM(R.QUANTIDADE), 0) FROM VORNA_VEN.RECEPCAO_PRODUTO_ITEM R "
            "WHERE R.ID_RECEPCAO_PRODUTO = G.ID_RECEPCAO_PRODUTO AND R.CODIGO_MATERIAL = G.CODIGO_MATERIAL), "
            "(SELECT NVL(SUM(R.PESO), 0) FROM VORNA_VEN.RECEPCAO_PRODUTO_ITEM R "
            "WHERE R.ID_RECEPCAO_PRODUTO = G.ID_RECEPCAO_PRODUTO AND R.CODIGO_MATERIAL = G.CODIGO_MATERIAL), "
            "(SELECT NVL(SUM(A.QUANTIDADE), 0) FROM VORNA_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE A "
            "WHERE A.SEQUENCIAL_NOTA_ENTRADA = G.SEQUENCIAL_NOTA_ENTRADA AND A.CODIGO_MATERIAL = G.CODIGO_MATERIAL "
            "AND A.TIPO = 'E'), "
            "(SELECT NVL(SUM(A.PESO), 0) FROM VORNA_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE A "
            "WHERE A.SEQUENCIAL_NOTA_ENTRADA = G.SEQUENCIAL_NOTA_ENTRADA AND A.CODIGO_MATERIAL = G.CODIGO_MATERIAL "
            "AND A.TIPO = 'E'), "
            "(SELECT NVL(SUM(A.QUANTIDADE), 0) FROM VORNA_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE A "
            "WHERE A.SEQUENCIAL_NOTA_ENTRADA = G.SEQUENCIAL_NOTA_ENTRADA AND A.CODIGO_MATERIAL = G.CODIGO_MATERIAL "
            "AND A.TIPO = 'S'), "
            "(SELECT NVL(SUM(A.PESO), 0) FROM VORNA_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE A "
            "WHERE A.SEQUENCIAL_NOTA_ENTRADA = G.SEQUENCIAL_NOTA_ENTRADA AND A.CODIGO_MATERIAL = G.CODIGO_MATERIAL "
            "AND A.TIPO = 'S'), "
            "(SELECT NVL(SUM(C.QUANTIDADE_CAIXA), 0) FROM VORNA_MAT.ITEM_ENTRADA C "
            "JOIN VORNA_MAT.NOTA_ENTRADA NC ON NC.SEQUENCIAL_NOTA_ENTRADA = C.SEQUENCIAL_NOTA_ENTRADA "
            "WHERE NC.NOTA_COMPLEMENTO = G.NOTA_ENTRADA AND NC.SERIE_COMPLEMENTO = G.SERIE "
            "AND NC.CODIGO_EMPRESA = G.CODIGO_EMPRESA AND C.CODIGO_MATERIAL = G.CODIGO_MATERIAL), "
            "(SELECT NVL(SUM(CASE WHEN C.UNIDADE_ENTRADA = 'KG' THEN C.QUANTIDADE ELSE 0 END), 0) "
            "FROM VORNA_MAT.ITEM_ENTRADA C "
            "JOIN VORNA_MAT.NOTA_ENTRADA NC ON NC.SEQUENCIAL_NOTA_ENTRADA = C.SEQUENCIAL_NOTA_ENTRADA "
            "WHERE NC.NOTA_COMPLEMENTO = G.NOTA_ENTRADA AND NC.SERIE_COMPLEMENTO = G.SERIE "
            "AND NC.CODIGO_EMPRESA = G.CODIGO_EMPRESA AND C.CODIGO_MATERIAL = G.CODIGO_MATERIAL) "
            "FROM (SELECT I.CODIGO_MATERIAL, MAX(M.DESCRICAO) DESCRICAO, MAX(I.UNIDADE_ENTRADA) UNIDADE_ENTRADA, "
            "MAX(NVL(P.LIMITE_QUEBRA_PESO, 0)) LIMITE, SUM(NVL(I.QUANTIDADE_CAIXA, 0)) QTDE_NOTA, "
            "SUM(CASE WHEN I.UNIDADE_ENTRADA = 'KG' THEN NVL(I.QUANTIDADE, 0) ELSE 0 END) PESO_NOTA, "
            "MAX(N.SEQUENCIAL_NOTA_ENTRADA) SEQUENCIAL_NOTA_ENTRADA, MAX(N.ID_RECEPCAO_PRODUTO) ID_RECEPCAO_PRODUTO, "
            "MAX(N.NOTA_ENTRADA) NOTA_ENTRADA, MAX(N.SERIE) SERIE, MAX(N.CODIGO_EMPRESA) CODIGO_EMPRESA "
            "FROM VORNA_MAT.ITEM_ENTRADA I "
            "JOIN VORNA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA "
            "LEFT JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL "
            "LEFT JOIN VORNA_MAT.PARAMETRO_MATERIAIS P ON P.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
            "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND I.CODIGO_MATERIAL IS NOT NULL "
            "GROUP BY I.CODIGO_MATERIAL) G ORDER BY G.CODIGO_MATERIAL"),
        NotaParams(call.Arg(0)));
    for (const auto& l : linhas) {
        const Decimal qtdeNota = DecimalOf(l[4]), pesoNota = DecimalOf(l[5]);
        const Decimal qtdeRecepcao = DecimalOf(l[6]), pesoRecepcao = DecimalOf(l[7]);
        const Decimal ajusteEntradaPc = DecimalOf(l[8]), ajusteEntrada = DecimalOf(l[9]);
        const Decimal ajusteSaidaPc = DecimalOf(l[10]), ajusteSaida = DecimalOf(l[11]);
        const Decimal qtdeComplemento = DecimalOf(l[12]), pesoComplemento = DecimalOf(l[13]);
        const Decimal difQtde = qtdeRecepcao - ajusteEntradaPc + ajusteSaidaPc - qtdeNota - qtdeComplemento;
        const Decimal difPeso = pesoRecepcao - ajusteEntrada + ajusteSaida - pesoNota - pesoComplemento;
        const Decimal tolerancia = DecimalOf(l[3]);
        const Decimal limite = (pesoNota * tolerancia / Decimal(100)).Round(4);
        const bool recebido = !qtdeRecepcao.IsZero() || !pesoRecepcao.IsZero();
        const bool alemDoLimite = recebido && difPeso.Abs() > limite;
        const QString produto = QStringLiteral("%1 - %2").arg(l[0].toLongLong()).arg(l[1].toString()).left(255);
        resultado.rows.push_back(
            {l[0], produto, l[2], tolerancia.ToDouble(), qtdeNota.ToDouble(), pesoNota.ToDouble(), qtdeRecepcao.ToDouble(),
             pesoRecepcao.ToDouble(), 0.0, 0.0, ajusteEntradaPc.ToDouble(), ajusteEntrada.ToDouble(),
             ajusteSaidaPc.ToDouble(), ajusteSaida.ToDouble(), 0.0, 0.0, qtdeComplemento.ToDouble(),
             pesoComplemento.ToDouble(), 0.0, 0.0, difQtde.ToDouble(), difPeso.ToDouble(), QStringLiteral("0"),
             alemDoLimite ? 1.0 : 0.0,
             alemDoLimite ? QStringLiteral("Ajustar a entrada pela recepção física ou solicitar nota complementar.")
                          : QString()});
    }
    return resultado;
}

const PackageRegistrar kPkgConsoleDivergencia([](ne::data::ServerRegistry& registry) {
    const ne::data::ArgSpec nota{QStringLiteral("P_SEQUENCIAL_NOTA_ENTRADA"), ne::data::ftFloat, ne::data::ptInput};
    registry.AddFunction(QStringLiteral("VORNA_MAT.PKG_NOTA_ENTRADA_OCORR_ITEM.VERIFICA_OCORRENCIA_PENDENTE"),
                         VerificaOcorrenciaPendente, ne::data::ftString, {nota});
    registry.AddProcedure(QStringLiteral("VORNA_MAT.PKG_NOTA_ENTRADA.VINCULAR_OCORRENCIA"), VincularOcorrencia,
                          {{QStringLiteral("P_SEQUENCIAL_NOTA_COMPLEMENTO"), ne::data::ftFloat, ne::data::ptInput},
                           {QStringLiteral("P_SEQUENCIAL_NOTA_VINCULADA"), ne::data::ftFloat, ne::data::ptInput}});
    registry.AddProcedure(QStringLiteral("VORNA_MAT.PKG_NOTA_ENTRADA.DESVINCULAR_OCORRENCIA"), DesvincularOcorrencia,
                          {nota});
    registry.AddTableFunction(QStringLiteral("VORNA_MAT.PKG_NOTA_ENTRADA.PPL_DIVERGENCIA_NOTA"),
                              ColunasDivergenciaNota(), PplDivergenciaNota);
});

} // namespace
} // namespace ne::server
