// The slip form's runs as the managers call them, over copies of the demo's
// collection titles: which titles are generated, reused, listed and
// announced, what the station's printer and opener receive, and what a clerk
// (or the road's log, unattended) is told. The server numbers each generated
// slip; the stand-in counts its calls.
#include "payments/boleto/impressao_boleto.h"
#include "payments/boleto/mensagem_nosso_numero.h"
#include "payments/boleto/numeracao_boleto.h"
#include "payments/boleto/relatorio_duplicata.h"
#include "payments/integracao_rest.h"

#include "fakes/psp_fake.h"
#include "fakes/test_pki.h"
#include "support/report_pdf.h"
#include "support/scoped_env.h"
#include "support/stand_in_db.h"
#include "support/test_database.h"
#include "support/ui_testing.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace ne::payments::boleto {
namespace {

// A clerk who reads every message and answers as the road declared.
class Balconista : public ui::PromptService {
public:
    // Records the text before answering, so a test can compare `vistos` with the exact messages in
    // the order they came. The answer is the one the prompt declares for an unattended run, or Ok
    // where it declares none, so no prompt waits for input.
    int Ask(const ui::Prompt& prompt) override
    {
        vistos << prompt.text;
        return prompt.unattended.value_or(ui::mrOk);
    }
    // The form's title is noted whether or not the form is shown. With `mostraFormularios` off,
    // `mostra` is not called and no modal loop starts: the caller gets `semNinguem`, or Cancel
    // when there is none. A test that turns it on must arrange beforehand for something to close
    // the form.
    int ShowModal(const QString& what, const std::function<int()>& mostra, std::optional<int> semNinguem) override
    {
        formularios << what;
        return mostraFormularios ? mostra() : semNinguem.value_or(ui::mrCancel);
    }
    // Reports a person at the screen, in contrast to the `ui::UnattendedPrompts` that some tests
    // wrap in a `ui::RoadLog` to read the messages as log lines.
    bool Watched() const override { return true; }
    QStringList vistos, formularios;
    bool mostraFormularios = false;  // the road's forms are shown (the test drives them)
};

// The station's printer (lp) and opener (xdg-open): each keeps the files it
// was handed.
class Estacao {
public:
    // Writes a small shell script for each program name. A script copies its first argument to
    // `<name>-<pid>.pdf` and appends the original path to `<name>.txt`. The `$$` stands outside
    // the single quotes, so the shell expands it and separate calls leave separate copies, which
    // lets a test count calls by counting files.
    Estacao()
    {
        for (const char* nome : {"lp", "xdg-open"}) {
            QFile programa(pasta_.filePath(QString::fromLatin1(nome)));
            EXPECT_TRUE(programa.open(QIODevice::WriteOnly));
            programa.write(("#!/bin/sh\ncp \"$1\" '" + pasta_.path().toUtf8() + "/" + nome + "-'$$.pdf\necho \"$1\" >> '" +
                            pasta_.filePath(QString::fromLatin1(nome)).toUtf8() + ".txt'\n"));
            // A script without the execute bit would be passed over in the PATH search and the
            // next program of that name would run instead. The file itself is flushed and closed
            // when `programa` goes out of scope at the end of the pass.
            programa.setPermissions(programa.permissions() | QFileDevice::ExeOwner);
        }
        caminhoAntes_ = qgetenv("PATH");
        // The folder goes in front so that these scripts are found before the system's own `lp`
        // and `xdg-open`. The former PATH has to stay behind it, because the scripts themselves
        // look up `cp` there.
        qputenv("PATH", QFile::encodeName(pasta_.path()) + ':' + caminhoAntes_);
    }
    // The body runs before `pasta_` is destroyed, so PATH stops naming the folder before the
    // folder is removed.
    ~Estacao() { qputenv("PATH", caminhoAntes_); }

