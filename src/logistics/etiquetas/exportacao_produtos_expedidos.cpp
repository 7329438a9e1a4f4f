/*
 * Moves expedition boxes between two orders, shown side by side as origin and destination. Leaving
 * an order field finds the order and the base that holds it; leaving an item field finds the item
 * and opens that side's box list. The four arrow buttons collect boxes, hand them to
 * TransferirCaixas and reopen both lists. The invoice-cancellation entry points drive the same
 * steps from code: they set flags and fill the fields, and FormShow then runs the exit checks that
 * the user would otherwise trigger. On closing during a cancellation, the form records whether the
 * origin order was emptied.
 */
#include "logistics/etiquetas/exportacao_produtos_expedidos.h"

#include "forms/form_building.h"
#include "forms/pesquisa_global.h"
#include "platform/data/datasource.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

#include <QItemSelectionModel>

#include <algorithm>

namespace ne::logistics::etiquetas {

// Mostrando compares this pointer with the form itself, so Foca moves the focus only in the
// instance it points to.
TF_ExportacaoProdutosExpedidos* F_ExportacaoProdutosExpedidos = nullptr;

namespace {

using ui::Align;

const char* const kPesquisaAssessores = "Pesquisa assessores";

void Erro(const QString& texto)
{
    ui::MessageDlg(texto, ui::mtError, ui::mbOK);
}

// Any answer other than Yes counts as a refusal.
bool Confirma(const QString& texto)
{
    return ui::MessageDlgCaption(QStringLiteral(".:: Confirmação ::."), texto, ui::mtConfirmation, ui::mbYesNo) ==
           ui::mrYes;
}

ui::DBGrid* GradeCaixas(QWidget* pai, const char* nome, data::Query* q)
{
    auto* grade = new ui::DBGrid(pai, QString::fromLatin1(nome), forms::FonteDe(pai, q));
    grade->SetAlign(Align::Client);
    grade->SetReadOnly(true);
    // Linhas asks for selectedRows(), which gives only rows selected over their full width, so
    // selecting by row is needed for the single-arrow buttons to find anything.
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grade->AddColumn(QStringLiteral("NUMERO_CAIXA"), QStringLiteral("Número Caixa"), 90);
    grade->AddColumn(QStringLiteral("PRODUTO"), QStringLiteral("Produto"), 260);
    grade->AddColumn(QStringLiteral("DATA_PRODUCAO"), QStringLiteral("Data Produção"), 80);
    grade->AddColumn(QStringLiteral("PESO"), QStringLiteral("Peso"), 70).SetDisplayFormat(QStringLiteral("##,###,##0.0"));
    grade->AddColumn(QStringLiteral("QUANTIDADE"), QStringLiteral("Qtde"), 50);
    grade->AddColumn(QStringLiteral("CODIGO_SIF"), QStringLiteral("SIF"), 50);
    grade->AddColumn(QStringLiteral("ID_ITEM_PEDIDO_LOTE"), QStringLiteral("Seq Item Lote"), 80);
    return grade;
}

// The form's order and item fields of one side, with their search buttons
// and labels, that MontaLado builds.
struct Lado {
    // References to the form's own pointer members: MontaLado assigns through them, so the form's
    // fields are set without copying back, even though Lado is passed as const. The braces in the
    // constructor must keep this order; swapping two members of the same type, such as cliente and
    // produto, would still compile.
    ui::GroupBox*& grupo;
    ui::Panel*& painel;
    ui::TNumEdit*& pedido;
    ui::TNumEdit*& item;
    ui::Button*& psqPedido;
    ui::Button*& psqItem;
    ui::Label*& cliente;
    ui::Label*& produto;
};

void MontaLado(QWidget* pai, const Lado& l, const char* grupo, const char* titulo, const char* painel,
               const char* pedido, const char* item, const char* psqPedido, const char* psqItem, const char* cliente,
               const char* produto)
{
    l.grupo = new ui::GroupBox(pai, QString::fromLatin1(grupo), QString::fromLatin1(titulo));
    l.painel = new ui::Panel(l.grupo, QString::fromLatin1(painel));
    l.painel->SetAlign(Align::Top);
    l.painel->SetHeight(64);
    new ui::Label(l.painel, QStringLiteral("LabelPedido%1").arg(QLatin1String(grupo)), QStringLiteral("Pedido"));
    l.pedido = new ui::TNumEdit(l.painel, QString::fromLatin1(pedido));
    l.pedido->SetDecimals(0);
    l.pedido->SetShowSeparator(false);  // order keys read as the users type them
    l.pedido->SetBounds(60, 6, 90, 22);
    l.psqPedido = new ui::Button(l.painel, QString::fromLatin1(psqPedido), QStringLiteral("..."),
                                 QString::fromLatin1(kPesquisaAssessores));
    l.psqPedido->SetBounds(152, 6, 24, 22);
    l.cliente = new ui::Label(l.painel, QString::fromLatin1(cliente), QStringLiteral("-"));
    l.cliente->SetBounds(182, 8, 300, 18);
    auto* rotulo = new ui::Label(l.painel, QStringLiteral("LabelItem%1").arg(QLatin1String(grupo)), QStringLiteral("Item"));
    rotulo->SetBounds(4, 36, 50, 18);
    l.item = new ui::TNumEdit(l.painel, QString::fromLatin1(item));
    l.item->SetDecimals(0);
    l.item->SetShowSeparator(false);
    l.item->SetBounds(60, 34, 90, 22);
    l.psqItem = new ui::Button(l.painel, QString::fromLatin1(psqItem), QStringLiteral("..."),
                               QString::fromLatin1(kPesquisaAssessores));
    l.psqItem->SetBounds(152, 34, 24, 22);
    l.produto = new ui::Label(l.painel, QString::fromLatin1(produto));
    l.produto->SetBounds(182, 36, 300, 18);
}

} // namespace

TF_ExportacaoProdutosExpedidos::TF_ExportacaoProdutosExpedidos(QWidget* owner)
    : TF_Single_Form(owner, QStringLiteral("F_ExportacaoProdutosExpedidos"))
{
    SetCaption(QStringLiteral("Exportação de Produtos Expedidos"));
    SetClientSize(1180, 560);
    SetWindowState(ui::FormWindowState::Maximized);
    B_Sair->SetHint(QStringLiteral("Fechar a tela"));

    // The local text is only a starting point and neither query is opened here. AbreCaixas
    // replaces the statement once it is known which base holds the item.
    Q_Origem = forms::NovaConsulta(this, QStringLiteral("Q_Origem"), SqlCaixas(Base::Local));
    Q_Destino = forms::NovaConsulta(this, QStringLiteral("Q_Destino"), SqlCaixas(Base::Local));

    MontaLado(this,
              {GroupOrigem, Panel4, nedtPedOrigem, Edt_ItemOrigem, btnPsqPedOrigem, b_item_origem, lblPedidoOrigem,
               lb_ItemOrigem},
              "GroupOrigem", " Origem ", "Panel4", "nedtPedOrigem", "Edt_ItemOrigem", "btnPsqPedOrigem",
              "b_item_origem", "lblPedidoOrigem", "lb_ItemOrigem");
    GroupOrigem->SetAlign(Align::Left);
    // Only the starting width; resizeEvent works it out again whenever the form changes size.
    GroupOrigem->SetWidth(560);
    cxGridOrigem = GradeCaixas(GroupOrigem, "cxGridOrigem", Q_Origem);

    Panel5 = new ui::Panel(this, QStringLiteral("Panel5"));
    Panel5->SetAlign(Align::Left);
    Panel5->SetWidth(60);
    const auto botao = [this](const char* nome, const char* texto, const char* dica, int topo) {
        auto* b = new ui::Button(Panel5, QString::fromLatin1(nome), QString::fromLatin1(texto), QString::fromUtf8(dica));
        b->SetBounds(8, topo, 44, 30);
        return b;
    };
    btnOrigemDestino = botao("btnOrigemDestino", ">", "Insere o registro selecionado", 120);
    btnOrigemDestinoTodos = botao("btnOrigemDestinoTodos", ">>", "Insere todos registros", 160);
    btnDestinoOrigem = botao("btnDestinoOrigem", "<", "Retorna o registro selecionado", 220);
    btnDestinoOrigemTodos = botao("btnDestinoOrigemTodos", "<<", "Retorna todos registros", 260);

    MontaLado(this,
              {GroupDestino, Panel3, nedtPedDestino, Edt_ItemDestino, btnPsqPedDestino, b_item_destino,
               lblPedidoDestino, Lb_ItemDestino},
              "GroupDestino", " Destino ", "Panel3", "nedtPedDestino", "Edt_ItemDestino", "btnPsqPedDestino",
              "b_item_destino", "lblPedidoDestino", "Lb_ItemDestino");
    // Takes the space that the left group and the button panel leave, so only the left group's
    // width has to be managed.
    GroupDestino->SetAlign(Align::Client);
    cxGridDestino = GradeCaixas(GroupDestino, "cxGridDestino", Q_Destino);

    // A refused exit keeps the focus in its field.
    const auto saida = [](ui::TNumEdit* campo, auto handler) {
        campo->OnExit = [campo, handler] {
            if (!handler())
                campo->SetFocus();
        };
    };
    // The checks are plain methods that return whether the field may be left; only this wiring
    // puts the focus back. FormShow and the cancellation code can therefore run the same checks
    // without moving the focus on a refusal.
    saida(nedtPedOrigem, [this] { return nedtPedOrigemExit(); });
    saida(nedtPedDestino, [this] { return nedtPedDestinoExit(); });
    saida(Edt_ItemOrigem, [this] { return Edt_ItemOrigemExit(); });
    saida(Edt_ItemDestino, [this] { return Edt_ItemDestinoExit(); });
    // F3 presses the search button instead of calling its handler, so key and mouse take the same
    // path.
    const auto f3 = [](ui::TNumEdit* campo, ui::Button* pesquisa) {
        campo->OnKeyDown = [pesquisa](int& key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_F3)
                pesquisa->Click();
        };
    };
    f3(nedtPedOrigem, btnPsqPedOrigem);
    f3(nedtPedDestino, btnPsqPedDestino);
    f3(Edt_ItemOrigem, b_item_origem);
    f3(Edt_ItemDestino, b_item_destino);
    btnPsqPedOrigem->OnClick = [this] { btnPsqPedOrigemClick(); };
    btnPsqPedDestino->OnClick = [this] { btnPsqPedDestinoClick(); };
    b_item_origem->OnClick = [this] { b_item_origemClick(); };
    b_item_destino->OnClick = [this] { b_item_destinoClick(); };
    btnOrigemDestino->OnClick = [this] { btnOrigemDestinoClick(); };
    btnOrigemDestinoTodos->OnClick = [this] { btnOrigemDestinoTodosClick(); };
    btnDestinoOrigem->OnClick = [this] { btnDestinoOrigemClick(); };
    btnDestinoOrigemTodos->OnClick = [this] { btnDestinoOrigemTodosClick(); };
    for (data::Query* q : {Q_Origem, Q_Destino}) {
        // The arrows depend on both lists at once, so opening or scrolling either one works out
        // all four again.
        q->AfterOpen = [this](data::DataSet&) { HabilitarBotoesTransferencia(); };
        q->AfterScroll = [this](data::DataSet&) { HabilitarBotoesTransferencia(); };
    }
}

