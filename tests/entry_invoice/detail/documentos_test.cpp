// The fiscal document in the detail window: the access key of a new NF-e
// typed by hand, checked against the loopback XML database and manager
// server (what each answer does to the key's state, to the SEFAZ panel and
// to the save), and the transport tab of a CT-e.
#include "entry_invoice/record/copias_anexos.h"
#include "entry_invoice/detail/boletim_nota.h"
#include "entry_invoice/detail/comissao_nota.h"
#include "entry_invoice/detail/contabil_nota.h"
#include "entry_invoice/detail/dados_importacao.h"
#include "entry_invoice/detail/documento_fiscal.h"
#include "entry_invoice/detail/detalhes_nota.h"
#include "entry_invoice/detail/documentos_referenciados_nota.h"
#include "entry_invoice/detail/documentos_relacionados.h"
#include "entry_invoice/detail/documentos_relacionados_aba.h"
#include "entry_invoice/detail/historico_ordem_compra.h"
#include "entry_invoice/detail/itens_aba.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/transporte_nota.h"
#include "entry_invoice/closing/itens_fechamento.h"
#include "platform/ui/prompts.h"
#include "entry_invoice/record/itens_nota.h"
#include "entry_invoice/workbench/nota_entrada_novo.h"

#include "core/module_roads.h"
#include "core/string_utils.h"
#include "fakes/manager_fake.h"
#include "fakes/xml_database_fake.h"
#include "forms/pesquisa_global.h"
#include "forms/pesquisa_global_antiga.h"
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/menu.h"
#include "platform/util/abort.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace ne::entry_invoice {
namespace {

using test::RespostaManager;
using test::RespostaXmlDb;
using ui::testing::ClickButton;
using ui::testing::ReplaceText;

const QString kNaoPermitida = QStringLiteral("Não é permitido gravar essa Nota com a Chave de acesso ");

class DocumentosTest : public ::testing::Test {
protected:
    DocumentosTest()
    {
        ui::App();
        standIn.Conn().Session().company = 1;
        if (!forms::F_PesquisaGlobal)
            ui::Form::CreateForm(forms::F_PesquisaGlobal, nullptr);
        if (!forms::F_PesquisaGlobal5)
            ui::Form::CreateForm(forms::F_PesquisaGlobal5, nullptr);
        Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 0, OBRIGATORIO_ORDEM_COMPRA = 0 "
                            "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"));
        Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA_PARAMETROS SET CONSULTA_CHAVE_ACESSO_SEFAZ = 1 "
                            "WHERE CODIGO_EMPRESA = 1"));
        cnpjEmpresa = core::SomenteNumeros(
            Scalar(QStringLiteral("SELECT CGC FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1")).toString());
        manager = std::make_unique<test::ManagerFake>(cnpjEmpresa, QStringLiteral("SERRA_AZUL"), QStringLiteral("integra"),
                                                      QStringLiteral("s3nh%40"));
        Exec(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET XML_HOST = :HOST, XML_PORTA = :PORTA, XML_USUARIO = 'integra', "
                            "XML_SENHA = 's3nh@', XMLDB_ENDERECO = :ENDERECO WHERE CODIGO_EMPRESA = 1"),
             ne::test::Valores({{"HOST", manager->Host()},
                                {"PORTA", manager->Porta()},
                                {"ENDERECO", xmlDb.BaseUrl().toString()}}));
        // The other company's group: the check must not take the session's.
        Exec(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET XML_GRUPO = 'OUTRO_GRUPO' WHERE CODIGO_EMPRESA = 2"));
        bancada = dynamic_cast<TF_Nota_Entrada_Novo*>(core::Road<core::IWorkbenchNotaEntrada>::Get().Cria());
        bancada->Show();
        ui::testing::Activate(bancada);
    }
    ~DocumentosTest() override
    {
        if (bancada)
            bancada->Free();
    }

    TF_Nota_Entrada_Detalhe_Novo& Detalhe() { return *F_Nota_Entrada_Detalhe_Novo; }
    void Exec(const QString& sql, data::Params params = {}) { standIn.Db().ExecSQL(sql, params); }
    QVariant Scalar(const QString& sql, const data::Params& params = {})
    {
        const std::vector<QVariant> linha = standIn.Db().SelectRow(sql, params);
        return linha.empty() ? QVariant() : linha.front();
    }
    // The key of an NF-e of supplier 102 (PR), with its check digit.
    static QString Chave(int numero)
    {
        const QString corpo = QStringLiteral("41") + QDate::currentDate().toString(QStringLiteral("yyMM")) +
                              QStringLiteral("2345678900019555001") + QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0')) +
                              QStringLiteral("1") + QStringLiteral("%1").arg(numero, 8, 10, QLatin1Char('0'));
        return corpo + core::Modulo11(corpo, 9, false);
    }
    static void Sai(TF_Nota_Entrada_Detalhe_Novo& f)
    {
        ui::FocusControl(f.DBEdit10);
        QApplication::processEvents();
    }
    // A new invoice of category 2: a CT-e, its model set by the category.
    static data::Query& NovoCte(TF_Nota_Entrada_Detalhe_Novo& f)
    {
        ReplaceText(&f, QStringLiteral("DBEdit28"), QStringLiteral("2"));
        Sai(f);
        data::Query& nota = *f.MainTable;
        EXPECT_EQ(nota.FieldByName(u"CODIGO_MODELO_DOCUMENTO").AsString(), QStringLiteral("57"));
        return nota;
    }
    // A new NF-e of category 1 from supplier 102, its key typed and left;
    // `depois` runs on the window, which it must close.
    void NovaNFe(int numero, const std::function<void(TF_Nota_Entrada_Detalhe_Novo&)>& depois)
    {
        ui::testing::WhileModal([&] {
            TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
            ReplaceText(&f, QStringLiteral("DBEdit28"), QStringLiteral("1"));
            ReplaceText(&f, QStringLiteral("DBEdit1"), QStringLiteral("102"));
            ReplaceText(&f, QStringLiteral("DBEdtSerie"), QStringLiteral("1"));
            ReplaceText(&f, QStringLiteral("DBEdit4"), QString::number(numero));
            f.MainTable->FieldByName(u"DATA_EMISSAO").SetValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
            ReplaceText(&f, QStringLiteral("DBEdit7"), QStringLiteral("100"));
            ReplaceText(&f, QStringLiteral("DBEdit_ChaveAcessoNFe"), Chave(numero));
            EXPECT_TRUE(f.Documento->PnConsultaChaveAcesso->Visible()) << "a new NF-e of a company that checks keys";
            Sai(f);
            depois(f);
        });
        ClickButton(bancada, QStringLiteral("B_Novo"));
    }
    // A return of client 501 in category 21 (bulletins), with freight and IPI of its own.
    void InsereDevolucao(int chave, int numero)
    {
        Exec(QStringLiteral(
                 "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_CLIENTE, CODIGO_EMPRESA, NOTA_ENTRADA, "
                 "SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS, SENHA, ORIGEM, CONFERIDA, "
                 "SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE, ID_MODELO_DOCUMENTO_EFD, IMPORTADA, "
                 "TIPO_DOCUMENTOS_RELACIONADOS, DESCONTOS, DESPESAS_ACESSORIAS, FRETE, VALOR_IPI, SUBSTITUICAO_ICMS, "
                 "VALOR_SERVICO, VALOR_FCP_ST) VALUES (:NOTA, 501, 1, :NUMERO, '1', 'NF', TRUNC(SYSDATE) - 1, TRUNC(SYSDATE), "
                 "20, 0, :SENHA, 'M', 'N', 'A', 21, 1, 'C', 1, 0, 'NE', 0, 0, 15, 5, 0, 0, 0)"),
             ne::test::Valores({{"NOTA", chave}, {"NUMERO", numero}, {"SENHA", chave}}));
    }
    // An open invoice of category 1 from that supplier, of 100.
    void InsereNota(int chave, int fornecedor)
    {
        Exec(QStringLiteral(
                 "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, "
                 "NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS, SENHA, ORIGEM, "
                 "CONFERIDA, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE, ID_MODELO_DOCUMENTO_EFD, "
                 "IMPORTADA, TIPO_DOCUMENTOS_RELACIONADOS, DESCONTOS, DESPESAS_ACESSORIAS, FRETE, VALOR_IPI, "
                 "SUBSTITUICAO_ICMS, VALOR_SERVICO, VALOR_FCP_ST) VALUES (:NOTA, :FORNECEDOR, 1, :NUMERO, '1', 'NF', "
                 "TRUNC(SYSDATE) - 3, TRUNC(SYSDATE) - 2, 100, 100, :SENHA, 'M', 'N', 'A', 1, 1, 'C', 1, 0, 'NE', 0, 0, 0, 0, "
                 "0, 0, 0)"),
             ne::test::Valores({{"NOTA", chave}, {"FORNECEDOR", fornecedor}, {"NUMERO", chave}, {"SENHA", chave}}));
    }
    // Runs `passos` on the dialog of that class once it is the modal window
    // on top (a dialog opened from the modal detail window).
    template <class Dialogo>
    static void NoDialogo(std::function<void(Dialogo&)> passos, int tentativas = 500)
    {
        QTimer::singleShot(10, [=] {
            if (auto* dialogo = dynamic_cast<Dialogo*>(QApplication::activeModalWidget()); dialogo && dialogo->isVisible())
                passos(*dialogo);
            else if (tentativas > 0)
                NoDialogo<Dialogo>(passos, tentativas - 1);
            else
                ADD_FAILURE() << "the dialog did not open";
        });
    }
    // The workbench's list with every state, on that invoice.
    void ListaNaNota(int chave)
    {
        for (auto& caixa : bancada->CaixasSituacao())
            caixa.caixa->SetChecked(true);
        bancada->DataInicialEd->SetDate(QDate::currentDate().addDays(-30));
        ClickButton(bancada, QStringLiteral("btnLocaliza"));
        ASSERT_TRUE(bancada->Q_Nota_Entrada->Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), double(chave)));
    }
    // The detail window that button of the workbench opens; `passos` run on
    // it and the clerk leaves it.
    void NaJanela(const char* botao, const std::function<void(TF_Nota_Entrada_Detalhe_Novo&)>& passos)
    {
        ui::testing::WhileModal([&] {
            TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
            passos(f);
            ClickButton(&f, QStringLiteral("B_Sair"));
        });
        ClickButton(bancada, QString::fromLatin1(botao));
    }
    // That stored invoice opened for a change from the list; `passos` run on
    // the window, the clerk leaves it, and no window raised an error.
    void AlteraNota(int chave, const std::function<void(TF_Nota_Entrada_Detalhe_Novo&)>& passos)
    {
        ListaNaNota(chave);
        NaJanela("B_Altera", passos);
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    }
    int Gravadas(int numero)
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = :NUMERO"),
                      ne::test::Valores({{"NUMERO", numero}}))
            .toInt();
    }
    // The save is refused for the key's state; the user leaves without saving.
    void GravaRecusadaESai(TF_Nota_Entrada_Detalhe_Novo& f, const QString& situacao)
    {
        dialogs.Expect(kNaoPermitida);
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        EXPECT_EQ(f.Estado.ErroChaveAcessoSefaz, situacao);
        ClickButton(&f, QStringLiteral("B_Grava"));
        EXPECT_TRUE(f.isVisible());
        ClickButton(&f, QStringLiteral("B_Sair"));
    }

    // The application exists before the fakes' servers do.
    bool aplicacao = (ui::App(), true);
    test::StandInDb standIn;
    ui::testing::ScriptedDialogs dialogs;
    test::XmlDatabaseFake xmlDb;
    std::unique_ptr<test::ManagerFake> manager;
    QString cnpjEmpresa;
    TF_Nota_Entrada_Novo* bancada = nullptr;
    QStringList erros;
    ui::testing::ErrorCollector coletor{erros};
};

