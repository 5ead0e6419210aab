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
    bool bookReplaced = false;
    if (PackEpub(folder, book, reason, &bookReplaced))
        return kExitSuccess;
    // Only the flush of the book's folder failed: the new book is there.
    const char* const inPlace = " The new book is in place but may not survive a crash.";
    return Refuse(CannotSaveMessage(book, reason) + (bookReplaced ? inPlace : ""));
}
