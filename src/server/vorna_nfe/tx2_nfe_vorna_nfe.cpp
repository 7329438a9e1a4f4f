// What the TX2 of the company's own NF-e is written from: the note's header
// view (issuer, recipient, totals, transport, responsible technician), its
// invoice and instalments, its foreign-trade data, the returned notes and
// the related documents it refers to, the persons allowed to fetch its XML;
// the lot sequence and the server functions the queries and the roads call
// (technical-note dates, tax-reform switch, trailer plate state, incentive
// map number, carrier rule, emission form). The demo notes 9000501..9000506
// are the notes of issue 71's sends.
#include "server/schema_script.h"
#include "server/stand_in.h"
#include "server/vorna_nfe/forma_emissao_vorna_nfe.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/server_registry.h"

namespace ne::server {
namespace {

using ne::data::ServerCall;

// The note's header as the TX2 reads it: one row per note, the issuer from
// the company, the recipient from the entity the note is addressed to.
const QString kVwNfe2 = QStringLiteral(R"(CREATE VIEW VORNA_NFE.VW_NFE2 AS SELECT
    N.ID_NOTA_FISCAL, E.CGC CNPJ_EMIT, 1 VISUALIZAR, N.CODIGO_EMPRESA, N.CHAVE_ACESSO, N.NUMERO_DOCUMENTO, N.SERIE,
    N.TIPO_DOCUMENTO, NVL(N.FINALIDADE_EMISSAO, 1) FINALIDADE, N.NATUREZA_OPERACAO, N.DATA_EMISSAO, N.DATA_SAIDA_ENTRADA,
    NVL(N.DESTINO_OPERACAO, 1) DESTINO_OPERACAO, NVL(N.CONSUMIDOR_FINAL, 0) CONSUMIDOR_FINAL,
    N.UTILIZA_INTERMEDIADOR, N.ORIGEM, N.CATEGORIA, M.CODIGO MODELO,
    E.RAZAO_SOCIAL RAZAO_SOCIAL_EMIT, E.NOME_FANTASIA FANTASIA_EMIT, E.INSCRICAO_ESTADUAL IE_EMIT,
    E.ENDERECO ENDERECO_EMIT, E.NUMERO NUMERO_EMIT, E.BAIRRO BAIRRO_EMIT, E.CODIGO_MUNICIPIO MUNICIPIO_EMIT,
    E.CIDADE CIDADE_EMIT, E.UF UF_EMIT, E.CEP CEP_EMIT, NVL(E.REGIME_TRIBUTARIO, 3) CRT_EMIT,
    D.NOME NOME_DEST, D.CPF_CNPJ DOCUMENTO_DEST, D.RG_INSCRICAO IE_DEST, NVL(D.INDICADOR_IE, 1) INDICADOR_IE_DEST,
    D.ENDERECO ENDERECO_DEST, D.NUMERO NUMERO_DEST, D.BAIRRO BAIRRO_DEST, D.CODIGO_MUNICIPIO MUNICIPIO_DEST,
    D.CIDADE CIDADE_DEST, D.UF UF_DEST, D.CEP CEP_DEST, D.E_MAIL EMAIL_DEST, PD.CODIGO_BACEN PAIS_DEST,
    PD.DESCRICAO NOME_PAIS_DEST,
    N.BASE_ICMS, N.VALOR_ICMS, N.VALOR_FCP, N.VALOR_ICMS_ST, N.VALOR_FCP_ST, N.VALOR_FCP_ST_RETIDO,
    N.VALOR_PRODUTOS, N.VALOR_FRETE, N.VALOR_SEGURO, N.VALOR_DESCONTO, N.VALOR_II, N.VALOR_IPI,
    N.VALOR_IPI_DEVOLVIDO, N.VALOR_PIS, N.VALOR_COFINS, N.VALOR_OUTRAS_DESPESAS, N.VALOR_TOTAL, N.VALOR_TRIBUTOS,
    NVL(N.MODALIDADE_FRETE, 9) MODALIDADE_FRETE, T.CGC CNPJ_TRANSP, T.RAZAO_SOCIAL NOME_TRANSP,
    T.INSCRICAO_ESTADUAL IE_TRANSP, T.UF UF_TRANSP,
    (SELECT MAX(S.PLACA_VEICULO) FROM VORNA_MAT.NOTA_SAIDA S WHERE S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) PLACA_VEICULO,
    (SELECT MAX(CASE WHEN R.TRANSBORDO_CARGA = 1 AND RM.SEQUENCIAL_ROMANEIO IS NOT NULL
                     THEN NVL(RM.PLACA_CARRETA2, RM.PLACA_CARRETA) ELSE NVL(R.PLACA_CARRETA2, R.PLACA_CARRETA) END)
       FROM VORNA_MAT.NOTA_SAIDA S
       JOIN VORNA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = S.SEQUENCIAL_ROMANEIO
       LEFT JOIN VORNA_VEN.ROMANEIO RM ON RM.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO_MESTRE
      WHERE S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) PLACA_REBOQUE,
    N.INFORMACOES_COMPLEMENTARES, N.OBS_CONT,
    N.UF_GTA, N.SERIE_GTA, N.NUMERO_GTA, E.FONE FONE_EMIT, D.FONE FONE_DEST, N.FORMA_PAGAMENTO,
    P.CNPJ_RESP_TECNICO, P.CONTATO_RESP_TECNICO, P.EMAIL_RESP_TECNICO, P.FONE_RESP_TECNICO
  FROM VORNA_NFE.NOTA_FISCAL N
  LEFT JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA
  LEFT JOIN VORNA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = N.CODIGO_EMPRESA
  LEFT JOIN VORNA_FIS.MODELO_DOCUMENTO_EFD M ON M.ID_MODELO_DOCUMENTO_EFD = N.ID_MODELO_DOCUMENTO_EFD
  LEFT JOIN VORNA_VEN.ENTIDADE D ON D.ID_ENTIDADE = N.ID_ENTIDADE_DEST
  LEFT JOIN VORNA_FIS.PAIS PD ON PD.ID_PAIS = D.ID_PAIS
  LEFT JOIN VORNA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = N.SEQUENCIAL_TRANSPORTADORA)");

// The invoice of the note and its instalments, one row per instalment with
// a value; the invoice columns repeat on each.
const QString kVwFatura2 = QStringLiteral(R"(CREATE VIEW VORNA_NFE.VW_FATURA2 AS SELECT
    D.ID_NOTA_FISCAL, NVL(D.NUMERO_FATURA, TO_CHAR(N.NUMERO_DOCUMENTO)) NFAT, D.NUMERO NDUP,
    D.DATA_VENCIMENTO DVENC, D.VALOR VDUP, N.DATA_EMISSAO,
    (SELECT SUM(X.VALOR) FROM VORNA_NFE.NOTA_FISCAL_DUPLICATA X WHERE X.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL
        AND X.VALOR > 0) VORIG,
    N.VALOR_DESCONTO VDESC
  FROM VORNA_NFE.NOTA_FISCAL_DUPLICATA D
  JOIN VORNA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL
 WHERE D.VALOR > 0)");

// Where an exported note of an order leaves the country; a note typed by
// hand (origin 'A') carries its own boarding place.
const QString kVwComercioExterior2 = QStringLiteral(R"(CREATE VIEW VORNA_NFE.VW_COMERCIO_EXTERIOR2 AS SELECT
    N.ID_NOTA_FISCAL, N.UF_EMBARQUE, N.LOCAL_EMBARQUE, N.LOCAL_DESPACHO
  FROM VORNA_NFE.NOTA_FISCAL N
 WHERE N.UF_EMBARQUE IS NOT NULL AND NVL(N.ORIGEM, ' ') <> 'A')");

// Gives the schema statements in the order they have to run: the note's new columns, the issuer
// parameters' columns, then the other tables' columns and the new tables, and the views at the
// end. The views name columns and a table made here, so moving one up would make it refer to
// something not there yet. Seed and Demo write into what these statements create, and the
// registrar below takes the three lists in that order.
std::vector<QString> Ddl()
{
    std::vector<QString> ddl;
    // Each text is a column name with its type and becomes a statement of its own; the first gives
    // ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD NATUREZA_OPERACAO VARCHAR2(60). SQL refuses a column
    // the table already has, so a name belongs here only if the note lacks it at this point. Rows
    // already in the table get NULL, which the header view turns into a default for some columns:
    // an empty MODALIDADE_FRETE reads as 9, an empty FINALIDADE_EMISSAO as 1.
    for (const char* coluna :
         {"NATUREZA_OPERACAO VARCHAR2(60)", "FINALIDADE_EMISSAO NUMBER(1)", "ID_MODELO_DOCUMENTO_EFD NUMBER(6)",
          "CATEGORIA NUMBER(6)", "DESTINO_OPERACAO NUMBER(1)", "CONSUMIDOR_FINAL NUMBER(1)",
          "UTILIZA_INTERMEDIADOR NUMBER(1)", "MODALIDADE_FRETE NUMBER(1)", "SEQUENCIAL_TRANSPORTADORA NUMBER(8)",
          "BASE_ICMS NUMBER(15,2)", "VALOR_ICMS NUMBER(15,2)", "VALOR_FCP NUMBER(15,2)",
          "VALOR_ICMS_ST NUMBER(15,2)", "VALOR_FCP_ST NUMBER(15,2)", "VALOR_FCP_ST_RETIDO NUMBER(15,2)",
          "VALOR_PRODUTOS NUMBER(15,2)", "VALOR_FRETE NUMBER(15,2)", "VALOR_SEGURO NUMBER(15,2)",
          "VALOR_DESCONTO NUMBER(15,2)", "VALOR_II NUMBER(15,2)", "VALOR_IPI NUMBER(15,2)",
          "VALOR_IPI_DEVOLVIDO NUMBER(15,2)", "VALOR_PIS NUMBER(15,2)", "VALOR_COFINS NUMBER(15,2)",
          "VALOR_OUTRAS_DESPESAS NUMBER(15,2)", "VALOR_TRIBUTOS NUMBER(15,2)",
          "INFORMACOES_COMPLEMENTARES VARCHAR2(2000)", "OBS_CONT VARCHAR2(60)", "UF_GTA VARCHAR2(2)",
          "SERIE_GTA VARCHAR2(3)", "NUMERO_GTA VARCHAR2(12)", "UF_EMBARQUE VARCHAR2(2)",
          "LOCAL_EMBARQUE VARCHAR2(60)", "LOCAL_DESPACHO VARCHAR2(60)", "ID_NOTA_FISCAL_COMPLEMENTADA NUMBER(10)",
          "ID_ENTIDADE_ENTREGA NUMBER(10)", "TIPO_OPERACAO_COMPRA_GOV NUMBER(1)",
          "CONTINGENCIA_DATA DATE", "CONTINGENCIA_JUSTIFICATIVA VARCHAR2(256)"})
        ddl.push_back(QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD ") + QLatin1String(coluna));
    // VW_NFE2 selects the technician's CNPJ, contact, e-mail and phone from this table, so these
    // columns too have to be there before the view is created.
    for (const char* coluna : {"VERSAO_XML VARCHAR2(5)", "ENVIA_HASH_RESP_TECNICO NUMBER(1)",
                               "ID_CSRT_RESP_TECNICO NUMBER(3)", "CNPJ_RESP_TECNICO VARCHAR2(14)",
                               "CONTATO_RESP_TECNICO VARCHAR2(60)", "EMAIL_RESP_TECNICO VARCHAR2(60)",
                               "FONE_RESP_TECNICO VARCHAR2(14)"})
        ddl.push_back(QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD ") + QLatin1String(coluna));
    // The order matters most at the end of this list. FORMA_PAGAMENTO is added before the views
    // because VW_NFE2 selects it. The DROP stands right before kVwNfe2, since a plain CREATE VIEW
    // fails on a name in use; the DROP in turn needs an earlier VW_NFE2 to be there. VW_FATURA2
    // reads NOTA_FISCAL_DUPLICATA, created further up. The link tables are keyed by both of their
    // columns, so a note can name the same returned note, document or authorised person only once.
    ddl.insert(ddl.end(), {
        QStringLiteral("ALTER TABLE VORNA_NFE.ITEM_NOTA ADD CST_ICMS VARCHAR2(3)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.ITEM_NOTA ADD VALOR_TOTAL NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD NAO_ENVIAR_TRANSP_OP_INTERMUN NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD TIPO_PESSOA VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.EMPRESA ADD REGIME_TRIBUTARIO NUMBER(1)"),
        // The cargo carrier registration (RNTC) a vehicle or trailer runs under.
        QStringLiteral("ALTER TABLE VORNA_FRO.EQUIPAMENTO ADD RNTC VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ENTIDADE ADD CODIGO_MUNICIPIO VARCHAR2(7)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ENTIDADE ADD INDICADOR_IE NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ENTIDADE ADD ID_PAIS NUMBER(6)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD TIPO_MOVIMENTACAO_CANCELAMENTO NUMBER(10)"),
        // The transit guides of a cattle purchase's receptions, and the
        // slaughter pen each received lot went to.
        QStringLiteral("ALTER TABLE VORNA_PEC.ORDEM_COMPRA_GADO ADD CODIGO_EMPRESA NUMBER(4)"),
        QStringLiteral("ALTER TABLE VORNA_PEC.PARAMETROS ADD CADASTRAR_GTA_LOTE_ABATE NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_PEC.GTA ADD UF_GTA VARCHAR2(2)"),
        QStringLiteral("ALTER TABLE VORNA_PEC.GTA ADD SERIE_GTA VARCHAR2(3)"),
        QStringLiteral("ALTER TABLE VORNA_PEC.ITEM_RECEBIMENTO_GADO ADD ID_CURRAL_ABATE NUMBER(10)"),
        // The transit guide typed on an exit note of livestock.
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_SAIDA ADD UF_GTA VARCHAR2(2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_SAIDA ADD SERIE_GTA VARCHAR2(3)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_SAIDA ADD NUMERO_GTA VARCHAR2(12)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.CATEGORIA_PEDIDO ADD SUB_OPERACAO VARCHAR2(3)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.ORDEM_VENDA ADD TIPO_ORDEM VARCHAR2(2)"),
        // The container invoices of an export order, each of an invoice of a
        // sales order, with the value the container's coverage is worth.
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.FATURA_CONTAINER (
            ID_FATURA_CONTAINER NUMBER(10) NOT NULL,
            SEQUENCIAL_PEDIDO NUMBER(10) NOT NULL,
            ID_INVOICE NUMBER(10),
            VALOR_COBERTURA NUMBER(15,2),
            PRIMARY KEY (ID_FATURA_CONTAINER)))"),
        // What a company's export notes tell the importer's customs.
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.PARAMETROS_EXPORTACAO (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            INCLUI_VALOR_CONTAINER_XML NUMBER(1),
            INCLUIR_RCDC NUMBER(1),
            PRIMARY KEY (CODIGO_EMPRESA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_NFE.NOTA_FISCAL_DUPLICATA (
            ID_NOTA_FISCAL NUMBER(10) NOT NULL,
            NUMERO NUMBER(3) NOT NULL,
            NUMERO_FATURA VARCHAR2(60),
            DATA_VENCIMENTO DATE,
            VALOR NUMBER(15,2),
            PRIMARY KEY (ID_NOTA_FISCAL, NUMERO)))"),
        // The notes a return gives back.
        QStringLiteral(R"(CREATE TABLE VORNA_NFE.NOTA_FISCAL_DEVOLUCAO (
            ID_NOTA_FISCAL NUMBER(10) NOT NULL,
            ID_NOTA_FISCAL_DEVOLVIDA NUMBER(10) NOT NULL,
            PRIMARY KEY (ID_NOTA_FISCAL, ID_NOTA_FISCAL_DEVOLVIDA)))"),
        // The documents typed on an exit note as related to it.
        QStringLiteral(R"(CREATE TABLE VORNA_NFE.NOTA_FISCAL_DOCUMENTO (
            ID_NOTA_FISCAL NUMBER(10) NOT NULL,
            CHAVE_ACESSO VARCHAR2(44) NOT NULL,
            PRIMARY KEY (ID_NOTA_FISCAL, CHAVE_ACESSO)))"),
        // The entry notes whose goods an exit note exports indirectly.
        QStringLiteral(R"(CREATE TABLE VORNA_NFE.NOTA_FISCAL_EXPORTACAO_INDIRETA (
            ID_NOTA_FISCAL NUMBER(10) NOT NULL,
            ID_NOTA_FISCAL_ENTRADA NUMBER(10) NOT NULL,
            PRIMARY KEY (ID_NOTA_FISCAL, ID_NOTA_FISCAL_ENTRADA)))"),
        // The point-of-sale coupons a return gives back (models 2B, 2D, 59, 65).
        QStringLiteral(R"(CREATE TABLE VORNA_NFE.NOTA_FISCAL_DEVOLUCAO_CUPOM (
            ID_NOTA_FISCAL NUMBER(10) NOT NULL,
            SEQUENCIA NUMBER(4) NOT NULL,
            MODELO VARCHAR2(2),
            SERIE_ECF VARCHAR2(3),
            NUMERO_COO NUMBER(9),
            CHAVE_ACESSO VARCHAR2(44),
            PRIMARY KEY (ID_NOTA_FISCAL, SEQUENCIA)))"),
        // The rural producers' notes an entry note takes in, each of a rural
        // property.
        QStringLiteral(R"(CREATE TABLE VORNA_NFE.NOTA_FISCAL_PRODUTOR (
            ID_NOTA_FISCAL NUMBER(10) NOT NULL,
            SEQUENCIA NUMBER(4) NOT NULL,
            CHAVE_ACESSO VARCHAR2(44),
            CODIGO_UF NUMBER(2),
            DATA_EMISSAO DATE,
            DOCUMENTO_PRODUTOR VARCHAR2(18),
            INSCRICAO_PRODUTOR VARCHAR2(20),
            MODELO NUMBER(2),
            SERIE VARCHAR2(3),
            NUMERO NUMBER(9),
            ID_PROPRIEDADE_RURAL NUMBER(10),
            PRIMARY KEY (ID_NOTA_FISCAL, SEQUENCIA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_NFE.NOTA_FISCAL_AUTORIZA_XML (
            ID_NOTA_FISCAL NUMBER(10) NOT NULL,
            ID_ENTIDADE NUMBER(10) NOT NULL,
            PRIMARY KEY (ID_NOTA_FISCAL, ID_ENTIDADE)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_NFE.SQ_NUMERO_LOTE START WITH 1"),
        // When a technical note comes into force, per environment letter and,
        // where a company was given its own date, per company.
        QStringLiteral(R"(CREATE TABLE VORNA_PDV.VIGENCIA_NOTA_TECNICA (
            CODIGO VARCHAR2(10) NOT NULL,
            VERSAO NUMBER(5,2) NOT NULL,
            AMBIENTE VARCHAR2(1) NOT NULL,
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            DATA_VIGENCIA DATE NOT NULL,
            PRIMARY KEY (CODIGO, VERSAO, AMBIENTE, CODIGO_EMPRESA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PEC.MAPA_INCENTIVO_PRECOCE (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            ID_ACERTO NUMBER(10) NOT NULL,
            NUMERO_MAPA VARCHAR2(20),
            PRIMARY KEY (CODIGO_EMPRESA, ID_ACERTO)))"),
        // How the note is paid: 0 cash, 1 on terms, 2 otherwise.
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD FORMA_PAGAMENTO NUMBER(1)"),
        QStringLiteral("DROP VIEW VORNA_NFE.VW_NFE2"),
        kVwNfe2,
        kVwFatura2,
        kVwComercioExterior2,
    });
    return ddl;
}

// Writes the dates for both environment letters, so eight notes give sixteen rows. Company 0 is
// the general row that DataVigenciaNotaTecnica falls back on when a company has no date of its
// own. The version is kept as text and lands in the statement as a plain number, 1.62, with no
// trip through a floating value. TO_DATE names its format, so the result does not hang on the
// session's date settings.
std::vector<QString> Seed()
{
    std::vector<QString> seed;
    // Dates SEFAZ published; 0 is every company.
    for (const char* ambiente : {"P", "H"})
        for (const auto& [codigo, versao, data] :
             std::initializer_list<std::tuple<const char*, const char*, const char*>>{
                 {"2019.001", "1.62", "2020-04-01"}, {"2020.005", "1.00", "2021-04-05"},
                 {"2020.005", "1.20", "2021-10-01"}, {"2020.006", "1.00", "2021-04-05"},
                 {"2020.006", "1.10", "2021-04-05"}, {"2020.006", "1.20", "2022-06-01"},
                 {"2023.004", "1.11", "2024-04-01"}, {"2025.001", "1.01", "2025-09-01"}})
            seed.push_back(QStringLiteral("INSERT INTO VORNA_PDV.VIGENCIA_NOTA_TECNICA (CODIGO, VERSAO, AMBIENTE, "
                                          "CODIGO_EMPRESA, DATA_VIGENCIA) VALUES ('%1', %2, '%3', 0, "
                                          "TO_DATE('%4', 'YYYY-MM-DD'))")
                               .arg(QLatin1String(codigo), QLatin1String(versao), QLatin1String(ambiente),
                                    QLatin1String(data)));
    return seed;
}

// A demo note of company `empresa`, typed today, with its header values.
struct NotaDemo {
    // InsereNota inserts a row only when this id is free, and updates the row in either case.
    int id;
    // Used by the insert alone: a note that is already there keeps the company it has.
    int empresa;
    // Goes into the access key only, and has to agree with the company: 11222333000181 goes with
    // company 1 and 11222333000262 with company 2.
    const char* cnpjEmitente;
    // The insert stores it as the document number, the update puts it into the access key. For a
    // row already there only the key takes it, so it has to equal the number that row holds, or
    // key and number disagree.
    int numero;
    // 0 for an entry note, as the purchase 9000502, and 1 for an exit note.
    int tipoDocumento;
    // 1 for a normal note, 4 for a return, as 9000503.
    int finalidade;
    // At most 60 characters, the width of the column. It is put between quotes as it stands, so a
    // quote inside it would have to be doubled.
    const char* natureza;
    // 1 within the state, 2 to another state, 3 abroad. The carrier rule at the end acts on 2,
    // which no demo note uses.
    int destino;
    // Has to be an entity inserted before the note is updated, because the update copies the name
    // from it; without that row NOME_DEST would become NULL.
    int entidadeDestino;
    // The sum of the note's items, written both as the products' value and as the note's total.
    // For 9000501 the items give 10 x 25.00 + 5 x 30.00 = 400.00. Nothing checks this, so change
    // it together with the items.
    double produtos;
    // 0 on 9000504 and 9000505, whose items carry CST 041 and 060; on the other notes it equals
    // the products' value.
    double base;
    // 17% of the base: 400.00 gives 68.00 and 30.00 gives 5.10. It is typed, not computed, so a
    // new base needs a new value here.
    double icms;
    // The foreign-trade view leaves out notes of origin 'A', a value the demo notes do not use.
    const char* origem;
};

// The first three notes are the exit notes of load list 9061 the delivery
// demo already typed: they keep their rows and take the NF-e's values.
std::vector<QString> InsereNota(const NotaDemo& n)
{
    // The INSERT makes sure the row exists and the UPDATE then gives it its values, so they cannot
    // change places. DUAL supplies the one row the NOT EXISTS test lets through or drops. Each
    // arg() fills the lowest marker left, wherever it occurs: %1 serves the id twice, %5 the
    // recipient and the name lookup, %9 products and total. The calls therefore have to follow the
    // markers' numbers up to %12, and a text holding a percent sign and a digit would upset the
    // later ones. 'f' with 2 writes 68 as 68.00, with a point in any locale.
    return {
        QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, "
                       "FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, DATA_EMISSAO, DATA_CRIACAO, DATA_SAIDA_ENTRADA) "
                       "SELECT %1, %2, 1, 'D', 1, %3, '1', TRUNC(SYSDATE), SYSDATE, TRUNC(SYSDATE) FROM DUAL "
                       "WHERE NOT EXISTS (SELECT 1 FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = %1)")
            .arg(n.id)
            .arg(n.empresa)
            .arg(n.numero),
        QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET TIPO_DOCUMENTO = %1, FINALIDADE_EMISSAO = %2, "
                       "NATUREZA_OPERACAO = '%3', DESTINO_OPERACAO = %4, CONSUMIDOR_FINAL = 0, ID_ENTIDADE_DEST = %5, "
                       "NOME_DEST = (SELECT NOME FROM VORNA_VEN.ENTIDADE WHERE ID_ENTIDADE = %5), ORIGEM = '%6', "
                       "ID_MODELO_DOCUMENTO_EFD = 55, BASE_ICMS = %7, VALOR_ICMS = %8, VALOR_PRODUTOS = %9, "
                       "VALOR_TOTAL = %9, CHAVE_ACESSO = VORNA.PKG_DEMO.CHAVE_ACESSO(42, 0, '%10', 55, 1, %11) "
                       "WHERE ID_NOTA_FISCAL = %12")
            .arg(n.tipoDocumento)
            .arg(n.finalidade)
            .arg(QLatin1String(n.natureza))
            .arg(n.destino)
            .arg(n.entidadeDestino)
            .arg(QLatin1String(n.origem))
            .arg(n.base, 0, 'f', 2)
            .arg(n.icms, 0, 'f', 2)
            .arg(n.produtos, 0, 'f', 2)
            .arg(QLatin1String(n.cnpjEmitente))
            .arg(n.numero)
            .arg(n.id),
    };
}

// Builds the insert of one item. The total is not a parameter but quantity times unit price, so it
// cannot drift from the two; the sum over a note's items has to match its `produtos`.
QString InsereItem(int idItem, int idNota, const char* codigo, const char* descricao, const char* unidade,
                   double quantidade, double unitario, const char* cst)
{
    // Quantity is written with four decimals, price with six and total with two: 10 and 25.00
    // become 10.0000, 25.000000 and 250.00. The three texts are filled in one call, so none of
    // them is searched for markers while the others go in. The CST stays in quotes because '000'
    // and '041' would lose their leading zeros as numbers.
    return QStringLiteral("INSERT INTO VORNA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, CODIGO_PRODUTO, DESCRICAO, "
                          "UNIDADE_MEDIDA, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CST_ICMS) VALUES (%1, %2, '%3', "
                          "'%4', '%5', %6, %7, %8, '%9')")
        .arg(idItem)
        .arg(idNota)
        .arg(QLatin1String(codigo), QLatin1String(descricao), QLatin1String(unidade))
        .arg(quantidade, 0, 'f', 4)
        .arg(unitario, 0, 'f', 6)
        .arg(quantidade * unitario, 0, 'f', 2)
        .arg(QLatin1String(cst));
}

// Builds the insert of a company ('J') whose id is also its code; the street number and district
// are the same for all. `ie` and `cep` may be nullptr and then become SQL NULL. In the demo
// `indicadorIe` is 1 where a state registration is given and 9 where it is not.
QString InsereEntidade(int id, const char* nome, const char* documento, const char* ie, int indicadorIe,
                       const char* endereco, const char* cidade, const char* municipio, const char* uf,
                       const char* cep, int pais)
{
    // %4 and %10 stand without quotes in the statement because the value brings its own:
    // '88010000' in quotes, or a bare NULL. Quotes written here as well would store the word NULL
    // as text. The foreign buyer 9000512 takes the NULL on both.
    return QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, "
                          "SIMPLES_NACIONAL, CPF_CNPJ, RG_INSCRICAO, INDICADOR_IE, ENDERECO, NUMERO, BAIRRO, CIDADE, "
                          "CODIGO_MUNICIPIO, UF, CEP, ID_PAIS) VALUES (%1, %1, '%2', 'J', 1, 0, '%3', %4, %5, '%6', "
                          "'100', 'CENTRO', '%7', '%8', '%9', %10, %11)")
        .arg(id)
        .arg(QLatin1String(nome), QLatin1String(documento),
             ie ? QStringLiteral("'%1'").arg(QLatin1String(ie)) : QStringLiteral("NULL"))
        .arg(indicadorIe)
        .arg(QLatin1String(endereco), QLatin1String(cidade), QLatin1String(municipio), QLatin1String(uf),
             cep ? QStringLiteral("'%1'").arg(QLatin1String(cep)) : QStringLiteral("NULL"))
        .arg(pais);
}

// Gives the demo data in the order of its dependencies: parameters and issuers, then country,
// entities and carrier, then the notes, and last what hangs on the notes. The entities have to
// precede the notes because the note's update looks up the recipient's name. The card payment's
// demo data starts from note 9000501 and its total, so changing that note changes the card
// transactions too.
std::vector<QString> Demo()
{
    // The first two updates have no WHERE and so reach each company's parameters. The issuers'
    // addresses go through NVL, which fills only the empty fields and leaves an address already
    // given as it is. Country 90051 is what VW_NFE2 joins to get the foreign buyer's code 2496.
    std::vector<QString> demo{
        QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET VERSAO_XML = '4.00', ENVIA_HASH_RESP_TECNICO = 0"),
        QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET NAO_ENVIAR_TRANSP_OP_INTERMUN = 0, TIPO_PESSOA = 'J'"),
        // The issuers' addresses where the demo gave none.
        QStringLiteral("UPDATE VORNA_FIS.EMPRESA SET ENDERECO = NVL(ENDERECO, 'RODOVIA SC 480'), "
                       "NUMERO = NVL(NUMERO, '1500'), BAIRRO = NVL(BAIRRO, 'DISTRITO INDUSTRIAL'), "
                       "CIDADE = NVL(CIDADE, 'BLUMENAU'), CODIGO_MUNICIPIO = NVL(CODIGO_MUNICIPIO, '4202404') "
                       "WHERE CODIGO_EMPRESA = 1"),
        QStringLiteral("UPDATE VORNA_FIS.EMPRESA SET ENDERECO = NVL(ENDERECO, 'AVENIDA FERNANDO MACHADO'), "
                       "NUMERO = NVL(NUMERO, '800'), BAIRRO = NVL(BAIRRO, 'CENTRO'), CIDADE = NVL(CIDADE, 'CHAPECO'), "
                       "CODIGO_MUNICIPIO = NVL(CODIGO_MUNICIPIO, '4204202') WHERE CODIGO_EMPRESA = 2"),
        QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET CNPJ_RESP_TECNICO = '11222333000181', "
                       "CONTATO_RESP_TECNICO = 'SUPORTE SERRA AZUL', EMAIL_RESP_TECNICO = 'ti@serraazul.com.br', "
                       "FONE_RESP_TECNICO = '4733330000', ID_CSRT_RESP_TECNICO = 1 WHERE CODIGO_EMPRESA IN (1, 2)"),
        QStringLiteral("INSERT INTO VORNA_FIS.PAIS (ID_PAIS, CODIGO_PAIS, CODIGO_BACEN, DESCRICAO) "
                       "VALUES (90051, 2496, 2496, 'ESTADOS UNIDOS')"),
        InsereEntidade(9000511, "MERCADO BOA CARNE LTDA", "90005010000102", "255000001", 1, "RUA DAS PALMEIRAS",
                       "FLORIANOPOLIS", "4205407", "SC", "88010000", 1),
        InsereEntidade(9000512, "PRIME MEAT IMPORTS CORP", "US-77410", nullptr, 9, "MAIN STREET", "EXTERIOR",
                       "9999999", "EX", nullptr, 90051),
        InsereEntidade(9000513, "EMBALAGENS PLANALTO LTDA", "90005030000183", "255000002", 1, "RUA XV DE NOVEMBRO",
                       "JOINVILLE", "4209102", "SC", "89201000", 1),
        InsereEntidade(9000514, "TRADING PORTO SUL LTDA", "90005040000119", "255000003", 1, "AVENIDA DO PORTO",
                       "ITAJAI", "4208203", "SC", "88301000", 1),
        InsereEntidade(9000515, "POSTO RODOVIA LTDA", "90005050000154", "255000004", 1, "BR 101 KM 40",
                       "JOINVILLE", "4209102", "SC", "89201000", 1),
        InsereEntidade(9000517, "TRANSPORTES VALE LTDA", "90005070000125", "255000005", 1, "RUA DO PORTO",
                       "BLUMENAU", "4202404", "SC", "89010000", 1),
        QStringLiteral("INSERT INTO VORNA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, CGC, UF, "
                       "ID_ENTIDADE) VALUES (9000501, 'TRANSPORTES VALE LTDA', '90005070000125', 'SC', 9000517)"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                       "VALUES (9000511, 9000511, 'FA', 'compras@boacarne.com.br')"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                       "VALUES (9000512, 9000511, 'FA', 'fiscal@boacarne.com.br')"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                       "VALUES (9000513, 9000511, 'CO', 'vendas@boacarne.com.br')"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                       "VALUES (9000517, 9000517, 'FA', 'cte@transvale.com.br')"),
    };
    // The values follow the order of NotaDemo's fields, with no names to catch a swap; several
    // neighbours are integers, so two exchanged numbers still compile. The notes cover a sale, a
    // purchase from abroad, a return, a shipment for export, a fuel sale and a sale by company 2.
    const NotaDemo notas[] = {
        {9000501, 1, "11222333000181", 8501, 1, 1, "VENDA DE MERCADORIA", 1, 9000511, 400.00, 400.00, 68.00, "F"},
        {9000502, 1, "11222333000181", 8502, 0, 1, "COMPRA PARA INDUSTRIALIZACAO", 3, 9000512, 2000.00, 2000.00,
         340.00, "ES"},
        {9000503, 1, "11222333000181", 8503, 1, 4, "DEVOLUCAO DE COMPRA", 1, 9000513, 100.00, 100.00, 17.00,
         "F"},
        {9000504, 1, "11222333000181", 95004, 1, 1, "REMESSA COM FIM ESPECIFICO DE EXPORTACAO", 1, 9000514,
         20000.00, 0, 0, "F"},
        {9000505, 1, "11222333000181", 95005, 1, 1, "VENDA DE COMBUSTIVEL", 1, 9000515, 1200.00, 0, 0, "F"},
        {9000506, 2, "11222333000262", 95006, 1, 1, "VENDA DE MERCADORIA", 1, 9000511, 30.00, 30.00, 5.10, "F"},
    };
    // InsereNota's vector lives until the inner loop ends, so its strings can be moved out instead
    // of copied. Six notes give twelve statements, each INSERT right before its own UPDATE.
    for (const NotaDemo& n : notas)
        for (QString& sql : InsereNota(n))
            demo.push_back(std::move(sql));
    // These rows refer to the notes just written, so they come after them. The instalments, 200.00
    // + 200.00, meet the 400.00 of note 9000501; VW_FATURA2 shows that sum as VORIG on both rows
    // and, with no invoice number given, the note's document number as NFAT. Note 1 comes from the
    // demo data of the state texts. The related document takes its key from that row through
    // INSERT ... SELECT, which would insert nothing, and raise no error, if note 1 were not there.
    demo.insert(demo.end(), {
        InsereItem(90005011, 9000501, "1001", "CARNE BOVINA CONTRA FILE", "KG", 10, 25.00, "000"),
        InsereItem(90005012, 9000501, "1002", "CARNE BOVINA PICANHA", "KG", 5, 30.00, "000"),
        InsereItem(90005021, 9000502, "2001", "CARNE BOVINA CONGELADA IMPORTADA", "KG", 100, 20.00, "000"),
        InsereItem(90005031, 9000503, "3001", "CAIXA DE PAPELAO", "UN", 2, 50.00, "000"),
        InsereItem(90005041, 9000504, "1001", "CARNE BOVINA CONTRA FILE", "KG", 1000, 20.00, "041"),
        InsereItem(90005051, 9000505, "5001", "OLEO DIESEL S10", "L", 200, 6.00, "060"),
        InsereItem(90005061, 9000506, "1001", "CARNE BOVINA CONTRA FILE", "KG", 3, 10.00, "000"),
        // The card sale in two instalments, the first due today; the fuel
        // sale paid on the issue date (an invoice without instalments).
        QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SEQUENCIAL_TRANSPORTADORA = 9000501, MODALIDADE_FRETE = 0, "
                       "INFORMACOES_COMPLEMENTARES = 'PEDIDO 9000501' || CHR(13) || CHR(10) || 'CARTAO EM DUAS "
                       "PARCELAS', OBS_CONT = 'FILIAL BLUMENAU' WHERE ID_NOTA_FISCAL = 9000501"),
        QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL_DUPLICATA (ID_NOTA_FISCAL, NUMERO, DATA_VENCIMENTO, VALOR) "
                       "VALUES (9000501, 1, TRUNC(SYSDATE), 200.00)"),
        QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL_DUPLICATA (ID_NOTA_FISCAL, NUMERO, DATA_VENCIMENTO, VALOR) "
                       "VALUES (9000501, 2, TRUNC(SYSDATE) + 30, 200.00)"),
        QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL_DUPLICATA (ID_NOTA_FISCAL, NUMERO, DATA_VENCIMENTO, VALOR) "
                       "VALUES (9000505, 1, TRUNC(SYSDATE), 1200.00)"),
        QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL_AUTORIZA_XML (ID_NOTA_FISCAL, ID_ENTIDADE) "
                       "VALUES (9000501, 9000517)"),
        // The return gives back the company's own authorised note 1 (its
        // return invoice 700), also typed as a related document.
        QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SEQUENCIAL_TRANSPORTADORA = 9000501, MODALIDADE_FRETE = 0 "
                       "WHERE ID_NOTA_FISCAL = 9000503"),
        QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL_DEVOLUCAO (ID_NOTA_FISCAL, ID_NOTA_FISCAL_DEVOLVIDA) "
                       "VALUES (9000503, 1)"),
        QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL_DOCUMENTO (ID_NOTA_FISCAL, CHAVE_ACESSO) "
                       "SELECT 9000503, CHAVE_ACESSO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 1"),
        // The goods the trading company exports came in with the authorised
        // entry note 1.
        QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL_EXPORTACAO_INDIRETA (ID_NOTA_FISCAL, ID_NOTA_FISCAL_ENTRADA) "
                       "VALUES (9000504, 1)"),
    });
    return demo;
}