    // The copies the program got, waiting a moment for its detached start.
    QStringList Recebidos(const char* nome, int esperados = 1) const
    {
        // Returns full paths of the copies found. On a timeout it returns what there is, possibly
        // fewer than `esperados` or none, so callers assert the size before they index the list.
        QStringList copias;
        QDeadlineTimer prazo(5000);
        // The folder is read at least once, then every 20 ms for up to five seconds. The loop
        // stops early as soon as enough copies exist. More than `esperados` also ends the wait,
        // and the caller's size check then shows the surplus.
        do {
            // The hyphen in the pattern keeps the script itself (`lp`) and its log (`lp.txt`) out
            // of the result, and separates the printer's copies from the opener's in the same
            // folder.
            copias = QDir(pasta_.path()).entryList({QString::fromLatin1(nome) + QStringLiteral("-*.pdf")});
            if (copias.size() >= esperados)
                break;
            QThread::msleep(20);
        } while (!prazo.hasExpired());
        for (QString& copia : copias)
            copia = pasta_.filePath(copia);
        return copias;
    }

private:
    QTemporaryDir pasta_;
    QByteArray caminhoAntes_;
};

// GoogleTest builds a new fixture for each TEST_F, so the clerk's messages and the station's
// copies start empty in every test. Within one test they accumulate across runs, which is why some
// tests clear tables or use a clerk of their own between steps.
class ImpressaoBoletoTest : public ::testing::Test {
protected:
    ImpressaoBoletoTest()
    {
        // Turns on the e-mail notice for company 1 and ties it to automatic text 1, the row whose
        // message the notice test rewrites. The constructor body runs after the members are built,
        // so the database is already there.
        db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.PARAMETROS SET ENVIAR_EMAIL_BOLETO = 1, ID_AUTO_TEXTO = 1 "
                                    "WHERE CODIGO_EMPRESA = 1"));
        // The PIX request has its own tests; here only its refusal matters.
        db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.PARAMETROS_COBRANCA SET QR_CODE_GERAR = 0"));
        // Exit invoices 1234 and 1235 of the demo client, for the titles of invoices.
        db().ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                                    "SERIE, CODIGO_CLIENTE, SITUACAO) VALUES (8500, 1, 1234, '1', 501, 'I')"));
        db().ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                                    "SERIE, CODIGO_CLIENTE, SITUACAO) VALUES (8501, 1, 1235, '1', 501, 'I')"));
    }
    // The forms under test are given this same connection, so the checks read what a run wrote
    // through the very session that wrote it.
    data::Database& db() { return standIn.Db(); }

    // A copy of the demo title `origem` (611 bank 1 ... 618 bank 756) as
    // title `novo` of the exit invoice `nota` (1234: 8500).
    void Titulo(int novo, int origem = 615, int nota = 8500)
    {
        // Bank, account, species, dates and amounts come from `origem`; the title number is made
        // from `novo`. `Titulo(8502, 611)` gives title 8502 numbered `8502/1` on the account of
        // title 611. Approval and supplier authorization are not among the copied columns, so a
        // test that needs them sets them afterwards.
        Executa(db(),
                QStringLiteral("INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
                               "CODIGO_EMPRESA_LOCAL, CODIGO_CLIENTE, NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, "
                               "CODIGO_INDICE, VALOR, VALOR_ABERTO, NUMERO_TITULO_BANCO, CODIGO_BANCO, "
                               "SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, DESCONTO, MORA_DIARIA, MULTA) "
                               "SELECT :novo, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, CODIGO_CLIENTE, :numero, "
                               "DATA_EMISSAO, DATA_VENCIMENTO, CODIGO_INDICE, VALOR, VALOR_ABERTO, NUMERO_TITULO_BANCO, "
                               "CODIGO_BANCO, SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, DESCONTO, MORA_DIARIA, "
                               "MULTA FROM VORNA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :origem"),
                {{QStringLiteral("novo"), novo},
                 {QStringLiteral("numero"), QStringLiteral("%1/1").arg(novo)},
                 {QStringLiteral("origem"), origem}});
        // Ties the title to its exit invoice, with sales order 0. A run started by `ListaNota`
        // depends on this row to get from the invoice to its titles, and the slip's text takes the
        // invoice number 1234 through it.
        Executa(db(),
                QStringLiteral("INSERT INTO VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                               "SEQUENCIAL_PEDIDO, SEQUENCIAL_NOTA_SAIDA) VALUES (:titulo, 0, :nota)"),
                {{QStringLiteral("titulo"), novo}, {QStringLiteral("nota"), nota}});
    }
    void Lista(std::initializer_list<int> titulos)
    {
        // Key 10 lists titles and key 9 lists invoices for the same runs. Both are cleared first,
        // since an entry left from an earlier step would add titles to the next run. The list
        // stays in place after a run until one of these two helpers replaces it.
        db().ExecSQL(QStringLiteral("DELETE FROM VORNA.CLAUSULA_IN WHERE CHAVE IN (9, 10)"));
        for (int titulo : titulos)
            Executa(db(), QStringLiteral("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (10, :titulo)"),
                    {{QStringLiteral("titulo"), titulo}});
    }
    void ListaNota(int nota = 8500)
    {
        // Clears both keys as `Lista` does, so the run takes its titles from this invoice alone.
        db().ExecSQL(QStringLiteral("DELETE FROM VORNA.CLAUSULA_IN WHERE CHAVE IN (9, 10)"));
        Executa(db(), QStringLiteral("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (9, :nota)"),
                {{QStringLiteral("nota"), nota}});
    }
    // The titles' slips stored beforehand, as a view run over them would.
    void Guarda(std::initializer_list<int> titulos)
    {
        // Overwrites whatever was listed, so a test that wants another selection has to call
        // `Lista` or `ListaNota` after `Guarda`. The separate clerk keeps this run's messages out
        // of `balconista.vistos`.
        Lista(titulos);
        Balconista calado;
        TF_eDocImpressaoBoleto antes(db(), calado);
        // The tests expect no notice and no printed copy from this preparatory run: they count
        // exactly one printed file afterwards. A change that made it print or announce would upset
        // those later counts.
        antes.Faturamento = 1;
        ASSERT_TRUE(antes.GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(), {}, false,
                                      false, false, false))
            << calado.vistos.join(u'\n').toStdString();
        // Forgets the numbers drawn while storing, so that `Numerados` reports the run under test
        // and not its preparation. An ASSERT above returns from this helper alone; the calling
        // test goes on and this line is then not reached.
        db().ExecSQL(QStringLiteral("DELETE FROM VORNA_FIN.BOLETO_CHAMADA_NOSSO_NUMERO"));
    }
    QStringList Rows(const QString& sql) { return test::Rows(db(), sql); }
    // Whether the run merged its slips for the printer or the opener.
    static bool Juntou(const TF_eDocImpressaoBoleto& form)
    {
        // Looks in the form's own run folder, which outlives the run, so the answer concerns this
        // form and not an earlier one in the same test.
        return QFileInfo::exists(QDir(form.PastaExecucao()).filePath(QStringLiteral("Merge.pdf")));
    }
    QStringList Numerados()
    {
        // One row per successful numbering call, sorted by title. A title numbered twice would
        // appear twice, and one whose number the server refused does not appear.
        return Rows(QStringLiteral("SELECT SEQUENCIAL_TITULO_RECEBER FROM VORNA_FIN.BOLETO_CHAMADA_NOSSO_NUMERO "
                                   "ORDER BY 1"));
    }
    QStringList Guardados()
    {
        // Gives each title with its count of stored slips, so `8511:2` means that title 8511 has
        // two. The lower bound leaves out lower-numbered demo titles, and titles without a slip
        // yield no entry at all. The text sort agrees with the numeric one because the numbers
        // used here have four digits.
        return Rows(QStringLiteral("SELECT SEQUENCIAL_TITULO_RECEBER || ':' || COUNT(*) FROM "
                                   "VORNA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER >= 8500 "
                                   "GROUP BY SEQUENCIAL_TITULO_RECEBER ORDER BY 1"));
    }
    QStringList Notificados()
    {
        // `CHAVE` holds the title number as text. The filter on `TABELA` keeps out notices about
        // anything else.
        return Rows(QStringLiteral("SELECT CHAVE FROM VORNA.NOTIFICACAO WHERE TABELA = 'VORNA_FIN.TITULO_RECEBER' "
                                   "ORDER BY 1"));
    }
    // The pages of the printed file, by the title each slip names as its
    // document ("8501-1").
    static QStringList TitulosImpressos(const QString& pdf)
    {
        QStringList titulos;
        // Matches title numbers from 8500 to 8599 followed by `-1`, the printed form of the
        // `8501/1` that `Titulo` writes. A test that compares pages this way must therefore keep
        // its titles in that range.
        static const QRegularExpression numero(QStringLiteral("\\b(85\\d\\d)-1\\b"));
        // Pages count from 1. A page without a match adds an empty string instead of being
        // skipped, so a foreign or unreadable page makes the comparison fail and does not pass
        // unseen.
        for (int pagina = 1; pagina <= report::test::PdfPageCount(pdf); ++pagina)
            titulos << numero.match(report::test::PdfPageText(pdf, pagina)).captured(1);
        return titulos;
    }

    // The database and the test certificates come from the usual temporary
    // folder, where their shared copies are kept; the runs' folders stay
    // after them (the opener may still read their files): here they go with
    // the test.
    test::StandInDb standIn;
    // Members are built in declaration order, so the database and these certificates are obtained
    // before `tmpdir` below redirects TMPDIR. Moving either one below it would change where their
    // shared copies are looked for.
    const test::TestPki& pki_ = test::TestPki::Get();
    QTemporaryDir temporaria;
    // Has to follow `temporaria`, whose path it uses, and to precede `estacao`, whose own
    // temporary folder is then created inside it. Destruction goes in reverse, so the station is
    // gone before the enclosing folder is removed.
    testing::ScopedEnv tmpdir{"TMPDIR", temporaria.path().toUtf8()};
    Estacao estacao;
    Balconista balconista;
};

