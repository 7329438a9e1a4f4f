// The inbox tab driven as a user does, against the loopback SEFAZ: ticks,
// manifestation through its dialog, manual import through the file dialog,
// the ignored view, and the colours the rows take.
#include "../record/nota_fixture.h"
#include "clerk_actions.h"
#include "documentos_demo.h"

#include "entry_invoice/workbench/historico_manifesto.h"
#include "entry_invoice/workbench/nota_entrada_novo.h"
#include "entry_invoice/workbench/nota_entrada_exportar_xml.h"
#include "entry_invoice/workbench/notas_destinadas_mde.h"

#include "fakes/sefaz_fake.h"
#include "fakes/certificado_empresa.h"
#include "fakes/test_pki.h"

#include "core/module_roads.h"
#include "platform/data/params.h"
#include "platform/ui/db_grid.h"

#include <QTemporaryDir>

#include <map>

#include <zip.h>

namespace ne::entry_invoice::testing {
namespace {

using ui::testing::ClickButton;

// The first key belongs to the document of demo invoice 3120, which already has a confirmation.
// The second is still pending and is the key inside the XML file that several tests import or
// store.
const QString kChave1 = ChaveDemo3120();
const QString kChave2 = ChaveDemo46001();

// Each test gets its own workbench, opened on the inbox tab with the two demo documents listed.
// The tests then act through the buttons, the grid and the dialogs, and check the log, the query
// behind the grid, the requests the fake SEFAZ received and the database.
class AbaImportacaoXmlTest : public NotaTest {
protected:
    // The order matters: the fake service, the certificate and the data have to be in place before
    // the window opens and searches, because the list shows what the database held at the time of
    // the search.
    AbaImportacaoXmlTest()
    {
        // From here on the SEFAZ calls of this process go to the loopback service.
        fake.UseForThisProcess();
        test::UsaCertificadoDeTeste(db);
        // The company's e-Doc settings, which the manifestation asks for first.
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET XML_HOST = 'HTTP://127.0.0.1', XML_PORTA = '9', "
                                  "XML_GRUPO = 'demo', XML_USUARIO = 'demo', XML_SENHA = 'demo', "
                                  "EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1"));
        // Two documents waiting: the one of demo invoice 3120 is freed from it.
        VinculaChave3120(QString());
        // The workbench is made through its module road, as the application makes it, and cast to
        // the concrete form so that the tests can reach its widgets. The fixture owns it from here
        // on.
        bancada = dynamic_cast<TF_Nota_Entrada_Novo*>(core::Road<core::IWorkbenchNotaEntrada>::Get().Cria());
        bancada->Show();
        ui::testing::Activate(bancada);
        bancada->pgPrincipal->SetActivePage(bancada->tsImportacaoXML);
        // The period starts 40 days back so that both demo documents fall into it; the tests rely
        // on two rows after this search.
        bancada->cxDataInicial->SetDate(QDate::currentDate().addDays(-40));
        ClickButton(bancada, QStringLiteral("btnLocaliza"));
    }
    // The window is freed in the destructor's body, before the members are destroyed, so the fake
    // service outlives it.
    ~AbaImportacaoXmlTest() override { bancada->Free(); }

    // Reads the query from the workbench at each call. It is the data set behind the grid, so
    // Locate on it also chooses the row that the buttons for the current document act on.
    data::Query& Q() { return *bancada->Q_ImportaXML; }
    // Ticks a row through the data set, without the mouse and so without the grid's own handling
    // of a click; the tests about clicks use ClicaCelula instead. The row stays current. A failed
    // ASSERT here leaves only this helper, and the calling test goes on.
    void Marca(const QString& chave)
    {
        ASSERT_TRUE(Q().Locate(QStringLiteral("CHAVE"), chave)) << chave.toStdString();
        Q().Edit();
        Q().FieldByName(u"MARCADO").SetAsInteger(1);
        Q().Post();
    }
    // Asks the grid's draw handler for the style of a row, as painting would, and returns its text
    // colour. The row is passed as not selected, so that a highlight cannot hide the legend's
    // colour. Since the function returns a value it cannot use ASSERT: an absent key records a
    // failure and gives an invalid colour, which matches no expected one.
    QColor CorDaLinha(const QString& chave)
    {
        ui::DBGrid* grade = bancada->grd_ImportacaoXml;
        for (int linha = 0; linha < grade->RowCount(); ++linha)
            if (grade->CellValue(linha, QStringLiteral("CHAVE")).toString() == chave) {
                ui::GridCellStyle estilo;
                grade->OnDrawColumnCell(linha, grade->Columns(1), false, estilo);
                return estilo.text;
            }
        ADD_FAILURE() << "no row of " << chave.toStdString();
        return {};
    }
    // Demo invoice 3120 with the given key (none: it uses no document).
    void VinculaChave3120(const QString& chave)
    {
        // An empty key is stored as NULL, which frees the document from the invoice and brings it
        // back to the inbox. The list does not notice until the next search.
        data::Params p;
        p.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(chave);
        db.ExecSQL(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET CHAVE_ACESSO_NFE = NULLIF(:CHAVE, '') "
                                  "WHERE NOTA_ENTRADA = 3120 AND CODIGO_EMPRESA = 1"),
                   p);
    }
    // The whole log as one text. Lines add up during a test, so a check with contains also finds
    // older messages, while endsWith pins the latest one.
    QString Log() const { return bancada->redtResultado->Lines().join(u'\n'); }
    // The fixture's document under another key, stored as downloaded.
    void Armazena(const QString& chave)
    {
        // The key is replaced inside the XML too, so that the stored text agrees with its CHAVE
        // column. For the second demo key the replacement changes nothing.
        QFile f(Documento46001(QStringLiteral("nfe-embalagens-46001.xml")));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        data::Params p;
        p.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(chave);
        p.CreateParam(data::ftMemo, QStringLiteral("XML"))
            .SetAsMemo(QString::fromUtf8(f.readAll()).replace(kChave2, chave));
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.MDE_XMLNFE (ID_XMLNFE, CHAVE, TIPO_CONSULTA, ARQUIVO_XML) "
                                  "VALUES (VORNA_FIS.SQ_XMLNFE.NEXTVAL, :CHAVE, 'NFE', :XML)"),
                   p);
    }

    test::SefazFake fake;
    TF_Nota_Entrada_Novo* bancada = nullptr;
};

