#include "support/zipcheck.h"

#include "platform/platform.h"
#include "support/win32/wide.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

namespace TestSupport {

namespace {

// Copies the archive into the folder that the native step checks, as
// "<suite>.<test>-<n><extension>": the extension tells the step which
// readers to run (".epub": epubcheck too).
void HandToNativeReaders(const std::string& archivePath, const char* extension)
{
    static int handed = 0;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    std::replace(name.begin(), name.end(), '/', '_');
    const std::string folder = Platform::ExecutableFolder() + "/books-made-under-wine/";
    CreateDirectoryW(WidePath(folder).c_str(), nullptr);
    const std::string copy = folder + name + "-" + std::to_string(++handed) + extension;
    EXPECT_TRUE(CopyFileW(WidePath(archivePath).c_str(), WidePath(copy).c_str(), FALSE))
        << "cannot hand " << archivePath << " to the native readers as " << copy << ": " << GetLastError();
}

}  // namespace

void ExpectReadersAccept(const std::string& archivePath)
{
    HandToNativeReaders(archivePath, ".zip");
}

void ExpectEpubcheckAccepts(const std::string& book)
{
    HandToNativeReaders(book, ".epub");
}

}  // namespace TestSupport
