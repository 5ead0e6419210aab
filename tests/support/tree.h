// A folder tree as a value, for comparing what lands on disk.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace TestSupport {

// Every entry below `folder` by its path relative to it: a file maps to its
// content, a folder ("a/b/") and a symbolic link ("name@") to "". Links are
// never followed. Empty when the folder is not there.
std::map<std::string, std::string> ReadTree(const std::string& folder);

// The paths of ReadTree, in order; no file is opened (a FIFO cannot block).
std::vector<std::string> TreeNames(const std::string& folder);

// The names directly in `folder` (files, folders, links alike, no mark),
// sorted; none when it is not there. Nothing is opened.
std::vector<std::string> FolderNames(const std::string& folder);

}  // namespace TestSupport
