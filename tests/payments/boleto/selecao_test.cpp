#include "payments/boleto/parametros_geracao.h"
#include "payments/boleto/instrucoes_titulo.h"
#include "payments/boleto/preenchimento.h"
#include "payments/boleto/selecao.h"
#include "payments/codigo_barras.h"

#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/test_database.h"


#include <gtest/gtest.h>

namespace ne::payments::boleto {
namespace {

// The demo's collection titles, one per bank whose slip layout is built.
class SelecaoBoletoTest : public ::testing::Test {
protected:
    void Lista(int chave, std::initializer_list<int> numeros)
    {
        for (int numero : numeros)
        {
            auto params = test::Valores({{"CHAVE", chave}, {"NUMERO", numero}});
            standIn.Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (:CHAVE, :NUMERO)"),
                                 params);
        }
    }
    QList<QVariantMap> Titulos(TextoSelecao texto = TextoSelecao::Laser, ValoresSelecao valores = {0, QDate(2026, 1, 5)})
    {
        return SelecionaTitulosBoleto(standIn.Db(), texto, OrigemSelecao::Titulos, valores);
    }
    TgbTitulo Preenche(const QVariantMap& linha)
    {
        ParametrosPreenchimento parametros;
        parametros.numeroBoletoTitulo = linha.value(QStringLiteral("NUMERO_TITULO_BANCO")).toString();
        parametros.agencia = AgenciaBoleto(standIn.Db(), linha.value(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT")),
                                           linha.value(QStringLiteral("SEQ_CONTA_CORRESPONDENTE")));
        return PreencheTitulo(linha, parametros);
    }

    test::StandInDb standIn;
};

TEST_F(SelecaoBoletoTest, EachDemoTitleBecomesASlipWhoseCodesPassTheChecks)
{
    Lista(10, {611, 612, 613, 614, 615, 616, 617, 618, 601});
    const QList<QVariantMap> linhas = Titulos();
    // 601 is of a species that is no collection.
    ASSERT_EQ(linhas.size(), 8);
    QStringList bancos;
    for (const QVariantMap& linha : linhas) {
        const QString banco = linha.value(QStringLiteral("CODIGO_BANCO")).toString();
        bancos << banco;
        SCOPED_TRACE(banco.toStdString());
        const TgbTitulo titulo = Preenche(linha);
        const TgbCodigoBarra codigo = titulo.CodigoBarra();
        EXPECT_EQ(VerificaCodigoBarra(codigo.Codigo), std::nullopt) << codigo.Codigo.toStdString();
        EXPECT_EQ(VerificaLinhaDigitavel(codigo.LinhaDigitavel), std::nullopt);
        EXPECT_TRUE(codigo.Codigo.startsWith(titulo.Cedente.ContaBancaria.Banco.Codigo.rightJustified(3, u'0')));
        EXPECT_EQ(titulo.ValorDocumento.ToString(2), QStringLiteral("1234.56"));
        EXPECT_FALSE(titulo.Cedente.ContaBancaria.CodigoAgencia.isEmpty());
        EXPECT_EQ(codigo.Codigo.mid(5, 4).toInt(), FatorVencimento(titulo.DataVencimento));
        EXPECT_TRUE(titulo.DataVencimento.isValid());
    }
    EXPECT_EQ(bancos, (QStringList{"1", "33", "41", "104", "237", "341", "422", "756"}));
}

TEST_F(SelecaoBoletoTest, TheOuterColumnsAndTheValueOptions)
{
    Lista(10, {616, 618});
    const QList<QVariantMap> hoje = Titulos();
    ASSERT_EQ(hoje.size(), 2);
    const QVariantMap& itau = hoje[0];
    const QDate vencimento = itau.value(QStringLiteral("DATA_VENCIMENTO")).toDateTime().date();
    EXPECT_EQ(itau.value(QStringLiteral("VENCIMENTO_JULIANO")).toString(),
              QStringLiteral("%1%2").arg(vencimento.dayOfYear(), 3, 10, QLatin1Char('0')).arg(vencimento.year() % 10));
    EXPECT_TRUE(itau.value(QStringLiteral("DATA_PROTESTO")).isNull());
    EXPECT_EQ(itau.value(QStringLiteral("CODIGO_CEDENTE_FORMATADO")).toString(), QStringLiteral("99001"));
    EXPECT_EQ(itau.value(QStringLiteral("PARCELA")).toString(), QStringLiteral("001"));
    EXPECT_EQ(itau.value(QStringLiteral("CNPJ_CLIENTE")).toString(), QStringLiteral("22333444000181"));
    // Sicoob's loose title is always the first parcel.
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET NUMERO_TITULO = '92618/3' "
                                        "WHERE SEQUENCIAL_TITULO_RECEBER IN (616, 618)"));
    const QList<QVariantMap> parcelas = Titulos();
    EXPECT_EQ(parcelas[0].value(QStringLiteral("PARCELA")).toString(), QStringLiteral("003"));
    EXPECT_EQ(parcelas[1].value(QStringLiteral("PARCELA")).toString(), QStringLiteral("001"));

