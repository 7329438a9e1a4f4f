#pragma once
// An edit and a release box as the tax-code checks see them, recording what
// the checks did to them.
#include "entry_invoice/tax_rules/codigos_imposto.h"

#include <QStringList>

namespace ne::entry_invoice::testing {

struct CampoGravado : ICampoImposto {
    double valor = 0;
    QStringList estados;
    double Valor() const override { return valor; }
    void Zera() override { valor = 0; estados << QStringLiteral("zerado"); }
    void Disponibiliza() override { estados << QStringLiteral("disponivel"); }
    void Fecha() override { estados << QStringLiteral("fechado"); }
    void Libera() override { estados << QStringLiteral("liberado"); }
    void Trava() override { estados << QStringLiteral("travado"); }
};
struct CaixaGravada : ICaixaLiberacao {
    bool marcada = true, habilitada = true;
    bool Marcada() const override { return marcada; }
    void Habilita(bool h) override { habilitada = h; }
    void Desmarca() override { marcada = false; }
};

} // namespace ne::entry_invoice::testing
