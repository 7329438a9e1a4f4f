// The carrier's e-mail of load lists on the stand-in: blocks of ten notes
// with "CONTINUE...", one notification per carrier address, the template's
// placeholders, the notes' XML and DANFE attached on the component path, and
// a block that cannot be queued whole leaving nothing.
#include "edoc/email/email_transportadora.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/types.h"
#include "platform/ui/application.h"
#include "platform/ui/prompts.h"
#include "support/stand_in_db.h"

#include <QFile>

#include <gtest/gtest.h>

namespace ne::edoc::email {
namespace {

constexpr int kPrimeiraNota = 9000770;  // the load list's notes: 9000770 ...

class EmailTransportadoraTest : public ::testing::Test {
protected:
    EmailTransportadoraTest() { ui::App(); }

    void SetUp() override
    {
        for (const char* sql : {
                 "INSERT INTO VORNA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE, "
                 "ENVIAR_EMAIL_TRANSPORTADORA, ID_AUTO_TEXTO) VALUES (9000755, 'TRANSPORTES PLANALTO LTDA', "
                 "'90007550000180', 'SC', 9000756, 1, 9000757)",
                 "INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES "
                 "(9000756, 9000756, 'FA', 'logistica@planalto.com.br')",
                 "INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES "
                 "(9000757, 9000756, 'CO', 'motoristas@planalto.com.br')",
                 "INSERT INTO VORNA.AUTO_TEXTO (ID_AUTO_TEXTO, ASSUNTO, MENSAGEM, ID_PROCESSO_NOTIFICACAO) VALUES "
                 "(9000757, 'Romaneio <SEQUENCIAL_ROMANEIO> placa <Placa_Veiculo>', "
                 "'Prezada <razao_social_transportadora>, a <RAZAO_SOCIAL_EMPRESA> carregou: <lista_dados_notas>', 2)",
                 "UPDATE VORNA_FIS.EMPRESA SET MAIL_FATURAMENTO_SAIDA = 'faturamento@serraazul.com.br' "
                 "WHERE CODIGO_EMPRESA = 1",
                 "INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, PLACA_VEICULO, SEQUENCIAL_TRANSPORTADORA) "
                 "VALUES (9000758, 'ABC1D23', 9000755)",
             })
            standIn.Db().ExecSQL(QString::fromUtf8(sql));
    }

    // `quantas` notes of the load list, the first authorised, the rest typed.
    void NotasDoRomaneio(int quantas, const QByteArray& xml = {})
    {
        for (int i = 0; i < quantas; ++i) {
            data::Params params;
            params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(kPrimeiraNota + i);
            params.CreateParam(data::ftFloat, QStringLiteral("N")).SetAsFloat(6001 + i);
            params.CreateParam(data::ftString, QStringLiteral("S")).SetAsString(i == 0 ? "A" : "D");
            params.CreateParam(data::ftString, QStringLiteral("C"))
                .SetAsString(QStringLiteral("422612000000000000005500100000%1").arg(6001 + i, 14, 10, QChar(u'0')));
            params.CreateParam(data::ftMemo, QStringLiteral("X")).SetAsMemo(QString::fromUtf8(xml));
            standIn.Db().ExecSQL(
                QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, "
                               "NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, CHAVE_ACESSO, ARQUIVO_NFE, DATA_EMISSAO) VALUES "
                               "(:ID, 1, 1, :S, :N, '1', 1, :C, :X, TO_DATE('05/03/2026', 'DD/MM/YYYY'))"),
                params);
            standIn.Db().ExecSQL(
                QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                               "SEQUENCIAL_ROMANEIO, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO, PESO_BRUTO, VALOR_TOTAL) "
                               "VALUES (:ID, 1, :N, 9000758, :ID, :N, 1250.5, 3400.1)"),
                params);
        }
    }

    struct Fila {
        QString destinatario, remetente, assunto, mensagem, chave;
        int anexos = 0;
    };
    std::vector<Fila> Notificacoes()
    {
        std::vector<Fila> lista;
        for (const std::vector<QVariant>& l : standIn.Db().SelectRows(
                 QStringLiteral("SELECT N.DESTINATARIO, N.REMETENTE, N.ASSUNTO, N.MENSAGEM, N.CHAVE, "
                                "(SELECT COUNT(*) FROM VORNA.NOTIFICACAO_ANEXO A WHERE A.ID_NOTIFICACAO = N.ID_NOTIFICACAO) "
                                "FROM VORNA.NOTIFICACAO N WHERE N.ID_PROCESSO_NOTIFICACAO = 2 ORDER BY N.ID_NOTIFICACAO"),
                 data::Params()))
            lista.push_back(
                {l[0].toString(), l[1].toString(), l[2].toString(), l[3].toString(), l[4].toString(), l[5].toInt()});
        return lista;
    }

