// The document an imported invoice must be tied to, by its entry category:
// a customer's occurrence bulletin (a return), an open instalment of an
// expense contract, cattle purchase orders, or else the supplier's purchase
// orders. One panel at the top right shows the one in force; the searches
// bind every value they compare with.
#include "xml_import/nota_entrada_de_para_v3.h"

#include "xml_import/consultas_importacao.h"

#include "core/data_module.h"
#include "core/string_utils.h"
#include "core/u_vorna_db.h"
#include "forms/form_building.h"
#include "forms/pesquisa_global.h"
#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/memtable.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

namespace ne::xml_import {

namespace {

// Height is fixed at 24 and the caller gives only position and width. The object name goes through
// fromLatin1, so it must stay within Latin-1; accented text belongs in the caption, which is
// already a QString.
ui::Button* BotaoPainel(QWidget* pai, const char* nome, const QString& texto, int x, int y, int largura)
{
    auto* b = new ui::Button(pai, QString::fromLatin1(nome));
    b->SetCaption(texto);
    b->SetBounds(x, y, largura, 24);
    return b;
}

// Same pattern as BotaoPainel, 20 high. Callers drop the returned pointer for fixed texts and keep
// it for txtContrato and txtValor, whose captions are filled once a contract or instalment is
// known.
ui::Label* RotuloPainel(QWidget* pai, const char* nome, const QString& texto, int x, int y, int largura = 90)
{
    auto* l = new ui::Label(pai, QString::fromLatin1(nome));
    l->SetCaption(texto);
    l->SetBounds(x, y, largura, 20);
    return l;
}

// The open payables of a contract: not settled, not taken by another invoice.
const QString kParcelasAbertas = QStringLiteral(
    "TP.DATA_BAIXA IS NULL AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA N "
    "WHERE N.SEQUENCIAL_TITULO_PAGAR = TP.SEQUENCIAL_TITULO_PAGAR "
    "AND N.SEQUENCIAL_NOTA_ENTRADA <> NVL(TP.SEQUENCIAL_NOTA_ENTRADA, -1))");

// Contracts of one supplier with the sum of their open payables; HAVING drops a contract whose
// open titles add up to zero. It has no ORDER BY, so callers can wrap it as a subquery, and they
// refer to the quoted aliases by exact spelling: renaming "Contrato" or "Valor Pendente" breaks
// btnContratoClick and edtContratoExit. The joined text relies on the payable table being aliased
// TP, and on kParcelasAbertas being defined above, since constants in one file are initialised in
// order of definition.
const QString kContratosPendentes = QStringLiteral(
    "SELECT C.ID_CONTRATO \"Contrato\", C.DESCRICAO \"Descrição\", C.ID_TIPO_CONTRATO \"Tipo\", "
    "T.DESCRICAO \"Descrição Tipo\", SUM(NVL(TP.VALOR, 0)) \"Valor Pendente\" FROM VORNA_FIN.CONTRATO C "
    "JOIN VORNA_FIN.TITULO_PAGAR TP ON TP.ID_CONTRATO = C.ID_CONTRATO "
    "LEFT JOIN VORNA_FIN.TIPO_CONTRATO T ON T.ID_TIPO_CONTRATO = C.ID_TIPO_CONTRATO "
    "WHERE C.CODIGO_FORNECEDOR = :FORNECEDOR AND ") +
    kParcelasAbertas +
    QStringLiteral(" GROUP BY C.ID_CONTRATO, C.DESCRICAO, C.ID_TIPO_CONTRATO, T.DESCRICAO "
                   "HAVING SUM(NVL(TP.VALOR, 0)) > 0");

} // namespace

// Opens the global search over the SQL and its bound parameters and waits for a choice. A null
// result comes back as an empty string, which each caller takes as "nothing chosen" and returns
// without touching its panel's rows or fields.
QString TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::PesquisaSimples(const QString& sql, int resultado, int coluna,
                                                                  const data::Params& p)
{
    forms::TF_PesquisaGlobal5 pesquisa(this);
    const QVariant escolhido = pesquisa.Open(sql, resultado, coluna, 3, forms::pgWordSearch, QString(), p);
    return escolhido.isNull() ? QString() : escolhido.toString();
}

// Builds the four document panels inside the same parent. They all take the client area, so they
// rely on one being visible at a time, which aplicaOpcoesCategoria arranges. The data sources are
// handed to the grids here and must exist by now; LigaOrdensEPaineis dereferences the widgets
// created here and so has to run afterwards.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::MontaPaineis(ui::Panel* topo)
{
    // Each group starts hidden, so no document is asked for until a category has been applied.
    const auto grupo = [topo](const char* nome, const QString& titulo) {
        auto* g = new ui::GroupBox(topo, QString::fromLatin1(nome), titulo);
        g->SetAlign(ui::Align::Client);
        g->SetVisible(false);
        return g;
    };
    // The four grids share one position and size, adjusted afterwards where a panel needs it. They
    // are read-only: rows come and go through the + and - buttons, which work on the memory table
    // behind the grid.
    const auto grade = [](ui::GroupBox* g, const char* nome, data::DataSource* fonte,
                          std::initializer_list<forms::ColunaDaGrade> colunas) {
        auto* d = new ui::DBGrid(g, QString::fromLatin1(nome), fonte);
        d->SetBounds(6, 18, 300, 70);
        d->SetReadOnly(true);
        forms::AdicionaColunas(*d, colunas);
        return d;
    };

    gbOrdemCompra = grupo("gbOrdemCompra", QStringLiteral("Ordem Compra"));
    view_OC = grade(gbOrdemCompra, "view_OC", DS_OrdemCompra,
                    {{"ANO_ORDEM_COMPRA", "Ano", 40}, {"NUMERO_ORDEM_COMPRA", "Número", 62},
                     {"CODIGO_EMPENHO", "Conta Contábil", 110}, {"PRAZO_PAGAMENTO", "Prazo Pagamento", 130}});
    b_add_ordem = BotaoPainel(gbOrdemCompra, "b_add_ordem", QStringLiteral("+"), 310, 18, 40);
    b_add_ordem->SetHint(QStringLiteral("Adiciona registro "));
    b_exclui_ordem = BotaoPainel(gbOrdemCompra, "b_exclui_ordem", QStringLiteral("-"), 310, 46, 40);
    b_exclui_ordem->SetHint(QStringLiteral("Exclui registro "));
    // Hidden and disabled here, so the user neither sees nor edits it. limpaDadosCategoria empties
    // it together with RxMemoryOrdemCompra, so its text does not outlive the rows.
    Memo_OrdemCompra = new ui::Memo(gbOrdemCompra, QStringLiteral("Memo_OrdemCompra"));
    Memo_OrdemCompra->SetVisible(false);
    Memo_OrdemCompra->SetEnabled(false);

    gbBoletimOcorrencia = grupo("gbBoletimOcorrencia", QStringLiteral("Boletim Ocorrência"));
    view_BoletimOcorrencia = grade(gbBoletimOcorrencia, "view_BoletimOcorrencia", DS_BO,
                                   {{"ID_BOLETIM_OCORRENCIA_DEV", "B.O.", 50}, {"DATA", "Data", 70},
                                    {"SEQUENCIAL_PEDIDO", "Pedido", 55}, {"DESC_RECEPCAO_FISICA", "Recepção Física", 40},
                                    {"NF", "N.F.", 50}, {"TIPO_DEVOLUCAO", "Tipo Devolução", 60}});
    // The column stays out of sight, but btnAdicionaBOClick still fills the field with 'Sim' or
    // 'Não', so the value can be read from the memory table.
    view_BoletimOcorrencia->Column(QStringLiteral("DESC_RECEPCAO_FISICA"))->SetVisible(false);
    // Narrower than the shared 300 to make room on the right: the grid spans 6 to 236, the buttons
    // 240 to 270 and the financial rule box starts at 274. Widening one means moving the others.
    view_BoletimOcorrencia->SetWidth(230);
    btnAdicionaBO = BotaoPainel(gbBoletimOcorrencia, "btnAdicionaBO", QStringLiteral("+"), 240, 18, 30);
    btnAdicionaBO->SetHint(QStringLiteral("Adiciona registro "));
    btnExcluiBO = BotaoPainel(gbBoletimOcorrencia, "btnExcluiBO", QStringLiteral("-"), 240, 46, 30);
    btnExcluiBO->SetHint(QStringLiteral("Exclui registro "));
    // Child of the bulletin group, so it disappears with it, yet it also has a visibility of its
    // own: aplicaOpcoesCategoria may show the bulletin panel without this box.
    GRB_RegraFinanceira = new ui::GroupBox(gbBoletimOcorrencia, QStringLiteral("GRB_RegraFinanceira"),
                                           QStringLiteral("Regra Financeira"));
    GRB_RegraFinanceira->SetBounds(274, 12, 80, 76);
    cxDB_RegraFinanceira = new ui::RadioGroup(GRB_RegraFinanceira, QStringLiteral("cxDB_RegraFinanceira"), {},
                                              {QStringLiteral("Reembolso"), QStringLiteral("Compensação")});
    cxDB_RegraFinanceira->SetBounds(2, 14, 76, 58);

    gbContratoDespesas = grupo("gbContratoDespesas", QStringLiteral("Contrato Despesas"));
    RotuloPainel(gbContratoDespesas, "lbContrato", QStringLiteral("Contrato"), 6, 18, 60);
    edtContrato = new ui::Edit(gbContratoDespesas, QStringLiteral("edtContrato"));
    edtContrato->SetBounds(66, 16, 70, 22);
    btnContrato = BotaoPainel(gbContratoDespesas, "btnContrato", QStringLiteral("..."), 138, 16, 24);
    // Starts empty; edtContratoExit writes the contract's description here.
    txtContrato = RotuloPainel(gbContratoDespesas, "txtContrato", {}, 166, 18, 185);
    RotuloPainel(gbContratoDespesas, "lbParcela", QStringLiteral("Parcela"), 6, 44, 60);
    edtParcela = new ui::Edit(gbContratoDespesas, QStringLiteral("edtParcela"));
    edtParcela->SetBounds(66, 42, 70, 22);
    // While disabled it cannot be typed in, and the number arrives through btnParcelaClick, which
    // sets the text and runs edtParcelaExit itself.
    edtParcela->SetEnabled(false);
    btnParcela = BotaoPainel(gbContratoDespesas, "btnParcela", QStringLiteral("..."), 138, 42, 24);
    txtValor = RotuloPainel(gbContratoDespesas, "txtValor", {}, 166, 44, 90);
    RotuloPainel(gbContratoDespesas, "lbVencimento", QStringLiteral("Vencimento"), 6, 70, 60);
    edtDataVencimento = new ui::DateEdit(gbContratoDespesas, QStringLiteral("edtDataVencimento"));
    edtDataVencimento->SetBounds(66, 68, 100, 22);

    gbOrdemCompraAnimais = grupo("gbOrdemCompraAnimais", QStringLiteral("Ordem Compra Animais"));
    view_OrdCompAnimais = grade(gbOrdemCompraAnimais, "view_OrdCompAnimais", DS_OcAnimais,
                                {{"ID_ORDEM_COMPRA_GADO", "Número", 55}, {"PECUARISTA", "Pecuarista", 110},
                                 {"PROPRIEDADE", "Propriedade", 80}, {"VALOR_TOTAL", "Valor Total", 60}});
    // Two formats split by the semicolon: positive totals get a leading space, negative ones a
    // minus sign, both with thousands separators and two decimals. The field keeps the plain
    // number; only its display changes.
    view_OrdCompAnimais->Column(QStringLiteral("VALOR_TOTAL"))->SetDisplayFormat(QStringLiteral(" ,0.00;-,0.00"));
    btnAdicionaOcAnimais = BotaoPainel(gbOrdemCompraAnimais, "btnAdicionaOcAnimais", QStringLiteral("+"), 310, 18, 40);
    btnAdicionaOcAnimais->SetHint(QStringLiteral("Adiciona registro "));
    btnExcluiOcAnimais = BotaoPainel(gbOrdemCompraAnimais, "btnExcluiOcAnimais", QStringLiteral("-"), 310, 46, 40);
    btnExcluiOcAnimais->SetHint(QStringLiteral("Exclui registro "));
}

// Connects the panels' events to the form's methods. Every widget used here must already exist, so
// MontaPaineis comes first. The handlers capture this and are valid only as long as the form is.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::LigaOrdensEPaineis()
{
    b_add_ordem->OnClick = [this] { b_add_ordemClick(); };
    b_exclui_ordem->OnClick = [this] { b_exclui_ordemClick(); };
    // The refresh hangs on the table rather than on the + and - buttons, so a row posted or
    // deleted by other code also reaches atualizaListaOrdensCompra.
    RxMemoryOrdemCompra->AfterPost = [this](data::DataSet&) { atualizaListaOrdensCompra(); };
    RxMemoryOrdemCompra->AfterDelete = [this](data::DataSet&) { atualizaListaOrdensCompra(); };
    btnAdicionaBO->OnClick = [this] { btnAdicionaBOClick(); };
    btnExcluiBO->OnClick = [this] { btnExcluiBOClick(); };
    btnAdicionaOcAnimais->OnClick = [this] { btnAdicionaOcAnimaisClick(); };
    btnExcluiOcAnimais->OnClick = [this] { btnExcluiOcAnimaisClick(); };
    btnContrato->OnClick = [this] { btnContratoClick(); };
    edtContrato->OnExit = [this] { edtContratoExit(); };
    // F3 is the keyboard form of the search button. It tests Enabled itself because calling the
    // method directly bypasses the button, and a disabled button would otherwise not stop the
    // search.
    edtContrato->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3 && btnContrato->Enabled())
            btnContratoClick();
    };
    btnParcela->OnClick = [this] { btnParcelaClick(); };
    edtParcela->OnExit = [this] { edtParcelaExit(); };
    edtParcela->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3 && btnParcela->Enabled())
            btnParcelaClick();
    };
    edtDataVencimento->OnExit = [this] { edtDataVencimentoExit(); };
    b_Pesquisa->OnClick = [this] { b_PesquisaClick(); };
    edt_CategoriaEntrada->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3)
            b_PesquisaClick();
    };
}

