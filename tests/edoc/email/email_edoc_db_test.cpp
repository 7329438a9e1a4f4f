// The authorised documents' e-mail against the loopback mail server on the
// stand-in: one e-mail per billing address with the XML and the PDF, the
// quiet run after authorisation, the failures that must still be seen, the
// CT-e's taker, and the TX2 e-mail lines of the component path.
#include "edoc/email/email_edoc.h"
#include "edoc/email/exportacao_xml.h"

#include "edoc/manager_cliente.h"
#include "edoc/nfe/envio_nfe.h"
#include "edoc/nfe/ganchos_nfe.h"
#include "fakes/loopback_service.h"
#include "fakes/manager_servidor_fake.h"
#include "fakes/smtp_fake.h"
#include "fakes/test_pki.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/types.h"
#include "platform/ui/application.h"
#include "platform/ui/prompts.h"
#include "support/scoped_env.h"
#include "support/stand_in_db.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne::edoc::email {
namespace {

using test::SmtpFake;

// Some SQL strings below repeat these ids as plain digits (9000753, 9000754, 9000760, 9000762), so
// a renumbered constant must be changed there as well.
constexpr int kCliente = 9000750;       // three billing addresses, one of another kind
constexpr int kSemEndereco = 9000751;   // no billing address
constexpr int kQuebraLinha = 9000752;   // an address holding a line break
constexpr int kEntidadeTransp = 9000753;
constexpr int kTransportadora = 9000754;
constexpr int kAutorizada = 9000760;
constexpr int kDigitacao = 9000761;
constexpr int kSemEmail = 9000762;
// The recipient of this note has no address, but its carrier has two, so any address found for it
// must come from the carrier.
constexpr int kSoTransportadora = 9000763;
constexpr int kComQuebra = 9000764;

// The sample note's own key.
const QString kChave = QStringLiteral("42210775277525000178550030000266631762885493");
// The SMTP fake expects this password and the company's parameters row holds it. SemSenhaNoLog
// searches the log for this exact text.
const QString kSenha = QStringLiteral("s3nh@-smtp-9000750");
// The order counts: the addresses are stored with rising ids, and the tests compare the mail at
// index i with the entry at index i here.
const QStringList kEnderecosCliente = {QStringLiteral("fat1@frigocliente.com.br"),
                                       QStringLiteral("fat2@frigocliente.com.br"),
                                       QStringLiteral("fat3@frigocliente.com.br")};

// The file is opened without text translation because its bytes are later compared with
// attachments and exported files. A missing sample marks the test failed but does not stop it,
// since ASSERT_ macros cannot be used in a function that returns a value; the caller then goes on
// with an empty array.
QByteArray Amostra(const char* nome)
{
    QFile f(QStringLiteral(NE_SAMPLES_DIR "/") + QString::fromLatin1(nome));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
    return f.readAll();
}

// Returns a fresh Config on each call, so a test may alter its copy, for instance by adding
// rejected recipients, without touching the others.
SmtpFake::Config ContaSmtp()
{
    SmtpFake::Config config;
    config.user = QStringLiteral("faturamento");
    config.password = kSenha;
    return config;
}

// GoogleTest builds a new fixture for each test, so the log starts empty every time and SetUp
// inserts its rows again. Inside one test the log keeps growing, and blocks that run one after
// another have to allow for the lines already there.
class EmailEdocTest : public ::testing::Test {
protected:
    // The body runs once the members below are built and before SetUp. Only the call matters; its
    // result is dropped.
    EmailEdocTest() { ui::App(); }