// Three runs over the same list, from different banks' titles: one stored beforehand and two new,
// then all stored, then a view. Each step relies on what the previous one left in the database, so
// the blocks cannot be reordered.
TEST_F(ImpressaoBoletoTest, SendAndViewRunsReuseStoredSlipsAndPrintWhatTheyList)
{
    Titulo(8501);
    Titulo(8502, 611);
    Titulo(8503, 618);
    Guarda({8503});

    // A send run of new titles only: the last title is stored, the new ones
    // are generated, announced and printed.
    Lista({8501, 8502, 8503});
    {
        TF_eDocImpressaoBoleto envio(db(), balconista);
        // Set before the run, because it decides which listed titles get generated: those that
        // already have a stored slip are kept as they are.
        envio.EnviaBoletoApenasSeNaoExistir(true);
        EXPECT_TRUE(envio.GerarBoleto(QStringLiteral("M"), QStringLiteral("N"), 0, QDate::currentDate(), {}, false,
                                      true, false, false))
            << balconista.vistos.join(u'\n').toStdString();
    }
    // Title 8503 drew no number, which shows that its stored slip was reused and not generated
    // again.
    EXPECT_EQ(Numerados(), (QStringList{"8501", "8502"}));
    EXPECT_EQ(Guardados(), (QStringList{"8501:1", "8502:1", "8503:1"}));
    EXPECT_EQ(Notificados(), (QStringList{"8501", "8502", "8503"})) << "a stored slip of a send is announced too";
    const QStringList impressos = estacao.Recebidos("lp");
    ASSERT_EQ(impressos.size(), 1);
    // The printed file has only the new slips. The stored 8503 was announced but not printed, so
    // notices and printing follow different selections in a send of this kind.
    EXPECT_EQ(TitulosImpressos(impressos[0]), (QStringList{"8501", "8502"}));
    // Bradesco's template with the title's invoice and fine, kept in its
    // sentences with the slip.
    EXPECT_TRUE(report::test::PdfPageText(impressos[0], 1)
                    .contains(QStringLiteral("Referente à nota 1234. Após o vencimento cobrar multa de R$ 24,69.")));
    // The template is split one sentence to a column: the invoice sentence comes back from the
    // first and the closing one from the third. A text stored whole in the first column would fail
    // here even though the printed page looked right.
    EXPECT_EQ(Rows(QStringLiteral("SELECT LINHA_INSTRUCAO_1 || '|' || LINHA_INSTRUCAO_3 FROM "
                                  "VORNA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 8501")),
              QStringList{QStringLiteral("Referente à nota 1234.|Não receber após 30 dias do vencimento.")});

    // The same run again: everything is stored, nothing listed or printed.
    {
        // A new form stands for a new run with its own folder, so the `Merge.pdf` of the first
        // send cannot be taken for a result of this one.
        TF_eDocImpressaoBoleto envio(db(), balconista);
        envio.EnviaBoletoApenasSeNaoExistir(true);
        // Finding nothing left to generate still counts as success; the run returns true and
        // simply merges no file.
        EXPECT_TRUE(envio.GerarBoleto(QStringLiteral("M"), QStringLiteral("N"), 0, QDate::currentDate(), {}, false,
                                      true, false, false));
        EXPECT_FALSE(Juntou(envio));
    }
    EXPECT_EQ(Numerados(), (QStringList{"8501", "8502"}));

    // Viewing from the NFS-e tab reuses the newest stored slips, numbers
    // nothing and opens the file for a user who prefers viewing.
    standIn.Conn().Session().userName = QStringLiteral("BOLETOS");
    // The staff row decides between printer and opener: mode `V` sends the merged file to
    // `xdg-open`. `USERNAME` carries a trailing blank here while the session's name does not, so
    // the lookup has to ignore that padding. Without a match the run would print instead.
    db().ExecSQL(QStringLiteral("INSERT INTO VORNA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, "
                                "MODO_EMISSAO_DOCUMENTO_EDOC) VALUES (8500, 'BOLETOS', 'BOLETOS ', 'V')"));
    // The first send left two numbering rows; they are removed so that the empty result below
    // speaks for the view alone.
    db().ExecSQL(QStringLiteral("DELETE FROM VORNA_FIN.BOLETO_CHAMADA_NOSSO_NUMERO"));
    TF_eDocImpressaoBoleto visao(db(), balconista, AbaGerenciador::NFSe);
    // The list is still the one set before the first send, so the view covers all three titles.
    EXPECT_TRUE(visao.GerenciarGeracaoBoleto(opVisualizar, false, false, false));
    EXPECT_TRUE(Numerados().isEmpty());
    const QStringList abertos = estacao.Recebidos("xdg-open");
    ASSERT_EQ(abertos.size(), 1);
    // Unlike the send, the view takes in stored slips, 8503 among them, and the pages follow the
    // order of the titles.
    EXPECT_EQ(TitulosImpressos(abertos[0]), (QStringList{"8501", "8502", "8503"}));
}

// Four titles on one invoice, three of them with slips stored beforehand, then a fifth on the
// other invoice. The stored counts rise only where a step generates, so each check also confirms
// that the earlier steps left the remaining titles alone.
TEST_F(ImpressaoBoletoTest, OnlyStoredSlipsSupplierTitlesAndSpeciesWithoutSlipAtInvoicing)
{
    Titulo(8511);
    Titulo(8512);
    Titulo(8513);
    Titulo(8514);
    Guarda({8511, 8512, 8513});

    // Only stored slips: nothing numbered or generated, the title without a
    // slip left out of the file.
    Lista({8511, 8514});
    {
        TF_eDocImpressaoBoleto visao(db(), balconista, AbaGerenciador::NFSe);
        // The last argument limits the run to slips already stored. Title 8514 has none, and it is
        // left out without failing the run.
        EXPECT_TRUE(visao.GerenciarGeracaoBoleto(opVisualizar, false, false, true));
    }
    EXPECT_TRUE(Numerados().isEmpty());
    EXPECT_EQ(Guardados(), (QStringList{"8511:1", "8512:1", "8513:1"}));
    const QStringList impressos = estacao.Recebidos("lp");
    ASSERT_EQ(impressos.size(), 1);
    EXPECT_EQ(TitulosImpressos(impressos[0]), QStringList{"8511"});

    // Regenerating: a title paying a supplier keeps its slip, and so do the
    // titles after it.
    db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET SUPPLIER_CODIGO_AUTORIZACAO = 'AUT-1' "
                                "WHERE SEQUENCIAL_TITULO_RECEBER = 8512"));
    // The order matters: the supplier's title stands in the middle, so 8511 shows what happens
    // before it and 8513 what happens after it.
    Lista({8511, 8512, 8513});
    {
        TF_eDocImpressaoBoleto nova(db(), balconista);
        nova.Faturamento = 1;
        // The sixth argument asks for slips to be generated again although they are stored. A new
        // slip is added beside the old one, not written over it, so 8511 goes from one row to two.
        EXPECT_TRUE(nova.GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(), {}, true,
                                     false, false, false));
    }
    EXPECT_EQ(Numerados(), QStringList{"8511"});
    // 8513 has no supplier authorization of its own, yet it stays at one slip because it follows
    // 8512. Whoever changes the loop over the titles has to keep in mind that the listing order
    // affects the result.
    EXPECT_EQ(Guardados(), (QStringList{"8511:2", "8512:1", "8513:1"}));

    // A species that issues no slip at invoicing: generated and stored on a
    // send of the invoice, neither announced nor printed.
    db().ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, CARTEIRA, "
                                "TIPO_IDENTIFICADOR_BOLETO, COBRANCA_REGISTRADA, NAO_EMITE_BOLETO_FATURAMENTO) "
                                "VALUES (8500, 'COBRANÇA SEM BOLETO NO FATURAMENTO', 'CO', '1', 4, 1, 1)"));
    // Account 15 is the one the copies of title 615 carry. The new species needs its own portfolio
    // row on that account for the run to be able to issue a slip under it.
    db().ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.CARTEIRA_COBRANCA (SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, "
                                "CARTEIRA_IMPRESSAO, ESPECIE_BOLETO, DIAS_PROTESTO, TIPO_COBRANCA_CARTEIRA) "
                                "VALUES (15, 8500, '09', 'DM', 0, 0)"));
    // Placed on the second invoice so that listing invoice 8501 brings this title alone, apart
    // from the four on 8500.
    Titulo(8515, 615, 8501);
    db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET ID_ESPECIE_COBRANCA = 8500 "
                                "WHERE SEQUENCIAL_TITULO_RECEBER = 8515"));
    ListaNota(8501);
    TF_eDocImpressaoBoleto envio(db(), balconista, AbaGerenciador::NFe);
    EXPECT_TRUE(envio.GerenciarGeracaoBoleto(opEnviar, true, false, false));
    // The slip is made and stored even though the species issues none at invoicing; the setting
    // holds back just the notice and the printing checked below.
    EXPECT_TRUE(Rows(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.TITULO_RECEBER_BOLETO "
                                    "WHERE SEQUENCIAL_TITULO_RECEBER = 8515")) == QStringList{"1"});
    // No notice in the whole test: neither the view nor the regeneration nor this send wrote one.
    EXPECT_TRUE(Notificados().isEmpty());
    EXPECT_FALSE(Juntou(envio));
}

