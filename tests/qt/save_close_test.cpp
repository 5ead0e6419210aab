// Saving and the three ways out of the window: Save Changes, Close / Cancel
// Changes (and Esc), and any other close, which asks "Confirm" about
// unsaved changes; a failed save; the end of the program from outside.
#include "window_fixture.h"

#include "app/core/save_epub.h"
#include "support/clock.h"
#include "support/faults.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipcheck.h"
#include "zip/unzip.h"

#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace WindowTest;
using TestSupport::ReadFile;
using TestSupport::ReadTree;
using TestSupport::WriteFile;

namespace {

using TTree = std::map<std::string, std::string>;

const TBookFiles SmallBook = {
    {"META-INF/container.xml", "<container/>"},
    {"OEBPS/chapter1.xhtml", "<html>one</html>"},
};
const char Chapter[] = "OEBPS/chapter1.xhtml";
const char Edited[] = "<html>one, edited</html>";

// The files of a folder tree (ReadTree without its folders).
TTree FilesIn(const std::string& folder)
{
    TTree files = ReadTree(folder);
    for (auto entry = files.begin(); entry != files.end();)
        entry = entry->first.back() == '/' ? files.erase(entry) : std::next(entry);
    return files;
}

// The files of a book, unpacked into a fresh folder.
TTree Unpacked(const std::string& book)
{
    TestSupport::TTempDir folder;
    const Platform::TFile file = Platform::OpenForReading(book);
    EXPECT_TRUE(file.IsOpen()) << book;
    EXPECT_TRUE(UnzipToFolder(file, folder.Path())) << book;
    return FilesIn(folder.Path());
}

// The archive's first entry is "mimetype", stored, holding the EPUB type.
void ExpectMimeTypeFirst(const std::string& book)
{
    TestSupport::TZipLayout layout;
    ASSERT_TRUE(TestSupport::ReadZipLayout(ReadFile(book), layout));
    ASSERT_FALSE(layout.entries.empty());
    EXPECT_EQ(layout.entries[0].name, "mimetype");
    EXPECT_EQ(layout.entries[0].method, 0);
    EXPECT_EQ(layout.entries[0].data, "application/epub+zip");
}

class TSaveCloseTest : public TWindowTest {
protected:
    // A window on a small book, with an edit of its chapter made in the work
    // folder and, when `tick`, seen by a tick.
    TMainWindow& OpenAndEdit(bool tick)
    {
        book_ = MakeBook("book.epub", SmallBook);
        original_ = ReadFile(book_);
        TMainWindow& form = OpenWindow({book_});
        work_ = form.Form().GetWorkFolder();
        EXPECT_FALSE(work_.empty());
        WriteFile(work_ + Chapter, Edited);
        if (tick)
            form.Form().Handle(TFormEvent::Tick);
        EXPECT_EQ(form.Form().IsModified(), tick);
        return form;
    }

    // The book holds the edit, "mimetype" first.
    void ExpectSaved()
    {
        ExpectMimeTypeFirst(book_);
        EXPECT_EQ(Unpacked(book_), (TTree{{"META-INF/container.xml", "<container/>"},
                                          {Chapter, Edited},
                                          {"mimetype", "application/epub+zip"}}));
    }

    void ExpectClosedAndWiped(const TMainWindow& form)
    {
        EXPECT_FALSE(form.isVisible());
        EXPECT_FALSE(form.IsChecking());
        EXPECT_EQ(form.Form().GetFileList(), nullptr);
        EXPECT_FALSE(Platform::StatEntry(work_).found);
    }

    // Still open, the change still to be saved, the edit where it was.
    void ExpectStillOpen(const TMainWindow& form)
    {
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.Form().IsModified());
        EXPECT_TRUE(form.IsChecking());
        EXPECT_TRUE(form.SaveBtn->isEnabled());
        EXPECT_EQ(form.CancelBtn->text(), "Cancel Changes");
        EXPECT_EQ(ReadFile(work_ + Chapter), Edited);
    }

