// The unpack floors: what extracting a book costs at the least.
//
//   floor_unpack BOOK          inflates every entry into memory, writes nothing
//   floor_unpack BOOK FOLDER   the same, writing every entry as a file below FOLDER
//
// The book is mapped read-only, each deflated entry is inflated with one
// inflate call straight into one reused buffer, each file is written with one
// write from that buffer (or from the mapping for a stored entry), and each
// folder is made once. No CRC, times or modes. Exit status 0 when every entry
// came out whole.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

std::uint32_t Get16(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8);
}
std::uint32_t Get32(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool Fail(const char* what)
{
    std::fprintf(stderr, "floor_unpack: %s\n", what);
    return false;
}

// Makes the folders of `path` (everything before its last "/") that were not
// made yet by this run.
void MakeParents(const std::string& path, std::unordered_set<std::string>& made)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (made.insert(folder).second)
            mkdir(folder.c_str(), 0777);
    }
}

bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return Fail("cannot create a file");
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n <= 0) {
            close(fd);
            return Fail("cannot write a file");
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return close(fd) == 0;
}

struct TEntry {
    std::uint32_t method, compressedSize, size;
    const std::uint8_t* data;
    std::string name;
};

// Walks the central directory of the image; false on anything out of bounds.
bool ReadDirectory(const std::uint8_t* image, std::uint64_t length, std::vector<TEntry>& entries)
{
    if (length < 22)
        return Fail("too short");
    std::uint64_t end = length - 22;
    const std::uint64_t lowest = length > 22 + 65535 ? length - 22 - 65535 : 0;
    while (Get32(image + end) != 0x06054B50)
        if (end-- == lowest)
            return Fail("no end record");
    const std::uint32_t count = Get16(image + end + 10);
    std::uint64_t at = Get32(image + end + 16);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + 46 > end || Get32(image + at) != 0x02014B50)
            return Fail("bad central record");
        const std::uint8_t* record = image + at;
        const std::uint64_t local = Get32(record + 42);
        if (local + 30 > length)
            return Fail("bad local header");
        const std::uint32_t nameLength = Get16(image + local + 26);
        TEntry entry{Get16(record + 10), Get32(record + 20), Get32(record + 24), nullptr, {}};
        const std::uint64_t data = local + 30 + nameLength + Get16(image + local + 28);
        if (data + entry.compressedSize > length)
            return Fail("entry outside the book");
        entry.name.assign(reinterpret_cast<const char*>(image + local + 30), nameLength);
        entry.data = image + data;
        entries.push_back(std::move(entry));
        at += 46 + Get16(record + 28) + Get16(record + 30) + Get16(record + 32);
    }
    return true;
}

bool Unpack(const std::vector<TEntry>& entries, const std::string& folder)
{
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK)
        return Fail("inflateInit2");
    std::vector<std::uint8_t> buffer;
    std::unordered_set<std::string> made;
    bool ok = true;
    for (const TEntry& entry : entries) {
        const std::string path = folder.empty() ? std::string() : folder + "/" + entry.name;
        if (!folder.empty())
            MakeParents(path, made);
        if (entry.name.empty() || entry.name.back() == '/')
            continue;
        const std::uint8_t* bytes = entry.data;
        if (entry.method == 8 && entry.size > 0) {
            if (buffer.size() < entry.size)
                buffer.resize(entry.size);
            inflateReset(&stream);
            stream.next_in = const_cast<Bytef*>(entry.data);
            stream.avail_in = entry.compressedSize;
            stream.next_out = buffer.data();
            stream.avail_out = entry.size;
            if (inflate(&stream, Z_FINISH) != Z_STREAM_END || stream.total_out != entry.size) {
                ok = Fail("damaged entry");
                break;
            }
            bytes = buffer.data();
        } else if (entry.method != 0) {
            ok = Fail("unknown method");
            break;
        } else if (folder.empty()) {
            // Stored: in memory, the copy out of the mapping is the whole work.
            if (buffer.size() < entry.size)
                buffer.resize(entry.size);
            std::memcpy(buffer.data(), entry.data, entry.size);
        }
        if (!folder.empty() && !WriteFile(path, bytes, entry.size)) {
            ok = false;
            break;
        }
    }
    inflateEnd(&stream);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: floor_unpack BOOK [FOLDER]\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || info.st_size == 0)
        return Fail("cannot open the book"), 1;
    const auto length = static_cast<std::uint64_t>(info.st_size);
    void* map = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED)
        return Fail("cannot map the book"), 1;
    close(fd);
    std::vector<TEntry> entries;
    std::string folder = argc == 3 ? argv[2] : "";
    if (!folder.empty())
        mkdir(folder.c_str(), 0777);
    const bool ok = ReadDirectory(static_cast<const std::uint8_t*>(map), length, entries) && Unpack(entries, folder);
    munmap(map, length);
    return ok ? 0 : 1;
}
