/*
 * Holds a file open from a forked child, and looks through this process's own descriptors for one.
 * One pipe tells the parent whether the open worked; the other keeps the child waiting until the
 * parent closes its end.
 */
#include "support/holder.h"

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace TestSupport {

THolder::THolder(const std::string& path)
{
    int ready[2], quit[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(quit), 0);
    Holder = fork();
    if (Holder == 0) {
        close(ready[0]);
        // The child must drop its copy of this end, or its read below would never see the pipe
        // close.
        close(quit[1]);
        const int fd = open(path.c_str(), O_RDONLY);
        char byte = fd >= 0 ? 'y' : 'n';
        (void)!write(ready[1], &byte, 1);
        (void)!read(quit[0], &byte, 1);  // returns when the parent closes its end
        _exit(0);
    }
    // Otherwise a child that died before answering would leave the read below waiting for ever.
    close(ready[1]);
    close(quit[0]);
    Quit = quit[1];
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'y') << "the holder could not open " << path;
    close(ready[0]);
}

THolder::~THolder()
{
    // Closing ends the child's read; waiting first would never return.
    close(Quit);
    waitpid(static_cast<pid_t>(Holder), nullptr, 0);
}

bool HeldOpen(const std::string& path)
{
    std::vector<Platform::TFolderEntry> descriptors;
    EXPECT_TRUE(Platform::ReadFolder("/proc/self/fd/", descriptors));
    for (const Platform::TFolderEntry& fd : descriptors) {
        char target[4096];
        const ssize_t n = readlink(("/proc/self/fd/" + fd.name).c_str(), target, sizeof target);
        // The link gives the full resolved path, so `path` must be absolute and without links.
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == path)
            return true;
    }
    return false;
}

}  // namespace TestSupport
