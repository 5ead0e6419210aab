// The operating-system calls that the rest of Quorl EPUB relies on.
//
// zip/ and app/ make no system call of their own: they come here. This header
// says what callers rely on; platform/posix/ implements it for Linux.
//
// Conventions:
// - Paths are std::string holding the file system's own bytes. "/" is the only
//   separator. Folder paths that these functions return end with "/".
// - Functions that can fail return a bool (or an empty TFile / empty string)
//   and leave the cause for LastError(), unless their comment says they raise.
// - Raising means throwing EPlatformError (or EOutOfMemory); the application
//   object shows it in the general error box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Platform {

// ---------------------------------------------------------------- errors

// An error the platform raises: its message is shown as it stands.
class EPlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Lack of memory: "Out of memory".
class EOutOfMemory : public EPlatformError {
public:
    EOutOfMemory();
};

// The cause of a failure, as the system reports it. Only this layer (and a
// test's fault hook) deals in `code`; callers keep the value, ask about it
// and show its text.
struct TError {
    int code = 0;  // the system's own error code; 0: no error
};

// The cause of the last failure of this layer on the calling thread.
TError LastError();
// Makes `error` the one LastError() gives, as when a failure is reported
// after clean-up steps that may have replaced it.
void RestoreLastError(TError error);

// Causes that callers find themselves, made into the system's own error.
enum class TErrorKind {
    FileTooLarge,  // a file or archive past the size the format allows
    InvalidName,   // a name the format cannot hold (empty, a zero byte)
    NameTooLong,
    OutOfMemory,
    NotAFolder  // a folder was asked for and something else is there
};
TError ErrorOf(TErrorKind kind);

// "Cannot create file <path>"
[[noreturn]] void RaiseCreateError(const std::string& path);
// "Cannot open file <path>"
[[noreturn]] void RaiseOpenError(const std::string& path);
// "Cannot write file <path>: <ErrorText(error)>"
[[noreturn]] void RaiseWriteError(const std::string& path, TError error);
// "Cannot create folder "<path>": <ErrorText(error)>"
[[noreturn]] void RaiseFolderCreateError(const std::string& path, TError error);
// "Unable to write to <path>"
[[noreturn]] void RaiseIniWriteError(const std::string& path);

// The system's text for an error ("No space left on device").
std::string ErrorText(TError error);

// True when an open failed because another program holds the file (a sharing
// or lock violation: a lease or lock that another program holds, or a
// program running from the file), so the same open may work once that
// program lets go; false for every other cause (no such file, a folder, no
// permission, a read-only file system, ...).
bool IsInUseError(TError error);

// True when a create failed because something already has the name.
bool IsNameTaken(TError error);

// True when a write failed because the memory it wrote from could not be
// read: pages of a TFileImage whose file shrank meanwhile (where the system
// lets another program shrink an open book; never on Windows, where the open
// book cannot be changed).
bool IsUnreadableSourceError(TError error);

// ---------------------------------------------------------------- fault seam

// Test seam: the points where a save or an extraction can fail or be cut short.
enum class TFaultPoint { Write, Flush, Rename };

// When a hook is set, it is called before every write, flush and rename that
// goes through this layer (WriteAll, Flush*, RenameReplacing). It returns no
// error (TError{}) to let the call go ahead. Otherwise it returns the error
// to fail with: for a write, `count` (in: bytes asked for) may be lowered to
// the bytes that still reach the file before the failure; for a flush or a
// rename `count` is 0 and nothing happens. A hook may also end the process.
using TFaultHook = TError (*)(TFaultPoint point, std::size_t& count);
void SetFaultHook(TFaultHook hook);  // nullptr removes it

// ---------------------------------------------------------------- files

// The implementation's way to the system's handle of a TFile; defined by
// platform/posix/ (and platform/win32/) only.
struct TFileAccess;

