// "Dados XML" driven as a clerk does, on the stand-in database and against
// the loopback manager server: each document opens in the form its layout
// routes to, and every refusal shows its message and opens nothing.
#include "../xml_import/amostras_assinadas.h"
#include "../xml_import/documentos_forjados.h"
#include "../xml_import/gravacao_fixture.h"
#include "../xml_import/mapeamento_fixture.h"
#include "anterior_fixture.h"

#include "xml_import/anterior_formularios.h"
#include "xml_import/dados_xml_novo.h"

#include "core/module_roads.h"
#include "core/road_registry.h"
#include "entry_invoice/workbench/nota_entrada_novo.h"
#include "fakes/loopback_service.h"
#include "fakes/manager_servidor_fake.h"
#include "platform/data/memtable.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "support/named_pipe.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

namespace ne::xml_import {
namespace {

using testing::Executa;
using testing::FixtureAnterior;

const QString kChave200 = QStringLiteral("43141084564563456345645610008660511960855863");
const QString kChave310 = QStringLiteral("35170358716523000119550010000000301000000300");
const QString kChave400 = QStringLiteral("42210775277525000178550030000266631762885493");
const QString kChaveCte104 = QStringLiteral("35121268252816000146570010000016161002008470");
const QString kChaveCte200 = QStringLiteral("42140592382301841312570010000007771000007779");

// The samples as their issuers and SEFAZ signed them: a document whose
// signature does not hold never reaches its form.
std::string Amostra(const std::string& nome)
{
    return testing::AmostraAssinada(nome);
}

void Grava(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// What the dialog handed to the form it showed.
struct Mostrado {
    QString formulario;
    std::string versao;
    double fornecedor = 0;
    double empresa = 0;
    QString especie;
    QString chave;
};

class DadosXmlTest : public ::testing::Test {
protected:
    DadosXmlTest() : manager(QStringLiteral("11222333000181"), QStringLiteral("SERRA_AZUL"), QStringLiteral("importador"),
                             QStringLiteral("s3nha"))
    {
        ui::App();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, preferencias.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, preferencias.path());
        standIn.Conn().Session().company = 1;
        // The samples' emitters, products and the test's entry category 90.
        testing::MapeiaAmostras(db);
        Fornecedor(9201, "12323434322222", "Square Enix Ltd");
        Fornecedor(9202, "58716523000119", "FIMATEC TEXTIL LTDA");
        data::Params p;
        p.CreateParam(data::ftString, QStringLiteral("H")).SetAsString(manager.Host());
        p.CreateParam(data::ftString, QStringLiteral("P")).SetAsString(manager.Porta());
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET XML_HOST = :H, XML_PORTA = :P, "
                                  "XML_USUARIO = 'importador', XML_SENHA = 's3nha', XML_GRUPO = 'SERRA_AZUL', "
                                  "EDOC_DELIMITADOR = '|', IDENTIFICACAO_AMBIENTE_NFE = 2 WHERE CODIGO_EMPRESA = 1"),
                   p);
        dialogo = ui::Form::CreateForm(F_Dados_XML_Novo, nullptr);
        dialogo->MostraFormulario = [this](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) {
            mostrados.push_back({f.objectName(), f.Documento().versao, f.codigo_fornecedor, f.CodigoEmpresa,
                                 f.nEspecie, f.nChaveAcesso});
            if (aoMostrar)
                aoMostrar(f);
            return int(ui::mrCancel);
        };
    }
    ~DadosXmlTest() override
    {
        if (dialogo)
            dialogo->Free();
    }

    void Fornecedor(int id, const char* cnpj, const char* nome) { testing::FornecedorAnterior(db, id, cnpj, nome); }
    void NoManager(const QString& chave, const std::string& xml)
    {
        test::DocumentoManager d;
        d.chave = chave;
        d.xml = QString::fromStdString(xml);
        manager.Adiciona(d);
    }
    void Prepara() { dialogo->PreparaImportacao(1); }
    // NF-e 2.00 and 3.10 by key, then CT-e 1.04 and 2.00 from files, each
    // shown through `aoMostrar`.
    void ImportaUmDeCadaLayout()
    {
        Fornecedor(9203, "68252816000146", "Friozer Comercio, Distribuicao e Logistica Ltda");
        NoManager(kChave200, Amostra("nfe-2.00.xml"));
        NoManager(kChave310, Amostra("nfe-3.10.xml"));
        QTemporaryDir pasta;
        Grava(pasta.filePath(QStringLiteral("cte104.xml")), QByteArray::fromStdString(Amostra("cte-1.04.xml")));
        Grava(pasta.filePath(QStringLiteral("cte200.xml")), FixtureAnterior(QStringLiteral("cte-2.00-frete.xml")));
        Prepara();
        for (const QString& chave : {kChave200, kChave310}) {
            dialogo->edt_ChaveAcesso->SetText(chave);
            EXPECT_EQ(Importa(), QString());
        }
        EscolheCte(false);
        for (const char* nome : {"cte104.xml", "cte200.xml"}) {
            dialogo->edt_ChaveAcesso->SetText(pasta.filePath(QString::fromLatin1(nome)));
            EXPECT_EQ(Importa(), QString());
        }
    }
    void EscolheCte(bool pasta)
    {
        dialogo->RGPTIPO->SetItemIndex(1);
        dialogo->RGTipoImportacao->SetItemIndex(pasta ? 1 : 0);
    }
    // "&Importa" clicked as the clerk does: what the click raises reaches the
    // application's error handling, whose box the script must also answer.
    void Clica() { dialogo->B_Importa->FireClick(); }
    QString Importa()
    {
        try {
            dialogo->B_ImportaClick();
        } catch (const std::exception& erro) {
            return QString::fromUtf8(erro.what());
        }
        return {};
    }
    void EntradaExistente(const QString& chave, int numero)
    {
        Executa(db,
                "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
                "CHAVE_ACESSO_NFE, DATA_ENTRADA) VALUES (:P0, 1, :P0, '1', :P1, :P2)",
                {numero, chave, QDateTime(QDate(2017, 3, 20), QTime(0, 0))});
    }

