#include "zip/unzip.h"

#include <algorithm>
#include <iterator>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <unordered_map>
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

// ---------------------------------------------------------------- why an archive is refused

// The sentences of TUnzipOutcome::Reason, each about the archive, in one
// place. `name` is an entry's name as the archive holds it; `at` a byte's
// offset in the file.
namespace Reason {

std::string Unreadable(Platform::TError error)
{
    return "It cannot be read: " + Platform::ErrorText(error) + ".";
}
std::string TooLarge()
{
    return "It is larger than Quorl EPUB can read (4 GiB).";
}
std::string EmptyFile()
{
    return "It is an empty file.";
}
std::string NotZip()
{
    return "It is not a ZIP archive.";
}
std::string EmptyZip()
{
    return "It is an empty ZIP archive.";
}
std::string NoDirectory()
{
    return "Its directory cannot be found: the file may be cut short or damaged.";
}
std::string Zip64()
{
    return "It is a ZIP64 archive, which Quorl EPUB cannot read.";
}
std::string DirectoryDamaged(std::uint64_t at)
{
    return "Its directory is damaged at byte " + GroupedNumber(at) + ".";
}
std::string Miscounted(std::uint64_t records, std::uint16_t count)
{
    return "Its directory holds " + GroupedNumber(records) + (records == 1 ? " entry" : " entries") +
           ", but its end record counts " + GroupedNumber(count) + ".";
}
std::string TooManyEntries()
{
    return "It holds more entries than Quorl EPUB can save (65,535).";
}
std::string EntryDamaged(const std::string& name, std::uint64_t at)
{
    return "The entry " + QuotedName(name) + " is damaged at byte " + GroupedNumber(at) + ".";
}
std::string DataDamaged(const std::string& name, std::uint64_t at)
{
    return "The data of the entry " + QuotedName(name) + ", which begins at byte " + GroupedNumber(at) +
           ", is damaged.";
}
std::string Encrypted(const std::string& name)
{
    return "The entry " + QuotedName(name) + " is encrypted, which Quorl EPUB cannot read.";
}
std::string Method(const std::string& name, std::uint16_t method)
{
    return "The entry " + QuotedName(name) + " is compressed by method " + std::to_string(method) +
           ", which Quorl EPUB cannot read.";
}
std::string EntryTooLarge(const std::string& name)
{
    return "The entry " + QuotedName(name) + " is larger than Quorl EPUB can read (2 GiB).";
}
std::string ImpossibleSizes(const std::string& name)
{
    return "The entry " + QuotedName(name) + " claims a size that its data cannot give.";
}
std::string Outside(const std::string& name)
{
    return "The entry " + QuotedName(name) + " would be written outside the book's folder.";
}
std::string NulInName(const std::string& name)
{
    return "The entry " + QuotedName(name) + " has a NUL byte in its name.";
}
std::string SharesBytes(const std::string& name)
{
    return "The entry " + QuotedName(name) + " shares its bytes with an earlier entry.";
}
std::string Shrank()
{
    return "It shrank while it was read.";
}
std::string Stopped()
{
    return "Its unpacking was stopped.";
}

}  // namespace Reason

// What the walk takes from a central directory record.
struct TCentralRecord {
    std::uint64_t at = 0;  // the record's offset in the file
    TByteReader name;      // the entry's name, as its bytes
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    TDosDateTime stamp;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint32_t localHeaderOffset = 0;
};

// The bytes of a name as a string.
std::string NameOf(const TByteReader& name)
{
    return std::string(reinterpret_cast<const char*>(name.Data()), static_cast<std::size_t>(name.Size()));
}

// An entry as it is to be written: where it goes and its bytes in the image.
struct TEntry {
    TCentralRecord record;
    std::string path;  // relative to the target folder, "/"-separated
    bool isFolder = false;
    TByteReader data;           // the compressed (or stored) bytes
    std::uint64_t dataAt = 0;   // where they begin in the file
    std::uint32_t dataCrc = 0;  // their CRC-32, once written with it asked for
};

