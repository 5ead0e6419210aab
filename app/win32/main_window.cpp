// The Win32 window: controls, layout, events into the form, and what the
// form asks of its view.
#include "app/win32/main_window.h"

#include "app/core/fitted_layout.h"
#include "app/core/form_layout.h"
#include "app/core/guarded.h"
#include "app/win32/application.h"
#include "app/win32/file_dialog.h"
#include "app/win32/message_box.h"
#include "app/win32/wide_text.h"
#include "platform/platform.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr const wchar_t* WindowClassName = L"QuorlEpubMainWindow";
constexpr UINT_PTR CheckTimerId = 1;
constexpr UINT CheckIntervalMs = 1000;
// Posted once the window was first shown: the form's open runs from the loop.
constexpr UINT ShownMessage = WM_APP + 1;
// Identifiers of the controls: CancelBtn is the window's IDCANCEL, so that
// Esc presses it; the others count up from here.
constexpr int FirstControlId = 100;
constexpr int FontPoints = 8;
constexpr const wchar_t* FontFace = L"MS Shell Dlg 2";
// Room between a button's caption and its focus rectangle, each side, at 96 DPI.
constexpr int ButtonTextMargin = 4;

constexpr DWORD WindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// The title bar's help button; WS_EX_CONTROLPARENT lets the dialog keys
// reach the controls.
constexpr DWORD WindowExStyle = WS_EX_CONTEXTHELP | WS_EX_CONTROLPARENT;

bool TakesTab(TControl control)
{
    return std::find(std::begin(FormTabOrder), std::end(FormTabOrder), control) != std::end(FormTabOrder);
}

// What a button's click means to the form; false for a control that is no button.
bool ClickEventOf(TControl control, TFormEvent& event)
{
    switch (control) {
    case TControl::EditBtn: event = TFormEvent::EditClicked; return true;
    case TControl::ChooseEditorButton: event = TFormEvent::ChooseEditorClicked; return true;
    case TControl::ViewAllBtn: event = TFormEvent::ViewAllClicked; return true;
    case TControl::PreviewBtn: event = TFormEvent::PreviewClicked; return true;
    case TControl::SaveBtn: event = TFormEvent::SaveClicked; return true;
    case TControl::CancelBtn: event = TFormEvent::CancelClicked; return true;
    default: return false;
    }
}

// The system's class, style and extended style of a control of `place`.
struct TControlClass {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};

TControlClass ClassOf(const TControlPlace& place)
{
    switch (place.kind) {
    case TControlKind::Label: {
        // Only a label with an accelerator reads "&" as one; the editor's
        // name is shown as it stands.
        const bool accelerator = std::string(place.caption).find('&') != std::string::npos;
        return {L"STATIC", DWORD(SS_LEFT | (accelerator ? 0 : SS_NOPREFIX)), 0};
    }
    case TControlKind::List:
        // Single selection, unsorted, whole items only (no LBS_NOINTEGRALHEIGHT).
        return {L"LISTBOX", DWORD(LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL), WS_EX_CLIENTEDGE};
    case TControlKind::Button:
        // No button is the default: Enter never presses one unasked.
        return {L"BUTTON", DWORD(BS_PUSHBUTTON), 0};
    }
    return {L"STATIC", 0, 0};
}

// The size of `text` in `font` as a control of `window` draws it.
SIZE TextSize(HWND window, HFONT font, const std::wstring& text, bool prefix)
{
    RECT rect{0, 0, 0, 0};
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font);
    DrawTextW(dc, text.c_str(), int(text.size()), &rect, DT_CALCRECT | DT_SINGLELINE | (prefix ? 0 : DT_NOPREFIX));
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// What a push button at `dpi` draws around its caption, both sides together:
// its 3-D edge, its focus rectangle and the margin inside that.
int ButtonPadding(UINT dpi)
{
    return 2 * (GetSystemMetricsForDpi(SM_CXEDGE, dpi) + GetSystemMetricsForDpi(SM_CXFOCUSBORDER, dpi) +
                MulDiv(ButtonTextMargin, int(dpi), 96));
}

std::wstring WindowText(HWND window)
{
    std::wstring text(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

void RegisterWindowClass(HINSTANCE instance, WNDPROC procedure)
{
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(instance, WindowClassName, &existing))
        return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, L"MAINICON");
    const int smallIcon = GetSystemMetrics(SM_CXSMICON);
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, smallIcon, smallIcon, 0));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = WindowClassName;
    if (!RegisterClassExW(&windowClass))
        throw Platform::EPlatformError("Cannot register the window class: " +
                                       Platform::ErrorText(Platform::LastError()));
}

}  // namespace

