// Opening a book without a window: the path, the messages of the failure
// table, the states after each way out, and the work folder's contents.
#include "open_epub_fixture.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/faults.h"
#include "support/holder.h"
#include "support/noise.h"
#include "zip/text.h"
#include "zip/zipformat.h"

namespace {

using TestSupport::HeldOpen;

TEST_F(Open, OpensTheOneArgument)
{
    const std::string path = Place("book.epub", Book("application/epub+zip"));
    Run({path});

    const std::string work = documents + "book.epub/";
    // Comparing the whole list pins the order, caption before BookOpened, and also shows that the
    // user was asked nothing and saw no error.
    EXPECT_EQ(window.calls, (Calls{"caption: Quorl EPUB - book.epub", "opened with a list"}));
    EXPECT_FALSE(state.OpenPending);
    EXPECT_EQ(state.EpubFileName, path);
    EXPECT_EQ(state.WorkFolder, work);
    ASSERT_TRUE(state.FileList);
    // The list does not follow the archive: LICENSE was added last and comes first. Neither
    // "mimetype" nor the folder entry "OEBPS/Images/" is in it, for it names the unpacked files
    // alone.
    EXPECT_EQ(*state.FileList, (TStringList{work + "LICENSE", work + "META-INF/container.xml",
                                            work + "OEBPS/content.opf", work + "OEBPS/Text/ch1.xhtml"}));
    EXPECT_FALSE(Platform::StatEntry(work + "mimetype").found);
    // An empty folder has no file to bring it into being, so its own entry must create it.
    EXPECT_TRUE(FolderExists(work + "OEBPS/Images/"));
    EXPECT_FALSE(HeldOpen(path));
    // The test file made beside the book is gone; the book is as it was.
    EXPECT_EQ(TestSupport::TreeNames(books.Path()), std::vector<std::string>{"book.epub"});
    EXPECT_EQ(TestSupport::ReadFile(path), Book("application/epub+zip"));
    // The book is not held open, yet `OpenedBook` remembers where it is and can still tell whether
    // the file there is the same.
    EXPECT_EQ(state.OpenedBook.FinalPath(), Platform::FinalPlace(path));
    EXPECT_EQ(state.OpenedBook.Check(), TOpenedFile::TState::Same);

    // The first run cleared `OpenPending`, so this one must add nothing to the two calls already
    // recorded.
    Run({path});
    EXPECT_EQ(window.calls.size(), 2u) << "a later call does nothing";
}

// No argument, or two and more, ask "Open EPUB"; its choice is the book.
TEST_F(Open, AsksUnlessThereIsExactlyOneArgument)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"a.epub", "b.epub"}}) {
        // A new home for each round keeps the name "chosen.epub" free under Documents. In a shared
        // home the second round would find the first round's folder and get a numbered one.
        TestSupport::TTempDir documentsHome;
        TestSupport::UseHome(documentsHome.Path());
        TOpenState fresh;
        TFakeWindow asking(fresh);
        asking.chosen = Place("chosen.epub", Book("application/epub+zip\r\n"));
        OpenEpub(fresh, asking, arguments);
        // With two arguments, neither "a.epub" nor "b.epub" is tried or reported: the choice
        // replaces them both.
        EXPECT_EQ(asking.calls, (Calls{"choose", "caption: Quorl EPUB - chosen.epub", "opened with a list"}));
        EXPECT_EQ(fresh.EpubFileName, asking.chosen);
        EXPECT_EQ(fresh.WorkFolder, documentsHome / "Documents/chosen.epub/");
    }
}

TEST_F(Open, CancellingClosesWithoutAWord)
{
    // `chosen` is empty, so ChooseEpub returns false. The second run must neither ask nor close
    // again, which is why each call appears once in the list.
    Run({});
    Run({});
    EXPECT_EQ(window.calls, (Calls{"choose", "close, book \"\""}));
    EXPECT_EQ(state.EpubFileName, "");
    EXPECT_EQ(state.WorkFolder, "");
    EXPECT_FALSE(state.FileList);
    EXPECT_EQ(Documents(), (std::map<std::string, std::string>{}));
}