    void ExpectConfirmAsked(std::size_t box = 0)
    {
        ASSERT_GT(answers_.Boxes.size(), box);
        const TShownBox& shown = answers_.Boxes[box];
        EXPECT_EQ(shown.title, "Confirm");
        EXPECT_EQ(shown.icon, QMessageBox::Question);
        EXPECT_EQ(shown.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(shown.text, "Save changes to \"book.epub\"?");
    }

    std::string book_;
    std::string original_;  // the book's bytes before the open
    std::string work_;
};

TEST_F(TSaveCloseTest, SaveWritesTheBookUnderTheBusyCursorAndClosesWithoutAQuestion)
{
    TMainWindow& form = OpenAndEdit(true);
    std::vector<int> shapes;
    {
        TestSupport::TFaultScope watch(-1, 0, [&](Platform::TFaultPoint) { shapes.push_back(OverrideCursorShape()); });
        QTest::mouseClick(form.SaveBtn, Qt::LeftButton);
    }
    ASSERT_FALSE(shapes.empty());
    EXPECT_EQ(shapes, std::vector<int>(shapes.size(), int(Qt::WaitCursor)));
    EXPECT_EQ(OverrideCursorShape(), -1);
    EXPECT_TRUE(answers_.Boxes.empty());
    EXPECT_FALSE(form.Form().IsModified());
    ExpectClosedAndWiped(form);
    ExpectSaved();
}

// "Cancel Changes", by click or by Esc, discards the edits without a question.
TEST_F(TSaveCloseTest, CancelChangesAndEscDiscardTheEditsUnasked)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Esc" : "click");
        TMainWindow& form = OpenAndEdit(true);
        ASSERT_EQ(form.CancelBtn->text(), "Cancel Changes");
        // A later edit that no tick has seen changes nothing: no second check.
        WriteFile(work_ + "OEBPS/late.css", "p {}");
        if (escape) {
            QApplication::setActiveWindow(&form);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
            QTest::keyClick(form.LstBx, Qt::Key_Escape);
        } else {
            QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
        }
        EXPECT_TRUE(answers_.Boxes.empty());
        EXPECT_FALSE(form.Form().IsModified());
        ExpectClosedAndWiped(form);
        EXPECT_EQ(ReadFile(book_), original_);
        form_.reset();
    }
}

struct TAnswer {
    const char* what;
    std::function<void(TModalAnswers&)> answer;
    bool closes;
    bool saves;
};

void PrintTo(const TAnswer& answer, std::ostream* out)
{
    *out << answer.what;
}

class TCloseQuestionTest : public TSaveCloseTest, public ::testing::WithParamInterface<TAnswer> { };

// A close from the title bar (or Alt+F4) with changes asks about them.
TEST_P(TCloseQuestionTest, ACloseWithChangesAsks)
{
    TMainWindow& form = OpenAndEdit(true);
    GetParam().answer(answers_);
    form.close();
    ExpectConfirmAsked();
    EXPECT_EQ(answers_.Boxes.size(), 1u);
    if (GetParam().closes) {
        ExpectClosedAndWiped(form);
    } else {
        ExpectStillOpen(form);
        // The question comes again at the next close.
        answers_.PressBoxButton(QMessageBox::No);
        form.close();
        ExpectConfirmAsked(1);
        ExpectClosedAndWiped(form);
    }
    if (GetParam().saves)
        ExpectSaved();
    else
        EXPECT_EQ(ReadFile(book_), original_);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TCloseQuestionTest,
    ::testing::Values(TAnswer{"Yes", [](TModalAnswers& a) { a.PressBoxButton(QMessageBox::Yes); }, true, true},
                      TAnswer{"Enter", [](TModalAnswers& a) { a.PressBoxKey(Qt::Key_Return); }, true, true},
                      TAnswer{"No", [](TModalAnswers& a) { a.PressBoxButton(QMessageBox::No); }, true, false},
                      TAnswer{"Cancel", [](TModalAnswers& a) { a.PressBoxButton(QMessageBox::Cancel); }, false,
                              false},
                      TAnswer{"Esc", [](TModalAnswers& a) { a.PressBoxKey(Qt::Key_Escape); }, false, false}),
    [](const ::testing::TestParamInfo<TAnswer>& info) { return std::string(info.param.what); });

