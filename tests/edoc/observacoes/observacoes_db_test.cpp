// The remarks editor over a stand-in manager whose selection is a range of
// documents: the clerk types the remark and saves, and every selected
// document of the kind gets it, except the cancelled ones.
#include "edoc/observacoes/tf_edoc_observacao.h"

#include "edoc/i_implements_edoc.h"
#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/db_controls.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

namespace ne::edoc::observacoes {
namespace {

using ui::testing::ClickButton;
using ui::testing::TypeInto;
using ui::testing::WhileModal;

// The manager's selection: the NF-e or CT-e with ids from `primeira` to
// `ultima`.
class GerenciadorDeTeste : public IImplementsEdoc {
public:
    // Both ends are included: 9755 to 9757 selects three documents, and equal ends select one.
    GerenciadorDeTeste(double primeira, double ultima) : primeira_(primeira), ultima_(ultima) {}

    // These overrides do nothing, or return an empty TNFe; the tests here rest only on the two
    // selections that follow.
    void parametroControleDataFaturamento(int, const QString&, int) override {}
    void gerenciarRomaneio() override {}
    void gerenciarCTe() override {}
    void gerenciarMDFe() override {}
    void gerenciarViagem() override {}
    void gerenciarNFSe(int) override {}
    void gerenciarOrdemCompra(int) override {}
    TNFe gerenciarNFe(int) override { return {}; }
    void fncSetIdentificador(const QString&) override {}
    void fncSetEmitenteCTe(double) override {}
    // Sorted by id, so in a range starting at 9753 the cancelled 9754 comes after a note that can
    // be written.
    data::Query* selecionarNFe() override
    {
        return Selecao(QStringLiteral("SELECT ID_NOTA_FISCAL FROM VORNA_NFE.NOTA_FISCAL "
                                      "WHERE ID_NOTA_FISCAL BETWEEN :PRIMEIRA AND :ULTIMA ORDER BY 1"));
    }
    data::Query* selecionarCTe() override
    {
        return Selecao(QStringLiteral(
            "SELECT ID_CTE FROM VORNA_FIS.CTE WHERE ID_CTE BETWEEN :PRIMEIRA AND :ULTIMA ORDER BY 1"));
    }

private:
    data::Query* Selecao(const QString& sql)
    {
        // One query object serves both selections. It is closed before its SQL changes, and the
        // text is set before the parameters named in it are looked up. The returned pointer still
        // belongs to this manager, and the next selection replaces the rows behind it.
        selecao_.Close();
        selecao_.SetDatabaseName(QStringLiteral("Data_Base"));
        selecao_.SQL().SetText(sql);
        selecao_.ParamByName(u"PRIMEIRA").SetAsFloat(primeira_);
        selecao_.ParamByName(u"ULTIMA").SetAsFloat(ultima_);
        selecao_.Open();
        return &selecao_;
    }

