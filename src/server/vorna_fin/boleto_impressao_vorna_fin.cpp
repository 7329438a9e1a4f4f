// What the slip form reads and calls beyond the slip itself: the nosso-número
// range of an account and the last number of a bank or account, the species
// that issues no slip at invoicing, the accounts printing through the COM
// slip component, the user's choice to view documents instead of printing
// them, the instruction templates of banks and accounts, and the finance
// package's procedure that numbers a title's slip. Demo: Bradesco's slips
// carry an instruction template; invoice 8650's slips go through the
// bank-slip REST service.
// The stand-in procedure counts its calls (tests ask whether a run numbered a
// title) and refuses titles whose number begins with "FALHA", as a server
// whose range is blocked does.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/server_registry.h"
#include "platform/data/types.h"

namespace ne::server {
namespace {

using ne::data::ServerCall;

const SchemaRegistrar kBoletoImpressaoVornaFin({
    QStringLiteral("VORNA_FIN"),
    962,
    {
        QStringLiteral("ALTER TABLE VORNA_FIN.BANCO ADD NUMERO_BOLETO NUMBER(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD NUMERO_BOLETO NUMBER(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD NOSSO_NUMERO_INI NUMBER(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD NOSSO_NUMERO_FIM NUMBER(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD FLAG_MENSAGEM NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD QUANTIDADE_RESTA_MSG NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD UTILIZA_COBREBEMX NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.ESPECIE_COBRANCA ADD NAO_EMITE_BOLETO_FATURAMENTO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_RH.FUNCIONARIO ADD MODO_EMISSAO_DOCUMENTO_EDOC VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PARAMETROS ADD CAMINHO_IMAGENS_COBREBEMX VARCHAR2(260)"),
        // The managers' Documentos: the installation's duplicata layout
        // ("PADRAO" the module's own, a customer routine's name, empty none)
        // and the accounts whose slips go through the bank-slip REST service.
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD IMPRIME_DUPLICATA VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD ID_CONTA_PLUGBOLETO VARCHAR2(60)"),
        // The instruction templates of a bank and of an account that keeps
        // its own, and the species' daily interest percentage.
        QStringLiteral("ALTER TABLE VORNA_FIN.BANCO ADD OBSERVACAO_BOLETO VARCHAR2(2000)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD OBSERVACAO_BOLETO VARCHAR2(2000)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD UTILIZA_OBSERVACAO_BOLETO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD GERAR_OBS_PADRAO_VARIAVEIS NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.ESPECIE_COBRANCA ADD PERCENTUAL_MORA_DIARIA NUMBER(7,4)"),
        // A credit-bureau (Serasa PEFIN) item may carry the slip of its debt.
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.SERASA_PEFIN_ITEM (
            ID_SERASA_PEFIN_ITEM NUMBER(10) NOT NULL,
            SEQUENCIAL_TITULO_RECEBER NUMBER(10),
            BOLETO_IMPRESSO BLOB,
            NOME_ARQUIVO VARCHAR2(260),
            LINHA_DIGITAVEL VARCHAR2(60),
            LINHA_INSTRUCAO_1 VARCHAR2(70),
            LINHA_INSTRUCAO_2 VARCHAR2(70),
            LINHA_INSTRUCAO_3 VARCHAR2(70),
            LINHA_INSTRUCAO_4 VARCHAR2(70),
            LINHA_INSTRUCAO_5 VARCHAR2(70),
            LINHA_INSTRUCAO_6 VARCHAR2(70),
            LINHA_INSTRUCAO_7 VARCHAR2(70),
            LINHA_INSTRUCAO_8 VARCHAR2(70),
            LOCAL_PAGAMENTO VARCHAR2(70),
            PRIMARY KEY (ID_SERASA_PEFIN_ITEM)))"),
        // The bank-slip REST road: the bank's own beneficiary code, a
        // customer's billing city, the layout the service renders for a
        // bank's default account, the species' fine, and the expiry of the
        // account's certificate at the service with its days of warning.
        QStringLiteral("ALTER TABLE VORNA_FIN.BANCO ADD CODIGO_EMPRESA_BANCO VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.BANCO ADD DIGITO_EMPRESA_BANCO VARCHAR2(2)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CLIENTE ADD CIDADE_COBRANCA VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CONTA_CORRENTE ADD TIPO_IMPRESSAO_PLUGBOLETO NUMBER(2)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.ESPECIE_COBRANCA ADD MULTA NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PARAMETROS_COBRANCA ADD CERTIFICADO_BOLETO_DIAS_AVISO NUMBER(4)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PARAMETROS_COBRANCA ADD CERTIFICADO_BOLETO_VENCIMENTO DATE"),
        // The stand-in's record of the numbering procedure's calls.
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.BOLETO_CHAMADA_NOSSO_NUMERO (
            SEQUENCIAL_TITULO_RECEBER NUMBER(10) NOT NULL,
            NUMERO_GERADO VARCHAR2(20)))"),
    },
    {},
    {
        // Exit invoice 8590 billed in three titles, at Bradesco, at Itaú
        // (with PIX) and at Banco do Brasil: the slip form's send from the
        // NF-e tab generates, stores and announces their slips.
        QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                       "CODIGO_CLIENTE, SITUACAO, DATA_EMISSAO, VALOR_TOTAL) "
                       "VALUES (8590, 1, 8590, '1', 501, 'I', TRUNC(SYSDATE), 3703.68)"),
        QStringLiteral("INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
                       "CODIGO_EMPRESA_LOCAL, CODIGO_CLIENTE, NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, "
                       "CODIGO_INDICE, VALOR, VALOR_ABERTO, CODIGO_BANCO, SEQUENCIAL_CONTA_CORRENTE, "
                       "ID_ESPECIE_COBRANCA, DESCONTO, MORA_DIARIA, MULTA) "
                       "SELECT 8590 + C.N, 1, 1, 501, '8590/' || (C.N + 1), TRUNC(SYSDATE), TRUNC(SYSDATE) + 30 * (C.N + 1), "
                       "1, 1234.56, 1234.56, C.BANCO, C.CONTA, 3, 0, 0.33, 2 FROM "
                       "(SELECT 0 N, 237 BANCO, 15 CONTA FROM DUAL UNION ALL SELECT 1, 341, 16 FROM DUAL "
                       "UNION ALL SELECT 2, 1, 11 FROM DUAL) C"),
        QStringLiteral("INSERT INTO VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_PEDIDO, "
                       "SEQUENCIAL_NOTA_SAIDA) SELECT SEQUENCIAL_TITULO_RECEBER, 0, 8590 FROM VORNA_FIN.TITULO_RECEBER "
                       "WHERE SEQUENCIAL_TITULO_RECEBER BETWEEN 8590 AND 8592"),
        // Bradesco's slips tell the invoice and the fine.
        QStringLiteral("UPDATE VORNA_FIN.BANCO SET OBSERVACAO_BOLETO = 'Referente à nota <numero nota>. Após o "
                       "vencimento cobrar multa de R$ <valor multa>. Não receber após 30 dias do vencimento.' "
                       "WHERE CODIGO_BANCO = 237"),
        // Invoice 8650, authorised, billed in two titles at Bradesco through
        // an account registered at the bank-slip REST service: Documentos
        // and the send number, register and fetch their slips there.
        QStringLiteral("INSERT INTO VORNA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, NUMERO_CONTA, "
                       "DIGITO, NOME, CODIGO_CEDENTE, NOSSO_NUMERO_REGRA_PADRAO, IMPRIME_DIGITO_VERIFICADOR, "
                       "ACEITE_COBRANCA, ID_CONTA_PLUGBOLETO, TIPO_REMESSA) "
                       "VALUES (8650, 15, '0086506', '1', 'COBRANCA REST 237', '1234567', 1, 1, 'N', 'demo-8650', 'PG')"),
        QStringLiteral("INSERT INTO VORNA_FIN.CARTEIRA_COBRANCA (SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, "
                       "CARTEIRA_IMPRESSAO, ESPECIE_BOLETO, DIAS_PROTESTO, TIPO_COBRANCA_CARTEIRA) "
                       "VALUES (8650, 3, '09', 'DM', 0, 0)"),
        QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, "
                       "FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, ID_ENTIDADE_DEST, NOME_DEST, "
                       "DATA_EMISSAO, DATA_CRIACAO, VALOR_TOTAL, CHAVE_ACESSO) "
                       "VALUES (8650, 1, 1, 'A', 1, 8650, '1', 1, 501, 'CLIENTE', TRUNC(SYSDATE), SYSDATE, 2469.12, "
                       "VORNA.PKG_DEMO.CHAVE_ACESSO(42, 0, '11222333000181', 55, 1, 8650))"),
        QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                       "CODIGO_CLIENTE, SITUACAO, DATA_EMISSAO, VALOR_TOTAL, ID_NOTA_FISCAL) "
                       "VALUES (8650, 1, 8650, '1', 501, 'I', TRUNC(SYSDATE), 2469.12, 8650)"),
        QStringLiteral("INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
                       "CODIGO_EMPRESA_LOCAL, CODIGO_CLIENTE, NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, "
                       "CODIGO_INDICE, VALOR, VALOR_ABERTO, CODIGO_BANCO, SEQUENCIAL_CONTA_CORRENTE, "
                       "SEQ_CONTA_CORRENTE_DEFAULT, ID_ESPECIE_COBRANCA, DESCONTO, MORA_DIARIA, MULTA) "
                       "SELECT 8650 + C.N, 1, 1, 501, '8650/' || (C.N + 1), TRUNC(SYSDATE), TRUNC(SYSDATE) + 30 * (C.N + 1), "
                       "1, 1234.56, 1234.56, 237, 8650, 8650, 3, 0, 0.33, 2 FROM "
                       "(SELECT 0 N FROM DUAL UNION ALL SELECT 1 FROM DUAL) C"),
        QStringLiteral("INSERT INTO VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_PEDIDO, "
                       "SEQUENCIAL_NOTA_SAIDA) SELECT SEQUENCIAL_TITULO_RECEBER, 0, 8650 FROM VORNA_FIN.TITULO_RECEBER "
                       "WHERE SEQUENCIAL_TITULO_RECEBER BETWEEN 8650 AND 8651"),
    },
});

