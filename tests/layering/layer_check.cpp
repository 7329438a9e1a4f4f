/*
 * Scans the include lines of a source tree as text and collects the ones that cross the boundaries
 * its caller gives. ReadLayers turns a text file into the layer list for CheckLayers, which maps a
 * file and its included header to their owning layers and tests that pair against the declared
 * uses and the headers that declare windows. CheckRooms needs no layers: it splits one folder into
 * rooms by file name prefix. Paths are compared as strings relative to the source root with
 * forward slashes, so layer folders and the frame header must be written that way too.
 */
#include "layer_check.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace ne::test {
namespace fs = std::filesystem;
namespace {

// The slash test keeps sibling folders apart: "src/core2/a.h" is not in "src/core", because the
// character after the prefix is "2". The size test comes first so that the index stays in range,
// and it makes a folder not lie within itself. The folder must have no trailing slash.
bool StartsWithFolder(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// The layer owning a path below the source root: the longest folder holding it.
const Layer* OwnerOf(const std::string& path, const std::vector<Layer>& layers)
{
    // Stays null when no folder holds the path. Otherwise it points into the caller's vector, so
    // two results for the same vector can be compared by address, as CheckLayers does.
    const Layer* owner = nullptr;
    for (const Layer& layer : layers)
        if (StartsWithFolder(path, layer.folder) && (!owner || layer.folder.size() > owner->folder.size()))
            owner = &layer;
    return owner;
}

std::string Relative(const fs::path& path, const fs::path& root)
{
    // The generic form has forward slashes on Windows as well, which StartsWithFolder relies on.
    return fs::relative(path, root).generic_string();
}

bool IsSource(const fs::path& path)
{
    const std::string extension = path.extension().string();
    return extension == ".cpp" || extension == ".h";
}

// The platform's own forms: the bases every window derives from live here,
// so their headers are what a window includes, never a window of a peer.
bool IsPlatformFolder(const std::string& folder)
{
    // StartsWithFolder is false for the folder itself, hence the separate comparison with
    // "src/platform". Subfolders count for "src/platform" but not for "src/forms".
    return folder == "src/forms" || folder == "src/platform" || StartsWithFolder(folder, "src/platform");
}

// A header that declares road interfaces only ("core/module_roads.h"): the
// one way a folder may name what a window of another folder does.
bool IsRoadHeader(const std::string& file)
{
    const std::string name = fs::path(file).filename().string();
    const std::string suffix = "_roads.h";
    // Compares the tail of the bare file name; the size test keeps the subtraction from wrapping
    // round on names shorter than the suffix.
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string ReadText(const fs::path& path)
{
    // A file that cannot be opened reads as empty text, and so yields no classes.
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text without comments and string literals, so that neither can read as
// a class.
std::string CodeOnly(const std::string& text)
{
    std::string code;
    code.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "//") == 0) {
            // Stops one short of the newline, so that the loop's own increment lands on it and it
            // is kept. Without a newline, find returns npos, min turns that into the text's size,
            // and the loop ends.
            i = std::min(text.find('\n', i), text.size()) - 1;
        } else if (text.compare(i, 2, "/*") == 0) {
            i = std::min(text.find("*/", i + 2), text.size() - 2) + 1;
        } else if (text[i] == '"' && (i == 0 || text[i - 1] != '\'')) {
            // A raw string's delimiter and body go with it.
            const bool raw = i > 0 && text[i - 1] == 'R';
            if (raw) {
                const std::size_t open = text.find('(', i);
                const std::string close = ")" + text.substr(i + 1, open - i - 1) + "\"";
                // For R"re(abc)re" the closing mark built above is )re followed by the quote, and
                // i ends on that last quote. Quotes inside the body therefore do not end the
                // literal.
                i = std::min(text.find(close, open), text.size() - close.size()) + close.size() - 1;
            } else {
                // A backslash skips the character after it, so an escaped quote does not end the
                // string. A newline does end it, which limits an unbalanced quote to its own line.
                for (++i; i < text.size() && text[i] != '"' && text[i] != '\n'; ++i)
                    if (text[i] == '\\')
                        ++i;
            }
            // The space keeps the code on either side of a literal from running together.
            code += ' ';
        } else {
            code += text[i];
        }
    }
    return code;
}

// The base classes of each class a header defines, by the class's name:
// "ne::forms::TF_DetailGrid2" as "forms::TF_DetailGrid2".
std::vector<std::pair<std::string, std::vector<std::string>>> ClassesWithBases(const std::string& code)
{
    // The lookahead refuses "::" as the colon before the bases, and excluding ";" from the list
    // keeps a match from running past the end of a declaration into a later body.
    static const std::regex definition(R"re(\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?:(?!:)([^{;]*)\{)re");
    static const std::regex access(R"re(\b(?:public|protected|private|virtual)\b)re");
    std::vector<std::pair<std::string, std::vector<std::string>>> classes;
    for (std::sregex_iterator it(code.begin(), code.end(), definition), end; it != end; ++it) {
        std::vector<std::string> bases;
        std::string base;
        int depth = 0;
        // The added comma makes the last base end like the others, so the loop needs no extra step
        // after it. Commas within angle brackets do not split, and template arguments are dropped:
        // "public ne::ui::Form, Mixin<A, B>" gives "ui::Form" and "Mixin".
        const std::string list = std::regex_replace((*it)[2].str(), access, " ") + ",";
        for (char c : list) {
            if (c == '<')
                ++depth;
            else if (c == '>')
                --depth;
            else if (c == ',' && depth == 0) {
                base.erase(std::remove_if(base.begin(), base.end(), [](unsigned char ch) { return std::isspace(ch); }),
                           base.end());
                // The order matters: "::ne::ui::Form" loses the leading "::" first, and only then
                // does it start with "ne::".
                for (const std::string prefix : {"::", "ne::"})
                    if (base.compare(0, prefix.size(), prefix) == 0)
                        base.erase(0, prefix.size());
                if (!base.empty())
                    bases.push_back(base);
                base.clear();
            } else if (depth == 0)
                base += c;
        }
        classes.emplace_back((*it)[1].str(), std::move(bases));
    }
    return classes;
}

std::string LastName(const std::string& qualified)
{
    const auto colon = qualified.rfind("::");
    return colon == std::string::npos ? qualified : qualified.substr(colon + 2);
}

// The headers outside the platform that declare a window class, each with
// the first it declares: a class derived from ui::Form or a forms::TF_*
// base, directly or through another window class.
std::map<std::string, std::string> WindowHeaders(const fs::path& sourceRoot, const std::vector<Layer>& layers)
{
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::vector<std::string>>>>> headers;
    for (const Layer& layer : layers) {
        const fs::path folder = sourceRoot / layer.folder;
        if (IsPlatformFolder(layer.folder) || !fs::is_directory(folder))
            continue;
        // When one layer's folder lies within another's, a header can be gathered twice. That does
        // no harm, since its class names are already in the set the second time.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().extension() == ".h")
                headers.emplace_back(Relative(entry.path(), sourceRoot), ClassesWithBases(CodeOnly(ReadText(entry.path()))));
    }
    // Holds names without their namespace, which is why a base is cut down with LastName before it
    // is looked up.
    std::set<std::string> windows;
    const auto isWindowBase = [&windows](const std::string& base) {
        return base == "ui::Form" || base.compare(0, 9, "forms::TF") == 0 || windows.count(LastName(base)) > 0;
    };
    std::map<std::string, std::string> found;
    // A window may derive from one declared in a header read later.
    for (bool grew = true; grew;) {
        // Passes repeat until one adds nothing. If B derives from A but its header was read first,
        // pass one finds A, pass two finds B and pass three ends the loop. It must end, as each
        // name is inserted once.
        grew = false;
        for (const auto& [file, classes] : headers)
            for (const auto& [name, bases] : classes)
                if (!windows.count(name) && std::any_of(bases.begin(), bases.end(), isWindowBase)) {
                    windows.insert(name);
                    // emplace leaves an existing entry alone, so a header keeps the window that
                    // was found in it first.
                    found.emplace(file, name);
                    grew = true;
                }
    }
    return found;
}

} // namespace

