// A clerk presses Documentos on the load-list tab of both manager windows:
// invoice 8600 bills the demo's exit note 8590 in three slip titles,
// invoice 8601 a portfolio title printed as a duplicata. The duplicata
// preview is taken by the screen device, the slips' merged file by the
// station's printer or opener; the question of the missing slips is
// answered with the mouse. After a send, the slips of the sent invoices are
// generated and sent unattended, their lines in the road's log.
#include "edoc/boletos/boletos_notas.h"
#include "edoc/boletos/canhotos_pendentes.h"
#include "edoc/boletos/voucher_devolucao.h"
#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "edoc/nfe/envio_nfe.h"
#include "edoc/nfe/ganchos_nfe.h"
#include "edoc/nfe_componente/envio_componente_fixture.h"
#include "empresa_no_servidor.h"
#include "../impressao/apoio_impressao.h"
#include "fakes/plugboleto_fake.h"
#include "fakes/test_pki.h"

#include "core/u_vorna_db.h"
#include "platform/data/query.h"
#include "platform/report/preview.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "support/report_pdf.h"
#include "support/scoped_env.h"
#include "support/stand_in_db.h"
#include "support/test_database.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace ne::edoc::janelas {
namespace {

using nfe::testing::Executa;

// The load list shown on the tab in the window tests. It shares its number with invoice 8600 and
// the portfolio species 8600, but these are rows of different tables, and the SQL below writes the
// number out instead of binding this constant.
constexpr double kRomaneio = 8600;

// The station's printer (lp) and opener (xdg-open), both keeping a copy of
// each file they get in one folder.
class Estacao {
public:
    // Each program is a two-line shell script that copies its first argument into the folder. The
    // shell replaces $$ with its own process id, so two runs leave two files instead of
    // overwriting one.
    Estacao()
    {
        for (const char* nome : {"lp", "xdg-open"}) {
            QFile programa(pasta_.filePath(QString::fromLatin1(nome)));
            EXPECT_TRUE(programa.open(QIODevice::WriteOnly));
            programa.write("#!/bin/sh\ncp \"$1\" '" + pasta_.path().toUtf8() + "/copia-'$$.pdf\n");
            // A file without the execute bit is passed over when a program is looked up on PATH,
            // so the real lp or xdg-open would run instead. Leaving the loop body closes the file
            // and writes out its buffer.
            programa.setPermissions(programa.permissions() | QFileDevice::ExeOwner);
        }
        // The old PATH is read before it is changed so that the destructor can put it back. The
        // folder goes in front so its two scripts win, and the old entries stay behind it because
        // the scripts themselves need cp.
        caminhoAntes_ = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(pasta_.path()) + ':' + caminhoAntes_);
    }
    // The destructor's body runs before the members are destroyed, so PATH stops naming the folder
    // before QTemporaryDir deletes it.
    ~Estacao() { qputenv("PATH", caminhoAntes_); }

    // The pages of each file received, waiting for `esperados` of them
    // (the programs start detached).
    std::vector<int> Paginas(int esperados) const
    {
        QStringList copias;
        // Five seconds is the limit for a detached program to deliver its copy. On expiry no error
        // is raised here: the files found so far are returned and the caller's comparison fails.
        QDeadlineTimer prazo(5000);
        do {
            // QDir::Time sorts the newest first, so the page counts come back in that order.
            // Copies are not removed between calls: a second print in the same test has to be
            // awaited as two files.
            copias = QDir(pasta_.path()).entryList({QStringLiteral("copia-*.pdf")}, QDir::Files, QDir::Time);
            // The expected number is a minimum, so more files may be returned than were asked for.
            // With 0 the loop ends at its first look, without waiting.
            if (copias.size() >= esperados)
                break;
            QThread::msleep(20);
        } while (!prazo.hasExpired());
        std::vector<int> paginas;
        for (const QString& copia : copias)
            paginas.push_back(report::test::PdfPageCount(pasta_.filePath(copia)));
        return paginas;
    }

private:
    QTemporaryDir pasta_;
    QByteArray caminhoAntes_;
};

