// A clerk prints and previews the notes of a load list from both manager
// windows: an authorised note, a typed one, a contingency one, a cancelled
// one, and notes the manager server refuses or answers without a PDF. The
// desktop's printer (lp) and opener (xdg-open) of the station are stand-ins
// that write down the file they were given; the PDFs are read back.
#include "edoc/gerenciador_edoc.h"
#include "edoc/impressao/impressao_nfe.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "edoc/manager_cliente.h"
#include "edoc/nfse/roads_nfse.h"
#include "../janelas/empresa_no_servidor.h"
#include "apoio_impressao.h"

#include "core/u_vorna_db.h"
#include "platform/data/params.h"
#include "platform/report/printing.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "support/report_pdf.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace ne::edoc::janelas {
namespace {

using report::test::PdfPageCount;
using report::test::PdfPageText;
using ui::testing::WhileModal;

constexpr double kRomaneio = 9000700;

// A one-page PDF saying `texto`, as the manager server renders a DANFE.
QByteArray PdfDoServidor(const QString& texto)
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("danfe.pdf"));
    {
        QPdfWriter escritor(caminho);
        QPainter pintor(&escritor);
        pintor.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
        pintor.drawText(QRect(0, 0, 8000, 1000), texto);
    }
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Six notes of company 1 moved to a load list of their own, numbers 8201 to
// 8206 in the grid's order.
struct NotaDoRomaneio {
    double id;
    const char* situacao;
    int forma;
};
const std::vector<NotaDoRomaneio> kNotas{
    {9000201, "A", 1},  // 8201 authorised
    {9000202, "D", 1},  // 8202 typed: never reached SEFAZ
    {9000203, "P", 4},  // 8203 sent in contingency
    {9000204, "C", 1},  // 8204 cancelled: the stamped copy
    {9000205, "A", 1},  // 8205 the server refuses its print
    {9000206, "A", 1},  // 8206 the server answers without a PDF
};

QString Chave(const QString& cnpj, double id)
{
    return QStringLiteral("422612") + cnpj + QStringLiteral("55001") +
           QStringLiteral("%1").arg(qlonglong(id) % 1000000000, 9, 10, QLatin1Char('0')) + QStringLiteral("1") +
           QStringLiteral("%1").arg(qlonglong(id) % 100000000, 8, 10, QLatin1Char('0')) + QStringLiteral("7");
}

void PreparaRomaneio(data::Database& db, const QString& cnpj)
{
    for (const NotaDoRomaneio& n : kNotas) {
        Executa(db, QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = :S, FORMA_EMISSAO = :F, "
                                   "CHAVE_ACESSO = :C WHERE ID_NOTA_FISCAL = :ID"),
                {{"S", QString::fromLatin1(n.situacao)}, {"F", double(n.forma)}, {"C", Chave(cnpj, n.id)},
                 {"ID", n.id}});
        Executa(db, QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = :R WHERE ID_NOTA_FISCAL = :ID"),
                {{"R", kRomaneio}, {"ID", n.id}});
    }
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, kRomaneio);
}

// The load list of the component road's tests: the authorised note's XML
// stored for its DANFE, and the notes `fora` moved to another load list
// (9060), so that only the others are ticked.
void PreparaRomaneioComponente(data::Database& db, std::initializer_list<double> fora)
{
    const QString cnpj = db.SelectRow(QStringLiteral("SELECT VORNA.SO_NUMERO(CGC) FROM VORNA_FIS.EMPRESA "
                                                     "WHERE CODIGO_EMPRESA = 1"),
                                      {})[0]
                             .toString();
    PreparaRomaneio(db, cnpj);
    QFile amostra(QStringLiteral(NE_SAMPLES_DIR "/nfe-4.00-3-items.xml"));
    ASSERT_TRUE(amostra.open(QIODevice::ReadOnly));
    Executa(db, QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET ARQUIVO_NFE = :X WHERE ID_NOTA_FISCAL = 9000201"),
            {{"X", QString::fromUtf8(amostra.readAll())}});
    for (const double id : fora)
        Executa(db, QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = 9060 WHERE ID_NOTA_FISCAL = :ID"),
                {{"ID", id}});
}

// The manager the host creates for company 1 and its window of road
// `Janela` (null when the company's setting chose the other road), once the
// clerk's `cliques` have run on the window while `abre` showed it and closed
// it; the window keeps its log for the checks after.
template <class Janela>
struct Gerenciado {
    std::unique_ptr<IImplementsEdoc> gerenciador;
    Janela* janela;
};

template <class Janela>
Gerenciado<Janela> UsaGerenciador(const std::function<void(IImplementsEdoc&)>& abre,
                                  const std::function<void(Janela*)>& cliques)
{
    Gerenciado<Janela> usado{CriaGerenciadorEdoc(0, 1), nullptr};
    usado.janela = dynamic_cast<Janela*>(usado.gerenciador.get());
    if (!usado.janela)
        return usado;
    WhileModal([&] {
        cliques(usado.janela);
        usado.janela->Close();
    });
    abre(*usado.gerenciador);
    return usado;
}

