// qepub pack DIR BOOK
#include <cstdio>
#include <string>
#include <vector>

#include "app/core/open_epub.h"
#include "app/core/save_epub.h"
#include "cli/commands.h"
#include "cli/work.h"
#include "platform/platform.h"
#include "zip/text.h"

namespace {

// Looks at the folder's root "mimetype" file, as unzip leaves it. None:
// true. One that begins with the EPUB type (the open's rule) is the book's
// own: true, and `options` leaves it out, since the stored entry stands for
// it (packed again, it would follow as "mimetype (2)"). Any other: false,
// with `reason` saying why.
bool TakeRootMimeType(const std::string& folder, TPackOptions& options, std::string& reason)
{
    std::string path = folder;
    AddBackslash(path);
    path += "mimetype";
    if (!Platform::StatPath(path).isRegular)
        return true;
    if (!BeginsWithEpubMimeType(path)) {
        reason = path + " is not an EPUB \"mimetype\" file (it does not begin with \"" + std::string(EpubMimeType) +
                 "\")";
        return false;
    }
    options.RootMimeTypeIsStored = true;
    return true;
}

// True when `folder` is a folder whose entries can be read. Otherwise false,
// with `error`: "not a folder" when something else is there, else the
// listing's own reason, the system's words for a folder that is missing
// (on Windows "path not found", where looking up the name alone says "file
// not found").
bool CanBeListed(const std::string& folder, Platform::TError& error)
{
    std::string path = folder;
    AddBackslash(path);
    std::vector<Platform::TFolderEntry> entries;
    if (Platform::ReadFolder(path, entries))
        return true;
    error = Platform::LastError();
    const Platform::TFileStamp stamp = Platform::StatPath(folder);
    if (stamp.found && !stamp.isFolder)
        error = Platform::ErrorOf(Platform::TErrorKind::NotAFolder);
    return false;
}

// Names each leftover that was left out, on stderr.
void NameLeftovers(const TStringList& leftOut)
{
    for (const std::string& path : leftOut)
        std::fprintf(stderr, "Left out \"%s\": an editor's leftover.\n", path.c_str());
}

}  // namespace

int PackCommand(const std::vector<std::string>& arguments, const TCommandOptions& options)
{
    const std::string& folder = arguments[0];
    const std::string& book = arguments[1];

    Platform::TError error;
    if (!CanBeListed(folder, error))
        return Refuse(CannotSaveMessage(book, folder + ": " + Platform::ErrorText(error)));
    TPackOptions packing;
    std::string reason;
    if (!TakeRootMimeType(folder, packing, reason))
        return Refuse(CannotSaveMessage(book, reason));
    TStringList leftOut;
    packing.LeftOut = &leftOut;
    TCommandWork work(options);
    packing.Work = work.Jobs();
    bool bookReplaced = false;
    const bool packed = PackEpub(folder, book, reason, &bookReplaced, packing);
    if (packed)
        work.Succeeded();
    NameLeftovers(leftOut);
    if (packed)
        return kExitSuccess;
    // Only the flush of the book's folder failed: the new book is there.
    return Refuse(CannotSaveMessage(book, reason) + (bookReplaced ? " " + NewBookInPlaceText() + "." : ""));
}
