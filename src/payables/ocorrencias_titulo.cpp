/*
 * Keeps the occurrence history of one payable: a tab lists it, and a dialog working on the same
 * data source edits one record. Adding or deleting first saves the payable if it has to be,
 * reopens the history, hands the record to the dialog, and then reads the payable and the history
 * again, because an occurrence may change the payable in the database. The rules on permission,
 * complement and order of deletion sit in the query's own events, so they hold whichever control
 * starts the post or delete. A refusal shows its message and aborts the operation in progress.
 */
#include "payables/ocorrencias_titulo.h"

#include "payables/consulta_pagar.h"
#include "payables/custo_titulo_pagar.h"
#include "payables/lista_titulos_pagar.h"
#include "payables/titulo_pagar.h"
#include "payables/titulo_pagar_detalhe.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "forms/pesquisa_global_antiga.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/data/updatesql.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menu.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

namespace ne::payables {
namespace {

// H.* also brings columns the grid doesn't show but the deletion check reads, such as ORIGEM and
// SEQUENCIAL_NOTA_ENTRADA. The logistics table is joined with LEFT JOIN so that occurrences
// without a logistics record stay in the list.
const QString kHistorico = QStringLiteral(
    "/*PRG #4044*/ SELECT H.*, O.DESCRICAO DESCRICAO_OCORRENCIA, O.CAMPO_MODIFICACAO, "
    "SUBSTR(H.OBSERVACAO, 1, 250) OBSERVACAO_MOSTRAR, L.ID_OCORRENCIA_LOGISTICA "
    "FROM VORNA_FIN.HISTORICO_OCORRENCIA H "
    "JOIN VORNA_FIN.OCORRENCIA_PAGAR O ON O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR "
    "LEFT JOIN VORNA_FIN.OCORRENCIA_LOGISTICA L ON L.ID_HISTORICO_OCORRENCIA = H.ID_HISTORICO_OCORRENCIA "
    "WHERE H.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR ORDER BY H.DATA_CRIACAO, H.SEQUENCIAL_TITULO_PAGAR, "
    "H.ID_HISTORICO_OCORRENCIA");

// The callers read this row by position: 0 kind of complement, 1 description, 2 field modified, 3
// whether there is a complement, 4 the user's permission, 5 whether it updates the payable. A new
// column belongs at the end, or those indexes shift.
const QString kTipoOcorrencia = QStringLiteral(
    "/*PRG #4044*/ SELECT O.TIPO_COMPLEMENTO, O.DESCRICAO, O.CAMPO_MODIFICACAO, O.COMPLEMENTO, "
    "VORNA_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(O.ID_OCORRENCIA_PAGAR), O.ATUALIZA_TITULO "
    "FROM VORNA_FIN.OCORRENCIA_PAGAR O WHERE O.ID_OCORRENCIA_PAGAR = :ID");

// Never returns, so callers need no return after it. Called from BeforePost or BeforeDelete, it
// stops the record from being posted or deleted. The focus moves only to a control that can take
// it, since the check may run while the dialog is hidden.
[[noreturn]] void Recusa(const QString& mensagem, ui::MsgDlgType tipo, QWidget* foco = nullptr)
{
    ui::MessageDlg(mensagem, tipo, ui::mbOK);
    if (foco && foco->isVisible() && foco->isEnabled())
        foco->setFocus();
    Abort();
}

QString Aspas(const QString& texto)
{
    return u'"' + texto + u'"';
}

} // namespace

// An empty text means no objection. That is also the answer for an id without a type row, so a
// caller that needs an existing type has to test for it separately, as DBEdit1Exit does.
QString RecusaPermissaoOcorrencia(const QVariant& idOcorrencia)
{
    const std::vector<QVariant> tipo = PrimeiraLinha(kTipoOcorrencia, {{"ID", idOcorrencia}});
    if (tipo.empty() || tipo[4].toInt() == 1)
        return {};
    return QStringLiteral("Operação não permitida! Usuário: ") + Aspas(core::UsuarioAtual().trimmed()) +
           QStringLiteral(", não tem permissão na oocorrencia a pagar: ") + Aspas(tipo[1].toString()) +
           QStringLiteral(".  Por favor, verifique!");
}

// ------------------------------------------------------------------ dialog

TF_Titulo_Pagar_Detalhe_Ocorrencia::TF_Titulo_Pagar_Detalhe_Ocorrencia(QWidget* owner, data::DataSource* historico,
                                                                       data::Query* titulo)
    : TF_DetailGrid2(owner, QStringLiteral("F_Titulo_Pagar_Detalhe_Ocorrencia")), historico_(historico), titulo_(titulo)
{
    SetCaption(QStringLiteral("Detalhes Ocorrências"));
    SetClientSize(560, 300);
    auto* p = new ui::Panel(this, QStringLiteral("Panel1"));
    p->SetAlign(ui::Align::Client);
    (new ui::Label(p, QStringLiteral("Label1"), QStringLiteral("Data")))->SetBounds(8, 8, 100, 16);
    DBDateEdit1 = new ui::DBDateEdit(p, QStringLiteral("DBDateEdit1"), historico, QStringLiteral("DATA"));
    DBDateEdit1->SetBounds(8, 24, 110, 22);
    (new ui::Label(p, QStringLiteral("Label2"), QStringLiteral("Ocorrência")))->SetBounds(130, 8, 100, 16);
    DBEdit1 = new ui::DBEdit(p, QStringLiteral("DBEdit1"), historico, QStringLiteral("ID_OCORRENCIA_PAGAR"));
    DBEdit1->SetBounds(130, 24, 70, 22);
    b_ocorrencia = new ui::Button(p, QStringLiteral("b_ocorrencia"), QStringLiteral("..."),
                                  QStringLiteral("Pesquisa as ocorrências (F3)"));
    b_ocorrencia->SetBounds(204, 24, 26, 22);
    DBTextDescricao = new ui::DBText(p, QStringLiteral("DBTextDescricao"), historico,
                                     QStringLiteral("DESCRICAO_OCORRENCIA"));
    DBTextDescricao->SetBounds(236, 26, 310, 18);
    (new ui::Label(p, QStringLiteral("Label3"), QStringLiteral("Complemento")))->SetBounds(8, 52, 120, 16);
    // Not bound to the field, because its mask, colour and enabled state depend on the occurrence
    // type; OnChange below carries the text into COMPLEMENTO.
    edtComplemento = new ui::MaskEdit(p, QStringLiteral("edtComplemento"));
    edtComplemento->SetBounds(8, 68, 200, 22);
    (new ui::Label(p, QStringLiteral("Label4"), QStringLiteral("Observação")))->SetBounds(8, 96, 120, 16);
    DBMemo1 = new ui::DBMemo(p, QStringLiteral("DBMemo1"), historico, QStringLiteral("OBSERVACAO"));
    DBMemo1->SetBounds(8, 112, 540, 130);
    DBMemo1->SetMaxLength(1024);
    FirstTabField = DBEdit1;

    b_ocorrencia->OnClick = [this] { b_ocorrenciaClick(); };
    DBEdit1->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3 && b_ocorrencia->Enabled()) {
            // Zeroing the key marks F3 as handled here.
            key = 0;
            b_ocorrenciaClick();
        }
    };
    DBEdit1->OnExit = [this] { DBEdit1Exit(); };
    edtComplemento->OnChange = [this] {
        data::DataSet* h = historico_->GetDataSet();
        // The state test matters because the text is also changed by code, as when FormShow clears
        // it: a record that is only being browsed must not be written to.
        if (h && (h->State() == data::dsInsert || h->State() == data::dsEdit))
            h->FieldByName(u"COMPLEMENTO").SetValue(edtComplemento->Text());
    };
}

