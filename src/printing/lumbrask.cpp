// Lumbrask's own invoice form for goods received from a producer: the
// number from the company's series (not printed), the printer chosen before
// anything is numbered, fourteen item lines on the first sheet and thirteen
// on the next.
#include "printing/producer_sheet.h"

namespace ne::printing {
namespace {

using enum Formato;

// Holds one constant table that places the parts of a producer's goods-received invoice by line
// and column, and enters it under a print name when the program starts. Header, item row,
// observation and closing fields are plain data; the drawing is left to whoever receives the
// LayoutProdutor. A sheet with more to follow gets folhaContinuada, asterisks over the boxes that
// fechamento fills at the end. The two lists cover the same lines, 42, 44, 47, 49 and 51, so a box
// moved in one has to be moved in the other.
const LayoutProdutor& Lumbrask()
{
    static const LayoutProdutor layout{
        .motor = {166, 66, report::TamanhoLPP::Seis, report::FonteTamanho::S12cpp, true, {}},
        .setupAposAbrir = true,
        .transportadoraDoDono = true,
        // Every invoice longer than a sheet breaks: the items never run into
        // the totals boxes.
        .folhas = {.linhaAntes = 21,
                   .linhaAntesContinuacao = 22,
                   .itensPorFolha = 14,
                   .umaFolhaAte = 14,
                   .colunaATransportar = 28,
                   .colunaDeTransporte = 1},
        .cabecalho = {Fixo(2, 75, "XX"),
                      {7, 1, "DESCRICAO_NATUREZA_OPERACAO", Texto, 0, 25},
                      {7, 33, "CODIGO_NATUREZA_OPERACAO"},
                      {10, 2, "RAZAO_SOCIAL_CLIENTE"},
                      {10, 63, "CGC_CLIENTE"},
                      {10, 86, "DATA_EMISSAO"},
                      {12, 2, "ENDERECO_CLIENTE"},
                      {12, 48, "BAIRRO_CLIENTE"},
                      {12, 73, "CEP_CLIENTE"},
                      {12, 86, "DATA_ENTRADA_DATA"},
                      {14, 2, "CIDADE_CLIENTE"},
                      {14, 45, "FONE_CLIENTE"},
                      {14, 59, "UF_CLIENTE"},
                      {14, 63, "INSCRICAO_ESTADUAL_CLIENTE"}},
        .itens = {ADireita(0, 1, "CODIGO_MATERIAL", 5),
                  {0, 7, "NOME", Texto, 0, 35},
                  {0, 48, "CODIGO_SITUACAO_TRIBUTARIA"},
                  {0, 52, "UNIDADE_ENTRADA"},
                  ComMascara(0, 55, "QUANTIDADE_UND", "00#.###", 6),
                  ComMascara(0, 65, "VALOR_UNITARIO", ",##0.0000", 10),
                  ComMascara(0, 79, "VALOR_TOTAL", ",##0.00", 11),
                  Taxa(91, "ALIQUOTA_ICMS", "#0%", 6)},
        .folhaContinuada = Junta(Estrelas("******", {{42, 8}, {42, 24}, {42, 50}, {42, 70}, {42, 82},
                                                    {44, 8}, {44, 24}, {44, 50}, {44, 70}, {44, 82}}),
                                 {Fixo(47, 4, "****************"), Fixo(47, 58, "***"), Fixo(47, 60, "********"),
                                  Fixo(47, 75, "***"), Fixo(49, 4, "****************"),
                                  Fixo(49, 48, "****************"), Fixo(49, 71, "***"), Fixo(49, 75, "*********"),
                                  Fixo(51, 10, "***"), Fixo(51, 20, "*****"), Fixo(51, 72, "*******"),
                                  Fixo(51, 85, "*******")}),
        // The observation's own lines follow the last item.
        .observacao = {.forma = Observacao::Forma::LinhasDoTexto, .coluna = 20, .campo = "OBSERVACOES_CORPO"},
        .fechamento = {ComMascara(42, 8, "BASE_ICMS", "###,###,##0.00", 12),
                       ComMascara(42, 24, "IMPOSTO_ICMS", "###,###,##0.00", 11),
                       Fixo(42, 50, "0,00"),
                       Fixo(42, 70, "0,00"),
                       ComMascara(42, 80, "TOTAL_PRODUTOS", "###,###,##0.00", 16),
                       ComMascara(44, 8, "FRETE", "###,###,##0.00", 12),
                       Fixo(44, 24, "0,00"),
                       Fixo(44, 50, "0,00"),
                       Fixo(44, 70, "0,00"),
                       ComMascara(44, 80, "VALOR_TOTAL", "###,###,##0.00", 16),
                       {47, 4, "RAZAO_SOCIAL_TRANSPORTADORA"},
                       {47, 58, "TIPO_FRETE"},
                       {47, 75, "CGC_TRANSPORTADORA"},
                       {49, 4, "ENDERECO_TRANSPORTADORA"},
                       {49, 48, "CIDADE_TRANSPORTADORA"},
                       {49, 71, "UF_TRANSPORTADORA"},
                       {49, 75, "INSCRICAO_ESTADUAL_TRANSP"},
                       {51, 10, "QUANTIDADE_VOLUMES"},
                       {51, 20, "ESPECIE_VOLUMES"},
                       ComMascara(51, 72, "PESO_BRUTO", "#,##0.000", 11),
                       ComMascara(51, 85, "PESO_LIQUIDO", "#,##0.000", 11)},
    };
    // The table is static, so the reference outlives the call and callers share one const object
    // without copying it.
    return layout;
}

// The function has internal linkage, so this constructor, run at static initialisation, is what
// ties the name to it. The function itself is passed, not its result. Should the file ever move
// into a static library, the linker may leave it out, and the registration with it, because no
// other file refers to a symbol here.
const RegistroLayoutProdutor kRegistro(QStringLiteral("ImprimeNotaEntradaLumbrask"), &Lumbrask);

} // namespace
} // namespace ne::printing
