// The external editor: its setting, its choice and its start.
#include "app/main_form.h"

#include "app/qtext.h"
#include "platform/desktop.h"
#include "platform/platform.h"
#include "zip/text.h"

#include <QLabel>

#include <cerrno>

namespace {

const char* const SettingsSection = "General";
const char* const EditorKey = "EditorFilename";
// Where "Choose Text Editor" starts.
const char* const ProgramsFolder = "/usr/bin/";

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
    OpenDialog->setDirectory(ProgramsFolder);
    const std::string settings = SettingsFileName();
    EditorPath.clear();
    if (FileExists(settings))
        EditorPath = Platform::ReadIniString(settings, SettingsSection, EditorKey, "");
    if (!FileExists(EditorPath))
        EditorPath = Platform::DefaultTextEditor();
    ShowEditorName();
}

void TMainForm::ShowEditorName()
{
    EditorLabel2->setText(ToQt(FileNamePart(EditorPath)));
    EditorLabel2->adjustSize();
}

void TMainForm::EditBtnClick()
{
    const std::int32_t tag = SelectedTag();
    if (tag == NotEditableTag || !FileList || tag < 0 || std::size_t(tag) >= FileList->size())
        return;
    const std::string file = (*FileList)[std::size_t(tag)];
    if (EditorPath.empty())
        ChooseEditorButtonClick();
    if (EditorPath.empty())
        return;
    if (!Platform::StartDetached(EditorPath, {file})) {
        const std::string reason = Platform::ErrorText(errno);
        throw Platform::EPlatformError("Cannot start the editor \"" + EditorPath + "\": " + reason);
    }
}

void TMainForm::ChooseEditorButtonClick()
{
    if (OpenDialog->exec() != QDialog::Accepted || OpenDialog->selectedFiles().isEmpty())
        return;
    EditorPath = FromQt(OpenDialog->selectedFiles().front());
    ShowEditorName();
    Platform::WriteIniString(SettingsFileName(), SettingsSection, EditorKey, EditorPath);
}