// The dialog is created once with the tab and shown again for each record, so what the last
// occurrence type left in the complement box has to be cleared here.
void TF_Titulo_Pagar_Detalhe_Ocorrencia::FormShow()
{
    FirstTabField = DBDateEdit1;
    TF_DetailGrid2::FormShow();
    // The date comes from the server clock in Padroes, so the user sees it but can't change it;
    // typing starts at the occurrence code instead.
    DBDateEdit1->SetEnabled(false);
    edtComplemento->SetEditMask({});
    edtComplemento->SetText({});
    if (DBEdit1->CanFocus())
        DBEdit1->SetFocus();
}

void TF_Titulo_Pagar_Detalhe_Ocorrencia::b_ocorrenciaClick()
{
    DBEdit1->SetFocus();
    forms::TF_PesquisaGlobal& pesquisa = *forms::F_PesquisaGlobal;
    // Lists only the types the user is allowed to use, so a code picked here passes the permission
    // check that a typed code may fail.
    pesquisa.Query->SQL().Assign(
        {QStringLiteral("SELECT O.DESCRICAO \"Descrição\", O.ID_OCORRENCIA_PAGAR \"Código\" FROM VORNA_FIN.OCORRENCIA_PAGAR O"),
         QStringLiteral("WHERE O.DESCRICAO LIKE :WordSearch"),
         QStringLiteral("AND VORNA_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(O.ID_OCORRENCIA_PAGAR) = 1"),
         QStringLiteral("ORDER BY O.DESCRICAO")});
    // Counted from 1: the second column of the statement is the code, which is what Open returns.
    pesquisa.ResultField = 2;
    pesquisa.WordSearch = true;
    const QVariant codigo = pesquisa.Open();
    // Nothing was chosen, so the record keeps the code it had.
    if (codigo.isNull() || !codigo.isValid())
        return;
    historico_->GetDataSet()->FieldByName(u"ID_OCORRENCIA_PAGAR").SetValue(codigo);
    // Setting the field from code isn't leaving the control, so the exit handler is called
    // directly to fill the description and prepare the complement.
    DBEdit1Exit();
}

