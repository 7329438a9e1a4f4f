// "&Importar" driven as a clerk does on the real samples, against the
// loopback SEFAZ: the invoice lands whole (header, items, learned mappings,
// payables, the XML as received), is closed and its receipt confirmed; every
// refusal and every failure on the way leaves nothing behind.
#include "../entry_invoice/record/nota_fixture.h"
#include "amostras.h"
#include "gravacao_fixture.h"
#include "mapeamento_fixture.h"

#include "xml_import/nota_entrada_de_para_v3.h"

#include "fakes/certificado_empresa.h"
#include "fakes/loopback_service.h"
#include "fakes/sefaz_fake.h"

#include "platform/data/memtable.h"
#include "platform/data/query.h"
#include "platform/office/office_suite.h"
#include "platform/ui/controls.h"
#include "support/report_pdf.h"
#include "support/scoped_env.h"

#include <QDateTime>
#include <QFile>

namespace ne::xml_import {
namespace {

using testing::Executa;
using testing::kCategoriaTeste;
using testing::Linha;

const QString kChave = QStringLiteral("15231207933914000154550010006643501427015088");

class GravacaoImportacaoTest : public entry_invoice::testing::NotaTest {
protected:
    GravacaoImportacaoTest()
    {
        fake.UseForThisProcess();
        testing::PreparaAmostraReforma(db);
        // The demo user, allowed the company's default title species.
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
    }

    std::unique_ptr<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo> Abre(const char* amostra, const QString& especie,
                                                                    const QString& chave)
    {
        return testing::AbreDocumento(testing::Amostra(amostra), especie, chave);
    }
    static void DaCategoria(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form, const QDate& entrada, int categoria)
    {
        testing::InformaCategoria(form, entrada, categoria);
    }
    QString Importa(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form) { return testing::PressionaImportar(form); }
    long long Conta(const char* sql, std::initializer_list<QVariant> valores = {})
    {
        return testing::ContaLinhas(db, sql, valores);
    }
    // Rows the save writes, all tables together.
    long long Gravado()
    {
        return Conta("SELECT (SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA) + (SELECT COUNT(*) FROM "
                     "VORNA_MAT.ITEM_ENTRADA) + (SELECT COUNT(*) FROM VORNA_FIN.TITULO_PAGAR) + (SELECT COUNT(*) FROM "
                     "VORNA_MAT.DEPARA_NATUREZA_OPERACAO) + (SELECT COUNT(*) FROM VORNA_MAT.DEPARA_SITUACAO_TRIBUTARIA) "
                     "+ (SELECT COUNT(*) FROM VORNA_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI) + (SELECT COUNT(*) FROM "
                     "VORNA_MAT.DEPARA_ST_PIS_COFINS) + (SELECT COUNT(*) FROM VORNA_MAT.MATERIAL_FORNECEDOR) + "
                     "(SELECT COUNT(*) FROM VORNA_MAT.CONVERSAO_UNIDADE) + (SELECT COUNT(*) FROM "
                     "VORNA_NFE.HISTORICO_MANIFESTO) FROM DUAL");
    }
    // The sample mapped for category 90 as the clerk leaves it.
    std::unique_ptr<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo> NfeMapeada()
    {
        auto form = Abre("nfe-4.00-ibs-cbs.xml", QStringLiteral("NFE"), kChave);
        DaCategoria(*form, QDate::currentDate(), kCategoriaTeste);
        EXPECT_FALSE(form->RxMemoryData->IsEmpty()) << erros.join(u'\n').toStdString();
        return form;
    }
    // The sample's key carries another emitter and month than its header: the
    // close warns about it on the way, as it would for a clerk.
    void EsperaFechamento() { dialogs.Expect(QStringLiteral("Divergencia entre Chave de Acesso e Informação Digitada")); }
    void EsperaSucesso()
    {
        EsperaFechamento();
        dialogs.Expect(QStringLiteral("Documento 664350 - Dados Importados com sucesso."));
    }

