#pragma once
// What an invoice's category proposes for its document, decided from data
// alone: the species, series and numbering of the document, and which
// transport fields a CT-e takes from its category. The form applies the
// decisions to the invoice and its controls.
#include "entry_invoice/detail/regras_tela.h"

#include <QString>

#include <optional>

namespace ne::entry_invoice {

// The company's numbering parameters (VORNA_VEN.PARAMETROS).
struct ParametrosNumeracao {
    int controlaNumeracaoNota = 0;
    QString serieMateriaPrima, especieMateriaPrima;
    QString serieDevolucaoSaida, especieDevolucaoSaida;
    QString serieProdutorRural, especieProdutorRural;
};

// The defaults of the category's document model.
struct ModeloPadrao {
    QString especie, serie, formatoSerie;
};

// What the invoice is to be numbered with; an empty optional leaves the column as it is.
struct NumeracaoProposta {
    std::optional<QString> especie, serie;
    // The company issues the document: the kind of its own numbering
    // ("NE", "DS", "NEP"), drawn when the new invoice is saved.
    QString numeracaoPropria;
    // A return under the company's number control takes the number after
    // the highest it issued with that species and series.
    bool numeroAposMaiorEmitido = false;
    // 'D' the company's numbering, 'M' typed; empty leaves ORIGEM as it is.
    QString origem;
    // Species, series, number, document and complement number can be typed.
    bool camposHabilitados = true;
};

struct SituacaoNumeracao {
    bool novo = false;
    QString situacao;
    // The workbench's company issues NF-e (utiliza_nfe).
    int utilizaNfe = 0;
    bool semNumero = true;
    bool semSerie = true;
};

NumeracaoProposta DecideNumeracao(const CategoriaNota& categoria, const ParametrosNumeracao& parametros,
                              const ModeloPadrao& modelo, const SituacaoNumeracao& nota);

// How the transport fields of a CT-e follow its category.
struct CamposTransporte {
    // False: the rule leaves the fields as they are.
    bool aplica = false;
    bool camposHabilitados = true;
    bool modalidadeHabilitada = true;
    bool modoFreteHabilitado = true;
    // The category's freight mode and modality are written to the invoice.
    bool escreveTipoFrete = false;
    bool escreveModalidade = false;
};

// `mudou`: the category or the model changed since the invoice was shown.
CamposTransporte DecideCamposTransporte(bool abaTransporte, const QString& modelo, bool editando,
                                        const CategoriaNota& categoria, bool mudou, const QString& situacao);

} // namespace ne::entry_invoice