    // The updated value is due on the base date.
    const QDate base(2026, 3, 10);
    const QVariantMap atualizado = Titulos(TextoSelecao::Laser, {2, base}).value(0);
    EXPECT_EQ(atualizado.value(QStringLiteral("DATA_VENCIMENTO")).toDateTime().date(), base);
    EXPECT_DOUBLE_EQ(atualizado.value(QStringLiteral("VALOR")).toDouble(), 1234.56);
}

TEST_F(SelecaoBoletoTest, TheInvoiceTextSelectsOnlyTitlesOfAnExitInvoice)
{
    Lista(10, {616});
    EXPECT_TRUE(Titulos(TextoSelecao::Avulso).isEmpty());
    standIn.Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, "
                                        "NOTA_SAIDA) VALUES (98616, 1, 4321)"));
    standIn.Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                                        "SEQUENCIAL_PEDIDO, SEQUENCIAL_NOTA_SAIDA) VALUES (616, 0, 98616)"));
    const QList<QVariantMap> avulso = Titulos(TextoSelecao::Avulso);
    ASSERT_EQ(avulso.size(), 1);
    EXPECT_EQ(avulso[0].value(QStringLiteral("NOTA_SAIDA")).toInt(), 4321);
    EXPECT_EQ(avulso[0].value(QStringLiteral("CNPJ_CLIENTE")).toString(), QStringLiteral("22.333.444/0001-81"));

    // By invoice: the invoice list, not the title list, chooses.
    Lista(9, {98616});
    const QList<QVariantMap> porNota = SelecionaTitulosBoleto(standIn.Db(), TextoSelecao::Laser, OrigemSelecao::Notas,
                                                              {0, QDate(2026, 1, 5)});
    ASSERT_EQ(porNota.size(), 1);
    EXPECT_EQ(porNota[0].value(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).toInt(), 616);
}

