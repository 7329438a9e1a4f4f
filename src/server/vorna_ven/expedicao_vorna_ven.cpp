// The customers' expedition files: the layouts (format letter, active,
// expedition or reception) and their ordered fields with masks, the fields a
// layout may name, the expedition data of each note, the customer's choice of
// layout and of the e-mail, and the company's auto text of the e-mail
// (notification process 7); in the demo, a customer per file format.
#include "server/schema_script.h"

namespace ne::server {
namespace {

// One customer per file format, each mailed its expedition file at its
// billing address: number, emission date and total of each note.
std::vector<QString> DemoClientesPorFormato()
{
    // One demo customer together with everything that hangs on it. The single id serves as the key
    // of its layout, entity, e-mail and customer rows, so the links between them can be read off
    // directly: customer 9000774 uses layout 9000774 and entity 9000774.
    struct Cliente {
        int id;
        // Exactly one letter, because the layout's FORMATO column is VARCHAR2(1). It also ends the
        // layout's description.
        const char* formato;
        const char* nome;
        // Fourteen digits without punctuation, written unchanged to both the entity's CPF_CNPJ and
        // the customer's CGC.
        const char* cnpj;
        const char* email;
    };
    // The texts are pasted into SQL literals as they stand, so an apostrophe would have to be
    // written doubled. They are read as Latin-1, so they should stay plain ASCII. A new id must be
    // free in all four tables that use it.
    const Cliente clientes[] = {
        {9000774, "T", "MERCADO VIRGULA LTDA", "90007740000142", "expedicao@mercadovirgula.com.br"},
        {9000775, "P", "ATACADO PONTO E VIRGULA LTDA", "90007750000188", "expedicao@atacadopv.com.br"},
        {9000776, "F", "FRIGORIFICO POSICIONAL LTDA", "90007760000113", "expedicao@posicional.com.br"},
        {9000777, "I", "DISTRIBUIDORA BARRA LTDA", "90007770000159", "expedicao@distbarra.com.br"},
        {9000778, "J", "SUPERMERCADOS JSON LTDA", "90007780000194", "expedicao@superjson.com.br"},
        {9000779, "E", "EMPORIO PLANILHA LTDA", "90007790000120", "expedicao@emporioplanilha.com.br"},
    };
    // Pairs of field name and mask, in the order they take in the file. Each name must be both a
    // column of V_DADOS_LAYOUT_ARQUIVO_EXP_REC and a row of EXPEDICAO_CAMPOS_DISP; no foreign key
    // checks this. A fourth pair would also need the loop bound below raised.
    const char* const campos[][2] = {{"NUMERO_DOCUMENTO", "999999"}, {"DATA_EMISSAO", "yyyymmdd"},
                                     {"VALOR_TOTAL", "99999,99"}};
    std::vector<QString> demo;
    // Runs on across all customers, as the key is unique over the whole field table. Six customers
    // with three fields each use 9000760 to 9000777; the overlap with the customer ids does no
    // harm, because those are keys of other tables.
    int idCampo = 9000760;
    for (const Cliente& c : clientes) {
        // The format letter fills both %2 markers, the one in the description and the one in
        // FORMATO, since arg replaces every occurrence of a marker.
        demo.push_back(QStringLiteral("INSERT INTO VORNA_VEN.LAYOUT_ARQUIVO_EXP_REC (ID_LAYOUT_ARQUIVO_EXP_REC, "
                                      "DESCRICAO, ATIVO, EXPEDICAO, FORMATO) VALUES (%1, 'EXPEDICAO FORMATO %2', 1, 1, "
                                      "'%2')")
                           .arg(c.id)
                           .arg(QLatin1String(c.formato)));
        // ORDEM counts from 1 while the array counts from 0, so NUMERO_DOCUMENTO gets 1 and
        // VALOR_TOTAL gets 3. Name and mask are passed in one arg call, which fills %3 and %4 in a
        // single pass, so neither text is searched for markers.
        for (int ordem = 0; ordem < 3; ++ordem)
            demo.push_back(QStringLiteral("INSERT INTO VORNA_VEN.LAYOUT_EXP_REC_CAMPOS (ID_LAYOUT_EXP_REC_CAMPOS, "
                                          "ID_LAYOUT_ARQUIVO_EXP_REC, CAMPO, FORMATO, ORDEM) VALUES (%1, %2, '%3', "
                                          "'%4', %5)")
                               .arg(idCampo++)
                               .arg(c.id)
                               .arg(QLatin1String(campos[ordem][0]), QLatin1String(campos[ordem][1]))
                               .arg(ordem + 1));
        demo.push_back(QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, "
                                      "TIPO_ENTIDADE, ATIVA, CPF_CNPJ) VALUES (%1, %1, '%2', 'J', 1, '%3')")
                           .arg(c.id)
                           .arg(QLatin1String(c.nome), QLatin1String(c.cnpj)));
        // The e-mail row borrows the customer's id as its own key, which leaves room for one
        // address per demo customer. A second one would need a key of its own.
        demo.push_back(QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, "
                                      "TIPO_MAIL, EMAIL) VALUES (%1, %1, 'FA', '%2')")
                           .arg(c.id)
                           .arg(QLatin1String(c.email)));
        // Comes last because it points to the layout and the entity inserted above. Setting
        // ENVIAR_ARQUIVO_EXPEDICAO_EMAIL to 1 and naming the layout are both done here, in columns
        // that the schema below adds to VORNA_FIN.CLIENTE, so these rows need that schema in
        // place.
        demo.push_back(QStringLiteral("INSERT INTO VORNA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, UF, "
                                      "ID_ENTIDADE, ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, ID_LAYOUT_ARQUIVO_EXP_REC) "
                                      "VALUES (%1, '%2', '%3', 'SC', %1, 1, %1)")
                           .arg(c.id)
                           .arg(QLatin1String(c.nome), QLatin1String(c.cnpj)));
    }
    return demo;
}

