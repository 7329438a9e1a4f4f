// A clerk cancels two authorised notes of the demo's load list 9060 through
// the manager server window: two notes ticked with the mouse, Cancela
// pressed, the question answered, the justification typed in the dialog;
// the two notes cancelled at the fake and in the database, the others
// untouched. And a service note cancelled from the NFS-e tab of either
// window.
#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/cancelamento_nfe_janela.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "empresa_no_servidor.h"

#include "core/u_vorna_db.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <utility>

#include <gtest/gtest.h>

namespace ne::edoc::janelas {
namespace {

using ui::testing::WhileModal;

// The ids of the list are read from the database and the ids to be cancelled from the window's own
// selection; the final loop holds one against the other, so each note is checked by id and neither
// the query nor the grid needs a known order.
TEST(CancelamentoNFeServidorJanelaTest, TwoTickedAuthorisedNotesAreCancelledWithTheTypedJustification)
{
    ui::App();
    RegistraJanelasEdoc();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    teste::EmpresaNoServidor empresa(db);
    const QString& cnpj = empresa.cnpj;
    test::ManagerServidorFake& servidor = empresa.servidor;
    // Every note of the load list authorised, and known to the server.
    std::vector<double> ids;
    for (const std::vector<QVariant>& linha :
         db.SelectRows(QStringLiteral("SELECT N.ID_NOTA_FISCAL FROM VORNA_NFE.NOTA_FISCAL N "
                                      "JOIN VORNA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
                                      "WHERE S.SEQUENCIAL_ROMANEIO = 9060"),
                       {}))
        ids.push_back(linha[0].toDouble());
    for (const double id : ids) {
        // The 44 digits of the key are 6 + 14 + 5 + 9 + 1 + 8 + 1. An id of 9000650 becomes number
        // 009000650 and code 09000650. The last digit is a constant 7, not worked out from the
        // others; what counts here is that the note row and the server's document carry the same
        // key.
        const QString chave = QStringLiteral("422612") + cnpj + QStringLiteral("55001") +
                              QStringLiteral("%1").arg(qlonglong(id) % 1000000000, 9, 10, QLatin1Char('0')) +
                              QStringLiteral("1") + QStringLiteral("%1").arg(qlonglong(id) % 100000000, 8, 10, QLatin1Char('0')) +
                              QStringLiteral("7");
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        p.CreateParam(data::ftString, QStringLiteral("C")).SetAsString(chave);
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'A', CHAVE_ACESSO = :C, "
                                  "NUMERO_PROTOCOLO = '142000000000001' WHERE ID_NOTA_FISCAL = :ID"),
                   p);
        test::DocumentoManager d;
        d.chave = chave;
        servidor.Adiciona(d);
    }
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 9060.0);

    const auto g = CriaGerenciadorEdoc(0, 1);
    g->fncSetIdentificador(IdentificadorNotaEntrada());
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(janela, nullptr);
    std::vector<double> canceladas;
    WhileModal([&] {
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        // Rows count from 0, so this takes the second and fourth and leaves the third unticked
        // between them: cancelling the whole stretch would be noticed. The list needs at least
        // four notes.
        for (const int linha : {1, 3})
            ui::testing::ClickCell(janela->DBTVRomaneio, linha, 0);
        // Read before the cancellation, while the ticks still stand for what the clerk chose.
        data::Query* selecao = janela->selecionarNFe();
        for (selecao->First(); !selecao->Eof(); selecao->Next())
            canceladas.push_back(selecao->FieldByName(u"ID_NOTA_FISCAL").AsFloat());
        ASSERT_EQ(canceladas.size(), 2u);

        ui::testing::ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Deseja realmente Cancelar esta(s) NFe(s)?"), ui::mrYes);
        WhileModal([&] {
            QWidget* dialogo = QApplication::activeModalWidget();
            ASSERT_NE(dialogo, nullptr);
            ui::testing::TypeInto(dialogo, QStringLiteral("MemoJustificativaCancelamento"),
                                  QStringLiteral("Cliente desistiu da compra"));
            ui::testing::ClickButton(dialogo, QStringLiteral("SpeedButton2"));
        });
        ui::testing::ClickButton(janela, QStringLiteral("btnCancela"));
        // Two requests are expected, one for each ticked note. The click returned after both
        // dialogs were answered, so the server's record can be read at once.
        EXPECT_EQ(servidor.CancelamentosNFe().size(), 2u) << janela->Log().Texts().join('\n').toStdString();
        EXPECT_TRUE(janela->btnCancela->Enabled());
        janela->Close();
    });
    g->gerenciarRomaneio();

    for (const double id : ids) {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        const std::vector<QVariant> l = db.SelectRow(
            QStringLiteral("SELECT SITUACAO, JUSTIFICATIVA_CANCELAMENTO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"), p);
        // Exact comparison of doubles works here: both sides are whole numbers read from the same
        // column.
        const bool cancelada = std::find(canceladas.begin(), canceladas.end(), id) != canceladas.end();
        EXPECT_EQ(l[0].toString(), cancelada ? "C" : "A") << id;
        if (cancelada)
            EXPECT_EQ(l[1].toString(), "Cliente desistiu da compra") << id;
    }
}

