// A clerk gives out the demo's manifests from the MDF-e tab of both manager
// windows: 8070 authorised (its issuer with two billing addresses and a
// commercial one), 8071 in typing, 8072 cancelled, 8073 closed. The mail
// and the export refuse what they may not take and name it; the manager
// server mails each address apart, the component path sends the XML and
// the DAMDFE through the company's mail server, and a mail that fails right
// after an authorisation is a red line; the preview opens the DAMDFE it
// could download beside the warning of the one it skipped, and Imprime has
// the manager print them on the printer the clerk chose; the remarks of
// the manifest in typing are saved on it.
#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "edoc/mdfe/documentos_mdfe.h"
#include "edoc/nativo/lote_nfe_fixture.h"
#include "edoc/nativo/mdfe_fixture.h"
#include "edoc/nativo/motor_mdfe.h"
#include "edoc/observacoes/tf_edoc_observacao.h"
#include "empresa_no_servidor.h"
#include "../impressao/apoio_impressao.h"

#include "core/module_roads.h"
#include "core/u_vorna_db.h"
#include "fakes/certificado_empresa.h"
#include "fakes/manager_servidor_fake.h"
#include "fakes/smtp_fake.h"
#include "fakes/test_pki.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "support/scoped_env.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace ne::edoc::janelas {
namespace {

using ui::testing::ClickCell;
using ui::testing::ScriptedDialogs;
using ui::testing::WhileModal;

const QString kFiscal = QStringLiteral("fiscal@serraazul-logistica.com.br");
const QString kManifestos = QStringLiteral("manifestos@serraazul-logistica.com.br");

// One page the merge of the preview can read.
QByteArray PdfDeUmaPagina(const QString& texto)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        QPainter pintor(&pdf);
        pintor.drawText(100, 100, texto);
    }
    return buffer.data();
}

class MDFeDocumentosJanelaTest : public ::testing::Test {
protected:
    MDFeDocumentosJanelaTest()
    {
        RegistraJanelasEdoc();
        core::LimpaClausulaIn(16);
        for (const double id : {8070.0, 8071.0, 8072.0, 8073.0})
            core::InsereClausulaIn(16, id);
    }

    std::vector<QVariant> Linha(double id, const QString& colunas)
    {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        return db.SelectRow("SELECT " + colunas + " FROM VORNA_FIS.MDFE WHERE ID_MDFE = :ID", p);
    }
    QString Chave(double id) { return Linha(id, QStringLiteral("CHAVE_ACESSO"))[0].toString().trimmed(); }
    void GravaXml(double id, const QString& chave, const QByteArray& xml)
    {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        p.CreateParam(data::ftString, QStringLiteral("C")).SetAsString(chave);
        p.CreateParam(data::ftMemo, QStringLiteral("X")).SetAsString(QString::fromUtf8(xml));
        db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.MDFE SET CHAVE_ACESSO = :C, ARQUIVO_MDFE = :X WHERE ID_MDFE = :ID"),
                   p);
    }

    // Only the rows of the list given, ticked by mouse (the list is in
    // number order: 8070, 8071, 8072, 8073).
    static void Marca(TF_eDocBase& janela, std::initializer_list<int> linhas)
    {
        ui::testing::ClickButton(&janela, QStringLiteral("b_DesmarcarTodos"));
        for (const int linha : linhas)
            ClickCell(janela.DBTVMDFe, linha, 0);
    }
    static void Clica(ui::Button* botao)
    {
        ui::FocusControl(botao);
        QTest::keyClick(botao, Qt::Key_Space);
    }
    static bool NoLog(TF_eDocBase& janela, const QString& texto, ui::LogColor cor)
    {
        for (const ui::LogLine& l : janela.Log().Lines())
            if (l.text.contains(texto) && l.color == cor)
                return true;
        return false;
    }
    static std::string Log(TF_eDocBase& janela) { return janela.Log().Texts().join(u'\n').toStdString(); }

    // Exporta XML of the ticked rows into `pasta`.
    static void Exporta(TF_eDocBase& janela, ScriptedDialogs& dialogs, const QString& pasta)
    {
        dialogs.Expect(QStringLiteral("Deseja realmente Exportar o XML?"), ui::mrYes)
            .ExpectFile(ui::DialogRequest::Kind::SelectFolder, {pasta});
        Clica(janela.btnExporta);
    }
    static QByteArray Arquivo(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The MDF-e tab of the window of the company's path, the steps run on it.
    void NaAbaMDFe(const std::function<void(TF_eDocBase&)>& passos)
    {
        const auto g = CriaGerenciadorEdoc(0, 1);
        auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
        ASSERT_NE(janela, nullptr);
        WhileModal([&] {
            passos(*janela);
            janela->Close();
        });
        g->gerenciarMDFe();
    }

    // The fakes serve through the application's event loop: made first.
    const bool aplicacao_ = (ui::App(), true);
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
};