// Reads the next central record of the directory that begins at byte
// `centralAt` of the file and steps past its name, extra field and comment.
// False when it does not fit or is no central record.
bool ReadCentralRecord(TByteReader& central, std::uint64_t centralAt, TCentralRecord& record)
{
    record.at = centralAt + central.Position();
    TByteReader fixed = central.Take(kCentralHeaderSize);
    if (fixed.U32At(kCentralSignatureOffset) != kCentralHeaderSignature)
        return false;
    record.flags = fixed.U16At(kCentralFlagsOffset);
    record.method = fixed.U16At(kCentralMethodOffset);
    record.stamp.time = fixed.U16At(kCentralTimeOffset);
    record.stamp.date = fixed.U16At(kCentralDateOffset);
    record.crc = fixed.U32At(kCentralCrcOffset);
    record.compressedSize = fixed.U32At(kCentralCompressedSizeOffset);
    record.uncompressedSize = fixed.U32At(kCentralUncompressedSizeOffset);
    record.localHeaderOffset = fixed.U32At(kCentralLocalHeaderOffset);
    record.name = central.Take(fixed.U16At(kCentralNameLengthOffset));
    central.Skip(std::uint64_t{fixed.U16At(kCentralExtraLengthOffset)} + fixed.U16At(kCentralCommentLengthOffset));
    return fixed.Ok() && central.Ok();
}

// True when both of the entry's sizes are below 2 GiB.
bool WithinEntryLimit(const TCentralRecord& record)
{
    return record.compressedSize < kEntryLimit && record.uncompressedSize < kEntryLimit;
}

// Sizes that the entry's data can really have: a stored entry's two sizes
// equal; a deflated entry no larger than its data could inflate to. An empty
// file needs no data, whatever its compressed size says.
bool PlausibleSizes(const TCentralRecord& record)
{
    if (record.uncompressedSize == 0)
        return true;
    if (record.method == kMethodStored)
        return record.compressedSize == record.uncompressedSize;
    return record.uncompressedSize <= record.compressedSize * kMaxDeflateRatio + kDeflateSlack;
}

