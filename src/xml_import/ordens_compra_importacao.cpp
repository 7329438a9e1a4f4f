// The supplier's purchase orders tied to an imported invoice: the list the
// clerk builds, the checks of the mapped items against it (material,
// bulletin, warehouse, direct application) and the cost lines an expense
// item takes from the orders' split. The order keys are bound, never written
// into a statement.
#include "xml_import/nota_entrada_de_para_v3.h"

#include "xml_import/consultas_importacao.h"
#include "xml_import/rateio_custo.h"

#include "core/data_module.h"
#include "core/string_utils.h"
#include "core/u_vorna_db.h"
#include "forms/pesquisa_global.h"
#include "platform/data/database.h"
#include "platform/data/memtable.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"
#include "platform/util/decimal.h"

#include <QScopeGuard>

namespace ne::xml_import {

namespace {

void Valor(data::Params& p, const QString& nome, const QVariant& valor)
{
    p.CreateParam(data::ftUnknown, nome).SetValue(valor);
}

// "2024/15" -> year 2024, number 15; false when it is no such key.
bool LeChave(const QString& chave, double& ano, double& numero)
{
    const qsizetype barra = chave.indexOf(u'/');
    if (barra <= 0)
        return false;
    bool okAno = false, okNumero = false;
    ano = chave.left(barra).trimmed().toDouble(&okAno);
    numero = chave.mid(barra + 1).trimmed().toDouble(&okNumero);
    return okAno && okNumero;
}

// Half a cent to the even cent.
Decimal Centavos(const Decimal& valor) { return valor.Round(2, RoundingMode::HalfEven); }

} // namespace

// The listed orders as a condition on a year and a number column: each key
// bound as a pair; a list without keys matches no order.
static QString CondicaoOrdensDe(const QStringList& linhas, data::Params& p, const QString& prefixo,
                                const QString& colunaAno, const QString& colunaNumero)
{
    QStringList partes;
    int i = 0;
    for (const QString& linha : linhas) {
        double ano = 0, numero = 0;
        if (!LeChave(linha.trimmed(), ano, numero))
            continue;
        const QString a = QStringLiteral("%1A%2").arg(prefixo).arg(i), n = QStringLiteral("%1N%2").arg(prefixo).arg(i);
        ++i;
        Valor(p, a, ano);
        Valor(p, n, numero);
        partes << QStringLiteral("(%1 = :%2 AND %3 = :%4)").arg(colunaAno, a, colunaNumero, n);
    }
    return partes.isEmpty() ? QStringLiteral("(1 = 0)") : u'(' + partes.join(QStringLiteral(" OR ")) + u')';
}

QString TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::ListaOrdens(data::Params& p) const
{
    return CondicaoOrdensDe(Memo_OrdemCompra->Lines(), p, QStringLiteral("OC"), QStringLiteral("I.ANO_ORDEM_COMPRA"),
                            QStringLiteral("I.NUMERO_ORDEM_COMPRA"));
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::atualizaListaOrdensCompra()
{
    QStringList linhas;
    data::MemTable& t = *RxMemoryOrdemCompra;
    for (int i = 0; i < t.FetchedCount(); ++i)
        if (const data::Record* r = t.RecordAt(i))
            t.WithRecord(*r, [&] {
                linhas << t.FieldByName(u"ANO_ORDEM_COMPRA").AsString() + u'/' +
                              t.FieldByName(u"NUMERO_ORDEM_COMPRA").AsString();
            });
    Memo_OrdemCompra->SetLines(linhas);
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::b_add_ordemClick()
{
    data::Params p;
    Valor(p, QStringLiteral("FORNECEDOR"), CNPJEmitente);
    Valor(p, QStringLiteral("DATA_EMISSAO"), edt_Data->Date().isValid() ? QVariant(edt_Data->Date().startOfDay())
                                                                          : QVariant());
    Valor(p, QStringLiteral("CODIGO_EMPRESA"), CodigoEmpresa);
    // The supplier's family: the same CNPJ, the same head office, the head
    // office itself or one of its branches. The value is taken at the index
    // of the entry date (1 when the index has no value then).
    const QString sql = QStringLiteral(
        "SELECT * FROM (SELECT O.ANO_ORDEM_COMPRA || '/' || O.NUMERO_ORDEM_COMPRA \"Ordem Compra\", "
        "O.NUMERO_ORDEM \"Documento\", O.DATA_EMISSAO \"Data\", "
        "CASE WHEN O.ANO_PROCESSO IS NOT NULL THEN O.ANO_PROCESSO || '/' || O.NUMERO_PROCESSO END \"Processo Compra\", "
        "O.PREVISAO_ENTREGA \"Previsão Entrega\", TRUNC(SYSDATE) - TRUNC(O.PREVISAO_ENTREGA) \"Atraso\", "
        "NVL(O.VALOR_TOTAL, 0) * NVL(NULLIF(VORNA_FIN.VALOR_INDICE(O.CODIGO_INDICE, :DATA_EMISSAO), 0), 1) \"Valor\", "
        "(SELECT SUM((NVL(I.QUANTIDADE, 0) - NVL(I.QUANTIDADE_RECEBIDA, 0)) * NVL(I.VALOR_UNITARIO, 0)) "
        "FROM VORNA_MAT.ITEM_COMPRA I WHERE I.ANO_ORDEM_COMPRA = O.ANO_ORDEM_COMPRA "
        "AND I.NUMERO_ORDEM_COMPRA = O.NUMERO_ORDEM_COMPRA) "
        "* NVL(NULLIF(VORNA_FIN.VALOR_INDICE(O.CODIGO_INDICE, :DATA_EMISSAO), 0), 1) \"Vr.Pendente\", "
        "O.CODIGO_INDICE \"Índice\", O.VALOR_TOTAL \"Valor Índice\" "
        "FROM VORNA_MAT.ORDEM_COMPRA O JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = O.CODIGO_FORNECEDOR "
        "WHERE O.CODIGO_EMPRESA = :CODIGO_EMPRESA AND O.ENVIADA = 1 AND O.APROVADO = 'S' AND O.DATA_BAIXA IS NULL "
        "AND EXISTS (SELECT 1 FROM VORNA_MAT.ITEM_COMPRA I WHERE I.ANO_ORDEM_COMPRA = O.ANO_ORDEM_COMPRA "
        "AND I.NUMERO_ORDEM_COMPRA = O.NUMERO_ORDEM_COMPRA AND I.APROVADO = 1 "
        "AND NVL(I.QUANTIDADE_RECEBIDA, 0) < NVL(I.QUANTIDADE, 0)) "
        "AND (F.CGC = :FORNECEDOR OR SUBSTR(F.CGC, 1, 8) = SUBSTR(:FORNECEDOR, 1, 8))) X ORDER BY 1");
    forms::TF_PesquisaGlobal2 pesquisa(this);
    pesquisa.resize(750, pesquisa.height());
    // The picked row's year and number are the order's key: the document
    // number need not be written like it.
    const QVariant escolhido = pesquisa.Open(sql, 1, 1, 1, forms::pgSingle, p);
    if (escolhido.isNull())
        return;
    double ano = 0, numero = 0;
    if (LeChave(escolhido.toString(), ano, numero)) {
        data::Params chave;
        Valor(chave, QStringLiteral("ANO"), ano);
        Valor(chave, QStringLiteral("NUMERO"), numero);
        const auto ordem = LinhasDe(
            QStringLiteral("SELECT O.ANO_ORDEM_COMPRA, O.NUMERO_ORDEM_COMPRA, O.CODIGO_EMPENHO, "
                           "SUBSTR(NVL((SELECT MIN(C.DESCRICAO) FROM VORNA_MAT.COTACAO_COMPRA C "
                           "WHERE C.ANO_PROCESSO = O.ANO_PROCESSO AND C.NUMERO_PROCESSO = O.NUMERO_PROCESSO), "
                           "VORNA_MAT.PKG_ORDEM_COMPRA.CONCATENA_FORMA_PAGAMENTO(O.NUMERO_ORDEM_COMPRA, "
                           "O.ANO_ORDEM_COMPRA)), 1, 40) "
                           "FROM VORNA_MAT.ORDEM_COMPRA O WHERE O.ANO_ORDEM_COMPRA = :ANO "
                           "AND O.NUMERO_ORDEM_COMPRA = :NUMERO"),
            chave);
        if (!ordem.empty()) {
            data::MemTable& t = *RxMemoryOrdemCompra;
            t.Append();
            t.FieldByName(u"ANO_ORDEM_COMPRA").SetValue(ordem[0][0]);
            t.FieldByName(u"NUMERO_ORDEM_COMPRA").SetAsString(QString::number(NumeroDe(ordem[0][1]), 'f', 0));
            t.FieldByName(u"CODIGO_EMPENHO").SetValue(ordem[0][2]);
            t.FieldByName(u"PRAZO_PAGAMENTO").SetAsString(TextoDe(ordem[0][3]));
            t.Post();
        }
    }
    revalidaProdutosMapeados();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::b_exclui_ordemClick()
{
    if (RxMemoryOrdemCompra->IsEmpty())
        return;
    if (prompts_->Ask({.text = QStringLiteral("Confirma exclusão do registro selecionado?"),
                       .icon = ui::mtConfirmation,
                       .buttons = ui::mbYesNo}) != ui::mrYes)
        return;
    RxMemoryOrdemCompra->Delete();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::verificaOrdemCompraDireta()
{
    data::Params p;
    const QString condicao = CondicaoOrdensDe(Memo_OrdemCompra->Lines(), p, QStringLiteral("OC"),
                                              QStringLiteral("O.ANO_ORDEM_COMPRA"), QStringLiteral("O.NUMERO_ORDEM_COMPRA"));
    const auto linhas = LinhasDe(QStringLiteral("SELECT NVL(O.DIRETA, 0) FROM VORNA_MAT.ORDEM_COMPRA O WHERE ") +
                                         condicao + QStringLiteral(" ORDER BY O.ANO_ORDEM_COMPRA, O.NUMERO_ORDEM_COMPRA"),
                                     p);
    ordemCompraDireta = !linhas.empty() && NumeroDe(linhas[0][0]) == 1 ? 1 : 0;
}

bool TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::categoriaExigeOrdemCompra(double categoria)
{
    data::Params p;
    Valor(p, QStringLiteral("CATEGORIA_ENTRADA"), categoria);
    // A category that says nothing requires the order, as the server's
    // validation reads it: the import must not let through what closes 'D'.
    const auto linhas = LinhasDe(QStringLiteral("SELECT NVL(OBRIGATORIO_ORDEM_COMPRA, 1) FROM "
                                                    "VORNA_MAT.CATEGORIA_NOTA_ENTRADA WHERE "
                                                    "SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA_ENTRADA"),
                                     p);
    return !linhas.empty() && NumeroDe(linhas[0][0]) == 1;
}

QString TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::retornaNumeroOrdem(const QString& chave)
{
    data::Params p;
    Valor(p, QStringLiteral("ANO"), core::TextoParaValor(chave.mid(0, 4), 0));
    Valor(p, QStringLiteral("NUMERO"), core::TextoParaValor(chave.mid(5), 0));
    const auto linhas = LinhasDe(QStringLiteral("SELECT NUMERO_ORDEM FROM VORNA_MAT.ORDEM_COMPRA "
                                                    "WHERE ANO_ORDEM_COMPRA = :ANO AND NUMERO_ORDEM_COMPRA = :NUMERO"),
                                     p);
    return linhas.empty() ? QString() : TextoDe(linhas[0][0]);
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::consolidaOrdensCompra()
{
    if (RxMemoryOrdemCompra->IsEmpty())
        return;
    core::LimpaClausulaIn(99);
    core::LimpaClausulaIn(98);
    for (const QString& linha : Memo_OrdemCompra->Lines())
        if (!linha.trimmed().isEmpty())
            core::InsereClausulaIn(98, linha);
    Memo_OrdemCompra->Clear();
    data::MemTable& t = *RxMemoryOrdemCompra;
    for (t.First(); !t.Eof(); t.Next()) {
        const QString numero = retornaNumeroOrdem(t.FieldByName(u"NUMERO_ORDEM_COMPRA").AsString());
        if (!numero.isEmpty())
            core::InsereClausulaIn(99, numero);
    }
    QStringList linhas;
    for (const auto& linha : LinhasDe(QStringLiteral("SELECT CARACTER FROM VORNA.CLAUSULA_IN WHERE CHAVE IN (98, 99) "
                                                         "GROUP BY CARACTER ORDER BY MIN(CHAVE), CARACTER"),
                                          {}))
        linhas << TextoDe(linha[0]);
    Memo_OrdemCompra->SetLines(linhas);
    revalidaProdutosMapeados();
}

bool TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::AplicacaoPelasOrdens(const QString& material, int& aplicacao,
                                                                   double& almoxarifado)
{
    data::Params p;
    Valor(p, QStringLiteral("MATERIAL"), core::TextoParaValor(material, 0));
    const QString ordens = ListaOrdens(p);
    std::vector<std::vector<QVariant>> linhas;
    if (ordemCompraDireta == 1 && ordemDiretaPeloAlmoxarifadoDoMaterial_) {
        Valor(p, QStringLiteral("EMPRESA"), CodigoEmpresa);
        linhas = LinhasDe(
            QStringLiteral("SELECT CASE I.TIPO_APLICACAO WHEN 'A' THEN 1 WHEN 'E' THEN 0 "
                           "ELSE NVL(M.APLICACAO_DIRETA, 0) END, M.CODIGO_ALMOXARIFADO, A.CODIGO_EMPRESA "
                           "FROM VORNA_MAT.ITEM_COMPRA I "
                           "JOIN VORNA_MAT.ORDEM_COMPRA O ON O.ANO_ORDEM_COMPRA = I.ANO_ORDEM_COMPRA "
                           "AND O.NUMERO_ORDEM_COMPRA = I.NUMERO_ORDEM_COMPRA "
                           "JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL "
                           "JOIN VORNA_MAT.V_ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = M.CODIGO_ALMOXARIFADO "
                           "AND A.CODIGO_EMPRESA = :EMPRESA "
                           "WHERE I.CODIGO_MATERIAL = :MATERIAL AND O.CODIGO_EMPRESA = :EMPRESA AND ") +
                ordens + QStringLiteral(" ORDER BY I.ANO_ORDEM_COMPRA, I.NUMERO_ORDEM_COMPRA, I.ID_ITEM_COMPRA"),
            p);
    } else if (ordemCompraDireta == 1) {
        Valor(p, QStringLiteral("EMPRESA"), CodigoEmpresa);
        linhas = LinhasDe(
            QStringLiteral("SELECT CASE I.TIPO_APLICACAO WHEN 'A' THEN 1 WHEN 'E' THEN 0 "
                           "ELSE NVL(M.APLICACAO_DIRETA, 0) END, NVL(I.CODIGO_ALMOXARIFADO, M.CODIGO_ALMOXARIFADO), "
                           "A.CODIGO_EMPRESA FROM VORNA_MAT.ITEM_COMPRA I "
                           "JOIN VORNA_MAT.ORDEM_COMPRA O ON O.ANO_ORDEM_COMPRA = I.ANO_ORDEM_COMPRA "
                           "AND O.NUMERO_ORDEM_COMPRA = I.NUMERO_ORDEM_COMPRA "
                           "JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL "
                           "LEFT JOIN VORNA_MAT.V_ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = "
                           "NVL(I.CODIGO_ALMOXARIFADO, M.CODIGO_ALMOXARIFADO) "
                           "WHERE I.CODIGO_MATERIAL = :MATERIAL AND O.CODIGO_EMPRESA = :EMPRESA AND ") +
                ordens + QStringLiteral(" ORDER BY I.ANO_ORDEM_COMPRA, I.NUMERO_ORDEM_COMPRA, I.ID_ITEM_COMPRA"),
            p);
    } else {
        linhas = LinhasDe(
            QStringLiteral("SELECT CASE WHEN I.ID_ITEM_COMPRA IS NULL THEN NVL(M.APLICACAO_DIRETA, 0) "
                           "WHEN S.TIPO = 2 THEN 1 ELSE 0 END, NVL(S.CODIGO_ALMOXARIFADO, M.CODIGO_ALMOXARIFADO), "
                           "A.CODIGO_EMPRESA FROM VORNA_MAT.MATERIAL M "
                           "LEFT JOIN VORNA_MAT.ITEM_COMPRA I ON I.CODIGO_MATERIAL = M.CODIGO_MATERIAL AND ") +
                ordens +
                QStringLiteral(" LEFT JOIN VORNA_MAT.SOLICITACAO_COMPRA S ON S.ID_ITEM_COMPRA = I.ID_ITEM_COMPRA "
                               "LEFT JOIN VORNA_MAT.V_ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = "
                               "NVL(S.CODIGO_ALMOXARIFADO, M.CODIGO_ALMOXARIFADO) "
                               "WHERE M.CODIGO_MATERIAL = :MATERIAL "
                               "ORDER BY I.ANO_ORDEM_COMPRA, I.NUMERO_ORDEM_COMPRA, I.ID_ITEM_COMPRA, "
                               "S.ID_SOLICITACAO_COMPRA"),
            p);
    }
    if (linhas.empty())
        return false;
    aplicacao = int(NumeroDe(linhas[0][0]));
    almoxarifado = NumeroDe(linhas[0][1]);
    // Only a warehouse of the import's company replaces the item's.
    if (!linhas[0][2].isNull() && NumeroDe(linhas[0][2]) != CodigoEmpresa)
        almoxarifado = -1;
    return true;
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::revalidaProdutosMapeados()
{
    data::MemTable& t = *RxMemoryData;
    if (!t.Active() || t.IsEmpty() || t.FieldByName(u"ProdutoPara").AsString().trimmed().isEmpty())
        return;
    const data::Bookmark marca = t.GetBookmark();
    const auto volta = qScopeGuard([&] {
        if (t.BookmarkValid(marca))
            t.GotoBookmark(marca);
    });
    const bool boletim = solicita_boletim_ocorrencia == 1 && RxMemoryBO->Active() && !RxMemoryBO->IsEmpty();
    for (t.First(); !t.Eof(); t.Next()) {
        const QString material = t.FieldByName(u"ProdutoPara").AsString().trimmed();
        if (material.isEmpty())
            continue;
        data::Params p;
        Valor(p, QStringLiteral("MATERIAL"), core::TextoParaValor(material, 0));
        Valor(p, QStringLiteral("UNIDADE"), t.FieldByName(u"UnidadeMedida").AsString().toUpper());
        QString sql = QStringLiteral(
            "SELECT M.NOME, M.CODIGO_UNIDADE_MEDIDA, NVL((SELECT MIN(C.UNIDADE_MEDIDA_CONVERSAO) FROM "
            "VORNA_MAT.CONVERSAO_UNIDADE C WHERE C.CODIGO_MATERIAL = M.CODIGO_MATERIAL AND "
            "C.UNIDADE_MEDIDA_CONVERSAO = :UNIDADE), M.CODIGO_UNIDADE_MEDIDA) FROM VORNA_MAT.V_MATERIAL M "
            "WHERE M.CODIGO_MATERIAL = :MATERIAL AND M.SITUACAO = 'D'");
        if (boletim) {
            sql += QStringLiteral(" AND M.CODIGO_MATERIAL IN (SELECT P.CODIGO_MATERIAL FROM "
                                  "VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM B JOIN VORNA_VEN.PRODUTO P "
                                  "ON P.SEQUENCIAL_PRODUTO = B.SEQUENCIAL_PRODUTO "
                                  "WHERE B.ID_BOLETIM_OCORRENCIA_DEV = :BOLETIM)");
            Valor(p, QStringLiteral("BOLETIM"), RxMemoryBO->FieldByName(u"ID_BOLETIM_OCORRENCIA_DEV").AsFloat());
        }
        const auto linhas = LinhasDe(sql, p);
        if (linhas.empty()) {
            const QString texto = QStringLiteral("Material não existe ou está bloqueado!");
            if (vImportacaoMultiCTe)
                throw std::runtime_error(texto.toStdString());
            prompts_->Ask({.text = (recusasEmCaixa_ ? regrasGravacao_.prefixoAviso : QString()) + texto,
                           .caption = QStringLiteral("Material"),
                           .icon = ui::mtInformation});
            if (!t.Editing())
                t.Edit();
            t.FieldByName(u"ProdutoPara").Clear();
            t.FieldByName(u"DescricaoProdutoPara").Clear();
            t.Post();
            continue;
        }
        if (!t.Editing())
            t.Edit();
        t.FieldByName(u"DescricaoProdutoPara").SetAsString(TextoDe(linhas[0][0]));
        t.FieldByName(u"UnidadeEstoque").SetAsString(TextoDe(linhas[0][1]));
        t.FieldByName(u"UnidadeMaterial").SetAsString(TextoDe(linhas[0][2]));
        if (!t.FieldByName(u"UnidadeMaterial").AsString().isEmpty())
            AtualizaFatorConversao(material, t.FieldByName(u"UnidadeMaterial").AsString());
        verificaOrdemCompraDireta();
        int aplicacao = 0;
        double almoxarifado = -1;
        if (Memo_OrdemCompra->Lines().isEmpty() || !AplicacaoPelasOrdens(material, aplicacao, almoxarifado)) {
            const std::optional<MaterialCadastro> cadastro = Fonte().Material(material);
            aplicacao = cadastro ? cadastro->aplicacaoDireta : 0;
            almoxarifado = -1;
            if (Memo_OrdemCompra->Lines().isEmpty() && cadastro) {
                almoxarifado = cadastro->almoxarifado;
                const std::optional<double> empresa =
                    almoxarifado != 0 ? Fonte().EmpresaDoAlmoxarifado(almoxarifado) : std::nullopt;
                if (!empresa || *empresa != CodigoEmpresa) {
                    almoxarifado = -1;
                    for (const auto& [codigo, empresaAlmox] : Fonte().AlmoxarifadosDoMaterial(material))
                        if (empresaAlmox == CodigoEmpresa || empresaAlmox == 0) {
                            almoxarifado = codigo;
                            break;
                        }
                }
            } else if (ordemCompraDireta == 1) {
                aplicacao = 0; // a material in none of the direct orders
                if (ordemDiretaPeloAlmoxarifadoDoMaterial_)
                    almoxarifado = 0;
            }
        }
        if (!t.Editing())
            t.Edit();
        t.FieldByName(u"AplicacaoDireta").SetAsInteger(aplicacao);
        if (almoxarifado >= 0)
            t.FieldByName(u"CodigoAlmoxarifado").SetAsFloat(almoxarifado);
        if (ui::GridColumn* c = cxGrid1DBBandedTableView1->Column(QStringLiteral("AplicacaoDireta")))
            c->SetReadOnly(aplicacao != 0);
        t.Post();
        AtualizaFatorConversao(material, t.FieldByName(u"UnidadeMedida").AsString());
        if (t.Editing())
            t.Post();
        if (t.FieldByName(u"AplicacaoDireta").AsInteger() == 1)
            geraDistribuicaoOrdemCompra(core::TextoParaValor(material, 0));
    }
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::geraDistribuicaoOrdemCompra(double material)
{
    data::MemTable& itens = *RxMemoryData;
    data::MemTable& linhas = *RxMDistribuicaoCusto;
    const QStringList ordens = Memo_OrdemCompra->Lines();
    data::Params pr;
    const QString processo = CondicaoOrdensDe(ordens, pr, QStringLiteral("PR"), QStringLiteral("S.ANO_PROCESSO"),
                                              QStringLiteral("S.NUMERO_PROCESSO"));
    const bool porRequisicao =
        rateioDaMercadoria_ ||
        !LinhasDe(QStringLiteral("SELECT 1 FROM VORNA_MAT.SOLICITACAO_COMPRA S WHERE ") + processo +
                          QStringLiteral(" FETCH FIRST 1 ROWS ONLY"),
                      pr)
             .empty();

    CodigoProdutoAux = material;
    MostraDistribuicaoDoItem();
    if (!linhas.IsEmpty())
        return;

    data::Params p;
    Valor(p, QStringLiteral("MATERIAL"), material);
    const QString doItem = ListaOrdens(p);
    // account, description, cost object, description, total
    std::vector<std::vector<QVariant>> grupos;
    if (rateioDaMercadoria_) {
        // The earlier forms: the requests of the order items, whatever their
        // kind of application, each pair of commitment and cost object
        // weighed by its order items' value.
        grupos = LinhasDe(
            QStringLiteral("SELECT S.CODIGO_EMPENHO, E.DESCRICAO, S.CODIGO_OBJETO_CUSTO, OC.DESCRICAO, "
                           "SUM(I.VALOR_TOTAL) FROM VORNA_MAT.ITEM_COMPRA I "
                           "LEFT JOIN VORNA_MAT.SOLICITACAO_COMPRA S ON S.ID_ITEM_COMPRA = I.ID_ITEM_COMPRA "
                           "LEFT JOIN VORNA_GER.EMPENHO E ON E.CODIGO_EMPENHO = S.CODIGO_EMPENHO "
                           "LEFT JOIN VORNA_GER.OBJETO_CUSTO OC ON OC.CODIGO_OBJETO_CUSTO = S.CODIGO_OBJETO_CUSTO "
                           "WHERE I.CODIGO_MATERIAL = :MATERIAL AND ") +
                doItem +
                QStringLiteral(" GROUP BY S.CODIGO_EMPENHO, E.DESCRICAO, S.CODIGO_OBJETO_CUSTO, OC.DESCRICAO "
                               "ORDER BY S.CODIGO_EMPENHO, S.CODIGO_OBJETO_CUSTO"),
            p);
    } else if (porRequisicao) {
        grupos = LinhasDe(
            QStringLiteral("SELECT G.CODIGO_EMPENHO, E.DESCRICAO, G.CODIGO_OBJETO_CUSTO, OC.DESCRICAO, SUM(G.VALOR) "
                           "FROM (SELECT C.CODIGO_EMPENHO, C.CODIGO_OBJETO_CUSTO, C.VALOR FROM VORNA_MAT.ITEM_COMPRA I "
                           "JOIN VORNA_MAT.ITEM_COMPRA_CUSTO C ON C.ID_ITEM_COMPRA = I.ID_ITEM_COMPRA "
                           "WHERE I.CODIGO_MATERIAL = :MATERIAL AND I.TIPO_APLICACAO = 'A' AND ") +
                doItem +
                QStringLiteral(" UNION ALL SELECT S.CODIGO_EMPENHO, S.CODIGO_OBJETO_CUSTO, I.VALOR_TOTAL "
                               "FROM VORNA_MAT.ITEM_COMPRA I JOIN VORNA_MAT.SOLICITACAO_COMPRA S "
                               "ON S.ID_ITEM_COMPRA = I.ID_ITEM_COMPRA WHERE I.CODIGO_MATERIAL = :MATERIAL "
                               "AND NVL(I.TIPO_APLICACAO, 'E') <> 'A' AND ") +
                doItem +
                QStringLiteral(") G LEFT JOIN VORNA_GER.EMPENHO E ON E.CODIGO_EMPENHO = G.CODIGO_EMPENHO "
                               "LEFT JOIN VORNA_GER.OBJETO_CUSTO OC ON OC.CODIGO_OBJETO_CUSTO = G.CODIGO_OBJETO_CUSTO "
                               "GROUP BY G.CODIGO_EMPENHO, E.DESCRICAO, G.CODIGO_OBJETO_CUSTO, OC.DESCRICAO "
                               "ORDER BY G.CODIGO_EMPENHO, G.CODIGO_OBJETO_CUSTO"),
            p);
    } else {
        grupos = LinhasDe(
            QStringLiteral("SELECT C.CODIGO_EMPENHO, E.DESCRICAO, C.CODIGO_OBJETO_CUSTO, OC.DESCRICAO, C.VALOR "
                           "FROM VORNA_MAT.ITEM_COMPRA I "
                           "JOIN VORNA_MAT.ITEM_COMPRA_CUSTO C ON C.ID_ITEM_COMPRA = I.ID_ITEM_COMPRA "
                           "LEFT JOIN VORNA_GER.EMPENHO E ON E.CODIGO_EMPENHO = C.CODIGO_EMPENHO "
                           "LEFT JOIN VORNA_GER.OBJETO_CUSTO OC ON OC.CODIGO_OBJETO_CUSTO = C.CODIGO_OBJETO_CUSTO "
                           "WHERE I.CODIGO_MATERIAL = :MATERIAL AND ") +
                doItem + QStringLiteral(" ORDER BY C.ID_ITEM_COMPRA_CUSTO"),
            p);
    }
    if (grupos.empty())
        return;
    const ValoresDoItem valores = ValoresDe(itens);
    std::vector<Decimal> montantes;
    if (porRequisicao) {
        std::vector<Decimal> pesos;
        for (const auto& g : grupos)
            pesos.push_back(Decimal::FromDouble(NumeroDe(g[4])));
        montantes = rateioDaMercadoria_ ? RateiaMercadoriaPorPesos(valores, pesos) : RateiaPorPesos(valores, pesos);
    } else {
        // Each cost row of the orders is a line of its own value, with the
        // item's other terms whole.
        for (const auto& g : grupos)
            montantes.push_back(Centavos(Decimal::FromDouble(NumeroDe(g[4]))) - Centavos(valores.desconto) +
                                Centavos(valores.despesas) + Centavos(valores.frete) + Centavos(valores.ipi) +
                                Centavos(valores.stRetido));
    }
    for (std::size_t i = 0; i < grupos.size(); ++i) {
        const auto& g = grupos[i];
        InsereLinhaCusto(g[0], TextoDe(g[1]), NumeroDe(g[2]) > 0 ? g[2] : QVariant(), TextoDe(g[3]), montantes[i].ToDouble(),
                         itens.FieldByName(u"id_item").AsInteger(), QString::number(material, 'f', 0),
                         itens.FieldByName(u"CodigoAlmoxarifado").AsFloat());
    }
}

} // namespace ne::xml_import
