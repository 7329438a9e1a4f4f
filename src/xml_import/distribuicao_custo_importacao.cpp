// The financial distribution of the imported expense items: lines of
// commitment, cost object and amount per item, added by the clerk (through
// the trip-expense editor for categories that record trip expenses) or, at
// the save, from the purchase orders' split, the unattended multi CT-e
// account and the category's freight accounts. An item's automatic lines add
// up to its value: the last line takes what rounding left.
#include "xml_import/nota_entrada_de_para_v3.h"
#include "xml_import/consultas_importacao.h"
#include "xml_import/objeto_custo_detalhe_v3.h"
#include "xml_import/rateio_custo.h"

#include "core/data_module.h"
#include "core/string_utils.h"
#include "core/u_vorna_db.h"
#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/memtable.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"
#include "platform/util/decimal.h"

namespace ne::xml_import {

namespace {

// Ties go to the even cent: 0.125 becomes 0.12 and 0.135 becomes 0.14.
Decimal Centavo(const Decimal& valor) { return valor.Round(2, RoundingMode::HalfEven); }

// An item code read as an integer; a code that is not a number counts as 0.
qlonglong CodigoInteiro(const QString& texto)
{
    // Reading codes as integers makes "007" and "7" the same item. Blank and non-numeric codes
    // both become 0 and therefore match each other.
    bool ok = false;
    const qlonglong v = texto.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

} // namespace

// Reads the current record, so the caller must have placed the cursor on the item. The values fill
// ValoresDoItem by position, so their order here must follow the order of its fields.
ValoresDoItem ValoresDe(data::DataSet& item)
{
    const auto campo = [&item](const char16_t* nome) { return item.FieldByName(nome).AsDecimal(); };
    return {campo(u"ProdutoValor"), campo(u"DescontoItem"), campo(u"DespesasAcessorias"),
            campo(u"ValorFrete"),   campo(u"ValorIPI"),     campo(u"VALOR_ICMS_ST_RETIDO")};
}

// Connects the distribution lines, their grid and the item table. The handlers on the code fields
// run for values the program writes as well as for typed ones, so EscreveNaLinhaDeCusto and
// InsereLinhaCusto get the same existence checks and descriptions as the clerk.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::LigaDistribuicao()
{
    data::MemTable& d = *RxMDistribuicaoCusto;
    for (const char16_t* campo : {u"Valor", u"VALOR_DISTRIBUIDO", u"A_DISTRIBUIR", u"VALOR_DESPESA",
                                  u"QUANTIDADE_OS_MANUTENCAO"})
        d.FieldByName(campo).SetDisplayFormat(QStringLiteral(",0.00"));
    // Both trip deductions start at 0 on a new line instead of being left unset.
    d.OnNewRecord = [](data::DataSet& linha) {
        linha.FieldByName(u"VIAGEM_DESCONTAR_ADIANTAMENTO").SetAsFloat(0);
        linha.FieldByName(u"VIAGEM_DESCONTAR_COMISSAO").SetAsFloat(0);
    };
    // The ledger account the commitment names, of the company or of a head
    // company it is a branch of.
    d.FieldByName(u"CodigoContaContabil").OnChange = [this](data::Field& f) {
        const QString texto = f.AsString();
        // Empty and zero both mean that no account is given, so there is nothing to look up.
        if (texto.isEmpty() || texto == u"0")
            return;
        // The ordering puts the company's own account before a head company's. Only the first row
        // is used below, so when both have the same account number the company's own description
        // wins.
        const auto conta = LinhasDe(
            QStringLiteral("SELECT C.DESCRICAO FROM VORNA_FIS.CONTA_CONTABIL C WHERE C.CONTA = :CONTA AND "
                           "(C.CODIGO_EMPRESA = :EMPRESA OR C.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM "
                           "VORNA_FIS.FILIAL F WHERE F.CODIGO_EMPRESA_FILIAL = :EMPRESA)) "
                           "ORDER BY CASE WHEN C.CODIGO_EMPRESA = :EMPRESA THEN 0 ELSE 1 END, C.CODIGO_CONTA_CONTABIL"),
            ParametrosDe({{"CONTA", f.AsFloat()}, {"EMPRESA", CodigoEmpresa}}));
        if (conta.empty()) {
            const QString mensagem = QStringLiteral("Conta Contábil não existe!");
            // A multi CT-e import runs unattended, so the refusal is raised as an error there
            // instead of waiting on a message box.
            if (vImportacaoMultiCTe)
                throw std::runtime_error(mensagem.toStdString());
            prompts_->Ask({.text = regrasGravacao_.prefixoAviso + mensagem,
                           .caption = recusasEmCaixa_ ? QStringLiteral("Distribuição de Custo")
                                                      : QStringLiteral(".:: Informação ::."),
                           .icon = ui::mtInformation});
            // The message has already been shown; Abort only stops the operation that set the
            // field.
            Abort();
        }
        data::DataSet& linha = f.Owner();
        // The description is written to the same line, which must be in edit state to accept it.
        if (!linha.Editing())
            linha.Edit();
        linha.FieldByName(u"ContaContabil").SetAsString(conta[0][0].isNull() ? QString() : conta[0][0].toString());
    };
    d.FieldByName(u"CodigoObjetoCusto").OnChange = [this](data::Field& f) {
        const QString texto = f.AsString();
        if (texto.isEmpty())
            return;
        const auto objeto = LinhasDe(QStringLiteral("SELECT DESCRICAO FROM VORNA_GER.OBJETO_CUSTO "
                                                       "WHERE CODIGO_OBJETO_CUSTO = :OBJETO"),
                                        ParametrosDe({{"OBJETO", core::TextoParaValor(texto, -1)}}));
        if (objeto.empty()) {
            const QString mensagem = QStringLiteral("Objeto de Custo não existe!");
            // The box appears only when refusals are set to be shown in boxes and the import is
            // attended. The account check above differs: it raises an error for multi CT-e alone.
            if (!recusasEmCaixa_ || vImportacaoMultiCTe)
                throw std::runtime_error(mensagem.toStdString());
            prompts_->Ask({.text = regrasGravacao_.prefixoAviso + mensagem,
                           .caption = QStringLiteral("Distribuição de Custo"),
                           .icon = ui::mtInformation});
            Abort();
        }
        data::MemTable& linha = *RxMDistribuicaoCusto;
        if (!linha.Editing())
            linha.Edit();
        linha.FieldByName(u"ObjetoCusto").SetAsString(objeto[0][0].isNull() ? QString() : objeto[0][0].toString());
    };
    d.BeforePost = [](data::DataSet& linha) {
        // Only a line that names an account needs an amount. A line without one may be posted at
        // zero, which BIncluirDistribuicaoClick relies on when it posts a fresh line for the clerk
        // to fill in.
        if (linha.FieldByName(u"Valor").AsFloat() == 0 && linha.FieldByName(u"CodigoContaContabil").AsFloat() > 0)
            throw std::runtime_error("É necessário informar o Valor! ");
    };
    RxMDistribuicaoCustoAux->OnFilterRecord = [this](data::DataSet& copia, bool& aceita) {
        // CodigoProdutoAux is read through this each time the filter runs, not fixed when the
        // handler is set, so the filter follows later changes of the member.
        aceita = CodigoInteiro(copia.FieldByName(u"ProdutoPara").AsString()) == qlonglong(CodigoProdutoAux);
    };

    BIncluirDistribuicao->OnClick = [this] { BIncluirDistribuicaoClick(); };
    BExcluirDistribuicao->OnClick = [this] { BExcluirDistribuicaoClick(); };
    cxGridDBDistribuicaoFinanceira->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        // F3 opens the search that belongs to the selected column; in other columns it does
        // nothing.
        if (key != Qt::Key_F3)
            return;
        const ui::GridColumn* coluna = cxGridDBDistribuicaoFinanceira->SelectedColumn();
        if (!coluna)
            return;
        if (coluna->FieldName() == u"CodigoContaContabil")
            cxGrid5DBCodigoContaContabilPropertiesButtonClick();
        else if (coluna->FieldName() == u"CodigoObjetoCusto")
            cxGrid5DBCodObjetoCustoPropertiesButtonClick();
    };
    // The lines follow the current item.
    RxMemoryData->AfterScroll = [this](data::DataSet&) { MostraDistribuicaoDoItem(); };
}

// Shows the distribution of the current item and limits the lines to that item's material. It runs
// on scrolls of RxMemoryData, so code that walks the items can also change the filter of the
// lines; the routines below switch that filter off before they test for existing lines.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::MostraDistribuicaoDoItem()
{
    data::MemTable& itens = *RxMemoryData;
    data::MemTable& linhas = *RxMDistribuicaoCusto;
    const bool direta = itens.Active() && !itens.IsEmpty() && itens.FieldByName(u"AplicacaoDireta").AsInteger() == 1;
    // With custoSoNaGravacao_ set the panel stays hidden even for a direct item, but the filter
    // below is still applied.
    GBDistribuicao->SetVisible(direta && !custoSoNaGravacao_);
    // Once an item is marked for direct application, the mark can no longer be changed in the
    // grid.
    if (ui::GridColumn* c = cxGrid1DBBandedTableView1->Column(QStringLiteral("AplicacaoDireta")))
        c->SetReadOnly(direta);
    // For other items the lines keep the filter they had; the panel is hidden by then.
    if (!direta)
        return;
    const qlonglong material = CodigoInteiro(itens.FieldByName(u"ProdutoPara").AsString());
    // The material is captured by value, so the filter holds to this item's code until the next
    // call replaces it. Only the material is compared, so two items with the same ProdutoPara show
    // each other's lines.
    linhas.OnFilterRecord = [material](data::DataSet& linha, bool& aceita) {
        aceita = CodigoInteiro(linha.FieldByName(u"ProdutoPara").AsString()) == material;
    };
    // Switching the filter off and on makes the table apply the new condition to its records.
    linhas.SetFiltered(false);
    linhas.SetFiltered(true);
}

// Adds up VALOR_DESPESA, not Valor, over the lines of the current item. Here id_item must match as
// well as the material, so a second item with the same material is not counted. The result is 0
// while a line is being edited.
double TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::ValorTotalDistribuicaoDespesa()
{
    data::MemTable& linhas = *RxMDistribuicaoCusto;
    if (!linhas.Active() || linhas.IsEmpty() || linhas.Editing())
        return 0;
    const int item = RxMemoryData->FieldByName(u"id_item").AsInteger();
    const QString material = RxMemoryData->FieldByName(u"ProdutoPara").AsString();
    Decimal soma;
    for (int i = 0; i < linhas.FetchedCount(); ++i) {
        // Records the current filter rejects are left out of the sum.
        if (!linhas.RecordAccepted(i))
            continue;
        // WithRecord lets the fields be read from record i without moving the cursor the clerk
        // sees in the grid.
        if (const data::Record* r = linhas.RecordAt(i))
            linhas.WithRecord(*r, [&] {
                if (linhas.FieldByName(u"id_item").AsInteger() == item &&
                    linhas.FieldByName(u"ProdutoPara").AsString() == material)
                    soma = soma + linhas.FieldByName(u"VALOR_DESPESA").AsDecimal();
            });
    }
    return soma.ToDouble();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::BIncluirDistribuicaoClick()
{
    data::MemTable& itens = *RxMemoryData;
    if (!itens.Active() || itens.IsEmpty())
        return;
    // Both amounts are taken before Append, because ValorTotalDistribuicaoDespesa returns 0 once a
    // line is in edit. With a net value of 1000.00 and 300.00 already distributed, 700.00 is left
    // to distribute.
    const double distribuido = ValorTotalDistribuicaoDespesa();
    const double aDistribuir = itens.FieldByName(u"ProdutoValorLiquido").AsFloat() - distribuido;
    data::MemTable& linhas = *RxMDistribuicaoCusto;
    linhas.Append();
    linhas.FieldByName(u"Valor").SetAsFloat(0);
    // The item's id and material tie the line to it; the filter and the total find the line by
    // them.
    linhas.FieldByName(u"id_item").SetAsInteger(itens.FieldByName(u"id_item").AsInteger());
    linhas.FieldByName(u"ProdutoPara").SetAsString(itens.FieldByName(u"ProdutoPara").AsString());
    linhas.FieldByName(u"CodigoAlmoxarifado").SetAsFloat(itens.FieldByName(u"CodigoAlmoxarifado").AsFloat());
    // Categories that record trip expenses have the line completed in the editor, which starts
    // from the two amounts written here.
    if (q_CategoriaEntrada->Active() && !q_CategoriaEntrada->IsEmpty() &&
        q_CategoriaEntrada->FieldByName(u"UTILIZA_DESPESA_VIAGEM").AsInteger() == 1) {
        linhas.FieldByName(u"VALOR_DISTRIBUIDO").SetAsFloat(distribuido);
        linhas.FieldByName(u"A_DISTRIBUIR").SetAsFloat(aDistribuir);
        prompts_->ShowModal(
            QStringLiteral("Detalhes da Distribuição Financeira"),
            [this] {
                TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3 editor(this, *this);
                return editor.ShowModal();
            },
            ui::mrCancel);
    }
    // The editor may already have posted or cancelled the line, and then nothing is left to post.
    // Otherwise the line is posted and the cursor goes to the account column for the clerk to
    // continue.
    if (linhas.Editing()) {
        linhas.Post();
        cxGridDBDistribuicaoFinanceira->SetFocus();
        if (const ui::GridColumn* c = cxGridDBDistribuicaoFinanceira->Column(QStringLiteral("CodigoContaContabil")))
            cxGridDBDistribuicaoFinanceira->SetSelectedColumn(*c);
    }
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::BExcluirDistribuicaoClick()
{
    // Deletes the current line of the filtered view, without asking.
    if (RxMDistribuicaoCusto->Active() && !RxMDistribuicaoCusto->IsEmpty())
        RxMDistribuicaoCusto->Delete();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::cxGrid5DBCodigoContaContabilPropertiesButtonClick()
{
    EscreveNaLinhaDeCusto(u"CodigoContaContabil", abrePesquisa(8));
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::cxGrid5DBCodObjetoCustoPropertiesButtonClick()
{
    EscreveNaLinhaDeCusto(u"CodigoObjetoCusto", abrePesquisa(9));
}

// A code chosen in a search goes into the current line (its check runs).
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::EscreveNaLinhaDeCusto(const char16_t* campo, const QString& codigo)
{
    // An empty code means nothing was chosen, and without a line there is nowhere to write it.
    if (codigo.isEmpty() || RxMDistribuicaoCusto->IsEmpty())
        return;
    if (!RxMDistribuicaoCusto->Editing())
        RxMDistribuicaoCusto->Edit();
    RxMDistribuicaoCusto->FieldByName(campo).SetAsString(codigo);
}

// Appends and posts one finished line for the automatic distributions. A null description means
// "not supplied" and leaves the one found by the code's OnChange. An empty string that is not null
// would overwrite it.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::InsereLinhaCusto(const QVariant& conta, const QString& descricaoConta,
                                                               const QVariant& objeto, const QString& descricaoObjeto,
                                                               double valor, int idItem, const QString& material,
                                                               double almoxarifado)
{
    data::MemTable& linhas = *RxMDistribuicaoCusto;
    linhas.Append();
    linhas.FieldByName(u"id_item").SetAsInteger(idItem);
    linhas.FieldByName(u"ProdutoPara").SetAsString(material);
    linhas.FieldByName(u"CodigoAlmoxarifado").SetAsFloat(almoxarifado);
    // The code goes in before its description: setting it runs the lookup, and a supplied
    // description must come after to replace the result.
    linhas.FieldByName(u"CodigoContaContabil").SetValue(conta);
    if (!descricaoConta.isNull())
        linhas.FieldByName(u"ContaContabil").SetAsString(descricaoConta);
    // Format 'f' with no decimals writes the whole code; the default format would turn 1234567
    // into "1.23457e+06".
    if (!objeto.isNull() && NumeroDe(objeto) > 0)
        linhas.FieldByName(u"CodigoObjetoCusto").SetAsString(QString::number(NumeroDe(objeto), 'f', 0));
    if (!descricaoObjeto.isNull())
        linhas.FieldByName(u"ObjetoCusto").SetAsString(descricaoObjeto);
    // The amount must be set before Post, since BeforePost refuses a line with an account and a
    // zero value.
    linhas.FieldByName(u"Valor").SetAsFloat(valor);
    linhas.Post();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::RateiaCustoOrdemCompra()
{
    data::MemTable& linhas = *RxMDistribuicaoCusto;
    // Without the filter, IsEmpty sees the lines of all items. A single existing line, such as one
    // the clerk entered, therefore stops the whole automatic split.
    linhas.SetFiltered(false);
    if (!linhas.IsEmpty() || Memo_OrdemCompra->Lines().isEmpty())
        return;
    data::MemTable& itens = *RxMemoryData;
    for (itens.First(); !itens.Eof(); itens.Next()) {
        if (itens.FieldByName(u"AplicacaoDireta").AsInteger() != 1)
            continue;
        const QString material = itens.FieldByName(u"ProdutoPara").AsString();
        data::Params p;
        p.CreateParam(data::ftUnknown, QStringLiteral("MATERIAL")).SetValue(core::TextoParaValor(material, 0));
        // The text ListaOrdens returns becomes part of the WHERE clause, and the same p it was
        // given goes with the query, after MATERIAL has been added. A direct order takes its split
        // from the cost lines of the purchase item; otherwise the commitment and cost object come
        // from the purchase request, and items without a request form a group with both empty.
        const QString ordens = ListaOrdens(p);
        // commitment, its description, cost object, its description, the group's sum
        const QString sql =
            ordemCompraDireta == 1
                ? QStringLiteral("SELECT C.CODIGO_EMPENHO, E.DESCRICAO, C.CODIGO_OBJETO_CUSTO, OC.DESCRICAO, SUM(C.VALOR) "
                                 "FROM VORNA_MAT.ITEM_COMPRA I "
                                 "JOIN VORNA_MAT.ITEM_COMPRA_CUSTO C ON C.ID_ITEM_COMPRA = I.ID_ITEM_COMPRA "
                                 "LEFT JOIN VORNA_GER.EMPENHO E ON E.CODIGO_EMPENHO = C.CODIGO_EMPENHO "
                                 "LEFT JOIN VORNA_GER.OBJETO_CUSTO OC ON OC.CODIGO_OBJETO_CUSTO = C.CODIGO_OBJETO_CUSTO "
                                 "WHERE I.CODIGO_MATERIAL = :MATERIAL AND ") +
                      ordens +
                      QStringLiteral(" GROUP BY C.CODIGO_EMPENHO, E.DESCRICAO, C.CODIGO_OBJETO_CUSTO, OC.DESCRICAO "
                                     "ORDER BY C.CODIGO_EMPENHO, C.CODIGO_OBJETO_CUSTO")
                : QStringLiteral("SELECT S.CODIGO_EMPENHO, E.DESCRICAO, S.CODIGO_OBJETO_CUSTO, OC.DESCRICAO, "
                                 "SUM(I.VALOR_TOTAL) FROM VORNA_MAT.ITEM_COMPRA I "
                                 "LEFT JOIN VORNA_MAT.SOLICITACAO_COMPRA S ON S.ID_ITEM_COMPRA = I.ID_ITEM_COMPRA "
                                 "LEFT JOIN VORNA_GER.EMPENHO E ON E.CODIGO_EMPENHO = S.CODIGO_EMPENHO "
                                 "LEFT JOIN VORNA_GER.OBJETO_CUSTO OC ON OC.CODIGO_OBJETO_CUSTO = S.CODIGO_OBJETO_CUSTO "
                                 "WHERE I.CODIGO_MATERIAL = :MATERIAL AND ") +
                      ordens +
                      QStringLiteral(" GROUP BY S.CODIGO_EMPENHO, E.DESCRICAO, S.CODIGO_OBJETO_CUSTO, OC.DESCRICAO "
                                     "ORDER BY S.CODIGO_EMPENHO, S.CODIGO_OBJETO_CUSTO");
        const auto grupos = LinhasDe(sql, p);
        std::vector<Decimal> pesos;
        // The sums of the orders are only weights. The amounts come from the invoice item's own
        // values, so an order that differs in price from the invoice still gives lines in its
        // proportions.
        for (const auto& g : grupos)
            pesos.push_back(Decimal::FromDouble(NumeroDe(g[4])));
        const std::vector<Decimal> valores = rateioDaMercadoria_ ? RateiaMercadoriaPorPesos(ValoresDe(itens), pesos)
                                                                 : RateiaPorPesos(ValoresDe(itens), pesos);
        // Values and groups are paired by index, so the split must return one value per weight in
        // the same order. The query's ORDER BY fixes which group comes last.
        for (std::size_t i = 0; i < grupos.size(); ++i) {
            const auto& g = grupos[i];
            InsereLinhaCusto(g[0], g[1].isNull() ? QString() : g[1].toString(), g[2],
                             g[3].isNull() ? QString() : g[3].toString(), valores[i].ToDouble(),
                             itens.FieldByName(u"id_item").AsInteger(), material,
                             itens.FieldByName(u"CodigoAlmoxarifado").AsFloat());
        }
    }
}

// Puts the value of the first item on the account set for the multi CT-e import, as a single line.
// It does not look for existing lines, so each call adds another.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::RateiaCustoMultiCte()
{
    if (!vImportacaoMultiCTe)
        return;
    RxMDistribuicaoCusto->SetFiltered(false);
    data::MemTable& itens = *RxMemoryData;
    itens.First();
    if (itens.Eof())
        return;
    // A cost object of 0 or less is passed as null, which leaves the field of the line unset.
    InsereLinhaCusto(MultiCte_CONTA, MultiCte_DESCR_CONTA_CONTABIL_MC,
                     MultiCte_OBJETO_CUSTO > 0 ? QVariant(MultiCte_OBJETO_CUSTO) : QVariant(),
                     MultiCte_DESCR_OBJETO_CUSTO_MC, Centavo(itens.FieldByName(u"ProdutoValor").AsDecimal()).ToDouble(),
                     itens.FieldByName(u"id_item").AsInteger(), itens.FieldByName(u"ProdutoPara").AsString(),
                     itens.FieldByName(u"CodigoAlmoxarifado").AsFloat());
}

// Distributes the freight of a category marked as freight, either over the stock accounts of the
// referenced invoice or on the category's own commitment. The net values of all items are summed,
// but the lines are attached to the first item. Nothing is added when lines are already there.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::RateiaCustoFrete()
{
    if (!q_CategoriaEntrada->Active() || q_CategoriaEntrada->IsEmpty() ||
        q_CategoriaEntrada->FieldByName(u"FRETE").AsInteger() != 1)
        return;
    data::MemTable& itens = *RxMemoryData;
    data::MemTable& linhas = *RxMDistribuicaoCusto;
    Decimal frete;
    for (itens.First(); !itens.Eof(); itens.Next())
        frete = frete + itens.FieldByName(u"ProdutoValorLiquido").AsDecimal();
    // This comes after the loop because moving through the items can switch the filter on again.
    linhas.SetFiltered(false);
    // The loop left the cursor past the last item; the id, material and warehouse below are those
    // of the first.
    itens.First();
    if (!linhas.IsEmpty() || itens.Eof())
        return;
    const int idItem = itens.FieldByName(u"id_item").AsInteger();
    const QString material = itens.FieldByName(u"ProdutoPara").AsString();
    const double almoxarifado = itens.FieldByName(u"CodigoAlmoxarifado").AsFloat();
    const double objetoFrete = q_CategoriaEntrada->FieldByName(u"OBJETO_CUSTO_FRETE").AsFloat();
    const QVariant objeto = objetoFrete > 0 ? QVariant(objetoFrete) : QVariant();
    data::MemTable& refs = *RxMemoryDocRelacionados;
    if (q_CategoriaEntrada->FieldByName(u"OBTER_CONTA_DOC_REFERENCIADO").AsInteger() != 0) {
        // Only a related document whose type starts with "E" is used, and of several only the
        // current record.
        if (refs.Active() && !refs.IsEmpty() && refs.FieldByName(u"tipo_doc").AsString().startsWith(u'E')) {
            // The stock account of each item's group, by its share of the referenced invoice.
            const auto partes = LinhasDe(
                QStringLiteral("SELECT CC.CONTA, I.VALOR_TOTAL / N.VALOR_TOTAL * 100 FROM VORNA_MAT.ITEM_ENTRADA I "
                               "JOIN VORNA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA "
                               "JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL "
                               "JOIN VORNA_MAT.GRUPO_CONTA_CONTABIL G ON G.CODIGO_FAMILIA = M.CODIGO_FAMILIA "
                               "AND G.CODIGO_GRUPO = M.CODIGO_GRUPO AND G.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
                               "JOIN VORNA_FIS.CONTA_CONTABIL CC ON CC.CODIGO_CONTA_CONTABIL = G.CONTA_ESTOQUE "
                               "WHERE N.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND N.CODIGO_EMPRESA = :EMPRESA "
                               "ORDER BY I.SEQUENCIAL_ITEM_ENTRADA"),
                ParametrosDe({{"NOTA", refs.FieldByName(u"sequencial_nota").AsFloat()}, {"EMPRESA", CodigoEmpresa}}));
            // The lines add up to the freight's share of the items that have an
            // account: the last one takes what rounding left.
            Decimal percentual;
            // Items whose group has no stock account are dropped by the joins, so the percentages
            // may add up to less than 100. With 80 percent covered and a freight of 500.00, the
            // target is 400.00.
            for (const auto& parte : partes)
                percentual = percentual + Decimal::FromDouble(NumeroDe(parte[1]));
            const Decimal cem = Decimal::FromDouble(100);
            const Decimal alvo = Centavo(percentual * frete / cem);
            Decimal distribuido;
            for (std::size_t i = 0; i < partes.size(); ++i) {
                Decimal valor = Centavo(Decimal::FromDouble(NumeroDe(partes[i][1])) * frete / cem);
                // Three equal items and a freight of 100.00 give 33.33 and 33.33, and the last
                // line takes 100.00 - 66.66 = 33.34 instead of its own rounded 33.33.
                if (i + 1 == partes.size())
                    valor = alvo - distribuido;
                distribuido = distribuido + valor;
                // The null description lets the account's lookup fill it in.
                InsereLinhaCusto(partes[i][0], QString(), objeto, QString(), valor.ToDouble(), idItem, material,
                                 almoxarifado);
            }
        }
        // A category that takes its accounts from the referenced document does not fall back to
        // EMPENHO_FRETE, even when no line was made.
        return;
    }
    const double empenho = q_CategoriaEntrada->FieldByName(u"EMPENHO_FRETE").AsFloat();
    // The whole freight goes on one line; a category without a commitment adds none.
    if (empenho > 0)
        InsereLinhaCusto(empenho, QString(), objeto, QString(), Centavo(frete).ToDouble(), idItem, material,
                         almoxarifado);
}

} // namespace ne::xml_import
