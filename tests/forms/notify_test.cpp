// Notifications queued by code: template tags, attachments per entity, one
// transaction per notification, and the checks of addresses and sizes.
#include "forms_fixture.h"

#include "forms/notify.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace ne::forms::demo {
namespace {

// Queues notifications through the form and judges the outcome by the rows left in NOTIFICACAO and
// NOTIFICACAO_ANEXO. The helpers write real files into a temporary folder, wrap them as
// attachments and build a complete notification, of which a test then changes only the part it is
// about. A dialog is announced with dialogs.Expect() before the call that raises it. The
// NotifyRules tests call free functions and need neither the form nor the fixture.
class NotifyTest : public FormsTest {
protected:
    NotifyTest() { notify = ui::MakeForm<TF_Notify>(); }

    // The QFile closes when the function returns, which flushes the content, so the path handed
    // back can be read at once.
    QString WriteFile(const QString& name, const QByteArray& content)
    {
        const QString path = QDir(folder.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    // `para` is the entity the file is meant for; with the default 0 it goes to every entity. The
    // member left empty holds the size text, such as "1 Kb".
    std::shared_ptr<TAnexo> Anexo(const QString& name, const QByteArray& content, double para = 0)
    {
        return std::make_shared<TAnexo>(TAnexo{name, WriteFile(name, content), {}, para});
    }
    std::shared_ptr<TNotificacoes> Notificacao(double idEntidade, const QString& nome)
    {
        auto n = std::make_shared<TNotificacoes>();
        n->Entidade->idEntidade = idEntidade;
        n->Entidade->adicionarTag(QStringLiteral("<CLIENTE_RAZAO_SOCIAL>"), nome);
        // Registered without a value: queueing puts the names of the entity's own attachments
        // here, joined with "; ".
        n->Entidade->adicionarTag(QStringLiteral("<LISTA_ANEXO>"), QVariant());
        n->chave = idEntidade;
        n->nome = nome;
        n->tabela = QStringLiteral("VORNA_FIN.TITULO_RECEBER");
        n->remetente = QStringLiteral("financeiro@quorvane.com.br");
        n->destinatario = QStringLiteral("contas@cliente.com.br");
        // The tag is in lower case here and in upper case where it is registered, so the expected
        // subject also shows that tags are matched without regard to case.
        n->assunto = QStringLiteral("Boleto de <cliente_razao_social>");
        n->mensagem = QStringLiteral("Prezado <CLIENTE_RAZAO_SOCIAL>, anexos: <LISTA_ANEXO>.");
        n->idProcesso = 1.0;
        n->codigoEmpresa = 1.0;
        return n;
    }
    int Rows(const QString& table) { return Scalar("SELECT COUNT(*) FROM " + table).toInt(); }

    // Declared before the form and therefore destroyed after it, so the files outlast the form
    // that was given their paths.
    QTemporaryDir folder;
    ui::FormPtr<TF_Notify> notify;
};

TEST_F(NotifyTest, QueuesEachNotificationWithItsTagsReplacedAndTheFilesMeantForItsEntity)
{
    auto todos = Anexo("boleto.pdf", "%PDF-1.4 boleto");
    auto nota = Anexo("nota.xml", "<nfe/>");
    auto soDoMercado = Anexo("extrato.txt", "extrato", 201);
    auto mercado = Notificacao(201, QStringLiteral("Mercado Bom Preço Ltda"));
    auto agro = Notificacao(101, QStringLiteral("Agropecuária Campo Verde Ltda"));
    // Both notifications carry the same three attachments. Queueing decides who gets what:
    // extrato.txt is marked for entity 201, so 101 must not receive it.
    for (auto& n : {mercado, agro})
        n->ListaAnexos = {todos, nota, soDoMercado};

    EXPECT_TRUE(notify->notificar({mercado, agro}));

    ASSERT_EQ(Rows("VORNA.NOTIFICACAO"), 2);
    data::Params none;
    // The key was set as the number 101 and is looked up as the text '101', without decimals.
    const auto row = db.SelectRow(
        "SELECT ASSUNTO, MENSAGEM, ENVIADO, TIPO, CHAVE, TABELA, CODIGO_EMPRESA, ID_PROCESSO_NOTIFICACAO, "
        "DATA_CRIACAO FROM VORNA.NOTIFICACAO WHERE CHAVE = '101'",
        none);
    ASSERT_EQ(row.size(), 9u);
    EXPECT_EQ(row[0].toString(), QStringLiteral("Boleto de Agropecuária Campo Verde Ltda"));
    EXPECT_EQ(row[1].toString(), QStringLiteral("Prezado Agropecuária Campo Verde Ltda, anexos: boleto.pdf; nota.xml."));
    EXPECT_EQ(row[2].toInt(), 0);
    EXPECT_EQ(row[3].toString(), QStringLiteral("E"));
    EXPECT_EQ(row[5].toString(), QStringLiteral("VORNA_FIN.TITULO_RECEBER"));
    EXPECT_EQ(row[6].toInt(), 1);
    EXPECT_EQ(row[7].toInt(), 1);
    EXPECT_TRUE(row[8].toDateTime().isValid());
    EXPECT_EQ(Scalar("SELECT MENSAGEM FROM VORNA.NOTIFICACAO WHERE CHAVE = '201'").toString(),
              QStringLiteral("Prezado Mercado Bom Preço Ltda, anexos: boleto.pdf; nota.xml; extrato.txt."));

    // Three files for entity 201 and two for entity 101 make 3 + 2 = 5 rows.
    EXPECT_EQ(Rows("VORNA.NOTIFICACAO_ANEXO"), 5);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA.NOTIFICACAO_ANEXO A, VORNA.NOTIFICACAO N WHERE "
                     "A.ID_NOTIFICACAO = N.ID_NOTIFICACAO AND N.CHAVE = '101' AND A.NOME_ARQUIVO = 'extrato.txt'")
                  .toInt(),
              0);
    // nota.xml is queued once for each entity with the same bytes, so whichever row comes first
    // will do.
    EXPECT_EQ(Scalar("SELECT ANEXO FROM VORNA.NOTIFICACAO_ANEXO WHERE NOME_ARQUIVO = 'nota.xml' FETCH FIRST 1 ROWS ONLY")
                  .toByteArray(),
              QByteArray("<nfe/>"));
}

TEST_F(NotifyTest, AFailedNotificationQueuesNothingOfItselfAndTheNextOneGoesOn)
{
    // This file is never written, so reading it fails while its notification is being queued.
    auto falta = std::make_shared<TAnexo>(TAnexo{"sumiu.pdf", QDir(folder.path()).filePath("sumiu.pdf"), {}, 0});
    auto primeira = Notificacao(201, QStringLiteral("Mercado Bom Preço Ltda"));
    // The readable file comes first, so the failure of the second one also has to discard what
    // came before it.
    primeira->ListaAnexos = {Anexo("boleto.pdf", "%PDF"), falta};
    auto segunda = Notificacao(101, QStringLiteral("Agropecuária Campo Verde Ltda"));

    dialogs.Expect("Erro ao gerar Notificação. Erro: Não foi possível ler o arquivo");
    // True although the first notification failed: the second one was queued, and it is the single
    // row counted next.
    EXPECT_TRUE(notify->notificar({primeira, segunda}));
    EXPECT_EQ(Rows("VORNA.NOTIFICACAO"), 1);
    EXPECT_EQ(Rows("VORNA.NOTIFICACAO_ANEXO"), 0) << "no file of the failed notification is queued";

    // A refused attachment row (a file without a name) takes its notification
    // row back with it.
    auto semNome = Notificacao(201, QStringLiteral("Mercado"));
    semNome->ListaAnexos = {Anexo("boleto2.pdf", "%PDF")};
    // Cleared only after the file was written under a proper name. The content can still be read,
    // and the failure comes from the attachment row itself.
    semNome->ListaAnexos.front()->nomeArquivo = QString();
    dialogs.Expect("Erro ao gerar Anexo Notificação. Erro: ");
    // Nothing in this list could be queued, so the result is false. The count of 1 below is still
    // the row from the previous call.
    EXPECT_FALSE(notify->notificar({semNome}));
    EXPECT_EQ(Rows("VORNA.NOTIFICACAO"), 1);
    EXPECT_EQ(Rows("VORNA.NOTIFICACAO_ANEXO"), 0);
    // A transaction left open after the failure would take in whatever is written next.
    EXPECT_FALSE(db.InTransaction());
}

TEST(NotifyRules, AddressesAreCheckedAsTheQueueExpects)
{
    // The refused addresses show the rules: at least 8 characters, no dot at either end or beside
    // the @, exactly one @ and not at the start, a dot in the domain, no accented letter and no
    // slash.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"a@b.com", false},          // 7 characters
        {"ab@c.com", true},          // 8
        {"ana@empresa.com.br", true},
        {".ana@empresa.com", false},
        {"ana@empresa.com.", false},
        {"@ana.empresa.com", false},
        {"ana.@empresa.com", false},
        {"ana@.empresa.com", false},
        {"ana@@empresa.com", false},
        {"anaempresa.com", false},
        {"ana@empresacom", false},
        {"joão@empresa.com", false},
        {"ana/x@empresa.com", false},
        {" ana@empresa.com", true},  // blanks are not refused
    };
    for (const auto& [email, valid] : cases)
        EXPECT_EQ(ValidaEmail(QString::fromUtf8(email)), valid) << email;
}

