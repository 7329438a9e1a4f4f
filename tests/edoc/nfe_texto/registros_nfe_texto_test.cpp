// The records of one note as the emitter program reads them: the tax groups
// each item's situations call for, the carrier's blanks, and values that
// would shift the fields.
#include "edoc/nfe_texto/registros_nfe_texto.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace ne::edoc::nfe_texto {
namespace {

// Column names are stored in upper case, so a test that inserts a column directly must spell it
// that way, as with IE_TRANS or XPROD; "xProd" would be a different key. Values are decoded as
// UTF-8 so that the accent in "Rápido" reaches the code under test intact.
LinhaNFe Linha(std::initializer_list<std::pair<const char*, const char*>> colunas)
{
    LinhaNFe linha;
    for (const auto& [nome, valor] : colunas)
        linha.insert(QString::fromLatin1(nome).toUpper(), QString::fromUtf8(valor));
    return linha;
}

// The baseline is one accepted note with a single item: ICMS 00, IPI 52, PIS 01 and COFINS 01,
// with the TAG_ columns that go with them. It also carries vIPI, vBCIPI and pIPI, which IPI 52
// leaves unused, so a case can switch to a taxed IPI by changing just the situation and its tag.
// Tests change their own copy.
NotaNFeTexto Nota()
{
    NotaNFeTexto nota;
    nota.cabecalho = Linha({{"versao", "4.00"}, {"id", "NFe123"}, {"TAG_E02_03", "02"}, {"xNome_TRANS", "Rápido"},
                            {"IE_TRANS", "254001122"}, {"CPF_CNPJ_TRANS", "X04|55666777000181"},
                            {"infCpl", "Pedido 3320"}});
    nota.itens.push_back(Linha({{"nItem", "1"}, {"cProd", "2001"}, {"orig", "0"}, {"CST", "00"}, {"TAG_N", "02"},
                                {"vBC", "100.00"}, {"CRIA_TAG_O", "SIM"}, {"cEnq", "999"}, {"CST_IPI", "52"},
                                {"TAG_O07_O08", "08"}, {"vIPI", "5.00"}, {"vBCIPI", "100.00"}, {"pIPI", "5.00"},
                                {"CST_PIS", "01"}, {"TAG_Q", "02"}, {"vPIS", "1.65"}, {"vBC_PIS", "100.00"},
                                {"pPIS", "1.65"}, {"CST_CONFINS", "01"}, {"TAG_S", "02"}, {"vCOFINS", "7.60"}}));
    nota.numeroNota = QStringLiteral("7511");
    return nota;
}

// Every record ends with a carriage return, so a plain split would leave an empty piece after the
// last one; SkipEmptyParts drops it.
QStringList Registros(const TextoNota& texto)
{
    return texto.texto.split(u'\r', Qt::SkipEmptyParts);
}

// The records of the tag, in order.
QStringList ComTag(const QStringList& registros, const QString& tag)
{
    QStringList achados;
    // The pipe is part of the prefix so that a short tag does not catch longer ones: asking for
    // "O" finds "O|..." but not "O07|...".
    for (const QString& registro : registros)
        if (registro.startsWith(tag + u'|'))
            achados << registro;
    return achados;
}

TEST(RegistrosNFeTexto, RecordsEndWithACarriageReturnOnlyAndLoseTheirAccents)
{
    const TextoNota texto = MontaTextoNota(Nota());
    ASSERT_FALSE(texto.Recusada()) << texto.recusa.toStdString();
    EXPECT_FALSE(texto.texto.contains(u'\n'));
    // Z closes the note, and the last record carries its terminator too. Its first field has no
    // value here and is written as one blank, not left empty.
    EXPECT_TRUE(texto.texto.endsWith(QStringLiteral("Z| |Pedido 3320|\r")));
    // Number 7511 comes from numeroNota, not from a header column, and follows six blank fields in
    // B. Dropping one of those blanks would move the number to another field.
    EXPECT_TRUE(texto.texto.startsWith(QStringLiteral("A|4.00|NFe123|\rB| | | | | | |7511|")));
    // value(0) gives an empty string when the record is absent, so a missing X03 shows up as a
    // failed comparison, not as an out-of-range access.
    EXPECT_EQ(ComTag(Registros(texto), QStringLiteral("X03")).value(0),
              QStringLiteral("X03|Rapido|254001122| | | |"));
    // CPF_CNPJ_TRANS brings its own tag, "X04|55666777000181", so the pipe inside this column has
    // to survive, unlike a pipe in an ordinary value such as infCpl.
    EXPECT_EQ(ComTag(Registros(texto), QStringLiteral("X04")).value(0), QStringLiteral("X04|55666777000181|"));
    EXPECT_EQ(LinhaAbertura(1), QStringLiteral("NOTA FISCAL|1|\r"));
}

TEST(RegistrosNFeTexto, EachItemGetsTheGroupsOfItsSituations)
{
    struct Caso {
        const char* oQue;
        // Columns laid over the baseline item; an empty list tests the baseline as it stands.
        std::vector<std::pair<const char*, const char*>> item;
        // Complete records without their terminator, compared for equality, so a wrong number of
        // fields fails as well.
        std::vector<const char*> presentes;
        // Prefixes that no record may start with. The pipe matters: "O|" rules out the O record
        // alone, and O07, O08 and O10 have to be listed separately.
        std::vector<const char*> ausentes;
    };
    // In the taxed IPI cases, O07 takes the situation and vIPI (5.00), and O10 takes vBCIPI and
    // pIPI (100.00 and 5.00). PIS 01 and 99 also bring an R record with vPIS 1.65, while 07 must
    // not. In the ICMS 20 case pRedBC lands before the base: N04, origin 0, 20, a blank, 41.67,
    // 100.00.
    const std::vector<Caso> casos = {
        {"IPI 00 is taxed", {{"CST_IPI", "00"}, {"TAG_O07_O08", "07"}}, {"O07|00|5.00|", "O10|100.00|5.00|"}, {"O08|"}},
        {"IPI 49", {{"CST_IPI", "49"}, {"TAG_O07_O08", "07"}}, {"O07|49|5.00|", "O10|100.00|5.00|"}, {"O08|"}},
        {"IPI 50", {{"CST_IPI", "50"}, {"TAG_O07_O08", "07"}}, {"O07|50|5.00|", "O10|100.00|5.00|"}, {"O08|"}},
        {"IPI 99", {{"CST_IPI", "99"}, {"TAG_O07_O08", "07"}}, {"O07|99|5.00|", "O10|100.00|5.00|"}, {"O08|"}},
        {"IPI 52 only names its situation", {}, {"O| | | | |999|", "O08|52|"}, {"O07|", "O10|"}},
        {"no IPI recovery", {{"CRIA_TAG_O", "NAO"}}, {}, {"O|", "O07|", "O08|", "O10|"}},
        {"PIS 07 has no R", {{"CST_PIS", "07"}, {"TAG_Q", "04"}}, {"Q04|07|"}, {"R|", "R02|"}},
        {"PIS 01 has R", {}, {"Q02|01|100.00|1.65|1.65|", "R|1.65|", "R02|100.00|1.65|"}, {}},
        {"PIS 99 and Q07", {{"CST_PIS", "99"}, {"TAG_Q", "05"}}, {"Q05|99|1.65|", "Q07|100.00|1.65|", "R|1.65|"}, {}},
        {"COFINS 03 by quantity", {{"CST_CONFINS", "03"}, {"TAG_S", "03"}, {"qBCProd_COFINS", "10.0000"},
                                   {"vAliqProd_COFINS", "7.6000"}},
         {"S03|03|10.0000|7.6000|7.60|"}, {}},
        {"ICMS 20 with its reduction", {{"CST", "20"}, {"TAG_N", "04"}, {"pRedBC", "41.67"}},
         {"N04|0|20| |41.67|100.00| | |"}, {}},
        {"ICMS 41 read as a number", {{"CST", "41"}, {"TAG_N", "06"}}, {"N06|0|41|"}, {}},
        {"ICMS 60", {{"CST", "60"}, {"TAG_N", "08"}, {"vBCST", "40.25"}, {"vICMSST", "2.63"}},
         {"N08|0|60|40.25|2.63|"}, {}},
    };
    // A new note for each case keeps the columns of one case from leaking into the next.
    for (const Caso& caso : casos) {
        NotaNFeTexto nota = Nota();
        // insert must replace the baseline value, and it does so only because the name is
        // upper-cased the way Linha does it; otherwise the old situation would stay beside the new
        // one.
        for (const auto& [coluna, valor] : caso.item)
            nota.itens.front().insert(QString::fromLatin1(coluna).toUpper(), QString::fromLatin1(valor));
        const TextoNota texto = MontaTextoNota(nota);
        // ASSERT leaves the whole test, so a refused note also skips the cases after it; the
        // streamed name tells which case stopped the run.
        ASSERT_FALSE(texto.Recusada()) << caso.oQue << ": " << texto.recusa.toStdString();
        const QStringList registros = Registros(texto);
        for (const char* registro : caso.presentes)
            EXPECT_TRUE(registros.contains(QString::fromLatin1(registro))) << caso.oQue << ": no " << registro;
        for (const char* tag : caso.ausentes)
            for (const QString& registro : registros)
                EXPECT_FALSE(registro.startsWith(QString::fromLatin1(tag))) << caso.oQue << ": " << registro.toStdString();
    }
}

TEST(RegistrosNFeTexto, ACarrierExemptFromStateRegistrationGetsABlank)
{
    NotaNFeTexto nota = Nota();
    // The word ISENTO must not reach the record. Its field becomes a blank and the number of
    // fields stays the same as in the baseline X03, so what follows keeps its place.
    nota.cabecalho.insert(QStringLiteral("IE_TRANS"), QStringLiteral("ISENTO"));
    EXPECT_EQ(ComTag(Registros(MontaTextoNota(nota)), QStringLiteral("X03")).value(0),
              QStringLiteral("X03|Rapido| | | | |"));
}

TEST(RegistrosNFeTexto, APipeOrALineBreakInAValueBecomesABlank)
{
    NotaNFeTexto nota = Nota();
    // A raw pipe would open an extra field and a raw carriage return would end the record early.
    // The replacement is one blank per character, so "\r\n" turns into the two blanks before the
    // "2" expected below.
    nota.cabecalho.insert(QStringLiteral("INFCPL"), QStringLiteral("Entrega|portaria\r\n2"));
    nota.itens.front().insert(QStringLiteral("XPROD"), QStringLiteral("CAIXA|60X40"));
    const QStringList registros = Registros(MontaTextoNota(nota));
    EXPECT_EQ(ComTag(registros, QStringLiteral("Z")).value(0), QStringLiteral("Z| |Entrega portaria  2|"));
    EXPECT_TRUE(ComTag(registros, QStringLiteral("I")).value(0).startsWith(QStringLiteral("I|2001| |CAIXA 60X40| |")));
}

TEST(RegistrosNFeTexto, ASituationWithoutGroupRefusesTheNoteInsteadOfRunningRecordsTogether)
{
    // Each entry holds the column with its bad value, then the start of the expected reason. The
    // TAG_ columns keep their baseline values, so the situation alone causes the refusal. For the
    // blank PIS situation the expected text stops before any quoted code.
    const std::vector<std::pair<std::pair<const char*, const char*>, const char*>> casos = {
        {{"CST_PIS", "05"}, "situação tributária de PIS \"05\""},
        {{"CST_CONFINS", "05"}, "situação tributária de COFINS \"05\""},
        {{"CST", "02"}, "situação tributária de ICMS \"02\""},
        {{"CST_PIS", " "}, "situação tributária de PIS"},
    };
    for (const auto& [coluna, motivo] : casos) {
        NotaNFeTexto nota = Nota();
        nota.itens.front().insert(QString::fromLatin1(coluna.first).toUpper(), QString::fromLatin1(coluna.second));
        const TextoNota texto = MontaTextoNota(nota);
        EXPECT_TRUE(texto.Recusada()) << coluna.first;
        // A refused note leaves no partial text behind, so there are no half-built records for a
        // caller to write out.
        EXPECT_TRUE(texto.texto.isEmpty());
        // The reason opens with the item's number so that the user can find the line to correct;
        // the comparison covers the beginning and leaves the rest of the wording free.
        EXPECT_TRUE(texto.recusa.startsWith(QStringLiteral("item 1: ") + QString::fromUtf8(motivo)))
            << texto.recusa.toStdString();
    }
}

TEST(RegistrosNFeTexto, TheEmittersCodePageIsWindows1252)
{
    // The euro sign and the dash tell this code page from Latin-1, which has no characters for
    // them; here they become the bytes 80 and 97. The carriage return must pass through unchanged
    // because it ends the records.
    EXPECT_EQ(TextoWindows1252(QStringLiteral("Aü€—\r")), QByteArray("A\xFC\x80\x97\r"));
    // The arrow does not exist in Windows-1252 and comes out as a question mark, so the character
    // still takes up one byte instead of vanishing.
    EXPECT_EQ(TextoWindows1252(QStringLiteral("→")), QByteArray("?"));
}

} // namespace
} // namespace ne::edoc::nfe_texto
