// TZipFile: writes one ZIP archive, entry by entry, from files on disk and bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/platform.h"
#include "zip/dostime.h"
#include "zip/entry_maker.h"
#include "zip/jobs.h"
#include "zip/memory.h"

// The names of the entries added, for the name-collision rule: two names
// collide when the file system would take them for one file
// (Platform::CollisionKey), and the root name "mimetype" collides in any case
// ("MimeType"), since readers on case-blind systems would take such a file
// for an EPUB's stored "mimetype" entry.
class TEntryNames {
public:
    // True when a name that collides with `name` was added.
    bool Contains(const std::string& name) const;
    void Add(const std::string& name);

private:
    static std::string Key(const std::string& name);
    std::unordered_set<std::string> Keys;
};

class TPackQueue;

// Writes one archive: CreateArchive, any number of AddFile, AddFiles and
// AddBytes calls, Finish.
// Each entry is stored (method 0) or raw-deflated (method 8, level 9, memory
// level 9) as StoreOnly says (TEntryMaker); sources are read in blocks, so no
// file is held whole in memory. The local header is written with zero CRC and
// sizes and patched once the entry's data is written (in the output buffer
// while it is still there); the central directory is kept in memory and
// written by Finish. The archive goes to a temporary file beside its path and
// takes the place of the old file only when complete, so a failed archive
// never replaces anything. Everything that reaches the archive file is
// written by the thread that calls these, in the same pieces whatever
// AddFiles shares out.
//
// Limits of the format written (no ZIP64): a source of 2 GiB or more, an
// archive that would pass 4 GiB and a 65,536th entry fail where they occur.
class TZipFile {
public:
    // The most compressed bytes that AddFiles lets wait for the writer: made
    // ahead of the entry being written. The entry being written is never
    // held back, so a large one is written as it is made.
    static constexpr std::uint64_t kWaitingLimit = 8 * 1024 * 1024;

    TZipFile();
    // An archive that was not finished is wiped; the old file stays.
    ~TZipFile();
    TZipFile(const TZipFile&) = delete;
    TZipFile& operator=(const TZipFile&) = delete;

    // True: entries added from now on are stored; false (the start): deflated.
    bool StoreOnly = false;
    // False: deflated entries are deflated at level 9 to their last byte,
    // also where it saves nothing (TEntryMaker::SkipIncompressible).
    bool SkipIncompressible = true;
    // When set, a moment (seconds since 1970 UTC): an entry whose time is
    // later is stamped with it instead (reproducible archives).
    std::optional<std::int64_t> LatestTime;
    // When given, receives each deflated entry added from a file (AddFile,
    // AddFiles) as a kept entry of this archive, by its source's EntryName,
    // with the stamp the file had as it was read.
    TKeptEntries* WrittenEntries = nullptr;

    // Starts the archive that is to replace the file at `path` (for a
    // symbolic link, the file it points to); `guard`, when given, decides at
    // Finish, just before the rename, whether it may
    // (Platform::TReplacingFile). Clears Failed. False when the temporary
    // file cannot be made beside it; then neither AddFile nor Finish may be
    // called.
    bool CreateArchive(const std::string& path, Platform::TReplaceGuard* guard = nullptr);
    // Adds the file at `sourcePath` as one entry named `entryName` (its bytes,
    // "/" between folders), renamed by the collision rule (TEntryNames) when
    // it collides with an entry added before: "a.css" becomes "a (2).css",
    // then "a (3).css"; the extension is taken after the last "/" only. True when
    // the whole file was read and written. False, with Failed set, when the
    // source cannot be opened or is no regular file, changes or shrinks while
    // it is read, does not fit the format, or the archive cannot be written;
    // later calls still add their files unless the archive itself failed.
    bool AddFile(const std::string& sourcePath, const std::string& entryName);
    // Adds the files as AddFile does, in their order, until one fails (false).
    // `work` says how many are read and deflated at once, each on a worker
    // thread of its own (one entry per worker, so each entry's data is the
    // one-thread stream and the archive the same byte for byte); with one,
    // they are added one after another on this thread. The bytes read are
    // counted in work.Progress. What the workers raise is raised here.
    bool AddFiles(const std::vector<TPackSource>& files, const TJobOptions& work);
    // AddFile's twin for bytes held in memory: one entry named `entryName`
    // (renamed by the collision rule) holding `bytes`, stamped with `stamp`
    // (LatestTime at most) and with the attributes of an ordinary file the
    // user made (a regular file, mode 0644). True when written; false, with
    // Failed set, when it does not fit the format or the archive cannot be
    // written (the failure names the entry).
    bool AddBytes(const std::string& entryName, std::string_view bytes, const TDosDateTime& stamp);
    // Writes the central directory and the end record and, unless Failed is
    // set, puts the archive in place of the file at the path (flushed, with
    // the old file's permission bits). True when the end of the archive was
    // written and, without Failed, the archive is in place. When it gives
    // false or Failed is set, the temporary file is wiped and the old file
    // stays as it was. A guard's refusal gives false, with its reason as
    // FailureReason.
    bool Finish();

