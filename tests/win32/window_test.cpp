// The Win32 window's shape, its keys, its boxes and its timer, driven
// through window messages.
#include "window_fixture.h"

#include "platform/platform.h"
#include "platform/shared/utf16.h"
#include "support/faults.h"
#include "support/tempdir.h"
#include "support/zipcheck.h"

#include <windows.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

using namespace Win32WindowTest;

namespace {

// A control's place in its window's client area.
RECT ClientRectOf(HWND control)
{
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

LOGFONTW FontOf(HWND window)
{
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font;
}

// The width `caption` takes in `button` at `dpi`: its text in the button's
// font ("&" marking the accelerator), inside the button's 3-D edge and focus
// rectangle on each side.
LONG CaptionWidth(HWND button, const std::string& caption, UINT dpi)
{
    const std::wstring text = Platform::Wide(caption);
    RECT rect{0, 0, 0, 0};
    HDC dc = GetDC(button);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
    DrawTextW(dc, text.c_str(), int(text.size()), &rect, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(button, dc);
    return rect.right - rect.left +
           2 * (GetSystemMetricsForDpi(SM_CXEDGE, dpi) + GetSystemMetricsForDpi(SM_CXFOCUSBORDER, dpi));
}

// At `dpi`, every button keeps the layout's left and top (scaled), is at
// least the layout's width and wide enough for each of its captions, and no
// more than a small margin wider than they need; what stands right of a
// widened button on its row moves as much (the bottom row keeps its gaps),
// and the client area widens as much.
void ExpectEveryCaptionWhole(const TMainWindow& form, UINT dpi)
{
    const auto scaled = [dpi](LONG pixels) -> LONG { return MulDiv(pixels, int(dpi), 96); };
    struct TButtonPlace {
        TControl control;
        LONG left, top, width, height;
        std::vector<std::string> captions;
    };
    const TButtonPlace buttons[] = {
        {TControl::EditBtn, 254, 30, 148, 22, {"&Edit File..."}},
        {TControl::ChooseEditorButton, 254, 110, 148, 22, {"&Choose Editor..."}},
        {TControl::ViewAllBtn, 254, 182, 148, 22, {"&View All in File Manager..."}},
        {TControl::PreviewBtn, 12, 230, 148, 22, {"Previe&w in eBook Reader..."}},
        {TControl::SaveBtn, 214, 230, 90, 22, {"&Save Changes"}},
        {TControl::CancelBtn, 312, 230, 90, 22, {"Close", "Cancel Changes"}},
    };
    LONG widening = 0;
    for (const TButtonPlace& b : buttons) {
        SCOPED_TRACE(b.captions.front() + " at " + std::to_string(dpi) + " DPI");
        HWND button = form.ControlHandle(b.control);
        const RECT rect = ClientRectOf(button);
        const LONG width = rect.right - rect.left;
        std::cout << b.captions.front() << " at " << dpi << " DPI: " << width << " wide at " << rect.left << "\n";
        EXPECT_EQ(rect.top, scaled(b.top));
        EXPECT_EQ(rect.bottom - rect.top, scaled(b.height));
        EXPECT_GE(width, scaled(b.width));
        LONG widest = 0;
        for (const std::string& caption : b.captions) {
            widest = std::max(widest, CaptionWidth(button, caption, dpi));
            EXPECT_LE(CaptionWidth(button, caption, dpi), width) << caption << " clipped";
        }
        EXPECT_LE(width, std::max(scaled(b.width), widest + scaled(12))) << "wider than its captions need";
        widening = std::max(widening, rect.right - (scaled(b.left) + scaled(b.width)));
    }
    for (const TControl control : {TControl::EditBtn, TControl::ChooseEditorButton, TControl::ViewAllBtn})
        EXPECT_EQ(ClientRectOf(form.ControlHandle(control)).left, scaled(254));
    const RECT preview = ClientRectOf(form.ControlHandle(TControl::PreviewBtn));
    const RECT save = ClientRectOf(form.ControlHandle(TControl::SaveBtn));
    const RECT cancel = ClientRectOf(form.ControlHandle(TControl::CancelBtn));
    EXPECT_EQ(preview.left, scaled(12));
    EXPECT_EQ(save.left - preview.right, scaled(214) - (scaled(12) + scaled(148)));
    EXPECT_EQ(cancel.left - save.right, scaled(312) - (scaled(214) + scaled(90)));
    // The window's outer size for that client size at `dpi` (in a test that
    // only tells the window of a new DPI, its frame is still drawn at 96).
    RECT expected{0, 0, scaled(412) + widening, scaled(261)};
    AdjustWindowRectExForDpi(&expected, DWORD(GetWindowLongW(form.Handle(), GWL_STYLE)), FALSE,
                             DWORD(GetWindowLongW(form.Handle(), GWL_EXSTYLE)), dpi);
    RECT window;
    GetWindowRect(form.Handle(), &window);
    EXPECT_EQ(window.right - window.left, expected.right - expected.left);
    EXPECT_EQ(window.bottom - window.top, expected.bottom - expected.top);
}

}  // namespace

// At 96 DPI (the tests run unaware of DPI) every control stands where the
// form puts it, the buttons widened where their captions need it, in 8-pt
// "MS Shell Dlg 2", in a window that has the help and close buttons and
// cannot be resized.
TEST_F(TWin32WindowTest, LaysOutTheFormAt96Dpi)
{
    Form = std::make_unique<TMainWindow>(std::vector<std::string>{});
    HWND window = Form->Handle();
    ASSERT_EQ(GetDpiForWindow(window), 96u);

    EXPECT_EQ(TextOf(window), "Quorl EPUB");
    ExpectEveryCaptionWhole(*Form, 96);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.bottom, 261);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_CONTEXTHELP);

