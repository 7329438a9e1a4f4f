// Each entry of the e-document manager opened as the host's edoc command
// opens it (the documents listed under the entry's key, the manager of the
// company's road, the entry called), on both roads of company 1 against the
// demo's own services on 127.0.0.1, and one operation of the tab worked by
// keyboard and mouse to its end as a clerk does.
#include "../edoc/impressao/apoio_impressao.h"

#include "servicos_demo.h"

#include "core/u_vorna_db.h"
#include "edoc/gerenciador_host.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "fakes/test_pki.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "server/demo_documents.h"
#include "support/stand_in_db.h"
#include "support/test_database.h"
#include "support/ui_testing.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace ne::edoc {
namespace {

using ui::testing::ClickButton;

// The clerk at the window: says yes to every question, types a
// justification where one is asked and picks the test's folder to export
// into; every text shown is kept.
class Balconista final : public ui::DialogProvider {
public:
    explicit Balconista(const QString& pasta) : pasta_(pasta), antes_(ui::SetDialogProvider(this)) {}
    ~Balconista() override { ui::SetDialogProvider(antes_); }
    ui::DialogAnswer Ask(const ui::DialogRequest& r) override
    {
        vistos << r.text;
        switch (r.kind) {
        case ui::DialogRequest::Kind::Message:
            return ui::DialogAnswer((r.buttons & ui::mbYes) ? ui::mrYes : ui::mrOk);
        case ui::DialogRequest::Kind::Input:
            return ui::DialogAnswer(ui::mrOk, QStringLiteral("Documento emitido em teste do balcão"));
        case ui::DialogRequest::Kind::SelectFolder:
            return ui::DialogAnswer(ui::mrOk, pasta_, {pasta_});
        case ui::DialogRequest::Kind::SaveFile:
            return ui::DialogAnswer(ui::mrOk, pasta_ + QStringLiteral("/documento"));
        case ui::DialogRequest::Kind::PrinterSetup:
            return ui::DialogAnswer(ui::mrOk);
        default:
            return ui::DialogAnswer(ui::mrCancel);
        }
    }
    bool PrinterInstalled() override { return true; }
    QStringList vistos;

private:
    QString pasta_;
    ui::DialogProvider* antes_;
};

struct Caso {
    const char* nome;
    EntradaGerenciador entrada;
    std::vector<double> documentos;
    const char* botao;     // the operation pressed, every row ticked; "" none
    const char* consulta;  // what it leaves in the database; "" a PDF opened on the station, "xml" an XML exported
    const char* esperado;
    double empresa = 1;  // the branch's documents are company 2's
    // Every row ticked first; else the rows the list comes with ticked.
    bool marcaTodos = true;
    // What the clerk does on the list before the operation, and what the
    // clerk reads on the window after it.
    std::function<void(janelas::TF_eDocBase&)> antes = {};
    std::function<void(janelas::TF_eDocBase&)> depois = {};
};

// The row of the load list showing note `numero`; -1 when none does.
int LinhaDaNota(ui::DBGrid& grade, int numero)
{
    for (int linha = 0; linha < grade.RowCount(); ++linha)
        if (grade.CellValue(linha, QStringLiteral("NUMERO_DOCUMENTO")).toInt() == numero)
            return linha;
    return -1;
}

class GerenciadorPeloHostTest : public ::testing::Test {
protected:
    GerenciadorPeloHostTest()
    {
        ui::App();
        janelas::RegistraJanelasEdoc();
        standIn.Conn().Session().company = 1;
        host::ServicosDemo::PreparaCertificados();
        server::LigaDemoAosServicos(standIn.Db(), QFileInfo(test::TestPki::Get().clientPfx).path());
        servicos = std::make_unique<host::ServicosDemo>(standIn.Db(), true);
        servicos->UsaNesteProcesso();
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
    }

