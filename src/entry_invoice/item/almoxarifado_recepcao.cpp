#include "entry_invoice/item/almoxarifado_recepcao.h"

#include "entry_invoice/record/consulta.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"

namespace ne::entry_invoice {

bool ValidaNotaAlmoxarifado(const data::Query& nota, const data::Query& item)
{
    const data::Field& material = item.FieldByName(u"CODIGO_MATERIAL");
    if (material.IsNull())
        return true;
    // The reception of this document (company, number, series and
    // supplier), first count of the item's material.
    const std::vector<QVariant> recebido = PrimeiraLinha(
        QStringLiteral("SELECT /*PRG #1757*/ R.CODIGO_ALMOXARIFADO, A.NOME NOME_ALMOXARIFADO "
                       "FROM VORNA_VEN.ITEM_RECEPCAO_PRODUTO R "
                       "JOIN VORNA_VEN.RECEPCAO_PRODUTO P ON P.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO "
                       "JOIN VORNA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = P.ID_ENTIDADE "
                       "LEFT JOIN VORNA_MAT.ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = R.CODIGO_ALMOXARIFADO "
                       "WHERE P.CODIGO_EMPRESA = :EMPRESA AND P.NUMERO_NOTA_ENTRADA = :NOTA_ENTRADA "
                       "AND P.SERIE = :SERIE AND F.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR "
                       "AND R.CODIGO_MATERIAL = :MATERIAL ORDER BY R.ID_ITEM_RECEPCAO_PRODUTO"),
        {{"EMPRESA", nota.FieldByName(u"CODIGO_EMPRESA").Value()},
         {"NOTA_ENTRADA", nota.FieldByName(u"NOTA_ENTRADA").Value()},
         {"SERIE", nota.FieldByName(u"SERIE").Value()},
         {"CODIGO_FORNECEDOR", nota.FieldByName(u"CODIGO_FORNECEDOR").Value()},
         {"MATERIAL", material.Value()}});
    const data::Field& almoxarifado = item.FieldByName(u"CODIGO_ALMOXARIFADO");
    if (recebido.empty() || recebido[0].toDouble() == almoxarifado.AsFloat())
        return true;
    const QString nomeDoItem =
        Escalar(QStringLiteral("SELECT NOME FROM VORNA_MAT.ALMOXARIFADO WHERE CODIGO_ALMOXARIFADO = :ALMOXARIFADO"),
                {{"ALMOXARIFADO", almoxarifado.Value()}})
            .toString();
    ui::MessageDlg(QStringLiteral("O Almoxarifado: %1 - %2 está Divergente do Almoxarifado %3 - %4 Informado nos Itens "
                                  "da Nota: %5 Série: %6 Emitida Dia: %7 Por Favor, Verifique o Almoxarifado!")
                       .arg(almoxarifado.AsString(), nomeDoItem, recebido[0].toString(), recebido[1].toString(),
                            nota.FieldByName(u"NOTA_ENTRADA").AsString(), nota.FieldByName(u"SERIE").AsString(),
                            nota.FieldByName(u"DATA_EMISSAO").AsDateTime().toString(QStringLiteral("dd/MM/yyyy"))),
                   ui::mtError, ui::mbOK);
    return false;
}

} // namespace ne::entry_invoice
