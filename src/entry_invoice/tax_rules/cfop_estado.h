#pragma once
// Whether an entry CFOP suits the states of the company and the partner: an
// entry from the company's own state takes an operation of "dentro do
// estado" (DE), one from abroad an export/import operation (EI), any other a
// "fora do estado" operation (FE). A company of country 5860 works under a
// value-added tax without that split, so it has no such rule.
#include <QString>
#include <QStringView>

#include <optional>

namespace ne::entry_invoice {

// The operation kind (TIPO_NATUREZA) an entry from the partner's state needs.
QString TipoNaturezaExigido(QStringView ufEmpresa, QStringView ufParceiro);

// The kind that was needed when an operation of kind `tipoNatureza` may not
// be used; nothing when it may.
std::optional<QString> TipoNaturezaRecusado(QStringView tipoNatureza, QStringView ufEmpresa, QStringView ufParceiro,
                                            int codigoPaisEmpresa);

// The refusal shown for a needed kind; `cfop` names the code with its
// article ("esta CFOP", "este CFOP").
QString MensagemTipoNatureza(QStringView tipoExigido, QStringView cfop);

} // namespace ne::entry_invoice