// Turns the typed code into the rest of the record: looks the type up, shows its description,
// checks the permission and sets up the complement box. It does nothing unless the record is being
// inserted or edited, since it writes to its fields.
void TF_Titulo_Pagar_Detalhe_Ocorrencia::DBEdit1Exit()
{
    data::DataSet* h = historico_->GetDataSet();
    if (!h || (h->State() != data::dsInsert && h->State() != data::dsEdit))
        return;
    const QVariant codigo = h->FieldByName(u"ID_OCORRENCIA_PAGAR").Value();
    const std::vector<QVariant> tipo = codigo.isNull() ? std::vector<QVariant>()
                                                       : PrimeiraLinha(kTipoOcorrencia, {{"ID", codigo}});
    // The description comes from a join, so a record not yet reread has none; it is filled in here
    // for display and isn't part of the insert or update statements. An empty or unknown code
    // clears it.
    h->FieldByName(u"DESCRICAO_OCORRENCIA").SetValue(tipo.empty() ? QVariant() : tipo[1]);
    if (tipo.empty())
        return;
    const QString recusa = RecusaPermissaoOcorrencia(codigo);
    // Leaves the handler through the abort, with the focus back on the code, before the complement
    // is touched.
    if (!recusa.isEmpty())
        Recusa(recusa, ui::mtError, DBEdit1);
    // The complement the type asks for.
    const auto prepara = [this](bool habilitado, const QColor& cor, const QString& mascara) {
        edtComplemento->SetEnabled(habilitado);
        edtComplemento->SetColor(cor);
        edtComplemento->SetEditMask(mascara);
    };
    const auto complemento = [this, h](const QString& texto) {
        // Writes both the box and the field, so the record holds the value whether or not the box
        // reports the change.
        edtComplemento->SetText(texto);
        h->FieldByName(u"COMPLEMENTO").SetValue(texto);
    };
    const QString tipoComplemento = tipo[0].toString();
    const QString campo = tipo[2].toString();
    data::Query& titulo = *titulo_;
    // This test comes first and wins over the kind: a type whose COMPLEMENTO isn't 1 gets the
    // fixed "." even if its kind is D. The dot isn't a value for the user; it lets the record pass
    // the check in VerificaAntesDeGravar, which refuses an empty complement.
    if (tipo[3].toInt() != 1 || tipoComplemento == u"V") {
        prepara(false, ui::ColorFromName(QStringLiteral("clMenu")), {});
        complemento(QStringLiteral("."));
    } else if (tipoComplemento == u"D") {
        // The mask takes two digits, two digits and a four-digit year, separated by slashes.
        prepara(true, ui::ColorFromName(QStringLiteral("clWindow")), QStringLiteral("!99/99/0000;0;"));
    } else if (tipoComplemento == u"C" && campo == u"G") {
        prepara(false, ui::ColorFromName(QStringLiteral("clBtnFace")), {});
        // The box is closed to the user here too, so the dot again stands in for the complement
        // that the post requires.
        complemento(QStringLiteral("."));
    } else {
        // Free text. For kind C, field U starts from the payable's current number and field R from
        // its bank number, so the user corrects the present value instead of typing it all; other
        // combinations leave the text as it is.
        prepara(true, ui::ColorFromName(QStringLiteral("clWindow")), {});
        if (tipoComplemento == u"C" && campo == u"U")
            complemento(titulo.FieldByName(u"NUMERO_TITULO").AsString());
        else if (tipoComplemento == u"C" && campo == u"R")
            complemento(titulo.FieldByName(u"NUMERO_TITULO_BANCO").AsString());
    }
}

