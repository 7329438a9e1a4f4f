#pragma once
// The item columns that the item form's tax groups keep (PIS/COFINS
// deductions, DIFAL, retained ST, FCP, monophasic fuel, exempted ICMS, book
// remarks, import, IBS/CBS, social-security retention, value-added tax and
// the remittance note): written with the rest of the item, so that what the
// form computed is what is stored.
#include <QString>
#include <QStringList>

namespace ne::entry_invoice {

const QStringList& ColunasImpostosItem();

// The item's insert and update statements with those columns added.
QString InsertComImpostos(const QString& insert);
QString UpdateComImpostos(const QString& update);

} // namespace ne::entry_invoice
