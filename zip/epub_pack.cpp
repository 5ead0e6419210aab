#include "zip/epub_pack.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <optional>
#include <vector>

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
    "*~",  ".*.swp",    ".*.swo",      ".*.swx",           "#*#", ".#*", ".DS_Store",
    "._*", "Thumbs.db", "desktop.ini", ".goutputstream-*",
};

// The name of the environment variable that caps the entries' times.
const char kSourceDateEpochName[] = "SOURCE_DATE_EPOCH";
// Digits of the longest value taken: any 18 fit in 64 bits.
constexpr std::size_t kMaxEpochDigits = 18;

// The moment that SOURCE_DATE_EPOCH names (a whole number of seconds since
// 1970, digits only); none when it is not set or holds anything else.
std::optional<std::int64_t> SourceDateEpoch()
{
    const std::string text = Platform::EnvironmentVariable(kSourceDateEpochName);
    if (text.empty() || text.size() > kMaxEpochDigits || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(text);
}

// The files to pack, in order, what they weigh and when the newest of them
// was last changed (seconds since 1970 UTC; none without a file).
struct TSources {
    std::vector<TPackSource> Files;
    std::uint64_t Bytes = 0;
    std::optional<std::int64_t> Newest;
};

// The DOS stamp of the moment `time` (seconds since 1970), or of now when
// there is none.
TDosDateTime StampOrNow(const std::optional<std::int64_t>& time)
{
    return DosDateTimeOfFileTime(time ? *time : static_cast<std::int64_t>(std::time(nullptr)), 0);
}

// Writes the entries of an archive: the stored "mimetype" entry holding
// options.MimeType, when not empty, stamped with `mimeTypeStamp` (that of
// the newest file, so that the same files pack to the same bytes), then
// `files`, whose content weighs `bytes`. False at the first failure.
bool AddEntries(TZipFile& zip, const std::vector<TPackSource>& files, std::uint64_t bytes,
                const TDosDateTime& mimeTypeStamp, const TPackOptions& options)
{
    zip.LatestTime = SourceDateEpoch();
    zip.SkipIncompressible = options.SkipIncompressible;
    if (!options.MimeType.empty()) {
        zip.StoreOnly = true;
        const bool added = zip.AddBytes("mimetype", options.MimeType, mimeTypeStamp);
        zip.StoreOnly = false;
        if (!added)
            return false;
    }
    if (options.Work.Progress)
        options.Work.Progress->Start(bytes);
    return zip.AddFiles(files, options.Work);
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
    if (!IsLeftoverName(Platform::NamePartOf(path)))
        return false;
    const TStringList* book = options.BookFiles;
    if (book && std::find(book->begin(), book->end(), path) != book->end())
        return false;
    if (options.LeftOut)
        options.LeftOut->push_back(path);
    return true;
}

// The files of `folder` (ending in "/") to pack, sorted, but those left out,
// with their bytes and the newest time among them (from the stamps the
// listing takes as it reads each folder). False, with `reason` saying which,
// when a folder cannot be read: its files would be missing from the book.
bool ListSources(const TSourceFolder& source, const std::string& archiveTemp, const TPackOptions& options,
                 TSources& sources, std::string& reason)
{
    const std::string& folder = source.Path();
    TStringList files;
    std::vector<Platform::TFileStamp> stamps;
    if (!source.List("*.*", files, &stamps, &reason))
        return false;
    for (const std::size_t index : FileListOrder(files)) {
        const std::string& path = files[index];
        if (LeftOut(path, folder, archiveTemp, options))
            continue;
        sources.Files.push_back({path, CopyTail(path, folder.size() + 1), &source.Root()});
        const Platform::TFileStamp& stamp = stamps[index];
        if (!stamp.found)
            continue;
        if (stamp.size > 0)
            sources.Bytes += static_cast<std::uint64_t>(stamp.size);
        if (!sources.Newest || stamp.mtimeSeconds > *sources.Newest)
            sources.Newest = stamp.mtimeSeconds;
    }
    return true;
}

// Points the sources whose files the lent book holds at its kept entries.
void LendEntries(std::vector<TPackSource>& files, const TKeptEntries& kept, const TLentBook& book)
{
    for (TPackSource& file : files) {
        const auto found = kept.find(file.EntryName);
        if (found == kept.end())
            continue;
        file.Kept = &found->second;
        file.KeptData = book.DataOf(found->second);
    }
}

// Adds every entry and finishes the archive, copying the entries that `lent`
// (when given) lends, which is released before the archive takes the old
// file's place. Stops at the first failure and leaves the archive
// unfinished, which TZipFile wipes; so too, `lenderChanged` set, when the
// lent book changed before the copies were done.
bool PackInto(TZipFile& zip, const TSourceFolder& folder, const TPackOptions& options, TLentBook* lent,
              bool& lenderChanged, std::string& reason)
{
    TSources sources;
    if (!ListSources(folder, zip.TemporaryName(), options, sources, reason))
        return false;
    if (lent)
        LendEntries(sources.Files, options.Kept->Entries, *lent);
    if (!AddEntries(zip, sources.Files, sources.Bytes, StampOrNow(sources.Newest), options))
        return false;
    if (lent) {
        lenderChanged = !lent->Unchanged();
        lent->Release();
        if (lenderChanged)
            return false;
    }
    return zip.Finish();
}

// The sources of a repack: the archive's files alone, in the order of a
// folder's, with what their content weighs and the newest entry's stamp.
struct TArchiveSources {
    std::vector<TKeptEntry> Entries;  // beside the archive's files
    std::vector<TPackSource> Files;
    std::uint64_t Bytes = 0;
    std::optional<TDosDateTime> Newest;
};

void ListArchiveSources(const Platform::TFileImage& image, const std::vector<TArchiveFile>& files,
                        TArchiveSources& sources)
{
    TStringList paths;
    for (const TArchiveFile& file : files) {
        sources.Entries.push_back(
            {file.Method, file.Crc, file.CompressedSize, file.Size, file.DataAt, 0, file.Time, {}});
        paths.push_back(file.Path);
    }
    for (const std::size_t index : FileListOrder(paths)) {
        const TArchiveFile& file = files[index];
        TPackSource source{file.Path, file.Path};
        source.Kept = &sources.Entries[index];
        source.KeptData = image.Data() + file.DataAt;
        source.KeptOnly = true;
        sources.Files.push_back(source);
        sources.Bytes += file.Size;
        if (!sources.Newest || LaterDosStamp(file.Time, *sources.Newest))
            sources.Newest = file.Time;
    }
}

}  // namespace

