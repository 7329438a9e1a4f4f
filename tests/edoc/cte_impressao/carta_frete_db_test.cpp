// The freight letters of the demo trip 7750: CT-e 7750 under a CIOT, 7751
// without, 7752 to the company's own fleet. First prints, reprints with and
// without the reprint permission, rough copies, a printer that fails, and the
// entry invoices of the letters printed.
#include "edoc/cte_impressao/carta_frete.h"

#include "edoc/cte_impressao/abastecimento_viagem.h"
#include "edoc/cte_impressao/conferencia_cte.h"
#include "edoc/cte_impressao/impressao_dacte.h"
#include "edoc/cte/motor_cte.h"
#include "edoc/danfe.h"

#include "core/u_vorna_db.h"
#include "platform/data/connection.h"
#include "platform/data/params.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "support/report_pdf.h"
#include "support/scoped_env.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <map>

#include <gtest/gtest.h>

#include <cstdio>

namespace ne::edoc::cte_impressao {
namespace {

constexpr int kComCiot = 7750;
constexpr int kSemCiot = 7751;
constexpr int kFrotaPropria = 7752;

// One report that came out: its pages, and whether the marks showed.
struct Saida {
    std::vector<report::PageModel> paginas;
    bool imprimir = false;

    QStringList Textos() const
    {
        QStringList t;
        for (const report::PageModel& p : paginas)
            t << p.Texts();
        return t;
    }
    bool SemValor() const { return Textos().contains(QStringLiteral("Sem Valor")); }
};

class CartaFreteTest : public ::testing::Test {
protected:
    CartaFreteTest()
    {
        ui::App();
        standIn.Conn().Session().userName = QStringLiteral("CONFERENTE");
        impressao.Saida = [this](report::Report& relatorio, bool imprimir) {
            if (impressoraFalha)
                throw report::EReportError(QStringLiteral("A impressora não respondeu."));
            saidas.push_back({report::test::RenderPages(relatorio), imprimir});
            return true;
        };
    }

    // The clerk ticked these CT-e.
    std::vector<CTeDaCarta> Seleciona(std::initializer_list<int> ids)
    {
        core::LimpaClausulaIn(1);
        for (const int id : ids)
            core::InsereClausulaIn(1, id);
        return LeCTeSelecionados();
    }
    int Registros()
    {
        return db.SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIS.CTE_CARTA_FRETE_EMISSAO "
                                           "WHERE ID_CTE_CARTA_FRETE BETWEEN 7750 AND 7799"),
                            data::Params())[0]
            .toInt();
    }
    int NotasDaCarta(int carta)
    {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("CARTA")).SetAsFloat(carta);
        return db.SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_CARTA_FRETE = :CARTA"),
                            p)[0]
            .toInt();
    }
    void PermiteReimpressao()
    {
        data::Params p;
        p.CreateParam(data::ftString, QStringLiteral("USUARIO")).SetAsString(core::UsuarioAtual());
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.PARAMETROS_USUARIO_2VIA (USUARIO) VALUES (:USUARIO)"), p);
    }

    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    ui::testing::ScriptedPrompts prompts;
    ImpressaoCartaFrete impressao{prompts};
    std::vector<Saida> saidas;
    bool impressoraFalha = false;
};

TEST_F(CartaFreteTest, TheNumberIsTheSeriesAndNumberPaddedTo13Digits)
{
    EXPECT_EQ(NumeroCartaFrete(QStringLiteral("1"), 234), QStringLiteral("0000000001234"));
    EXPECT_EQ(NumeroCartaFrete(QStringLiteral("12"), 7750), QStringLiteral("0000000127750"));
}

TEST_F(CartaFreteTest, TheTripsLettersMakeAPdfPageEach)
{
    core::LimpaClausulaIn(6);
    for (const int id : {kComCiot, kSemCiot, kFrotaPropria})
        core::InsereClausulaIn(6, id);
    const auto cartas = LeCartasFrete(6);
    const auto relatorio = RelatorioCartaFrete(*cartas, true);
    const QString pdf = report::test::OutputPath(QStringLiteral("carta_frete.pdf"));
    report::test::RenderPdf(*relatorio, pdf);
    ASSERT_EQ(report::test::PdfPageCount(pdf), 2);
    EXPECT_TRUE(report::test::PdfPageText(pdf, 1).contains(QStringLiteral("CONTRATO DE TRANSPORTES")));
    EXPECT_TRUE(report::test::PdfPageText(pdf, 2).contains(QStringLiteral("Sem Valor")));
}

