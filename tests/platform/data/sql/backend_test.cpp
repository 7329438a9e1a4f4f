// Translated statements run for real on the backend of the test run: the
// results must be the ones the shared Oracle database gives.
#include "backend.h"

#include <gtest/gtest.h>

namespace ne::data::sql::test {
namespace {

// Runs Oracle-style statements through the translator and on a real backend, then compares each
// result with the value Oracle would give. The fixture opens a backend and fills two small tables
// before each test, so the expected numbers in the tests can be traced back to those rows.
// Statements go through the shared db pointer, either for their effect or for a single value or a
// set of rows. Numbers come back as double, dates as QDateTime and NULL as an invalid QVariant,
// and the expectations are written in those types.
class OnBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = Backend::Open();
        // Later tests lean on the defaults and the check here: a row inserted without valor and
        // situacao gets 0 and 'A', and a situacao outside A, F and C must make the statement fail.
        db->Exec("CREATE TABLE vorna_mat.nota_entrada (sequencial_nota_entrada NUMBER(15) PRIMARY KEY, "
                 "codigo_empresa NUMBER(5) NOT NULL, numero VARCHAR2(20), data_entrada DATE, "
                 "valor NUMBER(15,2) DEFAULT 0, situacao CHAR(1) DEFAULT 'A', "
                 "CONSTRAINT ck_situacao CHECK (situacao IN ('A', 'F', 'C')))");
        // The foreign key fixes the order of the setup: a note has to be inserted before its
        // items.
        db->Exec("CREATE TABLE vorna_mat.item_entrada (sequencial_nota_entrada NUMBER(15) REFERENCES "
                 "vorna_mat.nota_entrada (sequencial_nota_entrada), item INTEGER, valor NUMBER(15,2))");
        // Note 1 is dated with slashes under a mask with dashes, which must still be read. Note 2
        // has a number made of both LIKE wildcards and a date with a time of day. Note 3 names
        // only its key and company, so numero and data_entrada are NULL, and it is the one note of
        // company 2.
        const char* const notas[] = {
            "insert into vorna_mat.nota_entrada values (1, 1, '100', to_date('05/03/2024', 'DD-MM-YYYY'), 1234.5, 'A')",
            "insert into vorna_mat.nota_entrada values (2, 1, '_7%', to_date('01/02/2024 13:45', 'DD/MM/YYYY hh24:mi'), 10, 'F')",
            "insert into vorna_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa) values (3, 2)",
        };
        for (const char* sql : notas)
            db->Exec(QString::fromUtf8(sql));
        // The items add up to 150.25 for note 1 and 10 for note 2, 160.25 in all; note 3 has none,
        // which the outer join and the EXISTS tests rely on.
        db->Exec("insert into vorna_mat.item_entrada values (1, 1, 100)");
        db->Exec("insert into vorna_mat.item_entrada values (1, 2, 50.25)");
        db->Exec("insert into vorna_mat.item_entrada values (2, 1, 10)");
    }

    // Decoding as UTF-8 matters because some statements carry accented text, such as upper('ção')
    // and the alias "Número".
    QVariant Scalar(const char* sql, const Params& params = {}) { return db->Scalar(QString::fromUtf8(sql), params); }

