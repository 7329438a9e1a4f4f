// The payable window's tabs of the cost split, the payee and the conversion,
// and what its save and close do for them: the cost rows follow the stored
// amount, the offsets chosen for the invoice are stored with the payable,
// and a payable whose rows must add up does not close until they do.
#include "payables/titulo_pagar_detalhe.h"

#include "payables/consulta_pagar.h"
#include "payables/consultas_titulo.h"
#include "payables/historico_pagamento.h"
#include "payables/custo_titulo_pagar.h"
#include "payables/favorecido_titulo.h"
#include "payables/regras_custo_titulo.h"
#include "payables/seletores_nota.h"
#include "payables/titulo_pagar.h"
#include "payables/payment_methods/modalidade_titulo_pagar.h"

#include "core/u_vorna_db.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menu.h"
#include "platform/util/abort.h"

#include <QTabBar>

namespace ne::payables {

TF_Titulo_Pagar_Detalhe::~TF_Titulo_Pagar_Detalhe() = default;

void TF_Titulo_Pagar_Detalhe::MontaAbas()
{
    CriaAbas();
    OrdenaAbas();
    LigaAtalhos();
    LigaEventosTitulo();
}

// The tabs made here, with the parts of the window that fill them.
void TF_Titulo_Pagar_Detalhe::CriaAbas()
{
    TabSheet2 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet2"), QStringLiteral("Distribuição Financeira"));
    tbFavorecido = new ui::TabSheet(PageControl1, QStringLiteral("tbFavorecido"), QStringLiteral("Favorecido"));
    tbs_Conversao = new ui::TabSheet(PageControl1, QStringLiteral("tbs_Conversao"), QStringLiteral("Conversão"));
    // The payment methods hang on a stored payable: one being typed is saved
    // first and goes on being edited.
    TabSheet4 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet4"), QStringLiteral("Modalidade Pagamento"));
    Modalidades = new payments::ListaModalidadesTitulo(TabSheet4, [this] {
        data::Query& t = *Titulo.Q_TituloPagar;
        if (!Editando())
            return false;
        Grava();
        t.Edit();
        return true;
    });
    Custo = std::make_unique<DistribuicaoCustoTitulo>(*this, TabSheet2);
    Consultas = std::make_unique<AbasConsultaTitulo>(PageControl1);
    Favorecido = std::make_unique<FavorecidoTitulo>(*this, tbFavorecido, tbs_Conversao);
    SpeedButton6 = new ui::Button(b_parcela->parentWidget(), QStringLiteral("SpeedButton6"), QStringLiteral("&Vencimentos"),
                                  QStringLiteral("Vencimentos da nota de entrada"));
    SpeedButton6->SetBounds(146, 178, 110, 28);
    SpeedButton6->OnClick = [this] {
        TF_Titulo_Pagar_Vencimentos_Notas_Entrada vencimentos(this);
        vencimentos.pb_Sequencial_Nota_Entrada =
            Titulo.Q_TituloPagar->FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat();
        vencimentos.ShowModal();
    };
}

// The tabs in the order the users know them: the document and what is
// typed for it first, what happened to it after.
void TF_Titulo_Pagar_Detalhe::OrdenaAbas()
{
    QTabBar* barra = PageControl1->tabBar();
    int posicao = 0;
    for (ui::TabSheet* aba :
         {TabSheet1, TabSheet2, tbFavorecido, TabSheet4, TabSheet3, TabSheet5, tabAnexos, Consultas->TabSheet6,
          Consultas->TabSheet7, tbs_Conversao, Consultas->tabTitulosAdiantamento,
          Consultas->tbHistoricoCancelamentoBaixa, Consultas->tbsHistoricoAprovacao})
        if (const int i = aba->PageIndex(); i >= 0)
            barra->moveTab(i, posicao++);
    PageControl1->SetActivePage(TabSheet1);
}

void TF_Titulo_Pagar_Detalhe::LigaAtalhos()
{
    // The payment history's print from anywhere in the window, as the
    // users know it from the history tab's menu.
    auto* atalhos = new ui::PopupMenu(this, QStringLiteral("PopupMenu2"));
    atalhos->AddItem(QStringLiteral("MenuItem6"), QStringLiteral("Imprime"), QStringLiteral("Ctrl+P"), [this] {
        if (HistoricoPagamento->b_imprimir->Enabled())
            HistoricoPagamento->b_imprimir->Click();
    });
    atalhos->AttachTo(this);
    PageControl1->OnChange = [this] { PageControl1Change(); };
}

// What the tabs add to the payable's own events, after what the window set.
void TF_Titulo_Pagar_Detalhe::LigaEventosTitulo()
{
    data::Query& titulo = *Titulo.Q_TituloPagar;
    // The value's exit: the cost rows follow it and a new payable takes the
    // exchange rate of its emission date.
    DBEdit7->OnExit = [this, anterior = DBEdit7->OnExit] {
        if (anterior)
            anterior();
        Custo->GeraCustoTituloPagar();
        if (Titulo.Q_TituloPagar->State() == data::dsInsert) {
            Favorecido->AtualizaCotacao();
            ConverteValorPeloIndice();
        }
    };
    titulo.BeforePost = [this, anterior = titulo.BeforePost](data::DataSet& d) {
        if (anterior)
            anterior(d);
        data::Query& t = *Titulo.Q_TituloPagar;
        // A payable with cost rows keeps within the company's due-date term.
        if (Custo->Q_Custo_Titulo_Pagar->Active() && !Custo->Q_Custo_Titulo_Pagar->IsEmpty()) {
            const int dias = Escalar(QStringLiteral("SELECT NVL(DIAS_VENCIMENTO_FUTURO_PAGAR, 0) FROM VORNA_FIN.PARAMETROS "
                                                    "WHERE CODIGO_EMPRESA = :EMPRESA"),
                                     {{"EMPRESA", t.FieldByName(u"CODIGO_EMPRESA").Value()}})
                                 .toInt();
            if (VencimentoAlemDoPermitido(dias, t.FieldByName(u"DATA_EMISSAO").AsDateTime().date(),
                                          t.FieldByName(u"DATA_VENCIMENTO").AsDateTime().date())) {
                ui::MessageDlg(QStringLiteral("Data vencimento maior que %1 dias!").arg(dias), ui::mtInformation, ui::mbOK);
                Abort();
            }
        }
        Favorecido->VerificaAntesDeGravar();
    };
    titulo.AfterPost = [this, anterior = titulo.AfterPost](data::DataSet& d) {
        if (anterior)
            anterior(d);
        // A replicated database keeps the payable in the company it was made in.
        if (core::LeConfiguracao(QStringLiteral("UTILIZA_REPLICACAO_DADOS")).toInt() == 1 &&
            !Titulo.Q_TituloPagar->FieldByName(u"CODIGO_EMPRESA").IsNull()) {
            DBEdit20->SetReadOnly(true);
            DBEdit20->SetColor(ui::ColorFromName(QStringLiteral("clBtnFace")));
            b_Empresa->SetEnabled(false);
        }
        AjustaOrigens();
    };
    titulo.AfterEdit = [this, anterior = titulo.AfterEdit](data::DataSet& d) {
        if (anterior)
            anterior(d);
        AjustaOrigens();
    };
    // A window that moves on to another payable (the last instalment made)
    // shows that one's rows.
    titulo.AfterOpen = [this, anterior = titulo.AfterOpen](data::DataSet& d) {
        if (anterior)
            anterior(d);
        origemAnterior_ = Titulo.Q_TituloPagar->FieldByName(u"ORIGEM").AsString();
        if (isVisible())
            MostraAbas();
    };
}

void TF_Titulo_Pagar_Detalhe::MostraAbas()
{
    // The offsets belong to the payable's own save, after the payable.
    OnCommit = [this](short operacao) {
        data::Query& t = *Titulo.Q_TituloPagar;
        if (operacao == 0 && desvincula_notas) {
            Executa(QStringLiteral("DELETE FROM VORNA_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                    {{"T", t.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").Value()}});
            desvincula_notas = false;
        }
        if (operacao == 0 && !compensacoes.empty())
            GravaCompensacoes(t.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat(),
                              t.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat(), compensacoes);
    };
    if (!Titulo.Q_TituloPagar->Active() || Titulo.Q_TituloPagar->IsEmpty())
        return;
    Custo->Abre();
    AbreModalidades();
    Favorecido->AbreConversao();
    Favorecido->MostraDocumento(Titulo.Q_TituloPagar->FieldByName(u"TIPO_PESSOA_FAVORECIDO_CCE").AsString());
    SpeedButton6->SetEnabled(!Titulo.Q_TituloPagar->FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").IsNull());
}

