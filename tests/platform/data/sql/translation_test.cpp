// Translation texts: what each backend receives for the house constructs,
// and what is refused.
#include "backend.h"

#include <gtest/gtest.h>

namespace ne::data::sql::test {
namespace {

std::string Sqlite(const QString& house, const TestCatalog& catalog = {})
{
    return TranslateUncached(Dialect::SQLite, catalog, house)->sql;
}

std::string Postgres(const QString& house, const TestCatalog& catalog = {})
{
    return TranslateUncached(Dialect::PostgreSQL, catalog, house)->sql;
}

TEST(ParamNames, FollowTheClassicParserRules)
{
    struct Case {
        const char* sql;
        std::vector<QString> names;
    };
    const Case cases[] = {
        {"select * from t where a = :A and b = :b and c = :a", {"A", "b"}},
        {"select ':x', \":y\" from t where a = :1 -- :z\n /* :w */ and b = :2", {"1", "2"}},
        {"select * from t where a = ::literal and b = :real", {"real"}},
        {"select 'it''s :no' from t where x = :sim_1$", {"sim_1$"}},
        {"begin :res := vorna.f(:p); end;", {"res", "p"}},
        {"select * from t where a = 'unterminated :x", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParamNames(QString::fromUtf8(c.sql)), c.names) << c.sql;
}

TEST(MaskSecrets, HidesEveryPasswordTheStatementSpellsOut)
{
    const std::pair<const char*, const char*> cases[] = {
        {"SET ROLE VORNA_USER IDENTIFIED BY segredo123", "SET ROLE VORNA_USER IDENTIFIED BY ***"},
        {"set role r identified by \"Se cret\"", "set role r identified by ***"},
        {"alter user x identified by 'segredo'", "alter user x identified by ***"},
        {"UPDATE VORNA.USUARIO_BANCO SET SENHA = 'segredo', BLOQUEADO = 0 WHERE USERNAME = 'ANA'",
         "UPDATE VORNA.USUARIO_BANCO SET SENHA = ***, BLOQUEADO = 0 WHERE USERNAME = 'ANA'"},
        {"begin vorna.pkg.login(usuario => 'ANA', password => 'segredo'); end;",
         "begin vorna.pkg.login(usuario => 'ANA', password => ***); end;"},
        {"INSERT INTO VORNA.VORNA_SESSION (NAME, C_VALUE) VALUES ('*BDE*PASSWORD', 'segredo')",
         "INSERT INTO VORNA.VORNA_SESSION (NAME, C_VALUE) VALUES ('*BDE*PASSWORD', ***)"},
        {"insert into t (usuario, \"SENHA\", n) values ('ANA', 'segredo', 1234)",
         "insert into t (usuario, \"SENHA\", n) values ('ANA', ***, 1234)"},
        {"insert into t (usuario, pwd) values (upper('ana'), nvl(:p, 'segredo'))",
         "insert into t (usuario, pwd) values (upper('ana'), nvl(:p, ***))"},
        {"select 'host=db password=''se gredo'' dbname=x' from dual",
         "select 'password=*** dbname=x host=db' from dual"},
        {"select 'postgresql://ana:segredo@db/x' from dual", "select 'user=ana password=*** dbname=x host=db' from dual"},
        // An unterminated literal still hides what follows the name.
        {"update t set senha = 'segredo", "update t set senha = ***"},
        // Nothing secret: the text as it was.
        {"select 'Digite a senha' from dual where usuario = 'ANA'", nullptr},
        {"select senha_hash from vorna.usuario_banco where username = :u", nullptr},
    };
    for (const auto& [sql, masked] : cases) {
        const QString text = QString::fromUtf8(sql);
        EXPECT_EQ(MaskSecrets(text), masked ? QString::fromUtf8(masked) : text) << sql;
    }
}

TEST(Translation, NamesSchemasAndPlaceholders)
{
    const QString house = "SELECT N.SEQUENCIAL_NOTA_ENTRADA, n.codigo_empresa \"Empresa\" FROM vorna_mat.nota_entrada N "
                          "WHERE N.CODIGO_EMPRESA = :empresa AND N.SITUACAO <> :Situacao AND N.X = :EMPRESA";
    EXPECT_EQ(Sqlite(house),
              "SELECT \"N\".\"SEQUENCIAL_NOTA_ENTRADA\" AS \"SEQUENCIAL_NOTA_ENTRADA\", \"N\".\"CODIGO_EMPRESA\" AS "
              "\"Empresa\" FROM \"VORNA_MAT__NOTA_ENTRADA\" AS \"N\" WHERE \"N\".\"CODIGO_EMPRESA\" = ?1 AND "
              "\"N\".\"SITUACAO\" <> ?2 AND \"N\".\"X\" = ?1");
    EXPECT_EQ(Postgres(house),
              "SELECT \"N\".\"SEQUENCIAL_NOTA_ENTRADA\" AS \"SEQUENCIAL_NOTA_ENTRADA\", \"N\".\"CODIGO_EMPRESA\" AS "
              "\"Empresa\" FROM \"VORNA_MAT\".\"NOTA_ENTRADA\" AS \"N\" WHERE \"N\".\"CODIGO_EMPRESA\" = $1 AND "
              "\"N\".\"SITUACAO\" <> $2 AND \"N\".\"X\" = $1");
    const auto st = TranslateUncached(Dialect::SQLite, TestCatalog{}, house);
    ASSERT_EQ(st->placeholders.size(), 2u);
    EXPECT_EQ(st->placeholders[0].name, QStringLiteral("empresa"));
    EXPECT_EQ(st->placeholders[1].name, QStringLiteral("Situacao"));
}

TEST(Translation, OracleFunctionsAndOperators)
{
    struct Case {
        const char* house;
        const char* sqlite;
        const char* postgres;
    };
    const Case cases[] = {
        {"select nvl(a, 0) x from t", "SELECT coalesce(\"A\", 0) AS \"X\" FROM \"T\"",
         "SELECT coalesce(\"A\", 0) AS \"X\" FROM \"T\""},
        {"select decode(a, null, 1, 'x', 2, 3) x from t",
         "SELECT CASE WHEN \"A\" IS NULL THEN 1 WHEN \"A\" IS 'x' THEN 2 ELSE 3 END AS \"X\" FROM \"T\"",
         "SELECT CASE WHEN \"A\" IS NULL THEN 1 WHEN \"A\" IS NOT DISTINCT FROM 'x' THEN 2 ELSE 3 END AS \"X\" FROM \"T\""},
        {"select a / b x from t", "SELECT 1.0 * \"A\" / \"B\" AS \"X\" FROM \"T\"",
         "SELECT \"A\"::numeric / \"B\" AS \"X\" FROM \"T\""},
        {"select 'a' || b || 1 x from t", "SELECT ne_concat('a', \"B\", 1) AS \"X\" FROM \"T\"",
         "SELECT ne_ora.concat('a', ne_ora.to_char(\"B\"), ne_ora.to_char(1)) AS \"X\" FROM \"T\""},
        {"update t set a = '' where b = ''", "UPDATE \"T\" SET \"A\" = NULL WHERE \"B\" = NULL",
         "UPDATE \"T\" SET \"A\" = NULL WHERE \"B\" = NULL"},
        {"delete /*PRG# 4488*/ vorna_mat.tributacao_entrada where x = 1",
         "DELETE FROM \"VORNA_MAT__TRIBUTACAO_ENTRADA\" AS \"TRIBUTACAO_ENTRADA\" WHERE \"X\" = 1",
         "DELETE FROM \"VORNA_MAT\".\"TRIBUTACAO_ENTRADA\" WHERE \"X\" = 1"},
        {"select a from t order by a desc fetch first 5 rows only",
         "SELECT \"A\" AS \"A\" FROM \"T\" ORDER BY \"A\" DESC NULLS FIRST LIMIT 5",
         "SELECT \"A\" AS \"A\" FROM \"T\" ORDER BY \"A\" DESC LIMIT 5"},
        {"select vorna_mat.sq_nota_entrada.nextval sequencial from dual",
         "SELECT ne_nextval('VORNA_MAT.SQ_NOTA_ENTRADA') AS \"SEQUENCIAL\" FROM \"DUAL\"",
         "SELECT nextval('\"VORNA_MAT\".\"SQ_NOTA_ENTRADA\"') AS \"SEQUENCIAL\" FROM ne_ora.\"DUAL\""},
        {"select rowid, x.rowid from t x", "SELECT rowid AS \"ROWID\", \"X\".rowid AS \"ROWID\" FROM \"T\" AS \"X\"",
         "SELECT ctid::text AS \"ROWID\", \"X\".ctid::text AS \"ROWID\" FROM \"T\" AS \"X\""},
        {"select a from t minus select a from u", "SELECT \"A\" AS \"A\" FROM \"T\" EXCEPT SELECT \"A\" AS \"A\" FROM \"U\"",
         "SELECT \"A\" AS \"A\" FROM \"T\" EXCEPT SELECT \"A\" AS \"A\" FROM \"U\""},
        {"select * from (select a from t) where a like 'x!%%' escape '!'",
         "SELECT * FROM (SELECT \"A\" AS \"A\" FROM \"T\") AS \"NE_Q1\" WHERE \"A\" LIKE 'x!%%' ESCAPE '!'",
         "SELECT * FROM (SELECT \"A\" AS \"A\" FROM \"T\") AS \"NE_Q1\" WHERE \"A\" LIKE 'x!%%' ESCAPE '!'"},
        {"select -(a + b) * c - d x from t", "SELECT -(\"A\" + \"B\") * \"C\" - \"D\" AS \"X\" FROM \"T\"",
         "SELECT -(\"A\" + \"B\") * \"C\" - \"D\" AS \"X\" FROM \"T\""},
        {"select a - (b - c) x from t", "SELECT \"A\" - (\"B\" - \"C\") AS \"X\" FROM \"T\"",
         "SELECT \"A\" - (\"B\" - \"C\") AS \"X\" FROM \"T\""},
        // Two minus signs never touch: "--" would start a comment.
        {"select -(-a) x from t where b = 1", "SELECT - -\"A\" AS \"X\" FROM \"T\" WHERE \"B\" = 1",
         "SELECT - -\"A\" AS \"X\" FROM \"T\" WHERE \"B\" = 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sqlite(QString::fromUtf8(c.house)), c.sqlite) << c.house;
        EXPECT_EQ(Postgres(QString::fromUtf8(c.house)), c.postgres) << c.house;
    }
}

TEST(Translation, StringLiteralsAndCommentsSurviveUntouched)
{
    const QString house = "select 'a -- b /* c */ :d || ''e''' texto /* :f */ from dual -- :g";
    EXPECT_EQ(Sqlite(house), "SELECT 'a -- b /* c */ :d || ''e''' AS \"TEXTO\" FROM \"DUAL\"");
    EXPECT_TRUE(TranslateUncached(Dialect::SQLite, TestCatalog{}, house)->placeholders.empty());
}

TEST(Translation, RefusesWhatItCannotKeepFaithful)
{
    struct Case {
        const char* house;
        const char* construct;
    };
    const Case cases[] = {
        {"select * from a, b where a.x = b.x(+)", "(+)"},
        {"select * from t where rownum = 1", "ROWNUM"},
        {"select * from t connect by prior a = b", "CONNECT BY"},
        {"select * from t start with a = 1 connect by prior a = b", "CONNECT BY"},
        {"merge into t using u on (t.a = u.a) when matched then update set b = 1", "MERGE"},
        {"select nao_existe(1) from dual", "função desconhecida NAO_EXISTE"},
        {"select vorna.pkg_x.fn(:a) from dual", "função desconhecida VORNA.PKG_X.FN"},
        {"declare x number; begin null; end;", "DECLARE"},
        {"begin if :a = 1 then null; end if; end;", "IF em bloco"},
        {"select a into :b from t", "SELECT ... INTO"},
        {"select * from t@link", "database link"},
        {"select 'x from dual", "literal de texto não terminado"},
        {"select a from", "sintaxe"},
    };
    for (const Case& c : cases) {
        try {
            Sqlite(QString::fromUtf8(c.house));
            ADD_FAILURE() << "accepted: " << c.house;
        } catch (const SqlTranslationError& e) {
            EXPECT_TRUE(e.construct().contains(QString::fromUtf8(c.construct))) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.house))) << e.what();
        }
    }
}

TEST(Translation, ErrorsNeverShowTheRolePassword)
{
    try {
        Sqlite(u"SET ROLE VORNA_USER IDENTIFIED BY segredo123, OUTRO"_qs);
        FAIL();
    } catch (const SqlTranslationError& e) {
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(u"segredo123"));
        EXPECT_FALSE(e.statement().contains(u"segredo123"));
    }
}

