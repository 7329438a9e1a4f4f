#pragma once
// What the item form's tests share: the stand-in database with company 1 as
// the session's, the workbench's list standing on one invoice, the detail
// form's item list of it, and the errors the application reported.
#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"
#include "entry_invoice/item/detalhe_do_item.h"
#include "entry_invoice/record/itens_nota.h"
#include "entry_invoice/record/nota_entrada.h"
#include "platform/data/database.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

namespace ne::entry_invoice::item_tests {

class ItemFormFixture : public ::testing::Test {
protected:
    ItemFormFixture()
    {
        ui::App();
        standIn.Conn().Session().company = 1;
        nota.EmpresaLista = 1;
    }
    ~ItemFormFixture() override
    {
        if (form)
            form->Free();
    }

    // The invoice as the workbench lists it (every state, any date), read
    // again as it is now and standing on `sequencial`, with its items.
    bool ListaNota(double sequencial)
    {
        data::Query& q = *nota.Q_Nota_Entrada;
        q.Close();
        q.ParamByName(u"CODIGO_EMPRESA").SetAsFloat(1);
        for (const char* estado :
             {"ABERTA", "DIVERGENTE", "ADVERTENCIA", "CANCELADA", "DENEGADA", "FECHADA", "AG_ANALISE", "ANALISADO"})
            q.ParamByName(QString::fromLatin1(estado)).SetAsString(QStringLiteral("S"));
        q.ParamByName(u"CHAVE").SetAsFloat(0);
        q.ParamByName(u"ELIMINAR_FILTRO_DATA").SetAsInteger(1);
        q.ParamByName(u"DATA_INICIAL").SetAsDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        q.ParamByName(u"DATA_FINAL").SetAsDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        q.ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetDataType(data::ftFloat);
        q.Open();
        if (!q.Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), sequencial))
            return false;
        itens.Abre(sequencial);
        return true;
    }

    // The item form over the invoice as the workbench lists it, standing on
    // `sequencial`, with the detail form's side of it (the fixture's unless given).
    void AbreNota(double sequencial, IDetalheDoItem* detalheDaNota = nullptr)
    {
        ASSERT_TRUE(ListaNota(sequencial));
        form = ui::Form::Create<TF_Nota_Entrada_Detalhe_Item_Novo>(nullptr, nota,
                                                                   detalheDaNota ? *detalheDaNota : detalhe);
    }

    QVariant Scalar(const QString& sql, const data::Params& params = {})
    {
        const std::vector<QVariant> row = standIn.Db().SelectRow(sql, params);
        return row.empty() ? QVariant() : row.front();
    }
    void Exec(const QString& sql, data::Params params = {}) { standIn.Db().ExecSQL(sql, params); }
    data::Field& Item(const char* campo) { return itens.Q_Item_Entrada->FieldByName(QString::fromLatin1(campo)); }
    template <class T = QWidget>
    T* Controle(const char* nome)
    {
        return ui::testing::Find<T>(form, QString::fromLatin1(nome));
    }
    void SemErros() { EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString(); }

    test::StandInDb standIn;
    ui::testing::ScriptedDialogs dialogs;
    NotaEntrada nota;
    ItensNotaEntrada itens;
    DetalheDoItemSemFormulario detalhe;
    TF_Nota_Entrada_Detalhe_Item_Novo* form = nullptr;
    QStringList erros;
    ui::testing::ErrorCollector coletor{erros, ui::testing::Aborts::Collect};
};

} // namespace ne::entry_invoice::item_tests
