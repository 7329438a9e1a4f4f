// HastmerCP's invoice form: an invoice not yet printed shows the company's next
// number, the carrier's name without accents, thirteen items, the
// observation on three fixed lines; printed without the print manager.
#include "printing/invoice_layout.h"

#include "core/routine_query.h"

#include "platform/data/dataset.h"
#include "platform/data/query.h"

namespace ne::printing {
namespace {

using enum Formato;
using report::comp12;
using report::comp17;
using report::comp20;
using report::expandido;

// The number on the form: the invoice's own once it was printed, else the
// company's next one (not stored; the mark alone is).
QVariantMap NumeroImpresso(const data::DataSet& nota)
{
    if (nota.FieldByName(u"USO_INTERNO").AsString() == QLatin1String("I"))
        return {{QStringLiteral("NUMERO_IMPRESSO"), nota.FieldByName(u"NOTA_ENTRADA").AsFloat()}};
    auto query = core::ConsultaDataBase(QStringLiteral(R"(SELECT /*PRG #7591*/ CASE WHEN P.CONTROLA_NUMERACAO_NOTA = 1
    THEN (SELECT NVL(MAX(N.NOTA_ENTRADA), 0) + 1 FROM VORNA_MAT.NOTA_ENTRADA N
           WHERE N.CODIGO_EMPRESA = P.CODIGO_EMPRESA AND N.ESPECIE = P.ESPECIE AND N.SERIE = P.SERIE
             AND N.ORIGEM <> 'D')
    ELSE (SELECT NVL(MAX(N.NOTA_ENTRADA), 0) + 1 FROM VORNA_MAT.NOTA_ENTRADA N
           WHERE N.CODIGO_EMPRESA = P.CODIGO_EMPRESA AND N.ESPECIE = 'NF' AND N.ORIGEM <> 'D')
  END nota_entrada
FROM VORNA_VEN.PARAMETROS P
WHERE P.CODIGO_EMPRESA = :empresa)"));
    query->ParamByName(u"empresa").SetAsFloat(nota.FieldByName(u"CODIGO_EMPRESA").AsFloat());
    return {{QStringLiteral("NUMERO_IMPRESSO"), core::PrimeiroValor(*query).toDouble()}};
}

const LayoutNota& HastmerCP()
{
    static const LayoutNota layout{
        .tag = QStringLiteral("/*PRG #7591*/"),
        .motor = {157, 66, report::TamanhoLPP::Seis, report::FonteTamanho::S20cpp, false, {}},
        .limite = 13,
        .cabecalho = {Fixo(4, 124, "XX"),
                      {4, 144, "NUMERO_IMPRESSO", Numero6, comp12},
                      {9, 2, "DESCRICAO_NATUREZA_OPERACAO", Texto, 0, 40},
                      {9, 49, "CODIGO_NATUREZA_OPERACAO"},
                      {12, 2, "RAZAO_SOCIAL_FORNECEDOR"},
                      {12, 104, "CGC_FORNECEDOR", CnpjCpf},
                      {12, 148, "DATA_EMISSAO"},
                      {14, 4, "ENDERECO_FORNECEDOR"},
                      {14, 124, "CEP_FORNECEDOR"},
                      {14, 148, "DATA_ENTRADA"},
                      {16, 4, "CIDADE_FORNECEDOR"},
                      {16, 66, "FONE_FORNECEDOR"},
                      {16, 95, "UF_FORNECEDOR"},
                      {16, 106, "IE_FORNECEDOR"}},
        .itens = {18, ColunasItem({2, 12, 81, 87, 100, 120, 136})},
        .observacao = {.forma = Observacao::Forma::LinhasFixas, .coluna = 7, .largura = 80, .fatias = 3,
                       .emUmaLinha = true, .primeiraLinha = 33},
        .rodape = Junta(Totais(39, 41, {12, 44, 80, 110, 138}),
                        {{44, 2, "RAZAO_SOCIAL_TRANSPORTADORA", SemAcentos},
                         {44, 99, "TIPO_FRETE"},
                         {44, 102, "PLACA_CAMINHAO", Texto, comp12},
                         {44, 128, "CGC_TRANSPORTADORA", CnpjCpf},
                         {46, 2, "ENDERECO_TRANSPORTADORA"},
                         {46, 82, "CIDADE_TRANSPORTADORA"},
                         {46, 120, "UF_TRANSPORTADORA"},
                         {46, 128, "IE_TRANSPORTADORA"},
                         {48, 12, "QUANTIDADE_VOLUMES"},
                         {48, 20, "ESPECIE_VOLUMES"},
                         {48, 116, "PESO_BRUTO", Valor10},
                         {48, 142, "PESO_LIQUIDO", Valor10},
                         {62, 144, "NUMERO_IMPRESSO", Numero6, comp12}}),
        .valoresProprios = &NumeroImpresso,
    };
    return layout;
}

const RegistroLayout kRegistro(QStringLiteral("ImprimeNotaEntradaHastmerCP"), &HastmerCP);

} // namespace
} // namespace ne::printing
