// The load lists on the dot-matrix printer: the manager-style run of the demo
// load lists against the golden journal, the page and summary structure of a
// load list that fills a page and has two loading places, and the job an
// error leaves behind.
#include "printing/rel_expedicao.h"
#include "printing/relatorios_expedicao.h"
#include "hoje.h"

#include "platform/data/query.h"
#include "platform/report/text_print.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "support/report_pdf.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"
#include "support/test_paths.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace ne::printing {
namespace {

using ne::report::test::OutputPath;
using teste::Hoje;

QString LeDiarioMatricial(const QString& caminho)
{
    QFile arquivo(caminho);
    EXPECT_TRUE(arquivo.open(QIODevice::ReadOnly)) << caminho.toStdString();
    return QString::fromUtf8(arquivo.readAll());
}

QString GoldenMatricial(const QString& nome)
{
    return LeDiarioMatricial(QString::fromUtf8(ne::testing::SourceDir()) + QStringLiteral("/tests/printing/golden/") + nome +
                             QStringLiteral(".journal"));
}

// The journal's entries of one page.
QStringList DaPagina(const QString& diario, int pagina)
{
    QStringList linhas;
    const QString prefixo = QString::number(pagina) + u':';
    for (const QString& linha : diario.split(u'\n', Qt::SkipEmptyParts))
        if (linha.startsWith(prefixo))
            linhas << linha;
    return linhas;
}

int Paginas(const QString& diario)
{
    int ultima = 0;
    for (const QString& linha : diario.split(u'\n', Qt::SkipEmptyParts))
        ultima = std::max(ultima, linha.section(u':', 0, 0).toInt());
    return ultima;
}

class RomaneioMatricial : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_.Conn().Session().userName = QStringLiteral("DEMO");
        ui::App();
    }

    void Executa(const QString& sql, const data::Params& params = {})
    {
        data::Query q;
        q.SetDatabase(&db_.Db());
        q.SQL().SetText(sql);
        q.GetParams().AssignValues(params);
        q.ExecSQL();
    }

    QString Diario(const QString& nome, std::vector<int> romaneios, int* paginas = nullptr)
    {
        const QString caminho = OutputPath(nome + QStringLiteral(".journal"));
        const int n = ImprimeRomaneioMatricial(
            {1, Hoje(), std::move(romaneios), {}, {SaidaRelatorio::Tipo::Diario, caminho, {}}});
        if (paginas)
            *paginas = n;
        return LeDiarioMatricial(caminho);
    }

    test::StandInDb db_;
    ui::testing::ScriptedDialogs dialogos_;
};

// The demo's two open load lists: 7101 without invoice data (items from
// line 12), 7102 with it (from line 15) and two loading places, each place
// with its own summary and the pages numbered on across the load lists.
TEST_F(RomaneioMatricial, ManagersRunMatchesTheGoldenJournal)
{
    int paginas = 0;
    QString diario = Diario(QStringLiteral("romaneio_matricial"), {7101, 7102}, &paginas);
    EXPECT_EQ(paginas, 3);
    for (const char* esperado : {"1:3:25 expandido |Expedição - Romaneio: 7101|\n", "1:12:2 comp12 |Carrg.|\n",
                                 "1:13:2 comp17 |1 - FUNDO|\n", "1:63:74 comp12 |Pag: 1|\n",
                                 "2:3:25 expandido |Expedição - Romaneio: 7102|\n", "2:9:2 normal |Invoice: ",
                                 "2:15:2 comp12 |Carrg.|\n", "3:63:74 comp12 |Pag: 3|\n", "comp17 |0071|\n"})
        EXPECT_TRUE(diario.contains(QString::fromUtf8(esperado))) << esperado;
    diario.replace(Hoje(), QStringLiteral("DD/MM/AAAA"));
    EXPECT_EQ(diario, GoldenMatricial(QStringLiteral("romaneio_matricial")));

    // The same job as a PDF of the form's cells.
    const QString pdf = OutputPath(QStringLiteral("romaneio_matricial.pdf"));
    EXPECT_EQ(ImprimeRomaneioMatricial({1, Hoje(), {7101, 7102}, {}, {SaidaRelatorio::Tipo::Pdf, pdf, {}}}), 3);
    EXPECT_EQ(report::test::PdfPageCount(pdf), 3);
}

