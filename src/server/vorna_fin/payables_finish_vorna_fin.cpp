// What the payable's window still reads of the financial schema: the
// document an academic payable names its enrolment in, the record number of
// a payable brought over from the older billing system, the currency each
// payment was made in, the description the server gives a payable, and the
// payment date of an invoice's withheld-tax payables.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/database.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPayablesFinishVornaFin({
    QStringLiteral("VORNA_FIN"),
    225,
    {
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_PAGAR ADD DOCUMENTO VARCHAR2(30)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_PAGAR ADD NUMERO_RECNO_DATAFLEX VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PAGAMENTO_TITULO ADD MOEDA_PAGAMENTO NUMBER(4)"),
        // The paying account of a payment (its bank movement's agency and account).
        QStringLiteral("ALTER TABLE VORNA_FIN.PAGAMENTO_TITULO ADD CODIGO_AGENCIA NUMBER(6)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PAGAMENTO_TITULO ADD NUMERO_CONTA VARCHAR2(20)"),
    },
    {},
    {},
});

const PackageRegistrar kDescricaoTitulo([](ne::data::ServerRegistry& registry) {
    // The stored payable described by whom it pays: its supplier's name.
    registry.AddMacro(QStringLiteral("VORNA_FIN.DESCRICAO_TITULO"),
                      QStringLiteral("(SELECT F.RAZAO_SOCIAL FROM VORNA_FIN.TITULO_PAGAR TD "
                                     "JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = TD.CODIGO_FORNECEDOR "
                                     "WHERE TD.SEQUENCIAL_TITULO_PAGAR = ($1))"),
                      ne::data::ftString);
});

// After a payable of an invoice is removed, the invoice's withheld-tax
// payables of that company (those raised for a tax line, narrowed to
// P_SEQ_TRIBUTACAO_ENTRADA when given) are paid with the earliest of its
// remaining ordinary payables; with none left they keep their date.
void AtualizaImpostoTituloDataPgto(ne::data::ServerCall& call)
{
    ne::data::Params params;
    params.CreateParam(ne::data::ftFloat, QStringLiteral("NOTA")).SetAsFloat(call.ArgFloat(0));
    params.CreateParam(ne::data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(call.ArgFloat(2));
    const std::vector<QVariant> primeiro = call.Db().SelectRow(
        QStringLiteral("SELECT MIN(DATA_VENCIMENTO) FROM VORNA_FIN.TITULO_PAGAR "
                       "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA AND CODIGO_EMPRESA = :EMPRESA "
                       "AND SEQUENCIAL_TRIBUTACAO_ENTRADA IS NULL AND NVL(ORIGEM, ' ') NOT IN ('A', 'T')"),
        params);
    if (primeiro.empty() || primeiro.front().isNull())
        return;
    params.CreateParam(ne::data::ftDateTime, QStringLiteral("PAGAMENTO")).SetAsDateTime(primeiro.front().toDateTime());
    QString sql = QStringLiteral("UPDATE VORNA_FIN.TITULO_PAGAR SET DATA_VENCIMENTO = :PAGAMENTO "
                                 "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA AND CODIGO_EMPRESA = :EMPRESA "
                                 "AND SEQUENCIAL_TRIBUTACAO_ENTRADA IS NOT NULL");
    if (!call.Arg(1).isNull()) {
        params.CreateParam(ne::data::ftFloat, QStringLiteral("TRIBUTACAO")).SetAsFloat(call.ArgFloat(1));
        sql += QStringLiteral(" AND SEQUENCIAL_TRIBUTACAO_ENTRADA = :TRIBUTACAO");
    }
    call.Db().ExecSQL(sql, params);
}

const PackageRegistrar kDataPagamentoImpostos([](ne::data::ServerRegistry& registry) {
    registry.AddProcedure(QStringLiteral("VORNA_FIN.PKG_TITULO_PAGAR.ATUALIZAIMPOSTOTITULODATAPGTO"),
                          AtualizaImpostoTituloDataPgto,
                          {{QStringLiteral("P_SEQUENCIAL_NOTA_ENTRADA"), ne::data::ftFloat, ne::data::ptInput},
                           {QStringLiteral("P_SEQ_TRIBUTACAO_ENTRADA"), ne::data::ftFloat, ne::data::ptInput},
                           {QStringLiteral("P_CODIGO_EMPRESA"), ne::data::ftFloat, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
