/*
 * Builds the SQL of the item form's lookup lists, binds the numbers they filter by and returns the
 * answer of a shared search dialog. The dialogs are global objects, so a search sets the options
 * it relies on before it calls Open. The material search passes statement and parameters to Open
 * and lends the grid a drawing handler for that one call; the other two load the dialog's own
 * Query first.
 */
#include "entry_invoice/item/pesquisas_item.h"

#include "forms/pesquisa_global.h"
#include "forms/pesquisa_global_antiga.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include <QScopeGuard>

namespace ne::entry_invoice {

QVariant PesquisaMaterial(const FiltroPesquisaMaterial& filtro)
{
    const bool porFornecedor = filtro.fornecedor != 0;
    QString sql = QStringLiteral("SELECT /*PRG #1757*/ M.DESCRICAO \"Nome\", M.CODIGO_MATERIAL \"Código\", ");
    // The supplier's own code goes third, so name and code stay columns 1 and 2 with or without
    // the filter.
    if (porFornecedor)
        sql += QStringLiteral("MF.CODIGO_MATERIAL_FORNECEDOR \"Código Fornecedor\", ");
    sql += QStringLiteral("P.SEQUENCIAL_PRODUTO \"Código Produto\", "
                          "CASE M.SITUACAO WHEN 'D' THEN 'Desbloqueado' WHEN 'B' THEN 'Bloqueado' END \"Situação\" "
                          "FROM VORNA_MAT.MATERIAL M ");
    if (porFornecedor)
        sql += QStringLiteral("LEFT JOIN VORNA_MAT.MATERIAL_FORNECEDOR MF ON MF.CODIGO_MATERIAL = M.CODIGO_MATERIAL ");
    sql += QStringLiteral("LEFT JOIN VORNA_VEN.PRODUTO P ON P.CODIGO_MATERIAL = M.CODIGO_MATERIAL WHERE 1 = 1");
    // A material with no supplier row has a null here from the LEFT JOIN; NVL turns it into the
    // wanted supplier, so it stays listed. A row of another supplier is dropped.
    if (porFornecedor)
        sql += QStringLiteral(" AND NVL(MF.CODIGO_FORNECEDOR, :FORNECEDOR) = :FORNECEDOR");
    if (filtro.devolvidos)
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM BI "
                              "JOIN VORNA_VEN.PRODUTO PB ON PB.SEQUENCIAL_PRODUTO = BI.SEQUENCIAL_PRODUTO "
                              "WHERE PB.CODIGO_MATERIAL = M.CODIGO_MATERIAL)");
    sql += QStringLiteral(" ORDER BY M.DESCRICAO");

    data::Params parametros;
    if (porFornecedor)
        parametros.CreateParam(data::ftFloat, QStringLiteral("FORNECEDOR")).SetAsFloat(filtro.fornecedor);
    forms::TF_PesquisaGlobal2& pesquisa = *forms::F_PesquisaGlobal2;
    // The colouring is the material search's only, not the dialog's.
    auto cor = qScopeGuard([&grade = *pesquisa.DBGrid1, antes = pesquisa.DBGrid1->OnDrawColumnCell]() mutable {
        grade.OnDrawColumnCell = std::move(antes);
    });
    pesquisa.DBGrid1->OnDrawColumnCell = [&pesquisa](int linha, const ui::GridColumn&, bool selecionada,
                                                     ui::GridCellStyle& estilo) {
        CorGridPesquisa(*pesquisa.DBGrid1, linha, selecionada, estilo);
    };
    return pesquisa.Open(sql, 2, 1, 1, forms::pgWordSearch, parametros);
}

void CorGridPesquisa(const ui::DBGrid& grade, int linha, bool selecionada, ui::GridCellStyle& estilo)
{
    // A selected row of the focused grid is white even when blocked; without the focus a blocked
    // row stays red. The title and the word must match the alias and the CASE text in
    // PesquisaMaterial.
    if (selecionada && grade.hasFocus())
        estilo.text = Qt::white;
    else if (grade.CellValue(linha, QStringLiteral("Situação")).toString() == u"Bloqueado")
        estilo.text = Qt::red;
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
    // PesquisaComValores leaves this true on the same dialog, so it has to be set here.
    pesquisa.WordSearch = false;
    return pesquisa.Open();
}

} // namespace ne::entry_invoice
