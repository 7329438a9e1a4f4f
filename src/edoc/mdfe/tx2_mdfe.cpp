/*
 * Builds the TX2 text of one manifest from its database rows and answers the questions a send or a
 * cancellation asks first: batch number, CSRT code, technical notes in force, manifests that hold
 * a document. The SQL texts are constants joined at start-up from the helper functions and from
 * pieces defined above them, so a piece must stay above the constants that use it. Their column
 * aliases are the TX2 field names. montarTX2MDFe drives the build: it reads the notes and the hash
 * data, writes the header record, then turns each query into records in a fixed order, and last
 * stores a copy of the text.
 */
#include "edoc/mdfe/tx2_mdfe.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "edoc/csrt_edoc.h"
#include "edoc/retornos_sefaz.h"
#include "edoc/tx2.h"
#include "platform/data/database.h"
#include "platform/data/params.h"

#include <map>
#include <stdexcept>

namespace ne::edoc::mdfe {
namespace {

data::Database& Banco()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("MDF-e"));
}

// The queries test the notes as `:NT_... = 1`, so each flag is bound as 1 or 0. The whole set goes
// to queries that name only some of the parameters; callers that pass no notes get the defaults of
// NotasTecnicasMDFe.
data::Params ParametrosMDFe(double idMdfe, const NotasTecnicasMDFe& notas = {})
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID_MDFE")).SetAsFloat(idMdfe);
    params.CreateParam(data::ftInteger, QStringLiteral("NT_2021_001")).SetAsInteger(notas.NT_2021_001 ? 1 : 0);
    params.CreateParam(data::ftInteger, QStringLiteral("NT_2021_002")).SetAsInteger(notas.NT_2021_002 ? 1 : 0);
    params.CreateParam(data::ftInteger, QStringLiteral("NT_2022_001")).SetAsInteger(notas.NT_2022_001 ? 1 : 0);
    return params;
}

// Wraps an SQL expression, not a value: FM drops the padding and the mask fixes two decimals with
// a point, so 0.5 gives "0.50" and 1234.5 gives "1234.50". Null stays null, and an amount wider
// than the mask comes back as # signs.
QString Dinheiro(const QString& expressao)
{
    return QStringLiteral("TO_CHAR(%1, 'FM99999999990.00')").arg(expressao);
}

// The zone of this session's clock, for an issuer whose state has none.
QString FusoDaSessao()
{
    // The sign is taken from the seconds and the digits from their absolute value, so that the
    // hours and the minutes do not each carry a minus. An offset of -12600 seconds gives 210
    // minutes, hence 3 and 30, written "-03:30".
    const int segundos = QDateTime::currentDateTime().offsetFromUtc();
    const int minutos = std::abs(segundos) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(QChar(segundos < 0 ? u'-' : u'+'))
        .arg(minutos / 60, 2, 10, QLatin1Char('0'))
        .arg(minutos % 60, 2, 10, QLatin1Char('0'));
}

