// Both e-document manager windows on the stand-in database: which window the
// company's setting opens, the workbench's NF-e and DF-e screens, the lists
// and their ticks, the server's status and modes against the manager fake,
// the EPEC alert, and the tab's NFS-e roads.
#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/config_nfe.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "edoc/janelas/selecao_edoc.h"

#include "core/u_vorna_db.h"
#include "fakes/certificado_empresa.h"
#include "fakes/manager_servidor_fake.h"
#include "fakes/sefaz_fake.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/net/client_certificate.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "server/stand_in.h"
#include "support/scoped_env.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QFontMetrics>
#include <QClipboard>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne::edoc::janelas {
namespace {

using ui::testing::Screenshot;
using ui::testing::WhileModal;

// One row of a button group as a clerk sees it: the group's caption shown
// above its first button, then each button shown, whole inside the button
// band (not cut off), left to right in this order on one line, apart.
void EsperaFila(const QWidget* rotulo, std::initializer_list<const QWidget*> botoes)
{
    // The band is the parent of the first button, and geometry() is relative to the parent. The
    // comparisons therefore hold just for buttons that share that parent, and the list must not be
    // empty, since its first element is read at once.
    const QWidget* banda = (*botoes.begin())->parentWidget();
    const QRect inteira(QPoint(0, 0), banda->size());
    // A fatal assertion leaves this helper and not the test that called it: the remaining checks
    // of the row are skipped and the caller carries on.
    ASSERT_TRUE(rotulo->isVisible()) << rotulo->objectName().toStdString();
    const QRect primeiro = (*botoes.begin())->geometry();
    // The label need not be a label. The tests also pass a button of the first row here, such as
    // btnEnvia above btnDesfazerManifestacao, to check that a second row starts under it, with at
    // most 3 pixels of difference at the left.
    EXPECT_LE(rotulo->geometry().bottom(), primeiro.top()) << rotulo->objectName().toStdString() << " above its row";
    EXPECT_LE(std::abs(rotulo->geometry().left() - primeiro.left()), 3) << rotulo->objectName().toStdString();
    const QWidget* anterior = nullptr;
    for (const QWidget* b : botoes) {
        const std::string nome = b->objectName().toStdString();
        EXPECT_TRUE(b->isVisible()) << nome;
        EXPECT_TRUE(inteira.contains(b->geometry())) << nome << " is cut off";
        // The caption fits with a little room on each side, not touching the frame.
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(static_cast<const QPushButton*>(b)->text()) + 8)
            << nome << "'s caption fits";
        // The first button has no neighbour to compare with. For the others QRect::right() is left
        // + width - 1: a button at 10 with a width of 80 ends at 89, so the next may start from
        // 90, touching it, up to 101, which is the limit of 12.
        if (anterior) {
            EXPECT_EQ(b->geometry().top(), anterior->geometry().top()) << nome << " on the row of "
                                                                       << anterior->objectName().toStdString();
            EXPECT_GT(b->geometry().left(), anterior->geometry().right()) << nome << " after "
                                                                          << anterior->objectName().toStdString();
            EXPECT_LE(b->geometry().left() - anterior->geometry().right(), 12)
                << nome << " beside " << anterior->objectName().toStdString();
        }
        anterior = b;
    }
}

// The groups' rows stand left to right on one line, each clear of the next.
void EsperaGruposEmOrdem(std::initializer_list<std::pair<const QWidget*, const QWidget*>> primeiroEUltimo)
{
    // Each pair names the first and the last button of a group; a group of one passes the same
    // button twice. The individual buttons in between are left to EsperaFila.
    const QWidget* ultimoAntes = nullptr;
    for (const auto& [primeiro, ultimo] : primeiroEUltimo) {
        if (ultimoAntes) {
            // The gap between groups must be wider than the touch allowed inside a row: if the
            // last button ends at 200, the next group may start at 211 at the earliest.
            EXPECT_GT(primeiro->geometry().left(), ultimoAntes->geometry().right() + 10)
                << primeiro->objectName().toStdString() << " clear of " << ultimoAntes->objectName().toStdString();
            EXPECT_EQ(primeiro->geometry().top(), ultimoAntes->geometry().top())
                << primeiro->objectName().toStdString() << " on the line of " << ultimoAntes->objectName().toStdString();
        }
        ultimoAntes = ultimo;
    }
}

class JanelasEdocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object comes first because widgets cannot exist without it. The update
        // has no WHERE clause and takes every company off the manager server; a test or derived
        // fixture that wants the server sets 'M' again for company 1.
        ui::App();
        RegistraJanelasEdoc();
        Exec("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'N'");
    }

    void Exec(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {})
    {
        data::Params params;
        for (const auto& [nome, valor] : valores) {
            // A string is bound as text and everything else as a float, so ids, flags and amounts
            // can be passed as plain numbers. A date has to go in as text and be converted in the
            // SQL, as the billing date test does with TO_DATE.
            const data::FieldType tipo = valor.typeId() == QMetaType::QString ? data::ftString : data::ftFloat;
            params.CreateParam(tipo, QString::fromLatin1(nome)).SetValue(valor);
        }
        db.ExecSQL(sql, params);
    }

    // An own NF-e of company 1.
    void Nota(int id, const QString& situacao, int forma = 1, int numero = 0, const QString& chave = {})
    {
        // A number of zero means that the id serves as the document number: Nota(740001, "D") is
        // also number 740001. The note is dated today, which the billing date test relies on, and
        // is an ordinary NF-e until a test changes its model.
        Exec(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, "
                            "FORMA_EMISSAO, NUMERO_DOCUMENTO, CHAVE_ACESSO, NOME_DEST, VALOR_TOTAL, TIPO_DOCUMENTO, "
                            "DATA_CRIACAO, DATA_SAIDA_ENTRADA) VALUES (:ID, 1, 1, :S, :F, :N, :C, 'FRIGORIFICO "
                            "SERRA AZUL', 1500.25, 1, SYSDATE, TRUNC(SYSDATE))"),
             {{"ID", id}, {"S", situacao}, {"F", forma}, {"N", numero ? numero : id}, {"C", chave}});
    }

    // An incoming invoice of company 1 that carries that NF-e id.
    void NotaEntrada(int sequencial, int idNota, int importada)
    {
        // MIN without GROUP BY gives a single row, so one invoice is inserted, with the lowest
        // supplier code the demo has. No row is written to NOTA_FISCAL: idNota names a note that
        // the company does not have as its own.
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, "
                            "SERIE, ESPECIE, CODIGO_FORNECEDOR, DATA_EMISSAO, VALOR_TOTAL, SITUACAO, IMPORTADA, "
                            "ID_NOTA_FISCAL, CHAVE_ACESSO_NFE) SELECT :SEQ, 1, 4471, '1', 'NFE', MIN(F.CODIGO_FORNECEDOR), "
                            "TRUNC(SYSDATE), 980.5, 'A', :IMP, :ID, '42261211222333000181550010000044711000044710' "
                            "FROM VORNA_MAT.FORNECEDOR F"),
             {{"SEQ", sequencial}, {"IMP", importada}, {"ID", idNota}});
    }

    // Load list `romaneio` of company 1: note 745001 of an ordinary order,
    // 745002 of a redelivery whose first attempt was closed for this load
    // list, 745003 of a redelivery still open, 745004 of the ordinary order
    // sent on behalf of the closed redelivery; a CT-e trip carries the first
    // note and a closed MDF-e covers the load list. The caller's key 14
    // names it.
    void RomaneioComEntregas(int romaneio)
    {
        // The three notes, orders and exit notes share their last digit: i = 1 gives note and
        // order 745001, exit note 945001 and number 6001. The order is marked as a redelivery for
        // i = 2 and 3.
        for (int i = 1; i <= 3; ++i) {
            Nota(745000 + i, "D", 1, 6000 + i);
            Exec(QStringLiteral("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, "
                                "REENTREGA) VALUES (:P, 1, :R, :REENTREGA)"),
                 {{"P", 745000 + i}, {"R", romaneio}, {"REENTREGA", i == 1 ? 0 : 1}});
            Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                                "SEQUENCIAL_ROMANEIO, SITUACAO, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO) VALUES (:S, 1, :N, :R, "
                                "'D', :ID, :P)"),
                 {{"S", 945000 + i}, {"N", 6000 + i}, {"R", romaneio}, {"ID", 745000 + i}, {"P", 745000 + i}});
        }
        // This note belongs to the ordinary order 745001 but names 745002 as the order it is sent
        // on behalf of. The two disagree about redelivery, so the list shows which of them
        // decides.
        Nota(745004, "D", 1, 6004);
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                            "SEQUENCIAL_ROMANEIO, SITUACAO, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO, SEQ_PEDIDO_CONTA_ORDEM) "
                            "VALUES (945004, 1, 6004, :R, 'D', 745004, 745001, 745002)"),
             {{"R", romaneio}});
        // Load list 1 stands for the first attempt and `romaneio` for the new one. 'F' closes the
        // attempt of order 745002 and 'A' leaves that of 745003 open, which keeps note 745003 off
        // the list.
        for (const auto& [pedido, situacao] : {std::pair{745002, "F"}, std::pair{745003, "A"}})
            Exec(QStringLiteral("INSERT INTO VORNA_VEN.CONTROLE_PEDIDO_ENTREGAS (ID_CONTROLE_PEDIDO_ENTREGAS, "
                                "SEQUENCIAL_PEDIDO, SEQUENCIAL_ROMANEIO, SEQUENCIAL_ROMANEIO_REENTREGA, SITUACAO) "
                                "VALUES (:P, :P2, 1, :R, :S)"),
                 {{"P", pedido}, {"P2", pedido}, {"R", romaneio}, {"S", QString::fromLatin1(situacao)}});
        Exec(QStringLiteral("INSERT INTO VORNA_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, SITUACAO) VALUES (745001, 'A')"));
        Exec(QStringLiteral("INSERT INTO VORNA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_CTE, SERIE, ESPECIE, SITUACAO, "
                            "FORMA_EMISSAO, DATA_EMISSAO, VALOR_TOTAL_CARGA, ID_CTE_VIAGEM) VALUES (745001, 1, 6101, "
                            "'1', 'CTe', 'D', 1, TRUNC(SYSDATE), 4500.5, 745001)"));
        // This row is the link from the load list to its trip: exit note 945001 is on the list,
        // and here it points to trip 745001 and its CT-e. Without it the window would have no way
        // from one to the other.
        Exec(QStringLiteral("INSERT INTO VORNA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE, "
                            "SEQUENCIAL_NOTA_SAIDA) VALUES (745001, 745001, 745001, 945001)"));
        // The totals of 2 NF-e and 1 CT-e are there to be added up: the manifest's list is
        // expected to show 3 documents.
        Exec(QStringLiteral("INSERT INTO VORNA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, SERIE, NUMERO_MDFE, SITUACAO_MDFE, "
                            "SITUACAO_FECHAMENTO, FORMA_EMISSAO, SEQUENCIAL_ROMANEIO, TOTAL_QUANTIDADE_NFE, "
                            "TOTAL_QUANTIDADE_CTE) VALUES (745001, 1, '1', 6201, 'D', 'F', 1, :R, 2, 1)"),
             {{"R", romaneio}});
        core::LimpaClausulaIn(14);
        core::InsereClausulaIn(14, double(romaneio));
    }

    // The values of a column of the list, in its order.
    static QStringList Coluna(data::Query& q, const char16_t* campo)
    {
        // The window's live dataset is walked, so its current row moves. It is put back on the
        // first row because the tests go on to read single fields with FieldByName, and those must
        // come from row one and not from past the end.
        QStringList valores;
        for (q.First(); !q.Eof(); q.Next())
            valores << q.FieldByName(campo).AsString();
        q.First();
        return valores;
    }

    std::unique_ptr<IImplementsEdoc> Gerenciador()
    {
        // The manager is made for company 1. The kind of window follows the company's setting at
        // this moment, so MENSAGEIRO has to be written before this call; changing it afterwards
        // would not change the window.
        auto g = CriaGerenciadorEdoc(0, 1);
        g->fncSetIdentificador(IdentificadorNotaEntrada());
        return g;
    }

    // Members are initialised in the order they are declared, and db refers into standIn. Swapping
    // the two lines would bind the reference to an object not yet built.
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
};

