/*
 * Reads the current state of the chosen notes from the database into plain structs, one query per
 * id, and gives null columns the defaults the sending and resolving code relies on.
 */
#include "edoc/nfe/envio_nfe.h"

#include "core/data_module.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/types.h"

namespace ne::edoc::nfe {

std::vector<NotaSelecionadaNFe> LeNotasSelecionadasNFe(const std::vector<double>& ids)
{
    data::Database& db = data::Database::ByAlias(core::AliasBanco(), QStringLiteral("envio de NF-e"));
    std::vector<NotaSelecionadaNFe> notas;
    for (const double id : ids) {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(id);
        // The columns are read back by position below, so the select list and the indexes must
        // change together.
        const std::vector<QVariant> linha = db.SelectRow(
            QStringLiteral("SELECT ID_NOTA_FISCAL, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, CHAVE_ACESSO, SITUACAO, "
                           "FORMA_EMISSAO, TIPO_DOCUMENTO, CASE WHEN ARQUIVO_NFE IS NULL THEN 0 ELSE 1 END "
                           "FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
            params);
        if (linha.empty())
            continue;
        NotaSelecionadaNFe n;
        n.idNotaFiscal = linha[0].toDouble();
        n.codigoEmpresa = linha[1].toDouble();
        // Without the null test, toLongLong would turn a missing number into "0".
        n.numeroDocumento = linha[2].isNull() ? QString() : QString::number(linha[2].toLongLong());
        n.serie = linha[3].toString();
        n.chaveAcesso = linha[4].toString();
        n.situacao = linha[5].toString();
        // A null form counts as 1, so the component path still gives such a note the lot's form.
        n.formaEmissao = linha[6].isNull() ? 1 : linha[6].toInt();
        // A plain toInt would make null 0, which the purchase-order check counts as an entry note.
        n.tipoDocumento = linha[7].isNull() ? 1 : linha[7].toInt();
        n.temXml = linha[8].toInt() == 1;
        notas.push_back(std::move(n));
    }
    return notas;
}

} // namespace ne::edoc::nfe
