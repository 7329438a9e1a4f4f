// The Westfold site of Marqueb: the continuous form printed straight to the
// printer, items from line 26, and the number once more on the last page.
#include "printing/invoice_layout.h"

namespace ne::printing {
namespace {

using enum Formato;
using report::expandido;

const LayoutNota& MarquebWestfold()
{
    static const LayoutNota layout{
        .tag = QStringLiteral("/*PRG #7955*/"),
        .contraparte = Contraparte::ClienteDaNota,
        .motor = {165, 88, report::TamanhoLPP::Oito, report::FonteTamanho::S20cpp, false, {}},
        .rotas = {{4, QStringLiteral("ImprimeNotaEntradaMarquebEastmere")},
                  {5, QStringLiteral("ImprimeNotaEntradaMarquebNorthbay")}},
        .cabecalho = {Fixo(2, 122, "XX"),
                      {3, 147, "NOTA_ENTRADA", Numero6, expandido},
                      {83, 147, "NOTA_ENTRADA", Numero6, expandido},
                      {9, 3, "DESCRICAO_NATUREZA_OPERACAO", Texto, 0, 40},
                      {9, 55, "CODIGO_NATUREZA_OPERACAO"},
                      {12, 3, "RAZAO_SOCIAL_FORNECEDOR"},
                      {12, 108, "CGC_FORNECEDOR", CnpjCpf},
                      {12, 150, "DATA_EMISSAO"},
                      {14, 3, "ENDERECO_FORNECEDOR"},
                      {14, 119, "CEP_FORNECEDOR"},
                      {14, 150, "DATA_ENTRADA"},
                      {16, 3, "CIDADE_FORNECEDOR"},
                      {16, 64, "FONE_FORNECEDOR"},
                      {16, 93, "UF_FORNECEDOR"},
                      {16, 103, "IE_FORNECEDOR"},
                      {16, 150, "HORA_ENTRADA"}},
        // The quantity stands left of the unit.
        .itens = {25,
                  {{0, 2, "CODIGO_MATERIAL"},
                   {0, 14, "DESCRICAO", Texto, 0, 40},
                   SePositivo(61, "QUANTIDADE_UND", Quantidade),
                   {0, 89, "UNIDADE_ENTRADA"},
                   SePositivo(120, "VALOR_UNITARIO", Valor10),
                   SePositivo(140, "VALOR_TOTAL", Valor10),
                   SePositivo(153, "ALIQUOTA_ICMS", Aliquota)}},
        .observacao = {.coluna = 11, .largura = 130},
        .rodape = Junta(Totais(52, 54, {19, 50, 85, 115, 145}),
                        Transportadora({58, {3, 99, 107, 133}}, {60, {2, 100, 132, 138}}, {62, {11, 23, 125, 149}})),
        .continuacao = Continuacao{
            .capacidade = 25,
            .asteriscos = Junta(Estrelas("********", {{52, 19}, {52, 50}, {52, 85}, {52, 115}, {52, 145},
                                                     {54, 19}, {54, 50}, {54, 85}, {54, 115}, {54, 145},
                                                     {58, 2}, {58, 107}, {58, 133}, {60, 2}, {60, 96},
                                                     {60, 133}, {62, 5}, {62, 23}, {62, 125}, {62, 149}}),
                                {Fixo(58, 99, "*"), Fixo(60, 126, "**")}),
            .ultimaPagina = {{69, 108, "NOTA_ENTRADA", Numero6}},
        },
    };
    return layout;
}

// Registered at static initialisation under the name a caller asks for; changing the text changes
// what that caller must pass.
const RegistroLayout kRegistro(QStringLiteral("ImprimeNotaEntradaMarquebWestfold"), &MarquebWestfold);

} // namespace
} // namespace ne::printing
