// The searches of the item grid's code columns (F3 in the column): the
// material, its unit, warehouse and shipment note, the CFOP and the tax
// codes "PARA". A code chosen goes into the row through the same field
// checks a typed one meets.
#include "xml_import/nota_entrada_de_para_v3.h"

#include "core/data_module.h"
#include "core/string_utils.h"
#include "platform/data/database.h"
#include "platform/data/memtable.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"

namespace ne::xml_import {

namespace {

// The display formats of the item table.
void FormatosDosItens(data::MemTable& t)
{
    // A field the table does not have is passed over, so the same list serves a table opened with
    // fewer columns. The PIS and COFINS rates show four decimals; the fields of the second list
    // show two.
    for (const char16_t* campo : {u"AliquotaPis", u"AliquotaCofins"})
        if (data::Field* f = t.FindField(campo))
            f->SetDisplayFormat(QStringLiteral(",00.0000"));
    for (const char16_t* campo :
         {u"AliquotaIcms", u"AliquotaIPI", u"ALIQUOTA_CALCULO_FCP_ST", u"ALIQUOTA_CALCULO_FCP_ST_RET",
          u"BASE_CALCULO_IBS_CBS", u"ALIQUOTA_IBS_UF", u"PERC_DIFERIMENTO_IBS_UF", u"VALOR_DIFERIMENTO_IBS_UF",
          u"VALOR_IBS_UF_DEVOLVIDO", u"ALIQUOTA_REDUCAO_IBS_UF", u"ALIQUOTA_EFETIVA_IBS_UF", u"VALOR_IBS_UF",
          u"ALIQUOTA_IBS_MUN", u"PERC_DIFERIMENTO_IBS_MUN", u"VALOR_DIFERIMENTO_IBS_MUN", u"VALOR_IBS_MUN_DEVOLVIDO",
          u"ALIQUOTA_REDUCAO_IBS_MUN", u"ALIQUOTA_EFETIVA_IBS_MUN", u"VALOR_IBS_MUN", u"VALOR_IBS", u"ALIQUOTA_CBS",
          u"PERC_DIFERIMENTO_CBS", u"VALOR_DIFERIMENTO_CBS", u"ALIQUOTA_REDUCAO_CBS", u"ALIQUOTA_EFETIVA_CBS",
          u"VALOR_CBS", u"ALIQUOTA_IBS_UF_GOV", u"VALOR_IBS_UF_GOV", u"ALIQUOTA_IBS_MUN_GOV", u"VALOR_IBS_MUN_GOV",
          u"ALIQUOTA_CBS_GOV", u"VALOR_CBS_GOV"})
        if (data::Field* f = t.FindField(campo))
            f->SetDisplayFormat(QStringLiteral(",00.00"));
}

} // namespace

// Call this once the item table has its fields: the formats and the NotaRemessa check are attached
// to the field objects found at that moment. Both handlers capture the form itself, so the grid
// and the table must not raise them after the form is destroyed.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::LigaBotoesDaGrade()
{
    FormatosDosItens(*RxMemoryData);
    cxGrid1DBBandedTableView1->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_F3)
            return;
        // The key is consumed before the tests below, so an F3 that opens no search does not go on
        // to the grid's own handling either.
        key = 0;
        // F3 searches only while the codes are the clerk's to give.
        if (vTipoDocumentoXML != u"NFe" || vImpostoEntradaAutomatico)
            return;
        const ui::GridColumn* coluna = cxGrid1DBBandedTableView1->SelectedColumn();
        if (!coluna)
            return;
        const QString campo = coluna->FieldName();
        if (cxGrid1DBBandedTableView1->EditorMode())
            cxGrid1DBBandedTableView1->setFocus(); // the typed text goes into the row first
        PesquisaDaColuna(campo);
    };

    // A shipment note must be one of the supplier's storage remittances of the material.
    RxMemoryData->FieldByName(u"NotaRemessa").OnValidate = [this](data::Field& f, const QVariant& novo) {
        data::DataSet& linha = f.Owner();
        // Clearing the note is allowed. Its SequencialNotaSaida goes with it, or the row would
        // still point at the note chosen before.
        if (novo.isNull() || novo.toString().trimmed().isEmpty()) {
            linha.FieldByName(u"SequencialNotaSaida").Clear();
            return;
        }
        data::Query q;
        q.SetDatabase(&data::Database::ByAlias(core::AliasBanco(), QStringLiteral("Importação XML")));
        // The supplier is matched to the customer of the outgoing note through the ID_ENTIDADE
        // they share. Only the first row is used, so the order decides between notes of the same
        // number: of two dated the 3rd and the 9th of a month, the one of the 3rd is linked, and
        // the lower sequence wins within a day.
        q.SQL().SetText(QStringLiteral(
            "SELECT S.SEQUENCIAL_NOTA_SAIDA FROM VORNA_MAT.NOTA_SAIDA S "
            "JOIN VORNA_VEN.CATEGORIA_PEDIDO CP ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = S.SEQUENCIAL_CATEGORIA_PEDIDO "
            "JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = S.CODIGO_CLIENTE "
            "JOIN VORNA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = C.ID_ENTIDADE "
            "WHERE S.SITUACAO = 'I' AND CP.REMESSA_ARMAZENAGEM = 1 AND F.CODIGO_FORNECEDOR = :FORNECEDOR "
            "AND S.NOTA_SAIDA = :NOTA AND EXISTS (SELECT 1 FROM VORNA_VEN.ITEM_SAIDA_PRODUTO I "
            "JOIN VORNA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
            "WHERE I.SEQUENCIAL_NOTA_SAIDA = S.SEQUENCIAL_NOTA_SAIDA AND P.CODIGO_MATERIAL = :MATERIAL) "
            "ORDER BY S.DATA_SAIDA, S.SEQUENCIAL_NOTA_SAIDA"));
        q.ParamByName(u"FORNECEDOR").SetValue(codigo_fornecedor);
        q.ParamByName(u"NOTA").SetAsFloat(core::TextoParaValor(novo.toString(), 0));
        q.ParamByName(u"MATERIAL").SetAsFloat(core::TextoParaValor(linha.FieldByName(u"ProdutoPara").AsString(), 0));
        q.Open();
        // The old link is cleared before Abort, which leaves by an exception: nothing after it
        // runs, and the row does not keep the sequence of another note.
        if (q.Eof()) {
            prompts_->Ask({.text = QStringLiteral("Nota Remessa inválido ou não localizada."),
                           .caption = QStringLiteral("Nota Remessa"),
                           .icon = ui::mtInformation});
            linha.FieldByName(u"SequencialNotaSaida").Clear();
            Abort();
        }
        linha.FieldByName(u"SequencialNotaSaida").SetValue(q.Fields(0).AsVariant());
    };
}