// The entry invoice module's load list, and its imported invoice 9000711.
void AbreRomaneio(IImplementsEdoc& gerenciador)
{
    gerenciador.fncSetIdentificador(IdentificadorNotaEntrada());
    gerenciador.gerenciarRomaneio();
}
void AbreNotaImportada(IImplementsEdoc& gerenciador)
{
    gerenciador.fncSetIdentificador(IdentificadorNotaEntrada());
    gerenciador.gerenciarNFe(9000711);
}
void AbreNFSe(IImplementsEdoc& gerenciador)
{
    gerenciador.gerenciarNFSe(79);
}

// The clerk ticks every note of the load list and clicks `botao`, answering
// the message that begins with `aviso`; `naJanela` checks the window before
// the clerk closes it.
template <class Janela>
Gerenciado<Janela> ClicaComTodasDoRomaneio(ui::testing::ScriptedDialogs& dialogs, const char* botao,
                                           const QString& aviso, const std::function<void(Janela*)>& naJanela = {})
{
    return UsaGerenciador<Janela>(AbreRomaneio, [&](Janela* janela) {
        ui::testing::ClickButton(janela, QStringLiteral("b_SelecionarTodos"));
        dialogs.Expect(aviso);
        ui::testing::ClickButton(janela, QString::fromLatin1(botao));
        if (naJanela)
            naJanela(janela);
    });
}

// The server road, printing on the manager's printer and through a merged
// PDF: the refused and the unauthorised notes are named, the cancelled one
// prints stamped, the others print once each.
TEST(ImpressaoNFeJanelaTest, ServerPathPrintsEachNoteOnItsOwnAndNamesTheOnesItCouldNot)
{
    ui::App();
    RegistraJanelasEdoc();
    for (const bool modoPdf : {false, true}) {
        SCOPED_TRACE(modoPdf ? "PDF" : "printer");
        test::StandInDb standIn;
        data::Database& db = standIn.Db();
        teste::EmpresaNoServidor empresa(db);
        test::ManagerServidorFake& servidor = empresa.servidor;
        PreparaRomaneio(db, empresa.cnpj);
        Executa(db, QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET IMPRIME_DOCUMENTO_PDF = :P, "
                                   "NFE_TARJA_CANCELADA = 1 WHERE CODIGO_EMPRESA = 1"),
                {{"P", modoPdf ? 1.0 : 0.0}});
        // An item sold by the box and taxed by the kilo.
        Executa(db, QStringLiteral("INSERT INTO VORNA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, DESCRICAO, "
                                   "UNIDADE_MEDIDA, UNIDADE_TRIBUTAVEL, QUANTIDADE, VALOR_UNITARIO) VALUES "
                                   "(9000701, 9000203, 'COSTELA BOVINA', 'CX', 'KG', 12, 180.5)"));
        for (const NotaDoRomaneio& n : kNotas) {
            test::DocumentoManager d;
            d.chave = Chave(empresa.cnpj, n.id);
            d.pdf = PdfDoServidor(QStringLiteral("DANFE DO SERVIDOR %1").arg(qlonglong(n.id)));
            if (n.id == 9000205)
                d.respostaImpressao = QStringLiteral("EXCEPTION|EspdManagerException|Impressora sem papel");
            if (n.id == 9000206)
                d.pdf = "<html>Erro interno</html>";
            // On the printer, a manager that hands back a PDF's address
            // printed nothing.
            if (n.id == 9000206 && !modoPdf)
                d.respostaImpressao = QStringLiteral("http://127.0.0.1/pdf/%1.pdf").arg(d.chave);
            servidor.Adiciona(d);
        }
        ProgramaDaEstacao estacao({QStringLiteral("lp")});
        QTemporaryDir saida;
        const QString copiaCarimbada = saida.filePath(QStringLiteral("carimbada.pdf"));
        report::test::PrintIntoPdfFile(copiaCarimbada);

        ui::testing::ScriptedDialogs dialogs;
        const auto usado = ClicaComTodasDoRomaneio<TF_eDoc>(
            dialogs, "btnImprime", QStringLiteral("Os Documentos 8202 não serão impressos"), [&](TF_eDoc* janela) {
                EXPECT_TRUE(janela->btnImprime->Enabled());
                ui::testing::Screenshot(janela, modoPdf ? "edoc_impressao_pdf" : "edoc_impressao_impressora");
                ui::testing::ExpectCellsShownWhole(janela->DBTVRomaneio, QStringLiteral("Modo"));
            });
        report::SetPrinterFactory({});
        ASSERT_NE(usado.janela, nullptr);

        ASSERT_FALSE(dialogs.Seen().empty());
        const QString falhas = QStringLiteral("8205, 8206");
        EXPECT_EQ(dialogs.Seen().back().text,
                  QStringLiteral("Os Documentos 8202 não serão impressos pois não se encontram Autorizados, Cancelados "
                                 "ou Denegados!\nOs Documentos ") +
                      falhas + QStringLiteral(" não foram impressos!\nOS outros Documentos Selecionados foram impressos!"));
        const QString log = usado.janela->Log().Texts().join(u'\n');
        EXPECT_TRUE(log.contains(QStringLiteral("NF-e 8205: ")) && log.contains(QStringLiteral("Impressora sem papel")))
            << log.toStdString();
        if (!modoPdf)
            EXPECT_TRUE(log.contains(QStringLiteral("A impressão da NF-e 8206 não foi feita"))) << log.toStdString();

        QStringList impressoes, opcoes;
        for (const test::ReceivedRequest& r : servidor.Requests()) {
            const QString consulta = QString::fromUtf8(r.rawQuery);
            if (r.path == u"/ManagerAPIWeb/nfe/imprime")
                impressoes << consulta;
            if (r.path == u"/ManagerAPIWeb/nfe/modo" && consulta.contains(QStringLiteral("ImprimirUnidadeTributada")))
                opcoes << consulta;
        }
        EXPECT_EQ(opcoes, QStringList{QStringLiteral("ImprimirUnidadeTributada=1")});
        QStringList esperadas;
        for (const double id : {9000201.0, 9000203.0, 9000205.0, 9000206.0})
            esperadas << (modoPdf ? QStringLiteral("ChaveNota=%1&url=1&ModoImpressao=PDF")
                                  : QStringLiteral("ChaveNota=%1&Impressora=&ModoImpressao=Impressora&quantidade=1&Url=0"))
                                 .arg(Chave(empresa.cnpj, id));
        EXPECT_EQ(impressoes, esperadas);

        if (modoPdf) {
            // One merged file on the desktop's printer: the two DANFE and the
            // stamped copy, in the grid's order.
            const QStringList impressos = estacao.Recebidos(QStringLiteral("lp"), 1);
            ASSERT_EQ(impressos.size(), 1);
            EXPECT_TRUE(QFileInfo(impressos[0]).fileName().startsWith(QStringLiteral("Danfe"))) << impressos[0].toStdString();
            ASSERT_EQ(PdfPageCount(impressos[0]), 3);
            EXPECT_TRUE(PdfPageText(impressos[0], 1).contains(QStringLiteral("DANFE DO SERVIDOR 9000201")));
            EXPECT_TRUE(PdfPageText(impressos[0], 2).contains(QStringLiteral("DANFE DO SERVIDOR 9000203")));
            const QString carimbo = PdfPageText(impressos[0], 3);
            EXPECT_TRUE(carimbo.contains(QStringLiteral("Documento Cancelado")) && carimbo.contains(QStringLiteral("8204")))
                << carimbo.toStdString();
            EXPECT_FALSE(QFile::exists(copiaCarimbada));
        } else {
            EXPECT_TRUE(estacao.Recebidos(QStringLiteral("lp"), 0).isEmpty());
            ASSERT_EQ(PdfPageCount(copiaCarimbada), 1);
            const QString carimbo = PdfPageText(copiaCarimbada, 1);
            EXPECT_TRUE(carimbo.contains(QStringLiteral("Documento Cancelado")) && carimbo.contains(QStringLiteral("8204")))
                << carimbo.toStdString();
        }
    }
}

