/*
 * Fills an office model and then either opens the copies on the desktop or turns each one into a
 * PDF for the print spool. Visualiza and Imprime both start with Preenche, which writes into the
 * temporary folder owned by the object and adds the new paths to a list kept for the whole run.
 * Preenche throws when it cannot fill, while the other two turn that exception into a message box
 * and return false. Imprime hands over to SalvaEmPdf when the spool lists no printers. The copies
 * live in the object's folder, so the object has to outlive their use.
 */
#include "printing/documents/documento_office.h"

#include "platform/office/office_suite.h"
#include "platform/report/output_file.h"
#include "platform/report/printing.h"
#include "platform/ui/application.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>

#include <memory>

namespace ne::printing {

namespace {

const QString kAviso = QStringLiteral(".:: Aviso ::.");

void Mensagem(const QString& texto, const QString& titulo, unsigned icone) {
    ne::ui::App().MessageBox(texto, titulo, ne::ui::MB_OK | icone);
}

void Concluido() { Mensagem(QStringLiteral("Processo Concluído!"), kAviso, ne::ui::MB_ICONINFORMATION); }

void AvisaFalhaAcesso(const QString& detalhe) {
    QString texto = QStringLiteral("Não foi possível acessar o modelo do OpenOffice.\n"
                                   "Verifique se existe layout do modelo cadastrado ou se o mesmo não está sendo visualizado!");
    // A detail that the fixed text already contains is left out, so the user does not read the
    // same sentence twice.
    if (!detalhe.isEmpty() && !texto.contains(detalhe))
        texto += QStringLiteral("\n") + detalhe;
    Mensagem(texto, kAdvertencia, ne::ui::MB_ICONWARNING);
}

// Decides from the detected format of the stored model, not from its file name. Legacy DOC and RTF
// are the two formats that make Visualiza look for an office suite before filling.
bool PrecisaConversao(const ModeloDocumento& modelo) {
    const ne::office::ModelFormat formato = ne::office::DetectModelFormat(modelo.modelo);
    return formato == ne::office::ModelFormat::LegacyDoc || formato == ne::office::ModelFormat::Rtf;
}

} // namespace

void AvisaSemSoftware() {
    Mensagem(QStringLiteral("Não existe nenhum Software necessário para visualizar o documento!\n"
                            "Verifique a instalação do Microsoft Office ou OpenOffice"),
             kAdvertencia, ne::ui::MB_ICONERROR);
}

// Has the signature of PerguntaImpressao, so it can stand in for the dialog in unattended runs.
// With printers A and B and an empty default it gives A with one copy; a default that is not empty
// is taken as it is, without looking it up in the list.
std::optional<EscolhaImpressao> ImpressoraPadrao(const QStringList& impressoras, const QString& padrao) {
    if (impressoras.isEmpty())
        return std::nullopt;
    return EscolhaImpressao{padrao.isEmpty() ? impressoras.first() : padrao, 1};
}

std::optional<EscolhaImpressao> DialogoImpressao(const QStringList& impressoras, const QString& padrao) {
    // A null parent lets the dialog open before there is a main window. The widgets created below
    // are children of this stack object and are destroyed with it, hence no delete.
    QDialog dialogo(ne::ui::App().HasMainWindow() ? ne::ui::App().MainWindow() : nullptr);
    dialogo.setObjectName(QStringLiteral("PrintDialog1"));
    dialogo.setWindowTitle(QStringLiteral("Imprimir"));
    auto* layout = new QFormLayout(&dialogo);
    auto* impressora = new QComboBox(&dialogo);
    impressora->addItems(impressoras);
    // The items must already be in the box: it is not editable, so setCurrentText selects a
    // matching entry and leaves the first one selected when nothing matches.
    if (!padrao.isEmpty())
        impressora->setCurrentText(padrao);
    auto* copias = new QSpinBox(&dialogo);
    // Raising the minimum to 1 also lifts the spin box from its initial 0, so the dialog starts at
    // one copy.
    copias->setRange(1, 999);
    layout->addRow(QStringLiteral("Impressora:"), impressora);
    layout->addRow(QStringLiteral("Cópias:"), copias);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialogo);
    botoes->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Imprimir"));
    botoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    layout->addRow(botoes);
    // Cancelar, Esc and closing the window all end here, and the caller sees the same nullopt for
    // each.
    if (dialogo.exec() != QDialog::Accepted)
        return std::nullopt;
    return EscolhaImpressao{impressora->currentText(), copias->value()};
}

