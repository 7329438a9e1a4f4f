// The DF-e tab of the manager windows: the invoice the workbench imported
// from a DF-e, shown as its note with the print, preview and export of the
// document it came from.
#include "edoc/janelas/gerenciador_janela.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "edoc/janelas/construcao_janela.h"
#include "forms/form_building.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"

namespace ne::edoc::janelas {
namespace {

const QString kSelectNotasDestinadas = QStringLiteral(
    "SELECT N.ID_NOTA_FISCAL, NVL(N.IMPORTADA, 0) IMPORTADA, N.ESPECIE, N.NOTA_ENTRADA, N.CHAVE_ACESSO_NFE, "
    "NVL(N.CODIGO_FORNECEDOR, N.CODIGO_CLIENTE) CODIGO_CLIENTE_FORNECEDOR, "
    "NVL(F.RAZAO_SOCIAL, C.RAZAO_SOCIAL) NOME_CLIENTE_FORNECEDOR, N.DATA_EMISSAO, N.VALOR_TOTAL, "
    "DECODE(N.SITUACAO, 'A', 'Aberta', 'F', 'Fechada', 'C', 'Cancelada', 'R', 'Denegada', 'D', 'Divergencias', "
    "'V', 'Advertencias', 'O', 'Ag. Análise', 'L', 'Análisado', 'Desconhecida') SITUACAO, "
    "'Importação DFe' MODO, '-' PROTOCOLO, USER USUARIO, N.CODIGO_EMPRESA "
    "FROM VORNA_MAT.NOTA_ENTRADA N LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR "
    "LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = N.CODIGO_CLIENTE "
    "WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL "
    "AND N.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM VORNA.EMPRESAS_PERMITIDAS EP)");

} // namespace

void TF_eDocBase::MontaAbaDFe()
{
    Q_NotasDestinadas = forms::NovaConsulta(this, QStringLiteral("Q_NotasDestinadas"), kSelectNotasDestinadas);
    construcao::FormataValores(*Q_NotasDestinadas);
    DS_NotasDestinadas = forms::FonteDe(this, Q_NotasDestinadas);
    construcao::CamposDoDocumento(
        TabSheetDFe, DS_NotasDestinadas,
        {{"ID", "ID_NOTA_FISCAL"}, {"Tipo", "ESPECIE"}, {"Documento", "NOTA_ENTRADA"},
         {"Entidade", "CODIGO_CLIENTE_FORNECEDOR"}, {"Razão Social", "NOME_CLIENTE_FORNECEDOR"},
         {"Data Emissão", "DATA_EMISSAO"}, {"Valor", "VALOR_TOTAL"}, {"Chave de Acesso", "CHAVE_ACESSO_NFE"},
         {"Situação", "SITUACAO"}, {"Modo", "MODO"}, {"Protocolo", "PROTOCOLO"}, {"Feito por", "USUARIO"}},
        QStringLiteral("txtDFe"));
}

bool TF_eDocBase::AbreNotaDestinada(int idNotaFiscal)
{
    // Only the workbench opens the manager on an imported invoice.
    if (vIdentificador != IdentificadorNotaEntrada())
        return false;
    construcao::Reabre(*Q_NotasDestinadas, u"ID_NOTA_FISCAL", idNotaFiscal);
    return construcao::TemLinha(Q_NotasDestinadas) && Q_NotasDestinadas->FieldByName(u"IMPORTADA").AsInteger() == 1;
}

void TF_eDocBase::MostraNotaDestinada()
{
    MostraSomente(TabSheetDFe);
    const QString especie = Q_NotasDestinadas->FieldByName(u"ESPECIE").AsString().trimmed().toUpper();
    if (especie == u"CTE") {
        LblDanfeDacte->SetCaption(QStringLiteral("DACTE"));
        TabSheetDFe->SetCaption(QStringLiteral(" CTe "));
    } else {
        LblDanfeDacte->SetCaption(QStringLiteral("DANFE"));
        TabSheetDFe->SetCaption(QStringLiteral(" NFe "));
    }
    comboModo->SetEnabled(false);
    Panel1->SetVisible(true);
    for (ui::Control* c : std::initializer_list<ui::Control*>{
             pnlVerificaCertificado, Pnl_Impressao, GroupCancelamento, GroupBoxEdoc, Label15, Label17, btnEnvia,
             btnResolve, btnComprovante, btnDocumentos, btnTermoCompromisso, btnEncerra, btnInutiliza,
             BtnCertificados, btnCancela, btnReenvia, BtnMonitoramento})
        c->SetVisible(false);
    for (ui::Control* c : std::initializer_list<ui::Control*>{btnPreview, btnImprime, btnExporta})
        c->SetVisible(true);
    // The document's print and its export side by side, in the print group.
    PosicionaImpressao(LblDanfeDacte->Caption(), false);
    for (QHBoxLayout* linha : {linhaExtras_, linhaImpressao_})
        linha->removeWidget(btnExporta);
    linhaImpressao_->insertWidget(2, btnExporta, 0, Qt::AlignTop);
    AbreParametros(Q_NotasDestinadas->FieldByName(u"CODIGO_EMPRESA").AsFloat());
}

} // namespace ne::edoc::janelas