TMainWindow::TMainWindow(std::vector<std::string> arguments)
    : Controls(std::size(FormControls), nullptr), Places(std::size(FormControls), TBox{0, 0, 0, 0})
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterWindowClass(instance, WindowProcedure);
    if (!CreateWindowExW(WindowExStyle, WindowClassName, Wide(TMainForm::InitialCaption).c_str(), WindowStyle,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this))
        throw Platform::EPlatformError("Cannot create the window: " + Platform::ErrorText(Platform::LastError()));
    CreateControls();
    const UINT dpi = GetDpiForWindow(Window);
    MakeFonts(dpi);
    PlaceControls(dpi);
    CentreWindow(dpi);
    Checking = SetTimer(Window, CheckTimerId, CheckIntervalMs, nullptr) != 0;
    MainForm = std::make_unique<TMainForm>(static_cast<TMainFormView&>(*this), std::move(arguments));
    EndSignals =
        std::make_unique<Platform::TSessionEndWatcher>([this] { MainForm->Handle(TFormEvent::SessionEnding); });
}

TMainWindow::~TMainWindow()
{
    if (Window)
        DestroyWindow(Window);
    for (HFONT font : {Font, BoldFont})
        if (font)
            DeleteObject(font);
}

void TMainWindow::Show()
{
    ShowWindow(Window, SW_SHOW);
    UpdateWindow(Window);
    SetFocus(ControlHandle(TControl::LstBx));
}

int TMainWindow::ControlId(TControl control)
{
    return control == TControl::CancelBtn ? IDCANCEL : FirstControlId + int(control);
}

HWND TMainWindow::ControlHandle(TControl control) const
{
    return Controls[std::size_t(control)];
}

