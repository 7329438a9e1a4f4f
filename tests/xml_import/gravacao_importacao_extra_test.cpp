// "&Importar" beyond the single clerk: the carrier's CT-e that lists the same
// invoice many times keeps every reference, two clerks pressing it on one
// document at once make one invoice, and the save's in-memory bookkeeping of
// what it learns gives the rows a row-by-row save gives.
#include "../entry_invoice/record/nota_fixture.h"
#include "amostras.h"
#include "gravacao_fixture.h"
#include "mapeamento_fixture.h"
#include "multi_cte_fixture.h"

#include "xml_import/nota_entrada_de_para_v3.h"

#include "fakes/certificado_empresa.h"
#include "fakes/sefaz_fake.h"

#include "platform/data/connection.h"
#include "platform/data/memtable.h"
#include "platform/data/query.h"
#include "platform/data/unit_of_work.h"
#include "platform/ui/controls.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"
#include "server/stand_in.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <iostream>
#include <random>
#include <string>

namespace ne::xml_import {
namespace {

using testing::Executa;
using testing::kCategoriaTeste;
using testing::Linha;

using testing::AbreDocumento;
using testing::AbreReformaMapeada;
using testing::ContaLinhas;
using testing::InformaCategoria;
using testing::kChaveReforma;
using testing::PreparaAmostraReforma;
using testing::PressionaImportar;
using testing::PromptsAnotados;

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
                "FRETE, ATIVA, OBRIGATORIO_ORDEM_COMPRA) VALUES (:P0, 'FRETE SOBRE COMPRAS', 0, 1, 1, 0)",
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
    testing::SessaoPropria sessao(banco);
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
    QString ResultadoDaSegunda(int ms = 60000)
    {
        QString linha;
        QElapsedTimer relogio;
        relogio.start();
        while (!linha.startsWith(u"resultado:") && relogio.elapsed() < ms) {
            linha = LeLinha(int(ms - relogio.elapsed()));
            if (linha.isEmpty() && segunda.state() == QProcess::NotRunning)
                break;
        }
        if (!linha.startsWith(u"resultado:"))
            return QStringLiteral("<no answer in %1 ms>").arg(ms);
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

// A first save that keeps its unit open (its clerk has a message on the
// screen) makes the second one give up in bounded time, saying nothing was
// stored; the first one then stores its invoice.
TEST_F(GravacaoDuasSessoesTest, ASecondSaveGivesUpInBoundedTimeWhileTheFirstIsHeld)
{
    PromptsAnotados prompts;
    auto form = AbreReformaMapeada(&prompts);
    ASSERT_FALSE(form->RxMemoryData->IsEmpty()) << prompts.textos.join(u'\n').toStdString();
    IniciaSegunda();
    const std::vector<long long> antes = Gravado();
    QString segundaDisse;
    qint64 espera = -1;
    form->AntesDaEtapa = [&](const QString& etapa) {
        if (etapa != u"itens")
            return;
        segunda.write("vai\n");
        segunda.waitForBytesWritten(5000);
        ASSERT_EQ(LeLinha(30000), QStringLiteral("importando"));
        QElapsedTimer relogio;
        relogio.start();
        segundaDisse = ResultadoDaSegunda(45000);
        espera = relogio.elapsed();
    };
    dialogs.Expect(QStringLiteral("Divergencia entre Chave de Acesso e Informação Digitada"));
    EXPECT_EQ(PressionaImportar(*form), QString()) << prompts.textos.join(u'\n').toStdString();
    EXPECT_TRUE(segundaDisse.startsWith(QStringLiteral("Erro ao importar nota 664350 - "))) << segundaDisse.toStdString();
    EXPECT_TRUE(segundaDisse.contains(QStringLiteral("nada foi gravado, tente novamente"))) << segundaDisse.toStdString();
    EXPECT_GE(espera, 0);
    EXPECT_LT(espera, 30000);
    EXPECT_EQ(ContaLinhas(db, "SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :P0", {kChaveReforma}),
              1);
    EXPECT_EQ(Gravado(), (std::vector<long long>{antes[0] + 1, antes[1] + 1, antes[2] + 3}));
}

}  // namespace
}  // namespace ne::xml_import

// ------------------------------------ the save's bookkeeping against row by row

namespace ne::xml_import {
namespace {

// What the clerk taught, learned as a save that reads the tables for every
// row would: each lookup a statement on the tables as the save has left
// them so far. The save's own reads once and keeps its writes in memory;
// both must leave the same rows and stop at the same first failure.
class AprendizadoPorLinha {
public:
    AprendizadoPorLinha(data::Database& db, TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form) : db_(db), form_(form) {}