// QTemporaryDir replaces the X characters with a unique suffix, which keeps simultaneous runs
// apart. A failure to create the folder is not reported here but on the first Preenche.
ExecucaoOffice::ExecucaoOffice() : pasta_(QDir::temp().filePath(QStringLiteral("notaentrada-documento-XXXXXX"))) {}

ExecucaoOffice::~ExecucaoOffice() = default;

QStringList ExecucaoOffice::Preenche(const ModeloDocumento& modelo, const ValoresParametros& valores, const QString& sufixo) {
    if (!pasta_.isValid())
        throw ne::office::EOfficeError(QStringLiteral("Não foi possível criar a pasta temporária do documento."));
    const QStringList copias = PreencheModeloOffice(modelo, valores, pasta_.path(), sufixo);
    // The member gathers the copies of every call in the run, while the return value holds just
    // those of this call. Visualiza and Imprime loop over the return value, so a second model does
    // not open or print the first one's copies again.
    copias_ += copias;
    return copias;
}

bool ExecucaoOffice::Visualiza(const ModeloDocumento& modelo, const ValoresParametros& valores, const QString& sufixo) {
    // The suite is looked for only when the format needs conversion; other formats go straight on
    // to be filled. Checking first also avoids leaving copies in the folder that could not be
    // used.
    if (PrecisaConversao(modelo) && ne::office::DetectaSoftware() == QLatin1String("NENHUM")) {
        AvisaSemSoftware();
        return false;
    }
    QStringList copias;
    try {
        copias = Preenche(modelo, valores, sufixo);
    } catch (const ne::office::EOfficeError& erro) {
        AvisaFalhaAcesso(erro.Message());
        return false;
    }
    // A copy that does not open gives a warning and the loop goes on, so the result is still true;
    // false is kept for a missing suite or a failed fill.
    for (const QString& copia : copias)
        if (!ne::office::OpenDocument(copia))
            Mensagem(QStringLiteral("Não foi possível abrir o documento %1.").arg(QFileInfo(copia).fileName()), kAdvertencia,
                     ne::ui::MB_ICONWARNING);
    if (AvisaConclusao)
        Concluido();
    return true;
}

