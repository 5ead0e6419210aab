// Making the data of one archive entry from a file or from bytes: read in
// blocks, deflated (or stored), with its CRC-32 and sizes, and a source that
// changes meanwhile caught. What is made goes to a sink: straight into the
// archive, or into a queue that one writer empties in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "platform/platform.h"
#include "zip/files.h"
#include "zip/jobs.h"
#include "zip/kept_entries.h"

// The CRC-32 of ZIP entries (zlib's crc32): `crc` updated with `length` bytes
// of `data`. Start each entry from 0 and feed its bytes in order.
std::uint32_t UpdateCrc(std::uint32_t crc, const void* data, std::size_t length);

// Notes why something failed in `reason`, unless a reason is there already:
// `text`, preceded by "<path>: " when `path` (the file at fault) is given.
void NoteFirstFailure(std::string& reason, const std::string& path, const std::string& text);

// A file to pack and the name of its entry. With a `Root`, the file is the one
// at EntryName below that open folder, reached by names from it (never
// through `Path`, which names it in messages); without, the one at `Path`.
struct TPackSource {
    std::string Path;
    std::string EntryName;
    const Platform::TFolder* Root = nullptr;
    // When given, the book's entry that the file was unpacked from or packed
    // into, with its compressed bytes (`KeptData`, in the book's image). A
    // deflated one is copied as it stands when those bytes are still the
    // ones the file came from or was made into (their CRC-32) and the file
    // still has the stamp it had then and the content's CRC-32 and size;
    // else the file is compressed afresh.
    const TKeptEntry* Kept = nullptr;
    const std::uint8_t* KeptData = nullptr;
    // True: there is no file; the entry is made from the kept one alone (a
    // repack): copied when it inflates to itself, else deflated afresh from
    // its content. `Path` names it in messages.
    bool KeptOnly = false;
};

// Bytes read in order from where an entry's content lies.
class TByteSource {
public:
    virtual ~TByteSource() = default;
    // Reads up to `count` bytes; fewer only at the end (0 there), -1 on a
    // read error (Platform::LastError()).
    virtual std::int64_t ReadSome(std::uint8_t* buffer, std::size_t count) = 0;
};

// Where the data of an entry goes while it is made.
class TEntrySink {
public:
    virtual ~TEntrySink() = default;
    // The source file is open and its stamp taken (the entry's time and
    // attributes come from it). False: stop making the entry.
    virtual bool BeginData(const Platform::TFileStamp& stamp) = 0;
    // The next `count` bytes of the entry's data as the archive holds them.
    // False: stop making the entry.
    virtual bool AddData(const std::uint8_t* data, std::size_t count) = 0;
};

// What came of making one entry.
struct TMadeEntry {
    bool Begun = false;         // the sink took BeginData (always, for bytes)
    bool SinkRefused = false;   // the sink said no: it knows why
    bool Broken = false;        // the compressor failed midway: the data given is no whole stream
    std::uint32_t Crc = 0;      // CRC-32 of the bytes read
    std::uint32_t DataCrc = 0;  // CRC-32 of the entry's data handed to the sink (a kept entry's: as kept)
    std::uint64_t SizeIn = 0;   // bytes read
    // Empty when the whole source went in; else why not: the system's text
    // (or our own) preceded by "<source path>: " when the source was at fault.
    std::string Failure;
};

// Makes entries one after another, keeping its compressor and buffers from
// one to the next. One per thread.
class TEntryMaker {
public:
    TEntryMaker();
    ~TEntryMaker();
    TEntryMaker(const TEntryMaker&) = delete;
    TEntryMaker& operator=(const TEntryMaker&) = delete;

    // True: entries are stored; false (the start): raw-deflated at level 9,
    // memory level 9, the same stream however the data is split; but an
    // entry whose first 64 KiB level 9 hardly shrinks has the rest of its
    // data in stored blocks of that deflate stream.
    bool StoreOnly = false;
    // False: every byte is deflated at level 9, however little it shrinks
    // (the reference that the bench measures the stored blocks against).
    bool SkipIncompressible = true;
    // When given, counts the bytes read from files.
    TProgress* Progress = nullptr;