// A cancellation the manager refused before it registered anything (it does
// not know the note) leaves the note authorised with nothing stored; one it
// took and then failed may have reached SEFAZ, so the note waits in
// processing with its justification for the resolve. Either way the window
// stays usable.
TEST(CancelamentoNFeServidorJanelaTest, ARefusalBeforeTheRequestLeftKeepsTheNoteAuthorisedAndOneAfterLeavesItToTheResolve)
{
    // One way for the cancellation to fail, with what is to be found afterwards.
    // conhecidaNoServidor and resposta shape the server's side; situacao, comJustificativa and
    // noLog are the expected note status, whether the typed text was kept, and a fragment of the
    // window's log.
    struct Caso {
        const char* nome;
        bool conhecidaNoServidor;
        QByteArray resposta;  // injected answer of the cancel request, empty: the fake's own
        const char* situacao;
        bool comJustificativa;
        const char* noLog;
    };
    // In the first row the server has no such document, so the note must stay 'A' without text. In
    // the second it has the document but answers with an exception: the status becomes 'P', the
    // justification stays, and the last field of the answer, "Tempo esgotado aguardando a SEFAZ",
    // has to reach the log.
    const Caso casos[] = {
        {"unknown to the manager", false, {}, "A", false, "não foi enviado; ela continua autorizada"},
        {"failed after the manager took it", true, "EXCEPTION|EspdManagerException|Tempo esgotado aguardando a SEFAZ",
         "P", true, "Tempo esgotado aguardando a SEFAZ"},
    };
    ui::App();
    RegistraJanelasEdoc();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A new database and server in each pass keep the first case's note and documents out of
        // the second.
        test::StandInDb standIn;
        data::Database& db = standIn.Db();
        teste::EmpresaNoServidor empresa(db);
        const std::vector<QVariant> primeira =
            db.SelectRow(QStringLiteral("SELECT MIN(N.ID_NOTA_FISCAL) FROM VORNA_NFE.NOTA_FISCAL N "
                                        "JOIN VORNA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
                                        "WHERE S.SEQUENCIAL_ROMANEIO = 9060"),
                         {});
        ASSERT_FALSE(primeira.empty());
        const double id = primeira[0].toDouble();
        // Again 44 digits, 6 + 14 + 9 + 5 + 10, with just the last five digits of the id in them:
        // 9000650 would give 00650, hence number 000000650.
        const QString chave = QStringLiteral("422612") + empresa.cnpj + QStringLiteral("550010000") +
                              QStringLiteral("%1").arg(qlonglong(id) % 100000, 5, 10, QLatin1Char('0')) +
                              QStringLiteral("1123456787");
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        p.CreateParam(data::ftString, QStringLiteral("C")).SetAsString(chave);
        // JUSTIFICATIVA_CANCELAMENTO is emptied so that the comparison at the end sees what this
        // cancellation stored and nothing from the demo data.
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'A', CHAVE_ACESSO = :C, "
                                  "NUMERO_PROTOCOLO = '142000000000001', JUSTIFICATIVA_CANCELAMENTO = NULL "
                                  "WHERE ID_NOTA_FISCAL = :ID"),
                   p);
        if (caso.conhecidaNoServidor) {
            test::DocumentoManager d;
            d.chave = chave;
            empresa.servidor.Adiciona(d);
        }
        // The injected answer takes the place of the fake's own on the cancel route. An empty one
        // means no injection, so the first case gets the fake's own reply about a key it was not
        // given.
        if (!caso.resposta.isEmpty())
            empresa.servidor.InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfe/cancela"), caso.resposta);
        core::LimpaClausulaIn(14);
        core::InsereClausulaIn(14, 9060.0);

        const auto g = CriaGerenciadorEdoc(0, 1);
        g->fncSetIdentificador(IdentificadorNotaEntrada());
        auto* janela = dynamic_cast<TF_eDoc*>(g.get());
        ASSERT_NE(janela, nullptr);
        WhileModal([&] {
            ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
            ui::testing::ClickCell(janela->DBTVRomaneio, 0, 0);
            data::Query* selecao = janela->selecionarNFe();
            selecao->First();
            ASSERT_FALSE(selecao->Eof());
            // The key and status were prepared for the lowest id of the list, so row 0 has to be
            // that note; otherwise the case would run on another one.
            ASSERT_EQ(selecao->FieldByName(u"ID_NOTA_FISCAL").AsFloat(), id);
            ui::testing::ScriptedDialogs dialogs;
            // Both cases show the clerk the same two dialogs; the log and the stored status are
            // what tell them apart.
            dialogs.Expect(QStringLiteral("Deseja realmente Cancelar esta(s) NFe(s)?"), ui::mrYes)
                .Expect(QStringLiteral("Ocorreu um erro durante o cancelamento da NFe."));
            WhileModal([&] {
                QWidget* dialogo = QApplication::activeModalWidget();
                ASSERT_NE(dialogo, nullptr);
                ui::testing::TypeInto(dialogo, QStringLiteral("MemoJustificativaCancelamento"),
                                      QStringLiteral("Cliente desistiu da compra"));
                ui::testing::ClickButton(dialogo, QStringLiteral("SpeedButton2"));
            });
            ui::testing::ClickButton(janela, QStringLiteral("btnCancela"));
            const QString log = janela->Log().Texts().join('\n');
            EXPECT_TRUE(log.contains(QString::fromUtf8(caso.noLog))) << log.toStdString();
            EXPECT_TRUE(janela->btnCancela->Enabled() && janela->btnResolve->Enabled() && janela->btnImprime->Enabled());
            janela->Close();
        });
        g->gerenciarRomaneio();

        data::Params daNota;
        daNota.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        const std::vector<QVariant> nota = db.SelectRow(
            QStringLiteral("SELECT SITUACAO, JUSTIFICATIVA_CANCELAMENTO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
            daNota);
        ASSERT_EQ(nota.size(), 2u);
        EXPECT_EQ(nota[0].toString(), QString::fromUtf8(caso.situacao));
        // A null column reads as a null QString, which Qt holds equal to an empty one, so the
        // first case passes on either.
        EXPECT_EQ(nota[1].toString(), caso.comJustificativa ? QStringLiteral("Cliente desistiu da compra") : QString());
    }
}

