// A clerk exports and resends the e-mail of ticked notes on both manager
// windows: two of three load-list notes ticked with the mouse, Exporta XML
// pressed, the question answered and the folder picked, the files read back;
// Reenvia Email pressed, the mails read at the loopback mail server (native
// engine) or the requests at the manager server fake; a service note's XML
// downloaded from the file the manager names, its resend on its own road;
// the trip tab's CT-e the same way, refused while one in typing is ticked;
// the notes' bank slips announced again; an invoice imported from a DF-e
// saving the document as received.
#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "edoc/nfe_componente/envio_componente_fixture.h"
#include "empresa_no_servidor.h"

#include "core/u_vorna_db.h"
#include "fakes/loopback_service.h"
#include "fakes/manager_servidor_fake.h"
#include "fakes/sefaz_fake.h"
#include "fakes/smtp_fake.h"
#include "fakes/test_pki.h"
#include "platform/ui/controls.h"
#include "payments/boleto/impressao_boleto.h"
#include "platform/ui/db_grid.h"
#include "support/scoped_env.h"
#include "support/stand_in_db.h"
#include "support/test_database.h"
#include "support/ui_testing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne::edoc::janelas {
namespace {

using nfe::testing::Executa;

// Plays a clerk at the manager windows and checks what leaves them: exported files, mails,
// requests to the manager server and slip notifications. Gerenciador creates the window of the
// company's path, and each test casts it to the class it expects. The clicks are queued with
// WhileModal before the gerenciar call that blocks until the window closes, and ScriptedDialogs
// answers the questions in order. The first fixture seeds notes and CT-e, the second notes with
// bank slips, and the last test stands alone. Key lists filled beforehand tell the window which
// load list or service note to open.
constexpr double kRomaneio = 9000798;

// A value-returning function cannot use ASSERT, so a missing sample is reported by EXPECT and the
// function goes on to return empty bytes.
QByteArray XmlDaAmostra()
{
    QFile f(QStringLiteral(NE_SAMPLES_DIR "/nfe-4.00-3-items.xml"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// The processed sample NF-e as the note of `chave` (its key and protocol).
QByteArray XmlDaAmostraComChave(const QString& chave)
{
    // QByteArray::replace changes every occurrence, so the key in the document's Id and the one in
    // its protocol stay equal.
    return XmlDaAmostra().replace("42210775277525000178550030000266631762885493", chave.toLatin1());
}

// The sample CT-e as the processed CT-e of `chave`.
QByteArray CteDaAmostraComChave(const QByteArray& amostra, const QString& chave)
{
    // The sample carries one key in its Id and a different one in chCTe, so each needs its own
    // replacement. The tags around the second keep it from matching elsewhere, and the copy is
    // there because replace works in place.
    return QByteArray(amostra)
        .replace("CTe42240302484555000343570020003396861082134657", "CTe" + chave.toLatin1())
        .replace("<chCTe>4224030248244242523254224232424242<", "<chCTe>" + chave.toLatin1() + "<");
}

// A file that is missing or cannot be opened reads as empty bytes, which lets a caller check that
// nothing was exported without a separate existence test.
QByteArray LidoDe(const QString& pasta, const QString& chave)
{
    QFile f(QDir(pasta).filePath(chave + QStringLiteral(".xml")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The native engine's mail road: the loopback SEFAZ and mail server, the
// processed files in a folder of the test, the company sending as `remetente`
// through the mail server.
struct CorreioDaEmpresa {
    // The mail server member is already running when this body executes, so its port can be
    // written into the company's settings. An instance must exist before the window is used and
    // stay alive until the mails have been read.
    CorreioDaEmpresa(data::Database& db, const QString& remetente)
    {
        sefaz.UseForThisProcess();
        Executa(db, "UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'N', SERVIDOR_SMTP = '127.0.0.1', PORTA_SMTP = :P, "
                    "EMAIL_REMETENTE = :R WHERE CODIGO_EMPRESA = 1",
                {{"P", smtp.Port()}, {"R", remetente}});
    }

    test::SefazFake sefaz;
    // Declared before the variable that takes its path, and so removed after that variable is
    // released. The authority variable likewise stands before the mail server, so it is set by the
    // time the server starts.
    QTemporaryDir pastaXml;
    ne::testing::ScopedEnv pastaNfe{"NE_NFE_PASTA_XML", pastaXml.path().toLocal8Bit()};
    ne::testing::ScopedEnv autoridade{"NE_SMTP_CA_BUNDLE", test::TestPki::Get().caPem.toLocal8Bit()};
    test::SmtpFake smtp{test::SmtpFake::Config{}};
};

// The manager window of the company's path, opened by the incoming-invoice
// module.
std::unique_ptr<IImplementsEdoc> Gerenciador()
{
    // Returned as the interface on purpose: a test's dynamic_cast to TF_eDoc or TF_eDoc_Nativo
    // then shows which path the company's settings selected.
    auto g = CriaGerenciadorEdoc(0, 1);
    g->fncSetIdentificador(IdentificadorNotaEntrada());
    return g;
}

// Seeds a load list with three notes and, when asked, a trip with two CT-e, and holds the export
// steps that the native and server tests share. The server tests pass these steps the manager's
// XML, the native ones the stored XML.
class EmailJanelaTest : public ::testing::Test {
protected:
    // The window classes have to be registered before CriaGerenciadorEdoc can return one of them.
    EmailJanelaTest() { RegistraJanelasEdoc(); }

    // Three authorised notes of the load list, their recipient with one
    // billing address; `xml` of each note by its key.
    void NotasDoRomaneio(const std::function<QByteArray(const QString& chave)>& xml)
    {
        Executa(db, "INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                    "VALUES (9000799, 9000799, 'FA', 'nfe@atacadonorte.com.br')");
        // Gives ids 9000795 to 9000797, numbers 4795 to 4797 and keys that differ in their last
        // digit, 0 to 2. The outgoing note reuses the electronic note's id, so the two tables join
        // on equal numbers.
        for (int i = 0; i < 3; ++i) {
            const QString chave = QStringLiteral("4226120000000000000055001000004795100000479%1").arg(i);
            chaves << chave;
            Executa(db,
                    "INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, FORMA_EMISSAO, "
                    "NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, CHAVE_ACESSO, ID_ENTIDADE_DEST, NOME_DEST, ARQUIVO_NFE, "
                    "DATA_CRIACAO) VALUES (:ID, 1, 1, 'A', 1, :N, '1', 1, :C, 9000799, 'ATACADO NORTE', :X, SYSDATE)",
                    {{"ID", 9000795 + i}, {"N", 4795 + i}, {"C", chave}, {"X", QString::fromUtf8(xml(chave))}});
            Executa(db,
                    "INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                    "SEQUENCIAL_ROMANEIO, SITUACAO, ID_NOTA_FISCAL) VALUES (:S, 1, :N, :R, 'I', :S)",
                    {{"S", 9000795 + i}, {"N", 4795 + i}, {"R", kRomaneio}});
        }
        // Cleared before it is filled, so the window opens on this load list alone.
        core::LimpaClausulaIn(14);
        core::InsereClausulaIn(14, kRomaneio);
    }

    // Ticks the first and the third note, exports them into a new folder
    // and checks the two files.
    void ExportaPrimeiraETerceira(TF_eDocBase& janela, const std::function<QByteArray(const QString&)>& xml)
    {
        // The ticks the window opened with are removed first; a click on the first column then
        // ticks rows 0 and 2, which are notes 4795 and 4797.
        ui::testing::ClickButton(&janela, QStringLiteral("b_DesmarcarTodos"));
        ui::testing::ClickCell(janela.DBTVRomaneio, 0, 0);
        ui::testing::ClickCell(janela.DBTVRomaneio, 2, 0);
        QTemporaryDir pasta;
        ui::testing::ScriptedDialogs dialogs;
        // The folder is asked for only after the clerk has agreed to the export, and the script
        // fixes that order.
        dialogs.Expect(QStringLiteral("Deseja realmente Exportar o XML?"), ui::mrYes)
            .ExpectFile(ui::DialogRequest::Kind::SelectFolder, {pasta.path()});
        ui::testing::ClickButton(&janela, QStringLiteral("btnExporta"));
        // Compared byte for byte, so a document that was parsed and written out again differently
        // would fail here.
        EXPECT_EQ(LidoDe(pasta.path(), chaves[0]), xml(chaves[0])) << janela.Log().Texts().join(u'\n').toStdString();
        EXPECT_TRUE(LidoDe(pasta.path(), chaves[1]).isEmpty());
        EXPECT_EQ(LidoDe(pasta.path(), chaves[2]), xml(chaves[2]));
        // The success line must be the last one, with no message after it.
        EXPECT_EQ(janela.Log().Texts().last(), QStringLiteral("Xml gerado com Sucesso no caminho: ") + pasta.path());
        // The button has to come back after the run, otherwise the clerk could not export again
        // without reopening the window.
        EXPECT_TRUE(janela.btnExporta->Enabled());
    }

    // Two CT-e on a trip of the load list: 9001 authorised, paid by the
    // notes' customer (taker role 4), `xml` stored; 9002 still in typing.
    void CTeDaViagem(const QByteArray& xml)
    {
        // This entity has the id the notes use as their recipient, so the mail address registered
        // by NotasDoRomaneio also serves the CT-e's taker.
        Executa(db, "INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA) "
                    "VALUES (9000799, 9000799, 'ATACADO NORTE LTDA', 'J', 1)");
        Executa(db, "INSERT INTO VORNA_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, SITUACAO) VALUES (9000790, 'A')");
        // Row 0 is CT-e 9001, authorised and with XML; row 1 is 9002, in typing and with none. The
        // key is the first 43 digits of kChaveCTe plus the row number, and since kChaveCTe ends in
        // 0, the first CT-e gets exactly that key.
        for (int i = 0; i < 2; ++i) {
            Executa(db,
                    "INSERT INTO VORNA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_CTE, SERIE, ESPECIE, SITUACAO, "
                    "FORMA_EMISSAO, DATA_EMISSAO, CHAVE_ACESSO, ID_CTE_VIAGEM, TOMADOR_PAPEL, TOMADOR_ID_ENTIDADE, "
                    "ARQUIVO_CTE) VALUES (:ID, 1, :N, '1', 'CTe', :S, 1, TRUNC(SYSDATE), :C, 9000790, 4, 9000799, :X)",
                    {{"ID", 9000790 + i},
                     {"N", 9001 + i},
                     {"S", i == 0 ? "A" : "D"},
                     {"C", kChaveCTe.left(43) + QString::number(i)},
                     {"X", i == 0 ? QString::fromUtf8(xml) : QString()}});
            // Both CT-e hang on outgoing note 9000795, which ties the trip to the load list.
            // NotasDoRomaneio therefore has to supply that note for the trip tab to show them.
            Executa(db,
                    "INSERT INTO VORNA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE, "
                    "SEQUENCIAL_NOTA_SAIDA) VALUES (:ID, 9000790, :ID2, 9000795)",
                    {{"ID", 9000790 + i}, {"ID2", 9000790 + i}});
        }
    }

    // On the trip tab: Exporta XML refused while the typing CT-e is ticked,
    // then the authorised one alone exported.
    void ExportaCTeAutorizado(TF_eDocBase& janela, const QByteArray& xml)
    {
        ui::testing::ClickTab(janela.PageControl1, janela.TabSheetViagem);
        // The same btnExporta serves notes and CT-e according to the tab in front, so the rest
        // would test the wrong road if the click had not switched tabs.
        ASSERT_EQ(janela.PageControl1->ActivePage(), janela.TabSheetViagem);
        QTemporaryDir pasta;
        {
            // The block ends this script before the next one is set up. The refusal names 9002
            // alone although 9001 is on the grid too, and neither the export question nor the
            // folder dialog follows it.
            ui::testing::ScriptedDialogs dialogs;
            dialogs.Expect(QStringLiteral("A(s) CTe(s) 9002 selecionada(s) não podem ser exportadas! Somente é "
                                          "permitido exportar XML de CTes Autorizadas ou Canceladas! "));
            ui::testing::ClickButton(&janela, QStringLiteral("btnExporta"));
        }
        ui::testing::ClickButton(&janela, QStringLiteral("b_DesmarcarTodos"));
        // Row 0 is the authorised CT-e 9001, now the only one ticked.
        ui::testing::ClickCell(janela.DBTVViagem, 0, 0);
        ui::testing::ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Deseja realmente Exportar o XML?"), ui::mrYes)
            .ExpectFile(ui::DialogRequest::Kind::SelectFolder, {pasta.path()});
        ui::testing::ClickButton(&janela, QStringLiteral("btnExporta"));
        EXPECT_EQ(LidoDe(pasta.path(), kChaveCTe), xml) << janela.Log().Texts().join(u'\n').toStdString();
        // A single file proves that the refused attempt and the unticked CT-e 9002 left nothing in
        // the folder.
        EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files).size(), 1);
        EXPECT_EQ(janela.Log().Texts().last(), QStringLiteral("Xml gerado com Sucesso no caminho: ") + pasta.path());
    }

    const QString kChaveCTe = QStringLiteral("42261211222333000181570010000090011000090010");
    // Stands before the database and the windows the tests create, so that the application is
    // there first and goes away last.
    const bool aplicacao_ = (ui::App(), true);
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    // Filled by NotasDoRomaneio in grid order: chaves[0] belongs to note 4795 and chaves[2] to
    // 4797. It is empty until then.
    QStringList chaves;
};

// Exports and mails in one modal session. The documents are full sample notes with the key
// swapped, because the export accepts nothing less than the processed note of its key.
TEST_F(EmailJanelaTest, NativeWindowExportsStoredXmlAndMailsThroughTheCompanysServer)
{
    const CorreioDaEmpresa correio(db, QStringLiteral("nfe@serraazul.com.br"));
    const auto xml = [](const QString& chave) { return XmlDaAmostraComChave(chave); };
    NotasDoRomaneio(xml);

    auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        ExportaPrimeiraETerceira(*janela, xml);

        ui::testing::ScriptedDialogs dialogs;
        // The ticks left by the export still stand, so the resend covers notes 4795 and 4797 and
        // skips 4796.
        dialogs.Expect(QStringLiteral("Deseja reenviar o email da nota Fiscal eletrônica?"), ui::mrYes);
        ui::testing::ClickButton(janela, QStringLiteral("btnReenvia"));
        // The mails are read straight after the click, which holds only because the resend
        // finishes before the button's handler returns.
        const QList<test::ReceivedMail> mails = correio.smtp.Mails();
        ASSERT_EQ(mails.size(), 2) << janela->Log().Texts().join(u'\n').toStdString();
        EXPECT_EQ(mails[0].Header("Subject"), QStringLiteral("NOTA FISCAL ELETRÔNICA : 4795"));
        EXPECT_EQ(mails[1].Header("Subject"), QStringLiteral("NOTA FISCAL ELETRÔNICA : 4797"));
        EXPECT_EQ(mails[1].attachments.size(), 2);
        EXPECT_TRUE(janela->Log().Texts().contains(QStringLiteral("! Nota: 4797 ! Destinatário :ATACADO NORTE")));
        ui::testing::Screenshot(janela, "edoc_nativo_reenvia_email");
        janela->Close();
    });
    g->gerenciarRomaneio();
}

// The database holds a mere stub for each note while the manager holds the processed document, so
// an exported file equal to the manager's XML cannot have come from the stored column.
TEST_F(EmailJanelaTest, ServerWindowExportsTheManagersXmlAndAsksItToMail)
{
    ne::testing::ScopedEnv semCriptografia("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1");
    teste::EmpresaNoServidor empresa(db);
    const auto xml = [](const QString& chave) {
        return test::XmlProcessadoDeTeste(QStringLiteral("nfe"), chave, QStringLiteral("142260000000001")).toUtf8();
    };
    NotasDoRomaneio([](const QString&) { return QByteArray("<nfeProc/>"); });
    // Registered one by one under the note's own key, because the window asks the manager for each
    // document by key.
    for (const QString& chave : chaves) {
        test::DocumentoManager documento;
        documento.chave = chave;
        documento.xml = QString::fromUtf8(xml(chave));
        empresa.servidor.Adiciona(documento);
    }

    auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        ExportaPrimeiraETerceira(*janela, xml);

        // The ticks are moved to note 4796 alone, so one request is expected and the logged line
        // must name a note that was not exported before.
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        ui::testing::ClickCell(janela->DBTVRomaneio, 1, 0);
        // The manager answers with a status and a text divided by a comma. The text, Email
        // enviado, is what opens the line expected in the log below.
        empresa.servidor.InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfe/email"), "OK,Email enviado");
        ui::testing::ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Deseja reenviar o email da nota Fiscal eletrônica?"), ui::mrYes);
        ui::testing::ClickButton(janela, QStringLiteral("btnReenvia"));
        // The fake's journal also holds the export requests, so the mail requests are picked out
        // by method and path.
        int emails = 0;
        for (const QByteArray& pedido : empresa.servidor.Diario())
            emails += pedido.startsWith("POST /ManagerAPIWeb/nfe/email") ? 1 : 0;
        EXPECT_EQ(emails, 1);
        EXPECT_TRUE(janela->Log().Texts().contains(
            QStringLiteral("Email enviado! Nota: 4796 ! Destinatário :ATACADO NORTE")))
            << janela->Log().Texts().join(u'\n').toStdString();
        janela->Close();
    });
    g->gerenciarRomaneio();
}

// Exporta XML writes no file and says no success for what is not the
// processed note of its key: a note with nothing stored, a stub without
// issuer, items or protocol (stored, or answered by the manager), another
// note's document.
TEST_F(EmailJanelaTest, NoFileAndNoSuccessLineForWhatIsNotTheProcessedNote)
{
    // The stub carries the right key in its Id, so it can be rejected only for what it lacks and
    // not for belonging to another note.
    const auto stub = [](const QString& chave) {
        return QStringLiteral("<nfeProc versao=\"4.00\"><NFe><infNFe Id=\"NFe%1\"/></NFe></nfeProc>").arg(chave).toUtf8();
    };
    struct Caso {
        const char* nome;
        bool servidor;
        // A function rather than fixed bytes, because the keys do not exist until NotasDoRomaneio
        // has run.
        std::function<QByteArray(const QString&)> xml;  // stored, or at the manager
        const char* motivo;
    };
    const Caso casos[] = {
        {"nothing stored", false, [](const QString&) { return QByteArray(); }, "não foi encontrado"},
        {"a stub stored", false, stub, "não é o documento processado"},
        {"another note's document stored", false,
         [](const QString&) { return XmlDaAmostraComChave(QStringLiteral("42261200000000000000550010000099991000099990")); },
         "não é o documento processado"},
        {"a stub at the manager", true, stub, "não é o documento processado"},
    };
    ne::testing::ScopedEnv semCriptografia("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1");
    // Set up once for the four cases; the loop then switches the company's messenger, so the
    // native cases run while the manager fake stays up unused.
    teste::EmpresaNoServidor empresa(db);
    NotasDoRomaneio([](const QString&) { return QByteArray(); });
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        data::Params p;
        // For the manager case the stored XML is emptied, which leaves the manager's stub as the
        // only document the window could find.
        p.CreateParam(data::ftString, QStringLiteral("X")).SetAsString(caso.servidor ? QString() : QString::fromUtf8(caso.xml(chaves[0])));
        p.CreateParam(data::ftString, QStringLiteral("C")).SetAsString(chaves[0]);
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET ARQUIVO_NFE = :X WHERE CHAVE_ACESSO = :C"), p);
        if (caso.servidor) {
            test::DocumentoManager documento;
            documento.chave = chaves[0];
            documento.xml = QString::fromUtf8(caso.xml(chaves[0]));
            empresa.servidor.Adiciona(documento);
        }
        // The company's messenger chooses the path.
        data::Params mensageiro;
        // The value N selects the native window and M the server one; the cast check further down
        // confirms that the switch took effect.
        mensageiro.CreateParam(data::ftString, QStringLiteral("M")).SetAsString(caso.servidor ? "M" : "N");
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = :M WHERE CODIGO_EMPRESA = 1"), mensageiro);
        // The window empties the load-list key as it closes.
        core::LimpaClausulaIn(14);
        core::InsereClausulaIn(14, kRomaneio);
        auto g = Gerenciador();
        auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
        ASSERT_NE(janela, nullptr);
        EXPECT_EQ(dynamic_cast<TF_eDoc*>(janela) != nullptr, caso.servidor);
        // Set inside the modal steps and checked after the window closes. Without it, a window
        // that never opened would skip the expectations and the case would still pass.
        bool aberta = false;
        ui::testing::WhileModal([&] {
            ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
            ui::testing::ClickCell(janela->DBTVRomaneio, 0, 0);
            QTemporaryDir pasta;
            ui::testing::ScriptedDialogs dialogs;
            // The reason appears in a third dialog after the folder has been picked, so the
            // document is judged when it is about to be written and not when the clerk presses the
            // button.
            dialogs.Expect(QStringLiteral("Deseja realmente Exportar o XML?"), ui::mrYes)
                .ExpectFile(ui::DialogRequest::Kind::SelectFolder, {pasta.path()})
                .Expect(QString::fromUtf8(caso.motivo));
            ui::testing::ClickButton(janela, QStringLiteral("btnExporta"));
            EXPECT_TRUE(QDir(pasta.path()).entryList(QDir::Files).isEmpty()) << "no file written";
            const QString log = janela->Log().Texts().join(u'\n');
            EXPECT_FALSE(log.contains(QStringLiteral("Xml gerado com Sucesso"))) << log.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("4795"))) << "the note is named: " << log.toStdString();
            // A failed export has to give the buttons back just as a successful one does.
            EXPECT_TRUE(janela->btnExporta->Enabled() && janela->btnImprime->Enabled());
            aberta = true;
            janela->Close();
        });
        g->gerenciarRomaneio();
        EXPECT_TRUE(aberta);
    }
}

