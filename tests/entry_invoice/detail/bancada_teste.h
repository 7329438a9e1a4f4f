#pragma once
// What the tests of the detail window share: the application with the errors
// its windows raise collected (silent aborts aside), the global lookups, the
// real workbench on screen, and its list standing on one invoice.
#include "entry_invoice/workbench/nota_entrada_novo.h"

#include "core/module_roads.h"
#include "forms/pesquisa_global.h"
#include "forms/pesquisa_global_antiga.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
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
    ui::testing::CollectErrors(erros);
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

// A stored invoice of company 1 for the window's tests: issued two days ago,
// entered yesterday, its number and password its key unless told, no
// freight, taxes or discounts.
struct NotaInserida {
    int chave = 0;
    int numero = 0;  // 0: the key
    int fornecedor = 102;
    const char* especie = "NF";
    double total = 250;
    const char* situacao = "A";
    int modelo = 1;  // ID_MODELO_DOCUMENTO_EFD: 1 paper, 55 NF-e
    int importada = 0;
};

inline void InsereNota(data::Database& banco, const NotaInserida& nota)
{
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("CHAVE")).SetAsFloat(nota.chave);
    p.CreateParam(data::ftFloat, QStringLiteral("NUMERO")).SetAsFloat(nota.numero ? nota.numero : nota.chave);
    p.CreateParam(data::ftFloat, QStringLiteral("FORNECEDOR")).SetAsFloat(nota.fornecedor);
    p.CreateParam(data::ftString, QStringLiteral("ESPECIE")).SetAsString(QString::fromLatin1(nota.especie));
    p.CreateParam(data::ftFloat, QStringLiteral("TOTAL")).SetAsFloat(nota.total);
    p.CreateParam(data::ftFloat, QStringLiteral("PRODUTOS")).SetAsFloat(nota.total);
    p.CreateParam(data::ftFloat, QStringLiteral("SENHA")).SetAsFloat(nota.chave);
    p.CreateParam(data::ftString, QStringLiteral("SITUACAO")).SetAsString(QString::fromLatin1(nota.situacao));
    p.CreateParam(data::ftFloat, QStringLiteral("MODELO")).SetAsFloat(nota.modelo);
    p.CreateParam(data::ftFloat, QStringLiteral("IMPORTADA")).SetAsFloat(nota.importada);
    banco.ExecSQL(QStringLiteral(
                      "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, "
                      "NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS, SENHA, "
                      "ORIGEM, CONFERIDA, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE, "
                      "ID_MODELO_DOCUMENTO_EFD, IMPORTADA, TIPO_DOCUMENTOS_RELACIONADOS, DESCONTOS, "
                      "DESPESAS_ACESSORIAS, FRETE, VALOR_IPI, SUBSTITUICAO_ICMS, VALOR_SERVICO, VALOR_FCP_ST) "
                      "VALUES (:CHAVE, :FORNECEDOR, 1, :NUMERO, '1', :ESPECIE, TRUNC(SYSDATE) - 2, TRUNC(SYSDATE) - 1, "
                      ":TOTAL, :PRODUTOS, :SENHA, 'M', 'N', :SITUACAO, 1, 1, 'C', :MODELO, :IMPORTADA, 'NE', 0, 0, 0, 0, "
                      "0, 0, 0)"),
                  p);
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