TEST_F(JanelasEdocTest, TheCompanysSettingChoosesTheWindow)
{
    // The lower-case "m" is there because the comparison is exact: "M" alone opens the server's
    // window, and "m" gets the component window just like "N".
    for (const auto& [mensageiro, servidor] :
         std::vector<std::pair<QString, bool>>{{"M", true}, {"m", false}, {"N", false}}) {
        Exec(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = :M WHERE CODIGO_EMPRESA = 1"),
             {{"M", mensageiro}});
        const auto g = CriaGerenciadorEdoc(0, 1);
        auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
        ASSERT_NE(janela, nullptr);
        EXPECT_EQ(janela->CaminhoServidor(), servidor) << mensageiro.toStdString();
        EXPECT_EQ(dynamic_cast<TF_eDoc*>(g.get()) != nullptr, servidor);
        EXPECT_FALSE(janela->isVisible()) << "created hidden; the opening operation shows it";
    }
}

TEST_F(JanelasEdocTest, AnImportedDfeInvoiceShowsOnlyItsPrintButtons)
{
    // The last argument marks the invoice as imported, which is what brings the DF-e tab up. The
    // same kind of row with 0 leads to the warnings in NothingToManageWarnsAndShowsNoWindow.
    NotaEntrada(990001, 880001, 1);
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    WhileModal([&] {
        EXPECT_TRUE(janela->TabSheetDFe->TabVisible());
        EXPECT_FALSE(janela->TabSheetNFe->TabVisible());
        EXPECT_EQ(janela->TabSheetDFe->Caption(), " NFe ");
        for (ui::Control* visivel : std::initializer_list<ui::Control*>{janela->btnImprime, janela->btnPreview,
                                                                         janela->btnExporta})
            EXPECT_TRUE(visivel->Visible());
        for (ui::Control* oculto : std::initializer_list<ui::Control*>{
                 janela->btnEnvia, janela->btnResolve, janela->btnCancela, janela->btnReenvia, janela->btnInutiliza,
                 janela->BtnCertificados, janela->btnDocumentos, janela->GroupBoxEdoc})
            EXPECT_FALSE(oculto->Visible()) << oculto->Name().toStdString();
        EXPECT_FALSE(janela->comboModo->Enabled());
        // The print group first, the export beside it: the hidden
        // operations leave no gap.
        EsperaFila(janela->LblDanfeDacte, {janela->btnImprime, janela->btnPreview, janela->btnExporta});
        // A place left free for a hidden button would push btnImprime at least about one button's
        // width to the right, so an x smaller than its own width shows that the row was closed up.
        EXPECT_LT(janela->btnImprime->x(), janela->btnImprime->width()) << "nothing hidden before the print group";
        Screenshot(janela, "edoc_dfe_importada");
        janela->Close();
    });
    // The call returns when the steps above close the window. The result speaks of the company's
    // own NF-e, so it stays at zero although the window did open on the invoice.
    const TNFe r = g->gerenciarNFe(880001);
    EXPECT_EQ(r.id_nota, 0) << "the company has no own NF-e with that id";
    EXPECT_TRUE(r.situacao.isEmpty());
}

// The demo's closed return invoice 700 of customer 501 has its own NF-e: the
// manager's header shows what the workbench's row shows.
TEST_F(JanelasEdocTest, TheDemoReturnInvoicesNfeShowsTheHeaderOfItsInvoice)
{
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    WhileModal([&] {
        // The header fields are found by object name, "txtNFe" followed by the column. A missing
        // field gives "(sem campo)", so the comparison fails with a readable text instead of
        // reading through a null pointer.
        const auto texto = [&](const char* coluna) {
            const auto* campo = janela->findChild<ui::DBText*>(QStringLiteral("txtNFe") + QLatin1String(coluna));
            return campo ? campo->Caption().toStdString() : std::string("(sem campo)");
        };
        EXPECT_EQ(texto("NUMERO_DOCUMENTO"), "700");
        EXPECT_EQ(texto("ID_ENTIDADE_DEST"), "201");
        EXPECT_EQ(texto("NOME_DEST"), "Mercado Bom Preço Ltda");
        // The demo's invoices are dated relative to the day of the run, so the expected text is
        // worked out from today, six days back, and not written down as a fixed date.
        EXPECT_EQ(texto("DATA_EMISSAO"), QDate::currentDate().addDays(-6).toString("dd/MM/yyyy").toStdString());
        EXPECT_EQ(texto("VALOR_TOTAL"), "1.290,00");
        Screenshot(janela, "edoc_nota_propria_demo");
        janela->Close();
    });
    g->gerenciarNFe(1);
}

