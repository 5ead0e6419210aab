#include "zip/unzip.h"

#include <algorithm>
#include <iterator>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "zip/bytes.h"
#include "zip/end_record.h"
#include "zip/dostime.h"
#include "zip/files.h"
#include "zip/memory.h"
#include "zip/text.h"
#include "zip/zipformat.h"

namespace {

// Entries and archives this reader takes: below 2 GiB each, 4 GiB in all.
constexpr std::uint64_t kEntryLimit = 0x80000000u;
constexpr std::uint64_t kArchiveLimit = 0x100000000u;
// DEFLATE gives at most 258 bytes for two bits of input (a one-bit length
// code and a one-bit distance code): 1,032 bytes per byte. The slack covers
// the literal that must come first and the rounding.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
constexpr std::uint64_t kDeflateSlack = 1032;

// zlib's window bits for raw DEFLATE data with a 32 KiB window.
constexpr int kRawDeflateWindowBits = -15;

// The piece that a worker inflates an entry through, into its file.
constexpr std::int32_t kPieceSize = 256 * 1024;
// The bytes of the book that a worker reads before it lets their pages go,
// and the piece a stored entry is copied in.
constexpr std::uint64_t kReleaseStep = 1024 * 1024;
// The records that a walk of the directory reads before it lets the pages
// of the book go.
constexpr std::uint64_t kRecordsPerRelease = 64;

// What the walk takes from a central directory record.
struct TCentralRecord {
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    TDosDateTime stamp;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint32_t localHeaderOffset = 0;
};

// An entry as it is to be written: where it goes and its bytes in the image.
struct TEntry {
    TCentralRecord record;
    std::string path;        // relative to the target folder, "/"-separated
    bool isFolder = false;
    TByteReader data;        // the compressed (or stored) bytes
};

// Reads the next central record and steps past its name, extra field and
// comment. False when it does not fit or is no central record.
bool ReadCentralRecord(TByteReader& central, TCentralRecord& record)
{
    TByteReader fixed = central.Take(kCentralHeaderSize);
    if (fixed.U32At(kCentralSignatureOffset) != kCentralHeaderSignature)
        return false;
    record.flags = fixed.U16At(kCentralFlagsOffset);
    record.method = fixed.U16At(kCentralMethodOffset);
    record.stamp.time = fixed.U16At(kCentralTimeOffset);
    record.stamp.date = fixed.U16At(kCentralDateOffset);
    record.compressedSize = fixed.U32At(kCentralCompressedSizeOffset);
    record.uncompressedSize = fixed.U32At(kCentralUncompressedSizeOffset);
    record.localHeaderOffset = fixed.U32At(kCentralLocalHeaderOffset);
    central.Skip(std::uint64_t{fixed.U16At(kCentralNameLengthOffset)} + fixed.U16At(kCentralExtraLengthOffset) +
                 fixed.U16At(kCentralCommentLengthOffset));
    return fixed.Ok() && central.Ok();
}

// Sizes that the entry's data can really have: below 2 GiB; a stored entry's
// two sizes equal; a deflated entry no larger than its data could inflate to.
// An empty file needs no data, whatever its compressed size says.
bool PlausibleSizes(const TCentralRecord& record)
{
    if (record.compressedSize >= kEntryLimit || record.uncompressedSize >= kEntryLimit)
        return false;
    if (record.uncompressedSize == 0)
        return true;
    if (record.method == kMethodStored)
        return record.compressedSize == record.uncompressedSize;
    return record.uncompressedSize <= record.compressedSize * kMaxDeflateRatio + kDeflateSlack;
}

// Turns an entry name into a path below the target folder. "/" and "\"
// separate parts; empty and "." parts are dropped (so leading and doubled
// separators too); a name whose last part is empty or "." names a folder.
// False for a NUL byte or a ".." part.
bool EntryPath(const std::string& name, std::string& path, bool& isFolder)
{
    if (name.find('\0') != std::string::npos)
        return false;
    path.clear();
    std::size_t start = 0;
    std::string part;
    for (;;) {
        const std::size_t end = name.find_first_of("/\\", start);
        part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return false;
        if (!part.empty() && part != ".") {
            if (!path.empty())
                path += '/';
            path += part;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    isFolder = part.empty() || part == ".";
    return true;
}

// Finds the entry's local header and takes its name and data range from it.
bool ReadEntry(TByteReader& image, const TCentralRecord& record, TEntry& entry)
{
    TByteReader header = image.Range(record.localHeaderOffset, kLocalHeaderSize);
    const std::uint64_t nameLength = header.U16At(kLocalNameLengthOffset);
    const std::uint64_t extraLength = header.U16At(kLocalExtraLengthOffset);
    const std::uint64_t nameOffset = std::uint64_t{record.localHeaderOffset} + kLocalHeaderSize;
    const TByteReader name = image.Range(nameOffset, nameLength);
    entry.data = image.Range(nameOffset + nameLength + extraLength, record.compressedSize);
    if (!header.Ok() || !image.Ok())
        return false;
    return EntryPath(std::string(reinterpret_cast<const char*>(name.Data()), nameLength), entry.path,
                     entry.isFolder);
}

// Lets the pages of the book go that a walk has read: all of them, after
// every kRecordsPerRelease records and when the walk ends, so that a walk
// over a large book holds few at once (those read again come back from the
// file).
class TWalkedPages {
public:
    explicit TWalkedPages(const Platform::TFileImage& book) : book_(book) {}
    ~TWalkedPages() { book_.ReleasePages(0, book_.Size()); }
    TWalkedPages(const TWalkedPages&) = delete;
    TWalkedPages& operator=(const TWalkedPages&) = delete;

    // One more record was read.
    void Read()
    {
        if (++records_ % kRecordsPerRelease == 0)
            book_.ReleasePages(0, book_.Size());
    }

private:
    const Platform::TFileImage& book_;
    std::uint64_t records_ = 0;
};

// Lets the pages of the book go behind a reader that moves on through it, a
// stretch of kReleaseStep bytes at a time, and the rest when it is done.
class TPagesBehind {
public:
    // The reader starts at `start`, a pointer into the book's image.
    TPagesBehind(const Platform::TFileImage& book, const std::uint8_t* start)
        : book_(book), start_(static_cast<std::uint64_t>(start - book.Data()))
    {
    }
    ~TPagesBehind() { Release(); }
    TPagesBehind(const TPagesBehind&) = delete;
    TPagesBehind& operator=(const TPagesBehind&) = delete;

    // The reader is `read` bytes past its start.
    void Reached(std::uint64_t read)
    {
        read_ = read;
        if (read_ - released_ >= kReleaseStep)
            Release();
    }

private:
    void Release()
    {
        book_.ReleasePages(start_ + released_, read_ - released_);
        released_ = read_;
    }

    const Platform::TFileImage& book_;
    std::uint64_t start_;  // the reader's start in the book
    std::uint64_t released_ = 0;  // the bytes from the start whose pages were let go
    std::uint64_t read_ = 0;
};

// The byte ranges of the entries taken so far, from the local header to the
// end of the data. The entries of an honest archive never share bytes; ones
// that do let a few kilobytes stand for any number of copies of the same
// data, each within the DEFLATE bound on its own.
class TClaimedRanges {
public:
    // Claims [start, end); false when it meets a range claimed before.
    bool Claim(std::uint64_t start, std::uint64_t end)
    {
        const auto next = ranges_.lower_bound(start);
        if (next != ranges_.end() && next->first < end)
            return false;
        if (next != ranges_.begin() && std::prev(next)->second > start)
            return false;
        ranges_.emplace(start, end);
        return true;
    }

private:
    std::map<std::uint64_t, std::uint64_t> ranges_;  // start -> end
};

// Writes `size` bytes to the open output file; raises when they do not all
// reach it.
void WriteWhole(const Platform::TFile& file, const std::string& path, const void* data, std::size_t size)
{
    if (!Platform::WriteAll(file, data, size))
        Platform::RaiseWriteError(path, Platform::LastError());
}

// Makes the folders that entries go into, asking the file system about each
// folder once per extraction. The part a new folder shares with the last one
// made is there already, so only the parts below it are made; should that
// fail at once (a folder removed meanwhile), the folder is made from the top.
class TFolderMaker {
public:
    // `folder` ends with "/".
    void Make(const std::string& folder)
    {
        if (!made_.insert(folder).second)
            return;
        const std::size_t shared = SharedFolders(folder, last_);
        if (shared == folder.size())
            return;  // a folder above the last one made
        std::size_t reached = shared > 0 ? MakeFoldersBelow(folder, shared) : 0;
        if (reached == shared)
            reached = ForceFolders(folder);
        last_.assign(folder, 0, reached);
    }

private:
    // The length of the folders that both paths begin with, up to and
    // including their last shared "/"; 0 when none.
    static std::size_t SharedFolders(const std::string& a, const std::string& b)
    {
        const std::size_t common =
            static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first - a.begin());
        const std::size_t slash = common == 0 ? std::string::npos : a.rfind('/', common - 1);
        return slash == std::string::npos ? 0 : slash + 1;
    }

    std::unordered_set<std::string> made_;
    std::string last_;  // the part of the last folder asked for that is there
};

// The folder part of a path: up to and including its last "/".
std::string FolderPart(const std::string& path)
{
    return path.substr(0, path.rfind('/') + 1);
}

// Copies the entry's stored bytes into the file, a stretch at a time. False
// when the system could not read them from the book's image: pages that a
// shrunken book no longer has fail the write, a damaged book rather than a
// failed disk.
bool CopyStored(const TEntry& entry, const Platform::TFile& file, const std::string& path,
                const Platform::TFileImage& book)
{
    const TByteReader& data = entry.data;
    TPagesBehind behind(book, data.Data());
    for (std::uint64_t done = 0; done < data.Size();) {
        const std::uint64_t piece = std::min(kReleaseStep, data.Size() - done);
        if (!Platform::WriteAll(file, data.Data() + done, static_cast<std::size_t>(piece))) {
            const Platform::TError error = Platform::LastError();
            if (Platform::IsUnreadableSourceError(error))
                return false;
            Platform::RaiseWriteError(path, error);
        }
        done += piece;
        behind.Reached(done);
    }
    return true;
}

// Inflates the entry's data into the file through `buffer`, a piece at a
// time. True when the data ends exactly at the entry's uncompressed size.
bool InflateToFile(const TEntry& entry, const Platform::TFile& file, const std::string& path, TMemory& buffer,
                   const Platform::TFileImage& book)
{
    buffer.SetSize(kPieceSize);
    const TByteReader& data = entry.data;
    TZDecompressionStream stream(data.Data(), data.Size());
    stream.SourceLimit = static_cast<std::int32_t>(data.Size());
    TPagesBehind behind(book, data.Data());
    for (std::uint32_t left = entry.record.uncompressedSize; left > 0;) {
        const std::int32_t piece = static_cast<std::int32_t>(std::min<std::uint32_t>(left, kPieceSize));
        if (stream.Read(buffer.Data, piece) != piece)
            return false;
        WriteWhole(file, path, buffer.Data, static_cast<std::size_t>(piece));
        behind.Reached(static_cast<std::uint64_t>(stream.SourceUsed()));
        left -= static_cast<std::uint32_t>(piece);
    }
    std::uint8_t beyond;
    return stream.Read(&beyond, 1) == 0 && stream.AtEnd();
}

// Writes one file entry below `folder`, whose folder is there, from the
// book's image, and gives the file the entry's date and time. False when its
// deflated data is damaged or its stored data is no longer in the image; the
// file is then left empty.
bool WriteEntryFile(const TEntry& entry, const std::string& folder, TMemory& buffer,
                    const Platform::TFileImage& book)
{
    const TCentralRecord& record = entry.record;
    const std::string path = folder + entry.path;
    Platform::TFile file = Platform::CreateOutputFile(path);
    if (record.uncompressedSize != 0) {
        const bool whole = record.method == kMethodStored ? CopyStored(entry, file, path, book)
                                                          : InflateToFile(entry, file, path, buffer, book);
        if (!whole) {
            // What was written before the damage showed goes again.
            file.Close();
            Platform::CreateOutputFile(path);
            return false;
        }
    }
    // A stamp that names no moment (month 0, say) leaves the time of writing:
    // the content is what counts.
    Platform::SetModificationTime(file, LocalTimeOfDos(record.stamp));
    if (!file.Close())
        Platform::RaiseWriteError(path, Platform::LastError());
    return true;
}

// The first entry, in the directory's order, whose writing failed, and how:
// raised or damaged. Noted from any worker.
class TFirstFailure {
public:
    // The failed entry's place; past every entry while none failed.
    std::size_t Index() const { return index_; }

    // Entry `index` failed, raising `error` (null: damaged data).
    void Note(std::size_t index, std::exception_ptr error)
    {
        const std::lock_guard<std::mutex> lock(lock_);
        if (index >= index_)
            return;
        index_ = index;
        error_ = error;
    }

    // True when no entry failed; false for damaged data; raises again what
    // the first failed entry raised.
    bool Check() const
    {
        if (error_)
            std::rethrow_exception(error_);
        return index_ == kNone;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::atomic<std::size_t> index_{kNone};
    std::mutex lock_;
    std::exception_ptr error_;
};

// Writes the file entries below `folder`, whose folders are there, from the
// book's image on the workers that `work` asks for (the calling thread among
// them), each taking the next entry in the directory's order through a
// buffer of its own. A failed entry stops the taking
// of entries after it; those before it are still written, so the failure
// reported is the first in the directory's order whatever the timing. Once
// `work.Stop` holds true, the entry not taken counts as failed.
// False for damaged data; raises what the first failed entry raised.
bool WriteFiles(const std::vector<const TEntry*>& files, const std::string& folder, const TJobOptions& work,
                const Platform::TFileImage& book)
{
    TFirstFailure failure;
    std::atomic<std::size_t> next{0};
    const auto writeEntries = [&] {
        TMemory buffer;
        for (;;) {
            const std::size_t index = next++;
            if (index >= files.size() || index > failure.Index())
                return;
            if (work.Stop && *work.Stop) {
                failure.Note(index, nullptr);
                return;
            }
            try {
                if (!WriteEntryFile(*files[index], folder, buffer, book))
                    failure.Note(index, nullptr);
                else if (work.Progress)
                    work.Progress->Add(files[index]->record.uncompressedSize);
            } catch (...) {
                failure.Note(index, std::current_exception());
            }
        }
    };
    {
        const TWorkerThreads others(WorkerCount(work, files.size()) - 1, writeEntries);
        writeEntries();
    }
    return failure.Check();
}

// How the records of a central directory stand against the end record's count.
enum class TRecordCount { Matches, Damaged, TooMany };

// Walks the whole directory, record by record, and counts its records. The
// count matches when they are `count`; a whole number of 65,536 more is a
// count that wrapped past its 16 bits; any other number, or bytes that are
// no record, is a damaged directory.
TRecordCount CountRecords(TByteReader central, std::uint16_t count, TWalkedPages& walked)
{
    std::uint64_t records = 0;
    TCentralRecord record;
    while (central.Remaining() > 0) {
        if (!ReadCentralRecord(central, record))
            return TRecordCount::Damaged;
        ++records;
        walked.Read();
    }
    if (records == count)
        return TRecordCount::Matches;
    const bool wrapped = records > count && (records - count) % 0x10000 == 0;
    return wrapped ? TRecordCount::TooMany : TRecordCount::Damaged;
}

// Walks the central directory of the image and takes every entry, checked
// as UnzipToFolder says, in the directory's order. False at the first that
// fails a check, `result` then telling TooManyEntries from Failed. The walks
// tell `walked` of each record they read.
bool ListEntries(TByteReader& image, std::vector<TEntry>& entries, TWalkedPages& walked, TUnzipResult& result)
{
    result = TUnzipResult::Failed;
    if (image.U32At(0) != kLocalHeaderSignature)
        return false;
    TEndRecord end;
    if (FindEndRecord(image, end) != TEndRecordSearch::Found)
        return false;
    TByteReader central = image.Range(end.CentralOffset, end.CentralSize);
    switch (CountRecords(central, end.Count, walked)) {
    case TRecordCount::Matches:
        break;
    case TRecordCount::TooMany:
        result = TUnzipResult::TooManyEntries;
        return false;
    case TRecordCount::Damaged:
        return false;
    }
    TClaimedRanges claimed;
    entries.resize(end.Count);
    for (TEntry& entry : entries) {
        TCentralRecord& record = entry.record;
        if (!ReadCentralRecord(central, record) || (record.flags & kFlagEncrypted) != 0 ||
            (record.method != kMethodStored && record.method != kMethodDeflated) || !PlausibleSizes(record) ||
            !ReadEntry(image, record, entry) ||
            !claimed.Claim(record.localHeaderOffset,
                           static_cast<std::uint64_t>(entry.data.Data() - image.Data()) + entry.data.Size()))
            return false;
        walked.Read();
    }
    return true;
}

// True when the entry's data begins with `head`: its first bytes alone are
// inflated (or taken as stored), whatever its size.
bool BeginsWith(const TEntry& entry, std::string_view head)
{
    if (entry.record.uncompressedSize < head.size())
        return false;
    std::string first(head.size(), '\0');
    if (entry.record.method == kMethodStored) {
        first.assign(reinterpret_cast<const char*>(entry.data.Data()), head.size());
    } else {
        TZDecompressionStream stream(entry.data.Data(), entry.data.Size());
        stream.SourceLimit = static_cast<std::int32_t>(entry.data.Size());
        if (stream.Read(first.data(), static_cast<std::int32_t>(head.size())) !=
            static_cast<std::int32_t>(head.size()))
            return false;
    }
    return first == head;
}

// The last file entry whose path is `path`; null when there is none.
const TEntry* FindFileEntry(const std::vector<TEntry>& entries, const std::string& path)
{
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        if (!entry->isFolder && entry->path == path)
            return &*entry;
    return nullptr;
}

// True when the entry is the required one, which is checked but never written.
bool IsRequired(const TEntry& entry, const TRequiredEntry* required)
{
    return required && !entry.isFolder && entry.path == required->Path;
}

// Checks that the file system can keep every path that will be written: each
// part a name it keeps, and no two spellings of one file (on a system that
// ignores case, "Text/a.html" and "text/b.html" would share one folder, and
// the next save would rename one of them). False, with the entry and the
// problem in `outcome`, at the first that fails.
bool NamesKept(const std::vector<TEntry>& entries, const TRequiredEntry* required, TUnzipOutcome& outcome)
{
    // The paths as a tree of parts: (folder's node, the part's collision key)
    // -> (the part's node, the part as first spelled). Node 0 is the target
    // folder. Each part is looked at once, however deep the path.
    std::map<std::pair<std::size_t, std::string>, std::pair<std::size_t, std::string>> parts;
    for (const TEntry& entry : entries) {
        if (IsRequired(entry, required))
            continue;
        std::size_t node = 0;
        for (std::size_t start = 0; start < entry.path.size();) {
            const std::size_t end = std::min(entry.path.find('/', start), entry.path.size());
            const std::string part = entry.path.substr(start, end - start);
            start = end + 1;
            std::string problem = Platform::NameProblem(part);
            if (problem.empty()) {
                const auto& [found, spelling] =
                    parts.try_emplace({node, Platform::CollisionKey(part)}, parts.size() + 1, part).first->second;
                if (spelling != part)
                    problem = "is the same name as \"" + spelling + "\"";
                node = found;
            }
            if (!problem.empty()) {
                outcome.Entry = entry.path;
                outcome.Problem = "\"" + part + "\" " + problem;
                return false;
            }
        }
    }
    return true;
}

// True when `path` (an entry's, below the target folder) or a folder on it is
// the path of one of `files`.
bool TakesFilePath(const std::string& path, const std::unordered_set<std::string>& files)
{
    if (files.empty())
        return false;
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (files.count(path.substr(0, slash)) != 0)
            return true;
    return files.count(path) != 0;
}

// Writes the entries but the required one, in runs in the directory's order:
// within a run no entry takes the path of a file before it, or a folder on
// such a path, so making a run's folders first and then writing its files
// side by side ends as writing its entries one by one would (a file, then a
// file below it, fails the second as it would). False for damaged data;
// raises what the first failed entry raised.
bool ExtractEntries(const std::vector<TEntry>& entries, const TRequiredEntry* required, const std::string& folder,
                    const TJobOptions& work, const Platform::TFileImage& book)
{
    TFolderMaker folders;
    std::vector<const TEntry*> files;
    std::unordered_set<std::string> filePaths;
    for (const TEntry& entry : entries) {
        if (IsRequired(entry, required))
            continue;
        if (TakesFilePath(entry.path, filePaths)) {
            if (!WriteFiles(files, folder, work, book))
                return false;
            files.clear();
            filePaths.clear();
        }
        const std::string path = folder + entry.path;
        if (entry.isFolder) {
            folders.Make(path.back() == '/' ? path : path + '/');
        } else {
            folders.Make(FolderPart(path));
            files.push_back(&entry);
            filePaths.insert(entry.path);
        }
    }
    return WriteFiles(files, folder, work, book);
}

// Starts counting the bytes of the files to be written towards `progress`.
void StartProgress(const std::vector<TEntry>& entries, const TRequiredEntry* required, TProgress* progress)
{
    if (!progress)
        return;
    std::uint64_t total = 0;
    for (const TEntry& entry : entries)
        if (!entry.isFolder && !IsRequired(entry, required))
            total += entry.record.uncompressedSize;
    progress->Start(total);
}

// UnzipToFolder, with an optional required entry.
TUnzipOutcome Unzip(const Platform::TFile& archive, const std::string& folder, const TRequiredEntry* required,
                    const TJobOptions& work)
{
    TUnzipOutcome outcome;
    Platform::TFileImage imageFile;
    if (!imageFile.Load(archive) || imageFile.Size() == 0 || imageFile.Size() >= kArchiveLimit)
        return outcome;
    TByteReader image(imageFile.Data(), imageFile.Size());
    std::vector<TEntry> entries;
    {
        TWalkedPages walked(imageFile);
        if (!ListEntries(image, entries, walked, outcome.Result))
            return outcome;
    }
    if (required) {
        const TEntry* entry = FindFileEntry(entries, required->Path);
        const bool found = entry && BeginsWith(*entry, required->Head);
        if (imageFile.Damaged())
            return outcome;
        if (!found) {
            outcome.Result = TUnzipResult::RequiredMissing;
            return outcome;
        }
    }
    if (!NamesKept(entries, required, outcome)) {
        outcome.Result = TUnzipResult::NameNotKept;
        return outcome;
    }

    StartProgress(entries, required, work.Progress);
    if (!ExtractEntries(entries, required, folder, work, imageFile))
        return outcome;
    if (!imageFile.Damaged())
        outcome.Result = TUnzipResult::Unzipped;
    return outcome;
}

}  // namespace

bool UnzipToFolder(const Platform::TFile& archive, const std::string& folder, const TJobOptions& work)
{
    return Unzip(archive, folder, nullptr, work).Result == TUnzipResult::Unzipped;
}

TUnzipOutcome UnzipToFolder(const Platform::TFile& archive, const std::string& folder, const TRequiredEntry& required,
                            const TJobOptions& work)
{
    return Unzip(archive, folder, &required, work);
}

TZDecompressionStream::TZDecompressionStream(const std::uint8_t* source, std::uint64_t size)
    : source_(source), sourceSize_(size)
{
    const int result = inflateInit2(&zstream_, kRawDeflateWindowBits);
    if (result == Z_MEM_ERROR)
        throw Platform::EOutOfMemory();
    started_ = result == Z_OK;
}

TZDecompressionStream::~TZDecompressionStream()
{
    if (started_)
        inflateEnd(&zstream_);
}

std::int32_t TZDecompressionStream::Read(void* buffer, std::int32_t count)
{
    if (!started_ || count < 0)
        return -1;
    zstream_.next_out = static_cast<Bytef*>(buffer);
    zstream_.avail_out = static_cast<uInt>(count);
    while (zstream_.avail_out > 0 && !atEnd_) {
        if (zstream_.avail_in == 0 && !Refill())
            break;
        // Z_FINISH flushes nothing more than Z_NO_FLUSH would; it tells zlib
        // that a stream ending within this call needs no sliding window, which
        // spares copying the last 32 KiB of output into one.
        const uInt roomBefore = zstream_.avail_out;
        const uInt inputBefore = zstream_.avail_in;
        const int result = inflate(&zstream_, Z_FINISH);
        if (result == Z_STREAM_END)
            atEnd_ = true;
        else if (result == Z_BUF_ERROR) {
            // The room or the input ran out first; only no progress at all ends the read.
            if (zstream_.avail_out == roomBefore && zstream_.avail_in == inputBefore)
                break;
        } else if (result != Z_OK)
            return -1;
    }
    return count - static_cast<std::int32_t>(zstream_.avail_out);
}

bool TZDecompressionStream::Refill()
{
    // The rest is read where it lies, in one piece, within SourceLimit and
    // within the source: one inflate call can then deliver a whole entry.
    std::uint64_t piece = SourceCount < SourceLimit ? static_cast<std::uint64_t>(SourceLimit - SourceCount) : 0;
    if (piece > sourceSize_ - static_cast<std::uint64_t>(SourceCount))
        piece = sourceSize_ - static_cast<std::uint64_t>(SourceCount);
    if (piece == 0)
        return false;
    zstream_.next_in = const_cast<Bytef*>(source_ + SourceCount);
    zstream_.avail_in = static_cast<uInt>(piece);
    SourceCount += static_cast<std::int32_t>(piece);
    return true;
}
