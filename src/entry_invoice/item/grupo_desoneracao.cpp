/*
 * Builds the item form's controls for the exempted ICMS and the fiscal-book remarks, and keeps the
 * item's columns in step with them. The constructor binds controls and handlers; Mostra then sets
 * what is enabled from the item as it stands. A changed rate goes from its exit handler through
 * the item's recalculation to CalculaDesoneracaoIcms, which gathers invoice, item and form data,
 * hands them to CalculaDesoneracao and stores the outcome. The release box is the shared switch:
 * while it is ticked, the exempted value is not computed here. The methods write item columns only
 * while the item is being edited.
 */
#include "entry_invoice/item/grupo_desoneracao.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "entry_invoice/item/controles_item.h"
#include "entry_invoice/item/impostos_do_item.h"
#include "entry_invoice/item/detalhe_do_item.h"
#include "entry_invoice/tax_rules/calculo_item.h"
#include "entry_invoice/tax_rules/desoneracao_icms.h"
#include "forms/pesquisa_global.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

namespace ne::entry_invoice {
namespace {

// NVL turns a null column into 0. Both callers compare the result with 1, so any other number
// counts as not required.
int ExigeBeneficioFiscalIcms(double empresa)
{
    return core::BuscaCampo(QStringLiteral("VORNA_FIS.EMPRESA"), QStringLiteral("NVL(EXIGE_BENEFICIO_FISCAL_ICMS, 0)"),
                            QStringLiteral("CODIGO_EMPRESA"), {}, empresa)
        .toInt();
}

// The query selects a constant, so only the presence of a row matters: a non-null first value
// means the company has a benefit registered for this tax situation code.
bool PossuiCodigoBeneficioIcms(const QString& cst, double empresa)
{
    auto q = core::ConsultaDataBase(QStringLiteral(
        "SELECT 1 FROM VORNA_FIS.EMPRESA_BENEFICIO_ICMS WHERE CODIGO_EMPRESA = :empresa "
        "AND CODIGO_SITUACAO_TRIBUTARIA = :cst"));
    q->ParamByName(u"empresa").SetAsFloat(empresa);
    q->ParamByName(u"cst").SetAsString(cst);
    return !core::PrimeiroValor(*q).isNull();
}

// Looks up the adjustment code by state and entry category, among the rows of purpose 'ID' only. A
// null result comes back as an empty string.
QString BuscaAjusteEfdDesoneracao(const QString& uf, double categoria)
{
    auto q = core::ConsultaDataBase(QStringLiteral(
        "SELECT CODIGO_AJUSTE COD_AJUSTE_ICMS_DESONERADO FROM VORNA_MAT.CATEGORIA_AJUSTES_EFD "
        "WHERE UF = :uf AND FINALIDADE = 'ID' AND SEQUENCIAL_CATEGORIA_ENTRADA = :categoria"));
    q->ParamByName(u"uf").SetAsString(uf);
    q->ParamByName(u"categoria").SetAsFloat(categoria);
    return core::PrimeiroValor(*q).toString();
}

} // namespace

// The controls are created on the form's tabs and tied to its item data source. The handlers
// capture this object, so it must live for as long as those controls can raise events.
GrupoDesoneracao::GrupoDesoneracao(ImpostosDoItem& item) : item_(item)
{
    auto& f = item_.form;
    const ControlesItem m(f.DS_Item);
    m.Rotulados(f.TabSheet10,
                {{&Edt_AliquotaDesoneracao, "Edt_AliquotaDesoneracao", "ALIQUOTA_DESONERACAO", "Alíq. Desoneração", 650, 56, 70},
                 {&Edt_ValorDesoneracao, "Edt_ValorDesoneracao", "VALOR_DESONERACAO", "Valor Desoneração", 780, 56, 90}});
    chkLiberadaValorDesoneracao =
        m.Caixa(f.TabSheet10, "chkLiberadaValorDesoneracao", {}, "LIBERA_VALOR_DESONERACAO1", 872, 76, 20);
    chkLiberadaValorDesoneracao->setToolTip(QStringLiteral("Alterar o valor da Desoneração"));
    m.Rotulados(f.TabSheet10,
                {{&Edt_CodAjuste, "Edt_CodAjuste", "COD_AJUSTE_ICMS_DESONERADO", "Cód. Ajuste EFD", 650, 106, 100},
                 {&Edt_ValorIcmsDestacadoNfe, "Edt_ValorIcmsDestacadoNfe", "VALOR_ICMS_DESTACADO_NFE",
                  "ICMS Destacado Nota", 780, 106, 100, 130}});
    m.Rotulo(f.TabSheet10, QStringLiteral("Motivo"), 650, 150, 50);
    DBTextMotivoDesoneracao = m.Texto(f.TabSheet10, "DBTextMotivoDesoneracao", "MOTIVO_DESONERACAO_ICMS", 700, 150, 40);
    // The rate is remembered on entry so that SaiDaAliquota can tell a real change from the focus
    // merely passing through.
    Edt_AliquotaDesoneracao->OnEnter = [this] { aliquotaAntes_ = item_.Campo(u"ALIQUOTA_DESONERACAO").AsFloat(); };
    Edt_AliquotaDesoneracao->OnExit = [this] { SaiDaAliquota(); };
    Edt_ValorIcmsDestacadoNfe->OnEnter = [this] {
        destacadoAntes_ = item_.Campo(u"VALOR_ICMS_DESTACADO_NFE").AsFloat();
    };
    Edt_ValorIcmsDestacadoNfe->OnExit = [this] { SaiDoDestacado(); };
    chkLiberadaValorDesoneracao->OnClick = [&f, this] { f.chkLiberadoClick(chkLiberadaValorDesoneracao); };

    tsObsLivros = m.Aba(f.PageControl4, "tsObsLivros", QStringLiteral("Obs. Livros"));
    dbCheckImprimeObsLivros =
        m.Caixa(tsObsLivros, "dbCheckImprimeObsLivros", QStringLiteral("Imprime na OBS. dos Livros"),
                "IMPRIME_OBS_LIVROS", 8, 8, 220);
    m.Rotulados(tsObsLivros, {{&DBEditCSTOBS, "DBEditCSTOBS", "IMPRIME_OBS_CST_ICMS_NOTA", "CST Nota", 8, 36, 50}});
    b_cst_obsicms = m.Botao(tsObsLivros, "b_cst_obsicms", 60, 54);
    DBText20ObsCst = m.Texto(tsObsLivros, "DBText20ObsCst", "DESC_CST_OBS_ICMS", 90, 56, 500);
    m.Rotulados(tsObsLivros,
                {{&DBEditObsAliq, "DBEditObsAliq", "IMPRIME_OBS_ALIQUOTA_ICMS", "Alíquota", 8, 86, 70},
                 {&DBEditObsAliqRed, "DBEditObsAliqRed", "IMPRIME_OBS_ALIQUOTA_REDUCAO", "Alíquota Redução", 138, 86, 70},
                 {&DBEditObsBase, "DBEditObsBase", "IMPRIME_OBS_BASE_CALCULO_ICMS", "Base Cálculo", 268, 86, 100},
                 {&DBEditObsValor, "DBEditObsValor", "IMPRIME_OBS_VALOR_ICMS", "Valor", 398, 86, 100}});
    // A click that comes while the form is not visible is ignored, since switching the remarks off
    // also erases their columns; Mostra applies the box's state instead.
    dbCheckImprimeObsLivros->OnClick = [this] {
        if (item_.form.isVisible())
            HabilitaObsLivros(dbCheckImprimeObsLivros->Checked());
    };
    LigaPesquisa(DBEditCSTOBS, b_cst_obsicms, [this] { PesquisaCstObs(); });
    DBEditCSTOBS->OnExit = [this] { SaiDoCstObs(); };
}

// Not a purely visual step: on an item being edited, both calls can also zero or clear columns
// whose controls they switch off.
void GrupoDesoneracao::Mostra()
{
    HabilitaCamposDesoneracao();
    HabilitaObsLivros(dbCheckImprimeObsLivros->Checked());
}

void GrupoDesoneracao::CalculaDesoneracaoIcms()
{
    // A released value belongs to the user, so the computation must not overwrite it.
    if (!item_.Editando() || chkLiberadaValorDesoneracao->Checked())
        return;
    auto& f = item_.form;
    const double empresa = item_.CampoNota(u"CODIGO_EMPRESA").AsFloat();
    ItemDesoneracao i;
    i.metodo = core::LeConfiguracao(QStringLiteral("calculo_faturamento")).toString();
    // A code already on the item wins, and the category's code is looked up only when the item has
    // none. Either one is written further down, and only if the result is positive and asks for an
    // adjustment.
    QString ajuste = item_.Campo(u"COD_AJUSTE_ICMS_DESONERADO").AsString();
    if (ajuste.isEmpty())
        ajuste = BuscaAjusteEfdDesoneracao(item_.CampoNota(u"UF_EMPRESA").AsString(),
                                           item_.CampoNota(u"SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat());
    i.exigeBeneficio = ExigeBeneficioFiscalIcms(empresa) == 1;
    i.aliquota = item_.Numero(u"ALIQUOTA_DESONERACAO");
    i.mercadoria = item_.Numero(u"VALOR_MERCADORIA");
    i.base = item_.Numero(u"BASE_CALCULO_ICMS");
    i.reducao = item_.Numero(u"REDUCAO_ICMS");
    i.valorAtual = item_.Numero(u"VALOR_DESONERACAO");
    // These three come from the form's current variables, not from item columns, so they must
    // already match the item's tax codes when this runs.
    i.tipoTributacao = f.V_CodigoTipoTributacao;
    i.diferimento = f.V_Diferimento;
    i.tipoReducao = f.V_CodigoTipoReducao;
    i.resolucaoSefaz = int(item_.Campo(u"POSSUI_RESOLUCAO_ICMS_SEFAZ").AsInteger());
    i.possuiBeneficio = PossuiCodigoBeneficioIcms(item_.Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString(), empresa);
    i.suframa = !item_.CampoNota(u"SUFRAMA").AsString().trimmed().isEmpty();
    // The validity day itself still counts: with a validity of 31 March, an entry on 31 March is
    // valid and one on 1 April is not. A missing date gives an invalid QDate and so no validity.
    const QDate validade = item_.CampoNota(u"DATA_VALIDADE_SUFRAMA").AsDateTime().date();
    i.suframaValida = validade.isValid() && item_.CampoNota(u"DATA_ENTRADA").AsDateTime().date() <= validade;
    i.orgaoPublico = item_.CampoNota(u"ORGAO_PUBLICO").AsInteger() == 1;
    Desoneracao d;
    try {
        d = CalculaDesoneracao(i);
    } catch (const ECalculoItem& e) {
        // The calculation refused the data: the user is told why, and the item keeps the value,
        // reason and code it had.
        ui::MessageDlg(QString::fromStdString(e.what()), ui::mtWarning, ui::mbOK);
        return;
    }
    switch (d.acao) {
    case Desoneracao::Acao::Nada:
        return;
    // Clearing removes all three together, so no reason or adjustment code is left behind beside a
    // zero value.
    case Desoneracao::Acao::Limpa:
        item_.Grava(u"VALOR_DESONERACAO", 0);
        item_.Campo(u"MOTIVO_DESONERACAO_ICMS").Clear();
        item_.Campo(u"COD_AJUSTE_ICMS_DESONERADO").Clear();
        return;
    case Desoneracao::Acao::Grava:
    case Desoneracao::Acao::Suframa:
        // The value is stored whatever its sign, but reason and code are written only beside a
        // positive one. A result of 0 therefore sets the value to 0 and does not touch the other
        // two columns.
        item_.GravaNumero(u"VALOR_DESONERACAO", d.valor);
        if (d.valor.Sign() > 0) {
            item_.Grava(u"MOTIVO_DESONERACAO_ICMS", d.motivo);
            if (d.comAjuste)
                item_.Grava(u"COD_AJUSTE_ICMS_DESONERADO", ajuste);
        }
        return;
    }
}

// Decides from the category, the item's reason and the company whether the rate and the release
// box are open. The value field follows the release box alone. Under single-phase taxation it
// returns at once and leaves the controls and columns as they are.
void GrupoDesoneracao::HabilitaCamposDesoneracao()
{
    auto& f = item_.form;
    if (f.V_TributacaoMonofasica)
        return;
    const bool devolucao = item_.Detalhe().SolicitaBoletimOcorrencia() == 1;
    const bool temMotivo = !item_.Campo(u"MOTIVO_DESONERACAO_ICMS").AsString().isEmpty();
    const bool regimeEspecial = f.Q_Categoria->Active() &&
                                f.Q_Categoria->FieldByName(u"POSSUI_REGIME_ESPECIAL").AsInteger() == 1;
    // When the category asks for a return bulletin, a reason on the item or the company's benefit
    // requirement opens the rate; otherwise only the category's special regime does. A reason on
    // an ordinary entry therefore does not open it.
    const bool aliquota =
        devolucao ? temMotivo || ExigeBeneficioFiscalIcms(item_.CampoNota(u"CODIGO_EMPRESA").AsFloat()) == 1
                  : regimeEspecial;
    Edt_AliquotaDesoneracao->SetEnabled(aliquota);
    Edt_ValorDesoneracao->SetEnabled(chkLiberadaValorDesoneracao->Checked());
    for (ui::DBEdit* e : {Edt_AliquotaDesoneracao, Edt_ValorDesoneracao})
        e->SetColor(ui::ColorFromName(e->Enabled() ? "clWindow" : "clMenu"));
    chkLiberadaValorDesoneracao->SetEnabled(aliquota);
    // Without a return, a reason or a special regime there is no ground for an exemption, so
    // leftovers are zeroed. An ordinary item that has a reason keeps its figures even though its
    // rate is closed.
    if (!devolucao && !temMotivo && !regimeEspecial && item_.Editando())
        for (const char* coluna : {"VALOR_DESONERACAO", "ALIQUOTA_DESONERACAO", "LIBERA_VALOR_DESONERACAO1"})
            item_.Grava(QString::fromLatin1(coluna), 0);
}

void GrupoDesoneracao::SaiDaAliquota()
{
    if (!item_.Editando())
        return;
    const bool mudou = item_.Campo(u"ALIQUOTA_DESONERACAO").AsFloat() != aliquotaAntes_;
    // A new rate withdraws the release first, because the box is read again just below and once
    // more inside CalculaDesoneracaoIcms; a box still ticked would hold back the new value.
    if (mudou)
        item_.LimpaLiberacao(chkLiberadaValorDesoneracao);
    item_.Recalcula({.valorDesoneracao = !chkLiberadaValorDesoneracao->Checked()});
    if (mudou)
        CalculaDesoneracaoIcms();
}

// The PIS/COFINS bases depend on the highlighted ICMS.
void GrupoDesoneracao::SaiDoDestacado()
{
    // Leaving the field with the amount it had on entry does nothing, which spares a needless
    // recalculation.
    if (!item_.Editando() || item_.Campo(u"VALOR_ICMS_DESTACADO_NFE").AsFloat() == destacadoAntes_)
        return;
    auto& f = item_.form;
    // The shared base is always recomputed, while a PIS or COFINS value whose release box is
    // ticked stays as typed.
    item_.Recalcula({.basePisCofins = true, .valorPis = !f.chkLiberadoPIS->Checked(),
                     .valorCofins = !f.chkLiberadoCOFINS->Checked()});
}

// Switching the remarks on only opens the fields; switching them off also erases what they held,
// so ticking the box again starts from empty remarks.
void GrupoDesoneracao::HabilitaObsLivros(bool imprime)
{
    // The list type is spelled out because it mixes edits with a button, which share only the base
    // class. The colour loop below takes the edits alone.
    for (ui::Control* c : std::initializer_list<ui::Control*>{DBEditObsAliq, DBEditCSTOBS, DBEditObsAliqRed,
                                                              DBEditObsBase, DBEditObsValor, b_cst_obsicms})
        c->SetEnabled(imprime);
    for (ui::DBEdit* e : {DBEditObsAliq, DBEditCSTOBS, DBEditObsAliqRed, DBEditObsBase, DBEditObsValor})
        e->SetColor(ui::ColorFromName(imprime ? "clWindow" : "clMenu"));
    if (imprime)
        return;
    // The caption is emptied even when the item is not being edited; the columns below are touched
    // only in edit.
    DBText20ObsCst->SetCaption(QString());
    if (!item_.Editando())
        return;
    for (const char* coluna : {"IMPRIME_OBS_ALIQUOTA_ICMS", "IMPRIME_OBS_VALOR_ICMS", "IMPRIME_OBS_BASE_CALCULO_ICMS"})
        item_.Grava(QString::fromLatin1(coluna), 0);
    // The tax situation is a code, so it is cleared to null, whereas the rates, amounts and flag
    // around it go to 0.
    item_.Campo(u"IMPRIME_OBS_CST_ICMS_NOTA").Clear();
    item_.Grava(u"IMPRIME_OBS_ALIQUOTA_REDUCAO", 0);
    item_.Grava(u"IMPRIME_OBS_LIVROS", 0);
}

void GrupoDesoneracao::PesquisaCstObs()
{
    DBEditCSTOBS->SetFocus();
    const QVariant codigo = forms::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT /*PRG #1757*/ DESCRICAO \"Descrição\", CODIGO_SITUACAO_TRIBUTARIA \"Código\"\n"
                       "  FROM VORNA_FIS.SITUACAO_TRIBUTARIA ORDER BY DESCRICAO"),
        2, 1, 1, forms::pgWordSearch);
    // A null result means nothing was picked, and the code already on the item stays.
    if (codigo.isNull() || !item_.Editando())
        return;
    item_.Grava(u"IMPRIME_OBS_CST_ICMS_NOTA", codigo);
    // The code was set by the program, not typed, so the exit step is called directly to fetch its
    // description.
    SaiDoCstObs();
}

// Keeps the stored description in step with the code. It serves both the field's exit and the
// search, which calls it as its last step.
void GrupoDesoneracao::SaiDoCstObs()
{
    if (!item_.Editando())
        return;
    const QString cst = item_.Campo(u"IMPRIME_OBS_CST_ICMS_NOTA").AsString().trimmed();
    if (cst.isEmpty()) {
        item_.Campo(u"DESC_CST_OBS_ICMS").Clear();
        // Abort leaves the handler here, so the lookup below does not run with a blank code.
        Abort();
    }
    item_.Grava(u"DESC_CST_OBS_ICMS",
                core::BuscaCampo(QStringLiteral("VORNA_FIS.SITUACAO_TRIBUTARIA"), QStringLiteral("DESCRICAO"),
                                 QStringLiteral("CODIGO_SITUACAO_TRIBUTARIA"), {}, cst)
                    .toString());
}

} // namespace ne::entry_invoice
