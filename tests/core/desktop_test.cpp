// Station name, files opened and printed by the desktop's programs, programs
// run while the windows stay alive, PDF files joined, and the text helpers.
#include "core/u_vorna_desktop.h"
#include "platform/ui/application.h"
#include "support/ui_testing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <gtest/gtest.h>

#include <ctime>
#include <utime.h>

namespace {

using namespace ne::core;

class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name))
    {
        had_ = qEnvironmentVariableIsSet(name);
        qputenv(name, value);
    }
    ~EnvironmentVariable()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray old_;
    bool had_ = false;
};

TEST(NomeEstacao, TerminalClientNameWhenUsableElseHostName)
{
    const QString maquina = QSysInfo::machineHostName().left(15).toUpper();
    struct Case {
        QByteArray clientName;
        QString esperado;
    };
    const Case cases[] = {
        {"Console", maquina},
        {"MS Sans Serif", maquina},
        {"ab", maquina},
        {"  abc  ", maquina},
        {"cai?xa01", maquina},
        {"", maquina},
        {"  caixa01  ", QStringLiteral("  CAIXA01  ")},
        {"estação7", QStringLiteral("ESTAçãO7")},
    };
    for (const Case& c : cases) {
        EnvironmentVariable client("ClientName", c.clientName);
        EXPECT_EQ(NomeEstacao(), c.esperado) << c.clientName.toStdString();
    }
    EnvironmentVariable client("ClientName", QString(QStringLiteral("caixa\u00ff1")).toUtf8());
    EXPECT_EQ(NomeEstacao(), maquina);
}

TEST(TextHelpers, FileNamesLinesAndPieces)
{
    EXPECT_EQ(NomeArquivoValido(QStringLiteral("C:\\Notas/2024:03 <\"a\"|*?>.pdf")),
              QStringLiteral("C--Notas-2024-03 --a-----.pdf"));
    EXPECT_EQ(NomeArquivoValido(QStringLiteral("Nota Fiscal nº 12\t")), QStringLiteral("Nota Fiscal nº 12\t"));

    EXPECT_EQ(TextoEmUmaLinha(QStringLiteral("a\r\n\r\nb")), QStringLiteral("a  b"));
    EXPECT_EQ(TextoEmUmaLinha(QStringLiteral("  primeira \t\n\tsegunda\n")), QStringLiteral("primeira segunda"));
    EXPECT_EQ(TextoEmUmaLinha(QString()), QString());

    struct Case {
        QString texto, delimitador;
        QStringList partes;
    };
    const Case cases[] = {
        {QStringLiteral("a;b,c"), QStringLiteral(";,"), {"a", "b", "c"}},
        {QStringLiteral("a;;b;"), QStringLiteral(";"), {"a", "", "b", ""}},
        {QStringLiteral("linha\r\num;dois"), QStringLiteral(";"), {"linhaum", "dois"}},
        {QStringLiteral("sem"), QStringLiteral(";"), {"sem"}},
        {QString(), QStringLiteral(";"), {}},
        {QStringLiteral("\r\n"), QStringLiteral(";"), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuebraTexto(c.texto, c.delimitador), c.partes) << c.texto.toStdString();
}

// Fake desktop programs on the PATH that write down how they were called.
class DesktopPrograms : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<EnvironmentVariable> path;

    void SetUp() override
    {
        ne::ui::App();
        for (const char* program : {"xdg-open", "lp"}) {
            const QString script = dir.filePath(QString::fromLatin1(program));
            QFile file(script);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Written aside and renamed, so a reader never sees the file half-written.
            const QByteArray called = dir.filePath(program).toUtf8() + ".called";
            file.write("#!/bin/sh\necho \"$@\" > \"" + called + ".tmp\" && mv \"" + called + ".tmp\" \"" + called +
                       "\"\n");
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        path = std::make_unique<EnvironmentVariable>("PATH", dir.path().toUtf8() + ":" + qgetenv("PATH"));
    }

    // The arguments the fake program got, once it has run.
    QString Called(const char* program)
    {
        QFile file(dir.filePath(program) + QStringLiteral(".called"));
        // A loaded machine may take seconds to start the detached program.
        for (int i = 0; i < 500 && !file.exists(); ++i)
            QThread::msleep(20);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).trimmed();
    }
};

