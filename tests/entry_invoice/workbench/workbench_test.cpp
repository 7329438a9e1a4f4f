// The workbench driven as a user does, on the demo data: the company box,
// periods, state boxes, every search field, title ordering, export, the tabs,
// and New, Alter and Delete through a detail editor registered at load.
#include "../record/nota_fixture.h"
#include "clerk_actions.h"
#include "../../edoc/gerenciador_gravado.h"

#include "entry_invoice/workbench/importacao_xml_roads.h"
#include "entry_invoice/workbench/nota_entrada_novo.h"

#include "core/error_dialog.h"
#include "core/module_roads.h"
#include "server/demo_documents.h"
#include "platform/data/datasource.h"
#include "platform/report/preview.h"
#include "support/report_pdf.h"
#include "platform/ui/db_grid.h"
#include "platform/util/abort.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QTemporaryDir>

namespace ne::entry_invoice::testing {
namespace {

using ui::testing::ClickButton;
using ui::testing::TypeInto;

// The detail editor of the tests, made for every workbench as the real
// detail form will be.
class FabricaDeTeste : public IFabricaDetalheNota {
public:
    // Returns a bare pointer while ultimo keeps the ownership, so the editor lives until the next
    // call replaces it. A workbench must not use its editor after another one has been made.
    IDetalheNotaEntrada* Cria(QWidget*, NotaEntrada&) override
    {
        ultimo = std::make_unique<DetalheDeTeste>();
        return ultimo.get();
    }
    // Static, so that the fixture can reach the newest editor without holding the factory, which
    // is handed straight to the road.
    static inline std::unique_ptr<DetalheDeTeste> ultimo;
};

// Registered while the program's globals are set up, before main runs a test, so the first
// workbench already finds an editor factory.
const core::RoadRegistration<IFabricaDetalheNota> kDetalheDeTeste(std::make_shared<FabricaDeTeste>());

class WorkbenchTest : public NotaTest {
protected:
    // The base class is constructed first, so its database and dialog script are ready when the
    // form opens.
    WorkbenchTest()
    {
        // The tests reach into the form's own controls, so the form the road makes is cast to its
        // concrete class.
        bancada = dynamic_cast<TF_Nota_Entrada_Novo*>(core::Road<core::IWorkbenchNotaEntrada>::Get().Cria());
        bancada->Show();
        // Qt gives keyboard focus to widgets of the active window, and the tests that press keys
        // or ask hasFocus() depend on that.
        ui::testing::Activate(bancada);
    }
    ~WorkbenchTest() override
    {
        // Null when the test has already freed the form, which must not be freed twice.
        if (bancada)
            bancada->Free();
    }

    // Reads the invoice keys from the list's own query, sorted so that the expected values do not
    // depend on the order shown. It moves the current row, so a test that needs a certain invoice
    // must locate it after this call. An empty result means either no rows or a query that is not
    // open.
    QList<int> Notas()
    {
        QList<int> chaves;
        data::Query& q = *bancada->Q_Nota_Entrada;
        if (!q.Active())
            return chaves;
        for (q.First(); !q.Eof(); q.Next())
            chaves << int(q.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsInteger());
        // Goes to the first row, not back to the row that was current before.
        q.First();
        std::sort(chaves.begin(), chaves.end());
        return chaves;
    }
    // Fills the search bar in the clerk's order: field, operator, content, then Localiza. The
    // field's enum value doubles as its position in the box, so the two orders must agree.
    void Pesquisa(CampoPesquisa campo, const QString& operador, const QString& conteudo)
    {
        bancada->ComboCampo->SetItemIndex(int(campo));
        // The field is set from code, so the handler for the closing list is called by hand; it is
        // what adapts the bar to the field.
        bancada->ComboCampoCloseUp();
        bancada->ComboOperador->SetText(operador);
        TypeInto(bancada, QStringLiteral("Word_Search"), conteudo);
        ClickButton(bancada, QStringLiteral("btnLocaliza"));
    }
    // Code 0 stands for "<Todas>". The close-up handler reloads the list itself, so tests read
    // Notas() right after this without Localiza. On the other tabs it refuses 0 by throwing
    // EAbort.
    void EscolheEmpresa(int codigo)
    {
        bancada->Combo_Empresa->SetKeyValue(codigo);
        bancada->Combo_EmpresaCloseUp();
    }
    // Needs a workbench to have asked the factory for an editor first; there is no check for null.
    DetalheDeTeste& Detalhe() { return *FabricaDeTeste::ultimo; }

