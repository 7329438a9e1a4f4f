// A clerk of a company that prints its notes on pre-printed paper forms
// prints the load list's notes in typing from the manager's paper panel: the
// checks before the print, the number of the first blank form, each note on
// its category's layout on an 18 × 18 cm form, the notes marked printed as
// their job goes through, and the run stopping where a note cannot print.
#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/confirmacao_numero_nota.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "../janelas/empresa_no_servidor.h"
#include "apoio_impressao.h"
#include "edoc/impressao/layout_nota_fiscal.h"

#include "core/u_vorna_db.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/report/printing.h"
#include "platform/ui/controls.h"
#include "support/cups_privado.h"
#include "support/report_pdf.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QThread>

#include <optional>

#include <gtest/gtest.h>

namespace ne::edoc::janelas {
namespace {

using report::test::PdfPageCount;
using report::test::PdfPageText;
using ui::testing::ClickButton;
using ui::testing::ReplaceText;
using ui::testing::Screenshot;
using ui::testing::ScriptedDialogs;
using ui::testing::TypeInto;
using ui::testing::WhileModal;

constexpr double kRomaneioPapel = 9000800;

QString Situacao(data::Database& db, double id)
{
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
    return db.SelectRow(QStringLiteral("SELECT SITUACAO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"), p)[0]
        .toString();
}

// The form's layout: the note's number and category, and each item with
// the quantity printed so far.
const char* const kLayout = R"(<relatorio dados="RBpp_NotaFiscal">
  <pagina papel="A4" margens="8 8 8 8"/>
  <banda tipo="detalhe" altura="20" nova-pagina="1">
    <texto x="0" y="0" largura="40" altura="6" fonte="11" negrito="1">NOTA</texto>
    <campo x="40" y="0" largura="40" altura="6" fonte="11" campo="NUMERO_DOCUMENTO"/>
    <campo x="0" y="8" largura="120" altura="5" campo="DESC_CATEGORIA"/>
    <sub-relatorio dados="RBpp_ItemNota">
      <banda tipo="detalhe" altura="5">
        <campo x="0" y="0" largura="90" altura="5" campo="DESCRICAO"/>
        <campo x="90" y="0" largura="40" altura="5" campo="QUANTIDADE_ACUMULADA" formato="#,##0.00" alinhamento="direita"/>
      </banda>
    </sub-relatorio>
  </banda>
</relatorio>)";

// A paper company's load list with notes 8201 to 8203 in typing: the first
// two of a category with its layout, the third of one without.
void PreparaFormularios(data::Database& db)
{
    Executa(db, QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET UTILIZA_NFE = 0 WHERE CODIGO_EMPRESA = 1"));
    data::Params layout;
    layout.CreateParam(data::ftBlob, QStringLiteral("L")).SetValue(QByteArray(kLayout));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO, LAYOUT) "
                              "VALUES (9000801, 'FORMULARIO 18X18', :L)"),
               layout);
    Executa(db, QStringLiteral("INSERT INTO VORNA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                               "ID_LAYOUT_NOTA_FISCAL) VALUES (738001, 'VENDA EM FORMULARIO', 9000801)"));
    Executa(db, QStringLiteral("INSERT INTO VORNA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO) "
                               "VALUES (738002, 'BONIFICACAO')"));
    for (const auto& [id, categoria] : {std::pair{9000201.0, 738001.0}, {9000202.0, 738001.0}, {9000203.0, 738002.0}}) {
        Executa(db, QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1, CATEGORIA = :C "
                                   "WHERE ID_NOTA_FISCAL = :ID"),
                {{"C", categoria}, {"ID", id}});
        Executa(db, QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = :R WHERE ID_NOTA_FISCAL = :ID"),
                {{"R", kRomaneioPapel}, {"ID", id}});
    }
    Executa(db, QStringLiteral("INSERT INTO VORNA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, DESCRICAO, UNIDADE_MEDIDA, "
                               "QUANTIDADE, VALOR_UNITARIO) VALUES (9000811, 9000201, 'CONTRAFILE', 'KG', 12.5, 42)"));
    Executa(db, QStringLiteral("INSERT INTO VORNA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, DESCRICAO, UNIDADE_MEDIDA, "
                               "QUANTIDADE, VALOR_UNITARIO) VALUES (9000812, 9000201, 'PATINHO', 'KG', 7.25, 38)"));
}