// A read-only window for one remark; whoever opens it adds the text to mObservacao before showing
// it.
TF_Titulo_Pagar_Ocorrencia::TF_Titulo_Pagar_Ocorrencia(QWidget* owner)
    : TF_Single_Form5(owner, QStringLiteral("F_Titulo_Pagar_Ocorrencia"))
{
    SetCaption(QStringLiteral("Observação"));
    SetClientSize(520, 260);
    mObservacao = new ui::Memo(this, QStringLiteral("mObservacao"));
    mObservacao->SetAlign(ui::Align::Client);
    mObservacao->SetReadOnly(true);
    mObservacao->Clear();
}

// -------------------------------------------------------------------- tab

AbaOcorrencias::AbaOcorrencias(ui::TabSheet* aba, TF_Titulo_Pagar_Detalhe& janela) : QObject(aba), janela_(janela)
{
    // The queries and the data source are children of this object, which is itself a child of the
    // tab sheet, so they go away with the tab.
    Q_HistoricoOcorrencia = new data::Query(this);
    Q_HistoricoOcorrencia->setObjectName(QStringLiteral("Q_HistoricoOcorrencia"));
    Q_HistoricoOcorrencia->SetDatabaseName(core::AliasBanco());
    Q_HistoricoOcorrencia->SQL().SetText(kHistorico);
    // Posted changes are held in the query and written through the statements below. Those are
    // needed because the SELECT joins three tables, and only HISTORICO_OCORRENCIA may be written.
    Q_HistoricoOcorrencia->SetCachedUpdates(true);
    Upd_HistoricoOcorrencia = new data::UpdateSql(this);
    Upd_HistoricoOcorrencia->SetInsertSQL({QStringLiteral(
        "INSERT INTO VORNA_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, ID_OCORRENCIA_PAGAR, "
        "SEQUENCIAL_TITULO_PAGAR, DATA, USUARIO, COMPLEMENTO, OBSERVACAO, DATA_CRIACAO) VALUES "
        "(:ID_HISTORICO_OCORRENCIA, :ID_OCORRENCIA_PAGAR, :SEQUENCIAL_TITULO_PAGAR, :DATA, :USUARIO, :COMPLEMENTO, "
        ":OBSERVACAO, :DATA_CRIACAO)")});
    // DATA_CRIACAO is left out on purpose of the statement's columns: it orders the history and
    // decides which occurrence may be deleted next, so an edit keeps it. The OLD_ parameter finds
    // the row by the key it was read with.
    Upd_HistoricoOcorrencia->SetModifySQL({QStringLiteral(
        "UPDATE VORNA_FIN.HISTORICO_OCORRENCIA SET ID_OCORRENCIA_PAGAR = :ID_OCORRENCIA_PAGAR, SEQUENCIAL_TITULO_PAGAR = "
        ":SEQUENCIAL_TITULO_PAGAR, DATA = :DATA, USUARIO = :USUARIO, COMPLEMENTO = :COMPLEMENTO, OBSERVACAO = :OBSERVACAO "
        "WHERE ID_HISTORICO_OCORRENCIA = :OLD_ID_HISTORICO_OCORRENCIA")});
    Upd_HistoricoOcorrencia->SetDeleteSQL({QStringLiteral(
        "DELETE FROM VORNA_FIN.HISTORICO_OCORRENCIA WHERE ID_HISTORICO_OCORRENCIA = :OLD_ID_HISTORICO_OCORRENCIA")});
    Q_HistoricoOcorrencia->SetUpdateObject(Upd_HistoricoOcorrencia);
    DS_HistoricoOcorrencia = new data::DataSource(this);
    DS_HistoricoOcorrencia->SetDataSet(Q_HistoricoOcorrencia);
    Q_HistoricoOcorrencia->AfterInsert = [this](data::DataSet&) { Padroes(); };
    Q_HistoricoOcorrencia->BeforePost = [this](data::DataSet&) { VerificaAntesDeGravar(); };
    Q_HistoricoOcorrencia->BeforeDelete = [this](data::DataSet&) { VerificaAntesDeExcluir(); };

    auto* botoes = new ui::Panel(aba, QStringLiteral("Panel_Ocorrencias"));
    botoes->SetAlign(ui::Align::Top);
    botoes->SetHeight(34);
    b_add_ocorrencia = new ui::Button(botoes, QStringLiteral("b_add_ocorrencia"), QStringLiteral("Adiciona"),
                                      QStringLiteral("Adiciona uma ocorrência ao título"));
    b_add_ocorrencia->SetBounds(4, 4, 90, 26);
    b_del_ocorrencia = new ui::Button(botoes, QStringLiteral("b_del_ocorrencia"), QStringLiteral("Exclui"),
                                      QStringLiteral("Exclui a ocorrência"));
    b_del_ocorrencia->SetBounds(98, 4, 90, 26);
    b_add_ocorrencia->OnClick = [this] { b_add_ocorrenciaClick(); };
    b_del_ocorrencia->OnClick = [this] { b_del_ocorrenciaClick(); };
    DBGrid4 = new ui::DBGrid(aba, QStringLiteral("DBGrid4"), DS_HistoricoOcorrencia);
    DBGrid4->SetAlign(ui::Align::Client);
    DBGrid4->SetReadOnly(true);
    DBGrid4->AddColumn(QStringLiteral("ID_HISTORICO_OCORRENCIA"), QStringLiteral("Id"), 60);
    DBGrid4->AddColumn(QStringLiteral("DATA"), QStringLiteral("Data"), 80).SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    DBGrid4->AddColumn(QStringLiteral("USUARIO"), QStringLiteral("Usuário"), 80);
    DBGrid4->AddColumn(QStringLiteral("ID_OCORRENCIA_PAGAR"), QStringLiteral("Ocorrência"), 70);
    DBGrid4->AddColumn(QStringLiteral("DESCRICAO_OCORRENCIA"), QStringLiteral("Descrição"), 200);
    DBGrid4->AddColumn(QStringLiteral("COMPLEMENTO"), QStringLiteral("Complemento"), 100);
    DBGrid4->AddColumn(QStringLiteral("OBSERVACAO_MOSTRAR"), QStringLiteral("Observação"), 250);
    DBGrid4->OnCellClick = [this](ui::GridColumn& coluna) { DBGrid4CellClick(coluna.FieldName()); };
    // Insert and Ctrl+Del add and delete from the list, as the buttons do.
    auto* menu = new ui::PopupMenu(aba, QStringLiteral("PopupMenu_Ocorrencias"));
    // The menu and its shortcuts test the button first, so turning the buttons off in Habilita
    // turns these off as well.
    menu->AddItem(QStringLiteral("Adiciona2"), QStringLiteral("Adiciona"), QStringLiteral("Ins"), [this] {
        if (b_add_ocorrencia->Enabled())
            b_add_ocorrencia->Click();
    });
    menu->AddItem(QStringLiteral("Exclui2"), QStringLiteral("Exclui"), QStringLiteral("Ctrl+Del"), [this] {
        if (b_del_ocorrencia->Enabled())
            b_del_ocorrencia->Click();
    });
    DBGrid4->SetPopupMenu(menu);
    // An optional hook for the owner of the tab; when it isn't set, posting goes on without it.
    Q_HistoricoOcorrencia->AfterPost = [this](data::DataSet&) {
        if (AposGravarOcorrencia)
            AposGravarOcorrencia();
    };
    // The dialog gets the tab's own data source and the window's payable query, so what it edits
    // is the current record of the grid, not a copy.
    Dialogo = new TF_Titulo_Pagar_Detalhe_Ocorrencia(&janela_, DS_HistoricoOcorrencia, janela_.Titulo.Q_TituloPagar);
}