void TF_ExportacaoProdutosExpedidos::resizeEvent(QResizeEvent* event)
{
    TF_Single_Form::resizeEvent(event);
    // The two sides share what the button panel leaves, with at least 200 for the origin: at a
    // width of 1180 and a panel of 60, each gets 560.
    GroupOrigem->SetWidth(std::max(200, (width() - Panel5->Width()) / 2));
}

bool TF_ExportacaoProdutosExpedidos::Mostrando() const
{
    return F_ExportacaoProdutosExpedidos == this && isVisible();
}

// Some checks also run while the form is not on screen, as when
// DesfazerTransferenciaPedidoOrigemDestino calls FormShow directly; the focus request is then
// dropped.
void TF_ExportacaoProdutosExpedidos::Foca(ui::Control* controle)
{
    if (Mostrando())
        controle->SetFocus();
}

bool TF_ExportacaoProdutosExpedidos::nedtPedOrigemExit()
{
    const double pedido = nedtPedOrigem->Value();
    // An empty field is accepted. The remembered order is forgotten as well, so typing the same
    // number again runs the lookup again.
    if (pedido == 0) {
        lblPedidoOrigem->SetCaption(QStringLiteral("-"));
        pedidoOrigemAntigo = 0;
        return true;
    }
    // An order already accepted is not looked up again, so passing through the field without
    // changing it keeps the list open.
    if (pedido == pedidoOrigemAntigo)
        return true;
    // The list and the base of the former order are dropped before the lookup, so boxes of one
    // order are not shown beside the number of another.
    Q_Origem->Close();
    link_PedidoOrigem = Base::Nenhuma;
    // The cancellation flag goes into the lookup, just as btnPsqPedOrigemClick drops its status
    // filter during a cancellation.
    const PedidoEncontrado achado = LocalizarPedidoOrigem(Q_Origem->GetDatabase(), pedido, executandoCancelamentoNFe);
    if (achado.base == Base::Nenhuma) {
        lblPedidoOrigem->SetCaption(QString());
        Erro(QStringLiteral("Pedido Inexistente ou já Faturado!"));
        return false;
    }
    lblPedidoOrigem->SetCaption(achado.cliente);
    link_PedidoOrigem = achado.base;
    pedidoOrigemAntigo = pedido;
    return true;
}