    void SetUp() override
    {
        // The carrier 9000754 of the entity 9000753.
        Executa(QStringLiteral("INSERT INTO VORNA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, CGC, UF, "
                               "ID_ENTIDADE) VALUES (9000754, 'TRANSPORTES SERRA LTDA', '90007530000110', 'SC', 9000753)"));
        // Key of the address rows, not of an entity, although it starts at the same number as
        // kCliente. The lambda captures it by reference and raises it on every call, so the seven
        // rows below get 9000750 to 9000756.
        int id = 9000750;
        const auto endereco = [&](int entidade, const char* tipo, const QString& email) {
            data::Params params;
            params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id++);
            params.CreateParam(data::ftFloat, QStringLiteral("ENTIDADE")).SetAsFloat(entidade);
            params.CreateParam(data::ftString, QStringLiteral("TIPO")).SetAsString(QString::fromLatin1(tipo));
            params.CreateParam(data::ftString, QStringLiteral("EMAIL")).SetAsString(email);
            standIn.Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, "
                                                "TIPO_MAIL, EMAIL) VALUES (:ID, :ENTIDADE, :TIPO, :EMAIL)"),
                                 params);
        };
        for (const QString& e : kEnderecosCliente)
            endereco(kCliente, "FA", e);
        // Same customer but another address type. If the lookup stopped filtering on 'FA', this
        // row would turn the expected three mails into four.
        endereco(kCliente, "FI", QStringLiteral("financeiro@frigocliente.com.br"));
        // The text after the line break has the form of a further Bcc header. The tests expect
        // such an address to be refused whole, neither cut at the break nor sent.
        endereco(kQuebraLinha, "FA", QStringLiteral("fat@quebra.com.br\r\nBcc: intruso@fora.com"));
        // These rows belong to the entity, not to the carrier's own number. The path is note, then
        // carrier 9000754, then its ID_ENTIDADE 9000753, then the addresses, and a lookup by
        // 9000754 would find nothing.
        endereco(kEntidadeTransp, "FA", QStringLiteral("cte@transserra.com.br"));
        endereco(kEntidadeTransp, "FA", QStringLiteral("docs@transserra.com.br"));

        const QByteArray xml = Amostra("nfe-4.00-3-items.xml");
        // All five notes share one XML and start with one key, so the document number is what
        // tells them apart in subjects and log lines. The key itself carries the number 26663, so
        // an expected subject ending in 1234 shows that the number is taken from the row.
        Nota(kAutorizada, "A", 1234, kCliente, xml, kTransportadora);
        Nota(kDigitacao, "D", 1235, kCliente, xml, 0);
        Nota(kSemEmail, "A", 1236, kSemEndereco, xml, 0);
        Nota(kSoTransportadora, "A", 1237, kSemEndereco, xml, kTransportadora);
        Nota(kComQuebra, "A", 1238, kQuebraLinha, xml, 0);
    }

    void Executa(const QString& sql) { standIn.Db().ExecSQL(sql); }

    // Inserts one note of company 1. The recipient name is built from the number, so note 1236 is
    // addressed to "FRIGO CLIENTE 1236", the text that the expected log lines repeat.
    void Nota(int idNota, const char* situacao, int numero, int entidade, const QByteArray& xml, int transportadora)
    {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(idNota);
        params.CreateParam(data::ftString, QStringLiteral("SITUACAO")).SetAsString(QString::fromLatin1(situacao));
        params.CreateParam(data::ftFloat, QStringLiteral("NUMERO")).SetAsFloat(numero);
        params.CreateParam(data::ftFloat, QStringLiteral("ENTIDADE")).SetAsFloat(entidade);
        params.CreateParam(data::ftString, QStringLiteral("NOME")).SetAsString(QStringLiteral("FRIGO CLIENTE %1").arg(numero));
        params.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(kChave);
        // The sample is decoded as UTF-8 on its way into the column. The later byte comparisons
        // hold only for a sample that is itself valid UTF-8.
        params.CreateParam(data::ftMemo, QStringLiteral("XML")).SetAsMemo(QString::fromUtf8(xml));
        standIn.Db().ExecSQL(
            QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, "
                           "FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, CHAVE_ACESSO, ID_ENTIDADE_DEST, "
                           "NOME_DEST, ARQUIVO_NFE) VALUES (:ID, 1, 0, :SITUACAO, 1, :NUMERO, "
                           "'1', 1, :CHAVE, :ENTIDADE, :NOME, :XML)"),
            params);
        // Zero means no carrier: the column is then left as the insert left it, and no update
        // runs.
        if (transportadora) {
            data::Params nota;
            nota.CreateParam(data::ftFloat, QStringLiteral("TRANSP")).SetAsFloat(transportadora);
            nota.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(idNota);
            standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SEQUENCIAL_TRANSPORTADORA = :TRANSP "
                                                "WHERE ID_NOTA_FISCAL = :ID"),
                                 nota);
        }
    }

    // Company 1 mails through `fake` with the account `usuario`/`senha`.
    void ServidorDaEmpresa(const SmtpFake& fake, const QString& usuario = QStringLiteral("faturamento"),
                           const QString& senha = kSenha)
    {
        // The port comes from a fake that is already running, so the fake must be built first. The
        // update overwrites the previous account, which is why a test with several fakes calls
        // this again for each one.
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("PORTA")).SetAsFloat(fake.Port());
        params.CreateParam(data::ftString, QStringLiteral("USUARIO")).SetAsString(usuario);
        params.CreateParam(data::ftString, QStringLiteral("SENHA")).SetAsString(senha);
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET SERVIDOR_SMTP = '127.0.0.1', "
                                            "PORTA_SMTP = :PORTA, EMAIL_REMETENTE = 'nfe@serraazul.com.br', "
                                            "USUARIO_AUT_SMTP = :USUARIO, SENHA_EMAIL = :SENHA WHERE CODIGO_EMPRESA = 1"),
                             params);
    }

    // Collects the red lines in log order over the whole test so far. Callers that run several
    // blocks therefore look at the last line or at the growth in size, not at the total alone.
    QStringList Vermelhas() const
    {
        QStringList linhas;
        for (const ui::LogLine& l : log.Lines())
            if (l.color == ui::LogColor::Red)
                linhas << l.text;
        return linhas;
    }

    // Company 1 reaches `fake` as its manager server.
    void ManagerDaEmpresa(const test::ManagerServidorFake& fake)
    {
        // The tests build the fake with the same group, user and password as this row holds, so a
        // change here has to be made in those constructor calls too.
        data::Params params;
        params.CreateParam(data::ftString, QStringLiteral("H")).SetAsString(fake.Host());
        params.CreateParam(data::ftString, QStringLiteral("P")).SetAsString(fake.Porta());
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'M', EDOC_HOST = :H, "
                                            "EDOC_PORTA = :P, EDOC_GRUPO = 'SERRA AZUL', EDOC_USUARIO = 'integra', "
                                            "EDOC_SENHA = 's3nh@', EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1"),
                             params);
    }

    QString CnpjEmpresa()
    {
        // The same value feeds the fake manager's constructor and the expected request text, so
        // neither depends on how the seeded company's number is punctuated. Company 1 must exist,
        // because column 0 of the row is read without a check.
        return standIn.Db()
            .SelectRow(QStringLiteral("SELECT VORNA.SO_NUMERO(CGC) FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"), {})[0]
            .toString();
    }

    // Searches lines of every colour. The wrong password used in the failure test is kSenha with
    // one more letter, so a line that showed it would be caught by the same search.
    void SemSenhaNoLog() const
    {
        for (const QString& linha : log.Texts())
            EXPECT_FALSE(linha.contains(kSenha)) << linha.toStdString();
    }

    test::StandInDb standIn;
    // The loopback server takes mail over TLS, so the sender is pointed at the test authority.
    // Both environment settings are members, which puts them in place before SetUp and keeps them
    // for the whole test body.
    testing::ScopedEnv autoridade{"NE_SMTP_CA_BUNDLE", test::TestPki::Get().caPem.toLocal8Bit()};
    testing::ScopedEnv limite{"NE_SMTP_TEMPO_LIMITE_MS", "5000"};
    ui::UnattendedPrompts semNinguem;
    // Holds on to the prompts passed to it, so it must stay declared after semNinguem: members are
    // built in declaration order and destroyed in reverse.
    ui::RoadLog log{semNinguem};
};