QVariant Valor(ne::data::Database& db, const QString& sql, const QVariant& chave)
{
    ne::data::Params params;
    params.CreateParam(ne::data::ftFloat, QStringLiteral("CHAVE")).SetAsFloat(chave.toDouble());
    const std::vector<QVariant> linha = db.SelectRow(sql, params);
    return linha.empty() ? QVariant() : linha[0];
}

void Executa(ne::data::Database& db, const QString& sql, const QVariant& chave, const QVariant& valor)
{
    ne::data::Params params;
    params.CreateParam(ne::data::ftFloat, QStringLiteral("CHAVE")).SetAsFloat(chave.toDouble());
    params.CreateParam(ne::data::ftString, QStringLiteral("VALOR")).SetAsString(valor.toString());
    db.ExecSQL(sql, params);
}

// The next number of the bank (mode 'B') or of the numbering account (mode
// 'C': the correspondent's account when the title has a correspondent bank)
// becomes the title's bank number. Banco do Brasil's numbers begin with the
// agreement: six digits of agreement and five of sequence, or seven and ten.
void GeraNossoNumero(ServerCall& call)
{
    ne::data::Database& db = call.Db();
    const QVariant titulo = call.Arg(0);
    const std::vector<QVariant> t = [&] {
        ne::data::Params params;
        params.CreateParam(ne::data::ftFloat, QStringLiteral("TITULO")).SetAsFloat(titulo.toDouble());
        return db.SelectRow(
            QStringLiteral("SELECT T.NUMERO_TITULO, NVL(T.BANCO_CORRESPONDENTE, T.CODIGO_BANCO), "
                           "CASE WHEN T.BANCO_CORRESPONDENTE IS NOT NULL THEN T.SEQ_CONTA_CORRESPONDENTE "
                           "ELSE NVL(T.SEQUENCIAL_CONTA_CORRENTE, B.SEQUENCIAL_CONTA_CORRENTE) END, "
                           "NVL(B.TIPO_NUMERACAO_BOLETO, 'B') "
                           "FROM VORNA_FIN.TITULO_RECEBER T "
                           "LEFT JOIN VORNA_FIN.BANCO B ON B.CODIGO_BANCO = NVL(T.BANCO_CORRESPONDENTE, T.CODIGO_BANCO) "
                           "WHERE T.SEQUENCIAL_TITULO_RECEBER = :TITULO"),
            params);
    }();
    if (t.empty())
        throw ne::data::DatabaseError(QStringLiteral("ORA-20051: Título a receber inexistente!"),
                                      QStringLiteral("VORNA_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO"));
    if (t[0].toString().startsWith(QStringLiteral("FALHA")))
        throw ne::data::DatabaseError(
            QStringLiteral("ORA-20050: Faixa de nosso número bloqueada para o título ") + t[0].toString(),
            QStringLiteral("VORNA_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO"));
    const QVariant banco = t[1];
    const QVariant conta = t[2];
    const bool porConta = t[3].toString() == QStringLiteral("C");
    const qlonglong proximo =
        (porConta ? Valor(db, QStringLiteral("SELECT NVL(NUMERO_BOLETO, 0) FROM VORNA_FIN.CONTA_CORRENTE "
                                             "WHERE SEQUENCIAL_CONTA_CORRENTE = :CHAVE"),
                          conta)
                  : Valor(db, QStringLiteral("SELECT NVL(NUMERO_BOLETO, 0) FROM VORNA_FIN.BANCO "
                                             "WHERE CODIGO_BANCO = :CHAVE"),
                          banco))
            .toLongLong() +
        1;
    if (porConta)
        Executa(db, QStringLiteral("UPDATE VORNA_FIN.CONTA_CORRENTE SET NUMERO_BOLETO = :VALOR "
                                   "WHERE SEQUENCIAL_CONTA_CORRENTE = :CHAVE"),
                conta, proximo);
    else
        Executa(db, QStringLiteral("UPDATE VORNA_FIN.BANCO SET NUMERO_BOLETO = :VALOR WHERE CODIGO_BANCO = :CHAVE"),
                banco, proximo);
    QString numero = QString::number(proximo);
    if (banco.toInt() == 1) {
        const QString convenio = Valor(db, QStringLiteral("SELECT CODIGO_CEDENTE FROM VORNA_FIN.CONTA_CORRENTE "
                                                          "WHERE SEQUENCIAL_CONTA_CORRENTE = :CHAVE"),
                                       conta)
                                     .toString()
                                     .trimmed();
        numero = convenio + numero.rightJustified(convenio.size() >= 7 ? 10 : 5, u'0');
    }
    Executa(db, QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = :VALOR "
                               "WHERE SEQUENCIAL_TITULO_RECEBER = :CHAVE"),
            titulo, numero);
    Executa(db, QStringLiteral("INSERT INTO VORNA_FIN.BOLETO_CHAMADA_NOSSO_NUMERO (SEQUENCIAL_TITULO_RECEBER, "
                               "NUMERO_GERADO) VALUES (:CHAVE, :VALOR)"),
            titulo, numero);
}

const PackageRegistrar kPkgBoletoImpressao([](ne::data::ServerRegistry& registry) {
    registry.AddProcedure(QStringLiteral("VORNA_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO"), GeraNossoNumero,
                          {{QStringLiteral("P_SEQUENCIAL_TITULO_RECEBER"), ne::data::ftFloat, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
