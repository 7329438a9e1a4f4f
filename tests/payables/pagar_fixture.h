#pragma once
// What the payables' database tests share: the stand-in database of
// company 1 for the demo's user (who may enter every species and freight
// bills), the search dialogs the windows open, the dialogs answered by the
// script, the errors that reached the application's handler, and a payable
// opened in its window for a change.
#include "payables/titulo_pagar.h"
#include "payables/titulo_pagar_detalhe.h"

#include "forms/pesquisa_global.h"
#include "forms/pesquisa_global_antiga.h"
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/util/abort.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

namespace ne::payables::test {

class PagarTest : public ::testing::Test {
protected:
    PagarTest()
    {
        ui::App();
        ui::App().OnException = [this](QObject*, const std::exception& error) {
            if (!dynamic_cast<const ne::EAbort*>(&error))
                erros << QString::fromUtf8(error.what());
        };
        standIn.Conn().Session().company = 1;
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
        if (!forms::F_PesquisaGlobal)
            ui::Form::CreateForm(forms::F_PesquisaGlobal, nullptr);
        if (!forms::F_PesquisaGlobal5)
            ui::Form::CreateForm(forms::F_PesquisaGlobal5, nullptr);
    }
    ~PagarTest() override { ui::App().OnException = nullptr; }

    void Exec(const char* sql) { standIn.Db().ExecSQL(QString::fromUtf8(sql)); }

    // Opens payable `chave` in its window for a change and runs `passos`
    // while it is shown; the window is closed afterwards when still open.
    void Altera(double chave, const std::function<void(TF_Titulo_Pagar_Detalhe&)>& passos,
                const std::function<void(TF_Titulo_Pagar_Detalhe&)>& antes = {})
    {
        TituloPagar titulo;
        titulo.Abre(chave);
        ASSERT_FALSE(titulo.Q_TituloPagar->IsEmpty());
        TF_Titulo_Pagar_Detalhe janela(nullptr, titulo);
        janela.AtivaOuDesativa = true;
        if (antes)
            antes(janela);
        ui::testing::WhileModal([&] {
            passos(janela);
            if (janela.isVisible())
                janela.Close();
        });
        janela.AlteraRegistro(*titulo.Q_TituloPagar);
    }

    ne::test::StandInDb standIn;
    ui::testing::ScriptedDialogs dialogs;
    QStringList erros;
};

} // namespace ne::payables::test
