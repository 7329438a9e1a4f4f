#include "layer_check.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace ne::test {
namespace fs = std::filesystem;
namespace {

bool StartsWithFolder(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// The layer owning a path below the source root: the longest folder holding it.
const Layer* OwnerOf(const std::string& path, const std::vector<Layer>& layers)
{
    const Layer* owner = nullptr;
    for (const Layer& layer : layers)
        if (StartsWithFolder(path, layer.folder) && (!owner || layer.folder.size() > owner->folder.size()))
            owner = &layer;
    return owner;
}

std::string Relative(const fs::path& path, const fs::path& root)
{
    return fs::relative(path, root).generic_string();
}

bool IsSource(const fs::path& path)
{
    const std::string extension = path.extension().string();
    return extension == ".cpp" || extension == ".h";
}

} // namespace

std::vector<Layer> ReadLayers(const fs::path& layersFile)
{
    std::vector<Layer> layers;
    std::ifstream in(layersFile);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Layer layer;
        std::string uses;
        if (!(fields >> layer.target >> layer.folder))
            continue;
        fields >> uses;
        std::istringstream list(uses);
        for (std::string used; std::getline(list, used, ',');)
            if (!used.empty())
                layer.uses.push_back(used);
        layers.push_back(std::move(layer));
    }
    return layers;
}

std::vector<LayerViolation> CheckLayers(const fs::path& sourceRoot, const std::vector<Layer>& layers)
{
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<LayerViolation> violations;
    for (const Layer& layer : layers) {
        const fs::path folder = sourceRoot / layer.folder;
        if (!fs::is_directory(folder))
            continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file() || !IsSource(entry.path()))
                continue;
            const std::string file = Relative(entry.path(), sourceRoot);
            const Layer* owner = OwnerOf(file, layers);
            if (owner != &layer)
                continue;  // a subfolder that is a target of its own

            std::ifstream in(entry.path());
            std::string text;
            for (int number = 1; std::getline(in, text); ++number) {
                std::smatch match;
                if (!std::regex_search(text, match, include))
                    continue;
                const std::string included = match[1];
                const fs::path beside = entry.path().parent_path() / included;
                const std::string target = fs::exists(beside)
                                               ? Relative(fs::weakly_canonical(beside), fs::weakly_canonical(sourceRoot))
                                               : "src/" + included;
                const Layer* used = OwnerOf(target, layers);
                if (!used) {
                    violations.push_back({file, number, "includes \"" + included + "\", which is in none of the module's folders"});
                } else if (used != owner && std::find(owner->uses.begin(), owner->uses.end(), used->target) == owner->uses.end()) {
                    violations.push_back({file, number, "includes \"" + included + "\" of " + used->target + ", which " +
                                                            owner->target + " does not declare"});
                }
            }
        }
    }
    return violations;
}

} // namespace ne::test
