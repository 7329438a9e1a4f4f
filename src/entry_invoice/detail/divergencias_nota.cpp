/*
 * Takes an invoice's divergences from validation to their write-off or analysis. A read-only
 * window lists the open ones, and a small dialog collects the reason that DivergenciasNota asks
 * for when it writes them off. Baixa checks permission, has the database validate the invoice,
 * then either closes it directly or hands over to BaixaPeloWorkflow. EnviaAnalise moves the
 * invoice into state 'O' or back to its earlier state. Both work on the form's MainTable record
 * and first store a header being edited, because their SQL works on the stored row and not on the
 * screen.
 */
#include "entry_invoice/detail/divergencias_nota.h"

#include "entry_invoice/detail/fechamento.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/workflow_nota.h"
#include "entry_invoice/record/consulta.h"
#include "entry_invoice/record/nota_entrada.h"

#include "core/data_module.h"
#include "core/confirmacao_login.h"
#include "core/u_vorna_db.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menu.h"
#include "platform/util/abort.h"


namespace ne::entry_invoice {

// ------------------------------------------------------------ the list

void PintaDivergenciasObrigatorias(ui::DBGrid& grade)
{
    // The selected row is decided first, so a mandatory divergence under the cursor reads white on
    // dark blue instead of red. The colour depends on the dataset bringing a TIPO column. The
    // handler keeps a reference to the grid it is stored in, so it must not be copied to another
    // object that outlives the grid.
    grade.OnDrawColumnCell = [&grade](int linha, const ui::GridColumn&, bool selecionada, ui::GridCellStyle& estilo) {
        if (selecionada) {
            estilo.text = Qt::white;
            estilo.background = QColor(0x0A, 0x24, 0x6A);
        } else {
            estilo.text = grade.CellValue(linha, QStringLiteral("TIPO")).toString() == u"O" ? Qt::red : Qt::black;
        }
    };
}

TF_Consulta_Divergencia_Detalhe_Novo::TF_Consulta_Divergencia_Detalhe_Novo(QWidget* owner)
    : Form(owner, QStringLiteral("F_Consulta_Divergencia_Detalhe_Novo"))
{
    SetCaption(QStringLiteral("Detalhes Divergências"));
    SetPosition(ui::FormPosition::ScreenCenter);
    resize(900, 360);
    Q_Compra = new data::Query(this);
    Q_Compra->setObjectName(QStringLiteral("Q_Compra"));
    // NVL matters in the filter: in Oracle NULL <> 'R' is not true, so without it a divergence
    // whose state was never filled would drop out of the list. The substitute is a blank because
    // Oracle treats '' as NULL.
    Q_Compra->SetDatabaseName(core::AliasBanco());
    // Resolved divergences and those the console turned into item occurrences are done with.
    Q_Compra->SQL().SetText(QStringLiteral(
        "SELECT D.DESCRICAO OCORRENCIA, D.VALOR_A, D.VALOR_B, D.TIPO FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA D "
        "WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA AND NVL(D.SITUACAO, ' ') <> 'R' "
        "AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM O "
        "WHERE O.ID_NOTA_ENTRADA_DIVERGENCIA = D.ID_NOTA_ENTRADA_DIVERGENCIA) "
        "ORDER BY D.ID_NOTA_ENTRADA_DIVERGENCIA"));
    // Query, data source and grid are built in this order because each one is handed to the next.
    DS_Compra = new data::DataSource(this);
    DS_Compra->SetDataSet(Q_Compra);
    grdDivergencias = new ui::DBGrid(this, QStringLiteral("grdDivergencias"), DS_Compra);
    grdDivergencias->SetBounds(4, 4, 890, 310);
    grdDivergencias->SetReadOnly(true);
    grdDivergencias->AddColumn(QStringLiteral("TIPO"), QStringLiteral("Tipo"), 60);
    grdDivergencias->AddColumn(QStringLiteral("OCORRENCIA"), QStringLiteral("Ocorrência"), 643);
    grdDivergencias->AddColumn(QStringLiteral("VALOR_A"), QStringLiteral("Valor A"), 80);
    grdDivergencias->AddColumn(QStringLiteral("VALOR_B"), QStringLiteral("Valor B"), 87);
    PintaDivergenciasObrigatorias(*grdDivergencias);
    B_Sair = new ui::Button(this, QStringLiteral("B_Sair"), QStringLiteral("&Sair"));
    B_Sair->SetBounds(800, 322, 90, 28);
    B_Sair->OnClick = [this] { SetModalResult(ui::mrCancel); };
    // A list only read: Esc closes it, as Sair does.
    ui::LeaveOnEscape(*this, [this] { B_Sair->Click(); });
}

void TF_Consulta_Divergencia_Detalhe_Novo::Mostra(double sequencialNotaEntrada)
{
    // Closing first makes the parameter take effect on a fresh result, so the same window can be
    // shown again for another invoice.
    Q_Compra->Close();
    Q_Compra->ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(sequencialNotaEntrada);
    Q_Compra->Open();
    if (Q_Compra->IsEmpty())
        return;
    ShowModal();
}

void TF_Consulta_Divergencia_Detalhe_Novo::FormShow()
{
    // The grid takes the focus so that the arrow keys walk the list at once; CanFocus guards the
    // call while the control cannot take it.
    if (grdDivergencias->CanFocus())
        grdDivergencias->SetFocus();
}

// ------------------------------------------------------------ the justification

TF_Consulta_Divergencia_Baixar::TF_Consulta_Divergencia_Baixar(QWidget* owner)
    : Form(owner, QStringLiteral("F_Consulta_Divergencia_Baixar"))
{
    SetCaption(QStringLiteral("Informe uma Justificativa..."));
    SetPosition(ui::FormPosition::ScreenCenter);
    SetBorderStyle(ui::FormBorderStyle::Dialog);
    resize(420, 200);
    Memo1 = new ui::Memo(this, QStringLiteral("Memo1"));
    Memo1->SetBounds(8, 8, 404, 140);
    Memo1->SetMaxLength(250);
    // Esc while typing the reason gives the write-off up, as Cancela does.
    Memo1->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        // Zeroing the key marks it as handled, so the memo does not process the Esc that closes
        // the dialog.
        if (key == Qt::Key_Escape) {
            key = 0;
            SetModalResult(ui::mrCancel);
        }
    };
    B_OK = new ui::Button(this, QStringLiteral("B_OK"), QStringLiteral("&OK"));
    B_OK->SetBounds(230, 160, 88, 28);
    B_OK->OnClick = [this] { B_OKClick(); };
    B_Cancela = new ui::Button(this, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"));
    B_Cancela->SetBounds(324, 160, 88, 28);
    B_Cancela->OnClick = [this] { SetModalResult(ui::mrCancel); };
    auto* menu = new ui::PopupMenu(this, QStringLiteral("PopupMenu1"));
    menu->AddItem(QStringLiteral("Cancela1"), QStringLiteral("Cancela"), QStringLiteral("Esc"),
                  [this] { SetModalResult(ui::mrCancel); });
}

void TF_Consulta_Divergencia_Baixar::B_OKClick()
{
    // An empty reason must not reach mrOk, the only result PedeJustificativa takes as consent.
    // Abort leaves the handler before the modal result is set, so the dialog stays open with the
    // focus back in the memo.
    if (Memo1->Text().isEmpty()) {
        ui::MessageDlg(QStringLiteral("Justificativa inválida !"), ui::mtError, ui::mbOK);
        if (Memo1->CanFocus())
            Memo1->SetFocus();
        ne::Abort();
    }
    SetModalResult(ui::mrOk);
}

// ------------------------------------------------------------ write-off

std::optional<QString> DivergenciasNota::PedeJustificativa()
{
    // The dialog belongs to this pointer and goes away on return, so the text is read into the
    // result while the memo still exists.
    const ui::FormPtr<TF_Consulta_Divergencia_Baixar> dialogo = ui::MakeForm<TF_Consulta_Divergencia_Baixar>(&form_);
    if (dialogo->ShowModal() != ui::mrOk)
        return std::nullopt;
    return dialogo->Memo1->Text();
}

QString DivergenciasNota::ConfirmaUsuario()
{
    // The company is the one on the invoice, and both the setting and the list of permitted users
    // are looked up for it.
    const QVariant empresa = form_.MainTable->FieldByName(u"CODIGO_EMPRESA").Value();
    // Any value other than 1, a NULL setting included, means the company asks for no login: the
    // empty result lets the write-off go on without one.
    if (Escalar(QStringLiteral("SELECT NVL(P.PERMITE_BAIXAR_DIVERGENCIA_NE, 0) FROM VORNA_MAT.PARAMETRO_MATERIAIS P "
                               "WHERE P.CODIGO_EMPRESA = :EMPRESA"),
                {{"EMPRESA", empresa}})
            .toInt() != 1)
        return {};
    const std::optional<QString> confirmado = core::ConfirmaLogin(&form_);
    if (!confirmado)
        ne::Abort();
    // The SQL below compares the name exactly, so the typed login is normalized first: " user1 "
    // is looked up as "USER1".
    const QString usuario = confirmado->trimmed().toUpper();
    if (Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.PARAMETRO_MATERIAIS_USUARIO_CP U "
                               "WHERE U.CODIGO_EMPRESA = :EMPRESA AND U.USUARIO = :USUARIO"),
                {{"EMPRESA", empresa}, {"USUARIO", usuario}})
            .toInt() == 0) {
        ui::MessageDlg(QStringLiteral("ATENÇÃO! Usuário sem permissão para Baixar Divergência!\r"
                                      "Verifique em Parâmetros de Materiais, aba Compras, sub-aba Usuários!"),
                       ui::mtWarning, ui::mbOK);
        ne::Abort();
    }
    return usuario;
}

