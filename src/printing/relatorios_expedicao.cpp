/*
 * Runs the stub list and the load list report for a caller outside the windows and returns the
 * number of pages. For the graphical reports, SaidaDaExecucao takes over the screen device,
 * collects or prints what the form would have shown, and writes the file once the form has
 * finished; the dot-matrix report sets its own text engine instead. FormDaChamada holds the form
 * for one call. The host reaches all this through the object registered at the end, whose plain
 * numbers are turned into output and option structures.
 */
#include "printing/relatorios_expedicao.h"

#include "printing/rel_expedicao.h"
#include "printing/relacao_canhotos.h"

#include "core/module_roads.h"
#include "core/road_registry.h"
#include "core/u_vorna_db.h"

#include "platform/report/output_file.h"
#include "platform/report/page_sink.h"
#include "platform/report/preview.h"
#include "platform/report/report.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/util/abort.h"

#include <QTextStream>

namespace ne::printing {

// Set only while a FormDaChamada for it is alive, and null otherwise.
TF_RRelacaoCanhotoMotorista* F_RRelacaoCanhotoMotorista = nullptr;

namespace {

// While a run lasts, what a form shows on the screen goes to the run's
// output; the pages are written when the run ends well.
class SaidaDaExecucao {
public:
    // For the screen, the device is left alone and the form's own preview appears; Recebe is then
    // not called, so Paginas() returns 0.
    explicit SaidaDaExecucao(const SaidaRelatorio& saida) : saida_(saida)
    {
        if (saida_.tipo == SaidaRelatorio::Tipo::Tela)
            return;
        // The device holds `this`, which is why the object cannot be copied and must put the
        // earlier device back before it goes.
        anterior_ = report::SetScreenDevice([this](report::Report& relatorio) { Recebe(relatorio); });
        substituiu_ = true;
    }
    // Also runs when the form throws, so later previews do not reach a dead object. The flag is
    // needed because an empty earlier device is also a value to restore.
    ~SaidaDaExecucao()
    {
        if (substituiu_)
            report::SetScreenDevice(std::move(anterior_));
    }
    SaidaDaExecucao(const SaidaDaExecucao&) = delete;
    SaidaDaExecucao& operator=(const SaidaDaExecucao&) = delete;

    int Paginas() const { return paginas_; }

    // Called by hand after success and not from the destructor, so a failed run writes no file.
    // Screen and printer output have nothing left to do here.
    void Conclui()
    {
        if (saida_.tipo == SaidaRelatorio::Tipo::Pdf)
            GravaPdf();
        else if (saida_.tipo == SaidaRelatorio::Tipo::Diario)
            GravaDiario();
    }

private:
    void Recebe(report::Report& relatorio)
    {
        // Printing gives no count here, so the report is rendered once just to count its pages and
        // then sent to the printer.
        if (saida_.tipo == SaidaRelatorio::Tipo::Impressora) {
            report::PageCounter contador;
            paginas_ += relatorio.Render(contador);
            report::PrintReportOn(relatorio, saida_.impressora);
            return;
        }
        report::PageCollector coletor;
        paginas_ += relatorio.Render(coletor);
        // Pages of several reports in one run are joined in order, and the first title that is not
        // empty names the result.
        for (report::PageModel& pagina : coletor.TakePages())
            paginas_modelo_.push_back(std::move(pagina));
        if (titulo_.isEmpty())
            titulo_ = relatorio.Title();
    }

    void GravaPdf()
    {
        report::OutputFile arquivo(saida_.arquivo);
        {
            // The inner block ends the PDF sink before Commit closes the work on the file. With no
            // pages, Begin is skipped, as there is no page setup to take.
            report::PdfSink pdf(arquivo.Device(), titulo_);
            if (!paginas_modelo_.empty())
                pdf.Begin(paginas_modelo_.front().setup);
            for (const report::PageModel& pagina : paginas_modelo_)
                pdf.AddPage(pagina);
            pdf.End();
        }
        arquivo.Commit();
    }