    static QDateTime At(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
    {
        return QDateTime(QDate(y, m, d), QTime(h, mi, s));
    }

    // Its clock stands at 2024-03-05 14:30:15 unless a test changes it, so results built on
    // SYSDATE are constant.
    std::unique_ptr<Backend> db;
};

TEST_F(OnBackend, NullsAsOracleTreatsThem)
{
    EXPECT_EQ(Scalar("select nvl(numero, 'sem') from vorna_mat.nota_entrada where sequencial_nota_entrada = 3"),
              QVariant("sem"));
    EXPECT_EQ(Scalar("select nvl2(numero, 'tem', 'sem') from vorna_mat.nota_entrada where sequencial_nota_entrada = 1"),
              QVariant("tem"));
    // DECODE takes two NULLs as equal, unlike the = operator, so the first pair already matches
    // for note 3.
    EXPECT_EQ(Scalar("select decode(numero, null, 'nulo', '100', 'cem', 'outro') from vorna_mat.nota_entrada "
                     "where sequencial_nota_entrada = 3"),
              QVariant("nulo"));
    // An empty string is NULL in Oracle, and a comparison with NULL is not true for any row, hence
    // a count of zero.
    EXPECT_EQ(Scalar("select count(*) from vorna_mat.nota_entrada where numero = ''"), QVariant(0.0));
    // NULL operands of || count as empty text instead of making the whole result NULL. With numero
    // NULL this leaves 'Nota: ', ' - ' and '3', which gives the two blanks in a row.
    EXPECT_EQ(Scalar("select 'Nota: ' || numero || ' - ' || null || sequencial_nota_entrada from vorna_mat.nota_entrada "
                     "where sequencial_nota_entrada = 3"),
              QVariant("Nota:  - 3"));
    // When every operand is NULL or empty, the result is NULL and not an empty text.
    EXPECT_FALSE(Scalar("select null || '' x from dual").isValid());
    // Implicit conversion of a number to text uses a decimal comma and no trailing zeros: 1234.5
    // becomes 1234,5.
    EXPECT_EQ(Scalar("select 'v=' || valor from vorna_mat.nota_entrada where sequencial_nota_entrada = 1"),
              QVariant("v=1234,5"));
    db->Exec("update vorna_mat.nota_entrada set numero = '' where sequencial_nota_entrada = 1");
    // The '' just written must be stored as NULL, so note 1 now counts together with note 3.
    EXPECT_EQ(Scalar("select count(*) from vorna_mat.nota_entrada where numero is null"), QVariant(2.0));
}

TEST_F(OnBackend, DateArithmetic)
{
    const Params dates{{"D", At(2024, 3, 5, 18, 0)}, {"DIAS", 30.0}};
    // Adding a number to a date adds days and keeps the time: 26 days reach 31 March and 4 more
    // reach 4 April.
    EXPECT_EQ(Scalar("select :d + :dias from dual", dates), QVariant(At(2024, 4, 4, 18, 0)));
    EXPECT_EQ(Scalar("select :d - 1.5 from dual", dates), QVariant(At(2024, 3, 4, 6, 0)));
    // Subtracting two dates gives a number of days with its fraction; 18:00 against midnight of
    // the same day is 18/24 = 0.75.
    EXPECT_EQ(Scalar("select :d - data_entrada from vorna_mat.nota_entrada where sequencial_nota_entrada = 1", dates),
              QVariant(0.75));
    EXPECT_EQ(Scalar("select trunc(data_entrada) from vorna_mat.nota_entrada where sequencial_nota_entrada = 2"),
              QVariant(At(2024, 2, 1)));
    // TRUNC takes the 14:30:15 off the clock, and note 1 is dated midnight of the same day, so the
    // difference is exactly zero.
    EXPECT_EQ(Scalar("select trunc(sysdate) - data_entrada atraso from vorna_mat.nota_entrada "
                     "where sequencial_nota_entrada = 1"),
              QVariant(0.0));
    EXPECT_EQ(Scalar("select trunc(:d, 'MM') from dual", dates), QVariant(At(2024, 3, 1)));
    // A day missing from the target month falls back to its last day, here 29 February because
    // 2024 is a leap year.
    EXPECT_EQ(Scalar("select add_months(to_date('31/01/2024', 'DD/MM/YYYY'), 1) from dual"), QVariant(At(2024, 2, 29)));
    // LAST_DAY moves only the day; the 18:00 of the argument stays.
    EXPECT_EQ(Scalar("select last_day(:d) from dual", dates), QVariant(At(2024, 3, 31, 18, 0)));
    // Both bounds are midnight of 1 February, so note 2, entered at 13:45, matches only because
    // TRUNC drops its time. The NULL date of note 3 does not match.
    EXPECT_EQ(Scalar("select count(*) from vorna_mat.nota_entrada where trunc(data_entrada) between :a and :b",
                     {{"A", At(2024, 2, 1)}, {"B", At(2024, 2, 1)}}),
              QVariant(1.0));
    EXPECT_EQ(Scalar("SELECT SYSDATE \"Data\" FROM DUAL"), QVariant(db->now));
}

TEST_F(OnBackend, ConversionsWithTheMasksInUse)
{
    EXPECT_EQ(Scalar("select to_char(data_entrada, 'DD/MM/YYYY hh24:mi') from vorna_mat.nota_entrada "
                     "where sequencial_nota_entrada = 2"),
              QVariant("01/02/2024 13:45"));
    // CURRENT_DATE must read the same fixed clock as SYSDATE and carry a time of day, which a
    // plain SQL date would lack.
    EXPECT_EQ(Scalar("select to_char(current_date, 'RRRR-MM-DD') || 'T' || to_char(current_date, 'HH24:MI:SS') "
                     "as data_hora_evento from dual"),
              QVariant("2024-03-05T14:30:15"));
    // TO_CHAR with a numeric mask keeps one leading place for the sign, so 1 under '09' gives a
    // blank and then 01.
    EXPECT_EQ(Scalar("select '(' || to_char(codigo_empresa, '09') || ') ' || numero from vorna_mat.nota_entrada "
                     "where sequencial_nota_entrada = 1"),
              QVariant("( 01) 100"));
    // The result is as wide as the mask: 14 digits, 3 group marks, the decimal mark and the sign
    // place make 19 characters. The 12 characters of 1.234.500,00 are therefore preceded by 7
    // blanks.
    EXPECT_EQ(Scalar("select to_char(valor * 1000, '999G999G999G999D99') from vorna_mat.nota_entrada "
                     "where sequencial_nota_entrada = 1"),
              QVariant("       1.234.500,00"));
    // Without a mask the dot is read as the group mark and the comma as the decimal mark, giving
    // 1234.5 before the addition.
    EXPECT_EQ(Scalar("select to_number('1.234,5') + 1 from dual"), QVariant(1235.5));
    // Oracle writes no zero before the decimal mark when the integer part is zero.
    EXPECT_EQ(Scalar("select to_char(0.5) from dual"), QVariant(",5"));
    EXPECT_EQ(Scalar("select decode(to_char(codigo_empresa), null, 'c', 'f') from vorna_mat.nota_entrada "
                     "where sequencial_nota_entrada = 1"),
              QVariant("f"));
}

TEST_F(OnBackend, NumbersAndText)
{
    // Both operands are integers, and a native integer division on either backend would give 0.
    EXPECT_EQ(Scalar("select 1 / 4 from dual"), QVariant(0.25));
    // The terms are 2.68, -1, 7 and -1. ROUND must work on the decimal value, since the nearest
    // double to 2.675 lies slightly below it; TRUNC goes toward zero; MOD by zero returns the
    // dividend; and MOD takes the sign of the dividend.
    EXPECT_EQ(Scalar("select round(2.675, 2) + trunc(-1.99) + mod(7, 0) + mod(-7, 3) from dual"),
              QVariant(2.68 - 1 + 7 - 1));
    // One NULL argument makes the whole result NULL, whereas PostgreSQL's own GREATEST skips
    // NULLs.
    EXPECT_FALSE(Scalar("select greatest(1, null, 3) from dual").isValid());
    EXPECT_EQ(Scalar("select least(4, 2, 3) from dual"), QVariant(2.0));
    // Position 0 counts as 1 and gives AB, a negative position counts from the end and gives EF,
    // and the second B of ABCABC stands at 5.
    EXPECT_EQ(Scalar("select substr('ABCDEF', 0, 2) || substr('ABCDEF', -2) || instr('ABCABC', 'B', 1, 2) from dual"),
              QVariant("ABEF5"));
    EXPECT_EQ(Scalar("select lpad(codigo_empresa, 4, '0') || rpad('x', 3, '.') from vorna_mat.nota_entrada "
                     "where sequencial_nota_entrada = 1"),
              QVariant("0001x.."));
    // The accented letters need upper-casing beyond ASCII, which SQLite's built-in function does
    // not do by default.
    EXPECT_EQ(Scalar("select '[' || rtrim(ltrim('  a b  ')) || ']' || upper('ção') from dual"), QVariant("[a b]ÇÃO"));
    // Trimming away every character leaves an empty text, which is again NULL.
    EXPECT_FALSE(Scalar("select trim('   ') from dual").isValid());
}

TEST_F(OnBackend, QueriesTheModuleWrites)
{
    // left join, group by/having, window sum, exists, union all, fetch first
    const auto rows = db->Run(
        "SELECT /*PRG #1754*/ N.SEQUENCIAL_NOTA_ENTRADA, COUNT(I.ITEM) ITENS, "
        "SUM(NVL(SUM(I.VALOR), 0)) OVER (PARTITION BY N.CODIGO_EMPRESA ORDER BY N.SEQUENCIAL_NOTA_ENTRADA) ACUMULADO "
        "FROM VORNA_MAT.NOTA_ENTRADA N LEFT OUTER JOIN VORNA_MAT.ITEM_ENTRADA I "
        "ON I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA "
        "GROUP BY N.SEQUENCIAL_NOTA_ENTRADA, N.CODIGO_EMPRESA HAVING COUNT(*) >= 1 "
        "ORDER BY N.SEQUENCIAL_NOTA_ENTRADA");
    ASSERT_EQ(rows.size(), 3u);
    // Note 1 has two items, and the window sum starts with 100 + 50.25.
    EXPECT_EQ(rows[0], (Row{1.0, 2.0, 150.25}));
    // Note 2 shares company 1, so its 10 is added to the running 150.25.
    EXPECT_EQ(rows[1], (Row{2.0, 1.0, 160.25}));
    // Company 2 opens a new partition. The outer join keeps the note with a NULL item, which
    // COUNT(*) counts for the HAVING but COUNT(I.ITEM) does not.
    EXPECT_EQ(rows[2], (Row{3.0, 0.0, 0.0}));

    EXPECT_EQ(Scalar("select count(*) from vorna_mat.nota_entrada n where exists (select 1 from "
                     "vorna_mat.item_entrada i where i.sequencial_nota_entrada = n.sequencial_nota_entrada) "
                     "and n.sequencial_nota_entrada in (select sequencial_nota_entrada from vorna_mat.item_entrada)"),
              QVariant(2.0));
    // The union adds key 9 to notes 1 to 3, so the two highest keys are 9 and 3; the second row
    // also shows that a NULL numero comes through as an invalid QVariant.
    const auto sorted = db->Run("SELECT * FROM ( select sequencial_nota_entrada, numero \"Número\" from "
                                "vorna_mat.nota_entrada union all select 9, 'x' from vorna.dual ) X "
                                "ORDER BY \"SEQUENCIAL_NOTA_ENTRADA\" DESC FETCH FIRST 2 ROWS ONLY");
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0], (Row{9.0, QVariant("x")}));
    EXPECT_EQ(sorted[1], (Row{3.0, QVariant()}));
    // The escape character turns _ and the first % into plain characters and leaves the last % as
    // a wildcard, so only '_7%' fits.
    EXPECT_EQ(Scalar("select numero from vorna_mat.nota_entrada where numero like '!_7!%' escape '!'"), QVariant("_7%"));
    EXPECT_EQ(Scalar("select count(*) from vorna_mat.nota_entrada where numero like 'X%'"), QVariant(0.0));
    EXPECT_TRUE(db->Run("select rpad(' ', 2) conector, rpad(' ', 30) campo from dual where 1 = 0").empty());
    // Only the presence of a value is checked, not its form.
    EXPECT_TRUE(Scalar("select rowid from vorna_mat.nota_entrada where sequencial_nota_entrada = 1").isValid());
    db->Exec("UPDATE DUAL SET DUMMY = DUMMY");
    EXPECT_EQ(Scalar("select dummy from vorna.dual"), QVariant("X"));
}