TEST_F(MDFeDocumentosJanelaTest, TheManagerServerMailsExportsAndPreviewsTheTickedManifests)
{
    teste::EmpresaNoServidor empresa{db};
    test::ManagerServidorFake& servidor = empresa.servidor;
    for (const double id : {8070.0, 8072.0}) {
        test::DocumentoManager d;
        d.chave = Chave(id);
        d.xml = test::XmlProcessadoDeTeste(QStringLiteral("mdfe"), d.chave, QStringLiteral("958260000000001"));
        d.pdf = PdfDeUmaPagina(QStringLiteral("DAMDFE ") + d.chave);
        servidor.Adiciona(d);
    }
    ProgramaDaEstacao estacao({QStringLiteral("xdg-open")});
    QTemporaryDir pasta;
    NaAbaMDFe([&](TF_eDocBase& janela) {
        ScriptedDialogs dialogs;
        // Mail: the closed one is named and nothing leaves; the authorised
        // one goes to each billing address on its own.
        Marca(janela, {0, 3});
        dialogs.Expect(QStringLiteral("Para a(s) mdfe(s) 8073 selecionada(s) não é permitido envio de email! Somente é "
                                      "permitido enviar e-mail de MDFes Autorizadas! "));
        Clica(janela.btnReenvia);
        EXPECT_TRUE(servidor.EmailsDocumento().isEmpty());
        Marca(janela, {0});
        dialogs.Expect(QStringLiteral("Deseja reenviar o email da MDFe?"), ui::mrYes);
        Clica(janela.btnReenvia);
        const QList<QStringList> emails = servidor.EmailsDocumento();
        ASSERT_EQ(emails.size(), 2) << Log(janela);
        for (int i = 0; i < 2; ++i) {
            const QString proprio = i == 0 ? kFiscal : kManifestos;
            EXPECT_EQ(emails[i], (QStringList{QStringLiteral("EmailDestinatario=") + proprio,
                                              QStringLiteral("ChaveNota=") + Chave(8070),
                                              QStringLiteral("Assunto=Envio de Manifesto Eletrônico de Documentos "
                                                             "Fiscais"),
                                              QStringLiteral("Texto=Segue em anexo o XML e o PDF do Manifesto "
                                                             "Eletrônico de Documentos Fiscais"),
                                              QStringLiteral("AnexaPDF=1")}));
            EXPECT_TRUE(NoLog(janela, QStringLiteral("! MDFe: 8070 ! Destinatário :") + proprio, ui::LogColor::Green));
        }

        // Export: the cancelled one goes beside the authorised one, the
        // closed one is refused.
        Marca(janela, {0, 2});
        Exporta(janela, dialogs, pasta.path());
        for (const double id : {8070.0, 8072.0})
            EXPECT_EQ(Arquivo(QDir(pasta.path()).filePath(Chave(id) + ".xml")),
                      servidor.Documento(Chave(id))->xml.toUtf8())
                << Log(janela);
        EXPECT_TRUE(NoLog(janela, QStringLiteral("Xml gerado com Sucesso no caminho: ") + pasta.path(),
                          ui::LogColor::Green));
        Marca(janela, {3});
        dialogs.Expect(QStringLiteral("O(s) MDFe(s) 8073 selecionado(s) não podem ser exportados! Somente é permitido "
                                      "exportar XML de MDFes Autorizados ou Cancelados! "));
        Clica(janela.btnExporta);

        // Preview of the authorised and the typing one: the warning names the
        // typing one and the authorised one's DAMDFE is opened.
        Marca(janela, {0, 1});
        dialogs.Expect(QStringLiteral("Os Documentos 8071 não serão impressos pois não se encontram Autorizados, "
                                      "Cancelados ou Denegados!\nOS outros Documentos Selecionados foram impressos!"));
        Clica(janela.btnPreview);
        const QStringList abertos = estacao.Recebidos(QStringLiteral("xdg-open"), 1);
        // The merged DAMDFE is handed to the viewer in the temporary folder;
        // the test is the viewer here, so it takes the file away when done.
        struct RemoveAbertos {
            const QStringList& arquivos;
            ~RemoveAbertos()
            {
                for (const QString& a : arquivos)
                    QFile::remove(a);
            }
        } removeAbertos{abertos};
        ASSERT_EQ(abertos.size(), 1) << Log(janela);
        EXPECT_TRUE(QFileInfo(abertos[0]).fileName().startsWith(QStringLiteral("MDFe"))) << abertos[0].toStdString();
        EXPECT_TRUE(janela.btnPreview->Enabled());
        dialogs.VerifyDone();
        ui::testing::Screenshot(&janela, "edoc_mdfe_documentos_servidor");
    });
}