// The media type counts by its first 20 bytes, however the entry was stored.
TEST_F(Open, AcceptsAProperMediaType)
{
    TZipBuilder deflated;
    deflated.Deflated("mimetype", "application/epub+zip");
    deflated.Deflated("a.xhtml", "<html/>");
    const std::vector<std::string> Books = {Place("line-break.epub", Book("application/epub+zip\n")),
                                            Place("exact.epub", Book("application/epub+zip")),
                                            Place("deflated.epub", deflated.Build())};
    for (const std::string& path : Books) {
        TOpenState fresh;
        TFakeWindow opening(fresh);
        OpenEpub(fresh, opening, {path});
        EXPECT_EQ(opening.calls.back(), "opened with a list") << path;
        EXPECT_FALSE(Platform::StatEntry(fresh.WorkFolder + "mimetype").found) << path;
    }
}

// Every refused book: its message, with the reason the reader found where
// the archive is refused, EpubFileName cleared before the close, no list,
// the book let go, nothing left under Documents, and no second try.
TEST_F(Open, RefusedBooks)
{
    TZipBuilder noMimeType;
    noMimeType.Deflated("OEBPS/content.opf", "<package/>");
    TZipBuilder mimeTypeFolder;
    mimeTypeFolder.Stored("mimetype/", "");
    mimeTypeFolder.Deflated("OEBPS/content.opf", "<package/>");
    // `workFolderNamed` tells how far the open got. A file that cannot be opened fails before a
    // work folder is picked. Later refusals leave `WorkFolder` set, although the folder itself has
    // been wiped.
    struct Case {
        std::string label;
        std::string path;  // as supplied
        std::string message;
        bool workFolderNamed;
    };
    const std::string missing = books / "missing.epub";
    const std::string folder = books / "folder.epub";
    ASSERT_TRUE(Platform::MakeFolder(folder));
    auto cannotOpen = [](const std::string& p, const std::string& reason) {
        return "Cannot open file " + Platform::QuotedPath(p) + ": " + reason + ".";
    };
    auto retrieve = [](const std::string& p, const std::string& reason) {
        return "Cannot retrieve files from " + Platform::QuotedPath(p) + ". " + reason;
    };
    // This message gives the bare file name, while the two above quote the whole path.
    auto mime = [](const std::string& name) { return "\"" + name + "\" does not have a proper MIME type."; };
    // The end record of a ZIP archive counts entries in 16 bits, so 65537 is written as 65537 -
    // 65536 = 1. The reader has to count the directory itself to notice.
    const std::string many = Place("many.epub", TestSupport::ManyEntriesBook(65537).Build());
    TZipBuilder oneMore = TestSupport::ManyEntriesBook(3);
    // The archive holds three entries, but its end record is made to say two.
    oneMore.totalEntries = 2;
    const std::string miscounted = Place("miscounted.epub", oneMore.Build());
    const std::string empty = Place("empty.epub", "");
    const std::string text = Place("text.epub", "This is no archive at all.");
    // Proper books but for one entry, or cut in their directory.
    const auto bookWith = [&](const std::string& name, const std::function<void(TZipBuilder&)>& spoil) {
        TZipBuilder zip;
        zip.Stored("mimetype", "application/epub+zip");
        zip.Deflated("OEBPS/content.opf", "<package/>");
        // Runs after the two proper entries, so an entry added by `spoil` has index 2, counted
        // from 0. The offset of the damaged data below relies on that.
        spoil(zip);
        return Place(name, zip.Build());
    };
    // The name goes one folder down and two up, so it ends one level above the work folder.
    const std::string leaving =
        bookWith("leaving.epub", [](TZipBuilder& z) { z.Deflated("OEBPS/../../x.xhtml", "<html/>"); });
    // Bit 0 of an entry's flags marks it as encrypted in the ZIP format. The data stays plain, so
    // the flag alone must be enough for the refusal.
    const std::string encrypted =
        bookWith("encrypted.epub", [](TZipBuilder& z) { z.Deflated("OEBPS/a.xhtml", "<html/>").flags = 1; });
    const std::string method12 =
        bookWith("method12.epub", [](TZipBuilder& z) { z.Stored("OEBPS/a.xhtml", "<html/>").method = 12; });
    // The low three bits of the first byte are all set, which in deflate means a last block of
    // type 3, a reserved type. The data thus fails at its very start, whatever follows.
    const std::string damaged = bookWith("damaged.epub", [](TZipBuilder& z) {
        z.Deflated("OEBPS/a.xhtml", "<html/>").rawData = "\xFF\xFF\xFF\xFF\xFF\xFF";
    });
    // The size has room for two fixed headers, but the first record also needs 8 bytes for its
    // name "mimetype". At least 8 bytes are then missing from the second fixed header, so the
    // damage is reported at record 1, counted from 0.
    const std::string cut = bookWith("cut.epub", [](TZipBuilder& z) { z.centralSize = 2 * kCentralHeaderSize; });
    // Both offsets are worked out from the files as written, so a change to the entries above does
    // not make the expected messages wrong.
    const std::string damagedAt = GroupedNumber(TestSupport::EntryDataAt(TestSupport::ReadFile(damaged), 2));
    const std::string cutAt = GroupedNumber(TestSupport::CentralRecordAt(TestSupport::ReadFile(cut), 1));
    const std::vector<Case> cases = {
        {"missing", missing, cannotOpen(missing, TestSupport::OpenFailureText(missing)), false},
        {"relative and missing", "no/such/book.epub",
         cannotOpen("no/such/book.epub", TestSupport::OpenFailureText("no/such/book.epub")), false},
        {"a folder", folder, cannotOpen(folder, TestSupport::OpenFailureText(folder)), false},
        {"zero length", empty, retrieve(empty, "It is an empty file."), true},
        {"no archive", text, retrieve(text, "It is not a ZIP archive."), true},
        {"an entry that leaves the folder", leaving,
         retrieve(leaving, "The entry \"OEBPS/../../x.xhtml\" would be written outside the book's folder."), true},
        {"an encrypted entry", encrypted,
         retrieve(encrypted, "The entry \"OEBPS/a.xhtml\" is encrypted, which Quorl EPUB cannot read."), true},
        {"method 12", method12,
         retrieve(method12, "The entry \"OEBPS/a.xhtml\" is compressed by method 12, which Quorl EPUB cannot read."),
         true},
        {"damaged deflate data", damaged,
         retrieve(damaged,
                  "The data of the entry \"OEBPS/a.xhtml\", which begins at byte " + damagedAt + ", is damaged."),
         true},
        {"a directory cut by its size", cut, retrieve(cut, "Its directory is damaged at byte " + cutAt + "."), true},
        {"no mimetype", Place("none.epub", noMimeType.Build()), mime("none.epub"), true},
        {"mimetype a folder", Place("folder-type.epub", mimeTypeFolder.Build()), mime("folder-type.epub"), true},
        {"mimetype in capitals", Place("caps.epub", Book("APPLICATION/EPUB+ZIP")), mime("caps.epub"), true},
        {"mimetype of 19 bytes", Place("short.epub", Book("application/epub+zi")), mime("short.epub"), true},
        {"another media type", Place("zip.epub", Book("application/zip")), mime("zip.epub"), true},
        {"65,537 entries counted as 1", many,
         retrieve(many, "It holds more entries than Quorl EPUB can save (65,535)."), true},
        {"a record more than counted", miscounted,
         retrieve(miscounted, "Its directory holds 3 entries, but its end record counts 2."), true},
    };
    // Each book is tried twice on the same state, and the list must still hold one error and one
    // close. All cases share one Documents folder, so a work folder left behind by one would also
    // show up in the cases after it.
    for (const Case& c : cases) {
        TOpenState fresh;
        TFakeWindow refusing(fresh);
        OpenEpub(fresh, refusing, {c.path});
        OpenEpub(fresh, refusing, {c.path});
        EXPECT_EQ(refusing.calls, (Calls{"error: " + c.message, "close, book \"\""})) << c.label;
        EXPECT_EQ(fresh.EpubFileName, "") << c.label;
        EXPECT_EQ(!fresh.WorkFolder.empty(), c.workFolderNamed) << c.label;
        EXPECT_FALSE(fresh.FileList) << c.label;
        EXPECT_FALSE(HeldOpen(c.path)) << c.label;
        EXPECT_EQ(Documents(), (std::map<std::string, std::string>{})) << c.label;
    }
}

