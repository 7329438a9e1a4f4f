/*
 * Turns an entry-invoice item into fixed assets: it builds the asset tab, checks what is typed
 * there and writes the assets, their CIAP credit parcels, serial numbers and locations. The
 * constructor builds pages and edits before it wires events and searches. Abre then takes in one
 * item, shows what its one-letter operation allows and opens the detail queries by the item's
 * sequence number. Those details refer to a stored item, so the handlers that need them have the
 * form save first, and ItemGravado then writes the asset columns and regenerates the assets. Typed
 * values live in the form's dataset; this object keeps the operation and the old and new values
 * that tell whether code or credit changed.
 */
#include "entry_invoice/item/patrimonio_item.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "entry_invoice/item/consultas_abas.h"
#include "entry_invoice/item/custo_unitario_item.h"
#include "entry_invoice/item/distribuicao_regras.h"
#include "entry_invoice/item/exibicao_item.h"
#include "entry_invoice/item/pesquisas_item.h"
#include "entry_invoice/record/consulta.h"
#include "forms/detail_grid.h"
#include "forms/pesquisa_global.h"
#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/data/updatesql.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menu.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

#include <initializer_list>
#include <iterator>
#include <utility>
#include <QScopeGuard>

namespace ne::entry_invoice {
namespace {

// The item's asset columns, written with the item (its own statements do not
// carry them).
const char* const kColunasBemItem[] = {
    "CODIGO_BEM", "ID_BEM", "CODIGO_BEM_INICIAL", "DESCRICAO_BEM", "COMPLEMENTO_BEM", "ID_CATEGORIA_BEM",
    "ID_MARCA_BEM", "CODIGO_MARCA_BEM", "ID_MODELO_BEM", "CODIGO_MODELO_BEM", "CODIGO_AGREGADO", "NUMERO_SERIE_BEM", "VALOR_BASE_DEPRECIACAO_BEM", "TAXA_DEPRECIACAO_BEM",
    "VIDA_UTIL_BEM", "VALOR_DEPRECIACAO_ACUMULADA", "CODIGO_OBJETO_CUSTO_BEM", "ID_LOCAL_BEM", "RESPONSAVEL_BEM",
    "OBSERVACAO_LOCAL_BEM", "ID_AGREGADO", "GERAR_CIAP_BEM", "VALOR_BASE_CIAP_BEM", "NUMERO_PARCELA_CIAP_BEM",
    "VALOR_ORIGINAL_CIAP_BEM"};


// The label belongs to its Qt parent, which frees it, so callers may drop the returned pointer.
ui::Label* Rotulo(QWidget* pai, const QString& texto, int x, int y, int w = 120)
{
    auto* l = new ui::Label(pai, {}, texto);
    l->SetBounds(x, y, w, 16);
    return l;
}

// The edit is bound to a column of the item's data source, so typed text ends up in the item's
// dataset without further code.
ui::DBEdit* Edit(data::DataSource* item, QWidget* pai, const char* nome, const char* campo, int x, int y, int w)
{
    auto* e = new ui::DBEdit(pai, QString::fromLatin1(nome), item, QString::fromLatin1(campo));
    e->SetBounds(x, y, w, 22);
    return e;
}

ui::TabSheet* Pagina(ui::PageControl* paginas, const char* nome, const QString& titulo)
{
    return new ui::TabSheet(paginas, QString::fromLatin1(nome), titulo);
}

// Edits of the asset, each under its caption, made in the order listed.
struct EditRotulado {
    // Address of the class's own pointer, so that a table of edits can fill the members as it
    // creates them.
    ui::DBEdit** edit;
    const char* nome;
    const char* campo;
    const char* legenda;  // UTF-8
    // Caption position and width come first, then those of the edit; the heights are fixed by
    // Rotulo and Edit.
    int xLegenda, yLegenda, larguraLegenda;
    int x, y, largura;
};

void EditsRotulados(data::DataSource* item, QWidget* pai, std::initializer_list<EditRotulado> edits)
{
    for (const EditRotulado& e : edits) {
        // Captions hold accented letters and need fromUtf8; object and column names are plain
        // ASCII and go through fromLatin1.
        Rotulo(pai, QString::fromUtf8(e.legenda), e.xLegenda, e.yLegenda, e.larguraLegenda);
        *e.edit = Edit(item, pai, e.nome, e.campo, e.x, e.y, e.largura);
    }
}

QVariant ProximoCodigoBem()
{
    // An empty table gives 1, otherwise the highest code plus one: codes 1, 2 and 7 give 8, and
    // the gap is not reused. The number is read, not reserved, so GeraOuAtualizaBens tests the
    // code again when the assets are generated.
    return Escalar(QStringLiteral("SELECT DECODE(COUNT(CODIGO_BEM),0,1,MAX(CODIGO_BEM)+1) PROXIMO FROM VORNA_FIS.BEM"));
}

} // namespace

void excluirCiapItem(double sequencialItemEntrada)
{
    // Removes all parcels of the item and opens no transaction of its own; the caller wraps it in
    // one. An item without parcels is no error.
    Executa(QStringLiteral("DELETE FROM VORNA_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA"),
            {{"SEQUENCIAL_ITEM_ENTRADA", sequencialItemEntrada}});
}

PatrimonioItem::PatrimonioItem(ui::TabSheet* aba, forms::TF_DetailGrid2& form, data::DataSource* item,
                               data::Query& nota, std::function<void()> gravaItem)
    : QObject(aba), form_(form), nota_(nota), gravaItem_(std::move(gravaItem))
{
    // The order matters. MontaPaginas creates the pages that the location, complement, parcel and
    // serial parts are placed on, CriaMenuLocalizacao needs the buttons and grid of
    // CriaLocalizacoes, and CriaPesquisas places its buttons beside edits that must already exist.
    MontaCabecalho(aba, item);
    MontaDadosGerais(aba, item);
    MontaCiap(aba, item);
    MontaPaginas(aba, item);
    MontaLocalizacao(item);
    MontaComplementoEAgregado(item);
    CriaParcelasCiap();
    CriaLocalizacoes();
    LigaEventos();
    CriaSeriePlaca();
    CriaMenuLocalizacao();
    CriaPesquisas();
}

void PatrimonioItem::MontaCabecalho(ui::TabSheet* aba, data::DataSource* item)
{
    // The asset's code and name on top; the data of new assets and their
    // CIAP credit on the left; its pages on the right.
    Rotulo(aba, QStringLiteral("Código do Bem"), 8, 2, 110);
    // The first code of new assets and the code of an existing one share the same spot;
    // MostraPorOperacao decides which of them shows.
    DBEdit34 = Edit(item, aba, "DBEdit34", "CODIGO_BEM_INICIAL", 8, 18, 80);
    DBEdit29 = Edit(item, aba, "DBEdit29", "CODIGO_BEM", 8, 18, 80);
    Rotulo(aba, QStringLiteral("Descrição"), 120, 2);
    DBEdit21 = Edit(item, aba, "DBEdit21", "DESCRICAO_BEM", 120, 18, 300);
    DBEdit21->SetCharCase(ui::CharCase::Upper);
    Label43 = Rotulo(aba, QStringLiteral("Acumulada"), 428, 2, 80);
    DBEdit32 = Edit(item, aba, "DBEdit32", "VALOR_DEPRECIACAO_ACUMULADA", 428, 18, 84);
}

// The category, make and model of a new asset.
void PatrimonioItem::MontaDadosGerais(ui::TabSheet* aba, data::DataSource* item)
{
    PnlPatrimonioGeral = new ui::Panel(aba, QStringLiteral("PnlPatrimonioGeral"));
    PnlPatrimonioGeral->SetBounds(0, 42, 516, 44);
    // The category is typed as its ID, while make and model are typed as codes. ID_MARCA_BEM and
    // ID_MODELO_BEM have no edit here and are filled by the exit handlers.
    EditsRotulados(item, PnlPatrimonioGeral,
                   {{&DBEdit22, "DBEdit22", "ID_CATEGORIA_BEM", "Categoria do Bem", 8, 2, 120, 8, 18, 44},
                    {&DBEdit25, "DBEdit25", "CODIGO_MARCA_BEM", "Marca", 206, 2, 120, 206, 18, 44},
                    {&DBEdit24, "DBEdit24", "CODIGO_MODELO_BEM", "Modelo", 374, 2, 120, 374, 18, 44}});
}

// The CIAP credit of a new asset: its unit ICMS, instalments and original value.
void PatrimonioItem::MontaCiap(ui::TabSheet* aba, data::DataSource* item)
{
    PnlPatrimonioCiap = new ui::Panel(aba, QStringLiteral("PnlPatrimonioCiap"));
    PnlPatrimonioCiap->SetBounds(0, 90, 516, 96);
    cbGerarCIAP = new ui::DBCheckBox(PnlPatrimonioCiap, QStringLiteral("cbGerarCIAP"), QStringLiteral("Gerar CIAP"), item,
                                     QStringLiteral("GERAR_CIAP_BEM"));
    cbGerarCIAP->SetBounds(8, 4, 100, 20);
    lblValorCredito = Rotulo(PnlPatrimonioCiap, QStringLiteral("Valor ICMS Unitário"), 8, 28, 122);
    DBValorCredito = Edit(item, PnlPatrimonioCiap, "DBValorCredito", "VALOR_BASE_CIAP_BEM", 8, 44, 100);
    lblNumeroParcela = Rotulo(PnlPatrimonioCiap, QStringLiteral("Número Parcela(s)"), 136, 28, 112);
    cbNumeroParcela = new ui::ComboBox(PnlPatrimonioCiap, QStringLiteral("cbNumeroParcela"));
    cbNumeroParcela->SetBounds(136, 44, 70, 22);
    // The empty first entry makes the list index equal to the number of parcels: index 0 is none,
    // index 12 is 12. MostraNumeroParcelas, cbNumeroParcelaChange and bGerarParcelasClick rely on
    // this.
    QStringList parcelas{QString()};
    for (int i = 1; i <= kParcelasCiapPadrao; ++i)
        parcelas << QString::number(i);
    cbNumeroParcela->SetItems(parcelas);
    lblValorParcela = Rotulo(PnlPatrimonioCiap, QStringLiteral("Valor Parcela"), 254, 28, 84);
    // Not bound to a column: the parcel value is only a proposal, read as text when the parcels
    // are generated.
    edtValorParcela = new ui::Edit(PnlPatrimonioCiap, QStringLiteral("edtValorParcela"));
    edtValorParcela->SetBounds(254, 44, 80, 22);
    lblValorOriginalCiap = Rotulo(PnlPatrimonioCiap, QStringLiteral("Valor Original CIAP"), 344, 28, 126);
    dbeValorOriginalCiap = Edit(item, PnlPatrimonioCiap, "dbeValorOriginalCiap", "VALOR_ORIGINAL_CIAP_BEM", 344, 44, 100);
    bGerarParcelas = new ui::Button(PnlPatrimonioCiap, QStringLiteral("bGerarParcelas"), QStringLiteral("Gerar Parcelas"));
    bGerarParcelas->SetBounds(400, 2, 108, 24);
}

// The asset's pages, and the depreciation's.
void PatrimonioItem::MontaPaginas(ui::TabSheet* aba, data::DataSource* item)
{
    pcPatrimonio = new ui::PageControl(aba, QStringLiteral("pcPatrimonio"));
    pcPatrimonio->SetBounds(520, 0, 494, 190);
    tsSeriePlaca = Pagina(pcPatrimonio, "tsSeriePlaca", QStringLiteral("Série e Placa (Registro)"));
    TabSheet4 = Pagina(pcPatrimonio, "TabSheet4", QStringLiteral("Depreciação"));
    tsCiap = Pagina(pcPatrimonio, "tsCiap", QStringLiteral("CIAP"));
    tsLocalizacao = Pagina(pcPatrimonio, "tsLocalizacao", QStringLiteral("Localização"));
    tsComplemento = Pagina(pcPatrimonio, "tsComplemento", QStringLiteral("Complemento"));
    tsAgregado = Pagina(pcPatrimonio, "tsAgregado", QStringLiteral("Agregado"));

    PnlPatrimonioDepreciacao = new ui::Panel(TabSheet4, QStringLiteral("PnlPatrimonioDepreciacao"));
    PnlPatrimonioDepreciacao->SetBounds(0, 0, 486, 156);
    // Rate and useful life are tied together: DBEdit31Exit derives the life from the rate.
    EditsRotulados(item, PnlPatrimonioDepreciacao,
                   {{&DBEdit31, "DBEdit31", "TAXA_DEPRECIACAO_BEM", "Taxa Anual", 8, 8, 66, 8, 24, 60},
                    {&DBEdit27, "DBEdit27", "VIDA_UTIL_BEM", "Vida Útil", 84, 8, 60, 84, 24, 60},
                    {&DBEdit30, "DBEdit30", "VALOR_BASE_DEPRECIACAO_BEM", "Base Depreciação", 160, 8, 104, 160, 24, 96}});
}

// Where the asset stands: by cost object, or its place, keeper and notes.
void PatrimonioItem::MontaLocalizacao(data::DataSource* item)
{
    pcLocalizacao = new ui::PageControl(tsLocalizacao, QStringLiteral("pcLocalizacao"));
    pcLocalizacao->SetBounds(0, 0, 486, 158);
    tsObjetoCusto = Pagina(pcLocalizacao, "tsObjetoCusto", QStringLiteral("Objeto Custo"));
    tsLocalizacaoGeral = Pagina(pcLocalizacao, "tsLocalizacaoGeral", QStringLiteral("Geral"));
    // The cost object sits on a panel of its own so that it can be hidden for new assets without
    // touching the place, keeper and notes below it.
    PnlLocalizacaoObjetoGeral = new ui::Panel(tsLocalizacaoGeral, QStringLiteral("PnlLocalizacaoObjetoGeral"));
    PnlLocalizacaoObjetoGeral->SetBounds(0, 0, 478, 28);
    Rotulo(PnlLocalizacaoObjetoGeral, QStringLiteral("Objeto Custo"), 4, 7, 80);
    DBEdit23 = Edit(item, PnlLocalizacaoObjetoGeral, "DBEdit23", "CODIGO_OBJETO_CUSTO_BEM", 86, 4, 50);
    EditsRotulados(item, tsLocalizacaoGeral,
                   {{&DBEdit28, "DBEdit28", "ID_LOCAL_BEM", "Local", 4, 33, 80, 86, 30, 50},
                    {&DBEdit33, "DBEdit33", "RESPONSAVEL_BEM", "Responsável", 4, 59, 80, 86, 56, 240}});
    Rotulo(tsLocalizacaoGeral, QStringLiteral("Observações"), 4, 84, 80);
    DBMemo3 = new ui::DBMemo(tsLocalizacaoGeral, QStringLiteral("DBMemo3"), item, QStringLiteral("OBSERVACAO_LOCAL_BEM"));
    DBMemo3->SetBounds(86, 82, 386, 46);
}

void PatrimonioItem::MontaComplementoEAgregado(data::DataSource* item)
{
    DBMemo2 = new ui::DBMemo(tsComplemento, QStringLiteral("DBMemo2"), item, QStringLiteral("COMPLEMENTO_BEM"));
    DBMemo2->SetBounds(4, 4, 478, 150);

    Rotulo(tsAgregado, QStringLiteral("Bem a ser Agregado"), 8, 8);
    // The code is typed here; DBEdit35Exit turns it into ID_AGREGADO, and both columns are stored
    // with the item.
    DBEdit35 = Edit(item, tsAgregado, "DBEdit35", "CODIGO_AGREGADO", 8, 24, 60);
}

// The CIAP instalments of the item and their grid.
void PatrimonioItem::CriaParcelasCiap()
{
    // Year and month are not stored but counted from the acquisition date: parcel 1 falls in that
    // same month, so an entry in November puts parcel 3 in January of the next year.
    // TOTAL_PARCELAS repeats the full sum on every row, which lets validaSomaParcelaCIAPBem read
    // it from the first one.
    Q_CiapBem = ConsultaDaAba(this, QStringLiteral("Q_CiapBem"),
                                 QStringLiteral(
        "SELECT C.ID_ITEM_ENTRADA_BEM_CIAP, C.SEQUENCIAL_ITEM_ENTRADA, C.NUMERO_PARCELA, C.VALOR, "
        "TO_CHAR(ADD_MONTHS(:DATA_AQUISICAO, C.NUMERO_PARCELA - 1), 'YYYY') ANO, "
        "TO_CHAR(ADD_MONTHS(:DATA_AQUISICAO, C.NUMERO_PARCELA - 1), 'MM') MES, "
        "(SELECT SUM(T.VALOR) FROM VORNA_MAT.ITEM_ENTRADA_BEM_CIAP T WHERE T.SEQUENCIAL_ITEM_ENTRADA = "
        "C.SEQUENCIAL_ITEM_ENTRADA) TOTAL_PARCELAS FROM VORNA_MAT.ITEM_ENTRADA_BEM_CIAP C "
        "WHERE C.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA ORDER BY C.NUMERO_PARCELA"));
    Q_CiapBem->SetCachedUpdates(true);
    upd_CiapBem = new data::UpdateSql(this);
    // Only the value can be changed from the grid. There is no insert or delete statement, as
    // parcels are created by the database package and removed by excluirCiapItem.
    upd_CiapBem->SetModifySQL({QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA_BEM_CIAP SET VALOR = :VALOR "
                                              "WHERE ID_ITEM_ENTRADA_BEM_CIAP = :OLD_ID_ITEM_ENTRADA_BEM_CIAP")});
    Q_CiapBem->SetUpdateObject(upd_CiapBem);
    // Each posted parcel is written at once in its own transaction. CommitUpdates clears the cache
    // and must come after the write: if ApplyUpdates raises, it is not reached and the change
    // stays pending.
    Q_CiapBem->AfterPost = [this](data::DataSet&) {
        Q_CiapBem->GetDatabase().InOneTransaction([this] { Q_CiapBem->ApplyUpdates(); });
        Q_CiapBem->CommitUpdates();
    };
    auto* dsCiap = new data::DataSource(this);
    dsCiap->SetDataSet(Q_CiapBem);
    cxgCiap = new ui::DBGrid(tsCiap, QStringLiteral("cxgCiap"), dsCiap);
    cxgCiap->SetBounds(4, 4, 478, 150);
    cxgCiap->AddColumn(QStringLiteral("NUMERO_PARCELA"), QStringLiteral("Parcela"), 60).SetReadOnly(true);
    cxgCiap->AddColumn(QStringLiteral("ANO"), QStringLiteral("Ano"), 60).SetReadOnly(true);
    cxgCiap->AddColumn(QStringLiteral("MES"), QStringLiteral("Mês"), 50).SetReadOnly(true);
    cxgCiap->AddColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"), 110)
        .SetDisplayFormat(QStringLiteral("R$ ,0.000;-R$ ,0.000"));
    // The footer adds the parcels up with the same three decimals as the rows, for comparison with
    // the credit.
    cxgCiap->Column(QStringLiteral("VALOR"))->SetSummary(ui::SummaryKind::Sum, QStringLiteral("R$ ,0.000;-R$ ,0.000"));
    cxgCiap->SetFooterVisible(true);
}