// The component road's preview: the authorised note's DANFE drawn from its
// stored XML, the typed note's conference copy, and the cancelled note
// without the stamp left out and named; one merged file opened.
TEST(ImpressaoNFeJanelaTest, ComponentPathPreviewMergesTheDanfeAndTheConferenceCopies)
{
    ui::App();
    RegistraJanelasEdoc();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    // Only the authorised, typed and cancelled notes ticked.
    PreparaRomaneioComponente(db, {9000203, 9000205, 9000206});
    ProgramaDaEstacao estacao({QStringLiteral("xdg-open")});

    ui::testing::ScriptedDialogs dialogs;
    const auto usado = ClicaComTodasDoRomaneio<TF_eDoc_Nativo>(
        dialogs, "btnPreview",
        QStringLiteral("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!"),
        [](TF_eDoc_Nativo* janela) { EXPECT_TRUE(janela->btnPreview->Enabled()); });
    ASSERT_NE(usado.janela, nullptr);

    const QString log = usado.janela->Log().Texts().join(u'\n');
    EXPECT_TRUE(log.contains(QStringLiteral("Realizando download da NF-e 8201 ...")));
    EXPECT_TRUE(log.contains(QStringLiteral("Canceladas não visualizadas: 8204"))) << log.toStdString();
    const QStringList abertos = estacao.Recebidos(QStringLiteral("xdg-open"), 1);
    ASSERT_EQ(abertos.size(), 1) << log.toStdString();
    // Kept with the test outputs, to be looked at as the clerk sees it.
    QFile::remove(report::test::OutputPath(QStringLiteral("preview-componentes.pdf")));
    QFile::copy(abertos[0], report::test::OutputPath(QStringLiteral("preview-componentes.pdf")));
    ASSERT_EQ(PdfPageCount(abertos[0]), 2);
    EXPECT_TRUE(PdfPageText(abertos[0], 1).contains(QStringLiteral("DANFE")));
    const QString conferencia = PdfPageText(abertos[0], 2);
    EXPECT_TRUE(conferencia.contains(QStringLiteral("Documento para Conferência")) &&
                conferencia.contains(QStringLiteral("8202")))
        << conferencia.toStdString();
    EXPECT_FALSE(conferencia.contains(QStringLiteral("Cancelado")));
}

