// "&Importar" beyond the single clerk: the carrier's CT-e that lists the same
// invoice many times keeps every reference, two clerks pressing it on one
// document at once make one invoice, and the save's in-memory bookkeeping of
// what it learns gives the rows a row-by-row save gives.
#include "../entry_invoice/record/nota_fixture.h"
#include "amostras.h"
#include "mapeamento_fixture.h"
#include "multi_cte_fixture.h"

#include "xml_import/nota_entrada_de_para_v3.h"

#include "fakes/certificado_empresa.h"
#include "fakes/sefaz_fake.h"

#include "platform/data/connection.h"
#include "platform/data/memtable.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"
#include "server/stand_in.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <iostream>
#include <string>

namespace ne::xml_import {
namespace {

using testing::Executa;
using testing::kCategoriaTeste;
using testing::Linha;

// The form of a received document, opened as the inbox opens it.
std::unique_ptr<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo> AbreDocumento(const std::string& xml, const QString& especie,
                                                                         const QString& chave,
                                                                         ui::PromptService* prompts = nullptr)
{
    auto form = std::make_unique<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>(nullptr, prompts);
    form->CodigoEmpresa = 1;
    form->nEspecie = especie;
    form->nChaveAcesso = chave;
    form->DefineXML(xml);
    form->ExecutaWS(especie);
    form->Show();
    ui::testing::Activate(form.get());
    return form;
}

// The clerk's entry date and category, confirmed with Tab.
void InformaCategoria(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form, const QDate& entrada, int categoria)
{
    form.edt_Data->SetDate(entrada);
    ui::testing::ReplaceText(&form, QStringLiteral("edt_CategoriaEntrada"), QString::number(categoria));
    ui::testing::PressKey(&form, Qt::Key_Tab);
    QApplication::processEvents();
}

// Presses "&Importar"; the failure's text when it did not save.
QString PressionaImportar(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form)
{
    try {
        form.B_GravaClick();
        return {};
    } catch (const EAbort&) {
        return QStringLiteral("<abort>");
    } catch (const data::DataError& e) {
        return e.Message();
    }
}

long long ContaLinhas(data::Database& db, const char* sql, std::initializer_list<QVariant> valores = {})
{
    return Linha(db, sql, valores).front().toLongLong();
}

// Every message of the form answered OK and kept, so a test reads what a
// clerk would have seen whichever way the save went.
class PromptsAnotados : public ui::PromptService {
public:
    QStringList textos;
    int Ask(const ui::Prompt& prompt) override
    {
        textos << prompt.text;
        return ui::mrOk;
    }
    int ShowModal(const QString&, const std::function<int()>&, std::optional<int> outcome) override
    {
        return outcome.value_or(ui::mrCancel);
    }
    bool Watched() const override { return true; }
};

const QString kChaveReforma = QStringLiteral("15231207933914000154550010006643501427015088");

// What the company knows of the reform sample's supplier, products and codes,
// and what a clerk of its category may do, so the sample saves whole.
void PreparaAmostraReforma(data::Database& db)
{
    test::UsaCertificadoDeTeste(db);
    testing::MapeiaAmostras(db);
    testing::Aprende(db, "ICMS", "010", "010");
    testing::Aprende(db, "IPI", "51", "49");
    testing::Aprende(db, "IPI", "051", "49");
    testing::Aprende(db, "PIS", "01", "50");
    Executa(db, "UPDATE VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SET INCIDE_CUSTO_MEDIO = 0 WHERE "
                "CODIGO_SITUACAO_PIS_COFINS = '50'");
    Executa(db, "INSERT INTO VORNA_MAT.ESTADO (UF, NOME, FUSO_HORARIO, CODIGO_ORGAO_SEFAZ, CODIGO_REGIAO_UF) VALUES "
                "('PA', 'PARÁ', '-03:00', 15, 1)");
    Executa(db, "INSERT INTO VORNA_FIS.TIPO_CREDITO_CFOP (CODIGO_TIPO_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES "
                "(101, '1403')");
    Executa(db, "INSERT INTO VORNA_FIS.BASE_CREDITO_CFOP (CODIGO_BASE_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES "
                "(2, '1403')");
    Executa(db, "UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET CREDITA_ICMS = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :P0",
            {kCategoriaTeste});
    db.ExecSQL(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL"));
    Executa(db, "UPDATE VORNA.CONFIG_VORNA SET INICIO_REFORMA_TRIBUTARIA = :P0, INICIO_VIGOR_REF_TRIBUTARIA = :P0",
            {QDateTime(QDate(2025, 1, 1), QTime(0, 0))});
}

// The reform sample mapped for the test's category, today's entry date.
std::unique_ptr<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo> AbreReformaMapeada(ui::PromptService* prompts)
{
    auto form = std::make_unique<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>(nullptr, prompts);
    form->CodigoEmpresa = 1;
    form->nEspecie = QStringLiteral("NFE");
    form->nChaveAcesso = kChaveReforma;
    form->DefineXML(testing::Amostra("nfe-4.00-ibs-cbs.xml"));
    form->ExecutaWS(form->nEspecie);
    form->Show();
    ui::testing::Activate(form.get());
    InformaCategoria(*form, QDate::currentDate(), kCategoriaTeste);
    return form;
}

}  // namespace
}  // namespace ne::xml_import

// ------------------------------------------------ a CT-e of many references

namespace ne::xml_import {
namespace {

const QString kChaveCte300 = QStringLiteral("41181028796029000140570260000000081486169211");
const QString kNotaReferidaCte300 = QStringLiteral("41181022545265000108550270000004041610511676");

class GravacaoCte300Test : public entry_invoice::testing::NotaTest {
protected:
    GravacaoCte300Test()
    {
        fake.UseForThisProcess();
        test::UsaCertificadoDeTeste(db);
        Executa(db,
                "INSERT INTO VORNA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, DEVOLUCAO, "
                "FRETE, ATIVA) VALUES (:P0, 'FRETE SOBRE COMPRAS', 0, 1, 1)",
                {kCategoriaTeste});
        // The freight's rules from the CT-e's month on; its referenced invoice stored and closed.
        Executa(db, "UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = :P0",
                {QDateTime(QDate(2018, 10, 31), QTime(0, 0))});
        testing::ProntoParaGravar(db);
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
    }
    test::SefazFake fake;
};

// The carrier's CT-e lists one invoice 31 times: each listing is a reference
// row of its own, all naming the stored invoice.
TEST_F(GravacaoCte300Test, EveryListedReferenceIsStored)
{
    auto form = AbreDocumento(testing::Amostra("cte-3.00.xml"), QStringLiteral("CTE"), kChaveCte300);
    InformaCategoria(*form, QDate(2018, 11, 1), kCategoriaTeste);
    ASSERT_EQ(form->RxMemoryData->RecordCount(), 1) << erros.join(u'\n').toStdString();
    ASSERT_EQ(form->RxMemoryDocRelacionados->RecordCount(), 31);
    dialogs.Expect(QStringLiteral("Documento 8 - Dados Importados com sucesso."));
    const QString falha = PressionaImportar(*form);
    ASSERT_EQ(falha, QString()) << falha.toStdString() << erros.join(u'\n').toStdString();
    dialogs.VerifyDone();
    const double seq = form->SequencialGravado();
    const auto referida = Linha(db, "SELECT SEQUENCIAL_NOTA_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA WHERE "
                                    "CHAVE_ACESSO_NFE = :P0",
                                {kNotaReferidaCte300});
    ASSERT_FALSE(referida.empty());
    const auto refs = Linha(db,
                            "SELECT COUNT(*), COUNT(DISTINCT ID_NOTA_ENTRADA_DOCUMENTOS), MIN(CHAVE_ACESSO), "
                            "MAX(CHAVE_ACESSO), MIN(TIPO), MAX(TIPO), MIN(NOTA_ENTRADA_RELACIONADA), "
                            "MAX(NOTA_ENTRADA_RELACIONADA), COUNT(NOTA_SAIDA_RELACIONADA) FROM "
                            "VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS WHERE SEQUENCIAL_NOTA_ENTRADA = :P0",
                            {seq});
    EXPECT_EQ(refs[0].toInt(), 31);
    EXPECT_EQ(refs[1].toInt(), 31);
    EXPECT_EQ(refs[2].toString(), kNotaReferidaCte300);
    EXPECT_EQ(refs[3].toString(), kNotaReferidaCte300);
    EXPECT_EQ(refs[4].toString(), QStringLiteral("I"));
    EXPECT_EQ(refs[5].toString(), QStringLiteral("I"));
    EXPECT_TRUE(refs[6].isNull());
    EXPECT_TRUE(refs[7].isNull());
    EXPECT_EQ(refs[8].toInt(), 0);
    EXPECT_EQ(ContaLinhas(db, "SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :P0", {kChaveCte300}),
              1);
}

}  // namespace
}  // namespace ne::xml_import

// ------------------------------------------------ two clerks, one document

namespace ne::xml_import {
namespace {

// The second clerk runs in a process of its own, on a connection of its own
// to the first one's database: this test program started again with
// NE_SEGUNDA_SESSAO naming that database. It maps the document, says
// "pronto", presses "&Importar" when told "vai" (saying "importando" just
// before) and prints the outcome on one line.
constexpr char kSegundaSessao[] = "NE_SEGUNDA_SESSAO";

TEST(GravacaoSegundaSessao, PressesImportarWhenTold)
{
    const QString banco = qEnvironmentVariable(kSegundaSessao);
    if (banco.isEmpty())
        GTEST_SKIP() << "run by GravacaoDuasSessoesTest only";
    ui::App();
    std::unique_ptr<data::Connection> conexao = data::Connection::Connect(banco, {}, {});
    conexao->SetRegistry(&server::StandInRegistry());
    conexao->Session().company = 1;
    conexao->Session().userName = QStringLiteral("DEMO");
    data::Database db;
    db.SetDatabaseName(QStringLiteral("Data_Base"));
    db.SetRegistry(&server::StandInRegistry());
    db.AdoptHandle(conexao.get());
    test::SefazFake fake;
    fake.UseForThisProcess();
    PromptsAnotados prompts;
    auto form = AbreReformaMapeada(&prompts);
    ASSERT_FALSE(form->RxMemoryData->IsEmpty()) << prompts.textos.join(u'\n').toStdString();
    std::cout << "pronto" << std::endl;
    std::string ordem;
    std::getline(std::cin, ordem);
    ASSERT_EQ(ordem, "vai");
    std::cout << "importando" << std::endl;
    const QString falha = PressionaImportar(*form);
    std::cout << "resultado:" << QString(falha).replace(u'\r', u'|').toStdString() << std::endl;
}

class GravacaoDuasSessoesTest : public entry_invoice::testing::NotaTest {
protected:
    GravacaoDuasSessoesTest()
    {
        fake.UseForThisProcess();
        PreparaAmostraReforma(db);
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
    }
    ~GravacaoDuasSessoesTest() override
    {
        if (segunda.state() != QProcess::NotRunning) {
            segunda.kill();
            segunda.waitForFinished(5000);
        }
    }

