// Open files: opening, reading, writing, flushing, renaming; the fault seam.
#include "platform/posix/internal.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

TFileStamp Posix::StampOf(const struct stat& st)
{
    TFileStamp stamp;
    stamp.found = true;
    stamp.isRegular = S_ISREG(st.st_mode);
    stamp.isFolder = S_ISDIR(st.st_mode);
    stamp.size = st.st_size;
    stamp.mtimeSeconds = st.st_mtim.tv_sec;
    stamp.mtimeNanoseconds = static_cast<std::int32_t>(st.st_mtim.tv_nsec);
    stamp.systemAttributes = st.st_mode;
    return stamp;
}

namespace {

using Posix::StampOf;

TFaultHook faultHook = nullptr;

// Opens without blocking and keeps the descriptor only for a regular file,
// which then blocks again like any file. `st` receives what fstat told.
// A relative `path` counts from the folder `folderFd` (AT_FDCWD: the
// current folder).
TFile OpenRegularAt(int folderFd, const std::string& path, int flags, struct stat& st)
{
    TFile file = Posix::Adopt(openat(folderFd, path.c_str(), flags | O_NONBLOCK | O_CLOEXEC));
    if (!file.IsOpen())
        return {};
    if (fstat(Posix::Fd(file), &st) != 0)
        return {};
    if (!S_ISREG(st.st_mode)) {
        file.Close();
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return {};
    }
    if (!Posix::MakeBlocking(Posix::Fd(file)))
        return {};
    return file;
}

TFile OpenRegular(const std::string& path, int flags, struct stat& st)
{
    return OpenRegularAt(AT_FDCWD, path, flags, st);
}

}  // namespace

namespace Posix {

int AskFaultHook(TFaultPoint point, std::size_t& count)
{
    return faultHook ? faultHook(point, count).code : 0;
}

bool MakeBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1;
}

}  // namespace Posix

void SetFaultHook(TFaultHook hook)
{
    faultHook = hook;
}

// ---------------------------------------------------------------- TFile

TFile::~TFile()
{
    Close();
}

TFile::TFile(TFile&& other) noexcept : SystemHandle(TFileAccess::Release(other)) {}

TFile& TFile::operator=(TFile&& other) noexcept
{
    if (this != &other) {
        Close();
        SystemHandle = TFileAccess::Release(other);
    }
    return *this;
}

bool TFile::Close()
{
    if (!IsOpen())
        return true;
    // Linux releases the descriptor even when close() fails: never retry it.
    const int result = close(TFileAccess::Release(*this));
    return result == 0 || errno == EINTR;
}

// ---------------------------------------------------------------- stat

TFileStamp StatPath(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? StampOf(st) : TFileStamp();
}

TFileStamp StatOpenFile(const TFile& file)
{
    struct stat st;
    return fstat(Posix::Fd(file), &st) == 0 ? StampOf(st) : TFileStamp();
}

TFileStamp StatEntry(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? StampOf(st) : TFileStamp();
}

// ---------------------------------------------------------------- opening

TFile OpenBook(const std::string& path)
{
    struct stat st;
    return OpenRegular(path, O_RDWR, st);
}

TFile OpenForReading(const std::string& path)
{
    struct stat st;
    return OpenRegular(path, O_RDONLY, st);
}

TFile OpenForReading(const std::string& path, TFileStamp& stamp)
{
    struct stat st;
    TFile file = OpenRegular(path, O_RDONLY, st);
    if (file.IsOpen())
        stamp = Posix::StampOf(st);
    return file;
}

TFile OpenForReadingBelow(const TFolder& folder, const std::string& relative, TFileStamp& stamp)
{
    // Down by names, one folder at a time, never through a link; only the
    // file itself is read through one, as every source is.
    const std::size_t last = relative.rfind('/');
    TFolder below;
    const TFolder* step = &folder;
    for (std::size_t start = 0; last != std::string::npos && start <= last;) {
        const std::size_t end = relative.find('/', start);
        below = OpenSubfolder(*step, relative.substr(start, end - start));
        if (!below.IsOpen())
            return {};
        step = &below;
        start = end + 1;
    }
    struct stat st;
    const std::string name = last == std::string::npos ? relative : relative.substr(last + 1);
    TFile file = OpenRegularAt(Posix::Fd(*step), name, O_RDONLY, st);
    if (file.IsOpen())
        stamp = Posix::StampOf(st);
    return file;
}

