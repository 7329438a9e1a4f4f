#pragma once
// Attachments of a payable: files stored whole in the database, each with a
// description. The "Anexos" tab of the payable's window lists them, adds,
// changes and deletes them through its dialog, and opens a file with the
// workstation's program from a temporary copy removed when the window closes.
#include "forms/detail_grid.h"
#include "forms/single_forms.h"

#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"

#include <QByteArray>
#include <QString>

namespace ne::data {
class DataSource;
class Query;
class UpdateSql;
}
namespace ne::ui {
class DBGrid;
class MenuItem;
class TabSheet;
}
namespace ne::entry_invoice {
class CopiasAnexos;
}

namespace ne::payables {

class TF_Titulo_Pagar_Detalhe;

// The whole content of a file to attach; refused (ERecusaTitulo) when it
// cannot be read.
QByteArray LeArquivoAnexo(const QString& arquivo);

// Stores the file as a new attachment of the payable, with its description;
// its key. A file that cannot be read, an empty name or description: refused
// (ERecusaTitulo), nothing written.
double AnexaArquivo(double sequencialTituloPagar, const QString& arquivo, const QString& descricao);

// "Título Pagar Detalhe Anexos": the file and the description of one attachment.
class TF_Titulo_Pagar_Detalhe_Anexos : public forms::TF_DetailGrid5 {
public:
    TF_Titulo_Pagar_Detalhe_Anexos(QWidget* owner, data::DataSource* anexos);

    ui::DBEdit* edtArquivo;
    ui::Button* B_Anexo;
    ui::DBMemo* edtDescricao;
    // The file chosen while the dialog is shown; empty: the stored one stays.
    QString arquivoAnexado;

    void B_AnexoClick();

protected:
    void FormShow() override;

private:
    data::DataSource* anexos_;
};

// "Titulo Pagar Detalhe Anexos Nota Entrada": the files of an entry invoice
// and of the payables that pay it, to look at; a click on a file name opens
// it from a temporary copy.
class TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada : public forms::TF_Single_Form5 {
public:
    TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada(QWidget* owner, entry_invoice::CopiasAnexos& copias);

    data::Query* Q_NotaEntradaAnexos;
    ui::DBGrid* cxGridAnexos;
    // The invoice's files; false when it has none.
    bool Abre(double sequencialNotaEntrada);
    // The current file copied out; its path (empty when it is gone).
    QString CopiaArquivo();

private:
    entry_invoice::CopiasAnexos& copias_;
};

class AbaAnexos : public QObject {
public:
    AbaAnexos(ui::TabSheet* aba, TF_Titulo_Pagar_Detalhe& janela);
    ~AbaAnexos() override;

    data::Query* Q_TituloPagarAnexos;
    data::UpdateSql* UPD_TituloPagarAnexos;
    data::DataSource* DS_TituloPagarAnexos;
    ui::DBGrid* cxGridAnexos;
    ui::Button* B_AdicionaAnexos;
    ui::Button* B_ModificaAnexos;
    ui::Button* B_ExcluiAnexos;
    ui::MenuItem* Adiciona_Anexo;
    ui::MenuItem* Modifica_Anexo;
    ui::MenuItem* Exclui_Anexo;
    TF_Titulo_Pagar_Detalhe_Anexos* Dialogo;
    entry_invoice::CopiasAnexos* Copias;
    // A caller that only looks at the payable ("SIM") sees the list read-only.
    bool SomenteLeitura = false;

    void Abre();
    void Habilita();
    void B_AdicionaAnexosClick();
    void B_ModificaAnexosClick();
    void B_ExcluiAnexosClick();
    // Writes a temporary copy of the current file and opens it; the copy's path.
    QString AbreArquivo();

private:
    TF_Titulo_Pagar_Detalhe& janela_;
    QByteArray conteudo_;  // the chosen file, read before the row is stored
};

} // namespace ne::payables