    void GravaDiario()
    {
        report::OutputFile arquivo(saida_.arquivo);
        {
            // The stream buffers its text and writes the rest when destroyed, so it must go out of
            // scope before Commit. Pages are numbered through the whole run, from "--- 1 ---".
            QTextStream texto(&arquivo.Device());
            int numero = 0;
            for (const report::PageModel& pagina : paginas_modelo_) {
                texto << "--- " << ++numero << " ---\n";
                for (const QString& linha : pagina.Texts())
                    texto << linha << '\n';
            }
        }
        arquivo.Commit();
    }

    SaidaRelatorio saida_;
    report::ScreenDevice anterior_;
    bool substituiu_ = false;
    std::vector<report::PageModel> paginas_modelo_;
    QString titulo_;
    int paginas_ = 0;
};

// Creates the form into its global for the call and releases it afterwards,
// also when the call fails, as the manager does.
template <class Form>
class FormDaChamada {
public:
    // Keeps a reference to the global pointer itself, so the form is reachable through it during
    // the call and the destructor can reset it to null.
    explicit FormDaChamada(Form*& global) : global_(global)
    {
        ui::Form::CreateForm(global_, nullptr);
    }
    ~FormDaChamada()
    {
        global_->Free();
        global_ = nullptr;
    }
    FormDaChamada(const FormDaChamada&) = delete;
    FormDaChamada& operator=(const FormDaChamada&) = delete;
    Form& operator*() const { return *global_; }

private:
    Form*& global_;
};

} // namespace

int ImprimeRelacaoCanhotos(const ExecucaoCanhotos& execucao)
{
    // Declared before the form, so the device outlives it; the inner block frees the form before
    // the file is written. The issue date is passed as both limits and thus selects one day.
    SaidaDaExecucao saida(execucao.saida);
    {
        FormDaChamada<TF_RRelacaoCanhotoMotorista> form(F_RRelacaoCanhotoMotorista);
        (*form).carregaFShow();
        (*form).VisualizaImprimeCanhoto(1, nullptr, execucao.empresa, execucao.romaneio, execucao.dataEmissao,
                                        execucao.dataEmissao);
    }
    saida.Conclui();
    return saida.Paginas();
}

namespace {

// The final date alone tells the two kinds of run apart: empty means the single day dataEmissao.
bool DoPeriodo(const ExecucaoRomaneio& execucao)
{
    return !execucao.dataFinal.isEmpty();
}

// The manager's preparation of the form: its IN list with key 12, the
// form's show without a sender, the options, the search of the NF-e's
// company and day, everything selected. A period is searched as the form's
// own search button does, so that every load list of it is listed.
void PreparaRomaneios(TF_Rel_Expedicao& form, const ExecucaoRomaneio& execucao)
{
    form.carregaFShow(nullptr);
    const OpcoesRomaneio& o = execucao.opcoes;
    form.cbxResumoLinha->SetChecked(o.resumoPorLinha);
    form.chkOrdenarResumo->SetChecked(o.ordenarPorCodigo);
    form.chkPreferenciasLinha->SetChecked(o.preferenciasDaLinha);
    form.CHK_ImprimirPorPedido->SetChecked(o.observacoesPorPedido);
    if (DoPeriodo(execucao))
        form.executaPesquisa(form.b_executa, execucao.empresa, execucao.dataEmissao, execucao.dataFinal);
    else
        form.executaPesquisa(nullptr, execucao.empresa, execucao.dataEmissao, execucao.dataEmissao);
    form.b_selecionaClick();
}

void PreencheLista12(const std::vector<int>& romaneios)
{
    // Emptied first, so load lists of an earlier call do not stay in the list.
    core::LimpaClausulaIn(12);
    for (const int romaneio : romaneios)
        core::InsereClausulaIn(12, romaneio);
}

} // namespace

int ImprimeRomaneioCarregamento(const ExecucaoRomaneio& execucao)
{
    if (!DoPeriodo(execucao))
        PreencheLista12(execucao.romaneios);
    SaidaDaExecucao saida(execucao.saida);
    {
        FormDaChamada<TF_Rel_Expedicao> form(F_Rel_Expedicao);
        PreparaRomaneios(*form, execucao);
        // An abort ends the run with 0 pages and skips Conclui, so no file is written; the form
        // and the device are still released on the way out. Other exceptions go on to the caller.
        try {
            (*form).B_Visualiza->Click();
        } catch (const EAbort&) {
            // The form told the user why nothing printed.
            return 0;
        }
    }
    saida.Conclui();
    return saida.Paginas();
}

int ImprimeRomaneioMatricial(const ExecucaoRomaneio& execucao)
{
    if (!DoPeriodo(execucao))
        PreencheLista12(execucao.romaneios);
    FormDaChamada<TF_Rel_Expedicao> form(F_Rel_Expedicao);
    PreparaRomaneios(*form, execucao);
    report::TextPrintEngine& motor = (*form).RDprint1;
    const SaidaRelatorio& s = execucao.saida;
    // The engine's options must be set before the click, since the click produces the print.
    motor.SetOpcoesPreviewPreview(s.tipo == SaidaRelatorio::Tipo::Tela);
    motor.PrintToPrinter = s.tipo == SaidaRelatorio::Tipo::Impressora;
    motor.PrinterName = s.impressora.printer;
    try {
        (*form).SpeedButton1->Click();
    } catch (const EAbort&) {
        return 0;
    }
    // The engine is a member of the form, so saving and counting take place while the form is
    // still alive.
    if (s.tipo == SaidaRelatorio::Tipo::Pdf)
        motor.SavePdf(s.arquivo);
    else if (s.tipo == SaidaRelatorio::Tipo::Diario)
        motor.SaveJournal(s.arquivo);
    return motor.PageCount();
}

namespace {

// Gives `destino` its meaning: a file for 1 and 2, a printer name for 3; other numbers give a
// default SaidaRelatorio and ignore it.
SaidaRelatorio SaidaDoHost(int saida, const QString& destino)
{
    switch (saida) {
    case 1:
        return {SaidaRelatorio::Tipo::Pdf, destino, {}};
    case 2:
        return {SaidaRelatorio::Tipo::Diario, destino, {}};
    case 3:
        return {SaidaRelatorio::Tipo::Impressora, {}, {destino, 1}};
    default:
        return {};
    }
}

class RelatoriosExpedicaoDoHost final : public core::IRelatoriosExpedicao {
public:
    int RelacaoCanhotos(int empresa, int romaneio, const QString& data, int saida, const QString& destino) override
    {
        return ImprimeRelacaoCanhotos({empresa, romaneio, data, SaidaDoHost(saida, destino)});
    }
    int RomaneioCarregamento(int empresa, const QString& data, const QList<int>& romaneios, int opcoes,
                             bool matricial, int saida, const QString& destino) override
    {
        ExecucaoRomaneio execucao{empresa, data, {romaneios.begin(), romaneios.end()}, {}, SaidaDoHost(saida, destino)};
        // Each option is one bit, so 5 (1 + 4) switches on resumoPorLinha and preferenciasDaLinha
        // only.
        execucao.opcoes.resumoPorLinha = opcoes & 1;
        execucao.opcoes.ordenarPorCodigo = opcoes & 2;
        execucao.opcoes.preferenciasDaLinha = opcoes & 4;
        execucao.opcoes.observacoesPorPedido = opcoes & 8;
        return matricial ? ImprimeRomaneioMatricial(execucao) : ImprimeRomaneioCarregamento(execucao);
    }
    int RomaneioCarregamentoDoPeriodo(int empresa, const QString& dataInicial, const QString& dataFinal, int saida,
                                      const QString& destino) override
    {
        ExecucaoRomaneio execucao{empresa, dataInicial, {}, {}, SaidaDoHost(saida, destino)};
        // Setting the final date makes this a period run, so list 12 is not touched and the load
        // lists come from the search.
        execucao.dataFinal = dataFinal;
        return ImprimeRomaneioCarregamento(execucao);
    }
};

// Constructed during static initialization, which registers the implementation before the host
// asks for it.
const core::RoadRegistration<core::IRelatoriosExpedicao> kRelatoriosExpedicao(
    std::make_shared<RelatoriosExpedicaoDoHost>());

} // namespace

} // namespace ne::printing