// The lists are built while the program's static objects are set up. Within one source file these
// are set up from top to bottom, so this object has to stay below the three view texts: above
// them, Ddl() would copy strings that do not hold their SQL yet.
const SchemaRegistrar kTx2NfeVornaNfe({QStringLiteral("VORNA_NFE"), 980, Ddl(), Seed(), Demo()});

// Finds the day a technical note comes into force for a company. Arguments are read by position as
// registered below: 0 code, 1 company, 3 version, 4 environment. With '2020.005', company 1,
// version 1.20 and 'H', the general row gives 2021-10-01. Version 1.10 of that note has no row and
// gives the last day of 2999, so a caller asking whether today has reached the date gets a no
// without handling NULL.
QVariant DataVigenciaNotaTecnica(ServerCall& call)
{
    ne::data::Params params;
    params.CreateParam(ne::data::ftString, QStringLiteral("CODIGO")).SetAsString(call.ArgString(0));
    params.CreateParam(ne::data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(call.ArgFloat(1));
    // The version arrives as a floating number, in which 1.62 has no exact form. The query
    // therefore rounds both sides to two decimals, the scale of the column; a plain comparison
    // could miss the row.
    params.CreateParam(ne::data::ftFloat, QStringLiteral("VERSAO")).SetAsFloat(call.ArgFloat(3));
    // Only the first letter counts, in upper case, so 'p' or 'Producao' finds the rows stored
    // under 'P'. An empty text matches no row.
    params.CreateParam(ne::data::ftString, QStringLiteral("AMBIENTE")).SetAsString(call.ArgString(4).left(1).toUpper());
    // The IN list lets through the general row and the company's own. Descending order puts the
    // company's number before 0, so its own date wins when both exist; ascending order would let
    // the general date hide it.
    const std::vector<QVariant> linha = call.Db().SelectRow(
        QStringLiteral("SELECT DATA_VIGENCIA FROM VORNA_PDV.VIGENCIA_NOTA_TECNICA WHERE CODIGO = :CODIGO "
                       "AND ROUND(VERSAO, 2) = ROUND(:VERSAO, 2) AND AMBIENTE = :AMBIENTE "
                       "AND CODIGO_EMPRESA IN (0, :EMPRESA) ORDER BY CODIGO_EMPRESA DESC"),
        params);
    // A note the table does not know is not yet in force.
    return linha.empty() ? QVariant(QDateTime(QDate(2999, 12, 31), QTime(0, 0))) : linha.front();
}

// Registers the routines under the names the SQL calls them by. Functions and procedures run C++
// code on a ServerCall; macros are SQL expressions whose ($1), ($2) places take the call's
// arguments, which suits lookups made for each row of a query.
const PackageRegistrar kTx2NfePackages([](ne::data::ServerRegistry& registry) {
    // The order of this list fixes the indexes DataVigenciaNotaTecnica reads: a parameter added in
    // the middle would shift the version and the environment away from 3 and 4.
    registry.AddFunction(QStringLiteral("VORNA_PDV.DATAVIGENCIANOTATECNICA"), DataVigenciaNotaTecnica,
                         ne::data::ftDateTime,
                         {{QStringLiteral("CODTECNICO"), ne::data::ftString, ne::data::ptInput},
                          {QStringLiteral("EMPRESA"), ne::data::ftFloat, ne::data::ptInput},
                          {QStringLiteral("MODELO_DOCUMENTO"), ne::data::ftString, ne::data::ptInput},
                          {QStringLiteral("VERSAO"), ne::data::ftFloat, ne::data::ptInput},
                          {QStringLiteral("AMBIENTE"), ne::data::ftString, ne::data::ptInput}});
    // The consumption-tax reform's test year began in 2026.
    registry.AddFunction(
        QStringLiteral("VORNA_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO.REFORMA_TRIBUTARIA_ATIVA"),
        [](ServerCall& call) -> QVariant {
            // A NULL date turns into an invalid QDateTime, which the next line tests first and
            // answers with 0.
            const QDateTime data = call.Arg(0).toDateTime();
            // Only the day is compared: 2025-12-31 at 23:59 gives 0 and 2026-01-01 at 00:00 gives
            // 1. The answer is a number, not a bool, so that SQL can compare it with 1.
            return data.isValid() && data.date() >= QDate(2026, 1, 1) ? 1 : 0;
        },
        ne::data::ftFloat, {{QStringLiteral("P_DATA"), ne::data::ftDateTime, ne::data::ptInput}});
    // Per row of a load list: the state of the equipment with that plate.
    registry.AddMacro(QStringLiteral("VORNA_FRO.PKG_EQUIPAMENTO.UF_PLACA"),
                      QStringLiteral("(SELECT MAX(EQ.UF_PLACA) FROM VORNA_FRO.EQUIPAMENTO EQ "
                                     "WHERE EQ.NUMERO_PLACA = ($1))"),
                      ne::data::ftString);
    // $1 is the company, $2 the settlement and $3 has to be 0: another value, or NULL, makes the
    // condition fail and the result NULL. MAX does not choose between maps, as the key allows one
    // per company and settlement; it makes the subquery return one row even when nothing is found.
    registry.AddMacro(QStringLiteral("VORNA_PEC.PKG_ACERTO.NUMERO_MAPA_INCENTIVO_PRECOCE"),
                      QStringLiteral("(SELECT MAX(MI.NUMERO_MAPA) FROM VORNA_PEC.MAPA_INCENTIVO_PRECOCE MI "
                                     "WHERE MI.CODIGO_EMPRESA = ($1) AND MI.ID_ACERTO = ($2) AND 0 = ($3))"),
                      ne::data::ftString);
    // The carrier rule of the installation: an interstate road freight paid
    // by the issuer needs its carrier.
    registry.AddProcedure(
        QStringLiteral("VORNA_NFE.PKG_NOTA_FISCAL.VALIDAREGRATRANSPORTADORA"),
        [](ServerCall& call) {
            // Only the note's id comes in; freight, carrier and destination are read from the
            // stored note. A change to them has to be in the table before this procedure is
            // called, or the old values are judged.
            ne::data::Params params;
            params.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(call.ArgFloat(0));
            const std::vector<QVariant> linha = call.Db().SelectRow(
                QStringLiteral("SELECT MODALIDADE_FRETE, SEQUENCIAL_TRANSPORTADORA, DESTINO_OPERACAO "
                               "FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
                params);
            // The indexes follow the select list: freight mode, carrier, destination. All
            // conditions have to hold, so a note with freight 0, no carrier and destination 2 is
            // refused, while the same note with destination 1, or with a carrier, passes. An id
            // without a row passes as well, since there is nothing to judge. The empty test has to
            // stay first, because the others index into the row. The refusal leaves as an
            // exception carrying the routine's name.
            if (!linha.empty() && linha[0].toInt() == 0 && linha[1].isNull() && linha[2].toInt() == 2)
                throw ne::data::DatabaseError(
                    QStringLiteral("Nota com frete por conta do emitente em operação interestadual sem transportadora."),
                    call.Routine());
        },
        {{QStringLiteral("P_ID_NOTA"), ne::data::ftFloat, ne::data::ptInput}});
    // The handler and its parameter list are registered as a pair: the handler reads its arguments
    // by position, so a change to one has to be matched in the other.
    registry.AddProcedure(QStringLiteral("VORNA_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO"), SetarFormaEmissaoNFe,
                          ParametrosSetarFormaEmissaoNFe());
});

} // namespace
} // namespace ne::server
