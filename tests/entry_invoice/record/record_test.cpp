// The invoice record: the defaults of a new row and its save, the questions
// and the values the checks set, the delete guards, the origin chain.
#include "nota_fixture.h"

#include "entry_invoice/record/nota_entrada_sql.h"
#include "platform/util/abort.h"

namespace ne::entry_invoice::testing {
namespace {

class RecordTest : public NotaTest {
protected:
    // A stored invoice of company 1, open in edit.
    void EditaNota(int sequencial)
    {
        AbreLista();
        ASSERT_TRUE(Q().Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), double(sequencial)));
        Q().Edit();
    }
    void Grava()
    {
        forms::GravaNaTransacao(Q(), {});
        forms::ConfirmaCache(Q());
    }
};

TEST_F(RecordTest, ANewInvoiceTakesItsDefaultsAndIsWrittenWithThem)
{
    AbreLista();
    detalhe.edicao = [this](data::Query& q) { PreencheNotaValida(q); };
    nota.Novo();
    EXPECT_EQ(detalhe.chamadas.mid(0, 2),
              (QStringList{QStringLiteral("PreparaNovo"), QStringLiteral("HabilitaFornecedorOuCliente 0")}));
    EXPECT_TRUE(detalhe.chamadas.contains(QStringLiteral("BloqueiaCategoria")));
    EXPECT_TRUE(detalhe.chamadas.contains(QStringLiteral("BloqueiaEmpresa")));
    const double sequencial = Q().FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat();
    EXPECT_GE(sequencial, 1000) << "from the invoice sequence";
    const std::vector<QVariant> gravada = db.SelectRow(
        QStringLiteral("SELECT CODIGO_EMPRESA, TIPO_FRETE, SITUACAO, ORIGEM, CONFERIDA, CODIGO_INDICE, "
                       "TIPO_DOCUMENTOS_RELACIONADOS, SENHA, DATA_ENTRADA, DESCONTOS, IMPORTADA FROM "
                       "VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
        ne::test::Valores({{"NOTA", sequencial}}));
    ASSERT_FALSE(gravada.empty());
    EXPECT_EQ(gravada[0].toInt(), 1);
    EXPECT_EQ(gravada[1].toString(), QStringLiteral("C"));
    EXPECT_EQ(gravada[2].toString(), QStringLiteral("A"));
    EXPECT_EQ(gravada[3].toString(), QStringLiteral("M"));
    EXPECT_EQ(gravada[4].toString(), QStringLiteral("N"));
    EXPECT_EQ(gravada[5].toInt(), 1);
    EXPECT_EQ(gravada[6].toString(), QStringLiteral("NE"));
    EXPECT_GT(gravada[7].toInt(), 0) << "the ticket number";
    EXPECT_EQ(gravada[8].toDateTime().date(), QDate::currentDate());
    EXPECT_EQ(gravada[9].toDouble(), 0);
    EXPECT_EQ(gravada[10].toInt(), 0);
}

TEST_F(RecordTest, ACompanyOfCountry598StartsWithSeriesA)
{
    nota.EmpresaLista = 3;
    AbreLista(3);
    Q().Insert();
    EXPECT_EQ(Q().FieldByName(u"CODIGO_EMPRESA").AsInteger(), 3);
    EXPECT_EQ(Q().FieldByName(u"SERIE").AsString(), QStringLiteral("A"));
    // With an electronic model the series is then refused.
    PreencheNotaValida(Q());
    Q().FieldByName(u"SERIE").SetValue(QStringLiteral("A"));
    Q().FieldByName(u"ID_MODELO_DOCUMENTO_EFD").SetValue(55);
    Q().FieldByName(u"CHAVE_ACESSO_NFE").SetValue(QStringLiteral("41240523456789000195550010000458711000458713"));
    dialogs.Expect(QStringLiteral("Permitido Apenas Série Numérica"));
    Q().Post();
    EXPECT_EQ(Q().State(), data::dsInsert);
}

TEST_F(RecordTest, WithoutADetailFormNewAndAlterSayTheyAreNotAvailable)
{
    nota.SetDetalhe(nullptr);
    AbreLista();
    for (const auto& acao : {std::function<void()>([this] { nota.Novo(); }), std::function<void()>([this] {
                                 nota.Altera();
                             })}) {
        try {
            acao();
            ADD_FAILURE() << "the action pretended to work";
        } catch (const core::EFuncaoIndisponivel& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Função não disponível: a tela de "
                                                                                  "detalhe da nota de entrada")));
        }
    }
    EXPECT_EQ(Q().State(), data::dsBrowse);
}

