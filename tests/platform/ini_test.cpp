// Settings files on every system: reading rules, writing in place, safe
// replacement, failures.
#include "platform/platform.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace Platform;
using TestSupport::ReadFile;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

namespace {

// These tests run ReadIniString and WriteIniString against real files in a temporary folder,
// judging reads by the returned value and writes mostly by the bytes left on disk. Each read
// passes a fallback text, so a key that is not found can be told from one stored empty. Writes
// that must fail go through RaisesIniError, which also compares the error text. For failures in
// the middle of a write, FailingHook is installed and the shared failAt picks the step that
// breaks.
TEST(IniRead, ReadingRules)
{
    TTempDir dir;
    const std::string ini = dir / "settings.ini";
    WriteFile(ini, "; a comment=not a key\n"
                   "[Other]\n"
                   "EditorFilename=other section\n"
                   "[ general ]\r\n"
                   "  editorfilename  =  /usr/bin/my editor  \r\n"
                   "Quoted=\"  spaced  \"\n"
                   "Single='x'\n"
                   "Half=\"x\n"
                   "Empty=\n"
                   "EditorFilename=second one loses\n"
                   "NoEquals\n"
                   "[General]\n"
                   "Later=in a second General\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // Blanks around key and value and the CR before the line break are dropped, while the blank
    // inside "my editor" stays. One matching pair of quotes is removed, so Half keeps its lone
    // quote. An empty value is a value; a line without "=" is not a key.
    const Case cases[] = {
        {"General", "EditorFilename", "/usr/bin/my editor"},
        {"GENERAL", "EDITORFILENAME", "/usr/bin/my editor"},
        {"General", "Quoted", "  spaced  "},
        {"General", "Single", "x"},
        {"General", "Half", "\"x"},
        {"General", "Empty", ""},
        {"General", "NoEquals", "fallback"},
        {"General", "Missing", "fallback"},
        {"General", "Later", "fallback"},  // only the first section of a name counts
        {"Other", "EditorFilename", "other section"},
        {"Missing", "EditorFilename", "fallback"},
        {"", "; a comment", "fallback"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadIniString(ini, c.section, c.key, "fallback"), c.expected) << c.section << "/" << c.key;
    // A file that does not exist gives the fallback too, and raises nothing.
    EXPECT_EQ(ReadIniString(dir / "missing.ini", "General", "EditorFilename", "none"), "none");
}

TEST(IniRead, NoLengthCap)
{
    TTempDir dir;
    const std::string longValue(100000, 'v');
    WriteFile(dir / "s.ini", "[General]\nKey=" + longValue + "\n");
    EXPECT_EQ(ReadIniString(dir / "s.ini", "General", "Key", ""), longValue);
}

TEST(IniWrite, CreatesFolderAndFileAndRoundTripsValuesVerbatim)
{
    TTempDir dir;
    // Neither of the two folders exists yet, so the write has to make both.
    const std::string ini = dir / "config/quorl_epub/quorl_epub_settings.ini";
    const std::string path = "/opt/My Editors/C:\\Tools\\edit \"x\".exe";
    WriteIniString(ini, "General", "EditorFilename", path);
    EXPECT_EQ(ReadFile(ini), "[General]\nEditorFilename=" + path + "\n");
    EXPECT_EQ(ReadIniString(ini, "General", "EditorFilename", ""), path);

    // Plain trimming and unquoting would change the middle two: the blanks of "  padded " and the
    // quotes of "\"quoted\"" would be lost. Only the round trip is checked, not the form on disk.
    for (const char* value : {"", "  padded ", "\"quoted\"", "'"}) {
        WriteIniString(ini, "General", "EditorFilename", value);
        EXPECT_EQ(ReadIniString(ini, "General", "EditorFilename", "fallback"), value);
    }
}

TEST(IniWrite, KeepsEveryOtherLine)
{
    TTempDir dir;
    const std::string ini = dir / "s.ini";
    WriteFile(ini, "; mine\n[general]\nA=1\neditorfilename=old\nB=2\n\n[Other]\nC=3\n");

    // The section is found without regard to case and keeps its spelling; the key's line is
    // replaced where it stands and takes the caller's spelling.
    WriteIniString(ini, "General", "EditorFilename", "new");
    EXPECT_EQ(ReadFile(ini), "; mine\n[general]\nA=1\nEditorFilename=new\nB=2\n\n[Other]\nC=3\n");
    // A new key goes after the section's last filled line, so D=4 lands before the blank line that
    // parts the sections.
    WriteIniString(ini, "GENERAL", "D", "4");
    EXPECT_EQ(ReadFile(ini), "; mine\n[general]\nA=1\nEditorFilename=new\nB=2\nD=4\n\n[Other]\nC=3\n");
    WriteIniString(ini, "Third", "E", "5");
    EXPECT_EQ(ReadFile(ini), "; mine\n[general]\nA=1\nEditorFilename=new\nB=2\nD=4\n\n[Other]\nC=3\n[Third]\nE=5\n");

    // The last line has no ending: it must get one before B=2 follows, and both take the CRLF the
    // file already uses.
    WriteFile(ini, "[General]\r\nA=1");
    WriteIniString(ini, "General", "B", "2");
    EXPECT_EQ(ReadFile(ini), "[General]\r\nA=1\r\nB=2\r\n");
}

// Raises "Unable to write to <path>"; false when nothing was raised.
bool RaisesIniError(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value)
{
    try {
        WriteIniString(path, section, key, value);
    } catch (const EPlatformError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + PathForOutside(path));
        return true;
    }
    return false;
}

TEST(IniWrite, UnwritablePlacesAndUnstorableTextsRaise)
{
    TTempDir dir;
    WriteFile(dir / "file", "a regular file");
    EXPECT_TRUE(RaisesIniError(dir / "file/sub/s.ini", "General", "K", "v"));
    // Stored as they are, these would change the file's structure: the line break starts a new
    // line, "]" ends the section name early, and "K=ey" would read back as key K.
    EXPECT_TRUE(RaisesIniError(dir / "s.ini", "General", "K", "two\nlines"));
    EXPECT_TRUE(RaisesIniError(dir / "s.ini", "Gen]eral", "K", "v"));
    EXPECT_TRUE(RaisesIniError(dir / "s.ini", "General", "K=ey", "v"));
    EXPECT_FALSE(StatEntry(dir / "s.ini").found);
}

// A global, since the hook is a plain function with no state of its own; 0 lets every step pass.
int failAt = 0;  // 1: writes fail, 2: renames fail

TError FailingHook(TFaultPoint point, std::size_t& count)
{
    if (failAt == 1 && point == TFaultPoint::Write) {
        count = 2;
        return TError{ENOSPC};
    }
    return TError{failAt == 2 && point == TFaultPoint::Rename ? EACCES : 0};
}

TEST(IniWrite, AFailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    TTempDir dir;
    const std::string ini = dir / "s.ini";
    WriteFile(ini, "[General]\nEditorFilename=old\n");
    SetFaultHook(&FailingHook);
    // Point 1 breaks the writing of the new content, point 2 the rename that would put it in place
    // of the old.
    for (int point : {1, 2}) {
        failAt = point;
        EXPECT_TRUE(RaisesIniError(ini, "General", "EditorFilename", "new"));
        EXPECT_EQ(ReadFile(ini), "[General]\nEditorFilename=old\n");
        std::vector<TFolderEntry> entries;
        ASSERT_TRUE(ReadFolder(dir.Path(), entries));
        // The settings file itself is the one entry allowed; a second would be a temporary file
        // left behind.
        EXPECT_EQ(entries.size(), 1u);
    }
    // failAt is still 2 here, so a hook left in place would make renames fail in later tests.
    SetFaultHook(nullptr);
}

// A settings file of `size` bytes that sets EditorFilename first; the rest
// is one comment line.
std::string SettingsOfSize(std::size_t size)
{
    const std::string keys = "[General]\nEditorFilename=/usr/bin/ed\n";
    // The 2 bytes taken off are the ";" and the last line break: 1048576 bytes less 37 of keys
    // less 2 leaves 1048537 times "x". A size below 39 would wrap around, the type being unsigned.
    return keys + ";" + std::string(size - keys.size() - 2, 'x') + "\n";
}

// No settings file of ours holds more than 1 MiB: a larger one reads as one
// without the key, at once, and is not rewritten, however large it is.
TEST(IniRead, AFileOverOneMebibyteReadsAsOneWithoutTheKey)
{
    TTempDir dir;
    const std::string ini = dir / "settings.ini";
    // Exactly 1048576 bytes still reads; one byte more is over the limit.
    WriteFile(ini, SettingsOfSize(1 << 20));
    EXPECT_EQ(ReadIniString(ini, "General", "EditorFilename", "fallback"), "/usr/bin/ed");
    WriteFile(ini, SettingsOfSize((1 << 20) + 1));
    EXPECT_EQ(ReadIniString(ini, "General", "EditorFilename", "fallback"), "fallback");
    EXPECT_TRUE(RaisesIniError(ini, "General", "EditorFilename", "/usr/bin/vi"));
    EXPECT_EQ(ReadFile(ini), SettingsOfSize((1 << 20) + 1));
}

}  // namespace
