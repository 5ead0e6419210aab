// Files on Windows: share modes, the host-0 attribute word, the read-only
// attribute carried over, the system's error texts, the size limit of images.
#include "platform/win32/internal.h"
#include "support/tempdir.h"

#include <winioctl.h>

#include <gtest/gtest.h>

using namespace Platform;
using TestSupport::ReadFile;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

namespace {

// Opens as another program would, with `access` and sharing everything;
// the system's error when it is refused, ERROR_SUCCESS otherwise.
DWORD OpenAsAnotherProgram(const std::string& path, DWORD access)
{
    const HANDLE handle =
        CreateFileW(Win32::SystemPath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(handle);
    return ERROR_SUCCESS;
}

TEST(WindowsErrors, TextsEndWithoutAFullStop)
{
    for (DWORD code : {DWORD(ERROR_FILE_NOT_FOUND), DWORD(ERROR_ACCESS_DENIED), DWORD(ERROR_SHARING_VIOLATION),
                       DWORD(ERROR_DISK_FULL)}) {
        const std::string text = ErrorText(TError{static_cast<int>(code)});
        ASSERT_FALSE(text.empty()) << code;
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
        EXPECT_NE(text.back(), '.') << text;
        EXPECT_NE(text.back(), ' ') << text;
    }
    EXPECT_TRUE(IsInUseError(TError{ERROR_SHARING_VIOLATION}));
    EXPECT_TRUE(IsInUseError(TError{ERROR_LOCK_VIOLATION}));
    EXPECT_FALSE(IsInUseError(TError{ERROR_ACCESS_DENIED}));
    EXPECT_FALSE(IsInUseError(TError{ERROR_FILE_NOT_FOUND}));
    EXPECT_TRUE(IsNameTaken(TError{ERROR_FILE_EXISTS}));
    EXPECT_TRUE(IsNameTaken(TError{ERROR_ALREADY_EXISTS}));
    EXPECT_FALSE(IsUnreadableSourceError(TError{ERROR_NOACCESS}));
}

// While the book is open, other programs may read it but neither write it
// nor delete it; a source open for reading stops nobody.
TEST(WindowsFiles, TheOpenBookCanBeReadNotChanged)
{
    TTempDir dir;
    const std::string book = dir / "book.epub";
    WriteFile(book, "PK");
    {
        const TFile open = OpenBook(book);
        ASSERT_TRUE(open.IsOpen());
        EXPECT_EQ(OpenAsAnotherProgram(book, GENERIC_READ), DWORD(ERROR_SUCCESS));
        EXPECT_TRUE(OpenForReading(book).IsOpen());
        EXPECT_EQ(OpenAsAnotherProgram(book, GENERIC_WRITE), DWORD(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(OpenAsAnotherProgram(book, DELETE), DWORD(ERROR_SHARING_VIOLATION));
        EXPECT_FALSE(OpenBook(book).IsOpen());
        EXPECT_TRUE(IsInUseError(LastError()));
    }
    {
        const TFile source = OpenForReading(book);
        ASSERT_TRUE(source.IsOpen());
        EXPECT_EQ(OpenAsAnotherProgram(book, GENERIC_WRITE), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(OpenAsAnotherProgram(book, DELETE), DWORD(ERROR_SUCCESS));
    }
}

TEST(WindowsFiles, ZipAttributesAreTheHostZeroAttributeWord)
{
    TTempDir dir;
    WriteFile(dir / "plain", "x");
    WriteFile(dir / "read-only", "x");
    ASSERT_TRUE(SetFileAttributesW(Win32::SystemPath(dir / "plain").c_str(), FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_TRUE(SetFileAttributesW(Win32::SystemPath(dir / "read-only").c_str(),
                                   FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    struct Case {
        const char* name;
        std::uint32_t attributes;
    };
    for (const Case& c :
         {Case{"plain", FILE_ATTRIBUTE_ARCHIVE}, Case{"read-only", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE}}) {
        const TZipAttributes zip = ZipAttributesOf(StatPath(dir / c.name));
        EXPECT_EQ(zip.versionMadeBy, 20) << c.name;  // 2.0 on host 0
        EXPECT_EQ(zip.externalAttributes, c.attributes) << c.name;
    }
    const TZipAttributes ordinary = OrdinaryFileZipAttributes();
    EXPECT_EQ(ordinary.versionMadeBy, 20);
    EXPECT_EQ(ordinary.externalAttributes, std::uint32_t(FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_TRUE(SetFileAttributesW(Win32::SystemPath(dir / "read-only").c_str(), FILE_ATTRIBUTE_NORMAL));
}

// A replacement takes the old file's read-only attribute, or none when there
// is no old file; a file to wipe becomes writable again.
TEST(WindowsFiles, TheReadOnlyAttributeIsCopiedOrCleared)
{
    TTempDir dir;
    struct TCase {
        const char* name;
        DWORD oldAttributes;  // 0: no old file
        bool readOnly;
    };
    const TCase cases[] = {
        {"read-only", FILE_ATTRIBUTE_READONLY, true},
        {"writable", FILE_ATTRIBUTE_ARCHIVE, false},
        {"no old file", 0, false},
    };
    for (const TCase& c : cases) {
        const std::string old = dir / c.name;
        if (c.oldAttributes != 0) {
            WriteFile(old, "old");
            ASSERT_TRUE(SetFileAttributesW(Win32::SystemPath(old).c_str(), c.oldAttributes)) << c.name;
        }
        TFile file = CreateExclusive(old + ".new");
        ASSERT_TRUE(CopyPermissions(file, old)) << c.name;
        EXPECT_EQ((StatOpenFile(file).systemAttributes & FILE_ATTRIBUTE_READONLY) != 0, c.readOnly) << c.name;
        ASSERT_TRUE(WriteAll(file, "still writable", 14)) << c.name;
        ASSERT_TRUE(MakeOwnerOnly(file)) << c.name;
        EXPECT_EQ(StatOpenFile(file).systemAttributes & FILE_ATTRIBUTE_READONLY, 0u) << c.name;
        // Writable again, so that the folder can go.
        EXPECT_TRUE(c.oldAttributes == 0 || SetFileAttributesW(Win32::SystemPath(old).c_str(), FILE_ATTRIBUTE_NORMAL));
    }
}

// The temporary file of a save is renamed over the book while it is still
// open, as the save does.
TEST(WindowsFiles, AnOpenTemporaryFileReplacesTheBook)
{
    TTempDir dir;
    const std::string book = dir / "book.epub";
    WriteFile(book, "old");
    std::string temp;
    TFile file = CreateTempBeside(book, temp);
    ASSERT_TRUE(file.IsOpen());
    ASSERT_TRUE(WriteAll(file, "new", 3));
    ASSERT_TRUE(FlushFile(file));
    ASSERT_TRUE(RenameReplacing(temp, book));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFile(book), "new");
    EXPECT_FALSE(StatEntry(temp).found);
}

// The leftovers of a save of the same book under another spelling of its
// name count too: Windows holds one file for both.
TEST(WindowsFiles, TemporaryFilesBesideAreFoundIgnoringCase)
{
    TTempDir dir;
    WriteFile(dir / "Book.epub.quorl_epub-Ab3dE9", "left by a killed save");
    WriteFile(dir / "BOOK.EPUB.QUORL_EPUB-xyz", "not one");
    EXPECT_EQ(TempFilesBeside(dir / "book.epub"), std::vector<std::string>{dir / "Book.epub.quorl_epub-Ab3dE9"});
}

TEST(WindowsFileImage, FilesOf4GiBAreRefused)
{
    TTempDir dir;
    const TFile file = CreateExclusive(dir / "huge");
    const HANDLE handle = Win32::Handle(file);
    DWORD returned = 0;
    // Sparse, so that no disk space is taken.
    DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER size;
    size.QuadPart = LONGLONG(1) << 32;
    ASSERT_TRUE(SetFilePointerEx(handle, size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(handle));
    TFileImage image;
    EXPECT_FALSE(image.Load(file));
    EXPECT_EQ(LastError().code, ErrorOf(TErrorKind::FileTooLarge).code);
    EXPECT_EQ(image.Size(), 0u);
}

}  // namespace
