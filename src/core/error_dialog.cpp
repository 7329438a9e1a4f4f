/*
 * Turns an exception handed over by the application into what the user sees: nothing for an
 * EAbort, a grid of accounting inconsistencies when the message carries the CTB_ONLINE marker, a
 * modal message otherwise. Translate is the way in; for plain messages it leads to MostraErro,
 * which has Traduz ask the server for better words and falls back on the original text when that
 * fails. The flag traduzindo_ keeps an error raised during a translation from asking the server
 * again. On the accounting path the server records rows, the second form shows or prints them, and
 * a TrabalhoDesfeito rolls them back.
 */
#include "core/error_dialog.h"

#include "core/data_module.h"

#include "core/global_forms.h"
#include "core/u_vorna_db.h"

#include "platform/data/database.h"
#include "platform/data/types.h"
#include "platform/report/dataset_rows.h"
#include "platform/report/printing.h"
#include "platform/ui/application.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"
#include "platform/util/tdatetime.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QScopeGuard>

namespace ne::core {

// Handed to CreateForm when a marked error arrives and emptied again by the form's destructor, so
// it must not be kept or used after ProcessaInconsistenciasContabeis.
TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

// Searched for anywhere in the error text, with exact case; its presence alone sends an error to
// the report instead of the dialog.
const QString kMarcaContabil = QStringLiteral("CTB_ONLINE");
const QString kSavepoint = QStringLiteral("ne_inconsistencia_contabil");
const QColor kNavy(0, 0, 128);

QPixmap Fundo(int width, int height)
{
    QPixmap picture(width, height);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, QColor(225, 232, 245));
    painter.fillRect(picture.rect(), gradient);
    return picture;
}

const GlobalFormRegistration kErroRegistrado(GlobalForm::F_Erro, F_Erro);
// The comma operator lets a constant's initialiser install the hook while static data is set up.
// F_Erro is read when the hook runs, not when it is installed, so the dialog may be created later
// but must exist by the first error.
const bool kTradutorLigado = (TraduzNoDialogo = [](QObject* sender, const std::exception& error) {
                                  F_Erro->Translate(sender, error);
                              },
                              true);

// The inconsistencies this call records live in a transaction of their own
// (or a savepoint of the caller's), so undoing it removes exactly the rows
// this session wrote and no other session ever sees them.
class TrabalhoDesfeito {
public:
    // Whether a transaction is open is asked before anything is started; the answer decides
    // between a transaction of its own and a savepoint, and Desfaz must later take the same
    // branch.
    explicit TrabalhoDesfeito(ne::data::Database& database)
        : database_(database), proprio_(!database.InTransaction())
    {
        if (proprio_)
            database_.StartTransaction();
        else
            database_.Conn().Execute(("SAVEPOINT " + kSavepoint).toStdString(), {});
    }
    TrabalhoDesfeito(const TrabalhoDesfeito&) = delete;
    TrabalhoDesfeito& operator=(const TrabalhoDesfeito&) = delete;
    void Desfaz()
    {
        if (desfeito_)
            return;
        // Set before the undoing starts, so that when a statement below throws, the destructor
        // does not try the same thing a second time.
        desfeito_ = true;
        if (proprio_) {
            // The transaction may already have ended by the time this runs; then there is nothing
            // left to roll back.
            if (database_.InTransaction())
                database_.Rollback();
            return;
        }
        // The caller's transaction stays open with its earlier work intact; only what came after
        // the savepoint is undone. Rolling back to a savepoint leaves it defined, hence the
        // release.
        database_.Conn().Execute(("ROLLBACK TO SAVEPOINT " + kSavepoint).toStdString(), {});
        database_.Conn().Execute(("RELEASE SAVEPOINT " + kSavepoint).toStdString(), {});
    }
    // Does nothing when Desfaz has already been called, as on the normal road. It matters when
    // recording, or clearing, the rows throws first. No exception may leave a destructor, as that
    // would end the program.
    ~TrabalhoDesfeito()
    {
        try {
            Desfaz();
        } catch (...) {
            // Only reached while another error is on its way out; that one counts.
        }
    }

private:
    ne::data::Database& database_;
    // True when this object started the transaction; false when it only set a savepoint in the
    // caller's.
    bool proprio_;
    bool desfeito_ = false;
};

} // namespace

// ------------------------------------------------------------------ TF_Erro

