#include "entry_invoice/item/cfop_cst_item.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_fiscal.h"
#include "entry_invoice/item/grupo_desoneracao.h"
#include "entry_invoice/item/grupo_ibs_cbs.h"
#include "entry_invoice/item/grupo_monofasico.h"
#include "entry_invoice/item/grupo_pis_cofins_ipi.h"
#include "entry_invoice/item/impostos_do_item.h"
#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"
#include "entry_invoice/item/regras_cst_item.h"
#include "entry_invoice/tax_rules/codigos_imposto.h"
#include "platform/data/field.h"
#include "platform/data/query.h"

#include <algorithm>

namespace ne::entry_invoice {
namespace {

// The caption the form lays above an edit.
ui::Label* RotuloDe(ui::DBEdit* edit, const char* nome)
{
    for (ui::Label* rotulo : edit->parentWidget()->findChildren<ui::Label*>(QString(), Qt::FindDirectChildrenOnly))
        if (rotulo->x() == edit->x() && rotulo->y() == edit->y() - 18) {
            rotulo->setObjectName(QString::fromLatin1(nome));
            return rotulo;
        }
    return nullptr;
}

void Pinta(ui::Control* controle, const EstadoControle& estado, bool marcada)
{
    controle->SetEnabled(estado.habilitado);
    if (!dynamic_cast<ui::DBEdit*>(controle))
        return;
    switch (estado.pintura) {
    case PinturaControle::Padrao:
        controle->SetColor(ui::ColorFromName(estado.habilitado ? "clWindow" : "clMenu"));
        break;
    case PinturaControle::FaceBotao:
        controle->SetColor(ui::ColorFromName(estado.habilitado ? "clWindow" : "clBtnFace"));
        break;
    case PinturaControle::Amarelo:
        controle->SetColor(marcada ? ui::RGB(255, 255, 174) : ui::ColorFromName("clMenu"));
        controle->SetFontColor(marcada ? QColor(Qt::black) : ui::RGB(128, 128, 128));
        break;
    }
}

} // namespace

CfopCstItem::CfopCstItem(TF_Nota_Entrada_Detalhe_Item_Novo& form) : form_(form)
{
    RotuloDe(form_.DBEdit4, "Label4");
    RotuloDe(form_.DBEdit43, "Label56");
    auto* percentual = new ui::Label(form_.DBEdit4->parentWidget(), QStringLiteral("Label12"), QStringLiteral("%"));
    percentual->SetBounds(form_.DBEdit4->x() + form_.DBEdit4->width() + 2, form_.DBEdit4->y() + 3, 10, 16);
}

void CfopCstItem::Inicia()
{
    ImpostosDoItem& item = form_.Impostos();
    V_CteDifal = false;
    if (item.CampoNota(u"CODIGO_MODELO_DOCUMENTO").AsString() != u"57")
        return;
    auto q = core::ConsultaDataBase(QStringLiteral(
        "SELECT VORNA_MAT.PKG_ITEM_ENTRADA.CALCULA_DIFAL_CTE(:sequencial_nota_entrada) DIFAL FROM VORNA.DUAL"));
    q->ParamByName(u"sequencial_nota_entrada").SetAsFloat(item.CampoNota(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat());
    V_CteDifal = core::PrimeiroValor(*q).toDouble() > 0;
}

void CfopCstItem::VerificaTributacaoMonofasica(bool mostraAba)
{
    form_.TbS_TributacaoMonofasica->SetTabVisible(mostraAba);
    const QString cst = form_.Impostos().Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString();
    form_.V_TributacaoMonofasica = CstMonofasico(cst);
    AjustaRotulosMonofasico(form_.V_TributacaoMonofasica);
    if (mostraAba)
        AplicaRegrasMonofasicoPorCst(cst.right(2));
}

bool CfopCstItem::ProdutoMonofasico() const
{
    return core::TributacaoMonofasicaProduto(QStringLiteral("P"), form_.Impostos().Monofasico().SequencialProduto()) ==
           1;
}

void CfopCstItem::AjustaRotulosMonofasico(bool monofasico)
{
    const RotulosIcms r = RotulosMonofasico(monofasico);
    for (auto [nome, texto] : {std::pair{"Label4", &r.aliquota}, {"Label56", &r.base}, {"Label57", &r.valor}})
        if (auto* rotulo = form_.findChild<ui::Label*>(QString::fromLatin1(nome))) {
            rotulo->SetCaption(*texto);
            rotulo->adjustSize();  // the fuel's captions are longer
        }
    // The fuel's base caption runs longer than its edit: it ends before the value's.
    if (auto* base = form_.findChild<ui::Label*>(QStringLiteral("Label56")))
        base->move(std::min(form_.DBEdit43->x(), form_.DBEdit44->x() - 4 - base->width()), base->y());
    if (auto* percentual = form_.findChild<ui::Label*>(QStringLiteral("Label12")))
        percentual->SetVisible(r.percentualVisivel);
}

void CfopCstItem::AplicaRegrasMonofasicoPorCst(const QString& grupo)
{
    ImpostosDoItem& item = form_.Impostos();
    GrupoMonofasico& mono = item.Monofasico();
    GrupoDesoneracao& des = item.Desoneracao();
    GrupoIbsCbs& ibs = item.IbsCbs();
    SituacaoMonofasico s;
    s.monofasico = core::TributacaoMonofasicaCST(item.Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString());
    s.grupo = grupo;
    s.automatico = form_.vImpostoEntradaAutomatico;
    s.devolucao = item.CampoNota(u"DEVOLUCAO").AsInteger() == 1;
    s.solicitaBoletim = item.Detalhe().SolicitaBoletimOcorrencia() == 1;
    s.reducaoHabilitada = form_.DBEdit16->Enabled();
    s.liberaQtdRetencao = mono.CkB_Libera_qBCMonoReten->Checked();
    s.liberaValorRetencao = mono.CkB_LiberavICMSMonoReten->Checked();
    s.liberaQtdRetido = mono.CkB_LiberaqBCMonoRet->Checked();
    s.liberaValorRetido = mono.CkB_LiberavICMSMonoRet->Checked();

    using C = ControleMonofasico;
    // Each control with the release box whose tick paints it.
    const std::map<ControleMonofasico, std::pair<ui::Control*, ui::DBCheckBox*>> controles{
        {C::AliquotaIcms, {form_.DBEdit4, nullptr}},
        {C::BaseIcms, {form_.DBEdit43, nullptr}},
        {C::LiberaBaseIcms, {form_.chkLiberadaBaseICMS, nullptr}},
        {C::BaseIbsCbs, {ibs.bdeIBSBaseCalculo, nullptr}},
        {C::LiberaBaseIbsCbs, {ibs.cbkIBSBaseCalculo, nullptr}},
        {C::ReducaoIcms, {form_.DBEdit16, nullptr}},
        {C::IcmsDiferido, {form_.edtIcmsDiferido, nullptr}},
        {C::AliquotaDesoneracao, {des.Edt_AliquotaDesoneracao, nullptr}},
        {C::ValorDesoneracao, {des.Edt_ValorDesoneracao, nullptr}},
        {C::LiberaDesoneracao, {des.chkLiberadaValorDesoneracao, nullptr}},
        {C::IcmsDestacado, {des.Edt_ValorIcmsDestacadoNfe, nullptr}},
        {C::LiberaQtdRetencao, {mono.CkB_Libera_qBCMonoReten, nullptr}},
        {C::LiberaValorRetencao, {mono.CkB_LiberavICMSMonoReten, nullptr}},
        {C::QtdRetencao, {mono.BEdt_qBCMonoReten, mono.CkB_Libera_qBCMonoReten}},
        {C::ValorRetencao, {mono.Edt_vICMSMonoReten, mono.CkB_LiberavICMSMonoReten}},
        {C::PercentualDestino, {mono.Edt_PercentualDestino, nullptr}},
        {C::AdRemRetencao, {mono.BEdt_adRemICMSReten, nullptr}},
        {C::MotivoReducaoAdRem, {mono.Edt_MotivoReducaoAdRem, nullptr}},
        {C::LiberaQtdRetido, {mono.CkB_LiberaqBCMonoRet, nullptr}},
        {C::LiberaValorRetido, {mono.CkB_LiberavICMSMonoRet, nullptr}},
        {C::QtdRetido, {mono.Edt_qBCMonoRet, mono.CkB_LiberaqBCMonoRet}},
        {C::AdRemRetido, {mono.Edt_adRemICMSRet, nullptr}},
        {C::ValorRetido, {mono.Edt_vICMSMonoRet, mono.CkB_LiberavICMSMonoRet}},
    };
    for (const auto& [controle, estado] : RegrasMonofasicoPorCst(s)) {
        const auto& [alvo, caixa] = controles.at(controle);
        Pinta(alvo, estado, caixa && caixa->Checked());
    }
}

void CfopCstItem::HabilitaAbaDifal()
{
    const bool difal =
        AbaDifalVisivel(form_.Impostos().Campo(u"CODIGO_NATUREZA_OPERACAO").AsString(), V_CteDifal);
    form_.tbDifal->SetEnabled(difal);
    form_.tbDifal->SetTabVisible(difal);
}

void CfopCstItem::HabilitaIcmsDestacadoNfe(int tipoTributacao)
{
    ui::DBEdit* destacado = form_.Impostos().Desoneracao().Edt_ValorIcmsDestacadoNfe;
    if (const auto estado = IcmsDestacadoHabilitado(
            form_.V_TributacaoMonofasica, form_.Impostos().CampoNota(u"SITUACAO").AsString(), tipoTributacao)) {
        destacado->SetEnabled(estado->habilitado);
        if (estado->alteraLeitura)
            destacado->SetReadOnly(estado->somenteLeitura);
    }
    destacado->SetColor(ui::ColorFromName(destacado->Enabled() ? "clWindow" : "clMenu"));
    destacado->SetFontColor(destacado->Enabled() ? QColor(Qt::black) : ui::ColorFromName("clWindowText"));
}

void CfopCstItem::AjustaObsLivros(bool mudou)
{
    ImpostosDoItem& item = form_.Impostos();
    ui::DBCheckBox* livros = item.Desoneracao().dbCheckImprimeObsLivros;
    const auto tipo = [](const QString& cst) {
        return cst.trimmed().isEmpty()
                   ? QString()
                   : core::BuscaCampo(QStringLiteral("VORNA_FIS.SITUACAO_TRIBUTARIA"),
                                      QStringLiteral("CODIGO_TIPO_TRIBUTACAO"),
                                      QStringLiteral("CODIGO_SITUACAO_TRIBUTARIA"), {}, cst)
                         .toString();
    };
    SituacaoObsLivros s;
    s.situacaoNota = item.CampoNota(u"SITUACAO").AsString();
    s.habilitaCheck = form_.vHabilitaCheck;
    s.cstMudou = mudou;
    s.cstAnteriorVazio = form_.sit_trib_Old.trimmed().isEmpty();
    s.monofasico = form_.V_TributacaoMonofasica;
    // The old code's type only matters for a change between two codes.
    if (mudou && !s.cstAnteriorVazio && !s.monofasico) {
        s.tipoAnterior = tipo(form_.sit_trib_Old);
        s.tipoNovo = tipo(form_.sit_trib_New);
    }
    const ObsLivrosAoSairCst r = ObsLivrosAoSairDoCst(s);
    livros->SetEnabled(r.habilitado);
    using Acao = ObsLivrosAoSairCst::Acao;
    switch (r.acao) {
    case Acao::Nada:
        break;
    case Acao::Clica:
        if (livros->OnClick)
            livros->OnClick();
        break;
    case Acao::Marca:
    case Acao::Desmarca: {
        // The box shows the column: both change together, the box's own rule with them.
        const bool marca = r.acao == Acao::Marca;
        livros->SetChecked(marca);
        if (item.Editando())
            item.Grava(livros->DataField(), marca ? 1 : 0);
        break;
    }
    }
}

void CfopCstItem::ReiniciaPorCstAlterado()
{
    ImpostosDoItem& item = form_.Impostos();
    item.Grava(u"VALOR_ICMS_DESTACADO_NFE", 0);
    if (form_.V_TributacaoMonofasica) {
        // The fuel's rates of the new group, every value computed again.
        item.Monofasico().BuscaAliquotasMonofasico();
        for (const char* coluna : {"LIBERA_QBCMONORETEN", "LIBERA_VICMSMONORETEN", "LIBERA_QBCMONORET",
                                   "LIBERA_VICMSMONORET"})
            item.Grava(QString::fromLatin1(coluna), 0);
        return;
    }
    // An ordinary code keeps nothing of a fuel.
    for (const char* coluna : {"QBCMONORETEN", "ADREMICMSRETEN", "VICMSMONORETEN", "QBCMONORET", "ADREMICMSRET",
                               "VICMSMONORET", "VICMSMONOOP", "VICMSMONODIF"})
        item.Grava(QString::fromLatin1(coluna), 0);
    item.Grava(u"MOTREDADREM", 9);
    AjustaRotulosMonofasico(false);
}

void CfopCstItem::RecalculaPorLiminar()
{
    ImpostosDoItem& item = form_.Impostos();
    if (LiminarExcluirIcmsBasePis(item.CampoNota(u"CODIGO_FORNECEDOR").AsFloat()) != 1)
        return;
    item.Recalcula({.basePisCofins = true, .valorPis = !form_.chkLiberadoPIS->Checked(),
                    .valorCofins = !form_.chkLiberadoCOFINS->Checked()});
}

} // namespace ne::entry_invoice
