/*
 * Asks why fiscal notes are being cancelled and, for notes flagged itensLeitor, which reception or
 * destination order goes with each. The count of such notes picks the layout: none leaves the
 * justification alone, one uses the edit panels, several use a grid over an in-memory table.
 * Transfers run as soon as the clerk asks, so the form remembers them in pedidoTransferido_ or
 * transferidos_, and DesfazTransferencia takes them back when the reason changes or the window
 * closes unconfirmed. Confirming checks the justification, then the reason and its data, and only
 * then fills resposta_; confirmado must be set before the base handler runs, because the undo
 * looks at it.
 */
#include "edoc/janelas/cancelamento_nfe_janela.h"

#include "core/module_roads.h"
#include "core/road_registry.h"
#include "forms/edit_protocol.h"
#include "forms/form_building.h"
#include "forms/pesquisa_global.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/memtable.h"
#include "platform/data/params.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace ne::edoc::janelas {
namespace {

// Rows are 32 high and the constructor places them 34 apart (220, 254, 288, 322), which leaves a
// gap of 2 between panels.
ui::Panel* Painel(QWidget* pai, const QString& nome, int topo)
{
    auto* painel = new ui::Panel(pai, nome);
    painel->SetBounds(10, topo, 500, 32);
    return painel;
}

// The label takes its name from the edit's by dropping the first three letters: edtPedidoDestino
// gives lblPedidoDestino. A name passed here therefore needs a three-letter prefix.
ui::Edit* Campo(ui::Panel* painel, const QString& nome, const QString& rotulo)
{
    (new ui::Label(painel, QStringLiteral("lbl") + nome.mid(3), rotulo))->SetBounds(0, 8, 110, 18);
    auto* edit = new ui::Edit(painel, nome);
    edit->SetBounds(115, 5, 110, 22);
    // Ten digits also stay well inside what a double holds exactly, and NumeroDe reads the text as
    // a double.
    edit->SetMaxLength(10);
    return edit;
}

ui::Button* BotaoPesquisa(ui::Panel* painel, const QString& nome)
{
    auto* botao = new ui::Button(painel, nome, QStringLiteral("..."));
    // The edit ends at 115 + 110 = 225, so the button starts 5 to its right.
    botao->SetBounds(230, 5, 26, 22);
    botao->SetHint(QStringLiteral("Pesquisa (F3)"));
    return botao;
}

// Empty text gives 0, which is why callers take any value of 0 or less as no number typed.
double NumeroDe(const ui::Edit* edit)
{
    return edit->Text().trimmed().toDouble();
}

void Aviso(const QString& texto)
{
    ui::MessageDlg(texto, ui::mtWarning, ui::mbOK);
}

// A push button drawn into a grid cell, as the row's own button.
QPixmap BotaoNaCelula(const QString& texto, QSize tamanho)
{
    QPixmap figura(tamanho);
    // A new pixmap starts with undefined contents; without this fill, whatever the style leaves
    // unpainted around the button would show garbage.
    figura.fill(Qt::transparent);
    QPainter pintor(&figura);
    QStyleOptionButton opcao;
    opcao.rect = QRect(QPoint(), tamanho);
    opcao.text = texto;
    // Without State_Enabled the style would draw the button greyed.
    opcao.state = QStyle::State_Enabled | QStyle::State_Raised;
    QApplication::style()->drawControl(QStyle::CE_PushButton, &opcao, &pintor);
    return figura;
}

// The closed receptions of the note, and the company's approved orders
// with a load list and no box shipped yet, to pick from; null: none picked.
QVariant PesquisaRecepcao(const nfe::DocumentoCancelamento& documento)
{
    data::Params params;
    // Parameter names must match the :NOTA_SAIDA and :EMPRESA markers in the statement below.
    params.CreateParam(data::ftFloat, QStringLiteral("NOTA_SAIDA")).SetAsFloat(documento.sequencialNotaSaida);
    params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(documento.codigoEmpresa);
    // The EXISTS clause leaves out a reception that has no item rows, even if it is closed. The
    // newest ids come first.
    return forms::F_PesquisaGlobal5->Open(
        QStringLiteral("SELECT RP.ID_RECEPCAO_PRODUTO \"Nº Recepção Física\", RP.DATA_RECEPCAO \"Data Recepção\" "
                       "FROM VORNA_VEN.RECEPCAO_PRODUTO RP WHERE RP.TIPO_RECEPCAO = 'N' AND "
                       "RP.DATA_ENCERRAMENTO IS NOT NULL AND RP.CODIGO_EMPRESA = :EMPRESA AND "
                       "RP.SEQUENCIAL_NOTA_SAIDA = :NOTA_SAIDA AND EXISTS (SELECT 1 FROM "
                       "VORNA_VEN.ITEM_RECEPCAO_PRODUTO IR WHERE IR.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO) "
                       "ORDER BY RP.ID_RECEPCAO_PRODUTO DESC"),
        1, 1, 3, forms::pgWordSearch, QString(), params);
}

// The left joins keep an order in the list even when its client or entity row is missing; the name
// is then blank. NOT EXISTS drops an order as soon as one of its items has a lot row.
QVariant PesquisaPedido(const nfe::DocumentoCancelamento& documento)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(documento.codigoEmpresa);
    return forms::F_PesquisaGlobal5->Open(
        QStringLiteral("SELECT P.SEQUENCIAL_PEDIDO \"Nº Pedido Destino\", P.CODIGO_CLIENTE \"Cliente\", "
                       "E.FANTASIA \"Nome Fantasia\", P.DATA_EMISSAO \"Data Emissao\" FROM VORNA_VEN.PEDIDO P "
                       "LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE "
                       "LEFT JOIN VORNA_VEN.V_ENTIDADE E ON E.ID_ENTIDADE = C.ID_ENTIDADE "
                       "WHERE P.CODIGO_EMPRESA = :EMPRESA AND P.SITUACAO = 'A' AND P.SEQUENCIAL_ROMANEIO IS NOT NULL "
                       "AND NOT EXISTS (SELECT 1 FROM VORNA_VEN.ITEM_PEDIDO I JOIN VORNA_VEN.ITEM_PEDIDO_LOTE L ON "
                       "L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO WHERE I.SEQUENCIAL_PEDIDO = "
                       "P.SEQUENCIAL_PEDIDO) ORDER BY P.SEQUENCIAL_PEDIDO DESC"),
        1, 2, 3, forms::pgWordSearch, QString(), params);
}