TF_Erro::TF_Erro(QWidget* owner) : Form(owner, QStringLiteral("F_Erro"))
{
    using namespace ne::ui;
    SetCaption(QStringLiteral("Mensagem"));
    SetBorderStyle(FormBorderStyle::None);
    SetPosition(FormPosition::ScreenCenter);
    SetClientSize(479, 208);
    SetColor(Qt::white);

    // Created before the other controls, so they are stacked above it; the memo's transparent
    // background then lets the gradient show behind the text.
    Image1 = new Image(this, QStringLiteral("Image1"));
    Image1->SetBounds(0, 0, 479, 208);
    Image1->SetStretch(true);
    Image1->SetPicture(Fundo(479, 208));
    Image2 = new Image(this, QStringLiteral("Image2"));
    Image2->SetBounds(16, 16, 48, 48);
    Image2->SetPicture(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));

    Memo1 = new Memo(this, QStringLiteral("Memo1"));
    Memo1->SetBounds(80, 16, 383, 140);
    Memo1->SetReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->SetFontColor(kNavy);
    Memo1->setStyleSheet(QStringLiteral("background: transparent"));

    PopupMenu1 = new PopupMenu(this, QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->AddItem(QStringLiteral("Copiarinformaestcnicas1"),
                                                  QStringLiteral("Copiar informações técnicas"), {},
                                                  [this] { Copiarinformaestcnicas1Click(); });
    Fechar1 = PopupMenu1->AddItem(QStringLiteral("Fechar1"), QStringLiteral("Fechar"), QStringLiteral("Enter"),
                                  [this] { SpeedButton1Click(); });
    // Given to the memo as well as to the form, so the menu is offered over the text and beside
    // it.
    Memo1->SetPopupMenu(PopupMenu1);
    SetPopupMenu(PopupMenu1);

    SpeedButton1 = new SpeedButton(this, QStringLiteral("SpeedButton1"), QStringLiteral("&OK"));
    SpeedButton1->SetBounds(383, 168, 80, 28);
    SpeedButton1->SetFontBold(true);
    SpeedButton1->SetFontColor(kNavy);
    SpeedButton1->setFlat(true);
    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
}

TF_Erro::~TF_Erro()
{
    // Translate makes further instances of this class; destroying one of them must not empty the
    // global that points to the main dialog.
    if (F_Erro == this)
        F_Erro = nullptr;
}

// A modal result other than mrNone ends the ShowModal in MostraErro; the button and the menu item
// both close the dialog this way.
void TF_Erro::SpeedButton1Click() { SetModalResult(ne::ui::mrOk); }

void TF_Erro::Copiarinformaestcnicas1Click()
{
    // Copies both texts: the one on display, then, after an empty line, the technical one, which
    // still has the SQL statement and any note Traduz added about a failed translation.
    const QStringList linhas{QStringLiteral("****** Mensagem Exibida ******"), Memo1->Text(), QString(),
                             QStringLiteral("****** Mensagem Técnica ******"), sMensagemTecnica};
    QGuiApplication::clipboard()->setText(linhas.join(u'\n') + u'\n');
}

// The order of the tests matters. An EAbort is a silent cancel and ends here; the accounting
// marker is looked for before the busy check, so such an error opens the report even while this
// dialog is showing. Errors from the report itself pass to the caller.
void TF_Erro::Translate(QObject*, const std::exception& error)
{
    if (dynamic_cast<const ne::EAbort*>(&error))
        return;
    const QString mensagem = QString::fromUtf8(error.what());
    if (mensagem.contains(kMarcaContabil, Qt::CaseSensitive)) {
        ProcessaInconsistenciasContabeis();
        return;
    }
    // An error raised while this dialog is busy (translating, or already
    // showing another error) gets a dialog of its own.
    if (traduzindo_ || IsModal()) {
        // Reusing this instance would overwrite the message on display and start a second
        // ShowModal on it. The extra dialog lives only for this block, since ShowModal returns
        // when the user closes it. If this one is merely showing, the copied flag is false and the
        // new one translates as usual; if it is translating, the new one shows the local reason.
        ne::ui::FormPtr<TF_Erro> outro(ne::ui::Form::Create<TF_Erro>(ne::ui::App().MainWindow()));
        outro->traduzindo_ = traduzindo_; // no second translation while the server fails
        outro->MostraErro(mensagem, ne::data::UserMessage(error));
        return;
    }
    MostraErro(mensagem, ne::data::UserMessage(error));
}