// An entry that cannot be created raises; the window stays open as it was,
// the book is let go, and the work folder waits for the close to wipe it.
TEST_F(Open, RaisedErrorLeavesTheWindowOpen)
{
    TZipBuilder zip;
    zip.Stored("mimetype", "application/epub+zip");
    // "OEBPS" is unpacked as a file first, so the folder that "OEBPS/content.opf" needs cannot be
    // made.
    zip.Deflated("OEBPS", "a file where a folder must go");
    zip.Deflated("OEBPS/content.opf", "<package/>");
    const std::string path = Place("book.epub", zip.Build());
    const std::string work = documents + "book.epub/";
    try {
        Run({path});
        // Reached only when Run returns normally. Without it the test would skip the check of the
        // message and say nothing.
        ADD_FAILURE() << "no error raised";
    } catch (const Platform::EPlatformError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file " + Platform::PathForOutside(work + "OEBPS/content.opf"));
    }
    // Not even ShowError is called: the error goes to the caller as an exception, and the caption
    // stays as it was.
    EXPECT_EQ(window.calls, Calls{});
    EXPECT_EQ(window.caption, "Quorl EPUB");
    // The book's name is kept here, whereas a refused book has it cleared before the close.
    EXPECT_EQ(state.EpubFileName, path);
    EXPECT_EQ(state.WorkFolder, work);
    EXPECT_FALSE(state.FileList);
    EXPECT_FALSE(HeldOpen(path));
    EXPECT_TRUE(FolderExists(work));
    // The open counts as used up even though it raised, so a second call must not unpack into the
    // folder left behind.
    Run({path});
    EXPECT_EQ(window.calls, Calls{}) << "a later call does nothing";
}

