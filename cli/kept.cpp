// qepub kept [--discard FOLDER]
#include <cstdio>
#include <string>
#include <vector>

#include "app/core/kept_edits.h"
#include "cli/commands.h"

int KeptCommand(const std::vector<std::string>& arguments, const TCommandOptions& options)
{
    std::vector<TKeptFolder> kept = FindKeptFolders();
    if (!options.discard) {
        for (const TKeptFolder& folder : kept) {
            // Whether a folder's edits changed and when is worked out here, per folder, so
            // --discard, which does not need it, skips that work.
            const TKeptEdits edits = LookAtKeptFolder(folder);
            std::printf("%s\t%s\t%s\t%s\n", Platform::PathForOutside(folder.Record.Book).c_str(),
                        Platform::PathForOutside(folder.Record.WorkFolder).c_str(), ShownDate(edits.NewestTime).c_str(),
                        edits.Changed ? "changed" : "unchanged");
        }
        return kExitSuccess;
    }
    // main demands exactly one argument when --discard is given, so this element exists.
    std::string wanted = arguments[0];
    // The comparison below is on the exact string, so a folder typed without its final slash gets
    // one. An empty argument stays empty rather than becoming "/".
    if (!wanted.empty() && wanted.back() != '/')
        wanted += '/';
    // Only a folder from the list just found can be discarded; any other path falls through to the
    // refusal with nothing wiped.
    for (TKeptFolder& folder : kept) {
        if (folder.Record.WorkFolder != wanted)
            continue;
        DiscardKeptFolder(folder);
        return kExitSuccess;
    }
    return Refuse("Cannot discard " + Platform::QuotedPath(arguments[0]) +
                  ": it is no work folder that a window left with unsaved edits (qepub kept lists them).");
}
