// The end of a program without an event loop asked for from outside, on
// Windows, as the console tells it: Ctrl+C, Ctrl+Break, the console window
// closed, the user logging off, the system shutting down. The system calls
// the control handler on a thread of its own; it notes the request for the
// program to read. After a close, a logoff or a shutdown Windows ends the
// process as soon as the handler returns, so the handler then holds its
// thread a while: EndAsRequested, or the program's own end, ends it sooner.
//
// A Ctrl+C that the process was started to ignore (a parent's
// SetConsoleCtrlHandler(NULL, TRUE), which children inherit) never reaches
// any handler; that setting is left as it is.
#include "platform/signals.h"

#include "platform/win32/internal.h"

namespace Platform {

namespace {

// How long the handler holds back the end of the process after a close, a
// logoff or a shutdown: Windows ends it on its own about five seconds after
// a close.
constexpr DWORD kEndWaitMilliseconds = 4500;
// The exit code of a process that a console's Ctrl+C ended.
constexpr UINT kControlCExit = 0xC000013AU;

std::atomic<bool> requested{false};

BOOL WINAPI NoteEndRequest(DWORD kind)
{
    requested.store(true);
    if (kind == CTRL_CLOSE_EVENT || kind == CTRL_LOGOFF_EVENT || kind == CTRL_SHUTDOWN_EVENT)
        Sleep(kEndWaitMilliseconds);
    return TRUE;
}

}  // namespace

TEndRequestCatcher::TEndRequestCatcher()
{
    SetConsoleCtrlHandler(&NoteEndRequest, TRUE);
}

TEndRequestCatcher::~TEndRequestCatcher()
{
    SetConsoleCtrlHandler(&NoteEndRequest, FALSE);
}

const std::atomic<bool>& TEndRequestCatcher::Requested() const
{
    return requested;
}

void TEndRequestCatcher::EndAsRequested()
{
    ExitProcess(kControlCExit);
}

}  // namespace Platform