// An edit saved less than a second before the close has not been seen by a
// tick: Close and the title bar still ask about it instead of wiping it.
TEST_F(TSaveCloseTest, AnEditNoTickHasSeenIsAskedAboutAtClose)
{
    for (const bool button : {true, false}) {
        SCOPED_TRACE(button ? "Close button" : "title bar");
        TMainWindow& form = OpenAndEdit(false);
        ASSERT_EQ(form.CancelBtn->text(), "Close");
        answers_.PressBoxButton(QMessageBox::Cancel);
        if (button)
            QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
        else
            form.close();
        ExpectConfirmAsked(answers_.Boxes.size() - 1);
        ExpectStillOpen(form);

        answers_.PressBoxButton(QMessageBox::Yes);
        form.close();
        ExpectClosedAndWiped(form);
        ExpectSaved();
        form_.reset();
    }
}

struct TSaveWay {
    const char* what;
    bool fromQuestion;  // the close question's Yes, else Save Changes
    bool onlyFolderFlushFails;  // the last point of the save, after the rename
};

void PrintTo(const TSaveWay& way, std::ostream* out)
{
    *out << way.what;
}

class TFailedSaveTest : public TSaveCloseTest, public ::testing::WithParamInterface<TSaveWay> { };

// A failed save keeps the window, Modified and the work folder, and says so.
TEST_P(TFailedSaveTest, KeepsTheWindowTheEditsAndTheOldBook)
{
    const TSaveWay& way = GetParam();
    TMainWindow& form = OpenAndEdit(true);
    const TTree workTree = ReadTree(work_);
    // The points of the same save into a scratch book: the new book is
    // flushed, renamed into place and its folder flushed, last. One of the
    // two flushes fails.
    int failAt = 0;
    {
        std::string reason;
        TestSupport::TFaultScope count;
        ASSERT_TRUE(PackEpub(work_, Books() + "scratch.epub", reason)) << reason;
        const std::vector<Platform::TFaultPoint>& points = count.Points();
        ASSERT_GE(points.size(), 3u);
        ASSERT_EQ(points[points.size() - 2], Platform::TFaultPoint::Rename);
        failAt = int(points.size()) - (way.onlyFolderFlushFails ? 1 : 3);
        ASSERT_EQ(points[std::size_t(failAt)], Platform::TFaultPoint::Flush);
    }
    std::remove((Books() + "scratch.epub").c_str());

    if (way.fromQuestion)
        answers_.PressBoxButton(QMessageBox::Yes);
    answers_.PressBoxButton(QMessageBox::Ok);
    {
        TestSupport::TFaultScope fault(failAt, ENOSPC);
        if (way.fromQuestion)
            form.close();
        else
            QTest::mouseClick(form.SaveBtn, Qt::LeftButton);
    }
    EXPECT_EQ(OverrideCursorShape(), -1);
    ASSERT_EQ(answers_.Boxes.size(), way.fromQuestion ? 2u : 1u);
    const TShownBox& error = answers_.Boxes.back();
    EXPECT_EQ(error.title, "Error");
    EXPECT_EQ(error.icon, QMessageBox::Critical);
    EXPECT_EQ(error.buttons, QMessageBox::Ok);
    const std::string bookState = way.onlyFolderFlushFails
                                      ? "The new book is in place but may not survive a crash;"
                                      : "The book file is unchanged;";
    EXPECT_EQ(error.text.toStdString(), "Cannot save \"" + book_ + "\": No space left on device. " + bookState +
                                            " your edits are still in \"" + work_ + "\".");
    ExpectStillOpen(form);
    EXPECT_EQ(ReadTree(work_), workTree);
    if (way.onlyFolderFlushFails)
        ExpectSaved();
    else
        EXPECT_EQ(ReadFile(book_), original_);
    // Nothing of the failed save lies beside the book.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Books()))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>{"book.epub"});

    // A save that works then closes as usual.
    QTest::mouseClick(form.SaveBtn, Qt::LeftButton);
    ExpectClosedAndWiped(form);
    ExpectSaved();
}

