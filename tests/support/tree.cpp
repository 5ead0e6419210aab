#include "support/tree.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "support/tempdir.h"

namespace TestSupport {

namespace {

namespace fs = std::filesystem;

// Walks the tree below `folder` without following links, calling `visit`
// with each entry's ReadTree path and, for a file, its full path (else "").
// Paths are UTF-8 with "/" as the separator on every system.
void WalkTree(const std::string& folder, const std::function<void(const std::string&, const std::string&)>& visit)
{
    // Every path the walk gives starts with the folder as it gives it.
    const fs::path top = fs::u8path(folder);
    const std::size_t prefix = (top / "").generic_u8string().size();
    std::error_code error;
    for (fs::recursive_directory_iterator it(top, error), end; !error && it != end; it.increment(error)) {
        const std::string path = it->path().generic_u8string();
        const std::string relative = path.substr(prefix);
        if (it->is_symlink())
            visit(relative + "@", "");
        else if (it->is_directory())
            visit(relative + "/", "");
        else
            visit(relative, path);
    }
}

}  // namespace

std::map<std::string, std::string> ReadTree(const std::string& folder)
{
    std::map<std::string, std::string> tree;
    WalkTree(folder, [&tree](const std::string& relative, const std::string& file) {
        tree[relative] = file.empty() ? "" : ReadFile(file);
    });
    return tree;
}

std::vector<std::string> TreeNames(const std::string& folder)
{
    std::vector<std::string> names;
    WalkTree(folder, [&names](const std::string& relative, const std::string&) { names.push_back(relative); });
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(fs::u8path(folder), error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace TestSupport
