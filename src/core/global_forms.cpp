/*
 * Keeps one weak slot per module-wide dialog and fills the slots from the road registry. Creation
 * walks a fixed order, looks up each dialog's factory by its key and hands the new form to the
 * application object; release empties the slot before the form is freed. The slots are guarded
 * pointers, so a form destroyed elsewhere reads as null and a later creation call can build it
 * again.
 */
#include "core/global_forms.h"

#include <QPointer>

#include <array>

namespace ne::core {
namespace {

// Its size also sizes the slot array, which is indexed by enumerator value: an enumerator missing
// here would index past the end.
constexpr std::array kCreationOrder{GlobalForm::F_PesquisaGlobal, GlobalForm::F_PesquisaGlobal2,
                                    GlobalForm::F_PesquisaGlobal5, GlobalForm::F_PesquisaGlobal5Report,
                                    GlobalForm::F_Erro};

std::array<QPointer<ne::ui::Form>, kCreationOrder.size()>& Instances()
{
    static std::array<QPointer<ne::ui::Form>, kCreationOrder.size()> instances;
    return instances;
}

QPointer<ne::ui::Form>& Instance(GlobalForm which)
{
    return Instances()[static_cast<std::size_t>(which)];
}

} // namespace

QString GlobalFormKey(GlobalForm which)
{
    switch (which) {
    case GlobalForm::F_PesquisaGlobal: return QStringLiteral("F_PesquisaGlobal");
    case GlobalForm::F_PesquisaGlobal2: return QStringLiteral("F_PesquisaGlobal2");
    case GlobalForm::F_PesquisaGlobal5: return QStringLiteral("F_PesquisaGlobal5");
    case GlobalForm::F_PesquisaGlobal5Report: return QStringLiteral("F_PesquisaGlobal5Report");
    case GlobalForm::F_Erro: return QStringLiteral("F_Erro");
    }
    return {};
}

ne::ui::Form* GlobalFormInstance(GlobalForm which)
{
    return Instance(which).data();
}

void CreateGlobalForms()
{
    for (GlobalForm which : kCreationOrder) {
        QPointer<ne::ui::Form>& instance = Instance(which);
        const QString key = GlobalFormKey(which);
        // A repeated call only fills empty slots; asking Available first keeps Get from throwing
        // for an unregistered dialog.
        if (instance || !Road<IGlobalForm>::Available(key))
            continue;
        instance = Road<IGlobalForm>::Get(key).Cria();
        if (instance)
            ne::ui::App().AdoptForm(instance.data());
    }
}

void FreeGlobalFormsAtExit()
{
    for (GlobalForm which : {GlobalForm::F_PesquisaGlobal, GlobalForm::F_PesquisaGlobal2,
                             GlobalForm::F_PesquisaGlobal5, GlobalForm::F_Erro}) {
        QPointer<ne::ui::Form>& instance = Instance(which);
        ne::ui::Form* form = instance.data();
        // Cleared first, so code that runs while the form goes already gets null from
        // GlobalFormInstance.
        instance.clear();
        if (form) {
            ne::ui::App().ReleaseForm(form);
            form->Free();
        }
    }
}

} // namespace ne::core
