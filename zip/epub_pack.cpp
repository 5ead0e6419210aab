#include "zip/epub_pack.h"

#include <algorithm>

#include "platform/platform.h"
#include "zip/files.h"
#include "zip/text.h"
#include "zip/zipfile.h"

namespace {

// What editors and file managers leave beside the files of a book: vim's
// swap files, Emacs's backups, autosaves and lock links, the folder notes of
// macOS and Windows, AppleDouble files, and the temporary files that
// GLib-based editors save through, as MatchesWildcards reads them.
const char* const kLeftoverPatterns[] = {
    "*~", ".*.swp", ".*.swo", ".*.swx", "#*#", ".#*",
    ".DS_Store", "._*", "Thumbs.db", "desktop.ini", ".goutputstream-*",
};

// Adds the stored "mimetype" entry holding `mimeType`, stamped with the
// moment of packing. False when the entry failed.
bool AddMimeType(TZipFile& zip, const std::string& mimeType)
{
    zip.StoreOnly = true;
    const bool added = zip.AddBytes("mimetype", mimeType, Platform::NowLocal());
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

// The files of `folder` (ending in "/") to pack, sorted, but those left out,
// and, when options.Work.Progress is given, their bytes in `total` (from the
// stamps the listing takes as it reads each folder). False, with `reason`
// saying which, when a folder cannot be read: its files would be missing from
// the book.
bool ListSources(const TSourceFolder& source, const std::string& archiveTemp, const TPackOptions& options,
                 std::vector<TPackSource>& sources, std::uint64_t& total, std::string& reason)
{
    const bool counted = options.Work.Progress != nullptr;
    const std::string& folder = source.Path();
    TStringList files;
    std::vector<Platform::TFileStamp> stamps;
    if (!source.List("*.*", files, counted ? &stamps : nullptr, &reason))
        return false;
    for (const std::size_t index : FileListOrder(files)) {
        const std::string& path = files[index];
        if (LeftOut(path, folder, archiveTemp, options))
            continue;
        sources.push_back({path, CopyTail(path, folder.size() + 1), &source.Root()});
        if (counted && stamps[index].found && stamps[index].size > 0)
            total += static_cast<std::uint64_t>(stamps[index].size);
    }
    return true;
}

// Adds every entry and finishes the archive. Stops at the first failure and
// leaves the archive unfinished, which TZipFile wipes.
bool PackInto(TZipFile& zip, const TSourceFolder& folder, const TPackOptions& options, std::string& reason)
{
    if (!options.MimeType.empty() && !AddMimeType(zip, options.MimeType))
        return false;
    std::vector<TPackSource> sources;
    std::uint64_t total = 0;
    if (!ListSources(folder, zip.TemporaryName(), options, sources, total, reason))
        return false;
    if (options.Work.Progress)
        options.Work.Progress->Start(total);
    return zip.AddFiles(sources, options.Work) && zip.Finish();
}

}  // namespace

bool IsLeftoverName(const std::string& name)
{
    for (const char* pattern : kLeftoverPatterns)
        if (MatchesWildcards(name, pattern, TLetterCase::Exact))
            return true;
    return false;
}

bool ZipFolder(const TSourceFolder& folder, const std::string& archivePath, std::string* failureReason,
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
