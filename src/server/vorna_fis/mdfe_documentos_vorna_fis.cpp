// Whom an authorised cargo manifest is mailed to: the issuer's entity on the
// manifest and the recipient of each document carried that is neither a
// CT-e nor an NF-e (those name their own recipients).
//
// Demo (company 1, ids 8070-8099): manifest 8070 authorised, its issuer with
// two billing addresses and a commercial one; 8071 in typing with its
// remarks; 8072 cancelled and 8073 closed. Exit note 8072 is carried only by
// the cancelled manifest, exit note 8073 by the authorised one.
#include "server/demo_documents.h"
#include "server/schema_script.h"

#include <QDate>

namespace ne::server {
namespace {

const QString kCnpjEmissorManifestosDemo = QStringLiteral("11222333000181");

QString ManifestoDemoDocumentos(int id, const QString& situacao, const QString& extras = {})
{
    return QStringLiteral("INSERT INTO VORNA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, MODELO_CODIGO_DOCUMENTO, SERIE, "
                          "NUMERO_MDFE, SITUACAO_MDFE, SITUACAO_FECHAMENTO, FORMA_EMISSAO, DATA_EMISSAO, "
                          "PLACA_VEICULO, TOTAL_VALOR_MERCADORIA_TRANSP, TOTAL_QUANTIDADE_NFE, CHAVE_ACESSO, "
                          "USUARIO_CRIACAO, EMITENTE_CNPJ, EMITENTE_ID_ENTIDADE, NUMERO_PROTOCOLO%1) VALUES "
                          "(%2, 1, '58', '1', %2, '%3', 'F', 1, TRUNC(SYSDATE), 'RQW2B34', 1500.00, 1, '%4', 'DEMO', "
                          "'%5', 8070, '95826000008%2'%6)")
        .arg(extras.isEmpty() ? QString() : QStringLiteral(", INFORMACAO_COMPLEMENTAR"))
        .arg(id)
        .arg(situacao, ChaveAcessoDemo(42, QDate::currentDate(), kCnpjEmissorManifestosDemo, 58, 1, id), kCnpjEmissorManifestosDemo,
             extras.isEmpty() ? QString() : QStringLiteral(", '") + extras + u'\'');
}

QString EmailDemoManifesto(int id, const char* tipo, const char* endereco)
{
    return QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                          "VALUES (%1, 8070, '%2', '%3')")
        .arg(id)
        .arg(QLatin1String(tipo), QLatin1String(endereco));
}

QString DocumentoCarregadoDemo(int id, int idMdfe, int idNota)
{
    return QStringLiteral("INSERT INTO VORNA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, "
                          "MUNICIPIO_DESCARREGAMENTO_ID, ID_NOTA_FISCAL) VALUES (%1, %2, 3, 4202404, %3)")
        .arg(id)
        .arg(idMdfe)
        .arg(idNota);
}

const SchemaRegistrar kMdfeDocumentos({
    QStringLiteral("VORNA_FIS"),
    998,
    {
        QStringLiteral("ALTER TABLE VORNA_FIS.MDFE ADD EMITENTE_ID_ENTIDADE NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.MDFE_DOCUMENTO ADD DESTINATARIO_ID_ENTIDADE NUMBER(10)"),
    },
    {},
    {
        QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA) "
                       "VALUES (8070, 8070, 'SERRA AZUL LOGÍSTICA', 'J', 1)"),
        EmailDemoManifesto(8070, "FA", "fiscal@serraazul-logistica.com.br"),
        EmailDemoManifesto(8071, "CO", "comercial@serraazul-logistica.com.br"),
        EmailDemoManifesto(8072, "FA", "manifestos@serraazul-logistica.com.br"),
        ManifestoDemoDocumentos(8070, QStringLiteral("A")),
        ManifestoDemoDocumentos(8071, QStringLiteral("D"), QStringLiteral("CARGA REFRIGERADA A 0 GRAUS")),
        ManifestoDemoDocumentos(8072, QStringLiteral("C")),
        ManifestoDemoDocumentos(8073, QStringLiteral("E")),
        DocumentoCarregadoDemo(8070, 8070, 8073),
        DocumentoCarregadoDemo(8072, 8072, 8072),
    },
});

} // namespace
} // namespace ne::server
