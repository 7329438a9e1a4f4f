// Trip monitoring of the load lists: the sales parameters that choose the
// monitoring service of a company and its API rows, the state and the
// service ids kept on load lists, orders, vehicles and drivers, and the
// operator code of an API row.
//
// Demo: company 1 monitors its trips on Trafegus (layout "T"); the API rows
// of Trafegus (541), PathFind (542) and Ravex (543) carry no credentials
// (the integration console fills them at the installation). Load list 7401
// (state 0) carries truck 541 "RQW-2B34", driver 541, an assistant, an order
// delivered to Blumenau (SC) under a CT-e and one to Curitiba (PR), and an
// order for a place abroad ("EX").
#include "server/schema_script.h"

namespace ne::server {
namespace {

// Prepares six schemas for trip monitoring, then fills one demo trip. Six registrars share number
// 950 and add columns to existing tables; the last has 951 because its rows use columns from
// several of those schemas and fail if one is still absent. The new columns have no default and
// accept null, so existing rows stay valid but empty. The demo ties everything together by keys:
// the parameters of company 1 name API rows 541, 542 and 543, load list 7401 names truck 541 and
// employees 541 and 542, and its orders and exit notes point back to 7401.
const SchemaRegistrar kMonitoramentoVen({
    QStringLiteral("VORNA_VEN"),
    950,
    {
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD LAYOUT_INTEGRACAO VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD UTILIZA_MONITORAMENTO_VIAGEM NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD FRETE_PADRAO VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD ID_API_CARGA_PATHFIND NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD ID_API_CARGA_TRAFEGUS NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD CODIGO_PGR_PADRAO VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD CNPJ_EMBARCADOR_TRAFEGUS VARCHAR2(14)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD ID_API_RAVEX NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD ID_EMPRESA_RAVEX VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD ID_EMBARCADOR_RAVEX VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD ID_API_APISUL NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD CNPJ_EMBARCADOR_APISULLOG VARCHAR2(14)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ROMANEIO ADD CODIGO_VEICULO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ROMANEIO ADD CODIGO_ENTREGADOR NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ROMANEIO ADD CODIGO_ENTREGADOR2 NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ROMANEIO ADD SITUACAO VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ROMANEIO ADD KM_FINAL NUMBER(12,2)"),
        // Numbers on the trip form's roads, letters on the delivery-tracking road.
        QStringLiteral("ALTER TABLE VORNA_VEN.ROMANEIO ADD STATUS_MONITORAMENTO VARCHAR2(2)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ROMANEIO ADD ID_VIAGEM_TRAFEGUS VARCHAR2(30)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ROMANEIO ADD ID_VIAGEM_MONITORAMENTO VARCHAR2(30)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ROMANEIO ADD ID_INTEGRACAO_APISUL VARCHAR2(30)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ROMANEIO ADD POLYLINE_ROTEIRIZADOR CLOB"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PEDIDO ADD ROTA_MONITORAMENTO_ID VARCHAR2(30)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PEDIDO ADD ROTA_MONITORAMENTO_POI VARCHAR2(30)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PEDIDO ADD ID_ENTREGA_MONITORAMENTO VARCHAR2(30)"),
    },
    {},
    {},
});

// DOMINIO belongs to the API row, not to the company's parameters, so companies whose parameters
// name the same row share one operator code. In the demo just row 542 gets a value, 'OP1'; the
// inserts of 541 and 543 leave the column out and it stays null. UF and UF_DEST sit on the exit
// note itself, and the demo covers both cases: note 74011 goes from 'SC' to 'SC', note 74012 from
// 'SC' to 'PR'. Notes stored before these columns were added hold null in both, so a reader can't
// assume the states are filled.
const SchemaRegistrar kMonitoramentoMat({
    QStringLiteral("VORNA_MAT"),
    950,
    {
        // For PathFind: the operator code of the login.
        QStringLiteral("ALTER TABLE VORNA_MAT.INTEGRACAO_API ADD DOMINIO VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_SAIDA ADD UF VARCHAR2(2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_SAIDA ADD UF_DEST VARCHAR2(2)"),
    },
    {},
    {},
});

// Number 950 comes after 171, where another script inserts truck 504, so that row has null in all
// three columns. The demo truck 541 is inserted at 951 with UF_PLACA 'SC', the same state load
// list 7401 repeats beside the plate. TIPO_RODADO is text so that a code such as '03' keeps its
// leading zero; a numeric column would give back 3. ID_INTEGRACAO_TRAFEGUS is kept on the vehicle
// rather than on the load list, so one id serves each trip of that truck. The demo insert leaves
// it null, which means truck 541 starts without an id.
const SchemaRegistrar kMonitoramentoFro({
    QStringLiteral("VORNA_FRO"),
    950,
    {
        QStringLiteral("ALTER TABLE VORNA_FRO.EQUIPAMENTO ADD UF_PLACA VARCHAR2(2)"),
        QStringLiteral("ALTER TABLE VORNA_FRO.EQUIPAMENTO ADD TIPO_RODADO VARCHAR2(2)"),
        QStringLiteral("ALTER TABLE VORNA_FRO.EQUIPAMENTO ADD ID_INTEGRACAO_TRAFEGUS VARCHAR2(30)"),
    },
    {},
    {},
});

// The column joins the CT-e side of a trip to the goods side. Traced through the demo: link row
// 7401 holds trip 7401 and CT-e 7401 (number 8801) and now exit note 74011, whose order 74011
// rides on load list 7401. Note 74012 gets no link row there, so the same load list shows a note
// with a CT-e and one without. The ALTER declares no foreign key and no NOT NULL: the database
// accepts a link whose note doesn't exist, and links stored earlier have null here and drop out of
// an inner join on the note.
const SchemaRegistrar kMonitoramentoFis({
    QStringLiteral("VORNA_FIS"),
    950,
    {
        // The outgoing invoice a CT-e of a trip covers.
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_VIAGEM_PEDIDO ADD SEQUENCIAL_NOTA_SAIDA NUMBER(10)"),
    },
    {},
    {},
});

// The id is stored on the employee, so it outlives a single load list and can be reused on the
// next trip of the same person. Load list 7401 reaches two employees, 541 through CODIGO_MOTORISTA
// and 542 through CODIGO_ENTREGADOR, and both rows have this column whatever their role on the
// trip. The demo inserts them without an id, so both start at null. Their CPF isn't on the
// employee row: it is read through ID_ENTIDADE, from entities 5401 and 5402. The text type takes
// ids with letters or leading zeros, up to 30.
const SchemaRegistrar kMonitoramentoRh({
    QStringLiteral("VORNA_RH"),
    950,
    {
        QStringLiteral("ALTER TABLE VORNA_RH.FUNCIONARIO ADD ID_MOTORISTA_TRAFEGUS VARCHAR2(30)"),
    },
    {},
    {},
});

// Coordinates exist at two levels, the client and a delivery place of that client, and the demo
// fills neither. Being VARCHAR2, they are stored as written: the database checks neither range nor
// decimal sign, so code that calculates with them must convert the text and cope with null. CEP
// has room for nine characters, the hyphenated form: '89800-000' is 5 + 1 + 3. Demo order 74013
// points to delivery place 7401, which has no CEP or coordinates, while orders 74011 and 74012
// name no delivery place at all, so readers meet both a missing place and an incomplete one.
const SchemaRegistrar kMonitoramentoFin({
    QStringLiteral("VORNA_FIN"),
    950,
    {
        QStringLiteral("ALTER TABLE VORNA_FIN.CLIENTE ADD REFE_LATITUDE VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CLIENTE ADD REFE_LONGITUDE VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.LOCAL_ENTREGA ADD CEP VARCHAR2(9)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.LOCAL_ENTREGA ADD REFE_LATITUDE VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.LOCAL_ENTREGA ADD REFE_LONGITUDE VARCHAR2(20)"),
    },
    {},
    {},
});

// The demo rows, after every column above exists.
const SchemaRegistrar kMonitoramentoDemo({
    QStringLiteral("VORNA_VEN"),
    951,
    {},
    {},
    {
        QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'T', UTILIZA_MONITORAMENTO_VIAGEM = 1, "
                       "FRETE_PADRAO = 'C', ID_API_CARGA_TRAFEGUS = 541, CODIGO_PGR_PADRAO = '77', "
                       "CNPJ_EMBARCADOR_TRAFEGUS = '11222333000181', ID_API_CARGA_PATHFIND = 542, ID_API_RAVEX = 543, "
                       "ID_EMPRESA_RAVEX = '15', ID_EMBARCADOR_RAVEX = '16' WHERE CODIGO_EMPRESA = 1"),
        QStringLiteral("INSERT INTO VORNA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL) VALUES (541, 'Trafegus', 'https://trafegus.example.invalid')"),
        QStringLiteral("INSERT INTO VORNA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, DOMINIO) VALUES (542, 'PathFind', 'https://pathfind.example.invalid', 'OP1')"),
        QStringLiteral("INSERT INTO VORNA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL) VALUES (543, 'Ravex', 'https://ravex.example.invalid')"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE)
            SELECT 5400 + N, 541, NOME, CAMINHO FROM (
              SELECT 1 N, 'Authenticate' NOME, '/' CAMINHO FROM DUAL UNION ALL
              SELECT 2, 'BuscarVeiculo', '/veiculo/' FROM DUAL UNION ALL
              SELECT 3, 'EnviarVeiculo', '/veiculo' FROM DUAL UNION ALL
              SELECT 4, 'BuscarMotorista', '/motorista/' FROM DUAL UNION ALL
              SELECT 5, 'EnviarMotorista', '/motorista' FROM DUAL UNION ALL
              SELECT 6, 'BuscarAjudante', '/ajudante/' FROM DUAL UNION ALL
              SELECT 7, 'EnviarAjudante', '/ajudante' FROM DUAL UNION ALL
              SELECT 8, 'BuscarTransportador', '/transportador/' FROM DUAL UNION ALL
              SELECT 9, 'EnviarTransportador', '/transportador' FROM DUAL UNION ALL
              SELECT 10, 'InserirViagem', '/viagem' FROM DUAL UNION ALL
              SELECT 11, 'AtualizarViagem', '/viagem/:id_viagem/status' FROM DUAL UNION ALL
              SELECT 12, 'cancelarViagem', '/viagem/:id_viagem/status' FROM DUAL))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE)
            SELECT 5420 + N, 542, NOME, CAMINHO FROM (
              SELECT 1 N, 'Authenticate' NOME, '/login' CAMINHO FROM DUAL UNION ALL
              SELECT 2, 'confirmarCarregamento', '/routes/loading' FROM DUAL UNION ALL
              SELECT 3, 'consultarliberacaoViagem', '/routes/:idRoute/release' FROM DUAL UNION ALL
              SELECT 4, 'liberarViagem', '/routes/:idRoute/release' FROM DUAL UNION ALL
              SELECT 5, 'consultaliberacaoViagem', '/routes/:idRoute/release' FROM DUAL UNION ALL
              SELECT 6, 'reverterliberacaoViagem', '/routes/:idRoute/revert' FROM DUAL))"),
        QStringLiteral("INSERT INTO VORNA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE) VALUES (5441, 543, 'Authenticate', '/token')"),
        QStringLiteral("INSERT INTO VORNA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, NUMERO_PLACA, UF_PLACA, ATIVO_INATIVO, TIPO_RODADO) VALUES (541, 'RQW 2B34', 'SC', 'A', '03')"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, SIMPLES_NACIONAL, CPF_CNPJ) VALUES (5401, 5401, 'JOÃO MOTORISTA', 'F', 1, 0, '12345678909')"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, SIMPLES_NACIONAL, CPF_CNPJ) VALUES (5402, 5402, 'PEDRO AJUDANTE', 'F', 1, 0, '98765432100')"),
        QStringLiteral("INSERT INTO VORNA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE) VALUES (541, 'JOÃO MOTORISTA', 5401)"),
        QStringLiteral("INSERT INTO VORNA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE) VALUES (542, 'PEDRO AJUDANTE', 5402)"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA, PLACA_VEICULO, UF_PLACA, SEQUENCIAL_TRANSPORTADORA,
            CODIGO_EMPRESA, CODIGO_MOTORISTA, CODIGO_VEICULO, CODIGO_ENTREGADOR, SITUACAO, KM_FINAL, POLYLINE_ROTEIRIZADOR)
            VALUES (7401, TRUNC(SYSDATE), 'RQW 2B34', 'SC', 1, 1, 541, 541, 542, 'A', 320, 'abc~d'))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_PEDIDO, SEQUENCIAL_ROMANEIO,
            SITUACAO, ORDEM_CARREGAMENTO, ROTA_MONITORAMENTO_ID, ROTA_MONITORAMENTO_POI)
            VALUES (74011, 1, 7101, TRUNC(SYSDATE), 7401, 'F', 1, '4711', '10'))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_PEDIDO, SEQUENCIAL_ROMANEIO,
            SITUACAO, ORDEM_CARREGAMENTO, ROTA_MONITORAMENTO_ID, ROTA_MONITORAMENTO_POI)
            VALUES (74012, 1, 7101, TRUNC(SYSDATE), 7401, 'F', 2, '4711', '11'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, ESPECIE, CODIGO_CLIENTE,
            SEQUENCIAL_ROMANEIO, SITUACAO, DATA_EMISSAO, SEQUENCIAL_PEDIDO, VALOR_TOTAL, UF, UF_DEST)
            VALUES (74011, 1, 74011, '1', 'NFE', 7101, 7401, 'A', TRUNC(SYSDATE), 74011, 1000.56, 'SC', 'SC'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, ESPECIE, CODIGO_CLIENTE,
            SEQUENCIAL_ROMANEIO, SITUACAO, DATA_EMISSAO, SEQUENCIAL_PEDIDO, VALOR_TOTAL, UF, UF_DEST)
            VALUES (74012, 1, 74012, '1', 'NFE', 7101, 7401, 'A', TRUNC(SYSDATE), 74012, 234, 'SC', 'PR'))"),
        QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = SEQUENCIAL_NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA IN (74011, 74012)"),
        QStringLiteral(R"(INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, SITUACAO, NUMERO_DOCUMENTO, SERIE)
            VALUES (74011, 1, 'A', 74011, '1'))"),
        QStringLiteral(R"(INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, SITUACAO, NUMERO_DOCUMENTO, SERIE)
            VALUES (74012, 1, 'A', 74012, '1'))"),
        QStringLiteral("INSERT INTO VORNA_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, SITUACAO, DATA_EMISSAO, CODIGO_VEICULO) VALUES (7401, 'A', TRUNC(SYSDATE), 541)"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_CTE, SERIE, DATA_EMISSAO, ID_CTE_VIAGEM, SITUACAO, VALOR_TOTAL_SERVICO)
            VALUES (7401, 1, 8801, '1', TRUNC(SYSDATE), 7401, 'A', 150.5))"),
        QStringLiteral("INSERT INTO VORNA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE, SEQUENCIAL_NOTA_SAIDA) VALUES (7401, 7401, 7401, 74011)"),
        // An order for a place abroad: not monitored.
        QStringLiteral("INSERT INTO VORNA_FIN.LOCAL_ENTREGA (ID_LOCAL_ENTREGA, CODIGO_CLIENTE, ENDERECO, NUMERO, CIDADE, UF) VALUES (7401, 7101, 'Av. del Puerto', '9', 'Montevideo', 'EX')"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_PEDIDO, SEQUENCIAL_ROMANEIO,
            SITUACAO, ORDEM_CARREGAMENTO, ID_LOCAL_ENTREGA, ROTA_MONITORAMENTO_ID, ROTA_MONITORAMENTO_POI)
            VALUES (74013, 1, 7101, TRUNC(SYSDATE), 7401, 'F', 0, 7401, '4711', '10'))"),
    },
});

} // namespace
} // namespace ne::server
