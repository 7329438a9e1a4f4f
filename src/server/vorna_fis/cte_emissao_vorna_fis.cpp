// What the CT-e's TX2 reads: the CT-e view VORNA_FIS.V_CTE (one row per CT-e,
// dates already formatted for the layout, amounts as text with a point), the
// CT-e's documents, value components, cargo, insurance, previous documents,
// complements, toll vouchers, vehicles and drivers; the layout, the batch
// sequence and the responsible technician of the company's e-document
// parameters. And the demo's CT-e issued by company 1 from Chapecó: a full
// 4.00 one (series 1, number 12), its complement and its substitute, a 3.00
// one (series 2, number 12, two vehicles), one per CST 60 and 90 and one
// under Simples Nacional.
#include "server/demo_documents.h"
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/database.h"
#include "platform/data/params.h"

#include <QMap>
#include <QStringList>

namespace ne::server {
namespace {

// The view's own columns, beside those the CT-e row holds.
const char* const kColunasDados[] = {
    "emitente_uf_codigo_ibge", "cfop", "cfop_descricao", "forma_pagamento", "modelo_documento_fiscal",
    "fuso_horario", "tipo_impressao", "tipo_ambiente", "chave_acesso_complemento",
    "processo_emissao_cte", "processo_emissao_cte_versao", "chave_acesso_referenciado",
    "emitente_cidade_codigo_ibge", "emitente_cidade", "emitente_uf", "modal", "tipo_servico", "cidade_ini_cMun",
    "cidade_ini_xMun", "cidade_ini_UF", "cidade_fim_cMun", "cidade_fim_xMun", "cidade_fim_UF", "retira",
    "tomador_cnpj", "tomador_cpf", "tomador_inscricao_estadual", "tomador_razao_social", "tomador_nome_fantasia",
    "tomador_telefone", "tomador_logradouro", "tomador_numero", "tomador_complemento", "tomador_bairro",
    "tomador_cidade_codigo_ibge", "tomador_cidade", "tomador_cep", "tomador_uf", "tomador_pais_codigo_ibge",
    "tomador_pais", "tomador_email", "tom_naocontribuinte_icms", "observacoes_gerais", "emitente_cnpj",
    "emitente_inscricao_estadual", "emitente_razao_social", "emitente_nome_fantasia", "emitente_logradouro",
    "emitente_numero", "emitente_complemento", "emitente_bairro", "emitente_cep", "emitente_fone",
    "regime_tributario", "remetente_cnpj", "remetente_cpf", "remetente_inscricao_estadual",
    "remetente_razao_social", "remetente_nome_fantasia", "remetente_fone", "remetente_logradouro",
    "remetente_numero", "remetente_complemento", "remetente_bairro", "remetente_cidade_codigo_ibge",
    "remetente_cidade", "remetente_cep", "remetente_uf", "remetente_pais_codigo_ibge", "remetente_pais",
    "remetente_email", "rem_naocontribuinte_icms", "expedidor_cnpj", "expedidor_cpf",
    "expedidor_inscricao_estadual", "expedidor_razao_social", "expedidor_fone", "expedidor_endereco",
    "expedidor_numero", "expedidor_complemento", "expedidor_bairro", "expedidor_cidade_codigo_ibge",
    "expedidor_cidade", "expedidor_cep", "expedidor_uf", "expedidor_pais_codigo_ibge", "expedidor_pais",
    "exp_naocontribuinte_icms", "recebedor_cnpj", "recebedor_cpf", "recebedor_inscricao_estadual",
    "recebedor_razao_social", "recebedor_fone", "recebedor_endereco", "recebedor_numero", "recebedor_complemento",
    "recebedor_bairro", "recebedor_cidade_codigo_ibge", "recebedor_cidade", "recebedor_cep", "recebedor_uf",
    "recebedor_pais_codigo_ibge", "recebedor_pais", "rec_naocontribuinte_icms", "destinatario_cnpj",
    "destinatario_cpf", "destinatario_inscri_estadual", "destinatario_razao_social", "destinatario_fone",
    "destinatario_isuf", "destinatario_logradouro", "destinatario_numero", "destinatario_complemento",
    "destinatario_bairro", "destinatario_cidade_cod_ibge", "destinatario_cidade", "destinatario_cep",
    "destinatario_uf", "destinatario_pais_codigo_ibge", "destinatario_pais", "destinatario_email",
    "dest_naocontribuinte_icms", "retirada_diferente", "retirada_cnpj", "retirada_razao_social",
    "retirada_endereco", "retirada_numero", "retirada_bairro", "retirada_cidade_cod_ibge", "retirada_cidade",
    "retirada_uf", "valor_prestacao_servico_total", "valor_prestacao_serv_receber", "icms_cst",
    "icms_base_calculo", "icms_aliquota", "icms_valor", "icms_aliquota_reducao", "valor_desoneracao_icms",
    "codigo_beneficio_icms", "icms_simples_nacional", "observacoes_fisco", "produto_predominante",
    "ctesub_ch_acesso_cte_original", "ctesub_ch_acesso_nfe", "ctesub_tomador_icms",
    "ctesub_chv_nfe_emitido_tomador", "ctesub_ch_acesso_cte", "ctesub_chv_cte_emitido_tomador", "ctesub_cnpj",
    "ctesub_inf_nfe_cte_tomador", "ctesub_modelo_documento", "ctesub_serie", "ctesub_numero_documento",
    "ctesub_valor_documento", "ctesub_data_emissao", "ctesub_ch_acesso_anulacao", "cteanu_ch_acesso_anulada",
    "cteanu_data_declara_nao_icms", "mrodo_rntrc", "mrodo_data_previsao_entrega", "mrodo_lotacao",
    "registro_ciot", "mrodo_motorista_nome", "mrodo_cpf", "difa_base_calc_uf_destino",
    "difa_aliquota_uf_destino", "difa_aliquota_interestadual", "difa_percentual_partilha",
    "difa_valor_icms_uf_destino", "difa_valor_icms_uf_inicio", "difa_percentual_combate_pobre",
    "difa_valor_combate_pobreza",
    // The consumption-tax reform's IBS and CBS of the service.
    "ibscbs_cst", "ibscbs_cclasstrib", "ibscbs_base_calculo", "ibs_valor", "ibs_uf_aliquota",
    "ibs_uf_perc_diferimento", "ibs_uf_valor_diferimento", "ibs_uf_valor_devolvido", "ibs_uf_perc_reducao",
    "ibs_uf_aliquota_efetiva", "ibs_uf_valor", "ibs_mun_aliquota", "ibs_mun_perc_diferimento",
    "ibs_mun_valor_diferimento", "ibs_mun_valor_devolvido", "ibs_mun_perc_reducao", "ibs_mun_aliquota_efetiva",
    "ibs_mun_valor", "cbs_aliquota", "cbs_perc_diferimento", "cbs_valor_diferimento", "cbs_valor_devolvido",
    "cbs_perc_reducao", "cbs_aliquota_efetiva", "cbs_valor", "ind_gtribregular", "tribreg_cst",
    "tribreg_cclasstrib", "tribreg_aliq_ibs_uf", "tribreg_valor_ibs_uf", "tribreg_aliq_ibs_mun",
    "tribreg_valor_ibs_mun", "tribreg_aliq_cbs", "tribreg_valor_cbs", "valor_total_dfe"};

// Turns kColunasDados into the DDL of CTE_DADOS_EMISSAO. VisaoCTe walks the same list, so a name
// added there reaches both the table and V_CTE, and the two cannot drift apart. A name must not
// repeat, nor match a column or alias V_CTE already takes from the CTE row (SERIE or CCT, for
// example), or a CREATE statement fails on the duplicate.
QString TabelaDados()
{
    // The key is the one numeric column. It holds the ID_CTE of the CT-e the data belong to, and
    // being the primary key it allows one row per CT-e, so the view's join cannot double a CT-e.
    QStringList colunas{QStringLiteral("ID_CTE_DADOS NUMBER(10) NOT NULL")};
    // Listed names become nullable text of one width: cfop turns into CFOP VARCHAR2(200). Amounts
    // and rates thus stay exactly as written, so '12.00' keeps its two decimals and the view needs
    // no TO_CHAR for them. The price is that SQL comparing or adding them by value has to convert
    // them first.
    for (const char* coluna : kColunasDados)
        colunas << QString::fromLatin1(coluna).toUpper() + QStringLiteral(" VARCHAR2(200)");
    // The key clause comes after the joined columns, so the list can grow or shrink without this
    // line changing.
    return QStringLiteral("CREATE TABLE VORNA_FIS.CTE_DADOS_EMISSAO (%1, PRIMARY KEY (ID_CTE_DADOS))")
        .arg(colunas.join(QStringLiteral(", ")));
}

// The view joins the CT-e row with its emission data; the random code and
// the check digit are the key's own.
QString VisaoCTe()
{
    // Gathers the select list of the emission data; it fills the %1 at the end of the view's own
    // columns.
    QStringList dados;
    // The D. prefix ties the name to the alias of CTE_DADOS_EMISSAO in the FROM below, while the
    // view still exposes it bare: D.CFOP is read as V_CTE.CFOP.
    for (const char* coluna : kColunasDados)
        dados << QStringLiteral("D.") + QString::fromLatin1(coluna).toUpper();
    // It is an inner join, so a CT-e without a row in CTE_DADOS_EMISSAO does not appear in V_CTE
    // at all. The CASE keeps a CT-e outside contingency at NULL: Oracle joins NULL as empty text,
    // and without it the column would read 'T-03:00'. The cargo mask drops the padding and keeps a
    // digit before the point, so 185000 gives '185000.00' and zero gives '0.00'. Characters 36 to
    // 43 of the 44-character key are the code and the last one is the check digit.
    return QStringLiteral(
               "CREATE VIEW VORNA_FIS.V_CTE AS SELECT C.ID_CTE, C.CODIGO_EMPRESA, C.CHAVE_ACESSO, "
               "C.NUMERO_CTE NUMERO_DOCUMENTO, C.SERIE, C.TIPO_CTE, C.TOMADOR_PAPEL, C.TOMADOR_ID_ENTIDADE, "
               "C.FORMA_EMISSAO, C.SITUACAO, C.VERSAO_MODAL, C.ID_CTE_SUBSTITUIDO, TO_CHAR(C.VALOR_TOTAL_CARGA, 'FM9999999999990.00') VALOR_TOTAL_CARGA, "
               "C.CONTINGENCIA_JUSTIFICATIVA, "
               "CASE WHEN C.CONTINGENCIA_DATA IS NOT NULL THEN TO_CHAR(C.CONTINGENCIA_DATA, 'YYYY-MM-DD') || 'T' || "
               "TO_CHAR(C.CONTINGENCIA_DATA, 'HH24:MI:SS') || D.FUSO_HORARIO END CONTINGENCIA_DATA, "
               "TO_CHAR(C.DATA_EMISSAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(C.DATA_EMISSAO, 'HH24:MI:SS') "
               "DATA_EMISSAO_FORMATADA, SUBSTR(C.CHAVE_ACESSO, 36, 8) CCT, SUBSTR(C.CHAVE_ACESSO, 44, 1) CHAVE_ACESSO_DV, "
               "%1 FROM VORNA_FIS.CTE C JOIN VORNA_FIS.CTE_DADOS_EMISSAO D ON D.ID_CTE_DADOS = C.ID_CTE")
        .arg(dados.join(QStringLiteral(", ")));
}

// Makes a SQL literal of a value for the INSERT that InsereDados builds as text, without bind
// parameters. A null QString becomes the keyword NULL, with no quotes; other values are quoted,
// with their own apostrophes doubled: D'Oeste becomes 'D''Oeste'.
QString Texto(const QString& valor)
{
    // The copy is needed because replace() changes the string in place and valor is const. The
    // test is isNull and not isEmpty, so an empty but non-null string comes out as two quotes,
    // which Oracle stores as NULL as well.
    return valor.isNull() ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(QString(valor).replace('\'', "''"));
}

using Dados = QMap<QString, QString>;

// The full CT-e 4.00: a road freight of frozen beef from Chapecó to São
// Paulo, paid by the sender, taxed at 12% ICMS.
Dados DadosCompletos()
{
    // The keys must be names of kColunasDados, since InsereDados uses them as column names; the
    // columns left out stay NULL. The figures agree with one another: 12% of 2450.00 is the ICMS
    // of 294.00, 0.10% is the IBS of 2.45, 0.90% is the CBS of 22.05, and 2450.00 + 2.45 + 22.05
    // gives the total of 2474.50. Whoever changes the service amount has to work out the others
    // again, as nothing derives them.
    return {
        {"emitente_uf_codigo_ibge", "42"}, {"cfop", "6352"},
        {"cfop_descricao", "PRESTACAO DE SERVICO DE TRANSPORTE"},
        {"modelo_documento_fiscal", "57"},
        {"fuso_horario", "-03:00"}, {"tipo_impressao", "1"}, {"tipo_ambiente", "2"},
        {"processo_emissao_cte", "0"}, {"processo_emissao_cte_versao", "VORNA 1.0"},
        {"emitente_cidade_codigo_ibge", "4204202"}, {"emitente_cidade", "Chapecó"}, {"emitente_uf", "SC"},
        {"modal", "01"}, {"tipo_servico", "0"}, {"cidade_ini_cMun", "4204202"}, {"cidade_ini_xMun", "Chapecó"},
        {"cidade_ini_UF", "SC"}, {"cidade_fim_cMun", "3550308"}, {"cidade_fim_xMun", "São Paulo"},
        {"cidade_fim_UF", "SP"}, {"retira", "1"}, {"observacoes_gerais", "Carga refrigerada a -18 graus"},
        {"emitente_cnpj", "11222333000181"}, {"emitente_inscricao_estadual", "254123456"},
        {"emitente_razao_social", "Frigorífico Serra Azul Ltda"}, {"emitente_nome_fantasia", "Serra Azul"},
        {"emitente_logradouro", "Rodovia SC 480"}, {"emitente_numero", "1200"}, {"emitente_bairro", "Distrito Industrial"},
        {"emitente_cep", "89809000"}, {"emitente_fone", "4933330000"}, {"regime_tributario", "3"},
        {"remetente_cnpj", "76017601000179"}, {"remetente_inscricao_estadual", "255765432"},
        {"remetente_razao_social", "Cooperativa de Carnes Oeste Catarinense"}, {"remetente_logradouro", "Rua Marechal Bormann"},
        {"remetente_numero", "455"}, {"remetente_bairro", "Centro"}, {"remetente_cidade_codigo_ibge", "4204202"},
        {"remetente_cidade", "Chapecó"}, {"remetente_cep", "89802000"}, {"remetente_uf", "SC"},
        {"remetente_pais_codigo_ibge", "1058"}, {"remetente_pais", "Brasil"}, {"rem_naocontribuinte_icms", "0"},
        {"destinatario_cnpj", "76027602000102"}, {"destinatario_inscri_estadual", "ISENTO"},
        {"destinatario_razao_social", "Distribuidora Paulista de Alimentos Ltda"},
        {"destinatario_logradouro", "Avenida do Estado"}, {"destinatario_numero", "5000"},
        {"destinatario_bairro", "Cambuci"}, {"destinatario_cidade_cod_ibge", "3550308"},
        {"destinatario_cidade", "São Paulo"}, {"destinatario_cep", "01516000"}, {"destinatario_uf", "SP"},
        {"destinatario_pais_codigo_ibge", "1058"}, {"destinatario_pais", "Brasil"}, {"dest_naocontribuinte_icms", "0"},
        {"retirada_diferente", "0"}, {"valor_prestacao_servico_total", "2450.00"},
        {"valor_prestacao_serv_receber", "2450.00"}, {"icms_cst", "00"}, {"icms_base_calculo", "2450.00"},
        {"icms_aliquota", "12.00"}, {"icms_valor", "294.00"}, {"icms_simples_nacional", "0"},
        {"produto_predominante", "CARNE BOVINA CONGELADA"}, {"mrodo_rntrc", "12345678"},
        {"difa_aliquota_uf_destino", "0.00"}, {"ibscbs_cst", "000"}, {"ibscbs_cclasstrib", "000001"},
        {"ibscbs_base_calculo", "2450.00"}, {"ibs_valor", "2.45"}, {"ibs_uf_aliquota", "0.10"},
        {"ibs_uf_perc_diferimento", "0.00"}, {"ibs_uf_aliquota_efetiva", "0.10"}, {"ibs_uf_valor", "2.45"},
        {"ibs_mun_aliquota", "0.00"}, {"ibs_mun_aliquota_efetiva", "0.00"}, {"ibs_mun_valor", "0.00"},
        {"cbs_aliquota", "0.90"}, {"cbs_aliquota_efetiva", "0.90"}, {"cbs_valor", "22.05"},
        {"ind_gtribregular", "0"}, {"valor_total_dfe", "2474.50"},
    };
}

// One demo CT-e: the fields up to papel feed the CTE row through InsereCTe, and mudancas feeds the
// emission data through InsereDados. CTesDemo fills it by position, so moving a field here means
// moving it in the rows of that list too.
struct CTeDemo {
    // Serves as ID_CTE and as ID_CTE_DADOS, which is what lets the view join the two rows. The
    // later statements of Demo name the CT-e by this number.
    int id;
    // Text in the SERIE column but passed without quotes to the key function, so it has to be made
    // of digits.
    QString serie;
    // Counts within the series: number 12 occurs in series 1 and again in series 2. Both go into
    // the access key, so the pair must not repeat.
    int numero;
    // Goes to VERSAO_MODAL, a column of five characters, as '4.00' or '3.00'.
    QString versao;
    // TIPO_CTE: the list below uses 0 for a normal CT-e, 1 for a complement and 3 for a
    // substitute.
    int tipo;
    // TOMADOR_PAPEL, who pays the freight: 0 is the sender, 2 goes with the recebedor columns that
    // 7604 fills, and 4 is another party, whose details come in the tomador columns, as in 7603.
    int papel;
    // What differs from DadosCompletos, by column name in lower case. Empty means the full CT-e as
    // it stands.
    Dados mudancas;
};

// Writes the CTE row of one demo CT-e. Its amounts, issue date and sender are the same for the
// whole list; mudancas has no effect here, as it belongs to the emission data.
QString InsereCTe(const CTeDemo& cte)
{
    // The access key is computed by the database from the state 42, the issuer's CNPJ, the model
    // 57, the series and the number; the first three must match emitente_uf_codigo_ibge,
    // emitente_cnpj and modelo_documento_fiscal of DadosCompletos. Successive arg calls fill the
    // lowest marker left, in all its places, so %2 and %3 reach both the columns and the key, and
    // the calls must stay in the order of the markers. Situation 'D' is the one shown as
    // 'Digitação', and the date is yesterday at midnight, counted from the day the script runs.
    return QStringLiteral(
               "INSERT INTO VORNA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_CTE, SERIE, ESPECIE, CHAVE_ACESSO, "
               "DATA_EMISSAO, VALOR_TOTAL_SERVICO, VALOR_TOTAL_CARGA, SITUACAO, FORMA_EMISSAO, TIPO_CTE, "
               "TOMADOR_PAPEL, REMETENTE_ID_ENTIDADE, VERSAO_MODAL, FECHADO) VALUES (%1, 1, %2, '%3', 'CTE', "
               "VORNA.PKG_DEMO.CHAVE_ACESSO(42, 1, '11222333000181', 57, %3, %2), TRUNC(SYSDATE) - 1, 2450.00, "
               "185000.00, 'D', 1, %4, %5, 7601, '%6', 1)")
        .arg(cte.id)
        .arg(cte.numero)
        .arg(cte.serie)
        .arg(cte.tipo)
        .arg(cte.papel)
        .arg(cte.versao);
}

// Lays the differences of one CT-e over the full one and writes the result as a single row.
// Nothing is recalculated: a figure that mudancas replaces changes alone, so the ones that depend
// on it have to be listed there as well.
QString InsereDados(int id, const Dados& mudancas)
{
    // A fresh map for each call, so the changes of one CT-e do not leak into the next.
    Dados dados = DadosCompletos();
    // Replaces a value the full CT-e has or adds one it lacks: for 7602 icms_valor goes from
    // 294.00 to 21.60, while for 7603 tomador_cnpj is a new entry. Because it is a map, a column
    // changed this way still appears once in the INSERT.
    for (auto it = mudancas.begin(); it != mudancas.end(); ++it)
        dados[it.key()] = it.value();
    // The id opens both lists and stays out of the map, since it is a number and must not go
    // through Texto.
    QStringList colunas{QStringLiteral("ID_CTE_DADOS")};
    QStringList valores{QString::number(id)};
    // Columns and values are added in the same pass, so the nth value belongs to the nth column.
    // QMap walks its keys in sorted order, so the statement comes out the same on each run
    // whatever the order in which the entries were written.
    for (auto it = dados.begin(); it != dados.end(); ++it) {
        // Upper case as in TabelaDados, so cidade_ini_cMun meets the column CIDADE_INI_CMUN.
        colunas << it.key().toUpper();
        // Values go in as text even when they are figures, because the columns are VARCHAR2.
        valores << Texto(it.value());
    }
    // Both lists go in through one arg call, which fills the two markers in a single pass. With
    // two chained calls, a value containing a percent sign and a digit could be taken for a
    // marker.
    return QStringLiteral("INSERT INTO VORNA_FIS.CTE_DADOS_EMISSAO (%1) VALUES (%2)")
        .arg(colunas.join(QStringLiteral(", ")), valores.join(QStringLiteral(", ")));
}

// The demo CT-e that Demo turns into rows. The list is built on the first call and kept, so the
// reference returned stays valid until the program ends. As a local static it is also ready
// whenever Demo runs, which happens while the namespace's constants are being initialised.
const std::vector<CTeDemo>& CTesDemo()
{
    // The changed figures follow from the base ones. The complement's ICMS is 12% of 180.00,
    // 21.60. For CST 20 the base falls by 33.33%: 2450.00 x 0.6667 = 1633.415, rounded to 1633.42,
    // and 12% of it is 196.01. The destination's share in 7606 is the gap between 18% and 12% on
    // 2450.00, 147.00, all of it to the destination at 100%, which leaves 0.00 for the state of
    // origin.
    static const std::vector<CTeDemo> ctes = {
        {7601, "1", 12, "4.00", 0, 0, {}},
        // The complement of a toll left out of 7601.
        {7602, "1", 13, "4.00", 1, 0,
         {{"valor_prestacao_servico_total", "180.00"}, {"valor_prestacao_serv_receber", "180.00"},
          {"icms_base_calculo", "180.00"}, {"icms_valor", "21.60"}}},
        // The substitute of 7601, now paid by another party.
        {7603, "1", 14, "4.00", 3, 4,
         {{"tomador_cnpj", "33444555000181"}, {"tomador_inscricao_estadual", "256111222"},
          {"tomador_razao_social", "Cooperativa Agroindustrial Vale do Itajaí"}, {"tomador_uf", "SC"},
          {"tomador_logradouro", "Rua XV de Novembro"}, {"tomador_numero", "100"}, {"tomador_bairro", "Centro"},
          {"tomador_cidade_codigo_ibge", "4202404"}, {"tomador_cidade", "Blumenau"}, {"tomador_cep", "89010000"},
          {"tom_naocontribuinte_icms", "0"}}},
        // A 3.00 CT-e with two vehicles and the reduced base of CST 20.
        {7604, "2", 12, "3.00", 0, 2,
         {{"icms_cst", "20"}, {"icms_aliquota_reducao", "33.33"}, {"icms_base_calculo", "1633.42"},
          {"icms_valor", "196.01"}, {"rec_naocontribuinte_icms", "1"}, {"recebedor_cnpj", "76027602000102"},
          {"recebedor_razao_social", "Distribuidora Paulista de Alimentos Ltda"},
          {"recebedor_inscricao_estadual", "ISENTO"}, {"recebedor_endereco", "Avenida do Estado"},
          {"recebedor_numero", "5000"}, {"recebedor_bairro", "Cambuci"},
          {"recebedor_cidade_codigo_ibge", "3550308"}, {"recebedor_cidade", "São Paulo"},
          {"recebedor_cep", "01516000"}, {"recebedor_uf", "SP"}}},
        // Tax retained by the payer (CST 60).
        {7605, "1", 15, "4.00", 0, 0,
         {{"icms_cst", "60"}, {"icms_aliquota", "12.00"}, {"icms_base_calculo", "2450.00"}, {"icms_valor", "294.00"}}},
        // CST 90 on a trip starting in Paraná, with the destination's share.
        {7606, "1", 16, "4.00", 0, 0,
         {{"icms_cst", "90"}, {"icms_aliquota_reducao", "0.00"}, {"cidade_ini_cMun", "4119905"},
          {"cidade_ini_xMun", "Ponta Grossa"}, {"cidade_ini_UF", "PR"}, {"difa_aliquota_uf_destino", "18.00"},
          {"difa_base_calc_uf_destino", "2450.00"}, {"difa_aliquota_interestadual", "12.00"},
          {"difa_percentual_partilha", "100.00"}, {"difa_valor_icms_uf_destino", "147.00"},
          {"difa_valor_icms_uf_inicio", "0.00"}}},
        // Under Simples Nacional: no ICMS group.
        {7607, "1", 17, "4.00", 0, 0, {{"icms_simples_nacional", "1"}, {"regime_tributario", "1"}}},
    };
    // Handed out by const reference: the list is shared, and no caller can alter it.
    return ctes;
}

// Builds the demo's statements in the order they have to run: the parameters and parties, the
// freight components, the two rows of each CT-e, and then whatever refers to them. The shown
// tables declare no foreign keys, so a wrong order would often raise no error: an UPDATE of a CT-e
// not yet inserted just changes no row, and an INSERT ... SELECT from it adds none.
std::vector<QString> Demo()
{
    // These rows do not depend on the CT-e. The two columns set on PARAMETROS are created by Ddl,
    // so the schema has to be in place first. Party 7601 is the sender that InsereCTe writes on
    // the CTE rows, and components 7601 (freight) and 7602 (toll) are the ones the service values
    // point to.
    std::vector<QString> demo = {
        QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET VERSAO_CTE_MODAL = '4.00', "
                       "NOME_RESP_TECNICO = 'SUPORTE SERRA AZUL' WHERE CODIGO_EMPRESA = 1"),
        // The parties of the demo CT-e; the recipient bills by e-mail.
        QStringLiteral(R"(INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, CPF_CNPJ, UF)
            VALUES (7601, 7601, 'Cooperativa de Carnes Oeste Catarinense', 'J', 1, '76.017.601/0001-79', 'SC'))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, CPF_CNPJ, UF)
            VALUES (7602, 7602, 'Distribuidora Paulista de Alimentos Ltda', 'J', 1, '76.027.602/0001-02', 'SP'))"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                       "VALUES (7601, 7601, 'FA', 'fretes@carnesoeste.com.br')"),
        QStringLiteral("INSERT INTO VORNA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, UNIDADE, ATIVO) "
                       "VALUES (7601, 'FRETE PESO REFRIGERADO', 'UN', 1)"),
        QStringLiteral("INSERT INTO VORNA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, UNIDADE, ATIVO) "
                       "VALUES (7602, 'PEDAGIO', 'UN', 1)"),
        QStringLiteral("INSERT INTO VORNA_FIS.CTE_COMPONENTE_TRANSPORTE (ID_CTE_COMPONENTE_TRANSPORTE, CODIGO_MATERIAL) "
                       "VALUES (7601, 7601)"),
        QStringLiteral("INSERT INTO VORNA_FIS.CTE_COMPONENTE_TRANSPORTE (ID_CTE_COMPONENTE_TRANSPORTE, CODIGO_MATERIAL) "
                       "VALUES (7602, 7602)"),
    };
    // Each CT-e needs both of its rows, under the same id, to show up in V_CTE.
    for (const CTeDemo& cte : CTesDemo()) {
        // The access key is made by this INSERT, so the statements further down that copy the key
        // of 7601 can run only after it.
        demo.push_back(InsereCTe(cte));
        // Columns missing from both the full CT-e and its changes stay NULL here; two of them, the
        // key a complement refers to and the original key of a substitute, are filled later by
        // UPDATE.
        demo.push_back(InsereDados(cte.id, cte.mudancas));
    }
    // Rows that hang from the CT-e above, so they come after the loop. The two components of 7601,
    // 2270 and 180, add up to its 2450.00. The complement and the substitute read the key of 7601
    // with a SELECT because the database computes it, and it is not known while this list is
    // written. TOMADOR_ID_ENTIDADE is set for 7603, the one with payer role 4. The owner's columns
    // are filled for the vehicle of ownership type 'T' and left NULL for the two of type 'P'.
    const char* const linhas[] = {
        "UPDATE VORNA_FIS.CTE SET ID_CTE_SUBSTITUIDO = 7601 WHERE ID_CTE = 7603",
        "UPDATE VORNA_FIS.CTE SET TOMADOR_ID_ENTIDADE = 64101 WHERE ID_CTE = 7603",
        // The two NF-e of the frozen beef (7601) and one of the 3.00 CT-e.
        "INSERT INTO VORNA_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, MODELO, CHAVE_ACESSO) VALUES "
        "(7601, 7601, 55, '42260376017601000179550010000045611361228015')",
        "INSERT INTO VORNA_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, MODELO, CHAVE_ACESSO) VALUES "
        "(7602, 7601, 55, '42260376017601000179550010000045621361307206')",
        "INSERT INTO VORNA_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, MODELO, CHAVE_ACESSO) VALUES "
        "(7603, 7604, 55, '42260376017601000179550010000045631361386391')",
        "INSERT INTO VORNA_FIS.CTE_SERVICO_COMPONENTE (ID_CTE_SERVICO_COMPONENTE, ID_CTE, "
        "ID_CTE_COMPONENTE_TRANSPORTE, VALOR) VALUES (7601, 7601, 7601, 2270)",
        "INSERT INTO VORNA_FIS.CTE_SERVICO_COMPONENTE (ID_CTE_SERVICO_COMPONENTE, ID_CTE, "
        "ID_CTE_COMPONENTE_TRANSPORTE, VALOR) VALUES (7602, 7601, 7602, 180)",
        "INSERT INTO VORNA_FIS.CTE_CARGA (ID_CTE_CARGA, ID_CTE, CODIGO_UNIDADE, TIPO_MEDIDA, QUANTIDADE) "
        "VALUES (7601, 7601, '01', 'PESO BRUTO', 18500)",
        "INSERT INTO VORNA_FIS.CTE_CARGA (ID_CTE_CARGA, ID_CTE, CODIGO_UNIDADE, TIPO_MEDIDA, QUANTIDADE) "
        "VALUES (7602, 7601, '03', 'CAIXAS', 740)",
        // The complement and the substitute name 7601 by its key.
        "INSERT INTO VORNA_FIS.CTE_COMPLEMENTO (ID_CTE_COMPLEMENTO, ID_CTE, CHAVE_ACESSO) "
        "SELECT 7601, 7602, CHAVE_ACESSO FROM VORNA_FIS.CTE WHERE ID_CTE = 7601",
        "UPDATE VORNA_FIS.CTE_DADOS_EMISSAO SET CHAVE_ACESSO_COMPLEMENTO = (SELECT CHAVE_ACESSO FROM VORNA_FIS.CTE "
        "WHERE ID_CTE = 7601) WHERE ID_CTE_DADOS = 7602",
        "UPDATE VORNA_FIS.CTE_DADOS_EMISSAO SET CTESUB_CH_ACESSO_CTE_ORIGINAL = (SELECT CHAVE_ACESSO FROM "
        "VORNA_FIS.CTE WHERE ID_CTE = 7601) WHERE ID_CTE_DADOS = 7603",
        "INSERT INTO VORNA_FIS.CTE_COMPLEMENTO_COMPONENTE (ID_CTE_COMPLEMENTO_COMPONENTE, ID_CTE_COMPLEMENTO, "
        "ID_CTE_COMPONENTE_TRANSPORTE, VALOR) VALUES (7601, 7601, 7602, 180)",
        "INSERT INTO VORNA_FIS.CTE_VEICULO (ID_CTE_VEICULO, ID_CTE, CODIGO_EQUIPAMENTO, RENAVAM, PLACA, TARA, "
        "CAPACIDADE_KG, CAPACIDADE_M3, TIPO_PROPRIEDADE_VEICULO, TIPO_RODADO, TIPO_CARROCERIA, UF) VALUES "
        "(7601, 7601, '76', '123456789', 'QHT7F61', 9800, 25000, 90, 'P', '03', '02', 'SC')",
        "INSERT INTO VORNA_FIS.CTE_VEICULO (ID_CTE_VEICULO, ID_CTE, CODIGO_EQUIPAMENTO, RENAVAM, PLACA, TARA, "
        "CAPACIDADE_KG, CAPACIDADE_M3, TIPO_PROPRIEDADE_VEICULO, TIPO_RODADO, TIPO_CARROCERIA, UF) VALUES "
        "(7602, 7604, '77', '223456789', 'MLK2A76', 9800, 25000, 90, 'P', '03', '02', 'SC')",
        "INSERT INTO VORNA_FIS.CTE_VEICULO (ID_CTE_VEICULO, ID_CTE, CODIGO_EQUIPAMENTO, RENAVAM, PLACA, TARA, "
        "CAPACIDADE_KG, CAPACIDADE_M3, TIPO_PROPRIEDADE_VEICULO, TIPO_RODADO, TIPO_CARROCERIA, UF, "
        "PROPRIETARIO_TIPO_PESSOA, PROPRIETARIO_CPF_CNPJ, PROPRIETARIO_RNTRC, PROPRIETARIO_NOME, PROPRIETARIO_IE, "
        "PROPRIETARIO_UF) VALUES (7603, 7604, '78', '3456789', 'MLK2B76', 7200, 30000, 110, 'T', NULL, '02', 'PR', "
        "'J', '76.017.601/0001-79', '765432', 'Cooperativa de Carnes Oeste Catarinense', '255.765.432', 'SC')",
        "INSERT INTO VORNA_FIS.CTE_MOTORISTA (ID_CTE_MOTORISTA, ID_CTE, NOME, CPF) "
        "VALUES (7601, 7601, 'JOAO CARLOS DA SILVA', '76012345097')",
        "INSERT INTO VORNA_FIS.CTE_MOTORISTA (ID_CTE_MOTORISTA, ID_CTE, NOME, CPF) "
        "VALUES (7602, 7604, 'PEDRO ALVES', '76098765006')",
        // A trip of two of them, sent from the trip tab, also reached from
        // load list 7850, whose authorised NF-e 7850 the trip carries.
        "INSERT INTO VORNA_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, SITUACAO, DATA_EMISSAO) VALUES (7620, 'A', TRUNC(SYSDATE))",
        "INSERT INTO VORNA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE, SEQUENCIAL_NOTA_SAIDA) "
        "VALUES (7620, 7620, 7605, 7850)",
        "INSERT INTO VORNA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE, SEQUENCIAL_NOTA_SAIDA) "
        "VALUES (7621, 7620, 7607, 7850)",
        "INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, FORMA_EMISSAO, "
        "NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, NOME_DEST, VALOR_TOTAL, DATA_EMISSAO, DATA_CRIACAO, CHAVE_ACESSO) "
        "VALUES (7850, 1, 1, 'A', 1, 7850, '1', 1, 'Distribuidora Paulista de Alimentos Ltda', 98000.00, "
        "TRUNC(SYSDATE), SYSDATE, VORNA.PKG_DEMO.CHAVE_ACESSO(42, 0, '11222333000181', 55, 1, 7850))",
        "INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
        "SEQUENCIAL_ROMANEIO, SITUACAO, ID_NOTA_FISCAL) VALUES (7850, 1, 7850, '1', 7850, 'A', 7850)",
    };
    // Appended after the CT-e rows, in the order written above. The cargo loop that follows uses
    // the CT-e's id as the cargo row's id too, which works because it starts at 7603: cargo ids
    // 7601 and 7602 are taken by the weight and the boxes of CT-e 7601. Adding 7602 to that loop
    // would break the primary key.
    for (const char* linha : linhas)
        demo.push_back(QString::fromUtf8(linha));
    // Every other normal or substitute CT-e carries the same cargo by weight.
    for (int id : {7603, 7604, 7605, 7606, 7607})
        demo.push_back(QStringLiteral("INSERT INTO VORNA_FIS.CTE_CARGA (ID_CTE_CARGA, ID_CTE, CODIGO_UNIDADE, "
                                      "TIPO_MEDIDA, QUANTIDADE) VALUES (%1, %1, '01', 'PESO BRUTO', 18500)")
                           .arg(id));
    // The registrar below receives this list as its last part, apart from the table changes and
    // from the two measure types that it adds before the demo.
    return demo;
}

