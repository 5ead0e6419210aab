#include "support/access.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <unistd.h>

namespace TestSupport {

TLeaseHolder::TLeaseHolder(const std::string& path)
{
    std::signal(SIGIO, SIG_IGN);
    Fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0 || fcntl(Fd, F_SETLEASE, F_RDLCK) != 0)
        ADD_FAILURE() << "no read lease on " << path << ": " << std::strerror(errno);
}

TLeaseHolder::~TLeaseHolder()
{
    if (Fd >= 0) {
        fcntl(Fd, F_SETLEASE, F_UNLCK);
        close(Fd);
    }
}

// setfsuid answers with the former id whatever it does; asking for an
// impossible id (-1) changes nothing and tells the one in force.
TAccessAsNobody::TAccessAsNobody()
    : OldUid(static_cast<unsigned>(setfsuid(-1))), OldGid(static_cast<unsigned>(setfsgid(-1)))
{
    setfsgid(kNobody);
    setfsuid(kNobody);
    if (static_cast<unsigned>(setfsuid(-1)) != kNobody)
        ADD_FAILURE() << "the thread's file-system user did not become nobody";
}

TAccessAsNobody::~TAccessAsNobody()
{
    setfsuid(OldUid);
    setfsgid(OldGid);
}

}  // namespace TestSupport
