/*
 * Writes a ZIP archive as one forward stream through an output buffer, going back only to fill in
 * an entry's CRC and sizes. An entry passes through begin, data and end phases, driven by the
 * maker's callbacks on this thread or by events from a queue that workers fill; both routes share
 * the same methods. Written, FileWritten and OutPending tie archive offsets to the buffer, so one
 * entry must end before the next begins. CreateArchive resets this state, and Finish appends the
 * central directory before committing. Failed marks an entry that was not added, OutputLost an
 * archive that takes no more bytes.
 */
#include "zip/zipfile.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "zip/bytes.h"
#include "zip/pack_queue.h"
#include "zip/text.h"
#include "zip/zipformat.h"

namespace {

// The size of the buffer that gathers headers and entry data on their way to
// the archive.
constexpr std::size_t kOutputBufferSize = 256 * 1024;
// Once this many bytes of finished entries are written, the disk is asked to
// start taking them, so that the flush at the end of a large book waits for
// the last few only.
constexpr std::uint64_t kWriteBackStep = 1024 * 1024;

// General-purpose flag bit 1 with method 8: maximum compression.
constexpr std::uint16_t kFlagMaxCompression = 0x0002;

// Limits of the format written (no ZIP64).
constexpr std::int32_t kMaxEntries = 65535;
// The largest value that the 32-bit offset and size fields can hold.
constexpr std::uint64_t kMaxArchiveSize = 0xFFFFFFFF;
// The name length field of both headers has 16 bits.
constexpr std::size_t kMaxNameLength = 0xFFFF;
// A local header always fits the output buffer whole (see PatchBytes).
static_assert(kOutputBufferSize >= kLocalHeaderSize + kMaxNameLength);

// The name of an EPUB's stored entry, which a root file may not take in any case.
const char kMimeTypeName[] = "mimetype";

// The number in the text has to follow kMaxEntries by hand.
const char kTooManyText[] = "more files than a book can hold (65,535)";

bool IsAscii(const std::string& text)
{
    // Where char is signed, a byte above 127 is negative and would pass the comparison without the
    // cast.
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 127)
            return false;
    return true;
}

// Bit 11 declares a name UTF-8: set for a name outside ASCII that is valid
// UTF-8, so other tools read it as such; a legacy name stays undeclared.
std::uint16_t NameFlags(const std::string& name)
{
    // The two bytes C3 A9 set the flag; a lone E9 is no valid UTF-8 and leaves it clear, as does a
    // plain "a.css".
    return !IsAscii(name) && IsWellFormedUtf8(name) ? kFlagUtf8Name : 0;
}

// Stops a queue's work when the writer leaves, whichever way, so that no
// worker waits for it any longer.
class TStopOnExit {
public:
    explicit TStopOnExit(TPackQueue& queue) : Queue(queue) {}
    ~TStopOnExit() { Queue.Stop(); }
    TStopOnExit(const TStopOnExit&) = delete;
    TStopOnExit& operator=(const TStopOnExit&) = delete;

private:
    TPackQueue& Queue;
};

}  // namespace

// ---------------------------------------------------------------- TEntryNames

std::string TEntryNames::Key(const std::string& name)
{
    // "MimeType" is first turned into "mimetype", so the two share a key even where CollisionKey
    // tells case apart.
    return Platform::CollisionKey(Platform::SameText(name, kMimeTypeName) ? kMimeTypeName : name);
}

bool TEntryNames::Contains(const std::string& name) const
{
    return Keys.count(Key(name)) != 0;
}

void TEntryNames::Add(const std::string& name)
{
    Keys.insert(Key(name));
}

// ---------------------------------------------------------------- TZipFile

// Hands the data of an entry made on the writer's thread straight to the
// archive.
class TZipFile::TArchiveSink : public TEntrySink {
public:
    // Keeps references only, so the archive and the source must outlive the sink.
    TArchiveSink(TZipFile& zip, const TPackSource& file) : Zip(zip), File(file) {}

    // The name is chosen only now and lands in EntryName, where AddEntry picks it up for the end
    // of the entry.
    bool BeginData(const Platform::TFileStamp& stamp) override { return Zip.BeginFileEntry(File, stamp, EntryName); }

    bool AddData(const std::uint8_t* data, std::size_t count) override { return Zip.WriteEntryData(data, count); }

