#include "xml_import/anterior_formularios.h"

#include "xml_import/consultas_importacao.h"
#include "xml_import/texto_documento.h"

#include "core/road_registry.h"
#include "core/string_utils.h"
#include "core/u_vorna_db.h"
#include "forms/form_building.h"
#include "forms/pesquisa_global_antiga.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/memtable.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"

#include <set>
#include <tuple>

namespace ne::xml_import {

TF_Nota_Entrada_DE_PARA_Produtos* F_Nota_Entrada_DE_PARA_Produtos = nullptr;
TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo* F_Nota_Entrada_DE_PARA_Produtos_V2_Novo = nullptr;

TF_Nota_Entrada_DE_PARA_Produtos_Anterior::TF_Nota_Entrada_DE_PARA_Produtos_Anterior(QWidget* owner,
                                                                                     ui::PromptService* prompts,
                                                                                     GeracaoImportacao geracao)
    : TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo(owner, prompts), geracao_(geracao)
{
    // The save takes the current form's road: one unit of work, the
    // received XML with it. The invoice is not closed here: the clerk
    // reviews it and closes it in the detail form, whose close works out the
    // items' unit cost for the average cost.
    const bool primeira = geracao == GeracaoImportacao::Primeira;
    RegrasGravacao& r = regrasGravacao_;
    r.prefixoAviso = primeira ? QString() : QStringLiteral(" - ");
    r.falhaComNumero = false;
    r.verificaExigenciasDaCategoria = false;
    r.camposPorColuna = primeira;
    r.cfopComQuatroDigitos = !primeira;
    r.verificaDistribuicao = !primeira;
    r.quantidadeNaDevolucao = true;
    r.cidadesDoFrete = !primeira;
    r.basesZeradasPeloLiquido = primeira;
    r.geraTributacaoItens = primeira;
    r.atualizaCaixasTransferencia = !primeira;
    r.confereAdiantamentosVinculados = false;
    r.referenciasEmPapel = true;
    r.totaisEmReais = !primeira;
    recusasEmCaixa_ = true;
    cfopPelaUf_ = primeira;
    direcaoCfopEmAviso_ = true;
    rateioDaMercadoria_ = true;
    ordensFicamNaCategoria_ = true;
    mapeamentoAnterior_ = true;
    custoSoNaGravacao_ = primeira;
    trocaProdutoSimples_ = primeira;
    aliquotasPeloCodigo_ = !primeira;
    ordemDiretaPeloAlmoxarifadoDoMaterial_ = true;
    excecaoTransporteInterestadual_ = false;
    quantidadeEstoquePelaCategoria_ = !primeira;
    r.conclusao = primeira ? RegrasGravacao::Conclusao::AvisaAplicacaoDireta : RegrasGravacao::Conclusao::AbreParaRevisao;
    r.falha = primeira ? RegrasGravacao::Falha::Propria : RegrasGravacao::Falha::NaoRealizada;

    // The orders linked are the lines of a read-only memo, which the picker
    // adds to and "Limpar" empties; the grid of the current form is not used.
    view_OC->SetVisible(false);
    b_add_ordem->SetVisible(false);
    b_exclui_ordem->SetVisible(false);
    Memo_OrdemCompra->SetBounds(6, 18, 300, 70);
    Memo_OrdemCompra->SetEnabled(true);
    Memo_OrdemCompra->SetReadOnly(true);
    Memo_OrdemCompra->SetVisible(true);
    B_OrdemCompra = new ui::Button(gbOrdemCompra, QStringLiteral("B_OrdemCompra"), QStringLiteral("..."));
    B_OrdemCompra->SetBounds(310, 18, 40, 24);
    B_LimpaOC = new ui::Button(gbOrdemCompra, QStringLiteral("B_LimpaOC"), QStringLiteral("X"),
                               QStringLiteral("Limpar"));
    B_LimpaOC->SetBounds(310, 46, 40, 24);
    B_OrdemCompra->OnClick = [this] { B_OrdemCompraClick(); };
    B_LimpaOC->OnClick = [this] { B_LimpaOCClick(); };
    // The memo is the list itself: the document's citations are merged into
    // it, never written over it.
    RxMemoryOrdemCompra->AfterPost = {};
    RxMemoryOrdemCompra->AfterDelete = {};
    // Orders are linked to an NF-e only: a CT-e's category shows no orders.
    edt_CategoriaEntrada->OnExit = [this, anterior = edt_CategoriaEntrada->OnExit] {
        if (anterior)
            anterior();
        if (nEspecie.toUpper() != u"NFE")
            gbOrdemCompra->SetVisible(false);
    };
}

QString TF_Nota_Entrada_DE_PARA_Produtos_Anterior::SqlOrdensAbertas()
{
    // Open: an approved item not yet fully received, of a sent and approved
    // order not written off by hand. The index must exist; the purchase
    // process is optional. A factor of 0 or none counts as 1. A material
    // without a group still has its orders offered.
    return QStringLiteral(
        "SELECT SUBSTR(O.ANO_ORDEM_COMPRA || '/' || O.NUMERO_ORDEM_COMPRA, 1, 12) \"Ordem Compra\", "
        "O.NUMERO_ORDEM \"Documento\", O.DATA_EMISSAO \"Data\", "
        "SUBSTR(CASE WHEN P.ANO_PROCESSO IS NOT NULL THEN P.ANO_PROCESSO || '/' || P.NUMERO_PROCESSO END, 1, 12) "
        "\"Processo Compra\", O.PREVISAO_ENTREGA \"Previsão Entrega\", "
        "TRUNC(SYSDATE) - TRUNC(O.PREVISAO_ENTREGA) \"Atraso\", "
        "TO_CHAR(NVL(O.VALOR_TOTAL, 0) * MAX(NVL(NULLIF(VORNA_FIN.VALOR_INDICE(O.CODIGO_INDICE, :DATA_ENTRADA), 0), 1)), "
        "'999G999G999G999D99') \"Valor\", "
        "TO_CHAR(SUM((I.QUANTIDADE - NVL(I.QUANTIDADE_RECEBIDA, 0)) * I.VALOR_UNITARIO) "
        "* MAX(NVL(NULLIF(VORNA_FIN.VALOR_INDICE(O.CODIGO_INDICE, :DATA_ENTRADA), 0), 1)), '999G999G999G999D99') "
        "\"Vr.Pendente\", X.DESCRICAO \"Índice\", TO_CHAR(O.VALOR_TOTAL, '999G999G999G999D99') \"Valor Índice\" "
        "FROM VORNA_MAT.ORDEM_COMPRA O "
        "JOIN VORNA_FIN.INDICE X ON X.CODIGO_INDICE = O.CODIGO_INDICE "
        "LEFT JOIN VORNA_MAT.PROCESSO_COMPRA P ON P.ANO_PROCESSO = O.ANO_PROCESSO "
        "AND P.NUMERO_PROCESSO = O.NUMERO_PROCESSO "
        "JOIN VORNA_MAT.ITEM_COMPRA I ON I.ANO_ORDEM_COMPRA = O.ANO_ORDEM_COMPRA "
        "AND I.NUMERO_ORDEM_COMPRA = O.NUMERO_ORDEM_COMPRA "
        "JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL "
        "WHERE O.CODIGO_EMPRESA = :CODIGO_EMPRESA AND NVL(I.QUANTIDADE_RECEBIDA, 0) < I.QUANTIDADE "
        "AND I.APROVADO = 1 AND O.ENVIADA = 1 AND O.APROVADO = 'S' AND O.DATA_BAIXA IS NULL "
        "AND O.CODIGO_FORNECEDOR IN (SELECT F.CODIGO_FORNECEDOR FROM VORNA_MAT.FORNECEDOR F WHERE F.CGC = :CNPJ "
        "OR F.CGC_MATRIZ IN (SELECT E.CGC_MATRIZ FROM VORNA_MAT.FORNECEDOR E WHERE E.CGC = :CNPJ) "
        "OR F.CGC IN (SELECT E.CGC_MATRIZ FROM VORNA_MAT.FORNECEDOR E WHERE E.CGC = :CNPJ) "
        "OR F.CGC_MATRIZ = :CNPJ) "
        "GROUP BY O.ANO_ORDEM_COMPRA, O.NUMERO_ORDEM_COMPRA, O.NUMERO_ORDEM, O.DATA_EMISSAO, P.ANO_PROCESSO, "
        "P.NUMERO_PROCESSO, O.PREVISAO_ENTREGA, O.VALOR_TOTAL, O.CODIGO_INDICE, X.DESCRICAO "
        "ORDER BY O.ANO_ORDEM_COMPRA, O.NUMERO_ORDEM_COMPRA");
}

void TF_Nota_Entrada_DE_PARA_Produtos_Anterior::B_OrdemCompraClick()
{
    forms::TF_PesquisaGlobal& pesquisa = *forms::F_PesquisaGlobal;
    pesquisa.Query->SQL().Assign({SqlOrdensAbertas()});
    pesquisa.Query->ParamByName(u"CODIGO_EMPRESA").SetValue(CodigoEmpresa);
    pesquisa.Query->ParamByName(u"CNPJ").SetValue(CNPJEmitente);
    pesquisa.Query->ParamByName(u"DATA_ENTRADA")
        .SetValue(edt_Data->Date().isValid() ? QVariant(edt_Data->Date().startOfDay()) : QVariant());
    pesquisa.WordSearch = false;
    pesquisa.resize(750, pesquisa.height());
    // The line is the order's year "/" number, which every use of the memo
    // and the save compare with: the order's document number need not be
    // written like it, and a line in any other form would link nothing.
    pesquisa.ResultField = 1;
    const QVariant escolhida = pesquisa.Open();
    if (escolhida.isNull() || escolhida.toString().trimmed().isEmpty())
        return;
    Memo_OrdemCompra->Add(escolhida.toString().trimmed());
    OrdemEscolhida();
}

void TF_Nota_Entrada_DE_PARA_Produtos_Anterior::B_LimpaOCClick()
{
    Memo_OrdemCompra->Clear();
}

DocumentoImportado TF_Nota_Entrada_DE_PARA_Produtos_Anterior::LeDocumentoRecebido(xml::Document& documento,
                                                                                 TipoDocumento tipo)
{
    return LeDocumentoAnterior(documento, tipo, geracao_);
}

TF_Nota_Entrada_DE_PARA_Produtos::TF_Nota_Entrada_DE_PARA_Produtos(QWidget* owner, ui::PromptService* prompts)
    : TF_Nota_Entrada_DE_PARA_Produtos_Anterior(owner, prompts, GeracaoImportacao::Primeira)
{
    setObjectName(QStringLiteral("F_Nota_Entrada_DE_PARA_Produtos"));
    SetCaption(QStringLiteral("Importação de XML"));
    B_Grava->SetCaption(QStringLiteral("&Grava"));
    qryItensCompra = new data::MemTable(this);
    qryItensCompra->setObjectName(QStringLiteral("qryItensCompra"));
    for (const auto& [nome, tipo, tamanho] :
         {std::tuple{"OrdemCompra", data::ftString, 20}, std::tuple{"CodigoMaterial", data::ftFloat, 0},
          std::tuple{"Descricao", data::ftString, 120}, std::tuple{"QtdeCompra", data::ftFloat, 0},
          std::tuple{"Unidade", data::ftString, 6}, std::tuple{"ValorUnitario", data::ftFloat, 0},
          std::tuple{"ValorTotal", data::ftFloat, 0}})
        qryItensCompra->AddFieldDef(QString::fromLatin1(nome), tipo, tamanho);
    qryItensCompra->CreateDataSet();
    qryItensCompra->FieldByName(u"QtdeCompra").SetDisplayFormat(QStringLiteral(",0.00"));
    for (const char16_t* valor : {u"ValorUnitario", u"ValorTotal"})
        qryItensCompra->FieldByName(valor).SetDisplayFormat(QStringLiteral("###,###,##0.00"));
    DS_ItensCompra = new data::DataSource(this);
    DS_ItensCompra->setObjectName(QStringLiteral("DS_ItensCompra"));
    DS_ItensCompra->SetDataSet(qryItensCompra);
    // The oldest form's grid has no net value, purchase quantity, stock
    // unit, grouping flag or rate columns.
    for (const char* coluna : {"ProdutoValorLiquido", "QuantidadeCompra", "UnidadeEstoque", "AgruparMaterial",
                               "AliquotaIcms", "AliquotaIPI", "AliquotaPis", "AliquotaCofins"})
        if (ui::GridColumn* c = cxGrid1DBBandedTableView1->Column(QString::fromLatin1(coluna)))
            c->SetVisible(false);
    // The items grid moves onto the first page; the order items take the second.
    auto* pnItens = dynamic_cast<ui::Panel*>(findChild<QWidget*>(QStringLiteral("pnItens")));
    pgcItens = new ui::PageControl(pnItens->parentWidget(), QStringLiteral("pgcItens"));
    tbsItensNota = new ui::TabSheet(pgcItens, QStringLiteral("tbsItensNota"), QStringLiteral("Itens Nota"));
    tbsItensCompra = new ui::TabSheet(pgcItens, QStringLiteral("tbsItensCompra"), QStringLiteral("Itens Compra"));
    pnItens->SetParent(tbsItensNota);
    pnItens->SetAlign(ui::Align::Client);
    pgcItens->SetAlign(ui::Align::Client);
    pgcItens->SetActivePage(tbsItensNota);
    view_ItensCompra = new ui::DBGrid(tbsItensCompra, QStringLiteral("view_ItensCompra"), DS_ItensCompra);
    view_ItensCompra->SetAlign(ui::Align::Client);
    view_ItensCompra->SetReadOnly(true);
    view_ItensCompra->SetFitCaptions(true);
    forms::AdicionaColunas(*view_ItensCompra,
                           {{"OrdemCompra", "Ordem Compra", 85}, {"CodigoMaterial", "Código Material", 100},
                            {"Descricao", "Descrição", 130}, {"QtdeCompra", "Qtde Compra", 80},
                            {"Unidade", "Unidade", 55}, {"ValorUnitario", "Valor Unitário", 90},
                            {"ValorTotal", "Valor Total", 90}});
    Memo_OrdemCompra->OnChange = [this, anterior = Memo_OrdemCompra->OnChange] {
        if (anterior)
            anterior();
        atualizaItensCompra();
    };

    // An accepted CFOP that brings a default IPI situation proposes it for
    // the item; the IPI checks then judge it as if typed.
    data::Field& cfop = RxMemoryData->FieldByName(u"CfopPara");
    cfop.OnChange = [this, anterior = cfop.OnChange](data::Field& f) {
        if (anterior)
            anterior(f);
        if (!Confere || f.AsString().isEmpty())
            return;
        const auto linhas = LinhasDe(QStringLiteral("SELECT CST_PADRAO_IPI FROM VORNA_MAT.NATUREZA_OPERACAO "
                                                    "WHERE CODIGO_NATUREZA_OPERACAO = :CFOP"),
                                     {{"CFOP", f.AsString()}});
        if (!linhas.empty() && !TextoDe(linhas.front()[0]).isEmpty())
            f.Owner().FieldByName(u"IpiPara").SetAsString(TextoDe(linhas.front()[0]));
    };
}

void TF_Nota_Entrada_DE_PARA_Produtos::FormShow()
{
    TF_Nota_Entrada_DE_PARA_Produtos_Anterior::FormShow();
    // Orders are linked to an NF-e only.
    tbsItensCompra->SetTabVisible(nEspecie.toUpper() == u"NFE");
    pgcItens->SetActivePage(tbsItensNota);
    // The clerk starts at the emission date when the document lacks one,
    // otherwise at the entry date.
    if (edt_DataEmi->CanFocus())
        edt_DataEmi->SetFocus();
    else if (edt_Data->CanFocus())
        edt_Data->SetFocus();
}

void TF_Nota_Entrada_DE_PARA_Produtos::OrdemEscolhida()
{
    // The row being mapped follows the orders now listed; the order items'
    // page follows the memo by itself.
    rxmDataProdutoChange();
}

void TF_Nota_Entrada_DE_PARA_Produtos::atualizaItensCompra()
{
    qryItensCompra->EmptyTable();
    data::Params p;
    const QString ordens = ListaOrdens(p);
    // No line names an order: nothing to show.
    if (p.Count() == 0)
        return;
    const auto linhas = LinhasDe(QStringLiteral("SELECT I.ANO_ORDEM_COMPRA || '/' || I.NUMERO_ORDEM_COMPRA, "
                                                "I.CODIGO_MATERIAL, M.NOME, I.QUANTIDADE, I.UNIDADE, I.VALOR_UNITARIO, "
                                                "I.VALOR_TOTAL FROM VORNA_MAT.ITEM_COMPRA I LEFT JOIN VORNA_MAT.V_MATERIAL M "
                                                "ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL WHERE ") +
                                     ordens +
                                     QStringLiteral(" ORDER BY I.ANO_ORDEM_COMPRA, I.NUMERO_ORDEM_COMPRA, "
                                                    "I.CODIGO_MATERIAL"),
                                 p);
    static const char16_t* const kColunas[] = {u"OrdemCompra", u"CodigoMaterial", u"Descricao",   u"QtdeCompra",
                                               u"Unidade",     u"ValorUnitario",  u"ValorTotal"};
    for (const auto& linha : linhas) {
        qryItensCompra->Append();
        for (std::size_t c = 0; c < std::size(kColunas); ++c)
            qryItensCompra->FieldByName(kColunas[c]).SetValue(linha[c]);
        qryItensCompra->Post();
    }
    qryItensCompra->First();
}

TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo(QWidget* owner,
                                                                                   ui::PromptService* prompts)
    : TF_Nota_Entrada_DE_PARA_Produtos_Anterior(owner, prompts, GeracaoImportacao::Segunda)
{
    setObjectName(QStringLiteral("F_Nota_Entrada_DE_PARA_Produtos_V2_Novo"));
    SetCaption(QStringLiteral("Importação de XML CTe 2.00 e NFe 3.10"));
    // The document's orders are merged once, by the exit that builds the
    // rows; a category given again leaves the list as the clerk made it.
    edt_CategoriaEntrada->OnExit = [this, anterior = edt_CategoriaEntrada->OnExit] {
        const bool semLinhas = old_Categoria == 0;
        if (anterior)
            anterior();
        if (semLinhas && old_Categoria != 0)
            atualizaOrdensCompraDocumento();
    };
}

void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::OrdemEscolhida()
{
    revalidaProdutosMapeados();
}

QString TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::ChaveDaOrdemCitada(const QString& citada)
{
    // The year in the first four characters, the number after the separator.
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("ANO")).SetAsFloat(core::TextoParaValor(citada.mid(0, 4), 0));
    p.CreateParam(data::ftFloat, QStringLiteral("NUMERO")).SetAsFloat(core::TextoParaValor(citada.mid(5), 0));
    const auto ordem = LinhasDe(QStringLiteral("SELECT ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA FROM VORNA_MAT.ORDEM_COMPRA "
                                               "WHERE ANO_ORDEM_COMPRA = :ANO AND NUMERO_ORDEM_COMPRA = :NUMERO"),
                                p);
    if (ordem.empty())
        return {};
    return QString::number(NumeroDe(ordem[0][0]), 'f', 0) + u'/' + QString::number(NumeroDe(ordem[0][1]), 'f', 0);
}

