// The point of sale's coupons after their issue, through the manager server
// fake, on the demo coupons 8301 (authorised) and 8302 (authorised, its cash
// closed since): the cancellation's branches, the voiding's reading of the
// answer, the second copy and preview by print form, the e-mail, the XML
// recovery, watched and unattended, and the host-less command.
#include "cupom_fixture.h"

#include "edoc/componentes_fiscais.h"
#include "edoc/gerenciador_edoc.h"
#include "edoc/nativo/escritor_nfe.h"
#include "edoc/nativo/motor_nfce.h"
#include "fakes/test_pki.h"
#include "platform/net/client_certificate.h"
#include "servicos_demo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace ne::edoc::cupom {
namespace {

using teste::kSenhaManager;
const QString kChave8301 = QStringLiteral("42261211222333000181650010000083011830100015");

class CupomOperacoesTest : public teste::CupomFixture {
protected:
    CupomOperacoesTest()
    {
        for (const double id : {8301, 8302})
            servidor->Adiciona(Documento(id, QStringLiteral("AUTORIZADA")));
    }
    void Configura() { CupomFixture::Configura(cupom); }
};

// ---- cancellation -------------------------------------------------------------------

TEST_F(CupomOperacoesTest, ACancellationWritesOnlyWhatTheServerConfirmed)
{
    struct Caso {
        const char* nome;
        double id;
        const char* preparo;  // "" none
        bool recusa;
        bool cancelado;
        int pedidosCancela;
        const char* vermelha;  // a red line holding this, "" none
    };
    const Caso casos[] = {
        {"typing", 8201, "", false, false, 0,
         "Somente é permitido cancelar uma nota fiscal de consumidor eletrônica na situação \"Autorizada\"!"},
        {"cash closed after it", 8302, "", false, false, 0, "Fechamento de caixa já realizado."},
        {"refused by the server", 8301, "", true, false, 1, "Rejeicao: Prazo de Cancelamento superior"},
        {"confirmed", 8301, "UPDATE VORNA_PDV.FORMA_PAGAMENTO SET CODIGO_FORMA_PGTO_SEFAZ = '05' WHERE ID_FORMA_PAGAMENTO = 8202",
         false, true, 1, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (*c.preparo)
            Sql(QString::fromUtf8(c.preparo));
        test::DocumentoManager documento = Documento(c.id, QStringLiteral("AUTORIZADA"));
        documento.recusaCancelamento = c.recusa;
        servidor->Adiciona(documento);
        const int antes = Pedidos(QStringLiteral("cancela"));
        const QString situacaoAntes = Situacao(c.id);
        ui::RoadLog log(semNinguem);

        EXPECT_EQ(cupom.CancelarNFCe(c.id, Chave(c.id), QStringLiteral("Cliente desistiu"), log,
                                     QStringLiteral("CAIXA1"), TTipoEnvioNFCe::teNFCE),
                  c.cancelado)
            << Tape(log).toStdString();
        EXPECT_EQ(Pedidos(QStringLiteral("cancela")) - antes, c.pedidosCancela);
        EXPECT_FALSE(standIn.Db().InTransaction());
        if (*c.vermelha) {
            EXPECT_TRUE(Vermelhas(log).join(u'\n').contains(QString::fromUtf8(c.vermelha))) << Tape(log).toStdString();
        }
        if (!c.cancelado) {
            EXPECT_EQ(Situacao(c.id), situacaoAntes);
            EXPECT_TRUE(Coluna(c.id, QStringLiteral("CANCELAMENTO_MOTIVO")).isNull()) << "nothing written";
            EXPECT_TRUE(Coluna(c.id, QStringLiteral("CANCELAMENTO_PROTOCOLO")).isNull());
            continue;
        }
        EXPECT_EQ(Situacao(c.id), QStringLiteral("C"));
        EXPECT_EQ(Coluna(c.id, QStringLiteral("CANCELAMENTO_PROTOCOLO")).toString(),
                  servidor->Documento(Chave(c.id))->protocoloCancelamento);
        EXPECT_EQ(Coluna(c.id, QStringLiteral("CANCELAMENTO_MOTIVO")).toString(), QStringLiteral("Cliente desistiu"));
        EXPECT_EQ(Coluna(c.id, QStringLiteral("CANCELAMENTO_USER")).toString(), QStringLiteral("CAIXA1"));
        EXPECT_FALSE(Coluna(c.id, QStringLiteral("CANCELAMENTO_DATA")).isNull());
        EXPECT_EQ(Coluna(c.id, QStringLiteral("SITUACAO_WS_OFFLINE")).toString(), QStringLiteral("P"));
        data::Params p;
        EXPECT_EQ(standIn.Db()
                      .SelectRow(QStringLiteral("SELECT RECEBIMENTO_ENVIADO FROM VORNA_PDV.CUPOM_RECEBIMENTO "
                                                "WHERE ID_CUPOM = 8301"),
                                 p)
                      .front()
                      .toInt(),
                  0)
            << "the receipts go to the cash register again";
        EXPECT_TRUE(Tape(log).contains(QStringLiteral("   Evento Registrado e Vinculado a NFCe!")));
        EXPECT_TRUE(Coluna(c.id, QStringLiteral("LOG_OPERACAO_VENDA")).toString().endsWith(QString(40, u'-')));
    }
}

TEST_F(CupomOperacoesTest, TheJustificationArrivesAsTypedWithTheSettingsCompany)
{
    const QString justificativa = QStringLiteral("Troca de produto & valor=errado; cliente pediu");
    EXPECT_TRUE(cupom.CancelarNFCe(8301, kChave8301, justificativa, fita, QStringLiteral("CAIXA1"), TTipoEnvioNFCe::teNFCE));
    ASSERT_EQ(servidor->CancelamentosNFe().size(), 1);
    const auto& campos = servidor->CancelamentosNFe().front();
    EXPECT_EQ(campos.value(QStringLiteral("justificativa")), justificativa);
    EXPECT_EQ(campos.value(QStringLiteral("chavenota")), kChave8301);
    EXPECT_EQ(campos.value(QStringLiteral("cnpj")), QStringLiteral("11222333000181"));
    EXPECT_EQ(campos.value(QStringLiteral("grupo")), QStringLiteral("SERRA_AZUL"));
    EXPECT_FALSE(Tape().contains(QString::fromUtf8(kSenhaManager)));
}

TEST_F(CupomOperacoesTest, AnAnswerLostAfterTheServerCancelledIsHealedByTheResend)
{
    // The server cancels, then its answer never arrives.
    servidor->Adiciona(Documento(8301, QStringLiteral("CANCELADA")));
    servidor->SilenciaProxima(QStringLiteral("/ManagerAPIWeb/nfce/cancela"));
    cupom.Cliente().DefineLimites({.conexaoMs = 2000, .totalMs = 500});
    EXPECT_FALSE(cupom.CancelarNFCe(8301, kChave8301, QStringLiteral("Cliente desistiu"), fita, QStringLiteral("CAIXA1"),
                                    TTipoEnvioNFCe::teNFCE));
    EXPECT_EQ(Situacao(8301), QStringLiteral("A"));
    EXPECT_FALSE(Vermelhas().isEmpty());
    EXPECT_TRUE(Vermelhas().front().startsWith(QStringLiteral("Ocorreu um erro durante o cancelamento do Cupom! ")));

    TFormaEmissao normal{1, QStringLiteral("Normal"), {}};
    EXPECT_FALSE(cupom.ReenviarNFCe(8301, fita, normal, QStringLiteral("CAIXA1"), TTipoEnvioNFCe::teNFCE, 0));
    EXPECT_EQ(Situacao(8301), QStringLiteral("C"));
    EXPECT_EQ(Pedidos(QStringLiteral("envia")), 0);
}

// ---- voiding --------------------------------------------------------------------------

TEST_F(CupomOperacoesTest, AVoidingIsRefusedUnlessTheServerAnswers102)
{
    struct Caso {
        const char* resposta;  // "" the fake's homologation
        bool mostrarExcecao;
        const char* erro;      // "" none
    };
    const Caso casos[] = {
        {"", true, ""},
        {"|563|Rejeição: Já existe pedido de inutilização com a mesma faixa", true,
         "Rejeição: Já existe pedido de inutilização com a mesma faixa"},
        {"EXCEPTION|EspdManNFCeException|Série não cadastrada", true, "Série não cadastrada"},
        {"|241|Um numero da faixa ja foi utilizado", true, "Um numero da faixa ja foi utilizado"},
        {"EXCEPTION|EspdManNFCeException|Série não cadastrada", false, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.resposta);
        if (*c.resposta)
            servidor->InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfce/inutiliza"), c.resposta);
        try {
            const core::TRetornoManager r = cupom.InutilizarNFCe(QStringLiteral("1"), QStringLiteral("8310"),
                                                                 QStringLiteral("8312"), QStringLiteral("Falha no caixa"),
                                                                 c.mostrarExcecao, TTipoEnvioNFCe::teNFCE);
            EXPECT_FALSE(*c.erro) << "expected: " << c.erro;
            if (!*c.resposta) {
                EXPECT_FALSE(r.protocolo.isEmpty());
                EXPECT_EQ(r.codigoRetorno, QStringLiteral("102"));
                EXPECT_TRUE(r.retorno_completo.contains(QStringLiteral("|102|")));
            }
        } catch (const std::exception& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.erro));
        }
    }
    ASSERT_FALSE(servidor->Inutilizacoes().isEmpty());
    const auto& campos = servidor->Inutilizacoes().front().campos;
    EXPECT_EQ(servidor->Inutilizacoes().front().caminho, QStringLiteral("/ManagerAPIWeb/nfce/inutiliza"));
    EXPECT_EQ(campos.value(QStringLiteral("ano")), cupom.ServerDate().toString(QStringLiteral("yy")));
    EXPECT_EQ(campos.value(QStringLiteral("nfini")), QStringLiteral("8310"));
    EXPECT_EQ(campos.value(QStringLiteral("nffin")), QStringLiteral("8312"));
    EXPECT_EQ(campos.value(QStringLiteral("cnpj")), QStringLiteral("11222333000181"));
    EXPECT_EQ(campos.value(QStringLiteral("justificativa")), QStringLiteral("Falha no caixa"));
}

