/*
 * Builds the pages of the invoice's checking tab and reloads them for the invoice on the form. The
 * constructor creates the pages, queries and grids once and ties them together by events; Reabre
 * then loads them for an invoice, and a page change reloads the page turned to. The reception grid
 * leads the component grid: a change of its row filters the components already fetched. Whether
 * the invoice uses the divergence console decides which pages are seen and where the reception is
 * placed.
 */
#include "entry_invoice/detail/conferencia_nota.h"

#include "entry_invoice/detail/componentes_recepcao.h"
#include "forms/form_building.h"
#include "entry_invoice/detail/divergencias_nota.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/consulta.h"
#include "entry_invoice/record/nota_entrada.h"

#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"

#include <utility>

namespace ne::entry_invoice {

namespace {

// Each source the reception is compared with: its band, its pieces column
// and its weight column.
struct FonteRecepcao {
    // Key that ties the band to its columns and to the calls that show or hide it; it must be
    // unique in the grid.
    const char* banda;
    const char* titulo;
    const char* pecas;
    const char* peso;
};
// The order here is the order of the bands and columns on screen. The piece columns of the
// adjustments begin with AJUSTE_, which MostraEmQuantidade relies on to leave them visible. Titles
// have accents and are read as UTF-8, while keys and column names are plain ASCII.
const FonteRecepcao kFontesRecepcao[] = {
    {"bndNota", "Nota Fiscal", "QTDE_NOTA", "PESO_NOTA"},
    {"bndRecepcao", "Recepção", "QTDE_RECEPCAO", "PESO_RECEPCAO"},
    {"bndRefaturamento", "Refaturamento", "QTDE_REFATURAMENTO", "PESO_REFATURAMENTO"},
    {"bndAjusteEntrada", "Ajus.Entrada(-)", "AJUSTE_ENTRADA_PC", "AJUSTE_ENTRADA"},
    {"bndAjusteSaida", "Ajus.Saída(+)", "AJUSTE_SAIDA_PC", "AJUSTE_SAIDA"},
    {"bndNfSaida", "NF Saída", "QUANTIDADE_SAIDA", "PESO_SAIDA"},
    {"bndNfComplemento", "NF Compl.", "QTDE_NF_COMPLEMENTO", "PESO_NF_COMPLEMENTO"},
    {"bndNfDevolucao", "NF Dev.", "QTDE_NF_DEVOLUCAO", "PESO_NF_DEVOLUCAO"},
    {"bndDiferenca", "Diferença", "DIFERENCA_QTDE", "DIFERENCA_PESO"}};

// Shared by the invoice's grid and the purchase order's, so both queries must return TIPO,
// OCORRENCIA, VALOR_A and VALOR_B under these names.
void ColunasDivergencia(ui::DBGrid& grade)
{
    grade.SetReadOnly(true);
    grade.AddColumn(QStringLiteral("TIPO"), QStringLiteral("Tipo"), 50);
    grade.AddColumn(QStringLiteral("OCORRENCIA"), QStringLiteral("Ocorrência"), 760);
    grade.AddColumn(QStringLiteral("VALOR_A"), QStringLiteral("Valor A"), 110);
    grade.AddColumn(QStringLiteral("VALOR_B"), QStringLiteral("Valor B"), 110);
    PintaDivergenciasObrigatorias(grade);
}

} // namespace

// The order of the steps matters: the pages must exist before controls are placed on them, and the
// reception grid before its columns and events. The form's own grid, query and reception group are
// used at once, so the form must have created them before it constructs this object. The form is
// the QObject parent and deletes this object with itself.
ConferenciaNota::ConferenciaNota(TF_Nota_Entrada_Detalhe_Novo& form) : QObject(&form), form_(form)
{
    CriaAbas();
    MontaDivergenciasNota();
    MontaDivergenciasCompra();
    MontaDivergenciasResolvidas();
    MontaRecepcao();
    ColunasRecepcao();
    LigaRecepcao();
    MontaComponentes();
}

// The tab's pages: the invoice's divergences, the purchase order's, and those the console resolved.
void ConferenciaNota::CriaAbas()
{
    pgcConferencia = new ui::PageControl(form_.TabSheetConferencia, QStringLiteral("pgcConferencia"));
    pgcConferencia->SetAlign(ui::Align::Client);
    tbsDivergenciaNota =
        new ui::TabSheet(pgcConferencia, QStringLiteral("tbsDivergenciaNota"), QStringLiteral("Divergências Nota"));
    tbsDivergenciaCompra = new ui::TabSheet(pgcConferencia, QStringLiteral("tbsDivergenciaCompra"),
                                            QStringLiteral("Divergências Ordem Compra x Nota"));
    tbsDivergenciaResolvida = new ui::TabSheet(pgcConferencia, QStringLiteral("tbsDivergenciaResolvida"),
                                               QStringLiteral("Divergências Resolvidas pelo Console"));
    // Assigned after the three pages are added, so that adding them cannot set off a reload of
    // queries that do not exist yet.
    pgcConferencia->OnChange = [this] { pgcConferenciaChange(); };
}

// The grid and its query belong to the form; here they are only moved to the page and given
// columns.
void ConferenciaNota::MontaDivergenciasNota()
{
    // The invoice's divergences under the write-off panels.
    form_.grdDivergencias->SetParent(tbsDivergenciaNota);
    // Ends at 48 + 80 = 128, just above the reception group, which starts at 132.
    form_.grdDivergencias->SetBounds(4, 48, 1160, 80);
    ColunasDivergencia(*form_.grdDivergencias);
    // With the console, the divergences it took up are its own.
    form_.Q_Compra->BeforeOpen = [this](data::DataSet&) {
        // Set at each opening and not once, so the query follows the flag of the invoice then
        // loaded, whoever reopens it.
        form_.Q_Compra->ParamByName(u"CONSOLE").SetAsInteger(UsaConsole() ? 1 : 0);
    };
}

// The divergences between the purchase order and the invoice.
void ConferenciaNota::MontaDivergenciasCompra()
{
    // DESCRICAO is renamed OCORRENCIA to suit the shared columns. The joins are inner ones, so a
    // divergence shows only once it has a console case, and once for each open case it is in. NVL
    // keeps a case with no status among the open ones, where a bare comparison with null would
    // drop it. Cases with status 'R' are left to the page of the resolved ones.
    Q_DivergenciaCompra = forms::NovaConsulta(
        this, QStringLiteral("Q_DivergenciaCompra"),
        QStringLiteral("SELECT D.DESCRICAO OCORRENCIA, D.VALOR_A, D.VALOR_B, D.TIPO, D.ID_NOTA_ENTRADA_DIVERGENCIA, "
                       "O.ID_NOTA_ENTRADA_OCORRENCIA, CASE O.SITUACAO WHEN 'A' THEN 'Aguardando Aprovação' "
                       "ELSE 'Pendente' END SITUACAO_OCORRENCIA, "
                       "CASE WHEN N.SITUACAO IN ('F', 'C', 'R') OR I.SITUACAO = 'A' THEN 'R' ELSE 'P' END SITUACAO "
                       "FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA D "
                       "JOIN VORNA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = D.SEQUENCIAL_NOTA_ENTRADA "
                       "JOIN VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM I ON I.ID_NOTA_ENTRADA_DIVERGENCIA = D.ID_NOTA_ENTRADA_DIVERGENCIA "
                       "JOIN VORNA_MAT.NOTA_ENTRADA_OCORRENCIA O ON O.ID_NOTA_ENTRADA_OCORRENCIA = I.ID_NOTA_ENTRADA_OCORRENCIA "
                       "WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA AND NVL(O.SITUACAO, 'P') <> 'R' "
                       "ORDER BY D.ID_NOTA_ENTRADA_DIVERGENCIA"));
    DS_DivergenciaCompra = forms::FonteDe(this, Q_DivergenciaCompra);
    // The console's case of the divergence the user is on.
    const auto legenda = [this](const QString& rotulo, const QString& coluna, int x, int largura) {
        // Names are built from the column, so each column can have one caption here. The value is
        // bound to the data source and changes with the grid's row without further code.
        auto* l = new ui::Label(tbsDivergenciaCompra, QStringLiteral("lb") + coluna, rotulo);
        l->SetBounds(x, 8, 84, 16);
        auto* t = new ui::DBText(tbsDivergenciaCompra, QStringLiteral("txt") + coluna, DS_DivergenciaCompra, coluna);
        t->SetBounds(x + 86, 8, largura, 16);
    };
    // The first value starts at 8 + 86 = 94 and ends at 174, which leaves ten pixels before the
    // second caption at 184.
    legenda(QStringLiteral("ID Ocorrência:"), QStringLiteral("ID_NOTA_ENTRADA_OCORRENCIA"), 8, 80);
    legenda(QStringLiteral("     Situação "), QStringLiteral("SITUACAO_OCORRENCIA"), 184, 200);
    cxGrid1 = new ui::DBGrid(tbsDivergenciaCompra, QStringLiteral("cxGrid1"), DS_DivergenciaCompra);
    // Starts higher than the invoice's grid but ends at the same 30 + 98 = 128, so the reception
    // group at 132 fits under either one when Reabre moves it between the pages.
    cxGrid1->SetBounds(4, 30, 1160, 98);
    ColunasDivergencia(*cxGrid1);
}

// The divergences the console resolved, with the case that resolved each.
void ConferenciaNota::MontaDivergenciasResolvidas()
{
    // The counterpart of Q_DivergenciaCompra: only cases with status 'R'. The LEFT JOIN keeps an
    // item with no occurrence chosen from OCORRENCIAS_COMPRAS; its description and type then come
    // out empty. A type other than 'NO' and 'NF' is empty as well, as that CASE has no ELSE.
    Q_ItensOcorencias = forms::NovaConsulta(
        this, QStringLiteral("Q_ItensOcorencias"),
        QStringLiteral("SELECT I.ID_NOTA_ENTRADA_OCORR_ITEM, I.ID_OCORRENCIAS_COMPRAS, C.DESCRICAO, I.JUSTIFICATIVA, "
                       "O.USUARIO USUARIO_CRIACAO, O.DATA DATA_CRIACAO, I.USUARIO_APROVACAO, I.DATA_APROVACAO, "
                       "D.DESCRICAO DIVERGENCIA, CASE C.TIPO_DIVERGENCIA WHEN 'NO' THEN 'Nota Entrada x Ordem Compra' "
                       "WHEN 'NF' THEN 'Nota Entrada x Físico' END TIPO_DIVERGENCIA, "
                       "CASE I.SITUACAO WHEN 'N' THEN 'Aguardando Aprovação' WHEN 'A' THEN 'Aprovada' "
                       "WHEN 'R' THEN 'Reprovada' ELSE 'Pendente' END SITUACAO, "
                       "C.NECESSITA_JUSTIFICATIVA, C.NECESSITA_APROVACAO, C.OPERACAO "
                       "FROM VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM I "
                       "JOIN VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA D ON D.ID_NOTA_ENTRADA_DIVERGENCIA = I.ID_NOTA_ENTRADA_DIVERGENCIA "
                       "JOIN VORNA_MAT.NOTA_ENTRADA_OCORRENCIA O ON O.ID_NOTA_ENTRADA_OCORRENCIA = I.ID_NOTA_ENTRADA_OCORRENCIA "
                       "LEFT JOIN VORNA_MAT.OCORRENCIAS_COMPRAS C ON C.ID_OCORRENCIAS_COMPRAS = I.ID_OCORRENCIAS_COMPRAS "
                       "WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA AND O.SITUACAO = 'R' "
                       "ORDER BY I.ID_OCORRENCIAS_COMPRAS, I.ID_NOTA_ENTRADA_OCORR_ITEM"));
    DS_ItensOcorencias = forms::FonteDe(this, Q_ItensOcorencias);
    grd_ItensOcorrencias =
        new ui::BandedDBGrid(tbsDivergenciaResolvida, QStringLiteral("grd_ItensOcorrencias"), DS_ItensOcorencias);
    grd_ItensOcorrencias->SetAlign(ui::Align::Client);
    grd_ItensOcorrencias->AddBand(QStringLiteral("divergencia"), QStringLiteral("Divergência"));
    grd_ItensOcorrencias->AddBand(QStringLiteral("resolucao"), QStringLiteral("Ocorrência de Resolução"));
    grd_ItensOcorrencias->AddBand(QStringLiteral("criacao"), QStringLiteral("Criação"));
    grd_ItensOcorrencias->AddBand(QStringLiteral("aprovacao"), QStringLiteral("Aprovação"));
    // The last member names one of the four bands added above and must match its key. Columns
    // appear in this order, and two pairs share the titles "Usuário" and "Data", told apart only
    // by their band.
    const struct {
        const char* coluna;
        const char* titulo;
        int largura;
        const char* banda;
    } colunas[] = {{"DIVERGENCIA", "Divergência", 190, "divergencia"},
                   {"TIPO_DIVERGENCIA", "Tipo", 150, "divergencia"},
                   {"ID_OCORRENCIAS_COMPRAS", "Ocorrência", 70, "resolucao"},
                   {"DESCRICAO", "Descrição", 180, "resolucao"},
                   {"JUSTIFICATIVA", "Justificativa", 170, "resolucao"},
                   {"SITUACAO", "Situação", 100, "resolucao"},
                   {"USUARIO_CRIACAO", "Usuário", 80, "criacao"},
                   {"DATA_CRIACAO", "Data", 75, "criacao"},
                   {"USUARIO_APROVACAO", "Usuário", 80, "aprovacao"},
                   {"DATA_APROVACAO", "Data", 75, "aprovacao"}};
    for (const auto& c : colunas)
        grd_ItensOcorrencias->AddColumn(QString::fromLatin1(c.coluna), QString::fromUtf8(c.titulo), c.largura,
                                        QString::fromLatin1(c.banda));
}

// Places the reception's group on the invoice's page at first; Reabre chooses its page again for
// each invoice. Inside it the product grid ends at 18 + 86 = 104, which leaves the strip from 106
// to 162 for the component grid that MontaComponentes adds.
void ConferenciaNota::MontaRecepcao()
{
    // The reception, with the components of composite products under it.
    form_.grpRecepcaoFisica->SetParent(tbsDivergenciaNota);
    form_.grpRecepcaoFisica->SetBounds(4, 132, 1160, 166);
    // The rows come from a database function, so the fields the grid, the memo and the drawing
    // read must be in what it returns. The parameter is P_SEQUENCIAL_NOTA_ENTRADA, unlike the
    // other queries of this class, and Reabre fills it directly.
    Q_DivergenciaRecepcaoFisica = forms::NovaConsulta(
        this, QStringLiteral("Q_DivergenciaRecepcaoFisica"),
        QStringLiteral("SELECT D.* FROM TABLE(VORNA_MAT.PKG_NOTA_ENTRADA.PPL_DIVERGENCIA_NOTA(:P_SEQUENCIAL_NOTA_ENTRADA)) D "
                       "ORDER BY D.CODIGO_MATERIAL"));
    ds_DivergenciaRecepcaoFisica = forms::FonteDe(this, Q_DivergenciaRecepcaoFisica);
    // Only the text shown changes; the field keeps its numeric value. The handler is set again
    // after every opening, and a result without TOLERANCIA is simply left alone.
    Q_DivergenciaRecepcaoFisica->AfterOpen = [](data::DataSet& q) {
        if (data::Field* campo = q.FindField(u"TOLERANCIA"))
            campo->OnGetText = [](data::Field& tolerancia, QString& texto, bool) {
                texto = TextoTolerancia(tolerancia.Value());
            };
    };

    grd_RecepcaoFisica = new ui::DBGrid(form_.grpRecepcaoFisica, QStringLiteral("grd_RecepcaoFisica"),
                                        ds_DivergenciaRecepcaoFisica);
    grd_RecepcaoFisica->SetBounds(4, 18, 900, 86);
    gpResolucaoDivergencia = new ui::GroupBox(form_.grpRecepcaoFisica, QStringLiteral("gpResolucaoDivergencia"),
                                              QStringLiteral(" Resolução da Divergência "));
    gpResolucaoDivergencia->SetBounds(908, 14, 248, 148);
    // Shows COMO_RESOLVER of the product the user is on, as it shares the grid's data source.
    memoComoResolver = new ui::DBMemo(gpResolucaoDivergencia, QStringLiteral("memoComoResolver"),
                                      ds_DivergenciaRecepcaoFisica, QStringLiteral("COMO_RESOLVER"));
    memoComoResolver->SetBounds(6, 18, 236, 124);
    memoComoResolver->setReadOnly(true);
    grd_RecepcaoFisica->SetReadOnly(true);
}

// Adds four product columns and then eighteen more, two for each of the nine sources. Later
// methods find the columns by name and use them without a null check, so a name changed here or in
// the table must change there too.
void ConferenciaNota::ColunasRecepcao()
{
    // The product, then per source its pieces and weight under the source's band.
    grd_RecepcaoFisica->AddBand(QStringLiteral("bndProduto"), QStringLiteral("Produto"));
    for (const FonteRecepcao& fonte : kFontesRecepcao)
        grd_RecepcaoFisica->AddBand(QString::fromLatin1(fonte.banda), QString::fromUtf8(fonte.titulo));
    const auto doProduto = [this](const char* coluna, const char* titulo, int largura) -> ui::GridColumn& {
        ui::GridColumn& c = grd_RecepcaoFisica->AddColumn(QString::fromLatin1(coluna), QString::fromUtf8(titulo), largura);
        c.SetBand(QStringLiteral("bndProduto"));
        return c;
    };
    doProduto("CODIGO_MATERIAL", "Código", 60);
    doProduto("PRODUTO", "Produto", 200);
    doProduto("TOLERANCIA", "Tolerância", 72);
    doProduto("UNIDADE_ENTRADA", "Und", 36);
    for (const FonteRecepcao& fonte : kFontesRecepcao) {
        const QString peso = QString::fromLatin1(fonte.peso);
        // Pieces have two decimals. Weights have four, but for PESO_SAIDA, which has three.
        grd_RecepcaoFisica->AddColumn(QString::fromLatin1(fonte.pecas), QStringLiteral("Pç"), 70)
            .SetDisplayFormat(QStringLiteral("#,###,###,##0.00"));
        grd_RecepcaoFisica->AddColumn(peso, QStringLiteral("Kg"), 70)
            .SetDisplayFormat(peso == u"PESO_SAIDA" ? QStringLiteral("#,###,###,##0.000")
                                                   : QStringLiteral("#,###,###,##0.0000"));
        for (const char* coluna : {fonte.pecas, fonte.peso})
            grd_RecepcaoFisica->Column(QString::fromLatin1(coluna))->SetBand(QString::fromLatin1(fonte.banda));
    }
    // Starts in the state without bulletins: product column at its 200, tolerance visible,
    // complement and return bands shown.
    AjustaBandasRecepcao(false, grd_RecepcaoFisica->Column(QStringLiteral("PRODUTO"))->Width());
}

void ConferenciaNota::LigaRecepcao()
{
    // A line the reception disregards is struck out; a weight that went
    // missing stands out in red bold.
    grd_RecepcaoFisica->OnDrawColumnCell = [this](int linha, const ui::GridColumn& coluna, bool selecionada,
                                                   ui::GridCellStyle& estilo) {
        // The focused look needs both the selected row and itemRecepcaoSelect off; while that flag
        // is on, a selected row keeps its red or black.
        const EstiloRecepcao e =
            EstiloCelulaRecepcao(coluna.FieldName(), grd_RecepcaoFisica->CellValue(linha, QStringLiteral("DESCONSIDERAR")),
                                 grd_RecepcaoFisica->CellValue(linha, QStringLiteral("DIFERENCA_PESO")),
                                 selecionada && !itemRecepcaoSelect);
        // An invalid colour means the rule has nothing to say, and the grid's own colour must
        // stay.
        if (e.texto.isValid())
            estilo.text = e.texto;
        if (e.fundo.isValid())
            estilo.background = e.fundo;
        // Where the rule paints its own background, the bold the grid had set is dropped, so the
        // focused weight difference is never bold. In other cells the grid's bold is kept.
        estilo.bold = e.negrito || (estilo.bold && !e.fundo.isValid());
        estilo.strikeOut = estilo.strikeOut || e.riscado;
    };
    // The components follow the product the user is on; a product the user
    // moves to is drawn as the row in focus.
    ds_DivergenciaRecepcaoFisica->OnDataChange = [this](data::DataSource&, data::Field*) {
        // Cleared before the components are filtered and on every change of the source, so the row
        // arrived at takes the focused look.
        itemRecepcaoSelect = false;
        MostraComponentes();
    };
}

// The components of the product the user is on.
void ConferenciaNota::MontaComponentes()
{
    // Fetches the components of all the invoice's products at once. Moving between products then
    // only changes a filter and does not run this heavy statement again.
    Q_DivergenciaRecepcaoFisicaDet =
        forms::NovaConsulta(this, QStringLiteral("Q_DivergenciaRecepcaoFisicaDet"), SqlComponentesRecepcao());
    ds_DivergenciaRecepcaoFisicaDet = forms::FonteDe(this, Q_DivergenciaRecepcaoFisicaDet);
    grd_RecepcaoFisicaDet = new ui::DBGrid(form_.grpRecepcaoFisica, QStringLiteral("grd_RecepcaoFisicaDet"),
                                           ds_DivergenciaRecepcaoFisicaDet);
    grd_RecepcaoFisicaDet->SetBounds(24, 106, 880, 56);
    grd_RecepcaoFisicaDet->SetReadOnly(true);
    grd_RecepcaoFisicaDet->AddColumn(QStringLiteral("CODIGO_MATERIAL"), QStringLiteral("Componente"), 90);
    grd_RecepcaoFisicaDet->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 240);
    grd_RecepcaoFisicaDet->AddColumn(QStringLiteral("UNIDADE"), QStringLiteral("Und"), 36);
    // The names are those MontaSql puts together from QTDE_ or PESO_ and a source name. The
    // adjustments have no PESO_ column, because their one figure is already pieces or kilos by the
    // component's unit.
    const std::pair<const char*, const char*> componentes[] = {
        {"QTDE_NOTA", "Nota Qtde"},           {"PESO_NOTA", "Nota Kg"},
        {"QTDE_RECEPCAO", "Recep. Qtde"},     {"PESO_RECEPCAO", "Recep. Kg"},
        {"QTDE_REFATURAMENTO", "Refat. Qtde"}, {"PESO_REFATURAMENTO", "Refat. Kg"},
        {"QTDE_AJUSTE_ENTRADA", "Ent.(-)"},  {"QTDE_AJUSTE_SAIDA", "Saí.(+)"},
        {"QTDE_DEVOLUCAO", "Dev. Qtde"},      {"PESO_DEVOLUCAO", "Dev. Kg"},
        {"QTDE_COMPLEMENTO", "Compl. Qtde"},  {"PESO_COMPLEMENTO", "Compl. Kg"}};
    for (const auto& [coluna, titulo] : componentes) {
        const QString nome = QString::fromLatin1(coluna);
        // Kilos and adjustments to the gram, re-invoiced pieces whole.
        const QString formato = nome.startsWith(u"PESO") || nome.startsWith(u"QTDE_AJUSTE")
                                    ? QStringLiteral("#,###,###,##0.000")
                                : nome == u"QTDE_REFATURAMENTO" ? QStringLiteral("#,###,###,##0")
                                                                : QStringLiteral("#,###,###,##0.00");
        // The adjustments share the three decimals of the weights, since for a component sold by
        // the kilo they are weights.
        grd_RecepcaoFisicaDet->AddColumn(nome, QString::fromUtf8(titulo), 80).SetDisplayFormat(formato);
    }
    grd_RecepcaoFisicaDet->SetFitCaptions(true);
    // Hidden until Reabre finds composite items. While it is hidden MostraComponentes returns at
    // once, so the row events of the product grid cost nothing.
    grd_RecepcaoFisicaDet->SetVisible(false);
}

