#include "zip/zipfile.h"

#include <cstring>

#include "platform/platform.h"
#include "zip/bytes.h"
#include "zip/text.h"
#include "zip/zipformat.h"

namespace {

// Source bytes read per block, and the size of the buffer that gathers
// headers and entry data on their way to the archive. zlib gives the same
// bytes however its input and output are split, so neither changes them.
constexpr std::size_t kReadBlockSize = 256 * 1024;
constexpr std::size_t kOutputBufferSize = 256 * 1024;
// Once this many bytes of finished entries are written, the disk is asked to
// start taking them, so that the flush at the end of a large book waits for
// the last few only.
constexpr std::uint64_t kWriteBackStep = 1024 * 1024;

// Compressor settings: level 9, raw deflate (no zlib header or trailer) with
// a 32 KiB window, memory level 9, default strategy.
constexpr int kDeflateLevel = 9;
constexpr int kDeflateWindowBits = -15;
constexpr int kDeflateMemoryLevel = 9;

// General-purpose flag bit 1 with method 8: maximum compression.
constexpr std::uint16_t kFlagMaxCompression = 0x0002;

// Limits of the format written (no ZIP64).
constexpr std::int32_t kMaxEntries = 65535;
constexpr std::int64_t kMaxSourceSize = 0x7FFFFFFF;
constexpr std::uint64_t kMaxArchiveSize = 0xFFFFFFFF;
constexpr std::size_t kMaxNameLength = 0xFFFF;
// A local header always fits the output buffer whole (see PatchBytes).
static_assert(kOutputBufferSize >= kLocalHeaderSize + kMaxNameLength);

// The name of an EPUB's stored entry, which a root file may not take in any case.
const char kMimeTypeName[] = "mimetype";

const char kChangedText[] = "changed while it was being read";
const char kTooManyText[] = "more files than a book can hold (65,535)";
const char kNoRegularFileText[] = "not a regular file";
const char kCompressionText[] = "compression failed";

bool IsAscii(const std::string& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 127)
            return false;
    return true;
}

// True when the bytes are well-formed UTF-8: shortest forms only, no
// surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const std::string& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char lead = *p++;
        if (lead < 0x80)
            continue;
        std::size_t more;
        std::uint32_t code;
        std::uint32_t smallest;
        if ((lead & 0xE0) == 0xC0) {
            more = 1, code = lead & 0x1F, smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            more = 2, code = lead & 0x0F, smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            more = 3, code = lead & 0x07, smallest = 0x10000;
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - p) < more)
            return false;
        for (std::size_t i = 0; i < more; ++i, ++p) {
            if ((*p & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (*p & 0x3F);
        }
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
    }
    return true;
}

// Bit 11 declares a name UTF-8: set for a name outside ASCII that is valid
// UTF-8, so other tools read it as such; a legacy name stays undeclared.
std::uint16_t NameFlags(const std::string& name)
{
    return !IsAscii(name) && IsValidUtf8(name) ? kFlagUtf8Name : 0;
}

bool SameStamp(const Platform::TFileStamp& a, const Platform::TFileStamp& b)
{
    return a.found && b.found && a.size == b.size && a.mtimeSeconds == b.mtimeSeconds &&
           a.mtimeNanoseconds == b.mtimeNanoseconds;
}

}  // namespace

std::uint32_t UpdateCrc(std::uint32_t crc, const void* data, std::size_t length)
{
    return static_cast<std::uint32_t>(crc32_z(crc, static_cast<const Bytef*>(data), length));
}

// ---------------------------------------------------------------- TEntryNames

