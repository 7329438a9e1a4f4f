#pragma once
// The ICMS of monophasic fuels: charged once per taxable unit (ad rem) by the
// group of the item's CST ("02" taxed, "15" taxed with retention of the
// blended biofuel, "53" with deferral, "61" retained earlier), with the
// purchase quantity converted to the product's taxable unit.
#include "platform/util/decimal.h"

#include <QString>

#include <utility>
#include <vector>

namespace ne::entry_invoice {

// The group of a CST: its last two characters.
QString GrupoMonofasico(const QString& cst);

// The item quantity in the product's taxable unit: TON bought in KG is
// divided by 1000, G bought in KG multiplied by 1000; any other pair (or an
// empty taxable unit) keeps the quantity; a converted pair of a quantity not
// above 0 gives 0.
Decimal QuantidadeUnidadeTributavel(const QString& unidadeTributavel, const QString& unidadeItem,
                                    const Decimal& quantidade);

// The rates a group applies when they are loaded, as the item columns they
// write (every monophasic column of another group set to 0).
struct AliquotasMonofasico {
    Decimal adRem;          // R: the ad rem rate per taxable unit
    Decimal adRemRetencao;  // RT: the rate subject to retention
    Decimal adRemRetido;    // RR: the rate retained earlier
    Decimal reducao;        // P: percent of the ad rem rate
    int motivoReducao = 9;  // M
    Decimal diferimento;    // F: percent
    Decimal percentualDestino, indiceMistura;  // PD, B
};
std::vector<std::pair<QString, Decimal>> ColunasMonofasicoPorGrupo(bool monofasico, const QString& grupo,
                                                                   const AliquotasMonofasico& a);

// The monophasic values of an item: what it holds, the released flags that
// keep a typed value, and what the calculation writes over it.
struct ItemMonofasico {
    QString grupo;
    Decimal quantidadeTributavel;  // X
    Decimal aliquota;              // ICMS: the ad rem rate
    Decimal indiceMistura;         // PERCENTUAL_INDICE_MISTURA, percent
    Decimal percentualDestino;     // PERCENTUAL_DESTINO
    Decimal icmsDiferido;          // ICMS_DIFERIDO, percent
    Decimal adRemRetencao, adRemRetido;  // ADREMICMSRETEN, ADREMICMSRET
    QString produtoAnp;            // CODIGO_PRODUTO_ANP
    // the computed columns, as they stand
    Decimal base, valorIcms;       // BASE_CALCULO_ICMS, VALOR_ICMS_NFE
    Decimal qBcMonoReten, vIcmsMonoReten, qBcMonoRet, vIcmsMonoRet, vIcmsMonoOp, vIcmsMonoDif;
    bool baseLiberada = false, valorLiberado = false;
    bool qBcMonoRetenLiberada = false, vIcmsMonoRetenLiberado = false;
    bool qBcMonoRetLiberada = false, vIcmsMonoRetLiberado = false;
};
// The item with its base, values and retained quantities computed (halves
// away from zero, as the server rounds). A blend index of 100 % leaves no
// fuel to retain on: ECalculoItem, and nothing is to be written.
ItemMonofasico CalculaIcmsMonofasico(ItemMonofasico item);
inline const QString kIndiceMisturaInvalido = QStringLiteral(
    "O índice de mistura do combustível deve ser menor que 100% para calcular a quantidade sujeita à retenção. "
    "Por favor, verifique o cadastro do combustível!");

// The destination share of the retained value, as a factor: the
// percentages are stored as such, but older rows hold a fraction (0.3 for
// 30 %); a value up to 1 is read as that fraction.
Decimal FatorPercentualDestino(const Decimal& percentualDestino);

} // namespace ne::entry_invoice
