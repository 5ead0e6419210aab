// What the Win32 window tests share: a private desktop for each test, the
// window driven through its messages as the message loop delivers them, and
// message boxes answered from a thread timer while they are up.
#pragma once

#include "app/win32/main_window.h"
#include "support/desktop.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Win32WindowTest {

using TestSupport::SmallStyledBook;

// What a message box showed, and its buttons.
struct TShownBox {
    std::string title;
    std::string text;
    std::vector<int> buttons;  // IDOK, IDYES, IDNO, IDCANCEL that it has
    int defaultButton = 0;     // the one of them drawn as the default; 0: none
};

// What the box or dialog `box` shows: its title, its message (the longest
// text of its labels) and its buttons.
TShownBox DescribeBox(HWND box);

// Answers the message boxes of this thread in the order they come up, from
// a thread timer that the boxes' own loops run. A box that comes up with no
// answer waiting fails the test and is answered with its last button.
class TBoxAnswers {
public:
    TBoxAnswers();
    ~TBoxAnswers();
    TBoxAnswers(const TBoxAnswers&) = delete;
    TBoxAnswers& operator=(const TBoxAnswers&) = delete;

    // Records the next box (into Boxes) and presses its button `answer`.
    void Press(int answer) { Answers.push_back({answer, ""}); }
    // Types `name` into the next file dialog's name field and presses Open.
    void ChooseFile(const std::string& name) { Answers.push_back({IDOK, name}); }
    bool AllUsed() const { return Answers.empty(); }

    std::vector<TShownBox> Boxes;

private:
    static void CALLBACK Poll(HWND, UINT, UINT_PTR, DWORD);
    struct TAnswer {
        int button;
        std::string typed;  // the file dialog's name field; empty: left as it is
    };
    void AnswerOne(HWND box);
    std::deque<TAnswer> Answers;
    UINT_PTR Timer = 0;
};

class TWin32WindowTest : public TestSupport::TPrivateDesktopTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A window on these arguments, shown; returns once the open has run.
    TMainWindow& OpenWindow(const std::vector<std::string>& arguments);
    // Delivers messages as the loop does until `done` holds; false after 20 s without.
    bool WaitUntil(const std::function<bool()>& done);
    // Posts a key to the control that has the focus and delivers it;
    // `extended`: a key of the extended set (the keypad's Enter).
    void PressKey(UINT message, WPARAM key, bool extended = false);

    HWND Control(TControl control) const { return Form->ControlHandle(control); }
    std::string TextOf(HWND window) const;

    std::unique_ptr<TMainWindow> Form;
    std::unique_ptr<TBoxAnswers> Answers;
};

}  // namespace Win32WindowTest