std::string TEntryNames::Key(const std::string& name)
{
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

TZipFile::TZipFile() : OutBuffer(kOutputBufferSize), ReadBuffer(kReadBlockSize) {}

TZipFile::~TZipFile()
{
    if (ZStreamReady)
        deflateEnd(&ZStream);
}

bool TZipFile::CreateArchive(const std::string& path, TReplaceGuard* guard)
{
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
    return NoteAdded(AddEntry(sourcePath, entryName));
}

bool TZipFile::AddBytes(const std::string& entryName, std::string_view bytes, const Platform::TLocalTime& time)
{
    return NoteAdded(AddBytesEntry(entryName, bytes, time));
}

bool TZipFile::NoteAdded(bool added)
{
    if (!added)
        Failed = true;
    return added;
}

bool TZipFile::Finish()
{
    if (!Output.IsOpen())
        return false;
    const std::uint64_t centralOffset = Written;
    const bool ended = WriteBytes(CentralDir.Data, static_cast<std::size_t>(CentralDir.Size)) &&
                       WriteEndRecord(static_cast<std::uint32_t>(centralOffset)) && FlushOutput();
    if (!ended || Failed) {
        Output.Abandon();
        return ended;
    }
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
    if (!Output.IsOpen() || OutputLost)
        return false;
    if (EntryCount >= kMaxEntries) {
        NoteFailure(sourcePath, kTooManyText);
        return false;
    }
    return true;
}

bool TZipFile::AddEntry(const std::string& sourcePath, const std::string& entryName)
{
    if (!RoomForEntry(sourcePath))
        return false;
    Platform::TFileStamp before;
    const Platform::TFile source = OpenSource(sourcePath, before);
    if (!source.IsOpen())
        return false;
    const std::string name = UniqueName(entryName);
    if (!NameFits(sourcePath, name))
        return false;
    if (!BeginEntry(name, DosDateTimeOfFileTime(before.mtimeSeconds, before.mtimeNanoseconds),
                    Platform::ZipAttributesOf(before)))
        return false;
    // The entry is ended in every case, so it describes exactly what was
    // written and later entries stay in place.
    const bool copied = CopySource(source, sourcePath, before);
    if (!EndEntry() || !copied)
        return false;
    EntryNames.Add(name);
    return true;
}

bool TZipFile::AddBytesEntry(const std::string& entryName, std::string_view bytes, const Platform::TLocalTime& time)
{
    if (!RoomForEntry(entryName))
        return false;
    if (bytes.size() > static_cast<std::uint64_t>(kMaxSourceSize)) {
        NoteSystemFailure(entryName, Platform::ErrorOf(Platform::TErrorKind::FileTooLarge));
        return false;
    }
    const std::string name = UniqueName(entryName);
    if (!NameFits(entryName, name) || !BeginEntry(name, ToDosDateTime(time), Platform::OrdinaryFileZipAttributes()))
        return false;
    const bool copied = bytes.empty() || AddBlock(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!EndEntry() || !copied)
        return false;
    EntryNames.Add(name);
    return true;
}

Platform::TFile TZipFile::OpenSource(const std::string& sourcePath, Platform::TFileStamp& stamp)
{
    Platform::TFile source = Platform::OpenForReading(sourcePath, stamp);
    if (!source.IsOpen()) {
        const Platform::TError error = Platform::LastError();
        const Platform::TFileStamp there = Platform::StatPath(sourcePath);
        if (there.found && !there.isRegular)
            NoteFailure(sourcePath, kNoRegularFileText);
        else
            NoteSystemFailure(sourcePath, error);
        return {};
    }
    if (stamp.size > kMaxSourceSize) {
        NoteSystemFailure(sourcePath, Platform::ErrorOf(Platform::TErrorKind::FileTooLarge));
        return {};
    }
    return source;
}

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

bool TZipFile::CopySource(const Platform::TFile& source, const std::string& sourcePath,
                          const Platform::TFileStamp& before)
{
    // The size is taken once: a file that ends early has shrunk, and one
    // whose size or time differs afterwards changed; either would be torn.
    std::int64_t remaining = before.size;
    while (remaining > 0) {
        const std::size_t wanted = remaining < static_cast<std::int64_t>(ReadBuffer.size())
                                       ? static_cast<std::size_t>(remaining)
                                       : ReadBuffer.size();
        const std::int64_t got = Platform::ReadSome(source, ReadBuffer.data(), wanted);
        if (got < 0) {
            NoteSystemFailure(sourcePath, Platform::LastError());
            return false;
        }
        if (got == 0) {
            NoteFailure(sourcePath, kChangedText);
            return false;
        }
        if (!AddBlock(ReadBuffer.data(), static_cast<std::size_t>(got)))
            return false;
        remaining -= got;
    }
    if (!SameStamp(before, Platform::StatOpenFile(source))) {
        NoteFailure(sourcePath, kChangedText);
        return false;
    }
    return true;
}

bool TZipFile::BeginEntry(const std::string& name, const TDosDateTime& stamp,
                          const Platform::TZipAttributes& attributes)
{
    Crc = 0;
    BytesIn = 0;
    BytesOut = 0;
    LocalHeaderPos = Written;
    StartWriteBackOfFinishedEntries();
    const std::uint16_t flags = (StoreOnly ? 0 : kFlagMaxCompression) | NameFlags(name);
    const std::uint16_t method = StoreOnly ? kMethodStored : kMethodDeflated;
    const auto nameLength = static_cast<std::uint16_t>(name.size());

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

    std::vector<std::uint8_t> local(kLocalHeaderSize + name.size(), 0);
    PutU32(local.data() + kLocalSignatureOffset, kLocalHeaderSignature);
    PutU16(local.data() + kLocalVersionNeededOffset, kVersionNeeded);
    PutU16(local.data() + kLocalFlagsOffset, flags);
    PutU16(local.data() + kLocalMethodOffset, method);
    PutU16(local.data() + kLocalTimeOffset, stamp.time);
    PutU16(local.data() + kLocalDateOffset, stamp.date);
    PutU16(local.data() + kLocalNameLengthOffset, nameLength);
    std::memcpy(local.data() + kLocalHeaderSize, name.data(), name.size());
    if (!WriteBytes(local.data(), local.size()))
        return false;

    if (StoreOnly)
        return true;
    // One compressor serves every entry: deflateReset gives the same stream
    // as a fresh deflateInit2, without reallocating its tables.
    const int started = ZStreamReady ? deflateReset(&ZStream)
                                     : deflateInit2(&ZStream, kDeflateLevel, Z_DEFLATED, kDeflateWindowBits,
                                                    kDeflateMemoryLevel, Z_DEFAULT_STRATEGY);
    if (started != Z_OK) {
        OutputLost = true;
        NoteFailure("", started == Z_MEM_ERROR ? Platform::ErrorText(Platform::ErrorOf(Platform::TErrorKind::OutOfMemory))
                                               : kCompressionText);
        return false;
    }
    ZStreamReady = true;
    return true;
}

bool TZipFile::AddBlock(const std::uint8_t* data, std::size_t count)
{
    Crc = UpdateCrc(Crc, data, count);
    BytesIn += count;
    if (StoreOnly) {
        if (!WriteBytes(data, count))
            return false;
        BytesOut += count;
        return true;
    }
    ZStream.next_in = const_cast<Bytef*>(data);  // zlib's API lacks const; it never writes there
    ZStream.avail_in = static_cast<uInt>(count);
    return Deflate(Z_NO_FLUSH);
}

bool TZipFile::EndEntry()
{
    if (!StoreOnly) {
        ZStream.next_in = nullptr;
        ZStream.avail_in = 0;
        if (!Deflate(Z_FINISH))
            return false;
    }
    // The sizes fit 32 bits: sources stay below 2 GiB, the archive below 4 GiB.
    std::uint8_t patch[12];
    PutU32(patch, Crc);
    PutU32(patch + 4, static_cast<std::uint32_t>(BytesOut));
    PutU32(patch + 8, static_cast<std::uint32_t>(BytesIn));
    std::uint8_t* central = CentralRecord.data();
    PutU32(central + kCentralCrcOffset, Crc);
    PutU32(central + kCentralCompressedSizeOffset, static_cast<std::uint32_t>(BytesOut));
    PutU32(central + kCentralUncompressedSizeOffset, static_cast<std::uint32_t>(BytesIn));
    CentralDir.Append(CentralRecord.data(), static_cast<std::int64_t>(CentralRecord.size()));

    if (!PatchBytes(patch, sizeof patch, LocalHeaderPos + kLocalCrcOffset))
        return false;
    ++EntryCount;
    return true;
}

// ---------------------------------------------------------------- output

bool TZipFile::Deflate(int flush)
{
    for (;;) {
        if (OutPending == OutBuffer.size() && !FlushOutput())
            return false;
        const auto room = static_cast<uInt>(OutBuffer.size() - OutPending);
        ZStream.next_out = OutBuffer.data() + OutPending;
        ZStream.avail_out = room;
        const int result = deflate(&ZStream, flush);
        const std::size_t produced = room - ZStream.avail_out;
        if (!Grow(produced))
            return false;
        OutPending += produced;
        BytesOut += produced;
        if (flush == Z_FINISH && result == Z_STREAM_END)
            return true;
        if (result != Z_OK) {
            OutputLost = true;
            NoteFailure("", kCompressionText);
            return false;
        }
        if (flush != Z_FINISH && ZStream.avail_in == 0)
            return true;
    }
}

bool TZipFile::WriteBytes(const void* data, std::size_t count)
{
    if (OutputLost)
        return false;
    if (count > OutBuffer.size() - OutPending && !FlushOutput())
        return false;
    if (!Grow(count))
        return false;
    if (count > OutBuffer.size())
        return WriteOut(data, count);
    if (count > 0)
        std::memcpy(OutBuffer.data() + OutPending, data, count);
    OutPending += count;
    return true;
}

bool TZipFile::Grow(std::size_t count)
{
    if (count > kMaxArchiveSize - Written) {
        OutputLost = true;
        NoteSystemFailure("", Platform::ErrorOf(Platform::TErrorKind::FileTooLarge));
        return false;
    }
    Written += count;
    return true;
}

bool TZipFile::FlushOutput()
{
    if (OutPending == 0)
        return !OutputLost;
    if (!WriteOut(OutBuffer.data(), OutPending))
        return false;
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
    Platform::StartWriteBack(Output.Output(), WriteBackStart, FileWritten - WriteBackStart);
    WriteBackStart = FileWritten;
}

bool TZipFile::PatchBytes(const void* data, std::size_t count, std::uint64_t offset)
{
    if (OutputLost)
        return false;
    // A local header goes into the buffer whole, so it is either still there
    // or wholly in the file.
    if (offset >= FileWritten) {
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
    std::uint8_t record[kEndRecordSize] = {};
    PutU32(record + kEndSignatureOffset, kEndRecordSignature);
    PutU16(record + kEndDiskEntriesOffset, static_cast<std::uint16_t>(EntryCount));
    PutU16(record + kEndTotalEntriesOffset, static_cast<std::uint16_t>(EntryCount));
    PutU32(record + kEndCentralSizeOffset, static_cast<std::uint32_t>(CentralDir.Size));
    PutU32(record + kEndCentralOffsetOffset, centralOffset);
    return WriteBytes(record, sizeof record);
}

// ---------------------------------------------------------------- failures

void TZipFile::NoteFailure(const std::string& path, const std::string& text)
{
    if (Reason.empty())
        Reason = path.empty() ? text : path + ": " + text;
}

void TZipFile::NoteSystemFailure(const std::string& path, Platform::TError error)
{
    NoteFailure(path, Platform::ErrorText(error));
}