    void Percorre(bool servidor, const std::vector<Caso>& casos);
    QString Valor(const QString& sql) { return test::Rows(standIn.Db(), sql).value(0); }
    void PoeEmpresaNoCaminho(bool servidor)
    {
        standIn.Db().ExecSQL(servidor ? QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'M' WHERE CODIGO_EMPRESA IN (1, 2)")
                                      : QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'N' WHERE CODIGO_EMPRESA IN (1, 2)"));
    }

    test::StandInDb standIn;
    std::unique_ptr<host::ServicosDemo> servicos;
};

// What the host's command does: the documents under the entry's key, then
// the entry with the window's steps.
ResultadoEntrada AbrePeloHost(EntradaGerenciador entrada, const std::vector<double>& documentos, double empresa,
                              const std::function<void(janelas::TF_eDocBase&)>& passos)
{
    int argumento = 0;
    if (const std::optional<int> chave = ChaveClausulaInDaEntrada(entrada)) {
        core::LimpaClausulaIn(*chave);
        for (const double d : documentos)
            core::InsereClausulaIn(*chave, d);
    } else {
        argumento = int(documentos.front());
    }
    return GerenciaEntrada(entrada, empresa, argumento, [&](QWidget& w) {
        auto* janela = dynamic_cast<janelas::TF_eDocBase*>(&w);
        ASSERT_NE(janela, nullptr);
        ui::testing::Activate(janela);
        passos(*janela);
        if (janela->isVisible())
            janela->Close();
    });
}

// The window's log from line `desde` on, and whether a line of it is red.
QString Log(janelas::TF_eDocBase& janela, size_t desde)
{
    QStringList linhas;
    const std::vector<ui::LogLine>& todas = janela.Log().Lines();
    for (size_t i = desde; i < todas.size(); ++i)
        linhas << (todas[i].color == ui::LogColor::Red ? QStringLiteral("[vermelho] ") : QString()) + todas[i].text;
    return linhas.join(u'\n');
}

bool TemLinhaVermelha(janelas::TF_eDocBase& janela, size_t desde)
{
    const std::vector<ui::LogLine>& todas = janela.Log().Lines();
    for (size_t i = desde; i < todas.size(); ++i)
        if (todas[i].color == ui::LogColor::Red)
            return true;
    return false;
}

// The columns a clerk reads on every row of the demo's load lists, purchase
// orders and manifests: none may come empty from the demo's documents.
void ColunasDaListaPreenchidas(janelas::TF_eDocBase& janela)
{
    const std::pair<const char*, std::vector<const char*>> listas[] = {
        {"DBTVRomaneio", {"MODELO", "ESPECIE", "CODIGO_ENTIDADE_DEST", "NOME_DEST"}},
        {"DBTVOrdemCompra", {"MODELO", "ESPECIE", "CATEGORIA", "ID_ENTIDADE_DEST", "NOME_DEST"}},
        {"DBTVMDFe", {"DESCRICAO_TIPO_EMITENTE", "EMITENTE_RAZAO_SOCIAL"}},
    };
    for (const auto& [nome, colunas] : listas) {
        auto* grade = ui::FindByName<ui::DBGrid>(&janela, QString::fromLatin1(nome));
        if (!grade || !grade->isVisible())
            continue;
        EXPECT_GT(grade->RowCount(), 0) << nome;
        for (int linha = 0; linha < grade->RowCount(); ++linha)
            for (const char* coluna : colunas)
                EXPECT_FALSE(grade->CellValue(linha, QString::fromLatin1(coluna)).toString().trimmed().isEmpty())
                    << nome << " row " << linha << " " << coluna;
    }
}

// The imported DF-e 2890 as the demo's manager server would hold it, with
// its DANFE.
void ManagerConheceDFe(test::ManagerServidorFake& manager, data::Database& db)
{
    test::DocumentoManager d;
    d.chave = test::Rows(db, QStringLiteral("SELECT CHAVE_ACESSO_NFE FROM VORNA_MAT.NOTA_ENTRADA WHERE "
                                            "SEQUENCIAL_NOTA_ENTRADA = 11"))
                  .value(0)
                  .trimmed();
    d.numero = QStringLiteral("2890");
    d.protocolo = QStringLiteral("342260000002890");
    d.dtAutorizacao = QStringLiteral("29/08/2026 10:00:00");
    QBuffer pdf(&d.pdf);
    pdf.open(QIODevice::WriteOnly);
    QPdfWriter escritor(&pdf);
    QPainter pintor(&escritor);
    pintor.drawText(100, 100, QStringLiteral("DANFE 2890"));
    pintor.end();
    manager.Adiciona(d);
}

void GerenciadorPeloHostTest::Percorre(bool servidor, const std::vector<Caso>& casos)
{
    PoeEmpresaNoCaminho(servidor);
    const janelas::ProgramaDaEstacao estacao({QStringLiteral("xdg-open"), QStringLiteral("lp")});
    QTemporaryDir pasta;
    Balconista balconista(pasta.path());
    int abertos = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(servidor ? "servidor " : "componentes ") + c.nome);
        QString log;
        bool vermelho = false;
        const ResultadoEntrada r = AbrePeloHost(c.entrada, c.documentos, c.empresa, [&](janelas::TF_eDocBase& janela) {
            EXPECT_EQ(dynamic_cast<janelas::TF_eDoc*>(&janela) != nullptr, servidor);
            // The imported DF-e is only looked at: no send on its screen.
            if (c.entrada == EntradaGerenciador::DFe)
                EXPECT_FALSE(ui::FindByName<QWidget>(&janela, QStringLiteral("btnEnvia"))->isVisible());
            if (QWidget* todos = ui::FindByName<QWidget>(&janela, QStringLiteral("b_SelecionarTodos"));
                c.marcaTodos && todos && todos->isVisible())
                ClickButton(&janela, QStringLiteral("b_SelecionarTodos"));
            ColunasDaListaPreenchidas(janela);
            if (c.antes)
                c.antes(janela);
            const size_t desde = janela.Log().Lines().size();
            // The operation by keyboard: its button focused and Space.
            if (*c.botao) {
                auto* botao = ui::FindByName<QPushButton>(&janela, QString::fromLatin1(c.botao));
                ASSERT_NE(botao, nullptr);
                EXPECT_TRUE(botao->isVisible() && botao->isEnabled());
                botao->setFocus(Qt::TabFocusReason);
                QTest::keyClick(botao, Qt::Key_Space);
                QApplication::processEvents();
            }
            log = Log(janela, desde);
            vermelho = TemLinhaVermelha(janela, desde);
            if (c.depois)
                c.depois(janela);
            ui::testing::Screenshot(&janela, QStringLiteral("host_edoc_%1_%2").arg(servidor ? "servidor" : "componentes", c.nome));
        });
        const std::string contexto = log.toStdString() + "\n" + balconista.vistos.join(u'\n').toStdString();
        EXPECT_TRUE(r.janelaMostrada);
        if (!*c.botao)
            continue;
        if (QByteArray(c.consulta) == "xml") {
            EXPECT_FALSE(vermelho) << contexto;
            EXPECT_FALSE(QDir(pasta.path()).entryList({QStringLiteral("*.xml")}, QDir::Files).isEmpty()) << contexto;
            for (const QString& xml : QDir(pasta.path()).entryList({QStringLiteral("*.xml")}, QDir::Files))
                QFile::remove(QDir(pasta.path()).filePath(xml));
        } else if (*c.consulta) {
            EXPECT_EQ(Valor(QString::fromLatin1(c.consulta)), QString::fromLatin1(c.esperado)) << contexto;
            // The head office monitors its trips: the sent load list reaches
            // the demo's trip-monitoring service and is accepted there.
            if (c.entrada == EntradaGerenciador::Romaneio && c.empresa == 1) {
                EXPECT_TRUE(log.contains(QStringLiteral("Envio da Integração Concluída!"))) << contexto;
                EXPECT_FALSE(vermelho) << contexto;
                EXPECT_FALSE(log.contains(ne::test::TrafegusFake().senha)) << "no password on the log";
            }
        } else {
            EXPECT_FALSE(vermelho) << contexto;
            EXPECT_EQ(estacao.Recebidos(QStringLiteral("xdg-open"), abertos + 1).size(), abertos + 1) << contexto;
            abertos = int(estacao.Recebidos(QStringLiteral("xdg-open"), abertos + 1).size());
        }
        balconista.vistos.clear();
    }
}

