#pragma once
// Where a test program finds the checkout's files and the build's folders.
// The build writes them into one small source of its own, so no other
// compilation names the checkout's folder and the compiler cache serves a
// clone in any folder.

namespace ne::testing {

// The checkout's root folder.
const char* SourceDir();
// The build's folder (build/asan, build/debug ...).
const char* BuildDir();
// The build's test-output folder (screenshots, PDFs a person may look at).
const char* BuildTestOutputDir();
// The module as the host loads it, and the stand-in host program.
const char* ModulePath();
const char* HostPath();

} // namespace ne::testing
