// Fenwarth's own invoice form for goods received from a rural producer: the
// number from the company's series, the producer's rural property as the
// address, nineteen item lines on the first sheet and eighteen on the next.
// Its newer form adds the IPI to the item line.
#include "printing/producer_sheet.h"

namespace ne::printing {
namespace {

using enum Formato;

const char* const kTag = "/*PRG# 1688*/";

LayoutProdutor Fenwarth(std::vector<Campo> itens)
{
    return {
        .tag = QString::fromLatin1(kTag),
        .motor = {137, 68, report::TamanhoLPP::Oito, report::FonteTamanho::S17cpp, {}, {}},
        .usaPropriedade = true,
        .folhas = {.linhaAntes = 18,
                   .linhaAntesContinuacao = 18,
                   .itensPorFolha = 19,
                   .umaFolhaAte = 20,
                   .colunaATransportar = 32,
                   .colunaDeTransporte = 32},
        .cabecalho = {{3, 130, "NUMERO_IMPRESSO"},
                      Fixo(3, 112, "X"),
                      {8, 24, "DESCRICAO_NATUREZA_OPERACAO", Texto, 0, 25},
                      {8, 50, "CODIGO_NATUREZA_OPERACAO"},
                      {11, 24, "CLIENTE_CODIGO_NOME"},
                      {11, 101, "DOCUMENTO_CLIENTE"},
                      {11, 126, "DATA_EMISSAO"},
                      {13, 24, "ENDERECO_CLIENTE"},
                      {13, 81, "BAIRRO_CLIENTE", SeHouver},
                      {13, 109, "CEP_CLIENTE_FOLHA"},
                      {13, 126, "DATA_ENTRADA_DATA"},
                      {15, 24, "CIDADE_CLIENTE", SeHouver},
                      {15, 75, "FONE_CLIENTE"},
                      {15, 92, "UF_CLIENTE", SeHouver},
                      {15, 102, "INSCRICAO_ESTADUAL_CLIENTE"},
                      {15, 126, "DATA_ENTRADA_HORA", SeHouver}},
        .itens = std::move(itens),
        .folhaContinuada = Junta(Estrelas("******", {{41, 24}, {41, 52}, {41, 72}, {41, 94}, {41, 114},
                                                    {43, 24}, {43, 52}, {43, 94}, {43, 114}}),
                                 {Fixo(46, 24, "****************"), Fixo(46, 109, "***"), Fixo(46, 114, "********"),
                                  Fixo(48, 24, "****************"), Fixo(48, 81, "*******"),
                                  Fixo(48, 114, "*********"), Fixo(50, 30, "***"), Fixo(50, 46, "*****"),
                                  Fixo(50, 64, "DIVERSAS"), Fixo(50, 102, "*******"), Fixo(50, 119, "*******"),
                                  {53, 78, "POSTO_FISCAL"}, {64, 124, "NUMERO_IMPRESSO"}}),
        .observacao = {.forma = Observacao::Forma::LinhasFixas,
                       .coluna = 33,
                       .largura = 80,
                       .fatias = 3,
                       .emUmaLinha = false,
                       .primeiraLinha = 36,
                       .campo = "OBSERVACOES_CORPO"},
        .fechamento = {ComMascara(41, 24, "BASE_ICMS", "###,###,##0.00", 15),
                       ComMascara(41, 41, "IMPOSTO_ICMS", "###,###,##0.00", 15),
                       Fixo(41, 72, "0,00"),
                       Fixo(41, 94, "0,00"),
                       ComMascara(41, 105, "TOTAL_PRODUTOS", "###,###,##0.00", 21),
                       ComMascara(43, 24, "FRETE", "###,###,##0.00", 15),
                       Fixo(43, 52, "0,00"),
                       Fixo(43, 94, "0,00"),
                       ComMascara(43, 105, "VALOR_TOTAL", "###,###,##0.00", 21),
                       {46, 24, "RAZAO_SOCIAL_TRANSPORTADORA"},
                       {46, 91, "TIPO_FRETE"},
                       {46, 109, "UF_TRANSPORTADORA"},
                       {46, 114, "CGC_TRANSPORTADORA"},
                       {48, 24, "ENDERECO_TRANSPORTADORA"},
                       {48, 81, "CIDADE_TRANSPORTADORA"},
                       {50, 30, "QUANTIDADE_VOLUMES"},
                       {50, 46, "ESPECIE_VOLUMES"},
                       ComMascara(50, 102, "PESO_BRUTO", "#,##0.000", 9),
                       ComMascara(50, 119, "PESO_LIQUIDO", "#,##0.000", 9),
                       {53, 78, "POSTO_FISCAL"},
                       {64, 124, "NUMERO_IMPRESSO"}},
    };
}

const LayoutProdutor& FenwarthAntigo()
{
    static const LayoutProdutor layout = Fenwarth({ComMascara(0, 24, "CODIGO_MATERIAL", "######", 7),
                                                  {0, 33, "NOME", Texto, 0, 34},
                                                  {0, 89, "CODIGO_SITUACAO_TRIBUTARIA"},
                                                  {0, 93, "UNIDADE_ENTRADA"},
                                                  ComMascara(0, 95, "QUANTIDADE_UND", "##0.000#", 10),
                                                  ComMascara(0, 107, "VALOR_UNITARIO", "###,###,##0.00", 10),
                                                  ComMascara(0, 122, "VALOR_TOTAL", "###,###,##0.00", 11),
                                                  Taxa(133, "ALIQUOTA_ICMS", "###%", 5)});
    return layout;
}

// The newer form: the IPI rate and value close the item line; some fields
// overlap the next one's first columns, each written at its own column in
// this order.
const LayoutProdutor& FenwarthNovo()
{
    static const LayoutProdutor layout = Fenwarth({ComMascara(0, 24, "CODIGO_MATERIAL", "######", 7),
                                                  {0, 33, "NOME", Texto, 0, 34},
                                                  {0, 80, "CODIGO_SITUACAO_TRIBUTARIA"},
                                                  {0, 88, "UNIDADE_ENTRADA"},
                                                  ComMascara(0, 89, "QUANTIDADE_UND", "##0.000#", 10),
                                                  ComMascara(0, 96, "VALOR_UNITARIO", "###,###,##0.00", 10),
                                                  ComMascara(0, 111, "VALOR_TOTAL", "###,###,##0.00", 11),
                                                  Taxa(123, "ALIQUOTA_ICMS", "###%", 3),
                                                  Taxa(127, "ALIQUOTA_IPI", "###%", 3),
                                                  ComMascara(0, 129, "VALOR_IPI", "###,##0.00", 9)});
    return layout;
}

const RegistroLayoutProdutor kRegistro(QStringLiteral("ImprimeNotaEntradaFenwarth"), &FenwarthAntigo);
const RegistroLayoutProdutor kRegistroNovo(QStringLiteral("ImprimeNotaEntradaFenwarthNovo"), &FenwarthNovo);

} // namespace
} // namespace ne::printing
