#pragma once
// The statements of the loading report of the load lists: the search of the
// load lists, the order items of the printed ones (IN list with key 0) and
// the summaries per loading place, production date and slaughter batch.
#include <QString>

namespace ne::printing::expedicao {

// Parameters CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL, TELA; the seal line
// and the marker are rewritten by the search's boxes.
extern const QString kRomaneios;
// One row per order item of the load lists of the IN list with key 0.
extern const QString kItens;
// Appended at print time: the report's groups in order.
extern const QString kOrdemItens;
// Parameters LOCAL_EMBARQUE, SEQUENCIAL_ROMANEIO, TIPO_EMBALAGEM (empty:
// every packing type), ORDENAR_CODIGO.
extern const QString kResumoLocalEmbarque;
extern const QString kResumoDataProducao;
// Parameter SEQ_ROMANEIO.
extern const QString kResumoAbate;
// The block that prepares the stock allocation the product summary reads.
extern const QString kCalculaEstoque;

} // namespace ne::printing::expedicao