// The head office's purchase order: its typed settlement note, which the
// list comes with ticked beside the authorised one, sent.
const Caso kOrdemCompraDaMatriz{"ordem-compra", EntradaGerenciador::OrdemCompra, {9000301}, "btnEnvia",
                                "SELECT SITUACAO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 909783", "A", 1,
                                false};

// The load list's notes, a CT-e and an NFS-e in typing sent, the DACTE,
// DAMDFE and the imported DF-e's DANFE previewed, an NF-e's XML exported,
// the purchase order's typed note sent.
TEST_F(GerenciadorPeloHostTest, OnTheManagerServerEachEntryOpensAndATabsOperationReachesItsEnd)
{
    ManagerConheceDFe(servicos->Manager(1), standIn.Db());
    Percorre(true, {
        {"romaneio", EntradaGerenciador::Romaneio, {9061}, "btnEnvia",
         "SELECT COUNT(*) FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL BETWEEN 9000501 AND 9000503 AND SITUACAO = 'A'",
         "3"},
        {"cte", EntradaGerenciador::CTe, {7601}, "btnEnvia", "SELECT SITUACAO FROM VORNA_FIS.CTE WHERE ID_CTE = 7601", "A"},
        {"viagem", EntradaGerenciador::Viagem, {7750}, "btnPreview", "", ""},
        {"mdfe", EntradaGerenciador::MDFe, {8070}, "btnPreview", "", ""},
        {"nfse", EntradaGerenciador::NFSe, {52001}, "btnEnvia",
         "SELECT SITUACAO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 52001", "A"},
        {"nfe", EntradaGerenciador::NFe, {9000501}, "btnExporta", "xml", ""},
        {"dfe", EntradaGerenciador::DFe, {9000401}, "btnPreview", "", ""},
        kOrdemCompraDaMatriz,
        // The branch's purchase order: its typed settlement note, which the
        // list comes with ticked beside the authorised one, sent; its
        // invoice entered from an NF-e: the DANFE the manager holds.
        {"ordem-compra da filial", EntradaGerenciador::OrdemCompra, {909780}, "btnEnvia",
         "SELECT SITUACAO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 909782", "A", 2, false},
        {"dfe da filial", EntradaGerenciador::DFe, {909760}, "btnPreview", "", "", 2},
    });
}