// ---- second copy and preview ----------------------------------------------------------

TEST_F(CupomOperacoesTest, TheSecondCopyFollowsThePrintFormAndNeverPrintsAStaleFile)
{
    Sql(QStringLiteral("UPDATE VORNA_PDV.PDV SET NFCE_IMPRESSORA = 'Caixa da Frente' WHERE SEQUENCIAL_PDV = 1"));
    const QString pdf = QDir(PastaTemporariaDaSessao()).filePath(kChave8301 + QStringLiteral(".pdf"));
    struct Caso {
        const char* forma;
        const char* tipoImpressao;
        const char* pedido;  // "METHOD path" of the first request; "" none
        std::vector<const char*> contem;
        bool imprime;
    };
    const Caso casos[] = {
        {"E", "I", "", {}, false},
        {"E", "R", "GET /ManagerAPIWeb/nfce/imprime",
         {"Impressora=Caixa+da+Frente", "TextoLivre=SEGUNDA%20VIA", "ModoImpressao=impressora"}, false},
        {"P", "R", "POST /ManagerAPIWeb/printmanager",
         {"chave=" "42261211222333000181650010000083011830100015", "Visao=TspdNFCe", "sincronizadopm=0",
          "cnpj=11222333000181", "grupo=SERRA_AZUL"}, false},
        {"L", "I", "GET /ManagerAPIWeb/nfce/imprime", {"url=1"}, true},
        {"L", "R", "GET /ManagerAPIWeb/nfce/imprime", {"url=1", "TextoLivre=SEGUNDA%20VIA"}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.forma) + c.tipoImpressao);
        Sql(QStringLiteral("UPDATE VORNA_PDV.PDV SET FORMA_IMPRESSAO = :FORMA WHERE SEQUENCIAL_PDV = 1"),
            ne::test::Valores({{"FORMA", QString::fromLatin1(c.forma)}}));
        Configura();
        spool.trabalhos.clear();
        const qsizetype antes = servidor->Requests().size();
        cupom.ImprimirNFe_NFCeManagerEdoc(kChave8301, TTipoEnvioNFCe::teNFCE, QLatin1String(c.tipoImpressao));
        const QList<test::ReceivedRequest>& pedidos = servidor->Requests();
        if (!*c.pedido) {
            EXPECT_EQ(pedidos.size(), antes);
            continue;
        }
        ASSERT_GT(pedidos.size(), antes);
        const test::ReceivedRequest& p = pedidos[antes];
        EXPECT_EQ(p.method + ' ' + p.path.toUtf8(), QByteArray(c.pedido));
        for (const char* parte : c.contem)
            EXPECT_TRUE((p.rawQuery + p.body).contains(parte)) << parte << " in " << (p.rawQuery + p.body).toStdString();
        if (QLatin1String(c.tipoImpressao) == u"I")
            EXPECT_FALSE(p.rawQuery.contains("SEGUNDA"));
        EXPECT_EQ(spool.Arquivos(), c.imprime ? QStringList{pdf} : QStringList{});
        if (c.imprime)
            EXPECT_EQ(spool.trabalhos.front().impressora, QStringLiteral("Caixa da Frente")) << "the point of sale's printer";
    }
    // The receipt printed is the key's file, downloaded whole.
    QFile arquivo(pdf);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_TRUE(arquivo.readAll().startsWith("%PDF"));
    arquivo.close();

    // A blank key asks nothing.
    const qsizetype antes = servidor->Requests().size();
    EXPECT_EQ(cupom.ImprimirNFCe(QStringLiteral("  ")), QString());
    EXPECT_EQ(servidor->Requests().size(), antes);

    // A download that fails is an error, and the earlier file is gone.
    spool.trabalhos.clear();
    test::DocumentoManager semArquivo = Documento(8301, QStringLiteral("AUTORIZADA"));
    semArquivo.respostaImpressao = QStringLiteral("http://127.0.0.1:1/recibo.pdf");
    servidor->Adiciona(semArquivo);
    EXPECT_ANY_THROW(cupom.ImprimirNFCe(kChave8301));
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(spool.trabalhos.isEmpty());

    // A key that is no key names no file.
    EXPECT_ANY_THROW(cupom.ImprimirNFe_NFCeManagerEdoc(QStringLiteral("../../etc/passwd"), TTipoEnvioNFCe::teNFCE,
                                                       QStringLiteral("R")));
}

