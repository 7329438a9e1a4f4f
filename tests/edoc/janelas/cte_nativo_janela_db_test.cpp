// A clerk works the demo CT-e on the CT-e and trip tabs of the native-engine
// manager, against the loopback SEFAZ: two CT-e numbered 12 in two series
// and the CST 60 one listed; ticks by mouse, Envia from the keyboard, the
// checks answered in their dialogs, FS-DA and the resolve that transmits
// the CT-e kept in it, EPEC at the virtual authoriser and the same resolve,
// SVC, a trip's CT-e waiting for its NF-e. And two
// authorised CT-e cancelled by mouse: the free one at SEFAZ, the one on an
// MDF-e in force refused. And the service status the tab opens with and
// the clerk's Atualiza, which an expired certificate keeps off.
#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "../impressao/apoio_impressao.h"

#include "core/u_vorna_db.h"
#include "edoc/danfe.h"
#include "edoc/nativo/escritor_nfe.h"
#include "fakes/certificado_empresa.h"
#include "fakes/sefaz_fake.h"
#include "fakes/smtp_fake.h"
#include "fakes/test_pki.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/net/client_certificate.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "server/stand_in.h"
#include "support/report_pdf.h"
#include "support/scoped_env.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace ne::edoc::janelas {
namespace {

// In the list's order (series, number): 12/1, 15/1, 12/2.
constexpr int kSerie1Numero12 = 7601;
constexpr int kCst60 = 7605;
constexpr int kSerie2Numero12 = 7604;

// Whether `base64` is the company certificate's RSA-SHA1 signature of `chave`.
bool AssinaturaDaChave(const QString& chave, const QByteArray& base64)
{
    const QByteArray pem =
        net::ClientCertificate::Load(test::TestPki::Get().clientPfx, test::TestPki::Get().password).Certificate().toPem();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> certificado(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr),
                                                            X509_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chavePublica(X509_get_pubkey(certificado.get()), EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> contexto(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    const QByteArray assinatura = QByteArray::fromBase64(base64);
    const QByteArray dados = chave.toLatin1();
    return chavePublica &&
           EVP_DigestVerifyInit(contexto.get(), nullptr, EVP_sha1(), nullptr, chavePublica.get()) == 1 &&
           EVP_DigestVerify(contexto.get(), reinterpret_cast<const unsigned char*>(assinatura.constData()),
                            size_t(assinatura.size()), reinterpret_cast<const unsigned char*>(dados.constData()),
                            size_t(dados.size())) == 1;
}

QStringList Coluna(data::Query& q, const char16_t* coluna)
{
    QStringList valores;
    for (q.First(); !q.Eof(); q.Next())
        valores << q.FieldByName(coluna).AsString();
    return valores;
}

class CTeNativoJanelaTest : public ::testing::Test {
protected:
    CTeNativoJanelaTest()
    {
        RegistraJanelasEdoc();
        fake.UseForThisProcess();
        test::UsaCertificadoDeTeste(db);
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'N' WHERE CODIGO_EMPRESA = 1"));
        // The 3.00 CT-e of series 2 goes as 4.00 too, to share number 12.
        db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET VERSAO_MODAL = '4.00' WHERE ID_CTE = 7604"));
        core::LimpaClausulaIn(15);
        for (const double id : {kSerie1Numero12, kCst60, kSerie2Numero12})
            core::InsereClausulaIn(15, id);
    }

    std::vector<QVariant> Linha(int idCte, const QString& colunas)
    {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(idCte);
        return db.SelectRow("SELECT " + colunas + " FROM VORNA_FIS.CTE WHERE ID_CTE = :ID", p);
    }
    QString Situacao(int idCte) { return Linha(idCte, QStringLiteral("SITUACAO"))[0].toString(); }
    QString Chave(int idCte) { return Linha(idCte, QStringLiteral("CHAVE_ACESSO"))[0].toString(); }

    bool NoLog(TF_eDoc_Nativo& janela, const QString& texto, ui::LogColor cor)
    {
        for (const ui::LogLine& l : janela.Log().Lines())
            if (l.text.contains(texto) && l.color == cor)
                return true;
        return false;
    }

    static void Envia(TF_eDoc_Nativo& janela)
    {
        ui::FocusControl(janela.btnEnvia);
        QTest::keyClick(janela.btnEnvia, Qt::Key_Space);
    }

    // The fake serves through the application's event loop: made first.
    const bool aplicacao_ = (ui::App(), true);
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    test::SefazFake fake;
    QTemporaryDir pasta;
    ne::testing::ScopedEnv pastaXml{"NE_CTE_PASTA_XML", pasta.path().toLocal8Bit()};
    ne::testing::ScopedEnv esquemas{"NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR};
};

TEST_F(CTeNativoJanelaTest, OnlyTheTickedCTeGoOutAndEachIsWrittenAsSefazAnswered)
{
    test::SefazFake::NFeOutcome recusado;
    recusado.cStat = QStringLiteral("539");
    recusado.xMotivo = QStringLiteral("Rejeição: Duplicidade de CT-e, com diferença na Chave de Acesso");
    fake.ScriptCTe(Chave(kCst60), recusado);
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        ASSERT_TRUE(janela->TabSheetCTe->TabVisible());
        EXPECT_EQ(janela->LblDanfeDacte->Caption(), QStringLiteral("DACTE"));
        EXPECT_EQ(janela->comboModo->Items(), (QStringList{"Normal", "FS-DA", "SVC-SP", "EPEC", "NFF"}));
        EXPECT_EQ(Coluna(*janela->Q_Cte, u"ID_CTE"), (QStringList{"7601", "7605", "7604"}));
        ui::testing::ScriptedDialogs dialogs;
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        dialogs.Expect(QStringLiteral("Atenção! Selecione um CTe para prosseguir!"));
        janela->btnEnvia->Click();
        EXPECT_TRUE(fake.RequestsOf(QStringLiteral("CTeRecepcaoSincV4")).isEmpty());

        // The second number 12 and the CST 60 one, by mouse.
        ui::testing::ClickCell(janela->DBTVCTe, 2, 0);
        ui::testing::ClickCell(janela->DBTVCTe, 1, 0);
        EXPECT_TRUE(janela->btnEnvia->Enabled()) << "a CT-e issued here may be sent";
        Envia(*janela);
        EXPECT_EQ(fake.RequestsOf(QStringLiteral("CTeRecepcaoSincV4")).size(), 2)
            << janela->Log().Texts().join(u'\n').toStdString();
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("CTe: 15 : Resultado: 539  Rejeição"), ui::LogColor::Red));
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("CTe: 12 : Resultado: 100  "), ui::LogColor::Green));
        EXPECT_EQ(Coluna(*janela->Q_Cte, u"SEL"), (QStringList{"0", "1", "1"})) << "the sent CT-e ticked again";
        EXPECT_TRUE(janela->btnEnvia->Enabled()) << "the buttons come back after the send";
        ui::testing::Screenshot(janela, "edoc_nativo_cte_enviado");