// The load list's manager of the component road, `passos` run while it shows.
void NoGerenciador(const std::function<void(TF_eDocBase&)>& passos)
{
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, kRomaneioPapel);
    const auto g = CriaGerenciadorEdoc(0, 1);
    g->fncSetIdentificador(IdentificadorNotaEntrada());
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        passos(*janela);
        janela->Close();
    });
    g->gerenciarRomaneio();
}

// The confirmation dialog that Imprime opens, answered with `numero`; an
// empty number cancels it.
void ConfirmaNumero(const QString& numero)
{
    ui::testing::InNextModal([numero](QWidget* dialogo) {
        if (numero.isEmpty()) {
            ClickButton(dialogo, QStringLiteral("SpeedButton1"));
            return;
        }
        ui::testing::TypeInto(dialogo, QStringLiteral("Edit1"), numero);
        ClickButton(dialogo, QStringLiteral("SpeedButton2"));
    });
}

TEST(ValidaNumeroNota, OnlyTheExpectedNumberLetsThePrintingGoOn)
{
    ui::App();
    ScriptedDialogs dialogs;
    TF_eDocValidaNumeroNota dialogo;
    dialogo.v_numero_nota = 124;
    dialogs.Expect(QStringLiteral("É necessário informar o número da Nota!"), ui::mrOk);
    dialogs.Expect(QStringLiteral("O Número de Documento informado (125) não corresponde com a Sequencia correta de "
                                  "Numeração das Notas (124). Por favor, verifique!"),
                   ui::mrOk);
    WhileModal([&] {
        ClickButton(&dialogo, QStringLiteral("SpeedButton2"));
        EXPECT_EQ(dialogo.ModalResult(), ui::mrNone);
        TypeInto(&dialogo, QStringLiteral("Edit1"), QStringLiteral("125"));
        ClickButton(&dialogo, QStringLiteral("SpeedButton2"));
        EXPECT_EQ(dialogo.ModalResult(), ui::mrNone);
        ReplaceText(&dialogo, QStringLiteral("Edit1"), QStringLiteral("0124"));
        Screenshot(&dialogo, QStringLiteral("edoc/valida_numero_nota"));
        ClickButton(&dialogo, QStringLiteral("SpeedButton2"));
    });
    EXPECT_EQ(dialogo.ShowModal(), ui::mrOk);
}

TEST(FormularioJanelaTest, NotesInTypingPrintOnTheirLayoutUntilOneCannot)
{
    ui::App();
    RegistraJanelasEdoc();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    PreparaFormularios(db);
    // Each job into a file of its own, as the printer takes them.
    QTemporaryDir saida;
    int trabalhos = 0;
    const auto trabalho = [&saida](int n) { return saida.filePath(QStringLiteral("formulario-%1.pdf").arg(n)); };
    report::SetPrinterFactory([&] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(trabalho(++trabalhos));
        return printer;
    });
    ui::testing::ScriptedDialogs dialogs;

    // More than 50 notes are refused before anything else.
    Executa(db, QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = :R WHERE ID_NOTA_FISCAL "
                               "BETWEEN 9000204 AND 9000251"),
            {{"R", kRomaneioPapel}});
    NoGerenciador([&](TF_eDocBase& janela) {
        EXPECT_TRUE(ui::testing::Find<ui::Button>(&janela, QStringLiteral("BtnCancelaFormulario"))->Enabled());
        ui::testing::Screenshot(&janela, QStringLiteral("edoc/gerenciador_formulario"));
        dialogs.Expect(QStringLiteral("Deseja selecionar apenas as 50 primeiras NFe´s ?"), ui::mrNo);
        ClickButton(&janela, QStringLiteral("b_SelecionarTodos"));
        dialogs.Expect(QStringLiteral("Atenção! Envio não permitido, selecione no máximo 50 Notas"));
        ClickButton(&janela, QStringLiteral("btnImprimeNota"));
    });
    Executa(db, QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = 9060 WHERE ID_NOTA_FISCAL "
                               "BETWEEN 9000204 AND 9000251"));

    NoGerenciador([&](TF_eDocBase& janela) {
        ClickButton(&janela, QStringLiteral("b_SelecionarTodos"));
        // A form of another number in the printer: the clerk gives up.
        dialogs.Expect(QStringLiteral("O Número de Documento informado (8205)"));
        ui::testing::InNextModal([](QWidget* dialogo) {
            ui::testing::TypeInto(dialogo, QStringLiteral("Edit1"), QStringLiteral("8205"));
            ClickButton(dialogo, QStringLiteral("SpeedButton2"));
            ClickButton(dialogo, QStringLiteral("SpeedButton1"));
        });
        ClickButton(&janela, QStringLiteral("btnImprimeNota"));
        EXPECT_EQ(trabalhos, 0);
        EXPECT_EQ(Situacao(db, 9000201), u"D");

        ConfirmaNumero(QStringLiteral("8201"));
        dialogs.Expect(QStringLiteral("Layout não cadastrado na Categoria BONIFICACAO! Por favor, verifique!"));
        ClickButton(&janela, QStringLiteral("btnImprimeNota"));
    });
    report::SetPrinterFactory({});

    EXPECT_EQ(Situacao(db, 9000201), u"A");
    EXPECT_EQ(Situacao(db, 9000202), u"A");
    EXPECT_EQ(Situacao(db, 9000203), u"D");
    ASSERT_EQ(trabalhos, 2);
    const QString primeira = PdfPageText(trabalho(1), 1);
    EXPECT_TRUE(primeira.contains(QStringLiteral("NOTA 8201"))) << primeira.toStdString();
    EXPECT_TRUE(primeira.contains(QStringLiteral("CONTRAFILE 12,50")) && primeira.contains(QStringLiteral("PATINHO 19,75")))
        << primeira.toStdString();
    EXPECT_TRUE(PdfPageText(trabalho(2), 1).contains(QStringLiteral("NOTA 8202")));
    for (const int n : {1, 2}) {
        EXPECT_EQ(PdfPageCount(trabalho(n)), 1);
        const QSizeF pagina = report::test::PdfPageSizePoints(trabalho(n));
        EXPECT_NEAR(pagina.width(), 180 / 25.4 * 72, 1);
        EXPECT_NEAR(pagina.height(), 180 / 25.4 * 72, 1);
    }
    // Kept with the test outputs, to be looked at as the clerk sees it.
    QFile::remove(report::test::OutputPath(QStringLiteral("formulario-8201.pdf")));
    QFile::copy(trabalho(1), report::test::OutputPath(QStringLiteral("formulario-8201.pdf")));
}