TEST_F(CupomOperacoesTest, ThePreviewOpensOnlyForSomeoneWatching)
{
    const QString pdf = QDir(PastaTemporariaDaSessao()).filePath(kChave8301 + QStringLiteral(".pdf"));
    EXPECT_EQ(cupom.PreviewNFCe(kChave8301, fita), pdf);
    EXPECT_TRUE(abertos.isEmpty());
    EXPECT_TRUE(Tape().contains(QDir::toNativeSeparators(pdf)));
    EXPECT_TRUE(Tape().contains(QStringLiteral("  Gerando PDF...")));
    const test::ReceivedRequest& p = servidor->Requests().front();
    EXPECT_EQ(p.path, QStringLiteral("/ManagerAPIWeb/nfe/imprime"));
    EXPECT_TRUE(p.rawQuery.contains("ModoImpressao=PDF"));

    ui::PromptScript script;
    ui::RoadLog assistida(script);
    cupom.PreviewNFCe(kChave8301, assistida);
    EXPECT_EQ(abertos, QStringList{pdf});
}

// ---- e-mail and XML -------------------------------------------------------------------

TEST_F(CupomOperacoesTest, TheEmailIsSaidSentOnlyWhenTheServerTookIt)
{
    EXPECT_TRUE(cupom.EnviarEmailNFCe(8301, QStringLiteral("marta.ribeiro@example.com.br"), kChave8301, fita,
                                      TTipoEnvioNFCe::teNFCE));
    ASSERT_EQ(servidor->EmailsDocumento().size(), 1);
    EXPECT_EQ(servidor->EmailsDocumento().front(),
              (QStringList{"EmailDestinatario=marta.ribeiro@example.com.br", "ChaveNota=" + kChave8301}));
    EXPECT_TRUE(Tape().contains(QStringLiteral("   E-mail enviado para: marta.ribeiro@example.com.br")));

    ui::RoadLog recusa(semNinguem);
    servidor->InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfce/email"),
                             "EXCEPTION|EspdManNFCeException|Servidor de e-mail indisponível");
    EXPECT_FALSE(cupom.EnviarEmailNFCe(8301, QStringLiteral("marta.ribeiro@example.com.br"), kChave8301, recusa,
                                       TTipoEnvioNFCe::teNFCE));
    EXPECT_FALSE(Tape(recusa).contains(QStringLiteral("enviado para")));
    EXPECT_TRUE(Vermelhas(recusa).join(u'\n').contains(QStringLiteral("Servidor de e-mail indisponível")));

    // An address with a line break would add a field of its own: refused before any request.
    const qsizetype antes = servidor->Requests().size();
    EXPECT_FALSE(cupom.EnviarEmailNFCe(8301, QStringLiteral("a@b.com\r\nChaveNota=1"), kChave8301, fita,
                                       TTipoEnvioNFCe::teNFCE));
    EXPECT_EQ(servidor->Requests().size(), antes);
    EXPECT_FALSE(cupom.EnviarEmailNFCe(8301, QStringLiteral(" "), kChave8301, fita, TTipoEnvioNFCe::teNFCE));
    EXPECT_EQ(servidor->Requests().size(), antes);
}

