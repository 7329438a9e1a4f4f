// The NF-e text of the demo's incoming invoices on the stand-in: the file in
// the emitter's folder and the stored text of each note, and the notes the
// emitter would not get listed with why.
#include "edoc/nfe_texto/tf_nfe.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/application.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne::edoc::nfe_texto {
namespace {

// Runs gerarNFe on the demo's purchases and checks its two results, the file in the emitter's
// folder and the text stored for each note. The constructor chooses the company and points its
// folder to a temporary one; tests then change single rows through Exec to provoke a case.
// TextoGravado reads the stored text, LeArquivo and Linhas the file, and Registros builds the
// bytes that both must match. Notes left out are checked through NotasSemTexto or in the list
// shown on screen.
class NFeTextoTest : public ::testing::Test {
protected:
    NFeTextoTest()
    {
        ui::App();
        Exec(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:EMPRESA); END;"), {{"EMPRESA", 1.0}});
        // Each test writes to a folder of its own, which QTemporaryDir removes at the end. The
        // member is ready here because members are constructed before this body runs.
        Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET PASTA_DESTINO_NFE = :PASTA WHERE CODIGO_EMPRESA = 1"),
             {{"PASTA", pasta.path()}});
    }

    // Text is bound as ftString and anything else as ftFloat, by the type the QVariant holds.
    void Exec(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {})
    {
        data::Params params;
        for (const auto& [nome, valor] : valores)
            params.CreateParam(valor.typeId() == QMetaType::QString ? data::ftString : data::ftFloat,
                               QLatin1String(nome))
                .SetValue(valor);
        standIn.Db().ExecSQL(sql, params);
    }

    // Takes the key of the purchase, not the number of the note. A missing row gives an empty
    // string, so isEmpty() in the tests also covers a note that was never stored.
    QString TextoGravado(double chave)
    {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("CHAVE")).SetAsFloat(chave);
        const std::vector<QVariant> linha = standIn.Db().SelectRow(
            QStringLiteral("SELECT NFE FROM VORNA_MAT.ARQUIVO_TEXTO_NFE_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :CHAVE"),
            params);
        return linha.empty() ? QString() : linha.front().toString();
    }

    test::StandInDb standIn;
    QTemporaryDir pasta;
};

// The demo's purchase of supplies with its ICMS 00, 20 and 60 items, as the
// emitter program reads it.
const char* const kNota9751[] = {
    "A|4.00|NFe41260323456789000195550010000075111000097512|",
    "B|42|000009751|1102 - COMPRA PARA COMERCIALIZACAO|0|55|1|7511|2026-03-10|2026-03-11|0|4204202|1|1|2|2|1|3|4.00|",
    "C|Frigorifico Serra Azul Ltda|Serra Azul|123456789| |40213| |",
    "C02|11222333000181|",
    "C05|Rod. SC-108 Km 12|1500| |DISTRITO INDUSTRIAL|4204202|Blumenau|SC|89800000|1058|BRASIL|4933215000|",
    "E|Embalagens Sul Ltda|9012345678| |",
    "E02|23456789000195|",
    "E05|Rua das Industrias|450| |CIC|4106902|Curitiba|PR|80010000|1058|BRASIL|4130302020|",
    "H|1| |",
    "I|2001| |CAIXA DE PAPELAO 60X40|48191000| | |1102|UN|1000.0000|1.2000|1200.00| |UN|1000.0000|1.2000| | | |",
    "M|",
    "N|",
    "N02|0|00|3|1200.00|12.00|144.00|",
    "O| | | | |999|",
    "O07|50|0.00|",
    "O10|1200.00|0.00|",
    "Q|",
    "Q02|01|1200.00|1.65|19.80|",
    "R|19.80|",
    "R02|1200.00|1.65|",
    "S|",
    "S02|01|1200.00|7.60|91.20|",
    "H|2| |",
    "I|2002| |FILME STRETCH 25 MICRAS| | | |1102|KG|50.0000|12.0000|600.00| |KG|50.0000|12.0000| | | |",
    "M|",
    "N|",
    "N04|0|20|3|41.67|349.98|12.00|42.00|",
    "O| | | | |999|",
    "O08|52|",
    "Q|",
    "Q04|07|",
    "S|",
    "S04|07|",
    "H|3| |",
    "I|3001| |DETERGENTE ALCALINO CLORADO|34022000| | |1403|L|25.0000|14.0000|350.00| |L|25.0000|14.0000| | | |",
    "M|",
    "N|",
    "N08|0|60|402.50|26.25|",
    "O| | | | |999|",
    "O08|52|",
    "Q|",
    "Q04|07|",
    "S|",
    "S04|07|",
    "W|",
    "W02|1800.00|216.00|402.50|26.25|2150.00|0.00| |0.00| |0.00|0.00|0.00|0.00|2150.00|",
    "X|1|",
    "X03|Transportes Rapido Oeste Ltda|254001122|Rua Xanxere 77|SC|CHAPECO|",
    "X04|55666777000181|",
    "X18|RQW2B34|SC| |",
    "X26|77|VOLUMES| | |251.250|260.500|",
    "Z| |Pedido 3320. Compra de suprimentos da manutencao.Entrega na portaria 2.|",
};