        // Sent again: the authorised one is refused before anything goes.
        dialogs.Expect(QStringLiteral("Atenção! Somente é permitido enviar CTe fechado e em Digitação!"));
        Envia(*janela);
        EXPECT_EQ(fake.RequestsOf(QStringLiteral("CTeRecepcaoSincV4")).size(), 2);
        dialogs.VerifyDone();
        janela->Close();
    });
    g->gerenciarCTe();

    EXPECT_EQ(Situacao(kSerie1Numero12), QStringLiteral("D")) << "the other number 12 was not ticked";
    EXPECT_EQ(Situacao(kCst60), QStringLiteral("P")) << "a refused CT-e waits for the resolve";
    const auto autorizado = Linha(kSerie2Numero12, QStringLiteral("SITUACAO, NUMERO_PROTOCOLO, ARQUIVO_CTE"));
    EXPECT_EQ(autorizado[0].toString(), QStringLiteral("A"));
    EXPECT_FALSE(autorizado[1].toString().isEmpty());
    QFile processado(QDir(pasta.path()).filePath(Chave(kSerie2Numero12) + "-cte.xml"));
    ASSERT_TRUE(processado.open(QIODevice::ReadOnly));
    EXPECT_EQ(autorizado[2].toString().toUtf8(), processado.readAll());
}

// Right after the send, the taker of each CT-e authorised gets it by
// e-mail at its billing address, quietly; a taker without one (the
// receiver of 7604, no registered party) gets nothing and no red line.
TEST_F(CTeNativoJanelaTest, TheTakerOfACTeAuthorisedByTheSendGetsItByMail)
{
    test::SmtpFake smtp{test::SmtpFake::Config{}};
    const ne::testing::ScopedEnv autoridade{"NE_SMTP_CA_BUNDLE", test::TestPki::Get().caPem.toLocal8Bit()};
    data::Params p;
    p.CreateParam(data::ftInteger, QStringLiteral("P")).SetAsInteger(smtp.Port());
    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET SERVIDOR_SMTP = '127.0.0.1', PORTA_SMTP = :P, "
                              "EMAIL_REMETENTE = 'fiscal@serraazul.com.br' WHERE CODIGO_EMPRESA = 1"),
               p);
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        ui::testing::ClickCell(janela->DBTVCTe, 0, 0);
        ui::testing::ClickCell(janela->DBTVCTe, 2, 0);
        Envia(*janela);
        janela->Close();
    });
    g->gerenciarCTe();

    ASSERT_EQ(Situacao(kSerie1Numero12), QStringLiteral("A"));
    ASSERT_EQ(Situacao(kSerie2Numero12), QStringLiteral("A"));
    const QList<test::ReceivedMail> mails = smtp.Mails();
    ASSERT_EQ(mails.size(), 1) << janela->Log().Texts().join(u'\n').toStdString();
    EXPECT_EQ(mails[0].envelopeRecipients, QStringList{QStringLiteral("fretes@carnesoeste.com.br")});
    EXPECT_EQ(mails[0].Header("Subject"), QStringLiteral("Envio de Conhecimento Transporte Eletrônico CT-e: 12"));
    ASSERT_EQ(mails[0].attachments.size(), 2);
    const QString chave = Chave(kSerie1Numero12);
    EXPECT_EQ(mails[0].attachments[0].fileName, chave + QStringLiteral(".pdf"));
    EXPECT_EQ(mails[0].attachments[1].fileName, chave + QStringLiteral(".xml"));
    EXPECT_EQ(mails[0].attachments[1].content, Linha(kSerie1Numero12, QStringLiteral("ARQUIVO_CTE"))[0].toString().toUtf8());
    for (const ui::LogLine& l : janela->Log().Lines())
        EXPECT_FALSE(l.color == ui::LogColor::Red && l.text.contains(u"mail", Qt::CaseInsensitive))
            << l.text.toStdString();
}