void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::atualizaOrdensCompraDocumento()
{
    data::MemTable& citadas = *RxMemoryOrdemCompra;
    // The items' citations, one row per item that cites an order.
    if (citadas.IsEmpty() && Documento().tipo == TipoDocumento::NFe)
        for (const ItemDocumento& item : Documento().itens)
            if (const QString texto = Q(item.xPed).trimmed(); !texto.isEmpty()) {
                citadas.Append();
                citadas.FieldByName(u"NUMERO_ORDEM_COMPRA").SetAsString(texto.left(15));
                citadas.Post();
            }
    if (citadas.IsEmpty())
        return;
    core::LimpaClausulaIn(99);
    core::LimpaClausulaIn(98);
    for (const QString& linha : Memo_OrdemCompra->Lines())
        if (!linha.trimmed().isEmpty())
            core::InsereClausulaIn(98, linha);
    Memo_OrdemCompra->Clear();
    for (citadas.First(); !citadas.Eof(); citadas.Next())
        if (const QString chave = ChaveDaOrdemCitada(citadas.FieldByName(u"NUMERO_ORDEM_COMPRA").AsString());
            !chave.isEmpty())
            core::InsereClausulaIn(99, chave);
    // Each order once, whether listed by the clerk or cited by the document.
    QStringList linhas;
    for (const auto& linha : LinhasDe(QStringLiteral("SELECT CARACTER FROM VORNA.CLAUSULA_IN WHERE CHAVE IN (98, 99) "
                                                     "GROUP BY CARACTER ORDER BY MIN(CHAVE), CARACTER"),
                                      {}))
        linhas << TextoDe(linha[0]);
    Memo_OrdemCompra->SetLines(linhas);
    // The rows already mapped follow the orders now listed (direct
    // application, warehouse, cost lines).
    revalidaProdutosMapeados();
}

} // namespace ne::xml_import