// Read from the loaded invoice at each call and never stored, so it changes with the invoice.
bool ConferenciaNota::UsaConsole() const
{
    return form_.Nota.UtilizaConsoleDivergencia == 1;
}

// True when at least one item's product is flagged ROMANEIO_COMPOSICAO or has rows in COMPOSICAO.
// The query selects the constant 1, so a null result can only mean that no item matched.
bool ConferenciaNota::ExistemItensCompostos() const
{
    return !Escalar(QStringLiteral("SELECT 1 FROM VORNA_MAT.ITEM_ENTRADA I "
                                   "JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL "
                                   "JOIN VORNA_VEN.PRODUTO P ON P.CODIGO_MATERIAL = M.CODIGO_MATERIAL "
                                   "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL AND (NVL(P.ROMANEIO_COMPOSICAO, 0) = 1 "
                                   "OR EXISTS (SELECT 1 FROM VORNA_VEN.COMPOSICAO C "
                                   "WHERE C.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO))"),
                    {{"SEQUENCIAL", form_.Chave()}})
                .isNull();
}

// Narrows the components to the product in focus. It is called on each row change and again by
// Reabre, and does nothing until the component grid is visible and its query is open.
void ConferenciaNota::MostraComponentes()
{
    if (!grd_RecepcaoFisicaDet->Visible() || !Q_DivergenciaRecepcaoFisicaDet->Active())
        return;
    // With no product the value stays null and the filter below compares with 0, so the previous
    // product's filter does not linger.
    const QVariant produto = Q_DivergenciaRecepcaoFisica->Active() && !Q_DivergenciaRecepcaoFisica->IsEmpty()
                                 ? Q_DivergenciaRecepcaoFisica->FieldByName(u"CODIGO_MATERIAL").Value()
                                 : QVariant();
    // The whole number matters: a code held as a double and written in Qt's default format would
    // turn 1234567 into 1.23457e+06.
    Q_DivergenciaRecepcaoFisicaDet->SetFilter(QStringLiteral("CODIGO_MATERIAL_PAI = ") +
                                              QString::number(produto.toLongLong()));
    Q_DivergenciaRecepcaoFisicaDet->SetFiltered(true);
}