// Joins the opening lines and the records, each closed by a carriage return, the last one too, and
// with no line feed. The opening "NOTA FISCAL|1|" followed by kNota9751 starts "NOTA
// FISCAL|1|\rA|4.00|". N comes from the array, so records can be added without changing a count.
template <size_t N>
QByteArray Registros(std::initializer_list<const char*> abertura, const char* const (&registros)[N])
{
    QByteArray texto;
    for (const char* linha : abertura)
        texto += QByteArray(linha) + '\r';
    for (const char* linha : registros)
        texto += QByteArray(linha) + '\r';
    return texto;
}

// A file that does not open marks the test as failed but does not stop it; the result is then
// empty.
QByteArray LeArquivo(const QString& caminho)
{
    // Opened without text mode, so the bytes are compared as written, line ends included.
    QFile arquivo(caminho);
    EXPECT_TRUE(arquivo.open(QIODevice::ReadOnly)) << caminho.toStdString();
    return arquivo.readAll();
}

// Each record ends in a carriage return, so the split leaves an empty piece at the end, which is
// dropped: "A\rB\r" gives two lines.
QStringList Linhas(const QByteArray& texto)
{
    return QString::fromLatin1(texto).split(u'\r', Qt::SkipEmptyParts);
}

TEST_F(NFeTextoTest, TheDemoPurchaseIsWrittenAndStoredAsTheEmitterReadsIt)
{
    ui::testing::ScriptedPrompts prompts;
    // Only part of the message is given, here with the folder; the other tests leave the folder
    // out.
    prompts.Expect(QStringLiteral(" gerado com sucesso!\rSalvo em: ") + pasta.path(), ui::mrOk);
    TF_NFe nfe(nullptr, prompts);
    nfe.gerarNFe({9751}, 1, QStringLiteral("ES"), -1, 1);

    const QFileInfo arquivo(nfe.ArquivoGerado());
    // Both sides are made absolute so that the same folder compares equal.
    EXPECT_EQ(arquivo.absolutePath(), QFileInfo(pasta.path()).absoluteFilePath());
    // The number 7511 stands on both sides of the hyphen because the file holds one note. The last
    // 14 digits change from run to run and are matched only by their count.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^NFe_7511-7511_[^_]*_\\d{14}\\.txt$"))
                    .match(arquivo.fileName())
                    .hasMatch())
        << arquivo.fileName().toStdString();
    const QByteArray esperado = Registros({"NOTA FISCAL|1|"}, kNota9751);
    EXPECT_EQ(LeArquivo(nfe.ArquivoGerado()), esperado);
    // The stored text is turned back into Latin-1, so it can be compared byte for byte with what
    // the file holds.
    EXPECT_EQ(TextoGravado(9751).toLatin1(), esperado) << "the stored text of the note";
    EXPECT_TRUE(nfe.NotasSemTexto().empty());
    EXPECT_FALSE(nfe.isVisible()) << "the form closes when it is done";

    // Emitted again, the stored text is replaced, not doubled.
    prompts.Expect(QStringLiteral(" gerado com sucesso!"), ui::mrOk);
    // A second form, so nothing kept in the first one can explain the result.
    TF_NFe outra(nullptr, prompts);
    outra.gerarNFe({9751}, 1, QStringLiteral("ES"), -1, 0);
    EXPECT_EQ(TextoGravado(9751).toLatin1(), esperado);
    data::Params nenhum;
    // Counts the whole table, without a filter, so a second row would show whatever its key.
    EXPECT_EQ(standIn.Db()
                  .SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.ARQUIVO_TEXTO_NFE_ENTRADA"), nenhum)
                  .front()
                  .toInt(),
              1);
}

