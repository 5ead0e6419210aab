/*
 * Gathers what it finds wrong in the layout of a book's ZIP entries, appending problems in the
 * order they are met and leaving them unsorted. CheckPacking locates the "mimetype" entry, judges
 * its position, hands it to CheckMimeTypeEntry and then walks all entries for folder entries and
 * data descriptors. Only the "mimetype" content is read from the image; everything else is judged
 * from the fields of the entries. One problem stops none of the later checks.
 */
#include "check/packing.h"

#include <algorithm>

#include "zip/zipformat.h"

namespace {

constexpr char kMimeTypeName[] = "mimetype";
constexpr char kEpubMimeType[] = "application/epub+zip";

// Line and Column keep their 0, so ProblemLine prints no position. An empty `file` makes it a
// problem of the book itself.
TProblem PackingProblem(TProblemLevel level, const std::string& file, const std::string& text)
{
    TProblem problem;
    problem.Level = level;
    problem.File = file;
    problem.Text = text;
    return problem;
}

bool IsDirectoryEntry(const TBookEntry& entry)
{
    // The emptiness test must come first, as back() on an empty string is undefined.
    return !entry.Name.empty() && (entry.Name.back() == '/' || entry.Name.back() == '\\');
}

// True when some other entry lies below the directory entry.
bool HoldsEntries(const std::vector<TBookEntry>& entries, const TBookEntry& directory)
{
    // The name must be strictly longer, so neither the entry itself nor a duplicate of it counts.
    // The prefix includes the final slash: "a/" holds "a/b.txt" but not "ab/c.txt".
    return std::any_of(entries.begin(), entries.end(), [&](const TBookEntry& entry) {
        return entry.Name.size() > directory.Name.size() &&
               entry.Name.compare(0, directory.Name.size(), directory.Name) == 0;
    });
}

// The "mimetype" entry's own faults: method, content, extra fields.
void CheckMimeTypeEntry(TByteReader image, const TBookEntry& entry, TProblems& problems)
{
    if (entry.Method != kMethodStored)
        problems.push_back(PackingProblem(TProblemLevel::Error, entry.Name,
                                          "the entry is compressed; readers need it stored (PKG-007)"));
    std::string content;
    std::string why;
    const bool read = ReadEntryContent(
        image, entry,
        [&](const std::uint8_t* bytes, std::size_t count) {
            // Keeps memory small however large the entry inflates. The array is 21 bytes with its
            // closing zero, one more than the 20 expected characters, so an overlong content still
            // differs. At most 42 bytes are ever kept.
            if (content.size() <= sizeof kEpubMimeType)
                content.append(reinterpret_cast<const char*>(bytes), std::min(count, sizeof kEpubMimeType));
        },
        why);
    // The content is compared only after a successful read, since a failed one may have delivered
    // just a part of it.
    if (read && content != kEpubMimeType)
        problems.push_back(
            PackingProblem(TProblemLevel::Error, entry.Name,
                           std::string("the entry does not hold exactly \"") + kEpubMimeType + "\" (PKG-007)"));
    // The central and the local header each have their own extra field, and their lengths may
    // differ. The larger one is reported: 0 and 28 give 28 bytes.
    if (entry.CentralExtraLength > 0 || entry.LocalExtraLength > 0)
        problems.push_back(
            PackingProblem(TProblemLevel::Error, entry.Name,
                           "the entry has an extra field of " +
                               std::to_string(std::max(entry.CentralExtraLength, entry.LocalExtraLength)) +
                               " bytes, which readers do not allow on it (PKG-005)"));
}

}  // namespace

TProblems CheckPacking(TByteReader image, const std::vector<TBookEntry>& entries)
{
    TProblems problems;
    // The match is exact and case-sensitive, and of several such entries the first one is taken.
    const auto mimeType = std::find_if(entries.begin(), entries.end(),
                                       [](const TBookEntry& entry) { return entry.Name == kMimeTypeName; });
    if (mimeType == entries.end())
        problems.push_back(PackingProblem(TProblemLevel::Error, "", "the book has no \"mimetype\" entry (PKG-006)"));
    else if (mimeType != entries.begin())
        problems.push_back(
            PackingProblem(TProblemLevel::Error, kMimeTypeName, "the entry is not the first of the book (PKG-006)"));
    // A misplaced entry is still examined, so one entry can yield both the position error and
    // errors of its own.
    if (mimeType != entries.end())
        CheckMimeTypeEntry(image, *mimeType, problems);
    for (const TBookEntry& entry : entries) {
        if (IsDirectoryEntry(entry))
            problems.push_back(PackingProblem(
                TProblemLevel::Warning, entry.Name,
                HoldsEntries(entries, entry)
                    ? "the book has an entry for the folder itself, which some readers take for a file (a ZIP directory entry)"
                    : "the book holds this empty folder (PKG-014)"));
        // Independent of the folder test above, so one entry may get both warnings.
        if (entry.Flags & kFlagDataDescriptor)
            problems.push_back(PackingProblem(
                TProblemLevel::Warning, entry.Name,
                "the entry's sizes follow its data, which some readers do not look for (a ZIP data descriptor)"));
    }
    return problems;
}
