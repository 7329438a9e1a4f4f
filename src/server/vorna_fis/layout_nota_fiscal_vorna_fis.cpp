// What the printing of notes on pre-printed paper forms reads: the report
// layouts the users design for their forms, the layout each order category
// prints its notes with; and what the tax authority's reserved box of a
// note's conference copy shows. Demo: the 18 × 18 cm form's layout, a
// category printing with it and, on company 1's load list 9000849, a note of
// that category in typing (8841), one sent in contingency (8842) and a
// cancelled one (8843).
#include "server/schema_script.h"

namespace ne::server {
namespace {

// Sets up the layout table with its sequence and the columns that lead to it, then seeds a chain
// to print from: note 8841 holds category 738010 in CATEGORIA, and that category holds layout
// 9000810 in ID_LAYOUT_NOTA_FISCAL. Notes 8842 and 8843 are inserted without a category, so no
// layout can be reached from them. Each note also has an exit note in VORNA_MAT that points back
// through ID_NOTA_FISCAL and places it on the load list. Although registered under VORNA_FIS, the
// statements also touch VORNA_VEN, VORNA_NFE and VORNA_MAT, whose tables must exist beforehand.
const SchemaRegistrar kLayoutNotaFiscalVornaFis({
    QStringLiteral("VORNA_FIS"),
    990,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FIS.LAYOUT_NOTA_FISCAL (
            ID_LAYOUT_NOTA_FISCAL NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(40),
            LAYOUT BLOB,
            PRIMARY KEY (ID_LAYOUT_NOTA_FISCAL)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_FIS.SQ_LAYOUT_NOTA_FISCAL START WITH 1"),
        QStringLiteral("ALTER TABLE VORNA_VEN.CATEGORIA_PEDIDO ADD ID_LAYOUT_NOTA_FISCAL NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD INFORMACOES_ADICIONAIS_FISCO VARCHAR2(2000)"),
    },
    {},
    {
        QStringLiteral(R"(INSERT INTO VORNA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO, LAYOUT)
            VALUES (9000810, 'FORMULARIO 18X18', '<relatorio dados="RBpp_NotaFiscal">
  <pagina papel="A4" margens="8 8 8 8"/>
  <banda tipo="detalhe" altura="34" nova-pagina="1">
    <campo x="120" y="0" largura="44" altura="6" fonte="11" negrito="1" campo="NUMERO_DOCUMENTO"/>
    <campo x="0" y="10" largura="110" altura="5" campo="NOME_DEST"/>
    <campo x="110" y="10" largura="54" altura="5" campo="CNPJ_CPF_DESTINATARIO"/>
    <campo x="0" y="16" largura="110" altura="5" campo="ENDERECO_DEST"/>
    <campo x="110" y="16" largura="54" altura="5" campo="CIDADE_DEST"/>
    <campo x="0" y="24" largura="60" altura="5" campo="DESC_CATEGORIA"/>
    <sub-relatorio dados="RBpp_ItemNota">
      <banda tipo="detalhe" altura="5">
        <campo x="0" y="0" largura="90" altura="5" campo="DESCRICAO"/>
        <campo x="90" y="0" largura="14" altura="5" campo="UNIDADE"/>
        <campo x="104" y="0" largura="28" altura="5" campo="QUANTIDADE" formato="#,##0.000" alinhamento="direita"/>
        <campo x="132" y="0" largura="32" altura="5" campo="VALOR_TOTAL" formato="#,##0.00" alinhamento="direita"/>
      </banda>
    </sub-relatorio>
  </banda>
</relatorio>'))"),
        QStringLiteral("INSERT INTO VORNA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                       "ID_LAYOUT_NOTA_FISCAL) VALUES (738010, 'VENDA EM FORMULARIO', 9000810)"),
        QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, "
                       "FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, NOME_DEST, VALOR_TOTAL, CATEGORIA, "
                       "DATA_EMISSAO, DATA_CRIACAO) VALUES (9000810, 1, 1, 'D', 1, 8841, '1', 1, 'ACOUGUE DEMO', "
                       "525.00, 738010, TRUNC(SYSDATE), SYSDATE)"),
        QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, "
                       "FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, NOME_DEST, VALOR_TOTAL, "
                       "DATA_EMISSAO, DATA_CRIACAO) VALUES (9000811, 1, 1, 'P', 4, 8842, '1', 1, 'ACOUGUE DEMO', "
                       "310.00, TRUNC(SYSDATE), SYSDATE)"),
        QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, "
                       "FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, NOME_DEST, VALOR_TOTAL, "
                       "DATA_EMISSAO, DATA_CRIACAO) VALUES (9000812, 1, 1, 'C', 1, 8843, '1', 1, 'ACOUGUE DEMO', "
                       "180.00, TRUNC(SYSDATE) - 1, SYSDATE)"),
        QStringLiteral("INSERT INTO VORNA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, DESCRICAO, UNIDADE_MEDIDA, "
                       "QUANTIDADE, VALOR_UNITARIO) VALUES (9000840, 9000810, 'ALCATRA BOVINA', 'KG', 12.5, 42)"),
        QStringLiteral("INSERT INTO VORNA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, DESCRICAO, UNIDADE_MEDIDA, "
                       "QUANTIDADE, VALOR_UNITARIO) VALUES (9000841, 9000812, 'COSTELA BOVINA', 'KG', 9, 20)"),
        QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                       "SEQUENCIAL_ROMANEIO, SITUACAO, ID_NOTA_FISCAL) VALUES (9000810, 1, 8841, '1', 9000849, 'D', 9000810)"),
        QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                       "SEQUENCIAL_ROMANEIO, SITUACAO, ID_NOTA_FISCAL) VALUES (9000811, 1, 8842, '1', 9000849, 'D', 9000811)"),
        QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                       "SEQUENCIAL_ROMANEIO, SITUACAO, ID_NOTA_FISCAL) VALUES (9000812, 1, 8843, '1', 9000849, 'C', 9000812)"),
    },
});

} // namespace
} // namespace ne::server