// Owner of an open file of the system; closes it once, on destruction or
// Close().
class TFile {
public:
    TFile() = default;
    ~TFile();
    TFile(TFile&& other) noexcept;
    TFile& operator=(TFile&& other) noexcept;
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    bool IsOpen() const { return SystemHandle != kNoHandle; }
    bool Close();  // false when the system reported an error (a lost write)

private:
    friend struct TFileAccess;
    static constexpr std::intptr_t kNoHandle = -1;  // "no file" on both systems
    std::intptr_t SystemHandle = kNoHandle;
};

// What the system tells of a file. `found` false: nothing is there.
struct TFileStamp {
    bool found = false;
    bool isRegular = false;
    bool isFolder = false;
    std::int64_t size = 0;
    std::int64_t mtimeSeconds = 0;  // seconds since 1970 (UTC)
    std::int32_t mtimeNanoseconds = 0;
    // The system's own permission and attribute bits; only this layer reads
    // them (ZipAttributesOf).
    std::uint32_t systemAttributes = 0;
};

// What the path names, through symbolic links.
TFileStamp StatPath(const std::string& path);
// What an open file is.
TFileStamp StatOpenFile(const TFile& file);
// What the path names itself: a symbolic link is described as itself (found,
// but neither regular nor a folder), never what it points to.
TFileStamp StatEntry(const std::string& path);

// What a ZIP central directory record says of the system a file came from.
struct TZipAttributes {
    std::uint16_t versionMadeBy = 0;       // format 2.0 and the host system
    std::uint32_t externalAttributes = 0;  // the host's attribute word
};

// The record's values for a file of this stamp: on POSIX host 3 (Unix), the
// file's type and permission bits in the upper half and the DOS read-only
// bit in the lowest; on Windows host 0 and the file's attribute word.
TZipAttributes ZipAttributesOf(const TFileStamp& stamp);
// The record's values for an ordinary file that the user made, for an entry
// written from memory: on POSIX a regular file of mode 0644; on Windows the
// attribute word of a normal file.
TZipAttributes OrdinaryFileZipAttributes();

// The book: opened for reading and writing, without blocking (FIFOs,
// devices) and only when it is a regular file; empty TFile otherwise. On
// Windows other programs may read it while it is open, never change it.
TFile OpenBook(const std::string& path);

// A source to pack or read whole: read-only, through symbolic links, without
// blocking, regular files only; empty TFile otherwise. The second form also
// gives StatOpenFile's stamp of the open file.
TFile OpenForReading(const std::string& path);
TFile OpenForReading(const std::string& path, TFileStamp& stamp);

// Creates or truncates a file for writing, with the permissions a new file
// of the user gets. Raises "Cannot create file <path>" when that fails.
TFile CreateOutputFile(const std::string& path);

// Creates a new file exclusively, never through a link, that only the
// current user may read and write; empty TFile when the name is taken
// (IsNameTaken) or the file cannot be made.
TFile CreateExclusive(const std::string& path);

// Writes all `count` bytes, looping over short writes. False on failure.
bool WriteAll(const TFile& file, const void* data, std::size_t count);
// Writes all `count` bytes at `offset`, for patching headers; the write
// position stays.
bool WriteAllAt(const TFile& file, const void* data, std::size_t count, std::uint64_t offset);
// Reads up to `count` bytes; the number read, 0 at the end, -1 on failure.
std::int64_t ReadSome(const TFile& file, void* buffer, std::size_t count);

// Makes the file's data safe on the disk; FlushFolderOf does the same for the
// entry of a path in its folder (where the system needs it). False on failure.
bool FlushFile(const TFile& file);
// Starts writing `length` bytes of the file from `offset` to the disk, without
// waiting, so that a later FlushFile has less to wait for. A hint: reports
// nothing, and FlushFile is still what makes the data safe.
void StartWriteBack(const TFile& file, std::uint64_t offset, std::uint64_t length);
bool FlushFolderOf(const std::string& path);

