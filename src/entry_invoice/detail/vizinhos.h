#pragma once
// What the detail form asks of windows and clients that later folders build:
// the item form, the small edit dialogs of its tabs, the payables of the
// invoice and the reclassification webhook client. Each is reached through
// the road registry; until its folder registers it, the road refuses with
// "Função não disponível: ..." and nothing is done.
#include "core/road_registry.h"

#include <QString>

#include <chrono>

namespace ne::data {
class Query;
}

namespace ne::entry_invoice {

// One of the detail form's child windows (the item form, the freight, order,
// tax, divergence, cost, equipment-history and attachment dialogs), keyed by
// its global's name ("F_Nota_Entrada_Detalhe_Item_Novo"). Each edits the
// current row of one of the detail form's datasets.
class IFormularioFilhoNota {
public:
    virtual ~IFormularioFilhoNota() = default;
    virtual void NovoRegistro(data::Query& linhas) = 0;
    virtual void AlteraRegistro(data::Query& linhas) = 0;
    virtual void ExcluiRegistro(data::Query& linhas) = 0;

    static QString RoadDescription(const QString& formulario)
    {
        return QStringLiteral("a tela \"") + formulario + QStringLiteral("\" não faz parte desta versão do módulo.");
    }
};

// The payables road of the invoice (add, close and reopen of the invoice's
// payables), keyed by the action's name ("AdicionaTitulos", "FechaNota").
class IAcaoFinanceiraNota {
public:
    virtual ~IAcaoFinanceiraNota() = default;
    virtual void Executa(double sequencialNotaEntrada) = 0;

    static QString RoadDescription(const QString& acao)
    {
        return QStringLiteral("a ação \"") + acao + QStringLiteral("\" da nota de entrada não faz parte desta "
                                                                   "versão do módulo.");
    }
};

// The reclassification webhook client: posts that an invoice was closed
// ('I') or reopened ('D'). Answers "OK" or the error text; it must give up
// after `tempoLimite` with an error text saying so, for the call runs inside
// the save's transaction.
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

} // namespace ne::entry_invoice
