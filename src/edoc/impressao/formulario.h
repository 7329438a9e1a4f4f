#pragma once
// Notes printed on pre-printed paper forms, for companies that do not issue
// electronic notes: each note in typing prints through the layout of its
// order category (a report template the users design, kept in
// VORNA_FIS.LAYOUT_NOTA_FISCAL) on the form loaded in the user's printer,
// and is marked printed ('A') once its job went through.
//
// The layouts read their data sets under fixed names: "RBpp_NotaFiscal", the
// note's header, "RBpp_ItemNota", its items with running totals, and
// "RBpp_Imprime_Comprovante_Retencao", an IVA retention receipt of a
// supplier abroad (filled only when one is asked for).
#include "platform/data/query.h"
#include "platform/report/dataset_rows.h"
#include "platform/report/report.h"
#include "platform/ui/prompts.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class QWidget;

namespace ne::edoc::impressao {

// The paper form: 18 × 18 cm, set on each job (the printer's own forms are
// left as they are).
constexpr double kFormularioLarguraMm = 180;
constexpr double kFormularioAlturaMm = 180;

// The names the layouts read their data by.
inline const QString kDadosNotaFiscal = QStringLiteral("RBpp_NotaFiscal");
inline const QString kDadosItemNota = QStringLiteral("RBpp_ItemNota");
inline const QString kDadosComprovanteRetencao = QStringLiteral("RBpp_Imprime_Comprovante_Retencao");

// The data sets of one note, open.
struct DadosLayoutNota {
    std::unique_ptr<data::Query> notaFiscal;
    std::unique_ptr<data::Query> itemNota;
    std::unique_ptr<data::Query> comprovanteRetencao;
    std::unique_ptr<report::DataSetRows> linhasNota;
    std::unique_ptr<report::DataSetRows> linhasItens;
    std::unique_ptr<report::DataSetRows> linhasComprovante;
};
// The receipt's set holds the receipt `idRelacionamentoRetencaoIva`, or no
// row for 0. Raises when the note cannot be read.
std::unique_ptr<DadosLayoutNota> DadosDoLayout(double idNotaFiscal, double idRelacionamentoRetencaoIva = 0);

// The report of a layout template on a note's data, on the paper form.
// Raises with the text the clerk is shown when the template is not one of
// this system's (naming the layout) or cannot be read.
std::unique_ptr<report::Report> RelatorioDoLayout(const QByteArray& layout, const QString& descricao,
                                                  DadosLayoutNota& dados);

// The checks before printing the ticked notes: one at least, at most 50,
// all in typing; each failure warns through `prompts`. False: print nothing.
bool ValidaImpressaoFormulario(const std::vector<double>& idsNotas, ui::PromptService& prompts);

// Marks the note printed in a transaction of its own.
void SetarNotaImpressa(double idNotaFiscal);

// Prints the notes in order on `impressora` ("" the default), each marked
// printed after its job. Stops at a note whose category has no layout (an
// error box; the notes before stay printed) or whose print failed (a red
// line; that note stays in typing, since the forms that follow in the
// printer no longer match). Answers how many notes were printed.
int ImprimeNotasFormulario(const std::vector<double>& idsNotas, const QString& impressora, ui::RoadLog& log);

// "Layout Nota Fiscal", the list of the forms' layouts, shown modally over
// `dono`.
void MostraLayoutsNotaFiscal(QWidget* dono);

} // namespace ne::edoc::impressao