TEST_F(SelecaoBoletoTest, CompanyBillingAddressRepresentativeGuarantorDaycovalAndApproval)
{
    data::Database& db = standIn.Db();
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIN.CLIENTE SET ENDERECO_COBRANCA = 'Rua da Cobrança', NUMERO_COBRANCA = '77', "
                              "BAIRRO_COBRANCA = 'Efapi', CEP_COBRANCA = '89801-000' WHERE CODIGO_CLIENTE = 501"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                              "CODIGO_REPRESENTANTE) VALUES (98616, 1, 501, 34)"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                              "SEQUENCIAL_PEDIDO) VALUES (616, 98616)"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET CODIGO_REPRESENTANTE = 12, SITUACAO_APROVACAO = 'P' "
                              "WHERE SEQUENCIAL_TITULO_RECEBER = 616"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIN.CONTA_CORRENTE SET IMPRIME_SACADOR_AVALISTA = 1, "
                              "SACADOR_AVALISTA = 'Cooperativa Garante', CODIGO_OPERACAO = '555', UF = 'SC', "
                              "CIDADE = 'CHAPECÓ', CEP = '89801000' WHERE SEQUENCIAL_CONTA_CORRENTE = 16"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIN.PARAMETROS_COBRANCA SET CODIGO_OPERACAO = '777', CODIGO_CEDENTE = '4321', "
                              "DIGITO_CEDENTE = '9' WHERE SEQUENCIAL_CONTA = 16"));
    Lista(10, {616, 618});
    const QStringList empresa =
        test::Rows(db, QStringLiteral("SELECT CGC || '|' || RAZAO_SOCIAL FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"))
            .value(0)
            .split(u'|');

    const QDate base(2026, 3, 10);
    const QList<QVariantMap> linhas = Titulos(TextoSelecao::Laser, {2, base});
    ASSERT_EQ(linhas.size(), 2);
    const QVariantMap& itau = linhas[0];
    const auto coluna = [&itau](const char* nome) { return itau.value(QString::fromLatin1(nome)).toString(); };
    EXPECT_EQ(coluna("CNPJ"), empresa.value(0));
    EXPECT_EQ(coluna("NOME_EMPRESA"), empresa.value(1));
    // The billing address, its city and state by its CEP.
    EXPECT_EQ(coluna("ENDERECO"), QStringLiteral("Rua da Cobrança 77"));
    EXPECT_EQ(coluna("BAIRRO"), QStringLiteral("Efapi"));
    EXPECT_EQ(coluna("CEP"), QStringLiteral("89801000"));
    EXPECT_EQ(coluna("CIDADE"), QStringLiteral("CHAPECÓ"));
    EXPECT_EQ(coluna("UF"), QStringLiteral("SC"));
    EXPECT_EQ(coluna("CEP_CIDADE_CLIENTE"), QStringLiteral("CEP: 89801-000 - CHAPECÓ"));
    // The loose-title text names the sales order's representative.
    EXPECT_EQ(coluna("CODIGO_REPRESENTANTE"), QStringLiteral("34"));
    EXPECT_EQ(coluna("CODIGO_CLIENTE_REPRESENTANTE"), QStringLiteral("501/34"));
    // The guarantor without a document of its own takes the company's.
    EXPECT_EQ(coluna("IMPRIME_SACADOR_AVALISTA"), QStringLiteral("1"));
    EXPECT_EQ(coluna("SACADOR_AVALISTA"), QStringLiteral("Cooperativa Garante"));
    EXPECT_EQ(coluna("SACADOR_AVALISTA_CNPJ"), empresa.value(0));
    EXPECT_EQ(coluna("BOLETO_RESPONSABILIDADE"), QStringLiteral("B"));
    EXPECT_EQ(coluna("UF_CEDENTE"), QStringLiteral("SC"));
    EXPECT_EQ(coluna("OPERACAO_DAYCOVAL"), QStringLiteral("555"));
    EXPECT_EQ(coluna("CODIGO_CEDENTE_DAYCOVAL"), QStringLiteral("99001"));
    EXPECT_EQ(coluna("SITUACAO_APROVACAO"), QStringLiteral("P"));
    EXPECT_EQ(linhas[1].value(QStringLiteral("SITUACAO_APROVACAO")).toString(), QStringLiteral("A"));
    // HSBC's date is the title's own, not the base date of the updated value.
    EXPECT_EQ(itau.value(QStringLiteral("DATA_VENCIMENTO")).toDateTime().date(), base);
    const QDate vencimento =
        QDate::fromString(test::Rows(db, QStringLiteral("SELECT TO_CHAR(DATA_VENCIMENTO, 'DD/MM/YYYY') FROM "
                                                        "VORNA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 616"))
                              .value(0),
                          QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(coluna("DATA_VENCIMENTO_HSBC"), vencimento.toString(QStringLiteral("ddMMyy")));
    const TgbTitulo titulo = Preenche(itau);
    EXPECT_EQ(titulo.SacadoAvalista.Nome, QStringLiteral("Cooperativa Garante"));
    EXPECT_EQ(titulo.SacadoAvalista.NumeroCPFCGC.size(), 14);

    // The invoice text: the title's representative, the collection
    // parameters' Daycoval codes; a correspondent account's guarantor.
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA) "
                              "VALUES (98616, 1, 4321)"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER SET SEQUENCIAL_NOTA_SAIDA = 98616 "
                              "WHERE SEQUENCIAL_TITULO_RECEBER = 616"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIN.CONTA_CORRENTE SET SACADOR_AVALISTA = 'Banco Correspondente', "
                              "CPF_CNPJ_AVALISTA = '33.444.555/0001-66', BOLETO_RESPONSABILIDADE = 'C' "
                              "WHERE SEQUENCIAL_CONTA_CORRENTE = 17"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET SEQ_CONTA_CORRESPONDENTE = 17 "
                              "WHERE SEQUENCIAL_TITULO_RECEBER = 616"));
    const QVariantMap avulso = Titulos(TextoSelecao::Avulso).value(0);
    EXPECT_EQ(avulso.value(QStringLiteral("CODIGO_REPRESENTANTE")).toString(), QStringLiteral("12"));
    EXPECT_EQ(avulso.value(QStringLiteral("OPERACAO_DAYCOVAL")).toString(), QStringLiteral("777"));
    EXPECT_EQ(avulso.value(QStringLiteral("CODIGO_CEDENTE_DAYCOVAL")).toString(), QStringLiteral("4321"));
    EXPECT_EQ(avulso.value(QStringLiteral("DIGITO_CEDENTE_DAYCOVAL")).toString(), QStringLiteral("9"));
    EXPECT_EQ(avulso.value(QStringLiteral("SACADOR_AVALISTA")).toString(), QStringLiteral("Banco Correspondente"));
    EXPECT_EQ(avulso.value(QStringLiteral("SACADOR_AVALISTA_CNPJ")).toString(), QStringLiteral("33.444.555/0001-66"));
    EXPECT_EQ(avulso.value(QStringLiteral("BOLETO_RESPONSABILIDADE")).toString(), QStringLiteral("C"));
}