TEST_F(DesktopPrograms, OpenAndPrintExistingFilesOnly)
{
    const QString nota = dir.filePath(QStringLiteral("nota fiscal.pdf"));
    QFile(nota).open(QIODevice::WriteOnly);
    EXPECT_FALSE(AbreArquivo(dir.filePath(QStringLiteral("nao existe.pdf"))));
    EXPECT_FALSE(ImprimeArquivo(dir.filePath(QStringLiteral("nao existe.pdf"))));
    EXPECT_TRUE(AbreArquivo(nota));
    EXPECT_EQ(Called("xdg-open"), nota);
    EXPECT_TRUE(ImprimeArquivo(nota));
    EXPECT_EQ(Called("lp"), nota);
}

// lp without a queue to take the job and xdg-open with nothing to open the
// file say so by their exit status: the file was neither printed nor shown.
TEST_F(DesktopPrograms, AProgramThatFailsIsNoPrintAndNoOpening)
{
    const QString nota = dir.filePath(QStringLiteral("nota.pdf"));
    QFile(nota).open(QIODevice::WriteOnly);
    for (const char* program : {"xdg-open", "lp"}) {
        QFile script(dir.filePath(QString::fromLatin1(program)));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\necho 'lp: Error - No default destination.' >&2\nexit 1\n");
    }
    EXPECT_FALSE(ImprimeArquivo(nota));
    EXPECT_FALSE(AbreArquivo(nota));
}

TEST_F(DesktopPrograms, ProgramRunsWhileTheWindowsStayAlive)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    const QString marca = dir.filePath(QStringLiteral("feito"));
    EXPECT_TRUE(ExecutaElevado(QStringLiteral("sh"),
                               QStringLiteral("-c \"sleep 0.3; touch '%1'\"").arg(marca)));
    EXPECT_TRUE(QFile::exists(marca));  // waited for the end
    EXPECT_GT(ticks, 5);                // events were processed meanwhile
    EXPECT_FALSE(ExecutaElevado(dir.filePath(QStringLiteral("nao-existe")), QString()));
}

TEST(WindowsRegistration, HonestEquivalents)
{
    ne::ui::App();
    EXPECT_EQ(CaminhoRegsvr32(), QString());
    EXPECT_TRUE(DLLDisponivel(QStringLiteral("libqpdf.so.29")) || DLLDisponivel(QStringLiteral("libz.so.1")));
    EXPECT_FALSE(DLLDisponivel(QStringLiteral("PDFSplitMerge.DLL")));
    ne::ui::testing::ScriptedDialogs dialogs;
    RegistraDLL({}, QStringLiteral("PDFSplitMerge.DLL"), true, true);  // not loadable: silent
    dialogs.Expect(QStringLiteral("DLL libz.so.1 registrada com sucesso!"));
    RegistraDLL({}, QStringLiteral("libz.so.1"), true, true);
    RegistraDLLsPDF(true);
    EXPECT_FALSE(PastaSistema().isEmpty());
    EXPECT_EQ(PastaEspecial(QStandardPaths::TempLocation), QDir::tempPath());
}

// A PDF of `paginas` pages.
QString FazPdf(const QString& arquivo, int paginas)
{
    QPdfWriter writer(arquivo);
    QPainter painter(&writer);
    for (int i = 0; i < paginas; ++i) {
        if (i > 0)
            writer.newPage();
        painter.drawRect(100, 100, 1000 * (i + 1), 1000);
    }
    painter.end();
    return arquivo;
}

int Paginas(const QString& arquivo)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(arquivo).constData());
    return int(QPDFPageDocumentHelper(pdf).getAllPages().size());
}

