// The expedition files of sent notes queued on the stand-in: one
// notification of process 7 with its file per billing address, the auto
// text with the note's own order, and the customers the file does not reach.
#include "edoc/expedicao/envio_expedicao.h"

#include "edoc/nfe/envio_nfe.h"
#include "edoc/nfe/ganchos_nfe.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/types.h"
#include "platform/ui/prompts.h"
#include "support/stand_in_db.h"

#include <gtest/gtest.h>

namespace ne::edoc::expedicao {
namespace {

constexpr int kNotaComEmail = 9000790;    // customer 9000780: two billing addresses, layout "P"
constexpr int kNotaSemEmail = 9000791;    // customer 9000781: no billing address, layout "E"
constexpr int kNotaLayoutInativo = 9000792;
constexpr int kNotaCampoInvalido = 9000793;

class EnvioExpedicaoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* sql : {
                 "INSERT INTO VORNA_VEN.LAYOUT_ARQUIVO_EXP_REC (ID_LAYOUT_ARQUIVO_EXP_REC, DESCRICAO, ATIVO, EXPEDICAO, "
                 "FORMATO) VALUES (9000770, 'CLIENTE PONTO E VIRGULA', 1, 1, 'P')",
                 "INSERT INTO VORNA_VEN.LAYOUT_ARQUIVO_EXP_REC (ID_LAYOUT_ARQUIVO_EXP_REC, DESCRICAO, ATIVO, EXPEDICAO, "
                 "FORMATO) VALUES (9000771, 'CLIENTE CSV', 1, 1, 'E')",
                 "INSERT INTO VORNA_VEN.LAYOUT_ARQUIVO_EXP_REC (ID_LAYOUT_ARQUIVO_EXP_REC, DESCRICAO, ATIVO, EXPEDICAO, "
                 "FORMATO) VALUES (9000772, 'DESATIVADO', 0, 1, 'F')",
                 "INSERT INTO VORNA_VEN.LAYOUT_ARQUIVO_EXP_REC (ID_LAYOUT_ARQUIVO_EXP_REC, DESCRICAO, ATIVO, EXPEDICAO, "
                 "FORMATO) VALUES (9000773, 'CAMPO ESTRANHO', 1, 1, 'T')",
                 "INSERT INTO VORNA_VEN.LAYOUT_EXP_REC_CAMPOS (ID_LAYOUT_EXP_REC_CAMPOS, ID_LAYOUT_ARQUIVO_EXP_REC, "
                 "CAMPO, FORMATO, ORDEM) VALUES (9000750, 9000770, 'NUMERO_DOCUMENTO', '999999', 1)",
                 "INSERT INTO VORNA_VEN.LAYOUT_EXP_REC_CAMPOS (ID_LAYOUT_EXP_REC_CAMPOS, ID_LAYOUT_ARQUIVO_EXP_REC, "
                 "CAMPO, FORMATO, ORDEM) VALUES (9000751, 9000770, 'TEXTO_FIXO_1', 'LJ;01', 2)",
                 "INSERT INTO VORNA_VEN.LAYOUT_EXP_REC_CAMPOS (ID_LAYOUT_EXP_REC_CAMPOS, ID_LAYOUT_ARQUIVO_EXP_REC, "
                 "CAMPO, FORMATO, ORDEM) VALUES (9000752, 9000770, 'DATA_EMISSAO', 'yyyymmdd', 3)",
                 "INSERT INTO VORNA_VEN.LAYOUT_EXP_REC_CAMPOS (ID_LAYOUT_EXP_REC_CAMPOS, ID_LAYOUT_ARQUIVO_EXP_REC, "
                 "CAMPO, FORMATO, ORDEM) VALUES (9000753, 9000770, 'VALOR_TOTAL', '99999,99', 4)",
                 "INSERT INTO VORNA_VEN.LAYOUT_EXP_REC_CAMPOS (ID_LAYOUT_EXP_REC_CAMPOS, ID_LAYOUT_ARQUIVO_EXP_REC, "
                 "CAMPO, FORMATO, ORDEM) VALUES (9000754, 9000770, 'NOME_DEST', 'X', 5)",
                 "INSERT INTO VORNA_VEN.LAYOUT_EXP_REC_CAMPOS (ID_LAYOUT_EXP_REC_CAMPOS, ID_LAYOUT_ARQUIVO_EXP_REC, "
                 "CAMPO, FORMATO, ORDEM) VALUES (9000755, 9000771, 'SERIE', 'X', 1)",
                 "INSERT INTO VORNA_VEN.LAYOUT_EXP_REC_CAMPOS (ID_LAYOUT_EXP_REC_CAMPOS, ID_LAYOUT_ARQUIVO_EXP_REC, "
                 "CAMPO, FORMATO, ORDEM) VALUES (9000756, 9000773, 'NOME_DEST FROM VORNA.NOTIFICACAO --', 'X', 1)",
                 // A field name holding a quote stays out of the statement.
                 "UPDATE VORNA_VEN.EXPEDICAO_CAMPOS_DISP SET DESCRICAO = 'Serie \"NF\"' WHERE CAMPO = 'SERIE'",
                 "INSERT INTO VORNA.AUTO_TEXTO (ID_AUTO_TEXTO, ASSUNTO, MENSAGEM, ID_PROCESSO_NOTIFICACAO) VALUES "
                 "(9000750, 'Expedição do pedido <numero_pedido>', 'Segue o arquivo do pedido <NUMERO_PEDIDO>.', 7)",
                 "UPDATE VORNA_VEN.PARAMETROS SET ID_AUTO_TEXTO_EXPED_FAT_EMAIL = 9000750 WHERE CODIGO_EMPRESA = 1",
                 "INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES "
                 "(9000780, 9000780, 'FA', 'expedicao@varejosul.com.br')",
                 "INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES "
                 "(9000781, 9000780, 'FA', 'compras@varejosul.com.br')",
                 "INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, NUMERO_PEDIDO) VALUES (9000790, 1, 77001)",
                 "INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ID_NOTA_FISCAL, "
                 "SEQUENCIAL_PEDIDO) VALUES (9000790, 1, 5001, 9000790, 9000790)",
             })
            standIn.Db().ExecSQL(QString::fromUtf8(sql));
        Cliente(9000780, 9000770);
        Cliente(9000781, 9000771);
        Cliente(9000782, 9000772);
        Cliente(9000783, 9000773);
        Nota(kNotaComEmail, 5001, 9000780);
        Nota(kNotaSemEmail, 5002, 9000781);
        Nota(kNotaLayoutInativo, 5003, 9000782);
        Nota(kNotaCampoInvalido, 5004, 9000783);
    }

    void Cliente(int entidade, int layout)
    {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(entidade);
        params.CreateParam(data::ftFloat, QStringLiteral("LAYOUT")).SetAsFloat(layout);
        standIn.Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, ID_ENTIDADE, "
                                            "ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, ID_LAYOUT_ARQUIVO_EXP_REC) "
                                            "VALUES (:ID, 'VAREJO SUL LTDA', :ID, 1, :LAYOUT)"),
                             params);
    }

    void Nota(int idNota, int numero, int entidade)
    {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(idNota);
        params.CreateParam(data::ftFloat, QStringLiteral("NUMERO")).SetAsFloat(numero);
        params.CreateParam(data::ftFloat, QStringLiteral("ENTIDADE")).SetAsFloat(entidade);
        standIn.Db().ExecSQL(
            QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, "
                           "NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, ID_ENTIDADE_DEST, NOME_DEST, DATA_EMISSAO, "
                           "VALOR_TOTAL) VALUES (:ID, 1, 0, 'A', :NUMERO, '1', 1, :ENTIDADE, 'VAREJO SUL, LTDA', "
                           "TO_DATE('05/03/2026', 'DD/MM/YYYY'), 1234.5)"),
            params);
    }

    struct Notificacao {
        QString destinatario, assunto, mensagem, chave, nomeArquivo;
        QByteArray anexo;
    };
    std::vector<Notificacao> Notificacoes()
    {
        std::vector<Notificacao> lista;
        for (const std::vector<QVariant>& l : standIn.Db().SelectRows(
                 QStringLiteral("SELECT N.DESTINATARIO, N.ASSUNTO, N.MENSAGEM, N.CHAVE, A.NOME_ARQUIVO, A.ANEXO "
                                "FROM VORNA.NOTIFICACAO N JOIN VORNA.NOTIFICACAO_ANEXO A "
                                "ON A.ID_NOTIFICACAO = N.ID_NOTIFICACAO WHERE N.ID_PROCESSO_NOTIFICACAO = 7 "
                                "AND N.TABELA = 'VORNA_NFE.NOTA_FISCAL' ORDER BY N.ID_NOTIFICACAO"),
                 data::Params()))
            lista.push_back({l[0].toString(), l[1].toString(), l[2].toString(), l[3].toString(), l[4].toString(),
                             l[5].toByteArray()});
        return lista;
    }

    QStringList Vermelhas() const
    {
        QStringList linhas;
        for (const ui::LogLine& l : log.Lines())
            if (l.color == ui::LogColor::Red)
                linhas << l.text;
        return linhas;
    }

    test::StandInDb standIn;
    ui::UnattendedPrompts semNinguem;
    ui::RoadLog log{semNinguem};
};

