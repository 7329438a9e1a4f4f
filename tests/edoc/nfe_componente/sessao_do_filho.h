#pragma once
// What the killed clerk's session of the crash tests shares: its own
// connection to the parent's database, and every question answered Yes (the
// resolve takes the whole lot from its receipt when it can).
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/ui/prompts.h"
#include "server/stand_in.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ne::edoc::nfe::testing {

class TudoSim : public ui::PromptService {
public:
    int Ask(const ui::Prompt& p) override { return (p.buttons & ui::mbYes) ? ui::mrYes : ui::mrOk; }
    int ShowModal(const QString&, const std::function<int()>&, std::optional<int> saida) override
    {
        return saida.value_or(ui::mrCancel);
    }
    bool Watched() const override { return true; }
};

struct SessaoDoFilho {
    explicit SessaoDoFilho(const QString& banco) : conexao(data::Connection::Connect(banco, {}, {}))
    {
        conexao->SetRegistry(&server::StandInRegistry());
        conexao->Session().company = 1;
        conexao->Session().userName = QStringLiteral("DEMO");
        db.SetDatabaseName(QStringLiteral("Data_Base"));
        db.SetRegistry(&server::StandInRegistry());
        db.AdoptHandle(conexao.get());
    }
    std::unique_ptr<data::Connection> conexao;
    data::Database db;
};

} // namespace ne::edoc::nfe::testing
