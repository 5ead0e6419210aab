/*
 * Fills a test's private folders with books and settings, and reads back what programs and windows
 * left there. SetUp calls MakeFolders before UsePrivateEnvironment, and the functions that ask
 * Platform for a folder count on that environment being in force. RecordedStarts parses the log of
 * a recording program, and WaitForStarts polls it.
 */
#include "support/desktop.h"

#include "platform/platform.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipbuilder.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

namespace TestSupport {

void TPrivateDesktopTest::MakeFolders()
{
    ++TestCount;
    for (const std::string& folder : {Home(), Config(), Data(), Docs(), Tmp(), Bin(), Books()})
        std::filesystem::create_directories(std::filesystem::u8path(folder));
}

void TPrivateDesktopTest::UsePrivateEnvironment(const std::map<std::string, std::string>& values)
{
    // Each TEnvironment keeps a pointer to its name and uses it again to restore the variable, so
    // the map is a member declared before Environment and destroyed after it. A second call would
    // replace the names under the first call's variables.
    PrivateValues = values;
    for (const auto& [name, value] : PrivateValues)
        Environment.push_back(std::make_unique<TEnvironment>(name.c_str(), value.c_str()));
}

std::string TPrivateDesktopTest::MakeBook(const std::string& name, const TBookFiles& files)
{
    TZipBuilder builder;
    // EPUB wants this entry first and uncompressed, so it goes in before the files.
    builder.Stored("mimetype", "application/epub+zip");
    for (const auto& [entry, content] : files)
        builder.Deflated(entry, content);
    const std::string path = Books() + name;
    WriteFile(path, builder.Build());
    return path;
}
bool WindowRecordWritten()
{
    const std::string extension = ".record";
    for (const std::string& name : TreeNames(Platform::StateFolder()))
        if (name.size() > extension.size() &&
            name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
            return true;
    return false;
}

void TPrivateDesktopTest::WriteEditorSetting(const std::string& value)
{
    const std::string folder = Platform::SettingsFolder();
    std::filesystem::create_directories(std::filesystem::u8path(folder));
    WriteFile(folder + "quorl_epub_settings.ini", "[General]\nEditorFilename=" + value + "\n");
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
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return RecordedStarts(log);
}

}  // namespace TestSupport