TEST(Translation, StatementKinds)
{
    const TestCatalog catalog;
    const auto role = TranslateUncached(Dialect::PostgreSQL, catalog, u"SET ROLE VORNA_USER IDENTIFIED BY :senha");
    EXPECT_EQ(role->kind, StatementKind::SetRole);
    EXPECT_EQ(role->role, QStringLiteral("VORNA_USER"));
    EXPECT_EQ(role->rolePassword.kind, CallArg::Kind::Param);
    EXPECT_EQ(role->rolePassword.param, QStringLiteral("senha"));
    EXPECT_TRUE(role->sql.empty());

    const QString lock = "LOCK TABLE vorna_mat.nota_saida, vorna_mat.nota_entrada IN EXCLUSIVE MODE";
    EXPECT_EQ(TranslateUncached(Dialect::SQLite, catalog, lock)->kind, StatementKind::LockTable);
    EXPECT_EQ(Sqlite(lock), "");
    EXPECT_EQ(Postgres(lock),
              "LOCK TABLE \"VORNA_MAT\".\"NOTA_SAIDA\", \"VORNA_MAT\".\"NOTA_ENTRADA\" IN EXCLUSIVE MODE");
    // A bounded wait: the server's lock timeout for this lock only; WAIT 0 waits not at all.
    const QString espera = "LOCK TABLE vorna_mat.nota_entrada IN SHARE ROW EXCLUSIVE MODE WAIT 10";
    EXPECT_EQ(Sqlite(espera), "");
    EXPECT_EQ(Postgres(espera),
              "DO $$DECLARE antes text := current_setting('lock_timeout'); BEGIN PERFORM set_config('lock_timeout', "
              "'10s', true); LOCK TABLE \"VORNA_MAT\".\"NOTA_ENTRADA\" IN SHARE ROW EXCLUSIVE MODE; PERFORM "
              "set_config('lock_timeout', antes, true); END$$");
    EXPECT_EQ(Postgres("LOCK TABLE vorna_mat.nota_entrada IN EXCLUSIVE MODE WAIT 0"),
              "LOCK TABLE \"VORNA_MAT\".\"NOTA_ENTRADA\" IN EXCLUSIVE MODE NOWAIT");
    for (const char* errado : {"LOCK TABLE vorna_mat.nota_entrada IN EXCLUSIVE MODE WAIT 1.5",
                               "LOCK TABLE vorna_mat.nota_entrada IN EXCLUSIVE MODE WAIT :segundos"})
        EXPECT_THROW(TranslateUncached(Dialect::PostgreSQL, catalog, QString::fromLatin1(errado)), SqlTranslationError)
            << errado;

    const auto commit = TranslateUncached(Dialect::SQLite, catalog, u"commit");
    EXPECT_EQ(commit->kind, StatementKind::Transaction);
    EXPECT_EQ(commit->transaction, Statement::TransactionOp::Commit);
}

