#pragma once
// What the material of an item brings besides its own row: whether its
// product is a kit, the name a returned product is billed or exported under,
// the company's automatic cost discount, and whether the item is a direct
// application (charged to an account at once instead of going to stock).
#include <QString>

#include <optional>

namespace ne::entry_invoice {

struct DadosVendaMaterial {
    bool possuiComposicao = false;  // a product of the material is a kit
    // Of the first product of the material in a return bulletin of the
    // invoice; the export one only when the bulletin's order ships in containers.
    QString descricaoExportacao, descricaoFaturamento;
};
DadosVendaMaterial LeDadosVendaMaterial(double material, double sequencialNota);
// A returned product keeps the name it left under: export, else billing,
// else the material's own.
QString NomeDoMaterial(const DadosVendaMaterial& dados, const QString& nome);

// The cost discount the company takes from every purchase of the material
// (0 for products whose PIS/COFINS is withheld); none when the company takes none.
std::optional<double> PercentualDescontoAutomatico(double empresa, double material);

enum class AplicacaoDireta {
    Mantem,       // nothing to change
    Recusa,       // a product cannot be a direct application
    MarcaETrava,  // the material is always a direct application
    Libera,       // the user chooses
};
// `tipo` and `doMaterial` are the material's TIPO_MATERIAL and APLICACAO_DIRETA;
// a material bought on an approved purchase order keeps what it has.
AplicacaoDireta RegraAplicacaoDireta(const QString& tipo, bool doMaterial, bool marcada, bool ordemAprovada,
                                     bool editando);
// An approved purchase-order item of the material is delivered on the invoice.
bool ExisteOrdemCompraAprovada(double material, double sequencialNota);

} // namespace ne::entry_invoice