    struct TPlace {
        TControl control;
        LONG left, top, width, height;  // 0 x 0: sized to the text
        std::string caption;
    };
    const TPlace places[] = {
        {TControl::FilesLbl, 12, 10, 0, 0, "&Files:"},
        {TControl::LstBx, 12, 30, 233, 173, ""},
        {TControl::EditBtn, 254, 30, 148, 22, "&Edit File..."},
        {TControl::EditorLabel, 254, 70, 0, 0, "Edit with:"},
        {TControl::ChooseEditorButton, 254, 110, 148, 22, "&Choose Editor..."},
        {TControl::ViewAllBtn, 254, 182, 148, 22, "&View All in File Manager..."},
        {TControl::PreviewBtn, 12, 230, 148, 22, "Previe&w in eBook Reader..."},
        {TControl::SaveBtn, 214, 230, 90, 22, "&Save Changes"},
        {TControl::CancelBtn, 312, 230, 90, 22, "Close"},
    };
    for (const TPlace& place : places) {
        SCOPED_TRACE(place.caption);
        HWND control = Control(place.control);
        const RECT rect = ClientRectOf(control);
        const bool button = place.width && place.control != TControl::LstBx;
        // A button's width, and the left of one pushed by a wider one, are
        // the fit's (ExpectEveryCaptionWhole).
        if (place.control != TControl::SaveBtn && place.control != TControl::CancelBtn) {
            EXPECT_EQ(rect.left, place.left);
        }
        EXPECT_EQ(rect.top, place.top);
        if (place.control == TControl::LstBx) {
            // The list shows whole items only: its height may be cut to them.
            EXPECT_EQ(rect.right - rect.left, place.width);
            EXPECT_LE(rect.bottom - rect.top, place.height);
        } else if (!button) {
            EXPECT_GT(rect.right - rect.left, 0) << "a label sized to its text";
        }
        if (place.control != TControl::LstBx) {
            EXPECT_EQ(TextOf(control), place.caption);
        }
        const LOGFONTW font = FontOf(control);
        EXPECT_EQ(std::wstring(font.lfFaceName), L"MS Shell Dlg 2");
        EXPECT_EQ(font.lfHeight, -MulDiv(8, 96, 72));
        EXPECT_EQ(font.lfWeight, FW_NORMAL);
        const LONG controlStyle = GetWindowLongW(control, GWL_STYLE);
        if (button) {
            EXPECT_EQ(controlStyle & BS_TYPEMASK, BS_PUSHBUTTON) << "no default button";
        }
    }
    EXPECT_EQ(FontOf(Control(TControl::EditorLabel2)).lfWeight, FW_BOLD);
    const LONG listStyle = GetWindowLongW(Control(TControl::LstBx), GWL_STYLE);
    EXPECT_TRUE(listStyle & LBS_NOTIFY);
    EXPECT_FALSE(listStyle & (LBS_NOINTEGRALHEIGHT | LBS_SORT | LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
    EXPECT_FALSE(IsWindowEnabled(Control(TControl::SaveBtn)));
    EXPECT_TRUE(IsWindowEnabled(Control(TControl::EditBtn)));
    EXPECT_TRUE(Form->IsChecking());
}

// Tab goes through the list and the enabled buttons in the form's order and
// back to the list; Alt+F puts the focus on the list.
TEST_F(TWin32WindowTest, TabVisitsListAndButtonsInTheFormsOrderAndAltFFocusesTheList)
{
    OpenWindow({MakeBook("book.epub", SmallStyledBook)});
    SetFocus(Control(TControl::LstBx));
    ASSERT_EQ(GetFocus(), Control(TControl::LstBx));

    // SaveBtn is disabled until a change is seen, so Tab passes it by.
    for (const TControl next : {TControl::EditBtn, TControl::ChooseEditorButton, TControl::ViewAllBtn,
                                TControl::PreviewBtn, TControl::CancelBtn, TControl::LstBx}) {
        PressKey(WM_KEYDOWN, VK_TAB);
        EXPECT_EQ(GetFocus(), Control(next)) << TextOf(GetFocus());
    }

    SetFocus(Control(TControl::PreviewBtn));
    PressKey(WM_SYSCHAR, 'f');
    EXPECT_EQ(GetFocus(), Control(TControl::LstBx));
}

// Alt with a button's letter presses it: after a change, Alt+S saves the
// book and closes the window.
TEST_F(TWin32WindowTest, AltAndAButtonsLetterPressesIt)
{
    // The sample book, so that epubcheck can judge the saved one.
    const std::string book = Books() + "sample.epub";
    TestSupport::WriteFile(book, TestSupport::ReadFile(std::string(QUORL_SOURCE_DIR) + "/examples/sample.epub"));
    OpenWindow({book});
    const std::string work = Form->Form().GetWorkFolder();
    ASSERT_FALSE(work.empty());
    const std::string style = "p { margin: 0 } /* saved with Alt+S */\n";
    TestSupport::WriteFile(work + "OEBPS/Styles/style.css", style);
    SendMessageW(Form->Handle(), WM_TIMER, 1, 0);
    ASSERT_TRUE(IsWindowEnabled(Control(TControl::SaveBtn)));

    SetFocus(Control(TControl::LstBx));
    PressKey(WM_SYSCHAR, 's');
    EXPECT_TRUE(WaitUntil([this] { return !Form->IsOpen(); }));
    EXPECT_FALSE(Platform::StatEntry(work).found);
    TestSupport::TZipLayout layout;
    ASSERT_TRUE(TestSupport::ReadZipLayout(TestSupport::ReadFile(book), layout));
    const auto saved = std::find_if(layout.entries.begin(), layout.entries.end(), [](const TestSupport::TZipRecord& r) {
        return r.name == "OEBPS/Styles/style.css";
    });
    ASSERT_NE(saved, layout.entries.end());
    EXPECT_EQ(TestSupport::Inflate(saved->data), style);
    TestSupport::ExpectEpubcheckAccepts(book);
}

// While the book is written on another thread, the window's thread answers
// its messages (here the caption asked for by the packing's thread), the
// caption shows the percent done, no button is offered, and the end of the
// session is held off until the save is done.
TEST_F(TWin32WindowTest, TheSaveRunsOffTheWindowsThreadWhichShowsHowFarItIs)
{
    if (Platform::ProcessorCount() == 1)
        GTEST_SKIP() << "with one processor the save runs on the window's thread";
    const std::string book = MakeBook("book.epub", SmallStyledBook);
    OpenWindow({book});
    const std::string caption = TextOf(Form->Handle());
    TestSupport::WriteFile(Form->Form().GetWorkFolder() + "OEBPS/new.css", "a {}");
    SendMessageW(Form->Handle(), WM_TIMER, 1, 0);
    ASSERT_TRUE(IsWindowEnabled(Control(TControl::SaveBtn)));

    const DWORD windowThread = GetCurrentThreadId();
    std::vector<bool> onWindowThread;
    std::vector<bool> enabledDuring;  // the buttons while the book is written
    std::string shown;
    LRESULT endAnswer = TRUE;
    {
        TestSupport::TFaultScope watch(-1, 0, [&](Platform::TFaultPoint) {
            onWindowThread.push_back(GetCurrentThreadId() == windowThread);
            if (!onWindowThread.back() && shown.empty()) {
                for (const TControl button : {TControl::EditBtn, TControl::ChooseEditorButton, TControl::ViewAllBtn,
                                              TControl::PreviewBtn, TControl::SaveBtn, TControl::CancelBtn})
                    enabledDuring.push_back(IsWindowEnabled(Control(button)) != FALSE);
                // Sent to the window's thread, which answers between pumps.
                shown = TextOf(Form->Handle());
                endAnswer = SendMessageW(Form->Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
            }
        });
        SendMessageW(Control(TControl::SaveBtn), BM_CLICK, 0, 0);
        EXPECT_TRUE(WaitUntil([this] { return !Form->IsOpen(); }));
    }
    ASSERT_FALSE(onWindowThread.empty());
    EXPECT_EQ(onWindowThread, std::vector<bool>(onWindowThread.size(), false));
    EXPECT_TRUE(
        std::regex_match(shown, std::regex(std::regex_replace(caption, std::regex("[.]"), "[.]") + R"( \(\d+%\))")))
        << shown;
    EXPECT_EQ(endAnswer, FALSE);
    EXPECT_EQ(enabledDuring, std::vector<bool>(6, false));
    EXPECT_NE(TestSupport::ReadFile(book).find("OEBPS/new.css"), std::string::npos);
}

// Enter, the keypad's Enter and Space press the focused button: Choose
// Editor's dialog comes up for each.
TEST_F(TWin32WindowTest, EnterOrSpaceOnAFocusedButtonPressesIt)
{
    OpenWindow({MakeBook("book.epub", SmallStyledBook)});
    struct TKey {
        std::vector<UINT> messages;
        WPARAM key;
        bool extended;
        const char* name;
    };
    for (const TKey& k :
         {TKey{{WM_KEYDOWN}, VK_RETURN, false, "Enter"}, TKey{{WM_KEYDOWN}, VK_RETURN, true, "keypad Enter"},
          TKey{{WM_KEYDOWN, WM_KEYUP}, VK_SPACE, false, "Space"}}) {
        SCOPED_TRACE(k.name);
        SetFocus(Control(TControl::ChooseEditorButton));
        ASSERT_EQ(GetFocus(), Control(TControl::ChooseEditorButton));
        Answers->Boxes.clear();
        Answers->Press(IDCANCEL);
        for (const UINT message : k.messages)
            PressKey(message, k.key, k.extended);
        EXPECT_TRUE(WaitUntil([this] { return Answers->AllUsed(); }));
        ASSERT_EQ(Answers->Boxes.size(), 1u);
        EXPECT_EQ(Answers->Boxes[0].title, "Choose Text Editor");
    }
    EXPECT_TRUE(Form->IsOpen());
}

// Esc presses CancelBtn, under either caption: the window closes, the timer
// stops, the work folder is wiped and the book is left as it was.
TEST_F(TWin32WindowTest, EscClosesLikeCancelBtnBeforeAndAfterAChange)
{
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change ? "after a change" : "unchanged");
        const std::string book = MakeBook(change ? "changed.epub" : "same.epub", SmallStyledBook);
        const std::string bytes = TestSupport::ReadFile(book);
        OpenWindow({book});
        const std::string work = Form->Form().GetWorkFolder();
        ASSERT_FALSE(work.empty());
        if (change) {
            TestSupport::WriteFile(work + "OEBPS/new.css", "a {}");
            SendMessageW(Form->Handle(), WM_TIMER, 1, 0);
            ASSERT_EQ(TextOf(Control(TControl::CancelBtn)), "Cancel Changes");
        }
        SetFocus(Control(TControl::LstBx));
        PressKey(WM_KEYDOWN, VK_ESCAPE);
        EXPECT_TRUE(WaitUntil([this] { return !Form->IsOpen(); }));
        EXPECT_FALSE(Form->IsChecking());
        EXPECT_FALSE(Form->Form().IsModified());
        EXPECT_EQ(Form->Form().GetFileList(), nullptr);
        EXPECT_FALSE(Platform::StatEntry(work).found);
        EXPECT_EQ(TestSupport::ReadFile(book), bytes);
        Form.reset();
    }
}

// The close button after a change asks "Confirm" in a message box with Yes,
// No and Cancel; each answer does what it says.
TEST_F(TWin32WindowTest, TheCloseQuestionIsAMessageBoxWhoseAnswerDecides)
{
    struct TCase {
        int answer;
        bool closes;
        bool saved;
    };
    for (const TCase& c : {TCase{IDCANCEL, false, false}, TCase{IDNO, true, false}, TCase{IDYES, true, true}}) {
        SCOPED_TRACE(c.answer);
        const std::string book = MakeBook("asked" + std::to_string(c.answer) + ".epub", SmallStyledBook);
        OpenWindow({book});
        const std::string work = Form->Form().GetWorkFolder();
        TestSupport::WriteFile(work + "OEBPS/new.css", "a {}");
        SendMessageW(Form->Handle(), WM_TIMER, 1, 0);

        Answers->Boxes.clear();
        Answers->Press(c.answer);
        SendMessageW(Form->Handle(), WM_CLOSE, 0, 0);
        EXPECT_TRUE(Answers->AllUsed());
        ASSERT_EQ(Answers->Boxes.size(), 1u);
        EXPECT_EQ(Answers->Boxes[0].title, "Confirm");
        EXPECT_EQ(Answers->Boxes[0].text, "Save changes to \"asked" + std::to_string(c.answer) + ".epub\"?");
        EXPECT_EQ(Answers->Boxes[0].buttons, (std::vector<int>{IDYES, IDNO, IDCANCEL}));
        EXPECT_EQ(Form->IsOpen(), !c.closes);
        EXPECT_EQ(Platform::StatEntry(work).found, !c.closes);
        EXPECT_EQ(TestSupport::ReadFile(book).find("OEBPS/new.css") != std::string::npos, c.saved);
        Form.reset();
    }
}

// A file changed in the work folder turns "Close" into "Cancel Changes" and
// enables "Save Changes" at the next tick; before a book is open ticks
// change nothing.
TEST_F(TWin32WindowTest, AChangedFileTurnsCancelChangesOnAtTheNextTick)
{
    Form = std::make_unique<TMainWindow>(std::vector<std::string>{});
    SendMessageW(Form->Handle(), WM_TIMER, 1, 0);
    EXPECT_EQ(TextOf(Control(TControl::CancelBtn)), "Close");
    EXPECT_FALSE(IsWindowEnabled(Control(TControl::SaveBtn)));
    Form.reset();

    OpenWindow({MakeBook("book.epub", SmallStyledBook)});
    SendMessageW(Form->Handle(), WM_TIMER, 1, 0);
    EXPECT_EQ(TextOf(Control(TControl::CancelBtn)), "Close");
    TestSupport::WriteFile(Form->Form().GetWorkFolder() + "OEBPS/chapter1.xhtml", "<html>two</html>");
    SendMessageW(Form->Handle(), WM_TIMER, 1, 0);
    EXPECT_EQ(TextOf(Control(TControl::CancelBtn)), "Cancel Changes");
    EXPECT_TRUE(IsWindowEnabled(Control(TControl::SaveBtn)));
    EXPECT_TRUE(Form->Form().IsModified());
}

// The book's files fill the list, each item tagged with its index.
TEST_F(TWin32WindowTest, TheListShowsTheBooksFilesTaggedWithTheirIndex)
{
    OpenWindow({MakeBook("book.epub", SmallStyledBook)});
    HWND list = Control(TControl::LstBx);
    std::vector<std::string> texts;
    const int count = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[512] = {};
        SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(Platform::Utf8(text, wcslen(text)));
        EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, WPARAM(i), 0), i);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"META-INF/container.xml", "OEBPS/chapter1.xhtml", "OEBPS/content.opf",
                                               "OEBPS/style.css"}));
    EXPECT_EQ(TextOf(Form->Handle()), "Quorl EPUB - book.epub");
}

