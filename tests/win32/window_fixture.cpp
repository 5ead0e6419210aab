#include "window_fixture.h"

#include "platform/shared/utf16.h"

#include <dlgs.h>

#include <cwchar>

namespace Win32WindowTest {

namespace {

constexpr UINT PollMs = 20;
constexpr DWORD WaitStepMs = 20;
constexpr int WaitSteps = 1000;  // 20 s

TBoxAnswers* CurrentAnswers = nullptr;

BOOL CALLBACK FindBox(HWND window, LPARAM found)
{
    wchar_t className[16] = {};
    if (IsWindowVisible(window) && GetClassNameW(window, className, 16) && std::wcscmp(className, L"#32770") == 0) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

std::string WindowText(HWND window)
{
    wchar_t text[2048] = {};
    const int length = GetWindowTextW(window, text, 2048);
    return Platform::Utf8(text, std::size_t(length));
}

// The longest text of the box's labels: its message.
BOOL CALLBACK FindMessage(HWND child, LPARAM found)
{
    wchar_t className[16] = {};
    auto& text = *reinterpret_cast<std::string*>(found);
    if (GetClassNameW(child, className, 16) && _wcsicmp(className, L"STATIC") == 0) {
        const std::string label = WindowText(child);
        if (label.size() > text.size())
            text = label;
    }
    return TRUE;
}

// Delivers the messages that wait now, as the program's message loop does
// (RunMessageLoop), and returns.
void DeliverWaitingMessages(const TMainWindow& window)
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (window.IsOpen() && IsDialogMessageW(window.Handle(), &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

TBoxAnswers::TBoxAnswers()
{
    CurrentAnswers = this;
    Timer = SetTimer(nullptr, 0, PollMs, Poll);
}

TBoxAnswers::~TBoxAnswers()
{
    KillTimer(nullptr, Timer);
    CurrentAnswers = nullptr;
}

void CALLBACK TBoxAnswers::Poll(HWND, UINT, UINT_PTR, DWORD)
{
    if (!CurrentAnswers)
        return;
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
    if (box)
        CurrentAnswers->AnswerOne(box);
}

TShownBox DescribeBox(HWND box)
{
    TShownBox shown;
    shown.title = WindowText(box);
    EnumChildWindows(box, FindMessage, reinterpret_cast<LPARAM>(&shown.text));
    for (int button : {IDOK, IDYES, IDNO, IDCANCEL}) {
        HWND control = GetDlgItem(box, button);
        if (!control)
            continue;
        shown.buttons.push_back(button);
        if ((GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            shown.defaultButton = button;
    }
    return shown;
}

void TBoxAnswers::AnswerOne(HWND box)
{
    const TShownBox shown = DescribeBox(box);
    Boxes.push_back(shown);
    // A box that no answer waits for fails the test and is answered as Esc
    // would, so that the test goes on.
    TAnswer answer{shown.buttons.back(), ""};
    if (Answers.empty()) {
        ADD_FAILURE() << "unexpected box \"" << shown.title << "\": " << shown.text;
    } else {
        answer = Answers.front();
        Answers.pop_front();
    }
    // The explorer-style dialog's name field is the combo box cmb13.
    if (!answer.typed.empty())
        SetDlgItemTextW(box, cmb13, Platform::Wide(answer.typed).c_str());
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer.button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, answer.button)));
}

void TWin32WindowTest::SetUp()
{
    TPrivateDesktopTest::SetUp();
    // Wine makes windows only with an X server to draw them on.
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (!probe)
        GTEST_SKIP() << "no window can be made here (under Wine: no X server to draw on)";
    DestroyWindow(probe);
    Answers = std::make_unique<TBoxAnswers>();
}

void TWin32WindowTest::TearDown()
{
    Form.reset();
    Answers.reset();
}

TMainWindow& TWin32WindowTest::OpenWindow(const std::vector<std::string>& arguments)
{
    Form = std::make_unique<TMainWindow>(arguments);
    Form->Show();
    EXPECT_TRUE(WaitUntil([this] { return !Form->Form().IsOpenPending(); }));
    return *Form;
}

bool TWin32WindowTest::WaitUntil(const std::function<bool()>& done)
{
    for (int step = 0; step < WaitSteps && !done(); ++step) {
        DeliverWaitingMessages(*Form);
        if (!done())
            MsgWaitForMultipleObjects(0, nullptr, FALSE, WaitStepMs, QS_ALLINPUT);
    }
    return done();
}

void TWin32WindowTest::PressKey(UINT message, WPARAM key, bool extended)
{
    // Alt is held for a system character, as the keyboard reports it; a
    // released key was down before and goes up.
    LPARAM flags = message == WM_SYSCHAR || message == WM_SYSKEYDOWN ? LPARAM(1) | (LPARAM(1) << 29) : 1;
    if (message == WM_KEYUP)
        flags |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    if (extended)
        flags |= LPARAM(1) << 24;
    PostMessageW(GetFocus() ? GetFocus() : Form->Handle(), message, key, flags);
    DeliverWaitingMessages(*Form);
}

std::string TWin32WindowTest::TextOf(HWND window) const
{
    return WindowText(window);
}

}  // namespace Win32WindowTest