// The component road on the station's printer: the authorised note's DANFE
// drawn from its XML goes to the printer, the typed one is named, and the
// contingency note without its XML is named in red and not claimed printed.
TEST(ImpressaoNFeJanelaTest, ComponentPathPrintsTheDanfeOnThePrinterAndNamesWhatItCouldNot)
{
    ui::App();
    RegistraJanelasEdoc();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    PreparaRomaneioComponente(db, {9000204, 9000205, 9000206});
    QTemporaryDir saida;
    const QString impresso = saida.filePath(QStringLiteral("impressora.pdf"));
    report::test::PrintIntoPdfFile(impresso);

    ui::testing::ScriptedDialogs dialogs;
    const auto usado =
        ClicaComTodasDoRomaneio<TF_eDoc_Nativo>(dialogs, "btnImprime", QStringLiteral("Os Documentos 8202"));
    report::SetPrinterFactory({});
    ASSERT_NE(usado.janela, nullptr);

    ASSERT_FALSE(dialogs.Seen().empty());
    EXPECT_EQ(dialogs.Seen().back().text,
              QStringLiteral("Os Documentos 8202 não serão impressos pois não se encontram Autorizados, Cancelados ou "
                             "Denegados!\nOs Documentos 8203 não foram impressos!\nOS outros Documentos Selecionados "
                             "foram impressos!"));
    const QString log = usado.janela->Log().Texts().join(u'\n');
    EXPECT_TRUE(log.contains(QStringLiteral("NF-e 8203: A NF-e 8203 não tem o XML processado gravado."))) << log.toStdString();
    ASSERT_GE(PdfPageCount(impresso), 1);
    EXPECT_TRUE(PdfPageText(impresso, 1).contains(QStringLiteral("DANFE")));
}

// No success for a print or a preview that did not happen, on the component
// road: without a printer the DANFE goes into the PDF the clerk saves and
// the summary says so; a merged PDF no queue took, or a preview nothing
// opened, is a red line and the note is not claimed printed.
TEST(ImpressaoNFeJanelaTest, ComponentPathClaimsNoPrintNoQueueTookAndNoPreviewNothingOpened)
{
    ui::App();
    RegistraJanelasEdoc();
    struct Caso {
        const char* nome;
        const char* botao;
        bool modoPdf;
        int saidaDoPrograma;  // of lp (print) or xdg-open (preview)
        const char* aviso;    // the summary, empty: none
        const char* noLog;    // the red line
    };
    const Caso casos[] = {
        {"no printer installed", "btnImprime", false, 0, "Nenhuma impressora instalada: os documentos foram salvos em PDF.",
         ""},
        {"no queue took the merged PDF", "btnImprime", true, 1, "Os Documentos 8201 não foram impressos!",
         "Nenhuma fila de impressão aceitou o arquivo"},
        {"nothing opened the preview", "btnPreview", false, 1, "", "Não foi possível abrir o arquivo"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        test::StandInDb standIn;
        data::Database& db = standIn.Db();
        PreparaRomaneioComponente(db, {9000202, 9000203, 9000204, 9000205, 9000206});
        Executa(db, QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET IMPRIME_DOCUMENTO_PDF = :P WHERE CODIGO_EMPRESA = 1"),
                {{"P", caso.modoPdf ? 1.0 : 0.0}});
        const bool preview = QByteArray(caso.botao) == "btnPreview";
        ProgramaDaEstacao estacao({preview ? QStringLiteral("xdg-open") : QStringLiteral("lp")}, caso.saidaDoPrograma);
        QTemporaryDir saida;
        const QString salvo = saida.filePath(QStringLiteral("danfe-salva.pdf"));
        ui::testing::ScriptedDialogs dialogs;
        if (!caso.modoPdf && !preview) {
            dialogs.SetPrinterInstalled(false);
            dialogs.ExpectFile(ui::DialogRequest::Kind::SaveFile, {salvo});
        }
        if (*caso.aviso)
            dialogs.Expect(QString::fromUtf8(caso.aviso));
        const auto usado = UsaGerenciador<TF_eDoc_Nativo>(AbreRomaneio, [&](TF_eDoc_Nativo* janela) {
            ui::testing::ClickButton(janela, QStringLiteral("b_SelecionarTodos"));
            ui::testing::ClickButton(janela, QString::fromLatin1(caso.botao));
            EXPECT_TRUE(janela->btnImprime->Enabled() && janela->btnPreview->Enabled());
        });
        ASSERT_NE(usado.janela, nullptr);
        for (const ui::DialogRequest& visto : dialogs.Seen())
            EXPECT_FALSE(visto.text.contains(QStringLiteral("impressora padrão"))) << visto.text.toStdString();
        const QString log = usado.janela->Log().Texts().join(u'\n');
        if (*caso.noLog) {
            const auto vermelha = std::find_if(usado.janela->Log().Lines().begin(), usado.janela->Log().Lines().end(),
                                               [&](const ui::LogLine& l) {
                                                   return l.color == ui::LogColor::Red &&
                                                          l.text.contains(QString::fromUtf8(caso.noLog));
                                               });
            EXPECT_NE(vermelha, usado.janela->Log().Lines().end()) << log.toStdString();
        }
        if (!caso.modoPdf && !preview) {
            ASSERT_TRUE(QFile::exists(salvo));
            EXPECT_TRUE(PdfPageText(salvo, 1).contains(QStringLiteral("DANFE")));
        }
    }
}

// The service note tab on the server road: Preview downloads the note's PDF
// by the city and the RPS and opens it; Imprime has the server print it.
TEST(ImpressaoNFeJanelaTest, TheServiceNoteIsShownAndPrintedThroughTheServerByItsRps)
{
    ui::App();
    RegistraJanelasEdoc();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    teste::EmpresaNoServidor empresa(db);
    Executa(db, QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'A', CHAVE_ACESSO = 'NFSE1235' "
                               "WHERE ID_NOTA_FISCAL = 52001"));
    test::DocumentoManager nfse;
    nfse.numero = QStringLiteral("1235");
    nfse.pdf = PdfDoServidor(QStringLiteral("NFSE DO SERVIDOR 1235"));
    empresa.servidor.AdicionaNFSe(nfse);
    core::LimpaClausulaIn(79);
    core::InsereClausulaIn(79, 52001.0);
    ProgramaDaEstacao estacao({QStringLiteral("xdg-open")});

    ui::testing::ScriptedDialogs dialogs;
    const auto usado = UsaGerenciador<TF_eDoc>(AbreNFSe, [&](TF_eDoc* janela) {
        ui::testing::ClickButton(janela, QStringLiteral("b_SelecionarTodos"));
        ui::testing::ClickButton(janela, QStringLiteral("btnPreview"));
        dialogs.Expect(QStringLiteral("Documentos impressos na impressora padrão!"));
        ui::testing::ClickButton(janela, QStringLiteral("btnImprime"));
    });
    ASSERT_NE(usado.janela, nullptr);

    const QStringList abertos = estacao.Recebidos(QStringLiteral("xdg-open"), 1);
    ASSERT_EQ(abertos.size(), 1) << usado.janela->Log().Texts().join(u'\n').toStdString();
    EXPECT_TRUE(PdfPageText(abertos[0], 1).contains(QStringLiteral("NFSE DO SERVIDOR 1235")));
    const QString cidade = nfse::LeConfiguracaoNFSe(1).cidade;
    const QString rps = QStringLiteral("NomeCidade=%1&NumRPS=1235&SerieRPS=1&ChaveNota=NFSE1235")
                            .arg(QString::fromUtf8(CodificaValorFormulario(cidade)));
    QStringList impressoes;
    for (const test::ReceivedRequest& r : empresa.servidor.Requests())
        if (r.path == u"/ManagerAPIWeb/nfse/imprime")
            impressoes << QString::fromUtf8(r.rawQuery);
    EXPECT_EQ(impressoes, (QStringList{rps + QStringLiteral("&url=1"),
                                       rps + QStringLiteral("&Impressora=&ModoImpressao=Impressora&quantidade=1&Url=0")}));
}