    test::SefazFake fake;
};

TEST_F(GravacaoImportacaoTest, AMappedNfeIsStoredWholeClosedAndConfirmed)
{
    auto form = NfeMapeada();
    const std::string recebido = testing::Amostra("nfe-4.00-ibs-cbs.xml");
    EsperaSucesso();
    const QString falha = Importa(*form);
    ASSERT_EQ(falha, QString()) << erros.join(u'\n').toStdString();
    dialogs.VerifyDone();

    const auto nota = Linha(db,
                            "SELECT SEQUENCIAL_NOTA_ENTRADA, NOTA_ENTRADA, ESPECIE, CHAVE_ACESSO_NFE, VALOR_TOTAL, "
                            "BASE_CALCULO_IBS_CBS, VALOR_TOTAL_PRESUMIDO_IBS, DESCONTOS, FRETE, SUBSTITUICAO_ICMS, "
                            "TIPO_FRETE, UF_PLACA, IMPORTADA, ARQUIVO_XML, DATA_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA "
                            "WHERE CHAVE_ACESSO_NFE = :P0",
                            {kChave});
    ASSERT_FALSE(nota.empty());
    const double seq = nota[0].toDouble();
    EXPECT_EQ(seq, form->SequencialGravado());
    EXPECT_EQ(nota[1].toInt(), 664350);
    EXPECT_EQ(nota[2].toString(), QStringLiteral("NFe"));
    // The reform's IBS and CBS stand beside the total, which is the document's vNF.
    EXPECT_DOUBLE_EQ(nota[4].toDouble(), 164746.81);
    EXPECT_DOUBLE_EQ(nota[5].toDouble(), 2000.50);
    EXPECT_DOUBLE_EQ(nota[6].toDouble(), 43.10);
    EXPECT_DOUBLE_EQ(nota[7].toDouble(), 45.80);
    EXPECT_DOUBLE_EQ(nota[8].toDouble(), 30);
    EXPECT_DOUBLE_EQ(nota[9].toDouble(), 6640.46);
    EXPECT_EQ(nota[10].toString(), QStringLiteral("C"));
    EXPECT_EQ(nota[11].toString(), QStringLiteral("PA"));
    EXPECT_EQ(nota[12].toInt(), 1);
    const QByteArray xml = nota[13].toByteArray();
    EXPECT_EQ(xml.size(), qsizetype(recebido.size()));
    EXPECT_TRUE(xml == QByteArray::fromStdString(recebido));
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :P0", {kChave}), 1);

    const auto item = Linha(db,
                            "SELECT VALOR_MERCADORIA, VALOR_IBS, VALOR_CBS, VALOR_IBS_UF_GOV, VALOR_CBS_GOV, "
                            "VALOR_PIS_NFE, VALOR_COFINS_NFE FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0",
                            {seq});
    ASSERT_FALSE(item.empty());
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0", {seq}), 1);
    EXPECT_DOUBLE_EQ(item[0].toDouble(), 13.48);
    EXPECT_DOUBLE_EQ(item[1].toDouble(), 41);
    EXPECT_DOUBLE_EQ(item[2].toDouble(), 101);
    EXPECT_EQ(item[3].toDouble(), 0);
    EXPECT_EQ(item[4].toDouble(), 0);
    EXPECT_DOUBLE_EQ(item[5].toDouble(), 824.28);
    EXPECT_DOUBLE_EQ(item[6].toDouble(), 3796.69);

    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("SEQ")).SetAsFloat(seq);
    auto cursor = db.OpenQuery(QStringLiteral("SELECT NUMERO_TITULO, VALOR, DATA_VENCIMENTO, DATA_EMISSAO FROM "
                                              "VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQ ORDER BY "
                                              "NUMERO_TITULO"),
                               p);
    QStringList titulos;
    std::vector<QVariant> r;
    while (cursor->Fetch(r)) {
        titulos << QStringLiteral("%1 %2 %3").arg(r[0].toString(), QString::number(r[1].toDouble(), 'f', 2),
                                                  r[2].toDateTime().date().toString(QStringLiteral("dd/MM/yyyy")));
        EXPECT_EQ(r[3].toDateTime().date(), QDate::currentDate());
    }
    EXPECT_EQ(titulos, (QStringList{QStringLiteral("664350-1 54915.05 31/12/2023"),
                                    QStringLiteral("664350-2 54915.05 10/01/2024"),
                                    QStringLiteral("664350-3 54916.71 20/01/2024")}));

    // The close ran and the receipt was confirmed once, and recorded.
    EXPECT_NE(Linha(db, "SELECT SITUACAO FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0", {seq})
                  .front()
                  .toString(),
              QStringLiteral("A"));
    const auto eventos = fake.RequestsOf(QStringLiteral("NFeRecepcaoEvento"));
    ASSERT_EQ(eventos.size(), 1);
    EXPECT_TRUE(eventos.front().body.contains("210200"));
    EXPECT_EQ(Linha(db, "SELECT EVENTO FROM VORNA_NFE.HISTORICO_MANIFESTO WHERE CHAVE_ACESSO = :P0", {kChave})
                  .front()
                  .toString(),
              QStringLiteral("1"));
    // The mapping was learned for the category.
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_MAT.DEPARA_NATUREZA_OPERACAO WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :P0 "
                    "AND CODIGO_NATUREZA_OPERACAO_DE = '5405' AND CODIGO_NATUREZA_OPERACAO_PARA = '1403'",
                    {kCategoriaTeste}),
              1);
}

// After the commit the workbench opens the stored invoice for review; an
// opening that fails says the invoice is stored.
TEST_F(GravacaoImportacaoTest, TheWorkbenchOpensTheStoredInvoiceForReview)
{
    auto form = NfeMapeada();
    std::vector<std::pair<double, double>> aberturas;
    form->abreNotaImportada = [&aberturas](double empresa, double sequencial) {
        aberturas.emplace_back(empresa, sequencial);
        throw data::DataError(QStringLiteral("a lista não abriu"));
    };
    EsperaSucesso();
    EXPECT_EQ(Importa(*form),
              QStringLiteral("Documento 664350 importado, mas a etapa \"abertura da nota\" falhou: a lista não abriu"));
    ASSERT_EQ(aberturas.size(), 1u);
    EXPECT_EQ(aberturas.front().first, form->CodigoEmpresa);
    EXPECT_EQ(aberturas.front().second, form->SequencialGravado());
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :P0", {kChave}), 1);
}

