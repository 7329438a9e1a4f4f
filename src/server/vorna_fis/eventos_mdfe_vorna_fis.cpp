// What the events of an authorised cargo manifest keep: the cancellation's
// protocol and justification on the manifest; each driver included after the
// authorisation with its entity and the event's sequence (SEFAZ refuses a
// second inclusion under the same sequence); the employees' functions and
// the installation's driver function, which the driver search lists.
//
// Demo (company 1, ids 8050-8069): manifests 8050 and 8051 authorised, the
// first to be cancelled, the second to be given a driver and closed;
// employees 8050 and 8051 drive, 8052 is a clerk.
#include "server/demo_documents.h"
#include "server/schema_script.h"
#include "server/stand_in.h"

namespace ne::server {
namespace {

const QString kCnpjEmitente = QStringLiteral("11222333000181");

std::vector<QString> DdlEventosMDFe()
{
    return {
        QStringLiteral("ALTER TABLE VORNA_FIS.MDFE ADD NUMERO_PROTOCOLO_CANCELAMENTO VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.MDFE ADD JUSTIFICATIVA_CANCELAMENTO VARCHAR2(255)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.MDFE_MOTORISTA ADD ID_ENTIDADE NUMBER(10)"),
        // The inclusion event's sequence; empty for the drivers the manifest
        // was sent with.
        QStringLiteral("ALTER TABLE VORNA_FIS.MDFE_MOTORISTA ADD SEQUENCIA_EVENTO NUMBER(2)"),
        QStringLiteral("CREATE SEQUENCE VORNA_FIS.SQ_MDFE_MOTORISTA START WITH 100000"),
        QStringLiteral("ALTER TABLE VORNA_RH.FUNCIONARIO ADD CODIGO_FUNCAO NUMBER(6)"),
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD CODIGO_FUNCAO_MOTORISTA NUMBER(6)"),
    };
}

QString ManifestoAutorizado(int id)
{
    const QString chave = ChaveAcessoDemo(42, QDate::currentDate(), kCnpjEmitente, 58, 1, id);
    return QStringLiteral(
               "INSERT INTO VORNA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, MODELO_CODIGO_DOCUMENTO, SERIE, NUMERO_MDFE, "
               "SITUACAO_MDFE, SITUACAO_FECHAMENTO, FORMA_EMISSAO, DATA_EMISSAO, PLACA_VEICULO, "
               "TOTAL_VALOR_MERCADORIA_TRANSP, TOTAL_QUANTIDADE_NFE, CHAVE_ACESSO, USUARIO_CRIACAO, EMITENTE_CNPJ, "
               "EMITENTE_UF, EMITENTE_UF_CODIGO_IBGE, EMITENTE_MUNICIPIO_CODIGO, EMITENTE_MUNICIPIO_NOME, "
               "NUMERO_PROTOCOLO, DATA_AUTORIZACAO, ARQUIVO_MDFE) VALUES (%1, 1, '58', '1', %1, 'A', 'F', 1, "
               "TRUNC(SYSDATE), 'RQW2B34', 1200.00, 1, '%2', 'DEMO', '%3', 'SC', 42, 4204202, 'CHAPECÓ', "
               "'94226000000%1', TRUNC(SYSDATE), '<mdfeProc versao=\"3.00\"/>')")
        .arg(id)
        .arg(chave, kCnpjEmitente);
}

QString Motorista(int codigo, const char* nome, const char* cpf, int funcao)
{
    return QStringLiteral("INSERT INTO VORNA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, ID_ENTIDADE, "
                          "CODIGO_FUNCAO) VALUES (%1, '%2', 'FUNC%1', %1, %3)")
               .arg(codigo)
               .arg(QString::fromUtf8(nome))
               .arg(funcao) +
           QStringLiteral(";INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, "
                          "ATIVA, CPF_CNPJ) VALUES (%1, %1, '%2', 'F', 1, '%3')")
               .arg(codigo)
               .arg(QString::fromUtf8(nome), QLatin1String(cpf));
}

std::vector<QString> DemoEventosMDFe()
{
    std::vector<QString> demo{
        ManifestoAutorizado(8050),
        ManifestoAutorizado(8051),
        // Function 805 drives.
        QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET CODIGO_FUNCAO_MOTORISTA = 805"),
    };
    for (const QString& par : {Motorista(8050, "PEDRO ANTUNES & FILHO", "80508050855", 805),
                               Motorista(8051, "MARCOS VIEIRA", "80518051862", 805),
                               Motorista(8052, "ANA PAULA ROCHA", "80528052870", 806)})
        for (const QString& linha : par.split(u';'))
            demo.push_back(linha);
    return demo;
}

// After the manifests' own tables and the CT-e cancellation's demo.
const SchemaRegistrar kEventosMDFe({QStringLiteral("VORNA_FIS"), 997, DdlEventosMDFe(), {}, DemoEventosMDFe()});

} // namespace
} // namespace ne::server