// A service note still being typed has nothing at the server: Preview draws
// its own conference copy, with its customer, its services and the ISS.
TEST(ImpressaoNFeJanelaTest, TheTypedServiceNoteIsPreviewedAsItsOwnConferenceCopy)
{
    ui::App();
    RegistraJanelasEdoc();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    teste::EmpresaNoServidor empresa(db);
    Executa(db, QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL_DUPLICATA (ID_NOTA_FISCAL, NUMERO, DATA_VENCIMENTO, "
                               "VALOR) VALUES (52001, 1, TO_DATE('10/03/2027', 'dd/mm/yyyy'), 455)"));
    core::LimpaClausulaIn(79);
    core::InsereClausulaIn(79, 52001.0);
    ProgramaDaEstacao estacao({QStringLiteral("xdg-open")});

    const auto usado = UsaGerenciador<TF_eDoc>(AbreNFSe, [&](TF_eDoc* janela) {
        ui::testing::ClickButton(janela, QStringLiteral("b_SelecionarTodos"));
        ui::testing::ClickButton(janela, QStringLiteral("btnPreview"));
    });
    ASSERT_NE(usado.janela, nullptr);

    const QStringList abertos = estacao.Recebidos(QStringLiteral("xdg-open"), 1);
    ASSERT_EQ(abertos.size(), 1) << usado.janela->Log().Texts().join(u'\n').toStdString();
    ASSERT_EQ(PdfPageCount(abertos[0]), 1);
    const QString copia = PdfPageText(abertos[0], 1);
    for (const char* esperado : {"Documento para Conferência", "RPS 1235", "Mercado Bom Preço Ltda",
                                 "52.525.252/0001-38", "DESOSSA DE TRASEIRO UN 10,00 45,5000 2,00 455,00",
                                 "10/03/2027 455,00", "0105 500,00 10,00"})
        EXPECT_TRUE(copia.contains(QString::fromUtf8(esperado))) << esperado << "\n" << copia.toStdString();
    for (const test::ReceivedRequest& r : empresa.servidor.Requests())
        EXPECT_NE(r.path, u"/ManagerAPIWeb/nfse/imprime");
}

} // namespace
} // namespace ne::edoc::janelas