// Closes before setting the key so that the reopened query reads the payable now in the window.
// The position in the list is lost, so a caller that needs a certain record must locate it again.
void AbaOcorrencias::Abre()
{
    Q_HistoricoOcorrencia->Close();
    Q_HistoricoOcorrencia->ParamByName(u"SEQUENCIAL_TITULO_PAGAR")
        .SetAsFloat(janela_.Titulo.Q_TituloPagar->FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat());
    Q_HistoricoOcorrencia->Open();
}

void AbaOcorrencias::DBGrid4CellClick(const QString& campo)
{
    // The description is where the users click to read the remark.
    if (campo != u"DESCRICAO_OCORRENCIA" || !Q_HistoricoOcorrencia->Active() || Q_HistoricoOcorrencia->IsEmpty())
        return;
    // The remark shown is the list's shortened column, the first 250 characters of OBSERVACAO; an
    // empty one opens no window.
    const QString observacao = Q_HistoricoOcorrencia->FieldByName(u"OBSERVACAO_MOSTRAR").AsString();
    if (observacao.isEmpty())
        return;
    TF_Titulo_Pagar_Ocorrencia dialogo(&janela_);
    dialogo.mObservacao->Add(observacao);
    dialogo.ShowModal();
}

void AbaOcorrencias::Habilita(bool habilitado)
{
    b_add_ocorrencia->SetEnabled(habilitado);
    b_del_ocorrencia->SetEnabled(habilitado);
}