TEST_F(DocumentosTest, AnAuthorisedKeyIsSavedAfterOneQueryOfTheInvoicesCompany)
{
    xmlDb.Responde(RespostaXmlDb::Autorizada);
    NovaNFe(9201, [](TF_Nota_Entrada_Detalhe_Novo& f) {
        EXPECT_EQ(f.Estado.ErroChaveAcessoSefaz, QStringLiteral("N"));
        EXPECT_TRUE(f.Documento->SBResultadoSefazOk->Visible());
        EXPECT_FALSE(f.Documento->SBResultadoSefazErro->Visible());
        EXPECT_TRUE(f.Documento->TimerSefaz->Enabled()) << "the timer runs again after the query";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor is back";
        ui::testing::Screenshot(&f, QStringLiteral("detalhe_chave_autorizada"));
        // Leaving the same key again asks nothing more.
        ui::FocusControl(f.DBEdit_ChaveAcessoNFe);
        Sai(f);
        ClickButton(&f, QStringLiteral("B_Grava"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Gravadas(9201), 1);
    ASSERT_EQ(xmlDb.Requests().size(), 1);
    EXPECT_TRUE(manager->Requests().isEmpty()) << "an authorised key needs no synchronisation";
    const QString pedido = QString::fromUtf8(xmlDb.Requests()[0].body);
    EXPECT_TRUE(pedido.contains(QStringLiteral("<grupo xsi:type=\"xsd:string\">SERRA_AZUL</grupo>")));
    EXPECT_TRUE(pedido.contains(QStringLiteral("<cnpj xsi:type=\"xsd:string\">") + cnpjEmpresa + u'<'));
    EXPECT_TRUE(pedido.contains(QStringLiteral(" chave like '") + Chave(9201) + u'\''));
}

TEST_F(DocumentosTest, LeavingTheCompanyChecksTheKeyAgainForIt)
{
    xmlDb.Responde(RespostaXmlDb::Autorizada);
    dialogs.Expect(QStringLiteral("Não é permitido gravar essa Nota pois ela se encontra CANCELADA na SEFAZ!"));
    dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
    NovaNFe(9203, [this](TF_Nota_Entrada_Detalhe_Novo& f) {
        ASSERT_EQ(xmlDb.Requests().size(), 1);
        // Meanwhile SEFAZ has the note cancelled: the company's exit asks again.
        xmlDb.Responde(RespostaXmlDb::Cancelada);
        ReplaceText(&f, QStringLiteral("DBEdit5"), QStringLiteral("1"));
        Sai(f);
        EXPECT_EQ(xmlDb.Requests().size(), 2);
        EXPECT_EQ(f.Estado.ErroChaveAcessoSefaz, QStringLiteral("CANCELADA"));
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    EXPECT_EQ(Gravadas(9203), 0);
}

TEST_F(DocumentosTest, ACancelledKeyRefusesTheSave)
{
    xmlDb.Responde(RespostaXmlDb::Cancelada);
    dialogs.Expect(QStringLiteral("Não é permitido gravar essa Nota pois ela se encontra CANCELADA na SEFAZ! Por favor, "
                                  "verifique!"));
    NovaNFe(9202, [this](TF_Nota_Entrada_Detalhe_Novo& f) {
        EXPECT_EQ(f.Documento->LblResultadoSefaz->Caption(), QStringLiteral("Nota Cancelada na SEFAZ!"));
        EXPECT_TRUE(f.Documento->SBResultadoSefazErro->Visible());
        GravaRecusadaESai(f, QStringLiteral("CANCELADA"));
    });
    EXPECT_EQ(Gravadas(9202), 0);
    EXPECT_TRUE(manager->Requests().isEmpty());
}

TEST_F(DocumentosTest, AKeyNotFoundIsSynchronisedQueriedAgainAndThenRefused)
{
    struct Caso {
        const char* nome;
        RespostaXmlDb resposta;
    };
    // A document of another key says nothing of the typed one.
    const Caso casos[] = {{"vazio", RespostaXmlDb::Vazia}, {"outra chave", RespostaXmlDb::OutraChave}};
    int numero = 9210;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        xmlDb.Responde(caso.resposta);
        manager->Responde(RespostaManager::Concluida);
        const int consultas = int(xmlDb.Requests().size());
        dialogs.Expect(QStringLiteral("Nota não localizada na SEFAZ! Pode ser que existam Documentos que não foram "
                                      "sincronizados!\rPor favor, informe a Data de Entrada e Emissão da nota, verifique "
                                      "clicando no botão\r\"Sincronizar com SEFAZ\" e repita a operação! "));
        NovaNFe(++numero, [this](TF_Nota_Entrada_Detalhe_Novo& f) {
            EXPECT_EQ(f.Documento->LblResultadoSefaz->Caption(),
                      QStringLiteral("Nota não localizada na SEFAZ! Tente a opção Sincronizar!"));
            EXPECT_EQ(f.Estado.SincronizaTecnoSpeed, 0) << "the next query may synchronise again";
            GravaRecusadaESai(f, QStringLiteral("NÃO LOCALIZADA"));
        });
        EXPECT_EQ(xmlDb.Requests().size(), consultas + 2) << "queried, synchronised, queried again";
        EXPECT_EQ(Gravadas(numero), 0);
        dialogs.VerifyDone();
    }
    ASSERT_EQ(manager->Requests().size(), 2);
    EXPECT_EQ(manager->Requests()[0].body, QByteArray("arquivo=Documento%3Ddfe"));
}

TEST_F(DocumentosTest, ADocumentTheSynchronisationBringsIsFoundAndSaved)
{
    xmlDb.Responde(RespostaXmlDb::Vazia);
    manager->Responde(RespostaManager::MaisDocumentos);
    manager->AoSincronizar = [this] { xmlDb.Responde(RespostaXmlDb::Autorizada); };
    NovaNFe(9220, [](TF_Nota_Entrada_Detalhe_Novo& f) {
        EXPECT_EQ(f.Estado.ErroChaveAcessoSefaz, QStringLiteral("N"));
        EXPECT_TRUE(f.Documento->SBResultadoSefazOk->Visible());
        ClickButton(&f, QStringLiteral("B_Grava"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Gravadas(9220), 1);
    EXPECT_EQ(manager->Requests().size(), 1);
}

TEST_F(DocumentosTest, TheManagersRefusalIsShownWithoutItsExceptionClass)
{
    xmlDb.Responde(RespostaXmlDb::Vazia);
    manager->Responde(RespostaManager::Excecao);
    NovaNFe(9230, [this](TF_Nota_Entrada_Detalhe_Novo& f) {
        EXPECT_EQ(f.Documento->LblResultadoSefaz->Caption(), QStringLiteral("Licença do grupo expirada"));
        EXPECT_TRUE(f.Documento->SBResultadoSefazErro->Visible());
        GravaRecusadaESai(f, QStringLiteral("NÃO LOCALIZADA"));
    });
    EXPECT_EQ(xmlDb.Requests().size(), 1) << "no query after a refused synchronisation";
}

TEST_F(DocumentosTest, AFailingServiceIsReportedAndLeavesCursorAndTimerAsTheyWere)
{
    struct Caso {
        const char* nome;
        RespostaXmlDb xml;
        RespostaManager resposta;
        const char* erro;
        const char* situacao;
    };
    const Caso casos[] = {
        {"falha SOAP", RespostaXmlDb::FalhaSoap, RespostaManager::Concluida,
         "O serviço de banco de XML recusou a consulta: Grupo SERRA_AZUL sem permissão", "N"},
        {"HTTP 500 do banco de XML", RespostaXmlDb::Http500, RespostaManager::Concluida,
         "O serviço de banco de XML respondeu HTTP 500.", "N"},
        {"banco de XML mudo", RespostaXmlDb::Lenta, RespostaManager::Concluida, "não respondeu no tempo limite", "N"},
        {"HTTP 500 do gerenciador", RespostaXmlDb::Vazia, RespostaManager::Http500,
         "O gerenciador de documentos eletrônicos respondeu HTTP 500.", "NÃO LOCALIZADA"},
    };
    EXPECT_EQ(Detalhe().Documento->TempoLimiteMs, 20000);
    int numero = 9240;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        xmlDb.Responde(caso.xml);
        manager->Responde(caso.resposta);
        erros.clear();
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        QElapsedTimer relogio;
        relogio.start();
        NaJanela("B_Novo", [&](TF_Nota_Entrada_Detalhe_Novo& f) {
            f.Documento->TempoLimiteMs = 800;
            ReplaceText(&f, QStringLiteral("DBEdit28"), QStringLiteral("1"));
            ReplaceText(&f, QStringLiteral("DBEdit_ChaveAcessoNFe"), Chave(++numero));
            Sai(f);
            EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor is back";
            EXPECT_TRUE(f.Documento->TimerSefaz->Enabled()) << "the timer runs again";
            EXPECT_EQ(f.Estado.ErroChaveAcessoSefaz, QString::fromUtf8(caso.situacao));
        });
        EXPECT_LT(relogio.elapsed(), 15000) << "the window does not hang";
        ASSERT_EQ(erros.size(), 1);
        EXPECT_TRUE(erros[0].contains(QString::fromUtf8(caso.erro))) << erros[0].toStdString();
        EXPECT_FALSE(erros[0].contains(QStringLiteral("s3nh"))) << "no password in the message";
        dialogs.VerifyDone();
    }
}

TEST_F(DocumentosTest, AnUnconfiguredManagerNamesWhatIsMissingAndSendsNothing)
{
    Exec(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET XML_PORTA = NULL WHERE CODIGO_EMPRESA = 1"));
    dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
    NaJanela("B_Novo", [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ReplaceText(&f, QStringLiteral("DBEdit28"), QStringLiteral("1"));
        ReplaceText(&f, QStringLiteral("DBEdit_ChaveAcessoNFe"), Chave(9250));
        Sai(f);
        // The delimiter is set: the label's last word is the delimiter's, which empties it.
        EXPECT_EQ(f.Documento->LblResultadoSefaz->Caption(), QString());
    });
    ASSERT_EQ(erros.size(), 1);
    EXPECT_EQ(erros[0], QStringLiteral("Atenção! Host não configurado para CNPJ ") + cnpjEmpresa);
    EXPECT_TRUE(xmlDb.Requests().isEmpty());
    EXPECT_TRUE(manager->Requests().isEmpty());
}

// ------------------------------------------------------------ links of the invoice

TEST_F(DocumentosTest, ADuplicateLinkAndAnApportionmentAboveTheValueAreRefused)
{
    const double nota = Scalar(QStringLiteral("SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM VORNA_MAT.NOTA_ENTRADA")).toDouble();
    const data::Params daNota = ne::test::Valores({{"NOTA", nota}});
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 100 WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
         daNota);
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_INVOICE (ID_NOTA_ENTRADA_INVOICE, SEQUENCIAL_NOTA_ENTRADA, "
                        "ID_INVOICE, VALOR) VALUES (9301, :NOTA, 77, 10)"),
         daNota);
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, "
                        "SEQUENCIAL_NOTA_ENTRADA, TIPO, VALOR_RATEIO) VALUES (9302, :NOTA, 'E', 60)"),
         daNota);
    const auto abortou = [](const std::function<void()>& verificacao) {
        try {
            verificacao();
        } catch (const ne::EAbort&) {
            return true;
        }
        return false;
    };
    // The line itself, or another invoice, is no duplicate.
    EXPECT_FALSE(abortou([&] { RecusaInvoiceDuplicada(nota, 9301, 77); }));
    EXPECT_FALSE(abortou([&] { RecusaInvoiceDuplicada(nota, QVariant(), 78); }));
    dialogs.Expect(QStringLiteral("Operação não permitida ! Selecione uma invoice que não esteja relacionada"));
    EXPECT_TRUE(abortou([&] { RecusaInvoiceDuplicada(nota, QVariant(), 77); }));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_INVOICE WHERE ID_INVOICE = 77")).toInt(), 1)
        << "the linked row stays";

    EXPECT_DOUBLE_EQ(retornaValorPendenteRel(nota), 40);
    EXPECT_FALSE(abortou([&] { validaValorRateioDocRel(nota, QVariant(), 40, 100); })) << "equal to the value";
    dialogs.Expect(QStringLiteral("Atenção! O valor do Rateio dos documentos referenciados de Entrada R$ 100.01 "
                                  "ultrapassou o valor da nota Fiscal R$ 100! Por Favor Verifique!"));
    EXPECT_TRUE(abortou([&] { validaValorRateioDocRel(nota, QVariant(), 40.01, 100); })) << "one cent more";
    EXPECT_FALSE(abortou([&] { validaValorRateioDocRel(nota, 9302, 100, 100); })) << "the line's own amount counted once";
    EXPECT_EQ(retornaRessarcimentoAutomatico(2), QStringLiteral("P"));
    EXPECT_EQ(retornaRessarcimentoAutomatico(99), QString()) << "a company without parameters";
}

// ------------------------------------------------------------ commission closings and contracts

TEST_F(DocumentosTest, APurchaseCommissionClosingMustBeTheSuppliersAndFree)
{
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET VALIDA_COMISSAO_COMPRA = 1, ID_MODELO_DOCUMENTO_EFD = 1 "
                        "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"));
    // Closing 601 is supplier 102's; 603 is another entity's; 604 is taken by another invoice.
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.CONTA_CORRENTE_ENTIDADE (ID_CONTA_CORRENTE_ENTIDADE, ID_ENTIDADE, TIPO, "
                        "DATA_CRIACAO, VALOR, ID_ESPECIE_COMISSAO, ID_HISTORICO_COMISSAO_ENTIDADE, ORIGEM) "
                        "VALUES (604, 102, 'CG', TRUNC(SYSDATE), 10, 1, 1, 'C')"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET ID_CONTA_CORRENTE_ENTIDADE = 604 WHERE SEQUENCIAL_NOTA_ENTRADA = "
                        "(SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM VORNA_MAT.NOTA_ENTRADA)"));
    dialogs.Expect(QStringLiteral("Fornecedor informado na nota diferente da entidade informada no fechamento da comissão!"));
    dialogs.Expect(QStringLiteral("Código de Fechamento não Localizado!\rVerifique se a Comissão Compra foi fechada ou "));
    dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
    NaJanela("B_Novo", [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ReplaceText(&f, QStringLiteral("DBEdit28"), QStringLiteral("1"));
        ReplaceText(&f, QStringLiteral("DBEdit1"), QStringLiteral("102"));
        Sai(f);
        EXPECT_TRUE(f.Pnl_FechamentoComissaEntidade->Visible());
        EXPECT_EQ(f.lblFechamentoComissao->Caption(), QStringLiteral("Fechamento Comissão Compra"));
        data::Query& nota = *f.MainTable;
        for (const char* fechamento : {"603", "604"}) {
            ReplaceText(&f, QStringLiteral("DBE_ComissaoEntidade"), QString::fromLatin1(fechamento));
            Sai(f);
            EXPECT_TRUE(nota.FieldByName(u"ID_CONTA_CORRENTE_ENTIDADE").IsNull()) << fechamento << " is refused";
            EXPECT_EQ(QApplication::focusWidget(), ui::testing::Find<QLineEdit>(&f, QStringLiteral("DBE_ComissaoEntidade")));
        }
        ReplaceText(&f, QStringLiteral("DBE_ComissaoEntidade"), QStringLiteral("601"));
        Sai(f);
        EXPECT_EQ(nota.FieldByName(u"ID_CONTA_CORRENTE_ENTIDADE").AsInteger(), 601);
        // Another partner typed takes the closing away.
        ReplaceText(&f, QStringLiteral("DBEdit1"), QStringLiteral("101"));
        EXPECT_TRUE(nota.FieldByName(u"ID_CONTA_CORRENTE_ENTIDADE").IsNull());
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(DocumentosTest, AContractInstalmentFillsItsValueAndDueDate)
{
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET CONTRATO_DESPESA = 1, ID_MODELO_DOCUMENTO_EFD = 1 "
                        "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"));
    Exec(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, "
                        "VALOR_TITULO, VALOR, DATA_VENCIMENTO, ID_CONTRATO, CODIGO_FORNECEDOR) "
                        "VALUES (9401, 1, 'CT-3/12', 480, 480, TRUNC(SYSDATE) + 20, 1, 102)"));
    // The supplier's contract 1 has one more open instalment; its contract 2
    // is paid off and has nothing left to offer.
    Exec(QStringLiteral("UPDATE VORNA_FIN.CONTRATO SET CODIGO_FORNECEDOR = 102 WHERE ID_CONTRATO = 1"));
    Exec(QStringLiteral("INSERT INTO VORNA_FIN.CONTRATO (ID_CONTRATO, CODIGO_EMPRESA, DESCRICAO, CODIGO_FORNECEDOR) "
                        "VALUES (2, 1, 'LIMPEZA', 102)"));
    Exec(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, "
                        "VALOR_TITULO, VALOR, DATA_VENCIMENTO, ID_CONTRATO, CODIGO_FORNECEDOR) "
                        "VALUES (9402, 1, 'CT-4/12', 480, 480, TRUNC(SYSDATE) + 50, 1, 102)"));
    Exec(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, "
                        "VALOR_TITULO, VALOR, DATA_VENCIMENTO, DATA_BAIXA, ID_CONTRATO, CODIGO_FORNECEDOR) "
                        "VALUES (9403, 1, 'LP-1/1', 90, 90, TRUNC(SYSDATE) - 5, TRUNC(SYSDATE) - 5, 2, 102)"));
    dialogs.Expect(QStringLiteral("Atenção! A data de entrada da nota não pode ser maior que a data de vencimento"));
    dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
    NaJanela("B_Novo", [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ReplaceText(&f, QStringLiteral("DBEdit28"), QStringLiteral("1"));
        ReplaceText(&f, QStringLiteral("DBEdit1"), QStringLiteral("102"));
        Sai(f);
        ASSERT_TRUE(f.grpContratoDespesas->Visible());
        data::Query& nota = *f.MainTable;
        // F3 offers the contracts with something left to pay, with what is pending.
        NoDialogo<forms::TF_PesquisaGlobal5>([&](forms::TF_PesquisaGlobal5& lista) {
            EXPECT_EQ(lista.Query->RecordCount(), 1) << "contract 2 is paid off";
            EXPECT_EQ(lista.Query->FieldByName(u"Contrato").AsInteger(), 1);
            EXPECT_EQ(lista.Query->FieldByName(u"Valor Pendente").AsString(), QStringLiteral("960,00"));
            ClickButton(&lista, QStringLiteral("B_OK"));
        });
        ui::FocusControl(f.edtContrato);
        QTest::keyClick(f.edtContrato, Qt::Key_F3);
        EXPECT_EQ(nota.FieldByName(u"ID_CONTRATO").AsInteger(), 1);
        EXPECT_FALSE(nota.FieldByName(u"DESCRICAO_CONTRATO").IsNull()) << "a contract with something pending";
        // The instalments come latest due date first; the one chosen fills the invoice.
        NoDialogo<forms::TF_PesquisaGlobal5>([&](forms::TF_PesquisaGlobal5& lista) {
            EXPECT_EQ(lista.Query->RecordCount(), 2);
            EXPECT_EQ(lista.Query->FieldByName(u"Sequencial").AsInteger(), 9402);
            ASSERT_TRUE(lista.Query->Locate(QStringLiteral("Sequencial"), 9401));
            ClickButton(&lista, QStringLiteral("B_OK"));
        });
        ClickButton(&f, QStringLiteral("btnParcela"));
        EXPECT_EQ(nota.FieldByName(u"NUMERO_TITULO").AsString(), QStringLiteral("CT-3/12"));
        EXPECT_DOUBLE_EQ(nota.FieldByName(u"VALOR_TITULO").AsFloat(), 480);
        ui::testing::Activate(&f);
        nota.FieldByName(u"ID_CONTRATO").SetValue(1);
        ReplaceText(&f, QStringLiteral("edtParcela"), QStringLiteral("CT-3/12"));
        Sai(f);
        EXPECT_EQ(nota.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsInteger(), 9401);
        EXPECT_DOUBLE_EQ(nota.FieldByName(u"VALOR_TITULO").AsFloat(), 480);
        EXPECT_EQ(nota.FieldByName(u"VENCIMENTO_PARCELA").AsDateTime().date(), QDate::currentDate().addDays(20));
        // The clerk sees what the numbers name, the whole group inside the header.
        EXPECT_EQ(f.txtContrato->Caption(), nota.FieldByName(u"DESCRICAO_CONTRATO").AsString());
        EXPECT_EQ(f.txtValor->Caption(), QStringLiteral("480,00"));
        const QRect grupo(f.grpContratoDespesas->Widget()->mapTo(f.Panel1->Widget(), QPoint(0, 0)),
                          f.grpContratoDespesas->Widget()->size());
        EXPECT_TRUE(f.Panel1->Widget()->rect().contains(grupo));
        for (ui::Control* c : std::initializer_list<ui::Control*>{f.txtContrato, f.txtValor, f.edtDataVencimento})
            EXPECT_TRUE(f.grpContratoDespesas->Widget()->rect().contains(c->Widget()->geometry()))
                << c->Widget()->objectName().toStdString();
        // On a laptop's screen and on a wide one the group stays whole inside the header.
        const QSize tamanhoInicial = f.size();
        for (const QSize& tela : {QSize(1366, 768), QSize(1920, 1080)}) {
            f.resize(tela);
            QApplication::processEvents();
            EXPECT_TRUE(f.Panel1->Widget()->rect().contains(QRect(
                f.grpContratoDespesas->Widget()->mapTo(f.Panel1->Widget(), QPoint(0, 0)),
                f.grpContratoDespesas->Widget()->size())))
                << tela.width() << "x" << tela.height();
                ui::testing::Screenshot(&f, QStringLiteral("nota_contrato_despesas_%1").arg(tela.width()));
        }
        // The description and the value are read whole, not cut at their box.
        for (ui::DBText* texto : {f.txtContrato, f.txtValor})
            EXPECT_LE(texto->Widget()->fontMetrics().horizontalAdvance(texto->Caption().trimmed()),
                      texto->Widget()->width())
                << texto->Widget()->objectName().toStdString();
        f.resize(tamanhoInicial);
        QApplication::processEvents();
        // A due date before the entry is refused; the same day passes.
        nota.FieldByName(u"VENCIMENTO_PARCELA").SetValue(nota.FieldByName(u"DATA_ENTRADA").Value());
        f.Comissao->edtDataVencimentoExit();
        nota.FieldByName(u"VENCIMENTO_PARCELA").SetValue(nota.FieldByName(u"DATA_ENTRADA").AsDateTime().addDays(-1));
        EXPECT_THROW(f.Comissao->edtDataVencimentoExit(), ne::EAbort);
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(DocumentosTest, AContractInvoiceOnlyChangesTheInstalmentItPays)
{
    InsereNota(9641, 102);
    struct Caso {
        const char* nome;
        int contrato, creditoAtivo, obrigatorioTitulo;
        bool titulo;                        // the invoice has its payable
        bool adiciona, modifica, exclui;  // the payables buttons
    };
    const Caso casos[] = {
        {"the contract's instalment", 1, 0, 0, true, false, true, false},
        {"a fixed-asset ICMS credit", 1, 1, 0, true, false, false, false},
        {"no payable yet", 1, 0, 0, false, false, false, false},
        {"payables forbidden by the category", 0, 0, 2, true, false, false, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET CONTRATO_DESPESA = :CONTRATO, "
                            "CREDITO_ICMS_ATIVO_PERMANENTE = :CREDITO, OBRIGATORIO_TITULO_PAGAR = :TITULO "
                            "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"),
             ne::test::Valores({{"CONTRATO", caso.contrato},
                                {"CREDITO", caso.creditoAtivo},
                                {"TITULO", caso.obrigatorioTitulo}}));
        Exec(QStringLiteral("DELETE FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 9641"));
        if (caso.titulo)
            Exec(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, "
                                "CODIGO_FORNECEDOR, SEQUENCIAL_NOTA_ENTRADA, ORIGEM, VALOR, NUMERO_TITULO, "
                                "DATA_VENCIMENTO) VALUES (9641, 1, 102, 9641, 'N', 100, '9641-1', TRUNC(SYSDATE) + 30)"));
        ListaNaNota(9641);
        NaJanela("B_Altera", [&](TF_Nota_Entrada_Detalhe_Novo& f) {
            f.PageControl1->SetActivePage(f.tbsFinanceiro);
            EXPECT_EQ(f.b_add_vencimento->Enabled(), caso.adiciona);
            EXPECT_EQ(f.b_modifica_vencimento->Enabled(), caso.modifica);
            EXPECT_EQ(f.b_exclui_vencimento->Enabled(), caso.exclui);
        });
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(DocumentosTest, AttachmentsOfOneNameAreCopiedApartAndRemovedAtTheEnd)
{
    const double nota = Scalar(QStringLiteral("SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM VORNA_MAT.NOTA_ENTRADA")).toDouble();
    data::Query insere;
    insere.SetDatabaseName(QStringLiteral("Data_Base"));
    insere.SQL().SetText(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_ANEXOS (ID_NOTA_ENTRADA_ANEXOS, "
                                        "SEQUENCIAL_NOTA_ENTRADA, ID_ANEXO, TIPO, NOME_ARQUIVO, DESCRICAO, ARQUIVO) "
                                        "VALUES (:ID, :NOTA, :ID, 'N', :NOME, 'Laudo', :ARQUIVO)"));
    const std::pair<int, QByteArray> anexos[] = {{9701, "primeiro"}, {9702, "segundo"}};
    for (const auto& [id, conteudo] : anexos) {
        insere.ParamByName(u"ID").SetValue(id);
        insere.ParamByName(u"NOTA").SetValue(nota);
        // A name from another machine's path: only its last part is used.
        insere.ParamByName(u"NOME").SetValue(QStringLiteral("C:\\laudos\\..\\laudo.pdf"));
        insere.ParamByName(u"ARQUIVO").SetAsBlob(conteudo);
        insere.ExecSQL();
    }
    CopiasAnexos copias(nullptr);
    const QString primeira = copias.CopiaAnexo(9701, QStringLiteral("N"));
    const QString segunda = copias.CopiaAnexo(9702, QStringLiteral("N"));
    EXPECT_NE(primeira, segunda);
    EXPECT_EQ(QFileInfo(primeira).fileName(), QStringLiteral("laudo.pdf"));
    for (const auto& [caminho, conteudo] : {std::pair{primeira, QByteArray("primeiro")}, std::pair{segunda, QByteArray("segundo")}}) {
        QFile arquivo(caminho);
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << caminho.toStdString();
        EXPECT_EQ(arquivo.readAll(), conteudo) << "neither copy overwrote the other";
    }
    EXPECT_TRUE(copias.CopiaAnexo(9799, QStringLiteral("N")).isEmpty()) << "an attachment that is gone";
    copias.Limpa();
    EXPECT_FALSE(QFileInfo::exists(primeira));
    EXPECT_FALSE(QFileInfo::exists(segunda));
}

// ------------------------------------------------------------ accounting

TEST_F(DocumentosTest, TheCommitmentsAccountProposesItsOnlyCostObject)
{
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET PLANO_CONTAS_UNIFICADO = 1, UTILIZA_OBJETO_CUSTO_ENTRADA = 1"));
    Exec(QStringLiteral("INSERT INTO VORNA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ATIVO, TIPO_EMPENHO_FINANCEIRO) "
                        "VALUES (31, 'CUSTOS DE PRODUÇÃO', 0, 1)"));
    // Two more accounts under 31: one without cost centre, one with two cost objects.
    struct Conta {
        int codigo;
        const char* descricao;
        int centroCusto;
    };
    for (const Conta& c : {Conta{41, "DESPESAS GERAIS", 0}, Conta{42, "CONSERVAÇÃO", 1}}) {
        Exec(QStringLiteral("INSERT INTO VORNA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ATIVO, TIPO_EMPENHO_FINANCEIRO) "
                            "VALUES (:CODIGO, :DESCRICAO, 1, 1)"),
             ne::test::Valores({{"CODIGO", c.codigo}, {"DESCRICAO", QString::fromUtf8(c.descricao)}}));
        Exec(QStringLiteral("INSERT INTO VORNA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, CONTA_PAI, "
                            "DESCRICAO, ATIVA, POSSUI_CENTRO_CUSTO) VALUES (:CODIGO, 1, :CONTA, 31, :DESCRICAO, 1, :CENTRO)"),
             ne::test::Valores({{"CODIGO", c.codigo},
                                {"CONTA", c.codigo},
                                {"DESCRICAO", QString::fromUtf8(c.descricao)},
                                {"CENTRO", c.centroCusto}}));
    }
    for (int objeto : {10, 20})
        Exec(QStringLiteral("INSERT INTO VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO (CODIGO_CONTA_CONTABIL, CODIGO_OBJETO_CUSTO) "
                            "VALUES (42, :OBJETO)"),
             ne::test::Valores({{"OBJETO", objeto}}));
    dialogs.Expect(QStringLiteral("Conta Contábil Desativada!!"));
    dialogs.Expect(QStringLiteral("Objeto de Custo não esta Ativo!!"));
    dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
    NaJanela("B_Novo", [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ReplaceText(&f, QStringLiteral("DBEdit28"), QStringLiteral("1"));
        Sai(f);
        ASSERT_TRUE(f.tbsContabil->TabVisible());
        f.PageControl2->SetActivePage(f.tbsContabil);
        data::Query& nota = *f.MainTable;
        // Account 2 (commitment 1) has one cost object: it is proposed and locked.
        ReplaceText(&f, QStringLiteral("DBEdit23"), QStringLiteral("1"));
        Sai(f);
        EXPECT_EQ(nota.FieldByName(u"DESCRICAO_EMPENHO").AsString(), QStringLiteral("MATÉRIA-PRIMA"));
        EXPECT_EQ(nota.FieldByName(u"CODIGO_OBJETO_CUSTO").AsInteger(), 10);
        EXPECT_TRUE(f.Contabil->DBEdit24->isReadOnly());
        EXPECT_FALSE(f.Contabil->b_objeto_custo->Enabled());
        // F3 on the commitment offers the company's last-level accounts:
        // not 31, the parent of the raw-material account.
        NoDialogo<forms::TF_PesquisaGlobal>([&](forms::TF_PesquisaGlobal& lista) {
            QStringList codigos;
            for (lista.Query->First(); !lista.Query->Eof(); lista.Query->Next())
                codigos << lista.Query->FieldByName(u"Código").AsString();
            for (const char* codigo : {"1", "41", "42"})
                EXPECT_TRUE(codigos.contains(QLatin1String(codigo))) << codigo << " in " << codigos.join(u',').toStdString();
            EXPECT_FALSE(codigos.contains(QStringLiteral("31"))) << "a parent account";
            ASSERT_TRUE(lista.Query->Locate(QStringLiteral("Código"), 42));
            ClickButton(&lista, QStringLiteral("B_OK"));
        });
        ui::FocusControl(f.Contabil->DBEdit23);
        QTest::keyClick(f.Contabil->DBEdit23, Qt::Key_F3);
        EXPECT_EQ(nota.FieldByName(u"CODIGO_EMPENHO").AsInteger(), 42);
        // An account with cost centre and two cost objects: the clerk
        // chooses, among its own only.
        EXPECT_FALSE(f.Contabil->DBEdit24->isReadOnly());
        EXPECT_TRUE(f.Contabil->b_objeto_custo->Enabled());
        NoDialogo<forms::TF_PesquisaGlobal>([&](forms::TF_PesquisaGlobal& lista) {
            EXPECT_EQ(lista.Query->RecordCount(), 2);
            EXPECT_FALSE(lista.Query->Locate(QStringLiteral("Código"), 30)) << "not the account's";
            ASSERT_TRUE(lista.Query->Locate(QStringLiteral("Código"), 20));
            ClickButton(&lista, QStringLiteral("B_OK"));
        });
        ui::FocusControl(f.Contabil->DBEdit24);
        QTest::keyClick(f.Contabil->DBEdit24, Qt::Key_F3);
        EXPECT_EQ(nota.FieldByName(u"CODIGO_OBJETO_CUSTO").AsInteger(), 20);
        ui::testing::Activate(&f);
        // An account without cost centre takes no cost object.
        ReplaceText(&f, QStringLiteral("DBEdit23"), QStringLiteral("41"));
        Sai(f);
        EXPECT_TRUE(nota.FieldByName(u"CODIGO_OBJETO_CUSTO").IsNull());
        EXPECT_TRUE(f.Contabil->DBEdit24->isReadOnly());
        EXPECT_FALSE(f.Contabil->b_objeto_custo->Enabled());
        // An inactive commitment is refused in its field.
        ReplaceText(&f, QStringLiteral("DBEdit23"), QStringLiteral("31"));
        Sai(f);
        EXPECT_EQ(QApplication::focusWidget(), f.Contabil->DBEdit23);
        nota.FieldByName(u"CODIGO_EMPENHO").Clear();
        nota.FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(99);
        EXPECT_THROW(f.Contabil->DBEdit24Exit(), ne::EAbort) << "a cost object that does not exist";
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// ------------------------------------------------------------ occurrence bulletins

TEST_F(DocumentosTest, BulletinsTakenInAndGivenBackMoveOnlyTheProductsTotal)
{
    InsereDevolucao(9501, 95011);
    const auto valor = [this](const char* coluna) {
        return Scalar(QStringLiteral("SELECT %1 FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9501")
                          .arg(QString::fromLatin1(coluna)))
            .toDouble();
    };
    const auto notaDoBoletim = [this](int boletim) {
        return Scalar(QStringLiteral("SELECT NVL(SEQUENCIAL_NOTA_ENTRADA, 0) FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV "
                                     "WHERE ID_BOLETIM_OCORRENCIA_DEV = :BOLETIM"),
                      ne::test::Valores({{"BOLETIM", boletim}}))
            .toInt();
    };
    AlteraNota(9501, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.Boletim->AdicionaBoletim(3);  // 12.5 kg at 30.10
        EXPECT_EQ(notaDoBoletim(3), 9501);
        EXPECT_DOUBLE_EQ(valor("TOTAL_PRODUTOS"), 376.25);
        EXPECT_DOUBLE_EQ(valor("VALOR_TOTAL"), 396.25) << "freight and IPI stay in the total";
        EXPECT_DOUBLE_EQ(valor("FRETE"), 15);
        EXPECT_DOUBLE_EQ(valor("VALOR_IPI"), 5);
        f.Boletim->AdicionaBoletim(4);  // 4 boxes at 55
        EXPECT_DOUBLE_EQ(valor("TOTAL_PRODUTOS"), 596.25);
        EXPECT_EQ(f.Boletim->Q_BO->RecordCount(), 2);
        f.Boletim->RemoveBoletim(4);
        EXPECT_EQ(notaDoBoletim(4), 0);
        EXPECT_DOUBLE_EQ(valor("TOTAL_PRODUTOS"), 376.25);
        EXPECT_DOUBLE_EQ(valor("VALOR_TOTAL"), 396.25);
        f.Boletim->RemoveBoletim(3);
        EXPECT_DOUBLE_EQ(valor("TOTAL_PRODUTOS"), 0);
        EXPECT_DOUBLE_EQ(valor("VALOR_TOTAL"), 20) << "the invoice's total as it was";
    });
}

// A return whose value comes from its bulletins: with one linked the clerk is
// told the products total cannot change, and what is typed over it is not
// kept; once printed, its dates are read-only too. Without a bulletin the
// total starts from zero.
TEST_F(DocumentosTest, ALinkedBulletinKeepsTheProductsTotalAndThePrintedDates)
{
    InsereDevolucao(9505, 95051);
    AlteraNota(9505, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        data::Query& nota = *f.MainTable;
        for (ui::DBDateEdit* data : {f.DBDateEntrada, f.DBDateEdit1}) {
            ui::FocusControl(data);
            QApplication::processEvents();
            EXPECT_FALSE(data->ReadOnly()) << "no bulletin yet";
        }
        f.Boletim->AdicionaBoletim(3);
        ASSERT_DOUBLE_EQ(nota.FieldByName(u"TOTAL_PRODUTOS").AsFloat(), 376.25);
        ASSERT_EQ(nota.FieldByName(u"IMPRIME_NOTA").AsInteger(), 1);
        dialogs.Expect(QStringLiteral("Não é possível alterar o \"Valor Produtos\", pois existe Boletim de Ocorrencia "
                                      "vinculado na Nota de Entrada "));
        ui::FocusControl(f.DBEdit7);
        QApplication::processEvents();
        ReplaceText(&f, QStringLiteral("DBEdit7"), QStringLiteral("999"));
        Sai(f);
        EXPECT_DOUBLE_EQ(nota.FieldByName(u"TOTAL_PRODUTOS").AsFloat(), 376.25) << "the bulletins' total stays";
        dialogs.Expect(QStringLiteral("Não é possível alterar a \"Data de Entrada\", pois existe Boletim"));
        ui::FocusControl(f.DBDateEntrada);
        QApplication::processEvents();
        EXPECT_TRUE(f.DBDateEntrada->ReadOnly());
        dialogs.Expect(QStringLiteral("Não é possível alterar a \"Data de Emissão\", pois existe Boletim"));
        ui::FocusControl(f.DBDateEdit1);
        QApplication::processEvents();
        EXPECT_TRUE(f.DBDateEdit1->ReadOnly());
        dialogs.VerifyDone();

        f.Boletim->RemoveBoletim(3);
        ui::FocusControl(f.DBDateEntrada);
        QApplication::processEvents();
        EXPECT_FALSE(f.DBDateEntrada->ReadOnly()) << "the bulletin is gone";
        nota.FieldByName(u"TOTAL_PRODUTOS").SetValue(50);
        ui::FocusControl(f.DBEdit7);
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(nota.FieldByName(u"TOTAL_PRODUTOS").AsFloat(), 0) << "the value is to come from a bulletin";
        nota.FieldByName(u"TOTAL_PRODUTOS").SetValue(0);
    });
}

TEST_F(DocumentosTest, ABulletinWhoseSaveIsRefusedStaysFreeAndTheTotalsAsTheyWere)
{
    InsereDevolucao(9541, 95411);
    AlteraNota(9541, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        data::Query& nota = *f.MainTable;
        nota.Edit();
        // The key was found cancelled: the save that would take the bulletin in is refused.
        nota.FieldByName(u"CHAVE_ACESSO_NFE").SetValue(Chave(95411));
        f.Estado.ErroChaveAcessoSefaz = QStringLiteral("CANCELADA");
        dialogs.Expect(kNaoPermitida);
        f.Boletim->AdicionaBoletim(3);
        EXPECT_TRUE(f.Boletim->Q_BO->IsEmpty());
        EXPECT_EQ(Scalar(QStringLiteral("SELECT NVL(SEQUENCIAL_NOTA_ENTRADA, 0) FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV "
                                        "WHERE ID_BOLETIM_OCORRENCIA_DEV = 3")).toInt(),
                  0);
        EXPECT_DOUBLE_EQ(nota.FieldByName(u"TOTAL_PRODUTOS").AsFloat(), 0);
        EXPECT_DOUBLE_EQ(nota.FieldByName(u"VALOR_TOTAL").AsFloat(), 20);
        f.Cancela();
    });
}

// The server makes a return's items from its bulletins' lines: the material
// of each product sold, weighed goods by their weight, at the price sold, in
// the material's warehouse; once.
TEST_F(DocumentosTest, TheItemsOfAReturnComeFromItsBulletinsLinesOnce)
{
    InsereDevolucao(9521, 95211);
    Exec(QStringLiteral("UPDATE VORNA_VEN.BOLETIM_OCORRENCIA_DEV SET SEQUENCIAL_NOTA_ENTRADA = 9521 "
                        "WHERE ID_BOLETIM_OCORRENCIA_DEV IN (3, 4)"));
    for (int vez = 0; vez < 2; ++vez) {
        Exec("BEGIN VORNA_MAT.PKG_ITEM_ENTRADA.GERA_ITEM_ENTRADA(9521); END;");
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9521"))
                      .toInt(),
                  2)
            << "run " << vez;
    }
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT SUM(VALOR_TOTAL) FROM VORNA_MAT.ITEM_ENTRADA "
                                           "WHERE SEQUENCIAL_NOTA_ENTRADA = 9521")).toDouble(),
                     596.25)
        << "the bulletins' value";
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT QUANTIDADE_UND FROM VORNA_MAT.ITEM_ENTRADA "
                                           "WHERE SEQUENCIAL_NOTA_ENTRADA = 9521 AND CODIGO_MATERIAL = 5001")).toDouble(),
                     12.5)
        << "the cuts by their weight";
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT QUANTIDADE_UND FROM VORNA_MAT.ITEM_ENTRADA "
                                           "WHERE SEQUENCIAL_NOTA_ENTRADA = 9521 AND CODIGO_MATERIAL = 5002")).toDouble(),
                     4)
        << "the boxes by their count";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9521 "
                                    "AND CODIGO_ALMOXARIFADO = 1 AND UNIDADE_ENTRADA IN ('KG', 'CX')"))
                  .toInt(),
              2)
        << "each in its material's warehouse, in the unit sold";
}

