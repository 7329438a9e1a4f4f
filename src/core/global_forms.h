#pragma once
// The module-wide dialogs that exist from the library's load to LibExit: the
// three lookup dialogs, the multi-select search dialog and the error dialog.
// Their classes live in later folders (forms) or in files of their own, so
// each registers how it is made on the road registry; the module's load
// creates the registered ones, in the fixed order below, owned by the
// application object.
#include "core/road_registry.h"

#include "platform/ui/application.h"
#include "platform/ui/form.h"

#include <QObject>
#include <QString>

#include <exception>
#include <memory>

namespace ne::core {

enum class GlobalForm {
    F_PesquisaGlobal,
    F_PesquisaGlobal2,
    F_PesquisaGlobal5,
    F_PesquisaGlobal5Report,
    F_Erro,
};

// The global's name, the key it is registered under.
QString GlobalFormKey(GlobalForm which);

// Makes one global dialog.
class IGlobalForm {
public:
    virtual ~IGlobalForm() = default;
    virtual ne::ui::Form* Cria() = 0;

    static QString RoadDescription(const QString& key) { return QStringLiteral("o diálogo ") + key; }
};

// The dialog of class FormClass kept in the global `instance`, owned by the
// application's main window:
//   const core::GlobalFormRegistration kPesquisa2(core::GlobalForm::F_PesquisaGlobal2, F_PesquisaGlobal2);
template <class FormClass>
class GlobalFormRegistration {
public:
    GlobalFormRegistration(GlobalForm which, FormClass*& instance)
    {
        Road<IGlobalForm>::Register(std::make_shared<Factory>(instance), GlobalFormKey(which));
    }

private:
    class Factory final : public IGlobalForm {
    public:
        explicit Factory(FormClass*& instance) : instance_(instance) {}
        ne::ui::Form* Cria() override { return ne::ui::Form::CreateForm(instance_, ne::ui::App().MainWindow()); }

    private:
        FormClass*& instance_;
    };
};

// The live instance, or null (not registered, not created yet, or freed).
ne::ui::Form* GlobalFormInstance(GlobalForm which);

// Library load: creates every registered global in enum order.
void CreateGlobalForms();
// LibExit: frees F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5 and
// F_Erro, each global emptied before its object goes. The multi-select dialog
// stays with the application object until the library unloads.
void FreeGlobalFormsAtExit();

} // namespace ne::core
