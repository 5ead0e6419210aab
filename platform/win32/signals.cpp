// The session's end on Windows, as the console tells it: Ctrl+C, Ctrl+Break,
// the console window closed, the user logging off, the system shutting down.
//
// The system calls the control handler on a thread of its own. The handler
// only posts a message to a hidden message-only window that the first
// watcher made on its thread (the thread of the event loop); the window's
// procedure calls the newest watcher, so the call comes from whatever
// message loop runs there, a modal box's included.
//
// A Ctrl+C that the process was started to ignore (a parent's
// SetConsoleCtrlHandler(NULL, TRUE), which children inherit) never reaches
// any handler; that setting is left as it is.
#include "platform/shared/session_end.h"

#include "platform/win32/internal.h"

#include <atomic>

namespace Platform {

namespace {

constexpr UINT kEndMessage = WM_APP + 1;
const wchar_t* const WindowClassName = L"quorl_epub session end";
// How long the handler holds back the end of the process for a close, a
// logoff or a shutdown, while the event loop handles it: Windows ends the
// process on its own about five seconds after a close.
constexpr DWORD kEndWaitMilliseconds = 4500;

// Everything that lives while at least one watcher does.
struct TCatching {
    HWND window = nullptr;
};

TCatching* catching = nullptr;

// The window for the handler's message; null while no watcher lives.
std::atomic<HWND> endWindow{nullptr};
// A message is on its way: requests close together give one call.
std::atomic<bool> endPosted{false};

// Set each time a request has been handed to a watcher. Made once and never
// closed, so that the handler's thread may wait on it at any time.
HANDLE EndHandledEvent()
{
    static const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event;
}

// Calls the newest watcher once. The call may end that watcher, and with
// the last one this state: nothing of it is touched after.
LRESULT CALLBACK EndWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kEndMessage)
        return DefWindowProcW(window, message, wParam, lParam);
    endPosted = false;
    if (SessionEnd::CallNewestWatcher())
        SetEvent(EndHandledEvent());
    return 0;
}

BOOL WINAPI NoteEndRequest(DWORD kind)
{
    const HWND window = endWindow.load();
    if (!window)
        return FALSE;  // the handling in force before ours
    // After a close, a logoff or a shutdown Windows ends the process as soon
    // as the handler returns: wait a while for the event loop to handle it.
    // An earlier request's "handled" does not count for this one.
    const bool ends = kind == CTRL_CLOSE_EVENT || kind == CTRL_LOGOFF_EVENT || kind == CTRL_SHUTDOWN_EVENT;
    if (ends)
        ResetEvent(EndHandledEvent());
    if (!endPosted.exchange(true) && !PostMessageW(window, kEndMessage, 0, 0))
        endPosted = false;
    if (ends)
        WaitForSingleObject(EndHandledEvent(), kEndWaitMilliseconds);
    return TRUE;
}

bool RegisterWindowClass()
{
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &EndWindowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = WindowClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    return registered;
}

// Makes the window and installs the handler. Null when either fails.
TCatching* StartCatchingRequests()
{
    if (!RegisterWindowClass() || !EndHandledEvent())
        return nullptr;
    const HWND window = CreateWindowExW(0, WindowClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return nullptr;
    endWindow = window;
    if (!SetConsoleCtrlHandler(&NoteEndRequest, TRUE)) {
        endWindow = nullptr;
        DestroyWindow(window);
        return nullptr;
    }
    auto* state = new TCatching;
    state->window = window;
    return state;
}

// Removes the handler, then the window. The window may be the one whose
// procedure is running: Windows allows that.
void StopCatchingRequests(TCatching* state)
{
    SetConsoleCtrlHandler(&NoteEndRequest, FALSE);
    endWindow = nullptr;
    endPosted = false;
    DestroyWindow(state->window);
    delete state;
}

}  // namespace

bool SessionEnd::StartCatching()
{
    catching = StartCatchingRequests();
    return catching != nullptr;
}

void SessionEnd::StopCatching()
{
    StopCatchingRequests(catching);
    catching = nullptr;
}

}  // namespace Platform