    // The first failure: the system's text (or our own for a limit of the
    // format), preceded by "<source path>: " when a source was at fault.
    // Empty while nothing failed.
    const std::string& FailureReason() const { return Reason; }
    // The temporary file the archive is written to until Finish; empty
    // otherwise.
    const std::string& TemporaryName() const { return Output.TemporaryName(); }
    // True once Finish has put the archive in place of the old file, also
    // when it gave false because the flush of the folder after that failed.
    bool ArchiveInPlace() const { return Output.Replaced(); }

private:
    class TArchiveSink;

    // AddFile and AddBytes without the sticky flag.
    bool AddEntry(const TPackSource& file);
    bool AddBytesEntry(const std::string& entryName, std::string_view bytes, const TDosDateTime& stamp);
    // AddFiles one after another, and with workers.
    bool AddFilesInOrder(const std::vector<TPackSource>& files, TProgress* progress);
    bool AddFilesAtOnce(const std::vector<TPackSource>& files, unsigned workers, TProgress* progress);
    // Writes entry `index` of a queue as its worker makes it; raises what
    // the worker raised.
    bool AddQueuedEntry(TPackQueue& queue, std::size_t index, const TPackSource& file);
    // Sets Failed when an entry was not added; returns `added`.
    bool NoteAdded(bool added);
    // True when one more entry may be added; else false, the entry limit
    // noted against `sourcePath`.
    bool RoomForEntry(const std::string& sourcePath);
    // The DOS stamp of an entry whose source has the file time `seconds`
    // and `nanoseconds`, LatestTime at most.
    TDosDateTime EntryStamp(std::int64_t seconds, std::int32_t nanoseconds) const;
    // `stamp`, or LatestTime's when that is earlier.
    TDosDateTime LatestDosStamp(const TDosDateTime& stamp) const;
    // The entry name after the collision rule.
    std::string UniqueName(const std::string& entryName) const;
    // True when the name can be written: not empty, no NUL, 65,535 bytes at
    // most; else the failure is noted against the source.
    bool NameFits(const std::string& sourcePath, const std::string& name);

    // The three phases of one entry: the header, once its source is open
    // (BeginFileEntry names it by the collision rule into `name`); its data
    // as it is made; its end, from what the maker tells (the failure noted,
    // the local header patched, the central record kept, the name taken).
    // Each is false when the entry or the archive failed.
    bool BeginFileEntry(const TPackSource& file, const Platform::TFileStamp& stamp, std::string& name);
    bool BeginEntry(const std::string& name, const TDosDateTime& stamp, const Platform::TZipAttributes& attributes);
    bool WriteEntryData(const std::uint8_t* data, std::size_t count);
    bool EndMadeEntry(const TMadeEntry& made, const std::string& name);
    // EndMadeEntry for the entry of `file`, noted in WrittenEntries.
    bool EndFileEntry(const TMadeEntry& made, const std::string& name, const TPackSource& file);

    // Adds bytes to the archive through OutBuffer (more than it holds go
    // straight to the file). Once a write fails, the archive is lost
    // (OutputLost) and every later write fails at once.
    bool WriteBytes(const void* data, std::size_t count);
    // Counts `count` more bytes of the archive; false (TErrorKind::FileTooLarge) past 4 GiB.
    bool Grow(std::size_t count);
    // Writes out what waits in OutBuffer.
    bool FlushOutput();
    // Writes bytes to the file itself.
    bool WriteOut(const void* data, std::size_t count);
    // Overwrites bytes added before (a local header's CRC and sizes), in
    // OutBuffer or in the file.
    bool PatchBytes(const void* data, std::size_t count, std::uint64_t offset);
    // Asks the disk to start taking the entries finished since the last ask,
    // once they add up to a step; called as an entry begins.
    void StartWriteBackOfFinishedEntries();
    bool WriteEndRecord(std::uint32_t centralOffset);

    // Notes the first failure for FailureReason; `path` empty when no source
    // was at fault.
    void NoteFailure(const std::string& path, const std::string& text);
    void NoteSystemFailure(const std::string& path, Platform::TError error);

    TEntryNames EntryNames;            // names of the entries added successfully
    bool Failed = false;               // some AddFile failed since CreateArchive
    bool OutputLost = false;           // a write to the archive failed
    Platform::TReplacingFile Output;   // the archive, from CreateArchive to Finish
    TMemory CentralDir;                // central records of the finished entries
    std::int32_t EntryCount = 0;       // records in CentralDir
    TEntryMaker Maker;                 // makes the entries added on this thread
    std::uint64_t Written = 0;         // bytes of the archive so far, OutBuffer's included
    std::uint64_t FileWritten = 0;     // of them, bytes written to the file
    std::uint64_t WriteBackStart = 0;  // where the bytes not yet sent towards the disk begin
    std::uint64_t LocalHeaderPos = 0;
    std::uint64_t BytesOut = 0;               // bytes of the current entry's data written
    Platform::TFileStamp FileStamp;           // the current entry's source, as it was opened
    std::size_t OutPending = 0;               // bytes waiting in OutBuffer
    std::vector<std::uint8_t> CentralRecord;  // the current entry's record
    std::vector<std::uint8_t> OutBuffer;
    std::string Reason;
};