TEST_F(GravacaoImportacaoTest, ChecksBeforeTheSaveWriteNothing)
{
    const long long antes = Gravado();
    {
        auto form = NfeMapeada();
        form->edt_Data->Clear();
        dialogs.Expect(QStringLiteral("Operação não realizada! Data Entrada deve ser informada"));
        EXPECT_EQ(Importa(*form), QStringLiteral("<abort>"));
        dialogs.VerifyDone();
    }
    {
        auto form = NfeMapeada();
        form->edt_Data->SetDate(QDate::currentDate().addDays(1));
        dialogs.Expect(QStringLiteral("Data Entrada não pode ser superior a data atual."));
        EXPECT_EQ(Importa(*form), QStringLiteral("<abort>"));
        dialogs.VerifyDone();
    }
    {
        // The supplier of a payable differs from the invoice's, and the clerk says No.
        auto form = NfeMapeada();
        form->RxMTitulos->First();
        form->RxMTitulos->Edit();
        form->RxMTitulos->FieldByName(u"Fornecedor").SetAsFloat(9101);
        form->RxMTitulos->Post();
        dialogs.Expect(QStringLiteral("O Fornecedor informado no Título a Pagar é diferente"), ui::mrNo);
        dialogs.Expect(QStringLiteral("Operação não realizada!"));
        EXPECT_EQ(Importa(*form), QStringLiteral("<abort>"));
        dialogs.VerifyDone();
    }
    EXPECT_EQ(Gravado(), antes);
}

TEST_F(GravacaoImportacaoTest, PayablesMustAddUpToTheDocumentsTotalToTheCent)
{
    for (const auto& [ultimo, passa] : {std::pair{54916.714, true}, std::pair{54916.70, false}}) {
        SCOPED_TRACE(ultimo);
        auto form = NfeMapeada();
        form->RxMTitulos->Last();
        form->RxMTitulos->Edit();
        form->RxMTitulos->FieldByName(u"Valor").SetAsFloat(ultimo);
        form->RxMTitulos->Post();
        if (passa) {
            EsperaSucesso();
            EXPECT_EQ(Importa(*form), QString()) << erros.join(u'\n').toStdString();
        } else {
            dialogs.Expect(QStringLiteral("Valor dos Títulos não confere com os itens da nota."));
            EXPECT_TRUE(Importa(*form).startsWith(QStringLiteral("Erro ao importar nota 664350 - ")));
        }
        dialogs.VerifyDone();
    }
}

TEST_F(GravacaoImportacaoTest, ASenderThatIsNoSupplierIsRefused)
{
    auto form = NfeMapeada();
    Executa(db, "DELETE FROM VORNA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = 9102");
    const long long antes = Gravado();
    EXPECT_EQ(Importa(*form), QStringLiteral("Erro ao importar nota 664350 -  - Atenção! Para notas de entrada a entidade "
                                             "cadastrada deve ser um Fornecedor."));
    EXPECT_EQ(form->codFornec, 0);
    EXPECT_EQ(Gravado(), antes);
}

// A failure at any write step leaves no row anywhere and the form as it was;
// the next save takes new keys and stores the invoice.
TEST_F(GravacaoImportacaoTest, AFailureAtAnyWriteStepLeavesNothing)
{
    const long long antes = Gravado();
    std::vector<double> chavesVistas;
    for (const char* etapa :
         {"cabecalho", "produtos do fornecedor", "mapeamentos", "itens", "custos", "titulos", "referencias", "xml"}) {
        SCOPED_TRACE(etapa);
        auto form = NfeMapeada();
        const int itens = form->RxMemoryData->RecordCount();
        form->AntesDaEtapa = [etapa](const QString& nome) {
            if (nome == QString::fromLatin1(etapa))
                throw data::DataError(QStringLiteral("falha de teste"));
        };
        EXPECT_EQ(Importa(*form), QStringLiteral("Erro ao importar nota 664350 - falha de teste"));
        EXPECT_EQ(Gravado(), antes);
        EXPECT_FALSE(db.InTransaction());
        EXPECT_EQ(form->RxMemoryData->RecordCount(), itens);
        EXPECT_EQ(form->RxMTitulos->RecordCount(), 3);
    }
    auto form = NfeMapeada();
    EsperaSucesso();
    EXPECT_EQ(Importa(*form), QString()) << erros.join(u'\n').toStdString();
    dialogs.VerifyDone();
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :P0", {kChave}), 1);
}

