// The loading report of the demo load lists as the e-document manager runs
// it (IN list 12, or every load list of a period) and as a clerk drives its
// window.
#include "printing/rel_expedicao.h"
#include "printing/relatorios_expedicao.h"
#include "hoje.h"

#include "core/module_roads.h"
#include "core/road_registry.h"
#include "core/u_vorna_db.h"
#include "platform/data/query.h"
#include "platform/report/page_sink.h"
#include "platform/report/preview.h"
#include "platform/report/report.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "support/report_pdf.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QDate>
#include <QFile>

#include <gtest/gtest.h>

namespace ne::printing {
namespace {

using ne::report::test::OutputPath;

using teste::Hoje;

QString Le(const QString& caminho)
{
    QFile arquivo(caminho);
    EXPECT_TRUE(arquivo.open(QIODevice::ReadOnly)) << caminho.toStdString();
    return QString::fromUtf8(arquivo.readAll());
}

// The journal split at the pages that start a load list.
QStringList PorRomaneio(const QString& diario)
{
    QStringList partes = diario.split(QStringLiteral("Expedição - Romaneio:"));
    partes.removeFirst();
    return partes;
}

class RomaneioCarregamento : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_.Conn().Session().userName = QStringLiteral("DEMO");
        ui::App();
    }

    QString Diario(const QString& nome, std::vector<int> romaneios, OpcoesRomaneio opcoes = {}, int* paginas = nullptr)
    {
        const QString caminho = OutputPath(nome + QStringLiteral(".txt"));
        const int n = ImprimeRomaneioCarregamento(
            {1, Hoje(), std::move(romaneios), opcoes, {SaidaRelatorio::Tipo::Diario, caminho, {}}});
        if (paginas)
            *paginas = n;
        return Le(caminho);
    }

    test::StandInDb db_;
    ui::testing::ScriptedDialogs dialogos_;  // a message nobody expected fails the test
};

TEST_F(RomaneioCarregamento, ManagersRunPrintsEachLoadListThenTheSummaryOfBoth)
{
    int paginas = 0;
    const QString diario = Diario(QStringLiteral("romaneio_gerenciador"), {7101, 7102}, {}, &paginas);
    ASSERT_GT(paginas, 2);
    const QStringList listas = PorRomaneio(diario);
    ASSERT_GE(listas.size(), 2) << diario.toStdString();
    EXPECT_TRUE(listas.first().startsWith(QStringLiteral("\n7101"))) << listas.first().left(40).toStdString();
    EXPECT_TRUE(listas.first().contains(QStringLiteral("Local de Embarque Único")));
    // The loading orders of each load list: the first at the back, the last at the door.
    for (const char* numero : {"7101", "7102"}) {
        QString texto;
        for (const QString& parte : listas)
            if (parte.startsWith(QStringLiteral("\n") + QLatin1String(numero)))
                texto += parte;
        SCOPED_TRACE(numero);
        EXPECT_TRUE(texto.contains(QStringLiteral("1 - FUNDO")));
        EXPECT_TRUE(texto.contains(QStringLiteral(" - PORTA")));
    }
    EXPECT_TRUE(diario.contains(QStringLiteral("3 - PORTA")));
    // 7101 is still to load and lines dispatch first-in-first-out: its
    // packing type's summary gives the boxes the stock procedure set aside
    // for it, by production date, as many as its four item lines.
    const QString& lista7101 = listas.first();
    const qsizetype total = lista7101.indexOf(QStringLiteral("Total - Tipo Embalagem:\n"));
    ASSERT_GE(total, 0);
    EXPECT_TRUE(lista7101.mid(total).startsWith(QStringLiteral("Total - Tipo Embalagem:\n105\n")))
        << lista7101.mid(total, 60).toStdString();
    EXPECT_TRUE(lista7101.contains(QStringLiteral("Data Produção\n72\nALCATRA BOVINA CONGELADA CX 20KG\n40\n800,000\n")));
    EXPECT_TRUE(diario.contains(QStringLiteral("Resumo por Produto - Tipo Embalagem")));
    EXPECT_TRUE(diario.contains(QStringLiteral("Invoice:")));
    EXPECT_FALSE(diario.contains(QStringLiteral("7103")));
    EXPECT_FALSE(diario.contains(QStringLiteral("Fecha vencimiento desde:.")));
    for (const char* texto : {"Resumo por Produto", "Romaneio (s)", "7102, 7101", "Total Caixas:", "Total Peças:",
                              "Total:", "Quorvane - Sistemas Corporativos"})
        EXPECT_TRUE(diario.contains(QString::fromUtf8(texto))) << texto;

    const QString pdf = OutputPath(QStringLiteral("romaneio_gerenciador.pdf"));
    ImprimeRomaneioCarregamento({1, Hoje(), {7101, 7102}, {}, {SaidaRelatorio::Tipo::Pdf, pdf, {}}});
    EXPECT_EQ(report::test::PdfPageCount(pdf), paginas);
}

