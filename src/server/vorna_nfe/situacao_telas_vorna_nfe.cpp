// The electronic-document schema's state texts: the captions and colours the
// windows give each invoice state (VORNA_NFE.DESCRICAO_SITUACAO_TELAS), the
// description of a state of an incoming invoice ('NE') or of the company's
// own NF-e ('NF'), and of an NF-e issue mode.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/database.h"

namespace ne::server {
namespace {

using ne::data::ServerCall;

// Keeps the texts and colours of invoice states in two lookup tables and answers for them through
// one procedure and two SQL macros. The script creates the tables before it fills them, and its
// last group adds a sample note with its manifestation events. One table is keyed by code alone;
// the other needs the document type as well, because a letter changes meaning: 'D' is DIVERGÊNCIAS
// under 'NE' and DENEGADA under 'NF'. The two do not share their codes either, as 'D' is the open
// state in the first. A new state needs only a row, a new issue mode a change of the macro's CASE.
const SchemaRegistrar kSituacaoTelas({
    QStringLiteral("VORNA_NFE"),
    21,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_NFE.SITUACAO_TELAS (
            CODIGO VARCHAR2(2) NOT NULL,
            DESCRICAO VARCHAR2(60),
            COR_LABEL VARCHAR2(30),
            PRIMARY KEY (CODIGO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_NFE.SITUACAO_DOCUMENTO (
            TIPO VARCHAR2(2) NOT NULL,
            SITUACAO VARCHAR2(2) NOT NULL,
            DESCRICAO VARCHAR2(255),
            PRIMARY KEY (TIPO, SITUACAO)))"),
    },
    {
        // The procedure's own codes: 'D' names the open invoices and 'I' the
        // divergent ones.
        QStringLiteral("INSERT INTO VORNA_NFE.SITUACAO_TELAS (CODIGO, DESCRICAO, COR_LABEL) VALUES ('D', '* Abertas', 'clWindowText')"),
        QStringLiteral("INSERT INTO VORNA_NFE.SITUACAO_TELAS (CODIGO, DESCRICAO, COR_LABEL) VALUES ('V', '* Advertências', 'clOlive')"),
        QStringLiteral("INSERT INTO VORNA_NFE.SITUACAO_TELAS (CODIGO, DESCRICAO, COR_LABEL) VALUES ('I', '* Divergentes', 'clRed')"),
        QStringLiteral("INSERT INTO VORNA_NFE.SITUACAO_TELAS (CODIGO, DESCRICAO, COR_LABEL) VALUES ('C', '* Canceladas', 'clGray')"),
        QStringLiteral("INSERT INTO VORNA_NFE.SITUACAO_TELAS (CODIGO, DESCRICAO, COR_LABEL) VALUES ('R', '* Denegadas', 'clMaroon')"),
        QStringLiteral("INSERT INTO VORNA_NFE.SITUACAO_TELAS (CODIGO, DESCRICAO, COR_LABEL) VALUES ('F', '* Fechadas', 'clBlue')"),
        QStringLiteral("INSERT INTO VORNA_NFE.SITUACAO_TELAS (CODIGO, DESCRICAO, COR_LABEL) VALUES ('O', '* Ag. Análise', 'clPurple')"),
        QStringLiteral("INSERT INTO VORNA_NFE.SITUACAO_TELAS (CODIGO, DESCRICAO, COR_LABEL) VALUES ('L', '* Analisado', 'clGreen')"),
        QStringLiteral("INSERT INTO VORNA_NFE.SITUACAO_DOCUMENTO (TIPO, SITUACAO, DESCRICAO) VALUES ('NE', 'A', 'ABERTA')"),
        QStringLiteral("INSERT INTO VORNA_NFE.SITUACAO_DOCUMENTO (TIPO, SITUACAO, DESCRICAO) VALUES ('NE', 'D', 'DIVERGÊNCIAS')"),
        QStringLiteral("INSERT INTO VORNA_NFE.SITUACAO_DOCUMENTO (TIPO, SITUACAO, DESCRICAO) VALUES ('NE', 'V', 'ADVERTÊNCIAS')"),
        QStringLiteral("INSERT INTO VORNA_NFE.SITUACAO_DOCUMENTO (TIPO, SITUACAO, DESCRICAO) VALUES ('NE', 'F', 'FECHADA')"),
        QStringLiteral("INSERT INTO VORNA_NFE.SITUACAO_DOCUMENTO (TIPO, SITUACAO, DESCRICAO) VALUES ('NE', 'O', 'AG. ANÁLISE')"),
        QStringLiteral("INSERT INTO VORNA_NFE.SITUACAO_DOCUMENTO (TIPO, SITUACAO, DESCRICAO) VALUES ('NE', 'L', 'ANALISADO')"),
        QStringLiteral("INSERT INTO VORNA_NFE.SITUACAO_DOCUMENTO (TIPO, SITUACAO, DESCRICAO) VALUES ('NE', 'C', 'CANCELADA')"),
        QStringLiteral("INSERT INTO VORNA_NFE.SITUACAO_DOCUMENTO (TIPO, SITUACAO, DESCRICAO) VALUES ('NE', 'R', 'DENEGADA')"),
        QStringLiteral("INSERT INTO VORNA_NFE.SITUACAO_DOCUMENTO (TIPO, SITUACAO, DESCRICAO) VALUES ('NF', 'G', 'DIGITADA')"),
        QStringLiteral("INSERT INTO VORNA_NFE.SITUACAO_DOCUMENTO (TIPO, SITUACAO, DESCRICAO) VALUES ('NF', 'A', 'AUTORIZADA')"),
        QStringLiteral("INSERT INTO VORNA_NFE.SITUACAO_DOCUMENTO (TIPO, SITUACAO, DESCRICAO) VALUES ('NF', 'C', 'CANCELADA')"),
        QStringLiteral("INSERT INTO VORNA_NFE.SITUACAO_DOCUMENTO (TIPO, SITUACAO, DESCRICAO) VALUES ('NF', 'D', 'DENEGADA')"),
        QStringLiteral("INSERT INTO VORNA_NFE.SITUACAO_DOCUMENTO (TIPO, SITUACAO, DESCRICAO) VALUES ('NF', 'R', 'REJEITADA')"),
    },
    {
        QStringLiteral(R"(INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO,
            FORMA_EMISSAO, CHAVE_ACESSO, USUARIO_CRIACAO, DATA_CRIACAO)
            VALUES (1, 1, 0, 'A', 1, VORNA.PKG_DEMO.CHAVE_ACESSO(42, 6, '11222333000181', 55, 1, 700), 'DEMO', TRUNC(SYSDATE) - 6))"),
        QStringLiteral(R"(INSERT INTO VORNA_NFE.HISTORICO_MANIFESTO (ID_HISTORICO_MANIFESTO, CHAVE_ACESSO, EVENTO, DATA_EVENTO, USUARIO)
            VALUES (1, VORNA.PKG_DEMO.CHAVE_ACESSO(42, 31, '12345678000195', 55, 1, 3120), 'CC', TRUNC(SYSDATE) - 30, 'DEMO'))"),
        QStringLiteral(R"(INSERT INTO VORNA_NFE.HISTORICO_MANIFESTO (ID_HISTORICO_MANIFESTO, CHAVE_ACESSO, EVENTO, DATA_EVENTO, USUARIO)
            VALUES (2, VORNA.PKG_DEMO.CHAVE_ACESSO(42, 31, '12345678000195', 55, 1, 3120), 'CO', TRUNC(SYSDATE) - 29, 'DEMO'))"),
    },
});

// The caption is a procedure because it hands back two values, caption and colour, from one call.
// The two descriptions are macros, SQL expressions with numbered places for the arguments, so a
// query can use them as a column on its rows.
const PackageRegistrar kDescricaoSituacao([](ne::data::ServerRegistry& registry) {
    // SITUACAO in: the state code; out: the caption. COR_LABEL out: the
    // colour's name. An unknown code gives back the code and the text colour.
    registry.AddProcedure(
        QStringLiteral("VORNA_NFE.DESCRICAO_SITUACAO_TELAS"),
        [](ServerCall& call) {
            // Argument 0 is both input and output, so the code has to be read here, before
            // SetOut(0) replaces it with the caption. It is bound as a parameter, so a quote
            // inside it cannot end the statement.
            ne::data::Params params;
            params.CreateParam(ne::data::ftString, QStringLiteral("CODIGO")).SetAsString(call.ArgString(0));
            // CODIGO is the primary key, so one row at most comes back. The order of the select
            // list fixes the indexes used below: 0 is the caption, 1 the colour. 'V' gives '*
            // Advertências' and 'clOlive'.
            const std::vector<QVariant> row = call.Db().SelectRow(
                QStringLiteral("SELECT DESCRICAO, COR_LABEL FROM VORNA_NFE.SITUACAO_TELAS WHERE CODIGO = :CODIGO"),
                params);
            // The fallback is for a missing row only. A row whose DESCRICAO is NULL hands out that
            // NULL.
            call.SetOut(0, row.empty() ? call.Arg(0) : row[0]);
            // Both outputs are set on either path, so the caller is not left with a colour from an
            // earlier call.
            call.SetOut(1, row.empty() ? QVariant(QStringLiteral("clWindowText")) : row[1]);
        },
        {{QStringLiteral("SITUACAO"), ne::data::ftString, ne::data::ptInputOutput},
         {QStringLiteral("COR_LABEL"), ne::data::ftString, ne::data::ptOutput}});
    // $1 is the state and $2 the type. Both are needed to hit the whole primary key: by state
    // alone 'A' would match ABERTA and AUTORIZADA, and a subquery used as a value may return one
    // row only. An unknown pair gives NULL, not the code as the procedure does. The parentheses
    // keep a compound argument in one piece.
    registry.AddMacro(QStringLiteral("VORNA_NFE.DESCRICAO_SITUACAO"),
                      QStringLiteral("(SELECT SD.DESCRICAO FROM VORNA_NFE.SITUACAO_DOCUMENTO SD "
                                     "WHERE SD.SITUACAO = ($1) AND SD.TIPO = ($2))"),
                      ne::data::ftString);
    // ELSE also takes NULL and the numbers without a branch, such as 3 and 8, so a note with no
    // issue mode reads as 'NORMAL'.
    registry.AddMacro(QStringLiteral("VORNA_NFE.DESCRICAO_FORMA_EMISSAO"),
                      QStringLiteral("(CASE ($1) WHEN 1 THEN 'NORMAL' WHEN 2 THEN 'CONTINGÊNCIA FS' "
                                     "WHEN 4 THEN 'CONTINGÊNCIA EPEC' WHEN 5 THEN 'CONTINGÊNCIA FS-DA' "
                                     "WHEN 6 THEN 'CONTINGÊNCIA SVC-AN' WHEN 7 THEN 'CONTINGÊNCIA SVC-RS' "
                                     "WHEN 9 THEN 'CONTINGÊNCIA OFF-LINE' ELSE 'NORMAL' END)"),
                      ne::data::ftString);
});

} // namespace
} // namespace ne::server
