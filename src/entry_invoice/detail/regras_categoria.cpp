/*
 * Turns a category and the invoice's situation into proposals, without reading or writing the
 * invoice itself. DecideNumeracao works in layers, where a later rule overwrites the species and
 * series set by an earlier one, so the order of its blocks matters. DecideCamposTransporte instead
 * leaves at the first case that settles the fields.
 */
#include "entry_invoice/detail/regras_categoria.h"

#include "entry_invoice/detail/regras_documento.h"

namespace ne::entry_invoice {

NumeracaoProposta DecideNumeracao(const CategoriaNota& c, const ParametrosNumeracao& p, const ModeloPadrao& m,
                              const SituacaoNumeracao& nota)
{
    NumeracaoProposta n;
    // When FormataSerie gives no result, the model's series is used as it stands.
    const QString seriePadrao = FormataSerie(m.serie, m.formatoSerie).value_or(m.serie);
    const bool produtorRural = c.nfeProdutorRural == 1;
    const auto doProdutorRural = [&] {
        n.especie = p.especieProdutorRural;
        n.serie = p.serieProdutorRural;
    };
    // The rural producer's values go in last, so they win over the model's.
    const auto padraoDoModelo = [&](bool comEspecie) {
        if (comEspecie)
            n.especie = m.especie;
        n.serie = seriePadrao;
        if (produtorRural)
            doProdutorRural();
    };

    if (nota.novo)
        n.serie = seriePadrao;
    // A producer note is the company's own document, numbered by its parameters.
    if (produtorRural)
        doProdutorRural();

    const bool emitidaPelaEmpresa = c.imprimeNotaDevolucao == 1;
    bool numeracaoControlada = false;
    if (c.devolucao == 1 && nota.novo && emitidaPelaEmpresa) {
        if (p.controlaNumeracaoNota == 1) {
            numeracaoControlada = true;
            n.especie = p.especieMateriaPrima;
            n.serie = p.serieMateriaPrima;
            // An invoice that already has a number keeps it.
            n.numeroAposMaiorEmitido = nota.semNumero;
        } else if (nota.situacao != u"F") {
            padraoDoModelo(true);
        }
    }

    // Returns before the model's defaults below can replace these values. A new return under
    // number control with utilizaNfe 1 first gets the raw-material series above, then ends here
    // with "DS", the return series and the flag off, since its number is drawn on saving.
    if (nota.utilizaNfe == 1 && emitidaPelaEmpresa) {
        if (nota.novo) {
            if (produtorRural) {
                n.numeracaoPropria = QStringLiteral("NEP");
            } else if (c.devolucao == 1) {
                n.numeracaoPropria = QStringLiteral("DS");
                n.especie = p.especieDevolucaoSaida;
                n.serie = p.serieDevolucaoSaida;
            } else {
                n.numeracaoPropria = QStringLiteral("NE");
                n.especie = p.especieMateriaPrima;
                n.serie = p.serieMateriaPrima;
            }
            n.origem = QStringLiteral("D");
            n.numeroAposMaiorEmitido = false;
        }
        n.camposHabilitados = false;
        return n;
    }
    if (nota.novo)
        n.origem = QStringLiteral("M");
    // A series the invoice already has is the supplier's document's: only an
    // invoice without one takes the model's.
    if (nota.situacao != u"F" && !numeracaoControlada) {
        // A new invoice takes species and series; a saved one without a series takes only the
        // series, unless the rural producer's pair applies.
        if (nota.novo)
            padraoDoModelo(true);
        else if (nota.semSerie)
            padraoDoModelo(false);
    }
    return n;
}

CamposTransporte DecideCamposTransporte(bool abaTransporte, const QString& modelo, bool editando,
                                        const CategoriaNota& c, bool mudou, const QString& situacao)
{
    CamposTransporte t;
    if (!abaTransporte)
        return t;
    // Other models get the defaults applied: everything enabled, nothing written. This also
    // reopens fields that a CT-e had locked.
    if (!ModeloConhecimentoTransporte(modelo)) {
        t.aplica = true;
        return t;
    }
    if (!editando)
        return t;
    t.aplica = true;
    const bool comModo = !c.tipoFrete.isEmpty();
    const bool comModalidade = !c.idModalidadeTransporte.isNull() && c.idModalidadeTransporte.toDouble() != 0;
    if (!comModo && !comModalidade) {
        const bool livre = situacao != u"F";
        t.camposHabilitados = t.modalidadeHabilitada = t.modoFreteHabilitado = livre;
        return t;
    }
    // What the category fixes is not typed.
    t.camposHabilitados = false;
    t.modoFreteHabilitado = !comModo;
    // Written only after a change, so reopening an invoice does not overwrite its stored mode.
    t.escreveTipoFrete = comModo && mudou;
    if (comModalidade) {
        const bool bloqueada = situacao == u"C" || situacao == u"F" || situacao == u"R";
        t.escreveModalidade = mudou;
        // Overrides the lock set above: a category with a modality leaves the fields open unless
        // the status is C, F or R, while one with only a freight mode keeps camposHabilitados
        // false.
        t.camposHabilitados = t.modalidadeHabilitada = !bloqueada;
    }
    return t;
}

} // namespace ne::entry_invoice
