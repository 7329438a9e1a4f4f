// The item form at the keyboard, as a clerk walks it on demo invoice 1: a
// material without its rules, rules whose values their own checks refuse,
// and quantities that cannot be taken. Only keys and clicks reach the form.
#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"

#include "item_fixture.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace ne;
using namespace ne::entry_invoice;
using ui::testing::ClickButton;
using ui::testing::PressKey;
using ui::testing::TypeInto;
using ui::testing::WhileModal;

class ItemKeyboard : public item_tests::ItemFormFixture {
protected:
    // Types into the field that has the focus, as a clerk goes on typing.
    static void Digita(const QString& texto) { QTest::keyClicks(QApplication::focusWidget(), texto); }
    QString Foco() const
    {
        QWidget* foco = QApplication::focusWidget();
        return foco ? foco->objectName() : QString();
    }
    int ItensGravados()
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1"))
            .toInt();
    }
};

TEST_F(ItemKeyboard, AfterTheMissingRuleDialogWhatIsTypedReplacesTheMaterial)
{
    // The detergent without the general IPI and PIS/COFINS rules.
    Exec(QStringLiteral("DELETE FROM VORNA_FIS.PARAMETRO_IMP_ENT_IPI WHERE ID_CLASSIFICACAO_FISCAL IS NULL"));
    Exec(QStringLiteral("DELETE FROM VORNA_FIS.PARAMETRO_IMP_ENT_PISCOFINS WHERE ID_CLASSIFICACAO_FISCAL IS NULL"));
    AbreNota(1);
    const int antes = ItensGravados();
    WhileModal([&] {
        TypeInto(form, "DBEdit1", "3001");
        WhileModal([&] {
            ui::testing::Screenshot(QApplication::activeModalWidget(), QStringLiteral("item_keyboard_missing_rule"));
            PressKey(QApplication::activeModalWidget(), Qt::Key_Return);
        });
        PressKey(form, Qt::Key_Tab);
        // The window manager gives the window back its focus once the dialog is gone.
        ui::testing::Activate(form);
        EXPECT_EQ(Foco(), QStringLiteral("DBEdit1"));
        Digita(QStringLiteral("2001"));
        ui::testing::Screenshot(form, QStringLiteral("item_keyboard_material_retyped"));
        PressKey(form, Qt::Key_Tab);
        EXPECT_EQ(Item("CODIGO_MATERIAL").AsInteger(), 2001);
        EXPECT_EQ(Item("CODIGO_NATUREZA_OPERACAO").AsString(), QStringLiteral("2102"));
        dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
        PressKey(form, Qt::Key_Escape);
    });
    form->NovoItem(*itens.Q_Item_Entrada);
    EXPECT_EQ(ItensGravados(), antes);
    SemErros();
}

TEST_F(ItemKeyboard, ARuleValueItsCheckRefusesLeavesTheMaterialToChangeAndEscLeaves)
{
    // The PIS/COFINS rule of packaging names a credit base that no CFOP allows.
    Exec(QStringLiteral("UPDATE VORNA_FIS.PARAMETRO_IMP_ENT_PISCOFINS SET CODIGO_BASE_CREDITO = 13"));
    AbreNota(1);
    const int antes = ItensGravados();
    const auto recusaDaRegra = [this] {
        dialogs.Expect(QStringLiteral("Base de Crédito não permitido para o CFOP 2102! "), ui::mrOk);
        dialogs.Expect(QStringLiteral("A Regra de Impostos de PIS/COFINS deste produto traz um valor que não é aceito "
                                      "para esta nota. Os campos das regras foram limpos: informe outro material ou "
                                      "solicite ao setor fiscal a correção da regra."),
                       ui::mrOk);
    };
    WhileModal([&] {
        TypeInto(form, "DBEdit1", "2001");
        recusaDaRegra();
        PressKey(form, Qt::Key_Tab);
        ui::testing::Activate(form);
        ui::testing::Screenshot(form, QStringLiteral("item_keyboard_rule_refused"));
        EXPECT_EQ(Foco(), QStringLiteral("DBEdit1"));
        // The refused rule is dropped whole, as a missing one: nothing of it is kept or left half applied.
        for (const char* campo : {"CODIGO_NATUREZA_OPERACAO", "CODIGO_BASE_CREDITO", "SITUACAO_TRIBUTARIA_PIS"})
            EXPECT_TRUE(Item(campo).IsNull()) << campo;
        // Saving leaves the material first: the same refusal, and nothing saved.
        recusaDaRegra();
        ClickButton(form, "B_Grava");
        EXPECT_EQ(ItensGravados(), antes);
        dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
        PressKey(form, Qt::Key_Escape);
    });
    form->NovoItem(*itens.Q_Item_Entrada);
    EXPECT_EQ(ItensGravados(), antes);
    SemErros();
}

TEST_F(ItemKeyboard, NegativeQuantitiesAndPricesAreRefusedNamingTheField)
{
    struct Caso {
        const char* campo;
        const char* digitado;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"DBEdit13", "-5", "O campo \"Quantidade Compra\" não aceita valor negativo!"},
        {"DBEdit3", "-12", "O campo \"Valor Unitário\" não aceita valor negativo!"},
        {"DBEdit46", "-1", "O campo \"Frete\" não aceita valor negativo!"},
        // Letters are refused under the same caption.
        {"DBEdit13", "10A", "O campo \"Quantidade Compra\" aceita somente números: '10A' não é um valor numérico"},
    };
    AbreNota(1);
    const int antes = ItensGravados();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.campo) + " " + caso.digitado);
        WhileModal([&] {
            TypeInto(form, "DBEdit1", "2001");
            TypeInto(form, QString::fromLatin1(caso.campo), QString::fromUtf8(caso.digitado));
            dialogs.Expect(QString::fromUtf8(caso.mensagem), ui::mrOk);
            PressKey(form, Qt::Key_Tab);
            ui::testing::Activate(form);
            EXPECT_EQ(Foco(), QString::fromLatin1(caso.campo)) << "the focus stays in the refused field";
            dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
            PressKey(form, Qt::Key_Escape);
        });
        form->NovoItem(*itens.Q_Item_Entrada);
        EXPECT_EQ(ItensGravados(), antes);
    }
    SemErros();
}

} // namespace
