// The save ("&Grava", "&Importar") of the earlier layouts' forms, driven as a clerk does on the
// stand-in database: the invoice lands in one unit of work with the XML as
// received, the messages come after the commit, and each generation's own
// rules (messages, checks, tax lines, completion) hold.
#include "../xml_import/amostras.h"
#include "../xml_import/gravacao_fixture.h"
#include "../xml_import/mapeamento_fixture.h"
#include "anterior_fixture.h"

#include "xml_import/anterior_formularios.h"
#include "xml_import/dados_xml_novo.h"

#include "forms/pesquisa_global.h"
#include "forms/pesquisa_global_antiga.h"
#include "payables/adiantamentos_abertos.h"

#include "platform/data/memtable.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <tuple>
#include <utility>

namespace ne::xml_import {
namespace {

using testing::Amostra;
using testing::Executa;
using testing::Completa;
using testing::FixtureAnterior;
using testing::Linha;

const QString kChaveNFe200 = QStringLiteral("43141084564563456345645610008660511960855863");
const QString kChaveNFe310 = QStringLiteral("35170358716523000119550010000000301000000300");
const QString kChaveCTe200 = QStringLiteral("42140592382301841312570010000007771000007779");
const QString kChaveCTe104 = QStringLiteral("35121268252816000146570010000016161002008470");


class GravacaoAnteriorTest : public ::testing::Test {
protected:
    GravacaoAnteriorTest()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, preferencias.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, preferencias.path());
        standIn.Conn().Session().company = 1;
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
        testing::MapeiaAmostras(db);
        db.ExecSQL(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL"));
        Fornecedor(9201, "12323434322222", "Square Enix Ltd");
        Fornecedor(9202, "58716523000119", "FIMATEC TEXTIL LTDA");
        Fornecedor(9203, "68252816000146", "Friozer Comercio, Distribuicao e Logistica Ltda");
        testing::PreparaGravacaoAnterior(db);
    }

    void Fornecedor(int id, const char* cnpj, const char* nome) { testing::FornecedorAnterior(db, id, cnpj, nome); }

    // The form of the layout on the document, shown, its category not yet given.
    template <class Form>
    std::unique_ptr<Form> Mostra(const std::string& xml, bool nfe, const QString& chave)
    {
        auto form = std::make_unique<Form>(nullptr);
        form->CodigoEmpresa = 1;
        form->UfEmpresa = QStringLiteral("SP");
        form->nEspecie = nfe ? QStringLiteral("NFE") : QStringLiteral("CTE");
        form->DefineXML(xml);
        form->ExecutaWS(form->nEspecie);
        form->nChaveAcesso = chave;
        form->Show();
        ui::testing::Activate(form.get());
        return form;
    }
    // The form of the layout on the document, shown and given category 90
    // and the entry date.
    template <class Form>
    std::unique_ptr<Form> Abre(const std::string& xml, bool nfe, const QString& chave, const QDate& entrada)
    {
        auto form = Mostra<Form>(xml, nfe, chave);
        testing::InformaCategoria(*form, entrada, testing::kCategoriaTeste);
        EXPECT_FALSE(form->RxMemoryData->IsEmpty());
        return form;
    }
    static void Altera(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form, int linha, const char16_t* campo,
                       const QVariant& valor)
    {
        form.RxMemoryData->SetRecNo(linha);
        form.RxMemoryData->Edit();
        form.RxMemoryData->FieldByName(campo).SetValue(valor);
        form.RxMemoryData->Post();
    }
    // Presses the save button: empty when it saved, else what reached the caller.
    static QString Importa(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form) { return testing::PressionaImportar(form); }
    long long Conta(const char* sql, std::initializer_list<QVariant> valores = {})
    {
        return testing::ContaLinhas(db, sql, valores);
    }
    // The invoices the tests stored (the stand-in's own have other keys).
    long long Notas()
    {
        return Conta("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE IN (:P0, :P1, :P2, :P3)",
                     {kChaveNFe200, kChaveNFe310, kChaveCTe200, kChaveCTe104});
    }
    bool aplicacao = (ui::App(), true);
    QTemporaryDir preferencias;
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    ui::testing::ScriptedDialogs dialogs;
};

TEST_F(GravacaoAnteriorTest, FirstFormSavesAnNFe200WithItsTaxLines)
{
    const QDate entrada = QDate::currentDate();
    auto form = Abre<TF_Nota_Entrada_DE_PARA_Produtos>(Amostra("nfe-2.00.xml"), true, kChaveNFe200, entrada);
    // The layout's dEmi, fixed as the later layouts' dhEmi is.
    EXPECT_EQ(form->edt_DataEmi->Date(), QDate(2014, 10, 1));
    EXPECT_FALSE(form->edt_DataEmi->Enabled());
    ASSERT_EQ(form->RxMemoryData->RecordCount(), 3);
    Completa(*form, {{QStringLiteral("IpiPara"), QStringLiteral("49")}});
    int tributacoes = 0;
    bool gravadaAntes = false;
    dialogs.Expect(QStringLiteral("Dados Importados com sucesso."));
    form->AntesDaEtapa = [&](const QString& etapa) {
        tributacoes += etapa == u"tributacao" ? 1 : 0;
        if (etapa == u"conclusao")
            gravadaAntes = Notas() == 1;
    };
    ASSERT_EQ(Importa(*form).toStdString(), "");
    dialogs.VerifyDone();
    EXPECT_TRUE(gravadaAntes);
    EXPECT_EQ(tributacoes, 1);

    const auto nota = Linha(db,
                            "SELECT SEQUENCIAL_NOTA_ENTRADA, VALOR_TOTAL, VALOR_IPI, DATA_EMISSAO, ORIGEM_FRETE, "
                            "ARQUIVO_XML FROM VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :P0",
                            {kChaveNFe200});
    ASSERT_FALSE(nota.empty());
    const double seq = nota[0].toDouble();
    EXPECT_DOUBLE_EQ(nota[1].toDouble(), 117.87);
    EXPECT_DOUBLE_EQ(nota[2].toDouble(), 5.10);
    EXPECT_EQ(nota[3].toDateTime().date(), QDate(2014, 10, 1));
    EXPECT_TRUE(nota[4].isNull());
    EXPECT_EQ(nota[5].toByteArray(), QByteArray::fromStdString(Amostra("nfe-2.00.xml")));
    // The header's own ICMS and IPI totals stay 0: the tax lines carry them.
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0 AND BASE_ICMS = 0 "
                    "AND ALIQUOTA_ICMS = 0 AND VALOR_ICMS = 0 AND ISENTOS_ICMS = 0 AND OUTRAS_ICMS = 0 AND BASE_IPI = 0 "
                    "AND ALIQUOTA_IPI = 0 AND ISENTOS_IPI = 0 AND OUTRAS_IPI = 0",
                    {seq}),
              1);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0", {seq}), 3);
    EXPECT_GT(Conta("SELECT COUNT(*) FROM VORNA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0", {seq}), 0);
    // The payable is the document's total (its items are 112.77).
    const auto titulo = Linha(db, "SELECT VALOR, NUMERO_TITULO FROM VORNA_FIN.TITULO_PAGAR WHERE "
                                  "SEQUENCIAL_NOTA_ENTRADA = :P0",
                              {seq});
    ASSERT_FALSE(titulo.empty());
    EXPECT_DOUBLE_EQ(titulo[0].toDouble(), 117.87);
    // The IPI "De" learned padded.
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI WHERE CODIGO_SITUACAO_IPI_DE = "
                    "'050' AND SEQUENCIAL_CATEGORIA_ENTRADA = :P0",
                    {testing::kCategoriaTeste}),
              1);
}

TEST_F(GravacaoAnteriorTest, SecondFormSavesAnNFe310AndOpensItForReview)
{
    auto form = Abre<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(Amostra("nfe-3.10.xml"), true, kChaveNFe310,
                                                               QDate::currentDate());
    Completa(*form, {{QStringLiteral("IpiPara"), QStringLiteral("49")}});
    // The item's order "14972" names no year and number: nothing is linked.
    EXPECT_TRUE(form->Memo_OrdemCompra->Lines().join(QString()).trimmed().isEmpty());
    std::vector<std::pair<double, long long>> aberturas;
    form->abreNotaImportada = [&](double empresa, double sequencial) {
        aberturas.emplace_back(sequencial, Notas());
        EXPECT_EQ(empresa, 1);
    };
    dialogs.Expect(QStringLiteral("Documento 30 - Dados Importados com sucesso."));
    ASSERT_EQ(Importa(*form).toStdString(), "");
    dialogs.VerifyDone();
    ASSERT_EQ(aberturas.size(), 1u);
    EXPECT_EQ(aberturas[0].first, form->SequencialGravado());
    EXPECT_EQ(aberturas[0].second, 1) << "aberta antes do commit";

    const auto titulo = Linha(db,
                              "SELECT VALOR, NUMERO_TITULO, DATA_VENCIMENTO FROM VORNA_FIN.TITULO_PAGAR WHERE "
                              "SEQUENCIAL_NOTA_ENTRADA = :P0",
                              {form->SequencialGravado()});
    ASSERT_FALSE(titulo.empty());
    EXPECT_DOUBLE_EQ(titulo[0].toDouble(), 19466.30);
    EXPECT_EQ(titulo[1].toString(), QStringLiteral("30-1"));
    EXPECT_EQ(titulo[2].toDateTime().date(), QDate(2016, 10, 20));
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = :P0",
                    {form->SequencialGravado()}),
              0);
    // The server builds no tax lines in this generation; the close does.
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0",
                    {form->SequencialGravado()}),
              0);
}