// The window is put on the trip tab by the export steps and stays there, so the same Reenvia Email
// button now asks about the CT-e instead of the notes.
TEST_F(EmailJanelaTest, NativeWindowExportsAndMailsTheTripsCteWithItsDacte)
{
    const CorreioDaEmpresa correio(db, QStringLiteral("cte@serraazul.com.br"));
    NotasDoRomaneio([](const QString& chave) { return XmlDaAmostraComChave(chave); });
    QFile arquivoCte(QStringLiteral(NE_SAMPLES_DIR "/cte-4.00.xml"));
    ASSERT_TRUE(arquivoCte.open(QIODevice::ReadOnly));
    // The sample's keys are replaced by kChaveCTe, the key CTeDaViagem gives the authorised CT-e;
    // with another key the document would not belong to it.
    const QByteArray cteProc = CteDaAmostraComChave(arquivoCte.readAll(), kChaveCTe);
    CTeDaViagem(cteProc);

    auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        ExportaCTeAutorizado(*janela, cteProc);

        ui::testing::ScriptedDialogs dialogs;
        // CT-e 9001 is the only tick left from the export, hence a single mail.
        dialogs.Expect(QStringLiteral("Deseja reenviar o email da CTe?"), ui::mrYes);
        ui::testing::ClickButton(janela, QStringLiteral("btnReenvia"));
        const QList<test::ReceivedMail> mails = correio.smtp.Mails();
        ASSERT_EQ(mails.size(), 1) << janela->Log().Texts().join(u'\n').toStdString();
        EXPECT_EQ(mails[0].Header("Subject"), QStringLiteral("Envio de Conhecimento Transporte Eletrônico CT-e: 9001"));
        ASSERT_EQ(mails[0].attachments.size(), 2);
        // The printed DACTE comes first and the XML second. The PDF is recognised by its opening
        // bytes, as its contents are not compared, while the XML must equal the stored bytes.
        EXPECT_TRUE(mails[0].attachments[0].content.startsWith("%PDF"));
        EXPECT_EQ(mails[0].attachments[1].content, cteProc);
        EXPECT_TRUE(janela->Log().Texts().contains(QStringLiteral("! CTe: 9001 ! Destinatário :ATACADO NORTE LTDA")));
        EXPECT_TRUE(janela->btnReenvia->Enabled());
        ui::testing::Screenshot(janela, "edoc_nativo_reenvia_email_cte");
        janela->Close();
    });
    g->gerenciarRomaneio();
}

