#pragma once
// The e-document managers' log and their check of the manager server's
// answers. The manager server reports a failure inside an ordinary answer
// that contains the word EXCEPTION, followed by the failure's kind and text,
// each after the company's delimiter.
#include "core/u_vorna_fiscal.h"
#include "platform/ui/prompts.h"

#include <QString>

#include <memory>
#include <stdexcept>

namespace ne::edoc {

// A failure the manager server answered: "EErroTeste Nota não encontrada".
class EManagerException : public std::runtime_error {
public:
    EManagerException(const QString& tipo, const QString& texto);
    const QString& Tipo() const { return tipo_; }
    const QString& Texto() const { return texto_; }

private:
    QString tipo_;
    QString texto_;
};

// True when the answer, in any case, contains EXCEPTION.
bool validaExceptionSemRetornarExcecao(const QString& retorno);
// Raises EManagerException (the kind, a blank and the text) for such an
// answer; returns for any other.
void validaException(const QString& retorno, const QString& delimitador);
// The manager's answer to a print on its printer, which stands for the
// print only when it says so for this document: its exception raised as
// above; an empty answer, the address of a PDF (nothing was printed) or an
// answer naming another key raise std::runtime_error naming `documento`
// ("da NF-e 123").
void ExigeImpressaoNoServidor(const QString& retorno, const QString& delimitador, const QString& chave,
                              const QString& documento);

// The road log of a manager over the road's prompts; in an installation of
// country 5860 (VORNA.CONFIG_VORNA) every line also shows as a warning to
// whoever watches.
std::unique_ptr<ui::RoadLog> CriaLogEdoc(ui::PromptService& prompts, ui::RoadLog::Sink sink = {});

// The result line of one document, `texto` naming its kind ("NFS-e"):
// "texto: number : reason" in green when authorised, cancelled or held in
// a contingency; with "Código <code>  " before the reason in red when it
// stays in processing, goes back to typing or is denied; black otherwise.
void ExibirRetornoDocumento(ui::RoadLog& log, const core::TRetornoManager& retorno, const QString& texto);

} // namespace ne::edoc
