/*
 * Builds the item form's labels, buttons and data controls at given positions, and switches
 * existing edits and boxes between states. ControlesItem holds the item's data source and ties
 * each data control to it, so callers give only the column name. CampoEdit pairs an edit with its
 * field and has two separate switches, one for enabling and one for read-only, each with its own
 * colours.
 */
#include "entry_invoice/item/controles_item.h"

#include "platform/data/dataset.h"
#include "platform/data/field.h"

#include <algorithm>

namespace ne::entry_invoice {

ui::Label* ControlesItem::Rotulo(QWidget* pai, const QString& texto, int x, int y, int largura) const
{
    auto* rotulo = new ui::Label(pai, {}, texto);
    rotulo->SetBounds(x, y, largura, 16);
    return rotulo;
}

ui::DBEdit* ControlesItem::Edit(QWidget* pai, const char* nome, const char* campo, int x, int y, int largura) const
{
    auto* edit = new ui::DBEdit(pai, QString::fromLatin1(nome), item_, QString::fromLatin1(campo));
    edit->SetBounds(x, y, largura, 22);
    return edit;
}

ui::DBText* ControlesItem::Texto(QWidget* pai, const char* nome, const char* campo, int x, int y, int largura) const
{
    auto* texto = new ui::DBText(pai, QString::fromLatin1(nome), item_, QString::fromLatin1(campo));
    texto->SetBounds(x, y, largura, 18);
    return texto;
}

ui::SpeedButton* ControlesItem::Botao(QWidget* pai, const char* nome, int x, int y) const
{
    auto* botao = new ui::SpeedButton(pai, QString::fromLatin1(nome), QStringLiteral("..."));
    botao->SetBounds(x, y, 24, 22);
    return botao;
}

ui::DBCheckBox* ControlesItem::Caixa(QWidget* pai, const char* nome, const QString& titulo, const char* campo, int x,
                                     int y, int largura) const
{
    auto* caixa = new ui::DBCheckBox(pai, QString::fromLatin1(nome), titulo, item_, QString::fromLatin1(campo));
    caixa->SetBounds(x, y, largura, 20);
    return caixa;
}

ui::TabSheet* ControlesItem::Aba(ui::PageControl* paginas, const char* nome, const QString& titulo) const
{
    return new ui::TabSheet(paginas, QString::fromLatin1(nome), titulo);
}

void ControlesItem::Rotulados(QWidget* pai, std::initializer_list<Rotulado> campos) const
{
    for (const Rotulado& c : campos) {
        // The caption is 16 high and the edit starts 18 below its top, which leaves a gap of 2. An
        // edit 80 wide gets a caption of 120, one 200 wide a caption of 200, unless larguraLegenda
        // is above 0.
        Rotulo(pai, QString::fromUtf8(c.legenda), c.x, c.y, c.larguraLegenda > 0 ? c.larguraLegenda : std::max(c.largura, 120));
        *c.edit = Edit(pai, c.nome, c.campo, c.x, c.y + 18, c.largura);
    }
}

double CampoEdit::Valor() const
{
    return campo_.AsFloat();
}

// Writes only while the row is in edit or insert; on a row that is merely being browsed the call
// leaves the value as it is.
void CampoEdit::Zera()
{
    if (campo_.Owner().State() == data::dsEdit || campo_.Owner().State() == data::dsInsert)
        campo_.SetValue(0);
}

// Changes enabling and background only. The read-only flag and font colour set by Trava remain, so
// a locked edit still takes no typing after this call, even though it shows the normal window
// colour.
void CampoEdit::Disponibiliza()
{
    edit_.SetEnabled(true);
    edit_.SetColor(ui::ColorFromName("clWindow"));
}

void CampoEdit::Fecha()
{
    edit_.SetEnabled(false);
    edit_.SetColor(ui::ColorFromName("clMenu"));
}

// Lifts the read-only flag but does not enable the edit: one closed by Fecha also needs
// Disponibiliza before the user can type.
void CampoEdit::Libera()
{
    edit_.SetReadOnly(false);
    edit_.SetColor(ui::RGB(255, 255, 174));
    edit_.SetFontColor(Qt::black);
}

void CampoEdit::Trava()
{
    edit_.SetReadOnly(true);
    edit_.SetColor(ui::ColorFromName("clBtnFace"));
    edit_.SetFontColor(ui::RGB(128, 128, 128));
}

// An already clear box is left untouched.
void CaixaDe::Desmarca()
{
    if (caixa_.Checked())
        caixa_.SetChecked(false);
}

} // namespace ne::entry_invoice
