/*
 * Prints a slip through an outside component, here replaced by a recorder, and checks what reached
 * it. A database row and a set of parameters go in; the account settings, one document and one
 * print call are expected out. The tests then cover the refusals, where no print call may happen,
 * and the reading of a bank's own receipt layout from the database.
 */
#include "payments/boleto/cobrebemx.h"
#include "payments/boleto/titulo.h"

#include "support/scoped_env.h"
#include "support/stand_in_db.h"

#include <gtest/gtest.h>

#include <vector>

namespace ne::payments::boleto {
namespace {

// Records what the road hands the component.
class ComponenteGravador : public ComponenteCobreBemX {
public:
    void ConfiguraConta(const ContaCobreBemX& c) override { conta = c; }
    // Ten places, fewer than the 17 characters of the number in Parametros.
    int MascaraNossoNumero() const override { return 10; }
    // Empties the recorded list as the component would its own, so documents holds what was added
    // since the last clearing.
    void LimpaDocumentos() override { documentos.clear(); }
    void AdicionaDocumento(const DocumentoCobreBemX& d) override { documentos.push_back(d); }
    void ImprimeBoletosSemPreview() override { ++impressoes; }

    ContaCobreBemX conta;
    std::vector<DocumentoCobreBemX> documentos;
    int impressoes = 0;
};

// The row as the query would give it. Some values are deliberately untidy, such as the blanks
// around the cedente code and the slash in the document number, to show how they are cleaned on
// the way.
QVariantMap Linha(int banco)
{
    return {{QStringLiteral("CODIGO_BANCO"), banco},
            {QStringLiteral("CONTA_CORRENTE_DEFAULT"), QStringLiteral("12345")},
            {QStringLiteral("DIGITO_CONTA_CORRENTE_DEFAULT"), QStringLiteral("6")},
            {QStringLiteral("CODIGO_CEDENTE_FORMATADO"), QStringLiteral(" 1234567-8 ")},
            {QStringLiteral("NUMERO_DOCUMENTO"), QStringLiteral("NF 123/1")},
            {QStringLiteral("NOME_CLIENTE"), QStringLiteral("Açougue São João")},
            {QStringLiteral("TIPO_INSCRICAO"), QStringLiteral("J")},
            {QStringLiteral("CNPJ_CLIENTE"), QStringLiteral("98765432000110")},
            {QStringLiteral("DATA_VENCIMENTO"), QDate(2025, 3, 10)},
            {QStringLiteral("VALOR"), 1234.56},
            {QStringLiteral("MORA_DIARIA"), 0.33},
            {QStringLiteral("MULTA"), 2},
            {QStringLiteral("DESCONTO_ABATIMENTO"), 10}};
}

// Parameters that print without complaint. The folder has no closing backslash and the agency's
// digit is a blank, so both cases are met by every test that leaves them as they are.
ParametrosCobreBemX Parametros()
{
    ParametrosCobreBemX parametros;
    parametros.caminhoImagens = QStringLiteral("C:\\Imagens");
    parametros.agencia = {{QStringLiteral("CODIGO_AGENCIA_DEFAULT"), QStringLiteral("1234")},
                          {QStringLiteral("DIGITO_AGENCIA_DEFAULT"), QStringLiteral(" ")}};
    parametros.calculoMora = QStringLiteral("METODO_C");
    parametros.numeroBoletoTitulo = QStringLiteral("14000000000000123");
    parametros.descontoAbatimentoBoleto = 1;
    return parametros;
}

// Gives the message of the refusal, or an empty text if the slip went through, which then fails
// the caller's comparison. It also checks that the refusal came before the print call.
QString Recusa(const QVariantMap& linha, const ParametrosCobreBemX& parametros)
{
    ComponenteGravador componente;
    try {
        imprimirBoletoCobreBemX(componente, linha, parametros);
    } catch (const BoletoRecusado& erro) {
        EXPECT_EQ(componente.impressoes, 0);
        return erro.Mensagem();
    }
    return {};
}

TEST(CobreBemX, TheComponentGetsTheAccountAndOneDocumentPerTitle)
{
    // The mail password comes from the environment and not from the row or the parameters.
    testing::ScopedEnv senha("NE_COBREBEMX_SMTP_SENHA", "senha-do-smtp");
    ComponenteGravador componente;
    imprimirBoletoCobreBemX(componente, Linha(237), Parametros());
    EXPECT_EQ(componente.impressoes, 1);
    EXPECT_EQ(componente.conta.CodigoAgencia, QStringLiteral("1234"));
    // Account and digit are joined by a dash, while the blank agency digit adds nothing to 1234
    // above.
    EXPECT_EQ(componente.conta.NumeroContaCorrente, QStringLiteral("12345-6"));
    EXPECT_EQ(componente.conta.CodigoCedente, QStringLiteral("1234567-8"));
    // The missing backslash is added before file names are put after the folder.
    EXPECT_EQ(componente.conta.CaminhoImagensCodigoBarras, QStringLiteral("C:\\Imagens\\"));
    EXPECT_EQ(componente.conta.ArquivoLogotipo, QStringLiteral("C:\\Imagens\\BannerCBX.gif"));
    // The layout used when no HTML receipt is given.
    EXPECT_EQ(componente.conta.LayoutBoleto, QStringLiteral("CarnetReciboTopo"));
    EXPECT_EQ(componente.conta.SmtpSenha, QStringLiteral("senha-do-smtp"));
    // Stops here if nothing was recorded, as the next line takes the first element without a
    // check.
    ASSERT_EQ(componente.documentos.size(), 1u);
    const DocumentoCobreBemX& documento = componente.documentos[0];
    // The slash becomes a dash; the rest of the number is kept.
    EXPECT_EQ(documento.NumeroDocumento, QStringLiteral("NF 123-1"));
    // Inscription type J puts the client's number in the CNPJ field and leaves the CPF empty.
    EXPECT_EQ(documento.CNPJSacado, QStringLiteral("98765432000110"));
    EXPECT_TRUE(documento.CPFSacado.isEmpty());
    EXPECT_EQ(documento.DataVencimento, QStringLiteral("10/03/2025"));
    EXPECT_EQ(documento.PercentualJurosDiaAtraso, Decimal::Parse(u"0.33")) << "the percentage stays";
    EXPECT_EQ(documento.valorMultaAtraso, Decimal(2));
    EXPECT_EQ(documento.ValorDesconto, Decimal(10));
    EXPECT_EQ(documento.NossoNumero, QStringLiteral("14000000000000123"));
    // The number goes over as given, so the component is told not to work out its digit.
    EXPECT_FALSE(documento.CalculaDacNossoNumero);

    ParametrosCobreBemX personalizado = Parametros();
    personalizado.htmlBoleto = QStringLiteral("<html>recibo</html>");
    // The folder already ends in a backslash this time; the logo's path below shows that no second
    // one is added.
    personalizado.caminhoImagens = QStringLiteral("C:\\Imagens\\");
    personalizado.instrucoesTemAbatimento = true;
    // A second recorder, so that the first run's documents and settings can't satisfy the checks
    // of this one.
    ComponenteGravador caixa;
    imprimirBoletoCobreBemX(caixa, Linha(104), personalizado);
    EXPECT_EQ(caixa.conta.LayoutBoleto, QStringLiteral("PadraoReciboPersonalizado"));
    EXPECT_EQ(caixa.conta.HTMLReciboPersonalizado, QStringLiteral("<html>recibo</html>"));
    EXPECT_EQ(caixa.conta.ArquivoLogotipo, QStringLiteral("C:\\Imagens\\BannerCBX.gif"));
    // Bank 104 gets 16 of the 17 characters: 14000000000000123 goes over as 4000000000000123.
    EXPECT_EQ(caixa.documentos.at(0).NossoNumero, QStringLiteral("4000000000000123")) << "Caixa: no first character";
    // The row still holds a discount of 10, which reached the document in the first run;
    // instrucoesTemAbatimento is what clears it here.
    EXPECT_TRUE(caixa.documentos.at(0).ValorDesconto.IsZero()) << "the template speaks of the abatement";
}

TEST(CobreBemX, NoImageFolderOrNoNumberPrintsNothing)
{
    ParametrosCobreBemX semPasta = Parametros();
    semPasta.caminhoImagens.clear();
    EXPECT_EQ(Recusa(Linha(237), semPasta),
              QStringLiteral("É necessário informar o caminho das imagens nos Parâmetros Financeiro! "));
    // Blank, all zeros and a letter are refused alike, and the message quotes the number as it was
    // given.
    for (const char* numero : {"", "0000", "12A4"}) {
        ParametrosCobreBemX parametros = Parametros();
        parametros.numeroBoletoTitulo = QString::fromLatin1(numero);
        EXPECT_EQ(Recusa(Linha(237), parametros),
                  QStringLiteral("Nosso Número em branco ou Inválido (") + parametros.numeroBoletoTitulo + u')');
    }
}

TEST(CobreBemX, ABanksOwnReceiptLayoutIsReadFromTheBank)
{
    test::StandInDb standIn;
    // Without a stored layout the text is empty, the same value that makes the print call fall
    // back to the standard layout.
    EXPECT_TRUE(buscarHtmlBoletoCobreBemX(standIn.Db(), 1).isEmpty());
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.BANCO SET HTML_BOLETO_COBREBEMX = '<html>BB</html>' "
                                        "WHERE CODIGO_BANCO = 1"));
    EXPECT_EQ(buscarHtmlBoletoCobreBemX(standIn.Db(), 1), QStringLiteral("<html>BB</html>"));
}

} // namespace
} // namespace ne::payments::boleto
