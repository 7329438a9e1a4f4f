#pragma once
// The dispatch reports as the e-document managers run them for the NF-e the
// user selected, without showing their forms: the drivers' stub list of a
// load list, and the loading report of the load lists (with its product
// summary). Each run drives the report's form exactly as the manager does;
// what the form would show on the screen goes to the output asked for.
#include "platform/report/printing.h"

#include <QString>

#include <vector>

namespace ne::printing {

struct SaidaRelatorio {
    enum class Tipo {
        Tela,        // the preview window
        Impressora,  // straight to the printer, that many copies
        Pdf,         // every page of the run into one PDF file
        Diario,      // the texts of every page, page by page, into a text file
    };
    Tipo tipo = Tipo::Tela;
    QString arquivo;
    report::PrinterTarget impressora;
};

// The stub list of one load list: the company and the note's emission date
// (text, dd/mm/yyyy) as the manager takes them from the selected NF-e.
struct ExecucaoCanhotos {
    int empresa = 0;
    int romaneio = 0;
    QString dataEmissao;
    SaidaRelatorio saida;
};
// The pages produced (0 when the list was empty and nothing was shown).
int ImprimeRelacaoCanhotos(const ExecucaoCanhotos& execucao);

// The options of the loading report's form.
struct OpcoesRomaneio {
    bool resumoPorLinha = false;
    bool ordenarPorCodigo = false;
    bool preferenciasDaLinha = false;
    bool observacoesPorPedido = false;
};

// The loading report of the load lists of the NF-e selected (IN list with
// key 12, filled here), of the company and emission date (dd/mm/yyyy): all
// selected and previewed, the product summary after it when more than one.
// With a last day, every load list of the company from the emission date to
// it instead, and the IN list is left alone.
struct ExecucaoRomaneio {
    int empresa = 0;
    QString dataEmissao;
    std::vector<int> romaneios;
    OpcoesRomaneio opcoes;
    SaidaRelatorio saida;
    QString dataFinal;
};
int ImprimeRomaneioCarregamento(const ExecucaoRomaneio& execucao);

// The same load lists, chosen the same way, on the form's dot-matrix engine
// ("&Matricial"): the screen is the engine's preview, the journal is the
// engine's record of each text's page, line, column and style, the PDF
// draws the form's cells. The pages of the job (0 when nothing printed).
int ImprimeRomaneioMatricial(const ExecucaoRomaneio& execucao);

} // namespace ne::printing
