// The operating-system calls that the rest of Quorl EPUB relies on.
//
// zip/ and app/ make no system call of their own: they come here. This header
// says what callers rely on; platform/posix/ implements it for Linux.
//
// Conventions:
// - Paths are std::string holding the file system's own bytes. "/" is the only
//   separator. Folder paths that these functions return end with "/".
// - Functions that can fail return a bool (or an empty TFile / empty string)
//   and leave errno set, unless their comment says they raise.
// - Raising means throwing EPlatformError (or EOutOfMemory); the application
//   object shows it in the general error box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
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

// "Cannot create file <path>"
[[noreturn]] void RaiseCreateError(const std::string& path);
// "Cannot open file <path>"
[[noreturn]] void RaiseOpenError(const std::string& path);
// "Cannot write file <path>: <system text for errorNumber>"
[[noreturn]] void RaiseWriteError(const std::string& path, int errorNumber);
// "Cannot create folder "<path>": <system text for errorNumber>"
[[noreturn]] void RaiseFolderCreateError(const std::string& path, int errorNumber);
// "Unable to write to <path>"
[[noreturn]] void RaiseIniWriteError(const std::string& path);

// The system's text for an errno value ("No space left on device").
std::string ErrorText(int errorNumber);

// True when an open failed with `errorNumber` because another program holds
// the file (a sharing or lock violation: a lease or lock that another process
// holds, or a program running from the file), so the same open may work once
// that program lets go; false for every other cause (no such file, a folder,
// no permission, a read-only file system, ...).
bool IsInUseError(int errorNumber);

// ---------------------------------------------------------------- fault seam

// Test seam: the points where a save or an extraction can fail or be cut short.
enum class TFaultPoint { Write, Flush, Rename };

// When a hook is set, it is called before every write, flush and rename that
// goes through this layer (WriteAll, Flush*, RenameReplacing). It returns 0 to
// let the call go ahead. Otherwise it returns an errno value: for a write,
// `count` (in: bytes asked for) may be lowered to the bytes that still reach
// the file before the failure; for a flush or a rename `count` is 0 and
// nothing happens. A hook may also end the process.
using TFaultHook = int (*)(TFaultPoint point, std::size_t& count);
void SetFaultHook(TFaultHook hook);  // nullptr removes it

// ---------------------------------------------------------------- files

// Owner of an open file descriptor; closes it once, on destruction or Close().
class TFile {
public:
    TFile() = default;
    explicit TFile(int fd) : fd_(fd) {}
    ~TFile();
    TFile(TFile&& other) noexcept : fd_(other.Release()) {}
    TFile& operator=(TFile&& other) noexcept;
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    int Release();  // gives the descriptor up without closing it
    bool Close();   // false when close() reported an error (a lost write)

private:
    int fd_ = -1;
};

// What stat() tells of a file. `found` false: nothing is there.
struct TFileStamp {
    bool found = false;
    bool isRegular = false;
    bool isFolder = false;
    std::int64_t size = 0;
    std::int64_t mtimeSeconds = 0;     // seconds since 1970 (UTC)
    std::int32_t mtimeNanoseconds = 0;
    std::uint32_t mode = 0;            // st_mode: type and permission bits
};

// stat() of the path, through symbolic links.
TFileStamp StatPath(const std::string& path);
// fstat() of an open file.
TFileStamp StatOpenFile(const TFile& file);
// lstat() of the path: a symbolic link is described as itself (found, but
// neither regular nor a folder), never what it points to.
TFileStamp StatEntry(const std::string& path);

// The book: opened for reading and writing, without blocking (FIFOs,
// devices) and only when it is a regular file; empty TFile otherwise.
TFile OpenBook(const std::string& path);

// A source to pack or read whole: read-only, through symbolic links, without
// blocking, regular files only; empty TFile otherwise. The second form also
// gives what fstat told of the open file (StatOpenFile's stamp).
TFile OpenForReading(const std::string& path);
TFile OpenForReading(const std::string& path, TFileStamp& stamp);

