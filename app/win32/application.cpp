#include "app/win32/application.h"

#include "app/core/main_form.h"
#include "app/win32/main_window.h"
#include "app/win32/message_box.h"

namespace {

void Deliver(const TMainWindow& window, MSG& message)
{
    if (window.IsOpen() && IsDialogMessageW(window.Handle(), &message))
        return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

}  // namespace

void ShowGeneralError(const std::string& text)
{
    ShowGeneralErrorOver(GetActiveWindow(), text);
}

void ShowGeneralErrorOver(HWND owner, const std::string& text)
{
    ShowMessageBox(owner, TBoxIcon::Error, ApplicationTitle, text);
}

void RunMessageLoop(const TMainWindow& window)
{
    MSG message;
    while (window.IsOpen() && GetMessageW(&message, nullptr, 0, 0) > 0)
        Deliver(window, message);
}

void DeliverWaitingMessages(const TMainWindow& window)
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        Deliver(window, message);
}