// With automatic entry taxes and no rule for its item, the NF-e 3.10 form
// tells each rule it could not apply, still builds the row, and closes
// without saving anything.
TEST_F(GravacaoAnteriorTest, SecondFormTellsEachMissingRuleAndClosesUnsaved)
{
    Executa(db, "UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = :P0",
            {QDateTime(QDate(2016, 1, 1), QTime(0, 0))});
    for (const char* imposto : {"ICMS", "IPI", "PISCOFINS"}) {
        dialogs.Expect(QStringLiteral("Não foi encontrado uma Regra de impostos de %1 para entrada desse produto: ")
                           .arg(QString::fromLatin1(imposto)));
        dialogs.Expect(QStringLiteral("Ocorreu um erro ao buscar as Regras de Impostos de %1: \rOperation aborted")
                           .arg(QString::fromLatin1(imposto)));
    }
    auto form = Mostra<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(Amostra("nfe-3.10.xml"), true, kChaveNFe310);
    testing::InformaCategoria(*form, QDate::currentDate(), testing::kCategoriaTeste);
    dialogs.VerifyDone();
    // The later rule steps still ran after the ICMS one failed; then the form
    // closed without asking to save what it had built.
    EXPECT_FALSE(form->isVisible()) << "the import ends with the category";
    EXPECT_EQ(Notas(), 0);
}

// The second generation's messages carry " - " and a refusal inside the save
// is followed by "Importação não realizada!"; the first generation's do not.
TEST_F(GravacaoAnteriorTest, RefusalsSpeakEachGenerationsWordsAndWriteNothing)
{
    struct Caso {
        bool segunda;
        std::function<void(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo&)> prepara;
        const char* mensagem;
        const char* falha;
        const char* legenda = nullptr;  // the box's title, where the generation has its own
    };
    const auto semData = [](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) { f.edt_Data->Clear(); };
    const auto cfop123 = [](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) { Altera(f, 1, u"CfopPara", QStringLiteral("123")); };
    const auto semCst = [](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) { Altera(f, 1, u"IcmsPara", QString()); };
    const auto semProduto = [](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) {
        Altera(f, 1, u"ProdutoPara", QString());
    };
    // The second generation compares whole reais, halves to the even real:
    // 19466.50 against the document's 19466.30 passes (19466 both), 19467.50
    // does not (19468).
    const auto titulo = [](double valor) {
        return [valor](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) {
            f.RxMTitulos->First();
            f.RxMTitulos->Edit();
            f.RxMTitulos->FieldByName(u"Valor").SetAsFloat(valor);
            f.RxMTitulos->Post();
            if (valor == 19466.50)
                Altera(f, 1, u"QuantidadeConvertida", 0);
        };
    };
    const auto semQuantidade = [](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) {
        Altera(f, 1, u"QuantidadeConvertida", 0);
    };
    // A unit withdrawn from the register after the clerk chose it.
    const auto unidadeRetirada = [](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) {
        f.RxMemoryData->SetRecNo(1);
        f.RxMemoryData->Edit();
        data::Field& unidade = f.RxMemoryData->FieldByName(u"UnidadeMaterial");
        const auto verifica = std::exchange(unidade.OnValidate, nullptr);
        unidade.SetAsString(QStringLiteral("ZZ"));
        unidade.OnValidate = verifica;
        f.RxMemoryData->Post();
    };
    const Caso casos[] = {
        {true, unidadeRetirada, " - Unidade de Medida informada não existe! Por Favor verifique!",
         "Importação não realizada!\r\rOperation aborted", "Nota Entrada"},
        {false, unidadeRetirada, "Unidade de Medida informada não existe! Por Favor verifique!", "<abort>",
         "Nota Entrada"},
        {true, semData, " - Operação não realizada! Data Entrada deve ser informada", "<abort>"},
        {false, semData, "Operação não realizada! Data Entrada deve ser informada", "<abort>"},
        {true, cfop123, " - O Campo CFOP Para 123 não pode ser menor que 4 dígitos.",
         "Importação não realizada!\r\rOperation aborted"},
        {true, semCst, " - Existe campo Para do ICMS que deve ser informado.",
         "Importação não realizada!\r\rOperation aborted", "Informação"},
        {false, semCst, "Existe campo Para do ICMS que deve ser informado.", "<abort>", "Informação"},
        {false, semProduto, "Existe campo Para do produto que deve ser informado.", "<abort>", "informação"},
        {true, titulo(19467.50), " - Valor dos Títulos não confere com os itens da nota.",
         "Importação não realizada!\r\rOperation aborted", "Informação"},
        // Past the payables' check, stopped by the next one that fails.
        {true, titulo(19466.50), "", "Importação não realizada!\r\r - Atenção! Existem itens sem quantidade informada!\r\n"
                                     "Para gravar o item é necessário que a quantidade esteja preenchida! Por Favor "
                                     "Verifique os itens!"},
        // Refused with rows written: the unit of work takes them back.
        {true, semQuantidade, "", "Importação não realizada!\r\r - Atenção! Existem itens sem quantidade informada!\r\n"
                                  "Para gravar o item é necessário que a quantidade esteja preenchida! Por Favor "
                                  "Verifique os itens!"},
        {false, semQuantidade, "", "Atenção! Existem itens sem quantidade informada!\r\nPara gravar o item é necessário "
                                   "que a quantidade esteja preenchida! Por Favor Verifique os itens!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        std::unique_ptr<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo> form;
        if (c.segunda)
            form = Abre<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(Amostra("nfe-3.10.xml"), true, kChaveNFe310,
                                                                  QDate::currentDate());
        else {
            form = Abre<TF_Nota_Entrada_DE_PARA_Produtos>(Amostra("nfe-2.00.xml"), true, kChaveNFe200,
                                                          QDate::currentDate());
            form->edt_DataEmi->SetDate(QDate(2014, 10, 1));
        }
        Completa(*form, {{QStringLiteral("IpiPara"), QStringLiteral("49")}});
        c.prepara(*form);
        if (*c.mensagem)
            dialogs.Expect(QString::fromUtf8(c.mensagem));
        EXPECT_EQ(Importa(*form).toStdString(), c.falha);
        dialogs.VerifyDone();
        if (c.legenda) {
            ASSERT_FALSE(dialogs.Seen().empty());
            EXPECT_EQ(dialogs.Seen().back().caption, QString::fromUtf8(c.legenda));
        }
        if (c.segunda && QByteArray(c.mensagem).startsWith(" - ")) {
            EXPECT_TRUE(dialogs.Seen().back().text.startsWith(u" - "));
        }
        EXPECT_EQ(Notas(), 0);
        EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO IN ('30-1', '866051-1')"), 0);
    }
}

// One case per rule the generations keep apart.
TEST_F(GravacaoAnteriorTest, EachGenerationsRulesReachTheStoredItems)
{
    // Two rows of one material, 2 and 3 units: one item of 5, the value summed.
    // The clerk maps the second product to the first's material.
    auto form = Abre<TF_Nota_Entrada_DE_PARA_Produtos>(Amostra("nfe-2.00.xml"), true, kChaveNFe200,
                                                       QDate::currentDate());
    form->edt_DataEmi->SetDate(QDate(2014, 10, 1));
    Completa(*form, {{QStringLiteral("IpiPara"), QStringLiteral("49")}});
    Altera(*form, 2, u"ProdutoPara", QStringLiteral("7101"));
    Altera(*form, 1, u"QuantidadeConvertida", 2);
    Altera(*form, 2, u"QuantidadeConvertida", 3);
    dialogs.Expect(QStringLiteral("Dados Importados com sucesso."));
    ASSERT_EQ(Importa(*form).toStdString(), "");
    dialogs.VerifyDone();
    const auto item = Linha(db,
                            "SELECT QUANTIDADE, VALOR_MERCADORIA, BASE_CALCULO_IPI, BASE_CALCULO_ICMS_ST FROM "
                            "VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0 AND CODIGO_MATERIAL = 7101",
                            {form->SequencialGravado()});
    ASSERT_FALSE(item.empty());
    EXPECT_DOUBLE_EQ(item[0].toDouble(), 5);
    EXPECT_DOUBLE_EQ(item[1].toDouble(), 18.53 + 45.26);
    // The first generation's bases left at zero are the net value.
    EXPECT_DOUBLE_EQ(item[3].toDouble(), 18.53 + 45.26);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0",
                    {form->SequencialGravado()}),
              2);
}

