// The e-mail addresses of the entity register, several per entity, each of a
// kind (TIPO_MAIL): FI financial, FA invoicing, CO commercial, EX export,
// PE personal, CP purchasing; any other code is a file-transfer address.
// Notifications take their recipients and senders from here, and addresses
// typed when composing one are stored back.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kEntidadeEmail({
    QStringLiteral("VORNA_VEN"),
    30,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.ENTIDADE_EMAIL (
            ID_ENTIDADE_EMAIL NUMBER(10) NOT NULL,
            ID_ENTIDADE NUMBER(10) NOT NULL,
            TIPO_MAIL VARCHAR2(2),
            EMAIL VARCHAR2(200),
            PRIMARY KEY (ID_ENTIDADE_EMAIL)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_VEN.SQ_ENTIDADE_EMAIL START WITH 1000"),
    },
    {},
    {
        // Campo Verde: billing, purchasing and commercial contacts.
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES (1, 101, 'FI', 'financeiro@campoverde.com.br')"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES (2, 101, 'CP', 'compras@campoverde.com.br')"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES (3, 101, 'CO', 'comercial@campoverde.com.br')"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES (4, 102, 'CP', 'vendas@embalagenssul.com.br')"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES (5, 102, 'FA', 'faturamento@embalagenssul.com.br')"),
        // Mercado Bom Preço: two billing addresses and the manager's own.
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES (6, 201, 'FI', 'contas@mercadobompreco.com.br')"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES (7, 201, 'FI', 'tesouraria@mercadobompreco.com.br')"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES (8, 201, 'PE', 'gerente@mercadobompreco.com.br')"),
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES (9, 301, 'EX', 'docs@rapidooeste.com.br')"),
        // The demo user's own address, offered as a sender.
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES (10, 401, 'PE', 'demo@quorvane.com.br')"),
    },
});

} // namespace
} // namespace ne::server