// Empties what the user tied to the invoice under the previous category: contract, instalment,
// bulletins and cattle orders. Panel visibility is left alone; aplicaOpcoesCategoria sets that.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::limpaDadosCategoria()
{
    NumeroTitulo.clear();
    SeqTituloPagar = 0;
    edtContrato->SetText({});
    txtContrato->SetCaption({});
    edtParcela->SetText({});
    txtValor->SetCaption({});
    edtDataVencimento->Clear();
    // With ordensFicamNaCategoria_ set, the purchase orders survive the change of category. Rows
    // and memo are kept or cleared as a pair, so one does not describe orders the other no longer
    // has.
    if (!ordensFicamNaCategoria_) {
        RxMemoryOrdemCompra->EmptyTable();
        Memo_OrdemCompra->Clear();
    }
    RxMemoryBO->EmptyTable();
    RxMemoryOcAnimais->EmptyTable();
    // With all three flags at zero no special document is in force; edtDataVencimentoExit, for
    // one, then skips its date check.
    solicita_boletim_ocorrencia = 0;
    contrato_despesa = 0;
    ordem_compra_animais = 0;
}

// Reads the options of the category on the current record of q_CategoriaEntrada, which must
// already be open on the right row. It resets everything first, so it can be called again for
// another category. On return one of the four panels is visible and at most one of the three flags
// is 1; the plain purchase order panel is the case where all three are 0.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::aplicaOpcoesCategoria()
{
    solicita_boletim_ocorrencia = 0;
    contrato_despesa = 0;
    ordem_compra_animais = 0;
    for (ui::GroupBox* g : {gbOrdemCompraAnimais, gbContratoDespesas, gbBoletimOcorrencia, GRB_RegraFinanceira, gbOrdemCompra})
        g->SetVisible(false);
    const auto flag = [this](const char16_t* campo) { return q_CategoriaEntrada->FieldByName(campo).AsInteger(); };
    // The order of the tests is the priority: a category marked for both a bulletin and an expense
    // contract gets the bulletin, and the contract option is not looked at.
    if (flag(u"SOLICITAR_BOLETIM_OCORRENCIA") == 1) {
        solicita_boletim_ocorrencia = 1;
        gbBoletimOcorrencia->SetVisible(true);
        // Decided by the entry date in edt_Data at the moment of the call; a date changed later
        // takes effect the next time this method runs.
        GRB_RegraFinanceira->SetVisible(usaNovaDevolucaoFinanceira());
    } else if (flag(u"CONTRATO_DESPESA") == 1) {
        contrato_despesa = 1;
        gbContratoDespesas->SetVisible(true);
    } else {
        gbOrdemCompra->SetVisible(true);
    }
    // A cattle purchase wins over every other document.
    if (flag(u"EXIGE_ORDEM_COMPRA_ANIMAIS") == 1) {
        // The tests above may already have shown a panel and set its flag, so both are undone
        // here. With SOLICITAR_BOLETIM_OCORRENCIA = 1 and EXIGE_ORDEM_COMPRA_ANIMAIS = 1, the
        // bulletin flag goes to 1 and back to 0, and only ordem_compra_animais ends at 1.
        for (ui::GroupBox* g : {gbBoletimOcorrencia, gbContratoDespesas, gbOrdemCompra, GRB_RegraFinanceira})
            g->SetVisible(false);
        gbOrdemCompraAnimais->SetVisible(true);
        solicita_boletim_ocorrencia = 0;
        contrato_despesa = 0;
        ordem_compra_animais = 1;
    } else {
        gbOrdemCompraAnimais->SetVisible(false);
    }
    pnTopoDireito->SetVisible(true);
}