// Turns an entry name into a path below the target folder. "/" and "\"
// separate parts; empty and "." parts are dropped (so leading and doubled
// separators too); a name whose last part is empty or "." names a folder.
// False, with the reason, for a NUL byte or a ".." part.
bool EntryPath(const std::string& name, std::string& path, bool& isFolder, std::string& reason)
{
    if (name.find('\0') != std::string::npos) {
        reason = Reason::NulInName(name);
        return false;
    }
    path.clear();
    std::size_t start = 0;
    std::string part;
    for (;;) {
        const std::size_t end = name.find_first_of("/\\", start);
        part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") {
            reason = Reason::Outside(name);
            return false;
        }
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
// False, with the reason, when they do not fit in the file: the record whose
// numbers point outside it is the damaged one, the central record for the
// header and the data, the local header for its own name and extra field.
bool ReadEntry(const TByteReader& image, const TCentralRecord& record, TEntry& entry, std::string& reason)
{
    const std::uint64_t headerAt = record.localHeaderOffset;
    const std::uint64_t nameAt = headerAt + kLocalHeaderSize;
    if (!RangeFits(image.Size(), headerAt, kLocalHeaderSize)) {
        reason = Reason::EntryDamaged(NameOf(record.name), record.at);
        return false;
    }
    TByteReader header(image.Data() + headerAt, kLocalHeaderSize);
    const std::uint64_t nameLength = header.U16At(kLocalNameLengthOffset);
    entry.dataAt = nameAt + nameLength + header.U16At(kLocalExtraLengthOffset);
    if (!RangeFits(image.Size(), nameAt, entry.dataAt - nameAt)) {
        reason = Reason::EntryDamaged(NameOf(record.name), headerAt);
        return false;
    }
    if (!RangeFits(image.Size(), entry.dataAt, record.compressedSize)) {
        reason = Reason::EntryDamaged(NameOf(record.name), record.at);
        return false;
    }
    entry.data = TByteReader(image.Data() + entry.dataAt, record.compressedSize);
    const std::string name(reinterpret_cast<const char*>(image.Data() + nameAt), nameLength);
    return EntryPath(name, entry.path, entry.isFolder, reason);
}

// Lets the pages of the book go that a walk has read: all of them, after
// every kRecordsPerRelease records and when the walk ends, so that a walk
// over a large book holds few at once (those read again come back from the
// file).
class TWalkedPages {
public:
    explicit TWalkedPages(const Platform::TFileImage& book) : Book(book) {}
    ~TWalkedPages() { Book.ReleasePages(0, Book.Size()); }
    TWalkedPages(const TWalkedPages&) = delete;
    TWalkedPages& operator=(const TWalkedPages&) = delete;

    // One more record was read.
    void Read()
    {
        if (++Records % kRecordsPerRelease == 0)
            Book.ReleasePages(0, Book.Size());
    }

private:
    const Platform::TFileImage& Book;
    std::uint64_t Records = 0;
};

// Lets the pages of the book go that one worker has read, whenever it has
// read kReleaseStep bytes more, and the rest when it is done: the whole span
// from the lowest to the highest byte read since the last release. Entries
// come in the book's order, so the span stays close to what was read; pages
// of another worker's entry inside it come back from the file when read
// again. Small entries thus cost no system call each.
class TPagesBehind {
public:
    explicit TPagesBehind(const Platform::TFileImage& book) : Book(book) {}
    ~TPagesBehind() { Release(); }
    TPagesBehind(const TPagesBehind&) = delete;
    TPagesBehind& operator=(const TPagesBehind&) = delete;

    // The reader of the data at `start` (a pointer into the book's image) is
    // `read` bytes past it.
    void Reached(const std::uint8_t* start, std::uint64_t read)
    {
        const auto at = static_cast<std::uint64_t>(start - Book.Data());
        if (at != ReaderAt) {
            ReaderAt = at;
            ReaderDone = 0;
        }
        Pending += read - ReaderDone;
        ReaderDone = read;
        Low = std::min(Low, at);
        High = std::max(High, at + read);
        if (Pending >= kReleaseStep)
            Release();
    }

private:
    void Release()
    {
        if (High > Low)
            Book.ReleasePages(Low, High - Low);
        Low = UINT64_MAX;
        High = 0;
        Pending = 0;
    }

    const Platform::TFileImage& Book;
    std::uint64_t ReaderAt = UINT64_MAX;       // where the data of the entry being read begins
    std::uint64_t ReaderDone = 0;              // its bytes read so far
    std::uint64_t Pending = 0;                 // bytes read since the last release
    std::uint64_t Low = UINT64_MAX, High = 0;  // the span they lie in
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
        const auto next = Ranges.lower_bound(start);
        if (next != Ranges.end() && next->first < end)
            return false;
        if (next != Ranges.begin() && std::prev(next)->second > start)
            return false;
        Ranges.emplace(start, end);
        return true;
    }

private:
    std::map<std::uint64_t, std::uint64_t> Ranges;  // start -> end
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
        if (!Made.insert(folder).second)
            return;
        const std::size_t shared = SharedFolders(folder, Last);
        if (shared == folder.size())
            return;  // a folder above the last one made
        std::size_t reached = shared > 0 ? MakeFoldersBelow(folder, shared) : 0;
        if (reached == shared)
            reached = ForceFolders(folder);
        Last.assign(folder, 0, reached);
    }

private:
    // The length of the folders that both paths begin with, up to and
    // including their last shared "/"; 0 when none.
    static std::size_t SharedFolders(const std::string& a, const std::string& b)
    {
        const std::size_t common = static_cast<std::size_t>(
            std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first - a.begin());
        const std::size_t slash = common == 0 ? std::string::npos : a.rfind('/', common - 1);
        return slash == std::string::npos ? 0 : slash + 1;
    }

    std::unordered_set<std::string> Made;
    std::string Last;  // the part of the last folder asked for that is there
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
bool CopyStored(const TEntry& entry, const Platform::TFile& file, const std::string& path, TPagesBehind& behind)
{
    const TByteReader& data = entry.data;
    for (std::uint64_t done = 0; done < data.Size();) {
        const std::uint64_t piece = std::min(kReleaseStep, data.Size() - done);
        if (!Platform::WriteAll(file, data.Data() + done, static_cast<std::size_t>(piece))) {
            const Platform::TError error = Platform::LastError();
            if (Platform::IsUnreadableSourceError(error))
                return false;
            Platform::RaiseWriteError(path, error);
        }
        done += piece;
        behind.Reached(data.Data(), done);
    }
    return true;
}

