// A clerk opens the remarks of the ticked documents from the load-list and
// trip tabs of both manager windows, and prints the sanitary certificate of
// an authorised note from the NF-e tab. The remarks editor and the
// certificate's print dialog are recording doubles of their roads: what
// the window hands them is what is checked.
#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "empresa_no_servidor.h"

#include "core/module_roads.h"
#include "core/road_registry.h"
#include "core/u_vorna_db.h"
#include "edoc/observacoes/tf_edoc_observacao.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

#include <optional>

namespace ne::edoc::janelas {
namespace {

using namespace ne::ui::testing;

// A copy of what one call to the editor received, so the checks do not depend on where the
// window's dataset stands afterwards.
struct Aberto {
    QString tipo, situacao, texto;
    double idNota = 0, idCte = 0;
};

// Opens nothing and returns at once, so the window carries on as if the editor had been closed.
// Each call adds one entry, which lets the tests count openings as well as check their content.
class EditorGravado final : public IEditorObservacoes {
public:
    void Edita(QWidget*, IImplementsEdoc&, data::DataSource& observacoes, const QString& tipo,
               const QString& situacao) override
    {
        // Reads the row the dataset stands on at the moment of the call. Both id fields are read
        // whatever the kind, so the window's remarks row must have both for notes and CT-es alike.
        data::DataSet& linha = *observacoes.GetDataSet();
        abertos.push_back({tipo, situacao, linha.FieldByName(u"OBSERVACOES").AsString(),
                           linha.FieldByName(u"ID_NOTA_FISCAL").AsFloat(), linha.FieldByName(u"ID_CTE").AsFloat()});
    }
    std::vector<Aberto> abertos;
};

// Records the exit note number of each opening, without showing a dialog.
class CertificadoGravado final : public core::IDialogoCertificadoSanitario {
public:
    void Abre(QWidget*, double sequencialNotaSaida) override { notas.push_back(sequencialNotaSaida); }
    std::vector<double> notas;
};

// Builds the data and puts the two doubles on their roads for each test. The fixture keeps its own
// pointers to them, because the tests read the recorded calls from there.
class ObservacoesJanelaTest : public ::testing::Test {
protected:
    ObservacoesJanelaTest()
    {
        ui::App();
        RegistraJanelasEdoc();
        core::Road<IEditorObservacoes>::Register(editor);
        core::Road<core::IDialogoCertificadoSanitario>::Register(certificado);
        // Load list 9000850: notes 9000850 and 9000851 in typing, 9000852
        // authorised, 9000853 cancelled; a CT-e trip carries the first.
        const char* situacoes = "DDAC";
        // The letters go by position: i = 2 gives note 9000852 the 'A' of an authorised note, and
        // i = 3 gives 9000853 the 'C'.
        for (int i = 0; i < 4; ++i) {
            const int id = 9000850 + i;
            Exec(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, "
                                "FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, NOME_DEST, VALOR_TOTAL, TIPO_DOCUMENTO, ORIGEM, "
                                "DATA_CRIACAO) VALUES (:ID, 1, 1, :S, 1, :ID, '1', 'FRIGORIFICO SERRA AZUL', 100, 1, "
                                "'A', SYSDATE)"),
                 {{"ID", id}, {"S", QString(QChar::fromLatin1(situacoes[i]))}});
            Exec(QStringLiteral("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO) "
                                "VALUES (:ID, 1, 9000850)"),
                 {{"ID", id}});
            // The exit note is 'D' for all four, unlike the fiscal note, so a "C" that reaches the
            // editor cannot come from this column. Each remark carries its note's number, which
            // tells whose text was handed over.
            Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                                "SEQUENCIAL_ROMANEIO, SITUACAO, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO, OBSERVACOES_CORPO) "
                                "VALUES (:ID, 1, :ID, 9000850, 'D', :ID, :ID, :OBS)"),
                 {{"ID", id}, {"OBS", QStringLiteral("Entrega %1").arg(id)}});
        }
        Exec(QStringLiteral("INSERT INTO VORNA_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, SITUACAO) VALUES (9000850, 'D')"));
        Exec(QStringLiteral("INSERT INTO VORNA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_CTE, SERIE, ESPECIE, SITUACAO, "
                            "FORMA_EMISSAO, DATA_EMISSAO, ID_CTE_VIAGEM, OBSERVACOES_GERAIS) VALUES (9000850, 1, 9000850, "
                            "'1', 'CTe', 'D', 1, TRUNC(SYSDATE), 9000850, 'Carga paletizada')"));
        // This row is the only tie between the load list and the trip: it joins the CT-e to exit
        // note 9000850, which belongs to load list 9000850. Without it the trip tab would have no
        // way to that CT-e.
        Exec(QStringLiteral("INSERT INTO VORNA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE, "
                            "SEQUENCIAL_NOTA_SAIDA) VALUES (9000850, 9000850, 9000850, 9000850)"));
    }
    // The roads are reached through static calls and would keep the doubles registered beyond the
    // test. One test has already taken the editor off when this runs, so Unregister has to accept
    // an empty road.
    ~ObservacoesJanelaTest() override
    {
        core::Road<IEditorObservacoes>::Unregister();
        core::Road<core::IDialogoCertificadoSanitario>::Unregister();
    }

    void Exec(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {})
    {
        // A QString is bound as text and every other type as a float, which suits the integer ids
        // used here. A date or another kind of value would need a case of its own.
        data::Params params;
        for (const auto& [nome, valor] : valores)
            params.CreateParam(valor.typeId() == QMetaType::QString ? data::ftString : data::ftFloat,
                               QString::fromLatin1(nome))
                .SetValue(valor);
        db.ExecSQL(sql, params);
    }

    // The load list's notes ticked by their rows, with the mouse.
    static void Marca(TF_eDocBase& janela, std::initializer_list<int> numeros)
    {
        // A click flips a tick, so all are cleared first and exactly the given notes end up
        // ticked. After {9000850, 9000851}, a call with {9000852} leaves one tick, and an empty
        // list leaves none.
        ClickButton(&janela, QStringLiteral("b_DesmarcarTodos"));
        // Rows are found by document number and not by position, so the order of the grid does not
        // matter. A number that is not in the grid is passed over without an error.
        for (const int numero : numeros)
            for (int linha = 0; linha < janela.DBTVRomaneio->RowCount(); ++linha)
                if (janela.DBTVRomaneio->CellValue(linha, QStringLiteral("NUMERO_DOCUMENTO")).toInt() == numero)
                    ClickCell(janela.DBTVRomaneio, linha, 0);
    }

    // The remarks of the load list on the window `servidor` names.
    void NoRomaneio(bool servidor, const std::function<void(TF_eDocBase&)>& passos)
    {
        // Made only for the server window, and before CriaGerenciadorEdoc, since the kind of
        // window depends on it. Declared above g, it also outlives the window that talks to it.
        std::optional<teste::EmpresaNoServidor> empresa;
        if (servidor)
            empresa.emplace(db);
        core::LimpaClausulaIn(14);
        core::InsereClausulaIn(14, 9000850.0);
        const auto g = CriaGerenciadorEdoc(0, 1);
        g->fncSetIdentificador(IdentificadorNotaEntrada());
        auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
        ASSERT_NE(janela, nullptr);
        // Stops a test from running its steps on the other kind of window, where they could pass
        // for the wrong reason.
        ASSERT_EQ(janela->CaminhoServidor(), servidor);
        // The steps wait until gerenciarRomaneio shows the window; closing it after them is what
        // lets that call return.
        WhileModal([&] {
            passos(*janela);
            janela->Close();
        });
        g->gerenciarRomaneio();
    }

    // The order of the members counts: db refers into standIn, and all four are ready before the
    // constructor's body inserts rows and registers the doubles.
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    std::shared_ptr<EditorGravado> editor = std::make_shared<EditorGravado>();
    std::shared_ptr<CertificadoGravado> certificado = std::make_shared<CertificadoGravado>();
};