// Creates or truncates a file for writing (mode 0666 less the umask). Raises
// "Cannot create file <path>" when that fails.
TFile CreateOutputFile(const std::string& path);

// Creates a new file exclusively (O_CREAT|O_EXCL|O_NOFOLLOW), mode 0600;
// empty TFile when the name is taken or the file cannot be made.
TFile CreateExclusive(const std::string& path);

// Writes all `count` bytes, looping over short writes. False on failure.
bool WriteAll(const TFile& file, const void* data, std::size_t count);
// Writes all `count` bytes at `offset` (pwrite), for patching headers.
bool WriteAllAt(const TFile& file, const void* data, std::size_t count, std::uint64_t offset);
// Reads up to `count` bytes; the number read, 0 at the end, -1 on failure.
std::int64_t ReadSome(const TFile& file, void* buffer, std::size_t count);

// fdatasync of a file; fsync of the folder that holds a path. False on failure.
bool FlushFile(const TFile& file);
// Starts writing `length` bytes of the file from `offset` to the disk, without
// waiting, so that a later FlushFile has less to wait for. A hint: reports
// nothing, and FlushFile is still what makes the data safe.
void StartWriteBack(const TFile& file, std::uint64_t offset, std::uint64_t length);
bool FlushFolderOf(const std::string& path);

// rename(2) that replaces `to`. False on failure.
bool RenameReplacing(const std::string& from, const std::string& to);

// Sets the permission bits of an open file (fchmod).
bool SetMode(const TFile& file, std::uint32_t mode);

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
    // (errno set) when it cannot be read, or when the file is 4 GiB or more
    // (EFBIG). An empty file gives Size() 0. Raises EOutOfMemory when the
    // fallback buffer cannot be had.
    bool Load(const TFile& file);
    const std::uint8_t* Data() const { return data_; }
    std::uint64_t Size() const { return size_; }
    // True once a read hit pages that the file no longer has.
    bool Damaged() const;

private:
    void Release();

    const std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
    int slot_ = -1;  // the mapping's entry in the table of live mappings; -1: none
    std::vector<std::uint8_t> copy_;
};

// ---------------------------------------------------------------- replacing a file

// The name a save writes to: when `path` is a symbolic link (or a chain of
// them), the path it finally points to, so the link itself stays; a relative
// link target counts from the link's folder. A path that is no link comes back
// unchanged. The final name need not exist (a new book, a dangling link).
// Empty, errno set, when a link cannot be read or the chain passes 40 links
// (ELOOP).
std::string FinalLinkTarget(const std::string& path);

// Creates "<path>.quorl_epub-XXXXXX" (X: random letters and digits) beside
// `path`, exclusively and never through a link, mode 0600, open for reading
// and writing; its name goes to `tempPath`. Empty TFile, errno set, when the
// folder refuses it.
TFile CreateTempBeside(const std::string& path, std::string& tempPath);

// The permission bits a new file gets: 0666 less the process's umask.
std::uint32_t NewFileMode();

// Where a save of `path` writes: FinalLinkTarget(path) with its folder part
// made canonical (every link, "." and ".." of the folders resolved), so one
// place has one spelling, and a folder on the way that was swapped for a link
// leads to another place. Empty, errno set, when a link cannot be read or the
// folder is not there.
std::string FinalPlace(const std::string& path);

