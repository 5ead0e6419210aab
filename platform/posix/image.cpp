// File images: a read-only mapping of the whole file, or a copy in memory.
//
// Another program may shrink a mapped file; touching a page past its new end
// raises SIGBUS. A handler maps zero pages over the faulting page of a live
// image and marks that image damaged, so the read sees zeros and the caller
// can refuse the file afterwards. Live mappings are kept in a fixed table of
// lock-free atomics that the handler can read safely.
#include "platform/posix/internal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <new>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr std::uint64_t kImageLimit = std::uint64_t(1) << 32;  // 4 GiB: sizes are 32-bit

struct TLiveMapping {
    std::atomic<std::uintptr_t> start{0};  // 0: free entry
    std::atomic<std::uintptr_t> end{0};    // whole pages
    std::atomic<bool> damaged{false};
};

TLiveMapping liveMappings[TFileImage::kMostMapped];
struct sigaction previousBusAction;
std::uintptr_t pageSize = 4096;  // set before the handler is installed (sysconf is no signal-safe call)

// Maps zero pages over the page at `address` when it lies in a live image.
bool PatchLiveImage(std::uintptr_t address)
{
    for (TLiveMapping& mapping : liveMappings) {
        const std::uintptr_t start = mapping.start.load();
        if (start == 0 || address < start || address >= mapping.end.load())
            continue;
        void* page = reinterpret_cast<void*>(address & ~(pageSize - 1));
        if (mmap(page, pageSize, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_ANONYMOUS, -1, 0) == MAP_FAILED)
            return false;
        mapping.damaged.store(true);
        return true;
    }
    return false;
}

void OnBusError(int signal, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    if (info->si_code > 0 && PatchLiveImage(reinterpret_cast<std::uintptr_t>(info->si_addr))) {
        errno = savedErrno;
        return;  // the read starts again, on zeros
    }
    // Not ours: the handler that was there before takes it. A fault happens
    // again when the instruction is retried; a sent signal is sent again.
    sigaction(SIGBUS, &previousBusAction, nullptr);
    if (info->si_code <= 0)
        raise(signal);
    errno = savedErrno;
}

void InstallBusHandler()
{
    static const bool installed = [] {
        pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = &OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        return sigaction(SIGBUS, &action, &previousBusAction) == 0;
    }();
    (void)installed;
}

// Takes a free table entry for a mapping; -1 when the table is full.
int RegisterMapping(const void* start, std::uint64_t size)
{
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(start);
    for (int slot = 0; slot < TFileImage::kMostMapped; ++slot) {
        TLiveMapping& mapping = liveMappings[slot];
        if (mapping.start.load() != 0)
            continue;
        mapping.damaged.store(false);
        mapping.end.store(begin + ((static_cast<std::uintptr_t>(size) + pageSize - 1) & ~(pageSize - 1)));
        mapping.start.store(begin);
        return slot;
    }
    return -1;
}

// Reads the whole file from its start; false when it ends early or fails.
bool ReadWhole(int fd, std::uint8_t* buffer, std::uint64_t size)
{
    std::uint64_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, buffer + done, static_cast<std::size_t>(size - done), static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;  // the file shrank meanwhile
            return false;
        }
        done += static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace

TFileImage::~TFileImage()
{
    Release();
}

void TFileImage::Release()
{
    if (Slot >= 0) {
        munmap(const_cast<std::uint8_t*>(Bytes), static_cast<std::size_t>(ByteCount));
        liveMappings[Slot].start.store(0);
        Slot = -1;
    }
    Copy = std::vector<std::uint8_t>();
    Bytes = nullptr;
    ByteCount = 0;
}

bool TFileImage::Load(const TFile& file)
{
    static const std::uint8_t kNoBytes[1] = {0};
    Release();
    struct stat st;
    if (fstat(Posix::Fd(file), &st) != 0)
        return false;
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    if (size >= kImageLimit) {
        errno = EFBIG;
        return false;
    }
    if (size == 0) {
        Bytes = kNoBytes;
        return true;
    }
    InstallBusHandler();
    void* mapping = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, Posix::Fd(file), 0);
    if (mapping != MAP_FAILED) {
        Slot = RegisterMapping(mapping, size);
        if (Slot >= 0) {
            Bytes = static_cast<const std::uint8_t*>(mapping);
            ByteCount = size;
            return true;
        }
        munmap(mapping, static_cast<std::size_t>(size));
    }
    try {
        Copy.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    if (!ReadWhole(Posix::Fd(file), Copy.data(), size)) {
        Copy = std::vector<std::uint8_t>();
        return false;
    }
    Bytes = Copy.data();
    ByteCount = size;
    return true;
}

bool TFileImage::Damaged() const
{
    return Slot >= 0 && liveMappings[Slot].damaged.load();
}

void TFileImage::ReleasePages(std::uint64_t offset, std::uint64_t length) const
{
    if (Slot < 0 || offset >= ByteCount)
        return;
    // The mapping is private and never written: its pages are the file's (or
    // the zero pages of a damaged image), and come back as they were.
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(Bytes);
    const std::uintptr_t first = (start + offset) & ~(pageSize - 1);
    const std::uintptr_t end = start + offset + std::min(length, ByteCount - offset);
    const std::uintptr_t last = (end + pageSize - 1) & ~(pageSize - 1);
    madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace Platform
