// The rebuild of a note's NF-e rows from its source document, which the
// EPEC list runs before it resolves the notes again: the stand-in stamps
// the note as rebuilt (DATA_GERACAO_NFE) and counts the entry items rebuilt; a
// note whose source is unknown is refused, as the server refuses it.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/database.h"

namespace ne::server {
namespace {

using ne::data::ServerCall;

const SchemaRegistrar kEpecVornaNfe({
    QStringLiteral("VORNA_NFE"),
    90,
    {
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD DATA_GERACAO_NFE DATE"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD ITENS_GERADOS_NFE NUMBER(6)"),
        // The EPEC event SEFAZ registered for the note, with its answer.
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD XML_EPEC CLOB"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD PESO_BRUTO NUMBER(15,3)"),
    },
    {},
    {},
});

const PackageRegistrar kGeracaoNFe([](ne::data::ServerRegistry& registry) {
    // The typeable line of the first slip of the exit note the NF-e was made from.
    registry.AddMacro(QStringLiteral("VORNA_NFE.PKG_NOTA_FISCAL.LINHA_DIGITAVEL_NOTA"),
                      QStringLiteral("(SELECT MIN(TLD.LINHA_DIGITAVEL_BOLETO) FROM VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER RLD "
                                     "JOIN VORNA_FIN.TITULO_RECEBER TLD "
                                     "ON TLD.SEQUENCIAL_TITULO_RECEBER = RLD.SEQUENCIAL_TITULO_RECEBER "
                                     "WHERE RLD.SEQUENCIAL_NOTA_SAIDA = ($1))"),
                      ne::data::ftString);
    registry.AddProcedure(
        QStringLiteral("VORNA_NFE.PKG_NOTA_FISCAL.GERAR_NFE"),
        [](ServerCall& call) {
            ne::data::Params params;
            params.CreateParam(ne::data::ftFloat, QStringLiteral("NOTA")).SetAsFloat(call.ArgFloat(0));
            params.CreateParam(ne::data::ftString, QStringLiteral("ORIGEM")).SetAsString(call.ArgString(1));
            const long long geradas = call.Db().ExecSQL(
                QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET DATA_GERACAO_NFE = SYSDATE, ITENS_GERADOS_NFE = 0 "
                               "WHERE SEQUENCIAL_NOTA = :NOTA AND ORIGEM = :ORIGEM"),
                params);
            if (geradas == 0)
                throw ne::data::DatabaseError(
                    QStringLiteral("ORA-20001: Documento de origem %1 (%2) não encontrado para gerar a NF-e.")
                        .arg(call.ArgFloat(0))
                        .arg(call.ArgString(1)),
                    call.Routine());
        },
        {{QStringLiteral("P_SEQUENCIAL_NOTA"), ne::data::ftFloat, ne::data::ptInput},
         {QStringLiteral("P_ORIGEM"), ne::data::ftString, ne::data::ptInput},
         {QStringLiteral("P_REGERAR"), ne::data::ftFloat, ne::data::ptInput}});
    registry.AddProcedure(
        QStringLiteral("VORNA_NFE.PKG_ITEM_NOTA.GERAR_ITEM_NFE"),
        [](ServerCall& call) {
            ne::data::Params params;
            params.CreateParam(ne::data::ftFloat, QStringLiteral("ITEM")).SetAsFloat(call.ArgFloat(0));
            // Only entry items are counted: the demo's EPEC notes are entries.
            call.Db().ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET ITENS_GERADOS_NFE = "
                                             "NVL(ITENS_GERADOS_NFE, 0) + 1 WHERE ORIGEM = 'ES' AND SEQUENCIAL_NOTA = "
                                             "(SELECT I.SEQUENCIAL_NOTA_ENTRADA FROM VORNA_MAT.ITEM_ENTRADA I "
                                             "WHERE I.SEQUENCIAL_ITEM_ENTRADA = :ITEM)"),
                              params);
        },
        {{QStringLiteral("P_ITEM"), ne::data::ftFloat, ne::data::ptInput},
         {QStringLiteral("P_ORIGEM"), ne::data::ftString, ne::data::ptInput},
         {QStringLiteral("P_REGERAR"), ne::data::ftFloat, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