// Which file a name leads to and how that file stands: what a save compares
// to know that the book is still the file that was opened.
struct TFileIdentity {
    bool found = false;      // false: nothing there, or it could not be looked at
    bool isRegular = false;  // a regular file (a symbolic link is none)
    std::uint64_t device = 0;  // the file system and the file on it (device, inode)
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
// The identity of an open file (fstat).
TFileIdentity IdentityOfOpenFile(const TFile& file);
// The identity of what the path names (lstat): a symbolic link is found as
// itself, and is no regular file.
TFileIdentity IdentityOfEntry(const std::string& path);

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
// As ReadFolder, and each entry that is no folder also gets `stamp`: stat()
// of it relative to the open folder, through symbolic links (found false when
// that fails). Cheaper than StatPath of each full path, which walks every
// folder of the path again.
bool ReadFolderStamped(const std::string& folder, std::vector<TFolderEntry>& entries);

// mkdir with the given mode. False on failure (errno EEXIST when taken).
bool MakeFolder(const std::string& path, std::uint32_t mode = 0777);

// What a wipe does with a regular file that its owner may not write.
enum class TReadOnlyFiles {
    Stay,  // left in place: the shared temp folder, where such a file is not ours to take
    Wipe   // one of the user's own is made writable and wiped: the tool's own folders
};

// Wipes one regular file: takes a write lease (leaves the file alone when
// another process holds it open), overwrites its whole length with zero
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

// ---------------------------------------------------------------- places

// $TMPDIR when it names an existing folder, else the system default ("/tmp/").
std::string TempFolder();
// The user's documents folder, created when missing; empty when there is none.
std::string DocumentsFolder();
// The folder of the settings file ($XDG_CONFIG_HOME/quorl_epub/ or
// ~/.config/quorl_epub/); not created here.
std::string SettingsFolder();
// The running executable's full path.
std::string ExecutablePath();
// The folder of the running executable, without a trailing "/"; empty when
// its path is unknown.
std::string ExecutableFolder();
// The current user's id, for "files of my own".
std::uint32_t CurrentUserId();
// The owner's user id of a file, not following links; false when not there.
bool OwnerOf(const std::string& path, std::uint32_t& uid);

// ---------------------------------------------------------------- time

struct TLocalTime {
    int year = 0, month = 0, day = 0;          // 1..12, 1..31
    int hour = 0, minute = 0, second = 0;
    int millisecond = 0;
};

// A file time (seconds since 1970 UTC) in local time, with the offset in force
// at that time (localtime_r), so a stamp never moves when daylight saving time
// begins or ends. All zero when the time lies outside the calendar.
TLocalTime ToLocalTime(std::int64_t seconds, std::int32_t nanoseconds);
// The current local date and time, to the millisecond.
TLocalTime NowLocal();
// Sets the modification time of an open file to a local date and time, with
// the offset in force at that time; the access time stays. False, errno set,
// when the fields name no moment of the calendar (month 1-12, a day of that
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
// The form in which the file system tells names apart: two entry names of an
// archive collide (would be one file once unpacked) exactly when their keys
// are equal. A key rather than a comparison, so that a set of keys finds a
// collision at once. Here names differ by any byte (the file system holds
// "A.css" and "a.css" side by side): the key is the name itself.
std::string CollisionKey(const std::string& name);

// ---------------------------------------------------------------- settings

// Reads `key` of `[section]` from an INI file with the reading rules of
// GetPrivateProfileString: a missing file, section or key gives `fallback`;
// an empty value gives "". Values are plain text, unquoted, no escapes. A
// file that cannot be read, or holds more than 1 MiB, reads as one without
// the key.
std::string ReadIniString(const std::string& path, const std::string& section,
                          const std::string& key, const std::string& fallback);
// Writes `key=value` into `[section]`, creating folder, file and section as
// needed and keeping the rest of the file. Raises "Unable to write to <path>",
// also for a file that it cannot read whole (ReadIniString's 1 MiB): that
// file is left as it is.
void WriteIniString(const std::string& path, const std::string& section,
                    const std::string& key, const std::string& value);

// ---------------------------------------------------------------- programs

// Starts a program detached with these arguments, never through a shell:
// `program` is the executable's path (a name without "/" is looked up on
// PATH), the arguments reach it as their bytes. It runs in a session of its
// own with every signal at its default action, and is never waited for.
// True when the program started (exec succeeded); false, errno set, otherwise.
bool StartDetached(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace Platform
