// The save floor: what writing a book anew, up to its arrival on the disk,
// costs at the least.
//
//   floor_copy SOURCE COPY
//
// Reads SOURCE in 1 MiB blocks and writes each to COPY, a new file (it must
// not exist), then flushes COPY to the disk (fsync). No copy offload, no
// shared blocks: every byte is written, as a save writes it. Prints
// "copy_ms M", the time from the open of SOURCE to the end of the flush on a
// steady clock. Exit status 0 on success, 1 on a failure, COPY then removed.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr std::size_t kBlock = 1024 * 1024;

// Writes all of `size` bytes; false on a failure.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies the open source into the open copy and flushes the copy.
bool CopyAndFlush(int source, int copy)
{
    std::vector<char> block(kBlock);
    for (;;) {
        const ssize_t n = read(source, block.data(), block.size());
        if (n < 0)
            return false;
        if (n == 0)
            return fsync(copy) == 0;
        if (!WriteAll(copy, block.data(), static_cast<std::size_t>(n)))
            return false;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: floor_copy SOURCE COPY\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const int source = open(argv[1], O_RDONLY | O_CLOEXEC);
    const int copy = source < 0 ? -1 : open(argv[2], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const bool copied = copy >= 0 && CopyAndFlush(source, copy);
    const bool closed = copy < 0 || close(copy) == 0;
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (source >= 0)
        close(source);
    if (!copied || !closed) {
        std::perror("floor_copy");
        if (copy >= 0)
            unlink(argv[2]);
        return 1;
    }
    std::printf("copy_ms %.4f\n", took.count());
    return 0;
}
