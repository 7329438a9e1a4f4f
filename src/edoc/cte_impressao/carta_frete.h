#pragma once
// The freight letter ("carta frete") of a subcontracted CT-e: what the
// subcontractor's driver is paid for the trip, with the advance, the
// deductions and the balance. One road for both manager windows: the letters
// of the ticked CT-e print (or preview) three copies a page; a first print is
// logged once the report came out, a reprint is a true copy only for the
// users allowed to make one (logged too) and otherwise, or as a rough copy,
// carries the "Sem Valor" marks and is not logged. After the print form
// closes, the server makes the entry invoice of each letter printed that has
// none yet.
#include "platform/report/report.h"
#include "platform/report/row_source.h"
#include "platform/ui/prompts.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace ne::edoc::cte_impressao {

// Where a report of these tabs goes: the station's printer without a dialog
// (true when it went), or the preview window.
bool SaidaRelatorio(report::Report& relatorio, bool imprimir);

// A ticked CT-e as the letter print judges it.
struct CTeDaCarta {
    double id = 0;
    QString numero;
    QString situacao;
    int formaEmissao = 1;
    bool impressa = false;  // one of its letters was printed before
};

// The ticked CT-e (IN-list key 1) in the lists' order.
std::vector<CTeDaCarta> LeCTeSelecionados();

// "0000000001234": the CT-e's series followed by its number, left-padded with
// zeros to 13 digits.
QString NumeroCartaFrete(const QString& serie, double numero);

// The letters of the CT-e under IN-list key `chave`, one row per letter, with
// the report's computed fields (NUMERO_CARTA_FRETE, SALDO_RECEBER, the
// parties' lines); letters to the company's own fleet are left out.
std::unique_ptr<report::MemoryRowSource> LeCartasFrete(int chave);

// The band report of the letters: three copies of each on a page, the number
// also as a bar code, the texts by CIOT, the "Sem Valor" marks when asked.
std::unique_ptr<report::Report> RelatorioCartaFrete(report::RowSource& cartas, bool semValor);

// The print of the letters of a selection and the entry invoices of what it
// printed.
class ImpressaoCartaFrete {
public:
    explicit ImpressaoCartaFrete(ui::PromptService& prompts);

    // True prints on the station's printer without a dialog, false previews.
    // Raises what the log or the report raise.
    void Imprime(const std::vector<CTeDaCarta>& selecao, bool imprimir);
    // The server's entry invoice of each letter the last Imprime printed,
    // first prints and reprints alike, when the letter has none yet.
    void GeraNotasEntrada();

    // Where a report goes: the printer (true when it went) or the preview.
    // Tests hand in their own.
    std::function<bool(report::Report& relatorio, bool imprimir)> Saida = SaidaRelatorio;

private:
    // The letters of the CT-e under `chave`, marked or not, logged or not.
    void ImprimeLote(int chave, bool semValor, bool registra, bool imprimir);

    ui::PromptService& prompts_;
    // The CT-e whose letters the last Imprime printed.
    std::vector<double> ctesImpressos_;
};

// The answer of the reprint question of the user allowed to reprint.
struct RespostaReimpressao {
    bool reimprimir = false;
    bool rascunho = true;
};
// "Reimpressão de Carta frete": "Carta Frete  Nº [...] já impressa." with the
// "Modo Rascunho." box, ticked; asked through `prompts` (unattended: No).
RespostaReimpressao PerguntaReimpressaoCartaFrete(ui::PromptService& prompts, const QString& numeros);

} // namespace ne::edoc::cte_impressao