INSTANTIATE_TEST_SUITE_P(Ways, TFailedSaveTest,
                         ::testing::Values(TSaveWay{"SaveChanges", false, false},
                                           TSaveWay{"QuestionYes", true, false},
                                           TSaveWay{"SaveChangesFolderFlush", false, true}),
                         [](const ::testing::TestParamInfo<TSaveWay>& info) { return std::string(info.param.what); });

struct TOtherChange {
    const char* what;
    bool fromAnotherWindow;  // else another program rewrites the book in place
    bool replace;            // the answer to the question
};

void PrintTo(const TOtherChange& change, std::ostream* out)
{
    *out << change.what;
}

class TChangedBookTest : public TSaveCloseTest, public ::testing::WithParamInterface<TOtherChange> { };

// A book that another window saved, or that another program rewrote (even
// one that put its old times back), is replaced only after "Confirm"; No
// keeps that book, the window and the edits.
TEST_P(TChangedBookTest, TheSaveAsksBeforeReplacingIt)
{
    const TOtherChange& change = GetParam();
    TMainWindow& form = OpenAndEdit(true);
    std::string theirs;
    if (change.fromAnotherWindow) {
        TMainWindow other({book_});
        other.show();
        ASSERT_TRUE(WaitUntil([&] { return !other.Form().IsOpenPending(); }));
        ASSERT_NE(other.Form().GetWorkFolder(), work_);
        WriteFile(other.Form().GetWorkFolder() + Chapter, "<html>the other window's</html>");
        other.Form().Handle(TFormEvent::Tick);
        QTest::mouseClick(other.SaveBtn, Qt::LeftButton);
        ASSERT_FALSE(other.isVisible());
        theirs = ReadFile(book_);
        ASSERT_NE(theirs, original_);
    } else {
        struct stat old;
        ASSERT_EQ(stat(book_.c_str(), &old), 0);
        TestSupport::WaitForTheChangeClockToPass(old.st_ctim.tv_sec, old.st_ctim.tv_nsec);
        theirs = original_;
        std::reverse(theirs.begin(), theirs.end());
        WriteFile(book_, theirs);
        const timespec times[2] = {old.st_atim, old.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, book_.c_str(), times, 0), 0);
    }

    answers_.PressBoxButton(change.replace ? QMessageBox::Yes : QMessageBox::No);
    QTest::mouseClick(form.SaveBtn, Qt::LeftButton);
    ASSERT_EQ(answers_.Boxes.size(), 1u);
    const TShownBox& question = answers_.Boxes[0];
    EXPECT_EQ(question.title, "Confirm");
    EXPECT_EQ(question.icon, QMessageBox::Question);
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(question.text.toStdString(), "The book \"" + book_ +
                                               "\" was changed by another program after it was opened. Replace it "
                                               "with your edits?");
    EXPECT_EQ(OverrideCursorShape(), -1);
    if (change.replace) {
        ExpectClosedAndWiped(form);
        ExpectSaved();
    } else {
        ExpectStillOpen(form);
        EXPECT_EQ(ReadFile(book_), theirs);
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, TChangedBookTest,
                         ::testing::Values(TOtherChange{"AnotherWindowSavedItNo", true, false},
                                           TOtherChange{"AnotherWindowSavedItYes", true, true},
                                           TOtherChange{"RewrittenWithItsOldTimesNo", false, false},
                                           TOtherChange{"RewrittenWithItsOldTimesYes", false, true}),
                         [](const ::testing::TestParamInfo<TOtherChange>& info) {
                             return std::string(info.param.what);
                         });