bool TF_ExportacaoProdutosExpedidos::nedtPedDestinoExit()
{
    const double pedido = nedtPedDestino->Value();
    if (pedido == 0) {
        lblPedidoDestino->SetCaption(QStringLiteral("-"));
    } else if (pedido != pedidoDestinoAntigo) {
        Q_Destino->Close();
        link_PedidoDestino = Base::Nenhuma;
        const PedidoEncontrado achado = LocalizarPedidoDestino(Q_Destino->GetDatabase(), pedido);
        if (achado.base == Base::Nenhuma) {
            lblPedidoDestino->SetCaption(QString());
            Erro(QStringLiteral("Pedido Inexistente, Cancelado ou já Faturado!"));
            return false;
        }
        lblPedidoDestino->SetCaption(achado.cliente);
        link_PedidoDestino = achado.base;
    }
    // Checked on each exit, even when the destination number has not changed, because the origin
    // may have been changed since it was accepted.
    if (PedidosIguais(nedtPedOrigem->Value(), pedido)) {
        Erro(QStringLiteral("Pedido de Origem e Destino iguais, verifique!"));
        return false;
    }
    // Reached only by an accepted number or by 0, so clearing the field also forgets the former
    // order.
    pedidoDestinoAntigo = pedido;
    return true;
}

