#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace TestSupport {

TTempDir::~TTempDir()
{
    RemoveTree(FolderPath.substr(0, FolderPath.size() - 1));
}

// The streams take the path as a file-system path, which holds any name on
// Windows too (a narrow name there would be read in the ANSI code page).
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        ADD_FAILURE() << "cannot write " << path;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return "";
    }
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool KeepsCaseOnlyRenames(const std::string& folder)
{
    const std::filesystem::path base = std::filesystem::u8path(folder);
    WriteFile((base / "case-probe").u8string(), "");
    std::error_code error;
    std::filesystem::rename(base / "case-probe", base / "CASE-PROBE", error);
    bool kept = false;
    for (const auto& entry : std::filesystem::directory_iterator(base))
        kept = kept || entry.path().filename() == "CASE-PROBE";
    std::filesystem::remove(base / "CASE-PROBE", error);
    std::filesystem::remove(base / "case-probe", error);
    return kept;
}

}  // namespace TestSupport