// Renames `from` to `to`, replacing what `to` names in one step. False on
// failure.
bool RenameReplacing(const std::string& from, const std::string& to);

// Gives an open file the permissions of the file that `path` names (through
// links): its owner, group and others bits on POSIX, its read-only attribute
// on Windows; when nothing is there, those a new file of the user gets.
// Access lists are not carried over. False on failure.
bool CopyPermissions(const TFile& file, const std::string& path);
// Makes an open file readable and writable by the current user only (and,
// on Windows, no longer read-only). False on failure.
bool MakeOwnerOnly(const TFile& file);

// A read-only view of a whole file: a mapping where possible, else one read
// into memory. A file that shrinks while it is mapped never crashes the
// process: reads past the new end see zero bytes and Damaged() turns true.
class TFileImage {
public:
    // Images mapped at one time at most; further ones are read into memory.
    static constexpr int kMostMapped = 64;

    TFileImage() = default;
    ~TFileImage();
    TFileImage(const TFileImage&) = delete;
    TFileImage& operator=(const TFileImage&) = delete;

    // Takes the file's whole content, replacing what the image held; false
    // (LastError() set) when it cannot be read, or when the file is 4 GiB or
    // more (TErrorKind::FileTooLarge). An empty file gives Size() 0. Raises EOutOfMemory when the
    // fallback buffer cannot be had.
    bool Load(const TFile& file);
    const std::uint8_t* Data() const { return Bytes; }
    std::uint64_t Size() const { return ByteCount; }
    // True once a read hit pages that the file no longer has.
    bool Damaged() const;
    // Lets the pages that hold the `length` bytes from `offset` leave the
    // process's memory, for a reader that is done with them, so that reading
    // a large file through the image does not keep all of it resident. The
    // bytes read the same afterwards: pages touched again come back from the
    // file. Nothing for an image read into memory. Other threads may read the
    // image meanwhile.
    void ReleasePages(std::uint64_t offset, std::uint64_t length) const;
    // Lets the file go (a file that is mapped cannot be replaced on
    // Windows); the image is then empty.
    void Release();

private:
    const std::uint8_t* Bytes = nullptr;
    std::uint64_t ByteCount = 0;
    int Slot = -1;  // the mapping's entry in the table of live mappings; -1: none
    std::vector<std::uint8_t> Copy;
};

// ---------------------------------------------------------------- replacing a file

// The name a save writes to: when `path` is a symbolic link (or a chain of
// them), the path it finally points to, so the link itself stays; a relative
// link target counts from the link's folder. A path that is no link comes back
// unchanged. The final name need not exist (a new book, a dangling link).
// Empty, LastError() set, when a link cannot be read or the chain passes 40
// links.
std::string FinalLinkTarget(const std::string& path);

// Creates "<path>.quorl_epub-XXXXXX" (X: random letters and digits) beside
// `path`, exclusively and never through a link, readable and writable by the
// current user only, open for reading and writing; its name goes to
// `tempPath`. Empty TFile, LastError() set, when the folder refuses it.
TFile CreateTempBeside(const std::string& path, std::string& tempPath);

// Where a save of `path` writes: FinalLinkTarget(path) with its folder part
// made canonical (every link, "." and ".." of the folders resolved), so one
// place has one spelling, and a folder on the way that was swapped for a link
// leads to another place. Empty, LastError() set, when a link cannot be read
// or the folder is not there.
std::string FinalPlace(const std::string& path);

// Which file a name leads to and how that file stands: what a save compares
// to know that the book is still the file that was opened.
struct TFileIdentity {
    bool found = false;        // false: nothing there, or it could not be looked at
    bool isRegular = false;    // a regular file (a symbolic link is none)
    std::uint64_t device = 0;  // the volume and the file on it
    std::uint64_t file = 0;
    std::int64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    std::int32_t mtimeNanoseconds = 0;
    // The change time also moves when a tool puts an old modification time back.
    std::int64_t ctimeSeconds = 0;
    std::int32_t ctimeNanoseconds = 0;
};

