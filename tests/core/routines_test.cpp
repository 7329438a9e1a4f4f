// The database routines of the global routine library, run on the stand-in
// database: lookups, configuration, sequences, clock, user and company, the
// IN-list work table and the dataset helpers.
#include "support/stand_in_db.h"

#include "core/u_vorna_db.h"

#include "platform/data/database.h"
#include "platform/data/query.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using namespace ne::core;
using ne::data::Params;

class Routines : public ::testing::Test {
protected:
    ne::test::StandInDb standIn;
    // A reference into standIn, which must stay declared above it: members are initialised in the
    // order of their declaration.
    ne::data::Database& db = standIn.Db();

    // Runs a query without parameters and gives the first column of its first row. No row at all
    // gives a null QVariant, so a caller cannot tell that from a row holding NULL; the tests that
    // need the difference count rows instead.
    QVariant Scalar(const QString& sql)
    {
        Params none;
        const std::vector<QVariant> row = db.SelectRow(sql, none);
        return row.empty() ? QVariant() : row.front();
    }
    // Runs a statement with at most one bound value, named V, whose parameter type is taken from
    // the value itself. With the default argument no parameter is created, so the SQL must not
    // mention :V then, and an invalid QVariant cannot be bound this way.
    void Exec(const QString& sql, const QVariant& value = {})
    {
        Params params;
        if (value.isValid())
            params.CreateParam(ne::data::TypeOfValue(value), QStringLiteral("V")).SetValue(value);
        db.ExecSQL(sql, params);
    }
    // Sets the company of the session through the database package. EmpresaAtual reads it back,
    // and LogotipoEmpresa takes its company from it, so tests of either call this first.
    void SetEmpresa(double empresa)
    {
        Exec(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:V); END;"), empresa);
    }
};

TEST_F(Routines, BuscaCampoReadsTheFirstColumnOfTheFirstMatch)
{
    // The key comes as a double here and as text in the next lookup, and both find their row.
    // Table and column names are accepted in either case.
    EXPECT_EQ(BuscaCampo("VORNA_MAT.FORNECEDOR", "RAZAO_SOCIAL", "CODIGO_FORNECEDOR", "", 102.0).toString(),
              QStringLiteral("Embalagens Sul Ltda"));
    // The key is bound as text, whatever its type.
    EXPECT_EQ(BuscaCampo("vorna_mat.fornecedor", "id_entidade", "codigo_fornecedor", "", QStringLiteral("103")).toInt(), 103);
    // Two columns: only the first comes back.
    EXPECT_EQ(BuscaCampo("VORNA_MAT.FORNECEDOR", "UF, RAZAO_SOCIAL", "CODIGO_FORNECEDOR", "", 101.0).toString(),
              QStringLiteral("SC"));
    // A table list with the condition that joins it.
    EXPECT_EQ(BuscaCampo("vorna_fis.pais, vorna_fis.empresa", "pais.codigo_pais", "empresa.codigo_empresa",
                         "pais.id_pais = empresa.id_pais", 3.0)
                  .toInt(),
              598);
    // The condition restricts; no match and a null key give null.
    EXPECT_TRUE(BuscaCampo("VORNA_MAT.FORNECEDOR", "RAZAO_SOCIAL", "CODIGO_FORNECEDOR", "UF = 'RS'", 102.0).isNull());
    // A key without a row and a null key give the same null result, neither of them an error.
    EXPECT_TRUE(BuscaCampo("VORNA_MAT.FORNECEDOR", "RAZAO_SOCIAL", "CODIGO_FORNECEDOR", "", 999.0).isNull());
    EXPECT_TRUE(BuscaCampo("VORNA_MAT.FORNECEDOR", "RAZAO_SOCIAL", "CODIGO_FORNECEDOR", "", QVariant()).isNull());
    // A key a numeric code cannot hold matches nothing, on either database,
    // inside a transaction too, which goes on.
    db.StartTransaction();
    // Three ways for a text to miss a numeric code: no digits, digits followed by a letter, and an
    // exponent far beyond the numeric range. Each goes through both lookups, since one answers
    // with a null value and the other with an empty pointer.
    for (const char* chave : {"abc", "10x", "1e999999"}) {
        SCOPED_TRACE(chave);
        EXPECT_TRUE(BuscaCampo("VORNA_MAT.FORNECEDOR", "RAZAO_SOCIAL", "CODIGO_FORNECEDOR", "", QString::fromLatin1(chave))
                        .isNull());
        EXPECT_FALSE(BuscaRegistro("VORNA_MAT.FORNECEDOR", "RAZAO_SOCIAL", "CODIGO_FORNECEDOR", "",
                                   QString::fromLatin1(chave)));
    }
    // The same key type with a convertible text, still inside the transaction: this shows that the
    // three misses above did not break it.
    EXPECT_EQ(BuscaCampo("VORNA_MAT.FORNECEDOR", "RAZAO_SOCIAL", "CODIGO_FORNECEDOR", "", QStringLiteral("102")).toString(),
              QStringLiteral("Embalagens Sul Ltda"));
    db.Rollback();
    // Several matches: one of them (the statement has no order).
    const QString uf = BuscaCampo("VORNA_MAT.ESTADO", "UF", "FUSO_HORARIO", "", QStringLiteral("-03:00")).toString();
    // Which state came back is open, so the check goes the other way: whatever UF was returned
    // must have the offset that was searched for. The streamed UF names the state if it does not.
    EXPECT_EQ(BuscaCampo("VORNA_MAT.ESTADO", "FUSO_HORARIO", "UF", "", uf).toString(), QStringLiteral("-03:00"))
        << uf.toStdString();
}

