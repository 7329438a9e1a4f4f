/*
 * Composes the SQL that decides which accounts and cost objects a distribution row may charge, and
 * runs the small reads that feed it. ContasPermitidas and ObjetosPermitidos only build text and
 * the values to bind; with no code they give a search list, with a code they give a check that
 * PrimeiroPermitido can run. Under the unified chart ObjetosPermitidos depends on the account that
 * LeContaDoEmpenho reads, so that read comes first. The fragments below share the alias E for the
 * commitment and the parameter names :EMPRESA, :NOTA and :MATERIAL, which the composed statement
 * must keep.
 */
#include "entry_invoice/item/conta_contabil_item.h"

#include "core/routine_query.h"
#include "entry_invoice/record/consulta.h"
#include "platform/data/field.h"
#include "platform/data/query.h"

namespace ne::entry_invoice {
namespace {

// The company of the invoice or the head company it is a branch of.
QString DaEmpresa(const QString& coluna)
{
    // The column replaces %1 in both places. The outer parentheses keep the OR together when the
    // text is joined to other conditions with AND; without them the second half would let rows
    // through regardless of those conditions.
    return QStringLiteral("(%1 = :EMPRESA OR %1 IN (SELECT FL.CODIGO_EMPRESA FROM VORNA_FIS.FILIAL FL "
                          "WHERE FL.CODIGO_EMPRESA_FILIAL = :EMPRESA))")
        .arg(coluna);
}

// The ledger account a commitment stands for: under the unified chart the
// leaf account of the same code, otherwise the commitment's own account.
QString ContaDoCodigo(bool unificado)
{
    // MIN keeps the subquery to a single value: the company and its head company may both hold an
    // account with the same CONTA, and a scalar subquery with two rows fails in Oracle.
    return unificado ? QStringLiteral("(SELECT MIN(CX.CODIGO_CONTA_CONTABIL) FROM VORNA_FIS.CONTA_CONTABIL CX "
                                      "WHERE CX.CONTA = E.CODIGO_EMPENHO AND ") +
                           DaEmpresa(QStringLiteral("CX.CODIGO_EMPRESA")) + u')'
                     : QStringLiteral("E.CODIGO_CONTA_CONTABIL");
}

// The number (CONTA) of that ledger account, as the stock-expense accounts are kept.
QString NumeroDaConta(bool unificado)
{
    // Under the unified chart the commitment code is itself the account number, so no lookup is
    // needed; otherwise the number is found through the commitment's own account.
    return unificado ? QStringLiteral("E.CODIGO_EMPENHO")
                     : QStringLiteral("(SELECT CN.CONTA FROM VORNA_FIS.CONTA_CONTABIL CN "
                                      "WHERE CN.CODIGO_CONTA_CONTABIL = E.CODIGO_CONTA_CONTABIL)");
}

// Returns a condition that starts with AND, to be appended to a statement that has a WHERE and the
// alias E, or an empty text when referenciada is neither 1 nor 2. It binds nothing itself:
// ContasPermitidas finds the parameters used here by looking at the finished text.
QString FiltroNotasRelacionadas(const ContextoConta& c)
{
    const QString conta = ContaDoCodigo(c.unificado);
    if (c.referenciada == 1)
        return QStringLiteral(" AND EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS D "
                              "JOIN VORNA_MAT.NOTA_ENTRADA_CUSTO NC ON NC.SEQUENCIAL_NOTA_ENTRADA = "
                              "D.NOTA_ENTRADA_RELACIONADA WHERE D.SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                              "AND NC.CODIGO_CONTA_CONTABIL = ") +
               conta + u')';
    // The material must be on this invoice, and its family and group lead to the stock-expense
    // account. That account is kept by number and not by internal code, which is why NumeroDaConta
    // is compared here and ContaDoCodigo in the case above.
    if (c.referenciada == 2)
        return QStringLiteral(" AND EXISTS (SELECT 1 FROM VORNA_MAT.ITEM_ENTRADA IE JOIN VORNA_MAT.MATERIAL MT "
                              "ON MT.CODIGO_MATERIAL = IE.CODIGO_MATERIAL JOIN VORNA_MAT.GRUPO_CONTA_CONTABIL GC "
                              "ON GC.CODIGO_FAMILIA = MT.CODIGO_FAMILIA AND GC.CODIGO_GRUPO = MT.CODIGO_GRUPO "
                              "WHERE IE.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND IE.CODIGO_MATERIAL = :MATERIAL AND ") +
               DaEmpresa(QStringLiteral("GC.CODIGO_EMPRESA")) + QStringLiteral(" AND GC.CONTA_DESPESA_ESTOQUE = ") +
               NumeroDaConta(c.unificado) + u')';
    return {};
}

// A cost object the session's user may charge.
const QString kObjetoDoUsuario = QStringLiteral(
    "EXISTS (SELECT 1 FROM VORNA_GER.OBJETO_CUSTO_FUNCIONARIO OCF JOIN VORNA_RH.FUNCIONARIO FU "
    "ON FU.CODIGO_FUNCIONARIO = OCF.CODIGO_FUNCIONARIO WHERE OCF.CODIGO_OBJETO_CUSTO = %1 AND FU.USERNAME = USER)");

} // namespace

// Matches the account by CONTA equal to the commitment code, in the company or its head company,
// and takes the one with the lowest CODIGO_CONTA_CONTABIL when several match. The two subqueries
// bring the number of linked cost objects and the smallest of them in the same row, so a second
// query is needed only for a description.
ContaDoEmpenho LeContaDoEmpenho(const QVariant& empenho, const QVariant& empresa)
{
    auto consulta = core::ConsultaDataBase(
        QStringLiteral("SELECT /*PRG# 5049*/ NVL(C.POSSUI_CENTRO_CUSTO, 0), C.CODIGO_CONTA_CONTABIL, "
                       "(SELECT COUNT(*) FROM VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO X "
                       "WHERE X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL), "
                       "(SELECT MIN(X.CODIGO_OBJETO_CUSTO) FROM VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO X "
                       "WHERE X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL) "
                       "FROM VORNA_GER.EMPENHO E JOIN VORNA_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO "
                       "WHERE E.CODIGO_EMPENHO = :codigo_empenho AND ") +
        DaEmpresa(QStringLiteral("C.CODIGO_EMPRESA")) + QStringLiteral(" ORDER BY C.CODIGO_CONTA_CONTABIL"));
    consulta->setObjectName(QStringLiteral("Q_ContaContabil"));
    consulta->ParamByName(u"codigo_empenho").SetAsFloat(empenho.toDouble());
    consulta->ParamByName(u"EMPRESA").SetAsFloat(empresa.toDouble());
    consulta->Open();
    ContaDoEmpenho conta;
    if (consulta->IsEmpty() || empenho.isNull())
        return conta;
    conta.encontrada = true;
    conta.possuiCentroCusto = int(consulta->Fields(0).AsInteger());
    conta.codigoContaContabil = consulta->Fields(1).Value();
    conta.possuiObjetoCusto = int(consulta->Fields(2).AsInteger());
    // The MIN column stands for the account's cost object only when the count is 1. With 3 linked
    // objects it would be just the lowest code, so objetoUnico stays null and the choice is left
    // to ObjetosPermitidos.
    if (conta.possuiObjetoCusto == 1) {
        conta.objetoUnico = consulta->Fields(3).Value();
        conta.descricaoObjetoUnico =
            Escalar(QStringLiteral("SELECT DESCRICAO FROM VORNA_GER.OBJETO_CUSTO WHERE CODIGO_OBJETO_CUSTO = :OBJETO"),
                    {{"OBJETO", conta.objetoUnico}});
    }
    return conta;
}

// The database package decides the kind of reference. A null result turns into 0 through toInt,
// the value for which FiltroNotasRelacionadas adds no condition.
int NotaReferenciada(const QVariant& nota)
{
    return Escalar(QStringLiteral("SELECT VORNA_MAT.PKG_NOTA_ENTRADA.VERIFICANOTAREFERENCIADA(:NOTA) FROM DUAL"),
                   {{"NOTA", nota}})
        .toInt();
}

// The direct application is tested before the unified chart, so it wins when both are set. Each
// branch leaves an open WHERE with the alias E and puts the description in the first column,
// because the endings added below and PrimeiroPermitido count on both.
ConsultaConta ContasPermitidas(const ContextoConta& c, const QVariant& codigo)
{
    const bool pesquisa = codigo.isNull();
    ConsultaConta consulta;
    QString sql;
    if (c.aplicacaoDireta) {
        // The group's own account, else the accounts listed for it, or any
        // when the group allows every consumption account.
        sql = QStringLiteral("SELECT DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Conta Contábil\" "
                             "FROM VORNA_MAT.MATERIAL M JOIN VORNA_MAT.GRUPO GR ON GR.CODIGO_FAMILIA = M.CODIGO_FAMILIA "
                             "AND GR.CODIGO_GRUPO = M.CODIGO_GRUPO JOIN VORNA_GER.EMPENHO E ON E.ATIVO = 1 "
                             "JOIN VORNA_GER.GRUPO_EMPENHO G ON G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO "
                             "WHERE M.CODIGO_MATERIAL = :MATERIAL AND ((NVL(GR.PERMITE_TODAS_CONTAS_CONSUMO, 0) = 0 "
                             "AND E.CODIGO_EMPENHO = GR.CODIGO_EMPENHO) OR (NVL(GR.PERMITE_TODAS_CONTAS_CONSUMO, 0) = 0 "
                             "AND GR.CODIGO_EMPENHO IS NULL AND E.CODIGO_EMPENHO IN (SELECT GO.CODIGO_EMPENHO "
                             "FROM VORNA_MAT.GRUPO_OBJETO_EMPENHO GO WHERE GO.CODIGO_FAMILIA = GR.CODIGO_FAMILIA "
                             "AND GO.CODIGO_GRUPO = GR.CODIGO_GRUPO)) OR NVL(GR.PERMITE_TODAS_CONTAS_CONSUMO, 0) = 1)");
        // The typed code is checked without the group's kind.
        if (pesquisa)
            sql += QStringLiteral(" AND G.TIPO IN ('D', 'I')");
        // This branch has no company condition of its own; :EMPRESA enters the text only when the
        // filter brings it, as with referenciada = 2.
        sql += FiltroNotasRelacionadas(c);
    } else if (c.unificado) {
        // POSSUI_FILHOS = 0 leaves out accounts that have others below them. DISTINCT folds the
        // repeated rows that appear when both the company and its head company hold the account.
        sql = QStringLiteral("SELECT DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Conta Contábil\" "
                             "FROM VORNA_GER.EMPENHO E JOIN VORNA_GER.GRUPO_EMPENHO G "
                             "ON G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I') "
                             "JOIN VORNA_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO "
                             "AND C.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO "
                             "WHERE E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 AND ") +
              DaEmpresa(QStringLiteral("C.CODIGO_EMPRESA")) +
              QStringLiteral(" AND VORNA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CONTA) = 0") + FiltroNotasRelacionadas(c);
    } else {
        // The EXISTS stays open until the user's cost-object condition is added and the last
        // parenthesis closes it, so one and the same EMPENHO_CONTA row must satisfy the company
        // and the user. USER is the database session's user and needs no binding.
        sql = QStringLiteral("SELECT DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Código Empenho\" "
                             "FROM VORNA_GER.EMPENHO E JOIN VORNA_GER.GRUPO_EMPENHO G "
                             "ON G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I') "
                             "WHERE E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 AND EXISTS (SELECT 1 "
                             "FROM VORNA_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO "
                             "AND EC.CODIGO_EMPRESA = :EMPRESA AND ") +
              kObjetoDoUsuario.arg(QStringLiteral("EC.CODIGO_OBJETO_CUSTO")) + u')';
    }
    if (pesquisa) {
        // :WordSearch is left out of valores, so whoever runs the list must bind it. Only the
        // column goes through UPPER, so the pattern has to arrive in upper case, with its own %
        // signs.
        sql += QStringLiteral(" AND UPPER(E.DESCRICAO) LIKE :WordSearch ORDER BY 1");
    } else {
        sql += QStringLiteral(" AND E.CODIGO_EMPENHO = :CODIGO");
        consulta.valores.emplace_back(QStringLiteral("CODIGO"), codigo);
    }
    consulta.sql = sql;
    // The parameters present depend on the branch and the filter, so each value is added only when
    // its name is in the text. A direct application with referenciada = 0, for example, gets
    // MATERIAL and, for a check, CODIGO, but neither EMPRESA nor NOTA. The test is a plain
    // substring search: a new parameter whose name begins with one of these would match too.
    if (sql.contains(u":EMPRESA"))
        consulta.valores.emplace_back(QStringLiteral("EMPRESA"), c.empresa);
    if (sql.contains(u":NOTA"))
        consulta.valores.emplace_back(QStringLiteral("NOTA"), c.nota);
    if (sql.contains(u":MATERIAL"))
        consulta.valores.emplace_back(QStringLiteral("MATERIAL"), c.material);
    return consulta;
}

// Starts from the active objects the session's user may charge and narrows them by a link: to the
// commitment in the invoice's own company, or, under the unified chart, to the ledger account. The
// empenho argument is used only without the unified chart, and conta only with it.
ConsultaConta ObjetosPermitidos(const ContextoConta& c, const QVariant& empenho, const ContaDoEmpenho& conta,
                                const QVariant& codigo)
{
    ConsultaConta consulta;
    QString sql = QStringLiteral("SELECT O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Código\" "
                                 "FROM VORNA_GER.OBJETO_CUSTO O WHERE O.ATIVO = 1 AND ") +
                  kObjetoDoUsuario.arg(QStringLiteral("O.CODIGO_OBJETO_CUSTO"));
    if (!c.unificado) {
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM VORNA_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_OBJETO_CUSTO = "
                              "O.CODIGO_OBJETO_CUSTO AND EC.CODIGO_EMPENHO = :EMPENHO AND EC.CODIGO_EMPRESA = :EMPRESA)");
        consulta.valores.emplace_back(QStringLiteral("EMPENHO"), empenho);
        consulta.valores.emplace_back(QStringLiteral("EMPRESA"), c.empresa);
    } else if (conta.possuiObjetoCusto > 1) {
        // The link is required only from two listed objects on. With 3 listed, the choice is
        // limited to those 3; with 0 there is no list to limit by, and a single one is already
        // given in objetoUnico.
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO L "
                              "WHERE L.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO AND L.CODIGO_CONTA_CONTABIL = :CONTA)");
        consulta.valores.emplace_back(QStringLiteral("CONTA"), conta.codigoContaContabil);
    }
    if (codigo.isNull()) {
        sql += QStringLiteral(" AND UPPER(O.DESCRICAO) LIKE :WordSearch ORDER BY O.DESCRICAO");
    } else {
        // The user, active and link conditions stay in force for a typed code, so a code that
        // exists but is not allowed yields no row.
        sql += QStringLiteral(" AND O.CODIGO_OBJETO_CUSTO = :CODIGO");
        consulta.valores.emplace_back(QStringLiteral("CODIGO"), codigo);
    }
    consulta.sql = sql;
    return consulta;
}

// Meant for statements built with a code, since a search list also needs :WordSearch, which
// valores does not carry. All values are bound as numbers, so a text value would arrive as 0. A
// row whose description is null gives the same answer as no row.
QVariant PrimeiroPermitido(const ConsultaConta& consulta)
{
    auto query = core::ConsultaDataBase(consulta.sql);
    for (const auto& [nome, valor] : consulta.valores)
        query->ParamByName(nome).SetAsFloat(valor.toDouble());
    query->Open();
    return query->IsEmpty() ? QVariant() : query->Fields(0).Value();
}

} // namespace ne::entry_invoice
