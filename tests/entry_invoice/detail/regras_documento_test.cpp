// The rules of the invoice's fiscal document on their own: the model's
// tabs, the key's panel and check window, the manager's answers and the
// series format.
#include "entry_invoice/detail/dados_importacao.h"
#include "entry_invoice/detail/regras_documento.h"

#include "platform/data/memtable.h"

#include <gtest/gtest.h>

namespace ne::entry_invoice {
namespace {

// The new model decides the tab, while clearing depends on the old one too: 57 to 55 hides the tab
// and drops its data, 55 to 01 has nothing to drop, and 67 to 63 stays among transport models, so
// the data survive. A reversal flag of 1 overrides this.
TEST(RegrasDocumento, AModelChangeKeepsOrClearsTheTransportTab)
{
    struct Caso {
        const char* anterior;
        const char* novo;
        int estorno;
        bool aba;
        bool limpa;
    };
    const Caso casos[] = {
        {"57", "55", 0, false, true},   // the CT-e's freight data go with it
        {"55", "01", 0, false, false},  // nothing of a CT-e to clear
        {"55", "57", 0, true, false},
        {"67", "63", 0, true, false},
        {"57", "55", 1, true, false},   // a reversal keeps its transport tab
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.anterior) + " -> " + c.novo);
        const MudancaModelo m = DecideMudancaModelo(QString::fromLatin1(c.anterior), QString::fromLatin1(c.novo), c.estorno);
        EXPECT_EQ(m.abaTransporte, c.aba);
        EXPECT_EQ(m.limpaTransporte, c.limpa);
    }
    for (const char* energia : {"06", "28", "29", "66"})
        EXPECT_TRUE(ModeloEnergia(QString::fromLatin1(energia))) << energia;
    EXPECT_FALSE(ModeloEnergia(QStringLiteral("55")));
}

TEST(RegrasDocumento, TheKeyIsTypedAndCheckedOnlyWhereItBelongs)
{
    // Both conditions must hold, the first argument 0 and the second 1. The two refusals that
    // follow break one condition each.
    EXPECT_TRUE(ChaveAcessoDigitavel(0, 1));
    EXPECT_FALSE(ChaveAcessoDigitavel(1, 1)) << "the company issues the document itself";
    EXPECT_FALSE(ChaveAcessoDigitavel(0, 0)) << "a paper model has no key";
    // The visible case is the baseline, and each of the four refusals flips a single argument of
    // it, so a failure points at one condition.
    EXPECT_TRUE(PainelSefazVisivel(true, true, 0, 0));
    EXPECT_FALSE(PainelSefazVisivel(false, true, 0, 0));
    EXPECT_FALSE(PainelSefazVisivel(true, false, 0, 0));
    EXPECT_FALSE(PainelSefazVisivel(true, true, 1, 0)) << "an invoice already saved";
    EXPECT_FALSE(PainelSefazVisivel(true, true, 0, 1)) << "an imported invoice";

    // The window runs from issue to entry, as dd/MM/yyyy text. The fallback reaches the same first
    // day by subtraction: 16 December less 15 days is 1 December, with a null QDate meaning no
    // issue date.
    const JanelaConsulta comEmissao = JanelaDaConsulta(QDate(2026, 12, 1), QDate(2026, 12, 16));
    EXPECT_EQ(comEmissao.inicio, QStringLiteral("01/12/2026"));
    EXPECT_EQ(comEmissao.fim, QStringLiteral("16/12/2026"));
    EXPECT_EQ(JanelaDaConsulta(QDate(), QDate(2026, 12, 16)).inicio, QStringLiteral("01/12/2026"))
        << "without an issue date, the 15 days before the entry";
}

