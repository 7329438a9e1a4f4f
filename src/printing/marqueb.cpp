// Marqueb's pre-printed invoice form: the amount in words with up to three
// payables beside it, twenty item and observation lines. Its Eastmere and
// Northbay sites print on their own forms.
#include "printing/invoice_layout.h"

namespace ne::printing {
namespace {

using enum Formato;
using report::expandido;

const LayoutNota& Marqueb()
{
    static const LayoutNota layout{
        .tag = QStringLiteral("/*PRG#7783*/"),
        .contraparte = Contraparte::ClienteDaNota,
        .motor = {160, 86, report::TamanhoLPP::Oito, report::FonteTamanho::S20cpp, true, {}},
        .limite = 20,
        .rotas = {{4, QStringLiteral("ImprimeNotaEntradaMarquebEastmere")},
                  {5, QStringLiteral("ImprimeNotaEntradaMarquebNorthbay")}},
        .cabecalho = {{4, 117, "NOTA_ENTRADA", Numero6, expandido},
                      Fixo(6, 116, "XX"),
                      {12, 1, "DESCRICAO_NATUREZA_OPERACAO", Texto, 0, 40},
                      {12, 51, "CODIGO_NATUREZA_OPERACAO"},
                      {16, 1, "RAZAO_SOCIAL_FORNECEDOR"},
                      {16, 96, "CGC_FORNECEDOR", CnpjCpf},
                      {16, 140, "DATA_EMISSAO"},
                      {19, 1, "ENDERECO_FORNECEDOR"},
                      {19, 112, "CEP_FORNECEDOR"},
                      {19, 140, "DATA_ENTRADA"},
                      {21, 1, "CIDADE_FORNECEDOR"},
                      {21, 61, "FONE_FORNECEDOR"},
                      {21, 89, "UF_FORNECEDOR"},
                      {21, 96, "IE_FORNECEDOR"},
                      {21, 140, "HORA_ENTRADA"}},
        // The first payable beside the last line of the amount in words.
        .titulos = {.forma = Titulos::Forma::Posicoes,
                    .posicoes = {{0, 101, 123, 145}, {1, 101, 123, 145}, {2, 101, 123, 145}},
                    .abaixoDoExtenso = true},
        .extenso = {.linha = 27, .coluna = 14, .largura = 80, .fatias = 3},
        .itens = {32, ColunasItem({1, 11, 84, 97, 113, 135, 149})},
        .observacao = {.forma = Observacao::Forma::FatiasAposItens, .coluna = 11, .largura = 80},
        .rodape = Junta(Totais(56, 59, {19, 50, 85, 115, 145}),
                        Transportadora({63, {2, 95, 100, 126}}, {65, {2, 90, 120, 126}}, {68, {11, 20, 120, 146}})),
    };
    return layout;
}

const RegistroLayout kRegistro(QStringLiteral("ImprimeNotaEntradaMarqueb"), &Marqueb);

} // namespace
} // namespace ne::printing
