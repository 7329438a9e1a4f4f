// The "Multi CTe" tab of the workbench imports the carriers' CT-e with nobody
// watching: rows holding the real CT-e samples, every refusal in the row's
// "Erro" cell and no dialog at all (the fixture's dialog script has no
// entries), the search bar's text always bound, and the module's error
// handling and dialogs back after each run.
#include "../entry_invoice/record/nota_fixture.h"
#include "amostras_assinadas.h"
#include "documentos_forjados.h"
#include "mapeamento_fixture.h"
#include "multi_cte_fixture.h"

#include "entry_invoice/workbench/nota_entrada_novo.h"
#include "xml_import/nota_entrada_de_para_v3.h"

#include "core/module_roads.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/prompts.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTest>

#include <optional>
#include <tuple>

namespace ne::xml_import {
namespace {

using entry_invoice::TF_Nota_Entrada_Novo;
using testing::Executa;
using testing::kCategoriaTeste;
using testing::ProntoParaGravar;
using testing::RegrasDoFrete;
using ui::testing::ClickButton;

const char* const kChaveCte300 = "41181028796029000140570260000000081486169211";
const char* const kChaveCte400 = "42240302484555000343570020003396861082134657";
const char* const kChaveCte104 = "35100000000000000000570010000000011000000019";

class MultiCteTest : public entry_invoice::testing::NotaTest {
protected:
    MultiCteTest()
    {
        Executa(db, "UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = :P0",
                {QDateTime(QDate(2018, 10, 31), QTime(0, 0))});
        Executa(db,
                "INSERT INTO VORNA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, DEVOLUCAO, "
                "FRETE, ATIVA, OBRIGATORIO_ORDEM_COMPRA) VALUES (:P0, 'FRETE MULTI CTE', 0, 1, 1, 0)",
                {kCategoriaTeste});
        // Company 1's own account 1 (raw material) asks for a cost object.
        Executa(db,
                "UPDATE VORNA_VEN.PARAMETROS SET MULTICTE_CATEGORIA = :P0, MULTICTE_COMP_CATEGORIA = :P0, "
                "MULTICTE_CONTA_CONTABIL = 1, MULTICTE_OBJETO_CUSTO = 10 WHERE CODIGO_EMPRESA = 1",
                {kCategoriaTeste});
        Executa(db, "UPDATE VORNA_VEN.PARAMETROS SET ATIVAR_INTEGRACAO_MULTI_CTE = 1");
    }
    ~MultiCteTest() override
    {
        if (bancada)
            bancada->Free();
    }

    // A multi CT-e row of company 1 holding `amostra` (none: no XML).
    void Linha(int id, const char* chave, const char* amostra, const QDate& emissao, bool complementar = false)
    {
        Executa(db,
                "INSERT INTO VORNA_VEN.MULTICTE (ID_MULTICTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, SERIE, DATA_EMISSAO, "
                "SITUACAO) VALUES (:P0, 1, :P0, '1', :P1, 'P')",
                {id, QDateTime(emissao, QTime(0, 0))});
        const QVariant xml = amostra ? QVariant(QString::fromStdString(testing::AmostraAssinada(amostra))) : QVariant();
        if (complementar) {
            Executa(db,
                    "INSERT INTO VORNA_VEN.MULTICTE_COMPLEMENTAR (ID_MULTICTE_COMPLEMENTAR, ID_MULTICTE, "
                    "PROTOCOLO_INTEGRACAO, CTE_NUMERO, CTE_SERIE, CTE_CHAVE_ACESSO, CTE_DATA_EMISSAO, CTE_SITUACAO, "
                    "CTE_XML, CTE_FINALIZADO) VALUES (:P0, :P0, :P0, :P0, '1', :P1, :P2, 'A', :P3, 0)",
                    {id, QString::fromLatin1(chave), QDateTime(emissao, QTime(0, 0)), xml});
            Executa(db,
                    "INSERT INTO VORNA_FIS.MDE_CONSULTARETORNO (ID_MDE_CONSULTARETORNO, CNPJ_DESTINATARIO, CHAVE, "
                    "TIPO_CONSULTA, SITUACAO_NFE) VALUES (:P0, '11222333000181', :P1, 'CTE', 'AUTORIZADA')",
                    {id, QString::fromLatin1(chave)});
            return;
        }
        Executa(db,
                "INSERT INTO VORNA_VEN.ITEM_MULTICTE (ID_ITEM_MULTICTE, ID_MULTICTE, PROTOCOLO_INTEGRACAO, CTE_NUMERO, "
                "CTE_SERIE, CTE_CHAVE_ACESSO, CTE_DATA_EMISSAO, CTE_SITUACAO, CTE_XML, CTE_FINALIZADO) "
                "VALUES (:P0, :P0, :P0, :P0, '1', :P1, :P2, 'A', :P3, 0)",
                {id, QString::fromLatin1(chave), QDateTime(emissao, QTime(0, 0)), xml});
    }

