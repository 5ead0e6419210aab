#include "check/checker.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "check/archive.h"
#include "check/book_files.h"
#include "check/packing.h"
#include "platform/platform.h"
#include "zip/epub_pack.h"

namespace {

constexpr std::size_t kReadPieceSize = 64 * 1024;

TProblem BookProblem(const std::string& file, const std::string& text)
{
    TProblem problem;
    problem.File = file;
    problem.Text = text;
    return problem;
}

std::string Unreadable(const std::string& reason)
{
    return "the file cannot be read: " + reason + " (PKG-008)";
}

// The whole content of an open file.
bool ReadWhole(const Platform::TFile& file, std::string& content)
{
    char piece[kReadPieceSize];
    for (;;) {
        const std::int64_t count = Platform::ReadSome(file, piece, sizeof piece);
        if (count < 0)
            return false;
        if (count == 0)
            return true;
        content.append(piece, static_cast<std::size_t>(count));
    }
}

// True for a path the pack leaves out: a leftover not among the book's files.
bool LeftOutOfThePack(const std::string& fullPath, const TCheckOptions& options)
{
    if (!IsLeftoverName(fullPath.substr(fullPath.rfind('/') + 1)))
        return false;
    return !options.BookFiles ||
           std::find(options.BookFiles->begin(), options.BookFiles->end(), fullPath) == options.BookFiles->end();
}

bool IsDirectoryName(const std::string& name)
{
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// The book's entries as the files of TBookFiles: the last entry of each
// name is the one read.
TProblems CheckEntries(TByteReader image, const std::vector<TBookEntry>& entries)
{
    std::unordered_map<std::string, const TBookEntry*> byName;
    TBookFiles files;
    for (const TBookEntry& entry : entries) {
        if (IsDirectoryName(entry.Name))
            continue;
        files.Paths.push_back(entry.Name);
        byName[entry.Name] = &entry;
    }
    files.Read = [&](const std::string& path, std::string& content, std::string& why) {
        return ReadEntryContent(image, *byName.at(path), [&](const std::uint8_t* bytes, std::size_t count) {
            content.append(reinterpret_cast<const char*>(bytes), count);
        }, why);
    };
    files.ReadsXmlOf = [](const std::string&) { return true; };
    TProblems problems = CheckBookFiles(files);
    // The other entries' data is read here, through the fixed buffer only.
    for (const TBookEntry& entry : entries) {
        std::string why;
        if (!IsDirectoryName(entry.Name) && !IsXmlDocumentPath(entry.Name) &&
            !ReadEntryContent(image, entry, [](const std::uint8_t*, std::size_t) {}, why))
            problems.push_back(BookProblem(entry.Name, why));
    }
    return problems;
}

}  // namespace

TProblems CheckFolder(const TSourceFolder& folder, const TCheckOptions& options)
{
    TStringList listed;
    std::string failure;
    if (!folder.List("*.*", listed, nullptr, &failure))
        return {BookProblem("", "the folder cannot be read whole: " + failure + " (PKG-008)")};
    TBookFiles files;
    for (const std::string& fullPath : listed)
        if (!LeftOutOfThePack(fullPath, options))
            files.Paths.push_back(fullPath.substr(folder.Path().size()));
    files.Read = [&](const std::string& path, std::string& content, std::string& why) {
        Platform::TFileStamp stamp;
        const Platform::TFile file = Platform::OpenForReadingBelow(folder.Root(), path, stamp);
        if (file.IsOpen() && ReadWhole(file, content))
            return true;
        why = Unreadable(Platform::ErrorText(Platform::LastError()));
        return false;
    };
    std::unordered_set<std::string> selected;
    if (options.XmlFiles)
        selected.insert(options.XmlFiles->begin(), options.XmlFiles->end());
    files.ReadsXmlOf = [&](const std::string& path) { return !options.XmlFiles || selected.count(path) > 0; };
    TProblems problems = CheckBookFiles(files);
    SortProblems(problems);
    return problems;
}

TProblems CheckBook(const std::string& path)
{
    const Platform::TFile file = Platform::OpenForReading(path);
    Platform::TFileImage image;
    if (!file.IsOpen() || !image.Load(file))
        return {BookProblem("", "the book cannot be read: " + Platform::ErrorText(Platform::LastError()) +
                                    " (PKG-008)")};
    const TByteReader reader(image.Data(), image.Size());
    std::vector<TBookEntry> entries;
    std::string why;
    if (!ReadBookEntries(reader, entries, why))
        return {BookProblem("", why)};
    TProblems problems = CheckPacking(reader, entries);
    TProblems found = CheckEntries(reader, entries);
    problems.insert(problems.end(), found.begin(), found.end());
    SortProblems(problems);
    return problems;
}
