#include "support/desktop.h"

#include "platform/platform.h"
#include "support/environment.h"
#include "support/tempdir.h"
#include "support/win32/wide.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <map>

namespace TestSupport {

// The platform layer's own overrides of the documents, settings and state
// folders, and the temp folder as Windows takes it. PATH keeps the system's
// folders after bin/: programs that Windows starts need them.
void TPrivateDesktopTest::SetUp()
{
    MakeFolders();
    const std::string path = EnvironmentValue("PATH").value_or("");
    const std::map<std::string, std::string> environment = {
        {"HOME", Home()},
        {"USERPROFILE", Home()},
        {"QUORL_EPUB_CONFIG", Config()},
        {"QUORL_EPUB_DOCUMENTS", Docs()},
        {"QUORL_EPUB_STATE", State()},
        {"TMP", Tmp()},
        {"TEMP", Tmp()},
        {"PATH", Bin().substr(0, Bin().size() - 1) + ";" + path},
    };
    UsePrivateEnvironment(environment);
}

// A copy of quorl_test_recorder.exe, which the tests build beside their
// executables; it finds its log in "<its path>.log-path".
void TPrivateDesktopTest::MakeRecordingEditor(const std::string& path, const std::string& log)
{
    std::filesystem::create_directories(std::filesystem::u8path(path).parent_path());
    const std::string recorder = Platform::ExecutableFolder() + "/quorl_test_recorder.exe";
    if (!CopyFileW(WidePath(recorder).c_str(), WidePath(path).c_str(), FALSE))
        ADD_FAILURE() << "cannot copy " << recorder << " to " << path << ": " << GetLastError();
    WriteFile(path + ".log-path", log);
}

}  // namespace TestSupport
