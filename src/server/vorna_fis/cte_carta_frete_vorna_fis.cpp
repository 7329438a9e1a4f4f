// What the freight letters of subcontracted CT-e read and write: the
// letter's values and deductions, the trip order's CIOT and retentions, the
// print log, who may reprint a true copy, the carrier's header setting and
// the server's entry invoice of a letter and the undoing of a CT-e's
// invoicing; and the demo's trip with three
// letters: one under a CIOT, one without, one to the company's own fleet,
// and a 27-item note for the delivery receipt.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/database.h"
#include "platform/data/params.h"

namespace ne::server {
namespace {

// Extends the freight letter tables, fills them with a demo trip and a long invoice, and answers
// the server calls that bill a letter or undo a CT-e's invoicing. The functions returning strings
// only build SQL text; the registrars below take it in their row lists, where order counts: the
// CT-e rows stand before the update that writes their XML and the select that copies their ids.
// The procedures work on those same CT-e, trip order and letter tables through the calling
// connection, and none of them issues a commit.
QString InsereCTe(int id, int subcontratado, double adiantamento)
{
    // QString::arg replaces every occurrence of a marker, so the one id becomes the key, the CT-e
    // number and the number inside the access key. InsereCTe(7751, 7750, 500.00) gives CT-e 7751
    // of subcontractor 7750 with an advance of 500.00. The advance is formatted with two decimals
    // and a point whatever the locale, as an SQL number needs. The trip is fixed at 7750 and
    // FECHADO at 1, so each row starts closed and on that trip.
    return QStringLiteral(
               "INSERT INTO VORNA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_CTE, SERIE, ESPECIE, CHAVE_ACESSO, DATA_EMISSAO, "
               "VALOR_TOTAL_SERVICO, VALOR_TOTAL_CARGA, SITUACAO, FORMA_EMISSAO, TIPO_CTE, TOMADOR_PAPEL, "
               "REMETENTE_ID_ENTIDADE, DESTINATARIO_ID_ENTIDADE, SUBCONTRATADO_ID_ENTIDADE, SUBCONTRATADO_ADIANTAMENTO, "
               "ID_CTE_VIAGEM, FECHADO, VERSAO_MODAL) VALUES (%1, 1, %1, '1', 'CTE', "
               "VORNA.PKG_DEMO.CHAVE_ACESSO(42, 1, '11222333000181', 57, 1, %1), TRUNC(SYSDATE) - 1, 3200.00, "
               "98000.00, 'A', 1, 0, 0, 7601, 7602, %2, %3, 7750, 1, '4.00')")
        .arg(id)
        .arg(subcontratado)
        .arg(adiantamento, 0, 'f', 2);
}

// The processed XML SEFAZ gave the trip's CT-e (homologation), from which
// their DACTE is drawn: the CT-e's own key, number and day.
QString XmlProcessadoDaViagem()
{
    // One statement serves all three rows: the XML literal is interrupted wherever a column is
    // joined in, so each CT-e gets its own key, number and date. The key is used for the Id, the
    // QR code and the protocol, which therefore agree. The remaining values are fixed and repeat
    // what InsereCTe writes, such as 3200.00 for the service and 98000.00 for the cargo; change
    // both together. Inside the XML, 2900.00 and 300.00 add up to the 3200.00, and 12 percent of
    // it is the 384.00 of ICMS. If the rows are not there yet, the update matches nothing and
    // raises no error.
    return QStringLiteral(
        "UPDATE VORNA_FIS.CTE SET ARQUIVO_CTE = "
        "'<cteProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><CTe><infCte versao=\"4.00\" Id=\"CTe' "
        "|| CHAVE_ACESSO || '\"><ide><cUF>42</cUF><CFOP>6353</CFOP><natOp>PRESTACAO DE SERVICO DE TRANSPORTE</natOp>"
        "<mod>57</mod><serie>1</serie><nCT>' || NUMERO_CTE || '</nCT><dhEmi>' || TO_CHAR(DATA_EMISSAO, 'YYYY-MM-DD') || "
        "'T08:30:00-03:00</dhEmi><tpImp>1</tpImp><tpEmis>1</tpEmis><tpAmb>2</tpAmb><tpCTe>0</tpCTe><modal>01</modal>"
        "<tpServ>0</tpServ><xMunIni>CHAPECO</xMunIni><UFIni>SC</UFIni><xMunFim>SAO PAULO</xMunFim><UFFim>SP</UFFim>"
        "<toma3><toma>0</toma></toma3></ide><emit><CNPJ>11222333000181</CNPJ><IE>123456789</IE>"
        "<xNome>Frigorifico Serra Azul Ltda</xNome><enderEmit><xLgr>Rodovia SC 480</xLgr><nro>7750</nro>"
        "<xMun>CHAPECO</xMun><UF>SC</UF></enderEmit></emit><rem><CNPJ>76017601000179</CNPJ>"
        "<xNome>Cooperativa de Carnes Oeste Catarinense</xNome><enderReme><xMun>CHAPECO</xMun><UF>SC</UF></enderReme>"
        "</rem><dest><CNPJ>76027602000102</CNPJ><xNome>Distribuidora Paulista de Alimentos Ltda</xNome><enderDest>"
        "<xMun>SAO PAULO</xMun><UF>SP</UF></enderDest></dest><vPrest><vTPrest>3200.00</vTPrest><vRec>3200.00</vRec>"
        "<Comp><xNome>FRETE PESO</xNome><vComp>2900.00</vComp></Comp><Comp><xNome>PEDAGIO</xNome><vComp>300.00</vComp>"
        "</Comp></vPrest><imp><ICMS><ICMS00><CST>00</CST><vBC>3200.00</vBC><pICMS>12.00</pICMS><vICMS>384.00</vICMS>"
        "</ICMS00></ICMS></imp><infCTeNorm><infCarga><vCarga>98000.00</vCarga><proPred>CARNE BOVINA RESFRIADA</proPred>"
        "<infQ><cUnid>01</cUnid><tpMed>PESO BRUTO</tpMed><qCarga>24500.0000</qCarga></infQ></infCarga><infModal "
        "versaoModal=\"4.00\"><rodo><RNTRC>77507750</RNTRC></rodo></infModal></infCTeNorm></infCte><infCTeSupl>"
        "<qrCodCTe>https://dfe-portal.svrs.rs.gov.br/cte/qrCode?chCTe=' || CHAVE_ACESSO || '&amp;tpAmb=2</qrCodCTe>"
        "</infCTeSupl></CTe><protCTe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chCTe>' || CHAVE_ACESSO || '</chCTe>"
        "<dhRecbto>' || TO_CHAR(DATA_EMISSAO, 'YYYY-MM-DD') || 'T08:31:00-03:00</dhRecbto><nProt>34226000000' || "
        "NUMERO_CTE || '</nProt><cStat>100</cStat><xMotivo>Autorizado o uso do CT-e</xMotivo></infProt></protCTe>"
        "</cteProc>' WHERE ID_CTE IN (7750, 7751, 7752)");
}

// Most of the statements alter tables that are created elsewhere, in three schemas, so those
// tables must exist before this runs. The three letters differ on purpose-bearing columns: 7750
// has a CIOT, insurance, toll, retentions and a percentage tolerance; 7751 has no CIOT, only a
// toll and 40.00 of other discounts; 7752 has none of these, and its subcontractor's CNPJ is the
// issuer's own. A column left out of an insert stays null, as does the INSS of 7750, so readers of
// these rows must cope with nulls. No print is logged here, so this demo data leaves all three
// letters unprinted.
const SchemaRegistrar kCartaFrete({
    QStringLiteral("VORNA_FIS"),
    1000,
    {
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_CARTA_FRETE ADD TOTAL_SUBCONTRATACAO NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_CARTA_FRETE ADD VALOR_SUBCONTRATACAO NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_CARTA_FRETE ADD QUANTIDADE_ENTREGUE NUMBER(15,3)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_CARTA_FRETE ADD PERCENTUAL_TOLERANCIA NUMBER(7,4)"),
        // 'P' percentage of the weight, 'V' value.
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_CARTA_FRETE ADD TIPO_TOLERANCIA VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_CARTA_FRETE ADD OUTROS_DESCONTOS NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD SUBCONTRATADO_ADIANTAMENTO NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_VIAGEM_PEDIDO ADD REGISTRO_CIOT VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_VIAGEM_PEDIDO ADD CARTA_FRETE_SEGURO_VALOR NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_VIAGEM_PEDIDO ADD CARTA_FRETE_PEDAGIO_VALOR NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_VIAGEM_PEDIDO ADD VALOR_INSS_SUBCONTRATADO NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_VIAGEM_PEDIDO ADD VALOR_SEST_SENAT_SUBCONTRATADO NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_VIAGEM_PEDIDO ADD VALOR_IRRF_SUBCONTRATADO NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_FRO.EQUIPAMENTO ADD DESCRICAO VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_FRO.EQUIPAMENTO ADD CIDADE_PLACA VARCHAR2(60)"),
        // The carrier prints its letters without the issuer's header.
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD SEQUENCIAL_TRANSPORTADORA NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD RETIRAR_CABECALHO_CARTA_FRETE NUMBER(1)"),
        // One row per print of a letter; a letter with one is printed.
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CTE_CARTA_FRETE_EMISSAO (
            ID_CTE_CARTA_FRETE_EMISSAO NUMBER(10) NOT NULL,
            ID_CTE_CARTA_FRETE NUMBER(10) NOT NULL,
            USUARIO VARCHAR2(30),
            DATA DATE,
            PRIMARY KEY (ID_CTE_CARTA_FRETE_EMISSAO)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_FIS.SQ_CTE_CARTA_FRETE_EMISSAO START WITH 1000"),
        // The users who may reprint a letter as a true copy.
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.PARAMETROS_USUARIO_2VIA (
            USUARIO VARCHAR2(30) NOT NULL,
            PRIMARY KEY (USUARIO)))"),
    },
    {},
    {
        // The subcontracted carrier, and the company's own fleet registered
        // as a carrier under the company's CNPJ.
        QStringLiteral(R"(INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, CPF_CNPJ,
            ENDERECO, NUMERO, CIDADE, UF, FONE, RG_INSCRICAO)
            VALUES (7750, 7750, 'Transportes Vale do Uruguai Ltda', 'J', 1, '77.507.750/0001-89', 'Rua Nereu Ramos', '77',
            'Chapecó', 'SC', '4933217750', '257750750'))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, CPF_CNPJ, UF)
            VALUES (7751, 7751, 'Frota Própria Serra Azul', 'J', 1, '11.222.333/0001-81', 'SC'))"),
        QStringLiteral("INSERT INTO VORNA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE) "
                       "VALUES (7751, 'Frota Própria Serra Azul', '11.222.333/0001-81', 'SC', 7751)"),
        QStringLiteral(R"(INSERT INTO VORNA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, NUMERO_PLACA, ATIVO_INATIVO, DESCRICAO,
            CIDADE_PLACA, UF_PLACA) VALUES (7750, 'RXU7E50', 'A', 'CAVALO MECANICO SCANIA R450 6X2 TRUCADO AZUL', 'Chapecó', 'SC'))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, SITUACAO, DATA_EMISSAO, CODIGO_VEICULO, SUBCONTRATACAO)
            VALUES (7750, 'A', TRUNC(SYSDATE) - 1, 7750, 1))"),
        // Three authorised CT-e of the trip, numbers 7750 to 7752 of series 1;
        // the last one's subcontractor is the own fleet.
        InsereCTe(7750, 7750, 1000.00),
        InsereCTe(7751, 7750, 500.00),
        InsereCTe(7752, 7751, 0),
        XmlProcessadoDaViagem(),
        // What each CT-e was issued with: the cargo's nature and the address
        // it was issued from, as its processed XML says.
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CTE_DADOS_EMISSAO (ID_CTE_DADOS, PRODUTO_PREDOMINANTE, EMITENTE_LOGRADOURO,
            EMITENTE_NUMERO, EMITENTE_BAIRRO, EMITENTE_CIDADE, EMITENTE_UF, EMITENTE_CEP)
            SELECT C.ID_CTE, 'CARNE BOVINA RESFRIADA', 'Rodovia SC 480', '7750', 'Distrito Industrial', 'Chapecó', 'SC',
            '89809000' FROM VORNA_FIS.CTE C WHERE C.ID_CTE IN (7750, 7751, 7752))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE, REGISTRO_CIOT,
            CARTA_FRETE_SEGURO_VALOR, CARTA_FRETE_PEDAGIO_VALOR, VALOR_INSS_SUBCONTRATADO, VALOR_SEST_SENAT_SUBCONTRATADO,
            VALOR_IRRF_SUBCONTRATADO) VALUES (7750, 7750, 7750, '775077507280', 50.00, 150.00, NULL, 30.00, 20.00))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE,
            CARTA_FRETE_PEDAGIO_VALOR) VALUES (7751, 7750, 7751, 80.00))"),
        QStringLiteral("INSERT INTO VORNA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE) VALUES (7752, 7750, 7752)"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CTE_CARTA_FRETE (SEQUENCIAL_CARTA_FRETE, ID_CTE, DATA_EMISSAO, VALOR,
            TOTAL_SUBCONTRATACAO, VALOR_SUBCONTRATACAO, QUANTIDADE_ENTREGUE, PERCENTUAL_TOLERANCIA, TIPO_TOLERANCIA)
            VALUES (7750, 7750, TRUNC(SYSDATE) - 1, 3000.00, 3000.00, 3000.00, 24500, 0.25, 'P'))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CTE_CARTA_FRETE (SEQUENCIAL_CARTA_FRETE, ID_CTE, DATA_EMISSAO, VALOR,
            TOTAL_SUBCONTRATACAO, VALOR_SUBCONTRATACAO, OUTROS_DESCONTOS) VALUES (7751, 7751, TRUNC(SYSDATE) - 1, 1500.00,
            1500.00, 1500.00, 40.00))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CTE_CARTA_FRETE (SEQUENCIAL_CARTA_FRETE, ID_CTE, DATA_EMISSAO, VALOR,
            TOTAL_SUBCONTRATACAO, VALOR_SUBCONTRATACAO) VALUES (7752, 7752, TRUNC(SYSDATE) - 1, 900.00, 900.00, 900.00))"),
        QStringLiteral("INSERT INTO VORNA_FIS.CTE_MOTORISTA (ID_CTE_MOTORISTA, ID_CTE, NOME, CPF) "
                       "VALUES (7750, 7750, 'ADEMIR JOSE KOWALSKI', '77507750728')"),
        QStringLiteral("INSERT INTO VORNA_FIS.CTE_MOTORISTA (ID_CTE_MOTORISTA, ID_CTE, NOME, CPF) "
                       "VALUES (7751, 7751, 'ADEMIR JOSE KOWALSKI', '77507750728')"),
        // The trip was refuelled twice on the way.
        QStringLiteral("INSERT INTO VORNA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC) "
                       "VALUES (7750, 'Posto Trevo do Oeste Ltda', '77.517.751/0001-04')"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CTE_VIAGEM_ABASTECIMENTO (ID_CTE_VIAGEM_ABASTECIMENTO, NUMERO_ORDEM,
            DATA_ABASTECIMENTO, QUANTIDADE, VALOR, ID_CTE_VIAGEM, CODIGO_FORNECEDOR)
            VALUES (7750, 1, TRUNC(SYSDATE) - 1, 410, 2460.00, 7750, 7750))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.CTE_VIAGEM_ABASTECIMENTO (ID_CTE_VIAGEM_ABASTECIMENTO, NUMERO_ORDEM,
            DATA_ABASTECIMENTO, QUANTIDADE, VALOR, ID_CTE_VIAGEM, CODIGO_FORNECEDOR)
            VALUES (7751, 2, TRUNC(SYSDATE), 180, 1080.00, 7750, 7750))"),
    },
});