// The first generation saves a direct-application item without its cost
// lines and says, once the invoice is stored, that they are due before the close.
TEST_F(GravacaoAnteriorTest, FirstFormNotesDirectApplicationItemsAfterTheCommit)
{
    Executa(db, "UPDATE VORNA_MAT.MATERIAL SET APLICACAO_DIRETA = 1 WHERE CODIGO_MATERIAL = 7103");
    auto form = Abre<TF_Nota_Entrada_DE_PARA_Produtos>(Amostra("nfe-2.00.xml"), true, kChaveNFe200,
                                                       QDate::currentDate());
    form->edt_DataEmi->SetDate(QDate(2014, 10, 1));
    Completa(*form, {{QStringLiteral("IpiPara"), QStringLiteral("49")}});
    dialogs.Expect(QStringLiteral("Dados Importados com sucesso."));
    dialogs.Expect(QStringLiteral("No documento importado existem itens de aplicação direta.\rAntes de fechar esta "
                                  "nota de entrada deverá ser informado a distribuição de custos do item."));
    ASSERT_EQ(Importa(*form).toStdString(), "");
    dialogs.VerifyDone();
    ASSERT_EQ(dialogs.Seen().size(), 2u);
    EXPECT_EQ(dialogs.Seen()[1].caption, QStringLiteral("Importação XML"));
    EXPECT_EQ(Conta("SELECT APLICACAO_DIRETA FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0 AND "
                    "CODIGO_MATERIAL = 7103",
                    {form->SequencialGravado()}),
              1);
}

TEST_F(GravacaoAnteriorTest, FirstFormStoresTheCTe104AsReceived)
{
    const std::string recebido = Amostra("cte-1.04.xml");
    ASSERT_EQ(recebido.size(), 8777u);
    ASSERT_NE(recebido.find("\r\n"), std::string::npos);
    auto form = Abre<TF_Nota_Entrada_DE_PARA_Produtos>(recebido, false, QString(), QDate::currentDate());
    Completa(*form, {{QStringLiteral("ProdutoPara"), QStringLiteral("7106")},
                     {QStringLiteral("CofinsPara"), QStringLiteral("50")}});
    dialogs.Expect(QStringLiteral("Dados Importados com sucesso."));
    ASSERT_EQ(Importa(*form).toStdString(), "");
    dialogs.VerifyDone();
    const auto nota = Linha(db, "SELECT ARQUIVO_XML, VALOR_TOTAL FROM VORNA_MAT.NOTA_ENTRADA WHERE "
                                "SEQUENCIAL_NOTA_ENTRADA = :P0",
                            {form->SequencialGravado()});
    ASSERT_FALSE(nota.empty());
    EXPECT_EQ(nota[0].toByteArray(), QByteArray::fromStdString(recebido));
    EXPECT_DOUBLE_EQ(nota[1].toDouble(), 1118.35);
    // The freight line's mapping is learned with the invoice.
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_MAT.PARAMETRO_IMPORT_XML_CTE WHERE MATERIAL_DESCRICAO_DE = "
                    "'84, 2 - COLETA' AND CODIGO_MATERIAL = 7106"),
              1);
}

// The paper notes a CT-e 1.04 carries are linked to the producer notes they
// are (a value of "0" says nothing of the total) or kept as the CT-e
// describes them; an NF-e key the company does not have is not kept.
TEST_F(GravacaoAnteriorTest, FirstFormLinksTheCTe104sPaperNotesToProducerNotes)
{
    // The sample's sender also hands over two paper notes.
    std::string recebido = Amostra("cte-1.04.xml");
    const std::size_t onde = recebido.find("<infNFe>");
    ASSERT_NE(onde, std::string::npos);
    recebido.insert(onde, "<infNF><mod>01</mod><serie>1</serie><nDoc>1001</nDoc><dEmi>2012-11-30</dEmi><vBC>0</vBC>"
                          "<vICMS>0</vICMS><vBCST>0</vBCST><vST>0</vST><vProd>1000.00</vProd><vNF>1000.00</vNF>"
                          "<nCFOP>5101</nCFOP></infNF><infNF><mod>04</mod><serie>1</serie><nDoc>1002</nDoc>"
                          "<dEmi>2012-11-30</dEmi><vBC>0</vBC><vICMS>0</vICMS><vBCST>0</vBCST><vST>0</vST>"
                          "<vProd>0</vProd><vNF>0</vNF><nCFOP>5101</nCFOP></infNF>");
    Executa(db, "UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET RELACIONAR_DOCUMENTOS = 1 WHERE "
                "SEQUENCIAL_CATEGORIA_ENTRADA = :P0",
            {testing::kCategoriaTeste});
    for (const auto& [id, numero, especie, total] :
         {std::tuple{9911, 1001, "NF", 999.0}, std::tuple{9912, 1002, "NFP", 123.45}})
        Executa(db,
                "INSERT INTO VORNA_PEC.NOTA_FISCAL_PRODUTOR (ID_NOTA_FISCAL_PRODUTOR, NUMERO_NOTA_FISCAL_PRODUTOR, "
                "SERIE, ESPECIE, DATA_EMISSAO, VALOR_TOTAL) VALUES (:P0, :P1, '1', :P2, "
                "TO_DATE('30/11/2012', 'DD/MM/YYYY'), :P3)",
                {id, numero, QString::fromLatin1(especie), total});
    auto form = Abre<TF_Nota_Entrada_DE_PARA_Produtos>(recebido, false, QString(), QDate::currentDate());
    EXPECT_EQ(form->B_Grava->Caption(), QStringLiteral("&Grava"));
    ASSERT_EQ(form->RxMemoryDocRelacionados->RecordCount(), 22);
    Completa(*form, {{QStringLiteral("ProdutoPara"), QStringLiteral("7106")},
                     {QStringLiteral("CofinsPara"), QStringLiteral("50")}});
    dialogs.Expect(QStringLiteral("Dados Importados com sucesso."));
    ASSERT_EQ(Importa(*form).toStdString(), "");
    dialogs.VerifyDone();
    auto cursor = db.OpenQuery(QStringLiteral("SELECT TIPO, MODELO, ID_NOTA_FISCAL_PRODUTOR, NUMERO_DOCUMENTO, SERIE, "
                                              "TO_CHAR(DATA_EMISSAO, 'DD/MM/YYYY'), CHAVE_ACESSO FROM "
                                              "VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS WHERE SEQUENCIAL_NOTA_ENTRADA = :S "
                                              "ORDER BY ID_NOTA_ENTRADA_DOCUMENTOS"),
                               [&] {
                                   data::Params p;
                                   p.CreateParam(data::ftFloat, QStringLiteral("S"))
                                       .SetAsFloat(form->SequencialGravado());
                                   return p;
                               }(),
                               true);
    std::vector<QStringList> linhas;
    std::vector<QVariant> linha;
    while (cursor->Fetch(linha)) {
        QStringList textos;
        for (const QVariant& v : linha)
            textos << (v.isNull() ? QStringLiteral("-") : v.toString());
        linhas.push_back(textos);
    }
    ASSERT_EQ(linhas.size(), 22u);
    // 1001 has another total: not linked, kept as the CT-e gives it.
    EXPECT_EQ(linhas[0].mid(0, 3), (QStringList{"I", "NF", "-"}));
    EXPECT_EQ(linhas[0][3].toDouble(), 1001);
    EXPECT_EQ(linhas[0].mid(4), (QStringList{"1", "30/11/2012", "-"}));
    // 1002 with the value "0": linked whatever the producer note's total.
    EXPECT_EQ(linhas[1].mid(0, 2), (QStringList{"R", "NFP"}));
    EXPECT_EQ(linhas[1][2].toDouble(), 9912);
    EXPECT_EQ(linhas[1].mid(3), (QStringList{"-", "-", "-", "-"}));
    // The sender's NF-e, none of them the company's.
    for (std::size_t i = 2; i < linhas.size(); ++i)
        EXPECT_EQ(linhas[i], (QStringList{"I", "-", "-", "-", "-", "-", "-"})) << i;
}

