// The TX2 field-line writer and control lines, and the manager's answer check.
#include "edoc/log_edoc.h"
#include "edoc/tx2.h"

#include <gtest/gtest.h>

namespace ne::edoc {
namespace {

TEST(Tx2, FieldLinesLeaveOutTheKeyAndNullsAndComeInOneLine)
{
    const auto linhas = [](const tx2::LinhaTX2& linha, const tx2::OpcoesCampos& opcoes = {}) {
        QStringList l;
        tx2::EscreveCampos(l, linha, opcoes);
        return l;
    };
    EXPECT_EQ(linhas({{"A", "x\r\n  y "}, {"B", QVariant()}, {"C", " "}, {"D", "1.50"}, {"id_nota", 7}}),
              (QStringList{"A=x y", "C=", "D=1.50"}))
        << "null writes no line, a blank writes an empty value, the key never";
    EXPECT_TRUE(linhas({{"id_nota", 7}}).isEmpty()) << "the key alone";
    EXPECT_TRUE(linhas({}).isEmpty());
    EXPECT_EQ(linhas({{"xNome_C03", "Açougue São João"}, {"xFant_C04", "ºª"}, {"k", 1}}, {.semAcentos = true}),
              (QStringList{"xNome_C03=Acougue Sao Joao", "xFant_C04=.."}));
    EXPECT_EQ(linhas({{"a_1", "1"}, {"b_2", "2"}, {"PARADA", "3"}, {"c_3", "4"}, {"k", 1}}, {.colunaParada = "parada"}),
              (QStringList{"a_1=1", "b_2=2"}));

    QStringList lote{tx2::LinhaNumeroLote(1234.0), tx2::kFormato, tx2::kIncluir, tx2::IncluirParte("DI"),
                     tx2::SalvarParte("DI"), tx2::kSalvar};
    EXPECT_EQ(tx2::Texto(lote),
              QStringLiteral("NumLote=1234\r\nFormato=tx2\r\nINCLUIR\r\nINCLUIRPARTE=DI\r\nSALVARPARTE=DI\r\nSALVAR"));
}

TEST(ManagerAnswer, AnExceptionAnswerRaisesItsKindAndText)
{
    try {
        validaException(QStringLiteral("EXCEPTION|EErroTeste|Nota não encontrada"), QStringLiteral("|"));
        ADD_FAILURE() << "no exception";
    } catch (const EManagerException& e) {
        EXPECT_STREQ(e.what(), "EErroTeste Nota não encontrada");
        EXPECT_EQ(e.Tipo(), QStringLiteral("EErroTeste"));
    }
    EXPECT_THROW(validaException(QStringLiteral("exception;EX;x"), QStringLiteral(";")), EManagerException)
        << "any case";
    EXPECT_NO_THROW(validaException(QStringLiteral("135|chave|100|Autorizado"), QStringLiteral("|")));
    EXPECT_TRUE(validaExceptionSemRetornarExcecao(QStringLiteral("xx Exception yy")));
    EXPECT_FALSE(validaExceptionSemRetornarExcecao(QStringLiteral("AUTORIZADA")));
}

// A print on the manager's printer stands only when the manager says it
// printed this document; whatever else it answers is the clerk's red line.
TEST(ManagerAnswer, APrintStandsOnlyWhenTheManagerSaysItPrintedThisDocument)
{
    const QString chave = QStringLiteral("42261211222333000181550010000001231000001234");
    const QString outra = QStringLiteral("42261211222333000181550010000009991000009999");
    const struct {
        QString resposta;
        const char* recusa;  // what the refusal says; nullptr: printed
    } casos[] = {
        {QStringLiteral("OK"), nullptr},
        {QStringLiteral("OK|") + chave, nullptr},
        {QString(), "a resposta veio vazia"},
        {QStringLiteral("  \r\n"), "a resposta veio vazia"},
        {QStringLiteral("http://127.0.0.1:18091/pdf/") + chave + QStringLiteral(".pdf"), "endereço de um PDF"},
        {QStringLiteral("OK|") + outra, "outro documento"},
        {QStringLiteral("EXCEPTION|EspdManagerException|Impressora desligada"), "Impressora desligada"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.resposta.toStdString());
        try {
            ExigeImpressaoNoServidor(caso.resposta, QStringLiteral("|"), chave, QStringLiteral("da NF-e 123"));
            EXPECT_EQ(caso.recusa, nullptr) << "taken as printed";
        } catch (const std::exception& e) {
            ASSERT_NE(caso.recusa, nullptr) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(caso.recusa))) << e.what();
        }
    }
}

} // namespace
} // namespace ne::edoc
