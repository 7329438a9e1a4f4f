/*
 * Derives the operation kind from two state codes, compares it with the kind in use and words the
 * refusal. The functions keep no state; the kind TipoNaturezaRecusado returns is the one
 * MensagemTipoNatureza words.
 */
#include "entry_invoice/tax_rules/cfop_estado.h"

namespace ne::entry_invoice {

namespace {

// The country whose companies have no CFOP-against-state rule.
constexpr int kPaisSemRegraDeEstado = 5860;

} // namespace

QString TipoNaturezaExigido(QStringView ufEmpresa, QStringView ufParceiro)
{
    // Equality is tested before "EX", so "EX" on both sides gives DE, not EI.
    if (ufEmpresa == ufParceiro)
        return QStringLiteral("DE");
    if (ufParceiro == u"EX")
        return QStringLiteral("EI");
    return QStringLiteral("FE");
}

std::optional<QString> TipoNaturezaRecusado(QStringView tipoNatureza, QStringView ufEmpresa, QStringView ufParceiro,
                                            int codigoPaisEmpresa)
{
    // Leaves before the states are compared, so the kind passes even with a partner abroad.
    if (codigoPaisEmpresa == kPaisSemRegraDeEstado)
        return std::nullopt;
    QString exigido = TipoNaturezaExigido(ufEmpresa, ufParceiro);
    if (tipoNatureza == exigido)
        return std::nullopt;
    return exigido;
}

QString MensagemTipoNatureza(QStringView tipoExigido, QStringView cfop)
{
    const QString inicio = QStringLiteral("Não pode utilizar ") + cfop.toString();
    if (tipoExigido == u"DE")
        return inicio + QStringLiteral(", pois não é de Dentro do Estado!");
    if (tipoExigido == u"EI")
        return inicio + QStringLiteral(", pois não é Exportação/Importação !");
    // Whatever is neither DE nor EI gets this text.
    return inicio + QStringLiteral(", pois não é Fora do Estado!");
}

} // namespace ne::entry_invoice