TEST(Translation, AnonymousBlocksBecomeRegistrySteps)
{
    TestCatalog catalog;
    catalog.AddClient("VORNA.PKG_VORNA.GET_EMPRESA", ValueType::Number, [](const auto&) { return 1.0; });
    const QString block = "BEGIN\n VORNA.PKG_RPL.ENABLE_REPLICATION_MODE;\n"
                          " vorna_mat.pkg_tributacao_entrada.gera_tributacao_item(:sequencial_nota, -1, 'x', NULL, "
                          "vorna.pkg_vorna.get_empresa, p_data => sysdate);\n"
                          " :res := vorna.pkg_erro.mensagem_erro(:msg);\n"
                          " DELETE VORNA_FIS.INCONSISTENCIA_CONTABILIZACAO WHERE CHAVE = :chave;\n"
                          " COMMIT;\n"
                          "EXCEPTION WHEN others THEN null;\nEND;";
    const auto st = TranslateUncached(Dialect::PostgreSQL, catalog, block);
    ASSERT_EQ(st->kind, StatementKind::Block);
    EXPECT_TRUE(st->ignoreErrors);
    ASSERT_EQ(st->steps.size(), 5u);
    EXPECT_EQ(st->steps[0].kind, BlockStep::Kind::Call);
    EXPECT_EQ(st->steps[0].name, QStringLiteral("VORNA.PKG_RPL.ENABLE_REPLICATION_MODE"));
    EXPECT_TRUE(st->steps[0].args.empty());

    const BlockStep& call = st->steps[1];
    EXPECT_EQ(call.name, QStringLiteral("VORNA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_ITEM"));
    ASSERT_EQ(call.args.size(), 6u);
    EXPECT_EQ(call.args[0].param, QStringLiteral("sequencial_nota"));
    EXPECT_EQ(call.args[1].literal, QVariant(qlonglong(-1)));
    EXPECT_EQ(call.args[2].literal, QVariant(QStringLiteral("x")));
    EXPECT_TRUE(call.args[3].literal.isNull());
    ASSERT_EQ(call.args[4].kind, CallArg::Kind::ClientCall);
    EXPECT_EQ(st->clientCalls[call.args[4].clientCall].function, QStringLiteral("VORNA.PKG_VORNA.GET_EMPRESA"));
    EXPECT_EQ(call.args[5].argName, QStringLiteral("P_DATA"));
    EXPECT_EQ(st->clientCalls[call.args[5].clientCall].function, QStringLiteral("SYSDATE"));

    EXPECT_EQ(st->steps[2].kind, BlockStep::Kind::Assign);
    EXPECT_EQ(st->steps[2].target, QStringLiteral("res"));
    EXPECT_EQ(st->steps[2].name, QStringLiteral("VORNA.PKG_ERRO.MENSAGEM_ERRO"));

    ASSERT_EQ(st->steps[3].kind, BlockStep::Kind::Statement);
    EXPECT_EQ(st->steps[3].statement->sql,
              "DELETE FROM \"VORNA_FIS\".\"INCONSISTENCIA_CONTABILIZACAO\" WHERE \"CHAVE\" = $1");
    EXPECT_EQ(st->steps[3].statement->placeholders[0].name, QStringLiteral("chave"));
    EXPECT_EQ(st->steps[4].kind, BlockStep::Kind::Commit);
}