// Each line holds a target, its folder and an optional comma-separated list of targets it may use,
// as in "app src/app core,forms". Lines with fewer than two fields are skipped, and a file that
// cannot be opened gives an empty list.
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
        // Extraction stops at white space, so the list must have none: "core, forms" would yield
        // just "core". With no third field the string stays empty and the layer uses nothing.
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
    // Built once before the walk, because whether a header declares a window can depend on headers
    // of other layers.
    const std::map<std::string, std::string> windowHeaders = WindowHeaders(sourceRoot, layers);
    for (const Layer& layer : layers) {
        const fs::path folder = sourceRoot / layer.folder;
        if (!fs::is_directory(folder))
            continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file() || !IsSource(entry.path()))
                continue;
            const std::string file = Relative(entry.path(), sourceRoot);
            // A recursive walk of an outer folder also meets the files of layers nested in it.
            // Comparing addresses leaves those to their own layer's turn, so they are not reported
            // twice. It works because the loop takes each layer by reference.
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
                // A header found beside the including file wins; otherwise the name is taken from
                // "src/", whether or not it exists there. Canonical paths resolve "..":
                // "../core/a.h" in "src/app" becomes "src/core/a.h". The root gets the same
                // treatment so that symbolic links do not make the two differ.
                const std::string target = fs::exists(beside)
                                               ? Relative(fs::weakly_canonical(beside), fs::weakly_canonical(sourceRoot))
                                               : "src/" + included;
                const Layer* used = OwnerOf(target, layers);
                if (!used) {
                    violations.push_back({file, number, "includes \"" + included + "\", which is in none of the module's folders"});
                } else if (used != owner && std::find(owner->uses.begin(), owner->uses.end(), used->target) == owner->uses.end()) {
                    violations.push_back({file, number, "includes \"" + included + "\" of " + used->target + ", which " +
                                                            owner->target + " does not declare"});
                } else if (const auto window = windowHeaders.find(target);
                           used != owner && window != windowHeaders.end() && !IsRoadHeader(target)) {
                    violations.push_back({file, number, "includes \"" + included + "\" of " + used->target +
                                                            ", which declares the window " + window->second +
                                                            ": reach it through a road"});
                }
            }
        }
    }
    return violations;
}