// The grid's button columns: the searches of a row's reception and
// destination, and its transfer.
const QString kBotaoRecepcao = QStringLiteral("BOTAO_PESQUISA_RECEPCAO");
// Each of these texts names a table field, a grid column and a case in BotaoDaLinha at once, so
// all three uses must keep the same constant.
const QString kBotaoPedido = QStringLiteral("BOTAO_PESQUISA_PEDIDO");
const QString kBotaoTransferencia = QStringLiteral("BOTAO_TRANFERENCIA_PEDIDO");

// Shared start of the message; each caller appends its own ending.
const QString kFaltaTransferir = QStringLiteral(
    "Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra serem transferidos para o "
    "Pedido de Destino! Por favor, clique novamente em \"Transferência Expedição");

// The document column takes the room the other shown columns leave, so the
// rows reach the grid's right edge whichever columns the reason shows.
void EncheAteABorda(ui::DBGrid& grade)
{
    const QHeaderView* indicador = grade.verticalHeader();
    // Starts from the grid's inner width. With a width of 584, a frame of 1 and no row indicator,
    // 582 is left; giving up the sale shows columns of 110 and 28, so the document gets 444, while
    // new invoicing shows 110, 28, 175 and 90 and leaves it 179.
    int resto = grade.width() - 2 * grade.frameWidth() - (indicador->isHidden() ? 0 : indicador->sizeHint().width());
    for (int i = 1; i < grade.ColumnCount(); ++i)
        if (grade.Columns(i).Visible())
            resto -= grade.Columns(i).Width();
    // 90 is the width the column was created with. When the others leave less, the columns run
    // past the edge instead of squeezing the document number away.
    grade.Columns(0).SetWidth(std::max(90, resto));
}

} // namespace

// The order of construction matters: parametros_ is read and CriaGrade has run before the closing
// AjustaTelaMotivo, which uses both the settings and the grid's columns.
TF_eDocNFeCancelamento::TF_eDocNFeCancelamento(QWidget* owner, DadosCancelamentoNFe dados)
    : TFilter5(owner, QStringLiteral("F_eDocNFeCancelamento")), dados_(std::move(dados))
{
    SetCaption(QStringLiteral("Cancelamento"));
    SpeedButton2->SetHint(QStringLiteral("Confirma os dados"));
    SpeedButton1->SetCaption(QStringLiteral("&Sair"));
    SpeedButton1->SetHint(QStringLiteral("Fecha a tela"));
    (new ui::Label(this, QStringLiteral("LabelJustificativa"), QStringLiteral("Justificativa do Cancelamento")))
        ->SetBounds(10, 44, 300, 18);
    MemoJustificativaCancelamento = new ui::Memo(this, QStringLiteral("MemoJustificativaCancelamento"));
    MemoJustificativaCancelamento->SetBounds(10, 64, 500, 150);

    pnlMotivoCancelamento = Painel(this, QStringLiteral("pnlMotivoCancelamento"), 220);
    (new ui::Label(pnlMotivoCancelamento, QStringLiteral("lblMotivo"), QStringLiteral("Motivo")))
        ->SetBounds(0, 8, 110, 18);
    rdbDesistenciaVenda =
        new ui::RadioButton(pnlMotivoCancelamento, QStringLiteral("rdbDesistenciaVenda"), QStringLiteral("Desistência da Venda"));
    rdbDesistenciaVenda->SetBounds(115, 6, 170, 22);
    // Checked before OnClick is assigned, so setting the default cannot run the click handler
    // while the controls it touches do not exist yet.
    rdbDesistenciaVenda->SetChecked(true);
    rdbNovoFaturamento =
        new ui::RadioButton(pnlMotivoCancelamento, QStringLiteral("rdbNovoFaturamento"), QStringLiteral("Novo Faturamento"));
    rdbNovoFaturamento->SetBounds(295, 6, 170, 22);
    // Giving up the sale may have transfers to take back, so it has a handler of its own. Going to
    // new invoicing has none to undo and only rearranges the screen.
    rdbDesistenciaVenda->OnClick = [this] { rdbDesistenciaVendaClick(); };
    rdbNovoFaturamento->OnClick = [this] { AjustaTelaMotivo(); };

    pnlRecepcaoFisica = Painel(this, QStringLiteral("pnlRecepcaoFisica"), 254);
    edtRecepcaoFisica = Campo(pnlRecepcaoFisica, QStringLiteral("edtRecepcaoFisica"), QStringLiteral("Recepção Física"));
    edtRecepcaoFisica->OnExit = [this] { edtRecepcaoFisicaExit(); };
    spBtnPesquisaRecepFisica = BotaoPesquisa(pnlRecepcaoFisica, QStringLiteral("spBtnPesquisaRecepFisica"));
    spBtnPesquisaRecepFisica->OnClick = [this] { spBtnPesquisaRecepFisicaClick(); };
    forms::LigaF3(edtRecepcaoFisica, spBtnPesquisaRecepFisica);

    pnlPedidoDestino = Painel(this, QStringLiteral("pnlPedidoDestino"), 288);
    edtPedidoDestino = Campo(pnlPedidoDestino, QStringLiteral("edtPedidoDestino"), QStringLiteral("Pedido Destino"));
    edtPedidoDestino->OnExit = [this] { edtPedidoDestinoExit(); };
    spBtnPesquisaPedidoDestino = BotaoPesquisa(pnlPedidoDestino, QStringLiteral("spBtnPesquisaPedidoDestino"));
    spBtnPesquisaPedidoDestino->OnClick = [this] { spBtnPesquisaPedidoDestinoClick(); };
    forms::LigaF3(edtPedidoDestino, spBtnPesquisaPedidoDestino);
    btnTranferenciaExpedicao = new ui::Button(pnlPedidoDestino, QStringLiteral("btnTranferenciaExpedicao"),
                                              QStringLiteral("Transferir Expedição"));
    btnTranferenciaExpedicao->SetBounds(265, 3, 150, 26);
    btnTranferenciaExpedicao->SetHint(QStringLiteral("Transferir Expedição do Pedido Origem para o Pedido Destino"));
    btnTranferenciaExpedicao->OnClick = [this] { btnTranferenciaExpedicaoClick(); };

    pnlRealizouTransferencia = Painel(this, QStringLiteral("pnlRealizouTransferencia"), 322);
    ckbRealizaTransferencia = new ui::CheckBox(pnlRealizouTransferencia, QStringLiteral("ckbRealizaTransferencia"),
                                               QStringLiteral("Realizou Transferência dos Produtos Expedidos"));
    ckbRealizaTransferencia->SetBounds(115, 6, 370, 22);
    // It only shows whether the transfer finished.
    ckbRealizaTransferencia->SetEnabled(false);

    // At most one of these two is true; with both false the form asks for the justification alone.
    const bool motivo = UmDocumentoComLeitor();
    const bool varios = VariosDocumentosComLeitor();
    if (motivo || varios)
        parametros_ = nfe::LeParametrosCancelamento(Documento().codigoEmpresa);
    // With several notes just the reason row of these panels is shown. The single-note panels stay
    // hidden and the grid's box takes their place, starting at the same height of 254.
    pnlMotivoCancelamento->SetVisible(motivo || varios);
    pnlRecepcaoFisica->SetVisible(motivo && parametros_.exigeRecepcaoFisica);
    pnlPedidoDestino->SetVisible(motivo);
    CriaGrade();
    // Sizes follow the last control shown: the grid's box ends at 254 + 164 = 418 for a height of
    // 424, the transfer panel at 322 + 32 = 354 for 364, and the memo at 64 + 150 = 214 for 228.
    resize(varios ? 620 : 520, varios ? 424 : motivo ? 364 : 228);
    AjustaTelaMotivo();
}

