// Books and work folders for qepub: a small book, a small work folder, and
// the entries of what was packed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/tempdir.h"
#include "support/zipbuilder.h"
#include "support/zipcheck.h"

namespace CliTest {

inline const char kOldBook[] = "the old book";

// Writes `dir`/work/OEBPS/content.opf, a package document whose manifest
// lists the files of these hrefs (relative to OEBPS/).
inline void WritePackage(const TestSupport::TTempDir& dir, const std::vector<std::string>& hrefs)
{
    std::string package = "<package xmlns=\"http://www.idpf.org/2007/opf\"><manifest>\n";
    for (std::size_t i = 0; i < hrefs.size(); ++i)
        package += "<item id=\"i" + std::to_string(i) + "\" href=\"" + hrefs[i] + "\" media-type=\"text/plain\"/>\n";
    TestSupport::WriteFile(dir / "work/OEBPS/content.opf", package + "</manifest></package>\n");
}

// Makes the folder `dir`/work with a few files of a book, one in which the
// checks find nothing.
inline void MakeWorkFolder(const TestSupport::TTempDir& dir)
{
    for (const char* folder : {"work", "work/META-INF", "work/OEBPS", "work/OEBPS/Text"})
        ASSERT_TRUE(Platform::MakeFolder(dir / folder));
    TestSupport::WriteFile(dir / "work/META-INF/container.xml",
                           "<container><rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
                           "media-type=\"application/oebps-package+xml\"/></rootfiles></container>");
    WritePackage(dir, {"Text/ch1.xhtml"});
    TestSupport::WriteFile(dir / "work/OEBPS/Text/ch1.xhtml", "<p>one</p>");
}

// The names of the entries of a book, in the order of its central directory.
inline std::vector<std::string> EntryNames(const std::string& book)
{
    TestSupport::TZipLayout layout;
    EXPECT_TRUE(TestSupport::ReadZipLayout(TestSupport::ReadFile(book), layout)) << book;
    std::vector<std::string> names;
    for (const TestSupport::TZipRecord& r : layout.entries)
        names.push_back(r.name);
    return names;
}

// A small book whose "mimetype" entry holds `mimetype`.
inline std::string Book(const std::string& mimetype)
{
    TestSupport::TZipBuilder zip;
    zip.Stored("mimetype", mimetype);
    zip.Deflated("META-INF/container.xml", "<container/>");
    zip.Deflated("OEBPS/content.opf", "<package/>");
    return zip.Build();
}

}  // namespace CliTest