// An advance the clerk linked is tied to the new invoice; one linked to an
// invoice without a total is refused and nothing is stored.
TEST_F(GravacaoImportacaoTest, ALinkedAdvanceNeedsTheInvoicesTotal)
{
    Executa(db, "INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, "
                "VALOR_TITULO, VALOR, DATA_VENCIMENTO, CODIGO_FORNECEDOR, ORIGEM) VALUES (98021, 1, 'AD-21', :P0, :P0, "
                ":P1, 9102, 'A')",
            {1000.0, QDateTime(QDate(2023, 12, 15), QTime(0, 0))});
    for (const bool semTotal : {true, false}) {
        SCOPED_TRACE(semTotal);
        // Declined when offered: the clerk links it by hand below.
        dialogs.Expect(QStringLiteral("Foi localizado um título de adiantamento lançado para esse fornecedor."),
                       ui::mrNo);
        auto form = NfeMapeada();
        data::MemTable& titulos = *form->RxMTitulos;
        titulos.First();
        titulos.Edit();
        titulos.FieldByName(u"Adiantamento").SetAsInteger(1);
        titulos.FieldByName(u"SequencialTitulo").SetAsFloat(98021);
        titulos.Post();
        const long long antes = Gravado();
        if (semTotal) {
            form->nValotTotalNF = 0;
            EXPECT_EQ(Importa(*form), QStringLiteral("Erro ao importar nota 664350 - Atenção! Não é possível "
                                                     "adicionar título, pois o valor total da nota é igual a zero!"));
            EXPECT_EQ(Gravado(), antes);
            EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 98021 AND "
                            "SEQUENCIAL_NOTA_ENTRADA IS NULL"),
                      1);
        } else {
            EsperaSucesso();
            EXPECT_EQ(Importa(*form), QString()) << erros.join(u'\n').toStdString();
            EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_FIN.TITULO_PAGAR T JOIN VORNA_MAT.NOTA_ENTRADA N ON "
                            "N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA WHERE T.SEQUENCIAL_TITULO_PAGAR = "
                            "98021 AND N.CHAVE_ACESSO_NFE = :P0",
                            {kChave}),
                      1);
            EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_FIN.TITULO_PAGAR T JOIN VORNA_MAT.NOTA_ENTRADA N ON "
                            "N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA WHERE N.CHAVE_ACESSO_NFE = :P0",
                            {kChave}),
                      3)
                << "the advance stands for the first duplicate";
        }
        dialogs.VerifyDone();
    }
}

TEST_F(GravacaoImportacaoTest, AStoredKeyIsRefusedAndTheSaveNeverJoinsOpenWork)
{
    {
        auto form = NfeMapeada();
        EsperaSucesso();
        ASSERT_EQ(Importa(*form), QString()) << erros.join(u'\n').toStdString();
        dialogs.VerifyDone();
    }
    const long long antes = Gravado();
    {
        auto form = NfeMapeada();
        EXPECT_TRUE(Importa(*form).startsWith(QStringLiteral(
            "Erro ao importar nota 664350 - Uma nota de entrada com esta chave de acesso já existe cadastrada no sistema")));
    }
    {
        auto form = NfeMapeada();
        db.StartTransaction();
        EXPECT_TRUE(Importa(*form).contains(QStringLiteral("transação já aberta")));
        EXPECT_TRUE(db.InTransaction());
        db.Rollback();
    }
    EXPECT_EQ(Gravado(), antes);
}

TEST_F(GravacaoImportacaoTest, ARefusedConfirmationSaysTheInvoiceIsStored)
{
    auto form = NfeMapeada();
    fake.Then(QStringLiteral("NFeRecepcaoEvento"),
              {200, test::SefazFake::Envelope(
                        "<nfeRecepcaoEventoNFResult xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4\">"
                        "<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><cStat>128</cStat>"
                        "<retEvento versao=\"1.00\"><infEvento><cStat>650</cStat><xMotivo>Rejeicao: Evento de "
                        "\"Ciencia da Emissao\" para NF-e Cancelada</xMotivo></infEvento></retEvento></retEnvEvento>"
                        "</nfeRecepcaoEventoNFResult>")});
    EsperaFechamento();
    dialogs.Expect(QStringLiteral("Chave de Acesso ") + kChave + QStringLiteral(" não pode ser manifestada pelo seguinte motivo: "));
    const QString falha = Importa(*form);
    dialogs.VerifyDone();
    EXPECT_TRUE(falha.startsWith(QStringLiteral("Documento 664350 importado, mas a etapa \"confirmação da operação\" "
                                                 "falhou: Chave de Acesso ")))
        << falha.toStdString();
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :P0", {kChave}), 1);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_NFE.HISTORICO_MANIFESTO WHERE CHAVE_ACESSO = :P0", {kChave}), 0);
}

}  // namespace
}  // namespace ne::xml_import

