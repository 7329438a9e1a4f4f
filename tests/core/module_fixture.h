#pragma once
// The module loaded over a fresh stand-in database, as the host leaves it
// after DBSync: the module's Data_Base adopts the host's connection and
// errors that reach the event loop go to the error dialog.
#include "support/stand_in_db.h"

#include "core/data_module.h"
#include "core/entry_points.h"

#include "support/ui_testing.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace ne::test {

class ModuleOverStandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        ne::ui::App();
        ne::core::InicializaModulo();
        ne::core::SincronizaBanco(&host.Conn());
    }
    void TearDown() override
    {
        ne::core::FinalizaModulo();
        ne::ui::App().OnException = nullptr;
    }
    data::Database& Module() { return *ne::core::DataModule_Library->Database1; }

    StandInDb host{QStringLiteral("Host_Base")};
};

// Fails the test (and closes the window) when a modal form opens.
inline void ExpectNoModalForm()
{
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "unexpected modal form " << modal->objectName().toStdString();
            if (auto* form = dynamic_cast<ne::ui::Form*>(modal))
                form->done(ne::ui::mrCancel);
        }
    });
}

} // namespace ne::test