TEST_F(Routines, NamesThatAreNotIdentifiersAreRefusedBeforeAnySql)
{
    // Each row spoils one of the three names and leaves the other two valid, so a refusal can only
    // come from the spoiled one: a second statement or a join in the table, a FROM or a subselect
    // in the column, a condition in the key, and last an empty table name.
    const struct {
        const char *tabela, *campo, *chave;
    } refused[] = {
        {"VORNA_MAT.FORNECEDOR; DROP TABLE VORNA.LOG_VORNA", "RAZAO_SOCIAL", "CODIGO_FORNECEDOR"},
        {"VORNA_MAT.FORNECEDOR", "RAZAO_SOCIAL FROM VORNA.VORNA_SESSION --", "CODIGO_FORNECEDOR"},
        {"VORNA_MAT.FORNECEDOR", "(SELECT C_VALUE FROM VORNA.VORNA_SESSION)", "CODIGO_FORNECEDOR"},
        {"VORNA_MAT.FORNECEDOR", "RAZAO_SOCIAL", "1 = 1 OR CODIGO_FORNECEDOR"},
        {"VORNA_MAT.FORNECEDOR F JOIN X", "RAZAO_SOCIAL", "CODIGO_FORNECEDOR"},
        {"", "RAZAO_SOCIAL", "CODIGO_FORNECEDOR"},
    };
    for (const auto& c : refused) {
        EXPECT_THROW(BuscaCampo(c.tabela, c.campo, c.chave, "", 101.0), ne::data::DataError) << c.tabela << c.campo;
        // Both lookups take the same three names and must refuse them alike. The streamed key
        // tells the rows apart when one is accepted.
        EXPECT_THROW(BuscaRegistro(c.tabela, c.campo, c.chave, "", 101.0), ne::data::DataError) << c.chave;
    }
    EXPECT_THROW(LeConfiguracao("ATIVA_NOTA_ENTRADA_UNIFICADA FROM VORNA.VORNA_SESSION --"), ne::data::DataError);
    // The first row above tried to drop this table. The count can only be read if the table is
    // still there.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA.LOG_VORNA").toInt(), 0);
}