// Works in both directions, as each property is set from the flag: false brings back the pieces,
// the "Kg" caption and the width of 70.
void ConferenciaNota::MostraEmQuantidade(bool emQuantidade)
{
    // A material reception counts in the material's own unit: no pieces
    // (adjustments keep theirs), and the weight columns hold a quantity.
    for (const FonteRecepcao& fonte : kFontesRecepcao) {
        const QString pecas = QString::fromLatin1(fonte.pecas);
        // Hides seven of the nine piece columns, the difference's among them; only the two
        // adjustments are passed over.
        if (!pecas.startsWith(u"AJUSTE_"))
            grd_RecepcaoFisica->Column(pecas)->SetVisible(!emQuantidade);
        ui::GridColumn& peso = *grd_RecepcaoFisica->Column(QString::fromLatin1(fonte.peso));
        peso.SetCaption(emQuantidade ? QStringLiteral("Quantidade") : QStringLiteral("Kg"));
        peso.SetWidth(emQuantidade ? 125 : 70);
    }
}

// Switches between the comparison with bulletins, which shows the outgoing invoice, and the one
// without, which shows complements and returns. `larguraProduto` is the product column's width
// without the tolerance's room. The caller must pass that same base each time: 200 gives 272 with
// bulletins and 200 again without, but passing the widened 272 back would make it grow at every
// call.
void ConferenciaNota::AjustaBandasRecepcao(bool comBoletim, int larguraProduto)
{
    grd_RecepcaoFisica->SetBandVisible(QStringLiteral("bndNfSaida"), comBoletim);
    grd_RecepcaoFisica->SetBandVisible(QStringLiteral("bndNfComplemento"), !comBoletim);
    grd_RecepcaoFisica->SetBandVisible(QStringLiteral("bndNfDevolucao"), !comBoletim);
    // Bulletins carry no tolerance: its room goes to the product's name.
    ui::GridColumn& tolerancia = *grd_RecepcaoFisica->Column(QStringLiteral("TOLERANCIA"));
    // Taken out of the band as well as hidden, and put back into it when the tolerance returns.
    tolerancia.SetBand(comBoletim ? QString() : QStringLiteral("bndProduto"));
    tolerancia.SetVisible(!comBoletim);
    grd_RecepcaoFisica->Column(QStringLiteral("PRODUTO"))
        ->SetWidth(larguraProduto + (comBoletim ? tolerancia.Width() : 0));
}