TEST_F(MDFeDocumentosJanelaTest, TheManagerServerPrintsTheDamdfeOnThePrinterTheClerkChose)
{
    teste::EmpresaNoServidor empresa{db};
    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET IMPRESSORAS_EDOC = 'Padrao;Expedicao Sul' "
                              "WHERE CODIGO_EMPRESA = 1"));
    // The carrier's, the globalised CT-e carrier's and (the demo's own) the
    // own cargo's issuer, each to be read whole in the list.
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.MDFE SET TIPO_EMITENTE = CASE ID_MDFE WHEN 8070 THEN 1 ELSE 3 END "
                              "WHERE ID_MDFE IN (8070, 8072)"));
    test::ManagerServidorFake& servidor = empresa.servidor;
    for (const double id : {8070.0, 8072.0, 8073.0}) {
        test::DocumentoManager d;
        d.chave = Chave(id);
        // The closed one's printer is out of paper.
        d.respostaImpressao = id == 8073.0 ? QStringLiteral("EXCEPTION|EspdManagerException|Impressora sem papel")
                                           : QStringLiteral("OK");
        servidor.Adiciona(d);
    }
    const auto impressoes = [&servidor] {
        QStringList pedidos;
        for (const test::ReceivedRequest& r : servidor.Requests())
            if (r.path == u"/ManagerAPIWeb/mdfe/imprime")
                pedidos << QString::fromUtf8(r.rawQuery);
        return pedidos;
    };
    const auto pedido = [this](double id, const QString& impressora) {
        return QStringLiteral("ChaveNota=%1&Impressora=%2&ModoImpressao=Impressora&quantidade=1&Url=0")
            .arg(Chave(id), impressora);
    };
    NaAbaMDFe([&](TF_eDocBase& janela) {
        ScriptedDialogs dialogs;
        // The manager's default printer: the authorised one printed.
        Marca(janela, {0});
        dialogs.Expect(QStringLiteral("Documentos impressos na impressora padrão!"));
        QTest::mouseClick(janela.btnImprime, Qt::LeftButton);
        EXPECT_EQ(impressoes(), QStringList{pedido(8070, {})}) << Log(janela);

        // The clerk's own printer of the manager's: the typing one has no
        // DAMDFE, the closed one's refusal is named and not claimed printed.
        QTest::mouseClick(janela.CheckUtilizaImpressaoEdoc, Qt::LeftButton);
        ASSERT_EQ(janela.ComboBoxImpressoras->Items(), (QStringList{"Padrao", "Expedicao Sul"}));
        janela.ComboBoxImpressoras->SetItemIndex(1);
        const qsizetype antes = impressoes().size();
        Marca(janela, {0, 1, 2, 3});
        dialogs.Expect(QStringLiteral("Os Documentos 8071 não serão impressos pois não se encontram Autorizados, "
                                      "Cancelados ou Denegados!\nOs Documentos 8073 não foram impressos!\nOS outros "
                                      "Documentos Selecionados foram impressos!"));
        QTest::mouseClick(janela.btnImprime, Qt::LeftButton);
        EXPECT_EQ(impressoes().mid(antes), (QStringList{pedido(8070, "Expedicao+Sul"), pedido(8072, "Expedicao+Sul"),
                                                        pedido(8073, "Expedicao+Sul")}));
        EXPECT_TRUE(NoLog(janela, QStringLiteral("MDF-e 8073: "), ui::LogColor::Red)) << Log(janela);
        EXPECT_TRUE(NoLog(janela, QStringLiteral("Impressora sem papel"), ui::LogColor::Red)) << Log(janela);
        EXPECT_TRUE(janela.btnImprime->Enabled());
        dialogs.VerifyDone();
        ui::testing::Screenshot(&janela, "edoc_mdfe_imprime_servidor");
        ui::testing::ExpectCellsShownWhole(janela.DBTVMDFe, QStringLiteral("Tipo MDFe"));
        janela.CheckUtilizaImpressaoEdoc->SetChecked(false);
    });
}

