#include "support/tree.h"

#include <filesystem>

#include "support/tempdir.h"

namespace TestSupport {

std::map<std::string, std::string> ReadTree(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string relative = fs::relative(it->path(), folder).string();
        if (it->is_symlink())
            tree[relative + "@"] = "";
        else if (it->is_directory())
            tree[relative + "/"] = "";
        else
            tree[relative] = ReadFile(it->path().string());
    }
    return tree;
}

}  // namespace TestSupport