namespace ne::xml_import {
namespace {

const QString kChaveCte = QStringLiteral("42240302484555000343570020003396861082134657");
const QString kChaveReferida = QStringLiteral("02394910232349239234934138491040891884149930");
constexpr int kCategoriaFrete = 92;

class GravacaoCteTest : public GravacaoImportacaoTest {
protected:
    GravacaoCteTest()
    {
        Executa(db,
                "INSERT INTO VORNA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, DEVOLUCAO, FRETE, "
                "NOTA_COMPLEMENTO, ATIVA, CREDITA_ICMS, CREDITA_IPI, SERVICOS, PERMITIR_TRANSP_INTERESTADUAL, "
                "RELACIONAR_DOCUMENTOS, OBRIGATORIO_ORDEM_COMPRA) VALUES (:P0, 'FRETE SOBRE COMPRAS', 0, 1, 0, 1, 0, 0, "
                "0, 1, 1, 0)",
                {kCategoriaFrete});
        Executa(db, "INSERT INTO VORNA_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, DESCRICAO, NOME, TIPO_NATUREZA, "
                    "OPERACAO) VALUES ('1353', 'FRETE', 'FRETE', 'DE', 'E')");
        Executa(db, "INSERT INTO VORNA_MAT.ESTADO (UF, NOME, FUSO_HORARIO, CODIGO_ORGAO_SEFAZ, CODIGO_REGIAO_UF) "
                    "SELECT 'RS', 'RIO GRANDE DO SUL', '-03:00', 43, 4 FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM "
                    "VORNA_MAT.ESTADO WHERE UF = 'RS')");
    }
    // The CT-e with its freight row completed by the clerk.
    std::unique_ptr<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo> CteMapeado()
    {
        auto form = Abre("cte-4.00.xml", QStringLiteral("CTE"), kChaveCte);
        DaCategoria(*form, QDate::currentDate(), kCategoriaFrete);
        data::MemTable& t = *form->RxMemoryData;
        EXPECT_EQ(t.RecordCount(), 1) << erros.join(u'\n').toStdString();
        t.First();
        t.Edit();
        for (const auto& [campo, valor] : {std::pair{u"ProdutoPara", "7101"}, std::pair{u"CfopPara", "1353"},
                                           std::pair{u"IcmsPara", "090"}, std::pair{u"IpiPara", "49"},
                                           std::pair{u"CofinsPara", "70"}})
            t.FieldByName(campo).SetAsString(QString::fromLatin1(valor));
        t.Post();
        return form;
    }
    // The referenced invoice, stored and in the state given.
    void Referida(const char* situacao)
    {
        Executa(db,
                "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, "
                "NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, SITUACAO, CHAVE_ACESSO_NFE, "
                "ORIGEM) VALUES (990001, 9101, 1, 923413, '1', 'NFe', SYSDATE, SYSDATE, 100, :P0, :P1, 'M')",
                {QString::fromLatin1(situacao), kChaveReferida});
    }
};

TEST_F(GravacaoCteTest, AReferenceNotStoredOrNotClosedStopsTheSave)
{
    const long long antes = Gravado();
    {
        auto form = CteMapeado();
        dialogs.Expect(QStringLiteral("Atenção! Não foi encontrada a Nota de Entrada ou Saída correspondente a Nota "
                                      "informada em \"Documentos Referenciados\"!\rChave de acesso: ") +
                       kChaveReferida + QStringLiteral("\rÉ necessário lança-la primeiro."));
        EXPECT_EQ(Importa(*form), QStringLiteral("<abort>"));
        dialogs.VerifyDone();
    }
    Referida("A");
    {
        auto form = CteMapeado();
        dialogs.Expect(QStringLiteral("não está \"FECHADA\"!\rChave de acesso: ") + kChaveReferida);
        EXPECT_EQ(Importa(*form), QStringLiteral("<abort>"));
        dialogs.VerifyDone();
    }
    EXPECT_EQ(Gravado(), antes + 1);
}

TEST_F(GravacaoCteTest, ACteWithItsReferenceClosedIsStoredAndLearnsItsFreight)
{
    Referida("F");
    auto form = CteMapeado();
    // The sample's key fails its check digit: the close warns on the way.
    dialogs.Expect(QStringLiteral("Chave de Acesso Inválida!"));
    dialogs.Expect(QStringLiteral("Documento 99203223 - Dados Importados com sucesso."));
    ASSERT_EQ(Importa(*form), QString()) << erros.join(u'\n').toStdString();
    dialogs.VerifyDone();
    const double seq = form->SequencialGravado();
    EXPECT_DOUBLE_EQ(Linha(db, "SELECT BASE_CALCULO_ICMS FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0",
                           {seq})
                         .front()
                         .toDouble(),
                     221.19);
    const auto ref = Linha(db, "SELECT TIPO, CHAVE_ACESSO FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS WHERE "
                               "SEQUENCIAL_NOTA_ENTRADA = :P0",
                           {seq});
    ASSERT_FALSE(ref.empty());
    EXPECT_EQ(ref[0].toString(), QStringLiteral("I"));
    EXPECT_EQ(ref[1].toString(), kChaveReferida);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_MAT.PARAMETRO_IMPORT_XML_CTE WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :P0 AND "
                    "MATERIAL_DESCRICAO_DE = 'FRETE' AND CODIGO_MATERIAL = 7101",
                    {kCategoriaFrete}),
              1);
    // No confirmation of receipt for a CT-e.
    EXPECT_TRUE(fake.RequestsOf(QStringLiteral("NFeRecepcaoEvento")).isEmpty());
}

}  // namespace
}  // namespace ne::xml_import