    // The application first: the loopback server lives in its event loop.
    bool aplicacao = (ui::App(), true);
    QTemporaryDir preferencias;
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    ui::testing::ScriptedDialogs dialogs;
    test::ManagerServidorFake manager;
    TF_Dados_XML_Novo* dialogo = nullptr;
    std::vector<Mostrado> mostrados;
    std::function<void(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo&)> aoMostrar;
};

TEST_F(DadosXmlTest, ManagerSettingsAreRequiredToOpen)
{
    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET XML_HOST = NULL WHERE CODIGO_EMPRESA = 1"));
    try {
        dialogo->ImportaXML(1);
        FAIL() << "abriu sem host";
    } catch (const std::runtime_error& erro) {
        EXPECT_STREQ(erro.what(), "Atenção! Host não configurado!");
    }
    EXPECT_FALSE(dialogo->isVisible());
    try {
        dialogo->ImportaXML(777);
        FAIL() << "abriu sem parâmetros";
    } catch (const std::runtime_error& erro) {
        EXPECT_STREQ(erro.what(), "Atenção! Host não configurado!");
    }
}

TEST_F(DadosXmlTest, EachVersionOpensItsForm)
{
    NoManager(kChave200, Amostra("nfe-2.00.xml"));
    NoManager(kChave310, Amostra("nfe-3.10.xml"));
    NoManager(kChave400, Amostra("nfe-4.00-3-items.xml"));
    Prepara();
    for (const QString& chave : {kChave200, kChave310, kChave400}) {
        dialogo->edt_ChaveAcesso->SetText(chave);
        EXPECT_EQ(Importa(), QString());
    }
    ASSERT_EQ(mostrados.size(), 3u);
    EXPECT_EQ(mostrados[0].formulario, QStringLiteral("F_Nota_Entrada_DE_PARA_Produtos"));
    EXPECT_EQ(mostrados[0].fornecedor, 9201);
    EXPECT_EQ(mostrados[1].formulario, QStringLiteral("F_Nota_Entrada_DE_PARA_Produtos_V2_Novo"));
    EXPECT_EQ(mostrados[1].versao, "3.10");
    EXPECT_EQ(mostrados[1].fornecedor, 9202);
    EXPECT_EQ(mostrados[1].empresa, 1);
    EXPECT_EQ(mostrados[1].especie, QStringLiteral("NFE"));
    EXPECT_EQ(mostrados[1].chave, kChave310);
    EXPECT_EQ(mostrados[2].formulario, QStringLiteral("F_Nota_Entrada_DE_PARA_Produtos_V3_Novo"));
    EXPECT_EQ(mostrados[2].fornecedor, 9101);
    // Each form is released when it closes.
    EXPECT_EQ(F_Nota_Entrada_DE_PARA_Produtos, nullptr);
    EXPECT_EQ(F_Nota_Entrada_DE_PARA_Produtos_V2_Novo, nullptr);
    const QList<QByteArray> diario = manager.Diario();
    ASSERT_EQ(diario.size(), 3);
    EXPECT_TRUE(diario[1].startsWith("GET /ManagerAPIWeb/nfe/xml?ChaveNota=" + kChave310.toLatin1() +
                                     "&encode=true&grupo=SERRA_AZUL&cnpj=11222333000181\n"))
        << diario[1].toStdString();
}

TEST_F(DadosXmlTest, EmptyFieldsAndBadKeysAreRefused)
{
    Prepara();
    struct Caso {
        bool cte, pasta;
        const char* principal;
        const char* backup;
        const char* chave;
        const char* mensagem;
    };
    QTemporaryDir pasta;
    const QByteArray dir = pasta.path().toUtf8();
    const std::string k43 = kChaveCte200.left(43).toStdString(), k45 = (kChaveCte200 + u'0').toStdString();
    const Caso casos[] = {
        {false, false, "", "", "", "É necessário informar uma chave de acesso!"},
        {false, false, "3517035871652300011955001000000030100000030", "", "", "Informe uma chave válida!"},
        {false, false, "35170358716523000119550010000000301000000300&x=1", "", "", "Informe uma chave válida!"},
        {true, false, "", "", "", "É necessário informar um arquivo XML CTe válido!"},
        {true, false, "/nao/existe/cte", "", "", "Arquivo Inexistente !"},
        {true, true, "", "", "", "É necessário informar o caminho!"},
        {true, true, dir.constData(), "", "x", "É necessário informar o caminho de backup dos arquivos!"},
        {true, true, dir.constData(), dir.constData(), "", "É necessário informar a chave a ser localizada!"},
        {true, true, dir.constData(), dir.constData(), k43.c_str(), "Informe uma chave válida!"},
        {true, true, dir.constData(), dir.constData(), k45.c_str(), "Informe uma chave válida!"},
        {true, true, dir.constData(), dir.constData(), "42140592382301841312570010000007771000007779",
         "Arquivo xml não encontrado!"},
    };
    for (const Caso& c : casos) {
        dialogo->RGPTIPO->SetItemIndex(c.cte ? 1 : 0);
        dialogo->RGTipoImportacao->SetItemIndex(c.pasta ? 1 : 0);
        dialogo->edt_ChaveAcesso->SetText(QString::fromUtf8(c.principal));
        dialogo->edtCaminhoBackup->SetText(QString::fromUtf8(c.backup));
        dialogo->edtChaveAcesso->SetText(QString::fromUtf8(c.chave));
        dialogs.Expect(QString::fromUtf8(c.mensagem));
        EXPECT_EQ(Importa(), QString()) << c.mensagem;
        EXPECT_EQ(dialogs.Pending(), 0) << c.mensagem;
    }
    EXPECT_TRUE(mostrados.empty());
    EXPECT_TRUE(manager.Diario().isEmpty());
}