// Closes the query before changing its text, and binds after SetText because the parameters belong
// to the new statement. The product goes in as plain digits: without 'f' and 0, QString::number
// would write 1234567 as "1.23457e+06". Callers pass product 0 when they mean the order as a
// whole.
void TF_ExportacaoProdutosExpedidos::AbreCaixas(data::Query* q, double pedido, Base base, double produto)
{
    q->Close();
    q->SQL().SetText(SqlCaixas(base));
    q->ParamByName(u"SEQUENCIAL_PEDIDO").SetAsFloat(pedido);
    q->ParamByName(u"CODIGO_PRODUTO").SetAsString(QString::number(produto, 'f', 0));
    q->Open();
}

bool TF_ExportacaoProdutosExpedidos::Edt_ItemOrigemExit()
{
    const double pedido = nedtPedOrigem->Value();
    // Without an order there is nothing to check the item against, so the field may be left.
    if (pedido == 0)
        return true;
    const double produto = Edt_ItemOrigem->Value();
    data::Database& db = Q_Origem->GetDatabase();
    const std::optional<ItemEncontrado> item = LocalizarItem(db, pedido, QString::number(produto, 'f', 0), false);
    if (!item) {
        lb_ItemOrigem->SetCaption(QString());
        Erro(QStringLiteral("Item Pedido inexistente!"));
        return false;
    }
    // Product 0 stands for the whole order. An order with composed or similar products is refused
    // here and has to be moved item by item; when both apply, the message names the composed ones.
    if (produto == 0) {
        const Composicao c = VerificarComposicao(db, pedido, item->base);
        if (c.composto || c.similar) {
            lb_ItemOrigem->SetCaption(QString());
            Erro(c.composto ? QStringLiteral("O Pedido Origem possui itens com produto composto! É necessário "
                                             "transferir item a item!")
                            : QStringLiteral("O Pedido Origem possui itens com produto similar! É necessário "
                                             "transferir item a item!"));
            return false;
        }
    }
    lb_ItemOrigem->SetCaption(item->descricao);
    // Kept for TransferirEtiquetas, where it is the receiving item when boxes go back from
    // destination to origin.
    nSeqItemPedidoOrigem = item->sequencialItemPedido;
    // Opens the list in the base where the item was found, not in the one remembered for the
    // order.
    AbreCaixas(Q_Origem, pedido, item->base, produto);
    Foca(nedtPedDestino);
    return true;
}

bool TF_ExportacaoProdutosExpedidos::Edt_ItemDestinoExit()
{
    const double pedido = nedtPedDestino->Value();
    if (pedido == 0)
        return true;
    const double produto = Edt_ItemDestino->Value();
    const std::optional<ItemEncontrado> item =
        LocalizarItem(Q_Destino->GetDatabase(), pedido, QString::number(produto, 'f', 0), true);
    if (!item) {
        Lb_ItemDestino->SetCaption(QString());
        Erro(QStringLiteral("Item Pedido inexistente!"));
        return false;
    }
    Lb_ItemDestino->SetCaption(item->descricao);
    // The receiving item for boxes that come from the origin. Unlike the origin check, this one
    // accepts product 0 without looking at the order's composition.
    nSeqItemPedidoDestino = item->sequencialItemPedido;
    AbreCaixas(Q_Destino, pedido, item->base, produto);
    return true;
}