// True from the configured start day onwards, that day included. Only the dates are compared: with
// a start of 1 March at 14:00, an invoice entered on 1 March already counts. A missing setting or
// an invalid entry date gives false.
bool TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::usaNovaDevolucaoFinanceira()
{
    const QVariant inicio = core::LeConfiguracao(QStringLiteral("INICIO_NOVA_DEV_FINANCEIRA"));
    return !inicio.isNull() && edt_Data->Date().isValid() && edt_Data->Date() >= inicio.toDateTime().date();
}

// An existence test: true if at least one bulletin tied to this entry invoice comes from an order
// whose collection kind has TIPO 'CT'. The joins are inner, so a bulletin without an order, or an
// order without a collection kind, does not count.
bool TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::boletimVendaCartao(double sequencialNotaEntrada)
{
    return !LinhasDe(QStringLiteral("SELECT 1 FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV B "
                                         "JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = B.SEQUENCIAL_PEDIDO "
                                         "JOIN VORNA_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA "
                                         "WHERE B.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND E.TIPO = 'CT'"),
                          {{"NOTA", sequencialNotaEntrada}})
                .empty();
}

// Finds the customer behind IdEntidade, lets the user pick one of its bulletins with no entry
// invoice yet, then reads that bulletin again to fill one row of RxMemoryBO. An entity with
// several customer records uses the lowest code, because of the ORDER BY.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::btnAdicionaBOClick()
{
    const auto cliente = LinhasDe(QStringLiteral("SELECT CODIGO_CLIENTE, CGC FROM VORNA_FIN.CLIENTE "
                                                      "WHERE ID_ENTIDADE = :ENTIDADE ORDER BY CODIGO_CLIENTE"),
                                       {{"ENTIDADE", IdEntidade}});
    // The stored customer is cleared before the warning, so the code and CNPJ of an earlier search
    // do not stay behind for this entity.
    if (cliente.empty()) {
        ClienteBOCodigo = 0;
        ClienteBOCnpj.clear();
        prompts_->Ask({.text = QStringLiteral("Cliente não encontrado! "), .icon = ui::mtWarning});
        return;
    }
    ClienteBOCodigo = cliente[0][0].toDouble();
    // The search compares the first 10 characters, which are the root only when the CNPJ carries
    // its punctuation: 12.345.678/0001-90 gives 12.345.678, so branch 12.345.678/0002-71 matches
    // too. Bare digits would take in two digits of the branch number.
    ClienteBOCnpj = cliente[0][1].toString();
    // The customer's bulletins and those of its branches (the same CNPJ root).
    const QString escolhido = PesquisaSimples(
        QStringLiteral("SELECT * FROM (/*PRG #1754*/ SELECT B.ID_BOLETIM_OCORRENCIA_DEV \"Número\", B.DATA \"Data\", "
                       "B.SEQUENCIAL_PEDIDO \"Pedido\", CASE WHEN NVL(B.GERA_RECEPCAO_FISICA, 0) = 1 THEN 'Sim' "
                       "ELSE 'Não' END \"Efetuar Devolução Física\", C.CODIGO_CLIENTE \"Código\", "
                       "C.RAZAO_SOCIAL \"Cliente\" FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV B "
                       "JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = B.CODIGO_CLIENTE "
                       "WHERE B.CODIGO_EMPRESA = :EMPRESA AND NVL(B.NOTA_ENTRADA, 0) = 0 "
                       "AND NVL(B.OPERACAO, ' ') <> 'R' AND (B.CODIGO_CLIENTE = :CLIENTE "
                       "OR SUBSTR(C.CGC, 1, 10) = SUBSTR(:CNPJ, 1, 10))) X ORDER BY 1"),
        1, 2, ParametrosDe({{"EMPRESA", CodigoEmpresa}, {"CLIENTE", ClienteBOCodigo}, {"CNPJ", ClienteBOCnpj}}));
    if (escolhido.isEmpty())
        return;
    // The inner join to the items makes a bulletin without items return no rows, which leads to
    // the warning below. The outgoing invoice is a left join, so an order not yet invoiced still
    // comes through with an empty NF. Three items and two outgoing invoices give six rows, but
    // only the first is used, the one with the lowest product and invoice sequence.
    const auto boletim = LinhasDe(
        QStringLiteral("SELECT B.ID_BOLETIM_OCORRENCIA_DEV, B.DATA, B.SEQUENCIAL_PEDIDO, "
                       "CASE WHEN NVL(B.GERA_RECEPCAO_FISICA, 0) = 1 THEN 'Sim' ELSE 'Não' END, S.NOTA_SAIDA, "
                       "CASE B.OPERACAO WHEN 'I' THEN 'Integral' WHEN 'P' THEN 'Parcial' END "
                       "FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV B "
                       "JOIN VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM I ON I.ID_BOLETIM_OCORRENCIA_DEV = "
                       "B.ID_BOLETIM_OCORRENCIA_DEV "
                       "LEFT JOIN VORNA_MAT.NOTA_SAIDA S ON S.SEQUENCIAL_PEDIDO = B.SEQUENCIAL_PEDIDO "
                       "WHERE B.ID_BOLETIM_OCORRENCIA_DEV = :BOLETIM AND NVL(B.OPERACAO, ' ') <> 'R' "
                       "ORDER BY I.SEQUENCIAL_PRODUTO, S.SEQUENCIAL_NOTA_SAIDA"),
        {{"BOLETIM", core::TextoParaValor(escolhido, 0)}});
    if (boletim.empty()) {
        prompts_->Ask({.text = QStringLiteral("Não foram encontrados itens para este B.O. selecionado ! Favor verificar "
                                              "este B.O. "),
                       .icon = ui::mtWarning});
        return;
    }
    data::MemTable& t = *RxMemoryBO;
    t.Append();
    // Paired by position with the columns of the SELECT above: campos[4], NF, receives the fifth
    // column, S.NOTA_SAIDA. Adding or moving a column means changing both lists and the loop's
    // limit of 6.
    const char16_t* campos[] = {u"ID_BOLETIM_OCORRENCIA_DEV", u"DATA", u"SEQUENCIAL_PEDIDO", u"DESC_RECEPCAO_FISICA",
                                u"NF", u"TIPO_DEVOLUCAO"};
    for (int i = 0; i < 6; ++i)
        t.FieldByName(campos[i]).SetValue(boletim[0][size_t(i)]);
    t.Post();
}

