#pragma once
// Points the company's NF-e parameters at the test program's A1 certificate,
// in homologation, so the SEFAZ client of a test signs in against the fakes.
#include "fakes/test_pki.h"

#include "platform/data/database.h"
#include "platform/data/params.h"

namespace ne::test {

inline void UsaCertificadoDeTeste(data::Database& db)
{
    data::Params p;
    p.CreateParam(data::ftString, QStringLiteral("ARQUIVO")).SetAsString(TestPki::Get().clientPfx);
    p.CreateParam(data::ftString, QStringLiteral("SENHA")).SetAsString(TestPki::Get().password);
    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET AMBIENTE = 1, CAMINHO_CERTIFICADO = :ARQUIVO, "
                              "SENHA_CERTIFICADO = :SENHA"),
               p);
}

} // namespace ne::test