// True when both name the same file with the same size, modification time
// and change time, to the nanosecond.
bool SameFileUnchanged(const TFileIdentity& a, const TFileIdentity& b);
// The identity of an open file.
TFileIdentity IdentityOfOpenFile(const TFile& file);
// The identity of what the path names itself: a symbolic link is found as
// itself, and is no regular file.
TFileIdentity IdentityOfEntry(const std::string& path);

// Guards a replacement: asked just before the rename whether the target may
// be replaced, and told of the new file after it.
class TReplaceGuard {
public:
    virtual ~TReplaceGuard() = default;
    // True to go on with the rename. False abandons the new file and leaves
    // the target as it is; `reason` then says why, as the failure's text.
    virtual bool MayReplace(std::string& reason) = 0;
    // The rename took place: `file`, still open, is the file at the target.
    virtual void Replaced(const TFile& file) = 0;
};

// True when the folder of `finalPath` accepts the temporary file that a
// replacement of it needs: one is made there and wiped at once. False,
// LastError() set, when the folder refuses it.
bool FolderTakesNewFiles(const std::string& finalPath);

// The one safe replace of a file, for every save (a book, the settings, the
// records of the windows): writes a new version of a target file under a
// temporary name beside it (CreateTempBeside) and renames it over the target
// only after a complete, flushed write, so a failure at any point leaves the
// target exactly as it was. A target that is a symbolic link keeps its link:
// the file it points to is replaced.
class TReplacingFile {
public:
    TReplacingFile() = default;
    // Abandons a temporary file that was neither committed nor abandoned.
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    // Creates the temporary file beside the file that `target` names. First
    // wipes the temporary files that earlier saves of that file left beside
    // it (killed before their rename): those that are regular files of the
    // user and that no process holds open. `guard`, when given, is asked by
    // Commit and must outlive it. False, LastError() set, when the link
    // cannot be followed or the folder refuses the file; nothing is left
    // behind then.
    bool Create(const std::string& target, TReplaceGuard* guard = nullptr);
    // True from a successful Create until Commit or Abandon.
    bool IsOpen() const { return File.IsOpen(); }
    // The open temporary file, for writing.
    const TFile& Output() const { return File; }
    // The temporary file's path while there is one; empty otherwise.
    const std::string& TemporaryName() const { return TempName; }
    // True once Commit has renamed the new file over the target, also when
    // a later step of it failed; false again at the next Create.
    bool Replaced() const { return Renamed; }
    // Why the guard refused the last Commit; empty when it did not.
    const std::string& Refusal() const { return RefusalReason; }

    // Puts the written file in place of the target: gives it the target's
    // permissions (CopyPermissions), flushes it, asks the guard, renames it
    // over the target (then tells the guard), closes it and flushes the
    // folder. False, LastError() set, when a step fails, or when the guard
    // refuses (Refusal() says why); before the rename that wipes the
    // temporary file and leaves the target as it was. A failed flush of the
    // folder after the rename (or a failed close) also gives false: the new
    // file is in place, but not known to survive a crash.
    bool Commit();
    // Closes and wipes the temporary file; the target stays as it was.
    void Abandon();

private:
    std::string Target;    // the file to replace, links followed
    std::string TempName;  // the temporary file beside it
    TFile File;            // open from Create until Commit or Abandon
    TReplaceGuard* Guard = nullptr;
    std::string RefusalReason;
    bool Renamed = false;  // Commit's rename took place
};

// The temporary files that saves of `path` made beside it and left, as
// CreateTempBeside names them ("<path>.quorl_epub-" and six letters or
// digits): the full paths of those that are regular files of the current
// user. Whether a process still holds one open is WipeFileAt's test.
std::vector<std::string> TempFilesBeside(const std::string& path);

