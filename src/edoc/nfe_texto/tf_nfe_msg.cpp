/*
 * Builds and drives a modal warning that lists notes in a three-column grid and can unfold a hint
 * below it. The constructor lays out the controls with fixed bounds, and preencher_grid supplies
 * the rows. Showing the form starts it folded; the hint button then switches between two fixed
 * heights, and OK closes it with mrOk.
 */
#include "edoc/nfe_texto/tf_nfe_msg.h"

#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>

namespace ne::edoc::nfe_texto {

namespace {

// The line breaks are part of the text: Label_Dica has word wrap off, so each line is shown as it
// is written here.
const QString kDica = QStringLiteral(
    "Possivelmente as notas acima não foram geradas por ausência de dados obrigatórios para a Nota Fiscal \n"
    "Eletrônica, por favor, verifique as seguintes situações:\n"
    "\n"
    "- No cadastro de Empresa/Cliente/Fornecedor, verifique se o campo CEP está relacionado a um CEP \n"
    "cadastrado no sistema;\n"
    "\n"
    "- No cadastro de CEP verifique se o campo Cidade está preenchido;");

} // namespace

TF_NFe_Msg::TF_NFe_Msg(QWidget* owner) : ui::Form(owner, QStringLiteral("F_NFe_Msg"))
{
    SetCaption(QStringLiteral("Atenção"));
    SetPosition(ui::FormPosition::ScreenCenter);
    SetBorderStyle(ui::FormBorderStyle::Dialog);
    SetBorderIcons(ui::biSystemMenu);
    SetClientSize(660, kAlturaSemDica);

    Image1 = new ui::Image(this, QStringLiteral("Image1"));
    Image1->SetPicture(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    Image1->SetBounds(8, 8, 32, 32);
    Label1 = new ui::Label(this, QStringLiteral("Label1"),
                           QStringLiteral("Não foi gerado arquivo NF-e para a(s) nota(s) abaixo:"));
    Label1->SetBounds(48, 16, 600, 17);
    Label1->SetFontBold(true);

    StringGrid1 = new ui::ListView(this, QStringLiteral("StringGrid1"));
    StringGrid1->setHeaderHidden(true);
    StringGrid1->setRootIsDecorated(false);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With no horizontal bar, the columns have to fit the width: 130 + 90 + 400 = 620 of the
    // grid's 644, which leaves 24 for the vertical bar.
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Number, series and recipient, each as wide as its longest text.
    StringGrid1->AddColumn(QString(), 130);
    StringGrid1->AddColumn(QString(), 90);
    StringGrid1->AddColumn(QString(), 400);
    StringGrid1->SetBounds(8, 48, 644, 120);

    BitBtn_Ok = new ui::Button(this, QStringLiteral("BitBtn_Ok"), QStringLiteral("OK"));
    BitBtn_Ok->SetBounds(492, 176, 75, 25);
    BitBtn_Ok->OnClick = [this] { BitBtn_OkClick(); };
    BitBtn_Dica = new ui::Button(this, QStringLiteral("BitBtn_Dica"), QStringLiteral("Dica >>"));
    BitBtn_Dica->SetBounds(576, 176, 75, 25);
    BitBtn_Dica->OnClick = [this] { BitBtn_DicaClick(); };

    Panel_Dica = new ui::Panel(this, QStringLiteral("Panel_Dica"));
    Panel_Dica->SetBounds(8, 208, 644, 154);
    GroupBox_Dica = new ui::GroupBox(Panel_Dica, QStringLiteral("GroupBox_Dica"), QStringLiteral("Dica"));
    GroupBox_Dica->SetBounds(0, 0, 644, 154);
    Label_Dica = new ui::Label(GroupBox_Dica, QStringLiteral("Label_Dica"), kDica);
    Label_Dica->SetBounds(8, 18, 630, 130);
    Label_Dica->setWordWrap(false);
}

void TF_NFe_Msg::preencher_grid(const std::vector<NotaSemTexto>& notas)
{
    // Clearing first lets the grid be filled again without keeping old rows. An empty list leaves
    // it blank, and chave is not shown.
    StringGrid1->Clear();
    for (const NotaSemTexto& nota : notas)
        StringGrid1->AddItem({nota.nota, nota.serie, nota.destinatario});
}

void TF_NFe_Msg::FormShow()
{
    BitBtn_Dica->SetFocus();
    // The panel starts at 208, inside the folded height of 233, so shrinking the form alone would
    // leave its top edge in view.
    Panel_Dica->SetVisible(false);
    setFixedHeight(kAlturaSemDica);
}

void TF_NFe_Msg::BitBtn_DicaClick()
{
    // One flag drives visibility, caption and height, so the three change together. Unfolded, the
    // panel ends at 208 + 154 = 362, within the height of 370.
    const bool mostrar = !Panel_Dica->Visible();
    Panel_Dica->SetVisible(mostrar);
    BitBtn_Dica->SetCaption(mostrar ? QStringLiteral("Dica <<") : QStringLiteral("Dica >>"));
    setFixedHeight(mostrar ? kAlturaComDica : kAlturaSemDica);
}

void TF_NFe_Msg::BitBtn_OkClick()
{
    SetModalResult(ui::mrOk);
}

} // namespace ne::edoc::nfe_texto
