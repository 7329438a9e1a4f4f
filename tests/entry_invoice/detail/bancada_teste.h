#pragma once
// What the tests of the detail window share: the application with the errors
// its windows raise collected (silent aborts aside), the global lookups, the
// real workbench on screen, and its list standing on one invoice.
#include "entry_invoice/workbench/nota_entrada_novo.h"

#include "core/module_roads.h"
#include "forms/pesquisa_global.h"
#include "forms/pesquisa_global_antiga.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/util/abort.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace ne::entry_invoice::teste {

inline TF_Nota_Entrada_Novo* AbreBancada(QStringList& erros)
{
    ui::App();
    ui::App().OnException = [&erros](QObject*, const std::exception& error) {
        if (!dynamic_cast<const ne::EAbort*>(&error))
            erros << QString::fromUtf8(error.what());
    };
    if (!forms::F_PesquisaGlobal)
        ui::Form::CreateForm(forms::F_PesquisaGlobal, nullptr);
    if (!forms::F_PesquisaGlobal5)
        ui::Form::CreateForm(forms::F_PesquisaGlobal5, nullptr);
    auto* bancada = dynamic_cast<TF_Nota_Entrada_Novo*>(core::Road<core::IWorkbenchNotaEntrada>::Get().Cria());
    bancada->Show();
    ui::testing::Activate(bancada);
    return bancada;
}

inline void FechaBancada(TF_Nota_Entrada_Novo* bancada)
{
    if (bancada)
        bancada->Free();
    ui::App().OnException = nullptr;
}

// The workbench's list with every state, on that invoice.
inline void ListaNaNota(TF_Nota_Entrada_Novo& bancada, int chave)
{
    for (const auto& caixa : bancada.CaixasSituacao())
        caixa.caixa->SetChecked(true);
    bancada.DataInicialEd->SetDate(QDate::currentDate().addDays(-400));
    ui::testing::ClickButton(&bancada, QStringLiteral("btnLocaliza"));
    ASSERT_TRUE(bancada.Q_Nota_Entrada->Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), double(chave)));
}

// The 43 digits of an access key with the check digit SEFAZ computes.
inline QString ComDigitoChave(const QString& base)
{
    int soma = 0, peso = 2;
    for (int i = base.size() - 1; i >= 0; --i) {
        soma += base[i].digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return base + QString::number(resto < 2 ? 0 : 11 - resto);
}

// Runs `passos` once `dialogo` is the modal window on top (a lookup opened
// from a window that is itself modal).
inline void QuandoAbrir(QWidget* dialogo, std::function<void()> passos, int tentativas = 500)
{
    QTimer::singleShot(10, [=] {
        if (QApplication::activeModalWidget() == dialogo && dialogo->isVisible())
            passos();
        else if (tentativas > 0)
            QuandoAbrir(dialogo, passos, tentativas - 1);
        else
            ADD_FAILURE() << "the dialog " << dialogo->objectName().toStdString() << " did not open";
    });
}

} // namespace ne::entry_invoice::teste