    void ProdutosFornecedor(data::SequenceBlock& chaves)
    {
        data::MemTable& t = *form_.RxMemoryData;
        for (t.First(); !t.Eof(); t.Next()) {
            const QString de = t.FieldByName(u"ProdutoDe").AsString();
            QString digitos;
            for (const QChar c : de)
                if (c.isDigit())
                    digitos += c;
            if (digitos.isEmpty())
                continue;
            const double material = t.FieldByName(u"ProdutoPara").AsFloat();
            const auto mapeados = Linhas("SELECT MF.SEQUENCIAL_MATERIAL_FORNECEDOR, MF.CODIGO_MATERIAL_FORNECEDOR FROM "
                                         "VORNA_MAT.MATERIAL_FORNECEDOR MF JOIN VORNA_MAT.MATERIAL M ON "
                                         "M.CODIGO_MATERIAL = MF.CODIGO_MATERIAL WHERE MF.CODIGO_FORNECEDOR = :P0 AND "
                                         "MF.CODIGO_MATERIAL = :P1 ORDER BY MF.SEQUENCIAL_MATERIAL_FORNECEDOR",
                                         {form_.codFornec, material});
            if (!mapeados.empty()) {
                if (mapeados.front()[1].toString() == de)
                    continue;
                if (!Linhas("SELECT 1 FROM VORNA_MAT.MATERIAL_FORNECEDOR WHERE CODIGO_FORNECEDOR = :P0 AND "
                            "CODIGO_MATERIAL = :P1 AND CODIGO_MATERIAL_FORNECEDOR = VORNA.SO_NUMERO(:P2)",
                            {form_.codFornec, material, digitos})
                         .empty())
                    continue;
            }
            // The code learned for another material moves to this one.
            const auto doCodigo = Linhas("SELECT SEQUENCIAL_MATERIAL_FORNECEDOR FROM VORNA_MAT.MATERIAL_FORNECEDOR "
                                         "WHERE CODIGO_FORNECEDOR = :P0 AND CODIGO_MATERIAL_FORNECEDOR = :P1 "
                                         "ORDER BY SEQUENCIAL_MATERIAL_FORNECEDOR",
                                         {form_.codFornec, digitos});
            for (const auto& l : doCodigo)
                Executa(db_,
                        "UPDATE VORNA_MAT.MATERIAL_FORNECEDOR SET CODIGO_MATERIAL = :P0, DESCRICAO = :P1, "
                        "CODIGO_UNIDADE_MEDIDA = (SELECT UNIDADE FROM VORNA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :P0) "
                        "WHERE SEQUENCIAL_MATERIAL_FORNECEDOR = :P2 AND EXISTS (SELECT 1 FROM VORNA_MAT.MATERIAL "
                        "WHERE CODIGO_MATERIAL = :P0)",
                        {material, t.FieldByName(u"DescricaoProdutoPara").AsString(), l[0]});
            if (!doCodigo.empty())
                continue;
            if (mapeados.empty()) {
                Executa(db_,
                        "INSERT INTO VORNA_MAT.MATERIAL_FORNECEDOR (SEQUENCIAL_MATERIAL_FORNECEDOR, CODIGO_FORNECEDOR, "
                        "CODIGO_MATERIAL, DESCRICAO, CODIGO_UNIDADE_MEDIDA, CODIGO_MATERIAL_FORNECEDOR) SELECT :P0, :P1, "
                        ":P2, :P3, UNIDADE, VORNA.SO_NUMERO(:P4) FROM VORNA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :P2",
                        {chaves.Next(), form_.codFornec, material, t.FieldByName(u"DescricaoProdutoPara").AsString(),
                         digitos});
                continue;
            }
            Executa(db_,
                    "UPDATE VORNA_MAT.MATERIAL_FORNECEDOR SET CODIGO_MATERIAL_FORNECEDOR = VORNA.SO_NUMERO(:P0) WHERE "
                    "SEQUENCIAL_MATERIAL_FORNECEDOR = :P1",
                    {digitos, mapeados.front()[0]});
        }
    }