TEST_F(SelecaoBoletoTest, TheAbatementIsWhatTheTitlesInstructionsGrantAndTheBankTakes)
{
    data::Database& db = standIn.Db();
    // Granted 15, taken back 2,66, a protest instruction that is no
    // abatement, and an abatement without complement.
    for (const char* instrucao : {"(616, 1, ' 15.00 ')", "(616, 2, '2,66')", "(616, 3, '99')", "(615, 1, '  ')"})
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.INSTRUCAO_TITULO (SEQUENCIAL_TITULO_RECEBER, "
                                  "ID_INSTRUCAO_COBRANCA, COMPLEMENTO) VALUES ") + QLatin1String(instrucao));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.INSTRUCAO_CLIENTE (CODIGO_CLIENTE, COMPLEMENTO) VALUES (501, 'FUNDOS')"));
    Lista(10, {614, 615, 616});
    const auto abatimentos = [&](TextoSelecao texto) {
        QMap<int, double> porTitulo;
        for (const QVariantMap& l : Titulos(texto))
            porTitulo.insert(l.value(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).toInt(),
                             l.value(QStringLiteral("DESCONTO_ABATIMENTO")).toDouble());
        return porTitulo;
    };
    QMap<int, double> laser = abatimentos(TextoSelecao::Laser);
    ASSERT_EQ(laser.size(), 3);
    EXPECT_DOUBLE_EQ(laser.value(614), 0) << "a title without instructions";
    EXPECT_DOUBLE_EQ(laser.value(615), 0) << "an empty complement";
    EXPECT_NEAR(laser.value(616), 12.34, 1e-9);
    int doCliente = 0;
    for (const QVariantMap& l : Titulos())
        if (l.value(QStringLiteral("CODIGO_CLIENTE")).toInt() == 501) {
            ++doCliente;
            EXPECT_EQ(l.value(QStringLiteral("COMPLEMENTO")).toString(), QStringLiteral("FUNDOS"));
        }
    EXPECT_GT(doCliente, 0);

    // A bank told not to receive the cancellation keeps the whole abatement.
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.INSTRUCAO_BANCO (CODIGO_BANCO, ID_INSTRUCAO_COBRANCA, NAO_ENVIAR) "
                              "VALUES (341, 2, 1)"));
    laser = abatimentos(TextoSelecao::Laser);
    EXPECT_NEAR(laser.value(616), 15, 1e-9);
}

