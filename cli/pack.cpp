// qepub pack DIR BOOK
#include <cerrno>
#include <cstdio>
#include <new>
#include <string>

#include "app/core/error_text.h"
#include "app/core/save_epub.h"
#include "cli/commands.h"
#include "platform/platform.h"

namespace {

int Refuse(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    return kExitRefused;
}

}  // namespace

int PackCommand(const std::vector<std::string>& arguments)
{
    const std::string& folder = arguments[0];
    const std::string& book = arguments[1];

    const Platform::TFileStamp stamp = Platform::StatPath(folder);
    if (!stamp.isFolder) {
        const int error = stamp.found ? ENOTDIR : errno;
        return Refuse(CannotSaveMessage(book, folder + ": " + Platform::ErrorText(error)));
    }
    try {
        std::string reason;
        if (PackEpub(folder, book, reason))
            return kExitSuccess;
        return Refuse(CannotSaveMessage(book, reason));
    } catch (const Platform::EPlatformError& error) {
        return Refuse(WithFullStop(error.what()));
    } catch (const std::bad_alloc&) {
        return Refuse(WithFullStop(Platform::EOutOfMemory().what()));
    }
}
