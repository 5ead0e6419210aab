// A folder tree as a value, for comparing what lands on disk.
#pragma once

#include <map>
#include <string>

namespace TestSupport {

// Every entry below `folder` by its path relative to it: a file maps to its
// content, a folder ("a/b/") and a symbolic link ("name@") to "". Links are
// never followed. Empty when the folder is not there.
std::map<std::string, std::string> ReadTree(const std::string& folder);

}  // namespace TestSupport
