// Hostile and broken books through the whole open, as a user meets them: the
// message or the files, nothing written outside the work folder, and memory
// bounded by what the book's data could really hold. Each open runs in a
// child process under a cap on its address space.
//
// The reader's own tables (tests/zip/unzip_test.cpp) cover every lie at the
// level of the extraction; these are the cases the open adds or the memory
// bound needs.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "app/core/open_epub.h"
#include "child_process.h"
#include "platform/posix/internal.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipbuilder.h"
#include "zip/bytes.h"
#include "zip/files.h"
#include "zip/text.h"
#include "zip/zipformat.h"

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
    explicit TQuietWindow(const TOpenState& state) : state_(state) {}

    bool ChooseEpub(std::string&) override { return false; }
    void ShowError(const std::string& text) override { outcome = "refused: " + text; }
    std::string Caption() const override { return "Quorl EPUB"; }
    void SetCaption(const std::string&) override {}
    void CloseWindow() override
    {
        if (!state_.WorkFolder.empty())
            WipeFolder(state_.WorkFolder);
    }
    void BookOpened() override { outcome = "opened, " + std::to_string(state_.FileList->size()) + " files listed"; }

    std::string outcome = "nothing";

private:
    const TOpenState& state_;
};

// A book whose "mimetype" entry is right, then `more`.
TZipBuilder Book()
{
    TZipBuilder zip;
    zip.Stored("mimetype", "application/epub+zip");
    zip.Deflated("OEBPS/Text/ch1.xhtml", "<html><body><p>One.</p></body></html>\n");
    return zip;
}

const Tree kBookFiles = {
    {"OEBPS/", ""}, {"OEBPS/Text/", ""}, {"OEBPS/Text/ch1.xhtml", "<html><body><p>One.</p></body></html>\n"}};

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

