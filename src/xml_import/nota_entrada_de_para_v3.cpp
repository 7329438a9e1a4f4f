#include "xml_import/nota_entrada_de_para_v3.h"

#include "xml_import/consultas_importacao.h"
#include "xml_import/divergencias_importacao.h"
#include "xml_import/grava_xml.h"
#include "xml_import/ibs_cbs.h"
#include "xml_import/texto_documento.h"
#include "xml_import/titulo_adiantamento_v3.h"
#include "xml_import/titulos_importacao.h"

#include "core/data_module.h"
#include "core/road_registry.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_export.h"
#include "forms/form_building.h"
#include "payables/adiantamentos_abertos.h"
#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/memtable.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/report/dataset_rows.h"
#include "platform/report/preview.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

namespace ne::xml_import {

TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* F_Nota_Entrada_DE_PARA_Produtos_V3_Novo = nullptr;
bool vImportacaoMultiCTe = false;
QString vTipoDocumentoXML;

namespace {

using data::ftDate;
using data::ftDateTime;
using data::ftFloat;
using data::ftInteger;
using data::ftString;

const QString kCaptionImportacao = QStringLiteral("Importação XML");

struct Campo {
    const char* nome;
    data::FieldType tipo;
    int tamanho = 0;
};

void Define(data::MemTable& tabela, std::initializer_list<std::vector<Campo>> partes)
{
    for (const auto& parte : partes)
        for (const Campo& campo : parte)
            tabela.AddFieldDef(QString::fromLatin1(campo.nome), campo.tipo, campo.tamanho);
    tabela.CreateDataSet();
}

std::vector<Campo> Floats(std::initializer_list<const char*> nomes)
{
    std::vector<Campo> campos;
    for (const char* nome : nomes)
        campos.push_back({nome, ftFloat});
    return campos;
}

// The items' fields up to the description of the mapped material, less the
// ones only the grid's table has (AgruparMaterial).
std::vector<Campo> CamposItem(bool grade)
{
    std::vector<Campo> campos{{"ProdutoDe", ftString, 20}, {"ProdutoPara", ftString, 20},
                              {"ProdutoDescricao", ftString, 40}};
    for (const Campo& c : Floats({"ProdutoQtde", "ProdutoUnitario", "ProdutoValor"}))
        campos.push_back(c);
    campos.push_back({"CfopDe", ftString, 20});
    if (grade)
        campos.push_back({"AgruparMaterial", ftString, 20});
    for (const char* nome : {"CfopPara", "IcmsDe", "IcmsPara", "IpiDe", "IpiPara", "CofinsDe", "CofinsPara"})
        campos.push_back({nome, ftString, 20});
    for (const Campo& c : Floats({"AliquotaIPI", "AliquotaIcms", "ReducaoIcms", "AliquotaPis", "AliquotaCofins",
                                  "BaseCalculoIcms", "BaseCalculoIcmsST", "AliquotaIcmsST", "ValorIcmsST",
                                  "BaseCalculoIPI", "ValorIPI", "BaseCalculoPIS", "BaseCalculoCofins", "ValorPIS",
                                  "ValorCofins", "DescontoItem", "ValorFrete", "DespesasAcessorias", "ValorIcms"}))
        campos.push_back(c);
    campos.push_back({"UnidadeMedida", ftString, 20});
    campos.push_back({"DescricaoProdutoPara", ftString, grade ? 60 : 40});
    campos.push_back({"UnidadeMaterial", ftString, 20});
    for (const Campo& c : Floats({"FatorConversao", "QuantidadeConvertida", "CodigoAlmoxarifado"}))
        campos.push_back(c);
    campos.push_back({"AplicacaoDireta", ftInteger});
    campos.push_back({"id_item", ftInteger});
    for (const Campo& c : Floats({"ProdutoValorLiquido", "QuantidadeCompra"}))
        campos.push_back(c);
    campos.push_back({"UnidadeEstoque", ftString, 20});
    if (grade)
        campos.push_back({"NotaRemessa", ftInteger});
    for (const char* nome : {"SequencialNotaSaida", "QtdeCxPc", "PctReducaoAliq"})
        campos.push_back({nome, ftInteger});
    for (const Campo& c :
         Floats({"id_parametro_imp_ent_ICMS", "id_parametro_imp_ent_IPI", "id_parametro_imp_ent_PISCOFINS",
                 "FORMATO_ICMS_ST_RETIDO", "ALIQUOTA_ICMS_ST_RETIDO", "BASE_CALCULO_ICMS_ST_RETIDO",
                 "ALIQUOTA_RED_ICMS_ST_RETIDO", "VALOR_ICMS_ST_RETIDO", "BASE_CALCULO_FCP_ST",
                 "ALIQUOTA_CALCULO_FCP_ST", "VALOR_FCP_ST", "BASE_CALCULO_FCP_ST_RET", "ALIQUOTA_CALCULO_FCP_ST_RET",
                 "VALOR_FCP_ST_RET"}))
        campos.push_back(c);
    campos.push_back({"CST_IBS_CBS", ftString, 3});
    for (const Campo& c : Floats(
             {"ID_CCLASSTRIB_IBS_CBS", "BASE_CALCULO_IBS_CBS", "ALIQUOTA_IBS_UF", "PERC_DIFERIMENTO_IBS_UF",
              "VALOR_DIFERIMENTO_IBS_UF", "VALOR_IBS_UF_DEVOLVIDO", "ALIQUOTA_REDUCAO_IBS_UF", "ALIQUOTA_EFETIVA_IBS_UF",
              "VALOR_IBS_UF", "ALIQUOTA_IBS_MUN", "PERC_DIFERIMENTO_IBS_MUN", "VALOR_DIFERIMENTO_IBS_MUN",
              "VALOR_IBS_MUN_DEVOLVIDO", "ALIQUOTA_REDUCAO_IBS_MUN", "ALIQUOTA_EFETIVA_IBS_MUN", "VALOR_IBS_MUN",
              "VALOR_IBS", "ALIQUOTA_CBS", "PERC_DIFERIMENTO_CBS", "VALOR_DIFERIMENTO_CBS", "VALOR_CBS_DEVOLVIDO",
              "ALIQUOTA_REDUCAO_CBS", "ALIQUOTA_EFETIVA_CBS", "VALOR_CBS", "ALIQUOTA_IBS_UF_GOV", "VALOR_IBS_UF_GOV",
              "ALIQUOTA_IBS_MUN_GOV", "VALOR_IBS_MUN_GOV", "ALIQUOTA_CBS_GOV", "VALOR_CBS_GOV"}))
        campos.push_back(c);
    campos.push_back({"CCLASS_TRIB", ftString, 10});
    return campos;
}

const std::vector<Campo> kCustoBase{{"CodigoContaContabil", ftFloat},  {"ContaContabil", ftString, 100},
                                    {"CodigoObjetoCusto", ftString, 7}, {"ObjetoCusto", ftString, 19},
                                    {"Valor", ftFloat},                 {"ProdutoPara", ftString, 20},
                                    {"CodigoAlmoxarifado", ftFloat},    {"id_item", ftInteger}};

// The supplier of the document, by the creator's code or the emitter's tax
// number: the entity is enough (an entity that is no supplier has code 0).
QString SelectFornecedor(bool porCodigo)
{
    return QStringLiteral(
               "SELECT E.ID_ENTIDADE, E.NOME, E.UF, E.CODIGO_ENTIDADE, F.CODIGO_FORNECEDOR, "
               "NVL(F.NATUREZA_ESTABELECIMENTO,0) NATUREZA_ESTABELECIMENTO, CEP.CODIGO_CIDADE, "
               "CASE WHEN NVL(E.SIMPLES_NACIONAL,0) = 1 THEN 2 ELSE "
               "CASE WHEN NVL(C.CONSUMIDOR_FINAL,0) = 1 THEN 1 ELSE 0 END "
               "END ENQUADRAMENTO_CLIENTE, "
               "CASE WHEN NVL(E.SIMPLES_NACIONAL,0) = 1 THEN 2 ELSE 0 END ENQUADRAMENTO_FORNECEDOR "
               "FROM VORNA_VEN.ENTIDADE E "
               "LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = E.ID_ENTIDADE "
               "LEFT JOIN VORNA_FIN.CLIENTE C ON C.ID_ENTIDADE = E.ID_ENTIDADE "
               "LEFT JOIN VORNA_FIN.CEP CEP ON CEP.CEP = E.CEP WHERE ") +
           (porCodigo ? QStringLiteral("F.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR")
                      : QStringLiteral("E.CPF_CNPJ = :CNPJ")) +
           QStringLiteral(" ORDER BY F.CODIGO_FORNECEDOR, C.CODIGO_CLIENTE");
}

// What a referenced key names, first match first: the company's entry
// invoice, its outgoing invoice, or the producer invoice of a cattle purchase
// whose freight the buyer pays and that no entry invoice references yet.
const QString kSelectNotaReferenciada = QStringLiteral(
    "SELECT TO_CHAR(N.DATA_EMISSAO, 'DD/MM/YYYY') DATA_EMISSAO, N.SERIE, N.NOTA_ENTRADA DOCUMENTO, "
    "M.CODIGO CODIGO_MODELO_DOCUMENTO, N.VALOR_TOTAL, N.ESPECIE, N.SEQUENCIAL_NOTA_ENTRADA SEQUENCIAL_NOTA, "
    "'Entrada' TIPO_DOC, N.SITUACAO, 1 ORDEM FROM VORNA_MAT.NOTA_ENTRADA N "
    "LEFT JOIN VORNA_FIS.MODELO_DOCUMENTO_EFD M ON M.ID_MODELO_DOCUMENTO_EFD = N.ID_MODELO_DOCUMENTO_EFD "
    "WHERE N.CHAVE_ACESSO_NFE = :CHAVE_ACESSO AND N.CODIGO_EMPRESA = :CODIGO_EMPRESA "
    "UNION ALL "
    "SELECT TO_CHAR(S.DATA_EMISSAO, 'DD/MM/YYYY'), S.SERIE, S.NOTA_SAIDA, '55', S.VALOR_TOTAL, S.ESPECIE, "
    "S.SEQUENCIAL_NOTA_SAIDA, 'Saida', S.SITUACAO, 2 FROM VORNA_MAT.NOTA_SAIDA S "
    "WHERE S.CHAVE_ACESSO = :CHAVE_ACESSO AND S.CODIGO_EMPRESA = :CODIGO_EMPRESA "
    "UNION ALL "
    "SELECT TO_CHAR(P.DATA_EMISSAO, 'DD/MM/YYYY'), P.SERIE, P.NUMERO_NOTA_FISCAL_PRODUTOR, '04', P.VALOR_TOTAL, "
    "P.ESPECIE, P.ID_NOTA_FISCAL_PRODUTOR, 'Produtor', NULL, 3 FROM VORNA_PEC.NOTA_FISCAL_PRODUTOR P "
    "JOIN VORNA_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = P.ID_ORDEM_COMPRA_GADO "
    "WHERE P.CHAVE_ACESSO = :CHAVE_ACESSO AND O.TIPO_FRETE = 'C' AND NOT EXISTS (SELECT 1 FROM "
    "VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS D WHERE D.ID_NOTA_FISCAL_PRODUTOR = P.ID_NOTA_FISCAL_PRODUTOR) "
    "ORDER BY 10, 7");

const QString kRefNaoEncontrada =
    QStringLiteral("Documento referenciado não encontrado em Notas Entrada ou a Nota de Entrada não está fechada");
const QString kRefSemDocumento = QStringLiteral("Documento Referenciado não encontrado");
const QString kRefSaidaNaoAutorizada = QStringLiteral("Documento referenciado como Nota de Saída não autorizado.");

// How a referenced document is shown: its colour and the note it raises.
struct AvisoReferencia {
    QColor cor;
    enum class Nota { Nenhuma, Entrada, Saida } nota = Nota::Nenhuma;
    QString texto;
};
AvisoReferencia AvisoDe(int naoEncontrada, const QString& tipoDoc, const QString& situacao)
{
    if (naoEncontrada == 1)
        return {Qt::red, AvisoReferencia::Nota::Entrada,
                tipoDoc != u"Não Encon." ? kRefNaoEncontrada : kRefSemDocumento};
    if (tipoDoc.startsWith(u'E') && situacao != u"F")
        return {Qt::red, AvisoReferencia::Nota::Entrada, kRefNaoEncontrada};
    if (tipoDoc.startsWith(u'S') && situacao != u"I")
        return {Qt::blue, AvisoReferencia::Nota::Saida, kRefSaidaNaoAutorizada};
    return {};
}

// The carrier's freight plan for the supplier and the category.
const QString kSelectPlanoTransportadora = QStringLiteral(
    "SELECT CASE WHEN NVL(C.FRETE, 0) = 1 AND NVL(T.ID_TRANSP_PARAMETROS_REGRAS, 0) > 0 "
    "AND NVL((SELECT MAX(CS.UTILIZA_FECHAMENTO_FIN_FRETE) FROM VORNA.CONFIG_VORNA CS), 0) = 1 "
    "THEN 1 ELSE 0 END GERA_TITULO_FRETE_AUTO, P.NUMERO, P.PERCENTUAL, P.DIAS_VENCIMENTO, T.RAZAO_SOCIAL, "
    "NVL(T.CRITERIO_APROVACAO_PARCELAS, 'T') CRITERIO_APROVACAO_PARCELAS, "
    "(SELECT MAX(P2.NUMERO) FROM VORNA_VEN.TRANSP_PARAMETROS_PARCELAS P2 "
    "WHERE P2.ID_TRANSP_PARAMETROS_REGRAS = T.ID_TRANSP_PARAMETROS_REGRAS) ULTIMA_PARCELA "
    "FROM VORNA_MAT.FORNECEDOR F "
    "JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA "
    "LEFT JOIN VORNA_VEN.TRANSPORTADORA T ON T.ID_ENTIDADE = F.ID_ENTIDADE "
    "LEFT JOIN VORNA_VEN.TRANSP_PARAMETROS_PARCELAS P ON P.ID_TRANSP_PARAMETROS_REGRAS = T.ID_TRANSP_PARAMETROS_REGRAS "
    "WHERE F.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR ORDER BY P.NUMERO");

QDate DataTexto(const std::string& ddmmyyyy)
{
    return QDate::fromString(Q(ddmmyyyy), QStringLiteral("dd/MM/yyyy"));
}

// "95700.68" -> 95700.68 as the load reads a total written with two decimals;
// 0 when it is not a number.
double TotalDoDocumento(const std::string& texto)
{
    QString digitos = Q(texto).remove(u',').remove(u'.');
    if (digitos.size() < 2)
        return 0;
    digitos.insert(digitos.size() - 2, u',');
    const std::optional<Decimal> valor = Decimal::TryParse(digitos, u',');
    return valor ? valor->ToDouble() : 0;
}

QString DescricaoNatureza(int codigo)
{
    switch (codigo) {
    case 0: return QStringLiteral("Nulo");
    case 1: return QStringLiteral("Distribuidor");
    case 2: return QStringLiteral("Fabricante");
    case 3: return QStringLiteral("Operador Logístico");
    case 4: return QStringLiteral("Importador");
    default: return {};
    }
}

QString DescricaoEnquadramento(int codigo, const QString& atual)
{
    switch (codigo) {
    case 0: return QStringLiteral("Nulo");
    case 1: return QStringLiteral("Consumidor");
    case 2: return QStringLiteral("Simples Nacional");
    default: return atual;
    }
}

// The column's sum in the grid's footer, as money.
void SomaNoRodape(ui::DBGrid& grade, const char* campo)
{
    grade.Column(QString::fromLatin1(campo))->SetSummary(ui::SummaryKind::Sum, QStringLiteral("###,###,###,##0.00"));
}

ui::Button* Botao(QWidget* pai, const char* nome, const QString& texto, int x, int y, int largura)
{
    auto* botao = new ui::Button(pai, QString::fromLatin1(nome), texto);
    botao->SetBounds(x, y, largura, 26);
    return botao;
}

ui::Label* Rotulo(QWidget* pai, const char* nome, const QString& texto, int x, int y, int largura = 110)
{
    auto* rotulo = new ui::Label(pai, QString::fromLatin1(nome), texto);
    rotulo->SetBounds(x, y, largura, 18);
    return rotulo;
}

ui::Label* Destaque(QWidget* pai, const char* nome, int x, int y, int largura)
{
    ui::Label* rotulo = Rotulo(pai, nome, {}, x, y, largura);
    rotulo->SetFontBold(true);
    rotulo->SetFontColor(QColor(0, 0, 128));
    return rotulo;
}

} // namespace

TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo(QWidget* owner,
                                                                                   ui::PromptService* prompts)
    : TF_DetailGrid5(owner, QStringLiteral("F_Nota_Entrada_DE_PARA_Produtos_V3_Novo")),
      prompts_(prompts ? prompts : &ui::InteractivePrompts())
{
    SetCaption(QStringLiteral("Importação de XML CTe 3.00 e NFe 4.00"));
    resize(1280, 760);
    vImportacaoMultiCTe = false;
    B_Novo->SetCaption(QStringLiteral("&Imprimir Divergencias"));
    B_Novo->SetVisible(false);
    B_Grava->SetCaption(QStringLiteral("&Importar"));
    CriaTabelas();
    MontaTela();
    // The category row the form follows; an empty flag counts as 0.
    q_CategoriaEntrada = forms::NovaConsulta(
        this, QStringLiteral("q_CategoriaEntrada"),
        QStringLiteral("SELECT SEQUENCIAL_CATEGORIA_ENTRADA \"Código\", DESCRICAO, "
                       "NVL(RELACIONAR_DOCUMENTOS, 0) RELACIONAR_DOCUMENTOS, NVL(DEVOLUCAO, 0) DEVOLUCAO, "
                       "NVL(REALIZAR_APONTAMENTO_RET_REM, 0) REALIZAR_APONTAMENTO_RET_REM, "
                       "NVL(UTILIZA_QUANTIDADE_CAIXA, 0) UTILIZA_QUANTIDADE_CAIXA, NVL(NOTA_COMPLEMENTO, 0) NOTA_COMPLEMENTO, "
                       "NVL(SERVICOS, 0) SERVICOS, NVL(ID_MODALIDADE_TRANSPORTE, 0) ID_MODALIDADE_TRANSPORTE, "
                       "NVL(SOLICITAR_BOLETIM_OCORRENCIA, 0) SOLICITAR_BOLETIM_OCORRENCIA, "
                       "NVL(CONTRATO_DESPESA, 0) CONTRATO_DESPESA, NVL(EXIGE_ORDEM_COMPRA_ANIMAIS, 0) EXIGE_ORDEM_COMPRA_ANIMAIS, "
                       "NVL(IMPRIME_NOTA_DEVOLUCAO, 0) IMPRIME_NOTA_DEVOLUCAO, NVL(FRETE, 0) FRETE, "
                       "NVL(EMPENHO_FRETE, 0) EMPENHO_FRETE, NVL(OBJETO_CUSTO_FRETE, 0) OBJETO_CUSTO_FRETE, "
                       "NVL(PERMITIR_TRANSP_INTERESTADUAL, 0) PERMITIR_TRANSP_INTERESTADUAL, "
                       "NVL(OBTER_CONTA_DOC_REFERENCIADO, 0) OBTER_CONTA_DOC_REFERENCIADO, "
                       "NVL(UTILIZA_DESPESA_VIAGEM, 0) UTILIZA_DESPESA_VIAGEM, NVL(CREDITA_ICMS, 0) CREDITA_ICMS, "
                       "NVL(CREDITA_IPI, 0) CREDITA_IPI FROM VORNA_MAT.CATEGORIA_NOTA_ENTRADA "
                       "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA"));
    LigaVerificacoes();
}

TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::~TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo()
{
    if (F_Nota_Entrada_DE_PARA_Produtos_V3_Novo == this)
        F_Nota_Entrada_DE_PARA_Produtos_V3_Novo = nullptr;
}

data::MemTable* TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::NovaTabela(const char* nome, data::DataSource** fonte,
                                                                     const char* nomeFonte)
{
    auto* t = new data::MemTable(this);
    t->setObjectName(QString::fromLatin1(nome));
    if (fonte) {
        *fonte = new data::DataSource(this);
        (*fonte)->setObjectName(QString::fromLatin1(nomeFonte));
        (*fonte)->SetDataSet(t);
    }
    return t;
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::CriaTabelas()
{
    CriaTabelasItens();
    CriaTabelaTitulos();
    CriaTabelasDocumentosECusto();
    CriaListasAuxiliares();
    CriaConsultas();
}

// The item rows as the grid shows them, and their working copy.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::CriaTabelasItens()
{
    RxMemoryData = NovaTabela("RxMemoryData", &DataSource, "DataSource");
    Define(*RxMemoryData, {CamposItem(true)});
    // The unit price keeps the decimals the document gives it beyond the cents.
    for (const auto& [campo, mascara] : {std::pair{u"ProdutoQtde", "#,###,##0.00"},
                                         std::pair{u"ProdutoUnitario", "###,###,##0.00########"},
                                         std::pair{u"ProdutoValor", "###,###,###,##0.00"},
                                         std::pair{u"ProdutoValorLiquido", "###,###,###,##0.00"},
                                         std::pair{u"QuantidadeConvertida", "#,0.000"},
                                         std::pair{u"QuantidadeCompra", "#,0.000"}})
        RxMemoryData->FieldByName(campo).SetDisplayFormat(QString::fromLatin1(mascara));
    RxMemoryDataAux = NovaTabela("RxMemoryDataAux");
    Define(*RxMemoryDataAux, {CamposItem(false)});
}

// The payables to be written, each with its supplier.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::CriaTabelaTitulos()
{
    RxMTitulos = NovaTabela("RxMTitulos", &Ds_Titulos, "Ds_Titulos");
    Define(*RxMTitulos, {{{"Fornecedor", ftFloat},
                          {"RazaoSocial", ftString, 100},
                          {"NumeroDuplicata", ftString, 7},
                          {"Valor", ftFloat},
                          {"Sequencial", ftInteger},
                          {"DataVencimento", ftDate},
                          {"Aprovado", ftInteger},
                          {"Adiantamento", ftInteger},
                          {"SequencialTitulo", ftFloat},
                          {"AdiantamentoDescricao", ftString, 40}}});
    RxMTitulos->OnNewRecord = [](data::DataSet& t) {
        t.FieldByName(u"Adiantamento").SetAsInteger(0);
        t.FieldByName(u"Sequencial").SetAsInteger(0);
    };
    // A payable's creditor must be a supplier: its name follows the code, and
    // an unknown code is refused with the row's name unchanged. The earlier
    // layouts' forms judge the load's rows too, so a CT-e whose carrier is no
    // supplier stops loading at its first payable.
    RxMTitulos->FieldByName(u"Fornecedor").OnValidate = [this](data::Field& f, const QVariant& novo) {
        if ((!Confere && !recusasEmCaixa_) || novo.isNull() || novo.toString().trimmed().isEmpty())
            return;
        const auto fornecedor = LinhasDe(QStringLiteral("SELECT RAZAO_SOCIAL FROM VORNA_MAT.FORNECEDOR WHERE "
                                                        "CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR"),
                                         {{"CODIGO_FORNECEDOR", novo.toDouble()}});
        if (fornecedor.empty()) {
            const QString texto = QStringLiteral("Fornecedor não existe!");
            if (!recusasEmCaixa_)
                ui::Stop(*prompts_, texto);
            prompts_->Ask({.text = regrasGravacao_.prefixoAviso + texto,
                           .caption = QStringLiteral("Títulos"),
                           .icon = ui::mtInformation});
            Abort();
        }
        f.Owner().FieldByName(u"RazaoSocial").SetValue(fornecedor.front()[0]);
    };
}

// The referenced documents and the cost lines (and their working copy).
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::CriaTabelasDocumentosECusto()
{
    RxMemoryDocRelacionados = NovaTabela("RxMemoryDocRelacionados", &DS_DocRelacionados, "DS_DocRelacionados");
    Define(*RxMemoryDocRelacionados, {{{"Nota", ftFloat},
                                       {"DataEmissao", ftString, 100},
                                       {"especie", ftString, 7},
                                       {"serie", ftString, 19},
                                       {"chaveacesso", ftString, 44},
                                       {"Mod", ftString, 20},
                                       {"Valor", ftString, 20},
                                       {"NotaNaoEncontrada", ftInteger},
                                       {"sequencial_nota", ftFloat},
                                       {"tipo_doc", ftString, 10},
                                       {"situacao", ftString, 30}}});
    RxMDistribuicaoCusto = NovaTabela("RxMDistribuicaoCusto", &DS_DistribuicaoCusto, "DS_DistribuicaoCusto");
    Define(*RxMDistribuicaoCusto,
           {kCustoBase,
            Floats({"VALOR_DISTRIBUIDO", "A_DISTRIBUIR", "ID_OBJETO_CUSTO_ITEM_ENTRADA", "CODIGO_MATERIAL",
                    "CODIGO_ALMOXARIFADO", "SEQUENCIAL_NOTA_ENTRADA", "CODIGO_OBJETO_CUSTO", "CODIGO_EMPENHO",
                    "VALOR_DESPESA", "ID_BEM", "QUANTIDADE_COMBUSTIVEL", "KM_ATUAL"}),
            {{"DESCRICAO_BEM", ftString, 60},
             {"CODIGO_BEM", ftFloat},
             {"DESCRICAO_EMPENHO", ftString, 50},
             {"DESCRICAO_OBJETO_CUSTO", ftString, 40},
             {"DESC_ORDEM_SERVICO", ftString, 255}},
            Floats({"NUM_OS_SERVICO", "NUM_OS_MANUTENCAO_INDUSTRIAL", "NUM_OS_FROTAS", "QUANTIDADE_OS_MANUTENCAO",
                    "ID_VIAGEM", "VIAGEM_DESCONTAR_ADIANTAMENTO", "VIAGEM_DESCONTAR_COMISSAO", "CodigoCC"})});
    RxMDistribuicaoCustoAux = NovaTabela("RxMDistribuicaoCustoAux");
    Define(*RxMDistribuicaoCustoAux, {kCustoBase});
}

// The purchase orders, occurrence bulletins, cattle orders, IBS/CBS and ST formats.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::CriaListasAuxiliares()
{
    RxMemoryOrdemCompra = NovaTabela("RxMemoryOrdemCompra", &DS_OrdemCompra, "DS_OrdemCompra");
    Define(*RxMemoryOrdemCompra, {{{"NUMERO_ORDEM_COMPRA", ftString, 15},
                                   {"ANO_ORDEM_COMPRA", ftFloat},
                                   {"CODIGO_EMPENHO", ftFloat},
                                   {"PRAZO_PAGAMENTO", ftString, 40}}});
    RxMemoryBO = NovaTabela("RxMemoryBO", &DS_BO, "DS_BO");
    Define(*RxMemoryBO, {{{"ID_BOLETIM_OCORRENCIA_DEV", ftFloat},
                          {"DATA", ftDateTime},
                          {"SEQUENCIAL_PEDIDO", ftFloat},
                          {"DESC_RECEPCAO_FISICA", ftString, 3},
                          {"NF", ftFloat},
                          {"TIPO_DEVOLUCAO", ftString, 8}}});
    RxMemoryOcAnimais = NovaTabela("RxMemoryOcAnimais", &DS_OcAnimais, "DS_OcAnimais");
    Define(*RxMemoryOcAnimais, {Floats({"ID_NOTA_ENTRADA_ORD_COMP_GADO", "SEQUENCIAL_NOTA_ENTRADA", "ID_ORDEM_COMPRA_GADO"}),
                                {{"PECUARISTA", ftString, 100}, {"PROPRIEDADE", ftString, 40}, {"VALOR_TOTAL", ftFloat}}});
    // Defined from the document when they are filled.
    MemIBSCBS = NovaTabela("MemIBSCBS");
    memIBSTotal = NovaTabela("memIBSTotal");
    MemIBSCBS_Cte = NovaTabela("MemIBSCBS_Cte", &DS_memIBSTotal, "DS_memIBSTotal");
    Q_FormatoST = NovaTabela("Q_FormatoST", &DS_FormatoST, "DS_FormatoST");
    Define(*Q_FormatoST, {{{"CODIGO", ftInteger}, {"DESCRICAO", ftString, 60}, {"ORDEM", ftInteger}}});
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::CriaConsultas()
{
    // The open advances with their approval, which the advance row carries
    // into the invoice's payables.
    Q_Titulo_Adiantamento = forms::NovaConsulta(
        this, QStringLiteral("Q_Titulo_Adiantamento"),
        QStringLiteral("SELECT A.*, CASE WHEN TA.SITUACAO_APROVACAO = 'A' THEN 1 ELSE 0 END SITUACAO_APROVACAO FROM (") +
            payables::SelectAdiantamentosAbertos() +
            QStringLiteral(") A JOIN VORNA_FIN.TITULO_PAGAR TA ON TA.SEQUENCIAL_TITULO_PAGAR = A.SEQUENCIAL_TITULO_PAGAR "
                           "ORDER BY A.ANO_ORDEM_COMPRA, A.NUMERO_ORDEM_COMPRA, A.SEQUENCIAL_TITULO_PAGAR"));
    Q_Titulo_Adiantamento->SetCachedUpdates(true);
    Q_Titulo_Adiantamento->AfterOpen = [](data::DataSet& lista) {
        for (const char16_t* campo : {u"VALOR", u"VALOR_ABERTO", u"RESSARCIMENTO_ABERTO"})
            lista.FieldByName(campo).SetDisplayFormat(QStringLiteral(",0.00"));
    };
    DS_Titulo_Adiantamento = forms::FonteDe(this, Q_Titulo_Adiantamento);
    Q_Divergencia = forms::NovaConsulta(this, QStringLiteral("Q_Divergencia"), kSelectDivergencias);
    ds_Divergencia = forms::FonteDe(this, Q_Divergencia);
}

namespace {

// The item grid's bands, each with its columns, in the grid's order; each
// column as wide as its caption in bold (the current row's highlight).
struct BandaDeItens {
    const char* nome;
    const char* titulo;
    std::vector<forms::ColunaDaGrade> colunas;
};
const std::vector<BandaDeItens> kBandasItens{
    {"Itens", "Itens", {{"ProdutoDe", "Código", 110}, {"ProdutoDescricao", "Descrição", 200}, {"ProdutoQtde", "Qtde", 70},
                        {"ProdutoUnitario", "Unitário", 100}, {"ProdutoValor", "Valor Bruto", 90},
                        {"ProdutoValorLiquido", "Valor Líquido", 100}, {"UnidadeMedida", "Und", 40}}},
    {"Material", "Material", {{"ProdutoPara", "Código", 70}, {"DescricaoProdutoPara", "Descrição", 200},
                              {"NotaRemessa", "Nota Remessa", 110}, {"UnidadeMaterial", "Und", 40},
                              {"QtdeCxPc", "Qtde Cx/Pç", 70}, {"QuantidadeCompra", "Qtde Compra", 100},
                              {"FatorConversao", "Fator", 60}, {"UnidadeEstoque", "Und Estoque", 96},
                              {"QuantidadeConvertida", "Qtde Estoque", 100}, {"AplicacaoDireta", "Aplicação Direta", 120},
                              {"CodigoAlmoxarifado", "Almox", 60}, {"AgruparMaterial", "Agrupar Qtde*", 108}}},
    {"CFOP", "CFOP", {{"CfopDe", "DE", 50}, {"CfopPara", "PARA", 50}}},
    {"ICMS", "ICMS", {{"IcmsDe", "DE", 50}, {"IcmsPara", "PARA", 50}, {"AliquotaIcms", "Alíq.", 50},
                      {"ReducaoIcms", "% Redução", 60}}},
    {"ICMSST", "ICMS ST", {{"FORMATO_ICMS_ST_RETIDO", "Formato", 80}, {"BASE_CALCULO_ICMS_ST_RETIDO", "Base Cálculo", 96},
                           {"ALIQUOTA_ICMS_ST_RETIDO", "Alíq.", 50}, {"VALOR_ICMS_ST_RETIDO", "Valor", 70},
                           {"ALIQUOTA_RED_ICMS_ST_RETIDO", "Alíq Red.", 72}}},
    {"IPI", "IPI", {{"IpiDe", "DE", 50}, {"IpiPara", "PARA", 50}, {"AliquotaIPI", "Alíq.", 50}}},
    {"PISCOFINS", "PIS/COFINS", {{"CofinsDe", "DE", 50}, {"CofinsPara", "PARA", 50}, {"AliquotaPis", "Alíq.PIS", 68},
                                 {"AliquotaCofins", "Alíq.COF", 68}}},
    {"FCP", "FCP - Fundo de Combate a Pobreza",
     {{"BASE_CALCULO_FCP_ST", "Base Cálculo FCP ST", 148}, {"ALIQUOTA_CALCULO_FCP_ST", "Alíq. FCP ST", 92},
      {"VALOR_FCP_ST", "Valor FCP ST", 96}, {"BASE_CALCULO_FCP_ST_RET", "Base Cálculo FCP ST Ret", 176},
      {"ALIQUOTA_CALCULO_FCP_ST_RET", "Alíq. FCP ST Ret", 120}, {"VALOR_FCP_ST_RET", "Valor FCP ST Ret", 124}}},
    {"IBSCBS", "IBS e CBS", {{"CST_IBS_CBS", "CST", 50}, {"BASE_CALCULO_IBS_CBS", "Base Cálculo", 80},
                             {"CCLASS_TRIB", "cClassTrib", 70}}},
    {"IBSUF", "IBS para a UF", {{"ALIQUOTA_IBS_UF", "Alíq. IBS UF", 70}, {"PERC_DIFERIMENTO_IBS_UF", "Diferimento", 70},
                                {"VALOR_DIFERIMENTO_IBS_UF", "Vlr Diferimento", 80},
                                {"ALIQUOTA_REDUCAO_IBS_UF", " Redução", 60},
                                {"ALIQUOTA_EFETIVA_IBS_UF", "Alíq. Efetiva", 70}, {"VALOR_IBS_UF", "Vlr IBS UF", 70}}},
    {"IBSMun", "IBS para o Município",
     {{"ALIQUOTA_IBS_MUN", "Alíq. IBS Mun", 70}, {"PERC_DIFERIMENTO_IBS_MUN", "Diferimento", 70},
      {"VALOR_DIFERIMENTO_IBS_MUN", "Vlr Diferimento", 80}, {"ALIQUOTA_REDUCAO_IBS_MUN", "Redução", 60},
      {"ALIQUOTA_EFETIVA_IBS_MUN", "Alíq. Efetiva", 70}, {"VALOR_IBS_MUN", "Vlr IBS Mun", 70}}},
    {"CBS", "CBS", {{"ALIQUOTA_CBS", "Alíq. CBS", 70}, {"PERC_DIFERIMENTO_CBS", "Diferimento", 70},
                    {"VALOR_DIFERIMENTO_CBS", "Vlr Diferimento", 80}, {"ALIQUOTA_REDUCAO_CBS", "Redução", 60},
                    {"ALIQUOTA_EFETIVA_CBS", "Alíq. Efetiva", 70}, {"VALOR_CBS", "Vlr CBS", 70}}},
};

} // namespace

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::MontaTela()
{
    MontaCabecalho();
    pnlGerandoNota = new ui::Panel(this, QStringLiteral("pnlGerandoNota"));
    pnlGerandoNota->SetCaption(QStringLiteral("Aguarde, criando nota!"));
    pnlGerandoNota->SetBounds(0, 0, 300, 60);
    pnlGerandoNota->SetVisible(false);

    // Bottom: payables and cost lines at the left, referenced documents at the right.
    auto* pnInferior = new ui::Panel(this, QStringLiteral("pnInferior"));
    pnInferior->SetAlign(ui::Align::Bottom);
    pnInferior->SetHeight(260);
    MontaDocumentosReferenciados(pnInferior);
    MontaFinanceiro(pnInferior);
    MontaItens();
}

// The document, its sender and value, the dates and category, and the top right panels.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::MontaCabecalho()
{
    Panel_Dados = new ui::Panel(this, QStringLiteral("Panel_Dados"));
    Panel_Dados->SetAlign(ui::Align::Top);
    Panel_Dados->SetHeight(110);
    Rotulo(Panel_Dados, "lbNotaEntrada", QStringLiteral("Nota Entrada"), 8, 8, 90);
    L_Documento = Destaque(Panel_Dados, "L_Documento", 100, 8, 120);
    Rotulo(Panel_Dados, "lbRemetente", QStringLiteral("Remetente"), 230, 8, 80);
    L_Remetente = Destaque(Panel_Dados, "L_Remetente", 310, 8, 360);
    Rotulo(Panel_Dados, "lbValor", QStringLiteral("Valor"), 680, 8, 50);
    L_Valor = Destaque(Panel_Dados, "L_Valor", 730, 8, 140);
    Rotulo(Panel_Dados, "lbDataEmissao", QStringLiteral("Data Emissão"), 8, 32);
    edt_DataEmi = new ui::DateEdit(Panel_Dados, QStringLiteral("edt_DataEmi"));
    edt_DataEmi->SetBounds(8, 50, 110, 24);
    Rotulo(Panel_Dados, "lbDataEntrada", QStringLiteral("Data Entrada"), 126, 32);
    edt_Data = new ui::DateEdit(Panel_Dados, QStringLiteral("edt_Data"));
    edt_Data->SetBounds(126, 50, 110, 24);
    Rotulo(Panel_Dados, "lbCategoria", QStringLiteral("Categoria de Entrada"), 244, 32, 160);
    edt_CategoriaEntrada = new ui::Edit(Panel_Dados, QStringLiteral("edt_CategoriaEntrada"));
    edt_CategoriaEntrada->SetBounds(244, 50, 70, 24);
    b_Pesquisa = Botao(Panel_Dados, "b_Pesquisa", QStringLiteral("..."), 316, 50, 26);
    lblCategoria = Rotulo(Panel_Dados, "lblCategoria", {}, 348, 54, 260);
    Rotulo(Panel_Dados, "lbAgrupar", QStringLiteral("*Agrupar Qtde: Não somar a quantidade ao fazer a importação"), 8,
           76, 420);
    lbPreenchimento = Rotulo(Panel_Dados, "lbPreenchimento",
                             QStringLiteral("* Preencher a Data de Entrada e Categoria para os ítens serem exibidos"),
                             430, 76, 460);
    lbPreenchimento->SetFontColor(Qt::red);
    lbPreenchimento->SetVisible(false);
    lbVerificacao = Rotulo(Panel_Dados, "lbVerificacao", {}, 8, 92, 1180);
    lbVerificacao->SetFontColor(Qt::red);
    lbVerificacao->SetFontBold(true);
    lbVerificacao->SetVisible(false);
    btnPreview = Botao(Panel_Dados, "btnPreview", QStringLiteral("&DANFE"), 620, 50, 80);
    pnTopoDireito = new ui::Panel(Panel_Dados, QStringLiteral("pnTopoDireito"));
    pnTopoDireito->SetAlign(ui::Align::Right);
    pnTopoDireito->SetWidth(360);
    pnTopoDireito->SetVisible(false);
    MontaPaineis(pnTopoDireito);
}

// The documents the imported one refers to, with what was not found of them.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::MontaDocumentosReferenciados(ui::Panel* pnInferior)
{
    grpDocReferenciados = new ui::GroupBox(pnInferior, QStringLiteral("grpDocReferenciados"));
    grpDocReferenciados->SetCaption(QStringLiteral("Documentos Referenciados"));
    grpDocReferenciados->SetAlign(ui::Align::Right);
    grpDocReferenciados->SetWidth(560);
    pnlDocRefNaoEncontrado = new ui::Panel(grpDocReferenciados, QStringLiteral("pnlDocRefNaoEncontrado"));
    pnlDocRefNaoEncontrado->SetCaption(
        QStringLiteral("Documento referenciado não encontrado em Notas Entrada ou a Nota de Entrada não está fechada"));
    pnlDocRefNaoEncontrado->SetAlign(ui::Align::Bottom);
    pnlDocRefNaoEncontrado->SetHeight(20);
    pnlDocRefNaoEncontradoSaida = new ui::Panel(grpDocReferenciados, QStringLiteral("pnlDocRefNaoEncontradoSaida"));
    pnlDocRefNaoEncontradoSaida->SetCaption(QStringLiteral("Documento referenciado como Nota de Saída não autorizado."));
    pnlDocRefNaoEncontradoSaida->SetAlign(ui::Align::Bottom);
    pnlDocRefNaoEncontradoSaida->SetHeight(20);
    cxGridDBTableView1 = new ui::DBGrid(grpDocReferenciados, QStringLiteral("cxGridDBTableView1"), DS_DocRelacionados);
    cxGridDBTableView1->SetAlign(ui::Align::Client);
    cxGridDBTableView1->SetReadOnly(true);
    forms::AdicionaColunas(*cxGridDBTableView1, {{"Mod", "Modelo", 50},
                                                 {"Nota", "Nota", 80},
                                                 {"DataEmissao", "Data Emissão", 100},
                                                 {"especie", "Espécie", 60},
                                                 {"serie", "Série", 45},
                                                 {"chaveacesso", "Chave Acesso", 300},
                                                 {"tipo_doc", "Tipo Doc.", 80}});
    cxGridDBTableView1->OnDrawColumnCell = [this](int row, const ui::GridColumn&, bool, ui::GridCellStyle& style) {
        if (vTipoDocumentoXML != u"CTe")
            return;
        const ui::DBGrid& g = *cxGridDBTableView1;
        const AvisoReferencia aviso =
            AvisoDe(g.CellValue(row, QStringLiteral("NotaNaoEncontrada")).toInt(),
                    g.CellValue(row, QStringLiteral("tipo_doc")).toString(),
                    g.CellValue(row, QStringLiteral("situacao")).toString());
        if (aviso.cor.isValid())
            style.text = aviso.cor;
    };
}

// The payables and, under them, the cost distribution.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::MontaFinanceiro(ui::Panel* pnInferior)
{
    auto* pnFinanceiro = new ui::Panel(pnInferior, QStringLiteral("pnFinanceiro"));
    pnFinanceiro->SetAlign(ui::Align::Client);
    pTituloPagar = new ui::Panel(pnFinanceiro, QStringLiteral("pTituloPagar"));
    pTituloPagar->SetAlign(ui::Align::Top);
    pTituloPagar->SetHeight(30);
    sbInserirTitulo = Botao(pTituloPagar, "sbInserirTitulo", QStringLiteral("Inclui Titulo"), 4, 2, 110);
    sbInserirTitulo->OnClick = [this] { sbInserirTituloClick(); };
    sbExcluirTitulo = Botao(pTituloPagar, "sbExcluirTitulo", QStringLiteral("Exclui Titulo"), 118, 2, 110);
    sbExcluirTitulo->OnClick = [this] { sbExcluirTituloClick(); };
    GBDistribuicao = new ui::GroupBox(pnFinanceiro, QStringLiteral("GBDistribuicao"),
                                      QStringLiteral("Distribuição Financeira"));
    GBDistribuicao->SetAlign(ui::Align::Bottom);
    GBDistribuicao->SetHeight(126);
    GBDistribuicao->SetVisible(false);
    auto* pnDistribuicao = GBDistribuicao;
    BIncluirDistribuicao =
        Botao(pnDistribuicao, "BIncluirDistribuicao", QStringLiteral("Inclui Distribuição Financeira"), 4, 18, 190);
    BExcluirDistribuicao =
        Botao(pnDistribuicao, "BExcluirDistribuicao", QStringLiteral("Exclui Distribuição Financeira"), 198, 18, 190);
    cxGridDBDistribuicaoFinanceira =
        new ui::DBGrid(pnDistribuicao, QStringLiteral("cxGridDBDistribuicaoFinanceira"), DS_DistribuicaoCusto);
    cxGridDBDistribuicaoFinanceira->SetBounds(4, 46, 600, 78);
    forms::AdicionaColunas(*cxGridDBDistribuicaoFinanceira, {{"CodigoContaContabil", "Código", 70},
                                                             {"ContaContabil", "Conta Contábil", 200},
                                                             {"CodigoObjetoCusto", "Código", 70},
                                                             {"ObjetoCusto", "Objeto Custo", 150},
                                                             {"Valor", "Valor", 90}});
    SomaNoRodape(*cxGridDBDistribuicaoFinanceira, "Valor");
    cxGrid2DBTableView1 = new ui::DBGrid(pnFinanceiro, QStringLiteral("cxGrid2DBTableView1"), Ds_Titulos);
    cxGrid2DBTableView1->SetAlign(ui::Align::Client);
    forms::AdicionaColunas(*cxGrid2DBTableView1, {{"Fornecedor", "Fornecedor", 90},
                                                  {"RazaoSocial", "Razão Social", 200},
                                                  {"DataVencimento", "Data Vencimento", 120},
                                                  {"Valor", "Valor", 100},
                                                  {"AdiantamentoDescricao", "Observação", 100}});
    cxGrid2DBTableView1->Column(QStringLiteral("RazaoSocial"))->SetReadOnly(true);
    cxGrid2DBTableView1->Column(QStringLiteral("AdiantamentoDescricao"))->SetReadOnly(true);
    cxGrid2DBTableView1->Column(QStringLiteral("DataVencimento"))->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    cxGrid2DBTableView1->Column(QStringLiteral("Valor"))->SetDisplayFormat(QStringLiteral("###,###,###,##0.00"));
    SomaNoRodape(*cxGrid2DBTableView1, "Valor");
    cxGrid2DBTableView1->OnDrawColumnCell = [this](int row, const ui::GridColumn&, bool, ui::GridCellStyle& style) {
        if (cxGrid2DBTableView1->CellValue(row, QStringLiteral("Adiantamento")).toInt() == 1)
            style.text = Qt::blue;
    };
}

// The item grid and its bands; the rows come with the entry date and category.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::MontaItens()
{
    auto* pnItens = new ui::Panel(this, QStringLiteral("pnItens"));
    pnItens->SetAlign(ui::Align::Client);
    auto* pnBotoesItens = new ui::Panel(pnItens, QStringLiteral("pnBotoesItens"));
    pnBotoesItens->SetAlign(ui::Align::Right);
    // Wide enough that "Visualizar Regras de Impostos" keeps a margin inside its button.
    pnBotoesItens->SetWidth(224);
    btn_ExportaExcelNotaEntrada =
        Botao(pnBotoesItens, "btn_ExportaExcelNotaEntrada", QStringLiteral("Exportar para Excel"), 4, 4, 214);
    btn_ExportaExcelNotaEntrada->SetHint(QStringLiteral("Exportar para Excel"));
    btn_ExportaExcelNotaEntrada->OnClick = [this] { btn_ExportaExcelNotaEntradaClick(); };
    btnPreview->OnClick = [this] { btnPreviewClick(); };
    btnVisualizaRegrasImpostos =
        Botao(pnBotoesItens, "btnVisualizaRegrasImpostos", QStringLiteral("Visualizar Regras de Impostos"), 4, 34, 214);
    cxGrid1DBBandedTableView1 = new ui::DBGrid(pnItens, QStringLiteral("cxGrid1DBBandedTableView1"), DataSource);
    cxGrid1DBBandedTableView1->SetAlign(ui::Align::Client);
    ui::DBGrid& itens = *cxGrid1DBBandedTableView1;
    for (const BandaDeItens& banda : kBandasItens) {
        const QString nome = QString::fromLatin1(banda.nome);
        itens.AddBand(nome, QString::fromUtf8(banda.titulo));
        for (const forms::ColunaDaGrade& coluna : banda.colunas)
            itens.AddColumn(QString::fromLatin1(coluna.coluna), QString::fromUtf8(coluna.titulo), coluna.largura)
                .SetBand(nome);
    }
    SomaNoRodape(itens, "ProdutoValorLiquido");
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::DefineXML(std::string recebido)
{
    documento_ = std::make_unique<xml::Document>(std::move(recebido));
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::MarcaNaoVerificado(const QString& aviso)
{
    lbVerificacao->SetCaption(aviso);
    lbVerificacao->SetVisible(!aviso.isEmpty());
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::ExecutaWS(const QString& sEspecie)
{
    if (!documento_)
        DefineXML({});
    documento_->Activate();
    lido_ = LeDocumentoRecebido(*documento_, sEspecie == u"NFE" ? TipoDocumento::NFe : TipoDocumento::CTe);
    CNPJEmitente = Q(lido_.CNPJEmitente);
    CNPJDestinatario = Q(lido_.CNPJDestinatario);
}

DocumentoImportado TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::LeDocumentoRecebido(xml::Document& documento,
                                                                                TipoDocumento tipo)
{
    return LeDocumento(documento, tipo);
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::FormShow()
{
    TF_DetailGrid5::FormShow();
    for (const char* banda : {"IBSCBS", "IBSUF", "IBSMun", "CBS"})
        cxGrid1DBBandedTableView1->SetBandVisible(QString::fromLatin1(banda), false);
    try {
        CarregaDadosNotaFiscal();
    } catch (const EAbort&) {
        // The supplier is not registered: a half-loaded form is of no use.
        PostClose();
        return;
    }
    pnlDocRefNaoEncontrado->SetVisible(false);
    pnlDocRefNaoEncontradoSaida->SetVisible(false);
    AtualizaAvisosReferencias();
    vCategoriaServico = 0;
    HabilitaDesabilitaImpostoEntradaAutomatico();
    estadoCarregado_ = EstadoDoTrabalho();
}

QVariantList TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::EstadoDoTrabalho() const
{
    QVariantList estado{edt_DataEmi->Date(), edt_Data->Date(), edt_CategoriaEntrada->Text().trimmed()};
    for (const data::MemTable* tabela : {RxMemoryData, RxMTitulos, RxMDistribuicaoCusto, RxMemoryOrdemCompra,
                                         RxMemoryBO, RxMemoryOcAnimais}) {
        estado << tabela->FetchedCount();
        // The row being typed into counts with what it holds now.
        for (int i = 0; i < tabela->FetchedCount(); ++i)
            if (const data::Record* r = tabela->RecordAt(i))
                for (const QVariant& valor : r->values)
                    estado << valor;
    }
    return estado;
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::AtualizaAvisosReferencias()
{
    if (vTipoDocumentoXML != u"CTe")
        return;
    // What drawing every row of the grid would raise, decided once from the rows.
    data::MemTable& t = *RxMemoryDocRelacionados;
    for (int i = 0; i < t.FetchedCount(); ++i)
        if (const data::Record* r = t.RecordAt(i))
            t.WithRecord(*r, [&] {
                const AvisoReferencia aviso = AvisoDe(t.FieldByName(u"NotaNaoEncontrada").AsInteger(),
                                                      t.FieldByName(u"tipo_doc").AsString(),
                                                      t.FieldByName(u"situacao").AsString());
                if (aviso.nota == AvisoReferencia::Nota::Entrada) {
                    pnlDocRefNaoEncontrado->SetCaption(aviso.texto);
                    pnlDocRefNaoEncontrado->SetVisible(true);
                } else if (aviso.nota == AvisoReferencia::Nota::Saida) {
                    pnlDocRefNaoEncontradoSaida->SetVisible(true);
                }
            });
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::FormClose(ui::CloseAction& action)
{
    TF_DetailGrid5::FormClose(action);
    // Closing without importing discards the dates, the category and the
    // mapping the clerk gave: asked as the invoice's own form asks. Nobody
    // answers in the unattended multi CT-e import.
    if (!importacaoConcluida_ && !vImportacaoMultiCTe && !descartaAoFechar_ && estadoCarregado_ &&
        EstadoDoTrabalho() != *estadoCarregado_) {
        switch (ui::MessageDlg(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mtConfirmation,
                               ui::mbYesNoCancel)) {
        case ui::mrYes:
            // A refused or failed import raises and keeps the form open.
            B_GravaClick();
            break;
        case ui::mrNo:
            break;
        default:
            action = ui::CloseAction::None;
            return;
        }
    }
    // Whatever was loaded goes with the form.
    for (data::MemTable* tabela : {RxMDistribuicaoCusto, RxMDistribuicaoCustoAux, RxMemoryBO, RxMemoryData,
                                   RxMemoryDataAux, RxMemoryDocRelacionados, RxMemoryOrdemCompra, RxMemoryOcAnimais,
                                   RxMTitulos})
        if (tabela->Active())
            tabela->EmptyTable();
    Q_Titulo_Adiantamento->Close();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::CarregaDadosNotaFiscal()
{
    Q_FormatoST->EmptyTable();
    const std::vector<std::pair<QVariant, QString>> formatos{{QVariant(), QString()},
                                                             {1, QStringLiteral("ICMS Retido por ST")},
                                                             {2, QStringLiteral("ICMS/ST Apurado no Momento da Entrada "
                                                                                "no Estabelecimento")}};
    int ordem = 0;
    for (const auto& [codigo, descricao] : formatos) {
        Q_FormatoST->Append();
        Q_FormatoST->FieldByName(u"CODIGO").SetValue(codigo);
        Q_FormatoST->FieldByName(u"DESCRICAO").SetAsString(descricao);
        Q_FormatoST->FieldByName(u"ORDEM").SetAsInteger(ordem++);
        Q_FormatoST->Post();
    }
    contadorTitulos_ = 1;
    edt_CategoriaEntrada->SetText({});
    edt_DataEmi->SetEnabled(true);
    edt_DataEmi->Clear();

    const bool cte = nEspecie != u"NFE";
    vTipoDocumentoXML = cte ? QStringLiteral("CTe") : QStringLiteral("NFe");
    pTituloPagar->SetVisible(cte);
    for (data::MemTable* tabela : {RxMemoryData, RxMDistribuicaoCusto, RxMemoryOrdemCompra, RxMemoryBO,
                                   RxMemoryOcAnimais, RxMTitulos, RxMemoryDocRelacionados})
        tabela->EmptyTable();
    btnPreview->SetVisible(!cte);
    grpDocReferenciados->SetVisible(cte);

    LeFornecedor();

    const QDate emissao = DataTexto(lido_.DataEmissao);
    if (lido_.DataEmissao != "//" && emissao.isValid()) {
        edt_DataEmi->SetDate(emissao);
        edt_DataEmi->SetEnabled(false);
    }
    const auto empresa = LinhasDe(QStringLiteral("SELECT UF FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"),
                                {{"CODIGO_EMPRESA", CodigoEmpresa}});
    UfDestinatario = empresa.empty() ? QString() : empresa.front()[0].toString();
    L_Documento->SetCaption(Q(lido_.NumeroNota));
    nValotTotalNF = TotalDoDocumento(lido_.ValorTotal);
    // The document writes its total with a decimal point; the clerk reads it as an amount.
    L_Valor->SetCaption(FormatFloat(u"#,##0.00", nValotTotalNF, TFormatSettings::Brazilian()));
    if (OfereceAdiantamentosNaCarga())
        OfereceAdiantamentos();

    const Decimal adiantamentos = Decimal::FromDouble(totalAdiantamentos());
    if (nValotTotalNF == 0 || adiantamentos < Decimal::FromDouble(nValotTotalNF)) {
        if (!cte) {
            for (const LinhaTitulo& linha : Compensa(TitulosDoDocumento(lido_), adiantamentos))
                InsereTitulo(linha.numeroDuplicata, linha.vencimento, linha.valor ? QVariant(linha.valor->ToDouble()) : QVariant(),
                             linha.aprovado, contadorTitulos_++);
        } else {
            geraTitulosAutomaticos();
        }
    }
    if (cte)
        CarregaReferencias();
    Confere = true;
    bool categoria = false;
    const int codigoCategoria = edt_CategoriaEntrada->Text().toInt(&categoria);
    lbPreenchimento->SetVisible(edt_Data->IsEmpty() || !categoria || codigoCategoria == 0);
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::LeFornecedor()
{
    const bool porCodigo = codigo_fornecedor != 0;
    const auto linhas = porCodigo ? LinhasDe(SelectFornecedor(true), {{"CODIGO_FORNECEDOR", codigo_fornecedor}})
                                  : LinhasDe(SelectFornecedor(false), {{"CNPJ", CNPJEmitente}});
    if (linhas.empty())
        ui::Stop(*prompts_,
                 QStringLiteral("Entidade não cadastrada: emitente ") +
                     entry_invoice::EmitenteDoDocumento(CNPJEmitente, Q(lido_.NomeEmitente)) + u'.',
                 ui::mtInformation, kCaptionImportacao);
    const std::vector<QVariant>& linha = linhas.front();
    IdEntidade = linha[0].toDouble();
    NomeRemetente = linha[1].toString();
    UF = linha[2].toString();
    codFornec = linha[4].isNull() ? 0 : linha[4].toDouble();
    codigo_fornecedor = codFornec;
    codFornecNf = codFornec;
    NaturezaEstabelecimento = linha[5].toInt();
    IdCidadeEntidade = linha[6].toDouble();
    EnquadramentoCliente = linha[7].toInt();
    EnquadramentoFornecedor = linha[8].toInt();
    NaturezaEstabelecimentoDescricao = DescricaoNatureza(NaturezaEstabelecimento);
    EnquadramentoClienteDescricao = DescricaoEnquadramento(EnquadramentoCliente, EnquadramentoClienteDescricao);
    EnquadramentoFornecedorDescricao = DescricaoEnquadramento(EnquadramentoFornecedor, EnquadramentoFornecedorDescricao);
    L_Remetente->SetCaption(NomeRemetente);
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::InsereTitulo(const QString& numero, const QDate& vencimento,
                                                             const QVariant& valor, int aprovado, int sequencial)
{
    RxMTitulos->Append();
    RxMTitulos->FieldByName(u"Fornecedor").SetAsFloat(codFornec);
    RxMTitulos->FieldByName(u"RazaoSocial").SetAsString(NomeRemetente);
    RxMTitulos->FieldByName(u"NumeroDuplicata").SetAsString(numero);
    RxMTitulos->FieldByName(u"Valor").SetValue(valor);
    RxMTitulos->FieldByName(u"Sequencial").SetAsInteger(sequencial);
    RxMTitulos->FieldByName(u"DataVencimento").SetValue(vencimento.isValid() ? QVariant(vencimento) : QVariant());
    RxMTitulos->FieldByName(u"Aprovado").SetAsInteger(aprovado);
    RxMTitulos->Post();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::OfereceAdiantamentos()
{
    Q_Titulo_Adiantamento->Close();
    Q_Titulo_Adiantamento->ParamByName(u"CGC_FORNECEDOR").SetAsString(CNPJEmitente);
    Q_Titulo_Adiantamento->ParamByName(u"CODIGO_EMPRESA").SetAsFloat(CodigoEmpresa);
    Q_Titulo_Adiantamento->Open();
    Q_Titulo_Adiantamento->FetchAll();
    const int encontrados = Q_Titulo_Adiantamento->RecordCount();
    if (encontrados == 0)
        return;
    if (encontrados > 1) {
        if (prompts_->Ask({.text = QStringLiteral("Foram localizados adiantamentos lançados para esse fornecedor. "
                                                  "Deseja selecionar os títulos para adicionar na Nota Entrada?"),
                           .icon = ui::mtConfirmation,
                           .buttons = ui::mbYesNo,
                           .unattended = ui::mrNo}) != ui::mrYes)
            return;
        prompts_->ShowModal(
            QStringLiteral("Titulo Adiantamento"),
            [this] {
                ui::FormPtr<TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3> seletor(
                    ui::Form::Create<TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3>(this, *Q_Titulo_Adiantamento,
                                                                                     *RxMTitulos, *prompts_));
                seletor->rVALOR_TOTAL = nValotTotalNF;
                return seletor->ShowModal();
            },
            ui::mrCancel);
        return;
    }
    if (prompts_->Ask({.text = QStringLiteral("Foi localizado um título de adiantamento lançado para esse fornecedor. "
                                              "Deseja adicionar esse título na Nota Entrada?"),
                       .icon = ui::mtConfirmation,
                       .buttons = ui::mbYesNo,
                       .unattended = ui::mrNo}) != ui::mrYes)
        return;
    data::Query& q = *Q_Titulo_Adiantamento;
    q.First();
    const double aberto = q.FieldByName(u"VALOR_ABERTO").AsFloat();
    const QVariant titulo = q.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsVariant();
    InsereAdiantamento(*RxMTitulos,
                       {codFornec, NomeRemetente, q.FieldByName(u"NUMERO_TITULO").AsVariant(),
                        aberto > nValotTotalNF ? nValotTotalNF : aberto, titulo,
                        q.FieldByName(u"DATA_VENCIMENTO").AsVariant(),
                        q.FindField(u"SITUACAO_APROVACAO") ? q.FieldByName(u"SITUACAO_APROVACAO").AsVariant() : QVariant(0),
                        titulo});
}

double TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::totalAdiantamentos() const
{
    Decimal total = 0;
    for (const LinhaAdiantamento& linha : Adiantamentos())
        total += Decimal::FromDouble(linha.valor.toDouble());
    return total.ToDouble();
}

std::vector<LinhaAdiantamento> TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::Adiantamentos() const
{
    std::vector<LinhaAdiantamento> linhas;
    data::MemTable& t = *RxMTitulos;
    for (int i = 0; i < t.FetchedCount(); ++i)
        if (const data::Record* r = t.RecordAt(i))
            t.WithRecord(*r, [&] {
                if (t.FieldByName(u"Adiantamento").AsInteger() != 1)
                    return;
                linhas.push_back({t.FieldByName(u"Fornecedor").AsVariant(), t.FieldByName(u"RazaoSocial").AsVariant(),
                                  t.FieldByName(u"NumeroDuplicata").AsVariant(), t.FieldByName(u"Valor").AsVariant(),
                                  t.FieldByName(u"Sequencial").AsVariant(), t.FieldByName(u"DataVencimento").AsVariant(),
                                  t.FieldByName(u"Aprovado").AsVariant(), t.FieldByName(u"SequencialTitulo").AsVariant()});
            });
    return linhas;
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::geraTitulosAutomaticos()
{
    if (lido_.tipo != TipoDocumento::CTe)
        return;
    bool numero = false;
    const int categoria = SeqCategoriaEntrada.isValid() && !SeqCategoriaEntrada.isNull()
                              ? SeqCategoriaEntrada.toInt(&numero)
                              : edt_CategoriaEntrada->Text().toInt(&numero);
    const auto plano = LinhasDe(kSelectPlanoTransportadora,
                              {{"CODIGO_FORNECEDOR", codFornec}, {"SEQUENCIAL_CATEGORIA_ENTRADA", numero ? categoria : 0}});
    sbInserirTitulo->SetEnabled(true);
    sbExcluirTitulo->SetEnabled(true);
    cxGrid2DBTableView1->SetReadOnly(false);
    // The advances the user chose stay, and the rebuilt rows are netted of them.
    const std::vector<LinhaAdiantamento> adiantamentos = Adiantamentos();
    const Decimal totalAdiantado = Decimal::FromDouble(totalAdiantamentos());
    RxMTitulos->EmptyTable();
    for (const LinhaAdiantamento& linha : adiantamentos)
        InsereAdiantamento(*RxMTitulos, linha);
    int contador = 0;
    const auto insere = [&](const LinhaTitulo& linha) {
        InsereTitulo(linha.numeroDuplicata, linha.vencimento, linha.valor ? QVariant(linha.valor->ToDouble()) : QVariant(),
                     linha.aprovado, contador++);
    };
    if (plano.empty() || plano.front()[0].toInt() != 1) {
        for (const LinhaTitulo& linha : Compensa(TitulosDoDocumento(lido_), totalAdiantado))
            insere(linha);
        return;
    }
    sbInserirTitulo->SetEnabled(false);
    sbExcluirTitulo->SetEnabled(false);
    cxGrid2DBTableView1->SetReadOnly(true);
    std::vector<ParcelaPlano> parcelas;
    for (const auto& linha : plano)
        parcelas.push_back({linha[1].isNull() ? 1 : linha[1].toInt(),
                            linha[2].isNull() ? Decimal(100) : Decimal::FromDouble(linha[2].toDouble()),
                            linha[3].toInt(), linha[6].isNull() ? 1 : linha[6].toInt(), linha[5].toString()});
    const std::optional<Decimal> total = ValorDocumento(lido_.ValorTotal);
    for (const LinhaTitulo& linha : ParcelasDoPlano(parcelas, total.value_or(Decimal(0)), totalAdiantado,
                                                    DataTexto(lido_.DataEmissao), Q(lido_.NumeroNota),
                                                    RegraPlano::Sempre))
        insere(linha);
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::sbInserirTituloClick()
{
    if (vTipoDocumentoXML != u"CTe")
        return;
    InsereTitulo(QStringLiteral("0"), DataTexto(lido_.DataEmissao), 0.0, 0, 0);
    cxGrid2DBTableView1->SetFocus();
    // The clerk starts a title by its supplier.
    if (ui::GridColumn* fornecedor = cxGrid2DBTableView1->Column(QStringLiteral("Fornecedor")))
        cxGrid2DBTableView1->SetSelectedColumn(*fornecedor);
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::sbExcluirTituloClick()
{
    if (vTipoDocumentoXML != u"CTe" || RxMTitulos->IsEmpty())
        return;
    RxMTitulos->Delete();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::CarregaReferencias()
{
    RxMemoryDocRelacionados->EmptyTable();
    for (const ReferenciaDocumento& referencia : lido_.referencias) {
        if (referencia.notaPapel) {
            // A paper note of the earlier CT-e layouts has no key to look up:
            // it is shown as the document describes it.
            data::MemTable& t = *RxMemoryDocRelacionados;
            t.Append();
            t.FieldByName(u"DataEmissao").SetAsString(Q(referencia.dEmi));
            t.FieldByName(u"serie").SetAsString(Q(referencia.serie));
            if (!referencia.nDoc.empty())
                t.FieldByName(u"Nota").SetAsFloat(Q(referencia.nDoc).toDouble());
            t.FieldByName(u"Mod").SetAsString(Q(referencia.mod));
            t.FieldByName(u"Valor").SetAsString(Q(referencia.vNF));
            t.FieldByName(u"especie").SetAsString(Q(referencia.especie));
            t.FieldByName(u"NotaNaoEncontrada").SetAsInteger(0);
            t.Post();
            continue;
        }
        const QString chave = Q(referencia.chave);
        const auto nota =
            LinhasDe(kSelectNotaReferenciada, {{"CHAVE_ACESSO", chave}, {"CODIGO_EMPRESA", CodigoEmpresa}});
        data::MemTable& t = *RxMemoryDocRelacionados;
        t.Append();
        t.FieldByName(u"chaveacesso").SetAsString(chave);
        if (!nota.empty()) {
            const std::vector<QVariant>& n = nota.front();
            t.FieldByName(u"DataEmissao").SetAsString(n[0].toString());
            t.FieldByName(u"serie").SetValue(n[1]);
            t.FieldByName(u"Nota").SetValue(n[2]);
            t.FieldByName(u"Mod").SetValue(n[3]);
            t.FieldByName(u"Valor").SetAsString(n[4].toString());
            t.FieldByName(u"especie").SetValue(n[5]);
            t.FieldByName(u"sequencial_nota").SetValue(n[6]);
            t.FieldByName(u"NotaNaoEncontrada").SetAsInteger(0);
            t.FieldByName(u"tipo_doc").SetValue(n[7]);
            t.FieldByName(u"situacao").SetValue(n[8]);
        } else {
            t.FieldByName(u"serie").SetAsString(chave.mid(22, 3));
            t.FieldByName(u"Nota").SetAsFloat(chave.mid(25, 9).toDouble());
            t.FieldByName(u"Mod").SetAsString(chave.mid(20, 2));
            t.FieldByName(u"especie").SetAsString(Q(referencia.especie));
            t.FieldByName(u"sequencial_nota").SetAsFloat(0);
            t.FieldByName(u"NotaNaoEncontrada").SetAsInteger(1);
            t.FieldByName(u"tipo_doc").SetAsString(QStringLiteral("Não Encon."));
        }
        t.Post();
    }
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::carregaIBSCBSItem(int item)
{
    // The category's return flag and the reform's dates are read at the
    // first item of a load, and the classifications of all its items in one
    // query, not once per item.
    if (item == 0 || categoriaIbsCbsCarga_ != SeqCategoriaEntrada) {
        categoriaIbsCbsCarga_ = SeqCategoriaEntrada;
        const QVariant devolucao =
            core::BuscaCampo(QStringLiteral("VORNA_MAT.CATEGORIA_NOTA_ENTRADA"), QStringLiteral("DEVOLUCAO"),
                             QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA"), {}, SeqCategoriaEntrada);
        tributacaoIbsCbsCarga_ =
            TributacaoIbsCbs(edt_DataEmi->Date(), core::LeConfiguracao(QStringLiteral("INICIO_REFORMA_TRIBUTARIA")),
                             devolucao.toInt(), core::LeConfiguracao(QStringLiteral("INICIO_VIGOR_REF_TRIBUTARIA")));
        if (tributacaoIbsCbsCarga_ && lido_.tipo == TipoDocumento::NFe) {
            QStringList classificacoes;
            for (std::size_t linha = 0; linha < lido_.ibsCbsItens.linhas.size(); ++linha)
                classificacoes << QString::fromStdString(lido_.ibsCbsItens.Valor(linha, "cClassTrib"));
            Fonte().PreparaClassificacoes(classificacoes);
        }
    }
    vTributacaoIBSCBS = tributacaoIbsCbsCarga_;
    if (vTributacaoIBSCBS) {
        if (lido_.tipo == TipoDocumento::NFe && !MemIBSCBS->Active())
            PreencheIbsCbsItens(*MemIBSCBS, lido_.ibsCbsItens);
        if (lido_.tipo == TipoDocumento::CTe)
            AcrescentaIbsCbs(*MemIBSCBS_Cte, lido_.ibsCbsCTe);
    }
    CarregaIbsCbsItem(*RxMemoryData, lido_.tipo, vTributacaoIBSCBS, *MemIBSCBS, item, *MemIBSCBS_Cte,
                      [this](const QString& classificacao) { return Fonte().IdClassificacaoTributaria(classificacao); });
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::carregaIBSCBSTotal() { AcrescentaIbsCbs(*memIBSTotal, lido_.ibsCbsTotal); }

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::gravaXMLNotaEntrada(double sequencialNotaEntrada)
{
    if (documento_)
        GravaXMLNotaEntrada(BancoImportacao(), sequencialNotaEntrada, *documento_);
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::B_NovoClick()
{
    Q_Divergencia->Close();
    Q_Divergencia->ParamByName(u"CODIGO_EMPRESA").SetAsFloat(CodigoEmpresa);
    Q_Divergencia->ParamByName(u"DATA_IMPORTACAO").SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    Q_Divergencia->Open();
    report::DataSetRows linhas(*Q_Divergencia);
    RelatorioDivergencias ppRDivergencia(&linhas);
    ppRDivergencia.Logotipo = [] { return core::LogotipoEmpresa().value_or(QImage()); };
    ppRDivergencia.Usuario = [] { return core::UsuarioAtual(); };
    // The preview goes with the report, also when it fails.
    ui::FormPtr<report::TF_Preview> previa(ui::Form::Create<report::TF_Preview>(this));
    previa->Execute(ppRDivergencia);
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::btn_ExportaExcelNotaEntradaClick()
{
    if (RxMemoryData->Active() && !RxMemoryData->IsEmpty())
        core::ExportaGridExcel(*cxGrid1DBBandedTableView1);
}

const QString& SelectNotaReferenciada() { return kSelectNotaReferenciada; }

} // namespace ne::xml_import
