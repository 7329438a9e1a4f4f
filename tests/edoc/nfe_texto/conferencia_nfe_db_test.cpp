// The conference print of the notes emitted for the web emitter, and the
// offer to open the emitter's page, on the stand-in: the demo's purchase of
// supplies 9751 carries NF-e 9753 with one item and one bill.
#include "edoc/nfe_texto/relatorio_conferencia.h"
#include "edoc/nfe_texto/tf_nfe.h"

#include "core/u_vorna_db.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/application.h"
#include "support/report_pdf.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace ne::edoc::nfe_texto {
namespace {

// Prints the conference report of one note and checks the page offered after gerarNFe has emitted
// it, with the prompts scripted. The constructor chooses the company, sets its emitter options and
// inserts note 9753 with an item and a bill, then ties the note to purchase 9751. Each test
// changes only the columns it is about. The report finds its note through an IN list, while
// gerarNFe takes the key of the purchase.
class ConferenciaNFeTest : public ::testing::Test {
protected:
    ConferenciaNFeTest()
    {
        ui::App();
        // Run before the rest, so the session already works for company 1 when the rows are
        // written and read.
        Exec(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:EMPRESA); END;"), {{"EMPRESA", 1.0}});
        Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET TIPO_EMISSOR = 1, IMPRIME_DANFE_CONFERENCIA = 1 "
                            "WHERE CODIGO_EMPRESA = 1"));
        // Inserted before the item and the bill, which carry its id.
        Exec(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, SITUACAO, "
                            "FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, ID_ENTIDADE_DEST, NOME_DEST, "
                            "DATA_EMISSAO, VALOR_TOTAL) VALUES (9753, 1, 'D', 1, 7511, '1', 0, 102, "
                            "'Embalagens Sul Ltda', TO_DATE('10/03/2026', 'DD/MM/YYYY'), 2150)"));
        // 1000 units at 1.2 give 1200, printed as "1.200,00". The note's own total is 2150, so the
        // two values can be told apart in the print.
        Exec(QStringLiteral("INSERT INTO VORNA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, CODIGO_PRODUTO, DESCRICAO, "
                            "UNIDADE_MEDIDA, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL) VALUES (97531, 9753, '2001', "
                            "'CAIXA DE PAPELAO 60X40', 'UN', 1000, 1.2, 1200)"));
        Exec(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL_DUPLICATA (ID_NOTA_FISCAL, NUMERO, NUMERO_FATURA, "
                            "DATA_VENCIMENTO, VALOR) VALUES (9753, 1, '7511', TO_DATE('10/04/2026', 'DD/MM/YYYY'), "
                            "2150)"));
        // The link is what leads from purchase 9751, the key handed to gerarNFe, to note 9753, the
        // one printed.
        Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET ID_NOTA_FISCAL = 9753 WHERE SEQUENCIAL_NOTA_ENTRADA = 9751"));
    }

    // A QString is bound as text and anything else as a number, so the company is passed as 1.0.
    void Exec(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {})
    {
        data::Params params;
        for (const auto& [nome, valor] : valores)
            params.CreateParam(valor.typeId() == QMetaType::QString ? data::ftString : data::ftFloat,
                               QLatin1String(nome))
                .SetValue(valor);
        standIn.Db().ExecSQL(sql, params);
    }

    test::StandInDb standIn;
};

// The print shows the note's parties, totals, bill and item.
TEST_F(ConferenciaNFeTest, ImprimeANotaComFaturaEItens)
{
    // This value is what makes "PAGAMENTO A PRAZO" appear; the constructor leaves the column out.
    Exec(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET FORMA_PAGAMENTO = 1 WHERE ID_NOTA_FISCAL = 9753"));
    // The report takes no argument: list 2 tells it which notes to print. It is cleared first so
    // that only 9753 is in it.
    core::LimpaClausulaIn(2);
    core::InsereClausulaIn(2, 9753.0);
    RelatorioConferencia relatorio;
    const QString pdf = report::test::OutputPath(QStringLiteral("conferencia_nfe.pdf"));
    // Asserted, because the lines below read the file it writes.
    ASSERT_EQ(report::test::RenderPdf(relatorio, pdf), 1);
    report::test::SaveFirstPagePng(pdf);
    const QString texto = report::test::PdfPageText(pdf, 0);
    // Values are looked for as printed in Brazil: 2150 as "2.150,00", the due date with the day
    // first.
    for (const char* esperado : {"Embalagens Sul Ltda", "7511", "CAIXA DE PAPELAO 60X40", "1.200,00", "2.150,00",
                                 "10/04/2026", "Dados do Produto/Serviço", "RESERVADO AO FISCO", "PAGAMENTO A PRAZO"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado;
}

// After the conference print the web emitter's page is offered, built from
// the emitter's host and port; an address that is not one is refused.
TEST_F(ConferenciaNFeTest, OfereceAPaginaDoEmissorWeb)
{
    // A null aberto marks an address that must be refused. The first case has spaces around the
    // host, which must be gone from the URL. The others fail in turn on a port that is not a
    // number, a host that brings its own path and query, and an empty host.
    const struct {
        const char *ip, *porta;
        const char* aberto;
    } casos[] = {{" 127.0.0.1 ", "8080", "http://127.0.0.1:8080/vorna-nfe/"},
                 {"127.0.0.1", "80a", nullptr},
                 {"127.0.0.1/x?y", "8080", nullptr},
                 {"", "8080", nullptr}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.ip);
        Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET IP_NFE = :IP, PORTA_NFE = :PORTA WHERE CODIGO_EMPRESA = 1"),
             {{"IP", QString::fromLatin1(caso.ip)}, {"PORTA", QString::fromLatin1(caso.porta)}});
        ui::testing::ScriptedPrompts prompts;
        prompts.ExpectForm(QStringLiteral("Conferência das NF-e emitidas"), ui::mrOk);
        prompts.Expect(QStringLiteral("NF-e(s) gerada(s) com sucesso!\rDeseja transmití-la(s)?"), ui::mrYes);
        // A refused address adds a third prompt after the two common ones.
        if (!caso.aberto)
            prompts.Expect(QStringLiteral("Endereço do emissor de NF-e inválido: "));
        // Declared outside the block because the callback writes to it by reference and it is read
        // after the form is gone.
        QStringList abertos;
        {
            TF_NFe nfe(nullptr, prompts);
            // Replaces the opening of the page, so the test records the URL and starts no browser.
            // It has to be set before gerarNFe runs.
            nfe.AbreEndereco = [&](const QUrl& url) { abertos << url.toString(); };
            nfe.gerarNFe({9751}, 1, QStringLiteral("ES"), -1, 1);
        }
        // For a refused address the list must be empty: nothing was opened.
        EXPECT_EQ(abertos, caso.aberto ? QStringList{QString::fromLatin1(caso.aberto)} : QStringList{});
    }
}

} // namespace
} // namespace ne::edoc::nfe_texto
