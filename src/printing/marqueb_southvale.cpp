// The Southvale site of Marqueb: the continuous form with 24 item lines a
// page and its own positions.
#include "printing/invoice_layout.h"

namespace ne::printing {
namespace {

using enum Formato;
using report::comp12;
using report::comp20;
using report::expandido;

const LayoutNota& MarquebSouthvale()
{
    static const LayoutNota layout{
        .tag = QStringLiteral("/*PRG #7955*/"),
        .contraparte = Contraparte::ClienteDaNota,
        .motor = {165, 88, report::TamanhoLPP::Oito, report::FonteTamanho::S20cpp, true, {}},
        .rotas = {{4, QStringLiteral("ImprimeNotaEntradaMarquebEastmere")},
                  {5, QStringLiteral("ImprimeNotaEntradaMarquebNorthbay")}},
        .cabecalho = {{1, 147, "NOTA_ENTRADA", Numero6, expandido},
                      Fixo(3, 122, "XX"),
                      {81, 147, "NOTA_ENTRADA", Numero6, expandido},
                      {9, 2, "DESCRICAO_NATUREZA_OPERACAO", Texto, comp20, 40},
                      {9, 48, "CODIGO_NATUREZA_OPERACAO"},
                      {13, 3, "RAZAO_SOCIAL_FORNECEDOR"},
                      {13, 104, "CGC_FORNECEDOR", CnpjCpf},
                      {13, 150, "DATA_EMISSAO"},
                      {16, 3, "ENDERECO_FORNECEDOR"},
                      {16, 119, "CEP_FORNECEDOR"},
                      {16, 150, "DATA_ENTRADA"},
                      {19, 3, "CIDADE_FORNECEDOR"},
                      {19, 66, "FONE_FORNECEDOR"},
                      {19, 95, "UF_FORNECEDOR"},
                      {19, 103, "IE_FORNECEDOR"},
                      {19, 150, "HORA_ENTRADA"}},
        .itens = {27, ColunasItem({1, 10, 75, 79, 88, 110, 132})},
        .observacao = {.coluna = 10, .largura = 130},
        // The freight box stands one column right of the ICMS base box.
        .rodape = {{53, 18, "BASE_CALCULO_ICMS", Valor},
                   {53, 45, "VALOR_ICMS", Valor},
                   Fixo(53, 80, "0,00"),
                   Fixo(53, 110, "0,00"),
                   {53, 145, "TOTAL_PRODUTOS", Valor10},
                   {56, 19, "FRETE", Valor},
                   Fixo(56, 45, "0,00"),
                   Fixo(56, 80, "0,00"),
                   {56, 110, "VALOR_IPI", Valor},
                   {56, 145, "VALOR_TOTAL", Valor10},
                   {60, 3, "RAZAO_SOCIAL_TRANSPORTADORA"},
                   {60, 92, "TIPO_FRETE"},
                   {60, 98, "PLACA_CAMINHAO", Texto, comp12},
                   {60, 135, "CGC_TRANSPORTADORA", CnpjCpf},
                   {62, 3, "ENDERECO_TRANSPORTADORA"},
                   {62, 80, "CIDADE_TRANSPORTADORA"},
                   {62, 119, "UF_TRANSPORTADORA"},
                   {62, 133, "IE_TRANSPORTADORA"},
                   {65, 11, "QUANTIDADE_VOLUMES"},
                   {65, 23, "ESPECIE_VOLUMES"},
                   {65, 117, "PESO_BRUTO", Valor10},
                   {65, 145, "PESO_LIQUIDO", Valor10}},
        .continuacao = Continuacao{
            .capacidade = 24,
            .asteriscos = Junta(Estrelas("********", {{53, 18}, {53, 45}, {53, 80}, {53, 110}, {53, 145},
                                                     {56, 19}, {56, 45}, {56, 80}, {56, 110}, {56, 145},
                                                     {60, 2}, {60, 98}, {60, 133}, {62, 3}, {62, 80},
                                                     {62, 133}, {65, 5}, {65, 23}, {65, 117}, {65, 145}}),
                                {Fixo(60, 92, "*"), Fixo(62, 119, "**")}),
        },
    };
    return layout;
}

// Routing can send an invoice away from this layout but, among the Marqueb tables, none names it
// as a target, so it is reached by asking for this name directly.
const RegistroLayout kRegistro(QStringLiteral("ImprimeNotaEntradaMarquebSouthvale"), &MarquebSouthvale);

} // namespace
} // namespace ne::printing
