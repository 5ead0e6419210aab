#include "zip/entry_maker.h"

#include <algorithm>
#include <cstring>

#include "zip/unzip.h"
#include "zip/zipformat.h"

namespace {

// Source bytes read per block, and the compressed bytes gathered before they
// go to the sink. zlib gives the same bytes however its input and output are
// split, so neither changes the entry.
constexpr std::size_t kReadBlockSize = 256 * 1024;
constexpr std::size_t kOutputBlockSize = 256 * 1024;

// Compressor settings: level 9, raw deflate (no zlib header or trailer) with
// a 32 KiB window, memory level 9, default strategy.
constexpr int kDeflateLevel = 9;
constexpr int kDeflateWindowBits = -15;
constexpr int kDeflateMemoryLevel = 9;

// The first bytes of an entry longer than this are deflated as a sample: when
// level 9 saved less than kMinSavingPercent of them, the file is taken to be
// compressed already (JPEG, WOFF2, audio) and the rest of it goes in stored
// blocks of the same deflate stream, which costs a copy instead of level 9's
// work for nothing. Level 9 saves nothing on the compressed data of
// photographs and fonts (stored blocks come out smaller), 60 % and more on
// text and markup, and still 3 % and more on the PNG screenshots measured,
// which keep it. A JPEG's headers make its sample shrink more than its
// whole: 1 % of the sample is a cautious cut.
constexpr std::size_t kSampleSize = 64 * 1024;
constexpr std::uint64_t kMinSavingPercent = 1;

const char kChangedText[] = "changed while it was being read";
const char kNoRegularFileText[] = "not a regular file";
const char kCompressionText[] = "compression failed";
const char kDamagedText[] = "the entry's data is damaged";

bool SameStamp(const Platform::TFileStamp& a, const Platform::TFileStamp& b)
{
    return a.found && b.found && a.size == b.size && a.mtimeSeconds == b.mtimeSeconds &&
           a.mtimeNanoseconds == b.mtimeNanoseconds;
}

// Notes why the entry is not whole, the first reason only.
void Fail(TMadeEntry& made, const std::string& path, const std::string& text)
{
    NoteFirstFailure(made.Failure, path, text);
}

void FailWith(TMadeEntry& made, const std::string& path, Platform::TError error)
{
    Fail(made, path, Platform::ErrorText(error));
}

// An open file, read from where it stands.
class TFileBytes : public TByteSource {
public:
    explicit TFileBytes(const Platform::TFile& file) : File(file) {}
    std::int64_t ReadSome(std::uint8_t* buffer, std::size_t count) override
    {
        return Platform::ReadSome(File, buffer, count);
    }

private:
    const Platform::TFile& File;
};

// Bytes in memory: a stored entry's data in the book's image.
class TMemoryBytes : public TByteSource {
public:
    TMemoryBytes(const std::uint8_t* data, std::size_t size) : Bytes(data), Left(size) {}
    std::int64_t ReadSome(std::uint8_t* buffer, std::size_t count) override
    {
        const std::size_t piece = std::min(count, Left);
        std::memcpy(buffer, Bytes, piece);
        Bytes += piece;
        Left -= piece;
        return static_cast<std::int64_t>(piece);
    }

private:
    const std::uint8_t* Bytes;
    std::size_t Left;
};

// A deflated entry's content, inflated from its bytes in the book's image.
class TInflatedBytes : public TByteSource {
public:
    TInflatedBytes(const std::uint8_t* data, std::uint32_t size) : Stream(data, size)
    {
        Stream.SourceLimit = static_cast<std::int32_t>(size);
    }
    std::int64_t ReadSome(std::uint8_t* buffer, std::size_t count) override
    {
        return Stream.Read(buffer, static_cast<std::int32_t>(count));
    }

private:
    TZDecompressionStream Stream;
};

}  // namespace

void NoteFirstFailure(std::string& reason, const std::string& path, const std::string& text)
{
    if (reason.empty())
        reason = path.empty() ? text : path + ": " + text;
}

std::uint32_t UpdateCrc(std::uint32_t crc, const void* data, std::size_t length)
{
    return static_cast<std::uint32_t>(crc32_z(crc, static_cast<const Bytef*>(data), length));
}

TEntryMaker::TEntryMaker() : OutBuffer(kOutputBlockSize), ReadBuffer(kReadBlockSize), InflateBuffer(kReadBlockSize) {}

