#pragma once
// Holds every quoted include of the module's folders to the targets its
// folder declared in CMake (USES), and keeps each folder's windows its own,
// so the folder order cannot erode silently.
#include <filesystem>
#include <string>
#include <vector>

namespace ne::test {

// One library target: its folder below the source root ("src/core") and the
// targets it declared.
struct Layer {
    std::string target;
    std::string folder;
    std::vector<std::string> uses;
};

struct LayerViolation {
    std::string file;  // below the source root
    int line = 0;
    std::string message;
};

// The lines "<target> <folder> <used,targets>" CMake writes at configure.
std::vector<Layer> ReadLayers(const std::filesystem::path& layersFile);

// Every include in the layers' folders that names a file of a target the
// including folder did not declare, or a file outside the module's folders.
// A file belongs to the layer with the longest folder that holds it; an
// include resolves first beside the including file, then below src/.
// An include of another folder's header that declares a window (a class
// derived from ui::Form or a forms::TF_* base, directly or through another
// window) is refused too, unless it is a road-interface header ("*_roads.h");
// the platform's folders (src/platform, src/forms) hold the bases and count
// as no window's.
std::vector<LayerViolation> CheckLayers(const std::filesystem::path& sourceRoot, const std::vector<Layer>& layers);

} // namespace ne::test