    double primeira_, ultima_;
    data::Query selecao_;
};

// Each test opens the current document's remark through dsObservacoes, hands it with a manager to
// the editor, lets EditaESalva type and save, and reads the tables back. The open remark is one
// document, while the save may reach all those the manager selects, so the two must start at the
// same id.
class ObservacoesTest : public ::testing::Test {
protected:
    ObservacoesTest()
    {
        ui::App();
        // Exit notes 9753 to 9756 with their NF-e; 9754 is cancelled.
        for (int id = 9753; id <= 9756; ++id) {
            // The note's id, its number and the exit note's sequence are all the same value, so
            // one number identifies a document throughout the tests.
            Exec(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, SITUACAO, "
                                "NUMERO_DOCUMENTO) VALUES (:ID, 1, :SITUACAO, :ID)"),
                 {{"ID", double(id)}, {"SITUACAO", id == 9754 ? QStringLiteral("C") : QStringLiteral("A")}});
            Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                                "ID_NOTA_FISCAL, OBSERVACOES_CORPO) VALUES (:ID, 1, :ID, :ID, 'antes')"),
                 {{"ID", double(id)}});
        }
        // The CT-e and the MDF-e share id 9753 with an exit note on purpose: a remark written to
        // the wrong table would hit an existing row and be seen. They start without a remark, so
        // afterwards they hold just the typed text.
        Exec(QStringLiteral("INSERT INTO VORNA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_CTE, SITUACAO) "
                            "VALUES (9753, 1, 9753, 'A')"));
        Exec(QStringLiteral("INSERT INTO VORNA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, NUMERO_MDFE, SITUACAO_MDFE) "
                            "VALUES (9753, 1, 9753, 'D')"));
    }

    void Exec(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {})
    {
        data::Params params;
        // Text values become string parameters and everything else is bound as a float, so ids
        // must be passed as numbers. A name used several times in the SQL, such as :ID, is given
        // once.
        for (const auto& [nome, valor] : valores)
            params.CreateParam(valor.typeId() == QMetaType::QString ? data::ftString : data::ftFloat,
                               QLatin1String(nome))
                .SetValue(valor);
        standIn.Db().ExecSQL(sql, params);
    }

    QString Texto(const QString& sql, double id)
    {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        const std::vector<QVariant> linha = standIn.Db().SelectRow(sql, params);
        // A missing row gives a marker text, so a comparison fails with a readable message instead
        // of reading from an empty vector.
        return linha.empty() ? QStringLiteral("<sem linha>") : linha.front().toString();
    }
    QString ObservacaoSaida(double id)
    {
        return Texto(QStringLiteral("SELECT OBSERVACOES_CORPO FROM VORNA_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = :ID"), id);
    }

    // The manager's remarks row of the current document.
    void AbreObservacoes(const QString& sql, double id)
    {
        // The same query is reused for several documents and kinds in a test, so it is closed
        // before its SQL is replaced.
        observacoes.Close();
        observacoes.SetDatabaseName(QStringLiteral("Data_Base"));
        observacoes.SetCachedUpdates(true);
        observacoes.SQL().SetText(sql);
        observacoes.ParamByName(u"ID").SetAsFloat(id);
        observacoes.Open();
        dsObservacoes.SetDataSet(&observacoes);
    }

    // Opens the editor as the manager does, types `texto` at the end of the
    // remark and saves.
    void EditaESalva(GerenciadorDeTeste& gerenciador, const QString& tipo, const QString& texto)
    {
        ui::FormPtr<TF_eDocObservacao> editor = ui::MakeForm<TF_eDocObservacao>(nullptr, prompts);
        // Always A here, which keeps the remark editable whatever the selection holds; the
        // read-only case sets up its own editor.
        editor->prc_set_situacaoDocumento(QStringLiteral("A"));
        editor->prc_set_tipoObservacao(tipo);
        editor->prc_set_database(&standIn.Db());
        editor->prc_set_dsObservacoes(&dsObservacoes);
        editor->prc_set_telaEdoc(&gerenciador);
        // Arranged before ShowModal, which does not return until the form closes. The function
        // captures locals by reference; that holds because the form is closed before this method
        // returns.
        WhileModal([&] {
            TypeInto(editor.get(), QStringLiteral("DBMemo1"), texto);
            ClickButton(editor.get(), QStringLiteral("B_Grava"));
        });
        editor->ShowModal();
    }

    // The order matters on destruction: the data source goes first, then the query it points to,
    // and the database after both.
    test::StandInDb standIn;
    ui::testing::ScriptedPrompts prompts;
    data::Query observacoes;
    data::DataSource dsObservacoes;
};

// The column is renamed OBSERVACOES, as in the CT-e and MDF-e queries below, so the editor finds
// the same field name for every kind.
const QString kRemarkSaida =
    QStringLiteral("SELECT OBSERVACOES_CORPO AS OBSERVACOES, ID_NOTA_FISCAL FROM VORNA_MAT.NOTA_SAIDA "
                   "WHERE ID_NOTA_FISCAL = :ID");

// Three exit notes: one question, No as its default; No writes nothing, Yes
// writes the same remark into the three.
TEST_F(ObservacoesTest, TresNotasUmaPergunta)
{
    // The constructor creates notes up to 9756; 9757 is added here so that the range holds three
    // notes, none of them cancelled.
    GerenciadorDeTeste gerenciador(9755, 9757);
    Exec(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, SITUACAO) "
                        "VALUES (9757, 1, 'A')"));
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                        "ID_NOTA_FISCAL, OBSERVACOES_CORPO) VALUES (9757, 1, 9757, 9757, 'antes')"));
    AbreObservacoes(kRemarkSaida, 9755);

    // Only a part of the question is given here; the full text is compared below.
    prompts.Expect(QStringLiteral("Existe mais de uma NFe selecionada"), ui::mrNo);
    EditaESalva(gerenciador, QStringLiteral("ns"), QStringLiteral(" doca 3"));
    // One question covers the whole selection, not one per note.
    ASSERT_EQ(prompts.Prompts().size(), 1u);
    const ui::Prompt& pergunta = prompts.Prompts().front();
    EXPECT_EQ(pergunta.text, QStringLiteral("Atenção! Existe mais de uma NFe selecionada. Esta observação será aplicada "
                                            "em todas NFe´s selecionadas.\rCofirma a operação?"));
    // With No as default, a key pressed by habit writes nothing.
    EXPECT_EQ(pergunta.defaultButton, ui::mrNo);
    for (int id : {9755, 9756, 9757})
        EXPECT_EQ(ObservacaoSaida(id), QStringLiteral("antes"));

    prompts.Expect(QStringLiteral("Existe mais de uma NFe selecionada"), ui::mrYes);
    // Opened again so the editor starts from the stored text and not from the refused edit. That
    // is why " doca 3" appears only once in the result.
    AbreObservacoes(kRemarkSaida, 9755);
    EditaESalva(gerenciador, QStringLiteral("ns"), QStringLiteral(" doca 3"));
    // The saved remark ends with a line break that was not typed: "antes" plus " doca 3" is stored
    // with CRLF after it.
    for (int id : {9755, 9756, 9757})
        EXPECT_EQ(ObservacaoSaida(id), QStringLiteral("antes doca 3\r\n")) << id;
}