TEST_F(SelecaoBoletoTest, TheAccountsLayoutFieldsTheSpeciesFineAndABankNumberedBeneficiaryReachTheSlip)
{
    data::Database& db = standIn.Db();
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIN.CONTA_CORRENTE SET USO_BANCO_COBRANCA = 'USO9', "
                              "IDENTIFICACAO_EMPRESA_COBRANCA = 'ID77', LINHA_DIGITAVEL_RECIB_PAGADOR = 1, "
                              "NOME_BENEFICIARIO = 'Beneficiário Próprio', ID_TIPO_CONTA = 2 "
                              "WHERE SEQUENCIAL_CONTA_CORRENTE = 16"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIN.ESPECIE_COBRANCA SET MULTA = 2.5, PERCENTUAL_MORA_DIARIA = 0.033, "
                              "VALOR_MINIMO = 5, TAXA_ADICIONAL = 1.9 WHERE ID_ESPECIE_COBRANCA = 3"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIN.CLIENTE SET UTILIZA_MORA_DIARIA = 0, PERCENTUAL_MORA_DIARIA = 0.5 "
                              "WHERE CODIGO_CLIENTE = 501"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET MULTA = 7 WHERE SEQUENCIAL_TITULO_RECEBER = 616"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.INSTRUCAO_TITULO (SEQUENCIAL_TITULO_RECEBER, ID_INSTRUCAO_COBRANCA, "
                              "COMPLEMENTO) VALUES (616, 1, '12.34')"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIN.CONTA_CORRENTE SET OBSERVACAO_BOLETO = 'Multa de <multa>%, "
                              "valor <valor multa>.', UTILIZA_OBSERVACAO_BOLETO = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 16"));
    Lista(10, {615, 616});
    QList<QVariantMap> linhas = Titulos();
    ASSERT_EQ(linhas.size(), 2);
    const QVariantMap& itau = linhas[1];
    ASSERT_EQ(itau.value(QStringLiteral("CODIGO_BANCO")).toInt(), 341);
    const auto coluna = [&itau](const char* nome) { return itau.value(QString::fromLatin1(nome)).toString(); };
    EXPECT_EQ(coluna("MULTA"), QStringLiteral("2.5"));
    EXPECT_EQ(coluna("VALOR_MINIMO_BOLETO"), QStringLiteral("5"));
    EXPECT_EQ(coluna("TAXA_ADICIONAL"), QStringLiteral("1.9"));
    EXPECT_NEAR(itau.value(QStringLiteral("MORA")).toDouble(), 0.00033, 1e-9) << "the species' rate";
    EXPECT_EQ(coluna("INSTRUCAO"), QStringLiteral(" "));
    EXPECT_EQ(coluna("OBSERVACAO_ESPECIE"), QStringLiteral(" "));
    EXPECT_EQ(coluna("CIP"), QStringLiteral("000")) << "an account without its CIP code prints 000";
    EXPECT_DOUBLE_EQ(itau.value(QStringLiteral("DESCONTO_ABATIMENTO")).toDouble(), 12.34);
    EXPECT_DOUBLE_EQ(linhas[0].value(QStringLiteral("DESCONTO_ABATIMENTO")).toDouble(), 0);
    const TgbTitulo titulo = Preenche(itau);
    EXPECT_EQ(titulo.Cedente.ContaBancaria.UsoBanco, QStringLiteral("USO9"));
    EXPECT_EQ(titulo.Cedente.ContaBancaria.TipoConta, QStringLiteral("2"));
    EXPECT_EQ(titulo.Cedente.IdentificacaoEmpresa, QStringLiteral("ID77"));
    EXPECT_EQ(titulo.Cedente.LinhaDigitavelRecibPagador, QStringLiteral("1"));

    // The agency post of the default or the correspondent account, the larger.
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIN.AGENCIA SET POSTO_AGENCIA = '03' WHERE SEQUENCIAL_AGENCIA = 16"));
    EXPECT_EQ(AgenciaBoleto(db, 16, QVariant()).value(QStringLiteral("POSTO_AGENCIA")).toString(), QStringLiteral("03"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIN.AGENCIA SET POSTO_AGENCIA = '07' WHERE SEQUENCIAL_AGENCIA = 17"));
    EXPECT_EQ(AgenciaBoleto(db, 16, 17).value(QStringLiteral("POSTO_AGENCIA")).toString(), QStringLiteral("07"));
    EXPECT_EQ(AgenciaBoleto(db, 17, 16).value(QStringLiteral("POSTO_AGENCIA")).toString(), QStringLiteral("07"));
    EXPECT_EQ(Preenche(itau).Cedente.ContaBancaria.PostoAgencia, QStringLiteral("03"));
    // The fine's rate the instructions print is the species'; its value the
    // title's own rate over the title's value.
    const InstrucoesBoleto instrucoes = InstrucoesDoTitulo(db, itau, QStringLiteral("METODO_A"), 0, {});
    EXPECT_EQ(instrucoes.observacao, QStringLiteral("Multa de 2,50%, valor 86,42."));

    // A client with a daily interest of its own is charged by it.
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIN.CLIENTE SET UTILIZA_MORA_DIARIA = 1 WHERE CODIGO_CLIENTE = 501"));
    EXPECT_NEAR(Titulos().value(1).value(QStringLiteral("MORA")).toDouble(), 0.005, 1e-9);

    // A bank that numbers its slips itself gives its own beneficiary code.
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIN.BANCO SET TIPO_NUMERACAO_BOLETO = 'B', CODIGO_EMPRESA_BANCO = '7654321', "
                              "DIGITO_EMPRESA_BANCO = '8' WHERE CODIGO_BANCO = 237"));
    linhas = Titulos();
    const QVariantMap& bradesco = linhas[0];
    ASSERT_EQ(bradesco.value(QStringLiteral("CODIGO_BANCO")).toInt(), 237);
    EXPECT_EQ(bradesco.value(QStringLiteral("CODIGO_CEDENTE")).toString(), QStringLiteral("7654321"));
    EXPECT_EQ(bradesco.value(QStringLiteral("DIGITO_CEDENTE")).toString(), QStringLiteral("8"));
    EXPECT_EQ(linhas[1].value(QStringLiteral("CODIGO_CEDENTE")).toString(), QStringLiteral("99001"))
        << "a bank numbering by account keeps the account's code";

    // The document number by the bank's choice: the related sales order's,
    // the title's own while it has no order; a correspondent account's bank
    // names the payment place.
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIN.BANCO SET NUMERO_DOCUMENTO_BOLETO = 'P' WHERE CODIGO_BANCO IN (237, 341)"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIN.BANCO SET LOCAL_PAGAMENTO = 'PAGAVEL NO SAFRA' WHERE CODIGO_BANCO = 422"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                              "NUMERO_PEDIDO) VALUES (98617, 1, 501, 45678)"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                              "SEQUENCIAL_PEDIDO) VALUES (616, 98617)"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET SEQ_CONTA_CORRESPONDENTE = 17, BANCO_CORRESPONDENTE = 422 "
                              "WHERE SEQUENCIAL_TITULO_RECEBER = 616"));
    linhas = Titulos();
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_EQ(linhas[1].value(QStringLiteral("NUMERO_TITULO")).toString(), QStringLiteral("45678"));
    EXPECT_EQ(linhas[1].value(QStringLiteral("NUMERO_DOCUMENTO")).toString(), QStringLiteral("45678"));
    EXPECT_EQ(linhas[1].value(QStringLiteral("LOCAL_PAGAMENTO")).toString(), QStringLiteral("PAGAVEL NO SAFRA"));
    EXPECT_EQ(linhas[0].value(QStringLiteral("NUMERO_TITULO")).toString(), QStringLiteral("92615/1"));
}

