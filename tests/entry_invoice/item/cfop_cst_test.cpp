// The item form on demo invoice 1 (item 1 saved with CST "000", CFOP 2101)
// without the automatic rules: what a changed ICMS code resets and
// recomputes, the DIFAL tab of a transport document, and the release boxes
// each value edit puts back under computation.
#include "entry_invoice/item/cfop_cst_item.h"
#include "entry_invoice/item/grupo_desoneracao.h"
#include "entry_invoice/item/grupo_ibs_cbs.h"
#include "entry_invoice/item/impostos_do_item.h"
#include "platform/util/abort.h"
#include "item_fixture.h"

#include <QKeyEvent>
#include <QTest>

namespace {

using namespace ne;
using namespace ne::entry_invoice;
using ui::testing::TypeInto;
using ui::testing::WhileModal;

class CfopCst : public item_tests::ItemFormFixture {
protected:
    CfopCst() { Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL")); }
    // Item 1 of invoice 1 (or a new item) edited by `passos`, then dropped.
    void NoItem(bool novo, const std::function<void()>& passos)
    {
        ASSERT_TRUE(ListaNota(1));
        form = ui::Form::Create<TF_Nota_Entrada_Detalhe_Item_Novo>(nullptr, nota, detalhe);
        if (!novo) {
            ASSERT_TRUE(itens.Q_Item_Entrada->Locate(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA"), 1.0));
        }
        WhileModal([&] {
            passos();
            form->Cancela();
            if (form->MainTable->State() != data::dsBrowse)
                form->MainTable->Cancel();
            form->Close();
        });
        if (novo)
            form->NovoItem(*itens.Q_Item_Entrada);
        else
            form->AlteraItem(*itens.Q_Item_Entrada);
        SemErros();
    }
    // The ICMS code typed over the one the item has.
    void DigitaCst(const char* cst)
    {
        form->DBEdit20Enter();
        Item("CODIGO_SITUACAO_TRIBUTARIA").SetValue(QString::fromLatin1(cst));
        form->DBEdit20Exit();
    }
    // A value edit entered and left with `valor` in its column.
    void SaiCom(ui::DBEdit* edit, double valor)
    {
        edit->OnEnter();
        edit->Field()->SetValue(valor);
        edit->OnExit();
    }
    QString Rotulo(const char* nome) { return Controle<ui::Label>(nome)->Caption(); }
};

TEST_F(CfopCst, AChangedCodeResetsFuelValuesHighlightedIcmsAndTheBookRemarks)
{
    // The supplier's injunction keeps the ICMS out of its PIS/COFINS bases.
    Exec(QStringLiteral("UPDATE VORNA_MAT.FORNECEDOR SET LIMINAR_EXCLUIR_ICMS_BASE_PIS = 1 WHERE CODIGO_FORNECEDOR = 102"));
    NoItem(false, [&] {
        auto& livros = *form->Impostos().Desoneracao().dbCheckImprimeObsLivros;
        auto& destacado = *form->Impostos().Desoneracao().Edt_ValorIcmsDestacadoNfe;
        EXPECT_EQ(Rotulo("Label4"), QStringLiteral("Alíquota"));
        EXPECT_TRUE(Controle("Label12")->isVisibleTo(form));
        // A taxed code takes its highlighted ICMS from the computed one.
        EXPECT_FALSE(destacado.isEnabled());
        EXPECT_TRUE(livros.isEnabled());

        // An item saved ordinary does not become a fuel.
        dialogs.Expect(QStringLiteral("Não é possível gravar! A Situação Tributária de ICMS deste item NÃO é de "
                                      "Tributação Monofásica e não pode ser modificada para uma que seja do tipo "
                                      "Monofásico. A alteração deve ser feita para uma situação tributária do mesmo "
                                      "tipo."));
        EXPECT_THROW(DigitaCst("061"), EAbort);
        Item("CODIGO_SITUACAO_TRIBUTARIA").SetValue(QStringLiteral("000"));

        for (auto [coluna, valor] : {std::pair{"QBCMONORETEN", 5.0}, {"ADREMICMSRETEN", 1.1}, {"VICMSMONOOP", 3.0},
                                     {"MOTREDADREM", 1.0}, {"VALOR_ICMS_DESTACADO_NFE", 10.0},
                                     {"BASE_CALCULO_PIS", 1.0}, {"IMPRIME_OBS_ALIQUOTA_ICMS", 7.0}})
            Item(coluna).SetValue(valor);
        // Away from a taxed code: the remark's figures go with the box's own rule.
        DigitaCst("040");
        for (const char* coluna : {"QBCMONORETEN", "ADREMICMSRETEN", "VICMSMONOOP", "VALOR_ICMS_DESTACADO_NFE",
                                   "IMPRIME_OBS_ALIQUOTA_ICMS"})
            EXPECT_DOUBLE_EQ(Item(coluna).AsFloat(), 0) << coluna;
        EXPECT_EQ(Item("MOTREDADREM").AsInteger(), 9);
        // The injunction recomputes the PIS/COFINS bases once more.
        EXPECT_DOUBLE_EQ(Item("BASE_CALCULO_PIS").AsFloat(),
                         Item("VALOR_MERCADORIA").AsFloat() + Item("DESPESAS_ACESSORIAS").AsFloat() -
                             Item("DESCONTO_NOTA").AsFloat() + Item("VALOR_FRETE").AsFloat());
        EXPECT_TRUE(destacado.isEnabled());
        EXPECT_FALSE(destacado.isReadOnly());

        // Onto a taxed code: the box is ticked with its column.
        DigitaCst("000");
        EXPECT_TRUE(livros.Checked());
        EXPECT_EQ(Item("IMPRIME_OBS_LIVROS").AsInteger(), 1);
        EXPECT_FALSE(destacado.isEnabled());
        EXPECT_TRUE(destacado.isReadOnly());
    });
}

TEST_F(CfopCst, ACodeLeftAsItWasKeepsWhatTheUserTypedAndNoInjunctionKeepsThePisBase)
{
    NoItem(false, [&] {
        Item("VALOR_ICMS_DESTACADO_NFE").SetValue(10);
        Item("MOTREDADREM").SetValue(1);
        DigitaCst("000");
        EXPECT_DOUBLE_EQ(Item("VALOR_ICMS_DESTACADO_NFE").AsFloat(), 10);
        EXPECT_EQ(Item("MOTREDADREM").AsInteger(), 1);
        Item("BASE_CALCULO_PIS").SetValue(1);
        DigitaCst("040");
        EXPECT_DOUBLE_EQ(Item("BASE_CALCULO_PIS").AsFloat(), 1);
    });
}

TEST_F(CfopCst, AFuelCodeTakesTheAdRemCaptionsAndItsGroupsFields)
{
    // The demo's diesel, bought by the litre into the central warehouse.
    Exec(QStringLiteral("UPDATE VORNA_MAT.MATERIAL SET CODIGO_ALMOXARIFADO = 1 WHERE CODIGO_MATERIAL = 4001"));
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, "
                        "FATOR_CONVERSAO) VALUES (4001, 'L', 1)"));
    NoItem(true, [&] {
        TypeInto(form, "DBEdit1", "4001");
        TypeInto(form, "DBEdit13", "1000");
        // Only the digits 0 to 9 make a code: letters, signs and other scripts' digits are dropped.
        TypeInto(form, "DBEdit20", "0a1");
        QKeyEvent arabe(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x0665)));
        QApplication::sendEvent(QApplication::focusWidget(), &arabe);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("-5"));
        EXPECT_EQ(form->DBEdit20->text(), QStringLiteral("015"));
        TypeInto(form, "DBEdit13", "");
        EXPECT_EQ(Rotulo("Label4"), QStringLiteral("Valor ad rem"));
        EXPECT_EQ(Rotulo("Label56"), QStringLiteral("Base ICMS Monofásico"));
        EXPECT_EQ(Rotulo("Label57"), QStringLiteral("Valor ICMS"));
        EXPECT_FALSE(Controle("Label12")->isVisibleTo(form));
        // Group 15 retains the biofuel: its reduction and rates are typed, the retained-before ones are not.
        EXPECT_TRUE(form->DBEdit16->isEnabled());
        EXPECT_TRUE(Controle("CkB_Libera_qBCMonoReten")->isEnabled());
        EXPECT_FALSE(Controle("CkB_LiberaqBCMonoRet")->isEnabled());
        EXPECT_FALSE(Controle("Edt_AliquotaDesoneracao")->isEnabled());
        ui::testing::Screenshot(form, QStringLiteral("item_form_icms_monofasico"));
        // Back to an ordinary code: the percentage captions and no fuel values.
        DigitaCst("000");
        EXPECT_EQ(Rotulo("Label4"), QStringLiteral("Alíquota"));
        EXPECT_DOUBLE_EQ(Item("QBCMONORETEN").AsFloat(), 0);
        EXPECT_EQ(Item("MOTREDADREM").AsInteger(), 9);
    });
}

