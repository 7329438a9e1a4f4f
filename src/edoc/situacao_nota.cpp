/*
 * Moves an invoice's stored situation from one letter to the next and answers questions about it.
 * The setters share one path: ParametroNota binds the note's id, a setter adds what else its
 * statement names, and GravaComCommit runs the statement and commits. The carrier check and the
 * situation's description go straight to the connection instead and commit nothing. No state is
 * kept between calls, but everything runs on the connection Banco finds, so work already open
 * there is committed with a setter's change.
 */
#include "edoc/situacao_nota.h"

#include "core/data_module.h"
#include "platform/data/database.h"
#include "platform/data/params.h"

#include <functional>
#include <stdexcept>

namespace ne::edoc {
namespace {

// Looked up by alias at each call; callers get a reference and own nothing.
data::Database& Banco()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("situação da nota"));
}

} // namespace

// The name must stay ID_NOTA, since each statement about a note refers to :ID_NOTA. Returned by
// value, so a setter can add its own parameters to it.
data::Params ParametroNota(double idNota)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID_NOTA")).SetAsFloat(idNota);
    return params;
}


void GravaComCommit(const QString& falha, const QString& sql, data::Params params)
{
    data::Database& db = Banco();
    // Read before StartTransaction, because afterwards the two cases could no longer be told
    // apart; it decides who may roll back.
    const bool propria = !db.InTransaction();
    try {
        if (propria)
            db.StartTransaction();
        db.ExecSQL(sql, params);
        // Not conditional on `propria`: a transaction the caller had open ends here too, and its
        // earlier work can no longer be undone.
        db.Commit();
    } catch (const std::exception& e) {
        // A caller's transaction is left open, with its earlier work, for the caller to end.
        // InTransaction is asked again because StartTransaction itself may be what failed.
        if (propria && db.InTransaction())
            db.Rollback();
        // The original exception type is lost here; callers receive a runtime_error and its text.
        throw std::runtime_error((falha + u'\n' + QString::fromUtf8(e.what())).toStdString());
    }
}

void SetarNFeProcessamento(double idNota)
{
    // USER is Oracle's session user, so the transmitter recorded is whoever this connection is
    // logged in as.
    GravaComCommit(QStringLiteral("Problemas ao setar a NFe em processamento"),
                   QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'P', USUARIO_TRANSMISSAO = TRIM(USER) "
                         "WHERE ID_NOTA_FISCAL = :ID_NOTA"),
                   ParametroNota(idNota));
}

void SetarNFeAutorizada(double idNota, const core::TRetornoManager& retorno, const QString& xml)
{
    // Returns without an error, so the caller cannot tell from this call that nothing was written.
    if (retorno.situacao != u"A")
        return;
    data::Params params = ParametroNota(idNota);
    params.CreateParam(data::ftString, QStringLiteral("DATA_AUTORIZACAO")).SetAsString(retorno.dataAutorizacao);
    params.CreateParam(data::ftString, QStringLiteral("NUMERO_PROTOCOLO")).SetAsString(retorno.protocolo);
    // Created even without an XML, because the statement names :XML; left unset, it lets NVL keep
    // the ARQUIVO_NFE already stored.
    data::Param& arquivo = params.CreateParam(data::ftMemo, QStringLiteral("XML"));
    if (!xml.isEmpty())
        arquivo.SetAsMemo(xml);
    // Date, protocol, XML and letter go in one UPDATE, so a date text that the TO_DATE mask cannot
    // read leaves the situation unchanged as well.
    GravaComCommit(QStringLiteral("Problemas ao setar a NFe para Autorizada"),
                   QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'A', "
                                  "DATA_AUTORIZACAO = TO_DATE(:DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS'), "
                                  "NUMERO_PROTOCOLO = :NUMERO_PROTOCOLO, ARQUIVO_NFE = NVL(:XML, ARQUIVO_NFE) "
                                  "WHERE ID_NOTA_FISCAL = :ID_NOTA"),
                   std::move(params));
}

// Changes the letter alone, whatever it was before; protocol, date and stored XML stay as they
// are.
void SetarNFeDigitacao(double idNota)
{
    GravaComCommit(QStringLiteral("Problemas ao setar a NFe em digitação"),
                   QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = :ID_NOTA"),
                   ParametroNota(idNota));
}

void SetarNFeDenegada(double idNota)
{
    GravaComCommit(QStringLiteral("Problemas ao setar a situação da NFe para Denegada!"),
                   QStringLiteral("BEGIN VORNA_NFE.PKG_NOTA_FISCAL.DENEGAR_NFE_FACADE(:ID_NOTA); END;"), ParametroNota(idNota));
}

void SetarNFeCancelada(double idNota)
{
    GravaComCommit(QStringLiteral("Problemas ao setar a situação da NFe para Cancelada!"),
                   QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = :ID_NOTA"),
                   ParametroNota(idNota));
}

void SetarNotaImpressa(double idNota)
{
    // The same letter as an authorised NF-e, but no date, protocol or XML is written, so 'A' alone
    // does not tell the two apart.
    GravaComCommit(QStringLiteral("Problemas ao setar a situação da Nota para Impressa! "),
                   QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :ID_NOTA"),
                   ParametroNota(idNota));
}

void SetarFormaEmissaoNota(double idNota, int forma, const QString& motivo)
{
    data::Params params = ParametroNota(idNota);
    params.CreateParam(data::ftInteger, QStringLiteral("FORMA")).SetAsInteger(forma);
    params.CreateParam(data::ftString, QStringLiteral("MOTIVO")).SetAsString(motivo);
    GravaComCommit(QStringLiteral("Problemas ao setar a forma de Emissão para Contingência! "),
                   QStringLiteral("BEGIN VORNA_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO(:ID_NOTA, :FORMA, :MOTIVO); END;"),
                   std::move(params));
}

void ValidarRegraTransportadora(double idNota)
{
    try {
        data::Params params = ParametroNota(idNota);
        // Nothing is read back: an exception is how a failed check shows, and a normal return
        // means the block ran through.
        Banco().ExecSQL(QStringLiteral("BEGIN VORNA_NFE.PKG_NOTA_FISCAL.VALIDAREGRATRANSPORTADORA(:ID_NOTA); END;"),
                        params);
    } catch (const std::exception& e) {
        throw std::runtime_error((QStringLiteral("Problemas na Validação") + u'\n' + QString::fromUtf8(e.what()))
                                     .toStdString());
    }
}

QString DescricaoSituacaoNFe(const QString& situacao)
{
    data::Params params;
    params.CreateParam(data::ftString, QStringLiteral("SITUACAO")).SetAsString(situacao);
    const std::vector<QVariant> linha = Banco().SelectRow(
        QStringLiteral("SELECT SUBSTR(VORNA_NFE.DESCRICAO_SITUACAO(:SITUACAO, 'NF'), 1, 100) FROM DUAL"), params);
    // A missing row and a null description both come back as an empty string.
    return linha.empty() ? QString() : linha[0].toString();
}

} // namespace ne::edoc