// A name already taken under Documents gets the next number; the taken one
// stays untouched.
TEST_F(Open, TakesTheNextFreeWorkFolder)
{
    ASSERT_TRUE(Platform::MakeFolder(documents));
    ASSERT_TRUE(Platform::MakeFolder(documents + "book.epub"));
    TestSupport::WriteFile(documents + "book.epub/mine.txt", "keep");
    // A plain file takes a name as well as a folder does. With "book.epub" and "book.epub(1)" both
    // in use, the first free number is 2.
    TestSupport::WriteFile(documents + "book.epub(1)", "a file");
    Run({Place("book.epub", Book("application/epub+zip"))});
    EXPECT_EQ(state.WorkFolder, documents + "book.epub(2)/");
    EXPECT_EQ(TestSupport::ReadFile(documents + "book.epub/mine.txt"), "keep");
    EXPECT_EQ(TestSupport::ReadFile(documents + "book.epub(1)"), "a file");
}

// qepub pack's look at a folder's root "mimetype" file.
TEST(BeginsWithEpubMimeType, TakesTheFirstTwentyBytesOnly)
{
    struct Case {
        const char* content;
        bool proper;
    };
    // The media type is exactly 20 characters long. What follows it does not matter, one character
    // less fails, and the comparison minds capitals.
    const Case cases[] = {
        {"application/epub+zip", true},
        {"application/epub+zip\nanything", true},
        {"application/epub+zi", false},
        {"Application/epub+zip", false},
        {"", false},
    };
    for (const Case& c : cases) {
        TestSupport::TTempDir work;
        TestSupport::WriteFile(work / "mimetype", c.content);
        EXPECT_EQ(BeginsWithEpubMimeType(work / "mimetype"), c.proper) << c.content;
    }
    TestSupport::TTempDir none;
    // A file that is missing and a path that is a folder both give a plain false, so the caller
    // has no exception to handle.
    EXPECT_FALSE(BeginsWithEpubMimeType(none / "mimetype"));
    EXPECT_FALSE(BeginsWithEpubMimeType(none.Path())) << "a folder";
}

