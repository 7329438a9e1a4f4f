#pragma once
// The invoice's fiscal document in the detail form: the document model
// field with its search, the series format, the energy tab of utility
// bills, and the check of a typed NF-e access key against the documents
// SEFAZ reported for the invoice's company. The check asks the XML-database
// service whether it holds the key; when it does not, it asks the company's
// e-document manager server to synchronise with SEFAZ and looks again. A
// key found cancelled or not found at all is kept in
// Estado.ErroChaveAcessoSefaz, which the invoice's checks read to refuse the
// save.
//
// The SEFAZ panel (two buttons, a result label and two result marks) sits
// beside the key field; its label clears itself at every tick of
// TimerSefaz while the panel is shown.
#include <QColor>
#include <QObject>
#include <QString>

namespace ne::ui {
class Label;
class Panel;
class SpeedButton;
class Timer;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class DocumentoFiscalNota : public QObject {
public:
    explicit DocumentoFiscalNota(TF_Nota_Entrada_Detalhe_Novo& form);

    ui::SpeedButton* B_ModeloDocumento;
    ui::Panel* PnConsultaChaveAcesso;
    ui::SpeedButton* SBConsultaSEFAZ;
    ui::SpeedButton* SBSinconizaSEFAZ;
    ui::Label* LblResultadoSefaz;
    ui::Label* SBResultadoSefazOk;
    ui::Label* SBResultadoSefazErro;
    ui::Timer* TimerSefaz;
    // Each call to the XML database and to the manager server gives up after it.
    int TempoLimiteMs = 20000;

    // The show's part: nothing of the previous invoice's check is left.
    void FormShow();
    void FormClose();

    void B_ModeloDocumentoClick();
    void DBEdtModeloDocumentoExit();
    // Series (and the transit guide's series): written in the model's format.
    void DBEdit3Exit();
    void ConfiguraAbaEnergia();

    void DBEdit_ChaveAcessoNFeExit();
    // Shows the SEFAZ panel where the key check applies, else hides it.
    void exibeConsultaChaveAcesso();
    bool ConsultaChaveSefazHabilitada() const;
    void ConsultaSituacaoSefaz();
    void SincronizaDocumentosSefaz();
    void SBConsultaSEFAZClick();
    void SBSinconizaSEFAZClick();
    void TimerSefazTimer();

private:
    struct ParametrosEDoc;
    ParametrosEDoc PreparaConexaoManager();
    void LimpaResultado();
    void MostraResultado(const QString& texto, const QColor& cor);

    TF_Nota_Entrada_Detalhe_Novo& f_;
};

} // namespace ne::entry_invoice