TEST_F(DocumentosTest, ABulletinAnotherInvoiceHoldsIsRefusedAndACardPaidOneFixesTheReimbursement)
{
    InsereDevolucao(9511, 95111);
    InsereDevolucao(9512, 95121);
    Exec(QStringLiteral("UPDATE VORNA_VEN.BOLETIM_OCORRENCIA_DEV SET SEQUENCIAL_NOTA_ENTRADA = 9512 "
                        "WHERE ID_BOLETIM_OCORRENCIA_DEV = 4"));
    dialogs.Expect(QStringLiteral("Este B.O. já está cadastrado para a Nota Fiscal de Nº 95121. Verifique esta Nota "
                                  "Fiscal ou selecione um novo B.O. !"));
    AlteraNota(9511, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ASSERT_TRUE(f.GRB_RegraFinanceira->Visible()) << "an invoice of the new return road";
        f.Boletim->AdicionaBoletim(4);
        EXPECT_TRUE(f.Boletim->Q_BO->IsEmpty());
        // Bulletin 3 returns a sales order paid by card: the client is reimbursed.
        f.Boletim->AdicionaBoletim(3);
        EXPECT_EQ(f.Boletim->Q_BO->RecordCount(), 1);
        EXPECT_EQ(f.MainTable->FieldByName(u"REGRA_FINANCEIRA_DEVOLUCAO").AsString(), QStringLiteral("R"));
        EXPECT_FALSE(f.Boletim->cxDB_RegraFinanceira->Enabled());
        ui::testing::Screenshot(&f, QStringLiteral("detalhe_boletins"));
        f.Cancela();
    });
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SEQUENCIAL_NOTA_ENTRADA FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV "
                                    "WHERE ID_BOLETIM_OCORRENCIA_DEV = 4")).toInt(),
              9512)
        << "the bulletin stays with its invoice";
}

