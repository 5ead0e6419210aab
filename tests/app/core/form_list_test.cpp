// The file list, its tags and selection, and the one-second change check.
#include "form_changes.h"
#include "form_fixture.h"

#include "app/core/file_stamp.h"
#include "platform/platform.h"
#include "support/filetime.h"
#include "support/tempdir.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

using namespace FormTest;

namespace {

// In sorted order whatever the collation: every neighbour pair differs first
// in a letter.
const TBookFiles MixedBook = {
    {"META-INF/container.xml", "<container/>"},   {"OEBPS/a.tar.css", "p {}"},
    {"OEBPS/chapter1.XHTML", "<html>one</html>"}, {"OEBPS/cover.svg", "<svg/>"},
    {"OEBPS/images/cover.jpg", "JPEG"},           {"OEBPS/toc.xhtml.bak", "old"},
};

// A file's modification time, to the file system's resolution.
struct TWriteTime {
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;
};

// EXPECT rather than ASSERT, because a fatal assertion cannot leave a function that returns a
// value. For a missing file the failure is recorded and the caller still gets the stamp's numbers.
TWriteTime LastWriteTime(const std::string& path)
{
    const Platform::TFileStamp stamp = Platform::StatPath(path);
    EXPECT_TRUE(stamp.found) << path;
    return {stamp.mtimeSeconds, stamp.mtimeNanoseconds};
}

void SetLastWriteTime(const std::string& path, TWriteTime time)
{
    TestSupport::SetModificationTime(path, time.seconds, time.nanoseconds);
}

// The coarse stamp, which stays the same within a two-second step. The finer detail is dropped
// here, so comparing two results tells only whether the step changed.
double StampOf(const std::string& path)
{
    TFileDetail detail;
    return FileWriteTime(path, detail);
}

}  // namespace

TEST_F(TFormTest, ListShowsRelativePathsWithTagsAndSelectsTheFirst)
{
    TMainForm& form = OpenForm({MakeBook("book.epub", MixedBook)});
    const int no = NotEditableTag;
    EXPECT_EQ(view().ItemTexts(),
              (std::vector<std::string>{"META-INF/container.xml", "OEBPS/a.tar.css", "OEBPS/chapter1.XHTML",
                                        "OEBPS/cover.svg", "OEBPS/images/cover.jpg", "OEBPS/toc.xhtml.bak"}));
    // Only the first three files are editable, and they carry 0, 1 and 2; the picture files and
    // the .bak share the one tag for files that cannot be edited.
    EXPECT_EQ(form.GetItemTags(), (std::vector<std::int32_t>{0, 1, 2, no, no, no}));
    // The tool tip is plain concatenation, so the work folder's path has to end with a separator.
    for (const TListItem& item : view().Items)
        EXPECT_EQ(item.toolTip, form.GetWorkFolder() + item.text);
    EXPECT_EQ(view().Selected, 0);
    EXPECT_TRUE(EditEnabled());
    EXPECT_EQ(form.GetFileTimes().size(), 6u);

    // Each selection keeps EditBtn in step with the item, and no selection
    // leaves it disabled.
    const bool editable[] = {true, true, true, false, false, false};
    // The order crosses the border both ways: 2 to 3 and 0 to 5 must disable the button, 5 to 0
    // and 5 to 2 must enable it again.
    for (int row : {1, 2, 3, 4, 5, 0, 5, 2}) {
        view().UserSelects(row);
        EXPECT_EQ(EditEnabled(), editable[row]) << view().ItemTexts()[std::size_t(row)];
    }
    view().UserSelects(-1);
    EXPECT_FALSE(EditEnabled());
}

// The first row is selected even when it is a picture, so Edit follows the selected file and not
// merely the presence of a selection.
TEST_F(TFormTest, APictureFirstOrAnEmptyBookLeavesEditDisabled)
{
    OpenForm({MakeBook("pictures.epub", {{"Images/cover.jpg", "JPEG"}, {"Text/a.xhtml", "<a/>"}})});
    EXPECT_EQ(view().Selected, 0);
    EXPECT_FALSE(EditEnabled());

    NewWindow();
    TMainForm& empty = OpenForm({MakeBook("empty.epub", {})});
    EXPECT_TRUE(view().Items.empty());
    EXPECT_EQ(view().Selected, -1);
    EXPECT_FALSE(EditEnabled());
    // An empty list compared with an empty folder is no change.
    Send(TFormEvent::Tick);
    EXPECT_FALSE(empty.IsModified());
}