// The delivery receipt's demo: NF-e 7780 of 27 items, authorised, to a
// butcher's shop.
std::vector<QString> NotaDe27Itens()
{
    // Returns the statements in dependency order: customer, electronic invoice, outgoing invoice,
    // then the items, which carry the ids of both invoices. Every number in an item follows from
    // its position: item 1 is row 778001, product '7781', sold in KG at 11 with quantity 20 and 1
    // volume; item 3 is row 778003 in CX at 13 with quantity 60 and 3 volumes. Each third item is
    // a box, so 9 of the 27 are CX and 18 are KG. The ids must stay clear of other demo rows,
    // since they are written out and not taken from a sequence.
    std::vector<QString> demo = {
        QStringLiteral("INSERT INTO VORNA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, UF) "
                       "VALUES (7780, 'Casa de Carnes Trevo Ltda', '77.807.780/0001-00', 'SC')"),
        QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, FORMA_EMISSAO, "
                       "NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, NOME_DEST, DATA_EMISSAO, DATA_CRIACAO) VALUES "
                       "(7780, 1, 1, 'A', 1, 7780, '1', 1, 'Casa de Carnes Trevo Ltda', TRUNC(SYSDATE), SYSDATE)"),
        QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                       "CODIGO_CLIENTE, SITUACAO, ID_NOTA_FISCAL) VALUES (7780, 1, 7780, '1', 7780, 'A', 7780)"),
    };
    // Cuts sold by the kilo, boxes by the unit.
    for (int i = 1; i <= 27; ++i)
        demo.push_back(QStringLiteral("INSERT INTO VORNA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, SEQUENCIAL_NOTA_SAIDA, "
                                      "CODIGO_PRODUTO, DESCRICAO, UNIDADE_MEDIDA, VALOR_UNITARIO, QUANTIDADE, "
                                      "QUANTIDADE_VOLUMES) VALUES (%1, 7780, 7780, '%2', 'CORTE BOVINO %3', '%4', %5, %6, %7)")
                           .arg(778000 + i)
                           .arg(7780 + i)
                           .arg(i)
                           .arg(i % 3 == 0 ? QStringLiteral("CX") : QStringLiteral("KG"))
                           .arg(10 + i)
                           .arg(20 * i)
                           .arg(i));
    // Invoiced into two titles, and the company collects on delivery: the
    // receipt lists the titles and ends with the payment receipt.
    for (const int parcela : {1, 2}) {
        // Instalment 1 becomes title 7800, numbered '7780/1' and due in 28 days; instalment 2
        // becomes 7801, '7780/2', due in 56. The open value equals the full value, so both titles
        // start unpaid.
        demo.push_back(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
                                      "CODIGO_CLIENTE, NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, VALOR, VALOR_ABERTO) "
                                      "VALUES (%1, 1, 7780, '7780/%2', TRUNC(SYSDATE), TRUNC(SYSDATE) + %3, 4200.00, 4200.00)")
                           .arg(7799 + parcela)
                           .arg(parcela)
                           .arg(28 * parcela));
        // Ties the title to outgoing invoice 7780, using the same 7799 + parcela as the insert
        // above; if the two expressions differ, the receipt cannot reach its titles from the
        // invoice. The order number is 0, as this invoice comes from no order.
        demo.push_back(QStringLiteral("INSERT INTO VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                                      "SEQUENCIAL_PEDIDO, SEQUENCIAL_NOTA_SAIDA) VALUES (%1, 0, 7780)")
                           .arg(7799 + parcela));
    }
    // The column set here is added by kComprovante's own ALTER TABLE, so that statement has to run
    // before these rows. The update touches company 1 only and changes nothing if that company has
    // no parameter row.
    demo.push_back(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET IMPRIME_RECIBO_PGTO_ENTREGA = 1 WHERE CODIGO_EMPRESA = 1"));
    return demo;
}

