// Saving and the ways out of the window: Save Changes, Close / Cancel
// Changes, and any other close, which asks "Confirm" about unsaved changes;
// a failed save; a book changed by another program; the sweep of preview
// copies; the end of the session.
#include "save_close_fixture.h"

#include "app/core/save_epub.h"
#include "platform/platform.h"
#include "support/clock.h"
#include "support/faults.h"
#include "support/filetime.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipbuilder.h"
#include "support/zipcheck.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

using namespace FormTest;
using TestSupport::ReadFile;
using TestSupport::ReadTree;
using TestSupport::WriteFile;

TEST_F(TSaveCloseTest, SaveWritesTheBookUnderTheBusyCursorAndClosesWithoutAQuestion)
{
    TMainForm& form = OpenAndEdit(true);
    std::vector<bool> busyAtPoints;
    {
        TestSupport::TFaultScope watch(-1, 0, [&](Platform::TFaultPoint) {
            busyAtPoints.push_back(!view().BusyChanges.empty() && view().BusyChanges.back());
        });
        Send(TFormEvent::SaveClicked);
    }
    ASSERT_FALSE(busyAtPoints.empty());
    EXPECT_EQ(busyAtPoints, std::vector<bool>(busyAtPoints.size(), true));
    ExpectBusyOnceAndGone();
    EXPECT_TRUE(view().Boxes.empty());
    EXPECT_FALSE(form.IsModified());
    ExpectClosedAndWiped();
    ExpectSaved();
}

// "Cancel Changes" discards the edits without a question; a later edit that
// no tick has seen changes nothing: no second check.
TEST_F(TSaveCloseTest, CancelChangesDiscardsTheEditsUnasked)
{
    TMainForm& form = OpenAndEdit(true);
    ASSERT_EQ(CancelCaption(), "Cancel Changes");
    WriteFile(Work + "OEBPS/late.css", "p {}");
    Send(TFormEvent::CancelClicked);
    EXPECT_TRUE(view().Boxes.empty());
    EXPECT_FALSE(form.IsModified());
    ExpectClosedAndWiped();
    EXPECT_EQ(ReadFile(Book), Original);
}

struct TAnswer {
    TBoxAnswer answer;
    bool closes;
    bool saves;
};

void PrintTo(const TAnswer& answer, std::ostream* out)
{
    *out << int(answer.answer);
}

class TCloseQuestionTest : public TSaveCloseTest, public ::testing::WithParamInterface<TAnswer> {};

// A close from the title bar (or Alt+F4) with changes asks about them: Yes
// saves and closes, No closes, Cancel keeps the window and asks again at the
// next close.
TEST_P(TCloseQuestionTest, ACloseWithChangesAsks)
{
    OpenAndEdit(true);
    view().AnswerBox(GetParam().answer);
    UserCloses();
    ExpectConfirmAsked();
    EXPECT_EQ(view().Boxes.size(), 1u);
    if (GetParam().closes) {
        ExpectClosedAndWiped();
    } else {
        ExpectStillOpen();
        view().AnswerBox(TBoxAnswer::No);
        UserCloses();
        ExpectConfirmAsked(1);
        ExpectClosedAndWiped();
    }
    if (GetParam().saves)
        ExpectSaved();
    else
        EXPECT_EQ(ReadFile(Book), Original);
}

INSTANTIATE_TEST_SUITE_P(Answers, TCloseQuestionTest,
                         ::testing::Values(TAnswer{TBoxAnswer::Yes, true, true}, TAnswer{TBoxAnswer::No, true, false},
                                           TAnswer{TBoxAnswer::Cancel, false, false}),
                         [](const ::testing::TestParamInfo<TAnswer>& info) {
                             switch (info.param.answer) {
                             case TBoxAnswer::Yes: return "Yes";
                             case TBoxAnswer::No: return "No";
                             default: return "Cancel";
                             }
                         });

