#include "forms/notify.h"

#include "core/u_vorna_db.h"
#include "platform/data/database.h"
#include "platform/util/format.h"
#include "platform/ui/dialogs.h"

#include <QFile>
#include <QFileInfo>

namespace ne::forms {

namespace {

// A refused attachment row; the whole notification is rolled back with it.
struct FalhaAnexo : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace

QString SubstituiVariavelMensagem(const std::vector<TTag>& ListaTags, const QString& mensagemOriginal)
{
    QString texto = mensagemOriginal;
    for (const TTag& tag : ListaTags) {
        const QString variavel = tag.variavel.toString();
        if (!variavel.isEmpty())
            texto.replace(variavel, tag.valor.isNull() ? QString() : tag.valor.toString(), Qt::CaseInsensitive);
    }
    return texto;
}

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
    return info.exists() && info.isFile() ? info.size() : -1;
}

// ------------------------------------------------------------ the form

TF_Notify::TF_Notify(QWidget* owner, const QString& name) : TF_Single_Form5(owner, name)
{
    SetCaption(QStringLiteral("Notificação"));
    resize(640, 520);
    btnEnviar = new ui::SpeedButton(ToolBar1, QStringLiteral("btnEnviar"), QStringLiteral("&Enviar"),
                                    QStringLiteral("Enviar Notificação"));

    auto* lblAssunto = new ui::Label(this, QStringLiteral("lblAssunto"), QStringLiteral("Assunto"));
    lblAssunto->SetBounds(10, 50, 200, 18);
    edtAssunto = new ui::Edit(this, QStringLiteral("edtAssunto"));
    edtAssunto->SetBounds(10, 70, 600, 24);
    auto* lblMensagem = new ui::Label(this, QStringLiteral("lblMensagem"), QStringLiteral("Mensagem"));
    lblMensagem->SetBounds(10, 100, 200, 18);
    meMensagens = new ui::Memo(this, QStringLiteral("meMensagens"));
    meMensagens->SetBounds(10, 120, 600, 248);

    pnlAnexo = new ui::Panel(this, QStringLiteral("pnlAnexo"));
    pnlAnexo->SetBounds(10, 375, 600, 130);
    lblAnexo = new ui::Label(pnlAnexo, QStringLiteral("lblAnexo"), QStringLiteral("Anexo"));
    lblAnexo->SetBounds(0, 0, 100, 18);
    lvAnexos = new ui::ListView(pnlAnexo, QStringLiteral("lvAnexos"));
    lvAnexos->AddColumn(QStringLiteral("Arquivo"), 300);
    lvAnexos->AddColumn(QStringLiteral("Tamanho"), 100);
    lvAnexos->SetBounds(0, 20, 450, 110);
    btnAnexarArquivo = new ui::Button(pnlAnexo, QStringLiteral("btnAnexarArquivo"), QStringLiteral("Anexar Arquivo"));
    btnAnexarArquivo->SetBounds(460, 20, 140, 26);
    btnAnexarArquivo->OnClick = [this] { btnAnexarArquivoClick(); };
    btnRemoverAnexo = new ui::Button(pnlAnexo, QStringLiteral("btnRemoverAnexo"), QStringLiteral("Remover Anexo"));
    btnRemoverAnexo->SetBounds(460, 52, 140, 26);
    btnRemoverAnexo->OnClick = [this] { btnRemoverAnexoClick(); };
}

void TF_Notify::FormShow()
{
    TF_Single_Form5::FormShow();
    // Attachments added before the form was shown appear too.
    lvAnexos->Clear();
    for (const auto& anexo : listaAnexos)
        lvAnexos->AddItem({anexo->nomeArquivo.toString(), anexo->tamanhoArquivo.toString()});
}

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
    const TAnexo anexo{QFileInfo(*arquivo).fileName(), *arquivo, getTamanhoArquivoFormatado(*arquivo), 0};
    if (adicionarAnexo(anexo, 0))
        lvAnexos->AddItem({anexo.nomeArquivo.toString(), anexo.tamanhoArquivo.toString()});
}

void TF_Notify::btnRemoverAnexoClick()
{
    const int row = lvAnexos->SelectedIndex();
    if (row < 0)
        return;
    const QString nome = lvAnexos->ItemText(row, 0);
    delete lvAnexos->takeTopLevelItem(row);
    removerAnexo(nome);
}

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

    std::vector<TTag> tags = n.Entidade ? n.Entidade->ListaTags : std::vector<TTag>{};
    for (TTag& tag : tags)
        if (tag.variavel.toString() == QStringLiteral("<LISTA_ANEXO>"))
            tag.valor = nomes.join(QStringLiteral("; "));

    data::Database& db = data::Database::ByAlias(u"Data_Base", objectName());
    const bool propria = !db.InTransaction();
    if (propria)
        db.StartTransaction();
    try {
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
                throw FalhaAnexo(error.what());
            }
        }
        if (propria)
            db.Commit();
    } catch (...) {
        if (propria && db.InTransaction())
            db.Rollback();
        throw;
    }
}

} // namespace ne::forms
