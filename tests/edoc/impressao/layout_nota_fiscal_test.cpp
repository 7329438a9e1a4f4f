// A clerk designs the layout of a paper form: the description comes first,
// the designer shows the template on a chosen note, and closing it with
// changes asks whether to keep them, nothing held open meanwhile.
#include "edoc/impressao/layout_nota_fiscal.h"
#include "apoio_impressao.h"

#include "platform/data/params.h"
#include "platform/data/query.h"
#include "support/report_pdf.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace ne::edoc::janelas {
namespace {

using ui::testing::ClickButton;

const char* const kModeloDigitado =
    R"(<relatorio dados="RBpp_NotaFiscal"><banda tipo="detalhe" altura="8">)"
    R"(<texto x="0" y="0" largura="30" altura="6">NOTA</texto>)"
    R"(<campo x="30" y="0" largura="40" altura="6" campo="NUMERO_DOCUMENTO"/></banda></relatorio>)";

TEST(LayoutNotaFiscalTest, ANewLayoutIsDesignedOnANoteAndKeptOnceOnYes)
{
    ui::App();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    ProgramaDaEstacao estacao({QStringLiteral("xdg-open")});
    ui::testing::ScriptedDialogs dialogs;
    impressao::TF_LayoutNotaFiscalDetalhe detalhe;
    bool transacaoAberta = true;

    ui::testing::WhileModal([&] {
        dialogs.Expect(QStringLiteral("É necessário preencher o campo Descrição! Por favor, verifique!"));
        ClickButton(&detalhe, QStringLiteral("B_AbrirArquivo"));
        ui::testing::TypeInto(&detalhe, QStringLiteral("edDescricao"), QStringLiteral("formulario balcao"));
        ui::testing::InNextModal([&](QWidget* designer) {
            transacaoAberta = db.InTransaction();
            auto* modelo = ui::testing::Find<ui::Memo>(designer, QStringLiteral("MemoModelo"));
            EXPECT_TRUE(modelo->Text().isEmpty());
            ui::testing::TypeInto(designer, QStringLiteral("MemoModelo"), QString::fromUtf8(kModeloDigitado));
            ui::testing::TypeInto(designer, QStringLiteral("edNotaFiscal"), QStringLiteral("9000201"));
            ClickButton(designer, QStringLiteral("B_Visualizar"));
            ui::testing::Screenshot(designer, QStringLiteral("edoc/gerador_relatorios_layout"));
            dialogs.Expect(QStringLiteral("Deseja salvar as alterações?"), ui::mrCancel);
            ClickButton(designer, QStringLiteral("B_Fechar"));
            QApplication::processEvents();  // the close is asked once the click is over
            EXPECT_TRUE(designer->isVisible());
            dialogs.Expect(QStringLiteral("Deseja salvar as alterações?"), ui::mrYes);
            ClickButton(designer, QStringLiteral("B_Fechar"));
        });
        ClickButton(&detalhe, QStringLiteral("B_AbrirArquivo"));
        ui::testing::Screenshot(&detalhe, QStringLiteral("edoc/layout_nota_fiscal_detalhe"));
        ClickButton(&detalhe, QStringLiteral("B_Fechar"));
    });
    detalhe.ShowModal();

    EXPECT_FALSE(transacaoAberta);
    const std::vector<std::vector<QVariant>> gravados = db.SelectRows(
        QStringLiteral("SELECT ID_LAYOUT_NOTA_FISCAL, LAYOUT FROM VORNA_FIS.LAYOUT_NOTA_FISCAL WHERE DESCRICAO = "
                       "'FORMULARIO BALCAO'"),
        {});
    ASSERT_EQ(gravados.size(), 1u);
    EXPECT_EQ(gravados[0][0].toDouble(), detalhe.Id());
    EXPECT_EQ(gravados[0][1].toByteArray(), QByteArray(kModeloDigitado));
    const QStringList abertos = estacao.Recebidos(QStringLiteral("xdg-open"), 1);
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_TRUE(report::test::PdfPageText(abertos[0], 1).contains(QStringLiteral("NOTA 8201")));
}

// The retention receipt of a supplier abroad is designed on the receipt's
// own data: its supplier, the titles it covers and the retention in Spanish
// words.
TEST(LayoutNotaFiscalTest, AReceiptLayoutShowsTheReceiptsTitlesAndRetentionInWords)
{
    ui::App();
    test::StandInDb standIn;
    ProgramaDaEstacao estacao({QStringLiteral("xdg-open")});
    ui::testing::ScriptedDialogs dialogs;
    const QByteArray modelo =
        R"(<relatorio dados="RBpp_Imprime_Comprovante_Retencao"><banda tipo="detalhe" altura="30">)"
        R"(<campo x="0" y="0" largura="120" altura="6" campo="RAZAO_SOCIAL"/>)"
        R"(<campo x="0" y="7" largura="60" altura="6" campo="NUMERO_COMPROVANTE"/>)"
        R"(<campo x="0" y="14" largura="120" altura="6" campo="TITULOS"/>)"
        R"(<campo x="0" y="21" largura="15" altura="6" campo="CIFRA"/>)"
        R"(<campo x="15" y="21" largura="160" altura="6" campo="TOTAL_RETENCAO_EXTENSO"/></banda></relatorio>)";
    impressao::TF_GeradorRelatorios designer(nullptr, {9000810, QStringLiteral("COMPROVANTE IVA"), modelo});
    ui::testing::WhileModal([&] {
        dialogs.Expect(QStringLiteral("O comprovante de retenção 9000899 não foi encontrado."));
        ui::testing::TypeInto(&designer, QStringLiteral("edComprovanteRetencao"), QStringLiteral("9000899"));
        ClickButton(&designer, QStringLiteral("B_Visualizar"));
        ui::testing::ReplaceText(&designer, QStringLiteral("edComprovanteRetencao"), QStringLiteral("9000830"));
        ClickButton(&designer, QStringLiteral("B_Visualizar"));
        ui::testing::Screenshot(&designer, QStringLiteral("edoc/gerador_relatorios_comprovante_iva"));
        ClickButton(&designer, QStringLiteral("B_Fechar"));
    });
    designer.ShowModal();

    const QStringList abertos = estacao.Recebidos(QStringLiteral("xdg-open"), 1);
    ASSERT_EQ(abertos.size(), 1);
    const QString texto = report::test::PdfPageText(abertos[0], 1).simplified();
    for (const char* esperado : {"FRIGORIFICO DEL ESTE S.A.", "0001-00000830", "FE-1187/1, FE-1187/2",
                                 "US$ mil doscientos treinta y cuatro con 32/100"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
}

// Amounts in Spanish words, as the retention receipts print them.
TEST(LayoutNotaFiscalTest, AmountsAreWrittenInSpanishWords)
{
    test::StandInDb standIn;
    struct Caso {
        double valor;
        const char* texto;
    };
    for (const Caso& caso : {Caso{0, "cero con 00/100"}, {1, "uno con 00/100"}, {0.5, "cero con 50/100"},
                             {16, "dieciséis con 00/100"}, {21, "veintiuno con 00/100"}, {45.07, "cuarenta y cinco con 07/100"},
                             {100, "cien con 00/100"}, {101, "ciento uno con 00/100"}, {1000, "mil con 00/100"},
                             {21000, "veintiún mil con 00/100"}, {31500, "treinta y un mil quinientos con 00/100"},
                             {1000000, "un millón con 00/100"},
                             {2500000.25, "dos millones quinientos mil con 25/100"},
                             {21000001, "veintiún millones uno con 00/100"}}) {
        data::Params p;
        p.CreateParam(data::ftBCD, QStringLiteral("V")).SetAsFloat(caso.valor);
        EXPECT_EQ(standIn.Db().SelectRow(QStringLiteral("SELECT VORNA.EXTENSO_ESPANHOL(:V) FROM DUAL"), p)[0].toString(),
                  QString::fromUtf8(caso.texto))
            << caso.valor;
    }
}

// The list: Novo stores a layout typed in the detail, Exclui deletes the
// chosen one only once the clerk says Yes.
TEST(LayoutNotaFiscalTest, TheListAddsALayoutAndDeletesItOnYes)
{
    ui::App();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    ui::testing::ScriptedDialogs dialogs;
    impressao::TF_LayoutNotaFiscal lista;
    const auto quantos = [&db] {
        return db.SelectRows(QStringLiteral("SELECT 1 FROM VORNA_FIS.LAYOUT_NOTA_FISCAL WHERE DESCRICAO = "
                                            "'BALCAO NOVO'"),
                             {})
            .size();
    };
    size_t depoisDoNovo = 0;
    ui::testing::WhileModal([&] {
        ui::testing::InNextModal([](QWidget* detalhe) {
            ui::testing::TypeInto(detalhe, QStringLiteral("edDescricao"), QStringLiteral("balcao novo"));
            ui::testing::Screenshot(detalhe, QStringLiteral("edoc/layout_nota_fiscal_novo"));
            ClickButton(detalhe, QStringLiteral("B_Grava"));
        });
        ClickButton(&lista, QStringLiteral("B_Novo"));
        depoisDoNovo = quantos();
        ASSERT_TRUE(lista.Q_Layouts->Locate(QStringLiteral("DESCRICAO"), QStringLiteral("BALCAO NOVO")));
        ui::testing::Screenshot(&lista, QStringLiteral("edoc/layout_nota_fiscal"));
        dialogs.Expect(QStringLiteral("Deseja excluir registro?"), ui::mrNo);
        ClickButton(&lista, QStringLiteral("B_Exclui"));
        EXPECT_EQ(quantos(), 1u);
        dialogs.Expect(QStringLiteral("Deseja excluir registro?"), ui::mrYes);
        ClickButton(&lista, QStringLiteral("B_Exclui"));
        ClickButton(&lista, QStringLiteral("B_Sair"));
    });
    lista.ShowModal();

    EXPECT_EQ(depoisDoNovo, 1u);
    EXPECT_EQ(quantos(), 0u);
}

} // namespace
} // namespace ne::edoc::janelas