// Loads the whole tab for the form's current invoice, which must already be loaded because key and
// console flag are read from it. Pass false when the invoice's own divergences have just been
// reopened, to spare a second run of that query.
void ConferenciaNota::Reabre(bool divergenciasDaNota)
{
    const double chave = form_.Chave();
    const bool console = UsaConsole();
    // Without the console neither page has anything to show, so both tabs go and only the
    // invoice's page is left.
    tbsDivergenciaCompra->SetTabVisible(console);
    tbsDivergenciaResolvida->SetTabVisible(console);
    if (divergenciasDaNota)
        forms::ReabrePorNota(*form_.Q_Compra, chave);
    // The component grid's visibility and query are settled before the product query opens.
    // Opening that one can fire the row event, and MostraComponentes needs both in place to
    // filter. An invoice without composite items closes the query, so the last invoice's
    // components do not remain.
    const bool compostos = ExistemItensCompostos();
    grd_RecepcaoFisicaDet->SetVisible(compostos);
    if (compostos)
        forms::ReabrePorNota(*Q_DivergenciaRecepcaoFisicaDet, chave);
    else
        Q_DivergenciaRecepcaoFisicaDet->Close();
    // Closed first, so that the new key is used by a fresh run and not set on an open result.
    Q_DivergenciaRecepcaoFisica->Close();
    Q_DivergenciaRecepcaoFisica->ParamByName(u"P_SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chave);
    Q_DivergenciaRecepcaoFisica->Open();
    // Run again with both queries open, so the filter matches the product in focus whichever
    // events the opening fired.
    MostraComponentes();
    // With the console the reception is compared where its divergences are resolved.
    form_.grpRecepcaoFisica->SetParent(console ? tbsDivergenciaCompra : tbsDivergenciaNota);
    // The invoice's own divergences were settled above.
    ReabreFolhaConsole(false);
}

// A page turned to is read afresh, the invoice's own divergences included, as other pages or the
// console may have changed them since.
void ConferenciaNota::pgcConferenciaChange()
{
    ReabreFolhaConsole(true);
}

// Reloads only the page in view; the others wait until the user turns to them.
// `divergenciasDaNota` matters on the invoice's page alone, where false skips a query that the
// caller has already dealt with.
void ConferenciaNota::ReabreFolhaConsole(bool divergenciasDaNota)
{
    // Without the console Reabre has done all there is to do, and a page change needs no reload.
    if (!UsaConsole())
        return;
    const double chave = form_.Chave();
    ui::TabSheet* folha = pgcConferencia->ActivePage();
    if (folha == tbsDivergenciaNota) {
        if (divergenciasDaNota)
            forms::ReabrePorNota(*form_.Q_Compra, chave);
    } else if (folha == tbsDivergenciaCompra) {
        forms::ReabrePorNota(*Q_DivergenciaCompra, chave);
        // Sending for analysis is possible only while the purchase order's page lists something.
        // The check must follow the reopening, or it would judge by the previous rows; the caption
        // follows the invoice's status.
        form_.b_EnviarAnalise->SetEnabled(!Q_DivergenciaCompra->IsEmpty());
        form_.b_EnviarAnalise->SetCaption(LegendaEnvioAnalise(form_.Situacao()));
    } else if (folha == tbsDivergenciaResolvida) {
        forms::ReabrePorNota(*Q_ItensOcorencias, chave);
        // After the reopening, so that the rows just read are the ones expanded.
        grd_ItensOcorrencias->ExpandAll();
    }
}

} // namespace ne::entry_invoice