TEST_F(CfopCst, ATransportDocumentWithDifalShowsTheDifalTabForAnyCfop)
{
    // A CT-e whose freight runs from Curitiba (PR) to Blumenau (SC).
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET ID_MODELO_DOCUMENTO_EFD = 57, ORIGEM_FRETE = 4106902, "
                        "DESTINO_FRETE = 4202404 WHERE SEQUENCIAL_NOTA_ENTRADA = 1"));
    NoItem(false, [&] {
        EXPECT_TRUE(form->CfopCst().V_CteDifal);
        Item("CODIGO_NATUREZA_OPERACAO").SetValue(QStringLiteral("1101"));
        form->CfopCst().HabilitaAbaDifal();
        EXPECT_TRUE(form->tbDifal->TabVisible());
    });
    // Within one state the transport carries no DIFAL: only the CFOP shows the tab.
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET DESTINO_FRETE = 4106902 WHERE SEQUENCIAL_NOTA_ENTRADA = 1"));
    NoItem(false, [&] {
        EXPECT_FALSE(form->CfopCst().V_CteDifal);
        EXPECT_TRUE(form->tbDifal->TabVisible()) << "CFOP 2101, from another state";
        Item("CODIGO_NATUREZA_OPERACAO").SetValue(QStringLiteral("1101"));
        form->CfopCst().HabilitaAbaDifal();
        EXPECT_FALSE(form->tbDifal->TabVisible());
    });
}