// Two ticked notes hand the first's remark and situation, as an exit
// note's; an authorised note is refused, a cancelled one passes (the
// editor shows it read-only); the trip's CT-e after them hands its own
// remark, kind "ct".
TEST_F(ObservacoesJanelaTest, TheFirstTickedDocumentsRemarkReachesTheEditor)
{
    // Both windows work on the same rows within one fixture. The record is cleared on each pass,
    // so the indexes 0, 1 and 2 below count that window's openings only.
    for (const bool servidor : {false, true}) {
        SCOPED_TRACE(servidor ? "server window" : "component window");
        editor->abertos.clear();
        NoRomaneio(servidor, [&](TF_eDocBase& janela) {
            EXPECT_TRUE(janela.btnObservacoesRomaneio->Visible());
            // Two notes are ticked, yet one opening is expected, with the text of 9000850 and not
            // of 9000851.
            Marca(janela, {9000850, 9000851});
            ClickButton(&janela, QStringLiteral("btnObservacoesRomaneio"));
            ASSERT_EQ(editor->abertos.size(), 1u) << janela.Log().Texts().join('\n').toStdString();
            EXPECT_EQ(editor->abertos[0].tipo, "ns");
            EXPECT_EQ(editor->abertos[0].situacao, "D");
            EXPECT_EQ(editor->abertos[0].texto, "Entrega 9000850");
            EXPECT_EQ(editor->abertos[0].idNota, 9000850);

            {
                // The block limits the scripted dialogs to the two refusals. Each one is queued
                // just before the click that brings it up.
                ScriptedDialogs dialogs;
                dialogs.Expect(QStringLiteral("Somente é permitido alterar observações de notas fiscais em digitaçao!"));
                Marca(janela, {9000852});
                ClickButton(&janela, QStringLiteral("btnObservacoesRomaneio"));
                dialogs.Expect(QStringLiteral("Selecione uma nota para prosseguir!"));
                // The empty list only clears the ticks, which leads to the request to select a
                // note.
                Marca(janela, {});
                ClickButton(&janela, QStringLiteral("btnObservacoesRomaneio"));
            }
            EXPECT_EQ(editor->abertos.size(), 1u) << "refused selections open nothing";
            // The cancelled note makes the second entry. It shows that the refusal above is for
            // the authorised note and not for everything out of typing.
            Marca(janela, {9000853});
            ClickButton(&janela, QStringLiteral("btnObservacoesRomaneio"));
            ASSERT_EQ(editor->abertos.size(), 2u);
            EXPECT_EQ(editor->abertos[1].situacao, "C") << "shown read-only";
            EXPECT_EQ(editor->abertos[1].texto, "Entrega 9000853");

            ClickTab(janela.PageControl1, janela.TabSheetViagem);
            EXPECT_TRUE(janela.btnObservacoesViagem->Visible());
            Screenshot(&janela, servidor ? QStringLiteral("edoc_observacoes_viagem_servidor")
                                         : QStringLiteral("edoc_observacoes_viagem"));
            // The button acts on the trip tab with no row clicked first, and the third entry must
            // hold the CT-e's own remark and id instead of those of a note.
            ClickButton(&janela, QStringLiteral("btnObservacoesViagem"));
            ASSERT_EQ(editor->abertos.size(), 3u) << janela.Log().Texts().join('\n').toStdString();
            EXPECT_EQ(editor->abertos[2].tipo, "ct");
            EXPECT_EQ(editor->abertos[2].texto, "Carga paletizada");
            EXPECT_EQ(editor->abertos[2].idCte, 9000850);
            EXPECT_EQ(editor->abertos[2].situacao, "D");
        });
    }
}