TEST_F(AbaImportacaoXmlTest, ManifestingTwoKeysSendsSignedEventsAndTurnsTheRowsGreen)
{
    ASSERT_EQ(Q().RecordCount(), 2);
    // Row 1 already has a confirmation from the demo; row 2 is pending.
    EXPECT_EQ(CorDaLinha(kChave2), QColor(Qt::red));
    // The highlighted row is not a choice: the log says how to choose.
    ASSERT_TRUE(Q().Locate(QStringLiteral("CHAVE"), kChave2));
    // The row located above is current but not ticked, and the button must treat that as no
    // selection.
    ClickButton(bancada, QStringLiteral("b_mde"));
    EXPECT_TRUE(Log().contains(u"Nenhuma nota foi selecionada para Manifestar!\nMarque a caixa da primeira coluna de "
                               u"cada nota; a linha destacada não conta como seleção."))
        << Log().toStdString();

    ClickButton(bancada, QStringLiteral("b_SelecionarTodos"));
    EXPECT_EQ(bancada->QtdeSelecionadas(), 2);
    // The function is handed over before the action because b_mdeClick blocks while its dialog is
    // open; it runs during that time and has to bring the dialog to its end. An ASSERT inside it
    // leaves the function, not the test.
    ui::testing::WhileModal([] {
        auto* dialogo = dynamic_cast<TF_Notas_Destinadas_Mde*>(QApplication::activeModalWidget());
        ASSERT_NE(dialogo, nullptr);
        EXPECT_EQ(dialogo->Memo1->Lines().size(), 2);
        EXPECT_EQ(dialogo->ComboBox1->Items().size(), 4) << "only the NF-e events";
        EXPECT_EQ(dialogo->edFuso->Text(), QStringLiteral("-03:00"));
        ui::testing::Screenshot(dialogo, "manifestacao_destinatario");
        // The enumerator is used as the position in the box, so the order of EventoManifestacao
        // and that of the listed events have to stay the same.
        dialogo->ComboBox1->SetItemIndex(int(EventoManifestacao::Confirmacao));
        ClickButton(dialogo, QStringLiteral("SpeedButton2"));
    });
    bancada->b_mdeClick();
    // One request per key, and none of them refused by the fake for its signature.
    EXPECT_EQ(fake.RequestsOf(QStringLiteral("NFeRecepcaoEvento")).size(), 2);
    EXPECT_TRUE(fake.SignatureRefusals().isEmpty());
    EXPECT_TRUE(Log().contains(QStringLiteral("Manifesto da Chave ") + kChave2 + QStringLiteral(" - Evento registrado")))
        << Log().toStdString();
    // The colour is kept for each line of the log, and the last line is the one of the event just
    // registered.
    EXPECT_EQ(bancada->redtResultado->LineColor(bancada->redtResultado->Lines().size() - 1), QColor(0, 128, 0));
    ASSERT_EQ(Q().RecordCount(), 2) << "the list was reloaded";
    EXPECT_EQ(bancada->QtdeSelecionadas(), 0) << "the reload clears the ticks";
    EXPECT_EQ(CorDaLinha(kChave1), QColor(0, 128, 0));
    EXPECT_EQ(CorDaLinha(kChave2), QColor(0, 128, 0));
    ui::testing::Screenshot(bancada, "workbench_caixa_entrada_manifestada");
}

// Incomplete e-Doc settings stop the manifestation before its dialog: one
// red line per missing setting, then the error naming the company's CNPJ.
TEST_F(AbaImportacaoXmlTest, ManifestingWithoutTheEDocSettingsNamesWhatIsMissingAndSendsNothing)
{
    // Only two of the settings are emptied; the host stays filled, which the check on its own log
    // line further down depends on.
    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET XML_GRUPO = NULL, XML_SENHA = NULL "
                              "WHERE CODIGO_EMPRESA = 1"));
    // Without a tick the action would stop earlier, at the message about an empty selection.
    Marca(kChave2);
    try {
        // Called directly and not through a click, so that the exception arrives in this block.
        bancada->b_mdeClick();
        ADD_FAILURE() << "the action went on";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(u"Atenção! Host não configurado para CNPJ ")) << e.what();
    }
    // The two red lines have to follow each other in this order, group first and then password.
    EXPECT_TRUE(Log().contains(u"Atenção! Grupo não configurado!\nAtenção! Senha não configurada!")) << Log().toStdString();
    // The closing error speaks of the host, yet no line may claim that the host itself is missing.
    EXPECT_FALSE(Log().contains(u"Host não configurado!"));
    EXPECT_EQ(bancada->redtResultado->LineColor(bancada->redtResultado->Lines().size() - 1), QColor(Qt::red));
    EXPECT_TRUE(fake.RequestsOf(QStringLiteral("NFeRecepcaoEvento")).isEmpty());
}