// Fixture for the window tests. Its members are built first, in the order declared below, and only
// then does the constructor body write its rows through db; the order of those members is
// therefore part of the setup.
class BoletosJanelaTest : public ::testing::Test {
protected:
    BoletosJanelaTest()
    {
        RegistraJanelasEdoc();
        // The slip form's own tests cover PIX; here only the slips matter.
        Executa(db, "UPDATE VORNA_FIN.PARAMETROS_COBRANCA SET QR_CODE_GERAR = 0");
        // Species 8600 has no homologation row below, while the slips' species 3 has one for each
        // account. The tests rely on that split: title 8601 must never show up among the stored
        // slips.
        Executa(db, "INSERT INTO VORNA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO) "
                    "VALUES (8600, 'CARTEIRA', 'CA')");
        // Two authorised invoices (SITUACAO 'A'), 8600 and 8601, each using its id as its document
        // number. The after-send test changes this status to show that an unauthorised invoice is
        // left alone.
        for (int i = 0; i < 2; ++i)
            Executa(db,
                    "INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, "
                    "FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, CHAVE_ACESSO, ID_ENTIDADE_DEST, "
                    "NOME_DEST, DATA_CRIACAO) VALUES (:ID, 1, 1, 'A', 1, :ID, '1', 1, :C, 501, 'CLIENTE', SYSDATE)",
                    {{"ID", 8600 + i}, {"C", QStringLiteral("422612000000000000005500100000860%1100008600").arg(i)}});
        // This is an UPDATE because exit note 8590 comes with the demo data; its titles are 8590,
        // 8591 and 8592. The note is tied both to invoice 8600 and to load list 8600, so either
        // one leads to the same three titles.
        Executa(db, "UPDATE VORNA_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = 8600, SEQUENCIAL_ROMANEIO = 8600 "
                    "WHERE SEQUENCIAL_NOTA_SAIDA = 8590");
        // The second note of the same load list, for the same customer 501 but with species 8600.
        // Selecting the whole list therefore mixes slip titles with a title that must get none.
        Executa(db, "INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                    "CODIGO_CLIENTE, SITUACAO, SEQUENCIAL_ROMANEIO, ID_NOTA_FISCAL, ID_ESPECIE_COBRANCA, VALOR_TOTAL) "
                    "VALUES (8601, 1, 8601, '1', 501, 'I', 8600, 8601, 8600, 500)");
        Executa(db, "INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
                    "CODIGO_CLIENTE, NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, VALOR, VALOR_ABERTO, "
                    "ID_ESPECIE_COBRANCA) VALUES (8601, 1, 501, '8601/1', TRUNC(SYSDATE), TRUNC(SYSDATE) + 30, "
                    "500, 500, 8600)");
        // This row is what joins title 8601 to exit note 8601. The title row itself holds only the
        // customer and a number text, no key of the note.
        Executa(db, "INSERT INTO VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                    "SEQUENCIAL_PEDIDO, SEQUENCIAL_NOTA_SAIDA) VALUES (8601, 0, 8601)");
        // The three slip accounts are homologated for the slips' species.
        for (int conta : {11, 15, 16})
            Executa(db,
                    "INSERT INTO VORNA_FIN.HOMOLOGACAO_BOLETO (SEQUENCIAL_HOMOLOGACAO, ID_HOMOLOGACAO_BOLETO, "
                    "SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, HOMOLOGADO, VERSAO_CHAVE_BOLETO) "
                    "VALUES (:C + 8600, :C + 8600, :C, 3, '1', '2')",
                    {{"C", conta}});
        // List 14 carries the chosen load list to the window. It is emptied first so that
        // kRomaneio is its only entry, and it has to be filled before the window opens.
        core::LimpaClausulaIn(14);
        core::InsereClausulaIn(14, kRomaneio);
        // Previews are only counted, not drawn. The device that was active is kept, since the
        // lambda holds this and must not stay installed once the fixture is gone.
        anterior_ = report::SetScreenDevice([this](report::Report&) { ++duplicatasMostradas; });
    }
    ~BoletosJanelaTest() override { report::SetScreenDevice(anterior_); }

    // Sets the company's duplicata layout in every row of the configuration table, as the UPDATE
    // has no WHERE. Tests call it with the window already open, so a press of Documentos must see
    // the new value.
    void Duplicata(const char* layout)
    {
        Executa(db, "UPDATE VORNA.CONFIG_VORNA SET IMPRIME_DUPLICATA = :L", {{"L", QString::fromLatin1(layout)}});
    }
    QStringList Rows(const QString& sql) { return test::Rows(db, sql); }
    // The titles with a stored slip, in ascending order so they can be compared with a literal
    // list. The range runs on to 8601 on purpose: a slip wrongly made for the portfolio title
    // would appear here.
    QStringList Guardados()
    {
        return Rows(QStringLiteral("SELECT SEQUENCIAL_TITULO_RECEBER FROM VORNA_FIN.TITULO_RECEBER_BOLETO "
                                   "WHERE SEQUENCIAL_TITULO_RECEBER BETWEEN 8590 AND 8601 ORDER BY 1"));
    }
    // The rows left in the working lists 7, 8 and 9. Tests expect none after a run, including one
    // that failed, because a leftover key would be taken up by the next run.
    QStringList Listas()
    {
        return Rows(QStringLiteral("SELECT CHAVE FROM VORNA.CLAUSULA_IN WHERE CHAVE IN (7, 8, 9)"));
    }
    // The window of the company's path on the load list, both notes ticked.
    void NoRomaneio(const std::function<void(TF_eDocBase&)>& passos)
    {
        // g owns the window and janela is only a view of it, valid until this function returns.
        // The cast is needed because the factory returns the manager's interface, not the form.
        auto g = CriaGerenciadorEdoc(0, 1);
        g->fncSetIdentificador(IdentificadorNotaEntrada());
        auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
        // A failed ASSERT leaves only this helper, not the calling test, and the steps are then
        // never run. A test that must be sure they ran has to keep its own flag.
        ASSERT_NE(janela, nullptr);
        // The steps are handed over before gerenciarRomaneio because that call blocks until the
        // window closes. A failed ASSERT inside passos returns from passos alone, so Close is
        // still reached and the modal loop ends.
        ui::testing::WhileModal([&] {
            ui::testing::ClickButton(janela, QStringLiteral("b_SelecionarTodos"));
            passos(*janela);
            janela->Close();
        });
        g->gerenciarRomaneio();
    }
    static QString Log(TF_eDocBase& janela) { return janela.Log().Texts().join(u'\n'); }

    // The comma expression calls ui::App() for its effect and keeps true. As the first member it
    // makes the application exist before the database, the folders and any widget.
    const bool aplicacao_ = (ui::App(), true);
    test::StandInDb standIn;
    // A reference into standIn, so it must be declared after it. The constructor and all helpers
    // work on this one connection.
    data::Database& db = standIn.Db();
    // The slip runs' folders (the opener may still read them) go with the
    // test; set after the database, whose template is kept in the usual one.
    QTemporaryDir temporaria;
    // Qt reads TMPDIR when it creates a temporary folder, so the folder of estacao, declared next,
    // lies inside temporaria. Members are destroyed in reverse order, so the inner folder goes
    // first and TMPDIR is restored before the outer one is deleted.
    ne::testing::ScopedEnv tmpdir{"TMPDIR", temporaria.path().toUtf8()};
    Estacao estacao;
    int duplicatasMostradas = 0;

private:
    report::ScreenDevice anterior_;
};

