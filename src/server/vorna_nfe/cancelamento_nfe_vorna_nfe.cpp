// What the cancellation of an authorised NF-e calls on the database: the
// user the session posts as, and the package that reverses the note's
// postings. The reversal refuses a note whose receivable title was already
// (partly) received: the receipt must be undone first. Each reversal leaves
// its record, so that what a cancellation really posted can be read back.
#include "server/schema_script.h"
#include "server/server_values.h"
#include "server/stand_in.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/server_registry.h"

namespace ne::server {
namespace {

// CancelarNFe below fills ESTORNO_NOTA_FISCAL, so a column renamed here must be renamed in its
// INSERT too. The primary key is the reversal's own number, not the note's, so the table accepts
// several rows for one note. The two columns added to NOTA_FISCAL are not written by CancelarNFe.
const SchemaRegistrar kCancelamentoNFeVornaNfe({
    QStringLiteral("VORNA_NFE"),
    260,
    {
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD JUSTIFICATIVA_CANCELAMENTO VARCHAR2(255)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD XML_CANCELAMENTO CLOB"),
        QStringLiteral(R"(CREATE TABLE VORNA_NFE.ESTORNO_NOTA_FISCAL (
            ID_ESTORNO NUMBER(10) NOT NULL,
            ID_NOTA_FISCAL NUMBER(10) NOT NULL,
            REIMPRIME_NOTA NUMBER(1),
            JUSTIFICATIVA VARCHAR2(255),
            DATA_CANCELAMENTO DATE,
            MOTIVO_CANCELAMENTO VARCHAR2(2),
            ID_RECEPCAO_FISICA NUMBER(10),
            SEQUENCIA_PEDIDO_DESTINO NUMBER(10),
            USUARIO VARCHAR2(30),
            PRIMARY KEY (ID_ESTORNO)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_NFE.SQ_ESTORNO_NOTA_FISCAL START WITH 1"),
    },
    {},
    {},
});

// Works in two steps whose order matters: the query for received titles comes first and throws, so
// a refused note leaves no row in ESTORNO_NOTA_FISCAL. Arguments are read by position, 0 to 6, in
// the order the registration at the end of the file lists them.
void CancelarNFe(ne::data::ServerCall& call)
{
    ne::data::Params nota;
    nota.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(call.ArgFloat(0));
    // The titles are reached through the order of the exit note, so a received title of that order
    // blocks the note. A title counts as received once its open amount falls below its value: with
    // a value of 100, an open amount of 100 passes, while 60 or 0 refuses. A note with no exit
    // note or no linked title yields no rows and passes, as does a title whose open amount is
    // null, because the comparison is then not true.
    if (!SelectRows(call.Db(),
                    QStringLiteral("SELECT 1 FROM VORNA_MAT.NOTA_SAIDA S "
                                   "JOIN VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER R ON R.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO "
                                   "JOIN VORNA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER "
                                   "WHERE S.ID_NOTA_FISCAL = :ID AND T.VALOR_ABERTO < T.VALOR"),
                    nota)
             .empty())
        throw ne::data::DatabaseError(
            QStringLiteral("ORA-20001: A Nota Fiscal possui título a receber baixado. Cancele a baixa do título para "
                           "cancelar a nota."),
            call.Routine());

    // A second set of parameters, because the names must match the placeholders of the INSERT.
    // Only the id goes through a numeric conversion; the other arguments are handed on as the call
    // holds them.
    ne::data::Params p;
    p.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(call.ArgFloat(0));
    p.CreateParam(ne::data::ftFloat, QStringLiteral("REIMPRIME")).SetValue(call.Arg(1));
    p.CreateParam(ne::data::ftString, QStringLiteral("JUSTIFICATIVA")).SetValue(call.Arg(2));
    p.CreateParam(ne::data::ftDateTime, QStringLiteral("DATA")).SetValue(call.Arg(3));
    p.CreateParam(ne::data::ftString, QStringLiteral("MOTIVO")).SetValue(call.Arg(4));
    p.CreateParam(ne::data::ftFloat, QStringLiteral("RECEPCAO")).SetValue(call.Arg(5));
    p.CreateParam(ne::data::ftFloat, QStringLiteral("DESTINO")).SetValue(call.Arg(6));
    // The user is not an argument: it comes from the session, under the same key SET_USUARIO
    // writes. That procedure has to run earlier in the session for the row to carry a name.
    p.CreateParam(ne::data::ftString, QStringLiteral("USUARIO"))
        .SetValue(call.Session().values.value(QStringLiteral("USUARIO")));
    call.Db().ExecSQL(
        QStringLiteral("INSERT INTO VORNA_NFE.ESTORNO_NOTA_FISCAL (ID_ESTORNO, ID_NOTA_FISCAL, REIMPRIME_NOTA, "
                       "JUSTIFICATIVA, DATA_CANCELAMENTO, MOTIVO_CANCELAMENTO, ID_RECEPCAO_FISICA, "
                       "SEQUENCIA_PEDIDO_DESTINO, USUARIO) VALUES (VORNA_NFE.SQ_ESTORNO_NOTA_FISCAL.NEXTVAL, :ID, "
                       ":REIMPRIME, :JUSTIFICATIVA, :DATA, :MOTIVO, :RECEPCAO, :DESTINO, :USUARIO)"),
        p);
}

// Each procedure is added only when its name is not registered yet, so a version registered
// earlier stays in force.
const PackageRegistrar kCancelamentoNFePacotes([](ne::data::ServerRegistry& registry) {
    if (!registry.Find(u"VORNA.PKG_VORNA.SET_USUARIO"))
        registry.AddProcedure(
            QStringLiteral("VORNA.PKG_VORNA.SET_USUARIO"),
            [](ne::data::ServerCall& call) {
                // Surrounding blanks are dropped before the name is kept, so ' ANA ' is recorded
                // as 'ANA'. A later call in the same session replaces the name.
                call.Session().values.insert(QStringLiteral("USUARIO"), call.ArgString(0).trimmed());
            },
            {{QStringLiteral("P_USUARIO"), ne::data::ftString, ne::data::ptInput}});
    // The order of this list is the contract with CancelarNFe, which reads by index: a parameter
    // inserted in the middle would shift the values after it into the wrong columns.
    if (!registry.Find(u"VORNA_NFE.PKG_NOTA_FISCAL.CANCELAR_NFE"))
        registry.AddProcedure(QStringLiteral("VORNA_NFE.PKG_NOTA_FISCAL.CANCELAR_NFE"), CancelarNFe,
                              {{QStringLiteral("P_ID_NOTA_FISCAL"), ne::data::ftFloat, ne::data::ptInput},
                               {QStringLiteral("P_REIMPRIME_NOTA"), ne::data::ftFloat, ne::data::ptInput},
                               {QStringLiteral("P_JUSTIFICATIVA"), ne::data::ftString, ne::data::ptInput},
                               {QStringLiteral("P_DATA_CANCELAMENTO"), ne::data::ftDateTime, ne::data::ptInput},
                               {QStringLiteral("P_MOTIVO_CANCELAMENTO"), ne::data::ftString, ne::data::ptInput},
                               {QStringLiteral("P_ID_RECEPCAO_FISICA"), ne::data::ftFloat, ne::data::ptInput},
                               {QStringLiteral("P_SEQUENCIA_PEDIDO_DESTINO"), ne::data::ftFloat, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
