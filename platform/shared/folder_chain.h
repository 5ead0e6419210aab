// Making a folder with the missing folders above it; shared by the systems'
// files of the platform layer, not for callers.
#pragma once

#include "platform/platform.h"

#include <string>

namespace Platform::Folders {

// Makes `folder` and each missing folder above it, all with `access`. True
// when a folder is there at the end (also one that was there before or that
// another program made meanwhile); false, LastError() set, otherwise.
bool MakeFolderChain(const std::string& folder, TFolderAccess access);

}  // namespace Platform::Folders