TEST_F(CartaFreteTest, TheLetterCarriesTheCargoTheInvoicesTheDriverAndWhoPrintedIt)
{
    // One document by its number, one by its NF-e key only; a second cargo
    // line does not count.
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, MODELO, NUMERO_DOCUMENTO) "
                              "VALUES (77501, 7750, 55, 4521)"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, MODELO, CHAVE_ACESSO) "
                              "VALUES (77502, 7750, 55, '42260376017601000179550010000045631361386391')"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.CTE_CARGA (ID_CTE_CARGA, ID_CTE, CODIGO_UNIDADE, TIPO_MEDIDA, "
                              "QUANTIDADE) VALUES (77501, 7750, '01', 'KG', 24500.5)"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.CTE_CARGA (ID_CTE_CARGA, ID_CTE, CODIGO_UNIDADE, TIPO_MEDIDA, "
                              "QUANTIDADE) VALUES (77502, 7750, '03', 'CAIXAS', 740)"));
    core::LimpaClausulaIn(6);
    core::InsereClausulaIn(6, kComCiot);
    core::InsereClausulaIn(6, kSemCiot);
    const auto cartas = LeCartasFrete(6);
    ASSERT_EQ(cartas->RowCount(), 2);
    cartas->First();
    EXPECT_EQ(cartas->Value(QStringLiteral("QUANTIDADE_CARGA")).toString(), QStringLiteral("24.500,5 KG"));
    EXPECT_EQ(cartas->Value(QStringLiteral("NOTAS_FISCAIS")).toString(), QStringLiteral("4521,000004563"));
    cartas->Next();
    EXPECT_EQ(cartas->Value(QStringLiteral("QUANTIDADE_CARGA")).toString(), QString()) << "no cargo line";
    EXPECT_EQ(cartas->Value(QStringLiteral("NOTAS_FISCAIS")).toString(), QString());

    // The driver's registry entry gives the letter the driver's RG and phone.
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, "
                              "ATIVA, CPF_CNPJ, CIDADE, UF, FONE, RG_INSCRICAO) VALUES (77509, 77509, "
                              "'ADEMIR JOSE KOWALSKI', 'F', 1, '775.077.507-28', 'Xaxim', 'SC', '49991237750', '4457750')"));
    // The letter names who printed it by the user's employee name.
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME) "
                              "VALUES (7750, 'MARIA CONFERENTE', 'conferente')"));
    // The issuer's block shows where the CT-e was issued from, and the cargo
    // box its nature, both from the demo's emission data.
    impressao.Imprime(Seleciona({kComCiot}), true);
    ASSERT_EQ(saidas.size(), 1u);
    const QStringList textos = saidas[0].paginas[0].Texts();
    EXPECT_TRUE(textos.contains(QStringLiteral("Rodovia SC 480, 7750 - Distrito Industrial")))
        << textos.join(u'|').toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("89809-000 - Chapecó/SC")));
    const qsizetype natureza = textos.indexOf(QStringLiteral("Natureza Carga"));
    ASSERT_GE(natureza, 0);
    ASSERT_LT(natureza + 1, textos.size());
    // Longer than its box: shown whole in a smaller type.
    EXPECT_EQ(textos[natureza + 1], QStringLiteral("CARNE BOVINA RESFRIADA"));
    EXPECT_TRUE(textos.contains(QStringLiteral("MARIA CONFERENTE"))) << textos.join(u'|').toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("4457750")));
    EXPECT_TRUE(textos.contains(QStringLiteral("49991237750")));
    EXPECT_TRUE(textos.contains(QStringLiteral("Quant kg/ton/m³")));
    EXPECT_TRUE(textos.contains(QStringLiteral("24.500,5 KG"))) << textos.join(u'|').toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("4521,000004563")));
}

