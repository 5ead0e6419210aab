// qepub repack BOOK
#include <cstdio>
#include <string>
#include <vector>

#include "app/core/repack_epub.h"
#include "check/archive.h"
#include "cli/commands.h"
#include "cli/work.h"
#include "platform/platform.h"
#include "zip/zipformat.h"

namespace {

constexpr char kMimeTypeName[] = "mimetype";

// "1 entry had" / "3 entries had".
std::string EntriesHad(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " entry had " : " entries had ");
}

// A trailing backslash counts as well as a slash, so "images\" is a folder entry too; the empty
// test comes first because back() needs a character.
bool IsDirectoryEntry(const TBookEntry& entry)
{
    return !entry.Name.empty() && (entry.Name.back() == '/' || entry.Name.back() == '\\');
}

// What a repack of the book changes in its packing, one sentence each; none
// for a book that cannot be read.
std::vector<std::string> PackingFixes(const std::string& path)
{
    std::vector<std::string> fixes;
    // File and image are locals, so both are let go on return, before RepackEpub runs: on Windows
    // a mapped file cannot be replaced.
    const Platform::TFile file = Platform::OpenForReading(path);
    Platform::TFileImage image;
    std::vector<TBookEntry> entries;
    std::string why;
    // A failure at any step gives an empty list and drops `why`; telling the user is left to
    // RepackEpub's outcome.
    if (!file.IsOpen() || !image.Load(file) || !ReadBookEntries(TByteReader(image.Data(), image.Size()), entries, why))
        return fixes;
    std::size_t extraFields = 0, descriptors = 0, directories = 0;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const TBookEntry& entry = entries[index];
        const bool extra = entry.CentralExtraLength > 0 || entry.LocalExtraLength > 0;
        if (entry.Name == kMimeTypeName) {
            if (entry.Method != kMethodStored)
                fixes.push_back("the \"mimetype\" entry was compressed; it is stored now");
            if (index != 0)
                fixes.push_back("the \"mimetype\" entry was not the first; it is now");
            if (extra)
                fixes.push_back("the \"mimetype\" entry had an extra field; it has none now");
            // This entry has sentences of its own, so it stays out of the counts below.
            continue;
        }
        // A folder entry is reported as left out, so its extra field or descriptor is not counted:
        // nothing of it remains to be fixed.
        if (IsDirectoryEntry(entry)) {
            ++directories;
            continue;
        }
        // An extra field in both the central and the local header counts once; an entry that also
        // has a descriptor adds to both counts.
        extraFields += extra ? 1 : 0;
        descriptors += (entry.Flags & kFlagDataDescriptor) ? 1 : 0;
    }
    if (extraFields > 0)
        fixes.push_back(EntriesHad(extraFields) + "extra fields; none has now");
    if (descriptors > 0)
        fixes.push_back(EntriesHad(descriptors) + "a data descriptor; none has now");
    if (directories > 0)
        fixes.push_back(std::to_string(directories) +
                        (directories == 1 ? " folder entry was" : " folder entries were") + " left out");
    return fixes;
}

}  // namespace

int RepackCommand(const std::vector<std::string>& arguments, const TCommandOptions& options)
{
    const std::string& book = arguments[0];
    // Gathered before the repack, because the repacked book no longer shows its old packing;
    // printed only once the repack has succeeded.
    const std::vector<std::string> fixes = PackingFixes(book);
    TCommandWork work(options);
    const TRepackOutcome outcome = RepackEpub(book, work.Jobs());
    if (outcome.Result != TRepackResult::Repacked)
        return Refuse(outcome.Message);
    work.Succeeded();
    for (const std::string& fix : fixes)
        std::fprintf(stderr, "Repacked %s: %s.\n", Platform::QuotedPath(book).c_str(), fix.c_str());
    return kExitSuccess;
}