void TMainWindow::CreateControls()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const TControlPlace& place : FormControls) {
        const TControlClass kind = ClassOf(place);
        const DWORD style = WS_CHILD | WS_VISIBLE | kind.style | (TakesTab(place.control) ? WS_TABSTOP : 0);
        HWND control =
            CreateWindowExW(kind.exStyle, kind.className, Wide(place.caption).c_str(), style, 0, 0, 0, 0, Window,
                            reinterpret_cast<HMENU>(INT_PTR(ControlId(place.control))), instance, nullptr);
        if (!control)
            throw Platform::EPlatformError("Cannot create the window's controls: " +
                                           Platform::ErrorText(Platform::LastError()));
        Controls[std::size_t(place.control)] = control;
    }
    // Tab follows the z-order: each control of the Tab order right after the
    // one before it.
    for (std::size_t i = 1; i < std::size(FormTabOrder); ++i)
        SetWindowPos(ControlHandle(FormTabOrder[i]), ControlHandle(FormTabOrder[i - 1]), 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TMainWindow::MakeFonts(UINT dpi)
{
    const auto make = [dpi](int weight) {
        return CreateFontW(-MulDiv(FontPoints, int(dpi), 72), 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           FontFace);
    };
    HFONT font = make(FW_NORMAL);
    HFONT bold = make(FW_BOLD);
    SendMessageW(Window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (const TControlPlace& place : FormControls)
        SendMessageW(ControlHandle(place.control), WM_SETFONT,
                     reinterpret_cast<WPARAM>(place.control == TControl::EditorLabel2 ? bold : font), TRUE);
    for (HFONT old : {Font, BoldFont})
        if (old)
            DeleteObject(old);
    Font = font;
    BoldFont = bold;
}

void TMainWindow::PlaceControls(UINT dpi)
{
    std::vector<int> needed(std::size(FormControls), 0);
    for (std::size_t i = 0; i < std::size(FormControls); ++i)
        if (FormControls[i].kind == TControlKind::Button)
            needed[i] = NeededButtonWidth(FormControls[i], dpi);
    const TFittedLayout fitted =
        FitToNeededWidths(FormBoxesAt(int(dpi)), needed, ScaleToDpi(FormClientWidth, int(dpi)));
    for (std::size_t i = 0; i < std::size(FormControls); ++i) {
        const TControl control = FormControls[i].control;
        const TBox& box = fitted.boxes[i];
        Places[std::size_t(control)] = box;
        if (FormControls[i].width == 0)
            FitLabel(control, box.left, box.top);
        else
            SetWindowPos(ControlHandle(control), nullptr, box.left, box.top, box.width, box.height,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ClientSize = {fitted.clientWidth, ScaleToDpi(FormClientHeight, int(dpi))};
    UpdateListExtent();
}

int TMainWindow::NeededButtonWidth(const TControlPlace& place, UINT dpi) const
{
    LONG widest = 0;
    for (const std::string& caption : CaptionsOf(place))
        widest = std::max(widest, TextSize(ControlHandle(place.control), Font, Wide(caption), true).cx);
    return int(widest) + ButtonPadding(dpi);
}

void TMainWindow::FitLabel(TControl label, int left, int top)
{
    HWND control = ControlHandle(label);
    const bool prefix = (GetWindowLongW(control, GWL_STYLE) & SS_NOPREFIX) == 0;
    const SIZE size = TextSize(control, label == TControl::EditorLabel2 ? BoldFont : Font, WindowText(control), prefix);
    SetWindowPos(control, nullptr, left, top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainWindow::UpdateListExtent()
{
    HWND list = ControlHandle(TControl::LstBx);
    const int count = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
    LONG widest = 0;
    for (int i = 0; i < count; ++i) {
        std::wstring text(std::size_t(SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0)) + 1, L'\0');
        text.resize(std::size_t(SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()))));
        widest = std::max(widest, TextSize(list, Font, text, false).cx);
    }
    // A little room after the text, as the list draws its items inset.
    SendMessageW(list, LB_SETHORIZONTALEXTENT, WPARAM(widest + MulDiv(6, int(GetDpiForWindow(Window)), 96)), 0);
}

SIZE TMainWindow::FrameSize(UINT dpi) const
{
    RECT frame{0, 0, ClientSize.cx, ClientSize.cy};
    AdjustWindowRectExForDpi(&frame, WindowStyle, FALSE, WindowExStyle, dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

void TMainWindow::CentreWindow(UINT dpi)
{
    const SIZE frame = FrameSize(dpi);
    const int width = frame.cx;
    const int height = frame.cy;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(Window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    SetWindowPos(Window, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------- messages

LRESULT CALLBACK TMainWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* created = static_cast<TMainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        created->Window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* self = reinterpret_cast<TMainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    // No error crosses into the system's code: the last line of defence for
    // code that did not guard itself.
    LRESULT result = 0;
    RunGuarded([&] { result = self->HandleMessage(message, wParam, lParam); }, ShowGeneralError);
    return result;
}

LRESULT TMainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: HandleCommand(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_TIMER: MainForm->Handle(TFormEvent::Tick); return 0;
    case WM_SHOWWINDOW:
        if (wParam && !ShownOnce) {
            ShownOnce = true;
            PostMessageW(Window, ShownMessage, 0, 0);
        }
        break;
    case ShownMessage: MainForm->Handle(TFormEvent::Shown); return 0;
    case WM_HELP:  // F1 anywhere in the window, and the title bar's help button below
        MainForm->Handle(TFormEvent::HelpRequested);
        return TRUE;
    case WM_SYSCOMMAND:
        // The help button: help at once, never the context-help mode and its cursor.
        if ((wParam & 0xFFF0) == SC_CONTEXTHELP) {
            SendMessageW(Window, WM_HELP, 0, 0);
            return 0;
        }
        break;
    case WM_CLOSE:
        if (MainForm->Close(TCloseReason::FromOutside))
            DestroyWindow(Window);
        return 0;
    // The end of the Windows session: a close without the question, the work
    // folder kept when a change was seen. It starts at the query, so that a
    // box that is up is answered and the close done before the session ends;
    // the end itself only finishes what is left. During a long work (a save)
    // the close waits for the work, and so must the session: the query is
    // refused, and the window closes once the work is done.
    case WM_QUERYENDSESSION: MainForm->Handle(TFormEvent::SessionEnding); return MainForm->IsWorking() ? FALSE : TRUE;
    case WM_ENDSESSION:
        if (wParam)
            MainForm->Handle(TFormEvent::SessionEnding);
        return 0;
    case WM_DPICHANGED: {
        const UINT dpi = HIWORD(wParam);
        MakeFonts(dpi);
        PlaceControls(dpi);
        // The place Windows suggests, the size of the layout at the new DPI:
        // the suggested size only scales the old one, and the captions may
        // now need more or less than that.
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        const SIZE frame = FrameSize(dpi);
        SetWindowPos(Window, nullptr, suggested.left, suggested.top, frame.cx, frame.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_NEXTDLGCTL: {
        // The dialog keys move the focus with it, as in a dialog: a label's
        // accelerator focuses the label, then the next control that takes Tab.
        HWND target =
            LOWORD(lParam) ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(Window, GetFocus(), wParam != 0);
        if (target)
            SetFocus(target);
        return 0;
    }
    case WM_SETCURSOR:
        if (BusyDepth > 0) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_DESTROY:
        KillTimer(Window, CheckTimerId);
        Checking = false;
        break;
    case WM_NCDESTROY:
        SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
        Window = nullptr;
        std::fill(Controls.begin(), Controls.end(), nullptr);
        return 0;
    }
    return DefWindowProcW(Window, message, wParam, lParam);
}

void TMainWindow::HandleCommand(int id, int code)
{
    if (id == IDOK) {
        HandleEnter();
        return;
    }
    if (id == ControlId(TControl::LstBx)) {
        if (code == LBN_SELCHANGE)
            MainForm->Handle(TFormEvent::SelectionChanged);
        else if (code == LBN_DBLCLK)
            MainForm->Handle(TFormEvent::ItemActivated);
        return;
    }
    for (const TControlPlace& place : FormControls) {
        TFormEvent event;
        // Esc comes as IDCANCEL with code 0, as a click does.
        if (ControlId(place.control) == id && code == BN_CLICKED && ClickEventOf(place.control, event)) {
            MainForm->Handle(event);
            return;
        }
    }
}

void TMainWindow::HandleEnter()
{
    HWND focus = GetFocus();
    if (focus == ControlHandle(TControl::LstBx)) {
        MainForm->Handle(TFormEvent::ItemActivated);
        return;
    }
    for (const TControlPlace& place : FormControls)
        if (place.kind == TControlKind::Button && ControlHandle(place.control) == focus && IsWindowEnabled(focus))
            SendMessageW(focus, BM_CLICK, 0, 0);
}

// ---------------------------------------------------------------- the view

void TMainWindow::SetCaption(const std::string& caption)
{
    SetWindowTextW(Window, Wide(caption).c_str());
}

void TMainWindow::SetItems(const std::vector<TListItem>& items)
{
    HWND list = ControlHandle(TControl::LstBx);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const TListItem& item : items) {
        // Each item carries its index as its tag.
        const LRESULT index = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item.text).c_str()));
        if (index >= 0)
            SendMessageW(list, LB_SETITEMDATA, WPARAM(index), index);
    }
    UpdateListExtent();
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void TMainWindow::SelectItem(int index)
{
    SendMessageW(ControlHandle(TControl::LstBx), LB_SETCURSEL, WPARAM(index), 0);
}

int TMainWindow::SelectedItem() const
{
    HWND list = ControlHandle(TControl::LstBx);
    const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    return selected == LB_ERR ? -1 : int(SendMessageW(list, LB_GETITEMDATA, WPARAM(selected), 0));
}

void TMainWindow::EnableButton(TControl button, bool enabled)
{
    const HWND control = ControlHandle(button);
    if (!enabled && GetFocus() == control) {
        FocusWhileDisabled = control;
        SetFocus(Window);
    }
    EnableWindow(control, enabled);
    if (enabled && control == FocusWhileDisabled) {
        FocusWhileDisabled = nullptr;
        if (GetFocus() == Window)
            SetFocus(control);
    }
}

void TMainWindow::SetButtonCaption(TControl button, const std::string& caption)
{
    SetWindowTextW(ControlHandle(button), Wide(caption).c_str());
}

void TMainWindow::SetEditorName(const std::string& name)
{
    SetWindowTextW(ControlHandle(TControl::EditorLabel2), Wide(name).c_str());
    const TBox& place = Places[std::size_t(TControl::EditorLabel2)];
    FitLabel(TControl::EditorLabel2, place.left, place.top);
}

TBoxAnswer TMainWindow::ShowBox(TBoxIcon icon, const std::string& title, const std::string& text, TBoxButtons buttons,
                                TBoxAnswer defaultAnswer)
{
    return ShowMessageBox(Window, icon, title, text, buttons, defaultAnswer);
}

bool TMainWindow::ChooseFile(const TFileDialogRequest& request, std::string& path)
{
    return ChooseFileInDialog(Window, request, path);
}

bool TMainWindow::EndModal()
{
    return EndModalWindows();
}

void TMainWindow::SetBusy(bool busy)
{
    BusyDepth = std::max(0, BusyDepth + (busy ? 1 : -1));
    SetCursor(LoadCursorW(nullptr, BusyDepth > 0 ? IDC_WAIT : IDC_ARROW));
}

void TMainWindow::ProcessPendingEvents()
{
    DeliverWaitingMessagesButInput(*this);
}

void TMainWindow::StopTimer()
{
    KillTimer(Window, CheckTimerId);
    Checking = false;
}

void TMainWindow::HideWindow()
{
    ShowWindow(Window, SW_HIDE);
}

void TMainWindow::CloseWindow()
{
    if (Window)
        SendMessageW(Window, WM_CLOSE, 0, 0);
}