// Runs after each insert, so a new record has its key, its payable and its user before the dialog
// shows it. The key is drawn from the sequence at once, and a cancelled insert leaves a gap in the
// numbering.
void AbaOcorrencias::Padroes()
{
    data::Query& h = *Q_HistoricoOcorrencia;
    // The server's time is read once, so both dates come from the same instant: at 15:20:10, DATA
    // gets that day at 00:00 and DATA_CRIACAO keeps the full time, which the order of deletion
    // relies on.
    const QDateTime agora = core::DataHoraServidor();
    h.FieldByName(u"ID_HISTORICO_OCORRENCIA").SetValue(core::ProximoSequencial(QStringLiteral("VORNA_FIN.SQ_HISTORICO_OCORRENCIA")));
    h.FieldByName(u"SEQUENCIAL_TITULO_PAGAR")
        .SetValue(janela_.Titulo.Q_TituloPagar->FieldByName(u"SEQUENCIAL_TITULO_PAGAR").Value());
    h.FieldByName(u"USUARIO").SetValue(core::UsuarioAtual().trimmed());
    h.FieldByName(u"DATA").SetValue(QDateTime(agora.date(), QTime(0, 0)));
    h.FieldByName(u"DATA_CRIACAO").SetValue(agora);
}

// Repeats the permission check of the code's exit handler, because a record can be posted without
// the focus leaving that field. A complement of blanks counts as empty.
void AbaOcorrencias::VerificaAntesDeGravar()
{
    data::Query& h = *Q_HistoricoOcorrencia;
    const QString recusa = RecusaPermissaoOcorrencia(h.FieldByName(u"ID_OCORRENCIA_PAGAR").Value());
    if (!recusa.isEmpty())
        Recusa(recusa, ui::mtError, Dialogo->DBEdit1);
    if (h.FieldByName(u"COMPLEMENTO").AsString().trimmed().isEmpty())
        Recusa(QStringLiteral("Por Favor informe o Complemento!"), ui::mtWarning, Dialogo->DBEdit1);
}