TEST_F(DadosXmlTest, NFeRefusalsDiscardTheForm)
{
    NoManager(kChave310, Amostra("nfe-3.10.xml"));
    NoManager(kChave200, Amostra("nfe-2.00.xml"));
    std::string semVersao = Amostra("nfe-3.10.xml");
    for (std::size_t p; (p = semVersao.find("versao=\"3.10\"")) != std::string::npos;)
        semVersao.replace(p, 13, "versao=\"3.1\"");
    NoManager(kChave400, semVersao);
    Prepara();

    dialogo->edt_ChaveAcesso->SetText(kChave400);
    dialogs.Expect(kVersaoNaoSuportada);
    EXPECT_EQ(Importa(), QString());

    EntradaExistente(kChave310, 30);
    dialogo->edt_ChaveAcesso->SetText(kChave310);
    dialogs.Expect(QStringLiteral(
        "Uma nota de entrada com esta chave de acesso já existe cadastrada no sistema\r\rDocumento: 30\rData de "
        "Entrada: 20/03/2017"));
    EXPECT_EQ(Importa(), QString());

    // Production: the recipient must be the company.
    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET IDENTIFICACAO_AMBIENTE_NFE = 1 WHERE CODIGO_EMPRESA = 1"));
    Prepara();
    dialogo->edt_ChaveAcesso->SetText(kChave200);
    dialogs.Expect(QStringLiteral("CNPJ do Destinatário da Nota não confere com a Empresa selecionada."));
    EXPECT_EQ(Importa(), QString());

    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET IDENTIFICACAO_AMBIENTE_NFE = 2 WHERE CODIGO_EMPRESA = 1"));
    db.ExecSQL(QStringLiteral("DELETE FROM VORNA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = 9201"));
    Prepara();
    dialogo->edt_ChaveAcesso->SetText(kChave200);
    dialogs.Expect(QStringLiteral("Fornecedor não cadastrado: emitente CNPJ "));
    EXPECT_EQ(Importa(), QString());

    EXPECT_TRUE(mostrados.empty());
    EXPECT_EQ(F_Nota_Entrada_DE_PARA_Produtos, nullptr);
    EXPECT_EQ(F_Nota_Entrada_DE_PARA_Produtos_V2_Novo, nullptr);
    EXPECT_EQ(dialogs.Pending(), 0);
}

// The key's invoice was stored by an import that still owes its close: the
// key is no duplicate, and the form opens for its "&Importar" to finish it.
TEST_F(DadosXmlTest, AKeyWhoseImportDidNotFinishOpensTheForm)
{
    NoManager(kChave310, Amostra("nfe-3.10.xml"));
    EntradaExistente(kChave310, 30);
    Executa(db, "INSERT INTO VORNA_MAT.NOTA_ENTRADA_ETAPA_IMPORTACAO (SEQUENCIAL_NOTA_ENTRADA, ETAPA) VALUES (30, "
                "'FECHAMENTO')");
    Prepara();
    dialogo->edt_ChaveAcesso->SetText(kChave310);
    EXPECT_EQ(Importa(), QString());
    ASSERT_EQ(mostrados.size(), 1u);
    EXPECT_EQ(mostrados[0].chave, kChave310);
    EXPECT_EQ(dialogs.Pending(), 0);
}

TEST_F(DadosXmlTest, ManagerWithoutTheNoteGivesTheAdvice)
{
    manager.InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfe/xml"),
                           "EXCEPTION|ESPDMANNFEHANDLENOTFOUNDEXCEPTION|Documento nao encontrado");
    Prepara();
    dialogo->edt_ChaveAcesso->SetText(kChave310);
    dialogs.Expect(QStringLiteral("Nota Fiscal não encontrada! \r\nPor favor, verifique estes passos:\r\n\r\n1)"));
    dialogs.Expect(QStringLiteral("Nota Fiscal não encontrada!"));
    Clica();
    EXPECT_EQ(dialogs.Pending(), 0);
    ASSERT_EQ(dialogs.Seen().size(), 2u);
    EXPECT_EQ(dialogs.Seen()[1].caption, QStringLiteral("Erro ao importar XML"));
    EXPECT_TRUE(mostrados.empty());
}

// Every failure of the import is shown once, in the box titled for it, and
// opens no form: the server's exception answer, an error status, a file
// given as CT-e that is an NF-e.
TEST_F(DadosXmlTest, EachImportFailureIsShownInOneBox)
{
    test::LoopbackService quebrado;
    quebrado.On("GET", QStringLiteral("/ManagerAPIWeb/nfe/xml"), test::CannedReply{.status = 500, .body = "erro"});
    QTemporaryDir pasta;
    const QString nfe = pasta.filePath(QStringLiteral("nota.xml"));
    Grava(nfe, QByteArray::fromStdString(Amostra("nfe-4.00-3-items.xml")));
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        QString caption, texto;
    };
    const std::vector<Caso> casos = {
        {"exceção do servidor",
         [&] {
             manager.InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfe/xml"),
                                    "EXCEPTION|EspdManagerException|Grupo SERRA_AZUL sem acesso ao documento");
             Prepara();
             dialogo->edt_ChaveAcesso->SetText(kChave310);
         },
         QStringLiteral("Erro ao importar XML"), QStringLiteral("Grupo SERRA_AZUL sem acesso ao documento")},
        {"HTTP 500",
         [&] {
             data::Params p;
             p.CreateParam(data::ftString, QStringLiteral("P")).SetAsString(QString::number(quebrado.BaseUrl().port()));
             db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET XML_PORTA = :P WHERE CODIGO_EMPRESA = 1"), p);
             Prepara();
             dialogo->edt_ChaveAcesso->SetText(kChave310);
         },
         QStringLiteral("Erro ao importar XML"), QStringLiteral("HTTP 500")},
        {"NF-e como CT-e",
         [&] {
             EscolheCte(false);
             dialogo->edt_ChaveAcesso->SetText(nfe);
         },
         QStringLiteral("Erro ao Recuperar XML do Cte! "), QStringLiteral("O arquivo informado não é um CT-e: é uma NF-e.")},
    };
    for (const Caso& c : casos) {
        c.prepara();
        const std::size_t antes = dialogs.Seen().size();
        dialogs.Expect(c.texto);
        Clica();
        EXPECT_EQ(dialogs.Pending(), 0) << c.nome;
        ASSERT_EQ(dialogs.Seen().size(), antes + 1) << c.nome;
        EXPECT_EQ(dialogs.Seen().back().caption, c.caption) << c.nome;
        EXPECT_TRUE(dialogs.Seen().back().text.contains(c.texto)) << c.nome;
    }
    EXPECT_EQ(quebrado.Requests().size(), 1);
    EXPECT_TRUE(mostrados.empty());
}

