// The endorsement of the demo's insured CT-e against the loopback insurer:
// 7760 authorised, 7761 cancelled with its cancellation pending, both on
// manifest 7760 whose endorsement row holds 7761's number. One table of the
// insurer's answers, then the cancellations, the CT-e never sent, and the
// reading of the answers.
#include "edoc/cte_impressao/averbacao_seguro.h"


#include "fakes/averbacao_fake.h"
#include "fakes/test_pki.h"
#include "platform/data/connection.h"
#include "platform/data/params.h"
#include "platform/ui/application.h"
#include "support/scoped_env.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

#include <optional>

namespace ne::edoc::cte_impressao {
namespace {

constexpr int kAutorizado = 7760;
constexpr int kCancelado = 7761;

class AverbacaoTest : public ::testing::Test {
protected:
    AverbacaoTest() { standIn.Conn().Session().userName = QStringLiteral("CONFERENTE"); }

    QVariant Seguro(int idCte, const char* coluna)
    {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(idCte);
        return db.SelectRow(QStringLiteral("SELECT %1 FROM VORNA_FIS.CTE_SEGURO WHERE ID_CTE = :ID").arg(QLatin1String(coluna)),
                            p)[0];
    }
    QStringList AverbacoesDoManifesto()
    {
        QStringList numeros;
        for (const auto& linha : db.SelectRows(QStringLiteral("SELECT NUMERO_AVERBACAO FROM VORNA_FIS.MDFE_SEGURO_AVERBACAO "
                                                              "WHERE ID_MDFE_SEGURO = 7760 ORDER BY NUMERO_AVERBACAO"),
                                               data::Params()))
            numeros << linha[0].toString();
        return numeros;
    }
    QString AverbacaoDaViagem()
    {
        return db.SelectRow(QStringLiteral("SELECT NUMERO_AVERBACAO FROM VORNA_FIS.CTE_VIAGEM_PEDIDO_SEGURO "
                                           "WHERE ID_CTE_VIAGEM_PEDIDO_SEGURO = 7760"),
                            data::Params())[0]
            .toString();
    }
    bool NoLog(const QString& texto, ui::LogColor cor) const
    {
        for (const ui::LogLine& l : log.Lines())
            if (l.text.contains(texto) && l.color == cor)
                return true;
        return false;
    }
    void Averba(std::initializer_list<int> ids)
    {
        AverbaSeguroCTe(LeCTeAverbacao(std::vector<double>(ids.begin(), ids.end())), log);
    }
    // The pending cancellation left out of a run.
    void SemPendentes() { db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'A' WHERE ID_CTE = 7761")); }

    const bool aplicacao = (ui::App(), true);
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    test::AverbacaoFake seguradora;
    ne::testing::ScopedEnv url{"NE_AVERBACAO_URL", seguradora.Url().toUtf8()};
    ne::testing::ScopedEnv autoridade{"NE_AVERBACAO_CA_BUNDLE", test::TestPki::Get().caPem.toUtf8()};
    ne::testing::ScopedEnv limite{"NE_AVERBACAO_TEMPO_LIMITE_MS", "1500"};
    ui::testing::ScriptedPrompts prompts;
    ui::RoadLog log{prompts};
};

TEST_F(AverbacaoTest, AnAuthorisedCTeIsWrittenAsTheInsurerAnswered)
{
    struct Caso {
        const char* nome;
        test::AverbacaoFake::Reacao reacao;
        const char* situacao;
        bool protocoloNovo;  // false: the earlier one ("001")
        const char* linha;
        ui::LogColor cor;
    };
    using R = test::AverbacaoFake::Reacao;
    const Caso casos[] = {
        {"endorsed", R::Averbado, "A", true, "Averbação Seguro. CTe 7760 Averbado com Sucesso! Protocolo Averbação: ",
         ui::LogColor::Green},
        {"test mode", R::Teste, "A", true, "Averbação Seguro. CTe 7760 Averbado com Sucesso! Protocolo Averbação: ",
         ui::LogColor::Green},
        {"lower case", R::AverbadoMinusculas, "A", true, "Averbado com Sucesso! Protocolo Averbação: ", ui::LogColor::Green},
        {"endorsed before", R::Erro001, "A", false, "Averbação Seguro. CTe 7760 Averbado com Sucesso! Protocolo Averbação: 7760000",
         ui::LogColor::Green},
        {"refused", R::Erro, "P", false, "Averbação Seguro. CTe 7760. Erro: 012 | Apolice vencida", ui::LogColor::Red},
    };
    SemPendentes();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString protocolo = c.protocoloNovo ? seguradora.ProximoProtocolo() : test::AverbacaoFake::ProtocoloAnterior();
        seguradora.reacao = c.reacao;
        db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'P', NUMERO_AVERBACAO = NULL "
                                  "WHERE ID_CTE = 7760"));
        db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE_VIAGEM_PEDIDO_SEGURO SET NUMERO_AVERBACAO = NULL"));
        db.ExecSQL(QStringLiteral("DELETE FROM VORNA_FIS.MDFE_SEGURO_AVERBACAO WHERE NUMERO_AVERBACAO <> '77610000000000000001'"));
        const int chamadas = seguradora.Chamadas().size();
        Averba({kAutorizado});
        ASSERT_EQ(seguradora.Chamadas().size(), chamadas + 1);
        const test::AverbacaoFake::Chamada& chamada = seguradora.Chamadas().last();
        EXPECT_EQ(chamada.soapAction, QStringLiteral("\"urn:ATMWebSvr#averbaCTe20\""));
        EXPECT_EQ(chamada.senha, QStringLiteral("demo"));
        EXPECT_EQ(chamada.codatm, QStringLiteral("7760ATM"));
        EXPECT_TRUE(chamada.xmlCTe.contains(QStringLiteral("CTe7760")));
        EXPECT_TRUE(NoLog(QString::fromUtf8(c.linha), c.cor)) << log.Texts().join(u'\n').toStdString();
        EXPECT_FALSE(log.Texts().join(u'\n').contains(QStringLiteral("demo"))) << "the password is never logged";
        EXPECT_EQ(Seguro(kAutorizado, "SITUACAO_AVERBACAO").toString(), QString::fromLatin1(c.situacao));
        if (QLatin1String(c.situacao) == QLatin1String("A")) {
            EXPECT_EQ(Seguro(kAutorizado, "NUMERO_AVERBACAO").toString(), protocolo);
            EXPECT_EQ(Seguro(kAutorizado, "USUARIO_AVERBACAO").toString(), QStringLiteral("CONFERENTE"));
            EXPECT_EQ(AverbacaoDaViagem(), protocolo) << "the trip order's insurance";
            EXPECT_TRUE(AverbacoesDoManifesto().contains(protocolo)) << "the manifest's endorsement row";
        } else {
            EXPECT_TRUE(AverbacaoDaViagem().isEmpty());
        }
    }