namespace {

// The lookup of orders (and of an order's products) in the shared dialog.
void Pesquisa(ui::TNumEdit* campo, const QString& sql, const data::Params& params, const std::function<bool()>& saida)
{
    // Without the shared dialog the search buttons do nothing.
    if (!forms::F_PesquisaGlobal2)
        return;
    const QVariant escolhido = forms::F_PesquisaGlobal2->Open(sql, 1, 1, 4, forms::pgWordSearch, params);
    // A dialog closed without a choice gives null, and the field keeps its value.
    if (escolhido.isNull())
        return;
    campo->SetValue(escolhido.toDouble());
    // The field's own check runs at once, so its label and the state behind it match the chosen
    // value before the user goes on; a refusal sends the focus back to the field.
    if (!saida())
        campo->SetFocus();
}

} // namespace

void TF_ExportacaoProdutosExpedidos::btnPsqPedOrigemClick()
{
    Foca(nedtPedOrigem);
    QString sql = QStringLiteral("SELECT P.SEQUENCIAL_PEDIDO \"Pedido\", P.NUMERO_PEDIDO \"Nr. Pedido\", "
                                 "P.DATA_EMISSAO \"Data Emissão\", C.RAZAO_SOCIAL \"Cliente\" FROM VORNA_VEN.PEDIDO P "
                                 "JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE");
    // Invoiced orders are offered only during a cancellation. The NVL keeps orders without a
    // status in the list: in SQL, NULL <> 'F' is not true, so they would otherwise drop out.
    if (!executandoCancelamentoNFe)
        sql += QStringLiteral(" WHERE NVL(P.SITUACAO, ' ') <> 'F'");
    Pesquisa(nedtPedOrigem, sql, {}, [this] { return nedtPedOrigemExit(); });
}

void TF_ExportacaoProdutosExpedidos::btnPsqPedDestinoClick()
{
    Foca(nedtPedDestino);
    // The destination search leaves out invoiced orders in both modes, unlike the origin search.
    Pesquisa(nedtPedDestino,
             QStringLiteral("SELECT P.SEQUENCIAL_PEDIDO \"Pedido\", P.DATA_EMISSAO \"Data Emissão\", "
                            "C.RAZAO_SOCIAL \"Cliente\" FROM VORNA_VEN.PEDIDO P "
                            "JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE "
                            "WHERE NVL(P.SITUACAO, ' ') <> 'F'"),
             {}, [this] { return nedtPedDestinoExit(); });
}

namespace {

// The order's products; the order number goes in bound.
data::Params PedidoDaPesquisa(double pedido)
{
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("PEDIDO")).SetAsFloat(pedido);
    return p;
}

// Shared by both item searches; PedidoDaPesquisa binds :PEDIDO, so the two names must stay the
// same. The text holds accented letters, which is why the callers read it as UTF-8.
const char* const kProdutosDoPedido =
    "SELECT PR.CODIGO_PRODUTO \"Produto\", PR.DESCRICAO \"Descrição\" FROM VORNA_VEN.ITEM_PEDIDO I "
    "JOIN VORNA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO";

} // namespace

void TF_ExportacaoProdutosExpedidos::b_item_origemClick()
{
    Foca(Edt_ItemOrigem);
    Pesquisa(Edt_ItemOrigem, QString::fromUtf8(kProdutosDoPedido), PedidoDaPesquisa(nedtPedOrigem->Value()),
             [this] { return Edt_ItemOrigemExit(); });
}

void TF_ExportacaoProdutosExpedidos::b_item_destinoClick()
{
    Foca(Edt_ItemDestino);
    Pesquisa(Edt_ItemDestino, QString::fromUtf8(kProdutosDoPedido), PedidoDaPesquisa(nedtPedDestino->Value()),
             [this] { return Edt_ItemDestinoExit(); });
}

// Each direction needs boxes on the giving side and an open list on the receiving side, which may
// be empty. With 12 boxes in the origin and an open, empty destination, ">" and ">>" are enabled
// while "<" and "<<" are not. Requiring the open list means the receiving item has been looked up
// before anything is moved.
void TF_ExportacaoProdutosExpedidos::HabilitarBotoesTransferencia()
{
    const bool origemCheia = Q_Origem->Active() && !Q_Origem->IsEmpty();
    const bool destinoCheio = Q_Destino->Active() && !Q_Destino->IsEmpty();
    btnOrigemDestino->SetEnabled(origemCheia && Q_Destino->Active());
    btnOrigemDestinoTodos->SetEnabled(origemCheia && Q_Destino->Active());
    btnDestinoOrigem->SetEnabled(destinoCheio && Q_Origem->Active());
    btnDestinoOrigemTodos->SetEnabled(destinoCheio && Q_Origem->Active());
}