    // The entry's name, once begun.
    const std::string& Name() const { return EntryName; }

private:
    TZipFile& Zip;
    const TPackSource& File;
    std::string EntryName;
};

TZipFile::TZipFile() : OutBuffer(kOutputBufferSize) {}

TZipFile::~TZipFile() = default;

bool TZipFile::CreateArchive(const std::string& path, Platform::TReplaceGuard* guard)
{
    // An archive still open from an earlier call is given up before its state is reset.
    if (Output.IsOpen())
        Output.Abandon();
    EntryNames = TEntryNames();
    Failed = false;
    OutputLost = false;
    CentralDir.SetSize(0);
    EntryCount = 0;
    Written = 0;
    FileWritten = 0;
    OutPending = 0;
    WriteBackStart = 0;
    Reason.clear();
    if (!Output.Create(path, guard)) {
        NoteSystemFailure("", Platform::LastError());
        return false;
    }
    return true;
}

bool TZipFile::AddFile(const std::string& sourcePath, const std::string& entryName)
{
    return NoteAdded(AddEntry({sourcePath, entryName}));
}

bool TZipFile::AddBytes(const std::string& entryName, std::string_view bytes, const TDosDateTime& stamp)
{
    return NoteAdded(AddBytesEntry(entryName, bytes, stamp));
}

bool TZipFile::NoteAdded(bool added)
{
    // Sticky: a later success does not clear it, only CreateArchive does, so one failed entry
    // keeps Finish from committing.
    if (!added)
        Failed = true;
    return added;
}