    // Starts the second clerk and waits until its form is mapped.
    void IniciaSegunda()
    {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QString::fromLatin1(kSegundaSessao), standIn.ServerName());
        segunda.setProcessEnvironment(ambiente);
        segunda.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        segunda.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=GravacaoSegundaSessao.PressesImportarWhenTold")});
        ASSERT_TRUE(segunda.waitForStarted(10000));
        ASSERT_EQ(LeLinha(60000), QStringLiteral("pronto"));
    }
    // The second clerk's next line; empty when none came in `ms`.
    QString LeLinha(int ms)
    {
        QElapsedTimer relogio;
        relogio.start();
        while (!segunda.canReadLine()) {
            const qint64 resta = ms - relogio.elapsed();
            if (resta <= 0 || !segunda.waitForReadyRead(int(resta)))
                break;
        }
        QString linha = QString::fromUtf8(segunda.readLine()).trimmed();
        // gtest's own lines come before the clerk's.
        while (!linha.isEmpty() && linha != u"pronto" && linha != u"importando" && !linha.startsWith(u"resultado:") &&
               (segunda.canReadLine() || segunda.waitForReadyRead(int(std::max<qint64>(1, ms - relogio.elapsed())))))
            linha = QString::fromUtf8(segunda.readLine()).trimmed();
        return linha;
    }
    // Waits until the second clerk's save waits for the first one's: on
    // PostgreSQL its lock request is seen queued; SQLite shows nothing, so a
    // moment after it said it presses.
    void EsperaSegundaBloqueada()
    {
        ASSERT_EQ(LeLinha(30000), QStringLiteral("importando"));
        if (!standIn.IsPostgres()) {
            QThread::msleep(800);
            return;
        }
        auto observador = standIn.Reconnect();
        QElapsedTimer relogio;
        relogio.start();
        while (relogio.elapsed() < 30000) {
            auto cursor = observador->Open("SELECT COUNT(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
                                           "WHERE NOT l.granted AND UPPER(c.relname) = 'NOTA_ENTRADA'",
                                           {});
            std::vector<QVariant> linha;
            if (cursor->Fetch(linha) && linha.front().toInt() > 0)
                return;
            QThread::msleep(50);
        }
        FAIL() << "the second session never waited for the first one's lock";
    }
    // The second clerk's outcome once it ended (bounded: a hang fails the test).
    QString ResultadoDaSegunda()
    {
        QString linha;
        QElapsedTimer relogio;
        relogio.start();
        while (!linha.startsWith(u"resultado:") && relogio.elapsed() < 60000) {
            linha = LeLinha(int(60000 - relogio.elapsed()));
            if (linha.isEmpty() && segunda.state() == QProcess::NotRunning)
                break;
        }
        EXPECT_TRUE(segunda.state() == QProcess::NotRunning || segunda.waitForFinished(30000))
            << "the second session did not end";
        EXPECT_EQ(segunda.exitCode(), 0);
        return linha.mid(10).replace(u'|', u'\r');
    }
    // Invoices, items and payables stored, all companies.
    std::vector<long long> Gravado()
    {
        std::vector<long long> contas;
        for (const char* tabela : {"VORNA_MAT.NOTA_ENTRADA", "VORNA_MAT.ITEM_ENTRADA", "VORNA_FIN.TITULO_PAGAR"})
            contas.push_back(ContaLinhas(db, (QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(tabela))
                                                 .toUtf8()
                                                 .constData()));
        return contas;
    }

