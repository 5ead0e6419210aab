#include "app/core/temp_copies.h"

#include "platform/platform.h"
#include "zip/files.h"
#include "zip/text.h"

#include <cstring>
#include <vector>

namespace {

// A regular file, not reached through a link, whose owner is the current
// user: the sweep's own files, never another user's in a shared folder.
bool IsOwnRegularFile(const std::string& path)
{
    return Platform::StatEntry(path).isRegular && Platform::IsOwnFile(path);
}

// What follows "~quorl_epub<n>" in the names of the tool's temporary files in
// the temp folder: the copies of books, and a copy being packed
// (CreateTempBeside's name beside the copy).
const char* const kTempFileMasks[] = {"*.epub", "*.epub.quorl_epub-??????"};

// A name the tool gives its temporary files in the temp folder.
bool IsTempFileName(const std::string& name)
{
    if (!IsTempCopyName(name))
        return false;
    for (const char* mask : kTempFileMasks)
        if (MatchesMask(name, mask))
            return true;
    return false;
}

}  // namespace

bool IsTempCopyName(const std::string& name)
{
    const std::size_t length = std::strlen(TempNamePrefix);
    if (name.size() < length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (LowerAscii(name[i]) != TempNamePrefix[i])
            return false;
    }
    return true;
}

void SweepTempCopies(const std::string& bookPlace)
{
    // Copies are only ever made at the top of the temp folder: its folders,
    // often thousands of other programs', are never read.
    const std::string folder = GetTempFolder();
    std::vector<Platform::TFolderEntry> entries;
    if (!Platform::ReadFolder(folder, entries))
        return;
    for (const Platform::TFolderEntry& entry : entries) {
        const std::string copy = folder + entry.name;
        if (!entry.isFolder && IsTempFileName(entry.name) && IsOwnRegularFile(copy) &&
            (bookPlace.empty() || Platform::FinalPlace(copy) != bookPlace))
            WipeFile(copy, Platform::TReadOnlyFiles::Stay);
    }
}
