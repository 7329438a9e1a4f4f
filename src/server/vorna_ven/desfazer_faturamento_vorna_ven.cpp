// Undoing the invoicing of a load list's order: the stand-in package takes
// the order's exit notes of that load list and their NF-e back, as the sales
// module's package does, and refuses an order scripted in
// VORNA_VEN.DESFAZER_FATURAMENTO_RECUSA with that text, as the package's
// own refusals come back. Nothing is committed here: the caller's
// transaction decides.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/server_registry.h"
#include "platform/data/types.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDesfazerFaturamentoVornaVen({
    QStringLiteral("VORNA_VEN"),
    1020,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.DESFAZER_FATURAMENTO_RECUSA (
            SEQUENCIAL_PEDIDO NUMBER(10) NOT NULL,
            MENSAGEM VARCHAR2(200),
            PRIMARY KEY (SEQUENCIAL_PEDIDO)))"),
    },
    {},
    {},
});

const PackageRegistrar kPkgNotaSaidaDesfazer([](ne::data::ServerRegistry& registry) {
    registry.AddProcedure(
        QStringLiteral("VORNA_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO"),
        [](ne::data::ServerCall& call) {
            ne::data::Database& db = call.Db();
            ne::data::Params pedido;
            pedido.CreateParam(ne::data::ftFloat, QStringLiteral("PEDIDO")).SetAsFloat(call.ArgFloat(1));
            const std::vector<QVariant> recusa = db.SelectRow(
                QStringLiteral("SELECT MENSAGEM FROM VORNA_VEN.DESFAZER_FATURAMENTO_RECUSA WHERE SEQUENCIAL_PEDIDO = :PEDIDO"),
                pedido);
            if (!recusa.empty())
                throw ne::data::DatabaseError(QStringLiteral("ORA-20110: ") + recusa[0].toString(),
                                              QStringLiteral("VORNA_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO"));
            ne::data::Params notas;
            notas.CreateParam(ne::data::ftFloat, QStringLiteral("ROMANEIO")).SetAsFloat(call.ArgFloat(0));
            notas.CreateParam(ne::data::ftFloat, QStringLiteral("PEDIDO")).SetAsFloat(call.ArgFloat(1));
            db.ExecSQL(QStringLiteral("DELETE FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL IN (SELECT S.ID_NOTA_FISCAL "
                                      "FROM VORNA_MAT.NOTA_SAIDA S WHERE S.SEQUENCIAL_ROMANEIO = :ROMANEIO AND "
                                      "S.SEQUENCIAL_PEDIDO = :PEDIDO)"),
                       notas);
            db.ExecSQL(QStringLiteral("DELETE FROM VORNA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO "
                                      "AND SEQUENCIAL_PEDIDO = :PEDIDO"),
                       notas);
        },
        {{QStringLiteral("P_SEQ_ROMANEIO"), ne::data::ftFloat, ne::data::ptInput},
         {QStringLiteral("P_SEQUENCIAL_PEDIDO"), ne::data::ftFloat, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