// A payable's creditor typed by the clerk must be a supplier: its name
// follows the code; an unknown code is told in a "Títulos" box and kept out.
TEST_F(GravacaoAnteriorTest, APayablesCreditorMustBeASupplier)
{
    auto form = Abre<TF_Nota_Entrada_DE_PARA_Produtos>(Amostra("cte-1.04.xml"), false, QString(), QDate::currentDate());
    // A CT-e links no purchase orders.
    EXPECT_FALSE(form->gbOrdemCompra->Visible());
    form->sbInserirTituloClick();
    data::MemTable& titulos = *form->RxMTitulos;
    ASSERT_FALSE(titulos.IsEmpty());
    const ui::GridColumn* coluna = form->cxGrid2DBTableView1->SelectedColumn();
    EXPECT_TRUE(coluna && coluna->FieldName() == u"Fornecedor") << "the new title starts at its supplier";
    titulos.Edit();
    dialogs.Expect(QStringLiteral("Fornecedor não existe!"));
    EXPECT_THROW(titulos.FieldByName(u"Fornecedor").SetAsFloat(987654), EAbort);
    dialogs.VerifyDone();
    EXPECT_EQ(dialogs.Seen().back().caption, QStringLiteral("Títulos"));
    EXPECT_EQ(titulos.FieldByName(u"Fornecedor").AsInteger(), 9203);
    titulos.FieldByName(u"Fornecedor").SetAsFloat(9201);
    titulos.Post();
    EXPECT_EQ(titulos.FieldByName(u"RazaoSocial").AsString(), QStringLiteral("Square Enix Ltd"));
}