// The table and grid are created whatever the number of notes, so the other methods can use them
// without null checks. Rows are loaded only when there are several notes with itensLeitor.
void TF_eDocNFeCancelamento::CriaGrade()
{
    pnlDocumentosItensLeitor =
        new ui::GroupBox(this, QStringLiteral("pnlDocumentosItensLeitor"), QStringLiteral(" Documentos com Leitor "));
    pnlDocumentosItensLeitor->SetBounds(10, 254, 600, 164);
    T_DocumentosComLeitor = new data::MemTable(this);
    T_DocumentosComLeitor->setObjectName(QStringLiteral("T_DocumentosComLeitor"));
    T_DocumentosComLeitor->AddFieldDef(QStringLiteral("ID_NOTA_FISCAL"), data::ftFloat);
    T_DocumentosComLeitor->AddFieldDef(QStringLiteral("NUMERO_DOCUMENTO"), data::ftString, 20);
    T_DocumentosComLeitor->AddFieldDef(QStringLiteral("ID_RECEPCAO_PRODUTO"), data::ftFloat);
    T_DocumentosComLeitor->AddFieldDef(QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO"), data::ftFloat);
    T_DocumentosComLeitor->AddFieldDef(QStringLiteral("FINALIZADA_TRANSFERENCIA"), data::ftInteger);
    // These only carry the rows' button columns.
    for (const QString& botao : {kBotaoRecepcao, kBotaoPedido, kBotaoTransferencia})
        T_DocumentosComLeitor->AddFieldDef(botao, data::ftString, 1);
    T_DocumentosComLeitor->CreateDataSet();
    if (VariosDocumentosComLeitor())
        for (const nfe::DocumentoCancelamento& d : dados_.documentos) {
            if (!d.itensLeitor)
                continue;
            T_DocumentosComLeitor->Append();
            T_DocumentosComLeitor->FieldByName(u"ID_NOTA_FISCAL").SetAsFloat(d.idNotaFiscal);
            T_DocumentosComLeitor->FieldByName(u"NUMERO_DOCUMENTO").SetAsString(d.numeroDocumento);
            // Starts as not transferred; ConfereGrade refuses new invoicing until TransfereLinha
            // has turned this to 1.
            T_DocumentosComLeitor->FieldByName(u"FINALIZADA_TRANSFERENCIA").SetAsInteger(0);
            T_DocumentosComLeitor->Post();
        }
    // The appends leave the cursor on the last note; this puts the clerk on the first.
    T_DocumentosComLeitor->First();
    dtsDocumentosComLeitor = new data::DataSource(this);
    dtsDocumentosComLeitor->SetDataSet(T_DocumentosComLeitor);
    cxGrid2Level1NotasFat =
        new ui::DBGrid(pnlDocumentosItensLeitor, QStringLiteral("cxGrid2Level1NotasFat"), dtsDocumentosComLeitor);
    cxGrid2Level1NotasFat->SetBounds(8, 20, 584, 134);
    cxGrid2Level1NotasFat->AddColumn(QStringLiteral("NUMERO_DOCUMENTO"), QStringLiteral("Documento"), 90)
        .SetReadOnly(true);
    // The picture callback runs later, whenever a cell is drawn, so it holds copies of the text
    // and width rather than references. The button is 6 narrower than its column: 28 gives a
    // picture of 22 by 20.
    const auto botao = [this](const QString& campo, const QString& texto, int largura) {
        ui::GridColumn& coluna = cxGrid2Level1NotasFat->AddColumn(campo, QStringLiteral(" "), largura);
        coluna.SetReadOnly(true);
        coluna.SetPicture([texto, largura](int) { return BotaoNaCelula(texto, QSize(largura - 6, 20)); });
    };
    cxGrid2Level1NotasFat->AddColumn(QStringLiteral("ID_RECEPCAO_PRODUTO"), QStringLiteral("Recepção Física"), 110);
    botao(kBotaoRecepcao, QStringLiteral("..."), 28);
    cxGrid2Level1NotasFat->AddColumn(QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO"), QStringLiteral("Pedido Destino"), 110);
    botao(kBotaoPedido, QStringLiteral("..."), 28);
    ui::GridColumn& transferencia = cxGrid2Level1NotasFat->AddColumn(
        QStringLiteral("FINALIZADA_TRANSFERENCIA"), QStringLiteral("Transferência Expedição"), 175);
    // The field holds an integer, shown as ticked for 1 and unticked for 0. It is read-only
    // because the transfer, not the clerk, sets it.
    transferencia.SetCheckBox(1, 0);
    transferencia.SetReadOnly(true);
    botao(kBotaoTransferencia, QStringLiteral("Transferir"), 90);
    // A click on any cell arrives here; BotaoDaLinha does nothing for columns that are not
    // buttons, and its result is not needed.
    cxGrid2Level1NotasFat->OnCellClick = [this](ui::GridColumn& coluna) { BotaoDaLinha(coluna.FieldName()); };
    cxGrid2Level1NotasFat->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) { GradeKeyDown(key); };
}

// A zero here switches off the reason, the panels and the grid together, which is what happens
// whenever notaFaturamento is false, even if some documents have itensLeitor.
int TF_eDocNFeCancelamento::DocumentosComLeitor() const
{
    if (!dados_.notaFaturamento)
        return 0;
    return int(std::count_if(dados_.documentos.begin(), dados_.documentos.end(),
                             [](const nfe::DocumentoCancelamento& d) { return d.itensLeitor; }));
}

bool TF_eDocNFeCancelamento::UmDocumentoComLeitor() const
{
    return DocumentosComLeitor() == 1;
}

bool TF_eDocNFeCancelamento::VariosDocumentosComLeitor() const
{
    return DocumentosComLeitor() > 1;
}

// Needs at least one document with itensLeitor, since the search result is dereferenced without a
// test. Callers check the count first or hang on controls shown only when there is one. The
// reference points into dados_ and, with several such notes, is the first of them.
const nfe::DocumentoCancelamento& TF_eDocNFeCancelamento::Documento() const
{
    return *std::find_if(dados_.documentos.begin(), dados_.documentos.end(),
                         [](const nfe::DocumentoCancelamento& d) { return d.itensLeitor; });
}

// The id must belong to dados_.documentos. It comes from a grid row or a transferidos_ key, both
// copied from those documents, so the exact comparison of doubles holds.
const nfe::DocumentoCancelamento& TF_eDocNFeCancelamento::DocumentoDe(double idNota) const
{
    return *std::find_if(dados_.documentos.begin(), dados_.documentos.end(),
                         [idNota](const nfe::DocumentoCancelamento& d) { return d.idNotaFiscal == idNota; });
}

// Puts a value still being typed into the record, so what is read next is what the clerk sees. The
// state test lets callers use it at any time, including when nothing is being edited.
void TF_eDocNFeCancelamento::PostaGrade()
{
    if (T_DocumentosComLeitor->State() == data::dsEdit || T_DocumentosComLeitor->State() == data::dsInsert)
        T_DocumentosComLeitor->Post();
}

// Reads the row the table's cursor is on, so the result changes as the loops in ConfereGrade and
// Respostas move it.
double TF_eDocNFeCancelamento::NaLinha(const char16_t* campo) const
{
    return T_DocumentosComLeitor->FieldByName(campo).AsFloat();
}

// Writes to the current row; the caller must already have placed the cursor on the note concerned.
void TF_eDocNFeCancelamento::MarcaTransferencia(bool finalizada)
{
    T_DocumentosComLeitor->Edit();
    T_DocumentosComLeitor->FieldByName(u"FINALIZADA_TRANSFERENCIA").SetAsInteger(finalizada ? 1 : 0);
    T_DocumentosComLeitor->Post();
}

// Sets visibility and enabling from the reason and the settings, and can be run again at any time.
// For a single note it also wipes the answer of the reason not chosen. It takes no transfer back,
// so DesfazTransferencia has to run before it when leaving new invoicing.
void TF_eDocNFeCancelamento::AjustaTelaMotivo()
{
    const bool motivo = UmDocumentoComLeitor();
    const bool novo = motivo && rdbNovoFaturamento->Checked();
    if (motivo && novo) {
        edtRecepcaoFisica->SetText({});
    } else if (motivo) {
        edtPedidoDestino->SetText({});
        ckbRealizaTransferencia->SetChecked(false);
    }
    // The reception is typed only for a single note, when giving up the sale, and if the company
    // demands one. The search button below follows the same rule.
    edtRecepcaoFisica->SetEnabled(motivo && !novo && parametros_.exigeRecepcaoFisica);
    edtPedidoDestino->SetEnabled(novo);
    spBtnPesquisaRecepFisica->SetEnabled(edtRecepcaoFisica->Enabled());
    spBtnPesquisaPedidoDestino->SetEnabled(novo);
    btnTranferenciaExpedicao->SetVisible(novo);
    pnlRealizouTransferencia->SetVisible(novo);
    // Several notes: the grid asks each one's reception or destination.
    const bool varios = VariosDocumentosComLeitor();
    // Separate from novo, which is false whenever there are several notes.
    const bool novoNaGrade = varios && rdbNovoFaturamento->Checked();
    // New invoicing always needs the grid. Giving up the sale shows it only when the company
    // demands a reception or receives automatically, and in the automatic case the reception cell
    // is read-only.
    pnlDocumentosItensLeitor->SetVisible(
        varios && (novoNaGrade || parametros_.exigeRecepcaoFisica || parametros_.recepcaoAutomatica));
    // A company whose returns are received automatically types no reception.
    cxGrid2Level1NotasFat->Column(QStringLiteral("ID_RECEPCAO_PRODUTO"))->SetVisible(!novoNaGrade);
    cxGrid2Level1NotasFat->Column(QStringLiteral("ID_RECEPCAO_PRODUTO"))->SetReadOnly(parametros_.recepcaoAutomatica);
    cxGrid2Level1NotasFat->Column(QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO"))->SetVisible(novoNaGrade);
    cxGrid2Level1NotasFat->Column(QStringLiteral("FINALIZADA_TRANSFERENCIA"))->SetVisible(novoNaGrade);
    cxGrid2Level1NotasFat->Column(kBotaoRecepcao)->SetVisible(!novoNaGrade);
    cxGrid2Level1NotasFat->Column(kBotaoPedido)->SetVisible(novoNaGrade);
    cxGrid2Level1NotasFat->Column(kBotaoTransferencia)->SetVisible(novoNaGrade);
    // Comes last because the width left for the document depends on which columns were just shown
    // or hidden.
    EncheAteABorda(*cxGrid2Level1NotasFat);
}

void TF_eDocNFeCancelamento::rdbDesistenciaVendaClick()
{
    // The boxes go back to their order before the sale is given up.
    if (!DesfazTransferencia()) {
        // The click has already moved the mark, so a refused undo puts it back on new invoicing.
        // Abort then has to leave the handler, or AjustaTelaMotivo would wipe the order that still
        // has the boxes.
        rdbNovoFaturamento->SetChecked(true);
        Abort();
    }
    AjustaTelaMotivo();
}

// Also called after a search and on confirming. An empty field counts as 0 and passes; demanding a
// value is the job of ConfereMotivo. The count is tested first because Documento needs a note to
// return.
void TF_eDocNFeCancelamento::edtRecepcaoFisicaExit()
{
    const double recepcao = NumeroDe(edtRecepcaoFisica);
    if (!UmDocumentoComLeitor() || recepcao <= 0 || nfe::RecepcaoFisicaEncerrada(Documento(), recepcao))
        return;
    Aviso(QStringLiteral("Não é possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! Por "
                         "favor, verifique!"));
    edtRecepcaoFisica->SetFocus();
    // Stops the caller too: in ConfereMotivo this is what keeps an unclosed reception from being
    // confirmed.
    Abort();
}

// Checks the order by itself, then against its origin and the previous order, and finally takes
// back a transfer made to a different one. pedidoAnterior_ is the order kept by the last run,
// while pedidoTransferido_ is the one the items were sent to.
void TF_eDocNFeCancelamento::edtPedidoDestinoExit()
{
    if (!UmDocumentoComLeitor())
        return;
    double destino = NumeroDe(edtPedidoDestino);
    // A finished transfer was checked when its order was typed.
    if (destino > 0 && !ckbRealizaTransferencia->Checked()) {
        if (const nfe::RecusaPedido recusa = nfe::RecusaPedidoDestino(Documento().codigoEmpresa, destino);
            recusa.Recusado()) {
            Aviso(recusa.mensagem);
            // The refusal itself says whether the typed order must go or may stay for correction.
            if (recusa.limpa) {
                edtPedidoDestino->SetText({});
                ckbRealizaTransferencia->SetChecked(false);
            }
            // Leaves before pedidoAnterior_ is written, so the order kept earlier remains the one
            // to compare with.
            Abort();
        }
    }
    if (destino > 0) {
        if (const nfe::RecusaPedido recusa =
                nfe::RecusaPedidoOrigemDestino(pedidoAnterior_, destino, Documento().sequencialPedido);
            recusa.Recusado()) {
            Aviso(recusa.mensagem);
            destino = pedidoAnterior_;
        }
    }
    // Another order now: the boxes sent to the earlier one go back first.
    if (pedidoTransferido_ > 0 && pedidoTransferido_ != destino && !DesfazTransferencia()) {
        // The field returns to the order that has the boxes: after a transfer to 500, typing 700
        // or clearing the field asks for the undo, and a refusal shows 500 again. The integer cast
        // matters because QString::number on a double keeps six significant digits and would write
        // 1234567 as 1.23457e+06.
        edtPedidoDestino->SetText(QString::number(qlonglong(pedidoTransferido_)));
        destino = pedidoTransferido_;
    }
    pedidoAnterior_ = destino;
}

void TF_eDocNFeCancelamento::spBtnPesquisaRecepFisicaClick()
{
    const QVariant recepcao = PesquisaRecepcao(Documento());
    // Null means the clerk closed the search without choosing; what was typed stays.
    if (recepcao.isNull())
        return;
    edtRecepcaoFisica->SetText(QString::number(recepcao.toLongLong()));
    // Filling the field from code is not the same as leaving it, so its check is run by hand.
    edtRecepcaoFisicaExit();
}

void TF_eDocNFeCancelamento::spBtnPesquisaPedidoDestinoClick()
{
    const QVariant pedido = PesquisaPedido(Documento());
    if (pedido.isNull())
        return;
    edtPedidoDestino->SetText(QString::number(pedido.toLongLong()));
    // Besides checking the picked order, this takes back a transfer already made to another one.
    edtPedidoDestinoExit();
}

void TF_eDocNFeCancelamento::btnTranferenciaExpedicaoClick()
{
    // Respostas gives 0 for the destination unless new invoicing is chosen, so under the other
    // reason the button does nothing.
    const double destino = Respostas().sequencialPedidoDestino;
    if (destino <= 0)
        return;
    const bool finalizada =
        core::Road<core::ITransferenciaEtiquetas>::Get().Transfere(Documento().sequencialPedido, destino);
    // Recorded even when finalizada is false, since some items may have moved and must still be
    // taken back if the clerk gives up.
    pedidoTransferido_ = destino;
    pedidoAnterior_ = destino;
    ckbRealizaTransferencia->SetChecked(finalizada);
    if (finalizada)
        ui::MessageDlg(QStringLiteral("Transferência Concluída"), ui::mtInformation, ui::mbOK);
    else
        Aviso(kFaltaTransferir + QStringLiteral("\""));
}

// True means no transfer stands in the way of going on; false means one undo was refused. Each
// transfer is forgotten right after its own undo succeeds, so a later call resumes with those that
// remain and does not repeat the finished ones.
bool TF_eDocNFeCancelamento::DesfazTransferencia()
{
    // After confirmation the transfers are part of the answer and must survive the closing of the
    // window.
    if (resposta_.confirmado)
        return true;
    // The transfer service is asked for only when there is something to take back. The pointer is
    // therefore set wherever it is used below.
    core::ITransferenciaEtiquetas* etiquetas =
        pedidoTransferido_ > 0 || !transferidos_.empty() ? &core::Road<core::ITransferenciaEtiquetas>::Get() : nullptr;
    if (pedidoTransferido_ > 0) {
        if (!etiquetas->Desfaz(Documento().sequencialPedido, pedidoTransferido_))
            return false;
        pedidoTransferido_ = 0;
        ckbRealizaTransferencia->SetChecked(false);
    }
    // The grid's notes one by one, up to the first that must keep its boxes.
    while (!transferidos_.empty()) {
        // Copies of the id and order, not references: the entry is erased below while idNota is
        // still needed.
        const auto [idNota, destino] = *transferidos_.begin();
        if (!etiquetas->Desfaz(DocumentoDe(idNota).sequencialPedido, destino))
            return false;
        transferidos_.erase(transferidos_.begin());
        // Any edit in progress is posted before Locate moves the cursor to the note's row, which
        // MarcaTransferencia then writes to.
        PostaGrade();
        if (T_DocumentosComLeitor->Locate(QStringLiteral("ID_NOTA_FISCAL"), idNota))
            MarcaTransferencia(false);
    }
    return true;
}

// Returns only if the order is accepted; either refusal ends in Abort, so callers need no result.
// The table must be on the row of documento, because a refused order may be cleared there. A
// transferido of 0 stands for no earlier transfer.
void TF_eDocNFeCancelamento::RecusaPedidoDaLinha(const nfe::DocumentoCancelamento& documento, double transferido,
                                                 double destino)
{
    if (const nfe::RecusaPedido recusa = nfe::RecusaPedidoDestino(documento.codigoEmpresa, destino);
        recusa.Recusado()) {
        Aviso(recusa.mensagem);
        if (recusa.limpa) {
            T_DocumentosComLeitor->Edit();
            T_DocumentosComLeitor->FieldByName(u"SEQUENCIAL_PEDIDO_DESTINO").Clear();
            T_DocumentosComLeitor->Post();
        }
        Abort();
    }
    if (const nfe::RecusaPedido recusa =
            nfe::RecusaPedidoOrigemDestino(transferido, destino, documento.sequencialPedido);
        recusa.Recusado()) {
        Aviso(recusa.mensagem);
        Abort();
    }
}

// Transfers the current row's note. The checks come before anything moves, then an earlier
// transfer to another order is undone, then the new one runs.
void TF_eDocNFeCancelamento::TransfereLinha()
{
    // Without this an order just typed in the cell would not be read below.
    PostaGrade();
    const double idNota = NaLinha(u"ID_NOTA_FISCAL");
    const double destino = NaLinha(u"SEQUENCIAL_PEDIDO_DESTINO");
    if (idNota <= 0 || destino <= 0 || !rdbNovoFaturamento->Checked())
        return;
    const nfe::DocumentoCancelamento& documento = DocumentoDe(idNota);
    const auto anterior = transferidos_.find(idNota);
    // Copied out of the map because the erase further down invalidates the iterator.
    const double transferido = anterior == transferidos_.end() ? 0 : anterior->second;
    RecusaPedidoDaLinha(documento, transferido, destino);
    core::ITransferenciaEtiquetas& etiquetas = core::Road<core::ITransferenciaEtiquetas>::Get();
    // Another order now: the boxes sent to the earlier one go back first.
    if (transferido > 0 && transferido != destino) {
        // On a refusal the map and the row's mark stay as they are, still describing the earlier
        // transfer.
        if (!etiquetas.Desfaz(documento.sequencialPedido, transferido))
            Abort();
        // Dropped before the new transfer starts, so if that one fails the map does not claim that
        // the old order still has the boxes.
        transferidos_.erase(idNota);
    }
    const bool finalizada = etiquetas.Transfere(documento.sequencialPedido, destino);
    // Kept for unfinished transfers as well, so DesfazTransferencia can reach them. The row's mark
    // alone tells finished from unfinished.
    transferidos_[idNota] = destino;
    MarcaTransferencia(finalizada);
    if (finalizada)
        ui::MessageDlg(QStringLiteral("Transferência Concluída"), ui::mtInformation, ui::mbOK);
}

// Checks the current row only. A row without a reception passes here, and ConfereGrade is what
// demands one. On refusal Abort also ends the caller, which leaves the cursor on the offending
// row.
void TF_eDocNFeCancelamento::ConfereRecepcaoDaLinha()
{
    const double recepcao = NaLinha(u"ID_RECEPCAO_PRODUTO");
    if (recepcao <= 0 || nfe::RecepcaoFisicaEncerrada(DocumentoDe(NaLinha(u"ID_NOTA_FISCAL")), recepcao))
        return;
    Aviso(QStringLiteral("Documento Nº %1, não será possível cancelar a Nota porque a Recepção Física informada não "
                         "foi Encerrado! Por favor, verifique!")
              .arg(T_DocumentosComLeitor->FieldByName(u"NUMERO_DOCUMENTO").AsString()));
    Abort();
}

// Run after a destination is typed or picked. If 500 has the boxes and 700 is typed, the transfer
// to 500 is undone and 700 is then checked; if the undo is refused, the row shows 500 again and
// the handler ends.
void TF_eDocNFeCancelamento::ConferePedidoDaLinha()
{
    const double idNota = NaLinha(u"ID_NOTA_FISCAL");
    const double destino = NaLinha(u"SEQUENCIAL_PEDIDO_DESTINO");
    const nfe::DocumentoCancelamento& documento = DocumentoDe(idNota);
    // Another order typed after a transfer: the boxes go back first, or
    // the row keeps the order that has them.
    if (const auto anterior = transferidos_.find(idNota); anterior != transferidos_.end() && anterior->second != destino) {
        if (!core::Road<core::ITransferenciaEtiquetas>::Get().Desfaz(documento.sequencialPedido, anterior->second)) {
            T_DocumentosComLeitor->Edit();
            T_DocumentosComLeitor->FieldByName(u"SEQUENCIAL_PEDIDO_DESTINO").SetAsFloat(anterior->second);
            T_DocumentosComLeitor->Post();
            Abort();
        }
        transferidos_.erase(anterior);
        // Has to happen before the test below: a mark left at 1 by the old order would make the
        // new one skip its check.
        MarcaTransferencia(false);
    }
    // An order whose transfer is done was checked when it was made.
    if (destino <= 0 || NaLinha(u"FINALIZADA_TRANSFERENCIA") == 1)
        return;
    RecusaPedidoDaLinha(documento, 0, destino);
}

// The field name decides both which search opens and which field receives the choice.
void TF_eDocNFeCancelamento::PesquisaNaLinha(const QString& campo)
{
    PostaGrade();
    // With no row there is no note id, and DocumentoDe needs one that exists.
    if (T_DocumentosComLeitor->IsEmpty())
        return;
    const nfe::DocumentoCancelamento& documento = DocumentoDe(NaLinha(u"ID_NOTA_FISCAL"));
    const bool recepcao = campo == u"ID_RECEPCAO_PRODUTO";
    const QVariant escolhido = recepcao ? PesquisaRecepcao(documento) : PesquisaPedido(documento);
    if (escolhido.isNull())
        return;
    T_DocumentosComLeitor->Edit();
    T_DocumentosComLeitor->FieldByName(campo).SetAsFloat(escolhido.toDouble());
    // The choice is stored before it is checked, because both checks read it from the row.
    T_DocumentosComLeitor->Post();
    if (recepcao)
        ConfereRecepcaoDaLinha();
    else
        ConferePedidoDaLinha();
}

// The result tells whether the column is a button column, not whether anything was done. With
// automatic reception the search does not open, yet true is returned, so GradeKeyDown still
// consumes the Space key.
bool TF_eDocNFeCancelamento::BotaoDaLinha(const QString& coluna)
{
    if (coluna == kBotaoRecepcao) {
        if (!parametros_.recepcaoAutomatica)
            PesquisaNaLinha(QStringLiteral("ID_RECEPCAO_PRODUTO"));
    }
    else if (coluna == kBotaoPedido)
        PesquisaNaLinha(QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO"));
    else if (coluna == kBotaoTransferencia)
        TransfereLinha();
    else
        return false;
    return true;
}

// Setting key to 0 marks it as handled; keys left untouched go on to the grid's own treatment.
void TF_eDocNFeCancelamento::GradeKeyDown(int& key)
{
    const ui::GridColumn* coluna = cxGrid2Level1NotasFat->SelectedColumn();
    if (!coluna)
        return;
    const QString campo = coluna->FieldName();
    // Space presses the row's button the clerk is on.
    if (key == Qt::Key_Space && BotaoDaLinha(campo)) {
        key = 0;
        return;
    }
    // F3 and Enter act only in the column that the chosen reason fills in; elsewhere they keep
    // their normal effect.
    const bool recepcao =
        campo == u"ID_RECEPCAO_PRODUTO" && rdbDesistenciaVenda->Checked() && !parametros_.recepcaoAutomatica;
    const bool destino = campo == u"SEQUENCIAL_PEDIDO_DESTINO" && rdbNovoFaturamento->Checked();
    if (!recepcao && !destino)
        return;
    if (key == Qt::Key_F3) {
        key = 0;
        PesquisaNaLinha(campo);
        return;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    key = 0;
    // What is typed in the cell goes into the row before it is checked; a
    // refusal keeps the clerk on the cell.
    PostaGrade();
    // A refused value aborts inside these calls, so the move to the next row below is not reached.
    if (recepcao)
        ConfereRecepcaoDaLinha();
    else
        ConferePedidoDaLinha();
    const QModelIndex atual = cxGrid2Level1NotasFat->currentIndex();
    // On the last row the sibling lies outside the model and the index is invalid, so the
    // selection stays put: with 3 rows, going from row 2 asks for row 3.
    const QModelIndex abaixo = atual.sibling(atual.row() + 1, atual.column());
    if (abaixo.isValid())
        cxGrid2Level1NotasFat->setCurrentIndex(abaixo);
}

// Goes over the rows once for missing data and, for new invoicing, a second time for the
// transfers. Stopping early leaves the cursor on the row named in the warning.
bool TF_eDocNFeCancelamento::ConfereGrade()
{
    PostaGrade();
    const bool novo = rdbNovoFaturamento->Checked();
    // When giving up the sale there is nothing to demand unless a reception is compulsory and
    // typed by hand.
    if (!novo && (!parametros_.exigeRecepcaoFisica || parametros_.recepcaoAutomatica))
        return true;
    for (T_DocumentosComLeitor->First(); !T_DocumentosComLeitor->Eof(); T_DocumentosComLeitor->Next()) {
        const QString numero = T_DocumentosComLeitor->FieldByName(u"NUMERO_DOCUMENTO").AsString();
        if (novo && NaLinha(u"SEQUENCIAL_PEDIDO_DESTINO") <= 0) {
            Aviso(QStringLiteral("ATENÇÃO!\rPara o motivo \"Novo Faturamento\" é obrigatório informar um Pedido de "
                                 "Destino para Documento Nº %1,\r e o mesmo se encontra sem preenchimento! Por favor, "
                                 "verifique!")
                      .arg(numero));
            return false;
        }
        if (novo)
            continue;
        const double recepcao = NaLinha(u"ID_RECEPCAO_PRODUTO");
        if (recepcao <= 0) {
            Aviso(QStringLiteral("ATENÇÃO!\rPara o motivo \"Desistência da Venda\" é obrigatório informar uma "
                                 "Recepção Física encerrada para Documento Nº %1,\r e a mesma se encontra sem "
                                 "preenchimento! Por favor, verifique!")
                      .arg(numero));
            return false;
        }
        // An unclosed reception ends the confirmation through Abort rather than through a false
        // result.
        ConfereRecepcaoDaLinha();
    }
    if (!novo)
        return true;
    // Every note's boxes went to the order now typed on its row.
    for (T_DocumentosComLeitor->First(); !T_DocumentosComLeitor->Eof(); T_DocumentosComLeitor->Next()) {
        const auto feita = transferidos_.find(NaLinha(u"ID_NOTA_FISCAL"));
        // The mark alone is not enough: if the boxes went to 500 and the row now says 700, the map
        // shows the difference and the note is refused.
        if (NaLinha(u"FINALIZADA_TRANSFERENCIA") != 1 || feita == transferidos_.end() ||
            feita->second != NaLinha(u"SEQUENCIAL_PEDIDO_DESTINO")) {
            Aviso(QStringLiteral("ATENÇÃO!\r") + kFaltaTransferir + QStringLiteral("."));
            return false;
        }
    }
    return true;
}

// Reads the answer off the screen without checking it, and leaves confirmado and the justification
// to the caller. Values of the reason not chosen are sent as 0.
nfe::RespostaCancelamentoNFe TF_eDocNFeCancelamento::Respostas() const
{
    nfe::RespostaCancelamentoNFe r;
    const bool novo = DocumentosComLeitor() > 0 && rdbNovoFaturamento->Checked();
    // Neither a return to stock nor a new invoicing unless asked: the sale
    // was given up.
    r.motivo = novo ? QStringLiteral("N") : QStringLiteral("D");
    if (UmDocumentoComLeitor()) {
        r.idRecepcaoProduto = novo ? 0 : NumeroDe(edtRecepcaoFisica);
        r.sequencialPedidoDestino = novo ? NumeroDe(edtPedidoDestino) : 0;
    }
    // Walks the table itself, so the cursor ends past the last row and a pending edit must have
    // been posted before. Under new invoicing, a row with order 500 yields {0, 500} for its note;
    // giving up with reception 80 yields {80, 0}.
    if (VariosDocumentosComLeitor())
        for (T_DocumentosComLeitor->First(); !T_DocumentosComLeitor->Eof(); T_DocumentosComLeitor->Next())
            r.porNota[NaLinha(u"ID_NOTA_FISCAL")] = {novo ? 0 : NaLinha(u"ID_RECEPCAO_PRODUTO"),
                                                     novo ? NaLinha(u"SEQUENCIAL_PEDIDO_DESTINO") : 0};
    return r;
}

// False means the clerk was warned and the window stays open; a refused reception leaves by Abort
// instead. Notes without itensLeitor need no reason and pass.
bool TF_eDocNFeCancelamento::ConfereMotivo()
{
    if (DocumentosComLeitor() > 0 && !rdbDesistenciaVenda->Checked() && !rdbNovoFaturamento->Checked()) {
        Aviso(QStringLiteral("ATENÇÃO! Informe o Motivo do Cancelamento. Por favor verifique!"));
        return false;
    }
    if (VariosDocumentosComLeitor())
        return ConfereGrade();
    if (!UmDocumentoComLeitor())
        return true;
    if (rdbDesistenciaVenda->Checked()) {
        if (!parametros_.exigeRecepcaoFisica)
            return true;
        if (edtRecepcaoFisica->Text().trimmed().isEmpty()) {
            Aviso(QStringLiteral("ATENÇÃO! Para o motivo \"Desistência da Venda\" é obrigatório informar uma Recepção "
                                 "Física encerrada e a mesma se encontra sem preenchimento! Por favor, verifique!"));
            edtRecepcaoFisica->SetFocus();
            return false;
        }
        // OK takes no focus: a reception typed and not left is checked here.
        edtRecepcaoFisicaExit();
        // Reached only if the check above did not abort.
        return true;
    }
    if (edtPedidoDestino->Text().trimmed().isEmpty()) {
        Aviso(QStringLiteral("ATENÇÃO! Para o motivo \"Novo Faturamento\" é obrigatório informar uma Pedido de Destino "
                             "e o mesmo se encontra sem preenchimento! Por favor, verifique!"));
        edtPedidoDestino->SetFocus();
        return false;
    }
    // The tick may belong to an earlier order, because confirming does not take the focus from the
    // field. With 500 transferred and 700 just typed, the numbers differ and the cancellation is
    // refused.
    if (!ckbRealizaTransferencia->Checked() || pedidoTransferido_ != NumeroDe(edtPedidoDestino)) {
        Aviso(QStringLiteral("ATENÇÃO!\r") + kFaltaTransferir + QStringLiteral("."));
        return false;
    }
    return true;
}

// Nothing is stored until every check has passed, so a refused attempt leaves resposta_ as it was.
void TF_eDocNFeCancelamento::SpeedButton2Click()
{
    const QString texto = MemoJustificativaCancelamento->Text();
    if (const QString recusa = nfe::RecusaJustificativa(texto); !recusa.isEmpty()) {
        ui::MessageDlg(recusa, ui::mtWarning, ui::mbOK);
        MemoJustificativaCancelamento->SetFocus();
        return;
    }
    if (!ConfereMotivo())
        return;
    resposta_ = Respostas();
    // Set after the assignment above, which replaces the whole answer, and before the base
    // handler. Otherwise DesfazTransferencia would take back the transfers being confirmed when
    // the window closes.
    resposta_.confirmado = true;
    resposta_.justificativa = nfe::JustificativaEmUmaLinha(texto);
    TFilter5::SpeedButton2Click();
}

void TF_eDocNFeCancelamento::FormKeyPress(QChar& key)
{
    forms::TeclaEnter(*this, key, {ui::ControlKind::Grid, ui::ControlKind::Memo});
}

// A refused undo keeps the window open, so the clerk cannot leave with items still sitting in the
// destination order. After confirmation the undo returns at once and closing goes ahead.
void TF_eDocNFeCancelamento::FormCloseQuery(bool& canClose)
{
    canClose = DesfazTransferencia();
}

void TF_eDocNFeCancelamento::SpeedButton1Click()
{
    // Left: the motive and its orders go back, nothing to cancel or reprint.
    PostaGrade();
    // confirmado is not set here, so the transfers made so far are still taken back on closing.
    resposta_ = Respostas();
    TFilter5::SpeedButton1Click();
}

} // namespace ne::edoc::janelas