TEST_F(CTeNativoJanelaTest, AnFsdaCTeIsKeptUntilTheResolveInNormalModeTransmitsIt)
{
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        ui::testing::ScriptedDialogs dialogs;
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        ui::testing::ClickCell(janela->DBTVCTe, 0, 0);
        dialogs.Expect(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::mrYes)
            .Expect(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência FS-DA"));
        janela->comboModo->SetItemIndex(1);
        janela->MudaModo();
        EXPECT_TRUE(janela->GroupBoxMotivoContingencia->Visible());

        dialogs.Expect(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir!"));
        Envia(*janela);
        EXPECT_EQ(Situacao(kSerie1Numero12), QStringLiteral("D"));
        ui::testing::ChooseWithKeys(janela->ComboBoxMotivoContingencia, QStringLiteral("Queda do serviço da SEFAZ"));
        Envia(*janela);
        EXPECT_TRUE(fake.RequestsOf(QStringLiteral("CTeRecepcaoSincV4")).isEmpty()) << "FS-DA goes on paper first";
        EXPECT_EQ(Situacao(kSerie1Numero12), QStringLiteral("P"))
            << janela->Log().Texts().join(u'\n').toStdString();

        dialogs.Expect(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"));
        janela->btnResolve->Click();
        EXPECT_TRUE(fake.RequestsOf(QStringLiteral("CTeConsulta")).isEmpty());

        dialogs.Expect(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::mrYes)
            .Expect(QStringLiteral("Modo de Emissão alterado com sucesso para Normal"));
        janela->comboModo->SetItemIndex(0);
        janela->MudaModo();
        EXPECT_FALSE(janela->GroupBoxMotivoContingencia->Visible());
        // SEFAZ has not seen it yet: the kept CT-e goes now.
        fake.Then(QStringLiteral("CTeConsulta"),
                  {200, test::SefazFake::SituacaoCTe(QStringLiteral("217"),
                                                     QStringLiteral("Rejeição: CT-e não consta na base de dados da SEFAZ"))});
        janela->btnResolve->Click();
        EXPECT_EQ(fake.RequestsOf(QStringLiteral("CTeRecepcaoSincV4")).size(), 1)
            << janela->Log().Texts().join(u'\n').toStdString();
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("CTe: 12 : Resultado: 100  "), ui::LogColor::Green));
        dialogs.VerifyDone();
        janela->Close();
    });
    g->gerenciarCTe();

    const auto linha = Linha(kSerie1Numero12, QStringLiteral("SITUACAO, FORMA_EMISSAO, CONTINGENCIA_JUSTIFICATIVA"));
    EXPECT_EQ(linha[0].toString(), QStringLiteral("A"));
    EXPECT_EQ(linha[1].toInt(), 5) << "it went out on the security form";
    EXPECT_EQ(linha[2].toString(), QStringLiteral("Queda do serviço da SEFAZ"));
}