// A return with bulletins on the new return road is not closed until the
// clerk chose how the client is paid back.
TEST_F(DocumentosTest, AReturnWithBulletinsIsClosedOnlyWithItsFinancialRule)
{
    InsereDevolucao(9514, 95141);
    // The returned order was not paid by card: the clerk chooses.
    Exec(QStringLiteral("UPDATE VORNA_VEN.PEDIDO SET ID_ESPECIE_COBRANCA = NULL WHERE SEQUENCIAL_PEDIDO = 9101"));
    dialogs.Expect(QStringLiteral("Atenção! Para continuar escolha a Regra Financeira na aba Dados!"));
    AlteraNota(9514, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ASSERT_TRUE(f.GRB_RegraFinanceira->Visible()) << "an invoice of the new return road";
        f.validaRegraFinanceira();  // no bulletin: nothing to choose
        f.Boletim->AdicionaBoletim(4);
        ASSERT_EQ(f.Boletim->Q_BO->RecordCount(), 1);
        ASSERT_TRUE(f.Boletim->cxDB_RegraFinanceira->Enabled()) << "a bulletin not paid by card leaves the choice";
        f.MainTable->FieldByName(u"REGRA_FINANCEIRA_DEVOLUCAO").Clear();
        EXPECT_THROW(f.b_conferir_notaClick(), ne::EAbort);
        EXPECT_EQ(f.Situacao(), QStringLiteral("A")) << "not closed";
        f.MainTable->FieldByName(u"REGRA_FINANCEIRA_DEVOLUCAO").SetValue(QStringLiteral("C"));
        f.validaRegraFinanceira();
        f.Cancela();
    });
    dialogs.VerifyDone();
}