bool ExecucaoOffice::Imprime(const ModeloDocumento& modelo, const ValoresParametros& valores,
                             const PerguntaImpressao& pergunta, ne::office::PrintSpool& spool, const QString& sufixo) {
    using namespace ne::office;
    // Unlike Visualiza, this check does not depend on the model's format, because printing
    // converts each copy to PDF.
    if (DetectaSoftware() == QLatin1String("NENHUM")) {
        AvisaSemSoftware();
        return false;
    }
    QStringList copias;
    try {
        copias = Preenche(modelo, valores, sufixo);
    } catch (const EOfficeError& erro) {
        AvisaFalhaAcesso(erro.Message());
        return false;
    }
    // The PDFs and the converter's profile go in subfolders of the run's folder, so they are
    // removed together with the copies.
    const QString pastaPdf = QDir(Pasta()).filePath(QStringLiteral(".pdf"));
    const QString perfil = QDir(Pasta()).filePath(QStringLiteral(".perfil"));
    const QStringList impressoras = spool.Printers();
    if (impressoras.isEmpty())
        return SalvaEmPdf(copias, pastaPdf, perfil);
    const std::optional<EscolhaImpressao> escolha = pergunta(impressoras, spool.DefaultPrinter());
    if (!escolha)
        return false;
    // The answer comes from a function supplied by the caller, which may not enforce the dialog's
    // range: 0 or -2 becomes 1, and 3 stays 3.
    const int copiasPorDocumento = escolha->copias < 1 ? 1 : escolha->copias;
    for (const QString& copia : copias) {
        const QString nome = QFileInfo(copia).fileName();
        // The try sits inside the loop so that an office error in one document is shown and the
        // next document still gets its turn.
        try {
            const QString pdf = ConvertDocument(copia, QStringLiteral("pdf"), pastaPdf, perfil);
            const int trabalho = spool.Submit(escolha->impressora, pdf, copiasPorDocumento, nome);
            // "Cancelar" where there is a screen to show it on.
            std::unique_ptr<QProgressDialog> espera;
            // Without a QApplication no widget may be created, so espera stays null and the cancel
            // test passed to WaitForJob answers false each time.
            if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
                // Equal limits of 0 give a busy bar without a percentage, since the length of the
                // job is not known.
                espera = std::make_unique<QProgressDialog>(QStringLiteral("Imprimindo %1...").arg(nome),
                                                           QStringLiteral("Cancelar"), 0, 0);
                espera->setWindowTitle(kAviso);
                espera->setMinimumDuration(500);
            }
            const int limite = PrintWaitMs();
            const WaitResult resultado = WaitForJob(spool, escolha->impressora, trabalho, limite,
                                                    [&espera] { return espera && espera->wasCanceled(); });
            // Cancelling one document ends the whole run: the remaining copies are not submitted
            // and no closing message appears.
            if (resultado == WaitResult::Cancelled)
                return false;
            // A timeout, unlike a cancel, only warns and moves on to the next copy. The limit is
            // in milliseconds, and the integer division shows 90500 as 90 seconds.
            if (resultado == WaitResult::TimedOut) {
                Mensagem(QStringLiteral("A impressão de %1 em %2 não terminou em %3 segundos e foi retirada da fila.")
                             .arg(nome, escolha->impressora)
                             .arg(limite / 1000),
                         kAdvertencia, ne::ui::MB_ICONWARNING);
            }
        } catch (const EOfficeError& erro) {
            Mensagem(QStringLiteral("Não foi possível imprimir o documento %1.\n%2").arg(nome, erro.Message()), kAdvertencia,
                     ne::ui::MB_ICONERROR);
        }
    }
    // Reached once every copy has been attempted, including those that ended in a warning, so true
    // means that the run was not stopped.
    if (AvisaConclusao)
        Concluido();
    return true;
}

bool ExecucaoOffice::SalvaEmPdf(const QStringList& copias, const QString& pastaPdf, const QString& perfil) {
    for (const QString& copia : copias) {
        const QString nome = QFileInfo(copia).fileName();
        // The destination is asked before the conversion, so a cancel costs no waiting. It also
        // ends the loop, while PDFs saved for earlier copies stay. The suggested name drops only
        // the last extension: carta.v2.docx suggests carta.v2.
        const std::optional<QString> destino = ne::report::AskPdfFile(QFileInfo(copia).completeBaseName());
        if (!destino)
            return false;
        try {
            QFile pdf(ne::office::ConvertDocument(copia, QStringLiteral("pdf"), pastaPdf, perfil));
            if (!pdf.open(QIODevice::ReadOnly))
                throw ne::office::EOfficeError(pdf.errorString());
            // The chosen file is touched only after the converted PDF could be opened, so a failed
            // conversion leaves an existing file there as it was.
            ne::report::OutputFile arquivo(*destino);
            arquivo.Device().write(pdf.readAll());
            arquivo.Commit();
        } catch (const std::runtime_error& erro) {
            Mensagem(QStringLiteral("Não foi possível salvar o documento %1 em PDF.\n%2")
                         .arg(nome, QString::fromUtf8(erro.what())),
                     kAdvertencia, ne::ui::MB_ICONERROR);
        }
    }
    if (AvisaConclusao)
        Concluido();
    return true;
}

} // namespace ne::printing
