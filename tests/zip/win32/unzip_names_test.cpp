// Names that Windows cannot keep as files: the whole book is refused before
// anything is written, with the entry and the reason.
#include "zip/unzip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipbuilder.h"

namespace {

constexpr std::string_view kMimeType = "application/epub+zip";

struct TNameCase {
    std::vector<std::string> names;  // the book's entries after "mimetype", in order
    std::string entry;               // the entry refused; empty: the book unpacks
    std::string problem;
};

TEST(UnzipNames, RefusesWhatWindowsCannotKeepBeforeWritingAnything)
{
    const std::vector<TNameCase> cases = {
        {{"OEBPS/a.html", "OEBPS/ch:1.html"}, "OEBPS/ch:1.html", "\"ch:1.html\" holds the character \":\""},
        {{"what?.css"}, "what?.css", "\"what?.css\" holds the character \"?\""},
        {{"a\x01.txt"}, "a\x01.txt", "\"a\x01.txt\" holds a control character"},
        {{"OEBPS/CON"}, "OEBPS/CON", "\"CON\" is the name of a device"},
        {{"nul.html"}, "nul.html", "\"nul.html\" is the name of a device"},
        {{"LPT9.xhtml/x"}, "LPT9.xhtml/x", "\"LPT9.xhtml\" is the name of a device"},
        {{"notes."}, "notes.", "\"notes.\" ends with a dot or a space"},
        {{"Text /a.html"}, "Text /a.html", "\"Text \" ends with a dot or a space"},
        {{"OEBPS/A.css", "OEBPS/a.css"}, "OEBPS/a.css", "\"a.css\" is the same name as \"A.css\""},
        {{"Text/a.html", "text/b.html"}, "text/b.html", "\"text\" is the same name as \"Text\""},
        {{"Images", "images/cover.jpg"}, "images/cover.jpg", "\"images\" is the same name as \"Images\""},
        // Names Windows keeps: no device without the exact name, dots inside.
        {{"CONSOLE.html", "COM10", "LPT.txt", "a.b.c", ".hidden", "OEBPS/a.html", "OEBPS/b.html"}, "", ""},
        // The same path twice is one file on every system.
        {{"a.html", "a.html"}, "", ""},
    };
    for (const TNameCase& c : cases) {
        const std::string label = c.names.back();
        TestSupport::TTempDir dir;
        TestSupport::TZipBuilder zip;
        zip.Stored("mimetype", std::string(kMimeType));
        for (const std::string& name : c.names)
            zip.Deflated(name, "text of " + name);
        TestSupport::WriteFile(dir / "book.epub", zip.Build());

        const TUnzipOutcome outcome =
            UnzipToFolder(Platform::OpenBook(dir / "book.epub"), dir / "out/", TRequiredEntry{"mimetype", kMimeType});

        if (c.entry.empty()) {
            EXPECT_EQ(outcome.Result, TUnzipResult::Unzipped) << label;
            continue;
        }
        EXPECT_EQ(outcome.Result, TUnzipResult::NameNotKept) << label;
        EXPECT_EQ(outcome.Entry, c.entry) << label;
        EXPECT_EQ(outcome.Problem, c.problem) << label;
        EXPECT_TRUE(TestSupport::ReadTree(dir / "out/").empty()) << label;
    }
}

}  // namespace
