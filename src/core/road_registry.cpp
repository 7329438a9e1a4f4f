/*
 * Builds the refusal text for an unregistered road and the exception carrying it as UTF-8.
 */
#include "core/road_registry.h"

namespace ne::core {

QString MensagemFuncaoIndisponivel(const QString& what)
{
    return QStringLiteral("Função não disponível: ") + what;
}

EFuncaoIndisponivel::EFuncaoIndisponivel(const QString& what)
    : std::runtime_error(MensagemFuncaoIndisponivel(what).toStdString())
{
}

} // namespace ne::core