TEST_F(OnBackend, DmlAndSequences)
{
    db->Exec("CREATE SEQUENCE vorna_mat.sq_nota_entrada START WITH 10 INCREMENT BY 5 NOCACHE");
    EXPECT_EQ(Scalar("SELECT VORNA_MAT.SQ_NOTA_ENTRADA.NEXTVAL SEQUENCIAL FROM DUAL"), QVariant(10.0));
    // This is the second NEXTVAL, so the new row gets key 10 + 5 = 15; valor is left to its
    // default of 0.
    db->Exec("insert into vorna_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, data_entrada) "
             "values (vorna_mat.sq_nota_entrada.nextval, 1, sysdate)");
    // CURRVAL repeats the last value handed out without advancing the sequence.
    EXPECT_EQ(Scalar("select vorna_mat.sq_nota_entrada.currval from dual"), QVariant(15.0));
    EXPECT_EQ(Scalar("select data_entrada from vorna_mat.nota_entrada where sequencial_nota_entrada = 15"),
              QVariant(db->now));
    // The SET target is qualified with the table alias, which Oracle accepts and PostgreSQL does
    // not, so the translation has to deal with it.
    db->Exec("update vorna_mat.nota_entrada n set n.valor = n.valor + 1, situacao = 'C' "
             "where n.sequencial_nota_entrada = :k",
             {{"K", 15.0}});
    EXPECT_EQ(Scalar("select valor || situacao from vorna_mat.nota_entrada where sequencial_nota_entrada = 15"),
              QVariant("1C"));
    db->Exec("delete vorna_mat.nota_entrada where sequencial_nota_entrada = 15");
    EXPECT_EQ(Scalar("select count(*) from vorna_mat.nota_entrada"), QVariant(3.0));
    db->Exec("LOCK TABLE vorna_mat.nota_entrada IN EXCLUSIVE MODE");
    // last: on PostgreSQL the failed statement ends the test's transaction
    EXPECT_THROW(db->Exec("update vorna_mat.nota_entrada set situacao = 'Z'"), std::runtime_error);
}

