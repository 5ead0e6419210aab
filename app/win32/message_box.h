// Message boxes as the form asks for them, and answering the modal windows
// that are up.
#pragma once

#include "app/core/main_form_view.h"

#include <windows.h>

#include <string>

// Shows a modal MessageBoxW owned by `owner` (may be null) with the icon,
// the buttons and `defaultAnswer` as the default button, and returns how it
// was answered: Esc and the close button answer Cancel, OK alone Ok.
TBoxAnswer ShowMessageBox(HWND owner, TBoxIcon icon, const std::string& title, const std::string& text,
                          TBoxButtons buttons = TBoxButtons::Ok, TBoxAnswer defaultAnswer = TBoxAnswer::Ok);

// Answers every dialog window of this thread that is up (message boxes, file
// dialogs) as Esc would: Cancel where it has it, else No, else OK. The
// answers are posted; the boxes end once their loops run again. True when
// one was up.
bool EndModalWindows();