TEST_F(EmailEdocTest, ResendMailsEveryBillingAddressTheXmlAndTheDanfe)
{
    SmtpFake fake(ContaSmtp());
    ServidorDaEmpresa(fake);

    // With false the run writes its progress lines, which are checked below. The failure test
    // passes true to get the quiet run.
    GerenciaReenvioEmails({kAutorizada}, false, log);

    const QList<test::ReceivedMail> mails = fake.Mails();
    // Stops the test on a wrong count, because the loop uses the same index on the three expected
    // addresses.
    ASSERT_EQ(mails.size(), 3) << log.Texts().join(u'\n').toStdString();
    const QByteArray xml = Amostra("nfe-4.00-3-items.xml");
    for (int i = 0; i < mails.size(); ++i) {
        const test::ReceivedMail& m = mails[i];
        // One envelope per address, each with a single recipient, and not one message sent to
        // three. That is what lets one address fail without holding back the others.
        EXPECT_EQ(m.envelopeRecipients, QStringList{kEnderecosCliente[i]});
        EXPECT_EQ(m.envelopeFrom, QStringLiteral("nfe@serraazul.com.br"));
        EXPECT_TRUE(m.overTls);
        EXPECT_EQ(m.authUser, QStringLiteral("faturamento"));
        EXPECT_EQ(m.Header("Subject"), QStringLiteral("NOTA FISCAL ELETRÔNICA : 1234"));
        EXPECT_EQ(m.text.trimmed(), QStringLiteral("Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica"));
        ASSERT_EQ(m.attachments.size(), 2);
        EXPECT_EQ(m.attachments[0].fileName, kChave + QStringLiteral(".pdf"));
        // The PDF is produced during the run, so only its leading signature is checked, while the
        // XML has to match the sample byte for byte.
        EXPECT_TRUE(m.attachments[0].content.startsWith("%PDF"));
        EXPECT_EQ(m.attachments[1].fileName, kChave + QStringLiteral(".xml"));
        EXPECT_EQ(m.attachments[1].content, xml);
    }
    const QString verde = QStringLiteral("! Nota: 1234 ! Destinatário :FRIGO CLIENTE 1234");
    // One such line per address, not per note, hence three for a single note.
    EXPECT_EQ(log.Texts().count(verde), 3);
    // Only the first four lines are pinned, in this order; what follows them is left open apart
    // from the success lines counted above.
    EXPECT_EQ(log.Texts().mid(0, 4),
              (QStringList{QStringLiteral("Configurando envio de email..."), QStringLiteral("Carregando parâmetros..."),
                           QStringLiteral("Enviando email..."), QStringLiteral("Recuperando retorno...")}));
    EXPECT_TRUE(Vermelhas().isEmpty()) << Vermelhas().join(u'\n').toStdString();
}