// The company is in Santa Catarina: its contingencies are São Paulo's
// virtual authoriser. EPEC registers the CT-e there as an event and keeps it
// signed; back in Normal the resolve transmits it to the state's authoriser.
TEST_F(CTeNativoJanelaTest, AnEpecCTeIsRegisteredAtTheVirtualAuthoriserAndTransmittedByTheResolve)
{
    // A reason list kept from before SEFAZ's minimum.
    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET EDOC_MOTIVOS_CONTINGENCIA = "
                              "'Queda da SEFAZ;Sem acesso à internet' WHERE CODIGO_EMPRESA = 1"));
    ProgramaDaEstacao estacao({QStringLiteral("xdg-open")});
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        EXPECT_EQ(janela->Label22->Caption(), QStringLiteral("Situação SVC-SP"));
        ui::testing::ScriptedDialogs dialogs;
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        ui::testing::ClickCell(janela->DBTVCTe, 0, 0);
        dialogs.Expect(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::mrYes)
            .Expect(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência EPEC"));
        janela->comboModo->SetItemIndex(3);
        janela->MudaModo();
        // SEFAZ takes no reason shorter than 15 characters.
        ui::testing::ChooseWithKeys(janela->ComboBoxMotivoContingencia, QStringLiteral("Queda da SEFAZ"));
        dialogs.Expect(QStringLiteral("Atenção! O motivo da Contingência deve ter ao menos 15 caracteres!"));
        Envia(*janela);
        EXPECT_EQ(Situacao(kSerie1Numero12), QStringLiteral("D"));
        ui::testing::ChooseWithKeys(janela->ComboBoxMotivoContingencia, QStringLiteral("Sem acesso à internet"));
        Envia(*janela);
        const QString log = janela->Log().Texts().join(u'\n');
        ASSERT_EQ(fake.RequestsOf(QStringLiteral("CTeRecepcaoEventoV4SVCSP")).size(), 1) << log.toStdString();
        EXPECT_TRUE(fake.RequestsOf(QStringLiteral("CTeRecepcaoSincV4")).isEmpty()) << "only its event goes";
        const QByteArray evento = fake.RequestsOf(QStringLiteral("CTeRecepcaoEventoV4SVCSP")).front().body;
        EXPECT_TRUE(evento.contains("<tpEvento>110113</tpEvento>"));
        EXPECT_TRUE(evento.contains("<xJust>Sem acesso à internet</xJust>"));
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("CTe: 12 : Resultado: CT-e emitido em contingência EPEC"),
                          ui::LogColor::Green))
            << log.toStdString();
        EXPECT_EQ(Situacao(kSerie1Numero12), QStringLiteral("P"));
        ui::testing::Screenshot(janela, "edoc_nativo_cte_epec");
        // The registration is kept on the CT-e as the engine filed it.
        const QString arquivoEpec = QDir(pasta.path()).filePath(Chave(kSerie1Numero12) + QStringLiteral("-epec.xml"));
        QFile filed(arquivoEpec);
        ASSERT_TRUE(filed.open(QIODevice::ReadOnly)) << log.toStdString();
        EXPECT_EQ(Linha(kSerie1Numero12, QStringLiteral("XML_EPEC"))[0].toString().toUtf8(), filed.readAll());
        filed.close();
        // The truck leaves on the DACTE of its EPEC: the registration's
        // protocol and time where the authorisation's would go, read from
        // the CT-e even with the file out of reach.
        ASSERT_TRUE(QFile::rename(arquivoEpec, arquivoEpec + QStringLiteral(".fora")));
        ui::testing::ClickButton(janela, QStringLiteral("btnPreview"));
        ASSERT_TRUE(QFile::rename(arquivoEpec + QStringLiteral(".fora"), arquivoEpec));

        dialogs.Expect(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::mrYes)
            .Expect(QStringLiteral("Modo de Emissão alterado com sucesso para Normal"));
        janela->comboModo->SetItemIndex(0);
        janela->MudaModo();
        fake.Then(QStringLiteral("CTeConsulta"),
                  {200, test::SefazFake::SituacaoCTe(QStringLiteral("217"),
                                                     QStringLiteral("Rejeição: CT-e não consta na base de dados da SEFAZ"))});
        janela->btnResolve->Click();
        EXPECT_EQ(fake.RequestsOf(QStringLiteral("CTeRecepcaoSincV4")).size(), 1)
            << janela->Log().Texts().join(u'\n').toStdString();
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("CTe 12: transmitindo o CT-e registrado em EPEC (protocolo 142"),
                          ui::LogColor::Black))
            << janela->Log().Texts().join(u'\n').toStdString();
        dialogs.VerifyDone();
        janela->Close();
    });
    g->gerenciarCTe();

    EXPECT_TRUE(fake.SchemaRefusals().isEmpty()) << fake.SchemaRefusals().join(u'\n').toStdString();
    EXPECT_TRUE(fake.SignatureRefusals().isEmpty()) << fake.SignatureRefusals().join(u'\n').toStdString();
    const auto linha =
        Linha(kSerie1Numero12, QStringLiteral("SITUACAO, FORMA_EMISSAO, CONTINGENCIA_JUSTIFICATIVA, ARQUIVO_CTE"));
    EXPECT_EQ(linha[0].toString(), QStringLiteral("A"));
    EXPECT_EQ(linha[1].toInt(), 4);
    EXPECT_EQ(linha[2].toString(), QStringLiteral("Sem acesso à internet"));
    EXPECT_TRUE(linha[3].toString().startsWith(QStringLiteral("<cteProc"))) << "kept with its protocol";
    // The EPEC registration it travelled on is kept whole beside it.
    QFile registro(QDir(pasta.path()).filePath(Chave(kSerie1Numero12) + QStringLiteral("-epec.xml")));
    ASSERT_TRUE(registro.open(QIODevice::ReadOnly)) << registro.fileName().toStdString();
    const QByteArray epec = registro.readAll();
    EXPECT_TRUE(epec.startsWith("<procEventoCTe ") && epec.contains("<tpEvento>110113</tpEvento>") &&
                epec.contains("<Signature") && epec.contains("<retEventoCTe ") && epec.contains("<nProt>"))
        << epec.toStdString();
    const QStringList abertos = estacao.Recebidos(QStringLiteral("xdg-open"), 1);
    ASSERT_EQ(abertos.size(), 1);
    const QString pagina = report::test::PdfPageText(abertos[0], 1);
    const QRegularExpressionMatch protocolo =
        QRegularExpression(QStringLiteral("<retEventoCTe .*<dhRegEvento>(\\d{4})-(\\d\\d)-(\\d\\d)T(\\d\\d:\\d\\d:\\d\\d)"
                                          "[^<]*</dhRegEvento><nProt>(\\d+)</nProt>"))
            .match(QString::fromUtf8(epec));
    ASSERT_TRUE(protocolo.hasMatch()) << epec.toStdString();
    EXPECT_TRUE(pagina.contains(QStringLiteral("EPEC %1 - %2/%3/%4 %5")
                                    .arg(protocolo.captured(5), protocolo.captured(3), protocolo.captured(2),
                                         protocolo.captured(1), protocolo.captured(4))))
        << pagina.toStdString();
    // Its DACTE went out first: the QR code carries the issuer's signature of the key.
    const QString assinatura =
        QRegularExpression(QStringLiteral("&amp;sign=([^<]+)</qrCodCTe>")).match(linha[3].toString()).captured(1);
    EXPECT_TRUE(AssinaturaDaChave(Chave(kSerie1Numero12), assinatura.toLatin1())) << assinatura.toStdString();
}