void AbaOcorrencias::VerificaAntesDeExcluir()
{
    data::Query& h = *Q_HistoricoOcorrencia;
    // All three signs are needed to treat the occurrence as generated by the fixed-day rule: an
    // entry invoice, origin "A" and a remark starting with "(CVF)". With one of them absent, the
    // checks below decide.
    if (!h.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").IsNull() && h.FieldByName(u"ORIGEM").AsString() == u"A" &&
        h.FieldByName(u"OBSERVACAO").AsString().left(5) == u"(CVF)")
        Recusa(QStringLiteral("Operação não Permitida. A Ocorrência foi gerada automaticamente conforme Regra de "
                              "Vencimento em dias Fixo. Por favor verifique."),
               ui::mtError);
    const std::vector<QVariant> tipo =
        PrimeiraLinha(kTipoOcorrencia, {{"ID", h.FieldByName(u"ID_OCORRENCIA_PAGAR").Value()}});
    // Types that don't update the payable may be deleted in any order.
    if (tipo.empty() || tipo[5].toInt() != 1)
        return;
    // What changed the payable is undone in the reverse order it was done.
    const QVariant posteriores = Escalar(
        QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.HISTORICO_OCORRENCIA H JOIN VORNA_FIN.OCORRENCIA_PAGAR O "
                       "ON O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR WHERE H.SEQUENCIAL_TITULO_PAGAR = :TITULO "
                       "AND O.ATUALIZA_TITULO = 1 AND (H.DATA_CRIACAO > :CRIACAO OR (H.DATA_CRIACAO = :CRIACAO "
                       "AND H.ID_HISTORICO_OCORRENCIA > :ID))"),
        {{"TITULO", h.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").Value()},
         {"CRIACAO", h.FieldByName(u"DATA_CRIACAO").AsDateTime()},
         {"ID", h.FieldByName(u"ID_HISTORICO_OCORRENCIA").Value()}});
    // The count is taken in the database over occurrences that update the same payable. The id
    // settles equal creation times: of ids 10 and 11 created at the same instant, deleting 10
    // finds one later and is refused, while 11 finds none and passes.
    if (posteriores.toInt() > 0)
        Recusa(QStringLiteral("Exclusão Não Permitida! As instruções que estão configuradas para atualizar dados do "
                              "titulo devem ser excluídas de acordo com a ordem de criação das mesmas, a última criada "
                              "deverá ser a primeira a ser excluída."),
               ui::mtError);
}

// Makes sure the payable is stored before its history is touched. A new one is always saved; one
// being edited is saved if it is still open, and a settled one only when tambemLiquidado is true.
// In any other state nothing is written.
void AbaOcorrencias::GravaTitulo(bool tambemLiquidado)
{
    data::Query& t = *janela_.Titulo.Q_TituloPagar;
    const bool aberto = t.FieldByName(u"DATA_BAIXA").IsNull();
    if (t.State() == data::dsInsert || (t.State() == data::dsEdit && (aberto || tambemLiquidado))) {
        janela_.Grava();
        // Back to editing after the save, so the window goes on accepting changes.
        t.Edit();
    }
}

// Brings into the window what the database now holds for this payable, reading it through the same
// statement as the list so that the column names match.
void AbaOcorrencias::RecarregaTitulo()
{
    data::Query& t = *janela_.Titulo.Q_TituloPagar;
    data::Query atual;
    atual.SetDatabaseName(core::AliasBanco());
    FiltroTitulos filtro;
    filtro.chave = t.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat();
    // Open is already on by default, so all three states are covered: the payable is found even if
    // the occurrence has just changed its state.
    filtro.liquidado = filtro.vencido = true;
    PreparaListaTitulos(atual, filtro);
    atual.Open();
    if (!atual.IsEmpty()) {
        // The server's values are taken as they are: nothing goes back to it.
        if (t.State() != data::dsEdit)
            t.Edit();
        // Copied by field name; a column of the list that the window's query lacks is skipped.
        for (int i = 0; i < atual.FieldCount(); ++i)
            if (data::Field* campo = t.FindField(atual.Fields(i).FieldName()))
                campo->SetValue(atual.Fields(i).Value());
        // Post closes the edit, and CommitUpdates then drops the pending changes as if they had
        // been applied, so the copied values aren't sent back as an update.
        t.Post();
        t.CommitUpdates();
    }
    t.Edit();
    // The server may have changed what the cost rows split.
    janela_.Custo->Abre();
}

