#include "edoc/situacao_nota.h"

#include "core/data_module.h"
#include "platform/data/database.h"
#include "platform/data/params.h"

#include <functional>
#include <stdexcept>

namespace ne::edoc {
namespace {

data::Params ParametroNota(double idNota)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID_NOTA")).SetAsFloat(idNota);
    return params;
}

// Runs the statement and commits it, with whatever the session had open.
void Grava(const QString& falha, const QString& sql, data::Params params)
{
    data::Database& db = data::Database::ByAlias(core::AliasBanco(), QStringLiteral("situação da nota"));
    const bool propria = !db.InTransaction();
    try {
        if (propria)
            db.StartTransaction();
        db.ExecSQL(sql, params);
        db.Commit();
    } catch (const std::exception& e) {
        if (propria && db.InTransaction())
            db.Rollback();
        throw std::runtime_error((falha + u'\n' + QString::fromUtf8(e.what())).toStdString());
    }
}

} // namespace

void SetarNFeProcessamento(double idNota)
{
    Grava(QStringLiteral("Problemas ao setar a NFe em processamento"),
          QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'P', USUARIO_TRANSMISSAO = TRIM(USER) "
                         "WHERE ID_NOTA_FISCAL = :ID_NOTA"),
          ParametroNota(idNota));
}

void SetarNFeAutorizada(double idNota, const core::TRetornoManager& retorno)
{
    if (retorno.situacao != u"A")
        return;
    data::Params params = ParametroNota(idNota);
    params.CreateParam(data::ftString, QStringLiteral("DATA_AUTORIZACAO")).SetAsString(retorno.dataAutorizacao);
    params.CreateParam(data::ftString, QStringLiteral("NUMERO_PROTOCOLO")).SetAsString(retorno.protocolo);
    Grava(QStringLiteral("Problemas ao setar a NFe para Autorizada"),
          QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'A', "
                         "DATA_AUTORIZACAO = TO_DATE(:DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS'), "
                         "NUMERO_PROTOCOLO = :NUMERO_PROTOCOLO WHERE ID_NOTA_FISCAL = :ID_NOTA"),
          std::move(params));
}

void SetarNFeDigitacao(double idNota)
{
    Grava(QStringLiteral("Problemas ao setar a NFe em digitação"),
          QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = :ID_NOTA"),
          ParametroNota(idNota));
}

void SetarNFeDenegada(double idNota)
{
    Grava(QStringLiteral("Problemas ao setar a situação da NFe para Denegada!"),
          QStringLiteral("BEGIN VORNA_NFE.PKG_NOTA_FISCAL.DENEGAR_NFE_FACADE(:ID_NOTA); END;"), ParametroNota(idNota));
}

void SetarNFeCancelada(double idNota)
{
    Grava(QStringLiteral("Problemas ao setar a situação da NFe para Cancelada!"),
          QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = :ID_NOTA"),
          ParametroNota(idNota));
}

void SetarNotaImpressa(double idNota)
{
    Grava(QStringLiteral("Problemas ao setar a situação da Nota para Impressa! "),
          QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :ID_NOTA"),
          ParametroNota(idNota));
}

} // namespace ne::edoc