void TF_Erro::MostraErro(const QString& mensagem, const QString& motivo)
{
    // The whole text goes to the server, whose words may depend on the
    // statement (a refused delete); the clerk reads them without any SQL,
    // which stays in the technical information.
    sMensagemTecnica = mensagem;
    // sMensagemTecnica has to be set before this line, because Traduz appends to it on failure.
    // With traduzindo_ set, `motivo` is shown and the server is left alone. WithoutStatement also
    // covers the case where Traduz hands the original message back.
    Memo1->SetText(traduzindo_ ? motivo : ne::data::WithoutStatement(Traduz(mensagem)));
    // Clears the result left by the previous showing, as the global dialog is used again and
    // again.
    SetModalResult(ne::ui::mrNone);
    ShowModal();
}

QString TF_Erro::Traduz(const QString& mensagem)
{
    traduzindo_ = true;
    // Resets the flag on each way out, the early returns and exceptions included; left set, it
    // would stop later errors from being translated.
    const auto fim = qScopeGuard([this] { traduzindo_ = false; });
    try {
        ne::data::Query query(this);
        query.SetDatabaseName(AliasBanco());
        query.SQL().SetText(QStringLiteral("select vorna.pkg_erro.mensagem_erro(:1) mensagem from dual"));
        // Bound as a parameter, so quotes or colons within the message cannot disturb the
        // statement.
        query.ParamByName(u"1").SetAsString(mensagem);
        query.Open();
        return query.IsEmpty() ? QString() : query.FieldByName(u"MENSAGEM").AsString();
    } catch (const std::exception& falha) {
        // The server cannot translate now (it may be the very fault being
        // reported): the user still sees what happened.
        sMensagemTecnica += QStringLiteral("\n(Mensagem não traduzida pelo servidor: %1)").arg(QString::fromUtf8(falha.what()));
        return mensagem;
    }
}

