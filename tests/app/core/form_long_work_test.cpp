// The save's packing on worker threads: the UI thread only pumps and shows
// how far it is; ticks, Esc, close requests and the end of the session that
// arrive meanwhile wait for it.
#include "save_close_fixture.h"

#include "app/core/form_layout.h"
#include "platform/platform.h"
#include "support/clock.h"
#include "support/faults.h"
#include "support/tree.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <regex>
#include <thread>

using namespace FormTest;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace {

class TLongWorkTest : public TSaveCloseTest {
protected:
    void SetUp() override
    {
        if (Platform::ProcessorCount() == 1)
            GTEST_SKIP() << "with one processor the work runs on the UI thread and nothing is pumped";
        TSaveCloseTest::SetUp();
    }

    const std::thread::id uiThread = std::this_thread::get_id();
};

const char Late[] = "OEBPS/late.css";

// Runs `action` on the UI thread, from the pump, once the packing has begun
// to write the book: the work folder was taken down by then, and the book
// is not yet in place. The packing waits for it.
class TWhilePacking {
public:
    TWhilePacking(TRecordingView& view, std::function<void()> action)
    {
        view.AtNextPump([this, action = std::move(action)] {
            while (!Writing)
                std::this_thread::yield();
            action();
            Acted = true;
        });
    }

private:
    std::atomic<bool> Writing{false};
    std::atomic<bool> Acted{false};
    TestSupport::TFaultScope Scope{-1, 0, [this](Platform::TFaultPoint) {
                                       if (!Writing.exchange(true))
                                           while (!Acted)
                                               std::this_thread::yield();
                                   }};
};

}  // namespace

// The open's unpacking runs on another thread under the busy cursor.
TEST_F(TLongWorkTest, TheOpenUnpacksOffTheUiThreadUnderTheBusyCursor)
{
    std::vector<bool> onUiThread;
    std::vector<std::vector<bool>> busyAtPoints;
    {
        TestSupport::TFaultScope watch(-1, 0, [&](Platform::TFaultPoint) {
            onUiThread.push_back(std::this_thread::get_id() == uiThread);
            busyAtPoints.push_back(view().BusyChanges);
        });
        OpenForm({MakeBook("book.epub", SmallBook)});
    }
    ASSERT_FALSE(onUiThread.empty());
    EXPECT_EQ(onUiThread, std::vector<bool>(onUiThread.size(), false));
    EXPECT_EQ(busyAtPoints, std::vector<std::vector<bool>>(busyAtPoints.size(), std::vector<bool>{true}));
    EXPECT_GE(view().Pumps, 1);
    EXPECT_EQ(view().Caption, "Quorl EPUB - book.epub");
    EXPECT_EQ(view().ItemTexts().size(), SmallBook.size());
}

// While the open unpacks and while the save packs, no button is offered;
// after the open they are as the form's state offers them.
TEST_F(TSaveCloseTest, NoButtonIsOfferedWhileALongWorkRuns)
{
    // True when every button was disabled.
    const auto noneOffered = [this] {
        const std::map<TControl, bool>& enabled = view().Enabled;
        return std::all_of(std::begin(FormControls), std::end(FormControls), [&](const TControlPlace& place) {
            const auto button = enabled.find(place.control);
            return place.kind != TControlKind::Button || (button != enabled.end() && !button->second);
        });
    };
    std::vector<bool> offered;
    {
        TestSupport::TFaultScope watch(-1, 0, [&](Platform::TFaultPoint) { offered.push_back(!noneOffered()); });
        OpenAndEdit(true);
    }
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered, std::vector<bool>(offered.size(), false));
    EXPECT_TRUE(SaveEnabled());
    EXPECT_TRUE(EditEnabled());
    for (const TControl button :
         {TControl::ChooseEditorButton, TControl::ViewAllBtn, TControl::PreviewBtn, TControl::CancelBtn})
        EXPECT_TRUE(view().Enabled[button]);
    offered.clear();
    {
        TestSupport::TFaultScope watch(-1, 0, [&](Platform::TFaultPoint) { offered.push_back(!noneOffered()); });
        Send(TFormEvent::SaveClicked);
    }
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered, std::vector<bool>(offered.size(), false));
    ExpectSaved();
}

