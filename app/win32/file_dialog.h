// The file-open dialog as the form asks for it.
#pragma once

#include "app/core/main_form_view.h"

#include <windows.h>

#include <string>

// Shows GetOpenFileNameW owned by `owner` with the request's title, filter
// ("<name> (<pattern>)"), start folder and existence rule. Before the dialog
// accepts a file it asks the request's check; a refusal is shown in a box
// titled as the dialog and the dialog stays open. True and the chosen file's
// path (this program's form) when a file was accepted; false when cancelled.
bool ChooseFileInDialog(HWND owner, const TFileDialogRequest& request, std::string& path);