// From the load-list tab, a note shipped with the reader is given up
// against the closed reception the clerk types in the dialog, which reaches
// the note's reversal.
TEST(CancelamentoNFeServidorJanelaTest, ALoadListNoteShippedWithTheReaderIsReversedWithItsReception)
{
    ui::App();
    RegistraJanelasEdoc();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    teste::EmpresaNoServidor empresa(db);
    // With this switch on, the dialog is expected to show the panel for the physical reception,
    // which the test looks for before typing in it.
    db.ExecSQL(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET EXIGE_RECEPCAO_CANCELAMENTO = 1 WHERE CODIGO_EMPRESA = 1"));
    // Written out in the layout used above: 422612, the 14 digits of the CNPJ, 55001, number
    // 009000650, 1, code 09000650 and a final 7. The update below changes nothing but the key, so
    // the note's status comes from the demo data.
    const QString chave = QStringLiteral("42261211222333000181550010090006501090006507");
    data::Params p;
    p.CreateParam(data::ftString, QStringLiteral("C")).SetAsString(chave);
    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = :C WHERE ID_NOTA_FISCAL = 9000650"), p);
    test::DocumentoManager d;
    d.chave = chave;
    empresa.servidor.Adiciona(d);
    core::LimpaClausulaIn(14);
    // In this test the load list and the note share the number 9000650: here it selects the list,
    // in the loop below it finds the note.
    core::InsereClausulaIn(14, 9000650.0);

    const auto g = CriaGerenciadorEdoc(0, 1);
    g->fncSetIdentificador(IdentificadorNotaEntrada());
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        data::Query& lista = *janela->Q_Romaneio;
        // The click needs a row number, so the query behind the grid is walked and the rows before
        // the note are counted: were it the third, linha would be 2. A walk that reaches the end
        // has not found the note, which the Eof check reports.
        int linha = 0;
        for (lista.First(); !lista.Eof() && lista.FieldByName(u"ID_NOTA_FISCAL").AsFloat() != 9000650; lista.Next())
            ++linha;
        ASSERT_FALSE(lista.Eof()) << "note 9000650 listed";
        ui::testing::ClickCell(janela->DBTVRomaneio, linha, 0);
        ui::testing::ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Deseja realmente Cancelar esta(s) NFe(s)?"), ui::mrYes);
        WhileModal([&] {
            // Cast to the dialog's own class, since the panel is a member of it; the result is
            // also null if some other widget is the active one.
            auto* dialogo = dynamic_cast<TF_eDocNFeCancelamento*>(QApplication::activeModalWidget());
            ASSERT_NE(dialogo, nullptr);
            EXPECT_TRUE(dialogo->pnlRecepcaoFisica->Visible());
            ui::testing::TypeInto(dialogo, QStringLiteral("MemoJustificativaCancelamento"),
                                  QStringLiteral("Cliente devolveu a carga"));
            ui::testing::TypeInto(dialogo, QStringLiteral("edtRecepcaoFisica"), QStringLiteral("9000651"));
            ui::testing::ClickButton(dialogo, QStringLiteral("SpeedButton2"));
        });
        ui::testing::ClickButton(janela, QStringLiteral("btnCancela"));
        janela->Close();
    });
    g->gerenciarRomaneio();

    // The inner join gives a row only if the reversal was written, so an empty result means that
    // the note has none.
    const std::vector<QVariant> estorno = db.SelectRow(
        QStringLiteral("SELECT N.SITUACAO, E.MOTIVO_CANCELAMENTO, E.ID_RECEPCAO_FISICA FROM VORNA_NFE.NOTA_FISCAL N "
                       "JOIN VORNA_NFE.ESTORNO_NOTA_FISCAL E ON E.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
                       "WHERE N.ID_NOTA_FISCAL = 9000650"),
        {});
    ASSERT_FALSE(estorno.empty());
    EXPECT_EQ(estorno[0].toString(), "C");
    EXPECT_EQ(estorno[1].toString(), "D");
    EXPECT_EQ(estorno[2].toDouble(), 9000651);
}

