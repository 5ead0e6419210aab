// qepub pack DIR BOOK
#include <cerrno>
#include <cstdio>
#include <string>

#include "app/core/open_epub.h"
#include "app/core/save_epub.h"
#include "cli/commands.h"
#include "platform/platform.h"
#include "zip/text.h"

namespace {

// The folder's own root "mimetype" file, as unzip leaves it.
std::string RootMimeTypeFile(const std::string& folder)
{
    std::string path = folder;
    AddBackslash(path);
    return path + "mimetype";
}

// Why a root "mimetype" file that holds another type refuses the packing.
std::string NotEpubMimeTypeReason(const std::string& path)
{
    return path + " is not an EPUB \"mimetype\" file (it does not begin with \"" + std::string(EpubMimeType) +
           "\")";
}

// Names each leftover that was left out, on stderr.
void NameLeftovers(const TStringList& leftOut)
{
    for (const std::string& path : leftOut)
        std::fprintf(stderr, "Left out \"%s\": an editor's leftover.\n", path.c_str());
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
    TPackOptions options;
    const std::string mimeType = RootMimeTypeFile(folder);
    if (Platform::StatPath(mimeType).isRegular) {
        // Packed again, it would stand beside the stored entry as "mimetype (2)".
        if (!BeginsWithEpubMimeType(mimeType))
            return Refuse(CannotSaveMessage(book, NotEpubMimeTypeReason(mimeType)));
        options.RootMimeTypeIsStored = true;
    }
    TStringList leftOut;
    options.LeftOut = &leftOut;
    std::string reason;
    bool bookReplaced = false;
    const bool packed = PackEpub(folder, book, reason, &bookReplaced, options);
    NameLeftovers(leftOut);
    if (packed)
        return kExitSuccess;
    // Only the flush of the book's folder failed: the new book is there.
    const char* const inPlace = " The new book is in place but may not survive a crash.";
    return Refuse(CannotSaveMessage(book, reason) + (bookReplaced ? inPlace : ""));
}
