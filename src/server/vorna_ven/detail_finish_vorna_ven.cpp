// The load-list number of a physical reception, shown in its search; the
// ranchers' entity kind, which producer notes typed by hand are checked
// against.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDetailFinishVornaVen({
    QStringLiteral("VORNA_VEN"),
    121,
    {
        QStringLiteral("ALTER TABLE VORNA_VEN.RECEPCAO_PRODUTO ADD NUMERO_ROMANEIO NUMBER(10)"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_VEN.TIPO_ENTIDADE (ID_TIPO_ENTIDADE, CODIGO_TIPO_ENTIDADE, DESCRICAO) VALUES (5, 5, 'PECUARISTA')"),
    },
    {
        QStringLiteral("INSERT INTO VORNA_VEN.RELACIONAMENTO_ENTIDADE (ID_ENTIDADE, ID_TIPO_ENTIDADE) VALUES (601, 5)"),
        // Goods of Embalagens Sul weighed in before their invoice was typed.
        QStringLiteral(R"(INSERT INTO VORNA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_DOCUMENTO,
            NUMERO_NOTA_ENTRADA, SERIE, ID_ENTIDADE, DATA_RECEPCAO, NUMERO_ROMANEIO, PESO_BRUTO, PESO_LIQUIDO)
            VALUES (12, 1, 'N', 77120, '1', 102, TRUNC(SYSDATE) - 2, 5120, 1040, 1000))"),
    },
});

} // namespace
} // namespace ne::server