TEST_F(JanelasEdocTest, NothingToManageWarnsAndShowsNoWindow)
{
    NotaEntrada(990002, 880002, 0);
    for (const bool servidor : {false, true}) {
        Exec(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = :M WHERE CODIGO_EMPRESA = 1"),
             {{"M", servidor ? QStringLiteral("M") : QStringLiteral("N")}});
        ui::testing::ScriptedDialogs dialogs;
        // The component window gives two warnings and the server window just the second. The order
        // of the Expect calls is the order of the boxes, and the count at the end of the round
        // confirms one or two.
        if (!servidor)
            dialogs.Expect(QStringLiteral("Não foi encontrado nenhum documento eletrônico a ser gerenciado"));
        dialogs.Expect(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"));
        // No WhileModal is needed here: the operation returns by itself after the warnings, since
        // it never shows the window.
        const auto g = Gerenciador();
        const TNFe r = g->gerenciarNFe(880002);
        EXPECT_EQ(r.id_nota, 0);
        EXPECT_FALSE(dynamic_cast<QWidget*>(g.get())->isVisible());
        EXPECT_EQ(dialogs.Seen().size(), servidor ? 1u : 2u);
    }
}

TEST_F(JanelasEdocTest, ACouponOnTheNfeTabIsResolvedAtItsPointOfSaleAndTheStationsPrinterIsOffered)
{
    Nota(770002, "P", 1, 4321, "42261211222333000181650010000043211000043210");
    // Nota writes an ordinary NF-e, so the model is changed afterwards. Model 65 is what makes
    // FIs_NFCe true and sends the clerk to the point of sale.
    Exec(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET MODELO = '65' WHERE ID_NOTA_FISCAL = 770002"));
    Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 1"));
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    WhileModal([&] {
        EXPECT_TRUE(janela->FIs_NFCe());
        {
            ui::testing::ScriptedDialogs dialogs;
            dialogs.Expect(
                QStringLiteral("Atenção! Operação não permitida. Resolver documento NFC-e deve ser feito pelo PDV!"));
            // Both refusals share one script: the first answer is used up by this click before the
            // second is added for btnEnvia. The count of two then shows that neither button led to
            // a further question.
            janela->btnResolve->Click();
            dialogs.Expect(
                QStringLiteral("Atenção! Operação não permitida. O envio de documento NFC-e deve ser feito pelo PDV!"));
            janela->btnEnvia->Click();
            EXPECT_EQ(dialogs.Seen().size(), 2u);
        }
        EXPECT_TRUE(janela->btnResolve->Enabled());
        // The component path offers the station's printers, not the
        // manager server's preference.
        EXPECT_TRUE(janela->cmbImpressoras->Visible());
        EXPECT_FALSE(janela->CheckUtilizaImpressaoEdoc->Visible());
        janela->Close();
    });
    const TNFe r = g->gerenciarNFe(770002);
    EXPECT_EQ(r.situacao, "P") << "nothing was asked of SEFAZ";
}

TEST_F(JanelasEdocTest, AnOwnNoteOpensTheNfeTabAndReturnsItsSituation)
{
    Nota(770001, "A", 1, 1234, "42261211222333000181550010000012341000012340");
    Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 1"));
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    WhileModal([&] {
        EXPECT_TRUE(janela->TabSheetNFe->TabVisible());
        EXPECT_FALSE(janela->GroupCancelamento->Visible()) << "only for a cancelled note";
        EXPECT_EQ(janela->txtChaveAcesso->Caption(), "42261211222333000181550010000012341000012340");
        // The key is copied to the real clipboard of the application, so whatever it held before
        // is replaced.
        janela->copiaChaveAcesso();
        EXPECT_EQ(QApplication::clipboard()->text(), "42261211222333000181550010000012341000012340");
        {
            // Cancela asks first; answered No, the note is left as it is.
            ui::testing::ScriptedDialogs dialogs;
            // The answer is No, so the operation ends at the question. The situation returned
            // after the window closes is still "A", which shows that the refusal reached neither
            // the note nor SEFAZ.
            dialogs.Expect(QStringLiteral("Deseja realmente Cancelar esta(s) NFe(s)?"), ui::mrNo);
            janela->btnCancela->Click();
        }
        Screenshot(janela, "edoc_nfe_propria");
        janela->Close();
    });
    const TNFe r = g->gerenciarNFe(770001);
    EXPECT_EQ(r.id_nota, 770001);
    EXPECT_EQ(r.situacao, "A");
    // No manager password in any of the window's datasets.
    for (data::Query* q : janela->findChildren<data::Query*>())
        for (const QString& campo : q->FieldNames())
            EXPECT_FALSE(campo.contains(QStringLiteral("SENHA"), Qt::CaseInsensitive)) << campo.toStdString();
}

TEST_F(JanelasEdocTest, LoadListTicksAndSendChecks)
{
    // Sixty notes are ten more than one send accepts. The steps below go through the limit: 60
    // ticked are refused, selecting all offers the first 50, and inverting that leaves the other
    // 10, few enough to pass.
    for (int i = 1; i <= 60; ++i) {
        Nota(760000 + i, "D", 1, 5000 + i);
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                            "SEQUENCIAL_ROMANEIO, SITUACAO, ID_NOTA_FISCAL) VALUES (:S, 1, :N, 4242, 'D', :ID)"),
             {{"S", 960000 + i}, {"N", 5000 + i}, {"ID", 760000 + i}});
    }
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 4242.0);
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    WhileModal([&] {
        EXPECT_TRUE(janela->TabSheetRomaneio->TabVisible());
        EXPECT_TRUE(janela->Panel4->Visible());
        data::Query* selecao = janela->selecionarNFe();
        EXPECT_EQ(selecao->RecordCount(), 60) << "typing notes come ticked";
        {
            ui::testing::ScriptedDialogs dialogs;
            dialogs.Expect("Atenção! Envio não permitido, selecione no máximo 50 NFe´s");
            janela->btnEnvia->Click();
        }
        {
            ui::testing::ScriptedDialogs dialogs;
            // The clerk is asked whether the first notes should be ticked and answers Yes; with
            // more notes than the limit, b_SelecionarTodos does not simply tick the whole list.
            dialogs.Expect(kPerguntaPrimeiras, ui::mrYes);
            janela->b_SelecionarTodos->Click();
        }
        EXPECT_EQ(janela->selecionarNFe()->RecordCount(), 50);
        janela->b_InverterSelecao->Click();
        EXPECT_EQ(janela->selecionarNFe()->RecordCount(), 10);
        {
            // Fifty or fewer to send: the checks pass and the lot starts;
            // without the engine's settings file nothing is sent.
            ui::testing::ScriptedDialogs dialogs;
            // The script above is left empty on purpose: ten notes pass the checks without a
            // question. The failure over the settings file is read from the log instead of from a
            // box.
            janela->btnEnvia->Click();
            const QStringList linhas = janela->Log().Texts();
            EXPECT_TRUE(linhas.contains("Montando lote de envio NFe...")) << linhas.join(u'\n').toStdString();
            EXPECT_FALSE(linhas.filter("Arquivo de configuração nfeConfig.ini não encontrado").isEmpty());
            EXPECT_EQ(janela->selecionarNFe()->RecordCount(), 10) << "the notes stay in typing, ticked";
        }
        Screenshot(janela, "edoc_romaneio");
        janela->Close();
    });
    g->gerenciarRomaneio();
    // The count is taken after gerenciarRomaneio has returned, because the operation clears its
    // key when it ends and not while the window is still open.
    const std::vector<QVariant> resto =
        db.SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA.CLAUSULA_IN WHERE CHAVE = 14"), {});
    EXPECT_EQ(resto[0].toInt(), 0) << "key 14 cleared at the end";
}

TEST_F(JanelasEdocTest, ALoadListsRedeliveriesTripAndManifestAndItsTabs)
{
    RomaneioComEntregas(4545);
    QTemporaryDir pasta;
    const QString planilha = pasta.filePath(QStringLiteral("romaneio.xlsx"));
    const auto g = Gerenciador();
    // The fixture's 'N' gives the component window. The cast to the derived class also proves
    // that, and the print order checked below is the one of this window.
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        // The open redelivery stays off the list; the closed one reads "Sim".
        EXPECT_EQ(Coluna(*janela->Q_Romaneio, u"ID_NOTA_FISCAL"), (QStringList{"745001", "745002", "745004"}));
        EXPECT_EQ(Coluna(*janela->Q_Romaneio, u"REENTREGA"), (QStringList{"Não", "Sim", "Sim"}))
            << "the order sent on behalf of decides";
        // Two of the three rows read "Sim", 745002 and 745004, and the list carries that total on
        // its rows. The ticked selection must arrive at the same 2, since the three typing notes
        // come ticked.
        EXPECT_EQ(janela->Q_Romaneio->FieldByName(u"QTDE_REENTREGA").AsInteger(), 2);
        data::Query* selecao = janela->selecionarNFe();
        EXPECT_EQ(janela->V_QtdeReentradaSelecionado, 2);
        EXPECT_EQ(Coluna(*selecao, u"REENTREGA"), (QStringList{"Não", "Sim", "Sim"}));

        // The load list's trip and manifest come along.
        EXPECT_TRUE(janela->TabSheetViagem->TabVisible());
        EXPECT_TRUE(janela->TabSheetMDFe->TabVisible());
        EXPECT_EQ(janela->v_id_viagem_romaneio, 745001);
        EXPECT_EQ(Coluna(*janela->Q_Viagem, u"NUMERO_CTE"), QStringList{"6101"});
        EXPECT_EQ(janela->Q_Viagem->FieldByName(u"SEL").AsInteger(), 1) << "a typing CT-e comes ticked";
        Screenshot(janela, "edoc_romaneio_reentrega");

        {
            ui::testing::ScriptedDialogs dialogs;
            // Two dialogs are scripted: the file chooser, answered with the path in the temporary
            // folder, and then the closing message. The file is opened after the window has
            // closed.
            dialogs.ExpectFile(ui::DialogRequest::Kind::SaveFile, {planilha});
            dialogs.Expect(QStringLiteral("Exportação do grid concluída."));
            janela->btnExportaRomaneioExcel->Click();
        }

        janela->PageControl1->SetActivePage(janela->TabSheetViagem);
        EXPECT_EQ(janela->LblDanfeDacte->Caption(), "DACTE");
        // The components' Preview first; the trip's own buttons on the
        // second rows.
        EsperaFila(janela->Label15, {janela->btnEnvia, janela->btnResolve, janela->btnCancela});
        EsperaFila(janela->LblDanfeDacte, {janela->btnPreview, janela->btnImprime});
        EsperaFila(janela->Label17, {janela->btnReenvia, janela->btnExporta, janela->btnInutiliza});
        // The first argument is a button here and not a caption: this checks that the trip's own
        // button stands on the second row, right under btnEnvia.
        EsperaFila(janela->btnEnvia, {janela->btnDesfazerManifestacao});
        EsperaFila(janela->btnReenvia, {janela->btnDocumentos, janela->btnAverbarSeguro});
        EsperaGruposEmOrdem({{janela->btnEnvia, janela->btnCancela},
                             {janela->btnPreview, janela->btnImprime},
                             {janela->btnReenvia, janela->btnInutiliza}});
        EsperaGruposEmOrdem({{janela->btnDesfazerManifestacao, janela->btnDesfazerManifestacao},
                             {janela->btnDocumentos, janela->btnAverbarSeguro}});
        EXPECT_FALSE(janela->btnComprovante->Visible());
        EXPECT_FALSE(janela->btnTermoCompromisso->Visible());
        EXPECT_TRUE(janela->btnDocumentos->Visible());
        EXPECT_EQ(janela->comboModo->Items(), (QStringList{"Normal", "FS-DA", "SVC-SP", "EPEC", "NFF"}));
        EXPECT_FALSE(janela->pnlAlerta->Visible()) << "the EPEC alert counts NF-e";
        EXPECT_FALSE(janela->btnExportaRomaneioExcel->Visible()) << "it writes the load list's grid";
        Screenshot(janela, "edoc_viagem");
        // The tick buttons work on the list of the active tab. The trip's CT-e loses its tick,
        // while the three notes of the load list keep theirs, so moving between tabs does not mix
        // up the selections.
        janela->b_DesmarcarTodos->Click();
        EXPECT_EQ(janela->Q_Viagem->FieldByName(u"SEL").AsInteger(), 0) << "the buttons act on the trip's list";
        EXPECT_EQ(Coluna(*janela->Q_Romaneio, u"SEL"), (QStringList{"1", "1", "1"}));
        {
            ui::testing::ScriptedDialogs dialogs;
            dialogs.Expect(QStringLiteral("Atenção! Selecione um CTe para prosseguir!"));
            // The button is forced on so that the click reaches the handler's own check: with
            // nothing ticked it must say so, whether or not the button would have been available
            // to the clerk.
            janela->btnEnvia->SetEnabled(true);
            janela->btnEnvia->Click();
            dialogs.VerifyDone();
        }
        // The company has no certificate in this test. The query must end before anything is asked
        // and leave the button on, because no timer will come to release it.
        janela->btnAtualizaStatus->SetEnabled(true);
        janela->btnAtualizaStatus->Click();
        EXPECT_TRUE(janela->Log().Texts().last().startsWith(
            "Atenção! Parâmetros de documentos eletrônicos não configurados para a empresa 1"))
            << "the CT-e status needs the company's certificate: " << janela->Log().Texts().last().toStdString();
        EXPECT_TRUE(janela->btnAtualizaStatus->Enabled()) << "nothing was asked: nothing to wait for";

        janela->PageControl1->SetActivePage(janela->TabSheetMDFe);
        EXPECT_EQ(janela->LblDanfeDacte->Caption(), "DAMDFE");
        EsperaFila(janela->LblDanfeDacte, {janela->btnPreview, janela->btnImprime});
        EsperaFila(janela->btnEnvia, {janela->btnEncerra});
        EXPECT_FALSE(janela->btnAverbarSeguro->Visible()) << "the CT-e tabs' own";
        EXPECT_TRUE(janela->btnEncerra->Visible());
        EXPECT_FALSE(janela->btnDocumentos->Visible());
        EXPECT_LE(janela->btnImprime->Left() + janela->btnImprime->Width(), janela->btnReenvia->Left())
            << "the print buttons leave the extras room";
        EXPECT_EQ(janela->comboModo->Items(), (QStringList{"Normal", "Contingência"}));
        EXPECT_EQ(Coluna(*janela->Q_MDFe, u"TOTAL_QUANTIDADE_DOC"), QStringList{"3"});
        EXPECT_EQ(janela->Q_MDFe->FieldByName(u"SEL").AsInteger(), 0) << "beside a load list none ticked";
        Screenshot(janela, "edoc_mdfe");
        {
            ui::testing::ScriptedDialogs dialogs;
            dialogs.Expect(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::mrNo);
            // The test sets the list and then calls MudaModo itself. Since the clerk answers No,
            // the list must be put back on index 0; otherwise the window would show a mode that is
            // not in force.
            janela->comboModo->SetItemIndex(1);
            janela->MudaModo();
            dialogs.VerifyDone();
        }
        EXPECT_EQ(janela->comboModo->ItemIndex(), 0) << "the clerk kept the mode";

        janela->PageControl1->SetActivePage(janela->TabSheetRomaneio);
        // Returning to the load list has to undo what the manifest tab changed: the caption, the
        // extra buttons and the four NF-e modes are checked again after the two other tabs were
        // active.
        EXPECT_EQ(janela->LblDanfeDacte->Caption(), "DANFE");
        EXPECT_TRUE(janela->btnTermoCompromisso->Visible());
        EXPECT_FALSE(janela->btnEncerra->Visible());
        EXPECT_TRUE(janela->btnExportaRomaneioExcel->Visible());
        EXPECT_EQ(janela->comboModo->Items(), (QStringList{"Normal", "FS-DA", "SVC-AN", "EPEC"}));
        janela->Close();
    });
    g->gerenciarRomaneio();

    // The sheet holds the grid's captions and rows.
    QProcess unzip;
    // An .xlsx file is a zip archive that keeps its cell texts in xl/sharedStrings.xml. The test
    // reads that part with the unzip program, which must be installed on the machine; the
    // assertion below stops the test if it does not finish in ten seconds.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), planilha, QStringLiteral("xl/sharedStrings.xml")});
    ASSERT_TRUE(unzip.waitForFinished(10000));
    const QString textos = QString::fromUtf8(unzip.readAllStandardOutput());
    for (const char* texto : {"Reentrega", "Romaneio", "Chave de Acesso", "Sim", "Não", "FRIGORIFICO SERRA AZUL"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(texto))) << texto;
}