// An editor's autosave that lands while the book is written is not wiped:
// the window stays, says so, and the next save, our own book now in place,
// asks nothing and takes it.
TEST_F(TSaveCloseTest, AnEditMadeWhileTheBookIsSavedKeepsTheWindow)
{
    TMainWindow& form = OpenAndEdit(true);
    const std::string late = "OEBPS/late.css";
    answers_.PressBoxButton(QMessageBox::Ok);
    {
        // The first flush is the new book's: every entry is written by then.
        bool written = false;
        TestSupport::TFaultScope scope(-1, 0, [&](Platform::TFaultPoint point) {
            if (point == Platform::TFaultPoint::Flush && !written)
                WriteFile(work_ + late, "p { margin: 0 }");
            written = written || point == Platform::TFaultPoint::Flush;
        });
        QTest::mouseClick(form.SaveBtn, Qt::LeftButton);
    }
    ASSERT_EQ(answers_.Boxes.size(), 1u);
    const TShownBox& note = answers_.Boxes[0];
    EXPECT_EQ(note.title, "Information");
    EXPECT_EQ(note.icon, QMessageBox::Information);
    EXPECT_EQ(note.buttons, QMessageBox::Ok);
    EXPECT_EQ(note.text.toStdString(), "The book \"" + book_ +
                                           "\" was saved, but files changed while it was being saved. Save again "
                                           "to include them.");
    ExpectStillOpen(form);
    ExpectSaved();
    EXPECT_EQ(ReadFile(work_ + late), "p { margin: 0 }");

    QTest::mouseClick(form.SaveBtn, Qt::LeftButton);
    EXPECT_EQ(answers_.Boxes.size(), 1u);
    ExpectClosedAndWiped(form);
    EXPECT_EQ(Unpacked(book_).at(late), "p { margin: 0 }");
}

// A link swapped in for the book: the save is refused, the link's target
// and the moved book stay as they were, and so do the window and the edits.
TEST_F(TSaveCloseTest, ALinkSwappedInForTheBookIsNeverWrittenThrough)
{
    TMainWindow& form = OpenAndEdit(true);
    const std::string victim = Books() + "someone-elses.epub";
    WriteFile(victim, "someone else's file");
    ASSERT_EQ(rename(book_.c_str(), (book_ + ".moved").c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), book_.c_str()), 0);

    answers_.PressBoxButton(QMessageBox::Ok);
    QTest::mouseClick(form.SaveBtn, Qt::LeftButton);
    ASSERT_EQ(answers_.Boxes.size(), 1u);
    EXPECT_EQ(answers_.Boxes[0].title, "Error");
    EXPECT_EQ(answers_.Boxes[0].text.toStdString(),
              "Cannot save \"" + book_ +
                  "\": the book's file was moved or replaced by a link since it was opened. The book file is "
                  "unchanged; your edits are still in \"" +
                  work_ + "\".");
    ExpectStillOpen(form);
    EXPECT_EQ(ReadFile(victim), "someone else's file");
    EXPECT_EQ(ReadFile(book_ + ".moved"), original_);
    EXPECT_EQ(TestSupport::TreeNames(Books()),
              (std::vector<std::string>{"book.epub.moved", "book.epub@", "someone-elses.epub"}));
}

// The window is gone before the work folder is wiped, which takes a while
// for a big book.
TEST_F(TSaveCloseTest, TheWindowIsHiddenBeforeTheWorkFolderIsWiped)
{
    TMainWindow& form = OpenAndEdit(true);
    struct THideWatch : QObject {
        std::string folder;
        std::vector<bool> folderThere;  // at each hide
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Hide)
                folderThere.push_back(Platform::StatEntry(folder).found);
            return false;
        }
    } watch;
    watch.folder = work_;
    form.installEventFilter(&watch);
    QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
    form.removeEventFilter(&watch);
    EXPECT_EQ(watch.folderThere, std::vector<bool>{true});
    ExpectClosedAndWiped(form);
}

// The files below the temp folder that a sweep could meet: those with
// "quorl_epub" in their names (Qt keeps a runtime folder there too).
TTree CopiesAndTheirNeighbours(const std::string& tmp)
{
    TTree files = FilesIn(tmp);
    for (auto entry = files.begin(); entry != files.end();)
        entry = entry->first.find("quorl_epub") == std::string::npos ? files.erase(entry) : std::next(entry);
    return files;
}

