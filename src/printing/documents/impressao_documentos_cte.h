#pragma once
// TF_eDocImpressaoDocumentos: the transport documents of the CT-e selected in
// an e-document manager (IN-list key 16): the company's service contract and
// the declaration its payer asks for, filled per CT-e through key 17, and the
// manager's own freight letters and trip refuelling report.
#include "forms/print_form5.h"
#include "platform/office/print_spool.h"
#include "printing/documents/documento_office.h"
#include "printing/documents/documentos_cte_roads.h"

#include <memory>
#include <vector>

namespace ne::ui {
class CheckBox;
}

namespace ne::printing {

// One document of a selected CT-e.
struct DocumentoCte {
    int idModelo = 0;
    QString tipo;           // CO, DE, CA, AB
    QString nomeArquivo;    // the model's file name
    QString tipoDocumento;  // the model's kind (R: report)
    int idCte = 0;
    QString situacao;
    int formaEmissao = 0;
    QString numeroDocumento;
};

// The documents of the CT-e under key 16, ordered by CT-e and kind.
std::vector<DocumentoCte> DocumentosDosCteSelecionados();

class TF_eDocImpressaoDocumentos : public ne::forms::TF_Print_Form5 {
public:
    TF_eDocImpressaoDocumentos(QWidget* owner, IDocumentosDoGerenciador& gerenciador);
    ~TF_eDocImpressaoDocumentos() override;

    ui::CheckBox* chkContrato;
    ui::CheckBox* chkDeclaracao;
    ui::CheckBox* chkCartaFrete;
    ui::CheckBox* chkAbastecimento;

    QString Software;
    int cont = 0;

    // Printing goes to the default printer, one copy; tests hand in a spool.
    ne::office::PrintSpool* Spool = &ne::office::CupsSpool();

    void FormShow() override;
    void B_VisualizaClick(QObject* sender);

    // The copies of the last preview, while they are open.
    QStringList CopiasDaUltimaExecucao() const;

protected:
    void FormClose(ui::CloseAction& action) override;

private:
    void ProduzDocumento(const DocumentoCte& documento, bool visualiza);

    IDocumentosDoGerenciador& gerenciador_;
    std::vector<DocumentoCte> documentos_;
    std::unique_ptr<ExecucaoOffice> execucao_;
};

} // namespace ne::printing
