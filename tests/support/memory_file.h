// A whole file read into unit Zip's byte buffer, for tests of what a buffer
// saved.
#pragma once

#include <string>

#include "zip/memory.h"

namespace TestSupport {

// Reads the whole file into `buffer` through the platform layer (a file
// that shrinks meanwhile keeps what was read). Raises "Cannot open file
// <name>" when it cannot be opened.
void LoadFromFile(TMemory& buffer, const std::string& name);

}  // namespace TestSupport
