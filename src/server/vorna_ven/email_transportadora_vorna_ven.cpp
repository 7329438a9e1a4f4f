// The carriers that want the list of the notes they carry by e-mail, the
// auto text of that e-mail, and the company's billing sender address; in the
// demo, such a carrier.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kEmailTransportadoraVornaVen({
    QStringLiteral("VORNA_VEN"),
    960,
    {
        QStringLiteral("ALTER TABLE VORNA_VEN.TRANSPORTADORA ADD ENVIAR_EMAIL_TRANSPORTADORA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.TRANSPORTADORA ADD ID_AUTO_TEXTO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.EMPRESA ADD MAIL_FATURAMENTO_SAIDA VARCHAR2(100)"),
    },
    {},
    {
        // A carrier mailed at two addresses with its own template, every
        // placeholder of the e-mail in it.
        QStringLiteral("INSERT INTO VORNA.AUTO_TEXTO (ID_AUTO_TEXTO, ASSUNTO, MENSAGEM, ID_PROCESSO_NOTIFICACAO) "
                       "VALUES (9000784, 'Carga do romaneio <SEQUENCIAL_ROMANEIO> - placa <PLACA_VEICULO>', "
                       "'Prezada <RAZAO_SOCIAL_TRANSPORTADORA>, a <RAZAO_SOCIAL_EMPRESA> carregou as notas: "
                       "<LISTA_DADOS_NOTAS>', 2)"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, "
                       "CPF_CNPJ) VALUES (9000784, 9000784, 'TRANSPORTES SERRA GELADA LTDA', 'J', 1, "
                       "'90007840000179')"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                       "VALUES (9000784, 9000784, 'FA', 'logistica@serragelada.com.br')"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                       "VALUES (9000785, 9000784, 'FA', 'cargas@serragelada.com.br')"),
        QStringLiteral("INSERT INTO VORNA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, CGC, UF, "
                       "ID_ENTIDADE, ENVIAR_EMAIL_TRANSPORTADORA, ID_AUTO_TEXTO) VALUES (9000784, "
                       "'TRANSPORTES SERRA GELADA LTDA', '90007840000179', 'SC', 9000784, 1, 9000784)"),
    },
});

} // namespace
} // namespace ne::server
