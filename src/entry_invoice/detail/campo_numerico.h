#pragma once
// A number field of the invoice's header or totals that refuses, before
// anything is stored, what the invoice cannot hold: letters in a number, or
// a negative amount where the invoice has none. The message names the field
// by its caption, and the focus stays in it.
#include "platform/ui/db_controls.h"

namespace ne::entry_invoice {

// Why `texto`, typed into the field captioned `rotulo`, is refused; empty
// when it is accepted (an empty field is).
QString RecusaNumeroDigitado(const QString& rotulo, const QString& texto, bool aceitaNegativo);

class CampoNumerico : public ui::DBEdit {
public:
    CampoNumerico(QWidget* parent, const QString& name, data::DataSource* source, const QString& field,
                  QString rotulo, bool aceitaNegativo);
    bool CanExit() override;
    // Leaving the window with a refused value typed: the field's own value is
    // shown again, so that the close goes on with what the invoice holds.
    void DescartaRecusado();

private:
    // Why what was typed is refused; empty when it is accepted or nothing was typed.
    QString Recusa() const;
    QString rotulo_;
    bool aceitaNegativo_;
};

} // namespace ne::entry_invoice