TEST(Translation, PackageFunctionsResolveThroughTheCatalog)
{
    TestCatalog catalog;
    catalog.AddClient("VORNA.PKG_VORNA.GET_EMPRESA", ValueType::Number, [](const auto&) { return 1.0; });
    catalog.AddClient("VORNA.PKG_ERRO.MENSAGEM_ERRO", ValueType::Text, [](const auto&) { return QString(); });
    catalog.AddMacro("VORNA_MAT.CUSTO_MEDIO", "(SELECT NVL(MAX(C.CUSTO), 0) FROM VORNA_MAT.CUSTO C "
                                              "WHERE C.MATERIAL = $1 AND C.DATA <= $2)");
    catalog.AddTable("VORNA_MAT.PKG_NOTA_ENTRADA.PPL_DIVERGENCIA_NOTA");

    const auto select = TranslateUncached(
        Dialect::PostgreSQL, catalog,
        u"select vorna.pkg_erro.mensagem_erro(:1) mensagem from dual where vorna.pkg_vorna.get_empresa = :1");
    EXPECT_EQ(select->sql, "SELECT $1::text AS \"MENSAGEM\" FROM ne_ora.\"DUAL\" WHERE $2::numeric = $3");
    ASSERT_EQ(select->placeholders.size(), 3u);
    EXPECT_EQ(select->placeholders[0].source, Placeholder::Source::ClientValue);
    EXPECT_EQ(select->clientCalls[select->placeholders[0].clientCall].args[0].param, QStringLiteral("1"));
    EXPECT_EQ(select->placeholders[2].name, QStringLiteral("1"));

    EXPECT_EQ(Sqlite(u"select i.material, vorna_mat.custo_medio(i.material, sysdate) custo from vorna_mat.item i"_qs,
                     catalog),
              "SELECT \"I\".\"MATERIAL\" AS \"MATERIAL\", ((SELECT coalesce(max(\"C\".\"CUSTO\"), 0) AS "
              "\"NVL(MAX(C.CUSTO),0)\" FROM \"VORNA_MAT__CUSTO\" AS \"C\" WHERE \"C\".\"MATERIAL\" = \"I\".\"MATERIAL\" "
              "AND \"C\".\"DATA\" <= ?1)) AS \"CUSTO\" FROM \"VORNA_MAT__ITEM\" AS \"I\"");

    const auto table = TranslateUncached(
        Dialect::SQLite, catalog, u"SELECT * FROM TABLE(vorna_mat.pkg_nota_entrada.ppl_divergencia_nota(:k)) d");
    ASSERT_EQ(table->tableCalls.size(), 1u);
    EXPECT_EQ(table->tableCalls[0].function, QStringLiteral("VORNA_MAT.PKG_NOTA_ENTRADA.PPL_DIVERGENCIA_NOTA"));
    EXPECT_EQ(table->tableCalls[0].args[0].param, QStringLiteral("k"));
    EXPECT_EQ(table->sql, "SELECT * FROM \"NE_TF_PPL_DIVERGENCIA_NOTA_1\" AS \"D\"");

    try {
        Sqlite(u"select vorna.pkg_erro.mensagem_erro(t.a) from t"_qs, catalog);
        FAIL();
    } catch (const SqlTranslationError& e) {
        EXPECT_TRUE(e.construct().contains(u"t.a")) << e.what();
    }
}

