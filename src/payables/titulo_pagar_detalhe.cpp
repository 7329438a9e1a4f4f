#include "payables/titulo_pagar_detalhe.h"

#include "payables/anexos_titulo.h"
#include "payables/consulta_pagar.h"
#include "payables/custo_titulo_pagar.h"
#include "payables/favorecido_titulo.h"
#include "payables/gerar_parcelas.h"
#include "payables/historico_pagamento.h"
#include "payables/ocorrencias_titulo.h"
#include "payables/regras_titulo_pagar.h"
#include "payables/titulo_pagar.h"

#include "core/u_vorna_db.h"
#include "core/u_vorna_screen.h"
#include "entry_invoice/detail/copias_anexos.h"
#include "payments/modalidade_titulo_pagar.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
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

QDate DataDe(data::Query& t, const char* coluna)
{
    return t.FieldByName(QString::fromLatin1(coluna)).AsDateTime().date();
}

Decimal ValorDe(data::Query& t, const char* coluna)
{
    return Valor(t.FieldByName(QString::fromLatin1(coluna)).Value());
}

} // namespace

TF_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe(QWidget* owner, TituloPagar& titulo)
    : TF_DetailGrid2(owner, QStringLiteral("F_Titulo_Pagar_Detalhe")), Titulo(titulo)
{
    SetCaption(QStringLiteral("Título a Pagar"));
    SetClientSize(900, 660);
    data::DataSource* ds = titulo.DS_TituloPagar;
    auto* p = new ui::Panel(this, QStringLiteral("Panel1"));
    p->SetAlign(ui::Align::Client);

    DBEdit4 = Campo(p, QStringLiteral("DBEdit4"), ds, QStringLiteral("NUMERO_TITULO"), QStringLiteral("Título"), 8, 8, 120);
    DBEdit5 = Campo(p, QStringLiteral("DBEdit5"), ds, QStringLiteral("CODIGO_FORNECEDOR"), QStringLiteral("Fornecedor"),
                    140, 8, 70);
    DBTextFornecedor = new ui::DBText(p, QStringLiteral("DBTextFornecedor"), ds, QStringLiteral("RAZAO_SOCIAL_FORNECEDOR"));
    DBTextFornecedor->SetBounds(216, 26, 300, 18);
    DBDateEdit1 = Data(p, QStringLiteral("DBDateEdit1"), ds, QStringLiteral("DATA_EMISSAO"), QStringLiteral("Emissão"), 8, 52);
    DBDateEdit2 = Data(p, QStringLiteral("DBDateEdit2"), ds, QStringLiteral("DATA_VENCIMENTO_ORIGINAL"),
                       QStringLiteral("Vencimento Original"), 130, 52);
    DBDateEdit3 = Data(p, QStringLiteral("DBDateEdit3"), ds, QStringLiteral("DATA_VENCIMENTO"),
                       QStringLiteral("Vencimento"), 262, 52);
    DBEdit7 = Campo(p, QStringLiteral("DBEdit7"), ds, QStringLiteral("VALOR"), QStringLiteral("Valor"), 384, 52, 100);
    dbMultaPerc = Campo(p, QStringLiteral("dbMultaPerc"), ds, QStringLiteral("JUROS_MULTA"), QStringLiteral("% Multa"),
                        8, 96, 60);
    DBEdit8 = Campo(p, QStringLiteral("DBEdit8"), ds, QStringLiteral("MULTA"), QStringLiteral("Multa"), 80, 96, 80);
    dbMoraPerc = Campo(p, QStringLiteral("dbMoraPerc"), ds, QStringLiteral("JUROS_MORA"), QStringLiteral("% Mora"),
                       172, 96, 60);
    DBEdit9 = Campo(p, QStringLiteral("DBEdit9"), ds, QStringLiteral("MORA_DIARIA"), QStringLiteral("Mora Diária"),
                    244, 96, 80);
    DBEdit12 = Campo(p, QStringLiteral("DBEdit12"), ds, QStringLiteral("VALOR_JUROS"), QStringLiteral("Juros"), 336,
                     96, 80);
    AdrockDBCalcEdit4 = Campo(p, QStringLiteral("AdrockDBCalcEdit4"), ds, QStringLiteral("DESCONTO"),
                              QStringLiteral("Desconto"), 8, 140, 80);
    DBDateEdit4 = Data(p, QStringLiteral("DBDateEdit4"), ds, QStringLiteral("DATA_DESCONTO"),
                       QStringLiteral("Limite Desconto"), 100, 140);
    DBEdit16 = Campo(p, QStringLiteral("DBEdit16"), ds, QStringLiteral("DESCONTO_DIARIO"),
                     QStringLiteral("Desconto Diário"), 222, 140, 80);
    (new ui::Label(p, QStringLiteral("Label_Liquido"), QStringLiteral("Valor Líquido")))->SetBounds(336, 140, 100, 16);
    lblValorLiquido = new ui::Label(p, QStringLiteral("lblValorLiquido"));
    lblValorLiquido->SetBounds(336, 158, 120, 20);
    lblValorLiquido->SetFontBold(true);

    RG_Origem = new ui::DBRadioGroup(
        p, QStringLiteral("RG_Origem"), QStringLiteral("Origem"),
        {QStringLiteral("Notas de Entrada"), QStringLiteral("Contratos"), QStringLiteral("Adiantamento"),
         QStringLiteral("Outras Despesas"), QStringLiteral("Previsões"), QStringLiteral("Acadêmico"),
         QStringLiteral("Conversão"), QStringLiteral("Folha Pagamento")},
        {QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("D"), QStringLiteral("P"),
         QStringLiteral("C"), QStringLiteral("O"), QStringLiteral("L")},
        ds, QStringLiteral("ORIGEM"));
    RG_Origem->SetColumns(4);
    RG_Origem->SetBounds(8, 190, 620, 70);

    b_parcela = new ui::Button(p, QStringLiteral("b_parcela"), QStringLiteral("G&erar Parcelas"),
                               QStringLiteral("Gera as parcelas do Título"));
    b_parcela->SetBounds(8, 276, 130, 28);
    b_modalidade = new ui::Button(p, QStringLiteral("b_modalidade"), QStringLiteral("&Modalidades de Pagamento"),
                                  QStringLiteral("Formas de pagamento do título"));
    b_modalidade->SetBounds(146, 276, 180, 28);
    FirstTabField = DBEdit4;

    PageControl1 = new ui::PageControl(this, QStringLiteral("PageControl1"));
    PageControl1->SetAlign(ui::Align::Bottom);
    PageControl1->SetHeight(280);
    TabSheet3 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet3"), QStringLiteral("Histórico Pagamento"));
    TabSheet5 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet5"), QStringLiteral("Ocorrências"));
    tabAnexos = new ui::TabSheet(PageControl1, QStringLiteral("tabAnexos"), QStringLiteral("Anexos"));
    HistoricoPagamento = new AbaHistoricoPagamento(TabSheet3, *this);
    Ocorrencias = new AbaOcorrencias(TabSheet5, *this);
    Anexos = new AbaAnexos(tabAnexos, *this);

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
    b_modalidade->OnClick = [this] { b_modalidadeClick(); };
    MontaAbas();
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

void TF_Titulo_Pagar_Detalhe::Calcula_Valor_Liquido()
{
    data::Query& t = *Titulo.Q_TituloPagar;
    if (!t.Active() || t.IsEmpty())
        return;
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
    lblValorLiquido->SetCaption(FormatFloat(u"##,###,##0.00", ValorLiquido(dados, core::DataHoraServidor().date())));
}

void TF_Titulo_Pagar_Detalhe::FormShow()
{
    TF_DetailGrid2::FormShow();
    // An approved payable the company does not let change is only looked at.
    core::HabilitaComponentes(findChild<QWidget*>(QStringLiteral("Panel1")),
                              !SomenteConsulta() &&
                                  (AtivaOuDesativa || Titulo.Q_TituloPagar->State() != data::dsBrowse));
    RG_Origem->SetEnabled(!AtivaOuDesativa && Titulo.Q_TituloPagar->State() == data::dsInsert);
    // Instalments are cut from a payable being entered, never from a stored
    // one opened for a change, nor in a view-only visit.
    b_parcela->SetEnabled(!SomenteConsulta() && !v_bloqueia_parcela &&
                          (Titulo.Q_TituloPagar->State() == data::dsInsert || AtivaOuDesativa));
    Calcula_Valor_Liquido();
    HistoricoPagamento->Abre();
    Ocorrencias->Abre();
    Ocorrencias->Habilita(AtivaOuDesativa);
    Anexos->SomenteLeitura = tela_aprovacao_titulo_chamou == u"SIM";
    Anexos->Abre();
    MostraAbas();
    // A cheque was asked for already: the user is told, the window opens.
    if (Escalar(QStringLiteral("SELECT PEDIDO_CHEQUE FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                {{"T", Titulo.Q_TituloPagar->FieldByName(u"SEQUENCIAL_TITULO_PAGAR").Value()}})
            .toInt() == 1)
        ui::MessageDlg(QStringLiteral("ATENÇÃO: Já foi efetuado um pedido de cheque para este título !"),
                       ui::mtInformation, ui::mbOK);
}

void TF_Titulo_Pagar_Detalhe::FormClose(ui::CloseAction& action)
{
    TF_DetailGrid2::FormClose(action);
    if (action == ui::CloseAction::None)
        return;
    VerificaRateioAoFechar(action);
    if (action == ui::CloseAction::None)
        return;
    tela_aprovacao_titulo_chamou.clear();
    Anexos->Copias->Limpa();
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
    if (!parcelas_)
        parcelas_ = new TF_GerarParcelasContasPagar(this);
    parcelas_->Prepara(chave, FormatFloat(u"##,###,##0.00", t.FieldByName(u"VALOR").AsFloat()),
                       DataDe(t, "DATA_VENCIMENTO_ORIGINAL"));
    parcelas_->ShowModal();
    // The window goes on with the last instalment made.
    Titulo.Abre(parcelas_->v_new_sequencial > 0 ? parcelas_->v_new_sequencial : chave);
    t.Edit();
    Calcula_Valor_Liquido();
}

void TF_Titulo_Pagar_Detalhe::b_modalidadeClick()
{
    data::Query& t = *Titulo.Q_TituloPagar;
    // Payment methods hang on a stored payable.
    if (t.State() == data::dsInsert) {
        Grava();
        t.Edit();
    }
    payments::AbreModalidadesTituloPagar(t.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat(), SomenteConsulta());
}

} // namespace ne::payables