// No file is created at these paths, so the name alone decides. The last dot counts: "a.tar.css"
// is editable and "toc.xhtml.bak" is not. A dot in a folder's name does not count, while ".css", a
// name that is all extension, does.
TEST(IsEditableFile, IsOneOfTheEightTextExtensionsWhateverItsCase)
{
    struct TCase {
        const char* path;
        bool editable;
    };
    for (const TCase& c : {TCase{"a.tar.css", true},
                           {"chapter1.XHTML", true},
                           {"style.CSS", true},
                           {"x.htm", true},
                           {"x.html", true},
                           {"toc.ncx", true},
                           {"content.opf", true},
                           {"container.xml", true},
                           {"page.xpgt", true},
                           {"cover.svg", false},
                           {"notes.txt", false},
                           {"toc.xhtml.bak", false},
                           {"README", false},
                           {"dir.css/file", false},
                           {".css", true}})
        EXPECT_EQ(IsEditableFile(std::string("/w/") + c.path), c.editable) << c.path;
}

TEST_P(TChangeTest, ATickSeesExactlyTheChangesThatMatter)
{
    const TChange& change = GetParam();
    TMainForm& form = OpenForm({MakeBook("book.epub", MixedBook)});
    const std::string work = form.GetWorkFolder();
    // Asked only after the open, because the answer depends on the file system that holds the work
    // folder.
    if (change.renamesLetterCase && !TestSupport::KeepsCaseOnlyRenames(work))
        GTEST_SKIP() << "this file system keeps no rename that changes only the letter case";
    // A row other than the first, so that a refill, which selects row 0, can be told from a list
    // left alone.
    view().UserSelects(2);
    const std::vector<std::string> before = view().ItemTexts();

    // Without this tick, a form that reported a change on its first check regardless would pass
    // the cases that expect one.
    Send(TFormEvent::Tick);  // nothing changed yet
    ASSERT_FALSE(form.IsModified());
    change.make(work);
    Send(TFormEvent::Tick);

    EXPECT_EQ(form.IsModified(), change.seen);
    EXPECT_EQ(SaveEnabled(), change.seen);
    EXPECT_EQ(CancelCaption(), change.seen ? "Cancel Changes" : "Close");
    EXPECT_TRUE(view().Boxes.empty());
    if (change.refilled) {
        EXPECT_NE(view().ItemTexts(), before);
        // The list is empty after a refill when the whole work folder was deleted; then nothing is
        // selected.
        EXPECT_EQ(view().Selected, view().Items.empty() ? -1 : 0);
        // The recorded times must be rebuilt together with the list, one for each file.
        EXPECT_EQ(form.GetFileTimes().size(), form.GetFileList()->size());
        // Set when a path must appear as a single item, with nothing beneath it listed. The rfind
        // from position 0 below is a "starts with" test.
        if (change.listedAlone) {
            const std::vector<std::string> items = view().ItemTexts();
            EXPECT_EQ(std::count(items.begin(), items.end(), change.listedAlone), 1);
            for (const std::string& item : items)
                EXPECT_NE(item.rfind(std::string(change.listedAlone) + "/", 0), 0u) << item;
        }
    } else {
        EXPECT_EQ(view().ItemTexts(), before);
        EXPECT_EQ(view().Selected, 2);
    }
}

const std::string Css = "OEBPS/a.tar.css";

