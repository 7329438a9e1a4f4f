/*
 * Moves an NF-e to another emission form and brings its access key, contingency moment and reason
 * into line with it. The note's row is read first, because the new key and moment depend on the
 * stored ones, and one UPDATE then writes the four columns together. The parameter list is kept
 * beside the procedure so that whoever registers it uses both.
 */
#include "server/vorna_nfe/forma_emissao_vorna_nfe.h"

#include "server/demo_documents.h"

#include "platform/data/database.h"
#include "platform/data/params.h"

namespace ne::server {

void SetarFormaEmissaoNFe(ne::data::ServerCall& call)
{
    const double id = call.ArgFloat(0);
    // The fraction is cut off before the range check, so 9.5 passes as 9 and 0.5 is refused as 0.
    const int forma = int(call.ArgFloat(1));
    if (forma < 1 || forma > 9)
        throw ne::data::DatabaseError(QStringLiteral("Forma de emissão inválida: %1").arg(forma), call.Routine());
    ne::data::Params porId;
    porId.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
    const std::vector<QVariant> linha = call.Db().SelectRow(
        QStringLiteral("SELECT CHAVE_ACESSO, FORMA_EMISSAO, CONTINGENCIA_DATA FROM VORNA_NFE.NOTA_FISCAL "
                       "WHERE ID_NOTA_FISCAL = :ID"),
        porId);
    // An unknown id ends the call quietly, with nothing written; only a form out of range raises
    // an error.
    if (linha.empty())
        return;
    const QString chave = linha[0].toString().trimmed();
    const bool contingencia = forma != 1;
    // A note that stays in the same contingency keeps the moment it entered it.
    const QVariant desde = contingencia && linha[1].toInt() == forma && !linha[2].isNull() ? linha[2]
                                                                                          : QVariant(call.Now());
    ne::data::Params params;
    params.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
    params.CreateParam(ne::data::ftInteger, QStringLiteral("FORMA")).SetAsInteger(forma);
    // A note without a key stays without one; a key is only remade from an existing one.
    params.CreateParam(ne::data::ftString, QStringLiteral("CHAVE"))
        .SetValue(chave.isEmpty() ? QVariant() : QVariant(ChaveNaFormaDeEmissao(chave, forma)));
    const QString texto = call.ArgString(2).trimmed();
    // A note in form 5 since 10:00 and set to 5 again at 11:00 keeps 10:00; set to 6 it gets
    // 11:00, and set to 1 the moment is cleared.
    params.CreateParam(ne::data::ftDateTime, QStringLiteral("DATA")).SetValue(contingencia ? desde : QVariant());
    // The reason is cut to its first 256 characters. Unlike the moment, it is not carried over: a
    // blank text clears the stored reason even when the form stays the same.
    params.CreateParam(ne::data::ftString, QStringLiteral("MOTIVO"))
        .SetValue(contingencia && !texto.isEmpty() ? QVariant(texto.left(256)) : QVariant());
    call.Db().ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = :FORMA, CHAVE_ACESSO = :CHAVE, "
                                     "CONTINGENCIA_DATA = :DATA, CONTINGENCIA_JUSTIFICATIVA = :MOTIVO "
                                     "WHERE ID_NOTA_FISCAL = :ID"),
                      params);
}

std::vector<ne::data::ArgSpec> ParametrosSetarFormaEmissaoNFe()
{
    // Same order as the indices 0, 1 and 2 that SetarFormaEmissaoNFe reads.
    return {{QStringLiteral("P_ID_NOTA"), ne::data::ftFloat, ne::data::ptInput},
            {QStringLiteral("P_FORMA_EMISSAO"), ne::data::ftFloat, ne::data::ptInput},
            {QStringLiteral("P_JUSTIFICATIVA"), ne::data::ftString, ne::data::ptInput}};
}

} // namespace ne::server