    void AbreAba()
    {
        if (!bancada) {
            bancada = dynamic_cast<TF_Nota_Entrada_Novo*>(core::Road<core::IWorkbenchNotaEntrada>::Get().Cria());
            bancada->Show();
            ui::testing::Activate(bancada);
        }
        bancada->pgPrincipal->SetActivePage(bancada->tsMultiCte);
        bancada->cxDataInicialMultiCTE->SetDate(QDate(2018, 1, 1));
        bancada->cxDataFinalMultiCTE->SetDate(QDate::currentDate());
        ClickButton(bancada, QStringLiteral("btnLocaliza"));
    }

    // Presses "Importar Multi CTe" on row `id`; answers its "Erro" cell as
    // the reloaded list shows it.
    QString Importa(int id)
    {
        AbreAba();
        data::Query& q = *bancada->Q_MultiCTE;
        EXPECT_TRUE(q.Locate(QStringLiteral("ID_ITEM_MULTICTE"), id)) << id;
        ClickButton(bancada, QStringLiteral("btnImportarMultiCTE"));
        EXPECT_TRUE(q.Locate(QStringLiteral("ID_ITEM_MULTICTE"), id)) << id;
        EXPECT_FALSE(vImportacaoMultiCTe);
        EXPECT_FALSE(ui::DialogsUnattended());
        return q.FieldByName(u"CTE_LOG_ERROS").AsString();
    }

    int Notas(const char* chave)
    {
        return testing::Linha(db, "SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :P0",
                              {QString::fromLatin1(chave)})
            .front()
            .toInt();
    }

