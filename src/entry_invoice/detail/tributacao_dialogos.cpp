/*
 * Builds two dialogs that edit the current row of the datasets behind an invoice's taxes tab: one
 * for ICMS or IPI lines, the other for further taxes and withholdings. The bound controls write
 * straight into the row, while the handlers look up descriptions and permissions in the database
 * and fill in the dependent fields. Both dialogs read the invoice form for its freight flag, and
 * the second also for its status, category and country. In the second dialog, FormShow must record
 * the row's base and rate before the amount handlers run, because a change is detected by
 * comparing with those recorded values.
 */
#include "entry_invoice/detail/tributacao_dialogos.h"

#include "entry_invoice/detail/detalhes_nota.h"
#include "forms/form_building.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/consulta.h"

#include "forms/pesquisa_global.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

#include <QApplication>
#include <QScopeGuard>

namespace ne::entry_invoice {

namespace {


// A null query counts as not editing. DBEdit4Exit, ValorExit and chkLiberadoImpostoClick ask this
// before writing to the row, because FormShow also runs them for a row that may merely be on
// display.
bool Editando(const data::Query* q)
{
    return q && (q->State() == data::dsEdit || q->State() == data::dsInsert);
}

} // namespace

// ------------------------------------------------------------ ICMS/IPI line

TF_Nota_Entrada_Detalhe_Tributacao_Novo::TF_Nota_Entrada_Detalhe_Tributacao_Novo(TF_Nota_Entrada_Detalhe_Novo& nota,
                                                                                 data::DataSource* linhas)
    : TF_DetailGrid2(&nota, QStringLiteral("F_Nota_Entrada_Detalhe_Tributacao_Novo")), nota_(nota)
{
    SetCaption(QStringLiteral("Nota Entrada Tributação Detalhe "));
    resize(520, 300);
    PnlTributacao = new ui::Panel(this, QStringLiteral("PnlTributacao"));
    PnlTributacao->SetBounds(0, 40, 520, 260);
    rtipoimposto = new ui::DBRadioGroup(PnlTributacao, QStringLiteral("rtipoimposto"), QStringLiteral("Tipo Imposto"),
                                        {QStringLiteral("ICMS"), QStringLiteral("IPI")},
                                        {QStringLiteral("1"), QStringLiteral("2")}, linhas,
                                        QStringLiteral("CODIGO_TIPO_IMPOSTO"));
    rtipoimposto->SetBounds(8, 4, 120, 70);
    cx = new ui::DBRadioGroup(PnlTributacao, QStringLiteral("cx"), QStringLiteral("Tipo"),
                              {QStringLiteral("Tributado"), QStringLiteral("Isentas"), QStringLiteral("Outras"),
                               QStringLiteral("Diferença"), QStringLiteral("Substituição Tributária")},
                              {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                               QStringLiteral("5")},
                              linhas, QStringLiteral("CODIGO_TIPO_TRIBUTACAO"));
    cx->SetBounds(136, 4, 200, 130);
    DBEdit1 = forms::CampoRotulado(PnlTributacao, "DBEdit1", "Base Cálculo", linhas, "BASE_CALCULO", 344, 4);
    DBEdit2 = forms::CampoRotulado(PnlTributacao, "DBEdit2", "Alíquota (%)", linhas, "ALIQUOTA", 344, 46);
    DBEdit3 = forms::CampoRotulado(PnlTributacao, "DBEdit3", "Valor Imposto", linhas, "IMPOSTO_CREDITADO", 344, 88);
    DBEdit4 = forms::CampoRotulado(PnlTributacao, "DBEdit4", "Alíquota Correspondente (%)", linhas, "ALIQUOTA_ICMS_CORRESP", 8, 140, 160);
    DBEdit5 = forms::CampoRotulado(PnlTributacao, "DBEdit5", "Observações", linhas, "OBSERVACOES", 8, 182, 500);
    // Choosing ICMS or IPI reapplies the locking rules, while leaving the treatment group fills in
    // the notes of a new line.
    rtipoimposto->OnClick = [this] { HabilitaDesabilita(); };
    cx->OnExit = [this] { cxExit(); };
    // The line is all on the panel: leaving it for another control of the
    // dialog is done with the line, which is saved and the dialog closed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* antes, QWidget* agora) {
        // A null pointer means focus came from or went to no widget of this application, as when
        // the user switches programs, and a different window may be a message box; neither counts
        // as leaving. Moving from DBEdit1 to DBEdit5 stays inside the panel and is ignored, while
        // moving from DBEdit5 to a button of the dialog outside the panel goes on to save.
        if (!antes || !agora || !isVisible() || agora->window() != window() || !PnlTributacao->isAncestorOf(antes) ||
            agora == PnlTributacao || PnlTributacao->isAncestorOf(agora))
            return;
        // After the field left has stored what was typed in it.
        QMetaObject::invokeMethod(
            this, [this] { ui::RunHandler(this, [this] { PnlTributacaoExit(); }); }, Qt::QueuedConnection);
    });
}