void TF_Titulo_Pagar_Detalhe::PageControl1Change()
{
    desabilita_origem_avulso();
    if (PageControl1->ActivePage() == TabSheet2)
        Custo->GeraCustoTituloPagar();
    else if (PageControl1->ActivePage() == TabSheet3) {
        HistoricoPagamento->MostraMoedaEstrangeira();
        // Nothing left to pay: no quotation of the day applies. A payable
        // that has none already is not taken for changed by a look at it.
        data::Query& t = *Titulo.Q_TituloPagar;
        if (Editando() && t.FieldByName(u"VALOR_ABERTO").AsFloat() == 0 && t.FieldByName(u"COTACAO_HOJE").AsFloat() != 0)
            t.FieldByName(u"COTACAO_HOJE").SetValue(0.0);
    }
    else if (PageControl1->ActivePage() == TabSheet4)
        AbreModalidades();
    else if (PageControl1->ActivePage() == tbFavorecido)
        Favorecido->MostraDocumento(Titulo.Q_TituloPagar->FieldByName(u"TIPO_PESSOA_FAVORECIDO_CCE").AsString());
}

void TF_Titulo_Pagar_Detalhe::AbreModalidades()
{
    data::Query& t = *Titulo.Q_TituloPagar;
    if (!t.Active() || t.IsEmpty() || t.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").IsNull())
        return;
    try {
        const payments::ValoresDoTitulo valores{ValorLiquidoCalculado(),
                                                HistoricoPagamento->SomaPagamentosTitulo()};
        Modalidades->Abre(t.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat(), SomenteConsulta(),
                          v_nota_entrada_fechado, &t.FieldByName(u"FINALIDADE_DOC"), valores);
    } catch (const data::DataError&) {
        // A payable not stored yet has no rows to show.
    }
}

// The company's shortest term between emission and due date, or the
// shortest of the commitments the payable is charged to; a payable that a
// conversion produced keeps the dates it was given.
void TF_Titulo_Pagar_Detalhe::VerificaPrazoMinimoVencimento()
{
    if (!AtivaOuDesativa)
        return;
    data::Query& t = *Titulo.Q_TituloPagar;
    const std::vector<QVariant> parametro =
        PrimeiraLinha(QStringLiteral("SELECT NVL(P.DIAS_MINIMO_VENCIMENTO, 0) FROM VORNA_FIN.PARAMETROS P "
                                     "WHERE P.CODIGO_EMPRESA = :LOCAL"),
                      {{"LOCAL", t.FieldByName(u"CODIGO_EMPRESA_LOCAL").Value()}});
    int minimo = parametro.empty() ? 0 : parametro[0].toInt();
    const QDate emissao = t.FieldByName(u"DATA_EMISSAO").AsDateTime().date();
    const QDate vencimento = t.FieldByName(u"DATA_VENCIMENTO").AsDateTime().date();
    const int prazo = parametro.empty() || !emissao.isValid() || !vencimento.isValid() ? 0 : emissao.daysTo(vencimento);
    const QVariant doEmpenho = Escalar(
        QStringLiteral("SELECT MIN(PE.DIAS_MINIMO_VENCIMENTO) FROM VORNA_FIN.CUSTO_TITULO_PAGAR C "
                       "JOIN VORNA_FIN.PARAMETROS P ON P.CODIGO_EMPRESA = :EMPRESA "
                       "JOIN VORNA_FIN.PARAMETROS_EMPENHO PE ON PE.ID_PARAMETRO = P.ID_PARAMETRO "
                       "AND PE.CODIGO_EMPENHO = C.CODIGO_EMPENHO WHERE C.SEQUENCIAL_TITULO_PAGAR = :T"),
        {{"EMPRESA", t.FieldByName(u"CODIGO_EMPRESA").Value()},
         {"T", t.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").Value()}});
    if (!doEmpenho.isNull() && doEmpenho.toInt() >= 0)
        minimo = doEmpenho.toInt();
    if (minimo <= 0 || prazo >= minimo)
        return;
    if (!Escalar(QStringLiteral("SELECT 1 FROM VORNA_FIN.ITEM_CONVERSAO_PAGAR WHERE SEQUENCIAL_TITULO_DESTINO = :T"),
                 {{"T", t.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").Value()}})
             .isNull())
        return;
    ui::MessageDlg(QStringLiteral("O prazo de vencimento deve ser maior que %1 dias!").arg(minimo), ui::mtInformation,
                   ui::mbOK);
    PageControl1->SetActivePage(TabSheet1);
    if (ui::CanFocus(DBDateEdit2))
        ui::FocusControl(DBDateEdit2);
    Abort();
}

void TF_Titulo_Pagar_Detalhe::Grava()
{
    VerificaPrazoMinimoVencimento();
    TF_DetailGrid2::Grava();
    gravou_ = true;
    // Stored with this save: not again.
    compensacoes.clear();
    Custo->GeraCustoTituloPagar();
}

// A payable whose rows must add up does not close until they do.
void TF_Titulo_Pagar_Detalhe::VerificaRateioAoFechar(ui::CloseAction& action)
{
    try {
        Custo->Verifica_Rateio();
    } catch (const EAbort&) {
        action = ui::CloseAction::None;
    }
}

} // namespace ne::payables