// ">" and "<" always ask; ">>" and "<<" ask only outside a cancellation,
// whose automatic transfer runs without a question.
void TF_ExportacaoProdutosExpedidos::PerguntaETransfere(int todos, bool daOrigem)
{
    // Records which button ran: 0 for the selected boxes, 1 for all from the origin, 2 for all
    // from the destination. The transfer itself only needs to know whether it is zero.
    nTodos = todos;
    const bool todas = todos != 0;
    const bool pergunta = !todas || !executandoCancelamentoNFe;
    if (pergunta && !Confirma(todas ? QStringLiteral("Deseja transferir todas caixas e atualizar as quantidades dos "
                                                     "itens de pedido origem/destino ?")
                                    : QStringLiteral("Deseja transferir as caixas selecionadas e atualizar as "
                                                     "quantidades dos itens de pedido origem/destino ?")))
        return;
    TransferirEtiquetas(daOrigem, todas);
}

void TF_ExportacaoProdutosExpedidos::btnOrigemDestinoClick() { PerguntaETransfere(0, true); }
void TF_ExportacaoProdutosExpedidos::btnOrigemDestinoTodosClick() { PerguntaETransfere(1, true); }
void TF_ExportacaoProdutosExpedidos::btnDestinoOrigemClick() { PerguntaETransfere(0, false); }
void TF_ExportacaoProdutosExpedidos::btnDestinoOrigemTodosClick() { PerguntaETransfere(2, false); }

std::vector<Caixa> TF_ExportacaoProdutosExpedidos::Linhas(data::Query* q, ui::DBGrid* grade, bool todas) const
{
    // Takes the way of reading a field as an argument, so that boxes from the dataset and from the
    // grid's selection are built by the same code. The values follow Caixa's member order.
    const auto caixa = [](const auto& valor) {
        return Caixa{valor(u"ID_ITEM_PEDIDO_LOTE").toDouble(), valor(u"SEQUENCIAL_ITEM_PEDIDO").toDouble(),
                     valor(u"NUMERO_CAIXA").toDouble(), valor(u"PRODUTO_EXPEDIDO").toDouble(),
                     valor(u"PRODUTO").toString()};
    };
    std::vector<Caixa> caixas;
    if (todas) {
        // The grid is detached during the walk, so it does not follow the cursor row by row. The
        // cursor is left at the end.
        q->DisableControls();
        for (q->First(); !q->Eof(); q->Next())
            caixas.push_back(caixa([q](const char16_t* campo) { return q->FieldByName(campo).Value(); }));
        q->EnableControls();
        return caixas;
    }
    if (!grade->selectionModel())
        return caixas;
    // With no row selected the result is an empty vector, which TransferirEtiquetas passes on as
    // it is.
    for (const QModelIndex& linha : grade->selectionModel()->selectedRows())
        caixas.push_back(caixa([grade, &linha](const char16_t* campo) {
            // Fields are asked for by name and need not be grid columns: SEQUENCIAL_ITEM_PEDIDO,
            // for one, is read here but not shown.
            return grade->CellValue(linha.row(), QString::fromUtf16(campo));
        }));
    return caixas;
}

