#include "printing/documents/modelo_documento.h"

#include "core/routine_query.h"
#include "platform/data/query.h"
#include "support/office_files.h"
#include "support/stand_in_db.h"
#include "modelos_teste.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ne;
using namespace ne::printing;
namespace of = ne::testing;

namespace {

class ModeloDocumentoTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_.Conn().Session().userName = QStringLiteral("DEMO");
        // The group is given to whatever USER returns on this connection, so the session's name is
        // set first.
        Executa("INSERT INTO VORNA.GRUPO_DOCUMENTO_USUARIO (ID_GRUPO_DOCUMENTO, USUARIO) SELECT 1, USER FROM DUAL");
        // The doubled quote is SQL's way of writing one: the description stored is D'Ávila, which
        // the search test looks for.
        Executa("INSERT INTO VORNA.GRUPO_DOCUMENTO (ID_GRUPO_DOCUMENTO, DESCRICAO) VALUES (9, 'D''Ávila')");
    }

    static void Executa(const QString& sql) { test::Executa(sql); }
    static void CriaModelo(int id, int pasta, const QString& nomeArquivo, const QByteArray& arquivo) {
        test::CriaModeloDocumento(id, pasta, "D", nomeArquivo, arquivo);
    }

    // The command is itself bound as a value. Its quotes need no doubling, and a mark such as
    // :CLIENTE inside it is stored as text instead of being taken for a parameter of this INSERT.
    void CriaConsulta(int id, int modelo, const QString& nome, const QString& sql, int pesquisa = 0) {
        auto q = core::ConsultaDataBase(
            "INSERT INTO VORNA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, "
            "COMANDO_SQL, PESQUISA) VALUES (:ID, :MODELO, :NOME, :SQL, :PESQUISA)");
        q->ParamByName(u"ID").SetAsInteger(id);
        q->ParamByName(u"MODELO").SetAsInteger(modelo);
        q->ParamByName(u"NOME").SetAsString(nome);
        q->ParamByName(u"SQL").SetAsString(sql);
        q->ParamByName(u"PESQUISA").SetAsInteger(pesquisa);
        q->ExecSQL();
    }

    static int ContaClausulaIn(int chave) { return static_cast<int>(test::LinhasClausulaIn(chave).size()); }

    test::StandInDb db_;
};

// A model in a folder outside the user's group and one that does not exist give the same empty
// description. Reading a missing model, on the other hand, throws.
TEST_F(ModeloDocumentoTest, OnlyModelsOfTheUsersDocumentGroupAreFound) {
    CriaModelo(7101, 10, "contrato.docx", of::MakeDocx(of::DocxParagraph({"x"})));
    CriaModelo(7102, 20, "reservado.docx", of::MakeDocx(of::DocxParagraph({"x"})));
    EXPECT_EQ(DescricaoModeloPermitido(7101), "Modelo 7101");
    EXPECT_EQ(DescricaoModeloPermitido(7102), "");
    EXPECT_EQ(DescricaoModeloPermitido(9999), "");
    try {
        LeModelo(9999);
        FAIL() << "a missing model was read";
    } catch (const EModeloDocumento& e) {
        EXPECT_EQ(e.Message(), "Problemas ao buscar o modelo. Verifique o cadastro de modelos!");
    }
}

TEST_F(ModeloDocumentoTest, AListParameterFillsOneCopyPerRowOfTheTopLevelQuery) {
    CriaModelo(7101, 10, "contrato.docx",
               of::MakeDocx(of::DocxParagraph({"Romaneio <<ROMA", "NEIO>> de <<CLIENTE>>"})));
    // The query mixes rows of the list, under key 3, with a single value, :CLIENTE, which is
    // repeated on each row and so reaches both copies.
    CriaConsulta(1, 7101, "ROMANEIOS",
                 "SELECT CARACTER AS ROMANEIO, :CLIENTE AS CLIENTE FROM VORNA.CLAUSULA_IN "
                 "WHERE CHAVE = 3 ORDER BY CARACTER");
    Executa("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (3, 'antigo')");
    GravaListas({{3, QString("7101\n7102").split('\n')}});
    // Two and not three: GravaListas removed the row 'antigo' before writing the new ones.
    EXPECT_EQ(ContaClausulaIn(3), 2);

    QTemporaryDir pasta;
    const QStringList copias =
        PreencheModeloOffice(LeModelo(7101), {{"cliente", QString("D'Ávila & Cia")}}, pasta.path());
    ASSERT_EQ(copias.size(), 2);
    // The copies are numbered from 0 except the last, which keeps the model's own name. Two rows
    // therefore give contrato0.docx and contrato.docx.
    EXPECT_EQ(QFileInfo(copias[0]).fileName(), "contrato0.docx");
    EXPECT_EQ(QFileInfo(copias[1]).fileName(), "contrato.docx");
    // The document's text with its markup taken out (entities stay).
    const auto texto = [](const QString& copia) {
        // Taking the tags out joins the runs of text again, so a sentence can be searched even
        // where the model had split it.
        return QString::fromUtf8(of::ZipEntry(of::ReadFileBytes(copia), "word/document.xml"))
            .remove(QRegularExpression("<[^>]*>"));
    };
    const QString primeira = texto(copias[0]);
    const QString segunda = texto(copias[1]);
    // The value was passed as "cliente" and the query asks for :CLIENTE, so names match without
    // regard to case. In the XML the & is written as &amp; while the quote stays as it is.
    EXPECT_TRUE(primeira.contains("Romaneio 7101 de D'Ávila &amp; Cia")) << primeira.toStdString();
    EXPECT_TRUE(segunda.contains("Romaneio 7102 de")) << segunda.toStdString();
}