// The book is written on another thread while the UI thread goes on
// pumping (the packing waits here until it has pumped twice more), the
// caption shows the percent done and is put back after.
TEST_F(TLongWorkTest, TheSaveRunsOffTheUiThreadWhileTheWindowPumpsAndShowsHowFarItIs)
{
    OpenAndEdit(true);
    const std::string caption = view().Caption;
    std::atomic<int> pumps{0};
    for (int i = 0; i < 2; ++i)
        view().AtNextPump([&] { ++pumps; });
    std::vector<bool> onUiThread;
    {
        TestSupport::TFaultScope watch(-1, 0, [&](Platform::TFaultPoint) {
            onUiThread.push_back(std::this_thread::get_id() == uiThread);
            while (!onUiThread.front() && pumps < 2)
                std::this_thread::yield();
        });
        Send(TFormEvent::SaveClicked);
    }
    ASSERT_FALSE(onUiThread.empty());
    EXPECT_EQ(onUiThread, std::vector<bool>(onUiThread.size(), false));
    EXPECT_GE(view().Pumps, 2);
    ExpectBusyOnceAndGone();
    const std::vector<std::string>& shown = view().CaptionsShown;
    const std::regex progress(std::regex_replace(caption, std::regex("[.]"), "[.]") + R"( \((\d|[1-9]\d|100)%\))");
    const auto firstProgress = std::find_if(shown.begin(), shown.end(),
                                            [&](const std::string& text) { return std::regex_match(text, progress); });
    ASSERT_NE(firstProgress, shown.end());
    EXPECT_EQ(shown.back(), caption);
    ExpectClosedAndWiped();
    ExpectSaved();
}

// While the save's "Confirm" about a book that another program changed is
// up, the work waits: the caption shows no percent then. The packing holds
// its first write until the caption has shown one.
TEST_F(TLongWorkTest, TheCaptionShowsNoPercentWhileTheSaveAsks)
{
    OpenAndEdit(true);
    const std::string caption = view().Caption;
    const Platform::TFileIdentity old = Platform::IdentityOfEntry(Book);
    ASSERT_TRUE(old.found);
    TestSupport::WaitForTheChangeClockToPass(old.ctimeSeconds, old.ctimeNanoseconds);
    WriteFile(Book, "another program's book");

    std::atomic<bool> pumped{false};
    view().AtNextPump([&] { pumped = true; });
    std::string captionDuringBox;
    view().AnswerBox(TBoxAnswer::No, [&] { captionDuringBox = view().Caption; });
    {
        TestSupport::TFaultScope watch(-1, 0, [&](Platform::TFaultPoint) {
            while (!pumped)
                std::this_thread::yield();
        });
        Send(TFormEvent::SaveClicked);
    }
    ASSERT_EQ(view().Boxes.size(), 1u);
    EXPECT_EQ(view().Boxes[0].title, "Confirm");
    const std::vector<std::string>& shown = view().CaptionsShown;
    EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                           [&](const std::string& text) { return text.rfind(caption + " (", 0) == 0; }),
              shown.end());
    EXPECT_EQ(captionDuringBox, caption);
    EXPECT_EQ(view().Caption, caption);
    ExpectStillOpen();
}

// A tick while the book is written does nothing; the first one after it
// sees what changed meanwhile.
TEST_F(TLongWorkTest, ATickDuringTheSaveDoesNothingAndTheNextOneWorks)
{
    TMainForm& form = OpenAndEdit(true);
    const std::vector<std::string> items = view().ItemTexts();
    view().AnswerBox(TBoxAnswer::Ok);  // "files changed while it was being saved"
    {
        const TWhilePacking tick(view(), [&] {
            WriteFile(Work + Late, "p {}");
            Send(TFormEvent::Tick);
            EXPECT_EQ(view().ItemTexts(), items);
        });
        Send(TFormEvent::SaveClicked);
    }
    ASSERT_EQ(view().Boxes.size(), 1u);
    EXPECT_EQ(view().Boxes[0].title, "Information");
    EXPECT_EQ(view().ItemTexts(), items);
    Send(TFormEvent::Tick);
    EXPECT_NE(view().ItemTexts(), items);
    EXPECT_EQ(form.GetFileList()->size(), items.size() + 1);
    EXPECT_TRUE(form.IsModified());
}