// An item without details of its own is described by the material's printed
// name, not by its register description.
TEST_F(NFeTextoTest, AnItemWithoutDetailsTakesTheMaterialsPrintedName)
{
    data::Params nenhum;
    // Material 2001 is the first item of the purchase; the other items keep their details.
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET DETALHES = NULL "
                                        "WHERE SEQUENCIAL_NOTA_ENTRADA = 9751 AND CODIGO_MATERIAL = 2001"),
                         nenhum);
    // Differs from the "CAIXA DE PAPELAO 60X40" of the reference text, so the result shows which
    // column the description came from.
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.MATERIAL SET NOME = 'CAIXA PAPELAO ONDULADO' "
                                        "WHERE CODIGO_MATERIAL = 2001"),
                         nenhum);
    ui::testing::ScriptedPrompts prompts;
    prompts.Expect(QStringLiteral(" gerado com sucesso!"), ui::mrOk);
    TF_NFe nfe(nullptr, prompts);
    nfe.gerarNFe({9751}, 1, QStringLiteral("ES"), -1, 0);
    // The carriage return in front ties the match to the start of a record.
    EXPECT_TRUE(TextoGravado(9751).contains(QStringLiteral("\rI|2001| |CAIXA PAPELAO ONDULADO|48191000|")))
        << TextoGravado(9751).toStdString();
}

TEST_F(NFeTextoTest, ANoteTheEmitterCouldNotReadIsListedWithItsReasonAndGetsNoText)
{
    // Without carrier, and with a remark that holds the field separator.
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET SEQUENCIAL_TRANSPORTADORA = NULL, "
                        "OBSERVACOES = :OBS WHERE SEQUENCIAL_NOTA_ENTRADA = 9751"),
         {{"OBS", QStringLiteral("Entrega | portaria 2")}});
    // No answer is scripted: this test reads its results from the form object and not from a
    // dialog.
    ui::UnattendedPrompts semTela;
    TF_NFe nfe(nullptr, semTela);
    nfe.gerarNFe({9751}, 1, QStringLiteral("ES"), -1, 0);
    const QStringList linhas = Linhas(LeArquivo(nfe.ArquivoGerado()));
    // Without a carrier the record is still written, with a single space in each field.
    EXPECT_TRUE(linhas.contains(QStringLiteral("X03| | | | | |")));
    // Takes the place of the X04 record, which carries the carrier's CNPJ in the reference text.
    EXPECT_TRUE(linhas.contains(QStringLiteral("X05||")));
    // The separator inside the remark becomes a space, which with the spaces around it makes
    // three: "Entrega | portaria 2" turns into "Entrega   portaria 2".
    EXPECT_TRUE(linhas.contains(QStringLiteral("Z| |Pedido 3320. Entrega   portaria 2|")));

    // A PIS situation the layout has no group for: the note is refused
    // whole, its earlier text stays and the list says why.
    const QString gravado = TextoGravado(9751);
    // 97512 is the second item of the purchase, hence "item 2" in the reason checked below.
    Exec(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET SITUACAO_TRIBUTARIA_PIS = '05' "
                        "WHERE SEQUENCIAL_ITEM_ENTRADA = 97512"));
    TF_NFe recusa(nullptr, semTela);
    // Both notes are left out in this run, 9751 for its PIS situation and 9752 for its supplier,
    // so there is nothing to write a file with.
    recusa.gerarNFe({9751, 9752}, 2, QStringLiteral("ES"), -1, 0);
    EXPECT_TRUE(recusa.ArquivoGerado().isEmpty()) << "no file without a note in it";
    EXPECT_EQ(TextoGravado(9751), gravado);
    // Asserted because the entries are read by index below. They come in the order of the keys.
    ASSERT_EQ(recusa.NotasSemTexto().size(), 2u);
    EXPECT_EQ(recusa.NotasSemTexto()[0].nota, QStringLiteral("Nota: 000007511"));
    // The reason is added in brackets after the recipient. The entry of 9752 below has no such
    // addition.
    EXPECT_EQ(recusa.NotasSemTexto()[0].destinatario,
              QStringLiteral("Destinatário: 102 - Embalagens Sul Ltda (item 2: situação tributária de PIS \"05\" "
                             "sem registro no leiaute da NF-e)"));
    EXPECT_EQ(recusa.NotasSemTexto()[1].destinatario, QStringLiteral("Destinatário: 7501 - Olaria Boa Vista Ltda"));
}