// The query is refused before it runs, and the message names both the query and the model so that
// the user knows which record to correct.
TEST_F(ModeloDocumentoTest, AQueryThatIsNotOneSelectIsRefusedAndChangesNothing) {
    CriaModelo(7103, 10, "termo.docx", of::MakeDocx(of::DocxParagraph({"<<X>>"})));
    CriaConsulta(1, 7103, "LIMPA", "DELETE FROM VORNA.CLAUSULA_IN");
    Executa("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (5, 'fica')");
    QTemporaryDir pasta;
    try {
        PreencheModeloOffice(LeModelo(7103), {}, pasta.path());
        FAIL() << "the DELETE ran";
    } catch (const EModeloDocumento& e) {
        EXPECT_TRUE(e.Message().contains("LIMPA")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("Modelo 7103")) << e.Message().toStdString();
    }
    // The row under key 5 is still there, which shows that the DELETE was not executed.
    EXPECT_EQ(ContaClausulaIn(5), 1);
}

TEST(ModeloDocumentoComando, OnlyOneReadingStatementPasses) {
    // Words inside a quoted text or a comment do not count, and a closing semicolon is accepted. A
    // second statement after it, a DELETE inside a WITH, a block, an unclosed quote and an empty
    // command are refused.
    const struct {
        const char* sql;
        bool aceita;
    } casos[] = {
        {"SELECT 1 FROM DUAL", true},
        {"  select x from t where a = 'DELETE FROM t' -- UPDATE\n", true},
        {"WITH a AS (SELECT 1 X FROM DUAL) SELECT X FROM a;", true},
        {"(SELECT 1 FROM DUAL) UNION (SELECT 2 FROM DUAL)", true},
        {"DELETE FROM VORNA.CLAUSULA_IN", false},
        {"SELECT 1 FROM DUAL; DELETE FROM VORNA.CLAUSULA_IN", false},
        {"WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d", false},
        {"BEGIN VORNA.PKG.APAGA; END;", false},
        {"SELECT 'aberto FROM DUAL", false},
        {"", false},
    };
    for (const auto& c : casos) {
        // Acceptance is the absence of an exception; the command that went wrong is printed if the
        // result differs from the table.
        bool aceitou = true;
        try {
            ValidaComandoConsulta("Contrato", "DADOS", c.sql);
        } catch (const EModeloDocumento& e) {
            aceitou = false;
            EXPECT_EQ(e.Message(), "A consulta DADOS do modelo Contrato não é uma consulta de leitura (SELECT) e não foi executada.");
        }
        EXPECT_EQ(aceitou, c.aceita) << c.sql;
    }
}

TEST_F(ModeloDocumentoTest, TypedTextAndDatesAreBoundNeverSplicedIntoTheSearch) {
    // A quote in the typed text, and a parameter whose name begins another's.
    const QString pesquisa =
        "SELECT DESCRICAO, ID_GRUPO_DOCUMENTO FROM VORNA.GRUPO_DOCUMENTO "
        "WHERE ID_GRUPO_DOCUMENTO BETWEEN :DATA AND :DATA_FIM";
    // DATA is the beginning of DATA_FIM: replacing :DATA in the text would turn :DATA_FIM into
    // 1_FIM. Bound by name, the range is 1 to 9 and contains group 9.
    const ValoresParametros valores{{"DATA", 1}, {"DATA_FIM", 9}};
    // The typed text is compared with the first column, DESCRICAO, and the second is returned as
    // the description, here the id "9".
    EXPECT_EQ(DescricaoParametro(pesquisa, "D'Ávila", valores), "9");
    EXPECT_EQ(DescricaoParametro(pesquisa, "Ninguém", valores), "");
    // The text still matches, but the range 1 to 2 leaves group 9 out, so the other parameters
    // limit the search too.
    EXPECT_EQ(DescricaoParametro(pesquisa, "D'Ávila", {{"DATA", 1}, {"DATA_FIM", 2}}), "");
    // A search command has to pass the same reading-only rule as a model's query.
    EXPECT_THROW(DescricaoParametro("DELETE FROM VORNA.GRUPO_DOCUMENTO", "x", {}), EModeloDocumento);

    auto q = core::ConsultaDataBase(pesquisa);
    AtribuiValores(*q, {{"data", 1}, {"DATA_FIM", 2}});
    EXPECT_EQ(q->ParamByName(u"DATA").AsInteger(), 1);
    EXPECT_EQ(q->ParamByName(u"DATA_FIM").AsInteger(), 2);
    // The SQL is unchanged after the values are assigned: they are held in the parameters, and
    // "data" found DATA in spite of its case.
    EXPECT_EQ(q->SQL().Text(), pesquisa);
}

} // namespace
