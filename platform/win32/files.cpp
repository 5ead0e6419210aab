// Open files: opening, reading, writing, flushing, renaming; the fault seam.
#include "platform/win32/internal.h"

#include <algorithm>

namespace Platform {

namespace {

TFaultHook faultHook = nullptr;

using Win32::kShareAll;

// The most that one ReadFile or WriteFile moves (their counts are 32-bit).
constexpr std::size_t kMostPerCall = std::size_t(1) << 30;

// Opens an existing file and keeps the handle only for a regular file on a
// disk (no folder, device or pipe); `stamp` receives what the handle tells.
TFile OpenRegular(const std::string& path, DWORD access, DWORD share, TFileStamp& stamp)
{
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder fails here; symbolic links
    // are followed to their target.
    TFile file = Win32::Adopt(CreateFileW(Win32::SystemPath(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.IsOpen() ? Win32::KeepRegular(std::move(file), stamp) : TFile();
}

}  // namespace

// ---------------------------------------------------------------- helpers of the Windows files

namespace Win32 {

DWORD AskFaultHook(TFaultPoint point, std::size_t& count)
{
    return faultHook ? static_cast<DWORD>(faultHook(point, count).code) : ERROR_SUCCESS;
}

TFile KeepRegular(TFile file, TFileStamp& stamp)
{
    if (GetFileType(Handle(file)) != FILE_TYPE_DISK) {
        file.Close();
        SetLastError(ERROR_NOT_SUPPORTED);
        return {};
    }
    stamp = StatOpenFile(file);
    if (!stamp.found)
        return {};
    if (!stamp.isRegular) {
        file.Close();
        SetLastError(ERROR_ACCESS_DENIED);  // what the system says of a folder
        return {};
    }
    return file;
}

TFileStamp StampOf(DWORD attributes, const FILETIME& lastWrite, std::uint64_t size)
{
    TFileStamp stamp;
    stamp.found = true;
    stamp.isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    stamp.isRegular = (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    stamp.size = static_cast<std::int64_t>(size);
    FromFileTime(lastWrite, stamp.mtimeSeconds, stamp.mtimeNanoseconds);
    stamp.systemAttributes = attributes;
    return stamp;
}

bool IsNameSurrogate(DWORD attributes, DWORD reparseTag)
{
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(reparseTag);
}

TFile OpenToLookAt(const std::string& path, bool followLinks)
{
    // Reading attributes asks for no data access, so no share mode of
    // another program's open refuses it.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return Adopt(
        CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
}

}  // namespace Win32

void SetFaultHook(TFaultHook hook)
{
    faultHook = hook;
}

// ---------------------------------------------------------------- TFile

TFile::~TFile()
{
    Close();
}

TFile::TFile(TFile&& other) noexcept : SystemHandle(reinterpret_cast<std::intptr_t>(TFileAccess::Release(other))) {}

TFile& TFile::operator=(TFile&& other) noexcept
{
    if (this != &other) {
        Close();
        SystemHandle = reinterpret_cast<std::intptr_t>(TFileAccess::Release(other));
    }
    return *this;
}

bool TFile::Close()
{
    if (!IsOpen())
        return true;
    return CloseHandle(TFileAccess::Release(*this)) != 0;
}

// ---------------------------------------------------------------- stat

namespace {

// What the path names itself, from one call that opens nothing; false when
// nothing is there. A reparse point needs a closer look (StatPath, StatEntry).
bool QuickStamp(const std::string& path, TFileStamp& stamp)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Win32::SystemPath(path).c_str(), GetFileExInfoStandard, &data))
        return false;
    const std::uint64_t size = (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp = Win32::StampOf(data.dwFileAttributes, data.ftLastWriteTime, size);
    return true;
}

bool IsReparsePoint(const TFileStamp& stamp)
{
    return (stamp.systemAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

TFileStamp StatPath(const std::string& path)
{
    TFileStamp stamp;
    if (!QuickStamp(path, stamp) || !IsReparsePoint(stamp))
        return stamp;
    // A link: what it leads to.
    const TFile file = Win32::OpenToLookAt(path, true);
    return file.IsOpen() ? StatOpenFile(file) : TFileStamp();
}

TFileStamp StatOpenFile(const TFile& file)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(Win32::Handle(file), &info))
        return {};
    const std::uint64_t size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return Win32::StampOf(info.dwFileAttributes, info.ftLastWriteTime, size);
}

TFileStamp StatEntry(const std::string& path)
{
    TFileStamp stamp;
    if (!QuickStamp(path, stamp) || !IsReparsePoint(stamp))
        return stamp;
    const TFile file = Win32::OpenToLookAt(path, false);
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (!file.IsOpen() || !GetFileInformationByHandleEx(Win32::Handle(file), FileAttributeTagInfo, &tag, sizeof tag))
        return {};
    if (Win32::IsNameSurrogate(tag.FileAttributes, tag.ReparseTag))
        stamp.isRegular = stamp.isFolder = false;
    return stamp;
}

// ---------------------------------------------------------------- opening

TFile OpenBook(const std::string& path)
{
    // Others may read the book while it is open, never change it.
    TFileStamp stamp;
    return OpenRegular(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, stamp);
}

TFile OpenForReading(const std::string& path)
{
    TFileStamp stamp;
    return OpenForReading(path, stamp);
}

TFile OpenForReading(const std::string& path, TFileStamp& stamp)
{
    // An editor may save the file meanwhile; the packer sees that by its stamp.
    return OpenRegular(path, GENERIC_READ, kShareAll, stamp);
}

TFile CreateOutputFile(const std::string& path)
{
    TFile file = Win32::Adopt(CreateFileW(Win32::SystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen())
        RaiseCreateError(path);
    return file;
}

TFile CreateExclusive(const std::string& path)
{
    // CREATE_NEW fails on any name that is there, a link included, so it
    // never opens through one. The new file gets the access list that its
    // folder passes on: in the user's own folders (profile, temp, documents)
    // that is the user, the system and the administrators, so no list of our
    // own is set. Delete sharing lets the file be renamed while it is open.
    return Win32::Adopt(CreateFileW(Win32::SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
}

// ---------------------------------------------------------------- reading and writing

namespace {

// The write loop of WriteAll and WriteAllAt; with `offset` null it writes at
// the current position, else at *offset (which moves the position).
bool WriteLoop(HANDLE handle, const void* data, std::size_t count, const std::uint64_t* offset)
{
    std::size_t allowed = count;
    const DWORD fault = Win32::AskFaultHook(TFaultPoint::Write, allowed);
    if (fault != ERROR_SUCCESS && allowed > count)
        allowed = count;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < allowed) {
        const DWORD chunk = static_cast<DWORD>(std::min(allowed - done, kMostPerCall));
        OVERLAPPED at{};
        if (offset) {
            const std::uint64_t position = *offset + done;
            at.Offset = static_cast<DWORD>(position);
            at.OffsetHigh = static_cast<DWORD>(position >> 32);
        }
        DWORD written = 0;
        if (!WriteFile(handle, bytes + done, chunk, &written, offset ? &at : nullptr))
            return false;
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += written;
    }
    if (fault != ERROR_SUCCESS) {
        SetLastError(fault);
        return false;
    }
    return true;
}

}  // namespace

bool WriteAll(const TFile& file, const void* data, std::size_t count)
{
    return WriteLoop(Win32::Handle(file), data, count, nullptr);
}

bool WriteAllAt(const TFile& file, const void* data, std::size_t count, std::uint64_t offset)
{
    if (offset > static_cast<std::uint64_t>(INT64_MAX) - count) {
        SetLastError(ERROR_FILE_TOO_LARGE);
        return false;
    }
    // A write at an offset moves the position of a synchronous handle: put
    // it back, keeping the write's error.
    const HANDLE handle = Win32::Handle(file);
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT))
        return false;
    const bool written = WriteLoop(handle, data, count, &offset);
    const DWORD error = GetLastError();
    if (!SetFilePointerEx(handle, position, nullptr, FILE_BEGIN))
        return false;
    SetLastError(error);
    return written;
}

std::int64_t ReadSome(const TFile& file, void* buffer, std::size_t count)
{
    DWORD read = 0;
    if (!ReadFile(Win32::Handle(file), buffer, static_cast<DWORD>(std::min(count, kMostPerCall)), &read, nullptr))
        return -1;
    return read;
}

// ---------------------------------------------------------------- flushing and renaming

namespace {

// How long RenameReplacing keeps trying while a scanner or an indexer holds
// the target: kRenameTries tries kRenamePause milliseconds apart.
constexpr int kRenameTries = 20;
constexpr DWORD kRenamePause = 50;

// Asks the hook about a flush or rename; false (the error set) when it refuses.
bool HookAllows(TFaultPoint point)
{
    std::size_t none = 0;
    const DWORD fault = Win32::AskFaultHook(point, none);
    if (fault != ERROR_SUCCESS)
        SetLastError(fault);
    return fault == ERROR_SUCCESS;
}

bool IsPassingHold(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
}

}  // namespace

bool FlushFile(const TFile& file)
{
    return HookAllows(TFaultPoint::Flush) && FlushFileBuffers(Win32::Handle(file)) != 0;
}

// Windows writes back on its own; FlushFile is what makes the data safe.
void StartWriteBack(const TFile&, std::uint64_t, std::uint64_t) {}

// RenameReplacing's MOVEFILE_WRITE_THROUGH already put the folder's entry on
// the disk: only the hook is asked, as on every system.
bool FlushFolderOf(const std::string&)
{
    return HookAllows(TFaultPoint::Flush);
}

bool RenameReplacing(const std::string& from, const std::string& to)
{
    if (!HookAllows(TFaultPoint::Rename))
        return false;
    const std::wstring source = Win32::SystemPath(from);
    const std::wstring target = Win32::SystemPath(to);
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = GetLastError();
        if (attempt == kRenameTries || !IsPassingHold(error))
            return false;
        Sleep(kRenamePause);
        SetLastError(error);
    }
}

namespace {

// Sets or clears the read-only attribute of an open file, its times unchanged.
bool SetReadOnly(const TFile& file, bool readOnly)
{
    FILE_BASIC_INFO info;
    if (!GetFileInformationByHandleEx(Win32::Handle(file), FileBasicInfo, &info, sizeof info))
        return false;
    DWORD attributes = info.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL);
    attributes =
        readOnly ? attributes | FILE_ATTRIBUTE_READONLY : attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    // Zero would mean "unchanged"; times of zero leave the times as they are.
    info.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    info.CreationTime.QuadPart = info.LastAccessTime.QuadPart = 0;
    info.LastWriteTime.QuadPart = info.ChangeTime.QuadPart = 0;
    return SetFileInformationByHandle(Win32::Handle(file), FileBasicInfo, &info, sizeof info) != 0;
}

}  // namespace

bool CopyPermissions(const TFile& file, const std::string& path)
{
    const TFileStamp old = StatPath(path);
    return SetReadOnly(file, old.found && (old.systemAttributes & FILE_ATTRIBUTE_READONLY) != 0);
}

// The file's access list is the one its folder passed on (see
// CreateExclusive); what is left is the read-only attribute.
bool MakeOwnerOnly(const TFile& file)
{
    return SetReadOnly(file, false);
}

// ---------------------------------------------------------------- ZIP attributes

TZipAttributes ZipAttributesOf(const TFileStamp& stamp)
{
    // Format 2.0 on host 0 (MS-DOS and Windows), whose external attributes are
    // the attribute word itself: read-only in bit 0, as everyone reads it.
    constexpr std::uint16_t kVersion20 = 20;
    TZipAttributes attributes;
    attributes.versionMadeBy = kVersion20;
    attributes.externalAttributes = stamp.systemAttributes;
    return attributes;
}

TZipAttributes OrdinaryFileZipAttributes()
{
    TFileStamp stamp;
    stamp.systemAttributes = FILE_ATTRIBUTE_ARCHIVE;  // what a new file of the user carries
    return ZipAttributesOf(stamp);
}

}  // namespace Platform
