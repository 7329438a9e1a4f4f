#include "entry_invoice/item/grupo_monofasico.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_fiscal.h"
#include "entry_invoice/item/cfop_cst_item.h"
#include "entry_invoice/item/controles_item.h"
#include "entry_invoice/item/impostos_do_item.h"
#include "entry_invoice/tax_rules/calculo_item.h"
#include "entry_invoice/tax_rules/icms_monofasico.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"

namespace ne::entry_invoice {

GrupoMonofasico::GrupoMonofasico(ImpostosDoItem& item) : item_(item)
{
    auto& f = item_.form;
    auto* aba = f.TbS_TributacaoMonofasica;
    const ControlesItem m(f.DS_Item);
    m.Rotulados(aba, {{&BEdt_qBCMonoReten, "BEdt_qBCMonoReten", "QBCMONORETEN", "Qtd. Sujeita Retenção", 8, 6, 100, 140}});
    CkB_Libera_qBCMonoReten = m.Caixa(aba, "CkB_Libera_qBCMonoReten", {}, "LIBERA_QBCMONORETEN", 110, 26, 20);
    m.Rotulados(aba, {{&BEdt_adRemICMSReten, "BEdt_adRemICMSReten", "ADREMICMSRETEN", "Alíq. Ad Rem Retenção", 150, 6, 90, 140},
                      {&Edt_vICMSMonoReten, "Edt_vICMSMonoReten", "VICMSMONORETEN", "ICMS Retenção", 300, 6, 100}});
    CkB_LiberavICMSMonoReten = m.Caixa(aba, "CkB_LiberavICMSMonoReten", {}, "LIBERA_VICMSMONORETEN", 402, 26, 20);
    m.Rotulados(aba, {{&Edt_PercentualDestino, "Edt_PercentualDestino", "PERCENTUAL_DESTINO", "% Destino", 440, 6, 70},
                      {&Edt_IndiceMistura, "Edt_IndiceMistura", "PERCENTUAL_INDICE_MISTURA", "% Índice Mistura", 570, 6, 70},
                      {&Edt_qBCMonoRet, "Edt_qBCMonoRet", "QBCMONORET", "Qtd. Retida Anteriormente", 8, 56, 100, 160}});
    CkB_LiberaqBCMonoRet = m.Caixa(aba, "CkB_LiberaqBCMonoRet", {}, "LIBERA_QBCMONORET", 110, 76, 20);
    m.Rotulados(aba, {{&Edt_adRemICMSRet, "Edt_adRemICMSRet", "ADREMICMSRET", "Alíq. Ad Rem Retido", 170, 56, 90, 130},
                      {&Edt_vICMSMonoRet, "Edt_vICMSMonoRet", "VICMSMONORET", "ICMS Retido", 300, 56, 100}});
    CkB_LiberavICMSMonoRet = m.Caixa(aba, "CkB_LiberavICMSMonoRet", {}, "LIBERA_VICMSMONORET", 402, 76, 20);
    m.Rotulados(aba, {{&Edt_vICMSMonoOp, "Edt_vICMSMonoOp", "VICMSMONOOP", "ICMS da Operação", 8, 106, 100},
                      {&Edt_vICMSMonoDif, "Edt_vICMSMonoDif", "VICMSMONODIF", "ICMS Diferido", 150, 106, 100},
                      {&Edt_MotivoReducaoAdRem, "Edt_MotivoReducaoAdRem", "MOTREDADREM",
                       "Motivo Redução (1 Transp. coletivo, 9 Outros)", 300, 106, 40, 300}});
    for (ui::DBEdit* calculado : {Edt_vICMSMonoReten, Edt_vICMSMonoRet, Edt_vICMSMonoOp, Edt_vICMSMonoDif,
                                  Edt_IndiceMistura})
        calculado->SetEnabled(false);
    // A changed quantity or rate recomputes; the destination share reloads the rates first.
    for (ui::DBEdit* edit : {BEdt_qBCMonoReten, BEdt_adRemICMSReten, Edt_qBCMonoRet, Edt_adRemICMSRet,
                             Edt_PercentualDestino}) {
        edit->OnEnter = [this, edit] { antes_ = edit->Field() ? edit->Field()->AsFloat() : 0; };
        edit->OnExit = [this, edit] {
            if (!item_.Editando() || !edit->Field() || edit->Field()->AsFloat() == antes_)
                return;
            if (edit == Edt_PercentualDestino)
                BuscaAliquotasMonofasico();
            CalculaIcmsMonofasico();
        };
    }
    for (auto [caixa, edit] : {std::pair{CkB_Libera_qBCMonoReten, BEdt_qBCMonoReten},
                               {CkB_LiberavICMSMonoReten, Edt_vICMSMonoReten},
                               {CkB_LiberaqBCMonoRet, Edt_qBCMonoRet},
                               {CkB_LiberavICMSMonoRet, Edt_vICMSMonoRet}})
        caixa->OnClick = [this, caixa = caixa, edit = edit] { LiberaCampo(caixa, edit); };
}

void GrupoMonofasico::LiberaCampo(ui::DBCheckBox* caixa, ui::DBEdit* edit)
{
    if (!item_.Editando())
        return;
    item_.Grava(caixa->DataField(), caixa->Checked() ? 1 : 0);
    if (item_.Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString().trimmed().isEmpty())
        return;
    edit->SetEnabled(true);
    CampoEdit campo(*edit, *edit->Field());
    CaixaDe liberacao(*caixa);
    LiberaEdicaoCampo(campo, &liberacao);
    if (caixa->Checked() && edit->CanFocus())
        edit->SetFocus();
    // Only the user's click recomputes; a box changed from code does not.
    if (item_.form.ActiveControl() == caixa)
        CalculaIcmsMonofasico();
}

double GrupoMonofasico::SequencialProduto() const
{
    return core::BuscaCampo(QStringLiteral("VORNA_VEN.PRODUTO"), QStringLiteral("MIN(SEQUENCIAL_PRODUTO)"),
                            QStringLiteral("CODIGO_MATERIAL"), {}, item_.Campo(u"CODIGO_MATERIAL").AsFloat())
        .toDouble();
}

namespace {

// A returned fuel goes back under the rates the sale used: the client's ICMS
// group for its region and the item's tax situation.
const QString kGrupoIcmsDevolucao = QStringLiteral(R"(SELECT I.ALIQUOTA, I.ADREMICMSRET, I.REDUCAO, I.MOTREDADREM,
  I.ICMS_DIFERIDO, I.ALIQUOTA_DESTINO,
  CASE WHEN MA.TIPO_MATERIAL = 'P' THEN PR.INDICE_MISTURA ELSE MA.INDICE_MISTURA END INDICE_MISTURA
  FROM VORNA_VEN.ITEM_GRUPO_ICMS I
  JOIN VORNA_VEN.PRODUTO PR ON PR.SEQUENCIAL_GRUPO_ICMS = I.SEQUENCIAL_GRUPO_ICMS
  JOIN VORNA_MAT.MATERIAL MA ON MA.CODIGO_MATERIAL = PR.CODIGO_MATERIAL
 WHERE PR.CODIGO_MATERIAL = :MATERIAL AND I.DESTINO = :DESTINO AND I.CODIGO_SITUACAO_TRIBUTARIA = :CST)");

Decimal NumeroOuZero(data::Query& q, const char16_t* coluna)
{
    const data::Field& f = q.FieldByName(coluna);
    return f.IsNull() ? Decimal() : Decimal::FromDouble(f.AsFloat());
}

} // namespace

void GrupoMonofasico::BuscaAliquotasMonofasico()
{
    auto& f = item_.form;
    const QString cst = item_.Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString();
    AliquotasMonofasico a;
    if (item_.Detalhe().SolicitaBoletimOcorrencia() == 1) {
        auto grupo = core::ConsultaDataBase(kGrupoIcmsDevolucao);
        grupo->ParamByName(u"MATERIAL").SetAsFloat(item_.Campo(u"CODIGO_MATERIAL").AsFloat());
        grupo->ParamByName(u"DESTINO").SetAsString(core::RegiaoUFCliente(item_.CampoNota(u"CODIGO_CLIENTE").AsFloat()));
        grupo->ParamByName(u"CST").SetAsString(cst);
        grupo->Open();
        a.motivoReducao = 9;
        if (!grupo->IsEmpty()) {
            a.adRem = NumeroOuZero(*grupo, u"ALIQUOTA");
            a.adRemRetencao = a.adRem;
            a.adRemRetido = NumeroOuZero(*grupo, u"ADREMICMSRET");
            a.reducao = NumeroOuZero(*grupo, u"REDUCAO");
            if (!grupo->FieldByName(u"MOTREDADREM").IsNull())
                a.motivoReducao = int(grupo->FieldByName(u"MOTREDADREM").AsInteger());
            a.diferimento = NumeroOuZero(*grupo, u"ICMS_DIFERIDO");
            a.percentualDestino = NumeroOuZero(*grupo, u"ALIQUOTA_DESTINO");
            a.indiceMistura = NumeroOuZero(*grupo, u"INDICE_MISTURA");
        }
    } else {
        double adRem = 0, indiceMistura = 0;
        core::DadosCombustivelMonofasico(adRem, indiceMistura, item_.Campo(u"CODIGO_MATERIAL").AsFloat(),
                                         item_.CampoNota(u"DATA_ENTRADA").AsDateTime());
        a.adRem = Decimal::FromDouble(adRem);
        a.indiceMistura = Decimal::FromDouble(indiceMistura);
        a.reducao = item_.Numero(u"REDUCAO_ICMS");
        a.diferimento = item_.Numero(u"ICMS_DIFERIDO");
        a.adRemRetencao = item_.Numero(u"ADREMICMSRETEN");
        a.motivoReducao = item_.Campo(u"MOTREDADREM").IsNull() ? 9 : int(item_.Campo(u"MOTREDADREM").AsInteger());
        a.percentualDestino = item_.Numero(u"PERCENTUAL_DESTINO");
        a.adRemRetido = f.vImpostoEntradaAutomatico ? item_.Numero(u"ADREMICMSRET") : a.adRem;
    }
    f.CfopCst().VerificaTributacaoMonofasica(f.CfopCst().ProdutoMonofasico());
    if (!item_.Editando())
        return;
    for (const auto& [coluna, valor] :
         ColunasMonofasicoPorGrupo(core::TributacaoMonofasicaCST(cst), GrupoCstMonofasico(cst), a))
        item_.GravaNumero(coluna, valor);
}

void GrupoMonofasico::CalculaIcmsMonofasico()
{
    const QString cst = item_.Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString();
    if (!item_.Editando() || !core::TributacaoMonofasicaCST(cst) || item_.Campo(u"CODIGO_MATERIAL").IsNull())
        return;
    auto& f = item_.form;
    const double produto = SequencialProduto();
    f.CfopCst().VerificaTributacaoMonofasica(core::TributacaoMonofasicaProduto(QStringLiteral("P"), produto) == 1);
    ItemMonofasico i;
    i.grupo = GrupoCstMonofasico(cst);
    i.quantidadeTributavel = QuantidadeUnidadeTributavel(core::UnidadeTributavelProduto(produto),
                                                         item_.Campo(u"CODIGO_UNIDADE_MEDIDA").AsString(),
                                                         item_.Numero(u"QUANTIDADE_UND"));
    i.aliquota = item_.Numero(u"ICMS");
    i.indiceMistura = item_.Numero(u"PERCENTUAL_INDICE_MISTURA");
    i.percentualDestino = item_.Numero(u"PERCENTUAL_DESTINO");
    i.icmsDiferido = item_.Numero(u"ICMS_DIFERIDO");
    i.adRemRetencao = item_.Numero(u"ADREMICMSRETEN");
    i.adRemRetido = item_.Numero(u"ADREMICMSRET");
    i.produtoAnp = item_.Campo(u"CODIGO_PRODUTO_ANP").AsString();
    i.base = item_.Numero(u"BASE_CALCULO_ICMS");
    i.valorIcms = item_.Numero(u"VALOR_ICMS_NFE");
    i.qBcMonoReten = item_.Numero(u"QBCMONORETEN");
    i.vIcmsMonoReten = item_.Numero(u"VICMSMONORETEN");
    i.qBcMonoRet = item_.Numero(u"QBCMONORET");
    i.vIcmsMonoRet = item_.Numero(u"VICMSMONORET");
    i.vIcmsMonoOp = item_.Numero(u"VICMSMONOOP");
    i.vIcmsMonoDif = item_.Numero(u"VICMSMONODIF");
    i.baseLiberada = f.chkLiberadaBaseICMS->Checked();
    i.valorLiberado = f.chkLiberadoICMS->Checked();
    i.qBcMonoRetenLiberada = CkB_Libera_qBCMonoReten->Checked();
    i.vIcmsMonoRetenLiberado = CkB_LiberavICMSMonoReten->Checked();
    i.qBcMonoRetLiberada = CkB_LiberaqBCMonoRet->Checked();
    i.vIcmsMonoRetLiberado = CkB_LiberavICMSMonoRet->Checked();
    ItemMonofasico r;
    try {
        r = entry_invoice::CalculaIcmsMonofasico(i);
    } catch (const ECalculoItem& e) {
        // Nothing is stored of values that cannot be computed.
        ui::MessageDlg(QString::fromStdString(e.what()), ui::mtWarning, ui::mbOK);
        return;
    }
    item_.Grava(u"BASE_DIFERENCIAL_ALIQUOTA", 0);
    item_.Grava(u"VALOR_ICMS_DESTACADO_NFE", 0);
    for (auto [valor, coluna] : {std::pair{&r.base, "BASE_CALCULO_ICMS"}, {&r.valorIcms, "VALOR_ICMS_NFE"},
                                 {&r.qBcMonoReten, "QBCMONORETEN"}, {&r.vIcmsMonoReten, "VICMSMONORETEN"},
                                 {&r.qBcMonoRet, "QBCMONORET"}, {&r.vIcmsMonoRet, "VICMSMONORET"},
                                 {&r.vIcmsMonoOp, "VICMSMONOOP"}, {&r.vIcmsMonoDif, "VICMSMONODIF"}})
        item_.GravaNumero(QString::fromLatin1(coluna), *valor);
}

} // namespace ne::entry_invoice