TEST(RegrasDocumento, TheManagersAnswerIsReadByItsCodeAndDelimiter)
{
    struct Caso {
        const char* resposta;
        ResultadoSincronizacao resultado;
        bool consulta;
        const char* mensagem;
    };
    // Codes 138 and 137 set consultaDeNovo and replace the manager's text with a message of their
    // own; 656 also has its own message but no new query. Other failures pass the text on: the
    // EXCEPTION answer keeps what follows its second comma, and 215 has its delimiters turned into
    // line breaks.
    const Caso casos[] = {
        {"138|Documento localizado|", ResultadoSincronizacao::MaisDocumentos, true,
         "Existem mais documentos, por favor repita a operação."},
        {"137|Nenhum documento|", ResultadoSincronizacao::Concluida, true,
         "Sincronismo OK. Não existem mais documentos para sincronizar."},
        {"656|Consumo indevido|", ResultadoSincronizacao::ConsumoIndevido, false, "Consumo indevido, tente mais tarde."},
        // The code without the delimiter is no code.
        {"656 Consumo", ResultadoSincronizacao::Falha, false, "656 Consumo"},
        {"EXCEPTION,EspdAPIWebAuthenticationException,Senha inválida", ResultadoSincronizacao::Falha, false,
         "Senha inválida"},
        {"215|Falha no schema|", ResultadoSincronizacao::Falha, false, "215\nFalha no schema\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.resposta);
        const RespostaSincronizacao r = LeRespostaSincronizacao(QString::fromUtf8(c.resposta), QStringLiteral("|"));
        EXPECT_EQ(r.resultado, c.resultado);
        EXPECT_EQ(r.consultaDeNovo, c.consulta);
        EXPECT_EQ(r.mensagem, QString::fromUtf8(c.mensagem));
    }
}

TEST(RegrasDocumento, TheSeriesTakesTheModelsFormat)
{
    // A 0 in the format is a required digit and a 9 an optional one: 1 becomes 001 under 000 and
    // 01 under 900, while 7 stays 7 under 999 once its blanks are trimmed. A letter cannot fill a
    // digit format and gives an empty optional.
    EXPECT_EQ(FormataSerie(QStringLiteral("1"), QStringLiteral("000")), QStringLiteral("001"));
    EXPECT_EQ(FormataSerie(QStringLiteral(" 7 "), QStringLiteral("999")), QStringLiteral("7"));
    EXPECT_EQ(FormataSerie(QStringLiteral("12"), QStringLiteral("900")), QStringLiteral("12"));
    EXPECT_EQ(FormataSerie(QStringLiteral("1"), QStringLiteral("900")), QStringLiteral("01"));
    EXPECT_EQ(FormataSerie(QStringLiteral("U"), QString()), QStringLiteral("U")) << "no format: as typed";
    EXPECT_EQ(FormataSerie(QStringLiteral("A"), QStringLiteral("000")), std::nullopt);
}

TEST(DadosImportacao, TheFirstMissingDatumIsNamedWithItsPlace)
{
    data::MemTable item;
    const char* texto[] = {"TIPO_DI", "NUMERO_DI", "DATA_REGISTRO_DI", "ID_ENTIDADE_EXPORTADOR", "UF_DESEMBARACO",
                           "LOCAL_DESEMBARACO", "DATA_DESEMBARACO"};
    for (const char* coluna : texto)
        item.AddFieldDef(QString::fromLatin1(coluna), data::ftString, 20);
    for (const char* coluna : {"BASE_CALCULO_IMPORTACAO", "DESPESAS_ADUANEIRAS", "IOF"})
        item.AddFieldDef(QString::fromLatin1(coluna), data::ftFloat);
    item.CreateDataSet();
    item.Append();
    for (const char* coluna : texto)
        item.FieldByName(QString::fromLatin1(coluna)).SetValue(QStringLiteral("1"));
    // The three amounts start as a written 0, not null, because the rule treats them apart: 0 is
    // missing for the tax base but enough for customs expenses and IOF.
    item.FieldByName(u"BASE_CALCULO_IMPORTACAO").SetValue(0.0);
    item.FieldByName(u"DESPESAS_ADUANEIRAS").SetValue(0.0);
    item.FieldByName(u"IOF").SetValue(0.0);
    std::optional<FaltaImportacao> falta = FaltaDadoImportacao(item);
    // ASSERT ends the test here on failure, since the reads of falta that follow would dereference
    // an empty optional.
    ASSERT_TRUE(falta.has_value()) << "an import tax base of 0 is no base";
    EXPECT_EQ(falta->mensagem,
              QStringLiteral("Para nota de importação é necessário informar a base de Cálculo do Imposto de Importação!"));
    EXPECT_EQ(falta->pagina, QStringLiteral("TabSheet11"));
    EXPECT_EQ(falta->campo, QStringLiteral("DBEdit26"));
    item.FieldByName(u"BASE_CALCULO_IMPORTACAO").SetValue(1500.0);
    EXPECT_FALSE(FaltaDadoImportacao(item).has_value()) << "customs expenses and IOF of 0 pass";
    // Blanks alone must count as missing although the field holds a value. IOF goes null as well,
    // so the order of the checks decides which single field is named.
    item.FieldByName(u"LOCAL_DESEMBARACO").SetValue(QStringLiteral("  "));
    item.FieldByName(u"IOF").Clear();
    falta = FaltaDadoImportacao(item);
    ASSERT_TRUE(falta.has_value());
    EXPECT_EQ(falta->campo, QStringLiteral("DBEdit67")) << "the first one missing, in the item form's order";
}

} // namespace
} // namespace ne::entry_invoice
