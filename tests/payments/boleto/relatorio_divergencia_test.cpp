#include "payments/boleto/homologacao_boleto.h"
#include "payments/boleto/relatorio_divergencia.h"

#include "support/report_pdf.h"
#include "support/scoped_env.h"
#include "support/stand_in_db.h"

#include <gtest/gtest.h>

namespace ne::payments::boleto {
namespace {

TEST(RelatorioDivergencia, TheReportListsTheCheckedAccountsChangedFields)
{
    testing::ScopedEnv segredo("NE_BOLETO_HOMOLOGACAO_CHAVE", "segredo da instalação de teste");
    test::StandInDb standIn;
    OrigemChaveBoleto origem;
    origem.boleto = {{QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT"), 2},
                     {QStringLiteral("ID_ESPECIE_COBRANCA"), 1},
                     {QStringLiteral("SEQUENCIAL_TITULO_RECEBER"), 52101},
                     {QStringLiteral("NOME_BENEFICIARIO"), QStringLiteral("Frigorífico Modelo Ltda")},
                     {QStringLiteral("CARTEIRA"), QStringLiteral("09")}};
    validarHomologacaoBoleto(standIn.Db(), origem);
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = '1'"));
    // Only these two fields change. Account 2, billing kind 1 and title 52101 stay the same and
    // are the values the report is opened with.
    origem.boleto[QStringLiteral("NOME_BENEFICIARIO")] = QStringLiteral("Frigorífico Novo Ltda");
    origem.boleto[QStringLiteral("CARTEIRA")] = QStringLiteral("19");
    validarHomologacaoBoleto(standIn.Db(), origem);

    RelatorioDivergenciaHomologacao relatorio(standIn.Db(), 2, 1, 52101, QStringLiteral("CLERK"));
    const QString pdf = report::test::OutputPath(QStringLiteral("divergencias_homologacao.pdf"));
    ASSERT_EQ(report::test::RenderPdf(relatorio, pdf), 1);
    report::test::SaveFirstPagePng(pdf);
    const QString texto = report::test::PdfPageText(pdf, 1);
    // A changed field is expected as label, old value and new value in a row, as in "Carteira 09
    // 19".
    for (const char* esperado : {"Divergências Homologação Boleto", "Conta Corrente: 10020-1", "COBRANCA SICREDI",
                                 "Espécie Cobrança: 1 - BOLETO BANCÁRIO", "Campo Alterado Valor Antigo Valor Novo",
                                 "Carteira 09 19", "Nome Beneficiário Frigorífico Modelo Ltda Frigorífico Novo Ltda",
                                 "Usuário: CLERK"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
}

} // namespace
} // namespace ne::payments::boleto
