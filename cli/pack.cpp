// qepub pack DIR BOOK
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "app/core/open_epub.h"
#include "app/core/save_epub.h"
#include "check/checker.h"
#include "cli/commands.h"
#include "cli/work.h"
#include "platform/platform.h"

namespace {

// Looks at the folder's root "mimetype" file, as unzip leaves it. None:
// true. One that begins with the EPUB type (the open's rule) is the book's
// own: true, and `options` leaves it out, since the stored entry stands for
// it (packed again, it would follow as "mimetype (2)"). Any other: false,
// with `reason` saying why.
bool TakeRootMimeType(const std::string& folder, TPackOptions& options, std::string& reason)
{
    const std::string path = Platform::WithSlash(folder) + "mimetype";
    if (!Platform::StatPath(path).isRegular)
        return true;
    if (!BeginsWithEpubMimeType(path)) {
        reason =
            path + " is not an EPUB \"mimetype\" file (it does not begin with \"" + std::string(EpubMimeType) + "\")";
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
    const std::string path = Platform::WithSlash(folder);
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

// The folder's checks, as the packing will see it.
TProblems CheckFolderToPack(const std::string& folder)
{
    return CheckFolder(Platform::WithSlash(folder));
}

// Packs the folder into the book with `packing` (its root "mimetype" taken
// care of), naming the leftovers left out. The command's status.
int Pack(const std::string& folder, const std::string& book, const TCommandOptions& options, TPackOptions& packing)
{
    TStringList leftOut;
    packing.LeftOut = &leftOut;
    TCommandWork work(options);
    packing.Work = work.Jobs();
    std::string reason;
    bool bookReplaced = false;
    const bool packed = PackEpub(folder, book, reason, &bookReplaced, packing);
    if (packed)
        work.Succeeded();
    NameLeftovers(leftOut);
    if (packed)
        return kExitSuccess;
    // Only the flush of the book's folder failed: the new book is there.
    return Refuse(FailedPackMessage(book, reason, bookReplaced));
}

// Prints what the checks found, if anything, on stderr.
void TellProblems(const TProblems& problems)
{
    if (!problems.empty())
        PrintProblems(stderr, problems);
}

}  // namespace

int PackCommand(const std::vector<std::string>& arguments, const TCommandOptions& options)
{
    const std::string& folder = arguments[0];
    const std::string& book = arguments[1];

    Platform::TError error;
    if (!CanBeListed(folder, error))
        return Refuse(CannotSaveMessage(book, Platform::PathForOutside(folder) + ": " + Platform::ErrorText(error)));
    TPackOptions packing;
    std::string reason;
    if (!TakeRootMimeType(folder, packing, reason))
        return Refuse(CannotSaveMessage(book, reason));
    if (options.strict) {
        const TProblems problems = CheckFolderToPack(folder);
        TellProblems(problems);
        if (ErrorCount(problems) > 0)
            return Refuse(CannotSaveMessage(book, "the checks found errors in the folder, and --strict refuses them"));
        return Pack(folder, book, options, packing);
    }
    // The checks only read, so they run beside the packing, on a thread of
    // their own; what they find is told once the book is written. A failed
    // packing says only why: there is no book to tell of.
    std::future<TProblems> checks = std::async(std::launch::async, CheckFolderToPack, folder);
    const int status = Pack(folder, book, options, packing);
    const TProblems problems = checks.get();
    if (status == kExitSuccess)
        TellProblems(problems);
    return status;
}
