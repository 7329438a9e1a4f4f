// What the cargo manifests (MDF-e) are sent from: the manifest's issuer,
// route, vehicles with their owners, totals and the written outcome
// columns; the documents carried and their unloading cities, seals,
// drivers, toll vouchers, CIOT, contracting parties, insurance with its
// endorsements and the freight payments with components and instalments;
// the view the manager builds the TX2 text from, the batch sequence, the
// descriptions of situation, emission form and issuer type, and the
// technical notes' start dates the manifest layout depends on.
//
// Demo (company 1, ids 7900-7999): manifest 8561 of load list 9061 carries
// two NF-e unloaded in Blumenau and a CT-e in Curitiba, with a trailer, a
// toll voucher, an insurance with two endorsements and a payment by PIX;
// manifest 7902, of no load list, loading in Chapecó with one driver, was
// sent and waits in processing.
#include "server/demo_documents.h"
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/server_registry.h"

namespace ne::server {
namespace {

const QString kCnpjEmpresa1 = QStringLiteral("11222333000181");

QString ChaveManifesto(int numero, int idMdfe, int forma = 1)
{
    const QDate hoje = QDate::currentDate();
    const QString primeiras = QStringLiteral("42") + hoje.toString(QStringLiteral("yyMM")) + kCnpjEmpresa1 +
                              QStringLiteral("58") + QStringLiteral("001") +
                              QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0')) + QString::number(forma) +
                              QStringLiteral("%1").arg(idMdfe == numero ? CodigoNumericoChave(numero) : idMdfe, 8,
                                                       10, QLatin1Char('0'));
    return primeiras + QString::number(DigitoChaveAcesso(primeiras));
}

std::vector<QString> Ddl()
{
    std::vector<QString> ddl;
    for (const char* coluna :
         {"TIPO_AMBIENTE NUMBER(1)", "TIPO_EMITENTE NUMBER(1)", "TIPO_TRANSPORTADOR VARCHAR2(3)",
          "MODALIDADE_TRANSPORTE NUMBER(1)", "PROCESSO_EMISSAO NUMBER(1)", "PROCESSO_EMISSAO_VERSAO VARCHAR2(20)",
          "UF_CARREGAMENTO_INICIAL VARCHAR2(2)", "UF_DESCARREGAMENTO_FINAL VARCHAR2(2)",
          "EMITENTE_INSCRICAO_ESTADUAL VARCHAR2(20)", "EMITENTE_RAZAO_SOCIAL VARCHAR2(60)",
          "EMITENTE_NOME_FANTASIA VARCHAR2(60)", "EMITENTE_ENDERECO VARCHAR2(60)",
          "EMITENTE_ENDERECO_NUMERO VARCHAR2(10)", "EMITENTE_COMPLEMENTO VARCHAR2(60)", "EMITENTE_BAIRRO VARCHAR2(60)",
          "EMITENTE_MUNICIPIO_CODIGO NUMBER(7)", "EMITENTE_MUNICIPIO_NOME VARCHAR2(60)", "EMITENTE_CEP VARCHAR2(9)",
          "EMITENTE_UF VARCHAR2(2)", "EMITENTE_UF_CODIGO_IBGE NUMBER(2)", "EMITENTE_FONE VARCHAR2(14)",
          "EMITENTE_EMAIL VARCHAR2(60)", "TOTAL_UNIDADE_MEDIDA_CARGA VARCHAR2(2)",
          "TOTAL_PESO_BRUTO_CARGA NUMBER(15,4)", "INFORMACAO_FISCO VARCHAR2(2000)",
          "INFORMACAO_COMPLEMENTAR VARCHAR2(2000)", "TIPO_CARGA NUMBER(2)", "PRODUTO_PREDOMINANTE VARCHAR2(120)",
          "CEAN VARCHAR2(14)", "ID_CLASSIFICACAO_FISCAL NUMBER(10)", "CEP_INICIAL VARCHAR2(9)",
          "CEP_FINAL VARCHAR2(9)", "RNTRC VARCHAR2(8)", "SEQUENCIAL_CATEGORIA_PEDIDO NUMBER(10)",
          "CONTINGENCIA_DATA DATE", "CONTINGENCIA_JUSTIFICATIVA VARCHAR2(256)", "USUARIO_TRANSMISSAO VARCHAR2(30)",
          "DATA_AUTORIZACAO DATE", "NUMERO_PROTOCOLO VARCHAR2(20)", "USUARIO_CANCELAMENTO VARCHAR2(30)",
          "XML_CANCELAMENTO CLOB", "DATA_CANCELAMENTO DATE", "ARQUIVO_MDFE CLOB", "ARQUIVO_TX2 CLOB",
          "DATA_ENCERRAMENTO DATE", "NUMERO_PROTOCOLO_ENCERRAMENTO VARCHAR2(20)",
          "USUARIO_ENCERRAMENTO VARCHAR2(30)"})
        ddl.push_back(QStringLiteral("ALTER TABLE VORNA_FIS.MDFE ADD ") + QLatin1String(coluna));
    // The traction vehicle (1) and up to three trailers, each with the owner
    // when it is not the issuer's; only the traction vehicle has a wheel type.
    for (int v = 1; v <= 4; ++v) {
        for (const char* coluna :
             {"CODIGO VARCHAR2(10)", "PLACA VARCHAR2(7)", "TARA NUMBER(6)", "CAPACIDADEKG NUMBER(6)",
              "CAPACIDADEM3 NUMBER(3)", "OUTRO_PROPRIETARIO NUMBER(1)", "PROPRIETARIO_TIPO VARCHAR2(1)",
              "PROPRIETARIO_CPF_CNPJ VARCHAR2(14)", "PROPRIETARIO_RNTC VARCHAR2(8)", "PROPRIETARIO_NOME VARCHAR2(60)",
              "PROPRIETARIO_IE VARCHAR2(20)", "PROPRIETARIO_UF VARCHAR2(2)", "TIPO_CARROCERIA VARCHAR2(2)",
              "UF VARCHAR2(2)"})
            ddl.push_back(QStringLiteral("ALTER TABLE VORNA_FIS.MDFE ADD VEICULO%1_%2").arg(v).arg(QLatin1String(coluna)));
    }
    ddl.push_back(QStringLiteral("ALTER TABLE VORNA_FIS.MDFE ADD VEICULO1_TIPO_RODADO VARCHAR2(2)"));
    ddl.insert(ddl.end(), {
        QStringLiteral("CREATE SEQUENCE VORNA_FIS.SQ_MDFE_NUMERO_LOTE START WITH 1"),
        QStringLiteral("CREATE SEQUENCE VORNA_FIS.SQ_MDFE START WITH 8000"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.MDFE_LOCAL_CARREGAMENTO (
            ID_MDFE_LOCAL_CARREGAMENTO NUMBER(10) NOT NULL, ID_MDFE NUMBER(10) NOT NULL,
            MUNICIPIO_CODIGO NUMBER(7), MUNICIPIO_NOME VARCHAR2(100),
            PRIMARY KEY (ID_MDFE_LOCAL_CARREGAMENTO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.MDFE_UF_PERCURSO (
            ID_MDFE_UF_PERCURSO NUMBER(10) NOT NULL, ID_MDFE NUMBER(10) NOT NULL, UF VARCHAR2(2),
            PRIMARY KEY (ID_MDFE_UF_PERCURSO)))"),
        // MODELO_TIPO 1 CT-e, 2 paper CT, 3 NF-e, 4 paper NF.
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.MDFE_DOCUMENTO (
            ID_MDFE_DOCUMENTO NUMBER(10) NOT NULL, ID_MDFE NUMBER(10) NOT NULL, MODELO_TIPO NUMBER(1),
            MUNICIPIO_DESCARREGAMENTO_ID NUMBER(7), CHAVE_ACESSO VARCHAR2(44), ID_CTE NUMBER(10),
            ID_NOTA_FISCAL NUMBER(10), NUMERO_DOCUMENTO NUMBER(10), SERIE VARCHAR2(3), DATA_EMISSAO DATE,
            VALOR_TOTAL_CARGA NUMBER(15,2), EMITENTE_CNPJ VARCHAR2(14), EMITENTE_PIN_SUFRAMA VARCHAR2(9),
            PRIMARY KEY (ID_MDFE_DOCUMENTO)))"),
        QStringLiteral("CREATE INDEX VORNA_FIS.IX_MDFE_DOCUMENTO ON VORNA_FIS.MDFE_DOCUMENTO (ID_MDFE)"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.MDFE_LACRE (
            ID_MDFE_LACRE NUMBER(10) NOT NULL, ID_MDFE NUMBER(10) NOT NULL, LACRE VARCHAR2(20),
            PRIMARY KEY (ID_MDFE_LACRE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.MDFE_MOTORISTA (
            ID_MDFE_MOTORISTA NUMBER(10) NOT NULL, ID_MDFE NUMBER(10) NOT NULL, NOME VARCHAR2(60), CPF VARCHAR2(11),
            PRIMARY KEY (ID_MDFE_MOTORISTA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.MDFE_VALE_PEDAGIO (
            ID_MDFE_VALE_PEDAGIO NUMBER(10) NOT NULL, ID_MDFE NUMBER(10) NOT NULL,
            VALE_PEDAGIO_FORNECEDOR_CNPJ VARCHAR2(14), VALE_PEDAGIO_RESPONSAVEL_CNPJ VARCHAR2(14),
            VALE_PEDAGIO_NUM_COMPROVANTE VARCHAR2(20), VALOR NUMBER(15,2), TIPO VARCHAR2(2),
            COMBINACAO_VEICULAR NUMBER(2), PRIMARY KEY (ID_MDFE_VALE_PEDAGIO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.MDFE_CIOT (
            ID_MDFE_CIOT NUMBER(10) NOT NULL, ID_MDFE NUMBER(10) NOT NULL, REGISTRO_CIOT VARCHAR2(12),
            CNPJ_RESPONSAVEL_CIOT VARCHAR2(14), PRIMARY KEY (ID_MDFE_CIOT)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.MDFE_CONTRATANTE (
            ID_MDFE_CONTRATANTE NUMBER(10) NOT NULL, ID_MDFE NUMBER(10) NOT NULL, CPF_CONTRATANTE VARCHAR2(11),
            CNPJ_CONTRATANTE VARCHAR2(14), NOME_CONTRATANTE VARCHAR2(60), ID_ESTRANGEIRO VARCHAR2(20),
            NUMERO_CONTRATO VARCHAR2(20), VALOR_GLOBAL_CONTRATO NUMBER(15,2), PRIMARY KEY (ID_MDFE_CONTRATANTE)))"),
        // RESPONSAVEL_SEGURO 1 issuer, 2 contracting party; 4 and 5 are the
        // older codes of the same two.
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.MDFE_SEGURO (
            ID_MDFE_SEGURO NUMBER(10) NOT NULL, ID_MDFE NUMBER(10) NOT NULL, RESPONSAVEL_SEGURO NUMBER(1),
            CNPJ_RESPONSAVEL VARCHAR2(14), NOME_SEGURADORA VARCHAR2(30), CNPJ_SEGURADORA VARCHAR2(14),
            NUMERO_APOLICE VARCHAR2(20), PRIMARY KEY (ID_MDFE_SEGURO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.MDFE_SEGURO_AVERBACAO (
            ID_MDFE_SEGURO_AVERBACAO NUMBER(10) NOT NULL, ID_MDFE_SEGURO NUMBER(10) NOT NULL,
            NUMERO_AVERBACAO VARCHAR2(40), PRIMARY KEY (ID_MDFE_SEGURO_AVERBACAO)))"),
        // TIPO_PAGAMENTO 0 at sight, 1 in instalments.
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.MDFE_PAGAMENTO_FRETE (
            ID_MDFE_PAGAMENTO_FRETE NUMBER(10) NOT NULL, ID_MDFE NUMBER(10) NOT NULL,
            ID_RESPONSAVEL_PAGAMENTO NUMBER(10), VALOR_CONTRATO NUMBER(15,2), TRANSPORTE_ALTO_DESEMPENHO NUMBER(1),
            TIPO_PAGAMENTO NUMBER(1), CHAVE_PIX VARCHAR2(60), CODIGO_BANCO VARCHAR2(5), AGENCIA VARCHAR2(10),
            DIGITO_AGENCIA VARCHAR2(2), CNPJ_EPEF VARCHAR2(14), VALOR_ADIANTAMENTO NUMBER(15,2),
            PERMITE_ANTECIPAR_ADIANTAMENTO NUMBER(1), ANTECIPACAO_PARCELA NUMBER(1),
            PRIMARY KEY (ID_MDFE_PAGAMENTO_FRETE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.MDFE_COMPONENTES_PAG_FRETE (
            ID_MDFE_COMPONENTES_PAG_FRETE NUMBER(10) NOT NULL, ID_MDFE_PAGAMENTO_FRETE NUMBER(10) NOT NULL,
            TIPO_COMPONENTE NUMBER(2), VALOR_COMPONENTE NUMBER(15,2), DESCRICAO VARCHAR2(100),
            PRIMARY KEY (ID_MDFE_COMPONENTES_PAG_FRETE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.MDFE_PAGAMENTO_PRAZO (
            ID_MDFE_PAGAMENTO_PRAZO NUMBER(10) NOT NULL, ID_MDFE_PAGAMENTO_FRETE NUMBER(10) NOT NULL,
            DATA_VENCIMENTO DATE, VALOR_CONTRATO NUMBER(15,2), PRIMARY KEY (ID_MDFE_PAGAMENTO_PRAZO)))"),
        // The freight components the layout knows: 01 toll, 02 expenses, 03
        // fuel, 99 others.
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.TIPO_COMPONENTE_FRETE (
            CODIGO NUMBER(2) NOT NULL, DESCRICAO VARCHAR2(60), PRIMARY KEY (CODIGO)))"),
        QStringLiteral("CREATE VIEW VORNA_FIS.V_TIPO_COMPONENTE_FRETE AS SELECT T.CODIGO, T.DESCRICAO FROM "
                       "VORNA_FIS.TIPO_COMPONENTE_FRETE T"),
        QStringLiteral(R"(CREATE VIEW VORNA_FIS.V_MDFE AS SELECT M.*,
            SUBSTR(M.CHAVE_ACESSO, 44, 1) CHAVE_ACESSO_DIGITO
            FROM VORNA_FIS.MDFE M)"),
    });
    return ddl;
}

std::vector<QString> Seed()
{
    std::vector<QString> seed{
        QStringLiteral("INSERT INTO VORNA_FIS.TIPO_COMPONENTE_FRETE (CODIGO, DESCRICAO) VALUES (1, 'VALE PEDÁGIO')"),
        QStringLiteral("INSERT INTO VORNA_FIS.TIPO_COMPONENTE_FRETE (CODIGO, DESCRICAO) VALUES (2, 'IMPOSTOS, TAXAS "
                       "E CONTRIBUIÇÕES')"),
        QStringLiteral("INSERT INTO VORNA_FIS.TIPO_COMPONENTE_FRETE (CODIGO, DESCRICAO) VALUES (3, 'DESPESAS')"),
        QStringLiteral("INSERT INTO VORNA_FIS.TIPO_COMPONENTE_FRETE (CODIGO, DESCRICAO) VALUES (99, 'OUTROS')"),
    };
    // The manifest layout's notes as SEFAZ published them; 0 is every company.
    for (const char* ambiente : {"P", "H"})
        for (const auto& [codigo, versao, data] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
                 {"2021.001", "1.01", "2021-06-01"}, {"2021.002", "1.02", "2022-03-01"}, {"2022.001", "1.00", "2022-11-07"}})
            seed.push_back(QStringLiteral("INSERT INTO VORNA_PDV.VIGENCIA_NOTA_TECNICA (CODIGO, VERSAO, AMBIENTE, "
                                          "CODIGO_EMPRESA, DATA_VIGENCIA) VALUES ('%1', %2, '%3', 0, "
                                          "TO_DATE('%4', 'YYYY-MM-DD'))")
                               .arg(QLatin1String(codigo), QLatin1String(versao), QLatin1String(ambiente),
                                    QLatin1String(data)));
    return seed;
}

// The issuer, route and vehicle every demo manifest of company 1 shares.
QString DadosComuns(int idMdfe)
{
    return QStringLiteral(
               "UPDATE VORNA_FIS.MDFE SET TIPO_AMBIENTE = 2, TIPO_EMITENTE = 2, TIPO_TRANSPORTADOR = 'ETC', "
               "MODALIDADE_TRANSPORTE = 1, PROCESSO_EMISSAO = 0, PROCESSO_EMISSAO_VERSAO = 'VORNA 1.0', "
               "UF_CARREGAMENTO_INICIAL = 'SC', UF_DESCARREGAMENTO_FINAL = 'PR', EMITENTE_CNPJ = '%1', "
               "EMITENTE_INSCRICAO_ESTADUAL = '123456789', EMITENTE_RAZAO_SOCIAL = 'Frigorífico Serra Azul Ltda', "
               "EMITENTE_NOME_FANTASIA = 'Serra Azul', EMITENTE_ENDERECO = 'Rodovia SC 283', "
               "EMITENTE_ENDERECO_NUMERO = 'KM 4', EMITENTE_BAIRRO = 'Distrito Industrial', "
               "EMITENTE_MUNICIPIO_CODIGO = 4204202, EMITENTE_MUNICIPIO_NOME = 'CHAPECÓ', EMITENTE_CEP = '89800-000', "
               "EMITENTE_UF = 'SC', EMITENTE_UF_CODIGO_IBGE = 42, EMITENTE_FONE = '4933211000', "
               "TOTAL_UNIDADE_MEDIDA_CARGA = '01', TOTAL_PESO_BRUTO_CARGA = 12500.5, TIPO_CARGA = 3, "
               "PRODUTO_PREDOMINANTE = 'CARNE BOVINA RESFRIADA', ID_CLASSIFICACAO_FISCAL = 2, "
               "CEP_INICIAL = '89800-000', CEP_FINAL = '80010-000', RNTRC = '4455667', "
               "VEICULO1_CODIGO = 'CV01', VEICULO1_PLACA = 'RQW2B34', VEICULO1_TARA = 9800, "
               "VEICULO1_CAPACIDADEKG = 24000, VEICULO1_CAPACIDADEM3 = 80, VEICULO1_OUTRO_PROPRIETARIO = 0, "
               "VEICULO1_TIPO_RODADO = '03', VEICULO1_TIPO_CARROCERIA = '02', VEICULO1_UF = 'SC' WHERE ID_MDFE = %2")
        .arg(kCnpjEmpresa1)
        .arg(idMdfe);
}

std::vector<QString> Demo()
{
    const QString chave8561 = ChaveManifesto(8561, 9000501);
    const QString chave7902 = ChaveManifesto(7902, 7902);
    return {
        DadosComuns(9000501),
        QStringLiteral("UPDATE VORNA_FIS.MDFE SET CHAVE_ACESSO = '%1', TOTAL_QUANTIDADE_NFE = 2, "
                       "TOTAL_QUANTIDADE_CTE = 1, USUARIO_CRIACAO = 'DEMO', VEICULO2_CODIGO = 'CR07', "
                       "VEICULO2_PLACA = 'MLK4C21', VEICULO2_TARA = 7200, VEICULO2_CAPACIDADEKG = 30000, "
                       "VEICULO2_CAPACIDADEM3 = 90, VEICULO2_OUTRO_PROPRIETARIO = 1, VEICULO2_PROPRIETARIO_TIPO = 'J', "
                       "VEICULO2_PROPRIETARIO_CPF_CNPJ = '79111222000131', VEICULO2_PROPRIETARIO_RNTC = '998877', "
                       "VEICULO2_PROPRIETARIO_NOME = 'REBOQUES OESTE LTDA', VEICULO2_PROPRIETARIO_IE = '254001122', "
                       "VEICULO2_PROPRIETARIO_UF = 'SC', VEICULO2_TIPO_CARROCERIA = '02', VEICULO2_UF = 'SC' "
                       "WHERE ID_MDFE = 9000501")
            .arg(chave8561),
        QStringLiteral("INSERT INTO VORNA_FIS.MDFE_LOCAL_CARREGAMENTO (ID_MDFE_LOCAL_CARREGAMENTO, ID_MDFE, "
                       "MUNICIPIO_CODIGO, MUNICIPIO_NOME) VALUES (7901, 9000501, 4204202, 'CHAPECÓ')"),
        QStringLiteral("INSERT INTO VORNA_FIS.MDFE_UF_PERCURSO (ID_MDFE_UF_PERCURSO, ID_MDFE, UF) "
                       "VALUES (7901, 9000501, 'SC')"),
        QStringLiteral("INSERT INTO VORNA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, "
                       "MUNICIPIO_DESCARREGAMENTO_ID, ID_NOTA_FISCAL, CHAVE_ACESSO) VALUES "
                       "(7901, 9000501, 3, 4202404, 9000501, '%1')")
            .arg(ChaveAcessoDemo(42, QDate::currentDate(), kCnpjEmpresa1, 55, 1, 8501)),
        QStringLiteral("INSERT INTO VORNA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, "
                       "MUNICIPIO_DESCARREGAMENTO_ID, ID_NOTA_FISCAL, CHAVE_ACESSO) VALUES "
                       "(7902, 9000501, 3, 4202404, 9000502, '%1')")
            .arg(ChaveAcessoDemo(42, QDate::currentDate(), kCnpjEmpresa1, 55, 1, 8502)),
        QStringLiteral("INSERT INTO VORNA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, "
                       "MUNICIPIO_DESCARREGAMENTO_ID, CHAVE_ACESSO) VALUES (7903, 9000501, 1, 4106902, '%1')")
            .arg(ChaveAcessoDemo(42, QDate::currentDate(), kCnpjEmpresa1, 57, 1, 8551)),
        QStringLiteral("INSERT INTO VORNA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, NOME, CPF) "
                       "VALUES (7901, 9000501, 'JOÃO CARLOS DA SILVA', '79079079006')"),
        QStringLiteral("INSERT INTO VORNA_FIS.MDFE_VALE_PEDAGIO (ID_MDFE_VALE_PEDAGIO, ID_MDFE, "
                       "VALE_PEDAGIO_FORNECEDOR_CNPJ, VALE_PEDAGIO_RESPONSAVEL_CNPJ, VALE_PEDAGIO_NUM_COMPROVANTE, "
                       "VALOR, TIPO, COMBINACAO_VEICULAR) VALUES (7901, 9000501, '79222333000105', '%1', "
                       "'790000123', 86.4, '01', 6)")
            .arg(kCnpjEmpresa1),
        QStringLiteral("INSERT INTO VORNA_FIS.MDFE_CONTRATANTE (ID_MDFE_CONTRATANTE, ID_MDFE, CNPJ_CONTRATANTE, "
                       "NOME_CONTRATANTE) VALUES (7901, 9000501, '79333444000107', 'ATACADO DEMO CURITIBA')"),
        QStringLiteral("INSERT INTO VORNA_FIS.MDFE_SEGURO (ID_MDFE_SEGURO, ID_MDFE, RESPONSAVEL_SEGURO, "
                       "CNPJ_RESPONSAVEL, NOME_SEGURADORA, CNPJ_SEGURADORA, NUMERO_APOLICE) VALUES "
                       "(7901, 9000501, 4, '%1', 'SEGURADORA PLANALTO', '79444555000182', '79-APOL-2026')")
            .arg(kCnpjEmpresa1),
        QStringLiteral("INSERT INTO VORNA_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, ID_MDFE_SEGURO, "
                       "NUMERO_AVERBACAO) VALUES (7901, 7901, '7900000000000001')"),
        QStringLiteral("INSERT INTO VORNA_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, ID_MDFE_SEGURO, "
                       "NUMERO_AVERBACAO) VALUES (7902, 7901, '7900000000000002')"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, "
                       "CPF_CNPJ) VALUES (7901, 7901, 'TRANSPORTES CHAPECÓ LTDA', 'J', 1, '79555666000166')"),
        QStringLiteral("INSERT INTO VORNA_FIS.MDFE_PAGAMENTO_FRETE (ID_MDFE_PAGAMENTO_FRETE, ID_MDFE, "
                       "ID_RESPONSAVEL_PAGAMENTO, VALOR_CONTRATO, TIPO_PAGAMENTO, CHAVE_PIX, CODIGO_BANCO, AGENCIA, "
                       "DIGITO_AGENCIA) VALUES (7901, 9000501, 7901, 1850, 0, 'financeiro@serraazul.com.br', '1', "
                       "'3456', '7')"),
        QStringLiteral("INSERT INTO VORNA_FIS.MDFE_COMPONENTES_PAG_FRETE (ID_MDFE_COMPONENTES_PAG_FRETE, "
                       "ID_MDFE_PAGAMENTO_FRETE, TIPO_COMPONENTE, VALOR_COMPONENTE, DESCRICAO) VALUES "
                       "(7901, 7901, 1, 86.4, 'PEDÁGIO BR-282')"),
        // Sent before, its answer never read: resolved from the tab.
        QStringLiteral("INSERT INTO VORNA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, MODELO_CODIGO_DOCUMENTO, SERIE, "
                       "NUMERO_MDFE, SITUACAO_MDFE, SITUACAO_FECHAMENTO, FORMA_EMISSAO, SEQUENCIAL_ROMANEIO, "
                       "DATA_EMISSAO, PLACA_VEICULO, TOTAL_VALOR_MERCADORIA_TRANSP, TOTAL_QUANTIDADE_NFE, "
                       "CHAVE_ACESSO, USUARIO_CRIACAO) VALUES (7902, 1, '58', '1', 7902, 'P', 'F', 1, NULL, "
                       "TRUNC(SYSDATE), 'RQW2B34', 900.00, 1, '%1', 'DEMO')")
            .arg(chave7902),
        DadosComuns(7902),
        QStringLiteral("INSERT INTO VORNA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, "
                       "MUNICIPIO_DESCARREGAMENTO_ID, ID_NOTA_FISCAL, CHAVE_ACESSO) VALUES "
                       "(7904, 7902, 3, 4106902, 9000503, '%1')")
            .arg(ChaveAcessoDemo(42, QDate::currentDate(), kCnpjEmpresa1, 55, 1, 8503)),
        // Its loading town and driver, without which SEFAZ refuses a manifest.
        QStringLiteral("INSERT INTO VORNA_FIS.MDFE_LOCAL_CARREGAMENTO (ID_MDFE_LOCAL_CARREGAMENTO, ID_MDFE, "
                       "MUNICIPIO_CODIGO, MUNICIPIO_NOME) VALUES (8001, 7902, 4204202, 'CHAPECÓ')"),
        QStringLiteral("INSERT INTO VORNA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, NOME, CPF) "
                       "VALUES (8001, 7902, 'JOÃO CARLOS DA SILVA', '79079079006')"),
    };
}

const SchemaRegistrar kMdfeVornaFis({QStringLiteral("VORNA_FIS"), 995, Ddl(), Seed(), Demo()});

const PackageRegistrar kMdfePackages([](ne::data::ServerRegistry& registry) {
    registry.AddMacro(QStringLiteral("VORNA_FIS.PKG_MDFE.DESCRICAO_SITUACAO"),
                      QStringLiteral("(CASE ($1) WHEN 'D' THEN 'DIGITAÇÃO' WHEN 'P' THEN 'PROCESSAMENTO' "
                                     "WHEN 'A' THEN 'AUTORIZADO' WHEN 'C' THEN 'CANCELADO' WHEN 'G' THEN 'DENEGADO' "
                                     "WHEN 'E' THEN 'ENCERRADO' ELSE ($1) END)"),
                      ne::data::ftString);
    registry.AddMacro(QStringLiteral("VORNA_FIS.PKG_MDFE.DESCRICAO_FORMA_EMISSAO"),
                      QStringLiteral("(CASE ($1) WHEN 2 THEN 'CONTINGÊNCIA' ELSE 'NORMAL' END)"), ne::data::ftString);
    registry.AddMacro(QStringLiteral("VORNA_FIS.PKG_MDFE.DESCRICAO_TIPO_EMITENTE"),
                      QStringLiteral("(CASE ($1) WHEN 1 THEN 'PRESTADOR DE SERVIÇO DE TRANSPORTE' WHEN 2 THEN "
                                     "'TRANSPORTADOR DE CARGA PRÓPRIA' WHEN 3 THEN 'PRESTADOR DE SERVIÇO DE "
                                     "TRANSPORTE CTE GLOBALIZADO' END)"),
                      ne::data::ftString);
    // The barcode segment of an NF-e printed on security paper (FS-DA):
    // state, emission form, issuer's CNPJ, total with cents, ICMS flags and
    // day of issue, as the DANFE prints it.
    registry.AddMacro(QStringLiteral("VORNA_NFE.CHAVE_ACESSO_CONTINGENCIA"),
                      QStringLiteral("(SELECT SUBSTR(NC.CHAVE_ACESSO, 1, 2) || '5' || "
                                     "SUBSTR(NC.CHAVE_ACESSO, 7, 14) || "
                                     "LPAD(TO_CHAR(ROUND(NVL(NC.VALOR_TOTAL, 0) * 100)), 14, '0') || '22' || "
                                     "TO_CHAR(NC.DATA_EMISSAO, 'DD') FROM VORNA_NFE.NOTA_FISCAL NC "
                                     "WHERE NC.ID_NOTA_FISCAL = ($1))"),
                      ne::data::ftString);
});

} // namespace
} // namespace ne::server
