// Linux keeps every name an archive may hold: what Windows refuses unpacks here.
#include "zip/unzip.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipbuilder.h"

namespace {

TEST(UnzipNames, KeepsNamesThatOnlyWindowsRefuses)
{
    // In turn: a colon, a device name, a trailing dot, a folder name ending in a space, and two
    // names that differ in case only.
    const std::map<std::string, std::string> files = {
        {"OEBPS/ch:1.html", "1"}, {"OEBPS/CON", "2"},   {"notes.", "3"},
        {"Text /a.html", "4"},    {"OEBPS/A.css", "5"}, {"OEBPS/a.css", "6"},
    };
    TestSupport::TTempDir dir;
    TestSupport::TZipBuilder zip;
    zip.Stored("mimetype", "application/epub+zip");
    for (const auto& [name, text] : files)
        zip.Deflated(name, text);
    TestSupport::WriteFile(dir / "book.epub", zip.Build());

    const TUnzipOutcome outcome = UnzipToFolder(Platform::OpenBook(dir / "book.epub"), dir / "out/",
                                                TRequiredEntry{"mimetype", "application/epub+zip"});

    EXPECT_EQ(outcome.Result, TUnzipResult::Unzipped);
    std::map<std::string, std::string> written;
    // ReadTree marks folders with a trailing slash; they are skipped because the expected map
    // holds files only. That map has no "mimetype" either, so the comparison also demands that the
    // required entry is not written to the folder.
    for (const auto& [path, content] : TestSupport::ReadTree(dir / "out/"))
        if (path.back() != '/')
            written[path] = content;
    EXPECT_EQ(written, files);
}

}  // namespace