// Through a real print queue: the job carries the paper form's size as its
// media, so the printer feeds the form instead of a sheet of its default
// paper.
TEST(FormularioJanelaTest, TheJobReachesTheClerksQueueOnTheFormsPaper)
{
    testing::CupsPrivado cups;
    if (!cups.PodeRodar())
        GTEST_SKIP() << "a private CUPS scheduler needs cupsd and root";
    const QString erro = cups.Inicia();
    ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
    ui::App();
    RegistraJanelasEdoc();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    PreparaFormularios(db);
    Executa(db, QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = 9060 WHERE ID_NOTA_FISCAL IN "
                               "(9000202, 9000203)"));
    // The clerk's printer is the one kept in the user's preferences.
    Executa(db, QStringLiteral("INSERT INTO VORNA.USUARIO_PREFERENCIAS (ID_USUARIO_PREFERENCIAS, ID_ENTIDADE, "
                               "UTILIZA_IMPRESSAO_EDOC, IMPRESSORA) SELECT 9000801, F.ID_ENTIDADE, 1, :FILA FROM "
                               "VORNA_RH.FUNCIONARIO F WHERE UPPER(F.USERNAME) = UPPER(TRIM(USER))"),
            {{"FILA", testing::CupsPrivado::Fila()}});
    NoGerenciador([&](TF_eDocBase& janela) {
        ClickButton(&janela, QStringLiteral("b_SelecionarTodos"));
        ConfirmaNumero(QStringLiteral("8201"));
        ClickButton(&janela, QStringLiteral("btnImprimeNota"));
    });

    EXPECT_EQ(Situacao(db, 9000201), u"A");
    QDeadlineTimer prazo(20000);
    while (cups.Trabalhos().isEmpty() && !prazo.hasExpired())
        QThread::msleep(50);
    ASSERT_EQ(cups.Trabalhos().size(), 1);
    const int trabalho = cups.Trabalhos().front();
    while (!QFile::exists(cups.Arquivo(trabalho, QStringLiteral("options"))) && !prazo.hasExpired())
        QThread::msleep(50);
    QFile opcoes(cups.Arquivo(trabalho, QStringLiteral("options")));
    ASSERT_TRUE(opcoes.open(QIODevice::ReadOnly));
    EXPECT_TRUE(opcoes.readAll().contains("media=Custom.180x180mm"));
    const QString pdf = cups.Arquivo(trabalho, QStringLiteral("pdf"));
    EXPECT_TRUE(PdfPageText(pdf, 1).contains(QStringLiteral("NOTA 8201")));
    const QSizeF pagina = report::test::PdfPageSizePoints(pdf);
    EXPECT_NEAR(pagina.width(), 180 / 25.4 * 72, 1);
    EXPECT_NEAR(pagina.height(), 180 / 25.4 * 72, 1);
}

