/*
 * Brings the Supplier Pay steps into the NF-e roads. While the program loads, four hooks are
 * registered, and each passes the note keys of its road to the public functions below. Those
 * functions pick the notes that concern Supplier Pay by query and call one procedure of the server
 * package per selected row. What a refusal does differs by step: pre-authorisation and
 * cancellation raise it, while invoicing and slips write it in red and go on.
 */
#include "edoc/financeiro/supplier_pay.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "edoc/nfe/envio_nfe.h"
#include "edoc/nfe/ganchos_nfe.h"
#include "edoc/situacao_nota.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/util/abort.h"

#include <stdexcept>

namespace ne::edoc::financeiro {
namespace {

data::Database& Banco()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("Supplier Pay"));
}

data::Params ParametroNota(const QString& nome, double idNota)
{
    data::Params params;
    params.CreateParam(data::ftFloat, nome).SetAsFloat(idNota);
    return params;
}

// One selected row; `documento`, kind and number such as "NF 123", serves only the log lines.
struct NotaSupplier {
    double idNota = 0;
    QString documento;
};

// The note's Supplier Pay customer and its analysis type, of a note that
// comes from an order.
const QString kNotasSupplier = QStringLiteral(
    "SELECT DISTINCT N.ID_NOTA_FISCAL, NVL(S.ESPECIE, N.ESPECIE) || ' ' || TO_CHAR(NVL(S.NOTA_SAIDA, "
    "N.NUMERO_DOCUMENTO)) DOCUMENTO "
    "FROM VORNA_NFE.NOTA_FISCAL N "
    "JOIN VORNA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
    "JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO "
    "JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = S.CODIGO_CLIENTE "
    "LEFT JOIN VORNA_FIN.TIPO_ANALISE_CREDITO TA ON TA.ID_TIPO_ANALISE_CREDITO = C.FORMA_ANALISE_CREDITO "
    "WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND NVL(C.FORMA_ANALISE_CREDITO, 0) = 2");
// Invoiced at Supplier Pay: authorised, or in FS-DA contingency (form 5)
// still processing when the analysis type sends such notes.
const QString kSomenteFaturaveis = QStringLiteral(
    " AND ((N.SITUACAO = 'A' AND NVL(N.FORMA_EMISSAO, 1) <> 5) "
    "OR (N.FORMA_EMISSAO = 5 AND NVL(TA.SUPPLIER_ENVIO_NFE_FSDA, 0) = 0 AND N.SITUACAO = 'A') "
    "OR (N.FORMA_EMISSAO = 5 AND TA.SUPPLIER_ENVIO_NFE_FSDA = 1 AND N.SITUACAO IN ('P', 'A')))");

// One query per key, in the list's order, all read before the caller's first package call. A key
// that does not match adds nothing. With the filter on, a form 5 note in state 'P' is taken when
// the analysis type's flag is 1 and left out when it is 0 or missing; a note without a form counts
// as form 1 and needs 'A'.
std::vector<NotaSupplier> NotasSupplier(const std::vector<double>& idsNotas, bool somenteFaturaveis)
{
    // The filter starts with " AND" and is glued to the end of the base text, which must therefore
    // go on ending inside its WHERE clause.
    const QString sql = somenteFaturaveis ? kNotasSupplier + kSomenteFaturaveis : kNotasSupplier;
    std::vector<NotaSupplier> notas;
    for (double idNota : idsNotas)
        for (const std::vector<QVariant>& linha : Banco().SelectRows(sql, ParametroNota(QStringLiteral("ID_NOTA_FISCAL"), idNota)))
            notas.push_back({linha[0].toDouble(), linha[1].toString().trimmed()});
    return notas;
}

// A procedure name cannot be a bind variable, so it is written into the text and must come from a
// literal in the code; the note's key is bound. No transaction is started here: a step that needs
// one opens it around the call.
void ChamaPacote(const char* procedimento, double idNota)
{
    data::Params params = ParametroNota(QStringLiteral("p_id_nota_fiscal"), idNota);
    Banco().ExecSQL(QStringLiteral("BEGIN VORNA_VEN.PKG_SUPPLIER_PAY.%1(:p_id_nota_fiscal); END;")
                        .arg(QLatin1String(procedimento)),
                    params);
}

QString Traduzida(const std::exception& e)
{
    return core::MensagemErroPacote(QString::fromUtf8(e.what()));
}

// The load-list steps of the NF-e roads.
class PreAutorizacaoAntesEnvio final : public nfe::IGanchoNFe {
public:
    void Executa(const nfe::PedidoNFe& pedido, ui::RoadLog& log) override
    {
        supplierPayPreAutorizacao(pedido.idsNotas, log);
    }
};

// Invoicing goes before the slips. The slip request runs the query again, so it judges each note
// by the state that invoicing left it in.
class FaturamentoAposEnvio final : public nfe::IGanchoNFe {
public:
    void Executa(const nfe::PedidoNFe& pedido, ui::RoadLog& log) override
    {
        supplierPayFaturamento(pedido.idsNotas, log);
        supplierPayBoletos(pedido.idsNotas, log);
    }
};

// Cancellation comes last and takes the keys one by one. As it raises on a refusal, the first
// refused note keeps the keys after it from being handled, but the invoicing and slips of the
// whole list have been through by then.
class FaturamentoAposResolve final : public nfe::IGanchoNFe {
public:
    void Executa(const nfe::PedidoNFe& pedido, ui::RoadLog& log) override
    {
        supplierPayFaturamento(pedido.idsNotas, log);
        supplierPayBoletos(pedido.idsNotas, log);
        for (double idNota : pedido.idsNotas)
            supplierPayCancelamento(idNota, log);
    }
};

