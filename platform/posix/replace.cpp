// Replacing a file safely: the link's final target, a temporary file beside
// it, the mode a new file gets.
#include "platform/posix/internal.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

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
    std::string pattern = path + ".quorl_epub-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkostemp opens with O_CREAT|O_EXCL (so never through a link), mode 0600.
    TFile file(mkostemp(buffer.data(), O_CLOEXEC));
    if (file.IsOpen())
        tempPath = buffer.data();
    return file;
}

std::uint32_t NewFileMode()
{
    mode_t mask = 0;
    if (!UmaskFromProc(mask)) {
        // Reading the umask means setting it: put it straight back.
        mask = umask(022);
        umask(mask);
    }
    return 0666 & ~static_cast<std::uint32_t>(mask);
}

}  // namespace Platform
