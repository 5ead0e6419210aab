// Feeds arbitrary bytes as a book to the archive reader. Any crash, sanitizer
// report or file written outside the target folder is a finding.
#include <dirent.h>
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "zip/unzip.h"

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}

// Removes a tree without following links.
void RemoveTree(const std::string& path)
{
    nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// A private scratch folder: the archive file and, inside "out/", the target.
// It goes when the fuzzer ends normally.
char scratchFolder[] = "/tmp/fuzz_unzip-XXXXXX";

const std::string& Scratch()
{
    static const std::string path = [] {
        if (mkdtemp(scratchFolder) == nullptr)
            abort();
        atexit([] { RemoveTree(scratchFolder); });
        return std::string(scratchFolder) + "/";
    }();
    return path;
}

// The reader's image of a book is a mapping where it can be, and a read just
// past its end, within the last page, would go unseen there. Holding every
// mapping slot makes each book a heap copy of its exact size instead, whose
// edges the address sanitizer guards.
void UseCopiesOfBooks()
{
    static std::vector<std::unique_ptr<Platform::TFileImage>> held;
    if (!held.empty())
        return;
    const std::string filler = Scratch() + "filler";
    FILE* file = fopen(filler.c_str(), "wb");
    if (file == nullptr || fputc('x', file) == EOF || fclose(file) != 0)
        abort();
    const Platform::TFile open = Platform::OpenBook(filler);
    for (int i = 0; i < Platform::TFileImage::kMostMapped; ++i) {
        held.push_back(std::make_unique<Platform::TFileImage>());
        if (!held.back()->Load(open))
            abort();
    }
    remove(filler.c_str());
}

// Counts the scratch folder's entries other than the archive and "out".
int StrayEntries()
{
    int count = 0;
    DIR* dir = opendir(Scratch().c_str());
    if (dir == nullptr)
        abort();
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != "book" && name != "out")
            ++count;
    }
    closedir(dir);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    UseCopiesOfBooks();
    const std::string book = Scratch() + "book";
    const std::string out = Scratch() + "out/";
    FILE* file = fopen(book.c_str(), "wb");
    if (file == nullptr || fwrite(data, 1, size, file) != size || fclose(file) != 0)
        abort();

    Platform::TFile archive = Platform::OpenBook(book);
    if (!archive.IsOpen())
        abort();
    try {
        UnzipToFolder(archive, out);
    } catch (const Platform::EPlatformError&) {
        // "Cannot create file" and the like are the reader's answer to odd names.
    }
    if (StrayEntries() != 0)
        abort();  // something landed beside the target folder
    RemoveTree(out);
    return 0;
}
