// Dulvano's invoice form: no payables, no amount in words, a wide observation
// one line below the items. Company 3 prints on the Nesvik form.
#include "printing/invoice_layout.h"

namespace ne::printing {
namespace {

using enum Formato;
using report::comp17;
using report::comp20;
using report::expandido;

const LayoutNota& Dulvano()
{
    static const LayoutNota layout{
        .tag = QStringLiteral("/*PRG#7873*/"),
        .motor = {160, 86, report::TamanhoLPP::Oito, report::FonteTamanho::S20cpp, true, {}},
        .limite = 20,
        .rotas = {{3, QStringLiteral("ImprimeNotaEntradaNesvik")}},
        .cabecalho = {{6, 113, "NOTA_ENTRADA", Numero6, expandido},
                      {14, 12, "DESCRICAO_NATUREZA_OPERACAO", Texto, 0, 40},
                      {14, 56, "CODIGO_NATUREZA_OPERACAO"},
                      {18, 12, "RAZAO_SOCIAL_FORNECEDOR"},
                      {18, 101, "CGC_FORNECEDOR", CnpjCpf},
                      {18, 140, "DATA_EMISSAO"},
                      {20, 12, "ENDERECO_FORNECEDOR"},
                      {20, 112, "CEP_FORNECEDOR"},
                      {20, 140, "DATA_ENTRADA"},
                      {23, 12, "CIDADE_FORNECEDOR"},
                      {23, 65, "FONE_FORNECEDOR"},
                      {23, 91, "UF_FORNECEDOR"},
                      {23, 98, "IE_FORNECEDOR"}},
        .itens = {28, ColunasItem({12, 22, 91, 96, 109, 133, 147})},
        .observacao = {.forma = Observacao::Forma::FatiasAposItens, .coluna = 22, .largura = 133,
                       .linhasEmBranco = 1},
        .rodape = Junta(Totais(57, 59, {23, 52, 83, 111, 141}),
                        Transportadora({63, {12, 93, 100, 126}}, {65, {12, 85, 118, 124}}, {68, {15, 38, 120, 141}})),
    };
    return layout;
}

const RegistroLayout kRegistro(QStringLiteral("ImprimeNotaEntradaDulvano"), &Dulvano);

} // namespace
} // namespace ne::printing
