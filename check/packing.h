// The checks of how a book's archive is packed.
#pragma once

#include <vector>

#include "check/archive.h"
#include "check/problem.h"

// What readers reject or may stumble on in the packing of the archive
// `image` whose entries are `entries` (ReadBookEntries): errors for a
// "mimetype" entry that is missing or not first (PKG-006), compressed or not
// exactly "application/epub+zip" (PKG-007), or with an extra field in either
// header (PKG-005); warnings for directory entries and data descriptors.
TProblems CheckPacking(TByteReader image, const std::vector<TBookEntry>& entries);