// The history of a document, newest first, with the answer of the chosen
// event; what is typed into its grid is never written.
TEST_F(AbaImportacaoXmlTest, TheManifestationHistoryShowsTheRecordedEventsAndChangesNothing)
{
    // CX is an event code without a description, and SYSDATE makes it the newest entry, so it has
    // to come first, with its code shown and the description left empty.
    data::Params chave;
    chave.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(kChave1);
    db.ExecSQL(QStringLiteral(
                   "INSERT INTO VORNA_NFE.HISTORICO_MANIFESTO (ID_HISTORICO_MANIFESTO, CHAVE_ACESSO, EVENTO, DATA_EVENTO, USUARIO, "
                   "WEBSERVICE_RETORNO) VALUES (100, :CHAVE, 'CX', SYSDATE, 'DEMO', "
                   "'<retEvento><cStat>135</cStat></retEvento>')"),
               chave);
    ASSERT_TRUE(Q().Locate(QStringLiteral("CHAVE"), kChave1));
    // The checks inside the function count for nothing if the dialog never opens; this flag proves
    // that it did.
    bool mostrado = false;
    ui::testing::WhileModal([&] {
        auto* historico = dynamic_cast<TF_HistoricoManifesto*>(QApplication::activeModalWidget());
        ASSERT_NE(historico, nullptr);
        mostrado = true;
        EXPECT_FALSE(historico->B_Grava->Visible()) << "nothing to read again from the inbox";
        data::Query& h = *historico->Q_Historico;
        // The two events of the demo plus the one inserted above.
        ASSERT_EQ(h.RecordCount(), 3);
        h.First();
        EXPECT_EQ(h.FieldByName(u"EVENTO").AsString(), QStringLiteral("CX"));
        EXPECT_TRUE(h.FieldByName(u"DESCR_EVENTO").AsString().isEmpty());
        EXPECT_EQ(historico->mmRetorno->Text(), QStringLiteral("<retEvento><cStat>135</cStat></retEvento>"));
        // The oldest event has a description but no stored answer. The memo has to become empty,
        // which shows that it follows the chosen row and does not keep the previous answer.
        h.Last();
        EXPECT_EQ(h.FieldByName(u"DESCR_EVENTO").AsString(), QStringLiteral("Ciência da Operação"));
        EXPECT_TRUE(historico->mmRetorno->Text().isEmpty());
        // The edit is posted to the data set of the dialog only. The count at the end of the test
        // reads the database to prove that nothing arrived there.
        h.Edit();
        h.FieldByName(u"JUSTIFICATIVA").SetAsString(QStringLiteral("digitado"));
        h.Post();
        ui::testing::Screenshot(historico, "historico_manifestacao");
        ClickButton(historico, QStringLiteral("B_Sair"));
    });
    // A click on the manifestation column opens the history of the current row, which is why the
    // key was located first.
    bancada->grd_ImportacaoXml->OnCellClick(*bancada->grd_ImportacaoXml->Column(QStringLiteral("MDE_DESCRICAO")));
    EXPECT_TRUE(mostrado);
    EXPECT_EQ(db.SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA_NFE.HISTORICO_MANIFESTO "
                                          "WHERE JUSTIFICATIVA IS NOT NULL"), {})
                  .at(0)
                  .toInt(),
              0);
}

// Opened from the invoices tab, "Sincronizar" reads the history again.
TEST_F(AbaImportacaoXmlTest, TheHistorySynchronisedFromTheInvoicesTabReadsItAgain)
{
    data::Params chave;
    chave.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(kChave1);
    ui::testing::WhileModal([&] {
        auto* historico = dynamic_cast<TF_HistoricoManifesto*>(QApplication::activeModalWidget());
        ASSERT_NE(historico, nullptr);
        EXPECT_TRUE(historico->B_Grava->Visible());
        EXPECT_EQ(historico->Q_Historico->RecordCount(), 2);
        // Inserted while the dialog is open, so its loaded list cannot contain the event yet; only
        // the button's new reading brings the count from 2 to 3.
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_NFE.HISTORICO_MANIFESTO (ID_HISTORICO_MANIFESTO, CHAVE_ACESSO, "
                                  "EVENTO, DATA_EVENTO, USUARIO) VALUES (101, :CHAVE, '1', SYSDATE, 'DEMO')"),
                   chave);
        ClickButton(historico, QStringLiteral("B_Grava"));
        EXPECT_EQ(historico->Q_Historico->RecordCount(), 3);
        // After the reading the first row is current, and that is the newest event.
        EXPECT_EQ(historico->Q_Historico->FieldByName(u"DESCR_EVENTO").AsString(),
                  QStringLiteral("Confirmação da Operação"));
        ClickButton(historico, QStringLiteral("B_Sair"));
    });
    // The last argument marks the call as coming from the invoices tab, and the button for reading
    // again is visible only then. The call returns when the dialog closes, so the function above
    // has to be registered before it.
    TF_HistoricoManifesto::Mostra(bancada, kChave1, true);
}

