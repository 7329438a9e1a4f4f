// A slip run over the demo's titles: the approval, the homologation warning,
// the Itaú account's PIX request at the loopback PSP, each slip stored with
// its title and read back from the database, and its notice queued.
#include "payments/boleto/boleto_gravado.h"
#include "payments/boleto/geracao.h"
#include "payments/boleto/selecao.h"
#include "payments/codigo_barras.h"
#include "payments/integracao_rest.h"
#include "payments/pix_brcode.h"

#include "fakes/psp_fake.h"
#include "fakes/test_pki.h"
#include "leitura_pdf.h"
#include "support/scoped_env.h"
#include "support/stand_in_db.h"
#include "support/test_database.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne::payments::boleto {
namespace {

// The loopback PSP knows this secret only.
const char kSegredoPsp[] = "segredo do cliente +&=";

// Gives each test its own database, PSP, output folder and settings. Members are built in the
// order they are declared, before the constructor's body runs, and that order matters: the PSP
// must exist before its address goes into the environment, and the database before the body
// updates it. They go in reverse, so the variables are released before the PSP they point to.
class GeracaoBoletoTest : public ::testing::Test {
protected:
    GeracaoBoletoTest()
    {
        data::Database& db = standIn.Db();
        const QString pastaPki = QFileInfo(test::TestPki::Get().clientPem).absolutePath();
        // Account 16 gets what it needs to ask for a PIX code: client id, secret, certificate and
        // private key, the key lying in the certificate's folder. The secret holds a blank and the
        // signs +, & and =, which have a meaning of their own in a URL-encoded form, so it arrives
        // whole only if it is encoded.
        Executa(db,
                QStringLiteral("UPDATE VORNA_FIN.PARAMETROS_COBRANCA SET QR_CODE_CLIENT_ID = 'cliente-341', "
                               "QR_CODE_CLIENT_SECRET = :segredo, QR_CODE_CAMINHO_CERTIFICADO = :certificado, "
                               "QR_CODE_CAMINHO_ARQ_KEY = :chave WHERE SEQUENCIAL_CONTA = 16"),
                {{QStringLiteral("segredo"), QString::fromLatin1(kSegredoPsp)},
                 {QStringLiteral("certificado"), test::TestPki::Get().clientPem},
                 {QStringLiteral("chave"), pastaPki + QStringLiteral("/client.key")}});
        // Switches slip e-mails on for the company. A run must also have opcoes.enviar set before
        // a notice is queued.
        db.ExecSQL(QStringLiteral("UPDATE VORNA_FIN.PARAMETROS SET ENVIAR_EMAIL_BOLETO = 1, ID_AUTO_TEXTO = 1 "
                                  "WHERE CODIGO_EMPRESA = 1"));
        opcoes.pasta = pasta.path();
    }
    // Writes the wanted titles into the selection table under key 10 and reads them back through
    // the real selection. The earlier rows go first; otherwise a second call in one test, such as
    // 613 after 611 and 612, would bring the old titles along.
    QList<QVariantMap> Titulos(std::initializer_list<int> titulos)
    {
        standIn.Db().ExecSQL(QStringLiteral("DELETE FROM VORNA.CLAUSULA_IN WHERE CHAVE = 10"));
        for (int titulo : titulos)
            Executa(standIn.Db(), QStringLiteral("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (10, :titulo)"),
                    {{QStringLiteral("titulo"), titulo}});
        return SelecionaTitulosBoleto(standIn.Db(), TextoSelecao::Laser, OrigemSelecao::Titulos,
                                      {0, QDate::currentDate()});
    }
    // Runs over the rows with the fixture's shared options and notices, so a test changes those
    // before calling. A refusal passes through to the caller as an exception.
    std::vector<BoletoGerado> Gera(const QList<QVariantMap>& linhas)
    {
        return GeraBoletos(standIn.Db(), prompts, linhas, {}, opcoes, avisos);
    }
    QStringList Rows(const QString& sql) { return test::Rows(standIn.Db(), sql); }

