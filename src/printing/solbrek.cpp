// Solbrek's invoice form with two item areas: products on lines 26 to 35,
// services on lines 42 to 54 with their total and their service tax boxed
// beside them; the preview shows every print.
#include "printing/layout_queries.h"
#include "printing/two_area_form.h"

#include "core/module_roads.h"
#include "core/road_registry.h"
#include "core/routine_query.h"

#include "platform/data/field.h"
#include "platform/data/query.h"

namespace ne::printing {
namespace {

using enum Formato;

const QString kTag = QStringLiteral("/*PRG #8153*/");

// The invoice query is the supplier form's; only the tag and the set-up are
// Solbrek's.
const LayoutNota& Solbrek()
{
    static const LayoutNota layout{
        .tag = kTag,
        .motor = {166, 88, report::TamanhoLPP::Oito, report::FonteTamanho::S12cpp, true, true},
        .cabecalho = {{3, 86, "NOTA_ENTRADA", Numero6},
                      Fixo(4, 74, "XX"),
                      {11, 1, "DESCRICAO_NATUREZA_OPERACAO", Texto, 0, 40},
                      {11, 33, "CODIGO_NATUREZA_OPERACAO"},
                      {14, 2, "RAZAO_SOCIAL_FORNECEDOR"},
                      {14, 63, "CGC_FORNECEDOR", CnpjCpf},
                      {14, 86, "DATA_EMISSAO"},
                      {16, 2, "ENDERECO_FORNECEDOR"},
                      {16, 49, "BAIRRO_FORNECEDOR"},
                      {16, 73, "CEP_FORNECEDOR"},
                      {16, 86, "DATA_ENTRADA"},
                      {18, 2, "CIDADE_FORNECEDOR"},
                      {18, 45, "FONE_FORNECEDOR"},
                      {18, 59, "UF_FORNECEDOR"},
                      {18, 63, "IE_FORNECEDOR"}},
        .observacao = {.forma = Observacao::Forma::LinhasDoTexto, .coluna = 2},
        .rodape = {{58, 8, "BASE_CALCULO_ICMS", Valor},
                   {58, 24, "VALOR_ICMS", Valor},
                   Fixo(58, 50, "0,00"),
                   Fixo(58, 70, "0,00"),
                   {58, 82, "TOTAL_PRODUTOS", Valor10},
                   {60, 8, "FRETE", Valor},
                   Fixo(60, 24, "0,00"),
                   {60, 70, "VALOR_IPI", Valor},
                   {60, 82, "VALOR_TOTAL", Valor10},
                   {63, 4, "RAZAO_SOCIAL_TRANSPORTADORA"},
                   {63, 56, "TIPO_FRETE"},
                   {63, 75, "CGC_TRANSPORTADORA", CnpjCpf},
                   {65, 4, "ENDERECO_TRANSPORTADORA"},
                   {65, 48, "CIDADE_TRANSPORTADORA"},
                   {65, 70, "UF_TRANSPORTADORA"},
                   {65, 75, "IE_TRANSPORTADORA"},
                   {67, 10, "QUANTIDADE_VOLUMES"},
                   {67, 20, "ESPECIE_VOLUMES"},
                   {67, 72, "PESO_BRUTO", Valor10},
                   {67, 85, "PESO_LIQUIDO", Valor10},
                   {84, 87, "NOTA_ENTRADA", Numero6}},
    };
    return layout;
}

const std::vector<Campo> kProduto = {ADireita(0, 1, "CODIGO_MATERIAL", 5),
                                     {0, 11, "DESCRICAO", Texto, 0, 28},
                                     {0, 57, "CODIGO_SITUACAO_TRIBUTARIA"},
                                     {0, 62, "UNIDADE_ENTRADA"},
                                     SePositivoComMascara(65, "QUANTIDADE_UND", "#,##0.00", 7),
                                     SePositivo(74, "VALOR_UNITARIO", Valor7),
                                     SePositivo(84, "VALOR_TOTAL", Valor10),
                                     SePositivo(95, "ALIQUOTA_ICMS", AliquotaInteira)};
const std::vector<Campo> kServico = {{0, 5, "DESCRICAO", Texto, 0, 28},
                                     SePositivoComMascara(50, "QUANTIDADE_UND", "#,##0.00", 7),
                                     SePositivo(65, "VALOR_UNITARIO", Valor7),
                                     SePositivo(74, "VALOR_TOTAL", Valor10)};

const std::vector<Campo> kEstrelas =
    Junta(Estrelas("******", {{58, 8}, {58, 24}, {58, 50}, {58, 70}, {58, 82}, {60, 8}, {60, 24}, {60, 50}, {60, 70},
                              {60, 82}}),
          {Fixo(63, 4, "****************"), Fixo(63, 56, "*"), Fixo(63, 60, "********"), Fixo(63, 75, "********"),
           Fixo(65, 4, "****************"), Fixo(65, 48, "****************"), Fixo(65, 70, "**"),
           Fixo(65, 75, "*********"), Fixo(67, 10, "***"), Fixo(67, 20, "*****"), Fixo(67, 72, "*******"),
           Fixo(67, 85, "*******")});
const std::vector<Campo> kEstrelasDosServicos = Estrelas("******", {{48, 86}, {53, 86}});

// The items of one area, in order of material name: products (materials of
// type P or M, described by the item's details when it has them) or
// services (type S, by the material's name).
std::unique_ptr<data::Query> AbreArea(bool servicos, double chave)
{
    auto query = AbreComChave(
        QStringLiteral(R"(SELECT %1 I.QUANTIDADE_UND, I.UNIDADE_ENTRADA, I.VALOR_UNITARIO_ITEM VALOR_UNITARIO, I.VALOR_TOTAL,
  I.CODIGO_MATERIAL, M.TIPO_MATERIAL, %2 DESCRICAO, C.CODIGO_NCM, C.CODIGO_CLASSIFICACAO,
  I.CODIGO_SITUACAO_TRIBUTARIA, 0 DESCONTO, I.ICMS ALIQUOTA_ICMS
FROM VORNA_MAT.ITEM_ENTRADA I
  JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL
  LEFT JOIN VORNA_VEN.PRODUTO P ON P.CODIGO_MATERIAL = I.CODIGO_MATERIAL
  LEFT JOIN VORNA_FIS.CLASSIFICACAO_FISCAL C ON C.ID_CLASSIFICACAO_FISCAL = P.ID_CLASSIFICACAO_FISCAL
WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA AND M.TIPO_MATERIAL IN (%3)
ORDER BY M.NOME, I.SEQUENCIAL_ITEM_ENTRADA)")
            .arg(kTag, servicos ? QStringLiteral("M.NOME") : QStringLiteral("NVL(I.DETALHES, M.NOME)"),
                 servicos ? QStringLiteral("'S'") : QStringLiteral("'P', 'M'")),
        chave);
    query->Open();
    return query;
}

// The service total and the service tax (ISS) of the invoice.
double SomaDaNota(const QString& sql, double chave)
{
    auto query = AbreComChave(sql, chave);
    return core::PrimeiroValor(*query).toDouble();
}

std::vector<double> Totais(data::DataSet& itens)
{
    std::vector<double> totais;
    for (itens.First(); !itens.Eof(); itens.Next())
        totais.push_back(itens.FieldByName(u"VALOR_TOTAL").AsFloat());
    return totais;
}

class PaginasSolbrek : public EscritaDuasAreas {
public:
    PaginasSolbrek(ITextPrintEngine& motor, const Fonte& nota, data::DataSet& produtos, data::DataSet& servicos)
        : motor_(motor), nota_(nota), produtos_(produtos), servicos_(servicos)
    {
    }
    void Cabecalho() override { EscreveCampos(motor_, Solbrek().cabecalho, nota_); }
    void Produto(std::size_t indice, int linha) override { Escreve(produtos_, kProduto, indice, linha); }
    void Servico(std::size_t indice, int linha) override { Escreve(servicos_, kServico, indice, linha); }
    void PaginaContinuada() override
    {
        EscreveCampos(motor_, kEstrelas, nota_);
        if (!servicos_.IsEmpty())
            EscreveCampos(motor_, kEstrelasDosServicos, nota_);
        // The stub of a continued page: the number's digits, the last six of a longer one.
        motor_.Imp(84, 87, QString::number(static_cast<qint64>(nota_.Numero("NOTA_ENTRADA"))).right(6));
    }

private:
    void Escreve(data::DataSet& itens, const std::vector<Campo>& colunas, std::size_t indice, int linha)
    {
        itens.SetRecNo(static_cast<int>(indice) + 1);
        const Fonte item(itens);
        for (const Campo& coluna : colunas)
            EscreveCampo(motor_, coluna, linha, item);
    }