TEST_F(CTeNativoJanelaTest, AnSvcCTeGoesToTheVirtualAuthoriserWithItsFormAndReason)
{
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        ui::testing::ScriptedDialogs dialogs;
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        ui::testing::ClickCell(janela->DBTVCTe, 0, 0);
        dialogs.Expect(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::mrYes)
            .Expect(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência SVC-SP"));
        janela->comboModo->SetItemIndex(2);
        janela->MudaModo();
        dialogs.Expect(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir!"));
        Envia(*janela);
        ui::testing::ChooseWithKeys(janela->ComboBoxMotivoContingencia, QStringLiteral("Sem acesso à internet"));
        Envia(*janela);
        EXPECT_EQ(fake.RequestsOf(QStringLiteral("CTeRecepcaoSincV4SVCSP")).size(), 1)
            << janela->Log().Texts().join(u'\n').toStdString();
        EXPECT_TRUE(fake.RequestsOf(QStringLiteral("CTeRecepcaoSincV4")).isEmpty());
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("CTe: 12 : Resultado: 100  "), ui::LogColor::Green));
        dialogs.VerifyDone();
        janela->Close();
    });
    g->gerenciarCTe();
    EXPECT_TRUE(fake.SchemaRefusals().isEmpty()) << fake.SchemaRefusals().join(u'\n').toStdString();
    const auto linha = Linha(kSerie1Numero12, QStringLiteral("SITUACAO, FORMA_EMISSAO, ARQUIVO_CTE"));
    EXPECT_EQ(linha[0].toString(), QStringLiteral("A"));
    EXPECT_EQ(linha[1].toInt(), 8);
    const QString xml = linha[2].toString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<tpEmis>8</tpEmis>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<xJust>Sem acesso à internet</xJust>")));
}