    // Endorsed twice with the same number: the manifest gets one row.
    seguradora.reacao = R::Erro001;
    Averba({kAutorizado});
    Averba({kAutorizado});
    EXPECT_EQ(AverbacoesDoManifesto().count(test::AverbacaoFake::ProtocoloAnterior()), 1);
}

TEST_F(AverbacaoTest, ACancelledCTeCancelsItsEndorsementAndTheManifestsRowGoes)
{
    // Ticked by the clerk and pending too: sent once.
    Averba({kCancelado});
    ASSERT_EQ(seguradora.Chamadas().size(), 1);
    EXPECT_TRUE(seguradora.Chamadas()[0].xmlCTe.contains(QStringLiteral("procEventoCTe")));
    EXPECT_EQ(Seguro(kCancelado, "SITUACAO_AVERBACAO").toString(), QStringLiteral("C"));
    EXPECT_EQ(Seguro(kCancelado, "USUARIO_CANCELAMENTO").toString(), QStringLiteral("CONFERENTE"));
    EXPECT_FALSE(AverbacoesDoManifesto().contains(QStringLiteral("77610000000000000001")))
        << "the row of the number the CT-e held before";
    EXPECT_TRUE(NoLog(QStringLiteral("CTe 7761 Cancelamento Averbação com Sucesso!"), ui::LogColor::Green));

    // Endorsed elsewhere, its own row holding no number: the manifest's row
    // of the number the insurer answers the cancellation with goes.
    const QString protocolo = seguradora.ProximoProtocolo();
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'P', NUMERO_AVERBACAO = NULL "
                              "WHERE ID_CTE = 7761"));
    data::Params p;
    p.CreateParam(data::ftString, QStringLiteral("NUMERO")).SetAsString(protocolo);
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, ID_MDFE_SEGURO, "
                              "NUMERO_AVERBACAO) VALUES (7769, 7760, :NUMERO)"),
               p);
    Averba({kCancelado});
    ASSERT_EQ(seguradora.Chamadas().size(), 2);
    EXPECT_EQ(Seguro(kCancelado, "SITUACAO_AVERBACAO").toString(), QStringLiteral("C"));
    EXPECT_FALSE(AverbacoesDoManifesto().contains(protocolo)) << AverbacoesDoManifesto().join(u' ').toStdString();
}