// A book whose entries share their bytes: each entry's DEFLATE stream quotes
// the local headers after it in stored blocks and ends in one shared kernel
// that inflates to a mebibyte. Every entry alone is plausible; together
// `count` of them would put `count` MiB on the disk from a few kilobytes.
std::string OverlappingBook(int count)
{
    const std::string kernel = TestSupport::Deflate(std::string(kMiB, '\0'));
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("f" + std::to_string(10000 + i));
    // What each entry's data quotes: the local header of the entry after it.
    const auto headerOf = [](const std::string& name) {
        return static_cast<std::uint32_t>(kLocalHeaderSize + name.size());
    };
    const std::uint32_t blockSize = 5;  // the stored block's header
    TZipBuilder zip;
    zip.Stored("mimetype", "application/epub+zip");
    for (int i = 0; i < count; ++i) {
        const bool last = i + 1 == count;
        // A stored block, not the last, whose bytes are the next entry's
        // local header; the last entry's data is the kernel.
        std::string block;
        if (!last) {
            const auto length = static_cast<std::uint16_t>(headerOf(names[std::size_t(i) + 1]));
            block.assign(blockSize, '\0');
            auto* at = reinterpret_cast<std::uint8_t*>(&block[0]);
            PutU16(at + 1, length);
            PutU16(at + 3, static_cast<std::uint16_t>(~length));
        }
        // Entry i gives the headers after it, then the kernel's mebibyte.
        std::uint32_t quoted = 0, compressed = static_cast<std::uint32_t>(kernel.size());
        for (int j = i + 1; j < count; ++j) {
            quoted += headerOf(names[std::size_t(j)]);
            compressed += headerOf(names[std::size_t(j)]) + blockSize;
        }
        TZipEntry& entry = zip.Add({});
        entry.name = names[std::size_t(i)];
        entry.method = kMethodDeflated;
        entry.rawData = last ? kernel : block;
        entry.crc = 0;
        entry.localSizes = 0;
        entry.compressedSize = compressed;
        entry.uncompressedSize = quoted + static_cast<std::uint32_t>(kMiB);
    }
    return zip.Build();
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

TEST_F(HostileBooks, OpenGivesTheRightMessageOrTheRightFiles)
{
    const std::string raw = TestSupport::Deflate(std::string(kMiB, '\0'));
    const std::uint32_t mostItCouldGive = static_cast<std::uint32_t>(raw.size() * 1032 + 1032);

    struct Case {
        std::string label;
        std::string bytes;
        std::string outcome;
        Tree files;  // when opened; a refused book leaves none, a raised error what was made
    };
    std::vector<Case> cases;
    {
        TZipBuilder zip = Book();
        zip.Stored("ok.txt", "x").localName = "../evil.txt";
        cases.push_back({"an innocent central name over a hostile local name", zip.Build(),
                         Refused("The entry \"../evil.txt\" would be written outside the book's folder."), {}});
    }
    {
        TZipBuilder zip = Book();
        // Made on a Unix host, as a symbolic link (S_IFLNK 0777): modes are
        // never restored, so it is a file holding the text.
        zip.Stored("passwd-link", "/etc/passwd").externalAttributes = 0120777u << 16;
        const std::string bytes = zip.Build();
        Tree files = kBookFiles;
        files["passwd-link"] = "/etc/passwd";
        cases.push_back({"an entry made as a symbolic link", bytes, "opened, 2 files listed", files});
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
    cases.push_back({"entries that share their bytes: 20 KB that would unpack to 300 MB", OverlappingBook(300),
                     Refused("The entry \"f10001\" shares its bytes with an earlier entry."), {}});
    // Sizes that no data of a few kilobytes could hold are refused before any
    // memory is reserved for them.
    // Its data said to lie past the end of the file: its central record is
    // the damaged one.
    const auto pastTheEnd = [](const std::string& bytes) {
        return "The entry \"big.bin\" is damaged at byte " + GroupedNumber(TestSupport::CentralRecordAt(bytes, 2)) +
               ".";
    };
    for (const auto& [label, method, compressed, uncompressed, reason] :
         std::vector<std::tuple<std::string, std::uint16_t, std::uint32_t, std::uint32_t,
                                std::function<std::string(const std::string&)>>>{
             {"declared 4 GiB on a tiny deflated entry", kMethodDeflated, 0, 0xFFFFFFFFu,
              [](const std::string&) {
                  return std::string("The entry \"big.bin\" is larger than Quorl EPUB can read (2 GiB).");
              }},
             {"declared 2 GiB less a byte on a tiny deflated entry", kMethodDeflated, 0, 0x7FFFFFFFu,
              [](const std::string&) {
                  return std::string("The entry \"big.bin\" claims a size that its data cannot give.");
              }},
             {"a stored entry of 2 GiB less a byte, its data said to be as long", kMethodStored, 0x7FFFFFFEu,
              0x7FFFFFFEu, pastTheEnd},
         }) {
        TZipBuilder zip = Book();
        TZipEntry& entry = method == kMethodStored ? zip.Stored("big.bin", "tiny") : zip.Deflated("big.bin", "tiny");
        if (compressed != 0)
            entry.compressedSize = compressed;
        entry.uncompressedSize = uncompressed;
        const std::string bytes = zip.Build();
        cases.push_back({label, bytes, Refused(reason(bytes)), {}});
    }
    {
        // The most a kilobyte of DEFLATE data could give is reserved, and the
        // entry is refused when it gives less.
        TZipBuilder zip = Book();
        TZipEntry& entry = zip.Deflated("zeros.bin", "");
        entry.rawData = raw;
        entry.uncompressedSize = mostItCouldGive;
        const std::string bytes = zip.Build();
        cases.push_back({"declared as much as its data could give, more than it does", bytes,
                         Refused("The data of the entry \"zeros.bin\", which begins at byte " +
                                 GroupedNumber(TestSupport::EntryDataAt(bytes, 2)) + ", is damaged."),
                         {}});
    }
    // A book cut short anywhere: in a local header, in the data, in the
    // central directory, in the end record. Its end record goes first.
    const std::string whole = Book().Build();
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
