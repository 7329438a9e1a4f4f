#pragma once
// Company 1 of the demo issuing through the manager server, the fake here on
// 127.0.0.1, for the window tests of the server path: the demo's load list
// 9060 is company 1's, and company 1 issues through the native engine as
// shipped.
#include "fakes/manager_servidor_fake.h"
#include "platform/data/database.h"
#include "platform/data/params.h"

#include <QString>

namespace ne::edoc::janelas::teste {

class EmpresaNoServidor {
public:
    explicit EmpresaNoServidor(data::Database& db)
        : cnpj(db.SelectRow(QStringLiteral("SELECT VORNA.SO_NUMERO(CGC) FROM VORNA_FIS.EMPRESA "
                                           "WHERE CODIGO_EMPRESA = 1"),
                            {})[0]
                   .toString()),
          servidor(cnpj, "SERRA AZUL", "integra", "s3nh@")
    {
        data::Params params;
        params.CreateParam(data::ftString, QStringLiteral("H")).SetAsString(servidor.Host());
        params.CreateParam(data::ftString, QStringLiteral("P")).SetAsString(servidor.Porta());
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'M', EDOC_HOST = :H, EDOC_PORTA = :P, "
                                  "EDOC_GRUPO = 'SERRA AZUL', EDOC_USUARIO = 'integra', EDOC_SENHA = 's3nh@', "
                                  "EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1"),
                   params);
        db.ExecSQL(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 1"));
    }

    const QString cnpj;
    test::ManagerServidorFake servidor;
};

} // namespace ne::edoc::janelas::teste
