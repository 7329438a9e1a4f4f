#include "entry_invoice/item/grupo_pis_cofins_ipi.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "entry_invoice/item/controles_item.h"
#include "entry_invoice/item/impostos_do_item.h"
#include "forms/pesquisa_global.h"
#include "platform/data/field.h"
#include "platform/data/query.h"

namespace ne::entry_invoice {
namespace {

// The search dialog over `sql` with its bound values; the chosen code, Null when none.
QVariant Escolhe(ui::DBEdit* edit, const QString& sql, int resultado, int pesquisa, const data::Params& parametros = {})
{
    edit->SetFocus();
    return forms::F_PesquisaGlobal2->Open(sql, resultado, pesquisa, 1, forms::pgWordSearch, parametros);
}

// The credits of a CFOP list, for the item's CFOP as the number it is
// (" 01101" is CFOP 1101); text that is no number lists nothing.
QString CreditosDoCfop(const char* tabela, const char* tabelaCfop, const char* coluna)
{
    return QStringLiteral("SELECT /*PRG #1757*/ T.CODIGO_CREDITO \"Código\", T.DESCRICAO \"Descrição\"\n"
                          "  FROM VORNA_FIS.%1 T JOIN VORNA_FIS.%2 C ON C.%3 = T.CODIGO_CREDITO\n"
                          " WHERE C.CODIGO_NATUREZA_OPERACAO = :CFOP\n ORDER BY T.CODIGO_CREDITO")
        .arg(QString::fromLatin1(tabela), QString::fromLatin1(tabelaCfop), QString::fromLatin1(coluna));
}
data::Params ParametroCfop(const QString& cfop)
{
    bool numero = false;
    const qlonglong codigo = cfop.trimmed().toLongLong(&numero);
    data::Params p;
    data::Param& param = p.CreateParam(data::ftString, QStringLiteral("CFOP"));
    // Text that is no number is bound as null, so that the dialog lists
    // nothing rather than the credits of the CFOP searched before.
    param.SetValue(numero ? QVariant(QString::number(codigo)) : QVariant());
    return p;
}

} // namespace

GrupoPisCofinsIpi::GrupoPisCofinsIpi(ImpostosDoItem& item) : item_(item)
{
    auto& f = item_.form;
    LigaPesquisa(f.DBEdit49, f.b_base_credito, [this] { PesquisaBaseCredito(); });
    LigaPesquisa(f.DBEdit50, f.b_tipo_credito, [this] { PesquisaTipoCredito(); });
    LigaPesquisa(f.DBEdit51, f.b_sit_pis_cofins, [this] { PesquisaCstPisCofins(); });
    LigaPesquisa(f.DBEdit38, f.SpeedButton11, [this] { PesquisaCstIpi(); });
    const ControlesItem m(f.DS_Item);
    m.Rotulados(f.TabSheetPisCofins, {{&DBEdit52, "DBEdit52", "BASE_CALCULO_PIS", "Base PIS", 700, 6, 90},
                                      {&Edt_BaseCalculoCofins, "Edt_BaseCalculoCofins", "BASE_CALCULO_COFINS",
                                       "Base COFINS", 820, 6, 90}});
    LigaValores();
}

// Each value edit keeps its value on entry; a changed value puts the
// released values of its tax back under computation; every exit recomputes.
void GrupoPisCofinsIpi::LigaValores()
{
    auto& f = item_.form;
    auto liga = [this](ui::DBEdit* edit, double* antes, std::vector<ui::DBCheckBox*> liberacoes,
                       std::function<AtualizaItem()> atualiza, bool custo) {
        edit->OnEnter = [edit, antes] { *antes = edit->Field() ? edit->Field()->AsFloat() : 0; };
        edit->OnExit = [this, edit, antes, liberacoes, atualiza, custo] {
            if (!item_.Editando() || !edit->Field())
                return;
            if (edit->Field()->AsFloat() != *antes)
                for (ui::DBCheckBox* caixa : liberacoes)
                    item_.LimpaLiberacao(caixa);
            item_.Recalcula(atualiza());
            if (custo)
                item_.form.Valor_Unitario();
        };
    };
    auto* pis = f.chkLiberadoPIS;
    auto* cofins = f.chkLiberadoCOFINS;
    auto* iss = f.chkLiberadoISS;
    const auto pisCofins = [pis, cofins] {
        return AtualizaItem{.valorPis = !pis->Checked(), .valorCofins = !cofins->Checked()};
    };
    liga(DBEdit52, &basePisAntes_, {pis, cofins}, pisCofins, false);
    liga(Edt_BaseCalculoCofins, &baseCofinsAntes_, {cofins}, pisCofins, false);
    liga(f.DBEdit53, &aliqPisAntes_, {pis}, [pis] { return AtualizaItem{.valorPis = !pis->Checked()}; }, true);
    liga(f.DBEdit54, &aliqCofinsAntes_, {cofins}, [cofins] { return AtualizaItem{.valorCofins = !cofins->Checked()}; },
         true);
    const auto valorIss = [iss] { return AtualizaItem{.valorIss = !iss->Checked()}; };
    liga(f.DBEdit58, &baseIssAntes_, {iss}, valorIss, false);
    liga(f.DBEdit59, &aliqIssAntes_, {iss}, valorIss, false);
}

void GrupoPisCofinsIpi::AplicaCstPisCofins(const QString& cst, bool mudou)
{
    if (item_.CampoNota(u"SITUACAO").AsString() == u"F")
        return;
    auto q = core::ConsultaDataBase(QStringLiteral(R"(SELECT /*PRG #1757*/ NVL(S.CODIGO_TIPO_TRIBUTACAO, 0),
  NVL(S.INCIDE_CUSTO_MEDIO, 0),
  CASE WHEN NVL(E.INCIDENCIA_TRIB_PIS_COFINS, 1) = 1 THEN S.ALIQ_PIS_NAO_CUMULATIVO ELSE S.ALIQ_PIS_CUMULATIVO END,
  CASE WHEN NVL(E.INCIDENCIA_TRIB_PIS_COFINS, 1) = 1 THEN S.ALIQ_COFINS_NAO_CUMULATIVO ELSE S.ALIQ_COFINS_CUMULATIVO END,
  NVL(S.POSSUI_EXCECAO_BASE_PIS_COFINS, 0), NVL(S.DEDUZ_ICMS_BASE_PIS, 0), NVL(S.DEDUZ_ICMS_BASE_COFINS, 0),
  NVL(S.DEDUZ_FECP_BASE_PIS, 0), NVL(S.DEDUZ_FECP_BASE_COFINS, 0)
  FROM VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS S
  LEFT JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = :empresa
 WHERE S.CODIGO_SITUACAO_PIS_COFINS = :cst)"));
    q->ParamByName(u"empresa").SetAsFloat(item_.CampoNota(u"CODIGO_EMPRESA").AsFloat());
    q->ParamByName(u"cst").SetAsString(cst);
    q->Open();
    if (q->IsEmpty())
        return;
    auto& f = item_.form;
    // Taxed codes that enter the average cost credit both taxes.
    const bool credita = q->Fields(0).AsInteger() == 1 && q->Fields(1).AsInteger() == 1;
    for (ui::DBCheckBox* caixa : {f.cbPis, f.cbCofins}) {
        caixa->SetChecked(credita);
        caixa->SetEnabled(false);
    }
    const char* excecoes[] = {"POSSUI_EXCECAO_BASE_PIS_COFINS", "DEDUZ_ICMS_BASE_PIS", "DEDUZ_ICMS_BASE_COFINS",
                              "DEDUZ_FECP_BASE_PIS", "DEDUZ_FECP_BASE_COFINS"};
    for (int i = 0; i < 5; ++i)
        item_.Grava(QString::fromLatin1(excecoes[i]), q->Fields(4 + i).AsInteger());
    if (mudou) {
        item_.Grava(u"ALIQUOTA_PERCENTUAL_PIS", q->Fields(2).IsNull() ? QVariant(0) : q->Fields(2).Value());
        item_.Grava(u"ALIQUOTA_PERCENTUAL_COFINS", q->Fields(3).IsNull() ? QVariant(0) : q->Fields(3).Value());
    }
}

int LiminarExcluirIcmsBasePis(double fornecedor)
{
    return core::BuscaCampo(QStringLiteral("VORNA_MAT.FORNECEDOR"), QStringLiteral("NVL(LIMINAR_EXCLUIR_ICMS_BASE_PIS, 0)"),
                            QStringLiteral("CODIGO_FORNECEDOR"), {}, fornecedor)
        .toInt();
}

std::optional<BasesPisCofins> GrupoPisCofinsIpi::BasesSemIcms(const Decimal& mercadoria, const Decimal& despesas,
                                                              const Decimal& desconto, const Decimal& frete) const
{
    if (LiminarExcluirIcmsBasePis(item_.CampoNota(u"CODIGO_FORNECEDOR").AsFloat()) != 1)
        return std::nullopt;
    DeducoesPisCofins deduz;
    auto marcado = [](const QVariant& v) { return v.toInt() == 1; };
    if (item_.Campo(u"POSSUI_EXCECAO_BASE_PIS_COFINS").AsInteger() == 1) {
        deduz = {item_.Campo(u"DEDUZ_ICMS_BASE_PIS").AsInteger() == 1,
                 item_.Campo(u"DEDUZ_ICMS_BASE_COFINS").AsInteger() == 1,
                 item_.Campo(u"DEDUZ_FECP_BASE_PIS").AsInteger() == 1,
                 item_.Campo(u"DEDUZ_FECP_BASE_COFINS").AsInteger() == 1};
    } else {
        auto empresa = core::ConsultaDataBase(QStringLiteral(
            "SELECT NVL(DEDUZ_ICMS_PIS, 0), NVL(DEDUZ_ICMS_COFINS, 0), NVL(DEDUZ_FECP_BASE_PIS, 0), "
            "NVL(DEDUZ_FECP_BASE_COFINS, 0) FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :empresa"));
        empresa->ParamByName(u"empresa").SetAsFloat(item_.CampoNota(u"CODIGO_EMPRESA").AsFloat());
        empresa->Open();
        if (!empresa->IsEmpty())
            deduz = {marcado(empresa->Fields(0).Value()), marcado(empresa->Fields(1).Value()),
                     marcado(empresa->Fields(2).Value()), marcado(empresa->Fields(3).Value())};
    }
    return CalculaBasePisCofins(mercadoria, despesas, desconto, frete, item_.Numero(u"VALOR_ICMS_DESTACADO_NFE"),
                                item_.Numero(u"DIFAL_VALOR_COMBATE_POBREZA"), deduz);
}

void GrupoPisCofinsIpi::PesquisaBaseCredito()
{
    auto& f = item_.form;
    const QVariant codigo =
        Escolhe(f.DBEdit49, CreditosDoCfop("BASE_CREDITO_PIS_COFINS", "BASE_CREDITO_CFOP", "CODIGO_BASE_CREDITO"), 1, 2,
                ParametroCfop(item_.Campo(u"CODIGO_NATUREZA_OPERACAO").AsString()));
    if (codigo.isNull() || !item_.Editando())
        return;
    item_.Grava(u"CODIGO_BASE_CREDITO", codigo);
    f.DBEdit49Exit();
}

void GrupoPisCofinsIpi::PesquisaTipoCredito()
{
    auto& f = item_.form;
    const QVariant codigo =
        Escolhe(f.DBEdit50, CreditosDoCfop("TIPO_CREDITO_PIS_COFINS", "TIPO_CREDITO_CFOP", "CODIGO_TIPO_CREDITO"), 1, 2,
                ParametroCfop(item_.Campo(u"CODIGO_NATUREZA_OPERACAO").AsString()));
    if (codigo.isNull() || !item_.Editando())
        return;
    item_.Grava(u"CODIGO_TIPO_CREDITO", codigo);
    f.DBEdit50Exit();
}

void GrupoPisCofinsIpi::PesquisaCstPisCofins()
{
    auto& f = item_.form;
    const QVariant codigo = Escolhe(
        f.DBEdit51,
        QStringLiteral("SELECT /*PRG #4489*/ CST.CODIGO_SITUACAO_PIS_COFINS \"Código\", CST.DESCRICAO \"Descrição\"\n"
                       "  FROM VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS CST WHERE CST.OPERACAO = 'E'\n"
                       " ORDER BY 1"),
        1, 2);
    if (codigo.isNull() || !item_.Editando())
        return;
    item_.Grava(u"SITUACAO_TRIBUTARIA_PIS", codigo);
    f.DBEdit51Exit();
}

void GrupoPisCofinsIpi::PesquisaCstIpi()
{
    auto& f = item_.form;
    const QVariant codigo = Escolhe(
        f.DBEdit38,
        QStringLiteral("SELECT /*PRG #1757*/ DESCRICAO \"Descrição\", CODIGO_SITUACAO_IPI \"Código\"\n"
                       "  FROM VORNA_FIS.SITUACAO_TRIBUTARIA_IPI WHERE OPERACAO = 'E' ORDER BY DESCRICAO"),
        2, 1);
    if (codigo.isNull() || !item_.Editando())
        return;
    item_.Grava(u"SITUACAO_TRIBUTARIA_IPI", codigo);
    f.DBEdit38Exit();
}

} // namespace ne::entry_invoice
