#pragma once
// What a new item of an incoming invoice starts with before anybody types:
// the credits its invoice's category grants, the import declaration of an
// import category, the CFOP and ICMS code of the item entered last (invoices
// mostly repeat them), PIS/COFINS code 70 and, for a company abroad, the IPI
// code "003"; every amount and release switch at zero. The item form, the
// importers and the tests all start an item through here, so they agree.
#include <QVariant>

namespace ne::data {
class DataSet;
}

namespace ne::entry_invoice {

// The country codes the item defaults compare: the company's country in the
// country table counts by dialing code (Brazil 55); the group's configured
// country counts by the central bank's table (5860 is the value-added-tax
// country, whose items carry no Brazilian IPI).
inline constexpr int kPaisBrasil = 55;
inline constexpr int kPaisEmpresaIva = 5860;

// What a new item takes from its invoice.
struct OrigemNovoItem {
    bool temCategoria = false;
    QVariant creditaIcms, creditaIpi, creditaDiferencialAliquota;
    bool importacao = false;
    int codigoPais = 0;         // the invoice company's country
    int codigoPaisEmpresa = 0;  // the configured country of the group
    QVariant cfopUltimoItem, cstIcmsUltimoItem;

    // From the stored invoice (its header is saved before an item is added).
    static OrigemNovoItem DaNota(double sequencialNotaEntrada);
};

// Fills the defaults of the new item row; true when a CFOP was copied from
// the last item, which the item form then checks as if it had been typed.
bool PreencheNovoItem(data::DataSet& item, const OrigemNovoItem& origem);

// A company abroad carries IPI code "003" on its items. A new item gets it
// under the value-added-tax configuration as well; an item being changed
// gets it only when it has no IPI code yet and the group is not configured
// for value-added tax.
bool IpiEstrangeiroNoNovoItem(int codigoPais, int codigoPaisEmpresa);
bool IpiEstrangeiroNaAlteracao(int codigoPais, int codigoPaisEmpresa);
inline constexpr const char* kCstIpiEstrangeiro = "003";

} // namespace ne::entry_invoice