TEST_F(Routines, BuscaCampoTakesExpressionsOverItsTablesAndConditionsThatStayInTheirPlace)
{
    // Column expressions as the callers write them, their literals bound.
    EXPECT_EQ(BuscaCampo("VORNA_MAT.FORNECEDOR", "NVL(CEP, 'sem CEP')", "CODIGO_FORNECEDOR", "", 103.0).toString(),
              QStringLiteral("sem CEP"));
    EXPECT_EQ(BuscaCampo("VORNA_MAT.FORNECEDOR F", "F.UF || ' - ' || UPPER(SUBSTR(F.RAZAO_SOCIAL, 1, 10))",
                         "F.CODIGO_FORNECEDOR", "F.UF <> 'EX' AND F.CODIGO_FORNECEDOR BETWEEN 100 AND 200", 102.0)
                  .toString(),
              QStringLiteral("PR - EMBALAGENS"));
    // The comma inside NVL does not separate columns, and the alias CEP after the expression is
    // the name under which the parameter is found below. Supplier 103 has no CEP, so the value is
    // the '-' of the NVL.
    const auto registro = BuscaRegistro("VORNA_MAT.FORNECEDOR", "NVL(CEP, '-') CEP, UF", "CODIGO_FORNECEDOR", "", 103.0);
    ASSERT_TRUE(registro);
    EXPECT_EQ(registro->ParamByName(u"CEP").AsString(), QStringLiteral("-"));

    // The condition is one expression: it never reaches out of its parentheses
    // nor beyond the lookup's tables.
    const char* const refused[] = {
        "1 = 0) OR (1 = 1",
        "UF = 'SC'; DELETE FROM VORNA.LOG_VORNA",
        "UF = 'SC' -- and more",
        "UF IN (SELECT UF FROM VORNA_MAT.ESTADO)",
        "S.C_VALUE IS NOT NULL",
        "UF = :OUTRO",
    };
    // Each condition breaks out in its own way: closing the parenthesis around it, starting a
    // second statement, opening a comment, reading another table through a subselect, using an
    // alias S that the lookup's table list does not have, and naming a bind parameter that nobody
    // fills. The exception must come for each, with the condition streamed to identify it.
    for (const char* condicao : refused) {
        EXPECT_THROW(BuscaCampo("VORNA_MAT.FORNECEDOR", "RAZAO_SOCIAL", "CODIGO_FORNECEDOR", condicao, 102.0),
                     ne::data::DataError)
            << condicao;
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA.LOG_VORNA").toInt(), 0);
}

TEST_F(Routines, BuscaRegistroGivesOneTypedParameterPerColumn)
{
    // The caller owns the returned record. It is an empty pointer when no row matches, so it has
    // to be tested before it is used.
    std::unique_ptr<Params> registro =
        BuscaRegistro("VORNA_VEN.ENTIDADE", "ID_ENTIDADE, NOME, SIMPLES_NACIONAL, TIPO_ENTIDADE", "ID_ENTIDADE",
                      "", 102.0);
    ASSERT_TRUE(registro);
    // An ASSERT, because the indexed reads below need four parameters. They stand in the order of
    // the column list: index 1 is NOME and index 2 is SIMPLES_NACIONAL.
    ASSERT_EQ(registro->Count(), 4);
    // Compared in upper case, so the test does not depend on the case in which the name comes
    // back.
    EXPECT_EQ((*registro)[1].Name().toUpper(), QStringLiteral("NOME"));
    EXPECT_EQ((*registro)[1].AsString(), QStringLiteral("Embalagens Sul Ltda"));
    EXPECT_EQ((*registro)[1].Direction(), ne::data::ptInputOutput);
    // The column keeps its numeric type in the parameter, though the next line reads it as the
    // text "1".
    EXPECT_TRUE(ne::data::IsNumericType((*registro)[2].DataType()));
    EXPECT_EQ((*registro)[2].AsString(), QStringLiteral("1"));

    // A NULL column and a missing row must stay distinguishable: the first still gives a record,
    // whose parameter reads as an empty text, and the second gives no record at all.
    Exec("UPDATE VORNA_VEN.ENTIDADE SET TIPO_ENTIDADE = NULL WHERE ID_ENTIDADE = 102");
    registro = BuscaRegistro("VORNA_VEN.ENTIDADE", "TIPO_ENTIDADE", "ID_ENTIDADE", "", 102.0);
    ASSERT_TRUE(registro);
    EXPECT_EQ((*registro)[0].AsString(), QString());
    EXPECT_FALSE(BuscaRegistro("VORNA_VEN.ENTIDADE", "NOME", "ID_ENTIDADE", "", 9999.0));
}

TEST_F(Routines, LeConfiguracaoReadsTheSingleRow)
{
    EXPECT_EQ(LeConfiguracao("ATIVA_NOTA_ENTRADA_UNIFICADA").toInt(), 1);
    EXPECT_EQ(LeConfiguracao("calculo_faturamento").toString(), QStringLiteral("N"));
    // This name is a well-formed identifier, so it passes the name check and the database itself
    // refuses it, hence DatabaseError. A malformed name is refused earlier, with DataError.
    EXPECT_THROW(LeConfiguracao("COLUNA_QUE_NAO_EXISTE"), ne::data::DatabaseError);
    // Without its single row the configuration reads as null and does not throw, so callers have
    // to expect a null even for a column that exists.
    Exec("DELETE FROM VORNA.CONFIG_VORNA");
    EXPECT_TRUE(LeConfiguracao("ATIVA_NOTA_ENTRADA_UNIFICADA").isNull());
}

TEST_F(Routines, ProximoSequencialGivesNextValuesAndOneMessageForEveryFailure)
{
    // Blanks around the name and its case do not matter: this call and the next draw on one
    // sequence, which is why they give 1 and then 2.
    EXPECT_EQ(ProximoSequencial(" Vorna_Mat.SQ_Senha_Nota "), 1);
    EXPECT_EQ(ProximoSequencial("VORNA_MAT.SQ_SENHA_NOTA"), 2);
    // One name is well formed but unknown, the other is no identifier at all. Both must end in the
    // same message, so a caller sees one kind of failure only.
    for (const char* name : {"VORNA_MAT.SQ_NAO_EXISTE", "VORNA_MAT.SQ_SENHA_NOTA.NEXTVAL FROM DUAL; --"}) {
        try {
            // The two blanks added here must be gone from the message, which is compared with the
            // name as it stands in the list.
            ProximoSequencial(QString::fromUtf8(name) + "  ");
            FAIL() << name;
        } catch (const ne::data::DataError& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Sequence %1 não existe!").arg(QString::fromUtf8(name)));
        }
    }
    // A failure inside the caller's transaction leaves it usable.
    db.StartTransaction();
    EXPECT_THROW(ProximoSequencial("VORNA_MAT.SQ_NAO_EXISTE"), ne::data::DataError);
    // The value is 3 because the failed calls above used up no number of this sequence.
    EXPECT_EQ(ProximoSequencial("VORNA_MAT.SQ_SENHA_NOTA"), 3);
    db.Rollback();
}

TEST_F(Routines, ClockUserAndCompanyComeFromTheSession)
{
    const QDateTime servidor = DataHoraServidor();
    // The server's clock is compared with the local one, in either direction. Five seconds leave
    // room for the time between the two readings.
    EXPECT_LE(std::abs(servidor.secsTo(QDateTime::currentDateTime())), 5);
    // The server's time comes in whole seconds, so a comparison with a local time that has
    // milliseconds will rarely be equal.
    EXPECT_EQ(servidor.time().msec(), 0);
    EXPECT_EQ(UsuarioAtual(), standIn.Conn().Session().userName);
    EXPECT_EQ(CodigoUsuarioAtual(), int(standIn.Conn().Session().userId));

    // Before a company is set the session answers 0, a code that NomeEmpresa takes as all
    // companies.
    EXPECT_EQ(EmpresaAtual(), 0);
    SetEmpresa(2);
    EXPECT_EQ(EmpresaAtual(), 2);
    EXPECT_EQ(NomeEmpresa(2), QStringLiteral("FRIGORÍFICO SERRA AZUL LTDA - FILIAL CHAPECÓ"));
    // A code without a company gives an empty text, not an error. RamoAtividadeEmpresa does the
    // same below.
    EXPECT_EQ(NomeEmpresa(99), QString());
    EXPECT_EQ(RamoAtividadeEmpresa(1), QStringLiteral("FRIG"));
    EXPECT_EQ(RamoAtividadeEmpresa(99), QString());
}

TEST_F(Routines, NomeEmpresaOfAllCompaniesNeedsNoDatabase)
{
    // With the companies deleted and the handle released, a lookup could not give this text: the
    // answer for 0 and for negative codes has to come before any query.
    Exec("DELETE FROM VORNA_FIS.EMPRESA");
    standIn.Db().ReleaseHandle();  // nothing may reach the database
    EXPECT_EQ(NomeEmpresa(0), QStringLiteral("<Todas>"));
    EXPECT_EQ(NomeEmpresa(-1), QStringLiteral("<Todas>"));
}

TEST_F(Routines, SmallReadsOfEntitiesInstallationAndIntegrations)
{
    EXPECT_EQ(EntidadeAtiva(101), 1);
    EXPECT_EQ(EntidadeAtiva(103), 0);
    // An entity that does not exist counts as inactive, so 0 alone does not tell a caller that
    // there is such an entity.
    EXPECT_EQ(EntidadeAtiva(9999), 0);
    EXPECT_EQ(NomeInstalacao(), QStringLiteral("VORNA DEMONSTRAÇÃO"));

    // Neither integration nor resource has been inserted yet, and the answer is a plain false.
    EXPECT_FALSE(RecursoIntegracaoAtivo("WEBHOOK", "reclassificacao"));
    Exec("INSERT INTO VORNA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL) VALUES (1, 'Vorna Webhooks API', "
         "'https://127.0.0.1:9')");
    // The resource belongs to the integration through ID_INTEGRACAO_API 1. Both rows are needed
    // for the answer below to turn true.
    Exec("INSERT INTO VORNA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO) "
         "VALUES (1, 1, 'RECLASSIFICACAO')");
    // "webhooks" is only part of the stored name 'Vorna Webhooks API' and differs in case, and the
    // resource name differs in case too. Both must still match.
    EXPECT_TRUE(RecursoIntegracaoAtivo("webhooks", "reclassificacao"));
    // Both rows stay, but an integration without a URL no longer counts as active.
    Exec("UPDATE VORNA_MAT.INTEGRACAO_API SET URL = NULL");
    EXPECT_FALSE(RecursoIntegracaoAtivo("webhooks", "reclassificacao"));
}

TEST_F(Routines, MensagemErroPacoteFallsBackToTheMessage)
{
    // Of the two-line error only the text of the first entry remains: the code ORA-20001 before it
    // and the ORA-06512 line after it are cut. With a lone ORA-06512 line nothing would be left,
    // which is the fallback checked next.
    EXPECT_EQ(MensagemErroPacote("ORA-20001: Título já aprovado.\nORA-06512: at line 3"),
              QStringLiteral("Título já aprovado."));
    // The server's answer is blank: the message as given.
    EXPECT_EQ(MensagemErroPacote("ORA-06512: at line 3"), QStringLiteral("ORA-06512: at line 3"));
}

TEST_F(Routines, LogotipoEmpresaIsThePictureOrNothing)
{
    // LogotipoEmpresa has no company argument. It reads the session's company, so this must be the
    // same company 1 whose row is updated below.
    SetEmpresa(1);
    EXPECT_FALSE(LogotipoEmpresa().has_value());  // no logo

    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    // The buffer writes straight into png, so the picture is encoded in memory without a file. It
    // has to be open for writing before save is called.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    Exec("UPDATE VORNA_FIS.EMPRESA SET LOGOTIPO = :V WHERE CODIGO_EMPRESA = 1", png);
    const std::optional<QImage> logo = LogotipoEmpresa();
    // An ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(logo->size(), QSize(8, 4));

    // The column is filled now, but its bytes are no picture. That gives the same empty result as
    // a missing logo.
    Exec("UPDATE VORNA_FIS.EMPRESA SET LOGOTIPO = :V WHERE CODIGO_EMPRESA = 1", QByteArray("not a picture"));
    EXPECT_FALSE(LogotipoEmpresa().has_value());
    standIn.Db().ReleaseHandle();  // a failing read is swallowed too
    EXPECT_FALSE(LogotipoEmpresa().has_value());
}

TEST_F(Routines, ClausulaInKeepsEachValueInTheColumnOfItsType)
{
    // The key 70 marks one caller's list in a shared table. It is cleared first so that rows left
    // under it cannot join the new list.
    LimpaClausulaIn(70);
    InsereClausulaIn(70, 1001.0);
    // An int and a double both go to NUMERO, which gives the count of 2 and the sum 1001 + 7 =
    // 1008 below. SUM passes over the NULL in NUMERO of the date and text rows.
    InsereClausulaIn(70, int(7));
    InsereClausulaIn(70, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    InsereClausulaIn(70, QStringLiteral("NFE"));
    // One row under another key, there to show at the end that clearing 70 leaves 71 alone.
    InsereClausulaIn(71, 5.0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA.CLAUSULA_IN WHERE CHAVE = 70 AND NUMERO IS NOT NULL").toInt(), 2);
    EXPECT_EQ(Scalar("SELECT SUM(NUMERO) FROM VORNA.CLAUSULA_IN WHERE CHAVE = 70").toDouble(), 1008);
    EXPECT_EQ(Scalar("SELECT DATA FROM VORNA.CLAUSULA_IN WHERE CHAVE = 70 AND DATA IS NOT NULL").toDateTime().date(),
              QDate(2024, 3, 5));
    EXPECT_EQ(Scalar("SELECT CARACTER FROM VORNA.CLAUSULA_IN WHERE CHAVE = 70 AND CARACTER IS NOT NULL").toString(),
              QStringLiteral("NFE"));
    // The list selects as the callers use it.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_MAT.MATERIAL WHERE CODIGO_MATERIAL IN "
                     "(SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 70)")
                  .toInt(),
              1);

    // An invalid value, a boolean and a 64-bit integer of 2^40 have no column in this table. They
    // are refused with one message instead of being converted.
    for (const QVariant& invalid : {QVariant(), QVariant(true), QVariant(qlonglong(1) << 40)}) {
        try {
            InsereClausulaIn(70, invalid);
            FAIL() << invalid.typeName();
        } catch (const ne::data::DataError& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Tipo de dado inválido!"));
        }
    }
    // Still the four rows inserted at the start: two numbers, a date and a text. The refused
    // values left no partial row behind.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA.CLAUSULA_IN WHERE CHAVE = 70").toInt(), 4);

    LimpaClausulaIn(70);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA.CLAUSULA_IN WHERE CHAVE = 70").toInt(), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA.CLAUSULA_IN WHERE CHAVE = 71").toInt(), 1);
}

