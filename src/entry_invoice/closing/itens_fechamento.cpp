/*
 * Checks and completes one invoice item just before it is written, and answers the same questions
 * about cost split, warehouse and import data to callers that ask them separately.
 * VerificaItemAntesDeGravar wraps the row in a VerificacaoItem, which loads the flags of the
 * invoice's category once and then runs its checks in a fixed order. The checks also write to the
 * row, so later ones read what earlier ones settled. A refusal ends the whole run by abort or
 * exception; values already set in the row are not put back here.
 */
#include "entry_invoice/closing/itens_fechamento.h"

#include "entry_invoice/record/consulta.h"
#include "entry_invoice/tax_rules/codigos_imposto.h"

#include "core/u_vorna_db.h"
#include "core/u_vorna_fiscal.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"
#include "platform/util/decimal.h"
#include "platform/util/format.h"

#include <iterator>
#include <stdexcept>

namespace ne::entry_invoice {

// Recusa puts this in front of the refusal's own text when it raises during a multi CT-e import,
// so the exception reads as this sentence, a space, then the reason.
const char* const kMultiCteInconsistente = "Multi CTe importado com inconsistências.";

namespace {

// A refusal of the item: its message ends the post.
ui::Prompt Refusal(const char* texto, ui::MsgDlgType icone)
{
    // The texts hold accented letters in UTF-8, hence fromUtf8. The stops mark sets these apart
    // from kRateioNaoConfere, which lets the post go on and carries an unattended answer instead.
    return {.text = QString::fromUtf8(texto), .icon = icone, .stops = true};
}

const ui::Prompt kUfDesembaracoEx = Refusal("UF do desembaraço deve ser diferente de EX!", ui::mtWarning);
const ui::Prompt kCustoNegativo =
    Refusal("O Custo Médio Unitário não pode ficar negativo!  Por favor, verifique se o o valor de desconto do item "
            "não está maior que o Total de Produtos/Serviços!",
            ui::mtWarning);
const ui::Prompt kQuantidadeZero =
    Refusal("Quantidade de estoque deve ser maior que ZERO!\rVerifique a quantidade de compra ou o fator de "
            "conversão(Cadastro do Material) da unidade de medida informada!",
            ui::mtError);
// %1: "maior 100%" or "Menor que 0(zero)%".
const ui::Prompt kDiferido =
    Refusal("Atenção! O Porcentagem de ICMS Diferido não pode ser %1. Por favor verifique!", ui::mtError);
// These three belong to a CST that charges the substitution on this invoice. IcmsSt pairs each
// with its column and asks for them in the order base, rate, amount.
const ui::Prompt kBaseIcmsSt = Refusal("Informe Base Calculo ICMS ST ", ui::mtError);
const ui::Prompt kAliquotaIcmsSt = Refusal("Informe Aliquota ICMS ST ", ui::mtError);
const ui::Prompt kValorIcmsSt = Refusal("Informe Valor ICMS ST ", ui::mtError);
// This and the next two cover the opposite case, a CST without substitution, where the tax may
// have been retained earlier. IcmsSt picks among them by FORMATO_ICMS_ST_RETIDO.
const ui::Prompt kStSemFormato =
    Refusal("Quando ICMS ST Sem Aproveitamento de Crédito e for informado o valor de ICMS ST, é Obrigatório Informar "
            "o Formato!",
            ui::mtError);
const ui::Prompt kStApuradoSemBase =
    Refusal("Quando ICMS ST Sem Aproveitamento de Crédito e Formato ICMS/ST Apurado no Momento da Entrada no "
            "Estabecimento, é Obrigatório Informar Base de Calculo, Aliquota e Valor!",
            ui::mtError);
const ui::Prompt kStFormatoSemValor =
    Refusal("Quando ICMS ST Sem Aproveitamento de Crédito e for informado o Formato, é Obrigatório Informar o valor "
            "de ICMS ST!",
            ui::mtError);
const ui::Prompt kForaDoBoletim =
    Refusal("O Material deverá pertencer ao Boletim de Ocorrência selecionado! ", ui::mtError);
const ui::Prompt kCiapSemOriginal = Refusal("Por Favor Informe o Valor Original do CIAP!", ui::mtError);
const ui::Prompt kCiapOriginalMenor =
    Refusal("O Valor Original do CIAP tem que ser maior que o Valor Base do Ciap, pois a Quantidade de Parcelas é "
            "menor que 48. Por Favor Verifique!",
            ui::mtError);
const ui::Prompt kObservacaoLivros =
    Refusal("Após marcar a opção \"Imprime na OBS. dos Livros\" é obrigatório preencher os campos referente ao ICMS "
            "da nota do fornecedor!",
            ui::mtError);
// Caixas picks this text when the category asks for a return bulletin, because a weight-break
// reason there would have spared the boxes; otherwise kCaixasZero is shown.
const ui::Prompt kCaixasBoletim =
    Refusal("Não é permitido informar \"Quantidade Caixas / Peças\" igual a zero se o Motivo da Devolução informado "
            "neste Item do B.O. não estiver configurado como Quebra de Peso! ",
            ui::mtError);
const ui::Prompt kCaixasZero =
    Refusal("A quantidade de \"Quantidade Caixas / Peças\" deve ser maior que zero!", ui::mtError);
const ui::Prompt kSemIntermediador =
    Refusal("Campo Intermediador não informado.(Aba Importação / Intermediador) \rPor favor, verifique!",
            ui::mtWarning);
const ui::Prompt kSemNotaRemessa =
    Refusal("Operação não permitida! A Categoria Nota Entrada está configurada para Realizar apontamento de Retorno "
            "por Nota de Remessa, portanto, torna-se obrigatório o preenchimento da Nota Remessa!",
            ui::mtError);
const ui::Prompt kCstIcmsInvalido = Refusal("Código Situação Tributária ICMS inválido!", ui::mtError);
const ui::Prompt kReducaoSemAliquota =
    Refusal("Atenção! Para CST de ICMS que utilize Redução da Base de Cálculo, é necessário informar a Aliquota de "
            "Redução.",
            ui::mtError);
const ui::Prompt kDifalSemAliquotaInterna =
    Refusal("Atenção! Para Forma de Base Calculo Dupla é necessário Informar a Aliquota Interna referente ao "
            "Diferencial de Alíquota.",
            ui::mtError);
// The cost split of an item that does not add up: a warning, the post goes on.
// %1: the split, %2: the item's amount.
const ui::Prompt kRateioNaoConfere{.text = QStringLiteral("O total do rateio custo ( %1 ) não confere com o \r\nvalor "
                                                          "da nota ( %2 ) !"),
                                   .icon = ui::mtWarning,
                                   .unattended = ui::mrOk};
// %1: the orders' quantity, %2: the item's.
const ui::Prompt kQuantidadeOs =
    Refusal("A quantidade ( %1 ) da ordem de serviço na distribuição não confere com a \r\nquantidade do item ( %2 ) "
            "! Por Favor verifique!",
            ui::mtError);

// The flags of the invoice's category that the item checks read (null as 0,
// a purchase order required when the category leaves it open).
struct CategoriaDoItem {
    // These defaults also stand when the category is null or not found. obrigaOrdemCompra is then
    // 1, which is enough for Quantidade to demand a quantity above zero.
    int estoque = 0, obrigaOrdemCompra = 1, contratoDespesa = 0, notaComplemento = 0;
    int transferenciaIcms = 0, regimeEspecial = 0, solicitaBoletim = 0, quantidadeCaixa = 0;
    int apontamentoRetornoRemessa = 0, controlePatrimonial = 0, importacao = 0, objetoCustoItem = 0;
    int ressarcimentoSt = 0;
    QString operacaoPatrimonial;