TEST(NotifyRules, SizesAreShownInTheLargestFittingUnit)
{
    // A unit starts above its threshold, not at it: 1024 stays in bytes, while 1025 / 1024 = 1.001
    // is shown as "1 Kb". 1536 / 1024 = 1.5 shows the decimal comma. The LL suffix is needed
    // because 3 * 1073741824 does not fit in a 32-bit int.
    const std::vector<std::pair<qint64, const char*>> cases = {
        {1024, "1024 bytes"}, {1025, "1 Kb"}, {1536, "1,5 Kb"}, {1048576, "1024 Kb"},
        {1048577, "1 Mb"}, {-1, "-1 bytes"}, {3LL * 1073741824 + 1, "3 Gb"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormataTamanhoArquivo(bytes).toStdString(), text) << bytes;
    // A missing file gives -1 instead of an error, a value the formatting above also accepts.
    EXPECT_EQ(TamanhoArquivoBytes("/nao/existe/arquivo.txt"), -1);
}

TEST_F(NotifyTest, ChecksBeforeQueueingNameTheEntity)
{
    // `change` spoils one field of a fresh notification, so `message` can only come from the check
    // of that field.
    struct Case {
        std::function<void(TNotificacoes&)> change;
        const char* message;
    };
    // A message made of blanks counts as missing, and a semicolon after the last address is enough
    // to make the recipient invalid.
    const std::vector<Case> cases = {
        {[](TNotificacoes& n) { n.mensagem = QStringLiteral("  "); }, "É Necessário Informar uma Mensagem para a Entidade: 201 - Mercado!"},
        {[](TNotificacoes& n) { n.remetente = QString(); }, "É Necessário Informar o Remetente para a Entidade: 201 - Mercado!"},
        {[](TNotificacoes& n) { n.assunto = QString(); }, "É Necessário Informar o Assunto para a Entidade: 201 - Mercado!"},
        {[](TNotificacoes& n) { n.destinatario = QString(); }, "É Necessário informar o Email para a Entidade: 201 - Mercado!"},
        {[](TNotificacoes& n) { n.destinatario = QStringLiteral("ana@empresa.com;"); }, "Email Inválido para a Entidade: 201 - Mercado!"},
    };
    for (const Case& c : cases) {
        auto n = Notificacao(201, QStringLiteral("Mercado"));
        c.change(*n);
        dialogs.Expect(QString::fromUtf8(c.message));
        EXPECT_FALSE(notify->validarListaDeEmail({n})) << c.message;
    }
    auto ok = Notificacao(201, QStringLiteral("Mercado"));
    // Several addresses are separated by semicolons, and a blank after the separator does no harm.
    ok->destinatario = QStringLiteral("ana@empresa.com; joao@empresa.com");
    EXPECT_TRUE(notify->validarListaDeEmail({ok}));
}

TEST_F(NotifyTest, AFileNameIsAttachedOnceWhateverItsCase)
{
    // Adding works from the name and details given; the path does not have to lead to a file.
    EXPECT_TRUE(notify->adicionarAnexo(TAnexo{"Boleto.PDF", "/a/Boleto.PDF", "1 Kb", 0}, 0));
    // The two entries differ in case and in folder, so the name alone decides what is a duplicate.
    // The first entry stays in the list.
    dialogs.Expect("ATENÇÃO: O Arquivo \" boleto.pdf\" já foi anexado. Por favor verifique.");
    EXPECT_FALSE(notify->adicionarAnexo(TAnexo{"boleto.pdf", "/b/boleto.pdf", "1 Kb", 0}, 0));
    ASSERT_EQ(notify->listaAnexos.size(), 1u);
    notify->removerAnexo("Boleto.PDF");
    EXPECT_TRUE(notify->listaAnexos.empty());
    // Added before the form is shown, and expected in its list view afterwards.
    notify->adicionarAnexo(TAnexo{"nota.xml", "/a/nota.xml", "6 bytes", 0}, 0);
    notify->show();
    EXPECT_EQ(notify->lvAnexos->ItemCount(), 1);
    ui::testing::Screenshot(notify.get(), "forms_notify");
}

} // namespace
} // namespace ne::forms::demo