    test::StandInDb standIn;
    test::PspFake fake;
    // Token, API and sandbox addresses all lead to the local PSP, so whichever one a request
    // picks, it stays on this machine.
    testing::ScopedEnv token{"NE_PIX_ITAU_HOST_TOKEN", fake.Url().toUtf8()};
    testing::ScopedEnv api{"NE_PIX_ITAU_HOST_API", fake.Url().toUtf8()};
    testing::ScopedEnv sandbox{"NE_PIX_ITAU_HOST_SANDBOX", fake.Url().toUtf8()};
    // The PSP's certificate is signed by the test authority, which has to be named here for the
    // connection to be accepted.
    testing::ScopedEnv autoridade{"NE_PIX_CA_BUNDLE", test::TestPki::Get().caPem.toUtf8()};
    testing::ScopedEnv homologacao{"NE_BOLETO_HOMOLOGACAO_CHAVE", "segredo da instalação de teste"};
    QStringList avisosVistos;
    // Answers prompts without a user and writes each line to avisosVistos, which is declared
    // before it because the callback uses it.
    ui::UnattendedPrompts prompts{[this](const QString& linha) { avisosVistos << linha; }};
    QTemporaryDir pasta;
    OpcoesGeracao opcoes;
    AvisosNotificacao avisos;
};

TEST_F(GeracaoBoletoTest, EachSlipIsStoredWithItsPixAnswerAndAnnouncedWithItsFile)
{
    // Puts the Itaú account into homologation for species 3. No such row is added for the account
    // of title 611, which gives the test one title of each kind.
    standIn.Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.HOMOLOGACAO_BOLETO (SEQUENCIAL_HOMOLOGACAO, "
                                        "SEQUENCIAL_CONTA_CORRENTE, ID_HOMOLOGACAO_BOLETO, ID_ESPECIE_COBRANCA) "
                                        "VALUES (9616, 16, 9616, 3)"));
    // Stored with each slip; it comes back as the M in the rows below.
    opcoes.origem = QStringLiteral("M");
    opcoes.enviar = true;
    const std::vector<BoletoGerado> gerados = Gera(Titulos({611, 616}));
    // Guards the indexed reads below; the slips are expected in the order of the titles.
    ASSERT_EQ(gerados.size(), 2u);
    // Only the Itaú account is in homologation: its key is kept, the user warned.
    ASSERT_EQ(avisosVistos.size(), 1);
    EXPECT_TRUE(avisosVistos[0].contains(QStringLiteral("ATENÇÃO! Conta Corrente em Homologação!")));
    // Title 611 leaves no trace in the homologation history, as its account isn't being tested.
    EXPECT_EQ(Rows(QStringLiteral("SELECT SEQUENCIAL_TITULO_RECEBER FROM VORNA_FIN.HISTORICO_HOMOLOGACAO")),
              QStringList{QStringLiteral("616")});