    test::StandInDb standIn;
    ui::UnattendedPrompts ninguem;
    ui::RoadLog log{ninguem};
};

TEST_F(EmailTransportadoraTest, TwentyThreeNotesGoInThreeBlocksToEachAddress)
{
    NotasDoRomaneio(23);
    EnviarEmailTransportadora({kPrimeiraNota}, false, log);

    const std::vector<Fila> fila = Notificacoes();
    ASSERT_EQ(fila.size(), 6u) << log.Texts().join(u'\n').toStdString();
    const int notasPorBloco[] = {10, 10, 3};
    for (size_t i = 0; i < fila.size(); ++i) {
        const Fila& f = fila[i];
        EXPECT_EQ(f.destinatario, i % 2 == 0 ? QStringLiteral("logistica@planalto.com.br")
                                             : QStringLiteral("motoristas@planalto.com.br"));
        EXPECT_EQ(f.remetente, QStringLiteral("faturamento@serraazul.com.br"));
        EXPECT_EQ(f.assunto, QStringLiteral("Romaneio 9000758 placa ABC1D23"));
        EXPECT_TRUE(f.mensagem.startsWith(QStringLiteral("Prezada TRANSPORTES PLANALTO LTDA, a ")));
        EXPECT_EQ(f.mensagem.count(QStringLiteral("     Nota: ")), notasPorBloco[i / 2]) << i;
        EXPECT_EQ(f.mensagem.endsWith(QStringLiteral("CONTINUE...")), i < 4) << i;
        EXPECT_EQ(f.anexos, 0);
    }
    // Each block is filed under a note of its own.
    EXPECT_EQ(fila[0].chave, QStringLiteral("9000770"));
    EXPECT_EQ(fila[4].chave, QStringLiteral("9000790"));
    EXPECT_TRUE(fila[0].mensagem.contains(
        QStringLiteral("     Pedido: 6001\r\n     Nota: 6001\r\n     Data: 05/03/2026\r\n     Chave de Acesso: "
                       "42261200000000000000550010000000000000006001\r\n     Peso Bruto: 1250.5 Kg \r\n"
                       "     Valor Total: R$ 3400.1\r\n\r\n")));
    EXPECT_EQ(log.Texts().count(QStringLiteral("E-mail do Romaneio (9000758) enviado para Transportadora (9000755).")), 3);
    EXPECT_EQ(log.Texts().last(), QStringLiteral("Envio de email para Transportadora finalizado."));
}

TEST_F(EmailTransportadoraTest, ComponentPathAttachesEachNotesDocumentsOrQueuesNothing)
{
    QFile amostra(QStringLiteral(NE_SAMPLES_DIR "/nfe-4.00-3-items.xml"));
    ASSERT_TRUE(amostra.open(QIODevice::ReadOnly));
    NotasDoRomaneio(2, amostra.readAll());
    EnviarEmailTransportadora({kPrimeiraNota}, true, log);
    std::vector<Fila> fila = Notificacoes();
    ASSERT_EQ(fila.size(), 2u) << log.Texts().join(u'\n').toStdString();
    EXPECT_EQ(fila[0].anexos, 4);

    // A note without its XML: the block is not queued, and the clerk reads why.
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET ARQUIVO_NFE = NULL WHERE ID_NOTA_FISCAL = 9000771"));
    EnviarEmailTransportadora({kPrimeiraNota}, true, log);
    EXPECT_EQ(Notificacoes().size(), 2u);
    EXPECT_TRUE(log.Texts().contains(QStringLiteral("A nota 6002 não possui XML armazenado.")));

    // Without a template, and with no authorised note ticked.
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_VEN.TRANSPORTADORA SET ID_AUTO_TEXTO = NULL "
                                        "WHERE SEQUENCIAL_TRANSPORTADORA = 9000755"));
    EnviarEmailTransportadora({kPrimeiraNota}, false, log);
    EXPECT_TRUE(log.Texts().contains(QStringLiteral("Texto de E-mail da Transportadora (9000755) não configurado!")));
    const qsizetype linhas = log.Texts().size();
    EnviarEmailTransportadora({kPrimeiraNota + 1}, false, log);
    EXPECT_EQ(log.Texts().size(), linhas);
}

} // namespace
} // namespace ne::edoc::email