// The SEFAZ query of the tab stores what it finds and lists it.
TEST_F(AbaImportacaoXmlTest, TheSefazQueryListsTheDocumentsFound)
{
    // The key carries the issuer's CNPJ from its seventh character on, the same one as in the
    // summary below.
    const QString chave = QStringLiteral("42240599888777000166550010000123451000123456");
    // Queues the next answer of the NF-e distribution service: one summary under NSU 1. It is
    // dated today so that it falls into the period already being listed.
    fake.Then(QStringLiteral("NFeDistribuicaoDFe"),
              {.body = test::SefazFake::Distribution(
                   QStringLiteral("138"), QStringLiteral("Documentos localizados"),
                   {{"000000000000001", "resNFe_v1.01.xsd",
                     "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>" + chave.toLatin1() +
                         "</chNFe><CNPJ>99888777000166</CNPJ><xNome>FRIGORIFICO SERRA AZUL</xNome><dhEmi>" +
                         QDate::currentDate().toString(Qt::ISODate).toLatin1() +
                         "T10:00:00-03:00</dhEmi><vNF>150.25</vNF><cSitNFe>1</cSitNFe></resNFe>"}},
                   false, 1, 1)});
    ClickButton(bancada, QStringLiteral("btnConsultarSefaz"));
    EXPECT_TRUE(Log().contains(u"Lote até o NSU 1: 1 documento(s) armazenado(s).")) << Log().toStdString();
    EXPECT_TRUE(Q().Locate(QStringLiteral("CHAVE"), chave)) << "the list was reloaded";
    EXPECT_EQ(CorDaLinha(chave), QColor(Qt::red)) << "pending manifestation";
    // The same button asks the CT-e service as well, once, though this test prepares no answer for
    // it.
    EXPECT_EQ(fake.RequestsOf(QStringLiteral("CTeDistribuicaoDFe")).size(), 1);
}

// An issuer with an alphanumeric CNPJ: its document is stored and listed
// under the supplier registered with that CNPJ, masked.
TEST_F(AbaImportacaoXmlTest, ADocumentOfAnAlphanumericIssuerListsUnderItsSupplier)
{
    data::Params semParametros;
    // The supplier's CNPJ is stored with its mask while the document brings it bare, so the match
    // has to work across the two forms.
    db.ExecSQL(QStringLiteral("UPDATE VORNA_MAT.FORNECEDOR SET CGC = 'XT.9CD.VWJ/0001-72' WHERE CODIGO_FORNECEDOR = 103"),
               semParametros);
    // The CNPJ inside the key has letters here, so neither the key nor the CNPJ can be handled as
    // a number on the way to the list.
    const QString chave = QStringLiteral("352001XT9CDVWJ000172550010000000021062777167");
    fake.Then(QStringLiteral("NFeDistribuicaoDFe"),
              {.body = test::SefazFake::Distribution(
                   QStringLiteral("138"), QStringLiteral("Documentos localizados"),
                   {{"000000000000001", "resNFe_v1.01.xsd",
                     "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>" + chave.toLatin1() +
                         "</chNFe><CNPJ>XT9CDVWJ000172</CNPJ><xNome>QUIMICA XT</xNome><dhEmi>" +
                         QDate::currentDate().toString(Qt::ISODate).toLatin1() +
                         "T10:00:00-03:00</dhEmi><vNF>80.00</vNF><cSitNFe>1</cSitNFe></resNFe>"}},
                   false, 1, 1)});
    ClickButton(bancada, QStringLiteral("btnConsultarSefaz"));
    ASSERT_TRUE(Q().Locate(QStringLiteral("CHAVE"), chave)) << Log().toStdString();
    // The list keeps the issuer's CNPJ as the document wrote it, without the mask, and still finds
    // supplier 103.
    EXPECT_EQ(Q().FieldByName(u"CNPJ_EMITENTE").AsString(), QStringLiteral("XT9CDVWJ000172"));
    EXPECT_EQ(Q().FieldByName(u"CODIGO_FORNECEDOR").AsInteger(), 103);
}

TEST_F(AbaImportacaoXmlTest, ManualImportThroughTheFileDialogAndTheIgnoredView)
{
    // Authorised, not merely unverified: the issuer's certificate chains.
    const test::CadeiaIcpBrasil cadeia;
    // Dialog answers are queued before the click that opens the dialog, here the file the user
    // would pick.
    dialogs.ExpectFile(ui::DialogRequest::Kind::OpenFile,
                       {Documento46001(QStringLiteral("nfe-embalagens-46001.xml"))});
    ClickButton(bancada, QStringLiteral("btnImportarManual"));
    EXPECT_TRUE(Log().contains(u" com retorno DFe com sucesso")) << Log().toStdString();
    EXPECT_EQ(CorDaLinha(kChave2), QColor(162, 48, 222)) << "a document imported by hand" << Log().toStdString();

    // Ignoring acts on the current row and needs no tick.
    ASSERT_TRUE(Q().Locate(QStringLiteral("CHAVE"), kChave2));
    dialogs.Expect(QStringLiteral("Deseja realmente marcar esse documento"), ui::mrYes);
    ClickButton(bancada, QStringLiteral("btnIgnorarImportacao"));
    EXPECT_EQ(Q().RecordCount(), 1);
    // Both views hold one row at this point, so the count alone would not show that the view
    // changed; the key checked below does.
    bancada->cbExibiDocumentosImportacaoXmllgnorada->SetChecked(true);
    EXPECT_EQ(Q().RecordCount(), 1) << "only the ignored one";
    EXPECT_EQ(Q().FieldByName(u"CHAVE").AsString(), kChave2);
    EXPECT_TRUE(bancada->btnDesfazerIgnorarImportacao->Visible());
    dialogs.Expect(QStringLiteral("Deseja realmente desmarcar esse documento"), ui::mrYes);
    ClickButton(bancada, QStringLiteral("btnDesfazerIgnorarImportacao"));
    // The ignored view is still on, so the restored document disappears from it. It is back among
    // the two rows once the box is cleared.
    EXPECT_EQ(Q().RecordCount(), 0);
    bancada->cbExibiDocumentosImportacaoXmllgnorada->SetChecked(false);
    EXPECT_EQ(Q().RecordCount(), 2);
}

