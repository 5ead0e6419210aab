// Replacing a file safely: the link's final target and its place, a
// temporary file beside it, the mode a new file gets, which file a name leads
// to, and the temporary files that killed saves left.
#include "platform/posix/internal.h"
#include "platform/shared/replacing.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// As many links as the kernel follows in one path lookup.
constexpr int kMaxLinks = 40;

// The content of a symbolic link; false (errno set) when `path` is none
// (EINVAL), is missing (ENOENT) or cannot be read.
bool ReadLink(const std::string& path, std::string& target)
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);  // may have been cut: read again
    }
}

// The umask as /proc tells it, without changing it; false where /proc is
// not there.
bool UmaskFromProc(mode_t& mask)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "Umask:") == 0) {
            mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
            return true;
        }
    }
    return false;
}

TFileIdentity IdentityOf(const struct stat& st)
{
    TFileIdentity identity;
    identity.found = true;
    identity.isRegular = S_ISREG(st.st_mode);
    identity.device = st.st_dev;
    identity.file = st.st_ino;
    identity.size = st.st_size;
    identity.mtimeSeconds = st.st_mtim.tv_sec;
    identity.mtimeNanoseconds = static_cast<std::int32_t>(st.st_mtim.tv_nsec);
    identity.ctimeSeconds = st.st_ctim.tv_sec;
    identity.ctimeNanoseconds = static_cast<std::int32_t>(st.st_ctim.tv_nsec);
    return identity;
}

}  // namespace

std::string FinalLinkTarget(const std::string& path)
{
    std::string current = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        std::string target;
        if (!ReadLink(current, target))
            return errno == EINVAL || errno == ENOENT ? current : std::string();
        if (target.empty()) {
            errno = ENOENT;
            return {};
        }
        if (target[0] != '/')
            target = Posix::FolderPartOf(current) + "/" + target;
        current = target;
    }
    errno = ELOOP;
    return {};
}

TFile CreateTempBeside(const std::string& path, std::string& tempPath)
{
    std::string pattern = path + Replacing::kTempInfix + std::string(Replacing::kTempRandomLength, 'X');
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkostemp opens with O_CREAT|O_EXCL (so never through a link), mode 0600.
    TFile file = Posix::Adopt(mkostemp(buffer.data(), O_CLOEXEC));
    if (file.IsOpen())
        tempPath = buffer.data();
    return file;
}

std::uint32_t Posix::NewFileMode()
{
    mode_t mask = 0;
    if (!UmaskFromProc(mask)) {
        // Reading the umask means setting it: put it straight back.
        mask = umask(022);
        umask(mask);
    }
    return 0666 & ~static_cast<std::uint32_t>(mask);
}

std::string FinalPlace(const std::string& path)
{
    const std::string target = FinalLinkTarget(path);
    if (target.empty())
        return {};
    const std::unique_ptr<char, decltype(&std::free)> folder(realpath(Posix::FolderPartOf(target).c_str(), nullptr),
                                                             &std::free);
    if (!folder)
        return {};
    return Posix::WithSlash(folder.get()) + Posix::NamePartOf(target);
}

TFileIdentity IdentityOfOpenFile(const TFile& file)
{
    struct stat st;
    return fstat(Posix::Fd(file), &st) == 0 ? IdentityOf(st) : TFileIdentity();
}

TFileIdentity IdentityOfEntry(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? IdentityOf(st) : TFileIdentity();
}

std::vector<std::string> TempFilesBeside(const std::string& path)
{
    std::vector<std::string> found;
    const std::string folder = Posix::FolderPartOf(path);
    const std::string base = Posix::NamePartOf(path);
    struct TCloseFolder {
        void operator()(DIR* dir) const { closedir(dir); }
    };
    const std::unique_ptr<DIR, TCloseFolder> dir(opendir(folder.c_str()));
    if (!dir || base.empty())
        return found;
    const uid_t user = geteuid();
    while (const dirent* entry = readdir(dir.get())) {
        struct stat st;
        if (Replacing::IsTempNameOf(entry->d_name, base) &&
            fstatat(dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == user)
            found.push_back(Posix::WithSlash(folder) + entry->d_name);
    }
    return found;
}

}  // namespace Platform