TEntryMaker::~TEntryMaker()
{
    if (ZStreamReady)
        deflateEnd(&ZStream);
}

TMadeEntry TEntryMaker::MakeFromFile(const TPackSource& file, TEntrySink& sink)
{
    TMadeEntry made;
    if (file.KeptOnly) {
        MakeFromKept(file, sink, made);
        return made;
    }
    Platform::TFileStamp before;
    const std::string& sourcePath = file.Path;
    Platform::TFile source = OpenSource(file, before, made);
    if (source.IsOpen() && file.Kept) {
        if (HoldsKept(file, source, before)) {
            CopyKept(file, before, sink, made);
            return made;
        }
        // Read from its start again, as any other file.
        source = OpenSource(file, before, made);
    }
    if (!source.IsOpen() || !StartStream(sourcePath, made))
        return made;
    if (!sink.BeginData(before)) {
        made.SinkRefused = true;
        return made;
    }
    made.Begun = true;
    TFileBytes bytes(source);
    CopySource(bytes, before.size, sourcePath, sink, made);
    if (!made.SinkRefused && !made.Broken) {
        if (made.Failure.empty() && !SameStamp(before, Platform::StatOpenFile(source)))
            Fail(made, sourcePath, kChangedText);
        EndData(sink, made);
    }
    return made;
}

bool TEntryMaker::HoldsKept(const TPackSource& file, const Platform::TFile& source, const Platform::TFileStamp& before)
{
    const TKeptEntry& kept = *file.Kept;
    if (kept.Method != kMethodDeflated || !file.KeptData || !SameStamp(before, kept.FileStamp) ||
        UpdateCrc(0, file.KeptData, kept.CompressedSize) != kept.DataCrc)
        return false;
    TFileBytes bytes(source);
    std::uint32_t crc = 0;
    std::int64_t size = 0;
    for (;;) {
        const std::int64_t got = ReadBlock(bytes, ReadBuffer.size());
        if (got < 0)
            return false;
        crc = UpdateCrc(crc, ReadBuffer.data(), static_cast<std::size_t>(got));
        size += got;
        if (static_cast<std::size_t>(got) < ReadBuffer.size())
            break;
    }
    return crc == kept.Crc && size == kept.Size && SameStamp(before, Platform::StatOpenFile(source));
}

void TEntryMaker::MakeFromKept(const TPackSource& file, TEntrySink& sink, TMadeEntry& made)
{
    const TKeptEntry& kept = *file.Kept;
    const Platform::TFileStamp none;
    if (kept.Method == kMethodDeflated) {
        const TInflated inflated = InflateKept(kept, file.KeptData, InflateBuffer);
        if (inflated == TInflated::Damaged) {
            Fail(made, file.Path, kDamagedText);
            return;
        }
        if (inflated == TInflated::Itself) {
            CopyKept(file, none, sink, made);
            return;
        }
    }
    if (!StartStream(file.Path, made))
        return;
    if (!sink.BeginData(none)) {
        made.SinkRefused = true;
        return;
    }
    made.Begun = true;
    // Its content afresh: what unpacking would write (a deflated entry whose
    // CRC-32 is wrong, a stored one).
    if (kept.Method == kMethodDeflated) {
        TInflatedBytes bytes(file.KeptData, kept.CompressedSize);
        CopySource(bytes, kept.Size, file.Path, sink, made);
    } else {
        TMemoryBytes bytes(file.KeptData, kept.Size);
        CopySource(bytes, kept.Size, file.Path, sink, made);
    }
    if (!made.SinkRefused && !made.Broken)
        EndData(sink, made);
}

void TEntryMaker::CopyKept(const TPackSource& file, const Platform::TFileStamp& stamp, TEntrySink& sink,
                           TMadeEntry& made)
{
    const TKeptEntry& kept = *file.Kept;
    if (!sink.BeginData(stamp)) {
        made.SinkRefused = true;
        return;
    }
    made.Begun = true;
    for (std::size_t done = 0; done < kept.CompressedSize;) {
        const std::size_t piece = std::min<std::size_t>(kept.CompressedSize - done, kOutputBlockSize);
        if (!sink.AddData(file.KeptData + done, piece)) {
            made.SinkRefused = true;
            return;
        }
        done += piece;
    }
    made.DataCrc = kept.DataCrc;
    made.Crc = kept.Crc;
    made.SizeIn = kept.Size;
    if (Progress)
        Progress->Add(kept.Size);
}