TEST_F(EmailEdocTest, AfterAuthorisationTheSendStepMailsOnlyAuthorisedNotesQuietly)
{
    SmtpFake fake(ContaSmtp());
    ServidorDaEmpresa(fake);
    nfe::PedidoNFe pedido;
    pedido.codigoEmpresa = 1;
    // One note of each kind: 1235 is still 'D' and must be skipped, 1236 is authorised but has no
    // address, and only 1234 can produce mail, one for each of its three addresses.
    pedido.idsNotas = {kDigitacao, kSemEmail, kAutorizada};

    // Goes through the hook of the sending step instead of calling the mailer directly, so the
    // wiring between the two is tested as well.
    nfe::ExecutaGancho(nfe::GanchoNFe::EmailAposEnvio, pedido, log);

    const QList<test::ReceivedMail> mails = fake.Mails();
    ASSERT_EQ(mails.size(), 3);
    for (const test::ReceivedMail& m : mails)
        EXPECT_EQ(m.Header("Subject"), QStringLiteral("NOTA FISCAL ELETRÔNICA : 1234"));
    // An empty log also means that the missing address of note 1236 is not reported on this path,
    // while a resend asked for by hand reports it in red.
    EXPECT_TRUE(log.Texts().isEmpty()) << log.Texts().join(u'\n').toStdString();
}

