#include "zip/epub_pack.h"

#include <algorithm>

#include "platform/platform.h"
#include "zip/files.h"
#include "zip/text.h"
#include "zip/zipfile.h"

std::string PackMimeType;

namespace {

// What editors and file managers leave beside the files of a book: vim's
// swap files, Emacs's backups, autosaves and lock links, the folder notes of
// macOS and Windows, AppleDouble files, and the temporary files that
// GLib-based editors save through. Each pattern has at most one "*", which
// stands for any run of characters, none included.
const char* const kLeftoverPatterns[] = {
    "*~", ".*.swp", ".*.swo", ".*.swx", "#*#", ".#*",
    ".DS_Store", "._*", "Thumbs.db", "desktop.ini", ".goutputstream-*",
};

bool MatchesPattern(const std::string& name, const std::string& pattern)
{
    const std::size_t star = pattern.find('*');
    if (star == std::string::npos)
        return name == pattern;
    const std::size_t suffixLength = pattern.size() - star - 1;
    return name.size() >= pattern.size() - 1 && name.compare(0, star, pattern, 0, star) == 0 &&
           name.compare(name.size() - suffixLength, suffixLength, pattern, star + 1, suffixLength) == 0;
}

// The temporary file that holds PackMimeType while it is added; wiped when
// the packing is done, whatever happened.
class TMimeTypeFile {
public:
    ~TMimeTypeFile()
    {
        if (!Path.empty())
            WipeFile(Path, Platform::TReadOnlyFiles::Stay);
    }
    // Reserves the name and writes the text. False, with the platform's
    // message in `reason`, when that fails.
    bool Write(const std::string& text, std::string& reason)
    {
        try {
            Path = UniqueTempFileName(".tmp");
            SaveTextToFile(Path, text);
            return true;
        } catch (const Platform::EPlatformError& error) {
            reason = error.what();
            return false;
        }
    }
    std::string Path;
};

// Adds the stored "mimetype" entry from a temporary file that is wiped right
// after. False when the file could not be written (`reason` says why) or the
// entry failed.
bool AddMimeType(TZipFile& zip, std::string& reason)
{
    TMimeTypeFile file;
    if (!file.Write(PackMimeType, reason))
        return false;
    zip.StoreOnly = true;
    const bool added = zip.AddFile(file.Path, "mimetype");
    zip.StoreOnly = false;
    return added;
}

// True when the file at `path` (below `folder`, which ends in "/") is not
// packed: the archive being written (`archiveTemp`), a root "mimetype" that
// the stored entry stands for, or a leftover that the book did not hold; the
// last is noted in options.LeftOut.
bool LeftOut(const std::string& path, const std::string& folder, const std::string& archiveTemp,
             const TPackOptions& options)
{
    if (path == archiveTemp || (options.RootMimeTypeIsStored && path == folder + "mimetype"))
        return true;
    if (!IsLeftoverName(FileNamePart(path)))
        return false;
    const TStringList* book = options.BookFiles;
    if (book && std::find(book->begin(), book->end(), path) != book->end())
        return false;
    if (options.LeftOut)
        options.LeftOut->push_back(path);
    return true;
}

// Adds the files of `folder` (ending in "/"), sorted, but those left out,
// until one fails. A folder that cannot be read fails the packing, with
// `reason` saying which: its files would be missing from the book.
bool AddFolderFiles(TZipFile& zip, const std::string& folder, const TPackOptions& options, std::string& reason)
{
    TStringList files;
    if (!ListFiles(folder, "*.*", files, &reason))
        return false;
    SortFileList(files);
    for (const std::string& path : files) {
        if (LeftOut(path, folder, zip.TemporaryName(), options))
            continue;
        if (!zip.AddFile(path, CopyTail(path, folder.size() + 1)))
            return false;
    }
    return true;
}

// Adds every entry and finishes the archive. Stops at the first failure and
// leaves the archive unfinished, which TZipFile wipes.
bool PackInto(TZipFile& zip, const std::string& folder, const TPackOptions& options, std::string& reason)
{
    if (!PackMimeType.empty() && !AddMimeType(zip, reason))
        return false;
    std::string base = folder;
    AddBackslash(base);
    return AddFolderFiles(zip, base, options, reason) && zip.Finish();
}

}  // namespace

bool IsLeftoverName(const std::string& name)
{
    for (const char* pattern : kLeftoverPatterns)
        if (MatchesPattern(name, pattern))
            return true;
    return false;
}

bool ZipFolder(const std::string& folder, const std::string& archivePath, std::string* failureReason,
               bool* archiveReplaced, const TPackOptions& options)
{
    TZipFile zip;
    std::string reason;
    const bool packed = zip.CreateArchive(archivePath, options.Guard) && PackInto(zip, folder, options, reason);
    if (!packed && failureReason)
        *failureReason = reason.empty() ? zip.FailureReason() : reason;
    if (archiveReplaced)
        *archiveReplaced = zip.ArchiveInPlace();
    return packed;
}