// "Open EPUB" and "Choose Text Editor" are the system's file dialogs with
// their titles; cancelling "Open EPUB" closes the window.
TEST_F(TWin32WindowTest, TheTwoFileDialogsAreTheSystemsWithTheirTitles)
{
    Answers->Press(IDCANCEL);
    OpenWindow({});
    EXPECT_TRUE(WaitUntil([this] { return !Form->IsOpen(); }));
    Form.reset();

    OpenWindow({MakeBook("book.epub", SmallStyledBook)});
    Answers->Press(IDCANCEL);
    PostMessageW(Form->Handle(), WM_COMMAND,
                 MAKEWPARAM(TMainWindow::ControlId(TControl::ChooseEditorButton), BN_CLICKED),
                 reinterpret_cast<LPARAM>(Control(TControl::ChooseEditorButton)));
    EXPECT_TRUE(WaitUntil([this] { return Answers->AllUsed(); }));
    ASSERT_EQ(Answers->Boxes.size(), 2u);
    EXPECT_EQ(Answers->Boxes[0].title, "Open EPUB");
    EXPECT_EQ(Answers->Boxes[1].title, "Choose Text Editor");
    for (const TShownBox& dialog : Answers->Boxes)
        EXPECT_EQ(dialog.buttons, (std::vector<int>{IDOK, IDCANCEL}));
    EXPECT_TRUE(Form->IsOpen());
}