// The two flags after each function are `seen` and `refilled`. Rewriting a listed file is seen but
// leaves the list and selection alone; adding, removing or renaming one refills the list.
INSTANTIATE_TEST_SUITE_P(
    Changes, TChangeTest,
    ::testing::Values(
        TChange{"nothing", [](const std::string&) {}, false, false},
        TChange{"in-place rewrite",
                [](const std::string& work) { TestSupport::WriteFile(work + Css, "p { color: red }"); }, true, false},
        TChange{"touch into another two-second step",
                [](const std::string& work) {
                    // The content stays as it is. Four seconds are two whole steps, so the new
                    // time falls into another step wherever in its step the old one lay.
                    TWriteTime time = LastWriteTime(work + Css);
                    time.seconds += 4;
                    SetLastWriteTime(work + Css, time);
                },
                true, false},
        TChange{"same-step rewrite that changes the size",
                [](const std::string& work) {
                    // Read before the write, which moves the time, and put back after it. Only the
                    // size is left to differ: "p {}" has 4 bytes, the new text 15.
                    const TWriteTime time = LastWriteTime(work + Css);
                    TestSupport::WriteFile(work + Css, "p { margin: 0 }");
                    SetLastWriteTime(work + Css, time);
                },
                true, false},
        TChange{"same-step rewrite that changes only the full-resolution time",
                [](const std::string& work) {
                    // Size and two-second stamp both stay equal here, so only the full-resolution
                    // time can give the rewrite away.
                    TWriteTime time = LastWriteTime(work + Css);
                    const double stamp = StampOf(work + Css);
                    TestSupport::WriteFile(work + Css, "q {}");
                    // 100 ns: the finest step that Windows keeps.
                    time.nanoseconds += time.nanoseconds >= 100 ? -100 : 100;
                    // The shift never leaves the second: 250 ns becomes 150, and 50 becomes 150
                    // too, so no borrow or carry is needed.
                    SetLastWriteTime(work + Css, time);
                    // If the stamp had moved, the case would only repeat the one that touches the
                    // file into another step. A failure here leaves just this function; the test
                    // body goes on.
                    ASSERT_EQ(StampOf(work + Css), stamp) << "the rewrite left the two-second step";
                },
                true, false},
        TChange{"new content of the same size, time kept",
                [](const std::string& work) {
                    // "q {}" is as long as "p {}" and the time is put back, so nothing the tick
                    // compares has changed. It does not look at content, and this case pins that
                    // down.
                    const TWriteTime time = LastWriteTime(work + Css);
                    TestSupport::WriteFile(work + Css, "q {}");
                    SetLastWriteTime(work + Css, time);
                },
                false, false},
        TChange{"added file",
                [](const std::string& work) { TestSupport::WriteFile(work + "OEBPS/new.xhtml", "<new/>"); }, true,
                true},
        TChange{"removed file", [](const std::string& work) { std::remove((work + Css).c_str()); }, true, true},
        TChange{"renamed file",
                [](const std::string& work) { std::rename((work + Css).c_str(), (work + "OEBPS/b.css").c_str()); },
                true, true},
        TChange{"case-renamed file",
                [](const std::string& work) { std::rename((work + Css).c_str(), (work + "OEBPS/A.TAR.CSS").c_str()); },
                true, true, nullptr, true},
        TChange{"added empty folders",
                [](const std::string& work) {
                    // The list holds files only, so folders without any, nested ones included, do
                    // not count as a change.
                    std::filesystem::create_directory(work + "OEBPS/empty");
                    std::filesystem::create_directories(work + "Extra/deeper");
                },
                false, false},
        TChange{"work folder deleted from outside",
                [](const std::string& work) { TestSupport::RemoveTree(work.substr(0, work.size() - 1)); }, true, true}),
    ChangeName);

// Once seen, a change stays seen: restoring the folder does not take it back.
TEST_F(TFormTest, ModifiedNeverGoesBack)
{
    TMainForm& form = OpenForm({MakeBook("book.epub", MixedBook)});
    const std::string added = form.GetWorkFolder() + "OEBPS/added.css";
    TestSupport::WriteFile(added, "a {}");
    Send(TFormEvent::Tick);
    ASSERT_TRUE(form.IsModified());
    std::remove(added.c_str());
    // The first of these ticks finds the file gone and refills the list; the other two find
    // nothing new. The form must stay modified through both kinds.
    for (int tick = 0; tick < 3; ++tick) {
        Send(TFormEvent::Tick);
        EXPECT_TRUE(form.IsModified());
        EXPECT_TRUE(SaveEnabled());
        EXPECT_EQ(CancelCaption(), "Cancel Changes");
    }
    // Back to the book's own six files: the list follows the folder even though the modified state
    // does not.
    EXPECT_EQ(view().Items.size(), 6u);
}
