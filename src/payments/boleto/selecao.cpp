#include "payments/boleto/selecao.h"

#include "core/u_vorna_db.h"
#include "platform/data/query.h"

namespace ne::payments::boleto {
namespace {

// The parts in which the two texts differ.
struct Variante {
    const char* cnpjCliente;
    const char* parcela;
    const char* juncoes;
    // Whether the client's billing address is the one printed.
    const char* temCobranca;
    const char* representante;
    // The Daycoval operation and beneficiary code, and where they are read.
    const char* daycoval;
    const char* juncoesDaycoval;
    // Whether the abatement counts only the instructions the title's bank
    // takes, or all of them.
    bool soInstrucoesEnviadas;
};

Variante VarianteDe(TextoSelecao texto)
{
    if (texto == TextoSelecao::Avulso)
        return {"C.CGC",
                "VORNA_FIN.PARCELA(T.SEQUENCIAL_TITULO_RECEBER)",
                // Only titles of an exit invoice, and of a known bank.
                "JOIN VORNA_FIN.BANCO B ON B.CODIGO_BANCO = T.CODIGO_BANCO\n"
                "JOIN VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER R ON R.SEQUENCIAL_TITULO_RECEBER = "
                "T.SEQUENCIAL_TITULO_RECEBER\n"
                "JOIN VORNA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA\n",
                "C.ENDERECO_COBRANCA IS NOT NULL",
                "T.CODIGO_REPRESENTANTE",
                "PCD.CODIGO_OPERACAO OPERACAO_DAYCOVAL, PCD.CODIGO_CEDENTE CODIGO_CEDENTE_DAYCOVAL,\n"
                "       PCD.DIGITO_CEDENTE DIGITO_CEDENTE_DAYCOVAL",
                // The collection parameters of the title account for the title's species.
                "  LEFT JOIN VORNA_FIN.PARAMETROS_COBRANCA PCD\n"
                "    ON PCD.CODIGO_EMPRESA = T.CODIGO_EMPRESA_LOCAL AND PCD.SEQUENCIAL_CONTA = CC.SEQUENCIAL_CONTA_CORRENTE\n"
                "   AND PCD.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA\n",
                false};
    return {"REPLACE(REPLACE(REPLACE(C.CGC, '.', ''), '/', ''), '-', '')",
            // Sicoob's slips of a loose title carry the first parcel.
            "CASE WHEN T.CODIGO_BANCO = 756 THEN '001' ELSE VORNA_FIN.PARCELA(T.SEQUENCIAL_TITULO_RECEBER) END",
            // Titles without invoice or bank are selected too.
            "LEFT JOIN VORNA_FIN.BANCO B ON B.CODIGO_BANCO = T.CODIGO_BANCO\n"
            "LEFT JOIN (SELECT R.SEQUENCIAL_TITULO_RECEBER, MIN(R.SEQUENCIAL_NOTA_SAIDA) SEQUENCIAL_NOTA_SAIDA\n"
            "             FROM VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
            "            WHERE R.SEQUENCIAL_NOTA_SAIDA IS NOT NULL\n"
            "/*CRITERIO-01(I)*/\n"
            "              AND R.SEQUENCIAL_NOTA_SAIDA IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = 9)\n"
            "/*CRITERIO-01(F)*/\n"
            "            GROUP BY R.SEQUENCIAL_TITULO_RECEBER) R ON R.SEQUENCIAL_TITULO_RECEBER = "
            "T.SEQUENCIAL_TITULO_RECEBER\n"
            "LEFT JOIN VORNA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA\n"
            // The sales order related to the title names the representative.
            "LEFT JOIN (SELECT RP.SEQUENCIAL_TITULO_RECEBER, MIN(RP.SEQUENCIAL_PEDIDO) SEQUENCIAL_PEDIDO\n"
            "             FROM VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER RP\n"
            "            WHERE RP.SEQUENCIAL_PEDIDO > 0\n"
            "            GROUP BY RP.SEQUENCIAL_TITULO_RECEBER) RP ON RP.SEQUENCIAL_TITULO_RECEBER = "
            "T.SEQUENCIAL_TITULO_RECEBER\n"
            "LEFT JOIN VORNA_VEN.PEDIDO PD ON PD.SEQUENCIAL_PEDIDO = RP.SEQUENCIAL_PEDIDO\n",
            "LENGTH(TRIM(NVL(C.ENDERECO_COBRANCA, '') || NVL(C.NUMERO_COBRANCA, ''))) > 0",
            "PD.CODIGO_REPRESENTANTE",
            "CT.CODIGO_OPERACAO OPERACAO_DAYCOVAL, CC.CODIGO_CEDENTE CODIGO_CEDENTE_DAYCOVAL,\n"
            "       CC.DIGITO_CEDENTE DIGITO_CEDENTE_DAYCOVAL",
            "",
            true};
}

// The due date and the value, each written once and used by the columns
// derived from them.
const char* const kVencimento =
    "CASE WHEN :OPCAO_VALOR = 2 THEN :DATA_BASE\n"
    "     WHEN E.IMPRESSAO_VENCIMENTO_FAT = 'O' THEN NVL(T.DATA_VENCIMENTO_ORIGINAL, T.DATA_VENCIMENTO)\n"
    "     ELSE T.DATA_VENCIMENTO END";
const char* const kValor =
    "NVL(CASE WHEN :OPCAO_VALOR = 0 THEN T.VALOR\n"
    "         WHEN :OPCAO_VALOR = 1 THEN VORNA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(T.SEQUENCIAL_TITULO_RECEBER,\n"
    "              CASE WHEN NVL(T.CODIGO_INDICE, 1) = 1 THEN TRUNC(SYSDATE) ELSE :DATA_BASE END)\n"
    "         ELSE VORNA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_RECEBER, :DATA_BASE) END, 0)";

QString TextoCompleto(const Variante& v)
{
    QString sql = QStringLiteral(
        "SELECT DISTINCT T.SEQUENCIAL_TITULO_RECEBER, T.DATA_EMISSAO, T.NUMERO_TITULO_BANCO, T.DESCONTO,\n"
        "       T.DATA_DESCONTO, T.MORA_DIARIA, T.SEQ_CONTA_CORRESPONDENTE, T.BANCO_CORRESPONDENTE, T.QR_CODE_ID_TX,\n"
        "       T.QR_CODE_ID_LOCATION, T.QR_CODE_LOCATION, T.CODIGO_EMPRESA_LOCAL EMPRESA_LOCAL, T.CODIGO_EMPRESA,\n"
        "       @NUMERO NUMERO_TITULO, @NUMERO NUMERO_DOCUMENTO,\n"
        "       CAST(@VENCIMENTO AS DATE) DATA_VENCIMENTO,\n"
        "       @VALOR VALOR,\n"
        "       ROUND(T.VALOR * NVL(T.MULTA, 0) / 100, 2) VALOR_MULTA,\n"
        "       T.SUPPLIER_CODIGO_AUTORIZACAO, NVL(T.SITUACAO_APROVACAO, 'A') SITUACAO_APROVACAO,\n"
        // HSBC prints the due date without the base date of an updated value.
        "       TO_CHAR(CASE WHEN E.IMPRESSAO_VENCIMENTO_FAT = 'O' THEN NVL(T.DATA_VENCIMENTO_ORIGINAL, "
        "T.DATA_VENCIMENTO)\n"
        "               ELSE T.DATA_VENCIMENTO END, 'DDMMYY') DATA_VENCIMENTO_HSBC,\n"
        "       EM.CGC CNPJ, EM.RAZAO_SOCIAL NOME_EMPRESA, EM.EMAIL_FINANCEIRO,\n"
        "       C.RAZAO_SOCIAL, C.RAZAO_SOCIAL NOME_CLIENTE, C.CODIGO_CLIENTE, C.TIPO_PESSOA TIPO_INSCRICAO,\n"
        "       @CNPJ_CLIENTE CNPJ_CLIENTE,\n"
        "       CASE WHEN @COBRANCA THEN TRIM(C.ENDERECO_COBRANCA || ' ' || C.NUMERO_COBRANCA)\n"
        "            ELSE TRIM(C.ENDERECO || ' ' || C.NUMERO) END ENDERECO,\n"
        "       CASE WHEN @COBRANCA THEN C.BAIRRO_COBRANCA ELSE C.BAIRRO END BAIRRO,\n"
        "       REPLACE(@CEP_CLIENTE, '-', '') CEP,\n"
        "       NVL(CID.NOME, C.CIDADE) CIDADE, NVL(CID.UF, C.UF) UF,\n"
        "       TRIM(C.ENDERECO || ' ' || C.NUMERO) || ' - ' || C.BAIRRO ENDERECO_BAIRRO_CLIENTE,\n"
        "       'CEP: ' || @CEP_CLIENTE || ' - ' || NVL(CID.NOME, C.CIDADE) CEP_CIDADE_CLIENTE,\n"
        "       @REPRESENTANTE CODIGO_REPRESENTANTE,\n"
        "       C.CODIGO_CLIENTE || '/' || @REPRESENTANTE CODIGO_CLIENTE_REPRESENTANTE,\n"
        "       NS.NOTA_SAIDA, NS.SEQUENCIAL_NOTA_SAIDA,\n"
        // The beneficiary's place: the title account's company, else the title's.
        "       CASE WHEN EC.CODIGO_EMPRESA IS NOT NULL THEN EC.CEP || ' - ' || EC.CIDADE || ' - ' || EC.UF\n"
        "            ELSE EM.CEP || ' - ' || EM.CIDADE || ' - ' || EM.UF END COMPLEMENTO_CEDENTE,\n"
        "       CASE WHEN CC.IMPRIME_ENDERECO_CEDENTE = 1\n"
        "            THEN CC.ENDERECO || ',' || CC.NUMERO || ' - ' || CC.BAIRRO || ' - ' || CC.CIDADE || ' - ' || "
        "CC.UF || ' - CEP: ' || CC.CEP\n"
        "            WHEN EC.CODIGO_EMPRESA IS NOT NULL THEN EC.ENDERECO || ', ' || EC.NUMERO || ' ' || EC.BAIRRO\n"
        "            ELSE EM.ENDERECO || ', ' || EM.NUMERO || ' ' || EM.BAIRRO END ENDERECO_CEDENTE,\n"
        "       CC.IMPRIME_ENDERECO_CEDENTE,\n"
        // The guarantor is the correspondent account's when the title has one.
        "       CASE WHEN T.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN CR.IMPRIME_SACADOR_AVALISTA\n"
        "            ELSE CC.IMPRIME_SACADOR_AVALISTA END IMPRIME_SACADOR_AVALISTA,\n"
        "       CASE WHEN T.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN CR.SACADOR_AVALISTA\n"
        "            ELSE CC.SACADOR_AVALISTA END SACADOR_AVALISTA,\n"
        "       NVL(CASE WHEN T.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN CR.CPF_CNPJ_AVALISTA\n"
        "                ELSE CC.CPF_CNPJ_AVALISTA END, EM.CGC) SACADOR_AVALISTA_CNPJ,\n"
        "       NVL(CASE WHEN T.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN CR.BOLETO_RESPONSABILIDADE\n"
        "                ELSE CC.BOLETO_RESPONSABILIDADE END, 'B') BOLETO_RESPONSABILIDADE,\n"
        // Only the account the title names: none when it names none.
        "       CT.CODIGO_CONVENIO_PAGAMENTO, CT.CIDADE CIDADE_CEDENTE, CT.CEP CEP_CEDENTE, CT.UF UF_CEDENTE,\n"
        "       @DAYCOVAL,\n"
        "       E.ID_ESPECIE_COBRANCA, E.IMPRESSAO_VENCIMENTO_FAT, E.CARTEIRA,\n"
        "       E.VALOR_MINIMO VALOR_MINIMO_BOLETO, E.TAXA_ADICIONAL, E.MULTA, E.PERCENTUAL_MORA_DIARIA,\n"
        // The daily interest rate: the client's own when it uses one.
        "       CASE WHEN C.UTILIZA_MORA_DIARIA = 1 THEN C.PERCENTUAL_MORA_DIARIA ELSE E.PERCENTUAL_MORA_DIARIA END / 100.0 "
        "MORA,\n"
        "       ' ' INSTRUCAO, ' ' OBSERVACAO_ESPECIE, @ABATIMENTO DESCONTO_ABATIMENTO,\n"
        "       (SELECT MIN(ICL.COMPLEMENTO) FROM VORNA_FIN.INSTRUCAO_CLIENTE ICL\n"
        "         WHERE ICL.CODIGO_CLIENTE = C.CODIGO_CLIENTE) COMPLEMENTO,\n"
        "       NVL(E.NAO_EMITE_BOLETO_FATURAMENTO, 0) NAO_EMITE_BOLETO_FATURAMENTO, CC.UTILIZA_COBREBEMX,\n"
        "       NVL(E.TIPO_IDENTIFICADOR_BOLETO, 4) TIPO_IDENTIFICADOR_BOLETO,\n"
        "       NVL(E.COBRANCA_REGISTRADA, 1) COBRANCA_REGISTRADA,\n"
        "       B.CODIGO_BANCO, B.NUMERO_DOCUMENTO_BOLETO,\n"
        // A correspondent collects where its own bank is paid.
        "       CASE WHEN T.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN BR.LOCAL_PAGAMENTO ELSE B.LOCAL_PAGAMENTO END "
        "LOCAL_PAGAMENTO,\n"
        "       P.CARTEIRA_IMPRESSAO, P.ESPECIE_BOLETO, P.DIAS_PROTESTO,\n"
        "       NVL(P.TIPO_COBRANCA_CARTEIRA, 0) TIPO_COBRANCA_CARTEIRA,\n"
        "       CC.NOME NOME_CEDENTE, CC.IMPRIME_DIGITO_VERIFICADOR, CC.NOSSO_NUMERO_REGRA_PADRAO,\n"
        "       CC.ACEITE_COBRANCA, CC.CODIGO_EMPRESA_BANCO,\n"
        "       CC.USO_BANCO_COBRANCA, CC.IDENTIFICACAO_EMPRESA_COBRANCA, CC.LINHA_DIGITAVEL_RECIB_PAGADOR,\n"
        "       CC.NOME_BENEFICIARIO, CC.NOSSO_NUMERO_INI, CC.NOSSO_NUMERO_FIM, CC.PREFIXO_BOLETO,\n"
        "       CC.QUANTIDADE_RESTA_MSG, CC.FLAG_MENSAGEM, CC.ID_TIPO_CONTA TIPO_CONTA, NVL(CC.CIP, '000') CIP,\n"
        "       CC.SEQUENCIAL_CONTA_CORRENTE SEQ_CONTA_CORRENTE_DEFAULT, CC.NUMERO_CONTA CONTA_CORRENTE_DEFAULT,\n"
        "       CC.DIGITO DIGITO_CONTA_CORRENTE_DEFAULT,\n"
        // A bank that numbers the slips itself gives the beneficiary code.
        "       @CEDENTE CODIGO_CEDENTE, @DIGITO_CEDENTE DIGITO_CEDENTE,\n"
        "       @PARCELA PARCELA,\n"
        "       CASE WHEN P.DIAS_PROTESTO > 0 THEN TO_CHAR(@VENCIMENTO + P.DIAS_PROTESTO, 'DD/MM/RRRR') END "
        "DATA_PROTESTO,\n"
        "       ROUND(@VALOR * NVL(T.DESCONTO, 0) / 100, 2) VALOR_DESCONTO,\n"
        "       TO_CHAR(@VENCIMENTO, 'DDD') || SUBSTR(TO_CHAR(@VENCIMENTO, 'YYYY'), 4, 1) VENCIMENTO_JULIANO,\n"
        "       VORNA_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE(B.CODIGO_BANCO, @CEDENTE || @DIGITO_CEDENTE)\n"
        "         CODIGO_CEDENTE_FORMATADO\n"
        "  FROM VORNA_FIN.TITULO_RECEBER T\n"
        "  JOIN VORNA_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA\n"
        "  JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = T.CODIGO_CLIENTE\n"
        "  LEFT JOIN VORNA_FIN.CEP CEPC ON CEPC.CEP = @CEP_CLIENTE\n"
        "  LEFT JOIN VORNA_FIN.CIDADE CID ON CID.CODIGO_CIDADE = CEPC.CODIGO_CIDADE\n"
        "  LEFT JOIN VORNA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
        "@JUNCOES"
        "  LEFT JOIN VORNA_FIN.CONTA_CORRENTE CC\n"
        "    ON CC.SEQUENCIAL_CONTA_CORRENTE = NVL(T.SEQUENCIAL_CONTA_CORRENTE, B.SEQUENCIAL_CONTA_CORRENTE)\n"
        "  LEFT JOIN VORNA_FIN.CONTA_CORRENTE CT ON CT.SEQUENCIAL_CONTA_CORRENTE = T.SEQUENCIAL_CONTA_CORRENTE\n"
        "  LEFT JOIN VORNA_FIN.CONTA_CORRENTE CR ON CR.SEQUENCIAL_CONTA_CORRENTE = T.SEQ_CONTA_CORRESPONDENTE\n"
        "  LEFT JOIN VORNA_FIN.BANCO BR ON BR.CODIGO_BANCO = T.BANCO_CORRESPONDENTE\n"
        "  LEFT JOIN VORNA_FIS.EMPRESA EC ON EC.CODIGO_EMPRESA = CC.CODIGO_EMPRESA\n"
        "@JUNCOES_DAYCOVAL"
        "  LEFT JOIN VORNA_FIN.CARTEIRA_COBRANCA P\n"
        "    ON P.SEQUENCIAL_CONTA_CORRENTE = CC.SEQUENCIAL_CONTA_CORRENTE AND P.ID_ESPECIE_COBRANCA = "
        "T.ID_ESPECIE_COBRANCA\n"
        " WHERE T.DATA_BAIXA IS NULL AND E.TIPO = 'CO'\n"
        "/*CRITERIO-00(I)*/\n"
        "   AND T.SEQUENCIAL_TITULO_RECEBER IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = 10)\n"
        "/*CRITERIO-00(F)*/\n"
        "/*CRITERIO-01(I)*/\n"
        "   AND NS.SEQUENCIAL_NOTA_SAIDA IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = 9)\n"
        "/*CRITERIO-01(F)*/");
    // The document number the bank asks for: the sales order's, the exit
    // invoice's or the title's own; the title's when the other is missing.
    sql.replace(QStringLiteral("@NUMERO"),
                QStringLiteral("CASE WHEN B.NUMERO_DOCUMENTO_BOLETO = 'P' AND @PEDIDO IS NOT NULL THEN TO_CHAR(@PEDIDO)\n"
                               "            WHEN B.NUMERO_DOCUMENTO_BOLETO = 'N' AND NS.NOTA_SAIDA IS NOT NULL\n"
                               "            THEN TO_CHAR(NS.NOTA_SAIDA) ELSE T.NUMERO_TITULO END"));
    sql.replace(QStringLiteral("@PEDIDO"),
                QStringLiteral("(SELECT MIN(PX.NUMERO_PEDIDO) FROM VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER RX\n"
                               "              JOIN VORNA_VEN.PEDIDO PX ON PX.SEQUENCIAL_PEDIDO = RX.SEQUENCIAL_PEDIDO\n"
                               "             WHERE RX.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER)"));
    sql.replace(QStringLiteral("@DIGITO_CEDENTE"),
                QStringLiteral("CASE WHEN B.TIPO_NUMERACAO_BOLETO = 'B' THEN B.DIGITO_EMPRESA_BANCO ELSE CC.DIGITO_CEDENTE END"));
    sql.replace(QStringLiteral("@CEDENTE"),
                QStringLiteral("CASE WHEN B.TIPO_NUMERACAO_BOLETO = 'B' THEN B.CODIGO_EMPRESA_BANCO ELSE CC.CODIGO_CEDENTE END"));
    sql.replace(QStringLiteral("@VENCIMENTO"), QStringLiteral("(%1)").arg(QLatin1String(kVencimento)));
    sql.replace(QStringLiteral("@VALOR"), QLatin1String(kValor));
    sql.replace(QStringLiteral("@ABATIMENTO"), TextoAbatimentoTitulo(v.soInstrucoesEnviadas));
    sql.replace(QStringLiteral("@CNPJ_CLIENTE"), QLatin1String(v.cnpjCliente));
    sql.replace(QStringLiteral("@PARCELA"), QLatin1String(v.parcela));
    sql.replace(QStringLiteral("@JUNCOES_DAYCOVAL"), QLatin1String(v.juncoesDaycoval));
    sql.replace(QStringLiteral("@JUNCOES"), QLatin1String(v.juncoes));
    sql.replace(QStringLiteral("@CEP_CLIENTE"), QStringLiteral("CASE WHEN @COBRANCA THEN C.CEP_COBRANCA ELSE C.CEP END"));
    sql.replace(QStringLiteral("@COBRANCA"), QStringLiteral("(%1)").arg(QLatin1String(v.temCobranca)));
    sql.replace(QStringLiteral("@REPRESENTANTE"), QLatin1String(v.representante));
    sql.replace(QStringLiteral("@DAYCOVAL"), QLatin1String(v.daycoval));
    return sql;
}

QVariantMap LinhaAtual(const data::Query& q)
{
    QVariantMap linha;
    for (int i = 0; i < q.FieldCount(); ++i)
        linha.insert(q.Fields(i).FieldName().toUpper(), q.Fields(i).Value());
    return linha;
}

} // namespace

QString TextoAbatimentoTitulo(bool soInstrucoesEnviadas)
{
    // Each numeric complement (blanks dropped, a point or a comma as the
    // decimal mark, empty as nothing), taken off again by an instruction
    // that subtracts.
    return QStringLiteral("NVL((SELECT SUM(CASE WHEN IC.TIPO_MODIFICACAO = 'S' THEN -1 ELSE 1 END *\n"
                          "                       TO_NUMBER(NVL(NULLIF(REPLACE(REPLACE(IT.COMPLEMENTO, ' ', ''), "
                          "',', '.'), ''), '0')))\n"
                          "              FROM VORNA_FIN.INSTRUCAO_TITULO IT\n"
                          "              JOIN VORNA_FIN.INSTRUCAO_COBRANCA IC ON IC.ID_INSTRUCAO_COBRANCA = "
                          "IT.ID_INSTRUCAO_COBRANCA\n"
                          "             WHERE IT.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER\n"
                          "               AND IC.CAMPO_MODIFICACAO = 'A' AND IC.TIPO_COMPLEMENTO = 'N'%1), 0)")
        .arg(soInstrucoesEnviadas ? QLatin1String("\n                AND NOT EXISTS (SELECT 1 FROM VORNA_FIN.INSTRUCAO_BANCO IB\n"
                                                  "                                 WHERE IB.CODIGO_BANCO = T.CODIGO_BANCO\n"
                                                  "                                   AND IB.ID_INSTRUCAO_COBRANCA = "
                                                  "IT.ID_INSTRUCAO_COBRANCA\n"
                                                  "                                   AND IB.NAO_ENVIAR = 1)")
                                  : QLatin1String(""));
}

QString TextoSelecaoBoleto(TextoSelecao texto)
{
    return TextoCompleto(VarianteDe(texto));
}

QList<QVariantMap> SelecionaTitulosBoleto(data::Database& db, TextoSelecao texto, OrigemSelecao origem,
                                          const ValoresSelecao& valores)
{
    data::Query q;
    q.SetDatabase(&db);
    q.SQL().SetText(TextoSelecaoBoleto(texto));
    const QStringList blocos = {QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")};
    core::AtivaBlocosSQL(q, blocos, false);
    const bool porNotas = origem == OrigemSelecao::Notas;
    core::AtivaBlocosSQL(q, {porNotas ? QStringLiteral("CRITERIO-01") : QStringLiteral("CRITERIO-00")}, true);
    q.SQL().Add(porNotas ? QStringLiteral(" ORDER BY NS.NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER ")
                         : QStringLiteral(" ORDER BY T.SEQUENCIAL_TITULO_RECEBER "));
    q.ParamByName(u"OPCAO_VALOR").SetAsInteger(valores.opcaoValor);
    q.ParamByName(u"DATA_BASE").SetAsDateTime(valores.dataBase.startOfDay());
    q.Open();
    QList<QVariantMap> linhas;
    for (; !q.Eof(); q.Next())
        linhas << LinhaAtual(q);
    return linhas;
}

QVariantMap AgenciaBoleto(data::Database& db, const QVariant& contaCorrente, const QVariant& contaCorrespondente)
{
    data::Query q;
    q.SetDatabase(&db);
    q.SQL().SetText(QStringLiteral(
        "SELECT A.CODIGO_AGENCIA, A.DIGITO_AGENCIA, AC.CODIGO_AGENCIA CODIGO_AGENCIA_CORRESPONDENTE,\n"
        "       AC.DIGITO_AGENCIA DIGITO_AGENCIA_CORRESPONDENTE, CR.NUMERO_CONTA NUMERO_CONTA_CORRESPONDENTE,\n"
        "       CR.DIGITO DIGITO_CONTA_CORRESPONDENTE,\n"
        // The agency post of either account, the larger when both have one.
        "       CASE WHEN AC.POSTO_AGENCIA IS NULL OR A.POSTO_AGENCIA >= AC.POSTO_AGENCIA THEN A.POSTO_AGENCIA\n"
        "            ELSE AC.POSTO_AGENCIA END POSTO_AGENCIA\n"
        "  FROM VORNA_FIN.CONTA_CORRENTE CC\n"
        "  JOIN VORNA_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = CC.SEQUENCIAL_AGENCIA\n"
        "  LEFT JOIN VORNA_FIN.CONTA_CORRENTE CR ON CR.SEQUENCIAL_CONTA_CORRENTE = :SEQ_CONTA_CORRESPONDENTE\n"
        "  LEFT JOIN VORNA_FIN.AGENCIA AC ON AC.SEQUENCIAL_AGENCIA = CR.SEQUENCIAL_AGENCIA\n"
        " WHERE CC.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE"));
    q.ParamByName(u"SEQUENCIAL_CONTA_CORRENTE").SetAsFloat(contaCorrente.toDouble());
    data::Param& correspondente = q.ParamByName(u"SEQ_CONTA_CORRESPONDENTE");
    correspondente.SetDataType(data::ftFloat);
    if (contaCorrespondente.isNull())
        correspondente.Clear();
    else
        correspondente.SetAsFloat(contaCorrespondente.toDouble());
    q.Open();
    return q.Eof() ? QVariantMap() : LinhaAtual(q);
}

QVariantMap ParametrosCobranca(data::Database& db, const QVariant& empresa, const QVariant& conta,
                               const QVariant& especie)
{
    data::Query q;
    q.SetDatabase(&db);
    q.SQL().SetText(QStringLiteral(
        "SELECT IMPRIME_BOLETO, QR_CODE_GERAR, QR_CODE_CLIENT_ID, QR_CODE_CLIENT_SECRET, QR_CODE_CAMINHO_CERTIFICADO,\n"
        "       QR_CODE_CAMINHO_ARQ_KEY, QR_CODE_CHAVE_PIX\n"
        "  FROM VORNA_FIN.PARAMETROS_COBRANCA\n"
        " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA AND SEQUENCIAL_CONTA = :sequencial_conta\n"
        "   AND ID_ESPECIE_COBRANCA = :id_especie_cobranca"));
    q.ParamByName(u"CODIGO_EMPRESA").SetAsFloat(empresa.toDouble());
    q.ParamByName(u"sequencial_conta").SetAsFloat(conta.toDouble());
    q.ParamByName(u"id_especie_cobranca").SetAsFloat(especie.toDouble());
    q.Open();
    return q.Eof() ? QVariantMap() : LinhaAtual(q);
}

} // namespace ne::payments::boleto