// A cancelled note ticked after the first keeps its remark and is named.
TEST_F(ObservacoesTest, NotaCanceladaNaSelecaoFicaComoEstava)
{
    GerenciadorDeTeste gerenciador(9753, 9755);
    AbreObservacoes(kRemarkSaida, 9753);
    // The question comes before anything is written, and the notice about cancelled documents
    // follows it, so the prompts are listed in that order.
    prompts.Expect(QStringLiteral("Existe mais de uma NFe selecionada"), ui::mrYes);
    prompts.Expect(QStringLiteral("Observações não gravadas nos documentos cancelados: 9754."), ui::mrOk);
    EditaESalva(gerenciador, QStringLiteral("ns"), QStringLiteral("!"));
    EXPECT_EQ(ObservacaoSaida(9753), QStringLiteral("antes!\r\n"));
    EXPECT_EQ(ObservacaoSaida(9754), QStringLiteral("antes"));
    EXPECT_EQ(ObservacaoSaida(9755), QStringLiteral("antes!\r\n"));
}

// One CT-e is written without a question; an MDF-e remark goes to the
// MDF-e, never to the exit note of the same id; a remark of no kind writes
// nothing and says so.
TEST_F(ObservacoesTest, CTeMDFeESemTipo)
{
    GerenciadorDeTeste umCTe(9753, 9753);
    AbreObservacoes(QStringLiteral("SELECT OBSERVACOES_GERAIS AS OBSERVACOES, ID_CTE FROM VORNA_FIS.CTE "
                                   "WHERE ID_CTE = :ID"),
                    9753);
    EditaESalva(umCTe, QStringLiteral("ct"), QStringLiteral("Carga paletizada"));
    // Checked before the later steps script their own prompts: with a single document selected
    // there is nothing to confirm.
    EXPECT_TRUE(prompts.Prompts().empty());
    EXPECT_EQ(Texto(QStringLiteral("SELECT OBSERVACOES_GERAIS FROM VORNA_FIS.CTE WHERE ID_CTE = :ID"), 9753),
              QStringLiteral("Carga paletizada\r\n"));

    // This manager would select four exit notes, yet the MDF-e save below expects no question, as
    // it concerns just the open MDF-e.
    GerenciadorDeTeste notas(9753, 9756);
    AbreObservacoes(QStringLiteral("SELECT INFORMACAO_COMPLEMENTAR AS OBSERVACOES, ID_MDFE FROM VORNA_FIS.MDFE "
                                   "WHERE ID_MDFE = :ID"),
                    9753);
    EditaESalva(notas, QStringLiteral("mdf"), QStringLiteral("Lacre 5521"));
    EXPECT_EQ(Texto(QStringLiteral("SELECT INFORMACAO_COMPLEMENTAR FROM VORNA_FIS.MDFE WHERE ID_MDFE = :ID"), 9753),
              QStringLiteral("Lacre 5521\r\n"));
    // Exit note 9753 has the same id as the MDF-e and must keep its own remark.
    EXPECT_EQ(ObservacaoSaida(9753), QStringLiteral("antes"));

    AbreObservacoes(kRemarkSaida, 9753);
    prompts.Expect(QStringLiteral("o tipo do documento não foi informado"), ui::mrOk);
    // The empty kind leaves the editor with no table to write to, so the typed text is given up
    // and the clerk is told.
    EditaESalva(notas, QString(), QStringLiteral("perdido"));
    // The cancelled 9754 is left out, as a save would skip it anyway; these three are the ones
    // that could have changed.
    for (int id : {9753, 9755, 9756})
        EXPECT_EQ(ObservacaoSaida(id), QStringLiteral("antes"));
}

// The remark of a cancelled document is shown read-only.
TEST_F(ObservacoesTest, DocumentoCanceladoSoLeitura)
{
    GerenciadorDeTeste gerenciador(9754, 9754);
    AbreObservacoes(kRemarkSaida, 9754);
    ui::FormPtr<TF_eDocObservacao> editor = ui::MakeForm<TF_eDocObservacao>(nullptr, prompts);
    // This situation is what makes the memo read-only. No database is handed over, since the form
    // is left through B_Sair without saving.
    editor->prc_set_situacaoDocumento(QStringLiteral("C"));
    editor->prc_set_tipoObservacao(QStringLiteral("ns"));
    editor->prc_set_dsObservacoes(&dsObservacoes);
    editor->prc_set_telaEdoc(&gerenciador);
    bool somenteLeitura = false;
    WhileModal([&] {
        // Read while the form is open and kept in a local, so it can be checked after ShowModal
        // returns.
        somenteLeitura = editor->DBMemo1->ReadOnly();
        ui::testing::Screenshot(editor.get(), QStringLiteral("observacoes_cancelada"));
        ClickButton(editor.get(), QStringLiteral("B_Sair"));
    });
    editor->ShowModal();
    EXPECT_TRUE(somenteLeitura);
    EXPECT_EQ(editor->DBMemo1->Text(), QStringLiteral("antes"));
}

} // namespace
} // namespace ne::edoc::observacoes
