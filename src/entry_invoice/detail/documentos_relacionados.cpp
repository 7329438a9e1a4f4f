#include "entry_invoice/detail/documentos_relacionados.h"

#include "entry_invoice/record/consulta.h"

#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

#include <cmath>

namespace ne::entry_invoice {

QString retornaRessarcimentoAutomatico(const QVariant& codigoEmpresa)
{
    const std::vector<QVariant> linha =
        PrimeiraLinha(QStringLiteral("SELECT NVL(P.RESSARCIMENTO_AUTOMATICO, 'N') FROM VORNA_MAT.PARAMETRO_MATERIAIS P "
                                     "WHERE P.CODIGO_EMPRESA = :EMPRESA"),
                      {{"EMPRESA", codigoEmpresa}});
    return linha.empty() ? QString() : linha[0].toString();
}

double retornaValorPendenteRel(double sequencialNotaEntrada)
{
    const std::vector<QVariant> linha = PrimeiraLinha(
        QStringLiteral("SELECT N.VALOR_TOTAL - NVL((SELECT SUM(NVL(D.VALOR_RATEIO, 0)) FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS D "
                       "WHERE D.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA), 0) "
                       "FROM VORNA_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL"),
        {{"SEQUENCIAL", sequencialNotaEntrada}});
    const double pendente = linha.empty() ? 0 : linha[0].toDouble();
    return pendente > 0 ? pendente : 0;
}

void validaValorRateioDocRel(double sequencialNotaEntrada, const QVariant& idLinha, double valorRateioLinha,
                             double valorTotalNota)
{
    const double outras =
        Escalar(QStringLiteral("SELECT NVL(SUM(NVL(D.VALOR_RATEIO, 0)), 0) FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS D "
                               "WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL AND D.ID_NOTA_ENTRADA_DOCUMENTOS <> :LINHA"),
                {{"SEQUENCIAL", sequencialNotaEntrada}, {"LINHA", idLinha.isNull() ? QVariant(-1) : idLinha}})
            .toDouble();
    // In cents, so that an apportionment equal to the value is never refused by a rounding.
    const double soma = outras + valorRateioLinha;
    if (std::llround(valorTotalNota * 100) >= std::llround(soma * 100))
        return;
    ui::MessageDlg(QStringLiteral("Atenção! O valor do Rateio dos documentos referenciados de Entrada R$ ") +
                       QString::number(soma, 'g', 15) + QStringLiteral(" ultrapassou o valor da nota Fiscal R$ ") +
                       QString::number(valorTotalNota, 'g', 15) + QStringLiteral("! Por Favor Verifique!"),
                   ui::mtError, ui::mbOK);
    ne::Abort();
}

} // namespace ne::entry_invoice