TEST_F(AverbacaoTest, APendingCancellationIsRetriedOnlyWhileTheInsurersWindowLasts)
{
    // Another CT-e's run retries it.
    Averba({});
    EXPECT_EQ(seguradora.Chamadas().size(), 1);
    EXPECT_EQ(Seguro(kCancelado, "SITUACAO_AVERBACAO").toString(), QStringLiteral("C"));

    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'P' WHERE ID_CTE = 7761"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET DATA_EMISSAO = DATA_EMISSAO - 40 WHERE ID_CTE = 7761"));
    Averba({});
    EXPECT_EQ(seguradora.Chamadas().size(), 1) << "issued 40 days ago, the insurer takes 30";
}

TEST_F(AverbacaoTest, ACTeNotAuthorisedOrWithoutItsXmlIsNotSent)
{
    SemPendentes();
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET SITUACAO = 'P' WHERE ID_CTE = 7760"));
    Averba({kAutorizado});
    EXPECT_TRUE(seguradora.Chamadas().isEmpty()) << "a CT-e in processing has no authorised XML";
    EXPECT_TRUE(log.Lines().empty());

    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET SITUACAO = 'A', ARQUIVO_CTE = NULL WHERE ID_CTE = 7760"));
    Averba({kAutorizado});
    EXPECT_TRUE(seguradora.Chamadas().isEmpty());
    EXPECT_TRUE(NoLog(QStringLiteral("Averbação Seguro. CTe 7760. Erro: o XML autorizado não foi encontrado."),
                      ui::LogColor::Red));
    EXPECT_EQ(Seguro(kAutorizado, "SITUACAO_AVERBACAO").toString(), QStringLiteral("P"));
}

TEST_F(AverbacaoTest, AFaultOrSilenceIsARedLineAndChangesNothing)
{
    SemPendentes();
    using R = test::AverbacaoFake::Reacao;
    for (const R reacao : {R::Falha, R::Silencio}) {
        seguradora.reacao = reacao;
        log.Write(QStringLiteral("--"));
        Averba({kAutorizado});
        EXPECT_TRUE(NoLog(QStringLiteral("Averbação Seguro. CTe 7760. Erro: "), ui::LogColor::Red))
            << log.Texts().join(u'\n').toStdString();
        EXPECT_EQ(Seguro(kAutorizado, "SITUACAO_AVERBACAO").toString(), QStringLiteral("P"));
        EXPECT_TRUE(Seguro(kAutorizado, "XML_RETORNO_AVERBACAO").isNull());
        EXPECT_TRUE(AverbacaoDaViagem().isEmpty());
    }
    EXPECT_TRUE(NoLog(QStringLiteral("Usuario ou senha invalidos"), ui::LogColor::Red));
}

TEST(LerRetornoAverbacao, ReadsAnyCaseAndRefusesWhatIsNoAnswer)
{
    const XMLAverbacao minusculas = LerRetornoAverbacao(QStringLiteral(
        "<retorno><averbado><numdoc>12</numdoc><protocolo><data>18/12/2026</data><hora>10:00:00</hora>"
        "<protocolonumero>99</protocolonumero></protocolo></averbado></retorno>"));
    EXPECT_EQ(minusculas.tipoRetorno, TipoRetorno::Averbado);
    EXPECT_EQ(minusculas.numDoc, QStringLiteral("12"));
    EXPECT_EQ(minusculas.protocoloAverbacao, QStringLiteral("99"));
    EXPECT_ANY_THROW(LerRetornoAverbacao(QStringLiteral("Serviço indisponível")));
    EXPECT_ANY_THROW(LerRetornoAverbacao(QStringLiteral("<RETORNO><OUTRO/></RETORNO>")));
}

} // namespace
} // namespace ne::edoc::cte_impressao
