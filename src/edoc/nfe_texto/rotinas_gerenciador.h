#pragma once
// Small checks the e-document managers' roads share: what a load list, an
// MDF-e or a fiscal note holds, the series rule of issuers who are natural
// persons, the company's bank-slip choice for return entries, the check of
// "Gerar Boleto", and the units of retained ICMS-ST an exit note gives back
// to the incoming invoices when its invoicing is undone. They read the
// session's database; none opens a window of its own.
#include <QString>

#include <functional>

namespace ne::data {
class DataSet;
}
namespace ne::ui {
class RoadLog;
}

namespace ne::edoc::nfe_texto {

// True when an order of the load list has an item taken from a product's
// stock entry whose material has an EFD item type, and the item carries
// lots: such a load list sends the lots of its products.
bool romaneioPossuiItemComLote(double sequencialRomaneio);

// The company of the fiscal note; 0 when there is no such note.
double empresaDaNota(double idNotaFiscal);

// An issuer who is a natural person may only use the series 920 to 969:
// raises the warning the user reads for any other; a company may use any.
void validarSerieEmitentePessoaFisica(int serie, bool pessoaFisica);

// Whether the company issues bank slips for its return entries (no
// parameters read as no).
bool utilizaDevolucaoEntradaBoleto(double codigoEmpresa);

// "Gerar Boleto" on the manager's selection (its column
// QUANTIDADE_BOLETOS_PENDENTES): runs the slip road once for the whole
// selection when a note has slips pending, its failure a red line of the
// log; with none pending warns and stops the road (EAbort).
void btnGerarBoletoClick(data::DataSet& selecao, ui::RoadLog& log, const std::function<void()>& processarBoletos);

// The loading report of every load list of the company from the first day
// to the last (dd/mm/yyyy), previewed (saida 0) or as the expedition
// reports' road takes `saida` and `destino`; the pages printed.
int imprimirRomaneioCarregamento(int codigoEmpresa, const QString& dataInicial, const QString& dataFinal,
                                 int saida = 0, const QString& destino = {});

// The undo of an exit note's invoicing gives the retained ICMS-ST units it
// used back to the incoming invoices: for each item it used, the units still
// free (bought minus used by the other exit notes) become the available
// units of the first of those other notes' rows. Nothing changes for an
// item no other exit note used. Joins the caller's transaction, so that a
// failed undo leaves the units as they were; raises database errors.
void restaurarControleIcmsStRetido(double sequencialNotaSaida);
// The same release, as the undo of the expedition calls it.
inline void liberarIcmsStRetido(double sequencialNotaSaida)
{
    restaurarControleIcmsStRetido(sequencialNotaSaida);
}
// Deletes the exit note's control rows, in the caller's transaction; called
// after the restore.
void excluirControleIcmsStRetido(double sequencialNotaSaida);

} // namespace ne::edoc::nfe_texto