TEST_F(EmailEdocTest, FailuresAreRedLinesAndTheOtherAddressesStillGetTheirMail)
{
    {
        // A refused recipient, and the quiet run after authorisation too.
        SmtpFake::Config config = ContaSmtp();
        // Refuses the middle address, so the test can tell carrying on after a failure from
        // stopping at it: the first and the third must both arrive.
        config.rejectedRecipients = {kEnderecosCliente[1]};
        SmtpFake fake(config);
        ServidorDaEmpresa(fake);
        GerenciaReenvioEmails({kAutorizada}, true, log);
        QStringList enviados;
        for (const test::ReceivedMail& m : fake.Mails())
            enviados << m.envelopeRecipients;
        EXPECT_EQ(enviados, (QStringList{kEnderecosCliente[0], kEnderecosCliente[2]}));
        ASSERT_EQ(Vermelhas().size(), 1) << log.Texts().join(u'\n').toStdString();
        // The server's own reply code has to reach the log line, so that the reader can see why
        // the address was refused.
        EXPECT_TRUE(Vermelhas().front().contains(u"550")) << Vermelhas().front().toStdString();
    }
    {
        // A wrong password: every address fails, and the password is never shown.
        SmtpFake fake(ContaSmtp());
        ServidorDaEmpresa(fake, QStringLiteral("faturamento"), kSenha + QStringLiteral("x"));
        // The log still holds the red line of the block above, so the growth is measured: from 1
        // to 4 lines gives the expected 3, one per address.
        const qsizetype antes = Vermelhas().size();
        GerenciaReenvioEmails({kAutorizada}, false, log);
        EXPECT_TRUE(fake.Mails().isEmpty());
        EXPECT_EQ(Vermelhas().size() - antes, 3);
    }
    {
        // No billing address; an address with a line break is never sent.
        SmtpFake fake(ContaSmtp());
        ServidorDaEmpresa(fake);
        // The order matters for the checks below: the note with the line break comes second, so
        // its message is the last red line.
        GerenciaReenvioEmails({kSemEmail, kComQuebra}, false, log);
        EXPECT_TRUE(fake.Mails().isEmpty());
        EXPECT_TRUE(Vermelhas().contains(
            QStringLiteral("Não  existe email cadastrado para destinatário: FRIGO CLIENTE 1236, nota :1236")));
        EXPECT_TRUE(Vermelhas().last().contains(u"quebra de linha")) << Vermelhas().last().toStdString();
    }
    {
        // A stored stub instead of the processed note: no mail leaves, the
        // clerk is told which note.
        Nota(9901, "A", 1239, kCliente,
             "<nfeProc versao=\"4.00\"><NFe><infNFe Id=\"NFe" + kChave.toLatin1() + "\"/></NFe></nfeProc>", 0);
        SmtpFake fake(ContaSmtp());
        ServidorDaEmpresa(fake);
        GerenciaReenvioEmails({9901}, false, log);
        EXPECT_TRUE(fake.Mails().isEmpty());
        EXPECT_TRUE(Vermelhas().last().startsWith(QStringLiteral("O XML da NF-e 1239 não é o documento processado")))
            << Vermelhas().last().toStdString();
    }
    // Runs after all four blocks so that the search also covers the lines written for the rejected
    // login.
    SemSenhaNoLog();
}