class PdfMerge : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString saida = QStringLiteral("ne_juntos_%1.pdf").arg(QCoreApplication::applicationPid());
    void SetUp() override { ne::ui::App(); }
    void TearDown() override { QFile::remove(QDir(QDir::tempPath()).filePath(saida)); }
};

TEST_F(PdfMerge, PagesOfEveryFileInListOrder)
{
    const QStringList arquivos{FazPdf(dir.filePath(QStringLiteral("a.pdf")), 2),
                               FazPdf(dir.filePath(QStringLiteral("b.pdf")), 1),
                               FazPdf(dir.filePath(QStringLiteral("c.pdf")), 3)};
    QString caminho;
    const QString retorno = JuntaArquivosPDF(arquivos, saida, caminho);
    EXPECT_EQ(caminho, QDir(QDir::tempPath()).filePath(saida));
    EXPECT_EQ(retorno, caminho);
    EXPECT_EQ(Paginas(caminho), 6);
    // Joining again replaces the earlier result.
    EXPECT_EQ(Paginas(JuntaArquivosPDF(arquivos.mid(1, 1), saida, caminho)), 1);
}

TEST_F(PdfMerge, FileThatIsNoPdfIsNamedAndNothingIsWritten)
{
    const QString falso = dir.filePath(QStringLiteral("boleto.pdf"));
    QFile file(falso);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("isto não é um PDF\n");
    file.close();
    const QStringList arquivos{FazPdf(dir.filePath(QStringLiteral("a.pdf")), 1), falso};
    QString caminho;
    try {
        JuntaArquivosPDF(arquivos, saida, caminho);
        FAIL() << "merged a file that is no PDF";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(falso)) << error.what();
    }
    EXPECT_FALSE(QFile::exists(caminho));
    EXPECT_FALSE(QFile::exists(caminho + QStringLiteral(".parcial")));
    EXPECT_THROW(JuntaArquivosPDF({}, saida, caminho), std::runtime_error);
}

// Marks an entry as last changed `horas` hours ago.
void Envelhece(const QString& caminho, int horas)
{
    const time_t quando = time(nullptr) - time_t(horas) * 3600;
    const utimbuf tempos{quando, quando};
    ASSERT_EQ(utime(QFile::encodeName(caminho).constData(), &tempos), 0) << caminho.toStdString();
}

TEST(TemporaryHousekeeping, OnlyMatchingEntriesOlderThanTheAgeAreRemoved)
{
    const QDir temporaria(QDir::tempPath());
    const QString prefixo = QStringLiteral("ne_limpeza_%1_").arg(QCoreApplication::applicationPid());
    const QString pastaVelha = temporaria.filePath(prefixo + QStringLiteral("pasta"));
    ASSERT_TRUE(QDir().mkpath(pastaVelha));
    QFile dentro(QDir(pastaVelha).filePath(QStringLiteral("boleto.pdf")));
    ASSERT_TRUE(dentro.open(QIODevice::WriteOnly));
    dentro.close();
    auto cria = [&](const QString& nome, int horas) {
        const QString caminho = temporaria.filePath(nome);
        QFile arquivo(caminho);
        EXPECT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.close();
        Envelhece(caminho, horas);
        return caminho;
    };
    const QString arquivoVelho = cria(prefixo + QStringLiteral("velho.pdf"), 30);
    const QString arquivoNovo = cria(prefixo + QStringLiteral("novo.pdf"), 2);
    const QString outroVelho = cria(QStringLiteral("ne_outro_%1.pdf").arg(QCoreApplication::applicationPid()), 30);
    Envelhece(pastaVelha, 30);

    RemoveTemporariosAntigos(prefixo + u'*', 24);

    EXPECT_FALSE(QFileInfo::exists(pastaVelha));
    EXPECT_FALSE(QFileInfo::exists(arquivoVelho));
    EXPECT_TRUE(QFileInfo::exists(arquivoNovo));
    EXPECT_TRUE(QFileInfo::exists(outroVelho));
    QFile::remove(arquivoNovo);
    QFile::remove(outroVelho);
}

} // namespace