TFile CreateOutputFile(const std::string& path)
{
    // A name that is free becomes a new regular file in one call.
    TFile file = Posix::Adopt(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.IsOpen())
        return file;
    // Taken: opened without blocking, so a FIFO of that name fails instead
    // of hanging.
    file = Posix::Adopt(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!file.IsOpen() || !Posix::MakeBlocking(Posix::Fd(file)))
        RaiseCreateError(path);
    return file;
}

TFile CreateExclusive(const std::string& path)
{
    return Posix::Adopt(open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

// ---------------------------------------------------------------- reading and writing

namespace {

// The write loop of WriteAll and WriteAllAt; `offset` < 0 writes at the
// current position.
bool WriteLoop(int fd, const void* data, std::size_t count, std::int64_t offset)
{
    std::size_t allowed = count;
    const int fault = Posix::AskFaultHook(TFaultPoint::Write, allowed);
    if (fault != 0 && allowed > count)
        allowed = count;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < allowed) {
        const ssize_t n = offset < 0 ? write(fd, bytes + done, allowed - done)
                                     : pwrite(fd, bytes + done, allowed - done,
                                              static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (fault != 0) {
        errno = fault;
        return false;
    }
    return true;
}

}  // namespace

bool WriteAll(const TFile& file, const void* data, std::size_t count)
{
    return WriteLoop(Posix::Fd(file), data, count, -1);
}

bool WriteAllAt(const TFile& file, const void* data, std::size_t count, std::uint64_t offset)
{
    if (offset > static_cast<std::uint64_t>(INT64_MAX) - count) {
        errno = EFBIG;
        return false;
    }
    return WriteLoop(Posix::Fd(file), data, count, static_cast<std::int64_t>(offset));
}

std::int64_t ReadSome(const TFile& file, void* buffer, std::size_t count)
{
    for (;;) {
        const ssize_t n = read(Posix::Fd(file), buffer, count);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// ---------------------------------------------------------------- flushing and renaming

namespace {

// Asks the hook about a flush or rename; false (errno set) when it refuses.
bool HookAllows(TFaultPoint point)
{
    std::size_t none = 0;
    const int fault = Posix::AskFaultHook(point, none);
    if (fault != 0)
        errno = fault;
    return fault == 0;
}

}  // namespace

bool FlushFile(const TFile& file)
{
    return HookAllows(TFaultPoint::Flush) && fdatasync(Posix::Fd(file)) == 0;
}

void StartWriteBack(const TFile& file, std::uint64_t offset, std::uint64_t length)
{
#ifdef SYNC_FILE_RANGE_WRITE
    // An error shows at the flush.
    sync_file_range(Posix::Fd(file), static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
#else
    (void)file, (void)offset, (void)length;
#endif
}

bool FlushFolderOf(const std::string& path)
{
    if (!HookAllows(TFaultPoint::Flush))
        return false;
    TFile folder = Posix::Adopt(open(Posix::FolderPartOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.IsOpen() && fsync(Posix::Fd(folder)) == 0;
}

bool RenameReplacing(const std::string& from, const std::string& to)
{
    return HookAllows(TFaultPoint::Rename) && rename(from.c_str(), to.c_str()) == 0;
}

bool Posix::SetMode(const TFile& file, std::uint32_t mode)
{
    return fchmod(Posix::Fd(file), static_cast<mode_t>(mode & 07777)) == 0;
}

bool CopyPermissions(const TFile& file, const std::string& path)
{
    const TFileStamp old = StatPath(path);
    return Posix::SetMode(file, old.found ? old.systemAttributes & 0777 : Posix::NewFileMode());
}

bool MakeOwnerOnly(const TFile& file)
{
    return Posix::SetMode(file, S_IRUSR | S_IWUSR);
}

// ---------------------------------------------------------------- ZIP attributes

TZipAttributes ZipAttributesOf(const TFileStamp& stamp)
{
    // Format 2.0 on host 3 (Unix), whose external attributes carry st_mode in
    // their upper 16 bits; the lowest is the DOS read-only bit.
    constexpr std::uint16_t kHostUnix = 3;
    constexpr std::uint16_t kVersion20 = 20;
    constexpr std::uint32_t kDosReadOnly = 0x01;
    TZipAttributes attributes;
    attributes.versionMadeBy = (kHostUnix << 8) | kVersion20;
    attributes.externalAttributes =
        (stamp.systemAttributes << 16) | ((stamp.systemAttributes & S_IWUSR) != 0 ? 0 : kDosReadOnly);
    return attributes;
}

TZipAttributes OrdinaryFileZipAttributes()
{
    TFileStamp stamp;
    stamp.systemAttributes = S_IFREG | 0644;
    return ZipAttributesOf(stamp);
}

}  // namespace Platform
