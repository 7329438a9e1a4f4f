// Which controls of the payable's window may be used. Every show decides it
// again, in one sequence where later rules override earlier ones: a new
// payable opens its identifying fields; an endorsed or approved one keeps
// what the approval covered (a forecast keeps its terms); the road that
// opened the window and the payable's origin close what belongs elsewhere;
// a payable whose invoice is closed is only looked at. The close gives the
// controls back as they were designed.
#include "payables/titulo_pagar_detalhe.h"

#include "payables/anexos_titulo.h"
#include "payables/consulta_pagar.h"
#include "payables/consultas_titulo.h"
#include "payables/custo_titulo_pagar.h"
#include "payables/historico_pagamento.h"
#include "payables/ocorrencias_titulo.h"
#include "payables/payment_methods/modalidade_titulo_pagar.h"
#include "payables/payment_methods/titulo_pagar_modalidade.h"
#include "payables/titulo_pagar.h"

#include "core/u_vorna_db.h"
#include "core/u_vorna_screen.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"

#include <initializer_list>

namespace ne::payables {
namespace {

// Origins in the order of the radio group.
enum PosicaoOrigem { kNota = 0, kContrato, kAdiantamento, kOutras, kPrevisao, kAcademico, kConversao, kFolha };

// A field switched on is white and takes the keyboard; off it shows the
// button face. Buttons are only enabled or disabled.
void Liga(std::initializer_list<ui::Control*> controles, bool ligado)
{
    for (ui::Control* c : controles) {
        c->SetEnabled(ligado);
        if (c->IsA(ui::ControlKind::Button))
            continue;
        if (ligado)
            core::HabilitaEdicaoCampo(c, 1);
        else
            c->SetColor(ui::ColorFromName(QStringLiteral("clBtnFace")));
    }
}

void Escreve(std::initializer_list<ui::Control*> memos, bool gravavel)
{
    for (ui::Control* m : memos)
        core::HabilitaEdicaoCampo(m, gravavel ? 1 : 0);
}

bool Configuracao(const char* coluna, int valor)
{
    return core::LeConfiguracao(QString::fromLatin1(coluna)).toInt() == valor;
}

} // namespace

// What every rule of a show asks of the payable, read once before any rule
// runs: a rule that puts the payable in edit must not change what the later
// ones see.
struct TF_Titulo_Pagar_Detalhe::Habilitacao {
    bool insere = false;
    bool edita = false;
    bool aprovado = false;
    bool replicacao = false;
    QString origem;
};

void TF_Titulo_Pagar_Detalhe::HabilitaControles()
{
    data::Query& t = *Titulo.Q_TituloPagar;
    if (!t.Active() || t.IsEmpty())
        return;
    const Habilitacao h = LeHabilitacao();
    RotulaDataEmissao();
    if (h.insere)
        HabilitaTituloNovo(h);
    else if (Configuracao("APROVACAO_PAGAMENTO", 1))
        HabilitaPelaAprovacao(h);
    SegueEstradaDaNota(h);
    AtivaDesativaControle();
    HabilitaTituloMigrado();
    HabilitaMoedaEEmpresa(h);
    SugereLocalCobranca();
    RotulaColunaEmpenho();
    RestringeOrigensDeSistema(h);
    AtualizaFechamentoCambio();
    MostraCotacaoDia(false);
    RestringeAdiantamento(h);
    desabilita_origem_avulso();
    FechaAlteracaoDaLista(h);
    FechaTituloDeNotaFechada();
    habilita_origem_previsao();
    FechaPelaOrigem(h);
}

TF_Titulo_Pagar_Detalhe::Habilitacao TF_Titulo_Pagar_Detalhe::LeHabilitacao()
{
    data::Query& t = *Titulo.Q_TituloPagar;
    Habilitacao h;
    h.insere = t.State() == data::dsInsert;
    h.edita = t.State() == data::dsEdit;
    const QString situacao = t.FieldByName(u"SITUACAO_APROVACAO").AsString();
    h.aprovado = situacao == u"A" || situacao == u"V";
    h.replicacao = Configuracao("UTILIZA_REPLICACAO_DADOS", 1);
    // A payable saved without an origin belongs to an invoice.
    if ((h.insere || h.edita) && t.FieldByName(u"ORIGEM").AsString().isEmpty())
        t.FieldByName(u"ORIGEM").SetValue(QStringLiteral("M"));
    h.origem = t.FieldByName(u"ORIGEM").AsString();
    return h;
}

void TF_Titulo_Pagar_Detalhe::RotulaDataEmissao()
{
    if (auto* rotulo = findChild<ui::Label*>(QStringLiteral("DBDateEdit1_Label")))
        rotulo->SetCaption(core::LeConfiguracao(QStringLiteral("CALCULO_FATURAMENTO")).toString() == u"METODO_C"
                               ? QStringLiteral("Movimento")
                               : QStringLiteral("Emissão"));
}

void TF_Titulo_Pagar_Detalhe::MostraAbaDaNota(const QString& origem)
{
    const bool daNota = origem == u"M" || origem == u"T" || origem == u"A";
    Consultas->TabSheet6->SetTabVisible(daNota);
}

void TF_Titulo_Pagar_Detalhe::HabilitaTituloNovo(const Habilitacao& h)
{
    Liga({DBEdit20, b_Empresa, DBEdit15, B_Especie, DBEdit1, DBDateEdit2, DBDateEdit3, DBEdit4, b_indice, DBEdit7,
          DBEdit2, b_Fornecedor},
         true);
    MostraAbaDaNota(h.origem);
}

void TF_Titulo_Pagar_Detalhe::HabilitaPelaAprovacao(const Habilitacao& h)
{
    if (!h.aprovado) {
        Liga({DBEdit15, B_Especie, DBEdit1, DBDateEdit2, DBDateEdit3, DBEdit4, b_indice, DBEdit7, DBEdit2,
              b_Fornecedor, AdrockDBCalcEdit4, DBComboBox1, DBDateEdit4},
             true);
        MostraAbaDaNota(h.origem);
    } else if (h.origem != u"P") {
        // What the approval covered stays as approved.
        Liga({DBEdit13, B_Local, DBEdit15, B_Especie, DBDateEdit1, DBDateEdit2, DBDateEdit3, DBEdit4, b_indice,
              DBEdit7, DBEdit2, b_Fornecedor, AdrockDBCalcEdit4, DBComboBox1, DBDateEdit4},
             false);
        Liga({DBEdit1}, true);
        Consultas->TabSheet6->SetTabVisible(true);
        Escreve({edmObservacao, edmObservacaoPagEletronico}, true);
    } else {
        // An approved forecast is still to be given its final terms.
        Liga({DBEdit15, B_Especie, DBEdit1, DBDateEdit2, DBDateEdit3, DBEdit4, b_indice, DBEdit7}, true);
        Consultas->TabSheet6->SetTabVisible(false);
    }
    // A replicated database keeps each company's payables where they were made.
    Liga({DBEdit20, b_Empresa}, !h.replicacao);
    if (h.aprovado)
        HabilitaDistribuicaoPeloDireito();
}

void TF_Titulo_Pagar_Detalhe::HabilitaDistribuicaoPeloDireito()
{
    // Once approved, the cost split is changed only by those allowed to.
    const QVariant direito = Escalar(QStringLiteral("SELECT NVL(ALTERAR_DISTRIBUICAO, 0) FROM VORNA_RH.FUNCIONARIO "
                                                    "WHERE USERNAME = :USUARIO"),
                                     {{"USUARIO", core::UsuarioAtual().trimmed().toUpper()}});
    if (direito.isNull())
        return;
    altera_distribuicao = direito.toInt() != 0;
    Liga({Custo->b_adiciona, Custo->b_modifica, Custo->b_exclui}, altera_distribuicao);
}

void TF_Titulo_Pagar_Detalhe::SegueEstradaDaNota(const Habilitacao& h)
{
    if (flag != u"Adiciona" && flag != u"AdicionaImpostoRetido")
        return;
    // A due date that neither the purchase order nor the return bulletin
    // gave is for the user to type; a withheld tax's payable keeps its own.
    data::Query& t = *Titulo.Q_TituloPagar;
    if (flag == u"Adiciona" && InsereDataVencimentoTitulo.isEmpty() && (h.insere || h.edita)) {
        t.FieldByName(u"DATA_VENCIMENTO_ORIGINAL").Clear();
        t.FieldByName(u"DATA_VENCIMENTO").Clear();
    }
    AtualizaNomesEmpresas();
    if (DBDateEdit2->CanFocus())
        DBDateEdit2->SetFocus();
}

void TF_Titulo_Pagar_Detalhe::HabilitaMoedaEEmpresa(const Habilitacao& h)
{
    // The currency of a payable that has payments cannot change.
    if (DBEdit4->Enabled())
        Liga({DBEdit4, b_indice}, HistoricoPagamento->Q_Baixa->IsEmpty());
    if (h.insere)
        Liga({DBEdit20, b_Empresa}, true);
}

void TF_Titulo_Pagar_Detalhe::RotulaColunaEmpenho()
{
    const bool planoUnificado = plano_contas_unificado == 1;
    if (ui::GridColumn* coluna = Custo->grdCusto->Column(QStringLiteral("DESCRICAO_EMPENHO")))
        coluna->SetCaption(planoUnificado ? QStringLiteral("Conta Contábil") : QStringLiteral("Empenho"));
}

void TF_Titulo_Pagar_Detalhe::RestringeOrigensDeSistema(const Habilitacao& h)
{
    // A conversion's payables are made by the conversion; payroll ones by the payroll.
    RG_Origem->SetItemEnabled(kConversao, false);
    if (h.origem == u"O")
        RG_Origem->SetEnabled(false);
    if (h.insere || h.edita)
        RG_Origem->SetItemEnabled(kFolha, false);
    if (h.origem != u"L")
        return;
    Liga({DBEdit1,   DBEdit2,   DBEdit13,        DBEdit15,   DBEdit20,    DBEdit4,   DBEdit7,  dbMultaPerc,
          dbMoraPerc, DBEdit12, DBEdit8,         DBEdit9,    DBEdit14,    DBEdit11,  DBEdit16, DBEdit10,
          dbEdtTaxaBoleto, B_Local, b_Empresa,   B_Especie,  b_Fornecedor, b_indice, b_Banco,  DBDateEdit1,
          DBDateEdit2, DBDateEdit3, DBDateEdit4, edmObservacao, DBComboBox1, AdrockDBCalcEdit4, RG_Origem},
         false);
    Escreve({edmObservacaoPagEletronico}, true);
}

void TF_Titulo_Pagar_Detalhe::RestringeAdiantamento(const Habilitacao& h)
{
    RG_Origem->SetItemEnabled(kAdiantamento, false);
    if (h.origem == u"A")
        Liga({RG_Origem, DBEdit2, b_Fornecedor, b_parcela}, false);
}

void TF_Titulo_Pagar_Detalhe::FechaAlteracaoDaLista(const Habilitacao& h)
{
    // A stored payable changed from the list keeps its identity and amount.
    if (h.edita && ListaNaTela && ListaNaTela())
        Liga({DBEdit20, b_Empresa, DBEdit15, B_Especie, DBEdit1, DBEdit2, b_Fornecedor, DBDateEdit2, DBDateEdit3,
              DBEdit4, b_indice, DBEdit7, DBEdit11, RG_Origem, AdrockDBCalcEdit4, DBDateEdit4},
             false);
}

void TF_Titulo_Pagar_Detalhe::FechaTituloDeNotaFechada()
{
    // A payable of a closed invoice, or of one of its tax lines, is only
    // looked at: its cost rows and payment methods may still be corrected.
    if (!v_nota_entrada_fechado && Titulo.Q_TituloPagar->FieldByName(u"SEQUENCIAL_TRIBUTACAO_ENTRADA").IsNull())
        return;
    core::HabilitaComponentes(findChild<QWidget*>(QStringLiteral("Panel1")), false);
    core::HabilitaComponentes(PageControl1, false);
    Liga({Custo->b_modifica, Modalidades->SpeedButton2}, true);
    Liga({Custo->b_adiciona, b_parcela, Modalidades->SpeedButton3, Custo->b_exclui}, false);
    if (v_nota_entrada_fechado) {
        Liga({AdrockDBCalcEdit4, DBComboBox1}, false);
    } else {
        Escreve({edmObservacao, edmObservacaoPagEletronico}, true);
        // A tax line's payment method may still be taken back; there is
        // nothing to delete while it has none.
        Modalidades->SpeedButton3->SetEnabled(!Modalidades->Q_Titulo_Modalidade->IsEmpty());
        TabSheet5->SetEnabled(true);
        Ocorrencias->Habilita(true);
    }
}

void TF_Titulo_Pagar_Detalhe::FechaPelaOrigem(const Habilitacao& h)
{
    if (h.origem == u"T") {
        B_Novo->SetVisible(false);
        B_Novo->SetEnabled(false);
        Novo1->SetVisible(false);
        Novo1->SetEnabled(false);
    }
    // An invoice's payable belongs to the invoice's company and partner.
    if (h.origem == u"M")
        Liga({DBEdit20, b_Empresa, DBEdit2, b_Fornecedor}, false);
    // Only an other-expenses payable being entered may be dated back, within
    // the configured days.
    Liga({DBDateEdit1}, Titulo.HabilitarDataEmissao());
}

void TF_Titulo_Pagar_Detalhe::HabilitaTituloMigrado()
{
    if (core::LeConfiguracao(QStringLiteral("CALCULO_FATURAMENTO")).toString() != u"METODO_C")
        return;
    data::Query& t = *Titulo.Q_TituloPagar;
    const std::vector<QVariant> gravado =
        PrimeiraLinha(QStringLiteral("SELECT NUMERO_RECNO_DATAFLEX, SITUACAO_APROVACAO FROM VORNA_FIN.TITULO_PAGAR "
                                     "WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                      {{"T", t.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").Value()}});
    const bool migrado = !gravado.empty() && !gravado[0].toString().trimmed().isEmpty();
    if (migrado)
        Liga({DBEdit13, B_Local, DBEdit2, b_Fornecedor}, true);
    const bool edita = t.State() == data::dsEdit;
    if (!edita && t.State() != data::dsInsert)
        return;
    bool local = DBEdit13->Enabled();
    if (migrado) {
        local = true;
    } else if (edita) {
        // The place is still changed while the payable is more than a day
        // from its due date (the server's day).
        const QDate vencimento = t.FieldByName(u"DATA_VENCIMENTO_ORIGINAL").AsDateTime().date();
        local = vencimento.isValid() && core::DataHoraServidor().date().daysTo(vencimento) > 1;
    }
    // A payable of the invoice being entered, or one nobody endorsed yet,
    // may still change its place.
    const bool estradaNota = flag == u"Adiciona" || flag == u"AdicionaImpostoRetido";
    if (edita && (estradaNota || (!gravado.empty() && gravado[1].toString() == u"N")))
        local = true;
    Liga({DBEdit13, B_Local}, local);
}