// The earlier forms offer no advances: with a settled advance of the
// emitter open, the load asks nothing and the payable is the duplicate whole.
TEST_F(GravacaoAnteriorTest, EarlierFormsLoadTheDocumentsPayablesWithoutOfferingAdvances)
{
    for (const auto& [fornecedor, cgc] : {std::pair{9201, "12323434322222"}, std::pair{9202, "58716523000119"}}) {
        Executa(db,
                "INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, "
                "VALOR_TITULO, VALOR, DATA_VENCIMENTO, CODIGO_FORNECEDOR, ORIGEM, DATA_BAIXA) VALUES "
                "(:P0, 1, 'AD-1', 50, 50, :P1, :P2, 'A', :P1)",
                {fornecedor + 90000, QDateTime(QDate(2014, 9, 1), QTime(0, 0)), fornecedor});
        // The current form would offer it.
        data::Params p;
        p.CreateParam(data::ftString, QStringLiteral("CGC_FORNECEDOR")).SetAsString(QString::fromLatin1(cgc));
        p.CreateParam(data::ftFloat, QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(1);
        ASSERT_FALSE(db.SelectRow(payables::SelectAdiantamentosAbertos(), p).empty()) << fornecedor;
    }
    const auto titulos = [](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form) {
        QStringList linhas;
        data::MemTable& t = *form.RxMTitulos;
        for (t.First(); !t.Eof(); t.Next())
            linhas << QStringLiteral("%1 %2 %3")
                          .arg(t.FieldByName(u"NumeroDuplicata").AsString())
                          .arg(t.FieldByName(u"Valor").AsFloat(), 0, 'f', 2)
                          .arg(t.FieldByName(u"Adiantamento").AsInteger());
        return linhas;
    };
    auto primeira = Abre<TF_Nota_Entrada_DE_PARA_Produtos>(Amostra("nfe-2.00.xml"), true, kChaveNFe200,
                                                          QDate::currentDate());
    EXPECT_EQ(titulos(*primeira), QStringList{QStringLiteral("0000866051 117.87 0")});
    auto segunda = Abre<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(Amostra("nfe-3.10.xml"), true, kChaveNFe310,
                                                                 QDate::currentDate());
    EXPECT_EQ(titulos(*segunda), QStringList{QStringLiteral("000030-1 19466.30 0")});
    dialogs.VerifyDone();
}

// With automatic entry taxes in force since before the entry date, only the
// second form lets the rules decide the tax codes; the oldest leaves them to
// the clerk and keeps its rule viewer hidden.
TEST_F(GravacaoAnteriorTest, OnlyTheSecondFormLetsTheAutomaticTaxRulesDecide)
{
    db.ExecSQL(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = TRUNC(SYSDATE) - 6"));
    TF_Nota_Entrada_DE_PARA_Produtos primeira(nullptr);
    TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo segunda(nullptr);
    for (auto [form, automatico] : {std::pair<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo*, bool>{&primeira, false},
                                    std::pair<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo*, bool>{&segunda, true}}) {
        form->edt_Data->SetDate(QDate::currentDate());
        form->HabilitaDesabilitaImpostoEntradaAutomatico();
        EXPECT_EQ(form->vImpostoEntradaAutomatico, automatico) << form->objectName().toStdString();
        EXPECT_EQ(form->btnVisualizaRegrasImpostos->Visible(), automatico) << form->objectName().toStdString();
    }
}

// The oldest form judges a company CFOP by the supplier's state only; the
// second by the document CFOP's direction, told in the document's words.
TEST_F(GravacaoAnteriorTest, CompanyCfopIsJudgedAsEachGenerationDoes)
{
    const auto recusa = [&](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form, const char* cfop, const QString& texto) {
        SCOPED_TRACE(cfop);
        data::MemTable& itens = *form.RxMemoryData;
        itens.First();
        const QString antes = itens.FieldByName(u"CfopPara").AsString();
        itens.Edit();
        dialogs.Expect(texto);
        EXPECT_THROW(itens.FieldByName(u"CfopPara").SetAsString(QString::fromLatin1(cfop)), EAbort);
        dialogs.VerifyDone();
        itens.Cancel();
        EXPECT_EQ(itens.FieldByName(u"CfopPara").AsString(), antes);
        return dialogs.Seen().back();
    };
    // The current form's interstate-transport exception of a category is
    // unknown to the earlier forms: it lets nothing through here.
    Executa(db, "UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET PERMITIR_TRANSP_INTERESTADUAL = 1 WHERE "
                "SEQUENCIAL_CATEGORIA_ENTRADA = :P0",
            {testing::kCategoriaTeste});
    Executa(db, "INSERT INTO VORNA_MAT.CATEGORIA_EXCECAO_UF_CFOP (SEQUENCIAL_CATEGORIA_ENTRADA, UF) SELECT :P0, UF "
                "FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1",
            {testing::kCategoriaTeste});
    {
        // The supplier is of another state than the company: an inside CFOP
        // does not fit, whatever the document's CFOP.
        auto primeira = Abre<TF_Nota_Entrada_DE_PARA_Produtos>(Amostra("nfe-2.00.xml"), true, kChaveNFe200,
                                                               QDate::currentDate());
        const auto visto = recusa(*primeira, "1101", QStringLiteral("CFOP inválido."));
        EXPECT_EQ(visto.text, QStringLiteral("CFOP inválido."));
        EXPECT_EQ(visto.caption, QStringLiteral("CFOP"));
        primeira->RxMemoryData->Edit();
        primeira->RxMemoryData->FieldByName(u"CfopPara").SetAsString(QStringLiteral("2353"));
        primeira->RxMemoryData->Post();
    }
    {
        // A sale inside the state (5101) is received under a 1xxx CFOP only.
        auto segunda = Abre<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(Amostra("nfe-3.10.xml"), true, kChaveNFe310,
                                                                      QDate::currentDate());
        const auto visto = recusa(*segunda, "2353", QStringLiteral("O CFOP informado 2353 está inválido"));
        EXPECT_EQ(visto.text, QStringLiteral("O CFOP informado 2353 está inválido para esta operação! Somente é "
                                             "permitido gravar CFOP de Entrada para utilização Dentro do Estado! Por "
                                             "favor, verifique!"));
        // A code put in before the checks is judged again by the save, which
        // stops with the same warning and stores nothing.
        segunda->Confere = false;
        segunda->RxMemoryData->Edit();
        segunda->RxMemoryData->FieldByName(u"CfopPara").SetAsString(QStringLiteral("2353"));
        segunda->RxMemoryData->Post();
        segunda->Confere = true;
        Completa(*segunda, {{QStringLiteral("IpiPara"), QStringLiteral("49")}});
        dialogs.Expect(QStringLiteral("O CFOP informado 2353 está inválido"));
        EXPECT_EQ(Importa(*segunda).toStdString(), "Importação não realizada!\r\rOperation aborted");
        dialogs.VerifyDone();
        EXPECT_EQ(Notas(), 0);
        segunda->RxMemoryData->Edit();
        segunda->RxMemoryData->FieldByName(u"CfopPara").SetAsString(QStringLiteral("1353"));
        segunda->RxMemoryData->Post();
    }
}

// A material given to a row, by the clerk or by the program: the oldest form
// keeps it in its own unit, the second in the document's unit when that is
// registered for it; both take the document unit's factor. A material that
// cannot be used is told in each generation's words wherever it came from.
TEST_F(GravacaoAnteriorTest, EachGenerationsMaterialChangeTakesItsUnitAndTellsAnUnusableOne)
{
    if (Linha(db, "SELECT 1 FROM VORNA_MAT.UNIDADE_MEDIDA WHERE CODIGO_UNIDADE_MEDIDA = 'CX'", {}).empty())
        Executa(db, "INSERT INTO VORNA_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) VALUES ('CX', 'CAIXA')");
    testing::Material(db, 7107, "LINHA DE COSTURA", "KG", 73, {{"KG", 1}, {"CX", 12}});
    testing::Material(db, 7108, "LINHA BLOQUEADA", "KG", 73, {{"KG", 1}}, "B");
    const auto confere = [&](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form, const char* unidadeMaterial,
                             const QString& prefixo, const QVariant& quantidadeCompra) {
        SCOPED_TRACE(form.objectName().toStdString());
        data::MemTable& t = *form.RxMemoryData;
        t.First();
        t.Edit();
        t.FieldByName(u"UnidadeMedida").SetAsString(QStringLiteral("CX"));
        t.FieldByName(u"ProdutoQtde").SetAsFloat(3);
        t.FieldByName(u"ProdutoPara").SetAsString(QStringLiteral("7107"));
        if (t.Editing())
            t.Post();
        EXPECT_EQ(t.FieldByName(u"DescricaoProdutoPara").AsString(), QStringLiteral("LINHA DE COSTURA"));
        EXPECT_EQ(t.FieldByName(u"UnidadeMaterial").AsString(), QString::fromLatin1(unidadeMaterial));
        EXPECT_EQ(t.FieldByName(u"UnidadeEstoque").AsString(), QStringLiteral("KG"));
        EXPECT_DOUBLE_EQ(t.FieldByName(u"FatorConversao").AsFloat(), 12);
        EXPECT_DOUBLE_EQ(t.FieldByName(u"QuantidadeConvertida").AsFloat(), 36);
        // Only the second form keeps the purchase quantity beside it.
        EXPECT_EQ(t.FieldByName(u"QuantidadeCompra").Value(), quantidadeCompra);
        // Given by the program (as the category's mapping does): told once.
        dialogs.Expect(prefixo + QStringLiteral("Material não existe ou está bloqueado!"));
        t.Edit();
        t.FieldByName(u"ProdutoPara").SetAsString(QStringLiteral("7108"));
        if (t.Editing())
            t.Post();
        dialogs.VerifyDone();
        EXPECT_EQ(dialogs.Seen().back().caption, QStringLiteral("Material"));
        EXPECT_TRUE(t.FieldByName(u"ProdutoPara").AsString().isEmpty());
        EXPECT_TRUE(t.FieldByName(u"DescricaoProdutoPara").AsString().isEmpty());
        // Typed by the clerk: told once too, not by the change and again by the cell.
        const std::size_t vistos = dialogs.Seen().size();
        dialogs.Expect(prefixo + QStringLiteral("Material não existe ou está bloqueado!"));
        t.Edit();
        t.FieldByName(u"ProdutoPara").SetText(QStringLiteral("7108"));
        if (t.Editing())
            t.Post();
        dialogs.VerifyDone();
        EXPECT_EQ(dialogs.Seen().size(), vistos + 1);
        EXPECT_TRUE(t.FieldByName(u"ProdutoPara").AsString().isEmpty());
    };
    auto primeira =
        Abre<TF_Nota_Entrada_DE_PARA_Produtos>(Amostra("nfe-2.00.xml"), true, kChaveNFe200, QDate::currentDate());
    confere(*primeira, "KG", QString(), QVariant());
    auto segunda =
        Abre<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(Amostra("nfe-3.10.xml"), true, kChaveNFe310, QDate::currentDate());
    confere(*segunda, "CX", QStringLiteral(" - "), QVariant(3.0));
}

// The stock quantity an item stores: the NF-e 3.10 form asks its category
// whether the clerk gives it (then the converted quantity is kept) or it is
// the purchase factor of the item's unit times the document quantity; the
// oldest form always keeps the converted quantity.
struct CasoQuantidadeEstoque {
    const char* nome;
    bool segunda;
    int informaQtdeAux;  // -1: the category leaves it unset
    double quantidadeUnd;
};

class QuantidadeEstoqueTest : public GravacaoAnteriorTest,
                              public ::testing::WithParamInterface<CasoQuantidadeEstoque> {};

TEST_P(QuantidadeEstoqueTest, StoresTheStockQuantityAsTheCategoryDecides)
{
    const CasoQuantidadeEstoque& caso = GetParam();
    if (Linha(db, "SELECT 1 FROM VORNA_MAT.UNIDADE_MEDIDA WHERE CODIGO_UNIDADE_MEDIDA = 'CX'", {}).empty())
        Executa(db, "INSERT INTO VORNA_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) VALUES ('CX', 'CAIXA')");
    testing::Material(db, 7107, "LINHA DE COSTURA", "KG", 73, {{"KG", 1}, {"CX", 12}});
    Executa(db, "UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET INFORMAR_QTDE_AUX_MOV_ESTOQUE = :P0 "
                "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :P1",
            {caso.informaQtdeAux < 0 ? QVariant() : QVariant(caso.informaQtdeAux), testing::kCategoriaTeste});
    std::unique_ptr<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo> form;
    if (caso.segunda)
        form = Abre<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(Amostra("nfe-3.10.xml"), true, kChaveNFe310,
                                                              QDate::currentDate());
    else
        form = Abre<TF_Nota_Entrada_DE_PARA_Produtos>(Amostra("nfe-2.00.xml"), true, kChaveNFe200,
                                                      QDate::currentDate());
    // 3 boxes of 12 kg: 36 kg by the factor; the clerk says 40 came. The
    // clerk maps the supplier's code to this material.
    data::MemTable& t = *form->RxMemoryData;
    t.First();
    t.Edit();
    t.FieldByName(u"UnidadeMedida").SetAsString(QStringLiteral("CX"));
    t.FieldByName(u"ProdutoQtde").SetAsFloat(3);
    t.FieldByName(u"ProdutoPara").SetAsString(QStringLiteral("7107"));
    if (t.Editing())
        t.Post();
    ASSERT_DOUBLE_EQ(t.FieldByName(u"QuantidadeConvertida").AsFloat(), 36);
    Altera(*form, 1, u"QuantidadeConvertida", 40);
    Completa(*form, {{QStringLiteral("IpiPara"), QStringLiteral("49")}});
    form->abreNotaImportada = [](double, double) {};
    dialogs.Expect(caso.segunda ? QStringLiteral("Documento 30 - Dados Importados com sucesso.")
                                : QStringLiteral("Dados Importados com sucesso."));
    ASSERT_EQ(Importa(*form).toStdString(), "");
    dialogs.VerifyDone();
    const auto item = Linha(db,
                            "SELECT QUANTIDADE, QUANTIDADE_CONVERSAO, QUANTIDADE_UND FROM VORNA_MAT.ITEM_ENTRADA "
                            "WHERE SEQUENCIAL_NOTA_ENTRADA = :P0 AND CODIGO_MATERIAL = 7107",
                            {form->SequencialGravado()});
    ASSERT_FALSE(item.empty());
    EXPECT_DOUBLE_EQ(item[0].toDouble(), 40);
    EXPECT_DOUBLE_EQ(item[1].toDouble(), 3);
    EXPECT_DOUBLE_EQ(item[2].toDouble(), caso.quantidadeUnd);
}

INSTANTIATE_TEST_SUITE_P(
    Geracoes, QuantidadeEstoqueTest,
    ::testing::Values(CasoQuantidadeEstoque{"SecondFormByTheFactor", true, 0, 36},
                      CasoQuantidadeEstoque{"SecondFormUnsetFlagByTheFactor", true, -1, 36},
                      CasoQuantidadeEstoque{"SecondFormTheClerksQuantity", true, 1, 40},
                      CasoQuantidadeEstoque{"FirstFormAlwaysTheConverted", false, 0, 40}),
    [](const ::testing::TestParamInfo<CasoQuantidadeEstoque>& i) { return std::string(i.param.nome); });

// Only the second form shows rate columns and lets a CT-e line's codes decide
// its rates; the oldest keeps the rates the document gave.
TEST_F(GravacaoAnteriorTest, OnlyTheSecondFormsCodesDecideTheRates)
{
    const auto confere = [&](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form, bool segunda) {
        SCOPED_TRACE(form.objectName().toStdString());
        ui::DBGrid& grade = *form.cxGrid1DBBandedTableView1;
        for (const char* coluna : {"AliquotaIcms", "AliquotaIPI", "AliquotaPis", "AliquotaCofins", "UnidadeEstoque",
                                   "QuantidadeCompra", "ProdutoValorLiquido", "AgruparMaterial"}) {
            ASSERT_NE(grade.Column(QString::fromLatin1(coluna)), nullptr) << coluna;
            EXPECT_EQ(grade.Column(QString::fromLatin1(coluna))->Visible(), segunda) << coluna;
        }
        data::MemTable& t = *form.RxMemoryData;
        t.First();
        t.Edit();
        t.FieldByName(u"AliquotaIcms").SetAsFloat(12);
        t.FieldByName(u"AliquotaPis").SetAsFloat(1.65);
        t.FieldByName(u"AliquotaCofins").SetAsFloat(7.6);
        // An exempt ICMS code and a PIS/COFINS code without credit.
        t.FieldByName(u"IcmsPara").SetAsString(QStringLiteral("040"));
        t.FieldByName(u"CofinsPara").SetAsString(QStringLiteral("70"));
        t.Post();
        EXPECT_DOUBLE_EQ(t.FieldByName(u"AliquotaIcms").AsFloat(), segunda ? 0 : 12);
        EXPECT_DOUBLE_EQ(t.FieldByName(u"AliquotaPis").AsFloat(), segunda ? 0 : 1.65);
        EXPECT_DOUBLE_EQ(t.FieldByName(u"AliquotaCofins").AsFloat(), segunda ? 0 : 7.6);
        if (segunda) {
            EXPECT_TRUE(grade.Column(QStringLiteral("AliquotaIcms"))->ReadOnly());
            EXPECT_TRUE(grade.Column(QStringLiteral("AliquotaPis"))->ReadOnly());
        }
    };
    auto primeira = Abre<TF_Nota_Entrada_DE_PARA_Produtos>(Amostra("cte-1.04.xml"), false, QString(),
                                                           QDate::currentDate());
    confere(*primeira, false);
    auto segunda = Abre<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(
        FixtureAnterior(QStringLiteral("cte-2.00-frete.xml")).toStdString(), false, kChaveCTe200,
        QDate::currentDate());
    confere(*segunda, true);
}

// An unknown entry category is told in a box and builds no row; a known one
// given next builds them.
TEST_F(GravacaoAnteriorTest, AnUnknownCategoryIsToldInABoxAndBuildsNothing)
{
    auto form = Mostra<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(Amostra("nfe-3.10.xml"), true, kChaveNFe310);
    dialogs.Expect(QStringLiteral(" - Categoria de entrada não cadastrada"));
    testing::InformaCategoria(*form, QDate::currentDate(), 9999);
    dialogs.VerifyDone();
    EXPECT_EQ(dialogs.Seen().back().caption, QStringLiteral(".:: Informação ::."));
    EXPECT_TRUE(form->RxMemoryData->IsEmpty());
    testing::InformaCategoria(*form, QDate::currentDate(), testing::kCategoriaTeste);
    EXPECT_FALSE(form->RxMemoryData->IsEmpty());
}

// Through the dialog: a CT-e 2.00 found by its key in a folder goes to the
// backup folder once its invoice is committed, and stays when the save fails.
TEST_F(GravacaoAnteriorTest, TheFolderFileMovesOnlyAfterTheCommit)
{
    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET XML_HOST = '127.0.0.1', XML_PORTA = '9', "
                              "XML_USUARIO = 'importador', XML_SENHA = 's3nha', XML_GRUPO = 'SERRA_AZUL', "
                              "EDOC_DELIMITADOR = '|', IDENTIFICACAO_AMBIENTE_NFE = 2 WHERE CODIGO_EMPRESA = 1"));
    QTemporaryDir entrada, backup;
    const QByteArray bytes = FixtureAnterior(QStringLiteral("cte-2.00-frete.xml"));
    const QString nome = kChaveCTe200 + QStringLiteral(".xml");
    {
        QFile f(entrada.filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    TF_Dados_XML_Novo* dialogo = ui::Form::CreateForm(F_Dados_XML_Novo, nullptr);
    dialogo->PreparaImportacao(1);
    dialogo->RGPTIPO->SetItemIndex(1);
    dialogo->RGTipoImportacao->SetItemIndex(1);
    dialogo->edt_ChaveAcesso->SetText(entrada.path());
    dialogo->edtCaminhoBackup->SetText(backup.path());
    dialogo->edtChaveAcesso->SetText(kChaveCTe200);
    std::vector<QString> resultados;
    std::vector<bool> presenteAntesDaMensagem;
    bool falhar = true;
    dialogo->MostraFormulario = [&](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) {
        EXPECT_EQ(f.objectName(), QStringLiteral("F_Nota_Entrada_DE_PARA_Produtos_V2_Novo"));
        f.show();
        ui::testing::Activate(&f);
        testing::InformaCategoria(f, QDate::currentDate(), testing::kCategoriaTeste);
        EXPECT_EQ(f.RxMemoryData->RecordCount(), 2);
        EXPECT_EQ(f.RxMTitulos->RecordCount(), 3);
        Completa(f, {{QStringLiteral("ProdutoPara"), QStringLiteral("7106")},
                     {QStringLiteral("CofinsPara"), QStringLiteral("50")}});
        f.AntesDaEtapa = [&](const QString& etapa) {
            if (falhar && etapa == u"xml")
                throw data::DataError(QStringLiteral("falha de teste"));
            if (etapa == u"conclusao")
                presenteAntesDaMensagem.push_back(QFile::exists(entrada.filePath(nome)));
        };
        resultados.push_back(Importa(f));
        return int(ui::mrCancel);
    };
    dialogo->B_ImportaClick();
    ASSERT_EQ(resultados.size(), 1u);
    EXPECT_EQ(resultados[0].toStdString(), "Importação não realizada!\r\rfalha de teste");
    EXPECT_TRUE(QFile::exists(entrada.filePath(nome)));
    EXPECT_EQ(Notas(), 0);
    // Nothing learned by the save that failed; the next one learns.
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_MAT.PARAMETRO_IMPORT_XML_CTE WHERE CODIGO_MATERIAL = 7106"), 0);

    falhar = false;
    dialogs.Expect(QStringLiteral("Documento 777 - Dados Importados com sucesso."));
    dialogo->B_ImportaClick();
    dialogs.VerifyDone();
    ASSERT_EQ(resultados.size(), 2u);
    EXPECT_EQ(resultados[1].toStdString(), "");
    EXPECT_EQ(presenteAntesDaMensagem, std::vector<bool>{true});
    EXPECT_FALSE(QFile::exists(entrada.filePath(nome)));
    QFile movido(QDir(backup.path()).filePath(nome));
    ASSERT_TRUE(movido.open(QIODevice::ReadOnly));
    EXPECT_EQ(movido.readAll(), bytes);
    const QVariant seq = Linha(db, "SELECT SEQUENCIAL_NOTA_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA WHERE "
                                   "CHAVE_ACESSO_NFE = :P0",
                               {kChaveCTe200})
                             .front();
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :P0", {seq}), 3);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0", {seq}), 1);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_MAT.PARAMETRO_IMPORT_XML_CTE WHERE CODIGO_MATERIAL = 7106"), 1);
    dialogo->Free();
}

