// The pack floor: what compressing a folder at the writer's settings costs at
// the least.
//
//   floor_deflate FOLDER
//
// Reads every regular file below FOLDER whole with one read, takes its CRC-32
// (which an entry's header holds) and raw-deflates it in memory with one
// deflate call (level 9, window bits -15, memory level 9, default strategy:
// the writer's settings), into one reused buffer. Nothing is written. Prints
// "files N bytes B compressed C crc32 X", X the files' CRC-32s combined by
// exclusive or. Exit status 0 on success.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct TTotals {
    std::uint64_t files = 0, bytes = 0, compressed = 0;
    uLong crcs = 0;  // every file's CRC-32, combined by exclusive or
};

class TDeflater {
public:
    TDeflater() { Sound = deflateInit2(&Stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) == Z_OK; }
    ~TDeflater() { deflateEnd(&Stream); }
    bool Ok() const { return Sound; }

    // Reads the open file whole and deflates it; false on a read or zlib error.
    bool Add(int fd, std::uint64_t size, TTotals& totals)
    {
        if (Input.size() < size)
            Input.resize(size);
        std::uint64_t have = 0;
        while (have < size) {
            const ssize_t n = read(fd, Input.data() + have, size - have);
            if (n <= 0)
                return false;
            have += static_cast<std::uint64_t>(n);
        }
        totals.crcs ^= crc32_z(crc32_z(0, Z_NULL, 0), Input.data(), static_cast<z_size_t>(size));
        const uLong bound = deflateBound(&Stream, static_cast<uLong>(size));
        if (Output.size() < bound)
            Output.resize(bound);
        deflateReset(&Stream);
        Stream.next_in = Input.data();
        Stream.avail_in = static_cast<uInt>(size);
        Stream.next_out = Output.data();
        Stream.avail_out = static_cast<uInt>(Output.size());
        if (deflate(&Stream, Z_FINISH) != Z_STREAM_END)
            return false;
        ++totals.files;
        totals.bytes += size;
        totals.compressed += Stream.total_out;
        return true;
    }

private:
    z_stream Stream{};
    bool Sound = false;
    std::vector<Bytef> Input, Output;
};

bool PackFolder(const std::string& folder, TDeflater& deflater, TTotals& totals)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    bool ok = true;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        if (entry->d_type == DT_DIR) {
            ok = PackFolder(path, deflater, totals);
        } else {
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat info;
            ok = fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                 deflater.Add(fd, static_cast<std::uint64_t>(info.st_size), totals);
            if (fd >= 0)
                close(fd);
        }
        if (!ok)
            break;
    }
    closedir(dir);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: floor_deflate FOLDER\n");
        return 2;
    }
    TDeflater deflater;
    TTotals totals;
    if (!deflater.Ok() || !PackFolder(argv[1], deflater, totals)) {
        std::fprintf(stderr, "floor_deflate: cannot pack %s\n", argv[1]);
        return 1;
    }
    std::printf("files %llu bytes %llu compressed %llu crc32 %08lx\n", static_cast<unsigned long long>(totals.files),
                static_cast<unsigned long long>(totals.bytes), static_cast<unsigned long long>(totals.compressed),
                totals.crcs);
    return 0;
}
