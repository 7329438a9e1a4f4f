#include "entry_invoice/item/adicoes_importacao.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "entry_invoice/item/consultas_abas.h"
#include "entry_invoice/item/controles_item.h"
#include "entry_invoice/item/grupo_importacao.h"
#include "entry_invoice/item/impostos_do_item.h"
#include "forms/pesquisa_global.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/data/updatesql.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menu.h"
#include "platform/util/abort.h"

namespace ne::entry_invoice {
namespace {

const QString kFornecedoresAtivos = QStringLiteral(
    "SELECT /*PRG #1754*/ CODIGO_FORNECEDOR \"Código\", RAZAO_SOCIAL \"Razão Social\", CGC \"CGC\", "
    "NOME_FANTASIA \"Fantasia\"\n  FROM VORNA_MAT.FORNECEDOR WHERE SITUACAO = 'A' ORDER BY RAZAO_SOCIAL");

} // namespace

TF_NotaEntradaDetalheItemAdicao_Novo::TF_NotaEntradaDetalheItemAdicao_Novo(QWidget* owner)
    : TF_DetailGrid5(owner, QStringLiteral("F_NotaEntradaDetalheItemAdicao_Novo"))
{
    SetCaption(QStringLiteral("Adição"));
    resize(520, 200);
    DS_Adicao = new data::DataSource(this);
    const ControlesItem m(DS_Adicao);
    auto* painel = new ui::Panel(this, QStringLiteral("Panel1"));
    painel->SetBounds(0, 44, 520, 150);
    m.Rotulados(painel, {{&DBEdit1, "DBEdit1", "NUMERO_ADICAO", "Número Adição", 8, 4, 80}});
    m.Rotulados(painel, {{&DBEdtCodFabricante, "DBEdtCodFabricante", "CODIGO_FORNECEDOR", "Código Fabricante", 8, 52, 80}});
    B_CodFabricante = m.Botao(painel, "B_CodFabricante", 90, 70);
    DBTxtEsportador = m.Texto(painel, "DBTxtEsportador", "RAZAO_SOCIAL_FABRICANTE", 120, 72, 390);
    m.Rotulados(painel, {{&DBEdit3, "DBEdit3", "VALOR_DESCONTO", "Desconto", 8, 100, 100}});
    LigaPesquisa(DBEdtCodFabricante, B_CodFabricante, [this] {
        DBEdtCodFabricante->SetFocus();
        const QVariant codigo = forms::F_PesquisaGlobal2->Open(kFornecedoresAtivos, 1, 1, 1, forms::pgWordSearch);
        if (codigo.isNull() || !MainTable ||
            (MainTable->State() != data::dsEdit && MainTable->State() != data::dsInsert))
            return;
        MainTable->FieldByName(u"CODIGO_FORNECEDOR").SetValue(codigo);
        DBEdtCodFabricanteExit();
    });
    DBEdtCodFabricante->OnExit = [this] { DBEdtCodFabricanteExit(); };
}

// A code that is no active supplier leaves no manufacturer.
void TF_NotaEntradaDetalheItemAdicao_Novo::DBEdtCodFabricanteExit()
{
    if (!MainTable || (MainTable->State() != data::dsEdit && MainTable->State() != data::dsInsert))
        return;
    const FornecedorAtivo f = BuscaFornecedorAtivo(MainTable->FieldByName(u"CODIGO_FORNECEDOR").AsString());
    MainTable->FieldByName(u"RAZAO_SOCIAL_FABRICANTE").SetValue(f.razaoSocial);
    // The manufacturer is kept by its entity, as text.
    MainTable->FieldByName(u"CODIGO_FABRICANTE").SetValue(f.entidade.isNull() ? QVariant() : QVariant(f.entidade.toString()));
}

AdicoesImportacao::AdicoesImportacao(ImpostosDoItem& item) : item_(item)
{
    auto& f = item_.form;
    const ControlesItem m(f.DS_Item);
    tsAdicao = m.Aba(f.PageControl1, "tsAdicao", QStringLiteral("Adição"));
    Q_Adicao = ConsultaDaAba(&f, QStringLiteral("Q_Adicao"), QStringLiteral(R"(SELECT IEA.*, F.RAZAO_SOCIAL RAZAO_SOCIAL_FABRICANTE,
  F.CODIGO_FORNECEDOR CODIGO_FORNECEDOR
  FROM VORNA_MAT.ITEM_ENTRADA_ADICAO IEA
  LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = TO_NUMBER(IEA.CODIGO_FABRICANTE)
 WHERE IEA.SEQUENCIAL_ITEM_ENTRADA = :sequencial_item_entrada
 ORDER BY IEA.NUMERO_ADICAO, IEA.ID_ITEM_ENTRADA_ADICAO)"));
    Q_Adicao->SetCachedUpdates(true);
    Upd_Adiciao = new data::UpdateSql(&f);
    Upd_Adiciao->SetInsertSQL({QStringLiteral(
        "INSERT INTO VORNA_MAT.ITEM_ENTRADA_ADICAO (ID_ITEM_ENTRADA_ADICAO, SEQUENCIAL_ITEM_ENTRADA, NUMERO_ADICAO, "
        "CODIGO_FABRICANTE, VALOR_DESCONTO) VALUES (:ID_ITEM_ENTRADA_ADICAO, :SEQUENCIAL_ITEM_ENTRADA, "
        ":NUMERO_ADICAO, :CODIGO_FABRICANTE, :VALOR_DESCONTO)")});
    Upd_Adiciao->SetModifySQL({QStringLiteral(
        "UPDATE VORNA_MAT.ITEM_ENTRADA_ADICAO SET ID_ITEM_ENTRADA_ADICAO = :ID_ITEM_ENTRADA_ADICAO, "
        "SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA, NUMERO_ADICAO = :NUMERO_ADICAO, "
        "CODIGO_FABRICANTE = :CODIGO_FABRICANTE, VALOR_DESCONTO = :VALOR_DESCONTO "
        "WHERE ID_ITEM_ENTRADA_ADICAO = :OLD_ID_ITEM_ENTRADA_ADICAO")});
    Upd_Adiciao->SetDeleteSQL({QStringLiteral(
        "DELETE FROM VORNA_MAT.ITEM_ENTRADA_ADICAO WHERE ID_ITEM_ENTRADA_ADICAO = :OLD_ID_ITEM_ENTRADA_ADICAO")});
    Q_Adicao->SetUpdateObject(Upd_Adiciao);
    Q_Adicao->AfterOpen = [](data::DataSet& d) { d.FieldByName(u"VALOR_DESCONTO").SetDisplayFormat(QStringLiteral("###,###,##0.00")); };
    Q_Adicao->AfterInsert = [this](data::DataSet& d) {
        d.FieldByName(u"ID_ITEM_ENTRADA_ADICAO").SetValue(core::ProximoSequencial(QStringLiteral("VORNA_MAT.SQ_ITEM_ENTRADA_ADICAO")));
        d.FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").SetValue(item_.Campo(u"SEQUENCIAL_ITEM_ENTRADA").Value());
    };
    Q_Adicao->BeforePost = [this](data::DataSet& d) {
        const auto recusa = [this](const QString& mensagem) {
            ui::MessageDlg(mensagem, ui::mtWarning, ui::mbOK);
            if (F_NotaEntradaDetalheItemAdicao_Novo->isVisible())
                F_NotaEntradaDetalheItemAdicao_Novo->activateWindow();
            Abort();
        };
        if (d.FieldByName(u"NUMERO_ADICAO").IsNull())
            recusa(QStringLiteral("O campo número adição deve ser informado!"));
        if (d.FieldByName(u"CODIGO_FABRICANTE").IsNull())
            recusa(QStringLiteral("Código do Fabricante inválido ou não informado!"));
    };
    auto* ds = new data::DataSource(&f);
    ds->SetDataSet(Q_Adicao);
    auto* barra = new ui::Panel(tsAdicao, QStringLiteral("pnlAdicao"));
    barra->SetBounds(0, 0, 32, 190);
    SpeedButton12 = new ui::SpeedButton(barra, QStringLiteral("SpeedButton12"), QStringLiteral("+"), QStringLiteral("Adiciona"));
    SpeedButton13 = new ui::SpeedButton(barra, QStringLiteral("SpeedButton13"), QStringLiteral("..."), QStringLiteral("Modifica"));
    SpeedButton14 = new ui::SpeedButton(barra, QStringLiteral("SpeedButton14"), QStringLiteral("-"), QStringLiteral("Exclui"));
    for (int i = 0; auto* b : {SpeedButton12, SpeedButton13, SpeedButton14})
        b->SetBounds(4, 4 + 28 * i++, 24, 24);
    cxGrid2 = new ui::DBGrid(tsAdicao, QStringLiteral("cxGrid2"), ds);
    cxGrid2->SetBounds(34, 0, 600, 190);
    cxGrid2->AddColumn(QStringLiteral("NUMERO_ADICAO"), QStringLiteral("Número Adição"), 110).SetReadOnly(true);
    cxGrid2->AddColumn(QStringLiteral("CODIGO_FABRICANTE"), QStringLiteral("Código Fabricante"), 120).SetReadOnly(true);
    cxGrid2->AddColumn(QStringLiteral("RAZAO_SOCIAL_FABRICANTE"), QStringLiteral("Fabricante"), 240).SetReadOnly(true);
    cxGrid2->AddColumn(QStringLiteral("VALOR_DESCONTO"), QStringLiteral("Desconto"), 100).SetReadOnly(true);
    F_NotaEntradaDetalheItemAdicao_Novo = ui::Form::Create<TF_NotaEntradaDetalheItemAdicao_Novo>(&f);
    F_NotaEntradaDetalheItemAdicao_Novo->DS_Adicao->SetDataSet(Q_Adicao);
    SpeedButton12->OnClick = [this] { SpeedButton12Click(); };
    SpeedButton13->OnClick = [this] { SpeedButton13Click(); };
    SpeedButton14->OnClick = [this] { SpeedButton14Click(); };
    // The grid's menu and keys do what its buttons do.
    PopupMenuAdicao = new ui::PopupMenu(&f, QStringLiteral("PopupMenuAdicao"));
    Adiciona4 = PopupMenuAdicao->AddItem(QStringLiteral("Adiciona4"), QStringLiteral("Adiciona"), QStringLiteral("Ins"),
                                         [this] { SpeedButton12->Click(); });
    Modifica4 = PopupMenuAdicao->AddItem(QStringLiteral("Modifica4"), QStringLiteral("Modifica"), QStringLiteral("Enter"),
                                         [this] { SpeedButton13->Click(); });
    Exclui4 = PopupMenuAdicao->AddItem(QStringLiteral("Exclui4"), QStringLiteral("Exclui"), QStringLiteral("Ctrl+Del"),
                                       [this] { SpeedButton14->Click(); });
    cxGrid2->SetPopupMenu(PopupMenuAdicao);
    cxGrid2->OnDblClick = [this] { SpeedButton13Click(); };
}

void AdicoesImportacao::Mostra(bool importacao)
{
    tsAdicao->SetTabVisible(importacao);
    if (importacao)
        Abre();
}

void AdicoesImportacao::Abre()
{
    Q_Adicao->Close();
    Q_Adicao->ParamByName(u"sequencial_item_entrada").SetAsFloat(item_.Campo(u"SEQUENCIAL_ITEM_ENTRADA").AsFloat());
    Q_Adicao->Open();
}

// The additions belong to a stored item: a new one is saved first.
void AdicoesImportacao::SpeedButton12Click()
{
    if (item_.Editando()) {
        item_.form.GravaPelaAba();
        Abre();
    }
    if (SpeedButton12->Enabled())
        F_NotaEntradaDetalheItemAdicao_Novo->NovoRegistro(*Q_Adicao);
}

void AdicoesImportacao::SpeedButton13Click()
{
    if (SpeedButton13->Enabled() && !Q_Adicao->IsEmpty())
        F_NotaEntradaDetalheItemAdicao_Novo->AlteraRegistro(*Q_Adicao);
}

void AdicoesImportacao::SpeedButton14Click()
{
    if (SpeedButton14->Enabled() && !Q_Adicao->IsEmpty())
        F_NotaEntradaDetalheItemAdicao_Novo->ExcluiRegistro(*Q_Adicao);
}

} // namespace ne::entry_invoice
