#include "entry_invoice/item/grupo_importacao.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "entry_invoice/item/controles_item.h"
#include "entry_invoice/item/impostos_do_item.h"
#include "forms/pesquisa_global.h"
#include "platform/data/field.h"
#include "platform/data/query.h"

namespace ne::entry_invoice {
namespace {

// "Marítima" is the first route; the intermediary's kinds 2 and 3 import for
// somebody else.
constexpr int kViaMaritima = 1;

} // namespace

GrupoImportacao::GrupoImportacao(ImpostosDoItem& item) : item_(item)
{
    auto& f = item_.form;
    auto* aba = f.tsImportacao;
    const ControlesItem m(f.DS_Item);
    cxDBRadioGroup2 = new ui::DBRadioGroup(aba, QStringLiteral("cxDBRadioGroup2"), QStringLiteral("Tipo"),
                                           {QStringLiteral("Declaração de Importação"),
                                            QStringLiteral("Declaração Simplificada de Importação")},
                                           {QStringLiteral("0"), QStringLiteral("1")}, f.DS_Item,
                                           QStringLiteral("TIPO_DI"));
    // The long names of the two kinds of declaration, one under the other.
    cxDBRadioGroup2->SetBounds(8, 0, 290, 76);
    m.Rotulados(aba, {{&DBEdit62, "DBEdit62", "NUMERO_DI", "Número DI", 306, 0, 90},
                      {&DBEdit63, "DBEdit63", "NUMERO_ACDRAW", "Ato Concessório Drawback", 404, 0, 100, 160}});
    m.Rotulo(aba, QStringLiteral("Data Registro"), 570, 0, 96);
    cxDBDateEdit1 = new ui::DBDateEdit(aba, QStringLiteral("cxDBDateEdit1"), f.DS_Item, QStringLiteral("DATA_REGISTRO_DI"));
    cxDBDateEdit1->SetBounds(570, 18, 96, 22);
    m.Rotulados(aba, {{&DBEdit66, "DBEdit66", "UF_DESEMBARACO", "UF Desembaraço", 672, 0, 34}});
    B_UF_Desembaracao = m.Botao(aba, "B_UF_Desembaracao", 708, 18);
    DBTxtUfDesembaraco = m.Texto(aba, "DBTxtUfDesembaraco", "UF_DESEMBARACO_DESCRICAO", 736, 20, 102);
    m.Rotulados(aba, {{&DBEdit67, "DBEdit67", "LOCAL_DESEMBARACO", "Local Desembaraço", 842, 0, 164}});
    m.Rotulo(aba, QStringLiteral("Data Desembaraço"), 306, 40, 118);
    cxDBDateEdit2 = new ui::DBDateEdit(aba, QStringLiteral("cxDBDateEdit2"), f.DS_Item, QStringLiteral("DATA_DESEMBARACO"));
    cxDBDateEdit2->SetBounds(306, 58, 104, 22);
    m.Rotulados(aba, {{&DBEdtExportador, "DBEdtExportador", "CODIGO_FORNECEDOR_EXPORTADOR", "Exportador", 426, 40, 50}});
    B_exportador = m.Botao(aba, "B_exportador", 478, 58);
    DBTxtEsportador = m.Texto(aba, "DBTxtEsportador", "RAZAO_FORNECEDOR_EXPORTADOR", 506, 60, 110);
    m.Rotulados(aba, {{&DBEditBaseImportacao, "DBEditBaseImportacao", "BASE_CALCULO_IMPORTACAO", "Base Cálculo Imposto", 622, 40, 86, 88},
                      {&DBEditDespesasAduaneiras, "DBEditDespesasAduaneiras", "DESPESAS_ADUANEIRAS", "Desp. Aduaneiras", 714, 40, 104, 108},
                      {&DBEditImpostoImportacao, "DBEditImpostoImportacao", "VALOR_IMPOSTO_IMPORTACAO", "Imposto Import.", 824, 40, 96, 100},
                      {&DBEditIof, "DBEditIof", "IOF", "IOF", 926, 40, 80, 80}});
    // The renewal's long caption sits on the edit's line, left of it.
    lbValorAdicionalRenovacao = m.Rotulo(aba, QStringLiteral("Valor Adicional Renovação M. Mercante"), 654, 86, 266);
    lbValorAdicionalRenovacao->SetAlignment(ui::TextAlignment::Right);
    DBEValorAdicionalRenovacao =
        m.Edit(aba, "DBEValorAdicionalRenovacao", "IMPORT_VALOR_ADICIONAL_RENOV", 924, 82, 82);

    QStringList vias;
    for (const char* via : {"Marítima", "Fluvial", "Lacustre", "Aérea", "Postar", "Ferroviária", "Rodoviária",
                            "Conduto / Rede Transmissão", "Meios Próprios", "Entrada / Saída Ficta", "Courier",
                            "Em mãos", "Por reboque"})
        vias << QString::fromUtf8(via);
    QStringList codigos;
    for (int i = 1; i <= 13; ++i)
        codigos << QString::number(i);
    rgViaTransporteIntermediador =
        new ui::DBRadioGroup(aba, QStringLiteral("rgViaTransporteIntermediador"), QStringLiteral("Via Transporte"),
                             vias, codigos, f.DS_Item, QStringLiteral("TPVIA_TRANSPORTE_INTERMEDIARIO"));
    rgViaTransporteIntermediador->SetColumns(4);
    rgViaTransporteIntermediador->SetBounds(8, 82, 640, 104);
    rgTipoIntermediador = new ui::DBRadioGroup(
        aba, QStringLiteral("rgTipoIntermediador"), QStringLiteral("Tipo Intermediador"),
        {QStringLiteral("Importação por conta própria"), QStringLiteral("Importação por conta e ordem"),
         QStringLiteral("Importação por encomenda")},
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, f.DS_Item,
        QStringLiteral("IMPORT_TIPO_INTERMEDIADOR"));
    rgTipoIntermediador->SetBounds(654, 108, 264, 80);
    lbIntermediador = m.Rotulo(aba, QStringLiteral("Intermediador"), 924, 122);
    DBIntermediador = m.Edit(aba, "DBIntermediador", "IMPORT_ID_ENTIDADE_INTER", 924, 138, 54);
    b_Intermediador = m.Botao(aba, "b_Intermediador", 980, 138);
    DBTxtIntermediador = m.Texto(aba, "DBTxtIntermediador", "NOME_INTERMEDIADOR", 924, 164, 84);

    LigaPesquisa(DBEdit66, B_UF_Desembaracao, [this] {
        DBEdit66->SetFocus();
        const QVariant uf = forms::F_PesquisaGlobal2->Open(
            QStringLiteral("SELECT UF \"UF\", NOME \"Descrição\" FROM VORNA_MAT.ESTADO WHERE UF <> 'EX' ORDER BY UF"),
            1, 2, 1, forms::pgWordSearch);
        if (!uf.isNull() && item_.Editando()) {
            item_.Grava(u"UF_DESEMBARACO", uf);
            DBEdit66Exit();
        }
    });
    LigaPesquisa(DBEdtExportador, B_exportador, [this] {
        DBEdtExportador->SetFocus();
        const QVariant codigo = forms::F_PesquisaGlobal2->Open(
            QStringLiteral("SELECT /*PRG #1754*/ CODIGO_FORNECEDOR \"Código\", RAZAO_SOCIAL \"Razão Social\", "
                           "CGC \"CGC\", NOME_FANTASIA \"Fantasia\"\n  FROM VORNA_MAT.FORNECEDOR WHERE SITUACAO = 'A' "
                           "ORDER BY RAZAO_SOCIAL"),
            1, 1, 1, forms::pgWordSearch);
        if (!codigo.isNull() && item_.Editando()) {
            item_.Grava(u"CODIGO_FORNECEDOR_EXPORTADOR", codigo);
            DBEdtExportadorExit();
        }
    });
    LigaPesquisa(DBIntermediador, b_Intermediador, [this] {
        DBIntermediador->SetFocus();
        const QVariant id = forms::F_PesquisaGlobal2->Open(
            QStringLiteral("SELECT E.ID_ENTIDADE, E.NOME FROM VORNA_VEN.ENTIDADE E ORDER BY E.NOME"), 1, 1, 1,
            forms::pgWordSearch);
        if (!id.isNull() && item_.Editando()) {
            item_.Grava(u"IMPORT_ID_ENTIDADE_INTER", id);
            DBIntermediadorExit();
        }
    });
    DBEdit66->OnExit = [this] { DBEdit66Exit(); };
    DBEdtExportador->OnExit = [this] { DBEdtExportadorExit(); };
    DBIntermediador->OnExit = [this] { DBIntermediadorExit(); };
    rgTipoIntermediador->OnClick = [this] { MostraTipoIntermediador(); };
    rgViaTransporteIntermediador->OnClick = [this] { MostraViaTransporte(); };
}

void GrupoImportacao::MostraIntermediador()
{
    MostraTipoIntermediador();
    MostraViaTransporte();
}

void GrupoImportacao::MostraTipoIntermediador()
{
    const bool editando = item_.Editando();
    const auto tipo = item_.Campo(u"IMPORT_TIPO_INTERMEDIADOR").AsInteger();
    const bool porOutro = tipo == 2 || tipo == 3;
    for (QWidget* w : std::initializer_list<QWidget*>{lbIntermediador, DBIntermediador, b_Intermediador,
                                                       DBTxtIntermediador})
        w->setVisible(porOutro);
    if (!porOutro && editando) {
        item_.Campo(u"NOME_INTERMEDIADOR").Clear();
        item_.Campo(u"IMPORT_ID_ENTIDADE_INTER").Clear();
    }
}

void GrupoImportacao::MostraViaTransporte()
{
    const bool editando = item_.Editando();
    const bool maritima = item_.Campo(u"TPVIA_TRANSPORTE_INTERMEDIARIO").AsInteger() == kViaMaritima;
    lbValorAdicionalRenovacao->setVisible(maritima);
    DBEValorAdicionalRenovacao->setVisible(maritima);
    if (!maritima && editando)
        item_.Grava(u"IMPORT_VALOR_ADICIONAL_RENOV", 0);
}

void GrupoImportacao::DBEdit66Exit()
{
    const QString uf = item_.Campo(u"UF_DESEMBARACO").AsString().trimmed();
    if (!item_.Editando())
        return;
    if (uf.isEmpty()) {
        item_.Campo(u"UF_DESEMBARACO_DESCRICAO").Clear();
        return;
    }
    item_.Grava(u"UF_DESEMBARACO_DESCRICAO",
                core::BuscaCampo(QStringLiteral("VORNA_MAT.ESTADO"), QStringLiteral("NOME"), QStringLiteral("UF"),
                                 QStringLiteral("UF <> 'EX'"), uf));
}

// An exporter that is no active supplier leaves no name and no entity.
void GrupoImportacao::DBEdtExportadorExit()
{
    if (!item_.Editando())
        return;
    const FornecedorAtivo f = BuscaFornecedorAtivo(item_.Campo(u"CODIGO_FORNECEDOR_EXPORTADOR").AsString());
    item_.Grava(u"RAZAO_FORNECEDOR_EXPORTADOR", f.razaoSocial);
    item_.Grava(u"ID_ENTIDADE_EXPORTADOR", f.entidade);
}

FornecedorAtivo BuscaFornecedorAtivo(const QString& codigo)
{
    auto q = core::ConsultaDataBase(QStringLiteral(
        "SELECT RAZAO_SOCIAL, ID_ENTIDADE FROM VORNA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :fornecedor "
        "AND SITUACAO = 'A'"));
    bool numero = false;
    const double valor = codigo.trimmed().toDouble(&numero);
    q->ParamByName(u"fornecedor").SetAsFloat(numero ? valor : -1);
    q->Open();
    if (q->IsEmpty())
        return {};
    return {q->Fields(0).Value(), q->Fields(1).Value()};
}

void GrupoImportacao::DBIntermediadorExit()
{
    if (!item_.Editando())
        return;
    auto q = core::ConsultaDataBase(
        QStringLiteral("SELECT E.ID_ENTIDADE, E.NOME FROM VORNA_VEN.ENTIDADE E WHERE E.ID_ENTIDADE = :entidade"));
    bool numero = false;
    const double id = item_.Campo(u"IMPORT_ID_ENTIDADE_INTER").AsString().trimmed().toDouble(&numero);
    q->ParamByName(u"entidade").SetAsFloat(numero ? id : -1);
    q->Open();
    item_.Grava(u"NOME_INTERMEDIADOR", q->IsEmpty() ? QVariant() : q->Fields(1).Value());
    item_.Grava(u"IMPORT_ID_ENTIDADE_INTER", q->IsEmpty() ? QVariant() : q->Fields(0).Value());
}

} // namespace ne::entry_invoice
