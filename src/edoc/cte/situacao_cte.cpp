/*
 * Writes a CT-e's situation, XML and emission form on its row, through one helper that runs the
 * work and commits it. Every writer but the denial hands a single statement to Executa, which
 * passes it on to GravaComCommit; the denial gives GravaComCommit several steps at once, so that
 * they share one commit. A failure comes out as a std::runtime_error whose text is the writer's
 * own message followed by the database's. Since the helper always commits on success, a
 * transaction the caller had open ends with the first writer that reaches the database.
 */
#include "edoc/cte/situacao_cte.h"

#include "edoc/cte/consultas_cte.h"
#include "edoc/cte/modos_cte.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_fiscal.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/types.h"

#include <QDateTime>

#include <functional>
#include <stdexcept>

namespace ne::edoc::cte {
namespace {

// The work in a transaction of its own (or of the caller's), committed; a
// failure is told with `falha` before the database's message.
void GravaComCommit(const QString& falha, const std::function<void(data::Database&)>& trabalho)
{
    data::Database& banco = BancoCTe();
    // Only a transaction opened here is rolled back here. With the caller's already open, a
    // failure leaves the rollback to the caller, while a success commits the caller's pending work
    // too.
    const bool propria = !banco.InTransaction();
    try {
        if (propria)
            banco.StartTransaction();
        trabalho(banco);
        banco.Commit();
    } catch (const std::exception& e) {
        // The failure may have come from StartTransaction or Commit itself, so the connection is
        // asked again before the rollback.
        if (propria && banco.InTransaction())
            banco.Rollback();
        throw std::runtime_error((falha + QString::fromUtf8(e.what())).toStdString());
    }
}

void Executa(const QString& falha, const QString& sql, data::Params params)
{
    GravaComCommit(falha, [&](data::Database& banco) { banco.ExecSQL(sql, params); });
}

} // namespace

void SetarSituacaoCTeProcessamento(double idCte)
{
    Executa(QStringLiteral("Problemas ao setar a CTe em processamento\r"),
            QStringLiteral("UPDATE VORNA_FIS.CTE SET SITUACAO = 'P', USUARIO_TRANSMISSAO = TRIM(USER) "
                           "WHERE ID_CTE = :ID_CTE"),
            ParametroCTe(idCte));
}

void SetarSituacaoCTeDigitacao(double idCte)
{
    Executa(QStringLiteral("Problemas ao setar a CTe em digitação\r"),
            QStringLiteral("UPDATE VORNA_FIS.CTE SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_CTE = :ID_CTE"),
            ParametroCTe(idCte));
}

void SetarSituacaoCTeDenegado(double idCte)
{
    // No prefix for the denial: the database's message goes out alone.
    GravaComCommit(QString(), [&](data::Database& banco) {
        data::Params params = ParametroCTe(idCte);
        std::vector<QVariant> semArgumentos;
        banco.CallProcedure(QStringLiteral("VORNA.PKG_RPL.ENABLE_REPLICATION_MODE"), semArgumentos);
        // Replication mode must not outlive the update, so a failure switches it off before the
        // error goes on to GravaComCommit.
        try {
            banco.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET SITUACAO = 'G' WHERE ID_CTE = :ID_CTE"), params);
        } catch (...) {
            banco.CallProcedure(QStringLiteral("VORNA.PKG_RPL.DISABLE_REPLICATION_MODE"), semArgumentos);
            throw;
        }
        banco.CallProcedure(QStringLiteral("VORNA.PKG_RPL.DISABLE_REPLICATION_MODE"), semArgumentos);
        // The cancellation runs with replication mode off again but before the commit: if it fails
        // in a transaction opened here, the 'G' above is rolled back with it.
        banco.ExecSQL(QStringLiteral("BEGIN VORNA_FIS.PKG_CTE.CANCELAR_CTE(:ID_CTE, SYSDATE, 'G'); END;"), params);
    });
}

void SetarSituacaoCTeAutorizado(const core::TRetornoManager& retorno)
{
    // Any other situation leaves the row as it is, without an error.
    if (retorno.situacao != u"A")
        return;
    data::Params params = ParametroCTe(retorno.id_documento);
    // A date that does not fit the pattern is stored as null; the CT-e still becomes 'A' with its
    // protocol.
    const QDateTime autorizacao =
        QDateTime::fromString(retorno.dataAutorizacao.trimmed(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    params.CreateParam(data::ftDateTime, QStringLiteral("DATA_AUTORIZACAO"))
        .SetValue(autorizacao.isValid() ? QVariant(autorizacao) : QVariant());
    params.CreateParam(data::ftString, QStringLiteral("PROTOCOLO")).SetAsString(retorno.protocolo);
    Executa(QStringLiteral("Problemas ao setar a CTe para Autorizada\r"),
            QStringLiteral("UPDATE VORNA_FIS.CTE SET SITUACAO = 'A', DATA_AUTORIZACAO = :DATA_AUTORIZACAO, "
                           "NUMERO_PROTOCOLO = :PROTOCOLO WHERE ID_CTE = :ID_CTE"),
            params);
}

void SetarXmlCTe(const QString& xml, double idCte)
{
    // An answer without XML must not wipe the one already stored.
    if (xml.isEmpty())
        return;
    data::Params params = ParametroCTe(idCte);
    params.CreateParam(data::ftMemo, QStringLiteral("XML")).SetAsString(xml);
    Executa(QStringLiteral("Problemas ao setar o XML no CTe!\r"),
            QStringLiteral("UPDATE VORNA_FIS.CTE SET ARQUIVO_CTE = :XML WHERE ID_CTE = :ID_CTE"), params);
}

void SetarRegistroEpecCTe(const QString& xml, double idCte)
{
    if (xml.isEmpty())
        return;
    data::Params params = ParametroCTe(idCte);
    params.CreateParam(data::ftMemo, QStringLiteral("XML")).SetAsString(xml);
    Executa(QStringLiteral("Problemas ao gravar o evento EPEC no CTe!\r"),
            QStringLiteral("UPDATE VORNA_FIS.CTE SET XML_EPEC = :XML WHERE ID_CTE = :ID_CTE"), params);
}

void SetarFormaEmissaoCTe(double idCte, int formaEmissao, const QString& motivoContingencia)
{
    data::Params params = ParametroCTe(idCte);
    // Every contingency form carries its time and reason on the CT-e (and
    // EPEC on its event): SEFAZ refuses one without them.
    const bool contingencia = formaEmissao != 1;
    params.CreateParam(data::ftInteger, QStringLiteral("FORMA")).SetAsInteger(formaEmissao);
    // Form 1 sends a null date and reason, which clears nothing by omission; form 5, for one,
    // sends both. The server is asked for its time only in the second case.
    params.CreateParam(data::ftDateTime, QStringLiteral("DATA"))
        .SetValue(contingencia ? QVariant(core::DataHoraServidor()) : QVariant());
    params.CreateParam(data::ftString, QStringLiteral("MOTIVO"))
        .SetValue(contingencia ? QVariant(motivoContingencia) : QVariant());
    Executa(QStringLiteral("Problemas ao setar a forma de Emissão do CTe! "),
            QStringLiteral("BEGIN VORNA_FIS.PKG_CTE.SETAR_FORMA_EMISSAO(:ID_CTE, :FORMA, :DATA, :MOTIVO); END;"),
            params);
}

} // namespace ne::edoc::cte