// An order of the company for the 3.10 sample's supplier, with one item.
void OrdemDeCompra(data::Database& db, int ano, int numero, int material)
{
    Executa(db,
            "INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, DATA_EMISSAO, CODIGO_FORNECEDOR, "
            "CODIGO_EMPRESA, NUMERO_ORDEM, CODIGO_EMPENHO, VALOR_TOTAL, ENVIADA, APROVADO, PREVISAO_ENTREGA, "
            "CODIGO_INDICE, VALOR_DESCONTOS, IPI, VALOR_ACRESCIMOS, FRETE) VALUES (:P0, :P1, :P2, 9202, 1, :P3, 1, "
            "19466.30, 1, 'S', :P2, 1, 0, 0, 0, 0)",
            {ano, numero, QDateTime(QDate(2017, 3, 1), QTime(0, 0)), QStringLiteral("%1/%2").arg(ano).arg(numero)});
    Executa(db,
            "INSERT INTO VORNA_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, "
            "QUANTIDADE, QUANTIDADE_RECEBIDA, UNIDADE, VALOR_UNITARIO, VALOR_IPI, VALOR_DESCONTO, VALOR_TOTAL, APROVADO) "
            "VALUES (:P0, :P1, :P2, :P3, 389.95, 0, 'KG', 49.92, 0, 0, 19466.30, 1)",
            {ano * 1000 + numero, ano, numero, material});
}