TEST(Translation, ColumnHintsNameAndTypeTheColumns)
{
    const auto st = TranslateUncached(
        Dialect::SQLite, TestCatalog{},
        u"select sysdate \"Data\", trunc(n.data_entrada) dia, n.data_entrada + 30 venc, n.*, to_char(1) t, "
        "nvl(n.valor, 0), sysdate - n.data_entrada atraso from vorna_mat.nota_entrada n");
    ASSERT_EQ(st->columns.size(), 7u);
    EXPECT_EQ(st->columns[0].name, QStringLiteral("Data"));
    EXPECT_TRUE(st->columns[0].quoted);
    EXPECT_EQ(st->columns[0].type, ValueType::Date);
    EXPECT_EQ(st->columns[1].name, QStringLiteral("DIA"));
    EXPECT_EQ(st->columns[1].sourceTable, QStringLiteral("VORNA_MAT__NOTA_ENTRADA"));
    EXPECT_EQ(st->columns[1].sourceColumn, QStringLiteral("DATA_ENTRADA"));
    EXPECT_EQ(st->columns[2].sourceColumn, QStringLiteral("DATA_ENTRADA"));
    EXPECT_TRUE(st->columns[3].star);
    EXPECT_EQ(st->columns[4].type, ValueType::Text);
    EXPECT_EQ(st->columns[5].name, QStringLiteral("NVL(N.VALOR,0)"));
    EXPECT_EQ(st->columns[6].type, ValueType::Number);
}

TEST(Translator, CachesByText)
{
    TestCatalog catalog;
    Translator translator(Dialect::SQLite, catalog);
    const auto a = translator.Translate(u"select 1 x from dual");
    const auto b = translator.Translate(u"select 1 x from dual");
    const auto c = translator.Translate(u"select 1 x from  dual");
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), c.get());
    EXPECT_EQ(translator.CacheSize(), 2u);
}

} // namespace
} // namespace ne::data::sql::test
