// Lock files: flock on a descriptor that the programs we start never get.
#include "platform/posix/internal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace Platform {

TLockResult TLockFile::Take(const std::string& path)
{
    File.Close();
    TFile file = Posix::Adopt(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.IsOpen())
        return TLockResult::Failed;
    if (flock(Posix::Fd(file), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? TLockResult::HeldByAnother : TLockResult::Failed;
    File = std::move(file);
    return TLockResult::Taken;
}

}  // namespace Platform
