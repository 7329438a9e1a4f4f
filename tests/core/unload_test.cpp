// The module inside a host that goes on after unloading it: loaded with
// dlopen as the host loads it, synchronised with the host's connection, shut
// down and unloaded; then the host's own window must take events as before
// (nothing of the module's code, an event filter, a window, a hotkey or a
// timer, may stay behind in the host's application).
#include "support/stand_in_db.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

TEST(Unload, AHostThatGoesOnAfterUnloadingTheModuleShowsItsOwnWindow)
{
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    ne::test::StandInDb host(QStringLiteral("Host_Base"));

    void* module = dlopen(ne::testing::ModulePath(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    const auto exported = [&](const char* symbol) {
        void* address = dlsym(module, symbol);
        EXPECT_NE(address, nullptr) << symbol;
        return address;
    };
    const auto lastError = reinterpret_cast<const char* (*)()>(exported("NE_UltimoErro"));
    reinterpret_cast<void (*)(bool)>(exported("NE_ErrosAoChamador"))(true);
    reinterpret_cast<void (*)(void*, ne::data::Connection*, void*)>(exported("DBSync"))(nullptr, &host.Conn(), nullptr);
    EXPECT_STREQ(lastError(), "");
    reinterpret_cast<void (*)()>(exported("LibExit"))();
    EXPECT_STREQ(lastError(), "");
    ASSERT_EQ(dlclose(module), 0) << dlerror();
    ASSERT_EQ(dlopen(ne::testing::ModulePath(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the module stayed loaded";

    // Showing, focus, typing and resizing: each passes the application's
    // event filters.
    QWidget window;
    QLineEdit edit(&window);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    edit.setFocus();
    QTest::keyClicks(&edit, QStringLiteral("ok"));
    window.resize(320, 200);
    QApplication::processEvents();
    EXPECT_EQ(edit.text(), QStringLiteral("ok"));
}

}  // namespace