TEST_F(JanelasEdocTest, MovingToAnotherLoadListBringsItsTrip)
{
    // Load list 4701 travels without CT-e; 4702's note is on a trip.
    for (const int romaneio : {4701, 4702}) {
        // Ids are the load list times 100: note and exit note 470100 for list 4701, 470200 for
        // 4702. The CT-e link written below names 470200, so just the second list has a trip.
        Nota(romaneio * 100, "D", 1, romaneio);
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                            "SEQUENCIAL_ROMANEIO, SITUACAO, ID_NOTA_FISCAL) VALUES (:S, 1, :N, :R, 'D', :ID)"),
             {{"S", romaneio * 100}, {"N", romaneio}, {"R", romaneio}, {"ID", romaneio * 100}});
    }
    Exec(QStringLiteral("INSERT INTO VORNA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_CTE, SERIE, ESPECIE, SITUACAO, "
                        "ID_CTE_VIAGEM) VALUES (470201, 1, 7702, '1', 'CTe', 'A', 470201)"));
    Exec(QStringLiteral("INSERT INTO VORNA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE, "
                        "SEQUENCIAL_NOTA_SAIDA) VALUES (470201, 470201, 470201, 470200)"));
    core::LimpaClausulaIn(14);
    // Both lists go into the key, and the window opens on the first row, which is 4701. That is
    // why the trip tab is hidden at first.
    for (const double romaneio : {4701.0, 4702.0})
        core::InsereClausulaIn(14, romaneio);
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    WhileModal([&] {
        EXPECT_FALSE(janela->TabSheetViagem->TabVisible());
        EXPECT_FALSE(janela->TabSheetMDFe->TabVisible());
        // Moving the dataset is enough to change the load list: the window follows the current
        // row, takes 4702 as the selected list and brings its trip up without any further call.
        janela->Q_Romaneio->Last();
        EXPECT_EQ(janela->v_sequencial_romaneio_selecionado, 4702);
        EXPECT_TRUE(janela->TabSheetViagem->TabVisible());
        EXPECT_EQ(janela->v_id_viagem_romaneio, 470201);
        EXPECT_EQ(Coluna(*janela->Q_Viagem, u"SEL"), QStringList{"0"}) << "an authorised CT-e comes unticked";
        janela->Close();
    });
    g->gerenciarRomaneio();
}

TEST_F(JanelasEdocTest, BillingDateControlRefusesALaterNote)
{
    // Nota dates the note today while the billing date is set to yesterday below, so the note is
    // one day too late and the send is refused.
    Nota(750001, "D");
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                        "SEQUENCIAL_ROMANEIO, SITUACAO, ID_NOTA_FISCAL) VALUES (950001, 1, 750001, 4343, 'D', 750001)"));
    const QString ontem = QDate::currentDate().addDays(-1).toString(QStringLiteral("dd/MM/yyyy"));
    Exec(QStringLiteral("INSERT INTO VORNA_FIS.CONTROLE_DATA_FATURAMENTO (CODIGO_EMPRESA, DATA_FATURAMENTO, SITUACAO) "
                        "VALUES (1, TO_DATE(:D, 'dd/mm/yyyy'), 'A')"),
         {{"D", ontem}});
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 4343.0);
    const auto g = Gerenciador();
    // The control is handed to the manager before the window opens, with the company and the date
    // as text in dd/MM/yyyy. The same text ends the message expected below.
    g->parametroControleDataFaturamento(1, ontem, 1);
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    WhileModal([&] {
        // The refusal is the one box scripted for this send. The window is closed in the same
        // scope, so a further question on closing would meet no answer.
        ui::testing::ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("A Data Movimento ") + QDate::currentDate().toString("dd/MM/yyyy") +
                       QStringLiteral(" maior que a Data do Faturamento ") + ontem);
        janela->btnEnvia->Click();
        janela->Close();
    });
    g->gerenciarRomaneio();
}

// ---------------------------------------------------------------- server path

class JanelaServidorTest : public JanelasEdocTest {
protected:
    void SetUp() override
    {
        // The base setup runs first because it sets 'N' for every company. Called after the update
        // below, it would take company 1 off the manager server again.
        JanelasEdocTest::SetUp();
        const QString cnpj =
            db.SelectRow(QStringLiteral("SELECT VORNA.SO_NUMERO(CGC) FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"),
                         {})[0]
                .toString();
        // The fake is built with the company's own CNPJ, digits only, and with the group, user and
        // password that are then written to the settings. The two sides must agree, and the host
        // and port are known only once the fake exists, so it comes before the update.
        fake = std::make_unique<test::ManagerServidorFake>(cnpj, "SERRA AZUL", "integra", "s3nh@");
        Exec(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'M', EDOC_HOST = :H, EDOC_PORTA = :P, "
                            "EDOC_GRUPO = 'SERRA AZUL', EDOC_USUARIO = 'integra', EDOC_SENHA = 's3nh@', "
                            "EDOC_DELIMITADOR = '|', EDOC_MOTIVOS_CONTINGENCIA = 'Queda da SEFAZ;Sem internet' "
                            "WHERE CODIGO_EMPRESA = 1"),
             {{"H", fake->Host()}, {"P", fake->Porta()}});
        Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 1"));
        // Note 740001, still in typing, gives the tests of this fixture something to open the
        // window on.
        Nota(740001, "D");
    }

    int Pedidos(const QString& parte) const
    {
        // Counts the lines of the fake's log that contain the text, so a part of the path is
        // enough. The leading slash matters: "/nfe/status" does not match "/nfse/status".
        int n = 0;
        for (const QByteArray& linha : fake->Diario())
            n += QString::fromUtf8(linha).contains(parte) ? 1 : 0;
        return n;
    }

    // It is held by pointer so that a test can stop the server halfway with reset() while the
    // company's settings still name its host and port.
    std::unique_ptr<test::ManagerServidorFake> fake;
};

TEST_F(JanelaServidorTest, StatusModesAndTheirFailures)
{
    // The mode is set at the server before the window exists. The window must take it over when it
    // is shown, without the clerk asking for the status: index 2 of the list, with the reason's
    // box visible because this is a contingency mode.
    fake->DefineModo("nfe", "SVCRS");
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        EXPECT_EQ(janela->comboModo->ItemIndex(), 2) << "getconfig at show";
        EXPECT_TRUE(janela->GroupBoxMotivoContingencia->Visible());
        // The reasons come from the setting 'Queda da SEFAZ;Sem internet', cut at the semicolon
        // into two entries.
        EXPECT_EQ(janela->ComboBoxMotivoContingencia->Items(), (QStringList{"Queda da SEFAZ", "Sem internet"}));
        janela->AtualizaStatus();
        EXPECT_EQ(janela->comboModo->ItemIndex(), 2);
        EXPECT_EQ(janela->comboModo->Text(), "SVC-AN") << "company 1's state uses the national service";
        EXPECT_EQ(janela->lblSefaz->Caption(), "107 - Serviço em Operação");
        EXPECT_FALSE(janela->btnAtualizaStatus->Enabled()) << "three minutes until the next query";
        EXPECT_TRUE(janela->TimerAtualizaStatus->Enabled());
        Screenshot(janela, "edoc_servidor_status");

        // An expired certificate: the panel, the button stays disabled.
        janela->btnAtualizaStatus->SetEnabled(true);
        fake->InjetaResposta("/ManagerAPIWeb/nfe/status",
                             "EXCEPTION|ECertificado|Certificado vencido em 01/12/2026 10:00:00, renove-o ja");
        janela->AtualizaStatus();
        EXPECT_TRUE(janela->pnlStatusComunicacaoManager->Visible());
        // The 43 characters from the server's words on.
        EXPECT_EQ(janela->MemoMensagemFalhaComunicacao->Text().trimmed().toStdString(),
                  "Atenção! Certificado vencido em 01/12/2026 10:00:00,");
        EXPECT_FALSE(janela->btnAtualizaStatus->Enabled());
        Screenshot(janela, "edoc_servidor_certificado_vencido");
        janela->Close();
    });
    g->gerenciarNFe(740001);
}