// The load lists of a period, whatever the manager's list holds: the days
// taken in their order, each load list of them once in number order, the
// list left as it was.
TEST_F(RomaneioCarregamento, PeriodPrintsEveryLoadListOfItsDaysAndLeavesTheManagersListAlone)
{
    data::Query update;
    update.SetDatabase(&db_.Db());
    update.SQL().SetText(
        QStringLiteral("UPDATE VORNA_VEN.ROMANEIO SET DATA = TRUNC(SYSDATE) - 3 WHERE SEQUENCIAL_ROMANEIO = 7102"));
    update.ExecSQL();
    core::LimpaClausulaIn(12);
    core::InsereClausulaIn(12, 7101);
    core::IRelatoriosExpedicao& relatorios = core::Road<core::IRelatoriosExpedicao>::Get();
    const auto dia = [](int dias) { return QDate::currentDate().addDays(dias).toString(QStringLiteral("dd/MM/yyyy")); };
    const auto romaneiosImpressos = [](const QString& diario) {
        QStringList numeros;
        for (const QString& parte : PorRomaneio(diario)) {
            const QString numero = parte.mid(1, 4);
            if (numero.startsWith(QStringLiteral("710")) && !numeros.contains(numero))
                numeros << numero;
        }
        return numeros;
    };

    const QString passados = OutputPath(QStringLiteral("romaneio_periodo_passado.txt"));
    EXPECT_GT(relatorios.RomaneioCarregamentoDoPeriodo(1, dia(-5), dia(-1), 2, passados), 0);
    EXPECT_EQ(romaneiosImpressos(Le(passados)), QStringList{QStringLiteral("7102")});

    const QString ateHoje = OutputPath(QStringLiteral("romaneio_periodo.txt"));
    const int paginas = relatorios.RomaneioCarregamentoDoPeriodo(1, dia(-5), Hoje(), 2, ateHoje);
    const QString diario = Le(ateHoje);
    EXPECT_EQ(romaneiosImpressos(diario), (QStringList{"7101", "7102", "7103"}));
    EXPECT_TRUE(diario.contains(QStringLiteral("Resumo por Produto")));

    const QString pdf = OutputPath(QStringLiteral("romaneio_periodo.pdf"));
    EXPECT_EQ(relatorios.RomaneioCarregamentoDoPeriodo(1, dia(-5), Hoje(), 1, pdf), paginas);
    ASSERT_EQ(report::test::PdfPageCount(pdf), paginas);
    QString textoPdf;
    for (int pagina = 1; pagina <= paginas; ++pagina)
        textoPdf += report::test::PdfPageText(pdf, pagina);
    for (const char* numero : {"7101", "7102", "7103"})
        EXPECT_TRUE(textoPdf.contains(QLatin1String(numero))) << numero;

    data::Query lista;
    lista.SetDatabase(&db_.Db());
    lista.SQL().SetText(QStringLiteral("SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 12"));
    lista.Open();
    ASSERT_FALSE(lista.IsEmpty());
    EXPECT_EQ(lista.FieldByName(u"NUMERO").AsInteger(), 7101);
    lista.Next();
    EXPECT_TRUE(lista.Eof());
}

