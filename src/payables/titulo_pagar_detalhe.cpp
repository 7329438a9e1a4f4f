#include "payables/titulo_pagar_detalhe.h"

#include "payables/anexos_titulo.h"
#include "payables/consulta_pagar.h"
#include "payables/consultas_titulo.h"
#include "payables/custo_titulo_pagar.h"
#include "payables/favorecido_titulo.h"
#include "payables/gerar_parcelas.h"
#include "payables/historico_pagamento.h"
#include "payables/ocorrencias_titulo.h"
#include "payables/regras_titulo_pagar.h"
#include "payables/titulo_pagar.h"

#include "core/u_vorna_db.h"
#include "core/u_vorna_screen.h"
#include "entry_invoice/record/copias_anexos.h"
#include "payables/payment_methods/modalidade_titulo_pagar.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

namespace ne::payables {
namespace {

ui::DBEdit* Campo(QWidget* pai, const QString& nome, data::DataSource* fonte, const QString& coluna,
                  const QString& rotulo, int x, int y, int largura)
{
    (new ui::Label(pai, nome + QStringLiteral("_Label"), rotulo))->SetBounds(x, y, largura + 40, 16);
    auto* e = new ui::DBEdit(pai, nome, fonte, coluna);
    e->SetBounds(x, y + 16, largura, 22);
    return e;
}

ui::DBDateEdit* Data(QWidget* pai, const QString& nome, data::DataSource* fonte, const QString& coluna,
                     const QString& rotulo, int x, int y)
{
    (new ui::Label(pai, nome + QStringLiteral("_Label"), rotulo))->SetBounds(x, y, 120, 16);
    auto* e = new ui::DBDateEdit(pai, nome, fonte, coluna);
    e->SetBounds(x, y + 16, 110, 22);
    return e;
}

// The search button beside a field (F3 does the same).
ui::Button* BotaoPesquisa(QWidget* pai, const QString& nome, ui::Control* campo)
{
    auto* b = new ui::Button(pai, nome, QStringLiteral("..."), QStringLiteral("Pesquisa (F3)"));
    b->SetBounds(campo->Left() + campo->Width() + 2, campo->Top(), 24, 22);
    return b;
}

// The name of what a code field points at, shown beside it.
ui::DBText* NomeAoLado(data::DataSource* ds, QWidget* pai, const QString& controle, const QString& coluna,
                       ui::Control* junto, int largura)
{
    auto* t = new ui::DBText(pai, controle, ds, coluna);
    t->SetBounds(junto->Left() + junto->Width() + 30, junto->Top() + 2, largura, 18);
    return t;
}

QDate DataDe(data::Query& t, const char* coluna)
{
    return t.FieldByName(QString::fromLatin1(coluna)).AsDateTime().date();
}

Decimal ValorDe(data::Query& t, const char* coluna)
{
    return t.FieldByName(QString::fromLatin1(coluna)).AsDecimal();
}

} // namespace

TF_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe(QWidget* owner, TituloPagar& titulo)
    : TF_DetailGrid2(owner, QStringLiteral("F_Titulo_Pagar_Detalhe")), Titulo(titulo)
{
    SetCaption(QStringLiteral("Título a Pagar"));
    SetClientSize(900, 720);
    data::DataSource* ds = titulo.DS_TituloPagar;
    // Who is owed, for what and why on top; the document itself (dates,
    // amounts, charges, bank, remarks) on the first tab.
    auto* p = new ui::Panel(this, QStringLiteral("Panel1"));
    p->SetAlign(ui::Align::Top);
    p->SetHeight(214);
    PageControl1 = new ui::PageControl(this, QStringLiteral("PageControl1"));
    PageControl1->SetAlign(ui::Align::Client);
    TabSheet1 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet1"), QStringLiteral("Documento"));
    ui::TabSheet* d = TabSheet1;
    MontaCabecalho(p, ds);
    MontaValores(d, ds);
    MontaOrdemVenda(d, ds);
    MontaObservacoes(d, ds);
    MontaAbasDoTitulo();
    LigaCalculos();
    LigaCamposDocumento();
    MontaAbas();
}

// Who is owed, for what and why.
void TF_Titulo_Pagar_Detalhe::MontaCabecalho(ui::Panel* p, data::DataSource* ds)
{
    DBEdit20 = Campo(p, QStringLiteral("DBEdit20"), ds, QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Empresa"), 8, 8, 50);
    b_Empresa = BotaoPesquisa(p, QStringLiteral("b_Empresa"), DBEdit20);
    NomeAoLado(ds, p, QStringLiteral("DBTextEmpresa"), QStringLiteral("RAZAO_SOCIAL_EMPRESA"), DBEdit20, 200);
    DBEdit13 = Campo(p, QStringLiteral("DBEdit13"), ds, QStringLiteral("CODIGO_EMPRESA_LOCAL"), QStringLiteral("Local"),
                     310, 8, 50);
    B_Local = BotaoPesquisa(p, QStringLiteral("B_Local"), DBEdit13);
    NomeAoLado(ds, p, QStringLiteral("DBTextLocal"), QStringLiteral("RAZAO_SOCIAL_LOCAL"), DBEdit13, 200);
    DBEdit15 = Campo(p, QStringLiteral("DBEdit15"), ds, QStringLiteral("CODIGO_ESPECIE"), QStringLiteral("Espécie"),
                     612, 8, 50);
    B_Especie = BotaoPesquisa(p, QStringLiteral("B_Especie"), DBEdit15);
    NomeAoLado(ds, p, QStringLiteral("DBTextEspecie"), QStringLiteral("DESCRICAO_ESPECIE_TITULO"), DBEdit15, 180);

    DBEdit1 = Campo(p, QStringLiteral("DBEdit1"), ds, QStringLiteral("NUMERO_TITULO"), QStringLiteral("Título"), 8, 52, 120);
    DBEdit2 = Campo(p, QStringLiteral("DBEdit2"), ds, QStringLiteral("CODIGO_FORNECEDOR"), QStringLiteral("Fornecedor"),
                    140, 52, 70);
    b_Fornecedor = BotaoPesquisa(p, QStringLiteral("b_Fornecedor"), DBEdit2);
    DBTextFornecedor =
        NomeAoLado(ds, p, QStringLiteral("DBTextFornecedor"), QStringLiteral("RAZAO_SOCIAL_FORNECEDOR"), DBEdit2, 330);
    DBEdit18 = Campo(p, QStringLiteral("DBEdit18"), ds, QStringLiteral("ID_CONTRATO"), QStringLiteral("Contrato"), 612,
                     52, 80);
    Label40 = ui::FindByName<ui::Label>(p, QStringLiteral("DBEdit18_Label"));
    B_Contrato = BotaoPesquisa(p, QStringLiteral("B_Contrato"), DBEdit18);
    dbdtDocumento = Campo(p, QStringLiteral("dbdtDocumento"), ds, QStringLiteral("DOCUMENTO"), QStringLiteral("Matrícula"),
                          612, 52, 80);
    lblDocumento = ui::FindByName<ui::Label>(p, QStringLiteral("dbdtDocumento_Label"));
    b_Matricula = BotaoPesquisa(p, QStringLiteral("b_Matricula"), dbdtDocumento);

    RG_Origem = new ui::DBRadioGroup(
        p, QStringLiteral("RG_Origem"), QStringLiteral("Origem"),
        {QStringLiteral("Notas de Entrada"), QStringLiteral("Contratos"), QStringLiteral("Adiantamento"),
         QStringLiteral("Outras Despesas"), QStringLiteral("Previsões"), QStringLiteral("Acadêmico"),
         QStringLiteral("Conversão"), QStringLiteral("Folha Pagamento")},
        {QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("D"), QStringLiteral("P"),
         QStringLiteral("C"), QStringLiteral("O"), QStringLiteral("L")},
        ds, QStringLiteral("ORIGEM"));
    RG_Origem->SetColumns(4);
    RG_Origem->SetBounds(8, 96, 620, 74);

    b_parcela = new ui::Button(p, QStringLiteral("b_parcela"), QStringLiteral("G&erar Parcelas"),
                               QStringLiteral("Gera as parcelas do Título"));
    b_parcela->SetBounds(8, 178, 130, 28);
}

// The dates, amounts, charges and bank of the document.
void TF_Titulo_Pagar_Detalhe::MontaValores(ui::TabSheet* d, data::DataSource* ds)
{
    DBDateEdit1 = Data(d, QStringLiteral("DBDateEdit1"), ds, QStringLiteral("DATA_EMISSAO"), QStringLiteral("Emissão"), 8, 8);
    DBDateEdit2 = Data(d, QStringLiteral("DBDateEdit2"), ds, QStringLiteral("DATA_VENCIMENTO_ORIGINAL"),
                       QStringLiteral("Vencimento Original"), 130, 8);
    DBDateEdit3 = Data(d, QStringLiteral("DBDateEdit3"), ds, QStringLiteral("DATA_VENCIMENTO"),
                       QStringLiteral("Vencimento"), 262, 8);
    DBEdit7 = Campo(d, QStringLiteral("DBEdit7"), ds, QStringLiteral("VALOR"), QStringLiteral("Valor"), 384, 8, 100);
    DBEdit4 = Campo(d, QStringLiteral("DBEdit4"), ds, QStringLiteral("CODIGO_INDICE"), QStringLiteral("Moeda"), 612, 8, 50);
    b_indice = BotaoPesquisa(d, QStringLiteral("b_indice"), DBEdit4);
    NomeAoLado(ds, d, QStringLiteral("DBTextIndice"), QStringLiteral("DESCRICAO_INDICE"), DBEdit4, 50);
    Label45 = new ui::Label(d, QStringLiteral("Label45"), QStringLiteral("Cotação Dia"));
    Label45->SetBounds(750, 8, 140, 16);
    DBText28 = new ui::DBText(d, QStringLiteral("DBText28"), ds, QStringLiteral("COTACAO_DIA"));
    DBText28->SetBounds(750, 26, 140, 18);

    DBEdit10 = Campo(d, QStringLiteral("DBEdit10"), ds, QStringLiteral("CODIGO_BANCO"), QStringLiteral("Banco Portador"), 8, 52, 50);
    b_Banco = BotaoPesquisa(d, QStringLiteral("b_Banco"), DBEdit10);
    DBEdit11 = Campo(d, QStringLiteral("DBEdit11"), ds, QStringLiteral("NUMERO_TITULO_BANCO"),
                     QStringLiteral("Nº Título Banco"), 130, 52, 120);
    DBEdit14 = Campo(d, QStringLiteral("DBEdit14"), ds, QStringLiteral("DESPESAS"), QStringLiteral("Despesas"), 262, 52, 80);
    dbEdtTaxaBoleto = Campo(d, QStringLiteral("dbEdtTaxaBoleto"), ds, QStringLiteral("TAXA_BOLETO"),
                            QStringLiteral("Taxa Boleto"), 384, 52, 80);
    // The exchange closing of a payable in another currency.
    auto* cambio = new ui::Panel(d, QStringLiteral("pnlFechamentoCambio"));
    cambio->SetBounds(612, 48, 280, 44);
    Data(cambio, QStringLiteral("DBDateEdit5"), ds, QStringLiteral("DATA_FECHAMENTO_CAMBIO"),
         QStringLiteral("Fech. Câmbio"), 0, 4);
    Campo(cambio, QStringLiteral("DBEdit3"), ds, QStringLiteral("VALOR_FECHAMENTO_CAMBIO"), QStringLiteral("Taxa"), 122, 4,
          100);

    dbMultaPerc = Campo(d, QStringLiteral("dbMultaPerc"), ds, QStringLiteral("JUROS_MULTA"), QStringLiteral("% Multa"),
                        8, 96, 60);
    DBEdit8 = Campo(d, QStringLiteral("DBEdit8"), ds, QStringLiteral("MULTA"), QStringLiteral("Multa"), 80, 96, 80);
    dbMoraPerc = Campo(d, QStringLiteral("dbMoraPerc"), ds, QStringLiteral("JUROS_MORA"), QStringLiteral("% Mora"),
                       172, 96, 60);
    DBEdit9 = Campo(d, QStringLiteral("DBEdit9"), ds, QStringLiteral("MORA_DIARIA"), QStringLiteral("Mora Diária"),
                    244, 96, 80);
    DBEdit12 = Campo(d, QStringLiteral("DBEdit12"), ds, QStringLiteral("VALOR_JUROS"), QStringLiteral("Juros"), 336,
                     96, 80);

    AdrockDBCalcEdit4 = Campo(d, QStringLiteral("AdrockDBCalcEdit4"), ds, QStringLiteral("DESCONTO"),
                              QStringLiteral("Desconto"), 8, 140, 80);
    DBComboBox1 = new ui::DBComboBox(d, QStringLiteral("DBComboBox1"), ds, QStringLiteral("DESC_TIPO_DESCONTO"),
                                     {QStringLiteral("%"), QStringLiteral("$")});
    DBComboBox1->SetBounds(92, 156, 40, 22);
    DBDateEdit4 = Data(d, QStringLiteral("DBDateEdit4"), ds, QStringLiteral("DATA_DESCONTO"),
                       QStringLiteral("Limite Desconto"), 140, 140);
    DBEdit16 = Campo(d, QStringLiteral("DBEdit16"), ds, QStringLiteral("DESCONTO_DIARIO"),
                     QStringLiteral("Desconto Diário"), 262, 140, 80);
    (new ui::Label(d, QStringLiteral("Label_Liquido"), QStringLiteral("Valor Líquido")))->SetBounds(384, 140, 100, 16);
    lblValorLiquido = new ui::Label(d, QStringLiteral("lblValorLiquido"));
    lblValorLiquido->SetBounds(384, 158, 120, 20);
    lblValorLiquido->SetFontBold(true);
}

void TF_Titulo_Pagar_Detalhe::MontaOrdemVenda(ui::TabSheet* d, data::DataSource* ds)
{
    pnlOrdemVenda = new ui::Panel(d, QStringLiteral("pnlOrdemVenda"));
    pnlOrdemVenda->SetBounds(612, 96, 250, 74);
    (new ui::Label(pnlOrdemVenda, QStringLiteral("lbOrdemVenda"), QStringLiteral("Ordem de Venda")))
        ->SetBounds(0, 4, 120, 16);
    edtOrdemExp = new ui::DBEdit(pnlOrdemVenda, QStringLiteral("edtOrdemExp"), ds, QStringLiteral("ID_ORDEM_VENDA"));
    edtOrdemExp->SetBounds(0, 22, 80, 22);
    btnOrdemVenda = new ui::Button(pnlOrdemVenda, QStringLiteral("btnOrdemVenda"), QStringLiteral("..."),
                                   QStringLiteral("Pesquisa (F3)"));
    btnOrdemVenda->SetBounds(82, 22, 24, 22);
    lblOrdemVenda = new ui::Label(pnlOrdemVenda, QStringLiteral("lblOrdemVenda"));
    lblOrdemVenda->SetBounds(112, 20, 138, 54);
    lblOrdemVenda->setWordWrap(true);
    lblOrdemVenda->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TF_Titulo_Pagar_Detalhe::MontaObservacoes(ui::TabSheet* d, data::DataSource* ds)
{
    // The remark for the people and the one sent to the bank with the
    // electronic payment, one page each.
    pgcObservacao = new ui::PageControl(d, QStringLiteral("pgcObservacao"));
    pgcObservacao->SetBounds(8, 188, 880, 150);
    auto* obs = new ui::TabSheet(pgcObservacao, QStringLiteral("tsObservacao"), QStringLiteral("Observação"));
    auto* obsPag = new ui::TabSheet(pgcObservacao, QStringLiteral("tsObservacaoPagEletronico"),
                                    QStringLiteral("Observação Pagamento Eletrônico"));
    edmObservacao = new ui::DBMemo(obs, QStringLiteral("edmObservacao"), ds, QStringLiteral("OBSERVACAO"));
    edmObservacao->SetAlign(ui::Align::Client);
    edmObservacaoPagEletronico =
        new ui::DBMemo(obsPag, QStringLiteral("edmObservacaoPagEletronico"), ds, QStringLiteral("OBSERVACAO_PAGFOR"));
    edmObservacaoPagEletronico->SetAlign(ui::Align::Client);
    FirstTabField = DBEdit1;
}

void TF_Titulo_Pagar_Detalhe::MontaAbasDoTitulo()
{
    TabSheet3 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet3"), QStringLiteral("Histórico Pagamento"));
    TabSheet5 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet5"), QStringLiteral("Ocorrências"));
    tabAnexos = new ui::TabSheet(PageControl1, QStringLiteral("tabAnexos"), QStringLiteral("Anexos"));
    HistoricoPagamento = new AbaHistoricoPagamento(TabSheet3, *this);
    Ocorrencias = new AbaOcorrencias(TabSheet5, *this);
    Anexos = new AbaAnexos(tabAnexos, *this);
}

// The amounts recompute the net value as they are typed.
void TF_Titulo_Pagar_Detalhe::LigaCalculos()
{
    DBEdit4->OnExit = [this] { DBEdit4Exit(); };
    DBEdit15->OnExit = [this] { DBEdit15Exit(); };

    for (ui::Control* c : std::initializer_list<ui::Control*>{DBEdit7, DBEdit8, DBEdit9, DBEdit12, DBEdit16,
                                                              AdrockDBCalcEdit4, DBDateEdit4, DBDateEdit2})
        c->OnExit = [this] { Calcula_Valor_Liquido(); };
    dbMultaPerc->OnExit = [this] {
        AplicaPercentuais();
        Calcula_Valor_Liquido();
    };
    dbMoraPerc->OnExit = dbMultaPerc->OnExit;
    DBEdit7->OnExit = dbMultaPerc->OnExit;
    // Fixed interest and daily late interest exclude each other: the last typed wins.
    DBEdit12->OnExit = [this] {
        data::Query& t = *Titulo.Q_TituloPagar;
        if (Editando() && t.FieldByName(u"VALOR_JUROS").AsFloat() != 0 && t.FieldByName(u"MORA_DIARIA").AsFloat() != 0) {
            t.FieldByName(u"MORA_DIARIA").SetValue(0.0);
            t.FieldByName(u"JUROS_MORA").SetValue(0.0);
        }
        Calcula_Valor_Liquido();
    };
    b_parcela->OnClick = [this] { b_parcelaClick(); };
    RG_Origem->OnClick = [this] { RG_OrigemClick(); };
}

void TF_Titulo_Pagar_Detalhe::Novo()
{
    TF_DetailGrid2::Novo();
    if (PreencheNovo)
        PreencheNovo(*MainTable);
}

bool TF_Titulo_Pagar_Detalhe::Editando() const
{
    const data::DataSetState estado = Titulo.Q_TituloPagar->State();
    return estado == data::dsEdit || estado == data::dsInsert;
}

bool TF_Titulo_Pagar_Detalhe::SomenteConsulta() const
{
    return NO_Update && Titulo.Q_TituloPagar->State() != data::dsInsert;
}

void TF_Titulo_Pagar_Detalhe::AplicaPercentuais()
{
    if (!Editando())
        return;
    data::Query& t = *Titulo.Q_TituloPagar;
    const Decimal valor = ValorDe(t, "VALOR");
    if (ValorDe(t, "JUROS_MULTA").Sign() > 0)
        t.FieldByName(u"MULTA").SetValue(ParaBanco(MultaPorPercentual(valor, ValorDe(t, "JUROS_MULTA")).Round(2)));
    if (ValorDe(t, "JUROS_MORA").Sign() > 0) {
        t.FieldByName(u"MORA_DIARIA").SetValue(ParaBanco(MultaPorPercentual(valor, ValorDe(t, "JUROS_MORA")).Round(2)));
        if (t.FieldByName(u"VALOR_JUROS").AsFloat() != 0)
            t.FieldByName(u"VALOR_JUROS").SetValue(0.0);
    }
}

Decimal TF_Titulo_Pagar_Detalhe::ValorLiquidoCalculado()
{
    data::Query& t = *Titulo.Q_TituloPagar;
    DadosValorLiquido dados;
    dados.valor = ValorDe(t, "VALOR");
    dados.abatimento = ValorDe(t, "ABATIMENTO");
    dados.multa = ValorDe(t, "MULTA");
    dados.moraDiaria = ValorDe(t, "MORA_DIARIA");
    dados.valorJuros = ValorDe(t, "VALOR_JUROS");
    dados.desconto = ValorDe(t, "DESCONTO");
    dados.descontoPercentual = t.FieldByName(u"DESC_TIPO_DESCONTO").AsString() == u"%";
    dados.dataDesconto = DataDe(t, "DATA_DESCONTO");
    dados.descontoDiario = ValorDe(t, "DESCONTO_DIARIO");
    dados.taxaBoleto = ValorDe(t, "TAXA_BOLETO");
    dados.vencimentoOriginal = DataDe(t, "DATA_VENCIMENTO_ORIGINAL");
    dados.baixado = !t.FieldByName(u"DATA_BAIXA").IsNull();
    // Late charges count on the server's day, the same on every workstation.
    return ValorLiquido(dados, core::DataHoraServidor().date());
}

void TF_Titulo_Pagar_Detalhe::Calcula_Valor_Liquido()
{
    data::Query& t = *Titulo.Q_TituloPagar;
    if (!t.Active() || t.IsEmpty())
        return;
    const Decimal liquido = ValorLiquidoCalculado();
    lblValorLiquido->SetCaption(FormatFloat(u"##,###,##0.00", liquido));
    if (!Editando())
        return;
    // The row shows what is owed today as it is being typed; a payable only
    // opened, its amounts untouched, keeps the browse's figures (and is not
    // taken for changed on closing).
    bool alterado = t.State() == data::dsInsert;
    for (const char16_t* coluna : {u"VALOR", u"ABATIMENTO", u"MULTA", u"MORA_DIARIA", u"VALOR_JUROS", u"DESCONTO",
                                   u"DESC_TIPO_DESCONTO", u"DATA_DESCONTO", u"DESCONTO_DIARIO", u"TAXA_BOLETO",
                                   u"DATA_VENCIMENTO_ORIGINAL"}) {
        const data::Field& f = t.FieldByName(coluna);
        alterado = alterado || f.NewValue().toString() != f.OldValue().toString();
    }
    if (!alterado)
        return;
    // A payable not stored yet has no updated amount on the server: it keeps
    // the one its value gave it.
    const QVariant atualizado =
        Escalar(QStringLiteral("SELECT VORNA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, "
                               "TRUNC(SYSDATE)) FROM VORNA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR = :T"),
                {{"T", t.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").Value()}});
    if (!atualizado.isNull())
        t.FieldByName(u"VALOR_ATUALIZADO").SetValue(atualizado);
    t.FieldByName(u"VALOR_LIQUIDO").SetValue(ParaBanco(liquido));
}

// A new payable in a currency other than the real is worth its value at
// today's rate; the amounts still open and updated start from the value.
void TF_Titulo_Pagar_Detalhe::ConverteValorPeloIndice()
{
    data::Query& t = *Titulo.Q_TituloPagar;
    const QVariant lida = Escalar(QStringLiteral("SELECT VORNA_FIN.VALOR_INDICE(:I, TRUNC(SYSDATE)) FROM DUAL"),
                                  {{"I", t.FieldByName(u"CODIGO_INDICE").Value()}});
    const Decimal cotacao = lida.isNull() ? Decimal(1) : data::DecimalOfValue(lida);
    const Decimal valor = ValorDe(t, "VALOR");
    const bool moedaDoIndice = t.FieldByName(u"CODIGO_INDICE").AsInteger() != 1;
    t.FieldByName(u"VALOR_TOTAL").SetValue(ParaBanco(moedaDoIndice ? valor : valor * cotacao));
    t.FieldByName(u"VALOR_TITULO").SetValue(ParaBanco(moedaDoIndice ? valor * cotacao : valor));
    t.FieldByName(u"VALOR_ATUALIZADO").SetValue(ParaBanco(valor * cotacao));
    t.FieldByName(u"VALOR_ABERTO").SetValue(ParaBanco(valor));
}

void TF_Titulo_Pagar_Detalhe::FormShow()
{
    data::Query& t = *Titulo.Q_TituloPagar;
    TF_DetailGrid2::FormShow();
    plano_contas_unificado = core::LeConfiguracao(QStringLiteral("PLANO_CONTAS_UNIFICADO")).toInt();
    gerou_parcela = false;
    PageControl1->SetActivePage(TabSheet1);
    pgcObservacao->SetActivePage(pgcObservacao->Page(0));
    HistoricoPagamento->Abre();
    Ocorrencias->Abre();
    Anexos->SomenteLeitura = tela_aprovacao_titulo_chamou == u"SIM";
    Anexos->Abre();
    Consultas->Abre(t.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat(), t.FieldByName(u"CODIGO_EMPRESA").AsFloat(),
                    t.FieldByName(u"ORIGEM").AsString());
    MostraAbas();
    ExibeOrdemVenda();
    MostraCamposOrigem();
    // A cheque was asked for already: the user is told, the window opens.
    if (Escalar(QStringLiteral("SELECT PEDIDO_CHEQUE FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                {{"T", t.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").Value()}})
            .toInt() == 1)
        ui::MessageDlg(QStringLiteral("ATENÇÃO: Já foi efetuado um pedido de cheque para este título !"),
                       ui::mtInformation, ui::mbOK);
    HabilitaControles();
    origemAnterior_ = t.FieldByName(u"ORIGEM").AsString();
    desvincula_notas = false;
    // A user without the change right only looks, whatever the payable allows.
    if (SomenteConsulta()) {
        core::HabilitaComponentes(findChild<QWidget*>(QStringLiteral("Panel1")), false);
        core::HabilitaComponentes(TabSheet1, false);
    }
    // Instalments are cut from a payable being entered, never from a stored
    // one opened for a change.
    if (v_bloqueia_parcela && t.State() != data::dsInsert)
        b_parcela->SetEnabled(false);
    Calcula_Valor_Liquido();
}

void TF_Titulo_Pagar_Detalhe::FormClose(ui::CloseAction& action)
{
    // Whether the save question will be asked: what is being typed counts.
    if (auto* bound = dynamic_cast<ui::DataBound*>(ActiveControl()); bound && Editando())
        bound->Link().UpdateRecord();
    const bool pergunta = !NO_Update && TemAlteracoes();
    gravou_ = false;
    TF_DetailGrid2::FormClose(action);
    if (action == ui::CloseAction::None)
        return;
    if (pergunta && !gravou_)
        nao_gravou = true;
    if (AtivaOuDesativa && gerou_parcela && PesquisaAposParcelas)
        PesquisaAposParcelas();
    VerificaRateioAoFechar(action);
    if (action == ui::CloseAction::None)
        return;
    HistoricoPagamento->RestauraLegendas();
    RestauraControles();
    tela_aprovacao_titulo_chamou.clear();
    Anexos->Copias->Limpa();
    Consultas->CopiasNota->Limpa();
}

void TF_Titulo_Pagar_Detalhe::B_GravaClick()
{
    ExecutaOnExit();
    data::Query& t = *Titulo.Q_TituloPagar;
    if (t.FieldByName(u"NUMERO_TITULO").AsString().trimmed().isEmpty()) {
        ui::MessageDlg(QStringLiteral("Numero do Titulo Precisa Ser Preenchido !"), ui::mtError, ui::mbOK);
        Abort();
    }
    if (t.FieldByName(u"CODIGO_ESPECIE").AsString().trimmed().isEmpty()) {
        ui::MessageDlg(QStringLiteral("Espécie de Título não permitida para o usuário! Por favor, verifique!"),
                       ui::mtError, ui::mbOK);
        Abort();
    }
    if (!Editando())
        t.Edit();
    TF_DetailGrid2::B_GravaClick();
}

void TF_Titulo_Pagar_Detalhe::B_NovoClick()
{
    ExecutaOnExit();
    Custo->GeraCustoTituloPagar();
    Custo->Verifica_Rateio();
    data::Query& t = *Titulo.Q_TituloPagar;
    if (!Editando())
        t.Edit();
    TF_DetailGrid2::B_NovoClick();
    // The next payable is entered whole: its instalments and company too.
    b_parcela->SetEnabled(true);
    if (B_Novo->Enabled() && ui::CanFocus(RG_Origem))
        ui::FocusControl(RG_Origem);
    core::HabilitaCampo(DBEdit20, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{b_Empresa, AdrockDBCalcEdit4, DBDateEdit4})
        w->setEnabled(true);
    for (ui::DBMemo* memo : {edmObservacao, edmObservacaoPagEletronico})
        memo->SetReadOnly(false);
}

void TF_Titulo_Pagar_Detalhe::b_parcelaClick()
{
    data::Query& t = *Titulo.Q_TituloPagar;
    if (t.FieldByName(u"VALOR").IsNull()) {
        ui::MessageDlg(QStringLiteral("Valor deve ser digitado !"), ui::mtError, ui::mbOK);
        return;
    }
    // The instalments copy the stored payable: it is saved first.
    if (Editando() && t.FieldByName(u"DATA_BAIXA").IsNull())
        Grava();
    const double chave = t.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat();
    if (!parcelas_) {
        parcelas_ = new TF_GerarParcelasContasPagar(this);
        parcelas_->VerificaRateio = [this] { Custo->Verifica_Rateio(); };
    }
    parcelas_->Prepara(chave, FormatFloat(u"##,###,##0.00", t.FieldByName(u"VALOR").AsFloat()),
                       DataDe(t, "DATA_VENCIMENTO_ORIGINAL"));
    parcelas_->ShowModal();
    if (parcelas_->v_new_sequencial > 0)
        gerou_parcela = true;
    // The window goes on with the last instalment made.
    Titulo.Abre(parcelas_->v_new_sequencial > 0 ? parcelas_->v_new_sequencial : chave);
    t.Edit();
    Calcula_Valor_Liquido();
}

} // namespace ne::payables