TEST_F(DadosXmlTest, CTeFromAFileOpensTheFormOfItsLayout)
{
    QTemporaryDir pasta;
    Grava(pasta.filePath(QStringLiteral("cte104.xml")), QByteArray::fromStdString(Amostra("cte-1.04.xml")));
    Grava(pasta.filePath(QStringLiteral("cte300.xml")), QByteArray::fromStdString(Amostra("cte-3.00.xml")));
    Prepara();
    EscolheCte(false);
    // Named without extension, looked up as ".xml".
    dialogo->edt_ChaveAcesso->SetText(pasta.filePath(QStringLiteral("cte104")));
    EXPECT_EQ(Importa(), QString());
    dialogo->edt_ChaveAcesso->SetText(pasta.filePath(QStringLiteral("cte300.xml")));
    EXPECT_EQ(Importa(), QString());
    ASSERT_EQ(mostrados.size(), 2u);
    EXPECT_EQ(mostrados[0].formulario, QStringLiteral("F_Nota_Entrada_DE_PARA_Produtos"));
    EXPECT_EQ(mostrados[0].especie, QStringLiteral("CTE"));
    EXPECT_EQ(mostrados[0].chave, kChaveCte104);
    EXPECT_EQ(mostrados[1].formulario, QStringLiteral("F_Nota_Entrada_DE_PARA_Produtos_V3_Novo"));

    // A CT-e already entered is refused as an NF-e is.
    EntradaExistente(kChaveCte104, 1616);
    dialogo->edt_ChaveAcesso->SetText(pasta.filePath(QStringLiteral("cte104.xml")));
    dialogs.Expect(QStringLiteral("Documento: 1616"));
    EXPECT_EQ(Importa(), QString());
    EXPECT_EQ(mostrados.size(), 2u);
}

// A CT-e from a file is refused before its form exists when it was altered,
// signed by another or is not authorised at SEFAZ; the form says so when
// nothing confirms it; only the genuine document opens unflagged.
TEST_F(DadosXmlTest, AForgedCteFromAFileIsRefusedOrShownAsNotVerified)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("cte.xml"));
    Prepara();
    EscolheCte(false);
    QString aviso;
    aoMostrar = [&](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) { aviso = f.lbVerificacao->Caption(); };
    using testing::Desfecho;
    for (const testing::DocumentoForjado& c :
         testing::DocumentosForjados(QByteArray::fromStdString(testing::Amostra("cte-3.00.xml")))) {
        SCOPED_TRACE(c.nome);
        std::optional<test::CadeiaIcpBrasil> cadeia;
        if (c.cadeia)
            cadeia.emplace();
        Grava(arquivo, c.xml);
        dialogo->edt_ChaveAcesso->SetText(arquivo);
        const std::size_t mostradosAntes = mostrados.size();
        aviso = QStringLiteral("(não mostrado)");
        if (c.desfecho == Desfecho::Recusado)
            dialogs.Expect(QString::fromUtf8(c.motivo));
        Importa();
        EXPECT_EQ(dialogs.Pending(), 0);
        if (c.desfecho == Desfecho::Recusado) {
            EXPECT_EQ(mostrados.size(), mostradosAntes) << "no form for a refused document";
            continue;
        }
        ASSERT_EQ(mostrados.size(), mostradosAntes + 1);
        if (c.desfecho == Desfecho::Aberto)
            EXPECT_EQ(aviso, QString());
        else
            EXPECT_TRUE(aviso.contains(QString::fromUtf8(c.motivo))) << aviso.toStdString();
    }
}

TEST_F(DadosXmlTest, CTeFoundInAFolderMovesOnlyWhenSaved)
{
    QTemporaryDir entrada, backup;
    const QByteArray bytes = FixtureAnterior(QStringLiteral("cte-2.00-frete.xml"));
    Grava(entrada.filePath(QStringLiteral("a-") + kChaveCte200 + QStringLiteral(".xml")), "<nao-e-o-escolhido/>");
    Grava(entrada.filePath(QStringLiteral("b-") + kChaveCte200 + QStringLiteral(".xml")), bytes);
    Prepara();
    EscolheCte(true);
    EXPECT_TRUE(dialogo->edtChaveAcesso->isVisibleTo(dialogo));
    dialogo->edt_ChaveAcesso->SetText(entrada.path());
    const QString destino = backup.filePath(QStringLiteral("movidos"));
    dialogo->edtCaminhoBackup->SetText(destino);
    dialogo->edtChaveAcesso->SetText(kChaveCte200);
    ui::testing::Screenshot(dialogo, QStringLiteral("dados_xml_pasta"));
    QString recusa;
    aoMostrar = [&](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) {
        try {
            f.B_GravaClick();
        } catch (const std::exception& erro) {
            recusa = QString::fromUtf8(erro.what());
        }
    };
    // Saved without a category: refused before anything is written.
    dialogs.Expect(QStringLiteral(" - Operação não realizada! Data Entrada deve ser informada"));
    EXPECT_EQ(Importa(), QString());
    ASSERT_EQ(mostrados.size(), 1u);
    EXPECT_EQ(mostrados[0].formulario, QStringLiteral("F_Nota_Entrada_DE_PARA_Produtos_V2_Novo"));
    EXPECT_EQ(mostrados[0].versao, "2.00");
    EXPECT_EQ(recusa, QStringLiteral("Operation aborted"));
    // Not saved: the file stays where it was found.
    EXPECT_TRUE(QFile::exists(entrada.filePath(QStringLiteral("b-") + kChaveCte200 + QStringLiteral(".xml"))));
    EXPECT_TRUE(QDir(destino).exists());
    EXPECT_TRUE(testing::Linha(db, "SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :P0", {kChaveCte200})
                    .empty());

    // What the save calls once it has committed.
    dialogo->moverXML();
    EXPECT_FALSE(QFile::exists(entrada.filePath(QStringLiteral("b-") + kChaveCte200 + QStringLiteral(".xml"))));
    QFile movido(QDir(destino).filePath(QStringLiteral("b-") + kChaveCte200 + QStringLiteral(".xml")));
    ASSERT_TRUE(movido.open(QIODevice::ReadOnly));
    EXPECT_EQ(movido.readAll(), bytes);
    // The folder and backup are remembered for the next import.
    EXPECT_EQ(carregarRegistro(QStringLiteral("caminhoBackup")), QString());
    dialogo->edtCaminhoBackupExit();
    EXPECT_EQ(carregarRegistro(QStringLiteral("caminhoBackup")), destino);
}