// Can be handed every key of the road: a note that does not qualify for cancellation returns
// without a log line.
class CancelamentoAposCancelar final : public nfe::IGanchoNFe {
public:
    void Executa(const nfe::PedidoNFe& pedido, ui::RoadLog& log) override
    {
        for (double idNota : pedido.idsNotas)
            supplierPayCancelamento(idNota, log);
    }
};

// The initialiser runs for its effect alone, and nobody reads the constant, hence the attribute.
// The hooks exist only if this object file is linked into the program.
[[maybe_unused]] const bool kGanchosRegistrados = [] {
    nfe::RegistraGancho(nfe::GanchoNFe::PagamentosAntesEnvio, std::make_shared<PreAutorizacaoAntesEnvio>());
    nfe::RegistraGancho(nfe::GanchoNFe::PagamentosAposEnvio, std::make_shared<FaturamentoAposEnvio>());
    nfe::RegistraGancho(nfe::GanchoNFe::PagamentosAposResolve, std::make_shared<FaturamentoAposResolve>());
    nfe::RegistraGancho(nfe::GanchoNFe::PagamentosAposCancelamento, std::make_shared<CancelamentoAposCancelar>());
    return true;
}();

} // namespace

// Runs before the send, so the notes are taken without the filter on their state. A refusal at the
// second of three notes leaves the first re-validated and the third untouched.
void supplierPayPreAutorizacao(const std::vector<double>& idsNotas, ui::RoadLog& log)
{
    for (const NotaSupplier& nota : NotasSupplier(idsNotas, false)) {
        log.Write(QStringLiteral("Supplier Pay - Validando Pré-Autorizações...") + nota.documento);
        try {
            ChamaPacote("REVALIDARPREAUTORIZACAO", nota.idNota);
        } catch (const EAbort&) {
            // An EAbort goes on as it came, without translation. Handlers are tried in order, so
            // this one has to stay ahead of the wider one; the other steps follow the same
            // pattern.
            throw;
        } catch (const std::exception& e) {
            throw std::runtime_error(Traduzida(e).toStdString());
        }
        log.Write({});
        log.Write(QStringLiteral("Supplier Pay - Pré-Autorizações - Ok"), ui::LogColor::Green);
    }
}

// A refusal is dealt with inside the loop, so one bad note does not hold up the rest; only an
// EAbort is passed on from the package call.
void supplierPayFaturamento(const std::vector<double>& idsNotas, ui::RoadLog& log)
{
    for (const NotaSupplier& nota : NotasSupplier(idsNotas, true)) {
        log.Write(QStringLiteral("Supplier Pay - Enviando Faturamento ...") + nota.documento);
        try {
            ChamaPacote("ENVIARFATURAMENTO", nota.idNota);
            log.Write(QStringLiteral("Supplier Pay - Faturamento OK"), ui::LogColor::Green);
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            // Sent again with the next resolve.
            SetarNFeProcessamento(nota.idNota);
            log.Write(Traduzida(e), ui::LogColor::Red);
        }
    }
}

// Unlike invoicing, a refusal here does not touch the note's state: the invoicing already went
// through, and only the slips are lacking.
void supplierPayBoletos(const std::vector<double>& idsNotas, ui::RoadLog& log)
{
    for (const NotaSupplier& nota : NotasSupplier(idsNotas, true)) {
        log.Write(QStringLiteral("Supplier Pay - Solicitando Boletos ...") + nota.documento);
        try {
            ChamaPacote("SOLICITARBOLETOS", nota.idNota);
            log.Write(QStringLiteral("Supplier Pay - Boletos Ok"), ui::LogColor::Green);
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            log.Write(Traduzida(e), ui::LogColor::Red);
        }
    }
}

void supplierPayCancelamento(double idNota, ui::RoadLog& log)
{
    data::Database& db = Banco();
    // The query only decides whether there is something to cancel. A single row is read, so the
    // package is called once for the note even when several of its orders match.
    const std::vector<QVariant> nota = db.SelectRow(
        QStringLiteral("SELECT N.ID_NOTA_FISCAL FROM VORNA_NFE.NOTA_FISCAL N "
                       "JOIN VORNA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
                       "JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO "
                       "JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = S.CODIGO_CLIENTE "
                       "WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND P.SUPPLIER_CODIGO_TRANSACAO IS NOT NULL "
                       "AND N.DATA_CANCELAMENTO IS NOT NULL AND N.SUPPLIER_PAY_DATA_CANCELADA IS NULL "
                       "AND NVL(C.FORMA_ANALISE_CREDITO, 0) = 2"),
        ParametroNota(QStringLiteral("ID_NOTA_FISCAL"), idNota));
    if (nota.empty())
        return;
    log.Write(QStringLiteral("Supplier Pay - Solicitando Cancelamento ..."));
    // Settled before anything starts, since InTransaction() would answer true afterwards. With a
    // transaction of the caller open this is false, and both commit and rollback are left to the
    // caller.
    const bool propria = !db.InTransaction();
    try {
        if (propria)
            db.StartTransaction();
        ChamaPacote("CANCELARFATURAMENTO", idNota);
        if (propria)
            db.Commit();
    } catch (const EAbort&) {
        // Tested again because a failed commit may have left no transaction to roll back.
        if (propria && db.InTransaction())
            db.Rollback();
        throw;
    } catch (const std::exception& e) {
        if (propria && db.InTransaction())
            db.Rollback();
        // Comes after the rollback, which would otherwise be able to take this mark away with the
        // rest.
        SetarNFeProcessamento(idNota);
        throw std::runtime_error(Traduzida(e).toStdString());
    }
    log.Write(QStringLiteral("Supplier Pay - Cancelamento Ok"), ui::LogColor::Green);
}

} // namespace ne::edoc::financeiro
