// The Eastmere site of Marqueb: payables two by line, twenty item and
// observation lines, and a lower stub that repeats the number and the items.
#include "printing/invoice_layout.h"

namespace ne::printing {
namespace {

using enum Formato;
using report::comp12;
using report::expandido;

// Lays out a one-sheet invoice whose items are printed twice, in the body and again in the stub
// through segundaLista. It has no continuacao, so limite bounds what the item block can take, and
// the observation's slices use the rows the items leave free. The layout has no rotas of its own:
// an invoice routed here from another Marqueb form stays here.
const LayoutNota& MarquebEastmere()
{
    static const LayoutNota layout{
        .tag = QStringLiteral("/*PRG#7783*/"),
        .contraparte = Contraparte::ClienteDaNota,
        .motor = {150, 96, report::TamanhoLPP::Oito, report::FonteTamanho::S20cpp, true, {}},
        .limite = 20,
        .cabecalho = {Fixo(3, 100, "XX"),
                      {3, 120, "NOTA_ENTRADA", Numero6, expandido},
                      {8, 5, "DESCRICAO_NATUREZA_OPERACAO", Texto, 0, 40},
                      {8, 48, "CODIGO_NATUREZA_OPERACAO"},
                      {11, 5, "RAZAO_SOCIAL_FORNECEDOR"},
                      {11, 92, "CGC_FORNECEDOR", CnpjCpf},
                      {11, 123, "DATA_EMISSAO"},
                      {13, 5, "ENDERECO_FORNECEDOR"},
                      {13, 104, "CEP_FORNECEDOR"},
                      {13, 123, "DATA_ENTRADA"},
                      {15, 5, "CIDADE_FORNECEDOR"},
                      {15, 61, "FONE_FORNECEDOR"},
                      {15, 83, "UF_FORNECEDOR"},
                      {15, 92, "IE_FORNECEDOR"},
                      {15, 123, "HORA_ENTRADA"}},
        // The fifth payable takes the right half of line 19.
        .titulos = {.forma = Titulos::Forma::Posicoes,
                    .posicoes = {{17, 12, 38, 57}, {17, 79, 104, 123}, {18, 12, 38, 57}, {18, 79, 104, 123},
                                 {19, 79, 104, 123}}},
        .itens = {21, ColunasItem({9, 16, 82, 91, 104, 122, 134})},
        .observacao = {.forma = Observacao::Forma::FatiasAposItens, .coluna = 16, .largura = 122},
        .rodape = Junta(Totais(43, 45, {21, 46, 75, 101, 126}),
                        {{48, 5, "RAZAO_SOCIAL_TRANSPORTADORA"},
                         {48, 89, "TIPO_FRETE"},
                         {48, 92, "PLACA_CAMINHAO", Texto, comp12},
                         {48, 120, "CGC_TRANSPORTADORA", CnpjCpf},
                         {50, 5, "ENDERECO_TRANSPORTADORA"},
                         {50, 74, "CIDADE_TRANSPORTADORA"},
                         {50, 102, "UF_TRANSPORTADORA"},
                         {50, 120, "IE_TRANSPORTADORA"},
                         {52, 11, "QUANTIDADE_VOLUMES"},
                         {52, 32, "ESPECIE_VOLUMES"},
                         {52, 100, "PESO_BRUTO", Valor10},
                         {52, 120, "PESO_LIQUIDO", Valor10},
                         {66, 118, "NOTA_ENTRADA", Numero6, expandido}}),
        .segundaLista = Itens{71,
                              {{0, 9, "CODIGO_MATERIAL"},
                               {0, 17, "DESCRICAO", Texto, 0, 40},
                               SePositivo(101, "QUANTIDADE_UND", Quantidade),
                               SePositivo(108, "VALOR_UNITARIO", Valor10),
                               SePositivo(122, "VALOR_TOTAL", Valor10)}},
    };
    return layout;
}

// The same string stands in the rotas of the Marqueb, continuous, Southvale and Westfold layouts,
// for company 4. The compiler does not connect them, so a new name has to be given in all of them
// too.
const RegistroLayout kRegistro(QStringLiteral("ImprimeNotaEntradaMarquebEastmere"), &MarquebEastmere);

} // namespace
} // namespace ne::printing