namespace ne::xml_import {
namespace {

// Rows of one material fold into one item; a row marked "Agrupar Qtde" adds
// its value but not its quantity.
TEST_F(GravacaoImportacaoTest, ACostLineWithATripChargesTheTripInTripCategories)
{
    for (const bool categoriaViagem : {true, false}) {
        SCOPED_TRACE(categoriaViagem ? "trip category" : "category without trips");
        Executa(db, "UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET UTILIZA_DESPESA_VIAGEM = :P0 WHERE "
                    "SEQUENCIAL_CATEGORIA_ENTRADA = :P1",
                {categoriaViagem ? 1 : 0, kCategoriaTeste});
        auto form = NfeMapeada();
        data::MemTable& itens = *form->RxMemoryData;
        itens.First();
        const QString material = itens.FieldByName(u"ProdutoPara").AsString();
        data::MemTable& c = *form->RxMDistribuicaoCusto;
        c.Append();
        c.FieldByName(u"ProdutoPara").SetAsString(material);
        c.FieldByName(u"CODIGO_EMPENHO").SetAsFloat(3);
        c.FieldByName(u"CodigoCC").SetAsFloat(3);
        c.FieldByName(u"CodigoObjetoCusto").SetAsString(QStringLiteral("10"));
        c.FieldByName(u"Valor").SetAsFloat(12.34);
        c.FieldByName(u"ID_VIAGEM").SetAsFloat(77);
        c.FieldByName(u"VIAGEM_DESCONTAR_ADIANTAMENTO").SetAsFloat(1);
        c.FieldByName(u"QUANTIDADE_OS_MANUTENCAO").SetAsFloat(2);
        c.Post();
        const long long antes = Gravado() + Conta("SELECT COUNT(*) FROM VORNA_FIS.CTE_VIAGEM_DESPESA");
        // Read inside the unit once the costs are written, then stopped: nothing stays.
        std::vector<QVariant> despesa;
        QVariant itemDaLinha;
        form->AntesDaEtapa = [&](const QString& etapa) {
            if (etapa != u"titulos")
                return;
            itemDaLinha = Linha(db, "SELECT COUNT(*) FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA O JOIN "
                                    "VORNA_MAT.ITEM_ENTRADA I ON I.SEQUENCIAL_ITEM_ENTRADA = O.SEQUENCIAL_ITEM_ENTRADA "
                                    "AND I.CODIGO_MATERIAL = O.CODIGO_MATERIAL WHERE O.VALOR = 12.34")
                              .front();
            const auto linhas = Linha(db, "SELECT COUNT(*), MAX(D.ID_CTE_VIAGEM), MAX(D.DESPESA_VALOR), "
                                          "MAX(D.CODIGO_CONTA_CONTABIL), MAX(D.CODIGO_OBJETO_CUSTO), "
                                          "MAX(D.DESCONTA_ADIANTAMENTO), MAX(D.DEDUZIR_COMISSAO_MOTORISTA), "
                                          "MAX(D.QUANTIDADE), MAX(D.ORIGEM), MAX(D.CODIGO_FORNECEDOR) FROM "
                                          "VORNA_FIS.CTE_VIAGEM_DESPESA D JOIN VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA O ON "
                                          "O.ID_OBJETO_CUSTO_ITEM_ENTRADA = D.ID_OBJETO_CUSTO_ITEM_ENTRADA");
            despesa.assign(linhas.begin(), linhas.end());
            throw data::DataError(QStringLiteral("parada"));
        };
        EXPECT_EQ(Importa(*form), QStringLiteral("Erro ao importar nota 664350 - parada"));
        EXPECT_EQ(itemDaLinha.toInt(), 1);
        ASSERT_EQ(despesa.size(), 10u);
        if (categoriaViagem) {
            EXPECT_EQ(despesa[0].toInt(), 1);
            EXPECT_EQ(despesa[1].toInt(), 77);
            EXPECT_DOUBLE_EQ(despesa[2].toDouble(), 12.34);
            EXPECT_EQ(despesa[3].toInt(), 3);
            EXPECT_EQ(despesa[4].toInt(), 10);
            EXPECT_EQ(despesa[5].toInt(), 1);
            EXPECT_EQ(despesa[6].toInt(), 0);
            EXPECT_DOUBLE_EQ(despesa[7].toDouble(), 2);
            EXPECT_EQ(despesa[8].toString(), QStringLiteral("CI"));
            EXPECT_DOUBLE_EQ(despesa[9].toDouble(), form->codigo_fornecedor);
        } else {
            EXPECT_EQ(despesa[0].toInt(), 0);
        }
        EXPECT_EQ(Gravado() + Conta("SELECT COUNT(*) FROM VORNA_FIS.CTE_VIAGEM_DESPESA"), antes);
    }
}

TEST_F(GravacaoImportacaoTest, RowsOfOneMaterialFoldIntoOneItem)
{
    for (const bool agrupa : {false, true}) {
        SCOPED_TRACE(agrupa ? "Agrupar Qtde on the second row" : "plain rows");
        auto form = NfeMapeada();
        data::MemTable& t = *form->RxMemoryData;
        const auto preenche = [&t](double qtd, double valor, double desconto, double frete) {
            t.FieldByName(u"ProdutoQtde").SetAsFloat(qtd);
            t.FieldByName(u"QuantidadeConvertida").SetAsFloat(qtd);
            t.FieldByName(u"ProdutoValor").SetAsFloat(valor);
            t.FieldByName(u"DescontoItem").SetAsFloat(desconto);
            t.FieldByName(u"ValorFrete").SetAsFloat(frete);
        };
        t.First();
        t.Edit();
        preenche(2, 20, 1, 4);
        t.Post();
        std::vector<QVariant> valores;
        for (int i = 0; i < t.FieldCount(); ++i)
            valores.push_back(t.Fields(i).Value());
        t.Append();
        for (int i = 0; i < t.FieldCount(); ++i)
            if (!valores[i].isNull())
                t.Fields(i).SetValue(valores[i]);
        preenche(3, 30, 2, 6);
        if (agrupa)
            t.FieldByName(u"AgruparMaterial").SetAsString(QStringLiteral("True"));
        t.Post();
        // Stopped once the items are written: the folded rows are what was written.
        form->AntesDaEtapa = [](const QString& etapa) {
            if (etapa == u"custos")
                throw data::DataError(QStringLiteral("parada"));
        };
        EXPECT_EQ(Importa(*form), QStringLiteral("Erro ao importar nota 664350 - parada"));
        data::MemTable& aux = *form->RxMemoryDataAux;
        ASSERT_EQ(aux.RecordCount(), 1);
        aux.First();
        EXPECT_DOUBLE_EQ(aux.FieldByName(u"QuantidadeConvertida").AsFloat(), agrupa ? 3 : 5);
        EXPECT_DOUBLE_EQ(aux.FieldByName(u"ProdutoValor").AsFloat(), 50);
        EXPECT_DOUBLE_EQ(aux.FieldByName(u"ProdutoValor").AsFloat() - aux.FieldByName(u"DescontoItem").AsFloat(),
                         47);
        EXPECT_DOUBLE_EQ(aux.FieldByName(u"ProdutoUnitario").AsFloat(), agrupa ? 50.0 / 3 : 10);
        EXPECT_DOUBLE_EQ(aux.FieldByName(u"ValorFrete").AsFloat(), agrupa ? 4 : 10);
    }
}

}  // namespace
}  // namespace ne::xml_import

