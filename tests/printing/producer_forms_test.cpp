// The producer-style layouts: the invoice numbered from the company's series
// on its first print (series, invoice and stock ledger together, in one
// transaction), a reprint that writes nothing, two stations numbering at
// once, a failed numbering that leaves everything as it was and prints
// nothing, and the sheets with their carried amounts.
#include "printing_fixture.h"

#include "printing/producer_numbering.h"

#include "core/routine_query.h"

#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/data/types.h"

#include <QThread>

#include <atomic>
#include <future>
#include <thread>

namespace ne::test {
namespace {

using ui::testing::ScriptedDialogs;

std::vector<ItemDeTeste> Itens(int quantidade)
{
    return std::vector<ItemDeTeste>(static_cast<std::size_t>(quantidade));
}

const QString kFenwarth = QStringLiteral("ex_imprime_nota_entrada_fenwarth");
const QString kFenwarthNovo = QStringLiteral("ex_ImprimeNotaEntradaFenwarthNovo");
const QString kLumbrask = QStringLiteral("ex_imprime_nota_entrada_lumbrask");

// Another station: its own connection to the same database.
class Estacao {
public:
    explicit Estacao(const StandInDb& banco) : conexao_(banco.Reconnect()) { db_.AdoptHandle(conexao_.get()); }
    ~Estacao() { db_.ReleaseHandle(); }
    data::Database& Db() { return db_; }

private:
    std::unique_ptr<data::Connection> conexao_;
    data::Database db_;
};

class ProducerForms : public PrintingTest {
protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        motor.SetTag(1);
        Executa(QStringLiteral("DELETE FROM VORNA_MAT.NOTA_SAIDA_SEQUENCIA"));
        Executa(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA_SEQUENCIA (CODIGO_EMPRESA, SERIE, SEQUENCIA_NOTA) "
                               "VALUES (1, '1', 1234)"));
        Executa(QStringLiteral("UPDATE VORNA_FIS.EMPRESA SET CODIGO_POSTO_FISCAL = '0421' WHERE CODIGO_EMPRESA = 1"));
    }

    // An invoice not numbered yet, its items each with a movement in the
    // stock ledger, and a movement of the same material from another invoice.
    NotaDeTeste CriaNotaDeProdutor(double chave, int itens = 2)
    {
        NotaDeTeste nota;
        nota.chave = chave;
        nota.itens = Itens(itens);
        CriaNota(nota);
        Executa(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET SEQUENCIAL_MATERIAL = SEQUENCIAL_ITEM_ENTRADA "
                               "WHERE SEQUENCIAL_NOTA_ENTRADA = :CHAVE"),
                ne::test::Valores({{"CHAVE", chave}}));
        Executa(QStringLiteral("INSERT INTO VORNA_MAT.CONTA_CORRENTE_ESTOQUE (SEQUENCIAL_CONTA_CORRENTE, "
                               "SEQUENCIAL_MATERIAL, SEQUENCIAL_NOTA_ENTRADA, QUANTIDADE) "
                               "SELECT SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, 1 "
                               "FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :CHAVE"),
                ne::test::Valores({{"CHAVE", chave}}));
        Executa(QStringLiteral("INSERT INTO VORNA_MAT.CONTA_CORRENTE_ESTOQUE (SEQUENCIAL_CONTA_CORRENTE, "
                               "SEQUENCIAL_MATERIAL, SEQUENCIAL_NOTA_ENTRADA, QUANTIDADE, DOCUMENTO) "
                               "VALUES (:CONTA, :MATERIAL, 1, 5, 77)"),
                ne::test::Valores({{"CONTA", chave * 1000 + 999}, {"MATERIAL", chave * 100 + 1}}));
        return nota;
    }

    QVariant Valor(const QString& sql, data::Params params = {})
    {
        const std::vector<QVariant> linha = host.Db().SelectRow(sql, params);
        return linha.empty() ? QVariant() : linha.front();
    }
    double Serie() { return Valor(QStringLiteral("SELECT SEQUENCIA_NOTA FROM VORNA_MAT.NOTA_SAIDA_SEQUENCIA")).toDouble(); }
    double NumeroDaNota(double chave)
    {
        return Valor(QStringLiteral("SELECT NOTA_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :CHAVE"),
                     ne::test::Valores({{"CHAVE", chave}}))
            .toDouble();
    }
    // The DOCUMENTO of the invoice's own movements, one text "a,b".
    QString DocumentosDoRazao(double chave)
    {
        QStringList documentos;
        for (int i = 1; i <= 2; ++i)
            documentos << Valor(QStringLiteral("SELECT DOCUMENTO FROM VORNA_MAT.CONTA_CORRENTE_ESTOQUE "
                                               "WHERE SEQUENCIAL_CONTA_CORRENTE = :CONTA"),
                                ne::test::Valores({{"CONTA", chave * 100 + i}}))
                              .toString();
        return documentos.join(u',');
    }
    QString DocumentoDeOutraNota(double chave)
    {
        return Valor(QStringLiteral("SELECT DOCUMENTO FROM VORNA_MAT.CONTA_CORRENTE_ESTOQUE "
                                    "WHERE SEQUENCIAL_CONTA_CORRENTE = :CONTA"),
                     ne::test::Valores({{"CONTA", chave * 1000 + 999}}))
            .toString();
    }
};

