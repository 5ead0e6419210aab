/*
 * Sets up the Linux side of the private desktop: the folders first, since the documents setting is
 * written into one of them, and the environment last. Applications are desktop entries in the data
 * folder, and their programs are shell scripts in bin/ that log how they were started.
 */
#include "support/desktop.h"

#include "support/environment.h"
#include "support/tempdir.h"

#include <filesystem>
#include <map>

namespace TestSupport {

void TPrivateDesktopTest::SetUp()
{
    MakeFolders();
    std::filesystem::create_directories(Data() + "system/");
    // Documents as the desktop names it, and the same in the environment.
    WriteFile(Config() + "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + Docs() + "\"\n");
    // XDG_DATA_DIRS names only a folder that starts out empty, so the machine's own applications
    // stay out of sight.
    const std::map<std::string, std::string> environment = {
        {"HOME", Home()},
        {"XDG_CONFIG_HOME", Config()},
        {"XDG_DATA_HOME", Data()},
        {"XDG_STATE_HOME", State()},
        {"XDG_DATA_DIRS", Data() + "system/"},
        {"XDG_DOCUMENTS_DIR", Docs()},
        {"TMPDIR", Tmp()},
        {"PATH", Bin().substr(0, Bin().size() - 1)},
    };
    UsePrivateEnvironment(environment);
}

void TPrivateDesktopTest::MakeRecordingEditor(const std::string& path, const std::string& log)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFile(path, "#!/bin/sh\n{ printf '%s\\n' \"$#\"; printf '%s\\n' \"$@\"; } >> '" + log + "'\n");
    std::filesystem::permissions(path, std::filesystem::perms(0755));
}

void TPrivateDesktopTest::MakeApplication(const std::string& name, const std::string& exec, const std::string& more)
{
    MakeRecordingEditor(Bin() + name, Log(name));
    std::filesystem::create_directories(Data() + "applications");
    WriteFile(Data() + "applications/" + name + ".desktop",
              "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + more);
}

void TPrivateDesktopTest::WriteMimeApps(const std::string& text)
{
    WriteFile(Config() + "mimeapps.list", text);
}

void TPrivateDesktopTest::UseMimeDatabase()
{
    // Throws if the link is there already, so call it once a test.
    std::filesystem::create_directory_symlink("/usr/share/mime", Data() + "mime");
}

}  // namespace TestSupport