    EXPECT_EQ(Rows(QStringLiteral("SELECT SEQUENCIAL_TITULO_RECEBER || '|' || ORIGEM || '|' || NOME_ARQUIVO || '|' || "
                                  "ROUND(VALOR_BOLETO * 100) FROM VORNA_FIN.TITULO_RECEBER_BOLETO ORDER BY 1")),
              (QStringList{QStringLiteral("611|M|") + QFileInfo(gerados[0].caminho).fileName() + QStringLiteral("|123456"),
                           QStringLiteral("616|M|") + QFileInfo(gerados[1].caminho).fileName() +
                               QStringLiteral("|123456")}));
    // The title keeps the line and the PIX answer the slip was made with.
    const QStringList titulo616 = Rows(QStringLiteral(
        "SELECT T.LINHA_DIGITAVEL_BOLETO || '|' || T.QR_CODE_ID_LOCATION || '|' || T.QR_CODE_CHAVE_PIX || '|' || "
        "T.QR_CODE_COPIA_COLA FROM VORNA_FIN.TITULO_RECEBER T WHERE T.SEQUENCIAL_TITULO_RECEBER = 616")).value(0).split(u'|');
    // Four values parted by bars. A missing row gives an empty text, which splits into a single
    // part and stops the test here, before the places are read.
    ASSERT_EQ(titulo616.size(), 4);
    EXPECT_EQ(titulo616[0], gerados[1].linhaDigitavel);
    EXPECT_EQ(titulo616[1], QStringLiteral("1"));
    EXPECT_EQ(titulo616[2], QStringLiteral("11222333000181"));
    // The last part of a PIX text is a checksum over the rest, so a text cut short or altered
    // while being stored would be caught.
    EXPECT_TRUE(pix::CrcConfere(titulo616[3])) << titulo616[3].toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT QR_CODE_COPIA_COLA FROM VORNA_FIN.TITULO_RECEBER_BOLETO "
                                  "WHERE SEQUENCIAL_TITULO_RECEBER = 616")),
              QStringList{titulo616[3]});
    // NVL turns the missing code into a dash, so that the row can be told from one holding a code:
    // a slip without PIX is still stored.
    EXPECT_EQ(Rows(QStringLiteral("SELECT NVL(QR_CODE_COPIA_COLA, '-') FROM VORNA_FIN.TITULO_RECEBER_BOLETO "
                                  "WHERE SEQUENCIAL_TITULO_RECEBER = 611")),
              QStringList{QStringLiteral("-")});

    // The stored PDF, brought back from the database, scans as the slip.
    QTemporaryDir volta;
    // Goes to a folder of its own, so the file that is scanned has come from the database and
    // isn't the one the run wrote to pasta.
    const QString trazido = carregarBoleto(standIn.Db(), 616, volta.path());
    ASSERT_FALSE(trazido.isEmpty());
    const QStringList lidos = CodigosLidos(trazido);
    const TgbCodigoBarra esperado{{}, gerados[1].linhaDigitavel};
    // The reader gives one text per code, made of its kind, a colon and the content. The two flags
    // are separate because a slip must carry both codes, in whatever order they are found.
    bool barras = false, pixLido = false;
    for (const QString& lido : lidos) {
        if (lido.startsWith(QStringLiteral("I2/5:"))) {
            // I2/5: has five characters, so the 44 digits start at place 5. They must pass the
            // barcode checks and begin with Itaú's 341.
            const QString codigo = lido.mid(5);
            barras = VerificaCodigoBarra(codigo) == std::nullopt && codigo.startsWith(u"341");
        }
        // Once the PIX code has been found, later codes don't reset the flag. The scanned text
        // must equal the stored one character for character.
        pixLido = pixLido || lido == QStringLiteral("QR-Code:") + titulo616[3];
    }
    EXPECT_TRUE(barras) << lidos.join(u' ').toStdString();
    EXPECT_TRUE(pixLido) << lidos.join(u' ').toStdString();
    // The PSP's secret reaches the PSP only.
    EXPECT_FALSE(Saida(QStringLiteral("pdftotext"), {trazido, QStringLiteral("-")}).contains(QLatin1String(kSegredoPsp)));
    // The message stored with the slip is searched as well, since text taken from the PSP exchange
    // could end up there.
    EXPECT_TRUE(Rows(QStringLiteral("SELECT MENSAGEM_COMPLETA FROM VORNA_FIN.TITULO_RECEBER_BOLETO"))
                    .filter(QLatin1String(kSegredoPsp))
                    .isEmpty());

    // One notice per title to the client's finance contacts, with its slip.
    EXPECT_EQ(Rows(QStringLiteral("SELECT N.CHAVE || '|' || N.DESTINATARIO || '|' || A.NOME_ARQUIVO FROM VORNA.NOTIFICACAO N "
                                  "JOIN VORNA.NOTIFICACAO_ANEXO A ON A.ID_NOTIFICACAO = N.ID_NOTIFICACAO ORDER BY 1")),
              (QStringList{QStringLiteral("611|contas@mercadobompreco.com.br;tesouraria@mercadobompreco.com.br|") +
                               QFileInfo(gerados[0].caminho).fileName(),
                           QStringLiteral("616|contas@mercadobompreco.com.br;tesouraria@mercadobompreco.com.br|") +
                               QFileInfo(gerados[1].caminho).fileName()}));
}

TEST_F(GeracaoBoletoTest, APixRequestWithoutQrCodeLeavesTheTitleWithoutSlip)
{
    // The PSP answers the creation of the charge with a server error. Title 616 needs a PIX code
    // and gets no slip, but the run goes on without an exception and 611 is still made.
    fake.StatusCriacao = 500;
    const std::vector<BoletoGerado> gerados = Gera(Titulos({611, 616}));
    ASSERT_EQ(gerados.size(), 1u);
    EXPECT_EQ(gerados[0].titulo, 611);
    EXPECT_EQ(Rows(QStringLiteral("SELECT SEQUENCIAL_TITULO_RECEBER FROM VORNA_FIN.TITULO_RECEBER_BOLETO")),
              QStringList{QStringLiteral("611")});
    // Without sending, nothing is queued.
    EXPECT_TRUE(Rows(QStringLiteral("SELECT ID_NOTIFICACAO FROM VORNA.NOTIFICACAO")).isEmpty());
}