// Runs one send per case over the same three title numbers, rebuilt each time, and compares the
// clerk's messages, the stored slips, the drawn numbers and the merged file.
TEST_F(ImpressaoBoletoTest, EachRefusalIsToldAndLeavesNothingOfTheRun)
{
    // `prepara` spoils the titles after they are created and before the run. `mensagem` is the
    // exact text expected, and its beginning also steers the loop: `Não há` means that no titles
    // are created, `ORA-` that the first slip is expected to remain. Rewording an entry can thus
    // change what is expected of it.
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        QString mensagem;
    };
    const std::vector<Caso> casos = {
        {"nothing listed", [] {}, QStringLiteral("Não há boletos a serem impressos!")},
        {"first title without a bank",
         [this] {
             // Both bank and account are cleared, so the refusal names the missing bank; the next
             // case gives a bank and leaves the account empty to reach the later check.
             db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET CODIGO_BANCO = NULL, "
                                         "SEQUENCIAL_CONTA_CORRENTE = NULL WHERE SEQUENCIAL_TITULO_RECEBER = 8521"));
         },
         QStringLiteral("O título referente a nota 1234 não esta relacionado a nenhum banco!")},
        {"first title without an account",
         [this] {
             // Bank 8599 is created without any account, so the run finds neither one on the title
             // nor a default one at the bank. The NOT EXISTS lets the statement run again without
             // a duplicate.
             db().ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.BANCO (CODIGO_BANCO, NOME) SELECT 8599, 'SEM CONTA' "
                                         "FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM VORNA_FIN.BANCO WHERE CODIGO_BANCO = 8599)"));
             db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET CODIGO_BANCO = 8599, "
                                         "SEQUENCIAL_CONTA_CORRENTE = NULL WHERE SEQUENCIAL_TITULO_RECEBER = 8521"));
         },
         QStringLiteral("Não existe Conta Corrente cadastrada no título e nenhuma conta default neste banco!")},
        {"third title not approved",
         [this] {
             // The fault is on the last title, yet nothing may be stored for the first two.
             // Approval is therefore checked over the whole list before the first slip is
             // generated.
             db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET SITUACAO_APROVACAO = 'P' "
                                         "WHERE SEQUENCIAL_TITULO_RECEBER = 8523"));
         },
         QStringLiteral("Atenção! Não é permitido gerar Boleto de Títulos a Receber originados de Notas de Saída não "
                        "autorizada!")},
        {"the server refuses the second number",
         [this] {
             db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET NUMERO_TITULO = 'FALHA-8522' "
                                         "WHERE SEQUENCIAL_TITULO_RECEBER = 8522"));
         },
         QStringLiteral("ORA-20050: Faixa de nosso número bloqueada para o título FALHA-8522")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Relations and titles are removed so that `Titulo` can insert the same numbers again.
        // Stored slips are not deleted here, so the one case that leaves a slip behind stands last
        // in the table; a case added after it would have to reckon with that row.
        db().ExecSQL(QStringLiteral("DELETE FROM VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER WHERE SEQUENCIAL_NOTA_SAIDA = 8500"));
        db().ExecSQL(QStringLiteral("DELETE FROM VORNA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER >= 8500"));
        db().ExecSQL(QStringLiteral("DELETE FROM VORNA_FIN.BOLETO_CHAMADA_NOSSO_NUMERO"));
        const bool vazio = caso.mensagem.startsWith(QStringLiteral("Não há"));
        if (!vazio)
            for (int titulo : {8521, 8522, 8523})
                Titulo(titulo);
        // Must come after the titles are inserted, because the preparations update those rows.
        caso.prepara();
        ListaNota();
        // A clerk for each case, so that `vistos` holds this run's messages alone and can be
        // compared with a list of exactly one.
        Balconista clerk;
        TF_eDocImpressaoBoleto envio(db(), clerk);
        EXPECT_FALSE(envio.GerenciarGeracaoBoleto(opEnviar, true, false, false));
        EXPECT_EQ(clerk.vistos, QStringList{caso.mensagem});
        const bool segundoRecusado = caso.mensagem.startsWith(QStringLiteral("ORA-"));
        // The first slip of a run the server stops at the second stays stored.
        EXPECT_EQ(Guardados(), segundoRecusado ? QStringList{"8521:1"} : QStringList{});
        // 8522 is missing because its call failed, and 8523 because the run stopped before
        // reaching it.
        EXPECT_EQ(Numerados(), segundoRecusado ? QStringList{"8521"} : QStringList{});
        // The slip kept from the interrupted run is not merged either, so nothing goes to the
        // printer.
        EXPECT_FALSE(Juntou(envio));
    }

    // Nobody watching: the message is a red line of the road's log.
    db().ExecSQL(QStringLiteral("DELETE FROM VORNA.CLAUSULA_IN WHERE CHAVE IN (9, 10)"));
    ui::UnattendedPrompts ninguem;
    ui::RoadLog log(ninguem);
    TF_eDocImpressaoBoleto sozinho(db(), log);
    EXPECT_FALSE(sozinho.GerenciarGeracaoBoleto(opEnviar, true, false, false));
    // A fatal check, since the next lines read `Lines()[0]` and an empty log has no such element.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, QStringLiteral("Não há boletos a serem impressos!"));
    EXPECT_EQ(log.Lines()[0].color, ui::LogColor::Red);
}

