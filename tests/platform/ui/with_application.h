#pragma once
// Qt's application object for every test of a grid test program.
#include "platform/ui/application.h"

#include <gtest/gtest.h>

namespace ne::ui {

class WithApplication : public ::testing::Environment {
public:
    void SetUp() override { App(); }
};

// gtest owns the environment.
inline const auto* const kWithApplication = ::testing::AddGlobalTestEnvironment(new WithApplication);

} // namespace ne::ui
