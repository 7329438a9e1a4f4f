#pragma once
// What every incoming-invoice print layout shares: the host's engine object,
// the job's set-up, the company routing to another layout, the item limit
// with its message, the mark of a printed invoice, and the number and text
// formats of the forms.
#include "platform/report/text_print.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace ne::printing {

using report::ITextPrintEngine;

// The engine object the export received; an error in Portuguese when the
// caller handed none.
ITextPrintEngine& MotorImpressao(void* printEngine);

// The set-up a layout assigns before Abrir; an empty optional keeps the
// value the host gave the engine.
struct ConfiguracaoMotor {
    int colunas = 80;
    int linhas = 66;
    report::TamanhoLPP lpp = report::TamanhoLPP::Seis;
    report::FonteTamanho fonte = report::FonteTamanho::S10cpp;
    std::optional<bool> gerenciador;
    std::optional<bool> preview;
};
void ConfiguraEAbre(ITextPrintEngine& motor, const ConfiguracaoMotor& configuracao);

// The end of a one-page print: the page, the set-up dialog the first time
// this engine object prints (Tag 0, then 1), and the job's close.
void FechaPagina(ITextPrintEngine& motor);

// Runs a layout's composition so that no job is left half-printed: whatever
// ends it (a refusal, an error, a key without a row) drops the job still open
// before the routine returns, and the engine is free for the next print.
void ImprimeSemDeixarTrabalhoAberto(ITextPrintEngine& motor, const std::function<void()>& composicao);

// The invoice's company (0 when the key has no row).
int EmpresaDaNota(double sequencialNotaEntrada);

// A company whose invoices another layout prints.
struct RotaEmpresa {
    int empresa;
    QString rotina;  // the target layout's routine name
};
// When the invoice's company has a route, the target layout prints (and
// marks) the invoice and this one ends with the silent abort.
void RoteiaPorEmpresa(const std::vector<RotaEmpresa>& rotas, QObject* owner, void* printEngine,
                      double sequencialNotaEntrada);
// The same for a company already read.
void RoteiaEmpresa(const std::vector<RotaEmpresa>& rotas, int empresa, QObject* owner, void* printEngine,
                   double sequencialNotaEntrada);

// "A nota possui mais itens que o permitido!" and the silent abort when
// `linhas` exceeds `limite`.
void VerificaLimiteItens(int linhas, int limite);

// Marks the invoice as printed (USO_INTERNO 'I') in a block of its own that
// commits; `tag` is the program tag of the layout ("/*PRG#7783*/").
void MarcaNotaImpressa(double sequencialNotaEntrada, const QString& tag);

// --- formats of the forms

QString Valor(double value);              // "###,###,##0.00"
QString ValorDireita(double value, int width = 10);  // the same, right-aligned
QString Quantidade(double value);         // "00#.###"
QString Aliquota(double value);           // "#0.0"
QString NumeroNota(double value);         // "000000"
// CNPJ (more than 11 digits) 99.999.999/9999-99, otherwise CPF
// 999.999.999-99; an empty number gives the separators alone.
QString MascaraCnpjCpf(const QString& numero);
// Characters [width*i, width*(i+1)) of the text, for i below `count`.
std::vector<QString> Fatias(const QString& texto, int width, int count);

// The client and carrier of the invoice the caller stands on, for the
// layouts whose counterpart comes from the caller: the workbench's invoice
// dataset Q_Nota_Entrada (a child of the owner), or, from a host, the
// owner's properties CODIGO_CLIENTE and SEQUENCIAL_TRANSPORTADORA. A null
// carrier reads as 0.
struct NotaDoDono {
    double codigoCliente = 0;
    double sequencialTransportadora = 0;
};
NotaDoDono LeNotaDoDono(QObject* owner);

} // namespace ne::printing