// As with the notes, the stored column holds a stub and the manager the real document, so the
// exported file shows where it was read from.
TEST_F(EmailJanelaTest, ServerWindowExportsTheTripsCteFromTheManagerAndAsksItToMail)
{
    ne::testing::ScopedEnv semCriptografia("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1");
    teste::EmpresaNoServidor empresa(db);
    NotasDoRomaneio([](const QString&) { return QByteArray("<nfeProc/>"); });
    CTeDaViagem("<cteProc/>");
    const QByteArray xmlNoManager =
        test::XmlProcessadoDeTeste(QStringLiteral("cte"), kChaveCTe, QStringLiteral("342260000000001")).toUtf8();
    test::DocumentoManager documento;
    documento.chave = kChaveCTe;
    documento.xml = QString::fromUtf8(xmlNoManager);
    empresa.servidor.Adiciona(documento);

    auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        ExportaCTeAutorizado(*janela, xmlNoManager);

        empresa.servidor.InjetaResposta(QStringLiteral("/ManagerAPIWeb/cte/email"), "OK,Email enviado");
        ui::testing::ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Deseja reenviar o email da CTe?"), ui::mrYes);
        ui::testing::ClickButton(janela, QStringLiteral("btnReenvia"));
        // Exactly two requests are allowed: the download for the export and the mail. A third
        // would mean that the refused attempt with CT-e 9002 had already gone to the manager.
        QByteArrayList pedidos;
        for (const QByteArray& pedido : empresa.servidor.Diario())
            if (pedido.startsWith("GET /ManagerAPIWeb/cte/xml") || pedido.startsWith("POST /ManagerAPIWeb/cte/email"))
                pedidos << pedido;
        ASSERT_EQ(pedidos.size(), 2) << janela->Log().Texts().join(u'\n').toStdString();
        EXPECT_TRUE(pedidos[0].contains("CNPJ=") && pedidos[0].contains("Grupo=")) << pedidos[0].toStdString();
        // A key has only digits, which percent-encoding leaves alone, so this looks for the plain
        // key in the request.
        EXPECT_TRUE(pedidos[1].contains(QUrl::toPercentEncoding(kChaveCTe))) << pedidos[1].toStdString();
        EXPECT_TRUE(janela->Log().Texts().contains(
            QStringLiteral("Email enviado! CTe: 9001 ! Destinatário :ATACADO NORTE LTDA")))
            << janela->Log().Texts().join(u'\n').toStdString();
        janela->Close();
    });
    g->gerenciarRomaneio();
}

