// The close road on an invoice given by its key, on the stand-in database:
// an invoice created through the record and closed with nobody watching
// ends as the same invoice closed through the detail window, and no widget
// is created; an unattended refusal reports the road's own text and writes
// nothing; an import's mode ends with its close; the close stores the total
// the header's values give.
#include "entry_invoice/closing/fechamento_nota.h"
#include "entry_invoice/detail/bancada_teste.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/nota_entrada.h"

#include "fakes/certificado_empresa.h"
#include "fakes/sefaz_fake.h"
#include "forms/edit_protocol.h"
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/ui/prompts.h"
#include "server/demo_documents.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ne::entry_invoice {
namespace {

using ui::testing::ClickButton;

class FechamentoPorChaveTest : public ::testing::Test {
protected:
    FechamentoPorChaveTest()
    {
        ui::App();
        standIn.Conn().Session().company = 1;
        // A stock purchase that needs no order.
        Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 1, OBRIGATORIO_ORDEM_COMPRA = 0 "
             "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
    }
    ~FechamentoPorChaveTest() override
    {
        teste::FechaBancada(bancada);
    }

    void Exec(const QString& sql, data::Params params = {}) { standIn.Db().ExecSQL(sql, params); }
    void Exec(const char* sql) { Exec(QString::fromUtf8(sql)); }
    QVariant Scalar(const QString& sql, const data::Params& params = {})
    {
        const std::vector<QVariant> row = standIn.Db().SelectRow(sql, params);
        return row.empty() ? QVariant() : row.front();
    }
    // The rows of a query as text, one line each.
    QStringList Linhas(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {})
    {
        data::Query q;
        q.SetDatabase(&standIn.Db());
        q.SQL().SetText(sql);
        for (const auto& [nome, valor] : valores)
            q.ParamByName(QString::fromLatin1(nome)).SetValue(valor);
        q.Open();
        QStringList linhas;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList valores;
            for (int i = 0; i < q.FieldCount(); ++i)
                valores << (q.Fields(i).IsNull() ? QStringLiteral("<null>") : q.Fields(i).AsString());
            linhas << valores.join(u'|');
        }
        return linhas;
    }
    // What a close decides of an invoice, without its keys and numbers.
    QStringList Resultado(double chave)
    {
        const QString k = QString::number(chave, 'f', 0);
        return Linhas(QStringLiteral("SELECT SITUACAO, VALOR_TOTAL, TOTAL_PRODUTOS, IMPORTADA, "
                                     "DATA_BAIXA_DIVERGENCIA FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = ") +
                      k) +
               Linhas(QStringLiteral("SELECT CODIGO_MATERIAL, QUANTIDADE, VALOR_TOTAL FROM VORNA_MAT.ITEM_ENTRADA "
                                     "WHERE SEQUENCIAL_NOTA_ENTRADA = ") +
                      k + QStringLiteral(" ORDER BY VALOR_TOTAL")) +
               Linhas(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = ") +
                      k) +
               Linhas(QStringLiteral("SELECT TIPO, CODIGO_DIVERGENCIA, SITUACAO FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA "
                                     "WHERE SEQUENCIAL_NOTA_ENTRADA = ") +
                      k + QStringLiteral(" ORDER BY TIPO, CODIGO_DIVERGENCIA"));
    }
    // Every row of the invoice in the tables a close writes.
    QStringList Tudo(double chave)
    {
        QStringList linhas;
        for (const char* tabela : {"NOTA_ENTRADA", "ITEM_ENTRADA", "TRIBUTACAO_ENTRADA", "NOTA_ENTRADA_DIVERGENCIA"})
            linhas << Linhas(QStringLiteral("SELECT * FROM VORNA_MAT.%1 WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA ORDER BY 1")
                                 .arg(QString::fromLatin1(tabela)),
                             {{"NOTA", chave}});
        return linhas;
    }

