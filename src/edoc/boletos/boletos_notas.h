#pragma once
// The bank slips of the managers' invoices: which exit notes print their
// titles as duplicatas and which as slips, whether the titles are still open
// or lack a stored slip, whether their accounts may print slips, through
// which road the company's slips go, and the slips generated and sent after
// an NF-e or NFS-e send. The work lists live in VORNA.CLAUSULA_IN: key 7 the
// invoices (`ID_NOTA_FISCAL`), key 8 the exit notes printed as duplicatas,
// key 9 those whose titles get slips. Everything runs on the session's
// database, inside whatever transaction the caller has open.
#include "payments/boleto/impressao_boleto.h"
#include "platform/ui/prompts.h"

#include <QString>

class QWidget;

#include <vector>

namespace ne::edoc::boletos {

inline constexpr int kChaveNotas = 7;
inline constexpr int kChaveDuplicatas = 8;
inline constexpr int kChaveBoletos = 9;

// Key 7 emptied and filled with the invoices of `idsNotas`, in order:
// `somenteAutorizadas` keeps the authorised ones only; with
// `devolucoesPeloParametro` a return entry (origin "DE") is listed only when
// its company issues slips for return entries.
void ListaNotas(const std::vector<double>& idsNotas, bool somenteAutorizadas, bool devolucoesPeloParametro);

// One exit note of the listed invoices, newest first.
struct DocumentoFinanceiro {
    double codigoEmpresa = 0;
    double sequencialNotaSaida = 0;
    // Paid by a charge species of type 'CA' (portfolio): a duplicata, not a slip.
    bool duplicata = false;
    QString origem;  // of the invoice: "DE" a return entry
};
std::vector<DocumentoFinanceiro> DocumentosFinanceiros();

// Keys 8 and 9 emptied and filled from the documents; answers whether each
// got an exit note.
struct ListasDocumentos {
    bool duplicatas = false;
    bool boletos = false;
};
ListasDocumentos PreencheListasDocumentos(const std::vector<DocumentoFinanceiro>& documentos);

// How the company's slips of the listed invoices (key 7) are registered, by
// the default account of their first open title: "PG" when the account
// belongs to the bank-slip REST service, else its remittance type ("PM",
// "PA"...); "SM" (the module's own slip form) when none is set.
QString TipoRemessaBoleto();
inline bool RemessaPeloServicoRest(const QString& tipo)
{
    return tipo == u"PM" || tipo == u"PA" || tipo == u"PG";
}

// No title of the exit notes of key 9 is still open.
bool semTitulosEmAberto();
// A title of the exit notes of key 9 has no stored slip yet.
bool existemTitulosSemBoleto();
// The question when a title of key 9 has no stored slip yet, shown over
// `dono` through `prompts` (nobody watching: Não, only the stored slips
// print): `resposta` 6 Sim (also when not asked), 7 Não or 2 Cancela; false
// for Cancela. A failure of the check answers true.
bool perguntarEnvioBoleto(ui::PromptService& prompts, QWidget* dono, int& resposta);

// Every charge species and account of the slip titles of the listed
// invoices (key 7, exit notes of key 9: a portfolio title has no slip
// account) may print slips: a title the supplier already authorised passes,
// any other needs its account's homologation for the species. The first
// account that fails is told (through `prompts`) and answers false; no
// title with an account answers false too.
bool verificarHomologacaoBoletos(ui::PromptService& prompts);

// The slips of the invoices just sent: the authorised ones are listed, their
// slip titles generated and sent through the slip form, every outcome a line
// of `log`. With `devolucoesPeloParametro` (the server path) a return entry
// is listed only when its company issues slips for return entries, and a
// lot ending on one runs as a viewing: slips already stored are reused
// without being announced again.
// Nothing is raised: a failure is a red line. The lists are emptied before
// and after.
void gerarEnviarBoletos(const std::vector<double>& idsNotas, payments::boleto::TOperacaoBoleto operacao,
                        payments::boleto::AbaGerenciador aba, bool devolucoesPeloParametro, ui::RoadLog& log);

// The slips after a send: by the company's remittance type, the slip form
// (a resend when the first invoice's title already has its typeable line)
// or the bank-slip REST road; another type does nothing. The return-entry
// rule of `gerarEnviarBoletos` above.
void processarBoletosNotas(const std::vector<double>& idsNotas, payments::boleto::AbaGerenciador aba,
                           bool devolucoesPeloParametro, ui::RoadLog& log);

// The registration and printing of the invoices' slips through the
// bank-slip REST service: the open collection titles of their exit notes,
// numbered where they have none, registered, their PDFs fetched and stored,
// every stored slip merged and opened. Each manager path tells its own
// progress in `log`; the hourglass shows while it runs.
class IBoletosRest {
public:
    virtual ~IBoletosRest() = default;
    virtual void EnviaBoletos(const std::vector<double>& idsNotas, bool caminhoServidor, ui::RoadLog& log) = 0;
    static QString RoadDescription(const QString&) { return QStringLiteral("boletos pelo serviço de boletos REST."); }
};
void EnviaBoletosRest(const std::vector<double>& idsNotas, bool caminhoServidor, ui::RoadLog& log);

} // namespace ne::edoc::boletos
