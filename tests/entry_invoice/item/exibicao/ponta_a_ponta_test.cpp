// Items entered as a user enters them: the workbench lists the invoice, Alter
// opens the detail window, "Adiciona" opens the real item form. A material
// with entry-tax rules gets its CFOP, codes, rates and credits from them and
// is saved into the invoice, whose totals follow; a material without rules is
// reported with the missing rules, its rule fields locked, and cannot be
// saved without them.
#include "../../detail/bancada_teste.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"
#include "entry_invoice/item/regras_imposto_dialogos.h"
#include "entry_invoice/record/itens_nota.h"

#include "platform/data/database.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace ne::entry_invoice {
namespace {

using ui::testing::ClickButton;
using ui::testing::TypeInto;

// Runs `passos` once a window of that kind is the modal one on top (the
// item form over the detail window, a dialog over the item form).
template <class Janela>
void QuandoAbrir(std::function<void(Janela&)> passos, int tentativas = 500)
{
    QTimer::singleShot(10, [passos, tentativas] {
        auto* janela = dynamic_cast<Janela*>(QApplication::activeModalWidget());
        if (janela && janela->isVisible()) {
            ui::testing::Activate(janela);
            passos(*janela);
        } else if (tentativas > 0) {
            QuandoAbrir<Janela>(passos, tentativas - 1);
        } else {
            ADD_FAILURE() << "the window did not open";
        }
    });
}

class ItemPontaAPonta : public ::testing::Test {
protected:
    ItemPontaAPonta()
    {
        standIn.Conn().Session().company = 1;
        Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 1, OBRIGATORIO_ORDEM_COMPRA = 0 "
                            "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"));
        // An open purchase from supplier 102 (of Paraná, in the Simples
        // Nacional), whose packaging has entry-tax rules.
        Exec(QStringLiteral(
            "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, "
            "NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS, SENHA, ORIGEM, "
            "CONFERIDA, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE, ID_MODELO_DOCUMENTO_EFD, "
            "IMPORTADA, TIPO_DOCUMENTOS_RELACIONADOS, DESCONTOS, DESPESAS_ACESSORIAS, FRETE, VALOR_IPI, "
            "SUBSTITUICAO_ICMS, VALOR_SERVICO, VALOR_FCP_ST) VALUES (9165, 102, 1, 9165, '1', 'NF', TRUNC(SYSDATE) - 3, "
            "TRUNC(SYSDATE) - 2, 0, 0, 9165, 'M', 'N', 'A', 1, 1, 'C', 1, 0, 'NE', 0, 0, 0, 0, 0, 0, 0)"));
        bancada = teste::AbreBancada(erros);
    }
    ~ItemPontaAPonta() override { teste::FechaBancada(bancada); }

    void Exec(const QString& sql) { standIn.Db().ExecSQL(sql); }
    QVariant Scalar(const QString& sql)
    {
        data::Params none;
        const std::vector<QVariant> row = standIn.Db().SelectRow(sql, none);
        return row.empty() ? QVariant() : row.front();
    }
    TF_Nota_Entrada_Detalhe_Novo& Detalhe() { return *F_Nota_Entrada_Detalhe_Novo; }
    static void NoItem(std::function<void(TF_Nota_Entrada_Detalhe_Item_Novo&)> passos)
    {
        QuandoAbrir<TF_Nota_Entrada_Detalhe_Item_Novo>(std::move(passos));
    }

    test::StandInDb standIn;
    ui::testing::ScriptedDialogs dialogs;
    TF_Nota_Entrada_Novo* bancada = nullptr;
    QStringList erros;
};

