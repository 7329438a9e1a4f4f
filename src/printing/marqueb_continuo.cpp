// Marqueb's continuous form: 25 item lines a page, the invoice number at the
// top and in the stub of every page. Its Eastmere and Northbay sites print
// on their own forms.
#include "printing/invoice_layout.h"

namespace ne::printing {
namespace {

using enum Formato;
using report::expandido;

const LayoutNota& MarquebContinuo()
{
    static const LayoutNota layout{
        .tag = QStringLiteral("/*PRG #7955*/"),
        .contraparte = Contraparte::ClienteDaNota,
        .motor = {160, 88, report::TamanhoLPP::Oito, report::FonteTamanho::S20cpp, true, {}},
        .rotas = {{4, QStringLiteral("ImprimeNotaEntradaMarquebEastmere")},
                  {5, QStringLiteral("ImprimeNotaEntradaMarquebNorthbay")}},
        .cabecalho = {Fixo(3, 122, "XX"),
                      {4, 147, "NOTA_ENTRADA", Numero6, expandido},
                      {84, 147, "NOTA_ENTRADA", Numero6, expandido},
                      {10, 2, "DESCRICAO_NATUREZA_OPERACAO", Texto, 0, 40},
                      {10, 55, "CODIGO_NATUREZA_OPERACAO"},
                      {13, 2, "RAZAO_SOCIAL_FORNECEDOR"},
                      {13, 104, "CGC_FORNECEDOR", CnpjCpf},
                      {13, 150, "DATA_EMISSAO"},
                      {15, 2, "ENDERECO_FORNECEDOR"},
                      {15, 119, "CEP_FORNECEDOR"},
                      {15, 150, "DATA_ENTRADA"},
                      {17, 2, "CIDADE_FORNECEDOR"},
                      {17, 64, "FONE_FORNECEDOR"},
                      {17, 93, "UF_FORNECEDOR"},
                      {17, 103, "IE_FORNECEDOR"},
                      {17, 150, "HORA_ENTRADA"}},
        .itens = {27, ColunasItem({2, 14, 89, 100, 120, 140, 153})},
        .observacao = {.coluna = 11, .largura = 130},
        .rodape = Junta(Totais(57, 59, {17, 50, 85, 115, 145}),
                        Transportadora({63, {3, 99, 107, 133}}, {65, {2, 96, 126, 133}}, {67, {11, 23, 125, 149}})),
        .continuacao = Continuacao{
            .capacidade = 25,
            .asteriscos = Junta(Estrelas("********", {{57, 17}, {57, 50}, {57, 85}, {57, 115}, {57, 145},
                                                     {59, 17}, {59, 50}, {59, 85}, {59, 115}, {59, 145},
                                                     {63, 2}, {63, 107}, {63, 133}, {65, 2}, {65, 96},
                                                     {65, 133}, {67, 5}, {67, 23}, {67, 126}, {67, 151}}),
                                {Fixo(63, 99, "*"), Fixo(65, 126, "**")}),
        },
    };
    return layout;
}

const RegistroLayout kRegistro(QStringLiteral("ImprimeNotaEntradaMarquebContinuo"), &MarquebContinuo);

} // namespace
} // namespace ne::printing