TEST_F(MDFeDocumentosJanelaTest, TheComponentsMailTheXmlAndDamdfeAndSayWhenTheMailAfterAuthorisationFailed)
{
    test::UsaCertificadoDeTeste(db);
    QTemporaryDir pastaXml;
    ne::testing::ScopedEnv xmlMDFe{"NE_MDFE_PASTA_XML", pastaXml.path().toLocal8Bit()};
    ne::testing::ScopedEnv esquemas{"NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR};
    ne::testing::ScopedEnv autoridade{"NE_SMTP_CA_BUNDLE", test::TestPki::Get().caPem.toLocal8Bit()};
    // Manifest 8070 as the engine signed it.
    nativo::MotorMDFe motor(nativo::ConfiguracaoDeTeste());
    const nativo::ManifestoTX2 fixture = nativo::FixtureMDFe(QStringLiteral("completo"), 8070, 1);
    const QByteArray assinado = motor.AssinarMDFe(motor.ConverterTx2ParaXml(fixture.tx2));
    GravaXml(8070, fixture.chave,
             "<mdfeProc versao=\"3.00\">" + assinado + "<protMDFe versao=\"3.00\"><infProt><chMDFe>" +
                 fixture.chave.toLatin1() + "</chMDFe><nProt>958260000000070</nProt></infProt></protMDFe></mdfeProc>");
    const QString chave8072 = Chave(8072);
    GravaXml(8072, chave8072,
             test::XmlProcessadoDeTeste(QStringLiteral("mdfe"), chave8072, QStringLiteral("958260000000072")).toUtf8());
    test::SmtpFake smtp{test::SmtpFake::Config{}};
    QTemporaryDir pasta;
    NaAbaMDFe([&](TF_eDocBase& janela) {
        auto& nativa = dynamic_cast<TF_eDoc_Nativo&>(janela);
        // The company has no mail server yet: the authorisation's mail says
        // so in red, without the progress of a resend.
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET SERVIDOR_SMTP = NULL WHERE CODIGO_EMPRESA = 1"));
        nativa.EmailMDFeAutorizado(8070);
        EXPECT_TRUE(NoLog(janela, QStringLiteral("Servidor SMTP ou email remetente não configurado"), ui::LogColor::Red))
            << Log(janela);
        EXPECT_FALSE(NoLog(janela, QStringLiteral("Configurando envio de email..."), ui::LogColor::Black));

        data::Params p;
        p.CreateParam(data::ftInteger, QStringLiteral("P")).SetAsInteger(smtp.Port());
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET SERVIDOR_SMTP = '127.0.0.1', PORTA_SMTP = :P, "
                                  "EMAIL_REMETENTE = 'mdfe@serraazul.com.br' WHERE CODIGO_EMPRESA = 1"),
                   p);
        ScriptedDialogs dialogs;
        Marca(janela, {0});
        dialogs.Expect(QStringLiteral("Deseja reenviar o email da MDFe?"), ui::mrYes);
        Clica(janela.btnReenvia);
        const QList<test::ReceivedMail> mails = smtp.Mails();
        ASSERT_EQ(mails.size(), 2) << Log(janela);
        EXPECT_EQ(mails[0].envelopeRecipients, QStringList{kFiscal});
        EXPECT_EQ(mails[1].envelopeRecipients, QStringList{kManifestos});
        for (const test::ReceivedMail& m : mails) {
            EXPECT_EQ(m.Header("subject"), QStringLiteral("Envio de Manifesto Eletrônico de Documentos Fiscais"));
            ASSERT_EQ(m.attachments.size(), 2);
            EXPECT_EQ(m.attachments[0].fileName, fixture.chave + ".xml");
            EXPECT_TRUE(m.attachments[0].content.contains(assinado));
            EXPECT_EQ(m.attachments[1].fileName, fixture.chave + ".pdf");
            EXPECT_TRUE(m.attachments[1].content.startsWith("%PDF"));
        }
        EXPECT_TRUE(NoLog(janela, QStringLiteral("! MDFe: 8070 ! Destinatário :") + kManifestos, ui::LogColor::Green));

        // Export from the stored XML: the cancelled one too.
        Marca(janela, {0, 2});
        Exporta(janela, dialogs, pasta.path());
        EXPECT_TRUE(Arquivo(QDir(pasta.path()).filePath(fixture.chave + ".xml")).contains(assinado)) << Log(janela);
        EXPECT_TRUE(Arquivo(QDir(pasta.path()).filePath(chave8072 + ".xml")).contains(chave8072.toLatin1()));
        dialogs.VerifyDone();
    });
}

