/*
 * Builds one SELECT out of four branches joined by UNION ALL, with two options that change only
 * the settlement join and the final ordering. The text is only assembled here; the caller runs it
 * and binds the invoice number by name, since the parameter recurs in every branch.
 */
#include "entry_invoice/record/anexos_nota_sql.h"

namespace ne::entry_invoice {

QString SelectAnexosNota(const OpcoesAnexosNota& opcoes)
{
    // Shared head of the three payable branches, so each must supply the aliases T and X. The two
    // NULLs hold the places of the invoice-file key and invoice number, keeping seven columns as
    // in the first branch.
    const QString deTitulo = QStringLiteral(
        "SELECT 'T' TIPO, 'Título - ' || T.NUMERO_TITULO ORIGEM, X.DESCRICAO, X.NOME_ARQUIVO, NULL, NULL, "
        "X.ID_TITULO_PAGAR_ANEXOS\n");
    // Both variants expose AN and FP to the joins that follow; the extra inner join drops links
    // whose ACERTO row does not exist.
    const QString doAcerto =
        opcoes.soAcertoCadastrado
            ? QStringLiteral("  FROM VORNA_PEC.ACERTO_NOTA_FISCAL AN JOIN VORNA_PEC.ACERTO AC ON AC.ID_ACERTO = AN.ID_ACERTO\n"
                             "  JOIN VORNA_PEC.ACERTO_FORMA_PAGAMENTO FP ON FP.ID_ACERTO = AC.ID_ACERTO\n")
            : QStringLiteral("  FROM VORNA_PEC.ACERTO_NOTA_FISCAL AN\n"
                             "  JOIN VORNA_PEC.ACERTO_FORMA_PAGAMENTO FP ON FP.ID_ACERTO = AN.ID_ACERTO\n");
    // UNION ALL removes no duplicates, so the two NOT EXISTS tests keep a payable found by invoice
    // number from coming back through the due-date or settlement branch. ORDER BY uses positions:
    // 1 puts 'N' before 'T', 7 is ID_ANEXO.
    return QStringLiteral(
               "SELECT 'N' TIPO, 'Nota Entrada' ORIGEM, A.DESCRICAO, A.NOME_ARQUIVO,\n"
               "  A.ID_NOTA_ENTRADA_ANEXOS, A.SEQUENCIAL_NOTA_ENTRADA, A.ID_NOTA_ENTRADA_ANEXOS ID_ANEXO\n"
               "  FROM VORNA_MAT.NOTA_ENTRADA_ANEXOS A WHERE A.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
               "UNION ALL\n")
           + deTitulo
           + QStringLiteral(
               "  FROM VORNA_FIN.TITULO_PAGAR T JOIN VORNA_FIN.TITULO_PAGAR_ANEXOS X ON X.SEQUENCIAL_TITULO_PAGAR = "
               "T.SEQUENCIAL_TITULO_PAGAR\n"
               " WHERE T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
               "   AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_NOTA_ENTRADA = "
               ":SEQUENCIAL_NOTA_ENTRADA)\n"
               "   AND NOT EXISTS (SELECT 1 FROM VORNA_PEC.ACERTO_FORMA_PAGAMENTO FP WHERE FP.SEQUENCIAL_TITULO_PAGAR = "
               "T.SEQUENCIAL_TITULO_PAGAR)\n"
               "UNION ALL\n")
           + deTitulo
           + QStringLiteral(
               "  FROM VORNA_MAT.VENCIMENTOS_NOTA V JOIN VORNA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = "
               "V.SEQUENCIAL_TITULO_PAGAR\n"
               "  JOIN VORNA_FIN.TITULO_PAGAR_ANEXOS X ON X.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
               " WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
               "UNION ALL\n")
           + deTitulo + doAcerto
           + QStringLiteral(
               "  JOIN VORNA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = FP.SEQUENCIAL_TITULO_PAGAR\n"
               "  JOIN VORNA_FIN.TITULO_PAGAR_ANEXOS X ON X.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
               " WHERE AN.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA")
           + (opcoes.ordenada ? QStringLiteral("\n ORDER BY 1, 7") : QString());
}

} // namespace ne::entry_invoice