    void UnidadesECodigos(data::SequenceBlock& cfop, data::SequenceBlock& icms, data::SequenceBlock& ipi,
                          data::SequenceBlock& pisCofins)
    {
        const double categoria = form_.edt_CategoriaEntrada->Text().trimmed().toDouble();
        const auto tres = [](const QString& c) { return c.rightJustified(3, u'0'); };
        data::MemTable& t = *form_.RxMemoryData;
        for (t.First(); !t.Eof(); t.Next()) {
            const double material = t.FieldByName(u"ProdutoPara").AsFloat();
            const QString unidade = t.FieldByName(u"UnidadeMedida").AsString().toUpper();
            if (!unidade.isEmpty()) {
                const double fator = t.FieldByName(u"FatorConversao").AsFloat();
                if (Linhas("SELECT 1 FROM VORNA_MAT.CONVERSAO_UNIDADE WHERE CODIGO_MATERIAL = :P0 AND "
                           "UNIDADE_MEDIDA_CONVERSAO = :P1",
                           {material, unidade})
                        .empty())
                    Executa(db_,
                            "INSERT INTO VORNA_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, "
                            "FATOR_CONVERSAO, UNIDADE_DEFAULT) VALUES (:P0, :P1, :P2, 0)",
                            {material, unidade, fator});
                else if (Linhas("SELECT 1 FROM VORNA_MAT.CONVERSAO_UNIDADE WHERE CODIGO_MATERIAL = :P0 AND "
                                "UNIDADE_MEDIDA_CONVERSAO = :P1 AND UNIDADE_DEFAULT = 1",
                                {material, unidade})
                             .empty())
                    Executa(db_,
                            "UPDATE VORNA_MAT.CONVERSAO_UNIDADE SET FATOR_CONVERSAO = :P2 WHERE CODIGO_MATERIAL = :P0 "
                            "AND UNIDADE_MEDIDA_CONVERSAO = :P1",
                            {material, unidade, fator});
            }
            const QString agrupa = t.FieldByName(u"AgruparMaterial").AsString().trimmed().toLower();
            if (agrupa == u"true" || agrupa == u"1" || agrupa == u"s")
                continue;
            const QString icmsDe = t.FieldByName(u"IcmsDe").AsString().trimmed();
            const QString ipiDe = t.FieldByName(u"IpiDe").AsString().trimmed();
            Aprende("DEPARA_NATUREZA_OPERACAO", "ID_DEPARA_NATUREZA_OPERACAO", "CODIGO_NATUREZA_OPERACAO_DE",
                    "CODIGO_NATUREZA_OPERACAO_PARA", categoria, t.FieldByName(u"CfopDe").AsString(),
                    t.FieldByName(u"CfopPara").AsString(), cfop, false);
            Aprende("DEPARA_SITUACAO_TRIBUTARIA", "ID_DEPARA_ST", "CODIGO_ST_DE", "CODIGO_ST_PARA", categoria,
                    icmsDe.isEmpty() ? QStringLiteral("000") : icmsDe, t.FieldByName(u"IcmsPara").AsString(), icms,
                    false);
            Aprende("DEPARA_SITUACAO_TRIBUTARIA_IPI", "ID_DEPARA_ST_IPI", "CODIGO_SITUACAO_IPI_DE",
                    "CODIGO_SITUACAO_IPI_PARA", categoria, ipiDe.isEmpty() ? QStringLiteral("049") : tres(ipiDe),
                    tres(t.FieldByName(u"IpiPara").AsString().trimmed()), ipi, true);
            if (!t.FieldByName(u"CofinsDe").AsString().trimmed().isEmpty())
                Aprende("DEPARA_ST_PIS_COFINS", "ID_DEPARA_ST_PIS_COFINS", "CODIGO_ST_PIS_COFINS_DE",
                        "CODIGO_ST_PIS_COFINS_PARA", categoria, t.FieldByName(u"CofinsDe").AsString(),
                        t.FieldByName(u"CofinsPara").AsString(), pisCofins, false);
        }
    }

private:
    std::vector<std::vector<QVariant>> Linhas(const char* sql, std::initializer_list<QVariant> valores)
    {
        data::Params p;
        int i = 0;
        for (const QVariant& v : valores)
            p.CreateParam(data::ftUnknown, QStringLiteral("P%1").arg(i++)).SetValue(v);
        return db_.SelectRows(QString::fromUtf8(sql), p);
    }
    // Looked up by category and "De": updated when found, else inserted
    // (an IPI "De" only when the situation is registered).
    void Aprende(const char* tabela, const char* chave, const char* colunaDe, const char* colunaPara, double categoria,
                 const QString& de, const QString& para, data::SequenceBlock& chaves, bool situacaoIpi)
    {
        const QString nome = QStringLiteral("VORNA_MAT.") + QString::fromLatin1(tabela);
        const QString cDe = QString::fromLatin1(colunaDe), cPara = QString::fromLatin1(colunaPara);
        data::Params p;
        p.CreateParam(data::ftUnknown, QStringLiteral("CAT")).SetValue(categoria);
        p.CreateParam(data::ftUnknown, QStringLiteral("DE")).SetValue(de);
        if (!db_.SelectRows(QStringLiteral("SELECT 1 FROM %1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :CAT AND %2 = :DE")
                                .arg(nome, cDe),
                            p)
                 .empty()) {
            p.CreateParam(data::ftUnknown, QStringLiteral("PARA")).SetValue(para);
            db_.ExecSQL(QStringLiteral("UPDATE %1 SET %3 = :PARA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :CAT AND %2 = :DE")
                            .arg(nome, cDe, cPara),
                        p);
            return;
        }
        if (situacaoIpi && Linhas("SELECT 1 FROM VORNA_FIS.SITUACAO_TRIBUTARIA_IPI WHERE LPAD(CODIGO_SITUACAO_IPI, 3, "
                                  "'0') = :P0",
                                  {de})
                               .empty())
            throw data::DataError(form_.nNF + QStringLiteral(" - Operação não realizada! A situaçao tributária de IPI(") +
                                  de + QStringLiteral(") nao esta cadastrada!"));
        p.CreateParam(data::ftUnknown, QStringLiteral("PARA")).SetValue(para);
        p.CreateParam(data::ftUnknown, QStringLiteral("ID")).SetValue(chaves.Next());
        db_.ExecSQL(QStringLiteral("INSERT INTO %1 (%4, SEQUENCIAL_CATEGORIA_ENTRADA, %2, %3) VALUES (:ID, :CAT, :DE, "
                                   ":PARA)")
                        .arg(nome, cDe, cPara, QString::fromLatin1(chave)),
                    p);
    }

