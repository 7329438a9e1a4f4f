#include "entry_invoice/item/pesquisas_item.h"

#include "forms/pesquisa_global.h"
#include "forms/pesquisa_global_antiga.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"

namespace ne::entry_invoice {

void CorGridPesquisa(const ui::DBGrid& grid, int linha, bool selecionada, ui::GridCellStyle& estilo)
{
    if (selecionada)
        estilo.text = Qt::white;
    else if (grid.CellText(linha, QStringLiteral("Situação")) == u"Bloqueado")
        estilo.text = Qt::red;
}

QVariant PesquisaMaterial()
{
    forms::TF_PesquisaGlobal2& pesquisa = *forms::F_PesquisaGlobal2;
    // A blocked material is shown in red while the list is open.
    ui::DBGrid& grade = *pesquisa.DBGrid1;
    grade.OnDrawColumnCell = [&grade](int linha, const ui::GridColumn&, bool selecionada, ui::GridCellStyle& estilo) {
        CorGridPesquisa(grade, linha, selecionada, estilo);
    };
    struct Solta {
        ui::DBGrid& grade;
        ~Solta() { grade.OnDrawColumnCell = nullptr; }
    } solta{grade};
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