// The item's cost-object locations, their grid and its search.
void PatrimonioItem::CriaLocalizacoes()
{
    // The left join keeps a location whose cost object is not found. DESCRICAO is there for
    // display and appears in none of the write statements.
    Q_Localizacao_Bem = ConsultaDaAba(this, QStringLiteral("Q_Localizacao_Bem"),
                                 QStringLiteral(
        "SELECT L.ID_LOCALIZACAO_BEM, L.SEQUENCIAL_ITEM_ENTRADA, L.CODIGO_OBJETO_CUSTO, L.QUANTIDADE, O.DESCRICAO "
        "FROM VORNA_FIS.LOCALIZACAO_BEM L LEFT JOIN VORNA_GER.OBJETO_CUSTO O ON O.CODIGO_OBJETO_CUSTO = "
        "L.CODIGO_OBJETO_CUSTO WHERE L.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA ORDER BY L.ID_LOCALIZACAO_BEM"));
    Q_Localizacao_Bem->SetCachedUpdates(true);
    Upd_Localizacao_Bem = new data::UpdateSql(this);
    Upd_Localizacao_Bem->SetInsertSQL({QStringLiteral(
        "INSERT INTO VORNA_FIS.LOCALIZACAO_BEM (ID_LOCALIZACAO_BEM, SEQUENCIAL_ITEM_ENTRADA, CODIGO_OBJETO_CUSTO, "
        "QUANTIDADE) VALUES (:ID_LOCALIZACAO_BEM, :SEQUENCIAL_ITEM_ENTRADA, :CODIGO_OBJETO_CUSTO, :QUANTIDADE)")});
    // The OLD_ parameter carries the key as it was read, so the row is found by its stored key.
    Upd_Localizacao_Bem->SetModifySQL({QStringLiteral(
        "UPDATE VORNA_FIS.LOCALIZACAO_BEM SET CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO, QUANTIDADE = :QUANTIDADE "
        "WHERE ID_LOCALIZACAO_BEM = :OLD_ID_LOCALIZACAO_BEM")});
    Upd_Localizacao_Bem->SetDeleteSQL(
        {QStringLiteral("DELETE FROM VORNA_FIS.LOCALIZACAO_BEM WHERE ID_LOCALIZACAO_BEM = :OLD_ID_LOCALIZACAO_BEM")});
    Q_Localizacao_Bem->SetUpdateObject(Upd_Localizacao_Bem);
    // Posting and deleting share these steps. The quantity check comes last because it sums the
    // stored rows, not the grid, so the change must be in the database before it is counted.
    auto gravaLocal = [this](data::DataSet&) {
        Q_Localizacao_Bem->GetDatabase().InOneTransaction([this] { Q_Localizacao_Bem->ApplyUpdates(); });
        Q_Localizacao_Bem->CommitUpdates();
        ConfereQuantidadeLocalizada();
    };
    Q_Localizacao_Bem->AfterPost = gravaLocal;
    Q_Localizacao_Bem->AfterDelete = gravaLocal;
    // The handler is attached after each opening, when the field objects of the query exist.
    Q_Localizacao_Bem->AfterOpen = [this](data::DataSet& local) {
        local.FieldByName(u"CODIGO_OBJETO_CUSTO").OnChange = [this](data::Field&) { cxGrid1CODIGO_OBJETO_CUSTOValidate(); };
        qtde_objeto = QuantidadeLocalizada();
    };
    Q_Localizacao_Bem->AfterInsert = [this](data::DataSet& local) {
        // The key comes from the database sequence and the second value ties the row to the item;
        // the grid has no column for either.
        local.FieldByName(u"ID_LOCALIZACAO_BEM").SetValue(core::ProximoSequencial(QStringLiteral("VORNA_FIS.SQ_LOCALIZACAO_BEM")));
        local.FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").SetValue(Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").Value());
    };
    auto* dsLocal = new data::DataSource(this);
    dsLocal->SetDataSet(Q_Localizacao_Bem);
    b_AdicionaHistorico = new ui::Button(tsObjetoCusto, QStringLiteral("b_AdicionaHistorico"), QStringLiteral("Adiciona"));
    b_AdicionaHistorico->SetBounds(4, 4, 80, 24);
    b_ExcluiHistorico = new ui::Button(tsObjetoCusto, QStringLiteral("b_ExcluiHistorico"), QStringLiteral("Exclui"));
    b_ExcluiHistorico->SetBounds(88, 4, 80, 24);
    cxGrid1 = new ui::DBGrid(tsObjetoCusto, QStringLiteral("cxGrid1"), dsLocal);
    cxGrid1->SetBounds(4, 32, 470, 96);
    cxGrid1->AddColumn(QStringLiteral("CODIGO_OBJETO_CUSTO"), QStringLiteral("Objeto Custo"), 90);
    cxGrid1->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 250).SetReadOnly(true);
    cxGrid1->AddColumn(QStringLiteral("QUANTIDADE"), QStringLiteral("Quantidade"), 90);
    cxGrid1->Column(QStringLiteral("QUANTIDADE"))->SetSummary(ui::SummaryKind::Sum, QStringLiteral(",0.###"));
    cxGrid1->SetFooterVisible(true);
    // The cost object's search: F3 or a double click on its column.
    auto naColunaDoObjeto = [this] {
        // The grid may have no selected column, hence the null test before the name is compared.
        const ui::GridColumn* coluna = cxGrid1->SelectedColumn();
        return coluna && coluna->FieldName() == u"CODIGO_OBJETO_CUSTO";
    };
    // The small function is captured by value because the key and click handlers outlive this
    // method; a reference to it would dangle.
    cxGrid1->OnKeyDown = [this, naColunaDoObjeto](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3 && naColunaDoObjeto())
            cxGrid1CODIGO_OBJETO_CUSTOButtonClick();
    };
    cxGrid1->OnDblClick = [this, naColunaDoObjeto] {
        if (naColunaDoObjeto())
            cxGrid1CODIGO_OBJETO_CUSTOButtonClick();
    };
}