    test::SefazFake fake;
    QProcess segunda;
};

const QString kJaExiste = QStringLiteral(
    "Erro ao importar nota 664350 - Uma nota de entrada com esta chave de acesso já existe cadastrada no sistema\r\r"
    "Documento: 664350\rData de Entrada: ");

// The second clerk presses while the first one's save is writing: it waits,
// then finds the invoice the first one stored and says so; one invoice, and
// nothing of the second save stays.
TEST_F(GravacaoDuasSessoesTest, TheSecondSaveWaitsForTheFirstAndFindsItsInvoice)
{
    PromptsAnotados prompts;
    auto form = AbreReformaMapeada(&prompts);
    ASSERT_FALSE(form->RxMemoryData->IsEmpty()) << prompts.textos.join(u'\n').toStdString();
    IniciaSegunda();
    const std::vector<long long> antes = Gravado();
    bool esperou = false;
    form->AntesDaEtapa = [&](const QString& etapa) {
        if (etapa != u"itens")
            return;
        segunda.write("vai\n");
        segunda.waitForBytesWritten(5000);
        EsperaSegundaBloqueada();
        esperou = true;
    };
    // The sample's key carries another emitter and month than its header: the close warns on the way.
    dialogs.Expect(QStringLiteral("Divergencia entre Chave de Acesso e Informação Digitada"));
    EXPECT_EQ(PressionaImportar(*form), QString()) << prompts.textos.join(u'\n').toStdString();
    EXPECT_TRUE(prompts.textos.contains(QStringLiteral("Documento 664350 - Dados Importados com sucesso.")))
        << prompts.textos.join(u'\n').toStdString();
    const QString segundaDisse = ResultadoDaSegunda();
    EXPECT_TRUE(segundaDisse.startsWith(kJaExiste)) << segundaDisse.toStdString();
    EXPECT_TRUE(segundaDisse.endsWith(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))))
        << segundaDisse.toStdString();

    EXPECT_EQ(ContaLinhas(db, "SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :P0", {kChaveReforma}),
              1);
    const double seq = form->SequencialGravado();
    EXPECT_EQ(ContaLinhas(db, "SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0", {seq}), 1);
    EXPECT_EQ(ContaLinhas(db, "SELECT COUNT(*) FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :P0", {seq}), 3);
    EXPECT_TRUE(esperou);
    // Nothing of the second save stayed.
    EXPECT_EQ(Gravado(), (std::vector<long long>{antes[0] + 1, antes[1] + 1, antes[2] + 3}));
    EXPECT_FALSE(db.InTransaction());
}

}  // namespace
}  // namespace ne::xml_import