TEST_F(DocumentosTest, TheReimbursementACardPaidBulletinSetsIsTheOneSaved)
{
    InsereDevolucao(9513, 95131);
    ListaNaNota(9513);
    ui::testing::WhileModal([&] {
        TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
        ASSERT_TRUE(f.GRB_RegraFinanceira->Visible()) << "an invoice of the new return road";
        // The clerk adds bulletin 3 from the grid's keyboard, as its menu offers.
        NoDialogo<forms::TF_PesquisaGlobal>([&](forms::TF_PesquisaGlobal& lista) {
            ASSERT_TRUE(lista.Query->Locate(QStringLiteral("Número"), 3));
            ClickButton(&lista, QStringLiteral("B_OK"));
        });
        f.Boletim->grd_BoletimOcorrencia->setFocus();
        QTest::keyClick(f.Boletim->grd_BoletimOcorrencia, Qt::Key_Insert);
        ASSERT_EQ(f.Boletim->Q_BO->RecordCount(), 1);
        EXPECT_EQ(f.MainTable->FieldByName(u"REGRA_FINANCEIRA_DEVOLUCAO").AsString(), QStringLiteral("R"));
        EXPECT_FALSE(f.Boletim->cxDB_RegraFinanceira->Enabled());
        // Going through the tabs unlocks the screen, never the rule the card fixed.
        ui::testing::ClickTab(f.PageControl1, f.tbsFinanceiro);
        ui::testing::ClickTab(f.PageControl1, f.TabSheetItens);
        EXPECT_FALSE(f.Boletim->cxDB_RegraFinanceira->Enabled()) << "after a change of tabs";
        ClickButton(&f, QStringLiteral("B_Grava"));
        if (f.isVisible())
            ClickButton(&f, QStringLiteral("B_Sair"));
    });
    ClickButton(bancada, QStringLiteral("B_Altera"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT REGRA_FINANCEIRA_DEVOLUCAO FROM VORNA_MAT.NOTA_ENTRADA "
                                    "WHERE SEQUENCIAL_NOTA_ENTRADA = 9513")).toString(),
              QStringLiteral("R"))
        << "the invoice keeps the reimbursement the screen showed";
}

TEST_F(DocumentosTest, TheBulletinSearchOffersTheClientsAndItsBranchesFreeBulletinsOfTheCompany)
{
    // A CNPJ with a quote in it: it reaches the search as a value.
    const QString matriz = QStringLiteral("22.333'444/0001-90");
    Exec(QStringLiteral("UPDATE VORNA_FIN.CLIENTE SET CGC = '22.333''444/0001-90' WHERE CODIGO_CLIENTE = 501"));
    Exec(QStringLiteral("INSERT INTO VORNA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, CGC_MATRIZ, UF, ID_ENTIDADE) "
                        "VALUES (502, 'Mercado Bom Preço Ltda - Filial Ponta Grossa', '22.333.444/0002-70', "
                        "'22.333''444/0001-90', 'PR', 201)"));
    Exec(QStringLiteral("INSERT INTO VORNA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, UF) VALUES "
                        "(503, 'Açougue Central', '33.444.555/0001-10', 'PR')"));
    struct Boletim {
        int numero, cliente, empresa, notaEntrada;
        const char* operacao;
    };
    // Only 13 (the branch's) of these is offered, with the client's own 3 and 4.
    for (const Boletim& b : {Boletim{13, 502, 1, 0, "P"}, Boletim{14, 502, 2, 0, "P"}, Boletim{15, 503, 1, 0, "P"},
                             Boletim{16, 502, 1, 1, "P"}, Boletim{17, 501, 1, 0, "R"}}) {
        Exec(QStringLiteral("INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_PEDIDO, "
                            "OPERACAO, SITUACAO, DATA, CODIGO_CLIENTE, CODIGO_EMPRESA, GERA_RECEPCAO_FISICA, NOTA_ENTRADA) "
                            "VALUES (:BOLETIM, 9101, :OPERACAO, 'A', TRUNC(SYSDATE) - 1, :CLIENTE, :EMPRESA, 0, :NOTA)"),
             ne::test::Valores({{"BOLETIM", b.numero},
                                {"OPERACAO", QString::fromLatin1(b.operacao)},
                                {"CLIENTE", b.cliente},
                                {"EMPRESA", b.empresa},
                                {"NOTA", b.notaEntrada}}));
        Exec(QStringLiteral("INSERT INTO VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV, "
                            "SEQUENCIAL_PRODUTO, CODIGO_UNIDADE_MEDIDA, PESO, QUANTIDADE, VALOR_UNITARIO) "
                            "VALUES (:BOLETIM, 1, 'KG', 10, 1, 20)"),
             ne::test::Valores({{"BOLETIM", b.numero}}));
    }
    InsereDevolucao(9531, 95311);
    AlteraNota(9531, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ASSERT_EQ(f.MainTable->FieldByName(u"CGC_CLIENTE").AsString(), matriz);
        QStringList oferecidos;
        NoDialogo<forms::TF_PesquisaGlobal>([&](forms::TF_PesquisaGlobal& lista) {
            for (lista.Query->First(); !lista.Query->Eof(); lista.Query->Next())
                oferecidos << lista.Query->Fields(0).AsString();
            ASSERT_TRUE(lista.Query->Locate(QStringLiteral("Número"), 13));
            ClickButton(&lista, QStringLiteral("B_OK"));
        });
        ClickButton(&f, QStringLiteral("SpeedButton8"));
        EXPECT_EQ(oferecidos, (QStringList{QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("13")}));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT SEQUENCIAL_NOTA_ENTRADA FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV "
                                        "WHERE ID_BOLETIM_OCORRENCIA_DEV = 13")).toInt(),
                  9531);
        EXPECT_EQ(f.Boletim->Q_BO->RecordCount(), 1);
        EXPECT_DOUBLE_EQ(f.MainTable->FieldByName(u"TOTAL_PRODUTOS").AsFloat(), 200);
        EXPECT_EQ(f.MainTable->FieldByName(u"CODIGO_CLIENTE").AsInteger(), 502) << "the first bulletin names the client";
        // Given up, the search links nothing.
        NoDialogo<forms::TF_PesquisaGlobal>([&](forms::TF_PesquisaGlobal& lista) {
            ClickButton(&lista, QStringLiteral("B_Cancela"));
        });
        ClickButton(&f, QStringLiteral("SpeedButton8"));
        EXPECT_EQ(f.Boletim->Q_BO->RecordCount(), 1);
        // The grid's menu gives the bulletin back, as its button does.
        auto* exclui = f.Boletim->grd_BoletimOcorrencia->findChild<ui::MenuItem*>(QStringLiteral("MenuItem11"));
        ASSERT_NE(exclui, nullptr);
        EXPECT_EQ(exclui->ShortCut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
        dialogs.Expect(QStringLiteral("Deseja excluir o registro selecionado?"), ui::mrYes);
        exclui->Click();
        EXPECT_TRUE(f.Boletim->Q_BO->IsEmpty());
        EXPECT_EQ(Scalar(QStringLiteral("SELECT NVL(SEQUENCIAL_NOTA_ENTRADA, 0) FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV "
                                        "WHERE ID_BOLETIM_OCORRENCIA_DEV = 13")).toInt(),
                  0);
        EXPECT_DOUBLE_EQ(f.MainTable->FieldByName(u"TOTAL_PRODUTOS").AsFloat(), 0);
        f.Cancela();
    });
}