// A service note takes two steps to export: the manager answers with an address, and the window
// then downloads the file from there. The loopback service stands for the place where that file is
// kept.
TEST_F(EmailJanelaTest, ServiceNoteTabExportsTheManagersFileAndResendsThroughItsRoad)
{
    ne::testing::ScopedEnv semCriptografia("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1");
    teste::EmpresaNoServidor empresa(db);
    Executa(db, "UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'A', DATA_EMISSAO = TO_DATE('05/03/2026', 'DD/MM/YYYY') "
                "WHERE ID_NOTA_FISCAL = 52001");
    const QByteArray arquivo("<CompNfse><Numero>1235</Numero></CompNfse>");
    test::LoopbackService arquivos;
    arquivos.On("GET", QStringLiteral("/nfse/1235.xml"), test::CannedReply{200, "application/xml", arquivo, {}, false});
    // The answer is the address of the file and not its contents, built at run time from the
    // loopback service's own base.
    empresa.servidor.InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfse/exportaxml"),
                                    (arquivos.BaseUrl().toString() + QStringLiteral("/nfse/1235.xml")).toUtf8());
    // The number 79 is a key of its own for service notes. The same 79 goes to gerenciarNFSe at
    // the end, which is how the window finds the list.
    core::LimpaClausulaIn(79);
    core::InsereClausulaIn(79, 52001.0);

    auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        ui::testing::ClickCell(janela->DBTVNFSe, 0, 0);
        QTemporaryDir pasta;
        {
            ui::testing::ScriptedDialogs dialogs;
            dialogs.Expect(QStringLiteral("Deseja realmente Exportar o XML?"), ui::mrYes)
                .ExpectFile(ui::DialogRequest::Kind::SelectFolder, {pasta.path()});
            ui::testing::ClickButton(janela, QStringLiteral("btnExporta"));
        }
        // The file is looked for under the name it had at the address, 1235.xml, and its bytes
        // must be those served there.
        QFile gravado(QDir(pasta.path()).filePath(QStringLiteral("1235.xml")));
        ASSERT_TRUE(gravado.open(QIODevice::ReadOnly)) << janela->Log().Texts().join(u'\n').toStdString();
        EXPECT_EQ(gravado.readAll(), arquivo);

        ui::testing::ScriptedDialogs dialogs;
        // Declining is enough to show that this tab asks its own NFS-e question; no mail is
        // requested, and the button must still come back.
        dialogs.Expect(QStringLiteral("Deseja reenviar o email da NFS-e?"), ui::mrNo);
        ui::testing::ClickButton(janela, QStringLiteral("btnReenvia"));
        EXPECT_TRUE(janela->btnReenvia->Enabled());
        janela->Close();
    });
    g->gerenciarNFSe(79);
}

} // namespace
} // namespace ne::edoc::janelas