TEST_F(SelecaoBoletoTest, TheRunsParametersComeFromTheConfigurationAndTheCompanies)
{
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET CALCULO_FATURAMENTO = 'METODO_C', "
                                        "CALCULO_MORA = 'METODO_C'"));
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET DESCONTO_ABATIMENTO_BOLETO = 1"));
    const QVariantMap linha = {{QStringLiteral("CODIGO_EMPRESA"), 1}, {QStringLiteral("EMPRESA_LOCAL"), 1}};
    const ParametrosPreenchimento parametros = ParametrosGeracao(standIn.Db(), linha);
    EXPECT_EQ(parametros.metodoFaturamento, QStringLiteral("METODO_C"));
    EXPECT_EQ(parametros.calculoMora, QStringLiteral("METODO_C"));
    EXPECT_EQ(parametros.descontoAbatimentoBoleto, 1);
    const QString empresa1 = test::Rows(standIn.Db(), QStringLiteral("SELECT RAZAO_SOCIAL FROM VORNA_FIS.EMPRESA "
                                                                      "WHERE CODIGO_EMPRESA = 1")).value(0);
    EXPECT_EQ(parametros.dadosCedente.value(QStringLiteral("CEDENTE")).toString(), empresa1);

    // Billing by invoice: company 1's slips name company 3.
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET CALCULO_FATURAMENTO = 'METODO_E'"));
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIS.EMPRESA SET RAZAO_SOCIAL = 'Serra Azul Faturamento Ltda', "
                                        "BAIRRO = 'Centro' WHERE CODIGO_EMPRESA = 3"));
    const ParametrosPreenchimento faturamento = ParametrosGeracao(standIn.Db(), linha);
    EXPECT_EQ(faturamento.dadosCedente.value(QStringLiteral("CEDENTE")).toString(),
              QStringLiteral("Serra Azul Faturamento Ltda"));
    EXPECT_EQ(faturamento.dadosCedente.value(QStringLiteral("BAIRRO")).toString(), QStringLiteral("Centro"));
}

} // namespace
} // namespace ne::payments::boleto