// ---------------------------------------------------------------- folders

struct TFolderEntry {
    std::string name;
    bool isFolder = false;  // a real folder; a symbolic link is never one
    TFileStamp stamp;       // filled by ReadFolderStamped only
};

// The entries of a folder but "." and "..", hidden ones included, in the
// order the system gives them. False when the folder cannot be read.
bool ReadFolder(const std::string& folder, std::vector<TFolderEntry>& entries);
// As ReadFolder, and each entry that is no folder also gets `stamp`, through
// symbolic links (found false when that fails), from the same pass over the
// folder. Cheaper than StatPath of each full path, which walks every folder
// of the path again.
bool ReadFolderStamped(const std::string& folder, std::vector<TFolderEntry>& entries);

// An open folder of the system: the root or a step of a walk that goes down
// by names relative to open folders, never through a path, so that a folder
// moved or replaced by a link meanwhile cannot lead the walk elsewhere.
// Closes its handle once, on destruction.
class TFolder {
public:
    bool IsOpen() const { return SystemHandle.IsOpen(); }

private:
    friend struct TFileAccess;
    TFile SystemHandle;
};

// Opens the folder that `path` names (through links); empty TFolder,
// LastError() set, when it cannot (NotAFolder when something else is there).
TFolder OpenFolder(const std::string& path);
// Opens the folder `name` (one part, no "/") of an open folder, never
// through a symbolic link (on Windows a name surrogate: a link, a junction);
// empty TFolder, LastError() set, otherwise.
TFolder OpenSubfolder(const TFolder& folder, const std::string& name);
// ReadFolder and ReadFolderStamped (`stamped`) of an open folder.
bool ReadFolder(const TFolder& folder, std::vector<TFolderEntry>& entries, bool stamped);
// Opens for reading the file at `relative` ("a/b/c.xhtml") below `folder`:
// each folder on the way entered as OpenSubfolder does, the file itself as
// OpenForReading does (a link read through, regular files only), with its
// stamp. Empty TFile, LastError() set, when that fails.
TFile OpenForReadingBelow(const TFolder& folder, const std::string& relative, TFileStamp& stamp);

// A folder the tool made, held from its making to its wipe together with
// the folder it was made in: walks, packing and the wipe reach it through
// the handle, and what now stands at its path (after a move, or a link put
// in its place) is never entered, packed or wiped. Movable, not copyable.
class THeldFolder {
public:
    bool IsOpen() const { return OpenFolder.IsOpen(); }
    // The path it was made at, ending with "/".
    const std::string& Path() const { return FolderPath; }
    const TFolder& Folder() const { return OpenFolder; }

private:
    friend struct TFileAccess;
    TFolder ParentFolder;
    TFolder OpenFolder;
    std::string FolderPath;
    std::string NameInParent;
};

// Makes the folder `name` (one part) in the folder `parent` (a path, through
// links), that only the current user may use, and holds both. Empty
// THeldFolder, LastError() set, when it cannot be made (IsNameTaken when
// something has the name).
THeldFolder MakeHeldFolder(const std::string& parent, const std::string& name);
// Holds the existing folder `name` (one part) in the folder `parent`, as
// MakeHeldFolder holds the one it makes, never through a link. Empty
// THeldFolder, LastError() set, when there is no such folder.
THeldFolder HoldFolder(const std::string& parent, const std::string& name);
// True while the held folder's path, read as the user and an editor read it
// (through links), still leads to the held folder.
bool StillAtPath(const THeldFolder& folder);
// Where the held folder is now, ending with "/": its path while StillAtPath,
// else the place the system tells from the handle (its path when the
// system cannot tell); empty when the folder itself was removed.
std::string PresentPath(const THeldFolder& folder);
// Wipes the held folder's tree through its handle as WipeTree wipes a tree,
// then removes the folder itself, but only while its name in the folder it
// was made in (or, after a move, in its present folder) still leads to the
// held folder. Whatever stands at its path otherwise is never touched. The
// folder is let go either way. Reports nothing.
void WipeHeldFolder(THeldFolder& folder);

