#include "xml_import/anterior_formularios.h"

#include "xml_import/consultas_importacao.h"
#include "xml_import/texto_documento.h"

#include "core/road_registry.h"
#include "core/string_utils.h"
#include "forms/form_building.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/memtable.h"
#include "platform/data/params.h"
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
    r.referenciasEmPapel = true;
    r.totaisEmReais = !primeira;
    recusasEmCaixa_ = true;
    r.conclusao = primeira ? RegrasGravacao::Conclusao::AvisaAplicacaoDireta : RegrasGravacao::Conclusao::AbreParaRevisao;
    r.falha = primeira ? RegrasGravacao::Falha::Propria : RegrasGravacao::Falha::NaoRealizada;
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
    edt_CategoriaEntrada->OnExit = [this, anterior = edt_CategoriaEntrada->OnExit] {
        if (anterior)
            anterior();
        if (old_Categoria != 0)
            atualizaOrdensCompraDocumento();
    };
}

void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::atualizaOrdensCompraDocumento()
{
    if (Documento().tipo != TipoDocumento::NFe)
        return;
    // The orders listed, then every citation looked up: one the company does
    // not have, cited by every item, is looked up once.
    std::set<std::pair<double, double>> vistas;
    data::MemTable& ordens = *RxMemoryOrdemCompra;
    for (ordens.First(); !ordens.Eof(); ordens.Next())
        vistas.insert({ordens.FieldByName(u"ANO_ORDEM_COMPRA").AsFloat(),
                         ordens.FieldByName(u"NUMERO_ORDEM_COMPRA").AsString().toDouble()});
    bool novas = false;
    for (const ItemDocumento& item : Documento().itens) {
        const QString citada = Q(item.xPed).trimmed();
        // The year in its first four characters, the number after the separator.
        const double ano = core::TextoParaValor(QStringView(citada).left(4), 0);
        const double numero = core::TextoParaValor(QStringView(citada).mid(std::min<qsizetype>(5, citada.size())), 0);
        if (ano == 0 || numero == 0 || !vistas.insert({ano, numero}).second)
            continue;
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ANO")).SetAsFloat(ano);
        p.CreateParam(data::ftFloat, QStringLiteral("NUMERO")).SetAsFloat(numero);
        const auto ordem = LinhasDe(QStringLiteral("SELECT ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPENHO FROM "
                                                   "VORNA_MAT.ORDEM_COMPRA WHERE ANO_ORDEM_COMPRA = :ANO AND "
                                                   "NUMERO_ORDEM_COMPRA = :NUMERO"),
                                    p);
        if (ordem.empty())
            continue;
        ordens.Append();
        ordens.FieldByName(u"ANO_ORDEM_COMPRA").SetValue(ordem[0][0]);
        ordens.FieldByName(u"NUMERO_ORDEM_COMPRA").SetAsString(QString::number(NumeroDe(ordem[0][1]), 'f', 0));
        ordens.FieldByName(u"CODIGO_EMPENHO").SetValue(ordem[0][2]);
        ordens.Post();
        novas = true;
    }
    // The rows already mapped follow the orders now listed (direct
    // application, warehouse, cost lines).
    if (novas)
        revalidaProdutosMapeados();
}

} // namespace ne::xml_import
