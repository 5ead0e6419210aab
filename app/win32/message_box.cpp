/*
 * Puts a question or notice to the user through MessageBoxW and turns the button pressed into a
 * TBoxAnswer; it can also dismiss the dialogs the calling thread has up. ShowMessageBox blocks
 * while the box runs its own message loop, so EndModalWindows gets its turn from a message handled
 * inside that loop. It finds dialogs by window class, so a file dialog counts as well as a message
 * box.
 */
#include "app/win32/message_box.h"

#include "app/win32/wide_text.h"

#include <cstddef>
#include <cwchar>
#include <vector>

namespace {

UINT IconStyle(TBoxIcon icon)
{
    switch (icon) {
    case TBoxIcon::Error: return MB_ICONERROR;
    case TBoxIcon::Question: return MB_ICONQUESTION;
    case TBoxIcon::Information: return MB_ICONINFORMATION;
    case TBoxIcon::Warning: return MB_ICONWARNING;
    }
    return 0;
}

// The buttons, and the default among them: the answer's place in the row.
UINT ButtonStyle(TBoxButtons buttons, TBoxAnswer defaultAnswer)
{
    switch (buttons) {
    case TBoxButtons::Ok: return MB_OK;
    case TBoxButtons::YesNo: return MB_YESNO | (defaultAnswer == TBoxAnswer::No ? MB_DEFBUTTON2 : MB_DEFBUTTON1);
    case TBoxButtons::YesNoCancel:
        return MB_YESNOCANCEL | (defaultAnswer == TBoxAnswer::No       ? MB_DEFBUTTON2
                                 : defaultAnswer == TBoxAnswer::Cancel ? MB_DEFBUTTON3
                                                                       : MB_DEFBUTTON1);
    }
    return MB_OK;
}

bool IsDialogWindow(HWND window)
{
    // Holds 15 characters and the null: a longer class name is cut, yet still cannot equal the
    // six-character one.
    wchar_t className[16] = {};
    return GetClassNameW(window, className, int(std::size(className))) > 0 && std::wcscmp(className, L"#32770") == 0;
}

BOOL CALLBACK CollectDialog(HWND window, LPARAM found)
{
    if (IsWindowVisible(window) && IsDialogWindow(window))
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

}  // namespace

TBoxAnswer ShowMessageBox(HWND owner, TBoxIcon icon, const std::string& title, const std::string& text,
                          TBoxButtons buttons, TBoxAnswer defaultAnswer)
{
    const UINT style = IconStyle(icon) | ButtonStyle(buttons, defaultAnswer) | MB_SETFOREGROUND;
    switch (MessageBoxW(owner, Wide(text).c_str(), Wide(title).c_str(), style)) {
    case IDOK: return TBoxAnswer::Ok;
    case IDYES: return TBoxAnswer::Yes;
    case IDNO: return TBoxAnswer::No;
    // IDCANCEL lands here, and so does 0 when the box could not be shown: a YesNo box then gives
    // Cancel, a button it lacks.
    default: return buttons == TBoxButtons::Ok ? TBoxAnswer::Ok : TBoxAnswer::Cancel;
    }
}

bool EndModalWindows()
{
    std::vector<HWND> dialogs;
    EnumThreadWindows(GetCurrentThreadId(), CollectDialog, reinterpret_cast<LPARAM>(&dialogs));
    for (HWND dialog : dialogs) {
        // The most declining button present wins: a YesNo box has no IDCANCEL, so it is answered
        // No.
        int answer = IDOK;
        if (GetDlgItem(dialog, IDCANCEL))
            answer = IDCANCEL;
        else if (GetDlgItem(dialog, IDNO))
            answer = IDNO;
        // Posted, not sent: the dialogs may still be up when this returns.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, answer)));
    }
    return !dialogs.empty();
}