TEST_F(AbaImportacaoXmlTest, ForcedDownloadOfTheCurrentRow)
{
    QFile f(Documento46001(QStringLiteral("nfe-embalagens-46001.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The answer is the full document and not a summary, so that the forced download has an XML to
    // store.
    fake.Then(QStringLiteral("NFeDistribuicaoDFe"),
              {.body = test::SefazFake::Distribution(QStringLiteral("138"), QStringLiteral("Documento localizado"),
                                                     {{"000000000000050", "procNFe_v4.00.xsd", f.readAll()}})});
    ASSERT_TRUE(Q().Locate(QStringLiteral("CHAVE"), kChave2));
    ClickButton(bancada, QStringLiteral("btnForcarDownloadXML"));
    EXPECT_TRUE(Log().contains(u"concluído.")) << Log().toStdString();
    EXPECT_EQ(Q().FieldByName(u"CHAVE").AsString(), kChave2) << "the row stays current";
    // The row says that the full XML is stored now, so the list was read again after the download.
    EXPECT_EQ(Q().FieldByName(u"XML").AsString(), QStringLiteral("Sim"));
}

TEST_F(AbaImportacaoXmlTest, DanfesOfTheTickedDocumentsGoIntoOneArchive)
{
    // A DANFE is made from the full XML, so both documents are stored before anything is ticked.
    Armazena(kChave1);
    Armazena(kChave2);
    ClickButton(bancada, QStringLiteral("btnArquivoRTM"));
    EXPECT_TRUE(Log().contains(u"Nenhuma nota foi selecionada para gerar a entrada!"));
    ClickButton(bancada, QStringLiteral("b_SelecionarTodos"));
    QTemporaryDir pasta;
    // Two dialogs follow the second click, the choice of the folder and the message of success.
    dialogs.ExpectFile(ui::DialogRequest::Kind::SelectFolder, {pasta.path()});
    dialogs.Expect(QStringLiteral("Danfe/Dactes(s) exportado(s) com sucesso!"));
    ClickButton(bancada, QStringLiteral("btnArquivoRTM"));
    int erro = 0;
    // With several documents ticked the result is a single archive in the chosen folder. It is
    // opened read-only and must hold one entry per document.
    zip_t* arquivo = zip_open(QFile::encodeName(pasta.filePath(QStringLiteral("ArquivosCompactados - .zip"))).constData(),
                              ZIP_RDONLY, &erro);
    ASSERT_NE(arquivo, nullptr);
    EXPECT_EQ(zip_get_num_entries(arquivo, 0), 2);
    zip_close(arquivo);
    EXPECT_EQ(bancada->QtdeSelecionadas(), 2) << "the ticks stay";
}

// One ticked document, ticked with the mouse: its DANFE goes into the chosen
// folder and a joined copy is opened, or the log says why nothing was written.
TEST_F(AbaImportacaoXmlTest, TheDanfeOfTheTickedDocumentIsWrittenOrTheLogSaysWhyNot)
{
    // The desktop's opener of the station, which writes down what it opened.
    QTemporaryDir programas;
    // The script appends its first argument to this text file, which lets the test learn what was
    // opened without any viewer.
    const QString abertos = programas.filePath(QStringLiteral("abertos.txt"));
    {
        // The inner block closes the file, and so writes it out, before anything can run it. The
        // execute permission is added because a new file does not have it.
        QFile abridor(programas.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(abridor.open(QIODevice::WriteOnly));
        abridor.write(("#!/bin/sh\necho \"$1\" >> '" + abertos + "'\n").toUtf8());
        abridor.setPermissions(abridor.permissions() | QFileDevice::ExeOwner);
    }
    // The folder goes to the front of PATH so that this xdg-open is found before the one of the
    // system. The old value is kept to be put back at the end.
    const QByteArray caminhoAntes = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(programas.path()) + ':' + caminhoAntes);

    ui::DBGrid* grade = bancada->grd_ImportacaoXml;
    // The loop stops at the row count when the key is not found, and the assertion after it keeps
    // a wrong row from being clicked.
    int linha = 0;
    while (linha < grade->RowCount() && grade->CellValue(linha, QStringLiteral("CHAVE")).toString() != kChave2)
        ++linha;
    ASSERT_LT(linha, grade->RowCount());
    ClicaCelula(grade, linha, QStringLiteral("MARCADO"));
    ASSERT_EQ(bancada->QtdeSelecionadas(), 1) << "the tick clicked";

    QTemporaryDir pasta;
    // A folder that went away meanwhile.
    dialogs.ExpectFile(ui::DialogRequest::Kind::SelectFolder, {pasta.filePath(QStringLiteral("removida"))});
    ClickButton(bancada, QStringLiteral("btnArquivoRTM"));
    EXPECT_TRUE(Log().contains(QStringLiteral("removida\" não existe ou não pode ser gravada"))) << Log().toStdString();

    // The demo's document was listed from its summary: no XML to print.
    dialogs.ExpectFile(ui::DialogRequest::Kind::SelectFolder, {pasta.path()});
    ClickButton(bancada, QStringLiteral("btnArquivoRTM"));
    EXPECT_TRUE(Log().contains(QStringLiteral("Chave ") + kChave2 +
                               QStringLiteral(": o XML completo do documento não está armazenado")))
        << Log().toStdString();
    // After the reason for the document the log closes with the overall result, and the folder has
    // to stay empty.
    EXPECT_TRUE(Log().endsWith(u"Nenhuma DANFE/DACTE foi exportada.")) << Log().toStdString();
    EXPECT_TRUE(QDir(pasta.path()).isEmpty());

    // The full XML is there now and the tick has stayed, so the same click succeeds this time.
    Armazena(kChave2);
    dialogs.ExpectFile(ui::DialogRequest::Kind::SelectFolder, {pasta.path()});
    ClickButton(bancada, QStringLiteral("btnArquivoRTM"));
    // With one document ticked there is no archive: the PDF is named after the key.
    const QString pdf = pasta.filePath(kChave2 + QStringLiteral("-NFE.pdf"));
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_TRUE(Log().endsWith(QStringLiteral("Arquivo gravado: ") + pdf)) << Log().toStdString();
    ui::testing::Screenshot(bancada, "workbench_caixa_entrada_danfe");
    // The opener runs on its own: wait for the line it writes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(abertos).size() > 0; }, 5000)) << "the opener did not run";
    QFile lista(abertos);
    ASSERT_TRUE(lista.open(QIODevice::ReadOnly)) << "the joined copy was not opened";
    // The line holds the path that was handed to the opener, and the line break of echo is trimmed
    // off. The name begins with Danfe and not with the key, so what was opened is the joined copy
    // and not the file just checked.
    EXPECT_TRUE(QFileInfo(QString::fromUtf8(lista.readAll()).trimmed()).fileName().startsWith(u"Danfe"));
    qputenv("PATH", caminhoAntes);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// NF-e and CT-e are never ticked together at the grid: the second kind's
// tick is undone with a red line; the bulk ticks take every row.
TEST_F(AbaImportacaoXmlTest, ATickOfTheOtherKindIsUndoneButTickingAllTakesEveryRow)
{
    // The first document becomes a CT-e in the database, and the search below is needed for the
    // list to see it.
    data::Params p;
    p.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(kChave1);
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.MDE_CONSULTARETORNO SET TIPO_CONSULTA = 'CTE' WHERE CHAVE = :CHAVE"), p);
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    ui::DBGrid* grade = bancada->grd_ImportacaoXml;
    // The row is looked up again before each click instead of being kept. When the key is absent
    // it records a failure and returns row 0, so that the test can go on.
    const auto linhaDe = [&](const QString& chave) {
        for (int linha = 0; linha < grade->RowCount(); ++linha)
            if (grade->CellValue(linha, QStringLiteral("CHAVE")).toString() == chave)
                return linha;
        ADD_FAILURE() << "no row of " << chave.toStdString();
        return 0;
    };
    // The first tick settles the kind, NF-e here, and the second one is then refused.
    ClicaCelula(grade, linhaDe(kChave2), QStringLiteral("MARCADO"));
    ClicaCelula(grade, linhaDe(kChave1), QStringLiteral("MARCADO"));
    EXPECT_EQ(bancada->QtdeSelecionadas(), 1) << "the CT-e tick is undone";
    ASSERT_TRUE(Q().Locate(QStringLiteral("CHAVE"), kChave1));
    // The count alone could hide a tick left in the data, so the field of the refused row is read
    // too.
    EXPECT_EQ(Q().FieldByName(u"MARCADO").AsInteger(), 0);
    EXPECT_TRUE(Log().endsWith(u"Não é permitido selecionar NF-e e CTe simultaneamente!")) << Log().toStdString();
    // Clearing the NF-e tick says nothing more.
    const QString antes = Log();
    // Removing a tick never mixes kinds, so the log must stay exactly as it was.
    ClicaCelula(grade, linhaDe(kChave2), QStringLiteral("MARCADO"));
    EXPECT_EQ(bancada->QtdeSelecionadas(), 0);
    EXPECT_EQ(Log(), antes);

    // One NF-e and one CT-e are listed, and both get ticked: the rule about kinds holds for clicks
    // in the grid and not for this button.
    ClickButton(bancada, QStringLiteral("b_SelecionarTodos"));
    EXPECT_EQ(bancada->QtdeSelecionadas(), Q().RecordCount());
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The inbox belongs to one company: "<Todas>" picked with the mouse is
// refused and the box shows the company listed again; an empty list is not
// exported in silence.
TEST_F(AbaImportacaoXmlTest, TheInboxStaysOnOneCompanyAndSaysWhenThereIsNothingToExport)
{
    // The refusal is a message box, so its answer is queued before the mouse picks the entry.
    dialogs.Expect(QStringLiteral("Empresa não foi selecionada. Escolha uma empresa: \"<Todas>\" vale apenas para a "
                                   "lista de Notas de Entrada."));
    EscolheNaLista(bancada->Combo_Empresa, QStringLiteral("<Todas>"));
    EXPECT_EQ(bancada->Combo_Empresa->currentText(), QStringLiteral("(01) Frigorífico Serra Azul Ltda"));
    EXPECT_EQ(Q().RecordCount(), 2) << "the list stays as it was";

    // A text that no document matches empties the list, which the export below needs.
    ui::testing::TypeInto(bancada, QStringLiteral("Word_Search"), QStringLiteral("99999"));
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    ASSERT_EQ(Q().RecordCount(), 0);
    ClickButton(bancada, QStringLiteral("btnExportaExcel"));
    EXPECT_TRUE(Log().contains(u"Não há documentos na lista para exportar.")) << Log().toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// A document an invoice uses is done with: neither view lists it.
TEST_F(AbaImportacaoXmlTest, ADocumentAnInvoiceUsesIsListedInNeitherView)
{
    VinculaChave3120(kChave1);
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    ASSERT_EQ(Q().RecordCount(), 1);
    EXPECT_EQ(Q().FieldByName(u"CHAVE").AsString(), kChave2);

    // Every document is marked as ignored, the one in use included. A view that looked only at the
    // mark would list two rows.
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.MDE_CONSULTARETORNO SET IGNORADO = 1"));
    ClicaCaixa(bancada->cbExibiDocumentosImportacaoXmllgnorada);
    ASSERT_EQ(Q().RecordCount(), 1) << "only the ignored one no invoice uses";
    EXPECT_EQ(Q().FieldByName(u"CHAVE").AsString(), kChave2);
}

TEST_F(AbaImportacaoXmlTest, XmlExportWritesTheFolderTreeAndSaysWhatExisted)
{
    {
        // Before a base folder is set, none is shown.
        TF_Nota_Entrada_ExportarXml semCaminho(bancada, 1, QDate::currentDate());
        EXPECT_EQ(semCaminho.lbCaminho->Caption(), QString());
        EXPECT_EQ(semCaminho.Combo_Empresa->KeyValue().toInt(), 1);
    }
    QTemporaryDir base;
    data::Params p;
    p.CreateParam(data::ftString, QStringLiteral("BASE")).SetAsString(base.path());
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.PARAMETRO_LIVROS (CODIGO_EMPRESA, CAMINHO_BASE) VALUES (1, :BASE)"),
               p);
    // The export lists invoices and not inbox rows, so invoice 3120 needs its key back, and the
    // XML has to be stored under that same key.
    VinculaChave3120(kChave1);
    Armazena(kChave1);  // the document of demo invoice 3120, entered 30 days ago
    // The whole session in the dialog is registered here and runs when the button after it opens
    // the dialog. The message boxes inside are queued one by one, each just before the click that
    // raises it.
    ui::testing::WhileModal([this, &base] {
        auto* dialogo = dynamic_cast<TF_Nota_Entrada_ExportarXml*>(QApplication::activeModalWidget());
        ASSERT_NE(dialogo, nullptr);
        EXPECT_EQ(dialogo->lbCaminho->Caption(), base.path());
        EXPECT_EQ(dialogo->Q_Nota_Entrada->RecordCount(), 0) << "today only";
        // A change of date reloads the list by itself. 60 days back takes in the invoice entered
        // 30 days ago.
        dialogo->DataInicialEd->SetDate(QDate::currentDate().addDays(-60));
        ASSERT_EQ(dialogo->Q_Nota_Entrada->RecordCount(), 1);
        // The list reads the state, the partner and the model as the workbench's list does.
        data::Query& lista = *dialogo->Q_Nota_Entrada;
        for (const char16_t* coluna : {u"DESC_SITUACAO", u"NOME_CLIENTE_FORNECEDOR", u"CODIGO_MODELO_DOCUMENTO"})
            EXPECT_FALSE(lista.FieldByName(coluna).AsString().isEmpty()) << QStringView(coluna).toString().toStdString();
        EXPECT_EQ(dialogo->grd_NotasEntrada->Column(QStringLiteral("DESC_SITUACAO"))->Caption(), QStringLiteral("Situação"));
        // The row and the legend take the workbench's colour of the invoice's state.
        const QString situacao = dialogo->Q_Nota_Entrada->FieldByName(u"SITUACAO").AsString();
        // Pairs each state letter with the workbench's check box of that state, whose text colour
        // is the legend. Comparing with the box and not with a fixed colour keeps the two windows
        // in step.
        const std::map<QString, ui::CheckBox*> caixas{{"A", bancada->CkbAbertas},    {"V", bancada->CkbAdvertencia},
                                                      {"D", bancada->CkbDivergentes}, {"C", bancada->CkbCanceladas},
                                                      {"R", bancada->CkbDenegadas},  {"F", bancada->CkbFechadas}};
        // The assertion comes before at, which would throw for a state that has no box.
        ASSERT_TRUE(caixas.count(situacao)) << situacao.toStdString();
        const QColor corDaCaixa = caixas.at(situacao)->palette().color(QPalette::WindowText);
        ui::GridCellStyle estilo;
        dialogo->grd_NotasEntrada->OnDrawColumnCell(0, dialogo->grd_NotasEntrada->Columns(1), false, estilo);
        EXPECT_EQ(estilo.text, corDaCaixa);
        auto* legendaFechadas = dialogo->findChild<QLabel*>(QStringLiteral("lbLegendaFechadas"));
        ASSERT_NE(legendaFechadas, nullptr);
        EXPECT_EQ(legendaFechadas->palette().color(QPalette::WindowText),
                  bancada->CkbFechadas->palette().color(QPalette::WindowText));
        // Nothing is ticked yet, so the button may only say so.
        dialogs.Expect(QStringLiteral("Não há notas fiscais selecionadas."));
        ClickButton(dialogo, QStringLiteral("B_Grava"));
        ClickButton(dialogo, QStringLiteral("b_SelecionarTodos"));
        dialogs.Expect(QStringLiteral("Deseja exportar o arquivo XML"), ui::mrYes);
        dialogs.Expect(QStringLiteral("Arquivos exportados com sucesso no caminho \"") + base.path() +
                       QStringLiteral("\"!"));
        ClickButton(dialogo, QStringLiteral("B_Grava"));
        EXPECT_EQ(dialogo->QtdeSelecionadas(), 0) << "every row unticked after the export";
        // The export unticked everything, so inverting the selection ticks the single row again.
        ClickButton(dialogo, QStringLiteral("b_InverterSelecao"));
        dialogs.Expect(QStringLiteral("Deseja exportar o arquivo XML"), ui::mrYes);
        // The second export finds the file of the first one and leaves it alone, and the message
        // counts it.
        dialogs.Expect(QStringLiteral("1 arquivo(s) já existia(m) e não foi(ram) substituído(s)."));
        ClickButton(dialogo, QStringLiteral("B_Grava"));
        ui::testing::Screenshot(dialogo, "exportar_xml");

        // "<Todas>": every company's invoices of the same period, no folder to export to.
        ui::testing::ChooseWithKeys(dialogo->Combo_Empresa, QStringLiteral("<Todas>"));
        EXPECT_EQ(dialogo->lbCaminho->Caption(), QString());
        ASSERT_EQ(dialogo->Q_Nota_Entrada->RecordCount(), 1) << "the period is kept";
        ClickButton(dialogo, QStringLiteral("b_SelecionarTodos"));
        // With no single company chosen there is no base folder, so the export stops at this
        // message and writes nothing.
        dialogs.Expect(QStringLiteral("É necessário configurar o Caminho Base na aba \"Importação XML\" dos "
                                      "Parâmetros Fiscais."));
        ClickButton(dialogo, QStringLiteral("B_Grava"));
        EXPECT_EQ(dialogo->QtdeSelecionadas(), 1) << "the ticks stay";
        // A new period goes back to the workbench's company.
        dialogo->DataFinalEd->SetDate(QDate::currentDate().addDays(-1));
        EXPECT_EQ(dialogo->Combo_Empresa->KeyValue().toInt(), 1);
        EXPECT_EQ(dialogo->lbCaminho->Caption(), base.path());
        EXPECT_EQ(dialogo->Q_Nota_Entrada->RecordCount(), 1);
        // Closing the dialog lets the click on the export button below return.
        ClickButton(dialogo, QStringLiteral("B_Sair"));
    });
    ClickButton(bancada, QStringLiteral("btnExportarXML"));
    // The month folder is that of the invoice's entry, 30 days ago, and not that of the export.
    // The file name is NF followed by the key.
    const QString mes = QDate::currentDate().addDays(-30).toString(QStringLiteral("yyyy-MM"));
    EXPECT_TRUE(QFileInfo::exists(base.filePath(QStringLiteral("11222333000181/") + mes + QStringLiteral("/NF") +
                                                kChave1 + QStringLiteral(".xml"))));
}

TEST(CorDoDocumento, FollowsTheLegend)
{
    // The strike-through defaults to false, so only the documents that are not authorised have to
    // state it.
    struct Caso {
        EstadoDocumentoRecebido estado;
        QColor cor;
        bool riscado = false;
    };
    // Several cases differ in a single field to show which one decides. The second and the seventh
    // are equal but for S and N, and N brings back red. The sixth and the eighth differ only in
    // the case of the situation, which must not matter. The cancelled one equals the sixth in
    // everything else, yet it loses the purple.
    for (const Caso& c : std::vector<Caso>{
             {{"AUTORIZADA", "Não", "Não", "", "N", "A"}, Qt::red},
             {{"AUTORIZADA", "Sim", "Não", "2", "S", "A"}, QColor(255, 0, 255)},
             {{"AUTORIZADA", "Sim/Confirmado", "Não", "1", "S", "A"}, QColor(0, 128, 0)},
             {{"AUTORIZADA", "Sim", "Não", "4", "S", "A"}, Qt::black},
             {{"AUTORIZADA", "Sim", "Sim", "2", "S", "A"}, Qt::blue},
             {{"AUTORIZADA", "Não", "Sim", "", "S", "M"}, QColor(162, 48, 222)},
             {{"AUTORIZADA", "Sim", "Não", "2", "N", "A"}, Qt::red},
             {{"autorizada", "Não", "Sim", "", "S", "M"}, QColor(162, 48, 222)},
             // Not authorised: struck out in black, no legend colour.
             {{"CANCELADA", "Não", "Sim", "", "S", "M"}, Qt::black, true},
             {{"DENEGADA", "Sim", "Sim", "2", "S", "A"}, Qt::black, true},
         }) {
        EXPECT_EQ(CorDoDocumento(c.estado), c.cor) << c.estado.manifestacao.toStdString() << " "
                                                   << c.estado.origem.toStdString();
        // Checked apart from the colour because black alone is ambiguous: the authorised document
        // with event 4 is black too, but not struck out.
        EXPECT_EQ(DocumentoRiscado(c.estado), c.riscado) << c.estado.situacao.toStdString();
    }
}

} // namespace
} // namespace ne::entry_invoice::testing