TEST_F(CupomOperacoesTest, TheAuthorisedXmlIsSavedUnwrappedAndOfferedToWhoeverWatches)
{
    const QString arquivo = cupom.RecuperarXMLNFCe(kChave8301, fita, 8301, TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(arquivo, QDir(PastaTemporariaDaSessao()).filePath(kChave8301 + QStringLiteral(".xml")));
    QFile xml(arquivo);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(xml.readAll()), servidor->Documento(kChave8301)->xml) << "the CDATA wrapper removed";
    EXPECT_TRUE(Tape().contains(QStringLiteral("   Arquivo xml gerado em: ") + QDir::toNativeSeparators(arquivo)));
    EXPECT_FALSE(Tape().contains(QStringLiteral("Deseja visualizar"))) << "nobody to ask";
    EXPECT_TRUE(abertos.isEmpty());
    const test::ReceivedRequest& p = servidor->Requests().front();
    EXPECT_EQ(p.path, QStringLiteral("/ManagerAPIWeb/nfce/consulta"));
    EXPECT_TRUE(p.rawQuery.contains("Filtro=chave=" + kChave8301.toUtf8() + "+and+situacao=AUTORIZADA")) << p.rawQuery.toStdString();
    EXPECT_TRUE(p.rawQuery.contains("Limite=100&Inicio=0&Ordem=handle+desc")) << p.rawQuery.toStdString();

    ui::PromptScript script;
    script.Expect(QStringLiteral("Deseja visualizar o arquivo XML referente ao cupom nº 8301?"), ui::mrYes);
    ui::RoadLog assistida(script);
    cupom.RecuperarXMLNFCe(kChave8301, assistida, 8301, TTipoEnvioNFCe::teNFCE);
    script.VerifyDone();
    EXPECT_EQ(abertos, QStringList{arquivo});

    // Not authorised at the server: nothing to save.
    servidor->Adiciona(Documento(8301, QStringLiteral("CANCELADA")));
    ui::RoadLog semXml(semNinguem);
    EXPECT_EQ(cupom.RecuperarXMLNFCe(kChave8301, semXml, 8301, TTipoEnvioNFCe::teNFCE), QString());
    EXPECT_TRUE(semXml.Texts().contains(QStringLiteral("     Não foi possível recuperar o xml.")));

    // A key that is no key: refused before any request.
    const qsizetype antes = servidor->Requests().size();
    EXPECT_ANY_THROW(cupom.RecuperarXMLNFCe(QStringLiteral("../8301"), fita, 8301, TTipoEnvioNFCe::teNFCE));
    EXPECT_EQ(servidor->Requests().size(), antes);
}

