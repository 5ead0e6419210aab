// Places on Windows: the temp folder from TMP, the documents and settings
// folders from their overrides (Wine links the real Documents to the home
// folder), Notepad.
#include "platform/desktop.h"
#include "platform/platform.h"
#include "support/environment.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace Platform;
using TestSupport::TEnvironment;
using TestSupport::TTempDir;

namespace {

// `path` with "\" for "/", as a Windows user writes it.
std::string Backslashed(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

TEST(PlacesWindows, TheTempFolderIsWhatTmpNames)
{
    TTempDir dir;
    // TMP holds backslashes while the expected answer is the path as dir gives it, so TempFolder
    // has to turn the separators itself.
    TEnvironment tmp("TMP", Backslashed(dir.Path()).c_str());
    EXPECT_EQ(TempFolder(), dir.Path());
}

TEST(PlacesWindows, OverridesNameTheDocumentsAndSettingsFolders)
{
    TTempDir dir;
    {
        // No line of the test makes "My Books" or "deeper", yet both must be there after the call:
        // DocumentsFolder makes the folder it names, with the levels above it.
        TEnvironment documents("QUORL_EPUB_DOCUMENTS", Backslashed(dir / "My Books\\deeper").c_str());
        EXPECT_EQ(DocumentsFolder(), dir / "My Books/deeper/");
        EXPECT_TRUE(StatPath(dir / "My Books/deeper").isFolder);
    }
    {
        TEnvironment config("QUORL_EPUB_CONFIG", (dir / "config").c_str());
        EXPECT_EQ(SettingsFolder(), dir / "config/quorl_epub/");
        // Unlike the documents folder, the settings folder is only named: asking for it must leave
        // nothing on the disk.
        EXPECT_FALSE(StatPath(dir / "config").found);
    }
    TEnvironment documents("QUORL_EPUB_DOCUMENTS", nullptr);
    TEnvironment config("QUORL_EPUB_CONFIG", nullptr);
    const std::string known = DocumentsFolder();
    // This has to stop the test, since back() on an empty string is undefined.
    ASSERT_FALSE(known.empty());
    EXPECT_TRUE(StatPath(known).isFolder);
    EXPECT_EQ(known.back(), '/');
    const std::string settings = SettingsFolder();
    // "quorl_epub/" is 11 characters long.
    EXPECT_EQ(settings.substr(settings.size() - 11), "quorl_epub/");
}

TEST(PlacesWindows, TheEditorIsNotepadInTheWindowsFolder)
{
    const std::string editor = DefaultTextEditor();
    // "/notepad.exe" is 12 characters long, so a longer path has a folder before it and the substr
    // below starts inside the string.
    ASSERT_GT(editor.size(), 12u);
    // SameText is used instead of == because the case in which the system spells the path is not
    // fixed.
    EXPECT_TRUE(SameText(editor.substr(editor.size() - 12), "/notepad.exe")) << editor;
    EXPECT_TRUE(IsProgramFile(editor));
    EXPECT_TRUE(IsProgramFile(ExecutablePath()));
}

}  // namespace
