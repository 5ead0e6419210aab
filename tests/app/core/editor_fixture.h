// The frame of the editor tests: a recording editor of the test's own and
// the settings file that names it.
#pragma once

#include "form_fixture.h"

#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <string>

namespace FormTest {

inline const TBookFiles MixedBook = {
    {"META-INF/container.xml", "<container/>"},
    {"OEBPS/a.tar.css", "p {}"},
    {"OEBPS/chapter1.XHTML", "<html>one</html>"},
    {"OEBPS/cover.svg", "<svg/>"},
};
inline constexpr int CssRow = 1, ChapterRow = 2, SvgRow = 3;

// The name of the test's editor: with the extension that makes a program on
// Windows, and a program of any name on Linux.
inline constexpr char EditorName[] = "my editor.exe";

// What the settings file holds once the form has stored `editor`.
// The settings file names `editor` as the system writes paths.
inline void ExpectStored(const std::string& settings, const std::string& editor)
{
    const std::string stored = TestSupport::ReadFile(settings);
    EXPECT_NE(stored.find("[General]"), std::string::npos) << stored;
    EXPECT_NE(stored.find("EditorFilename=" + Platform::PathForOutside(editor) + "\n"), std::string::npos) << stored;
}

class TEditorTest : public TFormTest {
protected:
    void SetUp() override
    {
        TFormTest::SetUp();
        Editor = Root / ("my tools/" + std::string(EditorName));
        Log = Root / "editor.log";
        MakeRecordingEditor(Editor, Log);
    }

    std::string SettingsFile() const { return Config() + "quorl_epub/quorl_epub_settings.ini"; }

    std::string Editor;
    std::string Log;
};

}  // namespace FormTest