TEST_F(EnvioExpedicaoTest, TheSendStepQueuesTheFileToEachBillingAddress)
{
    nfe::PedidoNFe pedido;
    pedido.codigoEmpresa = 1;
    pedido.idsNotas = {kNotaComEmail};
    nfe::ExecutaGancho(nfe::GanchoNFe::ArquivoExpedicao, pedido, log);

    const std::vector<Notificacao> lista = Notificacoes();
    ASSERT_EQ(lista.size(), 2u) << log.Texts().join(u'\n').toStdString();
    EXPECT_EQ(lista[0].destinatario, QStringLiteral("expedicao@varejosul.com.br"));
    EXPECT_EQ(lista[1].destinatario, QStringLiteral("compras@varejosul.com.br"));
    for (const Notificacao& n : lista) {
        EXPECT_EQ(n.assunto, QStringLiteral("Expedição do pedido 77001"));
        EXPECT_EQ(n.mensagem, QStringLiteral("Segue o arquivo do pedido 77001."));
        EXPECT_EQ(n.chave, QStringLiteral("9000790"));
        EXPECT_EQ(n.nomeArquivo, QStringLiteral("EXPEDICAO_NF5001.txt"));
        EXPECT_EQ(n.anexo, QByteArray("5001;LJ 01;20260305;1234,5;VAREJO SUL. LTDA\r\n"));
    }
    EXPECT_TRUE(Vermelhas().isEmpty()) << Vermelhas().join(u'\n').toStdString();
    EXPECT_EQ(log.Texts().last(), QStringLiteral("Envio de email com o Layout da Expedição finalizado."));
}

TEST_F(EnvioExpedicaoTest, CustomersTheFileDoesNotReachGetRedLines)
{
    EnviarArquivoExpedicao({kNotaSemEmail, kNotaLayoutInativo, kNotaCampoInvalido}, log);

    EXPECT_TRUE(Notificacoes().empty());
    const QStringList vermelhas = Vermelhas();
    ASSERT_EQ(vermelhas.size(), 3) << log.Texts().join(u'\n').toStdString();
    EXPECT_EQ(vermelhas[0], QStringLiteral("Este cliente não possui email parametrizado no cadastro de entidade, para o "
                                           "recebimento do documento 5002!"));
    EXPECT_EQ(vermelhas[1], QStringLiteral("Arquivo Expedição não enviado porque o Layout 9000772 parametrizado nas "
                                           "Preferências do Cliente 9000782 não está Ativo."));
    EXPECT_TRUE(vermelhas[2].startsWith(QStringLiteral(
        "Este cliente está configurado para enviar arquivo da Expedição por e-mail e o Layout configurado possui o "
        "campo 1 -  com problema de formato.")))
        << vermelhas[2].toStdString();
}

} // namespace
} // namespace ne::edoc::expedicao