namespace ne::edoc::janelas {
namespace {

// A load list of its own, with ids 9000901 and 9000902 derived from it, apart from those used by
// the e-mail tests.
constexpr double kRomaneioBoletos = 9000900;

// A clerk who lets every message of a fixture's run pass.
class Calado : public ui::PromptService {
public:
    // Gives the answer the prompt itself names for a run with nobody present, or OK when it names
    // none.
    int Ask(const ui::Prompt& prompt) override { return prompt.unattended.value_or(ui::mrOk); }
    // The dialog's function is never called, so nothing can block the constructor that uses this.
    // Where no unattended result is given, the dialog counts as cancelled.
    int ShowModal(const QString&, const std::function<int()>&, std::optional<int> semNinguem) override
    {
        return semNinguem.value_or(ui::mrCancel);
    }
    bool Watched() const override { return false; }
};

// Seeds two notes that differ in how they are charged and stores a slip for both, so a resend has
// to choose by the note's charge type and not by whether a slip exists. Both window tests share
// the resend steps and the checks after them.
class BoletosJanelaTest : public ::testing::Test {
protected:
    BoletosJanelaTest()
    {
        RegistraJanelasEdoc();
        // Turns on the mailing of slips for the company and gives it a mail text, both of which
        // the resend depends on.
        Executa(db, "UPDATE VORNA_FIN.PARAMETROS SET ENVIAR_EMAIL_BOLETO = 1, ID_AUTO_TEXTO = 1 WHERE CODIGO_EMPRESA = 1");
        Executa(db, "INSERT INTO VORNA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO) "
                    "VALUES (9000900, 'CARTEIRA DO CLIENTE', 'CA')");
        // Two authorised notes of the load list, each with one title of
        // the demo client (a copy of title 615): the first by bank slip,
        // the second charged by the customer's own charge.
        for (int i = 1; i <= 2; ++i) {
            // Note 4901 has id 9000901 and note 4902 has 9000902. The title, the outgoing note and
            // the electronic note share the id, so the checks can name a title by its note's
            // number.
            const int id = 9000900 + i;
            // The key is a 32-digit prefix plus the row number padded to 12, so the first ends in
            // 000000000001 and has the usual 44 digits.
            Executa(db,
                    "INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, FORMA_EMISSAO, "
                    "NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, CHAVE_ACESSO, NOME_DEST, ARQUIVO_NFE, DATA_CRIACAO) "
                    "VALUES (:ID, 1, 1, 'A', 1, :N, '1', 1, :C, 'CLIENTE DEMO', '<nfeProc/>', SYSDATE)",
                    {{"ID", id}, {"N", 4900 + i}, {"C", QStringLiteral("42261200000000000000550010000049%1").arg(i, 12, 10, QLatin1Char('0'))}});
            // The charge type is null for note 4901 and 9000900, the customer's own charge, for
            // 4902. This column is where the two notes differ, as both titles are copied from the
            // same one.
            Executa(db,
                    "INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                    "CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO, SITUACAO, ID_NOTA_FISCAL, ID_ESPECIE_COBRANCA) "
                    "VALUES (:S, 1, :N, '1', 501, :R, 'I', :S, :E)",
                    {{"S", id}, {"N", 4900 + i}, {"R", kRomaneioBoletos}, {"E", i == 2 ? QVariant(9000900) : QVariant()}});
            // Copying title 615 brings along its account, bank and amounts, so a slip can be
            // generated without seeding bank data here.
            Executa(db,
                    "INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
                    "CODIGO_EMPRESA_LOCAL, CODIGO_CLIENTE, NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, "
                    "CODIGO_INDICE, VALOR, VALOR_ABERTO, NUMERO_TITULO_BANCO, CODIGO_BANCO, "
                    "SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, DESCONTO, MORA_DIARIA, MULTA) "
                    "SELECT :ID, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, CODIGO_CLIENTE, :NUMERO, DATA_EMISSAO, "
                    "DATA_VENCIMENTO, CODIGO_INDICE, VALOR, VALOR_ABERTO, NUMERO_TITULO_BANCO, CODIGO_BANCO, "
                    "SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, DESCONTO, MORA_DIARIA, MULTA "
                    "FROM VORNA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 615",
                    {{"ID", id}, {"NUMERO", QStringLiteral("%1/1").arg(4900 + i)}});
            // Links the title to its outgoing note, with no order behind it; the window goes from
            // a ticked note to its titles through this row.
            Executa(db,
                    "INSERT INTO VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                    "SEQUENCIAL_PEDIDO, SEQUENCIAL_NOTA_SAIDA) VALUES (:ID, 0, :ID)",
                    {{"ID", id}});
        }
        // Both slips were stored when the notes were invoiced.
        Executa(db, "DELETE FROM VORNA.CLAUSULA_IN WHERE CHAVE IN (9, 10)");
        // Key 10 hands the titles to the slip generator. Both are listed, so note 4902 gets a slip
        // too, and a resend that ignored the charge type would be noticed.
        for (int titulo : {9000901, 9000902})
            Executa(db, "INSERT INTO VORNA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (10, :T)", {{"T", titulo}});
        // Has to outlive the slip form, which is given it as the service that answers its prompts.
        Calado calado;
        payments::boleto::TF_eDocImpressaoBoleto faturamento(db, calado);
        faturamento.Faturamento = 1;
        EXPECT_TRUE(faturamento.GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(), {},
                                            false, false, false, false));
        // The generator's list is emptied so that these titles are not picked up again when a
        // window runs its own resend.
        Executa(db, "DELETE FROM VORNA.CLAUSULA_IN WHERE CHAVE = 10");
        core::LimpaClausulaIn(14);
        core::InsereClausulaIn(14, kRomaneioBoletos);
    }

    QStringList Rows(const char* sql) { return test::Rows(db, QString::fromLatin1(sql)); }

    // Both notes ticked on the load-list tab, the notes' own e-mail declined
    // and the slips' resend accepted.
    void ReenviaBoletosDoRomaneio(TF_eDocBase& janela)
    {
        ui::testing::ClickButton(&janela, QStringLiteral("b_SelecionarTodos"));
        ui::testing::ScriptedDialogs dialogs;
        // The notes' mail and the slips' mail are separate questions; declining the first must not
        // end the run before the second is asked.
        dialogs.Expect(QStringLiteral("Deseja reenviar o email da nota Fiscal eletrônica?"), ui::mrNo)
            .Expect(QStringLiteral("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?"), ui::mrYes);
        ui::testing::ClickButton(&janela, QStringLiteral("btnReenvia"));
    }

    // The stored slip of the bank-slip note is announced again, nothing is
    // generated, the other note's title is left alone, and the run's lists
    // are emptied.
    void EsperaSoOBoletoBancarioAnunciado(TF_eDocBase& janela)
    {
        const QString log = janela.Log().Texts().join(u'\n');
        // Exactly one row, for 9000901. A row for 9000902 would mean that the note with the
        // customer's own charge had been announced as well.
        EXPECT_EQ(Rows("SELECT CHAVE FROM VORNA.NOTIFICACAO WHERE TABELA = 'VORNA_FIN.TITULO_RECEBER' AND "
                       "CHAVE IN ('9000901', '9000902')"),
                  QStringList{QStringLiteral("9000901")})
            << log.toStdString();
        // The count still reads 1 for both titles, for instance 9000901:1, so the resend used the
        // slips stored by the constructor and generated none.
        EXPECT_EQ(Rows("SELECT SEQUENCIAL_TITULO_RECEBER || ':' || COUNT(*) FROM VORNA_FIN.TITULO_RECEBER_BOLETO "
                       "WHERE SEQUENCIAL_TITULO_RECEBER IN (9000901, 9000902) GROUP BY SEQUENCIAL_TITULO_RECEBER "
                       "ORDER BY 1"),
                  (QStringList{QStringLiteral("9000901:1"), QStringLiteral("9000902:1")}));
        // Joined by a line break, the two texts must stand on consecutive lines, so no error was
        // logged between the start and the end of the run.
        EXPECT_TRUE(log.contains(QStringLiteral("Iniciando geração e envio dos Boletos...\nGeração dos Boletos Concluída...")))
            << log.toStdString();
        // Keys 7 and 9 are working lists of the run; rows left there would carry over into the
        // next resend.
        EXPECT_TRUE(Rows("SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE IN (7, 9)").isEmpty());
        EXPECT_TRUE(janela.btnReenvia->Enabled());
    }

    const bool aplicacao_ = (ui::App(), true);
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
};

