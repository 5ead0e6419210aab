#include "support/tree.h"

#include <filesystem>

#include "support/tempdir.h"

namespace TestSupport {

std::map<std::string, std::string> ReadTree(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    // Every path the walk gives starts with the folder as it gives it.
    const std::size_t prefix = (fs::path(folder) / "").string().size();
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string relative = it->path().string().substr(prefix);
        if (it->is_symlink())
            tree[relative + "@"] = "";
        else if (it->is_directory())
            tree[relative + "/"] = "";
        else
            tree[relative] = ReadFile(it->path().string());
    }
    return tree;
}

std::vector<std::string> TreeNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : ReadTree(folder))
        names.push_back(entry.first);
    return names;
}

}  // namespace TestSupport