    // A purchase from supplier 102 with two items, created through the
    // record as an importer does: the header's checks run on its post.
    double CriaNota(int numero, const std::function<void(data::Query&)>& ajuste = {})
    {
        NotaEntrada registro;
        registro.EmpresaLista = 1;
        registro.SemFormulario().importacaoXML = true;
        registro.AbrePorChave(-1);
        data::Query& q = *registro.Q_Nota_Entrada;
        q.Append();
        const auto set = [&q](const char16_t* campo, const QVariant& valor) { q.FieldByName(campo).SetValue(valor); };
        set(u"CODIGO_FORNECEDOR", 102);
        set(u"NOTA_ENTRADA", numero);
        set(u"SERIE", QStringLiteral("1"));
        set(u"ESPECIE", QStringLiteral("NF"));
        set(u"DATA_EMISSAO", QDateTime(QDate::currentDate().addDays(-3), QTime(0, 0)));
        set(u"DATA_ENTRADA", QDateTime(QDate::currentDate().addDays(-2), QTime(0, 0)));
        set(u"SEQUENCIAL_CATEGORIA_ENTRADA", 1);
        set(u"ID_MODELO_DOCUMENTO_EFD", 1);
        set(u"CODIGO_MODELO_DOCUMENTO", QStringLiteral("01"));
        set(u"ORIGEM", QStringLiteral("M"));
        set(u"SITUACAO", QStringLiteral("A"));
        set(u"IMPORTADA", 0);
        set(u"TOTAL_PRODUTOS", 300);
        for (const char16_t* zero : {u"DESCONTOS", u"DESPESAS_ACESSORIAS", u"FRETE", u"VALOR_IPI",
                                     u"SUBSTITUICAO_ICMS", u"VALOR_SERVICO", u"VALOR_FCP_ST"})
            set(zero, 0);
        if (ajuste)
            ajuste(q);
        forms::GravaNaTransacao(q, {});
        forms::ConfirmaCache(q);
        const double chave = q.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat();
        int item = 0;
        for (double valor : {100.0, 200.0})
            Exec(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                                "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE, VALOR_UNITARIO_ITEM, VALOR_MERCADORIA, "
                                "VALOR_TOTAL, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO_ICMS, ICMS, VALOR_ICMS_NFE, "
                                "CREDITA_ICMS) VALUES (:ITEM, :NOTA, 2001, 2, 1, :VALOR, :VALOR, :VALOR, '2102', :VALOR, 10, "
                                ":ICMS, 1)"),
                 ne::test::Valores({{"ITEM", chave * 10 + ++item}, {"NOTA", chave}, {"VALOR", valor}, {"ICMS", valor / 10}}));
        return chave;
    }

    ResultadoFechamento FechaSemNinguem(double chave, bool importacao = false)
    {
        ui::UnattendedPrompts semNinguem([this](const QString& linha) { relato << linha; });
        ContextoFechamento contexto(semNinguem);
        contexto.importacao.importacaoXML = importacao;
        return FechaOuReabreNota(chave, contexto);
    }

    // Opens the invoice from the workbench's Alter and closes it with the button.
    void FechaNaTela(double chave)
    {
        if (!bancada)
            bancada = teste::AbreBancada(erros);
        teste::ListaNaNota(*bancada, int(chave));
        ui::testing::WhileModal([] {
            TF_Nota_Entrada_Detalhe_Novo& f = *F_Nota_Entrada_Detalhe_Novo;
            ClickButton(&f, QStringLiteral("b_conferir_nota"));
            if (f.isVisible()) {
                f.MainTable->Cancel();
                ClickButton(&f, QStringLiteral("B_Sair"));
            }
        });
        ClickButton(bancada, QStringLiteral("B_Altera"));
    }

    test::StandInDb standIn;
    ui::testing::ScriptedDialogs dialogs;
    TF_Nota_Entrada_Novo* bancada = nullptr;
    QStringList erros;
    ui::testing::ErrorCollector coletor{erros};
    QStringList relato;
};

