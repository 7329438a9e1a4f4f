#pragma once
// Roads from the module's entry points to the windows and print layouts that
// later folders of the module provide. Core knows none of those folders: each
// one registers its implementation here when the library loads (a static
// registrar in its own file), and until it does, the entry point refuses with
// a clear message instead of pretending to work.
#include <QObject>
#include <QString>

#include <functional>
#include <stdexcept>

namespace ne::ui {
class Form;
}

namespace ne::core {

// A function of the module that is not part of this build.
class EFuncaoIndisponivel : public std::runtime_error {
public:
    explicit EFuncaoIndisponivel(const QString& message);
};

// --- the workbench ---------------------------------------------------------
// Creates TF_Nota_Entrada_Novo owned by the application; the factory assigns
// the global F_Nota_Entrada_Novo itself, before the form's create handler
// runs, so that forms created by that handler reach the workbench.
using WorkbenchFactory = std::function<ne::ui::Form*()>;

class WorkbenchRegistrar {
public:
    explicit WorkbenchRegistrar(WorkbenchFactory factory);
};

bool WorkbenchDisponivel();
// The registered factory's form; EFuncaoIndisponivel when none is registered.
ne::ui::Form* CriaWorkbench();
// The text of that refusal.
QString MensagemWorkbenchIndisponivel();

// --- print layouts ---------------------------------------------------------
// A customer layout prints one incoming invoice. Its arguments are the
// export's, unchanged: the owner component, the host's print engine (passed
// through untouched) and the invoice key SEQUENCIAL_NOTA_ENTRADA.
using PrintLayout = std::function<void(QObject* owner, void* printEngine, double sequencialNotaEntrada)>;

class PrintLayoutRegistrar {
public:
    // `routine` is the layout routine's name, e.g. "ImprimeNotaEntradaSolbrek".
    PrintLayoutRegistrar(const QString& routine, PrintLayout layout);
};

bool LayoutDisponivel(const QString& routine);
// Runs the layout; EFuncaoIndisponivel "Layout de impressão não disponível:
// <routine>" when no layout of that name is registered.
void ImprimeLayout(const QString& routine, QObject* owner, void* printEngine, double sequencialNotaEntrada);

} // namespace ne::core
