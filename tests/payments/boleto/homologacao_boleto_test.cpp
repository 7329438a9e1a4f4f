/*
 * Checks a slip's parameters against the key kept for its account and species. While the account
 * is in homologation, a check stores the key, notes the title in the history and gives a warning;
 * once it is approved, the same call compares the parameters with the stored key and writes the
 * differences to a table. The order counts: a first check must have stored a key before approval
 * has anything to compare with.
 */
#include "payments/boleto/homologacao_boleto.h"

#include "support/scoped_env.h"
#include "support/stand_in_db.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace ne::payments::boleto {
namespace {

// The demo's Sicredi account 2, species 1, in homologation until a test
// says otherwise.
class HomologacaoBoletoTest : public ::testing::Test {
protected:
    // Builds the parameters for one account and title. The corresponding account is null, so the
    // default one decides which homologation row applies, and the numbers given as doubles come
    // back from the tables as plain 2 and 501.
    OrigemChaveBoleto Origem(double conta = 2, double titulo = 501) const
    {
        OrigemChaveBoleto origem;
        origem.boleto = {{QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT"), conta},
                         {QStringLiteral("SEQ_CONTA_CORRESPONDENTE"), QVariant()},
                         {QStringLiteral("ID_ESPECIE_COBRANCA"), 1},
                         {QStringLiteral("SEQUENCIAL_TITULO_RECEBER"), titulo},
                         {QStringLiteral("CODIGO_CEDENTE"), QStringLiteral("1234567")},
                         {QStringLiteral("NOME_BENEFICIARIO"), QStringLiteral("Frigorífico Modelo Ltda")}};
        // Six values of the key in one text, the last four empty.
        origem.dadosAgencia = QStringLiteral("0710|1||||");
        return origem;
    }
    QStringList Rows(const QString& sql) { return test::Rows(standIn.Db(), sql); }
    void Exec(const QString& sql) { standIn.Db().ExecSQL(sql); }

    // Must be in place for each check, since the stored key is enciphered and deciphered with it.
    testing::ScopedEnv segredo{"NE_BOLETO_HOMOLOGACAO_CHAVE", "segredo da instalação de teste"};
    test::StandInDb standIn;
};

TEST_F(HomologacaoBoletoTest, AnAccountInHomologationStoresItsKeyAndWarns)
{
    const AvisoHomologacao aviso = validarHomologacaoBoleto(standIn.Db(), Origem());
    EXPECT_EQ(aviso.mensagem, QStringLiteral("ATENÇÃO! Conta Corrente em Homologação!"));
    EXPECT_EQ(aviso.titulo, QStringLiteral(".:: Advertência ::."));
    // Storing the key doesn't approve the account: the flag stays 0 until something else sets it,
    // here the next test's own update.
    EXPECT_EQ(Rows(QStringLiteral("SELECT HOMOLOGADO, VERSAO_CHAVE_BOLETO FROM VORNA_FIN.HOMOLOGACAO_BOLETO "
                                  "WHERE SEQUENCIAL_CONTA_CORRENTE = 2")),
              QStringList{QStringLiteral("0|1")});
    const QString chave =
        Rows(QStringLiteral("SELECT CHAVE_BOLETO FROM VORNA_FIN.HOMOLOGACAO_BOLETO WHERE SEQUENCIAL_CONTA_CORRENTE = 2"))
            .value(0);
    EXPECT_FALSE(chave.contains(QStringLiteral("1234567"))) << "no parameter in clear";
    // What was stored is exactly the key built from the same parameters, so a later difference
    // comes from the parameters and not from the storing.
    EXPECT_EQ(DecifraChaveHomologacao(chave), montarChaveBoleto(Origem()));
    EXPECT_EQ(Rows(QStringLiteral("SELECT SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, TIPO, "
                                  "SEQUENCIAL_TITULO_RECEBER FROM VORNA_FIN.HISTORICO_HOMOLOGACAO")),
              QStringList{QStringLiteral("2|1|B|501")});
    // In homologation nothing is compared, so the new key leaves no differences behind.
    EXPECT_FALSE(existeDivergenciaHomologacao(standIn.Db(), 2, 1, 501));

    // An account without a homologation row is not compared.
    EXPECT_TRUE(validarHomologacaoBoleto(standIn.Db(), Origem(3)).mensagem.isEmpty());
}

TEST_F(HomologacaoBoletoTest, AHomologatedAccountRecordsItsOwnDifferencesOnly)
{
    // Stores the key that the checks below are compared with; without it the approved account
    // would have none.
    validarHomologacaoBoleto(standIn.Db(), Origem());
    Exec(QStringLiteral("UPDATE VORNA_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = '1'"));
    // Approved and unchanged: neither a warning nor a difference.
    EXPECT_TRUE(validarHomologacaoBoleto(standIn.Db(), Origem()).mensagem.isEmpty());
    EXPECT_FALSE(existeDivergenciaHomologacao(standIn.Db(), 2, 1, 501));

    // Another user's check of another title keeps its rows.
    Exec(QStringLiteral("INSERT INTO VORNA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO (SEQUENCIAL_CONTA_CORRENTE, "
                        "ID_ESPECIE_COBRANCA, SEQUENCIAL_TITULO_RECEBER, CAMPO_ALTERADO, VALOR_ANTIGO, VALOR_NOVO) "
                        "VALUES (1, 1, 777, 'Carteira', '09', '19')"));
    OrigemChaveBoleto renomeada = Origem();
    renomeada.boleto[QStringLiteral("NOME_BENEFICIARIO")] = QStringLiteral("Frigorífico Novo Ltda");
    // A changed name gives no message. The difference shows up in the table, which is where a
    // caller has to look for it.
    EXPECT_TRUE(validarHomologacaoBoleto(standIn.Db(), renomeada).mensagem.isEmpty());
    // The check replaces the earlier rows of its own account, species and title, so two checks
    // still leave one row, while the row of title 777 is untouched.
    validarHomologacaoBoleto(standIn.Db(), renomeada);  // a second check does not pile up rows
    EXPECT_EQ(Rows(QStringLiteral("SELECT SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_TITULO_RECEBER, CAMPO_ALTERADO, "
                                  "VALOR_ANTIGO, VALOR_NOVO FROM VORNA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO "
                                  "ORDER BY SEQUENCIAL_CONTA_CORRENTE")),
              (QStringList{QStringLiteral("1|777|Carteira|09|19"),
                           QStringLiteral("2|501|Nome Beneficiário|Frigorífico Modelo Ltda|Frigorífico Novo Ltda")}));

    // Stands for a key the present secret can't open. The parameters are the original ones, so the
    // failure comes from the key alone.
    Exec(QStringLiteral("UPDATE VORNA_FIN.HOMOLOGACAO_BOLETO SET CHAVE_BOLETO = 'chave de outra cifra'"));
    const AvisoHomologacao ilegivel = validarHomologacaoBoleto(standIn.Db(), Origem());
    // Here the caller does get a message box, with the error title in place of the warning one.
    EXPECT_EQ(ilegivel.titulo, QStringLiteral(".:: Erro ::."));
    // The name difference from the earlier check is gone and the unreadable key has taken its
    // place, so the table shows the latest check alone.
    EXPECT_EQ(Rows(QStringLiteral("SELECT CAMPO_ALTERADO FROM VORNA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO "
                                  "WHERE SEQUENCIAL_CONTA_CORRENTE = 2")),
              QStringList{QStringLiteral("CHAVE DE HOMOLOGAÇÃO ILEGÍVEL")});
}

} // namespace
} // namespace ne::payments::boleto
