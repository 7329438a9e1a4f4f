#pragma once
// What the payables' database tests share: the stand-in database of
// company 1 for the demo's user (who may enter every species and freight
// bills), the search dialogs the windows open, the dialogs answered by the
// script, the errors that reached the application's handler, a payable
// opened in its window for a change, and the real workbench that opens an
// invoice's detail window.
#include "payables/titulo_pagar.h"
#include "payables/titulo_pagar_detalhe.h"

#include "core/module_roads.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/workbench/nota_entrada_novo.h"
#include "forms/pesquisa_global.h"
#include "forms/pesquisa_global_antiga.h"
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/util/abort.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QDate>
#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

namespace ne::payables::test {

class PagarTest : public ::testing::Test {
protected:
    PagarTest()
    {
        ui::App();
        standIn.Conn().Session().company = 1;
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
        if (!forms::F_PesquisaGlobal)
            ui::Form::CreateForm(forms::F_PesquisaGlobal, nullptr);
        if (!forms::F_PesquisaGlobal5)
            ui::Form::CreateForm(forms::F_PesquisaGlobal5, nullptr);
    }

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
    ui::testing::ErrorCollector coletor{erros};
};

// The invoices' workbench, shown the first time an invoice is opened from
// it, and freed with the test before its database.
class BancadaNotas {
public:
    BancadaNotas() = default;
    BancadaNotas(const BancadaNotas&) = delete;
    BancadaNotas& operator=(const BancadaNotas&) = delete;
    ~BancadaNotas()
    {
        if (bancada_)
            bancada_->Free();
    }

    // Finds invoice `chave` among the invoices of every state of the last
    // 400 days, opens it with the workbench's Alter and runs `passos` while
    // its detail window is shown.
    void Altera(int chave, const std::function<void(entry_invoice::TF_Nota_Entrada_Detalhe_Novo&)>& passos)
    {
        if (!bancada_) {
            bancada_ = dynamic_cast<entry_invoice::TF_Nota_Entrada_Novo*>(
                core::Road<core::IWorkbenchNotaEntrada>::Get().Cria());
            ASSERT_NE(bancada_, nullptr);
            bancada_->Show();
            ui::testing::Activate(bancada_);
        }
        for (const auto& caixa : bancada_->CaixasSituacao())
            caixa.caixa->SetChecked(true);
        bancada_->DataInicialEd->SetDate(QDate::currentDate().addDays(-400));
        ui::testing::ClickButton(bancada_, QStringLiteral("btnLocaliza"));
        ASSERT_TRUE(bancada_->Q_Nota_Entrada->Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), double(chave)));
        ui::testing::WhileModal([passos] { passos(*entry_invoice::F_Nota_Entrada_Detalhe_Novo); });
        ui::testing::ClickButton(bancada_, QStringLiteral("B_Altera"));
    }

private:
    entry_invoice::TF_Nota_Entrada_Novo* bancada_ = nullptr;
};

} // namespace ne::payables::test