bool TZipFile::Finish()
{
    if (!Output.IsOpen())
        return false;
    // Taken before the directory is written, since WriteBytes moves Written on. Grow keeps Written
    // within 32 bits, so the cast below loses nothing.
    const std::uint64_t centralOffset = Written;
    // The order matters: the end record points back at the directory, and the flush comes last
    // because Commit works on the file and knows nothing of OutBuffer.
    const bool ended = WriteBytes(CentralDir.Data, static_cast<std::size_t>(CentralDir.Size)) &&
                       WriteEndRecord(static_cast<std::uint32_t>(centralOffset)) && FlushOutput();
    if (!ended || Failed) {
        Output.Abandon();
        return ended;
    }
    // A refusal carries its own text; without one, the system's last error tells why the commit
    // failed.
    if (!Output.Commit()) {
        if (Output.Refusal().empty())
            NoteSystemFailure("", Platform::LastError());
        else
            NoteFailure("", Output.Refusal());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- one entry

bool TZipFile::RoomForEntry(const std::string& sourcePath)
{
    // No reason is noted here for an archive that is closed or lost.
    if (!Output.IsOpen() || OutputLost)
        return false;
    // With 65,534 entries one more is let in; with 65,535 the next is refused. WriteEndRecord
    // relies on this when it narrows the count to 16 bits.
    if (EntryCount >= kMaxEntries) {
        NoteFailure(sourcePath, kTooManyText);
        return false;
    }
    return true;
}

bool TZipFile::AddEntry(const TPackSource& file)
{
    if (!RoomForEntry(file.Path))
        return false;
    // Copied for each entry because callers may change these public settings between calls.
    // BeginEntry reads StoreOnly too, and the method it writes has to match the data the maker
    // produces.
    Maker.StoreOnly = StoreOnly;
    Maker.SkipIncompressible = SkipIncompressible;
    TArchiveSink sink(*this, file);
    const TMadeEntry made = Maker.MakeFromFile(file, sink);
    return EndFileEntry(made, sink.Name(), file);
}

bool TZipFile::AddBytesEntry(const std::string& entryName, std::string_view bytes, const TDosDateTime& stamp)
{
    if (!RoomForEntry(entryName))
        return false;
    // Checked before the header goes out, so a refused entry leaves no bytes in the archive.
    if (bytes.size() > static_cast<std::uint64_t>(kMaxSourceSize)) {
        NoteSystemFailure(entryName, Platform::ErrorOf(Platform::TErrorKind::FileTooLarge));
        return false;
    }
    const std::string name = UniqueName(entryName);
    // The name is checked first because BeginEntry narrows its length to 16 bits. The header is
    // written here, before the maker runs, with the caller's stamp.
    if (!NameFits(entryName, name) || !BeginEntry(name, LatestDosStamp(stamp), Platform::OrdinaryFileZipAttributes()))
        return false;
    Maker.StoreOnly = StoreOnly;
    Maker.SkipIncompressible = SkipIncompressible;
    // Declared before the sink, which refers to it. Bytes have no path, so the entry name stands
    // in for it.
    const TPackSource named{entryName, entryName};
    TArchiveSink sink(*this, named);
    // Ends through EndMadeEntry rather than EndFileEntry, so entries made from memory are not
    // recorded in WrittenEntries.
    return EndMadeEntry(Maker.MakeFromBytes(entryName, bytes, sink), name);
}

bool TZipFile::AddFiles(const std::vector<TPackSource>& files, const TJobOptions& work)
{
    const unsigned workers = WorkerCount(work, files.size());
    return workers > 1 ? AddFilesAtOnce(files, workers, work.Progress) : AddFilesInOrder(files, work.Progress);
}

// Files after the first failure are not tried; an empty list gives true.
bool TZipFile::AddFilesInOrder(const std::vector<TPackSource>& files, TProgress* progress)
{
    Maker.Progress = progress;
    bool added = true;
    for (const TPackSource& file : files)
        if (!(added = NoteAdded(AddEntry(file))))
            break;
    Maker.Progress = nullptr;
    return added;
}

bool TZipFile::AddFilesAtOnce(const std::vector<TPackSource>& files, unsigned workers, TProgress* progress)
{
    // The order of these three locals matters. They are destroyed in reverse, so the queue is
    // stopped first, then the threads go, and the queue they use goes last.
    TPackQueue queue(files, kWaitingLimit);
    // The workers read StoreOnly and SkipIncompressible through this object, so neither may change
    // while they run.
    const TWorkerThreads threads(workers, [&] { queue.Work(StoreOnly, SkipIncompressible, progress); });
    const TStopOnExit stop(queue);
    // When no thread could be started, nobody would fill the queue, so this thread does all the
    // work itself.
    if (threads.Started() == 0)
        return AddFilesInOrder(files, progress);
    // Entries are written in list order whichever worker is ahead: if file 1 is made before file
    // 0, its data still waits until entry 0 has ended.
    for (std::size_t index = 0; index < files.size(); ++index)
        if (!NoteAdded(AddQueuedEntry(queue, index, files[index])))
            return false;
    return true;
}

// Plays the part that TArchiveSink has on the one-thread route: each event from the worker is
// passed to the matching phase method. An early return leaves events unread, which is fine because
// AddFilesAtOnce then stops the queue.
bool TZipFile::AddQueuedEntry(TPackQueue& queue, std::size_t index, const TPackSource& file)
{
    if (!RoomForEntry(file.Path))
        return false;
    std::string name;
    for (;;) {
        TPackEvent event = queue.Next(index);
        switch (event.Kind) {
        case TPackEvent::TKind::Begin:
            if (!BeginFileEntry(file, event.Stamp, name))
                return false;
            break;
        case TPackEvent::TKind::Data:
            if (!WriteEntryData(event.Data.data(), event.Data.size()))
                return false;
            break;
        case TPackEvent::TKind::End:
            // A worker's exception is carried over in its End event and raised on the writer's
            // thread.
            if (event.Error)
                std::rethrow_exception(event.Error);
            // The name is still empty if no Begin came before.
            return EndFileEntry(event.Made, name, file);
        }
    }
}

// Has to see the final name, after UniqueName: a colliding name of 65,533 bytes fits by itself,
// but with " (2)" it has 65,537 and is refused.
bool TZipFile::NameFits(const std::string& sourcePath, const std::string& name)
{
    if (name.empty() || name.find('\0') != std::string::npos) {
        NoteSystemFailure(sourcePath, Platform::ErrorOf(Platform::TErrorKind::InvalidName));
        return false;
    }
    if (name.size() > kMaxNameLength) {
        NoteSystemFailure(sourcePath, Platform::ErrorOf(Platform::TErrorKind::NameTooLong));
        return false;
    }
    return true;
}

// Only looks the name up and does not reserve it; EndMadeEntry takes it once the entry succeeds.
// With "img/a.css" and "img/a (2).css" present, another "img/a.css" passes over n = 2 and becomes
// "img/a (3).css".
std::string TZipFile::UniqueName(const std::string& entryName) const
{
    if (!EntryNames.Contains(entryName))
        return entryName;
    const std::string extension = ExtractExtension(entryName);
    const std::string stem = entryName.substr(0, entryName.size() - extension.size());
    for (unsigned long n = 2;; ++n) {
        std::string candidate = stem + " (" + std::to_string(n) + ")" + extension;
        if (!EntryNames.Contains(candidate))
            return candidate;
    }
}

// Runs when the writer reaches the entry, not when a worker starts on it, so the names depend on
// list order alone. A source with KeptOnly set must have Kept, which is read for its time.
bool TZipFile::BeginFileEntry(const TPackSource& file, const Platform::TFileStamp& stamp, std::string& name)
{
    name = UniqueName(file.EntryName);
    if (!NameFits(file.Path, name))
        return false;
    // Held until EndFileEntry, which stores it with the entry in WrittenEntries.
    FileStamp = stamp;
    // An entry of a book alone keeps its time and becomes an ordinary file.
    if (file.KeptOnly)
        return BeginEntry(name, LatestDosStamp(file.Kept->Time), Platform::OrdinaryFileZipAttributes());
    return BeginEntry(name, EntryStamp(stamp.mtimeSeconds, stamp.mtimeNanoseconds), Platform::ZipAttributesOf(stamp));
}

// Compares file times in seconds, before they are converted to the coarser DOS form. With
// LatestTime 1000, a source at 1001 is stamped as 1000 with no nanoseconds, and one at 999 keeps
// its own time.
TDosDateTime TZipFile::EntryStamp(std::int64_t seconds, std::int32_t nanoseconds) const
{
    if (LatestTime && seconds > *LatestTime)
        return DosDateTimeOfFileTime(*LatestTime, 0);
    return DosDateTimeOfFileTime(seconds, nanoseconds);
}

// For stamps that exist only in DOS form: the limit is converted and the two are compared as DOS
// stamps.
TDosDateTime TZipFile::LatestDosStamp(const TDosDateTime& stamp) const
{
    if (!LatestTime)
        return stamp;
    const TDosDateTime latest = DosDateTimeOfFileTime(*LatestTime, 0);
    return LaterDosStamp(stamp, latest) ? latest : stamp;
}

bool TZipFile::BeginEntry(const std::string& name, const TDosDateTime& stamp,
                          const Platform::TZipAttributes& attributes)
{
    BytesOut = 0;
    // Written includes what waits in OutBuffer, so this is the header's offset in the archive even
    // while the header is not in the file yet.
    LocalHeaderPos = Written;
    // Must come before the new header is added, while no header is waiting for its patch.
    StartWriteBackOfFinishedEntries();
    const std::uint16_t flags = (StoreOnly ? 0 : kFlagMaxCompression) | NameFlags(name);
    const std::uint16_t method = StoreOnly ? kMethodStored : kMethodDeflated;
    // NameFits has run before, so the length fits.
    const auto nameLength = static_cast<std::uint16_t>(name.size());

    // Zero-filled, so the fields not set below, such as the extra field and comment lengths, read
    // as zero. CRC and sizes follow in EndMadeEntry.
    CentralRecord.assign(kCentralHeaderSize + name.size(), 0);
    std::uint8_t* central = CentralRecord.data();
    PutU32(central + kCentralSignatureOffset, kCentralHeaderSignature);
    PutU16(central + kCentralVersionMadeByOffset, attributes.versionMadeBy);
    PutU16(central + kCentralVersionNeededOffset, kVersionNeeded);
    PutU16(central + kCentralFlagsOffset, flags);
    PutU16(central + kCentralMethodOffset, method);
    PutU16(central + kCentralTimeOffset, stamp.time);
    PutU16(central + kCentralDateOffset, stamp.date);
    PutU16(central + kCentralNameLengthOffset, nameLength);
    PutU32(central + kCentralExternalAttributesOffset, attributes.externalAttributes);
    PutU32(central + kCentralLocalHeaderOffset, static_cast<std::uint32_t>(LocalHeaderPos));
    std::memcpy(central + kCentralHeaderSize, name.data(), name.size());

    // Built in one piece with the name and written by a single WriteBytes call, which is what
    // keeps the header from being split between buffer and file. Flags, method, stamp and name
    // must match the central record.
    std::vector<std::uint8_t> local(kLocalHeaderSize + name.size(), 0);
    PutU32(local.data() + kLocalSignatureOffset, kLocalHeaderSignature);
    PutU16(local.data() + kLocalVersionNeededOffset, kVersionNeeded);
    PutU16(local.data() + kLocalFlagsOffset, flags);
    PutU16(local.data() + kLocalMethodOffset, method);
    PutU16(local.data() + kLocalTimeOffset, stamp.time);
    PutU16(local.data() + kLocalDateOffset, stamp.date);
    PutU16(local.data() + kLocalNameLengthOffset, nameLength);
    std::memcpy(local.data() + kLocalHeaderSize, name.data(), name.size());
    return WriteBytes(local.data(), local.size());
}

bool TZipFile::WriteEntryData(const std::uint8_t* data, std::size_t count)
{
    // The buffer is filled to the brim before it goes out, so the archive is
    // written in the same pieces however the entry's data was handed over.
    while (count > 0) {
        // A full buffer is flushed only when more data comes. With 262,100 bytes waiting and 100
        // to add, 44 fill the buffer, it is flushed, and the other 56 start it anew.
        if (OutputLost || (OutPending == OutBuffer.size() && !FlushOutput()))
            return false;
        const std::size_t piece = std::min(count, OutBuffer.size() - OutPending);
        if (!Grow(piece))
            return false;
        std::memcpy(OutBuffer.data() + OutPending, data, piece);
        OutPending += piece;
        BytesOut += piece;
        data += piece;
        count -= piece;
    }
    return true;
}

bool TZipFile::EndFileEntry(const TMadeEntry& made, const std::string& name, const TPackSource& file)
{
    // No extra field is written, so the data follows the name directly: for a first entry "a.css",
    // at 0 + 30 + 5 = 35.
    const std::uint64_t dataAt = LocalHeaderPos + kLocalHeaderSize + name.size();
    if (!EndMadeEntry(made, name))
        return false;
    // Recorded only after the entry ended well. The key is the source's EntryName, not the name
    // after a collision, so a later source with the same EntryName replaces the record.
    if (WrittenEntries && !StoreOnly && !file.KeptOnly)
        (*WrittenEntries)[file.EntryName] = {kMethodDeflated,
                                             made.Crc,
                                             static_cast<std::uint32_t>(BytesOut),
                                             static_cast<std::uint32_t>(made.SizeIn),
                                             dataAt,
                                             made.DataCrc,
                                             {},
                                             FileStamp};
    return true;
}

bool TZipFile::EndMadeEntry(const TMadeEntry& made, const std::string& name)
{
    // From here on every write is refused, and Finish abandons the archive.
    if (made.Broken)
        OutputLost = true;
    if (!made.Failure.empty())
        NoteFailure("", made.Failure);
    // A begun entry is ended in every case, so that it describes exactly
    // what was written and later entries stay in place.
    if (!made.Begun || OutputLost)
        return false;
    // The sizes fit 32 bits: sources stay below 2 GiB, the archive below 4 GiB.
    std::uint8_t patch[12];
    // CRC, compressed size and uncompressed size lie next to each other in the local header, in
    // this order, so one 12-byte patch sets all three.
    PutU32(patch, made.Crc);
    PutU32(patch + 4, static_cast<std::uint32_t>(BytesOut));
    PutU32(patch + 8, static_cast<std::uint32_t>(made.SizeIn));
    std::uint8_t* central = CentralRecord.data();
    PutU32(central + kCentralCrcOffset, made.Crc);
    PutU32(central + kCentralCompressedSizeOffset, static_cast<std::uint32_t>(BytesOut));
    PutU32(central + kCentralUncompressedSizeOffset, static_cast<std::uint32_t>(made.SizeIn));
    // Appended before the patch, yet a failed patch does no harm: it sets OutputLost, and the
    // directory is then never written.
    CentralDir.Append(CentralRecord.data(), static_cast<std::int64_t>(CentralRecord.size()));

    if (!PatchBytes(patch, sizeof patch, LocalHeaderPos + kLocalCrcOffset))
        return false;
    ++EntryCount;
    // A failed entry that was begun is still counted, since its record is in CentralDir, but its
    // name stays free for a later entry.
    if (!made.Failure.empty())
        return false;
    EntryNames.Add(name);
    return true;
}

// ---------------------------------------------------------------- output

bool TZipFile::WriteBytes(const void* data, std::size_t count)
{
    if (OutputLost)
        return false;
    // A block that does not fit the space left is not split: the buffer goes out first and the
    // block starts at its beginning.
    if (count > OutBuffer.size() - OutPending && !FlushOutput())
        return false;
    if (!Grow(count))
        return false;
    // Such a block, for instance a long central directory, has forced the flush above, so the
    // buffer is empty and the bytes stay in order.
    if (count > OutBuffer.size())
        return WriteOut(data, count);
    // memcpy must not be given a null pointer even for zero bytes, and an empty directory may have
    // no data.
    if (count > 0)
        std::memcpy(OutBuffer.data() + OutPending, data, count);
    OutPending += count;
    return true;
}

bool TZipFile::Grow(std::size_t count)
{
    // Subtracting cannot wrap because Written never passes the limit, while adding first might. At
    // 0xFFFFFFF0 written, 15 more bytes are accepted and 16 refused.
    if (count > kMaxArchiveSize - Written) {
        OutputLost = true;
        NoteSystemFailure("", Platform::ErrorOf(Platform::TErrorKind::FileTooLarge));
        return false;
    }
    // Counted before the bytes are stored; if storing them fails, OutputLost makes the count
    // irrelevant.
    Written += count;
    return true;
}

bool TZipFile::FlushOutput()
{
    if (OutPending == 0)
        return !OutputLost;
    if (!WriteOut(OutBuffer.data(), OutPending))
        return false;
    // Cleared only after the write succeeded. WriteOut has added the same amount to FileWritten,
    // so FileWritten plus OutPending again equals Written.
    OutPending = 0;
    return true;
}

bool TZipFile::WriteOut(const void* data, std::size_t count)
{
    if (OutputLost)
        return false;
    if (!Platform::WriteAll(Output.Output(), data, count)) {
        OutputLost = true;
        NoteSystemFailure("", Platform::LastError());
        return false;
    }
    FileWritten += count;
    return true;
}

void TZipFile::StartWriteBackOfFinishedEntries()
{
    // Called between entries, when every local header in the file is patched:
    // a page sent to the disk and patched afterwards would have to go again.
    if (FileWritten - WriteBackStart < kWriteBackStep)
        return;
    // Covers only bytes already in the file, not those in OutBuffer. With five full buffers
    // written since the start, 1,310,720 bytes are sent and the next range begins there.
    Platform::StartWriteBack(Output.Output(), WriteBackStart, FileWritten - WriteBackStart);
    WriteBackStart = FileWritten;
}

// The range must have been added before and must not straddle the end of the file's part.
bool TZipFile::PatchBytes(const void* data, std::size_t count, std::uint64_t offset)
{
    if (OutputLost)
        return false;
    // A local header goes into the buffer whole, so it is either still there
    // or wholly in the file.
    if (offset >= FileWritten) {
        // FileWritten is the archive offset of the buffer's first byte. With 262,144 bytes in the
        // file and a header starting right there, its CRC at 262,158 is byte 14 of the buffer.
        std::memcpy(OutBuffer.data() + (offset - FileWritten), data, count);
        return true;
    }
    if (!Platform::WriteAllAt(Output.Output(), data, count, offset)) {
        OutputLost = true;
        NoteSystemFailure("", Platform::LastError());
        return false;
    }
    return true;
}

bool TZipFile::WriteEndRecord(std::uint32_t centralOffset)
{
    // The zero fill leaves the disk numbers at 0, for an archive in one part, and the comment
    // length at 0.
    std::uint8_t record[kEndRecordSize] = {};
    PutU32(record + kEndSignatureOffset, kEndRecordSignature);
    PutU16(record + kEndDiskEntriesOffset, static_cast<std::uint16_t>(EntryCount));
    PutU16(record + kEndTotalEntriesOffset, static_cast<std::uint16_t>(EntryCount));
    // The directory has already passed through Grow, so its size fits 32 bits.
    PutU32(record + kEndCentralSizeOffset, static_cast<std::uint32_t>(CentralDir.Size));
    PutU32(record + kEndCentralOffsetOffset, centralOffset);
    return WriteBytes(record, sizeof record);
}

// ---------------------------------------------------------------- failures

void TZipFile::NoteFailure(const std::string& path, const std::string& text)
{
    // Reason is handed over as it stands, and only the first failure is kept, so the errors that
    // follow from it do not hide the cause.
    NoteFirstFailure(Reason, path, text);
}

// Takes the error as a value, so callers read LastError right after the call that failed, before
// other work can change it.
void TZipFile::NoteSystemFailure(const std::string& path, Platform::TError error)
{
    NoteFailure(path, Platform::ErrorText(error));
}
