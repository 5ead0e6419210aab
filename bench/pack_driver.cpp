// The reference of the stored blocks: a folder packed as `qepub pack` packs
// it, but with every file deflated at level 9 to its last byte, also where
// that saves nothing (TPackOptions::SkipIncompressible false).
//
//   pack_driver DIR BOOK
//
// The stored "mimetype" entry first, then every file of DIR (which holds no
// "mimetype" file of its own, as the window's work folder does), with the
// default job count. Exit status 0 when BOOK was written, 1 otherwise with
// the reason on stderr.
#include "app/core/open_epub.h"
#include "zip/epub_pack.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pack_driver DIR BOOK\n");
        return 2;
    }
    TPackOptions options;
    options.MimeType = std::string(EpubMimeType);
    options.SkipIncompressible = false;
    std::string reason;
    if (!ZipFolder(TSourceFolder(std::string(argv[1])), argv[2], &reason, nullptr, options)) {
        std::fprintf(stderr, "pack_driver: %s\n", reason.c_str());
        return 1;
    }
    return 0;
}