void TF_Titulo_Pagar_Detalhe::AtualizaNomesEmpresas()
{
    data::Query& t = *Titulo.Q_TituloPagar;
    if (!Editando())
        return;
    const auto nome = [](const QVariant& empresa) {
        return Escalar(QStringLiteral("SELECT RAZAO_SOCIAL FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :E"),
                       {{"E", empresa}});
    };
    t.FieldByName(u"RAZAO_SOCIAL_LOCAL").SetValue(nome(t.FieldByName(u"CODIGO_EMPRESA_LOCAL").Value()));
    t.FieldByName(u"RAZAO_SOCIAL_EMPRESA").SetValue(nome(t.FieldByName(u"CODIGO_EMPRESA").Value()));
}

void TF_Titulo_Pagar_Detalhe::SugereLocalCobranca()
{
    data::Query& t = *Titulo.Q_TituloPagar;
    if (t.FieldByName(u"ORIGEM").AsString() != u"M")
        return;
    // The user pays an invoice's payables from the place set for the company.
    const std::vector<QVariant> local = PrimeiraLinha(
        QStringLiteral("SELECT P.CODIGO_EMPRESA_LOCAL, E.RAZAO_SOCIAL FROM VORNA_FIN.PARAMETRO_LOCAL_COBRANCA P "
                       "JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA_LOCAL "
                       "WHERE P.CODIGO_EMPRESA = :EMPRESA AND UPPER(P.USUARIO) = :USUARIO"),
        {{"EMPRESA", t.FieldByName(u"CODIGO_EMPRESA").Value()}, {"USUARIO", core::UsuarioAtual().trimmed().toUpper()}});
    if (local.empty()) {
        // Nothing set: the user chooses, unless the payable is only looked at.
        if (AtivaOuDesativa)
            Liga({DBEdit13, B_Local}, true);
        return;
    }
    if (t.State() == data::dsInsert || t.FieldByName(u"CODIGO_EMPRESA_LOCAL").AsFloat() == 0) {
        if (t.State() != data::dsInsert && t.State() != data::dsEdit)
            t.Edit();
        t.FieldByName(u"CODIGO_EMPRESA_LOCAL").SetValue(local[0]);
        t.FieldByName(u"RAZAO_SOCIAL_LOCAL").SetValue(local[1]);
    }
    Liga({DBEdit13, B_Local}, false);
}

