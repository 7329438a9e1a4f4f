#pragma once
// TF_ImprimeDocumento: prints or previews a document model kept in the
// database. As a window the user picks the model by number and fills its
// parameters; headless, ImprimeDocumentoSemTela / VisualizaDocumentoSemTela
// take the number and the values and run the same flow without showing it.
#include "forms/print_form5.h"
#include "platform/data/params.h"
#include "platform/office/print_spool.h"
#include "printing/documents/documento_office.h"

#include <QList>
#include <QPair>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace ne::ui {
class DateEdit;
class Edit;
class GroupBox;
class Label;
class Memo;
} // namespace ne::ui

namespace ne::printing {

// Values for a headless run, matched to the parameter controls by name.
using ParametrosDocumento = QList<QPair<QString, QVariant>>;

class TF_ImprimeDocumento : public ne::forms::TF_Print_Form5 {
public:
    explicit TF_ImprimeDocumento(QWidget* owner = nullptr);
    ~TF_ImprimeDocumento() override;

    ui::Edit* edtDocumento;
    ui::Label* lblDocumento;
    ui::Button* btnDocumento;
    ui::GroupBox* gbParametros;

    QString NovoDocumento;
    QString AntigoDocumento;

    // Where printing goes and how the printer is chosen; tests hand in theirs.
    ne::office::PrintSpool* Spool = &ne::office::CupsSpool();
    PerguntaImpressao Pergunta = DialogoImpressao;

    void ImprimeDocumentoSemTela(const ParametrosDocumento& params, QObject* sender, double id);
    // The filled copies of an office model written into pasta, as the
    // headless runs fill them; returns how many (0 after a message).
    int GravaDocumentosSemTela(const ParametrosDocumento& params, double id, const QString& pasta);
    void VisualizaDocumentoSemTela(const ParametrosDocumento& params, QObject* sender, double id);

    void edtDocumentoExit();
    void B_VisualizaClick(QObject* sender);
    // The search buttons of the parameters that have one (psq + name) and
    // the description shown beside a searched text (lblPsq + name).
    void PesquisaParametroClick(int modelo, const QString& nome);
    void PesquisaListaClick(int modelo, const QString& nome);
    void ParametroExit(int modelo, const QString& nome);

    // The current values of the parameter controls, by parameter name.
    ValoresParametros Valores() const;
    // The copies of the last office run, while it lasts.
    QStringList CopiasDaUltimaExecucao() const;

protected:
    void FormClose(ui::CloseAction& action) override;

private:
    struct Parametro {
        QString nome;
        QString tipo;  // upper case
        int ordem = 0;
        QWidget* controle = nullptr;
    };

    void CriaPesquisa(Parametro& parametro, int modelo, int x, int y);
    QString ComandoPesquisaParametro(int modelo, const QString& nome) const;
    Parametro* ParametroDeNome(const QString& nome);
    ne::data::Params ParametrosDaPesquisa(const QString& sql) const;
    void Escolhido(Parametro& parametro, int modelo, const QVariant& escolha);
    void GravaListasDosControles();
    void LimpaParametros();
    void CriaParametros(int modelo);
    void Executa(bool visualiza);
    void ExecutaRelatorio(const ModeloDocumento& modelo, bool visualiza);
    // The checks and set-up every output makes first; nullopt after a message.
    std::optional<ModeloDocumento> PreparaSaida();
    void PreparaSemTela(const ParametrosDocumento& params, double id);
    void AtribuiValorControle(const QString& nome, const QVariant& valor);
    void SemTela(const ParametrosDocumento& params, double id, bool visualiza);
    void TerminaExecucao();

    std::vector<Parametro> parametros_;
    std::unique_ptr<ExecucaoOffice> execucao_;
    int alturaBase_ = 145;
};

} // namespace ne::printing