TEST_F(EmailEdocTest, ACteIsMailedToThePartyOfItsTakerRole)
{
    SmtpFake fake(ContaSmtp());
    ServidorDaEmpresa(fake);
    CTeEmail cte;
    cte.situacao = QStringLiteral("A");
    cte.xml = QString::fromUtf8(Amostra("cte-1.04.xml"));
    cte.chaveAcesso = QStringLiteral("35121268252816000146570010000016161002008470");
    cte.numero = QStringLiteral("7701");
    cte.codigoEmpresa = 1;
    // The position in this list is the role number: 0 is the sender, 3 the recipient and 4 the
    // separate taker. Only the party at 4 has addresses, so three delivered mails prove that role
    // 4 was resolved correctly.
    cte.partes = {ParteCTe{kSemEndereco, QStringLiteral("REMETENTE")}, ParteCTe{kSemEndereco, QStringLiteral("EXPEDIDOR")},
                  ParteCTe{kSemEndereco, QStringLiteral("RECEBEDOR")},
                  ParteCTe{kSemEndereco, QStringLiteral("DESTINATARIO")}, ParteCTe{kCliente, QStringLiteral("TOMADOR")}};
    cte.tomadorPapel = 4;
    CTeEmail semPapel = cte;
    // The list has positions 0 to 4, so role 9 names no party. The lookup then answers with an
    // empty party of id 0 and does not read past the end.
    semPapel.tomadorPapel = 9;
    EXPECT_EQ(TomadorDoEmail(semPapel).idEntidade, 0);
    // Role 3 is set only for this check of the lookup. It must go back to 4 before the send,
    // because party 3 has no address.
    cte.tomadorPapel = 3;
    EXPECT_EQ(TomadorDoEmail(cte).razaoSocial, QStringLiteral("DESTINATARIO"));
    cte.tomadorPapel = 4;

    GerenciaReenvioEmailsCte({cte, semPapel}, false, log);

    const QList<test::ReceivedMail> mails = fake.Mails();
    // All three come from the first CT-e; the copy without a valid role adds none.
    ASSERT_EQ(mails.size(), 3) << log.Texts().join(u'\n').toStdString();
    EXPECT_EQ(mails[0].Header("Subject"), QStringLiteral("Envio de Conhecimento Transporte Eletrônico CT-e: 7701"));
    EXPECT_EQ(mails[0].text.trimmed(), QStringLiteral("Segue em anexo o XML e o PDF do Conhecimento Transporte Eletrônico"));
    ASSERT_EQ(mails[0].attachments.size(), 2);
    EXPECT_TRUE(mails[0].attachments[0].content.startsWith("%PDF"));
    EXPECT_EQ(log.Texts().count(QStringLiteral("! CTe: 7701 ! Destinatário :TOMADOR")), 3);
    // The name is blank between the colon and the comma because the empty party has none. The
    // three successful sends must leave no other red line.
    EXPECT_EQ(Vermelhas(), QStringList{QStringLiteral("Não existe email cadastrado para destinatário: , cte :7701")});
}

TEST_F(EmailEdocTest, ComponentTx2CarriesTheRecipientAndCarrierAddresses)
{
    const QString assunto = QStringLiteral("Assunto=NOTA FISCAL ELETRÔNICA : ");
    // The trailing blank belongs to the expected TX2 line; the text in the mail itself and in the
    // manager request has none.
    const QString texto = QStringLiteral("Texto=Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica ");
    // With both parties present, the recipient's addresses go in EmailDestinatario and the
    // carrier's in EmailCCo. With the carrier alone, its addresses move up to EmailDestinatario
    // and there is no EmailCCo line. With neither, nothing is added, not even the subject.
    const struct {
        const char* nome;
        int nota;
        QStringList linhas;
    } casos[] = {
        {"recipient and carrier",
         kAutorizada,
         {QStringLiteral("EmailDestinatario=") + kEnderecosCliente.join(u','),
          QStringLiteral("EmailCCo=cte@transserra.com.br,docs@transserra.com.br"), assunto + QStringLiteral("1234"),
          texto, QStringLiteral("AnexaPDF=1")}},
        {"carrier only",
         kSoTransportadora,
         {QStringLiteral("EmailDestinatario=cte@transserra.com.br,docs@transserra.com.br"),
          assunto + QStringLiteral("1237"), texto, QStringLiteral("AnexaPDF=1")}},
        {"none", kSemEmail, {}},
    };
    for (const auto& caso : casos) {
        // A new list for each case, since the function adds to the list it is given and leftovers
        // would spoil the comparison.
        QStringList linhas;
        IncluirEmailTX2NFe(linhas, caso.nota);
        EXPECT_EQ(linhas, caso.linhas) << caso.nome;
    }
    QStringList linhas;
    EXPECT_THROW(IncluirEmailTX2NFe(linhas, kComQuebra), std::runtime_error);
    // The exception must come before the first line is added, so the caller is never left with
    // half an e-mail block.
    EXPECT_TRUE(linhas.isEmpty());
}

