// The file list, its tags and selection, and the one-second change check.
#include "window_fixture.h"

#include "app/core/file_stamp.h"
#include "support/tempdir.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace WindowTest;

namespace {

// In sorted order whatever the collation: every neighbour pair differs first
// in a letter.
const TBookFiles MixedBook = {
    {"META-INF/container.xml", "<container/>"},   {"OEBPS/a.tar.css", "p {}"},
    {"OEBPS/chapter1.XHTML", "<html>one</html>"}, {"OEBPS/cover.svg", "<svg/>"},
    {"OEBPS/images/cover.jpg", "JPEG"},           {"OEBPS/toc.xhtml.bak", "old"},
};

struct timespec LastWriteTime(const std::string& path)
{
    struct stat st { };
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mtim;
}

void SetLastWriteTime(const std::string& path, struct timespec time)
{
    const struct timespec times[2] = {time, time};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

double StampOf(const std::string& path)
{
    TFileDetail detail;
    return FileWriteTime(path, detail);
}

}  // namespace

TEST_F(TWindowTest, ListShowsRelativePathsWithTagsAndSelectsTheFirst)
{
    TMainWindow& form = OpenWindow({MakeBook("book.epub", MixedBook)});
    const int no = NotEditableTag;
    EXPECT_EQ(ItemTexts(form),
              (std::vector<std::string>{"META-INF/container.xml", "OEBPS/a.tar.css", "OEBPS/chapter1.XHTML",
                                        "OEBPS/cover.svg", "OEBPS/images/cover.jpg", "OEBPS/toc.xhtml.bak"}));
    EXPECT_EQ(ItemTags(form), (std::vector<int>{0, 1, 2, no, no, no}));
    for (int row = 0; row < form.LstBx->count(); ++row) {
        const QListWidgetItem* item = form.LstBx->item(row);
        EXPECT_EQ(item->toolTip().toStdString(), form.Form().GetWorkFolder() + item->text().toStdString());
    }
    ASSERT_EQ(form.LstBx->selectedItems().size(), 1);
    EXPECT_EQ(form.LstBx->currentRow(), 0);
    EXPECT_TRUE(form.EditBtn->isEnabled());
    EXPECT_EQ(form.Form().GetFileTimes().size(), 6u);

    // Selecting with the keyboard keeps EditBtn in step with the item.
    const bool editable[] = {true, true, true, false, false, false};
    form.LstBx->setFocus();
    for (int row = 1; row < 6; ++row) {
        QTest::keyClick(form.LstBx, Qt::Key_Down);
        ASSERT_EQ(form.LstBx->currentRow(), row);
        EXPECT_EQ(form.EditBtn->isEnabled(), editable[row]) << ItemTexts(form)[row];
    }
}

// As in a single-selection list box, the one selected item stays selected
// when the click meets no item, or is a Ctrl+click (or Ctrl+Space) on that
// item; a click or Ctrl+click on another item moves the selection there.
TEST_F(TWindowTest, ClicksNeverLeaveTheListWithoutASelection)
{
    TMainWindow& form = OpenWindow({MakeBook("book.epub", MixedBook)});
    QWidget* area = form.LstBx->viewport();
    const auto centreOf = [&](int row) { return form.LstBx->visualItemRect(form.LstBx->item(row)).center(); };
    const QPoint blank(area->width() / 2, area->height() - 2);
    ASSERT_EQ(form.LstBx->itemAt(blank), nullptr) << "the list must end above its bottom edge";

    struct TClick {
        const char* what;
        QPoint point;
        Qt::KeyboardModifiers modifiers;
        int selectedAfter;
    };
    const TClick clicks[] = {
        {"click on chapter 1", centreOf(2), {}, 2},
        {"click on the blank area", blank, {}, 2},
        {"Ctrl+click on the selected item", centreOf(2), Qt::ControlModifier, 2},
        {"Ctrl+click on the blank area", blank, Qt::ControlModifier, 2},
        {"Ctrl+click on the picture", centreOf(4), Qt::ControlModifier, 4},
        {"Ctrl+click on the picture again", centreOf(4), Qt::ControlModifier, 4},
    };
    for (const TClick& click : clicks) {
        SCOPED_TRACE(click.what);
        QTest::mouseClick(area, Qt::LeftButton, click.modifiers, click.point);
        const QList<QListWidgetItem*> selected = form.LstBx->selectedItems();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(form.LstBx->row(selected.front()), click.selectedAfter);
        EXPECT_EQ(form.EditBtn->isEnabled(), click.selectedAfter == 2);
    }
    form.LstBx->setFocus();
    QTest::keyClick(form.LstBx, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(form.LstBx->selectedItems().size(), 1);
}

TEST_F(TWindowTest, APictureFirstOrAnEmptyBookLeavesEditDisabled)
{
    TMainWindow& first =
        OpenWindow({MakeBook("pictures.epub", {{"Images/cover.jpg", "JPEG"}, {"Text/a.xhtml", "<a/>"}})});
    EXPECT_EQ(first.LstBx->currentRow(), 0);
    EXPECT_FALSE(first.EditBtn->isEnabled());
    form_.reset();

    TMainWindow& empty = OpenWindow({MakeBook("empty.epub", {})});
    EXPECT_EQ(empty.LstBx->count(), 0);
    EXPECT_TRUE(empty.LstBx->selectedItems().isEmpty());
    EXPECT_FALSE(empty.EditBtn->isEnabled());
    empty.Form().Handle(TFormEvent::Tick);
    EXPECT_FALSE(empty.Form().IsModified());
}

TEST_F(TWindowTest, EditableFilesAreTheEightTextExtensionsWhateverTheirCase)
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

// One kind of change to the work folder, made after the open.
struct TChange {
    const char* what;
    std::function<void(const std::string& work)> make;
    bool seen;  // Modified afterwards
    bool refilled;  // the list was made anew (selection back on the first item)
    const char* listedAlone = nullptr;  // an entry then listed, with nothing below it
};

void PrintTo(const TChange& change, std::ostream* out)
{
    *out << change.what;
}

class TChangeTest : public TWindowTest, public ::testing::WithParamInterface<TChange> { };

TEST_P(TChangeTest, ATickSeesExactlyTheChangesThatMatter)
{
    const TChange& change = GetParam();
    TMainWindow& form = OpenWindow({MakeBook("book.epub", MixedBook)});
    const std::string work = form.Form().GetWorkFolder();
    form.LstBx->setCurrentRow(2);
    const std::vector<std::string> before = ItemTexts(form);

    form.Form().Handle(TFormEvent::Tick);  // nothing changed yet
    ASSERT_FALSE(form.Form().IsModified());
    change.make(work);
    form.Form().Handle(TFormEvent::Tick);

    EXPECT_EQ(form.Form().IsModified(), change.seen);
    EXPECT_EQ(form.SaveBtn->isEnabled(), change.seen);
    EXPECT_EQ(form.CancelBtn->text(), change.seen ? "Cancel Changes" : "Close");
    if (change.refilled) {
        EXPECT_NE(ItemTexts(form), before);
        EXPECT_EQ(form.LstBx->currentRow(), form.LstBx->count() > 0 ? 0 : -1);
        EXPECT_EQ(form.Form().GetFileTimes().size(), form.Form().GetFileList()->size());
        if (change.listedAlone) {
            const std::vector<std::string> items = ItemTexts(form);
            EXPECT_EQ(std::count(items.begin(), items.end(), change.listedAlone), 1);
            for (const std::string& item : items)
                EXPECT_NE(item.rfind(std::string(change.listedAlone) + "/", 0), 0u) << item;
        }
    } else {
        EXPECT_EQ(ItemTexts(form), before);
        EXPECT_EQ(form.LstBx->currentRow(), 2);
    }
}

const std::string Css = "OEBPS/a.tar.css";

INSTANTIATE_TEST_SUITE_P(
    Changes, TChangeTest,
    ::testing::Values(
        TChange{"nothing", [](const std::string&) {}, false, false},
        TChange{"in-place rewrite",
                [](const std::string& work) { TestSupport::WriteFile(work + Css, "p { color: red }"); }, true,
                false},
        TChange{"touch into another two-second step",
                [](const std::string& work) {
                    struct timespec time = LastWriteTime(work + Css);
                    time.tv_sec += 4;
                    SetLastWriteTime(work + Css, time);
                },
                true, false},
        TChange{"same-step rewrite that changes the size",
                [](const std::string& work) {
                    const struct timespec time = LastWriteTime(work + Css);
                    TestSupport::WriteFile(work + Css, "p { margin: 0 }");
                    SetLastWriteTime(work + Css, time);
                },
                true, false},
        TChange{"same-step rewrite that changes only the full-resolution time",
                [](const std::string& work) {
                    struct timespec time = LastWriteTime(work + Css);
                    const double stamp = StampOf(work + Css);
                    TestSupport::WriteFile(work + Css, "q {}");
                    time.tv_nsec = time.tv_nsec == 0 ? 1 : time.tv_nsec - 1;
                    SetLastWriteTime(work + Css, time);
                    ASSERT_EQ(StampOf(work + Css), stamp) << "the rewrite left the two-second step";
                },
                true, false},
        TChange{"new content of the same size, time kept",
                [](const std::string& work) {
                    const struct timespec time = LastWriteTime(work + Css);
                    TestSupport::WriteFile(work + Css, "q {}");
                    SetLastWriteTime(work + Css, time);
                },
                false, false},
        TChange{"added file",
                [](const std::string& work) { TestSupport::WriteFile(work + "OEBPS/new.xhtml", "<new/>"); },
                true, true},
        TChange{"removed file", [](const std::string& work) { std::remove((work + Css).c_str()); }, true,
                true},
        TChange{"renamed file",
                [](const std::string& work) {
                    std::rename((work + Css).c_str(), (work + "OEBPS/b.css").c_str());
                },
                true, true},
        TChange{"case-renamed file",
                [](const std::string& work) {
                    std::rename((work + Css).c_str(), (work + "OEBPS/A.TAR.CSS").c_str());
                },
                true, true},
        TChange{"added empty folders",
                [](const std::string& work) {
                    std::filesystem::create_directory(work + "OEBPS/empty");
                    std::filesystem::create_directories(work + "Extra/deeper");
                },
                false, false},
        // The tick looks at each name without opening it: a FIFO cannot block
        // it, and a link to a folder is one name, never followed.
        TChange{"added FIFO",
                [](const std::string& work) { ASSERT_EQ(mkfifo((work + "OEBPS/pipe").c_str(), 0600), 0); }, true,
                true, "OEBPS/pipe"},
        TChange{"added link to a folder outside",
                [](const std::string& work) {
                    const std::string outside = work + "../outside/";
                    std::filesystem::create_directories(outside + "inner");
                    TestSupport::WriteFile(outside + "inner/private.xhtml", "<private/>");
                    ASSERT_EQ(symlink(outside.c_str(), (work + "OEBPS/linked").c_str()), 0);
                },
                true, true, "OEBPS/linked"},
        TChange{"work folder deleted from outside",
                [](const std::string& work) { TestSupport::RemoveTree(work.substr(0, work.size() - 1)); },
                true, true}),
    [](const ::testing::TestParamInfo<TChange>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// Once seen, a change stays seen: restoring the folder does not take it back.
TEST_F(TWindowTest, ModifiedNeverGoesBack)
{
    TMainWindow& form = OpenWindow({MakeBook("book.epub", MixedBook)});
    const std::string added = form.Form().GetWorkFolder() + "OEBPS/added.css";
    TestSupport::WriteFile(added, "a {}");
    form.Form().Handle(TFormEvent::Tick);
    ASSERT_TRUE(form.Form().IsModified());
    std::remove(added.c_str());
    for (int tick = 0; tick < 3; ++tick) {
        form.Form().Handle(TFormEvent::Tick);
        EXPECT_TRUE(form.Form().IsModified());
        EXPECT_TRUE(form.SaveBtn->isEnabled());
        EXPECT_EQ(form.CancelBtn->text(), "Cancel Changes");
    }
    EXPECT_EQ(form.LstBx->count(), 6);
}