namespace {

// The first matching prefix wins, in the order of the rooms, unlike the longest match in OwnerOf.
// A longer prefix must therefore stand before a shorter one that it begins with. Null means that
// the file belongs to no room.
const Room* RoomOf(const std::string& file, const std::vector<Room>& rooms)
{
    const std::string name = fs::path(file).filename().string();
    for (const Room& room : rooms)
        for (const std::string& prefix : room.prefixes)
            if (name.compare(0, prefix.size(), prefix) == 0)
                return &room;
    return nullptr;
}

} // namespace

std::vector<LayerViolation> CheckRooms(const fs::path& sourceRoot, const std::string& folder,
                                       const std::string& frameHeader, const std::vector<Room>& rooms)
{
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<LayerViolation> violations;
    for (const char* top : {"src", "host"}) {
        if (!fs::is_directory(sourceRoot / top))
            continue;
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sourceRoot / top))
            if (entry.is_regular_file() && IsSource(entry.path()))
                files.push_back(entry.path());
        // Directory iteration has no specified order; sorting makes the violations come out the
        // same way each run.
        std::sort(files.begin(), files.end());
        for (const fs::path& path : files) {
            const std::string file = Relative(path, sourceRoot);
            const bool inside = StartsWithFolder(file, folder);
            const Room* room = inside ? RoomOf(file, rooms) : nullptr;
            std::ifstream in(path);
            std::string text;
            for (int number = 1; std::getline(in, text); ++number) {
                std::smatch match;
                if (!std::regex_search(text, match, include))
                    continue;
                const std::string included = match[1];
                const fs::path beside = path.parent_path() / included;
                const std::string target = fs::exists(beside)
                                               ? Relative(fs::weakly_canonical(beside), fs::weakly_canonical(sourceRoot))
                                               : "src/" + included;
                if (!StartsWithFolder(target, folder))
                    continue;
                // From outside the folder a road header is the one thing that may be included, and
                // the room rules below do not apply.
                if (!inside) {
                    if (!IsRoadHeader(target))
                        violations.push_back({file, number, "includes \"" + included + "\" of the windows in " + folder +
                                                                ": reach them through a road"});
                    continue;
                }
                // Files of the folder that match no room, such as shared ones, may include any
                // room.
                if (!room)
                    continue;
                // The target may be in no room either, which is allowed except for the frame
                // header. That one is refused to a room's headers, while its .cpp files may
                // include it.
                const Room* other = RoomOf(target, rooms);
                if (other && other != room)
                    violations.push_back({file, number, "the " + room->name + " tab includes \"" + included +
                                                            "\" of the " + other->name + " tab"});
                else if (target == frameHeader && fs::path(file).extension() == ".h")
                    violations.push_back({file, number, "the " + room->name + " tab's header includes the frame \"" +
                                                            included + "\", which includes the tabs"});
            }
        }
    }
    return violations;
}

} // namespace ne::test