void PatrimonioItem::LigaEventos()
{
    // True marks a real click by the user. Abre calls the same method with false, so that showing
    // an item never clears its credit.
    cbGerarCIAP->OnClick = [this] { cbGerarCIAPClick(true); };
    bGerarParcelas->OnClick = [this] { bGerarParcelasClick(); };
    DBValorCredito->OnExit = [this] { DBValorCreditoExit(); };
    DBEdit22->OnExit = [this] { DBEdit22Exit(); };
    DBEdit31->OnExit = [this] { DBEdit31Exit(); };
    DBEdit34->OnEnter = [this] { DBEdit34Enter(); };
    DBEdit34->OnExit = [this] { DBEdit34Exit(); };
    DBEdit29->OnExit = [this] { DBEdit29Exit(); };
    DBValorCredito->OnEnter = [this] { DBValorCreditoEnter(); };
    cbNumeroParcela->OnChange = [this] { cbNumeroParcelaChange(); };
    cbNumeroParcela->OnExit = [this] { cbNumeroParcelaExit(); };
    pcPatrimonio->OnChange = [this] { pcPatrimonioChange(); };
}

// The location buttons and the grid's menu.
void PatrimonioItem::CriaMenuLocalizacao()
{
    // Buttons and menu entries run the same handlers, so a rule added there holds for both ways
    // in.
    b_AdicionaHistorico->OnClick = [this] { b_AdicionaHistoricoClick(); };
    b_ExcluiHistorico->OnClick = [this] { b_ExcluiHistoricoClick(); };
    PopupMenuLocalizacao = new ui::PopupMenu(&form_, QStringLiteral("PopupMenuLocalizacao"));
    MenuItem1 = PopupMenuLocalizacao->AddItem(QStringLiteral("MenuItem1"), QStringLiteral("Adiciona"), QStringLiteral("Ins"),
                                              [this] { b_AdicionaHistoricoClick(); });
    MenuItem2 = PopupMenuLocalizacao->AddItem(QStringLiteral("MenuItem2"), QStringLiteral("Exclui"),
                                              QStringLiteral("Ctrl+Del"), [this] { b_ExcluiHistoricoClick(); });
    cxGrid1->SetPopupMenu(PopupMenuLocalizacao);
}

