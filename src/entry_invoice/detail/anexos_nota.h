#pragma once
// The attachments tab of the invoice window: the invoice's own files ('N')
// with their descriptions, and for information the files of its payables
// ('T'). A file's content is stored with its row in one unit of work, and
// opened with the desktop's program from a temporary copy.
#include <QString>

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class DBGrid;
class SpeedButton;
class TabSheet;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;
class TF_Nota_Entrada_Detalhe_Anexos_Novo;

class AnexosNota {
public:
    explicit AnexosNota(TF_Nota_Entrada_Detalhe_Novo& form);

    ui::TabSheet* tbsAnexos;
    data::Query* Q_NotaEntradaAnexos;
    data::DataSource* DS_NotaEntradaAnexos;
    ui::DBGrid* cxGridAnexos;
    ui::SpeedButton* B_AdicionaAnexos;
    ui::SpeedButton* B_ModificaAnexos;
    ui::SpeedButton* B_ExcluiAnexos;
    TF_Nota_Entrada_Detalhe_Anexos_Novo* F_Nota_Entrada_Detalhe_Anexos_Novo;

    void B_AdicionaAnexosClick();
    void B_ModificaAnexosClick();
    void B_ExcluiAnexosClick();
    // The current attachment's content written under its name in a folder of
    // its own, removed when the window closes; the file's path.
    QString CopiaTemporaria() const;
    // Opens that copy with the desktop's program.
    void AbreAnexo() const;
    void Reabre();
    // Of an open invoice only its own attachments change; the payables'
    // are shown for information.
    void AtualizaBotoes();

private:
    TF_Nota_Entrada_Detalhe_Novo& form_;
};

} // namespace ne::entry_invoice
