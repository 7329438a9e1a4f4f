#include "edoc/nfe/tx2_nfe.h"

#include "core/road_registry.h"

namespace ne::edoc::nfe {

QString LetraAmbiente(const QString& ambiente)
{
    const QString texto = ambiente.trimmed();
    return texto.isEmpty() ? QStringLiteral("P") : texto.left(1).toUpper();
}

void MontarTX2NFe(TNFe&, const OpcoesTX2NFe&, ui::RoadLog&)
{
    throw core::EFuncaoIndisponivel(QStringLiteral("TX2 da NF-e."));
}

double NumeroLoteNFe()
{
    throw core::EFuncaoIndisponivel(QStringLiteral("número de lote da NF-e."));
}

QStringList CabecalhoLoteNFe(double)
{
    throw core::EFuncaoIndisponivel(QStringLiteral("lote da NF-e."));
}

QString ModeloDocumentoNota(double)
{
    return QStringLiteral("55");
}

double TipoDocumentoNota(double)
{
    return 1;
}

QDateTime DataVigenciaNotaTecnica(const QString&, const QString&, const QString&, double, double)
{
    throw core::EFuncaoIndisponivel(QStringLiteral("vigência de nota técnica."));
}

} // namespace ne::edoc::nfe
