#pragma once

namespace ne::host {

// Where the build put the module: the host's last resort when neither the
// command line, NE_MODULE nor the folder beside the host names one. Written
// by the build into a source of its own, so no other compilation names the
// build's folder.
const char* ModuleDefaultPath();

} // namespace ne::host