// The "mimetype" entry is checked in the archive before anything is written,
// by its first 20 bytes alone, and never written: a refused book leaves the
// folder as it found it.
TEST(UnpackBook, ChecksTheMimeTypeEntryInTheArchiveFirst)
{
    using Tree = std::map<std::string, std::string>;
    const std::string proper = "application/epub+zip";
    // Stored blocks: the first bytes of the data are the text itself, so
    // cutting the data keeps the head and damages the rest.
    const std::string head = proper + TestSupport::Noise(100000, 7);
    // Of the 100,020 bytes of `head`, the cut data still yields the 20 that are checked. Reading
    // the entry to its end would fail, so the case passes only if the reader stops early.
    const std::string cut = TestSupport::Deflate(head).substr(0, 200);
    // `make` adds the entries that matter to the case. `tree` is what the folder must hold
    // afterwards, and it is empty for every refusal.
    struct Case {
        std::string label;
        std::function<void(TZipBuilder&)> make;
        TUnpackResult result;
        Tree tree;
    };
    const Tree unpacked = {{"a.xhtml", "<html/>"}};
    const std::vector<Case> cases = {
        {"stored", [&](TZipBuilder& z) { z.Stored("mimetype", proper); }, TUnpackResult::Unpacked, unpacked},
        {"deflated, with a line break", [&](TZipBuilder& z) { z.Deflated("mimetype", proper + "\n"); },
         TUnpackResult::Unpacked, unpacked},
        {"huge, damaged past its head",
         [&](TZipBuilder& z) {
             TZipEntry& e = z.Deflated("mimetype", head);
             e.rawData = cut;
         },
         TUnpackResult::Unpacked, unpacked},
        {"the last of two decides, proper",
         [&](TZipBuilder& z) {
             z.Stored("mimetype", "text/plain");
             // "./mimetype" comes to the same name as "mimetype", so it counts as a second entry
             // of that name, and the later one is used.
             z.Stored("./mimetype", proper);
         },
         TUnpackResult::Unpacked, unpacked},
        {"the last of two decides, improper",
         [&](TZipBuilder& z) {
             // The same pair with the proper entry first: a reader that took the first match would
             // wrongly accept this book.
             z.Stored("mimetype", proper);
             z.Stored("mimetype", "text/plain");
         },
         TUnpackResult::NoMimeType,
         {}},
        {"damaged at its start",
         [&](TZipBuilder& z) { z.Deflated("mimetype", proper).rawData = "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"; },
         TUnpackResult::NoMimeType,
         {}},
        {"missing", [&](TZipBuilder&) {}, TUnpackResult::NoMimeType, {}},
        {"only a folder of that name",
         [&](TZipBuilder& z) { z.Stored("mimetype/", ""); },
         TUnpackResult::NoMimeType,
         {}},
        {"improper, before an entry that would fail",
         [&](TZipBuilder& z) {
             z.Stored("mimetype", "application/zip");
             // The entry claims 9 bytes but holds 5, so unpacking it would fail. The result
             // NoMimeType shows that the media type was judged before that.
             z.Deflated("b.xhtml", "hello").uncompressedSize = 9;
         },
         TUnpackResult::NoMimeType,
         {}},
        {"proper, before a name that leaves the folder",
         [&](TZipBuilder& z) {
             z.Stored("mimetype", proper);
             // The media type is proper, so the refusal comes from the name. The folder must stay
             // empty: "a.xhtml", which is added after this entry, is not written either.
             z.Deflated("../b.xhtml", "<html/>");
         },
         TUnpackResult::CannotRetrieve,
         {}},
    };
    const std::string leaving = "The entry \"../b.xhtml\" would be written outside the book's folder.";
    for (const Case& c : cases) {
        TestSupport::TTempDir dir;
        TZipBuilder zip;
        c.make(zip);
        // Added last in every case, so it shows whether unpacking went ahead: it is in the folder
        // for an accepted book and absent for a refused one.
        zip.Deflated("a.xhtml", "<html/>");
        TestSupport::WriteFile(dir / "book.epub", zip.Build());
        const std::string folder = dir / "out/";
        ASSERT_TRUE(Platform::MakeFolder(folder));
        const TUnpackOutcome outcome = UnpackBook(Platform::OpenBook(dir / "book.epub"), folder);
        EXPECT_EQ(outcome.Result, c.result) << c.label;
        // A reason comes with CannotRetrieve alone. For a missing or improper media type it stays
        // empty, and the result says enough.
        EXPECT_EQ(outcome.Reason, c.result == TUnpackResult::CannotRetrieve ? leaving : "") << c.label;
        EXPECT_EQ(TestSupport::ReadTree(folder), c.tree) << c.label;
    }
}

}  // namespace
