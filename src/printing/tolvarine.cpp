// Tolvarine's invoice form: the payables side by side under the header,
// thirteen item and observation lines.
#include "printing/invoice_layout.h"

namespace ne::printing {
namespace {

using enum Formato;
using report::comp17;
using report::comp20;
using report::expandido;

const LayoutNota& Tolvarine()
{
    static const LayoutNota layout{
        .tag = QStringLiteral("/*PRG#7783*/"),
        .motor = {160, 66, report::TamanhoLPP::Seis, report::FonteTamanho::S20cpp, true, {}},
        .limite = 13,
        .cabecalho = {Fixo(4, 111, "XX"),
                      {4, 128, "NOTA_ENTRADA", Numero6, expandido},
                      {9, 1, "DESCRICAO_NATUREZA_OPERACAO", Texto, 0, 40},
                      {9, 52, "CODIGO_NATUREZA_OPERACAO"},
                      {12, 1, "RAZAO_SOCIAL_FORNECEDOR"},
                      {12, 96, "CGC_FORNECEDOR", CnpjCpf},
                      {12, 138, "DATA_EMISSAO"},
                      {14, 1, "ENDERECO_FORNECEDOR"},
                      {14, 83, "BAIRRO_FORNECEDOR"},
                      {14, 111, "CEP_FORNECEDOR"},
                      {14, 138, "DATA_ENTRADA"},
                      {16, 1, "CIDADE_FORNECEDOR"},
                      {16, 68, "FONE_FORNECEDOR"},
                      {16, 89, "UF_FORNECEDOR"},
                      {21, 96, "IE_FORNECEDOR"}},
        .titulos = {.forma = Titulos::Forma::LadoALado, .linha = 18, .coluna = 1, .margem = 146},
        .itens = {21, ColunasItem({1, 9, 93, 97, 108, 127, 145})},
        .observacao = {.forma = Observacao::Forma::FatiasAposItens, .coluna = 9, .largura = 80},
        .rodape = Junta(Totais(41, 43, {19, 50, 85, 115, 140}),
                        Transportadora({46, {2, 73, 79, 105}}, {48, {2, 70, 97, 105}}, {50, {11, 20, 105, 138}})),
    };
    return layout;
}

const RegistroLayout kRegistro(QStringLiteral("ImprimeNotaEntradaTolvarine"), &Tolvarine);

} // namespace
} // namespace ne::printing