void AbaOcorrencias::b_add_ocorrenciaClick()
{
    if (!b_add_ocorrencia->Enabled())
        return;
    // An occurrence always refers to a stored payable.
    GravaTitulo(false);
    // Reopened after the save, so that the history is read for the key of the payable as it is now
    // stored.
    Abre();
    Dialogo->NovoRegistro(*Q_HistoricoOcorrencia);
    // The type may have updated the payable, so the window rereads it; the second Abre brings the
    // history as stored, with its joined columns.
    RecarregaTitulo();
    Abre();
}

// The refusals come before anything is saved: first the user's general right to delete, then the
// permission on the occurrence type, then the tie to logistics. The rules on automatic occurrences
// and on order run later, from BeforeDelete.
void AbaOcorrencias::b_del_ocorrenciaClick()
{
    if (!b_del_ocorrencia->Enabled() || !Q_HistoricoOcorrencia->Active() || Q_HistoricoOcorrencia->IsEmpty())
        return;
    const QVariant exclui = Escalar(QStringLiteral("SELECT PERMITE_EXCLUIR_OCORRENCIA FROM VORNA_RH.FUNCIONARIO "
                                                   "WHERE USERNAME = :USUARIO"),
                                    {{"USUARIO", core::UsuarioAtual().trimmed()}});
    // A user without an employee row gives null, which is refused like a 0.
    if (exclui.isNull() || exclui.toInt() == 0) {
        ui::MessageDlg(QStringLiteral("Usuário não possui permissão para excluir a Ocorrência !"), ui::mtInformation,
                       ui::mbOK);
        return;
    }
    if (!RecusaPermissaoOcorrencia(Q_HistoricoOcorrencia->FieldByName(u"ID_OCORRENCIA_PAGAR").Value()).isEmpty()) {
        ui::MessageDlg(QStringLiteral("Operação não permitida! Usuário: ") + Aspas(core::UsuarioAtual().trimmed()) +
                           QStringLiteral(", não tem permissão na Ocorrência à pagar.  Por favor, verifique!"),
                       ui::mtError, ui::mbOK);
        return;
    }
    const double logistica = Q_HistoricoOcorrencia->FieldByName(u"ID_OCORRENCIA_LOGISTICA").AsFloat();
    // Occurrences without a logistics record pass this test. The id goes through qlonglong for the
    // message because Qt prints a double with six significant digits by default: 1234567 would
    // read 1.23457e+06.
    if (logistica > 0) {
        ui::MessageDlg(QStringLiteral("Operação não permitida! A Ocorrência pertence a Ocorrência de Logística (") +
                           QString::number(qlonglong(logistica)) +
                           QStringLiteral("). Por favor, efetue a exclusão pela tela de Ocorrência de Logística."),
                       ui::mtInformation, ui::mbOK);
        return;
    }
    // Kept before Abre reopens the query and loses the position. Without the Locate below, the
    // deletion would act on whatever record is current after the reopening, not on the one the
    // user chose.
    const double id = Q_HistoricoOcorrencia->FieldByName(u"ID_HISTORICO_OCORRENCIA").AsFloat();
    GravaTitulo(false);
    Abre();
    Q_HistoricoOcorrencia->Locate(QStringLiteral("ID_HISTORICO_OCORRENCIA"), id);
    Dialogo->ExcluiRegistro(*Q_HistoricoOcorrencia);
    RecarregaTitulo();
    Abre();
}

} // namespace ne::payables