// Runs its checks from refusal to write: physical reception, login, validation, mandatory
// divergences, reason. Each refusal aborts, so the order decides what has already been stored by
// then: a failed login leaves the invoice untouched, while an open mandatory divergence is only
// found after the header was stored and the validation ran.
void DivergenciasNota::Baixa()
{
    TF_Nota_Entrada_Detalhe_Novo& f = form_;
    data::Query& nota = *f.MainTable;
    // Web hooks stay off during the preparatory saves and are turned on only for the save that
    // closes the invoice.
    f.Estado.EnviaWebHooks = QStringLiteral("N");
    const double chave = f.Chave();
    // The count runs only under stock control version 2; with another version a 'PESO_RECEPCAO'
    // divergence does not stop the write-off here.
    if (core::LeConfiguracao(QStringLiteral("VERSAO_CONTROLE_ESTOQUE")).toInt() == 2 &&
        Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA D "
                               "WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL AND D.CODIGO_DIVERGENCIA = 'PESO_RECEPCAO'"),
                {{"SEQUENCIAL", chave}})
                .toInt() > 0) {
        ui::MessageDlg(QStringLiteral("Não é possível baixar divergências do tipo Recepção Física."), ui::mtWarning,
                       ui::mbOK);
        ne::Abort();
    }
    // Called for its refusals: it aborts when the login is cancelled or the user is not listed.
    // The name it returns is not needed.
    ConfirmaUsuario();
    // 0 or NULL means the direct write-off to 'F'; any other value sends the invoice through the
    // approval workflow.
    const bool workflow =
        Escalar(QStringLiteral("SELECT NVL(P.FORMA_BAIXAR_DIVERGENCIA, 0) FROM VORNA_MAT.NOTA_ENTRADA_PARAMETROS P "
                               "WHERE P.CODIGO_EMPRESA = :EMPRESA"),
                {{"EMPRESA", nota.FieldByName(u"CODIGO_EMPRESA").Value()}})
            .toInt() != 0;
    // The header goes to the database before the validation, because the procedure receives only
    // the invoice's key and would otherwise judge the values from before the edit.
    f.GravaCabecalhoSeEditando();
    f.MainTable->GetDatabase().InOneTransaction([chave] {
        Executa(QStringLiteral("BEGIN VORNA_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA(:SEQUENCIAL_NOTA); END;"),
                {{"SEQUENCIAL_NOTA", chave}});
    });
    if (workflow) {
        BaixaPeloWorkflow();
        return;
    }
    // Counted after the validation has finished its transaction, so the decision rests on the
    // divergences it left behind and not on those from before.
    if (DivergenciasAbertas(chave, QStringLiteral("O")) > 0) {
        ui::MessageDlg(QStringLiteral("É necessário resolver todas as divergências do tipo \"Obrigatório!\""),
                       ui::mtInformation, ui::mbOK);
        ne::Abort();
    }
    const std::optional<QString> justificativa = PedeJustificativa();
    if (justificativa) {
        // User and time come from the database session, so the record does not depend on the
        // workstation's clock.
        const std::vector<QVariant> agora = PrimeiraLinha(QStringLiteral("SELECT USER, SYSDATE FROM DUAL"));
        f.GaranteEdicao();
        // The login only proves a listed user consents; the write-off is the
        // session user's.
        nota.FieldByName(u"USUARIO_BAIXA_DIVERGENCIA").SetValue(agora[0]);
        nota.FieldByName(u"DATA_BAIXA_DIVERGENCIA").SetValue(agora[1]);
        nota.FieldByName(u"JUSTIFICATIVA_BAIXA_DIVERGEN").SetValue(*justificativa);
        nota.FieldByName(u"DESCRICAO_SITUACAO").SetValue(QStringLiteral("FECHADA"));
        nota.FieldByName(u"SITUACAO").SetValue(QStringLiteral("F"));
        f.Estado.EnviaWebHooks = QStringLiteral("S");
        f.Estado.Tipo_Operacao = QStringLiteral("I");
        f.CalculaRessarcimentoAutomatico();
        try {
            f.Grava();
        } catch (...) {
            // A failed save must not leave the web hooks switched on for the next, unrelated save;
            // the error still goes on to the caller.
            f.Estado.EnviaWebHooks = QStringLiteral("N");
            throw;
        }
        nota.Edit();
    }
    // Reached after a cancelled reason too. After a write-off the state is 'F' and the screen
    // locks; after a cancel it follows the state the invoice already had.
    f.ativaDesativaTela(!SituacaoBloqueada(f.Situacao()));
}