// Without EmpresaNoServidor the factory gives the component window, which asks before generating
// missing slips. The four presses run in one window and build on each other: No, Cancel and Yes
// start with nothing stored, the last with all three slips stored.
TEST_F(BoletosJanelaTest, ComponentWindowAsksForTheMissingSlipsAndPrintsTheStoredOnesOnNo)
{
    Duplicata("padrao");
    NoRomaneio([&](TF_eDocBase& janela) {
        ASSERT_TRUE(dynamic_cast<TF_eDoc_Nativo*>(&janela));
        {
            // Não: only stored slips, and there are none yet.
            ui::testing::ScriptedDialogs dialogs;
            // The expected message is registered before the click, as the box appears while the
            // click is still being handled. The braces end the script here, so it does not cover
            // the later presses.
            dialogs.Expect(QStringLiteral("Nenhum Boleto a Ser Impresso!"));
            // The question is a second modal window on top of the manager, hence the lookup
            // through activeModalWidget. The answer must be queued before Documentos is clicked,
            // because the click does not return until the question is closed.
            ui::testing::WhileModal([] { ui::testing::ClickButton(QApplication::activeModalWidget(), QStringLiteral("btnNao")); });
            ui::testing::ClickButton(&janela, QStringLiteral("btnDocumentos"));
        }
        // The duplicata was previewed although the slips were declined: the two kinds of document
        // do not depend on each other.
        EXPECT_EQ(duplicatasMostradas, 1);
        EXPECT_TRUE(Guardados().isEmpty()) << Log(janela).toStdString();

        // Cancela: nothing at all.
        ui::testing::WhileModal([] { ui::testing::ClickButton(QApplication::activeModalWidget(), QStringLiteral("btnCancela")); });
        ui::testing::ClickButton(&janela, QStringLiteral("btnDocumentos"));
        EXPECT_TRUE(Guardados().isEmpty());

        // Sim: the three slips generated, stored and merged for the printer.
        ui::testing::WhileModal([] { ui::testing::ClickButton(QApplication::activeModalWidget(), QStringLiteral("btnSim")); });
        ui::testing::ClickButton(&janela, QStringLiteral("btnDocumentos"));
        // Title 8601 is ticked too but missing here, as its species has no slip. The next check
        // then wants a single file of three pages, one page for each slip.
        EXPECT_EQ(Guardados(), (QStringList{"8590", "8591", "8592"})) << Log(janela).toStdString();
        EXPECT_EQ(estacao.Paginas(1), std::vector<int>{3});

        // Every slip stored: no question, the stored slips print again.
        ui::testing::ClickButton(&janela, QStringLiteral("btnDocumentos"));
        // Only the number of files is compared: the copy of the previous press is still in the
        // folder, so one more print makes two. The check that follows shows that reprinting stored
        // nothing twice.
        EXPECT_EQ(estacao.Paginas(2).size(), 2u);
        EXPECT_EQ(Guardados().size(), 3);
        // Four presses, four previews: the duplicata is shown whatever the answer about the slips
        // was, Cancela included.
        EXPECT_EQ(duplicatasMostradas, 4);
        EXPECT_TRUE(Listas().isEmpty());
        EXPECT_TRUE(janela.btnDocumentos->Enabled());
    });
}

// The layout is changed between presses of the same open window. A missing routine still lets the
// slips through, an unknown layout stops the press, and an empty layout skips the duplicata and
// goes on to the titles.
TEST_F(BoletosJanelaTest, ServerWindowTellsTheDuplicataLayoutsTheSettledTitlesAndTheRestRoad)
{
    // Must exist before NoRomaneio creates the manager: with it the factory gives TF_eDoc, without
    // it the component window of the test above.
    teste::EmpresaNoServidor empresa(db);
    NoRomaneio([&](TF_eDocBase& janela) {
        ASSERT_TRUE(dynamic_cast<TF_eDoc*>(&janela));
        {
            // No routine of that name: the error box, and the slips follow
            // without a question.
            Duplicata("EX_EDOC_IMPRESSAO_DUPLICATA_CORDANE");
            ui::testing::ScriptedDialogs dialogs;
            dialogs.Expect(QStringLiteral("Não foi possível executar a impressão da(s) duplicata(s)!"));
            ui::testing::ClickButton(&janela, QStringLiteral("btnDocumentos"));
            // The slips were missing, as in the component window, yet this window generated them
            // without asking. An unexpected question would have no answer queued here.
            EXPECT_EQ(Guardados(), (QStringList{"8590", "8591", "8592"})) << Log(janela).toStdString();
            EXPECT_EQ(estacao.Paginas(1), std::vector<int>{3});
        }
        {
            // The layout is refused before the slips are reached. They are already stored from the
            // block above, so a reprint would have left a second file at the station.
            Duplicata("OUTRO");
            ui::testing::ScriptedDialogs dialogs;
            dialogs.Expect(QStringLiteral("Layout de Duplicata (OUTRO) não homologado para o eDoc! Verifique os "
                                          "parametros de configuração do sistema."));
            ui::testing::ClickButton(&janela, QStringLiteral("btnDocumentos"));
            EXPECT_EQ(estacao.Paginas(1).size(), 1u) << "nothing more printed";
            EXPECT_TRUE(Listas().isEmpty());
        }
        {
            Duplicata("");
            // Settles the three slip titles only; title 8601 stays open. The message still speaks
            // of the titles as settled, so an open portfolio title does not hold it back.
            Executa(db, "UPDATE VORNA_FIN.TITULO_RECEBER SET DATA_BAIXA = TRUNC(SYSDATE) "
                        "WHERE SEQUENCIAL_TITULO_RECEBER BETWEEN 8590 AND 8592");
            ui::testing::ScriptedDialogs dialogs;
            dialogs.Expect(QStringLiteral("Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa ser "
                                          "feito direto no programa de Títulos a Receber."));
            ui::testing::ClickButton(&janela, QStringLiteral("btnDocumentos"));
        }
        // None of the three layouts reaches the screen device: one fails, one is refused and one
        // is empty.
        EXPECT_EQ(duplicatasMostradas, 0);
    });
}

