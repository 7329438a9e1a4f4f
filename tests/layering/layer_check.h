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

// A tab's room in a folder of windows: the files whose names start with one
// of its prefixes. The folder's files in no room are its frame and what the
// rooms share.
struct Room {
    std::string name;
    std::vector<std::string> prefixes;
};

// The rooms of the windows folder `folder` ("src/edoc/janelas") kept apart:
// a room's file includes no file of another room, a room's header never
// includes the frame's header `frameHeader` (the frame includes the rooms'),
// and no source outside the folder (below src/ and host/) includes one of its
// headers but a road-interface header ("*_roads.h").
std::vector<LayerViolation> CheckRooms(const std::filesystem::path& sourceRoot, const std::string& folder,
                                       const std::string& frameHeader, const std::vector<Room>& rooms);

} // namespace ne::test
