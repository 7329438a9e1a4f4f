#pragma once
// The delivery receipt of outgoing notes: each note's items in pages of
// `linhas`, every page in two copies on one sheet ("1a. Via", "2a. Via"), the totals and
// the payment receipt text on the note's last page; the list of their
// receipt stubs; and the options of the managers' "Comprovantes".
#include "platform/report/report.h"
#include "platform/ui/prompts.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace ne::edoc::cte_impressao {

// A ticked note as the receipt judges it.
struct NotaComprovante {
    double id = 0;
    QString numero;
    QString situacao;
    int formaEmissao = 1;
    // The order category issues documents without fiscal validity.
    bool semValidadeFiscal = false;
};

// Whether the order category of the note's exit note issues documents
// without fiscal validity (GERA_DOC_SEM_VALIDADE_FISCAL).
bool CategoriaSemValidadeFiscal(double idNotaFiscal);

// The notes that may not print: issued in the normal form, neither
// authorised nor cancelled, of a category with fiscal validity.
QStringList NotasSemAutorizacao(const std::vector<NotaComprovante>& notas);

// The page of a note: its number, the note's last page, the items' range.
struct PaginaComprovante {
    double idNota = 0;
    int quebra = 0;
    int quebraFinal = 0;
    int inicio = 0;
    int fim = 0;
};
// The pages of the notes with that many items a page.
std::vector<PaginaComprovante> PaginasComprovante(const std::vector<double>& idsNotas, int linhas);

// The receipts of the notes through `saida` (true prints, false previews):
// the note's receivable titles on each page; then, on a page of its own,
// the slaughter lots the notes' orders were shipped from; or, without lots,
// the payment receipt on each note's last page when the company's sales
// parameters ask for it. False when the notes have nothing to show.
bool ImprimeComprovante(const std::vector<double>& idsNotas, int linhas, bool visualiza,
                        const std::function<bool(report::Report&, bool)>& saida);

// The list of the notes' receipt stubs, each with its access key as a bar
// code, through `saida`; false when none of the notes was found.
bool ImprimeRelacaoCanhotos(const std::vector<double>& idsNotas, bool visualiza,
                            const std::function<bool(report::Report&, bool)>& saida);

// What the clerk chose in "Impressão Comprovantes"; nullopt when the dialog
// was left.
struct OpcoesComprovantes {
    bool comprovanteEntrega = false;
    bool relacaoCanhotos = false;
    bool controleCanhoto = false;
    bool romaneioExpedicao = false;
    bool visualiza = false;
};
std::optional<OpcoesComprovantes> PerguntaOpcoesComprovantes(QWidget* owner, ui::PromptService& prompts);

} // namespace ne::edoc::cte_impressao