void TF_Titulo_Pagar_Detalhe::AtivaDesativaControle()
{
    if (AtivaOuDesativa) {
        Liga({DBEdit20, b_Empresa}, !Configuracao("UTILIZA_REPLICACAO_DADOS", 1));
        Liga({DBEdit13, B_Local, b_parcela, Custo->b_adiciona, Custo->b_modifica, Custo->b_exclui, DBEdit4,
              dbMultaPerc, dbMoraPerc, DBEdit12, DBEdit8, DBEdit9, DBEdit16, DBEdit10, DBEdit11, DBEdit14, b_indice,
              b_Banco, DBEdit1, dbEdtTaxaBoleto},
             true);
        Adiciona1->SetEnabled(true);
        Modifica1->SetEnabled(true);
        Exclui1->SetEnabled(true);
        Ocorrencias->Habilita(true);
        Escreve({edmObservacao, edmObservacaoPagEletronico}, true);
        Anexos->cxGridAnexos->SetEnabled(true);
        return;
    }
    // Looked at only: nothing of the document changes, and no instalments
    // are cut from it.
    Liga({DBEdit13, B_Local, b_parcela}, false);
    Ocorrencias->Habilita(false);
    if (!altera_distribuicao)
        Liga({Custo->b_adiciona, Custo->b_modifica, Custo->b_exclui}, false);
    for (ui::MenuItem* item : {Novo1, Adiciona1, Modifica1, Exclui1})
        item->SetEnabled(false);
    B_Novo->SetEnabled(false);
    Liga({DBEdit4, dbMultaPerc, dbMoraPerc, DBEdit12, DBEdit8, DBEdit9, DBEdit16, DBEdit10, DBEdit11, DBEdit14, b_indice,
          b_Banco, dbEdtTaxaBoleto, DBEdit15, DBEdit2, B_Especie, b_Fornecedor, DBDateEdit1, DBDateEdit2, DBDateEdit3,
          DBEdit7, AdrockDBCalcEdit4, DBComboBox1, DBDateEdit4, DBEdit1},
         false);
    Liga({DBEdit20, b_Empresa}, !Configuracao("UTILIZA_REPLICACAO_DADOS", 1));
    Escreve({edmObservacao, edmObservacaoPagEletronico}, false);
}

