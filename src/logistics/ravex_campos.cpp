#include "logistics/ravex_campos.h"

#include "platform/util/format.h"

namespace ne::logistics {

QString CampoTexto(const LinhaDados& linha, const char* coluna)
{
    const QVariant v = linha.value(QString::fromLatin1(coluna));
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return FloatToStr(v.toDouble());
    return v.toString();
}

std::string RvTexto(const LinhaDados& linha, const char* coluna)
{
    return CampoTexto(linha, coluna).toStdString();
}

std::string RvDecimal(const LinhaDados& linha, const char* coluna)
{
    return TextoDecimal(CampoTexto(linha, coluna)).toStdString();
}

bool AceitoRavex(const ClienteRest::Resposta& resposta)
{
    return resposta.status == 200 && BuscaCampoJson(resposta.Texto(), QStringLiteral("success")) == u"true";
}

} // namespace ne::logistics