// One load list prints no summary; the slaughter batches only for the
// company of the country that asks for them.
TEST_F(RomaneioCarregamento, SlaughterBatchesOnlyForTheCountryThatAsksForThem)
{
    const QString sem = Diario(QStringLiteral("romaneio_7102"), {7102});
    EXPECT_FALSE(sem.contains(QStringLiteral("Romaneio (s)")));
    EXPECT_FALSE(sem.contains(QStringLiteral("Fecha vencimiento desde:.")));
    data::Query update;
    update.SetDatabase(&db_.Db());
    update.SQL().SetText(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET CODIGO_PAIS_EMPRESA = 5860"));
    update.ExecSQL();
    const QString com = Diario(QStringLiteral("romaneio_7102_5860"), {7102});
    for (const char* texto : {"Fecha vencimiento desde:.", "hasta:", "Fecha Faena", "L2612-01", "Fazenda Santa Rita"})
        EXPECT_TRUE(com.contains(QString::fromUtf8(texto))) << texto;
}

// Only the item of a campaign says which production dates its boxes must
// come from, whole also where the line's preferences leave it a narrow column.
TEST_F(RomaneioCarregamento, AnItemOfACampaignPrintsItsProductionDates)
{
    const auto dia = [](int dias) { return QDate::currentDate().addDays(dias).toString(QStringLiteral("dd/MM/yyyy")); };
    const QString campanha = QStringLiteral("Campanha FIFO: 7102 (Dt.Prod: %1 a %2)").arg(dia(-12), dia(-5));
    for (const bool preferencias : {false, true}) {
        SCOPED_TRACE(preferencias);
        OpcoesRomaneio opcoes;
        opcoes.preferenciasDaLinha = preferencias;
        const QString diario = Diario(QStringLiteral("romaneio_campanha_%1").arg(preferencias), {7102}, opcoes);
        EXPECT_EQ(diario.count(QStringLiteral("Campanha FIFO: ")), 1) << diario.toStdString();
        EXPECT_TRUE(diario.contains(campanha)) << diario.toStdString();

        const QString pdf = OutputPath(QStringLiteral("romaneio_campanha_%1.pdf").arg(preferencias));
        ImprimeRomaneioCarregamento({1, Hoje(), {7102}, opcoes, {SaidaRelatorio::Tipo::Pdf, pdf, {}}});
        QString texto;
        for (int pagina = 1; pagina <= report::test::PdfPageCount(pdf); ++pagina)
            texto += report::test::PdfPageText(pdf, pagina);
        EXPECT_TRUE(texto.simplified().contains(campanha)) << texto.toStdString();
    }
}

TEST_F(RomaneioCarregamento, LinePreferencesNarrowTheDescriptionAndShowTheirColumns)
{
    for (const bool preferencias : {false, true}) {
        SCOPED_TRACE(preferencias);
        OpcoesRomaneio opcoes;
        opcoes.preferenciasDaLinha = preferencias;
        const QString diario = Diario(QStringLiteral("romaneio_pref_%1").arg(preferencias), {7101}, opcoes);
        for (const char* texto : {"*Dias Máximo Produção", "Dias*", "SIF ñ Permitidos", "4321, 5555"})
            EXPECT_EQ(diario.contains(QString::fromUtf8(texto)), preferencias) << texto;
    }
    // The description's width in screen pixels.
    auto form = ui::MakeForm<TF_Rel_Expedicao>();
    const report::DataField* descricao = nullptr;
    for (const auto& item : form->Relatorio().FindBandByName(QStringLiteral("ppDetailBand1"))->Items())
        if (const auto* campo = dynamic_cast<const report::DataField*>(item.get()); campo && campo->Field() == u"DESCRICAO_PRODUTO")
            descricao = campo;
    ASSERT_NE(descricao, nullptr);
    form->chkPreferenciasLinha->SetChecked(true);
    if (form->Relatorio().OnBeforePrint)
        form->Relatorio().OnBeforePrint(form->Relatorio());
    EXPECT_NEAR(descricao->Rect().width(), 172 * 25.4 / 96, 0.01);
    form->chkPreferenciasLinha->SetChecked(false);
    form->Relatorio().OnBeforePrint(form->Relatorio());
    EXPECT_NEAR(descricao->Rect().width(), 264 * 25.4 / 96, 0.01);
}

// The window: nothing selected, then the search by each box state.
TEST_F(RomaneioCarregamento, WindowAsksForASelectionAndListsByTheBoxes)
{
    auto form = ui::MakeForm<TF_Rel_Expedicao>();
    form->show();
    ui::testing::Activate(form.get());
    dialogos_.Expect("ATENÇÃO: É necessário selecionar o(s) romaneio(s) !");
    ui::testing::ClickButton(form.get(), QStringLiteral("B_Visualiza"));
    form->combo_empresas->SetKeyValue(1);

    struct Caso {
        bool naoExpedidos, expedidos;
        std::vector<int> listados;
    };
    for (const Caso& c : {Caso{true, false, {7101}}, Caso{false, true, {7103}}, Caso{true, true, {7103, 7102, 7101}},
                          Caso{false, false, {}}}) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.naoExpedidos).arg(c.expedidos).toStdString());
        form->CheckBox1->SetChecked(c.naoExpedidos);
        form->CheckBox2->SetChecked(c.expedidos);
        ui::testing::ClickButton(form.get(), QStringLiteral("b_executa"));
        std::vector<int> listados;
        if (form->Q_Romaneio->Active())
            for (form->Q_Romaneio->First(); !form->Q_Romaneio->Eof(); form->Q_Romaneio->Next())
                listados.push_back(int(form->Q_Romaneio->FieldByName(u"SEQUENCIAL_ROMANEIO").AsInteger()));
        std::vector<int> demo;
        for (int n : listados)
            if (n >= 7101 && n <= 7103)
                demo.push_back(n);
        EXPECT_EQ(demo, c.listados);
    }
}

} // namespace
} // namespace ne::printing