namespace ne::xml_import {
namespace {

TEST_F(GravacaoImportacaoTest, TheDanfeIsTheManagersPdfOpenedInTheViewer)
{
    const ne::testing::ScopedEnv semCriptografia("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1");
    test::LoopbackService manager;
    Executa(db,
            "UPDATE VORNA_NFE.PARAMETROS SET EDOC_HOST = 'http://127.0.0.1', EDOC_PORTA = :P0, EDOC_GRUPO = 'G', "
            "EDOC_USUARIO = 'u', EDOC_SENHA = 's', EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1",
            {QString::number(manager.BaseUrl().port())});
    manager.On("GET", QStringLiteral("/ManagerAPIWeb/nfe/imprime"),
               test::CannedReply{.contentType = "text/plain",
                                 .body = (manager.BaseUrl().toString() + QStringLiteral("/pdf/danfe.pdf")).toUtf8()});
    manager.On("GET", QStringLiteral("/pdf/danfe.pdf"),
               test::CannedReply{.contentType = "application/pdf", .body = "%PDF-1.4 danfe"});
    QString aberto;
    office::SetDocumentOpener([&](const QString& caminho) {
        aberto = caminho;
        return true;
    });
    auto form = Abre("nfe-4.00-ibs-cbs.xml", QStringLiteral("NFE"), kChave);
    ui::testing::ClickButton(form.get(), QStringLiteral("btnPreview"));
    office::SetDocumentOpener({});
    ASSERT_FALSE(manager.Requests().isEmpty());
    EXPECT_TRUE(manager.Requests().front().rawQuery.startsWith("ChaveNota=" + kChave.toUtf8()));
    QFile pdf(aberto);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << aberto.toStdString();
    EXPECT_EQ(pdf.readAll(), QByteArray("%PDF-1.4 danfe"));
}

}  // namespace
}  // namespace ne::xml_import