// Who may use a new folder.
enum class TFolderAccess {
    Default,   // as any new folder of the user
    OwnerOnly  // the current user only
};

// Makes one folder. False on failure (IsNameTaken when something has the
// name).
bool MakeFolder(const std::string& path, TFolderAccess access = TFolderAccess::Default);

// What a wipe does with a regular file that its owner may not write.
enum class TReadOnlyFiles {
    Stay,  // left in place: the shared temp folder, where such a file is not ours to take
    Wipe   // one of the user's own is made writable and wiped: the tool's own folders
};

// Wipes one regular file: a file that another program holds open is left
// alone (a write lease on Linux, an open without sharing on Windows); else it
// overwrites its whole length with zero
// bytes in pieces of 65,536, flushes, deletes it. A symbolic link is removed
// as a link; anything else that is no regular file is left alone, and so is
// a file mounted over the name (another file system's, or a bind mount). A
// read-only file (its owner may not write it, whoever we are) is handled as
// `readOnly` says. A file with other hard links is deleted without the
// overwrite, which would zero the other names' content too. Reports nothing.
void WipeFileAt(const std::string& path, TReadOnlyFiles readOnly);

// Wipes a folder tree: every regular file overwritten as by WipeFileAt, one
// flush for all, then everything deleted (links as links, FIFOs and other
// special files without being opened) and the folders removed, deepest
// first. A read-only file of the user's own is made writable and wiped
// (TReadOnlyFiles::Wipe): the tree is the tool's own. Never descends into or
// writes through a symbolic link; a `folder` that is one is removed as a
// link. Stays on the file system of `folder`: a folder mounted inside is not
// entered, a file mounted over a name is neither overwritten nor deleted,
// and a `folder` with something mounted over it is left whole. A file it
// must leave (held open elsewhere, another user's read-only file, mounted)
// stays, with the folders above it. Reports nothing.
void WipeTree(const std::string& folder);

// Deletes a folder tree as WipeTree walks it, with nothing overwritten: quick,
// for a tree of the tool's own making whose content is no secret (what a
// command was still writing when it was told to end). Files are deleted
// whatever their read-only state and whoever holds them open (on Windows,
// unless the holder shares no deletion); links as links, never followed or
// entered (a `folder` that is one is removed as a link); the walk stays on
// the file system of `folder`, as WipeTree's does. What cannot be deleted
// stays, with the folders above it. Reports nothing.
void RemoveTree(const std::string& folder);

// ---------------------------------------------------------------- places

// The system's temporary folder: on Linux $TMPDIR when it names an existing
// folder, else "/tmp/"; on Windows the one that TMP names, as Windows gives it.
std::string TempFolder();
// The user's documents folder, created when missing; empty when there is none.
std::string DocumentsFolder();
// The folder of the settings file (on Linux $XDG_CONFIG_HOME/quorl_epub/ or
// ~/.config/quorl_epub/, on Windows quorl_epub in the user's application
// data); not created here.
std::string SettingsFolder();
// The folder of the tool's state that stays on this machine (the records of
// its windows): on Linux $XDG_STATE_HOME/quorl_epub/ or
// ~/.local/state/quorl_epub/, on Windows quorl_epub in the user's local
// (not roaming) application data; not created here. Empty when there is
// none.
std::string StateFolder();
// The running executable's full path.
std::string ExecutablePath();
// The folder of the running executable, without a trailing "/"; empty when
// its path is unknown.
std::string ExecutableFolder();
// True when the path names, not following links, something that the current
// user owns; false when it is another's or nothing is there.
bool IsOwnFile(const std::string& path);
// True when the path names, not following links, a folder of the current
// user's that only the user may use (mode 0700 on Linux).
bool IsOwnPrivateFolder(const std::string& path);
// The value of the environment variable `name` (ASCII) as UTF-8; empty when it
// is not set.
std::string EnvironmentVariable(const char* name);

