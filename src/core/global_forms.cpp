#include "core/global_forms.h"

#include "platform/ui/application.h"
#include "platform/ui/form.h"

#include <QPointer>

#include <array>

namespace ne::core {
namespace {

constexpr std::size_t kGlobalFormCount = 5;

struct GlobalSlot {
    GlobalFormFactory factory;
    QPointer<ne::ui::Form> instance;
};

std::array<GlobalSlot, kGlobalFormCount>& Slots()
{
    static std::array<GlobalSlot, kGlobalFormCount> registered;
    return registered;
}

GlobalSlot& Slot(GlobalForm which)
{
    return Slots()[static_cast<std::size_t>(which)];
}

ErrorTranslator& Translator()
{
    static ErrorTranslator translator;
    return translator;
}

} // namespace

GlobalFormRegistrar::GlobalFormRegistrar(GlobalForm which, GlobalFormFactory factory)
{
    Slot(which).factory = std::move(factory);
}

void RegisterErrorTranslator(ErrorTranslator translator)
{
    Translator() = std::move(translator);
}

const ErrorTranslator& RegisteredErrorTranslator()
{
    return Translator();
}

ne::ui::Form* GlobalFormInstance(GlobalForm which)
{
    return Slot(which).instance.data();
}

void CreateGlobalForms()
{
    for (GlobalSlot& slot : Slots()) {
        if (!slot.factory || slot.instance)
            continue;
        slot.instance = slot.factory();
        if (slot.instance)
            ne::ui::App().AdoptForm(slot.instance.data());
    }
}

void FreeGlobalFormsAtExit()
{
    for (GlobalForm which : {GlobalForm::F_PesquisaGlobal, GlobalForm::F_PesquisaGlobal2,
                             GlobalForm::F_PesquisaGlobal5, GlobalForm::F_Erro}) {
        QPointer<ne::ui::Form>& instance = Slot(which).instance;
        ne::ui::Form* form = instance.data();
        instance.clear();
        if (form) {
            ne::ui::App().ReleaseForm(form);
            form->Free();
        }
    }
}

} // namespace ne::core