namespace ne::edoc::janelas {
namespace {

const QString kChaveImportada = QStringLiteral("42261211222333000181550010000097071000097079");

// The workbench's incoming invoice 9707, imported from the DF-e of
// kChaveImportada, with the document as received.
void NotaImportada(data::Database& db, const char* situacao, const QByteArray& xml)
{
    Executa(db, QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, "
                               "NOTA_ENTRADA, SERIE, ESPECIE, CODIGO_FORNECEDOR, DATA_EMISSAO, VALOR_TOTAL, SITUACAO, "
                               "IMPORTADA, ID_NOTA_FISCAL, CHAVE_ACESSO_NFE) SELECT 9000710, 1, 9707, '1', 'NFE', "
                               "MIN(F.CODIGO_FORNECEDOR), TRUNC(SYSDATE), 980.5, :S, 1, 9000711, :C "
                               "FROM VORNA_MAT.FORNECEDOR F"),
            {{"S", QString::fromLatin1(situacao)}, {"C", kChaveImportada}});
    Executa(db, QStringLiteral("INSERT INTO VORNA_FIS.MDE_XMLNFE (ID_XMLNFE, CHAVE, ARQUIVO_XML, ARQUIVO_ZIP_NOME) "
                               "VALUES (9000712, :C, :X, 'nfe-recebida-9707')"),
            {{"C", kChaveImportada}, {"X", QString::fromUtf8(xml)}});
}

// From the workbench, on the server road: Preview opens the DANFE the server
// renders, Imprime has the server print it (a refusal in red), and the
// received XML is saved under its zip entry's name, or not at all when the
// clerk cancels the dialog.
TEST(ImpressaoNFeJanelaTest, TheImportedInvoicesDocumentIsShownPrintedAndSavedThroughTheServer)
{
    ui::App();
    RegistraJanelasEdoc();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    teste::EmpresaNoServidor empresa(db);
    NotaImportada(db, "F", "<nfeProc>recebida</nfeProc>");
    test::DocumentoManager d;
    d.chave = kChaveImportada;
    d.pdf = PdfDoServidor(QStringLiteral("DANFE RECEBIDA 9707"));
    empresa.servidor.Adiciona(d);
    ProgramaDaEstacao estacao({QStringLiteral("xdg-open")});
    QTemporaryDir pasta;
    const QString salvo = pasta.filePath(QStringLiteral("nfe-recebida-9707.xml"));

    ui::testing::ScriptedDialogs dialogs;
    QString logDaRecusa;
    const auto usado = UsaGerenciador<TF_eDoc>(AbreNotaImportada, [&](TF_eDoc* janela) {
        ui::testing::ClickButton(janela, QStringLiteral("btnPreview"));
        dialogs.Expect(QStringLiteral("Documento impresso na impressora padrão!"));
        ui::testing::ClickButton(janela, QStringLiteral("btnImprime"));
        test::DocumentoManager recusado = d;
        recusado.respostaImpressao = QStringLiteral("EXCEPTION|EspdManagerException|Impressora desligada");
        empresa.servidor.Adiciona(recusado);
        ui::testing::ClickButton(janela, QStringLiteral("btnImprime"));
        logDaRecusa = janela->Log().Texts().join(u'\n');
        dialogs.ExpectFile(ui::DialogRequest::Kind::SaveFile, {});
        janela->gerenciarDocumentoImportado(QStringLiteral("Exportar"));
        EXPECT_FALSE(QFile::exists(salvo));
        dialogs.ExpectFile(ui::DialogRequest::Kind::SaveFile, {salvo});
        janela->gerenciarDocumentoImportado(QStringLiteral("Exportar"));
    });
    ASSERT_NE(usado.janela, nullptr);

    const QStringList abertos = estacao.Recebidos(QStringLiteral("xdg-open"), 1);
    ASSERT_EQ(abertos.size(), 1) << usado.janela->Log().Texts().join(u'\n').toStdString();
    EXPECT_TRUE(QFileInfo(abertos[0]).fileName().startsWith(QStringLiteral("Danfe")));
    EXPECT_TRUE(PdfPageText(abertos[0], 1).contains(QStringLiteral("DANFE RECEBIDA 9707")));
    EXPECT_TRUE(logDaRecusa.contains(QStringLiteral("Impressora desligada"))) << logDaRecusa.toStdString();
    QFile f(salvo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "<nfeProc>recebida</nfeProc>");
    bool propostoComONomeDoZip = false;
    for (const ui::DialogRequest& r : dialogs.Seen())
        propostoComONomeDoZip |= r.kind == ui::DialogRequest::Kind::SaveFile && r.value == u"nfe-recebida-9707.xml";
    EXPECT_TRUE(propostoComONomeDoZip);
}

// On the component road the DANFE is drawn from the received XML, once the
// invoice is closed: an open one opens nothing.
TEST(ImpressaoNFeJanelaTest, TheImportedInvoicesDanfeIsDrawnOnlyOnceTheInvoiceIsClosed)
{
    ui::App();
    RegistraJanelasEdoc();
    QFile amostra(QStringLiteral(NE_SAMPLES_DIR "/nfe-4.00-3-items.xml"));
    ASSERT_TRUE(amostra.open(QIODevice::ReadOnly));
    const QByteArray xml = amostra.readAll();
    for (const char* situacao : {"A", "F"}) {
        SCOPED_TRACE(situacao);
        test::StandInDb standIn;
        NotaImportada(standIn.Db(), situacao, xml);
        ProgramaDaEstacao estacao({QStringLiteral("xdg-open")});
        const auto usado = UsaGerenciador<TF_eDoc_Nativo>(AbreNotaImportada, [&](TF_eDoc_Nativo* janela) {
            ui::testing::ClickButton(janela, QStringLiteral("btnPreview"));
        });
        ASSERT_NE(usado.janela, nullptr);
        const QString log = usado.janela->Log().Texts().join(u'\n');
        EXPECT_TRUE(log.contains(QStringLiteral("Buscando documentos eletrônicos..."))) << log.toStdString();
        const bool fechada = *situacao == 'F';
        const QStringList abertos = estacao.Recebidos(QStringLiteral("xdg-open"), fechada ? 1 : 0);
        ASSERT_EQ(abertos.size(), fechada ? 1 : 0) << log.toStdString();
        if (fechada)
            EXPECT_TRUE(PdfPageText(abertos[0], 1).contains(QStringLiteral("DANFE")));
    }
}

} // namespace
} // namespace ne::edoc::janelas