// ---------------------------------------------------------------- locks

// How taking a lock file ended.
enum class TLockResult {
    Taken,          // this object holds the lock now
    HeldByAnother,  // another holder has it (another process, or another TLockFile here)
    Failed          // the file or its lock could not be had (LastError() set)
};

// An exclusive lock on a file, held while the object holds it and let go by
// the system when the process ends, however it ends. Programs that the
// process starts never inherit it.
class TLockFile {
public:
    // Opens the file at `path`, making it (the current user's only) when
    // missing, never through a link, and takes its lock without waiting.
    // Anything held before is let go first.
    TLockResult Take(const std::string& path);
    bool IsHeld() const { return File.IsOpen(); }
    // Lets the lock go and closes the file; the file stays.
    void Release() { File.Close(); }

private:
    TFile File;
};

// ---------------------------------------------------------------- time

struct TLocalTime {
    int year = 0, month = 0, day = 0;  // 1..12, 1..31
    int hour = 0, minute = 0, second = 0;
    int millisecond = 0;
};

// A file time (seconds since 1970 UTC) in local time, with the offset in force
// at that time, so a stamp never moves when daylight saving time
// begins or ends. All zero when the time lies outside the calendar.
TLocalTime ToLocalTime(std::int64_t seconds, std::int32_t nanoseconds);
// The current local date and time, to the millisecond.
TLocalTime NowLocal();
// Sets the modification time of an open file to a local date and time, with
// the offset in force at that time; the access time stays. False, LastError()
// set, when the fields name no moment of the calendar (month 1-12, a day of that
// month, hour below 24, minute and second below 60) or the system refuses.
bool SetModificationTime(const TFile& file, const TLocalTime& time);

// ---------------------------------------------------------------- text

// Sorts paths, the one order of file names: the user's collation locale,
// case-insensitive, ties broken by the bytes; each comparison key is made
// once.
void SortTexts(std::vector<std::string>& texts);
// The order SortTexts gives: the indexes of `texts`, first to last.
std::vector<std::size_t> SortOrder(const std::vector<std::string>& texts);
// Case-insensitive equality by Unicode case folding, no locale.
bool SameText(const std::string& a, const std::string& b);
// The byte that the escape "%XX" starting at `at` in `text` names (two
// hexadecimal digits, either case); -1 when no such escape starts there.
int PercentEscapeAt(const std::string& text, std::size_t at);
// The form in which the file system tells names apart: two entry names of an
// archive collide (would be one file once unpacked) exactly when their keys
// are equal. A key rather than a comparison, so that a set of keys finds a
// collision at once. On Linux names differ by any byte (the file system
// holds "A.css" and "a.css" side by side): the key is the name itself; on
// Windows names equal ignoring case are one file.
std::string CollisionKey(const std::string& name);
// Why the file system cannot keep `part` (one part of a path: no "/", not
// empty) as the name of a file or folder, as words that follow the name in
// a message ("holds the character \":\"", "is the name of a device"); empty
// when it can. Linux keeps every such name; Windows refuses the characters
// it forbids (: < > " | ? * \ and control characters), device names (CON,
// PRN, AUX, NUL, COM1-9, LPT1-9, with any extension) and a name ending in a
// dot or a space, which would become a stream, a device or another name.
std::string NameProblem(const std::string& part);

// ---------------------------------------------------------------- settings

// Reads `key` of `[section]` from an INI file with the reading rules of
// GetPrivateProfileString: a missing file, section or key gives `fallback`;
// an empty value gives "". Values are plain text, unquoted, no escapes. A
// file that cannot be read, or holds more than 1 MiB, reads as one without
// the key.
std::string ReadIniString(const std::string& path, const std::string& section, const std::string& key,
                          const std::string& fallback);