// Five titles take five turns through one run: a failed PIX request, an unreadable approval key,
// two through the component and one plain slip. The point is that each refusal or detour affects
// its own title and the run still reaches the last one.
TEST_F(ImpressaoBoletoTest, PixWithoutQrCodeADivergingKeyAndComAccountsStoreNothing)
{
    Titulo(8531, 616);    // Itaú: the PSP answers without QR code
    Titulo(8532, 611);    // Banco do Brasil: its homologated key cannot be read
    Titulo(8533, 618);    // Sicoob: through the COM component
    Titulo(8534, 618);
    Titulo(8535, 612);    // Santander: a plain slip
    test::PspFake psp;
    // Makes the fake PSP answer the creation request with HTTP 500, so the title gets no QR code.
    psp.StatusCriacao = 500;
    // Token, API and sandbox addresses all lead to the local fake, and the CA bundle names the
    // test authority so that its certificate is accepted. The fixture switched QR codes off
    // everywhere; the update below turns them on for account 16 alone, so the other titles make no
    // PIX request.
    testing::ScopedEnv token{"NE_PIX_ITAU_HOST_TOKEN", psp.Url().toUtf8()};
    testing::ScopedEnv api{"NE_PIX_ITAU_HOST_API", psp.Url().toUtf8()};
    testing::ScopedEnv sandbox{"NE_PIX_ITAU_HOST_SANDBOX", psp.Url().toUtf8()};
    testing::ScopedEnv autoridade{"NE_PIX_CA_BUNDLE", pki_.caPem.toUtf8()};
    testing::ScopedEnv homologacao{"NE_BOLETO_HOMOLOGACAO_CHAVE", "segredo da instalação de teste"};
    Executa(db(),
            QStringLiteral("UPDATE VORNA_FIN.PARAMETROS_COBRANCA SET QR_CODE_GERAR = 1, QR_CODE_CLIENT_ID = 'cliente-341', "
                           "QR_CODE_CLIENT_SECRET = 'segredo do cliente +&=', QR_CODE_CAMINHO_CERTIFICADO = :certificado, "
                           "QR_CODE_CAMINHO_ARQ_KEY = :chave WHERE SEQUENCIAL_CONTA = 16"),
            {{QStringLiteral("certificado"), pki_.clientPem},
             {QStringLiteral("chave"),
              QFileInfo(pki_.clientPem).absolutePath() + QStringLiteral("/client.key")}});
    // Account 11 belongs to the copy of title 611. Its approval key cannot be read back, which the
    // run treats as a changed configuration and not as a missing approval.
    db().ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.HOMOLOGACAO_BOLETO (SEQUENCIAL_HOMOLOGACAO, "
                                "SEQUENCIAL_CONTA_CORRENTE, ID_HOMOLOGACAO_BOLETO, ID_ESPECIE_COBRANCA, HOMOLOGADO, "
                                "CHAVE_BOLETO, VERSAO_CHAVE_BOLETO) VALUES (8500, 11, 8500, 3, '1', 'ilegível', '1')"));
    // Account 18 is shared by 8533 and 8534, the copies of title 618, so both go through the
    // component.
    db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.CONTA_CORRENTE SET UTILIZA_COBREBEMX = 1 "
                                "WHERE SEQUENCIAL_CONTA_CORRENTE = 18"));
    db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.PARAMETROS SET CAMINHO_IMAGENS_COBREBEMX = '/imagens' "
                                "WHERE CODIGO_EMPRESA = 1"));

    // Stands in for the COM component and keeps just the document numbers and the count of print
    // calls. It is declared before the form that points to it and so is destroyed after it.
    class Componente : public ComponenteCobreBemX {
    public:
        void ConfiguraConta(const ContaCobreBemX&) override {}
        int MascaraNossoNumero() const override { return 10; }
        void LimpaDocumentos() override {}
        void AdicionaDocumento(const DocumentoCobreBemX& d) override { documentos << d.NumeroDocumento; }
        void ImprimeBoletosSemPreview() override { ++impressoes; }
        QStringList documentos;
        int impressoes = 0;
    } componente;

    Lista({8531, 8532, 8533, 8534, 8535});
    TF_eDocImpressaoBoleto envio(db(), balconista);
    // A plain pointer to the local object above: setting it makes the run use this component in
    // place of the module's own, and the object has to live as long as the form does.
    envio.cobreBemX = &componente;
    // False because some titles were refused, although the run went on and printed one. A caller
    // cannot conclude from false that nothing was stored or printed.
    EXPECT_FALSE(envio.GerarBoleto(QStringLiteral("M"), QStringLiteral("N"), 0, QDate::currentDate(), {}, false, false,
                                   false, false));
    EXPECT_EQ(balconista.vistos,
              (QStringList{QStringLiteral("Boleto do título 8531/1 não gerado: o PIX não retornou o QR Code."),
                           QStringLiteral("Chave inválida! Não é possível gerar o boleto porque a parametrização "
                                          "homologada foi alterada!")}));
    // The clerk does not show forms here, so the divergence form is recorded by its title and
    // answered with its unattended value.
    EXPECT_EQ(balconista.formularios, QStringList{QStringLiteral("Divergências Homologação Boleto")});
    // The divergence is also written to the database with the field that differs, so it can be
    // looked up after the form is closed.
    EXPECT_EQ(Rows(QStringLiteral("SELECT CAMPO_ALTERADO FROM VORNA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO "
                                  "WHERE SEQUENCIAL_TITULO_RECEBER = 8532")),
              QStringList{QStringLiteral("CHAVE DE HOMOLOGAÇÃO ILEGÍVEL")});
    EXPECT_EQ(componente.documentos, (QStringList{"8533-1", "8534-1"})) << "each COM title in turn";
    // One print call per title, not one for the batch, in step with the two documents added.
    EXPECT_EQ(componente.impressoes, 2);
    // Only the plain slip is stored. The component's slips leave no row here, so `Guardados`
    // cannot tell whether they were printed; the component's own record does.
    EXPECT_EQ(Guardados(), QStringList{"8535:1"});
    const QStringList impressos = estacao.Recebidos("lp");
    ASSERT_EQ(impressos.size(), 1);
    EXPECT_EQ(TitulosImpressos(impressos[0]), QStringList{"8535"});
}

// A station without the COM component: the module's own takes its place and
// prints the title's slip at once, over its bank's bar code, storing nothing.
TEST_F(ImpressaoBoletoTest, AComAccountWithoutTheComponentPrintsThroughTheModulesOwn)
{
    Titulo(8536, 618);  // Sicoob, through the COM component
    db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.CONTA_CORRENTE SET UTILIZA_COBREBEMX = 1 "
                                "WHERE SEQUENCIAL_CONTA_CORRENTE = 18"));
    db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.PARAMETROS SET CAMINHO_IMAGENS_COBREBEMX = '/imagens' "
                                "WHERE CODIGO_EMPRESA = 1"));
    Lista({8536});
    TF_eDocImpressaoBoleto envio(db(), balconista);
    // `cobreBemX` is left unset, which is what selects the module's own component. Apart from that
    // the account and image folder are configured as in the test above.
    EXPECT_TRUE(envio.GerarBoleto(QStringLiteral("M"), QStringLiteral("N"), 0, QDate::currentDate(), {}, false, false,
                                  false, false));
    // The component's slips are printed at once, not stored nor merged.
    EXPECT_EQ(balconista.vistos, QStringList{QStringLiteral("Nenhum Boleto a Ser Impresso!")});
    // No row is stored, so a later view has nothing to bring back for this title. The message
    // above arises for the same reason: the list of slips to merge is empty, yet the run still
    // returns true.
    EXPECT_TRUE(Guardados().isEmpty());
    const QStringList impressos = estacao.Recebidos("lp");
    ASSERT_EQ(impressos.size(), 1) << "printed without a preview";
    EXPECT_EQ(TitulosImpressos(impressos[0]), QStringList{"8536"});
    const QString texto = report::test::PdfPageText(impressos[0], 1);
    EXPECT_TRUE(texto.contains(QStringLiteral("756"))) << "the title's bank";
}

