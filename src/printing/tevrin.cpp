// Tevrin's invoice form: the set-up dialog on every print, the payables as one
// run of text, every item value printed, the observation sliced as typed.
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

// "XX" on the forms of companies whose parameters print the entry type.
QVariantMap MarcaEntrada(const data::DataSet& nota)
{
    auto query = core::ConsultaDataBase(
        QStringLiteral("SELECT IMPRIME_TIPO_NOTA FROM VORNA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    query->ParamByName(u"CODIGO_EMPRESA").SetAsFloat(nota.FieldByName(u"CODIGO_EMPRESA").AsFloat());
    const int tipo = static_cast<int>(core::PrimeiroValor(*query).toDouble());
    return {{QStringLiteral("MARCA_ENTRADA"), (tipo == 2 || tipo == 3) ? QStringLiteral("XX") : QString()}};
}

const LayoutNota& Tevrin()
{
    static const LayoutNota layout{
        .tag = QString(),
        .valorUnitarioDoItem = true,
        .motor = {170, 72, report::TamanhoLPP::Seis, report::FonteTamanho::S20cpp, {}, {}},
        .limite = 13,
        .setupAposAbrir = true,
        .cabecalho = {{7, 150, "NOTA_ENTRADA", Numero6, comp12},
                      {8, 119, "MARCA_ENTRADA", SeHouver},
                      {14, 8, "DESCRICAO_NATUREZA_OPERACAO", Texto, 0, 40},
                      {14, 52, "CODIGO_NATUREZA_OPERACAO"},
                      {17, 9, "RAZAO_SOCIAL_FORNECEDOR"},
                      {17, 115, "CGC_FORNECEDOR", CnpjCpf},
                      {17, 150, "DATA_EMISSAO"},
                      {19, 9, "ENDERECO_FORNECEDOR"},
                      {19, 128, "CEP_FORNECEDOR"},
                      {19, 150, "DATA_ENTRADA"},
                      {21, 9, "CIDADE_FORNECEDOR"},
                      {21, 70, "FONE_FORNECEDOR"},
                      {21, 98, "UF_FORNECEDOR"},
                      {21, 120, "IE_FORNECEDOR"}},
        .titulos = {.forma = Titulos::Forma::TextoCorrido, .linha = 24, .coluna = 9},
        .itens = {27,
                  {{0, 6, "CODIGO_MATERIAL"},
                   {0, 18, "DESCRICAO", Texto, 0, 40},
                   {0, 91, "CODIGO_SITUACAO_TRIBUTARIA"},
                   {0, 99, "UNIDADE_ENTRADA"},
                   {0, 110, "QUANTIDADE_UND", Quantidade},
                   {0, 122, "VALOR_UNITARIO", Valor10},
                   {0, 148, "VALOR_TOTAL", Valor10},
                   {0, 159, "ALIQUOTA_ICMS", Aliquota2}}},
        .observacao = {.forma = Observacao::Forma::LinhasFixas, .coluna = 7, .largura = 80, .fatias = 3,
                       .emUmaLinha = false, .primeiraLinha = 41},
        .rodape = Junta(Totais(45, 47, {26, 60, 90, 120, 148}),
                        {{50, 9, "RAZAO_SOCIAL_TRANSPORTADORA"},
                         {50, 92, "TIPO_FRETE"},
                         {50, 103, "PLACA_CAMINHAO", Texto, comp12},
                         {50, 138, "CGC_TRANSPORTADORA", CnpjCpf},
                         {52, 9, "ENDERECO_TRANSPORTADORA"},
                         {52, 79, "CIDADE_TRANSPORTADORA"},
                         {52, 122, "UF_TRANSPORTADORA"},
                         {52, 138, "IE_TRANSPORTADORA"},
                         {54, 20, "QUANTIDADE_VOLUMES"},
                         {54, 34, "ESPECIE_VOLUMES"},
                         {54, 130, "PESO_BRUTO", Valor10},
                         {54, 152, "PESO_LIQUIDO", Valor10},
                         {68, 107, "NOTA_ENTRADA", Numero6, comp12}}),
        .valoresProprios = &MarcaEntrada,
    };
    return layout;
}

const RegistroLayout kRegistro(QStringLiteral("ImprimeNotaEntradaTevrin"), &Tevrin);

} // namespace
} // namespace ne::printing
