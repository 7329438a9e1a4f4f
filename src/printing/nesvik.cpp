// Nesvik's invoice form: the first two payables and the amount in words under
// the header, the fiscal classification of each item, twenty item and
// observation lines. Reached through the company routing of Dulvano and Ostiva.
#include "printing/invoice_layout.h"

namespace ne::printing {
namespace {

using enum Formato;
using report::comp17;
using report::comp20;
using report::expandido;

// Lays out a one-sheet invoice as a constant table and registers it under the name that routing
// looks for. Below the header, payables and the amount in words share the same band, side by side.
// Items and the observation's slices then share twenty rows, and the rodape closes the sheet.
// There is no rotas here, so an invoice sent to this form goes no further.
const LayoutNota& Nesvik()
{
    static const LayoutNota layout{
        .tag = QStringLiteral("/*PRG#7783*/"),
        .motor = {160, 86, report::TamanhoLPP::Oito, report::FonteTamanho::S20cpp, true, {}},
        .limite = 20,
        .cabecalho = {{5, 116, "NOTA_ENTRADA", Numero6, expandido},
                      Fixo(7, 116, "XX"),
                      {12, 1, "CODIGO_NATUREZA_OPERACAO"},
                      {12, 6, "DESCRICAO_NATUREZA_OPERACAO", Texto, 0, 40},
                      {15, 1, "RAZAO_SOCIAL_FORNECEDOR"},
                      {15, 96, "CGC_FORNECEDOR", CnpjCpf},
                      {15, 136, "DATA_EMISSAO"},
                      {17, 1, "ENDERECO_FORNECEDOR"},
                      {17, 112, "CEP_FORNECEDOR"},
                      {17, 136, "DATA_ENTRADA"},
                      {19, 1, "CIDADE_FORNECEDOR"},
                      {19, 63, "FONE_FORNECEDOR"},
                      {19, 89, "UF_FORNECEDOR"},
                      {19, 96, "IE_FORNECEDOR"}},
        .titulos = {.forma = Titulos::Forma::Posicoes, .posicoes = {{22, 1, 40, 22}, {23, 1, 40, 22}}},
        .extenso = {.linha = 22, .coluna = 58, .largura = 80, .fatias = 1},
        .itens = {29,
                  {{0, 1, "CODIGO_MATERIAL"},
                   {0, 11, "DESCRICAO", Texto, 0, 40},
                   {0, 65, "CODIGO_CLASSIFICACAO"},
                   {0, 70, "CODIGO_SITUACAO_TRIBUTARIA"},
                   {0, 77, "UNIDADE_ENTRADA"},
                   SePositivo(87, "QUANTIDADE_UND", Quantidade),
                   SePositivo(97, "VALOR_UNITARIO", Valor10),
                   SePositivo(119, "VALOR_TOTAL", Valor10),
                   SePositivo(131, "ALIQUOTA_ICMS", Aliquota)}},
        .observacao = {.forma = Observacao::Forma::FatiasAposItens, .coluna = 11, .largura = 80},
        .rodape = Junta(Totais(66, 68, {19, 48, 77, 104, 133}),
                        Transportadora({71, {2, 85, 90, 126}}, {73, {2, 90, 105, 126}}, {75, {11, 20, 106, 133}})),
    };
    return layout;
}

// Ostiva's rotas holds this name for company 3, so the two strings must stay identical.
const RegistroLayout kRegistro(QStringLiteral("ImprimeNotaEntradaNesvik"), &Nesvik);

} // namespace
} // namespace ne::printing
