#include "core/error_dialog.h"

#include "platform/ui/application.h"
#include "platform/ui/prompts.h"

// Apart from the dialog itself: the handler reaches the dialog only through
// the hook the dialog's own file sets, so a program that links the entry
// points but never makes the dialog does not take it in (not even for a
// sanitizer's type check of a call) and keeps the plain error message.

namespace ne::core {

TF_Erro* F_Erro = nullptr;
void (*TraduzNoDialogo)(QObject* sender, const std::exception& error) = nullptr;

void TraduzErro(QObject* sender, const std::exception& error)
{
    // Without a watcher the dialog would wait for ever: the plain message goes
    // to the road's report instead.
    if (F_Erro && TraduzNoDialogo && !ne::ui::DialogsUnattended())
        TraduzNoDialogo(sender, error);
    else
        ne::ui::App().ShowException(error);
}

} // namespace ne::core