TEST_F(JanelaServidorTest, TheTripAndManifestTabsAskTheirKindsStatus)
{
    RomaneioComEntregas(4646);
    fake->DefineModo("cte", "SVCSP");
    fake->DefineModo("mdfe", "CONTINGENCIA");
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        // These two choices are made before leaving the NF-e tab. They must survive the visits to
        // the other two tabs, where the same list and box show other kinds' values, and be back
        // when the load list is active again.
        janela->comboModo->SetItemIndex(2);  // the user's NF-e mode and reason
        janela->ComboBoxMotivoContingencia->SetText(QStringLiteral("Sem internet"));
        janela->PageControl1->SetActivePage(janela->TabSheetViagem);
        // Opening this tab asks for the status by itself, unlike the NF-e tab, which waits for the
        // button: its count is still zero at the end of the test.
        EXPECT_EQ(Pedidos("/cte/status"), 1);
        EXPECT_EQ(janela->comboModo->Items(), (QStringList{"Normal", "FS-DA", "SVC-RS", "SVC-SP"}));
        EXPECT_EQ(janela->comboModo->ItemIndex(), 3) << "the server's CT-e mode";
        EXPECT_TRUE(janela->GroupBoxMotivoContingencia->Visible());
        EXPECT_EQ(janela->lblSefaz->Caption(), "107 - Serviço em Operação");
        EXPECT_TRUE(janela->TimerAtualizaStatus->Enabled());
        EsperaFila(janela->LblDanfeDacte, {janela->btnImprime, janela->btnPreview});  // the server's Imprime first
        Screenshot(janela, "edoc_servidor_viagem");

        // The timer's handler is called directly in place of waiting three minutes. This ends the
        // wait started by the CT-e query, so the manifest tab can ask for its own status.
        janela->TimerAtualizaStatus->OnTimer();  // three minutes later
        janela->PageControl1->SetActivePage(janela->TabSheetMDFe);
        EXPECT_EQ(Pedidos("/mdfe/status"), 1);
        // The server's CONTINGENCIA is index 1 of the manifest's list, which has its own modes.
        // The same index would mean FS-DA on the NF-e and CT-e lists, so an index must not be
        // carried from one tab to another.
        EXPECT_EQ(janela->comboModo->ItemIndex(), 1);
        EXPECT_EQ(janela->comboModo->Text(), "Contingência");
        EXPECT_FALSE(janela->btnPreview->Visible());
        EsperaFila(janela->LblDanfeDacte, {janela->btnImprime});
        EsperaFila(janela->Label17, {janela->btnReenvia, janela->btnExporta});
        EsperaGruposEmOrdem({{janela->btnEnvia, janela->btnCancela}, {janela->btnImprime, janela->btnImprime},
                             {janela->btnReenvia, janela->btnExporta}});
        Screenshot(janela, "edoc_servidor_mdfe");

        janela->PageControl1->SetActivePage(janela->TabSheetRomaneio);
        EXPECT_EQ(janela->comboModo->Items(), (QStringList{"Normal", "FS-DA", "SVC-AN", "EPEC"}));
        EXPECT_EQ(janela->comboModo->ItemIndex(), 2) << "the NF-e mode the user left with";
        EXPECT_EQ(janela->ComboBoxMotivoContingencia->Text(), "Sem internet");
        EXPECT_EQ(janela->LblDanfeDacte->Caption(), "DANFE");
        EXPECT_EQ(Pedidos("/nfe/status"), 0) << "the NF-e status waits for the button";
        janela->Close();
    });
    g->gerenciarRomaneio();
}

TEST_F(JanelaServidorTest, AStoppedManagerShowsTheFailurePanel)
{
    const QString host = fake->Host();
    // The server is stopped before the window is created, so the first request made while opening
    // already fails. The settings still name the host and port it had.
    fake.reset();
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    // The limits are shortened to 2 seconds for the connection and 3 for the whole request, so the
    // failure comes quickly.
    janela->DefineLimites({.conexaoMs = 2000, .totalMs = 3000});
    // The certificate cannot be read either: told, and the view opens.
    ui::testing::ScriptedDialogs certificado;
    // The script stands outside WhileModal because this box comes while the window is opening,
    // before the steps inside begin to run.
    certificado.Expect(QStringLiteral("Não foi possível localizar o certificado digital. Favor verifique o cadastro no "
                                      "Manager eDoc!"));
    WhileModal([&] {
        EXPECT_TRUE(janela->pnlStatusComunicacaoManager->Visible());
        EXPECT_TRUE(janela->MemoMensagemFalhaComunicacao->Text().contains(
            "Atenção! Falha de comunicação com o Manager eDoc! Verifique se ele está ativo. ["));
        // This flag marks that the manager could not be reached. It outlasts the opening: giving
        // the buttons back after a road, as done below, must not give back send, resolve and
        // cancel.
        EXPECT_TRUE(janela->operacoes_.semControle);
        EXPECT_FALSE(janela->btnEnvia->Enabled());
        Screenshot(janela, "edoc_servidor_falha");
        // A road that ends gives the buttons back, but not the operations
        // while the manager was out of reach.
        janela->habilitaBotoes(true, false);
        EXPECT_FALSE(janela->btnEnvia->Enabled());
        EXPECT_FALSE(janela->btnResolve->Enabled());
        EXPECT_FALSE(janela->btnCancela->Enabled());
        EXPECT_TRUE(janela->btnDocumentos->Enabled());
        // The tabs' remarks are extras too, and wait for a road like the rest.
        EXPECT_TRUE(janela->btnObservacoesRomaneio->Enabled());
        // The first argument switches the extras off and on. With false the remarks and documents
        // buttons are disabled, and the call with true below brings them back.
        janela->habilitaBotoes(false, false);
        for (ui::Button* extra : {janela->btnObservacoesRomaneio, janela->btnObservacoesCompraGado, janela->btnDocumentos})
            EXPECT_FALSE(extra->Enabled()) << extra->objectName().toStdString();
        janela->habilitaBotoes(true, true);
        EXPECT_TRUE(janela->btnObservacoesCompraGado->Enabled());
        // Clicked all the same (the keyboard reaches a handler too): refused.
        for (const auto& [botao, texto] : std::vector<std::pair<ui::Button*, QString>>{
                 {janela->btnCancela, QStringLiteral("Atenção! \"Não poder ser efetuado o Cancelamento do Documento "
                                                     "Fiscal\"! Processo sem Controle.")},
                 {janela->btnEnvia, QStringLiteral("Atenção! \"Não poder ser efetuado o Envio do Documento Fiscal\"! "
                                                   "Processo sem Controle.")},
                 {janela->btnResolve, QStringLiteral("Atenção! \"Não poder ser efetuado o Evento de Resolver\"! "
                                                     "Processo sem Controle.")}}) {
            ui::testing::ScriptedDialogs dialogs;
            dialogs.Expect(texto);
            // The handler is called directly because a disabled button would ignore a click. The
            // refusal therefore has to be in the handler too, and not just in the state of the
            // button.
            botao->OnClick();
            dialogs.VerifyDone();
        }
        janela->Close();
    });
    g->gerenciarNFe(740001);
}

TEST_F(JanelaServidorTest, FsdaNotPermittedAndAModeChange)
{
    Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET PERMITE_CONTIGENCIA_FSDA = 0 WHERE CODIGO_EMPRESA = 1"));
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDoc*>(g.get());
    WhileModal([&] {
        // FS-DA is switched off in the commercial settings, so entry 1 is gray and cannot be
        // picked. The rest of the list stays as it is, so the indexes of the other modes do not
        // shift.
        EXPECT_EQ(janela->comboModo->ItemColor(1), QColor(Qt::gray));
        EXPECT_FALSE(janela->comboModo->ItemEnabled(1));
        const int antes = Pedidos("Modo=");
        {
            ui::testing::ScriptedDialogs dialogs;
            dialogs.Expect("O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais.");
            // Setting the index from code gets past the disabled entry, which brings MudaModo's
            // own check into play. It must refuse, go back to index 0 and send nothing, which the
            // count taken beforehand proves.
            janela->comboModo->SetItemIndex(1);
            janela->MudaModo();
        }
        EXPECT_EQ(janela->comboModo->ItemIndex(), 0);
        EXPECT_EQ(Pedidos("Modo="), antes) << "no request";
        {
            ui::testing::ScriptedDialogs dialogs;
            dialogs.Expect("Deseja realmente mudar o Modo de Transmissão?", ui::mrYes);
            dialogs.Expect("Modo de Emissão alterado com sucesso para Contingência SVC-AN\nInforme o Motivo da "
                           "Contingência.");
            // The change is sent to the server after the clerk's Yes, and the fake's own mode is
            // read to confirm it. The window is then on index 2, which is the mode the refused
            // change below has to return to.
            janela->comboModo->SetItemIndex(2);
            janela->MudaModo();
        }
        EXPECT_EQ(fake->Modo("nfe"), "SVCAN");
        EXPECT_TRUE(janela->GroupBoxMotivoContingencia->Visible());
        {
            // A refused change, then the server's mode again.
            fake->InjetaResposta("/ManagerAPIWeb/nfe/modo", "EXCEPTION|EModo|Modo não permitido");
            ui::testing::ScriptedDialogs dialogs;
            dialogs.Expect("Deseja realmente mudar o Modo de Transmissão?", ui::mrYes);
            dialogs.Expect("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!");
            // Normal is asked for and refused by the server. The window does not rely on what it
            // showed before: it asks for the status and takes the mode from the answer, which is
            // still SVCAN, index 2.
            janela->comboModo->SetItemIndex(0);
            janela->MudaModo();
        }
        EXPECT_GE(Pedidos("/nfe/status"), 1) << "the status query after the refusal";
        EXPECT_EQ(janela->comboModo->ItemIndex(), 2);
        janela->Close();
    });
    g->gerenciarNFe(740001);
}

