#include "entry_invoice/item/pesquisas_item.h"

#include "forms/pesquisa_global.h"
#include "forms/pesquisa_global_antiga.h"
#include "platform/data/query.h"

namespace ne::entry_invoice {

QVariant PesquisaMaterial()
{
    forms::TF_PesquisaGlobal2& pesquisa = *forms::F_PesquisaGlobal2;
    return pesquisa.Open(QStringLiteral(
                             "SELECT /*PRG #1757*/ M.DESCRICAO \"Nome\", M.CODIGO_MATERIAL \"Código\", "
                             "P.SEQUENCIAL_PRODUTO \"Código Produto\", "
                             "DECODE(M.SITUACAO, 'B', 'Bloqueado', 'Desbloqueado') \"Situação\" "
                             "FROM VORNA_MAT.MATERIAL M LEFT JOIN VORNA_VEN.PRODUTO P ON P.CODIGO_MATERIAL = "
                             "M.CODIGO_MATERIAL ORDER BY M.DESCRICAO"),
                         2, 1, 1, forms::pgWordSearch);
}

QVariant PesquisaComValores(const QString& sql, const ValoresPesquisa& valores, int resultado)
{
    forms::TF_PesquisaGlobal& pesquisa = *forms::F_PesquisaGlobal;
    pesquisa.Query->Close();
    pesquisa.Query->SQL().SetText(sql);
    for (const auto& [nome, valor] : valores)
        pesquisa.Query->ParamByName(nome).SetAsFloat(valor.toDouble());
    pesquisa.ResultField = resultado;
    pesquisa.WordSearch = true;
    return pesquisa.Open();
}

QVariant PesquisaAlmoxarifado(const QVariant& empresa, const QVariant& material)
{
    forms::TF_PesquisaGlobal& pesquisa = *forms::F_PesquisaGlobal;
    pesquisa.Query->Close();
    pesquisa.Query->SQL().SetText(QStringLiteral(
        "SELECT /*PRG #1757*/ A.NOME \"Nome\", A.CODIGO_ALMOXARIFADO \"Código\" FROM VORNA_MAT.V_ALMOXARIFADO A "
        "WHERE A.CODIGO_EMPRESA = :EMPRESA AND EXISTS (SELECT 1 FROM VORNA_MAT.ESTOQUE E "
        "WHERE E.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO AND E.CODIGO_MATERIAL = :MATERIAL AND E.ATIVO = '1') "
        "ORDER BY A.NOME"));
    pesquisa.Query->ParamByName(u"EMPRESA").SetAsFloat(empresa.toDouble());
    pesquisa.Query->ParamByName(u"MATERIAL").SetAsFloat(material.toDouble());
    pesquisa.ResultField = 2;
    pesquisa.WordSearch = false;
    return pesquisa.Open();
}

} // namespace ne::entry_invoice
