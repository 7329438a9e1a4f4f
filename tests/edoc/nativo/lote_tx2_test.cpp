// The TX2 lot reader: structure, names in any case, line numbers, refusals.
#include "edoc/nativo/lote_tx2.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace ne::edoc::nativo {
namespace {

DicionarioTX2 DicionarioDeTeste()
{
    DicionarioTX2 d;
    for (const char* campo : {"ID_A03", "nNF_B08", "indIntermed_B25c", "nItem_H02", "cProd_I02", "nDI_I19",
                              "nAdicao_I26", "nDraw_I51", "nRE_I53", "nFat_Y03", "nDup_Y08", "xCampo_Z05",
                              "xTexto_Z06"})
        d.AdicionaCampo(campo);
    for (const char* parte : {"DI", "ADI", "detExport", "ExportInd", "OBSCONT"})
        d.AdicionaParte(parte);
    return d;
}

LoteTX2 Le(const QStringList& linhas)
{
    return LerLoteTX2(linhas.join("\r\n"), DicionarioDeTeste());
}

TEST(LoteTX2, ReadsRequestDocumentsItemsNestedPartsAndBilling)
{
    const auto lote = Le({
        "NumLote=12", "Formato=tx2", "ignorarmodo=true",                       // 1-3
        "INCLUIR", "ID_A03=NFe4219", "INDINTERMED_B25C=1", "impressora=HP",    // 4-7
        "INCLUIRCOBRANCA", "nFat_Y03=77", "SALVARCOBRANCA",                    // 8-10
        "INCLUIRCOBRANCA", "nDup_Y08=001", "SALVARCOBRANCA",                   // 11-13
        "INCLUIRPARTE=OBSCONT", "xCampo_Z05=Lote", "xTexto_Z06= a = b ", "SALVARPARTE=OBSCONT",  // 14-17
        "incluiritem", "nItem_H02=1", "cProd_I02=10",                          // 18-20
        "INCLUIRPARTE=di", "nDI_I19=123", "INCLUIRPARTE=ADI", "nAdicao_I26=1", "SALVARPARTE=ADI",  // 21-25
        "INCLUIRPARTE=ADI", "nAdicao_I26=2", "SALVARPARTE=ADI", "SALVARPARTE=DI",  // 26-29
        "INCLUIRPARTE=detExport", "nDraw_I51=9", "INCLUIRPARTE=ExportInd", "nRE_I53=5",  // 30-33
        "SALVARPARTE=ExportInd", "SALVARPARTE=detExport", "SALVARITEM",      // 34-36
        "EmailDestinatario=a@b.com", "Assunto=NOTA", "SALVAR",                 // 37-39
        "", "INCLUIR", "ID_A03=NFe4220", "SALVAR",                             // 40-43
    });
    EXPECT_EQ(lote.numeroLote, "12");
    EXPECT_TRUE(lote.formatoTx2);
    EXPECT_TRUE(lote.ignorarModo);
    ASSERT_EQ(lote.documentos.size(), 2u);

    const auto& nota = lote.documentos[0];
    EXPECT_EQ(nota.linha, 4);
    ASSERT_EQ(nota.campos.size(), 2u) << "the printer line is no field";
    EXPECT_EQ(nota.campos[1].nome, "indIntermed_B25c") << "kept as the dictionary spells it";
    EXPECT_EQ(nota.campos[1].linha, 6);
    EXPECT_EQ(nota.Valor("indintermed_b25c"), "1");
    ASSERT_EQ(nota.cobrancas.size(), 2u);
    EXPECT_EQ(nota.cobrancas[1].Valor("nDup_Y08"), "001");
    ASSERT_EQ(nota.Partes("obscont").size(), 1u);
    EXPECT_EQ(nota.Partes("OBSCONT")[0]->Valor("xTexto_Z06"), "a = b") << "split at the first '='";
    ASSERT_EQ(nota.diretivas.size(), 2u);
    EXPECT_EQ(nota.diretivas[0].nome, "EmailDestinatario");
    EXPECT_EQ(nota.diretivas[0].valor, "a@b.com");

    ASSERT_EQ(nota.itens.size(), 1u);
    const auto& item = nota.itens[0];
    EXPECT_EQ(item.linha, 18);
    EXPECT_EQ(item.Valor("cProd_I02"), "10");
    const auto di = item.Partes("DI");
    ASSERT_EQ(di.size(), 1u);
    EXPECT_EQ(di[0]->nome, "DI");
    EXPECT_EQ(di[0]->Campo("nDI_I19")->linha, 22);
    const auto adicoes = di[0]->Partes("ADI");
    ASSERT_EQ(adicoes.size(), 2u);
    EXPECT_EQ(adicoes[1]->Valor("nAdicao_I26"), "2");
    EXPECT_FALSE(item.Tem("nAdicao_I26")) << "a part's fields stay in the part";
    const auto exportacao = item.Partes("detExport");
    ASSERT_EQ(exportacao.size(), 1u);
    EXPECT_EQ(exportacao[0]->Valor("nDraw_I51"), "9");
    ASSERT_EQ(exportacao[0]->Partes("ExportInd").size(), 1u);
    EXPECT_EQ(exportacao[0]->Partes("ExportInd")[0]->Valor("nRE_I53"), "5");

    EXPECT_EQ(lote.documentos[1].Valor("ID_A03"), "NFe4220");
    EXPECT_TRUE(lote.documentos[1].itens.empty());
}

TEST(LoteTX2, RefusesWhatItCannotReadNamingTheLine)
{
    struct Caso {
        QStringList linhas;
        const char* mensagem;
    };
    QStringList parteAberta{"INCLUIR"};
    while (parteAberta.size() < 55)
        parteAberta << "nNF_B08=1";
    parteAberta << "INCLUIRITEM" << "INCLUIRPARTE=DI" << "nDI_I19=1" << "SALVARITEM" << "SALVAR";  // DI at 57
    const Caso casos[] = {
        {parteAberta, "Parte DI não fechada (linha 57)"},
        {{"INCLUIR", "INCLUIRPARTE=DI", "INCLUIRPARTE=ADI", "SALVARPARTE=DI"}, "Parte ADI não fechada (linha 3)"},
        {{"INCLUIR", "nNF_B08 1", "SALVAR"}, "Linha TX2 sem \"=\": nNF_B08 1 (linha 2)"},
        {{"INCLUIR", "INCLUIRITEM", "vDescDesconhecido_Z99=1"}, "Campo TX2 não reconhecido: vDescDesconhecido_Z99 (linha 3)"},
        {{"INCLUIR", "INCLUIRPARTE=XYZ"}, "Parte TX2 não reconhecida: XYZ (linha 2)"},
        {{"INCLUIR", "INCLUIRITEM", "nItem_H02=1"}, "Item não fechado (linha 2)"},
        {{"INCLUIR", "nNF_B08=1"}, "Documento não fechado (linha 1)"},
        {{"INCLUIR", "INCLUIR"}, "INCLUIR dentro do documento aberto na linha 1 (linha 2)"},
        {{"nNF_B08=1"}, "Linha TX2 fora de um documento: nNF_B08=1 (linha 1)"},
        {{"Formato=xml"}, "Formato de lote não suportado: xml (linha 1)"},
        {{"INCLUIR", "SALVARPARTE=DI"}, "SALVARPARTE=DI sem INCLUIRPARTE=DI (linha 2)"},
        {{"SALVAR"}, "SALVAR fora de um documento (linha 1)"},
        {{"INCLUIR", "INCLUIRCOBRANCA", "INCLUIRPARTE=DI"}, "Cobrança não fechada (linha 2)"},
    };
    for (const auto& caso : casos) {
        try {
            Le(caso.linhas);
            ADD_FAILURE() << "read: " << caso.linhas.join(" | ").toStdString();
        } catch (const ErroLoteTX2& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(caso.mensagem));
        }
    }
}

} // namespace
} // namespace ne::edoc::nativo
