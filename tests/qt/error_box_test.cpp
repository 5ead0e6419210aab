// The application object: the general error box, its name, font and icon,
// and Qt's own options taken off the command line.
#include "window_fixture.h"

#include "app/core/guarded.h"
#include "app/qt/application.h"
#include "platform/platform.h"

#include <QFont>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace WindowTest;

TEST_F(TWindowTest, RaisedErrorsShowInTheGeneralErrorBoxWithTheFullStopRule)
{
    struct TCase {
        std::function<void()> raise;
        const char* shown;
    };
    const TCase cases[] = {
        {[] { throw Platform::EPlatformError("Cannot create file /x/chapter1.xhtml"); },
         "Cannot create file /x/chapter1.xhtml."},
        {[] { throw Platform::EPlatformError("Cannot open file /x/y2"); }, "Cannot open file /x/y2."},
        {[] { throw Platform::EPlatformError("Invalid data type for ''"); }, "Invalid data type for ''"},
        {[] { throw Platform::EPlatformError("Ends with a full stop."); }, "Ends with a full stop."},
        {[] { throw Platform::EPlatformError("In brackets (x)"); }, "In brackets (x)"},
        {[] { throw Platform::EOutOfMemory(); }, "Out of memory."},
        {[] { throw std::bad_alloc(); }, "Out of memory."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.shown);
        Answers.PressBoxButton();
        EXPECT_FALSE(RunGuarded(c.raise, ShowGeneralError));
        ASSERT_EQ(Answers.Boxes.size(), 1u);
        EXPECT_EQ(Answers.Boxes[0].title, "Error");
        EXPECT_EQ(Answers.Boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(Answers.Boxes[0].buttons, QMessageBox::Ok);
        EXPECT_EQ(Answers.Boxes[0].text.toStdString(), c.shown);
        Answers.Boxes.clear();
    }
    EXPECT_TRUE(RunGuarded([] {}, ShowGeneralError));
}

// A handler that did not guard itself: the application object still shows
// the error, and the event loop goes on.
TEST_F(TWindowTest, AnErrorLeavingAnUnguardedHandlerIsShownAndTheProgramGoesOn)
{
    Answers.PressBoxButton();
    bool after = false;
    QTimer::singleShot(0, [] { throw Platform::EPlatformError("Cannot open file /nowhere"); });
    QTimer::singleShot(1, [&after] { after = true; });
    ASSERT_TRUE(WaitUntil([&] { return after && Answers.AllUsed(); }));
    ASSERT_EQ(Answers.Boxes.size(), 1u);
    EXPECT_EQ(Answers.Boxes[0].text, "Cannot open file /nowhere.");
}

// A window whose making raises.
class TUnmakeableWindow : public QWidget {
public:
    TUnmakeableWindow() { throw Platform::EPlatformError("Cannot open file /settings"); }
};

// An error while the window is being made shows in the general error box
// and gives no window, never an end by std::terminate; a window that can be
// made is given back without a box.
TEST_F(TWindowTest, AnErrorWhileTheWindowIsMadeShowsInTheGeneralErrorBox)
{
    Answers.PressBoxButton();
    EXPECT_EQ(MakeWindowGuarded<TUnmakeableWindow>(), nullptr);
    ASSERT_TRUE(Answers.AllUsed());
    ASSERT_EQ(Answers.Boxes.size(), 1u);
    EXPECT_EQ(Answers.Boxes[0].title, "Error");
    EXPECT_EQ(Answers.Boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(Answers.Boxes[0].text, "Cannot open file /settings.");

    const std::unique_ptr<TMainWindow> form = MakeWindowGuarded<TMainWindow>(std::vector<std::string>{});
    EXPECT_NE(form, nullptr);
    EXPECT_EQ(Answers.Boxes.size(), 1u);
}

// Runs in a process of its own: the application object is made here, from a
// command line with Qt's options in it.
TEST(ApplicationTest, TakesQtsOptionsOffTheCommandLineAndNamesItself)
{
    if (QApplication::instance())
        GTEST_SKIP() << "another test of this process made the application object";
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char program[] = "quorl_epub", style[] = "-style", fusion[] = "fusion", book[] = "my book.epub";
    char* argv[] = {program, style, fusion, book, nullptr};
    int argc = 4;
    TApplication application(argc, argv);
    ASSERT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "my book.epub");
    EXPECT_EQ(QApplication::applicationName(), "quorl_epub");
    EXPECT_EQ(QApplication::font().pointSize(), 8);
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_EQ(QApplication::windowIcon().availableSizes().size(), 5);
}