void TF_Titulo_Pagar_Detalhe::habilita_origem_previsao()
{
    data::Query& t = *Titulo.Q_TituloPagar;
    const QString situacao = t.FieldByName(u"SITUACAO_APROVACAO").AsString();
    if (t.State() != data::dsEdit || t.FieldByName(u"ORIGEM").AsString() != u"P" ||
        (situacao != u"N" && situacao != u"V"))
        return;
    // An editable forecast can only become an other-expenses payable.
    Liga({DBDateEdit2, DBDateEdit3, DBEdit7, DBEdit1, DBEdit15, B_Especie, Custo->b_adiciona, Custo->b_modifica,
          Custo->b_exclui},
         true);
    Escreve({edmObservacao, edmObservacaoPagEletronico}, true);
    RG_Origem->SetEnabled(true);
    core::HabilitaEdicaoCampo(RG_Origem, 1);
    for (int i = kNota; i <= kFolha; ++i)
        RG_Origem->SetItemEnabled(i, i == kOutras);
}

void TF_Titulo_Pagar_Detalhe::desabilita_origem_avulso()
{
    const QString origem = Titulo.Q_TituloPagar->FieldByName(u"ORIGEM").AsString();
    if (!ListaNaTela || !ListaNaTela() || (origem != u"D" && origem != u"P"))
        return;
    for (int i = kNota; i <= kConversao; ++i)
        RG_Origem->SetItemEnabled(i, i == kOutras);
}