TEST_F(JanelaServidorTest, EpecControlAlertAndInterval)
{
    Exec(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = 1, CONTROLE_EPEC_INTERVALO = 15 "
                        "WHERE CODIGO_EMPRESA = 1"));
    const QString chave = QStringLiteral("42261211222333000181550010000000011000000010");
    // Three notes have emission form 4 and situation P. Note 740005 is pending too but has form 1,
    // and 740001 is in typing with form 1, so the alert must count 3 and not 4 or 5.
    Nota(740002, "P", 4, 0, chave);
    Nota(740003, "P", 4, 0, chave);
    Nota(740004, "P", 4, 0, chave);
    Nota(740005, "P", 1, 0, chave);
    {
        // The braces end the first window's life before the settings are changed, so the second
        // one reads the new values from the start.
        const auto g = Gerenciador();
        auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
        WhileModal([&] {
            // The setting is in minutes and the timer in milliseconds: 15 x 60 x 1000 = 900000.
            EXPECT_EQ(janela->TimerStandBy->Interval(), 900000);
            EXPECT_TRUE(janela->TimerStandBy->Enabled());
            EXPECT_TRUE(janela->pnlAlerta->Visible());
            EXPECT_EQ(janela->lblTextoDocumentosPendentes->Caption(),
                      "Documentos em Contingência não Autorizados: 3 (Transmitir)");
            Screenshot(janela, "edoc_alerta_epec");
            // With a contingency mode chosen the pending notes cannot be transmitted: the button
            // must give the warning and stop there.
            janela->comboModo->SetItemIndex(2);
            ui::testing::ScriptedDialogs dialogs;
            dialogs.Expect("A forma de emissão deve estar no Modo Normal para realizar as transmissões. Por Favor "
                           "Verifique");
            janela->btnContingencia->Click();
            janela->Close();
        });
        g->gerenciarNFe(740001);
    }
    // An interval of zero leaves the timer without a period, so it must stay off and the clerk be
    // warned. FS-DA is switched off along with it as a marker: that setting being honoured shows
    // that the opening continued past the warning.
    Exec(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET CONTROLE_EPEC_INTERVALO = 0 WHERE CODIGO_EMPRESA = 1"));
    Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET PERMITE_CONTIGENCIA_FSDA = 0 WHERE CODIGO_EMPRESA = 1"));
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    // The warning comes while the window is opening, so it has to be scripted before gerenciarNFe
    // and outside the steps. The second part of the test goes on with the same script and adds
    // nothing to it.
    ui::testing::ScriptedDialogs dialogs;
    dialogs.Expect("Intervalo para o Controle de Contingência EPEC não configurado nos Parametros da NFe. Por favor "
                   "Verique!");
    WhileModal([&] {
        EXPECT_FALSE(janela->TimerStandBy->Enabled());
        EXPECT_FALSE(janela->configuracao_.permiteContingenciaFSDA) << "the show went on after the warning";
        EXPECT_FALSE(janela->comboModo->ItemEnabled(1));
        // Without the EPEC list's road the alert button says so.
        janela->comboModo->SetItemIndex(0);
        janela->btnContingencia->Click();
        EXPECT_TRUE(janela->Log().Texts().last().startsWith("Função não disponível: "));
        janela->Close();
    });
    g->gerenciarNFe(740001);
}

TEST_F(JanelaServidorTest, TheNfseTabSendsOneLotThroughTheKernelsRoads)
{
    // Key 79 is the one passed to gerenciarNFSe at the end. The number of the key is free as long
    // as the two agree, and the ids in it say which service notes are listed.
    core::LimpaClausulaIn(79);
    core::InsereClausulaIn(79, 52001.0);
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    WhileModal([&] {
        ui::testing::ScriptedDialogs dialogs;  // a question of the road fails the test
        // The city's service has no status to ask: production, its one mode.
        janela->btnAtualizaStatus->Click();
        EXPECT_EQ(janela->lblAmbiente->Caption(), "Produção");
        EXPECT_EQ(janela->lblSefaz->Caption(), "-");
        EXPECT_EQ(janela->lblScan->Caption(), "-");
        EXPECT_EQ(janela->comboModo->ItemIndex(), 0);
        EXPECT_FALSE(janela->comboModo->Enabled());
        EXPECT_FALSE(janela->GroupBoxMotivoContingencia->Visible());
        EXPECT_FALSE(janela->TimerAtualizaStatus->Enabled());
        EXPECT_FALSE(janela->btnAtualizaStatus->Enabled());
        EXPECT_EQ(Pedidos("/nfse/status"), 0);
        janela->btnEnvia->Click();
        // One header and one RPS mean that the note went out in a single lot. The log is printed
        // when this fails, because that is where the road writes its reason.
        EXPECT_EQ(fake->CabecalhosLote().size(), 1) << janela->Log().Texts().join('\n').toStdString();
        EXPECT_EQ(fake->RpsRecebidos().size(), 1);
        EXPECT_TRUE(janela->Log().Texts().contains("NFS-e: 1235 : Autorizada"))
            << janela->Log().Texts().join('\n').toStdString();
        // The situation is read from the window's own list, so the result must have been stored
        // and the list opened again while the window was still up.
        EXPECT_EQ(janela->Q_NFSe->FieldByName(u"SITUACAO").AsString(), "A") << "the list read again";
        Screenshot(janela, "edoc_nfse");
        janela->Close();
    });
    g->gerenciarNFSe(79);
}

// ---------------------------------------------------------------- NFS-e tab

class RoadsNFSeGravadas final : public IRoadsNFSeJanela {
public:
    void Envia(const std::vector<double>& ids, double, const QString&, ui::RoadLog& log) override
    {
        // The ids are recorded before the callback runs, so a second send started from inside the
        // callback would show up as a second lot.
        lotes.push_back(ids);
        log.Write(QStringLiteral("Lote enviado"), ui::LogColor::Green);
        // Calling an empty std::function throws, so the callback is optional. When set, it runs
        // while the window still considers the send in progress, which is the moment the test
        // needs.
        if (durante)
            durante();
    }
    void Resolve(const std::vector<double>& ids, double, ui::RoadLog&) override { resolvidas.push_back(ids); }
    std::vector<std::vector<double>> lotes, resolvidas;
    std::function<void()> durante;
};

TEST_F(JanelasEdocTest, NfseTabSendsOneLotAndHoldsTheEpecTick)
{
    Exec(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = 1, CONTROLE_EPEC_INTERVALO = 1 "
                        "WHERE CODIGO_EMPRESA = 1"));
    // Three notes in typing and one authorised go into the same key. The authorised one comes
    // unticked, so the lot must hold three ids although four notes are listed.
    for (int id : {730001, 730002, 730003})
        Nota(id, "D");
    Nota(730004, "A");
    core::LimpaClausulaIn(77);
    for (double id : {730001.0, 730002.0, 730003.0, 730004.0})
        core::InsereClausulaIn(77, id);
    // The test keeps its own share of the recorder: the lots are read after Unregister has taken
    // it out of the registry.
    auto roads = std::make_shared<RoadsNFSeGravadas>();
    core::Road<IRoadsNFSeJanela>::Register(roads);
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    int contagens = 0;
    WhileModal([&] {
        EXPECT_EQ(janela->comboModo->Items(), QStringList{"Normal"});
        // The timer's handler is replaced by one that counts, but it still goes through the
        // window's own busy guard under the name "epec". What is tested is the guard, without
        // waiting for a real minute to pass.
        janela->TimerStandBy->OnTimer = [&] {
            janela->Ocupado().ExecutaOuAdia("epec", [&] { ++contagens; });
        };
        roads->durante = [&] {
            // Two ticks in the middle of the send are both put off. As they carry the same name
            // they are merged, so two ticks give one count after the send.
            janela->TimerStandBy->OnTimer();
            janela->TimerStandBy->OnTimer();
            EXPECT_EQ(contagens, 0) << "no count in the middle of the send";
            // This click happens inside the first one's handler. The window must refuse it,
            // otherwise the same three notes would go out in a second lot.
            janela->btnEnvia->Click();  // a second click while the send runs
        };
        janela->btnEnvia->Click();
        EXPECT_EQ(contagens, 1) << "the held ticks count once, after the send";
        janela->Close();
    });
    g->gerenciarNFSe(77);
    // The registration is not tied to the window or to the fixture, so it is taken out here;
    // otherwise a later test in the same process could find this recorder.
    core::Road<IRoadsNFSeJanela>::Unregister();
    ASSERT_EQ(roads->lotes.size(), 1u) << "one lot, the second click refused";
    EXPECT_EQ(roads->lotes[0], (std::vector<double>{730001, 730002, 730003}));
}

TEST_F(JanelasEdocTest, WithoutTheKernelsNfseRoadsTheTabSaysSo)
{
    Nota(720001, "D");
    core::LimpaClausulaIn(78);
    core::InsereClausulaIn(78, 720001.0);
    // The road is removed before the window opens, whatever was registered until then, so the send
    // has nothing to call and must report that in the log and hand the buttons back.
    core::Road<IRoadsNFSeJanela>::Unregister();
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    WhileModal([&] {
        janela->btnEnvia->Click();
        EXPECT_TRUE(janela->Log().Texts().last().startsWith("Função não disponível: "));
        EXPECT_TRUE(janela->btnResolve->Enabled()) << "the buttons come back after the failure";
        janela->Close();
    });
    g->gerenciarNFSe(78);
}

TEST_F(JanelasEdocTest, Country5860ShowsABoxPerNonEmptyLine)
{
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET CODIGO_PAIS_EMPRESA = 5860"));
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    ui::testing::ScriptedDialogs dialogs;
    dialogs.Expect("Ocorreu um erro ao tentar executar o processo solicitado. Segue abaixo o erro retornado.\nRejeição");
    // exibirLog is called directly on a window that is never opened. The line with text brings up
    // one box holding the introduction and the line; the empty line after it must bring none, so
    // the count stays at one.
    janela->exibirLog(QStringLiteral("Rejeição"), ui::LogColor::Red);
    janela->exibirLog(QString());
    EXPECT_EQ(dialogs.Seen().size(), 1u);
}

