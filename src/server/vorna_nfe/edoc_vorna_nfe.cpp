// The company's e-document manager: which road its documents take
// (MENSAGEIRO "M": the manager server), the server's address and the
// company's credentials there, the fiscal components' folders, certificate
// kind and logo; what the manager writes back on a note (who sent it, the
// authorisation, the texts sent and received); and the denial of a note.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/server_registry.h"

namespace ne::server {
namespace {

const SchemaRegistrar kEdocVornaNfe({
    QStringLiteral("VORNA_NFE"),
    110,
    {
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD MENSAGEIRO VARCHAR2(10)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD EDOC_HOST VARCHAR2(200)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD EDOC_PORTA VARCHAR2(6)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD EDOC_GRUPO VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD EDOC_USUARIO VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD EDOC_SENHA VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD ARQUIVO_SERVIDORES_HOM VARCHAR2(250)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD ARQUIVO_SERVIDORES_PROD VARCHAR2(250)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD DIRETORIO_ESQUEMAS VARCHAR2(250)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD DIRETORIO_TEMPLATES VARCHAR2(250)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD DIRETORIO_LOG VARCHAR2(250)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD DIRETORIO_XML_DEST VARCHAR2(250)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD TIPO_CERTIFICADO VARCHAR2(2)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.PARAMETROS ADD ARQUIVO_LOGO VARCHAR2(250)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD NUMERO_DOCUMENTO NUMBER(9)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD SERIE VARCHAR2(3)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD TIPO_DOCUMENTO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD USUARIO_TRANSMISSAO VARCHAR2(30)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD DATA_AUTORIZACAO DATE"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD NUMERO_PROTOCOLO VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD ARQUIVO_TX2 CLOB"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD ARQUIVO_NFE CLOB"),
    },
    {},
    {
        // The demo's companies go through the fiscal components until an
        // installation names its manager server.
        QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'N', TIPO_CERTIFICADO = 'A1'"),
    },
});

const PackageRegistrar kEdocVornaNfePackages([](ne::data::ServerRegistry& registry) {
    // P_ID_NOTA: the note SEFAZ denied; it becomes 'G'.
    registry.AddProcedure(
        QStringLiteral("VORNA_NFE.PKG_NOTA_FISCAL.DENEGAR_NFE_FACADE"),
        [](ne::data::ServerCall& call) {
            ne::data::Params params;
            params.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(call.ArgFloat(0));
            call.Db().ExecSQL(
                QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'G' WHERE ID_NOTA_FISCAL = :ID"), params);
        },
        {{QStringLiteral("P_ID_NOTA"), ne::data::ftFloat, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