    // Opens the file of `source` (a regular file, below 2 GiB), tells the
    // sink its stamp, and reads it whole into the entry, or copies the kept
    // entry's compressed bytes that prove to be it (TPackSource::Kept). The
    // entry's data is ended in every case once begun, so that it describes
    // exactly the bytes read; a source that cannot be read, ends early or
    // whose size or time differ after the read is a failure. A source that
    // is a kept entry alone (KeptOnly) is made from it, with an empty stamp;
    // data that unpacking would refuse as damaged is a failure.
    TMadeEntry MakeFromFile(const TPackSource& source, TEntrySink& sink);
    // Makes the data of an entry holding `bytes` (no BeginData: the caller
    // begins the entry). `name` is named in a failure.
    TMadeEntry MakeFromBytes(const std::string& name, std::string_view bytes, TEntrySink& sink);

private:
    // Opens the source and takes its stamp; an empty TFile, the failure in
    // `made`, when it cannot be read or is too large.
    Platform::TFile OpenSource(const TPackSource& file, Platform::TFileStamp& stamp, TMadeEntry& made);
    // Readies the compressor for a new entry. False, the failure in `made`,
    // when zlib cannot.
    bool StartStream(const std::string& name, TMadeEntry& made);
    // True when the kept entry's bytes are still those it had with the file
    // (their CRC-32) and the open file `source`, whose stamp was `before`,
    // still has its stamp then and the content's CRC-32 and size (read
    // whole, the stamp the same after).
    bool HoldsKept(const TPackSource& file, const Platform::TFile& source, const Platform::TFileStamp& before);
    // Makes the entry of a kept entry alone (TPackSource::KeptOnly).
    void MakeFromKept(const TPackSource& file, TEntrySink& sink, TMadeEntry& made);
    // Begins the entry with `stamp` and hands it the kept entry's compressed
    // bytes as they stand.
    void CopyKept(const TPackSource& file, const Platform::TFileStamp& stamp, TEntrySink& sink, TMadeEntry& made);
    // Reads `size` bytes of `source` into the entry, until a failure (in
    // `made`) noted against `sourcePath`.
    void CopySource(TByteSource& source, std::int64_t size, const std::string& sourcePath, TEntrySink& sink,
                    TMadeEntry& made);
    // Reads `wanted` bytes of the source into ReadBuffer, refilling after
    // short reads: fewer only at its end. -1 on a read error (LastError).
    std::int64_t ReadBlock(TByteSource& source, std::size_t wanted);
    // Takes `count` bytes into the entry (an entry's first block holds all
    // of it, or the read block's size); false when the sink refused or the
    // compressor broke.
    bool AddBlock(const std::uint8_t* data, std::size_t count, TEntrySink& sink, TMadeEntry& made);
    // Deflates the entry's first bytes (`data`, the sample's size) at level 9
    // and ends the block; when that saved too little, keeps them and turns
    // the compressor to stored blocks (StoringRest), else takes them back
    // (the compressor reset, nothing handed over). False when the sink
    // refused or the compressor broke.
    bool DeflateSample(const std::uint8_t* data, TEntrySink& sink, TMadeEntry& made);
    // Turns the compressor to level 0, handing over what it writes meanwhile.
    bool SwitchToStoredBlocks(TEntrySink& sink, TMadeEntry& made);
    // Notes that the compressor failed midway; false.
    bool Broke(TMadeEntry& made);
    // Ends the entry's data: the end of the deflate stream, and what waits in
    // OutBuffer handed to the sink.
    bool EndData(TEntrySink& sink, TMadeEntry& made);
    // Runs the compressor over its input with `flush`, handing OutBuffer to
    // the sink whenever it fills; with Z_FINISH until the stream ends.
    bool Deflate(int flush, TEntrySink& sink, TMadeEntry& made);
    // Hands the bytes waiting in OutBuffer to the sink.
    bool HandOver(TEntrySink& sink, TMadeEntry& made);
    // Hands `count` bytes of the entry's data to the sink, counted in
    // made.DataCrc; false (SinkRefused) when it refuses them.
    static bool Give(const std::uint8_t* data, std::size_t count, TEntrySink& sink, TMadeEntry& made);

    z_stream ZStream{};
    bool ZStreamReady = false;
    bool StoringRest = false;  // the compressor was turned to level 0 for this entry
    std::size_t OutPending = 0;
    std::vector<std::uint8_t> OutBuffer;
    std::vector<std::uint8_t> ReadBuffer;
    std::vector<std::uint8_t> InflateBuffer;  // a kept entry's content, as it is checked
    TFilesBelow FilesBelow;                   // opens the sources below their folder
};