// Does nothing unless the row is being edited or inserted, so a queued call that arrives after the
// line was already saved has no effect.
void TF_Nota_Entrada_Detalhe_Tributacao_Novo::PnlTributacaoExit()
{
    if (saindoDoPainel_ || !MainTable || !Editando(MainTable))
        return;
    // Saving can itself move the focus or show a message, which could queue this call again while
    // the first is still running. The flag stops that second save, and the scope guard clears it
    // even when B_GravaClick leaves by an exception, so a later exit can still save.
    saindoDoPainel_ = true;
    const auto fim = qScopeGuard([this] { saindoDoPainel_ = false; });
    B_GravaClick();
}

void TF_Nota_Entrada_Detalhe_Tributacao_Novo::FormShow()
{
    FirstTabField = DBEdit1;
    TF_DetailGrid2::FormShow();
    // A row whose tax is neither ICMS (1) nor IPI (2) starts as ICMS, Tributado. For a new line on
    // an invoice that is not freight, HabilitaDesabilita then changes the treatment from 1 to 2,
    // Isentas.
    const int imposto = MainTable->FieldByName(u"CODIGO_TIPO_IMPOSTO").AsInteger();
    if (imposto != 1 && imposto != 2) {
        MainTable->FieldByName(u"CODIGO_TIPO_IMPOSTO").SetValue(1);
        MainTable->FieldByName(u"CODIGO_TIPO_TRIBUTACAO").SetValue(1);
    }
    HabilitaDesabilita();
}

// Runs when the dialog is shown and again on a click of the tax type. On a new line, changing from
// ICMS to IPI therefore puts the treatment back to 2, even if 3 had been chosen.
void TF_Nota_Entrada_Detalhe_Tributacao_Novo::HabilitaDesabilita()
{
    data::Query& linha = *MainTable;
    const bool frete = nota_.MainTable->FieldByName(u"EH_FRETE").AsInteger() != 0;
    // An existing line must be in edit state and carry ORIGEM "M"; a new one needs no origin yet.
    // A freight invoice locks both cases.
    const bool editavel = !frete && (linha.State() == data::dsInsert ||
                                     (linha.State() == data::dsEdit && linha.FieldByName(u"ORIGEM").AsString() == u"M"));
    for (ui::Control* c : std::initializer_list<ui::Control*>{DBEdit1, rtipoimposto, cx, DBEdit4})
        forms::Habilita(c, editavel);
    // Rate and amount stay locked here even on an editable line; the user supplies the base, the
    // corresponding rate and the notes.
    forms::Habilita(DBEdit2, false);
    forms::Habilita(DBEdit3, false);
    if (!editavel)
        return;
    forms::Habilita(DBEdit5, true);
    // Only exempt and other amounts are typed; taxed ones come from the items.
    if (linha.State() == data::dsInsert)
        linha.FieldByName(u"CODIGO_TIPO_TRIBUTACAO").SetValue(2);
    // These are zero-based positions, not stored values: 0, 3 and 4 are the items storing 1, 4 and
    // 5. That leaves positions 1 and 2, Isentas (2) and Outras (3), open to choice.
    for (int i : {0, 3, 4})
        cx->SetItemEnabled(i, false);
}

// Replaces the notes of a new line with the text the invoice form gives for this tax, treatment
// and company. An existing line returns early, so its notes are kept. Since this repeats on each
// exit from the group, notes typed earlier on a new line are overwritten.
void TF_Nota_Entrada_Detalhe_Tributacao_Novo::cxExit()
{
    if (MainTable->State() != data::dsInsert)
        return;
    MainTable->FieldByName(u"OBSERVACOES")
        .SetValue(nota_.Observacao_Imposto(nota_.Edit1->Text().trimmed().toDouble(),
                                           MainTable->FieldByName(u"CODIGO_TIPO_IMPOSTO").AsFloat(),
                                           MainTable->FieldByName(u"CODIGO_TIPO_TRIBUTACAO").AsFloat(),
                                           nota_.MainTable->FieldByName(u"CODIGO_EMPRESA").AsFloat()));
}

