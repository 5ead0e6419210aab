// The external editor: its setting, its choice and its start.
#include "app/core/main_form.h"

#include "platform/desktop.h"
#include "platform/platform.h"

namespace {

const char* const SettingsSection = "General";
const char* const EditorKey = "EditorFilename";

// True when something other than a folder exists at the path; an empty path
// names nothing.
bool FileExists(const std::string& path)
{
    const Platform::TFileStamp stamp = Platform::StatPath(path);
    return stamp.found && !stamp.isFolder;
}

}  // namespace

std::string TMainForm::SettingsFileName()
{
    return Platform::SettingsFolder() + "quorl_epub_settings.ini";
}

// The stored editor when it still exists, else the desktop's default text
// editor. A rejected value stays in the settings file.
void TMainForm::LoadEditorSetting()
{
    const std::string settings = SettingsFileName();
    EditorPath.clear();
    if (FileExists(settings))
        EditorPath = Platform::PathFromOutside(Platform::ReadIniString(settings, SettingsSection, EditorKey, ""));
    if (!FileExists(EditorPath))
        EditorPath = Platform::DefaultTextEditor();
    ShowEditorName();
}

void TMainForm::ShowEditorName()
{
    View.SetEditorName(EditorPath.empty() ? "(none found)" : Platform::NamePartOf(EditorPath));
}

void TMainForm::EditBtnClick()
{
    const std::int32_t tag = SelectedTag();
    if (tag == NotEditableTag || !FileList || tag < 0 || std::size_t(tag) >= FileList->size())
        return;
    const std::string file = (*FileList)[std::size_t(tag)];
    if (EditorPath.empty()) {
        ShowBox(TBoxIcon::Information, "Information",
                "No text editor was found. Choose the program to edit text files with.");
        ChooseEditorButtonClick();
    }
    if (EditorPath.empty())
        return;
    if (!Platform::StartDetached(EditorPath, {Platform::PathForOutside(file)})) {
        const std::string reason = Platform::ErrorText(Platform::LastError());
        throw Platform::EPlatformError("Cannot start the editor " + Platform::QuotedPath(EditorPath) + ": " + reason);
    }
}

void TMainForm::ChooseEditorButtonClick()
{
    TFileDialogRequest dialog;
    dialog.title = "Choose Text Editor";
    const Platform::TProgramChoice programs = Platform::ProgramChoice();
    dialog.filterName = programs.filterName;
    dialog.pattern = programs.pattern;
    dialog.initialFolder = programs.folder;
    // A name typed for a file that does not exist is taken as it is; an
    // existing file the user may not run is refused.
    dialog.mustExist = false;
    dialog.check = [](const std::string& path) -> std::string {
        if (!FileExists(path) || Platform::IsProgramFile(path))
            return "";
        return Platform::PathForOutside(path) +
               "\nThis file is not a program that you may run.\nTry again with another file.";
    };
    std::string chosen;
    if (!View.ChooseFile(dialog, chosen))
        return;
    EditorPath = chosen;
    ShowEditorName();
    Platform::WriteIniString(SettingsFileName(), SettingsSection, EditorKey, Platform::PathForOutside(EditorPath));
}
