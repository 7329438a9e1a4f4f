/*
 * Validates the CFOP and tax codes of an entry item against the database and works out its
 * state-rate difference (DIFAL). A CST check reads the code's class, hands it with the current
 * amounts to a Decide function that touches neither database nor screen, and then applies the
 * returned DecisaoCst to the edits and release boxes. ValidaCodigosImpostoItem runs the same
 * checks over a dataset row, with CampoDeValor standing in for the edits and no boxes. For the
 * DIFAL, the calculation form is looked up by RetornaFormaCalculoDifal, and the base must be known
 * before the value.
 */
#include "entry_invoice/tax_rules/codigos_imposto.h"

#include "core/routine_query.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"

namespace ne::entry_invoice {
namespace {

const QString kCstIcmsNaoCadastrado =
    QStringLiteral("Código Situação Tributária de ICMS não cadastrado. Por Favor verifique!");
const QString kAliquotaIcmsZero = QStringLiteral("A alíquota de ICMS deve ser maior que zero. Por favor verifique!");
const QString kValorIcmsZero = QStringLiteral("O valor de ICMS deve ser maior que zero. Por favor verifique!");
const QString kCstIpiNaoCadastrado =
    QStringLiteral("Código Situação Tributária de IPI não cadastrado. Por Favor verifique!");
const QString kCstIpiNaoEntrada = QStringLiteral(
    "Código Situação Tributária de IPI informado não é de operações de entrada. Por Favor verifique!");
const QString kAliquotaIpiZero = QStringLiteral("A alíquota de IPI deve ser maior que zero. Por favor verifique!");
const QString kValorIpiZero = QStringLiteral("O valor de IPI deve ser maior que zero. Por favor verifique!");
const QString kCstPisNaoCadastrado =
    QStringLiteral("Código Situação Tributária de PIS/Cofins não cadastrado. Por Favor verifique!");
const QString kCstPisNaoEntrada = QStringLiteral(
    "Código Situação Tributária de PIS/Cofins informado não é de operações de entrada. Por Favor verifique!");
const QString kAliquotaPisZero =
    QStringLiteral("A alíquota de PIS/Cofins deve ser maior que zero. Por favor verifique!");
const QString kValorPisZero = QStringLiteral("O valor de PIS/Cofins deve ser maior que zero. Por favor verifique!");

void Erro(const QString& mensagem)
{
    // An empty message means there is nothing to refuse, so callers pass a decision's message on
    // without testing it.
    if (!mensagem.isEmpty())
        ui::MessageDlg(mensagem, ui::mtError, ui::mbOK);
}

// The value edit beside a release box: released while the box is ticked and
// may be, locked otherwise.
void AjustaCaixa(ICaixaLiberacao* caixa, bool habilitada, ICampoImposto& valor)
{
    // Without a box the value edit is neither released nor locked.
    if (!caixa)
        return;
    caixa->Habilita(habilitada);
    // Unticking comes before the tick is read below, and it keeps an old tick from releasing the
    // value once the box is enabled again.
    if (!habilitada)
        caixa->Desmarca();
    if (caixa->Marcada() && habilitada)
        valor.Libera();
    else
        valor.Trava();
}

// Shows the refusal, then closes and clears or opens the rate edit (and the
// value with it) and sets the release box, unless the code left them alone.
bool AplicaDecisao(const DecisaoCst& d, ICampoImposto& aliquota, ICampoImposto& valor, ICaixaLiberacao* caixa)
{
    // The message comes before the early return, so a refusal is shown even when the edits are
    // then left alone.
    Erro(d.mensagem);
    if (d.edicoesIntactas)
        return d.aceito;
    if (d.fechaAliquota) {
        // Rate and value both go to zero, so no amount typed under an earlier code stays on the
        // item. Only the rate edit is closed here; locking the value edit is left to AjustaCaixa,
        // which does so only when there is a box.
        aliquota.Fecha();
        aliquota.Zera();
        valor.Zera();
    } else {
        aliquota.Disponibiliza();
    }
    AjustaCaixa(caixa, d.caixaHabilitada, valor);
    return d.aceito;
}

// Fields are read by position, so the SQL must select the operation, the tax type and the
// zero-rate flag in that order and name its parameter :cst. A code without a row gives nullopt,
// which the Decide functions turn into the "não cadastrado" refusal.
std::optional<ClasseCstEntrada> LeClasseEntrada(const QString& sql, const QString& cst)
{
    auto query = core::ConsultaDataBase(sql);
    query->ParamByName(u"cst").SetAsString(cst);
    query->Open();
    if (query->IsEmpty())
        return std::nullopt;
    return ClasseCstEntrada{query->Fields(0).AsString(), int(query->Fields(1).AsInteger()),
                            int(query->Fields(2).AsInteger())};
}

// The CFOP travels as a double but is bound and shown as text. Going through an integer drops any
// fraction and avoids an exponent: 1102.0 becomes "1102".
QString TextoCfop(double cfop)
{
    return QString::number(qlonglong(cfop));
}

// A credit code passes when the link table ties it to the CFOP. The check also writes to the row:
// a match fills the description and a refusal clears it, so no description of a rejected code
// remains. A null `descricao` skips the writing and leaves the check unchanged.
bool ValidaCreditoCfop(data::Field* descricao, double cfop, double codigo, const QString& tabela,
                       const QString& tabelaCfop, const QString& colunaCfop, const QString& recusa)
{
    // Table and column names cannot be bound as parameters, so they are put into the text with
    // arg() and must come from literals in the code; the CFOP and the credit code are bound.
    auto query = core::ConsultaDataBase(QStringLiteral(
        "SELECT /*PRG #1757*/ C.CODIGO_CREDITO, C.DESCRICAO\n"
        "  FROM VORNA_FIS.%1 C, VORNA_FIS.%2 CF\n"
        " WHERE CF.%3 = C.CODIGO_CREDITO\n"
        "   AND CF.CODIGO_NATUREZA_OPERACAO = :cfop AND C.CODIGO_CREDITO = :codigo")
                                            .arg(tabela, tabelaCfop, colunaCfop));
    query->ParamByName(u"cfop").SetAsString(TextoCfop(cfop));
    query->ParamByName(u"codigo").SetAsFloat(codigo);
    query->Open();
    if (!query->IsEmpty()) {
        if (descricao)
            descricao->SetAsString(query->Fields(1).AsString());
        return true;
    }
    if (descricao)
        descricao->Clear();
    Erro(recusa + TextoCfop(cfop) + QStringLiteral("! "));
    return false;
}

} // namespace

double CampoDeValor::Valor() const
{
    return campo_.AsFloat();
}

void CampoDeValor::Zera()
{
    campo_.SetValue(0);
}

// Judges an ICMS code from its class and the context alone. Tax type 1 counts as taxed; the other
// types only matter for closing the rate edit.
DecisaoCst DecideCstIcms(const QString& cst, const std::optional<ClasseCstIcms>& classe, const ContextoCstIcms& c)
{
    DecisaoCst d;
    if (!classe) {
        return {false, kCstIcmsNaoCadastrado, true};
    }
    const bool tributado = classe->tipoTributacao == 1;
    // Amounts are demanded only of a taxed code, when the caller asks for them and the category is
    // not an ST reimbursement. Deferral lifts the value check but not the rate check: with
    // diferimento 1, rate 18 and value 0 pass, while rate 0 is refused. The refusal stays in `d`
    // and the code goes on, so the closing and box rules below are still set for it.
    if (!c.ressarcimentoSt && tributado && c.exigeValores) {
        if (c.aliquota <= 0)
            d = {false, kAliquotaIcmsZero};
        else if (c.valor <= 0 && classe->diferimento == 0)
            d = {false, kValorIcmsZero};
    }
    // On an ICMS-transfer or special-regime category CST 090 is typed by hand.
    const bool manual = (c.transferencia || c.regimeEspecial) && cst == QStringLiteral("090");
    // A taxed code never closes the rate. An untaxed one closes it in an ordinary category only
    // when amounts are not demanded, and in a transfer or special-regime category whenever the
    // code is not 090, whatever exigeValores says. So an untaxed 040 on a transfer closes the rate
    // and an untaxed 090 leaves it open.
    d.fechaAliquota = !tributado && ((!c.exigeValores && !c.transferencia && !c.regimeEspecial) ||
                                     ((c.transferencia || c.regimeEspecial) && !manual));
    // The hand-typed 090 enables the box too; otherwise its value edit would stay locked when its
    // class is not taxed.
    d.caixaHabilitada = tributado || manual;
    return d;
}

// The checks run from existence to entry operation to amounts, and the first failure returns, so a
// decision carries one message at most.
DecisaoCst DecideCstIpi(const std::optional<ClasseCstEntrada>& classe, bool exigeValores, double aliquota,
                        double valor)
{
    if (!classe)
        return {false, kCstIpiNaoCadastrado, true};
    if (classe->operacao != QStringLiteral("E"))
        return {false, kCstIpiNaoEntrada, true};
    const bool tributado = classe->tipoTributacao == 1;
    // A code flagged as taxed at zero rate is let through without amounts, since zero is then the
    // expected rate.
    if (tributado && classe->tributadoAliquotaZero == 0 && exigeValores) {
        if (aliquota <= 0)
            return {false, kAliquotaIpiZero, true};
        if (valor <= 0)
            return {false, kValorIpiZero, true};
    }
    DecisaoCst d;
    // The rate stays open for a code taxed at a real rate, and for every code when amounts are
    // demanded. An untaxed code therefore closes and clears the edits only when exigeValores is
    // false.
    d.fechaAliquota = !((tributado && classe->tributadoAliquotaZero != 1) || exigeValores);
    d.caixaHabilitada = tributado;
    return d;
}

DecisaoCst DecideCstPisCofins(const std::optional<ClasseCstEntrada>& classe, bool exigeValores, double aliquotaPis,
                              double valorPis, double aliquotaCofins, double valorCofins)
{
    if (!classe)
        return {false, kCstPisNaoCadastrado, true};
    if (classe->operacao != QStringLiteral("E"))
        return {false, kCstPisNaoEntrada, true};
    const int tipo = classe->tipoTributacao;
    DecisaoCst d;
    // Set ahead of the amount checks because ValidaCstPisCofins adjusts the boxes even after a
    // refused rate or value.
    d.caixaHabilitada = tipo == 1 || tipo == 3;
    // Only type 1 has its amounts checked; type 3 passes with zeros. PIS and COFINS are judged
    // together: a PIS rate of 1.65 with a COFINS rate of 0 is refused with the rate message.
    if (tipo == 1 && classe->tributadoAliquotaZero == 0 && exigeValores) {
        if (aliquotaPis <= 0 || aliquotaCofins <= 0)
            d.mensagem = kAliquotaPisZero;
        else if (valorPis <= 0 || valorCofins <= 0)
            d.mensagem = kValorPisZero;
        // Returns before the closing rules, so what was typed stays in the edits to be corrected.
        if (!d.mensagem.isEmpty()) {
            d.aceito = false;
            d.edicoesIntactas = true;
            return d;
        }
    }
    // Type 2, or any type flagged zero-rate, closes the edits. Types 1 and 3 leave them open, and
    // the remaining types are refused with the edits untouched and the message still empty.
    if (tipo == 2 || classe->tributadoAliquotaZero == 1) {
        d.fechaAliquota = true;
    } else if (tipo != 1 && tipo != 3) {
        d.aceito = false;
        d.edicoesIntactas = true;
    }
    return d;
}

// Follows the tick alone: unlike AjustaCaixa it neither enables nor unticks the box. Without a box
// the field stays as it is, and the result is true in every case.
bool LiberaEdicaoCampo(ICampoImposto& campo, ICaixaLiberacao* caixa)
{
    if (caixa) {
        if (caixa->Marcada())
            campo.Libera();
        else
            campo.Trava();
    }
    return true;
}

bool LiberaEdicaoCampoComValores(const ICampoImposto& primeiro, const ICampoImposto& segundo, ICampoImposto& alvo,
                                 ICaixaLiberacao* caixa)
{
    if (!caixa)
        return true;
    // Both amounts must be above zero for the target to be editable. With 18 and 0 the box is
    // disabled and unticked and the target locked, even if the box was ticked before.
    const bool comValores = primeiro.Valor() > 0 && segundo.Valor() > 0;
    caixa->Habilita(comValores);
    if (!comValores)
        caixa->Desmarca();
    if (caixa->Marcada() && comValores)
        alvo.Libera();
    else
        alvo.Trava();
    return true;
}

// Two lookups feed the decision: the category's reimbursement flag and the class of the code.
// `categoria` arrives as text and is bound as a number.
bool ValidaCstIcms(const QString& cst, bool exigeValores, ICampoImposto& aliquota, double transferencia,
                   ICampoImposto& valor, ICaixaLiberacao* caixa, const QString& categoria, double regimeEspecial)
{
    auto categoriaQuery = core::ConsultaDataBase(QStringLiteral(
        "SELECT NVL(RESSARCIMENTO_ST, 0) FROM VORNA_MAT.CATEGORIA_NOTA_ENTRADA\n"
        " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :categoria"));
    categoriaQuery->ParamByName(u"categoria").SetAsFloat(categoria.trimmed().toDouble());  // not a number: 0
    const bool ressarcimento = core::PrimeiroValor(*categoriaQuery).toDouble() != 0;

    auto cstQuery = core::ConsultaDataBase(QStringLiteral(
        "SELECT CODIGO_TIPO_TRIBUTACAO, DIFERIMENTO FROM VORNA_FIS.SITUACAO_TRIBUTARIA\n"
        " WHERE CODIGO_SITUACAO_TRIBUTARIA = :cst"));
    cstQuery->ParamByName(u"cst").SetAsString(cst);
    cstQuery->Open();
    std::optional<ClasseCstIcms> classe;
    if (!cstQuery->IsEmpty())
        classe = ClasseCstIcms{int(cstQuery->Fields(0).AsInteger()), int(cstQuery->Fields(1).AsInteger())};

    // The transfer and special-regime arguments count only when exactly 1, whereas any nonzero
    // reimbursement flag counts. The amounts are read here, before AplicaDecisao may zero them.
    const DecisaoCst d = DecideCstIcms(cst, classe, {exigeValores, aliquota.Valor(), valor.Valor(),
                                                     transferencia == 1, regimeEspecial == 1, ressarcimento});
    return AplicaDecisao(d, aliquota, valor, caixa);
}

bool ValidaCstIpi(const QString& cst, bool exigeValores, ICampoImposto& aliquota, ICampoImposto& valor,
                  ICaixaLiberacao* caixa)
{
    const auto classe = LeClasseEntrada(
        QStringLiteral("SELECT OPERACAO, CODIGO_TIPO_TRIBUTACAO, NVL(TRIBUTADO_ALIQUOTA_ZERO, 0)\n"
                       "  FROM VORNA_FIS.SITUACAO_TRIBUTARIA_IPI WHERE CODIGO_SITUACAO_IPI = :cst"),
        cst);
    // The class may be empty at this point; DecideCstIpi handles that case itself, so no test is
    // needed between reading and deciding.
    const DecisaoCst d = DecideCstIpi(classe, exigeValores, aliquota.Valor(), valor.Valor());
    return AplicaDecisao(d, aliquota, valor, caixa);
}

bool ValidaCstPisCofins(const QString& cst, bool exigeValores, ICampoImposto& aliquotaPis, ICampoImposto& valorPis,
                        ICampoImposto& aliquotaCofins, ICampoImposto& valorCofins, ICaixaLiberacao* caixaPis,
                        ICaixaLiberacao* caixaCofins)
{
    const auto classe = LeClasseEntrada(
        QStringLiteral("SELECT OPERACAO, CODIGO_TIPO_TRIBUTACAO, NVL(TRIBUTADO_ALIQUOTA_ZERO, 0)\n"
                       "  FROM VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE CODIGO_SITUACAO_PIS_COFINS = :cst"),
        cst);
    // One code and one class serve both PIS and COFINS. The decision is applied by hand below
    // because AplicaDecisao handles a single rate, value and box.
    const DecisaoCst d = DecideCstPisCofins(classe, exigeValores, aliquotaPis.Valor(), valorPis.Valor(),
                                            aliquotaCofins.Valor(), valorCofins.Valor());
    Erro(d.mensagem);
    // An unknown code or one not meant for entries stops before the edits and boxes are touched;
    // the other refusals go on to the box adjustment.
    if (!classe || classe->operacao != QStringLiteral("E"))
        return false;
    if (!d.edicoesIntactas) {
        // Here the value edits are closed and reopened along with the rates, unlike in
        // AplicaDecisao, where only the rate edit is. AjustaCaixa must run afterwards, as it has
        // the last word on the value edits.
        for (ICampoImposto* campo : {&aliquotaPis, &valorPis, &aliquotaCofins, &valorCofins}) {
            if (d.fechaAliquota) {
                campo->Fecha();
                campo->Zera();
            } else {
                campo->Disponibiliza();
            }
        }
    }
    // A refused rate or value still adjusts the release boxes.
    AjustaCaixa(caixaPis, d.caixaHabilitada, valorPis);
    AjustaCaixa(caixaCofins, d.caixaHabilitada, valorCofins);
    return d.aceito;
}

bool ValidaCfopEntrada(double cfop)
{
    auto query = core::ConsultaDataBase(QStringLiteral(
        "SELECT OPERACAO FROM VORNA_MAT.NATUREZA_OPERACAO WHERE CODIGO_NATUREZA_OPERACAO = :cfop"));
    query->ParamByName(u"cfop").SetAsString(TextoCfop(cfop));
    query->Open();
    // A CFOP that is not in the table is told apart from one that exists but is not an entry
    // operation, each with its own message.
    if (query->IsEmpty()) {
        Erro(QStringLiteral("É necessário informar um CFOP válido! Por favor verifique!"));
        return false;
    }
    if (query->Fields(0).AsString() != QStringLiteral("E")) {
        Erro(QStringLiteral("O CFOP informado não é de Entrada! Por favor, verifique! "));
        return false;
    }
    return true;
}

// The last name is the link table's column, matched against CODIGO_CREDITO of the credit table.
// ValidaBaseCreditoCfop differs only in these names and the text.
bool ValidaTipoCreditoCfop(data::Field* descricao, double cfop, double codigoTipoCredito)
{
    return ValidaCreditoCfop(descricao, cfop, codigoTipoCredito, QStringLiteral("TIPO_CREDITO_PIS_COFINS"),
                             QStringLiteral("TIPO_CREDITO_CFOP"), QStringLiteral("CODIGO_TIPO_CREDITO"),
                             QStringLiteral("Tipo de Crédito não permitido para o CFOP "));
}

bool ValidaBaseCreditoCfop(data::Field* descricao, double cfop, double codigoBaseCredito)
{
    return ValidaCreditoCfop(descricao, cfop, codigoBaseCredito, QStringLiteral("BASE_CREDITO_PIS_COFINS"),
                             QStringLiteral("BASE_CREDITO_CFOP"), QStringLiteral("CODIGO_BASE_CREDITO"),
                             QStringLiteral("Base de Crédito não permitido para o CFOP "));
}

bool ValidaCstPisCofinsPessoaFisica(const QString& cst, double codigoFornecedor)
{
    auto query = core::ConsultaDataBase(QStringLiteral(
        "SELECT E.TIPO_ENTIDADE, S.PERMITE_PESSOA_FISICA\n"
        "  FROM VORNA_VEN.ENTIDADE E, VORNA_MAT.FORNECEDOR F, VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS S\n"
        " WHERE F.ID_ENTIDADE = E.ID_ENTIDADE AND F.CODIGO_FORNECEDOR = :fornecedor\n"
        "   AND S.CODIGO_SITUACAO_PIS_COFINS = :cst"));
    query->ParamByName(u"fornecedor").SetAsFloat(codigoFornecedor);
    query->ParamByName(u"cst").SetAsString(cst);
    query->Open();
    // Refuses only an entity of type "F" whose code has the permission at 0. An unknown supplier
    // or code gives no row and passes here; whether the code exists is settled by
    // ValidaCstPisCofins, which ValidaCodigosImpostoItem calls just before.
    if (query->IsEmpty() || query->Fields(0).AsString() != QStringLiteral("F") ||
        query->Fields(1).AsInteger() != 0)
        return true;
    ui::MessageDlgCaption(QStringLiteral("..:: Atenção ::.."),
                          QStringLiteral("Situação Tributária ") + cst +
                              QStringLiteral(" de Pis/Cofins não permitida para pessoa física!\r"
                                             "Verifique o parâmetro \"Permite Lançamento para Pessoa Fisica\" no "
                                             "cadastro de Situação Tributária de Pis/Cofins."),
                          ui::mtWarning, ui::mbOK);
    return false;
}

// Validates a whole item row and may change it: the credit checks write the descriptions, and a
// code that closes its rate writes 0 to the rate and value fields. That happens for an untaxed
// ICMS code other than 090 on a transfer or special-regime category, and for a PIS/COFINS code of
// type 2 or zero rate. The row must therefore accept writes.
bool ValidaCodigosImpostoItem(data::DataSet& item, const CategoriaItem& categoria, double codigoFornecedor)
{
    auto campo = [&item](const char* nome) -> data::Field& { return item.FieldByName(QString::fromLatin1(nome)); };
    const double cfop = campo("CODIGO_NATUREZA_OPERACAO").AsFloat();
    CampoDeValor icms(campo("ICMS")), valorIcms(campo("VALOR_ICMS_NFE"));
    CampoDeValor ipi(campo("IPI")), valorIpi(campo("VALOR_IPI_NFE"));
    CampoDeValor pis(campo("ALIQUOTA_PERCENTUAL_PIS")), valorPis(campo("VALOR_PIS_NFE"));
    CampoDeValor cofins(campo("ALIQUOTA_PERCENTUAL_COFINS")), valorCofins(campo("VALOR_COFINS_NFE"));
    const QString cstPis = campo("SITUACAO_TRIBUTARIA_PIS").AsString();
    // The && chain stops at the first refusal, so one problem is reported at a time and later
    // checks leave the row alone. The CFOP comes first because both credit checks look their code
    // up by it. Amounts are demanded throughout (true). The description fields are fetched with
    // FindField because the credit checks accept a null field.
    return ValidaCfopEntrada(cfop) &&
           ValidaBaseCreditoCfop(item.FindField(u"DESCRICAO_BASE_CREDITO"), cfop, campo("CODIGO_BASE_CREDITO").AsFloat()) &&
           ValidaTipoCreditoCfop(item.FindField(u"DESCRICAO_TIPO_CREDITO"), cfop, campo("CODIGO_TIPO_CREDITO").AsFloat()) &&
           ValidaCstIcms(campo("CODIGO_SITUACAO_TRIBUTARIA").AsString(), true, icms, categoria.transferencia, valorIcms,
                         nullptr, categoria.chave, categoria.regimeEspecial) &&
           ValidaCstIpi(campo("SITUACAO_TRIBUTARIA_IPI").AsString(), true, ipi, valorIpi, nullptr) &&
           ValidaCstPisCofins(cstPis, true, pis, valorPis, cofins, valorCofins, nullptr, nullptr) &&
           ValidaCstPisCofinsPessoaFisica(cstPis, codigoFornecedor);
}

// Gathers the class numbers of the three codes without judging them. Nothing is refused or shown:
// an ICMS or PIS/COFINS code without a row leaves its members as ClassesCst starts them. The third
// code stands for both PIS and COFINS.
ClassesCst LeClassesCst(const QString& cstIcms, const QString& cstIpi, const QString& cstPisCofins)
{
    ClassesCst c;
    auto icms = core::ConsultaDataBase(QStringLiteral(
        "SELECT NVL(CODIGO_TIPO_TRIBUTACAO, 0), NVL(SUBSTITUICAO_TRIBUTARIA, 0), NVL(CODIGO_TIPO_REDUCAO, 0),\n"
        "       NVL(DIFERIMENTO, 0)\n"
        "  FROM VORNA_FIS.SITUACAO_TRIBUTARIA WHERE CODIGO_SITUACAO_TRIBUTARIA = :cst"));
    icms->ParamByName(u"cst").SetAsString(cstIcms);
    icms->Open();
    if (!icms->IsEmpty()) {
        c.tipoIcms = int(icms->Fields(0).AsInteger());
        c.substituicao = int(icms->Fields(1).AsInteger());
        c.tipoReducao = int(icms->Fields(2).AsInteger());
        c.diferimento = int(icms->Fields(3).AsInteger());
    }
    auto ipi = core::ConsultaDataBase(QStringLiteral(
        "SELECT NVL(CODIGO_TIPO_TRIBUTACAO, 0) FROM VORNA_FIS.SITUACAO_TRIBUTARIA_IPI\n"
        " WHERE CODIGO_SITUACAO_IPI = :cst"));
    ipi->ParamByName(u"cst").SetAsString(cstIpi);
    c.tipoIpi = core::PrimeiroValor(*ipi).toInt();
    auto pis = core::ConsultaDataBase(QStringLiteral(
        "SELECT NVL(CODIGO_TIPO_TRIBUTACAO, 0), NVL(INCIDE_CUSTO_MEDIO, 0)\n"
        "  FROM VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE CODIGO_SITUACAO_PIS_COFINS = :cst"));
    pis->ParamByName(u"cst").SetAsString(cstPisCofins);
    pis->Open();
    if (!pis->IsEmpty()) {
        c.tipoPisCofins = int(pis->Fields(0).AsInteger());
        c.incideCustoMedio = int(pis->Fields(1).AsInteger());
    }
    return c;
}

bool CstMonofasico(const QString& cst)
{
    // The code is compared whole, with its three digits: "061" matches, "61" and "161" do not.
    return cst == u"002" || cst == u"015" || cst == u"053" || cst == u"061";
}

// Picks the form from the most specific source and reads only the first row. A rule naming
// establishment nature and fiscal classification ranks 2 and beats one naming the classification
// alone, which ranks 5; the material's classification exception ranks 9 and the supplier 10. CFOP,
// CST and dates filter the rules without changing their rank.
QString RetornaFormaCalculoDifal(const ItemFormaDifal& item)
{
    // Gives 'S' only with a start date set and the unified-entry flag above 0. With 'N' the rule
    // table yields nothing, while the classification exception and the supplier still can.
    auto chave = core::ConsultaDataBase(QStringLiteral(
        "SELECT CASE WHEN INICIO_IMPOSTO_ENTRADA_AUTO IS NOT NULL AND NVL(ATIVA_NOTA_ENTRADA_UNIFICADA, 0) > 0\n"
        "            THEN 'S' ELSE 'N' END FROM VORNA.CONFIG_VORNA"));
    const QString automatico = core::PrimeiroValor(*chave).toString();
    // A zero argument matches any value of the rule; a zero in the rule matches any argument.
    auto query = core::ConsultaDataBase(QStringLiteral(R"(SELECT F.DIFAL_FORMA_CALCULO FROM (
  SELECT R.DIFAL_FORMA_CALCULO,
    CASE WHEN NVL(R.NATUREZA_ESTABELECIMENTO, 0) <> 0 AND NVL(R.ENQUADRAMENTO_ESTABELECIMENTO, 0) <> 0
              AND NVL(R.ID_CLASSIFICACAO_FISCAL, 0) <> 0 THEN 0
         WHEN NVL(R.NATUREZA_ESTABELECIMENTO, 0) <> 0 AND NVL(R.ENQUADRAMENTO_ESTABELECIMENTO, 0) <> 0 THEN 1
         WHEN NVL(R.NATUREZA_ESTABELECIMENTO, 0) <> 0 AND NVL(R.ID_CLASSIFICACAO_FISCAL, 0) <> 0 THEN 2
         WHEN NVL(R.ENQUADRAMENTO_ESTABELECIMENTO, 0) <> 0 AND NVL(R.ID_CLASSIFICACAO_FISCAL, 0) <> 0 THEN 3
         WHEN NVL(R.NATUREZA_ESTABELECIMENTO, 0) <> 0 THEN 4
         WHEN NVL(R.ID_CLASSIFICACAO_FISCAL, 0) <> 0 THEN 5
         WHEN NVL(R.ENQUADRAMENTO_ESTABELECIMENTO, 0) <> 0 THEN 6
         ELSE 7 END ORDEM
    FROM VORNA_FIS.PARAMETRO_IMP_ENT_ICMS R
   WHERE :automatico = 'S'
     AND R.UF_ORIGEM = :uf_origem AND R.UF_DESTINO = :uf_destino
     AND R.SEQUENCIAL_CATEGORIA_ENTRADA = :categoria
     AND (NVL(R.NATUREZA_ESTABELECIMENTO, 0) = 0 OR :natureza = 0 OR R.NATUREZA_ESTABELECIMENTO = :natureza)
     AND (NVL(R.ENQUADRAMENTO_ESTABELECIMENTO, 0) = 0 OR :enquadramento = 0
          OR R.ENQUADRAMENTO_ESTABELECIMENTO = :enquadramento)
     AND (NVL(R.ID_CLASSIFICACAO_FISCAL, 0) = 0 OR :classificacao = 0 OR R.ID_CLASSIFICACAO_FISCAL = :classificacao)
     AND (NVL(R.CODIGO_NATUREZA_OPERACAO, '0') = '0' OR :cfop = '0' OR R.CODIGO_NATUREZA_OPERACAO = :cfop)
     AND (NVL(R.CODIGO_SITUACAO_TRIBUTARIA, '0') = '0' OR :cst = '0' OR R.CODIGO_SITUACAO_TRIBUTARIA = :cst)
     AND (R.DATA_INICIAL IS NULL OR TRUNC(:entrada) >= TRUNC(R.DATA_INICIAL))
     AND (R.DATA_FINAL IS NULL OR TRUNC(:entrada) <= TRUNC(R.DATA_FINAL))
  UNION ALL
  SELECT CF.FORMA_CALCULO_DIFAL, 9 ORDEM
    FROM VORNA_MAT.MATERIAL M
    JOIN VORNA_FIS.CLASSIFICACAO_FISCAL CF ON CF.ID_CLASSIFICACAO_FISCAL = M.ID_CLASSIFICACAO_FISCAL
   WHERE M.CODIGO_MATERIAL = :material AND NVL(CF.POSSUI_EXCECAO_REGRA_DIFAL, 0) = 1
  UNION ALL
  SELECT FO.FORMA_CALCULO_DIFAL, 10 ORDEM FROM VORNA_MAT.FORNECEDOR FO WHERE FO.CODIGO_FORNECEDOR = :fornecedor
) F ORDER BY F.ORDEM)"));
    // A blank CFOP or CST is sent as "0", the mark the query takes as matching any rule;
    // surrounding blanks are trimmed because the comparison is on text.
    auto texto = [](const QString& v) { return v.trimmed().isEmpty() ? QStringLiteral("0") : v.trimmed(); };
    query->ParamByName(u"automatico").SetAsString(automatico);
    query->ParamByName(u"uf_origem").SetAsString(item.ufOrigem);
    query->ParamByName(u"uf_destino").SetAsString(item.ufDestino);
    query->ParamByName(u"categoria").SetAsFloat(item.categoria);
    query->ParamByName(u"natureza").SetAsInteger(item.natureza);
    query->ParamByName(u"enquadramento").SetAsInteger(item.enquadramento);
    query->ParamByName(u"classificacao").SetAsInteger(item.classificacao);
    query->ParamByName(u"cfop").SetAsString(texto(item.cfop));
    query->ParamByName(u"cst").SetAsString(texto(item.cst));
    // The date goes in at midnight and the query truncates both sides, so the first and last days
    // of a rule both count: a rule ending on the 31st still covers an entry of the 31st.
    query->ParamByName(u"entrada").SetAsDateTime(QDateTime(item.entrada, QTime(0, 0)));
    query->ParamByName(u"material").SetAsFloat(item.material);
    query->ParamByName(u"fornecedor").SetAsFloat(item.fornecedor);
    query->Open();
    // "U" is the answer when no rule, exception or supplier row is found.
    return query->IsEmpty() ? QStringLiteral("U") : query->Fields(0).AsString();
}

Decimal CalculaDiferencialAliquota(const Decimal& aliquotaIcms, const Decimal& aliquotaOrigem)
{
    // The difference in percentage points without its sign: 18 and 12 give 6 in either order.
    return (aliquotaIcms - aliquotaOrigem).Abs();
}

// The formula lives in the database package, so a change there changes the result here. The typed
// base is sent along with the flag that tells whether it was released, and the package receives
// both whichever way the flag stands.
Decimal CalculaBaseDifal(const ValoresDifal& v)
{
    auto query = core::ConsultaDataBase(QStringLiteral(
        "SELECT vorna_mat.pkg_item_entrada.calcula_base_dif_aliquota(:P_FORMA_CALCULO_DIFAL, :P_VALOR_MERCADORIA,\n"
        "  :P_DIFERENCIAL_ALIQUOTA, :P_ALIQUOTA_ESTADO_ORIGEM, :P_ALIQUOTA_ICMS_INTERNO, :P_LIBERA_BASE_DIF_ALIQUOTA,\n"
        "  :P_BASE_DIFERENCIAL_ALIQUOTA) BASE_DIFERENCIAL_ALIQUOTA FROM VORNA.DUAL"));
    query->ParamByName(u"P_FORMA_CALCULO_DIFAL").SetAsString(v.forma);
    query->ParamByName(u"P_VALOR_MERCADORIA").SetAsDecimal(v.mercadoria);
    query->ParamByName(u"P_DIFERENCIAL_ALIQUOTA").SetAsDecimal(v.diferencial);
    query->ParamByName(u"P_ALIQUOTA_ESTADO_ORIGEM").SetAsDecimal(v.aliquotaOrigem);
    query->ParamByName(u"P_ALIQUOTA_ICMS_INTERNO").SetAsDecimal(v.aliquotaInterno);
    query->ParamByName(u"P_LIBERA_BASE_DIF_ALIQUOTA").SetAsFloat(v.baseLiberada ? 1 : 0);
    query->ParamByName(u"P_BASE_DIFERENCIAL_ALIQUOTA").SetAsDecimal(v.baseDigitada);
    return data::DecimalOfValue(core::PrimeiroValor(*query));
}

// Takes the base as its own argument and ignores v.baseDigitada, so the value follows the base
// that was worked out. The package function's arguments are positional in the SQL and ordered
// differently from those of the base function: the base comes before the rate difference and the
// internal rate before the origin rate.
Decimal CalculaValorDifal(const ValoresDifal& v, const Decimal& base)
{
    auto query = core::ConsultaDataBase(QStringLiteral(
        "SELECT vorna_mat.pkg_item_entrada.calcula_valor_dif_aliquota(:P_FORMA_CALCULO_DIFAL, :P_VALOR_MERCADORIA,\n"
        "  :P_BASE_DIFERENCIAL_ALIQUOTA, :P_DIFERENCIAL_ALIQUOTA, :P_ALIQUOTA_ICMS_INTERNO,\n"
        "  :P_ALIQUOTA_ESTADO_ORIGEM) VALOR_DIFERENCIAL_ALIQUOTA FROM VORNA.DUAL"));
    query->ParamByName(u"P_FORMA_CALCULO_DIFAL").SetAsString(v.forma);
    query->ParamByName(u"P_VALOR_MERCADORIA").SetAsDecimal(v.mercadoria);
    query->ParamByName(u"P_BASE_DIFERENCIAL_ALIQUOTA").SetAsDecimal(base);
    query->ParamByName(u"P_DIFERENCIAL_ALIQUOTA").SetAsDecimal(v.diferencial);
    query->ParamByName(u"P_ALIQUOTA_ICMS_INTERNO").SetAsDecimal(v.aliquotaInterno);
    query->ParamByName(u"P_ALIQUOTA_ESTADO_ORIGEM").SetAsDecimal(v.aliquotaOrigem);
    return data::DecimalOfValue(core::PrimeiroValor(*query));
}

Difal CalculaDifal(const ValoresDifal& v)
{
    Difal d;
    // The base has to be worked out first, since the next call takes it as input; each of the two
    // steps is a query of its own.
    d.base = CalculaBaseDifal(v);
    d.valor = CalculaValorDifal(v, d.base);
    return d;
}

} // namespace ne::entry_invoice
