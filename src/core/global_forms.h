#pragma once
// The module-wide dialogs that exist from the library's load to LibExit: the
// three lookup dialogs, the multi-select search dialog and the error dialog.
// Their classes live in later folders (forms) or in files of their own, so
// each registers how it is made; the module's load creates the registered
// ones, in the fixed order below, owned by the application object.
#include <QObject>
#include <QString>

#include <exception>
#include <functional>

namespace ne::ui {
class Form;
}

namespace ne::core {

enum class GlobalForm {
    F_PesquisaGlobal,
    F_PesquisaGlobal2,
    F_PesquisaGlobal5,
    F_PesquisaGlobal5Report,
    F_Erro,
};

using GlobalFormFactory = std::function<ne::ui::Form*()>;

class GlobalFormRegistrar {
public:
    GlobalFormRegistrar(GlobalForm which, GlobalFormFactory factory);
};

// The error dialog's Translate, which DBSync makes the application's
// exception handler. Registered by the error dialog next to its factory.
using ErrorTranslator = std::function<void(QObject* sender, const std::exception& error)>;
void RegisterErrorTranslator(ErrorTranslator translator);
const ErrorTranslator& RegisteredErrorTranslator();

// The live instance, or null (not registered, not created yet, or freed).
ne::ui::Form* GlobalFormInstance(GlobalForm which);

// Library load: creates every registered global in enum order.
void CreateGlobalForms();
// LibExit: frees F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5 and
// F_Erro, each global emptied before its object goes. The multi-select dialog
// stays with the application object until the library unloads.
void FreeGlobalFormsAtExit();

} // namespace ne::core