// The header record, one row per manifest. The join with PARAMETROS is an inner one, so a company
// without that row yields no header and montarTX2MDFe refuses the manifest. Document counts of
// zero become null, while a zero or null gross weight becomes 0.0001 and is written "0.0001". The
// 'MDFe' prefix of id_3 is what montarTX2MDFe skips to recover the key, and dhEmi_14 ends in the
// offset bound as :FUSO. :HASHCSRT is used only when the company's parameter asks for the hash.
const QString kPrincipal = QStringLiteral(R"(SELECT '3.00' AS "versao_2",
    'MDFe' || V.CHAVE_ACESSO AS "id_3",
    LPAD(TO_CHAR(V.EMITENTE_UF_CODIGO_IBGE), 2, '0') AS "cUF_5",
    TO_CHAR(V.TIPO_AMBIENTE) AS "tpAmb_6",
    TO_CHAR(V.TIPO_EMITENTE) AS "tpEmit_7",
    CASE V.TIPO_TRANSPORTADOR WHEN 'ETC' THEN '1' WHEN 'TAC' THEN '2' WHEN 'CTC' THEN '3' END AS "tpTransp_20",
    LPAD(V.MODELO_CODIGO_DOCUMENTO, 2, '0') AS "mod_8",
    V.SERIE AS "serie_9",
    TO_CHAR(V.NUMERO_MDFE) AS "nMDF_10",
    SUBSTR(V.CHAVE_ACESSO, 36, 8) AS "cMDF_11",
    V.CHAVE_ACESSO_DIGITO AS "cDV_12",
    TO_CHAR(V.MODALIDADE_TRANSPORTE) AS "modal_13",
    TO_CHAR(V.DATA_EMISSAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(V.DATA_EMISSAO, 'HH24:MI:SS') || :FUSO AS "dhEmi_14",
    TO_CHAR(V.FORMA_EMISSAO) AS "tpEmis_15",
    TO_CHAR(V.PROCESSO_EMISSAO) AS "procEmi_16",
    V.PROCESSO_EMISSAO_VERSAO AS "verProc_17",
    V.UF_CARREGAMENTO_INICIAL AS "UFIni_18",
    V.UF_DESCARREGAMENTO_FINAL AS "UFFim_19",
    V.EMITENTE_CNPJ AS "CNPJ_26",
    V.EMITENTE_INSCRICAO_ESTADUAL AS "IE_27",
    V.EMITENTE_RAZAO_SOCIAL AS "xNome_28",
    V.EMITENTE_NOME_FANTASIA AS "xFant_29",
    V.EMITENTE_ENDERECO AS "xLgr_31",
    V.EMITENTE_ENDERECO_NUMERO AS "nro_32",
    V.EMITENTE_COMPLEMENTO AS "xCpl_33",
    V.EMITENTE_BAIRRO AS "xBairro_34",
    LPAD(TO_CHAR(V.EMITENTE_MUNICIPIO_CODIGO), 7, '0') AS "cMun_35",
    V.EMITENTE_MUNICIPIO_NOME AS "xMun_36",
    VORNA.SO_NUMERO(V.EMITENTE_CEP) AS "CEP_37",
    V.EMITENTE_UF AS "UF_38",
    V.EMITENTE_FONE AS "fone_39",
    V.EMITENTE_EMAIL AS "email_40",
    '3.00' AS "versaoModal_42",
    CASE WHEN NVL(V.TOTAL_QUANTIDADE_CTE, 0) <> 0 THEN TO_CHAR(V.TOTAL_QUANTIDADE_CTE) END AS "qCTe_69",
    CASE WHEN NVL(V.TOTAL_QUANTIDADE_CT, 0) <> 0 THEN TO_CHAR(V.TOTAL_QUANTIDADE_CT) END AS "qCT_70",
    CASE WHEN NVL(V.TOTAL_QUANTIDADE_NFE, 0) <> 0 THEN TO_CHAR(V.TOTAL_QUANTIDADE_NFE) END AS "qNFe_71",
    CASE WHEN NVL(V.TOTAL_QUANTIDADE_NF, 0) <> 0 THEN TO_CHAR(V.TOTAL_QUANTIDADE_NF) END AS "qNF_72",
    TO_CHAR(V.TOTAL_VALOR_MERCADORIA_TRANSP, 'FM999999990.00') AS "vCarga_73",
    V.TOTAL_UNIDADE_MEDIDA_CARGA AS "cUnid_74",
    TO_CHAR(CASE WHEN NVL(V.TOTAL_PESO_BRUTO_CARGA, 0) = 0 THEN 0.0001 ELSE V.TOTAL_PESO_BRUTO_CARGA END,
            'FM99999999990.0000') AS "qCarga_75",
    V.INFORMACAO_FISCO AS "infAdFisco_79",
    V.INFORMACAO_COMPLEMENTAR AS "infCpl_80",
    LPAD(TO_CHAR(V.TIPO_CARGA), 2, '0') AS "tpCarga_200",
    V.PRODUTO_PREDOMINANTE AS "xProd_201",
    V.CEAN AS "cEAN_202",
    VORNA.SO_NUMERO(CF.CODIGO_NCM) AS "NCM_203",
    VORNA.SO_NUMERO(V.CEP_INICIAL) AS "CEP_204",
    VORNA.SO_NUMERO(V.CEP_FINAL) AS "CEP_207",
    P.CNPJ_RESP_TECNICO AS "CNPJ_179",
    P.CONTATO_RESP_TECNICO AS "XCONTATO_180",
    P.EMAIL_RESP_TECNICO AS "EMAIL_181",
    P.FONE_RESP_TECNICO AS "FONE_182",
    CASE WHEN NVL(P.ENVIA_HASH_RESP_TECNICO, 0) = 1 THEN TO_CHAR(P.ID_CSRT_RESP_TECNICO) END AS "idCSRT_183",
    CASE WHEN NVL(P.ENVIA_HASH_RESP_TECNICO, 0) = 1 THEN :HASHCSRT END AS "hashCSRT_184",
    V.ID_MDFE
FROM VORNA_FIS.V_MDFE V
LEFT JOIN VORNA_FIS.CLASSIFICACAO_FISCAL CF ON CF.ID_CLASSIFICACAO_FISCAL = V.ID_CLASSIFICACAO_FISCAL
JOIN VORNA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = V.CODIGO_EMPRESA
WHERE V.ID_MDFE = :ID_MDFE)");

// DISTINCT gives one record per municipality however many loading places share it. It compares the
// full select list, so the same code stored with two spellings of the name still gives two
// records.
const QString kCarregamento = QStringLiteral(R"(SELECT DISTINCT LPAD(TO_CHAR(L.MUNICIPIO_CODIGO), 7, '0') AS "cMunCarrega_21",
    SUBSTR(L.MUNICIPIO_NOME, 1, 60) AS "xMunCarrega_22", L.ID_MDFE
FROM VORNA_FIS.MDFE_LOCAL_CARREGAMENTO L WHERE L.ID_MDFE = :ID_MDFE ORDER BY 1, 2)");

// Ordered by row id, so the states go out in the sequence in which their rows were numbered.
const QString kPercurso = QStringLiteral(R"(SELECT U.UF AS "UFPer_24", U.ID_MDFE_UF_PERCURSO
FROM VORNA_FIS.MDFE_UF_PERCURSO U WHERE U.ID_MDFE = :ID_MDFE ORDER BY U.ID_MDFE_UF_PERCURSO)");

// One row per unloading city, taken from the documents themselves. The bare CODIGO_CIDADE must
// stay the last column: montarTX2MDFe reads it from the end of the row to find that city's
// documents. MAX is there only because the name is not in the GROUP BY.
const QString kDescarga = QStringLiteral(R"(SELECT TO_CHAR(C.CODIGO_CIDADE) AS "cMunDescarga_46",
    MAX(C.NOME) AS "xMunDescarga_47", C.CODIGO_CIDADE
FROM VORNA_FIS.MDFE_DOCUMENTO D JOIN VORNA_FIN.CIDADE C ON C.CODIGO_CIDADE = D.MUNICIPIO_DESCARREGAMENTO_ID
WHERE D.ID_MDFE = :ID_MDFE GROUP BY C.CODIGO_CIDADE ORDER BY C.CODIGO_CIDADE)");

// The documents of one kind, each with its unloading municipality before
// the key: read once per manifest and written under their municipality.
const QString kDocumentosDaDescarga = QStringLiteral(
    ", C.CODIGO_CIDADE AS MUNICIPIO_DESCARGA, D.ID_MDFE_DOCUMENTO FROM VORNA_FIS.MDFE_DOCUMENTO D "
    "JOIN VORNA_FIN.CIDADE C ON C.CODIGO_CIDADE = D.MUNICIPIO_DESCARREGAMENTO_ID%1 "
    "WHERE D.ID_MDFE = :ID_MDFE AND D.MODELO_TIPO = :MODELO_TIPO ORDER BY C.CODIGO_CIDADE, D.ID_MDFE_DOCUMENTO");

// The key of the linked CT-e wins over the one kept on the manifest's document; the left join
// keeps documents with no linked CT-e, which then use their own key. The %1 of the shared tail is
// the place for this extra join.
const QString kInfCTe = QStringLiteral(R"(SELECT NVL(CT.CHAVE_ACESSO, D.CHAVE_ACESSO) AS "chCTe_49")") +
                        kDocumentosDaDescarga.arg(QStringLiteral(" LEFT JOIN VORNA_FIS.CTE CT ON CT.ID_CTE = D.ID_CTE"));
// This kind has no record of its own to link to, so all its fields come from the document row and
// the tail's %1 is filled with nothing.
const QString kInfCT = QStringLiteral(R"(SELECT TO_CHAR(D.NUMERO_DOCUMENTO) AS "nCT_52", D.SERIE AS "serie_53",
    TO_CHAR(D.DATA_EMISSAO, 'YYYY-MM-DD') AS "dEmi_55", )") +
                       Dinheiro(QStringLiteral("D.VALOR_TOTAL_CARGA")) + QStringLiteral(R"( AS "vCarga_56")") +
                       kDocumentosDaDescarga.arg(QString());
// As with the CT-e, the linked invoice's key comes first and the document's own key second.
// SegCodBarra_59 is filled only for an invoice whose FORMA_EMISSAO is 5; for other forms, or with
// no linked invoice, it is null.
const QString kInfNFe =
    QStringLiteral(R"(SELECT NVL(N.CHAVE_ACESSO, D.CHAVE_ACESSO) AS "chNFe_58",
    CASE WHEN N.FORMA_EMISSAO = 5 THEN VORNA_NFE.CHAVE_ACESSO_CONTINGENCIA(N.ID_NOTA_FISCAL) END AS "SegCodBarra_59")") +
    kDocumentosDaDescarga.arg(QStringLiteral(" LEFT JOIN VORNA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL"));
const QString kInfNF = QStringLiteral(R"(SELECT D.EMITENTE_CNPJ AS "CNPJ_61", C.UF AS "UF_62",
    TO_CHAR(D.NUMERO_DOCUMENTO) AS "nNF_63", D.SERIE AS "serie_64", TO_CHAR(D.DATA_EMISSAO, 'YYYY-MM-DD') AS "dEmi_65", )") +
                       Dinheiro(QStringLiteral("D.VALOR_TOTAL_CARGA")) +
                       QStringLiteral(R"( AS "vNF_66", D.EMITENTE_PIN_SUFRAMA AS "PIN_67")") +
                       kDocumentosDaDescarga.arg(QString());

const QString kLacres = QStringLiteral(R"(SELECT L.LACRE AS "nLacre_77", L.ID_MDFE_LACRE
FROM VORNA_FIS.MDFE_LACRE L WHERE L.ID_MDFE = :ID_MDFE ORDER BY L.ID_MDFE_LACRE)");

// A vehicle's owner fields, written only when the vehicle is not the
// issuer's: `campos` names CPF, CNPJ, RNTRC, name, IE, state and type.
QString Proprietario(int veiculo, const QStringList& campos)
{
    // The column prefix of the slot: 2 gives "V.VEICULO2_", to which the column names are
    // appended. The query that uses the result must therefore call V_MDFE by the alias V.
    const QString v = QStringLiteral("V.VEICULO%1_").arg(veiculo);
    const QString outro = QStringLiteral("NVL(%1OUTRO_PROPRIETARIO, 0) <> 0").arg(v);
    // All nine values go in one arg call, which substitutes in a single pass, so %2 may repeat
    // freely. Owner type F fills the CPF and J the CNPJ, so at most one of the two has a value.
    // The text ends in a comma: the caller has to add at least one more column. `campos` needs
    // seven names in exactly this order.
    return QStringLiteral(
               "CASE WHEN %1 AND %2PROPRIETARIO_TIPO = 'F' THEN %2PROPRIETARIO_CPF_CNPJ END AS \"%3\",\n"
               "    CASE WHEN %1 AND %2PROPRIETARIO_TIPO = 'J' THEN %2PROPRIETARIO_CPF_CNPJ END AS \"%4\",\n"
               "    CASE WHEN %1 THEN LPAD(%2PROPRIETARIO_RNTC, 8, '0') END AS \"%5\",\n"
               "    CASE WHEN %1 THEN %2PROPRIETARIO_NOME END AS \"%6\",\n"
               "    CASE WHEN %1 THEN %2PROPRIETARIO_IE END AS \"%7\",\n"
               "    CASE WHEN %1 THEN %2PROPRIETARIO_UF END AS \"%8\",\n"
               "    CASE WHEN %1 THEN '2' END AS \"%9\",\n")
        .arg(outro, v, campos[0], campos[1], campos[2], campos[3], campos[4], campos[5], campos[6]);
}

// The five descriptive columns of one vehicle slot, under the field names given in `campos`: code,
// plate, tare, capacity in kg and in m3. It ends in a comma, like Proprietario, so the two can be
// chained in front of the caller's own columns.
QString Veiculo(int veiculo, const QStringList& campos)
{
    const QString v = QStringLiteral("V.VEICULO%1_").arg(veiculo);
    return QStringLiteral("%1CODIGO AS \"%2\", %1PLACA AS \"%3\", TO_CHAR(%1TARA) AS \"%4\", "
                          "TO_CHAR(%1CAPACIDADEKG) AS \"%5\", TO_CHAR(%1CAPACIDADEM3) AS \"%6\",\n    ")
        .arg(v, campos[0], campos[1], campos[2], campos[3], campos[4]);
}

// The road record takes vehicle slot 1 as the tractor; slots 2 to 4 go to kReboques. The axle
// combination is stored on the toll vouchers, so MAX reduces several vouchers to a single value,
// and a manifest without vouchers, or without the 2021.001 note, gets null.
const QString kRodo = QStringLiteral("SELECT LPAD(V.RNTRC, 8, '0') AS \"RNTRC_rodo_2\", ") +
                      Veiculo(1, {"cInt_rodo_5", "placa_rodo_6", "tara_rodo_7", "capKG_rodo_8", "capM3_rodo_9"}) +
                      Proprietario(1, {"CPF_rodo_28", "CNPJ_rodo_29", "RNTRC_rodo_11", "xNome_rodo_30", "IE_rodo_31",
                                       "UF_rodo_32", "tpProp_33"}) +
                      QStringLiteral(R"(    V.VEICULO1_TIPO_RODADO AS "tpRod_rodo_34", V.VEICULO1_TIPO_CARROCERIA AS "tpCar_rodo_35",
    V.VEICULO1_UF AS "UF_rodo_36",
    CASE WHEN :NT_2021_001 = 1 THEN (SELECT LPAD(TO_CHAR(MAX(VP.COMBINACAO_VEICULAR)), 2, '0')
        FROM VORNA_FIS.MDFE_VALE_PEDAGIO VP WHERE VP.ID_MDFE = V.ID_MDFE) END AS "CATEGCOMBVEIC_RODO_213",
    V.ID_MDFE
FROM VORNA_FIS.V_MDFE V WHERE V.ID_MDFE = :ID_MDFE)");

// Shared by kCiot and kContratantes so that both agree on what a complete CIOT is: a half-filled
// one writes no record and does not suppress the contracting parties either. Any query using it
// must call MDFE_CIOT by the alias C.
const QString kCiotCompleto = QStringLiteral(
    "C.REGISTRO_CIOT IS NOT NULL AND C.CNPJ_RESPONSAVEL_CIOT IS NOT NULL");
// LPAD brings a short number to twelve digits, so '12345' becomes '000000012345'; it would also
// cut anything longer than twelve.
const QString kCiot = QStringLiteral(R"(SELECT LPAD(C.REGISTRO_CIOT, 12, '0') AS "CIOT_rodo_3",
    C.CNPJ_RESPONSAVEL_CIOT AS "CNPJ_rodo_161", C.ID_MDFE_CIOT
FROM VORNA_FIS.MDFE_CIOT C WHERE C.ID_MDFE = :ID_MDFE AND )") + kCiotCompleto + QStringLiteral(" ORDER BY C.ID_MDFE_CIOT");

const QString kCondutores = QStringLiteral(R"(SELECT M.NOME AS "xNome_rodo_13", M.CPF AS "CPF_rodo_14", M.ID_MDFE_MOTORISTA
FROM VORNA_FIS.MDFE_MOTORISTA M WHERE M.ID_MDFE = :ID_MDFE ORDER BY M.ID_MDFE_MOTORISTA)");

// Trailer slots 2 to 4, each when its code is set, in slot order.
QString Reboques()
{
    // One SELECT per slot, all with the same aliases and column order, as the UNION ALL requires.
    // The closing .arg(v) applies only to the last literal; the text of Veiculo and Proprietario
    // already has its slot number in place.
    QStringList partes;
    for (int v = 2; v <= 4; ++v)
        partes << QStringLiteral("SELECT ") +
                      Veiculo(v, {"cInt_rodo_16", "placa_rodo_17", "tara_rodo_18", "capKG_rodo_19", "capM3_rodo_20"}) +
                      Proprietario(v, {"CPF_rodo_37", "CNPJ_rodo_38", "RNTRC_rodo_22", "xNome_rodo_39", "IE_rodo_40",
                                       "UF_rodo_41", "tpProp_42"}) +
                      QStringLiteral("    V.VEICULO%1_TIPO_CARROCERIA AS \"tpCar_rodo_43\", V.VEICULO%1_UF AS "
                                     "\"UF_rodo_44\", %1 AS SLOT FROM VORNA_FIS.V_MDFE V WHERE V.ID_MDFE = :ID_MDFE "
                                     "AND V.VEICULO%1_CODIGO IS NOT NULL")
                          .arg(v);
    // UNION ALL promises no order, so each branch carries its slot number as a column and the
    // outer query sorts on it. An empty slot 2 with slot 3 set simply gives one row.
    return QStringLiteral("SELECT * FROM (") + partes.join(QStringLiteral("\nUNION ALL\n")) +
           QStringLiteral(") R ORDER BY R.SLOT");
}
const QString kReboques = Reboques();

// The voucher type goes out only under the 2021.001 note; without it the column is null and the
// rest of the record is unchanged.
const QString kValePedagio = QStringLiteral(R"(SELECT VP.VALE_PEDAGIO_FORNECEDOR_CNPJ AS "CNPJForn_rodo_25",
    VP.VALE_PEDAGIO_RESPONSAVEL_CNPJ AS "CNPJPg_rodo_26", VP.VALE_PEDAGIO_NUM_COMPROVANTE AS "nCompra_rodo_27", )") +
                             Dinheiro(QStringLiteral("VP.VALOR")) + QStringLiteral(R"( AS "vValePed_rodo_71",
    CASE WHEN :NT_2021_001 = 1 THEN VP.TIPO END AS "tpValePed_rodo_212", VP.ID_MDFE_VALE_PEDAGIO
FROM VORNA_FIS.MDFE_VALE_PEDAGIO VP WHERE VP.ID_MDFE = :ID_MDFE ORDER BY VP.ID_MDFE_VALE_PEDAGIO)");

// A manifest with a complete CIOT or a toll voucher names no contracting
// party.
const QString kContratantes = QStringLiteral(R"(SELECT K.CPF_CONTRATANTE AS "CPF_rodo_172", K.CNPJ_CONTRATANTE AS "CNPJ_rodo_173",
    K.NOME_CONTRATANTE AS "xNome_210", K.ID_ESTRANGEIRO AS "idEstrangeiro_211",
    CASE WHEN :NT_2022_001 = 1 THEN K.NUMERO_CONTRATO END AS "NroContrato_219",
    CASE WHEN :NT_2022_001 = 1 THEN )") + Dinheiro(QStringLiteral("K.VALOR_GLOBAL_CONTRATO")) +
                              QStringLiteral(R"( END AS "vContratoGlobal_220", K.ID_MDFE_CONTRATANTE
FROM VORNA_FIS.MDFE_CONTRATANTE K WHERE K.ID_MDFE = :ID_MDFE
    AND NOT EXISTS (SELECT 1 FROM VORNA_FIS.MDFE_CIOT C WHERE C.ID_MDFE = K.ID_MDFE AND )") +
                              kCiotCompleto + QStringLiteral(R"()
    AND NOT EXISTS (SELECT 1 FROM VORNA_FIS.MDFE_VALE_PEDAGIO VP WHERE VP.ID_MDFE = K.ID_MDFE)
ORDER BY K.ID_MDFE_CONTRATANTE)");

// The stored responsible codes 4 and 5 are written as 1 and 2, and other codes pass through as
// they are. ID_MDFE_SEGURO must stay last, because montarTX2MDFe takes it from the end of the row
// to look up the policy's endorsements.
const QString kSeguros = QStringLiteral(R"(SELECT CASE S.RESPONSAVEL_SEGURO WHEN 4 THEN '1' WHEN 5 THEN '2'
        ELSE TO_CHAR(S.RESPONSAVEL_SEGURO) END AS "respSeg_153",
    S.CNPJ_RESPONSAVEL AS "CNPJ_154", S.NOME_SEGURADORA AS "xSeg_156", S.CNPJ_SEGURADORA AS "CNPJ_157",
    S.NUMERO_APOLICE AS "nApol_158", S.ID_MDFE_SEGURO
FROM VORNA_FIS.MDFE_SEGURO S WHERE S.ID_MDFE = :ID_MDFE ORDER BY S.ID_MDFE_SEGURO)");

// Run once per insurance row. The length test also drops blank numbers: Oracle trims them to null,
// the length of null is null, and the comparison then fails.
const QString kAverbacoes = QStringLiteral(R"(SELECT TRIM(A.NUMERO_AVERBACAO) AS "nAver_159", A.ID_MDFE_SEGURO_AVERBACAO
FROM VORNA_FIS.MDFE_SEGURO_AVERBACAO A WHERE A.ID_MDFE_SEGURO = :ID_SEGURO AND LENGTH(TRIM(A.NUMERO_AVERBACAO)) > 0
ORDER BY A.ID_MDFE_SEGURO_AVERBACAO)");

// With the 2021.001 note a PIX key replaces the bank account.
const QString kSemPix = QStringLiteral("NOT (:NT_2021_001 = 1 AND F.CHAVE_PIX IS NOT NULL)");
// The entity type sends the payer's document to one of three fields, and the left join keeps a
// payment whose payer is not found. With the 2021.001 note on and a PIX key, PIX_215 is filled and
// the three bank fields are null; with the note off, the same row gives a null PIX and its bank
// fields. The advance needs the 2021.002 note and payment type 1, the type kPrazos also demands; a
// null advance is then written "0.00". The .arg(kSemPix) covers only the literal it is attached
// to, where the three %1 stand.
const QString kPagamentos = QStringLiteral(R"(SELECT E.NOME AS "xnome_185",
    CASE WHEN E.TIPO_ENTIDADE = 'F' THEN E.CPF_CNPJ END AS "CPF_186",
    CASE WHEN E.TIPO_ENTIDADE = 'J' THEN E.CPF_CNPJ END AS "CNPJ_187",
    CASE WHEN E.TIPO_ENTIDADE = 'E' THEN E.CPF_CNPJ END AS "idEstrangeiro_188",
    )") + Dinheiro(QStringLiteral("NVL(F.VALOR_CONTRATO, 0)")) +
                            QStringLiteral(R"( AS "vContrato_189",
    CASE WHEN :NT_2021_001 = 1 AND F.TRANSPORTE_ALTO_DESEMPENHO = 1 THEN '1' END AS "indAltoDesemp_214",
    TO_CHAR(F.TIPO_PAGAMENTO) AS "indPag_190",
    CASE WHEN :NT_2021_001 = 1 THEN F.CHAVE_PIX END AS "PIX_215",
    CASE WHEN %1 THEN LPAD(F.CODIGO_BANCO, 3, '0') END AS "codBanco_191",
    CASE WHEN %1 THEN F.AGENCIA || F.DIGITO_AGENCIA END AS "codAgencia_192",
    CASE WHEN %1 THEN F.CNPJ_EPEF END AS "CNPJIPEF_193",
    CASE WHEN :NT_2021_002 = 1 AND F.TIPO_PAGAMENTO = 1 THEN )")
                                .arg(kSemPix) +
                            Dinheiro(QStringLiteral("NVL(F.VALOR_ADIANTAMENTO, 0)")) +
                            QStringLiteral(R"( END AS "vAdiant_216",
    CASE WHEN :NT_2022_001 = 1 AND F.PERMITE_ANTECIPAR_ADIANTAMENTO > 0 THEN TO_CHAR(F.PERMITE_ANTECIPAR_ADIANTAMENTO)
        END AS "indAntecipaAdiant_217",
    CASE WHEN :NT_2022_001 = 1 THEN TO_CHAR(NVL(F.ANTECIPACAO_PARCELA, 0)) END AS "tpAntecip_218",
    F.ID_MDFE_PAGAMENTO_FRETE
FROM VORNA_FIS.MDFE_PAGAMENTO_FRETE F LEFT JOIN VORNA_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_RESPONSAVEL_PAGAMENTO
WHERE F.ID_MDFE = :ID_MDFE ORDER BY F.ID_MDFE_PAGAMENTO_FRETE)");

// Components belong to a payment, so the manifest is reached through that join. One whose type is
// not listed in V_TIPO_COMPONENTE_FRETE is left out of the text without an error.
const QString kComponentes = QStringLiteral(R"(SELECT LPAD(TO_CHAR(C.TIPO_COMPONENTE), 2, '0') AS "tpComp_194", )") +
                             Dinheiro(QStringLiteral("C.VALOR_COMPONENTE")) +
                             QStringLiteral(R"( AS "vComp_195",
    SUBSTR(C.DESCRICAO, 1, 60) AS "xComp_196", C.ID_MDFE_COMPONENTES_PAG_FRETE
FROM VORNA_FIS.MDFE_COMPONENTES_PAG_FRETE C
JOIN VORNA_FIS.MDFE_PAGAMENTO_FRETE F ON F.ID_MDFE_PAGAMENTO_FRETE = C.ID_MDFE_PAGAMENTO_FRETE
WHERE F.ID_MDFE = :ID_MDFE AND C.TIPO_COMPONENTE IN (SELECT T.CODIGO FROM VORNA_FIS.V_TIPO_COMPONENTE_FRETE T)
ORDER BY F.ID_MDFE_PAGAMENTO_FRETE, C.ID_MDFE_COMPONENTES_PAG_FRETE)");

// The instalment number is the row's place by due date, written here.
const QString kPrazos = QStringLiteral(R"(SELECT TO_CHAR(Z.DATA_VENCIMENTO, 'YYYY-MM-DD') AS "dVenc_198", )") +
                        Dinheiro(QStringLiteral("Z.VALOR_CONTRATO")) + QStringLiteral(R"( AS "vParcela_199",
    Z.ID_MDFE_PAGAMENTO_PRAZO
FROM VORNA_FIS.MDFE_PAGAMENTO_PRAZO Z
JOIN VORNA_FIS.MDFE_PAGAMENTO_FRETE F ON F.ID_MDFE_PAGAMENTO_FRETE = Z.ID_MDFE_PAGAMENTO_FRETE
WHERE F.ID_MDFE = :ID_MDFE AND NVL(F.TIPO_PAGAMENTO, 0) = 1
ORDER BY Z.DATA_VENCIMENTO, Z.ID_MDFE_PAGAMENTO_PRAZO)");

std::vector<tx2::LinhaTX2> Linhas(const QString& sql, const data::Params& params)
{
    return tx2::LinhasDaConsulta(Banco(), sql, params);
}

// One record per row: the opening line, the fields, `dentro` (nested
// records of the row) and the closing line.
void Registros(QStringList& texto, const QString& sql, const data::Params& params, const QString& abre,
               const QString& fecha, const std::function<void(const tx2::LinhaTX2&)>& dentro = {})
{
    // A query without rows writes nothing at all, not even an empty opening and closing pair, so
    // optional groups need no test by the caller.
    for (const tx2::LinhaTX2& linha : Linhas(sql, params)) {
        texto << abre;
        tx2::EscreveCampos(texto, linha);
        // Called between the row's fields and its closing line, so what it writes to the same list
        // ends up inside this record.
        if (dentro)
            dentro(linha);
        texto << fecha;
    }
}

// One kind of carried document, by unloading municipality, the
// municipality's column taken out so that the row writes only its fields.
struct DocumentosPorMunicipio {
    // The opening and closing lines travel with the rows because the rows are read first and
    // written later, one municipality at a time.
    QString abre;
    QString fecha;
    // Keyed by city code; each list keeps the query's order, which is by document id within the
    // city.
    std::map<qlonglong, std::vector<tx2::LinhaTX2>> linhas;
};

// Takes the parameters by value and returns the extended copy, so the caller's set stays as it was
// and can be extended again for the next row or kind of document.
data::Params ComChave(data::Params params, const char* nome, const QVariant& valor)
{
    params.CreateParam(data::ftFloat, QString::fromLatin1(nome)).SetAsFloat(valor.toDouble());
    return params;
}

// `modeloTipo`: the manifest's kind of document (1 CT-e, 2 CT, 3 NF-e, 4 NF).
DocumentosPorMunicipio LeDocumentos(const QString& sql, const data::Params& params, int modeloTipo,
                                    const QString& abre, const QString& fecha)
{
    DocumentosPorMunicipio documentos{abre, fecha, {}};
    // Each row is a copy because its municipality column is about to be removed.
    for (tx2::LinhaTX2 linha : Linhas(sql, ComChave(params, "MODELO_TIPO", modeloTipo))) {
        // kDocumentosDaDescarga ends every document query with the municipality and then the
        // document id, so the second column from the end is the city whatever the kind. For NF-e,
        // with four columns, that is index 2. A column added to that tail would shift it.
        const qlonglong municipio = linha[linha.size() - 2].second.toLongLong();
        linha.erase(linha.end() - 2);
        documentos.linhas[municipio].push_back(std::move(linha));
    }
    return documentos;
}


// The defaults mean "no hash", which is also what a manifest not found yields.
struct DadosHash {
    bool envia = false;
    QString chave;
    QString uf;
};

DadosHash LeDadosHash(double idMdfe)
{
    // Joins V_MDFE to PARAMETROS just as kPrincipal does, so when this finds no row the header
    // query finds none either and the build stops at the key check.
    const std::vector<QVariant> linha = Banco().SelectRow(
        QStringLiteral("SELECT NVL(P.ENVIA_HASH_RESP_TECNICO, 0), V.CHAVE_ACESSO, V.EMITENTE_UF FROM VORNA_FIS.V_MDFE V "
                       "JOIN VORNA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = V.CODIGO_EMPRESA WHERE V.ID_MDFE = :ID_MDFE"),
        ParametrosMDFe(idMdfe));
    if (linha.empty())
        return {};
    return {linha[0].toInt() == 1, linha[1].toString().trimmed(), linha[2].toString()};
}

// The manifest's emission time carries the offset of the issuer's state.
QString FusoDoEmitente(const QString& uf)
{
    data::Params params;
    params.CreateParam(data::ftString, QStringLiteral("UF")).SetAsString(uf);
    const std::vector<QVariant> linha =
        Banco().SelectRow(QStringLiteral("SELECT FUSO_HORARIO FROM VORNA_MAT.ESTADO WHERE UF = :UF"), params);
    // A state that is not registered, or one whose offset is null or blank, falls back on the
    // session's own offset, so :FUSO is not left empty.
    const QString fuso = linha.empty() ? QString() : linha.front().toString().trimmed();
    return fuso.isEmpty() ? FusoDaSessao() : fuso;
}

const QString kSemCSRT = QStringLiteral("Atenção! Código CSRT do responsável técnico não configurado.");

} // namespace

std::optional<EmpresaModeloMDFe> buscarEmpresaModeloMDFe(double idMdfe)
{
    // A manifest stored without a document model counts as model 58, the MDF-e's own.
    const std::vector<QVariant> linha = Banco().SelectRow(
        QStringLiteral("SELECT T.CODIGO_EMPRESA, NVL(T.MODELO_CODIGO_DOCUMENTO, '58') MODELO, T.TIPO_AMBIENTE "
                       "FROM VORNA_FIS.MDFE T WHERE T.ID_MDFE = :ID_MDFE"),
        ParametrosMDFe(idMdfe));
    if (linha.empty())
        return std::nullopt;
    // Only environment 2 gives "H"; any other value, null included (which converts to 0), gives
    // "P".
    return EmpresaModeloMDFe{linha[0].toDouble(), linha[1].toString(),
                             linha[2].toInt() == 2 ? QStringLiteral("H") : QStringLiteral("P")};
}

// Returns the situation text of a manifest that holds the document, or nullopt when none does. The
// caller passes one id and zero for the other: zero is what selects the branch of the query, so
// two non-zero ids match nothing. Manifests in situation 'D' or 'C' do not hold their documents.
std::optional<QString> mdfeImpedeCancelamento(double idCte, double idNotaFiscal)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID_CTE")).SetAsFloat(idCte);
    params.CreateParam(data::ftFloat, QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(idNotaFiscal);
    // Any manifest still in force holds the document, whichever the database
    // lists first.
    const std::vector<QVariant> linha = Banco().SelectRow(
        QStringLiteral("SELECT SUBSTR(VORNA_FIS.PKG_MDFE.DESCRICAO_SITUACAO(M.SITUACAO_MDFE), 1, 100) "
                       "FROM VORNA_FIS.MDFE_DOCUMENTO D JOIN VORNA_FIS.MDFE M ON M.ID_MDFE = D.ID_MDFE "
                       "WHERE ((:ID_CTE = 0 AND D.ID_NOTA_FISCAL = :ID_NOTA_FISCAL) "
                       "OR (:ID_NOTA_FISCAL = 0 AND D.ID_CTE = :ID_CTE)) "
                       "AND M.SITUACAO_MDFE NOT IN ('D', 'C') ORDER BY M.ID_MDFE"),
        params);
    if (linha.empty())
        return std::nullopt;
    return linha.front().toString();
}

QDateTime dataVigenciaNotaTecnicaMDFe(const QString& codigo, double versao, double idMdfe)
{
    const std::optional<EmpresaModeloMDFe> dados = buscarEmpresaModeloMDFe(idMdfe);
    // An unknown manifest gets the floor date, which notaTecnicaVigente reads as not in force.
    if (!dados)
        return QDateTime(QDate(2021, 1, 1), QTime(0, 0));
    // The database function decides the date by company, document model, note version and
    // environment, so the same note can start on different dates for two companies or between "H"
    // and "P".
    data::Params params;
    params.CreateParam(data::ftString, QStringLiteral("CODTECNICO")).SetAsString(codigo);
    params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(dados->codigoEmpresa);
    params.CreateParam(data::ftString, QStringLiteral("MODELO_DOCUMENTO")).SetAsString(dados->modelo);
    params.CreateParam(data::ftFloat, QStringLiteral("VERSAO")).SetAsFloat(versao);
    params.CreateParam(data::ftString, QStringLiteral("AMBIENTE")).SetAsString(dados->letraAmbiente);
    const std::vector<QVariant> linha = Banco().SelectRow(
        QStringLiteral("SELECT VORNA_PDV.DATAVIGENCIANOTATECNICA(:CODTECNICO, :EMPRESA, :MODELO_DOCUMENTO, :VERSAO, "
                       ":AMBIENTE) AS DATA_VIGENCIA FROM DUAL"),
        params);
    return linha.empty() ? QDateTime() : linha.front().toDateTime();
}

bool notaTecnicaVigente(const QString& codigo, double versao, double idMdfe)
{
    const QDateTime inicio = dataVigenciaNotaTecnicaMDFe(codigo, versao, idMdfe);
    // A note is in force once three things hold: the date is valid, it is later than the floor
    // date and the server's clock has reached it. The comparison with the floor is strict, so
    // 2021-01-01 00:00 itself means not in force. The server's clock keeps workstations with a
    // wrong date from building different layouts.
    return inicio.isValid() && inicio > QDateTime(QDate(2021, 1, 1), QTime(0, 0)) && inicio <= core::DataHoraServidor();
}

// The values are positional and must follow the order in which the struct declares its fields.
// Each note costs its own lookups in the database, so montarTX2MDFe asks once and passes the
// result on through the parameters.
NotasTecnicasMDFe NotasTecnicasDoMDFe(double idMdfe)
{
    return {notaTecnicaVigente(QStringLiteral("2021.001"), 1.01, idMdfe),
            notaTecnicaVigente(QStringLiteral("2021.002"), 1.02, idMdfe),
            notaTecnicaVigente(QStringLiteral("2022.001"), 1, idMdfe)};
}

// Each call takes the next number of the sequence, so call it once per batch and give the same
// number to montarTX2MDFe for each of its manifests.
double numeroLoteMDFe()
{
    return core::ProximoSequencial(QStringLiteral("VORNA_FIS.SQ_MDFE_NUMERO_LOTE"));
}

// The same test montarTX2MDFe makes, available by itself so that a send can stop before any text
// is built. It passes quietly when the company does not ask for the hash or the manifest is not
// found.
void ExigeCodigoCSRTMDFe(double idMdfe)
{
    const DadosHash dados = LeDadosHash(idMdfe);
    if (dados.envia && CodigoCSRT(dados.uf).isEmpty())
        throw std::runtime_error(kSemCSRT.toStdString());
}

void montarTX2MDFe(TMDFe& mdfe, double numeroLote)
{
    // Cleared before anything can throw, so a failed check leaves an empty text and not the one
    // from an earlier build.
    mdfe.MDFe.clear();
    const NotasTecnicasMDFe notas = NotasTecnicasDoMDFe(mdfe.id_mdfe);
    const data::Params base = ParametrosMDFe(mdfe.id_mdfe, notas);

    // The hash is formed with the key of the manifest being built, read
    // before the main record that carries both.
    const DadosHash dados = LeDadosHash(mdfe.id_mdfe);
    QString hash;
    if (dados.envia) {
        // Tested again here, since this function can be called without ExigeCodigoCSRTMDFe and a
        // hash must not be formed from an empty code.
        const QString codigo = CodigoCSRT(dados.uf);
        if (codigo.isEmpty())
            throw std::runtime_error(kSemCSRT.toStdString());
        hash = HashCSRT(codigo, dados.chave);
    }
    // A copy of the base set, so the hash and the offset are bound only for the header query.
    data::Params principal = base;
    principal.CreateParam(data::ftString, QStringLiteral("HASHCSRT")).SetAsString(hash);
    principal.CreateParam(data::ftString, QStringLiteral("FUSO")).SetAsString(FusoDoEmitente(dados.uf));
    std::vector<tx2::LinhaTX2> cabecalho = Linhas(kPrincipal, principal);
    // The stored emission time is the server's clock: SEFAZ reads it as the
    // issuing state's clock shows that instant.
    if (!cabecalho.empty())
        for (auto& [coluna, valor] : cabecalho.front())
            if (coluna == u"dhEmi_14" && !valor.isNull())
                valor = DataHoraSefazNoFuso(valor.toString());
    // The key is taken from the id about to be written, so the key returned and the one in the
    // text cannot differ: "MDFe" fills positions 0 to 3 and the 44 digits start at 4.
    QString chave;
    if (!cabecalho.empty())
        for (const auto& [coluna, valor] : cabecalho.front())
            if (coluna.compare(u"id_3", Qt::CaseInsensitive) == 0)
                chave = valor.toString().mid(4, 44).trimmed();
    // Covers two cases: no header row, and a row with a null key, where id_3 is just "MDFe" and
    // nothing remains after position 4. It also guarantees that the cabecalho.front() below has a
    // row to return.
    if (chave.isEmpty())
        throw std::runtime_error("Atenção! A Chave de acesso não foi gerada corretamente!");
    mdfe.chave_acesso = chave;

    QStringList& t = mdfe.MDFe;
    // The batch number arrives as a double and is converted to an integer first; printed as a
    // double, 1234567 would come out as "1.23457e+06".
    t << QStringLiteral("incluirenviMDFe") << QStringLiteral("idLote=") + QString::number(qlonglong(numeroLote))
      << QStringLiteral("versao=3.00");
    tx2::EscreveCampos(t, cabecalho.front());
    t << QStringLiteral("salvarenviMDFe");

    Registros(t, kCarregamento, base, QStringLiteral("incluirinfMunCarrega"), QStringLiteral("salvarinfMunCarrega"));
    Registros(t, kPercurso, base, QStringLiteral("incluirinfPercurso"), QStringLiteral("salvarinfPercurso"));
    // The four kinds are read before the municipality loop, so the manifest costs four document
    // queries however many cities it has; ten cities would otherwise take forty. The order of this
    // array is the order of the kinds within each municipality.
    const DocumentosPorMunicipio documentos[] = {
        LeDocumentos(kInfCTe, base, 1, QStringLiteral("incluirinfCTe"), QStringLiteral("salvarinfCTe")),
        LeDocumentos(kInfCT, base, 2, QStringLiteral("incluirinfCT"), QStringLiteral("salvarinfCT")),
        LeDocumentos(kInfNFe, base, 3, QStringLiteral("incluirinfNFe"), QStringLiteral("salvarinfNFe")),
        LeDocumentos(kInfNF, base, 4, QStringLiteral("incluirinfNF"), QStringLiteral("salvarinfNF")),
    };
    Registros(t, kDescarga, base, QStringLiteral("incluirinfMunDescarga"), QStringLiteral("salvarinfMunDescarga"),
              [&](const tx2::LinhaTX2& municipio) {
                  // The last column of kDescarga, the same CODIGO_CIDADE that keys the document
                  // maps.
                  const qlonglong codigo = municipio.back().second.toLongLong();
                  for (const DocumentosPorMunicipio& tipo : documentos) {
                      const auto it = tipo.linhas.find(codigo);
                      // A city seldom has all four kinds; a missing one writes nothing.
                      if (it == tipo.linhas.end())
                          continue;
                      for (const tx2::LinhaTX2& linha : it->second) {
                          t << tipo.abre;
                          tx2::EscreveCampos(t, linha);
                          t << tipo.fecha;
                      }
                  }
              });
    Registros(t, kLacres, base, QStringLiteral("incluirlacres"), QStringLiteral("salvarlacres"));
    Registros(t, kRodo, base, QStringLiteral("incluirRodo"), QStringLiteral("salvarRodo"));
    Registros(t, kCiot, base, QStringLiteral("INCLUIRINFCIOT"), QStringLiteral("SALVARINFCIOT"));
    Registros(t, kCondutores, base, QStringLiteral("incluircondutor"), QStringLiteral("salvarcondutor"));
    Registros(t, kReboques, base, QStringLiteral("incluirveicReboque"), QStringLiteral("salvarveicReboque"));
    Registros(t, kValePedagio, base, QStringLiteral("incluirdisp"), QStringLiteral("salvardisp"));
    Registros(t, kContratantes, base, QStringLiteral("INCLUIRINFCONTRATANTE"), QStringLiteral("SALVARINFCONTRATANTE"));
    Registros(t, kSeguros, base, QStringLiteral("incluirseg"), QStringLiteral("salvarseg"),
              [&](const tx2::LinhaTX2& seguro) {
                  // Runs inside the insurance record, before its closing line, with the policy's
                  // id bound on a fresh copy of the base parameters.
                  Registros(t, kAverbacoes, ComChave(base, "ID_SEGURO", seguro.back().second),
                            QStringLiteral("INCLUIRNAVER"), QStringLiteral("SALVARNAVER"));
              });
    Registros(t, kPagamentos, base, QStringLiteral("incluirinfPag"), QStringLiteral("salvarinfPag"));
    Registros(t, kComponentes, base, QStringLiteral("incluirComp"), QStringLiteral("salvarComp"));
    // One count for the whole manifest, following the due-date order of kPrazos. Registros is not
    // used here because the number has to be put into the row before its fields are written.
    int parcela = 0;
    for (tx2::LinhaTX2 linha : Linhas(kPrazos, base)) {
        // Placed first so that the number precedes the due date and the amount. It is padded to
        // three digits: the first instalment is "001", the twelfth "012".
        linha.insert(linha.begin(), {QStringLiteral("nParcela_197"), QStringLiteral("%1").arg(++parcela, 3, 10, QLatin1Char('0'))});
        t << QStringLiteral("incluirinfPrazo");
        tx2::EscreveCampos(t, linha);
        t << QStringLiteral("salvarinfPrazo");
    }

    // The stored text is a copy for the users; the send does not wait on it.
    try {
        data::Params params = ParametrosMDFe(mdfe.id_mdfe);
        params.CreateParam(data::ftMemo, QStringLiteral("TEXTO")).SetAsMemo(tx2::Texto(t));
        data::Database& db = Banco();
        db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.MDFE SET ARQUIVO_TX2 = :TEXTO WHERE ID_MDFE = :ID_MDFE"), params);
        // Commit closes whatever transaction is open on this connection, so work a caller left
        // pending on it is committed together with the text.
        if (db.InTransaction())
            db.Commit();
    } catch (const std::exception&) {
    }
}

} // namespace ne::edoc::mdfe