// The second generation links the orders its items cite as year/number; the
// first shows the items of the orders listed.
TEST_F(GravacaoAnteriorTest, OrdersCitedByTheItemsAreLinkedAndTheirItemsShown)
{
    OrdemDeCompra(db, 2017, 12, 7105);
    std::string citando = Amostra("nfe-3.10.xml");
    citando.replace(citando.find("<xPed>14972</xPed>"), 18, "<xPed>2017/12</xPed>");
    auto form = Abre<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(citando, true, kChaveNFe310, QDate::currentDate());
    EXPECT_EQ(form->Memo_OrdemCompra->Lines(), QStringList{QStringLiteral("2017/12")});
    // The category given again does not list it twice.
    form->edt_CategoriaEntrada->OnExit();
    EXPECT_EQ(form->Memo_OrdemCompra->Lines(), QStringList{QStringLiteral("2017/12")});
    Completa(*form, {{QStringLiteral("IpiPara"), QStringLiteral("49")}});
    dialogs.Expect(QStringLiteral("Documento 30 - Dados Importados com sucesso."));
    ASSERT_EQ(Importa(*form).toStdString(), "");
    dialogs.VerifyDone();
    const auto entregue = Linha(db,
                                "SELECT ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE "
                                "WHERE SEQUENCIAL_NOTA_ENTRADA = :P0",
                                {form->SequencialGravado()});
    ASSERT_FALSE(entregue.empty());
    EXPECT_EQ(entregue[0].toInt(), 2017);
    EXPECT_EQ(entregue[1].toInt(), 12);

    auto primeira = Abre<TF_Nota_Entrada_DE_PARA_Produtos>(Amostra("nfe-2.00.xml"), true, kChaveNFe200,
                                                           QDate::currentDate());
    EXPECT_TRUE(primeira->qryItensCompra->IsEmpty());
    // The order items have their page beside the document's for an NF-e.
    EXPECT_TRUE(primeira->tbsItensCompra->TabVisible());
    primeira->pgcItens->SetActivePage(primeira->tbsItensCompra);
    primeira->Memo_OrdemCompra->SetLines({QStringLiteral("2017/12")});
    ASSERT_EQ(primeira->qryItensCompra->RecordCount(), 1);
    EXPECT_EQ(primeira->qryItensCompra->FieldByName(u"OrdemCompra").AsString(), QStringLiteral("2017/12"));
    EXPECT_EQ(primeira->qryItensCompra->FieldByName(u"CodigoMaterial").AsInteger(), 7105);
    EXPECT_EQ(primeira->qryItensCompra->FieldByName(u"Descricao").AsString(), QStringLiteral("ALGODÃO EM PLUMA"));
    EXPECT_EQ(primeira->qryItensCompra->FieldByName(u"ValorTotal").DisplayText(), QStringLiteral("19.466,30"));
    ui::testing::Screenshot(primeira.get(), QStringLiteral("importacao_anterior_itens_compra"));
    primeira->B_LimpaOC->Click();
    EXPECT_TRUE(primeira->Memo_OrdemCompra->Lines().isEmpty());
    EXPECT_TRUE(primeira->qryItensCompra->IsEmpty());
}

// A direct order gives the earlier forms the item's application only: the
// warehouse stays the material's, and a material kept in another company's
// warehouse takes neither from the orders.
TEST_F(GravacaoAnteriorTest, ADirectOrderGivesTheApplicationAndTheMaterialKeepsItsWarehouse)
{
    for (const auto& [almox, empresa] : {std::pair{7, 1}, std::pair{8, 2}})
        if (Linha(db, "SELECT 1 FROM VORNA_MAT.ALMOXARIFADO WHERE CODIGO_ALMOXARIFADO = :P0", {almox}).empty())
            Executa(db, "INSERT INTO VORNA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES "
                        "(:P0, 'OUTRO', :P1)",
                    {almox, empresa});
    OrdemDeCompra(db, 2017, 13, 7105);
    Executa(db, "UPDATE VORNA_MAT.ORDEM_COMPRA SET DIRETA = 1 WHERE ANO_ORDEM_COMPRA = 2017 AND NUMERO_ORDEM_COMPRA = 13");
    Executa(db, "UPDATE VORNA_MAT.ITEM_COMPRA SET TIPO_APLICACAO = 'A', CODIGO_ALMOXARIFADO = 7 WHERE "
                "ANO_ORDEM_COMPRA = 2017 AND NUMERO_ORDEM_COMPRA = 13");
    std::string citando = Amostra("nfe-3.10.xml");
    citando.replace(citando.find("<xPed>14972</xPed>"), 18, "<xPed>2017/13</xPed>");
    auto form = Abre<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(citando, true, kChaveNFe310, QDate::currentDate());
    ASSERT_EQ(form->Memo_OrdemCompra->Lines(), QStringList{QStringLiteral("2017/13")});
    data::MemTable& t = *form->RxMemoryData;
    t.First();
    ASSERT_EQ(t.FieldByName(u"ProdutoPara").AsString(), QStringLiteral("7105"));
    EXPECT_EQ(t.FieldByName(u"AplicacaoDireta").AsInteger(), 1);
    EXPECT_DOUBLE_EQ(t.FieldByName(u"CodigoAlmoxarifado").AsFloat(), 1);
    Executa(db, "UPDATE VORNA_MAT.MATERIAL SET CODIGO_ALMOXARIFADO = 8 WHERE CODIGO_MATERIAL = 7105");
    form->rxmDataProdutoChange();
    if (t.Editing())
        t.Post();
    EXPECT_EQ(t.FieldByName(u"AplicacaoDireta").AsInteger(), 0);
    EXPECT_DOUBLE_EQ(t.FieldByName(u"CodigoAlmoxarifado").AsFloat(), 0);
}

// The picker offers the supplier's open orders, its head office's branches'
// included, and adds the picked one as year/number beside the cited one.
TEST_F(GravacaoAnteriorTest, PickerOffersOpenOrdersOfTheSupplierFamilyAndAddsTheKey)
{
    if (!forms::F_PesquisaGlobal)
        ui::Form::CreateForm(forms::F_PesquisaGlobal, nullptr);
    // A branch whose head office is the emitter.
    Executa(db,
            "INSERT INTO VORNA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, CGC_MATRIZ, UF, SITUACAO) "
            "VALUES (9210, 'FIMATEC FILIAL', '58716523000240', '58716523000119', 'SP', 'A')");
    for (int numero : {12, 13, 14, 15})
        OrdemDeCompra(db, 2017, numero, 7105);
    // Fully received, written off by hand, and of the branch.
    Executa(db, "UPDATE VORNA_MAT.ITEM_COMPRA SET QUANTIDADE_RECEBIDA = QUANTIDADE WHERE NUMERO_ORDEM_COMPRA = 13");
    Executa(db, "UPDATE VORNA_MAT.ORDEM_COMPRA SET DATA_BAIXA = TRUNC(SYSDATE) WHERE NUMERO_ORDEM_COMPRA = 14");
    Executa(db, "UPDATE VORNA_MAT.ORDEM_COMPRA SET CODIGO_FORNECEDOR = 9210, NUMERO_ORDEM = 'OC-15' "
                "WHERE NUMERO_ORDEM_COMPRA = 15");
    std::string citando = Amostra("nfe-3.10.xml");
    citando.replace(citando.find("<xPed>14972</xPed>"), 18, "<xPed>2017/12</xPed>");
    auto form = Abre<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(citando, true, kChaveNFe310, QDate::currentDate());
    ASSERT_TRUE(form->Memo_OrdemCompra->ReadOnly());
    QStringList oferecidas;
    QTimer::singleShot(10, [&] {
        forms::TF_PesquisaGlobal& lista = *forms::F_PesquisaGlobal;
        for (lista.Query->First(); !lista.Query->Eof(); lista.Query->Next())
            oferecidas << lista.Query->Fields(0).AsString() + u' ' + lista.Query->Fields(1).AsString();
        ASSERT_TRUE(lista.Query->Locate(QStringLiteral("Documento"), QStringLiteral("OC-15")));
        ui::testing::ClickButton(&lista, QStringLiteral("B_OK"));
    });
    form->B_OrdemCompra->Click();
    EXPECT_EQ(oferecidas, QStringList({QStringLiteral("2017/12 2017/12"), QStringLiteral("2017/15 OC-15")}));
    EXPECT_EQ(form->Memo_OrdemCompra->Lines(), QStringList({QStringLiteral("2017/12"), QStringLiteral("2017/15")}));
    ui::testing::Screenshot(form.get(), QStringLiteral("importacao_anterior_memo_ordens"));
    form->B_LimpaOC->Click();
    EXPECT_TRUE(form->Memo_OrdemCompra->Lines().isEmpty());
}