TEST_F(Routines, AbreQueryAndAtualizaMantendoPosicao)
{
    // The unique_ptr owns the query. AbreQuery fills it and returns a plain pointer to the same
    // object, for use only while the owner lives.
    std::unique_ptr<ne::data::Query> query;
    ne::data::Query* aberta = AbreQuery(query, "SELECT CODIGO_MATERIAL, DESCRICAO FROM VORNA_MAT.MATERIAL "
                                               "ORDER BY CODIGO_MATERIAL");
    ASSERT_EQ(aberta, query.get());
    ASSERT_TRUE(query->Active());
    // The query opens on its first row, and two steps forward reach material 2002. The position
    // must not be the first row, or the reopening below would prove nothing.
    query->Next();
    query->Next();
    EXPECT_EQ(query->FieldByName(u"CODIGO_MATERIAL").AsInteger(), 2002);

    // The change goes past the open query, straight to the database, so the new text can only show
    // after the dataset is read again.
    Exec("UPDATE VORNA_MAT.MATERIAL SET DESCRICAO = 'FILME' WHERE CODIGO_MATERIAL = 2002");
    AtualizaMantendoPosicao(*query);
    EXPECT_EQ(query->FieldByName(u"CODIGO_MATERIAL").AsInteger(), 2002);
    EXPECT_EQ(query->FieldByName(u"DESCRICAO").AsString(), QStringLiteral("FILME"));

    // The record is gone: the reopened dataset stays on its first row.
    Exec("DELETE FROM VORNA_MAT.MATERIAL WHERE CODIGO_MATERIAL > 2001");
    AtualizaMantendoPosicao(*query);
    EXPECT_EQ(query->FieldByName(u"CODIGO_MATERIAL").AsInteger(), 1001);
}