void TF_Titulo_Pagar_Detalhe::RG_OrigemClick()
{
    data::Query& t = *Titulo.Q_TituloPagar;
    const int indice = RG_Origem->ItemIndex();
    const QString nova = RG_Origem->ValueOf(indice);
    // Only the user's choice while the payable is being entered or changed.
    if (!isVisible() || !Editando() || nova == origemAnterior_)
        return;
    Consultas->TabSheet6->SetTabVisible(indice <= kAdiantamento);
    Liga({DBEdit20}, indice > kAdiantamento);
    if (t.State() == data::dsEdit && Configuracao("UTILIZA_REPLICACAO_DADOS", 1))
        Liga({DBEdit20, b_Empresa}, false);
    SugereLocalCobranca();
    // Another origin pays no invoice: the links go with the payable's save,
    // so that leaving without saving keeps them.
    if (indice > kAdiantamento && !Consultas->Q_NotaEntrada->IsEmpty()) {
        if (ui::MessageDlg(QStringLiteral("As notas relacionadas ao título serão excluidas!\rConfirma a exclusão?"),
                           ui::mtWarning, ui::mbYesNo) != ui::mrYes) {
            t.FieldByName(u"ORIGEM").SetValue(origemAnterior_);
            RG_Origem->SetFocus();
            return;
        }
        desvincula_notas = true;
        t.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").Clear();
    }
    origemAnterior_ = nova;
    MostraCamposOrigem();
}

