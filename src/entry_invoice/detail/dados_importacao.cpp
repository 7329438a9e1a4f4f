#include "entry_invoice/detail/dados_importacao.h"

#include "entry_invoice/record/consulta.h"

#include "platform/data/dataset.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

namespace ne::entry_invoice {

void RecusaInvoiceDuplicada(double sequencialNotaEntrada, const QVariant& idLinha, const QVariant& idInvoice)
{
    const int outras =
        Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_INVOICE I "
                               "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL AND I.ID_INVOICE = :INVOICE "
                               "AND I.ID_NOTA_ENTRADA_INVOICE <> :LINHA"),
                {{"SEQUENCIAL", sequencialNotaEntrada},
                 {"INVOICE", idInvoice},
                 {"LINHA", idLinha.isNull() ? QVariant(-1) : idLinha}})
            .toInt();
    if (outras == 0)
        return;
    ui::MessageDlg(QStringLiteral("Operação não permitida ! Selecione uma invoice que não esteja relacionada para esta "
                                  "Nota de Entrada !"),
                   ui::mtWarning, ui::mbOK);
    ne::Abort();
}

} // namespace ne::entry_invoice
