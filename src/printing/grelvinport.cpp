// Grelvinport's continuous form: the invoice's client heads it, 32 item
// lines a page, and the stub at the foot repeats the number on every page
// and names the client and the total on the last.
#include "printing/invoice_layout.h"

#include "platform/data/dataset.h"

namespace ne::printing {
namespace {

using enum Formato;
using report::comp12;
using report::comp17;
using report::negrito;

const LayoutNota& Grelvinport()
{
    static const LayoutNota layout{
        .tag = QStringLiteral("/*PRG #7955*/"),
        .contraparte = Contraparte::ClienteDaNota,
        .motor = {165, 88, report::TamanhoLPP::Oito, report::FonteTamanho::S20cpp, true, {}},
        .cabecalho = {Fixo(3, 126, "XX"),
                      {2, 147, "NOTA_ENTRADA", Numero6, negrito | comp12},
                      {83, 147, "NOTA_ENTRADA", Numero6, comp12},
                      {9, 1, "DESCRICAO_NATUREZA_OPERACAO", Texto, comp17, 40},
                      {9, 61, "CODIGO_NATUREZA_OPERACAO"},
                      {12, 1, "RAZAO_SOCIAL_FORNECEDOR"},
                      {12, 108, "CGC_FORNECEDOR", CnpjCpf},
                      {12, 142, "DATA_EMISSAO"},
                      {14, 142, "DATA_ENTRADA"},
                      {14, 1, "ENDERECO_FORNECEDOR"},
                      {14, 120, "CEP_FORNECEDOR"},
                      {14, 84, "BAIRRO_FORNECEDOR"},
                      {16, 1, "CIDADE_FORNECEDOR"},
                      {16, 72, "FONE_FORNECEDOR"},
                      {16, 101, "UF_FORNECEDOR"},
                      {16, 107, "IE_FORNECEDOR"},
                      {16, 142, "HORA_ENTRADA"}},
        .itens = {23, ColunasItem({2, 11, 79, 86, 105, 137, 149})},
        .observacao = {.coluna = 11, .largura = 130},
        .rodape = Junta(Totais(59, 61, {17, 45, 83, 115, 145}),
                        Transportadora({64, {3, 101, 107, 135}}, {66, {3, 76, 129, 135}}, {68, {11, 27, 123, 149}})),
        .valoresProprios =
            [](const data::DataSet& nota) {
                return QVariantMap{
                    {QStringLiteral("CLIENTE_CANHOTO"),
                     (QStringLiteral("Cliente: ") + nota.FieldByName(u"RAZAO_SOCIAL_FORNECEDOR").AsString()).left(60)},
                    {QStringLiteral("TOTAL_CANHOTO"),
                     QStringLiteral("Valor Total: ") + ne::printing::Valor(nota.FieldByName(u"VALOR_TOTAL").AsFloat())}};
            },
        .continuacao = Continuacao{
            .capacidade = 32,
            .asteriscos = Junta(Estrelas("********", {{59, 17}, {59, 50}, {59, 82}, {59, 115}, {59, 150},
                                                     {61, 17}, {61, 50}, {61, 115}, {61, 150},
                                                     {64, 3}, {64, 107}, {64, 135}, {66, 3}, {66, 76},
                                                     {66, 135}, {68, 5}, {68, 27}, {68, 125}, {68, 150}}),
                                {Fixo(64, 101, "*"), Fixo(66, 129, "**"), Fixo(68, 55, "*****"),
                                 Fixo(68, 76, "*****")}),
            .ultimaPagina = {{83, 35, "CLIENTE_CANHOTO"}, {83, 100, "TOTAL_CANHOTO"}},
        },
    };
    return layout;
}

const RegistroLayout kRegistro(QStringLiteral("ImprimeNotaEntradaGrelvinport"), &Grelvinport);

} // namespace
} // namespace ne::printing