struct TDuringSave {
    const char* what;
    TFormEvent event;                // CancelClicked (Esc) or SessionEnding; Shown: the title bar's close
    bool folderChanges;              // a file of the work folder changes while the book is written
    std::vector<std::string> boxes;  // the titles of the boxes shown after
    bool closes;
    bool workFolderKept;
};

void PrintTo(const TDuringSave& during, std::ostream* out)
{
    *out << during.what;
}

class TEventDuringSaveTest : public TLongWorkTest, public ::testing::WithParamInterface<TDuringSave> {};

// Esc, a close request and the end of the session that arrive while the
// book is written wait for it, then are carried out as if they had come
// right after: after a whole save, the window closes as the save closes it;
// when the save keeps the window (files changed meanwhile), they end its
// "Information" box before it is seen, then a close asks "Confirm" and
// the end of the session closes, keeping the work folder.
TEST_P(TEventDuringSaveTest, WaitsForTheSaveAndIsCarriedOutAfterIt)
{
    const TDuringSave& during = GetParam();
    TMainForm& form = OpenAndEdit(true);
    for (std::size_t i = 0; i < during.boxes.size(); ++i)
        view().AnswerBox(TBoxAnswer::No);
    ::testing::internal::CaptureStderr();
    {
        const TWhilePacking event(view(), [&] {
            if (during.folderChanges)
                WriteFile(Work + Late, "p {}");
            if (during.event == TFormEvent::Shown)
                UserCloses();
            else
                Send(during.event);
            EXPECT_FALSE(view().Closed);
            EXPECT_FALSE(form.IsClosed());
            EXPECT_TRUE(Platform::StatEntry(Work).found);
        });
        Send(TFormEvent::SaveClicked);
    }
    const std::string printed = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(view().AllAnswered());
    std::vector<std::string> titles;
    for (const TShownBox& box : view().Boxes)
        titles.push_back(box.title);
    EXPECT_EQ(titles, during.boxes);
    EXPECT_EQ(view().Closed, during.closes);
    EXPECT_EQ(form.IsClosed(), during.closes);
    EXPECT_EQ(Platform::StatEntry(Work).found, during.workFolderKept);
    EXPECT_EQ(printed.empty(), !(during.closes && during.workFolderKept));
    // The book is whole: every file as it was packed, "mimetype" first.
    ExpectMimeTypeFirst(Book);
    TTree saved = Unpacked(Book);
    saved.erase(Late);
    EXPECT_EQ(saved, SavedSmallBook());
}

INSTANTIATE_TEST_SUITE_P(
    Events, TEventDuringSaveTest,
    ::testing::Values(TDuringSave{"Close", TFormEvent::Shown, false, {}, true, false},
                      TDuringSave{"Esc", TFormEvent::CancelClicked, false, {}, true, false},
                      TDuringSave{"SessionEnd", TFormEvent::SessionEnding, false, {}, true, false},
                      TDuringSave{"CloseFolderChanged", TFormEvent::Shown, true, {"Confirm"}, true, false},
                      TDuringSave{"EscFolderChanged", TFormEvent::CancelClicked, true, {}, false, true},
                      TDuringSave{"SessionEndFolderChanged", TFormEvent::SessionEnding, true, {}, true, true}),
    [](const ::testing::TestParamInfo<TDuringSave>& info) { return std::string(info.param.what); });

// The question about a book changed by another program, asked by the
// packing's thread just before the rename, comes up on the UI thread; a
// tick behind it runs as behind any box.
TEST_F(TLongWorkTest, TheChangedBookQuestionIsAskedOnTheUiThread)
{
    OpenAndEdit(true);
    std::string theirs = Original;
    theirs += " ";  // another program appended to it
    WriteFile(Book, theirs);
    view().AnswerBox(TBoxAnswer::No, [&] {
        EXPECT_EQ(std::this_thread::get_id(), uiThread);
        WriteFile(Work + Late, "p {}");
        Send(TFormEvent::Tick);
        EXPECT_EQ(Form->GetFileList()->size(), SmallBook.size() + 1);
    });
    Send(TFormEvent::SaveClicked);
    ASSERT_EQ(view().Boxes.size(), 1u);
    EXPECT_EQ(view().Boxes[0].title, "Confirm");
    EXPECT_EQ(view().Boxes[0].buttons, TBoxButtons::YesNo);
    ExpectStillOpen();
    EXPECT_EQ(ReadFile(Book), theirs);
}