void TF_Titulo_Pagar_Detalhe::AjustaOrigens()
{
    const bool academico = Configuracao("UTILIZA_ACADEMICO", 1);
    if (Titulo.Q_TituloPagar->FieldByName(u"ORIGEM").AsString() == u"O")
        RG_Origem->SetEnabled(false);
    else
        RG_Origem->SetItemEnabled(academico ? kConversao : kAcademico, false);
    RG_Origem->SetItemEnabled(academico ? kFolha : kConversao, false);
    // Advances are entered from their own window.
    RG_Origem->SetItemEnabled(kAdiantamento, false);
    desabilita_origem_avulso();
}

void TF_Titulo_Pagar_Detalhe::RestauraControles()
{
    Liga({DBEdit1,    DBEdit2,   DBEdit13,  DBEdit15,  DBEdit20,   DBEdit4,     DBEdit7,     dbMultaPerc,
          dbMoraPerc, DBEdit12,  DBEdit8,   DBEdit9,   DBEdit14,   DBEdit11,    DBEdit16,    DBEdit10,
          dbEdtTaxaBoleto, B_Local, b_Empresa, B_Especie, b_Fornecedor, b_indice, b_Banco,   DBDateEdit2,
          DBDateEdit3, DBDateEdit4, edmObservacao, edmObservacaoPagEletronico, DBComboBox1, AdrockDBCalcEdit4},
         true);
    RG_Origem->SetEnabled(true);
    for (int i = kNota; i <= kFolha; ++i)
        RG_Origem->SetItemEnabled(i, true);
}

void TF_Titulo_Pagar_Detalhe::AtualizaFechamentoCambio()
{
    data::Query& t = *Titulo.Q_TituloPagar;
    auto* painel = findChild<ui::Panel*>(QStringLiteral("pnlFechamentoCambio"));
    bool visivel = false;
    try {
        const QVariant nacional = core::LeConfiguracao(QStringLiteral("MOEDA_NACIONAL"));
        visivel = t.Active() && !t.IsEmpty() && t.FieldByName(u"CODIGO_INDICE").AsInteger() != nacional.toInt();
    } catch (const std::exception&) {
        visivel = false;
    }
    painel->SetVisible(visivel);
    if (visivel || !t.Active() || t.IsEmpty())
        return;
    // A payable in the national currency has no exchange closing.
    if (t.FieldByName(u"DATA_FECHAMENTO_CAMBIO").IsNull() && t.FieldByName(u"VALOR_FECHAMENTO_CAMBIO").AsFloat() == 0)
        return;
    if (t.State() != data::dsEdit && t.State() != data::dsInsert)
        t.Edit();
    t.FieldByName(u"DATA_FECHAMENTO_CAMBIO").Clear();
    t.FieldByName(u"VALOR_FECHAMENTO_CAMBIO").SetValue(0.0);
}