    ITextPrintEngine& motor_;
    const Fonte& nota_;
    data::DataSet& produtos_;
    data::DataSet& servicos_;
};

void ImprimeSolbrek(QObject* owner, void* printEngine, double chave)
{
    const LayoutNota& layout = Solbrek();
    ITextPrintEngine& motor = MotorImpressao(printEngine);
    std::unique_ptr<data::Query> nota = AbreNotaDoLayout(layout, owner, chave);
    ConfiguraEAbre(motor, layout.motor);
    // A failure part-way drops the job: half an invoice never reaches the printer.
    try {
        if (!nota->Eof()) {
            const Fonte campos(*nota);
            auto produtos = AbreArea(false, chave);
            auto servicos = AbreArea(true, chave);
            const std::vector<double> totaisProdutos = Totais(*produtos);
            const std::vector<double> totaisServicos = Totais(*servicos);
            produtos->First();
            servicos->First();
            PaginasSolbrek paginas(motor, campos, *produtos, *servicos);
            const int linhasDeProdutos = CompoeDuasAreas(motor, {}, totaisProdutos, totaisServicos, paginas);
            EscreveObservacao(motor, layout.observacao, campos, 25 + linhasDeProdutos);
            if (!totaisServicos.empty()) {
                motor.Imp(53, 84,
                          ValorDireita(SomaDaNota(QStringLiteral("SELECT %1 SUM(I.VALOR_TOTAL) TOTAL_SERVICO\n"
                                                                 "FROM VORNA_MAT.ITEM_ENTRADA I\n"
                                                                 "  JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL\n"
                                                                 "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
                                                                 "  AND M.TIPO_MATERIAL = 'S'")
                                                      .arg(kTag),
                                                  chave)));
                motor.Imp(48, 84,
                          ValorDireita(SomaDaNota(QStringLiteral("SELECT %1 SUM(NVL(T.IMPOSTO_CREDITADO, 0)) VALOR_ISS\n"
                                                                 "FROM VORNA_MAT.TRIBUTACAO_ENTRADA T\n"
                                                                 "WHERE T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
                                                                 "  AND T.CODIGO_TIPO_IMPOSTO = 11")
                                                      .arg(kTag),
                                                  chave)));
            }
            EscreveCampos(motor, layout.rodape, campos);
            MarcaNotaImpressa(chave, kTag);
        }
    } catch (...) {
        motor.Abortar();
        throw;
    }
    motor.Fechar();
}

class LayoutSolbrek : public core::ILayoutImpressao {
public:
    void Imprime(QObject* owner, void* printEngine, double sequencialNotaEntrada) override
    {
        ImprimeSolbrek(owner, printEngine, sequencialNotaEntrada);
    }
};

const bool kRegistro = [] {
    core::Road<core::ILayoutImpressao>::Register(std::make_shared<LayoutSolbrek>(),
                                                 QStringLiteral("ImprimeNotaEntradaSolbrek"));
    return true;
}();

} // namespace
} // namespace ne::printing