TEST_F(JanelasEdocTest, TheAuditLineKeepsItsTextsAsGiven)
{
    // The text holds a quote, a bracket and the words of a statement. It has to come back from the
    // table character for character, which means that it must be bound as a value and not joined
    // into the SQL.
    const QString obs = QStringLiteral("MDF-e 12'); DELETE FROM VORNA.LOG_VORNA; --");
    RegistraLogRetorno(QStringLiteral("F_eDoc"), QStringLiteral("Encerrar"), obs);
    const std::vector<QVariant> linha = db.SelectRow(
        QStringLiteral("SELECT FORM, ACTION, OBSERVACAO FROM VORNA.LOG_VORNA WHERE ACTION = 'Encerrar'"), {});
    ASSERT_EQ(linha.size(), 3u);
    EXPECT_EQ(linha[0].toString(), "F_eDoc");
    EXPECT_EQ(linha[2].toString(), obs);
}

TEST_F(JanelasEdocTest, ThePrintingPreferenceIsStoredAtCloseAndComesBack)
{
    Nota(700001, "A");
    // The setting splits at the semicolons into " Expedicao ", a blank, "Faturamento" and an empty
    // end. Names are trimmed and blank pieces dropped, so two printers remain.
    Exec(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET IMPRESSORAS_EDOC = ' Expedicao ; ;Faturamento;' "
                        "WHERE CODIGO_EMPRESA = 1"));
    {
        const auto g = Gerenciador();
        auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
        WhileModal([&] {
            EXPECT_FALSE(janela->CheckUtilizaImpressaoEdoc->Checked()) << "no preference yet";
            EXPECT_FALSE(janela->ComboBoxImpressoras->Visible());
            janela->CheckUtilizaImpressaoEdoc->SetChecked(true);
            EXPECT_EQ(janela->ComboBoxImpressoras->Items(), (QStringList{"Expedicao", "Faturamento"}));
            EXPECT_EQ(janela->ComboBoxImpressoras->ItemIndex(), 0);
            janela->ComboBoxImpressoras->SetItemIndex(1);
            // The preference is written when the window closes. The braces around this part then
            // destroy the window, so what the second one shows can have come only from the
            // database.
            janela->Close();
        });
        g->gerenciarNFe(700001);
    }
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    WhileModal([&] {
        EXPECT_TRUE(janela->CheckUtilizaImpressaoEdoc->Checked());
        // The component path keeps the preference but prints on the
        // station's printers: the manager's list stays out of sight.
        EXPECT_FALSE(janela->ComboBoxImpressoras->Visible());
        EXPECT_TRUE(janela->cmbImpressoras->Visible());
        EXPECT_EQ(janela->ComboBoxImpressoras->Text(), "Faturamento");
        // Unticking at the second close has to clear the printer as well as the flag: a name left
        // in the row would come back the next time the preference is ticked.
        janela->CheckUtilizaImpressaoEdoc->SetChecked(false);
        janela->Close();
    });
    g->gerenciarNFe(700001);
    // The table is read without a filter. Two closes by the same user must give a count of 1, so
    // the second one updates the row instead of adding another; MAX is there to read its values
    // beside the count.
    const std::vector<QVariant> linha = db.SelectRow(
        QStringLiteral("SELECT COUNT(*), MAX(UTILIZA_IMPRESSAO_EDOC), MAX(IMPRESSORA) FROM VORNA.USUARIO_PREFERENCIAS"),
        {});
    EXPECT_EQ(linha[0].toInt(), 1) << "one row per user";
    EXPECT_EQ(linha[1].toInt(), 0);
    EXPECT_TRUE(linha[2].toString().isEmpty());
}

TEST_F(JanelasEdocTest, APurchaseOrderOnAClosedSigsifDayRefusesCancelling)
{
    Nota(700301, "A");
    Exec(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = 700301, ORIGEM = 'FE' "
                        "WHERE ID_NOTA_FISCAL = 700301"));
    // The exit note the settlement gave animals back on is listed after it.
    Nota(700302, "A");
    // Note 700302 belongs to an exit note, which the settlement below names as the return of
    // animals. That makes it a row of type "S" in the order's list, after the entry note's "E".
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                        "ID_NOTA_FISCAL) VALUES (700302, 1, 700302, 700302)"));
    for (const char* sql :
         {"INSERT INTO VORNA_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO, SEQ_NOTA_SAIDA_DEVOLUCAO) "
          "VALUES (700301, 700301, 700302)",
          "INSERT INTO VORNA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA) VALUES (700301, 700301)",
          "INSERT INTO VORNA_PEC.LOTE_ABATE (ID_LOTE_ABATE, DATA) VALUES (700301, TRUNC(SYSDATE) - 4)",
          "INSERT INTO VORNA_PEC.ACERTO_LOTE (ID_ACERTO, ID_LOTE_ABATE) VALUES (700301, 700301)",
          "INSERT INTO VORNA_PCP.SIGSIF_APURACAO_ABATE (ID_SIGSIF_APURACAO_ABATE, DATA_ABATE, FECHAMENTO_DATA, "
          "SITUACAO) VALUES (700301, TRUNC(SYSDATE) - 4, TRUNC(SYSDATE) - 2, 'F')",
          "INSERT INTO VORNA_PCP.SIGSIF_APURACAO_ABATE_LOTE (ID_SIGSIF_APURACAO_ABATE, ID_LOTE_ABATE) "
          "VALUES (700301, 700301)"})
        Exec(QString::fromLatin1(sql));
    // The rows just written form a chain: order 700301 has a settlement, the settlement a
    // slaughter lot of four days ago, and the lot belongs to a SIGSIF day closed with 'F' two days
    // ago. If one link is missing, the closed day is not found and cancelling is not refused.
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    WhileModal([&] {
        EXPECT_TRUE(janela->TabSheetOrdemCompra->TabVisible());
        EXPECT_EQ(Coluna(*janela->Q_OrdemCompra, u"TIPO"), (QStringList{"E", "S"}));
        EXPECT_EQ(Coluna(*janela->Q_OrdemCompra, u"ID_NOTA_FISCAL"), (QStringList{"700301", "700302"}));
        EXPECT_TRUE(janela->V_ValidaSigSifApuracaoFechamentoAbate);
        EXPECT_FALSE(janela->V_ExistGuiaRecolhimento);
        janela->b_SelecionarTodos->Click();  // an authorised note comes unticked
        // The check is called as a plain function with the ticked notes, the emission form and the
        // two flags the window found. This gives the refusals as texts, without scripting the
        // boxes of the cancel button.
        const CancelamentoNFe c = VerificaSelecaoCancelamento(
            *janela->selecionarNFe(), janela->formaEmissaoAtual(),
            {janela->V_ValidaSigSifApuracaoFechamentoAbate, janela->V_ExistGuiaRecolhimento});
        EXPECT_TRUE(c.recusas.join("").contains("Data de Abate está fechada")) << c.recusas.join("").toStdString();
        Screenshot(janela, "edoc_ordem_compra");
        janela->Close();
    });
    g->gerenciarOrdemCompra(700301);
    // The flag belongs to the order being shown and is reset when the operation ends. The window
    // object still exists here because g holds it, so it can be read after closing.
    EXPECT_FALSE(janela->V_ValidaSigSifApuracaoFechamentoAbate) << "only while the window shows";
}

// ---------------------------------------------------------------- component path

TEST_F(JanelasEdocTest, ComponentStatusThroughSefazWithItsTimeLimit)
{
    test::SefazFake sefaz;
    sefaz.UseForThisProcess();
    test::UsaCertificadoDeTeste(db);
    // The time limit for a whole request is lowered to 1.5 seconds before the window is created,
    // so the silent answers further down end quickly.
    const ne::testing::ScopedEnv limite("NE_SEFAZ_TIMEOUT_TOTAL_MS", "1500");
    Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 1"));
    Nota(710001, "D");
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        // Opening on the note asked the normal service: running.
        EXPECT_EQ(janela->comboModo->Items(), (QStringList{"Normal", "FS-DA", "SVC-AN", "EPEC"}));
        EXPECT_EQ(janela->lblSefaz->Caption(), "Serviço em operação");
        EXPECT_EQ(janela->lblScan->Caption(), "Status do serviço não consultado - SEFAZ em Operação");
        // The environment the notes go out in (the company's tpAmb 2), though
        // the status answer names production.
        EXPECT_EQ(janela->lblAmbiente->Caption(), "Homologação");
        // The normal service answered that it is running, so the contingency service is left
        // alone. It is asked after the state reports a stop, which the next query brings about.
        EXPECT_EQ(sefaz.RequestsOf("NFeStatusServicoSVCAN").size(), 0);

        // Stopped at the state: the contingency service is asked too.
        sefaz.Then("NFeStatusServico",
                   {.body = test::SefazFake::StatusServico("108", "Servico Paralisado Momentaneamente")});
        janela->AtualizaStatus();
        EXPECT_EQ(janela->lblSefaz->Caption(), "Servico Paralisado Momentaneamente");
        EXPECT_EQ(janela->lblScan->Caption(), "Serviço em operação");
        EXPECT_EQ(sefaz.RequestsOf("NFeStatusServicoSVCAN").size(), 1);
        EXPECT_FALSE(janela->btnAtualizaStatus->Enabled());

        // No answer within the limit.
        janela->btnAtualizaStatus->SetEnabled(true);
        sefaz.Then("NFeStatusServico", {.silent = true});
        sefaz.Then("NFeStatusServicoSVCAN", {.silent = true});
        // Both services stay silent, so the query may use the limit twice: 2 x 1500 ms = 3
        // seconds. Ten seconds leave room for a slow machine and still catch a limit that is not
        // applied.
        QElapsedTimer relogio;
        relogio.start();
        janela->AtualizaStatus();
        EXPECT_LT(relogio.elapsed(), 10000);
        EXPECT_EQ(janela->lblSefaz->Caption(), "Não foi possível verificar o status do serviço");
        EXPECT_EQ(janela->lblScan->Caption(), "Não foi possível verificar o status do serviço");
        Screenshot(janela, "edoc_componentes_status");
        {
            ui::testing::ScriptedDialogs dialogs;
            dialogs.Expect("Deseja realmente mudar o Modo de Transmissão?", ui::mrYes);
            // The components keep the mode while the window is open, and say so.
            dialogs.Expect("Modo de Emissão alterado com sucesso para Contingência SVC-AN\nInforme o Motivo da "
                           "Contingência.\nO modo vale enquanto esta janela estiver aberta");
            // The index is looked up by the mode's text, because the lists differ between kinds
            // and windows. The mode chosen is then read back as emission form 6.
            janela->comboModo->SetItemIndex(int(janela->comboModo->Items().indexOf(QStringLiteral("SVC-AN"))));
            janela->MudaModo();
        }
        EXPECT_EQ(janela->formaEmissaoAtual(), 6);
        EXPECT_TRUE(janela->GroupBoxMotivoContingencia->Visible());
        janela->Close();
    });
    g->gerenciarNFe(710001);
    // The first request is the one made on opening. Its body must carry the state's code 42 and
    // the service name, so the query was built from the company's data.
    const QList<test::SefazRequest> pedidos = sefaz.RequestsOf("NFeStatusServico");
    ASSERT_FALSE(pedidos.isEmpty());
    EXPECT_TRUE(pedidos.first().body.contains("<cUF>42</cUF><xServ>STATUS</xServ>"));
}