TEST_F(ItemPontaAPonta, AnItemWithRulesIsSavedIntoTheInvoiceAndOneWithoutIsReported)
{
    // The detergent without the general IPI and PIS/COFINS rules.
    standIn.Db().ExecSQL(QStringLiteral("DELETE FROM VORNA_FIS.PARAMETRO_IMP_ENT_IPI WHERE ID_CLASSIFICACAO_FISCAL IS NULL"));
    standIn.Db().ExecSQL(
        QStringLiteral("DELETE FROM VORNA_FIS.PARAMETRO_IMP_ENT_PISCOFINS WHERE ID_CLASSIFICACAO_FISCAL IS NULL"));
    teste::ListaNaNota(*bancada, 9165);
    ui::testing::WhileModal([&] {
        TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
        NoItem([](TF_Nota_Entrada_Detalhe_Item_Novo& item) {
            TypeInto(&item, QStringLiteral("DBEdit1"), QStringLiteral("2001"));
            TypeInto(&item, QStringLiteral("DBEdit13"), QStringLiteral("10"));
            TypeInto(&item, QStringLiteral("DBEdit3"), QStringLiteral("12"));
            TypeInto(&item, QStringLiteral("DBEdit46"), QString());
            for (const char* travado : {"DBEdit18", "DBEdit20", "DBEdit4", "DBEdit38", "DBEdit51"})
                EXPECT_FALSE(ui::testing::Find<QWidget>(&item, QString::fromLatin1(travado))->isEnabled()) << travado;
            ClickButton(&item, QStringLiteral("B_Grava"));
        });
        ClickButton(&f, QStringLiteral("b_add_item"));

        NoItem([this](TF_Nota_Entrada_Detalhe_Item_Novo& item) {
            QuandoAbrir<TF_MsgRegraNaoLocalizada>([](TF_MsgRegraNaoLocalizada& dialogo) {
                EXPECT_TRUE(dialogo.gbIPI->isVisibleTo(&dialogo));
                ClickButton(&dialogo, QStringLiteral("B_OK"));
            });
            TypeInto(&item, QStringLiteral("DBEdit1"), QStringLiteral("3001"));
            TypeInto(&item, QStringLiteral("DBEdit13"), QStringLiteral("1"));
            EXPECT_TRUE(item.MainTable->FieldByName(u"CODIGO_NATUREZA_OPERACAO").IsNull());
            EXPECT_FALSE(ui::testing::Find<QWidget>(&item, QStringLiteral("DBEdit18"))->isEnabled());
            // Without its CFOP the item is refused; the user gives it up.
            dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
            ClickButton(&item, QStringLiteral("B_Sair"));
        });
        ClickButton(&f, QStringLiteral("b_add_item"));

        EXPECT_EQ(f.Q_Item_Entrada->RecordCount(), 1);
        f.MainTable->Cancel();
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    ClickButton(bancada, QStringLiteral("B_Altera"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();

    // The rules' codes and keys are stored with the item; the invoice's tax lines follow it.
    data::Query item;
    item.SetDatabase(&standIn.Db());
    item.SQL().SetText(QStringLiteral("SELECT CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, ICMS, "
                                      "SITUACAO_TRIBUTARIA_IPI, IPI, SITUACAO_TRIBUTARIA_PIS, CREDITA_ICMS, "
                                      "ID_PARAMETRO_IMP_ENT_ICMS, ID_PARAMETRO_IMP_ENT_PISCOFINS, VALOR_MERCADORIA, "
                                      "UTILIZACAO FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9165"));
    item.Open();
    ASSERT_EQ(item.RecordCount(), 1);
    EXPECT_EQ(item.FieldByName(u"CODIGO_NATUREZA_OPERACAO").AsString(), QStringLiteral("2102"));
    EXPECT_EQ(item.FieldByName(u"CODIGO_SITUACAO_TRIBUTARIA").AsString(), QStringLiteral("020"));
    EXPECT_DOUBLE_EQ(item.FieldByName(u"ICMS").AsFloat(), 12);
    EXPECT_EQ(item.FieldByName(u"SITUACAO_TRIBUTARIA_IPI").AsString(), QStringLiteral("00"));
    EXPECT_DOUBLE_EQ(item.FieldByName(u"IPI").AsFloat(), 5);
    EXPECT_EQ(item.FieldByName(u"SITUACAO_TRIBUTARIA_PIS").AsString(), QStringLiteral("50"));
    EXPECT_EQ(item.FieldByName(u"CREDITA_ICMS").AsInteger(), 1);
    EXPECT_EQ(item.FieldByName(u"ID_PARAMETRO_IMP_ENT_ICMS").AsInteger(), 2);
    EXPECT_EQ(item.FieldByName(u"ID_PARAMETRO_IMP_ENT_PISCOFINS").AsInteger(), 1);
    EXPECT_DOUBLE_EQ(item.FieldByName(u"VALOR_MERCADORIA").AsFloat(), 120);
    EXPECT_EQ(item.FieldByName(u"UTILIZACAO").AsString(), QStringLiteral("C"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9165 "
                                    "AND CODIGO_MATERIAL = 3001")).toInt(), 0);
    EXPECT_GT(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 9165 "
                                    "AND ORIGEM = 'A'")).toInt(), 0);
}

} // namespace
} // namespace ne::entry_invoice