// A pipe tells no size and a sparse file tells one far over the limit: by
// file or found in a folder, each is refused at once in a message and opens
// no form; the folder's file stays and no backup folder is made for it.
TEST_F(DadosXmlTest, PipesAndOversizedFilesAreRefusedAtOnce)
{
    QTemporaryDir pasta, backup;
    const QString fifo = pasta.filePath(QStringLiteral("pipe-") + kChaveCte200 + QStringLiteral(".xml"));
    const ne::testing::NamedPipe pipe(fifo);
    ASSERT_TRUE(pipe.Criado());
    const QString esparso = pasta.filePath(QStringLiteral("esparso-") + kChaveCte200 + QStringLiteral(".xml"));
    {
        QFile f(esparso);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(300) << 20));
    }
    const QString acima = QStringLiteral("tem 300,0 MB, acima do limite de 50 MB da importação: não foi lido.");
    Prepara();
    const auto noPrazo = [](const std::function<QString()>& importa) {
        QElapsedTimer relogio;
        relogio.start();
        const QString erro = importa();
        EXPECT_LT(relogio.elapsed(), 2000);
        return erro;
    };

    EscolheCte(false);
    dialogo->edt_ChaveAcesso->SetText(fifo);
    dialogs.Expect(QStringLiteral("é um pipe, e a importação lê apenas arquivos comuns."));
    noPrazo([this] {
        Clica();
        return QString();
    });
    dialogo->edt_ChaveAcesso->SetText(esparso);
    dialogs.Expect(acima);
    noPrazo([this] {
        Clica();
        return QString();
    });

    EscolheCte(true);
    dialogo->edt_ChaveAcesso->SetText(pasta.path());
    const QString destino = backup.filePath(QStringLiteral("movidos"));
    dialogo->edtCaminhoBackup->SetText(destino);
    dialogo->edtChaveAcesso->SetText(kChaveCte200);
    // The folder's last file with the key: the sparse one.
    dialogs.Expect(acima);
    EXPECT_EQ(noPrazo([this] { return Importa(); }), QString());
    EXPECT_TRUE(QFile::exists(esparso));
    EXPECT_FALSE(QDir(destino).exists());
    // With only the pipe left, the folder has no file of the key.
    QFile::remove(esparso);
    dialogs.Expect(QStringLiteral("Arquivo xml não encontrado!"));
    EXPECT_EQ(noPrazo([this] { return Importa(); }), QString());

    EXPECT_EQ(dialogs.Pending(), 0);
    EXPECT_TRUE(mostrados.empty());
    EXPECT_TRUE(testing::Linha(db, "SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :P0", {kChaveCte200})
                    .empty());
}

TEST_F(DadosXmlTest, DeveloperModeReadsTheNFeFromAFile)
{
    QTemporaryDir pasta;
    Grava(pasta.filePath(QStringLiteral("nota.xml")), QByteArray::fromStdString(Amostra("nfe-3.10.xml")));
    Prepara();
    dialogo->show();
    ui::testing::PressKey(dialogo, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dialogo->windowTitle(), QStringLiteral("Dados XML - Modo Desenvolvedor Ativado"));
    dialogo->edt_ChaveAcesso->SetText(pasta.filePath(QStringLiteral("nota")));
    EXPECT_EQ(Importa(), QString());
    ASSERT_EQ(mostrados.size(), 1u);
    EXPECT_EQ(mostrados[0].formulario, QStringLiteral("F_Nota_Entrada_DE_PARA_Produtos_V2_Novo"));
    EXPECT_TRUE(manager.Diario().isEmpty());
    ui::testing::PressKey(dialogo, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dialogo->windowTitle(), QStringLiteral("Dados XML"));
    dialogo->hide();
}

// "Importa XML" of the workbench opens the dialog it made at its creation,
// for the company of its company box.
TEST_F(DadosXmlTest, TheWorkbenchMenuOpensTheDialogForItsCompany)
{
    auto* bancada =
        dynamic_cast<entry_invoice::TF_Nota_Entrada_Novo*>(core::Road<core::IWorkbenchNotaEntrada>::Get().Cria());
    ASSERT_NE(bancada, nullptr);
    bancada->Show();
    ui::testing::Activate(bancada);
    ASSERT_NE(bancada->F_Dados_XML_Novo, nullptr);
    TF_Dados_XML_Novo* daBancada = F_Dados_XML_Novo;
    ASSERT_NE(daBancada, dialogo);

    bancada->Combo_Empresa->SetKeyValue(0);
    bancada->Combo_EmpresaCloseUp();
    dialogs.Expect(QStringLiteral("Empresa não foi selecionada. Escolha uma empresa: \"<Todas>\" vale apenas para a "
                                   "lista de Notas de Entrada."));
    bancada->ImportaXML1->Click();
    EXPECT_EQ(dialogs.Pending(), 0);

    bancada->Combo_Empresa->SetKeyValue(1);
    bancada->Combo_EmpresaCloseUp();
    QString titulo;
    ui::testing::InNextModal([&](QWidget* janela) {
        titulo = janela->windowTitle();
        ui::testing::Screenshot(janela, QStringLiteral("dados_xml"));
        static_cast<ui::Form*>(janela)->SetModalResult(ui::mrCancel);
    });
    bancada->ImportaXML1->Click();
    EXPECT_EQ(titulo, QStringLiteral("Dados XML"));
    EXPECT_EQ(daBancada->codEmpresa, 1);
    // Released with the workbench.
    bancada->Free();
    EXPECT_EQ(F_Dados_XML_Novo, nullptr);
}