// Records the inconsistencies, shows them, clears them and undoes the work, in that order. A
// failure while showing is held back until the clearing has run, then passed on.
void TF_Erro::ProcessaInconsistenciasContabeis()
{
    ne::data::Database& database = ne::data::Database::ByAlias(AliasBanco(), objectName());
    // Must come before the recording call: only rows written after this point are covered by the
    // undo.
    TrabalhoDesfeito trabalho(database);
    database.ExecSQL(QStringLiteral("BEGIN") + QStringLiteral("  VORNA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;")
                     + QStringLiteral("END;"));
    std::exception_ptr falha;
    try {
        ne::ui::FormPtr<TF_ProcessarContabilizacaoInconsistencia> relatorio(
            ne::ui::Form::CreateForm(F_ProcessarContabilizacaoInconsistencia, ne::ui::App().MainWindow()));
        // Closed first so that Open runs the select now, after the rows were recorded. With no
        // rows the form is never shown and the user sees nothing.
        relatorio->Q_Inconsistencia->Close();
        relatorio->Q_Inconsistencia->Open();
        if (!relatorio->Q_Inconsistencia->IsEmpty())
            relatorio->ShowModal();
    } catch (...) {
        // Kept instead of thrown on, because the clearing below must run whether or not the report
        // could be shown.
        falha = std::current_exception();
    }
    try {
        database.ExecSQL(QStringLiteral("BEGIN") + QStringLiteral("  VORNA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
                         + QStringLiteral("END;"));
        trabalho.Desfaz();
    } catch (...) {
        // The first error wins: a failure in clearing is reported only if showing went well.
        // Either way `trabalho` still undoes the rows as it goes out of scope.
        if (!falha)
            throw;
    }
    if (falha)
        std::rethrow_exception(falha);
}

// ------------------------------------------------------------------ inconsistency report

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* owner)
    : Form(owner, QStringLiteral("F_ProcessarContabilizacaoInconsistencia"))
{
    using namespace ne::ui;
    SetCaption(QStringLiteral("Inconsistências Contábeis"));
    SetPosition(FormPosition::ScreenCenter);
    SetClientSize(760, 420);

    Panel_ToolBar = new Panel(this, QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->SetAlign(Align::Top);
    Panel_ToolBar->SetHeight(37);
    ToolBar1 = new ToolBar(Panel_ToolBar, QStringLiteral("ToolBar1"));
    ToolBar1->SetAlign(Align::Client);
    B_Imprime = new Button(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                           QStringLiteral("Imprimir o relatório"));
    B_Imprime->OnClick = [this] { B_ImprimeClick(); };
    B_Sair = new Button(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Sair"));
    // Needs no click handler: the modal result on the button closes the form.
    B_Sair->SetModalResult(mrCancel);

    Q_Inconsistencia = new ne::data::Query(this);
    Q_Inconsistencia->setObjectName(QStringLiteral("Q_Inconsistencia"));
    // Must be the same alias that ProcessaInconsistenciasContabeis records through, as the rows
    // are not committed and another session would not see them.
    Q_Inconsistencia->SetDatabaseName(AliasBanco());
    // `i.*` brings the full DESCRICAO_ERRO, which the printed report uses; DESCRICAO is its first
    // 250 characters, for the grid. A text of 400 characters is thus cut to 250 on screen and
    // printed whole.
    Q_Inconsistencia->SQL().SetText(QStringLiteral(
        "SELECT i.*, substr(i.descricao_erro, 1, 250) descricao\n"
        "  FROM vorna_fis.inconsistencia_contabilizacao i\n"
        " ORDER BY i.data, i.especie"));
    DS_Inconsistencia = new ne::data::DataSource(this);
    DS_Inconsistencia->SetDataSet(Q_Inconsistencia);

    cxGrid1 = new DBGrid(this, QStringLiteral("cxGrid1"), DS_Inconsistencia);
    cxGrid1->SetAlign(Align::Client);
    cxGrid1->SetReadOnly(true);
    // The summary counts rows; it does not add up the company codes. It appears in the footer
    // switched on below.
    cxGrid1->AddColumn(QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Empresa"), 60)
        .SetSummary(SummaryKind::Count, QStringLiteral("Total:|0"));
    cxGrid1->AddColumn(QStringLiteral("DATA"), QStringLiteral("Data"), 80).SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    cxGrid1->AddColumn(QStringLiteral("CHAVE"), QStringLiteral("Chave"), 140);
    cxGrid1->AddColumn(QStringLiteral("ESPECIE"), QStringLiteral("Espécie"), 60);
    cxGrid1->AddColumn(QStringLiteral("DOCUMENTO"), QStringLiteral("Documento"), 90);
    cxGrid1->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 300);
    cxGrid1->SetFooterVisible(true);
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    if (F_ProcessarContabilizacaoInconsistencia == this)
        F_ProcessarContabilizacaoInconsistencia = nullptr;
}

// Prepares the company and period texts once, when the form is created; the report copies them
// into its title just before printing.
void TF_ProcessarContabilizacaoInconsistencia::FormCreate()
{
    sEmpresaContabil = NomeEmpresa(EmpresaAtual());
    const QString inicio = ne::DateToStr(ne::DateTimeFromQDateTime(DataHoraServidor()));
    const QString fim = ne::DateToStr(ne::DateTimeFromQDateTime(DataHoraServidor()));
    sPeriodoContabil = inicio + QStringLiteral(" a ") + fim;
}

// Builds the layout only; B_ImprimeClick attaches the rows. The returned report holds a handler
// that refers to this form, so it must not be printed after the form is gone.
std::unique_ptr<ne::report::Report> TF_ProcessarContabilizacaoInconsistencia::CriaRelatorio()
{
    using namespace ne::report;
    auto relatorio = std::make_unique<Report>();
    relatorio->Page().paper = PaperSize::A4();
    relatorio->SetTitle(QStringLiteral("Relação Inconsistências Contabilização"));

    Band& titulo = relatorio->AddBand(BandKind::Title, QStringLiteral("ppTitleBand1"), 22);
    auto& nome = titulo.Add<Label>(QStringLiteral("pplbTitulo"), QRectF(0, 0, 190, 8),
                                   QStringLiteral("Relação Inconsistências Contabilização"));
    nome.SetFont(ReportFont(13, true));
    nome.SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    titulo.Add<Label>(QStringLiteral("pplbEmpresa"), QRectF(0, 10, 190, 5));
    titulo.Add<Label>(QStringLiteral("pplbPeriodo"), QRectF(0, 15, 190, 5));

    struct Coluna {
        const char* campo;
        const char* titulo;
        double esquerda, largura;
    };
    // Each column starts one unit after the previous one ends: "Data" covers 17 to 17 + 18 = 35
    // and "Chave" begins at 36. The last ends at 112 + 78 = 190, the width of the title, so
    // widening one column means shifting those after it and narrowing another.
    const Coluna colunas[] = {{"CODIGO_EMPRESA", "Empresa", 0, 16},  {"DATA", "Data", 17, 18},
                              {"CHAVE", "Chave", 36, 38},          {"ESPECIE", "Espécie", 75, 15},
                              {"DOCUMENTO", "Documento", 91, 20}, {"DESCRICAO_ERRO", "Descrição", 112, 78}};
    Band& cabecalho = relatorio->AddBand(BandKind::ColumnHeader, QStringLiteral("ppHeaderBand1"), 6);
    Band& detalhe = relatorio->AddBand(BandKind::Detail, QStringLiteral("ppDetailBand1"), 5);
    for (const Coluna& coluna : colunas) {
        // Headings go through fromUtf8 because some have accents; field names are plain ASCII,
        // where fromLatin1 is enough.
        cabecalho.Add<Label>(QStringLiteral("pplb") + QString::fromLatin1(coluna.campo),
                             QRectF(coluna.esquerda, 0, coluna.largura, 5), QString::fromUtf8(coluna.titulo))
            .SetFont(ReportFont(8, true));
        // Only DATA gets a display mask; the other fields are given an empty one.
        auto& campo = detalhe.Add<DataField>(QStringLiteral("ppDB") + QString::fromLatin1(coluna.campo),
                                             QRectF(coluna.esquerda, 0, coluna.largura, 5),
                                             QString::fromLatin1(coluna.campo),
                                             QString::fromLatin1(coluna.campo) == u"DATA" ? QStringLiteral("dd/mm/yyyy")
                                                                                           : QString());
        campo.SetFont(ReportFont(8));
        // The whole description, over as many lines as it needs.
        if (QString::fromLatin1(coluna.campo) == u"DESCRICAO_ERRO")
            campo.SetStretch(true);
    }

    Band& rodape = relatorio->AddBand(BandKind::PageFooter, QStringLiteral("ppFooterBand1"), 6);
    rodape.Add<Label>(QStringLiteral("pplbSistema"), QRectF(0, 0, 90, 5), NomeInstalacao());
    rodape.Add<Label>(QStringLiteral("pplbEmissao"), QRectF(100, 0, 18, 5), QStringLiteral("Emissão:"));
    rodape.Add<SystemData>(QStringLiteral("ppSystemData1"), QRectF(118, 0, 30, 5), SystemData::Kind::Date,
                           QStringLiteral("dd/mm/yyyy"));
    rodape.Add<Label>(QStringLiteral("pplbPagina"), QRectF(160, 0, 12, 5), QStringLiteral("Pag.:"));
    rodape.Add<SystemData>(QStringLiteral("ppSystemData2"), QRectF(172, 0, 18, 5), SystemData::Kind::PageNumber);

    // The labels are looked up by name, so these names must stay equal to those given in the title
    // band. They were created without text and are filled here.
    relatorio->OnBeforePrint = [this](Report& report) {
        report.Find<Label>(QStringLiteral("pplbEmpresa"))->SetCaption(QStringLiteral("Empresa: ") + sEmpresaContabil);
        report.Find<Label>(QStringLiteral("pplbPeriodo"))->SetCaption(QStringLiteral("Período: ") + sPeriodoContabil);
    };
    return relatorio;
}

// Prints from the same query that feeds the grid, so the grid is detached during the run and the
// user's row is put back afterwards.
void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    std::unique_ptr<ne::report::Report> relatorio = CriaRelatorio();
    ne::report::DataSetRows linhas(*Q_Inconsistencia);
    relatorio->SetDataSource(&linhas);
    // Keeps the grid from following the cursor while the report reads through the rows.
    Q_Inconsistencia->DisableControls();
    const ne::data::Bookmark posicao = Q_Inconsistencia->GetBookmark();
    // Its destructor runs also when printing throws; without it the grid would stay detached from
    // the query. It must therefore be declared before PrintReport is called.
    struct Volta {
        ne::data::Query& query;
        ne::data::Bookmark posicao;
        ~Volta()
        {
            // The position is restored before the controls are enabled, so the grid wakes up on
            // the user's row. The bookmark is tested first, as it may no longer point to a row.
            if (query.BookmarkValid(posicao))
                query.GotoBookmark(posicao);
            query.EnableControls();
        }
    } volta{*Q_Inconsistencia, posicao};
    ne::report::PrintReport(*relatorio, false);
}

} // namespace ne::core
