/*
 * Judges what was typed in a number field before it is stored. CanExit asks Recusa, which sets
 * aside an untouched field and hands other text to RecusaNumeroDigitado; accepted text goes on to
 * DBEdit::CanExit. DescartaRecusado repeats the check and puts the stored value back.
 */
#include "entry_invoice/detail/campo_numerico.h"

#include "platform/data/field.h"
#include "platform/ui/dialogs.h"
#include "platform/util/format.h"

namespace ne::entry_invoice {

QString RecusaNumeroDigitado(const QString& rotulo, const QString& texto, bool aceitaNegativo)
{
    const QString valor = texto.trimmed();
    if (valor.isEmpty())
        return {};
    double numero = 0;
    if (!TryStrToFloat(valor, numero))
        return QStringLiteral("O campo \"%1\" aceita somente números: \"%2\" não é um número válido.").arg(rotulo, valor);
    // Zero passes either way; -5 passes only with aceitaNegativo.
    if (numero < 0 && !aceitaNegativo)
        return QStringLiteral("O campo \"%1\" não aceita valor negativo.").arg(rotulo);
    return {};
}

CampoNumerico::CampoNumerico(QWidget* parent, const QString& name, data::DataSource* source, const QString& field,
                             QString rotulo, bool aceitaNegativo)
    : DBEdit(parent, name, source, field), rotulo_(std::move(rotulo)), aceitaNegativo_(aceitaNegativo)
{
}

QString CampoNumerico::Recusa() const
{
    // Only what was typed is judged: the value the field already holds is the invoice's.
    const data::Field* campo = Field();
    // A stored -5 is left alone even where negatives are refused, until its text is changed.
    if (!campo || Text() == campo->Text())
        return {};
    return RecusaNumeroDigitado(rotulo_, Text(), aceitaNegativo_);
}

bool CampoNumerico::CanExit()
{
    const QString recusa = Recusa();
    if (!recusa.isEmpty()) {
        ui::MessageDlg(recusa, ui::mtError, ui::mbOK);
        // The refused text is selected, so the next key typed replaces it.
        selectAll();
        return false;
    }
    // The column's own size check names the field as the clerk sees it.
    if (data::Field* campo = Field())
        campo->SetDisplayLabel(rotulo_);
    return DBEdit::CanExit();
}

void CampoNumerico::DescartaRecusado()
{
    // Accepted text that is not yet stored stays as typed.
    if (!Recusa().isEmpty())
        Link().RecordChanged(nullptr);
}

} // namespace ne::entry_invoice