// Runs the resend twice in one window, first with the demo customer's finance addresses in place
// and then without them.
TEST_F(BoletosJanelaTest, NativeWindowResendsTheStoredSlipsOfTheTickedNotes)
{
    auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        ReenviaBoletosDoRomaneio(*janela);
        EsperaSoOBoletoBancarioAnunciado(*janela);
        ui::testing::Screenshot(janela, "edoc_nativo_reenvia_boletos");

        // A customer without finance addresses: the clerk reads why in the
        // log, and the run ends as a failure.
        Executa(db, "DELETE FROM VORNA_VEN.ENTIDADE_EMAIL WHERE TIPO_MAIL = 'FI' AND ID_ENTIDADE = "
                    "(SELECT ID_ENTIDADE FROM VORNA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 501)");
        // The second run repeats the same clicks. Its messages join the first run's in the log, so
        // they are searched for in the whole log instead of being expected at its end.
        ReenviaBoletosDoRomaneio(*janela);
        const QStringList log = janela->Log().Texts();
        EXPECT_TRUE(log.contains(QStringLiteral("É necessário informar o email do destinatário(Grupo Financeiro dos "
                                                "emails da Entidade) para a NFe 4901 série 1")))
            << log.join(u'\n').toStdString();
        // Text and colour are checked on the same line, so a red line with another text, or this
        // text in another colour, does not count.
        bool falhaEmVermelho = false;
        for (const ui::LogLine& linha : janela->Log().Lines())
            falhaEmVermelho |= linha.text == u"Falha no Envio dos Boletos!" && linha.color == ui::LogColor::Red;
        EXPECT_TRUE(falhaEmVermelho) << log.join(u'\n').toStdString();
        janela->Close();
    });
    g->gerenciarRomaneio();
}

