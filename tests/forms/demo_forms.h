#pragma once
// A small register of banks written the way every later form of the module
// is: a browse query with cached updates and its update object, and an edit
// form over either edit base whose data controls show the browse
// query's current row. The table lives only in the test database.
#include "forms/detail_grid.h"

#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/data/updatesql.h"
#include "platform/ui/db_controls.h"

namespace ne::forms::demo {

inline const QString kCriaTabela = QStringLiteral(
    "CREATE TABLE VORNA.DEMO_BANCO (CODIGO_BANCO NUMBER(4) NOT NULL, NOME VARCHAR2(40) NOT NULL, "
    "AGENCIA VARCHAR2(10), PRIMARY KEY (CODIGO_BANCO))");

// The browse side: what a browse form puts on itself.
class Q_Banco : public data::Query {
public:
    explicit Q_Banco(QObject* owner) : Query(owner)
    {
        setObjectName(QStringLiteral("Q_Banco"));
        SetDatabaseName(QStringLiteral("Data_Base"));
        SQL().SetText(QStringLiteral("SELECT CODIGO_BANCO, NOME, AGENCIA FROM VORNA.DEMO_BANCO"));
        SetCachedUpdates(true);
        UPD_Banco = new data::UpdateSql(this);
        UPD_Banco->SetInsertSQL({QStringLiteral(
            "INSERT INTO VORNA.DEMO_BANCO (CODIGO_BANCO, NOME, AGENCIA) VALUES (:CODIGO_BANCO, :NOME, :AGENCIA)")});
        UPD_Banco->SetModifySQL({QStringLiteral("UPDATE VORNA.DEMO_BANCO SET CODIGO_BANCO = :CODIGO_BANCO, "
                                                "NOME = :NOME, AGENCIA = :AGENCIA WHERE CODIGO_BANCO = :OLD_CODIGO_BANCO")});
        UPD_Banco->SetDeleteSQL({QStringLiteral("DELETE FROM VORNA.DEMO_BANCO WHERE CODIGO_BANCO = :OLD_CODIGO_BANCO")});
        SetUpdateObject(UPD_Banco);
        DS_Banco = new data::DataSource(this);
        DS_Banco->SetDataSet(this);
    }
    data::UpdateSql* UPD_Banco;
    data::DataSource* DS_Banco;
};

// The edit form of the register, written once over either edit base: the
// older generation (TF_Banco_Detalhe2) and the newer one (TF_Banco_Detalhe).
template <class Base>
class TF_Banco_DetalheDe : public Base {
public:
    explicit TF_Banco_DetalheDe(QWidget* owner) : Base(owner, QStringLiteral("F_Banco_Detalhe"))
    {
        this->SetCaption(QStringLiteral("Banco"));
        this->resize(420, 200);
        DS_MainTable = new data::DataSource(this);
        DBCodigo = new ui::DBEdit(this, QStringLiteral("DBCodigo"), DS_MainTable, QStringLiteral("CODIGO_BANCO"));
        DBCodigo->SetBounds(10, 50, 100, 24);
        DBNome = new ui::DBEdit(this, QStringLiteral("DBNome"), DS_MainTable, QStringLiteral("NOME"));
        DBNome->SetBounds(10, 80, 300, 24);
        DBAgencia = new ui::DBEdit(this, QStringLiteral("DBAgencia"), DS_MainTable, QStringLiteral("AGENCIA"));
        DBAgencia->SetBounds(10, 110, 120, 24);
    }
    data::DataSource* DS_MainTable;
    ui::DBEdit* DBCodigo;
    ui::DBEdit* DBNome;
    ui::DBEdit* DBAgencia;

    // The edit form shows whichever dataset the caller handed over.
    void Novo() override
    {
        DS_MainTable->SetDataSet(this->MainTable);
        Base::Novo();
    }

protected:
    void FormCreate() override
    {
        Base::FormCreate();
        this->FirstTabField = DBCodigo;
    }
    void FormShow() override
    {
        DS_MainTable->SetDataSet(this->MainTable);
        Base::FormShow();
    }
};

using TF_Banco_Detalhe = TF_Banco_DetalheDe<TF_DetailGrid5>;
using TF_Banco_Detalhe2 = TF_Banco_DetalheDe<TF_DetailGrid2>;

} // namespace ne::forms::demo
