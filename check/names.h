// The checks of the names of a book's or a folder's files.
#pragma once

#include "check/problem.h"

#include <string>
#include <vector>

// The name checks of a book's or folder's file paths ("/"-separated, as inside the book), in one
// pass, linear in the number of paths (a hash set of FoldedNameKey for OPF-060):
// PKG-027 (not UTF-8, error), PKG-009 (forbidden characters, error), PKG-011 (ends in ".", error),
// OPF-060 (two paths equal after NFC + full case folding, error; reported once per clash, on the later
// path, naming the earlier), 255-byte name part (error, "(the container rules' 255-byte limit)"),
// PKG-010 (a space, warning). Folder parts of paths are checked too (each distinct folder once).
// A problem of a folder part names the folder's path ("OEBPS/Te:xt"); the problems of one path
// come in the order of its parts, the paths in the order given.
TProblems CheckNames(const std::vector<std::string>& paths);