    data::Database& db_;
    TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form_;
};

// One item row of a random document, as the clerk leaves it.
struct LinhaSorteada {
    QString produtoDe;
    int material = 0;
    QString unidade;
    double fator = 1;
    QString cfopDe, icmsDe, icmsPara, ipiDe, cofinsDe;
    bool agrupa = false;
    double quantidade = 1, valor = 0, desconto = 0, frete = 0;
    bool semQuantidade = false;
    bool almoxarifadoAlheio = false;
};

struct DocumentoSorteado {
    std::vector<LinhaSorteada> linhas;
    std::vector<std::pair<QDate, double>> titulos;
    std::vector<bool> aprovados;
    // The write step a failure is injected before; "xml" (the last) when none.
    QString etapaDaFalha;
};

// The save's materials: 83000 to 83007 in stock; 83006 not in the warehouse
// the rows take, 83007 of a unit the company does not know.
constexpr int kPrimeiroMaterial = 83000;
constexpr int kMateriaisSorteio = 8;

class GravacaoDiferencialTest : public entry_invoice::testing::NotaTest, public ::testing::WithParamInterface<int> {
protected:
    GravacaoDiferencialTest()
    {
        fake.UseForThisProcess();
        PreparaAmostraReforma(db);
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
        db.InOneTransaction([&] {
            for (int i = 0; i < kMateriaisSorteio; ++i) {
                const int material = kPrimeiroMaterial + i;
                const std::string nome = "PEÇA SORTEADA " + std::to_string(i);
                if (i == 7)
                    testing::Material(db, material, nome.c_str(), "ZZ", 71, {{"ZZ", 1}});
                else
                    testing::Material(db, material, nome.c_str(), "PC", 71, {{"PC", 1}, {"CX", double(6 + i)}});
            }
            Executa(db, "DELETE FROM VORNA_MAT.ESTOQUE WHERE CODIGO_MATERIAL = :P0", {kPrimeiroMaterial + 6});
            // The box of 83001 is its default unit: its factor stays.
            Executa(db, "UPDATE VORNA_MAT.CONVERSAO_UNIDADE SET UNIDADE_DEFAULT = 1 WHERE CODIGO_MATERIAL = :P0 AND "
                        "UNIDADE_MEDIDA_CONVERSAO = 'CX'",
                    {kPrimeiroMaterial + 1});
            // The supplier's codes known: 83000 as 123, 83002 as 555 and 777.
            testing::ProdutoDoFornecedor(db, 9102, "123", kPrimeiroMaterial);
            testing::ProdutoDoFornecedor(db, 9102, "555", kPrimeiroMaterial + 2);
            testing::ProdutoDoFornecedor(db, 9102, "777", kPrimeiroMaterial + 2);
        });
    }