// The earlier forms shown on their documents: the current engine loads the
// header, the payables and the references each layout brings.
TEST_F(DadosXmlTest, TheEarlierFormsLoadTheirDocuments)
{
    struct Carga {
        QString documento, emissao;
        bool emissaoEditavel = false;
        QStringList titulos;
        QStringList referencias;
    };
    std::vector<Carga> cargas;
    aoMostrar = [&](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) {
        f.show();
        Carga c;
        c.documento = f.L_Documento->Caption();
        c.emissao = f.edt_DataEmi->IsEmpty() ? QString() : f.edt_DataEmi->Date().toString(u"dd/MM/yyyy");
        c.emissaoEditavel = f.edt_DataEmi->Enabled();
        for (f.RxMTitulos->First(); !f.RxMTitulos->Eof(); f.RxMTitulos->Next())
            c.titulos << f.RxMTitulos->FieldByName(u"NumeroDuplicata").AsString() + u' ' +
                             f.RxMTitulos->FieldByName(u"Valor").AsString() + u' ' +
                             f.RxMTitulos->FieldByName(u"DataVencimento").AsString();
        for (f.RxMemoryDocRelacionados->First(); !f.RxMemoryDocRelacionados->Eof(); f.RxMemoryDocRelacionados->Next())
            c.referencias << f.RxMemoryDocRelacionados->FieldByName(u"especie").AsString() + u' ' +
                                 f.RxMemoryDocRelacionados->FieldByName(u"Nota").AsString();
        ui::testing::Screenshot(&f, QStringLiteral("importacao_anterior_%1").arg(cargas.size()));
        cargas.push_back(c);
        f.hide();
    };
    ImportaUmDeCadaLayout();
    ASSERT_EQ(cargas.size(), 4u);
    // NF-e 2.00: the date of dEmi, fixed.
    EXPECT_EQ(cargas[0].documento, QStringLiteral("866051"));
    EXPECT_EQ(cargas[0].emissao, QStringLiteral("01/10/2014"));
    EXPECT_FALSE(cargas[0].emissaoEditavel);
    EXPECT_EQ(cargas[0].titulos.size(), 1);
    // NF-e 3.10: the date of dhEmi, fixed; its one duplicate.
    EXPECT_EQ(cargas[1].documento, QStringLiteral("30"));
    EXPECT_EQ(cargas[1].emissao, QStringLiteral("15/03/2017"));
    EXPECT_FALSE(cargas[1].emissaoEditavel);
    EXPECT_EQ(cargas[1].titulos, QStringList{QStringLiteral("000030-1 19466,3 20/10/2016")});
    // CT-e 1.04: the sender's twenty NF-e.
    EXPECT_EQ(cargas[2].referencias.size(), 20);
    EXPECT_TRUE(cargas[2].referencias.front().startsWith(u"NFe"));
    // CT-e 2.00: the bill and the two dup after it; a paper note and an NF-e.
    ASSERT_EQ(cargas[3].titulos.size(), 3);
    EXPECT_EQ(cargas[3].titulos[0], QStringLiteral("777 980 12/05/2014"));
    EXPECT_EQ(cargas[3].titulos[1], QStringLiteral("777  12/05/2014"));
    ASSERT_EQ(cargas[3].referencias.size(), 2);
    EXPECT_EQ(cargas[3].referencias[0], QStringLiteral("NFP 4512"));
    EXPECT_TRUE(cargas[3].referencias[1].startsWith(u"NFe"));
}

// "Data Emissão" shows the document's date for every layout the forms read:
// dEmi of NF-e 2.00, dhEmi of the later NF-e and of the CT-e.
TEST_F(DadosXmlTest, TheEmissionDateOfEveryLayoutIsShown)
{
    Fornecedor(9203, "68252816000146", "Friozer Comercio, Distribuicao e Logistica Ltda");
    QTemporaryDir pasta;
    struct Layout {
        const char* nome;
        QString chave;             // an NF-e by its key
        QByteArray arquivo;        // a CT-e from a file
        QDate emissao;
    };
    const std::vector<Layout> layouts = {
        {"NF-e 2.00", kChave200, {}, QDate(2014, 10, 1)},
        {"NF-e 3.10", kChave310, {}, QDate(2017, 3, 15)},
        {"NF-e 4.00", kChave400, {}, QDate(2021, 7, 22)},
        {"CT-e 1.04", {}, QByteArray::fromStdString(Amostra("cte-1.04.xml")), QDate(2012, 12, 1)},
        {"CT-e 2.00", {}, FixtureAnterior(QStringLiteral("cte-2.00-frete.xml")), QDate(2014, 5, 12)},
        {"CT-e 3.00", {}, QByteArray::fromStdString(Amostra("cte-3.00.xml")), QDate(2018, 10, 31)},
        {"CT-e 4.00", {}, QByteArray::fromStdString(Amostra("cte-4.00.xml")), QDate(2024, 3, 27)},
    };
    NoManager(kChave200, Amostra("nfe-2.00.xml"));
    NoManager(kChave310, Amostra("nfe-3.10.xml"));
    NoManager(kChave400, Amostra("nfe-4.00-3-items.xml"));
    Prepara();
    for (const Layout& l : layouts) {
        QDate vista;
        bool mostrado = false;
        aoMostrar = [&](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) {
            f.show();
            mostrado = true;
            vista = f.edt_DataEmi->IsEmpty() ? QDate() : f.edt_DataEmi->Date();
            f.hide();
        };
        if (l.chave.isEmpty()) {
            EscolheCte(false);
            const QString arquivo = pasta.filePath(QString::fromLatin1(l.nome).remove(u' ') + QStringLiteral(".xml"));
            Grava(arquivo, l.arquivo);
            dialogo->edt_ChaveAcesso->SetText(arquivo);
        } else {
            dialogo->RGPTIPO->SetItemIndex(0);
            dialogo->edt_ChaveAcesso->SetText(l.chave);
        }
        EXPECT_EQ(Importa(), QString()) << l.nome;
        EXPECT_TRUE(mostrado) << l.nome;
        EXPECT_EQ(vista, l.emissao) << l.nome;
    }
    EXPECT_EQ(dialogs.Pending(), 0);
}