// The schema changes behind the emission, written in dependency order. The columns added to CTE
// and the table from TabelaDados come before VisaoCTe, which selects VERSAO_MODAL and the
// contingency columns; CTE_TIPO_MEDIDA comes before its view, and CTE_DOCUMENTO before the ALTERs
// that give it the pickup columns. A new column that V_CTE is to show must be placed above the
// call to VisaoCTe.
std::vector<QString> Ddl()
{
    // The added columns are nullable, so CT-e and parameter rows that already exist stay valid.
    // The new tables tie to a CT-e by a plain ID_CTE with no foreign key: deleting a CT-e leaves
    // its rows behind, and their ids have no default, so each INSERT must bring one. Widths tell
    // the format expected: RETIRADA_CNPJ has 14 characters, digits alone, while the 18 of
    // PROPRIETARIO_CPF_CNPJ also hold the punctuation, as in '76.017.601/0001-79'.
    // CTE_CANCELAMENTO is keyed by ID_CTE, so it keeps one cancellation per CT-e.
    return {
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD VERSAO_CTE_MODAL VARCHAR2(5)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD NOME_RESP_TECNICO VARCHAR2(60)"),
        QStringLiteral("CREATE SEQUENCE VORNA_FIS.SQ_CTE_NUMERO_LOTE START WITH 1"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD VERSAO_MODAL VARCHAR2(5)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD FECHADO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD CONTINGENCIA_DATA DATE"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD CONTINGENCIA_JUSTIFICATIVA VARCHAR2(256)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD USUARIO_TRANSMISSAO VARCHAR2(30)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD DATA_AUTORIZACAO DATE"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD NUMERO_PROTOCOLO VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD ARQUIVO_TX2 CLOB"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD ARQUIVO_CTE CLOB"),
        // Who issued the previous documents: 0 sender ... 4 payer.
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD EMISSOR_DOC_ANTERIOR_PAPEL NUMBER(1)"),
        TabelaDados(),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CTE_DOCUMENTO (
            ID_CTE_DOCUMENTO NUMBER(10) NOT NULL,
            ID_CTE NUMBER(10) NOT NULL,
            MODELO NUMBER(2),
            SERIE VARCHAR2(3),
            NUMERO_DOCUMENTO NUMBER(10),
            DATA_EMISSAO DATE,
            VALOR_BASE_ICMS NUMBER(15,2),
            VALOR_ICMS NUMBER(15,2),
            VALOR_BASE_ICMS_ST NUMBER(15,2),
            VALOR_ICMS_ST NUMBER(15,2),
            VALOR_PRODUTOS NUMBER(15,2),
            VALOR_NOTA NUMBER(15,2),
            CFOP VARCHAR2(4),
            CHAVE_ACESSO VARCHAR2(44),
            PIN VARCHAR2(9),
            DATA_PREVISAO_ENTREGA DATE,
            PRIMARY KEY (ID_CTE_DOCUMENTO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CTE_COMPONENTE_TRANSPORTE (
            ID_CTE_COMPONENTE_TRANSPORTE NUMBER(10) NOT NULL,
            CODIGO_MATERIAL NUMBER(10),
            PRIMARY KEY (ID_CTE_COMPONENTE_TRANSPORTE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CTE_SERVICO_COMPONENTE (
            ID_CTE_SERVICO_COMPONENTE NUMBER(10) NOT NULL,
            ID_CTE NUMBER(10) NOT NULL,
            ID_CTE_COMPONENTE_TRANSPORTE NUMBER(10),
            VALOR NUMBER(15,2),
            PRIMARY KEY (ID_CTE_SERVICO_COMPONENTE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CTE_CARGA (
            ID_CTE_CARGA NUMBER(10) NOT NULL,
            ID_CTE NUMBER(10) NOT NULL,
            CODIGO_UNIDADE VARCHAR2(2),
            TIPO_MEDIDA VARCHAR2(20),
            QUANTIDADE NUMBER(15,4),
            PRIMARY KEY (ID_CTE_CARGA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CTE_TIPO_MEDIDA (
            CODIGO_UNIDADE VARCHAR2(2) NOT NULL,
            TIPO_MEDIDA VARCHAR2(20),
            PRIMARY KEY (CODIGO_UNIDADE)))"),
        QStringLiteral("CREATE VIEW VORNA_FIS.V_CTE_TIPO_MEDIDA AS SELECT CODIGO_UNIDADE, TIPO_MEDIDA "
                       "FROM VORNA_FIS.CTE_TIPO_MEDIDA"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CTE_SEGURO (
            ID_CTE_SEGURO NUMBER(10) NOT NULL,
            ID_CTE NUMBER(10) NOT NULL,
            RESPONSAVEL NUMBER(1),
            SEGURADORA VARCHAR2(60),
            APOLICE VARCHAR2(20),
            AVERBACAO VARCHAR2(40),
            VALOR_CARGA NUMBER(15,2),
            PRIMARY KEY (ID_CTE_SEGURO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CTE_DOCANTERIOR (
            ID_CTE_DOCANTERIOR NUMBER(10) NOT NULL,
            ID_CTE NUMBER(10) NOT NULL,
            CHAVE_ACESSO VARCHAR2(44),
            PRIMARY KEY (ID_CTE_DOCANTERIOR)))"),
        // Where a paper note's goods are picked up, when not at its sender's.
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_DOCUMENTO ADD RETIRADA_DIFERENTE NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_DOCUMENTO ADD RETIRADA_CNPJ VARCHAR2(14)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_DOCUMENTO ADD RETIRADA_RAZAO_SOCIAL VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_DOCUMENTO ADD RETIRADA_ENDERECO VARCHAR2(255)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_DOCUMENTO ADD RETIRADA_NUMERO VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_DOCUMENTO ADD RETIRADA_BAIRRO VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_DOCUMENTO ADD RETIRADA_CIDADE_COD_IBGE VARCHAR2(7)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_DOCUMENTO ADD RETIRADA_CIDADE VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_DOCUMENTO ADD RETIRADA_UF VARCHAR2(2)"),
        // A trip order's previous documents and their issuer, which its CT-e
        // carries in place of its own.
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_VIAGEM_PEDIDO ADD EMISSOR_DOC_ANTERIOR_PAPEL NUMBER(1)"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.VIAGEM_PEDIDO_DOCANTERIOR (
            ID_VIAGEM_PEDIDO_DOCANTERIOR NUMBER(10) NOT NULL,
            ID_CTE_VIAGEM_PEDIDO NUMBER(10) NOT NULL,
            CHAVE_ACESSO VARCHAR2(44),
            PRIMARY KEY (ID_VIAGEM_PEDIDO_DOCANTERIOR)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CTE_COMPLEMENTO (
            ID_CTE_COMPLEMENTO NUMBER(10) NOT NULL,
            ID_CTE NUMBER(10) NOT NULL,
            CHAVE_ACESSO VARCHAR2(44),
            PRIMARY KEY (ID_CTE_COMPLEMENTO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CTE_COMPLEMENTO_COMPONENTE (
            ID_CTE_COMPLEMENTO_COMPONENTE NUMBER(10) NOT NULL,
            ID_CTE_COMPLEMENTO NUMBER(10) NOT NULL,
            ID_CTE_COMPONENTE_TRANSPORTE NUMBER(10),
            VALOR NUMBER(15,2),
            PRIMARY KEY (ID_CTE_COMPLEMENTO_COMPONENTE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CTE_VALE_PEDAGIO (
            ID_CTE_VALE_PEDAGIO NUMBER(10) NOT NULL,
            ID_CTE NUMBER(10) NOT NULL,
            CNPJ_FORNECEDOR VARCHAR2(18),
            NUMERO_COMPRA VARCHAR2(20),
            CNPJ_PAGADOR VARCHAR2(18),
            PRIMARY KEY (ID_CTE_VALE_PEDAGIO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CTE_VEICULO (
            ID_CTE_VEICULO NUMBER(10) NOT NULL,
            ID_CTE NUMBER(10) NOT NULL,
            CODIGO_EQUIPAMENTO VARCHAR2(10),
            RENAVAM VARCHAR2(11),
            PLACA VARCHAR2(8),
            TARA NUMBER(10),
            CAPACIDADE_KG NUMBER(10),
            CAPACIDADE_M3 NUMBER(10),
            TIPO_PROPRIEDADE_VEICULO VARCHAR2(1),
            TIPO_RODADO VARCHAR2(2),
            TIPO_CARROCERIA VARCHAR2(2),
            UF VARCHAR2(3),
            PROPRIETARIO_TIPO_PESSOA VARCHAR2(1),
            PROPRIETARIO_CPF_CNPJ VARCHAR2(18),
            PROPRIETARIO_RNTRC VARCHAR2(8),
            PROPRIETARIO_NOME VARCHAR2(60),
            PROPRIETARIO_IE VARCHAR2(20),
            PROPRIETARIO_UF VARCHAR2(3),
            PRIMARY KEY (ID_CTE_VEICULO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CTE_MOTORISTA (
            ID_CTE_MOTORISTA NUMBER(10) NOT NULL,
            ID_CTE NUMBER(10) NOT NULL,
            NOME VARCHAR2(60),
            CPF VARCHAR2(14),
            PRIMARY KEY (ID_CTE_MOTORISTA)))"),
        VisaoCTe(),
        // What the server's cancellation of a CT-e recorded.
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.CTE_CANCELAMENTO (
            ID_CTE NUMBER(10) NOT NULL,
            SITUACAO VARCHAR2(1),
            DATA_CANCELAMENTO DATE,
            PRIMARY KEY (ID_CTE)))"),
    };
}

// After the trip monitoring's columns of the CT-e, which the view shows.
const SchemaRegistrar kCteEmissao({
    QStringLiteral("VORNA_FIS"),
    960,
    Ddl(),
    {
        QStringLiteral("INSERT INTO VORNA_FIS.CTE_TIPO_MEDIDA (CODIGO_UNIDADE, TIPO_MEDIDA) VALUES ('01', 'PESO BRUTO')"),
        QStringLiteral("INSERT INTO VORNA_FIS.CTE_TIPO_MEDIDA (CODIGO_UNIDADE, TIPO_MEDIDA) VALUES ('03', 'UNIDADE')"),
    },
    Demo(),
});

// The reform's IBS and CBS reach the CT-e with the rest of the consumption
// taxes: from 2026 on.
const PackageRegistrar kPkgReformaCTe([](ne::data::ServerRegistry& registry) {
    // A CT-e's situation letter as the screens show it.
    registry.AddMacro(QStringLiteral("VORNA_FIS.PKG_CTE.DESCRICAO_SITUACAO"),
                      QStringLiteral("(CASE ($1) WHEN 'D' THEN 'Digitação' WHEN 'P' THEN 'Em Processamento' "
                                     "WHEN 'A' THEN 'Autorizado' WHEN 'C' THEN 'Cancelado' WHEN 'G' THEN 'Denegado' "
                                     "WHEN 'I' THEN 'Inutilizado' ELSE ($1) END)"),
                      ne::data::ftString);
    // The server's cancellation of a CT-e with the letter it ends in ('C',
    // or 'G' for a denied one) and its date; it leaves the commit to the
    // caller.
    registry.AddProcedure(
        QStringLiteral("VORNA_FIS.PKG_CTE.CANCELAR_CTE"),
        [](ne::data::ServerCall& call) {
            // One set of parameters serves the three statements, bound by name. The argument
            // numbers follow the declaration after this body: 0 is P_ID_CTE, 1 is P_DATA and 2 is
            // P_SITUACAO, so reordering that list means changing these indexes.
            ne::data::Params params;
            params.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(call.ArgFloat(0));
            // The letter is stored as the caller sends it, both on the CT-e and in the
            // cancellation record; its value is not checked here.
            params.CreateParam(ne::data::ftString, QStringLiteral("SITUACAO")).SetAsString(call.ArgString(2));
            // The CT-e's current situation is not looked at and the number of rows changed is not
            // read, so the decision on whether a CT-e may be cancelled rests with the caller.
            call.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET SITUACAO = :SITUACAO WHERE ID_CTE = :ID"), params);
            // The record is keyed by ID_CTE alone, so a second cancellation of the same CT-e would
            // hit the primary key without this DELETE. With it, the later letter and date replace
            // the earlier ones; on a first call it removes nothing.
            call.Db().ExecSQL(QStringLiteral("DELETE FROM VORNA_FIS.CTE_CANCELAMENTO WHERE ID_CTE = :ID"), params);
            // Added only now because the INSERT is the first statement to name :DATA.
            params.CreateParam(ne::data::ftDateTime, QStringLiteral("DATA")).SetValue(call.Arg(1));
            // With no commit between them, the new letter and this record belong to the caller's
            // transaction and are kept or undone together.
            call.Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.CTE_CANCELAMENTO (ID_CTE, SITUACAO, DATA_CANCELAMENTO) "
                                             "VALUES (:ID, :SITUACAO, :DATA)"),
                              params);
        },
        {{QStringLiteral("P_ID_CTE"), ne::data::ftFloat, ne::data::ptInput},
         {QStringLiteral("P_DATA"), ne::data::ftDateTime, ne::data::ptInput},
         {QStringLiteral("P_SITUACAO"), ne::data::ftString, ne::data::ptInput}});
    // The emission form of a CT-e before its send, with the contingency's
    // date and reason; the access key carries the form, so it is made again.
    registry.AddProcedure(
        QStringLiteral("VORNA_FIS.PKG_CTE.SETAR_FORMA_EMISSAO"),
        [](ne::data::ServerCall& call) {
            // A set of its own for the query, which names just :ID; the UPDATE further down has
            // five parameters and gets another.
            ne::data::Params id;
            id.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(call.ArgFloat(0));
            // Reads the present key, since the new one is made from it and not from the CT-e's
            // other columns.
            const auto linha = call.Db().SelectRow(
                QStringLiteral("SELECT CHAVE_ACESSO FROM VORNA_FIS.CTE WHERE ID_CTE = :ID"), id);
            // An unknown id gives an empty row, and front() on it would be undefined, hence the
            // test. A CT-e whose key is still NULL also ends up here as an empty string.
            QString chave = linha.empty() ? QString() : linha.front().toString();
            // The form is declared as a float parameter, as numbers are in this package, and is
            // cut to a whole number because it is one digit of the key.
            const int forma = int(call.ArgFloat(1));
            // In the 44-digit key the emission form is digit 35, just before the eight digits of
            // the code, and the last digit checks all the others. Changing the form from 1 to 5,
            // for example, therefore changes digit 35 and calls for a new check digit.
            chave = ChaveNaFormaDeEmissao(chave, forma);
            ne::data::Params params;
            params.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(call.ArgFloat(0));
            params.CreateParam(ne::data::ftInteger, QStringLiteral("FORMA")).SetAsInteger(forma);
            // Date and reason are written whatever the form is. A call that puts a CT-e back to
            // normal emission thus overwrites those of an earlier contingency with what it is
            // given, and once the date is NULL the view shows no contingency date either.
            params.CreateParam(ne::data::ftDateTime, QStringLiteral("DATA")).SetValue(call.Arg(2));
            params.CreateParam(ne::data::ftString, QStringLiteral("MOTIVO")).SetValue(call.Arg(3));
            // A CT-e with no key yet keeps NULL, sent as an empty QVariant and not as empty text;
            // its form, date and reason are still stored.
            params.CreateParam(ne::data::ftString, QStringLiteral("CHAVE"))
                .SetValue(chave.isEmpty() ? QVariant() : QVariant(chave));
            // Form and key change in the same statement, so no reader finds a key that disagrees
            // with FORMA_EMISSAO. V_CTE cuts the code and the check digit out of the stored key,
            // so it follows at once. The commit is left to the caller here too.
            call.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET FORMA_EMISSAO = :FORMA, CONTINGENCIA_DATA = :DATA, "
                                             "CONTINGENCIA_JUSTIFICATIVA = :MOTIVO, CHAVE_ACESSO = :CHAVE WHERE ID_CTE = :ID"),
                              params);
        },
        {{QStringLiteral("P_ID_CTE"), ne::data::ftFloat, ne::data::ptInput},
         {QStringLiteral("P_FORMA"), ne::data::ftFloat, ne::data::ptInput},
         {QStringLiteral("P_DATA"), ne::data::ftDateTime, ne::data::ptInput},
         {QStringLiteral("P_MOTIVO"), ne::data::ftString, ne::data::ptInput}});
    // The argument takes the place of $1 in the SQL, so the date may be a column or an expression.
    // The limit itself counts: 01/01/2026 at midnight gives 1, and 31/12/2025 at 23:59 gives 0. A
    // NULL date fails the comparison and falls to the ELSE, giving 0 and not NULL.
    registry.AddMacro(
        QStringLiteral("VORNA_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO.REFORMA_TRIBUTARIA_ATIVA_CTE"),
        QStringLiteral("CASE WHEN ($1) >= TO_DATE('01/01/2026', 'DD/MM/YYYY') THEN 1 ELSE 0 END"),
        ne::data::ftInteger);
});

} // namespace
} // namespace ne::server