void DivergenciasNota::BaixaPeloWorkflow()
{
    TF_Nota_Entrada_Detalhe_Novo& f = form_;
    data::Query& nota = *f.MainTable;
    const double chave = f.Chave();
    // Mandatory divergences cannot be sent to the approvers either; only the 'A' ones, counted
    // below, lead to a request.
    if (DivergenciasAbertas(chave, QStringLiteral("O")) > 0) {
        ui::MessageDlg(QStringLiteral("Para baixar divergências pelo workflow é necessário resolver todas as "
                                      "divergências do tipo \"Obrigatório!\""),
                       ui::mtInformation, ui::mbOK);
        ne::Abort();
    }
    // Warnings are asked of the approvers with the user's reason; the
    // request's own text is the approvers' answer.
    const std::optional<QString> justificativa =
        DivergenciasAbertas(chave, QStringLiteral("A")) > 0 ? PedeJustificativa() : std::nullopt;
    // No request is made when there is no 'A' divergence or the user cancels the reason; the
    // workflow check at the end still runs in both cases.
    if (justificativa) {
        // The reason, the pending request ('P') and the save of the invoice share one transaction,
        // so that a failing save does not leave a request without its reason.
        f.MainTable->GetDatabase().InOneTransaction([&] {
            f.GaranteEdicao();
            nota.FieldByName(u"JUSTIFICATIVA_BAIXA_DIVERGEN").SetValue(*justificativa);
            Executa(QStringLiteral("INSERT INTO VORNA_MAT.APROVACAO_DIVERGENCIA_WORKFLOW (ID_APROVACAO_DIVERG_WORKFLOW, "
                                   "SEQUENCIAL_NOTA_ENTRADA, DATA, USUARIO, SITUACAO) VALUES "
                                   "(VORNA_MAT.SQ_APROVACAO_DIVERG_WORKFLOW.NEXTVAL, :SEQUENCIAL, SYSDATE, USER, 'P')"),
                    {{"SEQUENCIAL", chave}});
            f.Grava();
        });
        nota.Edit();
    }
    // The approvers' answer decides what the invoice may do meanwhile.
    f.Workflow->verificaWorkflow();
}