TEST_F(Routines, DadosAlteradosComparesTextsOfTheOpenRecord)
{
    // The states are taken in turn: no query, closed, open but empty, browsing, editing,
    // inserting. Only the last two can report a change.
    ne::data::Query query;
    query.SetDatabaseName("Data_Base");
    // The condition 1 = 0 opens the query without a row, so there is no record whose fields could
    // be compared.
    query.SQL().SetText("SELECT CODIGO_MATERIAL, DESCRICAO, UNIDADE FROM VORNA_MAT.MATERIAL WHERE 1 = 0");
    EXPECT_FALSE(DadosAlterados(nullptr));
    EXPECT_FALSE(DadosAlterados(&query));  // closed
    query.Open();
    EXPECT_FALSE(DadosAlterados(&query));  // empty

    query.SQL().SetText("SELECT CODIGO_MATERIAL, DESCRICAO, UNIDADE FROM VORNA_MAT.MATERIAL ORDER BY 1");
    query.SetCachedUpdates(true);  // editable; nothing is applied
    query.Open();
    EXPECT_FALSE(DadosAlterados(&query));  // browse
    // Entering edit mode alone is not a change; a field must differ from its old value.
    query.Edit();
    EXPECT_FALSE(DadosAlterados(&query));
    query.FieldByName(u"UNIDADE").SetAsString("KG");
    EXPECT_TRUE(DadosAlterados(&query));
    // The comparison is of values, not of whether a field was written: KG counts as changed, and
    // CB, the stored unit, makes the record unchanged again.
    query.FieldByName(u"UNIDADE").SetAsString("CB");  // edited back to the old value
    EXPECT_FALSE(DadosAlterados(&query));
    query.Cancel();
    // A fresh record has no values yet and is not a change until a field is filled in.
    query.Insert();
    EXPECT_FALSE(DadosAlterados(&query));
    query.FieldByName(u"DESCRICAO").SetAsString("NOVO");
    EXPECT_TRUE(DadosAlterados(&query));
    // Cancel throws the new record away, so the test ends with no pending change in the cached
    // updates.
    query.Cancel();
}

TEST_F(Routines, FechaQueriesClosesTheFormsQueriesOnly)
{
    QObject form;
    // The form is the QObject parent: it deletes both queries when it goes out of scope, and it is
    // the link through which FechaQueries finds them.
    auto* aberta = new ne::data::Query(&form);
    aberta->SetDatabaseName("Data_Base");
    aberta->SQL().SetText("SELECT * FROM VORNA_MAT.MATERIAL");
    aberta->Open();
    // Never opened and without any SQL: closing the form's queries has to cope with one that is
    // already closed.
    auto* fechada = new ne::data::Query(&form);
    // Has no parent and is open on the same table, so it would be closed too if queries were
    // picked by anything other than the form they belong to.
    ne::data::Query outra;
    outra.SetDatabaseName("Data_Base");
    outra.SQL().SetText("SELECT * FROM VORNA_MAT.MATERIAL");
    outra.Open();

    FechaQueries(&form);
    EXPECT_FALSE(aberta->Active());
    EXPECT_FALSE(fechada->Active());
    EXPECT_TRUE(outra.Active());
}

} // namespace