TEST_F(EmailEdocTest, ServerPathAsksTheManagerToMailEachAddress)
{
    // Set before the client is configured, as in the other tests that reach the fake manager, and
    // undone when the scope ends.
    testing::ScopedEnv semCriptografia("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1");
    test::ManagerServidorFake fake(CnpjEmpresa(), "SERRA AZUL", "integra", "s3nh@");
    ManagerDaEmpresa(fake);
    // The injected answer serves one request only. The first address gets this OK and the next one
    // gets the fake's own reply, a refusal.
    fake.InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfe/email"), "OK,Email enviado");
    ClienteManager cliente;
    cliente.Configura(1);

    GerenciaReenvioEmailsServidor(cliente, {kAutorizada, kSemEmail}, log);

    QList<QByteArray> emails;
    // The diary lists other requests too, so the e-mail posts are picked out by method and path,
    // which open each entry.
    for (const QByteArray& pedido : fake.Diario())
        if (pedido.startsWith("POST /ManagerAPIWeb/nfe/email"))
            emails << pedido;
    // The second address meets the server's refusal, which ends the note.
    ASSERT_EQ(emails.size(), 2) << log.Texts().join(u'\n').toStdString();
    // The request carries a single form-encoded value whose fields are lines joined by CR LF. It
    // names one address, so a note with three addresses would need three posts.
    EXPECT_EQ(emails[0], "POST /ManagerAPIWeb/nfe/email\n" +
                             CodificaValorFormulario(QStringLiteral("EmailDestinatario=fat1@frigocliente.com.br\r\n"
                                                                    "ChaveNota=") +
                                                     kChave +
                                                     QStringLiteral("\r\nAssunto=NOTA FISCAL ELETRÔNICA : 1234\r\n"
                                                                    "Texto=Segue em anexo o XML e o PDF da Nota Fiscal "
                                                                    "Eletrônica\r\nAnexaPDF=1")));
    EXPECT_TRUE(log.Texts().contains(QStringLiteral("Email enviado! Nota: 1234 ! Destinatário :FRIGO CLIENTE 1234")));
    const QStringList vermelhas = Vermelhas();
    // One line per note: the refusal for 1234 and the missing address for 1236. The second shows
    // that a failed note does not end the run for those after it.
    ASSERT_EQ(vermelhas.size(), 2);
    EXPECT_TRUE(vermelhas[0].contains(u"Nota não encontrada")) << vermelhas[0].toStdString();
    EXPECT_EQ(vermelhas[1], QStringLiteral("Não  existe email cadastrado para destinatário: FRIGO CLIENTE 1236, nota :1236"));
}

TEST_F(EmailEdocTest, ExportWritesEachNotesOwnXmlNamedByItsKey)
{
    const QString outraChave = QStringLiteral("42210775277525000178550030000266641762885490");
    // Files are named by key and the notes start with the same one, so note 9000762 needs its own
    // key for the two exports to be told apart. The literal must stay equal to outraChave.
    Executa(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = '42210775277525000178550030000266641762885490' "
                           "WHERE ID_NOTA_FISCAL = 9000762"));
    const QByteArray xml = Amostra("nfe-4.00-3-items.xml");
    // Returns an empty array when the file cannot be opened, so a missing export shows up as a
    // failed comparison with the sample.
    const auto Lido = [](const QString& caminho) {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    {
        // Stored XML, byte for byte.
        QTemporaryDir pasta;
        // Without a client the XML comes from the note's own column; the next block passes one,
        // and the manager is asked instead.
        GerenciaExportacao({kAutorizada}, pasta.path(), nullptr, log);
        EXPECT_EQ(Lido(QDir(pasta.path()).filePath(kChave + QStringLiteral(".xml"))), xml);
    }
    {
        // The manager's XML of the key; an answer that is not the note's own
        // stops the export with nothing written for it.
        testing::ScopedEnv semCriptografia("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1");
        test::ManagerServidorFake fake(CnpjEmpresa(), "SERRA AZUL", "integra", "s3nh@");
        ManagerDaEmpresa(fake);
        test::DocumentoManager documento;
        documento.chave = kChave;
        documento.xml = QString::fromUtf8(xml);
        fake.Adiciona(documento);
        documento.chave = outraChave;
        documento.xml = QStringLiteral("NENHUM");
        fake.Adiciona(documento);
        ClienteManager cliente;
        cliente.Configura(1);
        QTemporaryDir pasta;
        // Written as try and catch because the message is checked as well as the exception;
        // reaching the line after the call counts as a failure.
        try {
            GerenciaExportacao({kAutorizada, kSemEmail}, pasta.path(), &cliente, log);
            ADD_FAILURE() << "the manager's NENHUM must stop the export";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Problemas ao exportar XML!\n"))) << e.what();
        }
        // The export works note by note: the first file was written before the second note stopped
        // the run, and it stays in the folder.
        EXPECT_EQ(Lido(QDir(pasta.path()).filePath(kChave + QStringLiteral(".xml"))), xml);
        EXPECT_FALSE(QFile::exists(QDir(pasta.path()).filePath(outraChave + QStringLiteral(".xml"))));
    }
}

