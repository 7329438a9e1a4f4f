#pragma once
// What the SAT tests share: the point of sale 8401's credentials at the SAT
// manager, the stand-in with that point of sale pointed at a SAT manager fake
// of the test's own, the road objects on the stand-in's connection with a
// tape nobody watches, and readers of the demo coupon 8401 and of what the
// SAT was asked.
#include "edoc/sat/roads_sat.h"

#include "fakes/manager_servidor_fake.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/application.h"
#include "platform/ui/prompts.h"
#include "support/stand_in_db.h"

#include <gtest/gtest.h>

#include <memory>

namespace ne::edoc::sat::teste {

inline constexpr double kCupom = 8401;
inline constexpr const char* kSenha = "s@t-84 senha";

// The point of sale's login at the SAT manager, as the environment gives it.
inline void Credenciais()
{
    qputenv("NE_SAT_CNPJ", "84848484000108");
    qputenv("NE_SAT_GRUPO", "LOJA_SAT");
    qputenv("NE_SAT_USUARIO", "caixa");
    qputenv("NE_SAT_SENHA", kSenha);
}

class SatFixture : public ::testing::Test {
protected:
    SatFixture() : fita(semNinguem)
    {
        ui::App();
        Credenciais();
        road.setarParametrosEDocNFCe(1, cupom::TTipoConexao::tcDBE, 8401, cupom::TOrigemEnvio_Log::oePDV);
    }
    ~SatFixture() override
    {
        for (const char* nome : {"NE_SAT_CNPJ", "NE_SAT_GRUPO", "NE_SAT_USUARIO", "NE_SAT_SENHA"})
            qunsetenv(nome);
    }

    // A SAT manager that knows nothing yet, where the point of sale reaches it.
    void NovoSat()
    {
        sat = std::make_unique<test::ManagerServidorFake>(QStringLiteral("84848484000108"), QStringLiteral("LOJA_SAT"),
                                                          QStringLiteral("caixa"), QString::fromUtf8(kSenha));
        sat->ModoSat(true);
        data::Params params;
        params.CreateParam(data::ftString, QStringLiteral("PORTA")).SetAsString(sat->Porta());
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_PDV.PDV SET SAT_PORTA = :PORTA WHERE SEQUENCIAL_PDV = 8401"),
                             params);
    }
    QVariant Coluna(const QString& coluna, double id = kCupom)
    {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        const auto linha = standIn.Db().SelectRow(
            QStringLiteral("SELECT %1 FROM VORNA_PDV.CUPOM WHERE ID_CUPOM = :ID").arg(coluna), params);
        return linha.empty() ? QVariant() : linha.front();
    }
    QString Situacao() { return Coluna(QStringLiteral("SITUACAO")).toString(); }
    // How many requests of `operacao` the SAT manager has seen.
    int Pedidos(const QString& operacao) const
    {
        int n = 0;
        for (const test::ReceivedRequest& p : sat->Requests())
            n += p.path.endsWith(QStringLiteral("/") + operacao);
        return n;
    }

    test::StandInDb standIn;
    std::unique_ptr<test::ManagerServidorFake> sat;
    ui::UnattendedPrompts semNinguem;
    ui::RoadLog fita;
    cupom::CupomEdoc road{&standIn.Db()};
    RoadsCFe roads{road, &standIn.Db()};
};

} // namespace ne::edoc::sat::teste
