// qepub unpack BOOK DIR
#include <string>

#include "app/core/open_epub.h"
#include "cli/commands.h"
#include "cli/work.h"
#include "platform/platform.h"
#include "platform/signals.h"
#include "zip/files.h"

int UnpackCommand(const std::vector<std::string>& arguments, const TCommandOptions& options)
{
    const std::string& path = arguments[0];
    std::string folder = arguments[1];

    const Platform::TFile book = Platform::OpenBook(path);
    if (!book.IsOpen())
        return Refuse(CannotOpenMessage(path, Platform::LastError()));
    // From the folder's making on, Ctrl+C, SIGTERM or SIGHUP stops the
    // workers taking entries; then the folder goes, deleted without the
    // overwrite so that the end stays quick, and the process ends as the
    // request said.
    Platform::TEndRequestCatcher ending;
    // Made here, and only when nothing has its name, so a book never mixes
    // with files that were there before.
    if (!Platform::MakeFolder(folder)) {
        const Platform::TError error = Platform::LastError();
        if (Platform::IsNameTaken(error))
            return Refuse("Cannot unpack into " + Platform::QuotedPath(folder) + ": it already exists.");
        Platform::RaiseFolderCreateError(folder, error);  // the words of the window's open
    }
    folder = Platform::WithSlash(folder);

    const auto endIfRequested = [&] {
        if (!ending.Requested())
            return;
        Platform::RemoveTree(folder);
        ending.EndAsRequested();
    };

    // From here on a refused book takes the folder with it.
    TCommandWork work(options);
    TJobOptions jobs = work.Jobs();
    jobs.Stop = &ending.Requested();
    TUnpackOutcome outcome;
    try {
        outcome = UnpackBook(book, folder, jobs);
    } catch (...) {
        endIfRequested();
        WipeFolder(folder);
        throw;
    }
    endIfRequested();
    if (outcome.Result == TUnpackResult::Unpacked) {
        work.Succeeded();
        return kExitSuccess;
    }
    WipeFolder(folder);
    return Refuse(UnpackMessage(outcome, path));
}