TEST_F(GeracaoBoletoTest, AnUnapprovedTitleStopsTheRunAfterTheSlipsBeforeIt)
{
    // The pending title sits between two good ones, so the test can tell what happens before it
    // from what happens after.
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET SITUACAO_APROVACAO = 'P' "
                                        "WHERE SEQUENCIAL_TITULO_RECEBER = 612"));
    const QList<QVariantMap> linhas = Titulos({611, 612, 613});
    try {
        Gera(linhas);
        // Reached only if no refusal came; without it, a run that wrongly made all three slips
        // would skip the catch and the check of its message.
        FAIL() << "an unapproved title made a slip";
    } catch (const BoletoRecusado& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Atenção! Não é permitido gerar Boleto de Títulos a Receber originados "
                                               "de Notas de Saída não autorizada!"));
    }
    // Slip 611 was stored before the refusal and stays stored, and 613 was never reached. A caller
    // that catches the refusal must expect part of the run to be done.
    EXPECT_EQ(Rows(QStringLiteral("SELECT SEQUENCIAL_TITULO_RECEBER FROM VORNA_FIN.TITULO_RECEBER_BOLETO")),
              QStringList{QStringLiteral("611")});
    // The typeable line alone is given for it.
    opcoes.somenteLinhaDigitavel = true;
    // The same rows, the pending one included, now give three results: the approval guards the
    // making of a slip, not the typeable line.
    EXPECT_EQ(Gera(linhas).size(), 3u);
}

TEST_F(GeracaoBoletoTest, AClientWithoutFinanceAddressesIsToldOnceInTheManagersLog)
{
    // Moves the client's addresses out of the finance group, so that none is left to write to.
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_VEN.ENTIDADE_EMAIL SET TIPO_MAIL = 'CP' WHERE ID_ENTIDADE = 201"));
    QStringList log;
    // Held by reference: log must outlive the runs that write to it, as it does within this test.
    avisos.logGerenciador = [&log](const QString& linha) { log << linha; };
    opcoes.enviar = true;
    const std::vector<BoletoGerado> gerados = Gera(Titulos({611, 612}));
    ASSERT_EQ(gerados.size(), 2u);
    EXPECT_FALSE(gerados[0].notificado);
    EXPECT_FALSE(gerados[1].notificado) << "told once, still not queued";
    // Two titles of one client give a single line, though both count as not notified.
    ASSERT_EQ(log.size(), 1);
    // Only the start is compared, because the invoice follows in the text.
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("É necessário informar o email do destinatário(Grupo Financeiro dos "
                                                 "emails da Entidade) para a NFe ")));
    EXPECT_TRUE(Rows(QStringLiteral("SELECT ID_NOTIFICACAO FROM VORNA.NOTIFICACAO")).isEmpty());

    // With its addresses back, a title of an invoice is announced with the
    // slip as stored.
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_VEN.ENTIDADE_EMAIL SET TIPO_MAIL = 'FI' WHERE ID_ENTIDADE_EMAIL IN (6, 7)"));
    const std::vector<BoletoGerado> depois = Gera(Titulos({613}));
    ASSERT_EQ(depois.size(), 1u);
    EXPECT_TRUE(depois[0].notificado);
    // Both names are read from the database, so the notice is tied to the slip as stored and not
    // to the file in the output folder.
    EXPECT_EQ(Rows(QStringLiteral("SELECT A.NOME_ARQUIVO FROM VORNA.NOTIFICACAO N JOIN VORNA.NOTIFICACAO_ANEXO A "
                                  "ON A.ID_NOTIFICACAO = N.ID_NOTIFICACAO WHERE N.CHAVE = '613'")),
              Rows(QStringLiteral("SELECT NOME_ARQUIVO FROM VORNA_FIN.TITULO_RECEBER_BOLETO "
                                  "WHERE SEQUENCIAL_TITULO_RECEBER = 613")));
}

} // namespace
} // namespace ne::payments::boleto
