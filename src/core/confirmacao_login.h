#pragma once
// The login confirmation asked of a user before a guarded action, without
// the window: the dialog (core/reauth.h) is shown modally over `owner`.
#include <QString>

#include <optional>

class QWidget;

namespace ne::core {

// The database user as typed once their password proved it; none when the
// user gave up.
std::optional<QString> ConfirmaLogin(QWidget* owner);

} // namespace ne::core