// A file that the form's check refuses is named in a box titled as the
// dialog, and the dialog stays open for another choice.
TEST_F(TWin32WindowTest, AFileTheCheckRefusesKeepsTheDialogOpen)
{
    OpenWindow({MakeBook("book.epub", SmallStyledBook)});
    const std::string editor = Form->Form().GetEditorPath();
    const std::string notes = Books() + "notes.txt";
    TestSupport::WriteFile(notes, "not a program");
    std::string typed = notes;
    std::replace(typed.begin(), typed.end(), '/', '\\');
    Answers->ChooseFile(typed);
    Answers->Press(IDOK);      // the refusal
    Answers->Press(IDCANCEL);  // the dialog, still open
    PostMessageW(Form->Handle(), WM_COMMAND,
                 MAKEWPARAM(TMainWindow::ControlId(TControl::ChooseEditorButton), BN_CLICKED),
                 reinterpret_cast<LPARAM>(Control(TControl::ChooseEditorButton)));
    EXPECT_TRUE(WaitUntil([this] { return Answers->AllUsed(); }));
    ASSERT_EQ(Answers->Boxes.size(), 3u);
    EXPECT_EQ(Answers->Boxes[1].title, "Choose Text Editor");
    EXPECT_NE(Answers->Boxes[1].text.find("notes.txt"), std::string::npos) << Answers->Boxes[1].text;
    EXPECT_NE(Answers->Boxes[1].text.find("This file is not a program that you may run."), std::string::npos);
    EXPECT_EQ(Answers->Boxes[2].title, "Choose Text Editor");
    EXPECT_EQ(Form->Form().GetEditorPath(), editor);
}

