/*
 * Makes a folder and its missing parents by recursion, topmost first.
 */
#include "platform/folder_chain.h"

#include "platform/path_parts.h"

namespace Platform::Folders {

bool MakeFolderChain(const std::string& folder, TFolderAccess access)
{
    if (StatPath(folder).isFolder)
        return true;
    const std::string above = Paths::FolderPartOf(folder);
    // Ends the recursion at "." or the root, which has no folder above it.
    if (above == "." || Paths::WithSlash(above) == Paths::WithSlash(folder) || !MakeFolderChain(above, access))
        return false;
    if (MakeFolder(folder, access))
        return true;
    // Kept because StatPath may replace it; a folder that someone else made meanwhile counts as
    // success.
    const TError error = LastError();
    if (StatPath(folder).isFolder)
        return true;
    RestoreLastError(error);
    return false;
}

}  // namespace Platform::Folders
