#pragma once
// What hangs on an item of an incoming invoice and goes with it when the
// item is deleted: its import additions, its assets with their locations
// and CIAP parcels, its cost distribution, its batches and the physical
// reception's adjustments of its material; and the invoice's DIFAL payables,
// which go with its last item. Everything runs in the caller's transaction,
// so the items, what hung on them and the invoice's totals stay together.
namespace ne::entry_invoice {

// The questions a deletion asks first (printed batch labels, a reception
// adjustment that would go too); false when the user answered No.
bool ConfirmaExclusaoItem(double sequencialItemEntrada, double codigoMaterial, double sequencialNotaEntrada);

void ExcluiDependentesItem(double sequencialItemEntrada, double codigoMaterial, double sequencialNotaEntrada);

// The payables of the invoice's DIFAL tax lines, when the company turns those
// lines into payables (GERAR_TITULO_PAGAR_DIFAL); nothing otherwise. Runs
// while the tax lines are still there.
void ExcluiTitulosPagarDifal(double codigoEmpresa, double sequencialNotaEntrada);

} // namespace ne::entry_invoice