// ------------------------------------------------------------ transport

TEST_F(DocumentosTest, ACteTakesItsPartnersCarrierAndTheCategorysModality)
{
    dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
    NaJanela("B_Novo", [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        data::Query& nota = NovoCte(f);
        EXPECT_TRUE(f.tbsTransporte->TabVisible());
        EXPECT_EQ(nota.FieldByName(u"TIPO_FRETE").AsString(), QStringLiteral("0"));
        EXPECT_EQ(nota.FieldByName(u"CODIGO_MODALIDADE_TRANSPORTE").AsString(), QStringLiteral("01"))
            << "the category's modality";
        EXPECT_EQ(nota.FieldByName(u"DESCRICAO_MODALIDADE_TRANSP").AsString(), QStringLiteral("RODOVIÁRIO"));
        EXPECT_FALSE(f.Transporte->pnModalidadeFrete->Enabled()) << "the freight mode the category fixes";
        EXPECT_EQ(f.Transporte->DBLookupModalidadeFrete->currentText(), QStringLiteral("0 - Por conta do remetente (CIF)"));
        // The carrier of the partner's entity, without a question on a new CT-e.
        ReplaceText(&f, QStringLiteral("DBEdit1"), QStringLiteral("112"));
        Sai(f);
        EXPECT_EQ(nota.FieldByName(u"SEQUENCIAL_TRANSPORTADORA").AsInteger(), 1);
        EXPECT_EQ(nota.FieldByName(u"RAZAO_SOCIAL").AsString(), QStringLiteral("Transportes Rápido Oeste Ltda"));
        EXPECT_EQ(nota.FieldByName(u"PLACA_VEICULO").AsString(), QStringLiteral("RQW2B34"));
        f.PageControl2->SetActivePage(f.tbsTransporte);
        ReplaceText(&f, QStringLiteral("DBEdit19"), QStringLiteral("4202404"));
        ReplaceText(&f, QStringLiteral("DBEdit22"), QStringLiteral("4106902"));
        Sai(f);
        EXPECT_EQ(nota.FieldByName(u"CID_ORIG_DESC").AsString(), QStringLiteral("BLUMENAU"));
        EXPECT_EQ(nota.FieldByName(u"CID_DEST_DESC").AsString(), QStringLiteral("CURITIBA"));
        // A modality without plate hides the plate fields.
        ReplaceText(&f, QStringLiteral("DBEdit17"), QStringLiteral("05"));
        Sai(f);
        EXPECT_EQ(nota.FieldByName(u"ID_MODALIDADE_TRANSPORTE").AsInteger(), 2);
        EXPECT_FALSE(f.DBEdit14->Visible());
        ui::testing::Screenshot(&f, QStringLiteral("detalhe_transporte_cte"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(DocumentosTest, EachModelShowsItsFields)
{
    // One window, the model changed from a CT-e through the others; each row
    // is what the model leaves on screen and in the invoice.
    struct Caso {
        const char* modelo;
        bool transporte, energia, chave;
        const char* tipoFrete;  // what is left of the CT-e's freight mode
        int ligacao, tensao;    // the energy bill's connection and voltage
    };
    const Caso casos[] = {
        {"55", false, false, true, "", 0, 0},  // from 57: the transport data goes with the tab
        {"57", true, false, true, "0", 0, 0},
        {"06", false, true, false, "", 3, 1},  // the company's usual connection and voltage
        {"01", false, false, false, "", 0, 0},
    };
    dialogs.Expect(QStringLiteral("Modelo do Documento inválido ou não cadastrado!"));
    dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
    NaJanela("B_Novo", [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        data::Query& nota = NovoCte(f);
        ASSERT_FALSE(nota.FieldByName(u"CODIGO_MODALIDADE_TRANSPORTE").IsNull());
        // No partner yet: its edits say in grey what they take.
        EXPECT_EQ(f.DBEdit1->placeholderText(), QStringLiteral("Código"));
        EXPECT_EQ(f.DBEdtCNPJPessoa->placeholderText(), QStringLiteral("CNPJ"));
        for (const Caso& caso : casos) {
            SCOPED_TRACE(caso.modelo);
            ReplaceText(&f, QStringLiteral("DBEdtModeloDocumento"), QString::fromLatin1(caso.modelo));
            Sai(f);
            EXPECT_EQ(f.tbsTransporte->TabVisible(), caso.transporte);
            EXPECT_EQ(f.tbsEnergia->TabVisible(), caso.energia);
            EXPECT_EQ(f.pnlPageControl2->Visible(),
                      f.tbsTransporte->TabVisible() || f.tbsContabil->TabVisible() || f.tbsEnergia->TabVisible());
            EXPECT_EQ(f.DBEdit_ChaveAcessoNFe->Enabled(), caso.chave) << "an electronic model has its key";
            EXPECT_EQ(f.Documento->PnConsultaChaveAcesso->Visible(), QString::fromLatin1(caso.modelo) == u"55")
                << "only an NF-e's key is checked at SEFAZ";
            EXPECT_EQ(nota.FieldByName(u"TIPO_FRETE").AsString(), QString::fromLatin1(caso.tipoFrete));
            EXPECT_EQ(nota.FieldByName(u"CODIGO_TIPO_LIGACAO").AsInteger(), caso.ligacao);
            EXPECT_EQ(nota.FieldByName(u"CODIGO_GRUPO_TENSAO").AsInteger(), caso.tensao);
            EXPECT_EQ(f.Estado.ErroChaveAcessoSefaz, QStringLiteral("N"));
            if (caso.energia)
                ui::testing::Screenshot(&f, QStringLiteral("detalhe_modelo_energia"));
        }
        // An unknown model is refused in its field and names nothing.
        ReplaceText(&f, QStringLiteral("DBEdtModeloDocumento"), QStringLiteral("98"));
        Sai(f);
        EXPECT_TRUE(nota.FieldByName(u"ID_MODELO_DOCUMENTO_EFD").IsNull());
        EXPECT_TRUE(nota.FieldByName(u"DESCRICAO_MODELO_DOCUMENTO").IsNull());
        EXPECT_EQ(QApplication::focusWidget(), ui::testing::Find<QLineEdit>(&f, QStringLiteral("DBEdtModeloDocumento")));
        // The producer note's series takes its model's format.
        ReplaceText(&f, QStringLiteral("DBEdtModeloDocumento"), QStringLiteral("04"));
        Sai(f);
        ReplaceText(&f, QStringLiteral("DBEdtSerie"), QStringLiteral("7"));
        Sai(f);
        EXPECT_EQ(nota.FieldByName(u"SERIE").AsString(), QStringLiteral("007"));
    });
    dialogs.VerifyDone();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(DocumentosTest, AnUnknownModalityOrCarrierIsRefusedInItsField)
{
    struct Caso {
        const char* campo;
        const char* valor;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"DBEdit17", "99", "Modalidade de Transporte não encontrada!"},
        {"DBEdit13", "999", "Tranportadora não encontrada ou não cadastrada!"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.campo);
        dialogs.Expect(QString::fromUtf8(caso.mensagem));
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        NaJanela("B_Novo", [&](TF_Nota_Entrada_Detalhe_Novo& f) {
            NovoCte(f);
            f.PageControl2->SetActivePage(f.tbsTransporte);
            ReplaceText(&f, QString::fromLatin1(caso.campo), QString::fromLatin1(caso.valor));
            Sai(f);
            EXPECT_EQ(QApplication::focusWidget(), ui::testing::Find<QLineEdit>(&f, QString::fromLatin1(caso.campo)))
                << "the focus is back on the refused field";
        });
        dialogs.VerifyDone();
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// ------------------------------------------------------------ weights, order history, import data

TEST_F(DocumentosTest, ABulletinActionBringsTheWeightsUpToDateEvenWhenItLinksNothing)
{
    InsereDevolucao(9521, 95211);
    // 12.5 kg of carcass, 3 boxes of a 20 kg product packed 4 to a box, and
    // a material no product is made of.
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                        "CODIGO_MATERIAL, QUANTIDADE, CODIGO_UNIDADE_MEDIDA, QUANTIDADE_CAIXA, VALOR_TOTAL) "
                        "VALUES (95211, 9521, 1001, 12.5, 'KG', NULL, 0)"));
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                        "CODIGO_MATERIAL, QUANTIDADE, CODIGO_UNIDADE_MEDIDA, QUANTIDADE_CAIXA, VALOR_TOTAL) "
                        "VALUES (95212, 9521, 4001, 60, 'CX', 3, 0)"));
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                        "CODIGO_MATERIAL, QUANTIDADE, CODIGO_UNIDADE_MEDIDA, QUANTIDADE_CAIXA, VALOR_TOTAL) "
                        "VALUES (95213, 9521, 2001, 100, 'UN', NULL, 0)"));
    const auto armazenado = [this](const char* coluna) {
        return Scalar(QStringLiteral("SELECT %1 FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9521")
                          .arg(QString::fromLatin1(coluna)))
            .toDouble();
    };
    dialogs.Expect(QStringLiteral("Não foram encontrados itens para este B.O. selecionado !"));
    AlteraNota(9521, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        EXPECT_TRUE(f.MainTable->FieldByName(u"PESO_LIQUIDO").IsNull()) << "the show writes no weight";
        // Bulletin 2 has no items: nothing is linked, the weights are still reckoned.
        f.Boletim->AdicionaBoletim(2);
        EXPECT_DOUBLE_EQ(f.MainTable->FieldByName(u"PESO_LIQUIDO").AsFloat(), 72.5);
        EXPECT_DOUBLE_EQ(f.MainTable->FieldByName(u"PESO_BRUTO").AsFloat(), 73.85) << "one packaging per boxed item";
        f.Boletim->AdicionaBoletim(3);
        EXPECT_DOUBLE_EQ(armazenado("PESO_LIQUIDO"), 72.5) << "saved with the bulletin's link";
        EXPECT_DOUBLE_EQ(armazenado("PESO_BRUTO"), 73.85);
        // The card-paid bulletin chose the reimbursement, which is not saved here.
        f.Cancela();
    });
}