// Takes the selected row out of the memory table after a confirmation; no SQL runs here, so the
// bulletin itself stays in the database. An empty table returns before the question is asked.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::btnExcluiBOClick()
{
    if (RxMemoryBO->IsEmpty())
        return;
    if (prompts_->Ask({.text = QStringLiteral("Confirma exclusão do registro selecionado?"),
                       .icon = ui::mtConfirmation,
                       .buttons = ui::mbYesNo}) == ui::mrYes)
        RxMemoryBO->Delete();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::btnAdicionaOcAnimaisClick()
{
    view_OrdCompAnimais->SetFocus();
    // Used twice, once for the list and once to read the chosen order. It ends inside the WHERE
    // clause so that either an ORDER BY or a further AND can be appended, and its column order is
    // what the indexes on ordem rely on below.
    const QString sql = QStringLiteral(
        "SELECT O.ID_ORDEM_COMPRA_GADO \"Número\", O.VALOR_TOTAL \"Valor\", O.ID_ENTIDADE \"Código\", "
        "E.NOME \"Pecuarista\", P.DESCRICAO \"Propriedade\" FROM VORNA_PEC.ORDEM_COMPRA_GADO O "
        "JOIN VORNA_VEN.ENTIDADE E ON E.ID_ENTIDADE = O.ID_ENTIDADE "
        "LEFT JOIN VORNA_PEC.PROPRIEDADE_RURAL P ON P.ID_PROPRIEDADE_RURAL = O.ID_PROPRIEDADE_RURAL "
        "WHERE NVL(O.VALOR_TOTAL, 0) > 0");
    forms::TF_PesquisaGlobal5 pesquisa(this);
    // The list shows the total as money; the order is read again with its number.
    QString lista = sql;
    // A literal text replacement: it must match the column exactly as spelt in sql, or it changes
    // nothing and the list shows the raw number. In a session with Brazilian separators 1234.5
    // reads 1.234,50.
    lista.replace(QStringLiteral("O.VALOR_TOTAL \"Valor\""),
                  QStringLiteral("TO_CHAR(O.VALOR_TOTAL, 'FM999G999G999D90') \"Valor\""));
    const QVariant escolhido = pesquisa.Open(lista + QStringLiteral(" ORDER BY O.DATA_EMISSAO DESC"), 1, 4, 3,
                                             forms::pgWordSearch, QString(), {});
    if (escolhido.isNull())
        return;
    // The same filter applies on this second read, so an order whose total has gone to zero since
    // the list was shown gives no row and is not added.
    const auto ordem = LinhasDe(sql + QStringLiteral(" AND O.ID_ORDEM_COMPRA_GADO = :ORDEM"),
                                     {{"ORDEM", escolhido.toDouble()}});
    if (ordem.empty())
        return;
    data::MemTable& t = *RxMemoryOcAnimais;
    t.Append();
    // The indexes follow the SELECT: 0 number, 1 total, 3 cattle farmer, 4 property. Column 2, the
    // entity code, serves the list only. The total is the numeric one, so the grid's format
    // applies to it.
    t.FieldByName(u"ID_ORDEM_COMPRA_GADO").SetValue(ordem[0][0]);
    t.FieldByName(u"PECUARISTA").SetValue(ordem[0][3]);
    t.FieldByName(u"PROPRIEDADE").SetValue(ordem[0][4]);
    t.FieldByName(u"VALOR_TOTAL").SetValue(ordem[0][1]);
    t.Post();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::btnExcluiOcAnimaisClick()
{
    if (RxMemoryOcAnimais->IsEmpty())
        return;
    if (prompts_->Ask({.text = QStringLiteral("Confirma exclusão do registro selecionado?"),
                       .icon = ui::mtConfirmation,
                       .buttons = ui::mbYesNo}) == ui::mrYes)
        RxMemoryOcAnimais->Delete();
}

// Offers the supplier's contracts that still have an open value. The search is bound to codFornec,
// so without a supplier the fields are cleared and the user is told before any query runs.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::btnContratoClick()
{
    edtContrato->SetFocus();
    if (codFornec <= 0) {
        edtContrato->SetText({});
        txtContrato->SetCaption({});
        edtParcela->SetText({});
        txtValor->SetCaption({});
        prompts_->Ask({.text = QStringLiteral("É necessário informar o fornecedor!"), .icon = ui::mtWarning});
        return;
    }
    // The pending value reads as money in the list.
    const QString escolhido = PesquisaSimples(QStringLiteral("SELECT X.\"Contrato\", X.\"Descrição\", X.\"Tipo\", "
                                                             "X.\"Descrição Tipo\", TO_CHAR(X.\"Valor Pendente\", "
                                                             "'FM999G999G990D90') \"Valor Pendente\" FROM (") +
                                                  kContratosPendentes + QStringLiteral(") X ORDER BY 1"),
                                              1, 2, ParametrosDe({{"FORNECEDOR", codFornec}}));
    if (escolhido.isEmpty())
        return;
    // Setting the text does not by itself look anything up, so the exit handler is called
    // directly. A chosen contract and a typed one thus go through the same steps.
    edtContrato->SetText(escolhido);
    edtContratoExit();
}

// Turns the typed contract into its description and moves on to the instalment. The lookup reuses
// kContratosPendentes, so a description appears only for a contract of this supplier with an open
// value.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::edtContratoExit()
{
    const double contrato = core::TextoParaValor(edtContrato->Text(), 0);
    const auto limpa = [this] {
        edtContrato->SetText({});
        txtContrato->SetCaption({});
        edtParcela->SetText({});
        txtValor->SetCaption({});
    };
    // TextoParaValor is given 0 as its fallback, so text that is not a number ends here with an
    // empty or non-positive one: the fields are cleared without a message.
    if (contrato <= 0) {
        limpa();
        return;
    }
    if (codFornec <= 0) {
        limpa();
        prompts_->Ask({.text = QStringLiteral("É necessário informar o fornecedor!"), .icon = ui::mtWarning});
        return;
    }
    // The pending query is wrapped because its alias "Contrato" cannot be used in its own WHERE
    // clause; from outside it is an ordinary column. The quotes are needed, as Oracle would
    // otherwise fold the name to upper case.
    const auto linhas = LinhasDe(QStringLiteral("SELECT \"Descrição\" FROM (") + kContratosPendentes +
                                          QStringLiteral(") X WHERE \"Contrato\" = :CONTRATO"),
                                      {{"FORNECEDOR", codFornec}, {"CONTRATO", contrato}});
    txtContrato->SetCaption(linhas.empty() || linhas[0][0].isNull() ? QString() : linhas[0][0].toString());
    // The instalment field is created disabled and its panel may be hidden, so focus moves only
    // when the field can take it.
    if (edtParcela->CanFocus())
        edtParcela->SetFocus();
}

// Lets the user pick an open instalment of the contract in edtContrato. The search returns the
// title's sequence, which goes into SeqTituloPagar; the number shown to the user is read
// separately, and edtParcelaExit then fills in due date and value.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::btnParcelaClick()
{
    const double contrato = core::TextoParaValor(edtContrato->Text(), 0);
    if (contrato <= 0) {
        SeqTituloPagar = 0;
        prompts_->Ask({.text = QStringLiteral("É necessário informar o contrato antes de pesquisar a parcela!"),
                       .icon = ui::mtWarning});
        return;
    }
    // Latest due date first; column 3 is still a date at this point, so it sorts by time and not
    // as text. The shared condition needs the alias TP. Its NVL to -1 matters for a title with no
    // invoice of its own: without it the comparison with NULL would never be true, and a title
    // already used by an invoice would still be listed.
    const QString escolhido = PesquisaSimples(
        QStringLiteral("SELECT * FROM (SELECT TP.SEQUENCIAL_TITULO_PAGAR \"Sequencial\", TP.NUMERO_TITULO \"Número Título\", "
                       "TP.DATA_VENCIMENTO \"Data Vencimento\", TO_CHAR(TP.VALOR, 'FM999G999G990D90') \"Valor\" "
                       "FROM VORNA_FIN.TITULO_PAGAR TP "
                       "WHERE TP.ID_CONTRATO = :CONTRATO AND ") +
            kParcelasAbertas + QStringLiteral(") X ORDER BY 3 DESC"),
        1, 2, ParametrosDe({{"CONTRATO", contrato}}));
    if (escolhido.isEmpty())
        return;
    SeqTituloPagar = core::TextoParaValor(escolhido, 0);
    const auto titulo = LinhasDe(QStringLiteral("SELECT NUMERO_TITULO FROM VORNA_FIN.TITULO_PAGAR "
                                                     "WHERE SEQUENCIAL_TITULO_PAGAR = :TITULO"),
                                      {{"TITULO", SeqTituloPagar}});
    // A title without a number gives an empty text, and edtParcelaExit then takes its empty branch
    // and clears the value.
    NumeroTitulo = titulo.empty() || titulo[0][0].isNull() ? QString() : titulo[0][0].toString();
    edtParcela->SetText(NumeroTitulo);
    edtParcelaExit();
}

// Checks the number in edtParcela against the open titles of the contract and fills in due date,
// title number and value. Both the contract and the number are needed, since a title number is
// looked up only within its contract.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::edtParcelaExit()
{
    if (edtParcela->Text().trimmed().isEmpty()) {
        NumeroTitulo.clear();
        txtValor->SetCaption({});
        return;
    }
    const double contrato = core::TextoParaValor(edtContrato->Text(), 0);
    if (contrato <= 0) {
        NumeroTitulo.clear();
        txtValor->SetCaption({});
        prompts_->Ask({.text = QStringLiteral("É necessário informar o contrato!"), .icon = ui::mtWarning});
        return;
    }
    // If the contract has several open titles with the same number, the ordering puts the earliest
    // due date first, and that row is the one used.
    const auto titulo = LinhasDe(
        QStringLiteral("SELECT TP.DATA_VENCIMENTO, TP.NUMERO_TITULO, TP.VALOR FROM VORNA_FIN.TITULO_PAGAR TP "
                       "WHERE TP.ID_CONTRATO = :CONTRATO AND TP.NUMERO_TITULO = :NUMERO AND ") +
            kParcelasAbertas + QStringLiteral(" ORDER BY TP.DATA_VENCIMENTO, TP.NUMERO_TITULO DESC"),
        {{"CONTRATO", contrato}, {"NUMERO", edtParcela->Text().trimmed()}});
    if (titulo.empty())
        return;
    edtDataVencimento->SetDate(titulo[0][0].toDate());
    NumeroTitulo = titulo[0][1].toString();
    v_numero_titulo = NumeroTitulo;
    // Shown with thousands separators and two decimals. A null value converts to 0 and appears as
    // zero rather than blank.
    txtValor->SetCaption(FormatFloat(u",0.00", titulo[0][2].toDouble()));
}

// Applies only while an expense contract is in force and both dates are valid. The same day
// passes: an instalment due on 10 May accepts an invoice entered on 10 May but not one entered on
// 11 May.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::edtDataVencimentoExit()
{
    if (contrato_despesa != 1 || !edtDataVencimento->Date().isValid() || !edt_Data->Date().isValid())
        return;
    if (edtDataVencimento->Date() < edt_Data->Date()) {
        prompts_->Ask({.text = QStringLiteral("Atenção! A data de entrada da nota não pode ser maior que a data de "
                                              "vencimento da parcela do título do contrato!"),
                       .icon = ui::mtWarning});
        // Focus goes back to the date before Abort, because Abort ends the handler and nothing
        // placed after it would run.
        edtDataVencimento->SetFocus();
        Abort();
    }
}

// Lists the entry categories by description, without a filter. The chosen code goes into the field
// and the exit handler is called directly, so picking from the list has the same effect as typing
// the code and leaving the field.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::b_PesquisaClick()
{
    const QString escolhido =
        PesquisaSimples(QStringLiteral("Select sequencial_categoria_entrada \"Código\", descricao \"Descrição\" From "
                                       "VORNA_MAT.CATEGORIA_NOTA_ENTRADA ORDER BY descricao"),
                        1, 2, {});
    if (escolhido.isEmpty())
        return;
    edt_CategoriaEntrada->SetText(escolhido);
    edt_CategoriaEntradaExit();
}

} // namespace ne::xml_import