// Stored slips are written back to files before merging, and two of them carry the same file name.
// If one overwrote the other, the merged file would show a title twice and lack another.
TEST_F(ImpressaoBoletoTest, StoredSlipsOfOneNameAllReachTheMergedFile)
{
    Titulo(8541);
    Titulo(8542, 616);
    Titulo(8543, 617);
    Guarda({8541, 8542, 8543});
    db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER_BOLETO SET NOME_ARQUIVO = 'Boleto.pdf' "
                                "WHERE SEQUENCIAL_TITULO_RECEBER IN (8541, 8542)"));
    db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER_BOLETO SET NOME_ARQUIVO = ' ' "
                                "WHERE SEQUENCIAL_TITULO_RECEBER = 8543"));
    TF_eDocImpressaoBoleto visao(db(), balconista, AbaGerenciador::NFSe);
    // The newer of two stored slips comes back.
    db().ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, "
                                "SEQUENCIAL_TITULO_RECEBER, NOME_ARQUIVO, BOLETO_IMPRESSO, DATA_CRIACAO, ORIGEM) "
                                "SELECT 8500, SEQUENCIAL_TITULO_RECEBER, 'Antigo.pdf', BOLETO_IMPRESSO, DATA_CRIACAO - 1, "
                                "ORIGEM FROM VORNA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 8542"));
    // The row inserted above is dated one day earlier and named `Antigo.pdf`, so getting
    // `Boleto.pdf` back shows that the creation date decides, not the order of insertion.
    EXPECT_EQ(QFileInfo(visao.carregarBoleto(8542)).fileName(), QStringLiteral("Boleto.pdf"));
    // A blank stored name is replaced by `Tit`, the title number and fourteen digits, for instance
    // `Tit8543` and the digits before `.pdf`. Without the fallback the slip would have no usable
    // file name.
    const QString sem = visao.carregarBoleto(8543);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Tit8543\\d{14}\\.pdf$")).match(QFileInfo(sem).fileName()).hasMatch())
        << sem.toStdString();
    // Uses the list `Guarda` left behind. The run folder already holds the files from the two
    // `carregarBoleto` calls, so the names must stay distinct from those as well.
    EXPECT_TRUE(visao.GerenciarGeracaoBoleto(opVisualizar, false, false, true));
    const QStringList impressos = estacao.Recebidos("lp");
    ASSERT_EQ(impressos.size(), 1) << "a user without a staff row prints";
    EXPECT_EQ(TitulosImpressos(impressos[0]), (QStringList{"8541", "8542", "8543"}));

    // An empty list is not an error: the clerk is told and the call returns true, as in the run
    // whose slips all went through the component.
    EXPECT_TRUE(visao.ImprimeBoletosGerados({}));
    EXPECT_EQ(balconista.vistos.last(), QStringLiteral("Nenhum Boleto a Ser Impresso!"));

    // One title's stored slip opened, and a title without one.
    EXPECT_TRUE(visao.ImprimeBoletoGerado(8541, true));
    const QStringList abertos = estacao.Recebidos("xdg-open");
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_EQ(TitulosImpressos(abertos[0]), QStringList{"8541"});
    // A title without a stored slip gives false, in contrast to the empty list above.
    EXPECT_FALSE(visao.ImprimeBoletoGerado(8599, false));
}

// Numbering joins a transaction that is already open and otherwise opens and closes its own. Both
// paths are checked by reading the title's number back from the database.
TEST_F(ImpressaoBoletoTest, TheServerNumbersTheSlipInATransactionOfItsOwnOrTheCallers)
{
    Titulo(8551);
    EXPECT_FALSE(existeBoletoGerado(db(), 8551));
    const QString primeiro = gerarNossoNumero(db(), 8551);
    EXPECT_FALSE(db().InTransaction());
    // The returned number is the one now on the title, so callers need not read the row again.
    EXPECT_EQ(Rows(QStringLiteral("SELECT NUMERO_TITULO_BANCO FROM VORNA_FIN.TITULO_RECEBER "
                                  "WHERE SEQUENCIAL_TITULO_RECEBER = 8551")),
              QStringList{primeiro});

    // Inside the caller's transaction the number is the caller's to keep.
    db().StartTransaction();
    // A second call draws a new number even though the title already has one; numbering does not
    // check for it. A caller that wants to keep the old number must not call it.
    const QString segundo = gerarNossoNumero(db(), 8551);
    EXPECT_NE(segundo, primeiro);
    EXPECT_TRUE(db().InTransaction());
    // The rollback also takes back the number written by the second call, which shows that the
    // function did not commit on the caller's behalf.
    db().Rollback();
    EXPECT_EQ(Rows(QStringLiteral("SELECT NUMERO_TITULO_BANCO FROM VORNA_FIN.TITULO_RECEBER "
                                  "WHERE SEQUENCIAL_TITULO_RECEBER = 8551")),
              QStringList{primeiro});

    db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET NUMERO_TITULO = 'FALHA' "
                                "WHERE SEQUENCIAL_TITULO_RECEBER = 8551"));
    EXPECT_THROW(gerarNossoNumero(db(), 8551), data::DatabaseError);
    // After a failure in its own transaction nothing is left open, so the connection can be used
    // again at once.
    EXPECT_FALSE(db().InTransaction());
}