// Changes the account's remittance type between two runs in the same window, so the type is read
// at each resend and not kept from when the window opened.
TEST_F(BoletosJanelaTest, ServerWindowResendsTheStoredSlipsUnlessTheBankSlipServiceKeepsThem)
{
    ne::testing::ScopedEnv semCriptografia("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1");
    teste::EmpresaNoServidor empresa(db);
    auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        // An account whose slips the bank-slip service registers: that
        // service mails them, nothing is announced here.
        Executa(db, "UPDATE VORNA_FIN.CONTA_CORRENTE SET TIPO_REMESSA = 'PG' WHERE SEQUENCIAL_CONTA_CORRENTE = "
                    "(SELECT SEQUENCIAL_CONTA_CORRENTE FROM VORNA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 615)");
        ReenviaBoletosDoRomaneio(*janela);
        // An empty result also shows that the constructor's slip generation announced nothing, so
        // the row expected after the next run can come only from that run.
        EXPECT_TRUE(Rows("SELECT CHAVE FROM VORNA.NOTIFICACAO WHERE TABELA = 'VORNA_FIN.TITULO_RECEBER' AND "
                         "CHAVE IN ('9000901', '9000902')")
                        .isEmpty());
        Executa(db, "UPDATE VORNA_FIN.CONTA_CORRENTE SET TIPO_REMESSA = NULL WHERE SEQUENCIAL_CONTA_CORRENTE = "
                    "(SELECT SEQUENCIAL_CONTA_CORRENTE FROM VORNA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 615)");
        // With the remittance type cleared, the same clicks now announce the slip of note 4901.
        ReenviaBoletosDoRomaneio(*janela);
        EsperaSoOBoletoBancarioAnunciado(*janela);
        janela->Close();
    });
    g->gerenciarRomaneio();
}