// A load list whose first customer fills the page, then a second loading
// place: the customer goes on under the header repeated, every page has one
// footer, every place one summary, and codes print with four digits.
TEST_F(RomaneioMatricial, AFullPageAndASecondLoadingPageKeepOneFooterAPageAndOneSummaryAPlace)
{
    Executa(QStringLiteral(R"(INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA, PLACA_VEICULO, UF_PLACA,
        CODIGO_EMPRESA, CODIGO_MOTORISTA, ID_REGIAO_VENDA) VALUES (7150, TRUNC(SYSDATE), 'ABC1D23', 'SC', 1, 7101, 1))"));
    Executa(QStringLiteral(R"(INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, UNIDADE, DESCRICAO, CODIGO_LINHA,
        TIPO_UNIDADE_MEDIDA, ESPECIE_VOLUME, PESO_LIQUIDO, ID_EMBALAGEM) VALUES (7, 'CX', 'COXÃO MOLE CX 10KG', 71, 'U',
        'CX', 10, 1))"));
    for (const auto& [pedido, cliente, ordem] : {std::tuple{71501, 7101, 1}, std::tuple{71502, 7102, 2}})
        Executa(QStringLiteral(R"(INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE,
            DATA_PEDIDO, SEQUENCIAL_ROMANEIO, SEQUENCIAL_CATEGORIA_PEDIDO, CODIGO_REPRESENTANTE, SITUACAO,
            ORDEM_CARREGAMENTO) VALUES (:PEDIDO, 1, :CLIENTE, TRUNC(SYSDATE), 7150, 1, 1, 'A', :ORDEM))"),
                test::Valores({{"PEDIDO", pedido}, {"CLIENTE", cliente}, {"ORDEM", ordem}}));
    // 50 item lines of the first customer from the single place (one of
    // product 7), three of the second customer's pieces from place 2.
    for (int i = 1; i <= 53; ++i)
        Executa(QStringLiteral(R"(INSERT INTO VORNA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO,
            SEQUENCIAL_PRODUTO, QUANTIDADE, MODO_EMBARQUE, EXPEDIDO) VALUES (:ITEM, :PEDIDO, :PRODUTO, :QUANTIDADE, 'L', 0))"),
                test::Valores({{"ITEM", 7150000 + i},
                               {"PEDIDO", i <= 50 ? 71501 : 71502},
                               {"PRODUTO", i == 1 ? 7 : i <= 50 ? 71 : 74},
                               {"QUANTIDADE", i}}));

    int paginas = 0;
    const QString diario = Diario(QStringLiteral("romaneio_matricial_7150"), {7150}, &paginas);
    ASSERT_EQ(paginas, 3) << diario.toStdString();
    EXPECT_EQ(Paginas(diario), 3);
    std::map<QString, int> resumos;
    for (int pagina = 1; pagina <= 3; ++pagina) {
        SCOPED_TRACE(pagina);
        const QStringList linhas = DaPagina(diario, pagina);
        EXPECT_EQ(linhas.filter(QStringLiteral("|Pag: ")).size(), 1);
        EXPECT_TRUE(linhas.contains(QStringLiteral("%1:63:74 comp12 |Pag: %1|").arg(pagina)));
        EXPECT_TRUE(linhas.contains(QStringLiteral("%1:3:25 expandido |Expedição - Romaneio: 7150|").arg(pagina)));
        EXPECT_TRUE(linhas.contains(QStringLiteral("%1:12:2 comp12 |Carrg.|").arg(pagina)));
        for (const QString& linha : linhas) {
            const int numero = linha.section(u':', 1, 1).toInt();
            EXPECT_TRUE(numero <= 60 || numero == 63) << linha.toStdString();
            if (linha.contains(QStringLiteral("|Resumo por Produto - Local Embarque ")))
                ++resumos[linha.section(u'|', 1, 1)];
        }
    }
    // Page 1 is full of the first customer's items (lines 13 to 60); page 2
    // repeats the customer and closes the single place; page 3 is place 2.
    const QStringList primeira = DaPagina(diario, 1);
    EXPECT_FALSE(primeira.filter(QRegularExpression(QStringLiteral("^1:60:32 comp12 \\|"))).isEmpty());
    EXPECT_TRUE(primeira.filter(QStringLiteral("Resumo por Produto")).isEmpty());
    const QStringList segunda = DaPagina(diario, 2);
    EXPECT_TRUE(segunda.contains(QStringLiteral("2:13:2 comp17 |1 - FUNDO|")));
    EXPECT_TRUE(segunda.contains(QStringLiteral("2:13:10 comp17 |7101 - Vale Verde|")));
    EXPECT_TRUE(segunda.contains(QStringLiteral("2:10:2 comp12 |Local Embarque : 0|")));
    EXPECT_FALSE(segunda.filter(QStringLiteral("comp17 |0007|")).isEmpty());
    const QStringList terceira = DaPagina(diario, 3);
    EXPECT_TRUE(terceira.contains(QStringLiteral("3:10:2 comp12 |Local Embarque : 2|")));
    EXPECT_TRUE(terceira.contains(QStringLiteral("3:13:2 comp17 |2 - PORTA|")));
    const std::map<QString, int> umPorLocal{{QStringLiteral("Resumo por Produto - Local Embarque 0"), 1},
                                            {QStringLiteral("Resumo por Produto - Local Embarque 2"), 1}};
    EXPECT_EQ(resumos, umPorLocal);
    // The single place's boxes: 49 lines of picanha (2 to 50 boxes) and the
    // one of product 7, then their total.
    EXPECT_EQ(segunda.filter(QRegularExpression(QStringLiteral(":63 comp17 \\|1\\.274,00\\|$"))).size(), 1);
    EXPECT_EQ(segunda.filter(QRegularExpression(QStringLiteral(":63 comp17 \\|1\\.275,00\\|$"))).size(), 1);

    // After 7102, which ends at place 2, 7150 starts at place 0: the change
    // of load list closes 7102's last page once and 7150 starts a page of
    // its own; the pages go on numbered, four places, four summaries.
    const QString dois = Diario(QStringLiteral("romaneio_matricial_7102_7150"), {7102, 7150}, &paginas);
    ASSERT_EQ(paginas, 5);
    for (int pagina = 1; pagina <= 5; ++pagina) {
        SCOPED_TRACE(pagina);
        const QStringList linhas = DaPagina(dois, pagina);
        EXPECT_EQ(linhas.filter(QStringLiteral("|Pag: ")), QStringList{QStringLiteral("%1:63:74 comp12 |Pag: %1|").arg(pagina)});
    }
    EXPECT_EQ(dois.count(QStringLiteral("|Resumo por Produto - Local Embarque ")), 4);
    EXPECT_TRUE(DaPagina(dois, 3).contains(QStringLiteral("3:3:25 expandido |Expedição - Romaneio: 7150|")));
}

