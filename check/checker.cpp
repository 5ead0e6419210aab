/*
 * Both a folder and an archive are turned into a TBookFiles for CheckBookFiles, and the problems
 * come back sorted. A folder is listed, cut down to what the pack takes, and read file by file
 * below its root. A book is loaded as an image and its directory read, then the checks passed to
 * CheckOpenBook run on the two. The callbacks given to TBookFiles refer to local variables, so
 * they must not outlive the function that sets them.
 */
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
        // A read may bring fewer bytes than asked for; only a count of 0 ends the file. After a
        // failure `content` keeps the bytes read so far, so it is of use only when the result is
        // true.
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
    // Without BookFiles every leftover is left out. The linear search is made only for names that
    // are leftovers, not for each file of the folder.
    return !options.BookFiles ||
           std::find(options.BookFiles->begin(), options.BookFiles->end(), fullPath) == options.BookFiles->end();
}

// Reads whole files of a folder's tree by their paths below it.
class TFolderReader {
public:
    // Only a reference is kept, so the folder must outlive the reader.
    explicit TFolderReader(const Platform::TFolder& root) : Root(root) {}

    // The whole file at `path` ("a/b/c.xhtml"); false, with `why`, when it
    // cannot be read.
    bool Read(const std::string& path, std::string& content, std::string& why)
    {
        Platform::TFileStamp stamp;
        // A root that is not open gives a closed file, so that case ends in the same error path as
        // a failed open.
        const Platform::TFile file = Root.IsOpen() ? Files.Open(Root, path, stamp) : Platform::TFile();
        if (file.IsOpen() && ReadWhole(file, content))
            return true;
        why = Unreadable(Platform::ErrorText(Platform::LastError()));
        return false;
    }

private:
    const Platform::TFolder& Root;
    TFilesBelow Files;
};

bool IsDirectoryName(const std::string& name)
{
    // An empty name is not a directory and stays in the checks; testing for it first also keeps
    // back() off an empty string.
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// The book's entries as the files of TBookFiles: the last entry of each
// name is the one read.
TProblems CheckEntries(TByteReader image, const std::vector<TBookEntry>& entries)
{
    // The pointers lead into `entries`, which must stay unchanged while `files` is in use. A name
    // that occurs twice goes into Paths twice, so CheckNames can report the clash.
    std::unordered_map<std::string, const TBookEntry*> byName;
    TBookFiles files;
    for (const TBookEntry& entry : entries) {
        if (IsDirectoryName(entry.Name))
            continue;
        files.Paths.push_back(entry.Name);
        byName[entry.Name] = &entry;
    }
    files.Read = [&](const std::string& path, std::string& content, std::string& why) {
        // at() throws for an unknown name, so this relies on CheckBookFiles asking only for paths
        // that are in Paths.
        return ReadEntryContent(
            image, *byName.at(path),
            [&](const std::uint8_t* bytes, std::size_t count) {
                content.append(reinterpret_cast<const char*>(bytes), count);
            },
            why);
    };
    files.ReadsXmlOf = [](const std::string&) { return true; };
    TProblems problems = CheckBookFiles(files);
    // The other entries' data is read here, through the fixed buffer only.
    for (const TBookEntry& entry : entries) {
        std::string why;
        // XML documents were read by CheckBookFiles, since ReadsXmlOf is true for all of them
        // here, and reading them again could report the same damage twice. For the rest the bytes
        // are dropped: only the verdict on size and CRC-32 matters.
        if (!IsDirectoryName(entry.Name) && !IsXmlDocumentPath(entry.Name) &&
            !ReadEntryContent(
                image, entry, [](const std::uint8_t*, std::size_t) {}, why))
            problems.push_back(BookProblem(entry.Name, why));
    }
    return problems;
}

}  // namespace

bool SameContentStamp(const Platform::TFileStamp& a, const Platform::TFileStamp& b)
{
    // Two looks that both found nothing do not count as the same content. Equal sizes and seconds
    // with 100 and 900 nanoseconds differ too.
    return a.found && b.found && a.size == b.size && a.mtimeSeconds == b.mtimeSeconds &&
           a.mtimeNanoseconds == b.mtimeNanoseconds;
}

TProblems CheckFolder(const TSourceFolder& folder, const TCheckOptions& options)
{
    TFolderListing walked;
    std::string failure;
    // A partial listing is not checked, as files missing from it would look like files missing
    // from the book.
    if (!options.Listing && !folder.List("*.*", walked.Files, &walked.Stamps, &failure))
        return {BookProblem("", "the folder cannot be read whole: " + failure + " (PKG-008)")};
    const TStringList& listed = options.Listing ? options.Listing->Files : walked.Files;
    // Files and stamps must come from the same source, because stamps[index] is read as the stamp
    // of listed[index].
    const std::vector<Platform::TFileStamp>& stamps = options.Listing ? options.Listing->Stamps : walked.Stamps;
    TBookFiles files;
    std::unordered_set<std::string> known;  // paths inside the folder whose XML is known
    for (std::size_t index = 0; index < listed.size(); ++index) {
        const std::string& fullPath = listed[index];
        if (LeftOutOfThePack(fullPath, options))
            continue;
        // With the folder path "/tmp/book/", "/tmp/book/OEBPS/a.xhtml" becomes "OEBPS/a.xhtml".
        // This counts on Path() ending in its slash.
        files.Paths.push_back(fullPath.substr(folder.Path().size()));
        if (!options.KnownFiles)
            continue;
        const auto before = options.KnownFiles->find(fullPath);
        if (before != options.KnownFiles->end() && SameContentStamp(before->second, stamps[index]))
            known.insert(files.Paths.back());
    }
    TFolderReader reader(folder.Root());
    files.Read = [&](const std::string& path, std::string& content, std::string& why) {
        return reader.Read(path, content, why);
    };
    files.ReadsXmlOf = [&](const std::string& path) { return known.count(path) == 0; };
    TProblems problems = CheckBookFiles(files);
    SortProblems(problems);
    return problems;
}

namespace {

// Reads the open book's image and directory, then runs `checks` on them; a
// book that cannot be read so is one problem.
template <typename TChecks> TProblems CheckOpenBook(const Platform::TFile& book, TChecks&& checks)
{
    Platform::TFileImage image;
    if (!book.IsOpen() || !image.Load(book))
        return {
            BookProblem("", "the book cannot be read: " + Platform::ErrorText(Platform::LastError()) + " (PKG-008)")};
    const TByteReader reader(image.Data(), image.Size());
    std::vector<TBookEntry> entries;
    std::string why;
    if (!ReadBookEntries(reader, entries, why))
        return {BookProblem("", why)};
    TProblems problems = checks(reader, entries);
    SortProblems(problems);
    return problems;
}

}  // namespace

TProblems CheckBook(const std::string& path)
{
    // The temporary file lives until the whole call has returned, so the book stays open while it
    // is read.
    return CheckOpenBook(Platform::OpenForReading(path), [](TByteReader image, const std::vector<TBookEntry>& entries) {
        TProblems problems = CheckPacking(image, entries);
        TProblems found = CheckEntries(image, entries);
        problems.insert(problems.end(), found.begin(), found.end());
        return problems;
    });
}

TProblems CheckBookPacking(const Platform::TFile& book)
{
    return CheckOpenBook(book, CheckPacking);
}
