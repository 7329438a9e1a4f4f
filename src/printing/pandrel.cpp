// Pandrel's wide form: Krennal's twin at 20 characters and 8 lines per inch,
// twenty items, every text in the default pitch.
#include "printing/invoice_layout.h"

namespace ne::printing {
namespace {

using enum Formato;
using report::comp12;
using report::comp17;
using report::comp20;
using report::expandido;

// Lays out a wide one-sheet invoice as a constant table and registers it. The contraparte chosen
// here goes with the CLIENTE fields in the header, so the two have to change together. Items fill
// at most twenty rows, the observation prints by its own line breaks and not in slices of a fixed
// width, and the rodape adds the totals, the carrier and a second copy of the number near the foot
// of the form.
const LayoutNota& Pandrel()
{
    static const LayoutNota layout{
        .tag = QStringLiteral("/*PRG #7653*/"),
        .contraparte = Contraparte::ClienteDoDono,
        .motor = {175, 96, report::TamanhoLPP::Oito, report::FonteTamanho::S20cpp, true, true},
        .limite = 20,
        .cabecalho = {Fixo(4, 125, "XX"),
                      {4, 155, "NOTA_ENTRADA", Numero6},
                      {11, 2, "DESCRICAO_NATUREZA_OPERACAO", Texto, 0, 40},
                      {11, 62, "CODIGO_NATUREZA_OPERACAO"},
                      {15, 2, "RAZAO_SOCIAL_CLIENTE"},
                      {15, 110, "CGC_CLIENTE", CnpjCpf},
                      {15, 151, "DATA_EMISSAO"},
                      {17, 2, "ENDERECO_CLIENTE"},
                      {17, 90, "BAIRRO_CLIENTE"},
                      {17, 130, "CEP_CLIENTE"},
                      {17, 151, "DATA_ENTRADA"},
                      {20, 2, "CIDADE_CLIENTE"},
                      {20, 75, "FONE_CLIENTE"},
                      {20, 103, "UF_CLIENTE"},
                      {20, 115, "IE_CLIENTE"}},
        // The unit two columns before the quantity's field, as on the Krennal
        // form, so that the two never overprint.
        .itens = {31,
                  {{0, 1, "CODIGO_MATERIAL", Direita5},
                   {0, 11, "DESCRICAO", Texto, 0, 28},
                   {0, 87, "CODIGO_CLASSIFICACAO", Texto, 0, 4},
                   {0, 93, "CODIGO_SITUACAO_TRIBUTARIA"},
                   {0, 97, "UNIDADE_ENTRADA"},
                   SePositivo(100, "QUANTIDADE_UND", Quantidade10),
                   SePositivo(122, "VALOR_UNITARIO", Valor7),
                   SePositivo(145, "VALOR_TOTAL", Valor10),
                   SePositivo(160, "ALIQUOTA_ICMS", AliquotaInteira)}},
        .observacao = {.forma = Observacao::Forma::LinhasDoTexto, .coluna = 2, .campo = "OBSERVACOES_CORPO"},
        .rodape = {{60, 3, "BASE_ICMS", Valor},
                   {60, 40, "VALOR_ICMS", Valor},
                   {60, 145, "TOTAL_PRODUTOS", Valor10},
                   {63, 3, "FRETE", Valor},
                   {63, 110, "VALOR_IPI", Valor},
                   {63, 145, "VALOR_TOTAL", Valor10},
                   {67, 2, "RAZAO_SOCIAL_TRANSPORTADORA"},
                   {67, 89, "TIPO_FRETE"},
                   {67, 135, "CGC_TRANSPORTADORA", CnpjCpf},
                   {69, 2, "ENDERECO_TRANSPORTADORA"},
                   {69, 75, "CIDADE_TRANSPORTADORA"},
                   {69, 124, "UF_TRANSPORTADORA"},
                   {69, 135, "IE_TRANSPORTADORA"},
                   {72, 6, "QUANTIDADE_VOLUMES"},
                   {72, 30, "ESPECIE_VOLUMES"},
                   {72, 128, "PESO_BRUTO", Valor10},
                   {72, 150, "PESO_LIQUIDO", Valor10},
                   {90, 151, "NOTA_ENTRADA", Numero6}},
    };
    return layout;
}

// Passing the function lets the table wait until something first asks for the layout.
const RegistroLayout kRegistro(QStringLiteral("ImprimeNotaEntradaPandrel"), &Pandrel);

} // namespace
} // namespace ne::printing