void TF_Nota_Entrada_Detalhe_Tributacao_Novo::B_NovoClick()
{
    TF_DetailGrid2::B_NovoClick();
    // HabilitaDesabilita may have locked the tax type for the line shown before, so it is opened
    // again for the new one.
    rtipoimposto->SetEnabled(true);
}

// ------------------------------------------------------------ other tax

TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo::TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo(
    TF_Nota_Entrada_Detalhe_Novo& nota, data::DataSource* linhas)
    : TF_DetailGrid2(&nota, QStringLiteral("F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo")), nota_(nota)
{
    SetCaption(QStringLiteral("Detalhes Imposto"));
    resize(520, 260);
    auto* p = new ui::Panel(this, QStringLiteral("Panel1"));
    p->SetBounds(0, 40, 520, 220);
    DBEdit4 = forms::CampoRotulado(p, "DBEdit4", "Imposto", linhas, "CODIGO_TIPO_IMPOSTO", 8, 4, 60);
    b_imposto = new ui::SpeedButton(p, QStringLiteral("b_imposto"), QStringLiteral("..."));
    b_imposto->SetBounds(70, 20, 24, 22);
    DBText3 = new ui::DBText(p, QStringLiteral("DBText3"), linhas, QStringLiteral("NOME_IMPOSTO"));
    DBText3->SetBounds(98, 20, 300, 22);
    // The retention code, its search button and its description share a panel of their own, so
    // DBEdit4Exit can show or hide them together.
    PanelCodigoRetencao = new ui::Panel(p, QStringLiteral("PanelCodigoRetencao"));
    PanelCodigoRetencao->SetBounds(0, 46, 520, 44);
    DBEdit5 = forms::CampoRotulado(PanelCodigoRetencao, "DBEdit5", "Código Retenção", linhas, "CODIGO_RETENCAO", 8, 0, 60);
    b_CodigoRetencao = new ui::SpeedButton(PanelCodigoRetencao, QStringLiteral("b_CodigoRetencao"), QStringLiteral("..."));
    b_CodigoRetencao->SetBounds(70, 16, 24, 22);
    DBText1 = new ui::DBText(PanelCodigoRetencao, QStringLiteral("DBText1"), linhas,
                             QStringLiteral("DESCRICAO_CODIGO_RETENCAO"));
    DBText1->SetBounds(98, 16, 400, 22);
    DBEdit1 = forms::CampoRotulado(p, "DBEdit1", "Base Cálculo", linhas, "BASE_CALCULO", 8, 94);
    DBEdit2 = forms::CampoRotulado(p, "DBEdit2", "Alíquota (%)", linhas, "ALIQUOTA", 136, 94, 80);
    DBEdit3 = forms::CampoRotulado(p, "DBEdit3", "Valor", linhas, "IMPOSTO_CREDITADO", 224, 94);
    chkLiberadoImposto = new ui::DBCheckBox(p, QStringLiteral("chkLiberadoImposto"), QString(), linhas,
                                            QStringLiteral("LIBERADO_IMPOSTO_CREDITADO"));
    chkLiberadoImposto->SetBounds(350, 110, 24, 22);
    chkLiberadoImposto->SetHint(QStringLiteral("Alterar o valor do imposto"));
    DBEdit4->OnExit = [this] { DBEdit4Exit(); };
    DBEdit5->OnExit = [this] { DBEdit5Exit(); };
    b_imposto->OnClick = [this] { b_impostoClick(); };
    b_CodigoRetencao->OnClick = [this] { b_CodigoRetencaoClick(); };
    // Each field hands over its own remembered value by reference, so ValorExit can compare it
    // with the new one and then update the right member.
    DBEdit1->OnExit = [this] { ValorExit(baseCalculo_Old, DBEdit1); };
    DBEdit2->OnExit = [this] { ValorExit(aliquota_Old, DBEdit2); };
    chkLiberadoImposto->OnClick = [this] { chkLiberadoImpostoClick(); };
    forms::LigaF3(DBEdit4, b_imposto);
    forms::LigaF3(DBEdit5, b_CodigoRetencao);
}