// The module's editor on the window's remarks row: the clerk adds to the
// first note's remark and saves, and both ticked notes get the text.
TEST_F(ObservacoesJanelaTest, TheEditorWritesTheTypedRemarkIntoTheTickedNotes)
{
    // Takes the double's place on the road and drives the module's real form, so the test covers
    // the whole way from the button to the stored text.
    class EditorDoModulo final : public IEditorObservacoes {
    public:
        void Edita(QWidget* dono, IImplementsEdoc& tela, data::DataSource& observacoes, const QString& tipo,
                   const QString& situacao) override
        {
            // Declared before the form that receives it, so it is still there when the form is
            // destroyed. The question comes because two notes are ticked, and Yes lets the text go
            // to both.
            ScriptedPrompts prompts;
            prompts.Expect(QStringLiteral("Existe mais de uma NFe selecionada"), ui::mrYes);
            ui::FormPtr<observacoes::TF_eDocObservacao> editor =
                ui::MakeForm<observacoes::TF_eDocObservacao>(dono, prompts);
            // The form gets its situation, kind, data row and window before it is shown; these are
            // the same four things the recording double is handed.
            editor->prc_set_situacaoDocumento(situacao);
            editor->prc_set_tipoObservacao(tipo);
            editor->prc_set_dsObservacoes(&observacoes);
            editor->prc_set_telaEdoc(&tela);
            // A second modal level: the remarks window is still modal beneath, and these steps are
            // set up just before ShowModal so that they run on the editor.
            WhileModal([&] {
                // The typed text joins the remark already in the memo: "Entrega 9000850" becomes
                // "Entrega 9000850, doca 3".
                TypeInto(editor.get(), QStringLiteral("DBMemo1"), QStringLiteral(", doca 3"));
                Screenshot(editor.get(), QStringLiteral("edoc_observacoes_editor"));
                ClickButton(editor.get(), QStringLiteral("B_Grava"));
            });
            editor->ShowModal();
        }
    };
    // Replaces the double registered by the constructor. The fixture's destructor takes this one
    // off the road as well.
    core::Road<IEditorObservacoes>::Register(std::make_shared<EditorDoModulo>());
    NoRomaneio(false, [&](TF_eDocBase& janela) {
        Marca(janela, {9000850, 9000851});
        ClickButton(&janela, QStringLiteral("btnObservacoesRomaneio"));
    });
    for (const double id : {9000850.0, 9000851.0}) {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        // Both notes must hold the first note's text, so 9000851 loses its own "Entrega 9000851"
        // instead of having the addition joined to it. The stored text ends with a line break that
        // the clerk did not type.
        EXPECT_EQ(db.SelectRow(QStringLiteral("SELECT OBSERVACOES_CORPO FROM VORNA_MAT.NOTA_SAIDA "
                                              "WHERE ID_NOTA_FISCAL = :ID"),
                               params)[0]
                      .toString(),
                  QStringLiteral("Entrega 9000850, doca 3\r\n"))
            << id;
    }
}