// Inflates the entry's data into the file through `buffer`, a piece at a
// time. True when the data ends exactly at the entry's uncompressed size.
bool InflateToFile(const TEntry& entry, const Platform::TFile& file, const std::string& path, TMemory& buffer,
                   TPagesBehind& behind)
{
    buffer.SetSize(kPieceSize);
    const TByteReader& data = entry.data;
    TZDecompressionStream stream(data.Data(), data.Size());
    stream.SourceLimit = static_cast<std::int32_t>(data.Size());
    for (std::uint32_t left = entry.record.uncompressedSize; left > 0;) {
        const std::int32_t piece = static_cast<std::int32_t>(std::min<std::uint32_t>(left, kPieceSize));
        if (stream.Read(buffer.Data, piece) != piece)
            return false;
        WriteWhole(file, path, buffer.Data, static_cast<std::size_t>(piece));
        behind.Reached(data.Data(), static_cast<std::uint64_t>(stream.SourceUsed()));
        left -= static_cast<std::uint32_t>(piece);
    }
    std::uint8_t beyond;
    return stream.Read(&beyond, 1) == 0 && stream.AtEnd();
}

// Writes one file entry below `folder`, whose folder is there, from the
// book's image, and gives the file the entry's date and time; with
// `dataCrc`, notes the CRC-32 of its data in the entry. False, with the
// reason, when its deflated data is damaged or its stored data is no longer
// in the image; the file is then left empty.
bool WriteEntryFile(TEntry& entry, const std::string& folder, bool dataCrc, TMemory& buffer, TPagesBehind& behind,
                    std::string& reason)
{
    const TCentralRecord& record = entry.record;
    const std::string path = folder + entry.path;
    Platform::TFile file = Platform::CreateOutputFile(path);
    if (record.uncompressedSize != 0) {
        const bool whole = record.method == kMethodStored ? CopyStored(entry, file, path, behind)
                                                          : InflateToFile(entry, file, path, buffer, behind);
        if (!whole) {
            reason = record.method == kMethodStored ? Reason::Shrank()
                                                    : Reason::DataDamaged(NameOf(record.name), entry.dataAt);
            // What was written before the damage showed goes again.
            file.Close();
            Platform::CreateOutputFile(path);
            return false;
        }
    }
    if (dataCrc)
        entry.dataCrc =
            static_cast<std::uint32_t>(crc32_z(0, entry.data.Data(), static_cast<std::size_t>(entry.data.Size())));
    // A stamp that names no moment (month 0, say) leaves the time of writing:
    // the content is what counts.
    Platform::SetModificationTime(file, LocalTimeOfDos(record.stamp));
    if (!file.Close())
        Platform::RaiseWriteError(path, Platform::LastError());
    return true;
}

// The first entry, in the directory's order, whose writing failed, and how:
// raised, or refused for a reason. Noted from any worker.
class TFirstFailure {
public:
    // The failed entry's place; past every entry while none failed.
    std::size_t Index() const { return FileIndex; }

    // Entry `index` failed, raising `error`, or (null) for `reason`.
    void Note(std::size_t index, std::exception_ptr error, std::string reason = {})
    {
        const std::lock_guard<std::mutex> lock(Lock);
        if (index >= FileIndex)
            return;
        FileIndex = index;
        Error = error;
        FailureReason = std::move(reason);
    }

