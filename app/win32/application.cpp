/*
 * Pumps the window's messages and shows the general error box. The blocking loop and the drain of
 * waiting messages share one delivery step, which offers a message to the dialog handling first
 * while the window is open.
 */
#include "app/win32/application.h"

#include "app/core/main_form.h"
#include "app/win32/main_window.h"
#include "app/win32/message_box.h"

namespace {

void Deliver(const TMainWindow& window, MSG& message)
{
    // IsDialogMessageW has already processed a message it accepts, so dispatching it again would
    // deliver it twice.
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
    ShowMessageBox(owner, TBoxIcon::Error, "Error", text);
}

void RunMessageLoop(const TMainWindow& window)
{
    MSG message;
    // GetMessageW gives 0 for WM_QUIT and -1 on failure; both end the loop.
    while (window.IsOpen() && GetMessageW(&message, nullptr, 0, 0) > 0)
        Deliver(window, message);
}

void DeliverWaitingMessagesButInput(const TMainWindow& window)
{
    // The ranges between the frame's mouse messages, the keys and the
    // client area's mouse messages.
    constexpr UINT Ranges[][2] = {{0, WM_NCMOUSEMOVE - 1},
                                  {WM_NCXBUTTONDBLCLK + 1, WM_KEYFIRST - 1},
                                  {WM_KEYLAST + 1, WM_MOUSEFIRST - 1},
                                  {WM_MOUSELAST + 1, UINT(-1)}};
    MSG message;
    for (const auto& range : Ranges) {
        while (PeekMessageW(&message, nullptr, range[0], range[1], PM_REMOVE)) {
            // Returning at once matters: the next PeekMessageW would take the reposted WM_QUIT
            // again, without end.
            if (message.message == WM_QUIT) {
                PostQuitMessage(int(message.wParam));  // for the loop that ends on it
                return;
            }
            Deliver(window, message);
        }
    }
}
