#include "support/desktop.h"

#include "platform/platform.h"
#include "support/tempdir.h"
#include "support/zipbuilder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include <unistd.h>

namespace TestSupport {

void TPrivateDesktopTest::SetUp()
{
    ++testsInProcess_;
    for (const std::string& folder :
         {Home(), Config(), Data(), Data() + "system/", Docs(), Tmp(), Bin(), Books()})
        std::filesystem::create_directories(folder);
    // Documents as the desktop names it, and the same in the environment.
    WriteFile(Config() + "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + Docs() + "\"\n");
    const std::map<std::string, std::string> environment = {
        {"HOME", Home()},
        {"XDG_CONFIG_HOME", Config()},
        {"XDG_DATA_HOME", Data()},
        {"XDG_DATA_DIRS", Data() + "system/"},
        {"XDG_DOCUMENTS_DIR", Docs()},
        {"TMPDIR", Tmp()},
        {"PATH", Bin().substr(0, Bin().size() - 1)},
    };
    for (const auto& [name, value] : environment)
        setenv(name.c_str(), value.c_str(), 1);
}

std::string TPrivateDesktopTest::MakeBook(const std::string& name, const TBookFiles& files)
{
    TZipBuilder builder;
    builder.Stored("mimetype", "application/epub+zip");
    for (const auto& [entry, content] : files)
        builder.Deflated(entry, content);
    const std::string path = Books() + name;
    WriteFile(path, builder.Build());
    return path;
}
void TPrivateDesktopTest::MakeRecordingEditor(const std::string& path, const std::string& log)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFile(path,
                           "#!/bin/sh\n{ printf '%s\\n' \"$#\"; printf '%s\\n' \"$@\"; } >> '" + log + "'\n");
    std::filesystem::permissions(path, std::filesystem::perms(0755));
}
void TPrivateDesktopTest::WriteEditorSetting(const std::string& value)
{
    const std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "quorl_epub/";
    std::filesystem::create_directories(folder);
    WriteFile(folder + "quorl_epub_settings.ini", "[General]\nEditorFilename=" + value + "\n");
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
    std::filesystem::create_directory_symlink("/usr/share/mime", Data() + "mime");
}

std::vector<std::vector<std::string>> RecordedStarts(const std::string& log)
{
    std::vector<std::vector<std::string>> starts;
    if (!Platform::StatEntry(log).found)
        return starts;
    std::istringstream lines(ReadFile(log));
    // A line without its newline is still being written; so is its start.
    const auto readLine = [&lines](std::string& line) { return std::getline(lines, line) && !lines.eof(); };
    std::string count;
    while (readLine(count)) {
        std::vector<std::string> arguments(std::stoul(count));
        if (!std::all_of(arguments.begin(), arguments.end(), readLine))
            break;
        starts.push_back(arguments);
    }
    std::sort(starts.begin(), starts.end());
    return starts;
}

std::vector<std::vector<std::string>> WaitForStarts(const std::string& log, std::size_t count)
{
    for (int wait = 0; wait < 2000 && RecordedStarts(log).size() < count; ++wait)
        usleep(10000);
    return RecordedStarts(log);
}

}  // namespace TestSupport