// The sweep at close: the temporary copies of books that are the user's own
// regular files go, wherever they lie under the temp folder, with what a
// packing killed half-way leaves (a copy half written beside its reserved
// name); nothing else.
TEST_F(TSaveCloseTest, TheSweepWipesOurOwnCopiesOnly)
{
    const std::string tmp = Tmp();
    std::filesystem::create_directories(tmp + "deeper/");
    const std::vector<std::string> gone = {"~QUORL_EPUB3.EPUB", "~quorl_epub0.epub", "deeper/~Quorl_Epub12.epub",
                                           "~quorl_epub7.epub.quorl_epub-a1B2c3"};
    for (const std::string& name : gone)
        WriteFile(tmp + name, "a copy");
    const TTree kept = {{"x~quorl_epub1.epub", "not ours"},
                        {"~quorl_epub.epub.bak", "another extension"},
                        {"~quorl_epub6.epub", "read-only"},
                        {"quorl_epub4.epub", "no tilde"}};
    for (const auto& [name, content] : kept)
        WriteFile(tmp + name, content);
    // A read-only file in the shared folder is not taken.
    ASSERT_EQ(chmod((tmp + "~quorl_epub6.epub").c_str(), 0444), 0);
    // A link of that name is no copy: neither it nor its target is touched.
    const std::string target = Books() + "target.epub";
    WriteFile(target, "the link's target");
    ASSERT_EQ(symlink(target.c_str(), (tmp + "~quorl_epub9.epub").c_str()), 0);
    // Another user's file in the shared folder stays.
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        WriteFile(tmp + "~quorl_epub5.epub", "another user's");
        ASSERT_EQ(chown((tmp + "~quorl_epub5.epub").c_str(), 65534, 65534), 0);
    }

    TMainWindow& form = OpenWindow({MakeBook("book.epub", SmallBook)});
    form.CancelBtn->click();
    ASSERT_FALSE(form.isVisible());

    TTree expected = kept;
    expected["~quorl_epub9.epub@"] = "";
    if (asRoot)
        expected["~quorl_epub5.epub"] = "another user's";
    EXPECT_EQ(CopiesAndTheirNeighbours(tmp), expected);
    EXPECT_EQ(ReadFile(target), "the link's target");
}

// With no book open (the open dialog cancelled), the close still sweeps.
TEST_F(TSaveCloseTest, TheSweepRunsWhenNoBookWasOpened)
{
    WriteFile(Tmp() + "~quorl_epub0.epub", "a copy");
    answers_.CancelDialog();
    TMainWindow& form = OpenWindow({});
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(CopiesAndTheirNeighbours(Tmp()).empty());
}

// A preview copy opened as a book (in a second window, say) is the book
// being edited: the sweep at close never takes it, even right after its save.
TEST_F(TSaveCloseTest, TheSweepNeverTakesTheBookBeingEdited)
{
    book_ = Tmp() + "~quorl_epub0.epub";
    ASSERT_EQ(rename(MakeBook("book.epub", SmallBook).c_str(), book_.c_str()), 0);
    WriteFile(Tmp() + "~quorl_epub1.epub", "another copy");
    TMainWindow& form = OpenWindow({book_});
    work_ = form.Form().GetWorkFolder();
    WriteFile(work_ + Chapter, Edited);
    form.Form().Handle(TFormEvent::Tick);
    QTest::mouseClick(form.SaveBtn, Qt::LeftButton);
    ExpectClosedAndWiped(form);
    ExpectSaved();
    EXPECT_EQ(CopiesAndTheirNeighbours(Tmp()), (TTree{{"~quorl_epub0.epub", ReadFile(book_)}}));
}

// Raises the signal from the event loop once a message box is up.
void RaiseWhenABoxIsUp(int signalNumber)
{
    QTimer::singleShot(5, [signalNumber] {
        if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            raise(signalNumber);
        else
            RaiseWhenABoxIsUp(signalNumber);
    });
}

struct TEnd {
    const char* what;
    bool edit;
    bool tick;
    // Ends the program from outside; `form` is open on the book.
    std::function<void(TMainWindow& form)> end;
};

void PrintTo(const TEnd& end, std::ostream* out)
{
    *out << end.what;
}

class TEndOfSessionTest : public TSaveCloseTest, public ::testing::WithParamInterface<TEnd> { };

