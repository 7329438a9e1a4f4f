#include "entry_invoice/detail/documentos_referenciados_dialogo.h"

#include "entry_invoice/detail/detalhes_nota.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/consulta.h"

#include "core/u_vorna_db.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"

namespace ne::entry_invoice {

namespace {


} // namespace

TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo(
    TF_Nota_Entrada_Detalhe_Novo& nota, data::DataSource* linhas)
    : TF_DetailGrid5(&nota, QStringLiteral("F_Nota_entrada_Detalhe_Documento_Referenciados_Novo")), nota_(nota)
{
    SetCaption(QStringLiteral("Detalhes Documentos Relacionados"));
    resize(560, 260);
    pc_Notas = new ui::PageControl(this, QStringLiteral("pc_Notas"));
    pc_Notas->SetBounds(0, 40, 560, 220);
    ts_nota_entrada = new ui::TabSheet(pc_Notas, QStringLiteral("ts_nota_entrada"), QStringLiteral("Nota Entrada"));
    edt_numero_nota_ne = CampoRotulado(ts_nota_entrada, "edt_numero_nota_ne", "Número", linhas, "NUMERO_DOCUMENTO", 8, 4);
    edt_serie_ne = CampoRotulado(ts_nota_entrada, "edt_serie_ne", "Série", linhas, "SERIE", 124, 4, 50);
    DBEditValorRateio = CampoRotulado(ts_nota_entrada, "DBEditValorRateio", "Valor Rateio", linhas, "VALOR_RATEIO", 180, 4);
    ts_nota_saida = new ui::TabSheet(pc_Notas, QStringLiteral("ts_nota_saida"), QStringLiteral("Nota Saída"));
    edt_numero_nota_ns = CampoRotulado(ts_nota_saida, "edt_numero_nota_ns", "Número", linhas, "NUMERO_DOCUMENTO", 8, 4);
    edt_serie_ns = CampoRotulado(ts_nota_saida, "edt_serie_ns", "Série", linhas, "SERIE", 124, 4, 50);
    TabNP = new ui::TabSheet(pc_Notas, QStringLiteral("TabNP"), QStringLiteral("Nota Fiscal Produtor"));
    DBEditModeloNP = CampoRotulado(TabNP, "DBEditModeloNP", "Modelo Documento Fiscal", linhas, "NP_MODELO_DOCUMENTO_FISCAL", 8, 4);
    DBEditEspecieNP = CampoRotulado(TabNP, "DBEditEspecieNP", "Espécie", linhas, "ESPECIE", 124, 4, 60);
    DBEditNumeroNP = CampoRotulado(TabNP, "DBEditNumeroNP", "Número", linhas, "NUMERO_DOCUMENTO", 190, 4, 90);
    DBEditSerieNP = CampoRotulado(TabNP, "DBEditSerieNP", "Série", linhas, "SERIE", 286, 4, 50);
    DBEditPecuarista = CampoRotulado(TabNP, "DBEditPecuarista", "Pecuarista", linhas, "CODIGO_ENTIDADE", 8, 46);
    DBEditPropriedade = CampoRotulado(TabNP, "DBEditPropriedade", "Propriedade Rural", linhas, "NP_ID_PROPRIEDADE_RURAL", 124, 46);
    auto* lbEmissao = new ui::Label(TabNP, QStringLiteral("lbEmissaoNP"), QStringLiteral("Data Emissão"));
    lbEmissao->SetBounds(240, 46, 100, 16);
    DBDateEmissaoNP = new ui::DBDateEdit(TabNP, QStringLiteral("DBDateEmissaoNP"), linhas, QStringLiteral("DATA_EMISSAO"));
    DBDateEmissaoNP->SetBounds(240, 62, 100, 22);
    DBEditChaveNP = CampoRotulado(TabNP, "DBEditChaveNP", "Chave de Acesso", linhas, "CHAVE_ACESSO", 8, 88, 330);
    TabCTe = new ui::TabSheet(pc_Notas, QStringLiteral("TabCTe"), QStringLiteral("CT-e"));
    edtNumeroCTe = CampoRotulado(TabCTe, "edtNumeroCTe", "CT-e", linhas, "ID_CTE", 8, 4);
    edtNumeroCTe->OnExit = [this] { edtNumeroCTeExit(); };
}

ui::TabSheet* TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::PaginaDoTipo(const QString& tipo) const
{
    if (tipo == u"NS")
        return ts_nota_saida;
    if (tipo == u"NP")
        return TabNP;
    if (tipo == u"CT")
        return TabCTe;
    return ts_nota_entrada;
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::FormShow()
{
    TF_DetailGrid5::FormShow();
    data::Query& nota = *nota_.MainTable;
    const QString tipo = nota.FieldByName(u"TIPO_DOCUMENTOS_RELACIONADOS").AsString();
    ui::TabSheet* pagina = PaginaDoTipo(tipo);
    for (ui::TabSheet* p : {ts_nota_entrada, ts_nota_saida, TabNP, TabCTe})
        p->SetTabVisible(p == pagina);
    pc_Notas->SetActivePage(pagina);
    const bool rateioManual = nota.FieldByName(u"RATEIO_MANUAL").AsInteger() == 1;
    DBEditValorRateio->SetVisible(rateioManual);
    if (auto* rotulo = FindByName<ui::Label>(ts_nota_entrada, QStringLiteral("lbDBEditValorRateio")))
        rotulo->SetVisible(rateioManual);
    data::Query& linha = *MainTable;
    // A changed row that names an exit invoice is shown, not changed.
    const bool saidaGravada = linha.State() == data::dsEdit && linha.FieldByName(u"TIPO").AsString() == u"S";
    B_Grava->SetEnabled(!saidaGravada);
    B_Novo->SetEnabled(linha.State() == data::dsInsert);
    if (tipo == u"NP" && linha.State() == data::dsInsert) {
        linha.FieldByName(u"DATA_EMISSAO").SetValue(QDateTime(core::DataHoraServidor().date(), QTime(0, 0)));
        linha.FieldByName(u"NP_MODELO_DOCUMENTO_FISCAL").SetValue(4);
        linha.FieldByName(u"ESPECIE").SetValue(QStringLiteral("NFP"));
    }
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::edtNumeroCTeExit()
{
    data::Query& linha = *MainTable;
    if (linha.State() != data::dsEdit && linha.State() != data::dsInsert)
        return;
    if (edtNumeroCTe->Text().trimmed().isEmpty()) {
        for (const char16_t* c : {u"SERIE", u"ESPECIE", u"CHAVE_ACESSO", u"DATA_EMISSAO", u"TIPO"})
            linha.FieldByName(c).Clear();
        return;
    }
    // A CT-e of the company that no other invoice refers to.
    const std::vector<QVariant> cte = PrimeiraLinha(
        QStringLiteral("SELECT C.NUMERO_CTE, C.SERIE, C.CHAVE_ACESSO, C.DATA_EMISSAO FROM VORNA_FIS.CTE C "
                       "WHERE C.ID_CTE = :ID_CTE AND C.CODIGO_EMPRESA = :EMPRESA AND NOT EXISTS (SELECT 1 FROM "
                       "VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS D WHERE D.ID_CTE = C.ID_CTE "
                       "AND D.SEQUENCIAL_NOTA_ENTRADA <> :SEQUENCIAL)"),
        {{"ID_CTE", edtNumeroCTe->Text().trimmed().toDouble()},
         {"EMPRESA", nota_.MainTable->FieldByName(u"CODIGO_EMPRESA").AsFloat()},
         {"SEQUENCIAL", nota_.Chave()}});
    if (cte.empty())
        return;
    linha.FieldByName(u"NUMERO_DOCUMENTO").SetValue(cte[0]);
    linha.FieldByName(u"SERIE").SetValue(cte[1]);
    linha.FieldByName(u"ESPECIE").SetValue(QStringLiteral("CTe"));
    linha.FieldByName(u"CHAVE_ACESSO").SetValue(cte[2]);
    linha.FieldByName(u"DATA_EMISSAO").SetValue(cte[3]);
    linha.FieldByName(u"TIPO").SetValue(QStringLiteral("C"));
}

} // namespace ne::entry_invoice