void TF_Titulo_Pagar_Detalhe::MostraCotacaoDia(bool leCotacao)
{
    data::Query& t = *Titulo.Q_TituloPagar;
    const QVariant indice = t.FieldByName(u"CODIGO_INDICE").Value();
    const bool mostra = !indice.isNull() &&
                        indice.toInt() != core::LeConfiguracao(QStringLiteral("MOEDA_NACIONAL")).toInt() &&
                        indice.toInt() != core::LeConfiguracao(QStringLiteral("MOEDA_ESTRANGEIRA1")).toInt();
    Label45->SetVisible(mostra);
    DBText28->SetVisible(mostra);
    if (!mostra || !leCotacao)
        return;
    // The rate of the server's day, with the day it is of.
    const QDate hoje = core::DataHoraServidor().date();
    const double cotacao = Escalar(QStringLiteral("SELECT VORNA_FIN.VALOR_INDICE(:I, :HOJE) FROM DUAL"),
                                   {{"I", indice}, {"HOJE", QDateTime(hoje, QTime(0, 0))}})
                               .toDouble();
    t.FieldByName(u"COTACAO_DIA")
        .SetValue(hoje.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") +
                  QString::number(cotacao, 'f', 3).replace(u'.', u','));
}

void TF_Titulo_Pagar_Detalhe::DBEdit4Exit()
{
    data::Query& t = *Titulo.Q_TituloPagar;
    if (Editando()) {
        if (t.FieldByName(u"CODIGO_INDICE").IsNull()) {
            ui::MessageDlg(QStringLiteral("Moeda Inválida"), ui::mtWarning, ui::mbOK);
            DBEdit4->SetFocus();
            return;
        }
        t.FieldByName(u"DESCRICAO_INDICE")
            .SetValue(Escalar(QStringLiteral("SELECT DESCRICAO FROM VORNA_FIN.INDICE WHERE CODIGO_INDICE = :I"),
                              {{"I", t.FieldByName(u"CODIGO_INDICE").Value()}}));
    }
    MostraCotacaoDia(true);
    AtualizaFechamentoCambio();
    HistoricoPagamento->MostraMoedaEstrangeira();
}

void TF_Titulo_Pagar_Detalhe::DBEdit15Exit()
{
    data::Query& t = *Titulo.Q_TituloPagar;
    if (!Editando())
        return;
    // Only the species the user was given.
    const QVariant descricao =
        Escalar(QStringLiteral("SELECT E.DESCRICAO FROM VORNA_FIN.ESPECIE_TITULO E JOIN VORNA_FIN.ESPECIE_TITULO_USUARIO U "
                               "ON U.ID_ESPECIE_TITULO = E.SEQUENCIAL_ESPECIE_TITULO "
                               "WHERE E.CODIGO_ESPECIE = :C AND U.USUARIO = :USUARIO"),
                {{"C", t.FieldByName(u"CODIGO_ESPECIE").AsString().trimmed()},
                 {"USUARIO", core::UsuarioAtual().trimmed().toUpper()}});
    if (descricao.toString().isEmpty()) {
        ui::MessageDlg(QStringLiteral("Espécie de título não permitida para o usuário! Por favor, verifique!"),
                       ui::mtInformation, ui::mbOK);
        t.FieldByName(u"CODIGO_ESPECIE").Clear();
        t.FieldByName(u"DESCRICAO_ESPECIE_TITULO").Clear();
        return;
    }
    t.FieldByName(u"DESCRICAO_ESPECIE_TITULO").SetValue(descricao);
}

} // namespace ne::payables
