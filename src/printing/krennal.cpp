// Krennal's narrow form at 10 characters per inch: the counterpart is the
// client the caller stands on, eleven items, then the observation as typed.
#include "printing/invoice_layout.h"

namespace ne::printing {
namespace {

using enum Formato;
using report::comp12;
using report::comp17;
using report::comp20;
using report::expandido;

// Hands out the form's table by reference. As a function-local static it is built on the first
// call and shared by later ones, so it is ready even when asked for while other globals are still
// being initialised, and the reference stays valid after the return.
const LayoutNota& Krennal()
{
    static const LayoutNota layout{
        .tag = QStringLiteral("/*PRG #7653*/"),
        .contraparte = Contraparte::ClienteDoDono,
        .motor = {83, 72, report::TamanhoLPP::Seis, report::FonteTamanho::S10cpp, true, true},
        .limite = 11,
        .cabecalho = {Fixo(6, 61, "XX"),
                      {6, 70, "NOTA_ENTRADA", Numero6, expandido},
                      {11, 2, "DESCRICAO_NATUREZA_OPERACAO", Texto, comp17, 40},
                      {11, 28, "CODIGO_NATUREZA_OPERACAO", Texto, comp20},
                      {14, 2, "RAZAO_SOCIAL_CLIENTE", Texto, comp17, 94},
                      {14, 53, "CGC_CLIENTE", CnpjCpf},
                      {14, 73, "DATA_EMISSAO"},
                      {16, 2, "ENDERECO_CLIENTE", Texto, comp17, 77},
                      {16, 62, "CEP_CLIENTE"},
                      {16, 73, "DATA_ENTRADA"},
                      {18, 2, "CIDADE_CLIENTE"},
                      {18, 38, "FONE_CLIENTE", Texto, comp17},
                      {18, 49, "UF_CLIENTE"},
                      {18, 53, "IE_CLIENTE"}},
        .itens = {24,
                  {{0, 2, "CODIGO_MATERIAL", Direita5, comp12},
                   {0, 8, "DESCRICAO", Texto, comp12, 28},
                   {0, 36, "CODIGO_CLASSIFICACAO", Texto, comp12, 4},
                   {0, 40, "CODIGO_SITUACAO_TRIBUTARIA", Texto, comp12},
                   {0, 44, "UNIDADE_ENTRADA", Texto, comp12},
                   SePositivo(46, "QUANTIDADE_UND", Quantidade10, comp12),
                   SePositivo(57, "VALOR_UNITARIO", Valor7, comp12),
                   SePositivo(65, "VALOR_TOTAL", Valor10, comp12),
                   SePositivo(76, "ALIQUOTA_ICMS", AliquotaInteira, comp12)}},
        .observacao = {.forma = Observacao::Forma::LinhasDoTexto, .coluna = 8, .campo = "OBSERVACOES_CORPO"},
        .rodape = {{47, 3, "BASE_ICMS", Valor},
                   {47, 20, "VALOR_ICMS", Valor},
                   {47, 70, "TOTAL_PRODUTOS", Valor10},
                   {49, 3, "FRETE", Valor},
                   Fixo(49, 36, "0,00"),
                   {49, 50, "VALOR_IPI", Valor},
                   {49, 70, "VALOR_TOTAL", Valor10},
                   {52, 2, "RAZAO_SOCIAL_TRANSPORTADORA"},
                   {52, 50, "TIPO_FRETE"},
                   {52, 65, "CGC_TRANSPORTADORA", CnpjCpf},
                   {54, 2, "ENDERECO_TRANSPORTADORA"},
                   {54, 44, "CIDADE_TRANSPORTADORA"},
                   {54, 62, "UF_TRANSPORTADORA"},
                   {54, 66, "IE_TRANSPORTADORA"},
                   {56, 6, "QUANTIDADE_VOLUMES"},
                   {56, 19, "ESPECIE_VOLUMES"},
                   {56, 56, "PESO_BRUTO", Valor10},
                   {56, 70, "PESO_LIQUIDO", Valor10},
                   {69, 71, "NOTA_ENTRADA", Numero6, expandido}},
    };
    return layout;
}

// Constructing this constant at library load is what registers the form, though nothing here reads
// it afterwards. It passes the function's address, not the table, and the string is the key the
// routine is looked up by, so changing it detaches the layout from its callers.
const RegistroLayout kRegistro(QStringLiteral("ImprimeNotaEntradaKrennal"), &Krennal);

} // namespace
} // namespace ne::printing
