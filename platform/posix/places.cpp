// Where things live: temporary and settings folders, the executable, the
// user. The documents folder is in documents.cpp, on QtCore.
#include "platform/platform.h"
#include "platform/posix/internal.h"

#include <cerrno>
#include <cstdlib>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

using Posix::WithSlash;

namespace {

// An environment variable that holds an absolute path, else "".
std::string AbsoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? value : "";
}

std::string HomeFolder()
{
    std::string home = AbsoluteFromEnvironment("HOME");
    if (home.empty()) {
        if (const passwd* user = getpwuid(getuid()); user && user->pw_dir)
            home = user->pw_dir;
    }
    return home;
}

// The tool's own folder in the XDG base folder that `variable` names, else
// in `fallback` below the home folder; empty without either.
std::string ToolFolderIn(const char* variable, const char* fallback)
{
    std::string base = AbsoluteFromEnvironment(variable);
    if (base.empty()) {
        const std::string home = HomeFolder();
        if (home.empty())
            return "";
        base = WithSlash(home) + fallback;
    }
    return WithSlash(base) + "quorl_epub/";
}

}  // namespace

std::string EnvironmentVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string TempFolder()
{
    // Only an absolute $TMPDIR: a relative one would move with the current folder.
    const std::string tmp = AbsoluteFromEnvironment("TMPDIR");
    struct stat st;
    if (!tmp.empty() && stat(tmp.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return WithSlash(tmp);
    return "/tmp/";
}

std::string SettingsFolder()
{
    return ToolFolderIn("XDG_CONFIG_HOME", ".config");
}

std::string StateFolder()
{
    return ToolFolderIn("XDG_STATE_HOME", ".local/state");
}

std::string ExecutablePath()
{
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            return "";
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string ExecutableFolder()
{
    const std::string executable = ExecutablePath();
    return executable.empty() ? "" : Posix::FolderPartOf(executable);
}

bool IsOwnFile(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && st.st_uid == geteuid();
}

bool IsOwnPrivateFolder(const std::string& path)
{
    struct stat st;
    std::string entry = path;
    if (entry.size() > 1 && entry.back() == '/')
        entry.pop_back();  // the folder itself, not what a link there leads to
    return lstat(entry.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 0777) == 0700;
}

}  // namespace Platform