// Each case sets the last number used, the range and the warning settings, then checks both the
// return value and the text. The two are independent: a warning may appear while the result is
// false.
TEST_F(ImpressaoBoletoTest, TheRangeWarningTellsWhenItIsUsedUpOrNearItsEnd)
{
    // `ultimo` is the last number used, so the next is one higher, and the range ends at 100. With
    // 99 the next is 100: the range is reported as used up but not passed. With 100 the next is
    // 101 and `passou` is true. With 95 and a distance of 5 the end is reported as near.
    struct Caso {
        const char* nome;
        const char* tipo;  // the bank's numbering: per bank or per account
        int ultimo;
        QVariant resta;
        int flag;
        bool passou;
        QString inicio;  // empty: no warning
    };
    const QString conta = QStringLiteral("da conta corrente 0012345-6(COBRANCA 237) ");
    const std::vector<Caso> casos = {
        {"next is the end", "B", 99, 5, 1, false, QStringLiteral("A faixa de nosso-número acabou!")},
        {"next is beyond the end", "B", 100, 5, 1, true, QStringLiteral("A faixa de nosso-número acabou!")},
        {"per account", "C", 100, 5, 0, true, QStringLiteral("A faixa de nosso-número ") + conta + "acabou!"},
        {"near the end", "B", 95, 5, 1, false, QStringLiteral("A faixa de nosso-número atual está acabando!!")},
        {"near the end, per account", "C", 95, 5, 1, false,
         QStringLiteral("A faixa de nosso-número atual ") + conta + "está acabando!!"},
        {"near the end without the warning asked for", "B", 95, 5, 0, false, {}},
        {"no warning distance", "B", 95, QVariant(), 1, false, {}},
        {"far from the end", "B", 50, 5, 1, false, {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Comparing with a QByteArray compares the characters; two plain `const char*` would be
        // compared by address.
        const bool porConta = caso.tipo == QByteArray("C");
        // The counter of the kind not in use is set to 0, here or in the account update below. A
        // check that read the wrong counter would see the start of the range and give no warning.
        Executa(db(), QStringLiteral("UPDATE VORNA_FIN.BANCO SET TIPO_NUMERACAO_BOLETO = :tipo, NUMERO_BOLETO = :banco "
                                     "WHERE CODIGO_BANCO = 237"),
                {{QStringLiteral("tipo"), QString::fromLatin1(caso.tipo)},
                 {QStringLiteral("banco"), porConta ? 0 : caso.ultimo}});
        // `FLAG_MENSAGEM` asks for the early warning and `QUANTIDADE_RESTA_MSG` gives its
        // distance. Either one missing silences the near-end notice, while a range already passed
        // is reported even with the flag at 0, as the per-account case shows.
        Executa(db(),
                QStringLiteral("UPDATE VORNA_FIN.CONTA_CORRENTE SET NUMERO_BOLETO = :conta, NOSSO_NUMERO_INI = 1, "
                               "NOSSO_NUMERO_FIM = 100, FLAG_MENSAGEM = :flag, QUANTIDADE_RESTA_MSG = :resta "
                               "WHERE SEQUENCIAL_CONTA_CORRENTE = 15"),
                {{QStringLiteral("conta"), porConta ? caso.ultimo : 0},
                 {QStringLiteral("flag"), caso.flag},
                 {QStringLiteral("resta"), caso.resta}});
        // Nobody watching: the warning is a line of the road's log.
        ui::UnattendedPrompts ninguem;
        ui::RoadLog log(ninguem);
        EXPECT_EQ(verificarFaixaNossoNumero(db(), log, 237, 15), caso.passou);
        if (caso.inicio.isEmpty()) {
            EXPECT_TRUE(log.Lines().empty());
            continue;
        }
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].color, ui::LogColor::Red);
        // The text names the next number and not the last one used: for `ultimo` 99 it reads `
        // Atual  -> 100`. Only the beginning is compared, so the contact details that follow are
        // left free.
        EXPECT_TRUE(log.Lines()[0].text.startsWith(caso.inicio + QStringLiteral("\nNosso-Número: \n Atual  -> ") +
                                                   QString::number(caso.ultimo + 1) +
                                                   QStringLiteral("\n Limite -> 100\n\nEntre em contato com o Banco ")))
            << log.Lines()[0].text.toStdString();
    }
    // Another bank's account has no range to tell of.
    Balconista clerk;
    // Account 15 is Bradesco's, so asked for together with bank 341 it matches no range, and the
    // result is false without any form.
    EXPECT_FALSE(verificarFaixaNossoNumero(db(), clerk, 341, 15));
    EXPECT_TRUE(clerk.formularios.isEmpty());

    // A clerk reads the notice form of the account and closes it with Ok.
    db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.BANCO SET TIPO_NUMERACAO_BOLETO = 'C' WHERE CODIGO_BANCO = 237"));
    db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.CONTA_CORRENTE SET NUMERO_BOLETO = 100 "
                                "WHERE SEQUENCIAL_CONTA_CORRENTE = 15"));
    // Qt needs its application object before the first widget is created, and from here on a real
    // form is shown.
    ui::App();
    clerk.mostraFormularios = true;
    // Registers what to do once the form is open. It has to precede the call that opens it,
    // because that call does not return until the form is closed.
    ui::testing::WhileModal([&] {
        auto* aviso = dynamic_cast<TF_MensagemNossoNumero*>(QApplication::activeModalWidget());
        ASSERT_NE(aviso, nullptr);
        EXPECT_EQ(aviso->windowTitle(), QStringLiteral("Limite da Faixa de Nosso Número atingido ..."));
        EXPECT_TRUE(aviso->lblMensagem->text().startsWith(QStringLiteral("A faixa de nosso-número da conta corrente ")));
        EXPECT_EQ(aviso->SeqNumeroConta.toInt(), 15);
        EXPECT_EQ(aviso->B_Sair->text(), QStringLiteral("&Ok"));
        ui::testing::Screenshot(aviso, QStringLiteral("mensagem_nosso_numero"));
        // Closing the form ends its modal loop; only then does `verificarFaixaNossoNumero` below
        // return.
        ui::testing::ClickButton(aviso, QStringLiteral("B_Sair"));
    });
    // The last number is 100, so the next one is beyond the range and the result stays true
    // whatever the clerk does with the notice.
    EXPECT_TRUE(verificarFaixaNossoNumero(db(), clerk, 237, 15));
    EXPECT_EQ(clerk.formularios, QStringList{QStringLiteral("Limite da Faixa de Nosso Número atingido ...")});
}

TEST_F(ImpressaoBoletoTest, TheDuplicataOfEachTitlePrintsTwoCopiesAtItsValueOrTheInvoicesTotal)
{
    // The total is twice the titles' 1.234,56, so the two amounts cannot be confused on the
    // printed pages. The sales order number is what the second title is found by.
    db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET VALOR_TOTAL = 2469.12, SEQUENCIAL_PEDIDO = 8500 "
                                "WHERE SEQUENCIAL_NOTA_SAIDA = 8500"));
    Titulo(8561);
    Titulo(8562);
    // The second title came from the invoice's sales order only.
    db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER SET SEQUENCIAL_NOTA_SAIDA = NULL, "
                                "SEQUENCIAL_PEDIDO = 8500 WHERE SEQUENCIAL_TITULO_RECEBER = 8562"));
    // The duplicatas read their invoices under key 8, separate from the keys 9 and 10 that `Lista`
    // and `ListaNota` clear.
    db().ExecSQL(QStringLiteral("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (8, 8500)"));
    RelatorioDuplicata duplicatas(db());
    const QString pdf = report::test::OutputPath(QStringLiteral("duplicatas.pdf"));
    // One page per title, each with two copies, hence two pages and not four. Fatal, because the
    // checks below read both pages.
    ASSERT_EQ(report::test::RenderPdf(duplicatas, pdf), 2);
    report::test::SaveFirstPagePng(pdf);
    const QString doTitulo = report::test::PdfPageText(pdf, 1);
    const QString doPedido = report::test::PdfPageText(pdf, 2);
    for (const QString& pagina : {doTitulo, doPedido}) {
        EXPECT_EQ(pagina.count(QStringLiteral("1ª Via")) + pagina.count(QStringLiteral("2ª Via")), 2);
        EXPECT_EQ(pagina.count(QStringLiteral("FATURA")), 2) << "its letters spaced out, as the text tool joins them";
        EXPECT_EQ(pagina.count(QStringLiteral("Assinatura do Sacado")), 2);
        EXPECT_TRUE(pagina.contains(QStringLiteral("DUPLICATA DE VENDA MERCANTIL"))) << pagina.toStdString();
    }
    EXPECT_TRUE(doTitulo.contains(QStringLiteral("8561/1")));
    // The title linked to the invoice prints its own value once in each copy, while the one linked
    // through the order prints the invoice's total in both boxes, making four.
    EXPECT_EQ(doTitulo.count(QStringLiteral("1.234,56")), 2) << doTitulo.toStdString();
    EXPECT_EQ(doPedido.count(QStringLiteral("2.469,12")), 4) << "the invoice's total in both boxes of both copies";
}