TEST_F(MDFeDocumentosJanelaTest, OnlyTheRemarksOfAManifestInTypingAreEditedAndSavedOnIt)
{
    for (const bool servidor : {true, false}) {
        SCOPED_TRACE(servidor ? "server window" : "component window");
        std::optional<teste::EmpresaNoServidor> empresa;
        if (servidor) {
            empresa.emplace(db);
        } else {
            // The server round left the company on the manager server.
            db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'N' WHERE CODIGO_EMPRESA = 1"));
            test::UsaCertificadoDeTeste(db);
        }
        db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.MDFE SET INFORMACAO_COMPLEMENTAR = 'CARGA REFRIGERADA' "
                                  "WHERE ID_MDFE = 8071"));
        NaAbaMDFe([&](TF_eDocBase& janela) {
            ScriptedDialogs dialogs;
            Marca(janela, {0, 1});
            dialogs.Expect(QStringLiteral("Somente é permitido alterar observações de MDFe em digitaçao!"));
            Clica(janela.btnObservacaoMDFe);
            Marca(janela, {});
            dialogs.Expect(QStringLiteral("Selecione um mdfe para prosseguir!"));
            Clica(janela.btnObservacaoMDFe);
            Marca(janela, {1});
            WhileModal([&] {
                auto* editor = dynamic_cast<observacoes::TF_eDocObservacao*>(QApplication::activeModalWidget());
                ASSERT_NE(editor, nullptr);
                EXPECT_EQ(editor->DBMemo1->Lines(), QStringList{QStringLiteral("CARGA REFRIGERADA")});
                ui::testing::TypeInto(editor, QStringLiteral("DBMemo1"), QStringLiteral("LACRE 77 "));
                ui::testing::ClickButton(editor, QStringLiteral("B_Grava"));
            });
            Clica(janela.btnObservacaoMDFe);
            dialogs.VerifyDone();
        });
        EXPECT_TRUE(Linha(8071, QStringLiteral("INFORMACAO_COMPLEMENTAR"))[0].toString().contains(
            QStringLiteral("LACRE 77")));
    }
}