// An edit saved less than a second before the close has not been seen by a
// tick: Close and the title bar still ask about it instead of wiping it.
TEST_F(TSaveCloseTest, AnEditNoTickHasSeenIsAskedAboutAtClose)
{
    for (const bool button : {true, false}) {
        SCOPED_TRACE(button ? "Close button" : "title bar");
        NewWindow();
        OpenAndEdit(false);
        ASSERT_EQ(CancelCaption(), "Close");
        view().AnswerBox(TBoxAnswer::Cancel);
        if (button)
            Send(TFormEvent::CancelClicked);
        else
            UserCloses();
        ExpectConfirmAsked();
        ExpectStillOpen();

        view().AnswerBox(TBoxAnswer::Yes);
        UserCloses();
        ExpectClosedAndWiped();
        ExpectSaved();
    }
}

struct TSaveWay {
    const char* what;
    bool fromQuestion;          // the close question's Yes, else Save Changes
    bool onlyFolderFlushFails;  // the last point of the save, after the rename
};

void PrintTo(const TSaveWay& way, std::ostream* out)
{
    *out << way.what;
}

class TFailedSaveTest : public TSaveCloseTest, public ::testing::WithParamInterface<TSaveWay> {};

// A failed save keeps the window, Modified and the work folder, and says so.
TEST_P(TFailedSaveTest, KeepsTheWindowTheEditsAndTheOldBook)
{
    const TSaveWay& way = GetParam();
    OpenAndEdit(true);
    const TTree workTree = ReadTree(Work);
    // The points of the same save into a scratch book: the new book is
    // flushed, renamed into place and its folder flushed, last. One of the
    // two flushes fails.
    int failAt = 0;
    {
        std::string reason;
        TestSupport::TFaultScope count;
        ASSERT_TRUE(PackEpub(Work, Books() + "scratch.epub", reason)) << reason;
        const std::vector<Platform::TFaultPoint>& points = count.Points();
        ASSERT_GE(points.size(), 3u);
        ASSERT_EQ(points[points.size() - 2], Platform::TFaultPoint::Rename);
        failAt = int(points.size()) - (way.onlyFolderFlushFails ? 1 : 3);
        ASSERT_EQ(points[std::size_t(failAt)], Platform::TFaultPoint::Flush);
    }
    std::remove((Books() + "scratch.epub").c_str());

    if (way.fromQuestion)
        view().AnswerBox(TBoxAnswer::Yes);
    view().AnswerBox(TBoxAnswer::Ok);
    {
        TestSupport::TFaultScope fault(failAt, TestSupport::kDiskFull);
        if (way.fromQuestion)
            UserCloses();
        else
            Send(TFormEvent::SaveClicked);
    }
    ExpectBusyOnceAndGone();
    ASSERT_EQ(view().Boxes.size(), way.fromQuestion ? 2u : 1u);
    const TShownBox& error = view().Boxes.back();
    EXPECT_EQ(error.title, "Error");
    EXPECT_EQ(error.icon, TBoxIcon::Error);
    EXPECT_EQ(error.buttons, TBoxButtons::Ok);
    const std::string bookState = way.onlyFolderFlushFails ? "The new book is in place but may not survive a crash;"
                                                           : "The book file is unchanged;";
    const std::string diskFull = Platform::ErrorText(Platform::TError{TestSupport::kDiskFull});
    EXPECT_EQ(error.text, "Cannot save " + Platform::QuotedPath(Book) + ": " + diskFull + ". " + bookState +
                              " your edits are still in " + Platform::QuotedPath(Work) + ".");
    ExpectStillOpen();
    EXPECT_EQ(ReadTree(Work), workTree);
    if (way.onlyFolderFlushFails)
        ExpectSaved();
    else
        EXPECT_EQ(ReadFile(Book), Original);
    // Nothing of the failed save lies beside the book.
    EXPECT_EQ(TestSupport::TreeNames(Books()), std::vector<std::string>{"book.epub"});

    // A save that works then closes as usual.
    Send(TFormEvent::SaveClicked);
    ExpectClosedAndWiped();
    ExpectSaved();
}