void TF_ExportacaoProdutosExpedidos::TransferirEtiquetas(bool daOrigem, bool todos)
{
    data::Query* fonte = daOrigem ? Q_Origem : Q_Destino;
    data::Query* alvo = daOrigem ? Q_Destino : Q_Origem;
    ui::DBGrid* grade = daOrigem ? cxGridOrigem : cxGridDestino;
    if (!fonte->Active() || fonte->IsEmpty()) {
        // An undo runs without the user having asked for these boxes, so finding nothing to move
        // back is not reported.
        if (!vDesfazerTransferenciaPedido)
            Erro(QStringLiteral("Nenhum Registro encontrado para transferir !"));
        return;
    }
    Transferencia t;
    // In the Transferencia, origin and destination mean the giving and the receiving order, so
    // they are swapped for "<" and "<<". With 100 on the left and 200 on the right, "<" gives
    // pedidoOrigem 200, pedidoDestino 100 and the left item as itemDestino. The campoItem values
    // keep the sides of the screen in both directions.
    t.pedidoOrigem = daOrigem ? nedtPedOrigem->Value() : nedtPedDestino->Value();
    t.pedidoDestino = daOrigem ? nedtPedDestino->Value() : nedtPedOrigem->Value();
    t.campoItemOrigem = Edt_ItemOrigem->Value();
    t.campoItemDestino = Edt_ItemDestino->Value();
    t.itemDestino = daOrigem ? nSeqItemPedidoDestino : nSeqItemPedidoOrigem;
    t.baseOrigem = daOrigem ? link_PedidoOrigem : link_PedidoDestino;
    t.baseDestino = daOrigem ? link_PedidoDestino : link_PedidoOrigem;
    t.cancelamento = executandoCancelamentoNFe;
    t.desfazendo = vDesfazerTransferenciaPedido;
    t.caixas = Linhas(fonte, grade, todos);
    ResultadoTransferencia r;
    try {
        r = TransferirCaixas(fonte->GetDatabase(), t);
    } catch (const ERecusaTransferencia& e) {
        // A refusal ends here with its message and leaves both lists open as they were; other
        // failures reopen the lists and go on to the caller.
        Erro(e.Mensagem());
        return;
    } catch (...) {
        // Both lists show the rows as the rollback left them.
        fonte->Close();
        fonte->Open();
        alvo->Close();
        alvo->Open();
        throw;
    }
    // Boxes that could not be moved are only reported; the lists are still reopened to show what
    // did move.
    if (!r.naoTransferidos.isEmpty())
        ui::MessageDlg(r.naoTransferidos, ui::mtInformation, ui::mbOK);
    // Reopening runs the statement again with the product and order bound by AbreCaixas. It also
    // fires AfterOpen, which sets the arrow buttons for the new contents.
    fonte->Close();
    fonte->Open();
    alvo->Close();
    alvo->Open();
}

void TF_ExportacaoProdutosExpedidos::FormShow()
{
    TF_Single_Form::FormShow();
    // Disabled until the lists open, when HabilitarBotoesTransferencia decides.
    for (ui::Button* b : {btnOrigemDestino, btnOrigemDestinoTodos, btnDestinoOrigem, btnDestinoOrigemTodos})
        b->SetEnabled(false);
    // A number set from code has not gone through an exit event, so the check is run by hand to
    // fill the label and the base. The field is then locked, because the order was chosen by the
    // caller.
    if (nedtPedOrigem->Value() != 0) {
        nedtPedOrigemExit();
        nedtPedOrigem->SetEnabled(false);
    }
    if (nedtPedDestino->Value() != 0) {
        nedtPedDestinoExit();
        nedtPedDestino->SetEnabled(false);
    }
    // Ordinary use ends here, and so does an undo, which goes on with its own steps after this
    // call.
    if (!executandoCancelamentoNFe || vDesfazerTransferenciaPedido)
        return;
    // Whole-order cancellation: both item fields hold 0, so the two checks open the full lists,
    // and the ">>" click then moves everything without a question. The lists must be open before
    // the click, since the transfer reads the bases and the item that the checks store.
    if (!vSimilarComposicao) {
        Edt_ItemOrigem->SetEnabled(true);
        Edt_ItemOrigemExit();
        btnOrigemDestinoTodos->SetEnabled(true);
        Edt_ItemDestino->SetEnabled(true);
        Edt_ItemDestinoExit();
        if (Q_Origem->Active() && !Q_Origem->IsEmpty())
            btnOrigemDestinoTodos->Click();
    }
    // After the automatic transfer the fields and most buttons are locked; when the order has to
    // be moved item by item they are opened for the user. The order searches stay off in both
    // cases.
    EnableAll(vSimilarComposicao);
    btnPsqPedOrigem->SetEnabled(false);
    btnPsqPedDestino->SetEnabled(false);
}

void TF_ExportacaoProdutosExpedidos::EnableAll(bool enabled)
{
    // The single ">" button is not named here but sits on Panel5, which is.
    for (ui::Control* c : std::initializer_list<ui::Control*>{
             nedtPedOrigem, nedtPedDestino, Edt_ItemOrigem, Edt_ItemDestino, Panel4, Panel3, Panel5,
             btnDestinoOrigemTodos, btnDestinoOrigem, btnOrigemDestinoTodos, b_item_origem, b_item_destino})
        c->SetEnabled(enabled);
}

