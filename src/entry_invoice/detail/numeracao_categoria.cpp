/*
 * Works out an invoice's species, series, origin and number from its category and writes them into
 * the row open on the form. Aplica gathers three inputs, the company's parameters, the document
 * model's defaults and the invoice's present state, and leaves the choice to DecideNumeracao,
 * which gets them as plain values. The proposal is then copied field by field, and a part it
 * leaves unset keeps what the invoice has. Species and series must be in the row before the
 * number, because ProximoNumeroEmitido is called with the values read back from it.
 */
#include "entry_invoice/detail/numeracao_categoria.h"

#include "forms/form_building.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/regras_categoria.h"

#include "entry_invoice/record/consulta.h"
#include "entry_invoice/record/nota_entrada.h"

#include "platform/data/query.h"

#include <algorithm>

namespace ne::entry_invoice {

// The form is passed as the QObject parent, so it deletes this object and the reference f_ stays
// valid for the object's whole life.
NumeracaoCategoria::NumeracaoCategoria(TF_Nota_Entrada_Detalhe_Novo& form) : QObject(&form), f_(form) {}

void NumeracaoCategoria::Aplica(const CategoriaNota& categoria)
{
    data::Query& nota = *f_.MainTable;
    const data::Query& parametros = *f_.Q_Parametros;
    // With no parameter row, or without the column, the result is an empty string, so
    // CONTROLA_NUMERACAO_NOTA then reads as 0.
    const auto parametro = [&parametros](QStringView coluna) {
        const data::Field* campo = parametros.IsEmpty() ? nullptr : parametros.FindField(coluna);
        return campo ? campo->AsString().trimmed() : QString();
    };
    ParametrosNumeracao p;
    p.controlaNumeracaoNota = parametro(u"CONTROLA_NUMERACAO_NOTA").toInt();
    p.serieMateriaPrima = parametro(u"SERIE_MATERIA_PRIMA");
    p.especieMateriaPrima = parametro(u"ESPECIE_MATERIA_PRIMA");
    p.serieDevolucaoSaida = parametro(u"SERIE_DEVOLUCAO_SAIDA");
    p.especieDevolucaoSaida = parametro(u"ESPECIE_DEVOLUCAO_SAIDA");
    p.serieProdutorRural = parametro(u"SERIE_NFE_ENT_PRODUTOR_RURAL");
    p.especieProdutorRural = parametro(u"ESPECIE_NFE_ENT_PRODUTOR_RURAL");

    ModeloPadrao m;
    const std::vector<QVariant> modelo =
        PrimeiraLinha(QStringLiteral("SELECT M.ESPECIE_PADRAO, M.SERIE_PADRAO, M.FORMATO_SERIE "
                                     "FROM VORNA_FIS.MODELO_DOCUMENTO_EFD M WHERE M.ID_MODELO_DOCUMENTO_EFD = :ID"),
                      {{"ID", nota.FieldByName(u"ID_MODELO_DOCUMENTO_EFD").Value()}});
    // An invoice without a known model gives no row, and m goes to the decision with its initial
    // values.
    if (!modelo.empty()) {
        m.especie = modelo[0].toString().trimmed();
        m.serie = modelo[1].toString().trimmed();
        m.formatoSerie = modelo[2].toString().trimmed();
    }

    SituacaoNumeracao situacao;
    situacao.novo = nota.State() == data::dsInsert;
    situacao.situacao = f_.Situacao();
    situacao.utilizaNfe = f_.Nota.utiliza_nfe;
    // The number is missing only when null, while a series made of blanks counts as missing too.
    situacao.semNumero = nota.FieldByName(u"NOTA_ENTRADA").IsNull();
    situacao.semSerie = nota.FieldByName(u"SERIE").AsString().trimmed().isEmpty();

    const NumeracaoProposta n = DecideNumeracao(categoria, p, m, situacao);
    // "NFe" and "NFE" are one species: the stored spelling stays.
    if (n.especie && nota.FieldByName(u"ESPECIE").AsString().compare(*n.especie, Qt::CaseInsensitive) != 0)
        nota.FieldByName(u"ESPECIE").SetValue(*n.especie);
    if (n.serie)
        nota.FieldByName(u"SERIE").SetValue(*n.serie);
    if (!n.origem.isEmpty())
        nota.FieldByName(u"ORIGEM").SetValue(n.origem);
    // Reads the pair as it stands after the writes above, whether just proposed or already in the
    // invoice.
    if (n.numeroAposMaiorEmitido)
        nota.FieldByName(u"NOTA_ENTRADA")
            .SetValue(ProximoNumeroEmitido(nota.FieldByName(u"ESPECIE").AsString(), nota.FieldByName(u"SERIE").AsString()));
    // The flag is the inverse of the enabling below, so both must come from the same proposal.
    f_.Estado.numeracaoPelaEmpresa = !n.camposHabilitados;
    for (ui::Control* campo : std::initializer_list<ui::Control*>{f_.DBEdtEspecie, f_.DBEdtSerie, f_.DBEdit4, f_.DBEdit25,
                                                                  f_.DBEdit30})
        forms::Habilita(campo, n.camposHabilitados);
}

double NumeracaoCategoria::ProximoNumeroEmitido(const QString& especie, const QString& serie) const
{
    // One set of values binds both queries, so the two maxima belong to the same company, species
    // and series.
    const Valores valores{{"EMPRESA", f_.MainTable->FieldByName(u"CODIGO_EMPRESA").Value()},
                          {"ESPECIE", especie},
                          {"SERIE", serie}};
    const double saida = Escalar(QStringLiteral("SELECT NVL(MAX(S.NOTA_SAIDA), 0) FROM VORNA_MAT.NOTA_SAIDA S "
                                                "WHERE S.CODIGO_EMPRESA = :EMPRESA AND S.ESPECIE = :ESPECIE "
                                                "AND S.SERIE = :SERIE"),
                                 valores)
                             .toDouble();
    const double entrada = Escalar(QStringLiteral("SELECT NVL(MAX(N.NOTA_ENTRADA), 0) FROM VORNA_MAT.NOTA_ENTRADA N "
                                                  "WHERE N.CODIGO_EMPRESA = :EMPRESA AND N.ORIGEM = 'D' "
                                                  "AND N.ESPECIE = :ESPECIE AND N.SERIE = :SERIE"),
                                   valores)
                               .toDouble();
    // Exit invoices up to 120 and entry documents up to 134 give 135; with neither, both maxima
    // are 0 and the result is 1.
    return std::max(saida, entrada) + 1;
}

} // namespace ne::entry_invoice