// The load-list tab of the component window over load list 9060: its
// pending slips counted per note, "Monitoramento" asking first, "Termo
// Compromisso" refusing without the company's model and, with it, handing
// the ticked notes' load list to the document-model printer once.
TEST_F(MDFeDocumentosJanelaTest, TheLoadListTabCountsPendingSlipsAndAsksBeforeItsTripButtons)
{
    // The document-model printer stood in by a recorder of what it prints.
    struct TermoGravado final : core::IDocumentoModelo {
        QStringList impressos;
        int GravaDocumentos(double, const QList<QPair<QString, QString>>&, const QString&) override { return 0; }
        void Imprime(double modelo, const QList<QPair<QString, QString>>& parametros) override
        {
            for (const auto& [nome, valor] : parametros)
                impressos << QStringLiteral("%1: %2=%3").arg(modelo).arg(nome, valor);
        }
    };
    const auto termo = std::make_shared<TermoGravado>();
    core::Road<core::IDocumentoModelo>::Register(termo);
    test::UsaCertificadoDeTeste(db);
    db.ExecSQL(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET ID_DOCUMENTO_TERMO_COMPROMISSO = NULL, "
                              "UTILIZA_MONITORAMENTO_VIAGEM = 1, LAYOUT_INTEGRACAO = 'R' WHERE CODIGO_EMPRESA = 1"));
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 9060.0);
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDocBase*>(g.get());
    ASSERT_NE(janela, nullptr);
    WhileModal([&] {
        ASSERT_GT(janela->DBTVRomaneio->RowCount(), 0);
        const ui::GridColumn* coluna = janela->DBTVRomaneio->Column(QStringLiteral("QUANTIDADE_BOLETOS_PENDENTES"));
        ASSERT_NE(coluna, nullptr);
        EXPECT_EQ(coluna->Caption(), QStringLiteral("Boletos Pendentes"));
        EXPECT_FALSE(coluna->Picture(0).isNull());
        for (const auto& [campo, titulo] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"CODIGO_ENTIDADE_DEST", "Destinatário"}, {"DATA_EMISSAO", "Emissão"},
                 {"ESPECIE_COBRANCA", "Esp. Cob"}, {"BANCO", "Banco"}, {"CRIACAO", "Usuário Criação"},
                 {"PESO_BRUTO", "Peso Bruto"}, {"NOME_TRANSPORTADORA", "Transportadora"}}) {
            const ui::GridColumn* c = janela->DBTVRomaneio->Column(QString::fromLatin1(campo));
            ASSERT_NE(c, nullptr) << campo;
            EXPECT_EQ(c->Caption(), QString::fromUtf8(titulo));
        }
        EXPECT_FALSE(janela->DBTVRomaneio->CellValue(0, QStringLiteral("DATA_EMISSAO")).isNull());
        ui::testing::Screenshot(janela, "edoc_romaneio_boletos_pendentes");

        ScriptedDialogs dialogs;
        ASSERT_TRUE(janela->BtnMonitoramento->Visible()) << "the company tracks its trips by the SOAP service";
        dialogs.Expect(QStringLiteral("Confirma o envio do XML Viagem para Monitoramento?"), ui::mrNo);
        Clica(janela->BtnMonitoramento);
        dialogs.Expect(QStringLiteral("É necessário parametrizar o documento referente ao Termo de Compromisso nos "
                                      "Parâmetros Comerciais aba Faturamento. Verifique!"));
        Clica(janela->btnTermoCompromisso);
        dialogs.VerifyDone();
        EXPECT_TRUE(janela->Log().Lines().empty()) << Log(*janela);

        // With the model set the ticked notes' load list is handed over once.
        db.ExecSQL(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET ID_DOCUMENTO_TERMO_COMPROMISSO = 9001 "
                                  "WHERE CODIGO_EMPRESA = 1"));
        janela->Q_ParametrosVendas->Close();
        Clica(janela->btnTermoCompromisso);
        EXPECT_EQ(termo->impressos, (QStringList{QStringLiteral("9001: SEQUENCIAL_ROMANEIO=9060")})) << Log(*janela);

        // "Sim" with no trip waiting for the monitoring says so.
        ScriptedDialogs sim;
        sim.Expect(QStringLiteral("Confirma o envio do XML Viagem para Monitoramento?"), ui::mrYes);
        Clica(janela->BtnMonitoramento);
        sim.VerifyDone();
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("Nenhuma viagem aguardando o envio do XML para o Monitoramento."),
                          ui::LogColor::Red))
            << Log(*janela);
        janela->Close();
    });
    g->gerenciarRomaneio();
    core::Road<core::IDocumentoModelo>::Unregister();
}

TEST_F(MDFeDocumentosJanelaTest, OnlyAManifestInForceHoldsTheDocumentsItCarries)
{
    // Note 8073 rides the authorised manifest, note 8072 only the cancelled one.
    EXPECT_TRUE(mdfe::documentoEmMDFeAtivo(0, 8073));
    EXPECT_FALSE(mdfe::documentoEmMDFeAtivo(0, 8072));
    EXPECT_FALSE(mdfe::documentoEmMDFeAtivo(8073, 0)) << "a CT-e is looked for among the CT-e";
}

} // namespace
} // namespace ne::edoc::janelas
