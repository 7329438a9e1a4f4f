// Ostiva's invoice form: Dulvano's twin on a longer form, with the supplier's
// neighbourhood. Company 3 prints on the Nesvik form.
#include "printing/invoice_layout.h"

namespace ne::printing {
namespace {

using enum Formato;
using report::comp17;
using report::comp20;
using report::expandido;

// Lays out a one-sheet invoice as a constant table and registers it. Company 3 is diverted by
// rotas to another registered form, so this table serves the rest. Items come first in a block of
// twenty rows, the observation's slices after them, and the totals and carrier fields close the
// sheet.
const LayoutNota& Ostiva()
{
    static const LayoutNota layout{
        .tag = QStringLiteral("/*PRG#7873*/"),
        .motor = {160, 100, report::TamanhoLPP::Oito, report::FonteTamanho::S20cpp, true, {}},
        .limite = 20,
        .rotas = {{3, QStringLiteral("ImprimeNotaEntradaNesvik")}},
        .cabecalho = {{1, 127, "NOTA_ENTRADA", Numero6, expandido},
                      {11, 12, "DESCRICAO_NATUREZA_OPERACAO", Texto, 0, 40},
                      {11, 59, "CODIGO_NATUREZA_OPERACAO"},
                      {15, 12, "RAZAO_SOCIAL_FORNECEDOR"},
                      {15, 114, "CGC_FORNECEDOR", CnpjCpf},
                      {15, 149, "DATA_EMISSAO"},
                      {17, 12, "ENDERECO_FORNECEDOR"},
                      {17, 89, "BAIRRO_FORNECEDOR"},
                      {17, 121, "CEP_FORNECEDOR"},
                      {17, 149, "DATA_ENTRADA"},
                      {20, 12, "CIDADE_FORNECEDOR"},
                      {20, 66, "FONE_FORNECEDOR"},
                      {20, 98, "UF_FORNECEDOR"},
                      {20, 106, "IE_FORNECEDOR"}},
        .itens = {25, ColunasItem({11, 21, 99, 109, 124, 145, 157})},
        .observacao = {.forma = Observacao::Forma::FatiasAposItens, .coluna = 22, .largura = 133,
                       .linhasEmBranco = 1},
        .rodape = Junta(Totais(58, 61, {23, 52, 83, 111, 141}),
                        Transportadora({65, {12, 102, 107, 133}}, {67, {12, 87, 128, 133}}, {70, {15, 28, 120, 145}})),
    };
    return layout;
}

const RegistroLayout kRegistro(QStringLiteral("ImprimeNotaEntradaOstiva"), &Ostiva);

} // namespace
} // namespace ne::printing
