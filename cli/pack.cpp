// qepub pack DIR BOOK
#include <cerrno>
#include <string>

#include "app/core/save_epub.h"
#include "cli/commands.h"
#include "platform/platform.h"

int PackCommand(const std::vector<std::string>& arguments)
{
    const std::string& folder = arguments[0];
    const std::string& book = arguments[1];

    const Platform::TFileStamp stamp = Platform::StatPath(folder);
    if (!stamp.isFolder) {
        const int error = stamp.found ? ENOTDIR : errno;
        return Refuse(CannotSaveMessage(book, folder + ": " + Platform::ErrorText(error)));
    }
    std::string reason;
    if (PackEpub(folder, book, reason))
        return kExitSuccess;
    return Refuse(CannotSaveMessage(book, reason));
}
