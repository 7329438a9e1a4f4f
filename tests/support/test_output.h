#pragma once
// Where test programs write what a person may want to look at (screenshots,
// PDFs): NE_TEST_OUTPUT_DIR from the environment, else the build's
// test-output folder.
#include "support/test_paths.h"

#include <QDir>
#include <QString>

namespace ne::testing {

inline QString TestOutputDir()
{
    QString dir = qEnvironmentVariable("NE_TEST_OUTPUT_DIR");
    if (dir.isEmpty())
        dir = QString::fromUtf8(BuildTestOutputDir());
    QDir().mkpath(dir);
    return dir;
}

} // namespace ne::testing