// The oldest form's searches: the entry CFOPs of the supplier's state by
// code, whatever the document's CFOP, and materials by code and name.
TEST_F(GravacaoAnteriorTest, TheOldestFormsSearchesOfferTheSuppliersStateAndPlainMaterials)
{
    // Items of a CFOP inside the state, which nothing maps: a search by the
    // document's CFOP would offer "1..." codes.
    std::string xml = Amostra("nfe-2.00.xml");
    for (std::size_t i = xml.find("<CFOP>6101</CFOP>"); i != std::string::npos; i = xml.find("<CFOP>6101</CFOP>"))
        xml.replace(i, 17, "<CFOP>5999</CFOP>");
    auto form = Abre<TF_Nota_Entrada_DE_PARA_Produtos>(xml, true, kChaveNFe200, QDate::currentDate());
    const auto oferecidos = [&](int tipo, QStringList& colunas) {
        QStringList codigos;
        ui::testing::WhileModal([&] {
            auto* lista = dynamic_cast<forms::TF_PesquisaGlobalBase*>(QApplication::activeModalWidget());
            ASSERT_TRUE(lista);
            data::Query& q = *lista->Query;
            for (int i = 0; i < q.FieldCount(); ++i)
                colunas << q.Fields(i).FieldName();
            for (q.First(); !q.Eof(); q.Next())
                codigos << q.Fields(0).AsString();
            q.First();
            ui::testing::ClickButton(lista, QStringLiteral("B_OK"));
        });
        form->abrePesquisa(tipo);
        return codigos;
    };
    // The supplier (São Paulo) is of another state than the company's.
    QStringList colunas;
    const QStringList cfops = oferecidos(1, colunas);
    EXPECT_TRUE(cfops.contains(QStringLiteral("2353")));
    EXPECT_FALSE(cfops.contains(QStringLiteral("1101")));
    QStringList ordenados = cfops;
    ordenados.sort();
    EXPECT_EQ(cfops, ordenados);
    colunas.clear();
    const QStringList materiais = oferecidos(0, colunas);
    EXPECT_EQ(colunas, QStringList({QStringLiteral("Código"), QStringLiteral("Descrição")}));
    EXPECT_TRUE(materiais.contains(QStringLiteral("7105")));
}

// A direct-application material chosen in the item grid's search, with an
// order listed: the second form proposes its cost lines at once and shows
// them, the oldest form writes the code alone and leaves the lines to the save.
TEST_F(GravacaoAnteriorTest, OnlyTheSecondFormsMaterialSearchProposesCostLines)
{
    Executa(db, "INSERT INTO VORNA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ATIVO) VALUES (9401, 'DESPESA', 1)");
    Executa(db, "INSERT INTO VORNA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, DESCRICAO) "
                "VALUES (9401, 1, 9401, 'CONTA 9401')");
    OrdemDeCompra(db, 2017, 12, 7101);
    Executa(db, "INSERT INTO VORNA_MAT.SOLICITACAO_COMPRA (ID_SOLICITACAO_COMPRA, ID_ITEM_COMPRA, TIPO, "
                "CODIGO_MATERIAL, CODIGO_EMPENHO) VALUES (2017012, 2017012, 1, 7101, 9401)");
    Executa(db, "UPDATE VORNA_MAT.MATERIAL SET APLICACAO_DIRETA = 1 WHERE CODIGO_MATERIAL = 7101");
    const auto linhasDaPesquisa = [&](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form) {
        form.Memo_OrdemCompra->SetLines({QStringLiteral("2017/12")});
        form.RxMemoryData->First();
        ui::testing::WhileModal([] {
            auto* lista = dynamic_cast<forms::TF_PesquisaGlobalBase*>(QApplication::activeModalWidget());
            ASSERT_TRUE(lista);
            ASSERT_TRUE(lista->Query->Locate(QStringLiteral("Código"), 7101));
            ui::testing::ClickButton(lista, QStringLiteral("B_OK"));
        });
        form.PesquisaDaColuna(QStringLiteral("ProdutoPara"));
        EXPECT_EQ(form.RxMemoryData->FieldByName(u"ProdutoPara").AsString(), QStringLiteral("7101"));
        form.RxMDistribuicaoCusto->SetFiltered(false);
        return std::pair{form.RxMDistribuicaoCusto->RecordCount(), form.GBDistribuicao->isVisibleTo(&form)};
    };
    auto segunda = Abre<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(Amostra("nfe-3.10.xml"), true, kChaveNFe310,
                                                                 QDate::currentDate());
    EXPECT_EQ(linhasDaPesquisa(*segunda), std::pair(1, true));
    auto primeira = Abre<TF_Nota_Entrada_DE_PARA_Produtos>(Amostra("nfe-2.00.xml"), true, kChaveNFe200,
                                                           QDate::currentDate());
    // Nor does it show a cost grid.
    EXPECT_EQ(linhasDaPesquisa(*primeira), std::pair(0, false));
    dialogs.VerifyDone();
}

// An order picked by hand for a direct-application item of the second form:
// the item's goods (no IPI, no withheld ST) are split over the requests of
// the order items, each line by its share, and giving the category again
// keeps the order the clerk picked.
TEST_F(GravacaoAnteriorTest, APickedOrdersRequestsSplitTheGoodsAndTheCategoryKeepsTheOrder)
{
    if (!forms::F_PesquisaGlobal)
        ui::Form::CreateForm(forms::F_PesquisaGlobal, nullptr);
    for (int conta : {9401, 9402}) {
        Executa(db, "INSERT INTO VORNA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ATIVO) VALUES (:P0, :P1, 1)",
                {conta, QStringLiteral("DESPESA %1").arg(conta)});
        Executa(db,
                "INSERT INTO VORNA_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, DESCRICAO) "
                "VALUES (:P0, 1, :P0, :P1)",
                {conta, QStringLiteral("CONTA %1").arg(conta)});
    }
    OrdemDeCompra(db, 2017, 12, 7105);
    Executa(db, "UPDATE VORNA_MAT.ITEM_COMPRA SET VALOR_TOTAL = 300 WHERE ID_ITEM_COMPRA = 2017012");
    Executa(db,
            "INSERT INTO VORNA_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, "
            "QUANTIDADE, QUANTIDADE_RECEBIDA, UNIDADE, VALOR_UNITARIO, VALOR_TOTAL, APROVADO) "
            "VALUES (2017912, 2017, 12, 7105, 1, 0, 'KG', 100, 100, 1)");
    // Requests of a direct application (kind 2), one for each order item.
    for (const auto& [item, conta] : {std::pair{2017012, 9401}, std::pair{2017912, 9402}})
        Executa(db,
                "INSERT INTO VORNA_MAT.SOLICITACAO_COMPRA (ID_SOLICITACAO_COMPRA, ID_ITEM_COMPRA, TIPO, "
                "CODIGO_MATERIAL, CODIGO_EMPENHO) VALUES (:P0, :P0, 2, 7105, :P1)",
                {item, conta});
    auto form = Abre<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(Amostra("nfe-3.10.xml"), true, kChaveNFe310,
                                                             QDate::currentDate());
    ASSERT_TRUE(form->Memo_OrdemCompra->Lines().isEmpty());
    data::MemTable& t = *form->RxMemoryData;
    t.First();
    t.Edit();
    for (const auto& [campo, valor] : {std::pair{u"ProdutoValor", 1000.0}, std::pair{u"DescontoItem", 10.0},
                                       std::pair{u"DespesasAcessorias", 0.0}, std::pair{u"ValorFrete", 0.0},
                                       std::pair{u"ValorIPI", 50.0}, std::pair{u"VALOR_ICMS_ST_RETIDO", 20.0}})
        t.FieldByName(campo).SetAsFloat(valor);
    t.Post();

    QTimer::singleShot(10, [&] {
        forms::TF_PesquisaGlobal& lista = *forms::F_PesquisaGlobal;
        ASSERT_TRUE(lista.Query->Locate(QStringLiteral("Ordem Compra"), QStringLiteral("2017/12")));
        ui::testing::ClickButton(&lista, QStringLiteral("B_OK"));
    });
    form->B_OrdemCompra->Click();
    ASSERT_EQ(form->Memo_OrdemCompra->Lines(), QStringList{QStringLiteral("2017/12")});
    t.First();
    EXPECT_EQ(t.FieldByName(u"AplicacaoDireta").AsInteger(), 1);
    data::MemTable& linhas = *form->RxMDistribuicaoCusto;
    QStringList valores;
    for (linhas.First(); !linhas.Eof(); linhas.Next())
        valores << linhas.FieldByName(u"CodigoContaContabil").AsString() + u'=' +
                       linhas.FieldByName(u"Valor").AsDecimal().ToString(2);
    EXPECT_EQ(valores, QStringList({QStringLiteral("9401=742.50"), QStringLiteral("9402=247.50")}));

    // The category given again leaves the list and the lines as they are.
    form->edt_CategoriaEntrada->OnExit();
    EXPECT_EQ(form->Memo_OrdemCompra->Lines(), QStringList{QStringLiteral("2017/12")});
    linhas.SetFiltered(false);
    EXPECT_EQ(linhas.RecordCount(), 2);
    dialogs.VerifyDone();
}

} // namespace
} // namespace ne::xml_import
