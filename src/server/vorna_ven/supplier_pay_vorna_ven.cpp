// Supplier Pay, the outside financing service some customers' credit goes
// through: the customer's credit-analysis form (2 Supplier Pay) and its
// type, whose flag lets a note still processing in FS-DA contingency be
// invoiced; the order's transaction code there; the note's cancellation at
// the service. The stand-in package records each call per note in
// VORNA_VEN.SUPPLIER_PAY_CHAMADA and refuses a call scripted in
// VORNA_VEN.SUPPLIER_PAY_RECUSA with that text, as the service's errors
// come back; the cancellation marks the note cancelled at the service.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/server_registry.h"
#include "platform/data/types.h"

namespace ne::server {
namespace {

const SchemaRegistrar kSupplierPayVornaVen({
    QStringLiteral("VORNA_VEN"),
    1000,
    {
        QStringLiteral("ALTER TABLE VORNA_FIN.CLIENTE ADD FORMA_ANALISE_CREDITO NUMBER(2)"),
        QStringLiteral(R"(CREATE TABLE VORNA_FIN.TIPO_ANALISE_CREDITO (
            ID_TIPO_ANALISE_CREDITO NUMBER(2) NOT NULL,
            DESCRICAO VARCHAR2(60),
            SUPPLIER_ENVIO_NFE_FSDA NUMBER(1),
            PRIMARY KEY (ID_TIPO_ANALISE_CREDITO)))"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PEDIDO ADD SUPPLIER_CODIGO_TRANSACAO VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_NFE.NOTA_FISCAL ADD SUPPLIER_PAY_DATA_CANCELADA DATE"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.SUPPLIER_PAY_CHAMADA (
            ID_NOTA_FISCAL NUMBER(10) NOT NULL,
            OPERACAO VARCHAR2(30) NOT NULL))"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.SUPPLIER_PAY_RECUSA (
            ID_NOTA_FISCAL NUMBER(10) NOT NULL,
            OPERACAO VARCHAR2(30) NOT NULL,
            MENSAGEM VARCHAR2(200)))"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_FIN.TIPO_ANALISE_CREDITO (ID_TIPO_ANALISE_CREDITO, DESCRICAO, "
                       "SUPPLIER_ENVIO_NFE_FSDA) VALUES (2, 'SUPPLIER PAY', 0)"),
    },
    {},
});

void Chamada(ne::data::ServerCall& call, const QString& operacao)
{
    ne::data::Database& db = call.Db();
    ne::data::Params params;
    params.CreateParam(ne::data::ftFloat, QStringLiteral("NOTA")).SetAsFloat(call.ArgFloat(0));
    params.CreateParam(ne::data::ftString, QStringLiteral("OPERACAO")).SetAsString(operacao);
    const std::vector<QVariant> recusa = db.SelectRow(
        QStringLiteral("SELECT MENSAGEM FROM VORNA_VEN.SUPPLIER_PAY_RECUSA WHERE ID_NOTA_FISCAL = :NOTA "
                       "AND OPERACAO = :OPERACAO"),
        params);
    const QString procedimento = QStringLiteral("VORNA_VEN.PKG_SUPPLIER_PAY.") + operacao;
    if (!recusa.empty())
        throw ne::data::DatabaseError(QStringLiteral("ORA-20100: ") + recusa[0].toString(), procedimento);
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.SUPPLIER_PAY_CHAMADA (ID_NOTA_FISCAL, OPERACAO) "
                              "VALUES (:NOTA, :OPERACAO)"),
               params);
    if (operacao == u"CANCELARFATURAMENTO")
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SUPPLIER_PAY_DATA_CANCELADA = SYSDATE "
                                  "WHERE ID_NOTA_FISCAL = :NOTA"),
                   params);
}

const PackageRegistrar kPkgSupplierPay([](ne::data::ServerRegistry& registry) {
    for (const char* operacao : {"REVALIDARPREAUTORIZACAO", "ENVIARFATURAMENTO", "SOLICITARBOLETOS", "CANCELARFATURAMENTO"}) {
        const QString nome = QString::fromLatin1(operacao);
        registry.AddProcedure(QStringLiteral("VORNA_VEN.PKG_SUPPLIER_PAY.") + nome,
                              [nome](ne::data::ServerCall& call) { Chamada(call, nome); },
                              {{QStringLiteral("P_ID_NOTA_FISCAL"), ne::data::ftFloat, ne::data::ptInput}});
    }
});

} // namespace
} // namespace ne::server