TEST_F(RecordTest, TheDuplicateSpeciesQuestionDecidesThePost)
{
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, "
                        "NOTA_ENTRADA, SERIE, ESPECIE, ORIGEM, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE) "
                        "VALUES (901, 102, 1, 9001, '1', 'nf', 'M', 'A', 1, 1)"));
    InsereNotaValida();
    dialogs.Expect(QStringLiteral("divergindo apenas caracteres em maiúsculo ou minúsculo"), ui::mrNo);
    Q().Post();
    EXPECT_EQ(Q().State(), data::dsInsert) << "No keeps the row being typed, without another message";
    dialogs.Expect(QStringLiteral("Deseja realmente gravar essa Nota Fiscal?"), ui::mrYes);
    Q().Post();
    EXPECT_EQ(Q().State(), data::dsBrowse);
}

TEST_F(RecordTest, AKeyDivergenceOfAnUnattendedImportIsShownAndTheInvoiceKept)
{
    InsereNotaValida();
    Q().FieldByName(u"ID_MODELO_DOCUMENTO_EFD").SetValue(55);
    Q().FieldByName(u"CHAVE_ACESSO_NFE").SetValue(QStringLiteral("41240523456789000195550010000458711000458719"));
    dialogs.Expect(QString());
    Q().Post();
    EXPECT_EQ(Q().State(), data::dsBrowse);
    EXPECT_FALSE(dialogs.Seen().empty());
    EXPECT_EQ(dialogs.Seen().back().type, ui::mtWarning);
}

TEST_F(RecordTest, APaperModelOrALockedKeyFieldClearsTheTypedKey)
{
    InsereNotaValida();
    Q().FieldByName(u"CHAVE_ACESSO_NFE").SetValue(QStringLiteral("41240523456789000195550010000458711000458713"));
    Q().Post();
    EXPECT_TRUE(Q().FieldByName(u"CHAVE_ACESSO_NFE").IsNull());

    detalhe.chaveHabilitada = false;
    Q().Edit();
    Q().FieldByName(u"ID_MODELO_DOCUMENTO_EFD").SetValue(55);
    Q().FieldByName(u"CHAVE_ACESSO_NFE").SetValue(QStringLiteral("41240523456789000195550010000458711000458713"));
    Q().Post();
    EXPECT_TRUE(Q().FieldByName(u"CHAVE_ACESSO_NFE").IsNull());
}

TEST_F(RecordTest, AnInvoiceWhoseOwnDocumentIsCancelledIsSavedCancelled)
{
    Exec(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 1"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET UTILIZA_PERMISSAO_USUARIO = 0 "
                        "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 3"));
    EditaNota(10);
    Q().FieldByName(u"CODIGO_MODELO_DOCUMENTO").SetValue(QStringLiteral("01"));
    Q().FieldByName(u"ID_MODELO_DOCUMENTO_EFD").SetValue(1);
    Grava();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SITUACAO FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 10"))
                  .toString(),
              QStringLiteral("C"));
}

TEST_F(RecordTest, ANewPrintedReturnIsNumberedFromTheCounterAfterEveryQuestion)
{
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET UTILIZA_PERMISSAO_USUARIO = 0 "
                        "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 3"));
    InsereNotaValida();
    Q().FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").SetValue(3);
    Q().FieldByName(u"CODIGO_FORNECEDOR").SetValue(QVariant());
    Q().FieldByName(u"RAZAO_SOCIAL_FORNECEDOR").SetValue(QVariant());
    Q().FieldByName(u"CODIGO_CLIENTE").SetValue(501);
    // A discount above the products leaves the total negative.
    Q().FieldByName(u"DESCONTOS").SetValue(101);
    // A refusal after the questions draws no number.
    dialogs.Expect(QStringLiteral("não pode ser negativo"));
    Q().Post();
    Q().FieldByName(u"DESCONTOS").SetValue(0);
    Grava();
    EXPECT_EQ(Q().FieldByName(u"ORIGEM").AsString(), QStringLiteral("D"));
    EXPECT_EQ(Q().FieldByName(u"NOTA_ENTRADA").AsInteger(), 701) << "the next number of the company's returns";
}

TEST_F(RecordTest, TheStoredTotalIsTheHeadersSumUnlessTheInvoiceWasImported)
{
    const auto totalGravado = [this] {
        data::Params chave;
        chave.CreateParam(data::ftFloat, QStringLiteral("CHAVE"))
            .SetValue(Q().FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat());
        return db.SelectRow(QStringLiteral("SELECT VALOR_TOTAL FROM VORNA_MAT.NOTA_ENTRADA "
                                           "WHERE SEQUENCIAL_NOTA_ENTRADA = :CHAVE"),
                            chave)[0]
            .toDouble();
    };
    InsereNotaValida();
    // Amounts changed without leaving their fields: the typed total is stale.
    Q().FieldByName(u"DESCONTOS").SetValue(7.5);
    Q().FieldByName(u"FRETE").SetValue(2.25);
    Grava();
    EXPECT_DOUBLE_EQ(totalGravado(), 94.75);

    // An imported invoice keeps its document's own total.
    nota.SetDetalhe(nullptr);
    nota.SemFormulario().importacaoXML = true;
    Q().Edit();
    Q().FieldByName(u"VALOR_TOTAL").SetValue(95.1);
    Grava();
    EXPECT_DOUBLE_EQ(totalGravado(), 95.1);
}