    TF_Nota_Entrada_Novo* bancada = nullptr;
};

const QString kCategoriaAusente =
    QStringLiteral("Não foi configurado uma \"Categoria de Entrada\" para a importação do Multi Cte!\n"
                   "Verifique em: Parâmetros Módulo de Vendas -> Aba \"Multi CTe\" -> \"Categoria CTe\".");

// The tab lists both kinds of row with their state decoded; the refusals
// before the import form come in their order and each ends the action with
// its text in "Erro", nothing written.
TEST_F(MultiCteTest, TheRefusalsOfTheParametersLandInTheRowsErrorCell)
{
    Linha(801, kChaveCte300, "cte-3.00.xml", QDate(2018, 10, 31));
    Linha(802, kChaveCte400, "cte-4.00.xml", QDate(2024, 3, 27), true);
    AbreAba();
    data::Query& q = *bancada->Q_MultiCTE;
    ASSERT_TRUE(q.Locate(QStringLiteral("ID_ITEM_MULTICTE"), 802));
    EXPECT_EQ(q.FieldByName(u"TIPO").AsString(), QStringLiteral("MultiCTe Complementar"));
    EXPECT_EQ(q.FieldByName(u"DESCRICAO_CTE_SITUACAO").AsString(), QStringLiteral("Autorizada"));
    ui::testing::Screenshot(bancada, "workbench_multi_cte_rows");

    struct Caso {
        const char* contexto;
        const char* sql;
        const char* outro;  // a second change, when the case needs one
        int linha;
        QString erro;
    };
    const Caso casos[] = {
        {"automatic taxes off", "UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL", nullptr, 801,
         QStringLiteral("É necessário ativar as Regras de Imposto Automático para realizar a importação do Multi Cte")},
        {"start a day after the emission",
         "UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = TO_DATE('01/11/2018', 'DD/MM/YYYY')", nullptr,
         801,
         QStringLiteral("Data de Emissão é \"anterior\" a data de ativação das Regras de Imposto Automático")},
        {"category 0", "UPDATE VORNA_VEN.PARAMETROS SET MULTICTE_CATEGORIA = 0", nullptr, 801, kCategoriaAusente},
        {"the complementary row reads its own category", "UPDATE VORNA_VEN.PARAMETROS SET MULTICTE_COMP_CATEGORIA = NULL",
         nullptr, 802, kCategoriaAusente},
        {"an account of another company only",
         "UPDATE VORNA_VEN.PARAMETROS SET MULTICTE_CONTA_CONTABIL = 31 WHERE CODIGO_EMPRESA = 1",
         "UPDATE VORNA_FIS.CONTA_CONTABIL SET CODIGO_EMPRESA = 3 WHERE CONTA = 31", 801,
         kCategoriaAusente},
        {"no cost object for an account with cost centres",
         "UPDATE VORNA_VEN.PARAMETROS SET MULTICTE_OBJETO_CUSTO = NULL", nullptr, 801,
         QStringLiteral("Não foi configurado um \"Objeto de Custo\" para a importação do Multi Cte!\nVerifique em: "
                        "Parâmetros Módulo de Vendas -> Aba \"Multi CTe\" -> Distribuição Financeira -> \"Objeto de "
                        "Custo\".")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.contexto);
        db.StartTransaction();
        Executa(db, caso.sql);
        if (caso.outro)
            Executa(db, caso.outro);
        db.Commit();
        EXPECT_EQ(Importa(caso.linha), caso.erro);
        db.StartTransaction();
        Executa(db, "UPDATE VORNA_FIS.CONTA_CONTABIL SET CODIGO_EMPRESA = 1 WHERE CONTA = 31");
        Executa(db, "UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = TO_DATE('31/10/2018', 'DD/MM/YYYY')");
        Executa(db,
                "UPDATE VORNA_VEN.PARAMETROS SET MULTICTE_CATEGORIA = :P0, MULTICTE_COMP_CATEGORIA = :P0, "
                "MULTICTE_CONTA_CONTABIL = 1, MULTICTE_OBJETO_CUSTO = 10 WHERE CODIGO_EMPRESA = 1",
                {kCategoriaTeste});
        db.Commit();
    }
    EXPECT_EQ(Notas(kChaveCte300) + Notas(kChaveCte400), 0);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The stored document: none, a layout before 3.00, an emitter the company
// does not know, and a key the company already has an invoice of.
TEST_F(MultiCteTest, TheDocumentsOwnRefusalsLandInTheRowsErrorCell)
{
    Linha(811, kChaveCte300, nullptr, QDate(2018, 10, 31));
    EXPECT_EQ(Importa(811), QStringLiteral("Erro ao importar XML do CTe: Chave de Acesso: ") +
                                QString::fromLatin1(kChaveCte300) + QStringLiteral(" não encontrada!"));

    Linha(812, kChaveCte104, "cte-1.04.xml", QDate(2018, 10, 31));
    const QString antigo = Importa(812);
    EXPECT_TRUE(antigo.startsWith(QStringLiteral("Erro ao importar XML: "))) << antigo.toStdString();

    // The emitter of the 3.00 sample has no entity yet.
    Executa(db, "UPDATE VORNA_VEN.ITEM_MULTICTE SET CTE_XML = :P0 WHERE ID_ITEM_MULTICTE = 811",
            {QString::fromStdString(testing::AmostraAssinada("cte-3.00.xml"))});
    // The text names whom to register.
    EXPECT_EQ(Importa(811),
              QStringLiteral("Entidade não cadastrada: emitente CNPJ 28.796.029/0001-40 - EMPRESA DEMONSTRACAO LTDA."));

    Executa(db,
            "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
            "DATA_ENTRADA, CHAVE_ACESSO_NFE, SITUACAO) VALUES (98001, 1, 8, '26', TO_DATE('31/10/2018', 'DD/MM/YYYY'), "
            ":P0, 'F')",
            {QString::fromLatin1(kChaveCte300)});
    EXPECT_EQ(Importa(811),
              QStringLiteral("Uma nota de entrada com esta chave de acesso já existe cadastrada no sistema\n\n"
                             "Documento: 8\nData de Entrada: 31/10/2018\nChave de Acesso: ") +
                  QString::fromLatin1(kChaveCte300));
    EXPECT_EQ(Notas(kChaveCte300), 1);
    data::Query& q = *bancada->Q_MultiCTE;
    EXPECT_EQ(q.FieldByName(u"DOCUMENTO_NOTA_ENTRADA").AsString(), QStringLiteral("8"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The "Erro" column stays readable after every reload, also while empty,
// and its button drops the whole text.
TEST_F(MultiCteTest, TheErrorCellKeepsItsWidthAndItsButtonShowsTheText)
{
    Linha(813, kChaveCte300, nullptr, QDate(2018, 10, 31));
    AbreAba();
    ui::DBGrid* grade = bancada->grd_MultiCTE;
    const ui::GridColumn* erro = grade->Column(QStringLiteral("CTE_LOG_ERROS"));
    ASSERT_NE(erro, nullptr);
    const auto largura = [&] { return grade->View()->horizontalHeader()->sectionSize(grade->Model()->SectionOf(*erro)); };
    EXPECT_EQ(largura(), 320) << "an empty cell";
    const QString texto = Importa(813);
    ASSERT_FALSE(texto.isEmpty());
    EXPECT_EQ(largura(), 320) << "a long text keeps the button in sight";
    ASSERT_TRUE(bancada->Q_MultiCTE->Locate(QStringLiteral("ID_ITEM_MULTICTE"), 813));
    const QModelIndex celula =
        grade->Model()->index(grade->View()->currentIndex().row(), grade->Model()->SectionOf(*erro));
    const QRect onde = grade->View()->visualRect(celula);
    ASSERT_TRUE(grade->View()->viewport()->rect().contains(QPoint(onde.right() - 4, onde.center().y())))
        << "the button is out of sight";
    QTest::mouseClick(grade->View()->viewport(), Qt::LeftButton, {}, QPoint(onde.right() - 4, onde.center().y()));
    ASSERT_NE(grade->MemoPopup(), nullptr) << "the button did nothing";
    EXPECT_EQ(grade->MemoPopup()->toPlainText(), texto);
    ui::testing::Screenshot(bancada, "multi_cte_erro");
    QTest::keyClick(grade->MemoPopup(), Qt::Key_Escape);
}

// With nobody watching, a forged, cancelled or denied CT-e is the row's
// error and stores nothing; one only not verified goes on to the import (its
// emitter, not registered here, is what stops it).
TEST_F(MultiCteTest, AForgedCteIsTheRowsErrorAndStoresNothing)
{
    int id = 830;
    for (const testing::DocumentoForjado& c :
         testing::DocumentosForjados(QByteArray::fromStdString(testing::Amostra("cte-3.00.xml")))) {
        SCOPED_TRACE(c.nome);
        std::optional<test::CadeiaIcpBrasil> cadeia;
        if (c.cadeia)
            cadeia.emplace();
        Linha(++id, kChaveCte300, nullptr, QDate(2018, 10, 31));
        Executa(db, "UPDATE VORNA_VEN.ITEM_MULTICTE SET CTE_XML = :P0 WHERE ID_ITEM_MULTICTE = :P1",
                {QString::fromUtf8(c.xml), id});
        const QString erro = Importa(id);
        if (c.desfecho == testing::Desfecho::Recusado)
            EXPECT_TRUE(erro.contains(QString::fromUtf8(c.motivo))) << erro.toStdString();
        else
            EXPECT_TRUE(erro.startsWith(QStringLiteral("Entidade não cadastrada: emitente CNPJ"))) << erro.toStdString();
        EXPECT_EQ(Notas(kChaveCte300), 0);
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// A check of the mapping that speaks and stops quietly leaves its own text:
// the ICMS rule missing for the freight.
TEST_F(MultiCteTest, AMissingIcmsRuleIsTheRowsError)
{
    testing::RegistraEmitentes(db);
    RegrasDoFrete(db, false);
    Linha(825, kChaveCte300, "cte-3.00.xml", QDate(2018, 10, 31));
    const QString erro = Importa(825);
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Ocorreu um erro ao buscar as Regras de Impostos de ICMS: ")))
        << erro.toStdString();
    EXPECT_TRUE(erro.contains(QStringLiteral("Não foi encontrado uma Regra de impostos de ICMS para entrada desse "
                                             "produto:")))
        << erro.toStdString();
    EXPECT_EQ(Notas(kChaveCte300), 0);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// Both versions get through the document, the entity, the mapping and the
// category to the save; what the save answers names the document.
TEST_F(MultiCteTest, BothVersionsReachTheSaveThroughTheImportForm)
{
    testing::RegistraEmitentes(db);
    RegrasDoFrete(db, true);
    Linha(821, kChaveCte300, "cte-3.00.xml", QDate(2018, 10, 31));
    Linha(822, kChaveCte400, "cte-4.00.xml", QDate(2024, 3, 27));
    for (const auto& [linha, numero] : {std::pair{821, "8"}, std::pair{822, "99203223"}}) {
        SCOPED_TRACE(numero);
        const QString erro = Importa(linha);
        EXPECT_TRUE(erro.startsWith(QStringLiteral("Erro ao importar nota ") + QString::fromLatin1(numero) +
                                    QStringLiteral(" - ")))
            << erro.toStdString();
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// After a run, whatever its end, the module's error handling and dialogs are
// the clerk's again.
TEST_F(MultiCteTest, AfterARunTheModulesErrorHandlingIsBack)
{
    Linha(831, kChaveCte300, nullptr, QDate(2018, 10, 31));
    Importa(831);
    ui::Application::Instance().HandleException(nullptr, std::make_exception_ptr(std::runtime_error("depois")));
    EXPECT_EQ(erros, QStringList{QStringLiteral("depois")});
    const std::vector<QVariant> linha =
        testing::Linha(db, "SELECT CTE_LOG_ERROS FROM VORNA_VEN.ITEM_MULTICTE WHERE ID_ITEM_MULTICTE = 831");
    EXPECT_FALSE(linha.front().toString().contains(u"depois"));
}

// A search text holding a quote is a value, never part of the statement.
TEST_F(MultiCteTest, ASearchTextWithAQuoteIsOnlyAValue)
{
    Linha(841, kChaveCte300, nullptr, QDate(2018, 10, 31));
    AbreAba();
    const QString antes = bancada->Q_MultiCTE->SQL().Text();
    bancada->ComboCampo->SetItemIndex(int(entry_invoice::CampoPesquisa::NomeEmitente));
    bancada->ComboCampoCloseUp();
    bancada->ComboOperador->SetText(QStringLiteral("Contendo"));
    ui::testing::TypeInto(bancada, QStringLiteral("Word_Search"), QStringLiteral("X' OR 1=1 --"));
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    const QString depois = bancada->Q_MultiCTE->SQL().Text();
    EXPECT_FALSE(depois.contains(u"1=1"));
    EXPECT_EQ(depois.count(QStringLiteral(":PESQUISA")), 2);
    EXPECT_NE(antes, depois);
    EXPECT_TRUE(bancada->Q_MultiCTE->IsEmpty());
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The row's text waits for the unit of work that is open when it is written:
// a rolled-back import loses its rows, never the text, and the text never
// commits what the import left open.
TEST_F(MultiCteTest, TheErrorTextIsWrittenOnlyAfterTheOpenUnitOfWorkEnds)
{
    Linha(861, kChaveCte300, nullptr, QDate(2018, 10, 31));
    AbreAba();
    db.StartTransaction();
    Executa(db, "UPDATE VORNA_VEN.MULTICTE SET SITUACAO = 'X' WHERE ID_MULTICTE = 861");
    bancada->GravaLogErroMultiCTE(861, QStringLiteral("Erro ao importar nota 8 - falhou"));
    EXPECT_TRUE(db.InTransaction());
    EXPECT_TRUE(testing::Linha(db, "SELECT CTE_LOG_ERROS FROM VORNA_VEN.ITEM_MULTICTE WHERE ID_ITEM_MULTICTE = 861")
                    .front()
                    .isNull());
    db.Rollback();
    EXPECT_EQ(testing::Linha(db, "SELECT CTE_LOG_ERROS FROM VORNA_VEN.ITEM_MULTICTE WHERE ID_ITEM_MULTICTE = 861")
                  .front()
                  .toString(),
              QStringLiteral("Erro ao importar nota 8 - falhou"));
    EXPECT_EQ(testing::Linha(db, "SELECT SITUACAO FROM VORNA_VEN.MULTICTE WHERE ID_MULTICTE = 861").front().toString(),
              QStringLiteral("P"));
}

// A double click goes to the inbox for a row without invoice, to the
// invoices for one with a closed invoice (not opened), and the search bar
// is the user's again after.
TEST_F(MultiCteTest, ADoubleClickPositionsOnTheInboxOrTheInvoice)
{
    Linha(871, kChaveCte300, nullptr, QDate(2018, 10, 31));
    Linha(872, kChaveCte400, nullptr, QDate(2024, 3, 27));
    // A closed demo invoice of company 1 carries the CT-e's key.
    const int fechada = testing::Linha(db, "SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM VORNA_MAT.NOTA_ENTRADA "
                                           "WHERE CODIGO_EMPRESA = 1 AND SITUACAO = 'F'")
                            .front()
                            .toInt();
    ASSERT_NE(fechada, 0);
    Executa(db, "UPDATE VORNA_MAT.NOTA_ENTRADA SET CHAVE_ACESSO_NFE = :P0 WHERE SEQUENCIAL_NOTA_ENTRADA = :P1",
            {QString::fromLatin1(kChaveCte400), fechada});
    const QString documento =
        testing::Linha(db, "SELECT NOTA_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0",
                       {fechada})
            .front()
            .toString();
    for (const int linha : {871, 872}) {
        SCOPED_TRACE(linha);
        AbreAba();
        bancada->ComboCampo->SetItemIndex(int(entry_invoice::CampoPesquisa::Documento));
        bancada->Word_Search->SetText({});
        ASSERT_TRUE(bancada->Q_MultiCTE->Locate(QStringLiteral("ID_ITEM_MULTICTE"), linha));
        EXPECT_EQ(bancada->Q_MultiCTE->FieldByName(u"DOCUMENTO_NOTA_ENTRADA").AsString(),
                  linha == 872 ? documento : QString());
        bancada->grd_MultiCTE->OnDblClick();
        EXPECT_EQ(bancada->pgPrincipal->ActivePage(),
                  linha == 871 ? bancada->tsImportacaoXML : bancada->tsNotasEntrada);
        EXPECT_EQ(bancada->ComboCampo->ItemIndex(), int(entry_invoice::CampoPesquisa::Documento));
        EXPECT_EQ(bancada->Word_Search->Text(), QString());
    }
    data::Query& notas = *bancada->Q_Nota_Entrada;
    ASSERT_EQ(notas.RecordCount(), 1);
    EXPECT_EQ(notas.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsInteger(), fechada);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The 3.00 sample, its referenced invoices closed, is stored with the row's
// date and one cost line on the multi CT-e account, shown in band "Nota
// Entrada" and closed with an empty "Erro". A second press makes no second
// invoice.
TEST_F(MultiCteTest, ACteBecomesAClosedInvoice)
{
    ProntoParaGravar(db);
    // The demo user, allowed the company's default title species: the CT-e bills its duplicate.
    standIn.Conn().Session().userName = QStringLiteral("DEMO");
    Linha(881, kChaveCte300, "cte-3.00.xml", QDate(2018, 10, 31));
    struct Esperado {
        int linha;
        const char* chave;
        const char* numero;
        const char* serie;
        QDate emissao;
        double valor;
    };
    AbreAba();
    bancada->Nota->SetDetalhe(&detalhe);
    detalhe.edicao = [](data::Query& nota) { nota.Cancel(); };  // the clerk only looks
    for (const Esperado& e : {Esperado{881, kChaveCte300, "8", "26", QDate(2018, 10, 31), 100.00}}) {
        SCOPED_TRACE(e.numero);
        EXPECT_EQ(Importa(e.linha).toStdString(), std::string());
        // The clerk is shown the invoice the CT-e became.
        EXPECT_EQ(detalhe.chamadas.filter(QStringLiteral("PreparaAlteracao")).size(), 1)
            << detalhe.chamadas.join(u',').toStdString();
        EXPECT_EQ(bancada->Q_Nota_Entrada->FieldByName(u"CHAVE_ACESSO_NFE").AsString(), QString::fromLatin1(e.chave));
        data::Query& q = *bancada->Q_MultiCTE;
        EXPECT_EQ(q.FieldByName(u"DOCUMENTO_NOTA_ENTRADA").AsString(), QString::fromLatin1(e.numero));
        const std::vector<QVariant> nota = testing::Linha(
            db,
            "SELECT SEQUENCIAL_NOTA_ENTRADA, NOTA_ENTRADA, SERIE, DATA_EMISSAO, DATA_ENTRADA, SITUACAO "
            "FROM VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :P0",
            {QString::fromLatin1(e.chave)});
        ASSERT_FALSE(nota.empty());
        EXPECT_EQ(nota[1].toString(), QString::fromLatin1(e.numero));
        EXPECT_EQ(nota[2].toString(), QString::fromLatin1(e.serie));
        EXPECT_EQ(nota[3].toDateTime().date(), e.emissao);
        EXPECT_EQ(nota[4].toDateTime().date(), e.emissao);
        EXPECT_EQ(nota[5].toString(), QStringLiteral("F"));
        const std::vector<QVariant> custo = testing::Linha(
            db,
            "SELECT COUNT(*), SUM(VALOR) FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0",
            {nota[0]});
        EXPECT_EQ(custo[0].toInt(), 1);
        EXPECT_DOUBLE_EQ(custo[1].toDouble(), e.valor);
        const std::vector<QVariant> titulo = testing::Linha(
            db, "SELECT COUNT(*), SUM(VALOR), MIN(DATA_VENCIMENTO) FROM VORNA_FIN.TITULO_PAGAR WHERE "
                "SEQUENCIAL_NOTA_ENTRADA = :P0",
            {nota[0]});
        EXPECT_EQ(titulo[0].toInt(), 1) << "the CT-e's duplicate";
        EXPECT_DOUBLE_EQ(titulo[1].toDouble(), e.valor);
        EXPECT_EQ(titulo[2].toDateTime().date(), QDate(2018, 10, 31));
        // A second press: the existing-invoice text, no second invoice.
        EXPECT_TRUE(Importa(e.linha).startsWith(
            QStringLiteral("Uma nota de entrada com esta chave de acesso já existe cadastrada no sistema")));
        EXPECT_EQ(Notas(e.chave), 1);
        EXPECT_EQ(detalhe.chamadas.filter(QStringLiteral("PreparaAlteracao")).size(), 1) << "a refusal opens nothing";
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The import that stored and closed the invoice died before it struck the
// close off: the row's next press is no duplicate, it finishes the import
// without closing twice, and the press after
// that is the duplicate.
TEST_F(MultiCteTest, AnImportThatDidNotFinishIsCompletedByTheNextPress)
{
    ProntoParaGravar(db);
    // The demo user, allowed the company's default title species: the CT-e bills its duplicate.
    standIn.Conn().Session().userName = QStringLiteral("DEMO");
    Linha(881, kChaveCte300, "cte-3.00.xml", QDate(2018, 10, 31));
    ASSERT_EQ(Importa(881).toStdString(), std::string());
    const double seq = testing::Linha(db, "SELECT SEQUENCIAL_NOTA_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA WHERE "
                                          "CHAVE_ACESSO_NFE = :P0",
                                      {QString::fromLatin1(kChaveCte300)})
                           .front()
                           .toDouble();
    testing::Executa(db, "INSERT INTO VORNA_MAT.NOTA_ENTRADA_ETAPA_IMPORTACAO (SEQUENCIAL_NOTA_ENTRADA, ETAPA) VALUES "
                         "(:P0, 'FECHAMENTO')",
                     {seq});
    EXPECT_EQ(Importa(881).toStdString(), std::string());
    EXPECT_EQ(Notas(kChaveCte300), 1);
    EXPECT_EQ(testing::Linha(db, "SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_ETAPA_IMPORTACAO").front().toInt(), 0);
    // Run again on a closed invoice, the close would have reopened it.
    EXPECT_EQ(testing::Linha(db, "SELECT SITUACAO FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0", {seq})
                  .front()
                  .toString(),
              QStringLiteral("F"));
    EXPECT_TRUE(Importa(881).startsWith(
        QStringLiteral("Uma nota de entrada com esta chave de acesso já existe cadastrada no sistema")));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The 4.00 sample as shared fails its key's check digit, which stops the
// close when nobody watches: the cell says the invoice was stored and why the
// close failed, and the invoice stays open for the clerk.
TEST_F(MultiCteTest, AFailedCloseSaysTheInvoiceWasStoredAndWhy)
{
    ProntoParaGravar(db);
    Linha(882, kChaveCte400, "cte-4.00.xml", QDate(2024, 3, 27));
    const QString erro = Importa(882);
    EXPECT_EQ(erro.toStdString(),
              "Documento 99203223 importado, mas a etapa \"fechamento da nota\" falhou: Chave de Acesso Inválida!");
    // The clerk reads the whole text from the cell's button.
    ui::DBGrid& grade = *bancada->grd_MultiCTE;
    const int coluna = grade.Model()->SectionOf(*grade.Column(QStringLiteral("CTE_LOG_ERROS")));
    const QRect celula = grade.visualRect(grade.Model()->index(grade.currentIndex().row(), coluna));
    QTest::mouseClick(grade.viewport(), Qt::LeftButton, {}, QPoint(celula.right() - 4, celula.center().y()));
    ASSERT_NE(grade.MemoPopup(), nullptr);
    EXPECT_EQ(grade.MemoPopup()->toPlainText(), erro);
    ui::testing::Screenshot(grade.MemoPopup()->window(), "workbench_multi_cte_erro");
    grade.MemoPopup()->window()->close();
    EXPECT_EQ(testing::Linha(db, "SELECT SITUACAO FROM VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :P0",
                             {QString::fromLatin1(kChaveCte400)})
                  .front()
                  .toString(),
              QStringLiteral("A"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// A failure inside the save's unit of work leaves nothing of the invoice and
// nothing learned, only the row's text, which names the document.
TEST_F(MultiCteTest, AWarehouseNotAllowedLeavesOnlyTheRowsText)
{
    ProntoParaGravar(db);
    Executa(db, "DELETE FROM VORNA_MAT.ESTOQUE WHERE CODIGO_MATERIAL = 7101");
    Linha(891, kChaveCte400, "cte-4.00.xml", QDate(2024, 3, 27));
    const auto aprendidos = [this] {
        return testing::Linha(db, "SELECT COUNT(*) FROM VORNA_MAT.PARAMETRO_IMPORT_XML_CTE").front().toInt();
    };
    const int antes = aprendidos();
    const QString erro = Importa(891);
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Erro ao importar nota 99203223 - ATENÇÃO: O almoxarifado ")))
        << erro.toStdString();
    EXPECT_EQ(Notas(kChaveCte400), 0);
    EXPECT_EQ(aprendidos(), antes);
    EXPECT_EQ(testing::Linha(db, "SELECT CTE_LOG_ERROS FROM VORNA_VEN.ITEM_MULTICTE WHERE ID_ITEM_MULTICTE = 891")
                  .front()
                  .toString(),
              erro);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// On the demo data as shipped, the carrier's CT-e of company 1 (registered
// with its CNPJ's mask, in the company's own state) becomes a closed freight
// invoice shown in band "Nota Entrada", with nothing in "Erro", and its bill
// a payable to the carrier.
class MultiCteDemoTest : public entry_invoice::testing::NotaTest {
protected:
    // The demo's clerk, whose species of payables the demo allows.
    MultiCteDemoTest() { standIn.Conn().Session().userName = QStringLiteral("DEMO"); }
    // The demo carrier's row imported from the workbench as a clerk does;
    // gives the row's "Erro" text.
    QString ImportaLinhaDemo()
    {
        auto* bancada = dynamic_cast<TF_Nota_Entrada_Novo*>(core::Road<core::IWorkbenchNotaEntrada>::Get().Cria());
        bancada->Show();
        ui::testing::Activate(bancada);
        ui::testing::ClickTab(bancada->pgPrincipal, bancada->tsMultiCte);
        ClickButton(bancada, QStringLiteral("btnLocaliza"));
        data::Query& q = *bancada->Q_MultiCTE;
        // The clerk clicks the carrier's row in the grid.
        int linha = -1;
        for (q.First(); !q.Eof(); q.Next())
            if (q.FieldByName(u"CTE_NUMERO").AsInteger() == 8845)
                linha = q.RecNo() - 1;
        EXPECT_GE(linha, 0) << "the demo row is listed";
        ui::testing::ClickCell(bancada->grd_MultiCTE, linha, 0);
        EXPECT_EQ(q.FieldByName(u"CTE_NUMERO").AsInteger(), 8845);
        ClickButton(bancada, QStringLiteral("btnImportarMultiCTE"));
        EXPECT_TRUE(q.Locate(QStringLiteral("CTE_NUMERO"), 8845));
        EXPECT_EQ(q.FieldByName(u"DOCUMENTO_NOTA_ENTRADA").AsString(), QStringLiteral("8845"));
        const QString erro = q.FieldByName(u"CTE_LOG_ERROS").AsString();
        bancada->Free();
        return erro;
    }
    static constexpr const char* kNotaDemo =
        "FROM VORNA_MAT.NOTA_ENTRADA N JOIN VORNA_MAT.ITEM_ENTRADA I "
        "ON I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA "
        "WHERE N.NOTA_ENTRADA = 8845 AND N.CODIGO_FORNECEDOR = 112";
    // The invoice's state, category and its freight item's CFOP.
    QStringList NotaECfop()
    {
        const auto linha = testing::Linha(
            db, (std::string("SELECT N.SITUACAO, N.SEQUENCIAL_CATEGORIA_ENTRADA, I.CODIGO_NATUREZA_OPERACAO ") +
                 kNotaDemo)
                    .c_str());
        return {linha[0].toString(), QString::number(linha[1].toInt()), linha[2].toString()};
    }
    // The freight item's ICMS rate, base, value and reduction.
    QStringList Icms()
    {
        const auto linha = testing::Linha(
            db, (std::string("SELECT I.ICMS, I.BASE_CALCULO_ICMS, I.VALOR_ICMS_NFE, I.REDUCAO_ICMS ") + kNotaDemo)
                    .c_str());
        QStringList valores;
        for (const QVariant& v : linha)
            valores << QString::number(v.toDouble());
        return valores;
    }
    // A payable to the carrier of `valor` due `dias` after today's issue.
    static QString Titulo(double valor, int dias)
    {
        return QStringLiteral("112 %1 %2").arg(valor, 0, 'f', 2).arg(
            QDate::currentDate().addDays(dias).toString(QStringLiteral("dd/MM/yyyy")));
    }
    // The invoice's payables: supplier, amount and due date.
    QStringList Titulos()
    {
        QStringList titulos;
        auto q = db.OpenQuery(QStringLiteral("SELECT T.CODIGO_FORNECEDOR, T.VALOR, T.DATA_VENCIMENTO "
                                             "FROM VORNA_FIN.TITULO_PAGAR T JOIN VORNA_MAT.NOTA_ENTRADA N "
                                             "ON N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA "
                                             "WHERE N.NOTA_ENTRADA = 8845 AND N.CODIGO_FORNECEDOR = 112 "
                                             "ORDER BY T.DATA_VENCIMENTO"),
                              data::Params{});
        std::vector<QVariant> t;
        while (q->Fetch(t))
            titulos << QStringLiteral("%1 %2 %3").arg(t[0].toInt()).arg(t[1].toDouble(), 0, 'f', 2).arg(
                           t[2].toDateTime().date().toString(QStringLiteral("dd/MM/yyyy")));
        return titulos;
    }
};

TEST_F(MultiCteDemoTest, TheDemoCarriersCteBecomesAClosedInvoice)
{
    EXPECT_EQ(ImportaLinhaDemo().toStdString(), std::string());
    // Filed as freight bought inside the state; the company's rule chooses
    // the codes, but the ICMS is what the carrier charged: its 12 % of the
    // 640.00, not the rule's 17 %.
    EXPECT_EQ(NotaECfop(), QStringList({"F", "2", "1352"}));
    EXPECT_EQ(Icms(), QStringList({"12", "640", "76.8", "0"}));
    // The company closes its freight by the carrier's instalment plan
    // (30 %, 30 %, 40 % at 30, 60 and 90 days).
    EXPECT_EQ(Titulos(), (QStringList{Titulo(192, 30), Titulo(192, 60), Titulo(256, 90)}))
        << Titulos().join(u'|').toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// Where freight is not closed by the carriers' plans, the CT-e's own bill is
// the payable: one instalment of the whole 640.00 to the carrier.
TEST_F(MultiCteDemoTest, WithoutTheCarriersPlanTheCtesBillIsThePayable)
{
    Executa(db, "UPDATE VORNA.CONFIG_VORNA SET UTILIZA_FECHAMENTO_FIN_FRETE = 0");
    EXPECT_EQ(ImportaLinhaDemo().toStdString(), std::string());
    EXPECT_EQ(Titulos(), QStringList{Titulo(640, 15)}) << Titulos().join(u'|').toStdString();
}

// The CT-e states its whole base: a reduction of the company's rule neither
// lowers it nor stays beside it to lower it at the item's next edit.
TEST_F(MultiCteDemoTest, TheRulesReductionLeavesTheDocumentsBase)
{
    Executa(db, "UPDATE VORNA_FIS.PARAMETRO_IMP_ENT_ICMS SET ALIQUOTA_REDUCAO = 20");
    EXPECT_EQ(ImportaLinhaDemo().toStdString(), std::string());
    EXPECT_EQ(Icms(), QStringList({"12", "640", "76.8", "0"}));
}

} // namespace
} // namespace ne::xml_import