// 1: the delivery receipt ends with the payment receipt the customer signs.
const SchemaRegistrar kComprovante({QStringLiteral("VORNA_MAT"),
                                    1000,
                                    {QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD IMPRIME_RECIBO_PGTO_ENTREGA NUMBER(1)")},
                                    {},
                                    NotaDe27Itens()});

// The server's entry invoice of each freight letter of a CT-e: the
// subcontractor bills the letter's total. It makes one per call; the caller
// knows whether the letter has one already.
const PackageRegistrar kPkgCartaFrete([](ne::data::ServerRegistry& registry) {
    // The argument is the CT-e's id, not the letter's. The procedure returns nothing, so a caller
    // that needs the new invoice has to look it up by SEQUENCIAL_CARTA_FRETE.
    registry.AddProcedure(
        QStringLiteral("VORNA_FIS.PKG_CTE.GERAR_NOTA_ENTRADA_CARTA_FRETE"),
        [](ne::data::ServerCall& call) {
            ne::data::Params params;
            params.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(call.ArgFloat(0));
            // An insert fed by a select: each letter row of the CT-e yields one invoice, with its
            // key drawn from the sequence. Company and number come from the CT-e, issue date and
            // total from the letter, and the entry date is the server's current day. For CT-e 7750
            // that is an invoice numbered 7750, series 'CF', of 3000.00, pointing back to letter
            // 7750. A CT-e without a letter inserts no row and raises no error.
            call.Db().ExecSQL(
                QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
                               "NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, SITUACAO, "
                               "SEQUENCIAL_CARTA_FRETE) "
                               "SELECT VORNA_MAT.SQ_NOTA_ENTRADA.NEXTVAL, C.CODIGO_EMPRESA, C.SUBCONTRATADO_ID_ENTIDADE, "
                               "C.NUMERO_CTE, 'CF', 'CF', CF.DATA_EMISSAO, TRUNC(SYSDATE), CF.TOTAL_SUBCONTRATACAO, 'A', "
                               "CF.SEQUENCIAL_CARTA_FRETE FROM VORNA_FIS.CTE_CARTA_FRETE CF "
                               "JOIN VORNA_FIS.CTE C ON C.ID_CTE = CF.ID_CTE WHERE CF.ID_CTE = :ID"),
                params);
        },
        {{QStringLiteral("P_ID_CTE"), ne::data::ftFloat, ne::data::ptInput}});
    // Undoing a CT-e's invoicing takes it off its trip (the load list's, or
    // the one named) and opens it again for typing; the caller commits.
    const auto desfatura = [](ne::data::ServerCall& call, bool daViagem) {
        // Argument 1 is the CT-e and argument 0 the trip, in the order `argumentos` declares. This
        // set holds only the CT-e's id and serves both the delete by CT-e alone and the final
        // update.
        ne::data::Params cte;
        cte.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(call.ArgFloat(1));
        // With a named trip, only that trip's order row goes and the CT-e stays on any other trip.
        // This statement needs a second name, :VIAGEM, so it gets a parameter set of its own and
        // `cte` keeps just the one the other statements use.
        if (daViagem) {
            ne::data::Params viagem;
            viagem.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(call.ArgFloat(1));
            viagem.CreateParam(ne::data::ftFloat, QStringLiteral("VIAGEM")).SetAsFloat(call.ArgFloat(0));
            call.Db().ExecSQL(QStringLiteral("DELETE FROM VORNA_FIS.CTE_VIAGEM_PEDIDO WHERE ID_CTE = :ID "
                                             "AND ID_CTE_VIAGEM = :VIAGEM"),
                              viagem);
        } else {
            // Without a named trip, the CT-e's rows go from whichever trips hold them, and the
            // trip argument is not read.
            call.Db().ExecSQL(QStringLiteral("DELETE FROM VORNA_FIS.CTE_VIAGEM_PEDIDO WHERE ID_CTE = :ID"), cte);
        }
        // Runs for both variants, whether or not the delete found a row. FECHADO goes from 1, the
        // value InsereCTe gives the demo rows, back to 0.
        call.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET FECHADO = 0 WHERE ID_CTE = :ID"), cte);
    };
    // Both procedures share this list, and its order is what the positions 0 and 1 in `desfatura`
    // rely on. Swapping the entries would make a trip's id be taken for a CT-e's.
    const std::vector<ne::data::ArgSpec> argumentos{{QStringLiteral("P_ID_CTE_VIAGEM"), ne::data::ftFloat, ne::data::ptInput},
                                                    {QStringLiteral("P_ID_CTE"), ne::data::ftFloat, ne::data::ptInput}};
    // `desfatura` is captured by copy because it is local to this registration function, while the
    // registered callback is called after the function has returned. The flag true limits the
    // removal to the trip in the first argument.
    registry.AddProcedure(QStringLiteral("VORNA_FIS.PKG_CTE.DESFATURAR_CTE"),
                          [desfatura](ne::data::ServerCall& call) { desfatura(call, true); }, argumentos);
    // Same signature as the procedure above, so callers still pass a trip, but false makes the
    // removal go by the CT-e alone.
    registry.AddProcedure(QStringLiteral("VORNA_FIS.PKG_CTE.DESFATURAR_CTE_ROMANEIO"),
                          [desfatura](ne::data::ServerCall& call) { desfatura(call, false); }, argumentos);
});

} // namespace
} // namespace ne::server