// A company in Mato Grosso falls back on Rio Grande do Sul's virtual
// authoriser: the key says 7 with its check digit remade, ide carries the
// moment and the reason, and the DACTE names the contingency.
TEST_F(CTeNativoJanelaTest, AnSvcRsCTeOfAStateServedThereCarriesItsFormInKeyAndIdeAndOnItsDacte)
{
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.EMPRESA SET UF = 'MT' WHERE CODIGO_EMPRESA = 1"));
    const QString chaveAntes = Chave(kSerie1Numero12);
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        EXPECT_EQ(janela->Label22->Caption(), QStringLiteral("Situação SVC-RS"));
        EXPECT_EQ(janela->comboModo->Items(),
                  (QStringList{"Normal", "FS-DA", "SVC-RS", "EPEC", "NFF"}));
        ui::testing::ScriptedDialogs dialogs;
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        ui::testing::ClickCell(janela->DBTVCTe, 0, 0);
        dialogs.Expect(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::mrYes)
            .Expect(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência SVC-RS"));
        janela->comboModo->SetItemIndex(2);
        janela->MudaModo();
        ui::testing::ChooseWithKeys(janela->ComboBoxMotivoContingencia, QStringLiteral("Sem acesso à internet"));
        Envia(*janela);
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("CTe: 12 : Resultado: 100  "), ui::LogColor::Green))
            << janela->Log().Texts().join(u'\n').toStdString();
        dialogs.VerifyDone();
        janela->Close();
    });
    g->gerenciarCTe();
    ASSERT_EQ(fake.RequestsOf(QStringLiteral("CTeRecepcaoSincV4SVCRS")).size(), 1);
    EXPECT_TRUE(fake.RequestsOf(QStringLiteral("CTeRecepcaoSincV4SVCSP")).isEmpty());
    EXPECT_TRUE(fake.RequestsOf(QStringLiteral("CTeRecepcaoSincV4")).isEmpty());

    const QString chave = Chave(kSerie1Numero12);
    EXPECT_EQ(chave.left(34), chaveAntes.left(34));
    EXPECT_EQ(chave.mid(34, 1), QStringLiteral("7"));
    EXPECT_EQ(chave.right(1), QString::number(nativo::DigitoVerificadorChave(chave.left(43))));
    const auto linha = Linha(kSerie1Numero12, QStringLiteral("SITUACAO, FORMA_EMISSAO, ARQUIVO_CTE"));
    EXPECT_EQ(linha[0].toString(), QStringLiteral("A"));
    EXPECT_EQ(linha[1].toInt(), 7);
    const QString xml = linha[2].toString();
    EXPECT_TRUE(xml.contains(QStringLiteral("Id=\"CTe") + chave)) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<tpEmis>7</tpEmis><cDV>") + chave.right(1) + QStringLiteral("</cDV>")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("<dhCont>\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d-03:00</dhCont>"
                                                  "<xJust>Sem acesso à internet</xJust>"))
                    .match(xml)
                    .hasMatch())
        << xml.toStdString();

    const QString dacte = report::test::OutputPath(QStringLiteral("dacte_svc_rs.pdf"));
    ExportarDacte(xml.toUtf8(), dacte);
    const QString pagina = report::test::PdfPageText(dacte, 1);
    EXPECT_TRUE(pagina.contains(QStringLiteral("EMISSÃO EM CONTINGÊNCIA - SVC-RS"))) << pagina.toStdString();
    // The emission form's box, after the emission time, names the form alone.
    const QRegularExpression caixaDaForma(QStringLiteral("\\d\\d:\\d\\d:\\d\\d SVC-RS$"),
                                          QRegularExpression::MultilineOption);
    EXPECT_TRUE(caixaDaForma.match(pagina).hasMatch()) << pagina.toStdString();
}

TEST_F(CTeNativoJanelaTest, TheDemoTripsCTeGoInEpecFromTheTripTab)
{
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 7620.0);
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        ASSERT_TRUE(janela->TabSheetViagem->TabVisible());
        EXPECT_EQ(Coluna(*janela->Q_Viagem, u"ID_CTE"), (QStringList{"7605", "7607"}));
        ui::testing::ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::mrYes)
            .Expect(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência EPEC"));
        janela->comboModo->SetItemIndex(3);
        janela->MudaModo();
        ui::testing::ChooseWithKeys(janela->ComboBoxMotivoContingencia, QStringLiteral("Sem acesso à internet"));
        ui::testing::ClickButton(janela, QStringLiteral("b_SelecionarTodos"));
        Envia(*janela);
        EXPECT_EQ(fake.RequestsOf(QStringLiteral("CTeRecepcaoEventoV4SVCSP")).size(), 2)
            << janela->Log().Texts().join(u'\n').toStdString();
        dialogs.VerifyDone();
        janela->Close();
    });
    g->gerenciarViagem();
    EXPECT_TRUE(fake.SchemaRefusals().isEmpty()) << fake.SchemaRefusals().join(u'\n').toStdString();
    for (const int id : {7605, 7607})
        EXPECT_EQ(Situacao(id), QStringLiteral("P")) << id;
}

// Load list 7850's NF-e travels on the demo trip: opening the load list
// shows the trip's tab, from which the clerk sends its CT-e; SEFAZ
// authorises one and denies the other.
TEST_F(CTeNativoJanelaTest, TheDemoTripIsSentFromTheTripTabOfItsLoadList)
{
    test::SefazFake::NFeOutcome denegado;
    denegado.cStat = QStringLiteral("110");
    denegado.xMotivo = QStringLiteral("Uso Denegado");
    fake.ScriptCTe(Chave(7607), denegado);
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 7850.0);
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        ASSERT_TRUE(janela->TabSheetViagem->TabVisible()) << "the load list's NF-e is on the trip";
        ui::testing::ClickTab(janela->PageControl1, janela->TabSheetViagem);
        EXPECT_EQ(Coluna(*janela->Q_Viagem, u"ID_CTE"), (QStringList{"7605", "7607"}));
        ui::testing::ClickButton(janela, QStringLiteral("b_SelecionarTodos"));
        Envia(*janela);
        EXPECT_EQ(fake.RequestsOf(QStringLiteral("CTeRecepcaoSincV4")).size(), 2)
            << janela->Log().Texts().join(u'\n').toStdString();
        EXPECT_TRUE(NoLog(*janela, QStringLiteral(" : Resultado: 110  Uso Denegado"), ui::LogColor::Red));
        ui::testing::Screenshot(janela, "edoc_nativo_cte_viagem_romaneio");
        janela->Close();
    });
    g->gerenciarRomaneio();
    EXPECT_EQ(Situacao(7605), QStringLiteral("A"));
    EXPECT_EQ(Situacao(7607), QStringLiteral("G"));
}