// ---- without a user ---------------------------------------------------------------------

TEST_F(CupomOperacoesTest, WithoutAUserEveryOperationEndsOnTheTape)
{
    QStringList linhas;
    const auto fitaExterna = [&](const QString& linha, int) { linhas << linha; };
    const auto executa = [&](const char* operacao, const QStringList& argumentos) {
        linhas.clear();
        return ExecutaCupomSemUsuario(QLatin1String(operacao), argumentos, fitaExterna, &standIn.Db());
    };
    EXPECT_EQ(executa("consulta", {"id=8301", "pdv=1"}), 1);
    EXPECT_TRUE(linhas.contains(QStringLiteral("   Término da Consulta.")));
    EXPECT_EQ(executa("xml", {"id=8301", "pdv=1"}), 1);
    EXPECT_TRUE(linhas.join(u'\n').contains(kChave8301 + QStringLiteral(".xml")));
    EXPECT_EQ(executa("email", {"id=8301", "pdv=1", "emails=marta.ribeiro@example.com.br"}), 1);
    EXPECT_EQ(executa("preview", {"id=8301", "pdv=1"}), 1);
    EXPECT_TRUE(linhas.join(u'\n').contains(kChave8301 + QStringLiteral(".pdf")));
    EXPECT_EQ(executa("imprime", {"id=8301", "pdv=1"}), 1);  // form "E": the manager's printer
    EXPECT_EQ(executa("inutiliza", {"serie=1", "inicial=8320", "final=8321", "justificativa=Falha no caixa"}), 1);
    EXPECT_EQ(executa("cancela", {"id=8301", "pdv=1"}), 0);
    EXPECT_EQ(linhas, QStringList{QStringLiteral("   cancela pede a justificativa do cancelamento")});
    EXPECT_EQ(executa("cancela", {"id=8301", "pdv=1", "justificativa=Cliente desistiu", "usuario=CAIXA1"}), 1);
    EXPECT_EQ(Situacao(8301), QStringLiteral("C"));
    EXPECT_EQ(executa("cancela", {"id=8301", "pdv=1", "justificativa=Cliente desistiu"}), 0) << "already cancelled";
    EXPECT_FALSE(linhas.join(u'\n').contains(QString::fromUtf8(kSenhaManager)));
}