// The same entries through the fiscal components, the demo's SEFAZ behind
// them; the load list's manifest sent after its notes, the branch's typed
// settlement note sent. The branch's load list comes with its typed note and
// its note in processing ticked, and the components send nothing while one
// in processing is ticked: the clerk unticks it, sends, and reads the typed
// note authorised on the list, the one in processing still waiting. The
// NFS-e tab (the company names no manager host for it) and the imported
// DF-e (the components export only a closed invoice's) are only opened.
TEST_F(GerenciadorPeloHostTest, OnTheFiscalComponentsEachEntryOpensAndATabsOperationReachesItsEnd)
{
    Percorre(false, {
        {"romaneio", EntradaGerenciador::Romaneio, {9061}, "btnEnvia",
         "SELECT COUNT(*) FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL BETWEEN 9000501 AND 9000503 AND SITUACAO = 'A'",
         "3"},
        {"cte", EntradaGerenciador::CTe, {7601}, "btnEnvia", "SELECT SITUACAO FROM VORNA_FIS.CTE WHERE ID_CTE = 7601", "A"},
        {"viagem", EntradaGerenciador::Viagem, {7750}, "btnPreview", "", ""},
        {"mdfe", EntradaGerenciador::MDFe, {9000501}, "btnEnvia",
         "SELECT SITUACAO_MDFE FROM VORNA_FIS.MDFE WHERE ID_MDFE = 9000501", "A"},
        {"nfse", EntradaGerenciador::NFSe, {52001}, "", "", ""},
        {"nfe", EntradaGerenciador::NFe, {9000502}, "btnPreview", "", ""},
        {"dfe", EntradaGerenciador::DFe, {9000401}, "", "", ""},
        kOrdemCompraDaMatriz,
        {"ordem-compra da filial", EntradaGerenciador::OrdemCompra, {909780}, "btnEnvia",
         "SELECT SITUACAO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 909782", "A", 2, false},
        {"dfe da filial", EntradaGerenciador::DFe, {909760}, "", "", "", 2},
        {"romaneio da filial", EntradaGerenciador::Romaneio, {909790}, "btnEnvia",
         "SELECT SITUACAO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 909708", "A", 2, false,
         [](janelas::TF_eDocBase& janela) {
             ui::DBGrid& lista = *janela.DBTVRomaneio;
             const int emProcessamento = LinhaDaNota(lista, 909709);
             ASSERT_GE(emProcessamento, 0);
             ASSERT_EQ(lista.CellValue(emProcessamento, QStringLiteral("SEL")).toInt(), 1) << "comes ticked";
             ui::testing::ClickCell(&lista, emProcessamento, 0);
             EXPECT_EQ(lista.CellValue(emProcessamento, QStringLiteral("SEL")).toInt(), 0);
         },
         [](janelas::TF_eDocBase& janela) {
             ui::DBGrid& lista = *janela.DBTVRomaneio;
             const QString log = Log(janela, 0);
             ASSERT_GE(LinhaDaNota(lista, 909708), 0) << log.toStdString();
             EXPECT_EQ(lista.CellValue(LinhaDaNota(lista, 909708), QStringLiteral("SITUACAO_NOTA")).toString(),
                       QStringLiteral("AUTORIZADA"))
                 << log.toStdString();
             EXPECT_EQ(lista.CellValue(LinhaDaNota(lista, 909709), QStringLiteral("SITUACAO")).toString(),
                       QStringLiteral("P"));
             bool autorizadaEmVerde = false;
             for (const ui::LogLine& l : janela.Log().Lines())
                 autorizadaEmVerde = autorizadaEmVerde || (l.color == ui::LogColor::Green &&
                                                           l.text == QStringLiteral("NFe: 000909708 : Autorizado o uso da NF-e"));
             EXPECT_TRUE(autorizadaEmVerde) << log.toStdString();
         }},
    });
}

} // namespace
} // namespace ne::edoc