// Nothing selected asks for a selection; an error half-way drops the job:
// nothing goes to the printer and no job stays open.
TEST_F(RomaneioMatricial, WithoutSelectionOrOnAnErrorNoJobIsClosed)
{
    auto form = ui::MakeForm<TF_Rel_Expedicao>();
    form->RDprint1.PrintToPrinter = false;
    form->show();
    ui::testing::Activate(form.get());
    form->combo_empresas->SetKeyValue(1);
    form->CheckBox1->SetChecked(false);
    form->CheckBox2->SetChecked(false);
    ui::testing::ClickButton(form.get(), QStringLiteral("b_executa"));
    dialogos_.Expect("ATENÇÃO: É necessário selecionar o(s) romaneio(s) !");
    ui::testing::ClickButton(form.get(), QStringLiteral("SpeedButton1"));
    EXPECT_FALSE(form->RDprint1.TrabalhoAberto());

    form->CheckBox1->SetChecked(true);
    ui::testing::ClickButton(form.get(), QStringLiteral("b_executa"));
    form->b_selecionaClick();
    form->Q_ResumoLocalEmbarque->SQL().SetText(QStringLiteral("SELECT X FROM VORNA_VEN.TABELA_QUE_NAO_EXISTE"));
    EXPECT_ANY_THROW(form->SpeedButton1Click());
    EXPECT_FALSE(form->RDprint1.TrabalhoAberto());
    EXPECT_EQ(form->RDprint1.ClosedJobs(), 0);
    EXPECT_TRUE(form->RDprint1.Journal().empty());
}

} // namespace
} // namespace ne::printing