// Returns a parenthesised SQL list that b_impostoClick and DBEdit4Exit both append after NOT IN,
// so a searched code and a typed one meet the same exclusion. Code 3, for example, is accepted on
// a freight invoice and refused on others. The list must not become empty, as "()" is not valid
// there.
QString TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo::TiposExcluidos() const
{
    return nota_.MainTable->FieldByName(u"EH_FRETE").AsInteger() != 0 ? QStringLiteral("(1, 2)")
                                                                       : QStringLiteral("(1, 2, 3, 4, 8, 11)");
}

void TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo::FormShow()
{
    FirstTabField = DBEdit4;
    TF_DetailGrid2::FormShow();
    data::Query& linha = *MainTable;
    // Running the exit of a tax already chosen brings its name and fixed rate and decides whether
    // the retention panel shows. It also refuses the tax if the invoice's category does not allow
    // it.
    if (linha.FieldByName(u"CODIGO_TIPO_IMPOSTO").AsFloat() > 0)
        DBEdit4Exit();
    const QString situacao = nota_.Situacao();
    const bool aberta = situacao != u"F" && situacao != u"C";
    for (ui::Button* b : {B_Novo, B_Grava})
        b->SetEnabled(aberta);
    Novo1->SetEnabled(aberta);
    Grava1->SetEnabled(aberta);
    for (ui::Control* c : std::initializer_list<ui::Control*>{DBEdit1, DBEdit2, DBEdit3, chkLiberadoImposto})
        forms::Habilita(c, aberta);
    const bool novo = linha.State() == data::dsInsert;
    // The tax and its retention code can be chosen while the row is new; on an existing row they
    // stay locked, and the base, rate and amount remain open if the status allows.
    for (ui::Control* c : std::initializer_list<ui::Control*>{DBEdit4, DBEdit5, b_imposto, b_CodigoRetencao})
        forms::Habilita(c, aberta && novo);
    // The loop over the value fields has just enabled the rate again, undoing what DBEdit4Exit did
    // for a fixed-rate tax ("F"), so it is locked once more.
    if (aberta && !novo && linha.FieldByName(u"TIPO_ALIQUOTA_IMP_RETENCAO").AsString() == u"F")
        forms::Habilita(DBEdit2, false);
    if (DBEdit4->CanFocus())
        DBEdit4->SetFocus();
    else if (DBEdit1->CanFocus())
        DBEdit1->SetFocus();
    // Taken after DBEdit4Exit, which may have replaced the rate with the fixed one. Without these
    // starting values, merely passing through the base field would look like a change and withdraw
    // the release of a typed amount.
    baseCalculo_Old = linha.FieldByName(u"BASE_CALCULO").AsFloat();
    aliquota_Old = linha.FieldByName(u"ALIQUOTA").AsFloat();
    // Brings the amount field's read-only state and colour in line with the row. If the row is
    // being edited and its amount is not released, this also recomputes the amount at once.
    chkLiberadoImpostoClick();
}

void TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo::b_impostoClick()
{
    if (DBEdit4->CanFocus())
        DBEdit4->SetFocus();
    data::Query& nota = *nota_.MainTable;
    // Offers entry taxes of the invoice's country that are open to all categories or linked to
    // this one. A null PERMITIR_TODAS_CATEGORIAS counts as 1, open to all, the same reading
    // DBEdit4Exit uses.
    const QVariant codigo = forms::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT T.CODIGO_TIPO_IMPOSTO \"Código\", T.DESCRICAO \"Nome\" FROM VORNA_FIS.TIPO_IMPOSTO T "
                       "JOIN VORNA_FIS.PAIS_TIPO_IMPOSTO PT ON PT.CODIGO_TIPO_IMPOSTO = T.CODIGO_TIPO_IMPOSTO "
                       "JOIN VORNA_FIS.PAIS PA ON PA.ID_PAIS = PT.ID_PAIS WHERE T.ENTRADA = 1 "
                       "AND (NVL(T.PERMITIR_TODAS_CATEGORIAS, 1) = 1 OR EXISTS (SELECT 1 "
                       "FROM VORNA_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA C WHERE C.CODIGO_TIPO_IMPOSTO = "
                       "T.CODIGO_TIPO_IMPOSTO AND C.SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA)) "
                       "AND T.CODIGO_TIPO_IMPOSTO NOT IN ") +
            TiposExcluidos() + QStringLiteral(" AND PA.CODIGO_PAIS = :PAIS"),
        1, 2, 1, forms::pgSingle,
        forms::Nomeados({{"CATEGORIA", nota.FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat()},
                         {"PAIS", nota.FieldByName(u"CODIGO_PAIS").AsFloat()}}));
    if (codigo.isNull())
        return;
    MainTable->FieldByName(u"CODIGO_TIPO_IMPOSTO").SetValue(codigo);
    // Setting the field by code does not leave the edit, so the exit is called here to bring the
    // name, the rate and the retention panel.
    DBEdit4Exit();
}

void TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo::DBEdit4Exit()
{
    data::Query& linha = *MainTable;
    data::Query& nota = *nota_.MainTable;
    // The result is read by position below: 0 name, 1 INCLUIR_DIRF, 2 rate type, 3 fixed rate, 4
    // open to all categories, 5 count of links to this category. A column added or moved must be
    // matched there. An unknown or excluded code gives no row and is then treated as a tax without
    // a retention code.
    const std::vector<QVariant> tipo = PrimeiraLinha(
        QStringLiteral("SELECT T.DESCRICAO, T.INCLUIR_DIRF, T.TIPO_ALIQUOTA_IMP_RETENCAO, T.ALIQUOTA_FIXA_IMP_RETENCAO, "
                       "NVL(T.PERMITIR_TODAS_CATEGORIAS, 1), (SELECT COUNT(*) FROM "
                       "VORNA_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA C WHERE C.CODIGO_TIPO_IMPOSTO = T.CODIGO_TIPO_IMPOSTO "
                       "AND C.SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA) FROM VORNA_FIS.TIPO_IMPOSTO T "
                       "WHERE T.CODIGO_TIPO_IMPOSTO = :CODIGO_TIPO_IMPOSTO AND T.CODIGO_TIPO_IMPOSTO NOT IN ") +
            TiposExcluidos(),
        {{"CATEGORIA", nota.FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat()},
         {"CODIGO_TIPO_IMPOSTO", linha.FieldByName(u"CODIGO_TIPO_IMPOSTO").AsFloat()}});
    int incluirDirf = 0;
    if (!tipo.empty()) {
        if (Editando(&linha))
            linha.FieldByName(u"NOME_IMPOSTO").SetValue(tipo[0]);
        // Refused when the tax is not open to all categories and has no link to this one: 0 with 0
        // links stops here, 0 with 1 link passes, and 1 passes whatever the count.
        if (tipo[4].toInt() == 0 && tipo[5].toInt() <= 0) {
            ui::MessageDlg(QStringLiteral("Atenção! Este tipo de imposto não é permitido para esta operação de entrada! "
                                          "Verifique o cadastro de Tipo Imposto!"),
                           ui::mtWarning, ui::mbOK);
            ne::Abort();
        }
        const bool fixa = tipo[2].toString() == u"F";
        const QString situacao = nota_.Situacao();
        forms::Habilita(DBEdit2, !fixa && situacao != u"F" && situacao != u"C");
        // A fixed rate replaces whatever the row held, and the field was locked just before so
        // that it cannot be typed over.
        if (fixa && Editando(&linha))
            linha.FieldByName(u"ALIQUOTA").SetValue(tipo[3]);
        incluirDirf = tipo[1].toInt();
    }
    // Only the taxes of the withholding statement carry a retention code.
    PanelCodigoRetencao->SetVisible(incluirDirf == 1);
    // Clearing the code keeps one entered for a previous tax from being saved with a tax that
    // carries none. Focus then skips to the base.
    if (incluirDirf != 1) {
        if (Editando(&linha))
            linha.FieldByName(u"CODIGO_RETENCAO").Clear();
        if (DBEdit1->CanFocus())
            DBEdit1->SetFocus();
    } else if (DBEdit5->CanFocus()) {
        DBEdit5->SetFocus();
    }
}

void TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo::b_CodigoRetencaoClick()
{
    if (DBEdit5->CanFocus())
        DBEdit5->SetFocus();
    // The list is limited to codes linked to the row's current tax, so the tax has to be chosen
    // first.
    const QVariant codigo = forms::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT R.CODIGO_RETENCAO \"Código Retenção\", R.DESCRICAO \"Descrição\" "
                       "FROM VORNA_FIS.TIPO_RETENCAO_IRRF R JOIN VORNA_FIS.TIPO_IMPOSTO_RET_PERMITIDO P "
                       "ON P.ID_TIPO_RETENCAO_IRRF = R.ID_TIPO_RETENCAO_IRRF WHERE P.CODIGO_TIPO_IMPOSTO = :TIPO "
                       "ORDER BY R.CODIGO_RETENCAO"),
        1, 2, 1, forms::pgSingle, forms::Nomeados({{"TIPO", MainTable->FieldByName(u"CODIGO_TIPO_IMPOSTO").AsFloat()}}));
    if (codigo.isNull())
        return;
    MainTable->FieldByName(u"CODIGO_RETENCAO").SetValue(codigo);
    DBEdit5Exit();
}

void TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo::DBEdit5Exit()
{
    data::Query& linha = *MainTable;
    const QString codigo = linha.FieldByName(u"CODIGO_RETENCAO").AsString().trimmed();
    // Empty or non-numeric text converts to 0, so it is refused here together with zero and
    // negative codes, before the database is asked.
    if (codigo.toDouble() <= 0) {
        ui::MessageDlg(QStringLiteral("Atenção! Código Retenção não localizado. Por favor verifique."), ui::mtWarning,
                       ui::mbOK);
        ne::Abort();
    }
    // Joining through the permitted pairs makes this lookup a check as well: a code that exists
    // but is not linked to the row's tax finds no description and is refused.
    const QVariant descricao =
        Escalar(QStringLiteral("SELECT R.DESCRICAO FROM VORNA_FIS.TIPO_RETENCAO_IRRF R, "
                               "VORNA_FIS.TIPO_IMPOSTO_RET_PERMITIDO P WHERE P.ID_TIPO_RETENCAO_IRRF = "
                               "R.ID_TIPO_RETENCAO_IRRF AND R.CODIGO_RETENCAO = :CODIGO AND P.CODIGO_TIPO_IMPOSTO = :IMPOSTO"),
                {{"CODIGO", codigo}, {"IMPOSTO", linha.FieldByName(u"CODIGO_TIPO_IMPOSTO").AsFloat()}});
    if (descricao.isNull()) {
        ui::MessageDlg(QStringLiteral("Atenção! Este tipo de retenção não é permitido para este imposto! Verifique o "
                                      "cadastro de Tipo Imposto!"),
                       ui::mtWarning, ui::mbOK);
        ne::Abort();
    }
    linha.FieldByName(u"DESCRICAO_CODIGO_RETENCAO").SetValue(descricao);
    if (DBEdit1->CanFocus())
        DBEdit1->SetFocus();
}

// With base 200, rate 5 and a released amount of 12, leaving the base unchanged keeps 12. Changing
// the base to 300 withdraws the release, sets the amount to 5 / 100 * 300 = 15 and remembers 300
// for the next exit.
void TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo::ValorExit(double& anterior, ui::DBEdit* campo)
{
    data::Query& linha = *MainTable;
    if (!Editando(&linha))
        return;
    const double novo = campo->Field() ? campo->Field()->AsFloat() : 0;
    if (novo != anterior)
        chkLiberadoImposto->SetChecked(false);
    // The rate is a percentage. A rate of 0 leaves the amount as it stands instead of setting it
    // to zero.
    const double aliquota = linha.FieldByName(u"ALIQUOTA").AsFloat();
    if (aliquota != 0 && !chkLiberadoImposto->Checked())
        linha.FieldByName(u"IMPOSTO_CREDITADO").SetValue(aliquota / 100 * linha.FieldByName(u"BASE_CALCULO").AsFloat());
    anterior = novo;
}

// Copies the tick into the row as 1 or 0 and lets the amount be typed while it is set. FormShow
// calls it too, so it must also work without a click.
void TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo::chkLiberadoImpostoClick()
{
    data::Query& linha = *MainTable;
    if (!Editando(&linha))
        return;
    const bool liberado = chkLiberadoImposto->Checked();
    linha.FieldByName(u"LIBERADO_IMPOSTO_CREDITADO").SetValue(liberado ? 1 : 0);
    DBEdit3->SetReadOnly(!liberado);
    DBEdit3->SetColor(liberado ? QColor(0xFF, 0xFF, 0x80) : QColor(0xF0, 0xF0, 0xF0));
    if (liberado) {
        if (DBEdit3->CanFocus())
            DBEdit3->SetFocus();
    } else {
        // Withdrawing the release discards the typed amount: with base 200 and rate 5, a typed 12
        // becomes 10 again. Passing the rate field is enough, because ValorExit reads both base
        // and rate from the row.
        ValorExit(aliquota_Old, DBEdit2);
    }
}

} // namespace ne::entry_invoice
