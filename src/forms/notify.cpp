/*
 * Composes e-mail notifications for a list of entities and queues them in VORNA.NOTIFICACAO;
 * nothing is sent from here, the rows are written with ENVIADO 0. gerenciarNotificacoes must run
 * first: it stores the process, table and company, loads the senders and fills the in-memory
 * recipient grid. btnEnviarClick then turns the selected rows into TNotificacoes, validates them,
 * keeps new addresses for the entities and has QueueOne write each notification with its
 * attachments. The attachment list is common to the recipients, and QueueOne picks from it the
 * files meant for each one.
 */
#include "forms/notify.h"

#include "core/data_module.h"

#include "core/global_forms.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_desktop.h"
#include "forms/form_building.h"
#include "forms/pesquisa_global.h"
#include "platform/data/field.h"
#include "platform/data/database.h"
#include "platform/util/format.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <optional>

namespace ne::forms {

namespace {

// A refused attachment row; the whole notification is rolled back with it.
struct FalhaAnexo : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace

// Tags are applied one after the other on the same text, so a value that contains the variable of
// a later tag is expanded in turn. Matching ignores case, and a tag with a null value simply
// removes its variable from the text.
QString SubstituiVariavelMensagem(const std::vector<TTag>& ListaTags, const QString& mensagemOriginal)
{
    QString texto = mensagemOriginal;
    for (const TTag& tag : ListaTags) {
        const QString variavel = tag.variavel.toString();
        // Replacing an empty string would insert the value between all the characters of the text,
        // so a tag without a variable is skipped.
        if (!variavel.isEmpty())
            texto.replace(variavel, tag.valor.isNull() ? QString() : tag.valor.toString(), Qt::CaseInsensitive);
    }
    return texto;
}

// A plain character and position test, not a full address grammar. It wants at least 8 characters,
// exactly one "@" and a "." somewhere, and refuses accented letters and the listed symbols. Since
// ";" is among them, a list of addresses must be split before it comes here.
bool ValidaEmail(const QString& email)
{
    static const QString kRecusados =
        QStringLiteral("àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ*;:/\\|#$%&*§!()][{}<>˜ˆ´ªº+¹²³");
    if (email.size() < 8 || email.count(u'@') != 1 || !email.contains(u'.'))
        return false;
    for (QChar end : {email.front(), email.back()})
        if (end == u'.' || end == u'@')
            return false;
    const int at = int(email.indexOf(u'@'));
    // Both neighbours exist: the loop above has already refused an address that begins or ends
    // with "@".
    if (email[at - 1] == u'.' || email[at + 1] == u'.')
        return false;
    for (QChar c : email)
        if (kRecusados.contains(c))
            return false;
    return true;
}

QString FormataTamanhoArquivo(qint64 bytes)
{
    constexpr double kKb = 1024.0, kMb = 1048576.0, kGb = 1073741824.0;
    const double size = double(bytes);
    if (size > kGb)
        return FormatFloat(u"#.## Gb", size / kGb);
    if (size > kMb)
        return FormatFloat(u"#.## Mb", size / kMb);
    if (size <= kKb)
        return FormatFloat(u"#.## bytes", size);
    return FormatFloat(u"#.## Kb", size / kKb);
}

qint64 TamanhoArquivoBytes(const QString& arquivo)
{
    const QFileInfo info(arquivo);
    // -1 marks a missing file or a folder, which keeps it apart from an existing file of 0 bytes.
    return info.exists() && info.isFile() ? info.size() : -1;
}

// ------------------------------------------------------------ the form

namespace {

data::Query* NovaQuery(QObject* owner, const QString& name, const QString& sql)
{
    auto* query = new data::Query(owner);
    query->setObjectName(name);
    query->SetDatabaseName(core::AliasBanco());
    query->SQL().SetText(sql);
    return query;
}

ui::Button* NovoBotao(QWidget* parent, const QString& name, const QString& caption, const QRect& bounds,
                      std::function<void()> onClick)
{
    auto* botao = new ui::Button(parent, name, caption);
    botao->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    botao->OnClick = std::move(onClick);
    return botao;
}

// A code put into a lookup's SQL text: only a whole number is accepted.
std::optional<QString> CodigoNumerico(const QVariant& codigo)
{
    // A null code leaves the flag false and so yields no value, the same as text that is not a
    // number. 201.0 gives "201", while 12.5 is refused because truncation changes it.
    bool numero = false;
    const double valor = codigo.isNull() ? 0 : codigo.toDouble(&numero);
    if (!numero || valor != std::trunc(valor))
        return std::nullopt;
    return QString::number(qint64(valor));
}

// An id as the entity lists hold it: 201, not 201.0.
QString TextoId(const QVariant& id)
{
    // Falls back to the trimmed text when the id is not a whole number, so ids that are not
    // numeric can still be compared.
    return CodigoNumerico(id).value_or(id.toString().trimmed());
}

// ORDEM puts the default sender of the process ahead of the user's own addresses.
// gerenciarNotificacoes relies on this when it preselects the first row.
const QString kSqlRemetente = QStringLiteral(
    "SELECT P.REMETENTE_DEFAULT, 1 ORDEM\n"
    "  FROM VORNA.PROCESSO_NOTIFICACAO P\n"
    " WHERE P.ID_PROCESSO_NOTIFICACAO = :ID_PROCESSO\n"
    "UNION\n"
    "SELECT EM.EMAIL REMETENTE_DEFAULT, 2 ORDEM\n"
    "  FROM VORNA_VEN.ENTIDADE_EMAIL EM, VORNA_RH.FUNCIONARIO F\n"
    " WHERE EM.ID_ENTIDADE = F.ID_ENTIDADE\n"
    "   AND TRIM(F.USERNAME) = :USUARIO\n"
    " ORDER BY 2, 1");

// Opens empty: its rows are the recipients being composed, never written back.
const QString kSqlDestinatario = QStringLiteral(
    "SELECT 0 SELECIONADO, ID_ENTIDADE, CODIGO_ENTIDADE CODIGO_CLIENTE, NOME RAZAO_SOCIAL, E_MAIL EMAIL\n"
    "  FROM VORNA_VEN.ENTIDADE\n"
    " WHERE 1 = 2");

// The entity with each of its addresses; without addresses, one row of type PE.
const QString kSqlEntidade = QStringLiteral(
    "SELECT E.CODIGO_ENTIDADE, E.NOME, EM.EMAIL, NVL(EM.TIPO_MAIL, 'PE') TIPO_MAIL\n"
    "  FROM VORNA_VEN.ENTIDADE E\n"
    "  LEFT JOIN VORNA_VEN.ENTIDADE_EMAIL EM ON EM.ID_ENTIDADE = E.ID_ENTIDADE\n"
    " WHERE E.ID_ENTIDADE = :ID_ENTIDADE\n"
    " ORDER BY EM.ID_ENTIDADE_EMAIL");

// The comparison ignores case, so an address already stored in capitals counts as known and is not
// inserted again in small letters.
const QString kSqlLocalizaEmail = QStringLiteral(
    "SELECT ID_ENTIDADE_EMAIL FROM VORNA_VEN.ENTIDADE_EMAIL\n"
    " WHERE ID_ENTIDADE = :ID_ENTIDADE AND TIPO_MAIL = :TIPO_MAIL AND LOWER(EMAIL) = LOWER(:EMAIL)");

const QString kSqlInsereEmail = QStringLiteral(
    "INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL)\n"
    "VALUES (VORNA_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, :ID_ENTIDADE, :TIPO_MAIL, :EMAIL)");

} // namespace

TF_Notify::TF_Notify(QWidget* owner, const QString& name) : TF_Single_Form5(owner, name)
{
    SetCaption(QStringLiteral("Notificação"));
    resize(720, 750);
    btnEnviar = new ui::SpeedButton(ToolBar1, QStringLiteral("btnEnviar"), QStringLiteral("&Enviar"),
                                    QStringLiteral("Enviar Notificação"));
    btnEnviar->OnClick = [this] { btnEnviarClick(); };

    qryRemetente = NovaQuery(this, QStringLiteral("qryRemetente"), kSqlRemetente);
    dsRemetente = new data::DataSource(this);
    dsRemetente->SetDataSet(qryRemetente);
    qryDestinatario = NovaQuery(this, QStringLiteral("qryDestinatario"), kSqlDestinatario);
    // Cached and without an update object: edits stay in memory.
    qryDestinatario->SetCachedUpdates(true);
    dsDestinatario = new data::DataSource(this);
    dsDestinatario->SetDataSet(qryDestinatario);
    qryEntidade = NovaQuery(this, QStringLiteral("qryEntidade"), kSqlEntidade);
    qryLocalizaEmailEntidade = NovaQuery(this, QStringLiteral("qryLocalizaEmailEntidade"), kSqlLocalizaEmail);
    qryInserirEmailEntidade = NovaQuery(this, QStringLiteral("qryInserirEmailEntidade"), kSqlInsereEmail);

    pnlRemetente = new ui::Panel(this, QStringLiteral("pnlRemetente"));
    pnlRemetente->SetBounds(10, 44, 700, 30);
    lblRemetente = new ui::Label(pnlRemetente, QStringLiteral("lblRemetente"), QStringLiteral("Remetente"));
    lblRemetente->SetBounds(0, 6, 80, 18);
    cmbRemetente = new ui::DBLookupComboBox(pnlRemetente, QStringLiteral("cmbRemetente"));
    cmbRemetente->SetBounds(80, 2, 420, 24);
    // The same column serves as key and as display, so KeyValue gives the sender's address itself.
    cmbRemetente->SetListSource(dsRemetente, QStringLiteral("REMETENTE_DEFAULT"), QStringLiteral("REMETENTE_DEFAULT"));

    grbDestinatario = new ui::GroupBox(this, QStringLiteral("grbDestinatario"), QStringLiteral("Destinatários"));
    grbDestinatario->SetBounds(10, 78, 700, 200);
    grdDestinatario = new ui::DBGrid(grbDestinatario, QStringLiteral("grdDestinatario"), dsDestinatario);
    grdDestinatario->SetBounds(8, 20, 640, 140);
    // The box writes 1 or 0 into SELECIONADO, the values that the selection buttons and
    // alimentarListaNotificacoes work with.
    grdDestinatario->AddColumn(QStringLiteral("SELECIONADO"), QStringLiteral(" "), 30).SetCheckBox(1, 0);
    grdDestinatario->AddColumn(QStringLiteral("CODIGO_CLIENTE"), QStringLiteral("Código"), 70).SetReadOnly(true);
    grdDestinatario->AddColumn(QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("Razão Social"), 230).SetReadOnly(true);
    // The one text column left editable: the user may type addresses here, several of them
    // separated by ";".
    grdDestinatario->AddColumn(QStringLiteral("EMAIL"), QStringLiteral("e-mail"), 290);
    btnEmailDestinatario = NovoBotao(grbDestinatario, QStringLiteral("btnEmailDestinatario"), QStringLiteral("..."),
                                     {654, 20, 38, 26}, [this] { btnEmailDestinatarioClick(); });
    b_SelecionarTodos = NovoBotao(grbDestinatario, QStringLiteral("b_SelecionarTodos"), QStringLiteral("Selecionar Todos"),
                                  {8, 166, 130, 26}, [this] { b_SelecionarTodosClick(); });
    b_DesmarcarTodos = NovoBotao(grbDestinatario, QStringLiteral("b_DesmarcarTodos"), QStringLiteral("Desmarcar Todos"),
                                 {144, 166, 130, 26}, [this] { b_DesmarcarTodosClick(); });
    b_InverterSelecao = NovoBotao(grbDestinatario, QStringLiteral("b_InverterSelecao"), QStringLiteral("Inverter Seleção"),
                                  {280, 166, 130, 26}, [this] { b_InverterSelecaoClick(); });

    auto* lblAssunto = new ui::Label(this, QStringLiteral("lblAssunto"), QStringLiteral("Assunto"));
    lblAssunto->SetBounds(10, 284, 200, 18);
    edtAssunto = new ui::Edit(this, QStringLiteral("edtAssunto"));
    edtAssunto->SetBounds(10, 302, 540, 24);
    btnLocalizarAssunto = NovoBotao(this, QStringLiteral("btnLocalizarAssunto"), QStringLiteral("Selecionar o Assunto"),
                                    {556, 301, 154, 26}, [this] { btnLocalizarAssuntoClick(); });
    auto* lblMensagem = new ui::Label(this, QStringLiteral("lblMensagem"), QStringLiteral("Mensagem"));
    lblMensagem->SetBounds(10, 332, 200, 18);
    // A memo keeps Enter for its line breaks (the single form's Enter-as-Tab skips memos).
    meMensagens = new ui::Memo(this, QStringLiteral("meMensagens"));
    meMensagens->SetBounds(10, 350, 700, 248);

    pnlAnexo = new ui::Panel(this, QStringLiteral("pnlAnexo"));
    pnlAnexo->SetBounds(10, 604, 700, 136);
    lblAnexo = new ui::Label(pnlAnexo, QStringLiteral("lblAnexo"), QStringLiteral("Anexo"));
    lblAnexo->SetBounds(0, 0, 100, 18);
    lvAnexos = new ui::ListView(pnlAnexo, QStringLiteral("lvAnexos"));
    lvAnexos->AddColumn(QStringLiteral("Arquivo"), 400);
    lvAnexos->AddColumn(QStringLiteral("Tamanho"), 100);
    lvAnexos->SetBounds(0, 20, 540, 112);
    lvAnexos->OnDblClick = [this] { lvAnexosDblClick(); };
    btnAnexarArquivo = NovoBotao(pnlAnexo, QStringLiteral("btnAnexarArquivo"), QStringLiteral("Anexar Arquivo"),
                                 {550, 20, 150, 26}, [this] { btnAnexarArquivoClick(); });
    btnRemoverAnexo = NovoBotao(pnlAnexo, QStringLiteral("btnRemoverAnexo"), QStringLiteral("Remover Anexo"),
                                {550, 52, 150, 26}, [this] { btnRemoverAnexoClick(); });
}

void TF_Notify::FormCreate()
{
    TF_Single_Form5::FormCreate();
    // The subject and address lookups use the module's shared dialog.
    if (!core::GlobalFormInstance(core::GlobalForm::F_PesquisaGlobal2))
        core::CreateGlobalForms();
}

void TF_Notify::FormShow()
{
    // The list view is only a picture of listaAnexos and is rebuilt from it here, as
    // adicionarAnexo does not touch the view. Clearing first keeps a second showing from listing
    // the files twice.
    TF_Single_Form5::FormShow();
    // Attachments added before the form was shown appear too.
    lvAnexos->Clear();
    for (const auto& anexo : listaAnexos)
        lvAnexos->AddItem({anexo->nomeArquivo.toString(), anexo->tamanhoArquivo.toString()});
}

// Maps the process to the address type that ENTIDADE_EMAIL uses: 1 to the financial addresses, 2
// to the purchasing ones. Other processes have no type; the grid then starts without addresses,
// and GravaEmailsEntidade stores the typed ones as PE.
QString TF_Notify::TipoEmailProcesso() const
{
    if (idProcesso == 1)
        return QStringLiteral("FI");
    if (idProcesso == 2)
        return QStringLiteral("CP");
    return {};
}

// Prepares the window for one process and one set of entities. The caller's entities also stay in
// ListaEntidades, because the grid rows hold only the id and the tags are needed again when the
// notifications are built.
void TF_Notify::gerenciarNotificacoes(double idTipoProcesso, const QString& tabela, const ListaEntidade& ListaEntidade,
                                      double vCodigoEmpresa, bool vExibiListaAnexos)
{
    // Set before the grid is filled, since alimentarGridDestinatario derives the address type from
    // it.
    idProcesso = idTipoProcesso;
    vTabela = tabela;
    codigoEmpresa = vCodigoEmpresa;
    pnlAnexo->SetVisible(vExibiListaAnexos);
    // Without the attachment panel the memo grows into its place: from 350 it ends at 728 instead
    // of 598, where the panel would start at 604.
    meMensagens->SetHeight(vExibiListaAnexos ? 248 : 378);

    // Reopening drops the recipients of an earlier call, as the statement itself returns no rows.
    qryDestinatario->Close();
    qryDestinatario->Open();

    qryRemetente->Close();
    qryRemetente->ParamByName(u"ID_PROCESSO").SetAsFloat(idTipoProcesso);
    qryRemetente->ParamByName(u"USUARIO").SetAsString(core::UsuarioAtual().trimmed());
    qryRemetente->Open();
    qryRemetente->First();
    // The first row is the process default when there is one, otherwise the first of the user's
    // addresses. With no sender at all the key is null, and validarListaDeEmail later refuses the
    // notification.
    cmbRemetente->SetKeyValue(qryRemetente->IsEmpty() ? QVariant()
                                                      : qryRemetente->FieldByName(u"REMETENTE_DEFAULT").Value());
    grdDestinatario->Column(QStringLiteral("CODIGO_CLIENTE"))->SetCaption(QStringLiteral("Código"));

    alimentarGridDestinatario(ListaEntidade);
    ListaEntidades = ListaEntidade;
}

// Makes one grid row per entity out of one query row per address. For process 1, rows of type FI
// with A, CO with B and FI with C end as a single recipient with "A;C". An entity the query does
// not find gets no row.
void TF_Notify::alimentarGridDestinatario(const ListaEntidade& ListaEntidade)
{
    const QString tipo = TipoEmailProcesso();
    for (const auto& entidade : ListaEntidade) {
        qryEntidade->Close();
        qryEntidade->ParamByName(u"ID_ENTIDADE").SetValue(entidade->idEntidade);
        qryEntidade->Open();
        for (bool primeira = true; !qryEntidade->Eof(); qryEntidade->Next(), primeira = false) {
            const bool doTipo = !tipo.isEmpty() && qryEntidade->FieldByName(u"TIPO_MAIL").AsString() == tipo;
            const QString email = qryEntidade->FieldByName(u"EMAIL").AsString();
            // The first row creates the recipient whatever its type, so an entity without a
            // matching address still appears, with the address left blank for the user to fill in.
            if (primeira) {
                qryDestinatario->Append();
                qryDestinatario->FieldByName(u"SELECIONADO").SetValue(1);
                qryDestinatario->FieldByName(u"CODIGO_CLIENTE").SetValue(
                    qryEntidade->FieldByName(u"CODIGO_ENTIDADE").Value());
                qryDestinatario->FieldByName(u"RAZAO_SOCIAL").SetValue(qryEntidade->FieldByName(u"NOME").Value());
                qryDestinatario->FieldByName(u"ID_ENTIDADE").SetValue(entidade->idEntidade);
                qryDestinatario->FieldByName(u"EMAIL").SetAsString(doTipo ? email : QString());
                qryDestinatario->Post();
            } else if (doTipo) {
                data::Field& campo = qryDestinatario->FieldByName(u"EMAIL");
                qryDestinatario->Edit();
                // The ";" goes in only when there is already an address; a leading one would leave
                // an empty piece that validarListaDeEmail refuses.
                campo.SetAsString(campo.AsString().trimmed().isEmpty() ? email : campo.AsString() + u';' + email);
                qryDestinatario->Post();
            }
        }
        qryEntidade->Close();
    }
    qryDestinatario->First();
}

// Adds one TNotificacoes to listaNotificacoes for each selected row, so the caller has to clear
// the list beforehand. Subject, message and sender are the same for all; address, key and name
// come from the row. The texts still hold their tag variables, which QueueOne replaces per entity.
void TF_Notify::alimentarListaNotificacoes()
{
    const QVariant remetente = cmbRemetente->KeyValue();
    qryDestinatario->DisableControls();
    try {
        for (qryDestinatario->First(); !qryDestinatario->Eof(); qryDestinatario->Next()) {
            if (qryDestinatario->FieldByName(u"SELECIONADO").AsInteger() != 1)
                continue;
            const QString id = TextoId(qryDestinatario->FieldByName(u"ID_ENTIDADE").Value());
            const QString nome = qryDestinatario->FieldByName(u"RAZAO_SOCIAL").AsString();
            // Both ids go through TextoId because the dataset and the caller's list may hold the
            // same id in different forms, such as 201.0 and 201.
            const auto entidade = std::find_if(ListaEntidades.begin(), ListaEntidades.end(),
                                               [&](const auto& e) { return TextoId(e->idEntidade) == id; });
            // The entity carries the tags of the message, so a row without one stops the whole
            // sending. The text leaves as UTF-8 and btnEnviarClick decodes it as such.
            if (entidade == ListaEntidades.end())
                throw std::runtime_error(
                    QStringLiteral("O destinatário %1 - %2 não faz parte das entidades desta notificação.")
                        .arg(id, nome)
                        .toStdString());
            auto n = std::make_shared<TNotificacoes>();
            n->assunto = edtAssunto->Text();
            n->mensagem = meMensagens->Text();
            n->remetente = remetente;
            n->destinatario = qryDestinatario->FieldByName(u"EMAIL").AsString();
            n->tabela = vTabela;
            n->chave = qryDestinatario->FieldByName(u"ID_ENTIDADE").Value();
            n->nome = nome;
            n->idProcesso = idProcesso;
            n->codigoEmpresa = codigoEmpresa;
            n->ListaAnexos = listaAnexos;
            n->Entidade = *entidade;
            listaNotificacoes.push_back(std::move(n));
        }
    } catch (...) {
        qryDestinatario->First();
        qryDestinatario->EnableControls();
        throw;
    }
    qryDestinatario->First();
    qryDestinatario->EnableControls();
}

bool TF_Notify::ExisteDestinatarioSelecionado()
{
    // Lookup asks for the very column it searches, so anything but null means that some row holds
    // 1. Unlike a loop over the rows, this needs no saving of the grid's position.
    return !qryDestinatario->Lookup(QStringLiteral("SELECIONADO"), 1, QStringLiteral("SELECIONADO")).isNull();
}

// Common loop of the three selection buttons: `novo` receives the current mark of a row and
// returns the one it shall have. Rows whose mark would not change are not edited, and the cursor
// returns to where the user left it.
void TF_Notify::MarcaDestinatarios(const std::function<int(int atual)>& novo)
{
    // A row still being edited is settled first, so the loop reads its final mark and the bookmark
    // is taken from a dataset at rest.
    qryDestinatario->CheckBrowseMode();
    const data::Bookmark aqui = qryDestinatario->GetBookmark();
    // Keeps the grid from following the cursor through the rows; both ways out of the loop have to
    // undo it.
    qryDestinatario->DisableControls();
    try {
        for (qryDestinatario->First(); !qryDestinatario->Eof(); qryDestinatario->Next()) {
            data::Field& selecionado = qryDestinatario->FieldByName(u"SELECIONADO");
            const int valor = novo(int(selecionado.AsInteger()));
            if (valor == selecionado.AsInteger())
                continue;
            qryDestinatario->Edit();
            selecionado.SetValue(valor);
            qryDestinatario->Post();
        }
    } catch (...) {
        qryDestinatario->EnableControls();
        throw;
    }
    if (!aqui.IsNull() && qryDestinatario->BookmarkValid(aqui))
        qryDestinatario->GotoBookmark(aqui);
    qryDestinatario->EnableControls();
}

void TF_Notify::b_SelecionarTodosClick()
{
    MarcaDestinatarios([](int) { return 1; });
}

void TF_Notify::b_DesmarcarTodosClick()
{
    MarcaDestinatarios([](int) { return 0; });
}

void TF_Notify::b_InverterSelecaoClick()
{
    // 0 becomes 1 and any other value becomes 0, so the result is always a mark the grid's check
    // box knows.
    MarcaDestinatarios([](int atual) { return atual == 0 ? 1 : 0; });
}

// Offers the other stored addresses of the current recipient and appends the chosen one to its
// list. Addresses of the process's own type are left out of the choice, since
// alimentarGridDestinatario has already put them in the grid.
void TF_Notify::btnEmailDestinatarioClick()
{
    if (!qryDestinatario->Active() || qryDestinatario->IsEmpty())
        return;
    qryDestinatario->CheckBrowseMode();
    // The entity is searched by its code, bound as a whole number; a row without a usable code
    // offers nothing.
    const std::optional<QString> codigo = CodigoNumerico(qryDestinatario->FieldByName(u"CODIGO_CLIENTE").Value());
    if (!codigo)
        return;
    const QString tipo = TipoEmailProcesso();
    const QString sql = QStringLiteral(
        "select em.email \"Email\",\n"
        "       decode(em.tipo_mail, 'FI', 'Financeiro', 'FA', 'Faturamento', 'CO', 'Comercial',\n"
        "              'EX', 'Exportação', 'PE', 'Pessoal', 'CP', 'Compras',\n"
        "              'Transferencia de Arquivos') \"Tipo de Email\"\n"
        "  from vorna_ven.entidade_email em, vorna_ven.entidade e\n"
        " where em.tipo_mail <> :TIPO\n"
        "   and em.id_entidade = e.id_entidade\n"
        "   and e.codigo_entidade = :ENTIDADE");
    qryDestinatario->Edit();
    const QVariant escolhido =
        F_PesquisaGlobal2->Open(sql, 1, 2, 3, pgWordSearch,
                                Nomeados({{"TIPO", tipo.isEmpty() ? QStringLiteral("TODOS") : tipo},
                                          {"ENTIDADE", codigo->toLongLong()}}));
    // The row was put in edit before the search opened, so giving up has to cancel that edit.
    if (escolhido.isNull()) {
        qryDestinatario->Cancel();
        return;
    }
    data::Field& email = qryDestinatario->FieldByName(u"EMAIL");
    email.SetAsString(email.AsString().trimmed().isEmpty() ? escolhido.toString()
                                                           : email.AsString() + u';' + escolhido.toString());
    qryDestinatario->Post();
}

// The search returns only the id of the chosen text, so subject and message are read in a second
// statement. The subject replaces what was in the field, while the message is added to the memo's
// content.
void TF_Notify::btnLocalizarAssuntoClick()
{
    const data::Params processo = Nomeados({{"PROCESSO", qint64(idProcesso)}});
    const QString sql = QStringLiteral(
        "select a.id_auto_texto \"Código\", a.assunto \"Assunto\", a.mensagem \"Mensagem\"\n"
        "  from vorna.auto_texto a\n"
        " where a.id_processo_notificacao = :PROCESSO");
    const QVariant escolhido = F_PesquisaGlobal2->Open(sql, 1, 2, 3, pgWordSearch, processo);
    if (escolhido.isNull())
        return;
    // Starts from the search's parameters because the second statement names PROCESSO as well as
    // TEXTO.
    data::Params texto = processo;
    DefineValor(texto, "TEXTO", escolhido);
    const std::vector<QVariant> escolha = PrimeiraLinhaDosNomeados(
        QStringLiteral("SELECT ASSUNTO, MENSAGEM FROM VORNA.AUTO_TEXTO WHERE ID_AUTO_TEXTO = :TEXTO "
                       "AND ID_PROCESSO_NOTIFICACAO = :PROCESSO"),
        texto);
    // PrimeiraLinhaDosNomeados returns an empty vector when the text no longer exists, so its
    // columns are read only after that test.
    edtAssunto->SetText(escolha.empty() ? QString() : escolha[0].toString());
    meMensagens->Add(escolha.empty() ? QString() : escolha[1].toString());
}

// Runs the sending in a fixed order: confirm, settle the grid, build the list, validate, keep the
// addresses, queue. Validation covers the whole list before anything is written, so one bad
// recipient means that neither addresses nor notifications are stored.
void TF_Notify::btnEnviarClick()
{
    if (ui::MessageDlg(QStringLiteral("Deseja Enviar as Notificações?"), ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return;
    // Brings an address or mark still being typed into the dataset before the selection is tested
    // and read.
    qryDestinatario->CheckBrowseMode();
    if (!ExisteDestinatarioSelecionado()) {
        ui::MessageDlg(QStringLiteral("ATENÇÃO! Não existe(m) destinatário(s) selecionado(s). Por favor verifique."),
                       ui::mtWarning, ui::mbOK);
        return;
    }
    try {
        // The list is a member that alimentarListaNotificacoes only appends to. It is emptied
        // before the build and on both ways out, so that another click does not queue the same
        // notifications twice.
        listaNotificacoes.clear();
        alimentarListaNotificacoes();
        if (validarListaDeEmail(listaNotificacoes)) {
            GravaEmailsEntidade(listaNotificacoes);
            if (notificar(listaNotificacoes))
                ui::MessageDlg(QStringLiteral("Notificações Geradas com Sucesso!"), ui::mtWarning, ui::mbOK);
        }
        listaNotificacoes.clear();
        B_Sair->Click();
    } catch (const std::exception& error) {
        listaNotificacoes.clear();
        ui::MessageDlg(QStringLiteral("Erro: ") + QString::fromUtf8(error.what()), ui::mtWarning, ui::mbOK);
    }
}

// Stores the addresses the user typed or picked that the entity does not yet have under the
// process's type. It runs after validation, so the pieces have already passed ValidaEmail.
void TF_Notify::GravaEmailsEntidade(const ListaNotificacoes& pListaNotificacoes)
{
    const QString tipo = TipoEmailProcesso().isEmpty() ? QStringLiteral("PE") : TipoEmailProcesso();
    for (const auto& n : pListaNotificacoes) {
        QString enderecos = n->destinatario.toString().trimmed() + u';';
        enderecos.remove(QStringLiteral("\r\n"));
        for (const QString& parte : enderecos.split(u';')) {
            // Empty pieces are skipped here, among them the one that the added ";" always leaves
            // at the end.
            const QString email = parte.trimmed();
            if (email.isEmpty())
                continue;
            qryLocalizaEmailEntidade->Close();
            qryLocalizaEmailEntidade->ParamByName(u"ID_ENTIDADE").SetValue(n->chave);
            qryLocalizaEmailEntidade->ParamByName(u"TIPO_MAIL").SetAsString(tipo);
            qryLocalizaEmailEntidade->ParamByName(u"EMAIL").SetAsString(email);
            qryLocalizaEmailEntidade->Open();
            // Read before the query is closed, because its rows are gone afterwards.
            const bool conhecido = !qryLocalizaEmailEntidade->IsEmpty();
            qryLocalizaEmailEntidade->Close();
            if (conhecido)
                continue;
            qryInserirEmailEntidade->ParamByName(u"ID_ENTIDADE").SetValue(n->chave);
            qryInserirEmailEntidade->ParamByName(u"TIPO_MAIL").SetAsString(tipo);
            qryInserirEmailEntidade->ParamByName(u"EMAIL").SetAsString(email.toLower());
            // Keeping the address is a convenience: a refused row must not stop
            // the sending, nor bother the user; it goes to the program's log.
            // The data layer runs the statement in a savepoint of an open
            // transaction, so a refusal undoes only itself; no commit here,
            // whoever holds a transaction decides.
            try {
                qryInserirEmailEntidade->ExecSQL();
            } catch (const std::exception& error) {
                qWarning("Endereço %s não guardado para a entidade %s: %s", qPrintable(email),
                         qPrintable(n->chave.toString()), error.what());
            }
        }
    }
}

// The file name without its folder identifies an attachment, ignoring case: a second "Nota.pdf"
// from another folder is refused with a message. removerAnexo and the double click rely on this
// when they search by name. An idEntidade of 0 gives the file to all recipients, another value
// only to that entity.
bool TF_Notify::adicionarAnexo(const TAnexo& anexo, double idEntidade)
{
    const QString nome = anexo.nomeArquivo.toString();
    for (const auto& existente : listaAnexos) {
        if (existente->nomeArquivo.toString().compare(nome, Qt::CaseInsensitive) == 0) {
            ui::MessageDlg(QStringLiteral("ATENÇÃO: O Arquivo \" ") + nome +
                               QStringLiteral("\" já foi anexado. Por favor verifique."),
                           ui::mtWarning, ui::mbOK);
            return false;
        }
    }
    // A copy is stored, so the entity id set here does not reach the caller's object.
    auto copia = std::make_shared<TAnexo>(anexo);
    copia->idEntidade = idEntidade;
    listaAnexos.push_back(std::move(copia));
    return true;
}

void TF_Notify::removerAnexo(const QString& arquivo)
{
    std::erase_if(listaAnexos, [&](const auto& anexo) { return anexo->nomeArquivo.toString() == arquivo; });
}

void TF_Notify::btnAnexarArquivoClick()
{
    const std::optional<QString> arquivo = ui::OpenFile({.filter = QStringLiteral("*.*")});
    if (!arquivo || !QFileInfo::exists(*arquivo))
        return;
    // Files picked in the window carry entity 0 and therefore go to all recipients.
    const TAnexo anexo{QFileInfo(*arquivo).fileName(), *arquivo, getTamanhoArquivoFormatado(*arquivo), 0};
    // The view gets its line only when the list accepted the file, which keeps the two in step.
    if (adicionarAnexo(anexo, 0))
        lvAnexos->AddItem({anexo.nomeArquivo.toString(), anexo.tamanhoArquivo.toString()});
}

void TF_Notify::btnRemoverAnexoClick()
{
    const int row = lvAnexos->SelectedIndex();
    if (row < 0)
        return;
    // The name has to be read before the row is deleted, as it is the key for removing the entry
    // from listaAnexos.
    const QString nome = lvAnexos->ItemText(row, 0);
    // takeTopLevelItem detaches the row and passes its ownership to the caller, hence the delete.
    delete lvAnexos->takeTopLevelItem(row);
    removerAnexo(nome);
}

void TF_Notify::lvAnexosDblClick()
{
    const int row = lvAnexos->SelectedIndex();
    if (row < 0)
        return;
    const QString nome = lvAnexos->ItemText(row, 0);
    for (const auto& anexo : listaAnexos) {
        const QString caminho = anexo->caminhoArquivo.toString().trimmed();
        // An attachment without a path has no file to open and is passed over.
        if (anexo->nomeArquivo.toString() == nome && !caminho.isEmpty())
            core::AbreArquivo(caminho);
    }
}

// Stops at the first notification that lacks something and names its entity, so the user sees one
// message at a time. The tests go from message to sender, subject and address, and only the first
// failure of a notification is reported. An empty list passes.
bool TF_Notify::validarListaDeEmail(const ListaNotificacoes& pListaNotificacoes)
{
    for (const auto& n : pListaNotificacoes) {
        const QString entidade = n->chave.toString() + QStringLiteral(" - ") + n->nome.toString() + u'!';
        QString falha;
        const QString destinatario = n->destinatario.toString();
        if (n->mensagem.toString().trimmed().isEmpty())
            falha = QStringLiteral("É Necessário Informar uma Mensagem para a Entidade: ");
        else if (n->remetente.toString().isEmpty())
            falha = QStringLiteral("É Necessário Informar o Remetente para a Entidade: ");
        else if (n->assunto.toString().isEmpty())
            falha = QStringLiteral("É Necessário Informar o Assunto para a Entidade: ");
        else if (destinatario.isEmpty())
            falha = QStringLiteral("É Necessário informar o Email para a Entidade: ");
        else {
            // Every piece between the ";" and the rest after the last one.
            const QStringList enderecos = destinatario.trimmed().split(u';');
            for (const QString& endereco : enderecos)
                if (!ValidaEmail(endereco))
                    falha = QStringLiteral("Email Inválido para a Entidade: ");
        }
        if (!falha.isEmpty()) {
            ui::MessageDlg(falha + entidade, ui::mtWarning, ui::mbOK);
            return false;
        }
    }
    return true;
}

// Gives each notification an id and a QueueOne call of its own, so a failure is reported and the
// loop goes on with the next recipient. Those already queued stay queued, and the id of a failed
// one is not used again here. The returned value reflects the last notification handled.
bool TF_Notify::notificar(const ListaNotificacoes& pListaNotificacoes)
{
    bool ultimaGerada = false;
    for (const auto& notificacao : pListaNotificacoes) {
        // A missing sequence is the caller's problem, not this notification's.
        const double id = core::ProximoSequencial(QStringLiteral("VORNA.SQ_NOTIFICACAO"));
        try {
            QueueOne(*notificacao, id);
            ultimaGerada = true;
        } catch (const FalhaAnexo& error) {
            ui::MessageDlg(QStringLiteral("Erro ao gerar Anexo Notificação. Erro: ") + QString::fromUtf8(error.what()),
                           ui::mtError, ui::mbOK);
            ultimaGerada = false;
        } catch (const std::exception& error) {
            ui::MessageDlg(QStringLiteral("Erro ao gerar Notificação. Erro: ") + QString::fromUtf8(error.what()),
                           ui::mtError, ui::mbOK);
            ultimaGerada = false;
        }
    }
    return ultimaGerada;
}

// Writes one notification and its files in a single transaction, so an attachment that cannot be
// stored takes the notification with it. Files and texts are prepared first, which keeps disk
// reads out of the transaction.
void TF_Notify::QueueOne(const TNotificacoes& n, double id)
{
    const QVariant idEntidade = n.Entidade ? n.Entidade->idEntidade : QVariant();
    struct Arquivo {
        QString nome;
        QByteArray conteudo;
    };
    std::vector<Arquivo> arquivos;
    QStringList nomes;
    for (const auto& anexo : n.ListaAnexos) {
        const QVariant para = anexo->idEntidade;
        // A null, empty or 0 entity on the attachment means everyone. Otherwise it must match: a
        // file for entity 201 is skipped when the notification is for 305. Numbers are compared,
        // so 201 and 201.0 are the same entity.
        if (!(para.isNull() || para.toString().isEmpty() || para.toDouble() == 0 ||
              para.toDouble() == idEntidade.toDouble()))
            continue;
        // Files are read before anything is written, so a missing one queues nothing.
        QFile file(anexo->caminhoArquivo.toString());
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("Não foi possível ler o arquivo %1: %2")
                                         .arg(anexo->caminhoArquivo.toString(), file.errorString())
                                         .toStdString());
        arquivos.push_back({anexo->nomeArquivo.toString(), file.readAll()});
        nomes << anexo->nomeArquivo.toString();
    }

    // Works on a copy, because the entity is shared and its tags must stay as the caller gave
    // them.
    std::vector<TTag> tags = n.Entidade ? n.Entidade->ListaTags : std::vector<TTag>{};
    for (TTag& tag : tags)
        if (tag.variavel.toString() == QStringLiteral("<LISTA_ANEXO>"))
            tag.valor = nomes.join(QStringLiteral("; "));

    data::Database& db = data::Database::ByAlias(core::AliasBanco(), objectName());
    db.InOneTransaction([&] {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        params.CreateParam(data::ftFloat, QStringLiteral("PROCESSO")).SetValue(n.idProcesso);
        params.CreateParam(data::ftString, QStringLiteral("REMETENTE")).SetValue(n.remetente);
        params.CreateParam(data::ftString, QStringLiteral("DESTINATARIO")).SetValue(n.destinatario);
        params.CreateParam(data::ftString, QStringLiteral("ASSUNTO"))
            .SetAsString(SubstituiVariavelMensagem(tags, n.assunto.toString()));
        params.CreateParam(data::ftString, QStringLiteral("MENSAGEM"))
            .SetAsString(SubstituiVariavelMensagem(tags, n.mensagem.toString()));
        params.CreateParam(data::ftString, QStringLiteral("TABELA")).SetValue(n.tabela);
        params.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(n.chave.toString());
        params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetValue(n.codigoEmpresa);
        db.ExecSQL(QStringLiteral(
                       "INSERT INTO VORNA.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, "
                       "USUARIO_CRIACAO, TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, "
                       "CODIGO_EMPRESA) VALUES (:ID, :PROCESSO, SYSDATE, TRIM(USER), 'E', :REMETENTE, :DESTINATARIO, "
                       ":ASSUNTO, :MENSAGEM, 0, :TABELA, :CHAVE, :EMPRESA)"),
                   params);
        // These rows refer to the notification by its id, so they follow its insert within the
        // same transaction.
        for (const Arquivo& arquivo : arquivos) {
            data::Params anexo;
            anexo.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
            anexo.CreateParam(data::ftBlob, QStringLiteral("ANEXO")).SetAsBlob(arquivo.conteudo);
            anexo.CreateParam(data::ftString, QStringLiteral("NOME")).SetAsString(arquivo.nome);
            try {
                db.ExecSQL(QStringLiteral("INSERT INTO VORNA.NOTIFICACAO_ANEXO (ID_NOTIFICACAO_ANEXO, ID_NOTIFICACAO, "
                                          "ANEXO, NOME_ARQUIVO) VALUES (VORNA.SQ_NOTIFICACAO_ANEXO.NEXTVAL, :ID, "
                                          ":ANEXO, :NOME)"),
                           anexo);
            } catch (const std::exception& error) {
                // Changes only the type of the error, so that notificar can tell a refused
                // attachment from other failures. It must leave the lambda, as swallowing it would
                // keep a notification that lacks a file.
                throw FalhaAnexo(error.what());
            }
        }
    });
}

} // namespace ne::forms
