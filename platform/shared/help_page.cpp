// The address of the help page, found the same way on both systems.
#include "platform/desktop.h"
#include "platform/platform.h"

#include <vector>

namespace Platform {

namespace {

const char* const HelpPagePath = "/en/help/quorl_epub.htm";
const char* const HelpSite = "https://quorl.example";
// The file, beside the programs of a build folder, that names the folder of
// the pages of the source tree the build was made from.
const char* const BuildDataFileName = "quorl_epub-data-folder";

// The folder named by the file that a build writes beside the programs it
// makes, so that a program run from its build folder finds the pages of the
// source tree; empty when there is no such file.
std::string BuildDataFolder(const std::string& programs)
{
    TFileStamp stamp;
    const TFile file = OpenForReading(programs + "/" + BuildDataFileName, stamp);
    if (!file.IsOpen() || stamp.size <= 0 || stamp.size > 4096)
        return "";
    std::string folder(std::size_t(stamp.size), '\0');
    if (ReadSome(file, folder.data(), folder.size()) != stamp.size)
        return "";
    while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r'))
        folder.pop_back();
    return folder;
}

}  // namespace

std::string HelpPageAddress()
{
    // The installation this program belongs to, wherever it was moved; else
    // the source tree of the build it was run from.
    std::vector<std::string> folders;
    if (const std::string programs = ExecutableFolder(); !programs.empty()) {
        // "." where the pages sit beside the programs (a Windows release).
        const std::string data = QUORL_DATA_FROM_BIN;
        folders.push_back(data == "." ? programs : programs + "/" + data);
        if (std::string source = BuildDataFolder(programs); !source.empty())
            folders.push_back(std::move(source));
    }
    for (const std::string& folder : folders) {
        const std::string page = folder + HelpPagePath;
        if (StatPath(page).isRegular)
            return FileUri(page);
    }
    return std::string(HelpSite) + HelpPagePath;
}

}  // namespace Platform