namespace ne::xml_import {
namespace {

// The clerk maps the supplier's product to another material than the one
// proposed; the code may be new, learned for that material under another
// code, or learned for the material proposed.
enum class CodigoAprendido { Novo, OutroCodigoDoMaterial, OutroMaterial };

class CodigoDoFornecedorTest : public GravacaoImportacaoTest,
                               public ::testing::WithParamInterface<CodigoAprendido> {};

TEST_P(CodigoDoFornecedorTest, TheSupplierCodeEndsOnTheClerksMaterialOnce)
{
    auto form = NfeMapeada();
    data::MemTable& t = *form->RxMemoryData;
    t.First();
    const QVariant fornecedor = form->codFornec;
    QString codigo;
    for (const QChar c : t.FieldByName(u"ProdutoDe").AsString())
        if (c.isDigit())
            codigo += c;
    const int proposto = t.FieldByName(u"ProdutoPara").AsInteger();
    const int escolhido = proposto == 7103 ? 7101 : 7103;
    ASSERT_FALSE(codigo.isEmpty());
    ASSERT_NE(proposto, 0);

    const char* doCaso = "SELECT COUNT(*) FROM VORNA_MAT.MATERIAL_FORNECEDOR WHERE CODIGO_FORNECEDOR = :P0 AND "
                         "(CODIGO_MATERIAL IN (:P1, :P2) OR CODIGO_MATERIAL_FORNECEDOR IN ('777', :P3))";
    Executa(db,
            "DELETE FROM VORNA_MAT.MATERIAL_FORNECEDOR WHERE CODIGO_FORNECEDOR = :P0 AND "
            "(CODIGO_MATERIAL IN (:P1, :P2) OR CODIGO_MATERIAL_FORNECEDOR IN ('777', :P3))",
            {fornecedor, proposto, escolhido, codigo});
    const char* semeia = "INSERT INTO VORNA_MAT.MATERIAL_FORNECEDOR (SEQUENCIAL_MATERIAL_FORNECEDOR, CODIGO_FORNECEDOR, "
                         "CODIGO_MATERIAL_FORNECEDOR, CODIGO_MATERIAL, DESCRICAO) VALUES (990001, :P0, :P1, :P2, 'ANTIGA')";
    if (GetParam() == CodigoAprendido::OutroCodigoDoMaterial)
        Executa(db, semeia, {fornecedor, QStringLiteral("777"), escolhido});
    if (GetParam() == CodigoAprendido::OutroMaterial)
        Executa(db, semeia, {fornecedor, codigo, proposto});

    t.Edit();
    t.FieldByName(u"ProdutoPara").SetAsString(QString::number(escolhido));
    if (t.Editing())
        t.Post();
    const QString descricao = t.FieldByName(u"DescricaoProdutoPara").AsString();
    EsperaSucesso();
    ASSERT_EQ(Importa(*form), QString()) << erros.join(u'\n').toStdString();
    dialogs.VerifyDone();

    // One mapping of the code, on the clerk's material; a row taken over or
    // inserted carries that material's description and unit.
    ASSERT_EQ(Conta(doCaso, {fornecedor, proposto, escolhido, codigo}), 1);
    const auto mapeado = Linha(db,
                               "SELECT SEQUENCIAL_MATERIAL_FORNECEDOR, CODIGO_MATERIAL, CODIGO_MATERIAL_FORNECEDOR, "
                               "DESCRICAO, CODIGO_UNIDADE_MEDIDA FROM VORNA_MAT.MATERIAL_FORNECEDOR WHERE "
                               "CODIGO_FORNECEDOR = :P0 AND CODIGO_MATERIAL_FORNECEDOR = :P1",
                               {fornecedor, codigo});
    ASSERT_FALSE(mapeado.empty());
    EXPECT_EQ(mapeado[1].toInt(), escolhido);
    if (GetParam() == CodigoAprendido::Novo)
        EXPECT_NE(mapeado[0].toLongLong(), 990001);
    else
        EXPECT_EQ(mapeado[0].toLongLong(), 990001);
    if (GetParam() == CodigoAprendido::OutroCodigoDoMaterial) {
        EXPECT_EQ(mapeado[3].toString(), QStringLiteral("ANTIGA"));
    } else {
        EXPECT_EQ(mapeado[3].toString(), descricao);
        EXPECT_EQ(mapeado[4].toString(),
                  Linha(db, "SELECT UNIDADE FROM VORNA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :P0", {escolhido})
                      .front()
                      .toString());
    }

    // The next import of the document proposes the clerk's material.
    auto outra = NfeMapeada();
    outra->RxMemoryData->First();
    EXPECT_EQ(outra->RxMemoryData->FieldByName(u"ProdutoPara").AsInteger(), escolhido);
}

INSTANTIATE_TEST_SUITE_P(Casos, CodigoDoFornecedorTest,
                         ::testing::Values(CodigoAprendido::Novo, CodigoAprendido::OutroCodigoDoMaterial,
                                           CodigoAprendido::OutroMaterial),
                         [](const ::testing::TestParamInfo<CodigoAprendido>& i) {
                             return i.param == CodigoAprendido::Novo                    ? "NewCode"
                                    : i.param == CodigoAprendido::OutroCodigoDoMaterial ? "MaterialHadAnotherCode"
                                                                                        : "CodeWasAnotherMaterials";
                         });

}  // namespace
}  // namespace ne::xml_import
