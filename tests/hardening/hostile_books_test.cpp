// Hostile and broken books through the whole open, as a user meets them: the
// message or the files, nothing written outside the work folder, and memory
// bounded by what the book's data could really hold. Each open runs in a
// child process under a cap on its address space.
//
// The books are those of tests/hostile/, which the extraction's test, the
// fuzzer and the check of the Windows qepub read too, and a few built here.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/core/open_epub.h"
#include "child_process.h"
#include "platform/posix/internal.h"
#include "support/hostile_books.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipbuilder.h"
#include "zip/files.h"

namespace {

using TestSupport::FolderNames;
using TestSupport::TZipBuilder;
using TestSupport::TZipEntry;
using Tree = std::map<std::string, std::string>;

constexpr std::uint64_t kMiB = 1024 * 1024;
// What an open of a small book may map beyond what the process had before.
constexpr std::uint64_t kSmallBookCap = 512 * kMiB;

// The window's part in an open: the error box, and the close, whose handling
// wipes the work folder.
class TQuietWindow : public TOpenWindow {
public:
    explicit TQuietWindow(const TOpenState& state) : State(state) {}

    bool ChooseEpub(std::string&) override { return false; }
    void ShowError(const std::string& text) override { outcome = "refused: " + text; }
    std::string Caption() const override { return "Quorl EPUB"; }
    void SetCaption(const std::string&) override {}
    void CloseWindow() override
    {
        if (!State.WorkFolder.empty())
            WipeFolder(State.WorkFolder);
    }
    void BookOpened() override { outcome = "opened, " + std::to_string(State.FileList->size()) + " files listed"; }

    std::string outcome = "nothing";

private:
    const TOpenState& State;
};

// A book whose "mimetype" entry is right, then `more`.
TZipBuilder Book()
{
    TZipBuilder zip;
    zip.Stored("mimetype", "application/epub+zip");
    zip.Deflated("OEBPS/Text/ch1.xhtml", "<html><body><p>One.</p></body></html>\n");
    return zip;
}

const Tree kBookFiles = {{"OEBPS/", ""},
                         {"OEBPS/Text/", ""},
                         {"OEBPS/Text/ch1.xhtml", "<html><body><p>One.</p></body></html>\n"}};

// Raw DEFLATE data of `size` zero bytes, made a mebibyte at a time.
std::string DeflatedZeros(std::uint64_t size, int level)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    const std::vector<Bytef> zeros(kMiB, 0);
    std::string out;
    std::vector<Bytef> buffer(kMiB);
    std::uint64_t left = size;
    int result = Z_OK;
    do {
        const std::uint64_t piece = left < kMiB ? left : kMiB;
        stream.next_in = const_cast<Bytef*>(zeros.data());
        stream.avail_in = static_cast<uInt>(piece);
        left -= piece;
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            result = deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (left > 0);
    EXPECT_EQ(result, Z_STREAM_END);
    deflateEnd(&stream);
    return out;
}

class HostileBooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("HOME", home.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        setenv("TMPDIR", temp.Path().c_str(), 1);
    }

    // Opens `bytes` as book.epub in a child under kSmallBookCap and returns
    // what the user got: "opened, <n> files listed", "refused: <message>" or
    // "raised: <error>". Then checks that nothing but the work folder was
    // written.
    std::string Open(const std::string& bytes)
    {
        TestSupport::WriteFile(book, bytes);
        Hardening::TChildOptions options;
        options.addressSpaceAbove = kSmallBookCap;
        const Hardening::TChildResult child = Hardening::RunInChild(
            [&] {
                TOpenState state;
                TQuietWindow window(state);
                OpenEpub(state, window, {book});
                return window.outcome;
            },
            options);
        EXPECT_TRUE(child.Finished()) << child.How();
        // Nothing but Documents in the home folder (and, for a book that
        // opened, the window's record and lock in the state folder), nothing
        // but the work folder in Documents (whatever lies below it is inside
        // it).
        for (const std::string& name : FolderNames(home.Path()))
            EXPECT_TRUE(name == "Documents" || name == ".local") << "written: " << name;
        for (const auto& [name, content] : TestSupport::ReadTree(home / ".local/"))
            EXPECT_TRUE(name.back() == '/' || name.find("state/quorl_epub/window-") == 0) << "written: " << name;
        for (const std::string& name : FolderNames(home / "Documents/"))
            EXPECT_EQ(name, "book.epub") << "written: Documents/" << name;
        EXPECT_EQ(TestSupport::ReadTree(books.Path()), (Tree{{"book.epub", bytes}}));
        EXPECT_EQ(TestSupport::ReadTree(temp.Path()), Tree{});
        return child.report;
    }
    // The work folder's files after an open, without the folder itself.
    Tree WorkFiles() const { return TestSupport::ReadTree(work); }
    // Removes what an open left, so that the next one gets the same work folder.
    void ClearDocuments() const { TestSupport::RemoveTree(home / "Documents"); }

    // What the user gets for a book refused for `reason`.
    std::string Refused(const std::string& reason) const
    {
        return "refused: Cannot retrieve files from \"" + book + "\". " + reason;
    }