    static CategoriaDoItem Le(const QVariant& categoria)
    {
        // The column order is a contract with the flags array below: thirteen numeric flags, then
        // the operation letter. A new flag goes before the SUBSTR column and at the same position
        // in the array, or every later flag takes its neighbour's value.
        const std::vector<QVariant> c = PrimeiraLinha(
            QStringLiteral("SELECT NVL(ESTOQUE, 0), NVL(OBRIGATORIO_ORDEM_COMPRA, 1), NVL(CONTRATO_DESPESA, 0), "
                           "NVL(NOTA_COMPLEMENTO, 0), NVL(NOTA_TRANSFERENCIA_ICMS, 0), NVL(POSSUI_REGIME_ESPECIAL, 0), "
                           "NVL(SOLICITAR_BOLETIM_OCORRENCIA, 0), NVL(UTILIZA_QUANTIDADE_CAIXA, 0), "
                           "NVL(REALIZAR_APONTAMENTO_RET_REM, 0), NVL(CONTROLE_PATRIMONIAL, 0), NVL(IMPORTACAO, 0), "
                           "NVL(OBJETO_CUSTO_ITEM_NOTA_ENTRADA, 0), NVL(RESSARCIMENTO_ST, 0), "
                           "SUBSTR(OPERACAO_CONTROLE_PATRIMONIAL, 1, 1) "
                           "FROM VORNA_MAT.CATEGORIA_NOTA_ENTRADA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA"),
            {{"CATEGORIA", categoria}});
        CategoriaDoItem r;
        if (c.empty())
            return r;
        int* const flags[] = {&r.estoque, &r.obrigaOrdemCompra, &r.contratoDespesa, &r.notaComplemento,
                              &r.transferenciaIcms, &r.regimeEspecial, &r.solicitaBoletim, &r.quantidadeCaixa,
                              &r.apontamentoRetornoRemessa, &r.controlePatrimonial, &r.importacao,
                              &r.objetoCustoItem, &r.ressarcimentoSt};
        for (size_t i = 0; i < std::size(flags); ++i)
            *flags[i] = c[i].toInt();
        // The letter is read at the index just after the flags, c[13] with thirteen of them, so it
        // follows the array when that grows. Ciap compares it with A, R and T.
        r.operacaoPatrimonial = c[std::size(flags)].toString();
        return r;
    }
};

class VerificacaoItem {
public:
    // The row, the invoice data and the prompts are kept by reference and must outlive the object.
    // The category is queried here, once for each item checked, and stays constant through the
    // run.
    VerificacaoItem(data::DataSet& item, const DadosItensFechamento& dados, ui::PromptService& prompts)
        : item_(item), dados_(dados), prompts_(prompts), categoria_(CategoriaDoItem::Le(dados.categoria))
    {
    }

    void Executa();

private:
    // This hands back a reference, so it suits columns the row must have. Columns that some
    // datasets lack, such as DESC_AGREGADO, are reached through FindField and tested for null.
    data::Field& Campo(QStringView nome) const { return item_.FieldByName(nome); }
    double Valor(QStringView nome) const { return Campo(nome).AsFloat(); }
    // Text made only of spaces counts as empty, so a padded column does not pass as filled in.
    bool Vazio(QStringView nome) const { return Campo(nome).IsNull() || Campo(nome).AsString().trimmed().isEmpty(); }
    // Zero or null: a value the user has not given.
    bool SemValor(QStringView nome) const { return Campo(nome).IsNull() || Valor(nome) == 0; }