// Writes `key=value` into `[section]`, creating folder, file and section as
// needed and keeping the rest of the file. Raises "Unable to write to <path>",
// also for a file that it cannot read whole (ReadIniString's 1 MiB): that
// file is left as it is.
void WriteIniString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value);

// ---------------------------------------------------------------- programs

// The arguments a program was started with, after its own name, as UTF-8:
// on POSIX argv's bytes; on Windows the wide command line, whatever the
// code page.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// A path typed or chosen outside the program in the program's form: on
// Windows either separator is taken and "\" becomes "/"; elsewhere the path
// as it stands.
std::string PathFromOutside(const std::string& path);
// A path in the program's form as the system writes it, for whatever takes
// it outside the program (a message, a started program's argument, the
// settings file): on Windows "/" becomes "\"; elsewhere the path as it stands.
std::string PathForOutside(const std::string& path);
// The path as PathForOutside writes it, between double quotes: how messages
// name a file or folder.
std::string QuotedPath(const std::string& path);
// Makes what the program prints to a console show as the UTF-8 it is (the
// Windows console's code page); nothing to do elsewhere.
void UseUtf8Console();
// The folder part of a path without a trailing "/" ("." when it has none, "/"
// for a name at the root).
std::string FolderPartOf(const std::string& path);
// The last part of a path, trailing "/" aside ("" for "/" and "").
std::string NamePartOf(const std::string& path);
// A folder path ending with "/" (an empty one stays empty). Inline: the
// QtCore module that qepub loads uses it without linking this layer.
inline std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}
// The length of the root an absolute path begins with: "/" on POSIX; "C:/"
// or "//server/share/" on Windows. 0 for a relative path.
std::size_t RootLength(const std::string& path);

// The processors this process may run on (its affinity), at least 1.
unsigned ProcessorCount();

// Starts a program detached with these arguments, never through a shell:
// `program` is the executable's path (a name without "/" is looked up on
// PATH), the arguments reach it as their bytes. It runs in a session of its
// own (on POSIX with every signal at its default action), inherits no open
// file of ours, and is never waited for. True when the program started;
// false, LastError() set, otherwise.
bool StartDetached(const std::string& program, const std::vector<std::string>& arguments);

// ---------------------------------------------------------------- XML

// An element's start as an XML parser met it: the qualified name as written
// ("opf:item") and its attributes (qualified names as written, values with
// entities replaced). Namespace declarations ("xmlns", "xmlns:opf") come
// first, in the order written, then the other attributes in theirs.
struct TXmlElement {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Attributes;
};
// What ParseXml found.
struct TXmlResult {
    bool WellFormed = false;
    int Line = 0, Column = 0;  // where the first fault is, when not well-formed (1-based; 0: unknown)
    std::string Problem;       // the fault in the project's words ("the tag \"p\" is not closed",
                               // "an undeclared entity \"nbsp\"", "the elements nest deeper than 1,000"...)
};
// Parses a whole document held in memory, calling `onElement` for each
// element's start, in order, until the first fault.
// No external document or DTD is ever fetched or read (a reference to an
// external entity is skipped); an internal subset is read; entity expansion
// is bounded (billion laughs refused); depth over 1,000 is a fault; an
// undeclared entity is accepted (and left out) only when the DOCTYPE names an
// external DTD. Namespaces must be well-formed (a prefix is declared before
// use). The bytes may be UTF-8 (with or without a BOM) or UTF-16 with a BOM;
// an encoding declaration that the bytes contradict (UTF-16 named for 8-bit
// bytes, or UTF-8 for UTF-16) is a fault. Linux: libexpat; Windows: XmlLite
// loaded from xmllite.dll at run time (no XmlLite: the one fault "XmlLite
// cannot be loaded").
TXmlResult ParseXml(std::string_view document, const std::function<void(const TXmlElement&)>& onElement);

}  // namespace Platform
