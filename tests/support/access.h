// Files that cannot be opened for a reason other than their absence: held by
// another program, or out of an unprivileged user's reach while the tests
// run as root. Linux only (support/posix/): Windows has neither leases nor
// per-thread file-system users; its tests that need another holder use
// THolder.
#pragma once

#include <string>

namespace TestSupport {

// The user and group id of "nobody".
inline constexpr unsigned kNobody = 65534;

// While it lives, the file is held as another program holds a file it reads
// and wants to hear about before anyone writes it: a read lease. An open for
// writing that must not block then fails at once (EWOULDBLOCK), in this
// process and in any other. The lease's holder is told by SIGIO, which this
// process ignores from here on. Fails the test when no lease can be taken.
class TLeaseHolder {
public:
    explicit TLeaseHolder(const std::string& path);
    ~TLeaseHolder();
    TLeaseHolder(const TLeaseHolder&) = delete;
    TLeaseHolder& operator=(const TLeaseHolder&) = delete;

private:
    int Fd = -1;
};

// While it lives, the calling thread reaches files as user and group nobody
// would, without root's override of file modes (Linux keeps the file-system
// ids per thread): a read-only file cannot be opened for writing even when
// the tests run as root. The thread's ids come back on destruction. Only
// for code that runs on this thread; programs it starts run as before.
class TAccessAsNobody {
public:
    TAccessAsNobody();
    ~TAccessAsNobody();
    TAccessAsNobody(const TAccessAsNobody&) = delete;
    TAccessAsNobody& operator=(const TAccessAsNobody&) = delete;

private:
    unsigned OldUid;
    unsigned OldGid;
};

}  // namespace TestSupport