void PatrimonioItem::CriaPesquisas()
{
    auto botao = [](const char* nome, ui::DBEdit* edit) {
        auto* b = new ui::SpeedButton(edit->parentWidget(), QString::fromLatin1(nome), QStringLiteral("..."));
        // The button stands 2 pixels right of its edit: the category edit at 8 with width 44 puts
        // it at 54.
        b->SetBounds(edit->x() + edit->width() + 2, edit->y(), 24, 22);
        // F3 in the code searches while the search may be used.
        edit->OnKeyDown = [b](int& key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_F3 && b->Enabled())
                b->FireClick();
        };
        return b;
    };
    auto nome = [](const char* objeto, ui::SpeedButton* depois, int largura) {
        auto* l = new ui::Label(depois->parentWidget(), QString::fromLatin1(objeto));
        // The description starts 28 pixels after the button's left edge: for the category 54 + 28
        // = 82, and a width of 120 ends at 202, before the make's edit at 206. Widths given below
        // must leave room for the neighbour in the same way.
        l->SetBounds(depois->x() + 28, depois->y() + 3, largura, 16);
        return l;
    };
    SpeedButton8 = botao("SpeedButton8", DBEdit29);
    SpeedButton3 = botao("SpeedButton3", DBEdit22);
    DBText7 = nome("DBText7", SpeedButton3, 120);
    B_Marca = botao("B_Marca", DBEdit25);
    DBText10 = nome("DBText10", B_Marca, 90);
    SpeedButton4 = botao("SpeedButton4", DBEdit24);
    DBText9 = nome("DBText9", SpeedButton4, 70);
    SpeedButton6 = botao("SpeedButton6", DBEdit33);
    SpeedButton9 = botao("SpeedButton9", DBEdit35);
    DBText12 = nome("DBText12", SpeedButton9, 300);
    SpeedButton7 = botao("SpeedButton7", DBEdit23);
    DBText8 = nome("DBText8", SpeedButton7, 300);
    SpeedButton5 = botao("SpeedButton5", DBEdit28);
    DBText11 = nome("DBText11", SpeedButton5, 300);

    using forms::F_PesquisaGlobal2;
    SpeedButton8->OnClick = [this] { SpeedButton8Click(); };
    SpeedButton3->OnClick = [this] {
        Pesquisa(DBEdit22,
                 F_PesquisaGlobal2->Open(QStringLiteral("SELECT C.ID_CATEGORIA \"Categoria\", C.DESCRICAO \"Descrição\" "
                                                        "FROM VORNA_FIS.CATEGORIA C"),
                                         1, 2, 1, forms::pgWordSearch),
                 false, [this] { DBEdit22Exit(); });
    };
    B_Marca->OnClick = [this] {
        Pesquisa(DBEdit25,
                 F_PesquisaGlobal2->Open(QStringLiteral("SELECT C.CODIGO_MARCA_BEM \"Código\", C.DESCRICAO \"Marca\" "
                                                        "FROM VORNA_FIS.MARCA_BEM C"),
                                         1, 2, 1, forms::pgWordSearch),
                 true, [this] { DBEdit25Exit(); });
    };
    SpeedButton4->OnClick = [this] {
        // The models of the item's brand.
        Pesquisa(DBEdit24,
                 PesquisaComValores(QStringLiteral("SELECT C.CODIGO_MODELO_BEM \"Código\", C.DESCRICAO \"Modelo\" "
                                                   "FROM VORNA_FIS.MODELO_BEM C WHERE C.ID_MARCA_BEM = :MARCA "
                                                   "AND UPPER(C.DESCRICAO) LIKE :WordSearch ORDER BY C.DESCRICAO"),
                                    {{QStringLiteral("MARCA"), Item().FieldByName(u"ID_MARCA_BEM").Value()}}, 1),
                 true, [this] { DBEdit24Exit(); });
    };
    SpeedButton7->OnClick = [this] {
        Pesquisa(DBEdit23,
                 F_PesquisaGlobal2->Open(QStringLiteral("SELECT O.DESCRICAO \"Objeto Custo\", O.CODIGO_OBJETO_CUSTO "
                                                        "\"Código\" FROM VORNA_GER.OBJETO_CUSTO O WHERE O.ATIVO = 1"),
                                         2, 1, 1, forms::pgWordSearch),
                 false, [this] { DBEdit23Exit(); });
    };
    SpeedButton5->OnClick = [this] {
        // Places without a cost object, and those of the asset's cost object
        // (an existing asset) or of where the item's assets stand.
        const bool doObjeto = DBEdit23->Enabled() && vOperacaoControlePatrimonial == u"R";
        const QString sql =
            QStringLiteral("SELECT L.DESCRICAO \"Local\", L.ID_LOCAL \"Código\" FROM VORNA_FIS.LOCAL L "
                           "WHERE (L.CODIGO_OBJETO_CUSTO IS NULL OR ") +
            (doObjeto ? QStringLiteral("L.CODIGO_OBJETO_CUSTO = :OBJETO")
                      : QStringLiteral("L.CODIGO_OBJETO_CUSTO IN (SELECT H.CODIGO_OBJETO_CUSTO FROM VORNA_FIS.LOCALIZACAO_BEM H "
                                       "WHERE H.SEQUENCIAL_ITEM_ENTRADA = :ITEM)")) +
            QStringLiteral(") AND UPPER(L.DESCRICAO) LIKE :WordSearch ORDER BY L.DESCRICAO");
        // This must follow the same flag as the text above, since the statement holds either
        // :OBJETO or :ITEM and never both.
        const ValoresPesquisa valores{
            doObjeto ? std::pair{QStringLiteral("OBJETO"), Item().FieldByName(u"CODIGO_OBJETO_CUSTO_BEM").Value()}
                     : std::pair{QStringLiteral("ITEM"), Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").Value()}};
        Pesquisa(DBEdit28, PesquisaComValores(sql, valores, 2), false, [this] { DBEdit28Exit(); });
    };
    SpeedButton6->OnClick = [this] {
        // The responsible person is kept by name.
        const QVariant escolhido = F_PesquisaGlobal2->Open(
            QStringLiteral("SELECT F.CODIGO_FUNCIONARIO \"Código\", F.NOME \"Nome\" FROM VORNA_RH.FUNCIONARIO F"), 2, 2, 1,
            forms::pgWordSearch);
        // The name is stored as chosen and has no ID or description to look up, so the exit step
        // is empty.
        Pesquisa(DBEdit33, escolhido, true, [] {});
    };
    SpeedButton9->OnClick = [this] {
        Pesquisa(DBEdit35,
                 F_PesquisaGlobal2->Open(QStringLiteral("SELECT B.DESCRICAO \"Descrição\", B.CODIGO_BEM \"Código\" "
                                                        "FROM VORNA_FIS.BEM B WHERE B.DATA_BAIXA IS NULL"),
                                         2, 1, 1, forms::pgWordSearch),
                 true, [this] { DBEdit35Exit(); });
    };
    DBEdit25->OnExit = [this] { DBEdit25Exit(); };
    DBEdit24->OnExit = [this] { DBEdit24Exit(); };
    DBEdit23->OnExit = [this] { DBEdit23Exit(); };
    DBEdit28->OnExit = [this] { DBEdit28Exit(); };
    DBEdit35->OnExit = [this] { DBEdit35Exit(); };
}

void PatrimonioItem::Pesquisa(ui::DBEdit* edit, const QVariant& escolhido, bool texto,
                              const std::function<void()>& saida)
{
    // The focus returns to the edit before the result is tested, so a search left without a choice
    // also ends there.
    if (edit->CanFocus())
        edit->SetFocus();
    if (escolhido.isNull() || !Editando())
        return;
    // The flag texto follows the kind of column: make and model codes are handed over as text,
    // category and cost object as numbers.
    edit->Field()->SetValue(texto ? QVariant(escolhido.toString()) : QVariant(escolhido.toDouble()));
    // Assigning the field fires no exit event, so the edit's own check is run here to fill the
    // description and dependent IDs.
    saida();
}

data::Query& PatrimonioItem::Item() const
{
    // Needs a form with its dataset attached; Editando tests the pointer before it calls this.
    return *form_.MainTable;
}

bool PatrimonioItem::Editando() const
{
    return form_.MainTable && (Item().State() == data::dsEdit || Item().State() == data::dsInsert);
}

bool PatrimonioItem::GeraBens() const
{
    // Only operations A and T create assets, and only under asset control. R works on an asset
    // that already exists, so it generates neither assets nor parcels.
    return controle_patrimonial == 1 && (vOperacaoControlePatrimonial == u"A" || vOperacaoControlePatrimonial == u"T");
}

void PatrimonioItem::Abre(int controlePatrimonial, const QString& operacao)
{
    // Control and operation are set before anything else, because the layout and credit steps
    // below read them.
    controle_patrimonial = controlePatrimonial;
    // Only the first letter counts, so a longer text beginning with T is handled as T.
    vOperacaoControlePatrimonial = operacao.left(1);
    validaBaseCiap = true;
    // Old and new values start out equal, so neither the code nor the credit counts as changed
    // until the user edits it.
    codBemOld = codBemNew = Item().FieldByName(u"CODIGO_BEM_INICIAL").AsString();
    valorBaseCiapOld = valorBaseCiapNew = Item().FieldByName(u"VALOR_BASE_CIAP_BEM").AsFloat();
    const double item = Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").AsFloat();
    // The query is closed first so that it runs again with the new item's key.
    Q_Localizacao_Bem->Close();
    Q_Localizacao_Bem->ParamByName(u"SEQUENCIAL_ITEM_ENTRADA").SetAsFloat(item);
    Q_Localizacao_Bem->Open();
    ReabreParcelas();
    ReabreSeriePlaca();
    if (controle_patrimonial == 1)
        MostraPorOperacao();
    MostraNumeroParcelas();
    // False: the box is only being shown, so its values stay as stored and no parcel is deleted.
    cbGerarCIAPClick(false);
    MostraDescricoes();
}

void PatrimonioItem::MostraPagina(ui::TabSheet* pagina)
{
    // Choosing the page the item opens on is no visit of it.
    auto visita = std::exchange(pcPatrimonio->OnChange, nullptr);
    // With the handler attached, this change of page would run pcPatrimonioChange, which can store
    // the item when it finds no units.
    pcPatrimonio->SetActivePage(pagina);
    pcPatrimonio->OnChange = std::move(visita);
}

void PatrimonioItem::MostraNumeroParcelas()
{
    // The list shows the item's count; showing it changes nothing.
    auto muda = std::exchange(cbNumeroParcela->OnChange, nullptr);
    const int numero = int(Item().FieldByName(u"NUMERO_PARCELA_CIAP_BEM").AsInteger());
    // A count outside the list shows as blank, while the field keeps its value: 60 gives index 0.
    // With the change handler attached, this would overwrite the field and the parcel value.
    cbNumeroParcela->SetItemIndex(numero >= 1 && numero <= kParcelasCiapPadrao ? numero : 0);
    cbNumeroParcela->OnChange = std::move(muda);
}

void PatrimonioItem::MostraPorOperacao()
{
    data::Query& item = Item();
    SituacaoPatrimonioItem situacao;
    situacao.controlePatrimonial = controle_patrimonial;
    situacao.operacao = vOperacaoControlePatrimonial;
    // The code is trimmed, so one made of blanks counts as missing.
    situacao.codigoBemInicialVazio = item.FieldByName(u"CODIGO_BEM_INICIAL").AsString().trimmed().isEmpty();
    situacao.quantidadeCompra = item.FieldByName(u"QUANTIDADE_CONVERSAO").AsFloat();
    // The item depreciates as its category's exit last said; until a
    // category is typed its depreciation stays open. The category's own rate
    // locks rate and useful life.
    situacao.calcularDepreciacao =
        item.FieldByName(u"CALCULAR_DEPRECIACAO").IsNull() ? 1 : int(item.FieldByName(u"CALCULAR_DEPRECIACAO").AsInteger());
    // A category rate of null reads as 0 and means that the category sets none, leaving rate and
    // life to the user.
    if (!item.FieldByName(u"ID_CATEGORIA_BEM").IsNull())
        situacao.categoriaComTaxa =
            Escalar(QStringLiteral("SELECT NVL(TAXA_DEPRECIACAO, 0) FROM VORNA_FIS.CATEGORIA WHERE ID_CATEGORIA = :CATEGORIA"),
                    {{"CATEGORIA", item.FieldByName(u"ID_CATEGORIA_BEM").Value()}})
                .toDouble() != 0;
    // The planning function turns the situation into a set of flags; the lines below only apply
    // them. A new rule for what shows or opens belongs in the plan, not here.
    const LayoutPatrimonioItem l = PlanejaPatrimonioItem(situacao);
    const bool existente = vOperacaoControlePatrimonial == u"R";
    // Window colour marks an edit that accepts input and menu colour a locked one, so each call
    // has to follow the matching enabled or read-only state.
    auto pinta = [](ui::DBEdit* edit, bool branco) {
        edit->SetColor(ui::ColorFromName(QString::fromLatin1(branco ? "clWindow" : "clMenu")));
    };
    DBEdit34->SetVisible(l.codigoInicialVisivel);
    DBEdit34->SetEnabled(l.codigoInicialHabilitado);
    pinta(DBEdit34, l.codigoInicialHabilitado);
    DBEdit29->SetVisible(existente);
    SpeedButton8->SetVisible(existente);
    // The description is made read-only, not disabled, so its text can still be selected.
    DBEdit21->SetReadOnly(!l.descricaoEditavel);
    pinta(DBEdit21, l.descricaoEditavel);
    PnlPatrimonioGeral->SetVisible(!existente);
    TabSheet4->SetTabVisible(l.depreciacaoVisivel);
    PnlPatrimonioDepreciacao->SetVisible(l.depreciacaoVisivel);
    for (ui::DBEdit* e : {DBEdit27, DBEdit31}) {
        e->SetEnabled(l.depreciacaoEditavel);
        pinta(e, l.depreciacaoEditavel);
    }
    // Accumulated depreciation of an asset taken over, not of a bought one.
    Label43->SetVisible(l.depreciacaoAcumuladaVisivel);
    DBEdit32->SetVisible(l.depreciacaoAcumuladaVisivel);
    // An existing asset keeps its own cost object; new ones take it from where they stand.
    tsObjetoCusto->SetTabVisible(l.localizacaoPorObjetoVisivel);
    // The active page must be one that is visible, so it is chosen by the same flag that shows or
    // hides the cost-object page.
    pcLocalizacao->SetActivePage(l.localizacaoPorObjetoVisivel ? tsObjetoCusto : tsLocalizacaoGeral);
    PnlLocalizacaoObjetoGeral->SetVisible(existente);
    DBEdit23->SetEnabled(existente);
    SpeedButton7->SetEnabled(existente);
    pinta(DBEdit23, existente);
    tsSeriePlaca->SetTabVisible(!existente);
    tsCiap->SetTabVisible(l.ciapVisivel);
    PnlPatrimonioCiap->SetVisible(l.ciapVisivel);
    tsAgregado->SetTabVisible(l.agregadoVisivel);
    if (existente) {
        // The asset's code can be given only while the item has none; once stored, edit and search
        // are both locked.
        const bool semBem = item.FieldByName(u"CODIGO_BEM").IsNull();
        DBEdit29->SetEnabled(semBem);
        SpeedButton8->SetEnabled(semBem);
        pinta(DBEdit29, semBem);
        // The serial page is hidden for an existing asset, so the tab opens on the location
        // instead.
        MostraPagina(tsLocalizacao);
        return;
    }
    MostraPagina(tsSeriePlaca);
}

void PatrimonioItem::Fecha()
{
    Q_CiapBem->Close();
    Q_Localizacao_Bem->Close();
}

void PatrimonioItem::ReabreParcelas()
{
    // The parcels are read again from the database, which is how changes made by the package or by
    // a delete reach the grid. Both parameters must be set before the query opens.
    Q_CiapBem->Close();
    Q_CiapBem->ParamByName(u"SEQUENCIAL_ITEM_ENTRADA").SetAsFloat(Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").AsFloat());
    // The parcels are credited month by month from the invoice's entry.
    Q_CiapBem->ParamByName(u"DATA_AQUISICAO").SetAsDateTime(nota_.FieldByName(u"DATA_ENTRADA").AsDateTime());
    Q_CiapBem->Open();
}

// ------------------------------------------------------------------ CIAP

void PatrimonioItem::validaCiapEGravaItem()
{
    const double ciap = Item().FieldByName(u"VALOR_BASE_CIAP_BEM").AsFloat();
    const double unitario = Item().FieldByName(u"VALOR_UNITARIO_ITEM").AsFloat();
    // The credit per unit must stay below the unit value, and equality is refused: 100 against 100
    // stops the save. The second test lets an item without credit through even when its unit value
    // is 0.
    if (ciap >= unitario && ciap > 0) {
        ui::MessageDlg(QStringLiteral("ATENÇÃO! O valor ICMS unitário do CIAP ") + FormatFloat(u"#,##0.00", ciap) +
                           QStringLiteral(" (Aba Patrimônio) deve ser menor que o valor unitário do item ") +
                           FormatFloat(u"#,##0.00", unitario),
                       ui::mtError, ui::mbOK);
        // Abort raises a silent exception, so the item is not stored and the steps that callers
        // have planned after the save do not run.
        Abort();
    }
    gravaItem_();
}

void PatrimonioItem::cbGerarCIAPClick(bool peloUsuario)
{
    // Outside an edit the box counts as not ticked, so the credit's controls stay hidden while the
    // item is only shown.
    const bool marcado = cbGerarCIAP->Checked() && Editando();
    const bool tipoT = vOperacaoControlePatrimonial == u"T";
    for (QWidget* w : std::initializer_list<QWidget*>{lblValorCredito, DBValorCredito, bGerarParcelas})
        w->setVisible(marcado);
    // Only a transfer chooses its count and parcel value, and keeps an
    // original value of its own.
    for (QWidget* w : std::initializer_list<QWidget*>{lblNumeroParcela, cbNumeroParcela, lblValorParcela, edtValorParcela,
                                                      lblValorOriginalCiap, dbeValorOriginalCiap})
        w->setVisible(marcado && tipoT);
    cxgCiap->SetEnabled(marcado);
    if (marcado) {
        // Operations other than T have the fixed number of parcels. For T a click by the user
        // empties the count so that it has to be chosen, while reopening the item keeps the stored
        // one.
        if (!tipoT)
            Item().FieldByName(u"NUMERO_PARCELA_CIAP_BEM").SetValue(kParcelasCiapPadrao);
        else if (peloUsuario)
            Item().FieldByName(u"NUMERO_PARCELA_CIAP_BEM").Clear();
        // Only for T may single parcel values be corrected in the grid; otherwise they stay as
        // generated.
        cxgCiap->Column(QStringLiteral("VALOR"))->SetReadOnly(!tipoT);
        ReabreParcelas();
    } else {
        edtValorParcela->SetText(QStringLiteral("0"));
        if (peloUsuario && Editando()) {
            // Switching the credit off: the item keeps no value, then no parcels.
            valorBaseCiapOld = Item().FieldByName(u"VALOR_BASE_CIAP_BEM").AsFloat();
            // Together with the old value this records the change: with a credit of 500, old is
            // 500 and new is 0, so Base_Depreciacao_Bem does not treat the credit as unchanged.
            valorBaseCiapNew = 0;
            for (const char* coluna : {"GERAR_CIAP_BEM", "VALOR_BASE_CIAP_BEM", "VALOR_ORIGINAL_CIAP_BEM",
                                       "NUMERO_PARCELA_CIAP_BEM"})
                Item().FieldByName(QString::fromLatin1(coluna)).SetValue(0);
            const double item = Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").AsFloat();
            // The item is saved before its parcels go: if the save raises an exception, the delete
            // is not reached and the parcels remain.
            validaCiapEGravaItem();
            Item().GetDatabase().InOneTransaction([&] { excluirCiapItem(item); });
        }
        Q_CiapBem->Close();
    }
    // The state is asked again because the save above may have ended the edit.
    if (Editando())
        Base_Depreciacao_Bem();
}

void PatrimonioItem::DBValorCreditoEnter()
{
    // Keeps the credit as it stood on entering, for the exit to tell a real change from merely
    // passing through.
    valorBaseCiapOld = Item().FieldByName(u"VALOR_BASE_CIAP_BEM").AsFloat();
}

void PatrimonioItem::DBValorCreditoExit()
{
    if (!Editando())
        return;
    data::Field& valor = Item().FieldByName(u"VALOR_BASE_CIAP_BEM");
    data::Field& numero = Item().FieldByName(u"NUMERO_PARCELA_CIAP_BEM");
    // A credit without a count gets the standard one, and a credit of 0 loses its count. With 480
    // typed and no count, the item gets 48 parcels and, further down, an original value of 480.
    if (valor.AsFloat() != 0 && numero.AsFloat() == 0)
        numero.SetValue(kParcelasCiapPadrao);
    if (valor.AsFloat() == 0)
        numero.Clear();
    const int parcelas = int(numero.AsInteger());
    MostraNumeroParcelas();
    valorBaseCiapNew = valor.AsFloat();
    // With the full number of parcels the credit is the whole original value, so the two columns
    // are kept equal.
    if (parcelas == kParcelasCiapPadrao)
        Item().FieldByName(u"VALOR_ORIGINAL_CIAP_BEM").SetValue(valor.Value());
    if (valorBaseCiapOld != valorBaseCiapNew) {
        // A parcel value belonging to the former credit no longer holds. Zero makes
        // bGerarParcelasClick calculate it, and for T the call below replaces the zero with the
        // new quotient.
        edtValorParcela->SetText(QStringLiteral("0"));
        Base_Depreciacao_Bem();
        if (vOperacaoControlePatrimonial == u"T")
            cbNumeroParcelaChange();
    }
}

void PatrimonioItem::Base_Depreciacao_Bem(bool valoresDoItemInalterados)
{
    if (controle_patrimonial != 1 || !Editando())
        return;
    // The base is reported as unchanged only when the caller says the item's values are and the
    // credit did not change either; one of the two alone is not enough.
    AtualizaBaseDepreciacaoBem(Item(), valoresDoItemInalterados && valorBaseCiapOld == valorBaseCiapNew);
}

void PatrimonioItem::cbNumeroParcelaChange()
{
    // The index is the count itself, as the list starts with an empty entry. Index 0 is stored as
    // null, not as 0.
    const int parcelas = cbNumeroParcela->ItemIndex();
    if (Editando())
        Item().FieldByName(u"NUMERO_PARCELA_CIAP_BEM").SetValue(parcelas > 0 ? QVariant(parcelas) : QVariant());
    const double credito = Item().FieldByName(u"VALOR_BASE_CIAP_BEM").AsFloat();
    // The proposed value is a plain quotient to three decimals: 1000 in 48 parcels shows 20.833.
    // No choice shows 0 and avoids a division by zero.
    edtValorParcela->SetText(FormatFloat(u"0.000", parcelas > 0 ? credito / parcelas : 0.0));
}

void PatrimonioItem::cbNumeroParcelaExit()
{
    // Fewer parcels than the rule's 48 credit part of an original value the
    // user gives; 48 credit the whole value.
    const bool todas = Item().FieldByName(u"NUMERO_PARCELA_CIAP_BEM").AsInteger() == kParcelasCiapPadrao;
    // The original value opens only when it can differ from the credit. This is set outside an
    // edit too; the writes below the state test are not.
    dbeValorOriginalCiap->SetEnabled(!todas);
    dbeValorOriginalCiap->SetColor(ui::ColorFromName(QString::fromLatin1(todas ? "clMenu" : "clWindow")));
    if (!Editando())
        return;
    data::Field& original = Item().FieldByName(u"VALOR_ORIGINAL_CIAP_BEM");
    const data::Field& credito = Item().FieldByName(u"VALOR_BASE_CIAP_BEM");
    // An original value equal to the credit is taken as carried over from the full count and
    // reset, so that the user gives the real one. With credit 300 in 12 parcels, an original of
    // 300 becomes 0, while 1200 is kept.
    if (todas)
        original.SetValue(credito.Value());
    else if (original.AsFloat() == credito.AsFloat())
        original.SetValue(0);
}

void PatrimonioItem::bGerarParcelasClick()
{
    if (!GeraBens())
        return;
    // For T the count is read from the list the user sees; the other operations hide that list and
    // use the count stored in the item.
    const int numero = vOperacaoControlePatrimonial == u"T" ? cbNumeroParcela->ItemIndex()
                                                            : int(Item().FieldByName(u"NUMERO_PARCELA_CIAP_BEM").AsInteger());
    // Both ends are allowed, 1 and the standard number. An empty choice arrives here as 0 and is
    // refused.
    if (numero < 1 || numero > kParcelasCiapPadrao) {
        ui::MessageDlg(QStringLiteral("O número de parcelas do CIAP deve ser informado. Por favor verifique!"),
                       ui::mtError, ui::mbOK);
        Abort();
    }
    const double credito = Item().FieldByName(u"VALOR_BASE_CIAP_BEM").AsFloat();
    if (credito <= 0) {
        ui::MessageDlg(QStringLiteral("O Valor Crédito do CIAP deve ser maior que zero. Por favor verifique!"),
                       ui::mtError, ui::mbOK);
        Abort();
    }
    // Written back so that the stored count and the parcels generated from it agree, which
    // validaSomaParcelaCIAPBem later compares.
    Item().FieldByName(u"NUMERO_PARCELA_CIAP_BEM").SetValue(numero);
    // A decimal comma is accepted: 20,833 is read as 20.833. Empty text or text that is no number
    // counts as 0.
    const Decimal digitada =
        Decimal::TryParse(edtValorParcela->Text().trimmed().replace(u',', u'.')).value_or(Decimal());
    // The typed value is used only when it is not zero and its edit is showing. In all other cases
    // the parcel is calculated from credit and count, so text left in a hidden edit has no effect.
    const Decimal parcela = digitada.IsZero() || !edtValorParcela->isVisible()
                                ? ValorParcelaCiap(Decimal::FromDouble(credito), numero)
                                : digitada;
    const double item = Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").AsFloat();
    // The item is stored first, for the parcels to refer to it.
    validaCiapEGravaItem();
    Item().GetDatabase().InOneTransaction([&] {
        Executa(QStringLiteral("BEGIN VORNA_MAT.PKG_ITEM_ENTRADA_BEM_CIAP.GERAR_PARCELA_ITEM_ENTRADA("
                               ":SEQUENCIAL_ITEM_ENTRADA, :NUMERO_PARCELAS, :VALOR_CREDITO, :VALOR_PARCELA); END;"),
                {{"SEQUENCIAL_ITEM_ENTRADA", item},
                 {"NUMERO_PARCELAS", numero},
                 {"VALOR_CREDITO", credito},
                 {"VALOR_PARCELA", parcela.ToDouble()}});
    });
    // The item is stored again once its parcels exist.
    validaCiapEGravaItem();
    // The package wrote the parcels behind the query's back, so the grid has to be read again.
    ReabreParcelas();
}

bool PatrimonioItem::validaSomaParcelaCIAPBem()
{
    // The flag is set back on every way out, so switching validaBaseCiap off skips one check and
    // no more.
    const auto volta = qScopeGuard([this] { validaBaseCiap = true; });
    if (!GeraBens() || !validaBaseCiap || Item().FieldByName(u"GERAR_CIAP_BEM").AsInteger() != 1)
        return true;
    // The check compares what is stored, so the parcels are read again first.
    ReabreParcelas();
    // Credit and sum are compared as decimals, which keeps binary rounding from making equal
    // amounts look different.
    const Decimal credito = Item().FieldByName(u"VALOR_BASE_CIAP_BEM").AsDecimal();
    // Without parcels there is no row to read the total from, so the sum is taken as 0.
    const Decimal soma =
        Q_CiapBem->IsEmpty() ? Decimal() : Q_CiapBem->FieldByName(u"TOTAL_PARCELAS").AsDecimal();
    QString mensagem;
    switch (ConfereParcelasCiap(credito, int(Item().FieldByName(u"NUMERO_PARCELA_CIAP_BEM").AsInteger()),
                                Q_CiapBem->RecordCount(), soma)) {
    case ConferenciaCiap::Confere: return true;
    case ConferenciaCiap::SemParcelas:
        mensagem = QStringLiteral("As parcelas do CIAP não foram geradas. \rPor favor, verifique na aba CIAP dentro da "
                                  "aba Patrimônio!");
        break;
    case ConferenciaCiap::QuantidadeDiverge:
        mensagem = QStringLiteral("A quantidade de parcelas do CIAP não confere com o número de parcelas informado. "
                                  "\rPor favor, verifique na aba CIAP dentro da aba Patrimônio!");
        break;
    case ConferenciaCiap::SomaDiverge:
        mensagem = QStringLiteral("A Soma das parcelas do CIAP (R$ ") + FormatFloat(u"#,##0.00", soma.ToDouble()) +
                   QStringLiteral(") não confere com o valor do Crédito (R$ ") +
                   FormatFloat(u"#,##0.00", credito.ToDouble()) +
                   QStringLiteral("). \rPor favor, verifique os valores na aba CIAP dentro da aba Patrimônio!");
        break;
    }
    // Unlike the refusals that abort, this one only informs and returns false; the caller has to
    // decide whether to stop.
    ui::MessageDlg(mensagem, ui::mtInformation, ui::mbOK);
    return false;
}

// ------------------------------------------------------------------ asset data

void PatrimonioItem::DBEdit22Exit()
{
    if (!Editando())
        return;
    const std::vector<QVariant> categoria =
        PrimeiraLinha(QStringLiteral("SELECT CALCULAR_DEPRECIACAO, TAXA_DEPRECIACAO, DESCRICAO FROM VORNA_FIS.CATEGORIA "
                                     "WHERE ID_CATEGORIA = :CATEGORIA"),
                      {{"CATEGORIA", Item().FieldByName(u"ID_CATEGORIA_BEM").Value()}});
    // An unknown category empties the name and is treated below as one that does not depreciate.
    DBText7->SetCaption(categoria.empty() ? QString() : categoria[2].toString());
    const bool deprecia = !categoria.empty() && categoria[0].toInt() == 1;
    const double taxa = categoria.empty() ? 0 : categoria[1].toDouble();
    // The asset depreciates as its category does; one that does not has no depreciation to give.
    Item().FieldByName(u"CALCULAR_DEPRECIACAO").SetValue(categoria.empty() ? QVariant() : categoria[0]);
    TabSheet4->SetTabVisible(deprecia);
    PnlPatrimonioDepreciacao->SetVisible(deprecia);
    // A rate set by the category is copied and the life derived from it: 20 percent a year gives
    // 100 / 20 = 5 years. The test for zero also prevents a division by zero.
    if (deprecia && taxa != 0) {
        Item().FieldByName(u"TAXA_DEPRECIACAO_BEM").SetValue(taxa);
        Item().FieldByName(u"VIDA_UTIL_BEM").SetValue(100 / taxa);
    }
    for (ui::DBEdit* e : {DBEdit27, DBEdit31}) {
        // Rate and life are locked exactly when the category dictates them; a depreciating
        // category without a rate leaves both open.
        e->SetEnabled(!(deprecia && taxa != 0));
        e->SetColor(ui::ColorFromName(QString::fromLatin1(deprecia && taxa != 0 ? "clMenu" : "clWindow")));
    }
}

namespace {
// A code's name, or empty for an unknown code (no message: the save keeps what was typed).
QString NomeDoCodigo(const QString& sql, const QVariant& codigo)
{
    // A null code is answered without a query. The statement passed in has to call its parameter
    // :CODIGO.
    return codigo.isNull() ? QString() : Escalar(sql, {{"CODIGO", codigo}}).toString();
}
} // namespace

void PatrimonioItem::DBEdit25Exit()
{
    const QVariant codigo = Item().FieldByName(u"CODIGO_MARCA_BEM").Value();
    if (codigo.isNull() || !Editando())
        return;
    const std::vector<QVariant> marca = PrimeiraLinha(
        QStringLiteral("SELECT ID_MARCA_BEM, DESCRICAO FROM VORNA_FIS.MARCA_BEM WHERE CODIGO_MARCA_BEM = :CODIGO"),
        {{"CODIGO", codigo.toString()}});
    // An unknown code sets the ID to null, so the ID of the former make cannot stay beside a code
    // it does not belong to.
    Item().FieldByName(u"ID_MARCA_BEM").SetValue(marca.empty() ? QVariant() : marca[0]);
    DBText10->SetCaption(marca.empty() ? QString() : marca[1].toString());
}

void PatrimonioItem::DBEdit24Exit()
{
    const QVariant codigo = Item().FieldByName(u"CODIGO_MODELO_BEM").Value();
    const QVariant marca = Item().FieldByName(u"ID_MARCA_BEM").Value();
    // Without a make the code alone does not identify a model, so nothing is looked up.
    if (codigo.isNull() || marca.isNull() || !Editando())
        return;
    // A model belongs to its brand: the same code under another brand is another model.
    const std::vector<QVariant> modelo =
        PrimeiraLinha(QStringLiteral("SELECT ID_MODELO_BEM, DESCRICAO FROM VORNA_FIS.MODELO_BEM "
                                     "WHERE CODIGO_MODELO_BEM = :CODIGO AND ID_MARCA_BEM = :MARCA"),
                      {{"CODIGO", codigo.toString()}, {"MARCA", marca}});
    // As with the make, an unknown code empties the ID while the typed code stays in its field.
    Item().FieldByName(u"ID_MODELO_BEM").SetValue(modelo.empty() ? QVariant() : modelo[0]);
    DBText9->SetCaption(modelo.empty() ? QString() : modelo[1].toString());
}

void PatrimonioItem::DBEdit23Exit()
{
    // Only the caption changes here. A cost object that is not active shows no name, but its code
    // stays in the item.
    DBText8->SetCaption(NomeDoCodigo(QStringLiteral("SELECT DESCRICAO FROM VORNA_GER.OBJETO_CUSTO "
                                                    "WHERE CODIGO_OBJETO_CUSTO = :CODIGO AND ATIVO = 1"),
                                     Item().FieldByName(u"CODIGO_OBJETO_CUSTO_BEM").Value()));
}

void PatrimonioItem::DBEdit28Exit()
{
    DBText11->SetCaption(NomeDoCodigo(QStringLiteral("SELECT DESCRICAO FROM VORNA_FIS.LOCAL WHERE ID_LOCAL = :CODIGO"),
                                      Item().FieldByName(u"ID_LOCAL_BEM").Value()));
}

void PatrimonioItem::DBEdit35Exit()
{
    if (!Editando())
        return;
    // An empty code and an unknown one are treated differently: the empty one passes the test
    // below and clears ID_AGREGADO, the unknown one leaves the former asset in place.
    const QVariant codigo = Item().FieldByName(u"CODIGO_AGREGADO").Value();
    const std::vector<QVariant> bem =
        codigo.isNull() ? std::vector<QVariant>{}
                        : PrimeiraLinha(QStringLiteral("SELECT ID_BEM, DESCRICAO FROM VORNA_FIS.BEM WHERE CODIGO_BEM = :CODIGO"),
                                        {{"CODIGO", codigo.toDouble()}});
    if (!codigo.isNull() && bem.empty())
        return;  // an unknown asset changes nothing
    Item().FieldByName(u"ID_AGREGADO").SetValue(bem.empty() ? QVariant() : bem[0]);
    DBText12->SetCaption(bem.empty() ? QString() : bem[1].toString());
}

void PatrimonioItem::MostraDescricoes()
{
    data::Query& item = Item();
    auto valor = [&](const char* coluna) { return item.FieldByName(QString::fromLatin1(coluna)).Value(); };
    DBText7->SetCaption(NomeDoCodigo(QStringLiteral("SELECT DESCRICAO FROM VORNA_FIS.CATEGORIA WHERE ID_CATEGORIA = :CODIGO"),
                                     valor("ID_CATEGORIA_BEM")));
    // Make, model and aggregate are looked up by their stored IDs, not by the typed codes, so this
    // works for a freshly loaded item.
    DBText10->SetCaption(NomeDoCodigo(
        QStringLiteral("SELECT DESCRICAO FROM VORNA_FIS.MARCA_BEM WHERE ID_MARCA_BEM = :CODIGO"), valor("ID_MARCA_BEM")));
    DBText9->SetCaption(NomeDoCodigo(
        QStringLiteral("SELECT DESCRICAO FROM VORNA_FIS.MODELO_BEM WHERE ID_MODELO_BEM = :CODIGO"), valor("ID_MODELO_BEM")));
    DBText12->SetCaption(
        NomeDoCodigo(QStringLiteral("SELECT DESCRICAO FROM VORNA_FIS.BEM WHERE ID_BEM = :CODIGO"), valor("ID_AGREGADO")));
    // These two exits only set captions and need no edit state, so they can be used just to show
    // the item.
    DBEdit23Exit();
    DBEdit28Exit();
}

void PatrimonioItem::DBEdit31Exit()
{
    if (!Editando())
        return;
    const double taxa = Item().FieldByName(u"TAXA_DEPRECIACAO_BEM").AsFloat();
    // Useful life in years is 100 divided by the annual rate: 25 gives 4. A rate of 0 gives 0,
    // which avoids the division.
    Item().FieldByName(u"VIDA_UTIL_BEM").SetValue(taxa != 0 ? 100 / taxa : 0.0);
}

void PatrimonioItem::DBEdit34Enter()
{
    // Entering an empty code proposes the next one; a code already there is left alone.
    if (DBEdit34->Text().trimmed().isEmpty() && Editando())
        Item().FieldByName(u"CODIGO_BEM_INICIAL").SetValue(ProximoCodigoBem());
    codBemNew = DBEdit34->Text().trimmed();
}

void PatrimonioItem::DBEdit34Exit()
{
    codBemNew = DBEdit34->Text().trimmed();
    if (codBemNew.isEmpty())
        return;
    // The item's own assets do not count as a clash. NVL gives assets that came from no item the
    // value -1: without it the comparison with null would never be true, and their codes would
    // pass as free.
    if (!Escalar(QStringLiteral("SELECT 1 FROM VORNA_FIS.BEM WHERE CODIGO_BEM = :CODIGO AND CODIGO_EMPRESA = :EMPRESA "
                                "AND NVL(SEQUENCIAL_ITEM_ENTRADA, -1) <> :ITEM"),
                 {{"CODIGO", codBemNew.toDouble()},
                  {"EMPRESA", nota_.FieldByName(u"CODIGO_EMPRESA").Value()},
                  {"ITEM", Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").AsFloat()}})
             .isNull()) {
        ui::MessageDlg(QStringLiteral("O Código do Bem informado já existe! Por favor verifique"), ui::mtInformation,
                       ui::mbOK);
        if (DBEdit34->CanFocus())
            DBEdit34->SetFocus();
        Abort();
    }
    // A stored item with another first code is stored at once, and its units shown again.
    if (codBemOld != codBemNew && Item().State() == data::dsEdit) {
        // The save may abort; the old code then stays as it was, and the next exit tries again.
        validaCiapEGravaItem();
        // Making the two equal keeps the next exit from storing the item a second time for the
        // same code.
        codBemOld = codBemNew;
        ReabreSeriePlaca();
    }
}

void PatrimonioItem::SpeedButton8Click()
{
    Pesquisa(DBEdit29,
             forms::F_PesquisaGlobal2->Open(QStringLiteral("SELECT B.DESCRICAO \"Descrição\", B.CODIGO_BEM \"Código\" "
                                                           "FROM VORNA_FIS.BEM B WHERE B.DATA_BAIXA IS NULL"),
                                            2, 1, 1, forms::pgWordSearch),
             false, [this] { DBEdit29Exit(); });
}

void PatrimonioItem::DBEdit29Exit()
{
    const QVariant codigo = Item().FieldByName(u"CODIGO_BEM").Value();
    if (codigo.isNull() || !Editando())
        return;
    // The asset as it stands, with the codes of its brand and model.
    const std::vector<QVariant> bem = PrimeiraLinha(
        QStringLiteral("SELECT B.DESCRICAO, B.ID_BEM, B.COMPLEMENTO, B.ID_CATEGORIA, B.ID_MARCA_BEM, B.ID_MODELO_BEM, "
                       "B.NUMERO_SERIE, B.VALOR_BASE_DEPRECIACAO, B.VIDA_UTIL, B.TAXA_DEPRECIACAO, "
                       "B.VALOR_DEPRECIACAO_ACUMULADA, B.CODIGO_OBJETO_CUSTO, B.ID_LOCAL, B.RESPONSAVEL, "
                       "M.CODIGO_MARCA_BEM, O.CODIGO_MODELO_BEM FROM VORNA_FIS.BEM B "
                       "LEFT JOIN VORNA_FIS.MARCA_BEM M ON M.ID_MARCA_BEM = B.ID_MARCA_BEM "
                       "LEFT JOIN VORNA_FIS.MODELO_BEM O ON O.ID_MODELO_BEM = B.ID_MODELO_BEM "
                       "WHERE B.CODIGO_BEM = :CODIGO"),
        {{"CODIGO", codigo.toDouble()}});
    if (bem.empty())
        return;  // an unknown asset changes nothing
    // The order must match the SELECT above column by column, as values are copied by position:
    // the third value, COMPLEMENTO, goes to COMPLEMENTO_BEM, and the last two are the make and
    // model codes. A column added to one list needs its partner in the other.
    const char* const colunas[] = {"DESCRICAO_BEM",        "ID_BEM",        "COMPLEMENTO_BEM",
                                   "ID_CATEGORIA_BEM",     "ID_MARCA_BEM",  "ID_MODELO_BEM",
                                   "NUMERO_SERIE_BEM",     "VALOR_BASE_DEPRECIACAO_BEM", "VIDA_UTIL_BEM",
                                   "TAXA_DEPRECIACAO_BEM", "VALOR_DEPRECIACAO_ACUMULADA", "CODIGO_OBJETO_CUSTO_BEM",
                                   "ID_LOCAL_BEM",         "RESPONSAVEL_BEM", "CODIGO_MARCA_BEM", "CODIGO_MODELO_BEM"};
    for (size_t i = 0; i < std::size(colunas); ++i)
        Item().FieldByName(QString::fromLatin1(colunas[i])).SetValue(bem[i]);
    MostraDescricoes();
}

void PatrimonioItem::CriaSeriePlaca()
{
    // SEQ numbers the units within the item by counting those with an ID up to their own: units
    // 40, 43 and 51 show as 1, 2 and 3. The left join keeps units that have no asset yet.
    Q_SeriePlaca = ConsultaDaAba(this, QStringLiteral("Q_SeriePlaca"),
                                 QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA_BEM X WHERE X.SEQUENCIAL_ITEM_ENTRADA = "
        "U.SEQUENCIAL_ITEM_ENTRADA AND X.ID_ITEM_ENTRADA_BEM <= U.ID_ITEM_ENTRADA_BEM) SEQ, U.ID_ITEM_ENTRADA_BEM, "
        "U.SEQUENCIAL_ITEM_ENTRADA, U.ID_BEM, B.CODIGO_BEM, U.NUMERO_SERIE, U.NUMERO_PLACA_REGISTRO "
        "FROM VORNA_MAT.ITEM_ENTRADA_BEM U LEFT JOIN VORNA_FIS.BEM B ON B.ID_BEM = U.ID_BEM "
        "WHERE U.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA ORDER BY U.ID_ITEM_ENTRADA_BEM"));
    Q_SeriePlaca->SetCachedUpdates(true);
    UPD_SeriePlaca = new data::UpdateSql(this);
    UPD_SeriePlaca->SetModifySQL({QStringLiteral(
        "UPDATE VORNA_MAT.ITEM_ENTRADA_BEM SET NUMERO_SERIE = :NUMERO_SERIE, NUMERO_PLACA_REGISTRO = "
        ":NUMERO_PLACA_REGISTRO, SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA "
        "WHERE ID_ITEM_ENTRADA_BEM = :OLD_ID_ITEM_ENTRADA_BEM")});
    Q_SeriePlaca->SetUpdateObject(UPD_SeriePlaca);
    // The units are the item's quantity: the grid neither adds nor drops them.
    Q_SeriePlaca->BeforeInsert = [](data::DataSet&) { Abort(); };
    Q_SeriePlaca->BeforeDelete = [](data::DataSet&) { Abort(); };
    Q_SeriePlaca->BeforePost = [this](data::DataSet& unidade) {
        // The update statement writes this column too, so it is filled with the item's key before
        // each post.
        unidade.FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").SetValue(Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").Value());
    };
    // A posted unit is written at once, and the cache is cleared only after the database has
    // accepted it.
    Q_SeriePlaca->AfterPost = [this](data::DataSet&) {
        Q_SeriePlaca->GetDatabase().InOneTransaction([this] { Q_SeriePlaca->ApplyUpdates(); });
        Q_SeriePlaca->CommitUpdates();
    };
    auto* dsSerie = new data::DataSource(this);
    dsSerie->SetDataSet(Q_SeriePlaca);
    dbgSeriePlaca = new ui::DBGrid(tsSeriePlaca, QStringLiteral("dbgSeriePlaca"), dsSerie);
    dbgSeriePlaca->SetBounds(4, 4, 478, 150);
    dbgSeriePlaca->AddColumn(QStringLiteral("SEQ"), QStringLiteral("Seq"), 40).SetReadOnly(true);
    dbgSeriePlaca->AddColumn(QStringLiteral("CODIGO_BEM"), QStringLiteral("Código Bem"), 80).SetReadOnly(true);
    dbgSeriePlaca->AddColumn(QStringLiteral("NUMERO_SERIE"), QStringLiteral("Número de Série"), 170);
    dbgSeriePlaca->AddColumn(QStringLiteral("NUMERO_PLACA_REGISTRO"), QStringLiteral("Número Placa (Registro)"), 170);
}

void PatrimonioItem::ReabreSeriePlaca()
{
    // Closing and opening again makes the query run for the current item and pick up units written
    // since.
    Q_SeriePlaca->Close();
    Q_SeriePlaca->ParamByName(u"SEQUENCIAL_ITEM_ENTRADA").SetAsFloat(Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").AsFloat());
    Q_SeriePlaca->Open();
}

void PatrimonioItem::pcPatrimonioChange()
{
    const bool fechada = nota_.FieldByName(u"SITUACAO").AsString() == u"F";
    if (pcPatrimonio->ActivePage() == tsSeriePlaca) {
        // The units exist once the item is stored.
        ReabreSeriePlaca();
        // An item that is new or was never stored has no units. Visiting the page during an edit
        // stores it and reads them; outside an edit the grid stays empty.
        if (Q_SeriePlaca->IsEmpty() && Editando()) {
            validaCiapEGravaItem();
            ReabreSeriePlaca();
        }
        dbgSeriePlaca->SetReadOnly(fechada);
    } else if (pcPatrimonio->ActivePage() == tsCiap) {
        // Parcel values can be edited only for T and only while the invoice is not in situation F,
        // so both are tested at each visit.
        cxgCiap->Column(QStringLiteral("VALOR"))->SetReadOnly(fechada || vOperacaoControlePatrimonial != u"T");
    }
}

// ------------------------------------------------------------------ assets

void PatrimonioItem::ItemGravado(bool pelaAba)
{
    // The statement is built from the column list, giving pairs such as CODIGO_BEM = :CODIGO_BEM.
    // A column added to the list is written without other changes here, provided the item's
    // dataset has a field of that name.
    QStringList atribuicoes;
    for (const char* c : kColunasBemItem)
        atribuicoes << QString::fromLatin1(c) + QStringLiteral(" = :") + QString::fromLatin1(c);
    auto escrita = core::ConsultaDataBase(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET ") +
                                          atribuicoes.join(QStringLiteral(", ")) +
                                          QStringLiteral(" WHERE SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA"));
    for (const char* c : kColunasBemItem) {
        const data::Field& campo = Item().FieldByName(QString::fromLatin1(c));
        // The type is set before the value, so that a null is sent with its column's type as well.
        escrita->ParamByName(QString::fromLatin1(c)).SetDataType(campo.DataType());
        escrita->ParamByName(QString::fromLatin1(c)).SetValue(campo.Value());
    }
    escrita->ParamByName(u"SEQUENCIAL_ITEM_ENTRADA").SetAsFloat(Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").AsFloat());
    // The item's row must already exist: the update looks it up by its key and would otherwise
    // change nothing.
    escrita->ExecSQL();
    // With pelaAba true only the columns are written; generating the assets and reading the units
    // again are left out.
    if (!pelaAba) {
        GeraOuAtualizaBens();
        ReabreSeriePlaca();
    }
}

void PatrimonioItem::GeraOuAtualizaBens()
{
    if (!GeraBens())
        return;
    data::Query& item = Item();
    auto valor = [&](const char* coluna) { return item.FieldByName(QString::fromLatin1(coluna)).Value(); };
    // A tab with no description, category, make or model and no credit ticked means that no asset
    // is wanted. The controls are read for this, not the fields.
    const bool semDados = DBEdit21->Text().trimmed().isEmpty() && DBEdit22->Text().trimmed().isEmpty() &&
                          DBEdit25->Text().trimmed().isEmpty() && DBEdit24->Text().trimmed().isEmpty() &&
                          !cbGerarCIAP->Checked();
    if (semDados)
        return;
    const double sequencial = item.FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").AsFloat();
    QVariant codigo = valor("CODIGO_BEM_INICIAL");
    // A first code that another item's asset holds gives way to the next free one.
    if (codigo.isNull() ||
        !Escalar(QStringLiteral("SELECT 1 FROM VORNA_FIS.BEM WHERE CODIGO_BEM = :CODIGO "
                                "AND NVL(SEQUENCIAL_ITEM_ENTRADA, -1) <> :ITEM"),
                 {{"CODIGO", codigo.toDouble()}, {"ITEM", sequencial}})
             .isNull()) {
        codigo = ProximoCodigoBem();
        // Written straight to the table because the item has already been stored at this point;
        // the same code is handed to INCLUIR_BEM below.
        Executa(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET CODIGO_BEM_INICIAL = :CODIGO "
                               "WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM"),
                {{"CODIGO", codigo}, {"ITEM", sequencial}});
    }
    // The three package calls depend on their order: the units are generated from the quantity,
    // then EXCLUIR_BEM runs for the item, and INCLUIR_BEM comes last with the full data.
    Executa(QStringLiteral("BEGIN VORNA_MAT.PKG_ITEM_ENTRADA.GERA_ITEM_ENTRADA_BEM(:SEQUENCIAL_ITEM_ENTRADA, "
                           ":QUANTIDADE_NEW); END;"),
            {{"SEQUENCIAL_ITEM_ENTRADA", sequencial}, {"QUANTIDADE_NEW", valor("QUANTIDADE_UND")}});
    Executa(QStringLiteral("BEGIN VORNA_MAT.PKG_ITEM_ENTRADA.EXCLUIR_BEM(:SEQUENCIAL_ITEM_ENTRADA); END;"),
            {{"SEQUENCIAL_ITEM_ENTRADA", sequencial}});
    // Some parameters do not carry the name of their column: VALOR_TOTAL receives the unit value
    // VALOR_UNITARIO_ITEM, and the PIS and COFINS rates come from the ALIQUOTA_PERCENTUAL columns.
    // Cost object, place, aggregate and first code are passed as text.
    Executa(QStringLiteral(
                "BEGIN VORNA_MAT.PKG_ITEM_ENTRADA.INCLUIR_BEM(:SEQUENCIAL_NOTA_ENTRADA, :QUANTIDADE, "
                ":SEQUENCIAL_ITEM_ENTRADA, :DESCRICAO_BEM, :COMPLEMENTO_BEM, :ID_CATEGORIA_BEM, :ID_MARCA_BEM, "
                ":ID_MODELO_BEM, :VALOR_TOTAL, :VALOR_BASE_DEPRECIACAO_BEM, :VIDA_UTIL_BEM, :TAXA_DEPRECIACAO_BEM, "
                ":VALOR_DEPRECIACAO_ACUMULADA, :CODIGO_OBJETO_CUSTO_BEM, :ID_LOCAL_BEM, :RESPONSAVEL_BEM, :ID_BEM, "
                ":OBSERVACAO_LOCAL_BEM, :CODIGO_BEM_INICIAL, :VALOR_BASE_CIAP, :CREDITA_PIS, :ALIQUOTA_PIS, "
                ":CREDITA_COFINS, :ALIQUOTA_COFINS, :ID_AGREGADO, :NUMERO_PARCELA_CIAP_BEM, "
                ":VALOR_ORIGINAL_CIAP_BEM); END;"),
            {{"SEQUENCIAL_NOTA_ENTRADA", valor("SEQUENCIAL_NOTA_ENTRADA")},
             {"QUANTIDADE", valor("QUANTIDADE_UND")},
             {"SEQUENCIAL_ITEM_ENTRADA", sequencial},
             {"DESCRICAO_BEM", valor("DESCRICAO_BEM")},
             {"COMPLEMENTO_BEM", valor("COMPLEMENTO_BEM")},
             {"ID_CATEGORIA_BEM", valor("ID_CATEGORIA_BEM")},
             {"ID_MARCA_BEM", valor("ID_MARCA_BEM")},
             {"ID_MODELO_BEM", valor("ID_MODELO_BEM")},
             {"VALOR_TOTAL", valor("VALOR_UNITARIO_ITEM")},
             {"VALOR_BASE_DEPRECIACAO_BEM", valor("VALOR_BASE_DEPRECIACAO_BEM")},
             {"VIDA_UTIL_BEM", valor("VIDA_UTIL_BEM")},
             {"TAXA_DEPRECIACAO_BEM", valor("TAXA_DEPRECIACAO_BEM")},
             {"VALOR_DEPRECIACAO_ACUMULADA", valor("VALOR_DEPRECIACAO_ACUMULADA")},
             {"CODIGO_OBJETO_CUSTO_BEM", valor("CODIGO_OBJETO_CUSTO_BEM").toString()},
             {"ID_LOCAL_BEM", valor("ID_LOCAL_BEM").toString()},
             {"RESPONSAVEL_BEM", valor("RESPONSAVEL_BEM")},
             {"ID_BEM", valor("ID_BEM")},
             {"OBSERVACAO_LOCAL_BEM", valor("OBSERVACAO_LOCAL_BEM")},
             {"CODIGO_BEM_INICIAL", codigo.toString()},
             {"VALOR_BASE_CIAP", valor("VALOR_BASE_CIAP_BEM")},
             {"CREDITA_PIS", valor("CREDITA_PIS")},
             {"ALIQUOTA_PIS", valor("ALIQUOTA_PERCENTUAL_PIS")},
             {"CREDITA_COFINS", valor("CREDITA_COFINS")},
             {"ALIQUOTA_COFINS", valor("ALIQUOTA_PERCENTUAL_COFINS")},
             {"ID_AGREGADO", valor("ID_AGREGADO").toString()},
             {"NUMERO_PARCELA_CIAP_BEM", valor("NUMERO_PARCELA_CIAP_BEM")},
             {"VALOR_ORIGINAL_CIAP_BEM", valor("VALOR_ORIGINAL_CIAP_BEM")}});
}

Decimal PatrimonioItem::QuantidadeLocalizada()
{
    // The sum is taken from the stored rows, so an unposted line of the grid is not in it. An item
    // without locations gives 0.
    return data::DecimalOfValue(Escalar(QStringLiteral("SELECT NVL(SUM(QUANTIDADE), 0) FROM VORNA_FIS.LOCALIZACAO_BEM "
                                                      "WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM"),
                                       {{"ITEM", Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").AsFloat()}})
                                   );
}

void PatrimonioItem::AtribuiObjetosCusto(double item)
{
    std::vector<LocalizacaoBem> locais;
    // The query is pointed at the item given by the caller, which leaves the location grid showing
    // that item afterwards.
    Q_Localizacao_Bem->Close();
    Q_Localizacao_Bem->ParamByName(u"SEQUENCIAL_ITEM_ENTRADA").SetAsFloat(item);
    Q_Localizacao_Bem->Open();
    for (Q_Localizacao_Bem->First(); !Q_Localizacao_Bem->Eof(); Q_Localizacao_Bem->Next())
        locais.push_back({Q_Localizacao_Bem->FieldByName(u"CODIGO_OBJETO_CUSTO").Value(),
                          int(Q_Localizacao_Bem->FieldByName(u"QUANTIDADE").AsInteger())});
    // Without locations the assets keep the cost object they have.
    if (locais.empty())
        return;
    // The fixed order by ID makes the distribution repeatable: the same locations give the same
    // assets the same cost objects.
    auto bens = core::ConsultaDataBase(
        QStringLiteral("SELECT ID_BEM FROM VORNA_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM ORDER BY ID_BEM"));
    bens->ParamByName(u"ITEM").SetAsFloat(item);
    bens->Open();
    std::vector<QVariant> ids;
    for (; !bens->Eof(); bens->Next())
        ids.push_back(bens->Fields(0).Value());
    // The result is read by the same index as the asset IDs, so it must hold an entry for each of
    // them. An empty entry leaves that asset unchanged.
    const auto objetos = ObjetosCustoDosBens(locais, int(ids.size()));
    // One transaction covers all assets, so a failure does not leave part of them with the new
    // cost object.
    Item().GetDatabase().InOneTransaction([&] {
        for (size_t i = 0; i < ids.size(); ++i)
            if (objetos[i])
                Executa(QStringLiteral("UPDATE VORNA_FIS.BEM SET CODIGO_OBJETO_CUSTO = :OBJETO WHERE ID_BEM = :BEM"),
                        {{"OBJETO", *objetos[i]}, {"BEM", ids[i]}});
    });
}

void PatrimonioItem::ConfereQuantidadeLocalizada()
{
    qtde_objeto = QuantidadeLocalizada();
    const Decimal doItem = Item().FieldByName(u"QUANTIDADE_CONVERSAO").AsDecimal();
    // Reaching the item's quantity is allowed, passing it is not: for an item of 5, locations of 3
    // and 2 are accepted, 3 and 3 bring the message. The rows are already stored by now, so this
    // warns and does not undo them.
    if (qtde_objeto.Sign() > 0 && qtde_objeto > doItem) {
        ui::MessageDlg(QStringLiteral("A soma das quantidades não poderá ultrapassar a quantidade Compra do Item da Nota! "),
                       ui::mtError, ui::mbOK);
        if (cxGrid1->CanFocus())
            cxGrid1->SetFocus();
    }
}

void PatrimonioItem::cxGrid1CODIGO_OBJETO_CUSTOButtonClick()
{
    const QVariant objeto = forms::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT /*PRG# 1757*/ O.DESCRICAO \"Objeto Custo\", O.CODIGO_OBJETO_CUSTO \"Código\" "
                       "FROM VORNA_GER.OBJETO_CUSTO O WHERE O.ATIVO = 1"),
        2, 1, 1, forms::pgWordSearch);
    // A choice can only go into an existing row, so with the query closed or empty it is dropped.
    if (objeto.isNull() || !Q_Localizacao_Bem->Active() || Q_Localizacao_Bem->IsEmpty())
        return;
    // Edit is called only from browse state; a row being inserted or edited already accepts the
    // value.
    if (Q_Localizacao_Bem->State() == data::dsBrowse)
        Q_Localizacao_Bem->Edit();
    // This assignment fires the field's change handler, which fills in the description.
    Q_Localizacao_Bem->FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(objeto.toDouble());
}

void PatrimonioItem::cxGrid1CODIGO_OBJETO_CUSTOValidate()
{
    // The description can only be set while the row is being edited or inserted.
    if (Q_Localizacao_Bem->State() != data::dsEdit && Q_Localizacao_Bem->State() != data::dsInsert)
        return;
    // An unknown or inactive code empties the description and leaves the code in place. The text
    // is for display and is not written to the table.
    Q_Localizacao_Bem->FieldByName(u"DESCRICAO")
        .SetValue(NomeDoCodigo(QStringLiteral("SELECT DESCRICAO FROM VORNA_GER.OBJETO_CUSTO "
                                              "WHERE CODIGO_OBJETO_CUSTO = :CODIGO AND ATIVO = 1"),
                               Q_Localizacao_Bem->FieldByName(u"CODIGO_OBJETO_CUSTO").Value()));
}

void PatrimonioItem::b_AdicionaHistoricoClick()
{
    // A location refers to the item by its key, so the item is stored before the row is added.
    if (Editando())
        gravaItem_();
    if (cxGrid1->CanFocus())
        cxGrid1->SetFocus();
    // Append fires AfterInsert, which gives the row its own key and the item's.
    Q_Localizacao_Bem->Append();
}

void PatrimonioItem::b_ExcluiHistoricoClick()
{
    if (Editando())
        gravaItem_();
    // An empty list is tested first, so the user is not asked to confirm deleting nothing. The
    // item has been stored by then, even if the answer is no.
    if (Q_Localizacao_Bem->IsEmpty() ||
        ui::MessageDlg(QStringLiteral("Deseja excluir registro?"), ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return;
    // The deletion reaches the database through AfterDelete, which also counts the located
    // quantity again.
    Q_Localizacao_Bem->Delete();
}

} // namespace ne::entry_invoice
