#pragma once
// E-mail notifications to business entities, queued as rows of
// VORNA.NOTIFICACAO (one per notification) and VORNA.NOTIFICACAO_ANEXO (one
// per attached file); the server sends them later. Subject and message are
// templates: each tag of the recipient entity ("<CLIENTE_RAZAO_SOCIAL>") is
// replaced by its value when the row is queued.
//
// Composed by a user: the caller hands the entities (with their tags) and the
// notification process to gerenciarNotificacoes and shows the form; the user
// picks the sender, ticks recipients, edits their addresses, picks or types
// subject and message, attaches files and sends.
//   F_Notify->gerenciarNotificacoes(1, "VORNA_FIN.TITULO_RECEBER", entidades, 1, true);
//   F_Notify->ShowModal();
//
// Built by code (the bank-slip e-mail):
//   auto entidade = std::make_shared<TEntidade>(); entidade->idEntidade = 201;
//   entidade->adicionarTag("<CLIENTE_RAZAO_SOCIAL>", "Mercado Bom Preço Ltda");
//   auto n = std::make_shared<TNotificacoes>(); n->Entidade = entidade; ...
//   F_Notify->notificar({n});
//
// Each notification is queued in one transaction with all its files: a file
// that cannot be read or a refused insert leaves nothing of that notification.
#include "forms/single_forms.h"

#include "platform/data/datasource.h"
#include "platform/data/query.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace ne::ui {
class DBGrid;
class DBLookupComboBox;
}

namespace ne::forms {

struct TTag {
    QVariant variavel;  // the placeholder as written in subject or message
    QVariant valor;     // its replacement
};

struct TAnexo {
    QVariant nomeArquivo;     // file name without folder
    QVariant caminhoArquivo;  // full path
    QVariant tamanhoArquivo;  // size as display text
    QVariant idEntidade;      // the entity the file is meant for; 0 or empty: every entity
};

struct TEntidade {
    QVariant idEntidade;  // ID_ENTIDADE of VORNA_VEN.ENTIDADE
    // In the order added; a placeholder added twice keeps both entries.
    std::vector<TTag> ListaTags;

    void adicionarTag(const TTag& tag) { ListaTags.push_back(tag); }
    void adicionarTag(const QVariant& variavel, const QVariant& valor) { ListaTags.push_back({variavel, valor}); }
};

struct TNotificacoes {
    QVariant chave;         // key of the record the notification is about
    QVariant tabela;        // table of that record
    QVariant remetente;
    QVariant destinatario;  // addresses separated by ";"
    QVariant assunto;
    QVariant mensagem;
    QVariant nome;          // the entity's name, for messages
    QVariant codigoEmpresa;
    QVariant idProcesso;
    // Shared: the composer hands the same files to every notification.
    std::vector<std::shared_ptr<TAnexo>> ListaAnexos;
    std::shared_ptr<TEntidade> Entidade = std::make_shared<TEntidade>();
};

using ListaNotificacoes = std::vector<std::shared_ptr<TNotificacoes>>;
using ListaEntidade = std::vector<std::shared_ptr<TEntidade>>;

// Every tag's placeholder replaced (case-insensitively, in list order) by its
// value as text; a null value gives an empty text.
QString SubstituiVariavelMensagem(const std::vector<TTag>& ListaTags, const QString& mensagemOriginal);
// The address check of the queue.
bool ValidaEmail(const QString& email);
// Size in bytes as shown to the user: "1024 bytes", "1 Kb", "1,5 Mb", "2 Gb".
QString FormataTamanhoArquivo(qint64 bytes);
// Size of a file in bytes, -1 when there is no such file.
qint64 TamanhoArquivoBytes(const QString& arquivo);

class TF_Notify : public TF_Single_Form5 {
public:
    explicit TF_Notify(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Notify"));

    data::Query* qryRemetente;
    data::DataSource* dsRemetente;
    // The recipients being composed: rows live only in this dataset's cache.
    data::Query* qryDestinatario;
    data::DataSource* dsDestinatario;
    data::Query* qryEntidade;
    data::Query* qryLocalizaEmailEntidade;
    data::Query* qryInserirEmailEntidade;

    ui::Panel* pnlRemetente;
    ui::Label* lblRemetente;
    ui::DBLookupComboBox* cmbRemetente;
    ui::GroupBox* grbDestinatario;
    ui::DBGrid* grdDestinatario;
    ui::Button* btnEmailDestinatario;
    ui::Button* b_SelecionarTodos;
    ui::Button* b_DesmarcarTodos;
    ui::Button* b_InverterSelecao;
    ui::Edit* edtAssunto;
    ui::Button* btnLocalizarAssunto;
    ui::Memo* meMensagens;
    ui::Panel* pnlAnexo;
    ui::Label* lblAnexo;
    ui::ListView* lvAnexos;
    ui::Button* btnAnexarArquivo;
    ui::Button* btnRemoverAnexo;
    ui::Button* btnEnviar;

    double idProcesso = 0;
    double codigoEmpresa = 0;
    QString vTabela;
    std::vector<std::shared_ptr<TAnexo>> listaAnexos;
    // The caller's entities; a ticked recipient takes its tags from here.
    ListaEntidade ListaEntidades;
    ListaNotificacoes listaNotificacoes;

    // Prepares the form for composing: the process's senders, one ticked
    // recipient row per entity found, the attachment panel shown or not.
    void gerenciarNotificacoes(double idTipoProcesso, const QString& tabela, const ListaEntidade& ListaEntidade,
                               double vCodigoEmpresa, bool vExibiListaAnexos);
    // One recipient row per entity, with its addresses of the process's type.
    void alimentarGridDestinatario(const ListaEntidade& ListaEntidade);
    // One notification per ticked row into listaNotificacoes; raises when a
    // ticked row's entity is not among ListaEntidades.
    void alimentarListaNotificacoes();
    bool ExisteDestinatarioSelecionado();

    // Queues every notification of the list; true when the last one was queued
    // whole. A failed one shows its error and the next one is tried.
    bool notificar(const ListaNotificacoes& pListaNotificacoes);
    // The checks before queueing; the first failure shows its warning.
    bool validarListaDeEmail(const ListaNotificacoes& pListaNotificacoes);
    // Adds a copy of the attachment marked for the entity; false, with a
    // warning, when a file of that name (in any case) is attached already.
    bool adicionarAnexo(const TAnexo& anexo, double idEntidade);
    void removerAnexo(const QString& arquivo);
    QString getTamanhoArquivoFormatado(const QString& Caminho) { return FormataTamanhoArquivo(TamanhoArquivoBytes(Caminho)); }

    void btnEnviarClick();
    void btnEmailDestinatarioClick();
    void btnLocalizarAssuntoClick();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();
    void btnAnexarArquivoClick();
    void btnRemoverAnexoClick();
    void lvAnexosDblClick();

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    // Inserts the notification and its files; raises on any failure.
    void QueueOne(const TNotificacoes& notificacao, double id);
    // Stores the recipients' addresses the entities do not have yet.
    void GravaEmailsEntidade(const ListaNotificacoes& pListaNotificacoes);
    // SELECIONADO of every recipient row set from its current value.
    void MarcaDestinatarios(const std::function<int(int atual)>& novo);
    // The e-mail type of the process's recipients ("" when it has none).
    QString TipoEmailProcesso() const;
};

} // namespace ne::forms