    DocumentoSorteado Sorteia(std::mt19937& sorteio)
    {
        const auto entre = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(sorteio); };
        const auto umDe = [&](std::initializer_list<const char*> opcoes) {
            return QString::fromUtf8(*(opcoes.begin() + entre(0, int(opcoes.size()) - 1)));
        };
        DocumentoSorteado d;
        const int quantas = entre(1, 30);
        // One document in two carries a refusal of its data at a random row.
        const int falha = entre(0, 1) ? entre(0, 5) : -1;
        const int linhaDaFalha = entre(0, quantas - 1);
        for (int i = 0; i < quantas; ++i) {
            LinhaSorteada l;
            l.material = kPrimeiroMaterial + entre(0, 5);
            // Mostly the supplier's own code of the material, written its ways; now and
            // then a code the supplier uses for another material (which then moves to this one).
            const QString proprio = QString::number(l.material % 100 + 40);
            l.produtoDe = entre(0, 149) == 0 ? umDe({"123", "AB-123", "555", "X-777"})
                                            : umDe({"", "AB-", "X", "SEM CODIGO"}) + (entre(0, 5) ? proprio : QString());
            l.unidade = umDe({"PC", "pc", "CX", "cx", "PC"});
            l.fator = entre(0, 2) == 0 ? 1 : entre(2, 24);
            l.cfopDe = umDe({"5405", "5102", "5101", "5403"});
            l.icmsDe = umDe({"010", "000", "", "200", "060"});
            l.icmsPara = umDe({"010", "000"});
            l.ipiDe = umDe({"51", "051", "", "50", "49", "000"});
            l.cofinsDe = umDe({"01", "02", "", "04", "06"});
            l.agrupa = i > 0 && entre(0, 6) == 0;
            l.quantidade = entre(1, 50);
            l.valor = entre(100, 100000) / 100.0;
            l.desconto = entre(0, 3) == 0 ? entre(1, 99) / 100.0 : 0;
            l.frete = entre(0, 3) == 0 ? entre(1, 500) / 100.0 : 0;
            if (i == linhaDaFalha) {
                switch (falha) {
                case 0: l.ipiDe = QStringLiteral("99"); break;          // a situation nobody registered
                case 1: l.semQuantidade = true; l.agrupa = false; break; // no quantity
                case 2: l.material = kPrimeiroMaterial + 6; l.produtoDe = QStringLiteral("46"); break; // not in the warehouse
                case 3: // a unit the company does not know
                    l.material = kPrimeiroMaterial + 7;
                    l.produtoDe = QStringLiteral("47");
                    l.unidade = QStringLiteral("ZZ");
                    break;
                case 4: l.almoxarifadoAlheio = true; break;
                default: break;
                }
            }
            d.linhas.push_back(l);
        }
        // The payables split the document's total (164 746.81); one document in eight misses it by a cent.
        long long resta = 16474681 + (entre(0, 7) == 0 ? 1 : 0);
        const int titulos = entre(1, 4);
        for (int i = 0; i < titulos; ++i) {
            const long long parte = i + 1 == titulos ? resta : resta / (titulos - i) + entre(-500, 500);
            resta -= parte;
            d.titulos.emplace_back(QDate::currentDate().addDays(entre(0, 90)), parte / 100.0);
            d.aprovados.push_back(entre(0, 1) == 1);
        }
        static const char* const kEtapas[] = {"cabecalho", "produtos do fornecedor", "mapeamentos", "itens",
                                              "custos", "titulos", "referencias", "xml"};
        d.etapaDaFalha = QString::fromLatin1(entre(0, 2) == 0 ? kEtapas[entre(0, 7)] : "xml");
        return d;
    }