    // The form under test; null after a test has freed it and wants nothing more from the
    // destructor.
    TF_Nota_Entrada_Novo* bancada = nullptr;
};

TEST_F(WorkbenchTest, OpensOnTheSessionCompanyWithTheServersCaptionsAndColours)
{
    // The form's global pointer is set while it is open and is null again once it is freed, as the
    // last check shows.
    EXPECT_EQ(F_Nota_Entrada_Novo, bancada);
    EXPECT_EQ(bancada->Caption(), QStringLiteral("Notas Entrada"));
    EXPECT_EQ(bancada->Combo_Empresa->KeyValue().toInt(), 1);
    EXPECT_EQ(bancada->CkbDivergentes->Caption(), QStringLiteral("* Divergentes"));
    EXPECT_EQ(bancada->CkbDivergentes->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(bancada->CkbFechadas->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_FALSE(bancada->ChkAgAnalise->Visible()) << "company 1 does not use the divergence console";
    // Open, warnings and divergences of the last 60 days; a customer return never.
    EXPECT_EQ(Notas(), (QList<int>{1, 3, 4}));
    // The session value is 1 while the workbench is open and 0 after it is freed.
    EXPECT_EQ(standIn.Conn().Session().values.value(QStringLiteral("NOTA_SUPRIMENTO")).toInt(), 1);

    // Each row in its state's colour, the user's row white on navy.
    ui::DBGrid* grade = bancada->grd_NotasEntrada;
    // Calls the drawing handler directly instead of reading pixels. Situation D must come out red,
    // V olive and the remaining one black.
    for (int linha = 0; linha < grade->RowCount(); ++linha) {
        ui::GridCellStyle estilo;
        grade->OnDrawColumnCell(linha, grade->Columns(0), false, estilo);
        const QString situacao = grade->CellValue(linha, QStringLiteral("SITUACAO")).toString();
        EXPECT_EQ(estilo.text, situacao == u"D" ? QColor(255, 0, 0) : situacao == u"V" ? QColor(128, 128, 0)
                                                                                           : QColor(0, 0, 0))
            << situacao.toStdString();
        // The same row drawn as the selected one: the style is filled again and its background
        // must now be navy.
        grade->OnDrawColumnCell(linha, grade->Columns(0), true, estilo);
        EXPECT_EQ(estilo.background, QColor(0, 0, 128));
    }
    QStringList situacoes;
    for (int linha = 0; linha < grade->RowCount(); ++linha)
        situacoes << grade->CellText(linha, QStringLiteral("DESC_SITUACAO"));
    situacoes.sort();
    EXPECT_EQ(situacoes, (QStringList{QStringLiteral("ABERTA"), QStringLiteral("ADVERTÊNCIAS"),
                                      QStringLiteral("DIVERGÊNCIAS")}));
    ui::testing::Screenshot(bancada, "workbench_notas_entrada");

    // Freed here rather than in the destructor, to check what closing leaves in the session and in
    // the global pointer. Nulling bancada keeps the destructor from freeing it again.
    bancada->Free();
    bancada = nullptr;
    EXPECT_EQ(standIn.Conn().Session().values.value(QStringLiteral("NOTA_SUPRIMENTO")).toInt(), 0);
    EXPECT_EQ(F_Nota_Entrada_Novo, nullptr) << "no workbench left behind";
}

// The importers run the show again to reset the workbench.
TEST_F(WorkbenchTest, ShowingAgainResetsTheSearchAndThePeriod)
{
    // Changes the search, the start date and the session value away from their defaults first;
    // otherwise the checks below would pass even if the second show did nothing.
    Pesquisa(CampoPesquisa::NomeEmitente, QStringLiteral("Contendo"), QStringLiteral("CAMPO"));
    bancada->DataInicialEd->SetDate(QDate::currentDate().addDays(-3));
    standIn.Conn().Session().values[QStringLiteral("NOTA_SUPRIMENTO")] = 0;
    bancada->Hide();
    bancada->Show();
    EXPECT_EQ(bancada->ComboCampo->ItemIndex(), int(CampoPesquisa::Documento));
    // The period starts again sixty days back, not at the three days set above.
    EXPECT_EQ(bancada->DataInicialEd->Date(), QDate::currentDate().addDays(-60));
    EXPECT_EQ(standIn.Conn().Session().values.value(QStringLiteral("NOTA_SUPRIMENTO")).toInt(), 1);
    EXPECT_EQ(Notas(), (QList<int>{1, 3, 4}));
}

TEST_F(WorkbenchTest, AllCompaniesAndTheStateBoxesFilterTheList)
{
    // "<Todas>" brings in 7, 8 and 9 of the second company beside 1, 3 and 4 of the first.
    EscolheEmpresa(0);
    EXPECT_EQ(Notas(), (QList<int>{1, 3, 4, 7, 8, 9})) << "every permitted company";
    for (ui::CheckBox* caixa : {bancada->CkbCanceladas, bancada->CkbDenegadas, bancada->CkbFechadas})
        caixa->SetChecked(true);
    // With the open ones off and three more states on, invoice 1 leaves the list above and 2, 5
    // and 6 enter it.
    bancada->CkbAbertas->SetChecked(false);
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    // A written-off warning is listed with the closed ones.
    EXPECT_EQ(Notas(), (QList<int>{2, 3, 4, 5, 6, 7, 8, 9}));

    // The permission is withdrawn while the workbench is open with "<Todas>" still chosen, so the
    // next Localiza has to read it again: 5 to 9 go.
    Exec(QStringLiteral("DELETE FROM VORNA.EMPRESAS_PERMITIDAS WHERE CODIGO_EMPRESA = 2"));
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    EXPECT_EQ(Notas(), (QList<int>{2, 3, 4})) << "only the companies the user may see";
}

// The company box at the mouse and the keyboard: what it shows is what the
// list holds once it reloads.
TEST_F(WorkbenchTest, TheCompanyChosenInTheBoxIsTheOneListed)
{
    // Uses the mouse, unlike EscolheEmpresa, so the popup, its selection and the close-up event
    // take part.
    EscolheNaLista(bancada->Combo_Empresa, QStringLiteral("<Todas>"));
    EXPECT_EQ(bancada->Combo_Empresa->currentText(), QStringLiteral("<Todas>"));
    EXPECT_EQ(Notas(), (QList<int>{1, 3, 4, 7, 8, 9})) << "every company the user may see";
    ui::testing::Screenshot(bancada, "workbench_todas_empresas");

    EscolheNaLista(bancada->Combo_Empresa, QStringLiteral("(02) Frigorífico Serra Azul Ltda - Filial Chapecó"));
    EXPECT_EQ(bancada->Combo_Empresa->currentText(), QStringLiteral("(02) Frigorífico Serra Azul Ltda - Filial Chapecó"));
    // The box's own query must stand on the chosen company too, not just the text it shows.
    EXPECT_EQ(bancada->Q_Empresa->FieldByName(u"CODIGO_EMPRESA").AsInteger(), 2);
    EXPECT_EQ(Notas(), (QList<int>{7, 8, 9}));

    // An arrow key changes the box without opening it; Localiza lists it.
    bancada->Combo_Empresa->setFocus();
    // Company 1 sits right above company 2 in the box, so one step up selects it.
    QTest::keyClick(bancada->Combo_Empresa, Qt::Key_Up);
    EXPECT_EQ(bancada->Combo_Empresa->currentText(), QStringLiteral("(01) Frigorífico Serra Azul Ltda"));
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    EXPECT_EQ(Notas(), (QList<int>{1, 3, 4}));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The state boxes and the period are filters of the next Localiza: ticking
// and typing change nothing until then.
TEST_F(WorkbenchTest, TheStateBoxesAndThePeriodTakeEffectAtLocaliza)
{
    // These three boxes start unticked, so one click turns them on; the click on the open box
    // below turns it off.
    for (ui::CheckBox* caixa : {bancada->CkbCanceladas, bancada->CkbDenegadas, bancada->CkbFechadas})
        ClicaCaixa(caixa);
    ClicaCaixa(bancada->CkbAbertas);
    EXPECT_TRUE(bancada->CkbFechadas->Checked());
    EXPECT_FALSE(bancada->CkbAbertas->Checked());
    EXPECT_EQ(Notas(), (QList<int>{1, 3, 4})) << "not before Localiza";
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    // Invoice 2 is the closed one that enters and 1 the open one that leaves; 3 and 4 stay because
    // their boxes were not touched.
    EXPECT_EQ(Notas(), (QList<int>{2, 3, 4})) << "the closed invoice, without the open one";

    // Every box ticked: the closed and the written-off invoices too.
    ClicaCaixa(bancada->CkbAbertas);
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    EXPECT_EQ(Notas(), (QList<int>{1, 2, 3, 4}));
    ui::testing::Screenshot(bancada, "workbench_todas_situacoes");

    // The period ends three days earlier (Down steps the day): the invoice
    // entered two days ago goes, at Localiza only.
    bancada->DataFinalEd->setFocus();
    // The end date starts at today, so three steps down reach today minus three.
    for (int dia = 0; dia < 3; ++dia)
        QTest::keyClick(bancada->DataFinalEd, Qt::Key_Down);
    QTest::keyClick(bancada->DataFinalEd, Qt::Key_Tab);
    EXPECT_EQ(bancada->DataFinalEd->Date(), QDate::currentDate().addDays(-3));
    // Leaving the field has already taken the new date, yet invoice 4 is still listed: the list
    // waits for Localiza.
    EXPECT_EQ(Notas(), (QList<int>{1, 2, 3, 4}));
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    EXPECT_EQ(Notas(), (QList<int>{1, 2, 3}));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// Types over the date shown and stays in the field.
void digitaPeriodoSemSair(ui::DateEdit* campo, const QString& texto)
{
    // The click gives the field the focus and Ctrl+A selects its whole text, so the characters
    // typed next replace the date instead of being inserted into it. No Tab follows, which leaves
    // the text in the field as still being typed.
    QTest::mouseClick(campo, Qt::LeftButton);
    QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(campo, texto);
    QApplication::processEvents();
}

// The clerk types a past period over the one shown, with and without
// separators, ticks every state and finds the closed demo purchase entered
// on 04/03/2026; an impossible date is refused and the list kept.
TEST_F(WorkbenchTest, ATypedPeriodWithEveryStateListsTheClosedDemoInvoice)
{
    // The same steps as digitaPeriodoSemSair, then Tab: leaving the field is what checks the date
    // and takes it.
    const auto digitaPeriodo = [](ui::DateEdit* campo, const QString& texto) {
        QTest::mouseClick(campo, Qt::LeftButton);
        QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(campo, texto);
        QTest::keyClick(campo, Qt::Key_Tab);
        QApplication::processEvents();
    };
    // Read as day, month and year: 01 03 2026 is 1 March 2026. The end date is typed with slashes
    // to cover the other form.
    digitaPeriodo(bancada->DataInicialEd, QStringLiteral("01032026"));
    digitaPeriodo(bancada->DataFinalEd, QStringLiteral("31/03/2026"));
    EXPECT_EQ(bancada->DataInicialEd->Date(), QDate(2026, 3, 1));
    EXPECT_EQ(bancada->DataFinalEd->Date(), QDate(2026, 3, 31));
    // A click toggles, so just the boxes still unticked are clicked; clicking a ticked one would
    // switch its state off.
    for (ui::CheckBox* caixa : {bancada->CkbAbertas, bancada->CkbAdvertencia, bancada->CkbDivergentes,
                                bancada->CkbCanceladas, bancada->CkbDenegadas, bancada->CkbFechadas})
        if (!caixa->Checked())
            ClicaCaixa(caixa);
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    // Kept to compare with after the impossible date has been refused.
    const QList<int> marco = Notas();
    EXPECT_TRUE(marco.contains(9001)) << "the closed purchase entered on 04/03/2026";
    ASSERT_FALSE(marco.contains(1)) << "today's invoices are outside March";
    ui::testing::Screenshot(bancada, "workbench_periodo_digitado");

    // Queued before typing, because the box appears during the Tab that leaves the field.
    dialogs.Expect(QStringLiteral("'31/02/2026' não é uma data válida."));
    digitaPeriodo(bancada->DataFinalEd, QStringLiteral("31/02/2026"));
    dialogs.VerifyDone();
    EXPECT_TRUE(bancada->DataFinalEd->hasFocus()) << "the date waits to be typed over";
    // The field keeps its last valid date, 31 March, rather than an empty or adjusted one.
    EXPECT_EQ(bancada->DataFinalEd->Date(), QDate(2026, 3, 31));
    EXPECT_EQ(Notas(), marco);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// Localiza takes the date as typed, before the clerk left the field.
TEST_F(WorkbenchTest, LocalizaUsesTheDateStillBeingTyped)
{
    // The invoice looked for is closed, and the closed state is not ticked when the workbench
    // opens.
    for (ui::CheckBox* caixa : {bancada->CkbAbertas, bancada->CkbAdvertencia, bancada->CkbDivergentes,
                                bancada->CkbCanceladas, bancada->CkbDenegadas, bancada->CkbFechadas})
        if (!caixa->Checked())
            ClicaCaixa(caixa);
    digitaPeriodoSemSair(bancada->DataInicialEd, QStringLiteral("01032026"));
    // Makes sure that the date has not been taken by leaving the field, which would leave the next
    // step nothing to show.
    ASSERT_TRUE(bancada->DataInicialEd->hasFocus());
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    // The date had to be read from the typed text before the query ran, or the list would still
    // use the old start.
    EXPECT_EQ(bancada->DataInicialEd->Date(), QDate(2026, 3, 1));
    EXPECT_TRUE(Notas().contains(9001)) << "the closed purchase entered on 04/03/2026";
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(WorkbenchTest, ThePeriodIsCheckedBeforeTheListChanges)
{
    // Invoice 1 was entered seven days ago, so a period starting five days ago leaves it out.
    bancada->DataInicialEd->SetDate(QDate::currentDate().addDays(-5));
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    EXPECT_EQ(Notas(), (QList<int>{3, 4}));

    // The end, ten days ago, now lies before the start, five days ago. The check comes before the
    // query, so the previous list survives the refusal.
    bancada->DataFinalEd->SetDate(QDate::currentDate().addDays(-10));
    dialogs.Expect(QStringLiteral("A data final do período não pode ser anterior à data inicial."));
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    EXPECT_EQ(Notas(), (QList<int>{3, 4})) << "the list stays as it was";

    // An empty date has a message of its own, apart from the one for a reversed period.
    bancada->DataFinalEd->Clear();
    dialogs.Expect(QStringLiteral("Informe uma data válida para o período."));
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    EXPECT_EQ(Notas(), (QList<int>{3, 4}));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(WorkbenchTest, EverySearchFieldWithItsOperatorsBindsWhatWasTyped)
{
    // The expected lists include invoices 7, 8 and 9, which company 1 alone would not show.
    EscolheEmpresa(0);
    struct Caso {
        CampoPesquisa campo;
        const char* operador;
        const char* conteudo;
        QList<int> notas;
    };
    // "Finalizado" 71 finds 45871 and 771, invoices 1 and 4; "Contendo" 18 finds 3188, invoice 3.
    // A CNPJ matches with or without punctuation and a name in upper or lower case. Unescaped, a
    // lone % would match the whole list, so its empty result shows that it is literal. The
    // apostrophe in D'AVILA finds nobody but must not cause an SQL error.
    const Caso casos[] = {
        {CampoPesquisa::Documento, "=", "45871", {1}},
        {CampoPesquisa::Documento, ">=", "45950", {7, 9}},
        {CampoPesquisa::Documento, "Contendo", "18", {3}},
        {CampoPesquisa::Documento, "Iniciado", "32", {8}},
        {CampoPesquisa::Documento, "Finalizado", "71", {1, 4}},
        {CampoPesquisa::CodigoEmitente, "=", "103", {4}},
        {CampoPesquisa::CodigoEmitente, "<>", "101", {1, 4, 7, 9}},
        {CampoPesquisa::CpfCnpjEmitente, "Iniciado", "23.456", {1, 7, 9}},
        {CampoPesquisa::CpfCnpjEmitente, "=", "12.345.678/0001-95", {3, 8}},
        {CampoPesquisa::NomeEmitente, "Contendo", "campo verde", {3, 8}},
        {CampoPesquisa::NomeEmitente, "Iniciado", "QUÍMICA", {4}},
        // Typed wildcards are literal.
        {CampoPesquisa::NomeEmitente, "Contendo", "%", {}},
        {CampoPesquisa::NomeEmitente, "Contendo", "_", {}},
        {CampoPesquisa::NomeEmitente, "=", "D'AVILA", {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.operador) + " " + caso.conteudo);
        // The content is decoded as UTF-8 because of names such as QUÍMICA; the operators are
        // plain ASCII.
        Pesquisa(caso.campo, QString::fromLatin1(caso.operador), QString::fromUtf8(caso.conteudo));
        EXPECT_EQ(Notas(), caso.notas);
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(WorkbenchTest, ASupplierWithAnAlphanumericCnpjIsFoundHoweverItIsTyped)
{
    // Supplier 103 is the issuer of invoice 4, the one expected below. The CNPJ is stored with its
    // punctuation, so both the column and the typed text have to be normalised to meet.
    Exec(QStringLiteral("UPDATE VORNA_MAT.FORNECEDOR SET CGC = 'XT.9CD.VWJ/0001-72' WHERE CODIGO_FORNECEDOR = 103"));
    EscolheEmpresa(0);
    // With and without punctuation, in upper and in lower case: the four must come down to
    // XT9CDVWJ000172.
    for (const char* digitado : {"XT9CDVWJ000172", "XT.9CD.VWJ/0001-72", "xt.9cd.vwj/0001-72", "xt9cdvwj000172"}) {
        SCOPED_TRACE(digitado);
        Pesquisa(CampoPesquisa::CpfCnpjEmitente, QStringLiteral("="), QString::fromLatin1(digitado));
        EXPECT_EQ(Notas(), (QList<int>{4}));
    }
    // A partial CNPJ is normalised too: xt.9cd is compared as the prefix XT9CD.
    Pesquisa(CampoPesquisa::CpfCnpjEmitente, QStringLiteral("Iniciado"), QStringLiteral("xt.9cd"));
    EXPECT_EQ(Notas(), (QList<int>{4}));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(WorkbenchTest, AKeySearchIgnoresThePeriodAndEveryStateBox)
{
    // Four months old and open: outside the period; typed with separators.
    const QString chave = server::ChaveAcessoDemo(42, QDate::currentDate().addDays(-121),
                                                  QStringLiteral("12345678000195"), 55, 1, 2890);
    // Cuts the key into its parts of 2, 4, 14, 2, 3, 9, 9 and 1 digits, 44 in total, and joins
    // them with dashes. The CNPJ part is typed with its own dots, slash and dash, so the search
    // must drop three kinds of separator to find the invoice.
    Pesquisa(CampoPesquisa::ChaveAcesso, QStringLiteral("="),
             QStringList{chave.left(2), chave.mid(2, 4), QStringLiteral("12.345.678/0001-95"), chave.mid(20, 2),
                         chave.mid(22, 3), chave.mid(25, 9), chave.mid(34, 9), chave.right(1)}
                 .join(u'-'));
    EXPECT_EQ(Notas(), (QList<int>{11}));
    // The filters that a key search ignores are also disabled, so the clerk can see that they do
    // not count.
    EXPECT_FALSE(bancada->DataInicialEd->Enabled());
    EXPECT_FALSE(bancada->CkbAbertas->Enabled());
    // Document number 3120 padded to nine digits is 000003120, and the final 1 is the digit that
    // follows it in the key. The fragment thus crosses a boundary between two parts of the key.
    Pesquisa(CampoPesquisa::ChaveAcesso, QStringLiteral("Contendo"), QStringLiteral("0000031201"));
    EXPECT_EQ(Notas(), (QList<int>{2})) << "closed, and its box is not ticked";
}

TEST_F(WorkbenchTest, ContentThatCannotBeSearchedIsRefusedAndTheListKept)
{
    struct Caso {
        CampoPesquisa campo;
        const char* conteudo;
        const char* mensagem;
    };
    // Three ways to fail: letters for a number, a code with the letter O in place of a zero, and a
    // key without digits. The message names the field that was being searched.
    for (const Caso& caso : {Caso{CampoPesquisa::Documento, "ABC",
                                  "Conteúdo digitado é inválido para pesquisar o campo \"Documento\"."},
                             Caso{CampoPesquisa::CodigoEmitente, "1O1",
                                  "Conteúdo digitado é inválido para pesquisar o campo \"Código Emitente\"."},
                             Caso{CampoPesquisa::ChaveAcesso, "CHAVE",
                                  "Conteúdo digitado é inválido para pesquisar o campo \"Chave de Acesso\"."}}) {
        // Queued first, since the box opens while Pesquisa is still clicking Localiza.
        dialogs.Expect(QString::fromUtf8(caso.mensagem));
        Pesquisa(caso.campo, QStringLiteral("="), QString::fromUtf8(caso.conteudo));
        EXPECT_EQ(Notas(), (QList<int>{1, 3, 4}));
    }
    // An unknown issuer code names nobody and finds nothing.
    Pesquisa(CampoPesquisa::CodigoEmitente, QStringLiteral("="), QStringLiteral("99999"));
    // Runs the issuer name lookup directly. An unknown code is valid content, so it gives an empty
    // name and an empty list and no message.
    bancada->Word_SearchExit();
    EXPECT_TRUE(bancada->lbEmitente->Caption().isEmpty());
    EXPECT_TRUE(Notas().isEmpty());
    // Sets the code without a search: the name must come from leaving the field, not from
    // Localiza.
    bancada->Word_Search->SetText(QStringLiteral("102"));
    bancada->Word_SearchExit();
    EXPECT_EQ(bancada->lbEmitente->Caption(), QStringLiteral("Embalagens Sul Ltda"));
}

// The module's error dialog as the clerk meets it, alive over the workbench:
// every time it shows its text is recorded and it is closed, so that an error reaching it counts as a box too.
class DialogoDeErroVigiado {
public:
    // Installs the module's error form and TraduzErro as the application's exception handler, then
    // polls for the dialog with a timer. A modal dialog holds up the code that opened it, but its
    // event loop still runs timers, so the timer can read and close it.
    explicit DialogoDeErroVigiado(QStringList& erros) : erros_(erros)
    {
        ui::Form::CreateForm(core::F_Erro, ui::App().MainWindow());
        ui::App().OnException = core::TraduzErro;
        vigia_.setInterval(5);
        // Acts on a visible modal dialog that has no result yet. Without the last condition a tick
        // arriving between the click and the actual closing would record the same text twice.
        QObject::connect(&vigia_, &QTimer::timeout, [this] {
            core::TF_Erro* dialogo = core::F_Erro;
            if (!dialogo || !dialogo->isVisible() || !dialogo->IsModal() || dialogo->ModalResult() != ui::mrNone)
                return;
            // Read before the click that closes the dialog.
            exibidos << dialogo->Memo1->Text();
            dialogo->SpeedButton1Click();
        });
        vigia_.start();
    }
    // Hands exceptions back to the collector of the tests first and frees the error form after
    // that.
    ~DialogoDeErroVigiado()
    {
        ui::testing::CollectErrors(erros_, ui::testing::Aborts::Collect);
        if (core::F_Erro)
            core::F_Erro->Free();
    }
    // The timer's lambda holds this object's address, so a copy would share neither the timer nor
    // the recorded texts.
    DialogoDeErroVigiado(const DialogoDeErroVigiado&) = delete;
    DialogoDeErroVigiado& operator=(const DialogoDeErroVigiado&) = delete;

    // The texts shown so far, in order; the test expects none.
    QStringList exibidos;

private:
    // Belongs to the caller and must outlive this object, whose destructor still uses it.
    QStringList& erros_;
    QTimer vigia_;
};

// A NUL pasted into the search is refused by the bar itself on every tab and
// field, in one box that names no SQL; leaving the field first (the supplier
// code's name lookup) adds no box of its own.
TEST_F(WorkbenchTest, ANulCharacterInTheSearchIsRefusedInOneBoxBeforeAnySql)
{
    // Local to the test body, so it is destroyed before the fixture that owns erros.
    DialogoDeErroVigiado dialogoDeErro(erros);
    // Digits on both sides, so that without the NUL the text would be a valid number: the refusal
    // can come from that one character alone.
    const QString colado = QStringLiteral("12") + QChar(u'\0') + QStringLiteral("34");
    // Takes the first column of the rows in their current order, so unlike Notas() it also notices
    // a change of order. A query that is not open gives an empty list.
    const auto linhas = [](data::Query& q) {
        QStringList chaves;
        if (q.Active())
            for (q.First(); !q.Eof(); q.Next())
                chaves << q.Fields(0).AsString();
        return chaves;
    };
    const std::pair<ui::TabSheet*, data::Query*> abas[] = {{bancada->tsNotasEntrada, bancada->Q_Nota_Entrada},
                                                           {bancada->tsImportacaoXML, bancada->Q_ImportaXML},
                                                           {bancada->tsMultiCte, bancada->Q_MultiCTE}};
    for (const auto& [aba, consulta] : abas) {
        // Starts the tab with an empty box, so that text left from the previous tab's last field
        // cannot set off a refusal during the tab change.
        bancada->Word_Search->SetText({});
        if (bancada->pgPrincipal->ActivePage() != aba)
            ui::testing::ClickTab(bancada->pgPrincipal, aba);
        for (int campo = 0; campo < CamposPesquisa().size(); ++campo) {
            SCOPED_TRACE((aba->objectName() + u' ' + CamposPesquisa().at(campo)).toStdString());
            bancada->ComboCampo->SetItemIndex(campo);
            bancada->ComboCampoCloseUp();
            const QStringList antes = linhas(*consulta);
            // The number of boxes so far, to prove below that the whole sequence of leaving the
            // field and searching added exactly one.
            const size_t caixas = dialogs.Seen().size();
            dialogs.Expect(QStringLiteral("caractere nulo"));
            ui::FocusControl(bancada->Word_Search);
            QApplication::processEvents();
            bancada->Word_Search->insert(colado); // as a paste does
            // Leaves the field before Localiza, which runs the name lookup on the bad text; two
            // handlers thus meet it and one of them must stay silent.
            ui::testing::PressKey(bancada, Qt::Key_Tab);
            ClickButton(bancada, QStringLiteral("btnLocaliza"));
            QApplication::processEvents();
            dialogs.VerifyDone();

            // Must hold before back() is read on the next line.
            ASSERT_EQ(dialogs.Seen().size(), caixas + 1) << "one box for one refusal";
            const QString texto = dialogs.Seen().back().text;
            // The message quotes the field by the caption the clerk sees in the box.
            EXPECT_TRUE(texto.contains(u'"' + CamposPesquisa().at(campo) + u'"')) << texto.toStdString();
            // Words that would betray a database message, looked for without regard to case.
            for (const char* tecnico : {"SELECT", "FROM", "WHERE", "VORNA", "NOTA_ENTRADA", "MDE", ":PESQUISA"})
                EXPECT_FALSE(texto.contains(QString::fromLatin1(tecnico), Qt::CaseInsensitive))
                    << tecnico << " in: " << texto.toStdString();
            EXPECT_TRUE(dialogoDeErro.exibidos.isEmpty()) << dialogoDeErro.exibidos.join(u'\n').toStdString();
            EXPECT_EQ(linhas(*consulta), antes) << "the list stays as it was";
            EXPECT_TRUE(bancada->lbEmitente->Caption().isEmpty());
        }
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(WorkbenchTest, ATitleClickOrdersTheListAndASecondOneReversesIt)
{
    ui::DBGrid* grade = bancada->grd_NotasEntrada;
    QHeaderView* cabecalho = grade->View()->horizontalHeader();
    // The section is looked up from the column, so the test does not depend on where the column
    // stands in the grid.
    const int secao = grade->Model()->SectionOf(*grade->Column(QStringLiteral("NOTA_ENTRADA")));
    // Clicks just inside the left edge of the title at half its height. The position is worked out
    // again for each click.
    const auto clica = [&] {
        QTest::mouseClick(cabecalho->viewport(), Qt::LeftButton, {},
                          QPoint(cabecalho->sectionViewportPosition(secao) + 5, cabecalho->height() / 2));
    };
    // Keeps the order shown, which Notas() would sort away.
    const auto numeros = [&] {
        QList<int> lista;
        for (int linha = 0; linha < grade->RowCount(); ++linha)
            lista << grade->CellValue(linha, QStringLiteral("NOTA_ENTRADA")).toInt();
        return lista;
    };
    clica();
    // Ordered as numbers: as text 3188 and 45871 would come before 771.
    EXPECT_EQ(numeros(), (QList<int>{771, 3188, 45871}));
    clica();
    EXPECT_EQ(numeros(), (QList<int>{45871, 3188, 771}));
}

TEST_F(WorkbenchTest, TheListGoesToASpreadsheet)
{
    // The folder and the spreadsheet in it are removed when the test ends.
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("notas.xlsx"));
    // The export first asks for a file and then reports success, so the two answers are queued in
    // that order.
    dialogs.ExpectFile(ui::DialogRequest::Kind::SaveFile, {arquivo});
    dialogs.Expect(QStringLiteral("Exportação do grid concluída."));
    ClickButton(bancada, QStringLiteral("btn_ExportaExcelNotaEntrada"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    // QFileInfo gives size 0 for a file that does not exist, so this covers a missing file as well
    // as an empty one.
    EXPECT_GT(QFileInfo(arquivo).size(), 0);

    // An empty list is not exported in silence.
    Pesquisa(CampoPesquisa::Documento, QStringLiteral("="), QStringLiteral("99999"));
    // The export below is meaningful just with an empty list, so the test stops if the search
    // found something.
    ASSERT_TRUE(Notas().isEmpty());
    dialogs.Expect(QStringLiteral("Não há notas na lista para exportar."));
    ClickButton(bancada, QStringLiteral("btn_ExportaExcelNotaEntrada"));
}

// Ctrl+P prints the list as its grid shows it, every caption whole above
// its column (the columns beyond the landscape page are left out).
TEST_F(WorkbenchTest, CtrlPListsTheInvoicesWithEveryCaptionWhole)
{
    const QString pdf = report::test::OutputPath(QStringLiteral("workbench_lista.pdf"));
    // A file left by an earlier run must not satisfy the checks below.
    QFile::remove(pdf);
    // Diverts the listing from the screen to a PDF that can be read back, and keeps the previous
    // device.
    const report::ScreenDevice anterior = report::SetScreenDevice([&](report::Report& listagem) {
        report::test::RenderPdf(listagem, pdf);
    });
    ui::testing::PressKey(bancada, Qt::Key_P, Qt::ControlModifier);
    // Put back before the checks: the lambda refers to pdf, a local that is gone once the test
    // returns, and a failing ASSERT returns early.
    report::SetScreenDevice(anterior);
    ASSERT_EQ(report::test::PdfPageCount(pdf), 1);
    report::test::SaveFirstPagePng(pdf);
    const QStringList linhas = report::test::PdfPageText(pdf, 1).split(u'\n');
    EXPECT_TRUE(linhas.contains(QStringLiteral(" Listagem Notas Entrada"))) << linhas.join(u'\n').toStdString();
    // Compared as one whole line, so a caption that was cut, wrapped or missing would break the
    // match.
    EXPECT_TRUE(linhas.contains(QStringLiteral(" Emp. Mod. Esp. Série Documento Situação Modo Categoria Remetente "
                                               "Razão Social Emissão Entrada")))
        << linhas.join(u'\n').toStdString();
    // The demo dates follow the clock: this invoice was issued eight days ago and entered seven
    // days ago.
    EXPECT_TRUE(linhas.contains(QStringLiteral(" 1 55 NFe 1 45871 ABERTA 1 102 Embalagens Sul Ltda ") +
                                QDate::currentDate().addDays(-8).toString(QStringLiteral("dd/MM/yyyy ")) +
                                QDate::currentDate().addDays(-7).toString(QStringLiteral("dd/MM/yyyy"))))
        << linhas.join(u'\n').toStdString();
}

TEST_F(WorkbenchTest, NewAlterAndDeleteGoThroughTheDetailForm)
{
    // Stands for what the clerk would fill in on the detail form; here it writes a valid new
    // invoice into the query.
    Detalhe().edicao = [this](data::Query& q) { PreencheNotaValida(q); };
    ClickButton(bancada, QStringLiteral("B_Novo"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    // Looks in the table itself, since a row in the open list would not prove that it was saved.
    const QVariant nova = Scalar(QStringLiteral("SELECT SEQUENCIAL_NOTA_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA "
                                                "WHERE NOTA_ENTRADA = 9001 AND CODIGO_FORNECEDOR = 102"));
    ASSERT_FALSE(nova.isNull()) << "the new invoice was saved";

    // Alter and Delete act on the current row, so the invoice is located before each click.
    ASSERT_TRUE(bancada->Q_Nota_Entrada->Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), 3.0));
    Detalhe().chaveHabilitada = false;
    Detalhe().edicao = [](data::Query& q) { q.FieldByName(u"OBSERVACOES").SetValue(QStringLiteral("Conferida")); };
    ClickButton(bancada, QStringLiteral("B_Altera"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT OBSERVACOES FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 3"))
                  .toString(),
              QStringLiteral("Conferida"));
    // Invoice 3 comes from issuer 101, the code in the recorded call.
    EXPECT_TRUE(Detalhe().chamadas.contains(QStringLiteral("PreparaAlteracao 101")));

    ASSERT_TRUE(bancada->Q_Nota_Entrada->Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), 1.0));
    // Two boxes for one click: the confirmation, answered yes, and then the refusal because of
    // related documents.
    dialogs.Expect(QStringLiteral("Deseja excluir registro?"), ui::mrYes);
    dialogs.Expect(QStringLiteral("Nota Possui Documentos Relacionados."));
    ClickButton(bancada, QStringLiteral("B_Exclui"));
    ASSERT_TRUE(bancada->Q_Nota_Entrada->Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), 4.0));
    dialogs.Expect(QStringLiteral("Deseja excluir registro?"), ui::mrYes);
    ClickButton(bancada, QStringLiteral("B_Exclui"));
    // One of the two is left: the refused deletion kept invoice 1 and the confirmed one removed
    // invoice 4.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA IN (1, 4)"))
                  .toInt(),
              1);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// What the import's road was asked, in this test's place.
class ConclusaoDeTeste : public IConclusaoImportacaoPendente {
public:
    // The text returned here is what the workbench puts into its question to the clerk. The call
    // is recorded with the key, so 3.0 reads "Pendencias 3".
    QString Pendencias(double sequencial) override
    {
        pedidos << QStringLiteral("Pendencias %1").arg(sequencial);
        return QStringLiteral("fechamento da nota");
    }
    // Completes nothing in the database; it records the request and returns the summary that the
    // workbench then shows.
    QString Conclui(double sequencial) override
    {
        pedidos << QStringLiteral("Conclui %1").arg(sequencial);
        return QStringLiteral("Etapas concluídas agora: fechamento da nota.");
    }
    // The requests in the order they came.
    QStringList pedidos;
};

// An invoice an import stored and did not finish: opening it tells the clerk
// what it owes and completes it when asked to; either way it then opens. An
// invoice that owes nothing opens without a word.
TEST_F(WorkbenchTest, OpeningAnUnfinishedImportOffersToCompleteIt)
{
    // Shared with the road, so the test can still read the requests after registering it.
    auto conclusao = std::make_shared<ConclusaoDeTeste>();
    core::Road<IConclusaoImportacaoPendente>::Register(conclusao);
    // Unregisters on leaving the test, also when an ASSERT returns early; the road is global and
    // the next tests must not find this object on it.
    struct Desfaz {
        ~Desfaz() { core::Road<IConclusaoImportacaoPendente>::Unregister(); }
    } desfaz;
    // A row in this table is what marks invoice 3 as unfinished.
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_ETAPA_IMPORTACAO (SEQUENCIAL_NOTA_ENTRADA, ETAPA) VALUES "
                        "(3, 'FECHAMENTO')"));
    const QString pergunta = QStringLiteral("Esta nota de entrada foi gravada por uma importação que não terminou; "
                                            "falta concluir: fechamento da nota.\rDeseja concluir a importação agora?");
    for (const int resposta : {ui::mrNo, ui::mrYes}) {
        SCOPED_TRACE(resposta == ui::mrYes ? "completed" : "left for later");
        conclusao->pedidos.clear();
        ASSERT_TRUE(bancada->Q_Nota_Entrada->Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), 3.0));
        dialogs.Expect(pergunta, resposta);
        // The summary appears after a yes alone; on a no, a further box would be unexpected.
        if (resposta == ui::mrYes)
            dialogs.Expect(QStringLiteral("Etapas concluídas agora: fechamento da nota."));
        ClickButton(bancada, QStringLiteral("B_Altera"));
        dialogs.VerifyDone();
        // The pending stages are asked for in both rounds, since the question names them; the
        // completion follows a yes.
        QStringList esperados{QStringLiteral("Pendencias 3")};
        if (resposta == ui::mrYes)
            esperados << QStringLiteral("Conclui 3");
        EXPECT_EQ(conclusao->pedidos, esperados);
        EXPECT_TRUE(Detalhe().chamadas.contains(QStringLiteral("PreparaAlteracao 101")));
    }
    conclusao->pedidos.clear();
    ASSERT_TRUE(bancada->Q_Nota_Entrada->Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), 1.0));
    ClickButton(bancada, QStringLiteral("B_Altera"));
    // Invoice 1 has no pending row, so the road is not even asked.
    EXPECT_TRUE(conclusao->pedidos.isEmpty());
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(WorkbenchTest, NewNeedsACompanyAndADetailForm)
{
    // The entry list accepts "<Todas>", so the refusal comes later, from New, which needs one
    // company to own the invoice.
    EscolheEmpresa(0);
    dialogs.Expect(QStringLiteral("Empresa não foi selecionada. Escolha uma empresa: \"<Todas>\" vale apenas para a "
                                   "lista de Notas de Entrada."));
    ClickButton(bancada, QStringLiteral("B_Novo"));
    EXPECT_EQ(bancada->Combo_Empresa->KeyValue().toInt(), 1) << "back on the session's company";

    // The order matters: the new workbench is made while no factory is registered and stays
    // without an editor, even though the factory returns right after. Registering it again at once
    // keeps the later tests supplied.
    bancada->Free();
    core::Road<IFabricaDetalheNota>::Unregister();
    bancada = dynamic_cast<TF_Nota_Entrada_Novo*>(core::Road<core::IWorkbenchNotaEntrada>::Get().Cria());
    core::Road<IFabricaDetalheNota>::Register(std::make_shared<FabricaDeTeste>());
    bancada->Show();
    ClickButton(bancada, QStringLiteral("B_Novo"));
    ClickButton(bancada, QStringLiteral("B_Altera"));
    // One error from each button.
    ASSERT_EQ(erros.size(), 2);
    for (const QString& erro : erros)
        EXPECT_TRUE(erro.startsWith(QStringLiteral("Função não disponível: a tela de detalhe da nota de entrada")))
            << erro.toStdString();
    // Neither failed click may leave the query in insert or edit state.
    EXPECT_EQ(bancada->Q_Nota_Entrada->State(), data::dsBrowse);
}

TEST_F(WorkbenchTest, TheOtherTabsListTheirDocumentsForOneCompany)
{
    // Changing the page is enough to load its list; Localiza is not clicked yet.
    bancada->pgPrincipal->SetActivePage(bancada->tsImportacaoXML);
    EXPECT_EQ(bancada->Q_ImportaXML->RecordCount(), 1) << "today's document addressed to company 1";
    EXPECT_FALSE(bancada->B_Novo->Enabled());
    // The import tab has a start date of its own, apart from the one used for the entry list.
    bancada->cxDataInicial->SetDate(QDate::currentDate().addDays(-40));
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    EXPECT_EQ(bancada->Q_ImportaXML->RecordCount(), 1) << "the month-old document is used by invoice 3120";
    ui::testing::Screenshot(bancada, "workbench_importacao_xml");
    ClickButton(bancada, QStringLiteral("b_importa_nota"));
    // With no document ticked, the answer goes to the result box on the tab and not to a dialog.
    EXPECT_TRUE(bancada->redtResultado->Lines().contains(
        QStringLiteral("Nenhuma nota foi selecionada para gerar a entrada!")));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();

    dialogs.Expect(QStringLiteral("Empresa não foi selecionada. Escolha uma empresa: \"<Todas>\" vale apenas para a "
                                   "lista de Notas de Entrada."));
    // On this tab "<Todas>" is refused as soon as it is chosen. EscolheEmpresa calls the handler
    // directly, so the abort reaches the test as an exception instead of ending in the event loop.
    EXPECT_THROW(EscolheEmpresa(0), ne::EAbort);
    EXPECT_EQ(bancada->Combo_Empresa->KeyValue().toInt(), 1) << "back on the session's company";

    bancada->pgPrincipal->SetActivePage(bancada->tsNotasEntrada);
    EXPECT_TRUE(bancada->B_Novo->Enabled());
    // None of the entry invoices has been linked to an NF-e here, so the button has nothing to
    // open.
    dialogs.Expect(QStringLiteral("Nenhum Documento Selecionado ou Documento Não Possui Uma NFe Correspondente!"));
    ClickButton(bancada, QStringLiteral("BtneDoc"));
}

// The e-Doc button hands the invoice's NF-e to the manager the company's
// settings choose, named as the workbench; the list comes back on the row
// the clerk clicked.
TEST_F(WorkbenchTest, TheEdocButtonOpensTheCompanysManagerOnTheInvoicesNfe)
{
    // The three listed invoices get the same NF-e, so whichever row is current has one to open.
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET ID_NOTA_FISCAL = 1 WHERE SEQUENCIAL_NOTA_ENTRADA IN (1, 3, 4)"));
    // Registers a manager factory that records what it is given, for as long as this object lives.
    const edoc::testing::RegistroFabricaGravada registro(edoc::kGerenciadorComponentes);
    // Reloads the list, which was read before the update and does not hold the NF-e yet.
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    ui::DBGrid* grade = bancada->grd_NotasEntrada;
    ASSERT_EQ(grade->RowCount(), 3);
    // Clicks row 2 to learn its key, then row 0, then row 2 again. The check in between proves
    // that a click really moves the current row, without which the final comparison would mean
    // nothing.
    ClicaCelula(grade, 2, QStringLiteral("NOTA_ENTRADA"));
    const double escolhida = bancada->Q_Nota_Entrada->FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat();
    ClicaCelula(grade, 0, QStringLiteral("NOTA_ENTRADA"));
    ASSERT_NE(bancada->Q_Nota_Entrada->FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat(), escolhida);
    ClicaCelula(grade, 2, QStringLiteral("NOTA_ENTRADA"));
    ClickButton(bancada, QStringLiteral("BtneDoc"));
    const edoc::testing::VistoPeloGerenciador& visto = registro.fabrica->visto;
    EXPECT_EQ(visto.parametros.codigoEmpresa, 1);
    EXPECT_EQ(visto.transportadora, 0);
    EXPECT_EQ(visto.identificador, QStringLiteral("Ex_F_Nota_Entrada_Novo"));
    EXPECT_EQ(visto.idNota, 1);
    // Compared by key and not by row number, because the list is reloaded after the manager
    // closes.
    EXPECT_EQ(bancada->Q_Nota_Entrada->FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat(), escolhida)
        << "the list came back on another invoice";
}

// The list's right-click menu draws its separators as lines only, and the
// species reads one way whether the invoice was typed long ago ("NFE") or
// imported ("NFe").
TEST_F(WorkbenchTest, TheMenuAndTheSpeciesColumnReadCleanly)
{
    // Counted so that a menu without separators cannot pass the loop unchecked.
    int separadores = 0;
    for (const QAction* acao : bancada->PopupMenu1->Menu()->actions())
        if (acao->isSeparator()) {
            ++separadores;
            EXPECT_TRUE(acao->text().isEmpty()) << acao->text().toStdString();
        }
    EXPECT_GT(separadores, 0);

    // Stores the two spellings on different invoices; the third keeps its NF.
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET ESPECIE = 'NFe' WHERE SEQUENCIAL_NOTA_ENTRADA = 3"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET ESPECIE = 'NFE' WHERE SEQUENCIAL_NOTA_ENTRADA = 1"));
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    ui::DBGrid* grade = bancada->grd_NotasEntrada;
    QStringList especies;
    for (int linha = 0; linha < grade->RowCount(); ++linha)
        especies << grade->CellText(linha, QStringLiteral("ESPECIE"));
    especies.sort();
    // Both spellings must read NFe in the grid.
    EXPECT_EQ(especies, (QStringList{"NF", "NFe", "NFe"}));
    // The column changes the text for display alone; the table still holds NFE.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ESPECIE FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1"))
                  .toString(),
              QStringLiteral("NFE"))
        << "the stored species is the invoice's own";
}

// The tab of the carriers' CT-e shows only for a company with the multi CT-e
// integration switched on, and lists that company's documents.
TEST_F(WorkbenchTest, TheMultiCteTabFollowsTheIntegrationAndListsTheCompanysDocuments)
{
    // Hides and shows the form after changing the setting, because the show is what reads it
    // again.
    const auto integracao = [this](int ativa) {
        Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET ATIVAR_INTEGRACAO_MULTI_CTE = %1 "
                            "WHERE CODIGO_EMPRESA = 1")
                 .arg(ativa));
        bancada->Hide();
        bancada->Show();
    };
    integracao(0);
    EXPECT_FALSE(bancada->tsMultiCte->TabVisible());

    // A header row and its item for company 1, issued today so that they fall within the tab's
    // period.
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.MULTICTE (ID_MULTICTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, "
                        "CODIGO_FORNECEDOR, DATA_EMISSAO, VALOR_TOTAL, SITUACAO) "
                        "VALUES (901, 1, 7702, '1', 102, TRUNC(SYSDATE), 512.40, 'P')"));
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.ITEM_MULTICTE (ID_ITEM_MULTICTE, ID_MULTICTE, CTE_CHAVE_ACESSO, "
                        "CTE_NUMERO, CTE_SERIE, CTE_DATA_EMISSAO, CTE_FINALIZADO) "
                        "VALUES (901, 901, '41261223456789000106570010000077021000077020', 7702, '1', TRUNC(SYSDATE), 0)"));
    integracao(1);
    // The helper also asserts that the tab is visible, which is the other half of the check made
    // above with the integration off.
    ClicaAba(bancada->pgPrincipal, bancada->tsMultiCte);
    EXPECT_EQ(bancada->pgPrincipal->ActivePage(), bancada->tsMultiCte);
    ui::DBGrid* grade = bancada->grd_MultiCTE;
    QStringList documentos;
    for (int linha = 0; linha < grade->RowCount(); ++linha)
        documentos << grade->CellText(linha, QStringLiteral("CTE_NUMERO"));
    EXPECT_TRUE(documentos.contains(QStringLiteral("7702"))) << documentos.join(u' ').toStdString();
    EXPECT_FALSE(documentos.contains(QStringLiteral("9001"))) << "company 2's document";
    ui::testing::Screenshot(bancada, "workbench_multi_cte");
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// Does not use the fixture, whose constructor would open a workbench before the setting could be
// changed.
TEST(WorkbenchConfiguration, AWorkbenchTheConfigurationSwitchedOffSaysSoAndCloses)
{
    ui::App();
    test::StandInDb standIn;
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET ATIVA_NOTA_ENTRADA_UNIFICADA = 0"));
    ui::testing::ScriptedDialogs dialogs;
    // Queued before the form is made, since the message may appear while it is being created.
    dialogs.Expect(QStringLiteral("É necessário configurar o sistema para ativar a utilização da tela!"));
    ui::Form* bancada = core::Road<core::IWorkbenchNotaEntrada>::Get().Cria();
    // Lets pending events run, so that a close posted during creation takes effect before the
    // check.
    QApplication::processEvents();
    EXPECT_FALSE(bancada->isVisible());
    // An invalid value means that the key was never set; a workbench that had opened and closed
    // normally would leave 0.
    EXPECT_EQ(standIn.Conn().Session().values.value(QStringLiteral("NOTA_SUPRIMENTO")), QVariant());
    // The form closed itself but still exists, so the test frees it.
    bancada->Free();
}

} // namespace
} // namespace ne::entry_invoice::testing