bool RepackArchive(const Platform::TFileImage& image, const std::vector<TArchiveFile>& files,
                   const std::string& archivePath, std::string* failureReason, bool* archiveReplaced,
                   const TPackOptions& options)
{
    TArchiveSources sources;
    ListArchiveSources(image, files, sources);
    const TDosDateTime mimeTypeStamp = sources.Newest ? *sources.Newest : StampOrNow(std::nullopt);
    TZipFile zip;
    const bool packed = zip.CreateArchive(archivePath, options.Guard) &&
                        AddEntries(zip, sources.Files, sources.Bytes, mimeTypeStamp, options) && zip.Finish();
    if (!packed && failureReason)
        *failureReason = zip.FailureReason();
    if (archiveReplaced)
        *archiveReplaced = zip.ArchiveInPlace();
    return packed;
}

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
    TLentBook book;
    TLentBook* lent = options.Kept && book.Open(archivePath, *options.Kept) ? &book : nullptr;
    TZipFile zip;
    TKeptEntries written;
    zip.WrittenEntries = options.Written ? &written : nullptr;
    std::string reason;
    bool lenderChanged = false;
    bool packed =
        zip.CreateArchive(archivePath, options.Guard) && PackInto(zip, folder, options, lent, lenderChanged, reason);
    if (lenderChanged) {
        // Nothing is taken from a book that changed while it was read: once
        // more, every file compressed afresh.
        written.clear();
        packed = zip.CreateArchive(archivePath, options.Guard) &&
                 PackInto(zip, folder, options, nullptr, lenderChanged, reason);
    }
    if (!packed && failureReason)
        *failureReason = reason.empty() ? zip.FailureReason() : reason;
    if (archiveReplaced)
        *archiveReplaced = zip.ArchiveInPlace();
    if (options.Written && zip.ArchiveInPlace())
        *options.Written = std::move(written);
    return packed;
}
