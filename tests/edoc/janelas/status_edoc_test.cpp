// What the windows read from the manager's status, mode and certificate
// answers.
#include "edoc/janelas/status_edoc.h"

#include "core/u_vorna_fiscal.h"
#include "edoc/log_edoc.h"
#include "platform/ui/prompts.h"

#include <gtest/gtest.h>

namespace ne::edoc::janelas {
namespace {

TEST(StatusEdoc, StatusTextIntoLabelsAndMode)
{
    const StatusServico s = LeStatusServico(QStringLiteral(
        "AMBIENTE=Homologação|\nMODOATUAL=SVCRS;\nSCAN=[1] 107 - Serviço em Operação\nNORMAL=[1] 108 - Paralisado "
        "momentaneamente\n[Estatística]\nEnviadas=3"));
    EXPECT_EQ(s.ambiente, "Homologação");
    EXPECT_EQ(s.modo, "SVCRS");
    EXPECT_EQ(s.scan, "107 - Serviço em Operação");
    EXPECT_EQ(s.sefaz, "108 - Paralisado momentaneamente");
    EXPECT_EQ(ItemDoModo(s.modo), 2);
    EXPECT_EQ(ItemDoModo("Normal"), 0);
    EXPECT_EQ(ItemDoModo("FS"), 1);
    EXPECT_EQ(ItemDoModo("EPEC"), 3);
    EXPECT_FALSE(ItemDoModo("OUTRO"));
    EXPECT_EQ(ModoOperacaoConfig("Versao=4\r\nModoOperacao=svcan\r\n"), "SVCAN");
}

TEST(StatusEdoc, ModesAndTheirCodes)
{
    EXPECT_EQ(ServicoContingencia("SP"), "SVC-AN");
    EXPECT_EQ(ServicoContingencia("CE"), "SVC-RS");
    // The fiscal components keep their own list: a CE company is on SVC-AN.
    EXPECT_EQ(ServicoContingenciaComponente("CE"), "SVC-AN");
    EXPECT_EQ(ServicoContingenciaComponente("BA"), "SVC-RS");
    EXPECT_EQ(ModosNFeComponente("SC"), (QStringList{"Normal", "FS-DA", "SVC-AN", "EPEC"}));
    EXPECT_EQ(CodigoFormaEmissao(-1, "SVC-AN"), 6) << "the components' list is read by its text";
    EXPECT_EQ(CodigoFormaEmissao(-1, "FS-DA"), 5);
    EXPECT_EQ(ModosNFe("SVC-RS"), (QStringList{"Normal", "FS-DA", "SVC-RS", "EPEC"}));
    EXPECT_EQ(CodigoFormaEmissao(1, "FS-DA"), 5);
    EXPECT_EQ(CodigoFormaEmissao(2, "SVC-AN"), 6);
    EXPECT_EQ(CodigoFormaEmissao(2, "SVC-RS"), 7);
    EXPECT_EQ(CodigoFormaEmissao(3, "EPEC"), 4);
    EXPECT_EQ(CodigoFormaEmissao(0, "Normal"), 1);
    EXPECT_EQ(ModoParaServidor("SVC-AN"), "SVCAN");
    EXPECT_EQ(MensagemModoAlterado("SVC-AN"),
              "Modo de Emissão alterado com sucesso para Contingência SVC-AN\nInforme o Motivo da Contingência.");
    EXPECT_EQ(MensagemModoAlterado("Normal"), "Modo de Emissão alterado com sucesso para Normal");
    // The fiscal components keep the mode in the open window only.
    EXPECT_EQ(MensagemModoAlterado("EPEC", true),
              "Modo de Emissão alterado com sucesso para Contingência EPEC\nInforme o Motivo da Contingência.\nO modo "
              "vale enquanto esta janela estiver aberta: o Gerenciador e-Doc aberto de novo começa no modo Normal.");
    EXPECT_EQ(MensagemModoAlterado("Normal", true), "Modo de Emissão alterado com sucesso para Normal");
    EXPECT_EQ(MotivosContingencia(" Queda da SEFAZ ;; ;Sem internet;"), (QStringList{"Queda da SEFAZ", "Sem internet"}));
}

TEST(StatusEdoc, CteAndMdfeModeListsAndTheServersModeByKind)
{
    EXPECT_EQ(ModosCTe(), (QStringList{"Normal", "FS-DA", "SVC-RS", "SVC-SP"}));
    EXPECT_EQ(ModosCTeComponente("SP"), (QStringList{"Normal", "FS-DA", "SVC-RS", "EPEC", "NFF"}));
    EXPECT_EQ(ModosCTeComponente("SC"), (QStringList{"Normal", "FS-DA", "SVC-SP", "EPEC", "NFF"}));
    EXPECT_EQ(ModosCTeComponente(""), (QStringList{"Normal", "FS-DA", "EPEC", "NFF"}));
    EXPECT_EQ(ModosMDFe(), (QStringList{"Normal", "Contingência"}));
    const struct {
        TipoDocumento tipo;
        const char* modo;
        std::optional<int> item;
    } casos[] = {
        {TipoDocumento::CTe, "SVCSP", 3},   {TipoDocumento::CTe, "svcrs", 2},   {TipoDocumento::CTe, "FSDA", 1},
        {TipoDocumento::CTe, "Normal", 0},  {TipoDocumento::CTe, "SVCAN", {}},  {TipoDocumento::CTe, "EPEC", {}},
        {TipoDocumento::MDFe, "NORMAL", 0}, {TipoDocumento::MDFe, "Contingencia", 1},
        {TipoDocumento::MDFe, "FSDA", {}},  {TipoDocumento::NFe, "EPEC", 3},    {TipoDocumento::NFe, "SVCSP", {}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ItemDoModoTipo(c.tipo, QString::fromLatin1(c.modo)), c.item) << c.modo;
    EXPECT_EQ(CaminhoTipo(TipoDocumento::MDFe), "mdfe");
    EXPECT_EQ(CaminhoTipo(TipoDocumento::CTe), "cte");
}

TEST(StatusEdoc, ExpiredCertificateAndManagerExceptions)
{
    const QString resposta = QStringLiteral("EXCEPTION|ECertificado|Certificado vencido em 01/12/2026 às 10:00:00 "
                                            "horas, renove");
    const std::optional<QString> vencido = CertificadoVencido(resposta);
    ASSERT_TRUE(vencido);
    EXPECT_EQ(*vencido, QStringLiteral("Atenção! ") + resposta.mid(resposta.indexOf("Certificado vencido"), 43));
    EXPECT_FALSE(CertificadoVencido("AMBIENTE=1"));
    try {
        validaException("eXception|EErro|falhou", "|");
        ADD_FAILURE() << "no exception";
    } catch (const EManagerException& e) {
        EXPECT_STREQ(e.what(), "EErro falhou");
    }
    EXPECT_NO_THROW(validaException("AMBIENTE=1", "|"));
}

TEST(StatusEdoc, EpecControlAndCertificateBand)
{
    EXPECT_EQ(LeControleEpec(1, 15)->intervaloMs, 900000);
    EXPECT_FALSE(LeControleEpec(1, 0)) << "control on without interval: warned, timer off";
    EXPECT_FALSE(LeControleEpec(0, 0)->ativo);
    EXPECT_EQ(TextoPendentesEpec(3), "Documentos em Contingência não Autorizados: 3 (Transmitir)");

    const QDate hoje(2026, 12, 17);
    EXPECT_EQ(AvisoVencimentoCertificado(hoje, 1, 50).texto, "Faltam 1 Dia(s) para vencer o Certificado Digital!");
    EXPECT_EQ(AvisoVencimentoCertificado(hoje, 50, 50).texto, "");
    EXPECT_EQ(AvisoVencimentoCertificado(hoje, 0, 50).texto, "O Certificado Digital Vence Hoje!");
    EXPECT_EQ(AvisoVencimentoCertificado(hoje, -3, 50).texto, "O Certificado Digital expirou!");
    EXPECT_TRUE(AvisoVencimentoCertificado(hoje, -3, 50).vermelho);
    EXPECT_EQ(AvisoVencimentoCertificado(std::nullopt, 0, 50).texto, "Data de Validade do Certificado não encontrada!");

    EXPECT_TRUE(FormataFalhaComunicacao(QString(99, 'x')).centralizado);
    EXPECT_FALSE(FormataFalhaComunicacao(QString(100, 'x')).centralizado);
    EXPECT_EQ(MensagemFalhaComunicacao("recusada"),
              "Atenção! Falha de comunicação com o Manager eDoc! Verifique se ele está ativo. [recusada]");
}

TEST(StatusEdoc, ResultLineByTheDocumentsState)
{
    struct Caso {
        const char* situacao;
        const char* forma;
        ui::LogColor cor;
        bool comCodigo;
    };
    const Caso casos[] = {
        {"A", "", ui::LogColor::Green, false}, {"C", "", ui::LogColor::Green, false},
        {"P", "EPEC", ui::LogColor::Green, false}, {"P", "", ui::LogColor::Red, true},
        {"G", "", ui::LogColor::Red, true}, {"R", "", ui::LogColor::Black, true},
    };
    for (const Caso& c : casos) {
        core::TRetornoManager r;
        r.situacao = c.situacao;
        r.descricaoFormaEmissao = c.forma;
        r.numero_documento = "1234";
        r.codigoRetorno = " 539 ";
        r.descricaoRetorno = "Duplicidade de NF-e";
        ui::UnattendedPrompts prompts;
        ui::RoadLog log(prompts);
        ExibirRetornoDocumento(log, r, "NFe");
        ASSERT_EQ(log.Lines().size(), 1u) << c.situacao;
        const ui::LogLine& l = log.Lines().front();
        EXPECT_EQ(l.color, c.cor) << c.situacao;
        EXPECT_EQ(l.text, c.comCodigo ? "NFe: 1234 : Código 539  Duplicidade de NF-e" : "NFe: 1234 : Duplicidade de NF-e")
            << c.situacao;
    }
}

} // namespace
} // namespace ne::edoc::janelas
