// Saving and closing on screen: the busy cursor, the window's life while the
// book is written, the keys of the "Confirm" box, and the signals that end
// the program from outside.
#include "window_fixture.h"

#include "platform/platform.h"
#include "support/faults.h"
#include "support/tempdir.h"
#include "support/tree.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

using namespace WindowTest;
using TestSupport::ReadFile;
using TestSupport::ReadTree;
using TestSupport::WriteFile;

namespace {

using TTree = std::map<std::string, std::string>;

const char Chapter[] = "OEBPS/chapter1.xhtml";
const char Edited[] = "<html>one, edited</html>";

class TSaveCloseWindowTest : public TWindowTest {
protected:
    // A window on a small book, with an edit of its chapter made in the work
    // folder and, when `tick`, seen by a tick.
    TMainWindow& OpenAndEdit(bool tick)
    {
        Book = MakeBook("book.epub", SmallBook);
        Original = ReadFile(Book);
        TMainWindow& form = OpenWindow({Book});
        Work = form.Form().GetWorkFolder();
        EXPECT_FALSE(Work.empty());
        WriteFile(Work + Chapter, Edited);
        if (tick)
            form.Form().Handle(TFormEvent::Tick);
        EXPECT_EQ(form.Form().IsModified(), tick);
        return form;
    }

    std::string Book;
    std::string Original;  // the book's bytes before the open
    std::string Work;
};

// The wait cursor is up at every write of the save, and gone after it.
TEST_F(TSaveCloseWindowTest, SaveShowsTheWaitCursorWhileItWrites)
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
    EXPECT_TRUE(Answers.Boxes.empty());
    EXPECT_FALSE(form.isVisible());
}

// Paints of a widget once it is armed, and the window's caption at each.
class TPaintWatch : public QObject {
public:
    explicit TPaintWatch(QWidget& widget) : Widget(widget) { Widget.installEventFilter(this); }
    ~TPaintWatch() override { Widget.removeEventFilter(this); }

    std::atomic<bool> armed{false};
    std::atomic<int> paints{0};
    QStringList captions;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (armed && watched == &Widget && event->type() == QEvent::Paint) {
            captions.push_back(Widget.window()->windowTitle());
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& Widget;
};

// While the book is written on another thread, the window runs its timers,
// repaints and shows the percent done in its caption; the caption is put
// back after. (The packing waits at its first write until a timer that
// fired after it asked for a repaint and the window painted.)
TEST_F(TSaveCloseWindowTest, TheWindowRepaintsAndShowsHowFarTheSaveIsWhileItRuns)
{
    if (Platform::ProcessorCount() == 1)
        GTEST_SKIP() << "with one processor the save runs on the UI thread";
    TMainWindow& form = OpenAndEdit(true);
    const QString caption = form.windowTitle();
    TPaintWatch watch(*form.LstBx->viewport());
    std::atomic<bool> writing{false};
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (writing && !watch.armed) {
            watch.armed = true;
            form.LstBx->viewport()->update();
        }
    });
    timer.start(1);
    std::vector<bool> onUiThread;
    {
        TestSupport::TFaultScope wait(-1, 0, [&](Platform::TFaultPoint) {
            onUiThread.push_back(QThread::currentThread() == qApp->thread());
            writing = true;
            while (!onUiThread.front() && watch.paints == 0)
                std::this_thread::yield();
        });
        QTest::mouseClick(form.SaveBtn, Qt::LeftButton);
    }
    ASSERT_FALSE(onUiThread.empty());
    EXPECT_EQ(onUiThread, std::vector<bool>(onUiThread.size(), false));
    // The first paint after the timer came while the packing waited.
    ASSERT_FALSE(watch.captions.isEmpty());
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(caption) + R"( \(\d+%\)$)")
                    .match(watch.captions.front())
                    .hasMatch())
        << watch.captions.front().toStdString();
    EXPECT_EQ(form.windowTitle(), caption);
    EXPECT_TRUE(Answers.Boxes.empty());
    EXPECT_FALSE(form.isVisible());
}

// The "Confirm" box at a close: a question with Yes, No and Cancel; Enter
// answers Yes (the save), Esc answers Cancel (the window stays).
TEST_F(TSaveCloseWindowTest, TheConfirmBoxTakesEnterAsYesAndEscAsCancel)
{
    for (const bool enter : {true, false}) {
        SCOPED_TRACE(enter ? "Enter" : "Esc");
        TMainWindow& form = OpenAndEdit(true);
        Answers.PressBoxKey(enter ? Qt::Key_Return : Qt::Key_Escape);
        form.close();
        ASSERT_EQ(Answers.Boxes.size(), 1u);
        EXPECT_EQ(Answers.Boxes[0].title, "Confirm");
        EXPECT_EQ(Answers.Boxes[0].icon, QMessageBox::Question);
        EXPECT_EQ(Answers.Boxes[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(Answers.Boxes[0].text, "Save changes to \"book.epub\"?");
        EXPECT_EQ(form.isVisible(), !enter);
        EXPECT_EQ(ReadFile(Book) != Original, enter);
        if (!enter)
            QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
        Answers.Boxes.clear();
        Form.reset();
    }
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

class TSignalEndTest : public TSaveCloseWindowTest, public ::testing::WithParamInterface<TEnd> {};

// SIGTERM, SIGHUP, SIGINT and the end of the event loop close without a
// question; changes not saved keep the work folder, whose path goes to stderr.
TEST_P(TSignalEndTest, ClosesWithoutAQuestionAndKeepsUnsavedEdits)
{
    const TEnd& end = GetParam();
    TMainWindow& form = end.edit ? OpenAndEdit(end.tick) : OpenWindow({MakeBook("book.epub", SmallBook)});
    if (!end.edit) {
        Book = form.Form().GetEpubFileName();
        Original = ReadFile(Book);
        Work = form.Form().GetWorkFolder();
    }
    const TTree workTree = ReadTree(Work);
    ::testing::internal::CaptureStderr();
    end.end(form);
    ASSERT_TRUE(WaitUntil([&] { return !form.isVisible(); }));
    const std::string printed = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(form.IsChecking());
    EXPECT_EQ(form.Form().GetFileList(), nullptr);
    EXPECT_EQ(ReadFile(Book), Original);
    if (end.edit) {
        EXPECT_EQ(ReadTree(Work), workTree);
        EXPECT_EQ(ReadFile(Work + Chapter), Edited);
        EXPECT_NE(printed.find("The changes to \"" + Book + "\" were not saved; they are kept in \"" + Work + "\".\n"),
                  std::string::npos)
            << printed;
    } else {
        EXPECT_FALSE(Platform::StatEntry(Work).found);
        EXPECT_EQ(printed.find(Work), std::string::npos) << printed;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, TSignalEndTest,
    ::testing::Values(TEnd{"SIGTERM", true, true, [](TMainWindow&) { raise(SIGTERM); }},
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

}  // namespace