    // What a document changes beside the supplier's and category's own rows:
    // the company's learned rows, done at random before both saves.
    void SemeiaAprendidos(std::mt19937& sorteio)
    {
        const auto entre = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(sorteio); };
        for (const char* de : {"5102", "5101", "5403"})
            if (entre(0, 2) == 0)
                testing::Aprende(db, "NAT", de, entre(0, 1) ? "1403" : "1102");
        for (const char* de : {"200", "060"})
            if (entre(0, 2) == 0)
                testing::Aprende(db, "ICMS", de, entre(0, 1) ? "010" : "000");
        if (entre(0, 2) == 0)
            testing::Aprende(db, "IPI", "050", entre(0, 1) ? "49" : "050");
        for (const char* de : {"04", "06"})
            if (entre(0, 2) == 0)
                testing::Aprende(db, "PIS", de, "50");
    }

    struct Resultado {
        QString falha;
        QStringList mensagens;
        QStringList linhas;
    };

    Resultado Grava(const DocumentoSorteado& d, bool porLinha)
    {
        PromptsAnotados prompts;
        auto form = AbreReformaMapeada(&prompts);
        Resultado r;
        if (form->RxMemoryData->IsEmpty()) {
            r.falha = QStringLiteral("sample not mapped: ") + prompts.textos.join(u'\n');
            return r;
        }
        Preenche(*form, d);
        prompts.textos.clear();
        AprendizadoPorLinha referencia(db, *form);
        if (porLinha) {
            form->AprendizadoSubstituto.produtosFornecedor = [&](data::SequenceBlock& c) {
                referencia.ProdutosFornecedor(c);
            };
            form->AprendizadoSubstituto.unidadesECodigos = [&](data::SequenceBlock& a, data::SequenceBlock& b,
                                                               data::SequenceBlock& c, data::SequenceBlock& e) {
                referencia.UnidadesECodigos(a, b, c, e);
            };
        }
        // Read inside the unit where the failure is injected, then stopped: both saves leave nothing.
        form->AntesDaEtapa = [&](const QString& etapa) {
            if (etapa != d.etapaDaFalha)
                return;
            r.linhas = Retrato();
            throw data::DataError(QStringLiteral("falha injetada"));
        };
        // A database's refusal names the statement it refused: the two paths word theirs apart.
        r.falha = PressionaImportar(*form);
        r.falha = r.falha.section(QStringLiteral("\nSQL:"), 0, 0);
        r.mensagens = prompts.textos;
        return r;
    }