    // A refusal: its message, the focus on the column's edit, the silent
    // abort; a raising one ends the multi CT-e import's post instead.
    [[noreturn]] void Recusa(const ui::Prompt& aviso, const QString& coluna = {}, bool levanta = false) const
    {
        // Nobody reads a box in the multi CT-e import: its row keeps the reason.
        if (levanta && dados_.importacaoMultiCte)
            throw std::runtime_error((QString::fromUtf8(kMultiCteInconsistente) + u' ' + aviso.text).toStdString());
        // The message comes first, then the focus, then the abort, so the user lands on the column
        // just named. A caller without a form leaves foca empty, and some refusals name no column;
        // both cases skip the focus.
        prompts_.Ask(aviso);
        if (!coluna.isEmpty() && dados_.foca)
            dados_.foca(coluna);
        ne::Abort();
    }
    // Adapts checks that answer true or false to this class, where a failure must end the run. The
    // first false aborts, so the checks after it are not reached. Unlike Recusa, it shows no
    // message and does not raise for the multi CT-e import.
    static void Para(bool aceito)
    {
        if (!aceito)
            ne::Abort();
    }

    void Quantidade();
    void CodigosFiscais();
    void RateioDeCusto();
    void ConversaoEIcmsSt();
    void IcmsSt();
    void BoletimDeDevolucao();
    void Ciap();
    void ObservacaoDosLivros();
    void Caixas();
    // A return bulletin of the invoice holds an item of an order shipped in mode L.
    bool DevolucaoEmbarcadaPorLeitura() const;
    void Agregado();
    void Almoxarifado();
    void Intermediador();
    void NotaRemessa();
    void OperacaoStDief();
    void CstIcms();
    void Difal();