// Customer 501 of the load list has older deliveries whose stubs are not
// back: listed after the documents when the company asks for the list, for
// as long as its days allow. Goods of the last invoice came back for a
// credit not used yet: its voucher is shown before.
TEST_F(BoletosJanelaTest, AfterTheDocumentsTheVoucherAndTheLoadListCustomersStubsStillMissingArePreviewed)
{
    teste::EmpresaNoServidor empresa(db);
    // An empty layout and settled titles reduce the documents themselves to one message box. What
    // then reaches the screen device can only be the voucher and the stub list under test.
    Duplicata("");
    Executa(db, "UPDATE VORNA_FIN.TITULO_RECEBER SET DATA_BAIXA = TRUNC(SYSDATE) "
                "WHERE SEQUENCIAL_TITULO_RECEBER BETWEEN 8590 AND 8592");
    // The limit of 10 days is exclusive, which the notes below probe on both sides: 8751, issued
    // 11 days ago, is listed, and 8753, issued exactly 10 days ago, is not.
    Executa(db, "UPDATE VORNA_VEN.PARAMETROS SET IMPRIME_CANHOTO_PENDENTE_FAT = 1, CANHOTO_PENDENTE_DIAS = 10 "
                "WHERE CODIGO_EMPRESA = 1");
    // One older delivery. The last field covers three states: -1 writes no stub row, 0 writes a
    // row without a number, and 77 writes a numbered one, which means the stub is back.
    struct Nota {
        int id;
        int cliente;
        int dias;
        const char* situacao;
        int canhoto;  // -1: no stub row
    };
    // Listed: no stub row, stub row not numbered. Left out: stub back, too
    // recent, cancelled, a customer of no shown load list.
    for (const Nota& nota : {Nota{8750, 501, 20, "I", -1}, Nota{8751, 501, 11, "I", 0}, Nota{8752, 501, 20, "I", 77},
                             Nota{8753, 501, 10, "I", -1}, Nota{8754, 501, 20, "C", -1}, Nota{8755, 7101, 20, "I", -1}}) {
        // The note number is the id times 100 plus 1, so 8750 becomes 875001. The PDF checks look
        // for these six digits. No load list is set: the notes must be found through their
        // customer alone.
        Executa(db,
                "INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                "CODIGO_CLIENTE, SITUACAO, DATA_EMISSAO, VALOR_TOTAL) "
                "VALUES (:ID, 1, :ID * 100 + 1, '1', :CLIENTE, :SITUACAO, TRUNC(SYSDATE) - :DIAS, 1234.5)",
                {{"ID", nota.id}, {"CLIENTE", nota.cliente}, {"SITUACAO", QString::fromLatin1(nota.situacao)},
                 {"DIAS", nota.dias}});
        // The test is >= 0 and not > 0, because 0 has to produce a row; otherwise 8751 would only
        // repeat the case of 8750.
        if (nota.canhoto >= 0)
            Executa(db, "INSERT INTO VORNA_MAT.NOTA_SAIDA_CANHOTO (SEQUENCIAL_NOTA_SAIDA, NUMERO_CANHOTO) VALUES (:ID, :N)",
                    {{"ID", nota.id}, {"N", nota.canhoto}});
    }
    // Credit bulletins of both invoices' exit notes; the one of exit note
    // 8590 is used already, and one of 8601 gives the goods back instead.
    struct Boletim {
        int id;
        int notaSaida;
        const char* opcao;
        int utilizado;
    };
    // Each row but the first breaks one condition: 8761 has its credit used and 8762 has option N.
    // Only 8760 may reach the voucher.
    for (const Boletim& boletim : {Boletim{8760, 8601, "C", 0}, Boletim{8761, 8590, "C", 1}, Boletim{8762, 8601, "N", 0}}) {
        // The entry note's number is the id times 10 plus 7, so 8760 becomes 87607. The used mark
        // lives on this note, not on the bulletin, so the voucher depends on both tables.
        Executa(db, "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
                    "DATA_ENTRADA, VALOR_TOTAL, VOUCHER_UTILIZADO) "
                    "VALUES (:ID, 1, :ID * 10 + 7, '1', TRUNC(SYSDATE), 321.09, :USADO)",
                {{"ID", boletim.id}, {"USADO", boletim.utilizado}});
        // The same :ID fills the bulletin's key and its link to the entry note, which is why the
        // entry note is inserted first.
        Executa(db, "INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, DATA, CODIGO_EMPRESA, "
                    "CODIGO_CLIENTE, OPCAO_DEVOLUCAO, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_NOTA_ENTRADA) "
                    "VALUES (:ID, TRUNC(SYSDATE), 1, 501, :OPCAO, :SAIDA, :ID)",
                {{"ID", boletim.id}, {"OPCAO", QString::fromLatin1(boletim.opcao)}, {"SAIDA", boletim.notaSaida}});
    }
    const QString pdf = report::test::OutputPath(QStringLiteral("canhotos_pendentes_8750.pdf"));
    const QString pdfVoucher = report::test::OutputPath(QStringLiteral("voucher_8760.pdf"));
    int mostrados = 0;
    int vouchers = 0;
    // Replaces the counting device with one that tells the two reports apart by type and writes
    // each to its own PDF. The lambda refers to local variables, so the fixture's device has to be
    // back before the test returns.
    const report::ScreenDevice fixture = report::SetScreenDevice([&](report::Report& relatorio) {
        if (dynamic_cast<boletos::RelatorioVoucher*>(&relatorio)) {
            ++vouchers;
            report::test::RenderPdf(relatorio, pdfVoucher);
            return;
        }
        // Any report that is neither the voucher nor the stub list fails here. Without this check
        // it would be counted as a stub list and overwrite its PDF.
        ASSERT_NE(dynamic_cast<boletos::RelatorioCanhotosPendentes*>(&relatorio), nullptr);
        ++mostrados;
        report::test::RenderPdf(relatorio, pdf);
    });
    NoRomaneio([&](TF_eDocBase& janela) {
        // By key: the button with the focus takes the space bar.
        {
            ui::testing::ScriptedDialogs dialogs;
            dialogs.Expect(QStringLiteral("Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa ser "
                                          "feito direto no programa de Títulos a Receber."));
            janela.btnDocumentos->setFocus();
            ui::testing::PressKey(&janela, Qt::Key_Space);
        }
        // ASSERT and not EXPECT, because the text read next comes from the PDF written by that
        // preview.
        ASSERT_EQ(mostrados, 1) << Log(janela).toStdString();
        const QString texto = report::test::PdfPageText(pdf, 1);
        EXPECT_TRUE(texto.contains(QStringLiteral("Relação de Canhotos Pendentes"))) << texto.toStdString();
        for (const char* listada : {"875001", "875101"})
            EXPECT_TRUE(texto.contains(QString::fromLatin1(listada))) << listada << '\n' << texto.toStdString();
        for (const char* fora : {"875201", "875301", "875401", "875501"})
            EXPECT_FALSE(texto.contains(QString::fromLatin1(fora))) << fora << '\n' << texto.toStdString();
        // The value stored as 1234.5 appears in the Brazilian form, with a point for thousands, a
        // comma and two decimals.
        EXPECT_TRUE(texto.contains(QStringLiteral("1.234,50")));
        ASSERT_EQ(vouchers, 1);
        const QString voucher = report::test::PdfPageText(pdfVoucher, 1);
        EXPECT_TRUE(voucher.contains(QStringLiteral("8760"))) << voucher.toStdString();
        EXPECT_TRUE(voucher.contains(QStringLiteral("87607")));
        EXPECT_TRUE(voucher.contains(QStringLiteral("321,09")));
        EXPECT_FALSE(voucher.contains(QStringLiteral("8761"))) << voucher.toStdString();
        EXPECT_FALSE(voucher.contains(QStringLiteral("8762"))) << voucher.toStdString();

        // A company that does not ask for the list gets none.
        Executa(db, "UPDATE VORNA_VEN.PARAMETROS SET IMPRIME_CANHOTO_PENDENTE_FAT = 0 WHERE CODIGO_EMPRESA = 1");
        ui::testing::ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa ser "
                                      "feito direto no programa de Títulos a Receber."));
        ui::testing::ClickButton(&janela, QStringLiteral("btnDocumentos"));
        // The count still holds the one list of the first press. The parameter was changed with
        // the window open, so it takes effect without reopening.
        EXPECT_EQ(mostrados, 1);
    });
    // Reached even when an ASSERT fails in the steps above, since that only leaves the lambda.
    report::SetScreenDevice(fixture);
}