    void Preenche(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form, const DocumentoSorteado& d)
    {
        data::MemTable& t = *form.RxMemoryData;
        t.First();
        std::vector<QVariant> modelo;
        for (int i = 0; i < t.FieldCount(); ++i)
            modelo.push_back(t.Fields(i).Value());
        for (std::size_t i = 0; i < d.linhas.size(); ++i) {
            const LinhaSorteada& l = d.linhas[i];
            if (i == 0) {
                t.First();
                t.Edit();
            } else {
                t.Append();
                for (int c = 0; c < t.FieldCount(); ++c)
                    if (!modelo[c].isNull())
                        t.Fields(c).SetValue(modelo[c]);
            }
            const auto texto = [&t](const char16_t* campo, const QString& v) { t.FieldByName(campo).SetAsString(v); };
            t.FieldByName(u"id_item").SetAsFloat(double(i + 1));
            texto(u"ProdutoDe", l.produtoDe);
            texto(u"UnidadeMedida", l.unidade);
            texto(u"ProdutoPara", QString::number(l.material));
            t.FieldByName(u"ProdutoQtde").SetAsFloat(l.quantidade);
            t.FieldByName(u"FatorConversao").SetAsFloat(l.fator);
            if (l.semQuantidade)
                t.FieldByName(u"QuantidadeConvertida").SetAsFloat(0);
            t.FieldByName(u"ProdutoValor").SetAsFloat(l.valor);
            t.FieldByName(u"DescontoItem").SetAsFloat(l.desconto);
            t.FieldByName(u"ValorFrete").SetAsFloat(l.frete);
            texto(u"CfopDe", l.cfopDe);
            texto(u"CfopPara", QStringLiteral("1403"));
            texto(u"IcmsDe", l.icmsDe);
            texto(u"IcmsPara", l.icmsPara);
            texto(u"IpiDe", l.ipiDe);
            texto(u"IpiPara", QStringLiteral("49"));
            texto(u"CofinsDe", l.cofinsDe);
            texto(u"CofinsPara", QStringLiteral("50"));
            texto(u"AgruparMaterial", l.agrupa ? QStringLiteral("True") : QStringLiteral("False"));
            if (l.almoxarifadoAlheio)
                t.FieldByName(u"CodigoAlmoxarifado").SetAsFloat(99);
            t.Post();
        }
        data::MemTable& titulos = *form.RxMTitulos;
        while (!titulos.IsEmpty()) {
            titulos.First();
            titulos.Delete();
        }
        for (std::size_t i = 0; i < d.titulos.size(); ++i) {
            titulos.Append();
            titulos.FieldByName(u"Fornecedor").SetAsFloat(form.codFornecNf);
            titulos.FieldByName(u"DataVencimento").SetAsDateTime(QDateTime(d.titulos[i].first, QTime(0, 0)));
            titulos.FieldByName(u"Valor").SetAsFloat(d.titulos[i].second);
            titulos.FieldByName(u"Aprovado").SetAsInteger(d.aprovados[i] ? 1 : 0);
            titulos.Post();
        }
    }