TEST_F(FechamentoPorChaveTest, ClosedByKeyWithNobodyWatchingItEndsAsTheWindowsCloseAndShowsNothing)
{
    const double porChave = CriaNota(9601);
    const double naTela = CriaNota(9602);
    ASSERT_EQ(Resultado(porChave), Resultado(naTela));

    EXPECT_TRUE(QApplication::allWidgets().isEmpty());
    const ResultadoFechamento r = FechaSemNinguem(porChave);
    EXPECT_TRUE(QApplication::allWidgets().isEmpty()) << "the unattended close created a widget";
    EXPECT_FALSE(r.reabriu);
    EXPECT_EQ(r.situacao, Scalar(QStringLiteral("SELECT SITUACAO FROM VORNA_MAT.NOTA_ENTRADA "
                                                "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                                 ne::test::Valores({{"NOTA", porChave}}))
                              .toString());
    EXPECT_TRUE(r.situacao == u"F" || r.situacao == u"D" || r.situacao == u"V") << r.situacao.toStdString();
    EXPECT_EQ(r.divergenciasObrigatorias > 0, r.situacao == u"D");
    EXPECT_EQ(r.tipoOperacao, QStringLiteral("I"));

    // The same close through the window, with its divergence list closed when it shows.
    if (r.situacao != u"F")
        ui::testing::WhileModal([] {
            QWidget* lista = QApplication::activeModalWidget();
            if (lista)
                ClickButton(lista, QStringLiteral("B_Sair"));
        });
    FechaNaTela(naTela);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Resultado(porChave).join(u'\n').toStdString(), Resultado(naTela).join(u'\n').toStdString());

    // And reopened by key: the road turns back.
    const ResultadoFechamento volta = FechaSemNinguem(porChave);
    if (r.situacao == u"F") {
        EXPECT_TRUE(volta.reabriu);
        EXPECT_EQ(volta.situacao, QStringLiteral("A"));
    }
}

// A refusal with nobody watching ends the road with the clerk's text, and
// nothing of the invoice is written.
TEST_F(FechamentoPorChaveTest, AnUnattendedRefusalCarriesTheRoadsTextAndWritesNothing)
{
    const double chave = CriaNota(9611);
    const QString k = QString::number(chave, 'f', 0);
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA_PARAMETROS SET UTILIZA_CONSOLE_DIVERGENCIA = 1 WHERE CODIGO_EMPRESA = 1");
    for (const char* sql :
         {"INSERT INTO VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA (ID_NOTA_ENTRADA_DIVERGENCIA, SEQUENCIAL_NOTA_ENTRADA, "
          "CODIGO_DIVERGENCIA, TIPO, SITUACAO, DESCRICAO) VALUES (%1, %1, 'PESO_RECEPCAO', 'A', 'R', 'peso')",
          "INSERT INTO VORNA_MAT.NOTA_ENTRADA_OCORRENCIA (ID_NOTA_ENTRADA_OCORRENCIA, SEQUENCIAL_NOTA_ENTRADA, SITUACAO) "
          "VALUES (%1, %1, 'R')",
          "INSERT INTO VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM (ID_NOTA_ENTRADA_OCORR_ITEM, ID_NOTA_ENTRADA_DIVERGENCIA, "
          "ID_NOTA_ENTRADA_OCORRENCIA, ID_OCORRENCIAS_COMPRAS, SITUACAO) VALUES (%1, %1, %1, 1, 'N')"})
        Exec(QString::fromUtf8(sql).replace(QStringLiteral("%1"), QStringLiteral(":CHAVE")),
             ne::test::Valores({{"CHAVE", chave}}));
    const QStringList antes = Tudo(chave);
    const int janelas = QApplication::allWidgets().size();
    try {
        FechaSemNinguem(chave);
        ADD_FAILURE() << "the close went through";
    } catch (const ui::PromptFailure& falha) {
        EXPECT_EQ(falha.Text(), QStringLiteral("Operação não Permitida!\rFalta a finalização da ocorrência Resolvida "
                                               "pelo Console de Divergência de Compras:\rOcorrência ") +
                                    k + QStringLiteral(" - ACEITAR E SOLICITAR NF COMPLEMENTO"));
    }
    EXPECT_EQ(Tudo(chave).join(u'\n').toStdString(), antes.join(u'\n').toStdString());
    EXPECT_EQ(QApplication::allWidgets().size(), janelas);
}

// An import's mode lives with its own close: the clerk's close after it is
// asked what the import was spared.
TEST_F(FechamentoPorChaveTest, AnImportsModeDoesNotReachTheNextClose)
{
    const auto semEmissao = [](data::Query& q) { q.FieldByName(u"DATA_EMISSAO").Clear(); };
    const double importada = CriaNota(9621, semEmissao);
    const double digitada = CriaNota(9622, semEmissao);
    EXPECT_NO_THROW(FechaSemNinguem(importada, true)) << relato.join(u'\n').toStdString();
    EXPECT_NE(Scalar(QStringLiteral("SELECT SITUACAO FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                     ne::test::Valores({{"NOTA", importada}}))
                  .toString(),
              QStringLiteral("A"));

    dialogs.Expect(QStringLiteral("Data de Emissão deve ser preenchida!"));
    ContextoFechamento clerk(ui::InteractivePrompts());
    EXPECT_THROW(FechaOuReabreNota(digitada, clerk), ne::EAbort);
    EXPECT_EQ(dialogs.Pending(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SITUACAO FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                     ne::test::Valores({{"NOTA", digitada}}))
                  .toString(),
              QStringLiteral("A"));
}

// The close stores the total the header's values give, whatever the row
// held before (a discount typed without leaving its field).
TEST_F(FechamentoPorChaveTest, TheCloseStoresTheTotalTheHeaderGives)
{
    const double chave = CriaNota(9631);
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET TOTAL_PRODUTOS = 50963, DESCONTOS = 500, VALOR_TOTAL = 49963 "
                        "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
         ne::test::Valores({{"NOTA", chave}}));
    FechaSemNinguem(chave);
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT VALOR_TOTAL FROM VORNA_MAT.NOTA_ENTRADA "
                                           "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                            ne::test::Valores({{"NOTA", chave}}))
                         .toDouble(),
                     50463.0);
}

// With the SEFAZ check on, a close asks SEFAZ about the document: an
// authorised NF-e from the inbox gets the recipient's confirmation once,
// a refused confirmation or a cancelled document bars the close, and what
// SEFAZ said stays recorded.
TEST_F(FechamentoPorChaveTest, TheCloseAsksSefazAndConfirmsTheOperationOnce)
{
    test::SefazFake sefaz;
    sefaz.UseForThisProcess();
    qputenv("NE_SEFAZ_TIMEOUT_TOTAL_MS", "20000");
    test::UsaCertificadoDeTeste(standIn.Db());
    Exec("UPDATE VORNA.CONFIG_VORNA SET VALIDA_SITUACAO_NE_FECHAMENTO = 1");
    Exec("UPDATE VORNA_FIS.MODELO_DOCUMENTO_EFD SET ELETRONICO = 1 WHERE ID_MODELO_DOCUMENTO_EFD = 55");
    const QString cnpjFornecedor =
        Scalar(QStringLiteral("SELECT CGC FROM VORNA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = 102"))
            .toString()
            .remove(QRegularExpression(QStringLiteral("[^0-9]")));
    const QString ufFornecedor =
        Scalar(QStringLiteral("SELECT UF FROM VORNA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = 102")).toString();
    const int orgaoFornecedor =
        Scalar(QStringLiteral("SELECT CODIGO_ORGAO_SEFAZ FROM VORNA_MAT.ESTADO WHERE UF = '") + ufFornecedor + u'\'')
            .toInt();
    // An NF-e of supplier 102, in the inbox when asked.
    const auto nfe = [&](int numero, bool naCaixa) {
        const QString chave = server::ChaveAcessoDemo(orgaoFornecedor, QDate::currentDate().addDays(-3), cnpjFornecedor, 55, 1, numero);
        if (naCaixa)
            Exec(QStringLiteral("INSERT INTO VORNA_FIS.MDE_CONSULTARETORNO (ID_MDE_CONSULTARETORNO, CHAVE, NNF, SERIE, "
                                "SITUACAO_NFE) VALUES (:ID, :CHAVE, :NUMERO, '1', 'AUTORIZADA')"),
                 ne::test::Valores({{"ID", numero}, {"CHAVE", chave}, {"NUMERO", numero}}));
        const double seq = CriaNota(numero, [&](data::Query& q) {
            q.FieldByName(u"ESPECIE").SetValue(QStringLiteral("NFE"));
            q.FieldByName(u"CHAVE_ACESSO_NFE").SetValue(chave);
            q.FieldByName(u"ID_MODELO_DOCUMENTO_EFD").SetValue(55);
            q.FieldByName(u"UF_CLIENTE_FORNECEDOR").SetValue(ufFornecedor);
            q.FieldByName(u"CODIGO_MODELO_DOCUMENTO").SetValue(QStringLiteral("55"));
        });
        return std::pair{seq, chave};
    };
    const auto situacao = [&](double seq) {
        return Scalar(QStringLiteral("SELECT SITUACAO FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                      ne::test::Valores({{"NOTA", seq}}))
            .toString();
    };
    const auto historico = [&](const QString& chave) {
        return Linhas(QStringLiteral("SELECT EVENTO, CASE WHEN WEBSERVICE_RETORNO LIKE '%<cStat>135</cStat>%' THEN 'ok' "
                                     "END FROM VORNA_NFE.HISTORICO_MANIFESTO WHERE CHAVE_ACESSO = '") +
                      chave + u'\'');
    };
    const auto eventos = [&] { return sefaz.RequestsOf(QStringLiteral("NFeRecepcaoEvento")).size(); };

    // Authorised and received: confirmed, recorded, closed; the next close
    // finds the confirmation and sends none.
    const auto [confirmada, chaveConfirmada] = nfe(9641, true);
    FechaSemNinguem(confirmada);
    EXPECT_NE(situacao(confirmada), QStringLiteral("A")) << relato.join(u'\n').toStdString();
    ASSERT_EQ(eventos(), 1) << relato.join(u'\n').toStdString();
    EXPECT_TRUE(sefaz.RequestsOf(QStringLiteral("NFeRecepcaoEvento"))[0].body.contains("<tpEvento>210200</tpEvento>"));
    EXPECT_EQ(historico(chaveConfirmada), QStringList{QStringLiteral("1|ok")});
    ASSERT_EQ(situacao(confirmada), QStringLiteral("F"));
    FechaSemNinguem(confirmada);
    EXPECT_EQ(situacao(confirmada), QStringLiteral("A"));
    FechaSemNinguem(confirmada);
    EXPECT_EQ(eventos(), 1);

    // Not from the inbox: nothing to confirm.
    const auto [avulsa, chaveAvulsa] = nfe(9642, false);
    FechaSemNinguem(avulsa);
    EXPECT_NE(situacao(avulsa), QStringLiteral("A"));
    EXPECT_TRUE(historico(chaveAvulsa).isEmpty());
    const qsizetype enviados = eventos();

    // A confirmation SEFAZ refuses bars the close with its reason.
    const auto [recusada, chaveRecusada] = nfe(9643, true);
    sefaz.Then(QStringLiteral("NFeRecepcaoEvento"),
               {.body = test::SefazFake::Envelope(
                    "<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote>"
                    "<tpAmb>1</tpAmb><verAplic>T</verAplic><cOrgao>91</cOrgao><cStat>128</cStat>"
                    "<xMotivo>Lote de Evento Processado</xMotivo><retEvento versao=\"1.00\"><infEvento><tpAmb>1</tpAmb>"
                    "<verAplic>T</verAplic><cOrgao>91</cOrgao><cStat>596</cStat><xMotivo>Rejeicao: Evento apresentado "
                    "apos o prazo permitido para o evento</xMotivo></infEvento></retEvento></retEnvEvento>")});
    try {
        FechaSemNinguem(recusada);
        ADD_FAILURE() << "the close went through";
    } catch (const ui::PromptFailure& falha) {
        EXPECT_EQ(falha.Text(), QStringLiteral("Nota de Entrada 9643, Chave de Acesso ") + chaveRecusada +
                                    QStringLiteral(" não pode ser manifestada pelo seguinte motivo: Rejeicao: Evento "
                                                   "apresentado apos o prazo permitido para o evento!"));
    }
    EXPECT_EQ(situacao(recusada), QStringLiteral("A"));
    EXPECT_TRUE(historico(chaveRecusada).isEmpty());

    // Cancelled at SEFAZ: the inbox learns it, the close is barred, no event.
    const auto [cancelada, chaveCancelada] = nfe(9644, true);
    sefaz.Then(QStringLiteral("NFeDistribuicaoDFe"),
               {.body = test::SefazFake::Distribution(
                    QStringLiteral("138"), QStringLiteral("Documento localizado"),
                    {{"000000000000001", "resNFe_v1.01.xsd",
                      "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>" +
                          chaveCancelada.toLatin1() + "</chNFe><cSitNFe>3</cSitNFe></resNFe>"}})});
    const qsizetype antes = eventos();
    try {
        FechaSemNinguem(cancelada);
        ADD_FAILURE() << "the close went through";
    } catch (const ui::PromptFailure& falha) {
        EXPECT_EQ(falha.Text(), QStringLiteral("Nota de Entrada 9644, Chave de Acesso ") + chaveCancelada +
                                    QStringLiteral(" não pode ser fechada, pois encontra-se com a situação na sefaz de "
                                                   "CANCELADA!"));
    }
    EXPECT_EQ(situacao(cancelada), QStringLiteral("A"));
    EXPECT_EQ(eventos(), antes);
    EXPECT_GT(antes, enviados);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SITUACAO_NFE FROM VORNA_FIS.MDE_CONSULTARETORNO WHERE CHAVE = '") +
                     chaveCancelada + u'\'')
                  .toString(),
              QStringLiteral("CANCELADA"));
}

} // namespace
} // namespace ne::entry_invoice
