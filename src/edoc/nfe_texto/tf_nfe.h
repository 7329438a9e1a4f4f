#pragma once
// " Nota Fiscal Eletrônica": turns up to 200 fiscal notes of one document
// kind into the text records of the outside NF-e emitter program, stores each
// note's text, writes all of them into one file of the emitter's folder and
// lists the notes for which no text could be made. The emitter settings come
// from the sales parameters of the session's company.
#include "edoc/nfe_texto/tf_nfe_msg.h"

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/prompts.h"

#include <QString>

#include <functional>
#include <vector>

class QUrl;

namespace ne::edoc::nfe_texto {

class TF_NFe : public ui::Form {
public:
    // `prompts` answers the success message and shows the list of notes
    // without text.
    explicit TF_NFe(QWidget* owner = nullptr, ui::PromptService& prompts = ui::InteractivePrompts());

    static constexpr int kMaximoNotas = 200;

    ui::Label* lblBuscandoNFs;
    ui::Label* lblMontandoNFe;
    ui::Label* lblGravandoNFe;
    ui::ProgressBar* GaugeProgressao;

    // The first `count` keys of `nronf`, of kind `tpnf` ("ES": incoming
    // invoices of supplies, "EC": cooperative members' milk and "DS":
    // customer returns, by
    // SEQUENCIAL_NOTA_ENTRADA; "F": sales invoices of load lists, "DE":
    // returns to a supplier and "A": standalone exit notes, by
    // SEQUENCIAL_NOTA_SAIDA). `nfini` is the first
    // number of sales invoices in homologation (-1: the notes' own);
    // `funcaoEmissor` 1 when the emission function calls (the form shows its
    // progress and, with the company's conference print set, previews the
    // notes emitted and offers the web emitter's page). More than 200 keys,
    // and a kind this module does not write, are refused before anything is
    // read. Database failures reach the caller with the failed step's
    // message; notes stored before stay stored. Closes the form before it
    // returns.
    void gerarNFe(const std::vector<double>& nronf, int count, const QString& tpnf, double nfini,
                  int funcaoEmissor);

    // What the last call did: the file written (full path, empty when none)
    // and the requested notes that got no text, and how many it wrote.
    const QString& ArquivoGerado() const { return arquivoGerado_; }
    const std::vector<NotaSemTexto>& NotasSemTexto() const { return notasSemTexto_; }
    int NotasEscritas() const { return notasEscritas_; }

    // Opens the web emitter's page (empty: the desktop's handler).
    std::function<void(const QUrl&)> AbreEndereco;

private:
    void IniciaProgresso(int count);
    void PassaParaEtapa(ui::Label* feita, ui::Label* proxima);
    // With the conference print set: its preview of the notes emitted, then,
    // for the web emitter, the offer to open its page to transmit them.
    void ConfereEmitidas(bool emissorWeb, const QString& host, const QString& porta);

    ui::PromptService& prompts_;
    QString arquivoGerado_;
    std::vector<NotaSemTexto> notasSemTexto_;
    int notasEscritas_ = 0;
};

} // namespace ne::edoc::nfe_texto