TEST_F(NFeTextoTest, TheSupplierWithoutRegisteredCepIsListedAndTheHintOpensAndCloses)
{
    ui::testing::ScriptedPrompts prompts;
    prompts.Expect(QStringLiteral(" gerado com sucesso!"), ui::mrOk);
    prompts.ExpectForm(QStringLiteral("Não foi gerado arquivo NF-e"));
    int alturaInicial = 0;
    int alturaComDica = 0;
    int alturaFinal = 0;
    QString legendaFinal;
    QStringList linha;
    // Set up before gerarNFe, which shows the list as a modal window: the function runs while that
    // window is open and has to close it. What it reads goes into the variables above and is
    // checked after the window is gone. An ASSERT inside leaves only this function, not the test.
    ui::testing::WhileModal([&] {
        QWidget* lista = QApplication::activeModalWidget();
        auto* grade = ui::testing::Find<ui::ListView>(lista, QStringLiteral("StringGrid1"));
        ASSERT_NE(grade, nullptr);
        ASSERT_EQ(grade->ItemCount(), 1);
        // Copied as text, because the grid does not outlive the window.
        linha << grade->ItemText(0, 0) << grade->ItemText(0, 1) << grade->ItemText(0, 2);
        alturaInicial = lista->height();
        auto* dica = ui::testing::Find<QPushButton>(lista, QStringLiteral("BitBtn_Dica"));
        // The first click opens the hint and the second, further down, closes it. The height is
        // taken before, between and after, so both changes are seen.
        QTest::mouseClick(dica, Qt::LeftButton);
        alturaComDica = lista->height();
        // Taken between the two clicks, so the picture shows the hint open.
        ui::testing::Screenshot(lista, QStringLiteral("nfe_texto_notas_sem_texto"));
        ui::testing::Screenshot(lista->parentWidget(), QStringLiteral("nfe_texto_progresso"));
        QTest::mouseClick(dica, Qt::LeftButton);
        alturaFinal = lista->height();
        legendaFinal = dica->text();
        // Closes the list, so that gerarNFe can go on and return.
        QTest::mouseClick(ui::testing::Find<QPushButton>(lista, QStringLiteral("BitBtn_Ok")), Qt::LeftButton);
    });
    TF_NFe nfe(nullptr, prompts);
    // The note that is left out comes first, to show that 9751 after it is still written.
    nfe.gerarNFe({9752, 9751}, 2, QStringLiteral("ES"), -1, 1);

    EXPECT_EQ(linha, (QStringList{QStringLiteral("Nota: 000007512"), QStringLiteral("Série: 001"),
                                  QStringLiteral("Destinatário: 7501 - Olaria Boa Vista Ltda")}));
    EXPECT_EQ(alturaInicial, TF_NFe_Msg::kAlturaSemDica);
    EXPECT_EQ(alturaComDica, TF_NFe_Msg::kAlturaComDica);
    EXPECT_EQ(alturaFinal, TF_NFe_Msg::kAlturaSemDica);
    EXPECT_EQ(legendaFinal, QStringLiteral("Dica >>"));
    EXPECT_TRUE(TextoGravado(9752).isEmpty());
    // Two keys were asked for, but the header is the same as in the run with a single note.
    // value(0) gives an empty string if the file has no lines, so the check fails without reading
    // out of range.
    EXPECT_EQ(Linhas(LeArquivo(nfe.ArquivoGerado())).value(0), QStringLiteral("NOTA FISCAL|1|"));
}

TEST_F(NFeTextoTest, AFolderTheFileCannotGoToFailsAndTheStoredTextsStay)
{
    // Names a folder inside the temporary one that was never created; gerarNFe is expected to fail
    // on it and not to create it.
    Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET PASTA_DESTINO_NFE = :PASTA WHERE CODIGO_EMPRESA = 1"),
         {{"PASTA", pasta.filePath(QStringLiteral("nenhuma-pasta"))}});
    ui::UnattendedPrompts semTela;
    TF_NFe nfe(nullptr, semTela);
    EXPECT_THROW(nfe.gerarNFe({9751}, 1, QStringLiteral("ES"), -1, 0), std::runtime_error);
    EXPECT_TRUE(nfe.ArquivoGerado().isEmpty());
    // The text is in the table although the file could not be written, so a failed file does not
    // take the stored text back.
    EXPECT_TRUE(TextoGravado(9751).startsWith(QStringLiteral("NOTA FISCAL|1|\rA|")));
}

TEST_F(NFeTextoTest, MoreKeysThanTheEmitterTakesAndOtherKindsAreRefusedBeforeAnythingIsRead)
{
    ui::UnattendedPrompts semTela;
    TF_NFe nfe(nullptr, semTela);
    // One more than the limit of 200. The same key is repeated, so the limit counts the keys given
    // and not the different notes among them.
    const std::vector<double> chaves(201, 9751);
    // A try block in place of EXPECT_THROW, because the message is checked too. ADD_FAILURE
    // reports the case where nothing is thrown.
    try {
        nfe.gerarNFe(chaves, 201, QStringLiteral("ES"), -1, 0);
        ADD_FAILURE() << "201 keys taken";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("No máximo 200 notas por vez: foram pedidas 201."));
    }
    // A single valid key, so the kind alone causes the refusal.
    try {
        nfe.gerarNFe({9751}, 1, QStringLiteral("NP"), -1, 0);
        ADD_FAILURE() << "kind NP taken";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Função não disponível: texto NF-e do tipo NP"));
    }
    // Neither refused call may have stored a text for the note.
    EXPECT_TRUE(TextoGravado(9751).isEmpty());
}

} // namespace
} // namespace ne::edoc::nfe_texto