namespace ne::edoc::janelas {
namespace {

using impressao::ExportarConferencia;
using impressao::LeNotasImpressao;

// The pictures drawn on one page of a PDF (poppler's list, past its header).
int PdfImageCount(const QString& pdf, int pagina)
{
    QProcess lista;
    lista.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), QStringLiteral("-f"), QString::number(pagina),
                                              QStringLiteral("-l"), QString::number(pagina), pdf});
    EXPECT_TRUE(lista.waitForFinished(10000));
    return int(QString::fromUtf8(lista.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size()) - 2;
}

// On the component road, a note authorised while its XML could not be
// stored prints from the file the NF-e component left in its folder, and
// keeps it; one without that file is named in red and the others go on.
TEST(ConferenciaNFeTest, TheComponentsProcessedFileStandsInForTheMissingXml)
{
    ui::App();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    QTemporaryDir pastaDoComponente;
    const QString chave = Chave(QStringLiteral("90080100000168"), 9000201);
    for (const auto& [id, c] : {std::pair{9000201.0, chave}, {9000202.0, Chave(QStringLiteral("90080100000168"), 9000202)}})
        Executa(db, QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'A', CHAVE_ACESSO = :C, ARQUIVO_NFE = NULL "
                                   "WHERE ID_NOTA_FISCAL = :ID"),
                {{"C", c}, {"ID", id}});
    QFile amostra(QStringLiteral(NE_SAMPLES_DIR "/nfe-4.00-3-items.xml"));
    ASSERT_TRUE(amostra.open(QIODevice::ReadOnly));
    const QByteArray processado = amostra.readAll();
    QFile arquivo(pastaDoComponente.filePath(chave + QStringLiteral("-nfe.xml")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(processado);
    arquivo.close();
    ProgramaDaEstacao estacao({QStringLiteral("xdg-open")});
    ui::UnattendedPrompts ninguem;
    ui::RoadLog log(ninguem);

    const auto documento =
        impressao::DocumentoAuxiliarComponentes({}, [&pastaDoComponente] { return pastaDoComponente.path(); });
    const impressao::ResultadoImpressao r = impressao::VisualizaNFe(LeNotasImpressao({9000201, 9000202}), *documento, log);

    EXPECT_EQ(r.impressos, 1);
    EXPECT_EQ(r.falhas, QStringList{QStringLiteral("8202")});
    EXPECT_TRUE(log.Texts().join(u'\n').contains(QStringLiteral("não tem o XML processado gravado")));
    ASSERT_EQ(PdfPageCount(r.arquivo), 1);
    EXPECT_TRUE(PdfPageText(r.arquivo, 1).contains(QStringLiteral("DANFE")));
    EXPECT_EQ(LeNotasImpressao({9000201}).front().xml, processado);
}

// Two conference copies, one page each with its own items and instalments:
// a typed note brought from outside shows its quantities with the company's
// decimals, its value-only return item none given back, and no instalment of
// value 0; the cancelled note alone is stamped, with four decimals.
TEST(ConferenciaNFeTest, EachNoteOnItsOwnPageWithItsStampDecimalsAndInstalments)
{
    ui::App();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    Executa(db, QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET CASA_DECIMAL_QUANTIDADE_NFE = 2 WHERE CODIGO_EMPRESA = 1"));
    Executa(db, QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'D', ORIGEM = 'F' WHERE ID_NOTA_FISCAL = 9000207"));
    Executa(db, QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'C', ORIGEM = NULL WHERE ID_NOTA_FISCAL = 9000208"));
    struct Item {
        double id, nota;
        const char* descricao;
        double quantidade;
        const char* devolucao;
    };
    for (const Item& i : {Item{9000721, 9000207, "PICANHA RESFRIADA", 12.5, nullptr},
                          Item{9000722, 9000207, "ACEM DEVOLVIDO EM VALOR", 3, "V"},
                          Item{9000723, 9000208, "FRALDINHA", 1.5, nullptr}}) {
        Executa(db, QStringLiteral("INSERT INTO VORNA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, DESCRICAO, "
                                   "UNIDADE_MEDIDA, QUANTIDADE, VALOR_UNITARIO) VALUES (:I, :N, :D, 'KG', :Q, 39.9)"),
                {{"I", i.id}, {"N", i.nota}, {"D", QString::fromLatin1(i.descricao)}, {"Q", i.quantidade}});
        if (i.devolucao)
            Executa(db, QStringLiteral("INSERT INTO VORNA_NFE.ITEM_NOTA_TRIBUTOS (ID_ITEM_NOTA, TIPO_DEVOLUCAO) "
                                       "VALUES (:I, 'V')"),
                    {{"I", i.id}});
    }
    // The first item's code, fiscal classification and taxes, its ICMS
    // carrying a poverty-fund share that the copy leaves out.
    Executa(db, QStringLiteral("UPDATE VORNA_NFE.ITEM_NOTA SET CODIGO_PRODUTO = '1017' WHERE ID_ITEM_NOTA = 9000721"));
    Executa(db, QStringLiteral("INSERT INTO VORNA_NFE.ITEM_NOTA_TRIBUTOS (ID_ITEM_NOTA, NCM, CST_ICMS, CFOP, BASE_ICMS, "
                               "ALIQUOTA_ICMS, VALOR_ICMS, ALIQUOTA_FCP, VALOR_FCP, VALOR_IPI, ALIQUOTA_IPI, "
                               "INFORMACAO_ADICIONAL) VALUES (9000721, '02013000', '000', '5101', 498.75, 17, 84.79, 2, "
                               "9.98, 4.99, 1, 'LOTE 77')"));
    Executa(db, QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL_DUPLICATA (ID_NOTA_FISCAL, NUMERO, DATA_VENCIMENTO, "
                               "VALOR) VALUES (9000207, 1, TO_DATE('15/01/2027', 'dd/mm/yyyy'), 480.25)"));
    Executa(db, QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL_DUPLICATA (ID_NOTA_FISCAL, NUMERO, DATA_VENCIMENTO, "
                               "VALOR) VALUES (9000207, 2, TO_DATE('15/02/2027', 'dd/mm/yyyy'), 0)"));

    // The typed note's taxes, its carrier and the load it carries.
    Executa(db, QStringLiteral("INSERT INTO VORNA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, CGC, UF) "
                               "VALUES (9000801, 'TRANSPORTES RIO DO PEIXE LTDA', '90080100000168', 'SC')"));
    Executa(db, QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET BASE_ICMS = 498.75, VALOR_ICMS = 84.79, VALOR_FCP = 9.98, "
                               "VALOR_PRODUTOS = 498.75, VALOR_FRETE = 35.5, VALOR_TOTAL = 534.25, MODALIDADE_FRETE = 1, "
                               "SEQUENCIAL_TRANSPORTADORA = 9000801, INFORMACOES_ADICIONAIS_FISCO = 'REGIME ESPECIAL 8207' "
                               "WHERE ID_NOTA_FISCAL = 9000207"));
    Executa(db, QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET QUANTIDADE_VOLUMES = 40, PESO_BRUTO = 1234.5, "
                               "PESO_LIQUIDO = 1200.125, ESPECIE_VOLUMES = 'CAIXAS' WHERE ID_NOTA_FISCAL = 9000207"));
    // The company's logo heads every copy.
    QImage logo(60, 40, QImage::Format_RGB32);
    logo.fill(Qt::darkRed);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    data::Params comLogo;
    comLogo.CreateParam(data::ftBlob, QStringLiteral("L")).SetValue(png);
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.EMPRESA SET LOGOTIPO = :L WHERE CODIGO_EMPRESA = 1"), comLogo);
    Executa(db, QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:E); END;"), {{"E", 1.0}});

    const QString pdf = report::test::OutputPath(QStringLiteral("conferencia-nfe.pdf"));
    ExportarConferencia(LeNotasImpressao({9000207, 9000208}), pdf);
    ASSERT_EQ(PdfPageCount(pdf), 2);
    const QString digitada = PdfPageText(pdf, 1);
    EXPECT_TRUE(digitada.contains(QStringLiteral("Documento para Conferência"))) << digitada.toStdString();
    EXPECT_FALSE(digitada.contains(QStringLiteral("Cancelado")));
    EXPECT_TRUE(digitada.contains(QStringLiteral("8207")));
    EXPECT_TRUE(digitada.contains(QStringLiteral("1017 PICANHA RESFRIADA LOTE 77 02013000 000 5101 KG 12,50 "
                                                 "39,900000 498,75 498,75 74,81 4,99 15,00 1,00")))
        << digitada.toStdString();
    EXPECT_TRUE(digitada.contains(QStringLiteral("ACEM DEVOLVIDO EM VALOR KG 0,00 39,900000 119,70 0,00")))
        << digitada.toStdString();
    EXPECT_TRUE(digitada.contains(QStringLiteral("15/01/2027 480,25")));
    EXPECT_FALSE(digitada.contains(QStringLiteral("15/02/2027")));
    EXPECT_FALSE(digitada.contains(QStringLiteral("FRALDINHA")));
    for (const char* esperado : {"498,75", "74,81", "35,50", "534,25", "TRANSPORTES RIO DO PEIXE LTDA", "1-Dest/Rem",
                                 "90.080.100/0001-68", "1.234,50", "1.200,125", "CAIXAS", "REGIME ESPECIAL 8207"})
        EXPECT_TRUE(digitada.contains(QString::fromUtf8(esperado))) << esperado << "\n" << digitada.toStdString();
    EXPECT_EQ(PdfImageCount(pdf, 1), 1);
    EXPECT_EQ(PdfImageCount(pdf, 2), 1);
    const QString cancelada = PdfPageText(pdf, 2);
    EXPECT_TRUE(cancelada.contains(QStringLiteral("Documento Cancelado"))) << cancelada.toStdString();
    EXPECT_FALSE(cancelada.contains(QStringLiteral("Conferência")));
    EXPECT_TRUE(cancelada.contains(QStringLiteral("FRALDINHA KG 1,5000"))) << cancelada.toStdString();
}

} // namespace
} // namespace ne::edoc::janelas