TEST_F(CupomOperacoesTest, TheDemosManagerKnowsTheDemosIssuedCoupons)
{
    // Company 1 on the demo's manager as a new demo database names it.
    Sql(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET XML_HOST = 'http://127.0.0.1', XML_PORTA = '18091', "
                       "XML_GRUPO = 'SERRA_AZUL', XML_USUARIO = 'demo', XML_SENHA = 'demo', EDOC_DELIMITADOR = '|' "
                       "WHERE CODIGO_EMPRESA = 1"));
    Sql(QStringLiteral("UPDATE VORNA_PDV.PARAMETROS SET EDOC_SENHA = 'demo' WHERE CODIGO_EMPRESA = 1"));
    host::ServicosDemo demo(standIn.Db(), true);
    QStringList linhas;
    const auto executa = [&](const char* operacao, const QStringList& argumentos) {
        linhas.clear();
        return ExecutaCupomSemUsuario(QLatin1String(operacao), argumentos,
                                      [&](const QString& linha, int) { linhas << linha; }, &standIn.Db());
    };
    EXPECT_EQ(executa("xml", {"id=8301"}), 1) << linhas.join(u'\n').toStdString();
    EXPECT_EQ(executa("cancela", {"id=8302", "justificativa=Cliente desistiu"}), 0);
    EXPECT_TRUE(linhas.join(u'\n').contains(QStringLiteral("Fechamento de caixa já realizado.")));
    EXPECT_EQ(executa("cancela", {"id=8301", "justificativa=Cliente desistiu"}), 1) << linhas.join(u'\n').toStdString();
    EXPECT_EQ(Situacao(8301), QStringLiteral("C"));
    EXPECT_EQ(Situacao(8302), QStringLiteral("A"));
    EXPECT_TRUE(servidor->Requests().isEmpty()) << "the demo's own manager answered";
}

// ---- the native engine's NFC-e -----------------------------------------------------------

TEST_F(CupomOperacoesTest, TheCompanysNFCeComponentIsTheEngineOfItsIniAndCertificate)
{
    QTemporaryDir pasta;
    EXPECT_THROW(nativo::CriaComponenteNFCe(CarregaParametrosEdoc(1), pasta.path()), std::runtime_error)
        << "no nfceConfig.ini: no component without the company's certificate";
    QFile ini(QDir(pasta.path()).filePath(QStringLiteral("nfceConfig.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Sefaz]\nAmbiente=2\n");
    ini.close();
    data::Params params;
    params.CreateParam(data::ftString, QStringLiteral("C")).SetAsString(test::TestPki::Get().clientPfx);
    params.CreateParam(data::ftString, QStringLiteral("S")).SetAsString(test::TestPki::Get().password);
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = :C, "
                                        "SENHA_CERTIFICADO = :S WHERE CODIGO_EMPRESA = 1"),
                         params);
    const std::unique_ptr<nativo::MotorNFCe> motor = nativo::CriaComponenteNFCe(CarregaParametrosEdoc(1), pasta.path());
    const net::ConfiguracaoSefaz& c = motor->Configuracao();
    EXPECT_TRUE(c.nfce) << "the state's NFC-e authoriser";
    EXPECT_EQ(c.ambiente, net::AmbienteSefaz::Homologacao);
    EXPECT_EQ(c.cnpj, QStringLiteral("11222333000181"));
    EXPECT_EQ(c.uf, QStringLiteral("SC"));
    EXPECT_TRUE(c.certificado) << "the company's certificate signs";
}