// Moved to a monitor of another DPI, the window takes the place that Windows
// suggests, makes its font for the new DPI, places its controls again fitted
// to their captions in that font, and takes the size that holds them.
TEST_F(TWin32WindowTest, ANewDpiScalesTheControlsAndTheFont)
{
    Form = std::make_unique<TMainWindow>(std::vector<std::string>{});
    const RECT suggested{100, 50, 100 + 640, 50 + 420};
    SendMessageW(Form->Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT window;
    GetWindowRect(Form->Handle(), &window);
    EXPECT_EQ(window.left, suggested.left);
    EXPECT_EQ(window.top, suggested.top);
    ExpectEveryCaptionWhole(*Form, 144);
    // 150 %: 254, 30, 148 x 22 becomes 381, 45, 222 x 33.
    const RECT edit = ClientRectOf(Control(TControl::EditBtn));
    EXPECT_EQ(edit.left, 381);
    EXPECT_EQ(edit.top, 45);
    EXPECT_EQ(edit.right - edit.left, 222);
    EXPECT_EQ(edit.bottom - edit.top, 33);
    for (const TControl control : {TControl::EditBtn, TControl::LstBx, TControl::EditorLabel2})
        EXPECT_EQ(FontOf(Control(control)).lfHeight, -MulDiv(8, 144, 72));
    EXPECT_EQ(FontOf(Control(TControl::EditorLabel2)).lfWeight, FW_BOLD);
}
