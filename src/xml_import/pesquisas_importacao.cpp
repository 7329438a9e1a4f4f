// The searches of the import form's grids: one routine builds the list of
// each kind of code and runs the shared search dialog. Every value taken from
// the grids or the form goes in as a bound parameter.
#include "xml_import/nota_entrada_de_para_v3.h"

#include "forms/pesquisa_global.h"
#include "platform/data/memtable.h"
#include "platform/data/params.h"
#include "platform/data/query.h"

namespace ne::xml_import {

namespace {

void Parametro(data::Params& p, const char* nome, const QVariant& valor)
{
    p.CreateParam(data::ftUnknown, QString::fromLatin1(nome)).SetValue(valor);
}

// The active materials, with the products of the first listed bulletin only
// when the category asks for one.
const QString kMateriaisAtivos = QStringLiteral(
    "SELECT M.CODIGO_MATERIAL \"Código Material\", M.CODIGO_PRODUTO_IMPORTACAO \"Código Produto\", "
    "M.NOME \"Descrição\" FROM VORNA_MAT.V_MATERIAL M WHERE M.SITUACAO = 'D'");


// The lists that need no more than the item's material, the company and the
// supplier: kind, statement, search column, and which values it binds.
struct ListaSimples {
    int tipo;
    const char* sql;
    bool material = false;
    bool empresa = false;
    bool fornecedor = false;
};

const ListaSimples kListasSimples[] = {
    {2, "SELECT CODIGO_SITUACAO_TRIBUTARIA \"Código\", DESCRICAO \"Descrição\" "
        "FROM VORNA_FIS.SITUACAO_TRIBUTARIA ORDER BY 1"},
    {3, "SELECT CODIGO_SITUACAO_IPI \"Código\", DESCRICAO \"Descrição\" "
        "FROM VORNA_FIS.SITUACAO_TRIBUTARIA_IPI WHERE OPERACAO = 'E' ORDER BY 1"},
    {4, "SELECT CODIGO_SITUACAO_PIS_COFINS \"Código\", DESCRICAO \"Descrição\" "
        "FROM VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE OPERACAO = 'E' "
        "ORDER BY 1"},
    {5,
     "SELECT A.CODIGO_ALMOXARIFADO \"Código\", A.NOME \"Descrição\" "
     "FROM VORNA_MAT.V_ALMOXARIFADO A WHERE A.CODIGO_EMPRESA = :EMPRESA "
     "AND EXISTS (SELECT 1 FROM VORNA_MAT.ESTOQUE E WHERE "
     "E.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO AND "
     "E.CODIGO_MATERIAL = :MATERIAL) ORDER BY 1",
     true, true},
    {6, "SELECT CODIGO_FORNECEDOR \"Código\", RAZAO_SOCIAL \"Razão Social\" "
        "FROM VORNA_MAT.FORNECEDOR ORDER BY 1"},
    {7,
     "SELECT U.CODIGO_UNIDADE_MEDIDA \"Código\", U.DESCRICAO \"Descrição\" "
     "FROM VORNA_MAT.UNIDADE_MEDIDA U WHERE EXISTS (SELECT 1 FROM "
     "VORNA_MAT.CONVERSAO_UNIDADE C WHERE C.CODIGO_MATERIAL = :MATERIAL "
     "AND C.UNIDADE_MEDIDA_CONVERSAO = U.CODIGO_UNIDADE_MEDIDA) ORDER BY 1",
     true},
    // The active expense accounts of the material's family and group: the
    // group's own, those listed for it, or every one when it allows all.
    {8,
     "SELECT DISTINCT E.CODIGO_EMPENHO \"Conta Contábil\", E.DESCRICAO \"Descrição\" "
     "FROM VORNA_GER.EMPENHO E "
     "JOIN VORNA_GER.GRUPO_EMPENHO GE ON GE.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO "
     "JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = :MATERIAL "
     "JOIN VORNA_MAT.GRUPO G ON G.CODIGO_FAMILIA = M.CODIGO_FAMILIA AND G.CODIGO_GRUPO = M.CODIGO_GRUPO "
     "WHERE E.ATIVO = 1 AND GE.TIPO IN ('D', 'I') AND ("
     "(NVL(G.PERMITE_TODAS_CONTAS_CONSUMO, 0) = 0 AND G.CODIGO_EMPENHO IS NOT NULL "
     "AND E.CODIGO_EMPENHO = G.CODIGO_EMPENHO) OR "
     "(NVL(G.PERMITE_TODAS_CONTAS_CONSUMO, 0) = 0 AND G.CODIGO_EMPENHO IS NULL AND EXISTS "
     "(SELECT 1 FROM VORNA_MAT.GRUPO_OBJETO_EMPENHO O WHERE O.CODIGO_FAMILIA = G.CODIGO_FAMILIA "
     "AND O.CODIGO_GRUPO = G.CODIGO_GRUPO AND O.CODIGO_EMPENHO = E.CODIGO_EMPENHO)) OR "
     "G.PERMITE_TODAS_CONTAS_CONSUMO = 1) ORDER BY 1",
     true},
    // The storage remittances to the supplier that carry the material.
    {10,
     "SELECT DISTINCT S.NOTA_SAIDA \"Nota Saída\", S.DATA_SAIDA \"Data Saída\" "
     "FROM VORNA_MAT.NOTA_SAIDA S "
     "JOIN VORNA_VEN.CATEGORIA_PEDIDO CP ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = S.SEQUENCIAL_CATEGORIA_PEDIDO "
     "JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = S.CODIGO_CLIENTE "
     "JOIN VORNA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = C.ID_ENTIDADE "
     "WHERE S.SITUACAO = 'I' AND CP.REMESSA_ARMAZENAGEM = 1 AND F.CODIGO_FORNECEDOR = :FORNECEDOR "
     "AND EXISTS (SELECT 1 FROM VORNA_VEN.ITEM_SAIDA_PRODUTO I JOIN VORNA_VEN.PRODUTO P "
     "ON P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO WHERE I.SEQUENCIAL_NOTA_SAIDA = "
     "S.SEQUENCIAL_NOTA_SAIDA AND P.CODIGO_MATERIAL = :MATERIAL) ORDER BY 2",
     true, false, true},
};

} // namespace

QString TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::executaPesquisa(const QString& sql, int colunaPesquisa,
                                                                   const data::Params& parametros)
{
    forms::TF_PesquisaGlobal5 pesquisa(this);
    const QVariant escolhido =
        pesquisa.Open(sql, 1, colunaPesquisa, 3, forms::pgWordSearch, QString(), parametros);
    return escolhido.isNull() ? QString() : escolhido.toString();
}

QString TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::abrePesquisa(int tipo)
{
    switch (tipo) {
    case 0:
        return PesquisaMaterial();
    case 1:
        return PesquisaCfop();
    case 9:
        return PesquisaObjetoCusto();
    default:
        break;
    }
    for (const ListaSimples& lista : kListasSimples) {
        if (lista.tipo != tipo)
            continue;
        data::Params p;
        if (lista.material) {
            const QString material =
                RxMemoryData->Active() ? RxMemoryData->FieldByName(u"ProdutoPara").AsString() : QString();
            Parametro(p, "MATERIAL", material.isEmpty() ? QVariant() : QVariant(material.toDouble()));
        }
        if (lista.empresa)
            Parametro(p, "EMPRESA", CodigoEmpresa);
        if (lista.fornecedor)
            Parametro(p, "FORNECEDOR", codigo_fornecedor);
        return executaPesquisa(QString::fromUtf8(lista.sql), 2, p);
    }
    return {};
}

QString TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::PesquisaMaterial()
{
    data::Params p;
    QStringList ordens;
    for (const QString& linha : Memo_OrdemCompra->Lines())
        if (!linha.trimmed().isEmpty())
            ordens << linha.trimmed();
    if (!ordens.isEmpty()) {
        // The materials of the listed orders, then every active material.
        QStringList chaves;
        int n = 0;
        for (const QString& ordem : ordens) {
            const QString nome = QStringLiteral("ORDEM%1").arg(n++);
            chaves << u':' + nome;
            Parametro(p, nome.toLatin1().constData(), ordem);
        }
        return executaPesquisa(
            QStringLiteral("SELECT * FROM (SELECT DISTINCT M.CODIGO_MATERIAL \"Código\", "
                           "SUBSTR(I.ANO_ORDEM_COMPRA || '/' || I.NUMERO_ORDEM_COMPRA, 1, 15) \"Ordem Compra\", "
                           "M.NOME \"Descrição\" FROM VORNA_MAT.ITEM_COMPRA I "
                           "JOIN VORNA_MAT.V_MATERIAL M ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL "
                           "WHERE M.SITUACAO = 'D' AND I.ANO_ORDEM_COMPRA || '/' || I.NUMERO_ORDEM_COMPRA IN (") +
                chaves.join(u',') +
                QStringLiteral(") UNION ALL SELECT M.CODIGO_MATERIAL, NULL, M.NOME FROM VORNA_MAT.V_MATERIAL M "
                               "WHERE M.SITUACAO = 'D') ORDER BY 2, 1"),
            2, p);
    }
    const bool boletim = RxMemoryBO->Active() && !RxMemoryBO->IsEmpty() && RxMemoryBO->FindField(u"ID_BOLETIM_OCORRENCIA_DEV") &&
                         RxMemoryBO->FieldByName(u"ID_BOLETIM_OCORRENCIA_DEV").AsFloat() > 0 &&
                         q_CategoriaEntrada->Active() && !q_CategoriaEntrada->IsEmpty() &&
                         q_CategoriaEntrada->FieldByName(u"SOLICITAR_BOLETIM_OCORRENCIA").AsInteger() == 1;
    // The earlier layouts' forms list the material by its code and name alone.
    QString sql = mapeamentoAnterior_ ? QStringLiteral("SELECT M.CODIGO_MATERIAL \"Código\", M.NOME \"Descrição\" "
                                                       "FROM VORNA_MAT.V_MATERIAL M WHERE M.SITUACAO = 'D'")
                                      : kMateriaisAtivos;
    if (boletim) {
        sql += QStringLiteral(" AND M.CODIGO_MATERIAL IN (SELECT P.CODIGO_MATERIAL FROM "
                              "VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM B JOIN VORNA_VEN.PRODUTO P "
                              "ON P.SEQUENCIAL_PRODUTO = B.SEQUENCIAL_PRODUTO "
                              "WHERE B.ID_BOLETIM_OCORRENCIA_DEV = :BOLETIM)");
        Parametro(p, "BOLETIM", RxMemoryBO->FieldByName(u"ID_BOLETIM_OCORRENCIA_DEV").AsFloat());
    }
    return executaPesquisa(sql + QStringLiteral(" ORDER BY 1"), mapeamentoAnterior_ ? 2 : 3, p);
}

QString TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::PesquisaCfop()
{
    data::Params p;
    // The oldest form offers the entry CFOPs of the supplier's state
    // alone, by code; the others first follow the document's CFOP.
    if (cfopPelaUf_) {
        Parametro(p, "TIPO", Fonte().UfFornecedor() == Fonte().UfEmpresa() ? QStringLiteral("DE")
                                                                           : QStringLiteral("FE"));
        return executaPesquisa(QStringLiteral("SELECT N.CODIGO_NATUREZA_OPERACAO \"Código\", N.NOME \"Descrição\" "
                                              "FROM VORNA_MAT.NATUREZA_OPERACAO N WHERE N.OPERACAO = 'E' "
                                              "AND N.TIPO_NATUREZA = :TIPO ORDER BY 1"),
                               2, p);
    }
    montaRegraCfop();
    if (ExisteRegraNFE) {
        Parametro(p, "PRIMEIRO_DIGITO", QString(PrimeiroDigitoRegraCFOP));
        return executaPesquisa(SQLRegraCFOPNFE, 2, p);
    }
    QString sql = QStringLiteral("SELECT N.CODIGO_NATUREZA_OPERACAO \"Código\", N.NOME \"Descrição\" "
                                 "FROM VORNA_MAT.NATUREZA_OPERACAO N WHERE N.OPERACAO = 'E'");
    if (!ExcecaoTransporteInterestadual()) {
        sql += QStringLiteral(" AND N.TIPO_NATUREZA = :TIPO");
        Parametro(p, "TIPO", Fonte().UfFornecedor() == Fonte().UfEmpresa() ? QStringLiteral("DE")
                                                                           : QStringLiteral("FE"));
    }
    return executaPesquisa(sql, 2, p);
}

QString TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::PesquisaObjetoCusto()
{
    data::Params p;
    // The user's active cost objects; only the account's own when it has several.
    const QVariant conta = RxMDistribuicaoCusto->Active() && !RxMDistribuicaoCusto->IsEmpty()
                               ? RxMDistribuicaoCusto->FieldByName(u"CodigoContaContabil").AsVariant()
                               : QVariant();
    Parametro(p, "CONTA", conta);
    Parametro(p, "EMPRESA", CodigoEmpresa);
    // The earlier layouts' forms take the account of the company or of
    // the head company it is a branch of, as their account check does.
    const QString daEmpresa =
        mapeamentoAnterior_ ? QStringLiteral("(C.CODIGO_EMPRESA = :EMPRESA OR C.CODIGO_EMPRESA IN (SELECT "
                                             "FI.CODIGO_EMPRESA FROM VORNA_FIS.FILIAL FI WHERE "
                                             "FI.CODIGO_EMPRESA_FILIAL = :EMPRESA))")
                            : QStringLiteral("C.CODIGO_EMPRESA = :EMPRESA");
    return executaPesquisa(
        QStringLiteral("SELECT O.CODIGO_OBJETO_CUSTO \"Código\", O.DESCRICAO \"Descrição\" "
                       "FROM VORNA_GER.OBJETO_CUSTO O "
                       "JOIN VORNA_GER.OBJETO_CUSTO_FUNCIONARIO OF_ ON OF_.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO "
                       "JOIN VORNA_RH.FUNCIONARIO F ON F.CODIGO_FUNCIONARIO = OF_.CODIGO_FUNCIONARIO "
                       "WHERE O.ATIVO = 1 AND UPPER(F.USERNAME) = UPPER(USER) AND ("
                       "(SELECT COUNT(*) FROM VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO X "
                       "JOIN VORNA_FIS.CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = X.CODIGO_CONTA_CONTABIL "
                       "WHERE C.CONTA = :CONTA AND ") + daEmpresa + QStringLiteral(") <= 1 OR EXISTS "
                       "(SELECT 1 FROM VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO X "
                       "JOIN VORNA_FIS.CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = X.CODIGO_CONTA_CONTABIL "
                       "WHERE C.CONTA = :CONTA AND ") + daEmpresa + QStringLiteral(" "
                       "AND X.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO)) ORDER BY 1"),
        2, p);
}

} // namespace ne::xml_import