// A coupon in contingency says since when and why; the normal form says
// neither. The entry is the point of sale's, never after the coupon, else
// the coupon's own time, in the state's offset like dhEmi; the reason is the
// clerk's, else the point of sale's, else the setting's.
TEST_F(CupomOperacoesTest, TheTx2OfAContingencyCouponSaysSinceWhenAndWhy)
{
    const QDateTime emissao = QDateTime::currentDateTime().addSecs(-7200).addMSecs(
        -QDateTime::currentDateTime().time().msec());
    const auto campo = [](const QStringList& linhas, const QString& nome) -> std::optional<QString> {
        for (const QString& l : linhas)
            if (l.startsWith(nome + u'='))
                return l.mid(nome.size() + 1);
        return std::nullopt;
    };
    struct Caso {
        const char* nome;
        int tipo;
        const char* motivoCaixa;
        const char* motivoPdv;
        int entradaPdvSegundos;  // against the coupon's time; 0: none
        const char* motivoEsperado;  // none: neither field
        int entradaEsperadaSegundos;
    };
    const Caso casos[] = {
        {"normal form, even with a reason", 1, "Queda da conexão com a internet", "Link fora do ar desde cedo", -600,
         nullptr, 0},
        {"offline, the clerk's reason", 9, "Queda da conexão com a internet", "Link fora do ar desde cedo", -600,
         "Queda da conexão com a internet", -600},
        {"offline, the point of sale's reason", 9, "", "Link fora do ar desde cedo", 0, "Link fora do ar desde cedo", 0},
        {"an entry after the coupon is the coupon's own", 9, "Queda da conexão com a internet", nullptr, 600,
         "Queda da conexão com a internet", 0},
        {"a short reason is said to be the contingency's", 9, " Sem  internet ", nullptr, 0,
         "Emitida em contingência: Sem internet", 0},
        {"offline, no reason given: the setting's", 9, "", nullptr, 0,
         "Contingência OFFLINE configurada automaticamente pelo sistema", 0},
        {"FS-DA", 5, "Impressora fiscal sem conexão", nullptr, -60, "Impressora fiscal sem conexão", -60},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        standIn.Db().StartTransaction();
        data::Params p;
        p.CreateParam(data::ftDateTime, QStringLiteral("EMISSAO")).SetAsDateTime(emissao);
        p.CreateParam(data::ftInteger, QStringLiteral("TIPO")).SetAsInteger(c.tipo);
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET DATA_EMISSAO = :EMISSAO, "
                                            "TIPO_EMISSAO_NFCE = :TIPO WHERE ID_CUPOM = 8301"),
                             p);
        data::Params pdv;
        auto& entrada = pdv.CreateParam(data::ftDateTime, QStringLiteral("ENTRADA"));
        if (c.entradaPdvSegundos)
            entrada.SetAsDateTime(emissao.addSecs(c.entradaPdvSegundos));
        else
            entrada.Clear();
        auto& motivo = pdv.CreateParam(data::ftString, QStringLiteral("MOTIVO"));
        if (c.motivoPdv)
            motivo.SetAsString(QString::fromUtf8(c.motivoPdv));
        else
            motivo.Clear();
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_PDV.PDV SET CONTINGENCIA_DATA = :ENTRADA, "
                                            "CONTINGENCIA_MOTIVO = :MOTIVO WHERE CODIGO_EMPRESA = 1 ") +
                                 QStringLiteral(
"AND SEQUENCIAL_PDV = (SELECT SEQUENCIAL_PDV FROM VORNA_PDV.CUPOM "
                                                "WHERE ID_CUPOM = 8301)"),
                             pdv);
        TNFCe nfce;
        nfce.id_NFCe = 8301;
        nfce.motivoContingencia = QString::fromUtf8(c.motivoCaixa);
        cupom.gerarTX2NFCe(nfce, fita);
        standIn.Db().Rollback();
        EXPECT_EQ(campo(nfce.NFCe, QStringLiteral("TPEMIS_B22")), QString::number(c.tipo));
        const auto dhEmi = campo(nfce.NFCe, QStringLiteral("DHEMI_B09"));
        const auto dhCont = campo(nfce.NFCe, QStringLiteral("DHCONT_B28"));
        const auto xJust = campo(nfce.NFCe, QStringLiteral("XJUST_B29"));
        if (!c.motivoEsperado) {
            EXPECT_FALSE(dhCont.has_value());
            EXPECT_FALSE(xJust.has_value());
            continue;
        }
        ASSERT_TRUE(dhEmi && dhCont && xJust) << nfce.NFCe.join(u'\n').toStdString();
        EXPECT_EQ(*xJust, QString::fromUtf8(c.motivoEsperado));
        EXPECT_EQ(dhCont->right(6), dhEmi->right(6)) << "the state's offset, as dhEmi";
        EXPECT_EQ(QDateTime::fromString(*dhEmi, Qt::ISODate).secsTo(QDateTime::fromString(*dhCont, Qt::ISODate)),
                  c.entradaEsperadaSegundos)
            << dhEmi->toStdString() << " / " << dhCont->toStdString();
    }
}