TEST_F(CTeNativoJanelaTest, ATripsCTeWaitsForItsNFeAndOneTypedByHandIsOnlyPrinted)
{
    // Trip 7601 carries CT-e 12 (with the load list's NF-e 74011, still in
    // typing) and CT-e 16 typed by hand.
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE, "
                              "SEQUENCIAL_NOTA_SAIDA) VALUES (76011, 7601, 7601, 74011)"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE) "
                              "VALUES (76012, 7601, 7606)"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET ESPECIE = 'CT' WHERE ID_CTE = 7606"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = 74011"));
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 7601.0);
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        ASSERT_TRUE(janela->TabSheetViagem->TabVisible());
        EXPECT_FALSE(janela->TabSheetCTe->TabVisible());
        EXPECT_EQ(Coluna(*janela->Q_Viagem, u"ESPECIE"), (QStringList{"CT", "CTE"}));
        ui::testing::ScriptedDialogs dialogs;
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        ui::testing::ClickCell(janela->DBTVViagem, 0, 0);
        EXPECT_FALSE(janela->btnEnvia->Enabled()) << "a CT-e typed by hand is not sent";
        EXPECT_TRUE(janela->btnImprime->Enabled());
        ui::testing::ClickCell(janela->DBTVViagem, 0, 0);
        ui::testing::ClickCell(janela->DBTVViagem, 1, 0);
        EXPECT_TRUE(janela->btnEnvia->Enabled());

        dialogs.Expect(QStringLiteral("Atenção! O(s) CTe(s) possuem NFe(s) que ainda não foram Autorizadas!\n"
                                      "Verifique: \nCTe 12 - NFe 74011"));
        Envia(*janela);
        EXPECT_TRUE(fake.RequestsOf(QStringLiteral("CTeRecepcaoSincV4")).isEmpty());
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 74011"));
        Envia(*janela);
        EXPECT_TRUE(NoLog(*janela, QStringLiteral("CTe: 12 : Resultado: 100  "), ui::LogColor::Green))
            << janela->Log().Texts().join(u'\n').toStdString();
        dialogs.VerifyDone();
        janela->Close();
    });
    g->gerenciarViagem();
    EXPECT_EQ(Situacao(kSerie1Numero12), QStringLiteral("A"));
}

TEST_F(CTeNativoJanelaTest, ATripListWithoutCTeOpensNothing)
{
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 999999.0);
    const auto g = CriaGerenciadorEdoc(0, 1);
    ui::testing::ScriptedDialogs dialogs;
    dialogs.Expect(QStringLiteral("Nenhum documento eletrônico a ser gerenciado"));
    g->gerenciarViagem();
    dialogs.VerifyDone();
}

TEST_F(CTeNativoJanelaTest, AnAuthorisedCTeIsCancelledAtSefazWithTheTypedJustification)
{
    core::LimpaClausulaIn(15);
    for (const double id : {7701.0, 7702.0})
        core::InsereClausulaIn(15, id);
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        EXPECT_EQ(Coluna(*janela->Q_Cte, u"ID_CTE"), (QStringList{"7701", "7702"}));
        ui::testing::ClickButton(janela, QStringLiteral("b_SelecionarTodos"));
        ui::testing::ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Deseja realmente Cancelar esta(s) CTe(s)?"), ui::mrYes)
            .Expect(QStringLiteral("Atenção! O CTe não poderá ser cancelado pois está ligado a um MDFe que está com a "
                                   "situação \"AUTORIZADO\"!"));
        ui::testing::WhileModal([&] {
            QWidget* dialogo = QApplication::activeModalWidget();
            ASSERT_NE(dialogo, nullptr);
            ui::testing::TypeInto(dialogo, QStringLiteral("MemoJustificativaCancelamento"),
                                  QStringLiteral("Frete emitido para o tomador errado"));
            ui::testing::ClickButton(dialogo, QStringLiteral("SpeedButton2"));
        });
        ui::testing::ClickButton(janela, QStringLiteral("btnCancela"));
        dialogs.VerifyDone();
        EXPECT_EQ(Coluna(*janela->Q_Cte, u"SITUACAO"), (QStringList{"C", "A"}))
            << janela->Log().Texts().join('\n').toStdString();
        ui::testing::Screenshot(janela, "edoc_cte_nativo_cancelado");
        janela->Close();
    });
    g->gerenciarCTe();
    ASSERT_EQ(fake.RequestsOf(QStringLiteral("CTeRecepcaoEvento")).size(), 1);
    EXPECT_TRUE(fake.SchemaRefusals().isEmpty()) << fake.SchemaRefusals().join(u'\n').toStdString();
    const std::vector<QVariant> l = Linha(7701, QStringLiteral("JUSTIFICATIVA_CANCELAMENTO, XML_CANCELAMENTO"));
    EXPECT_EQ(l[0].toString(), QStringLiteral("Frete emitido para o tomador errado"));
    EXPECT_TRUE(l[1].toString().contains(QStringLiteral("<xJust>Frete emitido para o tomador errado</xJust>")));
}