// Esc in the import form: with the clerk's work changed it asks before the
// work is lost (Cancel keeps everything, No closes); untouched, it closes.
TEST_F(DadosXmlTest, EscAsksBeforeTheClerksWorkIsLost)
{
    NoManager(kChave310, Amostra("nfe-3.10.xml"));
    Prepara();
    const QString pergunta = QStringLiteral("Dados alterados. Deseja gravar o registro?");
    struct Caso {
        const char* nome;
        std::function<void(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo&)> muda;  // null: nothing changed
    };
    const std::vector<Caso> casos = {
        {"nada mudou", nullptr},
        {"data de entrada", [](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) { f.edt_Data->SetDate(QDate(2017, 3, 20)); }},
        {"categoria",
         [](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) {
             f.edt_Data->SetDate(QDate(2017, 3, 20));
             ui::testing::ReplaceText(&f, QStringLiteral("edt_CategoriaEntrada"),
                                      QString::number(testing::kCategoriaTeste));
             ui::testing::PressKey(&f, Qt::Key_Tab);
             QApplication::processEvents();
         }},
    };
    for (const Caso& c : casos) {
        bool fechou = false;
        int perguntas = 0;
        aoMostrar = [&](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) {
            ui::testing::WhileModal([&] {
                ui::testing::Activate(&f);
                if (c.muda) {
                    c.muda(f);
                    const QDate entrada = f.edt_Data->Date();
                    const QString categoria = f.edt_CategoriaEntrada->Text();
                    const int linhas = f.RxMemoryData->FetchedCount();
                    dialogs.Expect(pergunta, ui::mrCancel);
                    ui::testing::PressKey(&f, Qt::Key_Escape);
                    QApplication::processEvents();
                    EXPECT_TRUE(f.isVisible()) << c.nome << ": Cancel keeps the form";
                    EXPECT_EQ(f.edt_Data->Date(), entrada) << c.nome;
                    EXPECT_EQ(f.edt_CategoriaEntrada->Text(), categoria) << c.nome;
                    EXPECT_EQ(f.RxMemoryData->FetchedCount(), linhas) << c.nome;
                    dialogs.Expect(pergunta, ui::mrNo);
                    perguntas = 2;
                }
                ui::testing::PressKey(&f, Qt::Key_Escape);
            });
            f.ShowModal();
            fechou = !f.isVisible();
        };
        const std::size_t antes = dialogs.Seen().size();
        dialogo->edt_ChaveAcesso->SetText(kChave310);
        EXPECT_EQ(Importa(), QString()) << c.nome;
        EXPECT_TRUE(fechou) << c.nome;
        EXPECT_EQ(dialogs.Pending(), 0) << c.nome;
        ASSERT_EQ(dialogs.Seen().size(), antes + std::size_t(perguntas)) << c.nome;
        for (std::size_t i = antes; i < dialogs.Seen().size(); ++i)
            EXPECT_EQ(dialogs.Seen()[i].buttons, ui::mbYesNoCancel) << c.nome;
    }
    EXPECT_TRUE(testing::Linha(db, "SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :P0", {kChave310})
                    .empty());
}

