/*
 * Makes missing folders from the top down: each call first recurses to the folder above, then
 * makes its own.
 */
#include "platform/shared/folder_chain.h"

namespace Platform::Folders {

bool MakeFolderChain(const std::string& folder, TFolderAccess access)
{
    if (StatPath(folder).isFolder)
        return true;
    const std::string above = FolderPartOf(folder);
    // A folder that is its own parent would otherwise recurse without end.
    if (above == "." || WithSlash(above) == WithSlash(folder) || !MakeFolderChain(above, access))
        return false;
    if (MakeFolder(folder, access))
        return true;
    // Kept because StatPath may overwrite the last error.
    const TError error = LastError();
    if (StatPath(folder).isFolder)
        return true;
    RestoreLastError(error);
    return false;
}

}  // namespace Platform::Folders
