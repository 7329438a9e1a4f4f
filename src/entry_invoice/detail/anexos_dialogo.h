#pragma once
// "Detalhes Anexos": one attachment of the invoice, a file picked from the
// disk and its description. The file is read when the row is saved, before
// anything is written: a file that cannot be read leaves the row unsaved.
#include "forms/detail_grid.h"

#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"

#include <QByteArray>

namespace ne::data {
class DataSource;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class TF_Nota_Entrada_Detalhe_Anexos_Novo : public forms::TF_DetailGrid2 {
public:
    TF_Nota_Entrada_Detalhe_Anexos_Novo(TF_Nota_Entrada_Detalhe_Novo& nota, data::DataSource* linhas);

    ui::DBEdit* edtArquivo;
    ui::SpeedButton* B_Anexo;
    ui::DBMemo* edtDescricao;
    // Full path of the file picked since the dialog was shown; empty when none.
    QString arquivoAnexado;

    void B_AnexoClick();
    // The picked file's content, read before the row is posted; false (after
    // the message) when it cannot be read.
    bool LeArquivoAnexado();
    void B_NovoClick() override;
    // Once the row and its content are stored the picked file is forgotten.
    void Grava() override;

protected:
    void FormShow() override;

private:
    // Stores the content with the row, inside the save's transaction.
    void GravaConteudo(short operacao);
    QByteArray conteudo_;
};

} // namespace ne::entry_invoice