// A CT-e no longer in typing keeps its remark; without the editor in the
// build the button says the function is not there.
TEST_F(ObservacoesJanelaTest, ACTeOutOfTypingIsRefusedAndAMissingEditorIsSaid)
{
    // Changed before the window opens, so that its queries already find the CT-e out of typing.
    Exec(QStringLiteral("UPDATE VORNA_FIS.CTE SET SITUACAO = 'A' WHERE ID_CTE = 9000850"));
    NoRomaneio(false, [&](TF_eDocBase& janela) {
        ClickTab(janela.PageControl1, janela.TabSheetViagem);
        ClickCell(janela.DBTVViagem, 0, 0);
        {
            ScriptedDialogs dialogs;
            dialogs.Expect(QStringLiteral("Somente é permitido alterar observações de conhecimento de transporte em "
                                          "digitaçao!"));
            ClickButton(&janela, QStringLiteral("btnObservacoesViagem"));
        }
        EXPECT_TRUE(editor->abertos.empty());

        // Taken off while the window is open, so the button has to look for the editor when
        // clicked. Note 9000850 is still in typing, which rules out the refusal by situation as
        // the cause.
        core::Road<IEditorObservacoes>::Unregister();
        ClickTab(janela.PageControl1, janela.TabSheetRomaneio);
        Marca(janela, {9000850});
        ClickButton(&janela, QStringLiteral("btnObservacoesRomaneio"));
        // The missing function is told in the window's log, so no dialog is scripted for it.
        EXPECT_TRUE(janela.Log().Texts().join('\n').contains(QStringLiteral("Função não disponível")))
            << janela.Log().Texts().join('\n').toStdString();
    });
}

// The certificate of an authorised note is printed through its dialog, for
// the note's exit note; a note in typing shows no such button.
TEST_F(ObservacoesJanelaTest, AnAuthorisedNotesCertificateIsPrintedThroughItsDialog)
{
    // The authorised note shows the button and the one in typing does not. Each pass makes its own
    // window, and both add to the same record.
    for (const auto& [idNota, visivel] : {std::pair{9000852, true}, std::pair{9000850, false}}) {
        const auto g = CriaGerenciadorEdoc(0, 1);
        g->fncSetIdentificador(QStringLiteral("Ex_F_Romaneio"));
        auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
        ASSERT_NE(janela, nullptr);
        // Lambdas could not capture a structured binding by reference before C++20, so visivel is
        // copied under its own name.
        WhileModal([&, visivel = visivel] {
            EXPECT_EQ(janela->BtnCertificados->Visible(), visivel);
            if (visivel)
                ClickButton(janela, QStringLiteral("BtnCertificados"));
            janela->Close();
        });
        // The note is passed directly by its id, so no list has to be filled beforehand.
        g->gerenciarNFe(idNota);
    }
    // One entry for two windows: only the first pass clicks the button. The fixture gives the exit
    // note the same number as its fiscal note, hence 9000852.
    EXPECT_EQ(certificado->notas, std::vector<double>{9000852});
}

} // namespace
} // namespace ne::edoc::janelas