// Picks the search by the field name of the column; a name without a branch does nothing. An empty
// code from abrePesquisa means nothing was chosen, and the row is then left as it was.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::PesquisaDaColuna(const QString& campo)
{
    data::MemTable& t = *RxMemoryData;
    if (!t.Active() || t.IsEmpty())
        return;
    // Opens the row for editing only when it is not open yet, so a row the clerk is already
    // changing keeps its other pending values.
    const auto escreve = [&t](const char16_t* nome, const QString& valor) {
        if (!t.Editing())
            t.Edit();
        t.FieldByName(nome).SetAsString(valor);
    };
    // Tests the state first because a field's own handlers may already have posted the row.
    const auto posta = [&t] {
        if (t.Editing())
            t.Post();
    };
    struct Codigo {
        const char16_t* campo;
        int tipo;
    };
    // The "PARA" codes: searched and posted, never while the rules decide them.
    for (const Codigo& c : {Codigo{u"CfopPara", 1}, Codigo{u"IcmsPara", 2}, Codigo{u"IpiPara", 3},
                            Codigo{u"CofinsPara", 4}}) {
        if (campo != QStringView(c.campo))
            continue;
        // The F3 handler makes this same test; it is repeated here for a caller that reaches the
        // method without the key.
        if (vImpostoEntradaAutomatico)
            return;
        const QString codigo = abrePesquisa(c.tipo);
        if (codigo.isEmpty())
            return;
        escreve(c.campo, codigo);
        posta();
        return;
    }
    if (campo == u"ProdutoPara") {
        const QString codigo = abrePesquisa(0);
        if (codigo.isEmpty())
            return;
        escreve(u"ProdutoPara", codigo);
        // In this mode the chosen material is posted at once: direct application and the
        // distribution over the orders are not worked out here.
        if (custoSoNaGravacao_) {
            posta();
            return;
        }
        // AplicacaoDireta is written further down and needs the row in edit mode, whatever state
        // the write above left it in.
        if (!t.Editing())
            t.Edit();
        const std::optional<MaterialCadastro> material = Fonte().Material(codigo);
        // A code without a register counts as 0, which lets the purchase orders decide below. A
        // register that already gives another value skips that query.
        int aplicacao = material ? material->aplicacaoDireta : 0;
        // An order of the supplier whose purchase process has a direct
        // requisition of the material makes it an expense.
        if (aplicacao == 0 && !Memo_OrdemCompra->Lines().isEmpty()) {
            data::Params p;
            p.CreateParam(data::ftUnknown, QStringLiteral("MATERIAL")).SetValue(core::TextoParaValor(codigo, 0));
            p.CreateParam(data::ftUnknown, QStringLiteral("FORNECEDOR")).SetValue(codFornec);
            // ListaOrdens gives the condition on the orders as SQL text that is joined to the
            // statement, so its parameter names must agree with those held in p.
            const QString ordens = ListaOrdens(p);
            data::Query q;
            q.SetDatabase(&data::Database::ByAlias(core::AliasBanco(), QStringLiteral("Importação XML")));
            q.SQL().SetText(QStringLiteral("SELECT 1 FROM VORNA_MAT.ORDEM_COMPRA I JOIN VORNA_MAT.SOLICITACAO_COMPRA S "
                                           "ON S.ANO_PROCESSO = I.ANO_PROCESSO AND S.NUMERO_PROCESSO = I.NUMERO_PROCESSO "
                                           "WHERE I.CODIGO_FORNECEDOR = :FORNECEDOR AND S.TIPO = 2 "
                                           "AND S.CODIGO_MATERIAL = :MATERIAL AND ") +
                            ordens + QStringLiteral(" FETCH FIRST 1 ROWS ONLY"));
            // Binds by name all that p holds after ListaOrdens, not just the two values set above.
            for (int i = 0; i < p.Count(); ++i)
                q.ParamByName(p[i].Name()).SetValue(p[i].Value());
            q.Open();
            if (!q.Eof())
                aplicacao = 1;
        }
        t.FieldByName(u"AplicacaoDireta").SetAsInteger(aplicacao);
        // A value other than 0 was decided by the register or by an order, so the clerk may change
        // the column only when it is 0.
        if (ui::GridColumn* c = cxGrid1DBBandedTableView1->Column(QStringLiteral("AplicacaoDireta")))
            c->SetReadOnly(aplicacao != 0);
        // The distribution needs both an expense item and at least one order line; it is generated
        // before the row is posted.
        if (aplicacao == 1 && !Memo_OrdemCompra->Lines().isEmpty())
            geraDistribuicaoOrdemCompra(core::TextoParaValor(codigo, 0));
        posta();
        MostraDistribuicaoDoItem();
        return;
    }
    if (campo == u"CodigoAlmoxarifado") {
        const QString codigo = abrePesquisa(5);
        if (!codigo.isEmpty())
            escreve(u"CodigoAlmoxarifado", codigo);
        return;
    }
    if (campo == u"UnidadeMaterial") {
        const QString codigo = abrePesquisa(7);
        if (codigo.isEmpty())
            return;
        escreve(u"UnidadeMaterial", codigo);
        const QString material = t.FieldByName(u"ProdutoPara").AsString();
        // The conversion factor depends on material and unit together, so it waits until the row
        // has a material. It is updated before the post, which then takes unit and factor in one
        // go.
        if (!material.isEmpty())
            AtualizaFatorConversao(material, codigo);
        posta();
        return;
    }
    if (campo == u"NotaRemessa") {
        const QString codigo = abrePesquisa(10);
        if (codigo.isEmpty())
            return;
        // This write meets the OnValidate set in LigaBotoesDaGrade, which fills
        // SequencialNotaSaida or aborts; an abort leaves here before the row is posted.
        escreve(u"NotaRemessa", codigo);
        posta();
    }
}

} // namespace ne::xml_import