// The company's slips registered through the bank-slip REST service on
// 127.0.0.1: its account at the service (or a REST remittance type) takes
// Documentos and the after-send slips to that road alone.
class BoletosRestJanelaTest : public BoletosJanelaTest {
protected:
    // The certificates are made in the usual temporary folder, before a
    // test moves it to one of its own.
    static void SetUpTestSuite() { test::TestPki::Get(); }
    // The base fixture has inserted its rows and the members below have set their variables before
    // this body runs.
    BoletosRestJanelaTest()
    {
        // A layout that would normally give a preview. Only because of this does a count of 0 in
        // the tests below prove that the ordinary road was not taken.
        Duplicata("PADRAO");
        // Puts all three slip titles on account 15, so each test needs to configure only that
        // account to choose the road.
        Executa(db, "UPDATE VORNA_FIN.TITULO_RECEBER SET SEQ_CONTA_CORRENTE_DEFAULT = 15 "
                    "WHERE SEQUENCIAL_TITULO_RECEBER BETWEEN 8590 AND 8592");
    }
    // The titles for which a bank number was requested. Compared with Guardados, it tells a title
    // numbered during the run from one that brought its number along.
    QStringList Numerados()
    {
        return Rows(QStringLiteral("SELECT SEQUENCIAL_TITULO_RECEBER FROM VORNA_FIN.BOLETO_CHAMADA_NOSSO_NUMERO "
                                   "WHERE SEQUENCIAL_TITULO_RECEBER BETWEEN 8590 AND 8601 ORDER BY 1"));
    }
    // The batch address is called once per title: the tests count two calls for two titles and
    // three for three. The figure therefore equals the number of titles sent, refused ones
    // included.
    int Inclusoes() const { return servico.Contagem("POST", QStringLiteral("/api/v1/boletos/lote")); }

    // Declared ahead of the environment variables because they are filled from its Url(). They are
    // also undone before the server is destroyed.
    test::PlugBoletoFake servico;
    // The production and the homologation addresses both point at the fake, so the tests work in
    // whichever environment the company is set to.
    ne::testing::ScopedEnv producao{"NE_PLUGBOLETO_URL_PRODUCAO", servico.Url().toUtf8()};
    ne::testing::ScopedEnv homologacao{"NE_PLUGBOLETO_URL_HOMOLOGACAO", servico.Url().toUtf8()};
    ne::testing::ScopedEnv pdfProducao{"NE_PLUGBOLETO_URL_PDF_PRODUCAO", servico.Url().toUtf8()};
    ne::testing::ScopedEnv pdfHomologacao{"NE_PLUGBOLETO_URL_PDF_HOMOLOGACAO", servico.Url().toUtf8()};
    ne::testing::ScopedEnv cnpj{"NE_PLUGBOLETO_CNPJ_SH", test::PlugBoletoFake::CnpjSh()};
    ne::testing::ScopedEnv token{"NE_PLUGBOLETO_TOKEN_SH", test::PlugBoletoFake::TokenSh()};
    ne::testing::ScopedEnv intervalo{"NE_PLUGBOLETO_INTERVALO_PDF_MS", "20"};
    ne::testing::ScopedEnv autoridade{"NE_INTEGRACAO_CA_BUNDLE", test::TestPki::Get().caPem.toUtf8()};
    ne::testing::ScopedEnv limite{"NE_INTEGRACAO_TEMPO_LIMITE_MS", "5000"};
};