TEST_F(ImpressaoBoletoTest, TheNoticeGoesToEveryFinanceAddressWithTheSlipWhenItCanBeBroughtBack)
{
    db().ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                                "VALUES (8500, 201, 'FI', 'cobranca@mercadobompreco.com.br')"));
    // The new address joins the demo's two, separated by semicolons, in one string ready for the
    // recipient field.
    EXPECT_EQ(emailsFinanceirosEntidade(db(), 201),
              QStringLiteral("contas@mercadobompreco.com.br;tesouraria@mercadobompreco.com.br;"
                             "cobranca@mercadobompreco.com.br"));
    db().ExecSQL(QStringLiteral("UPDATE VORNA.AUTO_TEXTO SET MENSAGEM = 'Nota <TITULO_NUMERO_NOTA>, anexo: <LISTA_ANEXO>' "
                                "WHERE ID_AUTO_TEXTO = 1"));
    Titulo(8571);
    Titulo(8572);
    Guarda({8571, 8572});
    AvisosNotificacao avisos;

    // Nothing to send: not a statement.
    const long long antes = db().StatementCount();
    // With the fourth argument false there is no notice to make, and that counts as success. The
    // unchanged statement count shows that it returns before touching the database.
    EXPECT_TRUE(GerarNotificacaoEnvioBoleto(db(), 8571, {}, false, avisos));
    EXPECT_EQ(db().StatementCount(), antes);

    EXPECT_TRUE(GerarNotificacaoEnvioBoleto(db(), 8571, {}, true, avisos));
    const QString nome = Rows(QStringLiteral("SELECT NOME_ARQUIVO FROM VORNA_FIN.TITULO_RECEBER_BOLETO "
                                             "WHERE SEQUENCIAL_TITULO_RECEBER = 8571")).value(0);
    // Both placeholders are filled: the invoice number and the attachment's file name. The join
    // yields one row for each attachment, so a single row also means that the slip was attached
    // once.
    EXPECT_EQ(Rows(QStringLiteral("SELECT N.MENSAGEM || '|' || A.NOME_ARQUIVO FROM VORNA.NOTIFICACAO N "
                                  "JOIN VORNA.NOTIFICACAO_ANEXO A ON A.ID_NOTIFICACAO = N.ID_NOTIFICACAO "
                                  "WHERE N.CHAVE = '8571'")),
              QStringList{QStringLiteral("Nota 1234, anexo: ") + nome + u'|' + nome});

    // A stored slip without its file is announced all the same, bare.
    db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER_BOLETO SET BOLETO_IMPRESSO = NULL "
                                "WHERE SEQUENCIAL_TITULO_RECEBER = 8572"));
    EXPECT_TRUE(GerarNotificacaoEnvioBoleto(db(), 8572, {}, true, avisos));
    // The LEFT JOIN keeps the notice although it has no attachment, so the count comes back as 0
    // instead of no row. `<LISTA_ANEXO>` stays in the text as written, because without a file
    // there is no name to put in its place.
    EXPECT_EQ(Rows(QStringLiteral("SELECT N.MENSAGEM || '|' || COUNT(A.ID_NOTIFICACAO) FROM VORNA.NOTIFICACAO N "
                                  "LEFT JOIN VORNA.NOTIFICACAO_ANEXO A ON A.ID_NOTIFICACAO = N.ID_NOTIFICACAO "
                                  "WHERE N.CHAVE = '8572' GROUP BY N.MENSAGEM")),
              QStringList{QStringLiteral("Nota 1234, anexo: <LISTA_ANEXO>|0")});
}

TEST_F(ImpressaoBoletoTest, ACreditBureauItemKeepsTheSlipInsteadOfTheTitle)
{
    Titulo(8581);
    db().ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.SERASA_PEFIN_ITEM (ID_SERASA_PEFIN_ITEM, SEQUENCIAL_TITULO_RECEBER) "
                                "VALUES (8500, 8581)"));
    Lista({8581});
    TF_eDocImpressaoBoleto form(db(), balconista);
    // Redirects where the result is kept, so it must be set before the run; the title is still
    // chosen through `Lista`.
    form.ID_SERASA_PEFIN_ITEM = 8500;
    form.Faturamento = 1;
    EXPECT_TRUE(form.GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(), {}, false, false,
                                 false, false));
    EXPECT_TRUE(Guardados().isEmpty());
    // The typeable line has 47 digits, the length of a bank slip's line without punctuation. The
    // instruction and the place of payment are kept on the item alongside it.
    EXPECT_EQ(Rows(QStringLiteral("SELECT LENGTH(LINHA_DIGITAVEL) || '|' || LINHA_INSTRUCAO_1 || '|' || LOCAL_PAGAMENTO "
                                  "FROM VORNA_FIN.SERASA_PEFIN_ITEM WHERE ID_SERASA_PEFIN_ITEM = 8500")),
              QStringList{QStringLiteral("47|Referente à nota 1234.|CURITIBA")}) << "the place the slip printed";
    // NVL turns the missing value into a dash, so the title's line is shown to be still empty
    // after the run.
    EXPECT_TRUE(Rows(QStringLiteral("SELECT NVL(LINHA_DIGITAVEL_BOLETO, '-') FROM VORNA_FIN.TITULO_RECEBER "
                                    "WHERE SEQUENCIAL_TITULO_RECEBER = 8581")) == QStringList{"-"});
}

// The whole path on demo data: an invoice listed by its number, its three titles found through it,
// then numbering, storing, announcing and a single merged print.
TEST_F(ImpressaoBoletoTest, TheDemoInvoicesSendFromTheNfeTabStoresAnnouncesAndPrintsItsThreeSlips)
{
    ListaNota(8590);
    TF_eDocImpressaoBoleto envio(db(), balconista, AbaGerenciador::NFe);
    envio.EnviaBoletoApenasSeNaoExistir(true);
    EXPECT_TRUE(envio.GerenciarGeracaoBoleto(opEnviar, true, false, false)) << balconista.vistos.join(u'\n').toStdString();
    EXPECT_EQ(Numerados(), (QStringList{"8590", "8591", "8592"}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT SEQUENCIAL_TITULO_RECEBER || ':' || ORIGEM FROM VORNA_FIN.TITULO_RECEBER_BOLETO "
                                  "WHERE SEQUENCIAL_TITULO_RECEBER BETWEEN 8590 AND 8592 ORDER BY 1")),
              (QStringList{"8590:A", "8591:A", "8592:A"}));
    EXPECT_EQ(Notificados(), (QStringList{"8590", "8591", "8592"}));
    const QStringList impressos = estacao.Recebidos("lp");
    ASSERT_EQ(impressos.size(), 1);
    // These titles were not made by `Titulo`, so their numbers need not match the helper's
    // pattern; the page count is enough to show one page per slip.
    EXPECT_EQ(report::test::PdfPageCount(impressos[0]), 3);
}

} // namespace
} // namespace ne::payments::boleto