TEST_F(CartaFreteTest, FirstPrintsAreLoggedAndCopiesFollowThePermissionAndTheRoughBox)
{
    // First print: one page per letter, the own fleet's left out; logged.
    impressao.Imprime(Seleciona({kComCiot, kSemCiot, kFrotaPropria}), true);
    ASSERT_EQ(saidas.size(), 1u);
    ASSERT_EQ(saidas[0].paginas.size(), 2u) << "the own fleet carries no letter";
    const QStringList ciot = saidas[0].paginas[0].Texts();
    EXPECT_TRUE(ciot.contains(QStringLiteral("CONTRATO DE TRANSPORTES")));
    EXPECT_TRUE(ciot.contains(QStringLiteral("RODOVIÁRIO DE BENS")));
    EXPECT_TRUE(ciot.join(u'\n').contains(QStringLiteral("REGISTRO NO CIOT: 775077507280")));
    EXPECT_TRUE(ciot.contains(QStringLiteral("0000000017750")));
    // 3000 - 30 SEST/SENAT - 1000 advance - 150 toll - 20 IRRF - 50 insurance; no INSS.
    EXPECT_TRUE(ciot.contains(QStringLiteral("1.750,00"))) << ciot.join(u'|').toStdString();
    const QStringList semCiot = saidas[0].paginas[1].Texts();
    EXPECT_TRUE(semCiot.contains(QStringLiteral("CARTA FRETE")));
    EXPECT_TRUE(semCiot.join(u'\n').contains(QStringLiteral("VALIDO PARA TROCA EM POSTOS DE COMBUSTÍVEIS")));
    EXPECT_FALSE(saidas[0].SemValor());
    EXPECT_TRUE(saidas[0].imprimir);
    EXPECT_EQ(Registros(), 2);

    // By row: the question's answer, whether the copy is marked, the log after.
    struct Reimpressao {
        const char* quem;
        bool permissao;
        std::optional<bool> rascunho;  // ticked box; none: not asked
        bool semValor;
        int registros;
    };
    const Reimpressao casos[] = {
        {"without the permission", false, std::nullopt, true, 2},
        {"with it, rough copy", true, true, true, 2},
        {"with it, true copy", true, false, false, 4},
    };
    bool permitido = false;
    for (const Reimpressao& c : casos) {
        SCOPED_TRACE(c.quem);
        if (c.permissao && !permitido) {
            PermiteReimpressao();
            permitido = true;
        }
        if (c.rascunho) {
            prompts.ExpectForm(QStringLiteral("Reimpressão de Carta frete"));
            const bool rascunho = *c.rascunho;
            ui::testing::WhileModal([rascunho] {
                auto* form = qobject_cast<ui::Form*>(QApplication::activeModalWidget());
                auto* caixa = ui::testing::Find<ui::CheckBox>(form, QStringLiteral("chkModoRascunho"));
                EXPECT_TRUE(caixa->Checked()) << "ticked by default";
                auto* mensagem = ui::testing::Find<ui::Label>(form, QStringLiteral("lblMensagem"));
                EXPECT_EQ(mensagem->Caption(),
                          QStringLiteral("Carta Frete  Nº [17750, 17751] já impressa.\nDeseja reimprimir?"));
                if (!rascunho)
                    QTest::mouseClick(caixa, Qt::LeftButton, {}, QPoint(6, caixa->height() / 2));
                ui::testing::ClickButton(form, QStringLiteral("btnSim"));
            });
        }
        saidas.clear();
        impressao.Imprime(Seleciona({kComCiot, kSemCiot}), false);
        ASSERT_EQ(saidas.size(), 1u);
        EXPECT_EQ(saidas[0].SemValor(), c.semValor);
        EXPECT_FALSE(saidas[0].imprimir) << "previewed";
        EXPECT_EQ(Registros(), c.registros);
    }
}