    // True when no entry failed; false, with the first failed entry's
    // reason, when it was refused; raises again what it raised.
    bool Check(std::string& reason) const
    {
        if (Error)
            std::rethrow_exception(Error);
        reason = FailureReason;
        return FileIndex == kNone;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::atomic<std::size_t> FileIndex{kNone};
    std::mutex Lock;
    std::exception_ptr Error;
    std::string FailureReason;
};

// Writes the file entries below `folder`, whose folders are there, from the
// book's image on the workers that `work` asks for (the calling thread among
// them), each taking the next entry in the directory's order through a
// buffer of its own. A failed entry stops the taking
// of entries after it; those before it are still written, so the failure
// reported is the first in the directory's order whatever the timing. Once
// `work.Stop` holds true, the entry not taken counts as failed.
// False, with the reason, for damaged data or a stop; raises what the first
// failed entry raised. `dataCrc` as for WriteEntryFile.
bool WriteFiles(const std::vector<TEntry*>& files, const std::string& folder, bool dataCrc, const TJobOptions& work,
                const Platform::TFileImage& book, std::string& reason)
{
    TFirstFailure failure;
    std::atomic<std::size_t> next{0};
    const auto writeEntries = [&] {
        TMemory buffer;
        TPagesBehind behind(book);
        for (;;) {
            const std::size_t index = next++;
            if (index >= files.size() || index > failure.Index())
                return;
            if (work.Stop && *work.Stop) {
                failure.Note(index, nullptr, Reason::Stopped());
                return;
            }
            try {
                std::string refused;
                if (!WriteEntryFile(*files[index], folder, dataCrc, buffer, behind, refused))
                    failure.Note(index, nullptr, std::move(refused));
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
    return failure.Check(reason);
}

// Walks the whole directory `central`, which begins at byte `centralAt` of
// the file, record by record, and checks its records against the end
// record's `count`: a whole number of 65,536 more is a count that wrapped
// past its 16 bits (TooManyEntries); any other number, or bytes that are no
// record, is a damaged directory. False, with the reason, when they fail.
bool CountRecords(TByteReader central, std::uint64_t centralAt, std::uint16_t count, TWalkedPages& walked,
                  TUnzipOutcome& outcome)
{
    std::uint64_t records = 0;
    TCentralRecord record;
    while (central.Remaining() > 0) {
        if (!ReadCentralRecord(central, centralAt, record)) {
            outcome.Reason = Reason::DirectoryDamaged(record.at);
            return false;
        }
        ++records;
        walked.Read();
    }
    if (records == count)
        return true;
    if (records > count && (records - count) % 0x10000 == 0) {
        outcome.Result = TUnzipResult::TooManyEntries;
        outcome.Reason = Reason::TooManyEntries();
    } else {
        outcome.Reason = Reason::Miscounted(records, count);
    }
    return false;
}

// Finds the end record and the central directory that it names. False,
// with the reason, when the image is no ZIP archive or none that is read.
bool FindDirectory(TByteReader& image, TEndRecord& end, std::string& reason)
{
    const std::uint32_t signature = image.U32At(0);
    if (signature != kLocalHeaderSignature) {
        reason = signature == kEndRecordSignature ? Reason::EmptyZip() : Reason::NotZip();
        return false;
    }
    switch (FindEndRecord(image, end)) {
    case TEndRecordSearch::Found: return true;
    case TEndRecordSearch::Zip64: reason = Reason::Zip64(); return false;
    case TEndRecordSearch::None: break;
    }
    reason = Reason::NoDirectory();
    return false;
}

// Checks an entry whose central record is read, as UnzipToFolder says, and
// takes its local header. False, with the reason, at the first check that
// fails; `claimed` holds the byte ranges of the entries before it.
bool TakeEntry(const TByteReader& image, TEntry& entry, TClaimedRanges& claimed, std::string& reason)
{
    const TCentralRecord& record = entry.record;
    const auto refuse = [&](std::string why) {
        reason = std::move(why);
        return false;
    };
    if ((record.flags & kFlagEncrypted) != 0)
        return refuse(Reason::Encrypted(NameOf(record.name)));
    if (record.method != kMethodStored && record.method != kMethodDeflated)
        return refuse(Reason::Method(NameOf(record.name), record.method));
    if (!WithinEntryLimit(record))
        return refuse(Reason::EntryTooLarge(NameOf(record.name)));
    if (!PlausibleSizes(record))
        return refuse(Reason::ImpossibleSizes(NameOf(record.name)));
    if (!ReadEntry(image, record, entry, reason))
        return false;
    if (!claimed.Claim(record.localHeaderOffset, entry.dataAt + entry.data.Size()))
        return refuse(Reason::SharesBytes(NameOf(record.name)));
    return true;
}

// Walks the central directory of the image and takes every entry, checked
// as UnzipToFolder says, in the directory's order. False at the first that
// fails a check, `outcome` then holding the result (Failed or
// TooManyEntries) and the reason. The walks tell `walked` of each record
// they read.
bool ListEntries(TByteReader& image, std::vector<TEntry>& entries, TWalkedPages& walked, TUnzipOutcome& outcome)
{
    outcome.Result = TUnzipResult::Failed;
    TEndRecord end;
    if (!FindDirectory(image, end, outcome.Reason))
        return false;
    TByteReader central = image.Range(end.CentralOffset, end.CentralSize);
    if (!CountRecords(central, end.CentralOffset, end.Count, walked, outcome))
        return false;
    TClaimedRanges claimed;
    entries.resize(end.Count);
    for (TEntry& entry : entries) {
        if (!ReadCentralRecord(central, end.CentralOffset, entry.record)) {
            outcome.Reason = Reason::DirectoryDamaged(entry.record.at);
            return false;
        }
        if (!TakeEntry(image, entry, claimed, outcome.Reason))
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
        if (stream.Read(first.data(), static_cast<std::int32_t>(head.size())) != static_cast<std::int32_t>(head.size()))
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
// file below it, fails the second as it would). False, with the reason, for
// damaged data or a stop; raises what the first failed entry raised.
// `dataCrc` as for WriteEntryFile.
bool ExtractEntries(std::vector<TEntry>& entries, const TRequiredEntry* required, const std::string& folder,
                    bool dataCrc, const TJobOptions& work, const Platform::TFileImage& book, std::string& reason)
{
    TFolderMaker folders;
    std::vector<TEntry*> files;
    std::unordered_set<std::string> filePaths;
    for (TEntry& entry : entries) {
        if (IsRequired(entry, required))
            continue;
        if (TakesFilePath(entry.path, filePaths)) {
            if (!WriteFiles(files, folder, dataCrc, work, book, reason))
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
    return WriteFiles(files, folder, dataCrc, work, book, reason);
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

// True when the image can hold an archive: not empty, below 4 GiB; else
// false, with the reason.
bool ImageFits(const Platform::TFileImage& image, std::string& reason)
{
    if (image.Size() == 0)
        reason = Reason::EmptyFile();
    else if (image.Size() >= kArchiveLimit)
        reason = Reason::TooLarge();
    else
        return true;
    return false;
}

// Takes the archive's whole content into `image`. False, with the reason,
// when it cannot be read, is empty or 4 GiB or more.
bool LoadImage(const Platform::TFile& archive, Platform::TFileImage& image, std::string& reason)
{
    if (!image.Load(archive)) {
        const Platform::TError error = Platform::LastError();
        const bool tooLarge = error.code == Platform::ErrorOf(Platform::TErrorKind::FileTooLarge).code;
        reason = tooLarge ? Reason::TooLarge() : Reason::Unreadable(error);
        return false;
    }
    return ImageFits(image, reason);
}

// Takes every entry of the archive in `imageFile` and makes every check that
// comes before the first file is written (UnzipToFolder). False, with the
// outcome, at the first that fails, and for a file that shrank meanwhile.
bool ExamineEntries(const Platform::TFileImage& imageFile, const TRequiredEntry* required, std::vector<TEntry>& entries,
                    TUnzipOutcome& outcome)
{
    TByteReader image(imageFile.Data(), imageFile.Size());
    {
        TWalkedPages walked(imageFile);
        if (!ListEntries(image, entries, walked, outcome))
            return false;
    }
    if (required) {
        const TEntry* entry = FindFileEntry(entries, required->Path);
        if (!entry || !BeginsWith(*entry, required->Head)) {
            outcome.Result = TUnzipResult::RequiredMissing;
            return false;
        }
    }
    if (!NamesKept(entries, required, outcome)) {
        outcome.Result = TUnzipResult::NameNotKept;
        return false;
    }
    return !imageFile.Damaged();
}

// The files that unpacking the entries writes: the last file entry of each
// path, the required one aside, in the directory's order.
std::vector<TArchiveFile> FilesOf(const std::vector<TEntry>& entries, const TRequiredEntry* required)
{
    std::unordered_map<std::string, std::size_t> last;
    for (std::size_t index = 0; index < entries.size(); ++index)
        if (!entries[index].isFolder && !IsRequired(entries[index], required))
            last[entries[index].path] = index;
    std::vector<TArchiveFile> files;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const TEntry& entry = entries[index];
        const auto found = last.find(entry.path);
        if (found == last.end() || found->second != index)
            continue;
        const TCentralRecord& record = entry.record;
        files.push_back({entry.path, NameOf(record.name), record.method, record.stamp, record.crc,
                         record.compressedSize, record.uncompressedSize, entry.dataAt, entry.dataCrc});
    }
    return files;
}

// Unpacks the archive in `imageFile` as UnzipToFolder says, with an
// optional required entry, the files written going to `written` when given;
// the caller tells a file that shrank meanwhile.
TUnzipOutcome UnzipImage(const Platform::TFileImage& imageFile, const std::string& folder,
                         const TRequiredEntry* required, const TJobOptions& work, std::vector<TArchiveFile>* written)
{
    TUnzipOutcome outcome;
    std::vector<TEntry> entries;
    // Nothing is written from a file that shrank while it was looked at.
    if (!ExamineEntries(imageFile, required, entries, outcome))
        return outcome;

    StartProgress(entries, required, work.Progress);
    if (!ExtractEntries(entries, required, folder, written != nullptr, work, imageFile, outcome.Reason))
        return outcome;
    outcome.Result = TUnzipResult::Unzipped;
    if (written)
        *written = FilesOf(entries, required);
    return outcome;
}

// UnzipToFolder, with an optional required entry.
TUnzipOutcome Unzip(const Platform::TFile& archive, const std::string& folder, const TRequiredEntry* required,
                    const TJobOptions& work, std::vector<TArchiveFile>* written)
{
    TUnzipOutcome outcome;
    Platform::TFileImage imageFile;
    if (!LoadImage(archive, imageFile, outcome.Reason))
        return outcome;
    outcome = UnzipImage(imageFile, folder, required, work, written);
    // A file that shrank while it was read shows zeros where its bytes were:
    // whatever was found in them, the shrinking is what went wrong.
    if (imageFile.Damaged())
        outcome = {TUnzipResult::Failed, "", "", Reason::Shrank()};
    return outcome;
}

}  // namespace

TUnzipOutcome UnzipToFolder(const Platform::TFile& archive, const std::string& folder, const TRequiredEntry& required,
                            const TJobOptions& work, std::vector<TArchiveFile>* written)
{
    return Unzip(archive, folder, required.Path.empty() ? nullptr : &required, work, written);
}

TUnzipOutcome ListArchiveFiles(const Platform::TFile& archive, const TRequiredEntry& required,
                               Platform::TFileImage& image, std::vector<TArchiveFile>& files)
{
    TUnzipOutcome outcome;
    if (!LoadImage(archive, image, outcome.Reason))
        return outcome;
    const TRequiredEntry* wanted = required.Path.empty() ? nullptr : &required;
    std::vector<TEntry> entries;
    if (ExamineEntries(image, wanted, entries, outcome)) {
        outcome.Result = TUnzipResult::Unzipped;
        files = FilesOf(entries, wanted);
    }
    if (image.Damaged())
        outcome = {TUnzipResult::Failed, "", "", Reason::Shrank()};
    return outcome;
}

TZDecompressionStream::TZDecompressionStream(const std::uint8_t* source, std::uint64_t size)
    : Source(source), SourceSize(size)
{
    const int result = inflateInit2(&Zstream, kRawDeflateWindowBits);
    if (result == Z_MEM_ERROR)
        throw Platform::EOutOfMemory();
    StartedAny = result == Z_OK;
}

TZDecompressionStream::~TZDecompressionStream()
{
    if (StartedAny)
        inflateEnd(&Zstream);
}

std::int32_t TZDecompressionStream::Read(void* buffer, std::int32_t count)
{
    if (!StartedAny || count < 0)
        return -1;
    Zstream.next_out = static_cast<Bytef*>(buffer);
    Zstream.avail_out = static_cast<uInt>(count);
    while (Zstream.avail_out > 0 && !ReachedEnd) {
        if (Zstream.avail_in == 0 && !Refill())
            break;
        // Z_FINISH flushes nothing more than Z_NO_FLUSH would; it tells zlib
        // that a stream ending within this call needs no sliding window, which
        // spares copying the last 32 KiB of output into one.
        const uInt roomBefore = Zstream.avail_out;
        const uInt inputBefore = Zstream.avail_in;
        const int result = inflate(&Zstream, Z_FINISH);
        if (result == Z_STREAM_END)
            ReachedEnd = true;
        else if (result == Z_BUF_ERROR) {
            // The room or the input ran out first; only no progress at all ends the read.
            if (Zstream.avail_out == roomBefore && Zstream.avail_in == inputBefore)
                break;
        } else if (result != Z_OK)
            return -1;
    }
    return count - static_cast<std::int32_t>(Zstream.avail_out);
}

bool TZDecompressionStream::Refill()
{
    // The rest is read where it lies, in one piece, within SourceLimit and
    // within the source: one inflate call can then deliver a whole entry.
    std::uint64_t piece = SourceCount < SourceLimit ? static_cast<std::uint64_t>(SourceLimit - SourceCount) : 0;
    if (piece > SourceSize - static_cast<std::uint64_t>(SourceCount))
        piece = SourceSize - static_cast<std::uint64_t>(SourceCount);
    if (piece == 0)
        return false;
    Zstream.next_in = const_cast<Bytef*>(Source + SourceCount);
    Zstream.avail_in = static_cast<uInt>(piece);
    SourceCount += static_cast<std::int32_t>(piece);
    return true;
}