TMadeEntry TEntryMaker::MakeFromBytes(const std::string& name, std::string_view bytes, TEntrySink& sink)
{
    TMadeEntry made;
    if (!StartStream(name, made))
        return made;
    made.Begun = true;
    if ((bytes.empty() || AddBlock(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), sink, made)))
        EndData(sink, made);
    return made;
}

Platform::TFile TEntryMaker::OpenSource(const TPackSource& file, Platform::TFileStamp& stamp, TMadeEntry& made)
{
    const std::string& sourcePath = file.Path;
    Platform::TFile source =
        file.Root ? FilesBelow.Open(*file.Root, file.EntryName, stamp) : Platform::OpenForReading(sourcePath, stamp);
    if (!source.IsOpen()) {
        const Platform::TError error = Platform::LastError();
        const Platform::TFileStamp there = Platform::StatPath(sourcePath);
        if (there.found && !there.isRegular)
            Fail(made, sourcePath, kNoRegularFileText);
        else
            FailWith(made, sourcePath, error);
        return {};
    }
    if (stamp.size > kMaxSourceSize) {
        FailWith(made, sourcePath, Platform::ErrorOf(Platform::TErrorKind::FileTooLarge));
        return {};
    }
    return source;
}

bool TEntryMaker::StartStream(const std::string& name, TMadeEntry& made)
{
    OutPending = 0;
    if (StoreOnly)
        return true;
    // One compressor serves every entry: deflateReset gives the same stream
    // as a fresh deflateInit2, without reallocating its tables. It keeps the
    // level, though: a compressor turned to stored blocks is made afresh.
    if (ZStreamReady && StoringRest) {
        deflateEnd(&ZStream);
        ZStreamReady = false;
    }
    StoringRest = false;
    const int started = ZStreamReady ? deflateReset(&ZStream)
                                     : deflateInit2(&ZStream, kDeflateLevel, Z_DEFLATED, kDeflateWindowBits,
                                                    kDeflateMemoryLevel, Z_DEFAULT_STRATEGY);
    if (started != Z_OK) {
        if (started == Z_MEM_ERROR)
            FailWith(made, name, Platform::ErrorOf(Platform::TErrorKind::OutOfMemory));
        else
            Fail(made, name, kCompressionText);
        return false;
    }
    ZStreamReady = true;
    return true;
}

void TEntryMaker::CopySource(TByteSource& source, std::int64_t size, const std::string& sourcePath, TEntrySink& sink,
                             TMadeEntry& made)
{
    // The size is taken once: a file that ends early has shrunk, and one
    // whose size or time differs afterwards changed; either would be torn.
    // Every block but the last is the buffer's size, short reads refilled, so
    // that the stored blocks of an incompressible file fall the same way in
    // every run.
    std::int64_t remaining = size;
    while (remaining > 0) {
        const std::size_t wanted = remaining < static_cast<std::int64_t>(ReadBuffer.size())
                                       ? static_cast<std::size_t>(remaining)
                                       : ReadBuffer.size();
        const std::int64_t got = ReadBlock(source, wanted);
        if (got < 0) {
            FailWith(made, sourcePath, Platform::LastError());
            return;
        }
        if (got > 0 && !AddBlock(ReadBuffer.data(), static_cast<std::size_t>(got), sink, made))
            return;
        if (Progress)
            Progress->Add(static_cast<std::uint64_t>(got));
        if (static_cast<std::size_t>(got) < wanted) {
            Fail(made, sourcePath, kChangedText);
            return;
        }
        remaining -= got;
    }
}

std::int64_t TEntryMaker::ReadBlock(TByteSource& source, std::size_t wanted)
{
    std::size_t got = 0;
    while (got < wanted) {
        const std::int64_t more = source.ReadSome(ReadBuffer.data() + got, wanted - got);
        if (more < 0)
            return -1;
        if (more == 0)
            break;
        got += static_cast<std::size_t>(more);
    }
    return static_cast<std::int64_t>(got);
}

