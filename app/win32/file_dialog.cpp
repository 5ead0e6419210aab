#include "app/win32/file_dialog.h"

#include "app/core/guarded.h"
#include "app/win32/application.h"
#include "app/win32/message_box.h"
#include "app/win32/wide_text.h"
#include "platform/platform.h"

#include <commdlg.h>

#include <vector>

namespace {

// Room for any path the system can give (its longest is 32,767 characters).
constexpr std::size_t NameBufferLength = 32768;

// The filter's text: pairs of a name and its patterns, each ended by a zero,
// the whole by another.
std::wstring FilterOf(const TFileDialogRequest& request)
{
    const std::string pattern = request.pattern.empty() ? "*.*" : request.pattern;
    std::wstring filter = Wide(request.filterName + " (" + pattern + ")");
    filter += L'\0';
    filter += Wide(pattern);
    filter += L'\0';
    return filter;
}

// Asks the request's check about the file the dialog is about to accept;
// a refusal is shown over the dialog, which stays open.
bool Accepts(HWND dialog, const TFileDialogRequest& request, const wchar_t* chosen)
{
    if (!request.check)
        return true;
    std::string refusal;
    const bool checked =
        RunGuarded([&] { refusal = request.check(Platform::PathFromOutside(Utf8(chosen, wcslen(chosen)))); },
                   [dialog](const std::string& error) { ShowGeneralErrorOver(dialog, error); });
    if (!checked)
        return false;
    if (refusal.empty())
        return true;
    ShowMessageBox(dialog, TBoxIcon::Warning, request.title, refusal);
    return false;
}

// The dialog's hook: runs the check at CDN_FILEOK. A refusal answers 1
// through DWLP_MSGRESULT, which keeps the dialog open.
UINT_PTR CALLBACK DialogHook(HWND hook, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_NOTIFY)
        return 0;
    const auto* notice = reinterpret_cast<const OFNOTIFYW*>(lParam);
    if (notice->hdr.code != CDN_FILEOK)
        return 0;
    const auto& request = *reinterpret_cast<const TFileDialogRequest*>(notice->lpOFN->lCustData);
    // The hook's window is a child of the dialog: the box goes over the dialog.
    if (Accepts(GetParent(hook), request, notice->lpOFN->lpstrFile))
        return 0;
    SetWindowLongPtrW(hook, DWLP_MSGRESULT, 1);
    return 1;
}

}  // namespace

bool ChooseFileInDialog(HWND owner, const TFileDialogRequest& request, std::string& path)
{
    std::vector<wchar_t> name(NameBufferLength, L'\0');
    const std::wstring title = Wide(request.title);
    const std::wstring filter = FilterOf(request);
    const std::wstring folder = Wide(Platform::PathForOutside(request.initialFolder));

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = DWORD(name.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = title.c_str();
    dialog.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLESIZING |
                   (request.mustExist ? OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST : 0);
    dialog.lpfnHook = DialogHook;
    dialog.lCustData = reinterpret_cast<LPARAM>(&request);
    if (!GetOpenFileNameW(&dialog))
        return false;
    path = Platform::PathFromOutside(Utf8(name.data(), wcslen(name.data())));
    return true;
}