// Joins the tables, the fixed rows and the demo customers built above. A field offered to layouts
// needs a column in the data view and a row in EXPEDICAO_CAMPOS_DISP under the same name; the ten
// listed have both. PERMITE_EDICAO is 1 for just the three whose view column is always null.
// HORA_EMISSAO repeats DATA_EMISSAO, so only the mask can tell them apart, and a note dated with
// TRUNC(SYSDATE) has midnight as its time.
const SchemaRegistrar kExpedicaoVornaVen({
    QStringLiteral("VORNA_VEN"),
    950,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.LAYOUT_ARQUIVO_EXP_REC (
            ID_LAYOUT_ARQUIVO_EXP_REC NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(100),
            ATIVO NUMBER(1),
            EXPEDICAO NUMBER(1),
            FORMATO VARCHAR2(1),
            PRIMARY KEY (ID_LAYOUT_ARQUIVO_EXP_REC)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.LAYOUT_EXP_REC_CAMPOS (
            ID_LAYOUT_EXP_REC_CAMPOS NUMBER(10) NOT NULL,
            ID_LAYOUT_ARQUIVO_EXP_REC NUMBER(10) NOT NULL,
            CAMPO VARCHAR2(60) NOT NULL,
            FORMATO VARCHAR2(100),
            ORDEM NUMBER(4),
            PRIMARY KEY (ID_LAYOUT_EXP_REC_CAMPOS)))"),
        // The fields a layout may name, with their names in the file.
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.EXPEDICAO_CAMPOS_DISP (
            CAMPO VARCHAR2(60) NOT NULL,
            DESCRICAO VARCHAR2(100),
            PERMITE_EDICAO NUMBER(1),
            PRIMARY KEY (CAMPO)))"),
        QStringLiteral("CREATE VIEW VORNA_VEN.V_EXP_EXPEDICAO_CAMPOS_DISP AS "
                       "SELECT CAMPO, DESCRICAO, PERMITE_EDICAO FROM VORNA_VEN.EXPEDICAO_CAMPOS_DISP"),
        // One row per note; the fixed texts and zeros fields hold nothing,
        // their masks are their text.
        QStringLiteral(R"(CREATE VIEW VORNA_VEN.V_DADOS_LAYOUT_ARQUIVO_EXP_REC AS
            SELECT N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO, N.SERIE, N.DATA_EMISSAO, N.DATA_EMISSAO HORA_EMISSAO,
                   N.VALOR_TOTAL, N.NOME_DEST, N.CHAVE_ACESSO,
                   CAST(NULL AS VARCHAR2(10)) TEXTO_FIXO_1, CAST(NULL AS VARCHAR2(10)) TEXTO_FIXO_2,
                   CAST(NULL AS VARCHAR2(10)) ZEROS_1
              FROM VORNA_NFE.NOTA_FISCAL N)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CLIENTE ADD ENVIAR_ARQUIVO_EXPEDICAO_EMAIL NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.CLIENTE ADD ID_LAYOUT_ARQUIVO_EXP_REC NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD ID_AUTO_TEXTO_EXPED_FAT_EMAIL NUMBER(10)"),
    },
    {
        QStringLiteral("INSERT INTO VORNA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) "
                       "VALUES (7, 'Arquivo Expedição', 'expedicao@quorvane.com.br')"),
        QStringLiteral("INSERT INTO VORNA_VEN.EXPEDICAO_CAMPOS_DISP (CAMPO, DESCRICAO, PERMITE_EDICAO) "
                       "VALUES ('NUMERO_DOCUMENTO', 'Numero Nota', 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.EXPEDICAO_CAMPOS_DISP (CAMPO, DESCRICAO, PERMITE_EDICAO) "
                       "VALUES ('SERIE', 'Serie', 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.EXPEDICAO_CAMPOS_DISP (CAMPO, DESCRICAO, PERMITE_EDICAO) "
                       "VALUES ('DATA_EMISSAO', 'Data Emissao', 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.EXPEDICAO_CAMPOS_DISP (CAMPO, DESCRICAO, PERMITE_EDICAO) "
                       "VALUES ('HORA_EMISSAO', 'Hora Emissao', 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.EXPEDICAO_CAMPOS_DISP (CAMPO, DESCRICAO, PERMITE_EDICAO) "
                       "VALUES ('VALOR_TOTAL', 'Valor Total', 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.EXPEDICAO_CAMPOS_DISP (CAMPO, DESCRICAO, PERMITE_EDICAO) "
                       "VALUES ('NOME_DEST', 'Destinatario', 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.EXPEDICAO_CAMPOS_DISP (CAMPO, DESCRICAO, PERMITE_EDICAO) "
                       "VALUES ('CHAVE_ACESSO', 'Chave Acesso', 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.EXPEDICAO_CAMPOS_DISP (CAMPO, DESCRICAO, PERMITE_EDICAO) "
                       "VALUES ('TEXTO_FIXO_1', 'Texto Fixo 1', 1)"),
        QStringLiteral("INSERT INTO VORNA_VEN.EXPEDICAO_CAMPOS_DISP (CAMPO, DESCRICAO, PERMITE_EDICAO) "
                       "VALUES ('TEXTO_FIXO_2', 'Texto Fixo 2', 1)"),
        QStringLiteral("INSERT INTO VORNA_VEN.EXPEDICAO_CAMPOS_DISP (CAMPO, DESCRICAO, PERMITE_EDICAO) "
                       "VALUES ('ZEROS_1', 'Zeros 1', 1)"),
    },
    DemoClientesPorFormato(),
});

} // namespace
} // namespace ne::server