// SIGTERM, SIGHUP, SIGINT and the end of the event loop close without a
// question; changes not saved keep the work folder, whose path goes to stderr.
TEST_P(TEndOfSessionTest, ClosesWithoutAQuestionAndKeepsUnsavedEdits)
{
    const TEnd& end = GetParam();
    TMainWindow& form = end.edit ? OpenAndEdit(end.tick) : OpenWindow({MakeBook("book.epub", SmallBook)});
    if (!end.edit) {
        book_ = form.Form().GetEpubFileName();
        original_ = ReadFile(book_);
        work_ = form.Form().GetWorkFolder();
    }
    const TTree workTree = ReadTree(work_);
    ::testing::internal::CaptureStderr();
    end.end(form);
    ASSERT_TRUE(WaitUntil([&] { return !form.isVisible(); }));
    const std::string printed = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(form.IsChecking());
    EXPECT_EQ(form.Form().GetFileList(), nullptr);
    EXPECT_EQ(ReadFile(book_), original_);
    if (end.edit) {
        EXPECT_EQ(ReadTree(work_), workTree);
        EXPECT_EQ(ReadFile(work_ + Chapter), Edited);
        EXPECT_NE(printed.find("The changes to \"" + book_ + "\" were not saved; they are kept in \"" + work_ +
                               "\".\n"),
                  std::string::npos)
            << printed;
    } else {
        EXPECT_FALSE(Platform::StatEntry(work_).found);
        EXPECT_EQ(printed.find(work_), std::string::npos) << printed;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, TEndOfSessionTest,
    ::testing::Values(
        TEnd{"SIGTERM", true, true, [](TMainWindow&) { raise(SIGTERM); }},
        TEnd{"SIGHUP_before_a_tick", true, false, [](TMainWindow&) { raise(SIGHUP); }},
        TEnd{"SIGTERM_unchanged", false, false, [](TMainWindow&) { raise(SIGTERM); }},
        TEnd{"SIGINT", true, true, [](TMainWindow&) { raise(SIGINT); }},
        TEnd{"SIGINT_unchanged", false, false, [](TMainWindow&) { raise(SIGINT); }},
        TEnd{"SIGTERM_while_the_question_is_up", true, true,
             [](TMainWindow& form) {
                 RaiseWhenABoxIsUp(SIGTERM);
                 form.close();
             }},
        TEnd{"event_loop_ends", true, true,
             [](TMainWindow&) {
                 QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
                 QApplication::exec();
             }}),
    [](const ::testing::TestParamInfo<TEnd>& info) { return std::string(info.param.what); });

// Through the window, on the sample book: open, edit a chapter, save. The
// book stays valid, "mimetype" first and stored, every other file as it was.
TEST_F(TSaveCloseTest, TheSampleBookEditedAndSavedStaysValid)
{
    const std::string book = Books() + "sample.epub";
    std::filesystem::copy_file(std::string(QUORL_SOURCE_DIR) + "/examples/sample.epub", book);
    TTree expected = Unpacked(book);
    const std::string chapter = "OEBPS/Text/ch1.xhtml";
    std::string& text = expected.at(chapter);
    const std::size_t bodyEnd = text.rfind("</body>");
    ASSERT_NE(bodyEnd, std::string::npos);
    text.insert(bodyEnd, "<!-- edited in the work folder -->\n");

    TMainWindow& form = OpenWindow({book});
    WriteFile(form.Form().GetWorkFolder() + chapter, text);
    form.Form().Handle(TFormEvent::Tick);
    ASSERT_TRUE(form.SaveBtn->isEnabled());
    QTest::mouseClick(form.SaveBtn, Qt::LeftButton);
    ASSERT_FALSE(form.isVisible());

    ExpectMimeTypeFirst(book);
    EXPECT_EQ(Unpacked(book), expected);
    const TestSupport::TRun epubcheck =
        TestSupport::RunProgram({"/usr/bin/java", "-jar", "/usr/share/java/epubcheck.jar", book});
    EXPECT_EQ(epubcheck.status, 0) << epubcheck.out << epubcheck.err;
    EXPECT_EQ(epubcheck.err.find("ERROR"), std::string::npos) << epubcheck.err;
}

}  // namespace
