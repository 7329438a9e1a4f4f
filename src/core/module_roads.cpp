/*
 * Stores one workbench factory and a table of print layouts by routine name; registrar objects
 * fill them, and the create and print calls read them. Asking for something that was not
 * registered throws EFuncaoIndisponivel, so a caller that wants to avoid the exception asks the
 * matching Disponivel function first.
 */
#include "core/module_roads.h"

#include <QHash>

namespace ne::core {
namespace {

// Built on first use, so a registrar that is a static object in another source file can run before
// this file's own statics.
WorkbenchFactory& Workbench()
{
    static WorkbenchFactory factory;
    return factory;
}

QHash<QString, PrintLayout>& Layouts()
{
    static QHash<QString, PrintLayout> layouts;
    return layouts;
}

} // namespace

EFuncaoIndisponivel::EFuncaoIndisponivel(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

WorkbenchRegistrar::WorkbenchRegistrar(WorkbenchFactory factory)
{
    Workbench() = std::move(factory);
}

bool WorkbenchDisponivel()
{
    return static_cast<bool>(Workbench());
}

QString MensagemWorkbenchIndisponivel()
{
    return QStringLiteral("Função não disponível: a tela \"Notas Entrada\" não faz parte desta versão do módulo.");
}

ne::ui::Form* CriaWorkbench()
{
    if (!WorkbenchDisponivel())
        throw EFuncaoIndisponivel(MensagemWorkbenchIndisponivel());
    return Workbench()();
}

PrintLayoutRegistrar::PrintLayoutRegistrar(const QString& routine, PrintLayout layout)
{
    // A second layout under the same routine name replaces the first.
    Layouts().insert(routine, std::move(layout));
}

bool LayoutDisponivel(const QString& routine)
{
    return Layouts().contains(routine);
}

void ImprimeLayout(const QString& routine, QObject* owner, void* printEngine, double sequencialNotaEntrada)
{
    const auto layout = Layouts().constFind(routine);
    if (layout == Layouts().constEnd())
        throw EFuncaoIndisponivel(QStringLiteral("Layout de impressão não disponível: ") + routine);
    (*layout)(owner, printEngine, sequencialNotaEntrada);
}

} // namespace ne::core