TEST_F(OnBackend, PackageFunctionsOfTheStandInServer)
{
    // The queries below call this function without parentheses, as Oracle allows when there are no
    // arguments.
    db->catalog().AddClient("VORNA.PKG_VORNA.GET_EMPRESA", ValueType::Number, [](const auto&) { return 2.0; });
    db->catalog().AddClient("VORNA.PKG_ERRO.MENSAGEM_ERRO", ValueType::Text,
                            [](const std::vector<QVariant>& args) { return "traduzida: " + args[0].toString(); });
    // $1 stands for the first argument of the call, so the sub-select is evaluated for the note of
    // each outer row.
    db->catalog().AddMacro("VORNA_MAT.TOTAL_ITENS",
                           "(SELECT NVL(SUM(I.VALOR), 0) FROM VORNA_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = $1)");
    EXPECT_EQ(Scalar("select vorna.pkg_erro.mensagem_erro(:1) mensagem from dual", {{"1", "ORA-1"}}),
              QVariant("traduzida: ORA-1"));
    // The function returns 2, and note 3 is the one note of that company.
    EXPECT_EQ(Scalar("SELECT SEQUENCIAL_NOTA_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA WHERE CODIGO_EMPRESA = "
                     "VORNA.PKG_VORNA.GET_EMPRESA"),
              QVariant(3.0));
    EXPECT_EQ(Scalar("select sum(vorna_mat.total_itens(n.sequencial_nota_entrada)) from vorna_mat.nota_entrada n"),
              QVariant(160.25));
    EXPECT_EQ(Scalar("SELECT NVL(vorna.pkg_vorna.get_empresa, 0) + 1 FROM DUAL"), QVariant(3.0));
}

} // namespace
} // namespace ne::data::sql::test