bool TEntryMaker::AddBlock(const std::uint8_t* data, std::size_t count, TEntrySink& sink, TMadeEntry& made)
{
    const bool first = made.SizeIn == 0;
    made.Crc = UpdateCrc(made.Crc, data, count);
    made.SizeIn += count;
    if (StoreOnly)
        return Give(data, count, sink, made);
    std::size_t done = 0;
    if (first && SkipIncompressible && count > kSampleSize) {
        if (!DeflateSample(data, sink, made))
            return false;
        if (StoringRest)
            done = kSampleSize;
    }
    ZStream.next_in = const_cast<Bytef*>(data + done);  // zlib's API lacks const; it never writes there
    ZStream.avail_in = static_cast<uInt>(count - done);
    return Deflate(Z_NO_FLUSH, sink, made);
}

bool TEntryMaker::DeflateSample(const std::uint8_t* data, TEntrySink& sink, TMadeEntry& made)
{
    // The sample's compressed bytes (at most a little more than it) stay in
    // OutBuffer, which is far larger: nothing reaches the sink yet, so the
    // sample can be taken back.
    ZStream.next_in = const_cast<Bytef*>(data);
    ZStream.avail_in = static_cast<uInt>(kSampleSize);
    if (!Deflate(Z_BLOCK, sink, made))
        return false;
    if (ZStream.total_out * 100 < kSampleSize * (100 - kMinSavingPercent)) {
        // It compresses: the whole entry is deflated at level 9 from its
        // first byte, the very stream it would have been without a sample.
        OutPending = 0;
        if (deflateReset(&ZStream) == Z_OK)
            return true;
        return Broke(made);
    }
    StoringRest = true;
    return SwitchToStoredBlocks(sink, made);
}

bool TEntryMaker::SwitchToStoredBlocks(TEntrySink& sink, TMadeEntry& made)
{
    // deflateParams ends the current block first; it answers Z_BUF_ERROR
    // while compressed bytes wait for room: hand them over and ask again.
    for (;;) {
        if (OutPending == OutBuffer.size() && !HandOver(sink, made))
            return false;
        const auto room = static_cast<uInt>(OutBuffer.size() - OutPending);
        ZStream.next_out = OutBuffer.data() + OutPending;
        ZStream.avail_out = room;
        const int result = deflateParams(&ZStream, 0, Z_DEFAULT_STRATEGY);
        OutPending += room - ZStream.avail_out;
        if (result == Z_OK)
            return true;
        if (result != Z_BUF_ERROR || (ZStream.avail_out == room && OutPending == 0))
            return Broke(made);
        if (!HandOver(sink, made))
            return false;
    }
}

bool TEntryMaker::Broke(TMadeEntry& made)
{
    made.Broken = true;
    Fail(made, "", kCompressionText);
    return false;
}

bool TEntryMaker::EndData(TEntrySink& sink, TMadeEntry& made)
{
    if (!StoreOnly) {
        ZStream.next_in = nullptr;
        ZStream.avail_in = 0;
        if (!Deflate(Z_FINISH, sink, made))
            return false;
    }
    return HandOver(sink, made);
}

bool TEntryMaker::Deflate(int flush, TEntrySink& sink, TMadeEntry& made)
{
    for (;;) {
        if (OutPending == OutBuffer.size() && !HandOver(sink, made))
            return false;
        const auto room = static_cast<uInt>(OutBuffer.size() - OutPending);
        ZStream.next_out = OutBuffer.data() + OutPending;
        ZStream.avail_out = room;
        const int result = deflate(&ZStream, flush);
        OutPending += room - ZStream.avail_out;
        if (flush == Z_FINISH && result == Z_STREAM_END)
            return true;
        if (result != Z_OK)
            return Broke(made);
        if (flush != Z_FINISH && ZStream.avail_in == 0)
            return true;
    }
}

bool TEntryMaker::HandOver(TEntrySink& sink, TMadeEntry& made)
{
    if (OutPending == 0)
        return true;
    const std::size_t pending = OutPending;
    OutPending = 0;
    return Give(OutBuffer.data(), pending, sink, made);
}

bool TEntryMaker::Give(const std::uint8_t* data, std::size_t count, TEntrySink& sink, TMadeEntry& made)
{
    made.DataCrc = UpdateCrc(made.DataCrc, data, count);
    if (sink.AddData(data, count))
        return true;
    made.SinkRefused = true;
    return false;
}
