// Paths between the program's form and the system's: drive and UNC roots,
// the long-path prefix, relative paths, names kept exactly.
#include "platform/win32/internal.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace {

// The current folder as the system spells it, without the prefix and with
// "\" at its end.
std::wstring CurrentFolder()
{
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH * 4, buffer);
    std::wstring folder(buffer, length);
    // The root of a drive, such as "C:\", already ends with the separator; other folders come
    // without it.
    if (folder.back() != L'\\')
        folder += L'\\';
    return folder;
}

TEST(SystemPath, AbsolutePathsGetThePrefixAndKeepTheirNames)
{
    // Two such parts make a path far longer than MAX_PATH. Only the string is converted, so no
    // file of that name has to exist.
    const std::string longName(300, 'n');
    struct Case {
        std::string path;
        std::wstring system;
    };
    // Behind the prefix Windows takes a path literally, so SystemPath must resolve it first: in
    // "c:/a//b/./c/../d" the doubled slash and "." drop out and ".." removes "c", which leaves
    // "c:\a\b\d". A ".." stops at the root, which for a UNC path is server and share together. A
    // path that already has the prefix passes unchanged, even with ".." inside.
    const std::vector<Case> cases = {
        {"C:/a/b", L"\\\\?\\C:\\a\\b"},
        {"C:/a/b/", L"\\\\?\\C:\\a\\b\\"},
        {"C:/", L"\\\\?\\C:\\"},
        {"c:/a//b/./c/../d", L"\\\\?\\c:\\a\\b\\d"},
        {"C:/../a", L"\\\\?\\C:\\a"},
        {"C:/a/name. ", L"\\\\?\\C:\\a\\name. "},  // trailing dot and space kept
        {"C:/a/CON.txt", L"\\\\?\\C:\\a\\CON.txt"},
        {"C:\\a\\b", L"\\\\?\\C:\\a\\b"},
        {"C:/\xC3\xA9t\xC3\xA9/\xF0\x9F\x93\x96", L"\\\\?\\C:\\\u00e9t\u00e9\\\U0001F4D6"},
        {"//server/share/x/y", L"\\\\?\\UNC\\server\\share\\x\\y"},
        {"//server/share", L"\\\\?\\UNC\\server\\share\\"},
        {"//server/share/../x", L"\\\\?\\UNC\\server\\share\\x"},
        {"\\\\?\\C:\\kept\\..\\as is", L"\\\\?\\C:\\kept\\..\\as is"},
        {"C:/" + longName + "/" + longName, L"\\\\?\\C:\\" + std::wstring(300, L'n') + L"\\" + std::wstring(300, L'n')},
        {"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Win32::SystemPath(c.path), c.system) << c.path;
}

TEST(SystemPath, RelativePathsStartAtTheCurrentFolder)
{
    const std::wstring current = CurrentFolder();
    // The shortest possible answer is a drive root such as "C:\"; its first two characters are the
    // drive used below.
    ASSERT_GE(current.size(), 3u);
    const std::wstring drive = current.substr(0, 2);
    EXPECT_EQ(Win32::SystemPath("a/b"), L"\\\\?\\" + current + L"a\\b");
    // The dot at the end of "b." must survive; the system's own way of completing a path would
    // drop it.
    EXPECT_EQ(Win32::SystemPath("./a/../b."), L"\\\\?\\" + current + L"b.");
    // A path with a leading slash but no drive belongs to the root of the current drive, not to
    // the current folder.
    EXPECT_EQ(Win32::SystemPath("/x/y"), L"\\\\?\\" + drive + L"\\x\\y");
}

TEST(ProgramPath, DropsThePrefixAndTurnsSeparators)
{
    struct Case {
        std::wstring system;
        std::string path;
    };
    const std::vector<Case> cases = {
        {L"\\\\?\\C:\\a\\b", "C:/a/b"},
        {L"\\\\?\\C:\\", "C:/"},
        {L"\\\\?\\UNC\\server\\share\\x", "//server/share/x"},
        {L"C:\\a\\b\\", "C:/a/b/"},
        {L"\\\\server\\share", "//server/share"},
        {L"C:\\\u00e9t\u00e9", "C:/\xC3\xA9t\xC3\xA9"},
        {L"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Win32::ProgramPath(c.system), c.path) << c.path;
    // The round trip holds for paths that are already in their shortest form; one with ".." or a
    // doubled slash would come back resolved.
    for (const std::string path : {"C:/a/b", "//server/share/x", "C:/a/name."})
        EXPECT_EQ(Win32::ProgramPath(Win32::SystemPath(path)), path);
}

// Paths cross the program's edge in Windows' spelling, either way.
TEST(PathsAtTheEdge, GoOutWithBackslashesAndComeInWithSlashes)
{
    struct Case {
        std::string inside, outside;
    };
    const std::vector<Case> cases = {
        {"C:/Books/missing.epub", "C:\\Books\\missing.epub"},
        {"//server/share/a b/", "\\\\server\\share\\a b\\"},
        {"C:/", "C:\\"},
        {"book.epub", "book.epub"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Platform::PathForOutside(c.inside), c.outside);
        EXPECT_EQ(Platform::PathFromOutside(c.outside), c.inside);
    }
    // Mixed separators are checked inward only, since the way out writes backslashes throughout
    // and could not restore the mixture.
    EXPECT_EQ(Platform::PathFromOutside("C:/Books\\a.epub"), "C:/Books/a.epub");
}

// "C:" alone means the current folder of that drive, so the slash of "C:/" has to stay, while
// "C:/a" needs none. A bare file name lies in ".".
TEST(FolderPartOf, ADrivesRootKeepsItsSlash)
{
    struct Case {
        const char* path;
        const char* folder;
    };
    for (const Case& c : {Case{"C:/book.epub", "C:/"}, Case{"C:/a/book.epub", "C:/a"},
                          Case{"//server/share/book.epub", "//server/share"}, Case{"book.epub", "."}})
        EXPECT_EQ(Win32::FolderPartOf(c.path), c.folder) << c.path;
}

TEST(Utf8, TextRoundTripsAndBadBytesBecomeReplacementCharacters)
{
    // The last character takes four bytes in UTF-8 and a surrogate pair in UTF-16, so both
    // conversions must treat the pair as one character.
    const std::string text = "a\xC3\xA9\xF0\x9F\x93\x96";
    EXPECT_EQ(Win32::Wide(text), L"a\u00e9\U0001F4D6");
    EXPECT_EQ(Win32::Utf8(Win32::Wide(text)), text);
    // The byte FF occurs in no valid UTF-8. It becomes U+FFFD, so such text does not survive a
    // round trip.
    EXPECT_EQ(Win32::Wide("a\xFF"), L"a\uFFFD");
    EXPECT_EQ(Win32::Wide(""), L"");
}

}  // namespace