    // Every row of the tables the save writes, keys drawn for it left out
    // (each save draws its own), in a stable order.
    QStringList Retrato()
    {
        static const std::pair<const char*, std::vector<const char*>> kTabelas[] = {
            {"VORNA_MAT.NOTA_ENTRADA", {"SEQUENCIAL_NOTA_ENTRADA", "SENHA"}},
            {"VORNA_MAT.ITEM_ENTRADA", {"SEQUENCIAL_ITEM_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA"}},
            {"VORNA_MAT.MATERIAL_FORNECEDOR", {"SEQUENCIAL_MATERIAL_FORNECEDOR"}},
            {"VORNA_MAT.CONVERSAO_UNIDADE", {}},
            {"VORNA_MAT.DEPARA_NATUREZA_OPERACAO", {"ID_DEPARA_NATUREZA_OPERACAO"}},
            {"VORNA_MAT.DEPARA_SITUACAO_TRIBUTARIA", {"ID_DEPARA_ST"}},
            {"VORNA_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI", {"ID_DEPARA_ST_IPI"}},
            {"VORNA_MAT.DEPARA_ST_PIS_COFINS", {"ID_DEPARA_ST_PIS_COFINS"}},
            {"VORNA_FIN.TITULO_PAGAR", {"SEQUENCIAL_TITULO_PAGAR", "SEQUENCIAL_NOTA_ENTRADA"}},
        };
        QStringList retrato;
        const data::Params nenhum;
        for (const auto& [tabela, chaves] : kTabelas) {
            auto cursor = db.OpenQuery(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(tabela), nenhum);
            const auto colunas = cursor->Columns();
            QStringList linhas;
            std::vector<QVariant> linha;
            while (cursor->Fetch(linha)) {
                QStringList valores;
                for (std::size_t c = 0; c < colunas.size(); ++c)
                    if (std::none_of(chaves.begin(), chaves.end(),
                                     [&](const char* k) { return colunas[c].name == QLatin1String(k); }))
                        valores << colunas[c].name + u'=' + linha[c].toString();
                linhas << QString::fromLatin1(tabela) + u' ' + valores.join(u'|');
            }
            linhas.sort();
            retrato << linhas;
        }
        return retrato;
    }

    test::SefazFake fake;
};

// Forty random documents in four shards of ten, each shard its own seed.
TEST_P(GravacaoDiferencialTest, TheSavesBookkeepingLeavesWhatRowByRowLeaves)
{
    std::mt19937 sorteio(4500 + GetParam());
    int gravados = 0, recusados = 0;
    for (int documento = 0; documento < 10; ++documento) {
        SemeiaAprendidos(sorteio);
        const DocumentoSorteado d = Sorteia(sorteio);
        SCOPED_TRACE("document " + std::to_string(documento) + ", " + std::to_string(d.linhas.size()) + " rows, stop at " +
                     d.etapaDaFalha.toStdString());
        const auto antes = Retrato();
        const Resultado lote = Grava(d, false);
        const Resultado porLinha = Grava(d, true);
        EXPECT_EQ(lote.falha, porLinha.falha);
        EXPECT_EQ(lote.mensagens, porLinha.mensagens);
        ASSERT_EQ(lote.linhas.size(), porLinha.linhas.size()) << lote.falha.toStdString();
        for (qsizetype i = 0; i < lote.linhas.size(); ++i)
            ASSERT_EQ(lote.linhas[i], porLinha.linhas[i]) << "row " << i;
        // Neither left anything.
        EXPECT_EQ(Retrato(), antes);
        (lote.falha == u"Erro ao importar nota 664350 - falha injetada" ? gravados : recusados) += 1;
    }
    EXPECT_GT(gravados, 0);
    RecordProperty("written", gravados);
    RecordProperty("refused", recusados);
}

INSTANTIATE_TEST_SUITE_P(Lotes, GravacaoDiferencialTest, ::testing::Range(0, 4));

}  // namespace
}  // namespace ne::xml_import