TEST_F(DocumentosTest, ThePurchaseOrderHistoryShowsTheOrderItemAndEveryInvoiceThatTookItIn)
{
    // Order 2026/15 delivered its 15 head of cattle on invoice 2; this invoice takes it in again.
    InsereNota(9601, 101);
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                        "CODIGO_MATERIAL, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL) VALUES (96011, 9601, 1001, 5, 3250, "
                        "16250)"));
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.ORDEM_COMPRA_ENTREGUE (ID_ORDEM_COMPRA_ENTREGUE, SEQUENCIAL_NOTA_ENTRADA, "
                        "ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (9601, 9601, 2026, 15)"));
    AlteraNota(9601, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ASSERT_TRUE(f.b_Historico_OC->Visible()) << "the item's material is on the invoice's order";
        bool mostrou = false;
        NoDialogo<TF_Nota_Entrada_Detalhe_OC_Novo>([&](TF_Nota_Entrada_Detalhe_OC_Novo& d) {
            EXPECT_EQ(d.Caption(), QStringLiteral("Notas de Entrada vinculadas ao Item da Ordem de Compra"));
            EXPECT_EQ(d.DBText3->Caption(), QStringLiteral("1001 - BOVINO PARA ABATE"));
            ASSERT_EQ(d.grdItensOrdemCompra->RowCount(), 1);
            EXPECT_EQ(d.grdItensOrdemCompra->CellText(0, QStringLiteral("ORDEM_COMPRA")), QStringLiteral("2026/15"));
            EXPECT_EQ(d.grdItensOrdemCompra->CellText(0, QStringLiteral("QUANTIDADE")), QStringLiteral("15,0000 UN"));
            EXPECT_EQ(d.grdItensOrdemCompra->CellText(0, QStringLiteral("QUANTIDADE_SALDO")), QStringLiteral("0,0000 UN"));
            EXPECT_EQ(d.grdItensOrdemCompra->CellText(0, QStringLiteral("VALOR_UNITARIO")), QStringLiteral("3.250,00"));
            ASSERT_EQ(d.grdNotas->RowCount(), 2) << "both invoices of the order that carry the material";
            EXPECT_EQ(d.grdNotas->CellText(0, QStringLiteral("NOTA_ENTRADA")), QStringLiteral("3120"))
                << "the older entry first";
            EXPECT_EQ(d.grdNotas->CellText(1, QStringLiteral("QUANTIDADE")), QStringLiteral("5,0000 UN"));
            EXPECT_EQ(d.grdNotas->FooterText(QStringLiteral("VALOR_TOTAL")), QStringLiteral("65.000,00"));
            ui::testing::Screenshot(&d, QStringLiteral("detalhe_historico_ordem_compra"));
            mostrou = true;
            ClickButton(&d, QStringLiteral("B_Sair"));
        });
        ClickButton(&f, QStringLiteral("b_Historico_OC"));
        EXPECT_TRUE(mostrou);
        EXPECT_EQ(F_Nota_Entrada_Detalhe_OC_Novo, nullptr) << "made for each use";
    });
}

TEST_F(DocumentosTest, AnImportItemIsRefusedAtItsPostUntilItsImportDataIsWhole)
{
    InsereNota(9611, 102);
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                        "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE, VALOR_UNITARIO_ITEM, VALOR_MERCADORIA, "
                        "VALOR_TOTAL, CODIGO_NATUREZA_OPERACAO) VALUES (96111, 9611, 2001, 2, 1, 100, 100, 100, '3102')"));
    struct Caso {
        const char* nome;
        std::vector<std::pair<const char16_t*, QVariant>> item;
        int importacao;        // the category's IMPORTACAO
        const char* mensagem;  // the refusal's start; none: it passes
        const char* coluna;    // the field the refusal points to
    };
    const std::vector<Caso> casos = {
        {"an import tax base of 0", {}, 1,
         "Para nota de importação é necessário informar a base de Cálculo do Imposto de Importação!",
         "BASE_CALCULO_IMPORTACAO"},
        {"customs expenses and IOF of 0", {{u"BASE_CALCULO_IMPORTACAO", 1500}}, 1, nullptr, nullptr},
        {"a blank clearance place",
         {{u"BASE_CALCULO_IMPORTACAO", 1500}, {u"LOCAL_DESEMBARACO", QStringLiteral("  ")}}, 1,
         "Para nota de importação é necessário informar o Local Desembaraço!", "LOCAL_DESEMBARACO"},
        {"no declaration outside an import", {{u"NUMERO_DI", QVariant()}}, 0, nullptr, nullptr},
    };
    AlteraNota(9611, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ItensNotaEntrada itens;
        itens.Abre(9611);
        AbaItensNota aba(f, itens);
        data::Query& item = *itens.Q_Item_Entrada;
        for (const Caso& caso : casos) {
            SCOPED_TRACE(caso.nome);
            Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET IMPORTACAO = :IMPORTACAO "
                                "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"),
                 ne::test::Valores({{"IMPORTACAO", caso.importacao}}));
            if (f.MainTable->State() == data::dsBrowse)
                f.MainTable->Edit();
            f.MainTable->FieldByName(u"CODIGO_PAIS").SetValue(1058);
            item.First();
            item.Edit();
            const std::pair<const char16_t*, QVariant> completo[] = {
                {u"QUANTIDADE_UND", 1}, {u"UNIDADE_ENTRADA", QStringLiteral("UN")}, {u"QUANTIDADE_CAIXA", 1},
                {u"SITUACAO_TRIBUTARIA_PIS", QStringLiteral("50")}, {u"TIPO_DI", 1},
                {u"NUMERO_DI", QStringLiteral("2612345678")}, {u"DATA_REGISTRO_DI", QDateTime::currentDateTime()},
                {u"ID_ENTIDADE_EXPORTADOR", 101}, {u"UF_DESEMBARACO", QStringLiteral("SP")},
                {u"LOCAL_DESEMBARACO", QStringLiteral("SANTOS")}, {u"DATA_DESEMBARACO", QDateTime::currentDateTime()},
                {u"BASE_CALCULO_IMPORTACAO", 0}, {u"DESPESAS_ADUANEIRAS", 0}, {u"IOF", 0}};
            for (const auto& [coluna, valor] : completo)
                item.FieldByName(coluna).SetValue(valor);
            for (const auto& [coluna, valor] : caso.item)
                item.FieldByName(coluna).SetValue(valor);
            QString focada;
            DadosItensFechamento dados = DadosItensFechamento::DaNota(*f.MainTable);
            dados.foca = [&focada](const QString& coluna) { focada = coluna; };
            if (caso.mensagem) {
                dialogs.Expect(QString::fromUtf8(caso.mensagem));
                EXPECT_THROW(VerificaItemAntesDeGravar(item, dados, ui::InteractivePrompts()), EAbort);
                EXPECT_EQ(focada, QString::fromLatin1(caso.coluna)) << "the item form's field to mend";
            } else {
                EXPECT_NO_THROW(VerificaItemAntesDeGravar(item, dados, ui::InteractivePrompts()));
            }
            EXPECT_EQ(dialogs.Pending(), 0);
            item.Cancel();
        }
        f.MainTable->Cancel();
    });
}

// ------------------------------------------------------------ the related documents tab

TEST_F(DocumentosTest, TheRelatedDocumentsTabLocksItsKindWhileLinesExistAndSumsThem)
{
    // Invoice 9621 apportions its 100 over two related incoming invoices, names
    // a CT-e freight letter, and its supplier has an advance of 500 of which
    // 100 was already offset.
    InsereNota(9621, 102);
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET RATEIO_MANUAL = 1, SEQUENCIAL_CARTA_FRETE = 8501 "
                        "WHERE SEQUENCIAL_NOTA_ENTRADA = 9621"));
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, SEQUENCIAL_NOTA_ENTRADA, "
                        "NOTA_ENTRADA_RELACIONADA, TIPO, ESPECIE, SERIE, NUMERO_DOCUMENTO, VALOR_RATEIO, VALOR_TOTAL, "
                        "CLIENTE_FORNECEDOR) VALUES (9621, 9621, 2, 'E', 'NFE', '1', 3120, 60, 300, 'FORNECEDOR DE GADO')"));
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, SEQUENCIAL_NOTA_ENTRADA, "
                        "NOTA_ENTRADA_RELACIONADA, TIPO, ESPECIE, SERIE, NUMERO_DOCUMENTO, VALOR_RATEIO, VALOR_TOTAL, "
                        "CLIENTE_FORNECEDOR) VALUES (9622, 9621, 1, 'E', 'NFE', '1', 3119, 25, 200, 'EMBALAGENS')"));
    Exec(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
                        "ORIGEM, VALOR, NUMERO_TITULO, DATA_VENCIMENTO) VALUES (9621, 1, 102, 'A', 500, 'AD-9621', "
                        "TRUNC(SYSDATE) - 10)"));
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.VENCIMENTOS_NOTA (ID_VENCIMENTOS_NOTA, SEQUENCIAL_NOTA_ENTRADA, "
                        "SEQUENCIAL_TITULO_PAGAR, VALOR_PAGO) VALUES (9621, 1, 9621, 100)"));
    const auto linhas = [this] {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS WHERE SEQUENCIAL_NOTA_ENTRADA = 9621"))
            .toInt();
    };
    dialogs.Expect(QStringLiteral("Confirma exclusão do registro?"), ui::mrYes);
    dialogs.Expect(QStringLiteral("Confirma exclusão do registro?"), ui::mrYes);
    AlteraNota(9621, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        DocumentosReferenciadosNota& referencias = *f.Detalhes->Referencias;
        AbaDocumentosRelacionados& aba = *referencias.Aba;
        ui::DBGrid& grade = *f.grdDocumentosRelacionados;
        f.PageControl1->SetActivePage(f.tbsDocumentosRelacionados);
        EXPECT_FALSE(aba.dbcomboTipo->Enabled()) << "lines exist";
        EXPECT_EQ(aba.dbcomboTipo->Text(), QStringLiteral("Nota Entrada"));
        EXPECT_TRUE(aba.checkRateioManual->Visible());
        EXPECT_FALSE(aba.checkRateioManual->Enabled());
        EXPECT_TRUE(grade.Column(QStringLiteral("VALOR_RATEIO"))->Visible());
        EXPECT_FALSE(grade.Column(QStringLiteral("VALOR_FRETE_DOCUMENTO"))->Visible()) << "freight belongs to outgoing invoices";
        EXPECT_EQ(grade.FooterText(QStringLiteral("VALOR_RATEIO")), QStringLiteral("85,00"));
        // Each related invoice counts with its own total, not what a line kept of it.
        const double relacionadas = Scalar(QStringLiteral("SELECT SUM(VALOR_TOTAL) FROM VORNA_MAT.NOTA_ENTRADA "
                                                          "WHERE SEQUENCIAL_NOTA_ENTRADA IN (1, 2)")).toDouble();
        ASSERT_NE(relacionadas, 500.0);
        EXPECT_EQ(grade.FooterText(QStringLiteral("VALOR_DOCUMENTO")),
                  QString::number(relacionadas, 'f', 2).replace(u'.', u','));
        EXPECT_EQ(grade.CellText(0, QStringLiteral("DATA_ENTRADA")),
                  QDate::currentDate().addDays(-30).toString(QStringLiteral("dd/MM/yyyy")))
            << "the related invoice's entry";
        EXPECT_EQ(aba.Q_CartaFrete->FieldByName(u"NUMERO_CTE").AsInteger(), 4321);
        EXPECT_EQ(aba.Q_CartaFrete->FieldByName(u"VALOR_CTE").DisplayText(), QStringLiteral("1.850,00"));
        EXPECT_EQ(aba.Q_CartaFrete->FieldByName(u"NUMERO_CARTA_FRETE").AsInteger(), 14321) << "series and number";
        ASSERT_EQ(aba.Qr_Ressarcimento->RecordCount(), 1);
        EXPECT_DOUBLE_EQ(aba.Qr_Ressarcimento->FieldByName(u"SALDO_COMPENSAR").AsFloat(), 400);
        EXPECT_DOUBLE_EQ(aba.Qr_Ressarcimento->FieldByName(u"TOTAL_SALDO_COMPENSAR").AsFloat(), 400);
        ui::testing::Screenshot(&f, QStringLiteral("detalhe_documentos_relacionados"));

        // A freight typed in the grid is written without the line's checks.
        data::Query& q = *f.q_DocumentosRelacionados;
        q.First();
        q.Edit();
        q.FieldByName(u"VALOR_FRETE_DOCUMENTO").SetValue(12.5);
        q.Post();
        EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT VALOR_FRETE FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS "
                                               "WHERE ID_NOTA_ENTRADA_DOCUMENTOS = 9621")).toDouble(),
                         12.5);

        // The last line gone, the kind is free and only an incoming invoice apportions.
        referencias.b_excluiRefClick();
        EXPECT_EQ(linhas(), 1);
        EXPECT_FALSE(aba.dbcomboTipo->Enabled());
        // The grid's menu deletes as the button does.
        auto* exclui = grade.findChild<ui::MenuItem*>(QStringLiteral("Exclui3"));
        ASSERT_NE(exclui, nullptr);
        exclui->Click();
        EXPECT_EQ(linhas(), 0);
        EXPECT_TRUE(aba.dbcomboTipo->Enabled());
        EXPECT_TRUE(aba.checkRateioManual->Enabled());
        f.MainTable->FieldByName(u"TIPO_DOCUMENTOS_RELACIONADOS").SetValue(QStringLiteral("NS"));
        aba.dbcomboTipoCloseUp();
        EXPECT_FALSE(aba.checkRateioManual->Visible());
        EXPECT_EQ(f.MainTable->FieldByName(u"RATEIO_MANUAL").AsInteger(), 0);
        EXPECT_FALSE(grade.Column(QStringLiteral("VALOR_RATEIO"))->Visible());
        f.MainTable->Cancel();
    });
}