// Three titles in three states run in one press: 8590 keeps its number 777, 8591 is numbered and
// 8592 is refused a number. The refusal must not stop the other two from being registered, stored
// and opened.
TEST_F(BoletosRestJanelaTest, ServerWindowNumbersRegistersAndOpensTheMergedSlipsOfTheServiceAccount)
{
    teste::EmpresaNoServidor empresa(db);
    // The account's id at the service decides, whatever its remittance type.
    Executa(db, "UPDATE VORNA_FIN.CONTA_CORRENTE SET ID_CONTA_PLUGBOLETO = 'c-15', TIPO_REMESSA = 'SM' "
                "WHERE SEQUENCIAL_CONTA_CORRENTE = 15");
    // Numbered already, a placeholder, none; the server refuses to number the last.
    Executa(db, "UPDATE VORNA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = '777' WHERE SEQUENCIAL_TITULO_RECEBER = 8590");
    Executa(db, "UPDATE VORNA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = '.' WHERE SEQUENCIAL_TITULO_RECEBER = 8591");
    Executa(db, "UPDATE VORNA_FIN.TITULO_RECEBER SET NUMERO_TITULO = 'FALHA-8592' WHERE SEQUENCIAL_TITULO_RECEBER = 8592");
    // Kept outside the steps because the window and its log are gone when the stored slips are
    // checked.
    QString log;
    NoRomaneio([&](TF_eDocBase& janela) {
        ASSERT_TRUE(dynamic_cast<TF_eDoc*>(&janela));
        ui::testing::ClickButton(&janela, QStringLiteral("btnDocumentos"));
        const QStringList linhas = janela.Log().Texts();
        // This wording belongs to the server window; the component window and the after-send road
        // announce the registration with a different line.
        EXPECT_TRUE(linhas.contains(QStringLiteral("Incluindo Boletos no PlugBoleto. Por Favor, Aguarde...")))
            << linhas.join(u'\n').toStdString();
        log = linhas.join(u'\n');
        // Only the start of the line is compared, as the reason for the refusal follows the colon.
        // The title is named by its number text, hence the unusual value given to 8592.
        const auto recusa = std::find_if(janela.Log().Lines().begin(), janela.Log().Lines().end(), [](const ui::LogLine& l) {
            return l.text.startsWith(QStringLiteral("Não foi possível gerar o nosso número do título FALHA-8592: "));
        });
        ASSERT_NE(recusa, janela.Log().Lines().end()) << linhas.join(u'\n').toStdString();
        EXPECT_EQ(recusa->color, ui::LogColor::Red);
    });
    EXPECT_EQ(Numerados(), QStringList{"8591"}) << "only the placeholder is numbered";
    EXPECT_EQ(Rows(QStringLiteral("SELECT NUMERO_TITULO_BANCO FROM VORNA_FIN.TITULO_RECEBER "
                                  "WHERE SEQUENCIAL_TITULO_RECEBER = 8590")),
              QStringList{"777"});
    // One call each for 8590 and 8591. Title 8592 drops out at numbering, before the service hears
    // of it.
    EXPECT_EQ(Inclusoes(), 2) << "the title without a number is not registered";
    EXPECT_EQ(Guardados(), (QStringList{"8590", "8591"})) << log.toStdString();
    EXPECT_EQ(estacao.Paginas(1), std::vector<int>{2}) << "every stored slip, merged";
    EXPECT_EQ(duplicatasMostradas, 0) << "only the REST road runs";
    EXPECT_TRUE(Listas().isEmpty());
    // No override cursor remains, so the hourglass was removed as often as it was set.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A station where nothing opens the merged slips offers the save dialog; a
// clerk who cancels it is told in red that the slips were not shown.
TEST_F(BoletosRestJanelaTest, WhereNothingOpensTheSlipsTheClerkSavesThemOrIsTold)
{
    teste::EmpresaNoServidor empresa(db);
    Executa(db, "UPDATE VORNA_FIN.CONTA_CORRENTE SET ID_CONTA_PLUGBOLETO = 'c-15', TIPO_REMESSA = 'SM' "
                "WHERE SEQUENCIAL_CONTA_CORRENTE = 15");
    // Two titles bring their number and 8592 does not. All three still end up in the saved file,
    // as the page count at the end shows.
    Executa(db, "UPDATE VORNA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = '777' WHERE SEQUENCIAL_TITULO_RECEBER = 8590");
    Executa(db, "UPDATE VORNA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = '778' WHERE SEQUENCIAL_TITULO_RECEBER = 8591");
    // Created after the fixture's Estacao, whose own xdg-open would accept the file and keep the
    // save dialog from ever appearing.
    const ProgramaDaEstacao semVisualizador({QStringLiteral("xdg-open")}, 1);
    QTemporaryDir saida;
    const QString salvo = saida.filePath(QStringLiteral("boletos.pdf"));
    for (const bool salva : {true, false}) {
        SCOPED_TRACE(salva ? "saved" : "cancelled");
        // Both rounds use the same path. Without the removal, the file saved in the first round
        // would make the cancelled round look as if it had saved one.
        QFile::remove(salvo);
        // The window empties the load-list key as it closes.
        core::LimpaClausulaIn(14);
        core::InsereClausulaIn(14, kRomaneio);
        // NoRomaneio can return early without running the steps. The flag turns that into a
        // failure, because otherwise no check about the dialog would have been made.
        bool aberta = false;
        NoRomaneio([&](TF_eDocBase& janela) {
            aberta = true;
            ui::testing::ScriptedDialogs dialogs;
            // A list with one path answers the dialog with that file; an empty list stands for a
            // clerk who cancels.
            dialogs.ExpectFile(ui::DialogRequest::Kind::SaveFile, salva ? QStringList{salvo} : QStringList{});
            ui::testing::ClickButton(&janela, QStringLiteral("btnDocumentos"));
            dialogs.VerifyDone();
            const auto vermelha = std::find_if(janela.Log().Lines().begin(), janela.Log().Lines().end(),
                                               [](const ui::LogLine& l) {
                                                   return l.color == ui::LogColor::Red &&
                                                          l.text.contains(QStringLiteral("Os boletos não foram abertos"));
                                               });
            // The two sides must differ in step: the red line is there when the dialog was
            // cancelled and absent when the file was saved.
            EXPECT_EQ(vermelha != janela.Log().Lines().end(), !salva) << Log(janela).toStdString();
            EXPECT_TRUE(janela.btnDocumentos->Enabled());
        });
        ASSERT_TRUE(aberta);
        EXPECT_EQ(QFile::exists(salvo), salva);
        if (salva)
            EXPECT_EQ(report::test::PdfPageCount(salvo), 3) << "the three titles' slips, merged";
    }
}

// Note 8590 was loaded on load list 8702, under the shown load list 8600 as
// its master: the load-list tab hands its titles to the service too.
TEST_F(BoletosRestJanelaTest, TheLoadListTabRegistersTheTitlesOfALoadListUnderItsMaster)
{
    Executa(db, "UPDATE VORNA_FIN.CONTA_CORRENTE SET ID_CONTA_PLUGBOLETO = 'c-15' WHERE SEQUENCIAL_CONTA_CORRENTE = 15");
    // The child list names 8600 as its master, and note 8590 is then moved to it. After that the
    // shown list holds note 8601 alone.
    Executa(db, "INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA, SEQUENCIAL_ROMANEIO_MESTRE) "
                "VALUES (8702, TRUNC(SYSDATE), 8600)");
    Executa(db, "UPDATE VORNA_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = 8702 WHERE SEQUENCIAL_NOTA_SAIDA = 8590");
    // The shown note's title on the service account too, so that the REST road is taken.
    Executa(db, "UPDATE VORNA_FIN.TITULO_RECEBER SET SEQ_CONTA_CORRENTE_DEFAULT = 15 WHERE SEQUENCIAL_TITULO_RECEBER = 8601");
    NoRomaneio([&](TF_eDocBase& janela) {
        ASSERT_EQ(janela.Q_Romaneio->RecordCount(), 1) << "the child load list's note is not shown";
        ui::testing::ClickButton(&janela, QStringLiteral("btnDocumentos"));
        // Three calls, for 8590, 8591 and 8592, although none of them belongs to the note on the
        // screen. Title 8601 is on the account as well but adds no call, being a portfolio title.
        EXPECT_EQ(Inclusoes(), 3) << Log(janela).toStdString();
    });
    EXPECT_EQ(Guardados(), (QStringList{"8590", "8591", "8592"})) << "the child load list's slips";
    EXPECT_TRUE(Listas().isEmpty());
}

// The same road in the component window, chosen by the remittance type alone. One of three titles
// is refused by the service, and the other two must still be stored and merged.
TEST_F(BoletosRestJanelaTest, ComponentWindowTellsARefusedSlipAndPrintsTheRegisteredOnes)
{
    // A REST remittance type without an account at the service.
    Executa(db, "UPDATE VORNA_FIN.CONTA_CORRENTE SET ID_CONTA_PLUGBOLETO = NULL, TIPO_REMESSA = 'PA' "
                "WHERE SEQUENCIAL_CONTA_CORRENTE = 15");
    // Each title's bank number becomes its own id, so the number 8591 in the fake's reaction and
    // in the log line means title 8591. It also leaves nothing to be numbered in this run.
    Executa(db, "UPDATE VORNA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = TO_CHAR(SEQUENCIAL_TITULO_RECEBER) "
                "WHERE SEQUENCIAL_TITULO_RECEBER BETWEEN 8590 AND 8592");
    servico.ReacaoPara(QStringLiteral("8591"), test::PlugBoletoFake::Reacao::Erro400);
    NoRomaneio([&](TF_eDocBase& janela) {
        ASSERT_TRUE(dynamic_cast<TF_eDoc_Nativo*>(&janela));
        // By key: the button with the focus takes the space bar.
        janela.btnDocumentos->setFocus();
        ui::testing::PressKey(&janela, Qt::Key_Space);
        const QStringList linhas = janela.Log().Texts();
        const qsizetype inicio = linhas.indexOf(QStringLiteral("Integração PlugBoleto. Incluindo boletos, Aguarde..."));
        ASSERT_GE(inicio, 0) << linhas.join(u'\n').toStdString();
        // The search starts at the opening line, so a refusal logged before it would not count.
        // indexOf compares whole lines, and the blank at the end of the text is part of the match.
        const qsizetype recusa =
            linhas.indexOf(QStringLiteral("Boleto com o título nosso número 8591 não foi incluído. "), inicio);
        ASSERT_GT(recusa, inicio) << linhas.join(u'\n').toStdString();
        // Texts() and Lines() run in parallel, so the index found in the one gives the colour in
        // the other.
        EXPECT_EQ(janela.Log().Lines()[std::size_t(recusa)].color, ui::LogColor::Red);
        EXPECT_TRUE(linhas.contains(QStringLiteral("Integração PlugBoleto. Processando boletos...")));
    });
    EXPECT_TRUE(Numerados().isEmpty());
    // The refused 8591 is missing while its neighbours on both sides are stored, so the run went
    // on after the refusal. The merged file accordingly has two pages.
    EXPECT_EQ(Guardados(), (QStringList{"8590", "8592"}));
    EXPECT_EQ(estacao.Paginas(1), std::vector<int>{2});
    EXPECT_EQ(duplicatasMostradas, 0);
    EXPECT_TRUE(Listas().isEmpty()) << "a failed registration leaves no list filled";
}

// The service cannot be reached at all, unlike the refusal of a single title above. Besides the
// red line, the test looks at what an aborted run could leave behind: cursor, disabled button,
// stored slips and filled lists.
TEST_F(BoletosRestJanelaTest, UnreachableServiceIsARedLineAndLeavesNeitherListsNorHourglass)
{
    Executa(db, "UPDATE VORNA_FIN.CONTA_CORRENTE SET ID_CONTA_PLUGBOLETO = 'c-15' WHERE SEQUENCIAL_CONTA_CORRENTE = 15");
    // Nothing listens on port 1 of the loopback.
    ne::testing::ScopedEnv fora{"NE_PLUGBOLETO_URL_PRODUCAO", "https://127.0.0.1:1"};
    // Overrides the fixture's value for this test; both environments are redirected so that
    // neither can still reach the fake.
    ne::testing::ScopedEnv foraHomologacao{"NE_PLUGBOLETO_URL_HOMOLOGACAO", "https://127.0.0.1:1"};
    NoRomaneio([&](TF_eDocBase& janela) {
        ui::testing::ClickButton(&janela, QStringLiteral("btnDocumentos"));
        ASSERT_FALSE(janela.Log().Lines().empty());
        EXPECT_EQ(janela.Log().Lines().back().color, ui::LogColor::Red) << janela.Log().Texts().join(u'\n').toStdString();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(janela.btnDocumentos->Enabled());
    });
    EXPECT_TRUE(Guardados().isEmpty());
    // With 0 expected files the folder is read once, without the five-second wait.
    EXPECT_EQ(estacao.Paginas(0).size(), 0u);
    EXPECT_TRUE(Listas().isEmpty());
}

// Calls the slip routine directly, with no window. Invoice 8650 and its titles come from the demo
// data, and the query is written out here because Guardados stops at title 8601.
TEST_F(BoletosRestJanelaTest, TheDemoInvoiceOfTheRestAccountGetsItsTwoSlips)
{
    ui::UnattendedPrompts ninguem;
    ui::RoadLog log(ninguem);
    boletos::processarBoletosNotas({8650}, payments::boleto::AbaGerenciador::NFe, false, log);
    EXPECT_EQ(Rows(QStringLiteral("SELECT SEQUENCIAL_TITULO_RECEBER FROM VORNA_FIN.TITULO_RECEBER_BOLETO "
                                  "WHERE SEQUENCIAL_TITULO_RECEBER IN (8650, 8651) ORDER BY 1")),
              (QStringList{"8650", "8651"}))
        << log.Texts().join(u'\n').toStdString();
    EXPECT_EQ(Inclusoes(), 2);
}

// The hook run after a send, on the REST road. None of the three titles has a bank number here, so
// all of them must be numbered, registered and stored with nobody there to answer a question.
TEST_F(BoletosRestJanelaTest, AfterASendTheServiceAccountsSlipsAreRegisteredUnattended)
{
    Executa(db, "UPDATE VORNA_FIN.CONTA_CORRENTE SET ID_CONTA_PLUGBOLETO = 'c-15' WHERE SEQUENCIAL_CONTA_CORRENTE = 15");
    ui::UnattendedPrompts ninguem;
    ui::RoadLog log(ninguem);
    nfe::PedidoNFe pedido;
    pedido.codigoEmpresa = 1;
    pedido.aba = nfe::AbaNFe::Romaneio;
    pedido.idsNotas = {8600, 8601};
    nfe::ExecutaGancho(nfe::GanchoNFe::BoletosAposEnvio, pedido, log);
    EXPECT_TRUE(log.Texts().contains(QStringLiteral("Integração PlugBoleto. Incluindo boletos, Aguarde...")))
        << log.Texts().join(u'\n').toStdString();
    // This is the opening line of the ordinary road. Its absence shows that the REST road replaced
    // it and did not merely run beside it.
    EXPECT_FALSE(log.Texts().contains(QStringLiteral("Iniciando geração e envio dos Boletos...")));
    EXPECT_EQ(Numerados(), (QStringList{"8590", "8591", "8592"}));
    EXPECT_EQ(Guardados(), (QStringList{"8590", "8591", "8592"}))
        << "the portfolio title gets no slip\n" << log.Texts().join(u'\n').toStdString();
    EXPECT_TRUE(Listas().isEmpty());
}

// The three runs share one request and one log. Since the log only grows, the two runs that must
// do nothing come first; after the third the opening line would be found in any case.
TEST_F(BoletosJanelaTest, AfterASendTheAuthorisedInvoicesSlipsAreGeneratedAndSentUnattended)
{
    ui::UnattendedPrompts ninguem;
    ui::RoadLog log(ninguem);
    nfe::PedidoNFe pedido;
    pedido.codigoEmpresa = 1;
    pedido.aba = nfe::AbaNFe::Romaneio;

    // A note still in typing has no slips: nothing is tried.
    Executa(db, "UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = 8600");
    pedido.idsNotas = {8600};
    nfe::ExecutaGancho(nfe::GanchoNFe::BoletosAposEnvio, pedido, log);
    EXPECT_FALSE(log.Texts().contains(QStringLiteral("Iniciando geração e envio dos Boletos...")));

    // An account not homologated for the species stops before the slip form.
    Executa(db, "UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 8600");
    // Taking away one account stops the whole invoice: the slips of the other two accounts, still
    // homologated, are not stored either.
    Executa(db, "DELETE FROM VORNA_FIN.HOMOLOGACAO_BOLETO WHERE SEQUENCIAL_CONTA_CORRENTE = 16");
    nfe::ExecutaGancho(nfe::GanchoNFe::BoletosAposEnvio, pedido, log);
    EXPECT_FALSE(log.Texts().contains(QStringLiteral("Iniciando geração e envio dos Boletos...")));
    EXPECT_TRUE(Guardados().isEmpty());

    // Puts back the row the fixture had made for account 16, with the same key of 16 + 8600 =
    // 8616.
    Executa(db, "INSERT INTO VORNA_FIN.HOMOLOGACAO_BOLETO (SEQUENCIAL_HOMOLOGACAO, ID_HOMOLOGACAO_BOLETO, "
                "SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, HOMOLOGADO, VERSAO_CHAVE_BOLETO) "
                "VALUES (8616, 8616, 16, 3, '1', '2')");
    pedido.idsNotas = {8600, 8601};
    nfe::ExecutaGancho(nfe::GanchoNFe::BoletosAposEnvio, pedido, log);
    const QStringList linhas = log.Texts();
    const qsizetype inicio = linhas.indexOf(QStringLiteral("Iniciando geração e envio dos Boletos..."));
    ASSERT_GE(inicio, 0) << linhas.join(u'\n').toStdString();
    // The closing line must be the last one and green, so nothing was logged after the run
    // reported its end.
    EXPECT_EQ(log.Lines().back().text, QStringLiteral("Geração dos Boletos Concluída..."));
    EXPECT_EQ(log.Lines().back().color, ui::LogColor::Green);
    EXPECT_EQ(Guardados(), (QStringList{"8590", "8591", "8592"})) << "the portfolio title gets no slip";
    EXPECT_TRUE(Listas().isEmpty());
}

// Invoice 8600 is a return entry: the server path sends its slips only for a
// company that issues slips for return entries; the component path always.
TEST_F(BoletosJanelaTest, AfterASendAReturnEntrysSlipsFollowTheCompanysParameterOnTheServerPath)
{
    // The origin 'DE' marks the invoice as a return entry. Together with the parameter set to 0
    // next, it gives the case the server path has to skip.
    Executa(db, "UPDATE VORNA_NFE.NOTA_FISCAL SET ORIGEM = 'DE' WHERE ID_NOTA_FISCAL = 8600");
    Executa(db, "UPDATE VORNA_MAT.PARAMETRO_MATERIAIS SET DEVOLUCAO_ENTRADA_BOLETO = 0 WHERE CODIGO_EMPRESA = 1");
    ui::UnattendedPrompts ninguem;
    nfe::PedidoNFe pedido;
    pedido.codigoEmpresa = 1;
    pedido.aba = nfe::AbaNFe::Romaneio;
    // Invoice 8601 has only the portfolio title, so when 8600 is skipped no slip is left and the
    // opening line must not appear.
    pedido.idsNotas = {8601, 8600};
    // Each run gets a new log, so a line of an earlier run cannot satisfy a later check. The
    // request is captured by reference and only its path flag changes between runs.
    const auto aposEnvio = [&](bool caminhoServidor) {
        pedido.caminhoServidor = caminhoServidor;
        ui::RoadLog log(ninguem);
        nfe::ExecutaGancho(nfe::GanchoNFe::BoletosAposEnvio, pedido, log);
        EXPECT_TRUE(Listas().isEmpty());
        return log.Texts();
    };

    EXPECT_FALSE(aposEnvio(true).contains(QStringLiteral("Iniciando geração e envio dos Boletos...")));
    EXPECT_TRUE(Guardados().isEmpty());

    // Same data and same parameter as the run before; only the path differs, so the three slips
    // stored now are due to the component path ignoring the parameter.
    const QStringList componente = aposEnvio(false);
    EXPECT_TRUE(componente.contains(QStringLiteral("Iniciando geração e envio dos Boletos...")));
    EXPECT_EQ(Guardados(), (QStringList{"8590", "8591", "8592"})) << componente.join(u'\n').toStdString();

    // With the parameter the server path takes the return entry too; its
    // slips, stored now, are only viewed again.
    Executa(db, "UPDATE VORNA_MAT.PARAMETRO_MATERIAIS SET DEVOLUCAO_ENTRADA_BOLETO = 1 WHERE CODIGO_EMPRESA = 1");
    const QStringList servidor = aposEnvio(true);
    EXPECT_TRUE(servidor.contains(QStringLiteral("Iniciando geração e envio dos Boletos...")))
        << servidor.join(u'\n').toStdString();
    EXPECT_EQ(servidor.back(), QStringLiteral("Geração dos Boletos Concluída..."));
}

} // namespace
} // namespace ne::edoc::janelas
