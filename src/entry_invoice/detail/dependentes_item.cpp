#include "entry_invoice/detail/dependentes_item.h"

#include "entry_invoice/item/patrimonio_item.h"
#include "entry_invoice/record/consulta.h"

#include "platform/ui/dialogs.h"

namespace ne::entry_invoice {

bool ConfirmaExclusaoItem(double sequencialItemEntrada, double codigoMaterial, double sequencialNotaEntrada)
{
    const bool etiquetas =
        Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM "
                               "AND ETIQUETA_IMPRESSA = 1"),
                {{"ITEM", sequencialItemEntrada}})
            .toInt() > 0;
    if (etiquetas &&
        ui::MessageDlg(QStringLiteral("Atenção!Existem etiquetas impressas para o lote de validade!Se confirmar a "
                                      "exclusão as etiquetas deverão ser substituídas!Deseja continuar?"),
                       ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return false;
    const bool ajuste = Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE "
                                               "WHERE CODIGO_MATERIAL = :MATERIAL AND SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                                {{"MATERIAL", codigoMaterial}, {"NOTA", sequencialNotaEntrada}})
                            .toInt() > 0;
    return !ajuste ||
           ui::MessageDlg(QStringLiteral("Atenção! Este item possui ajuste de recepção física, e caso seja excluído o "
                                         "ajuste será excluído também. Deseja Continuar?"),
                          ui::mtConfirmation, ui::mbYesNo) == ui::mrYes;
}

void ExcluiDependentesItem(double sequencialItemEntrada, double codigoMaterial, double sequencialNotaEntrada)
{
    // Tables hold only fixed names; the item is bound.
    for (const char* tabela : {"VORNA_MAT.ITEM_ENTRADA_ADICAO", "VORNA_MAT.ITEM_ENTRADA_BEM", "VORNA_FIS.LOCALIZACAO_BEM",
                               "VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA", "VORNA_MAT.LOTE_VALIDADE_TRANSFERENCIA",
                               "VORNA_MAT.LOTE_VALIDADE"})
        Executa(QStringLiteral("DELETE FROM %1 WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM").arg(QLatin1String(tabela)),
                {{"ITEM", sequencialItemEntrada}});
    excluirCiapItem(sequencialItemEntrada);
    Executa(QStringLiteral("DELETE FROM VORNA_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE WHERE CODIGO_MATERIAL = :MATERIAL "
                           "AND SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
            {{"MATERIAL", codigoMaterial}, {"NOTA", sequencialNotaEntrada}});
}

void ExcluiTitulosPagarDifal(double codigoEmpresa, double sequencialNotaEntrada)
{
    if (Escalar(QStringLiteral("SELECT NVL(GERAR_TITULO_PAGAR_DIFAL, 0) FROM VORNA_MAT.PARAMETRO_MATERIAIS "
                               "WHERE CODIGO_EMPRESA = :EMPRESA"),
                {{"EMPRESA", codigoEmpresa}})
            .toInt() != 1)
        return;
    Executa(QStringLiteral("DELETE FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                           "AND SEQUENCIAL_TRIBUTACAO_ENTRADA IN (SELECT T.SEQUENCIAL_TRIBUTACAO_ENTRADA "
                           "FROM VORNA_MAT.TRIBUTACAO_ENTRADA T WHERE T.SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                           "AND T.CODIGO_TIPO_TRIBUTACAO = 4 AND T.CODIGO_TIPO_IMPOSTO = 1 "
                           "AND T.DIFERENCIAL_ALIQUOTA IS NOT NULL)"),
            {{"NOTA", sequencialNotaEntrada}});
}

} // namespace ne::entry_invoice