// ------------------------------------------------------------ analysis

QString LegendaEnvioAnalise(const QString& situacao)
{
    return situacao == u"O" ? QStringLiteral("Desfazer Envio") : QStringLiteral("Enviar para Análise");
}

void DivergenciasNota::EnviaAnalise()
{
    TF_Nota_Entrada_Detalhe_Novo& f = form_;
    data::Query& nota = *f.MainTable;
    const double chave = f.Chave();
    // The current state chooses the direction, and it is read once: the later steps change the
    // state, yet must keep to the choice the user confirmed.
    const bool desfaz = f.Situacao() == u"O";
    if (!desfaz) {
        if (ui::MessageDlg(QStringLiteral("Confirma o envio das divergências da Nota Fiscal de Entrada para Análise?"),
                           ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
            ne::Abort();
    } else {
        if (ui::MessageDlg(QStringLiteral("Deseja \"desfazer\" o envio das divergências da Nota Fiscal de Entrada "
                                          "para Análise?"),
                           ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
            ne::Abort();
        // A divergence already resolved ('R') blocks the undo until that resolution is itself
        // undone in the console. NVL only keeps the comparison defined for rows without a state.
        if (Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA D "
                                   "WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL AND NVL(D.SITUACAO, ' ') = 'R'"),
                    {{"SEQUENCIAL", chave}})
                .toInt() > 0) {
            ui::MessageDlg(QStringLiteral("É necessário desfazer a Resolução no Console de Divergências Compras "
                                          "Suprimentos antes de Desfazer o Envio!"),
                           ui::mtError, ui::mbOK);
            ne::Abort();
        }
    }
    f.GravaCabecalhoSeEditando();
    // For an undo the earlier state has to be read before the update, which sets SITUACAO_ANTERIOR
    // to NULL. The screen needs the value afterwards.
    const QString anterior = desfaz ? Escalar(QStringLiteral("SELECT SITUACAO_ANTERIOR FROM VORNA_MAT.NOTA_ENTRADA "
                                                             "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL"),
                                              {{"SEQUENCIAL", chave}})
                                           .toString()
                                     : f.Situacao();
    f.MainTable->GetDatabase().InOneTransaction([&] {
        // SQL evaluates the right-hand sides on the row as it was, so each statement can move both
        // columns at once. An invoice in 'V' is sent as SITUACAO 'O' with SITUACAO_ANTERIOR 'V';
        // the undo gives 'V' and NULL.
        if (desfaz)
            Executa(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET SITUACAO = SITUACAO_ANTERIOR, "
                                   "SITUACAO_ANTERIOR = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL"),
                    {{"SEQUENCIAL", chave}});
        else
            Executa(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET SITUACAO_ANTERIOR = SITUACAO, SITUACAO = 'O' "
                                   "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL"),
                    {{"SEQUENCIAL", chave}});
    });
    // The record on screen shows what the statement stored.
    f.GaranteEdicao();
    nota.FieldByName(u"SITUACAO").SetValue(desfaz ? anterior : QStringLiteral("O"));
    f.b_EnviarAnalise->SetCaption(LegendaEnvioAnalise(f.Situacao()));
    // Sending locks the screen. Undoing opens it only if the restored state is not itself a
    // locking one: back to 'V' it opens, back to 'C' it stays closed.
    f.ativaDesativaTela(desfaz && !SituacaoBloqueada(anterior));
    f.B_Grava->SetEnabled(desfaz);
    f.b_conferir_nota->SetCaption(QStringLiteral("&Fechar Nota"));
    f.FecharNota1->SetCaption(QStringLiteral("Fechar Nota"));
}

} // namespace ne::entry_invoice