void TF_ExportacaoProdutosExpedidos::FormClose(ui::CloseAction& action)
{
    TF_Single_Form::FormClose(action);
    if (!executandoCancelamentoNFe || nedtPedOrigem->Value() == 0)
        return;
    // Cleared first, so an error in the queries below leaves the transfer marked as not finished.
    vFinalizadaTransferencia = false;
    data::Database& db = Q_Origem->GetDatabase();
    const double pedido = nedtPedOrigem->Value();
    if (vSimilarComposicao) {
        // Item by item: done when the order has products and none of them
        // keeps a box.
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("PEDIDO")).SetAsFloat(pedido);
        const auto itens = db.SelectRow(
            QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_PEDIDO = :PEDIDO"), p);
        const Base base = link_PedidoOrigem == Base::Nenhuma ? Base::Local : link_PedidoOrigem;
        vFinalizadaTransferencia =
            !itens.empty() && itens.front().toDouble() > 0 && CaixasDoPedido(db, pedido, base).empty();
        return;
    }
    // The list may be showing one item, so it is opened again with product 0, for the whole order;
    // no box left means the transfer is finished. If the order was never located, the local base
    // is used.
    AbreCaixas(Q_Origem, pedido, link_PedidoOrigem == Base::Nenhuma ? Base::Local : link_PedidoOrigem, 0);
    vFinalizadaTransferencia = Q_Origem->IsEmpty();
}

// Prepares a cancellation and shows the form modally, so it returns after the user has closed it.
// With either order 0 it does nothing and the form is not shown. The flags and fields must be set
// before ShowModal, because FormShow decides from them whether to transfer at once.
void TF_ExportacaoProdutosExpedidos::SetarPedidoOrigemDestino(double AOrigem, double ADestino)
{
    if (AOrigem == 0 || ADestino == 0)
        return;
    executandoCancelamentoNFe = true;
    vSimilarComposicao = false;
    nedtPedOrigem->SetValue(AOrigem);
    nedtPedDestino->SetValue(ADestino);
    Edt_ItemOrigem->SetValue(0);
    Edt_ItemDestino->SetValue(0);
    // Decides between the automatic transfer and the item-by-item one; either a composed or a
    // similar product is enough for the latter.
    const Composicao c = VerificarComposicao(Q_Origem->GetDatabase(), AOrigem, Base::Local);
    vSimilarComposicao = c.composto || c.similar;
    if (!vDesfazerTransferenciaPedido)
        ShowModal();
}

// Returns whether the caller may go on. Missing orders count as nothing to undo and give true.
bool TF_ExportacaoProdutosExpedidos::DesfazerTransferenciaPedidoOrigemDestino(double AOrigem, double ADestino)
{
    if (AOrigem == 0 || ADestino == 0)
        return true;
    // Must come before SetarPedidoOrigemDestino, which would otherwise open the modal form; with
    // the flag set it only fills the fields and checks the composition.
    vDesfazerTransferenciaPedido = true;
    executandoCancelamentoNFe = true;
    vSimilarComposicao = false;
    SetarPedidoOrigemDestino(AOrigem, ADestino);
    // An earlier FormShow may have locked these fields, so they are opened before being filled
    // again.
    for (ui::TNumEdit* campo : {nedtPedOrigem, nedtPedDestino, Edt_ItemOrigem, Edt_ItemDestino})
        campo->SetEnabled(true);
    nedtPedOrigem->SetValue(AOrigem);
    nedtPedDestino->SetValue(ADestino);
    Edt_ItemOrigem->SetValue(0);
    Edt_ItemDestino->SetValue(0);
    // Called directly, without showing the form: it checks both orders, which sets their bases,
    // and returns before the automatic transfer because of the undo flag.
    FormShow();
    // Orders with composed or similar products are not moved back automatically. The destination's
    // boxes are counted instead, and a single one left stops the cancellation with a message.
    if (vSimilarComposicao) {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("PEDIDO")).SetAsFloat(ADestino);
        const auto restantes = Q_Destino->GetDatabase().SelectRow(
            QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.ITEM_PEDIDO_LOTE L JOIN VORNA_VEN.ITEM_PEDIDO I "
                           "ON I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO"),
            p);
        if (!restantes.empty() && restantes.front().toDouble() > 0) {
            Erro(QStringLiteral("Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra "
                                "serem transferidos para o Pedido de Destino! Por favor, clique novamente em "
                                "\"Transferência Expedição\" de todos os Pedidos de Destino"));
            return false;
        }
        return true;
    }
    // Both item fields are 0, so these checks open the full lists of the two orders, origin first.
    // The "<<" click below needs both to be open.
    Edt_ItemOrigemExit();
    Edt_ItemDestinoExit();
    btnDestinoOrigemTodos->SetEnabled(true);
    // Sends the destination's boxes back to the origin. No question is asked, because the
    // cancellation flag is set.
    btnDestinoOrigemTodos->Click();
    return true;
}

} // namespace ne::logistics::etiquetas