TEST_F(CfopCst, EachValueEditClearsItsOwnReleasesAndADisabledOneNothing)
{
    // A special-regime category, whose exemption value may be typed.
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET POSSUI_REGIME_ESPECIAL = 1 "
                        "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"));
    NoItem(true, [&] {
        TypeInto(form, "DBEdit1", "3001");
        TypeInto(form, "DBEdit13", "10");
        TypeInto(form, "DBEdit3", "10");
        TypeInto(form, "DBEdit20", "040");
        TypeInto(form, "DBEdit13", "");
        auto& ibs = form->Impostos().IbsCbs();
        auto* desoneracao = form->Impostos().Desoneracao().chkLiberadaValorDesoneracao;
        const auto libera = [&] {
            for (ui::DBCheckBox* caixa : {ibs.cbkIBSValorUF, ibs.cbkCBSValor, desoneracao})
                if (!caixa->Checked())
                    caixa->SetChecked(true);
        };
        libera();
        ASSERT_TRUE(ibs.cbkIBSValorUF->Checked());
        ASSERT_TRUE(desoneracao->Checked());

        // The IPI value reaches the ICMS and IPI only.
        SaiCom(form->DBEdit15, 3);
        EXPECT_TRUE(ibs.cbkIBSValorUF->Checked());
        // Left unchanged, an edit clears nothing.
        SaiCom(form->DBEdit46, Item("VALOR_FRETE").AsFloat());
        EXPECT_TRUE(ibs.cbkIBSValorUF->Checked());
        // A disabled edit is not the user's: nothing happens.
        form->DBEdit46->SetEnabled(false);
        SaiCom(form->DBEdit46, 4);
        EXPECT_TRUE(ibs.cbkIBSValorUF->Checked());
        form->DBEdit46->SetEnabled(true);
        // The freight clears the IBS/CBS releases but the CBS value and the exemption.
        SaiCom(form->DBEdit46, 5);
        EXPECT_FALSE(ibs.cbkIBSValorUF->Checked());
        EXPECT_EQ(Item("LIBERADO_VALOR_IBS_UF").AsInteger(), 0);
        EXPECT_TRUE(ibs.cbkCBSValor->Checked());
        EXPECT_TRUE(desoneracao->Checked());
        // The unit price clears the exemption too.
        libera();
        SaiCom(form->DBEdit3, 12);
        EXPECT_FALSE(ibs.cbkIBSValorUF->Checked());
        EXPECT_FALSE(desoneracao->Checked());
        EXPECT_TRUE(ibs.cbkCBSValor->Checked());
    });
}

} // namespace
