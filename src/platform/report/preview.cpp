#include "platform/report/preview.h"

#include "platform/report/page_sink.h"
#include "platform/report/printing.h"
#include "platform/report/report.h"
#include "platform/ui/application.h"

#include <QGuiApplication>
#include <QScreen>

#include <utility>

namespace ne::report {

TF_Preview* F_Preview = nullptr;

namespace {

const QStringList kZoomChoices{QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                               QStringLiteral("Tamanho Normal"),    QStringLiteral("10%"),
                               QStringLiteral("25%"),               QStringLiteral("50%"),
                               QStringLiteral("75%"),               QStringLiteral("100%"),
                               QStringLiteral("150%")};

// Scrolling by the page keys goes in steps of ten increments.
constexpr int kPageKeyIncrements = 10;

ui::SpeedButton* NavigationButton(QWidget* parent, const QString& name, const QString& glyph, const QString& hint,
                                  std::function<void()> onClick)
{
    auto* button = new ui::SpeedButton(parent, name, glyph, hint);
    button->SetAlign(ui::Align::Left);
    button->SetWidth(28);
    button->SetTabStop(false);
    button->OnClick = std::move(onClick);
    return button;
}

} // namespace

TF_Preview::TF_Preview(QWidget* owner) : Form(owner, QStringLiteral("F_Preview"))
{
    SetCaption(QStringLiteral("Visualização"));
    SetPosition(ui::FormPosition::ScreenCenter);
    SetWindowState(ui::FormWindowState::Maximized);
    // The size it keeps where nothing maximises it (no window manager): room
    // for the whole tool bar and a page at a readable width, within the screen.
    QSize normalSize(900, 680);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        normalSize = normalSize.boundedTo(screen->availableSize());
    resize(normalSize);

    ToolBar1 = new ui::ToolBar(this, QStringLiteral("ToolBar1"));
    ToolBar1->SetAlign(ui::Align::Top);
    ToolBar1->SetButtonSize(67, 30);
    B_Imprime = new ui::Button(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                               QStringLiteral("Imprimir o relatório"));
    B_Imprime->SetTabStop(false);
    B_Imprime->OnClick = [this] { B_ImprimeClick(); };
    B_Sair = new ui::Button(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                            QStringLiteral("Fechar a janela"));
    B_Sair->SetTabStop(false);
    B_Sair->OnClick = [this] { B_SairClick(); };
    ToolBar1->AddSeparator(QStringLiteral("ToolButton1"));

    Panel4 = new ui::Panel(ToolBar1, QStringLiteral("Panel4"));
    Panel4->setFixedSize(420, 30);
    ToolBar1->AddItem(Panel4, false);
    Panel2 = new ui::Panel(Panel4, QStringLiteral("Panel2"), QStringLiteral("Paginação"));
    Panel2->SetAlign(ui::Align::Left);
    Panel2->SetWidth(230);
    SpeedButton3 = NavigationButton(Panel2, QStringLiteral("SpeedButton3"), QStringLiteral("|<"),
                                    QStringLiteral("Primeira página"), [this] { ppViewer1->FirstPage(); });
    SpeedButton4 = NavigationButton(Panel2, QStringLiteral("SpeedButton4"), QStringLiteral("<"),
                                    QStringLiteral("Página anterior"), [this] { ppViewer1->PriorPage(); });
    NumEdit1 = new ui::TNumEdit(Panel2, QStringLiteral("NumEdit1"));
    NumEdit1->SetDecimals(0);
    NumEdit1->SetAlignment(ui::TextAlignment::Center);
    NumEdit1->SetHint(QStringLiteral("Ir para a página ..."));
    NumEdit1->SetAlign(ui::Align::Left);
    NumEdit1->SetWidth(60);
    NumEdit1->OnEnter = [this] { NumEdit1Enter(); };
    NumEdit1->OnExit = [this] { NumEdit1Exit(); };
    NumEdit1->OnKeyDown = [this](int& key, Qt::KeyboardModifiers modifiers) { NumEdit1KeyDown(key, modifiers); };
    SpeedButton5 = NavigationButton(Panel2, QStringLiteral("SpeedButton5"), QStringLiteral(">"),
                                    QStringLiteral("Próxima página"), [this] { ppViewer1->NextPage(); });
    SpeedButton6 = NavigationButton(Panel2, QStringLiteral("SpeedButton6"), QStringLiteral(">|"),
                                    QStringLiteral("Última página"), [this] { ppViewer1->LastPage(); });
    Panel3 = new ui::Panel(Panel4, QStringLiteral("Panel3"), QStringLiteral("Zoom"));
    Panel3->SetAlign(ui::Align::Client);
    AdrockComboBox1 = new ui::ComboBox(Panel3, QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->SetHint(QStringLiteral("Zoom"));
    AdrockComboBox1->SetItems(kZoomChoices);
    AdrockComboBox1->SetAlign(ui::Align::Client);
    AdrockComboBox1->OnChange = [this] { AdrockComboBox1Change(); };

    Panel1 = new ui::Panel(this, QStringLiteral("Panel1"));
    Panel1->SetAlign(ui::Align::Bottom);
    Panel1->SetHeight(22);
    L_Status = new ui::Label(Panel1, QStringLiteral("L_Status"), QStringLiteral("..."));
    L_Status->SetAlign(ui::Align::Client);

    ppViewer1 = new PageViewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->SetZoomMode(PageViewer::ZoomMode::PageWidth);
    QObject::connect(ppViewer1, &PageViewer::PageChanged, this, [this](int page) { NumEdit1->SetValue(page); });
    QObject::connect(ppViewer1, &PageViewer::StatusChanged, this,
                     [this](const QString& status) { L_Status->SetCaption(status); });

    PopupMenu1 = new ui::PopupMenu(this, QStringLiteral("PopupMenu1"));
    PopupMenu1->AddItem(QStringLiteral("Imprime1"), QStringLiteral("Imprime"), QStringLiteral("Ctrl+P"),
                        [this] { B_Imprime->Click(); });
    PopupMenu1->AddSeparator(QStringLiteral("N1"));
    PopupMenu1->AddItem(QStringLiteral("Iraparapgina1"), QStringLiteral("Ir para página ..."),
                        QStringLiteral("Ctrl+G"), [this] { NumEdit1->SetFocus(); });
    PopupMenu1->AddItem(QStringLiteral("Zoom1"), QStringLiteral("Zoom"), QStringLiteral("Ctrl+Z"),
                        [this] { AdrockComboBox1->SetFocus(); });
    PopupMenu1->AddSeparator(QStringLiteral("N2"));
    PopupMenu1->AddItem(QStringLiteral("Sair1"), QStringLiteral("Sair"), QStringLiteral("Esc"),
                        [this] { B_Sair->Click(); });
    SetPopupMenu(PopupMenu1);
}

void TF_Preview::resizeEvent(QResizeEvent* event)
{
    Form::resizeEvent(event);
    // The viewer fills what the tool bar and the status panel leave.
    const int top = ToolBar1->Top() + ToolBar1->Height();
    ppViewer1->setGeometry(0, top, width(), std::max(0, Panel1->Top() - top));
}

void TF_Preview::Execute(Report& report)
{
    SetReport(&report);
    ShowModal();
}

void TF_Preview::FormShow()
{
    Form::FormShow();
    Executed = false;
    AdrockComboBox1->SetItemIndex(0);
    // The page box is the first control that takes the focus: entering it
    // lays the pages out as the window opens.
    NumEdit1->SetFocus();
}

void TF_Preview::ExecutePages(const QString& documentName, std::vector<PageModel> pages)
{
    documentName_ = documentName;
    pages_ = std::move(pages);
    ShowModal();
}

void TF_Preview::ProduceIfNeeded()
{
    if (Executed || (!report_ && pages_.empty()))
        return;
    Executed = true;
    if (report_) {
        ui::WaitCursor wait;
        ppViewer1->SetStatus(QStringLiteral("Gerando páginas..."));
        PageCollector pages;
        report_->Render(pages);
        ppViewer1->SetPages(pages.TakePages());
    } else {
        ppViewer1->SetPages(pages_);
    }
    QString status = QStringLiteral("%1 página(s)").arg(ppViewer1->PageCount());
    if (const QString warning = ReportFontWarning(); !warning.isEmpty())
        status += QStringLiteral(" - ") + warning;
    ppViewer1->SetStatus(status);
}

void TF_Preview::NumEdit1Enter()
{
    ProduceIfNeeded();
}

void TF_Preview::NumEdit1Exit()
{
    ppViewer1->GotoPage(static_cast<int>(NumEdit1->Value()));
}

void TF_Preview::NumEdit1KeyDown(int& key, Qt::KeyboardModifiers modifiers)
{
    const bool control = modifiers & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit();
        break;
    case Qt::Key_PageUp:
        if (!ppViewer1->AtTop()) {
            ppViewer1->ScrollLines(0, -kPageKeyIncrements);
        } else if (ppViewer1->AbsolutePageNo() > 1) {
            ppViewer1->PriorPage();
            ppViewer1->ScrollToBottom();
        }
        break;
    case Qt::Key_PageDown:
        if (!ppViewer1->AtBottom()) {
            ppViewer1->ScrollLines(0, kPageKeyIncrements);
        } else if (ppViewer1->AbsolutePageNo() < ppViewer1->PageCount()) {
            ppViewer1->NextPage();
            ppViewer1->ScrollToTop();
        }
        break;
    case Qt::Key_End:
        control ? ppViewer1->LastPage() : ppViewer1->ScrollToBottom();
        break;
    case Qt::Key_Home:
        control ? ppViewer1->FirstPage() : ppViewer1->ScrollToTop();
        break;
    case Qt::Key_Left:
        ppViewer1->ScrollLines(-1, 0);
        break;
    case Qt::Key_Right:
        ppViewer1->ScrollLines(1, 0);
        break;
    case Qt::Key_Up:
        ppViewer1->ScrollLines(0, -1);
        break;
    case Qt::Key_Down:
        ppViewer1->ScrollLines(0, 1);
        break;
    default:
        return;
    }
    key = 0;
}

void TF_Preview::AdrockComboBox1Change()
{
    const QString choice = AdrockComboBox1->Text();
    if (choice == kZoomChoices[0])
        ppViewer1->SetZoomMode(PageViewer::ZoomMode::PageWidth);
    else if (choice == kZoomChoices[1])
        ppViewer1->SetZoomMode(PageViewer::ZoomMode::WholePage);
    else if (choice == kZoomChoices[2])
        ppViewer1->SetZoomPercent(100);
    else if (choice.endsWith(u'%'))
        ppViewer1->SetZoomPercent(QStringView(choice).chopped(1).toInt());
    NumEdit1->SetFocus();
}

void TF_Preview::B_ImprimeClick()
{
    if (report_)
        PrintReport(*report_);
    else if (!pages_.empty())
        PrintPages(documentName_, pages_);
}

void TF_Preview::B_SairClick()
{
    Close();
}

namespace {

ScreenDevice& Screen()
{
    static ScreenDevice device;
    return device;
}

} // namespace

ScreenDevice SetScreenDevice(ScreenDevice device)
{
    return std::exchange(Screen(), std::move(device));
}

void Preview(Report& report)
{
    if (Screen()) {
        Screen()(report);
        return;
    }
    ui::Form::CreateForm(F_Preview, ui::App().MainWindow());
    struct Release {
        ~Release()
        {
            F_Preview->Free();
            F_Preview = nullptr;
        }
    } release;
    F_Preview->Execute(report);
}

} // namespace ne::report