TEST_F(EmailEdocTest, ServiceNotesXmlIsDownloadedAsTheManagerNamesIt)
{
    testing::ScopedEnv semCriptografia("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1");
    test::ManagerServidorFake fake(CnpjEmpresa(), "SERRA AZUL", "integra", "s3nh@");
    ManagerDaEmpresa(fake);
    // The insert in Nota leaves the issue date out, and the request below needs it: 5 March 2026
    // must appear as both DtInicial and DtFinal.
    Executa(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET DATA_EMISSAO = TO_DATE('05/03/2026', 'DD/MM/YYYY') "
                           "WHERE ID_NOTA_FISCAL = 9000760"));
    // Read from the seeded company, not typed in, so the expected request follows whatever city
    // the database holds; the request carries it trimmed.
    const QString cidade =
        standIn.Db().SelectRow(QStringLiteral("SELECT CIDADE FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"), {})[0]
            .toString();
    // Bytes as the server keeps them, not re-encoded on the way.
    const QByteArray arquivo("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><CompNfse>Servi\xe7o</CompNfse>");
    test::LoopbackService arquivos;
    arquivos.On("GET", QStringLiteral("/xml/1234.xml"), test::CannedReply{200, "application/xml", arquivo, {}, false});
    // Two servers take part: the manager answers with an address only, and the XML itself is then
    // fetched from the second one.
    fake.InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfse/exportaxml"),
                        (arquivos.BaseUrl().toString() + QStringLiteral("/xml/1234.xml")).toUtf8());
    ClienteManager cliente;
    cliente.Configura(1);
    QTemporaryDir pasta;

    GerenciaExportacaoNFSe({kAutorizada}, pasta.path(), cliente, log);

    QFile gravado(QDir(pasta.path()).filePath(QStringLiteral("1234.xml")));
    ASSERT_TRUE(gravado.open(QIODevice::ReadOnly));
    EXPECT_EQ(gravado.readAll(), arquivo);
    QList<QByteArray> pedidos;
    for (const QByteArray& p : fake.Diario())
        if (p.startsWith("POST /ManagerAPIWeb/nfse/exportaxml"))
            pedidos << p;
    ASSERT_EQ(pedidos.size(), 1);
    // The period and the number range are both closed on one note, with the same date twice and
    // 1234 as first and last number, so the manager can select nothing else by them.
    EXPECT_EQ(pedidos[0], "POST /ManagerAPIWeb/nfse/exportaxml\n" +
                              CodificaValorFormulario(QStringLiteral("DtInicial=05/03/2026\r\nDtFinal=05/03/2026\r\n"
                                                                     "NInicial=1234\r\nNFinal=1234\r\nTipo=EMISSAO\r\n"
                                                                     "NomeCidade=") +
                                                      cidade.trimmed() + QStringLiteral("\r\nURL=1\r\nCNPJ=") +
                                                      CnpjEmpresa()));

    // An answer that names no file is no XML.
    fake.InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfse/exportaxml"), "NENHUM");
    // A new folder, because the first one already holds 1234.xml and the check that no file was
    // written would fail there.
    QTemporaryDir outra;
    EXPECT_THROW(GerenciaExportacaoNFSe({kAutorizada}, outra.path(), cliente, log), std::runtime_error);
    EXPECT_FALSE(QFile::exists(QDir(outra.path()).filePath(QStringLiteral("1234.xml"))));
}

} // namespace
} // namespace ne::edoc::email