TEST_F(RecordTest, ADifferentReceptionDateIsAskedAndTakenOnYes)
{
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET POSSUI_RECEPCAO_FISICA = 1 "
                        "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"));
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_DOCUMENTO, "
                        "NUMERO_NOTA_ENTRADA, SERIE, ID_ENTIDADE, DATA_RECEPCAO) "
                        "VALUES (52, 1, 'N', 9001, '1', 102, TRUNC(SYSDATE) + 1)"));
    InsereNotaValida();
    dialogs.Expect(QStringLiteral("Deseja atualizar a Data Entrada da Nota? (S/N)"), ui::mrNo);
    Q().Post();
    EXPECT_EQ(Q().State(), data::dsInsert);
    dialogs.Expect(QStringLiteral("Recepção Física no. 52"), ui::mrYes);
    Q().Post();
    EXPECT_EQ(Q().FieldByName(u"DATA_ENTRADA").AsDateTime().date(), QDate::currentDate().addDays(1));
}

TEST_F(RecordTest, DeletesStopAtPurchaseOrdersAndAtRelatedDocuments)
{
    AbreLista();
    struct Caso {
        int sequencial;
        const char* mensagem;
    };
    for (const Caso caso : {Caso{2, "NÃO FOI POSSÍVEL EXCLUIR A NOTA PORQUE POSSUI ORDEM DE COMPRA"},
                            Caso{1, "Nota Possui Documentos Relacionados. Por favor, verifique! "}}) {
        ASSERT_TRUE(Q().Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), double(caso.sequencial)));
        dialogs.Expect(QStringLiteral("Deseja excluir registro?"), ui::mrYes);
        dialogs.Expect(QString::fromUtf8(caso.mensagem));
        nota.Exclui();
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                         ne::test::Valores({{"NOTA", caso.sequencial}}))
                      .toInt(),
                  1);
        EXPECT_TRUE(Q().Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), double(caso.sequencial))) << "the row is back";
    }
    ASSERT_TRUE(Q().Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), 4.0));
    dialogs.Expect(QStringLiteral("Deseja excluir registro?"), ui::mrYes);
    nota.Exclui();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 4"))
                  .toInt(),
              0);
}

TEST_F(RecordTest, TheOriginChainEndsAtItsFirstInvoiceAndStopsOnACycle)
{
    // 9300 complements 9200, which complements 9100.
    for (const auto& [seq, numero, complemento] : {std::tuple{930, 9300, 9200}, std::tuple{920, 9200, 9100},
                                                   std::tuple{910, 9100, 0}})
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, "
                            "CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, NOTA_COMPLEMENTO, SERIE_COMPLEMENTO, ORIGEM, SITUACAO, "
                            "SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE) VALUES (:NOTA, 101, 1, :NUMERO, '1', :COMPLEMENTO, "
                            ":SERIE, 'M', 'A', 4, 1)"),
             ne::test::Valores({{"NOTA", seq},
                                {"NUMERO", numero},
                                {"COMPLEMENTO", complemento == 0 ? QVariant() : QVariant(complemento)},
                                {"SERIE", complemento == 0 ? QVariant() : QVariant(QStringLiteral("1"))}}));
    const TRetornoNFOrigem inicio{1, 999, 101, 0, 9400, QStringLiteral("1"), 9300, QStringLiteral("1")};
    const TRetornoNFOrigem origem = NotaEntrada::BuscaNFOrigem(inicio);
    EXPECT_EQ(origem.sequencial_nota_entrada, 910);
    EXPECT_EQ(origem.Nota_Entrada, 9100);

    // 9100 now complements 9300: the chain comes back and must end.
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET NOTA_COMPLEMENTO = 9300, SERIE_COMPLEMENTO = '1' "
                        "WHERE SEQUENCIAL_NOTA_ENTRADA = 910"));
    const TRetornoNFOrigem ciclo = NotaEntrada::BuscaNFOrigem(inicio);
    EXPECT_EQ(ciclo.sequencial_nota_entrada, 910) << "the last invoice met before the chain repeats";

    const TRetornoNFOrigem sozinha{1, 999, 101, 0, 9400, QStringLiteral("1"), 1234, QStringLiteral("7")};
    EXPECT_EQ(NotaEntrada::BuscaNFOrigem(sozinha).sequencial_nota_entrada, 999) << "no stored origin: itself";
}

TEST_F(RecordTest, APostOfAConsoleCompanyFreesItsDivergenceOccurrences)
{
    nota.UtilizaConsoleDivergencia = 1;
    InsereNotaValida();
    Q().Post();
    EXPECT_EQ(standIn.Conn().Session().values.value(QStringLiteral("OCORRENCIA_DESVINCULADA")).toDouble(),
              Q().FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat());
}

} // namespace
} // namespace ne::entry_invoice::testing