// The coupon's text of the component path, as the native engine takes it.
TEST_F(CupomOperacoesTest, TheCouponsOwnTx2BecomesASignedSchemaValidNFCe)
{
    const QByteArray cnpj = test::TestPki::Get().cnpj.toLatin1();
    const QList<QPair<QByteArray, QByteArray>> definicoes = {
        {"NE_NFCE_CSC_ID_" + cnpj + "_PRODUCAO", "1"},
        {"NE_NFCE_CSC_" + cnpj + "_PRODUCAO", "CSC-DO-CAIXA-0001"},
        {"NE_NFCE_URL_QRCODE_SC_PRODUCAO", "https://sat.sef.sc.gov.br/nfce/consulta"},
        {"NE_NFCE_URL_CHAVE_SC_PRODUCAO", "https://sat.sef.sc.gov.br/nfce/consulta"},
        {"NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR}};
    for (const auto& [nome, valor] : definicoes)
        qputenv(nome.constData(), valor);
    QTemporaryDir pasta;
    qputenv("NE_NFE_PASTA_XML", pasta.path().toLocal8Bit());
    net::ConfiguracaoSefaz configuracao;
    configuracao.uf = QStringLiteral("SC");
    configuracao.codigoUf = QStringLiteral("42");
    configuracao.cnpj = test::TestPki::Get().cnpj;
    configuracao.certificado = std::make_shared<net::ClientCertificate>(
        net::ClientCertificate::Load(test::TestPki::Get().clientPfx, test::TestPki::Get().password));
    nativo::MotorNFCe motor(configuracao);
    cupom.caminhoComponente = true;
    struct Caso {
        const char* nome;
        double id;
        std::vector<const char*> preparo;
    };
    const Caso casos[] = {
        {"identified, with e-mail", 8301, {}},
        {"anonymous, closed cash", 8302, {}},
        {"rural property", 8301, {"UPDATE VORNA_PDV.CUPOM SET ID_PROPRIEDADE_RURAL = 8201 WHERE ID_CUPOM = 8301"}},
        {"Simples Nacional", 8302, {"UPDATE VORNA_PDV.EMPRESA SET REGIME_TRIBUTARIO = 1 WHERE CODIGO_EMPRESA = 1"}},
        {"code 060", 8302, {"UPDATE VORNA_PDV.CUPOM_ITEM SET ICMS_CST = '060' WHERE ID_CUPOM = 8302"}},
        {"ALELO card", 8301,
         {"UPDATE VORNA_PDV.CUPOM_RECEBIMENTO SET ID_FORMA_PAGAMENTO = 8202, ID_CARTAO_OPERADORA = 8201, ORIGEM = 'T', "
          "PROTOCOLO_AUTORIZACAO = 'AUT8301' WHERE ID_CUPOM = 8301",
          "INSERT INTO VORNA_PDV.TEF_OPERACAO (ID_TEF_OPERACAO, ID_CUPOM_RECEBIMENTO, TIPO) VALUES (83011, 83011, 'CRT')"}},
        {"a government purchase delivered elsewhere, under the reform", 8250, {}},
        {"the same with a selective tax",
         8250,
         {"UPDATE VORNA_PDV.CUPOM_ITEM SET CST_IS = '000', CCLASS_TRIB_IS = '000001', BASE_IS = 199.75, "
          "ALIQUOTA_IS = 1, VALOR_IS = 2 WHERE ID_CUPOM = 8250"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const double id = c.id;
        standIn.Db().StartTransaction();
        for (const char* sql : c.preparo)
            Sql(QString::fromUtf8(sql));
        TNFCe nfce;
        nfce.id_NFCe = id;
        cupom.gerarTX2NFCe(nfce, fita);
        standIn.Db().Rollback();
        const QString lote = (QStringList{"Formato=tx2", "NumLote=1"} + nfce.NFCe).join(QStringLiteral("\r\n"));
        try {
            const QByteArray assinado = motor.AssinarNota(motor.ConverterLoteParaXml(lote));
            const qsizetype inicio = assinado.indexOf("<NFe ");
            nativo::NotaNFe nota{Chave(id), {}, assinado.mid(inicio, assinado.indexOf("</NFe>") + 6 - inicio)};
            nativo::ValidaEnviNFe(nativo::EnvelopeEnviNFe(QStringLiteral("1"), true, {nota}), {nota});
            EXPECT_TRUE(nota.xml.contains("<qrCode>https://sat.sef.sc.gov.br/nfce/consulta?p=" + Chave(id).toLatin1()));
            if (id == 8250)
                for (const char* grupo : {"<gCompraGov>", "<entrega>", "<IBSCBS>", "<vItem>", "<IBSCBSTot>", "<vNFTot>"})
                    EXPECT_TRUE(nota.xml.contains(grupo)) << grupo;
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    for (const auto& [nome, valor] : definicoes)
        qunsetenv(nome.constData());
    qunsetenv("NE_NFE_PASTA_XML");
}

} // namespace
} // namespace ne::edoc::cupom
