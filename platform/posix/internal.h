// Helpers shared by the POSIX files of the platform layer; not for callers.
#pragma once

#include "platform/platform.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

struct stat;
struct sigaction;

namespace Platform {

// A TFile's handle is a file descriptor here.
struct TFileAccess {
    static int Descriptor(const TFile& file) { return static_cast<int>(file.SystemHandle); }
    static TFile Adopt(int fd)
    {
        TFile file;
        file.SystemHandle = fd;
        return file;
    }
    // Gives the descriptor up without closing it.
    static int Release(TFile& file)
    {
        const int fd = Descriptor(file);
        file.SystemHandle = TFile::kNoHandle;
        return fd;
    }
    static int Descriptor(const TFolder& folder) { return Descriptor(folder.SystemHandle); }
    static TFolder AdoptFolder(int fd)
    {
        TFolder folder;
        folder.SystemHandle = Adopt(fd);
        return folder;
    }
    static const TFolder& Parent(const THeldFolder& held) { return held.ParentFolder; }
    static const std::string& Name(const THeldFolder& held) { return held.NameInParent; }
    static THeldFolder Hold(TFolder parent, TFolder folder, std::string path, std::string name)
    {
        THeldFolder held;
        held.ParentFolder = std::move(parent);
        held.OpenFolder = std::move(folder);
        held.FolderPath = std::move(path);
        held.NameInParent = std::move(name);
        return held;
    }
};

}  // namespace Platform

namespace Platform::Posix {

// The descriptor of an open file (-1 when none).
inline int Fd(const TFile& file)
{
    return TFileAccess::Descriptor(file);
}
// A TFile that owns `fd` (empty when `fd` is negative).
inline TFile Adopt(int fd)
{
    return TFileAccess::Adopt(fd);
}
// The descriptor of an open folder (-1 when none).
inline int Fd(const TFolder& folder)
{
    return TFileAccess::Descriptor(folder);
}

// Asks the test hook, when one is set, whether this write, flush or rename may
// go ahead: 0 yes, else the errno value to fail with (see SetFaultHook).
int AskFaultHook(TFaultPoint point, std::size_t& count);

// Sets the permission bits of an open file (fchmod).
bool SetMode(const TFile& file, std::uint32_t mode);
// The permission bits a new file gets: 0666 less the process's umask.
std::uint32_t NewFileMode();

// What stat() told, as a TFileStamp (found).
TFileStamp StampOf(const struct stat& st);

// Removes the held folder itself, already emptied, while its name in the
// folder it was made in (or, after a move, in its present folder) still
// leads to it; nothing else is touched.
void RemoveHeldFolderItself(THeldFolder& folder);

// The signals that ask a program to end: a shutdown or `kill`, the terminal
// or session gone, Ctrl+C in the terminal.
inline constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
inline constexpr int kEndSignalCount = sizeof kEndSignals / sizeof kEndSignals[0];
// Gives `signalNumber` the handler `handler` (restarting interrupted calls),
// unless the signal is ignored now, as a program started in the background
// finds SIGINT: that stays ignored. The former action goes to `former`. True
// when the handler was set.
bool CatchUnlessIgnored(int signalNumber, void (*handler)(int), struct sigaction& former);

// Clears O_NONBLOCK of a descriptor opened without blocking; false on failure.
bool MakeBlocking(int fd);

// The path helpers that both systems share.
using Platform::FolderPartOf;
using Platform::NamePartOf;
using Platform::WithSlash;

}  // namespace Platform::Posix
