// What quorl_epub.exe carries: the manifest for this build's architecture
// with per-monitor DPI awareness, and the icon group; and the version
// resource of both programs.
#include "program_path.h"

#include "platform/shared/utf16.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The program's resources, loaded as data.
class TProgramResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        Module = LoadLibraryExW(WindowProgramPath().c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(Module, nullptr) << "cannot load quorl_epub.exe: " << GetLastError();
    }
    void TearDown() override
    {
        if (Module)
            FreeLibrary(Module);
    }

    std::string Resource(const wchar_t* type, const wchar_t* name) const
    {
        HRSRC found = FindResourceW(Module, name, type);
        if (!found)
            return "";
        HGLOBAL loaded = LoadResource(Module, found);
        return std::string(static_cast<const char*>(LockResource(loaded)), SizeofResource(Module, found));
    }

    HMODULE Module = nullptr;
};

// A string of the version resource's US English block of the program
// `path` (empty when there is none), read as the file's Properties read it.
std::wstring VersionString(const std::wstring& path, const std::wstring& name)
{
    DWORD handle = 0;
    std::vector<char> block(GetFileVersionInfoSizeW(path.c_str(), &handle));
    if (block.empty() || !GetFileVersionInfoW(path.c_str(), 0, DWORD(block.size()), block.data()))
        return L"";
    void* value = nullptr;
    UINT length = 0;
    const std::wstring query = L"\\StringFileInfo\\040904B0\\" + name;
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0)
        return L"";
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

}  // namespace

TEST_F(TProgramResources, TheManifestNamesAmd64AndPerMonitorDpiAwareness)
{
    const std::string manifest = Resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(manifest.empty()) << "no manifest resource 24/1";
    // The program and the common controls it depends on, both for amd64:
    // "x86" would keep a 64-bit program from starting on Windows.
    EXPECT_EQ(Count(manifest, "processorArchitecture=\"amd64\""), 2u) << manifest;
    EXPECT_EQ(Count(manifest, "x86"), 0u) << manifest;
    EXPECT_EQ(Count(manifest, "name=\"quorl_epub\""), 1u);
    EXPECT_EQ(Count(manifest, "version=\"5.1.0.0\""), 1u);
    EXPECT_EQ(Count(manifest, "name=\"Microsoft.Windows.Common-Controls\""), 1u);
    EXPECT_EQ(Count(manifest, "version=\"6.0.0.0\""), 1u);
    EXPECT_EQ(Count(manifest, "publicKeyToken=\"6595b64144ccf1df\""), 1u);
    EXPECT_EQ(Count(manifest, ">PerMonitorV2</dpiAwareness>"), 1u) << manifest;
    EXPECT_EQ(Count(manifest, ">true/pm</dpiAware>"), 1u) << manifest;
    EXPECT_EQ(Count(manifest, "requestedExecutionLevel"), 0u);
}

TEST_F(TProgramResources, TheIconGroupHasTheFiveSizes)
{
    const std::string group = Resource(RT_GROUP_ICON, L"MAINICON");
    ASSERT_GE(group.size(), 6u) << "no icon group MAINICON";
    // GRPICONDIR: reserved, type 1, count; then 14-byte entries whose first
    // byte is the width (0 for 256).
    const auto word = [&group](std::size_t at) {
        return unsigned(std::uint8_t(group[at])) | unsigned(std::uint8_t(group[at + 1])) << 8;
    };
    EXPECT_EQ(word(2), 1u);
    ASSERT_EQ(word(4), 5u);
    ASSERT_EQ(group.size(), 6u + 5u * 14u);
    std::vector<unsigned> widths;
    for (std::size_t i = 0; i < 5; ++i) {
        const unsigned width = std::uint8_t(group[6 + i * 14]);
        widths.push_back(width == 0 ? 256 : width);
    }
    EXPECT_EQ(widths, (std::vector<unsigned>{16, 32, 48, 64, 256}));
}

// Both programs name the product and the project's version, and say what
// each is.
TEST(TVersionResource, BothProgramsCarryTheProductItsVersionAndADescription)
{
    std::wstring qepub = WindowProgramPath();
    qepub.replace(qepub.find_last_of(L'\\') + 1, std::wstring::npos, L"qepub.exe");
    const std::wstring version = L"" QUORL_VERSION;
    for (const std::wstring& program : {WindowProgramPath(), qepub}) {
        SCOPED_TRACE(Platform::Utf8(program));
        EXPECT_EQ(VersionString(program, L"ProductName"), L"Quorl EPUB");
        EXPECT_EQ(VersionString(program, L"ProductVersion"), version);
        EXPECT_EQ(VersionString(program, L"FileVersion"), version);
        EXPECT_EQ(VersionString(program, L"FileDescription").rfind(L"Quorl EPUB: ", 0), 0u);
    }
}
