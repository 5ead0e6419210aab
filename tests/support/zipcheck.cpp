#include "support/zipcheck.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "zip/bytes.h"
#include "zip/zipformat.h"

extern char** environ;

namespace TestSupport {

namespace {

const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// Reads the central record at the reader's cursor and the local header it
// points to.
bool ReadEntry(TByteReader& central, TByteReader& archive, TZipRecord& r)
{
    if (central.U32() != kCentralHeaderSignature)
        return false;
    r.versionMadeBy = central.U16();
    r.versionNeeded = central.U16();
    r.flags = central.U16();
    r.method = central.U16();
    r.time = central.U16();
    r.date = central.U16();
    r.crc = central.U32();
    r.compressedSize = central.U32();
    r.uncompressedSize = central.U32();
    const std::uint16_t nameLength = central.U16();
    const std::uint16_t extraLength = central.U16();
    const std::uint16_t commentLength = central.U16();
    central.Skip(4);  // disk number, internal attributes
    r.externalAttributes = central.U32();
    r.localOffset = central.U32();
    TByteReader name = central.Take(nameLength);
    central.Skip(extraLength + commentLength);
    if (!central.Ok())
        return false;
    r.name.assign(reinterpret_cast<const char*>(name.Data()), nameLength);

    TByteReader local = archive.Range(r.localOffset, archive.Size() - r.localOffset);
    if (!archive.Ok() || local.U32() != kLocalHeaderSignature)
        return false;
    r.localVersionNeeded = local.U16();
    r.localFlags = local.U16();
    r.localMethod = local.U16();
    r.localTime = local.U16();
    r.localDate = local.U16();
    r.localCrc = local.U32();
    r.localCompressedSize = local.U32();
    r.localUncompressedSize = local.U32();
    const std::uint16_t localNameLength = local.U16();
    r.localExtraLength = local.U16();
    TByteReader localName = local.Take(localNameLength);
    local.Skip(r.localExtraLength);
    TByteReader data = local.Take(r.compressedSize);
    if (!local.Ok())
        return false;
    r.localName.assign(reinterpret_cast<const char*>(localName.Data()), localNameLength);
    r.data.assign(reinterpret_cast<const char*>(data.Data()), r.compressedSize);
    return true;
}

}  // namespace

bool ReadZipLayout(const std::string& bytes, TZipLayout& layout)
{
    layout = TZipLayout();
    TByteReader archive(Bytes(bytes), bytes.size());
    if (bytes.size() < kEndRecordSize) {
        ADD_FAILURE() << "no room for an end record";
        return false;
    }
    TByteReader end = archive.Range(bytes.size() - kEndRecordSize, kEndRecordSize);
    if (end.U32() != kEndRecordSignature || end.U16() != 0 || end.U16() != 0) {
        ADD_FAILURE() << "no end record at the end";
        return false;
    }
    layout.diskEntries = end.U16();
    layout.totalEntries = end.U16();
    layout.centralSize = end.U32();
    layout.centralOffset = end.U32();
    if (end.U16() != 0 || static_cast<std::uint64_t>(layout.centralOffset) + layout.centralSize + kEndRecordSize !=
                              bytes.size()) {
        ADD_FAILURE() << "the central directory does not end where the end record starts";
        return false;
    }
    TByteReader central = archive.Range(layout.centralOffset, layout.centralSize);
    for (std::uint32_t i = 0; i < layout.totalEntries; ++i) {
        TZipRecord record;
        if (!ReadEntry(central, archive, record)) {
            ADD_FAILURE() << "entry " << i << " is unreadable";
            return false;
        }
        layout.entries.push_back(record);
    }
    if (central.Remaining() != 0) {
        ADD_FAILURE() << "bytes after the last central record";
        return false;
    }
    return true;
}

std::string Inflate(const std::string& raw)
{
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) {
        ADD_FAILURE() << "inflateInit2 failed";
        return "";
    }
    std::string out;
    char buffer[65536];
    stream.next_in = const_cast<Bytef*>(Bytes(raw));
    stream.avail_in = static_cast<uInt>(raw.size());
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole)
        ADD_FAILURE() << "not one whole DEFLATE stream";
    return out;
}

int RunProgram(const std::vector<std::string>& arguments, std::string* output)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(pipeFds[0]);
    if (output)
        *output = text;
    if (spawned != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ExpectReadersAccept(const std::string& archivePath)
{
    std::string output;
    EXPECT_EQ(RunProgram({"unzip", "-tq", archivePath}, &output), 0) << "unzip -t: " << output;
    const char* testzip =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1]) as z:\n"
        "    bad = z.testzip()\n"
        "sys.exit(1 if bad else 0)\n";
    EXPECT_EQ(RunProgram({"python3", "-c", testzip, archivePath}, &output), 0) << "python zipfile: " << output;
}

}  // namespace TestSupport
