// Translating the statements the module writes: a cold translation (parse and
// emit) and the cached path (one lookup), in statements per second.
#include "platform/data/sql/translator.h"

#include <benchmark/benchmark.h>

namespace {

using namespace ne::data;
using namespace ne::data::sql;

// Answers the translator's questions about schemas and functions from the name alone, with no
// database behind it, so both benchmarks time translation and not catalog queries. It has no
// state, so every run gets the same answers.
class BenchCatalog : public Catalog {
public:
    // A prefix test, so VORNA, VORNA_MAT and VORNA_FIS all count as schemas without being listed.
    // The comparison is case-sensitive: "VORNA_MAT" passes, "vorna_mat" does not.
    bool IsSchema(QStringView name) const override { return name.startsWith(u"VORNA"); }
    // The order of the tests matters. The macro function's full name can also begin with VORNA, so
    // its suffix is tested first; after the prefix test it would come out as client-evaluated and
    // the macro would never be used.
    FunctionInfo Function(const QString& name) const override
    {
        FunctionInfo info;
        if (name.endsWith(u"REFORMA_TRIBUTARIA_ATIVA")) {
            // per-row: its argument is an expression
            info.kind = FunctionInfo::Kind::SqlMacro;
            // A date of 2025-12-31 gives 0 and 2026-01-01 gives 1. A null date makes the
            // comparison unknown, which falls to ELSE and also gives 0.
            info.macro = QStringLiteral("CASE WHEN $1 >= DATE '2026-01-01' THEN 1 ELSE 0 END");
        } else if (name.startsWith(u"VORNA")) {
            // The one function the list calls inside TABLE(...) has to be reported as a table
            // function; other names with the prefix, such as the package getters, are
            // client-evaluated.
            info.kind = name.endsWith(u"PPL_DIVERGENCIA_NOTA") ? FunctionInfo::Kind::TableFunction
                                                               : FunctionInfo::Kind::ClientEvaluated;
        }
        // A name that matched neither test leaves here with the defaults of FunctionInfo.
        return info;
    }
};

// Each entry ends at its comma, and adjacent literals without one join into a single statement, so
// a long text can span several source lines. A comma lost between two entries would merge them
// without a syntax error in C++. A BEGIN ... END block is one entry, however many statements it
// holds.
const char* const statements[] = {
    "SELECT SYSDATE \"Data\" FROM DUAL",
    "select user \"USER\" from dual",
    "select uid \"CODIGO_USER\" from dual",
    "select VORNA.PKG_VORNA.Get_Empresa EMPRESA from dual",
    "select RAZAO_SOCIAL NOME from VORNA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa",
    "select UPPER(min(name)) NAME from VORNA.parameters",
    "SELECT LOGOTIPO FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = VORNA.PKG_VORNA.GET_EMPRESA",
    "select vorna.pkg_erro.MENSAGEM_PKG(:mensagem) mensagem from dual",
    "select 1 from vorna_mat.integracao_api ia, vorna_mat.integracao_recurso ir where upper(ir.nome_recurso) = "
    "upper(:NomeRecurso) and ir.id_integracao_api = ia.id_integracao_api and upper(ia.nome) like "
    "('%'||upper(:nomeApi)||'%') and ia.url is not null",
    "SELECT VORNA_MAT.SQ_NOTA_ENTRADA.NEXTVAL SEQUENCIAL FROM DUAL",
    "select * from vorna.vorna_session where name like '*BDE*%' order by n_value",
    "delete vorna.vorna_session where name like '*BDE*%'",
    "BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:empresa); END;",
    "BEGIN VORNA.SET_NLS_PARAMETERS; END;",
    "SET ROLE VORNA_USER IDENTIFIED BY :senha",
    "SELECT NVL(vorna.pkg_vorna.get_NO_INSERT,0) NO_INSERT, NVL(vorna.pkg_vorna.get_NO_UPDATE,0) NO_UPDATE, "
    "NVL(vorna.pkg_vorna.get_NO_DELETE,0) NO_DELETE from DUAL",
    "SELECT decode(:p_valorImposto, 0, o.operacao_st_dief_sem, o.operacao_st_dief) operacao_st_dief FROM "
    "vorna_mat.natureza_operacao o WHERE o.tipo_natureza in (1, 2) AND o.codigo_natureza_operacao = :p_codigo_natureza",
    "select vorna_fis.pkg_reforma_tributaria_consumo.reforma_tributaria_ativa(nvl(:data_referencia,trunc(sysdate))) "
    "tributaria_ativa from vorna.dual",
    "select n.codigo_indice from vorna_mat.nota_entrada n where n.sequencial_nota_entrada = :p_sequencial_nota_entrada",
    "select vorna.pkg_erro.mensagem_erro(:1) mensagem from dual",
    "BEGIN  VORNA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE VORNA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;",
    "SELECT /*PRG #4760*/ * FROM DUAL",
    "SELECT PERMITE_CLIENTE_DEV_ROMANEIO FROM VORNA_RH.FUNCIONARIO WHERE USERNAME = :USUARIO",
    "select 0 SELECIONADO, ID_ENTIDADE, CODIGO_ENTIDADE CODIGO_CLIENTE, nome RAZAO_SOCIAL, e_mail EMAIL "
    "from vorna_ven.entidade WHERE 1 = 2",
    "SELECT * FROM ( select n.sequencial_nota_entrada, n.numero_nota from vorna_mat.nota_entrada n ) X "
    "ORDER BY \"NUMERO_NOTA\" ASC /* ORDER ASC */",
    "select rpad(' ',2) conector, rpad(' ',30) campo, rpad(' ',15) operador, rpad(' ',40) valor1, rpad(' ',40) valor2 "
    "from dual where 1 = 0",
    "SELECT * FROM ( SELECT A.CODIGO, A.NOME FROM VORNA_MAT.MATERIAL A ) WHERE CODIGO = :pChaveUnica",
    "SELECT /*PRG #1754*/ TIPO_NATUREZA, NOME FROM VORNA_MAT.NATUREZA_OPERACAO WHERE CODIGO_NATUREZA_OPERACAO = "
    ":CODIGO_NATUREZA_OPERACAO",
    "select /*PRG #1754*/ c.validar_emissao_ordem_compra from vorna_mat.categoria_nota_entrada c where "
    "c.sequencial_categoria_entrada = :sequencial_categoria",
    "SELECT /*PRG #1754*/ OBSERVACAO FROM VORNA_MAT.OBSERVACAO_IMPOSTO WHERE SEQUENCIAL_NATUREZA_OPERACAO = "
    ":SEQUENCIAL_NATUREZA_OPERACAO AND CODIGO_TIPO_IMPOSTO = :CODIGO_TIPO_IMPOSTO AND NVL(CODIGO_EMPRESA,:CODIGO_EMPRESA) "
    "= :CODIGO_EMPRESA",
    "SELECT /*PRG #1754*/ SUM(VN.VALOR_PAGO) VALOR FROM VORNA_MAT.VENCIMENTOS_NOTA VN WHERE VN.SEQUENCIAL_NOTA_ENTRADA "
    "= :SEQUENCIAL_NOTA_ENTRADA",
    "select codigo_orgao_sefaz from vorna_mat.estado where uf = :puf",
    "select historico_manifesto.* from vorna_nfe.historico_manifesto where evento = 1 and chave_acesso = :chave",
    "select to_char(current_date, 'RRRR-MM-DD')||'T'||to_char(current_date, 'HH24:MI:SS') as data_hora_evento from dual",
    " SELECT vorna_mat.pkg_nota_entrada_ocorr_item.verifica_ocorrencia_pendente(:sequencial_nota_entrada) pendencias "
    "from dual ",
    "delete /*PRG# 4488*/ vorna_mat.tributacao_entrada where SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA "
    "and nvl(origem,'A') = 'A' ",
    "BEGIN vorna_mat.pkg_tributacao_entrada.gera_tributacao_item(:sequencial_nota);  COMMIT; END;",
    "SELECT CODIGO_TIPO_TRIBUTACAO FROM VORNA_FIS.SITUACAO_TRIBUTARIA_IPI WHERE CODIGO_SITUACAO_IPI = :CODIGO_SITUACAO_IPI",
    "SELECT /*PRG #1754*/ VORNA_MAT.SQ_TRIBUTACAO_ENTRADA.NEXTVAL SEQUENCIAL FROM DUAL ",
    "SELECT 1 FROM VORNA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA",
    "select * from vorna_mat.item_entrada where sequencial_nota_entrada = :sequencial_nota_entrada ",
    "SELECT /*PRG #1754*/ O.*, SUBSTR(nvl(CP.DESCRICAO,'x'),1,40) PRAZO_PAGAMENTO FROM VORNA_MAT.Ordem_Compra O "
    "LEFT JOIN VORNA_MAT.CONDICAO_PAGAMENTO CP ON CP.CODIGO = O.CODIGO_CONDICAO WHERE O.FORNECEDOR = :fornecedor",
    "SELECT /*PRG #1754*/ O.ID_BEM FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA O WHERE O.SEQUENCIAL_NOTA_ENTRADA = "
    ":SEQUENCIAL_NOTA_ENTRADA AND O.ID_BEM = :ID_BEM",
    "SELECT /*PRG #1754*/ VORNA_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA(:MATERIAL,:QUANTIDADE,:UNIDADE) "
    "QTDE FROM DUAL ",
    "SELECT /*PRG #1754*/ NVL(SUM(VALOR),0) TOTAL, SUM(nvl(QUANTIDADE_OS_MANUTENCAO,0)) QUANTIDADE_OS_MANUTENCAO FROM "
    "VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada and codigo_material "
    "= :codigo_material and codigo_almoxarifado = :codigo_almoxarifado",
    "SELECT razao_social \"Razão Social\", codigo_fornecedor \"Código\", cgc \"CGC\", nome_fantasia \"Fantasia\" FROM "
    "VORNA_MAT.Fornecedor",
    "select vorna_mat.pkg_nota_entrada.verificanotareferenciada(:sequencial_nota_entrada) referenciada from dual",
    "SELECT N.*, TO_CHAR(N.DATA_CRIACAO,'DD/MM/YYYY hh24:mi') CRIACAO, '(' || to_char(N.codigo_empresa,'09') || ') ' "
    "|| E.razao_social EMPRESA, TRUNC(SYSDATE) - N.PREVISAO_ENTREGA ATRASO, :data_entrada + nvl(N.dias,0) VENC FROM "
    "VORNA_MAT.NOTA_ENTRADA N INNER JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA WHERE "
    "N.SEQUENCIAL_NOTA_ENTRADA = NVL(:SEQUENCIAL_NOTA_ENTRADA, N.SEQUENCIAL_NOTA_ENTRADA) /*FILTRO*/ ORDER BY 1 FETCH "
    "FIRST 100 ROWS ONLY",
    "SELECT D.* FROM TABLE(VORNA_MAT.PKG_NOTA_ENTRADA.PPL_DIVERGENCIA_NOTA(:k)) D",
    "LOCK TABLE vorna_mat.nota_saida IN EXCLUSIVE MODE",
};
// Counts entries, not source lines or literals.
constexpr int statementCount = int(std::size(statements));
// Catches a lost comma, which would leave 49 entries. Adding or removing a statement means
// changing this number too, and it also changes the mix, so rates from before and after no longer
// compare.
static_assert(statementCount == 50);

// Both benchmarks call this before their timed loop, so the conversion to QString stays out of the
// figures.
std::vector<QString> Texts()
{
    std::vector<QString> texts;
    // The column aliases "Razão Social" and "Código" hold accented letters, which take two bytes
    // each in UTF-8; decoding byte by byte would turn each into two characters.
    for (const char* s : statements)
        texts.push_back(QString::fromUtf8(s));
    return texts;
}

// One iteration translates the whole list, not one statement. The call takes dialect and catalog
// directly, with no Translator object to carry results from one pass to the next.
void TranslateCold(benchmark::State& state)
{
    const BenchCatalog catalog;
    const auto texts = Texts();
    // Argument 0 selects SQLite and any other value PostgreSQL; the registration below passes 0
    // and 1.
    const Dialect dialect = state.range(0) == 0 ? Dialect::SQLite : Dialect::PostgreSQL;
    for (auto _ : state) {
        // DoNotOptimize makes the result count as used, so the compiler cannot drop the work being
        // measured.
        for (const QString& text : texts)
            benchmark::DoNotOptimize(TranslateUncached(dialect, catalog, text));
    }
    // Turns passes into statements: 1,000 iterations are reported as 50,000 items.
    state.SetItemsProcessed(state.iterations() * statementCount);
    // The run's name shows only /0 or /1, so the label tells which dialect it was.
    state.SetLabel(DialectName(dialect));
}
BENCHMARK(TranslateCold)->Arg(0)->Arg(1);

// Same texts and dialects as the cold run, but through one Translator that has already seen every
// text before timing starts.
void TranslateCached(benchmark::State& state)
{
    const BenchCatalog catalog;
    const auto texts = Texts();
    const Dialect dialect = state.range(0) == 0 ? Dialect::SQLite : Dialect::PostgreSQL;
    // Declared after the catalog, so it is destroyed first and the catalog outlives it.
    Translator translator(dialect, catalog);
    // The warm-up pass takes the first, full translation of each text outside the timed loop.
    // Without it, the first iteration would mix cold work into the cached figure. The library may
    // call this function several times to settle the iteration count, and each call starts with a
    // new translator and warms it again.
    for (const QString& text : texts)
        translator.Translate(text);
    for (auto _ : state) {
        for (const QString& text : texts)
            benchmark::DoNotOptimize(translator.Translate(text));
    }
    // The warm-up is not counted: 1,000 iterations report 50,000 items although Translate ran
    // 50,050 times. With the same factor as the cold run, the two rates can be divided directly.
    state.SetItemsProcessed(state.iterations() * statementCount);
    state.SetLabel(DialectName(dialect));
}
// The same arguments as the cold registration, so TranslateCold/0 pairs with TranslateCached/0,
// and /1 with /1.
BENCHMARK(TranslateCached)->Arg(0)->Arg(1);

} // namespace

// Defines main, so it must stay outside the unnamed namespace. The benchmarks inside that
// namespace are still found, because BENCHMARK registers them during static initialization, before
// main runs.
BENCHMARK_MAIN();