INSTANTIATE_TEST_SUITE_P(Ways, TFailedSaveTest,
                         ::testing::Values(TSaveWay{"SaveChanges", false, false}, TSaveWay{"QuestionYes", true, false},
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

class TChangedBookTest : public TSaveCloseTest, public ::testing::WithParamInterface<TOtherChange> {};

// A book that another window saved, or that another program rewrote (even
// one that put its old times back), is replaced only after "Confirm", asked
// with the busy cursor lifted; No keeps that book, the window and the edits.
TEST_P(TChangedBookTest, TheSaveAsksBeforeReplacingIt)
{
    const TOtherChange& change = GetParam();
    OpenAndEdit(true);
    std::string theirs;
    if (change.fromAnotherWindow) {
        TRecordingView otherView;
        TMainForm other(otherView, {Book});
        otherView.Attach(other);
        other.Handle(TFormEvent::Shown);
        ASSERT_NE(other.GetWorkFolder(), Work);
        WriteFile(other.GetWorkFolder() + Chapter, "<html>the other window's</html>");
        other.Handle(TFormEvent::Tick);
        other.Handle(TFormEvent::SaveClicked);
        ASSERT_TRUE(otherView.Closed);
        theirs = ReadFile(Book);
        ASSERT_NE(theirs, Original);
    } else {
        const Platform::TFileIdentity old = Platform::IdentityOfEntry(Book);
        ASSERT_TRUE(old.found);
        TestSupport::WaitForTheChangeClockToPass(old.ctimeSeconds, old.ctimeNanoseconds);
        theirs = Original;
        std::reverse(theirs.begin(), theirs.end());
        WriteFile(Book, theirs);
        TestSupport::SetModificationTime(Book, old.mtimeSeconds, old.mtimeNanoseconds);
    }

    view().AnswerBox(change.replace ? TBoxAnswer::Yes : TBoxAnswer::No, [&] {
        EXPECT_EQ(view().BusyChanges, (std::vector<bool>{true, false}));
    });
    Send(TFormEvent::SaveClicked);
    ASSERT_EQ(view().Boxes.size(), 1u);
    const TShownBox& question = view().Boxes[0];
    EXPECT_EQ(question.title, "Confirm");
    EXPECT_EQ(question.icon, TBoxIcon::Question);
    EXPECT_EQ(question.buttons, TBoxButtons::YesNo);
    EXPECT_EQ(question.defaultAnswer, TBoxAnswer::No);
    EXPECT_EQ(question.text, "The book " + Platform::QuotedPath(Book) +
                                 " was changed by another program after it was opened. Replace it with your "
                                 "edits?");
    EXPECT_EQ(view().BusyChanges, (std::vector<bool>{true, false, true, false}));
    if (change.replace) {
        ExpectClosedAndWiped();
        ExpectSaved();
    } else {
        ExpectStillOpen();
        EXPECT_EQ(ReadFile(Book), theirs);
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
    OpenAndEdit(true);
    const std::string late = "OEBPS/late.css";
    view().AnswerBox(TBoxAnswer::Ok);
    {
        // The first flush is the new book's: every entry is written by then.
        bool written = false;
        TestSupport::TFaultScope scope(-1, 0, [&](Platform::TFaultPoint point) {
            if (point == Platform::TFaultPoint::Flush && !written)
                WriteFile(Work + late, "p { margin: 0 }");
            written = written || point == Platform::TFaultPoint::Flush;
        });
        Send(TFormEvent::SaveClicked);
    }
    ASSERT_EQ(view().Boxes.size(), 1u);
    const TShownBox& note = view().Boxes[0];
    EXPECT_EQ(note.title, "Information");
    EXPECT_EQ(note.icon, TBoxIcon::Information);
    EXPECT_EQ(note.buttons, TBoxButtons::Ok);
    EXPECT_EQ(note.text, "The book " + Platform::QuotedPath(Book) +
                             " was saved, but files changed while it was being saved. Save again to include "
                             "them.");
    ExpectStillOpen();
    ExpectSaved();
    EXPECT_EQ(ReadFile(Work + late), "p { margin: 0 }");

    Send(TFormEvent::SaveClicked);
    EXPECT_EQ(view().Boxes.size(), 1u);
    ExpectClosedAndWiped();
    EXPECT_EQ(Unpacked(Book).at(late), "p { margin: 0 }");
}

// The window is gone before the work folder is wiped, which takes a while
// for a big book.
TEST_F(TSaveCloseTest, TheWindowIsHiddenBeforeTheWorkFolderIsWiped)
{
    OpenAndEdit(true);
    std::vector<bool> folderThere;  // at each hide
    view().WhenHidden = [&] { folderThere.push_back(Platform::StatEntry(Work).found); };
    Send(TFormEvent::CancelClicked);
    EXPECT_EQ(folderThere, std::vector<bool>{true});
    ExpectClosedAndWiped();
}

// With no book open (the open dialog cancelled), the close still sweeps.
TEST_F(TSaveCloseTest, TheSweepRunsWhenNoBookWasOpened)
{
    WriteFile(Tmp() + "~quorl_epub0.epub", "a copy");
    view().CancelDialog();
    OpenForm({});
    EXPECT_TRUE(view().Closed);
    EXPECT_TRUE(CopiesAndTheirNeighbours(Tmp()).empty());
}

// A preview copy opened as a book (in a second window, say) is the book
// being edited: the sweep at close never takes it, even right after its save.
TEST_F(TSaveCloseTest, TheSweepNeverTakesTheBookBeingEdited)
{
    Book = Tmp() + "~quorl_epub0.epub";
    ASSERT_EQ(rename(MakeBook("book.epub", SmallBook).c_str(), Book.c_str()), 0);
    WriteFile(Tmp() + "~quorl_epub1.epub", "another copy");
    TMainForm& form = OpenForm({Book});
    Work = form.GetWorkFolder();
    WriteFile(Work + Chapter, Edited);
    Send(TFormEvent::Tick);
    Send(TFormEvent::SaveClicked);
    ExpectClosedAndWiped();
    ExpectSaved();
    EXPECT_EQ(CopiesAndTheirNeighbours(Tmp()), (TTree{{"~quorl_epub0.epub", ReadFile(Book)}}));
}

struct TEnd {
    const char* what;
    bool edit;
    bool tick;
};

void PrintTo(const TEnd& end, std::ostream* out)
{
    *out << end.what;
}

class TEndOfSessionTest : public TSaveCloseTest, public ::testing::WithParamInterface<TEnd> {};

// The end of the session closes without a question; changes not saved
// (seen by a tick or not) keep the work folder, whose path goes to stderr.
TEST_P(TEndOfSessionTest, ClosesWithoutAQuestionAndKeepsUnsavedEdits)
{
    const TEnd& end = GetParam();
    if (end.edit) {
        OpenAndEdit(end.tick);
    } else {
        Book = MakeBook("book.epub", SmallBook);
        Original = ReadFile(Book);
        Work = OpenForm({Book}).GetWorkFolder();
    }
    const TTree workTree = ReadTree(Work);
    ::testing::internal::CaptureStderr();
    Send(TFormEvent::SessionEnding);
    const std::string printed = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(view().Boxes.empty());
    EXPECT_TRUE(view().Closed);
    EXPECT_TRUE(view().TimerStopped);
    EXPECT_EQ(Form->GetFileList(), nullptr);
    EXPECT_EQ(ReadFile(Book), Original);
    EXPECT_EQ(Form->ExitStatus(), 0);
    if (end.edit) {
        EXPECT_EQ(ReadTree(Work), workTree);
        EXPECT_EQ(ReadFile(Work + Chapter), Edited);
        EXPECT_EQ(printed, "The changes to " + Platform::QuotedPath(Book) + " were not saved; they are kept in " +
                               Platform::QuotedPath(Work) + ".\n");
    } else {
        EXPECT_FALSE(Platform::StatEntry(Work).found);
        EXPECT_EQ(printed, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, TEndOfSessionTest,
                         ::testing::Values(TEnd{"Edited", true, true}, TEnd{"EditedBeforeATick", true, false},
                                           TEnd{"Unchanged", false, false}),
                         [](const ::testing::TestParamInfo<TEnd>& info) { return std::string(info.param.what); });

// The sample book as another tool might have packed it: every entry's data
// in level 0's stored blocks, which a fresh compression never writes.
std::string AtLevelZero(const std::string& book)
{
    TestSupport::TZipLayout layout;
    EXPECT_TRUE(TestSupport::ReadZipLayout(book, layout));
    TestSupport::TZipBuilder builder;
    for (const TestSupport::TZipRecord& entry : layout.entries) {
        if (entry.method == 0) {
            builder.Stored(entry.name, entry.data);
            continue;
        }
        const std::string content = TestSupport::Inflate(entry.data);
        builder.Deflated(entry.name, content).rawData = TestSupport::Deflate(content, 0);
    }
    return builder.Build();
}

// On the sample book: open, edit a chapter, save. The book stays valid,
// "mimetype" first and stored, every other file as it was, with the
// compressed bytes it had, unless the book was rewritten by another program
// meanwhile (the user saying Yes to replacing it): then every file is
// compressed afresh.
class TSampleSaveTest : public TSaveCloseTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TSampleSaveTest, TheSampleBookEditedAndSavedStaysValid)
{
    const bool rewrittenMeanwhile = GetParam();
    const std::string book = Books() + "sample.epub";
    WriteFile(book, AtLevelZero(ReadFile(std::string(QUORL_SOURCE_DIR) + "/examples/sample.epub")));
    TestSupport::TZipLayout old;
    ASSERT_TRUE(TestSupport::ReadZipLayout(ReadFile(book), old));
    TTree expected = Unpacked(book);
    const std::string chapter = "OEBPS/Text/ch1.xhtml";
    std::string& text = expected.at(chapter);
    const std::size_t bodyEnd = text.rfind("</body>");
    ASSERT_NE(bodyEnd, std::string::npos);
    text.insert(bodyEnd, "<!-- edited in the work folder -->\n");

    TMainForm& form = OpenForm({book});
    WriteFile(form.GetWorkFolder() + chapter, text);
    Send(TFormEvent::Tick);
    ASSERT_TRUE(SaveEnabled());
    if (rewrittenMeanwhile) {
        const Platform::TFileIdentity before = Platform::IdentityOfEntry(book);
        TestSupport::WaitForTheChangeClockToPass(before.ctimeSeconds, before.ctimeNanoseconds);
        WriteFile(book, ReadFile(book));
        view().AnswerBox(TBoxAnswer::Yes);
    }
    Send(TFormEvent::SaveClicked);
    ASSERT_TRUE(view().Closed);
    EXPECT_TRUE(view().AllAnswered());

    ExpectMimeTypeFirst(book);
    EXPECT_EQ(Unpacked(book), expected);
    TestSupport::TZipLayout saved;
    ASSERT_TRUE(TestSupport::ReadZipLayout(ReadFile(book), saved));
    for (const TestSupport::TZipRecord& entry : saved.entries) {
        const auto was = std::find_if(old.entries.begin(), old.entries.end(),
                                      [&](const TestSupport::TZipRecord& e) { return e.name == entry.name; });
        ASSERT_NE(was, old.entries.end()) << entry.name;
        const bool copied = entry.name != "mimetype" && entry.name != chapter && !rewrittenMeanwhile;
        EXPECT_EQ(entry.data == was->data, copied || entry.name == "mimetype") << entry.name;
    }
    TestSupport::ExpectEpubcheckAccepts(book);
}

INSTANTIATE_TEST_SUITE_P(Book, TSampleSaveTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "RewrittenByAnotherProgram" : "AsOpened");
                         });