// The NFS-e tab's Cancela on both windows: service notes always go to the
// manager server, found by their integration id, and close at once.
TEST(CancelamentoNFeServidorJanelaTest, AServiceNoteIsCancelledFromTheNfseTabOfEitherWindow)
{
    ui::App();
    RegistraJanelasEdoc();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    teste::EmpresaNoServidor empresa(db);
    // Both passes share one database and one server, so the requests add up: 'M' with note 9000660
    // first, then 'N' with 9000661. The setting is rewritten in each pass before the window is
    // created, and the CaminhoServidor check confirms that it took effect.
    for (const auto& [mensageiro, id] : {std::pair{"M", 9000660}, std::pair{"N", 9000661}}) {
        data::Params m;
        m.CreateParam(data::ftString, QStringLiteral("M")).SetAsString(QString::fromLatin1(mensageiro));
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = :M WHERE CODIGO_EMPRESA = 1"), m);
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, "
                                  "SITUACAO, FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, NOME_DEST, VALOR_TOTAL, "
                                  "TIPO_DOCUMENTO, DATA_CRIACAO) VALUES (:ID, 1, 1, 'A', 1, :ID, '3', 'TOMADOR DEMO', "
                                  "350, 1, SYSDATE)"),
                   p);
        // The integration id is the note's id as text, "9000660" in the first pass; chave is not
        // set for a service note.
        test::DocumentoManager d;
        d.idIntegracao = QString::number(id);
        d.numero = QString::number(id);
        empresa.servidor.AdicionaNFSe(d);
        // Slot 79 holds note ids rather than load list numbers, and gerenciarNFSe is told which
        // slot to use. With one id in it, row 0 is the note just inserted.
        core::LimpaClausulaIn(79);
        core::InsereClausulaIn(79, double(id));

        const auto g = CriaGerenciadorEdoc(0, 1);
        auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
        ASSERT_NE(janela, nullptr);
        EXPECT_EQ(janela->CaminhoServidor(), QLatin1String(mensageiro) == u"M");
        WhileModal([&] {
            ui::testing::ClickCell(janela->DBTVNFSe, 0, 0);
            ui::testing::ScriptedDialogs dialogs;
            dialogs.Expect(QStringLiteral("Deseja realmente Cancelar esta(s) NFe(s)?"), ui::mrYes);
            WhileModal([&] {
                QWidget* dialogo = QApplication::activeModalWidget();
                ASSERT_NE(dialogo, nullptr);
                ui::testing::TypeInto(dialogo, QStringLiteral("MemoJustificativaCancelamento"),
                                      QStringLiteral("Servico lancado em duplicidade"));
                ui::testing::ClickButton(dialogo, QStringLiteral("SpeedButton2"));
            });
            ui::testing::ClickButton(janela, QStringLiteral("btnCancela"));
            // Called on the list of texts, contains asks for a whole entry equal to this one,
            // unlike the fragment searches on the joined log in the refusal test.
            EXPECT_TRUE(janela->Log().Texts().contains("Cancelamento de NFSe feito com sucesso!"))
                << janela->Log().Texts().join('\n').toStdString();
            janela->Close();
        });
        g->gerenciarNFSe(79);

        data::Params n;
        n.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        const std::vector<QVariant> l = db.SelectRow(
            QStringLiteral("SELECT SITUACAO, JUSTIFICATIVA_CANCELAMENTO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"), n);
        EXPECT_EQ(l[0].toString(), "C") << mensageiro;
        EXPECT_EQ(l[1].toString(), "Servico lancado em duplicidade") << mensageiro;
    }
    // One request from each pass. Index 1 belongs to the second, the native window, which proves
    // that it too went through the manager server.
    ASSERT_EQ(empresa.servidor.CancelamentosNFSe().size(), 2);
    EXPECT_EQ(empresa.servidor.CancelamentosNFSe()[1].value("idintegracao"), "9000661");
}

} // namespace
} // namespace ne::edoc::janelas