TEST_F(CartaFreteTest, AContingencyCTeNotYetAuthorisedPrintsAndANormalOneIsSkipped)
{
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET SITUACAO = 'P', FORMA_EMISSAO = 5 WHERE ID_CTE = 7750"));
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET SITUACAO = 'D' WHERE ID_CTE = 7751"));
    prompts.Expect(QStringLiteral("O CT-e 7751 Não esta com situação Autorizada! Por favor Verifique."));
    impressao.Imprime(Seleciona({kComCiot, kSemCiot}), true);
    ASSERT_EQ(saidas.size(), 1u);
    EXPECT_EQ(saidas[0].paginas.size(), 1u);
    EXPECT_EQ(Registros(), 1);

    prompts.Expect(QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"));
    EXPECT_ANY_THROW(impressao.Imprime({}, true));
}

TEST_F(CartaFreteTest, APrintThatFailedLogsNothingSoTheNextIsAFirstPrint)
{
    impressoraFalha = true;
    EXPECT_THROW(impressao.Imprime(Seleciona({kSemCiot}), true), report::EReportError);
    EXPECT_EQ(Registros(), 0);
    impressao.GeraNotasEntrada();
    EXPECT_EQ(NotasDaCarta(kSemCiot), 0) << "nothing printed, nothing billed";

    impressoraFalha = false;
    impressao.Imprime(Seleciona({kSemCiot}), true);
    ASSERT_EQ(saidas.size(), 1u);
    EXPECT_FALSE(saidas[0].SemValor());
    EXPECT_EQ(Registros(), 1);
}

TEST_F(CartaFreteTest, ClosingThePrintFormTwiceBillsEachLetterOnce)
{
    impressao.Imprime(Seleciona({kComCiot, kSemCiot, kFrotaPropria}), false);
    impressao.GeraNotasEntrada();
    impressao.GeraNotasEntrada();
    // A reprint (a copy without value) closes the form again.
    impressao.Imprime(Seleciona({kComCiot}), false);
    impressao.GeraNotasEntrada();
    EXPECT_EQ(NotasDaCarta(kComCiot), 1);
    EXPECT_EQ(NotasDaCarta(kSemCiot), 1);
    EXPECT_EQ(NotasDaCarta(kFrotaPropria), 0);
}

TEST_F(CartaFreteTest, TheTripsRefuellingPrintsWithALineUnderTheTripAndNothingWithoutRows)
{
    const auto saida = [this](report::Report& relatorio, bool imprimir) {
        saidas.push_back({report::test::RenderPages(relatorio), imprimir});
        return true;
    };
    // Two CT-e of the same trip: its refuellings once.
    ImprimeAbastecimentoViagem({kComCiot, kSemCiot}, false, prompts, saida);
    ASSERT_EQ(saidas.size(), 1u);
    ASSERT_EQ(saidas[0].paginas.size(), 1u);
    const report::PageModel& pagina = saidas[0].paginas[0];
    EXPECT_EQ(pagina.Texts().filter(QStringLiteral("Posto Trevo do Oeste Ltda")).size(), 2);
    EXPECT_TRUE(pagina.Texts().contains(QStringLiteral("CNPJ: 11.222.333/0001-81 Insc. Estadual: 123456789")));
    int divisorias = 0;
    for (const report::DrawnItem& item : pagina.items)
        divisorias += item.name == QStringLiteral("ppLinhaDivisoria");
    EXPECT_EQ(divisorias, 1) << "only under the trip's last refuelling";

    prompts.Expect(QStringLiteral("Não foi Encontrado Dados para a Impressão!"));
    ImprimeAbastecimentoViagem({7601}, true, prompts, saida);
    EXPECT_EQ(saidas.size(), 1u) << "nothing printed";
}

TEST_F(CartaFreteTest, ConferenceCopiesCountTheirPagesFromOneAtEveryPrint)
{
    // 7601 in typing, 7604 in typing: two pages.
    for (int vez = 0; vez < 2; ++vez) {
        saidas.clear();
        ImprimeConferenciaCTe({7601, 7604}, false, impressao.Saida);
        ASSERT_EQ(saidas.size(), 1u);
        ASSERT_EQ(saidas[0].paginas.size(), 2u);
        EXPECT_EQ(saidas[0].paginas[0].FindByName(QStringLiteral("ppLabelPagina"))->text, QStringLiteral("1/1"));
        EXPECT_EQ(saidas[0].paginas[1].FindByName(QStringLiteral("ppLabelPagina"))->text, QStringLiteral("1/2"));
    }
    const QStringList primeira = saidas[0].paginas[0].Texts();
    EXPECT_TRUE(primeira.contains(QStringLiteral("Documento para Conferência - Sem Valor Fiscal")));
    EXPECT_TRUE(primeira.join(u'\n').contains(
        QStringLiteral("NFe CHAVE: 42260376017601000179550010000045611361228015 NF 000004561")));
    EXPECT_TRUE(primeira.join(u'\n').contains(QStringLiteral("PEDAGIO: 180,00"))) << primeira.join(u'|').toStdString();
    // Each row of boxes ends at the one right edge of the page's text.
    std::map<double, double> direitaDaLinha;
    for (const report::DrawnItem& item : saidas[0].paginas[0].items)
        if (item.name.startsWith(u"ppShape"))
            direitaDaLinha[item.rect.top()] = std::max(direitaDaLinha[item.rect.top()], item.rect.right());
    ASSERT_EQ(direitaDaLinha.size(), 7u);
    for (const auto& [topo, direita] : direitaDaLinha)
        EXPECT_DOUBLE_EQ(direita, direitaDaLinha.begin()->second) << "row at " << topo;
    const QString pdf = report::test::OutputPath(QStringLiteral("conferencia_cte.pdf"));
    ImprimeConferenciaCTe({7601}, false, [&pdf](report::Report& relatorio, bool) {
        report::test::RenderPdf(relatorio, pdf);
        return true;
    });
    EXPECT_EQ(report::test::PdfPageCount(pdf), 1);

    // A CT-e issued by hand prints on its own report, marked so.
    saidas.clear();
    ImprimeConferenciaCTe({7601}, false, impressao.Saida, true);
    ASSERT_EQ(saidas.size(), 1u);
    EXPECT_TRUE(saidas[0].paginas[0].Texts().contains(QStringLiteral("Conhecimento Emitido Manualmente - Sem Valor Fiscal")));
}

// The CT-e engine draws the DACTE from the XML alone: no certificate needed.
std::unique_ptr<cte::IComponenteCTe> MotorCTeDeTeste()
{
    return std::make_unique<cte::MotorCTe>(net::ConfiguracaoSefaz{});
}

// The demo trip's CT-e keep the processed XML their DACTE is drawn from.
TEST_F(CartaFreteTest, TheDemoTripsCTeDrawTheirDacteFromTheirProcessedXml)
{
    const std::vector<CTeImpressao> ctes = LeCTeImpressao({7751});
    ASSERT_EQ(ctes.size(), 1u);
    ASSERT_TRUE(CTeComDacte(ctes[0]));
    const QString pdf = report::test::OutputPath(QStringLiteral("dacte_demo_7751.pdf"));
    DacteDosComponentes({}, MotorCTeDeTeste)->Exportar(ctes[0], pdf);
    const QString texto = report::test::PdfPageText(pdf, 1);
    EXPECT_TRUE(texto.contains(QStringLiteral("Cooperativa de Carnes Oeste Catarinense"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(ChaveFormatada(ctes[0].chave)));
    EXPECT_TRUE(texto.contains(QStringLiteral("342260000007751")));
}

// A CT-e authorised while its XML could not be stored takes the processed
// file the engine left in its folder, and keeps it; without one it is refused.
TEST_F(CartaFreteTest, ACTeWithoutItsXmlTakesTheEnginesProcessedFileAndKeepsIt)
{
    const QByteArray xml = LeCTeImpressao({7751})[0].xml;
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET ARQUIVO_CTE = NULL WHERE ID_CTE = 7751"));
    const CTeImpressao cte = LeCTeImpressao({7751})[0];
    QTemporaryDir pasta;
    const ne::testing::ScopedEnv pastaDoMotor{"NE_CTE_PASTA_XML", pasta.path().toLocal8Bit()};
    const QString pdf = report::test::OutputPath(QStringLiteral("dacte_do_motor.pdf"));
    const auto dacte = DacteDosComponentes({}, MotorCTeDeTeste);
    EXPECT_THROW(dacte->Exportar(cte, pdf), std::runtime_error);

    QFile arquivo(pasta.filePath(cte.chave + QStringLiteral("-cte.xml")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(xml);
    arquivo.close();
    dacte->Exportar(cte, pdf);
    EXPECT_TRUE(report::test::PdfPageText(pdf, 1).contains(QStringLiteral("342260000007751")));
    EXPECT_EQ(LeCTeImpressao({7751})[0].xml, xml) << "the CT-e keeps the engine's file";
}

// Which CT-e have a DACTE: those SEFAZ authorised or cancelled, and those
// issued in a contingency; never one typed by hand.
TEST(CTeComDacteTest, AuthorisedCancelledOrContingencyButNotTypedByHand)
{
    struct Caso {
        const char* especie;
        const char* situacao;
        int forma;
        bool dacte;
    };
    for (const Caso& c : {Caso{"CTE", "A", 1, true}, Caso{"CTE", "C", 1, true}, Caso{"CTE", "P", 5, true},
                          Caso{"CTE", "D", 1, false}, Caso{"CTE", "G", 1, false}, Caso{"CT", "A", 1, false}}) {
        CTeImpressao cte;
        cte.especie = QString::fromLatin1(c.especie);
        cte.situacao = QString::fromLatin1(c.situacao);
        cte.formaEmissao = c.forma;
        EXPECT_EQ(CTeComDacte(cte), c.dacte) << c.especie << ' ' << c.situacao << ' ' << c.forma;
    }
}

// Benchmark: 50 letters of the demo trip to PDF, read from the database, and
// the same rows already in memory through the band engine alone.
TEST_F(CartaFreteTest, FiftyLettersOfTheTripToPdf)
{
    core::LimpaClausulaIn(6);
    for (int i = 0; i < 50; ++i) {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(77000 + i);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_CTE, SERIE, ESPECIE, CHAVE_ACESSO, "
                                  "DATA_EMISSAO, VALOR_TOTAL_SERVICO, VALOR_TOTAL_CARGA, SITUACAO, FORMA_EMISSAO, TIPO_CTE, "
                                  "TOMADOR_PAPEL, REMETENTE_ID_ENTIDADE, SUBCONTRATADO_ID_ENTIDADE, SUBCONTRATADO_ADIANTAMENTO) "
                                  "SELECT :ID, CODIGO_EMPRESA, :ID, SERIE, ESPECIE, CHAVE_ACESSO, DATA_EMISSAO, "
                                  "VALOR_TOTAL_SERVICO, VALOR_TOTAL_CARGA, SITUACAO, FORMA_EMISSAO, TIPO_CTE, TOMADOR_PAPEL, "
                                  "REMETENTE_ID_ENTIDADE, SUBCONTRATADO_ID_ENTIDADE, SUBCONTRATADO_ADIANTAMENTO "
                                  "FROM VORNA_FIS.CTE WHERE ID_CTE = 7750"),
                   p);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE, "
                                  "REGISTRO_CIOT, CARTA_FRETE_PEDAGIO_VALOR) VALUES (:ID, 7750, :ID, '775077507280', 150)"),
                   p);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.CTE_CARTA_FRETE (SEQUENCIAL_CARTA_FRETE, ID_CTE, DATA_EMISSAO, "
                                  "TOTAL_SUBCONTRATACAO, VALOR_SUBCONTRATACAO) VALUES (:ID, :ID, TRUNC(SYSDATE), 3000, 3000)"),
                   p);
        core::InsereClausulaIn(6, 77000 + i);
    }
    const QString pdf = report::test::OutputPath(QStringLiteral("cinquenta_cartas.pdf"));
    QElapsedTimer relogio;
    relogio.start();
    const auto cartas = LeCartasFrete(6);
    report::test::RenderPdf(*RelatorioCartaFrete(*cartas, false), pdf);
    const double comLeitura = relogio.elapsed() / 1000.0;
    relogio.restart();
    report::test::RenderPdf(*RelatorioCartaFrete(*cartas, false), pdf);
    const double soMotor = relogio.elapsed() / 1000.0;
    EXPECT_EQ(report::test::PdfPageCount(pdf), 50);
    std::printf("cartas frete: %.1f por segundo lidas do banco; %.1f por segundo das linhas em memória\n",
                50 / comLeitura, 50 / soMotor);
    RecordProperty("cartas_por_segundo", QString::number(50 / comLeitura, 'f', 1).toStdString());
    RecordProperty("cartas_por_segundo_memoria", QString::number(50 / soMotor, 'f', 1).toStdString());
}

} // namespace
} // namespace ne::edoc::cte_impressao