// From the workbench, an invoice imported from a DF-e: Exporta XML saves the
// document as received under its zip entry's name, with none of the tabs'
// checks or questions, on both windows; a key whose document has not arrived
// is a red line and no file.
TEST(ImportadaJanelaTest, ExportaXmlSavesTheReceivedDocumentOnBothWindows)
{
    ui::App();
    RegistraJanelasEdoc();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    const QString chave = QStringLiteral("42261211222333000181550010000949011000949014");
    // This is not a valid NF-e and has no key, so saving it shows that the processed-note checks
    // of the tabs are not applied here. The accented letter, written as its two UTF-8 bytes, would
    // expose a wrong text conversion on the way.
    const QByteArray recebido = "<nfeProc versao=\"4.00\">recebida \xc3\xa9</nfeProc>";
    // MIN picks an existing supplier without fixing its code, and the aggregate makes the SELECT
    // yield a single row.
    Executa(db,
            "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, "
            "CODIGO_FORNECEDOR, DATA_EMISSAO, VALOR_TOTAL, SITUACAO, IMPORTADA, ID_NOTA_FISCAL, CHAVE_ACESSO_NFE) "
            "SELECT 9000910, 1, 94901, '1', 'NFE', MIN(F.CODIGO_FORNECEDOR), TRUNC(SYSDATE), 120.75, 'F', 1, 9000911, :C "
            "FROM VORNA_MAT.FORNECEDOR F",
            {{"C", chave}});
    Executa(db,
            "INSERT INTO VORNA_FIS.MDE_XMLNFE (ID_XMLNFE, CHAVE, ARQUIVO_XML, ARQUIVO_ZIP_NOME) "
            "VALUES (9000912, :C, :X, 'nfe-recebida-94901')",
            {{"C", chave}, {"X", QString::fromUtf8(recebido)}});
    ne::testing::ScopedEnv semCriptografia("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1");
    // Left empty for the first pass, so the company still issues through the native engine; filled
    // on the second, which moves it to the manager server.
    std::optional<teste::EmpresaNoServidor> empresa;
    for (const bool servidor : {false, true}) {
        SCOPED_TRACE(servidor ? "server window" : "native window");
        if (servidor)
            empresa.emplace(db);
        auto g = Gerenciador();
        auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
        ASSERT_NE(janela, nullptr);
        ASSERT_EQ(janela->CaminhoServidor(), servidor);
        QTemporaryDir pasta;
        const QString salvo = pasta.filePath(QStringLiteral("nfe-recebida-94901.xml"));
        ui::testing::ScriptedDialogs dialogs;
        // The save dialog is the only one scripted: no confirmation comes before it, unlike on the
        // tabs.
        dialogs.ExpectFile(ui::DialogRequest::Kind::SaveFile, {salvo});
        ui::testing::WhileModal([&] {
            ui::testing::ClickButton(janela, QStringLiteral("btnExporta"));
            janela->Close();
        });
        // Opened by the electronic note's id, 9000911, not by the incoming invoice's 9000910. The
        // log is read after this returns, while g still holds the closed window.
        g->gerenciarNFe(9000911);
        QFile f(salvo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << janela->Log().Texts().join(u'\n').toStdString();
        // The bytes went through a text column and back, so equality covers both conversions.
        EXPECT_EQ(f.readAll(), recebido);
        EXPECT_EQ(janela->Log().Texts().last(), QStringLiteral("Documento eletrônico salvo na pasta selecionada..."));
    }

    // The invoice stays and only its received document goes, which is the state before the
    // document arrives. The company is still on the manager server from the last pass.
    Executa(db, "DELETE FROM VORNA_FIS.MDE_XMLNFE WHERE ID_XMLNFE = 9000912");
    auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    ui::testing::WhileModal([&] {
        ui::testing::ClickButton(janela, QStringLiteral("btnExporta"));
        janela->Close();
    });
    g->gerenciarNFe(9000911);
    // Checked first because calling back on an empty list is undefined behaviour.
    ASSERT_FALSE(janela->Log().Lines().empty());
    EXPECT_EQ(janela->Log().Lines().back().text, QStringLiteral("Documento eletrônico ainda não disponibilizado pela Sefaz..."));
    EXPECT_EQ(janela->Log().Lines().back().color, ui::LogColor::Red);
}

} // namespace
} // namespace ne::edoc::janelas