    data::DataSet& item_;
    const DadosItensFechamento& dados_;
    ui::PromptService& prompts_;
    const CategoriaDoItem categoria_;
    // The return reason of the item's bulletin line breaks weight (1).
    int quebraPeso_ = 0;
};

// The order matters. RateioDeCusto must see VALOR_ICMS_ST as typed, before IcmsSt may set it to
// zero. BoletimDeDevolucao sets quebraPeso_ for Caixas. OperacaoStDief adds up the ST amounts that
// IcmsSt has settled. Moving a step changes what the later ones read.
void VerificacaoItem::Executa()
{
    if (Vazio(u"UTILIZACAO"))
        Campo(u"UTILIZACAO").SetValue(QStringLiteral("C"));
    // Ticking the row's check box posts nothing of the item itself.
    data::Field& selecionado = Campo(u"SELECIONADO");
    // A changed SELECIONADO on a row being edited skips every check below. A row being inserted is
    // not in dsEdit, so it is checked in full even when it is already ticked.
    if (!selecionado.IsNull() && selecionado.Value() != selecionado.OldValue() && item_.State() == data::dsEdit)
        return;
    // Without a material there is nothing to convert, stock or look up, so the row passes
    // unchecked, with only UTILIZACAO filled in.
    if (Campo(u"CODIGO_MATERIAL").IsNull())
        return;
    Quantidade();
    CodigosFiscais();
    if (Campo(u"UF_DESEMBARACO").AsString().trimmed() == u"EX")
        Recusa(kUfDesembaracoEx, QStringLiteral("UF_DESEMBARACO"), true);
    RateioDeCusto();
    Agregado();
    // Only a category flagged as import asks for the customs data. The first gap found is the one
    // told, and its column takes the focus.
    if (categoria_.importacao == 1)
        if (const std::optional<FaltaImportacao> falta = FaltaDadoImportacao(item_))
            Recusa({.text = falta->mensagem, .icon = ui::mtWarning, .stops = true}, falta->coluna);
    if (Valor(u"VALOR_UNITARIO") < 0)
        Recusa(kCustoNegativo, {}, true);
    ConversaoEIcmsSt();
    BoletimDeDevolucao();
    Ciap();
    ObservacaoDosLivros();
    Caixas();
    Almoxarifado();
    Intermediador();
    NotaRemessa();
    OperacaoStDief();
    CstIcms();
    Difal();
}

void VerificacaoItem::Quantidade()
{
    // Any one of the three flags makes the quantity compulsory, but a complementary invoice or an
    // ICMS transfer lifts the demand, since neither has to move goods. With estoque 1 and both
    // exemptions 0, a QUANTIDADE_UND of 0 is refused; with notaComplemento 1 the same 0 passes.
    const bool exigeQuantidade =
        categoria_.estoque != 0 || categoria_.obrigaOrdemCompra != 0 || categoria_.contratoDespesa != 0;
    if (Valor(u"QUANTIDADE_UND") <= 0 && exigeQuantidade && categoria_.notaComplemento == 0 &&
        categoria_.transferenciaIcms == 0)
        Recusa(kQuantidadeZero, QStringLiteral("QUANTIDADE_CONVERSAO"), true);
}

void VerificacaoItem::CodigosFiscais()
{
    // The Brazilian fiscal codes belong to a Brazilian company's invoice.
    if (dados_.codigoPais != 55)
        return;
    const double cfop = Valor(u"CODIGO_NATUREZA_OPERACAO");
    // The CFOP check is left out for a multi CT-e import; the remaining fiscal checks below still
    // run for it.
    if (!dados_.importacaoMultiCte)
        Para(ValidaCfopEntrada(cfop));
    // Works on a copy of kDiferido, so the shared constant keeps its %1 for the next refusal. The
    // accepted range is 0 to 100, both ends included.
    const auto diferido = [](const char* limite) {
        ui::Prompt aviso = kDiferido;
        aviso.text = aviso.text.arg(QString::fromUtf8(limite));
        return aviso;
    };
    if (Valor(u"ICMS_DIFERIDO") > 100)
        Recusa(diferido("maior 100%"), {}, true);
    if (Valor(u"ICMS_DIFERIDO") < 0)
        Recusa(diferido("Menor que 0(zero)%"), {}, true);
    Para(ValidaBaseCreditoCfop(item_.FindField(u"DESCRICAO_BASE_CREDITO"), cfop, Valor(u"CODIGO_BASE_CREDITO")));
    Para(ValidaTipoCreditoCfop(item_.FindField(u"DESCRICAO_TIPO_CREDITO"), cfop, Valor(u"CODIGO_TIPO_CREDITO")));
    CampoDeValor icms(Campo(u"ICMS")), valorIcms(Campo(u"VALOR_ICMS_NFE"));
    Para(ValidaCstIcms(Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString(), true, icms, categoria_.transferenciaIcms,
                       valorIcms, nullptr, dados_.categoria.toString(),
                       categoria_.regimeEspecial));
    CampoDeValor ipi(Campo(u"IPI")), valorIpi(Campo(u"VALOR_IPI_NFE"));
    Para(ValidaCstIpi(Campo(u"SITUACAO_TRIBUTARIA_IPI").AsString(), true, ipi, valorIpi, nullptr));
    CampoDeValor pis(Campo(u"ALIQUOTA_PERCENTUAL_PIS")), valorPis(Campo(u"VALOR_PIS_NFE"));
    CampoDeValor cofins(Campo(u"ALIQUOTA_PERCENTUAL_COFINS")), valorCofins(Campo(u"VALOR_COFINS_NFE"));
    const QString cstPis = Campo(u"SITUACAO_TRIBUTARIA_PIS").AsString();
    // One CST serves both taxes here, the one in the PIS column; ConversaoEIcmsSt later copies it
    // over the COFINS column, so the pair leaves this run equal.
    Para(ValidaCstPisCofins(cstPis, true, pis, valorPis, cofins, valorCofins, nullptr, nullptr));
    Para(ValidaCstPisCofinsPessoaFisica(cstPis, dados_.fornecedor));
}

void VerificacaoItem::RateioDeCusto()
{
    // The split is checked when the category asks for cost objects on items or when this item is
    // applied directly. Only a false answer ends the post; a split that does not add up warns and
    // still answers true.
    if (categoria_.objetoCustoItem == 1 || Campo(u"APLICACAO_DIRETA").AsInteger() == 1)
        Para(VerificaRateioItem(item_, dados_, prompts_));
}

void VerificacaoItem::Agregado()
{
    // The asset the item is added to, by its code; an unknown code keeps what the row has.
    data::Field* descricao = item_.FindField(u"DESC_AGREGADO");
    // Taking the code away also drops the asset's ID and description, so the row does not keep
    // pointing at an asset that is no longer typed.
    if (Campo(u"CODIGO_AGREGADO").IsNull()) {
        Campo(u"ID_AGREGADO").Clear();
        if (descricao)
            descricao->Clear();
        return;
    }
    const std::vector<QVariant> bem =
        PrimeiraLinha(QStringLiteral("SELECT ID_BEM, DESCRICAO FROM VORNA_FIS.BEM WHERE CODIGO_BEM = :CODIGO"),
                      {{"CODIGO", Valor(u"CODIGO_AGREGADO")}});
    if (bem.empty())
        return;
    Campo(u"ID_AGREGADO").SetValue(bem[0]);
    if (descricao)
        descricao->SetValue(bem[1]);
}

void VerificacaoItem::ConversaoEIcmsSt()
{
    // The stock moves in the material's own unit; a unit without a
    // conversion keeps the quantity as bought.
    const double convertida =
        Escalar(QStringLiteral("SELECT VORNA_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA(:MATERIAL, "
                               ":QUANTIDADE, :UNIDADE) QTDE FROM DUAL"),
                {{"MATERIAL", Valor(u"CODIGO_MATERIAL")}, {"QUANTIDADE", Valor(u"QUANTIDADE_UND")},
                 {"UNIDADE", Campo(u"UNIDADE_ENTRADA").AsString()}})
            .toDouble();
    // A result of zero or less means no usable conversion. If 10 boxes convert to 120 units,
    // QUANTIDADE becomes 120; if the function gives 0, it takes QUANTIDADE_CONVERSAO as it stands.
    Campo(u"QUANTIDADE").SetValue(convertida > 0 ? QVariant(convertida) : Campo(u"QUANTIDADE_CONVERSAO").Value());

    // An item that generates no CIAP must not carry a base for it. Ciap, later in the run, sets
    // the original value to zero as well, so both amounts end at 0.
    if (Campo(u"GERAR_CIAP_BEM").AsInteger() == 0 && categoria_.controlePatrimonial == 1)
        Campo(u"VALOR_BASE_CIAP_BEM").SetValue(0);
    // A category of ST reimbursement skips the whole step, so its ST columns are neither demanded
    // nor reset and keep what was entered.
    if (categoria_.ressarcimentoSt == 0)
        IcmsSt();
    // PIS and COFINS share the code; their rates follow the percentages typed.
    Campo(u"SITUACAO_TRIBUTARIA_COFINS").SetValue(Campo(u"SITUACAO_TRIBUTARIA_PIS").Value());
    Campo(u"ALIQUOTA_PIS").SetValue(Campo(u"ALIQUOTA_PERCENTUAL_PIS").Value());
    Campo(u"ALIQUOTA_COFINS").SetValue(Campo(u"ALIQUOTA_PERCENTUAL_COFINS").Value());
    // With no highlighted ICMS amount, COFINS takes the base of PIS and whatever its own column
    // held is overwritten. With an amount there, the COFINS base stays as entered.
    if (Valor(u"VALOR_ICMS_DESTACADO_NFE") == 0)
        Campo(u"BASE_CALCULO_COFINS").SetValue(Campo(u"BASE_CALCULO_PIS").Value());
}

void VerificacaoItem::IcmsSt()
{
    // The CST's own record decides which of two exclusive paths applies: tax charged on this
    // invoice, or tax retained earlier. Each path resets columns of the other, so one item does
    // not keep both sets of bases and rates.
    const bool substituicao =
        core::BuscaCampo(QStringLiteral("VORNA_FIS.SITUACAO_TRIBUTARIA"), QStringLiteral("SUBSTITUICAO_TRIBUTARIA"),
                         QStringLiteral("CODIGO_SITUACAO_TRIBUTARIA"), {}, Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString())
            .toInt() == 1;
    if (substituicao) {
        const std::pair<const char16_t*, const ui::Prompt*> exigidos[] = {
            {u"BASE_CALCULO_ICMS_ST", &kBaseIcmsSt}, {u"ALIQUOTA_ICMS_ST", &kAliquotaIcmsSt},
            {u"VALOR_ICMS_ST", &kValorIcmsSt}};
        for (const auto& [coluna, aviso] : exigidos)
            if (SemValor(coluna))
                Recusa(*aviso, QString::fromUtf16(coluna));
        // With the substitution charged here, nothing was retained before.
        Campo(u"FORMATO_ICMS_ST_RETIDO").Clear();
        for (const char16_t* coluna : {u"BASE_CALCULO_ICMS_ST_RETIDO", u"ALIQUOTA_ICMS_ST_RETIDO", u"ALIQUOTA_RED_ICMS_ST_RETIDO"})
            Campo(coluna).SetValue(0);
        return;
    }
    for (const char16_t* coluna : {u"BASE_CALCULO_ICMS_ST", u"ALIQUOTA_ICMS_ST", u"ALIQUOTA_REDUCAO_ICMS_ST"})
        Campo(coluna).SetValue(0);
    const int formato = Campo(u"FORMATO_ICMS_ST_RETIDO").AsInteger();
    // Format 2 takes its figures from the retained columns, so an amount typed in VALOR_ICMS_ST is
    // dropped before the tests below. With 50 typed, format 2 goes on with 0, format 1 keeps the
    // 50, and format 0 keeps it and is refused for the missing format.
    if (formato == 2 || Campo(u"VALOR_ICMS_ST").IsNull())
        Campo(u"VALOR_ICMS_ST").SetValue(0);
    const QString formatoLista = QStringLiteral("FORMATO_ICMS_ST_RETIDO");
    if (Valor(u"VALOR_ICMS_ST") > 0 && formato != 1 && formato != 2)
        Recusa(kStSemFormato, formatoLista);
    // Format 2 needs a retained base and rate, and the next test also asks for the retained
    // amount. Format 1 needs only that amount.
    if (formato == 2 && (SemValor(u"BASE_CALCULO_ICMS_ST_RETIDO") || SemValor(u"ALIQUOTA_ICMS_ST_RETIDO")))
        Recusa(kStApuradoSemBase, formatoLista);
    if ((formato == 1 || formato == 2) && SemValor(u"VALOR_ICMS_ST_RETIDO"))
        Recusa(kStFormatoSemValor, formatoLista);
}

void VerificacaoItem::BoletimDeDevolucao()
{
    // Reset first, so that a category without bulletins leaves 0 and Caixas does not take the item
    // for a weight break.
    quebraPeso_ = 0;
    if (categoria_.solicitaBoletim != 1)
        return;
    // The material is matched through the product of the bulletin's line, and the bulletin through
    // the invoice. Several lines may fit; the ORDER BY makes the first one, whose reason counts,
    // the same on every run.
    const std::vector<QVariant> motivo =
        PrimeiraLinha(QStringLiteral("SELECT NVL(M.QUEBRA_PESO, 0) FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM I "
                                     "JOIN VORNA_VEN.BOLETIM_OCORRENCIA_DEV B "
                                     "ON B.ID_BOLETIM_OCORRENCIA_DEV = I.ID_BOLETIM_OCORRENCIA_DEV "
                                     "JOIN VORNA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
                                     "JOIN VORNA_VEN.MOTIVO_DEVOLUCAO_VENDA M "
                                     "ON M.CODIGO_MOTIVO_DEVOLUCAO_VENDA = I.CODIGO_MOTIVO_DEVOLUCAO_VENDA "
                                     "WHERE P.CODIGO_MATERIAL = :MATERIAL AND B.SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                                     "ORDER BY I.ID_BOLETIM_OCORRENCIA_DEV, I.SEQUENCIAL_PRODUTO"),
                      {{"MATERIAL", Valor(u"CODIGO_MATERIAL")}, {"NOTA", Valor(u"SEQUENCIAL_NOTA_ENTRADA")}});
    if (motivo.empty())
        Recusa(kForaDoBoletim, {}, true);
    quebraPeso_ = motivo[0].toInt();
}

void VerificacaoItem::Ciap()
{
    // An item without CIAP ends here with its original value at zero, whatever was typed before.
    if (Campo(u"GERAR_CIAP_BEM").AsInteger() != 1) {
        Campo(u"VALOR_ORIGINAL_CIAP_BEM").SetValue(0);
        return;
    }
    if (categoria_.controlePatrimonial != 1)
        return;
    // For operations A and R the original value is not the user's to give: it is made equal to the
    // base. Only T, below, relies on a typed value; any other letter is left alone.
    if (categoria_.operacaoPatrimonial == u"A" || categoria_.operacaoPatrimonial == u"R") {
        Campo(u"VALOR_ORIGINAL_CIAP_BEM").SetValue(Campo(u"VALOR_BASE_CIAP_BEM").Value());
        return;
    }
    if (categoria_.operacaoPatrimonial != u"T")
        return;
    if (Valor(u"VALOR_ORIGINAL_CIAP_BEM") == 0)
        Recusa(kCiapSemOriginal, {}, true);
    // Fewer than the 48 monthly parcels: only part of the original credit is taken.
    if (Valor(u"NUMERO_PARCELA_CIAP_BEM") < 48 &&
        Campo(u"VALOR_BASE_CIAP_BEM").AsDecimal() >= Campo(u"VALOR_ORIGINAL_CIAP_BEM").AsDecimal()) {
        // With 36 parcels, a base of 750 against an original of 1000 passes, while 1000 against
        // 1000 is refused; with 48 parcels the two are not compared. The value is cleared before
        // Recusa because Recusa does not return. A second try without a new value therefore meets
        // the refusal for a missing original.
        Campo(u"VALOR_ORIGINAL_CIAP_BEM").SetValue(0);
        Recusa(kCiapOriginalMenor, {}, true);
    }
}

void VerificacaoItem::ObservacaoDosLivros()
{
    if (Campo(u"IMPRIME_OBS_LIVROS").AsInteger() != 1)
        return;
    // Only null counts as not filled in. A supplier's invoice with a rate or an amount of 0
    // passes, as long as the 0 was entered.
    for (const char16_t* coluna : {u"IMPRIME_OBS_CST_ICMS_NOTA", u"IMPRIME_OBS_ALIQUOTA_ICMS", u"IMPRIME_OBS_ALIQUOTA_REDUCAO",
                                   u"IMPRIME_OBS_BASE_CALCULO_ICMS", u"IMPRIME_OBS_VALOR_ICMS"})
        if (Campo(coluna).IsNull())
            Recusa(kObservacaoLivros);
}

bool VerificacaoItem::DevolucaoEmbarcadaPorLeitura() const
{
    // The question is about the whole invoice, not this item's material: one bulletin line whose
    // order item was shipped in mode L makes it true for all the items.
    return !Escalar(QStringLiteral("SELECT 1 FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV B "
                                   "JOIN VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM BI "
                                   "ON BI.ID_BOLETIM_OCORRENCIA_DEV = B.ID_BOLETIM_OCORRENCIA_DEV "
                                   "JOIN VORNA_VEN.ITEM_PEDIDO IP ON IP.SEQUENCIAL_PEDIDO = B.SEQUENCIAL_PEDIDO "
                                   "AND IP.SEQUENCIAL_PRODUTO = BI.SEQUENCIAL_PRODUTO "
                                   "WHERE B.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL AND IP.MODO_EMBARQUE = 'L'"),
                    {{"SEQUENCIAL", dados_.sequencialNota}})
                .isNull();
}

void VerificacaoItem::Caixas()
{
    // A weight-break reason, a category that does not count boxes, or a box count above zero each
    // settles the matter, and the query for mode L is then not run.
    if (quebraPeso_ != 0 || categoria_.quantidadeCaixa != 1 || Valor(u"QUANTIDADE_CAIXA") > 0)
        return;
    // A stock quantity typed by hand spares the boxes, unless the goods
    // come back from an order shipped box by box (mode L), whose boxes count.
    if (dados_.informarQtdeAuxMovEstoque && !DevolucaoEmbarcadaPorLeitura())
        return;
    Recusa(categoria_.solicitaBoletim == 1 ? kCaixasBoletim : kCaixasZero);
}

void VerificacaoItem::Almoxarifado()
{
    // Goods enter only a warehouse of the invoice's company that stocks the material.
    const QString nome =
        ValidaAlmoxarifado(Valor(u"CODIGO_ALMOXARIFADO"), dados_.empresa, Valor(u"CODIGO_MATERIAL"), prompts_);
    Campo(u"NOME_ALMOXARIFADO").SetValue(nome.isEmpty() ? QVariant() : QVariant(nome));
    // An empty name is how ValidaAlmoxarifado reports a refusal, and it has shown the message by
    // then. That is why this aborts directly instead of going through Recusa, which would ask a
    // second time.
    if (nome.isEmpty()) {
        if (dados_.foca)
            dados_.foca(QStringLiteral("CODIGO_ALMOXARIFADO"));
        ne::Abort();
    }
}

void VerificacaoItem::Intermediador()
{
    // 2 on account and order of another, 3 by order of another; 1 is the
    // company's own import, which has no intermediary.
    const int tipo = Campo(u"IMPORT_TIPO_INTERMEDIADOR").AsInteger();
    if ((tipo == 2 || tipo == 3) && Campo(u"IMPORT_ID_ENTIDADE_INTER").IsNull())
        Recusa(kSemIntermediador, QStringLiteral("IMPORT_ID_ENTIDADE_INTER"));
}

void VerificacaoItem::NotaRemessa()
{
    // A category that does not track returns by remittance drops any link to an outgoing invoice,
    // so a link left from another category does not stay on the item.
    if (categoria_.apontamentoRetornoRemessa != 1) {
        Campo(u"SEQUENCIAL_NOTA_SAIDA").Clear();
        return;
    }
    if (SemValor(u"SEQUENCIAL_NOTA_SAIDA"))
        Recusa(kSemNotaRemessa, QStringLiteral("SEQUENCIAL_NOTA_SAIDA"));
}

void VerificacaoItem::OperacaoStDief()
{
    // Null reads as 0, so a column going from null to 0 does not count as a change. If the CFOP
    // goes from 1102 to 1403 and the operation is untouched, a new operation is looked up; if the
    // operation was changed in the same edit, it stays.
    const auto numero = [](const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); };
    data::Field& cfop = Campo(u"CODIGO_NATUREZA_OPERACAO");
    data::Field& operacao = Campo(u"OPERACAO_ST_DIEF");
    // A new CFOP brings its own DIEF operation unless one was chosen by hand.
    if (numero(cfop.Value()) != numero(cfop.OldValue()) && numero(operacao.Value()) == numero(operacao.OldValue()))
        operacao.SetValue(core::RetornaOperacaoSTDief(QStringLiteral("'DE','FE'"), cfop.Value(),
                                                      Valor(u"VALOR_ICMS_ST") + Valor(u"VALOR_ICMS_ST_RETIDO")));
}

void VerificacaoItem::CstIcms()
{
    const QString cst = Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString().trimmed();
    if (cst.isEmpty())
        return;
    // A blank CST has already passed, so an empty result means the code does not exist. A
    // reduction type above 0 marks a CST with a reduced base, which then needs a REDUCAO_ICMS
    // other than 0.
    const std::vector<QVariant> situacao =
        PrimeiraLinha(QStringLiteral("SELECT NVL(CODIGO_TIPO_REDUCAO, 0) FROM VORNA_FIS.SITUACAO_TRIBUTARIA "
                                     "WHERE CODIGO_SITUACAO_TRIBUTARIA = :CST"),
                      {{"CST", cst}});
    if (situacao.empty())
        Recusa(kCstIcmsInvalido, {}, true);
    if (situacao[0].toInt() > 0 && Valor(u"REDUCAO_ICMS") == 0)
        Recusa(kReducaoSemAliquota, QStringLiteral("REDUCAO_ICMS"), true);
}

void VerificacaoItem::Difal()
{
    // The double base needs the destination state's internal rate.
    if (dados_.formaCalculoDifal == u"D" && Valor(u"DIFERENCIAL_ALIQUOTA") > 0 && Valor(u"ALIQUOTA_ICMS_INTERNO") <= 0)
        Recusa(kDifalSemAliquotaInterna, QStringLiteral("ALIQUOTA_ICMS_INTERNO"), true);
}

} // namespace

// Copies the invoice's values, so later edits to the dataset do not reach the checks. The import
// flag, the hand-typed stock quantity option and the focus callback are not columns of the
// invoice; a caller that needs them sets them on the result.
DadosItensFechamento DadosItensFechamento::DaNota(const data::DataSet& nota)
{
    const auto campo = [&nota](const char16_t* coluna) -> const data::Field& { return nota.FieldByName(coluna); };
    DadosItensFechamento d;
    d.sequencialNota = campo(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat();
    d.empresa = campo(u"CODIGO_EMPRESA").AsFloat();
    d.fornecedor = campo(u"CODIGO_FORNECEDOR").AsFloat();
    d.categoria = campo(u"SEQUENCIAL_CATEGORIA_ENTRADA").Value();
    d.codigoPais = int(campo(u"CODIGO_PAIS").AsInteger());
    d.formaCalculoDifal = campo(u"FORMA_CALCULO_DIFAL").AsString();
    d.descontos = campo(u"DESCONTOS").AsFloat();
    d.totalProdutos = campo(u"TOTAL_PRODUTOS").AsFloat();
    d.valorServico = campo(u"VALOR_SERVICO").AsFloat();
    d.exigeOsMntAplicacaoDireta = int(campo(u"EXIGE_OS_MNT_APLICACAO_DIRETA").AsInteger());
    d.situacao = campo(u"SITUACAO").AsString();
    return d;
}

QString ValidaAlmoxarifado(double almoxarifado, double empresa, double material, ui::PromptService& prompts)
{
    // The joins return a row only when the warehouse is of this company and stocks this material.
    // No row can mean either failure, which is why the first message names both.
    const std::vector<QVariant> estoque =
        PrimeiraLinha(QStringLiteral("SELECT /*PRG# 1707*/ A.NOME, E.ATIVO FROM VORNA_MAT.V_ALMOXARIFADO A "
                                     "JOIN VORNA_MAT.ESTOQUE E ON E.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO "
                                     "WHERE A.CODIGO_ALMOXARIFADO = :ALMOXARIFADO AND A.CODIGO_EMPRESA = :EMPRESA "
                                     "AND E.CODIGO_MATERIAL = :MATERIAL"),
                      {{"ALMOXARIFADO", almoxarifado}, {"EMPRESA", empresa}, {"MATERIAL", material}});
    // Fifteen significant digits print a whole code plainly: 1707.0 becomes "1707", with no
    // decimals.
    const auto codigo = [](double valor) { return QString::number(valor, 'g', 15); };
    QString recusa;
    // A missing row is tested first because the second test reads it. Only an ATIVO of "0" closes
    // the warehouse; null counts as active.
    if (estoque.empty())
        recusa = QStringLiteral("ATENÇÃO: O almoxarifado %1 não pertence a empresa %2, ou não pertence ao material %3! "
                                "Por favor, verifique! ")
                     .arg(codigo(almoxarifado), codigo(empresa), codigo(material));
    else if (!estoque[1].isNull() && estoque[1].toString().trimmed() == u"0")
        recusa = QStringLiteral("Operação não permitida! Almoxarifado %1 desativado para o Material %2! Verifique o "
                                "cadastro de Materiais!")
                     .arg(codigo(almoxarifado), codigo(material));
    if (recusa.isEmpty())
        return estoque[0].toString();
    prompts.Ask({.text = recusa, .icon = ui::mtError, .stops = true});
    return {};
}

// The checker lives only for this call, so the references it holds cannot outlast the arguments.
void VerificaItemAntesDeGravar(data::DataSet& item, const DadosItensFechamento& dados, ui::PromptService& prompts)
{
    VerificacaoItem(item, dados, prompts).Executa();
}

bool VerificaRateioItem(const data::DataSet& item, const DadosItensFechamento& dados, ui::PromptService& prompts)
{
    const auto valor = [&item](const char16_t* coluna) { return item.FieldByName(coluna).AsDecimal(); };
    const bool temMercadoria = !valor(u"VALOR_MERCADORIA").IsZero();
    Decimal montante;
    // The item's share of the invoice: 1000 of goods, 50 of freight and 10 of expenses give 1060.
    // A DESCONTO_NOTA of 20 brings it to 1040, but only when the invoice has a discount and a
    // positive total to spread it over. Retained ST of 30 makes it 1070, added only when no ST is
    // charged on the item itself.
    if (temMercadoria) {
        montante = valor(u"VALOR_TOTAL") + valor(u"VALOR_FRETE") + valor(u"DESPESAS_ACESSORIAS");
        if (Decimal::FromDouble(dados.descontos).Sign() > 0 &&
            (Decimal::FromDouble(dados.totalProdutos) + Decimal::FromDouble(dados.valorServico)).Sign() > 0)
            montante -= valor(u"DESCONTO_NOTA");
        if (valor(u"VALOR_ICMS_ST").Sign() <= 0)
            montante += valor(u"VALOR_ICMS_ST_RETIDO");
    }
    // SUM and COUNT without a GROUP BY give one row even for an item with no split, so the three
    // columns can be read without testing for an empty result.
    const std::vector<QVariant> rateio =
        PrimeiraLinha(QStringLiteral("SELECT NVL(SUM(VALOR), 0), COUNT(*), NVL(SUM(NVL(QUANTIDADE_OS_MANUTENCAO, 0)), 0) "
                                     "FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM"),
                      {{"ITEM", item.FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").Value()}});
    const Decimal distribuido = data::DecimalOfValue(rateio[0]).Round(2);
    // Amounts are compared as numbers to the cent; an item without goods
    // value disagrees only with a split that distributes something.
    const bool confere = temMercadoria ? distribuido == montante.Round(2)
                                       : rateio[1].toInt() == 0 || distribuido.IsZero();
    // A split that disagrees is only told. The answer is true and the method ends here, so the
    // comparison with the maintenance orders is made only for a split that agrees.
    if (!confere) {
        const auto texto = [](const Decimal& d) {
            return FormatFloat(u"##,###,###,##0.00", d, TFormatSettings::Brazilian());
        };
        ui::Prompt aviso = kRateioNaoConfere;
        aviso.text = aviso.text.arg(texto(distribuido), texto(montante.Round(2)));
        prompts.Ask(aviso);
        return true;
    }
    // Direct application on maintenance orders: the orders take the whole quantity.
    const Decimal quantidadeOs = data::DecimalOfValue(rateio[2]);
    // Quantities are compared exactly, without rounding. Orders adding to 8 against an item of 10
    // refuse the post when the invoice demands orders for direct application, unless the invoice
    // is already closed ('F').
    if (temMercadoria && valor(u"QUANTIDADE_CONVERSAO") != quantidadeOs && dados.exigeOsMntAplicacaoDireta == 1 &&
        dados.situacao != u"F") {
        const auto quantidade = [](const Decimal& d) { return FormatFloat(u"0.####", d, TFormatSettings::Brazilian()); };
        ui::Prompt aviso = kQuantidadeOs;
        aviso.text = aviso.text.arg(quantidade(quantidadeOs), quantidade(valor(u"QUANTIDADE_CONVERSAO")));
        prompts.Ask(aviso);
        return false;
    }
    return true;
}

std::optional<FaltaImportacao> FaltaDadoImportacao(const data::DataSet& item)
{
    // Three degrees of demand. Valor is met by anything but null, so an IOF of 0 passes; Texto
    // also refuses blanks; DiferenteDeZero also refuses 0, as for the import tax base.
    enum class Exige { Valor, Texto, DiferenteDeZero };
    struct Dado {
        const char16_t* coluna;
        Exige exige;
        const char* mensagem;
        const char* pagina;
        const char* campo;
    };
    // The order of the rows is the order in which gaps are reported, since the search stops at the
    // first. Each row also carries a page and a control name for the caller; Executa uses only the
    // message and the column.
    static const Dado dados[] = {
        {u"TIPO_DI", Exige::Valor, "Para nota de importação é necessário informar o Tipo DI!", "TabSheet3",
         "cxDBRadioGroup2"},
        {u"NUMERO_DI", Exige::Texto, "Para nota de importação é necessário informar o Número DI!", "TabSheet3",
         "DBEdit62"},
        {u"DATA_REGISTRO_DI", Exige::Texto, "Para nota de importação é necessário informar a Data Registro DI!",
         "TabSheet3", "cxDBDateEdit1"},
        {u"ID_ENTIDADE_EXPORTADOR", Exige::Texto, "Código do exportador incorreto ou não informado!", "TabSheet3",
         "DBEdtExportador"},
        {u"UF_DESEMBARACO", Exige::Texto, "Para nota de importação é necessário informar a UF Desembaraço!",
         "TabSheet3", "DBEdit66"},
        {u"LOCAL_DESEMBARACO", Exige::Texto, "Para nota de importação é necessário informar o Local Desembaraço!",
         "TabSheet3", "DBEdit67"},
        {u"DATA_DESEMBARACO", Exige::Texto, "Para nota de importação é necessário informar a Data Desembaraco!",
         "TabSheet3", "cxDBDateEdit2"},
        {u"BASE_CALCULO_IMPORTACAO", Exige::DiferenteDeZero,
         "Para nota de importação é necessário informar a base de Cálculo do Imposto de Importação!", "TabSheet11",
         "DBEdit26"},
        {u"DESPESAS_ADUANEIRAS", Exige::Valor,
         "Para nota de importação é necessário informar o valor de despesas aduaneiras!", "TabSheet11", "DBEdit36"},
        {u"IOF", Exige::Valor,
         "Para nota de importação é necessário informar o imposto sobre operações financeiras (IOF)!", "TabSheet11",
         "DBEdit64"},
    };
    for (const Dado& d : dados) {
        const data::Field* campo = item.FindField(d.coluna);
        // A column the dataset does not have counts as not filled in, so a query that leaves one
        // out gets a refusal and not a pass.
        const bool falta = !campo || campo->IsNull() ||
                           (d.exige == Exige::Texto && campo->AsString().trimmed().isEmpty()) ||
                           (d.exige == Exige::DiferenteDeZero && campo->AsFloat() == 0);
        if (falta)
            return FaltaImportacao{QString::fromUtf8(d.mensagem), QString::fromUtf16(d.coluna),
                                   QString::fromLatin1(d.pagina), QString::fromLatin1(d.campo)};
    }
    return std::nullopt;
}

} // namespace ne::entry_invoice