TEST_F(CTeNativoJanelaTest, ACTeIssuedOutsideTheSystemMayStillBeCancelled)
{
    // Both typed by hand; 7704's category marks it issued at SEFAZ's portal.
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET ESPECIE = 'CT' WHERE ID_CTE IN (7701, 7704)"));
    core::LimpaClausulaIn(15);
    for (const double id : {7701.0, 7704.0})
        core::InsereClausulaIn(15, id);
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        ui::testing::ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        ui::testing::ClickCell(janela->DBTVCTe, 0, 0);
        EXPECT_FALSE(janela->btnCancela->Enabled());
        ui::testing::ClickCell(janela->DBTVCTe, 0, 0);
        ui::testing::ClickCell(janela->DBTVCTe, 1, 0);
        EXPECT_TRUE(janela->btnCancela->Enabled());
        EXPECT_FALSE(janela->btnEnvia->Enabled());
        janela->Close();
    });
    g->gerenciarCTe();
}

// The company is in Santa Catarina: its authoriser is asked, and São
// Paulo's virtual one whatever the first answer.
TEST_F(CTeNativoJanelaTest, TheTabOpensWithTheServiceStatusAndAtualizaAsksAgainInAnyMode)
{
    ne::testing::ScopedEnv limite{"NE_SEFAZ_TIMEOUT_TOTAL_MS", "1500"};
    fake.Then(QStringLiteral("CTeStatusServico"),
              {200, test::SefazFake::StatusServicoCTe(QStringLiteral("108"),
                                                      QStringLiteral("Servico Paralisado Momentaneamente"))});
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        EXPECT_EQ(janela->lblSefaz->Caption(), QStringLiteral("Servico Paralisado Momentaneamente"));
        EXPECT_EQ(janela->lblScan->Caption(), QStringLiteral("Serviço em operação"));
        EXPECT_EQ(fake.RequestsOf(QStringLiteral("CTeStatusServicoSVCSP")).size(), 1);
        EXPECT_TRUE(fake.RequestsOf(QStringLiteral("CTeStatusServicoSVCRS")).isEmpty());
        EXPECT_FALSE(janela->btnAtualizaStatus->Enabled()) << "it rests after a consultation";
        EXPECT_TRUE(janela->TimerAtualizaStatus->Enabled());

        ui::testing::ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::mrYes)
            .Expect(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência NFF"));
        janela->comboModo->SetItemIndex(4);
        janela->MudaModo();
        janela->TimerAtualizaStatus->OnTimer();
        ASSERT_TRUE(janela->btnAtualizaStatus->Enabled());
        fake.Then(QStringLiteral("CTeStatusServicoSVCSP"), {.silent = true});
        ui::testing::ClickButton(janela, QStringLiteral("btnAtualizaStatus"));
        EXPECT_EQ(janela->lblSefaz->Caption(), QStringLiteral("Serviço em operação"));
        EXPECT_EQ(janela->lblScan->Caption(), QStringLiteral("Não foi possível verificar o status do serviço"))
            << "a silent service ends at the time limit";
        EXPECT_EQ(janela->comboModo->Text(), QStringLiteral("NFF")) << "a status check leaves the mode";
        EXPECT_EQ(fake.RequestsOf(QStringLiteral("CTeStatusServico")).size(), 2);
        EXPECT_TRUE(fake.SchemaRefusals().isEmpty()) << fake.SchemaRefusals().join(u'\n').toStdString();
        ui::testing::Screenshot(janela, "edoc_nativo_cte_status");
        dialogs.VerifyDone();
        janela->Close();
    });
    g->gerenciarCTe();
}

TEST_F(CTeNativoJanelaTest, PastTheCertificatesExpiryAtualizaStaysOff)
{
    // The database server's date two days after the company certificate's expiry.
    const QDateTime vencimento =
        net::ClientCertificate::ExpiryDate(test::TestPki::Get().clientPfx, test::TestPki::Get().password);
    struct Relogio {
        explicit Relogio(qint64 adiante) { ne::server::StandInRegistry().SetClockOffsetMs(adiante); }
        ~Relogio() { ne::server::StandInRegistry().SetClockOffsetMs(0); }
    } relogio(QDateTime::currentDateTimeUtc().msecsTo(vencimento.addDays(2)));
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        EXPECT_EQ(janela->lblInfoCertificado->Caption(), QStringLiteral("O Certificado Digital expirou!"));
        EXPECT_EQ(fake.RequestsOf(QStringLiteral("CTeStatusServico")).size(), 1);
        EXPECT_FALSE(janela->btnAtualizaStatus->Enabled());
        EXPECT_FALSE(janela->TimerAtualizaStatus->Enabled()) << "nothing will free the button";
        janela->Close();
    });
    g->gerenciarCTe();
}

} // namespace
} // namespace ne::edoc::janelas