TEST_F(DocumentosTest, TheSupplierGroupsOpenAdvanceBecomesTheReimbursementAsTheCompanyWants)
{
    // Supplier 102 has an advance of 500 of which 100 was offset: 400 to reimburse.
    InsereNota(9631, 102);
    Exec(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
                        "ORIGEM, VALOR, NUMERO_TITULO, DATA_VENCIMENTO) VALUES (9631, 1, 102, 'A', 500, 'AD-9631', "
                        "TRUNC(SYSDATE) - 10)"));
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.VENCIMENTOS_NOTA (ID_VENCIMENTOS_NOTA, SEQUENCIAL_NOTA_ENTRADA, "
                        "SEQUENCIAL_TITULO_PAGAR, VALOR_PAGO) VALUES (9631, 1, 9631, 100)"));
    const QString pergunta = QStringLiteral("O(s) adiantamentos(s) selecionados(s) de (R$ 400,00) ultrapassam o Valor do "
                                            "Acerto (R$ 100,00), restando um Saldo a Compensar de (R$ 400,00).  Deseja "
                                            "gerar um ressarcimento neste valor?");
    struct Caso {
        const char* modo;
        double antes;
        int resposta; // 0: no question
        double depois;
    };
    const Caso casos[] = {
        {"P", 0, ui::mrYes, 400},
        {"P", 0, ui::mrNo, 0},
        {"P", 50, 0, 400},  // asked once: an accepted value follows the balance
        {"S", 0, 0, 400},   // automatic: never asked
        {"N", 50, 0, 50},   // the company does not reimburse: left alone
    };
    AlteraNota(9631, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        data::Field& ressarcimento = f.MainTable->FieldByName(u"VALOR_RESSARCIMENTO");
        const auto edita = [&f] {
            if (f.MainTable->State() != data::dsEdit)
                f.MainTable->Edit();
        };
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.modo) + " " + std::to_string(c.antes));
            f.Estado.V_Ressarcimento_Automatico = QString::fromLatin1(c.modo);
            edita();
            ressarcimento.SetValue(c.antes);
            if (c.resposta)
                dialogs.Expect(pergunta, c.resposta);
            f.CalculaRessarcimentoAutomatico();
            dialogs.VerifyDone();
            EXPECT_DOUBLE_EQ(ressarcimento.AsFloat(), c.depois);
        }
        // The save road reckons it after the validation set the state.
        f.Estado.V_Ressarcimento_Automatico = QStringLiteral("P");
        edita();
        ressarcimento.SetValue(0);
        dialogs.Expect(pergunta, ui::mrYes);
        f.DefineSituacaoPelaValidacao();
        dialogs.VerifyDone();
        EXPECT_DOUBLE_EQ(ressarcimento.AsFloat(), 400);
        f.MainTable->Cancel();
    });
}

TEST_F(DocumentosTest, AnOutgoingInvoiceLineShowsItsTotalAndTheFreightItsSalesOrderPays)
{
    // Freight invoice 9641 (its category closes freight) refers to outgoing
    // invoice 9641 of 1500, sold by order 9641 paying its carrier 380, and to
    // 9642 of 700, sold without an order.
    InsereNota(9641, 102);
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET TIPO_DOCUMENTOS_RELACIONADOS = 'NS' "
                        "WHERE SEQUENCIAL_NOTA_ENTRADA = 9641"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET FRETE = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"));
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, VALOR_FRETE_PAGAR) "
                        "VALUES (9641, 1, 501, 380)"));
    for (const auto& [saida, valor, pedido] : {std::tuple{9641, 1500, QVariant(9641)}, {9642, 700, QVariant()}}) {
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                            "ESPECIE, CODIGO_CLIENTE, SITUACAO, DATA_EMISSAO, VALOR_TOTAL, SEQUENCIAL_PEDIDO) "
                            "VALUES (:SAIDA, 1, :NUMERO, '1', 'NFE', 501, 'A', TRUNC(SYSDATE) - 4, :VALOR, :PEDIDO)"),
             ne::test::Valores({{"SAIDA", saida}, {"NUMERO", saida}, {"VALOR", valor}, {"PEDIDO", pedido}}));
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, "
                            "SEQUENCIAL_NOTA_ENTRADA, NOTA_SAIDA_RELACIONADA, TIPO, ESPECIE, SERIE, NUMERO_DOCUMENTO) "
                            "VALUES (:DOCUMENTO, 9641, :SAIDA, 'S', 'NFE', '1', :NUMERO)"),
             ne::test::Valores({{"DOCUMENTO", saida}, {"SAIDA", saida}, {"NUMERO", saida}}));
    }
    AlteraNota(9641, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ui::DBGrid& grade = *f.grdDocumentosRelacionados;
        data::Query& q = *f.q_DocumentosRelacionados;
        f.PageControl1->SetActivePage(f.tbsDocumentosRelacionados);
        EXPECT_TRUE(grade.Column(QStringLiteral("VALOR_FRETE_DOCUMENTO"))->Visible())
            << "an outgoing invoice's freight on a freight invoice of a company closing freight by billing";
        const auto linha = [&q](int saida) {
            EXPECT_TRUE(q.Locate(QStringLiteral("ID_NOTA_ENTRADA_DOCUMENTOS"), double(saida)));
            return std::pair{q.FieldByName(u"VALOR_DOCUMENTO").AsFloat(), q.FieldByName(u"VALOR_FRETE_DOCUMENTO").AsFloat()};
        };
        EXPECT_EQ(linha(9641), (std::pair{1500.0, 380.0}));
        EXPECT_EQ(linha(9642), (std::pair{700.0, 0.0})) << "no sales order, no freight";
        EXPECT_EQ(grade.FooterText(QStringLiteral("VALOR_DOCUMENTO")), QStringLiteral("2200,00"));
        EXPECT_EQ(grade.FooterText(QStringLiteral("VALOR_FRETE_DOCUMENTO")), QStringLiteral("380,00"));
        ui::testing::Screenshot(&f, QStringLiteral("detalhe_documentos_relacionados_saida"));

        // The freight the user types for the carrier is the one the line keeps.
        linha(9641);
        q.Edit();
        q.FieldByName(u"VALOR_FRETE_DOCUMENTO").SetValue(345);
        q.Post();
        EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT VALOR_FRETE FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS "
                                               "WHERE ID_NOTA_ENTRADA_DOCUMENTOS = 9641")).toDouble(),
                         345);
        f.Detalhes->Referencias->Reabre();
        EXPECT_EQ(linha(9641), (std::pair{1500.0, 345.0}));

        // Another kind of invoice shows no freight column.
        f.MainTable->Edit();
        f.MainTable->FieldByName(u"EH_FRETE").SetValue(0);
        f.Detalhes->Referencias->Aba->MostraColunasDoTipo();
        EXPECT_FALSE(grade.Column(QStringLiteral("VALOR_FRETE_DOCUMENTO"))->Visible());
        f.MainTable->Cancel();
    });
}

TEST_F(DocumentosTest, EachRelatedIncomingInvoiceCarriesTheFreightOfItsOwnPurchaseOrders)
{
    // 9650 refers to 9651, which took in orders of 30 (delivered twice) and
    // 20, to 9652, which took in one of 7.50, and to a client's return 9653,
    // which carries no purchase freight.
    for (int nota : {9650, 9651, 9652})
        InsereNota(nota, 102);
    InsereDevolucao(9653, 9653);
    int entrega = 9650;
    for (const auto& [nota, ordem, frete] :
         {std::tuple{9651, 96511, QVariant(30)}, {9651, 96511, QVariant()}, {9651, 96512, QVariant(20)},
          {9652, 96521, QVariant(7.5)}, {9653, 96531, QVariant(90)}}) {
        if (frete.isValid())
            Exec(QStringLiteral("INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_FORNECEDOR, "
                                "FRETE) VALUES (2026, :ORDEM, 102, :FRETE)"),
                 ne::test::Valores({{"ORDEM", ordem}, {"FRETE", frete}}));
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.ORDEM_COMPRA_ENTREGUE (ID_ORDEM_COMPRA_ENTREGUE, SEQUENCIAL_NOTA_ENTRADA, "
                            "ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (:ENTREGA, :NOTA, 2026, :ORDEM)"),
             ne::test::Valores({{"ENTREGA", entrega++}, {"NOTA", nota}, {"ORDEM", ordem}}));
    }
    for (int relacionada : {9651, 9652, 9653})
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, "
                            "SEQUENCIAL_NOTA_ENTRADA, NOTA_ENTRADA_RELACIONADA, TIPO, ESPECIE, SERIE, NUMERO_DOCUMENTO) "
                            "VALUES (:DOCUMENTO, 9650, :RELACIONADA, 'E', 'NF', '1', :NUMERO)"),
             ne::test::Valores({{"DOCUMENTO", relacionada}, {"RELACIONADA", relacionada}, {"NUMERO", relacionada}}));
    AlteraNota(9650, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        data::Query& q = *f.q_DocumentosRelacionados;
        f.PageControl1->SetActivePage(f.tbsDocumentosRelacionados);
        for (const auto& [relacionada, frete] : {std::pair{9651, 50.0}, {9652, 7.5}, {9653, 0.0}}) {
            ASSERT_TRUE(q.Locate(QStringLiteral("ID_NOTA_ENTRADA_DOCUMENTOS"), double(relacionada)));
            EXPECT_DOUBLE_EQ(q.FieldByName(u"VALOR_FRETE_DOCUMENTO").AsFloat(), frete) << relacionada;
        }
        // The column shows on freight invoices only; its sum is the grid's all the same.
        f.grdDocumentosRelacionados->Column(QStringLiteral("VALOR_FRETE_DOCUMENTO"))->SetVisible(true);
        EXPECT_EQ(f.grdDocumentosRelacionados->FooterText(QStringLiteral("VALOR_FRETE_DOCUMENTO")), QStringLiteral("57,50"))
            << "each order's freight counted once";
        EXPECT_EQ(f.grdDocumentosRelacionados->FooterText(QStringLiteral("VALOR_DOCUMENTO")), QStringLiteral("220,00"));
        ui::testing::Screenshot(&f, QStringLiteral("detalhe_documentos_relacionados_entrada"));
    });
}

TEST_F(DocumentosTest, AClosedInvoiceWithoutRelatedDocumentsKeepsItsKindLocked)
{
    InsereNota(9631, 102);
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET SITUACAO = 'F' WHERE SEQUENCIAL_NOTA_ENTRADA = 9631"));
    AlteraNota(9631, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        AbaDocumentosRelacionados& aba = *f.Detalhes->Referencias->Aba;
        EXPECT_FALSE(aba.dbcomboTipo->Enabled()) << "the window's lock wins over an empty list";
        EXPECT_FALSE(aba.checkRateioManual->Enabled());
    });
}

} // namespace
} // namespace ne::entry_invoice
