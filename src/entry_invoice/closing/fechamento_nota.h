#pragma once
// The close and reopen of a stored invoice, given by its key, with a clerk
// watching or with nobody there (an import closing hundreds of CT-e). Which
// way it goes follows from the invoice's state: a closed invoice ('F', or
// the locked 'C' and 'R') reopens, any other closes. Every refusal is
// checked before anything is written; then the road's writes and the
// invoice's save are one transaction, so a failure anywhere leaves the
// invoice, its tax lines, divergences, payables' remarks and receptions as
// they were. The detail form runs this same road on the invoice it shows.
#include "entry_invoice/closing/situacao_nota.h"
#include "entry_invoice/record/estado_nota.h"

#include "core/road_registry.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace ne::data {
class Query;
}
namespace ne::ui {
class PromptService;
}

namespace ne::entry_invoice {

class IContextoEdicaoNota;

// SEFAZ asked before a close, only when the configuration switch
// VALIDA_SITUACAO_NE_FECHAMENTO is 1: the document's state, and the
// recipient's confirmation of an authorised NF-e the company received.
// A failure of the service (net::ENetError) ends the close.
class ISituacaoSefazFechamento {
public:
    virtual ~ISituacaoSefazFechamento() = default;
    // "AUTORIZADA" or "CANCELADA" of the NF-e or CT-e (`especie` "NFE" or
    // "CTE") of the company's key.
    virtual QString Situacao(double codigoEmpresa, const QString& chave, const QString& especie) = 0;

    // The recipient's confirmation of the operation (event 1), sent in the
    // company's name: SEFAZ's status of the event ("135" registered), its
    // reason and the whole answer, which the history keeps.
    struct Manifestacao {
        QString situacao;
        QString motivo;
        QString resposta;
    };
    virtual Manifestacao ConfirmaOperacao(double codigoEmpresa, const QString& cnpj, const QString& chave) = 0;

    static QString RoadDescription(const QString&)
    {
        return QStringLiteral("a consulta da situação do documento na SEFAZ não faz parte desta versão do módulo.");
    }
};

// The reclassification webhook client: posts that an invoice was closed
// ('I') or reopened ('D'). Answers "OK" or the error text; it must give up
// after `tempoLimite` with an error text saying so.
class IReclassificacaoWebhook {
public:
    virtual ~IReclassificacaoWebhook() = default;
    virtual QString Post_Reclassificacao(const QString& sequencialNotaEntrada, const QString& tipoOperacao,
                                         const QString& tipoDocumento, const QString& reprocessamento,
                                         std::chrono::milliseconds tempoLimite) = 0;

    static QString RoadDescription(const QString&)
    {
        return QStringLiteral("o cliente do webhook de reclassificação não faz parte desta versão do módulo.");
    }
};

// What whoever runs the road gives it.
struct ContextoFechamento {
    explicit ContextoFechamento(ui::PromptService& p) : prompts(p) {}
    // How the road speaks: interactive, scripted or unattended.
    ui::PromptService& prompts;
    // Set by an importer: divergences are recorded, not shown, and the
    // checks ask nothing.
    ModoImportacao importacao;
    // The unit-cost pass of an imported invoice's items after the validation,
    // when a window does it with its lists; empty: the pass by the key.
    std::function<void()> custoMedioUnitario;
    // The edit context the record's checks read (the detail form's); null:
    // a post without a form.
    IContextoEdicaoNota* contextoEdicao = nullptr;
    // The invoice's business state; loaded by its key when not given.
    std::optional<EstadoNegocioNota> estado;
    // The webhook's time limit, after the commit.
    std::chrono::milliseconds tempoLimiteWebhook{10000};
    // The window's edits not yet saved, put on the road's copy of the invoice
    // so they are saved with the close (or, on a failure, not at all).
    std::function<void(data::Query& copia)> edicoesPendentes;
    // The road's copy as saved, after the commit, for the window to show.
    std::function<void(const data::Query& copia)> gravada;
    // The window's check of a return's financial rule, after the refusals
    // of the document itself; empty: none.
    std::function<void()> regraFinanceira;
};

// What the road did.
struct ResultadoFechamento {
    bool reabriu = false;
    QString situacao;
    QString descricao;
    // Open divergences after the validation (none on a reopen).
    int divergenciasObrigatorias = 0;
    bool advertencia = false;
    // An import met a divergence or a failure it records instead of showing.
    bool encontrouDivergencia = false;
    // The webhook: 'I' closed, 'D' reopened; 'S' while it is still to be posted.
    QString tipoOperacao = QStringLiteral("N");
    QString enviaWebHooks = QStringLiteral("N");
};

// The server's validation of the stored invoice (with the payables'
// remarks, in one unit of work), the unit-cost pass of an imported invoice,
// and the state the open divergences give.
struct Validacao {
    SituacaoNota estado;
    int obrigatorias = 0;
    bool advertencia = false;
    bool encontrouDivergencia = false;
};
Validacao ValidaNota(double sequencialNotaEntrada, bool importada, const ContextoFechamento& contexto);

// Closes or reopens the invoice. A refusal shows its message and ends the
// road (a silent abort when watched, ui::PromptFailure with the message's
// text when not); nothing is then written but what SEFAZ answered (the
// recipient's confirmation in the history, a cancellation in the inbox).
// The webhook is posted after the commit; its failure is told and the
// invoice stays saved.
ResultadoFechamento FechaOuReabreNota(double sequencialNotaEntrada, ContextoFechamento& contexto);

// A finished production inventory whose date comes after the invoice's entry
// bars moving it ("Fechar" or "Reabrir"): true after the error message.
bool VerificaInventarioFinalizado(double sequencialNotaEntrada, const QString& verbo);

// After the commit of a close or reopen: posts the reclassification webhook
// when the integration is on and the invoice has composite items. `envia`
// turns 'N' once posted; a failure is told (the invoice stays saved) and the
// next save tries again.
void EnviaWebhookReclassificacao(double sequencialNotaEntrada, const QString& tipoOperacao, QString& envia,
                                 std::chrono::milliseconds tempoLimite, ui::PromptService& prompts);

} // namespace ne::entry_invoice
