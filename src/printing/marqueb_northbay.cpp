// The Northbay site of Marqueb: the Eastmere form's near twin, with the
// supplier's neighbourhood, four payables, the quantity left of the unit and
// only the number in the stub.
#include "printing/invoice_layout.h"

namespace ne::printing {
namespace {

using enum Formato;
using report::comp12;
using report::expandido;

const LayoutNota& MarquebNorthbay()
{
    static const LayoutNota layout{
        .tag = QStringLiteral("/*PRG#7921*/"),
        .contraparte = Contraparte::ClienteDaNota,
        .motor = {150, 96, report::TamanhoLPP::Oito, report::FonteTamanho::S20cpp, true, {}},
        .limite = 20,
        .cabecalho = {Fixo(2, 85, "XX"),
                      {2, 120, "NOTA_ENTRADA", Numero6, expandido},
                      {7, 5, "DESCRICAO_NATUREZA_OPERACAO", Texto, 0, 40},
                      {7, 47, "CODIGO_NATUREZA_OPERACAO"},
                      {10, 5, "RAZAO_SOCIAL_FORNECEDOR"},
                      {11, 88, "CGC_FORNECEDOR", CnpjCpf},
                      {11, 123, "DATA_EMISSAO"},
                      {12, 5, "ENDERECO_FORNECEDOR"},
                      {13, 81, "BAIRRO_FORNECEDOR"},
                      {13, 104, "CEP_FORNECEDOR"},
                      {13, 123, "DATA_ENTRADA"},
                      {14, 5, "CIDADE_FORNECEDOR"},
                      {15, 61, "FONE_FORNECEDOR"},
                      {15, 81, "UF_FORNECEDOR"},
                      {15, 92, "IE_FORNECEDOR"},
                      {15, 123, "HORA_ENTRADA"}},
        .titulos = {.forma = Titulos::Forma::Posicoes,
                    .posicoes = {{17, 12, 38, 57}, {17, 79, 104, 123}, {18, 12, 38, 57}, {18, 79, 104, 123}}},
        // The 19th and 20th lines of the item block share the totals' lines.
        .itens = {20,
                  {{0, 6, "CODIGO_MATERIAL"},
                   {0, 16, "DESCRICAO", Texto, 0, 40},
                   SePositivo(72, "QUANTIDADE_UND", Quantidade),
                   {0, 87, "UNIDADE_ENTRADA"},
                   SePositivo(100, "VALOR_UNITARIO", Valor10),
                   SePositivo(118, "VALOR_TOTAL", Valor10),
                   SePositivo(133, "ALIQUOTA_ICMS", Aliquota)}},
        .observacao = {.forma = Observacao::Forma::FatiasAposItens, .coluna = 16, .largura = 122},
        .rodape = Junta(Totais(39, 41, {21, 46, 75, 101, 126}),
                        {{44, 5, "RAZAO_SOCIAL_TRANSPORTADORA"},
                         {45, 89, "TIPO_FRETE"},
                         {45, 92, "PLACA_CAMINHAO", Texto, comp12},
                         {45, 118, "CGC_TRANSPORTADORA", CnpjCpf},
                         {46, 5, "ENDERECO_TRANSPORTADORA"},
                         {47, 74, "CIDADE_TRANSPORTADORA"},
                         {47, 102, "UF_TRANSPORTADORA"},
                         {47, 120, "IE_TRANSPORTADORA"},
                         {48, 11, "QUANTIDADE_VOLUMES"},
                         {48, 32, "ESPECIE_VOLUMES"},
                         {49, 100, "PESO_BRUTO", Valor10},
                         {49, 120, "PESO_LIQUIDO", Valor10},
                         {64, 118, "NOTA_ENTRADA", Numero6, expandido}}),
    };
    return layout;
}

// Company 5 reaches this layout through the rotas of the other Marqueb forms, which hold the name
// as text; a spelling that differs still compiles.
const RegistroLayout kRegistro(QStringLiteral("ImprimeNotaEntradaMarquebNorthbay"), &MarquebNorthbay);

} // namespace
} // namespace ne::printing