TEST_F(ProducerForms, TheFirstPrintNumbersSeriesInvoiceAndLedgerTogetherAndAReprintWritesNothing)
{
    const NotaDeTeste nota = CriaNotaDeProdutor(7601);
    EXPECT_EQ(Imprime(kFenwarth, nota.chave), QString());
    EXPECT_EQ(Serie(), 1235);
    EXPECT_EQ(NumeroDaNota(nota.chave), 1235);
    EXPECT_EQ(UsoInterno(nota.chave), QStringLiteral("I"));
    EXPECT_EQ(DocumentosDoRazao(nota.chave), QStringLiteral("1235,1235"));
    // Another invoice's movement of the same material keeps its document.
    EXPECT_EQ(DocumentoDeOutraNota(nota.chave), QStringLiteral("77"));
    EXPECT_EQ(Diario(), Golden(QStringLiteral("fenwarth")));
    EXPECT_EQ(motor.ClosedJobs(), 1);

    // The same invoice again: its number, and nothing written.
    Executa(QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA_SEQUENCIA SET SEQUENCIA_NOTA = 1300"));
    Executa(QStringLiteral("UPDATE VORNA_MAT.CONTA_CORRENTE_ESTOQUE SET DOCUMENTO = 5"));
    EXPECT_EQ(Imprime(kFenwarth, nota.chave), QString());
    EXPECT_EQ(Diario(), Golden(QStringLiteral("fenwarth")));
    EXPECT_EQ(Serie(), 1300);
    EXPECT_EQ(NumeroDaNota(nota.chave), 1235);
    EXPECT_EQ(DocumentosDoRazao(nota.chave), QStringLiteral("5,5"));
}

// The workbench's record writes its NOTA_ENTRADA back when it is saved: it
// must hold the number the first print gave, and keep what the clerk typed.
TEST_F(ProducerForms, TheWorkbenchsInvoiceTakesTheNumberGivenSoASaveKeepsIt)
{
    struct Caso {
        const char* nome;
        double chave;
        bool editando;
        double numero;
    };
    for (const Caso& caso : {Caso{"saved record", 7608, false, 1235}, Caso{"record being edited", 7609, true, 1236}}) {
        SCOPED_TRACE(caso.nome);
        const NotaDeTeste nota = CriaNotaDeProdutor(caso.chave);
        QObject workbench;
        std::unique_ptr<data::Query> notas = core::ConsultaDataBase(
            QStringLiteral("SELECT SEQUENCIAL_NOTA_ENTRADA, NOTA_ENTRADA, USO_INTERNO, OBSERVACOES, CODIGO_CLIENTE, "
                           "SEQUENCIAL_TRANSPORTADORA FROM VORNA_MAT.NOTA_ENTRADA "
                           "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"));
        notas->ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(caso.chave);
        notas->setObjectName(QStringLiteral("Q_Nota_Entrada"));
        notas->setParent(&workbench);
        notas->SetCachedUpdates(true);
        notas->Open();
        if (caso.editando) {
            notas->Edit();
            notas->FieldByName(u"OBSERVACOES").SetAsString(QStringLiteral("digitado"));
        }
        ExportDe(kFenwarth)(&workbench, &motor, nota.chave);
        EXPECT_EQ(QString::fromUtf8(UltimoErroDaExportacao()), QString());
        EXPECT_EQ(NumeroDaNota(nota.chave), caso.numero);
        EXPECT_EQ(notas->FieldByName(u"NOTA_ENTRADA").AsFloat(), caso.numero);
        EXPECT_EQ(notas->Editing(), caso.editando);
        if (caso.editando)
            EXPECT_EQ(notas->FieldByName(u"OBSERVACOES").AsString(), QStringLiteral("digitado"));
        else
            EXPECT_EQ(notas->FieldByName(u"USO_INTERNO").AsString(), QStringLiteral("I"));
        notas->setParent(nullptr);
    }
}

TEST_F(ProducerForms, TheSeriesNextNumber)
{
    const struct {
        double serie;
        double proximo;
    } casos[] = {{1234, 1235}, {999998, 999999}, {999999, 1000001}, {1999999, 2000001}, {99999, 100000},
                 {1000009, 1000010}};
    for (const auto& caso : casos)
        EXPECT_EQ(printing::ProximoNumero(caso.serie), caso.proximo) << caso.serie;

    // Through a print: the form shows the last six digits, never "000000".
    Executa(QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA_SEQUENCIA SET SEQUENCIA_NOTA = 999999"));
    const NotaDeTeste nota = CriaNotaDeProdutor(7602);
    EXPECT_EQ(Imprime(kFenwarth, nota.chave), QString());
    EXPECT_EQ(NumeroDaNota(nota.chave), 1000001);
    EXPECT_TRUE(Diario().contains(QStringLiteral("1:3:130 - |000001|\n"))) << Diario().toStdString();
    EXPECT_TRUE(Diario().contains(QStringLiteral("1:64:124 - |000001|\n")));
}

TEST_F(ProducerForms, AnInvoiceUnmarkedButWithANumberIsNumberedAgainAndACompanyWithoutSeriesGetsZero)
{
    NotaDeTeste nota = CriaNotaDeProdutor(7603);
    ScriptedDialogs dialogs;
    dialogs.ExpectPrinterSetup();
    dialogs.ExpectPrinterSetup();
    EXPECT_EQ(NumeroDaNota(nota.chave), 123);
    EXPECT_EQ(Imprime(kLumbrask, nota.chave), QString());
    EXPECT_EQ(NumeroDaNota(nota.chave), 1235);

    Executa(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET CODIGO_EMPRESA = 4, USO_INTERNO = NULL "
                           "WHERE SEQUENCIAL_NOTA_ENTRADA = 7603"));
    EXPECT_EQ(Imprime(kLumbrask, nota.chave), QString());
    EXPECT_EQ(NumeroDaNota(nota.chave), 0);
    EXPECT_EQ(UsoInterno(nota.chave), QStringLiteral("I"));
    EXPECT_EQ(Serie(), 1235);
}

// A server error part-way through the numbering: the series, the invoice and
// its ledger stay as they were, and nothing prints.
TEST_F(ProducerForms, AFailedNumberingRollsEverythingBackAndPrintsNothing)
{
    const NotaDeTeste nota = CriaNotaDeProdutor(7604);
    // The ledger's last statement fails after the series and the invoice were written.
    Executa(QStringLiteral("DROP TABLE VORNA_MAT.CONTA_CORRENTE_ESTOQUE"));
    EXPECT_NE(Imprime(kFenwarth, nota.chave), QString());
    EXPECT_EQ(Serie(), 1234);
    EXPECT_EQ(NumeroDaNota(nota.chave), 123);
    EXPECT_EQ(UsoInterno(nota.chave), QString());
    EXPECT_EQ(motor.ClosedJobs(), 0);
    EXPECT_FALSE(motor.TrabalhoAberto());
    EXPECT_FALSE(host.Db().InTransaction());
}

// An error after the number was given (while the sheets are composed): the
// invoice keeps its number and mark, and nothing half-printed is left.
TEST_F(ProducerForms, AnErrorAfterTheNumberingKeepsTheNumberAndPrintsNothing)
{
    const NotaDeTeste nota = CriaNotaDeProdutor(7608);
    // Only the items query reads the fiscal classification.
    Executa(QStringLiteral("DROP TABLE VORNA_FIS.CLASSIFICACAO_FISCAL"));
    EXPECT_NE(Imprime(kFenwarth, nota.chave), QString());
    EXPECT_EQ(NumeroDaNota(nota.chave), 1235);
    EXPECT_EQ(UsoInterno(nota.chave), QStringLiteral("I"));
    EXPECT_EQ(Serie(), 1235);
    EXPECT_EQ(motor.ClosedJobs(), 0);
    EXPECT_FALSE(motor.TrabalhoAberto());
}

// Two stations numbering at the same moment: each waits for the other's
// lock, and they get consecutive numbers, none twice, none skipped.
TEST_F(ProducerForms, TwoStationsNumberingAtOnceGetConsecutiveNumbers)
{
    constexpr int kPorEstacao = 5;
    for (int i = 0; i < 2 * kPorEstacao; ++i)
        CriaNotaDeProdutor(7700 + i);
    std::atomic<bool> largada = false;
    auto estacao = [&](int primeira) {
        Estacao conexao(host);
        while (!largada)
            std::this_thread::yield();
        std::vector<double> numeros;
        for (int i = 0; i < kPorEstacao; ++i)
            numeros.push_back(printing::NumeraNota(conexao.Db(), {7700.0 + primeira + 2 * i, 1, {}, {}}));
        return numeros;
    };
    auto a = std::async(std::launch::async, estacao, 0);
    auto b = std::async(std::launch::async, estacao, 1);
    largada = true;
    std::vector<double> todos = a.get();
    for (double numero : b.get())
        todos.push_back(numero);
    std::sort(todos.begin(), todos.end());
    std::vector<double> esperados;
    for (int i = 1; i <= 2 * kPorEstacao; ++i)
        esperados.push_back(1234 + i);
    EXPECT_EQ(todos, esperados);
    EXPECT_EQ(Serie(), 1234 + 2 * kPorEstacao);
}

// The same invoice printed on two stations at once is numbered once.
TEST_F(ProducerForms, AnInvoiceNumberedMeanwhileByAnotherStationKeepsItsNumber)
{
    const NotaDeTeste nota = CriaNotaDeProdutor(7605);
    Estacao outra(host);
    EXPECT_EQ(printing::NumeraNota(outra.Db(), {nota.chave, 1, {}, {}}), 1235);
    EXPECT_EQ(printing::NumeraNota(host.Db(), {nota.chave, 1, {}, {}}), 1235);
    EXPECT_EQ(Serie(), 1235);
}

// A station that keeps the series locked: the other waits a bounded time,
// then is told to print again; nothing is numbered.
TEST_F(ProducerForms, ALockHeldTooLongIsReportedNotWaitedForeverOnTheServer)
{
    if (TestBackend() != Backend::PostgreSQL)
        GTEST_SKIP() << "the embedded database waits for its writer through its busy time-out";
    const NotaDeTeste nota = CriaNotaDeProdutor(7606);
    Estacao outra(host);
    outra.Db().StartTransaction();
    outra.Db().ExecSQL(QStringLiteral("LOCK TABLE VORNA_MAT.NOTA_SAIDA_SEQUENCIA IN EXCLUSIVE MODE"));
    try {
        printing::NumeraNota(host.Db(), {nota.chave, 1, {}, {}}, std::chrono::milliseconds(300));
        ADD_FAILURE() << "numbered under another station's lock";
    } catch (const data::DataError& erro) {
        EXPECT_TRUE(QString::fromUtf8(erro.what()).contains(QStringLiteral("em uso por outra estação")));
    }
    outra.Db().Rollback();
    EXPECT_EQ(UsoInterno(nota.chave), QString());
    EXPECT_EQ(Serie(), 1234);
    // Once the lock is gone the next print numbers.
    EXPECT_EQ(printing::NumeraNota(host.Db(), {nota.chave, 1, {}, {}}), 1235);
}

TEST_F(ProducerForms, SheetsAndTheirCarriedAmounts)
{
    struct Caso {
        const char* nome;
        QString exportacao;
        int itens;
        int folhas;
        std::vector<const char*> presentes;
        std::vector<const char*> ausentes;
    };
    const Caso casos[] = {
        {"fenwarth 19", kFenwarth, 19, 1, {"1:37:24 - |   2001|\n"}, {"A TRANSPORTAR"}},
        // The page count is 1 up to 20 items: the 20th on line 38.
        {"fenwarth 20", kFenwarth, 20, 1, {"1:38:24 - |   2001|\n"}, {"A TRANSPORTAR"}},
        {"fenwarth 21", kFenwarth, 21, 2,
         {"1:37:24 - |   2001|\n", "1:38:32 - |A TRANSPORTAR....    19.000,00|\n", "1:41:24 - |******|\n",
          "1:50:64 - |DIVERSAS|\n", "1:53:78 - |CODIGO DO POSTO FISCAL: 0421|\n", "1:64:124 - |1235|\n",
          "2:3:130 - |1235|\n", "2:13:109 - |89801-000|\n", "2:19:32 - |DE TRANSPORTE .....  19.000,00|\n",
          "2:20:24 - |   2001|\n", "2:21:24 - |   2001|\n", "2:43:105 - |             1.550,00|\n"},
         {"2:22:24", "2:41:24 - |******|"}},
        {"fenwarth 40", kFenwarth, 40, 3,
         {"2:38:32 - |A TRANSPORTAR....    37.000,00|\n", "3:19:32 - |DE TRANSPORTE .....  37.000,00|\n",
          "3:22:24 - |   2001|\n"},
         {"3:23:24"}},
        // Two full sheets: the third holds the header and the closing block only.
        {"fenwarth 37", kFenwarth, 37, 3,
         {"2:37:24 - |   2001|\n", "2:38:32 - |A TRANSPORTAR....    37.000,00|\n", "3:3:130 - |1235|\n",
          "3:43:105 - |             1.550,00|\n"},
         {"3:19:", "3:20:"}},
        {"lumbrask 14", kLumbrask, 14, 1, {"1:35:1 - | 2001|\n"}, {"A TRANSPORTAR"}},
        {"lumbrask 15", kLumbrask, 15, 2,
         {"1:35:1 - | 2001|\n", "1:36:28 - |A TRANSPORTAR....    14.000,00|\n", "1:42:8 - |******|\n",
          "1:51:85 - |*******|\n", "2:2:75 - |XX|\n", "2:23:1 - |DE TRANSPORTE .....  14.000,00|\n",
          "2:24:1 - | 2001|\n", "2:25:20 - |Observação da nota|\n", "2:44:80 - |        1.550,00|\n"},
         {"2:42:8 - |******|"}},
        {"lumbrask 28", kLumbrask, 28, 3,
         {"2:36:1 - | 2001|\n", "2:37:28 - |A TRANSPORTAR....    27.000,00|\n",
          "3:23:1 - |DE TRANSPORTE .....  27.000,00|\n", "3:24:1 - | 2001|\n"},
         {}},
    };
    double chave = 7800;
    ScriptedDialogs dialogs;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const NotaDeTeste nota = CriaNotaDeProdutor(++chave, caso.itens);
        if (caso.exportacao == kLumbrask)
            dialogs.ExpectPrinterSetup();
        EXPECT_EQ(Imprime(caso.exportacao, nota.chave), QString());
        EXPECT_EQ(motor.PageCount(), caso.folhas);
        ConfereDiario(caso.presentes, caso.ausentes);
        Executa(QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA_SEQUENCIA SET SEQUENCIA_NOTA = 1234"));
    }
}

TEST_F(ProducerForms, TheNewerFormsRatesAndTheRuralProperty)
{
    NotaDeTeste nota = CriaNotaDeProdutor(7606, 1);
    Executa(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET ICMS = 12, IPI = 5, VALOR_IPI = 3.5 "
                           "WHERE SEQUENCIAL_NOTA_ENTRADA = 7606"));
    Executa(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                           "CODIGO_MATERIAL, QUANTIDADE, QUANTIDADE_UND, UNIDADE_ENTRADA, VALOR_UNITARIO, "
                           "VALOR_UNITARIO_ITEM, VALOR_TOTAL, VALOR_IPI, ICMS, IPI) "
                           "VALUES (760699, 7606, 2002, 1, 1, 'KG', 1, 1, 1, 0, NULL, NULL)"));
    // The property chosen for the print: its address and CNPJ, its blank
    // city and state print nothing.
    Executa(QStringLiteral("UPDATE VORNA_PEC.PROPRIEDADE_RURAL SET ENDERECO = 'LINHA SÃO ROQUE', CIDADE = NULL, "
                           "UF = NULL, BAIRRO = NULL, CNPJ_PROPRIEDADE = '12345678000199' WHERE ID_PROPRIEDADE_RURAL = 1"));
    dono.setProperty("PROPRIEDADE_RURAL", 1.0);
    EXPECT_EQ(Imprime(kFenwarthNovo, nota.chave), QString());
    ConfereDiario({"1:19:123 - |12%|\n", "1:19:127 - | 5%|\n", "1:19:129 - |     3,50|\n",
                   // No rates: the percent sign alone; an IPI of 0 prints 0,00.
                   "1:20:123 - |  %|\n", "1:20:127 - |  %|\n", "1:20:129 - |     0,00|\n",
                   "1:11:101 - |12345678000199|\n", "1:13:24 - |LINHA SÃO ROQUE|\n", "1:15:102 - |PR-2540012|\n"},
                  {"1:15:24 ", "1:15:92 ", "1:13:81 "});
    EXPECT_EQ(Valor(QStringLiteral("SELECT ID_PROPRIEDADE_RURAL FROM VORNA_MAT.NOTA_ENTRADA "
                                   "WHERE SEQUENCIAL_NOTA_ENTRADA = 7606"))
                  .toDouble(),
              1);
}

TEST_F(ProducerForms, ACancelledPrinterDialogOrAMissingInvoiceNumbersNothing)
{
    const NotaDeTeste nota = CriaNotaDeProdutor(7607);
    ScriptedDialogs dialogs;
    dialogs.ExpectPrinterSetup(false);
    EXPECT_EQ(Imprime(kLumbrask, nota.chave), QString());
    EXPECT_EQ(UsoInterno(nota.chave), QString());
    EXPECT_EQ(Serie(), 1234);
    EXPECT_FALSE(motor.TrabalhoAberto());

    // A key without invoice, or a client the caller names without a row.
    EXPECT_EQ(Imprime(kFenwarth, 999999), QString());
    dono.setProperty("CODIGO_CLIENTE", 999.0);
    EXPECT_EQ(Imprime(kFenwarth, nota.chave), QString());
    EXPECT_EQ(UsoInterno(nota.chave), QString());
    EXPECT_EQ(Serie(), 1234);
    EXPECT_TRUE(motor.Journal().empty());
    EXPECT_FALSE(motor.TrabalhoAberto());
}

} // namespace
} // namespace ne::test
