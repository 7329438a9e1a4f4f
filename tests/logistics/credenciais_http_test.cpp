// The trip form against a service whose address says http://: the
// credentials of Trafegus (basic authorization), of Ravex (its password
// login) and of PathFind (its JSON login) never leave, and the clerk reads
// why, in red, with no step logged as done; the installation may allow
// plain HTTP, and then they go.
#include "monitoramento_fixture.h"

#include "support/scoped_env.h"

#include <QRegularExpression>

namespace ne::logistics {
namespace {

using test::LoopbackService;

class CredenciaisHttpTest : public testing::MonitoramentoTest {
protected:
    LoopbackService plain{LoopbackService::Transport::Http};
};

TEST_F(CredenciaisHttpTest, TheFormShowsTheRefusalAndSendsNothing)
{
    struct Caso {
        const char* nome;
        int api;
        QString layout;
        QString senha;
    };
    const Caso casos[] = {
        {"trafegus", 541, QStringLiteral("T"), QStringLiteral("S3nh4-Tr4fegus")},
        {"ravex", 543, QStringLiteral("X"), QStringLiteral("S3nh4-R4vex")},
        {"pathfind", 542, QStringLiteral("P"), QStringLiteral("uuid-S3cr3t")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Api(c.api, plain.BaseUrl(), QStringLiteral("integra"), c.senha, c.layout);
        const qsizetype antes = plain.Requests().size();
        {
            const ne::testing::ScopedEnv exigida("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "0");
            auto form = Form();
            form->btn_EnviaClick();
            const QStringList linhas = form->memoRetorno->Lines();
            const qsizetype recusa = linhas.indexOf(QRegularExpression(QStringLiteral(".*sem criptografia.*")));
            ASSERT_GE(recusa, 0) << linhas.join(u'\n').toStdString();
            EXPECT_EQ(form->memoRetorno->LineColor(int(recusa)), QColor(Qt::red));
            EXPECT_FALSE(linhas.join(u'\n').contains(c.senha));
            EXPECT_EQ(plain.Requests().size(), antes) << "refused before anything was sent";
            EXPECT_EQ(Estado(), QStringLiteral("0"));
            EXPECT_FALSE(TodoLog().contains(QStringLiteral("Integração Concluida"))) << TodoLog().toStdString();
            EXPECT_FALSE(TodoLog().contains(c.senha));
        }
        const ne::testing::ScopedEnv permitida("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1");
        auto form = Form();
        form->btn_EnviaClick();
        EXPECT_GT(plain.Requests().size(), antes) << "allowed by the installation";
    }
}

} // namespace
} // namespace ne::logistics
