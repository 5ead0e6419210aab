// What the Win32 program needs around its window: the general error box for
// an error that no handler of the form caught, and the message loop.
#pragma once

#include <windows.h>

#include <string>

class TMainWindow;

// Shows the general error box: title "Error", error icon, one OK
// button, the text as it stands. Modal over the active window.
void ShowGeneralError(const std::string& text);
// The same, modal over `owner`.
void ShowGeneralErrorOver(HWND owner, const std::string& text);

// Runs the message loop until `window` is closed. Tab, the "&"
// accelerators, Enter and Esc go through IsDialogMessageW.
void RunMessageLoop(const TMainWindow& window);
// Delivers the messages that wait now, as the loop does, and returns, but
// for the user's input: key presses and mouse messages (of the client area
// and of the frame: the close button, the title bar) stay queued, to be
// delivered by the loop afterwards.
void DeliverWaitingMessagesButInput(const TMainWindow& window);