// The layouts of the forms are kept from the same panel.
TEST(FormularioJanelaTest, LayoutsOpensTheListOfTheFormsLayouts)
{
    ui::App();
    RegistraJanelasEdoc();
    test::StandInDb standIn;
    PreparaFormularios(standIn.Db());
    bool listou = false;
    NoGerenciador([&](TF_eDocBase& janela) {
        ui::testing::InNextModal([&](QWidget* lista) {
            auto* layouts = dynamic_cast<impressao::TF_LayoutNotaFiscal*>(lista);
            ASSERT_NE(layouts, nullptr);
            EXPECT_EQ(lista->windowTitle(), QStringLiteral("Layout Nota Fiscal"));
            listou = layouts->Q_Layouts->Locate(QStringLiteral("DESCRICAO"), QStringLiteral("FORMULARIO 18X18"));
            ClickButton(lista, QStringLiteral("B_Sair"));
        });
        ClickButton(&janela, QStringLiteral("btnLayoutsFormulario"));
    });
    EXPECT_TRUE(listou);
}

// A job the printer refuses leaves the note in typing, named in red, and
// the notes after it unprinted.
TEST(FormularioJanelaTest, AJobThePrinterRefusedKeepsTheNoteInTyping)
{
    ui::App();
    RegistraJanelasEdoc();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    PreparaFormularios(db);
    Executa(db, QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET CATEGORIA = 738001 WHERE ID_NOTA_FISCAL = 9000203"));
    report::test::PrintIntoPdfFile(QStringLiteral("/pasta-que-nao-existe/formularios.pdf"));
    QString log;
    NoGerenciador([&](TF_eDocBase& janela) {
        ClickButton(&janela, QStringLiteral("b_SelecionarTodos"));
        ConfirmaNumero(QStringLiteral("8201"));
        ClickButton(&janela, QStringLiteral("btnImprimeNota"));
        log = janela.Log().Texts().join(u'\n');
    });
    report::SetPrinterFactory({});

    for (const double id : {9000201.0, 9000202.0, 9000203.0})
        EXPECT_EQ(Situacao(db, id), u"D");
    EXPECT_TRUE(log.contains(QStringLiteral("Nota 8201 não impressa"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("8202"))) << log.toStdString();
}

// "Formulário" reprints a load list's form: on the NF-e tab it stays off.
TEST(FormularioJanelaTest, FormularioIsOnlyOfferedOnTheLoadListsTab)
{
    ui::App();
    RegistraJanelasEdoc();
    test::StandInDb standIn;
    PreparaFormularios(standIn.Db());
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    ASSERT_NE(janela, nullptr);
    bool mostrada = false;
    WhileModal([&] {
        mostrada = true;
        EXPECT_TRUE(ui::testing::Find<ui::Button>(janela, QStringLiteral("BtnCancelaIntegral"))->Enabled());
        EXPECT_FALSE(ui::testing::Find<ui::Button>(janela, QStringLiteral("BtnCancelaFormulario"))->Enabled());
        janela->Close();
    });
    g->gerenciarNFe(9000201);
    EXPECT_TRUE(mostrada);
}

// A printed note is cancelled in the database alone, after the
// cancellation dialog, on either window: "Formulário" tells the
// cancellation the form is printed again, "Integral" that it is not.
TEST(FormularioJanelaTest, APrintedNoteIsCancelledWithItsFormPrintedAgainOrNot)
{
    ui::App();
    RegistraJanelasEdoc();
    struct Caso {
        const char* botao;
        int reimprime;
        bool caminhoServidor;
    };
    for (const Caso& caso : {Caso{"BtnCancelaFormulario", 1, true}, Caso{"BtnCancelaIntegral", 0, false}}) {
        SCOPED_TRACE(caso.botao);
        test::StandInDb standIn;
        data::Database& db = standIn.Db();
        std::optional<teste::EmpresaNoServidor> empresa;
        if (caso.caminhoServidor)
            empresa.emplace(db);
        PreparaFormularios(db);
        Executa(db, QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 9000201"));
        Executa(db, QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = 9060 WHERE ID_NOTA_FISCAL IN "
                                 "(9000202, 9000203)"));
        ui::testing::ScriptedDialogs dialogs;
        NoGerenciador([&](TF_eDocBase& janela) {
            EXPECT_EQ(janela.CaminhoServidor(), caso.caminhoServidor);
            ClickButton(&janela, QStringLiteral("b_SelecionarTodos"));
            dialogs.Expect(QStringLiteral("Deseja realmente Cancelar esta(s) Nota(s)?"), ui::mrYes);
            ui::testing::InNextModal([](QWidget* dialogo) {
                ui::testing::TypeInto(dialogo, QStringLiteral("MemoJustificativaCancelamento"),
                                      QStringLiteral("Formulario impresso com erro de digitacao"));
                ClickButton(dialogo, QStringLiteral("SpeedButton2"));
            });
            ClickButton(&janela, QString::fromLatin1(caso.botao));
        });

        EXPECT_EQ(Situacao(db, 9000201), u"C");
        const std::vector<QVariant> estorno = db.SelectRow(
            QStringLiteral("SELECT REIMPRIME_NOTA FROM VORNA_NFE.ESTORNO_NOTA_FISCAL WHERE ID_NOTA_FISCAL = 9000201"), {});
        ASSERT_FALSE(estorno.empty());
        EXPECT_EQ(estorno[0].toInt(), caso.reimprime);
    }
}

// Records each dialog with the state of the buttons while it shows, and
// answers it.
class DialogosComBotoes : public ui::DialogProvider {
public:
    struct Visto {
        QString texto;
        bool documentosPy;
        bool envia;
    };
    explicit DialogosComBotoes(TF_eDocBase*& janela) : janela_(janela), anterior_(ui::SetDialogProvider(this)) {}
    ~DialogosComBotoes() override { ui::SetDialogProvider(anterior_); }
    ui::DialogAnswer Ask(const ui::DialogRequest& pedido) override
    {
        if (janela_)
            vistos.push_back({pedido.text, janela_->btnDocumentosPy->Enabled(), janela_->btnEnvia->Enabled()});
        return ui::DialogAnswer(pedido.buttons & ui::mbYes ? ui::mrNo : ui::mrOk);
    }
    std::vector<Visto> vistos;

private:
    TF_eDocBase*& janela_;
    ui::DialogProvider* anterior_;
};

// The paper panel's "Comprovante" and "Documentos" run the manager's own
// roads. In Paraguay (country 5860), where the notes print on forms, the
// documents road switches the paper panel off while it runs and leaves the
// e-document buttons alone; elsewhere it is the other way round. Both come
// back at the end, also after the road's refusal of notes not authorised.
TEST(FormularioJanelaTest, ThePaperPanelsExtrasRunTheManagersRoads)
{
    ui::App();
    RegistraJanelasEdoc();
    for (const int pais : {1058, 5860}) {
        SCOPED_TRACE(pais);
        test::StandInDb standIn;
        data::Database& db = standIn.Db();
        PreparaFormularios(db);
        Executa(db, QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET CODIGO_PAIS_EMPRESA = :P"),
                {{"P", QString::number(pais)}});
        TF_eDocBase* vista = nullptr;
        DialogosComBotoes dialogos(vista);
        bool enviaAntes = false;
        NoGerenciador([&](TF_eDocBase& janela) {
            ASSERT_TRUE(janela.Pnl_Impressao->isVisible());
            for (const char* nome : {"btnComprovantePy", "btnDocumentosPy"}) {
                auto* botao = ui::testing::Find<ui::Button>(&janela, QString::fromLatin1(nome));
                ASSERT_NE(botao, nullptr) << nome;
                EXPECT_TRUE(botao->Enabled() && botao->isVisible()) << nome;
            }
            ClickButton(&janela, QStringLiteral("b_SelecionarTodos"));
            enviaAntes = janela.btnEnvia->Enabled();
            vista = &janela;
            ClickButton(&janela, QStringLiteral("btnDocumentosPy"));
            vista = nullptr;
            EXPECT_TRUE(janela.btnDocumentosPy->Enabled());
            EXPECT_TRUE(janela.btnComprovantePy->Enabled());
            EXPECT_EQ(janela.btnEnvia->Enabled(), enviaAntes);
        });
        ASSERT_FALSE(dialogos.vistos.empty()) << "the notes in typing are refused";
        QStringList textos;
        for (const auto& visto : dialogos.vistos)
            textos << visto.texto;
        const auto& recusa = dialogos.vistos.back();
        EXPECT_EQ(recusa.documentosPy, pais != 5860) << textos.join('\n').toStdString();
        EXPECT_EQ(recusa.envia, pais == 5860 && enviaAntes) << textos.join('\n').toStdString();
    }
}

} // namespace
} // namespace ne::edoc::janelas
