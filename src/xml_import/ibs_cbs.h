#pragma once
// The reform's IBS/CBS groups of an imported document: the flattened groups
// put into the import form's memory tables (MemIBSCBS one row per item,
// memIBSTotal and MemIBSCBS_Cte one row per reading), and the item step that
// copies an item's values into its row of the item table.
#include "xml_import/documento_importado.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace ne::data {
class DataSet;
class Field;
class MemTable;
class Param;
}

namespace ne::xml_import {

// MemIBSCBS: defined again from the document ("id" integer, "cProd" text 50,
// every path text 120) and filled with one row per item.
void PreencheIbsCbsItens(data::MemTable& tabela, const GrupoAchatado& itens);
// memIBSTotal, MemIBSCBS_Cte: columns (text 255) at the first reading, one
// row appended per reading, the current row the new one. A document without
// the group appends nothing.
void AcrescentaIbsCbs(data::MemTable& tabela, const GrupoAchatado& grupo);

// The field's value as a number written with the decimal comma ("12,5");
// "0,00" when the dataset has no such field or its value is empty. A value
// that is not a number raises the conversion error.
QString GetFieldFloat(const data::DataSet& tabela, const QString& campo);
// 0 without a parameter; otherwise its text read as a number ("." or ",").
double ParamToDoubleSafe(const data::Param* parametro);

// Whether the reform groups are read for the document's items: emitted on or
// after the reform's start, a category that is not a return, and the
// validity date configured.
bool TributacaoIbsCbs(const QDate& emissao, const QVariant& inicioReforma, int devolucaoCategoria,
                      const QVariant& inicioVigor);

// Writes the IBS/CBS fields of the item row being edited in `itens`: cleared
// first (codes null, values 0), then, when `tributacao`, the values of the
// item's own group: the NF-e's row `item` of `ibsItens` (MemIBSCBS), or the
// current row of `ibsCte` (MemIBSCBS_Cte). `idClassTrib` looks up the
// classification's key of a cClassTrib.
// The fields a run over many items writes and reads, found once: valid while
// both datasets keep their fields (one mapping of one document).
struct CamposIbsCbsLigados {
    const data::DataSet* itens = nullptr;
    const data::DataSet* origem = nullptr;
    std::vector<data::Field*> destinos;
    std::vector<const data::Field*> origens;
    data::Field* classificacao = nullptr;
    data::Field* valorIbs = nullptr;
    data::Field* valorIbsUf = nullptr;
    data::Field* valorIbsMun = nullptr;
    data::Field* cClassTrib = nullptr;
};
void CarregaIbsCbsItem(data::DataSet& itens, TipoDocumento tipo, bool tributacao, data::DataSet& ibsItens,
                       int item, data::DataSet& ibsCte, const std::function<QVariant(const QString&)>& idClassTrib,
                       CamposIbsCbsLigados* ligados = nullptr);

} // namespace ne::xml_import
