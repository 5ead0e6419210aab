// Replacing a file safely: the link's final target and its place, a
// temporary file beside it, which file a name leads to, and the temporary
// files that killed saves left.
#include "platform/shared/replacing.h"
#include "platform/win32/internal.h"

#include <bcrypt.h>

namespace Platform {

namespace {

// How many taken names CreateTempBeside steps over before it gives up.
constexpr int kTempNameTries = 100;

// True when what `file` is (not followed) is a symbolic link or a junction;
// false, the error set, when that cannot be told.
bool IsLink(const TFile& file, bool& link)
{
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (!GetFileInformationByHandleEx(Win32::Handle(file), FileAttributeTagInfo, &tag, sizeof tag))
        return false;
    link = Win32::IsNameSurrogate(tag.FileAttributes, tag.ReparseTag);
    return true;
}

bool IsMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The path of an open file as the system finally names it: every link and
// junction on the way resolved, in the program's form; empty (the error set)
// on failure.
std::string FinalPathOf(const TFile& file)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(Win32::Handle(file), path.data(), static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return Win32::ProgramPath(path);
        }
        path.resize(length);  // the size it needs, its terminating zero included
    }
}

// Six random letters and digits; false (the error set) when the system has
// no random bytes to give.
bool RandomLettersAndDigits(std::string& text)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::size_t kAlphabetSize = sizeof kAlphabet - 1;
    unsigned char bytes[Replacing::kTempRandomLength];
    const NTSTATUS status = BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) {
        SetLastError(ERROR_GEN_FAILURE);
        return false;
    }
    text.clear();
    for (unsigned char byte : bytes)
        text += kAlphabet[byte % kAlphabetSize];
    return true;
}

// True for a name that CreateTempBeside gives a file beside `base`, the
// part that is `base` compared as the file system compares names: a save of
// "Book.epub" left what a save of "book.epub" takes up.
bool IsTempNameBeside(const std::string& name, const std::string& base)
{
    return name.size() > base.size() && CollisionKey(name.substr(0, base.size())) == CollisionKey(base) &&
           Replacing::IsTempNameOf(base + name.substr(base.size()), base);
}

TFileIdentity IdentityOf(const TFile& file)
{
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    const HANDLE handle = Win32::Handle(file);
    if (!GetFileInformationByHandle(handle, &info) ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        return {};
    const TFileStamp stamp = StatOpenFile(file);
    TFileIdentity identity;
    identity.found = true;
    identity.isRegular = stamp.isRegular;
    identity.device = info.dwVolumeSerialNumber;
    identity.file = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.size = stamp.size;
    identity.mtimeSeconds = stamp.mtimeSeconds;
    identity.mtimeNanoseconds = stamp.mtimeNanoseconds;
    FILETIME change;
    change.dwLowDateTime = static_cast<DWORD>(basic.ChangeTime.QuadPart);
    change.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(basic.ChangeTime.QuadPart) >> 32);
    Win32::FromFileTime(change, identity.ctimeSeconds, identity.ctimeNanoseconds);
    return identity;
}

}  // namespace

std::string FinalLinkTarget(const std::string& path)
{
    const TFile entry = Win32::OpenToLookAt(path, false);
    if (!entry.IsOpen())
        return IsMissing(GetLastError()) ? path : std::string();
    bool link = false;
    if (!IsLink(entry, link))
        return {};
    if (!link)
        return path;
    // The system follows the whole chain; a link whose target is missing
    // fails here with the error of that missing name.
    const TFile target = Win32::OpenToLookAt(path, true);
    return target.IsOpen() ? FinalPathOf(target) : std::string();
}

TFile CreateTempBeside(const std::string& path, std::string& tempPath)
{
    for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
        std::string random;
        if (!RandomLettersAndDigits(random))
            return {};
        const std::string name = path + Replacing::kTempInfix + random;
        TFile file = CreateExclusive(name);
        if (file.IsOpen()) {
            tempPath = name;
            return file;
        }
        if (!IsNameTaken(LastError()))
            return {};
    }
    return {};
}

std::string FinalPlace(const std::string& path)
{
    const std::string target = FinalLinkTarget(path);
    if (target.empty())
        return {};
    const TFile folder = Win32::OpenToLookAt(Win32::FolderPartOf(target), true);
    if (!folder.IsOpen())
        return {};
    const std::string canonical = FinalPathOf(folder);
    if (canonical.empty())
        return {};
    return Win32::WithSlash(canonical) + Win32::NamePartOf(target);
}

TFileIdentity IdentityOfOpenFile(const TFile& file)
{
    return IdentityOf(file);
}

TFileIdentity IdentityOfEntry(const std::string& path)
{
    const TFile entry = Win32::OpenToLookAt(path, false);
    bool link = false;
    if (!entry.IsOpen() || !IsLink(entry, link))
        return {};
    TFileIdentity identity = IdentityOf(entry);
    if (link)
        identity.isRegular = false;
    return identity;
}

std::vector<std::string> TempFilesBeside(const std::string& path)
{
    std::vector<std::string> found;
    const std::string folder = Win32::WithSlash(Win32::FolderPartOf(path));
    const std::string base = Win32::NamePartOf(path);
    if (base.empty())
        return found;
    WIN32_FIND_DATAW entry;
    const std::wstring pattern = Win32::SystemPath(folder + base + Replacing::kTempInfix + "*");
    const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        const std::string name = Win32::Utf8(entry.cFileName);
        const std::string full = folder + name;
        // dwReserved0 holds the reparse tag of a reparse point.
        const bool regular = (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0 &&
                             !Win32::IsNameSurrogate(entry.dwFileAttributes, entry.dwReserved0);
        if (IsTempNameBeside(name, base) && regular && IsOwnFile(full))
            found.push_back(full);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return found;
}

}  // namespace Platform