TEST_F(JanelasEdocTest, ComponentStatusAsksNothingOffTheAuthoriserOrPastTheCertificate)
{
    test::SefazFake sefaz;
    sefaz.UseForThisProcess();
    test::UsaCertificadoDeTeste(db);
    Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 1"));
    Nota(710001, "D");
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        // Opening the window has already asked once or more, so the counts that follow are
        // compared with this number and not with zero.
        const qsizetype aoAbrir = sefaz.RequestsOf("NFeStatusServico").size();
        // FS-DA and EPEC issue without the authoriser.
        for (const char* modo : {"FS-DA", "EPEC"}) {
            janela->comboModo->SetItemIndex(int(janela->comboModo->Items().indexOf(QString::fromLatin1(modo))));
            janela->btnAtualizaStatus->SetEnabled(true);
            janela->AtualizaStatus();
            EXPECT_EQ(sefaz.RequestsOf("NFeStatusServico").size(), aoAbrir) << modo;
            // With no request made there is no answer to wait for, so the button must stay
            // available and the timer off.
            EXPECT_TRUE(janela->btnAtualizaStatus->Enabled()) << modo << ": nothing was asked";
            EXPECT_FALSE(janela->TimerAtualizaStatus->Enabled()) << modo;
        }
        janela->comboModo->SetItemIndex(0);

        // The database server's date two days past the certificate's expiry.
        const QDateTime vencimento =
            net::ClientCertificate::ExpiryDate(test::TestPki::Get().clientPfx, test::TestPki::Get().password);
        // The offset is set in a registry that outlives this test, so it is tied to an object: the
        // destructor puts it back to zero however the steps end. The shift is the distance from
        // now to two days after the certificate's expiry.
        struct Relogio {
            explicit Relogio(qint64 adiante) { ne::server::StandInRegistry().SetClockOffsetMs(adiante); }
            ~Relogio() { ne::server::StandInRegistry().SetClockOffsetMs(0); }
        } relogio(QDateTime::currentDateTimeUtc().msecsTo(vencimento.addDays(2)));
        janela->btnAtualizaStatus->SetEnabled(true);
        janela->AtualizaStatus();
        // One request does go out with the clock moved on. After it the button stays disabled
        // without a timer, because waiting three minutes does not renew a certificate.
        EXPECT_EQ(sefaz.RequestsOf("NFeStatusServico").size(), aoAbrir + 1);
        EXPECT_FALSE(janela->btnAtualizaStatus->Enabled());
        EXPECT_FALSE(janela->TimerAtualizaStatus->Enabled()) << "nothing will free the button";
        EXPECT_TRUE(janela->RichProgresso->Text().contains("Consultando Status do Serviço..."))
            << "the log keeps its line";
        janela->Close();
    });
    g->gerenciarNFe(710001);
}


// Company 1 on the fiscal components with none of its e-document parameters
// (certificate) filled: the clerk's status query and mode change must say
// so at once instead of leaving the window waiting or claiming success.
class JanelaSemParametrosTest : public JanelasEdocTest {
protected:
    void SetUp() override
    {
        // The use of NF-e is switched on but, unlike in the component tests above, no certificate
        // is installed with UsaCertificadoDeTeste. That gap is the condition these tests examine.
        JanelasEdocTest::SetUp();
        Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 1"));
        Nota(740001, "D");
    }
};

TEST_F(JanelaSemParametrosTest, AtualizaEndsAtOnceSayingWhatIsMissing)
{
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        // The button must already be available after opening: the attempt made then also found
        // nothing configured and may not leave a wait behind.
        ASSERT_TRUE(janela->btnAtualizaStatus->Enabled());
        ui::testing::ClickButton(janela, "btnAtualizaStatus");
        // qWaitFor keeps the events running, so a release that comes through the event loop is
        // seen as well. The 15 seconds are an upper limit, not a delay.
        EXPECT_TRUE(QTest::qWaitFor([&] { return janela->btnAtualizaStatus->Enabled(); }, 15000))
            << "Atualiza still waiting after 15 s";
        EXPECT_FALSE(janela->TimerAtualizaStatus->Enabled()) << "nothing was read: no three-minute wait";
        const QString progresso = janela->RichProgresso->Text();
        EXPECT_FALSE(progresso.contains("Consultando Status do Serviço")) << progresso.toStdString();
        // The ending is left out on purpose, so that the message may speak of one missing
        // parameter or of several.
        EXPECT_TRUE(progresso.contains("não configurad")) << progresso.toStdString();
        Screenshot(janela, "edoc_sem_parametros");
        janela->Close();
    });
    g->gerenciarNFe(740001);
}

TEST_F(JanelaSemParametrosTest, EscOnAnOpenListOnlyClosesTheList)
{
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        // The contingency reason and the printers are shown as in
        // contingency with the manager's printing ticked.
        janela->GroupBoxMotivoContingencia->SetVisible(true);
        janela->ComboBoxMotivoContingencia->SetItems({"Falha de comunicação com a SEFAZ", "Queda de energia"});
        janela->ComboBoxImpressoras->SetVisible(true);
        janela->ComboBoxImpressoras->SetItems({"Padrão", "Expedição"});
        for (ui::ComboBox* combo : {janela->comboModo, janela->ComboBoxMotivoContingencia, janela->ComboBoxImpressoras}) {
            SCOPED_TRACE(combo->objectName().toStdString());
            ui::testing::ScriptedDialogs dialogs;  // no question may come
            // The text is kept to show that Esc leaves the choice as it was, besides closing the
            // list.
            const QString antes = combo->Text();
            FocusControl(combo);
            QApplication::processEvents();
            // Alt+Down is the usual key for opening a combo box's list. The Esc goes to the list's
            // view, which is where the keyboard is while the list is open.
            QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);  // opens the list
            QAbstractItemView* lista = combo->view();
            ASSERT_TRUE(lista->isVisible());
            QTest::keyClick(lista, Qt::Key_Escape);
            // The list may disappear a little later, so its hiding is waited for. The window is
            // checked after that, when a key passed on to it by mistake would have had its effect.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !lista->isVisible(); }, 5000));
            EXPECT_TRUE(janela->isVisible()) << "Esc on the list closed the window";
            EXPECT_EQ(combo->Text(), antes);
            EXPECT_TRUE(dialogs.Seen().empty());
        }
        janela->Close();
    });
    g->gerenciarNFe(740001);
}

// The service status lines are read whole, however long the answer.
TEST_F(JanelaSemParametrosTest, TheStatusLinesAreNotCut)
{
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        const QString longo = QStringLiteral("Status do serviço não consultado - SEFAZ em Operação");
        for (ui::Label* status : {janela->lblSefaz, janela->lblScan}) {
            status->SetCaption(longo);
            // The caption is painted, the pending events are run and it is painted again, so the
            // measure below is taken with the font and width the label has settled on.
            status->repaint();
            QApplication::processEvents();
            status->repaint();
            EXPECT_LE(QFontMetrics(status->font()).horizontalAdvance(longo), status->width())
                << status->objectName().toStdString();
            // The tooltip carries the same text in full, so the answer can be read there too.
            EXPECT_EQ(status->toolTip(), longo);
        }
        // The longest caption of the second row stays clear of its value.
        janela->Label22->SetCaption(QStringLiteral("Situação SVC-AN"));
        QApplication::processEvents();
        const QFontMetrics medida(janela->Label22->font());
        // The end of the caption is worked out from its text and not from the label's width, since
        // a label may be wider than what it shows. At least 8 pixels must remain before the value.
        const int fimLegenda = janela->Label22->x() + medida.horizontalAdvance(janela->Label22->Caption());
        EXPECT_GE(janela->lblScan->x() - fimLegenda, 8)
            << fimLegenda << " " << janela->lblScan->x();
        Screenshot(janela, "edoc_status_inteiro");
        janela->Close();
    });
    g->gerenciarNFe(740001);
}

TEST_F(JanelaSemParametrosTest, AModeChangeWithoutParametersFailsAndKeepsTheMode)
{
    const auto g = Gerenciador();
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        // The index in force is remembered before the change. It is the value the list must return
        // to, whatever mode the window opened in.
        const int vigente = janela->comboModo->ItemIndex();
        ASSERT_GE(janela->comboModo->Items().indexOf("EPEC"), 0);
        ui::testing::ScriptedDialogs dialogs;
        dialogs.Expect("Deseja realmente mudar o Modo de Transmissão?", ui::mrYes);
        dialogs.Expect("Problemas ao alterar Modo!");
        // EPEC is chosen by its text, after the assertion above made sure that the list offers it;
        // the position is of no interest here.
        janela->comboModo->SetText("EPEC");
        janela->MudaModo();
        // The boxes seen and the log are both searched for a success text. A failure box alone
        // would not be enough if the window also claimed that the mode had changed.
        for (const ui::DialogRequest& visto : dialogs.Seen())
            EXPECT_FALSE(visto.text.contains("com sucesso")) << visto.text.toStdString();
        EXPECT_EQ(janela->comboModo->ItemIndex(), vigente) << "back to the mode in force";
        EXPECT_FALSE(janela->RichProgresso->Text().contains("com sucesso"));
        EXPECT_TRUE(janela->RichProgresso->Text().contains("não configurad"))
            << janela->RichProgresso->Text().toStdString();
        janela->Close();
    });
    g->gerenciarNFe(740001);
}

} // namespace
} // namespace ne::edoc::janelas