// The entry category maps each layout's rows through the current engine: a
// row per item of an NF-e, a row per freight component of an earlier CT-e.
TEST_F(DadosXmlTest, TheCategoryMapsTheRowsOfEachLayout)
{
    db.ExecSQL(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL"));
    // The entry CFOPs learned for the samples bring IPI situation 49 by
    // default: only the first generation takes it.
    testing::Aprende(db, "NAT", "6101", "2403");
    testing::Aprende(db, "NAT", "5101", "1403");
    testing::Aprende(db, "IPI", "053", "49");
    db.ExecSQL(QStringLiteral("UPDATE VORNA_MAT.NATUREZA_OPERACAO SET CST_PADRAO_IPI = '49' "
                              "WHERE CODIGO_NATUREZA_OPERACAO IN ('1403', '2403')"));
    std::vector<QStringList> linhas;
    aoMostrar = [&](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) {
        f.show();
        ui::testing::Activate(&f);
        f.edt_Data->SetDate(QDate(2017, 3, 20));
        ui::testing::ReplaceText(&f, QStringLiteral("edt_CategoriaEntrada"), QString::number(testing::kCategoriaTeste));
        ui::testing::PressKey(&f, Qt::Key_Tab);
        QApplication::processEvents();
        QStringList l;
        data::MemTable& t = *f.RxMemoryData;
        for (t.First(); !t.Eof(); t.Next())
            l << t.FieldByName(u"ProdutoDescricao").AsString() + u'|' + t.FieldByName(u"ProdutoValor").AsString() +
                     u'|' + t.FieldByName(u"IcmsDe").AsString() + u'|' + t.FieldByName(u"IpiDe").AsString() + u'|' +
                     t.FieldByName(u"CfopPara").AsString() + u'|' + t.FieldByName(u"IpiPara").AsString();
        if (f.Documento().tipo == TipoDocumento::NFe) {
            // The document's IPI grows neither the net value nor the PIS base.
            t.First();
            l << QStringLiteral("liquido|") + t.FieldByName(u"ProdutoValorLiquido").AsString() + u'|' +
                     t.FieldByName(u"BaseCalculoPIS").AsString();
            // The clerk gives the row without a learned CFOP one that brings
            // a default IPI situation.
            t.Last();
            t.Edit();
            t.FieldByName(u"CfopPara").SetAsString(linhas.empty() ? QStringLiteral("2403") : QStringLiteral("1403"));
            t.Post();
            l << QStringLiteral("digitado|") + t.FieldByName(u"IpiPara").AsString();
        }
        ui::testing::Screenshot(&f, QStringLiteral("importacao_anterior_mapeada_%1").arg(linhas.size()));
        ui::testing::ExpectColumnsShownWhole(f.cxGrid1DBBandedTableView1, ui::testing::LastColumn::Scrolls);
        linhas.push_back(l);
        f.hide();
    };
    ImportaUmDeCadaLayout();
    ASSERT_EQ(linhas.size(), 4u);
    // NF-e 2.00, first form: three items, the document's ICMS and IPI codes.
    // The mapping's own IPI lookup decides the mapped rows; a CFOP the clerk
    // gives brings its default IPI situation in the first generation only.
    EXPECT_EQ(linhas[0], (QStringList{QStringLiteral("Botao do fecho|18,53|500|50|2403|"),
                                      QStringLiteral("Peca de engate|45,26|500|50|2403|"),
                                      QStringLiteral("Embreagem|48,98|500|50||"), QStringLiteral("liquido|18,53|18,53"),
                                      QStringLiteral("digitado|49")}));
    ASSERT_EQ(linhas[1].size(), 3);
    EXPECT_TRUE(linhas[1][0].endsWith(u"|19466,3|100|55|1403|")) << linhas[1][0].toStdString();
    EXPECT_EQ(linhas[1][1], QStringLiteral("liquido|19466,3|19466,3"));
    EXPECT_EQ(linhas[1][2], QStringLiteral("digitado|"));
    // An earlier CT-e: a row per component; a component without parameters
    // is taken as IPI 053, learned as 49.
    EXPECT_EQ(linhas[2], QStringList{QStringLiteral("84, 2 - COLETA|1118,35|00|053||49")});
    EXPECT_EQ(linhas[3],
              (QStringList{QStringLiteral("FRETE PESO|900|00|053||49"), QStringLiteral("PEDAGIO|80|00|053||49")}));
}

// A clerk's whole road: the NF-e 3.10 by its key from the manager server,
// mapped, saved with the bytes the server sent, and opened for review.
TEST_F(DadosXmlTest, AnNFeByKeyIsSavedAndOpenedForReview)
{
    testing::PreparaGravacaoAnterior(db);
    db.ExecSQL(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL"));
    standIn.Conn().Session().userName = QStringLiteral("DEMO");
    const std::string xml = Amostra("nfe-3.10.xml");
    NoManager(kChave310, xml);
    std::vector<double> abertas;
    dialogo->abreNotaImportada = [&](double empresa, double sequencial) {
        EXPECT_EQ(empresa, 1);
        abertas.push_back(sequencial);
    };
    QString falha;
    aoMostrar = [&](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) {
        f.show();
        ui::testing::Activate(&f);
        testing::InformaCategoria(f, QDate::currentDate(), testing::kCategoriaTeste);
        testing::Completa(f, {{QStringLiteral("IpiPara"), QStringLiteral("49")}});
        try {
            f.B_GravaClick();
        } catch (const std::exception& erro) {
            falha = QString::fromUtf8(erro.what());
        }
    };
    Prepara();
    dialogo->edt_ChaveAcesso->SetText(kChave310);
    dialogs.Expect(QStringLiteral("Documento 30 - Dados Importados com sucesso."));
    EXPECT_EQ(Importa(), QString());
    EXPECT_EQ(falha.toStdString(), "");
    EXPECT_EQ(dialogs.Pending(), 0);
    const auto nota = testing::Linha(db,
                                     "SELECT SEQUENCIAL_NOTA_ENTRADA, ARQUIVO_XML, CODIGO_FORNECEDOR FROM "
                                     "VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :P0",
                                     {kChave310});
    ASSERT_FALSE(nota.empty());
    EXPECT_EQ(nota[1].toByteArray(), QByteArray::fromStdString(xml));
    EXPECT_EQ(nota[2].toInt(), 9202);
    EXPECT_EQ(abertas, std::vector<double>{nota[0].toDouble()});
    EXPECT_EQ(F_Nota_Entrada_DE_PARA_Produtos_V2_Novo, nullptr);
}

// A "|" inside a signed text is the issuer's: the manager's framing comes
// off around the document only, and the note is checked and saved with the
// bytes the issuer signed, however the answer was framed.
TEST_F(DadosXmlTest, AVerticalBarInsideTheDocumentIsKeptAndSigned)
{
    testing::PreparaGravacaoAnterior(db);
    db.ExecSQL(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL"));
    standIn.Conn().Session().userName = QStringLiteral("DEMO");
    std::string original = testing::Amostra("nfe-3.10.xml");
    const std::string de = "<xProd>DELFOS 80 MESCLA";
    ASSERT_NE(original.find(de), std::string::npos);
    original.replace(original.find(de), de.size(), "<xProd>DELFOS 80 | MESCLA");
    const QByteArray xml = test::AssinadoComoEmitente(QByteArray::fromStdString(original));
    const struct {
        const char* nome;
        QByteArray resposta;
    } casos[] = {
        {"as the document", xml},
        {"framed by the delimiter", "|" + xml + "|\r\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        db.ExecSQL(QStringLiteral("DELETE FROM VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = '") + kChave310 +
                   u'\'');
        NoManager(kChave310, xml.toStdString());
        manager.InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfe/xml"), c.resposta);
        QString falha, aviso;
        aoMostrar = [&](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) {
            aviso = f.lbVerificacao->Caption();
            f.show();
            ui::testing::Activate(&f);
            testing::InformaCategoria(f, QDate::currentDate(), testing::kCategoriaTeste);
            testing::Completa(f, {{QStringLiteral("IpiPara"), QStringLiteral("49")}});
            try {
                f.B_GravaClick();
            } catch (const std::exception& erro) {
                falha = QString::fromUtf8(erro.what());
            }
        };
        Prepara();
        dialogo->edt_ChaveAcesso->SetText(kChave310);
        dialogs.Expect(QStringLiteral("Dados Importados com sucesso."));
        EXPECT_EQ(Importa(), QString());
        EXPECT_EQ(falha.toStdString(), "");
        EXPECT_FALSE(aviso.contains(u"assinatura")) << aviso.toStdString();
        EXPECT_EQ(dialogs.Pending(), 0);
        const auto nota = testing::Linha(
            db, "SELECT ARQUIVO_XML FROM VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :P0", {kChave310});
        ASSERT_FALSE(nota.empty());
        EXPECT_EQ(nota[0].toByteArray(), xml) << "stored byte for byte";
    }
}

} // namespace
} // namespace ne::xml_import