    TestSupport::TTempDir home, books, temp;
    const std::string book = books / "book.epub";
    const std::string work = home / "Documents/book.epub/";
};

// What the user gets for a book of the table, and the files it leaves in
// the work folder. Linux keeps every name part.
std::pair<std::string, Tree> OutcomeOf(const TestSupport::THostileBook& book, const std::string& refusedFor,
                                       const std::string& work)
{
    using TestSupport::THostileOutcome;
    switch (book.outcome) {
    case THostileOutcome::Opens: {
        const auto files = std::count_if(book.files.begin(), book.files.end(),
                                         [](const auto& file) { return file.first.back() != '/'; });
        return {"opened, " + std::to_string(files) + " files listed", book.files};
    }
    case THostileOutcome::Refused: return {refusedFor + book.said, {}};
    case THostileOutcome::Raised: return {"raised: Cannot create file " + work + book.said, {}};
    case THostileOutcome::NoMimeType: break;
    }
    return {"refused: \"book.epub\" does not have a proper MIME type.", {}};
}

// The books of the table of tests/hostile/, then the ones built here: too
// many files or too long a name for a line of the table, and a book cut at
// each of its bytes.
TEST_F(HostileBooks, OpenGivesTheRightMessageOrTheRightFiles)
{
    struct Case {
        std::string label;
        std::string bytes;
        std::string outcome;
        Tree files;  // when opened; a refused book leaves none, a raised error what was made
    };
    std::vector<Case> cases;
    for (const TestSupport::THostileBook& book : TestSupport::HostileBooks()) {
        const auto [outcome, files] = OutcomeOf(book, Refused(""), work);
        cases.push_back({book.name, TestSupport::HostileBookBytes(book.name), outcome, files});
    }
    {
        TZipBuilder zip = Book();
        Tree files = kBookFiles;
        for (int i = 0; i < 4000; ++i) {
            const std::string name = "OEBPS/f" + std::to_string(i % 40) + "/p" + std::to_string(i) + ".xhtml";
            zip.Deflated(name, "<p>" + std::to_string(i) + "</p>");
            files["OEBPS/f" + std::to_string(i % 40) + "/"] = "";
            files[name] = "<p>" + std::to_string(i) + "</p>";
        }
        cases.push_back({"thousands of entries", zip.Build(), "opened, 4001 files listed", files});
    }
    {
        // Deeper than a path may reach: the folders that fit are made, then
        // the file raises, without exhausting the stack or taking ages.
        std::string name;
        for (int i = 0; i < 32700; ++i)
            name += "a/";
        name += "x";
        TZipBuilder zip = Book();
        zip.Stored(name, "x");
        cases.push_back({"a name 32,700 folders deep", zip.Build(), "raised: Cannot create file " + work + name, {}});
    }
    // A book cut short anywhere: in a local header, in the data, in the
    // central directory, in the end record. Its end record goes first.
    const std::string whole = TestSupport::HostileBookBytes("small-book.epub");
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        const std::string reason = cut == 0  ? "It is an empty file."
                                   : cut < 4 ? "It is not a ZIP archive."
                                             : "Its directory cannot be found: the file may be cut short or damaged.";
        cases.push_back({"cut at " + std::to_string(cut), whole.substr(0, cut), Refused(reason), {}});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Open(c.bytes), c.outcome);
        if (c.outcome.rfind("opened", 0) == 0) {
            EXPECT_EQ(WorkFiles(), c.files);
        } else if (c.outcome.rfind("refused: ", 0) == 0) {
            EXPECT_EQ(FolderNames(work), std::vector<std::string>{}) << "the close wipes the work folder";
        }
        ClearDocuments();
    }
}

// An honest entry of 1 GiB opens: the bound is what the data can give, not a
// fixed size. It is inflated into its file a piece at a time, within the
// cap of a small book.
TEST_F(HostileBooks, AnHonestEntryOfOneGibibyteOpens)
{
    constexpr std::uint64_t kSize = 1024 * kMiB;
    TZipBuilder zip = Book();
    TZipEntry& entry = zip.Deflated("OEBPS/Images/huge.bin", "");
    entry.rawData = DeflatedZeros(kSize, 1);
    entry.uncompressedSize = static_cast<std::uint32_t>(kSize);
    const std::string bytes = zip.Build();

    EXPECT_EQ(Open(bytes), "opened, 2 files listed");
    const std::string huge = work + "OEBPS/Images/huge.bin";
    EXPECT_EQ(static_cast<std::uint64_t>(Platform::StatPath(huge).size), kSize);
    // Its first and last mebibyte: the whole stream was inflated.
    const Platform::TFile file = Platform::OpenForReading(huge);
    const int fd = Platform::Posix::Fd(file);
    std::vector<std::uint8_t> piece(kMiB, 1);
    const std::vector<std::uint8_t> zeros(kMiB, 0);
    for (const std::uint64_t at : {std::uint64_t{0}, kSize - kMiB}) {
        ASSERT_EQ(pread(fd, piece.data(), piece.size(), static_cast<off_t>(at)), static_cast<ssize_t>(kMiB));
        EXPECT_TRUE(piece == zeros) << "at " << at;
    }
    ClearDocuments();
}

}  // namespace
